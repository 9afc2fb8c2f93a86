// The XML tree as callers query and edit it: the lists of attributes and
// child nodes that own their entries, the nodes with their values, and the
// document with its root. Where the entries live is the storage's business
// (storage.cpp); how they are read and written, the reader's and writer's.
#include "xml/storage.h"

namespace {

[[noreturn]] void Fail(const char* Message) { throw TError(Message); }

}  // namespace

size_t CheckIndex(int Index, int Count) {
  // The test comes before the cast, as -1 would turn into a huge size_t. With a Count of 0 every
  // index fails.
  if (Index < 0 || Index >= Count) throw TError("List index out of bounds (" + IntToStr(Index) + ")");
  return size_t(Index);
}

// --- Attributes ---

TXMLAttributes::~TXMLAttributes() {
  for (uint32_t I = 0; I < List.Size(); ++I) delete List.At(I);
  List.Clear();
}

void TXMLAttributes::Add(std::unique_ptr<TXMLAttribute> Attribute) {
  // Append can throw without taking the entry, so the pointer is released only afterwards; until
  // then the unique_ptr still frees it.
  List.Append(Attribute.get());
  Attribute.release();
}

TXMLAttribute* TXMLAttributes::Find(std::string_view Name) const {
  for (uint32_t I = 0; I < List.Size(); ++I)
    if (std::string_view(List.At(I)->Name) == Name) return List.At(I);
  return nullptr;
}

std::string_view TXMLAttributes::GetValue(std::string_view Name) const {
  const TXMLAttribute* Attribute = Find(Name);
  return Attribute ? std::string_view(Attribute->Value) : std::string_view();
}

void TXMLAttributes::SetValue(std::string_view Name, std::string_view Value) {
  // Only the first match changes; later attributes of the same name keep their values.
  if (TXMLAttribute* Attribute = Find(Name)) {
    Attribute->Value = Value;
    return;
  }
  Add(std::unique_ptr<TXMLAttribute>(new TXMLAttribute{Name, Value}));
}

// --- Nodes ---

TXMLNodes::~TXMLNodes() {
  // Children laid out in a document's blocks must not go through delete, so entries are handed to
  // Discard, before Clear forgets where they are.
  for (uint32_t I = 0; I < List.Size(); ++I) TXMLStorage::Discard(List.At(I));
  List.Clear();
}

void TXMLNodes::Add(std::unique_ptr<TXMLNode> Node) {
  List.Append(Node.get());
  Node.release();
}

TXMLNode* TXMLNodes::FindByName(std::string_view Name) const {
  for (uint32_t I = 0; I < List.Size(); ++I)
    if (std::string_view(List.At(I)->Name) == Name) return List.At(I);
  return nullptr;
}

// Name counts only for ndTag; the other kinds take their fixed name, whatever is passed.
TXMLNode::TXMLNode(const std::string& Name, TNodeType NodeType)
    : NodeType(NodeType), Name(NodeType == ndTag ? TXMLString(Name) : TXMLStorage::NameOfKind(NodeType)) {}

std::string_view TXMLNode::GetValue() const {
  if (NodeType != ndTag) return Text;
  // An only child that is a comment or CDATA counts as well as text. With two children, as in
  // <a>x<!--c--></a>, the value is empty.
  if (Children.Count() == 1 && Children.Items(0).NodeType != ndTag) return Children.Items(0).Text;
  return std::string_view();
}

void TXMLNode::SetValue(std::string_view Value) {
  if (NodeType != ndTag) {
    Text = Value;
  } else if (Children.Count() == 1 && Children.Items(0).NodeType != ndTag) {
    Children.Items(0).Text = Value;
  } else if (Children.Count() == 0) {
    // The text child is complete before it is added, so a failure here leaves the element empty as
    // it was. An empty Value adds a child too.
    std::unique_ptr<TXMLNode> Node(new TXMLNode(ndText, TXMLStorage::NameOfKind(ndText)));
    Node->Text = Value;
    Children.Add(std::move(Node));
  } else {
    Fail("Can't put text in a tag without text.");
  }
}

// An element without a value throws here, since StrToInt refuses empty text; it does not read as
// 0.
int32_t TXMLNode::GetIntValue() const { return StrToInt(GetValue()); }

void TXMLNode::SetIntValue(int32_t Value) { SetValue(IntToStr(Value)); }

TXMLNode* TXMLNode::FindChild(std::string_view Name) const { return Children.FindByName(Name); }

void TXMLNode::AddChild(std::string_view Name, std::string_view Value) {
  std::unique_ptr<TXMLNode> Node(new TXMLNode(ndTag, TXMLString(Name)));
  Node->SetValue(Value);
  Children.Add(std::move(Node));
}

void TXMLNode::AddIntChild(std::string_view Name, int32_t Value) { AddChild(Name, IntToStr(Value)); }

// Appends to List without clearing it, and searches below a match too: in <r><a><a/></a></r>, "a"
// gives the outer node, then the inner.
void TXMLNode::FindAll(std::string_view Name, std::vector<TXMLNode*>& List) {
  for (int I = 0; I < Children.Count(); ++I) {
    TXMLNode& Child = Children.Items(I);
    if (std::string_view(Child.Name) == Name) List.push_back(&Child);
    Child.FindAll(Name, List);
  }
}

// --- Copies out of blocks ---

namespace {

// A node of its own with the contents of one that lies in blocks.
std::unique_ptr<TXMLNode> OwnCopy(const TXMLNode& From) {
  std::unique_ptr<TXMLNode> Node(new TXMLNode(From.Name.str(), From.NodeType));
  Node->Text = From.Text;
  for (int I = 0; I < From.Attributes.Count(); ++I)
    Node->Attributes.Add(std::unique_ptr<TXMLAttribute>(new TXMLAttribute(From.Attributes.Items(I))));
  for (int I = 0; I < From.Children.Count(); ++I) Node->Children.Add(OwnCopy(From.Children.Items(I)));
  return Node;
}

}  // namespace

// Runs after a reading step, even a failed one, and must finish before the step's blocks go away:
// whatever the node still shares with them is replaced here.
void TXMLStorage::OwnAll(TXMLNode& Node) {
  // Copying always makes an own copy.
  Node.Name = Node.NodeType == ndTag ? TXMLString(Node.Name) : NameOfKind(Node.NodeType);
  // The temporary is needed: assigning Text to itself directly is skipped by operator= and would
  // leave the bytes shared.
  Node.Text = TXMLString(Node.Text);
  TXMLPointerList<TXMLAttribute>& Attributes = Node.Attributes.List;
  if (Attributes.Head && Attributes.Head->Capacity == 0) {
    TXMLAttributes Own;
    for (int I = 0; I < Node.Attributes.Count(); ++I)
      Own.Add(std::unique_ptr<TXMLAttribute>(new TXMLAttribute(Node.Attributes.Items(I))));
    Node.Attributes = std::move(Own);
  }
  TXMLPointerList<TXMLNode>& Children = Node.Children.List;
  bool InBlocks = Children.Head && Children.Head->Capacity == 0;
  // A node that had children before the read can hold a mix, in a list of its own, so the entries
  // are checked too, up to the first one in blocks.
  for (uint32_t I = 0; I < Children.Size() && !InBlocks; ++I) InBlocks = Children.At(I)->InBlocks;
  if (!InBlocks) return;
  TXMLPointerList<TXMLNode> Own;
  try {
    for (uint32_t I = 0; I < Children.Size(); ++I) {
      TXMLNode* Child = Children.At(I);
      if (Child->InBlocks) {
        std::unique_ptr<TXMLNode> Copy = OwnCopy(*Child);
        Own.Append(Copy.get());
        Copy.release();
      } else {
        Own.Append(Child);
      }
    }
  } catch (...) {
    // Own is filled in step with Children, so an equal pointer at the same index is an original
    // the node still owns; only the copies are deleted. Own's destructor frees no entries itself.
    for (uint32_t I = 0; I < Own.Size(); ++I)
      if (Own.At(I) != Children.At(I)) delete Own.At(I);
    throw;
  }
  // Originals go only once every copy exists, so a failure above leaves the children untouched.
  // After the swap, Own holds the old pointers and merely forgets them.
  for (uint32_t I = 0; I < Children.Size(); ++I)
    if (Children.At(I)->InBlocks) Discard(Children.At(I));
  Children.Swap(Own);
}

// --- Document ---

TXMLDocument::TXMLDocument() : Root(new TXMLNode("Main", ndTag)) {}

// Looks at the root alone, not below it, and needs Root to be set. A new document answers to
// "Main".
TXMLNode* TXMLDocument::FindRoot(std::string_view Name) const { return Root->Name == Name ? Root.get() : nullptr; }
