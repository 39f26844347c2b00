// Zip archives of game files: a game file is stored as the one member (named "*.tmp") of a
// password-protected archive; lists of files (the crash report) go into one archive; and the
// kind of an archive is told by its first bytes.
#pragma once

#include <cstdint>
#include <string>

#include "platform/UZipArchive.h"

class TStringList;

// The password of the game files that the game control, the turn host and the replay writer
// pass: the option "ZipPassword" of the option files (core/USettings), whose default every copy
// of the program shares (63 letters and digits), so that games move between machines.
extern std::string ZipPassword;
// The most bytes ExtractFromZip writes for the member of an archive; larger members are
// refused (archives come from other players).
extern uint64_t ZipExtractLimit;

// Archive type codes of GetArchiveType.
constexpr int32_t atOther = 0;
constexpr int32_t atZip = 1;
constexpr int32_t atRar = 2;
constexpr int32_t atAce = 3;
constexpr int32_t atMissing = 99;

// Adds FileName to the archive ZipName as a member named like the file, without folder;
// encrypted when Password is not empty; the file is deleted once in the archive unless
// KeepSource. True when exactly one file was added.
bool ZipFile(const std::string& FileName, const std::string& ZipName, const std::string& Password,
             bool KeepSource);
// Adds every file that the lines of Files name (names or masks, not searched recursively).
// WithFolders: the members keep their folders relative to the folder of ZipName, relative
// lines are taken from there, and nothing is encrypted or deleted. Without: members are named
// like their files, the files are deleted once in the archive, and encrypted when Password is
// not empty. True when at least one file was added. Filter may rewrite or leave out members.
bool ZipFiles(const TStringList& Files, const std::string& ZipName, const std::string& Password,
              bool WithFolders);
bool ZipFiles(const TStringList& Files, const std::string& ZipName, const std::string& Password,
              bool WithFolders, const Plat::TZipContentFilter& Filter);
// Extracts the one member of the archive (a "*.tmp" file) into the archive's folder, then
// brings the single "*.tmp" file of that folder to the archive's name with the extension
// ".tmp". True when the member was extracted and now lies under that name. The member's
// stored folders are ignored; names with ".." or absolute paths, names other than "*.tmp",
// an existing file of that name and members above ZipExtractLimit are refused (a warning),
// so that nothing but that one file is written. When extraction fails nothing in the folder
// is renamed.
bool ExtractFromZip(const std::string& ZipName, const std::string& Password);
// The kind of archive by the first bytes of the file: atZip, atRar, atAce, atOther, or
// atMissing when the file is missing or cannot be opened.
int32_t GetArchiveType(const std::string& FileName);
