#include "forces/UMoveCostCache.h"

#include <array>
#include <cstring>
#include <new>

namespace {

// The blocks given back on this thread, by their slots' bits. A table grows through every size
// below its last: the next table to grow takes the blocks the last one outgrew.
constexpr size_t KeptPerSize = 32;
constexpr uint32_t FirstCapacity = 16;

// Set when this thread's pool is gone: tables that outlive it (a world of the program's
// statics) give their blocks straight back to the allocator.
constinit thread_local bool PoolGone = false;

struct TBlockPool {
  std::array<std::vector<void*>, 33> Free;
  // Room made first: giving a block back never allocates.
  TBlockPool() {
    for (auto& List : Free) List.reserve(KeptPerSize);
  }
  ~TBlockPool() {
    for (auto& List : Free)
      for (void* P : List) ::operator delete(P);
    PoolGone = true;
  }
};

TBlockPool* Pool() {
  if (PoolGone) return nullptr;
  thread_local TBlockPool P;
  return &P;
}

uint32_t BitsOf(uint32_t Capacity) {
  uint32_t Bits = 0;
  while ((uint32_t{1} << Bits) < Capacity) ++Bits;
  return Bits;
}

template <class TEntry>
TEntry* TakeBlock(uint32_t Capacity) {
  if (TBlockPool* P = Pool(); P && !P->Free[BitsOf(Capacity)].empty()) {
    std::vector<void*>& List = P->Free[BitsOf(Capacity)];
    void* Block = List.back();
    List.pop_back();
    return static_cast<TEntry*>(Block);
  }
  return static_cast<TEntry*>(::operator new(sizeof(TEntry) * Capacity));
}

void GiveBlock(void* P, uint32_t Capacity) {
  if (!P) return;
  if (TBlockPool* Kept = Pool(); Kept && Kept->Free[BitsOf(Capacity)].size() < KeptPerSize) {
    Kept->Free[BitsOf(Capacity)].push_back(P);
    return;
  }
  ::operator delete(P);
}

}  // namespace

TMoveCostCache::TMoveCostCache(const TMoveCostCache& Other)
    : Capacity(Other.Capacity), Mask(Other.Mask), Shift(Other.Shift), Used(Other.Used),
      Limit(Other.Limit), Spill(Other.Spill) {
  if (Capacity == 0) return;
  Table = TakeBlock<TEntry>(Capacity);
  std::memcpy(Table, Other.Table, sizeof(TEntry) * Capacity);
}

TMoveCostCache& TMoveCostCache::operator=(const TMoveCostCache& Other) {
  if (this != &Other) {
    TMoveCostCache Copy(Other);
    Swap(Copy);
  }
  return *this;
}

void TMoveCostCache::clear() {
  if (Used > 0) std::memset(static_cast<void*>(Table), 0xFF, sizeof(TEntry) * Capacity);
  Used = 0;
  Spill.clear();
}

const int32_t* TMoveCostCache::FindSpilled(int64_t Key) const {
  for (const auto& [K, V] : Spill)
    if (K == Key) return &V;
  return nullptr;
}

void TMoveCostCache::EmplaceSpilled(int64_t Key, int32_t Value) {
  if (!FindSpilled(Key)) Spill.emplace_back(Key, Value);
}

void TMoveCostCache::Grow() {
  const uint32_t NewCapacity = Capacity == 0 ? FirstCapacity : Capacity * 2;
  if (NewCapacity > (uint32_t{1} << 30)) throw std::length_error("TMoveCostCache: too many steps");
  TEntry* Old = Table;
  const uint32_t OldCapacity = Capacity;
  Table = TakeBlock<TEntry>(NewCapacity);
  // Every byte 0xFF: every key Empty.
  std::memset(static_cast<void*>(Table), 0xFF, sizeof(TEntry) * NewCapacity);
  Capacity = NewCapacity;
  Mask = NewCapacity - 1;
  Shift = 32 - BitsOf(NewCapacity);
  // Three quarters full at most: a day-1 search's few hundred steps then fit a block of half
  // the size, and a miss still ends within a cache line or two of its slot.
  Limit = NewCapacity / 4 * 3;
  // The old keys differ from each other and the new table has room for them all: each goes
  // to the first free slot of its probe, as an insertion would put it.
  for (uint32_t I = 0; I < OldCapacity; ++I) {
    const TEntry& E = Old[I];
    if (E.Key == Empty) continue;
    uint32_t S = Slot(E.Key);
    while (Table[S].Key != Empty) S = (S + 1) & Mask;
    Table[S] = E;
  }
  GiveBlock(Old, OldCapacity);
}

void TMoveCostCache::Release() {
  GiveBlock(Table, Capacity);
  Table = nullptr;
  Capacity = Mask = Used = Limit = 0;
  Shift = 31;
  Spill.clear();
}
