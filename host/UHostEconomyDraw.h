// The weighted lotteries of the trade matching. Each is drawn as a bag of copies draws it
// (each weight made whole, halves to even, at most 256 copies, one draw of the shared
// generator over all copies, the copies in the order of the candidates) without laying the
// copies out: the same seed picks the same candidate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "core/URandomBag.h"

// The copies a weight puts in the bag: none for NaN or a weight that rounds to 0 or less.
int32_t TradeCopies(double Weight);

// A lottery filled candidate by candidate and drawn once.
class TWeightedDraw {
public:
  void Clear() { FItems.clear(), FTotal = 0; }
  void Add(int32_t Value, double Weight);
  // The same for a whole weight, without the rounding (a whole number rounds to itself).
  void AddWhole(int32_t Value, int32_t Weight) {
    if (Weight <= 0) return;
    FTotal += Weight < RandomBagMaxCopies ? Weight : RandomBagMaxCopies;
    FItems.push_back({Value, FTotal});
  }
  // The value of the drawn candidate; -1 when no candidate has a copy (no draw then).
  int32_t Draw() const;
  bool Empty() const { return FTotal == 0; }

private:
  std::vector<std::pair<int32_t, int64_t>> FItems;  // value and the copies up to it
  int64_t FTotal = 0;
};

// The same lottery over fixed rows of slots whose copies change one at a time between draws:
// a running-sum (Fenwick) tree per row draws and changes in log time. A slot of no copy is
// never drawn, as a candidate of no copy never enters the bag; the slots' order is the order
// of the candidates. The matching builds some hundreds of small trees per area: they are
// kept one after the other in a few blocks of the container, not two blocks each. A row of
// at most FlatSlots slots keeps no running sums: its draw walks the copies, which costs no
// more than the tree's descent there, and its changes and building cost nothing more. A row
// of at most BlockedSlots slots keeps one sum per run of RunSlots slots instead of the tree:
// its draw walks the runs' sums, then one run's copies, and a change writes one sum where the
// tree's climbs its height. The buyers' rows of a merchandise with many purchases take every
// closed purchase of the merchandise, each one a change, and are drawn far less often.
class TCopiesTrees {
public:
  void Clear();  // no tree
  // Room for that many trees of that many slots in all, made at once.
  void Reserve(size_t Trees, size_t Slots);
  // A new tree of Slots slots, every slot without a copy; its number.
  int32_t Add(size_t Slots);
  // A new tree, slot i taking Copies[i] (0 .. 256), as many slots as given: the tree Add and a
  // Set per slot make, built in linear time; its number.
  int32_t Add(const std::vector<int32_t>& Copies);
  // The same tree of Slots slots, slot i taking CopiesOf(i), asked once per slot in order: the
  // matching weighs its offers straight into the tree rather than into a list copied there.
  template <class TCopiesOf>
  int32_t AddFrom(size_t Slots, TCopiesOf&& CopiesOf) {
    TTree T = Start(Slots);
    // The slots taken at once and written in place (neither pushed one at a time nor made
    // empty first); a short row's total summed as they are written, so that only a tree's
    // running sums are built apart.
    const size_t At = TakeCopies(Slots);  // before the room is read: taking may move it
    int32_t* const C = FCopies.get() + At;
    int64_t Sum = 0;
    for (size_t I = 0; I < Slots; ++I) Sum += C[I] = CopiesOf(I);
    T.Total = Sum;
    if (!T.Flat) FSums.resize(FSums.size() + SumsOf(T));
    FTrees.push_back(T);
    if (!T.Flat) Build(FTrees.back());
    return Count() - 1;
  }
  // Every slot's copies of tree T at once (as many as its slots).
  void Assign(int32_t T, const std::vector<int32_t>& Copies);
  // The same, slot i of tree T taking CopiesOf(i), asked once per slot in order.
  template <class TCopiesOf>
  void AssignFrom(int32_t T, TCopiesOf&& CopiesOf) {
    TTree& Tr = FTrees[static_cast<size_t>(T)];
    int32_t* const C = FCopies.get() + Tr.Copies;
    int64_t Sum = 0;
    for (size_t I = 0; I < Tr.Slots; ++I) Sum += C[I] = CopiesOf(I);
    Tr.Total = Sum;
    if (!Tr.Flat) Build(Tr);
  }
  void Set(int32_t T, size_t Slot, int32_t Copies);  // Copies is 0 .. 256
  // Every listed slot of tree T left without a copy, as a Set to 0 of each would leave it (a
  // buyers' tree takes the purchases closed since its last draw).
  void Empty(int32_t T, std::span<const int32_t> Slots);
  int32_t Copies(int32_t T, size_t Slot) const { return FCopies[Tree(T).Copies + Slot]; }
  int64_t Total(int32_t T) const { return Tree(T).Total; }
  size_t Slots(int32_t T) const { return Tree(T).Slots; }
  // The drawn slot of tree T; -1 when no slot has a copy (no draw then).
  int32_t Draw(int32_t T) const;
  int32_t Count() const { return static_cast<int32_t>(FTrees.size()); }
  static constexpr size_t FlatSlots = 32;
  static constexpr size_t BlockedSlots = 1024;
  static constexpr size_t RunSlots = 16;

private:
  struct TTree {
    size_t Sums = 0, Copies = 0;  // where its sums (SumsOf) and its copies start
    size_t Slots = 0;
    size_t TopBit = 1;  // the highest power of two within the slot count
    int64_t Total = 0;
    bool Flat = true;      // no running sums (Slots <= FlatSlots)
    bool Blocked = false;  // a sum per run of RunSlots slots (FlatSlots < Slots <= BlockedSlots)
  };
  // The sums a row keeps: none flat, one per run blocked, else the tree's (1-based).
  static size_t SumsOf(const TTree& T) {
    return T.Flat ? 0 : T.Blocked ? (T.Slots + RunSlots - 1) / RunSlots : T.Slots + 1;
  }
  const TTree& Tree(int32_t T) const { return FTrees[static_cast<size_t>(T)]; }
  // A tree of that many slots placed after the last one.
  TTree Start(size_t Slots) const;
  // The running sums of a tree written from its copies.
  void Build(TTree& T);
  // Room for a tree's Slots copies after the last tree's; where they start.
  size_t TakeCopies(size_t Slots);
  // The copies' room made Room, those in use kept.
  void GrowCopies(size_t Room);
  // One slot's copies changed, and the running sums over it.
  void Put(TTree& T, size_t Slot, int32_t Copies);
  std::vector<TTree> FTrees;
  std::vector<int64_t> FSums;
  // The trees' copies, the first FCopiesUsed of FCopiesRoom in use: the room is kept from one
  // clearing to the next, so that a tree is given its slots without their being made empty
  // first.
  std::unique_ptr<int32_t[]> FCopies;
  size_t FCopiesUsed = 0, FCopiesRoom = 0;
};
