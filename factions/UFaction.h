// The factions of a game: what the economy reads of them for now (identity, organisation
// kind, sold resources, trade areas, their views of the regions with the naval stacks seen
// there). The factions subsystem grows here.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/UGlobClasses.h"
#include "core/UKeyedLists.h"
#include "database/UArea.h"
#include "database/UEcoResources.h"
#include "database/UEcoWorldLink.h"
#include "platform/UObjectList.h"
#include "regions/URegion.h"

class TGameSim;
class TFactionDef;

class TFaction : public TUIDObject {
public:
  TFaction() = default;
  // A faction of the definition: its UID, name and organisation kind.
  TFaction(TGameSim* AGameSim, const TFactionDef& Def);

  TGameSim* GameSim = nullptr;
  std::vector<int32_t> Attributes{0};  // the first value is the organisation kind
  TListRegions Regions{this};
  TEcoResources Production, SoldResources, BoughtResources;
  TDoubleList Stocks;             // merchandise UID -> amount held
  TAreaRefs NationalTradeAreas;   // areas of the trade areas of its national regions
  TAreaRefs AdjacentTradeAreas;   // and of those next to them

  int32_t GetFactionKind() const { return Attributes.empty() ? 0 : Attributes[0]; }
  // Appends the sold entries of the area (they stay the faction's); with Trim an entry is
  // first lowered to the stock the faction holds, and dropped when nothing is left.
  void GetSoldResList(TEcoResourceRefs& List, int32_t AreaUID, bool Trim, bool Clear, bool Extra);
  bool HoldsTradeArea(const TArea* Area) const;
};

class TFactions : public TObjectList<TFaction> {
public:
  // Plain access: a bad index raises the list's error.
  TFaction* Get(int32_t Index) const { return TObjectList<TFaction>::Get(Index); }
  // Nil when none; with Report a miss is a critical report.
  TFaction* GetFactionByUID(int32_t UID, bool Report) const;
};
