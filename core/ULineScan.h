// The search for the lines of a text, 64 bytes at a time: where each line's text ends (at its
// break: CR LF, LF or a lone CR) and which lines hold a given byte. The places are written
// straight from the bit masks of the breaks, without a branch per line; the widest vector
// instructions the processor has are chosen once, at run time.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/UBigBuffer.h"

class TLineViews;

namespace LineScan {

enum class TKind : uint8_t { Plain, Sse2, Avx2 };
// True when this processor (and this build) can run the kind.
bool Available(TKind Kind);
// The fastest kind available.
TKind Best();

// A growing array of places that keeps its room from use to use. A scan writes a few places
// past the end it keeps (there is always room for 64), so this is no std::vector. A large
// one (the ends of every line of a file) lies on huge pages where the system gives them.
class TPlaces {
public:
  size_t Size() const { return FSize; }
  size_t Capacity() const { return FCap; }
  uint64_t* Data() { return reinterpret_cast<uint64_t*>(FRoom.Data()); }
  const uint64_t* Data() const { return reinterpret_cast<const uint64_t*>(FRoom.Data()); }
  uint64_t& operator[](size_t I) { return Data()[I]; }
  uint64_t operator[](size_t I) const { return Data()[I]; }
  void Clear() { FSize = 0; }
  void SetSize(size_t N) { FSize = N; }
  void Push(uint64_t V) {
    Headroom(1);
    Data()[FSize++] = V;
  }
  // Room for at least N places beyond the end, keeping those held.
  void Headroom(size_t N) {
    if (FCap - FSize < N) Grow(FSize + N);
  }
  // Room for at least N places in all.
  void Reserve(size_t N) {
    if (FCap < N) Grow(N);
  }

private:
  void Grow(size_t N);
  Plat::TBigBuffer FRoom;
  size_t FSize = 0;
  size_t FCap = 0;
};

// The ends of a text's lines, as a scan finds them, held in four bytes each: the low word of
// every end, and apart the lines from which the high word is one more (each line that a step
// skips noted again). A text under 4 GiB notes none; its ends take half the room of the
// places, which a large file's load holds beside the world it builds.
class TLineEnds {
public:
  size_t Size() const { return FSize; }
  // Room for at least N ends in all, keeping those held.
  void Reserve(size_t N) {
    if (FCap < N) Grow(N);
  }
  // Adds N ends, none below the last one added.
  void Append(const uint64_t* Ends, size_t N) {
    if (N == 0) return;
    Reserve(FSize + N);
    uint32_t* const Out = Low() + FSize;
    // Most often the high word stays as it is in all of them: they are cut to their low words
    // in one loop.
    if (Ends[N - 1] >> 32 == FHigh) {
      for (size_t I = 0; I < N; ++I) Out[I] = static_cast<uint32_t>(Ends[I]);
    } else {
      for (size_t I = 0; I < N; ++I) {
        for (; FHigh < Ends[I] >> 32; ++FHigh) FRises.push_back(FSize + I);
        Out[I] = static_cast<uint32_t>(Ends[I]);
      }
    }
    FSize += N;
  }
  // The end of line I.
  uint64_t operator[](size_t I) const { return HighOf(I) | Low()[I]; }
  // Each(End) for the ends of lines First to First + N - 1, in order.
  template <typename TEach>
  void Walk(size_t First, size_t N, TEach&& Each) const {
    const uint32_t* const L = Low() + First;
    if (FRises.empty()) {
      for (size_t I = 0; I < N; ++I) Each(static_cast<uint64_t>(L[I]));
      return;
    }
    size_t Rise = static_cast<size_t>(std::upper_bound(FRises.begin(), FRises.end(), First) - FRises.begin());
    uint64_t High = static_cast<uint64_t>(Rise) << 32;
    for (size_t I = 0; I < N; ++I) {
      for (; Rise < FRises.size() && FRises[Rise] <= First + I; ++Rise) High += uint64_t{1} << 32;
      Each(High | L[I]);
    }
  }

private:
  uint32_t* Low() const { return reinterpret_cast<uint32_t*>(FRoom.Data()); }
  uint64_t HighOf(size_t I) const {
    if (FRises.empty()) return 0;
    return static_cast<uint64_t>(std::upper_bound(FRises.begin(), FRises.end(), I) - FRises.begin()) << 32;
  }
  void Grow(size_t N);
  // The low words, on huge pages as the places are.
  Plat::TBigBuffer FRoom;
  size_t FSize = 0, FCap = 0;
  std::vector<size_t> FRises;
  uint64_t FHigh = 0;
};

// What one block hands to the next: a CR as its last byte (an LF that follows it belongs to
// the same break), and a line holding the mark that is still open.
struct TState {
  uint64_t Cr = 0;
  uint64_t Mark = 0;
};

// Scans Blocks whole blocks of 64 bytes at Data, whose first byte is position Pos of the text:
// appends to Ends, for every line that ends in them, the position of its break's first byte;
// with WithMark, also appends to Marked the index (in Ends) of every such line that holds
// Mark, which must be neither CR nor LF.
void ScanBlocks(TKind Kind, const char* Data, uint64_t Pos, size_t Blocks, bool WithMark,
                char Mark, TState& State, TPlaces& Ends, TPlaces& Marked);

// Where the line after the one ending at End begins, in a text that ends at To.
inline uint64_t StartAfter(const char* Base, uint64_t End, uint64_t To) {
  return End + ((End + 1 < To && Base[End] == '\r' && Base[End + 1] == '\n') ? 2 : 1);
}

// The lines of a text from position From on, found as its bytes come in: Ends gets each
// line's end as ScanBlocks gives it, and the text's end for a last line without a break (a
// break at the very end opens no further line); with WithMark, Marked gets the lines holding
// Mark. Chunk() is called after every few kilobytes and at the end, so that the marked lines
// can be handled while their bytes are still in the cache; it may change the entries of Ends
// already written (but not their number), or clear them all once it has taken them (the scan
// keeps the last end it needs). Positions are kept, not pointers: the bytes may move between
// calls.
class TTextScan {
public:
  TTextScan(TKind Kind, uint64_t From, bool WithMark, char Mark, TPlaces& Ends, TPlaces& Marked)
      : FKind(Kind), FFrom(From), FPos(From), FWithMark(WithMark), FMark(Mark), FEnds(Ends),
        FMarked(Marked) {}
  // Scans the whole blocks of Base[From, Avail) not scanned yet.
  template <typename TChunk>
  void Feed(const char* Base, uint64_t Avail, TChunk&& Chunk) {
    constexpr uint64_t ChunkBlocks = 1024;
    while (Avail > FPos && Avail - FPos >= 64) {
      uint64_t Blocks = (Avail - FPos) / 64;
      if (Blocks > ChunkBlocks) Blocks = ChunkBlocks;
      const size_t Had = FEnds.Size();
      ScanBlocks(FKind, Base + FPos, FPos, static_cast<size_t>(Blocks), FWithMark, FMark, FState,
                 FEnds, FMarked);
      FPos += Blocks * 64;
      Note(Had);
      Chunk();
    }
  }
  // Scans the rest of the text, which ends at To, and adds its last line.
  template <typename TChunk>
  void Finish(const char* Base, uint64_t To, TChunk&& Chunk) {
    Feed(Base, To, Chunk);
    if (FPos < To) {
      // The last part of a block, padded with NUL bytes (neither a break nor a mark).
      alignas(64) char Tail[64] = {};
      std::memcpy(Tail, Base + FPos, static_cast<size_t>(To - FPos));
      const size_t Had = FEnds.Size();
      ScanBlocks(FKind, Tail, FPos, 1, FWithMark, FMark, FState, FEnds, FMarked);
      FPos = To;
      Note(Had);
    }
    const uint64_t Start = FAny ? StartAfter(Base, FLastEnd, To) : FFrom;
    if (Start < To) {
      if (FWithMark && FState.Mark) FMarked.Push(FEnds.Size());
      FEnds.Push(To);
    }
    Chunk();
  }

private:
  // The end of the last line found, taken as the scan wrote it: only when the last scan found
  // lines, since Chunk may have changed the entries found before.
  void Note(size_t Had) {
    if (FEnds.Size() > Had) {
      FAny = true;
      FLastEnd = FEnds[FEnds.Size() - 1];
    }
  }
  TKind FKind;
  uint64_t FFrom, FPos;
  bool FWithMark;
  char FMark;
  TPlaces& FEnds;
  TPlaces& FMarked;
  TState FState;
  bool FAny = false;
  uint64_t FLastEnd = 0;
};

// Whether a word test finds a byte of Line, eight bytes at a step (the last step overlapping
// the one before it, a line of four to seven bytes taken as two overlapping halves), a line
// of up to three bytes tested a byte at a time: for the short lines a reader walks by the
// million, where a call of the library's search costs more than the search. Word(W) tells
// whether any byte of W is one sought (a byte tested twice changes nothing); Byte(C) whether
// C is. Never reads outside the line.
template <typename TWord, typename TByte>
inline bool AnyByteOf(std::string_view Line, TWord&& Word, TByte&& Byte) {
  const char* const P = Line.data();
  const size_t N = Line.size();
  if (N >= 8) {
    uint64_t W;
    for (size_t I = 0; I + 8 < N; I += 8) {
      std::memcpy(&W, P + I, 8);
      if (Word(W)) return true;
    }
    std::memcpy(&W, P + N - 8, 8);
    return Word(W);
  }
  if (N >= 4) {
    uint32_t A, B;
    std::memcpy(&A, P, 4);
    std::memcpy(&B, P + N - 4, 4);
    return Word(static_cast<uint64_t>(A) | (static_cast<uint64_t>(B) << 32));
  }
  for (size_t I = 0; I < N; ++I)
    if (Byte(P[I])) return true;
  return false;
}

// Whether Line holds the byte C (AnyByteOf).
inline bool HoldsByte(std::string_view Line, char C) {
  constexpr uint64_t Ones = 0x0101010101010101ull, Highs = 0x8080808080808080ull;
  const uint64_t Pattern = Ones * static_cast<unsigned char>(C);
  // A word holds C when one of its bytes XOR C is zero (exact for whether any is).
  auto Holds = [Pattern](uint64_t W) {
    W ^= Pattern;
    return ((W - Ones) & ~W & Highs) != 0;
  };
  return AnyByteOf(Line, Holds, [C](char B) { return B == C; });
}

// Splits Text into Lines as TLineViews::SplitText does (CR LF, LF or a lone CR; a break at the
// very end opens no further line), 64 bytes at a time with Kind, in one scan: the views' room
// is guessed from the text's size and grown when the lines outnumber it; the ends go through a
// small array taken again every few kilobytes, not one place per line of the text.
void SplitText(TKind Kind, std::string_view Text, TLineViews& Lines);

// The lines of Base[From, To), added after those Ends holds (see TTextScan).
template <typename TChunk>
void ScanText(TKind Kind, const char* Base, uint64_t From, uint64_t To, bool WithMark, char Mark,
              TPlaces& Ends, TPlaces& Marked, TChunk&& Chunk) {
  TTextScan Scan(Kind, From, WithMark, Mark, Ends, Marked);
  Scan.Finish(Base, To, Chunk);
}

}  // namespace LineScan
