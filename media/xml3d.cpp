#include "media/xml3d.h"

#include "xml/convert.h"

namespace {

float ReadSingle(const TXMLNode& Element, const char* Name) {
  return StrToSingle(RequireChild(Element, Name).GetValue());
}

int32_t ReadInt(const TXMLNode& Element, const char* Name) {
  return StrToInt(RequireChild(Element, Name).GetValue());
}

}  // namespace

const TXMLNode& RequireChild(const TXMLNode& Element, const char* Name) {
  const TXMLNode* Child = Element.FindChild(Name);
  if (!Child) throw TError(std::string("Missing element \"") + Name + "\"");
  return *Child;
}

void ReadVector(const TXMLNode& Element, TVector& Vector) {
  Vector.X = ReadSingle(Element, "X");
  Vector.Y = ReadSingle(Element, "Y");
  Vector.Z = ReadSingle(Element, "Z");
}

void ReadRGB(const TXMLNode& Element, TRGB& RGB) {
  RGB.R = uint8_t(ReadInt(Element, "R") & 0xFF);
  RGB.G = uint8_t(ReadInt(Element, "G") & 0xFF);
  RGB.B = uint8_t(ReadInt(Element, "B") & 0xFF);
}

void ReadVertex(const TXMLNode& Element, TVertex& Vertex) {
  Vertex.X = ReadSingle(Element, "X");
  Vertex.Y = ReadSingle(Element, "Y");
  Vertex.Z = ReadSingle(Element, "Z");
  // An optional group is present when its first member is.
  if (Element.FindChild("NX")) {
    Vertex.NX = ReadSingle(Element, "NX");
    Vertex.NY = ReadSingle(Element, "NY");
    Vertex.NZ = ReadSingle(Element, "NZ");
  }
  if (Element.FindChild("U")) {
    Vertex.U = ReadSingle(Element, "U");
    Vertex.V = ReadSingle(Element, "V");
  }
}

void ReadFace(const TXMLNode& Element, TFace& Face) {
  Face.A = ReadInt(Element, "A");
  Face.B = ReadInt(Element, "B");
  Face.C = ReadInt(Element, "C");
  if (Element.FindChild("AU")) {
    Face.AU = ReadSingle(Element, "AU");
    Face.AV = ReadSingle(Element, "AV");
    Face.BU = ReadSingle(Element, "BU");
    Face.BV = ReadSingle(Element, "BV");
    Face.CU = ReadSingle(Element, "CU");
    Face.CV = ReadSingle(Element, "CV");
  }
}

std::unique_ptr<TXMLNode> VectorToXML(const TVector& Vector) {
  std::unique_ptr<TXMLNode> Element(new TXMLNode("VECTOR", ndTag));
  Element->AddChild("X", FloatToStr(Vector.X));
  Element->AddChild("Y", FloatToStr(Vector.Y));
  Element->AddChild("Z", FloatToStr(Vector.Z));
  return Element;
}

std::unique_ptr<TXMLNode> RGBToXML(const TRGB& RGB) {
  std::unique_ptr<TXMLNode> Element(new TXMLNode("RGB", ndTag));
  Element->AddIntChild("R", RGB.R);
  Element->AddIntChild("G", RGB.G);
  Element->AddIntChild("B", RGB.B);
  return Element;
}
