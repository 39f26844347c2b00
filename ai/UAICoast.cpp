// Coast and fleet utilities of the computer player: naval control around a region (asked once
// per region and pass), the naval theaters next to a region, a theater's gathering harbour,
// harbour levels, the sea off a coast, whether a fleet is awaited, and loading a land stack
// into a fleet.
#include <algorithm>
#include <climits>

#include "ai/UAIEngine.h"
#include "ai/UAIHelpers.h"
#include "core/USettings.h"
#include "database/UArea.h"
#include "factions/UFaction.h"
#include "factions/UFactionTheaters.h"
#include "forces/UGroup.h"
#include "forces/UUnit.h"
#include "regions/URegion.h"
#include "regions/UStructures.h"

using namespace aihelp;

namespace {

// Naval control around the region from the naval theaters next to it, kept for the pass.
bool NavalControlOf(TFaction& F, const std::vector<TArea*>& Theaters, TRegion& R, int32_t Percent) {
  int64_t Own = 0, Opp = 0;
  for (const TArea* T : Theaters) {
    const int32_t C = F.AIGuide.AggroCoeffs.GetValue(T->UID);
    Own += C > 0 ? RoundInt(static_cast<double>(T->OwnPowNav) * C / 100.0) : T->OwnPowNav;
    Opp += T->OppPowNav;
  }
  if (IsWaterRegion(R.UID)) Opp += R.AIOppPower;
  const bool Result = static_cast<double>(Own) / std::max<int64_t>(1, Opp) >= Percent / 100.0;
  R.AINavalControl = Result ? 1 : 0;
  return Result;
}

}  // namespace

void TAIEngine::GetAdjNavalTheaters(TFaction& F, int32_t RegionUID, std::vector<TArea*>& List) {
  const TRegionDefs* Map = GetRegionDefs();
  if (!Map || RegionUID < 0 || RegionUID >= Map->Count()) {
    List.clear();
    return;
  }
  // The faction's theater index checked once for all the regions asked: nothing here changes
  // the theaters.
  GetAdjNavalTheaters(F.TheaterIndex(), RegionUID, List);
}

void TAIEngine::GetAdjNavalTheaters(const TTheaterIndex& Index, int32_t RegionUID, std::vector<TArea*>& List) {
  List.clear();
  const TRegionDefs* Map = GetRegionDefs();
  if (!Map || RegionUID < 0 || RegionUID >= Map->Count()) return;
  auto Take = [&](TArea* T) {
    if (!T || T->IsLand()) return;
    for (const TArea* A : List)
      if (A->UID == T->UID) return;
    List.push_back(T);
  };
  TIntList& Water = AdjWaterScratch;  // emptied by the map first
  Map->GetAdjWaterRegionsList(RegionUID, &Water, false);
  for (int32_t I = 0; I < Water.Count(); ++I) Take(Index.CoreTheater(Water.GetInt(I)));
  Take(Index.CoreTheater(RegionUID));
}

bool TAIEngine::HasNavalControl(TFaction& F, TRegion& R, int32_t Percent) {
  // The first answer of the pass stands for the whole pass, whatever percentage is asked.
  if (R.AINavalControl != -1) return R.AINavalControl == 1;
  // A region off the map has no theater around it: the index is not asked for it.
  const TRegionDefs* Map = GetRegionDefs();
  if (!Map || R.UID < 0 || R.UID >= Map->Count()) return NavalControlOf(F, {}, R, Percent);
  return HasNavalControl(F, F.TheaterIndex(), R, Percent);
}

bool TAIEngine::HasNavalControl(TFaction& F, const TTheaterIndex& Index, TRegion& R, int32_t Percent) {
  if (R.AINavalControl != -1) return R.AINavalControl == 1;
  GetAdjNavalTheaters(Index, R.UID, NavalTheatersScratch);
  return NavalControlOf(F, NavalTheatersScratch, R, Percent);
}

TRegion* TAIEngine::PickNavalGatheringRegion(TFaction& F, const TArea& T) {
  const TRegionDefs* Map = GetRegionDefs();
  TRegion* Best = nullptr;
  int64_t B = -1;
  for (int32_t I = 0; Map && I < T.CoreRegions.Count(); ++I) {
    const int32_t R = T.CoreRegions.GetInt(I);
    if (!IsLandRegion(R) || !CmnOf(World(), R)) continue;
    TRegion* V = F.Regions.Fetch(R, true);
    if (!V || V->IsHarborBlockaded() || !V->HasDockableHarbor()) continue;
    int64_t Score = static_cast<int64_t>(V->AISelfVal) + V->AIOwnPower;
    int32_t Oceans = 0, Coastal = 0, Rivers = 0;
    Map->CountAdjWaterByKind(R, Oceans, Coastal, Rivers);
    // A harbour on rivers alone serves a fleet poorly.
    if (Oceans + Coastal == 0) Score = std::nearbyint(static_cast<double>(Score) * 33 / 100.0);
    if (Score > B) {
      B = Score;
      Best = V;
    }
  }
  return Best;
}

void TAIEngine::GetHarborLevels(TFaction& F, int32_t RegionUID, int32_t& OwnHarbor, int32_t& OppHarbor) {
  OwnHarbor = OppHarbor = 0;
  TWorld& W = World();
  const TRegionCmn* C = CmnOf(W, RegionUID);
  if (!C || C->BlockState == 1 || C->BlockState == 2 || !C->Structures || C->Structures->Count() == 0) return;
  const TStructure* H = W.RegionCmns->GetDockableHarbor(F.UID, RegionUID);
  OwnHarbor = H ? H->Level : 0;
  OppHarbor = W.RegionCmns->GetEnemyHarborLevel(F.UID, RegionUID);
}

TRegion* TAIEngine::GetLandingSeaRegion(TFaction& F, int32_t RegionUID) {
  const TRegionDefs* Map = GetRegionDefs();
  if (!Map || RegionUID < 0 || RegionUID >= Map->Count()) return nullptr;
  TIntList Water;
  Map->GetAdjWaterRegionsList(RegionUID, &Water, true);
  if (Water.Count() == 0) Map->GetAdjWaterRegionsList(RegionUID, &Water, false);
  TRegion* Best = nullptr;
  int64_t B = INT64_MAX;
  for (int32_t I = 0; I < Water.Count(); ++I) {
    TRegion* V = F.Regions.Fetch(Water.GetInt(I), true);
    if (!V) continue;
    const int64_t S = static_cast<int64_t>(V->AIOppPower) + V->AISelfNav;
    if (S < B) {
      B = S;
      Best = V;
    }
  }
  return Best;
}

bool TAIEngine::IsFleetAwaited(const TRegion& R) {
  for (const TGroup* G : R.RegionGroups) {
    if (!G || !G->CallingFleet) continue;
    if (G->Agendas.Empty()) return true;
    const TAIAgenda* A = G->Agendas.BestOfKind(-1);
    if (A && A->TargetRegion == R.UID) return true;
  }
  return false;
}

bool TAIEngine::LoadIntoFleet(TGroup& G, TGroup& Fleet) {
  TWorld& W = World();
  TFaction* F = G.Faction;
  if (!F || &G == &Fleet) return false;
  const int32_t Region = Fleet.StartSubSpace;
  auto Refresh = [&] {
    if (CmnOf(W, Region)) W.RegionCmns->Update(Region, 16);
  };
  const int32_t Free = Fleet.GetFreeTransportCapacity();
  int64_t Taken = 0;
  auto Fits = [&](int64_t Weight) { return Weight >= 0 && Taken + Weight <= Free; };

  // The whole stack.
  if (G.Count() > 0 && Fits(G.GetTotalWeight())) {
    TGroup* Source = &G;
    Fleet.AddGroup(Source, true, false);
    Refresh();
    return true;
  }

  // A part split off by the usual proportions.
  TSplitParams P;
  InitSplitParams(P);
  P.LineCount = ldrCommandMaximaRank1;
  P.LineKeep = 1;
  P.ArtilleryCount = 1;
  P.ArtilleryKeep = 1;
  P.SupplyCount = 1;
  P.SupplyKeep = 1;
  P.AllowLeadersWithTroops = 1;
  if (TGroup* Part = G.Split(P)) {
    if (Part->Count() > 0 && Fits(Part->GetTotalWeight())) {
      TGroup* Source = Part;
      Fleet.AddGroup(Source, true, false);
      if (G.Count() == 0) {
        TGroup* Empty = &G;
        F->KillGroup(Empty, true);
      }
      Refresh();
      return true;
    }
    TGroup* Back = Part;
    G.AddGroup(Back, true, false);
  }

  // Unit by unit into a new stack, each unit only when it still fits.
  TRegion* View = F->Regions.Fetch(Region, true);
  TGroup* N = View ? F->CreateGroup(View, -2, "_genName", G.GetKind(), G.Entrenchment, G.InCS != 0, 0, G.Posture)
                   : nullptr;
  if (!N) return false;
  bool Emptied = false;
  auto Move = [&](TUnit* U) {
    if (Emptied || !U || !Fits(U->GetWeight())) return false;
    Taken += U->GetWeight();
    N->AddUnit(U, 4);
    Emptied = G.Count() == 0;
    return true;
  };
  TCodeSet Supply, Artillery;
  Supply.set(5);
  Artillery.set(4);
  auto Random = [&] { return Move(G.PickRandomUnit(true, false)); };
  auto OneSupply = [&] { Move(G.PickUnitOfSubTypes(Supply, true, 2)); };
  auto OneArtillery = [&] { Move(G.PickUnitOfSubTypes(Artillery, true, 2)); };
  auto Leader = [&](int32_t Rank) { Move(G.PickLeaderUnit(Rank, false, false, true, -1, false)); };
  auto CommandCheck = [&](int32_t Rank) {
    if (N->GetCmdPointsMargin() < 0 && N->GetCmdPointsNeeded() < N->GetCommandCap()) Leader(Rank);
  };
  const int32_t Picks = std::max(0, ldrCommandMaximaRank1);
  bool Any = false;
  for (int32_t I = 0; I < Picks && !Emptied; ++I) Any = Random() || Any;
  if (Any) {
    OneSupply();
    OneArtillery();
    Leader(1);
  }
  if (!Emptied) CommandCheck(2);
  Any = false;
  for (int32_t I = 0; I < Picks && !Emptied; ++I) Any = Random() || Any;
  if (Any) {
    OneSupply();
    for (int32_t I = 0; I < Picks && !Emptied; ++I) OneArtillery();
    Leader(1);
  }
  if (!Emptied) CommandCheck(3);
  while (!Emptied && Random()) OneArtillery();

  if (G.Count() == 0) {
    TGroup* Empty = &G;
    F->KillGroup(Empty, true);
  }
  bool Result = false;
  if (N->Count() > 0) {
    TGroup* Source = N;
    Fleet.AddGroup(Source, true, false);
    Result = true;
  } else {
    F->KillGroup(N, true);
  }
  Refresh();
  return Result;
}
