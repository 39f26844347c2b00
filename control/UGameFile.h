// Game files on disk: the text of a "{Gamesim}" file (or an orders file) read from a plain or
// zipped file with a size cap, and written beside the old file, then renamed over it.
#pragma once

#include <cstdint>
#include <string>

class TStringList;

// The most bytes a game file may hold once unzipped; larger files (and archive members) are
// refused. 0: the limit of every reader of the program (the option "MaxFileSizeMB").
extern uint64_t GameFileSizeLimit;

// The lines of FileName: unzipped when it is a zip archive (its one member, extracted beside
// it under a new name and removed again), else the file itself. The first non-blank line must
// trim to StartTag (empty: any). False after a warning that says why.
bool LoadGameText(const std::string& FileName, const std::string& StartTag, TStringList& Lines);
// Writes the lines to FileName: zipped with the "ZipPassword" option (the one member named
// like the file with the extension ".tmp") when Zip, else as text. Written beside under a new
// name, then renamed over FileName, so the old file stays whole until the new one is complete.
// False after a warning.
bool SaveGameText(const std::string& FileName, const TStringList& Lines, bool Zip);
