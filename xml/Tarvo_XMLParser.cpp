#include "xml/Tarvo_XMLParser.h"

#include <cstring>

namespace {

[[noreturn]] void Fail(const char* Message) { throw TError(Message); }

bool IsBlank(char C) { return C == ' ' || C == '\t' || C == '\n' || C == '\r'; }

// Every occurrence of From, left to right, without rescanning what was put in.
void ReplaceAll(std::string& S, const char* From, size_t FromLength, char To) {
  size_t Found = S.find(From, 0, FromLength);
  if (Found == std::string::npos) return;
  std::string Out;
  Out.reserve(S.size());
  size_t Done = 0;
  while (Found != std::string::npos) {
    Out.append(S, Done, Found - Done);
    Out.push_back(To);
    Done = Found + FromLength;
    Found = S.find(From, Done, FromLength);
  }
  Out.append(S, Done, std::string::npos);
  S.swap(Out);
}

// Comments and CDATA sections: collects every byte from the "<" on up to the
// terminator Mark Mark ">", which is dropped, then checks and strips Prefix.
void ReadDelimited(TMemoryStream& Stream, std::string& Value, char Mark, const std::string& Prefix,
                   const char* Error) {
  Value.clear();
  for (;;) {
    char C;
    if (!Stream.ReadByte(C)) Fail("Fine stream!");
    if (C == Mark) {
      const size_t After = Stream.GetPosition();
      char D, E;
      if (Stream.ReadByte(D) && D == Mark && Stream.ReadByte(E) && E == '>') break;
      Stream.SetPosition(After);
    }
    Value.push_back(C);
  }
  if (Value.compare(0, Prefix.size(), Prefix) != 0) Fail(Error);
  Value.erase(0, Prefix.size());
}

}  // namespace

size_t CheckIndex(int Index, int Count) {
  if (Index < 0 || Index >= Count) throw TError("List index out of bounds (" + IntToStr(Index) + ")");
  return size_t(Index);
}

// --- Attributes ---

TXMLAttribute* TXMLAttributes::Find(const std::string& Name) const {
  for (const auto& Attribute : List)
    if (Attribute->Name == Name) return Attribute.get();
  return nullptr;
}

std::string TXMLAttributes::GetValue(const std::string& Name) const {
  const TXMLAttribute* Attribute = Find(Name);
  return Attribute ? Attribute->Value : std::string();
}

void TXMLAttributes::SetValue(const std::string& Name, const std::string& Value) {
  if (TXMLAttribute* Attribute = Find(Name)) {
    Attribute->Value = Value;
    return;
  }
  Add(std::unique_ptr<TXMLAttribute>(new TXMLAttribute{Name, Value}));
}

void TXMLAttributes::ParseAttributes(const std::string& Text) { ParseAttributes(Text.data(), Text.size()); }

void TXMLAttributes::ParseAttributes(const char* Text, size_t L) {
  size_t I = 0;  // 0-based: each attribute starts here
  while (I + 1 < L) {
    const char* Found = static_cast<const char*>(std::memchr(Text + I, '=', L - I));
    if (!Found) {
      // Blanks after the last attribute are fine; a bare word is not.
      while (I < L && IsBlank(Text[I])) ++I;
      if (I == L) return;
      Fail("Attribute without value!");
    }
    const size_t Equals = size_t(Found - Text);
    size_t NameFirst = I, NameLast = Equals;
    while (NameFirst < NameLast && IsBlank(Text[NameFirst])) ++NameFirst;
    while (NameLast > NameFirst && IsBlank(Text[NameLast - 1])) --NameLast;
    I = Equals + 1;
    if (I >= L) Fail("Attribute without value!");
    const char Quote = Text[I];
    if (Quote != '"' && Quote != '\'')
      throw TError(std::string("Expected \" or ' as attribute value begin! Found:") + Quote);
    const char* CloseAt = static_cast<const char*>(std::memchr(Text + I + 1, Quote, L - I - 1));
    if (!CloseAt) Fail("Attribute value not closed!");
    const size_t Close = size_t(CloseAt - Text);
    std::unique_ptr<TXMLAttribute> Attribute(new TXMLAttribute);
    Attribute->Name.assign(Text + NameFirst, NameLast - NameFirst);
    Attribute->Value.assign(Text + I + 1, Close - I - 1);
    Add(std::move(Attribute));
    I = Close + 2;  // the closing quote and the separator after it
  }
}

// --- Nodes ---

void TXMLNodes::Add(std::unique_ptr<TXMLNode> Node) {
  if (!Single && List.empty()) {
    Single = std::move(Node);
    return;
  }
  if (Single) {
    List.reserve(8);  // an element with several children usually has many
    List.push_back(std::move(Single));
  }
  List.push_back(std::move(Node));
}

void TXMLNodes::Adopt(std::vector<std::unique_ptr<TXMLNode>>& Read) {
  if (Read.size() == 1 && Count() == 0) {
    Single = std::move(Read[0]);
  } else if (!Read.empty()) {
    // Exactly sized: the reader fills each list once.
    List.reserve(size_t(Count()) + Read.size());
    if (Single) List.push_back(std::move(Single));
    for (std::unique_ptr<TXMLNode>& Node : Read) List.push_back(std::move(Node));
  }
  Read.clear();
}

TXMLNode* TXMLNodes::FindByName(const std::string& Name) const {
  if (List.empty()) return Single && Single->Name == Name ? Single.get() : nullptr;
  for (const auto& Node : List)
    if (Node->Name == Name) return Node.get();
  return nullptr;
}

namespace {

// The names of the kinds other than elements are fixed.
std::string NameOfKind(const std::string& Name, TNodeType NodeType) {
  switch (NodeType) {
    case ndComment: return "#comment";
    case ndText: return "#text";
    case ndCData: return "#cdata";
    default: return Name;
  }
}

// Turns Node into a node of a fixed-name kind; the name is written only when
// it changes, which keeps reading text nodes cheap.
void BecomeKind(TNodeType& Type, std::string& Name, TNodeType NewType, const char* NewName, size_t Length) {
  Type = NewType;
  if (Name.size() != Length || Name.compare(0, Length, NewName, Length) != 0) Name.assign(NewName, Length);
}

}  // namespace

TXMLNode::TXMLNode(const std::string& Name, TNodeType NodeType)
    : NodeType(NodeType), Name(NameOfKind(Name, NodeType)) {}

const std::string& TXMLNode::GetValue() const {
  static const std::string Empty;
  if (NodeType != ndTag) return Text;
  if (Children.Count() == 1 && Children.Items(0).NodeType != ndTag) return Children.Items(0).Text;
  return Empty;
}

void TXMLNode::SetValue(const std::string& Value) {
  if (NodeType != ndTag) {
    Text = Value;
  } else if (Children.Count() == 1 && Children.Items(0).NodeType != ndTag) {
    Children.Items(0).Text = Value;
  } else if (Children.Count() == 0) {
    std::unique_ptr<TXMLNode> Node(new TXMLNode(std::string(), ndText));
    Node->Text = Value;
    Children.Add(std::move(Node));
  } else {
    Fail("Can't put text in a tag without text.");
  }
}

int32_t TXMLNode::GetIntValue() const { return StrToInt(GetValue()); }

void TXMLNode::SetIntValue(int32_t Value) { SetValue(IntToStr(Value)); }

TXMLNode* TXMLNode::FindChild(const std::string& Name) const { return Children.FindByName(Name); }

void TXMLNode::AddChild(const std::string& Name, const std::string& Value) {
  std::unique_ptr<TXMLNode> Node(new TXMLNode(Name, ndTag));
  Node->SetValue(Value);
  Children.Add(std::move(Node));
}

void TXMLNode::AddIntChild(const std::string& Name, int32_t Value) { AddChild(Name, IntToStr(Value)); }

void TXMLNode::FindAll(const std::string& Name, std::vector<TXMLNode*>& List) {
  for (int I = 0; I < Children.Count(); ++I) {
    TXMLNode& Child = Children.Items(I);
    if (Child.Name == Name) List.push_back(&Child);
    Child.FindAll(Name, List);
  }
}

// --- Reading ---

char LastChar(const std::string& S) { return S.empty() ? '\0' : S.back(); }

std::string DecodeEntities(const std::string& S) {
  std::string Out = S;
  if (Out.find('&') == std::string::npos) return Out;
  ReplaceAll(Out, "&apos;", 6, '\'');
  ReplaceAll(Out, "&quot;", 6, '"');
  ReplaceAll(Out, "&gt;", 4, '>');
  ReplaceAll(Out, "&lt;", 4, '<');
  ReplaceAll(Out, "&amp;", 5, '&');
  return Out;
}

namespace {

// One tag as it stands in the stream's bytes, from "<" to ">".
struct TTagSpan {
  const char* Name;
  size_t NameLength;
  const char* AttributeText;  // only when AttributeLength > 0
  size_t AttributeLength;
  TTagKind Kind;
};

// Consumes one tag and locates its parts without copying them.
TTagSpan ReadTagSpan(TMemoryStream& Stream) {
  const std::string& Bytes = Stream.Bytes();
  const size_t Size = Bytes.size();
  const size_t Pos = Stream.GetPosition();
  if (Pos >= Size) Fail("End stream while tag expected!");
  if (Bytes[Pos] != '<') {
    Stream.SetPosition(Pos + 1);
    Fail("No tag while expected!");
  }
  if (Pos + 1 >= Size) {
    Stream.SetPosition(Size);
    Fail("End stream after \"<\"!");
  }
  const char* T = Bytes.data() + Pos + 1;
  const char* End = static_cast<const char*>(std::memchr(T, '>', Size - Pos - 1));
  if (!End) {
    Stream.SetPosition(Size);
    Fail("End stream before finding \">\" !");
  }
  Stream.SetPosition(size_t(End - Bytes.data()) + 1);
  // The tag text proper is T[First, Last).
  size_t First = 0;
  size_t Last = size_t(End - T);
  if (Last == 0) Fail("Empty tag!");
  TTagSpan Tag{};
  Tag.Kind = ttOpen;
  if (T[Last - 1] == '/') {
    Tag.Kind = ttUnique;
    --Last;
  } else if (T[0] == '/') {
    Tag.Kind = ttClose;
    ++First;
  }
  // Only a space ends the name.
  size_t Space = First;
  while (Space < Last && T[Space] != ' ') ++Space;
  Tag.Name = T + First;
  Tag.NameLength = Space - First;
  if (Space + 1 < Last) {
    Tag.AttributeText = T + Space + 1;
    Tag.AttributeLength = Last - Space - 1;
  }
  return Tag;
}

}  // namespace

TWhatsNext WhatsNext(TMemoryStream& Stream) {
  // Nothing is consumed, except that a failure leaves the stream at its end.
  const std::string& Bytes = Stream.Bytes();
  const size_t Size = Bytes.size();
  const size_t Start = Stream.GetPosition();
  if (Start >= Size) Fail("Fine stream!");
  if (Bytes[Start] != '<') return wnText;
  if (Start + 1 >= Size) {
    Stream.SetPosition(Size);
    Fail("Stream end while reading tag!");
  }
  const char C = Bytes[Start + 1];
  if (C == '/') return wnTagClose;
  if (C == '?') return wnSkippable;
  if (C == '!') {
    if (Start + 2 >= Size) {
      Stream.SetPosition(Size);
      Fail("Stream end while reading tag!");
    }
    const char D = Bytes[Start + 2];
    return D == '[' ? wnCData : D == '-' ? wnComment : wnSkippable;
  }
  // The byte right after "<" is passed over, even a ">".
  const char* End =
      Start + 2 < Size ? static_cast<const char*>(std::memchr(Bytes.data() + Start + 2, '>', Size - Start - 2)) : nullptr;
  if (!End) {
    Stream.SetPosition(Size);
    Fail("Stream end while reading tag!");
  }
  return End[-1] == '/' ? wnTagUnique : wnTagOpen;
}

void ReadTagHeader(TMemoryStream& Stream, TTag& Tag) {
  const TTagSpan Span = ReadTagSpan(Stream);
  Tag.Kind = Span.Kind;
  Tag.Name.assign(Span.Name, Span.NameLength);
  Tag.Attributes.reset();
  if (Span.AttributeLength > 0) {
    Tag.Attributes.emplace();
    Tag.Attributes->ParseAttributes(Span.AttributeText, Span.AttributeLength);
  }
}

void TXMLNode::ReadNode(TMemoryStream& Stream) {
  for (;;) {
    switch (WhatsNext(Stream)) {
      case wnComment: ReadComment(Stream); return;
      case wnCData: ReadCData(Stream); return;
      case wnText: ReadText(Stream); return;
      case wnTagOpen:
      case wnTagUnique: ReadTag(Stream); return;
      case wnTagClose: Fail("Close tag in wrong place!");
      case wnSkippable: SkipNode(Stream); break;  // and fill this node from what follows
    }
  }
}

void TXMLNode::ReadTag(TMemoryStream& Stream) {
  // Children are gathered per nesting level in lists reused across
  // siblings, then moved into each element's own list once it is complete.
  TReadLists Lists;
  try {
    ReadElement(Stream, 1, Lists);
  } catch (...) {
    // What this node had read completely stays in it.
    if (Lists.size() > 1) Children.Adopt(Lists[1]);
    throw;
  }
}

void TXMLNode::ReadElement(TMemoryStream& Stream, int Depth, TReadLists& Lists) {
  NodeType = ndTag;
  const TTagSpan Tag = ReadTagSpan(Stream);
  if (Tag.AttributeLength > 0) {
    TXMLAttributes Read;
    Read.ParseAttributes(Tag.AttributeText, Tag.AttributeLength);
    Attributes = std::move(Read);
  }
  Name.assign(Tag.Name, Tag.NameLength);
  if (Tag.Kind == ttClose) Fail("Close tag find in wrong place!");
  if (Tag.Kind == ttUnique) return;
  if (Lists.size() <= size_t(Depth)) Lists.resize(size_t(Depth) + 1);
  for (;;) {
    const TWhatsNext Next = WhatsNext(Stream);
    if (Next == wnSkippable) {
      SkipNode(Stream);
      continue;
    }
    if (Next == wnTagClose) {
      const TTagSpan Close = ReadTagSpan(Stream);
      if (Close.AttributeLength > 0) {
        TXMLAttributes Discarded;  // read for its errors only
        Discarded.ParseAttributes(Close.AttributeText, Close.AttributeLength);
      }
      if (Close.NameLength != Name.size() || std::memcmp(Close.Name, Name.data(), Close.NameLength) != 0)
        Fail("Close tag different from open!");
      break;
    }
    // Appended only once read completely: a failed load leaves no half-read child.
    // Made with the kind it is about to become, so its name is set just once.
    const TNodeType Kind = Next == wnComment ? ndComment : Next == wnCData ? ndCData : Next == wnText ? ndText : ndTag;
    std::unique_ptr<TXMLNode> Child(new TXMLNode(std::string(), Kind));
    switch (Next) {
      case wnComment: Child->ReadComment(Stream); break;
      case wnCData: Child->ReadCData(Stream); break;
      case wnText: Child->ReadText(Stream); break;
      default:
        if (Depth >= MaxNestingDepth) Fail("Tags nested too deep!");
        Child->ReadElement(Stream, Depth + 1, Lists);
        break;
    }
    Lists[size_t(Depth)].push_back(std::move(Child));  // by index: deeper levels may have moved the lists
  }
  Children.Adopt(Lists[size_t(Depth)]);
}

void TXMLNode::ReadComment(TMemoryStream& Stream) {
  BecomeKind(NodeType, Name, ndComment, "#comment", 8);
  ReadDelimited(Stream, Text, '-', "<!--", "Error reading comment!");
}

void TXMLNode::ReadCData(TMemoryStream& Stream) {
  BecomeKind(NodeType, Name, ndCData, "#cdata", 6);
  ReadDelimited(Stream, Text, ']', "<![CDATA[", "Error reading cdata!");
}

void TXMLNode::ReadText(TMemoryStream& Stream) {
  BecomeKind(NodeType, Name, ndText, "#text", 5);
  const std::string& Bytes = Stream.Bytes();
  const size_t Size = Bytes.size();
  const size_t Pos = Stream.GetPosition();
  const char* From = Bytes.data() + Pos;
  const char* End = Pos < Size ? static_cast<const char*>(std::memchr(From, '<', Size - Pos)) : nullptr;
  if (!End) {
    Text.assign(From, Size - Pos);
    Stream.SetPosition(Size);
    Fail("Fine stream!");
  }
  Text.assign(From, size_t(End - From));
  Stream.SetPosition(size_t(End - Bytes.data()));  // the "<" belongs to what follows
  if (Text.find('&') != std::string::npos) Text = DecodeEntities(Text);
}

void TXMLNode::SkipNode(TMemoryStream& Stream) {
  const std::string& Bytes = Stream.Bytes();
  const size_t Size = Bytes.size();
  const size_t Pos = Stream.GetPosition();
  const char* End = Pos < Size ? static_cast<const char*>(std::memchr(Bytes.data() + Pos, '>', Size - Pos)) : nullptr;
  Stream.SetPosition(End ? size_t(End - Bytes.data()) + 1 : Size);
  if (!End) Fail("Fine stream!");
}

// --- Writing ---

std::string EncodeEntities(const std::string& S) {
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
  if (S.empty()) return;
  if (Stream.Write(S.data(), S.size()) < S.size()) Fail("Cannot write to stream!");
}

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
  std::string AttributeText;
  for (int I = 0; I < Attributes.Count(); ++I) {
    const TXMLAttribute& Attribute = Attributes.Items(I);
    char Quote = '"';
    if (Attribute.Value.find('"') != std::string::npos) {
      if (Attribute.Value.find('\'') != std::string::npos) Fail("Attribute value holds both \" and '!");
      Quote = '\'';
    }
    AttributeText += ' ';
    AttributeText += Attribute.Name;
    AttributeText += '=';
    AttributeText += Quote;
    AttributeText += Attribute.Value;
    AttributeText += Quote;
  }
  if (Children.Count() > 0) {
    WriteString(Stream, "<" + Name + AttributeText + ">");
    for (int I = 0; I < Children.Count(); ++I) Children.Items(I).WriteNode(Stream);
    WriteString(Stream, "</" + Name + ">");
  } else {
    WriteString(Stream, "<" + Name + AttributeText + "/>");
  }
}

void TXMLNode::WriteComment(TWriteStream& Stream) const { WriteString(Stream, "<!--" + GetValue() + "-->"); }

void TXMLNode::WriteText(TWriteStream& Stream) const { WriteString(Stream, EncodeEntities(GetValue())); }

void TXMLNode::WriteCData(TWriteStream& Stream) const { WriteString(Stream, "<![CDATA[" + GetValue() + "]]>"); }

// --- Document ---

TXMLDocument::TXMLDocument() : Root(new TXMLNode("Main", ndTag)) {}

void TXMLDocument::LoadFromStream(TMemoryStream& Stream) {
  Root.reset();
  Root.reset(new TXMLNode(std::string(), ndText));
  // Whatever comes before the first element is read into the root in turn.
  while (Root->NodeType != ndTag) Root->ReadNode(Stream);
}

void TXMLDocument::LoadFromFile(const std::string& FileName) {
  TMemoryStream Stream = TMemoryStream::FromFile(FileName);
  LoadFromStream(Stream);
}

void TXMLDocument::SaveToStream(TWriteStream& Stream) const { Root->WriteNode(Stream); }

void TXMLDocument::SaveToFile(const std::string& FileName) const {
  TFileWriteStream Stream(FileName);
  SaveToStream(Stream);
  Stream.Close();
}

TXMLNode* TXMLDocument::FindRoot(const std::string& Name) const { return Root->Name == Name ? Root.get() : nullptr; }
