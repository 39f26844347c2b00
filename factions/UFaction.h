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
#include "forces/UGroup.h"
#include "platform/UObjectList.h"
#include "regions/URegion.h"

class TGameSim;
class TFactionDef;
class TModel;
class TUnitDef;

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

  // ---- stacks (forces) ----
  TListGroups Groups;  // the faction's stacks, owned
  int32_t AILevel = 0;  // 0: played by a person
  // The faction's stack, unit or element of that UID; nil when none, with a critical report
  // unless Silent.
  TGroup* GetGroupByUID(int32_t UID, bool Silent) const;
  TUnit* GetUnitByUID(int32_t UID, bool Silent) const;
  TSubUnit* GetSubUnitByUID(int32_t UID, bool Silent) const;
  // Names of new forces. An element's name: the model's name, or the model's first custom name
  // for Key (or any key) that none of the faction's elements bears; Name is left as it is
  // when every one is taken.
  void GenSubUnitName(const TModel* Model, int32_t Key, std::string& Name) const;
  // A new unit's name: the definition's name; the numbering of units comes with the faction's
  // unit and stack names.
  std::string GenUnitName(const TUnitDef* Def) const;
  // A new stack's name: comes with the faction's unit and stack names; until then the stack
  // keeps the name it has and the answer is false.
  bool MakeGroupName(TGroup* Group, bool IgnoreKind, std::string& Name) const;
  // Removes the stack from the faction and frees it: it first leaves its region view (the
  // view of the region it stands in, when the faction has one). False when the faction
  // does not hold it.
  bool KillGroup(TGroup* Group);
  // ---- end of stacks (forces) ----
};

class TFactions : public TObjectList<TFaction> {
public:
  // Plain access: a bad index raises the list's error.
  TFaction* Get(int32_t Index) const { return TObjectList<TFaction>::Get(Index); }
  // Nil when none; with Report a miss is a critical report.
  TFaction* GetFactionByUID(int32_t UID, bool Report) const;
};
