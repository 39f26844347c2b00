#include "platform/UTextWriter.h"

#include <algorithm>

#include "platform/UStringList.h"

std::string TTextWriter::TakeText() {
  std::string R(Text());
  FSize = 0;
  return R;
}

void TTextWriter::Grow(size_t N) {
  // Grown geometrically: a whole game's text is appended a few bytes at a time.
  const size_t Cap = std::max({FSize + N, 2 * FCap, static_cast<size_t>(256)});
  std::unique_ptr<char[]> Buf(new char[Cap]);
  if (FSize > 0) std::memcpy(Buf.get(), FBuf.get(), FSize);
  FBuf = std::move(Buf);
  FCap = Cap;
}

void TTextWriter::EndListLine() {
  FLines->Add(std::string(FBuf.get() + FLineStart, FSize - FLineStart));
  FSize = FLineStart;
}

bool TTextWriter::Flush() {
  if (FSink && FSize > 0) {
    if (!FFailed) FFailed = !FSink(FContext, Text());
    FSize = 0;
  }
  return !FFailed;
}
