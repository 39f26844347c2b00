// A read-only run of text lines that refers to text kept elsewhere (a file's bytes, or the
// strings of a string list): readers of large nested records hand a block's lines to the
// block's reader without copying them.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/UBigBuffer.h"

class TStringList;

class TLineSpan {
public:
  TLineSpan() = default;
  TLineSpan(const std::string_view* Lines, int32_t Count) : FLines(Lines), FCount(Count) {}

  int32_t Count() const { return FCount; }
  bool Empty() const { return FCount == 0; }
  // An index outside 0 .. Count - 1 throws EStringListError, as a string list does.
  std::string_view operator[](int32_t Index) const {
    if (Index < 0 || Index >= FCount) IndexError(Index);
    return FLines[Index];
  }
  // Lines From .. From + Count - 1 (both within this span).
  TLineSpan Sub(int32_t From, int32_t Count) const { return TLineSpan(FLines + From, Count); }
  // The first Count lines.
  TLineSpan First(int32_t Count) const { return TLineSpan(FLines, Count); }

  const std::string_view* begin() const { return FLines; }
  const std::string_view* end() const { return FLines + FCount; }

private:
  [[noreturn]] static void IndexError(int32_t Index);
  const std::string_view* FLines = nullptr;
  int32_t FCount = 0;
};

// The lines a span refers to: views of a text split at CR LF, LF or a lone CR exactly as a
// string list splits its text, or views of a string list's lines. The text or the list must
// outlive the views.
class TLineViews {
public:
  TLineViews() = default;
  explicit TLineViews(const TStringList& List);
  // Splits Text (a line break at the very end opens no further line).
  void SplitText(std::string_view Text);
  // Count views of unset text, to be set through Data.
  void Resize(int32_t Count);
  // Room for at least Count views, the first Keep views kept and the rest unset (for a
  // splitter that sets the views as it finds the lines and then their count).
  std::string_view* Grow(size_t Count, size_t Keep);
  size_t Capacity() const { return FRoom.Capacity() / sizeof(std::string_view); }
  // The first Count views (within the room) are the lines.
  void SetCount(int32_t Count) { FCount = Count; }
  void Clear() { FCount = 0; }
  TLineSpan Span() const { return TLineSpan(Data(), FCount); }
  int32_t Count() const { return FCount; }
  std::string_view* Data() const { return reinterpret_cast<std::string_view*>(FRoom.Data()); }

private:
  void Reserve(size_t Count);
  Plat::TBigBuffer FRoom;
  int32_t FCount = 0;
};

// Text helpers on views, with the same rules as their string forms.
// Without blanks and control characters (bytes up to 32) at both ends. The nested records'
// lines begin with runs of blanks: the leading ones are passed a word of eight bytes at a time,
// the first byte above 32 in a word found at once (the bytes' high bits, set where a byte less
// its high bit is above 32 or has it, cannot carry into one another).
inline std::string_view TrimView(std::string_view S) {
  size_t B = 0, E = S.size();
  if constexpr (std::endian::native == std::endian::little) {
    constexpr uint64_t Low7 = 0x7F7F7F7F7F7F7F7Full, Above32 = 0x5F5F5F5F5F5F5F5Full, Highs = 0x8080808080808080ull;
    for (; B + 8 <= E; B += 8) {
      uint64_t W;
      std::memcpy(&W, S.data() + B, 8);
      const uint64_t Text = (((W & Low7) + Above32) | W) & Highs;
      if (Text) {
        B += static_cast<size_t>(std::countr_zero(Text)) / 8;
        break;
      }
    }
  }
  while (B < E && static_cast<unsigned char>(S[B]) <= ' ') ++B;
  while (E > B && static_cast<unsigned char>(S[E - 1]) <= ' ') --E;
  return std::string_view(S.data() + B, E - B);
}

// The common integer form, an optional "-" and one to nine digits and nothing else, read at
// once (it cannot overflow); false for any other text, which the caller's general reading
// converts.
inline bool ReadPlainDecimal(std::string_view S, int32_t& Value) {
  const size_t I = !S.empty() && S[0] == '-' ? 1 : 0;
  if (S.size() <= I || S.size() - I > 9) return false;
  int32_t V = 0;
  for (size_t J = I; J < S.size(); ++J) {
    // One unsigned comparison per byte: integer lines of files and lists pass here in millions.
    const uint32_t D = static_cast<uint32_t>(static_cast<unsigned char>(S[J])) - static_cast<uint32_t>('0');
    if (D > 9) return false;
    V = V * 10 + static_cast<int32_t>(D);
  }
  Value = I ? -V : V;
  return true;
}

// True when the trimmed line begins with Tag, ASCII letters compared without regard to case.
// Every line of a game file passes here several times: the common tag (one that ends in no
// blank) is compared from the line's first byte that is no blank, without trimming its end
// (a trimmed byte could never match the tag's last one).
bool ViewBeginsWithTagSlow(std::string_view Line, std::string_view Tag);
inline bool ViewBeginsWithTag(std::string_view Line, std::string_view Tag) {
  if (Tag.empty() || static_cast<unsigned char>(Tag.back()) <= ' ') return ViewBeginsWithTagSlow(Line, Tag);
  size_t B = 0;
  const size_t N = Line.size();
  while (B < N && static_cast<unsigned char>(Line[B]) <= ' ') ++B;
  if (N - B < Tag.size()) return false;
  for (size_t I = 0; I < Tag.size(); ++I) {
    char X = Line[B + I], Y = Tag[I];
    if (X >= 'a' && X <= 'z') X = static_cast<char>(X - 32);
    if (Y >= 'a' && Y <= 'z') Y = static_cast<char>(Y - 32);
    if (X != Y) return false;
  }
  return true;
}

// The record readers of string lists, on spans (tags compared as those readers compare them:
// the trimmed line begins with the tag, in any case). The next record from line Line on,
// start and end lines included: true with Line on its end line; false when there is none
// (Dest empty) or its end tag is missing (Dest runs to the end of List, Line is List's end).
bool ReadNextBlock(TLineSpan List, std::string_view StartTag, std::string_view EndTag, int32_t& Line,
                   TLineSpan& Dest);
// Record number Index (from 0) of List; false when it does not exist (Dest empty) or its end
// tag is missing (Dest runs to the end of List).
bool ReadBlock(TLineSpan List, std::string_view StartTag, std::string_view EndTag, int32_t Index,
               TLineSpan& Dest);

// Copies the lines into Dest (emptied first), for readers that take a string list.
void CopyLines(TLineSpan Lines, TStringList& Dest);
