// Image sizes from PNG and BMP headers, and the index of a folder's images by bare name.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/UImageInfo.h"

namespace {

// Takes the low N bytes of V, lowest first, so LE(300, 2) gives 0x2C 0x01 and the upper half is
// dropped.
std::string LE(uint32_t V, int N) {
  std::string S;
  for (int I = 0; I < N; ++I) S += char((V >> (8 * I)) & 0xFF);
  return S;
}
std::string BE(uint32_t V) {
  std::string S;
  for (int I = 3; I >= 0; --I) S += char((V >> (8 * I)) & 0xFF);
  return S;
}
// Builds 33 bytes: signature 8, chunk length 4, tag 4, chunk data 13, checksum 4. Width sits at
// bytes 16 to 19 and height at 20 to 23, so a cut to 20 bytes keeps the width but loses the
// height. The explicit lengths keep zero bytes inside a literal from ending the string, and the
// checksum is plain zero.
std::string Png(uint32_t W, uint32_t H) {
  return std::string("\x89PNG\r\n\x1a\n", 8) + BE(13) + "IHDR" + BE(W) + BE(H) +
         std::string("\x08\x06\0\0\0", 5) + BE(0);
}
// An InfoSize of 12 selects the old layout with 16-bit sizes, 26 bytes in all. Other values write
// 32-bit sizes and 54 bytes, so 124 changes the stated size but adds no bytes. A negative H goes
// out in two's complement.
std::string Bmp(int32_t W, int32_t H, uint32_t InfoSize = 40) {
  std::string S = "BM" + LE(0, 4) + LE(0, 4) + LE(54, 4) + LE(InfoSize, 4);
  if (InfoSize == 12) return S + LE(uint32_t(W), 2) + LE(uint32_t(H), 2) + LE(1, 2) + LE(24, 2);
  return S + LE(uint32_t(W), 4) + LE(uint32_t(H), 4) + LE(1, 2) + LE(24, 2) + std::string(24, '\0');
}

TEST(ImageInfo, SizesFromHeaders) {
  struct TCase {
    std::string Header;
    bool Ok;
    int32_t W, H;
  };
  const TCase Cases[] = {
      {Png(64, 32), true, 64, 32},
      {Bmp(40, 36), true, 40, 36},
      {Bmp(40, -36), true, 40, 36},  // rows stored top-down
      {Bmp(300, 200, 12), true, 300, 200},
      {Bmp(10, 10, 124), true, 10, 10},
      {Png(64, 32).substr(0, 20), false, 0, 0},  // cut short
      {"GIF89a" + std::string(30, '\0'), false, 0, 0},
      {"", false, 0, 0},
      {Png(0x80000000u, 1), false, 0, 0},
  };
  for (const TCase& C : Cases) {
    int32_t W = 0, H = 0;
    EXPECT_EQ(Plat::ImageSizeFromHeader(C.Header, W, H), C.Ok) << C.Header.size();
    if (C.Ok) {
      EXPECT_EQ(W, C.W);
      EXPECT_EQ(H, C.H);
    }
  }
}

TEST(ImageInfo, KeyIgnoresFolderExtensionAndCase) {
  EXPECT_EQ(Plat::ImageKey("Doodads\\Peak.BMP"), "PEAK");
  EXPECT_EQ(Plat::ImageKey("peak.png"), "PEAK");
  // Dots in a folder name don't count, and just the last extension is cut.
  EXPECT_EQ(Plat::ImageKey("a.b/c.d.png"), "C.D");
  EXPECT_EQ(Plat::ImageKey("dir.x\\noext"), "NOEXT");
}

TEST(ImageInfo, FolderIndex) {
  std::string Tmpl = (std::filesystem::temp_directory_path() / "qor_imageinfo_XXXXXX").string();
  // mkdtemp overwrites the X's in place, so it needs a writable buffer ending in a zero byte.
  std::vector<char> Buf(Tmpl.begin(), Tmpl.end());
  Buf.push_back('\0');
  ASSERT_NE(::mkdtemp(Buf.data()), nullptr);
  std::filesystem::path Dir = Buf.data();
  auto Put = [&](const std::string& Rel, const std::string& Bytes) {
    std::filesystem::create_directories((Dir / Rel).parent_path());
    std::ofstream(Dir / Rel, std::ios::binary) << Bytes;
  };
  Put("a/Tree.bmp", Bmp(20, 30));
  Put("b/tree.png", Png(99, 99));  // a later folder: the first file keeps the name
  Put("Ship.PNG", Png(48, 16));
  Put("broken.png", "not an image");
  Put("notes.txt", "Tree");
  Plat::TImageIndex I(Dir.string());
  // TREE, SHIP and BROKEN: the second tree shares a key, and the text file isn't indexed.
  EXPECT_EQ(I.Count(), 3);
  EXPECT_EQ(I.Width("Graphics\\TREE.bmp"), 20);
  EXPECT_EQ(I.Height("tree"), 30);
  EXPECT_EQ(I.Width("ship.bmp"), 48);
  // An image with an unreadable header still holds its name, with size 0.
  EXPECT_TRUE(I.Holds("broken"));
  EXPECT_EQ(I.Width("broken"), 0);
  EXPECT_EQ(I.Width("notes"), 0);
  EXPECT_FALSE(I.Holds("missing.png"));
  int32_t W = 0, H = 0;
  EXPECT_TRUE(Plat::ReadImageSize((Dir / "Ship.PNG").string(), W, H));
  EXPECT_FALSE(Plat::ReadImageSize((Dir / "none.png").string(), W, H));
  std::filesystem::remove_all(Dir);
}

}  // namespace
