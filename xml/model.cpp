// The XML tree as callers query and edit it: the lists of attributes and
// child nodes, the nodes with their values, and the document with its root.
// Where the entries live is the storage's business (storage.cpp); how they
// are read and written, the reader's and writer's.
#include "xml/storage.h"

void FailIndex(int Index) { throw TError("List index out of bounds (" + IntToStr(Index) + ")"); }

// --- Attributes ---

int TXMLAttributes::Count() const { return int(TXMLStorage::Count(List)); }

TXMLAttribute& TXMLAttributes::Items(int Index) {
  return *TXMLStorage::At<TXMLAttribute>(List, CheckIndex(Index, TXMLStorage::Count(List)));
}

const TXMLAttribute& TXMLAttributes::Items(int Index) const {
  return *TXMLStorage::At<TXMLAttribute>(List, CheckIndex(Index, TXMLStorage::Count(List)));
}

TXMLAttribute* TXMLAttributes::Find(std::string_view Name) const {
  for (uint32_t I = 0; I < TXMLStorage::Count(List); ++I) {
    TXMLAttribute* Attribute = TXMLStorage::At<TXMLAttribute>(List, I);
    if (TXMLStorage::Bytes(Attribute->Name) == Name) return Attribute;
  }
  return nullptr;
}

std::string_view TXMLAttributes::GetValue(std::string_view Name) const {
  const TXMLAttribute* Attribute = Find(Name);
  return Attribute ? TXMLStorage::Bytes(Attribute->Value) : std::string_view();
}

void TXMLAttributes::SetValue(std::string_view Name, std::string_view Value) {
  if (TXMLAttribute* Attribute = Find(Name)) {
    Attribute->Value = Value;
    return;
  }
  TXMLAttribute* Attribute = new TXMLAttribute{Name, Value};
  try {
    TXMLStorage::Append(List, Attribute);
  } catch (...) {
    delete Attribute;
    throw;
  }
}

// --- Nodes ---

int TXMLNodes::Count() const { return int(TXMLStorage::Count(List)); }

TXMLNode& TXMLNodes::Items(int Index) {
  return *TXMLStorage::At<TXMLNode>(List, CheckIndex(Index, TXMLStorage::Count(List)));
}

const TXMLNode& TXMLNodes::Items(int Index) const {
  return *TXMLStorage::At<TXMLNode>(List, CheckIndex(Index, TXMLStorage::Count(List)));
}

void TXMLNodes::Add(std::unique_ptr<TXMLNode> Node) {
  TXMLStorage::Append(List, Node.get());
  Node.release();
}

namespace {

// The one non-element child whose text an element's value is, or null.
TXMLNode* ValueChild(const TXMLNodes& Children) {
  const TXMLList* List = TXMLStorage::ListOf(Children);
  if (TXMLStorage::Count(List) != 1) return nullptr;
  TXMLNode* Child = TXMLStorage::At<TXMLNode>(List, 0);
  return Child->NodeType != ndTag ? Child : nullptr;
}

}  // namespace

std::string_view TXMLNode::GetValue() const {
  if (NodeType != ndTag) return TXMLStorage::Bytes(Text);
  const TXMLNode* Child = ValueChild(Children);
  return Child ? TXMLStorage::Bytes(Child->Text) : std::string_view();
}

void TXMLNode::SetValue(std::string_view Value) {
  if (NodeType != ndTag) {
    Text = Value;
  } else if (TXMLNode* Child = ValueChild(Children)) {
    Child->Text = Value;
  } else if (Children.Count() == 0) {
    std::unique_ptr<TXMLNode> Node(TXMLStorage::NewNode(ndText));
    Node->Text = Value;
    Children.Add(std::move(Node));
  } else {
    throw TError("Can't put text in a tag without text.");
  }
}

// An element without a value throws here, since StrToInt refuses empty text; it does not read as
// 0.
int32_t TXMLNode::GetIntValue() const { return StrToInt(GetValue()); }

TXMLNode* TXMLNode::FindChild(std::string_view Name) const {
  const TXMLList* List = TXMLStorage::ListOf(Children);
  for (uint32_t I = 0; I < TXMLStorage::Count(List); ++I) {
    TXMLNode* Child = TXMLStorage::At<TXMLNode>(List, I);
    if (TXMLStorage::Bytes(Child->Name) == Name) return Child;
  }
  return nullptr;
}

void TXMLNode::AddChild(std::string_view Name, std::string_view Value) {
  std::unique_ptr<TXMLNode> Node(TXMLStorage::NewNode(ndTag));
  Node->Name = Name;
  Node->SetValue(Value);
  Children.Add(std::move(Node));
}

void TXMLNode::AddIntChild(std::string_view Name, int32_t Value) { AddChild(Name, IntToStr(Value)); }

// --- Document ---

TXMLDocument::TXMLDocument() : Root(new TXMLNode("Main", ndTag)) {}
