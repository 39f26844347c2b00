#include "platform/UZipArchive.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include "platform/UFileSystem.h"

namespace Plat {

namespace {

std::string NativeOf(const std::string& Path) { return Resolve(Path).string(); }

std::string ErrorText(int Code) {
  zip_error_t E;
  zip_error_init_with_code(&E, Code);
  std::string R = zip_error_strerror(&E);
  zip_error_fini(&E);
  return R;
}

// Writes all of Bytes; false on a failed or short write.
bool WriteAll(int Fd, const char* Bytes, size_t Len) {
  while (Len > 0) {
    ssize_t N = ::write(Fd, Bytes, Len);
    if (N < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    Bytes += N;
    Len -= static_cast<size_t>(N);
  }
  return true;
}

}  // namespace

int32_t ZipAddFiles(const std::string& ZipName, const std::vector<TZipSource>& Files,
                    const std::string& Password, const TZipContentFilter& Filter, std::string& Error,
                    std::vector<size_t>* Added) {
  Error.clear();
  if (Added) Added->clear();
  std::vector<size_t> Positions;
  int Code = 0;
  zip_t* Za = zip_open(NativeOf(ZipName).c_str(), ZIP_CREATE, &Code);
  if (!Za) {
    Error = ErrorText(Code);
    return 0;
  }
  // The bytes stay with us until the archive is written.
  std::vector<std::unique_ptr<std::string>> Contents;
  std::set<std::string> Names;
  for (size_t P = 0; P < Files.size(); ++P) {
    const TZipSource& F = Files[P];
    if (F.MemberName.empty() || Names.count(F.MemberName)) continue;
    auto Content = std::make_unique<std::string>();
    std::string Native = NativeOf(F.Path);
    struct stat St{};
    if (::stat(Native.c_str(), &St) != 0 || !S_ISREG(St.st_mode) || !ReadFile(F.Path, *Content)) continue;
    if (Filter && !Filter(F.MemberName, *Content)) continue;
    zip_source_t* Src = zip_source_buffer(Za, Content->data(), Content->size(), 0);
    if (!Src) continue;
    zip_int64_t Idx = zip_file_add(Za, F.MemberName.c_str(), Src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_GUESS);
    if (Idx < 0) {
      zip_source_free(Src);
      continue;
    }
    // An encrypted member keeps the time its bytes were handed over, which the password
    // header's check byte is made from: the library takes that byte from the source's time,
    // not from a time set for the member, and a member whose two times differ (a file written
    // some minutes before it is zipped) could not be read back with its password.
    if (Password.empty()) zip_file_set_mtime(Za, static_cast<zip_uint64_t>(Idx), St.st_mtime, 0);
    // Deflated at level 3: on a large game about two and a half times faster than zlib's
    // default level 6 for an archive a quarter larger (the strongest level, the library's
    // default, is slower still); any reader inflates every level.
    zip_set_file_compression(Za, static_cast<zip_uint64_t>(Idx), ZIP_CM_DEFLATE, 3);
    if (!Password.empty() &&
        zip_file_set_encryption(Za, static_cast<zip_uint64_t>(Idx), ZIP_EM_TRAD_PKWARE, Password.c_str()) != 0) {
      Error = zip_strerror(Za);
      zip_discard(Za);
      return 0;
    }
    Names.insert(F.MemberName);
    Contents.push_back(std::move(Content));
    Positions.push_back(P);
  }
  if (zip_close(Za) != 0) {
    Error = zip_strerror(Za);
    zip_discard(Za);
    return 0;
  }
  if (Added) *Added = Positions;
  return static_cast<int32_t>(Positions.size());
}

TZipReader::~TZipReader() {
  if (FZip) zip_discard(FZip);
}

bool TZipReader::Open(const std::string& ZipName, std::string& Error) {
  Error.clear();
  if (FZip) {
    zip_discard(FZip);
    FZip = nullptr;
  }
  FMembers.clear();
  std::string Native = NativeOf(ZipName);
  struct stat St{};
  if (::stat(Native.c_str(), &St) != 0 || !S_ISREG(St.st_mode)) {
    Error = "No such file";
    return false;
  }
  int Code = 0;
  FZip = zip_open(Native.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &Code);
  if (!FZip) {
    Error = ErrorText(Code);
    return false;
  }
  zip_int64_t N = zip_get_num_entries(FZip, 0);
  for (zip_int64_t I = 0; I < N; ++I) {
    zip_stat_t S;
    zip_stat_init(&S);
    if (zip_stat_index(FZip, static_cast<zip_uint64_t>(I), ZIP_FL_ENC_RAW, &S) != 0) {
      Error = zip_strerror(FZip);
      zip_discard(FZip);
      FZip = nullptr;
      FMembers.clear();
      return false;
    }
    TZipMember M;
    M.Name = (S.valid & ZIP_STAT_NAME) && S.name ? S.name : "";
    M.Size = (S.valid & ZIP_STAT_SIZE) ? S.size : 0;
    M.Encrypted = (S.valid & ZIP_STAT_ENCRYPTION_METHOD) && S.encryption_method != ZIP_EM_NONE;
    M.IsFolder = !M.Name.empty() && (M.Name.back() == '/' || M.Name.back() == '\\');
    FMembers.push_back(std::move(M));
  }
  return true;
}

bool TZipReader::ExtractTo(size_t Index, const std::string& Password, const std::string& DestPath,
                           uint64_t MaxSize, std::string& Error) {
  Error.clear();
  if (!FZip || Index >= FMembers.size()) {
    Error = "No such member";
    return false;
  }
  if (FMembers[Index].Size > MaxSize) {
    Error = "Member larger than " + std::to_string(MaxSize) + " bytes";
    return false;
  }
  // libzip leaks its reading layers when it cannot open a member whose methods it lacks:
  // refuse those before asking.
  zip_stat_t St;
  zip_stat_init(&St);
  if (zip_stat_index(FZip, Index, 0, &St) != 0) {
    Error = zip_strerror(FZip);
    return false;
  }
  if ((St.valid & ZIP_STAT_ENCRYPTION_METHOD) && !zip_encryption_method_supported(St.encryption_method, 0)) {
    Error = ErrorText(ZIP_ER_ENCRNOTSUPP);
    return false;
  }
  if ((St.valid & ZIP_STAT_COMP_METHOD) && !zip_compression_method_supported(St.comp_method, 0)) {
    Error = ErrorText(ZIP_ER_COMPNOTSUPP);
    return false;
  }
  zip_file_t* Zf = zip_fopen_index_encrypted(FZip, Index, 0, Password.empty() ? nullptr : Password.c_str());
  if (!Zf) {
    Error = zip_strerror(FZip);
    return false;
  }
  std::string Native = NativeOf(DestPath);
  int Fd = ::open(Native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (Fd < 0) {
    Error = std::strerror(errno);
    zip_fclose(Zf);
    return false;
  }
  bool Ok = true;
  uint64_t Total = 0;
  std::unique_ptr<char[]> Buf(new char[65536]);
  for (;;) {
    zip_int64_t N = zip_fread(Zf, Buf.get(), 65536);
    if (N < 0) {
      Error = zip_file_strerror(Zf);
      Ok = false;
      break;
    }
    if (N == 0) break;
    Total += static_cast<uint64_t>(N);
    if (Total > MaxSize) {
      Error = "Member larger than " + std::to_string(MaxSize) + " bytes";
      Ok = false;
      break;
    }
    if (!WriteAll(Fd, Buf.get(), static_cast<size_t>(N))) {
      Error = std::strerror(errno);
      Ok = false;
      break;
    }
  }
  int CloseCode = zip_fclose(Zf);
  if (Ok && CloseCode != 0) {
    Error = ErrorText(CloseCode);
    Ok = false;
  }
  if (::close(Fd) != 0 && Ok) {
    Error = std::strerror(errno);
    Ok = false;
  }
  if (!Ok) ::unlink(Native.c_str());
  return Ok;
}

bool ReadFileHead(const std::string& Path, size_t Count, std::string& Bytes) {
  Bytes.clear();
  std::string Why;
  int Fd = OpenRegularFile(Path, Why);
  if (Fd < 0) return false;
  Bytes.resize(Count);
  size_t Got = 0;
  while (Got < Count) {
    ssize_t N = ::read(Fd, Bytes.data() + Got, Count - Got);
    if (N < 0 && errno == EINTR) continue;
    if (N <= 0) break;
    Got += static_cast<size_t>(N);
  }
  Bytes.resize(Got);
  ::close(Fd);
  return true;
}

}  // namespace Plat
