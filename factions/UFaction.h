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

  // ---- what the element, leader and command rules ask of the faction ----
  // The faction's modifier table, its theater commanders and their modifier slots, its
  // morale, its HQ and GHQ slots and its list of available GHQs come with the faction's
  // modifiers, stocks and command support. Until those are built each of these answers the
  // neutral value given with it, so the forces' rules run as for a faction without them;
  // they are virtual so that the rules can be tried against given answers.
  // Modifier Index for the scope (a model family; -1 none): 0.
  virtual int32_t FM_GetFacModValue(int32_t Index, int32_t Scope) const;
  // Slot Index of the theater commander of theater Key: 0.
  virtual int32_t GetCICAbiMod(int32_t Key, int32_t Index) const;
  // The commander of a theater (grand area UID): none.
  virtual TSubUnit* GetTheaterCommander(int32_t TheaterUID) const;
  // Cohesion efficiency of the national morale, percent: 100.
  virtual int32_t GetMoraleEfficiency() const;
  // Free slots for HQ stacks (HQ) or GHQ stacks: no limit (MaxInt).
  virtual int32_t GetFreeHQSlots(bool HQ) const;
  // The nearest GHQ stack that can take HQ stacks: none.
  virtual TGroup* GetNearestHQGroup(int32_t RegionUID, const std::string& Tag,
                                    bool WithinRadius) const;
  // Refreshes the GHQ entries still free: nothing to refresh.
  void UpdateAvailableGHQs() {}
  // The faction's definition: the definition whose UID is the faction's (factions are made
  // from their definition with its UID); nil when none.
  const TFactionDef* GetFactionDef() const;
  // ---- end of what the element, leader and command rules ask of the faction ----
};

class TFactions : public TObjectList<TFaction> {
public:
  // Plain access: a bad index raises the list's error.
  TFaction* Get(int32_t Index) const { return TObjectList<TFaction>::Get(Index); }
  // Nil when none; with Report a miss is a critical report.
  TFaction* GetFactionByUID(int32_t UID, bool Report) const;
};
