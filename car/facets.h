// The attributes of the things' elements in scene files, in groups that
// the kinds share (car/kinds.cpp lists each kind's): each group with how
// it is read, checked and written. Defined with the file format.
#pragma once

class TAttributeReader;
class TThingCheck;
class TXMLNode;
struct TThing;

struct TFacet {
  // Its attributes, apart by single spaces: those a file may give.
  const char* Names;
  void (*Read)(TAttributeReader& Reader, TThing& Thing);
  // Null when the group has nothing to check beyond what every thing is.
  void (*Check)(const TThingCheck& Check);
  void (*Write)(TXMLNode& Element, const TThing& Thing);
};

extern const TFacet NameFacet;     // name, the kind's element when none is given
extern const TFacet PlaceFacet;    // x y z
extern const TFacet HeightFacet;   // y alone: a ground
extern const TFacet DrivenFacet;   // driven="true" for the car the keys drive
extern const TFacet WheelsFacet;   // steer speed force: a car driving on its own
extern const TFacet SizeFacet;     // size="X Y Z", full sides
extern const TFacet RadiusFacet;   // radius
extern const TFacet MeshFacet;     // mesh, and scale when not 1
extern const TFacet MassFacet;     // mass
extern const TFacet TurnFacet;     // turn in degrees about axis="X Y Z"
extern const TFacet GateSizeFacet; // width height of a gate
extern const TFacet HeadingFacet;  // heading in degrees, the way a gate is passed
extern const TFacet TextureFacet;  // texture, which the driven car goes without
