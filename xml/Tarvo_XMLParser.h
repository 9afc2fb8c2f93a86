// A small in-memory XML tree: documents of nodes with attributes, read from
// and written to byte streams.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "xml/convert.h"
#include "xml/streams.h"

enum TNodeType : uint8_t { ndTag, ndComment, ndText, ndCData };

// LoadFromStream refuses elements nested deeper than this (the root is
// level 1), so that reading a document, and destroying what was read, cannot
// run out of stack.
const int MaxNestingDepth = 1000;

// Where the tree's parts live is the unit's own business (xml/storage.h).
struct TXMLStorage;
struct TXMLList;

// A byte string of the tree, one pointer wide. Copying always makes an own
// copy. Longer than MaxLength fails with "Text too long!".
class TXMLString {
 public:
  static constexpr size_t MaxLength = 0x7fffffff;

  TXMLString();
  TXMLString(const char* S) : TXMLString(std::string_view(S)) {}
  TXMLString(const std::string& S) : TXMLString(std::string_view(S)) {}
  TXMLString(std::string_view S);
  TXMLString(const TXMLString& Other) : TXMLString(std::string_view(Other)) {}
  TXMLString(TXMLString&& Other) noexcept;
  TXMLString& operator=(const TXMLString& Other);
  TXMLString& operator=(TXMLString&& Other) noexcept;
  ~TXMLString();

  std::string str() const;
  operator std::string_view() const;

 private:
  friend struct TXMLStorage;
  const char* Data;
};

template <class S, class = std::enable_if_t<std::is_convertible_v<const S&, std::string_view>>>
bool operator==(const TXMLString& A, const S& B) { return std::string_view(A) == std::string_view(B); }
template <class S, class = std::enable_if_t<std::is_convertible_v<const S&, std::string_view>>>
bool operator==(const S& A, const TXMLString& B) { return std::string_view(A) == std::string_view(B); }
template <class S>
bool operator!=(const TXMLString& A, const S& B) { return !(A == B); }
template <class S, class = std::enable_if_t<!std::is_same_v<S, TXMLString>>>
bool operator!=(const S& A, const TXMLString& B) { return !(A == B); }

struct TXMLAttribute {
  TXMLString Name;
  TXMLString Value;

 private:
  // Made and deleted by the list that holds it.
  friend class TXMLAttributes;
  static void* operator new(size_t Size);
  static void operator delete(void* Attribute);
};

// Attributes in document order; owns them. Lookups return the first match.
// An attribute keeps its address while it is in the list, whatever is added.
class TXMLAttributes {
 public:
  TXMLAttributes() = default;
  TXMLAttributes(const TXMLAttributes&) = delete;
  TXMLAttributes& operator=(const TXMLAttributes&) = delete;
  ~TXMLAttributes();

  int Count() const;
  // Outside 0 .. Count - 1 fails with "List index out of bounds (<index>)".
  TXMLAttribute& Items(int Index);
  const TXMLAttribute& Items(int Index) const;

  TXMLAttribute* Find(std::string_view Name) const;
  // The value of the named attribute, empty when there is none.
  std::string_view GetValue(std::string_view Name) const;
  // Changes the named attribute, or appends one.
  void SetValue(std::string_view Name, std::string_view Value);

 private:
  friend struct TXMLStorage;
  TXMLList* List = nullptr;
};

class TXMLNode;

// Child nodes in document order; owns them.
class TXMLNodes {
 public:
  TXMLNodes() = default;
  TXMLNodes(const TXMLNodes&) = delete;
  TXMLNodes& operator=(const TXMLNodes&) = delete;
  ~TXMLNodes();

  int Count() const;
  // Outside 0 .. Count - 1 fails with "List index out of bounds (<index>)".
  TXMLNode& Items(int Index);
  const TXMLNode& Items(int Index) const;
  void Add(std::unique_ptr<TXMLNode> Node);

 private:
  friend struct TXMLStorage;
  TXMLList* List = nullptr;
};

// An element (ndTag) or a comment, text or CDATA section. The kinds other
// than elements are named "#comment", "#text" and "#cdata", and hold their
// text in Text.
class TXMLNode {
 public:
  TXMLNode(const std::string& Name, TNodeType NodeType);
  TXMLNode(const TXMLNode&) = delete;
  TXMLNode& operator=(const TXMLNode&) = delete;
  static void* operator new(size_t Size);
  static void operator delete(void* Node);

  TXMLString Text;
  TXMLString Name;
  TXMLAttributes Attributes;
  TXMLNodes Children;
  TNodeType NodeType;

  // The text of a non-element, or of an element's single non-element child;
  // otherwise empty. Valid while the tree is unchanged.
  std::string_view GetValue() const;
  // Sets that text; an element without children gets a text child, one with
  // other children fails with "Can't put text in a tag without text.".
  void SetValue(std::string_view Value);
  int32_t GetIntValue() const;
  // The first child with exactly this name, or null.
  TXMLNode* FindChild(std::string_view Name) const;
  // Appends an element holding Value as its text.
  void AddChild(std::string_view Name, std::string_view Value);
  void AddIntChild(std::string_view Name, int32_t Value);

 private:
  friend struct TXMLStorage;
  explicit TXMLNode(TNodeType NodeType);
  bool InDocument = false;
};

class TXMLDocument {
 public:
  TXMLDocument();

  // A new document's is an empty element "Main".
  std::unique_ptr<TXMLNode> Root;

  // Reads the first element of the stream, and whatever comes before it,
  // into a new root; the stream is left after that element. A fault of the
  // input fails with a TError whose Offset is that of the byte at fault in
  // the stream: the "<" of a misplaced or mismatched tag, the byte in a tag's
  // attribute text where an attribute goes wrong, the first byte of a text
  // too long, or the end of the stream where the input stops short; its Line
  // and Column too, and its Words and WordsPlace (xml/error.h). What the
  // root had read completely then stays in it.
  void LoadFromStream(TMemoryStream& Stream);
  // Compact XML of the root and all below it, with no declaration and no
  // layout but that of the text nodes. Fails with "Cannot write to stream!"
  // when the stream takes less than it is given, and with "Attribute value
  // holds both \" and '!" for a value no quote can hold.
  void SaveToStream(TWriteStream& Stream) const;
};
