// Room for the many objects of one class, carved from slabs of 64 KiB instead of asked of the
// general allocator one by one. A game's stacks, units and elements number tens of thousands,
// are made together when a game is read and freed together when it is replaced: one by one,
// the allocator's bins, its merging of freed neighbours and the sorting of what it freed cost
// about as much as reading their records. Emptied slabs are kept up to as many as hold objects
// (one at least) and the rest given back: replacing a world frees the old one's objects while
// the new one's are in use, and the next replacement takes that room again instead of asking
// the allocator, and through it the system, for it; a world freed with no other leaves one
// slab held.
//
// An object's slot ends with the address of its slab (where the allocator's header of a chunk
// would be): a slot takes the room of the chunk the allocator would have given.
//
// A request of another size than the pool's (a derived class) goes to the general allocator,
// and so does every request when Pooled is false (under the address sanitizer, whose checks of
// freed memory would not see inside a slab). One lock per pool (a spin: it is held for a few
// instructions): safe from any thread.
#pragma once

#include <cstddef>
#include <atomic>
#include <cstdint>

class TObjectPool {
public:
  static constexpr size_t SlabBytes = size_t(64) << 10;

  // Alignment: the objects' (at most 16).
  TObjectPool(size_t ObjectSize, size_t Alignment, bool Pooled);
  // Every slab is given back: the objects still in them must be gone.
  ~TObjectPool();
  TObjectPool(const TObjectPool&) = delete;
  TObjectPool& operator=(const TObjectPool&) = delete;

  // Room for an object of Size bytes, aligned as asked; throws std::bad_alloc. Made inline for
  // its common case, a slab holding objects that keeps a free slot after this one: a trade
  // phase makes two messages a transaction, and the call cost as much as the taking.
  void* Allocate(size_t Size) {
    if (Size == FSize && FPooled) {
      FLock.lock();
      if (TSlab* S = FRoomy; S && S->Live + 1 < FPerSlab) {
        void* P = TakeSlot(S);
        ++S->Live;
        ++FLive;
        FLock.unlock();
        return P;
      }
      FLock.unlock();
    }
    return AllocateElse(Size);
  }
  // Gives back what Allocate(Size) gave.
  void Free(void* P, size_t Size) noexcept;

  size_t SlotsPerSlab() const { return FPerSlab; }
  size_t SlabCount() const;   // slabs held
  size_t EmptyCount() const;  // of which holding no object
  size_t LiveCount() const;   // objects in them

  // Whether pools pool in this build (not under the address sanitizer).
  static bool PoolingBuild();

private:
  // A slab: this header, then its slots from SlotsFrom on. Slots never used yet are taken in
  // order (Bumped), the freed ones from a list threaded through them; a slot's last bytes name
  // its slab once it has been handed out, and stay.
  struct TSlab {
    TSlab *Prev = nullptr, *Next = nullptr;  // in the list of its state
    TSlab** List = nullptr;                  // that list's head; nil for a full slab
    void* Freed = nullptr;
    uint32_t Live = 0, Bumped = 0;
  };
  static constexpr size_t SlotsFrom = 64;  // the header's room, a multiple of the alignment
  static char* FirstSlot(void* Slab) { return static_cast<char*>(Slab) + SlotsFrom; }
  // A free slot of S taken (a freed one first), under the lock; its counts left to the caller.
  void* TakeSlot(TSlab* S) {
    if (void* P = S->Freed) {
      S->Freed = *static_cast<void**>(P);
      return P;
    }
    char* P = FirstSlot(S) + static_cast<size_t>(S->Bumped++) * FSlot;
    *reinterpret_cast<TSlab**>(P + FSlot - sizeof(TSlab*)) = S;
    return P;
  }
  // Every other case of Allocate.
  void* AllocateElse(size_t Size);
  TSlab* NewSlab();
  void Link(TSlab* S, TSlab** List);
  void Unlink(TSlab* S);
  void Release(TSlab* S) noexcept;

  const size_t FSize;  // the size asked for
  size_t FSlot = 0;    // the room of one object
  size_t FPerSlab = 0;
  const bool FPooled;
  TSlab* FRoomy = nullptr;       // slabs holding objects with a free slot, the last one to get one first
  TSlab* FEmptySlabs = nullptr;  // slabs holding no object
  size_t FSlabs = 0, FEmpty = 0, FLive = 0;
  struct TSpin {
    std::atomic<bool> Held{false};
    void lock() {
      while (Held.exchange(true, std::memory_order_acquire))
        while (Held.load(std::memory_order_relaxed)) {
        }
    }
    void unlock() { Held.store(false, std::memory_order_release); }
  };
  mutable TSpin FLock;
};

// A class's own new and delete through a pool of its size:
//   static void* operator new(size_t Size);
//   static void operator delete(void* P, size_t Size) noexcept;
// defined in its file by QOR_POOLED_CLASS(TClass).
#define QOR_POOLED_CLASS(TClass)                                                     \
  namespace {                                                                        \
  /* Set once the pool is made: its reading is a plain load where the function's  */ \
  /* static cost a guard test and a call at every object made (constant-initialised, */ \
  /* so it is there before any other static asks for an object).                   */ \
  std::atomic<TObjectPool*> PoolPtrOf##TClass{nullptr};                              \
  [[gnu::noinline]] TObjectPool& MakePoolOf##TClass() {                              \
    /* Never destroyed: objects of a world freed at exit may outlive any static. */  \
    static TObjectPool* const Pool = new TObjectPool(sizeof(TClass), alignof(TClass), TObjectPool::PoolingBuild()); \
    PoolPtrOf##TClass.store(Pool, std::memory_order_release);                        \
    return *Pool;                                                                    \
  }                                                                                  \
  inline TObjectPool& PoolOf##TClass() {                                             \
    TObjectPool* const Pool = PoolPtrOf##TClass.load(std::memory_order_acquire);     \
    return Pool ? *Pool : MakePoolOf##TClass();                                      \
  }                                                                                  \
  }                                                                                  \
  void* TClass::operator new(size_t Size) { return PoolOf##TClass().Allocate(Size); } \
  void TClass::operator delete(void* P, size_t Size) noexcept { PoolOf##TClass().Free(P, Size); }
