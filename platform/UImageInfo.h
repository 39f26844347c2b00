// Image sizes read from the headers of image files (PNG and BMP), without decoding them and
// without an image library; and an index of a folder's images by bare name.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace Plat {

// Width and height in pixels from the file's header; false when the file cannot be read or
// is neither a PNG nor a BMP file.
bool ReadImageSize(const std::string& Path, int32_t& Width, int32_t& Height);
// The same from the first bytes of a file (at least 26 for a BMP, 24 for a PNG).
bool ImageSizeFromHeader(const std::string& Header, int32_t& Width, int32_t& Height);

// The image name without folder and extension, ASCII letters upper-cased: the key under
// which images are matched ("Doodads\Peak.BMP" and "peak.png" are the same image).
std::string ImageKey(const std::string& ImageName);

// The PNG and BMP files of a folder and its subfolders by ImageKey; the first file in
// listing order wins a key. Sizes are read on first request and kept.
class TImageIndex {
public:
  explicit TImageIndex(const std::string& Folder);
  bool Holds(const std::string& ImageName) const;
  // 0 for an image the index does not hold or whose header cannot be read.
  int32_t Width(const std::string& ImageName) const;
  int32_t Height(const std::string& ImageName) const;
  int32_t Count() const { return static_cast<int32_t>(FPaths.size()); }

private:
  struct TSize {
    bool Read = false;
    int32_t W = 0, H = 0;
  };
  const TSize& SizeOf(const std::string& ImageName) const;
  std::map<std::string, std::string> FPaths;
  mutable std::map<std::string, TSize> FSizes;
};

}  // namespace Plat
