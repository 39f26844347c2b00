// A unit's step costs kept while a turn is resolved, by step key. An open-addressing table in
// one block: the day-1 path searches add an entry for nearly every step they try, and a node
// per entry cost more in allocation than the cost rules themselves.
//
// Entries are eight bytes: a step key of a map the keys are made for fits in 32 bits, and the
// first day's searches of thousands of stacks fill thousands of these tables at once, so their
// size is what the day's memory traffic is made of. A key that does not fit waits in a short
// list beside the table. The blocks outgrown while a table fills are handed to the next table
// that grows through the same size, instead of back to the allocator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

class TMoveCostCache {
 public:
  TMoveCostCache() = default;
  TMoveCostCache(const TMoveCostCache& Other);
  TMoveCostCache(TMoveCostCache&& Other) noexcept { Swap(Other); }
  TMoveCostCache& operator=(const TMoveCostCache& Other);
  TMoveCostCache& operator=(TMoveCostCache&& Other) noexcept {
    if (this != &Other) {
      TMoveCostCache Gone(std::move(*this));
      Swap(Other);
    }
    return *this;
  }
  ~TMoveCostCache() { Release(); }

  // The cost kept under Key, or nullptr.
  const int32_t* find(int64_t Key) const {
    if (Fits(Key)) {
      if (Used == 0) return nullptr;
      const uint32_t K = static_cast<uint32_t>(Key);
      for (uint32_t I = Slot(K);; I = (I + 1) & Mask) {
        const TEntry& E = Table[I];
        if (E.Key == K) return &E.Value;
        if (E.Key == Empty) return nullptr;
      }
    }
    return Spill.empty() ? nullptr : FindSpilled(Key);
  }
  // Keeps Value under Key unless a cost is already kept there (the first answer stays).
  void emplace(int64_t Key, int32_t Value) {
    if (!Fits(Key)) return EmplaceSpilled(Key, Value);
    if (Used + 1 > Limit) Grow();
    const uint32_t K = static_cast<uint32_t>(Key);
    for (uint32_t I = Slot(K);; I = (I + 1) & Mask) {
      TEntry& E = Table[I];
      if (E.Key == K) return;
      if (E.Key == Empty) {
        E = {K, Value};
        ++Used;
        return;
      }
    }
  }
  int32_t at(int64_t Key) const {
    const int32_t* V = find(Key);
    if (!V) throw std::out_of_range("TMoveCostCache: no such key");
    return *V;
  }
  size_t size() const { return Used + Spill.size(); }
  bool empty() const { return size() == 0; }
  // Forgets every cost; the block is kept for the next turn.
  void clear();

 private:
  static constexpr uint32_t Empty = UINT32_MAX;  // no key of the table is this
  struct TEntry {
    uint32_t Key;
    int32_t Value;
  };
  TEntry* Table = nullptr;
  uint32_t Capacity = 0;  // slots, a power of two; 0 without a block
  uint32_t Mask = 0;
  uint32_t Shift = 31;    // 32 less the slots' bits
  uint32_t Used = 0;
  uint32_t Limit = 0;     // the entries the block takes before it grows
  std::vector<std::pair<int64_t, int32_t>> Spill;  // the keys outside the table's range

  static bool Fits(int64_t Key) { return Key >= 0 && Key < static_cast<int64_t>(Empty); }
  uint32_t Slot(uint32_t Key) const {
    // Fibonacci hashing: step keys of neighbouring regions differ in their low bits.
    return (Key * 0x9E3779B9u) >> Shift;
  }
  const int32_t* FindSpilled(int64_t Key) const;
  void EmplaceSpilled(int64_t Key, int32_t Value);
  void Grow();
  void Release();
  void Swap(TMoveCostCache& Other) noexcept {
    std::swap(Table, Other.Table);
    std::swap(Capacity, Other.Capacity);
    std::swap(Mask, Other.Mask);
    std::swap(Shift, Other.Shift);
    std::swap(Used, Other.Used);
    std::swap(Limit, Other.Limit);
    Spill.swap(Other.Spill);
  }
};
