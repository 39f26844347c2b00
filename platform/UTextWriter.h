// Writes the lines of nested records straight into one text, each line behind the current
// indentation and ended by CR LF as the string list's text form ends it, so that a large
// file is built without a string per line or a copy per nesting level. Given a string list,
// it adds each finished line to the list instead (for callers that want the lines). Given a
// sink, it hands the text over a piece at a time (a file written while it is made).
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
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
    FText.reserve(Piece + Piece / 4);
  }
  TTextWriter(const TTextWriter&) = delete;
  TTextWriter& operator=(const TTextWriter&) = delete;

  // The text written so far and not yet handed to the sink (empty in list mode); taking it
  // leaves the writer empty.
  const std::string& Text() const { return FText; }
  std::string TakeText();
  void Reserve(size_t Bytes) { FText.reserve(Bytes); }
  // Drops the text written and the indentation (lines already given to a list stay there).
  void Clear() {
    FText.clear();
    FIndent = 0;
  }

  // Nested records: their lines go two blanks further in.
  void Nest() { FIndent += 2; }
  void Unnest() { FIndent = FIndent >= 2 ? FIndent - 2 : 0; }
  size_t Indent() const { return FIndent; }

  // Whole lines.
  void Line(std::string_view S) {
    Begin();
    FText.append(S);
    End();
  }
  void Int(int64_t V) {
    Begin();
    AddInt(V);
    End();
  }
  // "Key=V".
  void KeyInt(std::string_view Key, int64_t V) {
    Begin();
    FText.append(Key);
    FText += '=';
    AddInt(V);
    End();
  }

  // A line in pieces: Begin, then Add / AddInt, then End.
  void Begin() {
    FLineStart = FText.size();
    AddBlanks(FIndent);
  }
  void Add(std::string_view S) { FText.append(S); }
  void Add(char C) { FText += C; }
  void AddBlanks(size_t N) {
    static constexpr char Blanks[] = "                                ";
    if (N < sizeof Blanks)
      FText.append(Blanks, N);
    else
      FText.append(N, ' ');
  }
  void AddInt(int64_t V) {
    char Buf[24];
    const auto R = std::to_chars(Buf, Buf + sizeof Buf, V);
    FText.append(Buf, static_cast<size_t>(R.ptr - Buf));
  }
  void End() {
    if (FLines) {
      EndListLine();
    } else {
      FText += "\r\n";
      if (FSink && FText.size() >= FPiece) Flush();
    }
  }

  // Hands the text held to the sink (nothing without one); false once the sink has failed.
  bool Flush();
  bool Failed() const { return FFailed; }

private:
  void EndListLine();

  std::string FText;
  size_t FIndent = 0;
  size_t FLineStart = 0;
  TStringList* FLines = nullptr;
  TSink FSink = nullptr;
  void* FContext = nullptr;
  size_t FPiece = 0;
  bool FFailed = false;
};
