#include "car/race.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

const int64_t HourMs = 3600000;

// The step whose time a time of Ms shows: times are shown to the ms.
int64_t StepsOfMs(int64_t Ms) { return int64_t(std::llround(double(Ms) / StepMs)); }

}  // namespace

std::string RaceMsText(int64_t Ms) {
  char Text[32];
  std::snprintf(Text, sizeof Text, "%lld:%02lld.%03lld", (long long)(Ms / 60000),
                (long long)(Ms / 1000 % 60), (long long)(Ms % 1000));
  return Text;
}

std::string RaceTimeText(int64_t Steps) {
  // Steps of 7.5 ms: in half milliseconds exact, rounded half up.
  return RaceMsText((Steps * 15 + 1) / 2);
}

bool ParseRaceTime(const std::string& Text, int64_t& Ms) {
  int64_t Minutes = 0, Seconds = 0, Thousandths = 0;
  size_t At = 0;
  const auto Digits = [&](size_t Most, int64_t& Value) {
    const size_t Begin = At;
    Value = 0;
    while (At < Text.size() && At - Begin < Most && Text[At] >= '0' && Text[At] <= '9')
      Value = Value * 10 + (Text[At++] - '0');
    return At > Begin;
  };
  if (!Digits(2, Seconds)) return false;
  if (At < Text.size() && Text[At] == ':') {
    ++At;
    Minutes = Seconds;
    const size_t Begin = At;
    if (!Digits(2, Seconds) || At - Begin != 2 || Seconds >= 60) return false;
  } else if (Seconds >= 60) {
    return false;
  }
  if (At < Text.size() && Text[At] == '.') {
    ++At;
    const size_t Begin = At;
    if (!Digits(3, Thousandths)) return false;
    for (size_t Short = At - Begin; Short < 3; ++Short) Thousandths *= 10;
  }
  if (At != Text.size()) return false;
  Ms = (Minutes * 60 + Seconds) * 1000 + Thousandths;
  return Ms > 0 && Ms < HourMs;
}

TMedals MedalsOf(const TRaceRules& Rules) {
  TMedals M;
  if (Rules.AuthorMs <= 0) return M;
  M.Author = StepsOfMs(Rules.AuthorMs);
  const auto Medal = [&](int64_t GivenMs, double Factor) {
    return GivenMs > 0 ? StepsOfMs(GivenMs) : int64_t(std::ceil(double(M.Author) * Factor - 1e-9));
  };
  M.Gold = Medal(Rules.GoldMs, 1.05);
  M.Silver = Medal(Rules.SilverMs, 1.2);
  M.Bronze = Medal(Rules.BronzeMs, 1.5);
  return M;
}

std::string MedalFor(const TMedals& Medals, int64_t Steps) {
  if (Medals.Author <= 0) return "";
  if (Steps <= Medals.Gold) return "gold";
  if (Steps <= Medals.Silver) return "silver";
  if (Steps <= Medals.Bronze) return "bronze";
  return "";
}

std::string RaceSummary(const TScene& Scene) {
  const TRaceRules Rules = Scene.Race.value_or(TRaceRules());
  size_t Gates = 0;
  for (const TThing& T : Scene.Things) Gates += T.Kind == tkCheckpoint;
  return std::to_string(Rules.Laps) + (Rules.Laps == 1 ? " lap, " : " laps, ") +
         std::to_string(Gates) + (Gates == 1 ? " gate" : " gates") +
         (Rules.AuthorMs > 0 ? ", author " + RaceMsText(Rules.AuthorMs) : "");
}

TGate GateOf(const TThing& Checkpoint) {
  TGate G;
  for (int I = 0; I < 3; ++I) G.Foot[I] = Checkpoint.Place[I];
  G.Width = Checkpoint.Sizes[0];
  G.Height = Checkpoint.Sizes[1];
  G.Heading = Checkpoint.Heading;
  return G;
}

bool Passes(const TGate& Gate, const dReal From[3], const dReal To[3]) {
  const double Angle = Gate.Heading * M_PI / 180;
  // Ahead: the way the gate is passed; Across: to its right, seen so.
  const double Ahead[2] = {std::sin(Angle), std::cos(Angle)};
  const double Across[2] = {Ahead[1], -Ahead[0]};
  const auto Depth = [&](const dReal* P) {
    return (P[0] - Gate.Foot[0]) * Ahead[0] + (P[2] - Gate.Foot[2]) * Ahead[1];
  };
  const double Before = Depth(From), After = Depth(To);
  if (!(Before < 0 && After >= 0)) return false;
  const double T = Before / (Before - After);
  double Cross[3];
  for (int I = 0; I < 3; ++I) Cross[I] = From[I] + (To[I] - From[I]) * T;
  const double Side = (Cross[0] - Gate.Foot[0]) * Across[0] + (Cross[2] - Gate.Foot[2]) * Across[1];
  const double Up = Cross[1] - Gate.Foot[1];
  return std::fabs(Side) <= Gate.Width / 2 && Up >= 0 && Up <= Gate.Height;
}

TRaceRun::TRaceRun(const TScene& Scene) : Rules(Scene.Race.value_or(TRaceRules())) {
  MedalTimes = MedalsOf(Rules);
  for (const TThing& T : Scene.Things)
    if (T.Kind == tkCheckpoint) Gates.push_back(GateOf(T));
}

void TRaceRun::Step(int64_t Step, const dReal From[3], const dReal To[3], bool DriveHeld) {
  if (Finished() || Practice || Gates.empty()) return;
  if (!Started()) {
    if (!DriveHeld) return;
    StartStep = Step;
  }
  const TGate& Next = Gates[size_t(Passed()) % Gates.size()];
  if (!Passes(Next, From, To)) return;
  Splits.push_back(Step - StartStep + 1);
  if (Finished()) FinishStep = Step;
}

int TRaceRun::Lap() const {
  if (Gates.empty()) return 1;
  return std::min(Passed() / GateCount() + 1, int(Rules.Laps));
}

int TRaceRun::NextGate() const {
  if (Gates.empty()) return 0;
  return Finished() ? GateCount() : Passed() % GateCount() + 1;
}

int64_t TRaceRun::Steps(int64_t Now) const {
  if (!Started()) return 0;
  return (Finished() ? FinishStep : Now) - StartStep + 1;
}

std::string StepsDifferenceText(int64_t Steps) {
  // In half milliseconds exact; the ms rounded half away from 0.
  const int64_t Half = (Steps < 0 ? -Steps : Steps) * 15, Ms = (Half + 1) / 2;
  char Text[32];
  std::snprintf(Text, sizeof Text, "%c%lld.%03lld", Steps < 0 ? '-' : '+', (long long)(Ms / 1000),
                (long long)(Ms % 1000));
  return Text;
}

std::vector<std::string> TRaceRun::HudLines(int64_t Now, const TBestRun& Best, bool NewBest) const {
  if (Practice) return {"practice (R races)"};
  if (Finished()) {
    const std::string Medal = MedalFor(MedalTimes, Splits.back());
    std::vector<std::string> Lines{"finished " + RaceTimeText(Splits.back()) + (Medal.empty() ? "" : " " + Medal)};
    if (NewBest)
      Lines.push_back("new best");
    else if (Best.Steps > 0)
      Lines.push_back("best " + RaceTimeText(Best.Steps));
    return Lines;
  }
  std::vector<std::string> Lines{"race " + RaceTimeText(Steps(Now)),
                                 "gate " + std::to_string(NextGate()) + " of " + std::to_string(GateCount())};
  if (Rules.Laps > 1) Lines.push_back("lap " + std::to_string(Lap()) + " of " + std::to_string(Rules.Laps));
  // What there is to beat, until the clock runs.
  if (!Started() && MedalTimes.Author > 0)
    for (const auto& [Name, Time] : {std::pair<const char*, int64_t>{"author", MedalTimes.Author},
                                     {"gold", MedalTimes.Gold},
                                     {"silver", MedalTimes.Silver},
                                     {"bronze", MedalTimes.Bronze}})
      Lines.push_back(std::string(Name) + " " + RaceTimeText(Time));
  if (!Started() && Best.Steps > 0) Lines.push_back("best " + RaceTimeText(Best.Steps));
  if (SplitShown(Now)) {
    const size_t Gate = Splits.size() - 1;
    Lines.push_back("split " + RaceTimeText(Splits.back()));
    if (Gate < Best.Splits.size()) Lines.push_back(StepsDifferenceText(Splits.back() - Best.Splits[Gate]));
  }
  return Lines;
}

bool TRaceRun::SplitShown(int64_t Now) const {
  // Two seconds of play after a gate.
  const int64_t ShownSteps = 267;
  return !Splits.empty() && Now - (StartStep + Splits.back() - 1) < ShownSteps;
}

std::string TRaceRun::Result() const {
  if (Practice) return "not finished: practice, the car was moved";
  if (!Finished())
    return "not finished: passed " + std::to_string(Passed()) + " of " +
           std::to_string(GateCount() * Rules.Laps) + " gates";
  const int64_t Time = Splits.back();
  const std::string Medal = MedalFor(MedalTimes, Time);
  return "finished in " + RaceTimeText(Time) + " (" + std::to_string(Time) + " steps)" +
         (Medal.empty() ? "" : ", " + Medal);
}
