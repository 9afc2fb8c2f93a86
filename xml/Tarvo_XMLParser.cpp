#include "xml/Tarvo_XMLParser.h"

namespace {

[[noreturn]] void Fail(const char* Message) { throw TError(Message); }

bool IsBlank(char C) { return C == ' ' || C == '\t' || C == '\n' || C == '\r'; }

std::string Trim(const std::string& S, size_t First, size_t Last) {
  while (First < Last && IsBlank(S[First])) ++First;
  while (Last > First && IsBlank(S[Last - 1])) --Last;
  return S.substr(First, Last - First);
}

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

void TXMLAttributes::ParseAttributes(const std::string& Text) {
  const size_t L = Text.size();
  size_t I = 0;  // 0-based: each attribute starts here
  while (I + 1 < L) {
    const size_t Equals = Text.find('=', I);
    if (Equals == std::string::npos) {
      // Blanks after the last attribute are fine; a bare word is not.
      while (I < L && IsBlank(Text[I])) ++I;
      if (I == L) return;
      Fail("Attribute without value!");
    }
    std::string Name = Trim(Text, I, Equals);
    I = Equals + 1;
    if (I >= L) Fail("Attribute without value!");
    const char Quote = Text[I];
    if (Quote != '"' && Quote != '\'')
      throw TError(std::string("Expected \" or ' as attribute value begin! Found:") + Quote);
    const size_t Close = Text.find(Quote, I + 1);
    if (Close == std::string::npos) Fail("Attribute value not closed!");
    Add(std::unique_ptr<TXMLAttribute>(new TXMLAttribute{std::move(Name), Text.substr(I + 1, Close - I - 1)}));
    I = Close + 2;  // the closing quote and the separator after it
  }
}

// --- Nodes ---

TXMLNode* TXMLNodes::FindByName(const std::string& Name) const {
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

std::string TXMLNode::GetValue() const {
  if (NodeType != ndTag) return Text;
  if (Children.Count() == 1 && Children.Items(0).NodeType != ndTag) return Children.Items(0).Text;
  return std::string();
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

TWhatsNext WhatsNext(TMemoryStream& Stream) {
  const size_t Start = Stream.GetPosition();
  TWhatsNext Result;
  char C;
  if (!Stream.ReadByte(C)) Fail("Fine stream!");
  if (C != '<') {
    Result = wnText;
  } else {
    if (!Stream.ReadByte(C)) Fail("Stream end while reading tag!");
    if (C == '/') {
      Result = wnTagClose;
    } else if (C == '?') {
      Result = wnSkippable;
    } else if (C == '!') {
      if (!Stream.ReadByte(C)) Fail("Stream end while reading tag!");
      Result = C == '[' ? wnCData : C == '-' ? wnComment : wnSkippable;
    } else {
      // The byte right after "<" is passed over, even a ">".
      char Previous = C;
      for (;;) {
        if (!Stream.ReadByte(C)) Fail("Stream end while reading tag!");
        if (C == '>') break;
        Previous = C;
      }
      Result = Previous == '/' ? wnTagUnique : wnTagOpen;
    }
  }
  Stream.SetPosition(Start);
  return Result;
}

void ReadTagHeader(TMemoryStream& Stream, TTag& Tag) {
  char C;
  if (!Stream.ReadByte(C)) Fail("End stream while tag expected!");
  if (C != '<') Fail("No tag while expected!");
  if (!Stream.ReadByte(C)) Fail("End stream after \"<\"!");
  std::string T;
  while (C != '>') {
    T.push_back(C);
    if (!Stream.ReadByte(C)) Fail("End stream before finding \">\" !");
  }
  if (T.empty()) Fail("Empty tag!");
  // The tag text proper is T[First, Last).
  size_t First = 0;
  size_t Last = T.size();
  Tag.Kind = ttOpen;
  if (LastChar(T) == '/') {
    Tag.Kind = ttUnique;
    --Last;
  } else if (T[0] == '/') {
    Tag.Kind = ttClose;
    ++First;
  }
  // Only a space ends the name.
  size_t Space = First;
  while (Space < Last && T[Space] != ' ') ++Space;
  Tag.Name.assign(T, First, Space - First);
  Tag.Attributes.reset();
  if (Space + 1 < Last) {
    Tag.Attributes.emplace();
    Tag.Attributes->ParseAttributes(T.substr(Space + 1, Last - Space - 1));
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

void TXMLNode::ReadTag(TMemoryStream& Stream) { ReadElement(Stream, 1); }

void TXMLNode::ReadElement(TMemoryStream& Stream, int Depth) {
  NodeType = ndTag;
  TTag Tag;
  ReadTagHeader(Stream, Tag);
  if (Tag.Attributes) Attributes = std::move(*Tag.Attributes);
  Name = std::move(Tag.Name);
  if (Tag.Kind == ttClose) Fail("Close tag find in wrong place!");
  if (Tag.Kind == ttUnique) return;
  for (;;) {
    const TWhatsNext Next = WhatsNext(Stream);
    if (Next == wnSkippable) {
      SkipNode(Stream);
      continue;
    }
    if (Next == wnTagClose) {
      TTag Close;
      ReadTagHeader(Stream, Close);
      if (Close.Name != Name) Fail("Close tag different from open!");
      return;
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
        Child->ReadElement(Stream, Depth + 1);
        break;
    }
    Children.Add(std::move(Child));
  }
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
  Text.clear();
  char C;
  for (;;) {
    if (!Stream.ReadByte(C)) Fail("Fine stream!");
    if (C == '<') break;
    Text.push_back(C);
  }
  Stream.SetPosition(Stream.GetPosition() - 1);  // the "<" belongs to what follows
  if (Text.find('&') != std::string::npos) Text = DecodeEntities(Text);
}

void TXMLNode::SkipNode(TMemoryStream& Stream) {
  char C;
  do {
    if (!Stream.ReadByte(C)) Fail("Fine stream!");
  } while (C != '>');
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
