/*
 * Builds or reads XML trees, writes them out and compares the bytes with the exact text expected.
 * The Saved helpers collect output in a string, while TLimitedStream stands in for a target that
 * runs full, so the tests can see both the error and what was written before it. Several tests
 * send the output through the reader and save it again, which ties the two sides together: text is
 * encoded on writing and decoded on reading, attribute values are left as they are. The last tests
 * edit a tree that was read and keep one beyond the life of its document.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/error_of.h"
#include "xml/Tarvo_XMLParser.h"

namespace {

std::string Saved(const TXMLDocument& Document) {
  TStringWriteStream Stream;
  Document.SaveToStream(Stream);
  return Stream.Data;
}

std::string Saved(const TXMLNode& Node) {
  TStringWriteStream Stream;
  Node.WriteNode(Stream);
  return Stream.Data;
}

// The name stays empty because comments and CDATA sections are written by their type and text
// alone. The caller receives ownership and hands it on to Children.Add.
std::unique_ptr<TXMLNode> NewNode(TNodeType Type, const std::string& Text) {
  std::unique_ptr<TXMLNode> Node(new TXMLNode("", Type));
  Node->Text = Text;
  return Node;
}

// Takes at most Room bytes in all, then refuses.
class TLimitedStream : public TWriteStream {
 public:
  explicit TLimitedStream(size_t Room) : Room(Room) {}
  // A short count is how this stream refuses bytes; it raises nothing itself. With Room at 3, a
  // write of 6 bytes stores 3 and returns 3, and the next write returns 0.
  size_t Write(const char* Bytes, size_t Count) override {
    const size_t Taken = Count < Room ? Count : Room;
    Data.append(Bytes, Taken);
    Room -= Taken;
    return Taken;
  }
  std::string Data;

 private:
  // What is left, not the size at the start: Write lowers it by the bytes it takes.
  size_t Room;
};

// The stream comes from the caller so that its contents can still be looked at after the save has
// failed.
std::string ErrorOfSaving(const TXMLDocument& Document, TWriteStream& Stream) {
  return ErrorOf([&] { Document.SaveToStream(Stream); });
}

}  // namespace

TEST(XmlWriter, WritesCompactText) {
  TXMLDocument Document;
  EXPECT_EQ(Saved(Document), "<Main/>");

  TXMLNode A("A", ndTag);
  // The "&" and "<" in this attribute value come out unchanged, whereas the same characters in the
  // text below become entities.
  A.Attributes.SetValue("k", "a&b<c");
  A.SetValue("x<y & 'z' \"w\" >");
  EXPECT_EQ(Saved(A), "<A k=\"a&b<c\">x&lt;y &amp; &apos;z&apos; &quot;w&quot; &gt;</A>");

  TXMLNode Empty("E", ndTag);
  // Setting an empty value is not the same as setting none: the tag is written as an open and a
  // close tag, while the untouched root above gives "<Main/>".
  Empty.SetValue("");
  EXPECT_EQ(Saved(Empty), "<E></E>");

  TXMLNode Mixed("M", ndTag);
  Mixed.Attributes.SetValue("a", "1");
  Mixed.Attributes.SetValue("b", "");
  Mixed.Children.Add(NewNode(ndComment, " <&> "));
  Mixed.Children.Add(NewNode(ndCData, "<&>"));
  Mixed.AddChild("C", "2");
  EXPECT_EQ(Saved(Mixed), "<M a=\"1\" b=\"\"><!-- <&> --><![CDATA[<&>]]><C>2</C></M>");
}

TEST(XmlWriter, EncodeEntities) {
  EXPECT_EQ(EncodeEntities(""), "");
  EXPECT_EQ(EncodeEntities("plain"), "plain");
  EXPECT_EQ(EncodeEntities("&lt;"), "&amp;lt;");
  EXPECT_EQ(EncodeEntities("<>\"'&"), "&lt;&gt;&quot;&apos;&amp;");
  // The text already holds things that look like entities. Their "&" is encoded too, and that is
  // what lets a single decoding bring back the exact original.
  EXPECT_EQ(DecodeEntities(EncodeEntities("a&lt;<b&amp;'\"")), "a&lt;<b&amp;'\"");
}

TEST(XmlWriter, QuoteChoiceForAttributeValues) {
  TXMLDocument Document;
  Document.Root->Attributes.SetValue("say", "\"hi\"");
  Document.Root->Attributes.SetValue("its", "it's");
  // Double quotes are the usual choice, and single ones are used when the value holds a double
  // quote.
  EXPECT_EQ(Saved(Document), "<Main say='\"hi\"' its=\"it's\"/>");
  TXMLDocument Read;
  TMemoryStream Stream(Saved(Document));
  Read.LoadFromStream(Stream);
  EXPECT_EQ(Read.Root->Attributes.GetValue("say"), "\"hi\"");
  EXPECT_EQ(Read.Root->Attributes.GetValue("its"), "it's");

  // With both quotes in the value neither can enclose it, and since attribute values are not
  // encoded, saving has to fail.
  Document.Root->Attributes.SetValue("its", "it's \"both\"");
  TStringWriteStream Out;
  EXPECT_EQ(ErrorOfSaving(Document, Out), "Attribute value holds both \" and '!");
  EXPECT_EQ(Out.Data, "");  // the tag is refused before any of it is written
}

TEST(XmlWriter, StreamThatRefusesBytes) {
  TXMLDocument Document;
  Document.Root->AddChild("A", "1");
  // The full text is 21 bytes long. The rooms stop the writer before the first byte, inside
  // "<Main>", and after "<Main><A".
  for (size_t Room : {size_t(0), size_t(3), size_t(8)}) {
    TLimitedStream Stream(Room);
    EXPECT_EQ(ErrorOfSaving(Document, Stream), "Cannot write to stream!") << Room;
    EXPECT_EQ(Stream.Data, std::string("<Main><A>1</A></Main>").substr(0, Room));  // nothing rolled back
  }
  // Room for exactly 21 bytes must be enough; ErrorOf gives an empty string when nothing was
  // raised.
  TLimitedStream Exact(21);
  EXPECT_EQ(ErrorOfSaving(Document, Exact), "");
  EXPECT_EQ(Exact.Data, "<Main><A>1</A></Main>");
}

TEST(XmlWriter, DocumentsBuiltInMemoryReadBack) {
  TXMLDocument Document;
  TXMLNode& Root = *Document.Root;
  Root.Name = "MESH";
  Root.AddChild("NAME", "a <box> & 'more'");
  // The smallest int is written as a difference because 2147483648 does not fit an int before the
  // minus sign is applied.
  Root.AddIntChild("NUMPOINTS", -2147483647 - 1);
  std::unique_ptr<TXMLNode> Points(new TXMLNode("POINTS", ndTag));
  for (int I = 0; I < 3; ++I) {
    std::unique_ptr<TXMLNode> Vertex(new TXMLNode("VERTEX", ndTag));
    Vertex->Attributes.SetValue("id", IntToStr(I));
    Vertex->Attributes.SetValue("note", "a&b<c");
    // Multiples of 0.25 are exact in binary, so the value 0.5 of the third vertex can be compared
    // for equality after its trip through text.
    Vertex->AddChild("X", FloatToStr(I * 0.25));
    Points->Children.Add(std::move(Vertex));
  }
  Points->Children.Add(NewNode(ndComment, " end of points "));
  // The list takes over the node and Points is null from here on, so its comment had to be added
  // before this line.
  Root.Children.Add(std::move(Points));
  Root.Children.Add(NewNode(ndCData, "]] <raw> &amp;"));

  const std::string First = Saved(Document);
  TXMLDocument Read;
  TMemoryStream Stream(First);
  Read.LoadFromStream(Stream);
  // Comparing the two saved texts checks names, attributes, order and node types of the whole tree
  // at once.
  EXPECT_EQ(Saved(Read), First);
  EXPECT_EQ(Read.Root->FindChild("NAME")->GetValue(), "a <box> & 'more'");
  EXPECT_EQ(Read.Root->FindChild("NUMPOINTS")->GetIntValue(), -2147483647 - 1);
  const TXMLNode& Vertex = Read.Root->FindChild("POINTS")->Children.Items(2);
  EXPECT_EQ(Vertex.Attributes.GetValue("id"), "2");
  EXPECT_EQ(Vertex.Attributes.GetValue("note"), "a&b<c");
  EXPECT_EQ(StrToFloat(Vertex.FindChild("X")->GetValue()), 0.5);
  EXPECT_EQ(Read.Root->Children.Items(3).Text, "]] <raw> &amp;");
}

TEST(XmlWriter, SavesToFile) {
  const std::string Path = std::string(CAR_BINARY_DIR) + "/xml_writer_test.xml";
  TXMLDocument Document;
  Document.Root->AddChild("A", "1");
  Document.SaveToFile(Path);
  Document.SaveToFile(Path);  // an existing file is emptied first
  EXPECT_EQ(TMemoryStream::FromFile(Path).Bytes(), "<Main><A>1</A></Main>");
  TXMLDocument Read;
  Read.LoadFromFile(Path);
  std::remove(Path.c_str());
  EXPECT_EQ(Read.Root->FindChild("A")->GetIntValue(), 1);

  const std::string Bad = std::string(CAR_BINARY_DIR) + "/no such dir/x.xml";
  EXPECT_EQ(ErrorOf([&] { Document.SaveToFile(Bad); }), "Unable to create file \"" + Bad + "\"");
}

TEST(XmlWriter, ADocumentReadThenEditedWritesItsEdits) {
  TXMLDocument Document;
  TMemoryStream Stream("<M a=\"1\">\n <N>old</N><E/><L><X>1</X></L></M>");
  Document.LoadFromStream(Stream);
  TXMLNode& Root = *Document.Root;
  // Every kind of edit on nodes, lists and texts that were read.
  Root.Name = "MESH";
  Root.Attributes.SetValue("a", "changed, and longer than it was");
  Root.Attributes.SetValue("b", "2");
  Root.FindChild("N")->SetValue("new");
  Root.FindChild("E")->SetIntValue(7);
  Root.Children.Items(0).Text = "\n\t";
  // A reference into the children of Root. It is last used before AddChild and Add lengthen that
  // list below.
  TXMLNode& List = *Root.FindChild("L");
  for (int I = 0; I < 20; ++I) List.AddIntChild("X", I + 2);  // the list read grows past its size
  List.Children.Items(0).Attributes.SetValue("id", "0");
  Root.AddChild("ADDED", "a<b");
  Root.Children.Add(NewNode(ndComment, "c"));

  // The element that was read holds 1 and the loop added 2 to 21, so 21 elements are expected,
  // with the id on the first only.
  std::string Xs = "<X id=\"0\">1</X>";
  for (int I = 0; I < 20; ++I) Xs += "<X>" + IntToStr(I + 2) + "</X>";
  const std::string Expected = "<MESH a=\"changed, and longer than it was\" b=\"2\">\n\t<N>new</N><E>7</E><L>" + Xs +
                               "</L><ADDED>a&lt;b</ADDED><!--c--></MESH>";
  EXPECT_EQ(Saved(Document), Expected);
  // Loading again releases the edited tree with the one it was read into.
  TMemoryStream Again(Expected);
  Document.LoadFromStream(Again);
  EXPECT_EQ(Saved(Document), Expected);
}

TEST(XmlWriter, ATreeOutlivesTheStreamAndTheDocumentItWasReadFrom) {
  std::unique_ptr<TXMLNode> Root;
  std::string Written;
  {
    TXMLDocument Document;
    {
      std::string Bytes = "<A k='v'><B>text &amp; more</B><!--note--><![CDATA[raw]]></A>";
      TMemoryStream Stream(Bytes);
      Document.LoadFromStream(Stream);
      // The stream now holds as many "x" bytes as before. A tree that still pointed into the old
      // text would show them, or freed memory, in the checks below.
      Stream = TMemoryStream(std::string(Bytes.size(), 'x'));  // the bytes read are gone
    }
    Written = Saved(Document);
    // The document gives up its root and is then destroyed, so the text had to be saved on the
    // line before.
    Root = std::move(Document.Root);
  }
  EXPECT_EQ(Written, "<A k=\"v\"><B>text &amp; more</B><!--note--><![CDATA[raw]]></A>");
  EXPECT_EQ(Root->Attributes.GetValue("k"), "v");
  EXPECT_EQ(Root->FindChild("B")->GetValue(), "text & more");
  EXPECT_EQ(Root->Children.Items(1).Text, "note");
  TStringWriteStream Out;
  Root->WriteNode(Out);
  EXPECT_EQ(Out.Data, Written);
}
