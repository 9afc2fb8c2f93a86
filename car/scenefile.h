// Scene files: a scene written down as an XML document, read with the
// project's own XML reader and written with its writer.
//
//   <scene version="1">
//     <gravity x="0" y="-1" z="0"/>
//     <cars chassis="chassis" wheel="ruota" wheel-texture="ruota"
//           skin-prefix="car" skin-count="8" start-skin="4"/>
//     <camera x="0" y="2200" z="-25"/>
//     <place name="start" x="0" y="6" z="0" heading="0"/>
//     <ground name="ground" y="0" texture="marmoblu"/>
//     <car name="car" x="0" y="6" z="0" driven="true"/>
//     <car name="other car" x="30" y="5" z="-20" texture="car0"
//          steer="0.3" speed="-2" force="0.8"/>
//     <static-box name="ramp" x="10" y="3" z="30" size="15 1 8"
//                 turn="25.783100780887047" axis="0 0 1" texture="cassa"/>
//     <box name="box" x="-25" y="0" z="35" size="4 4 4" mass="0.05" texture="cassa"/>
//     <sphere name="ball" x="-20" y="5" z="20" radius="3" mass="1" texture="cassa"/>
//     <trimesh name="loop" x="-80" y="0" z="20" mesh="loop" texture="text"/>
//     <drawing order="1 2 3 5 4 6 7"/>
//   </scene>
//
// The things (ground, car, box, sphere, static-box, trimesh) are numbered
// from 1 in the order they stand, and so are the places (F1 takes the car
// to the first); the other elements may stand anywhere and at most once
// each. Turns and headings are degrees. Unknown elements and attributes are
// errors, so a later addition is either known or refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "car/scene.h"

// The version this program writes, and the only one it reads.
const int32_t SceneFileVersion = 1;

// Bounds of what a scene file may hold.
const size_t MaxSceneThings = 10000;
// One for each F key of a keyboard; F1 to F4 take the car to the first four.
const size_t MaxScenePlaces = 12;
const double MaxSceneCoordinate = 100000;
const int32_t MaxRaceLaps = 100;
const size_t MaxSceneFileBytes = size_t(32) << 20;

// The radians of a turn written as Degrees.
double TurnRadians(double Degrees);
// The shortest decimal degrees that TurnRadians reads back as exactly
// Radians. Throws TError for the rare angle no degrees convert back to.
std::string TurnDegreesText(double Radians);

// The scene as a file's text. Throws TError for a scene that breaks the
// bounds a file must keep (CheckScene) or cannot be written exactly.
std::string SceneText(const TScene& Scene);
// Writes SceneText to File; throws TError when it cannot be stored, and
// when File is there and is no scene file (it is then left as it is).
void WriteSceneFile(const TScene& Scene, const std::string& File);

// Reads a scene from Bytes, the contents of File. Every error is a TError
// of one line naming File: "FILE:LINE:COLUMN: reason" for what the XML
// reader refuses ("FILE: the file is empty" has no place), "FILE: thing 12
// (box): mass must be above 0" for a bad value.
TScene ParseScene(const std::string& Bytes, const std::string& File);
// Reads and parses the file File; Checksum, when given, becomes the
// SceneChecksum of its bytes.
TScene ReadSceneFile(const std::string& File, uint64_t* Checksum = nullptr);

// The bytes of the scene file File; a TError naming it when it cannot be
// read or is larger than a scene file may be.
std::string ReadSceneBytes(const std::string& File);

// The bounds every scene file keeps, checked on Scene; File names it in the
// TError of the first one broken.
void CheckScene(const TScene& Scene, const std::string& File);

// Whether Name names a mesh or texture: letters, digits, "_", "-" and "."
// not first, at most 64 of them; never a path.
bool IsMediaName(const std::string& Name);

// The obj/ folder beside the scene file File, ending in "/": where its
// meshes and textures are looked for first.
std::string SceneMediaFolder(const std::string& File);

// One line: the things by kind, the bounds of their places, and the
// number of places.
std::string SceneSummary(const TScene& Scene);
