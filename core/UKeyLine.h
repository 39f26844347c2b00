// The integer values of "key = value" lines, read on views: the record readers hand over
// the lines of a file's bytes as they stand, without a copy of each line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The value of Line as an integer when its key (trimmed, any case) is Key, else 0: what
// TFileParser::GetIntFromLine gives for the same texts.
int32_t KeyLineInt(std::string_view Key, std::string_view Line);

// StrToIntSafe(GetWord(S, I + 1, Delim, true), true, 0) into Values[I] for I < Count (the
// fields in merged numbering, 0 beyond the last of them), in one walk over S: a value's
// fields read without a walk from its start for each.
void MergedIntFields(const std::string& S, char Delim, int32_t* Values, int32_t Count);
