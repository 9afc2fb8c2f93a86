/*
 * Reads records out of an element's children, and writes vectors and colours as new elements. Each
 * reader pairs a name table with a pointer array in the same order: FindFields fills the array in
 * one pass, then SingleOf or IntOf converts each slot. A missing required child throws partway, so
 * fields assigned before it keep their new values.
 */
#include "media/xml3d.h"

#include <string_view>

#include "xml/convert.h"

namespace {

// Never returns, so callers may dereference the pointer straight after their null check.
[[noreturn]] void Missing(std::string_view Name) {
  throw TError("Missing element \"" + std::string(Name) + "\"");
}

// The first child of each name, found in one pass over the children (a
// record's elements are looked up by name, so a later duplicate is ignored).
template <size_t N>
void FindFields(const TXMLNode& Element, const std::string_view (&Names)[N], const TXMLNode* (&Found)[N]) {
  // Callers pass an uninitialised array; null must mean "absent" before the search starts.
  for (const TXMLNode*& F : Found) F = nullptr;
  for (int I = 0; I < Element.Children.Count(); ++I) {
    const TXMLNode& Child = Element.Children.Items(I);
    const std::string_view Name(Child.Name);
    for (size_t K = 0; K < N; ++K)
      if (Name == Names[K]) {
        if (!Found[K]) Found[K] = &Child;
        break;
      }
  }
}

float SingleOf(const TXMLNode* Field, std::string_view Name) {
  if (!Field) Missing(Name);
  return StrToSingle(Field->GetValue());
}

int32_t IntOf(const TXMLNode* Field, std::string_view Name) {
  if (!Field) Missing(Name);
  return StrToInt(Field->GetValue());
}

}  // namespace

// The reference is to the child itself, not a copy, so it is good only while that child lives.
const TXMLNode& RequireChild(const TXMLNode& Element, const char* Name) {
  const TXMLNode* Child = Element.FindChild(Name);
  if (!Child) Missing(Name);
  return *Child;
}

void ReadVector(const TXMLNode& Element, TVector& Vector) {
  static constexpr std::string_view Names[] = {"X", "Y", "Z"};
  const TXMLNode* F[3];
  FindFields(Element, Names, F);
  Vector.X = SingleOf(F[0], Names[0]);
  Vector.Y = SingleOf(F[1], Names[1]);
  Vector.Z = SingleOf(F[2], Names[2]);
}

void ReadRGB(const TXMLNode& Element, TRGB& RGB) {
  static constexpr std::string_view Names[] = {"R", "G", "B"};
  const TXMLNode* F[3];
  FindFields(Element, Names, F);
  // Out-of-range values wrap instead of clamping: 300 is stored as 44 and -1 as 255.
  RGB.R = uint8_t(IntOf(F[0], Names[0]) & 0xFF);
  RGB.G = uint8_t(IntOf(F[1], Names[1]) & 0xFF);
  RGB.B = uint8_t(IntOf(F[2], Names[2]) & 0xFF);
}

void ReadVertex(const TXMLNode& Element, TVertex& Vertex) {
  static constexpr std::string_view Names[] = {"X", "Y", "Z", "NX", "NY", "NZ", "U", "V"};
  const TXMLNode* F[8];
  FindFields(Element, Names, F);
  Vertex.X = SingleOf(F[0], Names[0]);
  Vertex.Y = SingleOf(F[1], Names[1]);
  Vertex.Z = SingleOf(F[2], Names[2]);
  // An optional group is present when its first member is.
  if (F[3]) {
    // Once NX exists, a missing NY or NZ throws; NY or NZ without NX is ignored.
    Vertex.NX = SingleOf(F[3], Names[3]);
    Vertex.NY = SingleOf(F[4], Names[4]);
    Vertex.NZ = SingleOf(F[5], Names[5]);
  }
  if (F[6]) {
    Vertex.U = SingleOf(F[6], Names[6]);
    Vertex.V = SingleOf(F[7], Names[7]);
  }
}

void ReadFace(const TXMLNode& Element, TFace& Face) {
  static constexpr std::string_view Names[] = {"A", "B", "C", "AU", "AV", "BU", "BV", "CU", "CV"};
  const TXMLNode* F[9];
  FindFields(Element, Names, F);
  // Indices are stored as read, with no check against the mesh's point count.
  Face.A = IntOf(F[0], Names[0]);
  Face.B = IntOf(F[1], Names[1]);
  Face.C = IntOf(F[2], Names[2]);
  // AU alone decides for all six coordinates: with it the other five are required, without it they
  // are ignored.
  if (F[3]) {
    Face.AU = SingleOf(F[3], Names[3]);
    Face.AV = SingleOf(F[4], Names[4]);
    Face.BU = SingleOf(F[5], Names[5]);
    Face.BV = SingleOf(F[6], Names[6]);
    Face.CU = SingleOf(F[7], Names[7]);
    Face.CV = SingleOf(F[8], Names[8]);
  }
}

// ReadVector can read this element back; it looks only at the children, not at the tag or their
// order.
std::unique_ptr<TXMLNode> VectorToXML(const TVector& Vector) {
  std::unique_ptr<TXMLNode> Element(new TXMLNode("VECTOR", ndTag));
  Element->AddChild("X", FloatToStr(Vector.X));
  Element->AddChild("Y", FloatToStr(Vector.Y));
  Element->AddChild("Z", FloatToStr(Vector.Z));
  return Element;
}

// Each channel is 0 to 255, so the mask in ReadRGB leaves it unchanged on the way back.
std::unique_ptr<TXMLNode> RGBToXML(const TRGB& RGB) {
  std::unique_ptr<TXMLNode> Element(new TXMLNode("RGB", ndTag));
  Element->AddIntChild("R", RGB.R);
  Element->AddIntChild("G", RGB.G);
  Element->AddIntChild("B", RGB.B);
  return Element;
}
