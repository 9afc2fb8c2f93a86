#include <gtest/gtest.h>

#include "tests/error_of.h"
#include "xml/Tarvo_XMLParser.h"

namespace {

// Callers pass an empty Name for text, comment and CDATA nodes, since the constructor gives those
// kinds a fixed name. Text is set afterwards because the constructor takes only name and type.
std::unique_ptr<TXMLNode> NewNode(const std::string& Name, TNodeType Type, const std::string& Text = "") {
  std::unique_ptr<TXMLNode> Node(new TXMLNode(Name, Type));
  Node->Text = Text;
  return Node;
}

}  // namespace

TEST(XmlModel, NewDocumentHasAnEmptyMainRoot) {
  TXMLDocument Document;
  ASSERT_NE(Document.Root, nullptr);
  EXPECT_EQ(Document.Root->Name, "Main");
  EXPECT_EQ(Document.Root->NodeType, ndTag);
  EXPECT_EQ(Document.Root->Attributes.Count(), 0);
  EXPECT_EQ(Document.Root->Children.Count(), 0);
  EXPECT_EQ(Document.Root->GetValue(), "");
}

TEST(XmlModel, NodeKindsNameThemselves) {
  EXPECT_EQ(TXMLNode("X", ndTag).Name, "X");
  EXPECT_EQ(TXMLNode("X", ndComment).Name, "#comment");
  EXPECT_EQ(TXMLNode("X", ndText).Name, "#text");
  EXPECT_EQ(TXMLNode("X", ndCData).Name, "#cdata");
  // The name passed for a text node is dropped; it does not end up as its text.
  EXPECT_EQ(TXMLNode("X", ndText).Text, "");
}

TEST(XmlModel, SetValueAddsOneTextChildThenReusesIt) {
  TXMLNode Node("A", ndTag);
  Node.SetValue("one");
  ASSERT_EQ(Node.Children.Count(), 1);
  EXPECT_EQ(Node.Children.Items(0).Name, "#text");
  Node.SetValue("two");
  ASSERT_EQ(Node.Children.Count(), 1);
  EXPECT_EQ(Node.GetValue(), "two");
  Node.SetValue("-42");
  EXPECT_EQ(Node.GetValue(), "-42");
  EXPECT_EQ(Node.GetIntValue(), -42);

  TXMLNode Text("", ndText);
  Text.SetValue("t");
  EXPECT_EQ(Text.Text, "t");
  EXPECT_EQ(Text.GetValue(), "t");
}

TEST(XmlModel, SetValueRefusesElementsWithoutASingleTextChild) {
  TXMLNode Mixed("A", ndTag);
  Mixed.Children.Add(NewNode("", ndText, "a"));
  Mixed.Children.Add(NewNode("", ndComment, "c"));
  Mixed.Children.Add(NewNode("", ndText, "b"));
  TXMLNode Parent("P", ndTag);
  Parent.AddChild("C", "1");
  for (TXMLNode* Node : {&Mixed, &Parent}) {
    const int Count = Node->Children.Count();
    EXPECT_EQ(ErrorOf([&] { Node->SetValue("1"); }), "Can't put text in a tag without text.");
    EXPECT_EQ(Node->Children.Count(), Count);
    EXPECT_EQ(Node->GetValue(), "");
  }
  EXPECT_EQ(Mixed.Children.Items(0).Text, "a");
}

TEST(XmlModel, GetValueOfASingleNonElementChild) {
  TXMLNode Node("A", ndTag);
  // A comment that is the only child counts as the value, just as text does.
  Node.Children.Add(NewNode("", ndComment, "note"));
  EXPECT_EQ(Node.GetValue(), "note");
  TXMLNode CData("A", ndTag);
  CData.Children.Add(NewNode("", ndCData, "raw"));
  EXPECT_EQ(CData.GetValue(), "raw");
}

TEST(XmlModel, FindChildIsExactAndShallow) {
  TXMLNode Root("R", ndTag);
  Root.AddChild("NAME", "first");
  Root.AddChild("NAME", "second");
  Root.AddChild("OUTER", "");
  // With several children of one name the first one is returned.
  EXPECT_EQ(Root.FindChild("NAME")->GetValue(), "first");
  EXPECT_EQ(Root.FindChild("name"), nullptr);
  EXPECT_EQ(Root.FindChild("NAME "), nullptr);
  EXPECT_EQ(Root.FindChild("#text"), nullptr);
  // AddChild made a text node even for "", and it can be found by its fixed name one level down.
  EXPECT_EQ(Root.FindChild("OUTER")->FindChild("#text")->Text, "");
  // Turns that text node into an element in place, which gives Root a grandchild named INNER.
  Root.FindChild("OUTER")->Children.Items(0).NodeType = ndTag;
  Root.FindChild("OUTER")->Children.Items(0).Name = "INNER";
  EXPECT_EQ(Root.FindChild("INNER"), nullptr);  // grandchildren are not searched
}

TEST(XmlModel, AddChildGivesATextChildEvenWhenEmpty) {
  TXMLNode Root("R", ndTag);
  Root.AddChild("E", "");
  Root.AddIntChild("N", -7);
  TXMLNode& Empty = Root.Children.Items(0);
  // A child is there even for empty text, whereas a fresh element has none.
  ASSERT_EQ(Empty.Children.Count(), 1);
  EXPECT_EQ(Empty.Children.Items(0).NodeType, ndText);
  EXPECT_EQ(Empty.Children.Items(0).Text, "");
  EXPECT_EQ(Root.FindChild("N")->GetIntValue(), -7);
}

TEST(XmlModel, AttributeLookups) {
  TXMLAttributes Built;
  EXPECT_EQ(Built.Find("a"), nullptr);
  EXPECT_EQ(Built.GetValue("a"), "");
  Built.SetValue("a", "1");
  EXPECT_EQ(Built.GetValue("a"), "1");

  // A document may name an attribute twice: the first one counts.
  TXMLDocument Document;
  TMemoryStream Stream("<A a=\"1\" a=\"2\"/>");
  Document.LoadFromStream(Stream);
  TXMLAttributes& Attributes = Document.Root->Attributes;
  EXPECT_EQ(Attributes.GetValue("a"), "1");
  Attributes.SetValue("a", "3");  // changes the first, appends nothing
  ASSERT_EQ(Attributes.Count(), 2);
  EXPECT_EQ(Attributes.Items(0).Value, "3");
  EXPECT_EQ(Attributes.Items(1).Value, "2");
  EXPECT_EQ(Attributes.GetValue("A"), "");
}

TEST(XmlModel, GetIntValueUsesTheIntegerConversion) {
  // Value is not looked at in rows that are not Valid. " 7 " is refused for the blank after the
  // digit, as the one before it is allowed.
  const struct {
    std::string Text;
    bool Valid;
    int32_t Value;
  } Cases[] = {{"12", true, 12}, {"-3", true, -3}, {"$ff", true, 255}, {"", false, 0}, {"1.5", false, 0}, {" 7 ", false, 0}};
  for (const auto& Case : Cases) {
    TXMLNode Node("A", ndTag);
    Node.SetValue(Case.Text);
    if (Case.Valid) {
      EXPECT_EQ(Node.GetIntValue(), Case.Value) << Case.Text;
      continue;
    }
    EXPECT_EQ(ErrorOf([&] { Node.GetIntValue(); }), "\"" + Case.Text + "\" is an invalid integer");
  }
}

TEST(XmlModel, IndexOutsideAListFails) {
  TXMLNode Node("A", ndTag);
  Node.AddChild("B", "");
  // With one child only index 0 is valid; negative indexes are refused as well.
  EXPECT_THROW(Node.Children.Items(1), TError);
  EXPECT_THROW(Node.Children.Items(-1), TError);
  EXPECT_THROW(Node.Attributes.Items(0), TError);
  EXPECT_EQ(ErrorOf([&] { Node.Children.Items(5); }), "List index out of bounds (5)");
}

// A pointer to an attribute stays good while the attribute is in its list,
// however much the list grows after it: in a document read and in a list
// built in memory.
TEST(XmlModel, AttributesKeepTheirAddressesAndIdentity) {
  TXMLDocument Read;
  TMemoryStream Stream("<A id=\"7\" b='2'/>");
  Read.LoadFromStream(Stream);
  TXMLAttributes Built;
  Built.SetValue("id", "7");
  for (TXMLAttributes* Attributes : {&Read.Root->Attributes, &Built}) {
    TXMLAttribute* Found = Attributes->Find("id");
    ASSERT_NE(Found, nullptr);
    for (int I = 0; I < 1000; ++I) Attributes->SetValue("n" + IntToStr(I), "v");
    EXPECT_EQ(Found->Name, "id");
    EXPECT_EQ(Found->Value, "7");
    EXPECT_EQ(Attributes->Find("id"), Found);
    EXPECT_EQ(&Attributes->Items(0), Found);
    EXPECT_EQ(Attributes->Items(Attributes->Count() - 1).Name, "n999");
  }
}
