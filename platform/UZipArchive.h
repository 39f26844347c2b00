// Zip archives over libzip: writing members (optionally with the zip format's traditional
// password encryption, which Info-ZIP's "zip -P" and "unzip -P" also use) and reading them
// back one member at a time. Paths are texts in the program's form ("\" between folders);
// member names use "/" as the zip format wants.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct zip;

namespace Plat {

// One file to put into an archive.
struct TZipSource {
  std::string Path;        // the file to read
  std::string MemberName;  // its name inside the archive
};

// May rewrite a member's bytes before they are stored; answering false leaves the member out.
using TZipContentFilter = std::function<bool(const std::string& MemberName, std::string& Content)>;

// Adds the files to the archive ZipName, creating it when missing; a member of the same name
// is replaced. With a Password the members are encrypted with the traditional zip encryption.
// A file that cannot be read, or whose member name came earlier in Files, is skipped.
// Answers the number of files added, 0 when the archive could not be written (Error says
// why); Added, when given, receives the positions in Files of the files added. The archive is
// written beside and renamed over the old one, never half-written.
int32_t ZipAddFiles(const std::string& ZipName, const std::vector<TZipSource>& Files,
                    const std::string& Password, const TZipContentFilter& Filter, std::string& Error,
                    std::vector<size_t>* Added = nullptr);

struct TZipMember {
  std::string Name;   // as stored (raw bytes)
  uint64_t Size = 0;  // uncompressed size as stored
  bool Encrypted = false;
  bool IsFolder = false;  // a folder entry (name ending in "/" or "\")
};

// An archive opened for reading.
class TZipReader {
public:
  TZipReader() = default;
  ~TZipReader();
  TZipReader(const TZipReader&) = delete;
  TZipReader& operator=(const TZipReader&) = delete;

  // False (Error says why) when the file is missing, no zip archive or inconsistent.
  bool Open(const std::string& ZipName, std::string& Error);
  const std::vector<TZipMember>& Members() const { return FMembers; }
  // Writes member Index into the new file DestPath, decrypted with Password. The file must
  // not exist yet (a link there is not followed); more than MaxSize bytes, a wrong password
  // or damaged data give False, and nothing is left at DestPath.
  bool ExtractTo(size_t Index, const std::string& Password, const std::string& DestPath, uint64_t MaxSize,
                 std::string& Error);

private:
  zip* FZip = nullptr;
  std::vector<TZipMember> FMembers;
};

// The first Count bytes of a file (fewer when it is shorter); false when it cannot be opened.
bool ReadFileHead(const std::string& Path, size_t Count, std::string& Bytes);

}  // namespace Plat
