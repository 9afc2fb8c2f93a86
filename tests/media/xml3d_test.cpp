#include <gtest/gtest.h>

#include "media/xml3d.h"
#include "tests/media/media_test_util.h"

namespace {

std::unique_ptr<TXMLNode> Element(const std::string& Text) {
  TMemoryStream Stream(Text);
  TXMLDocument Document;
  Document.LoadFromStream(Stream);
  // The root is moved out, so the node outlives the document and stream that end here.
  return std::move(Document.Root);
}

// What the writer makes of Node, which stays the caller's.
std::string Written(std::unique_ptr<TXMLNode>& Node) {
  TXMLDocument Document;
  Document.Root = std::move(Node);
  TStringWriteStream Out;
  Document.SaveToStream(Out);
  Node = std::move(Document.Root);
  return Out.Data;
}

}  // namespace

TEST(Xml3d, ReadVectorAndRGB) {
  TVector V{9, 9, 9};
  ReadVector(*Element("<P><Z>-2</Z><X>1.5</X><Y>0</Y></P>"), V);
  EXPECT_EQ(V.X, 1.5f);
  EXPECT_EQ(V.Y, 0);
  EXPECT_EQ(V.Z, -2);

  TRGB C{};
  // 257 is 0x101 and leaves 1, -1 leaves 255, and the $ prefix marks hexadecimal, so $80 is 128.
  ReadRGB(*Element("<C><R>257</R><G>-1</G><B>$80</B></C>"), C);  // low 8 bits
  EXPECT_EQ(C.R, 1);
  EXPECT_EQ(C.G, 255);
  EXPECT_EQ(C.B, 128);

  EXPECT_EQ(ErrorOf([&] { ReadVector(*Element("<P><X>1</X><Y>2</Y></P>"), V); }), "Missing element \"Z\"");
  EXPECT_EQ(ErrorOf([&] { ReadRGB(*Element("<C><R>1</R><G>x</G><B>2</B></C>"), C); }),
            "\"x\" is an invalid integer");
}

TEST(Xml3d, ReadersLeaveFieldsOfAbsentGroupsAlone) {
  TVertex V{7, 7, 7, 7, 7, 7, 7, 7};
  // NY stands without NX and NZ, so the normal counts as absent and its 5 is ignored.
  ReadVertex(*Element("<VERTEX><X>1</X><Y>2</Y><Z>3</Z><NY>5</NY><U>0.5</U><V>0.25</V></VERTEX>"), V);
  EXPECT_EQ(V.X, 1);
  EXPECT_EQ(V.NX, 7);
  EXPECT_EQ(V.NY, 7);
  EXPECT_EQ(V.NZ, 7);
  EXPECT_EQ(V.U, 0.5f);
  EXPECT_EQ(V.V, 0.25f);

  TFace F{7, 7, 7, {7, 7, 7}, 7, 7, 7, 7, 7, 7};
  ReadFace(*Element("<FACE><A>0</A><B>1</B><C>2</C></FACE>"), F);
  EXPECT_EQ(F.A, 0);
  EXPECT_EQ(F.C, 2);
  EXPECT_EQ(F.Normal.X, 7);
  EXPECT_EQ(F.AU, 7);
  EXPECT_EQ(F.CV, 7);
  // All six texture coordinates are present and are read; NX alone again does not make a normal.
  ReadFace(*Element("<FACE><A>0</A><B>1</B><C>2</C><AU>1</AU><AV>2</AV><BU>3</BU><BV>4</BV>"
                    "<CU>5</CU><CV>6</CV><NX>1</NX></FACE>"),
           F);
  EXPECT_EQ(F.AU, 1);
  EXPECT_EQ(F.CV, 6);
  EXPECT_EQ(F.Normal.X, 7);
}

TEST(Xml3d, WritersBuildElementsInOrder) {
  auto V = VectorToXML(TVector{1.5f, -2, 0.1f});
  EXPECT_EQ(Written(V), "<VECTOR><X>1.5</X><Y>-2</Y><Z>0.100000001490116</Z></VECTOR>");
  auto C = RGBToXML(TRGB{255, 0, 17});
  EXPECT_EQ(Written(C), "<RGB><R>255</R><G>0</G><B>17</B></RGB>");

  // What the writers make, the readers take back.
  TVector Back{};
  ReadVector(*V, Back);
  EXPECT_EQ(Back.Z, 0.1f);
  TRGB BackC{};
  ReadRGB(*C, BackC);
  EXPECT_EQ(BackC.B, 17);
}
