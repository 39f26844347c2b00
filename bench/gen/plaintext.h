// The reference the game file's reader and writer are measured against: a plain program that
// reads the same text into plain structs and writes it back byte for byte, and does nothing
// else. Records are found by their tag lines ("{Name}" ... "{/Name}"), nested by those tags;
// a line that is a whole decimal 32-bit integer as the writer prints it is parsed into a number, any
// other line is kept as its text (every text of a file in one arena); each line keeps its
// indentation. It knows nothing of what a record means, so it is the least any reader of the
// file must do: the game's load is that plus building the world.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plaintext {

// One line of a record (12 bytes): a number, a text of the arena, or the place of a child
// record. Numbers beyond 32 bits are kept as texts.
struct TLine {
  enum : uint8_t { Int, Text, Child };
  uint8_t Kind = Text;
  uint16_t Indent = 0;
  uint32_t Len = 0;    // Text: the text's length
  uint32_t Value = 0;  // Int: the number's bits; Text: the text's offset in the arena; Child: its index
};

struct TRecord {
  uint32_t TagAt = 0, TagLen = 0;  // the tag's name in the arena
  uint16_t Indent = 0;             // of its tag lines
  std::vector<TLine> Lines;
  std::vector<TRecord> Children;
};

struct TDocument {
  std::string Arena;       // every text and tag name, one after the other
  std::vector<TLine> Top;  // lines before, between and after the records at the top
  std::vector<TRecord> Records;
  bool FinalLineEnded = true;  // whether the text's last line ends with CR LF
};

// Parses Text (lines ended by CR LF) into Doc; false, with Doc unusable, when the text is not
// such lines or its tags do not nest.
bool Parse(std::string_view Text, TDocument& Doc);

// The text Doc was parsed from, into Out (cleared first).
void Write(const TDocument& Doc, std::string& Out);

// The heap bytes Doc holds (its vectors' and arena's capacities).
size_t HeapBytes(const TDocument& Doc);

}  // namespace plaintext
