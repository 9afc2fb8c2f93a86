#include "car/scenefile.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "car/controls.h"
#include "car/facets.h"
#include "car/kinds.h"
#include "car/race.h"
#include "car/recording.h"
#include "xml/Tarvo_XMLParser.h"
#include "xml/convert.h"
#include "xml/text.h"
#include "xml/wholefile.h"

namespace {

const double MaxSize = 100000;     // sides, radii and masses
// The least side, radius and mass of what ODE simulates, and the least mesh
// scale. A box of mass 3e-8 resting on the car fails ODE's factorisation
// within 1000 steps and a side of 1e-100 its mass check; 1e-7 and up hold.
const double MinBulk = 0.001;
const double MaxTurnDegrees = 360;
const float MaxMeshScale = 1000;
const double MaxSteer = 1.5;       // radians; ODE's hinge stops end at pi
const double MaxSpeed = 1000;
const double MaxForce = 1000;
const double MaxDrag = 1000;       // units a second lost each second
const double MaxSteerRate = 1000;  // radians a second
const size_t MaxNameLength = 64;
const size_t MaxPlaceNameLength = 32;

const char* KindName(TThingKind Kind) { return KindOf(Kind).Element; }

// Messages count things from 1, as the order attribute of the drawing element does: index 0 of
// kind tkBox gives "thing 1 (box)".
std::string ThingPlace(size_t Index, TThingKind Kind) {
  return "thing " + std::to_string(Index + 1) + " (" + KindName(Kind) + ")";
}

// An empty Where drops its part and its colon: "a.xml: thing 2 (car): why" with one, "a.xml: why"
// without.
[[noreturn]] void Fail(const std::string& File, const std::string& Where, const std::string& Why) {
  throw TError(File + ": " + (Where.empty() ? "" : Where + ": ") + Why);
}

// The shortest text that reads back as exactly Value.
std::string RealText(double Value) { return DoubleToStr(Value); }

// A bound in messages: "100000", not "1e+05".
std::string Bound(double Value) {
  // For the limits of this code, which have few digits. Fixed notation grows with the value, to
  // over 300 digits for the largest doubles, so a number taken from a file belongs in RealText
  // instead.
  char Buffer[64];
  const auto Result = std::to_chars(Buffer, Buffer + sizeof Buffer, Value, std::chars_format::fixed);
  return std::string(Buffer, Result.ptr);
}

// Ends a sentence that has "must be within" before it: Within(1.5) gives "-1.5 and 1.5".
std::string Within(double Limit) { return "-" + Bound(Limit) + " and " + Bound(Limit); }

// Text of the file as a message shows it: printable bytes, others as \xNN,
// cut short after 40, so that a message stays one short line.
std::string Shown(std::string_view Text, size_t Longest = 40) { return PrintableText(Text, Longest); }

// A name a player gives a thing: printable ASCII without the bytes that
// would end an attribute or a tag.
bool IsThingName(const std::string& Name) {
  // Where char is signed, bytes above 0x7f are negative and fail the first comparison; where it is
  // unsigned they fail the second. Either way they are refused.
  if (Name.empty() || Name.size() > MaxNameLength) return false;
  for (char C : Name)
    if (C < 0x20 || C > 0x7e || C == '"' || C == '<' || C == '>' || C == '&') return false;
  return true;
}

// A place's name: letters, digits, spaces, "-" and "_", a letter or digit
// at each end.
bool IsPlaceName(const std::string& Name) {
  const auto Plain = [](char C) {
    return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9');
  };
  // The test for an empty name must come first, as front() and back() need at least one character.
  if (Name.empty() || Name.size() > MaxPlaceNameLength || !Plain(Name.front()) || !Plain(Name.back()))
    return false;
  for (char C : Name)
    if (!Plain(C) && C != ' ' && C != '-' && C != '_') return false;
  return true;
}

// "FILE:LINE:COLUMN", or "FILE" without a place.
std::string FilePlace(const std::string& File, const std::optional<TTextPlace>& Place) {
  return Place ? File + ":" + std::to_string(Place->Line) + ":" + std::to_string(Place->Column) : File;
}

// Places are numbered from 1 too, in a count of their own apart from the things.
std::string PlaceWhere(size_t Index) { return "place " + std::to_string(Index + 1); }

std::vector<std::string> Words(std::string_view Text) { return SplitText(Text, ' '); }

// The edit distance of A and B, letter case aside, a swap of two neighbours
// counted as one edit (optimal string alignment).
size_t EditDistance(std::string_view A, std::string_view B) {
  const auto Low = [](char C) { return C >= 'A' && C <= 'Z' ? char(C - 'A' + 'a') : C; };
  std::vector<std::vector<size_t>> D(A.size() + 1, std::vector<size_t>(B.size() + 1));
  for (size_t I = 0; I <= A.size(); ++I) D[I][0] = I;
  for (size_t J = 0; J <= B.size(); ++J) D[0][J] = J;
  for (size_t I = 1; I <= A.size(); ++I)
    for (size_t J = 1; J <= B.size(); ++J) {
      const size_t Change = Low(A[I - 1]) == Low(B[J - 1]) ? 0 : 1;
      D[I][J] = std::min({D[I - 1][J] + 1, D[I][J - 1] + 1, D[I - 1][J - 1] + Change});
      if (I > 1 && J > 1 && Low(A[I - 1]) == Low(B[J - 2]) && Low(A[I - 2]) == Low(B[J - 1]))
        D[I][J] = std::min(D[I][J], D[I - 2][J - 2] + 1);
    }
  return D[A.size()][B.size()];
}

// The known name that Name is most likely a slip of, or "": two edits at
// most, one for a known name of three or four letters, and only letter case
// for a shorter one (any letter is one edit from "x").
std::string NearName(std::string_view Name, const std::vector<std::string>& Known) {
  std::string Best;
  size_t BestDistance = SIZE_MAX;
  for (const std::string& K : Known) {
    const size_t Allowed = K.size() <= 2 ? 0 : K.size() <= 4 ? 1 : 2;
    if (Name.size() > K.size() + Allowed || K.size() > Name.size() + Allowed) continue;
    const size_t Distance = EditDistance(Name, K);
    if (Distance <= Allowed && Distance < BestDistance) {
      Best = K;
      BestDistance = Distance;
    }
  }
  return Best;
}

// " (did you mean <box>?)" for a slip of a known element name, else "".
std::string MeantElement(std::string_view Name, const std::vector<std::string>& Known) {
  const std::string Near = NearName(Name, Known);
  return Near.empty() ? "" : " (did you mean <" + Near + ">?)";
}

// The elements a scene holds besides its things.
const char* const OtherElements[] = {"place", "gravity", "cars", "camera", "drawing", "race"};

std::vector<std::string> SceneElements() {
  std::vector<std::string> Names(std::begin(OtherElements), std::end(OtherElements));
  for (int K = 0; K < ThingKindCount; ++K) Names.push_back(KindName(TThingKind(K)));
  return Names;
}

// 0, 1, ... Count - 1: the things drawn in the order they stand.
std::vector<size_t> FileOrder(size_t Count) {
  std::vector<size_t> Order(Count);
  for (size_t I = 0; I < Count; ++I) Order[I] = I;
  return Order;
}

// How much of a file is looked at to tell whether it is a scene file.
const size_t SceneFileStart = 65536;

// Whether Bytes begin as a scene file: blanks, an XML declaration and
// comments, then <scene.
bool BeginsAScene(std::string_view Bytes) {
  size_t I = 0;
  for (;;) {
    while (I < Bytes.size() && IsBlank(Bytes[I])) ++I;
    const std::string_view Rest = Bytes.substr(I);
    const char* End = Rest.compare(0, 2, "<?") == 0 ? "?>" : Rest.compare(0, 4, "<!--") == 0 ? "-->" : nullptr;
    if (!End) break;
    const size_t Found = Bytes.find(End, I + 2);
    if (Found == std::string_view::npos) return false;
    I = Found + std::strlen(End);
  }
  const std::string_view Rest = Bytes.substr(I);
  return Rest.size() > 6 && Rest.compare(0, 6, "<scene") == 0 &&
         (IsBlank(Rest[6]) || Rest[6] == '>' || Rest[6] == '/');
}

const char* const NoDrivenCar = "no car is driven=\"true\": one car must be";

// Whether a car of the file is driven, or likely meant to be: a car, or a
// slip of <car>, with driven (or a slip of it) not "false". Asked before
// any thing is read: without a driven car, every other car's attributes
// would mislead (a car that is not driven needs a texture).
bool MeansADrivenCar(const TXMLNode& Root) {
  const std::vector<std::string> Elements = SceneElements();
  for (int I = 0; I < Root.Children.Count(); ++I) {
    const TXMLNode& Child = Root.Children.Items(I);
    if (Child.NodeType != ndTag) continue;
    const std::string Name = Child.Name.str();
    const bool Known = std::find(Elements.begin(), Elements.end(), Name) != Elements.end();
    if (Name != "car" && (Known || NearName(Name, {"car"}).empty())) continue;
    for (int A = 0; A < Child.Attributes.Count(); ++A) {
      const TXMLAttribute& Attribute = Child.Attributes.Items(A);
      const std::string AttributeName = Attribute.Name.str();
      if ((AttributeName == "driven" || !NearName(AttributeName, {"driven"}).empty()) && Attribute.Value != "false")
        return true;
    }
  }
  return false;
}

}  // namespace

// The attributes of one element, each taken once; what is left unread at
// the end is unknown here.
class TAttributeReader {
 public:
  // Known: every attribute the element may have. A slip of one is said
  // at once, before anything it leaves missing.
  TAttributeReader(const TXMLNode& Node, const std::string& File, std::string Where,
                   const std::vector<std::string>& Known)
      : Node(Node), File(File), Where(std::move(Where)) {
    std::set<std::string> Seen;
    for (int I = 0; I < Node.Attributes.Count(); ++I) {
      const std::string Name = Node.Attributes.Items(I).Name.str();
      if (!Seen.insert(Name).second) Fail("attribute \"" + Shown(Name) + "\" is given twice");
    }
    for (int I = 0; I < Node.Attributes.Count(); ++I) {
      const std::string Name = Node.Attributes.Items(I).Name.str();
      if (std::find(Known.begin(), Known.end(), Name) != Known.end()) continue;
      const std::string Near = NearName(Name, Known);
      if (!Near.empty()) Fail("unknown attribute \"" + Shown(Name) + "\" (did you mean \"" + Near + "\"?)");
    }
  }

  // The leading :: is needed: inside the class the name Fail means this method, which hides the
  // free function.
  [[noreturn]] void Fail(const std::string& Why) const { ::Fail(File, Where, Why); }

  // Asking does not count as reading: an attribute that is tested here but never fetched through
  // Text is still refused by Done.
  bool Has(const std::string& Name) const { return Node.Attributes.Find(Name) != nullptr; }

  // The other readers all fetch their value through here, so this is the one place where a name
  // enters Used. A missing attribute is an error; the overloads with a default ask Has first.
  std::string Text(const std::string& Name) {
    const TXMLAttribute* A = Node.Attributes.Find(Name);
    if (!A) Fail("needs the attribute \"" + Name + "\"");
    Used.insert(Name);
    return A->Value.str();
  }
  std::string Text(const std::string& Name, const std::string& Default) {
    return Has(Name) ? Text(Name) : Default;
  }

  double Real(const std::string& Name) { return RealOf(Name, Text(Name)); }
  double Real(const std::string& Name, double Default) { return Has(Name) ? Real(Name) : Default; }

  float Single(const std::string& Name, float Default) {
    if (!Has(Name)) return Default;
    const std::string Value = Text(Name);
    // An empty value, a leading blank and a failed conversion all fall through to the Fail below,
    // whose message names the attribute. Fail has to stay outside the try, since the TError it
    // throws would be swallowed by the handler.
    try {
      if (!Value.empty() && Value[0] != ' ' && Value[0] != '\t') return StrToSingle(Value);
    } catch (const TError&) {
    }
    Fail(Name + " \"" + Shown(Value) + "\" is not a number");
  }

  // Three numbers apart by single spaces.
  void Reals(const std::string& Name, dReal (&Values)[3]) {
    const std::string Value = Text(Name);
    const std::vector<std::string> Parts = Words(Value);
    // "1 2 3" passes; "1  2 3" makes four parts, one of them empty, and is refused.
    if (Parts.size() != 3) Fail(Name + " \"" + Shown(Value) + "\" is not three numbers");
    for (int I = 0; I < 3; ++I) Values[I] = RealOf(Name, Parts[size_t(I)]);
  }

  int32_t Whole(const std::string& Name, int32_t Default) {
    if (!Has(Name)) return Default;
    const std::string Value = Text(Name);
    int32_t Number = 0;
    const auto Result = std::from_chars(Value.data(), Value.data() + Value.size(), Number);
    // std::from_chars stops at the first character it cannot use, so the end is compared as well:
    // "4x" and "4.0" would otherwise read as 4. A number too large for int32_t sets ec, and a
    // leading blank or plus sign is not accepted.
    if (Value.empty() || Result.ec != std::errc() || Result.ptr != Value.data() + Value.size())
      Fail(Name + " \"" + Shown(Value) + "\" is not a whole number");
    return Number;
  }

  // An absent attribute is false, but a present one must be spelled exactly: "True" and "1" are
  // refused.
  bool Flag(const std::string& Name) {
    if (!Has(Name)) return false;
    const std::string Value = Text(Name);
    if (Value == "true") return true;
    if (Value == "false") return false;
    Fail(Name + " \"" + Shown(Value) + "\" is neither true nor false");
  }

  // Every attribute read, and nothing inside but blanks and comments.
  void Done() const {
    // Must come after the last read. It is also what refuses an attribute that exists but does not
    // fit the element, such as a radius on a box, since nothing has fetched it.
    for (int I = 0; I < Node.Attributes.Count(); ++I) {
      const std::string Name = Node.Attributes.Items(I).Name.str();
      if (!Used.count(Name)) Fail("unknown attribute \"" + Shown(Name) + "\"");
    }
    for (int I = 0; I < Node.Children.Count(); ++I) {
      const TXMLNode& Child = Node.Children.Items(I);
      if (Child.NodeType == ndComment || (Child.NodeType == ndText && IsBlank(Child.GetValue())))
        continue;
      Fail(Child.NodeType == ndTag ? "unknown element <" + Shown(Child.Name) + "> inside"
                                   : std::string("holds text, which it cannot"));
    }
  }

 private:
  // Works as Single does, for double: what is not a number reaches the Fail after the try.
  double RealOf(const std::string& Name, const std::string& Value) const {
    try {
      // StrToFloat passes over leading blanks; a file has none.
      if (!Value.empty() && Value[0] != ' ' && Value[0] != '\t') return StrToFloat(Value);
    } catch (const TError&) {
    }
    Fail(Name + " \"" + Shown(Value) + "\" is not a number");
  }

  const TXMLNode& Node;
  const std::string& File;
  const std::string Where;
  // Names fetched so far, which Done compares with those the element carries.
  std::set<std::string> Used;
};

// One thing of a scene being checked, and where its messages point.
class TThingCheck {
 public:
  TThingCheck(const TScene& Scene, size_t Index, const std::string& File)
      : Scene(Scene), Thing(Scene.Things[Index]), File(File), Where(ThingPlace(Index, Thing.Kind)) {}

  [[noreturn]] void Fail(const std::string& Why) const { ::Fail(File, Where, Why); }
  // A side, radius or mass of what the physics holds: MinBulk to MaxSize.
  void Bulk(const std::string& What, double Value) const;
  // A gate's width or height, never simulated: above 0, at most MaxSize.
  void Size(const std::string& What, double Value) const;
  void MediaName(const std::string& What, const std::string& Name) const;

  const TScene& Scene;
  const TThing& Thing;
  const std::string& File;
  const std::string Where;
};

namespace {

// A coordinate left out is 0, whatever Place held before. So a gravity element with only y="-2"
// gives 0 -2 0, and one without attributes gives no gravity at all rather than the built-in
// scene's.
void ReadPlace(TAttributeReader& Reader, dReal (&Place)[3]) {
  Place[0] = Reader.Real("x", 0);
  Place[1] = Reader.Real("y", 0);
  Place[2] = Reader.Real("z", 0);
}

void ReadTurn(TAttributeReader& Reader, TTurn& Turn) {
  // An axis is kept even when no turn follows; ThingElement writes such an axis out again, so it
  // survives a round trip.
  if (Reader.Has("axis")) Reader.Reals("axis", Turn.Axis);
  if (!Reader.Has("turn")) return;
  const double Degrees = Reader.Real("turn");
  // Written as a negated <= so that NaN, for which each comparison is false, is refused too. The
  // limits further down are tested in the same way.
  if (!(std::fabs(Degrees) <= MaxTurnDegrees))
    Reader.Fail("turn must be within " + Within(MaxTurnDegrees) + " degrees");
  Turn.Angle = TurnRadians(Degrees);
}

TThing ReadThing(const TXMLNode& Node, TThingKind Kind, size_t Index, const std::string& File) {
  std::vector<std::string> Known;
  for (const TFacet* Facet : KindOf(Kind).Facets)
    for (const std::string& Name : Words(Facet->Names)) Known.push_back(Name);
  TAttributeReader Reader(Node, File, ThingPlace(Index, Kind), Known);
  TThing T;
  T.Kind = Kind;
  for (const TFacet* Facet : KindOf(Kind).Facets) Facet->Read(Reader, T);
  Reader.Done();
  return T;
}

// The medal times a race may give, each a time of play.
const struct {
  const char* Name;
  int64_t TRaceRules::*Ms;
} MedalTimes[] = {{"author", &TRaceRules::AuthorMs},
                  {"gold", &TRaceRules::GoldMs},
                  {"silver", &TRaceRules::SilverMs},
                  {"bronze", &TRaceRules::BronzeMs}};

// The handling's attributes of <cars>, each with its value in Handling.
std::array<std::pair<const char*, std::optional<dReal>*>, 3> HandlingAttributes(THandling& Handling) {
  return {{{"drag", &Handling.Drag}, {"steer-rate", &Handling.SteerRate}, {"brake", &Handling.Brake}}};
}

// The attributes of the elements that stand at most once.
std::vector<std::string> ElementAttributes(const std::string& Element) {
  if (Element == "cars")
    return {"chassis", "wheel", "wheel-texture", "skin-prefix", "skin-count", "start-skin",
            "drag", "steer-rate", "brake"};
  if (Element == "drawing") return {"order"};
  if (Element == "race") {
    std::vector<std::string> Names{"laps", "start"};
    for (const auto& M : MedalTimes) Names.push_back(M.Name);
    return Names;
  }
  return {"x", "y", "z"};  // gravity and camera
}

TRaceRules ReadRace(TAttributeReader& Reader) {
  TRaceRules Race;
  Race.Laps = Reader.Whole("laps", 1);
  Race.Start = Reader.Text("start");
  for (const auto& M : MedalTimes) {
    if (!Reader.Has(M.Name)) continue;
    const std::string Text = Reader.Text(M.Name);
    if (!ParseRaceTime(Text, Race.*M.Ms))
      Reader.Fail(std::string(M.Name) + " \"" + Shown(Text) +
                  "\" is not a time of play under an hour, M:SS.sss or SS.sss");
  }
  return Race;
}

void CheckRace(const TScene& Scene, const std::string& File) {
  const TRaceRules& Race = *Scene.Race;
  if (Race.Laps < 1 || Race.Laps > MaxRaceLaps)
    Fail(File, "<race>", "laps must be from 1 to " + std::to_string(MaxRaceLaps));
  bool Found = false;
  for (const TPlace& P : Scene.Places) Found = Found || P.Name == Race.Start;
  if (!Found) Fail(File, "<race>", "start \"" + Shown(Race.Start) + "\" names no place of the scene");
  bool Gates = false;
  for (const TThing& T : Scene.Things) Gates = Gates || T.Kind == tkCheckpoint;
  if (!Gates) Fail(File, "<race>", "a race needs a checkpoint to pass");
  int64_t Before = 0;
  for (const auto& M : MedalTimes) {
    const int64_t Ms = Race.*M.Ms;
    if (Ms == 0) continue;
    if (!(Ms > 0 && Ms < 3600000))
      Fail(File, "<race>", std::string(M.Name) + " must be a time of play under an hour");
    if (Race.AuthorMs == 0) Fail(File, "<race>", std::string(M.Name) + " needs an author time");
    if (Ms < Before)
      Fail(File, "<race>", "the medal times must not fall from author to gold, silver and bronze");
    Before = Ms;
  }
}

TPlace ReadPlaceElement(const TXMLNode& Node, size_t Index, const std::string& File) {
  TAttributeReader Reader(Node, File, PlaceWhere(Index), {"name", "x", "y", "z", "heading"});
  TPlace P;
  P.Name = Reader.Text("name");
  ReadPlace(Reader, P.Position);
  P.Heading = Reader.Real("heading", 0);
  Reader.Done();
  return P;
}

// What is put before the axis letter: "axis " gives "axis x must be within", an empty one "x must
// be within". Callers convert to double first, since dReal may be float or double depending on how
// ODE was built.
void CheckCoordinates(const std::string& File, const std::string& Where, const char* What,
                      const double (&Values)[3]) {
  static const char* const Axes[] = {"x", "y", "z"};
  for (int I = 0; I < 3; ++I)
    if (!(std::fabs(Values[I]) <= MaxSceneCoordinate))
      Fail(File, Where,
           std::string(What) + Axes[I] + " must be within " + Within(MaxSceneCoordinate));
}

void CheckSize(const std::string& File, const std::string& Where, const std::string& What,
               double Value, double Least = 0) {
  if (!(Value > 0 && Value >= Least && std::isfinite(Value)))
    Fail(File, Where, What + " must be " + (Least > 0 ? "at least " + Bound(Least) : "above 0"));
  if (Value > MaxSize) Fail(File, Where, What + " must be at most " + Bound(MaxSize));
}

void CheckMediaName(const std::string& File, const std::string& Where, const std::string& What,
                    const std::string& Name) {
  if (!IsMediaName(Name))
    Fail(File, Where, What + " \"" + Shown(Name) + "\" is not a name of a mesh or texture");
}

void CheckPlace(const TScene& Scene, size_t Index, const std::string& File) {
  const TPlace& P = Scene.Places[Index];
  const std::string Where = PlaceWhere(Index);
  if (!IsPlaceName(P.Name))
    Fail(File, Where,
         "name \"" + Shown(P.Name) + "\" must be 1 to " + std::to_string(MaxPlaceNameLength) +
             " letters, digits, spaces, - and _, a letter or digit first and last");
  // Looking at earlier places alone compares each pair once and puts the blame on the later one.
  // Names are compared exactly, so "Jump" and "jump" are two places. The name needs no Shown here,
  // having passed IsPlaceName.
  for (size_t I = 0; I < Index; ++I)
    if (Scene.Places[I].Name == P.Name)
      Fail(File, Where, "name \"" + P.Name + "\" is place " + std::to_string(I + 1) + "'s already");
  CheckCoordinates(File, Where, "", {double(P.Position[0]), double(P.Position[1]), double(P.Position[2])});
  if (!(std::fabs(P.Heading) <= MaxTurnDegrees))
    Fail(File, Where, "heading must be within " + Within(MaxTurnDegrees) + " degrees");
}

// What every thing is, whatever its kind: named, within the bounds, and
// given only what its kind reads; then what each group of its kind checks.
void CheckThing(const TScene& Scene, size_t Index, const std::string& File) {
  const TThingCheck Check(Scene, Index, File);
  const TThing& T = Check.Thing;
  const TKind& Kind = KindOf(T.Kind);
  if (!IsThingName(T.Name))
    Check.Fail("name \"" + Shown(T.Name) + "\" must be 1 to 64 printable characters without \" < > &");
  CheckCoordinates(File, Check.Where, "", {double(T.Place[0]), double(T.Place[1]), double(T.Place[2])});
  if (T.Driven && !Kind.Reads(DrivenFacet)) Check.Fail("only a car can be driven");
  if (T.Wheels && (!Kind.Reads(WheelsFacet) || T.Driven))
    Check.Fail("only a car that drives on its own takes steer, speed and force");
  if (T.Turn.Angle != 0 && !Kind.Reads(TurnFacet)) Check.Fail("cannot be turned");
  const double Axis[3] = {T.Turn.Axis[0], T.Turn.Axis[1], T.Turn.Axis[2]};
  CheckCoordinates(File, Check.Where, "axis ", Axis);
  if (Axis[0] == 0 && Axis[1] == 0 && Axis[2] == 0) Check.Fail("axis must not be 0 0 0");
  for (const TFacet* Facet : Kind.Facets)
    if (Facet->Check) Facet->Check(Check);
}

std::unique_ptr<TXMLNode> Element(const char* Name) {
  return std::make_unique<TXMLNode>(Name, ndTag);
}

void Set(TXMLNode& E, const char* Name, const std::string& Value) {
  E.Attributes.SetValue(Name, Value);
}

void SetPlace(TXMLNode& E, const dReal (&P)[3]) {
  Set(E, "x", RealText(P[0]));
  Set(E, "y", RealText(P[1]));
  Set(E, "z", RealText(P[2]));
}

std::string Triple(const dReal (&V)[3]) {
  return RealText(V[0]) + " " + RealText(V[1]) + " " + RealText(V[2]);
}

std::unique_ptr<TXMLNode> ThingElement(const TThing& T) {
  auto E = Element(KindName(T.Kind));
  for (const TFacet* Facet : KindOf(T.Kind).Facets) Facet->Write(*E, T);
  return E;
}

std::unique_ptr<TXMLNode> RaceElement(const TRaceRules& Race) {
  auto E = Element("race");
  Set(*E, "laps", std::to_string(Race.Laps));
  Set(*E, "start", Race.Start);
  for (const auto& M : MedalTimes)
    if (Race.*M.Ms > 0) Set(*E, M.Name, RaceMsText(Race.*M.Ms));
  return E;
}

std::unique_ptr<TXMLNode> PlaceElement(const TPlace& P) {
  auto E = Element("place");
  Set(*E, "name", P.Name);
  SetPlace(*E, P.Position);
  Set(*E, "heading", RealText(P.Heading));
  return E;
}

}  // namespace

void TThingCheck::Bulk(const std::string& What, double Value) const {
  CheckSize(File, Where, What, Value, MinBulk);
}

void TThingCheck::Size(const std::string& What, double Value) const {
  CheckSize(File, Where, What, Value);
}

void TThingCheck::MediaName(const std::string& What, const std::string& Name) const {
  CheckMediaName(File, Where, What, Name);
}

const TFacet NameFacet{"name",
                       [](TAttributeReader& R, TThing& T) { T.Name = R.Text("name", KindName(T.Kind)); },
                       nullptr,  // every thing's name is checked
                       [](TXMLNode& E, const TThing& T) { Set(E, "name", T.Name); }};

const TFacet PlaceFacet{"x y z", [](TAttributeReader& R, TThing& T) { ReadPlace(R, T.Place); }, nullptr,
                        [](TXMLNode& E, const TThing& T) { SetPlace(E, T.Place); }};

const TFacet HeightFacet{"y", [](TAttributeReader& R, TThing& T) { T.Place[1] = R.Real("y", 0); }, nullptr,
                         [](TXMLNode& E, const TThing& T) { Set(E, "y", RealText(T.Place[1])); }};

const TFacet DrivenFacet{"driven", [](TAttributeReader& R, TThing& T) { T.Driven = R.Flag("driven"); },
                         nullptr,
                         [](TXMLNode& E, const TThing& T) {
                           if (T.Driven) Set(E, "driven", "true");
                         }};

const TFacet WheelsFacet{"steer speed force",
                         [](TAttributeReader& R, TThing& T) {
                           std::vector<std::string> Missing;
                           for (const char* Name : {"steer", "speed", "force"})
                             if (!R.Has(Name)) Missing.push_back(Name);
                           if (Missing.size() == 3) return;
                           if (Missing.size() == 2)
                             R.Fail("steer, speed and force go together; " + Missing[0] + " and " + Missing[1] +
                                    " are missing");
                           if (Missing.size() == 1)
                             R.Fail("steer, speed and force go together; " + Missing[0] + " is missing");
                           TWheelSettings W;
                           W.Steer = R.Real("steer");
                           W.Speed = R.Real("speed");
                           W.Force = R.Real("force");
                           T.Wheels = W;
                         },
                         [](const TThingCheck& C) {
                           const std::optional<TWheelSettings>& W = C.Thing.Wheels;
                           if (!W) return;
                           if (!(std::fabs(W->Steer) <= MaxSteer))
                             C.Fail("steer must be within " + Within(MaxSteer));
                           if (!(std::fabs(W->Speed) <= MaxSpeed))
                             C.Fail("speed must be within " + Within(MaxSpeed));
                           if (!(W->Force >= 0 && W->Force <= MaxForce))
                             C.Fail("force must be from 0 to " + Bound(MaxForce));
                         },
                         [](TXMLNode& E, const TThing& T) {
                           if (!T.Wheels) return;
                           Set(E, "steer", RealText(T.Wheels->Steer));
                           Set(E, "speed", RealText(T.Wheels->Speed));
                           Set(E, "force", RealText(T.Wheels->Force));
                         }};

const TFacet SizeFacet{"size", [](TAttributeReader& R, TThing& T) { R.Reals("size", T.Sizes); },
                       [](const TThingCheck& C) {
                         for (const dReal Side : C.Thing.Sizes) C.Bulk("size", Side);
                       },
                       [](TXMLNode& E, const TThing& T) { Set(E, "size", Triple(T.Sizes)); }};

const TFacet RadiusFacet{"radius", [](TAttributeReader& R, TThing& T) { T.Sizes[0] = R.Real("radius"); },
                         [](const TThingCheck& C) { C.Bulk("radius", C.Thing.Sizes[0]); },
                         [](TXMLNode& E, const TThing& T) { Set(E, "radius", RealText(T.Sizes[0])); }};

const TFacet MeshFacet{"mesh scale",
                       [](TAttributeReader& R, TThing& T) {
                         T.Mesh = R.Text("mesh");
                         T.MeshScale = R.Single("scale", 1);
                       },
                       [](const TThingCheck& C) {
                         C.MediaName("mesh", C.Thing.Mesh);
                         if (!(C.Thing.MeshScale >= MinBulk && C.Thing.MeshScale <= MaxMeshScale))
                           C.Fail("scale must be at least " + Bound(MinBulk) + " and at most " +
                                  Bound(MaxMeshScale));
                       },
                       [](TXMLNode& E, const TThing& T) {
                         Set(E, "mesh", T.Mesh);
                         if (T.MeshScale != 1) Set(E, "scale", SingleToStr(T.MeshScale));
                       }};

const TFacet MassFacet{"mass", [](TAttributeReader& R, TThing& T) { T.Mass = R.Real("mass"); },
                       [](const TThingCheck& C) { C.Bulk("mass", C.Thing.Mass); },
                       [](TXMLNode& E, const TThing& T) { Set(E, "mass", RealText(T.Mass)); }};

const TFacet TurnFacet{
    "turn axis", [](TAttributeReader& R, TThing& T) { ReadTurn(R, T.Turn); },
    [](const TThingCheck& C) {
      if (!(std::fabs(C.Thing.Turn.Angle) <= TurnRadians(MaxTurnDegrees)))
        C.Fail("turn must be within " + Within(MaxTurnDegrees) + " degrees");
    },
    [](TXMLNode& E, const TThing& T) {
      if (T.Turn.Angle != 0) Set(E, "turn", TurnDegreesText(T.Turn.Angle));
      const TTurn Plain;
      if (T.Turn.Angle != 0 || std::memcmp(T.Turn.Axis, Plain.Axis, sizeof Plain.Axis) != 0)
        Set(E, "axis", Triple(T.Turn.Axis));
    }};

const TFacet GateSizeFacet{"width height",
                           [](TAttributeReader& R, TThing& T) {
                             T.Sizes[0] = R.Real("width");
                             T.Sizes[1] = R.Real("height");
                           },
                           [](const TThingCheck& C) {
                             C.Size("width", C.Thing.Sizes[0]);
                             C.Size("height", C.Thing.Sizes[1]);
                           },
                           [](TXMLNode& E, const TThing& T) {
                             Set(E, "width", RealText(T.Sizes[0]));
                             Set(E, "height", RealText(T.Sizes[1]));
                           }};

const TFacet HeadingFacet{"heading", [](TAttributeReader& R, TThing& T) { T.Heading = R.Real("heading", 0); },
                          [](const TThingCheck& C) {
                            if (!(std::fabs(C.Thing.Heading) <= MaxTurnDegrees))
                              C.Fail("heading must be within " + Within(MaxTurnDegrees) + " degrees");
                          },
                          [](TXMLNode& E, const TThing& T) { Set(E, "heading", RealText(T.Heading)); }};

// The driven car wears its skin; everything else needs a texture.
const TFacet TextureFacet{"texture",
                          [](TAttributeReader& R, TThing& T) {
                            if (!T.Driven) T.Texture = R.Text("texture");
                          },
                          [](const TThingCheck& C) {
                            if (!C.Thing.Driven)
                              C.MediaName("texture", C.Thing.Texture);
                            else if (!C.Thing.Texture.empty())
                              C.Fail("the driven car wears its skin, not a texture");
                          },
                          [](TXMLNode& E, const TThing& T) {
                            if (!T.Driven) Set(E, "texture", T.Texture);
                          }};


// Used for reading and, in TurnDegreesText, for finding the text that reads back. Regrouping the
// arithmetic could change the last bit of the result, and with it the turns read from existing
// files.
double TurnRadians(double Degrees) { return Degrees * (M_PI / 180); }

std::string TurnDegreesText(double Radians) {
  // Degrees near the exact quotient, then the fewest digits that convert
  // back: a step of one degree's last bit moves the radians by about one of
  // theirs, so the exact one, if any, lies among the nearest few.
  std::string Best;
  double Candidate = Radians / (M_PI / 180);
  // Four steps down from the quotient, then nine candidates upwards: the quotient itself and four
  // neighbours on each side.
  for (int I = 0; I < 4; ++I) Candidate = std::nextafter(Candidate, -HUGE_VAL);
  for (int I = 0; I < 9; ++I, Candidate = std::nextafter(Candidate, HUGE_VAL)) {
    if (TurnRadians(Candidate) != Radians) continue;
    // Seventeen digits identify any double, so a candidate that got this far succeeds by then at
    // the latest. For the radians of 45 degrees, one digit gives 40 or 50, which do not convert
    // back; two give 45, which does.
    for (int Digits = 1; Digits <= 17; ++Digits) {
      char Buffer[64];
      const auto Result = std::to_chars(Buffer, Buffer + sizeof Buffer, Candidate,
                                        std::chars_format::general, Digits);
      // The shortest text of the rounded value: "90", not "9e+01".
      const std::string Text = RealText(StrToFloat(std::string(Buffer, Result.ptr)));
      if (TurnRadians(StrToFloat(Text)) == Radians) {
        // A later candidate must be strictly shorter to win, so among texts of equal length the
        // smallest number of degrees stays.
        if (Best.empty() || Text.size() < Best.size()) Best = Text;
        break;
      }
    }
  }
  // Fails rather than write degrees that would read back as a slightly different angle.
  if (Best.empty())
    throw TError("the turn of " + RealText(Radians) + " radians has no degrees that convert back to it");
  return Best;
}

// With no slash allowed and no dot in front, a name is a single plain part of a path, never ".."
// or a way into another folder.
bool IsMediaName(const std::string& Name) {
  if (Name.empty() || Name.size() > MaxNameLength || Name[0] == '.') return false;
  for (char C : Name)
    if (!((C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9') || C == '_' ||
          C == '-' || C == '.'))
      return false;
  return true;
}

void CheckScene(const TScene& Scene, const std::string& File) {
  if (Scene.Things.size() > MaxSceneThings)
    Fail(File, "", "more than " + std::to_string(MaxSceneThings) + " things");
  CheckCoordinates(File, "<gravity>", "",
                   {double(Scene.Gravity[0]), double(Scene.Gravity[1]), double(Scene.Gravity[2])});
  CheckMediaName(File, "<cars>", "chassis", Scene.ChassisMesh);
  CheckMediaName(File, "<cars>", "wheel", Scene.WheelMesh);
  CheckMediaName(File, "<cars>", "wheel-texture", Scene.WheelTexture);
  CheckMediaName(File, "<cars>", "skin-prefix", Scene.SkinPrefix);
  if (Scene.SkinCount < 1 || Scene.SkinCount > SkinKeyCount)
    Fail(File, "<cars>", "skin-count must be from 1 to " + std::to_string(SkinKeyCount));
  if (Scene.StartSkin < 0 || Scene.StartSkin >= Scene.SkinCount)
    Fail(File, "<cars>", "start-skin must be from 0 to " + std::to_string(Scene.SkinCount - 1));
  const THandling& H = Scene.Handling;
  if (H.Drag && !(*H.Drag >= 0 && *H.Drag <= MaxDrag))
    Fail(File, "<cars>", "drag must be from 0 to " + Bound(MaxDrag) + " (units a second lost each second)");
  if (H.SteerRate && !(*H.SteerRate > 0 && *H.SteerRate <= MaxSteerRate))
    Fail(File, "<cars>", "steer-rate must be above 0 and at most " + Bound(MaxSteerRate) +
                             " (radians a second)");
  if (H.Brake && !(*H.Brake >= 0 && *H.Brake <= MaxForce))
    Fail(File, "<cars>", "brake must be from 0 to " + Bound(MaxForce));
  CheckCoordinates(File, "<camera>", "",
                   {double(Scene.CameraStart.X), double(Scene.CameraStart.Y), double(Scene.CameraStart.Z)});
  size_t Driven = 0;
  for (size_t I = 0; I < Scene.Things.size(); ++I) {
    CheckThing(Scene, I, File);
    if (Scene.Things[I].Driven && ++Driven > 1)
      Fail(File, ThingPlace(I, Scene.Things[I].Kind), "a second driven car");
  }
  if (Driven == 0) Fail(File, "", NoDrivenCar);
  if (Scene.Places.size() > MaxScenePlaces)
    Fail(File, "", "more than " + std::to_string(MaxScenePlaces) + " places");
  for (size_t I = 0; I < Scene.Places.size(); ++I) CheckPlace(Scene, I, File);
  if (Scene.Race) CheckRace(Scene, File);
  if (!Scene.DrawOrder.empty()) {
    std::vector<bool> Seen(Scene.Things.size());
    for (size_t I : Scene.DrawOrder) {
      if (I >= Seen.size()) Fail(File, "<drawing order>", "there is no thing " + std::to_string(I + 1));
      if (Seen[I]) Fail(File, "<drawing order>", "thing " + std::to_string(I + 1) + " stands twice");
      Seen[I] = true;
    }
    for (size_t I = 0; I < Seen.size(); ++I)
      if (!Seen[I]) Fail(File, "<drawing order>", "thing " + std::to_string(I + 1) + " is missing");
  }
}

std::string SceneText(const TScene& Scene) {
  CheckScene(Scene, "the scene");
  TXMLDocument Document;
  Document.Root = Element("scene");
  TXMLNode& Root = *Document.Root;
  Set(Root, "version", std::to_string(SceneFileVersion));
  const auto Add = [&Root](std::unique_ptr<TXMLNode> E) {
    auto Break = std::make_unique<TXMLNode>("", ndText);
    Break->SetValue("\n  ");
    Root.Children.Add(std::move(Break));
    Root.Children.Add(std::move(E));
  };
  auto Gravity = Element("gravity");
  SetPlace(*Gravity, Scene.Gravity);
  Add(std::move(Gravity));
  auto Cars = Element("cars");
  Set(*Cars, "chassis", Scene.ChassisMesh);
  Set(*Cars, "wheel", Scene.WheelMesh);
  Set(*Cars, "wheel-texture", Scene.WheelTexture);
  Set(*Cars, "skin-prefix", Scene.SkinPrefix);
  Set(*Cars, "skin-count", std::to_string(Scene.SkinCount));
  Set(*Cars, "start-skin", std::to_string(Scene.StartSkin));
  THandling Handling = Scene.Handling;
  for (auto [Name, Value] : HandlingAttributes(Handling))
    if (*Value) Set(*Cars, Name, RealText(**Value));
  Add(std::move(Cars));
  auto Camera = Element("camera");
  Set(*Camera, "x", SingleToStr(Scene.CameraStart.X));
  Set(*Camera, "y", SingleToStr(Scene.CameraStart.Y));
  Set(*Camera, "z", SingleToStr(Scene.CameraStart.Z));
  Add(std::move(Camera));
  for (const TPlace& P : Scene.Places) Add(PlaceElement(P));
  if (Scene.Race) Add(RaceElement(*Scene.Race));
  for (const TThing& T : Scene.Things) Add(ThingElement(T));
  // Only an order of its own: a file in its things' order stays one that a
  // thing may be added to or taken from.
  if (DrawingOrder(Scene) != FileOrder(Scene.Things.size())) {
    std::string Order;
    for (size_t I : Scene.DrawOrder) Order += (Order.empty() ? "" : " ") + std::to_string(I + 1);
    auto Drawing = Element("drawing");
    Set(*Drawing, "order", Order);
    Add(std::move(Drawing));
  }
  auto End = std::make_unique<TXMLNode>("", ndText);
  End->SetValue("\n");
  Root.Children.Add(std::move(End));
  TStringWriteStream Out;
  Document.SaveToStream(Out);
  return Out.Data + "\n";
}

void WriteSceneFile(const TScene& Scene, const std::string& File) {
  const std::string Text = SceneText(Scene);
  // An earlier scene file may go; anything else stays as it is.
  const std::string Start = StartOfFile(File, SceneFileStart, "Unable to create file \"" + File + "\": ");
  if (!Start.empty() && !BeginsAScene(Start)) throw TError("\"" + File + "\" is not a scene file; not overwritten");
  WriteWholeFile(File, Text, "Unable to write \"" + File + "\": ");
}

TScene ParseScene(const std::string& Bytes, const std::string& File) {
  if (Bytes.size() > MaxSceneFileBytes)
    Fail(File, "", "larger than " + std::to_string(MaxSceneFileBytes >> 20) + " MB");
  TMemoryStream Stream(Bytes);
  TXMLDocument Document;
  try {
    Document.LoadFromStream(Stream);
  } catch (const TError& Error) {
    // Said for whoever writes the file, where the reader points.
    const std::string Words = Error.Words.empty() ? Error.what() : Error.Words;
    throw TError(FilePlace(File, Error.WordsPlace) + ": " + Shown(Words, 200));
  }
  // After the scene only blanks and comments.
  for (size_t I = Stream.GetPosition(); I < Bytes.size(); ++I) {
    if (IsBlank(std::string_view(&Bytes[I], 1))) continue;
    const size_t Close = Bytes.compare(I, 4, "<!--") == 0 ? Bytes.find("-->", I + 4) : std::string::npos;
    if (Close == std::string::npos)
      throw TError(FilePlace(File, PlaceInText(Bytes, I)) + ": more after the end of the scene");
    I = Close + 2;
  }
  const TXMLNode& Root = *Document.Root;
  if (Root.Name != "scene")
    Fail(File, "", "<" + Shown(Root.Name) + "> is not a scene" + MeantElement(Root.Name, {"scene"}));
  TScene Scene;
  Scene.FloorToEdges = true;
  Scene.HoldAtStart = true;
  const TScene& Defaults = BuiltInScene();
  {
    TAttributeReader Reader(Root, File, "<scene>", {"version"});
    const std::string Version = Reader.Text("version");
    if (Version != std::to_string(SceneFileVersion))
      Reader.Fail("version \"" + Shown(Version) + "\" is not known; this program reads version " +
                  std::to_string(SceneFileVersion));
    for (int I = 0; I < Root.Attributes.Count(); ++I)
      if (Root.Attributes.Items(I).Name != "version")
        Reader.Fail("unknown attribute \"" + Shown(Root.Attributes.Items(I).Name) + "\"");
  }
  if (!MeansADrivenCar(Root)) Fail(File, "", NoDrivenCar);
  // What a file leaves out is as the program's own scene has it.
  std::memcpy(Scene.Gravity, Defaults.Gravity, sizeof Scene.Gravity);
  Scene.ChassisMesh = Defaults.ChassisMesh;
  Scene.WheelMesh = Defaults.WheelMesh;
  Scene.WheelTexture = Defaults.WheelTexture;
  Scene.LandTexture = Defaults.LandTexture;
  Scene.SkinPrefix = Defaults.SkinPrefix;
  Scene.SkinCount = Defaults.SkinCount;
  Scene.StartSkin = Defaults.StartSkin;
  Scene.CameraStart = Defaults.CameraStart;
  std::set<std::string> Once;
  std::string Order;
  bool Drawn = false;
  for (int I = 0; I < Root.Children.Count(); ++I) {
    const TXMLNode& Child = Root.Children.Items(I);
    if (Child.NodeType == ndComment) continue;
    if (Child.NodeType == ndText && IsBlank(Child.GetValue())) continue;
    const std::string After =
        Scene.Things.empty() ? "" : " after thing " + std::to_string(Scene.Things.size());
    if (Child.NodeType != ndTag) Fail(File, "", "text in the scene" + After);
    const std::string Name = Child.Name.str();
    TThingKind Kind;
    if (KindOfElement(Name, Kind)) {
      if (Scene.Things.size() >= MaxSceneThings)
        Fail(File, "", "more than " + std::to_string(MaxSceneThings) + " things");
      Scene.Things.push_back(ReadThing(Child, Kind, Scene.Things.size(), File));
      continue;
    }
    if (Name == "place") {
      if (Scene.Places.size() >= MaxScenePlaces)
        Fail(File, "", "more than " + std::to_string(MaxScenePlaces) + " places");
      Scene.Places.push_back(ReadPlaceElement(Child, Scene.Places.size(), File));
      continue;
    }
    if (Name != "gravity" && Name != "cars" && Name != "camera" && Name != "drawing" && Name != "race")
      Fail(File, "", "unknown element <" + Shown(Name) + ">" + After + MeantElement(Name, SceneElements()));
    if (!Once.insert(Name).second) Fail(File, "", "<" + Name + "> is given twice");
    TAttributeReader Reader(Child, File, "<" + Name + ">", ElementAttributes(Name));
    if (Name == "gravity") {
      ReadPlace(Reader, Scene.Gravity);
    } else if (Name == "cars") {
      Scene.ChassisMesh = Reader.Text("chassis", Scene.ChassisMesh);
      Scene.WheelMesh = Reader.Text("wheel", Scene.WheelMesh);
      Scene.WheelTexture = Reader.Text("wheel-texture", Scene.WheelTexture);
      Scene.SkinPrefix = Reader.Text("skin-prefix", Scene.SkinPrefix);
      Scene.SkinCount = Reader.Whole("skin-count", Scene.SkinCount);
      Scene.StartSkin = Reader.Whole("start-skin", Scene.StartSkin);
      for (auto [Name, Value] : HandlingAttributes(Scene.Handling))
        if (Reader.Has(Name)) *Value = Reader.Real(Name);
    } else if (Name == "race") {
      Scene.Race = ReadRace(Reader);
    } else if (Name == "camera") {
      Scene.CameraStart.X = Reader.Single("x", Scene.CameraStart.X);
      Scene.CameraStart.Y = Reader.Single("y", Scene.CameraStart.Y);
      Scene.CameraStart.Z = Reader.Single("z", Scene.CameraStart.Z);
    } else {
      // Read once all things are known.
      Order = Reader.Text("order");
      Drawn = true;
    }
    Reader.Done();
  }
  if (Drawn) {
    for (const std::string& Word : Words(Order)) {
      size_t Number = 0;
      const auto Result = std::from_chars(Word.data(), Word.data() + Word.size(), Number);
      if (Word.empty() || Result.ec != std::errc() || Result.ptr != Word.data() + Word.size())
        Fail(File, "<drawing order>", "\"" + Shown(Word) + "\" is not the number of a thing");
      if (Number < 1 || Number > Scene.Things.size())
        Fail(File, "<drawing order>", "there is no thing " + Word);
      Scene.DrawOrder.push_back(Number - 1);
    }
  }
  CheckScene(Scene, File);
  return Scene;
}

std::string ReadSceneBytes(const std::string& File) {
  // Refused before it is read when its size says so, and as soon as it
  // turns out larger while it is read: a scene file is never this large.
  TReadFile In(File, MaxSceneFileBytes);
  std::string Bytes;
  const bool Read = In.Refusal() == TReadFile::rfNone && In.ReadAll(Bytes);
  if (In.Refusal() == TReadFile::rfSize)
    Fail(File, "", "larger than " + std::to_string(MaxSceneFileBytes >> 20) + " MB");
  if (!Read)
    throw TError("Unable to read the scene \"" + File + "\": " +
                 (In.Refusal() == TReadFile::rfKind ? NotRegularText(In.IsFolder()) : In.Reason()));
  return Bytes;
}

TScene ReadSceneFile(const std::string& File, uint64_t* Checksum) {
  const std::string Bytes = ReadSceneBytes(File);
  // Taken from the very bytes that are parsed next, so the sum and the scene agree even if the
  // file changes meanwhile. It is set before parsing, and so also when ParseScene throws. Checksum
  // may be null.
  if (Checksum) *Checksum = SceneChecksum(Bytes);
  return ParseScene(Bytes, File);
}

// The slash stays with the folder: "scenes/course.xml" gives "scenes/obj/", and "course.xml" gives
// "obj/".
std::string SceneMediaFolder(const std::string& File) {
  const size_t Slash = File.rfind('/');
  return (Slash == std::string::npos ? std::string() : File.substr(0, Slash + 1)) + "obj/";
}

std::string SceneSummary(const TScene& Scene) {
  size_t Counts[ThingKindCount] = {};
  double Low[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, High[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
  for (const TThing& T : Scene.Things) {
    ++Counts[T.Kind];
    for (int I = 0; I < 3; ++I) {
      Low[I] = std::fmin(Low[I], T.Place[I]);
      High[I] = std::fmax(High[I], T.Place[I]);
    }
  }
  std::string Line = std::to_string(Scene.Things.size()) + " things:";
  bool First = true;
  for (int K = 0; K < ThingKindCount; ++K) {
    if (!Counts[K]) continue;
    Line += std::string(First ? " " : ", ") + std::to_string(Counts[K]) + " " + KindName(TThingKind(K));
    First = false;
  }
  const std::string Places = std::to_string(Scene.Places.size()) + (Scene.Places.size() == 1 ? " place" : " places");
  if (Scene.Things.empty()) return Line + " none; " + Places;
  static const char* const Axes[] = {"x", "y", "z"};
  Line += "; bounds";
  for (int I = 0; I < 3; ++I) {
    char Range[96];
    std::snprintf(Range, sizeof Range, "%s %s %g..%g", I ? "," : "", Axes[I], Low[I], High[I]);
    Line += Range;
  }
  return Line + "; " + Places;
}
