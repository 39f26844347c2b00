#include "platform/UTextWriter.h"

#include <algorithm>
#include <cstdint>

#include "platform/UDecimal.h"
#include "platform/UStringList.h"

std::string TTextWriter::TakeText() {
  std::string R(Text());
  FSize = 0;
  return R;
}

void TTextWriter::Grow(size_t N) {
  // Grown geometrically: a whole game's text is appended a few bytes at a time.
  const size_t Cap = std::max({FSize + N, 2 * FCap, static_cast<size_t>(256)});
  std::unique_ptr<char[]> Buf(new char[Cap]);
  if (FSize > 0) std::memcpy(Buf.get(), FBuf.get(), FSize);
  FBuf = std::move(Buf);
  FCap = Cap;
}

void TTextWriter::IntLines(const int32_t* V, size_t N) {
  if (FLines) {
    for (size_t I = 0; I < N; ++I) Int(V[I]);
    return;
  }
  // A line is at most the blanks (written sixteen or eight at a time, so up to fifteen
  // beyond), eleven characters of a 32-bit value and CR LF. A flush empties the text and
  // keeps the room.
  const size_t Indent = FIndent;
  Room(N * (Indent + 16 + 11 + 2));
  char* const Base = FBuf.get();
  char* P = Base + FSize;
  const size_t Piece = FSink ? FPiece : SIZE_MAX;
  // A sink takes the text in pieces: a piece full is handed over, the room kept.
  auto Spill = [&] {
    if (static_cast<size_t>(P - Base) >= Piece) {
      FSize = static_cast<size_t>(P - Base);
      Flush();
      P = Base + FSize;
    }
  };
  // The usual indentation of nested records, as one store of a fixed size.
  static constexpr char Blanks[16] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                      ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  if (Indent <= 13) {
    // A line of one digit fits in sixteen bytes: the blanks, "0" and CR LF stored at once,
    // then the digit put in its place.
    char Digit[16];
    std::memcpy(Digit, Blanks, 16);
    Digit[Indent] = '0';
    Digit[Indent + 1] = '\r';
    Digit[Indent + 2] = '\n';
    for (size_t I = 0; I < N; ++I) {
      const int32_t X = V[I];
      if (static_cast<uint32_t>(X) < 10) {
        std::memcpy(P, Digit, 16);
        P[Indent] = static_cast<char>('0' + X);
        P += Indent + 3;
      } else if (static_cast<uint32_t>(X) < 100 || static_cast<uint32_t>(X) + 9u < 9u) {
        // Two characters (counts, and -9 .. -1, the usual "none"), as the conversion writes
        // them.
        std::memcpy(P, Blanks, 16);
        P += Indent;
        if (X > 0) {
          P[0] = static_cast<char>('0' + X / 10);
          P[1] = static_cast<char>('0' + X % 10);
        } else {
          P[0] = '-';
          P[1] = static_cast<char>('0' - X);
        }
        P[2] = '\r';
        P[3] = '\n';
        P += 4;
      } else if (static_cast<uint32_t>(X) - 1000000u < 9000000u) {
        // Seven digits, the numbers the game gives its units and elements.
        std::memcpy(P, Blanks, 16);
        P += Indent;
        const uint32_t Hi = static_cast<uint32_t>(X) / 10000, Lo = static_cast<uint32_t>(X) % 10000;
        P[0] = static_cast<char>('0' + Hi / 100);
        std::memcpy(P + 1, DigitPairs + 2 * (Hi % 100), 2);
        std::memcpy(P + 3, DigitPairs + 2 * (Lo / 100), 2);
        std::memcpy(P + 5, DigitPairs + 2 * (Lo % 100), 2);
        P[7] = '\r';
        P[8] = '\n';
        P += 9;
      } else {
        std::memcpy(P, Blanks, 16);
        P = std::to_chars(P + Indent, P + Indent + 11, X).ptr;
        P[0] = '\r';
        P[1] = '\n';
        P += 2;
      }
      Spill();
    }
    FSize = static_cast<size_t>(P - Base);
    return;
  }
  for (size_t I = 0; I < N; ++I) {
    if (Indent <= 16)
      std::memcpy(P, Blanks, 16);
    else
      for (size_t B = 0; B < Indent; B += 8) std::memcpy(P + B, Blanks, 8);
    P += Indent;
    // Most fields hold a single digit (flags, small counts).
    const int32_t X = V[I];
    if (static_cast<uint32_t>(X) < 10)
      *P++ = static_cast<char>('0' + X);
    else
      P = std::to_chars(P, P + 11, X).ptr;
    P[0] = '\r';
    P[1] = '\n';
    P += 2;
    Spill();
  }
  FSize = static_cast<size_t>(P - Base);
}

void TTextWriter::EndListLine() {
  FLines->Add(std::string(FBuf.get() + FLineStart, FSize - FLineStart));
  FSize = FLineStart;
}

bool TTextWriter::Flush() {
  if (FSink && FSize > 0) {
    if (!FFailed) FFailed = !FSink(FContext, Text());
    FSize = 0;
  }
  return !FFailed;
}
