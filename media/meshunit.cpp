#include "media/meshunit.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>

#include "media/xml3d.h"
#include "xml/Tarvo_XMLParser.h"
#include "xml/convert.h"

namespace {

int32_t CheckCount(const char* What, int32_t N, int32_t Limit = MaxMeshCount) {
  if (N < 0 || N > Limit)
    throw TError(std::string(What) + " count " + IntToStr(N) + " is out of range (0 ... " +
                 IntToStr(Limit) + ")");
  return N;
}

void CheckId(const char* What, int32_t Id, const char* CountName, int32_t Count) {
  if (Id < 0 || Id >= Count)
    throw TError(std::string(What) + " id " + IntToStr(Id) + " is out of range (" + CountName +
                 " " + IntToStr(Count) + ")");
}

void CheckCorner(int32_t Face, char Corner, int32_t Index, int32_t PointCount) {
  if (Index < 0 || Index >= PointCount)
    throw TError("Face " + IntToStr(Face) + " index " + Corner + " " + IntToStr(Index) +
                 " is out of range (POINTCOUNT " + IntToStr(PointCount) + ")");
}

// The element's "id" attribute as an integer; a missing one reads as empty
// text and fails like any other bad number.
int32_t IdOf(const TXMLNode& Element) { return StrToInt(Element.Attributes.GetValue("id")); }

// Six significant digits, "." as separator whatever the locale, and no "-0"
// or noise around zero.
std::string Real(float Value) {
  double X = Value;
  if (std::fabs(X) < 5e-7) X = 0;
  char Buffer[32];
  const auto Result = std::to_chars(Buffer, Buffer + sizeof Buffer, X, std::chars_format::general, 6);
  return std::string(Buffer, Result.ptr);
}

// The line break that follows each element in a mesh file.
void AddLineBreak(TXMLNode& Parent) {
  std::unique_ptr<TXMLNode> Break(new TXMLNode("", ndText));
  Break->Text = "\n";
  Parent.Children.Add(std::move(Break));
}

// A record of fields, each a child element holding its text.
std::unique_ptr<TXMLNode> Record(const char* Name, int32_t Id, const char* const* Fields,
                                 const std::string* Values, int Count) {
  std::unique_ptr<TXMLNode> Element(new TXMLNode(Name, ndTag));
  Element->Attributes.SetValue("id", IntToStr(Id));
  for (int K = 0; K < Count; ++K) Element->AddChild(Fields[K], Values[K]);
  return Element;
}

}  // namespace

void TMesh::LoadFromFile(const std::string& Path) {
  TMemoryStream Stream = TMemoryStream::FromFile(Path, MaxMeshFileBytes);
  LoadFromStream(Stream);
}

void TMesh::LoadFromStream(TMemoryStream& Stream) {
  TXMLDocument Document;  // released on every way out
  Document.LoadFromStream(Stream);
  const TXMLNode& Root = *Document.Root;

  Name = RequireChild(Root, "NAME").GetValue();
  // Every element takes more than one byte, so a count beyond the size of
  // the file cannot be backed by elements: refuse it before sizing arrays.
  const int32_t Limit = int32_t(std::min(Stream.Size(), size_t(MaxMeshCount)));
  SetFaceCount(CheckCount("Face", RequireChild(Root, "FACECOUNT").GetIntValue(), Limit));
  SetPointCount(CheckCount("Point", RequireChild(Root, "POINTCOUNT").GetIntValue(), Limit));

  const TXMLNode& PointsNode = RequireChild(Root, "POINTS");
  for (int I = 0; I < PointsNode.Children.Count(); ++I) {
    const TXMLNode& Child = PointsNode.Children.Items(I);
    if (Child.NodeType != ndTag || Child.Name != "VERTEX") continue;
    TVertex Vertex{};
    ReadVertex(Child, Vertex);
    const int32_t Id = IdOf(Child);
    CheckId("Vertex", Id, "POINTCOUNT", PointCount);
    Points[size_t(Id)] = Vertex;
  }

  const TXMLNode& FacesNode = RequireChild(Root, "FACES");
  for (int I = 0; I < FacesNode.Children.Count(); ++I) {
    const TXMLNode& Child = FacesNode.Children.Items(I);
    if (Child.NodeType != ndTag || Child.Name != "FACE") continue;
    TFace Face{};
    ReadFace(Child, Face);
    const int32_t Id = IdOf(Child);
    CheckId("Face", Id, "FACECOUNT", FaceCount);
    Faces[size_t(Id)] = Face;
  }

  // Faces no element names are all zero, so they too must fit the points.
  for (int32_t I = 0; I < FaceCount; ++I) {
    const TFace& Face = Faces[size_t(I)];
    CheckCorner(I, 'A', Face.A, PointCount);
    CheckCorner(I, 'B', Face.B, PointCount);
    CheckCorner(I, 'C', Face.C, PointCount);
  }
}

void TMesh::SaveToStream(TWriteStream& Stream) const {
  TXMLDocument Document;
  TXMLNode& Root = *Document.Root;
  Root.Name = "MESH";
  AddLineBreak(Root);
  Root.AddChild("NAME", Name);
  AddLineBreak(Root);
  Root.AddIntChild("FACECOUNT", FaceCount);
  AddLineBreak(Root);
  Root.AddIntChild("POINTCOUNT", PointCount);
  AddLineBreak(Root);

  static const char* const VertexFields[] = {"X", "Y", "Z", "NX", "NY", "NZ", "U", "V"};
  std::unique_ptr<TXMLNode> PointsNode(new TXMLNode("POINTS", ndTag));
  AddLineBreak(*PointsNode);
  for (int32_t I = 0; I < PointCount; ++I) {
    const TVertex& P = Points[size_t(I)];
    const std::string Values[] = {Real(P.X),  Real(P.Y),  Real(P.Z), Real(P.NX),
                                  Real(P.NY), Real(P.NZ), Real(P.U), Real(P.V)};
    PointsNode->Children.Add(Record("VERTEX", I, VertexFields, Values, 8));
    AddLineBreak(*PointsNode);
  }
  Root.Children.Add(std::move(PointsNode));
  AddLineBreak(Root);

  static const char* const FaceFields[] = {"A", "B", "C", "AU", "AV", "BU", "BV", "CU", "CV"};
  std::unique_ptr<TXMLNode> FacesNode(new TXMLNode("FACES", ndTag));
  AddLineBreak(*FacesNode);
  for (int32_t I = 0; I < FaceCount; ++I) {
    const TFace& F = Faces[size_t(I)];
    const std::string Values[] = {IntToStr(F.A), IntToStr(F.B), IntToStr(F.C), Real(F.AU), Real(F.AV),
                                  Real(F.BU),    Real(F.BV),    Real(F.CU),    Real(F.CV)};
    FacesNode->Children.Add(Record("FACE", I, FaceFields, Values, 9));
    AddLineBreak(*FacesNode);
  }
  Root.Children.Add(std::move(FacesNode));
  AddLineBreak(Root);

  Document.SaveToStream(Stream);
  WriteString(Stream, "\n");  // the file ends with a line break, after the root
}

void TMesh::SaveToFile(const std::string& Path) const {
  TFileWriteStream Stream(Path);
  SaveToStream(Stream);
  Stream.Close();
}

void TMesh::SetFaceCount(int32_t N) {
  CheckCount("Face", N);
  Faces.resize(size_t(N), TFace{});
  FaceCount = N;
}

void TMesh::SetPointCount(int32_t N) {
  CheckCount("Point", N);
  Points.resize(size_t(N), TVertex{});
  PointCount = N;
}

void TMesh::Scale(float Factor) {
  for (TVertex& P : Points) {
    P.X *= Factor;
    P.Y *= Factor;
    P.Z *= Factor;
  }
}

void TMesh::Translate(float DX, float DY, float DZ) {
  for (TVertex& P : Points) {
    P.X += DX;
    P.Y += DY;
    P.Z += DZ;
  }
}

void TMesh::CalculateNormals() {
  const auto Valid = [this](int32_t Index) { return Index >= 0 && Index < PointCount; };
  for (TFace& F : Faces) {
    F.Normal = TVector{0, 0, 0};
    if (!Valid(F.A) || !Valid(F.B) || !Valid(F.C)) continue;
    const TVertex& P1 = Points[size_t(F.A)];
    const TVertex& P2 = Points[size_t(F.B)];
    const TVertex& P3 = Points[size_t(F.C)];
    // Double precision keeps the products of large coordinates finite.
    const double X = (double(P2.Y) - P1.Y) * (double(P3.Z) - P1.Z) - (double(P3.Y) - P1.Y) * (double(P2.Z) - P1.Z);
    const double Y = (double(P2.Z) - P1.Z) * (double(P3.X) - P1.X) - (double(P3.Z) - P1.Z) * (double(P2.X) - P1.X);
    const double Z = (double(P2.X) - P1.X) * (double(P3.Y) - P1.Y) - (double(P3.X) - P1.X) * (double(P2.Y) - P1.Y);
    const double Length = std::sqrt(X * X + Y * Y + Z * Z);
    // A face of zero area (or of non-finite points) has no direction.
    if (!(Length > 0) || !std::isfinite(Length)) continue;
    F.Normal = TVector{float(X / Length), float(Y / Length), float(Z / Length)};
  }

  // Each face adds its normal once to every distinct vertex it names; faces
  // are visited in order, so each sum runs in face order.
  std::vector<int32_t> Uses(Points.size(), 0);
  for (TVertex& P : Points) P.NX = P.NY = P.NZ = 0;
  for (const TFace& F : Faces) {
    if (!Valid(F.A) || !Valid(F.B) || !Valid(F.C)) continue;
    const int32_t Corners[3] = {F.A, F.B, F.C};
    for (int K = 0; K < 3; ++K) {
      if ((K > 0 && Corners[K] == Corners[0]) || (K > 1 && Corners[K] == Corners[1])) continue;
      TVertex& P = Points[size_t(Corners[K])];
      P.NX += F.Normal.X;
      P.NY += F.Normal.Y;
      P.NZ += F.Normal.Z;
      ++Uses[size_t(Corners[K])];
    }
  }
  for (size_t J = 0; J < Points.size(); ++J) {
    if (Uses[J] == 0) continue;  // unused: stays zero
    Points[J].NX /= float(Uses[J]);
    Points[J].NY /= float(Uses[J]);
    Points[J].NZ /= float(Uses[J]);
  }
}

TMesh* TMeshList::FindByName(const std::string& Name) const {
  for (TMesh* Mesh : List)
    if (Mesh->Name == Name) return Mesh;
  return nullptr;
}
