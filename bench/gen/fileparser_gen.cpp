/*
 * Writes a made-up alias file and a large data file of key lines and records, built in memory and
 * saved in one go. One random stream, started from the seed, drives all choices, so adding,
 * dropping or moving a draw changes everything after it. The local helper Line adds the line ends
 * and does the line count, while alias lines are counted where they are written.
 */
#include "bench/gen/fileparser_gen.h"

#include <cstdio>

#include "core/UFileParser.h"
#include "platform/UFileSystem.h"

namespace {

// A small deterministic generator (xorshift32): the same seed gives the same file.
struct TRng {
  // Must not be 0: shifts and exclusive ors of 0 give 0 for ever.
  uint32_t S;
  uint32_t Next() {
    S ^= S << 13;
    S ^= S >> 17;
    S ^= S << 5;
    return S;
  }
  // Gives 0 to N - 1; N must not be 0.
  uint32_t Below(uint32_t N) { return Next() % N; }
};

constexpr int32_t AliasCount = 500;

// The draws below use the literal bounds 15 for this table and 10 for Words, so a change in either
// table's length needs them changed too.
const char* const Keys[] = {"Name",     "Cost",    "Kind",      "Model",   "Strength",
                            "Speed",    "Range",   "Morale",    "Supply",  "Ammo",
                            "Picture",  "Text",    "Abilities", "Terrain", "Production"};
const char* const Words[] = {"Infantry", "Armour", "Division", "Brigade", "Fleet",
                             "Corps",    "Guard",  "Militia",  "Royal",   "Colonial"};

}  // namespace

bool GenerateFileParserData(const std::string& Folder, uint64_t TargetBytes, uint32_t Seed,
                            TFileParserBenchData& Data) {
  Data = TFileParserBenchData();
  Data.AliasFolder = Folder + "\\Aliases";
  Data.DataFile = Folder + "\\Data.txt";
  if (!Plat::ForceFolders(Data.AliasFolder)) return false;

  std::string Aliases = "; Generated aliases\r\n";
  for (int32_t I = 0; I < AliasCount; ++I)
    Aliases += "$UNIT" + std::to_string(I) + " = " + std::to_string(1000 + I) + " // unit\r\n";
  // The file is written by appending, so an older one has to go first.
  Plat::DeleteFile(Data.AliasFolder + "\\Units.ini");
  if (!Plat::AppendFile(Data.AliasFolder + "\\Units.ini", Aliases)) return false;

  TRng R{Seed ? Seed : 1u};
  std::string Out;
  // The spare room is for the last record and the closing line, which go past the target.
  Out.reserve(static_cast<size_t>(TargetBytes) + 4096);
  auto Line = [&](const std::string& S) {
    Out += S;
    Out += "\r\n";
    ++Data.Lines;
  };
  auto Value = [&]() -> std::string {
    switch (R.Below(4)) {
      case 0: {
        std::string V = std::string(Words[R.Below(10)]) + " " + Words[R.Below(10)] + " " +
                        std::to_string(R.Below(1000));
        return V;
      }
      case 1:
        return std::to_string(R.Below(100000));
      case 2:
        return std::to_string(R.Below(50)) + "|" + std::to_string(R.Below(50)) + "|" +
               std::to_string(R.Below(50)) + "|";
      default:
        return "// " + std::string(Words[R.Below(10)]);
    }
  };
  int64_t Record = 0;
  // The size is tested only between entries, so a record is not cut off in the middle.
  while (Out.size() < TargetBytes) {
    // Of the rounds, 1 in 8 makes a record, 7 in 40 a Type line and the remaining 7 in 10 a plain
    // line.
    if (R.Below(8) == 0) {
      // A record of a few indented lines, some naming aliases.
      Line("{Unit}");
      Line("  " + TFileParser::FormatIntLine("UID", static_cast<int32_t>(Record++), false));
      int32_t N = 2 + static_cast<int32_t>(R.Below(6));
      for (int32_t I = 0; I < N; ++I) {
        if (R.Below(3) == 0) {
          Line("  " + TFileParser::FormatLine("Model", "$UNIT" + std::to_string(R.Below(AliasCount)) +
                                                            "|" + std::to_string(R.Below(9)) + "|",
                                              false));
          ++Data.AliasLines;
        } else {
          Line("  " + TFileParser::FormatLine(Keys[R.Below(15)], Value(), false));
        }
      }
      Line("{/Unit}");
    } else if (R.Below(5) == 0) {
      // The alias is in lower case here but in upper case in the alias file, so it matches only
      // where case is ignored.
      Line(TFileParser::FormatLine("Type", "$unit" + std::to_string(R.Below(AliasCount)), false));
      ++Data.AliasLines;
    } else {
      Line(TFileParser::FormatLine(std::string(Keys[R.Below(15)]) + std::to_string(R.Below(100)),
                                   Value(), false));
    }
  }
  // The other top-level keys end in a number or are "Type", so a search for this one has to reach
  // the last line.
  Data.LastKey = "LastKeyOfTheFile";
  Line(TFileParser::FormatLine(Data.LastKey, "end", false));
  Data.Bytes = Out.size();
  Plat::DeleteFile(Data.DataFile);
  return Plat::AppendFile(Data.DataFile, Out);
}
