// Room for large transient data (a game file's bytes and its line views, tens of megabytes
// read once and dropped): backed by huge pages where the system offers them, since filling
// fresh memory a small page at a time costs more than reading the file itself.
#pragma once

#include <cstddef>

namespace Plat {

class TBigBuffer {
public:
  TBigBuffer() = default;
  ~TBigBuffer();
  TBigBuffer(const TBigBuffer&) = delete;
  TBigBuffer& operator=(const TBigBuffer&) = delete;
  TBigBuffer(TBigBuffer&& Other) noexcept;
  TBigBuffer& operator=(TBigBuffer&& Other) noexcept;

  // Room for at least Size bytes; what the buffer held is not kept. Throws std::bad_alloc
  // when there is no memory.
  void Allocate(size_t Size);
  // Room for at least Size bytes, the first Keep bytes it held kept (at most its capacity):
  // moved into new room of at least twice the old when it must grow.
  void Grow(size_t Size, size_t Keep);
  void Release();
  char* Data() const { return FData; }
  size_t Capacity() const { return FCapacity; }

private:
  char* FData = nullptr;
  size_t FCapacity = 0;
  bool FMapped = false;  // from mmap (else from malloc)
  void* FMapBase = nullptr;
  size_t FMapSize = 0;
};

}  // namespace Plat
