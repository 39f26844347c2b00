// The factions' path-finder links kept from what changed. A faction's links are every link of
// the map except the strait crossings cut by enemy ships (TFaction::SetPFLinks): a cut needs
// an enemy stack that may be naval in a region next to both ends, so only the crossings near
// such stacks can be cut, and only those whose regions changed since the faction's last build
// can differ from it. The watch reads those regions once per call of Refresh (the turn's
// terrain and the stacks that may be naval there), notes which changed, and SetPFLinks
// rebuilds each faction's cut crossings from these changes; the links follow as
// TFaction::SetPFLinks makes them, and are the same.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

class TFaction;
class TGroup;
class TMap;
class TWorld;

// A crossing of this terrain can be cut by ships.
bool IsCuttableCrossing(int32_t Crossing);
// Whether the faction keeps links at all: a path finder with nodes, stacks, and not a minor
// faction at peace.
bool PFLinksWanted(const TFaction& F);
// Makes the faction's links anew: every link of the map but the given cut crossings (pairs of
// region UIDs, in map order), which it keeps as what the links were built from.
void BuildPFLinks(TFaction& F, std::vector<std::pair<int32_t, int32_t>> Cut);

class TPathLinkWatch {
public:
  // Reads the world's state the cut crossings depend on; the SetPFLinks calls that follow,
  // before the world changes again, build from it.
  void Refresh(TWorld& W);
  // The faction's links as TFaction::SetPFLinks makes them. A faction of another world, or a
  // call without Refresh, builds them in full.
  void SetPFLinks(TFaction& F);
  // Crossings asked about (IsCrossingBlocked) by the SetPFLinks calls so far.
  int64_t Evaluated() const { return FEvaluated; }

private:
  struct TCandidate {
    int32_t A, B;                  // the link from region A to region B
    int32_t FirstCommon, EndCommon;  // its regions next to both, in FCommons
  };
  // What a faction's cut crossings were last built from.
  struct TMemo {
    const TFaction* Faction = nullptr;
    int32_t UID = 0, Turn = 0, ValueBySU = 0, MaxPerc = 0;
    uint64_t Index = 0, Generation = 0;
    std::vector<std::pair<const TFaction*, bool>> Enemies;  // factions with stacks watched
    std::vector<int32_t> Blocked;  // candidates cut, ascending
  };
  // The index of the map holding that many links.
  void BuildIndex(const TMap& Map, int64_t Links);
  // The watched state of one region, appended to Out.
  void ReadRegion(TWorld& W, int32_t Region, std::vector<int64_t>& Out);

  // The map's cuttable links, in map order, and by region the candidates it is part of.
  const TMap* FMap = nullptr;
  int32_t FMapCount = -1;
  int64_t FMapLinks = -1;
  uint64_t FIndex = 0;
  bool FIndexSafe = false;  // false: the map is asked in full
  std::vector<TCandidate> FCandidates;
  std::vector<int32_t> FCommons;
  std::vector<int32_t> FAllStart, FAll;        // by region: candidates as an end or next to both
  std::vector<int32_t> FCommonStart, FCommon;  // by region: candidates it lies next to both ends of
  std::vector<int32_t> FWatched;               // regions in any candidate, ascending

  // The state last read, by watched region (FStateStart by position in FWatched).
  TWorld* FWorld = nullptr;       // the world of the last Refresh; nil: build in full
  TWorld* FStateWorld = nullptr;  // the world the state below was read from
  uint64_t FGeneration = 0;
  int32_t FTurn = 0;
  std::vector<int32_t> FStateStart;
  std::vector<int64_t> FState;
  std::vector<int64_t> FRead;  // one region's state as read now
  // (generation, region) of every change read this turn, in order.
  std::vector<std::pair<uint64_t, int32_t>> FChanges;
  // Regions next to both ends of a candidate holding a stack that may be naval, ascending,
  // and the factions of such stacks in watched regions, in order of meeting.
  std::vector<int32_t> FNaval;
  std::vector<const TFaction*> FNavalFactions;
  // By candidate: 1 when a region next to both its ends is in FNaval. Only such a crossing can
  // be cut today; the others stay open for every faction and need no question.
  std::vector<uint8_t> FNearNaval;
  std::vector<int32_t> FNearList;  // the candidates marked in FNearNaval
  // The candidates of the regions changed after generation FAskFrom up to FAskTo, ascending,
  // and those of them near a naval stack: shared by the factions built from the same day.
  uint64_t FAskFrom = 0, FAskTo = 0;
  std::vector<int32_t> FChangedCandidates, FChangedNear;
  std::vector<TMemo> FMemos;
  int64_t FEvaluated = 0;
};
