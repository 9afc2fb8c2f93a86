// The storage of the XML tree: byte strings one pointer wide, the lists of
// pointers behind one pointer, and the blocks a document read from a stream
// lays its nodes, attributes, lists and texts out in, with the pool that
// keeps blocks for the next document. Reading costs a few allocations per
// document instead of one per node, and destroying the tree frees the blocks.
#include "xml/storage.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <ostream>

// --- Strings ---

namespace {

// A text laid out as a string's bytes are, for strings that never change.
template <size_t N>
struct TFixedText {
  uint32_t Head;
  char Bytes[N];
};
static_assert(offsetof(TFixedText<1>, Bytes) == sizeof(uint32_t), "the bytes follow the head");

constexpr TFixedText<1> EmptyText{0, ""};
constexpr TFixedText<9> CommentName{8, "#comment"};
constexpr TFixedText<6> TextName{5, "#text"};
constexpr TFixedText<7> CDataName{6, "#cdata"};

constexpr uint32_t Owned = ~uint32_t(TXMLString::MaxLength);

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

void TXMLString::Assign(const char* Bytes, size_t Count) {
  if (Count > MaxLength) throw TError("Text too long!");
  const char* Copy = Empty();
  if (Count > 0) {
    char* Own = new char[HeadSize + Count];
    const uint32_t Head = uint32_t(Count) | Owned;
    std::memcpy(Own, &Head, HeadSize);
    std::memcpy(Own + HeadSize, Bytes, Count);
    Copy = Own + HeadSize;
  }
  Free();
  Data = Copy;
}

bool operator==(const TXMLString& A, const TXMLString& B) { return std::string_view(A) == std::string_view(B); }

std::ostream& operator<<(std::ostream& Out, const TXMLString& S) { return Out << std::string_view(S); }

TXMLString TXMLStorage::NameOfKind(TNodeType NodeType) {
  switch (NodeType) {
    case ndComment: return View(CommentName.Bytes);
    case ndText: return View(TextName.Bytes);
    case ndCData: return View(CDataName.Bytes);
    default: return TXMLString();
  }
}

TXMLString TXMLStorage::Copy(TXMLArena& Blocks, std::string_view Text, size_t Offset) {
  if (Text.empty()) return TXMLString();
  if (Text.size() > TXMLString::MaxLength) throw TError("Text too long!", Offset);
  char* Bytes = Blocks.Text(Text.size());
  std::memcpy(Bytes, Text.data(), Text.size());
  return View(Bytes);
}

// --- Lists ---

template <class T>
void TXMLPointerList<T>::Append(T* Entry) {
  const uint32_t Count = Size();
  if (!Head || Count >= Head->Capacity) {
    // A list laid out in blocks moves to the heap on its first append.
    if (Count == UINT32_MAX) throw TError("List too long!");
    const uint32_t Room = Count < 4 ? 4 : Count > UINT32_MAX / 2 ? UINT32_MAX : Count * 2;
    auto* Moved = static_cast<THead*>(::operator new(sizeof(THead) + size_t(Room) * sizeof(T*)));
    if (Count > 0) std::memcpy(static_cast<void*>(Moved + 1), Head + 1, size_t(Count) * sizeof(T*));
    if (Head && Head->Capacity) ::operator delete(Head);
    Moved->Size = Count;
    Moved->Capacity = Room;
    Head = Moved;
  }
  reinterpret_cast<T**>(Head + 1)[Count] = Entry;
  ++Head->Size;
}

template <class T>
void TXMLPointerList<T>::Clear() {
  if (Head && Head->Capacity) ::operator delete(Head);
  Head = nullptr;
}

template class TXMLPointerList<TXMLNode>;
template class TXMLPointerList<TXMLAttribute>;

template <class T>
void TXMLStorage::Place(TXMLArena& Blocks, TXMLPointerList<T>& List, T* const* Entries, size_t Count) {
  using THead = typename TXMLPointerList<T>::THead;
  auto* Head = static_cast<THead*>(Blocks.Objects(sizeof(THead) + Count * sizeof(T*)));
  Head->Size = uint32_t(Count);
  Head->Capacity = 0;
  if (Count > 0) std::memcpy(static_cast<void*>(Head + 1), Entries, Count * sizeof(T*));
  List.Head = Head;
}

template void TXMLStorage::Place(TXMLArena&, TXMLPointerList<TXMLNode>&, TXMLNode* const*, size_t);

// --- Attributes and nodes in blocks or on the heap ---

namespace {

// In front of every attribute: whether it lies in a document's blocks.
constexpr size_t AttributeHeader = 8;
static_assert(alignof(TXMLAttribute) <= AttributeHeader, "the header keeps the alignment");

uint64_t& PlaceOf(void* Attribute) {
  return *reinterpret_cast<uint64_t*>(static_cast<char*>(Attribute) - AttributeHeader);
}

// Room in front of a node made with new: its blocks, aligned as new aligns.
constexpr size_t NodeHeader = alignof(std::max_align_t);
static_assert(sizeof(TXMLArena*) <= NodeHeader, "the header holds a pointer");

}  // namespace

void* TXMLAttribute::operator new(size_t Size) {
  void* Attribute = static_cast<char*>(::operator new(AttributeHeader + Size)) + AttributeHeader;
  PlaceOf(Attribute) = 0;
  return Attribute;
}

void TXMLAttribute::operator delete(void* Attribute) {
  if (Attribute && PlaceOf(Attribute) == 0) ::operator delete(static_cast<char*>(Attribute) - AttributeHeader);
}

void TXMLStorage::PlaceAttributes(TXMLArena& Blocks, TXMLAttributes& Attributes, const std::vector<const char*>& Laid) {
  const size_t Count = Laid.size() / 2;
  TXMLAttributes Read;
  if (Count > 0) {
    if (Count > UINT32_MAX) throw TError("List too long!");
    // The list and its attributes in one piece.
    using THead = TXMLPointerList<TXMLAttribute>::THead;
    const size_t Each = AttributeHeader + sizeof(TXMLAttribute);
    char* At = static_cast<char*>(Blocks.Objects(sizeof(THead) + Count * (sizeof(TXMLAttribute*) + Each)));
    auto* Head = reinterpret_cast<THead*>(At);
    auto** Entries = reinterpret_cast<TXMLAttribute**>(Head + 1);
    char* Objects = reinterpret_cast<char*>(Entries + Count);
    for (size_t I = 0; I < Count; ++I) {
      void* Attribute = Objects + I * Each + AttributeHeader;
      PlaceOf(Attribute) = 1;
      Entries[I] = ::new (Attribute) TXMLAttribute{View(Laid[2 * I]), View(Laid[2 * I + 1])};
    }
    Head->Size = uint32_t(Count);
    Head->Capacity = 0;
    Read.List.Head = Head;
  }
  Attributes = std::move(Read);
}

void* TXMLNode::operator new(size_t Size) {
  void* Node = static_cast<char*>(::operator new(NodeHeader + Size)) + NodeHeader;
  TXMLStorage::BlocksOf(static_cast<TXMLNode*>(Node)) = nullptr;
  return Node;
}

void TXMLNode::operator delete(void* Node) {
  if (!Node) return;
  TXMLArena* Blocks = TXMLStorage::BlocksOf(static_cast<TXMLNode*>(Node));
  ::operator delete(static_cast<char*>(Node) - NodeHeader);
  delete Blocks;
}

TXMLArena*& TXMLStorage::BlocksOf(TXMLNode* Root) {
  return *reinterpret_cast<TXMLArena**>(reinterpret_cast<char*>(Root) - NodeHeader);
}

TXMLNode* TXMLStorage::NewNode(TXMLArena& Blocks, TNodeType NodeType) {
  TXMLNode* Node = ::new (Blocks.Objects(sizeof(TXMLNode))) TXMLNode(NodeType, NameOfKind(NodeType));
  Node->InBlocks = true;
  return Node;
}

void TXMLStorage::Discard(TXMLNode* Node) {
  if (Node->InBlocks)
    Node->~TXMLNode();
  else
    delete Node;
}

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

TXMLArena::~TXMLArena() {
  for (const TBlock& Block : Blocks)
    if (Block.Size == TSpareBlocks::BlockSize)
      SpareBlocks().Give(Block.Bytes);
    else
      delete[] Block.Bytes;
}

void TXMLArena::NewBlock(size_t AtLeast) {
  // A piece larger than a block (a long text) gets one of its own.
  const size_t Size = std::max(TSpareBlocks::BlockSize, (AtLeast + 7) & ~size_t(7));
  Blocks.reserve(Blocks.size() + 1);
  char* Bytes = Size == TSpareBlocks::BlockSize ? SpareBlocks().Take() : new char[Size];
  Blocks.push_back(TBlock{Bytes, Size});
  Front = Bytes;
  Back = Front + Size;
}
