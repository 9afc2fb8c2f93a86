#include "xml/Tarvo_XMLParser.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <new>
#include <ostream>

namespace {

[[noreturn]] void Fail(const char* Message) { throw TError(Message); }
// A fault of the input at byte Offset of the stream.
[[noreturn]] void Fail(const char* Message, size_t Offset) { throw TError(Message, Offset); }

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
  const size_t Start = Stream.GetPosition();
  Value.clear();
  for (;;) {
    char C;
    if (!Stream.ReadByte(C)) Fail("Fine stream!", Stream.GetPosition());
    if (C == Mark) {
      const size_t After = Stream.GetPosition();
      char D, E;
      if (Stream.ReadByte(D) && D == Mark && Stream.ReadByte(E) && E == '>') break;
      Stream.SetPosition(After);
    }
    Value.push_back(C);
  }
  if (Value.compare(0, Prefix.size(), Prefix) != 0) Fail(Error, Start);
  Value.erase(0, Prefix.size());
}

}  // namespace

size_t CheckIndex(int Index, int Count) {
  if (Index < 0 || Index >= Count) throw TError("List index out of bounds (" + IntToStr(Index) + ")");
  return size_t(Index);
}

// --- Strings ---

namespace {

// A text laid out as TXMLString::Lay does, for strings that never change.
template <size_t N>
struct TFixedText {
  uint32_t Head;
  char Bytes[N];
};
static_assert(offsetof(TFixedText<1>, Bytes) == TXMLString::HeadSize, "the bytes follow the head");

constexpr TFixedText<1> EmptyText{0, ""};
constexpr TFixedText<9> CommentName{8, "#comment"};
constexpr TFixedText<6> TextName{5, "#text"};
constexpr TFixedText<7> CDataName{6, "#cdata"};

}  // namespace

const char* TXMLString::Empty() { return EmptyText.Bytes; }

TXMLString& TXMLString::operator=(TXMLString&& Other) noexcept {
  if (this != &Other) {
    Free();
    Data = Other.Data;
    Other.Data = Empty();
  }
  return *this;
}

const char* TXMLString::Lay(char* At, const char* Bytes, size_t Length) {
  if (Length > MaxLength) throw TError("Text too long!");
  const uint32_t Head = uint32_t(Length);
  std::memcpy(At, &Head, HeadSize);
  if (Length > 0) std::memcpy(At + HeadSize, Bytes, Length);
  return At + HeadSize;
}

TXMLString TXMLString::View(const char* Laid) {
  TXMLString S;
  S.Data = Laid;
  return S;
}

void TXMLString::Assign(const char* Bytes, size_t Count) {
  if (Count > MaxLength) throw TError("Text too long!");
  const char* Copy = Empty();
  if (Count > 0) {
    char* Own = new char[HeadSize + Count];
    Copy = Lay(Own, Bytes, Count);
    const uint32_t Head = uint32_t(Count) | ~uint32_t(MaxLength);
    std::memcpy(Own, &Head, HeadSize);
  }
  Free();
  Data = Copy;
}

bool operator==(const TXMLString& A, const TXMLString& B) { return std::string_view(A) == std::string_view(B); }

std::ostream& operator<<(std::ostream& Out, const TXMLString& S) { return Out << std::string_view(S); }

// --- Blocks ---

namespace {

// Blocks of documents that are gone, kept for the next one: loading one file
// after another then reuses memory already in place instead of faulting
// fresh pages in each time. Process-wide (documents may be read on any
// thread), holding at most SpareLimit blocks: the largest document read so
// far, up to 16 MB.
class TSpareBlocks {
 public:
  static constexpr size_t BlockSize = size_t(1) << 18;
  static constexpr size_t SpareLimit = 64;

  char* Take() {
    {
      std::lock_guard<std::mutex> Lock(Guard);
      if (!Blocks.empty()) {
        char* Block = Blocks.back();
        Blocks.pop_back();
        return Block;
      }
    }
    return new char[BlockSize];
  }
  size_t Bytes() {
    std::lock_guard<std::mutex> Lock(Guard);
    return Blocks.size() * BlockSize;
  }
  void Give(char* Block) {
    {
      std::lock_guard<std::mutex> Lock(Guard);
      if (Blocks.size() < SpareLimit) {
        Blocks.push_back(Block);
        return;
      }
    }
    delete[] Block;
  }

 private:
  std::mutex Guard;
  std::vector<char*> Blocks;
};

// Never destroyed, so that a document destroyed late in the program's exit
// still finds it.
TSpareBlocks& SpareBlocks() {
  static TSpareBlocks* const Spare = new TSpareBlocks;
  return *Spare;
}

}  // namespace

size_t SpareXMLBlockBytes() { return SpareBlocks().Bytes(); }

// Memory for one document's nodes, lists and texts, handed out from large
// blocks: objects from the front of a block, text bytes from its back.
// Nothing is freed before the blocks themselves.
class TXMLArena {
 public:
  TXMLArena() = default;
  TXMLArena(const TXMLArena&) = delete;
  TXMLArena& operator=(const TXMLArena&) = delete;
  ~TXMLArena() {
    for (const TBlock& Block : Blocks)
      if (Block.Size == TSpareBlocks::BlockSize)
        SpareBlocks().Give(Block.Bytes);
      else
        delete[] Block.Bytes;
  }

  void* Objects(size_t Size) {
    Size = (Size + 7) & ~size_t(7);
    if (Size > size_t(Back - Front)) NewBlock(Size);
    void* At = Front;
    Front += Size;
    return At;
  }
  // A copy laid out for TXMLString::View.
  const char* Copy(const char* Bytes, size_t Length) {
    if (Length == 0) return TXMLString().data();
    if (Length > TXMLString::MaxLength) throw TError("Text too long!");
    const size_t Size = TXMLString::HeadSize + Length;
    if (Size > size_t(Back - Front)) NewBlock(Size);
    Back -= Size;
    return TXMLString::Lay(Back, Bytes, Length);
  }

 private:
  struct TBlock {
    char* Bytes;
    size_t Size;
  };
  void NewBlock(size_t AtLeast) {
    // A piece larger than a block (a long text) gets one of its own.
    const size_t Size = std::max(TSpareBlocks::BlockSize, (AtLeast + 7) & ~size_t(7));
    Blocks.reserve(Blocks.size() + 1);
    char* Bytes = Size == TSpareBlocks::BlockSize ? SpareBlocks().Take() : new char[Size];
    Blocks.push_back(TBlock{Bytes, Size});
    Front = Bytes;
    Back = Front + Size;
  }
  std::vector<TBlock> Blocks;
  char* Front = nullptr;
  char* Back = nullptr;
};

namespace {

// The attribute text of a tag, one attribute at a time: Found(Name, Value)
// with the name trimmed and the value verbatim. Text begins at byte Offset of
// the input, so that an error says where in it the fault lies.
template <class F>
void ScanAttributes(const char* Text, size_t L, size_t Offset, F&& Found) {
  size_t I = 0;  // 0-based: each attribute starts here
  while (I + 1 < L) {
    const char* Equals = static_cast<const char*>(std::memchr(Text + I, '=', L - I));
    if (!Equals) {
      // Blanks after the last attribute are fine; a bare word is not.
      while (I < L && IsBlank(Text[I])) ++I;
      if (I == L) return;
      Fail("Attribute without value!", Offset + I);
    }
    const char* NameFirst = Text + I;
    const char* NameLast = Equals;
    while (NameFirst < NameLast && IsBlank(*NameFirst)) ++NameFirst;
    while (NameLast > NameFirst && IsBlank(NameLast[-1])) --NameLast;
    I = size_t(Equals - Text) + 1;
    if (I >= L) Fail("Attribute without value!", Offset + I);
    const char Quote = Text[I];
    if (Quote != '"' && Quote != '\'')
      throw TError(std::string("Expected \" or ' as attribute value begin! Found:") + Quote, Offset + I);
    const char* Close = static_cast<const char*>(std::memchr(Text + I + 1, Quote, L - I - 1));
    if (!Close) Fail("Attribute value not closed!", Offset + I);
    Found(std::string_view(NameFirst, size_t(NameLast - NameFirst)),
          std::string_view(Text + I + 1, size_t(Close - Text) - I - 1));
    I = size_t(Close - Text) + 2;  // the closing quote and the one byte after it
  }
}

}  // namespace

// --- Attributes ---

void TXMLAttributes::Add(std::unique_ptr<TXMLAttribute> Attribute) { List.Append(std::move(*Attribute)); }

TXMLAttribute* TXMLAttributes::Find(std::string_view Name) const {
  TXMLAttribute* Entries = List.Items();
  for (uint32_t I = 0; I < List.Size(); ++I)
    if (std::string_view(Entries[I].Name) == Name) return &Entries[I];
  return nullptr;
}

std::string_view TXMLAttributes::GetValue(std::string_view Name) const {
  const TXMLAttribute* Attribute = Find(Name);
  return Attribute ? std::string_view(Attribute->Value) : std::string_view();
}

void TXMLAttributes::SetValue(std::string_view Name, std::string_view Value) {
  if (TXMLAttribute* Attribute = Find(Name)) {
    Attribute->Value = Value;
    return;
  }
  List.Append(TXMLAttribute{Name, Value});
}

void TXMLAttributes::ParseAttributes(const std::string& Text) { ParseAttributes(Text.data(), Text.size()); }

void TXMLAttributes::ParseAttributes(const char* Text, size_t L, size_t Offset) {
  ScanAttributes(Text, L, Offset,
                 [this](std::string_view Name, std::string_view Value) { List.Append(TXMLAttribute{Name, Value}); });
}

// --- Nodes ---

// Releases a node however it was made.
struct TXMLNodeDiscard {
  void operator()(TXMLNode* Node) const {
    if (Node->InBlocks)
      Node->~TXMLNode();
    else
      delete Node;
  }
};

TXMLNodes::~TXMLNodes() {
  TXMLNode** Entries = List.Items();
  for (uint32_t I = 0; I < List.Size(); ++I) TXMLNodeDiscard()(Entries[I]);
}

void TXMLNodes::Add(std::unique_ptr<TXMLNode> Node) {
  List.Append(Node.get());
  Node.release();
}

TXMLNode* TXMLNodes::FindByName(std::string_view Name) const {
  TXMLNode** Entries = List.Items();
  for (uint32_t I = 0; I < List.Size(); ++I)
    if (std::string_view(Entries[I]->Name) == Name) return Entries[I];
  return nullptr;
}

namespace {

// The fixed names of the kinds other than elements.
TXMLString NameOfKind(TNodeType NodeType) {
  switch (NodeType) {
    case ndComment: return TXMLString::View(CommentName.Bytes);
    case ndText: return TXMLString::View(TextName.Bytes);
    case ndCData: return TXMLString::View(CDataName.Bytes);
    default: return TXMLString();
  }
}

}  // namespace

namespace {

// Room in front of a node made with new: its blocks, aligned as new aligns.
constexpr size_t NodeHeader = alignof(std::max_align_t);
static_assert(sizeof(TXMLArena*) <= NodeHeader, "the header holds a pointer");

TXMLArena*& BlocksOf(void* Node) { return *reinterpret_cast<TXMLArena**>(static_cast<char*>(Node) - NodeHeader); }

}  // namespace

void* TXMLNode::operator new(size_t Size) {
  void* Node = static_cast<char*>(::operator new(NodeHeader + Size)) + NodeHeader;
  BlocksOf(Node) = nullptr;
  return Node;
}

void TXMLNode::operator delete(void* Node) {
  if (!Node) return;
  TXMLArena* Blocks = BlocksOf(Node);
  ::operator delete(static_cast<char*>(Node) - NodeHeader);
  delete Blocks;
}

TXMLNode::TXMLNode(const std::string& Name, TNodeType NodeType)
    : NodeType(NodeType), Name(NodeType == ndTag ? TXMLString(Name) : NameOfKind(NodeType)) {}

std::string_view TXMLNode::GetValue() const {
  if (NodeType != ndTag) return Text;
  if (Children.Count() == 1 && Children.Items(0).NodeType != ndTag) return Children.Items(0).Text;
  return std::string_view();
}

void TXMLNode::SetValue(std::string_view Value) {
  if (NodeType != ndTag) {
    Text = Value;
  } else if (Children.Count() == 1 && Children.Items(0).NodeType != ndTag) {
    Children.Items(0).Text = Value;
  } else if (Children.Count() == 0) {
    std::unique_ptr<TXMLNode> Node(new TXMLNode(ndText, NameOfKind(ndText)));
    Node->Text = Value;
    Children.Add(std::move(Node));
  } else {
    Fail("Can't put text in a tag without text.");
  }
}

int32_t TXMLNode::GetIntValue() const { return StrToInt(GetValue()); }

void TXMLNode::SetIntValue(int32_t Value) { SetValue(IntToStr(Value)); }

TXMLNode* TXMLNode::FindChild(std::string_view Name) const { return Children.FindByName(Name); }

void TXMLNode::AddChild(std::string_view Name, std::string_view Value) {
  std::unique_ptr<TXMLNode> Node(new TXMLNode(ndTag, TXMLString(Name)));
  Node->SetValue(Value);
  Children.Add(std::move(Node));
}

void TXMLNode::AddIntChild(std::string_view Name, int32_t Value) { AddChild(Name, IntToStr(Value)); }

void TXMLNode::FindAll(std::string_view Name, std::vector<TXMLNode*>& List) {
  for (int I = 0; I < Children.Count(); ++I) {
    TXMLNode& Child = Children.Items(I);
    if (std::string_view(Child.Name) == Name) List.push_back(&Child);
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

// The offset of a byte that lies in the stream's bytes.
size_t OffsetIn(const TMemoryStream& Stream, const char* Byte) { return size_t(Byte - Stream.Bytes().data()); }

// One tag as it stands in the stream's bytes, from "<" to ">".
struct TTagSpan {
  size_t Start;  // the offset of its "<"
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
  if (Pos >= Size) Fail("End stream while tag expected!", Pos);
  if (Bytes[Pos] != '<') {
    Stream.SetPosition(Pos + 1);
    Fail("No tag while expected!", Pos);
  }
  if (Pos + 1 >= Size) {
    Stream.SetPosition(Size);
    Fail("End stream after \"<\"!", Size);
  }
  const char* T = Bytes.data() + Pos + 1;
  const char* End = static_cast<const char*>(std::memchr(T, '>', Size - Pos - 1));
  if (!End) {
    Stream.SetPosition(Size);
    Fail("End stream before finding \">\" !", Size);
  }
  Stream.SetPosition(size_t(End - Bytes.data()) + 1);
  // The tag text proper is T[First, Last).
  size_t First = 0;
  size_t Last = size_t(End - T);
  if (Last == 0) Fail("Empty tag!", Pos);
  TTagSpan Tag{};
  Tag.Start = Pos;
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
  if (Start >= Size) Fail("Fine stream!", Start);
  if (Bytes[Start] != '<') return wnText;
  if (Start + 1 >= Size) {
    Stream.SetPosition(Size);
    Fail("Stream end while reading tag!", Size);
  }
  const char C = Bytes[Start + 1];
  if (C == '/') return wnTagClose;
  if (C == '?') return wnSkippable;
  if (C == '!') {
    if (Start + 2 >= Size) {
      Stream.SetPosition(Size);
      Fail("Stream end while reading tag!", Size);
    }
    const char D = Bytes[Start + 2];
    return D == '[' ? wnCData : D == '-' ? wnComment : wnSkippable;
  }
  // The byte right after "<" is passed over, even a ">".
  const char* End =
      Start + 2 < Size ? static_cast<const char*>(std::memchr(Bytes.data() + Start + 2, '>', Size - Start - 2)) : nullptr;
  if (!End) {
    Stream.SetPosition(Size);
    Fail("Stream end while reading tag!", Size);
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
    Tag.Attributes->ParseAttributes(Span.AttributeText, Span.AttributeLength, OffsetIn(Stream, Span.AttributeText));
  }
}

// Fills nodes from a stream. With blocks, nodes, lists and texts are placed
// in them; without, each is allocated on its own and owns its parts.
struct TXMLReader {
  using TNodePtr = std::unique_ptr<TXMLNode, TXMLNodeDiscard>;

  TMemoryStream& Stream;
  TXMLArena* Blocks;
  std::vector<TXMLAttribute> ReadAttributes;

  TXMLString Str(std::string_view S) {
    return Blocks ? TXMLString::View(Blocks->Copy(S.data(), S.size())) : TXMLString(S);
  }

  // Texts that repeat record after record, the indentation between elements
  // and the names of elements and attributes: one of the last few laid out
  // in the blocks is shared instead of copied again. (Texts in blocks are
  // only ever replaced, never written to.)
  static constexpr size_t MaxSharedLength = 64;
  struct TRecentTexts {
    static constexpr size_t Count = 16;
    const char* Laid[Count] = {};
    size_t Used = 0;
    size_t Next = 0;  // where the search starts: after the last one found, as records repeat in order

    const char* Find(std::string_view Text) {
      for (size_t I = 0; I < Used; ++I) {
        const size_t At = (Next + I) % Used;
        if (std::string_view(TXMLString::View(Laid[At])) == Text) {
          Next = (At + 1) % Used;
          return Laid[At];
        }
      }
      return nullptr;
    }
    void Keep(const char* Text) {
      if (Used < Count) {
        Laid[Used++] = Text;
      } else {
        Laid[Next] = Text;
        Next = (Next + 1) % Count;
      }
    }
  };
  TRecentTexts Blanks = {};
  TRecentTexts Names = {};

  TXMLString Shared(TRecentTexts& Recent, std::string_view Text) {
    if (!Blocks || Text.size() > MaxSharedLength) return Str(Text);
    const char* Laid = Recent.Find(Text);
    if (!Laid) {
      Laid = Blocks->Copy(Text.data(), Text.size());
      Recent.Keep(Laid);
    }
    return TXMLString::View(Laid);
  }

  // The children of an element under way, chained until its close tag gives
  // their count and one exactly sized list takes them. The link lives in a
  // field each kind leaves unused while being read: an element's Text (it has
  // none of its own) or another node's Name (always that of its kind), and
  // is cleared again as the list takes the node. Nodes left in the chain when
  // reading fails are released with it.
  struct TChain {
    TXMLNode* First = nullptr;
    TXMLNode* Last = nullptr;
    size_t Count = 0;

    TChain() = default;
    TChain(const TChain&) = delete;
    TChain& operator=(const TChain&) = delete;
    ~TChain() {
      while (TXMLNode* Node = Take()) TXMLNodeDiscard()(Node);
    }

    // Only ever a view of fixed text while the node is not chained: set and
    // restored as a bare pointer, nothing to free.
    static const char*& Link(TXMLNode& Node) { return (Node.NodeType == ndTag ? Node.Text : Node.Name).Data; }
    void Append(TNodePtr Node) {
      TXMLNode* Added = Node.release();
      Link(*Added) = nullptr;
      if (Last)
        Link(*Last) = reinterpret_cast<const char*>(Added);
      else
        First = Added;
      Last = Added;
      ++Count;
    }
    // The first node, its own field restored; null when none is left.
    TXMLNode* Take() {
      TXMLNode* Node = First;
      if (!Node) return nullptr;
      First = reinterpret_cast<TXMLNode*>(const_cast<char*>(Link(*Node)));
      if (!First) Last = nullptr;
      --Count;
      Link(*Node) = Node->NodeType == ndTag ? TXMLString::Empty() : NameOfKind(Node->NodeType).data();
      return Node;
    }
  };

  TNodePtr NewNode(TNodeType NodeType) {
    TXMLNode* Node = Blocks ? ::new (Blocks->Objects(sizeof(TXMLNode))) TXMLNode(NodeType, NameOfKind(NodeType))
                            : new TXMLNode(NodeType, NameOfKind(NodeType));
    Node->InBlocks = Blocks != nullptr;
    return TNodePtr(Node);
  }

  // Moves the nodes read into Children, after any it already holds.
  void Adopt(TXMLNodes& Children, TChain& Read) {
    if (Read.Count == 0) return;
    TXMLList<TXMLNode*>& List = Children.List;
    if (Blocks && List.Size() == 0 && Read.Count <= UINT32_MAX) {
      // Exactly sized: the reader fills each list once.
      List.Clear();
      List.Head = PlaceList<TXMLNode*>(Read.Count);
      while (TXMLNode* Node = Read.Take()) ::new (List.Items() + List.Head->Size++) TXMLNode*(Node);
    } else {
      while (Read.First) {
        List.Append(Read.First);
        Read.Take();
      }
    }
  }

  // An empty list of room for Count entries in the blocks.
  template <class T>
  TXMLListHead* PlaceList(size_t Count) {
    auto* Head = static_cast<TXMLListHead*>(Blocks->Objects(sizeof(TXMLListHead) + Count * sizeof(T)));
    Head->Size = 0;
    Head->Capacity = 0;
    return Head;
  }

  void SetAttributes(TXMLNode& Node, const char* Text, size_t Length) {
    ReadAttributes.clear();
    ScanAttributes(Text, Length, OffsetIn(Stream, Text), [this](std::string_view Name, std::string_view Value) {
      ReadAttributes.push_back(TXMLAttribute{Shared(Names, Name), Str(Value)});
    });
    TXMLAttributes Read;
    if (Blocks && !ReadAttributes.empty() && ReadAttributes.size() <= UINT32_MAX) {
      Read.List.Head = PlaceList<TXMLAttribute>(ReadAttributes.size());
      for (TXMLAttribute& Attribute : ReadAttributes)
        ::new (Read.List.Items() + Read.List.Head->Size++) TXMLAttribute(std::move(Attribute));
    } else {
      for (TXMLAttribute& Attribute : ReadAttributes) Read.List.Append(std::move(Attribute));
    }
    Node.Attributes = std::move(Read);
  }

  void ReadNode(TXMLNode& Node) {
    for (;;) {
      switch (WhatsNext(Stream)) {
        case wnComment: ReadComment(Node); return;
        case wnCData: ReadCData(Node); return;
        case wnText: ReadText(Node); return;
        case wnTagOpen:
        case wnTagUnique: ReadTag(Node); return;
        case wnTagClose: Fail("Close tag in wrong place!", Stream.GetPosition());
        case wnSkippable: SkipNode(); break;  // and fill this node from what follows
      }
    }
  }

  void ReadTag(TXMLNode& Node) { ReadElement(Node, 1); }

  void ReadElement(TXMLNode& Node, int Depth) {
    Node.NodeType = ndTag;
    const TTagSpan Tag = ReadTagSpan(Stream);
    if (Tag.AttributeLength > 0) SetAttributes(Node, Tag.AttributeText, Tag.AttributeLength);
    Node.Name = Shared(Names, std::string_view(Tag.Name, Tag.NameLength));
    if (Tag.Kind == ttClose) Fail("Close tag find in wrong place!", Tag.Start);
    if (Tag.Kind == ttUnique) return;
    TChain Read;
    try {
      ReadChildren(Node, Depth, Read);
    } catch (...) {
      // What the outermost element had read completely stays in it.
      if (Depth == 1) Adopt(Node.Children, Read);
      throw;
    }
    Adopt(Node.Children, Read);
  }

  void ReadChildren(const TXMLNode& Node, int Depth, TChain& Read) {
    for (;;) {
      const TWhatsNext Next = WhatsNext(Stream);
      if (Next == wnSkippable) {
        SkipNode();
        continue;
      }
      if (Next == wnTagClose) {
        const TTagSpan Close = ReadTagSpan(Stream);
        // Attributes of a closing tag are read for their errors only.
        if (Close.AttributeLength > 0)
          ScanAttributes(Close.AttributeText, Close.AttributeLength, OffsetIn(Stream, Close.AttributeText),
                         [](auto, auto) {});
        if (std::string_view(Close.Name, Close.NameLength) != std::string_view(Node.Name))
          Fail("Close tag different from open!", Close.Start);
        break;
      }
      // Appended only once read completely: a failed load leaves no half-read child.
      // Made with the kind it is about to become, so its name is set just once.
      TNodePtr Child =
          NewNode(Next == wnComment ? ndComment : Next == wnCData ? ndCData : Next == wnText ? ndText : ndTag);
      switch (Next) {
        case wnComment: ReadComment(*Child); break;
        case wnCData: ReadCData(*Child); break;
        case wnText: ReadText(*Child); break;
        default:
          if (Depth >= MaxNestingDepth) Fail("Tags nested too deep!", Stream.GetPosition());
          ReadElement(*Child, Depth + 1);
          break;
      }
      Read.Append(std::move(Child));
    }
  }

  void BecomeKind(TXMLNode& Node, TNodeType Kind) {
    if (Node.NodeType != Kind || Node.Name != NameOfKind(Kind)) Node.Name = NameOfKind(Kind);
    Node.NodeType = Kind;
  }

  void ReadComment(TXMLNode& Node) {
    BecomeKind(Node, ndComment);
    std::string Value;
    ReadDelimited(Stream, Value, '-', "<!--", "Error reading comment!");
    Node.Text = Str(Value);
  }

  void ReadCData(TXMLNode& Node) {
    BecomeKind(Node, ndCData);
    std::string Value;
    ReadDelimited(Stream, Value, ']', "<![CDATA[", "Error reading cdata!");
    Node.Text = Str(Value);
  }

  void ReadText(TXMLNode& Node) {
    BecomeKind(Node, ndText);
    const std::string& Bytes = Stream.Bytes();
    const size_t Size = Bytes.size();
    const size_t Pos = Stream.GetPosition();
    const char* From = Bytes.data() + Pos;
    const char* End = Pos < Size ? static_cast<const char*>(std::memchr(From, '<', Size - Pos)) : nullptr;
    if (!End) {
      Node.Text = Str(std::string_view(From, Size - Pos));
      Stream.SetPosition(Size);
      Fail("Fine stream!", Size);
    }
    const std::string_view Text(From, size_t(End - From));
    Stream.SetPosition(size_t(End - Bytes.data()));  // the "<" belongs to what follows
    if (std::memchr(Text.data(), '&', Text.size()))
      Node.Text = Str(DecodeEntities(std::string(Text)));
    else if (Text.size() <= MaxSharedLength && std::all_of(Text.begin(), Text.end(), IsBlank))
      Node.Text = Shared(Blanks, Text);
    else
      Node.Text = Str(Text);
  }

  void SkipNode() {
    const std::string& Bytes = Stream.Bytes();
    const size_t Size = Bytes.size();
    const size_t Pos = Stream.GetPosition();
    const char* End = Pos < Size ? static_cast<const char*>(std::memchr(Bytes.data() + Pos, '>', Size - Pos)) : nullptr;
    Stream.SetPosition(End ? size_t(End - Bytes.data()) + 1 : Size);
    if (!End) Fail("Fine stream!", Size);
  }
};

void TXMLNode::ReadNode(TMemoryStream& Stream) { TXMLReader{Stream, nullptr, {}}.ReadNode(*this); }
void TXMLNode::ReadTag(TMemoryStream& Stream) { TXMLReader{Stream, nullptr, {}}.ReadTag(*this); }
void TXMLNode::ReadComment(TMemoryStream& Stream) { TXMLReader{Stream, nullptr, {}}.ReadComment(*this); }
void TXMLNode::ReadCData(TMemoryStream& Stream) { TXMLReader{Stream, nullptr, {}}.ReadCData(*this); }
void TXMLNode::ReadText(TMemoryStream& Stream) { TXMLReader{Stream, nullptr, {}}.ReadText(*this); }
void TXMLNode::SkipNode(TMemoryStream& Stream) { TXMLReader{Stream, nullptr, {}}.SkipNode(); }

// --- Writing ---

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
  if (S.empty()) return;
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
  if (Children.Count() > 0) {
    WriteString(Stream, Open + ">");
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

// --- Document ---

TXMLDocument::TXMLDocument() : Root(new TXMLNode("Main", ndTag)) {}

void TXMLDocument::LoadFromStream(TMemoryStream& Stream) {
  Root.reset();
  Root.reset(new TXMLNode(std::string(), ndText));
  TXMLArena* Blocks = new TXMLArena;
  BlocksOf(Root.get()) = Blocks;
  // Whatever comes before the first element is read into the root in turn.
  TXMLReader Reader{Stream, Blocks, {}};
  while (Root->NodeType != ndTag) Reader.ReadNode(*Root);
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

TXMLNode* TXMLDocument::FindRoot(std::string_view Name) const { return Root->Name == Name ? Root.get() : nullptr; }
