/*
 * Builds small mesh documents as strings, feeds them to `TMesh` through a memory stream, and
 * compares either the full error text or the stored points and faces with what is expected. The
 * string helpers nest: coordinate or index elements go into a vertex or face element, and those go
 * into a whole document. Failures pass through `ErrorOf`, which gives an empty string when nothing
 * went wrong. Later tests set counts and records directly to check resizing, transforms, normals
 * and lookup by name, and the last one saves a mesh and reads it back.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <vector>

#include "media/meshunit.h"
#include "tests/decimal_comma_locale.h"
#include "tests/media/media_test_util.h"

namespace {

// A mesh document: the head elements, then POINTS and FACES with the given
// contents.
std::string Mesh(const std::string& FaceCount, const std::string& PointCount,
                 const std::string& Points, const std::string& Faces) {
  // The counts are passed in and not derived from the contents, so a case can declare 3 points and
  // supply four, or declare one face and supply none.
  return "<MESH><NAME>m</NAME><FACECOUNT>" + FaceCount + "</FACECOUNT><POINTCOUNT>" +
         PointCount + "</POINTCOUNT><POINTS>" + Points + "</POINTS><FACES>" + Faces +
         "</FACES></MESH>";
}

// The id is text so that a case can pass " 0", "-1" or "q". Children is raw markup, which lets a
// case leave out an element or add one of the optional groups.
std::string Vertex(const std::string& Id, const std::string& Children) {
  return "<VERTEX id=\"" + Id + "\">" + Children + "</VERTEX>";
}

// Takes text and not numbers, since many cases need content that is no valid float, such as "",
// "1,5" or "1.5 ".
std::string Xyz(const std::string& X, const std::string& Y, const std::string& Z) {
  return "<X>" + X + "</X><Y>" + Y + "</Y><Z>" + Z + "</Z>";
}

std::string Face(const std::string& Id, const std::string& Children) {
  return "<FACE id=\"" + Id + "\">" + Children + "</FACE>";
}

// The three values are zero-based indexes into the points, given as text so that prefixed,
// negative and too large ones can be written.
std::string Abc(const std::string& A, const std::string& B, const std::string& C) {
  return "<A>" + A + "</A><B>" + B + "</B><C>" + C + "</C>";
}

// Three points and one face over them, for cases about a single element.
std::string Triangle(const std::string& Vertex0, const std::string& Face0) {
  // Points 1 and 2 are fixed and valid, so only the caller's vertex or face can cause an error.
  // With vertex 0 at the origin this is a right triangle in the XY plane.
  return Mesh("1", "3", Vertex0 + Vertex("1", Xyz("1", "0", "0")) + Vertex("2", Xyz("0", "1", "0")),
              Face0);
}

// Lets whatever the loader throws pass to the caller, so tests that expect a failure wrap this
// call in `ErrorOf`.
void Load(TMesh& M, const std::string& Text) {
  TMemoryStream Stream(Text);
  M.LoadFromStream(Stream);
}

// Compares bytes, which is stricter than comparing numbers: 0 and -0 count as different. It also
// covers every field at once, but holds only while the records have no padding between fields.
bool Same(const TVertex& A, const TVertex& B) { return std::memcmp(&A, &B, sizeof A) == 0; }
bool Same(const TFace& A, const TFace& B) { return std::memcmp(&A, &B, sizeof A) == 0; }

// What names the row in a failure report. Message is the whole expected text, not a part of it.
struct TErrorCase {
  const char* What;
  std::string Input;
  std::string Message;
};

}  // namespace

// Whole messages are compared, so rows with several faults also pin down the order of reading. A
// vertex with id "q", Y "a", Z "b" and NX "c" must report "a": Y is read before Z and NX, and the
// id after them.
TEST(MeshLoad, BadFilesFailWithTheirMessage) {
  // Valid parts, paired with a faulty one in the rows below so that the expected message can come
  // only from the faulty part.
  const std::string V0 = Vertex("0", Xyz("0", "0", "0"));
  const std::string F0 = Face("0", Abc("0", "1", "2"));
  const std::string Points3 = V0 + Vertex("1", Xyz("1", "0", "0")) + Vertex("2", Xyz("0", "1", "0"));
  // NX, U and AU each open an optional group: once one is present, the rest of its group is
  // required. The index check also covers faces that no element describes: with FACECOUNT 1 and no
  // FACE, face 0 is all zeros, and its index 0 is already out of range when POINTCOUNT is 0.
  const TErrorCase Cases[] = {
      {"no NAME", "<M><FACECOUNT>0</FACECOUNT><POINTCOUNT>0</POINTCOUNT><POINTS/><FACES/></M>",
       "Missing element \"NAME\""},
      {"no FACECOUNT", "<M><NAME>m</NAME><POINTCOUNT>0</POINTCOUNT><POINTS/><FACES/></M>",
       "Missing element \"FACECOUNT\""},
      {"no POINTCOUNT", "<M><NAME>m</NAME><FACECOUNT>0</FACECOUNT><POINTS/><FACES/></M>",
       "Missing element \"POINTCOUNT\""},
      {"no POINTS", "<M><NAME>m</NAME><FACECOUNT>0</FACECOUNT><POINTCOUNT>0</POINTCOUNT><FACES/></M>",
       "Missing element \"POINTS\""},
      {"no FACES", "<M><NAME>m</NAME><FACECOUNT>0</FACECOUNT><POINTCOUNT>0</POINTCOUNT><POINTS/></M>",
       "Missing element \"FACES\""},
      {"lower-case element names differ", "<M><name>m</name></M>", "Missing element \"NAME\""},
      {"vertex without Y", Triangle(Vertex("0", "<X>0</X><Z>0</Z>"), F0), "Missing element \"Y\""},
      {"normal group without NY", Triangle(Vertex("0", Xyz("0", "0", "0") + "<NX>0</NX><NZ>1</NZ>"), F0),
       "Missing element \"NY\""},
      {"normal group without NZ", Triangle(Vertex("0", Xyz("0", "0", "0") + "<NX>0</NX><NY>1</NY>"), F0),
       "Missing element \"NZ\""},
      {"uv group without V", Triangle(Vertex("0", Xyz("0", "0", "0") + "<U>0</U>"), F0),
       "Missing element \"V\""},
      {"face without C", Triangle(V0, Face("0", "<A>0</A><B>1</B>")), "Missing element \"C\""},
      {"face uv group without CV",
       Triangle(V0, Face("0", Abc("0", "1", "2") + "<AU>0</AU><AV>0</AV><BU>0</BU><BV>0</BV><CU>0</CU>")),
       "Missing element \"CV\""},
      {"vertex id at the count", Mesh("0", "3", Points3 + Vertex("3", Xyz("0", "0", "0")), ""),
       "Vertex id 3 is out of range (POINTCOUNT 3)"},
      {"negative vertex id", Mesh("0", "3", Vertex("-1", Xyz("0", "0", "0")), ""),
       "Vertex id -1 is out of range (POINTCOUNT 3)"},
      {"vertex in an empty mesh", Mesh("0", "0", V0, ""), "Vertex id 0 is out of range (POINTCOUNT 0)"},
      {"face id at the count", Mesh("1", "3", Points3, F0 + Face("1", Abc("0", "1", "2"))),
       "Face id 1 is out of range (FACECOUNT 1)"},
      {"face index past the points", Triangle(V0, Face("0", Abc("0", "3", "2"))),
       "Face 0 index B 3 is out of range (POINTCOUNT 3)"},
      {"negative face index", Triangle(V0, Face("0", Abc("0", "1", "-1"))),
       "Face 0 index C -1 is out of range (POINTCOUNT 3)"},
      {"unnamed face over no points", Mesh("1", "0", "", ""),
       "Face 0 index A 0 is out of range (POINTCOUNT 0)"},
      {"vertex without id", Mesh("0", "3", "<VERTEX>" + Xyz("0", "0", "0") + "</VERTEX>", ""),
       "\"\" is an invalid integer"},
      {"face id not a number", Mesh("1", "3", Points3, Face("x", Abc("0", "1", "2"))),
       "\"x\" is an invalid integer"},
      {"count not a number", Mesh("abc", "0", "", ""), "\"abc\" is an invalid integer"},
      {"empty coordinate", Triangle(Vertex("0", Xyz("0", "", "0")), F0), "\"\" is an invalid float"},
      {"decimal comma", Triangle(Vertex("0", Xyz("1,5", "0", "0")), F0), "\"1,5\" is an invalid float"},
      {"trailing blank", Triangle(Vertex("0", Xyz("1.5 ", "0", "0")), F0), "\"1.5 \" is an invalid float"},
      {"trailing line break", Triangle(Vertex("0", Xyz("0", "0", "2\n")), F0),
       "\"2\n\" is an invalid float"},
      {"element inside a number", Triangle(Vertex("0", "<X><I>1</I></X><Y>0</Y><Z>0</Z>"), F0),
       "\"\" is an invalid float"},
      {"first bad value in reading order", Triangle(Vertex("q", Xyz("0", "a", "b") + "<NX>c</NX>"), F0),
       "\"a\" is an invalid float"},
      {"id read after the fields", Triangle(Vertex("q", Xyz("0", "0", "0")), F0),
       "\"q\" is an invalid integer"},
      {"bad face uv", Triangle(V0, Face("0", Abc("0", "1", "2") +
                                              "<AU>0</AU><AV>0</AV><BU>0</BU><BV>z</BV><CU>0</CU><CV>0</CV>")),
       "\"z\" is an invalid float"},
  };
  for (const TErrorCase& Case : Cases) {
    SCOPED_TRACE(Case.What);
    // A new mesh for each row, because a failed load leaves behind what it had stored up to then.
    TMesh M;
    EXPECT_EQ(ErrorOf([&] { Load(M, Case.Input); }), Case.Message);
  }
}

// A count is bounded by the size of the file in bytes, since every element
// takes more than one, and by MaxMeshCount however large the file.
TEST(MeshLoad, CountsBeyondTheFileOrTheCapFail) {
  // Counts written with leading zeros to a fixed width, so that the size of
  // the document does not depend on them.
  const auto Counts = [](int64_t Faces, int64_t Points) {
    // Pads to 12 characters, the sign included: -5 becomes a minus, ten zeros and a 5. The number
    // must fit that width, or the unsigned subtraction for the padding would wrap round.
    const auto Fixed = [](int64_t N) {
      const std::string Digits = IntToStr(N < 0 ? -N : N);
      return (N < 0 ? "-" : "") + std::string(12 - Digits.size() - (N < 0), '0') + Digits;
    };
    return Mesh(Fixed(Faces), Fixed(Points), "", "");
  };
  // Measured with zero counts, but true for every pair of counts because of the fixed width. It
  // comes to 131 bytes, so 131 points load and 132 are refused.
  const int64_t Size = int64_t(Counts(0, 0).size());
  // A comment longer than `MaxMeshCount`, put before the root element. It makes the document
  // larger than 4194305 bytes, so the size alone would allow that many points and only the cap can
  // refuse them.
  const std::string Padding = "<!--" + std::string(size_t(MaxMeshCount), ' ') + "-->";
  // The upper end of the range in each message is the smaller of the document's size and
  // `MaxMeshCount`. The count is printed as a number, without the leading zeros it was written
  // with.
  const struct {
    const char* What;
    std::string Input;
    std::string Message;  // empty: loads
  } Cases[] = {
      {"as many points as bytes", Counts(0, Size), ""},
      {"one point more than bytes", Counts(0, Size + 1),
       "Point count " + IntToStr(Size + 1) + " is out of range (0 ... " + IntToStr(Size) + ")"},
      {"the cap's faces in a small file", Counts(MaxMeshCount, 0),
       "Face count 4194304 is out of range (0 ... " + IntToStr(Size) + ")"},
      {"negative point count", Counts(0, -1), "Point count -1 is out of range (0 ... " + IntToStr(Size) + ")"},
      {"negative face count", Counts(-5, 0), "Face count -5 is out of range (0 ... " + IntToStr(Size) + ")"},
      {"huge point count", Counts(0, 2000000000),
       "Point count 2000000000 is out of range (0 ... " + IntToStr(Size) + ")"},
      {"past the cap in a file larger than it", Padding + Counts(0, MaxMeshCount + 1),
       "Point count 4194305 is out of range (0 ... 4194304)"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.What);
    TMesh M;
    EXPECT_EQ(ErrorOf([&] { Load(M, Case.Input); }), Case.Message);
    // The row that loads has no VERTEX element at all, so the count alone must have set the number
    // of points.
    if (Case.Message.empty()) {
      EXPECT_EQ(M.PointCount, Size);
    }
  }
}

// Both halves are needed. A parser that followed the locale would accept "1,5" and stop at the
// point in "1.5", so one must fail and the other must load.
TEST(MeshLoad, DecimalCommaFailsUnderAnyLocale) {
  // Declared before the loads so that it is alive during both of them.
  const TDecimalCommaLocale Locale;
  REQUIRE_DECIMAL_COMMA(Locale);
  TMesh M;
  const std::string Comma = ErrorOf([&] {
    Load(M, Triangle(Vertex("0", Xyz("1,5", "0", "0")), Face("0", Abc("0", "1", "2"))));
  });
  TMesh Dot;
  const std::string DotError = ErrorOf([&] {
    Load(Dot, Triangle(Vertex("0", Xyz("1.5", "0", "0")), Face("0", Abc("0", "1", "2"))));
  });
  EXPECT_EQ(Comma, "\"1,5\" is an invalid float");
  EXPECT_EQ(DotError, "");
  // 1.5 has an exact float value, so plain equality is enough here.
  EXPECT_EQ(Dot.Points[0].X, 1.5f);
}

TEST(MeshLoad, MissingFileNamesThePath) {
  TMesh M;
  EXPECT_EQ(ErrorOf([&] { M.LoadFromFile("no/such/file.mesh"); }),
            "Unable to open file \"no/such/file.mesh\"");
}

// Asks only for some error, not for its words. Empty input counts as malformed too and does not
// give an empty mesh.
TEST(MeshLoad, MalformedXmlFailsWithAnError) {
  const char* Inputs[] = {"", "<MESH><NAME>m</NAME>", "<MESH></NAME></MESH>", "no markup at all"};
  for (const char* Input : Inputs) {
    SCOPED_TRACE(Input);
    TMesh M;
    EXPECT_NE(ErrorOf([&] { Load(M, Input); }), "");
  }
}

namespace {

// Points and Faces are the complete arrays expected, so their sizes also give the expected counts.
// A record that no element fills has to be listed as zeros.
struct TLoadCase {
  const char* What;
  std::string Input;
  std::string Name;
  std::vector<TVertex> Points;
  std::vector<TFace> Faces;
};

}  // namespace

TEST(MeshLoad, GoodFilesLoadTheseFields) {
  const TVertex Zero{};
  const std::string Points3 = Vertex("0", Xyz("0", "0", "0")) + Vertex("1", Xyz("1", "0", "0")) +
                              Vertex("2", Xyz("0", "1", "0"));
  // The eight values are X, Y, Z, NX, NY, NZ, U and V. The normals are zero even in rows with a
  // face, since loading does not calculate them.
  const std::vector<TVertex> Tri = {{0, 0, 0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0, 0, 0}};
  // A face lists A, B, C, its normal, then the texture pairs of the three corners. In the prefixed
  // row "%11" is read in base two and gives 3 points. Of two NAME elements the first counts, while
  // of two vertices with the same id the later one does. In the last row only face 1 has an
  // element; face 0 stays zero and is valid, because index 0 exists among three points.
  const TLoadCase Cases[] = {
      {"empty mesh",
       "<MESH><NAME>empty</NAME><FACECOUNT>0</FACECOUNT><POINTCOUNT>0</POINTCOUNT><POINTS></POINTS>"
       "<FACES></FACES></MESH>",
       "empty", {}, {}},
      {"empty elements written as unique tags",
       "<MESH><NAME>e</NAME><FACECOUNT>0</FACECOUNT><POINTCOUNT>0</POINTCOUNT><POINTS/><FACES/></MESH>",
       "e", {}, {}},
      {"ids no element names stay zero",
       Mesh("0", "4", Vertex("0", Xyz("1", "2", "3")) + Vertex("1", Xyz("4", "5", "6")) +
                          Vertex("3", Xyz("7", "8", "9")), ""),
       "m", {{1, 2, 3, 0, 0, 0, 0, 0}, {4, 5, 6, 0, 0, 0, 0, 0}, Zero, {7, 8, 9, 0, 0, 0, 0, 0}}, {}},
      {"the later of two equal ids wins",
       Mesh("0", "2", Vertex("1", Xyz("1", "1", "1")) + Vertex("1", Xyz("2", "2", "2")), ""),
       "m", {Zero, {2, 2, 2, 0, 0, 0, 0, 0}}, {}},
      {"a later element replaces the whole record",
       Mesh("0", "1", Vertex("0", Xyz("1", "1", "1") + "<NX>1</NX><NY>1</NY><NZ>1</NZ>") +
                          Vertex("0", Xyz("2", "2", "2")), ""),
       "m", {{2, 2, 2, 0, 0, 0, 0, 0}}, {}},
      {"all groups of a vertex",
       Mesh("0", "1", Vertex("0", Xyz("1.5", "0", "-2") + "<NX>0</NX><NY>1</NY><NZ>0</NZ><U>0.25</U><V>0.75</V>"), ""),
       "m", {{1.5f, 0, -2, 0, 1, 0, 0.25f, 0.75f}}, {}},
      {"NY and NZ without NX are not read",
       Mesh("0", "1", Vertex("0", Xyz("1", "2", "3") + "<NY>5</NY><NZ>6</NZ><V>7</V>"), ""),
       "m", {{1, 2, 3, 0, 0, 0, 0, 0}}, {}},
      {"other children of POINTS are ignored",
       Mesh("0", "2", "text<vertex id=\"0\">" + Xyz("9", "9", "9") + "</vertex><POINT id=\"1\">" +
                          Xyz("9", "9", "9") + "</POINT><!-- c -->" + Vertex("1", Xyz("1", "1", "1")), ""),
       "m", {Zero, {1, 1, 1, 0, 0, 0, 0, 0}}, {}},
      {"leading blanks load",
       Mesh("0", "1", Vertex(" 0", Xyz("  1.5", "\t2", " -3e1")), ""), "m", {{1.5f, 2, -30, 0, 0, 0, 0, 0}}, {}},
      {"prefixed integers",
       Mesh("$1", "%11", Points3, Face("0", Abc("&0", "1", "$2"))), "m", Tri, {{0, 1, 2, {0, 0, 0}, 0, 0, 0, 0, 0, 0}}},
      {"face with corner texture coordinates",
       Mesh("1", "3", Points3, Face("0", Abc("2", "0", "1") +
                                           "<AU>0.5</AU><AV>1</AV><BU>0</BU><BV>0.25</BV><CU>1</CU><CV>0</CV>")),
       "m", Tri, {{2, 0, 1, {0, 0, 0}, 0.5f, 1, 0, 0.25f, 1, 0}}},
      {"BU without AU is not read",
       Mesh("1", "3", Points3, Face("0", Abc("0", "1", "2") + "<AV>1</AV><BU>1</BU><BV>1</BV><CU>1</CU><CV>1</CV>")),
       "m", Tri, {{0, 1, 2, {0, 0, 0}, 0, 0, 0, 0, 0, 0}}},
      {"a face that names a vertex twice",
       Mesh("1", "3", Points3, Face("0", Abc("1", "1", "2"))), "m", Tri, {{1, 1, 2, {0, 0, 0}, 0, 0, 0, 0, 0, 0}}},
      {"root name and child order are free, other children ignored",
       "<whatever><FACES/><EXTRA>1</EXTRA><POINTS/><POINTCOUNT>0</POINTCOUNT><FACECOUNT>0</FACECOUNT>"
       "<NAME>Chassis 2</NAME><NAME>second</NAME></whatever>",
       "Chassis 2", {}, {}},
      {"more elements than needed, fewer than the count",
       Mesh("2", "3", Points3, Face("1", Abc("2", "1", "0"))), "m", Tri,
       {{0, 0, 0, {0, 0, 0}, 0, 0, 0, 0, 0, 0}, {2, 1, 0, {0, 0, 0}, 0, 0, 0, 0, 0, 0}}},
  };
  for (const TLoadCase& Case : Cases) {
    SCOPED_TRACE(Case.What);
    TMesh M;
    const std::string Error = ErrorOf([&] { Load(M, Case.Input); });
    // Stops the whole test at the first row that fails to load, since comparing a half-filled mesh
    // would only add noise.
    ASSERT_EQ(Error, "");
    EXPECT_EQ(M.Name, Case.Name);
    EXPECT_EQ(M.DisplayList, 0u);
    // The sizes are asserted before the loops below, which index the mesh by the expected size and
    // would read past the end of a shorter array.
    ASSERT_EQ(M.PointCount, int32_t(Case.Points.size()));
    ASSERT_EQ(M.Points.size(), Case.Points.size());
    ASSERT_EQ(M.FaceCount, int32_t(Case.Faces.size()));
    ASSERT_EQ(M.Faces.size(), Case.Faces.size());
    for (size_t I = 0; I < Case.Points.size(); ++I) EXPECT_TRUE(Same(M.Points[I], Case.Points[I])) << "point " << I;
    for (size_t I = 0; I < Case.Faces.size(); ++I) EXPECT_TRUE(Same(M.Faces[I], Case.Faces[I])) << "face " << I;
  }
}

// The id decides where an element is stored, not its place in the document.
TEST(MeshLoad, ReverseOrderLoadsTheSameArrays) {
  const std::string A = Vertex("0", Xyz("1", "2", "3")), B = Vertex("1", Xyz("4", "5", "6")),
                    C = Vertex("2", Xyz("7", "8", "9"));
  const std::string FA = Face("0", Abc("0", "1", "2")), FB = Face("1", Abc("2", "1", "0"));
  TMesh Forward, Reverse;
  Load(Forward, Mesh("2", "3", A + B + C, FA + FB));
  Load(Reverse, Mesh("2", "3", C + B + A, FB + FA));
  for (int I = 0; I < 3; ++I) EXPECT_TRUE(Same(Forward.Points[I], Reverse.Points[I]));
  for (int I = 0; I < 2; ++I) EXPECT_TRUE(Same(Forward.Faces[I], Reverse.Faces[I]));
}

// Loading does not clear the mesh first. A caller that wants nothing left over from an earlier
// file has to load into a new `TMesh`.
TEST(MeshLoad, LoadingAgainResizesAndKeepsWhatTheFileLeaves) {
  TMesh M;
  Load(M, Mesh("0", "2", Vertex("0", Xyz("1", "1", "1")) + Vertex("1", Xyz("2", "2", "2")), ""));
  // A marker value: loading must leave this field alone.
  M.DisplayList = 7;
  // Declares 3 points but describes only point 2. Points 0 and 1 therefore keep the 1 and 2 of the
  // first load, where a new mesh would have zeros.
  Load(M, "<MESH><NAME>again</NAME><FACECOUNT>0</FACECOUNT><POINTCOUNT>3</POINTCOUNT><POINTS>" +
              Vertex("2", Xyz("3", "3", "3")) + "</POINTS><FACES/></MESH>");
  EXPECT_EQ(M.Name, "again");
  EXPECT_EQ(M.DisplayList, 7u);
  ASSERT_EQ(M.PointCount, 3);
  EXPECT_EQ(M.Points[0].X, 1);
  EXPECT_EQ(M.Points[1].X, 2);
  EXPECT_EQ(M.Points[2].X, 3);
}

// A load is not all or nothing. By the time the X of vertex 1 fails, the name, the count of 2 and
// vertex 0 are in place, and point 1 is still zero from the resize.
TEST(MeshLoad, AFailureKeepsWhatWasStoredBeforeIt) {
  TMesh M;
  EXPECT_NE(ErrorOf([&] {
              Load(M, Mesh("0", "2", Vertex("0", Xyz("1", "1", "1")) + Vertex("1", Xyz("x", "2", "2")), ""));
            }),
            "");
  EXPECT_EQ(M.Name, "m");
  ASSERT_EQ(M.PointCount, 2);
  EXPECT_EQ(M.Points[0].X, 1);
  EXPECT_EQ(M.Points[1].X, 0);
}

TEST(MeshCounts, ResizeKeepsEntriesAndZeroesNewOnes) {
  TMesh M;
  EXPECT_EQ(M.PointCount, 0);
  EXPECT_EQ(M.FaceCount, 0);
  M.SetPointCount(2);
  // Marks the last of the two entries, to show that growing to 4 keeps it.
  M.Points[1].X = 5;
  M.SetPointCount(4);
  EXPECT_EQ(M.Points.size(), 4u);
  EXPECT_EQ(M.Points[1].X, 5);
  EXPECT_TRUE(Same(M.Points[3], TVertex{}));
  M.SetPointCount(1);
  EXPECT_EQ(M.PointCount, 1);
  EXPECT_EQ(M.Points.size(), 1u);

  M.SetFaceCount(3);
  EXPECT_EQ(M.Faces.size(), 3u);
  EXPECT_TRUE(Same(M.Faces[2], TFace{}));
  // The range is checked before anything changes, so the count and the array both stay at 3. With
  // no document to measure, the cap alone is the upper limit.
  EXPECT_EQ(ErrorOf([&] { M.SetFaceCount(-1); }), "Face count -1 is out of range (0 ... 4194304)");
  EXPECT_EQ(M.FaceCount, 3);
  EXPECT_EQ(M.Faces.size(), 3u);
}

TEST(MeshTransform, ScaleAndTranslateMovePositionsOnly) {
  TMesh M;
  Load(M, Mesh("1", "2",
               Vertex("0", Xyz("1", "-2", "0.5") + "<NX>0</NX><NY>1</NY><NZ>0</NZ><U>0.25</U><V>0.5</V>") +
                   Vertex("1", Xyz("0", "0", "0")),
               Face("0", Abc("0", "1", "1") + "<AU>0.5</AU><AV>1</AV><BU>0</BU><BV>0.25</BV><CU>1</CU><CV>0</CV>")));
  // Copied before the transforms, because the face is compared with its state from before them.
  const TFace FaceBefore = M.Faces[0];
  // (1, -2, 0.5) becomes (10, -20, 5), and the move below then gives (11, -18, 8). The normal must
  // stay (0, 1, 0): scaled along with the position, it would no longer have length 1.
  M.Scale(10);
  EXPECT_TRUE(Same(M.Points[0], TVertex{10, -20, 5, 0, 1, 0, 0.25f, 0.5f}));
  EXPECT_TRUE(Same(M.Faces[0], FaceBefore));
  M.Translate(1, 2, 3);
  EXPECT_TRUE(Same(M.Points[0], TVertex{11, -18, 8, 0, 1, 0, 0.25f, 0.5f}));
  EXPECT_TRUE(Same(M.Points[1], TVertex{1, 2, 3, 0, 0, 0, 0, 0}));
}

// The normal is the cross product of the edges from A to B and from A to C: (1, 0, 0) and (0, 1,
// 0) give (0, 0, 1). Each point belongs to this one face only and takes over its normal.
TEST(MeshNormals, UnitTriangleFacesPlusZ) {
  TMesh M;
  Load(M, Triangle(Vertex("0", Xyz("0", "0", "0")), Face("0", Abc("0", "1", "2"))));
  M.CalculateNormals();
  EXPECT_EQ(M.Faces[0].Normal.X, 0);
  EXPECT_EQ(M.Faces[0].Normal.Y, 0);
  EXPECT_EQ(M.Faces[0].Normal.Z, 1);
  for (const TVertex& P : M.Points) {
    EXPECT_EQ(P.NX, 0);
    EXPECT_EQ(P.NY, 0);
    EXPECT_EQ(P.NZ, 1);
  }
  // Reversed winding faces the other way.
  std::swap(M.Faces[0].B, M.Faces[0].C);
  // With B and C exchanged the product changes sign. The new result replaces the stored normal;
  // added to the old one it would give 0 and not -1.
  M.CalculateNormals();
  EXPECT_EQ(M.Faces[0].Normal.Z, -1);
}

TEST(MeshNormals, SharedVertexGetsThePlainMean) {
  // Two faces at a right angle over the edge from point 0 to point 1.
  TMesh M;
  // The counts must be set before the arrays are indexed, as they are empty in a new mesh. Point 0
  // stays at the origin.
  M.SetPointCount(4);
  M.Points[1] = TVertex{1, 0, 0, 0, 0, 0, 0, 0};
  M.Points[2] = TVertex{0, 1, 0, 0, 0, 0, 0, 0};
  M.Points[3] = TVertex{0, 0, 1, 0, 0, 0, 0, 0};
  M.SetFaceCount(2);
  M.Faces[0].A = 0, M.Faces[0].B = 1, M.Faces[0].C = 2;  // normal +Z
  // The edges are (0, 0, 1) and (1, 0, 0), in that order, and their cross product is (0, 1, 0).
  M.Faces[1].A = 0, M.Faces[1].B = 3, M.Faces[1].C = 1;  // normal +Y
  M.CalculateNormals();
  EXPECT_EQ(M.Faces[1].Normal.Y, 1);
  // The mean of (0, 0, 1) and (0, 1, 0) is (0, 0.5, 0.5), whose length is about 0.71. Points 2 and
  // 3 belong to one face each and so keep a normal of length 1.
  EXPECT_EQ(M.Points[0].NY, 0.5f);  // not normalised again
  EXPECT_EQ(M.Points[0].NZ, 0.5f);
  EXPECT_EQ(M.Points[2].NZ, 1);
  EXPECT_EQ(M.Points[3].NY, 1);
}

// Covers the two places where a division by zero could give NaN: normalising a face without area,
// and averaging at a point that no face uses. The 9s are stale values that must be overwritten.
TEST(MeshNormals, DegenerateCasesGiveZeroNotNaN) {
  TMesh M;
  M.SetPointCount(5);
  M.Points[1] = TVertex{1, 0, 0, 9, 9, 9, 0, 0};
  M.Points[2] = TVertex{2, 0, 0, 9, 9, 9, 0, 0};  // on the line through 0 and 1
  M.Points[3] = TVertex{0, 1, 0, 9, 9, 9, 0, 0};
  M.Points[4] = TVertex{5, 5, 5, 9, 9, 9, 0, 0};  // used by no face
  M.SetFaceCount(3);
  // The edges (1, 0, 0) and (2, 0, 0) are parallel, so their cross product has length zero and
  // cannot be normalised.
  M.Faces[0] = TFace{0, 1, 2, {9, 9, 9}, 0, 0, 0, 0, 0, 0};  // zero area
  M.Faces[1] = TFace{3, 3, 3, {9, 9, 9}, 0, 0, 0, 0, 0, 0};  // one point three times
  M.Faces[2] = TFace{0, 1, 3, {9, 9, 9}, 0, 0, 0, 0, 0, 0};
  M.CalculateNormals();
  for (int I = 0; I < 2; ++I) {
    EXPECT_EQ(M.Faces[I].Normal.X, 0);
    EXPECT_EQ(M.Faces[I].Normal.Y, 0);
    EXPECT_EQ(M.Faces[I].Normal.Z, 0);
  }
  EXPECT_EQ(M.Faces[2].Normal.Z, 1);
  // Only the normal is reset; the position stays as it was.
  EXPECT_TRUE(Same(M.Points[4], TVertex{5, 5, 5, 0, 0, 0, 0, 0}));
  EXPECT_TRUE(Same(M.Points[2], TVertex{2, 0, 0, 0, 0, 0, 0, 0}));
  // Point 0: one face of zero area and one facing +Z; point 3 counts face 1 once.
  EXPECT_EQ(M.Points[0].NZ, 0.5f);
  // Point 3 is in face 1, without area, and in face 2, facing +Z: (0 + 1) / 2 is 0.5. Counting
  // face 1 once for each of its corners would give 1 / 4.
  EXPECT_EQ(M.Points[3].NZ, 0.5f);
  for (const TVertex& P : M.Points) EXPECT_FALSE(std::isnan(P.NX) || std::isnan(P.NY) || std::isnan(P.NZ));
}

TEST(MeshNormals, FaceWithIndexOutsideThePointsIsSkipped) {
  TMesh M;
  M.SetPointCount(3);
  M.SetFaceCount(1);
  // Loading refuses an index of 7 with three points, but writing to the array directly is not
  // checked, so `CalculateNormals` has to cope with it. The stale 9s of the face become zero.
  M.Faces[0] = TFace{0, 1, 7, {9, 9, 9}, 0, 0, 0, 0, 0, 0};
  M.CalculateNormals();
  EXPECT_EQ(M.Faces[0].Normal.Z, 0);
  EXPECT_EQ(M.Points[0].NZ, 0);
}

TEST(MeshList, FindByNameIsExactAndFirstWins) {
  // The list holds the addresses of meshes on the stack and is destroyed after them, so it must
  // neither delete them nor touch them at the end.
  TMeshList List;
  EXPECT_EQ(List.FindByName("chassis"), nullptr);
  TMesh A, B, C;
  A.Name = "chassis";
  B.Name = "ruota";
  C.Name = "chassis";
  List.Add(&A);
  List.Add(&B);
  List.Add(&C);
  EXPECT_EQ(List.Count(), 3);
  EXPECT_EQ(List.Items(1), &B);
  // Equal names are allowed in the list, and the search returns the mesh added first. An empty
  // list or an unknown name gives null, and both case and a trailing blank count.
  EXPECT_EQ(List.FindByName("chassis"), &A);
  EXPECT_EQ(List.FindByName("ruota"), &B);
  EXPECT_EQ(List.FindByName("Chassis"), nullptr);
  EXPECT_EQ(List.FindByName("chassis "), nullptr);
}

// A mesh saved is one element a line, reals with six significant digits
// whatever the locale, and loads back as the same mesh.
TEST(Mesh, SavesInItsFileFormatAndLoadsBack) {
  // This variable hides the helper function of the same name for the rest of the test, so the
  // expected document is written out by hand.
  TMesh Mesh;
  Mesh.Name = "a<b";
  Mesh.SetPointCount(2);
  Mesh.SetFaceCount(1);
  // Chosen for the edges of number output: -0, 1e-9 and -1e-7 are all written as 0, while 1e-6 in
  // the face below keeps its value. 1234567 is cut to six digits and becomes 1.23457e+06.
  Mesh.Points[0] = {1.5f, -0.0f, -2, 0.1234567f, 1e-9f, -1e-7f, 1e6f, 1234567};
  Mesh.Points[1] = {-1e-5f, 3e20f, 0.5f, 0, 0, 1, 0.25f, 0.75f};
  // The normal of 9s must not show up in the output, since the file format has no element for it.
  Mesh.Faces[0] = {1, 0, 1, {9, 9, 9}, 0.5f, 1, 0.125f, 0.2f, -3, 1e-6f};
  const std::string Expected =
      "<MESH>\n<NAME>a&lt;b</NAME>\n<FACECOUNT>1</FACECOUNT>\n<POINTCOUNT>2</POINTCOUNT>\n<POINTS>\n"
      "<VERTEX id=\"0\"><X>1.5</X><Y>0</Y><Z>-2</Z><NX>0.123457</NX><NY>0</NY><NZ>0</NZ><U>1e+06</U>"
      "<V>1.23457e+06</V></VERTEX>\n"
      "<VERTEX id=\"1\"><X>-1e-05</X><Y>3e+20</Y><Z>0.5</Z><NX>0</NX><NY>0</NY><NZ>1</NZ><U>0.25</U>"
      "<V>0.75</V></VERTEX>\n"
      "</POINTS>\n<FACES>\n"
      "<FACE id=\"0\"><A>1</A><B>0</B><C>1</C><AU>0.5</AU><AV>1</AV><BU>0.125</BU><BV>0.2</BV><CU>-3</CU>"
      "<CV>1e-06</CV></FACE>\n"
      "</FACES>\n</MESH>\n";
  const TDecimalCommaLocale Comma;
  TStringWriteStream Out;
  Mesh.SaveToStream(Out);
  EXPECT_EQ(Out.Data, Expected);

  // What comes back is the rounded value: 0.1234567 returns as 0.123457. Values that six digits
  // describe fully, such as 3e20 and 0.2, return unchanged.
  TMesh Read;
  TMemoryStream In(Out.Data);
  Read.LoadFromStream(In);
  EXPECT_EQ(Read.Name, "a<b");
  ASSERT_EQ(Read.PointCount, 2);
  ASSERT_EQ(Read.FaceCount, 1);
  EXPECT_EQ(Read.Points[1].Y, 3e20f);
  EXPECT_EQ(Read.Points[0].NX, 0.123457f);
  EXPECT_EQ(Read.Faces[0].B, 0);
  EXPECT_EQ(Read.Faces[0].BV, 0.2f);

  // The folder does not exist and saving does not create it, so opening the file for writing fails
  // and the message gives the full path.
  const std::string Bad = std::string(CAR_BINARY_DIR) + "/no such dir/m.mesh";
  EXPECT_EQ(ErrorOf([&] { Mesh.SaveToFile(Bad); }), "Unable to create file \"" + Bad + "\"");
}
