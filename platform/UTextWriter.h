// Writes the lines of nested records straight into one text, each line behind the current
// indentation and ended by CR LF as the string list's text form ends it, so that a large
// file is built without a string per line or a copy per nesting level. Given a string list,
// it adds each finished line to the list instead (for callers that want the lines). Given a
// sink, it hands the text over a piece at a time (a file written while it is made).
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

class TStringList;

class TTextWriter {
public:
  TTextWriter() = default;
  explicit TTextWriter(TStringList& Lines) : FLines(&Lines) {}
  // Sink receives the text whenever a finished line brings it to at least Piece bytes, and
  // the rest at Flush; after Sink fails once, further text is dropped and Failed answers true.
  using TSink = bool (*)(void* Context, std::string_view Bytes);
  TTextWriter(TSink Sink, void* Context, size_t Piece) : FSink(Sink), FContext(Context), FPiece(Piece) {
    Reserve(Piece + Piece / 4);
  }
  TTextWriter(const TTextWriter&) = delete;
  TTextWriter& operator=(const TTextWriter&) = delete;

  // The text written so far and not yet handed to the sink (empty in list mode).
  std::string_view Text() const { return std::string_view(FBuf.get(), FSize); }
  // The text, leaving the writer empty.
  std::string TakeText();
  void Reserve(size_t Bytes) {
    if (Bytes > FCap) Grow(Bytes - FSize);
  }
  // Drops the text written and the indentation (lines already given to a list stay there).
  void Clear() {
    FSize = 0;
    FIndent = 0;
  }

  // Nested records: their lines go two blanks further in.
  void Nest() { FIndent += 2; }
  void Unnest() { FIndent = FIndent >= 2 ? FIndent - 2 : 0; }
  size_t Indent() const { return FIndent; }

  // Whole lines.
  void Line(std::string_view S) {
    if (FLines) {
      Begin();
      Add(S);
      End();
      return;
    }
    // Room made once for the line: the blanks (eight at a time, up to seven beyond), the text
    // and CR LF.
    Room(FIndent + 8 + S.size() + 2);
    FLineStart = FSize;
    char* P = FBuf.get() + FSize;
    for (size_t I = 0; I < FIndent; I += 8) std::memcpy(P + I, "        ", 8);
    P += FIndent;
    if (!S.empty()) std::memcpy(P, S.data(), S.size());
    P += S.size();
    P[0] = '\r';
    P[1] = '\n';
    FSize = static_cast<size_t>(P + 2 - FBuf.get());
    if (FSink && FSize >= FPiece) Flush();
  }
  void Int(int64_t V) {
    Begin();
    AddInt(V);
    End();
  }
  // Whole lines of integers, one a line, as Int writes each: a record's integer fields in one
  // call, room made once for all of them.
  void IntLines(const int32_t* V, size_t N);
  // "Key=V".
  void KeyInt(std::string_view Key, int64_t V) {
    Begin();
    Add(Key);
    Add('=');
    AddInt(V);
    End();
  }

  // A line in pieces: Begin, then Add / AddInt, then End.
  void Begin() {
    FLineStart = FSize;
    AddBlanks(FIndent);
  }
  void Add(std::string_view S) {
    if (S.empty()) return;
    Room(S.size());
    std::memcpy(FBuf.get() + FSize, S.data(), S.size());
    FSize += S.size();
  }
  void Add(char C) {
    Room(1);
    FBuf[FSize++] = C;
  }
  void AddBlanks(size_t N) {
    if (N == 0) return;
    // Eight blanks at a time (an indentation is short): room for the last eight is made, the
    // bytes beyond N are not counted.
    Room(N + 8);
    char* P = FBuf.get() + FSize;
    for (size_t I = 0; I < N; I += 8) std::memcpy(P + I, "        ", 8);
    FSize += N;
  }
  void AddInt(int64_t V) {
    Room(24);
    const auto R = std::to_chars(FBuf.get() + FSize, FBuf.get() + FSize + 24, V);
    FSize = static_cast<size_t>(R.ptr - FBuf.get());
  }
  void End() {
    if (FLines) {
      EndListLine();
    } else {
      Room(2);
      FBuf[FSize] = '\r';
      FBuf[FSize + 1] = '\n';
      FSize += 2;
      if (FSink && FSize >= FPiece) Flush();
    }
  }

  // Hands the text held to the sink (nothing without one); false once the sink has failed.
  bool Flush();
  bool Failed() const { return FFailed; }

private:
  void Room(size_t N) {
    if (FCap - FSize < N) Grow(N);
  }
  void Grow(size_t N);
  void EndListLine();

  std::unique_ptr<char[]> FBuf;
  size_t FSize = 0;
  size_t FCap = 0;
  size_t FIndent = 0;
  size_t FLineStart = 0;
  TStringList* FLines = nullptr;
  TSink FSink = nullptr;
  void* FContext = nullptr;
  size_t FPiece = 0;
  bool FFailed = false;
};
