// The integer value of one "key = value" line, read on views: the record readers hand over
// the lines of a file's bytes as they stand, without a copy of each line.
#pragma once

#include <cstdint>
#include <string_view>

// The value of Line as an integer when its key (trimmed, any case) is Key, else 0: what
// TFileParser::GetIntFromLine gives for the same texts.
int32_t KeyLineInt(std::string_view Key, std::string_view Line);
