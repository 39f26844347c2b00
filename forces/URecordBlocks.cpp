#include "forces/URecordBlocks.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

char Upper(char C) { return C >= 'a' && C <= 'z' ? static_cast<char>(C - 32) : C; }

// ViewBeginsWithTag for a tag that ends in no blank, Line's first byte that is no blank
// being at B.
bool BeginsAt(std::string_view Line, size_t B, std::string_view Tag) {
  if (Line.size() - B < Tag.size()) return false;
  for (size_t I = 0; I < Tag.size(); ++I)
    if (Upper(Line[B + I]) != Upper(Tag[I])) return false;
  return true;
}

bool EndsInBlank(std::string_view Tag) { return Tag.empty() || static_cast<unsigned char>(Tag.back()) <= ' '; }

size_t FirstNoBlank(std::string_view Line) {
  size_t B = 0;
  while (B < Line.size() && static_cast<unsigned char>(Line[B]) <= ' ') ++B;
  return B;
}

}  // namespace

namespace {

constexpr std::string_view NestedTags[] = {"{Region}",  "{/Region}",  "{Group}", "{/Group}", "{Unit}",
                                           "{/Unit}",   "{SubUnit}",  "{/SubUnit}", "{Event}", "{/Event}"};
constexpr int32_t NestedTagCount = static_cast<int32_t>(sizeof(NestedTags) / sizeof(NestedTags[0]));

// A nested tag compared with a line a word at a time: its first and its last bytes (eight of
// each, or four for a tag shorter than eight), the two words overlapping, with the bit that
// tells a letter's two cases apart set at its letters in the tag and in the line read. A
// letter then matches both its cases and any other byte only itself, as Upper compares them.
struct TTagWords {
  uint64_t Head = 0, HeadCase = 0, Tail = 0, TailCase = 0;
  size_t Size = 0;
  bool Wide = false;  // words of eight bytes
};

// The tag's bytes From .. From + Count - 1 as a word (the first byte lowest) and its letters'
// case bits.
constexpr void TagWord(std::string_view Tag, size_t From, size_t Count, uint64_t& Word, uint64_t& Case) {
  Word = Case = 0;
  for (size_t I = 0; I < Count; ++I) {
    const char C = Tag[From + I];
    const bool Letter = (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z');
    const uint64_t Byte = static_cast<unsigned char>(Letter ? (C | 0x20) : C);
    Word |= Byte << (8 * I);
    if (Letter) Case |= uint64_t{0x20} << (8 * I);
  }
}

struct TNestedWords {
  TTagWords Of[NestedTagCount];
  constexpr TNestedWords() {
    for (int32_t K = 0; K < NestedTagCount; ++K) {
      const std::string_view T = NestedTags[K];
      TTagWords& W = Of[K];
      W.Size = T.size();
      W.Wide = T.size() >= 8;
      const size_t Bytes = W.Wide ? 8 : 4;
      TagWord(T, 0, Bytes, W.Head, W.HeadCase);
      TagWord(T, T.size() - Bytes, Bytes, W.Tail, W.TailCase);
    }
  }
};
constexpr TNestedWords NestedWords;
constexpr bool TagsFitTwoWords() {
  for (std::string_view T : NestedTags)
    if (T.size() < 4 || T.size() > 16) return false;
  return true;
}
static_assert(TagsFitTwoWords(), "a tag is read in two words that overlap or meet");

// The start tag whose letter after "{" has these low five bits (its two cases share them), -1
// for none: "{Region}" 0, "{Group}" 2, "{Unit}" 4, "{SubUnit}" 6, "{Event}" 8. A byte that only
// shares the bits with the letter fails the comparison of the whole tag.
constexpr int8_t TagByLetter[32] = {-1, -1, -1, -1, -1, 8,  -1, 2,  -1, -1, -1, -1, -1, -1, -1, -1,
                                    -1, -1, 0,  6,  -1, 4,  -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
static_assert(TagByLetter['R' & 31] == 0 && TagByLetter['G' & 31] == 2 && TagByLetter['U' & 31] == 4 &&
              TagByLetter['S' & 31] == 6 && TagByLetter['E' & 31] == 8);

uint64_t Word8(const char* P) {
  uint64_t W;
  std::memcpy(&W, P, 8);
  return W;
}

uint64_t Word4(const char* P) {
  uint32_t W;
  std::memcpy(&W, P, 4);
  return W;
}

}  // namespace

int32_t RecordTagNumber(std::string_view Tag) {
  for (int32_t K = 0; K < NestedTagCount; ++K)
    if (Tag == NestedTags[K]) return K;
  return -1;
}

int32_t RecordTagOfLine(std::string_view Line, size_t B) {
  if (B >= Line.size() || Line[B] != RecordTagLead) return -1;
  // No tag begins another (each holds its "}" at its end only), and the letter after "{" or
  // "{/" differs from kind to kind: that letter names the one tag the line may begin with.
  const bool End = B + 1 < Line.size() && Line[B + 1] == '/';
  const size_t At = B + (End ? 2 : 1);
  if (At >= Line.size()) return -1;
  if constexpr (std::endian::native != std::endian::little) {
    int32_t K = -1;
    switch (Upper(Line[At])) {
      case 'R': K = 0; break;
      case 'G': K = 2; break;
      case 'U': K = 4; break;
      case 'S': K = 6; break;
      case 'E': K = 8; break;
      default: return -1;
    }
    K += End ? 1 : 0;
    return BeginsAt(Line, B, NestedTags[K]) ? K : -1;
  }
  const int32_t Start = TagByLetter[static_cast<unsigned char>(Line[At]) & 31];
  if (Start < 0) return -1;
  const int32_t K = Start + (End ? 1 : 0);
  const TTagWords& T = NestedWords.Of[K];
  if (Line.size() - B < T.Size) return -1;
  const char* const P = Line.data() + B;
  const uint64_t Head = T.Wide ? Word8(P) : Word4(P);
  const uint64_t Tail = T.Wide ? Word8(P + T.Size - 8) : Word4(P + T.Size - 4);
  return (Head | T.HeadCase) == T.Head && (Tail | T.TailCase) == T.Tail ? K : -1;
}

TTagLines TTagLines::Sub(int32_t From, int32_t Count) const {
  // The numbers as stored are those of the list less Base.
  const TTagLine* const End = FLines + FCount;
  auto Before = [](const TTagLine& T, int32_t Line) { return T.Line < Line; };
  const TTagLine* const A = std::lower_bound(FLines, End, From + FBase, Before);
  const TTagLine* const B = std::lower_bound(A, End, From + Count + FBase, Before);
  return TTagLines(A, static_cast<int32_t>(B - A), From + FBase);
}

TTagLines BlockTagLines(TLineSpan Lines, const TTagLines& LinesTags, TLineSpan Block) {
  return LinesTags.Sub(static_cast<int32_t>(Block.begin() - Lines.begin()), Block.Count());
}

namespace {

constexpr int32_t MaxKinds = 4;

// The walk of CollectBlocks when every tag asked for is a nested record's tag (Number: each
// kind's start and end tag numbers; CutNumber the cut tag's, -1 for none) and the tag lines
// are known: only the lines' tag numbers are read. A walk of its own, the numbers and the tag
// lines copied out, so that its values stay in registers while blocks and found lines are
// written; One: a single kind (a unit's elements, a stack's units), its numbers held apart.
template <bool One>
void CollectNumbered(TLineSpan Lines, TBlockKind* Kinds, int32_t KindCount, const int32_t* Number,
                     int32_t CutNumber, int32_t& CutLine, const TTagLines Known, std::vector<TTagLine>* Found) {
  const int32_t Count = One ? 1 : KindCount;
  int32_t Numbers[2 * MaxKinds];
  for (int32_t K = 0; K < 2 * Count; ++K) Numbers[K] = Number[K];
  int32_t Open[MaxKinds] = {-1, -1, -1, -1};  // the start line of each kind's open block
  const int32_t N = Lines.Count(), Steps = Known.Count();
  for (int32_t Step = 0; Step < Steps; ++Step) {
    const int32_t I = Known.Line(Step);
    if (I < 0 || I >= N) continue;
    const int32_t T = Known.Tag(Step);
    if (Found) Found->push_back({I, T});
    if (T < 0) continue;
    if (T == CutNumber && I >= 1 && I < N - 1) {
      CutLine = I;
      return;
    }
    for (int32_t K = 0; K < Count; ++K) {
      int32_t& Start = Open[K];
      if (Start < 0 && T == Numbers[2 * K]) Start = I;
      if (Start >= 0 && T == Numbers[2 * K + 1]) {
        Kinds[K].Blocks.push_back(Lines.Sub(Start, I - Start + 1));
        Start = -1;
      }
    }
  }
}

}  // namespace

void CollectBlocks(TLineSpan Lines, TBlockKind* Kinds, int32_t KindCount, std::string_view CutTag,
                   int32_t& CutLine, const TTagLines* Known, std::vector<TTagLine>* Found) {
  CutLine = -1;
  if (KindCount > MaxKinds) {
    // Each kind's search is its own: the kinds beyond the first four take another walk.
    CollectBlocks(Lines, Kinds, MaxKinds, CutTag, CutLine, Known, Found);
    if (CutLine >= 0) return;
    int32_t NoCut = -1;
    CollectBlocks(Lines, Kinds + MaxKinds, KindCount - MaxKinds, std::string_view(), NoCut, Known, nullptr);
    return;
  }
  if (Found) Found->clear();
  const int32_t N = Lines.Count();
  // The tags of the records all begin with one byte: a line whose first byte that is no
  // blank is another one begins with none of them. Tags of another shape take the general
  // test on every line.
  bool Fast = true;
  char Lead = 0;
  auto Consider = [&Fast, &Lead](std::string_view Tag) {
    if (EndsInBlank(Tag)) {
      Fast = false;
      return;
    }
    const char C = Upper(Tag[0]);
    if (Lead == 0) Lead = C;
    else if (C != Lead) Fast = false;
  };
  // The numbers of the tags asked for, when all are nested records' tags: the known tag
  // lines are then told apart by their numbers, without reading them again.
  int32_t Number[2 * MaxKinds + 1];
  bool Numbered = true;
  for (int32_t K = 0; K < KindCount; ++K) {
    Kinds[K].Blocks.clear();
    Consider(Kinds[K].StartTag);
    Consider(Kinds[K].EndTag);
    Number[2 * K] = RecordTagNumber(Kinds[K].StartTag);
    Number[2 * K + 1] = RecordTagNumber(Kinds[K].EndTag);
    Numbered = Numbered && Number[2 * K] >= 0 && Number[2 * K + 1] >= 0;
  }
  const bool Cut = !CutTag.empty();
  if (Cut) {
    Consider(CutTag);
    Number[2 * MaxKinds] = RecordTagNumber(CutTag);
    Numbered = Numbered && Number[2 * MaxKinds] >= 0;
  }
  const bool OnlyTagLines = Fast && Lead == RecordTagLead && Known;
  Numbered = Numbered && OnlyTagLines;
  // The lines' tags are known: no byte of a line is read.
  if (Numbered) {
    // A unit's elements, a stack's units: a block takes two of the known tag lines, so their
    // half is room enough, taken at once rather than grown block by block. A stack's tag lines
    // include its elements', though: when that half is more than the list's own room, the
    // blocks' end tags are counted, which the room mostly holds without an allocation.
    if (KindCount == 1 && static_cast<size_t>(Known->Count() / 2) > TBlockList::Room) {
      size_t Ends = 0;
      for (int32_t S = 0; S < Known->Count(); ++S) Ends += Known->Tag(S) == Number[1];
      Kinds[0].Blocks.reserve(Ends);
    }
    const int32_t CutNumber = Cut ? Number[2 * MaxKinds] : -1;
    if (KindCount == 1)
      CollectNumbered<true>(Lines, Kinds, KindCount, Number, CutNumber, CutLine, *Known, Found);
    else
      CollectNumbered<false>(Lines, Kinds, KindCount, Number, CutNumber, CutLine, *Known, Found);
    return;
  }
  int32_t Open[MaxKinds] = {-1, -1, -1, -1};  // the start line of each kind's open block
  const std::string_view* const L = Lines.begin();
  const int32_t Steps = OnlyTagLines ? Known->Count() : N;
  for (int32_t Step = 0; Step < Steps; ++Step) {
    const int32_t I = OnlyTagLines ? Known->Line(Step) : Step;
    if (I < 0 || I >= N) continue;
    const std::string_view Line = L[I];
    const size_t B = FirstNoBlank(Line);
    if (B == Line.size()) continue;
    if (Found && Line[B] == RecordTagLead) Found->push_back({I, RecordTagOfLine(Line, B)});
    if (Fast && Upper(Line[B]) != Lead) continue;
    auto Begins = [&Line, B, Fast](std::string_view Tag) {
      return Fast ? BeginsAt(Line, B, Tag) : ViewBeginsWithTag(Line, Tag);
    };
    if (Cut && I >= 1 && I < N - 1 && Begins(CutTag)) {
      CutLine = I;
      return;
    }
    for (int32_t K = 0; K < KindCount; ++K) {
      int32_t& Start = Open[K];
      if (Start < 0 && Begins(Kinds[K].StartTag)) Start = I;
      // The start line is tested for the end tag too, as ReadNextBlock tests it.
      if (Start >= 0 && Begins(Kinds[K].EndTag)) {
        Kinds[K].Blocks.push_back(Lines.Sub(Start, I - Start + 1));
        Start = -1;
      }
    }
  }
}

int32_t FindCutLine(TLineSpan Lines, std::string_view Tag, const TTagLines* Known) {
  const int32_t N = Lines.Count();
  if (Known && !Tag.empty() && Tag[0] == RecordTagLead) {
    const int32_t Number = RecordTagNumber(Tag);
    for (int32_t Step = 0; Step < Known->Count(); ++Step) {
      const int32_t I = Known->Line(Step);
      if (I < 1 || I >= N - 1) continue;
      if (Number >= 0 ? Known->Tag(Step) == Number : ViewBeginsWithTag(Lines.begin()[I], Tag)) return I;
    }
    return -1;
  }
  for (int32_t I = 1; I < N - 1; ++I)
    if (ViewBeginsWithTag(Lines.begin()[I], Tag)) return I;
  return -1;
}
