// The keywords of the script language: the fixed table that decides whether a line's key is
// a command at all. A keyword of the table that runs nothing where it stands is still no
// unknown keyword.
#pragma once

#include <array>
#include <string>

// The table in its order; CreateStruc and ColStatus stand in it twice.
constexpr size_t ScriptKeywordCount = 305;
extern const std::array<const char*, ScriptKeywordCount> ScriptKeywords;

// True when Key, upper-cased then trimmed, is a keyword of the table (letters in any case).
bool IsScriptKeyword(const std::string& Key);
