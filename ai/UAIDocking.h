// What the docking picks of one fleet operations pass read of a theater: the regions of its list
// where the faction has a harbour of its own, and the faction's line and heavy elements in it;
// and what its naval superiority picks read: the water regions of the list.
// Nothing that pass does changes any of them (ships and land groups are only split and merged within
// their region, and the harbour values are set when the theaters are evaluated), so the pass
// reads each theater once instead of once per fleet, and converts its lines once for all three.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/UGlobClasses.h"

class TArea;
class TFaction;
class TWorld;

namespace aidock {

// The regions of the list where F has a harbour of its own, in the list's order.
void OwnHarbourRegions(TFaction& F, const TIntList& Regions, TIntList& Out);
// F's line and heavy elements of T (model sub-types 0-5, fixed units left out).
int32_t TheaterElements(const TWorld& W, const TFaction& F, const TArea& T);

// The water regions of the list, in the list's order.
void WaterRegions(const TIntList& Regions, std::vector<int32_t>& Out);

// The regions of T's lines (of its core lines with Core), in their order, into Into: copied from
// F's theater index, which holds them converted, when T is one of F's theaters (the index is
// rebuilt whenever the theaters or the sizes of their lists change); read from the lines of any
// other theater.
void TheaterLines(const TFaction& F, const TArea& T, bool Core, std::vector<int32_t>& Into);

// All three, read once per theater for one faction while the tables live.
class TTables {
public:
  TTables(const TWorld& W, TFaction& F) : FWorld(W), FFaction(F) {}
  const TFaction& Faction() const { return FFaction; }
  const TIntList& Harbours(const TArea& T);
  int32_t Elements(const TArea& T);
  // Whether T holds at least Limit of those elements: counted region by region only as far as
  // the answer needs, and on from there when a later question needs more.
  bool ElementsReach(const TArea& T, int32_t Limit);
  const std::vector<int32_t>& Waters(const TArea& T);

private:
  struct TEntry {
    const TArea* Theater = nullptr;
    bool HasRegions = false, HasHarbours = false, HasElements = false, HasWaters = false;
    // The elements of the regions before ElementsNext; all of them once ElementsDone.
    int32_t Elements = 0;
    size_t ElementsNext = 0;
    bool ElementsDone = false;
    std::vector<int32_t> Regions;
    std::unique_ptr<TIntList> Harbours;
    std::unique_ptr<std::vector<int32_t>> Waters;
  };
  TEntry& Of(const TArea& T);
  // The theater's regions, in the order of its lines.
  const std::vector<int32_t>& Regions(TEntry& E) const;
  // The theater's elements counted until they reach Limit or its regions end.
  int32_t CountElements(TEntry& E, int32_t Limit);
  const TWorld& FWorld;
  TFaction& FFaction;
  std::vector<TEntry> FEntries;
};

// Whether Calling elements make Pct percent of F's line and heavy elements of T, the share rounded
// (Calling >= RoundInt(Elements * Pct / 100.0)), read through the tables.
bool CallingShare(TTables& Tables, const TArea& T, int32_t Calling, int32_t Pct);

}  // namespace aidock
