#include "platform/UBigBuffer.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace Plat {

namespace {

constexpr size_t HugePage = size_t(2) << 20;
// Below this, the allocator's own pages serve as well.
constexpr size_t MapFrom = size_t(4) << 20;

}  // namespace

TBigBuffer::~TBigBuffer() { Release(); }

TBigBuffer::TBigBuffer(TBigBuffer&& Other) noexcept
    : FData(std::exchange(Other.FData, nullptr)),
      FCapacity(std::exchange(Other.FCapacity, 0)),
      FMapped(std::exchange(Other.FMapped, false)),
      FMapBase(std::exchange(Other.FMapBase, nullptr)),
      FMapSize(std::exchange(Other.FMapSize, 0)) {}

TBigBuffer& TBigBuffer::operator=(TBigBuffer&& Other) noexcept {
  if (this != &Other) {
    Release();
    FData = std::exchange(Other.FData, nullptr);
    FCapacity = std::exchange(Other.FCapacity, 0);
    FMapped = std::exchange(Other.FMapped, false);
    FMapBase = std::exchange(Other.FMapBase, nullptr);
    FMapSize = std::exchange(Other.FMapSize, 0);
  }
  return *this;
}

void TBigBuffer::Allocate(size_t Size) {
  if (Size <= FCapacity && FData) return;
  Release();
  if (Size == 0) Size = 1;
  if (Size < MapFrom) {
    FData = static_cast<char*>(std::malloc(Size));
    if (!FData) throw std::bad_alloc();
    FCapacity = Size;
    return;
  }
  // Whole huge pages, mapped privately; the advice is only a wish (a system without huge
  // pages gives small ones). One huge page more is mapped, so that the room can start on a
  // huge page's boundary.
  const size_t Rounded = (Size + HugePage - 1) / HugePage * HugePage;
  void* P = ::mmap(nullptr, Rounded + HugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (P == MAP_FAILED) throw std::bad_alloc();
  FMapBase = P;
  FMapSize = Rounded + HugePage;
  const size_t Skip = (HugePage - reinterpret_cast<size_t>(P) % HugePage) % HugePage;
  FData = static_cast<char*>(P) + Skip;
#ifdef MADV_HUGEPAGE
  (void)::madvise(FData, Rounded, MADV_HUGEPAGE);
#endif
  FCapacity = Rounded;
  FMapped = true;
}

void TBigBuffer::Grow(size_t Size, size_t Keep) {
  if (Size <= FCapacity && FData) return;
  TBigBuffer New;
  New.Allocate(std::max(Size, 2 * FCapacity));
  if (FData) std::memcpy(New.FData, FData, std::min(Keep, FCapacity));
  *this = std::move(New);
}

void TBigBuffer::Release() {
  if (!FData) return;
  if (FMapped)
    ::munmap(FMapBase, FMapSize);
  else
    std::free(FData);
  FData = nullptr;
  FCapacity = 0;
  FMapped = false;
  FMapBase = nullptr;
  FMapSize = 0;
}

}  // namespace Plat
