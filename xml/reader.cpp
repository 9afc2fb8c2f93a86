// The reader: bytes held in memory into the tree, one construct at a time
// after looking ahead at its first bytes. It lays what it reads out in the
// blocks its document's root owns (storage.cpp). Every fault of the input
// says where in it the reader stopped, and in words what it expected there;
// lines and columns are counted only once a load has failed.
#include <cstring>

#include "xml/storage.h"
#include "xml/text.h"

namespace {

// A fault with its fixed message at Offset, and in words at WordsAt.
[[noreturn]] void Fail(const std::string& Message, size_t Offset, const std::string& Words, size_t WordsAt) {
  throw TError(Message, Offset, Words, WordsAt);
}
[[noreturn]] void Fail(const std::string& Message, size_t Offset, const std::string& Words) {
  Fail(Message, Offset, Words, Offset);
}
// The input ends where more was needed: the element under way, if any, is
// never closed (words put in by the element, which knows where it opens).
[[noreturn]] void FailAtEnd(size_t Offset) { throw TError("Fine stream!", Offset); }

// A name or text of the input as the words of a fault show it.
std::string Shown(std::string_view Text) { return PrintableText(Text, 40); }

const char* const CutTag = "the tag is not ended by \">\"";

[[noreturn]] void FailTooLong(size_t Offset) { throw TXMLStorage::TooLong(Offset); }

// The name of the close tag whose "<" is at Start, as far as it goes.
std::string_view CloseTagName(const std::string& Bytes, size_t Start) {
  const size_t First = Start + 2;
  size_t Last = First;
  while (Last < Bytes.size() && Bytes[Last] != '>' && Bytes[Last] != '/' && !IsBlank(Bytes[Last])) ++Last;
  return std::string_view(Bytes).substr(First, Last - First);
}

std::string ClosesNothing(std::string_view Name) { return "</" + Shown(Name) + "> closes nothing: no element is open"; }

// What construct follows in the stream (found by looking ahead).
enum TWhatsNext { wnComment, wnCData, wnText, wnTagOpen, wnTagClose, wnTagUnique, wnSkippable };

enum TTagKind { ttOpen, ttClose, ttUnique };

// --- Entities ---

struct TEntity {
  const char* Text;
  size_t Length;
  char Character;
};

// No entity holds a second "&", so no two of them overlap and none can
// arise from replacing another: one pass from left to right decodes as the
// five replacements in turn do.
const TEntity Entities[] = {
    {"&apos;", 6, '\''}, {"&quot;", 6, '"'}, {"&gt;", 4, '>'}, {"&lt;", 4, '<'}, {"&amp;", 5, '&'},
};

// The entity that From (an "&") begins, or null.
const TEntity* EntityAt(const char* From, const char* End) {
  for (const TEntity& Entity : Entities)
    if (size_t(End - From) >= Entity.Length && std::memcmp(From, Entity.Text, Entity.Length) == 0) return &Entity;
  return nullptr;
}

size_t DecodedLength(std::string_view S) {
  size_t Length = S.size();
  const char* At = S.data();
  const char* const End = At + S.size();
  while ((At = static_cast<const char*>(std::memchr(At, '&', size_t(End - At))))) {
    const TEntity* Entity = EntityAt(At, End);
    if (Entity) Length -= Entity->Length - 1;
    At += Entity ? Entity->Length : 1;
  }
  return Length;
}

// Writes S decoded (DecodedLength bytes) at Out.
void DecodeInto(char* Out, std::string_view S) {
  const char* At = S.data();
  const char* const End = At + S.size();
  while (At < End) {
    const char* Amp = static_cast<const char*>(std::memchr(At, '&', size_t(End - At)));
    const char* Plain = Amp ? Amp : End;
    std::memcpy(Out, At, size_t(Plain - At));
    Out += Plain - At;
    At = Plain;
    if (!Amp) break;
    const TEntity* Entity = EntityAt(Amp, End);
    *Out++ = Entity ? Entity->Character : '&';
    At += Entity ? Entity->Length : 1;
  }
}

// --- Tags and attributes ---

// The attribute text of a tag, one attribute at a time: Found(Name, Value)
// with the name trimmed and the value verbatim. Text begins at byte Offset of
// the input, so that an error says where in it the fault lies.
template <class F>
void ScanAttributes(const char* Text, size_t L, size_t Offset, F&& Found) {
  size_t I = 0;  // 0-based: each attribute starts here
  while (I + 1 < L) {
    const char* Equals = static_cast<const char*>(std::memchr(Text + I, '=', L - I));
    if (!Equals) {
      // Blanks after the last attribute are fine; a bare word is not.
      while (I < L && IsBlank(Text[I])) ++I;
      if (I == L) return;
      size_t Last = I;
      while (Last < L && !IsBlank(Text[Last])) ++Last;
      Fail("Attribute without value!", Offset + I,
           "attribute \"" + Shown(std::string_view(Text + I, Last - I)) + "\" has no value");
    }
    const char* NameFirst = Text + I;
    const char* NameLast = Equals;
    while (NameFirst < NameLast && IsBlank(*NameFirst)) ++NameFirst;
    while (NameLast > NameFirst && IsBlank(NameLast[-1])) --NameLast;
    // Words made only for a fault.
    const auto Attribute = [=] {
      return "attribute \"" + Shown(std::string_view(NameFirst, size_t(NameLast - NameFirst))) + "\"";
    };
    I = size_t(Equals - Text) + 1;
    if (I >= L) Fail("Attribute without value!", Offset + I, Attribute() + " has no value");
    const char Quote = Text[I];
    if (Quote != '"' && Quote != '\'')
      Fail(std::string("Expected \" or ' as attribute value begin! Found:") + Quote, Offset + I,
           Attribute() + " has no quotes around its value");
    const char* Close = static_cast<const char*>(std::memchr(Text + I + 1, Quote, L - I - 1));
    if (!Close) Fail("Attribute value not closed!", Offset + I, Attribute() + " has no closing quote");
    const size_t NameLength = size_t(NameLast - NameFirst), ValueLength = size_t(Close - Text) - I - 1;
    if (NameLength > TXMLString::MaxLength) FailTooLong(Offset + size_t(NameFirst - Text));
    if (ValueLength > TXMLString::MaxLength) FailTooLong(Offset + I + 1);
    Found(std::string_view(NameFirst, NameLength), std::string_view(Text + I + 1, ValueLength));
    I = size_t(Close - Text) + 2;  // the closing quote and the one byte after it
  }
}

// The offset of a byte that lies in the stream's bytes.
size_t OffsetIn(const TMemoryStream& Stream, const char* Byte) { return size_t(Byte - Stream.Bytes().data()); }

// One tag as it stands in the stream's bytes, from "<" to ">".
struct TTagSpan {
  size_t Start;  // the offset of its "<"
  const char* Name;
  size_t NameLength;
  const char* AttributeText;  // only when AttributeLength > 0
  size_t AttributeLength;
  TTagKind Kind;
};

// Consumes one tag and locates its parts without copying them.
TTagSpan ReadTagSpan(TMemoryStream& Stream) {
  const std::string& Bytes = Stream.Bytes();
  const size_t Size = Bytes.size();
  const size_t Pos = Stream.GetPosition();
  if (Pos >= Size) Fail("End stream while tag expected!", Pos, "the file ends where a tag was expected");
  if (Bytes[Pos] != '<') {
    Stream.SetPosition(Pos + 1);
    Fail("No tag while expected!", Pos, "a tag was expected here");
  }
  if (Pos + 1 >= Size) {
    Stream.SetPosition(Size);
    Fail("End stream after \"<\"!", Size, CutTag, Pos);
  }
  const char* T = Bytes.data() + Pos + 1;
  const char* End = static_cast<const char*>(std::memchr(T, '>', Size - Pos - 1));
  if (!End) {
    Stream.SetPosition(Size);
    Fail("End stream before finding \">\" !", Size, CutTag, Pos);
  }
  Stream.SetPosition(size_t(End - Bytes.data()) + 1);
  // The tag text proper is T[First, Last).
  size_t First = 0;
  size_t Last = size_t(End - T);
  if (Last == 0) Fail("Empty tag!", Pos, "\"<>\" is an empty tag");
  TTagSpan Tag{};
  Tag.Start = Pos;
  Tag.Kind = ttOpen;
  if (T[Last - 1] == '/') {
    Tag.Kind = ttUnique;
    --Last;
  } else if (T[0] == '/') {
    Tag.Kind = ttClose;
    ++First;
  }
  // Only a space ends the name.
  size_t Space = First;
  while (Space < Last && T[Space] != ' ') ++Space;
  Tag.Name = T + First;
  Tag.NameLength = Space - First;
  if (Tag.NameLength > TXMLString::MaxLength) FailTooLong(Pos + 1 + First);
  if (Space + 1 < Last) {
    Tag.AttributeText = T + Space + 1;
    Tag.AttributeLength = Last - Space - 1;
  }
  return Tag;
}

TWhatsNext WhatsNext(TMemoryStream& Stream) {
  // Nothing is consumed, except that a failure leaves the stream at its end.
  const std::string& Bytes = Stream.Bytes();
  const size_t Size = Bytes.size();
  const size_t Start = Stream.GetPosition();
  if (Start >= Size) FailAtEnd(Start);
  if (Bytes[Start] != '<') return wnText;
  if (Start + 1 >= Size) {
    Stream.SetPosition(Size);
    Fail("Stream end while reading tag!", Size, CutTag, Start);
  }
  const char C = Bytes[Start + 1];
  if (C == '/') return wnTagClose;
  if (C == '?') return wnSkippable;
  if (C == '!') {
    if (Start + 2 >= Size) {
      Stream.SetPosition(Size);
      Fail("Stream end while reading tag!", Size, CutTag, Start);
    }
    const char D = Bytes[Start + 2];
    return D == '[' ? wnCData : D == '-' ? wnComment : wnSkippable;
  }
  // The byte right after "<" is passed over, even a ">".
  const char* End =
      Start + 2 < Size ? static_cast<const char*>(std::memchr(Bytes.data() + Start + 2, '>', Size - Start - 2)) : nullptr;
  if (!End) {
    Stream.SetPosition(Size);
    Fail("Stream end while reading tag!", Size, CutTag, Start);
  }
  return End[-1] == '/' ? wnTagUnique : wnTagOpen;
}

// --- Nodes ---

// Fills nodes from a stream, laying what it reads out in Blocks.
struct TXMLReader {
  TXMLReader(TMemoryStream& Stream, TXMLArena& Blocks) : Stream(Stream), Blocks(Blocks) {}

  TMemoryStream& Stream;
  TXMLArena& Blocks;
  // The names and values of the tag under way, laid out in the blocks.
  std::vector<const char*> ReadAttributes;
  // The children read of every element under way, innermost last, until its
  // close tag gives their count and one exactly sized list takes them.
  std::vector<TXMLNode*> Pending;

  // A copy of text taken from the stream's bytes, laid out in the blocks.
  const char* Lay(std::string_view Text) { return TXMLStorage::Lay(Blocks, Text, OffsetIn(Stream, Text.data())); }

  // Texts that repeat record after record, the indentation between elements
  // and the names of elements and attributes: one of the last few laid out
  // in the blocks is shared instead of copied again. (Texts in blocks are
  // only ever replaced, never written to.)
  static constexpr size_t MaxSharedLength = 64;
  struct TRecentTexts {
    static constexpr size_t Count = 16;
    const char* Laid[Count] = {};
    size_t Used = 0;
    size_t Next = 0;  // where the search starts: after the last one found, as records repeat in order

    const char* Find(std::string_view Text) {
      for (size_t I = 0; I < Used; ++I) {
        const size_t At = (Next + I) % Used;
        if (TXMLStorage::BytesAt(Laid[At]) == Text) {
          Next = (At + 1) % Used;
          return Laid[At];
        }
      }
      return nullptr;
    }
    void Keep(const char* Text) {
      if (Used < Count) {
        Laid[Used++] = Text;
      } else {
        Laid[Next] = Text;
        Next = (Next + 1) % Count;
      }
    }
  };
  TRecentTexts Blanks = {};
  TRecentTexts Names = {};

  const char* Shared(TRecentTexts& Recent, std::string_view Text) {
    if (Text.size() > MaxSharedLength) return Lay(Text);
    const char* Laid = Recent.Find(Text);
    if (!Laid) {
      Laid = Lay(Text);
      Recent.Keep(Laid);
    }
    return Laid;
  }

  // Moves the children read since First into Children, after any it holds.
  void Adopt(TXMLNodes& Children, size_t First) {
    const size_t Count = Pending.size() - First;
    if (Count == 0) return;
    TXMLList*& List = TXMLStorage::ListOf(Children);
    if (TXMLStorage::Count(List) == 0 && Count <= UINT32_MAX) {
      TXMLStorage::Clear(List);
      TXMLStorage::Place(Blocks, Children, Pending.data() + First, Count);
    } else {
      for (size_t I = First; I < Pending.size(); ++I) TXMLStorage::Append(List, Pending[I]);
    }
  }

  void SetAttributes(TXMLNode& Node, const char* Text, size_t Length) {
    ReadAttributes.clear();
    ScanAttributes(Text, Length, OffsetIn(Stream, Text), [this](std::string_view Name, std::string_view Value) {
      ReadAttributes.push_back(Shared(Names, Name));
      ReadAttributes.push_back(Lay(Value));
    });
    TXMLStorage::PlaceAttributes(Blocks, Node.Attributes, ReadAttributes);
  }

  void ReadNode(TXMLNode& Node) {
    for (;;) {
      switch (WhatsNext(Stream)) {
        case wnComment: ReadComment(Node); return;
        case wnCData: ReadCData(Node); return;
        case wnText: ReadText(Node); return;
        case wnTagOpen:
        case wnTagUnique: ReadElement(Node, 1); return;
        case wnTagClose:
          Fail("Close tag in wrong place!", Stream.GetPosition(),
               ClosesNothing(CloseTagName(Stream.Bytes(), Stream.GetPosition())));
        case wnSkippable: SkipNode(); break;  // and fill this node from what follows
      }
    }
  }

  void ReadElement(TXMLNode& Node, int Depth) {
    Node.NodeType = ndTag;
    const TTagSpan Tag = ReadTagSpan(Stream);
    if (Tag.AttributeLength > 0) SetAttributes(Node, Tag.AttributeText, Tag.AttributeLength);
    TXMLStorage::Set(Node.Name, Shared(Names, std::string_view(Tag.Name, Tag.NameLength)));
    if (Tag.Kind == ttClose)
      Fail("Close tag find in wrong place!", Tag.Start, ClosesNothing(std::string_view(Tag.Name, Tag.NameLength)));
    if (Tag.Kind == ttUnique) return;
    const size_t First = Pending.size();
    // What the outermost element had read completely stays in it when
    // reading fails; the rest lies in the blocks, holding nothing of its own
    // to free.
    const auto Drop = [&] {
      if (Depth == 1) Adopt(Node.Children, First);
      Pending.resize(First);
    };
    try {
      ReadChildren(Node, Depth);
    } catch (TError& Error) {
      Explain(Error, TXMLStorage::Bytes(Node.Name), Tag.Start);
      Drop();
      throw;
    } catch (...) {
      Drop();
      throw;
    }
    Adopt(Node.Children, First);
    Pending.resize(First);
  }

  void ReadChildren(const TXMLNode& Node, int Depth) {
    for (;;) {
      const TWhatsNext Next = WhatsNext(Stream);
      if (Next == wnSkippable) {
        SkipNode();
        continue;
      }
      if (Next == wnTagClose) {
        const TTagSpan Close = ReadTagSpan(Stream);
        // Attributes of a closing tag are read for their errors only.
        if (Close.AttributeLength > 0)
          ScanAttributes(Close.AttributeText, Close.AttributeLength, OffsetIn(Stream, Close.AttributeText),
                         [](auto, auto) {});
        const std::string_view Name(Close.Name, Close.NameLength), Open = TXMLStorage::Bytes(Node.Name);
        if (Name != Open) {
          Unmatched = {true, std::string(Name), Close.Start, {}, 0, false};
          Fail("Close tag different from open!", Close.Start,
               "</" + Shown(Name) + "> closes <" + Shown(Open) + ">: expected </" + Shown(Open) + ">");
        }
        break;
      }
      // Made with the kind it is about to become, so its name is set just
      // once; kept only once read completely, so a failed load leaves no
      // half-read child.
      TXMLNode* Child = TXMLStorage::NewNode(
          Blocks, Next == wnComment ? ndComment : Next == wnCData ? ndCData : Next == wnText ? ndText : ndTag);
      switch (Next) {
        case wnComment: ReadComment(*Child); break;
        case wnCData: ReadCData(*Child); break;
        case wnText: ReadText(*Child); break;
        default:
          if (Depth >= MaxNestingDepth)
            Fail("Tags nested too deep!", Stream.GetPosition(),
                 "elements nested more than " + std::to_string(MaxNestingDepth) + " deep");
          ReadElement(*Child, Depth + 1);
          break;
      }
      Pending.push_back(Child);
    }
  }

  void BecomeKind(TXMLNode& Node, TNodeType Kind) {
    TXMLStorage::Set(Node.Name, TXMLStorage::NameOfKind(Kind));
    Node.NodeType = Kind;
  }

  void ReadComment(TXMLNode& Node) {
    BecomeKind(Node, ndComment);
    ReadDelimited(Node, '-', "<!--", "Error reading comment!", "comment");
  }

  void ReadCData(TXMLNode& Node) {
    BecomeKind(Node, ndCData);
    ReadDelimited(Node, ']', "<![CDATA[", "Error reading cdata!", "CDATA section");
  }

  // Comments and CDATA sections: every byte from the "<" on up to the first
  // Mark Mark ">" (the terminator, dropped) must begin with Prefix; the rest
  // is the node's text, not decoded.
  void ReadDelimited(TXMLNode& Node, char Mark, std::string_view Prefix, const char* Error, const std::string& What) {
    const std::string& Bytes = Stream.Bytes();
    const size_t Start = Stream.GetPosition();
    const char* const From = Bytes.data() + Start;
    const char* const End = Bytes.data() + Bytes.size();
    const char* Close = From;
    while ((Close = static_cast<const char*>(std::memchr(Close, Mark, size_t(End - Close)))) &&
           !(End - Close >= 3 && Close[1] == Mark && Close[2] == '>'))
      ++Close;
    if (!Close) {
      Stream.SetPosition(Bytes.size());
      Fail("Fine stream!", Bytes.size(), "the " + What + " is not closed by \"" + std::string(2, Mark) + ">\"", Start);
    }
    Stream.SetPosition(size_t(Close - Bytes.data()) + 3);
    const std::string_view Read(From, size_t(Close - From));
    if (Read.substr(0, Prefix.size()) != Prefix)
      Fail(Error, Start, "a " + What + " must begin with \"" + std::string(Prefix) + "\"");
    TXMLStorage::Set(Node.Text, Lay(Read.substr(Prefix.size())));
  }

  void ReadText(TXMLNode& Node) {
    BecomeKind(Node, ndText);
    const std::string& Bytes = Stream.Bytes();
    const size_t Size = Bytes.size();
    const size_t Pos = Stream.GetPosition();
    const char* From = Bytes.data() + Pos;
    const char* End = Pos < Size ? static_cast<const char*>(std::memchr(From, '<', Size - Pos)) : nullptr;
    if (!End) {
      // What there is, as read so far; the fault is the end of the input.
      if (Size - Pos <= TXMLString::MaxLength) TXMLStorage::Set(Node.Text, Lay(std::string_view(From, Size - Pos)));
      Stream.SetPosition(Size);
      FailAtEnd(Size);
    }
    const std::string_view Text(From, size_t(End - From));
    Stream.SetPosition(size_t(End - Bytes.data()));  // the "<" belongs to what follows
    if (std::memchr(Text.data(), '&', Text.size())) {
      // Measured first, so that a text too long is refused before any of it is copied.
      const size_t Length = DecodedLength(Text);
      if (Length > TXMLString::MaxLength) FailTooLong(Pos);
      char* Decoded = Blocks.Text(Length);
      DecodeInto(Decoded, Text);
      TXMLStorage::Set(Node.Text, Decoded);
    } else if (Text.size() <= MaxSharedLength && IsBlank(Text)) {
      TXMLStorage::Set(Node.Text, Shared(Blanks, Text));
    } else {
      TXMLStorage::Set(Node.Text, Lay(Text));
    }
  }

  void SkipNode() {
    const std::string& Bytes = Stream.Bytes();
    const size_t Size = Bytes.size();
    const size_t Pos = Stream.GetPosition();
    const char* End = Pos < Size ? static_cast<const char*>(std::memchr(Bytes.data() + Pos, '>', Size - Pos)) : nullptr;
    Stream.SetPosition(End ? size_t(End - Bytes.data()) + 1 : Size);
    if (!End) Fail("Fine stream!", Size, CutTag, Pos);
  }

  // --- Faults in words ---

  // A close tag of another name than the element under way: its name and
  // place, and the innermost element, until an element it does close is
  // met on the way out. Then that innermost element was never closed.
  struct TUnmatched {
    bool Open;
    std::string Close;
    size_t CloseAt;
    std::string Inner;
    size_t InnerAt;
    bool InnerSeen;
  };
  TUnmatched Unmatched = {};

  // Error passes out of the element Name opened at OpenAt, innermost first.
  void Explain(TError& Error, std::string_view Name, size_t OpenAt) {
    if (Error.Words.empty()) {
      Error.Words = "<" + Shown(Name) + "> is not closed (the file ends first)";
      Error.WordsPlace = TTextPlace{OpenAt};
    } else if (Unmatched.Open && !Unmatched.InnerSeen) {
      Unmatched.Inner = Name;
      Unmatched.InnerAt = OpenAt;
      Unmatched.InnerSeen = true;
    } else if (Unmatched.Open && Name == std::string_view(Unmatched.Close)) {
      const TTextPlace Close = PlaceInText(Stream.Bytes(), Unmatched.CloseAt);
      Error.Words = "<" + Shown(Unmatched.Inner) + "> is not closed (</" + Shown(Unmatched.Close) + "> at " +
                    std::to_string(Close.Line) + ":" + std::to_string(Close.Column) + " comes first)";
      Error.WordsPlace = TTextPlace{Unmatched.InnerAt};
      Unmatched.Open = false;
    }
  }

  // Error ends the load: what is left to say before the first element, and
  // every place as a line and a column.
  void Finish(TError& Error) const {
    const std::string& Bytes = Stream.Bytes();
    if (Error.Words.empty()) {
      Error.Words = IsBlank(Bytes) ? "the file is empty" : "no root element";
      if (!IsBlank(Bytes)) Error.WordsPlace = TTextPlace{0};
    }
    if (Error.Offset) {
      const TTextPlace Place = PlaceInText(Bytes, *Error.Offset);
      Error.Line = Place.Line;
      Error.Column = Place.Column;
    }
    if (Error.WordsPlace) Error.WordsPlace = PlaceInText(Bytes, Error.WordsPlace->Offset);
  }
};

}  // namespace

// --- Document ---

void TXMLDocument::LoadFromStream(TMemoryStream& Stream) {
  Root.reset();
  Root.reset(TXMLStorage::NewNode(ndText));
  TXMLArena* Blocks = new TXMLArena;
  TXMLStorage::BlocksOf(Root.get()) = Blocks;
  // Whatever comes before the first element is read into the root in turn.
  TXMLReader Reader(Stream, *Blocks);
  try {
    while (Root->NodeType != ndTag) Reader.ReadNode(*Root);
  } catch (TError& Error) {
    Reader.Finish(Error);
    throw;
  }
}
