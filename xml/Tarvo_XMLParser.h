// A small in-memory XML tree with a byte-stream reader and writer.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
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

struct TXMLAttribute {
  std::string Name;
  std::string Value;
};

// Attributes in document order; owns them. Lookups return the first match.
class TXMLAttributes {
 public:
  int Count() const { return int(List.size()); }
  TXMLAttribute& Items(int Index) { return *List[CheckIndex(Index, Count())]; }
  const TXMLAttribute& Items(int Index) const { return *List[CheckIndex(Index, Count())]; }
  void Add(std::unique_ptr<TXMLAttribute> Attribute) { List.push_back(std::move(Attribute)); }

  TXMLAttribute* Find(const std::string& Name) const;
  // The value of the named attribute, empty when there is none.
  std::string GetValue(const std::string& Name) const;
  void SetValue(const std::string& Name, const std::string& Value);
  // Appends the attributes written in the attribute text of a tag.
  void ParseAttributes(const std::string& Text);
  void ParseAttributes(const char* Text, size_t Length);

 private:
  std::vector<std::unique_ptr<TXMLAttribute>> List;
};

class TXMLNode;

// Child nodes in document order; owns them.
class TXMLNodes {
 public:
  int Count() const { return List.empty() ? int(Single != nullptr) : int(List.size()); }
  TXMLNode& Items(int Index) { return *At(CheckIndex(Index, Count())); }
  const TXMLNode& Items(int Index) const { return *At(CheckIndex(Index, Count())); }
  void Add(std::unique_ptr<TXMLNode> Node);
  // The node of lowest index with this exact name, or null.
  TXMLNode* FindByName(const std::string& Name) const;

 private:
  friend class TXMLNode;  // the reader fills a list in one go
  TXMLNode* At(size_t Index) const { return List.empty() ? Single.get() : List[Index].get(); }
  // Moves all of Read to the end, leaving Read empty.
  void Adopt(std::vector<std::unique_ptr<TXMLNode>>& Read);

  // Most elements hold just their text: a lone child is kept here, which
  // spares them a separate array. Once there are two, all are in List.
  std::unique_ptr<TXMLNode> Single;
  std::vector<std::unique_ptr<TXMLNode>> List;
};

class TXMLNode {
 public:
  TXMLNode(const std::string& Name, TNodeType NodeType);

  std::string Text;
  TNodeType NodeType;
  std::string Name;
  TXMLAttributes Attributes;
  TXMLNodes Children;

  // The text of a non-element, or of an element's single non-element child;
  // otherwise empty. Valid while the tree is unchanged.
  const std::string& GetValue() const;
  void SetValue(const std::string& Value);
  int32_t GetIntValue() const;
  void SetIntValue(int32_t Value);
  TXMLNode* FindChild(const std::string& Name) const;
  void AddChild(const std::string& Name, const std::string& Value);
  void AddIntChild(const std::string& Name, int32_t Value);
  // Every node below this one named Name, depth first in document order.
  void FindAll(const std::string& Name, std::vector<TXMLNode*>& List);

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
  // Per nesting level, the children read so far of the element under way there.
  using TReadLists = std::vector<std::vector<std::unique_ptr<TXMLNode>>>;
  void ReadElement(TMemoryStream& Stream, int Depth, TReadLists& Lists);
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

  void LoadFromStream(TMemoryStream& Stream);
  void LoadFromFile(const std::string& FileName);
  void SaveToStream(TWriteStream& Stream) const;
  void SaveToFile(const std::string& FileName) const;
  TXMLNode* FindRoot(const std::string& Name) const;
};

// The last byte of S, or the zero byte for the empty string.
char LastChar(const std::string& S);
std::string DecodeEntities(const std::string& S);
std::string EncodeEntities(const std::string& S);
