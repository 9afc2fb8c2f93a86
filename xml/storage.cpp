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

#include "xml/testing.h"

static_assert(offsetof(TXMLFixedText<1>, Bytes) == TXMLStorage::HeadSize, "the bytes follow the head");
// Texts, lists and the kind in five pointers: a node of a document costs 40 bytes.
static_assert(sizeof(TXMLNode) == 5 * sizeof(void*), "a node stays five pointers wide");

// --- Strings ---

TXMLString::TXMLString() : Data(EmptyXMLText.Bytes) {}

TXMLString::TXMLString(std::string_view S) : Data(EmptyXMLText.Bytes) {
  if (S.size() > MaxLength) throw TError("Text too long!");
  if (S.empty()) return;
  char* Own = new char[TXMLStorage::HeadSize + S.size()];
  const uint32_t Head = uint32_t(S.size()) | TXMLStorage::Owned;
  std::memcpy(Own, &Head, TXMLStorage::HeadSize);
  std::memcpy(Own + TXMLStorage::HeadSize, S.data(), S.size());
  Data = Own + TXMLStorage::HeadSize;
}

TXMLString::TXMLString(TXMLString&& Other) noexcept : Data(Other.Data) { Other.Data = EmptyXMLText.Bytes; }

TXMLString& TXMLString::operator=(const TXMLString& Other) {
  if (this != &Other) *this = TXMLString(Other);
  return *this;
}

TXMLString& TXMLString::operator=(TXMLString&& Other) noexcept {
  if (this != &Other) {
    TXMLStorage::Set(*this, Other.Data);
    Other.Data = EmptyXMLText.Bytes;
  }
  return *this;
}

TXMLString::~TXMLString() { TXMLStorage::Set(*this, nullptr); }

std::string TXMLString::str() const { return std::string(TXMLStorage::Bytes(*this)); }

TXMLString::operator std::string_view() const { return TXMLStorage::Bytes(*this); }

TError TXMLStorage::TooLong(size_t Offset) {
  return TError("Text too long!", Offset, "a text longer than " + std::to_string(TXMLString::MaxLength) + " bytes",
                Offset);
}

const char* TXMLStorage::Lay(TXMLArena& Blocks, std::string_view Text, size_t Offset) {
  if (Text.empty()) return EmptyXMLText.Bytes;
  if (Text.size() > TXMLString::MaxLength) throw TooLong(Offset);
  char* Bytes = Blocks.Text(Text.size());
  std::memcpy(Bytes, Text.data(), Text.size());
  return Bytes;
}

// --- Lists ---

template <class T>
void TXMLStorage::Append(TXMLList*& List, T* Entry) {
  const uint32_t Count = TXMLStorage::Count(List);
  if (!List || Count >= List->Capacity) {
    // A list laid out in blocks moves to the heap on its first append.
    if (Count == UINT32_MAX) throw TError("List too long!");
    const uint32_t Room = Count < 4 ? 4 : Count > UINT32_MAX / 2 ? UINT32_MAX : Count * 2;
    auto* Moved = static_cast<TXMLList*>(::operator new(sizeof(TXMLList) + size_t(Room) * sizeof(T*)));
    if (Count > 0) std::memcpy(static_cast<void*>(Moved + 1), List + 1, size_t(Count) * sizeof(T*));
    if (List && List->Capacity) ::operator delete(List);
    Moved->Size = Count;
    Moved->Capacity = Room;
    List = Moved;
  }
  reinterpret_cast<T**>(List + 1)[Count] = Entry;
  ++List->Size;
}

template void TXMLStorage::Append(TXMLList*&, TXMLNode*);
template void TXMLStorage::Append(TXMLList*&, TXMLAttribute*);

void TXMLStorage::Clear(TXMLList*& List) {
  if (List && List->Capacity) ::operator delete(List);
  List = nullptr;
}

void TXMLStorage::Place(TXMLArena& Blocks, TXMLNodes& Nodes, TXMLNode* const* Entries, size_t Count) {
  auto* List = static_cast<TXMLList*>(Blocks.Objects(sizeof(TXMLList) + Count * sizeof(TXMLNode*)));
  List->Size = uint32_t(Count);
  List->Capacity = 0;
  if (Count > 0) std::memcpy(static_cast<void*>(List + 1), Entries, Count * sizeof(TXMLNode*));
  Nodes.List = List;
}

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

TXMLAttributes::~TXMLAttributes() {
  for (uint32_t I = 0; I < TXMLStorage::Count(List); ++I) delete TXMLStorage::At<TXMLAttribute>(List, I);
  TXMLStorage::Clear(List);
}

void TXMLStorage::PlaceAttributes(TXMLArena& Blocks, TXMLAttributes& Attributes, const std::vector<const char*>& Laid) {
  const size_t Count = Laid.size() / 2;
  if (Count > UINT32_MAX) throw TError("List too long!");
  TXMLList* List = nullptr;
  if (Count > 0) {
    // The list and its attributes in one piece.
    const size_t Each = AttributeHeader + sizeof(TXMLAttribute);
    char* At = static_cast<char*>(Blocks.Objects(sizeof(TXMLList) + Count * (sizeof(TXMLAttribute*) + Each)));
    List = reinterpret_cast<TXMLList*>(At);
    auto** Entries = reinterpret_cast<TXMLAttribute**>(List + 1);
    char* Objects = reinterpret_cast<char*>(Entries + Count);
    for (size_t I = 0; I < Count; ++I) {
      void* Attribute = Objects + I * Each + AttributeHeader;
      PlaceOf(Attribute) = 1;
      TXMLAttribute* Placed = ::new (Attribute) TXMLAttribute;
      Placed->Name.Data = Laid[2 * I];
      Placed->Value.Data = Laid[2 * I + 1];
      Entries[I] = Placed;
    }
    List->Size = uint32_t(Count);
    List->Capacity = 0;
  }
  TXMLAttributes Old;  // whatever the list held goes with it
  Old.List = Attributes.List;
  Attributes.List = List;
}

TXMLNodes::~TXMLNodes() {
  for (uint32_t I = 0; I < TXMLStorage::Count(List); ++I) TXMLStorage::Discard(TXMLStorage::At<TXMLNode>(List, I));
  TXMLStorage::Clear(List);
}

TXMLNode::TXMLNode(TNodeType NodeType) : NodeType(NodeType) { TXMLStorage::Set(Name, TXMLStorage::NameOfKind(NodeType)); }

TXMLNode::TXMLNode(const std::string& Name, TNodeType NodeType) : TXMLNode(NodeType) {
  if (NodeType == ndTag) this->Name = Name;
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
  TXMLNode* Node = ::new (Blocks.Objects(sizeof(TXMLNode))) TXMLNode(NodeType);
  Node->InDocument = true;
  return Node;
}

TXMLNode* TXMLStorage::NewNode(TNodeType NodeType) { return new TXMLNode(NodeType); }

void TXMLStorage::Discard(TXMLNode* Node) {
  if (Node->InDocument)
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
