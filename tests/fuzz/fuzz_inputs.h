// What the fuzz targets and the corpus replay feed their bytes to: the XML
// reader (and writer) and the mesh loader (tests/fuzz/fuzz_readers.h), the
// physics scene, and the recording reader (and writer). Refusing bad input with a TError is the expected
// outcome; anything worse is a finding.
#pragma once

#include <ctime>
#include <memory>
#include <string>

#include "car/car.h"
#include "car/scenefile.h"
#include "car/recording.h"
#include "media/mediamanagerunit.h"
#include "media/meshunit.h"
#include "tests/fuzz/fuzz_readers.h"

// Serves the fuzzed bytes as the meshes of the scene's collision surfaces
// (the obstacle, the road pieces and the loop); the chassis and wheel are
// empty meshes, which only draw nothing.
class TFuzzMedia : public TCachedMediaManager {
 public:
  explicit TFuzzMedia(const std::string& Bytes) : Bytes(Bytes) {}

 protected:
  std::unique_ptr<TMesh> LoadMesh(const std::string& Name) override {
    auto Mesh = std::make_unique<TMesh>();
    Mesh->Name = Name;
    if (Name == "test" || Name == "road" || Name == "loop") {
      TMemoryStream Stream(Bytes);
      Mesh->LoadFromStream(Stream);
    }
    return Mesh;
  }
  std::unique_ptr<TTexture> LoadTexture(const std::string& Name) override {
    auto Texture = std::make_unique<TTexture>();
    Texture->Name = Name;
    return Texture;
  }

 private:
  const std::string& Bytes;
};

// The whole scene built as the program builds it, with the bytes as its
// surfaces, then 50 physics steps: whatever the loader and the surface check
// let through must be safe for the physics too. Needs ODE initialised.
inline void FeedScene(const std::string& Bytes) {
  TProg Prog;
  Prog.MediaManager = std::make_unique<TFuzzMedia>(Bytes);
  try {
    Prog.Prepare();
  } catch (const TError&) {
    return;
  }
  for (int I = 0; I < 50; ++I) Prog.PhysicsStep();
}

// What is wrong with a refusal's message: empty when it is one line of at
// most Longest printable bytes.
inline std::string RefusalFault(const std::string& Message, size_t Longest) {
  if (Message.size() > Longest) return "a message of " + std::to_string(Message.size()) + " bytes";
  for (char C : Message)
    if (C < 32 || C > 126) return "a message with byte " + std::to_string(int(uint8_t(C)));
  return "";
}

// Reads the bytes as a recording. A bad one is refused with a message of
// bounded length in plain printable bytes, whatever the bytes; a good one is
// written as text that reads back as the same recording and is written the
// same again. Empty when all of that held; otherwise what did not.
inline std::string FeedRecording(const std::string& Bytes) {
  TRecording Read;
  try {
    Read = ParseRecording(Bytes, "f.rec");
  } catch (const TError& Error) {
    return RefusalFault(Error.what(), 600);
  }
  const std::string Text = RecordingText(Read);
  TRecording Again;
  try {
    Again = ParseRecording(Text, "f.rec");
  } catch (const TError& Error) {
    return std::string("the text written does not read back: ") + Error.what();
  }
  if (!(Again.Changes == Read.Changes) || Again.Steps != Read.Steps || Again.Ended != Read.Ended)
    return "the text written reads back as another recording";
  // Bit for bit, but for the payload of a NaN, which the text does not carry.
  if (Read.Ended && !(Again.Final == Read.Final) && PoseDifference(Again.Final, Read.Final).find("nan") == std::string::npos)
    return "the final pose reads back otherwise";
  if (RecordingText(Again) != Text) return "written again, the text differs";
  return "";
}

// Serves one small flat square for every mesh a scene file names.
class TSquareMedia : public TCachedMediaManager {
 protected:
  std::unique_ptr<TMesh> LoadMesh(const std::string& Name) override {
    TMemoryStream Stream(
        "<MESH><NAME>" + Name + "</NAME><FACECOUNT>2</FACECOUNT><POINTCOUNT>4</POINTCOUNT><POINTS>"
        "<VERTEX id=\"0\"><X>-5</X><Y>0</Y><Z>-5</Z></VERTEX><VERTEX id=\"1\"><X>5</X><Y>0</Y><Z>-5</Z></VERTEX>"
        "<VERTEX id=\"2\"><X>5</X><Y>0</Y><Z>5</Z></VERTEX><VERTEX id=\"3\"><X>-5</X><Y>0</Y><Z>5</Z></VERTEX>"
        "</POINTS><FACES><FACE id=\"0\"><A>0</A><B>2</B><C>1</C></FACE>"
        "<FACE id=\"1\"><A>0</A><B>3</B><C>2</C></FACE></FACES></MESH>");
    auto Mesh = std::make_unique<TMesh>();
    Mesh->LoadFromStream(Stream);
    return Mesh;
  }
  std::unique_ptr<TTexture> LoadTexture(const std::string& Name) override {
    auto Texture = std::make_unique<TTexture>();
    Texture->Name = Name;
    return Texture;
  }
};

// Reads the bytes as a scene file. A bad one is refused with one short line
// of printable bytes; a good one is written as text that reads back as the
// same text, and is built with square meshes and run for 20 steps, then a
// few at each of its places, each step within StepBudget seconds of CPU
// (0: no bound). Empty when all of that held; otherwise what did not. Needs
// ODE initialised.
inline std::string FeedSceneFile(const std::string& Bytes, double StepBudget = 0) {
  TScene Read;
  try {
    Read = ParseScene(Bytes, "f.xml");
  } catch (const TError& Error) {
    return RefusalFault(Error.what(), 400);
  }
  std::string Text, Again;
  try {
    Text = SceneText(Read);
    Again = SceneText(ParseScene(Text, "f.xml"));
  } catch (const TError& Error) {
    return std::string("what was read does not write and read back: ") + Error.what();
  }
  if (Again != Text) return "written again, the text differs";
  TProg Prog;
  Prog.Scene = Read;
  try {
    Prog.Prepare(std::make_unique<TSquareMedia>());
  } catch (const TError&) {
    return "";  // more of a kind than the program holds, or a pile too dense
  }
  // A pile-up the start's checks let through shows as a step that takes
  // too long; CPU time, so that a busy machine is no finding.
  std::string Slow;
  const auto Step = [&](int Number) {
    const std::clock_t Start = std::clock();
    Prog.PhysicsStep();
    const double Took = double(std::clock() - Start) / CLOCKS_PER_SEC;
    if (StepBudget > 0 && Took > StepBudget)
      Slow = "step " + std::to_string(Number) + " took " + std::to_string(int(Took * 1000)) + " ms of CPU, more than the " +
             std::to_string(int(StepBudget * 1000)) + " ms a step may take";
    return Slow.empty();
  };
  // A step the physics cannot make in its memory fails with one line.
  try {
    int Number = 0;
    for (int I = 0; I < 20; ++I)
      if (!Step(++Number)) return Slow;
    // The car taken to each place, as F1 to F4 take it, and stepped there.
    for (size_t P = 0; P < Read.Places.size(); ++P) {
      Prog.TakeCarTo(P);
      for (int I = 0; I < 2; ++I)
        if (!Step(++Number)) return Slow;
    }
  } catch (const TError& Error) {
    return RefusalFault(Error.what(), 400);
  }
  return "";
}
