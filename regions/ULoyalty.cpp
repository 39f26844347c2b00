// Loyalty: whom the population of a region follows. Changes collect in a pending value
// during the turn and are committed at its end, at most 10 a turn; a capture of a city moves
// the loyalty of the region, its neighbours and the victory-point regions of the map. Two
// models: one value per region leaning to side 0 above 50 ("rulSimpleLoyalty"), or one
// value per faction held by the faction's view.
#include <algorithm>
#include <exception>

#include "core/UGlobProcCalendar.h"
#include "core/UProfiler.h"
#include "core/UGlobTypes.h"
#include "core/USettings.h"
#include "core/ZuProcUtils.h"
#include "database/UAbiDef.h"
#include "database/UArea.h"
#include "database/UMap.h"
#include "database/UTerrainDef.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "forces/USubUnit.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "regions/UStructures.h"
#include "regions/UWorld.h"

// ---- loyalty ----

namespace {

// The kind of the leaders' abilities that work on loyalty under martial law.
constexpr int32_t LoyaltyAbilityKind = 18;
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

// The loyalty gain or loss message.
void PostLoyaltyEvent(TFaction* F, bool Gain, int32_t RegionUID, int32_t Percent) {
  if (!F) return;
  if (Gain)
    F->Events.MakeLoyaltyGainEvent(RegionUID, Percent);
  else
    F->Events.MakeLoyaltyLossEvent(RegionUID, Percent);
}

// The martial law of the owner's best leader for loyalty in the region.
void MartialLawLeaderEffect(TRegionCmns& Cmns, TRegionCmn& C, TFaction& Owner) {
  // Among the owner's stacks here, the leader with the strongest loyalty ability (kind 18):
  // the stack's, else the leader's own.
  TSubUnit* Best = nullptr;
  int32_t BestLevel = 0;
  for (TGroup* G : C.Groups) {
    if (G->FactionUID != Owner.UID) continue;
    TSubUnit* L = G->GetLeader();
    if (!L) continue;
    const TAbiSubU* A = G->GetBestLeaderAbility(LoyaltyAbilityKind, nullptr);
    if (!A) A = L->GetBestAbility(3, LoyaltyAbilityKind);
    if (A && A->EffLevel > BestLevel) {
      Best = L;
      BestLevel = A->EffLevel;
    }
  }
  const TAbiSubU* A = Best ? Best->GetBestAbility(3, LoyaltyAbilityKind) : nullptr;
  const TAbiDef* D = A ? A->Definition : nullptr;
  if (!D) return;
  const TRegion* View = rulSimpleLoyalty ? nullptr : Owner.Regions.Fetch(C.UID, false);
  const int32_t Pending = rulSimpleLoyalty ? C.PendingLoyalty : (View ? View->PendingLoyalty : 0);
  if ((D->GetParam(5) == 1 && !Cmns.GetCity(C.UID)) || Pending > D->GetParam(6)) return;
  // Toward the band Param1 .. Param2, with Param4 more once inside it.
  int32_t Change = 0;
  if (Pending < D->GetParam(1)) Change = D->GetParam(3);
  else if (Pending > D->GetParam(2)) Change = -D->GetParam(3);
  if (Pending + Change > D->GetParam(1) && Pending + Change < D->GetParam(2)) Change += D->GetParam(4);
  Cmns.ChangeLoyalty(&Owner, C.UID, Change, false);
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
      GetVPRegionsOnMap(&VPRegions);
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
        // The owner and the strongest faction at war with it there hear of a crossed mark in
        // a region that counts: open, a city above level 1, victory points. Each hears it
        // from its own side: a fall for the one is a rise for the other.
        const bool Fell = LoyaltyFell(L, N);
        if (C->BlockState == 0 && GetCityLevel(C->UID) > 1 && C->VP > 0 && (Fell || LoyaltyRose(L, N))) {
          const bool Side0 = Owner->GetSide() == 0;
          const bool OwnerGains = Fell ? !Side0 : Side0;
          PostLoyaltyEvent(Owner, OwnerGains, C->UID, Side0 ? N : 100 - N);
          if (TFaction* Enemy = GetStrongestFactionInRegion(0, C->UID, Owner, false))
            PostLoyaltyEvent(Enemy, !OwnerGains, C->UID, Side0 ? 100 - N : N);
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
void TRegionCmns::ChangeByMartialLaw() {
  if (!LoyaltyRuleOn(*this)) return;
  int32_t At = -1;
  try {
    for (const auto& C : *this) {
      At = C->UID;
      TFaction* Owner = GetOwner(C->UID);
      if (C->Groups.empty() || !Owner) continue;
      if (rulSimpleLoyalty ? C->GetLoyalty() == -1 : !IsLandRegion(C.get())) continue;
      // Enemies in arms keep the owner's police from working: not passive, and with units
      // other than lone leaders and support (filter 49).
      if (GetEnemyGroupsNb(-1, Owner->UID, C->UID, 49, false) > 0) continue;
      int32_t Police = GetPoliceValue(C->UID, Owner->UID, false);
      if (rulSimpleLoyalty) {
        // Each hundred of police is one more chance to move the loyalty by one.
        int32_t Left = loyChangeByMartialLaw;
        while (Dice(100) <= Police && Left > 0) {
          --Left;
          Police -= 100;
          ChangeLoyalty(Owner, C->UID, 1, false);
        }
      } else if (Dice(100) <= Police) {
        ChangeLoyalty(Owner, C->UID, loyChangeByMartialLaw, false);
      }
      MartialLawLeaderEffect(*this, *C, *Owner);
      C->Update(16);
    }
  } catch (const std::exception& E) {
    Log({"TRegionCmns.ChangeByMartialLaw", "Exception caught:", E.what(), "in region", At,
         RegionName(At >= 0 && At < Count() ? Get(At) : nullptr)},
        sevCritical, true, false, 0);
  }
}

namespace {

// Victory-point class of a value: 0 none, 1 up to 2, 2 up to 5, 3 above.
int32_t VPClass(int32_t V) { return V <= 0 ? 0 : V <= 2 ? 1 : V <= 5 ? 2 : 3; }

// The place a capture message names: the city's name, else the main structure's, else the
// region's.
std::string PlaceName(const TRegionCmns& L, int32_t RegionUID) {
  if (const TStructure* City = L.GetCity(RegionUID)) return City->Name;
  if (const TStructure* Main = L.GetMainStruc(RegionUID)) return Main->Name;
  return RegionName(L.Fetch(RegionUID));
}

// The mid area's name of the region; false (with the error line) when it has none.
bool MidAreaName(const TRegionCmns& L, int32_t RegionUID, const char* Label, std::string& Name) {
  const TRegionCmn* C = L.Fetch(RegionUID);
  const TRegionDef* D = C ? C->GetRegionDef() : nullptr;
  const int32_t Mid = D ? D->MidArea : -1;
  if (Mid == -1) {
    Log({Label, "No mid area found for region", RegionUID}, sevError, true, false, 0);
    return false;
  }
  const TArea* A = Areas && Mid >= 0 && Mid < Areas->Count() ? Areas->Get(Mid) : nullptr;
  Name = A ? A->Name : std::string();
  return true;
}

// The gainer's objective value of the region, or the loser's when the region is one of the
// loser's capitals and that is more.
int32_t GainValue(const TFaction* Gainer, const TFaction* Loser, int32_t RegionUID) {
  int32_t V = Gainer ? Gainer->GetObjectiveValue(RegionUID) : 0;
  if (Loser && Loser->IsCapitalRegion(RegionUID))
    V = std::max(V, Loser->GetObjectiveValue(RegionUID));
  return V;
}

}  // namespace

void TRegionCmns::MoraleEventOnCaptureRegion(TFaction* Gainer, TFaction* Loser,
                                             int32_t RegionUID) {
  if (rulNationalMorale == 0) return;
  const std::string Place = PlaceName(*this, RegionUID);
  std::string Area;
  if (!MidAreaName(*this, RegionUID, "TRegionCmns.MoraleEventOnCaptureRegion", Area)) return;
  auto Post = [&](TFaction* F, int32_t V, bool Gain) {
    F->ChangeAssetStock(astMorale, Gain ? V : -V);
    F->ChangeAssetStock(astVP, Gain ? V : -V);
    F->Events.MakeMoraleObjEvent(Place, Area, RegionUID, Gain, VPClass(V));
  };
  const int32_t V = GainValue(Gainer, Loser, RegionUID);
  if (Gainer && V > 0) Post(Gainer, V, true);
  const int32_t W = Loser ? Loser->GetObjectiveValue(RegionUID) : 0;
  if (Loser && W > 0) Post(Loser, W, false);
}

void TRegionCmns::EngagementPtsEventOnCaptureRegion(TFaction* Gainer, TFaction* Loser,
                                                    int32_t RegionUID) {
  if (rulEngagementPts <= 0) return;
  std::string Area;
  if (!MidAreaName(*this, RegionUID, "TRegionCmns.EngagementPtsEventOnCaptureRegion", Area))
    return;
  auto Post = [&](TFaction* F, int32_t V, bool Gain) {
    const int32_t E = RandomRound(static_cast<double>(V) * eptEngagementPtsCaptObj / 100.0);
    F->ChangeAssetStock(astEngagementPts, Gain ? E : -E);
    if (Gain)
      F->Events.MakeEngagementPtsGainEvent(E);
    else
      F->Events.MakeEngagementPtsLossEvent(E);
  };
  const int32_t V = GainValue(Gainer, Loser, RegionUID);
  if (Gainer && V > 0) Post(Gainer, V, true);
  const int32_t W = Loser ? Loser->GetObjectiveValue(RegionUID) : 0;
  if (Loser && W > 0) Post(Loser, W, false);
}

bool TRegionCmns::EjectGroupsFromStructure(TFaction* Faction, int32_t RegionUID,
                                           bool WithAllies) {
  if (!Faction) return false;
  std::vector<TFaction*> Factions{Faction};
  if (WithAllies) {
    Faction->UpdateRelationLists();
    Factions.insert(Factions.end(), Faction->AlliedWithMe.begin(), Faction->AlliedWithMe.end());
  }
  bool Ejected = false;
  for (TFaction* F : Factions) {
    TRegion* View = F->Regions.Fetch(RegionUID, false);
    if (!View) continue;
    for (TGroup* G : View->RegionGroups) {
      if (G->InCS == 0) continue;
      G->InCS = 0;
      G->Entrenchment = 0;
      while (G->SpecOrders.RemoveInt(5)) {
      }
      Ejected = true;
    }
    View->CheckEjectFleets();
  }
  return Ejected;
}
// ---- end of loyalty ----
