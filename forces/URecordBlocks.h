// The nested blocks of a record found in one walk over its lines: a faction's region views,
// stacks and messages, a stack's units, a unit's elements. Each kind's blocks are exactly
// those that ReadNextBlock finds when it is called again from the line after each block it
// found, as the readers always walked them; the walk visits every line once for all kinds
// instead of once per kind. It can also note which lines may begin with a tag, so that the
// readers of the blocks found visit only those lines of their own block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/ULineSpan.h"

// Every tag of the records begins with this byte.
constexpr char RecordTagLead = '{';

// A line that may begin with a record tag (its first byte that is no blank, no byte up to
// 32, is "{"): its index, and which of the nested records' tags it begins with (a number
// RecordTagNumber gives, -1 for none of them), so that the walks of the blocks inside need
// not read the line again.
struct TTagLine {
  int32_t Line = 0;
  int32_t Tag = -1;
};

// The number of Tag among the nested records' tags ("{Region}", "{Group}", "{Unit}",
// "{SubUnit}", "{Event}" and their end tags), -1 for another tag. No two of them begin alike:
// a line begins with one of them at most.
int32_t RecordTagNumber(std::string_view Tag);
// The number of the nested records' tag that Line begins with, its first byte that is no
// blank being at B; -1 for none.
int32_t RecordTagOfLine(std::string_view Line, size_t B);

// The tag lines of a block, ascending; the line numbers refer to the list they were found
// in, less Base.
class TTagLines {
public:
  TTagLines() = default;
  TTagLines(const TTagLine* Lines, int32_t Count, int32_t Base) : FLines(Lines), FCount(Count), FBase(Base) {}
  int32_t Count() const { return FCount; }
  int32_t Line(int32_t I) const { return FLines[I].Line - FBase; }
  int32_t Tag(int32_t I) const { return FLines[I].Tag; }
  // Those of the lines From .. From + Count - 1, numbered from From.
  TTagLines Sub(int32_t From, int32_t Count) const;

private:
  const TTagLine* FLines = nullptr;
  int32_t FCount = 0;
  int32_t FBase = 0;
};

// Blocks of one kind, in order. A record mostly holds a few (a unit's elements, a stack's
// units): those are kept in the list's own room, which costs a reader no allocation per
// record; more go into a vector, which then holds them all.
class TBlockList {
public:
  // The blocks the list holds in its own room.
  static constexpr size_t Room = 8;
  size_t size() const { return FCount; }
  bool empty() const { return FCount == 0; }
  const TLineSpan* begin() const { return FMore.empty() ? FRoom : FMore.data(); }
  const TLineSpan* end() const { return begin() + FCount; }
  const TLineSpan& operator[](size_t I) const { return begin()[I]; }
  void clear() {
    FCount = 0;
    FMore.clear();
  }
  // Room for N blocks at once, when the list's own would not hold them.
  void reserve(size_t N) {
    if (N > Room) FMore.reserve(N);
  }
  void push_back(const TLineSpan& Block) {
    if (FMore.empty() && FCount < Room) {
      FRoom[FCount++] = Block;
      return;
    }
    if (FMore.empty()) FMore.assign(FRoom, FRoom + FCount);
    FMore.push_back(Block);
    ++FCount;
  }

private:
  TLineSpan FRoom[Room];
  std::vector<TLineSpan> FMore;
  size_t FCount = 0;
};

struct TBlockKind {
  std::string_view StartTag, EndTag;
  // The blocks found, start and end lines included, in order. A block whose end tag is
  // missing is not listed: the readers' loops stop at it, and so does this kind's search.
  TBlockList Blocks;
};

// Fills each kind's Blocks (emptied first). With a CutTag, CutLine is the first line of
// 1 .. Count - 2 that begins with it (a block that holds the start of another record of its
// own kind was cut), else -1; then the walk stops there and the blocks are not complete.
// Known: Lines' tag lines, when they are known (only those lines are then visited, for tags
// that all begin with "{"). Found: filled with Lines' tag lines (complete unless cut).
void CollectBlocks(TLineSpan Lines, TBlockKind* Kinds, int32_t KindCount, std::string_view CutTag,
                   int32_t& CutLine, const TTagLines* Known = nullptr, std::vector<TTagLine>* Found = nullptr);

// The first line of 1 .. Count - 2 of Lines that begins with Tag, else -1 (a cut record);
// only the tag lines are visited when they are known and Tag begins with "{".
int32_t FindCutLine(TLineSpan Lines, std::string_view Tag, const TTagLines* Known);

// The tag lines of Block, one of the blocks CollectBlocks found in Lines, from Lines' tag lines.
TTagLines BlockTagLines(TLineSpan Lines, const TTagLines& LinesTags, TLineSpan Block);
