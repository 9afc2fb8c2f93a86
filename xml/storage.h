// The memory behind the tree, for the XML unit's own files only (callers
// include xml/Tarvo_XMLParser.h): the byte strings with their heads, the
// lists of pointers, and the blocks a document read from a stream lays its
// nodes, lists and texts out in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "xml/Tarvo_XMLParser.h"

// The head of a list: its entries, pointers to the attributes or nodes, lie
// right behind it.
struct TXMLList {
  uint32_t Size;
  uint32_t Capacity;  // 0: laid out once in a document's blocks
};

// A text laid out as a string's bytes are: behind a 4-byte head that holds
// their length and, in its top bit, whether a string owns them. For the
// texts that never change.
template <size_t N>
struct TXMLFixedText {
  uint32_t Head;
  char Bytes[N];
};

inline constexpr TXMLFixedText<1> EmptyXMLText{0, ""};
inline constexpr TXMLFixedText<9> CommentName{8, "#comment"};
inline constexpr TXMLFixedText<6> TextName{5, "#text"};
inline constexpr TXMLFixedText<7> CDataName{6, "#cdata"};

class TXMLArena;

struct TXMLStorage {
  // --- Strings ---
  static constexpr size_t HeadSize = sizeof(uint32_t);
  static constexpr uint32_t Owned = ~uint32_t(TXMLString::MaxLength);

  static uint32_t HeadOf(const char* Data) {
    uint32_t Head;
    std::memcpy(&Head, Data - HeadSize, HeadSize);
    return Head;
  }
  static std::string_view BytesAt(const char* Laid) {
    return std::string_view(Laid, HeadOf(Laid) & TXMLString::MaxLength);
  }
  static std::string_view Bytes(const TXMLString& S) { return BytesAt(S.Data); }
  // Makes S show the bytes at Laid, a text laid out behind its head (from
  // TXMLArena::Text, or a fixed text), which outlive it.
  static void Set(TXMLString& S, const char* Laid) {
    if (HeadOf(S.Data) & Owned) delete[](S.Data - HeadSize);
    S.Data = Laid;
  }
  // The fixed names of the kinds other than elements; empty for ndTag.
  static const char* NameOfKind(TNodeType NodeType) {
    switch (NodeType) {
      case ndComment: return CommentName.Bytes;
      case ndText: return TextName.Bytes;
      case ndCData: return CDataName.Bytes;
      default: return EmptyXMLText.Bytes;
    }
  }
  // A copy of Text laid out in Blocks; fails with "Text too long!" at Offset
  // beyond TXMLString::MaxLength.
  static const char* Lay(TXMLArena& Blocks, std::string_view Text, size_t Offset);
  // The fault of a text too long that begins at Offset.
  static TError TooLong(size_t Offset);

  // --- Lists ---
  static uint32_t Count(const TXMLList* List) { return List ? List->Size : 0; }
  template <class T>
  static T* At(const TXMLList* List, uint32_t Index) {
    return reinterpret_cast<T* const*>(List + 1)[Index];
  }
  // Fails with "List too long!" past 2^32 - 1 entries; Entry is not taken then.
  template <class T>
  static void Append(TXMLList*& List, T* Entry);
  // Forgets the entries (their owner deletes them first).
  static void Clear(TXMLList*& List);
  static TXMLList*& ListOf(TXMLNodes& Nodes) { return Nodes.List; }
  static const TXMLList* ListOf(const TXMLNodes& Nodes) { return Nodes.List; }
  // A list of exactly these nodes in Blocks, for Nodes, which holds none.
  static void Place(TXMLArena& Blocks, TXMLNodes& Nodes, TXMLNode* const* Entries, size_t Count);
  // Attributes in Blocks, in order, replacing those Attributes held: names
  // and values laid out in turn.
  static void PlaceAttributes(TXMLArena& Blocks, TXMLAttributes& Attributes, const std::vector<const char*>& Laid);

  // --- Nodes ---
  // A node of the given kind in Blocks.
  static TXMLNode* NewNode(TXMLArena& Blocks, TNodeType NodeType);
  // A node of the given kind of its own, with its fixed name.
  static TXMLNode* NewNode(TNodeType NodeType);
  // Releases a node however it was made.
  static void Discard(TXMLNode* Node);
  // The blocks a root made with new carries in front of it (null for none).
  static TXMLArena*& BlocksOf(TXMLNode* Root);
};

// Memory for one document's nodes, lists and texts, handed out from large
// blocks: objects from the front of a block, text bytes from its back.
// Nothing is freed before the blocks themselves, which go back to the pool
// of spare blocks.
class TXMLArena {
 public:
  TXMLArena() = default;
  TXMLArena(const TXMLArena&) = delete;
  TXMLArena& operator=(const TXMLArena&) = delete;
  ~TXMLArena();

  void* Objects(size_t Size) {
    Size = (Size + 7) & ~size_t(7);
    if (Size > size_t(Back - Front)) NewBlock(Size);
    void* At = Front;
    Front += Size;
    return At;
  }
  // Room for a text of Length bytes (1 .. TXMLString::MaxLength) behind its
  // head, as TXMLStorage::Set takes it; the caller writes the bytes.
  char* Text(size_t Length) {
    const size_t Size = TXMLStorage::HeadSize + Length;
    if (Size > size_t(Back - Front)) NewBlock(Size);
    Back -= Size;
    const uint32_t Head = uint32_t(Length);
    std::memcpy(Back, &Head, sizeof Head);
    return Back + sizeof Head;
  }

 private:
  struct TBlock {
    char* Bytes;
    size_t Size;
  };
  void NewBlock(size_t AtLeast);
  std::vector<TBlock> Blocks;
  char* Front = nullptr;
  char* Back = nullptr;
};

// Fails with "List index out of bounds (<index>)".
[[noreturn]] void FailIndex(int Index);

// Index as an entry of a list of Count, or FailIndex.
inline uint32_t CheckIndex(int Index, uint32_t Count) {
  if (Index < 0 || uint32_t(Index) >= Count) FailIndex(Index);
  return uint32_t(Index);
}
