#include "platform/ULineSpan.h"

#include <cstring>
#include <new>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/UStringList.h"

void TLineSpan::IndexError(int32_t Index) {
  throw EStringListError("List index out of bounds (" + std::to_string(Index) + ")");
}

TLineViews::TLineViews(const TStringList& List) {
  Resize(List.Count());
  std::string_view* V = Data();
  for (int32_t I = 0; I < List.Count(); ++I) V[I] = List[I];
}

void TLineViews::Reserve(size_t Count) {
  static_assert(std::is_trivially_destructible_v<std::string_view>);
  FCount = 0;
  FRoom.Allocate(Count * sizeof(std::string_view));
}

void TLineViews::Resize(int32_t Count) {
  Reserve(static_cast<size_t>(Count));
  std::string_view* V = Data();
  for (int32_t I = 0; I < Count; ++I) new (V + I) std::string_view();
  FCount = Count;
}

std::string_view* TLineViews::Grow(size_t Count, size_t Keep) {
  FRoom.Grow(Count * sizeof(std::string_view), Keep * sizeof(std::string_view));
  return Data();
}

namespace {

// Calls Found(Pos) for every CR and LF of Text, in order, 16 bytes at a time where the
// processor allows: most lines are short, and a call per line to find its end costs more
// than the scan itself.
template <typename F>
void ForEachBreak(std::string_view Text, F&& Found) {
  const char* const Base = Text.data();
  const size_t N = Text.size();
  size_t I = 0;
#if defined(__SSE2__)
  const __m128i LF = _mm_set1_epi8('\n'), CR = _mm_set1_epi8('\r');
  for (; I + 16 <= N; I += 16) {
    const __m128i Chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Base + I));
    uint32_t Mask = static_cast<uint32_t>(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(Chunk, LF), _mm_cmpeq_epi8(Chunk, CR))));
    while (Mask) {
      Found(I + static_cast<size_t>(__builtin_ctz(Mask)));
      Mask &= Mask - 1;
    }
  }
#endif
  for (; I < N; ++I)
    if (Base[I] == '\n' || Base[I] == '\r') Found(I);
}

}  // namespace

void TLineViews::SplitText(std::string_view Text) {
  FCount = 0;
  if (Text.empty()) return;
  const char* const Base = Text.data();
  const size_t N = Text.size();
  // The breaks counted first, so that the views are allocated once (a game file holds
  // millions of lines).
  size_t Breaks = 0;
  ForEachBreak(Text, [&Breaks](size_t) { ++Breaks; });
  Reserve(Breaks + 1);
  std::string_view* V = Data();
  size_t Count = 0;
  // A CR ends a line, and an LF right after it belongs to it (CR LF is one break); an LF
  // ends a line; text after the last break is the last line.
  size_t Start = 0;
  ForEachBreak(Text, [&](size_t Pos) {
    if (Pos < Start) return;  // the LF of a CR LF
    new (V + Count++) std::string_view(Base + Start, Pos - Start);
    Start = Pos + 1;
    if (Base[Pos] == '\r' && Start < N && Base[Start] == '\n') ++Start;
  });
  if (Start < N) new (V + Count++) std::string_view(Base + Start, N - Start);
  FCount = static_cast<int32_t>(Count);
}

bool ViewBeginsWithTagSlow(std::string_view Line, std::string_view Tag) {
  const std::string_view T = TrimView(Line);
  if (Tag.empty() || T.size() < Tag.size()) return false;
  for (size_t I = 0; I < Tag.size(); ++I) {
    char X = T[I], Y = Tag[I];
    if (X >= 'a' && X <= 'z') X = static_cast<char>(X - 32);
    if (Y >= 'a' && Y <= 'z') Y = static_cast<char>(Y - 32);
    if (X != Y) return false;
  }
  return true;
}

bool ReadNextBlock(TLineSpan List, std::string_view StartTag, std::string_view EndTag, int32_t& Line,
                   TLineSpan& Dest) {
  Dest = TLineSpan();
  const int32_t N = List.Count();
  if (Line >= N) return false;
  if (Line < 0) {
    Line = N;
    return false;
  }
  while (Line < N && !ViewBeginsWithTag(List.begin()[Line], StartTag)) ++Line;
  const int32_t First = Line;
  for (; Line < N; ++Line)
    if (ViewBeginsWithTag(List.begin()[Line], EndTag)) {
      Dest = List.Sub(First, Line - First + 1);
      return true;
    }
  Dest = List.Sub(First, N - First);
  return false;
}

bool ReadBlock(TLineSpan List, std::string_view StartTag, std::string_view EndTag, int32_t Index,
               TLineSpan& Dest) {
  Dest = TLineSpan();
  if (StartTag.empty()) return false;
  const int32_t N = List.Count();
  int32_t Counter = -1;
  for (int32_t I = 0; I < N; ++I) {
    if (!ViewBeginsWithTag(List.begin()[I], StartTag)) continue;
    if (++Counter != Index) continue;
    for (int32_t J = I; J < N; ++J)
      if (ViewBeginsWithTag(List.begin()[J], EndTag)) {
        Dest = List.Sub(I, J - I + 1);
        return true;
      }
    Dest = List.Sub(I, N - I);
    return false;
  }
  return false;
}

void CopyLines(TLineSpan Lines, TStringList& Dest) {
  Dest.Clear();
  Dest.Reserve(static_cast<size_t>(Lines.Count()));
  for (std::string_view L : Lines) Dest.Add(std::string(L));
}
