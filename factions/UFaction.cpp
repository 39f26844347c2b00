#include "factions/UFaction.h"

#include <algorithm>

#include "database/UFactionDef.h"
#include "database/UModel.h"
#include "database/UUnitDef.h"
#include "core/UProfiler.h"
#include "core/ZuProcUtils.h"

TFaction::TFaction(TGameSim* AGameSim, const TFactionDef& Def) : GameSim(AGameSim) {
  UID = Def.UID;
  Name = Def.Name;
  Attributes = {Def.Kind};
}

void TFaction::GetSoldResList(TEcoResourceRefs& List, int32_t AreaUID, bool Trim, bool Clear,
                              bool Extra) {
  if (Clear) List.clear();
  for (int32_t I = 0; I < SoldResources.Count();) {
    TEcoResourceInfos* E = SoldResources.Get(I);
    if (E->AreaUID != AreaUID) {
      ++I;
      continue;
    }
    if (Trim) {
      E->Amount = std::min(E->Amount, Stocks.GetValue(E->MerchUID));
      if (E->Amount <= 0) {
        SoldResources.Delete(I);
        continue;
      }
    }
    List.push_back(E);
    ++I;
  }
}

bool TFaction::HoldsTradeArea(const TArea* Area) const {
  return std::find(NationalTradeAreas.begin(), NationalTradeAreas.end(), Area) !=
             NationalTradeAreas.end() ||
         std::find(AdjacentTradeAreas.begin(), AdjacentTradeAreas.end(), Area) !=
             AdjacentTradeAreas.end();
}

TFaction* TFactions::GetFactionByUID(int32_t UID, bool Report) const {
  for (const auto& F : *this)
    if (F->UID == UID) return F.get();
  if (Report)
    Log({"TFactions.GetFactionByUID", "The faction of UID", UID, "was not found"}, sevCritical, true,
        false, 0);
  return nullptr;
}

// ---- stacks (forces) ----

TGroup* TFaction::GetGroupByUID(int32_t UID, bool Silent) const {
  for (const auto& G : Groups)
    if (G->UID == UID) return G.get();
  if (!Silent)
    Log({"TFaction.GetGroupByUID", "The group of UID", UID, "was not found"}, sevCritical, true,
        false, 0);
  return nullptr;
}

TUnit* TFaction::GetUnitByUID(int32_t UID, bool Silent) const {
  for (const auto& G : Groups)
    if (TUnit* U = G->GetUnitByUID(UID, true)) return U;
  if (!Silent)
    Log({"TFaction.GetUnitByUID", "The unit of UID", UID, "was not found"}, sevCritical, true,
        false, 0);
  return nullptr;
}

TSubUnit* TFaction::GetSubUnitByUID(int32_t UID, bool Silent) const {
  for (const auto& G : Groups)
    if (TSubUnit* E = G->GetSubUnitByUID(UID, true)) return E;
  if (!Silent)
    Log({"TFaction.GetSubUnitByUID", "The subunit of UID", UID, "was not found"}, sevCritical,
        true, false, 0);
  return nullptr;
}

void TFaction::GenSubUnitName(const TModel* Model, int32_t Key, std::string& Name) const {
  if (!Model) return;
  if (Model->CustomNames.Count() == 0 || Model->IsLeader()) {
    Name = Model->Name;
    return;
  }
  for (int32_t I = 0; I < Model->CustomNames.Count(); ++I) {
    const int32_t K = Model->CustomNames.Keys.GetInt(I);
    if (K != Key && K != -1) continue;
    const std::string Candidate = Trim(Model->CustomNames.Values[I]);
    bool Taken = false;
    for (const auto& G : Groups) {
      for (const auto& U : *G) {
        for (const auto& E : *U)
          if (Trim(E->Name) == Candidate) {
            Taken = true;
            break;
          }
        if (Taken) break;
      }
      if (Taken) break;
    }
    if (!Taken) {
      Name = Model->CustomNames.Values[I];
      return;
    }
  }
}

std::string TFaction::GenUnitName(const TUnitDef* Def) const { return Def ? Def->Name : ""; }

bool TFaction::MakeGroupName(TGroup* Group, bool IgnoreKind, std::string& Name) const {
  return false;
}
bool TFaction::KillGroup(TGroup* Group) {
  if (!Group || Groups.IndexOf(Group) < 0) return false;
  // The view that holds the stack lets it go before the stack is freed.
  for (const auto& View : Regions)
    if (std::find(View->RegionGroups.begin(), View->RegionGroups.end(), Group) !=
        View->RegionGroups.end())
      View->DetachGroup(Group, false);
  return Groups.Remove(Group);
}

// ---- end of stacks (forces) ----

// ---- what the element, leader and command rules ask of the faction ----
// Neutral answers until the faction's modifiers, stocks and command support are built.

int32_t TFaction::FM_GetFacModValue(int32_t, int32_t) const { return 0; }

int32_t TFaction::GetCICAbiMod(int32_t, int32_t) const { return 0; }

TSubUnit* TFaction::GetTheaterCommander(int32_t) const { return nullptr; }

int32_t TFaction::GetMoraleEfficiency() const { return 100; }

int32_t TFaction::GetFreeHQSlots(bool) const { return MaxInt; }

TGroup* TFaction::GetNearestHQGroup(int32_t, const std::string&, bool) const { return nullptr; }

const TFactionDef* TFaction::GetFactionDef() const {
  return FactionDefs ? FactionDefs->GetFactionByUID(UID, false) : nullptr;
}
// ---- end of what the element, leader and command rules ask of the faction ----
