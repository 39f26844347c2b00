// The computer player's standing view of a faction: its land and naval power totals, its
// posture ratios (how threatened it is, in percent), its planned landings, and the settings
// that scenario scripts give it (aggressivity per theater, interest per region, the build
// weights). Saved in the faction record as one text between "#Aifg#" markers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/UKeyedLists.h"

class TFaction;
class TRegion;

// The planned landings of a faction: three lists of regions of which the faction holds a view,
// by UID (a UID, unlike a pointer to the view, stays sound when the views are read anew), each
// kept sorted.
class TAILandingOps {
public:
  explicit TAILandingOps(TFaction* Owner);

  TFaction* pFaction = nullptr;
  int32_t LandingOpsValue = 0;  // kept and saved
  std::vector<int32_t> PlannedLandings, LandingList2, LandingList3;

  void Clear();
  // "<value>&" then each list's region UIDs each followed by "|" ("NULL" when empty) and "&".
  std::string Serialize() const;
  // Clears, then reads a text of exactly four "&"-fields; regions outside the map are
  // dropped.
  void UnSerialize(const std::string& S);
};

class TAIFactionGuide {
public:
  explicit TAIFactionGuide(TFaction* Owner);
  virtual ~TAIFactionGuide() = default;

  TFaction* pFaction = nullptr;
  int32_t LandPower = 0;          // power of the faction's mobile land stacks, at least 1 once counted
  int32_t LandWeight = 0;         // their transport weight
  int32_t NavalPower = 0;         // power of its mobile naval stacks, at least 1 once counted
  int32_t TransportCapacity = 0;  // their transport capacity
  int32_t LandPosture = 0;        // land threat ratio in percent, 0 or more
  int32_t NavalPosture = 0;       // naval threat ratio in percent, 0 or more
  TAILandingOps LandingOps;
  TDoubleList AggroCoeffs;     // theater UID -> aggressivity percent ("AI.ChgAggro")
  TDoubleList LocalInterests;  // region UID -> interest percent, 100 when absent
  int32_t LandBuild = 50;      // weight of the land posture in the military budget
  int32_t NavBuild = 50;       // of the naval posture

  std::string Serialize() const;
  // Missing parts read as empty: the landings and coefficient lists empty, the build
  // weights kept.
  void UnSerialize(const std::string& S);
};
