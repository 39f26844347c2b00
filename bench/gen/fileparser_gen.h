// Synthetic text data files for the text data-file reader's benchmark: a large file of
// "Key = Value" lines and "{Unit}" records, part of whose values name aliases, and the alias
// file those names come from.
#pragma once

#include <cstdint>
#include <string>

struct TFileParserBenchData {
  std::string DataFile;     // the large data file
  std::string AliasFolder;  // folder holding the one alias file
  uint64_t Bytes = 0;       // size of the data file
  int64_t Lines = 0;        // lines of the data file
  int64_t AliasLines = 0;   // lines that name an alias
  std::string LastKey;      // a key that only the last line holds
};

// Writes the alias file and a data file of about TargetBytes into Folder (created when
// missing); the same Seed gives the same bytes. False when a file cannot be written.
bool GenerateFileParserData(const std::string& Folder, uint64_t TargetBytes, uint32_t Seed,
                            TFileParserBenchData& Data);
