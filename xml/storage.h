// The memory behind a document read from a stream, for the XML unit's own
// files (storage.cpp, reader.cpp, model.cpp; callers include only
// xml/Tarvo_XMLParser.h): the blocks a document's nodes, lists and texts are
// laid out in, the pool of spare blocks, and the access to the parts of the
// tree's classes that are laid out there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "xml/Tarvo_XMLParser.h"

// Memory for one document's nodes, lists and texts, handed out from large
// blocks: objects from the front of a block, text bytes from its back.
// Nothing is freed before the blocks themselves, which go back to the pool.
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
  // head, as TXMLStorage::View takes it; the caller writes the bytes.
  char* Text(size_t Length) {
    const size_t Size = sizeof(uint32_t) + Length;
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

// Memory kept from the blocks of documents destroyed, for the next ones read.
size_t SpareXMLBlockBytes();

struct TXMLStorage {
  // The fixed names of the kinds other than elements; empty for ndTag.
  static TXMLString NameOfKind(TNodeType NodeType);

  // A string of Length bytes at Laid (from TXMLArena::Text), which outlive it.
  static TXMLString View(const char* Laid) {
    TXMLString S;
    S.Data = Laid;
    return S;
  }
  static const char* LaidOf(const TXMLString& S) { return S.Data; }
  // A copy of Text in Blocks; fails with "Text too long!" at Offset beyond
  // TXMLString::MaxLength.
  static TXMLString Copy(TXMLArena& Blocks, std::string_view Text, size_t Offset);

  // A node of the given kind in Blocks.
  static TXMLNode* NewNode(TXMLArena& Blocks, TNodeType NodeType);
  // A list of exactly these entries in Blocks; List must be empty.
  template <class T>
  static void Place(TXMLArena& Blocks, TXMLPointerList<T>& List, T* const* Entries, size_t Count);
  static TXMLPointerList<TXMLNode>& ListOf(TXMLNodes& Nodes) { return Nodes.List; }
  // Attributes in Blocks, in order, replacing what the list held: names and
  // values laid out in turn, as View takes them.
  static void PlaceAttributes(TXMLArena& Blocks, TXMLAttributes& Attributes, const std::vector<const char*>& Laid);
  // Releases a node however it was made.
  static void Discard(TXMLNode* Node);
  // Whatever of Node, and below it, lies in blocks becomes a copy of its own,
  // so that the blocks can go.
  static void OwnAll(TXMLNode& Node);
  // The blocks a root made with new carries in front of it (null for none).
  static TXMLArena*& BlocksOf(TXMLNode* Root);
};
