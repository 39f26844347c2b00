// A unit's step costs kept while a turn is resolved, by step key. An open-addressing table in
// one block: the day-1 path searches add an entry for nearly every step they try, and a node
// per entry cost more in allocation than the cost rules themselves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

class TMoveCostCache {
 public:
  // The cost kept under Key, or nullptr.
  const int32_t* find(int64_t Key) const {
    if (Used == 0) return nullptr;
    for (size_t I = Slot(Key);; I = (I + 1) & Mask()) {
      const TEntry& E = Table[I];
      if (E.Key == Key) return &E.Value;
      if (E.Key == Empty) return nullptr;
    }
  }
  // Keeps Value under Key unless a cost is already kept there (the first answer stays).
  void emplace(int64_t Key, int32_t Value) {
    if (Key == Empty) throw std::invalid_argument("TMoveCostCache: reserved key");
    if ((Used + 1) * 2 > Table.size()) Grow();
    for (size_t I = Slot(Key);; I = (I + 1) & Mask()) {
      TEntry& E = Table[I];
      if (E.Key == Key) return;
      if (E.Key == Empty) {
        E = {Key, Value};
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
  size_t size() const { return Used; }
  bool empty() const { return Used == 0; }
  // Forgets every cost; the block is kept for the next turn.
  void clear() {
    if (Used == 0) return;
    for (TEntry& E : Table) E.Key = Empty;
    Used = 0;
  }

 private:
  static constexpr int64_t Empty = INT64_MIN;  // no step key comes near it
  struct TEntry {
    int64_t Key = Empty;
    int32_t Value = 0;
  };
  std::vector<TEntry> Table;
  size_t Used = 0;

  size_t Mask() const { return Table.size() - 1; }
  size_t Slot(int64_t Key) const {
    // Fibonacci hashing: step keys of neighbouring regions differ in their low bits.
    return static_cast<size_t>((static_cast<uint64_t>(Key) * 0x9E3779B97F4A7C15ull) >> 32) & Mask();
  }
  void Grow() {
    std::vector<TEntry> Old;
    Old.swap(Table);
    Table.assign(Old.empty() ? 16 : Old.size() * 2, TEntry{});
    // The old keys differ from each other and the new table has room for them all: each goes
    // to the first free slot of its probe, as an insertion would put it.
    for (const TEntry& E : Old)
      if (E.Key != Empty) {
        size_t I = Slot(E.Key);
        while (Table[I].Key != Empty) I = (I + 1) & Mask();
        Table[I] = E;
      }
  }
};
