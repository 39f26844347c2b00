// What the supply and attrition phases of the host share: the weather's harshness and growth
// seasons of a region, and the developer's switch that stops the supply distribution.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

class TFaction;
class TGroup;
class TModel;
class TUnit;

// Set by a developer (a debugger, a console) to skip the supply distribution while "FullDebug"
// is on; the frame export clears it whenever "FullDebug" is off.
extern bool NoResupplyDebug;

namespace hostsupply {
// The region's harshness under its weather this turn (0 mild).
int32_t Harshness(int32_t RegionUID);
// Whether things grow in the region on that turn.
bool IsGrowthTurn(int32_t RegionUID, int32_t Turn);
// For the tests that compare the two: the distribution's agent moved with a stack's full
// placement and refresh instead of its lighter move (false).
extern bool AgentFullPlacement;
// For the tests that compare the two: the distribution reads each stack's usage and supply
// units with the stack's and the units' own readings instead of its quicker ones, afresh at
// every question instead of once a pass from its table of stacks, its senders
// put every region in range in order and fetch each before asking whether it is a trace
// region, its passes ask every region, not only those with structures, and each path cost
// has a search of its own instead of one search a sender continues for its targets, and each
// faction's trace regions read the map's land anew instead of once a pass, and the senders'
// range searches walk the regions' definitions instead of the links held once a pass (false).
extern bool PlainReadings;
// For the bench and the tests, nil otherwise: told of every path search the distribution
// begins, with the region its agent stands in (the sender's) and the target region whose
// cost it was begun for; the sender's later targets continue it.
extern void (*PathSearchSeen)(int32_t Sender, int32_t Target);
// The quicker readings, for their tests: TUnit::IsSupplyUnit and TGroup::GetSupplyUsage.
bool IsSupplyUnitQuick(const TUnit& U);
// TUnit::GetTotalSuppliesStorage of the three types from one walk of the unit's elements, each
// element's model and faction read once; false, with nothing read, when a reading would report
// (a faction modifier outside the table, the checks of FullDebug): the unit is then asked.
bool UnitStorageQuick(const TUnit& U, std::array<int32_t, 3>& Storage);
// Usage readings of elements kept from one stack to the next, while no model, faction
// modifier or theater modifier changes: an element's usage of a type depends on its model and
// faction, and for supply on the theater of its stack's region.
// Kept in a table of open addressing whose storage outlives Clear.
struct TUsageReadings {
  struct TKey {
    const TModel* Model;
    const TFaction* Faction;
    int32_t Theater;
    int32_t Type;
    bool operator==(const TKey&) const = default;
  };
  // The reading kept for the key, nil when none. Asked for most elements of a kind new to
  // their stack: kept here, where the reading can take it in.
  const int32_t* Find(const TKey& K) const {
    if (Slots.empty()) return nullptr;
    for (size_t I = Home(K);; I = (I + 1) & (Slots.size() - 1)) {
      const TSlot& S = Slots[I];
      if (!S.Used) return nullptr;
      if (S.Key == K) return &S.Usage;
    }
  }
  void Add(const TKey& K, int32_t Usage);
  void Clear();
  size_t Size() const { return Count; }
  // Regions whose terrain a stack's usage modifier has read without a report: while no
  // terrain changes, reading it again reports nothing either.
  bool TerrainQuiet(int32_t Region) const {
    return Region >= 0 && static_cast<size_t>(Region) < QuietTerrain.size() && QuietTerrain[static_cast<size_t>(Region)];
  }
  void NoteTerrainQuiet(int32_t Region);

private:
  struct TSlot {
    TKey Key;
    int32_t Usage;
    bool Used;
  };
  // The key's parts laid apart in one word, whose product with an odd constant gives the
  // place in its top bits.
  size_t Home(const TKey& K) const {
    const uint64_t Kind = static_cast<uint64_t>(static_cast<uint32_t>(K.Theater)) << 2 | static_cast<uint32_t>(K.Type);
    const uint64_t X = reinterpret_cast<uintptr_t>(K.Model) ^
                       static_cast<uint64_t>(reinterpret_cast<uintptr_t>(K.Faction)) << 19 ^ Kind << 44;
    return static_cast<size_t>((X * 0x9e3779b97f4a7c15ull) >> Shift);
  }
  std::vector<TSlot> Slots;  // a power of two long, or empty
  uint32_t Shift = 64;       // 64 less the power of two of the slots' count
  size_t Count = 0;
  std::vector<uint8_t> QuietTerrain;  // by region
};
int32_t StackUsage(TGroup& G, int32_t Type, TUsageReadings* Kept = nullptr);
}  // namespace hostsupply
