#include <gtest/gtest.h>

#include "tests/error_of.h"
#include "xml/Tarvo_XMLParser.h"

namespace {

std::string Saved(const TXMLDocument& Document) {
  TStringWriteStream Stream;
  Document.SaveToStream(Stream);
  return Stream.Data;
}

// What the writer makes of Root, the root of a document.
std::string Saved(std::unique_ptr<TXMLNode> Root) {
  TXMLDocument Document;
  Document.Root = std::move(Root);
  return Saved(Document);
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

  auto A = std::make_unique<TXMLNode>("A", ndTag);
  A->Attributes.SetValue("k", "a&b<c");
  A->SetValue("x<y & 'z' \"w\" >");
  EXPECT_EQ(Saved(std::move(A)), "<A k=\"a&b<c\">x&lt;y &amp; &apos;z&apos; &quot;w&quot; &gt;</A>");

  auto Empty = std::make_unique<TXMLNode>("E", ndTag);
  Empty->SetValue("");
  EXPECT_EQ(Saved(std::move(Empty)), "<E></E>");

  auto Mixed = std::make_unique<TXMLNode>("M", ndTag);
  Mixed->Attributes.SetValue("a", "1");
  Mixed->Attributes.SetValue("b", "");
  Mixed->Children.Add(NewNode(ndComment, " <&> "));
  Mixed->Children.Add(NewNode(ndCData, "<&>"));
  Mixed->AddChild("C", "2");
  EXPECT_EQ(Saved(std::move(Mixed)), "<M a=\"1\" b=\"\"><!-- <&> --><![CDATA[<&>]]><C>2</C></M>");
}

// Text goes out with the five entities and reads back as it was.
TEST(XmlWriter, TextsAreEncodedAndReadBack) {
  const struct {
    std::string Text, Written;
  } Cases[] = {
      {"", ""},
      {"plain", "plain"},
      {"&lt;", "&amp;lt;"},
      {"<>\"'&", "&lt;&gt;&quot;&apos;&amp;"},
      {"a&lt;<b&amp;'\"", "a&amp;lt;&lt;b&amp;amp;&apos;&quot;"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Text);
    TXMLDocument Document;
    Document.Root->SetValue(Case.Text);
    const std::string Text = Saved(Document);
    EXPECT_EQ(Text, "<Main>" + Case.Written + "</Main>");
    TXMLDocument Read;
    TMemoryStream Stream(Text);
    Read.LoadFromStream(Stream);
    EXPECT_EQ(Read.Root->GetValue(), Case.Text);
  }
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
  Root.FindChild("E")->SetValue("7");
  Root.Children.Items(0).Text = "\n\t";
  TXMLNode& List = *Root.FindChild("L");
  for (int I = 0; I < 20; ++I) List.AddIntChild("X", I + 2);  // the list read grows past its size
  List.Children.Items(0).Attributes.SetValue("id", "0");
  Root.AddChild("ADDED", "a<b");
  Root.Children.Add(NewNode(ndComment, "c"));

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
      Stream = TMemoryStream(std::string(Bytes.size(), 'x'));  // the bytes read are gone
    }
    Written = Saved(Document);
    Root = std::move(Document.Root);
  }
  EXPECT_EQ(Written, "<A k=\"v\"><B>text &amp; more</B><!--note--><![CDATA[raw]]></A>");
  EXPECT_EQ(Root->Attributes.GetValue("k"), "v");
  EXPECT_EQ(Root->FindChild("B")->GetValue(), "text & more");
  EXPECT_EQ(Root->Children.Items(1).Text, "note");
  EXPECT_EQ(Saved(std::move(Root)), Written);
}
