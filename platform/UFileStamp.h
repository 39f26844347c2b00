// What tells whether a file changed without reading it, and the rewrite in place of a file
// the program wrote itself: for the files written and read again and again within one turn
// (script reports and dumps, event files).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace Plat {

// What identifies the state of a file-system entry without reading it: device and inode,
// size, link count, the times of the last change of its data and of its status
// (nanoseconds). Any write, rename over it, further name or replacement gives another stamp,
// barring a change of the same size within one tick of the file system's clock.
struct TFileStamp {
  uint64_t Device = 0, Inode = 0;
  int64_t Size = 0, ModifiedNs = 0, ChangedNs = 0;
  uint64_t Links = 0;     // names the file has
  bool IsFile = false;    // a regular file (never a link)
  bool IsFolder = false;  // a folder (never a link)
  bool operator==(const TFileStamp&) const = default;
};

// The stamp of the entry at Native, a native path as Resolve gives it (no case resolution;
// a link itself, never followed); false when nothing stands there.
bool StampOf(const std::filesystem::path& Native, TFileStamp& Stamp);

// Writes Bytes over the regular file at Native whose stamp is Expected: the file is opened
// without following a link, then written from its start and cut after the bytes only when it
// is still that file as stamped (the whole stamp) and has no other name; false, nothing written,
// otherwise. A failure while writing may leave it mixed. A report rewritten in place keeps its folder entry: no removal
// and exclusive creation for every run.
bool RewriteFile(const std::filesystem::path& Native, const TFileStamp& Expected, const std::string& Bytes);

}  // namespace Plat
