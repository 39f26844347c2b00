#include "core/UObjectPool.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <new>

namespace {

constexpr size_t Align = 16;  // the allocator's, the most a pooled object may ask

}  // namespace

bool TObjectPool::PoolingBuild() {
#if defined(__SANITIZE_ADDRESS__)
  return false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return false;
#else
  return true;
#endif
#else
  return true;
#endif
}

TObjectPool::TObjectPool(size_t ObjectSize, size_t Alignment, bool Pooled) : FSize(ObjectSize), FPooled(Pooled) {
  static_assert(sizeof(TSlab) <= SlotsFrom && SlotsFrom % Align == 0, "the slab's header overlaps its first slot");
  // The slab's address after the object, at the slot's end, aligned for itself.
  const size_t Step = std::max(std::min(Alignment, Align), alignof(TSlab*));
  FSlot = (ObjectSize + sizeof(TSlab*) + Step - 1) / Step * Step;
  const size_t Room = SlabBytes - SlotsFrom;
  FPerSlab = FSlot <= Room && Alignment <= Align ? Room / FSlot : 0;
}

TObjectPool::~TObjectPool() {
  while (FRoomy) Release(FRoomy);
  while (FEmptySlabs) Release(FEmptySlabs);
}

size_t TObjectPool::SlabCount() const {
  std::lock_guard<TSpin> G(FLock);
  return FSlabs;
}

size_t TObjectPool::EmptyCount() const {
  std::lock_guard<TSpin> G(FLock);
  return FEmpty;
}

size_t TObjectPool::LiveCount() const {
  std::lock_guard<TSpin> G(FLock);
  return FLive;
}

void TObjectPool::Link(TSlab* S, TSlab** List) {
  S->Prev = nullptr;
  S->Next = *List;
  if (*List) (*List)->Prev = S;
  *List = S;
  S->List = List;
}

void TObjectPool::Unlink(TSlab* S) {
  if (!S->List) return;
  if (S->Prev) S->Prev->Next = S->Next;
  else *S->List = S->Next;
  if (S->Next) S->Next->Prev = S->Prev;
  S->Prev = S->Next = nullptr;
  S->List = nullptr;
}

TObjectPool::TSlab* TObjectPool::NewSlab() {
  void* Room = std::malloc(SlabBytes);
  if (!Room) throw std::bad_alloc();
  TSlab* S = new (Room) TSlab();
  ++FSlabs;
  ++FEmpty;
  Link(S, &FEmptySlabs);
  return S;
}

void TObjectPool::Release(TSlab* S) noexcept {
  if (S->Live == 0) --FEmpty;
  Unlink(S);
  S->~TSlab();
  std::free(S);
  --FSlabs;
}

void* TObjectPool::AllocateElse(size_t Size) {
  if (!FPooled || Size != FSize || FPerSlab == 0) return ::operator new(Size);
  std::lock_guard<TSpin> G(FLock);
  // A slab in use first, so that the objects stay on few slabs.
  TSlab* S = FRoomy ? FRoomy : FEmptySlabs ? FEmptySlabs : NewSlab();
  void* P = TakeSlot(S);
  ++FLive;
  if (S->Live++ == 0) {
    --FEmpty;
    Unlink(S);
    if (FPerSlab > 1) Link(S, &FRoomy);
  } else if (S->Live == FPerSlab) {
    Unlink(S);
  }
  return P;
}

void TObjectPool::Free(void* P, size_t Size) noexcept {
  if (!P) return;
  if (!FPooled || Size != FSize || FPerSlab == 0) {
    ::operator delete(P);
    return;
  }
  std::lock_guard<TSpin> G(FLock);
  TSlab* S = *reinterpret_cast<TSlab**>(static_cast<char*>(P) + FSlot - sizeof(TSlab*));
  *static_cast<void**>(P) = S->Freed;
  S->Freed = P;
  --FLive;
  if (--S->Live > 0) {
    if (S->Live == FPerSlab - 1) Link(S, &FRoomy);
    return;
  }
  // Emptied: taken again from its first slot on, as a new one. Empty slabs beyond as many as
  // hold objects (one at least) go back.
  Unlink(S);
  S->Freed = nullptr;
  S->Bumped = 0;
  ++FEmpty;
  Link(S, &FEmptySlabs);
  while (FEmpty > std::max<size_t>(1, FSlabs - FEmpty)) Release(FEmptySlabs);
}
