/*
 * Finds the pixel sizes of PNG and BMP files from their first 32 bytes and keeps an index of a
 * folder tree's images. The index gathers paths once, on construction, and opens an image only
 * when its width or height is first asked for. Lookups and indexing both go through ImageKey, so
 * they agree on what counts as the same name.
 */
#include "platform/UImageInfo.h"

#include <cstdlib>
#include <cerrno>

#include <unistd.h>
#include <vector>

#include "platform/UFileSystem.h"

namespace Plat {

namespace {

// The caller must have checked that At + 3 lies within S. Going through uint8_t keeps a byte above
// 127 from being sign-extended where char is signed. The bytes 0, 0, 1, 0 give 256.
uint32_t BE32(const std::string& S, size_t At) {
  return (uint32_t(uint8_t(S[At])) << 24) | (uint32_t(uint8_t(S[At + 1])) << 16) |
         (uint32_t(uint8_t(S[At + 2])) << 8) | uint32_t(uint8_t(S[At + 3]));
}
uint32_t LE32(const std::string& S, size_t At) {
  return uint32_t(uint8_t(S[At])) | (uint32_t(uint8_t(S[At + 1])) << 8) |
         (uint32_t(uint8_t(S[At + 2])) << 16) | (uint32_t(uint8_t(S[At + 3])) << 24);
}
uint16_t LE16(const std::string& S, size_t At) {
  return static_cast<uint16_t>(uint8_t(S[At]) | (uint8_t(S[At + 1]) << 8));
}

void IndexFolder(const std::string& Folder, std::map<std::string, std::string>& Paths) {
  std::vector<TFolderEntry> Entries;
  if (!ListFolder(Folder, Entries)) return;
  for (const TFolderEntry& E : Entries) {
    std::string Path = Folder + "\\" + E.Name;
    if (E.IsFolder) {
      // Linked folders are not entered, so a link back to a parent cannot cause endless recursion.
      if (!E.IsLink) IndexFolder(Path, Paths);
    } else if (MatchesMask(E.Name, "*.png") || MatchesMask(E.Name, "*.bmp")) {
      Paths.emplace(ImageKey(E.Name), Path);  // the first one found keeps the key
    }
  }
}

}  // namespace

bool ImageSizeFromHeader(const std::string& H, int32_t& Width, int32_t& Height) {
  static const char PngSig[8] = {'\x89', 'P', 'N', 'G', '\r', '\n', '\x1a', '\n'};
  if (H.size() >= 24 && H.compare(0, 8, std::string(PngSig, 8)) == 0 &&
      H.compare(12, 4, "IHDR") == 0) {
    uint32_t W = BE32(H, 16), Ht = BE32(H, 20);
    // Larger values would turn negative in the int32_t results.
    if (W > 0x7FFFFFFFu || Ht > 0x7FFFFFFFu) return false;
    Width = static_cast<int32_t>(W);
    Height = static_cast<int32_t>(Ht);
    return true;
  }
  if (H.size() >= 26 && H[0] == 'B' && H[1] == 'M') {
    uint32_t InfoSize = LE32(H, 14);
    if (InfoSize == 12) {  // the old core header: 16-bit sizes
      Width = LE16(H, 18);
      Height = LE16(H, 20);
      return true;
    }
    if (InfoSize < 40) return false;
    int32_t W = static_cast<int32_t>(LE32(H, 18));
    int32_t Ht = static_cast<int32_t>(LE32(H, 22));
    // INT32_MIN has no positive counterpart, so the negation below would overflow. A height of
    // -480 passes and gives 480.
    if (W < 0 || Ht == INT32_MIN) return false;
    Width = W;
    Height = Ht < 0 ? -Ht : Ht;  // a negative height marks rows stored top-down
    return true;
  }
  return false;
}

bool ReadImageSize(const std::string& Path, int32_t& Width, int32_t& Height) {
  std::string Why;
  int Fd = OpenRegularFile(Path, Why);
  if (Fd < 0) return false;
  std::string Header(32, '\0');
  size_t Got = 0;
  // read may deliver fewer bytes than asked for, so it is repeated until the header is full, the
  // file ends or an error occurs.
  while (Got < Header.size()) {
    ssize_t N = ::read(Fd, Header.data() + Got, Header.size() - Got);
    if (N < 0 && errno == EINTR) continue;
    if (N <= 0) break;
    Got += static_cast<size_t>(N);
  }
  ::close(Fd);
  // Cut to the bytes really read, so that the length checks in ImageSizeFromHeader reject a file
  // that is too short.
  Header.resize(Got);
  return ImageSizeFromHeader(Header, Width, Height);
}

std::string ImageKey(const std::string& ImageName) {
  size_t Start = ImageName.find_last_of("\\/");
  Start = Start == std::string::npos ? 0 : Start + 1;
  size_t Dot = ImageName.rfind('.');
  // A dot before Start belongs to a folder name: "a.b\peak" keeps "peak" whole, while "a\peak.bmp"
  // is cut at its dot.
  size_t End = (Dot == std::string::npos || Dot < Start) ? ImageName.size() : Dot;
  std::string K = ImageName.substr(Start, End - Start);
  for (char& C : K)
    if (C >= 'a' && C <= 'z') C = static_cast<char>(C - 'a' + 'A');
  return K;
}

TImageIndex::TImageIndex(const std::string& Folder) { IndexFolder(Folder, FPaths); }

bool TImageIndex::Holds(const std::string& ImageName) const {
  return FPaths.count(ImageKey(ImageName)) > 0;
}

const TImageIndex::TSize& TImageIndex::SizeOf(const std::string& ImageName) const {
  static const TSize None;
  std::string K = ImageKey(ImageName);
  auto P = FPaths.find(K);
  if (P == FPaths.end()) return None;
  TSize& S = FSizes[K];
  if (!S.Read) {
    // Marked before the attempt, so an unreadable file keeps size 0 by 0 and is not opened again
    // at each request.
    S.Read = true;
    if (!ReadImageSize(P->second, S.W, S.H)) S.W = S.H = 0;
  }
  return S;
}

int32_t TImageIndex::Width(const std::string& ImageName) const { return SizeOf(ImageName).W; }
int32_t TImageIndex::Height(const std::string& ImageName) const { return SizeOf(ImageName).H; }

}  // namespace Plat
