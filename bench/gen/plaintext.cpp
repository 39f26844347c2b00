/*
 * Reads a text of indented lines and nested {Tag} records into a compact document and writes it
 * back byte for byte. Texts and tags lie in one shared arena and are named by offset and length,
 * while whole numbers are held in the line itself. Each record is stored apart from the lines
 * around it, with a Child line marking its place, so that the order survives. Parse refuses
 * whatever Write could not reproduce.
 */
#include "bench/gen/plaintext.h"

#include <charconv>
#include <cstdint>
#include <cstring>

namespace plaintext {
namespace {

// A line the writer prints from a 32-bit number: "0", or an optional minus and up to 10
// digits without a leading zero. Anything else ("007", "-0", "+1", "1 ", 2^31) stays a text,
// so that the line is written back as it was.
bool AsInt(std::string_view S, uint32_t& Bits) {
  size_t I = 0;
  const bool Neg = !S.empty() && S[0] == '-';
  if (Neg) I = 1;
  const size_t Digits = S.size() - I;
  // Ten digits hold every 32-bit number and keep the 64-bit sum below far from overflow.
  if (Digits == 0 || Digits > 10) return false;
  if (S[I] == '0' && (Digits > 1 || Neg)) return false;
  int64_t R = 0;
  for (; I < S.size(); ++I) {
    // A character below '0' wraps round to a huge unsigned value, so the one comparison rejects
    // both sides.
    const unsigned D = static_cast<unsigned char>(S[I]) - '0';
    if (D > 9) return false;
    R = R * 10 + D;
  }
  const int64_t V = Neg ? -R : R;
  if (V < INT32_MIN || V > INT32_MAX) return false;
  Bits = static_cast<uint32_t>(static_cast<int32_t>(V));
  return true;
}

// Returns an offset and not a pointer, so it stays valid when the arena moves.
uint32_t Keep(std::string& Arena, std::string_view S) {
  const size_t At = Arena.size();
  Arena.append(S);
  return static_cast<uint32_t>(At);
}

}  // namespace

// Open is the stack of records not yet closed, and each line goes to the innermost one. On false,
// Doc holds whatever was read up to that point.
bool Parse(std::string_view Text, TDocument& Doc) {
  Doc = TDocument();
  // Tags and texts take at most the file's bytes: one allocation.
  Doc.Arena.reserve(Text.size());
  // The pointers stay valid because new records go only into the children of the innermost open
  // record, so no vector that holds an open record grows.
  std::vector<TRecord*> Open;
  const char* P = Text.data();
  const char* const End = P + Text.size();
  Doc.FinalLineEnded = Text.empty() || (Text.size() >= 2 && End[-2] == '\r' && End[-1] == '\n');
  while (P < End) {
    const char* Eol = static_cast<const char*>(std::memchr(P, '\n', static_cast<size_t>(End - P)));
    const char* LineEnd = End;
    if (Eol) {
      // A line feed without a carriage return is refused, since Write ends its lines with both.
      if (Eol == P || Eol[-1] != '\r') return false;
      LineEnd = Eol - 1;
    } else if (Doc.FinalLineEnded) {
      return false;
    }
    const char* C = P;
    while (C < LineEnd && *C == ' ') ++C;
    // Indent is stored in 16 bits.
    if (C - P > 0xFFFF) return false;
    const uint16_t Indent = static_cast<uint16_t>(C - P);
    const std::string_view Content(C, static_cast<size_t>(LineEnd - C));
    P = Eol ? Eol + 1 : End;
    std::vector<TLine>& Lines = Open.empty() ? Doc.Top : Open.back()->Lines;
    const bool Tag = Content.size() >= 2 && Content.front() == '{' && Content.back() == '}';
    if (Tag && Content[1] == '/') {
      if (Open.empty()) return false;
      const TRecord& R = *Open.back();
      // Write prints the closing tag from the opening one, so both indent and name must agree.
      if (R.Indent != Indent || Content.substr(2, Content.size() - 3) != std::string_view(Doc.Arena).substr(R.TagAt, R.TagLen))
        return false;
      Open.pop_back();
      continue;
    }
    if (Tag) {
      std::vector<TRecord>& Siblings = Open.empty() ? Doc.Records : Open.back()->Children;
      TLine L;
      L.Kind = TLine::Child;
      L.Indent = Indent;
      // Taken before the record is appended, so the count is the index it will get.
      L.Value = static_cast<uint32_t>(Siblings.size());
      Lines.push_back(L);
      TRecord& R = Siblings.emplace_back();
      R.Indent = Indent;
      R.TagAt = Keep(Doc.Arena, Content.substr(1, Content.size() - 2));
      R.TagLen = static_cast<uint32_t>(Content.size() - 2);
      Open.push_back(&R);
      continue;
    }
    TLine L;
    L.Indent = Indent;
    if (AsInt(Content, L.Value)) {
      L.Kind = TLine::Int;
    } else {
      // An empty line also lands here, with Len 0 and its blanks kept in Indent.
      L.Kind = TLine::Text;
      L.Len = static_cast<uint32_t>(Content.size());
      L.Value = Keep(Doc.Arena, Content);
    }
    Lines.push_back(L);
  }
  // The arena was made for the worst case: it keeps only what it holds.
  Doc.Arena.shrink_to_fit();
  // A record still open at the end makes the text invalid.
  return Open.empty();
}

namespace {

// Declared ahead because it and WriteRecord call each other.
void WriteLines(const TDocument& Doc, const std::vector<TLine>& Lines, const std::vector<TRecord>& Children,
                std::string& Out);

void WriteRecord(const TDocument& Doc, const TRecord& R, std::string& Out) {
  const std::string_view Tag(Doc.Arena.data() + R.TagAt, R.TagLen);
  Out.append(R.Indent, ' ');
  Out += '{';
  Out.append(Tag);
  Out.append("}\r\n");
  WriteLines(Doc, R.Lines, R.Children, Out);
  Out.append(R.Indent, ' ');
  Out.append("{/");
  Out.append(Tag);
  Out.append("}\r\n");
}

void WriteLines(const TDocument& Doc, const std::vector<TLine>& Lines, const std::vector<TRecord>& Children,
                std::string& Out) {
  for (const TLine& L : Lines) {
    if (L.Kind == TLine::Child) {
      WriteRecord(Doc, Children[static_cast<size_t>(L.Value)], Out);
      continue;
    }
    Out.append(L.Indent, ' ');
    if (L.Kind == TLine::Int) {
      char Buf[24];
      // The cast brings back the sign: the stored bits FFFFFFFF print as -1.
      const auto R = std::to_chars(Buf, Buf + sizeof Buf, static_cast<int32_t>(L.Value));
      Out.append(Buf, static_cast<size_t>(R.ptr - Buf));
    } else {
      Out.append(Doc.Arena.data() + L.Value, L.Len);
    }
    Out.append("\r\n");
  }
}

// The record's own size is left out, as the capacity of its parent's vector already covers it.
size_t RecordBytes(const TRecord& R) {
  size_t N = R.Lines.capacity() * sizeof(TLine) + R.Children.capacity() * sizeof(TRecord);
  for (const TRecord& C : R.Children) N += RecordBytes(C);
  return N;
}

}  // namespace

void Write(const TDocument& Doc, std::string& Out) {
  Out.clear();
  WriteLines(Doc, Doc.Top, Doc.Records, Out);
  // A text whose last line had no line end comes back without one.
  if (!Doc.FinalLineEnded && Out.size() >= 2) Out.resize(Out.size() - 2);
}

// Counts reserved capacity, not just what is in use, and leaves out the TDocument object itself.
size_t HeapBytes(const TDocument& Doc) {
  size_t N = Doc.Arena.capacity() + Doc.Top.capacity() * sizeof(TLine) + Doc.Records.capacity() * sizeof(TRecord);
  for (const TRecord& R : Doc.Records) N += RecordBytes(R);
  return N;
}

}  // namespace plaintext
