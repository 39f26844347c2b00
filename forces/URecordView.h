// The forces' record-line rules (forces/URecordText.h) on line views, for the readers that
// take a block's lines without copying them.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "core/ULineScan.h"
#include "forces/URecordText.h"
#include "platform/ULineSpan.h"

// A trimmed line of digits and "-" only (at least one character): an integer line.
inline bool IsRecordIntegerView(std::string_view Trimmed) {
  if (Trimmed.empty()) return false;
  for (char C : Trimmed)
    if (!(C == '-' || (C >= '0' && C <= '9'))) return false;
  return true;
}

// RecordInteger of the line: the common form ("-" and up to nine digits) read at once,
// any other through the string form.
inline int32_t RecordIntegerView(std::string_view Trimmed) {
  size_t I = !Trimmed.empty() && Trimmed[0] == '-' ? 1 : 0;
  const size_t Digits = Trimmed.size() - I;
  if (Digits >= 1 && Digits <= 9) {
    int32_t V = 0;
    bool Plain = true;
    for (size_t J = I; J < Trimmed.size() && Plain; ++J) {
      const char C = Trimmed[J];
      if (C < '0' || C > '9') Plain = false;
      else V = V * 10 + (C - '0');
    }
    if (Plain) return I ? -V : V;
  }
  return RecordInteger(std::string(Trimmed));
}

// IsRecordIntegerView and RecordIntegerView of the line in one pass over it: false when it
// is no integer line (Value left alone).
inline bool ReadRecordIntegerView(std::string_view Trimmed, int32_t& Value) {
  const size_t N = Trimmed.size();
  if (N == 0) return false;
  const size_t I = Trimmed[0] == '-' ? 1 : 0;
  bool Plain = N - I >= 1 && N - I <= 9;
  uint32_t V = 0;  // used only for up to nine digits
  for (size_t J = I; J < N; ++J) {
    const char C = Trimmed[J];
    if (C >= '0' && C <= '9') {
      V = V * 10 + static_cast<uint32_t>(C - '0');
      continue;
    }
    if (C != '-') return false;
    Plain = false;
  }
  if (!Plain) {
    Value = RecordInteger(std::string(Trimmed));
    return true;
  }
  const int32_t Magnitude = static_cast<int32_t>(V);
  Value = I ? -Magnitude : Magnitude;
  return true;
}

// Whether the bytes are all blanks (no byte above a space): runs of spaces a word at a time
// (the last word overlapping the one before it: eight bytes, or two of four, or two of two),
// anything else byte by byte.
inline bool AllBlankBytes(const char* P, size_t N) {
  if constexpr (std::endian::native == std::endian::little) {
    bool Spaces = false;
    if (N >= 8) {
      constexpr uint64_t Eight = 0x2020202020202020ull;
      uint64_t W;
      Spaces = true;
      for (size_t I = 0; Spaces && I + 8 < N; I += 8) {
        std::memcpy(&W, P + I, 8);
        Spaces = W == Eight;
      }
      if (Spaces) {
        std::memcpy(&W, P + N - 8, 8);
        Spaces = W == Eight;
      }
    } else if (N >= 4) {
      uint32_t A, B;
      std::memcpy(&A, P, 4);
      std::memcpy(&B, P + N - 4, 4);
      Spaces = A == 0x20202020u && B == 0x20202020u;
    } else if (N >= 2) {
      uint16_t A, B;
      std::memcpy(&A, P, 2);
      std::memcpy(&B, P + N - 2, 2);
      Spaces = A == 0x2020u && B == 0x2020u;
    }
    if (Spaces) return true;
  }
  for (size_t I = 0; I < N; ++I)
    if (static_cast<unsigned char>(P[I]) > ' ') return false;
  return true;
}

// ReadRecordIntegerView of the line trimmed, for the common line only (blanks, "-" and up to
// nine digits, nothing after them): read at once, its digits from the end back and its
// indentation passed a word at a time; false for any other line, which is then not read.
inline bool ReadCommonIntegerLine(std::string_view Line, int32_t& Value) {
  const char* const P = Line.data();
  const size_t N = Line.size();
  // Most integer lines hold one digit after their indentation (counts, flags, zeros): read
  // without the loop over digits. The blank before the digit ends the digits as the loop
  // would, and is itself one of the blanks the test below asks for: tested again with the
  // others, the usual indentations (a word of spaces, or half of one) take one or two loads.
  if (N > 0) {
    const uint32_t Last = static_cast<uint32_t>(static_cast<unsigned char>(P[N - 1])) - '0';
    if (Last <= 9 && (N == 1 || P[N - 2] == ' ')) {
      if (N > 1 && !AllBlankBytes(P, N - 1)) return false;
      Value = static_cast<int32_t>(Last);
      return true;
    }
  }
  size_t J = N;
  uint32_t V = 0, Scale = 1;
  for (; J > 0 && N - J < 9; --J) {
    const uint32_t D = static_cast<uint32_t>(static_cast<unsigned char>(P[J - 1])) - '0';
    if (D > 9) break;
    V += D * Scale;
    Scale *= 10;
  }
  if (J == N) return false;
  const bool Negative = J > 0 && P[J - 1] == '-';
  // Anything but blanks before the sign and the digits (a tenth digit too) is no common line.
  if (!AllBlankBytes(P, J - (Negative ? 1 : 0))) return false;
  const int32_t Magnitude = static_cast<int32_t>(V);
  Value = Negative ? -Magnitude : Magnitude;
  return true;
}

// ReadRecordIntegerView of a line that is no common one (out of line: the readers' loops keep
// their values in registers).
bool ReadUncommonIntegerLine(std::string_view Line, int32_t& Value);

// ReadRecordIntegerView of the line trimmed, read from the line as it stands.
inline bool ReadRecordIntegerLine(std::string_view Line, int32_t& Value) {
  return ReadCommonIntegerLine(Line, Value) || ReadUncommonIntegerLine(Line, Value);
}

// ReadRecordIntegerLine of Lines[0 .. Count - 1] in turn, into Values, up to the first line that
// is no integer line: the number of lines read.
int32_t ReadRecordIntegerLines(const std::string_view* Lines, int32_t Count, int32_t* Values);

// A record's integer lines after its tag line, read into Fields of Record in turn up to the
// first line that is no integer line (ReadRecordIntegerLines): the number read. A whole
// record's fields are stored straight at their places.
template <typename TRecord, size_t Count>
int32_t ReadRecordIntegerFields(TLineSpan Lines, TRecord& Record, int32_t TRecord::* const (&Fields)[Count]) {
  constexpr int32_t N = static_cast<int32_t>(Count);
  int32_t Values[Count];
  const int32_t Read = ReadRecordIntegerLines(Lines.begin() + 1, std::min(N, Lines.Count() - 1), Values);
  if (Read == N) {
#pragma GCC unroll 32
    for (int32_t I = 0; I < N; ++I) Record.*Fields[I] = Values[I];
  } else {
    for (int32_t I = 0; I < Read; ++I) Record.*Fields[I] = Values[I];
  }
  return Read;
}

// Whether the text is taken as it is by its reading from the line form: it holds no "%" and no
// control character (below 32, or 127), its bytes tested a word at a time.
inline bool PlainRecordText(std::string_view T) {
  constexpr uint64_t Ones = 0x0101010101010101ull, Highs = 0x8080808080808080ull;
  // A word holds a byte below 32, a "%" or a 127 when one of its bytes less 32, or one XOR
  // "%" or 127 less one, borrows into a high bit that was clear (exact for whether any does).
  auto Special = [](uint64_t W) {
    const uint64_t Percent = W ^ (Ones * '%'), Del = W ^ (Ones * 127);
    return ((((W - Ones * 32) & ~W) | ((Percent - Ones) & ~Percent) | ((Del - Ones) & ~Del)) & Highs) != 0;
  };
  auto SpecialByte = [](char C) { return C == '%' || static_cast<unsigned char>(C) < ' ' || C == 127; };
  return !LineScan::AnyByteOf(T, Special, SpecialByte);
}

// RecordTextFromLine of the line, into Field; the common text (no "%", no control character)
// is taken as it is, into the field's own storage.
inline void AssignRecordTextFromView(std::string& Field, std::string_view Trimmed) {
  if (Trimmed == "NULL") Field.clear();
  else if (PlainRecordText(Trimmed)) Field.assign(Trimmed);
  else Field = RecordTextFromLine(std::string(Trimmed));
}

// A record's text line into Field, in the field's own storage: escaped texts as
// AssignRecordTextFromView reads them, the others ("NULL" for the empty one) as they are.
inline void AssignRecordStringFromView(std::string& Field, std::string_view Trimmed, bool Escaped) {
  if (Escaped) AssignRecordTextFromView(Field, Trimmed);
  else if (Trimmed == "NULL") Field.clear();
  else Field.assign(Trimmed);
}

// RecordTextFromLine of the line.
inline std::string RecordTextFromView(std::string_view Trimmed) {
  std::string Text;
  AssignRecordTextFromView(Text, Trimmed);
  return Text;
}
