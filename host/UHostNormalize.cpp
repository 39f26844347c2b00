// Two end-of-turn phases on the regions: the shares of every region brought back to a total of
// 100 (the factions' control and loyalty, the ethnic and religion shares), with the messages of
// a faction whose control just reached 0 or 100; and, under the game's loyalty rule, what a
// loyal population does to those who occupy its region (revolter units dismissed, control won
// back, revolters raised in a city held by the enemy).
//
// Both walk the regions in UID order and the factions in list order, so that every draw comes
// in the same order from the same files.
#include <algorithm>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "core/UGlobClasses.h"
#include "core/UGlobProcCalendar.h"
#include "core/URounding.h"
#include "core/USettings.h"
#include "database/UModel.h"
#include "database/URegionDef.h"
#include "database/URegionDefs.h"
#include "database/UUnitDef.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "forces/UUnit.h"
#include "host/UHost.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "regions/UStructures.h"
#include "regions/UWorld.h"

namespace {

// The total every kind of share is brought back to.
constexpr int32_t FullShare = 100;
// The control levels whose reaching is told to the faction.
constexpr int32_t ControlLost = 0, ControlFull = 100;
// The die of the control a loyal population wins back in a turn.
constexpr int32_t ControlShiftDie = 6;
// Land stacks, for the region queries.
constexpr int32_t LandKind = 0;
// Hostile units that hold a population down: not in passive posture, combat units only.
constexpr int32_t NotPassive = 0x1, CombatUnitsOnly = 0x100;

std::string RegionName(const TRegionCmn& C) {
  if (!C.Name.empty()) return C.Name;
  if (const TRegionDef* D = C.GetRegionDef()) return D->Name;
  return std::to_string(C.UID);
}

// The scaling of one faction value over a total above 100.
int32_t Scaled(int32_t Value, int32_t Total) {
  return RandomRound(static_cast<double>(static_cast<int64_t>(Value) * FullShare) / Total);
}

void ReportPhaseFailure(const char* Phase, const std::exception& E) {
  Log({std::string("THost.") + Phase, "Exception caught:", E.what()}, sevError);
}

// The control or the loyalty of the factions of one region scaled back to 100.
class TFactionShares {
public:
  TFactionShares(TRegionCmns& ACmns, TFactions& AFactions, int32_t AWarn, bool ALoyalty)
      : Cmns(ACmns), Factions(AFactions), Warn(AWarn), Loyalty(ALoyalty) {}

  void Normalize(int32_t R) {
    const int32_t Total = ListOf(R);
    if (Total <= FullShare) return;
    TRegionCmn& C = *Cmns.Get(R);
    if (FullDebug)
      HostLog({Loyalty ? "Normalizing loyalties in region" : "Normalizing control in region", RegionName(C),
               "previous value:", Total});
    for (int32_t I = 0; I < Work.Count(); ++I) {
      const int32_t UID = Work.GetInt(I);
      TFaction* F = Factions.GetFactionByUID(UID, false);
      TRegion* V = F ? F->Regions.Fetch(R, false) : nullptr;
      if (!V) {
        HostLog({"Faction", F ? F->GetName() : std::to_string(UID), "no infos on region", RegionName(C)}, Warn);
        continue;
      }
      if (Loyalty)
        V->SetLoyalty(Scaled(V->GetLoyalty(), Total));
      else
        V->SetControl(Scaled(V->Control, Total));
    }
    Cmns.Update(R, 16);
    const int32_t NewTotal = ListOf(R);
    if (NewTotal == FullShare) return;
    // The rounding's residual goes to the faction of highest control, for both kinds.
    TFaction* Top = Cmns.GetMaxControlFaction(R, -1);
    TRegion* V = Top ? Top->Regions.Fetch(R, false) : nullptr;
    if (!V) {
      HostLog({"no highest controler in region", RegionName(C), "erroneous logic"}, Warn);
      return;
    }
    if (Loyalty) {
      V->SetLoyalty(Clamp32(static_cast<int64_t>(V->GetLoyalty()) + FullShare - NewTotal));
      if (V->Loyalty == -1) V->SetLoyalty(0);
    } else {
      V->SetControl(Clamp32(static_cast<int64_t>(V->Control) + FullShare - NewTotal));
    }
    Cmns.Update(R, 16);
  }

private:
  TRegionCmns& Cmns;
  TFactions& Factions;
  int32_t Warn;
  bool Loyalty;
  TIntList Work;  // the factions above 0 in the region, in faction-list order
  std::vector<int32_t> LoyaltyWork;

  int32_t ListOf(int32_t R) {
    if (!Loyalty) return Cmns.GetControlList(R, &Work);
    const int32_t Total = Cmns.GetLoyaltyList(R, &LoyaltyWork);
    Work.Clear();
    for (int32_t U : LoyaltyWork) Work.AddInt(U);
    return Total;
  }
};

// The ethnic or religion shares of one region scaled back to 100, the residual to every entry
// of the main group. A negative share (only a damaged file holds one) is taken as none.
void NormalizeShares(TRegionCmns& Cmns, TRegionCmn& C, TDoubleList& Shares, bool Ethnic, int32_t Warn) {
  for (int32_t I = 0; I < Shares.Count(); ++I)
    if (Shares.IntValues.GetInt(I) < 0) {
      HostLog({Ethnic ? "Ethnic share" : "Religion share", Shares.Keys.GetInt(I), "in region", RegionName(C), "was",
               Shares.IntValues.GetInt(I), "Corrected to 0"},
              Warn);
      Shares.IntValues.SetInt(I, 0);
    }
  const int32_t Total = Ethnic ? Cmns.GetEthnicSharesTotal(C.UID) : Cmns.GetReligionSharesTotal(C.UID);
  if (Total <= FullShare) return;
  if (FullDebug)
    HostLog({Ethnic ? "Normalizing ethnics in region" : "Normalizing Religions in region", RegionName(C),
             "previous value:", Total});
  for (int32_t I = 0; I < Shares.Count(); ++I) Shares.IntValues.SetInt(I, Scaled(Shares.IntValues.GetInt(I), Total));
  const int32_t NewTotal = Ethnic ? Cmns.GetEthnicSharesTotal(C.UID) : Cmns.GetReligionSharesTotal(C.UID);
  if (NewTotal != FullShare) {
    const int32_t Main = Ethnic ? Cmns.GetMainEthnic(C.UID) : Cmns.GetMainReligion(C.UID);
    for (int32_t I = 0; I < Shares.Count(); ++I)
      if (Shares.Keys.GetInt(I) == Main)
        Shares.IntValues.SetInt(I, Clamp32(static_cast<int64_t>(Shares.IntValues.GetInt(I)) + FullShare - NewTotal));
  }
  Cmns.Update(C.UID, 16);
}

// Reports every faction whose control of a land region with stacks moved today to 0 or 100.
void ReportControlLevels(TRegionCmns& Cmns, TFactions& Factions, int32_t Day) {
  const TRegionDefs* Map = GetRegionDefs();
  for (int32_t R = 0; R < Cmns.Count(); ++R) {
    if (!Map || R >= Map->Count() || !Map->IsLand(R) || Cmns.Get(R)->Groups.empty()) continue;
    for (int32_t I = 0; I < Factions.Count(); ++I) {
      TFaction* F = Factions.Get(I);
      TRegion* V = F->Regions.Fetch(R, false);
      if (!V || V->PrevControl == -1 || V->Control == V->PrevControl) continue;
      if (V->Control != ControlLost && V->Control != ControlFull) continue;
      if (V->Control < V->PrevControl)
        F->Events.MakeContReducedEvent(R, V->Control, Day);
      else
        F->Events.MakeContIncreasedEvent(R, V->Control, Day);
      // The same words either way: the message itself tells the direction.
      HostLog({"Faction", F->GetName(), "control reduced to", V->Control, "in region", V->GetName()});
    }
  }
}

// Revolter units of every faction that has them, each dismissed at its chance; some come back
// as replacements.
void DismissRevolters(TFactions& Factions) {
  for (int32_t FI = 0; FI < Factions.Count(); ++FI) {
    TFaction* F = Factions.Get(FI);
    int32_t RevolterUID = -1, CityRaiseChance = 0, DismissChance = 0, ConvertChance = 0;
    F->GetRevoltersInfos(RevolterUID, CityRaiseChance, DismissChance, ConvertChance);
    if (RevolterUID == -1) continue;
    F->BuildUnitList(0, -1);
    // A copy: freeing a stack empties the faction's own list.
    const std::vector<TUnit*> Units = F->UnitList;
    for (size_t I = Units.size(); I-- > 0;) {
      TUnit* U = Units[I];
      TGroup* G = U->GetGroup();
      if (U->UnitType == RevolterUID && Dice(100) <= DismissChance) {
        if (Dice(100) <= ConvertChance) {
          const TUnitDef* D = U->GetUnitDef();
          const TModel* M = D ? D->GetFirstModel() : nullptr;
          if (M) F->ChangeRemplNumber(D->NationTag, M->Family, true, 1);
        }
        if (G) G->RemoveUnit(U);  // freed here
      }
      if (G && G->Count() == 0) F->KillGroup(G, true);
    }
    F->UnitList.clear();
  }
}

// The revolters of the loyal faction in the occupier's city: a new stack inside the structure,
// the occupier and its allies put out of it, and the message of each side.
void RaiseRevolters(TRegionCmns& Cmns, int32_t R, TFaction& Loyal, TFaction& Occupier, TRegion& OccupierView,
                    const TStructure& City, int32_t RevolterUID) {
  const TUnitDef* Def = ListUnitDefs->Get(RevolterUID);
  if (TGroup* G = Loyal.CreateUnitGroup(R, RevolterUID, false, false)) {
    G->SetInCS(1);
    if (TUnit* U = G->Count() > 0 ? G->GetUnit(0) : nullptr) {
      U->SetName(City.Name + " " + Def->Name);
      U->CreationName = U->GetName();
    }
  }
  Cmns.EjectGroupsFromStructure(&Occupier, R, true);
  const std::string RegionText = OccupierView.GetName();
  Loyal.Events.MakeOwnRevoltersEvent(RegionText, City.Name, R);
  Occupier.Events.MakeOppRevoltersEvent(RegionText, City.Name, R);
}

}  // namespace

bool THost::NormalizeRegionalData() {
  try {
    HostLog({"Starting NormalizeControls"});
    TWorld& W = Game.World();
    if (W.RegionCmns && W.Factions) {
      TRegionCmns& Cmns = *W.RegionCmns;
      TFactions& Factions = *W.Factions;
      const int32_t Warn = VerboseLog ? sevWarning : 0;
      TFactionShares Control(Cmns, Factions, Warn, false);
      for (int32_t R = 0; R < Cmns.Count(); ++R) Control.Normalize(R);
      ReportControlLevels(Cmns, Factions, Day);
      TFactionShares Loyalty(Cmns, Factions, Warn, true);
      for (int32_t R = 0; R < Cmns.Count(); ++R) {
        if (rulSimpleLoyalty) {
          TRegionCmn* C = Cmns.Get(R);
          C->SetLoyalty(C->Loyalty);
        } else {
          Loyalty.Normalize(R);
        }
      }
      for (int32_t R = 0; R < Cmns.Count(); ++R) NormalizeShares(Cmns, *Cmns.Get(R), Cmns.Get(R)->EthnicPerc, true, Warn);
      for (int32_t R = 0; R < Cmns.Count(); ++R)
        NormalizeShares(Cmns, *Cmns.Get(R), Cmns.Get(R)->ReligionPerc, false, Warn);
    }
    HostLog({"Ending NormalizeRegionalData"});
    return true;
  } catch (const std::exception& E) {
    ReportPhaseFailure("NormalizeRegionalData", E);
    return false;
  }
}

bool THost::CheckLoyaltyEffects() {
  try {
    TWorld& W = Game.World();
    if (!W.LoyaltyRule) return true;
    HostLog({"Starting CheckLoyaltyEffects"});
    if (W.Factions) DismissRevolters(*W.Factions);
    const TRegionDefs* Map = GetRegionDefs();
    if (W.RegionCmns && W.Factions && Map) {
      TRegionCmns& Cmns = *W.RegionCmns;
      const int32_t Warn = VerboseLog ? sevWarning : 0;
      // A faulty revolter line is told once per faction, not once per region.
      std::vector<int32_t> Reported;
      for (int32_t R = 0; R < Cmns.Count() && R < Map->Count(); ++R) {
        if (Map->IsWater(R) || Cmns.Get(R)->BlockState != 0) continue;
        TFaction* Loyal = Cmns.GetLoyalFaction(R);
        if (!Loyal) continue;
        TRegion* LoyalView = Loyal->Regions.Fetch(R, true);
        if (!LoyalView) continue;
        if (Cmns.GetEnemyGroupsNb(LandKind, Loyal->UID, R, NotPassive | CombatUnitsOnly, false) > 0) continue;
        TFaction* Occupier = Cmns.GetStrongestFactionInRegion(LandKind, R, Loyal, true);
        if (!Occupier) continue;
        TRegion* OccupierView = Occupier->Regions.Fetch(R, true);
        if (!OccupierView) continue;
        int32_t Shift = Dice(ControlShiftDie);
        if (OccupierView->Control > 0) {
          Shift = std::min(Shift, OccupierView->Control);
          OccupierView->SetControl(OccupierView->Control - Shift);
          LoyalView->SetControl(Clamp32(static_cast<int64_t>(LoyalView->Control) + Shift));
        }
        if (const TStructure* City = OccupierView->GetCity()) {
          int32_t RevolterUID = -1, CityRaiseChance = 0, DismissChance = 0, ConvertChance = 0;
          Loyal->GetRevoltersInfos(RevolterUID, CityRaiseChance, DismissChance, ConvertChance);
          if (RevolterUID != -1 && !Loyal->RevoltersInfosComplete()) {
            // Raising needs the whole line and a unit to raise: nobody rises on a guess.
            if (std::find(Reported.begin(), Reported.end(), Loyal->UID) == Reported.end()) {
              Reported.push_back(Loyal->UID);
              HostLog({"Faction", Loyal->GetName(), "revolters infos incomplete or naming no unit (UID):",
                       RevolterUID, "no revolters raised"},
                      Warn);
            }
          } else if (RevolterUID != -1) {
            const int64_t Chance = static_cast<int64_t>(LoyalView->GetLoyaltyValue()) + CityRaiseChance + City->Level - 100;
            if (Chance >= Dice(100))
              RaiseRevolters(Cmns, R, *Loyal, *Occupier, *OccupierView, *City, RevolterUID);
          }
        }
        Cmns.Update(R, 16);
      }
    }
    HostLog({"Ending CheckLoyaltyEffects"});
    return true;
  } catch (const std::exception& E) {
    ReportPhaseFailure("CheckLoyaltyEffects", E);
    return false;
  }
}
