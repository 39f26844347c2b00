// Loyalty: whom the population of a region follows. Changes collect in a pending value
// during the turn and are committed at its end, at most 10 a turn; a capture of a city moves
// the loyalty of the region, its neighbours and the victory-point regions of the map. Two
// models: one value per region leaning to side 0 above 50 ("rulSimpleLoyalty"), or one
// value per faction held by the faction's view.
#include <exception>

#include "core/UGlobProcCalendar.h"
#include "core/USettings.h"
#include "core/ZuProcUtils.h"
#include "database/UArea.h"
#include "database/UMap.h"
#include "database/UTerrainDef.h"
#include "factions/UFaction.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "regions/UStructures.h"
#include "regions/UWorld.h"

// ---- loyalty ----

namespace {

// A commit moves a loyalty by at most this much.
constexpr int32_t MaxLoyaltyStep = 10;
// A capture's changes: in a city region, in each linked region, and per victory point in
// the region, in its grand area and in every other victory-point region.
constexpr int32_t CaptureCityChange = 2;
constexpr int32_t CaptureLinkChange = 1;
constexpr int32_t CaptureVPRegionChange = 2;
constexpr int32_t CaptureVPAreaChange = 1;
constexpr int32_t CaptureVPMapChange = 2;

bool LoyaltyRuleOn(const TRegionCmns& L) { return L.World && L.World->LoyaltyRule; }

bool IsLandRegion(const TRegionCmn* C) {
  const TRegionDef* D = C ? C->GetRegionDef() : nullptr;
  const TTerrainDef* T = D ? D->GetTerrainDef() : nullptr;
  return T && T->Kind == 0;
}

std::string RegionName(const TRegionCmn* C) {
  const TRegionDef* D = C ? C->GetRegionDef() : nullptr;
  return D ? D->Name : std::string();
}

// Crossing a mark: a fall below 75, 50 or 25 from at or above it, or down to 0; a rise to
// a mark or more from below, or up from 0.
bool LoyaltyFell(int32_t L, int32_t N) {
  if (N == 0 && L > 0) return true;
  for (int32_t M : {75, 50, 25})
    if (N < M && L >= M) return true;
  return false;
}

bool LoyaltyRose(int32_t L, int32_t N) {
  if (N > 0 && L == 0) return true;
  for (int32_t M : {75, 50, 25})
    if (N >= M && L < M) return true;
  return false;
}

void PostLoyaltyEvent(TFaction* F, bool Gain, int32_t RegionUID, int32_t Percent) {
  if (!F) return;
  TFaction::TEventRequest E;
  E.Factory = Gain ? "MakeLoyaltyGainEvent" : "MakeLoyaltyLossEvent";
  E.SubType = Gain ? 72 : 73;
  E.RegionUID = RegionUID;
  E.Value1 = Percent;
  F->PostEvent(E);
}

}  // namespace

int32_t TRegionCmns::GetLoyaltyList(int32_t RegionUID, std::vector<int32_t>* List) const {
  if (!List) {
    Log({"TRegionCmns.GetLoyaltyList", "List is not initialized"}, sevCritical, true, false, 0);
    return 0;
  }
  List->clear();
  const TRegionCmn* C = Fetch(RegionUID);
  if (!C) return 0;
  int32_t Sum = 0;
  for (const auto& I : C->Infos)
    if (I->Faction && I->InfoLoyalty > 0) {
      List->push_back(I->Faction->UID);
      Sum += I->InfoLoyalty;
    }
  return Sum;
}

TFaction* TRegionCmns::GetLoyalFaction(int32_t RegionUID) const {
  if (!LoyaltyRuleOn(*this)) return nullptr;
  TRegionCmn* C = Fetch(RegionUID);
  if (!C) return nullptr;
  if (rulSimpleLoyalty) {
    const int32_t L = C->GetLoyalty();
    if (L < 0) return nullptr;
    const int32_t Side = L <= 50 ? 1 : 0;
    if (const TFactions* F = FactionList())
      for (const auto& Fac : *F)
        if (Fac->GetSide() == Side) return Fac.get();
    return nullptr;
  }
  TFaction* Best = nullptr;
  int32_t BestLoyalty = 0;
  for (const auto& I : C->Infos)
    if (I->Faction && I->InfoLoyalty > BestLoyalty) {
      Best = I->Faction;
      BestLoyalty = I->InfoLoyalty;
    }
  return Best;
}

void TRegionCmns::InitPendingLoyalty() {
  if (!LoyaltyRuleOn(*this)) return;
  if (rulSimpleLoyalty) {
    for (const auto& C : *this) C->PendingLoyalty = C->GetLoyalty();
    return;
  }
  if (const TFactions* F = FactionList())
    for (const auto& Fac : *F)
      for (const auto& V : Fac->Regions) V->PendingLoyalty = V->GetLoyalty();
}

void TRegionCmns::ChangeLoyalty(TFaction* Faction, int32_t RegionUID, int32_t Amount,
                                bool Immediate) {
  if (!LoyaltyRuleOn(*this) || Amount == 0) return;
  TRegionCmn* C = Fetch(RegionUID);
  if (!C) return;
  try {
    const TRegionDef* D = C->GetRegionDef();
    const int32_t Coeff = Faction ? Faction->GetLoyaltyPercentOfGroup(D ? D->GrandArea : -1) : 100;
    int32_t Change = RandomRound(static_cast<double>(Amount) * Coeff / 100.0);
    if (rulSimpleLoyalty) {
      if (C->GetLoyalty() == -1) return;
      if (!Faction) {
        if (FullDebug)
          Log({"TRegionCmns.ChangeLoyalty", "Unknown faction"}, sevError, true, false, 0);
        return;
      }
      if (Faction->GetSide() != 0 && Faction->GetSide() != 1) return;
      if (Faction->GetSide() == 1) Change = -Change;
      if (Immediate)
        C->SetLoyalty(Clamp(C->Loyalty + Change, 0, 100));
      else
        C->PendingLoyalty = Clamp(C->PendingLoyalty + Change, 0, 100);
    } else {
      if (!Faction) return;
      TRegion* View = Faction->Regions.Fetch(RegionUID, true);
      if (!View || View->Loyalty == -1) return;
      if (Immediate)
        View->SetLoyalty(Clamp(View->Loyalty + Change, 0, 100));
      else
        View->PendingLoyalty = Clamp(View->PendingLoyalty + Change, 0, 100);
    }
    C->Update(16);
  } catch (const std::exception& E) {
    Log({"TRegionCmns.ChangeLoyalty", "Exception caught:", E.what(), "in region", RegionUID,
         RegionName(C)},
        sevCritical, true, false, 0);
  }
}

void TRegionCmns::ChangeLoyaltyInList(TFaction* Faction, const TIntList& Regions, int32_t Amount,
                                      bool Immediate) {
  if (!LoyaltyRuleOn(*this)) return;
  for (int32_t I = 0; I < Regions.Count(); ++I)
    ChangeLoyalty(Faction, Regions.GetInt(I), Amount, Immediate);
}

void TRegionCmns::GetVPRegionsOnMap(TIntList& List) const {
  List.Clear();
  for (const auto& C : *this)
    if (C->VP > 0) List.AddInt(C->UID);
}

void TRegionCmns::LoyaltyOnCaptureCity(TFaction* Faction, int32_t RegionUID) {
  if (!LoyaltyRuleOn(*this) || !Faction) return;
  TRegionCmn* C = Fetch(RegionUID);
  try {
    TRegion* View = Faction->Regions.Fetch(RegionUID, false);
    if (!View || !C) {
      Log({"TRegionCmns.LoyaltyOnCaptureCity", "Unknown region", RegionUID}, sevError, true,
          false, 0);
      return;
    }
    const TRegionDef* D = C->GetRegionDef();
    const int32_t AreaUID = D ? D->GrandArea : -1;
    TArea* Area = Areas && AreaUID >= 0 && AreaUID < Areas->Count() ? Areas->Get(AreaUID) : nullptr;
    if (!Area) {
      Log({"TRegionCmns.LoyaltyOnCaptureCity", "Unknown GrandArea", AreaUID}, sevError, true,
          false, 0);
      return;
    }
    if (View->RegionStructures->GetCity()) {
      ChangeLoyalty(Faction, RegionUID, CaptureCityChange, false);
      View->FillListLinks(true);
      const std::vector<TRegion*> Linked = View->Links;
      for (TRegion* L : Linked) ChangeLoyalty(Faction, L->UID, CaptureLinkChange, false);
    }
    if (C->VP > 0) {
      Log({"LoyaltyOnCaptureCity", "Region", View->GetName(), "belong to GrandArea", Area->Name},
          sevReport, true, false, 0);
      TIntList VPRegions;
      GetVPRegionsOnMap(VPRegions);
      for (int32_t I = 0; I < C->VP; ++I) {
        ChangeLoyalty(Faction, RegionUID, CaptureVPRegionChange, false);
        ChangeLoyaltyInList(Faction, *Area, CaptureVPAreaChange, false);
        for (int32_t J = 0; J < VPRegions.Count(); ++J)
          if (VPRegions.GetInt(J) != RegionUID)
            ChangeLoyalty(Faction, VPRegions.GetInt(J), CaptureVPMapChange, false);
      }
    }
  } catch (const std::exception& E) {
    Log({"TRegionCmns.LoyaltyOnCaptureCity", "Exception caught:", E.what(), "in region",
         RegionUID, RegionName(C)},
        sevCritical, true, false, 0);
  }
}

void TRegionCmns::CommitLoyalty() {
  if (!LoyaltyRuleOn(*this)) return;
  int32_t At = -1;
  try {
    if (rulSimpleLoyalty) {
      for (const auto& C : *this) {
        At = C->UID;
        if (C->Loyalty == -1) continue;
        const int32_t L = Clamp(C->Loyalty, 0, 100);
        C->Loyalty = L;
        if (L == C->PendingLoyalty) continue;
        const int32_t N =
            Clamp(Clamp(C->PendingLoyalty, L - MaxLoyaltyStep, L + MaxLoyaltyStep), 0, 100);
        TFaction* Owner = C->Owner;
        if (!Owner) continue;
        // The owner hears of a crossed mark in a region that counts: open, a city above
        // level 1, victory points. The strongest enemy's message comes with the region
        // queries that find it (the power of each faction's stacks).
        if (C->BlockState == 0 && GetCityLevel(C->UID) > 1 && C->VP > 0) {
          const bool Side0 = Owner->GetSide() == 0;
          if (LoyaltyFell(L, N))
            PostLoyaltyEvent(Owner, !Side0, C->UID, Side0 ? N : 100 - N);
          else if (LoyaltyRose(L, N))
            PostLoyaltyEvent(Owner, Side0, C->UID, Side0 ? N : 100 - N);
        }
        C->SetLoyalty(N);
        C->PendingLoyalty = C->Loyalty;
      }
      return;
    }
    for (const auto& C : *this) {
      At = C->UID;
      if (!IsLandRegion(C.get())) continue;
      std::vector<TFaction*> Factions;
      for (const auto& I : C->Infos)
        if (I->Faction) Factions.push_back(I->Faction);
      for (TFaction* F : Factions) {
        TRegion* View = F->Regions.Fetch(C->UID, false);
        if (!View || View->Loyalty == View->PendingLoyalty) continue;
        const int32_t L = View->Loyalty;
        const int32_t N = Clamp(
            Clamp(View->PendingLoyalty, L - MaxLoyaltyStep, L + MaxLoyaltyStep), 0, 100);
        View->SetLoyalty(N);
        C->Update(16);
        // Only a commit held back by the per-turn limit tells the faction: a fall stopped at
        // 0 or around the middle, a rise stopped around the middle or at 100.
        if (C->BlockState == 0 && C->VP > 0) {
          if (N < View->PendingLoyalty && (N == 0 || (N >= 48 && N <= 52)))
            PostLoyaltyEvent(F, false, C->UID, N);
          else if (N > View->PendingLoyalty && ((N >= 48 && N <= 52) || N == 100))
            PostLoyaltyEvent(F, true, C->UID, N);
        }
      }
    }
  } catch (const std::exception& E) {
    Log({"TRegionCmns.CommitLoyalty", "Exception caught:", E.what(), "in region", At,
         RegionName(At >= 0 && At < Count() ? Get(At) : nullptr)},
        sevCritical, true, false, 0);
  }
}
// ---- end of loyalty ----
