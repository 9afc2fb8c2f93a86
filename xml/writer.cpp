// The writer: a tree as compact XML text. It adds no declaration, line
// breaks or indentation of its own: whatever layout a document has lies in
// its "#text" nodes.
#include "xml/Tarvo_XMLParser.h"

namespace {

[[noreturn]] void Fail(const char* Message) { throw TError(Message); }

}  // namespace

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

void WriteString(TWriteStream& Stream, const std::string& S) {
  // An empty text node therefore leaves no trace in the output, and the stream gets no zero-length
  // write.
  if (S.empty()) return;
  // A short count is final: there is no retry, and the bytes already taken stay in the stream.
  if (Stream.Write(S.data(), S.size()) < S.size()) Fail("Cannot write to stream!");
}

namespace {

std::string Concat(std::initializer_list<std::string_view> Parts) {
  std::string Out;
  for (const std::string_view Part : Parts) Out.append(Part.data(), Part.size());
  return Out;
}

}  // namespace

void TXMLNode::WriteNode(TWriteStream& Stream) const {
  switch (NodeType) {
    case ndTag: WriteTag(Stream); break;
    case ndComment: WriteComment(Stream); break;
    case ndText: WriteText(Stream); break;
    case ndCData: WriteCData(Stream); break;
  }
}

void TXMLNode::WriteTag(TWriteStream& Stream) const {
  // Values go out verbatim; one holding a double quote goes between
  // apostrophes so that it reads back.
  std::string Open = Concat({"<", Name});
  // The whole start tag is gathered in Open first, so a value that fails below leaves no part of
  // this tag in the stream, though its ancestors' start tags are already out.
  for (int I = 0; I < Attributes.Count(); ++I) {
    const TXMLAttribute& Attribute = Attributes.Items(I);
    const std::string_view Value = Attribute.Value;
    char Quote = '"';
    if (Value.find('"') != std::string_view::npos) {
      if (Value.find('\'') != std::string_view::npos) Fail("Attribute value holds both \" and '!");
      Quote = '\'';
    }
    const std::string_view QuoteText(&Quote, 1);
    Open += Concat({" ", Attribute.Name, "=", QuoteText, Value, QuoteText});
  }
  // Counts children, not output: a lone empty text node still gives <a></a>, while no children
  // gives <a/>.
  if (Children.Count() > 0) {
    WriteString(Stream, Open + ">");
    // Recurses once per level, so stack use grows with the depth of the tree.
    for (int I = 0; I < Children.Count(); ++I) Children.Items(I).WriteNode(Stream);
    WriteString(Stream, Concat({"</", Name, ">"}));
  } else {
    WriteString(Stream, Open + "/>");
  }
}

void TXMLNode::WriteComment(TWriteStream& Stream) const { WriteString(Stream, Concat({"<!--", GetValue(), "-->"})); }

void TXMLNode::WriteText(TWriteStream& Stream) const { WriteString(Stream, EncodeEntities(GetValue())); }

void TXMLNode::WriteCData(TWriteStream& Stream) const {
  WriteString(Stream, Concat({"<![CDATA[", GetValue(), "]]>"}));
}

void TXMLDocument::SaveToStream(TWriteStream& Stream) const { Root->WriteNode(Stream); }

void TXMLDocument::SaveToFile(const std::string& FileName) const {
  TFileWriteStream Stream(FileName);
  SaveToStream(Stream);
  // Buffered bytes may fail only here; the destructor would close the file too, but ignores that
  // error.
  Stream.Close();
}
