// The model cache "Models.Cached": every model of the list in one text file, one line per
// model, so that later starts need not read the model files.
//
// The file opens with a header line that names the format and a fingerprint of everything
// the models were read from (the model files and the aliases by name, size and time, the
// ability values and the language), and closes with a trailer line that repeats the number of models; a cache whose
// header, trailer, line count or fingerprint does not match is reported and left unused: the
// model files are read instead and the cache is written anew from them. A cache that was
// used is never rewritten.
// Texts are escaped so that every value, separators and empty texts included, reads back as
// it was written.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TModels;
class TStringList;

// Folder + "\Models.Cached".
std::string ModelCacheFileName(const std::string& Folder);

// Fingerprint of the model files of Folder (their paths below Folder, sizes and modification
// times; the bytes too of a file changed in the last two seconds), the alias files (the
// same), the levels and use counts of the loaded ability definitions and the option
// "Language".
std::string ModelCacheFingerprint(const std::string& Folder);

// Reads Folder's cache into Models when it is sound and matches the files; false with a
// report (Models unchanged) otherwise.
bool LoadModelCache(TModels& Models, const std::string& Folder);

// Writes the cache of Models beside and renames it into place; false with a report when it
// cannot be written.
bool SaveModelCache(const TModels& Models, const std::string& Folder);

// Text field codec of the cache: "NULL" for the empty text, "%XX" for "%", "&", "|",
// control characters and a text that reads "NULL".
std::string EncodeCacheText(const std::string& S);
// False for a malformed escape.
bool DecodeCacheText(std::string_view S, std::string& Out);
