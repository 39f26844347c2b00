#include "core/ULineScan.h"

#include <algorithm>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define QOR_LINESCAN_X86 1
#endif

#include "platform/ULineSpan.h"

namespace LineScan {

void TPlaces::Grow(size_t N) {
  // At least doubled, so that pushing place after place costs a copy only now and then; 64
  // more for the places a scan writes past the end.
  const size_t Cap = std::max(N, FCap * 2) + 64;
  FRoom.Grow(Cap * sizeof(uint64_t), FSize * sizeof(uint64_t));
  FCap = FRoom.Capacity() / sizeof(uint64_t);
}

void TLineEnds::Grow(size_t N) {
  // At least doubled, as the places grow.
  const size_t Cap = std::max(N, FCap * 2);
  FRoom.Grow(Cap * sizeof(uint32_t), FSize * sizeof(uint32_t));
  FCap = FRoom.Capacity() / sizeof(uint32_t);
}

namespace {

// The masks of one block: bit I set when byte I is a CR, an LF, the mark.
struct TPlainMasks {
  static inline void Get(const char* P, char Mark, uint64_t& Cr, uint64_t& Lf, uint64_t& Mk) {
    uint64_t C = 0, L = 0, M = 0;
    for (int I = 0; I < 64; ++I) {
      C |= static_cast<uint64_t>(P[I] == '\r') << I;
      L |= static_cast<uint64_t>(P[I] == '\n') << I;
      M |= static_cast<uint64_t>(P[I] == Mark) << I;
    }
    Cr = C;
    Lf = L;
    Mk = M;
  }
};

#if defined(QOR_LINESCAN_X86) && defined(__SSE2__)
struct TSse2Masks {
  static inline void Get(const char* P, char Mark, uint64_t& Cr, uint64_t& Lf, uint64_t& Mk) {
    const __m128i C = _mm_set1_epi8('\r'), L = _mm_set1_epi8('\n'), M = _mm_set1_epi8(Mark);
    uint64_t RC = 0, RL = 0, RM = 0;
    for (int K = 0; K < 4; ++K) {
      const __m128i V = _mm_loadu_si128(reinterpret_cast<const __m128i*>(P + 16 * K));
      const int S = 16 * K;
      RC |= static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(V, C)))) << S;
      RL |= static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(V, L)))) << S;
      RM |= static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(V, M)))) << S;
    }
    Cr = RC;
    Lf = RL;
    Mk = RM;
  }
};

struct TAvx2Masks {
  // Not forced inline: a function for these instructions may only be inlined into one that
  // has them too (the scan below does, where the optimiser inlines it).
  [[gnu::target("avx2")]] static inline uint64_t Bits(__m256i A, __m256i B, __m256i V) {
    const uint64_t Lo = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(A, V)));
    const uint64_t Hi = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(B, V)));
    return Lo | (Hi << 32);
  }
  [[gnu::target("avx2")]] static inline void Get(const char* P, char Mark, uint64_t& Cr,
                                                 uint64_t& Lf, uint64_t& Mk) {
    const __m256i A = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(P));
    const __m256i B = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(P + 32));
    Cr = Bits(A, B, _mm256_set1_epi8('\r'));
    Lf = Bits(A, B, _mm256_set1_epi8('\n'));
    Mk = Bits(A, B, _mm256_set1_epi8(Mark));
  }
};
#endif

// The lowest set bit's number; 63 when none (the place written then is never kept).
[[gnu::always_inline]] inline unsigned Low(uint64_t B) {
  return static_cast<unsigned>(__builtin_ctzll(B | (uint64_t{1} << 63)));
}

// A + B + Carry; Carry becomes the carry out.
[[gnu::always_inline]] inline uint64_t AddWithCarry(uint64_t A, uint64_t B, uint64_t& Carry) {
#if defined(__x86_64__)
  unsigned long long Sum;
  Carry = _addcarry_u64(static_cast<unsigned char>(Carry), A, B, &Sum);
  return Sum;
#else
  uint64_t Sum;
  const bool C1 = __builtin_add_overflow(A, B, &Sum);
  const bool C2 = __builtin_add_overflow(Sum, Carry, &Sum);
  Carry = static_cast<uint64_t>(C1 | C2);
  return Sum;
#endif
}

// Room for a block's 64 places past the N written; Out and Cap follow the array when it moves.
[[gnu::always_inline]] inline void KeepRoom(TPlaces& P, size_t N, uint64_t*& Out, size_t& Cap) {
  if (Cap - N >= 64) return;
  P.SetSize(N);
  P.Headroom(64);
  Out = P.Data();
  Cap = P.Capacity();
}

// Place(the bits left) written for each set bit of Bits, lowest first, the first Always of
// them whether there are that many bits or not (a loop of unknown length per block would be
// mispredicted; the places past Count are never kept).
template <unsigned Always, typename TPlace>
[[gnu::always_inline]] inline void WriteEachBit(uint64_t Bits, unsigned Count, uint64_t* O,
                                                const TPlace& Place) {
  for (unsigned I = 0; I < Always; ++I) {
    O[I] = Place(Bits);
    Bits &= Bits - 1;
  }
  for (unsigned I = Always; I < Count; ++I) {
    O[I] = Place(Bits);
    Bits &= Bits - 1;
  }
}

// One block's line ends, the step both scans below take: the end bits (a CR, or an LF not
// after a CR, CarryCr the CR that closed the block before), each end's place written after the
// N written so far (room kept first), Count the ends.
[[gnu::always_inline]] inline uint64_t BlockEnds(uint64_t Cr, uint64_t Lf, uint64_t& CarryCr, uint64_t Pos,
                                                 TPlaces& Ends, size_t N, uint64_t*& Out, size_t& Cap,
                                                 unsigned& Count) {
  const uint64_t End = Cr | (Lf & ~((Cr << 1) | CarryCr));
  CarryCr = Cr >> 63;
  KeepRoom(Ends, N, Out, Cap);
  Count = static_cast<unsigned>(__builtin_popcountll(End));
  WriteEachBit<4>(End, Count, Out + N, [Pos](uint64_t B) { return Pos + Low(B); });
  return End;
}

// The scan of ScanBlocks. A line's text ends at every CR, and at every LF that does not follow
// a CR. Its end's place is written for every set bit of the block's ends, four at a time
// whether there are that many or not (the count then moves the end on): a block of text holds
// two or three lines, and a branch per line would be mispredicted at every block.
template <typename TMasks, bool WithMark>
[[gnu::always_inline]] inline void Scan(const char* Data, uint64_t Pos, size_t Blocks, char Mark,
                                        TState& State, TPlaces& Ends, TPlaces& Marked) {
  uint64_t CarryCr = State.Cr, CarryMark = State.Mark;
  // Held in locals: the places written could otherwise be taken to change the arrays' own
  // fields, which would then be read again after every write.
  size_t N = Ends.Size(), MN = Marked.Size();
  uint64_t* Out = Ends.Data();
  uint64_t* MOut = Marked.Data();
  size_t Cap = Ends.Capacity(), MCap = Marked.Capacity();
  const char* const Stop = Data + 64 * Blocks;
  for (; Data != Stop; Data += 64, Pos += 64) {
    uint64_t Cr, Lf, Mk;
    TMasks::Get(Data, Mark, Cr, Lf, Mk);
    unsigned Count = 0;
    const uint64_t End = BlockEnds(Cr, Lf, CarryCr, Pos, Ends, N, Out, Cap, Count);
    if constexpr (WithMark) {
      // The ends of the lines holding the mark: adding a mark's bit to the block's non-end
      // bits carries it up to the first end at or above it, where it stays; a carry out of the
      // block is a marked line still open.
      const uint64_t Hit = AddWithCarry(~End, Mk, CarryMark) & End;
      KeepRoom(Marked, MN, MOut, MCap);
      // A line's index: the lines before the block and the ends below its own. Two are
      // written whether there are that many or not.
      const unsigned HitCount = static_cast<unsigned>(__builtin_popcountll(Hit));
      WriteEachBit<2>(Hit, HitCount, MOut + MN, [N, End](uint64_t H) {
        return N + static_cast<uint64_t>(__builtin_popcountll(End & ((H & (0 - H)) - 1)));
      });
      MN += HitCount;
    }
    N += Count;
  }
  Ends.SetSize(N);
  if constexpr (WithMark) Marked.SetSize(MN);
  State.Cr = CarryCr;
  State.Mark = CarryMark;
}

using TScanFn = void (*)(const char*, uint64_t, size_t, char, TState&, TPlaces&, TPlaces&);

template <bool WithMark>
void ScanPlain(const char* D, uint64_t Pos, size_t Blocks, char Mark, TState& S, TPlaces& E,
               TPlaces& M) {
  Scan<TPlainMasks, WithMark>(D, Pos, Blocks, Mark, S, E, M);
}

#if defined(QOR_LINESCAN_X86) && defined(__SSE2__)
template <bool WithMark>
void ScanSse2(const char* D, uint64_t Pos, size_t Blocks, char Mark, TState& S, TPlaces& E,
              TPlaces& M) {
  Scan<TSse2Masks, WithMark>(D, Pos, Blocks, Mark, S, E, M);
}

template <bool WithMark>
[[gnu::target("avx2,bmi,popcnt")]] void ScanAvx2(const char* D, uint64_t Pos, size_t Blocks,
                                                  char Mark, TState& S, TPlaces& E, TPlaces& M) {
  Scan<TAvx2Masks, WithMark>(D, Pos, Blocks, Mark, S, E, M);
}

bool HasAvx2() {
  static const bool Has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
           __builtin_cpu_supports("popcnt");
  }();
  return Has;
}
#endif

}  // namespace

bool Available(TKind Kind) {
  switch (Kind) {
    case TKind::Plain:
      return true;
#if defined(QOR_LINESCAN_X86) && defined(__SSE2__)
    case TKind::Sse2:
      return true;
    case TKind::Avx2:
      return HasAvx2();
#endif
    default:
      return false;
  }
}

TKind Best() {
  static const TKind Kind = Available(TKind::Avx2)   ? TKind::Avx2
                            : Available(TKind::Sse2) ? TKind::Sse2
                                                     : TKind::Plain;
  return Kind;
}

void ScanBlocks(TKind Kind, const char* Data, uint64_t Pos, size_t Blocks, bool WithMark,
                char Mark, TState& State, TPlaces& Ends, TPlaces& Marked) {
  TScanFn Fn = WithMark ? ScanPlain<true> : ScanPlain<false>;
#if defined(QOR_LINESCAN_X86) && defined(__SSE2__)
  if (Kind == TKind::Avx2 && HasAvx2())
    Fn = WithMark ? ScanAvx2<true> : ScanAvx2<false>;
  else if (Kind == TKind::Sse2)
    Fn = WithMark ? ScanSse2<true> : ScanSse2<false>;
#endif
  Fn(Data, Pos, Blocks, Mark, State, Ends, Marked);
}

namespace {

// The lines that end at the places in Ends, made views V[Line..] from Start on; Ends emptied.
void TakeLines(const char* Base, uint64_t To, TPlaces& Ends, std::string_view* V, size_t& Line, uint64_t& Start) {
  for (size_t I = 0; I < Ends.Size(); ++I) {
    const uint64_t End = Ends[I];
    new (V + Line++) std::string_view(Base + Start, static_cast<size_t>(End - Start));
    Start = StartAfter(Base, End, To);
  }
  Ends.Clear();
}

// The views of the lines of Base[0, To), set in one scan a piece of a few kilobytes at a
// time, while the piece's bytes are still in the cache: Piece(Data, Pos, Blocks, Line) scans
// whole blocks into Ends and State, Line being the lines found before them. The views' room is
// guessed from the text's size (a game file's lines are longer than eight bytes) and grown
// when the lines outnumber it, rather than counted in a scan of its own. Returns the lines;
// Unended tells whether the last one has no break.
template <typename TPiece>
size_t SplitByPieces(const char* Base, uint64_t To, TLineViews& Lines, TPlaces& Ends, TPiece&& Piece, bool& Unended) {
  Lines.SetCount(0);
  std::string_view* V = Lines.Grow(static_cast<size_t>(To / 8) + 64, 0);
  size_t Line = 0;
  uint64_t Start = 0, Pos = 0;
  auto Take = [&] {
    // The piece's lines, and room for a last one without a break.
    const size_t Need = Line + Ends.Size() + 1;
    if (Need > Lines.Capacity()) V = Lines.Grow(Need, Line);
    TakeLines(Base, To, Ends, V, Line, Start);
  };
  constexpr uint64_t PieceBlocks = 1024;
  while (To - Pos >= 64) {
    const uint64_t Blocks = std::min<uint64_t>((To - Pos) / 64, PieceBlocks);
    Piece(Base + Pos, Pos, static_cast<size_t>(Blocks), Line);
    Pos += Blocks * 64;
    Take();
  }
  if (Pos < To) {
    // The last part of a block, padded with NUL bytes (neither a break nor a mark).
    alignas(64) char Tail[64] = {};
    std::memcpy(Tail, Base + Pos, static_cast<size_t>(To - Pos));
    Piece(Tail, Pos, 1, Line);
    Take();
  }
  // A last line without a break.
  Unended = Start < To;
  if (Unended) new (V + Line++) std::string_view(Base + Start, static_cast<size_t>(To - Start));
  Lines.SetCount(static_cast<int32_t>(Line));
  return Line;
}

}  // namespace

void SplitText(TKind Kind, std::string_view Text, TLineViews& Lines) {
  TPlaces Ends, Unused;
  TState State;
  bool Unended = false;
  SplitByPieces(Text.data(), Text.size(), Lines, Ends, [&](const char* Data, uint64_t Pos, size_t Blocks, size_t) {
    ScanBlocks(Kind, Data, Pos, Blocks, false, 0, State, Ends, Unused);
  }, Unended);
}

}  // namespace LineScan
