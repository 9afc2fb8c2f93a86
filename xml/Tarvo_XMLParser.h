// A small in-memory XML tree with a byte-stream reader and writer.
#pragma once

#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "xml/convert.h"
#include "xml/streams.h"

enum TNodeType : uint8_t { ndTag, ndComment, ndText, ndCData };

// What construct follows in the stream (found by looking ahead).
enum TWhatsNext { wnComment, wnCData, wnText, wnTagOpen, wnTagClose, wnTagUnique, wnSkippable };

enum TTagKind { ttOpen, ttClose, ttUnique };

// The reader refuses elements nested deeper than this (the root is level 1),
// so that reading a document, and destroying what was read, cannot run out
// of stack.
const int MaxNestingDepth = 1000;

// Index unchanged when inside 0 .. Count - 1; otherwise fails with
// "List index out of bounds (<index>)".
size_t CheckIndex(int Index, int Count);

// A byte string of the tree, one pointer wide: its bytes are laid out behind
// a 4-byte head holding their length and whether the string owns them. Text
// read from a stream is a view of bytes laid out in the document's blocks;
// text set through the model is a copy on the heap that the string frees.
// Copying always makes an own copy.
class TXMLString {
 public:
  static constexpr size_t HeadSize = 4;
  static constexpr size_t MaxLength = 0x7fffffff;

  TXMLString() = default;
  TXMLString(const char* S) : TXMLString(std::string_view(S)) {}
  TXMLString(const std::string& S) : TXMLString(std::string_view(S)) {}
  TXMLString(std::string_view S) { Assign(S.data(), S.size()); }
  TXMLString(const TXMLString& Other) : TXMLString(std::string_view(Other)) {}
  TXMLString(TXMLString&& Other) noexcept : Data(Other.Data) { Other.Data = Empty(); }
  TXMLString& operator=(const TXMLString& Other) {
    if (this != &Other) Assign(Other.data(), Other.size());
    return *this;
  }
  TXMLString& operator=(TXMLString&& Other) noexcept;
  ~TXMLString() { Free(); }

  // Writes the head and Length bytes at At (room for HeadSize + Length);
  // returns what View takes. Fails with "Text too long!" beyond MaxLength.
  static const char* Lay(char* At, const char* Bytes, size_t Length);
  // Refers to bytes laid out by Lay that outlive the string; nothing is copied.
  static TXMLString View(const char* Laid);

  const char* data() const { return Data; }
  size_t size() const { return Head() & MaxLength; }
  bool empty() const { return size() == 0; }
  std::string str() const { return std::string(data(), size()); }
  operator std::string_view() const { return std::string_view(data(), size()); }

 private:
  friend struct TXMLReader;
  static const char* Empty();
  uint32_t Head() const {
    uint32_t H;
    std::memcpy(&H, Data - HeadSize, HeadSize);
    return H;
  }
  void Assign(const char* Bytes, size_t Count);
  void Free() {
    if (Head() & ~uint32_t(MaxLength)) delete[](Data - HeadSize);
  }
  const char* Data = Empty();
};

bool operator==(const TXMLString& A, const TXMLString& B);
template <class S, class = std::enable_if_t<std::is_convertible_v<const S&, std::string_view>>>
bool operator==(const TXMLString& A, const S& B) { return std::string_view(A) == std::string_view(B); }
template <class S, class = std::enable_if_t<std::is_convertible_v<const S&, std::string_view>>>
bool operator==(const S& A, const TXMLString& B) { return std::string_view(A) == std::string_view(B); }
template <class S>
bool operator!=(const TXMLString& A, const S& B) { return !(A == B); }
template <class S, class = std::enable_if_t<!std::is_same_v<S, TXMLString>>>
bool operator!=(const S& A, const TXMLString& B) { return !(A == B); }
std::ostream& operator<<(std::ostream& Out, const TXMLString& S);

struct TXMLAttribute {
  TXMLString Name;
  TXMLString Value;
};

// Where a list's entries lie: a head with their count and room, the entries
// right after it. Room 0 means the list lies in a document's blocks.
struct TXMLListHead {
  uint32_t Size;
  uint32_t Capacity;
};

// The storage of a list behind one pointer, so that an empty list (every
// text node's attributes and children) costs only that pointer.
template <class T>
class TXMLList {
 public:
  TXMLList() = default;
  TXMLList(const TXMLList&) = delete;
  TXMLList& operator=(const TXMLList&) = delete;
  ~TXMLList() { Clear(); }

  uint32_t Size() const { return Head ? Head->Size : 0; }
  T* Items() const { return Head ? reinterpret_cast<T*>(Head + 1) : nullptr; }
  void Swap(TXMLList& Other) noexcept { std::swap(Head, Other.Head); }
  // A list in blocks moves to the heap on its first append.
  void Append(T Item) {
    const uint32_t Count = Size();
    if (!Head || Count >= Head->Capacity) {
      if (Count == UINT32_MAX) throw TError("List too long!");
      const uint32_t Room = Count < 4 ? 4 : Count > UINT32_MAX / 2 ? UINT32_MAX : Count * 2;
      auto* Moved = static_cast<TXMLListHead*>(::operator new(sizeof(TXMLListHead) + size_t(Room) * sizeof(T)));
      T* From = Items();
      T* To = reinterpret_cast<T*>(Moved + 1);
      for (uint32_t I = 0; I < Count; ++I) {
        ::new (To + I) T(std::move(From[I]));
        From[I].~T();
      }
      if (Head && Head->Capacity) ::operator delete(Head);
      Moved->Size = Count;
      Moved->Capacity = Room;
      Head = Moved;
    }
    ::new (Items() + Count) T(std::move(Item));
    ++Head->Size;
  }
  void Clear() {
    if (!Head) return;
    T* Entries = Items();
    for (uint32_t I = 0; I < Head->Size; ++I) Entries[I].~T();
    if (Head->Capacity) ::operator delete(Head);
    Head = nullptr;
  }

  TXMLListHead* Head = nullptr;
};

class TXMLArena;
struct TXMLReader;
struct TXMLNodeDiscard;

// Attributes in document order; owns them. Lookups return the first match.
// A pointer to an attribute stays valid until the list changes.
class TXMLAttributes {
 public:
  TXMLAttributes() = default;
  TXMLAttributes(const TXMLAttributes&) = delete;
  TXMLAttributes& operator=(const TXMLAttributes&) = delete;
  TXMLAttributes(TXMLAttributes&& Other) noexcept { Swap(Other); }
  TXMLAttributes& operator=(TXMLAttributes&& Other) noexcept {
    TXMLAttributes Old(std::move(*this));
    Swap(Other);
    return *this;
  }
  ~TXMLAttributes() = default;

  int Count() const { return int(List.Size()); }
  TXMLAttribute& Items(int Index) { return List.Items()[CheckIndex(Index, Count())]; }
  const TXMLAttribute& Items(int Index) const { return List.Items()[CheckIndex(Index, Count())]; }
  void Add(std::unique_ptr<TXMLAttribute> Attribute);

  TXMLAttribute* Find(std::string_view Name) const;
  // The value of the named attribute, empty when there is none.
  std::string_view GetValue(std::string_view Name) const;
  void SetValue(std::string_view Name, std::string_view Value);
  // Appends the attributes written in the attribute text of a tag. An error
  // carries the offset of the fault in Text, plus Offset where Text lies at
  // that offset of a larger input.
  void ParseAttributes(const std::string& Text);
  void ParseAttributes(const char* Text, size_t Length, size_t Offset = 0);

 private:
  friend struct TXMLReader;
  void Swap(TXMLAttributes& Other) noexcept { List.Swap(Other.List); }

  TXMLList<TXMLAttribute> List;
};

class TXMLNode;

// Child nodes in document order; owns them.
class TXMLNodes {
 public:
  TXMLNodes() = default;
  TXMLNodes(const TXMLNodes&) = delete;
  TXMLNodes& operator=(const TXMLNodes&) = delete;
  ~TXMLNodes();

  int Count() const { return int(List.Size()); }
  TXMLNode& Items(int Index) { return *List.Items()[CheckIndex(Index, Count())]; }
  const TXMLNode& Items(int Index) const { return *List.Items()[CheckIndex(Index, Count())]; }
  void Add(std::unique_ptr<TXMLNode> Node);
  // The node of lowest index with this exact name, or null.
  TXMLNode* FindByName(std::string_view Name) const;

 private:
  friend struct TXMLReader;
  friend class TXMLNode;

  TXMLList<TXMLNode*> List;  // owns the nodes
};

class TXMLNode {
 public:
  TXMLNode(const std::string& Name, TNodeType NodeType);
  TXMLNode(const TXMLNode&) = delete;
  TXMLNode& operator=(const TXMLNode&) = delete;
  // A node made with new carries, just in front of it, the blocks of the
  // tree a document read into it: a root takes them along wherever it goes
  // and frees them after its subtree.
  static void* operator new(size_t Size);
  static void operator delete(void* Node);

  TXMLString Text;
  TNodeType NodeType;

 private:
  // Nodes made by a document's reader live in its blocks: they are released
  // with the blocks, not through delete. (Kept here, where it costs no room.)
  bool InBlocks = false;

 public:
  TXMLString Name;
  TXMLAttributes Attributes;
  TXMLNodes Children;

  // The text of a non-element, or of an element's single non-element child;
  // otherwise empty. Valid while the tree is unchanged.
  std::string_view GetValue() const;
  void SetValue(std::string_view Value);
  int32_t GetIntValue() const;
  void SetIntValue(int32_t Value);
  TXMLNode* FindChild(std::string_view Name) const;
  void AddChild(std::string_view Name, std::string_view Value);
  void AddIntChild(std::string_view Name, int32_t Value);
  // Every node below this one named Name, depth first in document order.
  void FindAll(std::string_view Name, std::vector<TXMLNode*>& List);

  // Reading: each step fills this node from the stream's position.
  void ReadNode(TMemoryStream& Stream);
  void ReadTag(TMemoryStream& Stream);
  void ReadComment(TMemoryStream& Stream);
  void ReadCData(TMemoryStream& Stream);
  void ReadText(TMemoryStream& Stream);
  // Consumes input up to and including the next ">"; the node is unchanged.
  void SkipNode(TMemoryStream& Stream);

  // Writing: the node and its subtree.
  void WriteNode(TWriteStream& Stream) const;
  void WriteTag(TWriteStream& Stream) const;
  void WriteComment(TWriteStream& Stream) const;
  void WriteText(TWriteStream& Stream) const;
  void WriteCData(TWriteStream& Stream) const;

 private:
  friend struct TXMLReader;
  friend struct TXMLNodeDiscard;
  friend class TXMLDocument;
  TXMLNode(TNodeType NodeType, TXMLString&& Name) : NodeType(NodeType), Name(std::move(Name)) {}
};

// One tag from "<" to ">", as read by ReadTagHeader.
struct TTag {
  std::string Name;
  TTagKind Kind = ttOpen;
  // Only when the tag has attribute text.
  std::optional<TXMLAttributes> Attributes;
};

// Classifies what follows; leaves the stream position where it was.
TWhatsNext WhatsNext(TMemoryStream& Stream);
void ReadTagHeader(TMemoryStream& Stream, TTag& Tag);
// Writes all of S or fails with "Cannot write to stream!".
void WriteString(TWriteStream& Stream, const std::string& S);

// A document read from a stream keeps its nodes and texts in a few large
// blocks owned by its root, so reading costs few allocations and destroying
// the tree frees the blocks.
class TXMLDocument {
 public:
  TXMLDocument();

  std::unique_ptr<TXMLNode> Root;

  // A fault of the input fails with a TError whose Offset is that of the
  // byte at fault in the stream: the "<" of a misplaced or mismatched tag, the
  // byte in a tag's attribute text where an attribute goes wrong, or the end
  // of the stream where the input stops short.
  void LoadFromStream(TMemoryStream& Stream);
  void LoadFromFile(const std::string& FileName);
  void SaveToStream(TWriteStream& Stream) const;
  void SaveToFile(const std::string& FileName) const;
  TXMLNode* FindRoot(std::string_view Name) const;
};

// Memory kept from the blocks of documents destroyed, for the next ones read.
size_t SpareXMLBlockBytes();

// The last byte of S, or the zero byte for the empty string.
char LastChar(const std::string& S);
std::string DecodeEntities(const std::string& S);
std::string EncodeEntities(std::string_view S);
