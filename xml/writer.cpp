// The writer: a tree as compact XML text. It adds no declaration, line
// breaks or indentation of its own: whatever layout a document has lies in
// its "#text" nodes.
#include "xml/Tarvo_XMLParser.h"

namespace {

[[noreturn]] void Fail(const char* Message) { throw TError(Message); }

// Works byte by byte, so the bytes of a multi-byte UTF-8 character pass through unchanged: a<b
// becomes a&lt;b. Within this writer only text nodes go through it.
std::string EncodeEntities(std::string_view S) {
  std::string Out;
  Out.reserve(S.size());
  for (const char C : S) {
    switch (C) {
      case '&': Out += "&amp;"; break;
      case '<': Out += "&lt;"; break;
      case '>': Out += "&gt;"; break;
      case '"': Out += "&quot;"; break;
      case '\'': Out += "&apos;"; break;
      default: Out.push_back(C); break;
    }
  }
  return Out;
}

std::string Concat(std::initializer_list<std::string_view> Parts) {
  std::string Out;
  for (const std::string_view Part : Parts) Out.append(Part.data(), Part.size());
  return Out;
}

void WriteNode(TWriteStream& Stream, const TXMLNode& Node);

void WriteTag(TWriteStream& Stream, const TXMLNode& Node) {
  // Values go out verbatim; one holding a double quote goes between
  // apostrophes so that it reads back.
  std::string Open = Concat({"<", Node.Name});
  for (int I = 0; I < Node.Attributes.Count(); ++I) {
    const TXMLAttribute& Attribute = Node.Attributes.Items(I);
    const std::string_view Value = Attribute.Value;
    char Quote = '"';
    if (Value.find('"') != std::string_view::npos) {
      if (Value.find('\'') != std::string_view::npos) Fail("Attribute value holds both \" and '!");
      Quote = '\'';
    }
    const std::string_view QuoteText(&Quote, 1);
    Open += Concat({" ", Attribute.Name, "=", QuoteText, Value, QuoteText});
  }
  if (Node.Children.Count() > 0) {
    WriteString(Stream, Open + ">");
    for (int I = 0; I < Node.Children.Count(); ++I) WriteNode(Stream, Node.Children.Items(I));
    WriteString(Stream, Concat({"</", Node.Name, ">"}));
  } else {
    WriteString(Stream, Open + "/>");
  }
}

void WriteNode(TWriteStream& Stream, const TXMLNode& Node) {
  switch (Node.NodeType) {
    case ndTag: WriteTag(Stream, Node); break;
    case ndComment: WriteString(Stream, Concat({"<!--", Node.GetValue(), "-->"})); break;
    case ndText: WriteString(Stream, EncodeEntities(Node.GetValue())); break;
    case ndCData: WriteString(Stream, Concat({"<![CDATA[", Node.GetValue(), "]]>"})); break;
  }
}

}  // namespace

void TXMLDocument::SaveToStream(TWriteStream& Stream) const { WriteNode(Stream, *Root); }
