// Fuzz target of the line splitter and the alias expansion, in memory (no files): aliases
// and bytes from the fuzzer, split as a loaded file is (into the line store, then into a
// list). Checks what must hold whatever the bytes: the lines are those of a plain byte-by-byte
// split; the split of a text repeated (twice, where expansions already made are taken again,
// or many times, large enough to be split by several threads) is the split of the text,
// repeated; a line's expansion never grows it past the cap and is the expansion of the line
// alone; a line without the indicator never changes.
#include <fuzzer/FuzzedDataProvider.h>

#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/UApplication.h"
#include "core/UFileParser.h"
#include "core/UProfiler.h"
#include "fuzz/FuzzLog.h"
#include "platform/UStringList.h"

namespace {

// The plain split: a line ends at CR LF, LF or a lone CR; a break at the very end opens no
// further line.
std::vector<std::string> PlainSplit(const std::string& Bytes) {
  std::vector<std::string> Lines;
  size_t P = 0;
  while (P < Bytes.size()) {
    size_t E = P;
    while (E < Bytes.size() && Bytes[E] != '\r' && Bytes[E] != '\n') ++E;
    Lines.push_back(Bytes.substr(P, E - P));
    if (E < Bytes.size() && Bytes[E] == '\r' && E + 1 < Bytes.size() && Bytes[E + 1] == '\n') ++E;
    P = E + 1;
  }
  return Lines;
}

// Every alias the program knows is read from one line of an alias file: neither its name nor
// its value can hold a line break.
std::string OneLine(std::string S) {
  S.erase(std::remove_if(S.begin(), S.end(), [](char C) { return C == '\r' || C == '\n'; }), S.end());
  return S;
}

[[noreturn]] void Fail(const char* What) {
  std::fprintf(stderr, "fuzz_fileparser_mem: %s\n", What);
  std::abort();
}

void Setup() {
  fuzzlog::ToPrivateFolder("fileparser_mem");
  TerminateOnCritical = false;
  Application.SetHaltHandler([](int32_t) {});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool Ready = (Setup(), true);
  (void)Ready;
  ResetReporterState();
  fuzzlog::Trim();
  FuzzedDataProvider In(Data, Size);
  const uint8_t Flags = In.ConsumeIntegral<uint8_t>();
  TFileParser::AliasBlanksAllowed = (Flags & 1) != 0;
  TFileParser::ClearAliases();
  const int Aliases = In.ConsumeIntegralInRange<int>(0, 8);
  for (int I = 0; I < Aliases; ++I) {
    std::string Name = OneLine(In.ConsumeRandomLengthString(12));
    std::string Value = OneLine(In.ConsumeRandomLengthString(48));
    // A value that repeats itself doubles at every level of a chain of aliases.
    if (Flags & 2) Value = Value + Value + Value + Value;
    TFileParser::AddAlias(Name, Value);
  }
  const std::string Text = In.ConsumeRemainingBytesAsString();

  TStringList Lines;
  TFileParser::SplitText(Text, Lines, true);
  for (int32_t I = 0; I < Lines.Count(); ++I) {
    const std::string& L = Lines.Strings(I);
    if (L.find_first_of("\r\n") != std::string::npos) Fail("a line holds a line break");
  }

  TStringList Raw;
  TFileParser::SplitText(Text, Raw, false);
  if (Raw.Lines() != PlainSplit(Text)) Fail("the split differs from the plain split");
  if (Lines.Count() != Raw.Count()) Fail("expansion changed the number of lines");

  // One line at a time: the cap holds, and a line without the indicator stays as it is.
  for (int32_t I = 0; I < Raw.Count() && I < 256; ++I) {
    std::string L = Raw.Strings(I);
    const std::string Before = L;
    const bool Changed = TFileParser::ExpandLineAliases(L, "$");
    if (Before.find('$') == std::string::npos && (Changed || L != Before))
      Fail("a line without aliases changed");
    if (L.size() > Before.size() + 15 + 4 + static_cast<size_t>(TFileParser::MaxAliasGrowth))
      Fail("a line grew past the cap");
    if (L != Lines.Strings(I)) Fail("the loaded line differs from the line expanded alone");
  }

  // The text twice: the second copy's lines repeat the first's, and take their expansions
  // from the first.
  if (!Text.empty() && Text.size() < 4096) {
    std::string One = Text;
    if (One.back() != '\n' && One.back() != '\r') One += '\n';
    if (One.back() == '\r') One += '\n';
    TStringList Once, Twice;
    TFileParser::SplitText(One, Once, true);
    TFileParser::SplitText(One + One, Twice, true);
    if (Twice.Count() != 2 * Once.Count()) Fail("a repeated text counts other lines");
    for (int32_t I = 0; I < Twice.Count(); ++I)
      if (Twice.Strings(I) != Once.Strings(I % Once.Count())) Fail("a repeated line expands otherwise");
  }

  // Now and then the same text many times over, which several threads split: the lines must
  // be those of one copy, repeated.
  // (One input in eight lengths of those asking for it: a run of this takes seconds.)
  if (Flags == 0xFF && !Text.empty() && Text.size() % 8 == 0) {
    std::string One = Text;
    if (One.back() != '\n' && One.back() != '\r') One += '\n';
    // A CR that ends one copy and an LF that starts the next would join into one break.
    if (One.back() == '\r') One += '\n';
    std::string Many;
    const size_t Copies = (9u << 20) / One.size() + 1;
    Many.reserve(Copies * One.size());
    for (size_t K = 0; K < Copies; ++K) Many += One;
    TStringList Big, Small;
    TFileParser::SplitText(One, Small, true);
    TFileParser::SplitText(Many, Big, true);
    if (static_cast<size_t>(Big.Count()) != Copies * static_cast<size_t>(Small.Count()))
      Fail("the threaded split counts other lines");
    for (int32_t I = 0; I < Big.Count(); ++I)
      if (Big.Strings(I) != Small.Strings(I % Small.Count()))
        Fail("the threaded split gives other lines");
  }
  return 0;
}
