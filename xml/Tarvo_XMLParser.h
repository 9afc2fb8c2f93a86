// A small in-memory XML tree with a byte-stream reader and writer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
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

// The unit's own access to the parts of the classes below that callers do
// not see (xml/storage.h).
struct TXMLStorage;

// A byte string of the tree, one pointer wide. Copying always makes an own
// copy; a string a document read may share its bytes with that document.
// Longer than MaxLength fails with "Text too long!".
class TXMLString {
 public:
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

  const char* data() const { return Data; }
  size_t size() const { return Head() & MaxLength; }
  bool empty() const { return size() == 0; }
  std::string str() const { return std::string(data(), size()); }
  operator std::string_view() const { return std::string_view(data(), size()); }

 private:
  friend struct TXMLStorage;
  // The bytes lie behind a 4-byte head: their length, and in its top bit
  // whether this string owns them.
  static constexpr size_t HeadSize = 4;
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

// One attribute. Made with new it can be given to a list, which then owns it.
struct TXMLAttribute {
  TXMLString Name;
  TXMLString Value;

  // An attribute a document read lives in the document's memory; delete
  // tells the two apart.
  static void* operator new(size_t Size);
  static void operator delete(void* Attribute);
};

// The entries of an owning list: pointers to them behind one pointer, so
// that an empty list costs only that pointer. For the lists below.
template <class T>
class TXMLPointerList {
 public:
  TXMLPointerList() = default;
  TXMLPointerList(const TXMLPointerList&) = delete;
  TXMLPointerList& operator=(const TXMLPointerList&) = delete;
  ~TXMLPointerList() { Clear(); }

  uint32_t Size() const { return Head ? Head->Size : 0; }
  T* At(uint32_t Index) const { return reinterpret_cast<T* const*>(Head + 1)[Index]; }
  // Fails with "List too long!" past 2^32 - 1 entries; Entry is not taken then.
  void Append(T* Entry);
  void Swap(TXMLPointerList& Other) noexcept {
    THead* Mine = Head;
    Head = Other.Head;
    Other.Head = Mine;
  }
  // Forgets the entries (their owner deletes them first).
  void Clear();

 private:
  friend struct TXMLStorage;
  struct THead {
    uint32_t Size;
    uint32_t Capacity;  // 0: laid out once in a document's memory
  };
  THead* Head = nullptr;
};

// Attributes in document order; owns them. Lookups return the first match.
// An attribute keeps its address while it is in the list, whatever is added.
class TXMLAttributes {
 public:
  TXMLAttributes() = default;
  TXMLAttributes(const TXMLAttributes&) = delete;
  TXMLAttributes& operator=(const TXMLAttributes&) = delete;
  TXMLAttributes(TXMLAttributes&& Other) noexcept { List.Swap(Other.List); }
  TXMLAttributes& operator=(TXMLAttributes&& Other) noexcept {
    TXMLAttributes Old(std::move(*this));
    List.Swap(Other.List);
    return *this;
  }
  ~TXMLAttributes();

  int Count() const { return int(List.Size()); }
  TXMLAttribute& Items(int Index) { return *List.At(uint32_t(CheckIndex(Index, Count()))); }
  const TXMLAttribute& Items(int Index) const { return *List.At(uint32_t(CheckIndex(Index, Count()))); }
  // Appends the very attribute given.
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
  friend struct TXMLStorage;
  TXMLPointerList<TXMLAttribute> List;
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
  TXMLNode& Items(int Index) { return *List.At(uint32_t(CheckIndex(Index, Count()))); }
  const TXMLNode& Items(int Index) const { return *List.At(uint32_t(CheckIndex(Index, Count()))); }
  void Add(std::unique_ptr<TXMLNode> Node);
  // The node of lowest index with this exact name, or null.
  TXMLNode* FindByName(std::string_view Name) const;

 private:
  friend struct TXMLStorage;
  TXMLPointerList<TXMLNode> List;
};

class TXMLNode {
 public:
  TXMLNode(const std::string& Name, TNodeType NodeType);
  TXMLNode(const TXMLNode&) = delete;
  TXMLNode& operator=(const TXMLNode&) = delete;
  // A root that a document read into takes the memory of its tree along
  // wherever it goes, and frees it after its subtree.
  static void* operator new(size_t Size);
  static void operator delete(void* Node);

  TXMLString Text;
  TNodeType NodeType;

 private:
  friend struct TXMLStorage;
  // Made by the reader in a document's memory: released with it, not by delete.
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

class TXMLDocument {
 public:
  TXMLDocument();

  std::unique_ptr<TXMLNode> Root;

  // A fault of the input fails with a TError whose Offset is that of the
  // byte at fault in the stream: the "<" of a misplaced or mismatched tag, the
  // byte in a tag's attribute text where an attribute goes wrong, the first
  // byte of a text too long, or the end of the stream where the input stops
  // short.
  void LoadFromStream(TMemoryStream& Stream);
  void LoadFromFile(const std::string& FileName);
  void SaveToStream(TWriteStream& Stream) const;
  void SaveToFile(const std::string& FileName) const;
  TXMLNode* FindRoot(std::string_view Name) const;
};

// The last byte of S, or the zero byte for the empty string.
char LastChar(const std::string& S);
std::string DecodeEntities(const std::string& S);
std::string EncodeEntities(std::string_view S);
