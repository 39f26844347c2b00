#include "platform/UFileStamp.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Plat {

namespace {

TFileStamp StampFrom(const struct stat& St) {
  TFileStamp Stamp;
  Stamp.Device = static_cast<uint64_t>(St.st_dev);
  Stamp.Inode = static_cast<uint64_t>(St.st_ino);
  Stamp.Size = static_cast<int64_t>(St.st_size);
  Stamp.ModifiedNs = static_cast<int64_t>(St.st_mtim.tv_sec) * 1000000000 + St.st_mtim.tv_nsec;
  Stamp.ChangedNs = static_cast<int64_t>(St.st_ctim.tv_sec) * 1000000000 + St.st_ctim.tv_nsec;
  Stamp.Links = static_cast<uint64_t>(St.st_nlink);
  Stamp.IsFile = S_ISREG(St.st_mode);
  Stamp.IsFolder = S_ISDIR(St.st_mode);
  return Stamp;
}

}  // namespace

bool StampOf(const std::filesystem::path& Native, TFileStamp& Stamp) {
  Stamp = TFileStamp();
  struct stat St{};
  if (Native.empty() || ::lstat(Native.c_str(), &St) != 0) return false;
  Stamp = StampFrom(St);
  return true;
}

bool RewriteFile(const std::filesystem::path& Native, const TFileStamp& Expected, const std::string& Bytes) {
  if (Native.empty() || !Expected.IsFile) return false;
  // Not truncated on opening: what stands there may no longer be the file expected.
  const int Fd = ::open(Native.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (Fd < 0) return false;
  struct stat St{};
  // The very file stamped: an inode number given again to a new file has other times.
  bool Ok = ::fstat(Fd, &St) == 0 && StampFrom(St) == Expected && St.st_nlink == 1;
  const char* Data = Bytes.data();
  size_t Left = Bytes.size();
  while (Ok && Left > 0) {
    const ssize_t N = ::write(Fd, Data, Left);
    if (N < 0) {
      if (errno == EINTR) continue;
      Ok = false;
      break;
    }
    Data += N;
    Left -= static_cast<size_t>(N);
  }
  // Cut after the new bytes rather than emptied first: a file emptied and written again is
  // flushed to the disk on closing by some file systems.
  if (Ok && static_cast<uint64_t>(St.st_size) > Bytes.size() && ::ftruncate(Fd, static_cast<off_t>(Bytes.size())) != 0)
    Ok = false;
  if (::close(Fd) != 0) Ok = false;
  return Ok;
}

}  // namespace Plat
