#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <optional>

#include "tests/error_of.h"
#include "tests/support/files.h"
#include "xml/Tarvo_XMLParser.h"

namespace {

// A second call on the same Document replaces its tree, so pointers and references into the
// earlier tree must not be used after it.
void LoadInto(TXMLDocument& Document, const std::string& Text) {
  TMemoryStream Stream(Text);
  Document.LoadFromStream(Stream);
}

enum TEntry { Load, SetValueOnRoot };

struct TErrorCase {
  TEntry Entry;
  std::string Input;
  std::string Message;
};

void Read(TEntry Entry, const std::string& Input) {
  TMemoryStream Stream(Input);
  switch (Entry) {
    case Load: {
      TXMLDocument Document;
      Document.LoadFromStream(Stream);
      break;
    }
    case SetValueOnRoot: {
      TXMLDocument Document;
      Document.LoadFromStream(Stream);
      Document.Root->SetValue("x");
      break;
    }
  }
}

std::string ErrorOfCase(const TErrorCase& Case) {
  return ErrorOf([&] { Read(Case.Entry, Case.Input); });
}

// The message and the offset of the TError that Action raises.
struct TRaised {
  std::string Message;
  std::optional<size_t> Offset;
};
// Only TError is caught; another exception passes through to the test. Offset is empty both when
// nothing was raised and when the error has no place, and Message tells the two apart.
template <typename F>
TRaised Raised(F Action) {
  try {
    Action();
  } catch (const TError& Error) {
    return {Error.what(), Error.Offset};
  }
  return {"no error", std::nullopt};
}

// One level takes 7 bytes, 3 for "<a>" and 4 for "</a>", so the reserve fits exactly: Nested(2)
// gives the 14 bytes "<a><a></a></a>". The opening tags come first, which puts the tag of level N,
// counted from 0, at offset 3 * N.
std::string Nested(int Depth) {
  std::string Text;
  Text.reserve(size_t(Depth) * 7);
  for (int I = 0; I < Depth; ++I) Text += "<a>";
  for (int I = 0; I < Depth; ++I) Text += "</a>";
  return Text;
}

}  // namespace

TEST(XmlReader, EveryErrorHasItsMessage) {
  const TErrorCase Cases[] = {
      {Load, "", "Fine stream!"},
      {Load, "<A>", "Fine stream!"},  // never closed
      {Load, "<A>text", "Fine stream!"},
      {Load, "<A><!-- open", "Fine stream!"},
      {Load, "<A><![CDATA[open", "Fine stream!"},
      {Load, "<?xml version", "Fine stream!"},
      {Load, "<", "Stream end while reading tag!"},
      {Load, "<A><!", "Stream end while reading tag!"},
      {Load, "<A><B x", "Stream end while reading tag!"},
      {Load, "<A></A", "End stream before finding \">\" !"},
      {Load, "</A>", "Close tag in wrong place!"},
      {Load, "<A></B>", "Close tag different from open!"},
      {Load, "<A></a>", "Close tag different from open!"},
      {Load, "<A\tx=\"1\"></A>", "Close tag different from open!"},  // only a space ends a name
      {Load, "<A><!--></A>", "Error reading comment!"},
      {Load, "<A><![x]]></A>", "Error reading cdata!"},
      {Load, "<A x=1/>", "Expected \" or ' as attribute value begin! Found:1"},
      {Load, "<A x= \"1\"/>", "Expected \" or ' as attribute value begin! Found: "},
      {Load, "<A><></A>", "Empty tag!"},
      {Load, "<A xy/>", "Attribute without value!"},
      {Load, "<A x=\"1\" y />", "Attribute without value!"},
      {Load, "<A x=/>", "Attribute without value!"},
      {Load, "<A x=\"1/>", "Attribute value not closed!"},
      {Load, "<A x='1\"/>", "Attribute value not closed!"},
      {Load, Nested(MaxNestingDepth + 1), "Tags nested too deep!"},
      {SetValueOnRoot, "<A>x<!--c-->y</A>", "Can't put text in a tag without text."},
  };
  for (const TErrorCase& Case : Cases) EXPECT_EQ(ErrorOfCase(Case), Case.Message) << "input: " << Case.Input.substr(0, 40);
}

// Where each error of the reader says it stopped: the end of the input for
// what stops short, the "<" of a tag out of place, the byte in a tag's
// attribute text where an attribute goes wrong.
TEST(XmlReader, EveryErrorSaysWhereInTheInput) {
  const std::string Prolog = "<?xml version=\"1.0\"?>\n<!-- a mesh -->\n";  // 38 bytes
  const struct {
    TEntry Entry;
    std::string Input;
    std::string Message;
    size_t Offset;
  } Cases[] = {
      {Load, "", "Fine stream!", 0},
      {Load, Prolog + "<MESH><NAME>x</NAME><POINTS><VERTEX id=\"0\"><X>1", "Fine stream!", 85},
      {Load, Prolog + "<MESH><NAME>x</NAME>", "Fine stream!", 58},
      {Load, Prolog + "<MESH><!-- open", "Fine stream!", 53},
      {Load, Prolog + "<MESH><![CDATA[open", "Fine stream!", 57},
      {Load, "<?xml version", "Fine stream!", 13},
      {Load, Prolog + "<", "Stream end while reading tag!", 39},
      {Load, Prolog + "<MESH><!", "Stream end while reading tag!", 46},
      {Load, Prolog + "<MESH><NAME x", "Stream end while reading tag!", 51},
      {Load, "<A b=\"1\" c=2>", "Expected \" or ' as attribute value begin! Found:2", 11},
      {Load, Prolog + "<MESH></MESH", "End stream before finding \">\" !", 50},
      {Load, Prolog + "</MESH>", "Close tag in wrong place!", 38},
      {Load, Prolog + "<MESH><A></B></MESH>", "Close tag different from open!", 47},
      {Load, Prolog + "<MESH><A></A x=1></MESH>", "Expected \" or ' as attribute value begin! Found:1", 53},
      {Load, Prolog + "<MESH>text<!--></MESH>", "Error reading comment!", 48},
      {Load, Prolog + "<MESH><![x]]></MESH>", "Error reading cdata!", 44},
      {Load, Prolog + "<MESH><A x=\"1\" y=1/></MESH>", "Expected \" or ' as attribute value begin! Found:1", 55},
      {Load, Prolog + "<MESH><></MESH>", "Empty tag!", 44},
      {Load, Prolog + "<MESH><A x=\"1\" yz /></MESH>", "Attribute without value!", 53},
      {Load, Prolog + "<MESH><A x=/></MESH>", "Attribute without value!", 49},
      {Load, Prolog + "<MESH><A x='1\"/></MESH>", "Attribute value not closed!", 49},
      {Load, Nested(MaxNestingDepth + 1), "Tags nested too deep!", 3 * size_t(MaxNestingDepth)},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE("input: " + Case.Input.substr(0, 80));
    const TRaised Error = Raised([&] { Read(Case.Entry, Case.Input); });
    EXPECT_EQ(Error.Message, Case.Message);
    EXPECT_EQ(Error.Offset, std::optional<size_t>(Case.Offset));
  }
}

// Each fault also as a line and a column, and in words that say what was
// expected, at the place they point to: an element never closed where it
// opens, a tag cut off where it begins.
TEST(XmlReader, EveryErrorSaysItsLineAndColumnAndWhatWasExpected) {
  const std::string Prolog = "<?xml version=\"1.0\"?>\n<!-- a mesh -->\n";  // line 3 begins at 38
  const struct {
    std::string Input;
    std::string Place;  // of the offset, LINE:COLUMN
    std::string Words;
    std::string WordsPlace;  // "" for none
  } Cases[] = {
      {"", "1:1", "the file is empty", ""},
      {" \n\t", "2:2", "the file is empty", ""},
      {Prolog + "text", "3:5", "no root element", "1:1"},
      {Prolog + "<MESH>\n  <A>1", "4:7", "<A> is not closed (the file ends first)", "4:3"},
      {Prolog + "<MESH>\n  <A>\n</MESH>", "5:1", "<A> is not closed (</MESH> at 5:1 comes first)", "4:3"},
      {Prolog + "<MESH><A><B>\n</MESH>", "4:1", "<B> is not closed (</MESH> at 4:1 comes first)", "3:10"},
      {Prolog + "<MESH>\n<A>\n</B>\n</MESH>", "5:1", "</B> closes <A>: expected </A>", "5:1"},
      {Prolog + "</MESH>", "3:1", "</MESH> closes nothing: no element is open", "3:1"},
      {Prolog + "<MESH>\n  <NAME x", "4:10", "the tag is not ended by \">\"", "4:3"},
      {Prolog + "<MESH></MESH", "3:13", "the tag is not ended by \">\"", "3:7"},
      {"<?xml version", "1:14", "the tag is not ended by \">\"", "1:1"},
      {Prolog + "<MESH>\n<!-- open", "4:10", "the comment is not closed by \"-->\"", "4:1"},
      {Prolog + "<MESH><![CDATA[open", "3:20", "the CDATA section is not closed by \"]]>\"", "3:7"},
      {Prolog + "<MESH><!--></MESH>", "3:7", "a comment must begin with \"<!--\"", "3:7"},
      {Prolog + "<MESH><![x]]></MESH>", "3:7", "a CDATA section must begin with \"<![CDATA[\"", "3:7"},
      {"<A\n  b=\"1\" c=2>", "2:11", "attribute \"c\" has no quotes around its value", "2:11"},
      {"<A x=\"1\" yz /></A>", "1:10", "attribute \"yz\" has no value", "1:10"},
      {"<A x=/>", "1:6", "attribute \"x\" has no value", "1:6"},
      {"<A x='1\"/>", "1:6", "attribute \"x\" has no closing quote", "1:6"},
      {"<A><></A>", "1:4", "\"<>\" is an empty tag", "1:4"},
      {Nested(MaxNestingDepth + 1), "1:" + std::to_string(3 * MaxNestingDepth + 1),
       "elements nested more than 1000 deep", "1:" + std::to_string(3 * MaxNestingDepth + 1)},
      // Columns count characters of UTF-8.
      {"<A n=\"\xc3\xa9\xc3\xa9\" m=1/>", "1:13", "attribute \"m\" has no quotes around its value", "1:13"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE("input: " + Case.Input.substr(0, 80));
    try {
      Read(Load, Case.Input);
      ADD_FAILURE() << "no error";
    } catch (const TError& Error) {
      EXPECT_EQ(std::to_string(Error.Line) + ":" + std::to_string(Error.Column), Case.Place);
      EXPECT_EQ(Error.Words, Case.Words);
      EXPECT_EQ(Error.WordsPlace ? std::to_string(Error.WordsPlace->Line) + ":" + std::to_string(Error.WordsPlace->Column)
                                 : "",
                Case.WordsPlace);
    }
  }
}

TEST(XmlReader, ErrorsOfTheTreeSayNoPlace) {
  const TRaised Error = Raised([] { Read(SetValueOnRoot, "<A>x<!--c-->y</A>"); });
  EXPECT_EQ(Error.Message, "Can't put text in a tag without text.");
  EXPECT_EQ(Error.Offset, std::nullopt);
  TXMLNode Node("A", ndTag);
  Node.AddChild("B", "");
  Node.AddChild("C", "");
  EXPECT_EQ(Raised([&] { Node.Children.Items(2); }).Offset, std::nullopt);
}

TEST(XmlReader, NestingUpToTheLimitIsRead) {
  TXMLDocument Document;
  LoadInto(Document, Nested(MaxNestingDepth));
  const TXMLNode* Node = Document.Root.get();
  // Counting starts at 1 because Node already stands on the root. Each tag holds just the next
  // one, so the walk stops at the innermost tag, whose child count is 0.
  int Depth = 1;
  while (Node->Children.Count() == 1) Node = &Node->Children.Items(0), ++Depth;
  EXPECT_EQ(Depth, MaxNestingDepth);
}

TEST(XmlReader, VeryDeepNestingFailsCleanly) {
  TXMLDocument Document;
  // The input holds 200000 opening tags, 1400000 bytes with the closing ones. The refusal has to
  // come from the depth check while reading, not from running out of stack.
  EXPECT_EQ(ErrorOf([&] { LoadInto(Document, Nested(200000)); }), "Tags nested too deep!");
  // The document survives the failure and can be loaded again.
  LoadInto(Document, "<B/>");
  EXPECT_EQ(Document.Root->Name, "B");
}

TEST(XmlReader, RootElementAndItsValue) {
  TXMLDocument Document;
  LoadInto(Document, "<A>12</A>");
  EXPECT_EQ(Document.Root->Name, "A");
  ASSERT_EQ(Document.Root->Children.Count(), 1);
  EXPECT_EQ(Document.Root->Children.Items(0).Name, "#text");
  EXPECT_EQ(Document.Root->GetIntValue(), 12);

  // The root read before had a text child; a count of 0 shows that nothing of it is carried over
  // into the new tree.
  LoadInto(Document, "<A/>");
  EXPECT_EQ(Document.Root->Children.Count(), 0);
  EXPECT_EQ(Document.Root->GetValue(), "");
}

TEST(XmlReader, PrologIsPassedOverAndTheRestOfTheStreamIsNotRead) {
  TXMLDocument Document;
  const std::string Text =
      "<?xml version=\"1.0\"?>\n<!DOCTYPE A>\n<!-- first -->\n<A x=\"1\"/><B>not read</B>";
  TMemoryStream Stream(Text);
  Document.LoadFromStream(Stream);
  EXPECT_EQ(Document.Root->Name, "A");
  EXPECT_EQ(Document.Root->Attributes.GetValue("x"), "1");
  // The load stops right behind the "/>" of the root, leaving the stream at the "<" of the next
  // element, so a caller could go on reading from there.
  EXPECT_EQ(Stream.GetPosition(), Text.find("<B>"));
}

TEST(XmlReader, WhitespaceBetweenElementsIsKeptAsText) {
  TXMLDocument Document;
  LoadInto(Document, "<A>\n  <B/>\n</A>");
  const TXMLNodes& Children = Document.Root->Children;
  // The three children are the text "\n  ", the tag B and the text "\n". Code that walks children
  // by index has to count such texts too.
  ASSERT_EQ(Children.Count(), 3);
  EXPECT_EQ(Children.Items(0).Name, "#text");
  EXPECT_EQ(Children.Items(0).Text, "\n  ");
  EXPECT_EQ(Children.Items(1).Name, "B");
  EXPECT_EQ(Children.Items(1).NodeType, ndTag);
  EXPECT_EQ(Children.Items(2).Text, "\n");
}

TEST(XmlReader, AttributesAreReadVerbatimInOrder) {
  TXMLDocument Document;
  // The value "&lt;2" comes back undecoded, unlike text between tags. Each kind of quote may stand
  // inside the other, and the newline before d serves as the separator.
  LoadInto(Document, "<A b='one' a=\"&lt;2\"  c='say \"hi\"'\n d=\"it's\"/>");
  const TXMLAttributes& Attributes = Document.Root->Attributes;
  ASSERT_EQ(Attributes.Count(), 4);
  EXPECT_EQ(Attributes.Items(0).Name, "b");
  EXPECT_EQ(Attributes.Items(0).Value, "one");
  EXPECT_EQ(Attributes.Items(1).Name, "a");
  EXPECT_EQ(Attributes.Items(1).Value, "&lt;2");
  EXPECT_EQ(Attributes.Items(2).Name, "c");  // extra blanks before a name are trimmed
  EXPECT_EQ(Attributes.Items(2).Value, "say \"hi\"");
  EXPECT_EQ(Attributes.Items(3).Name, "d");
  EXPECT_EQ(Attributes.Items(3).Value, "it's");
}

TEST(XmlReader, OneByteAfterAClosingQuoteSeparatesAttributes) {
  // The byte after a closing quote is passed over whatever it is, and blanks
  // before a name are trimmed.
  const struct {
    std::string Text, Attributes;
  } Cases[] = {
      {"a=\"1\" b=\"2\"", "a=1;b=2;"},
      {"a=\"1\"\tb='2'", "a=1;b=2;"},
      {"a=\"1\"   b=\"2\"", "a=1;b=2;"},
      {"a=\"1\"b=\"2\"", "a=1;=2;"},  // no blank: the b goes with the skipped byte
      {"a=\"1\"bc=\"2\"", "a=1;c=2;"},
  };
  for (const auto& Case : Cases) {
    TXMLDocument Document;
    LoadInto(Document, "<A " + Case.Text + "/>");
    // This string hides the function Read inside the loop. It gathers the attributes as
    // "name=value;", so an attribute whose name was lost shows up as "=2;".
    std::string Read;
    for (int I = 0; I < Document.Root->Attributes.Count(); ++I) {
      const TXMLAttribute& Attribute = Document.Root->Attributes.Items(I);
      Read += Attribute.Name.str() + "=" + Attribute.Value.str() + ";";
    }
    EXPECT_EQ(Read, Case.Attributes) << Case.Text;
  }
}

TEST(XmlReader, BlanksAfterTheLastAttributeAreAllowed) {
  TXMLDocument Document;
  // Attributes on a closing tag are parsed, and would raise an error if malformed, but are not
  // added to the element: the count below stays 1. Blanks before ">" or "/>" may be tabs and
  // newlines as well.
  LoadInto(Document, "<A x=\"1\"   >\n\t<B y='2' \t\n/></A x=\"discarded\" >");
  EXPECT_EQ(Document.Root->Attributes.Count(), 1);
  ASSERT_NE(Document.Root->FindChild("B"), nullptr);
  EXPECT_EQ(Document.Root->FindChild("B")->Attributes.GetValue("y"), "2");
}

TEST(XmlReader, TextEntities) {
  const struct {
    std::string Input, Text;
  } Cases[] = {
      {"&lt;", "<"},
      {"&amp;lt;", "&lt;"},
      {"&apos;&quot;&gt;&lt;&amp;", "'\"><&"},
      {"&#65; &nbsp; &LT; &amp", "&#65; &nbsp; &LT; &amp"},
      {"a&amp;amp;b", "a&amp;b"},
  };
  for (const auto& Case : Cases) {
    TXMLDocument Document;
    LoadInto(Document, "<A>" + Case.Input + "</A>");
    EXPECT_EQ(Document.Root->GetValue(), Case.Text) << Case.Input;
  }
}

TEST(XmlReader, CommentsCDataAndProcessingInstructions) {
  TXMLDocument Document;
  // "<!---->" is a comment with empty text, and "--" inside a comment does not end it. CDATA ends
  // at the first "]]>", so of the three brackets in "]]]>" the first still belongs to the text.
  LoadInto(Document, "<A><!----><!-- a-b -- c --><![CDATA[x]]y]<&>]]]><?pi x?></A>");
  const TXMLNodes& Children = Document.Root->Children;
  ASSERT_EQ(Children.Count(), 3);  // the processing instruction adds nothing
  EXPECT_EQ(Children.Items(0).NodeType, ndComment);
  EXPECT_EQ(Children.Items(0).Name, "#comment");
  EXPECT_EQ(Children.Items(0).Text, "");
  EXPECT_EQ(Children.Items(1).Text, " a-b -- c ");
  EXPECT_EQ(Children.Items(2).NodeType, ndCData);
  EXPECT_EQ(Children.Items(2).Name, "#cdata");
  EXPECT_EQ(Children.Items(2).Text, "x]]y]<&>]");
}

TEST(XmlReader, AFailedLoadLeavesAUsableDocument) {
  TXMLDocument Document;
  EXPECT_EQ(ErrorOf([&] { LoadInto(Document, "<A><B>1</B><C>"); }), "Fine stream!");
  // What was read completely stays; the element under way is not appended.
  ASSERT_NE(Document.Root, nullptr);
  EXPECT_EQ(Document.Root->Name, "A");
  EXPECT_NE(Document.Root->FindChild("B"), nullptr);
  EXPECT_EQ(Document.Root->FindChild("C"), nullptr);
  LoadInto(Document, "<D>2</D>");
  EXPECT_EQ(Document.Root->Name, "D");
  EXPECT_EQ(Document.Root->FindChild("B"), nullptr);

  // A failure deep inside keeps the children read completely, nothing half-read.
  EXPECT_EQ(ErrorOf([&] { LoadInto(Document, "<N><A>1</A><!--c--><B><C>2</C> <D>"); }), "Fine stream!");
  const TXMLNodes& Read = Document.Root->Children;
  ASSERT_EQ(Read.Count(), 2);
  EXPECT_EQ(Read.Items(0).Name, "A");
  EXPECT_EQ(Read.Items(0).Text, "");
  EXPECT_EQ(Read.Items(1).Name, "#comment");
  EXPECT_EQ(Read.Items(1).Text, "c");
}

TEST(XmlReader, EqualRunsOfBlanksStayTextsOfTheirOwn) {
  TXMLDocument Document;
  // The children are text, B, text, C, text, and the three texts are equal. If the reader let
  // equal texts share storage, editing the first two must still leave the last one untouched.
  LoadInto(Document, "<A>\n\t<B/>\n\t<C/>\n\t</A>");
  TXMLNodes& Children = Document.Root->Children;
  ASSERT_EQ(Children.Count(), 5);
  Children.Items(0).Text = "x";
  Children.Items(2).SetValue("yy");
  EXPECT_EQ(Children.Items(4).Text, "\n\t");
  TStringWriteStream Out;
  Document.SaveToStream(Out);
  EXPECT_EQ(Out.Data, "<A>x<B/>yy<C/>\n\t</A>");
}

TEST(XmlReader, RepeatedNamesStayNamesOfTheirOwn) {
  // Records repeat their element and attribute names; here more distinct
  // names than the reader keeps at hand, differing in their last byte only.
  std::string Xml = "<R>";
  std::vector<std::string> Names;
  // Three rounds of 20 names, "Naa" to "Nat", give 60 elements, so indexes 0, 20 and 40 carry the
  // same name.
  for (int Record = 0; Record < 3; ++Record)
    for (char Last = 'a'; Last < 'a' + 20; ++Last) {
      const std::string Name = std::string("Na") + Last;
      Xml += "<" + Name + " " + Name + "=\"1\"/>";
      Names.push_back(Name);
    }
  Xml += "</R>";
  TXMLDocument Document;
  LoadInto(Document, Xml);
  TXMLNodes& Children = Document.Root->Children;
  ASSERT_EQ(Children.Count(), int(Names.size()));
  for (int I = 0; I < Children.Count(); ++I) {
    EXPECT_EQ(Children.Items(I).Name, Names[size_t(I)]);
    EXPECT_EQ(Children.Items(I).Attributes.Items(0).Name, Names[size_t(I)]);
  }
  // One use of "Naa" is changed as an element name and another as an attribute name. The third, at
  // index 40, has to keep both of its names.
  Children.Items(0).Name = "Renamed";
  Children.Items(20).Attributes.Items(0).Name = "x";
  EXPECT_EQ(Children.Items(40).Name, "Naa");
  EXPECT_EQ(Children.Items(40).Attributes.Items(0).Name, "Naa");
  TStringWriteStream Out;
  Document.SaveToStream(Out);
  // The first 39 bytes reach from the root to the start of the third element. They show the
  // renamed element with its attribute name unchanged, and neighbours that were not touched.
  EXPECT_EQ(Out.Data.substr(0, 39), "<R><Renamed Naa=\"1\"/><Nab Nab=\"1\"/><Nac");
  EXPECT_NE(Out.Data.find("<Naa x=\"1\"/>"), std::string::npos);
}

namespace {

// What /proc/meminfo says is available, in bytes (0 when unknown).
size_t AvailableMemory() {
  std::ifstream Info("/proc/meminfo");
  std::string Key;
  size_t KB = 0;
  while (Info >> Key >> KB)
    if (Key == "MemAvailable:") return KB * 1024;
    else Info.ignore(1 << 10, '\n');
  return 0;
}

}  // namespace

// A text longer than a string holds is refused where it begins, before any
// of it is copied or decoded: the whole load stays near the file's own size.
TEST(XmlReader, TextsTooLongAreRefusedWhereTheyBegin) {
  const size_t Long = size_t(TXMLString::MaxLength) + 1;  // zero bytes, in a hole of the file
  if (AvailableMemory() < 2 * Long + (size_t(1) << 30)) GTEST_SKIP() << "needs about 5 GB of free memory";
  TScratch Dir("xml-long");
  ASSERT_FALSE(Dir.Path.empty());
  const std::string Path = (Dir.Path / "long.xml").string();
  const struct {
    std::string Before, After;
    size_t Offset;
  } Cases[] = {
      {"<A>&amp;", "</A>", 3},  // decoded, one byte shorter: still too long
      {"<A><!--", "--></A>", 7},
      {"<A x=\"", "\"/>", 6},
  };
  rusage Usage{};
  getrusage(RUSAGE_SELF, &Usage);
  const size_t PeakBefore = size_t(Usage.ru_maxrss) * 1024;
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Before);
    const int File = open(Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(File, 0);
    const bool Written = write(File, Case.Before.data(), Case.Before.size()) == ssize_t(Case.Before.size()) &&
                         lseek(File, off_t(Long), SEEK_CUR) >= 0 &&
                         write(File, Case.After.data(), Case.After.size()) == ssize_t(Case.After.size());
    struct stat Status {};
    fstat(File, &Status);
    close(File);
    if (!Written || size_t(Status.st_blocks) * 512 > (size_t(1) << 24))
      GTEST_SKIP() << "the file system here holds no sparse file of 2 GB";
    TXMLDocument Document;
    const TRaised Error = Raised([&] {
      TMemoryStream Stream = TMemoryStream::FromFile(Path);
      Document.LoadFromStream(Stream);
    });
    EXPECT_EQ(Error.Message, "Text too long!");
    EXPECT_EQ(Error.Offset, std::optional<size_t>(Case.Offset));
  }
  // The file is read into memory whole; a copy or a decoding of the text
  // would take as much again.
  getrusage(RUSAGE_SELF, &Usage);
  EXPECT_LT(size_t(Usage.ru_maxrss) * 1024, PeakBefore + Long + Long / 2);
}
