// Where a fleet docks and whether it goes out for naval superiority: the harbour that repairs or
// resupplies it, gathers the land groups calling for a fleet or waits at a staging port; the sea
// off a planned landing, else a water region of the theater drawn by its naval value.
#include <algorithm>
#include <bitset>
#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "ai/UAIDocking.h"
#include "ai/UAIEngine.h"
#include "ai/UAIHelpers.h"
#include "ai/UAIPickers.h"
#include "core/UGlobProcCalendar.h"
#include "core/URandomBag.h"
#include "core/USettings.h"
#include "database/UArea.h"
#include "database/UModel.h"
#include "database/URegionDefs.h"
#include "database/UStrucDef.h"
#include "factions/UFaction.h"
#include "factions/UFactionTheaters.h"
#include "forces/UAIAgenda.h"
#include "forces/UGroup.h"
#include "forces/USubUnit.h"
#include "forces/UUnit.h"
#include "regions/URegion.h"
#include "regions/UStructures.h"

using namespace aihelp;

namespace {

constexpr int32_t PicksPerSearch = 5, MaxPortCost = 60;
constexpr double StagingLocalRatio = 2.0;
constexpr int32_t CallingSharePct = 20, CallingShareOtherPct = 10;
constexpr int32_t Unreachable = 3000;
constexpr int32_t KindSuperiority = 5, KindDocking = 21, KindCalling = 22, KindTransport = 4, KindPrepAmphibious = 34;
constexpr int32_t PrepAmphibiousExtraTurns = 8;

// Elements of the region's groups calling for a fleet, fixed units left out: of model sub-types
// 0-5 (Line), else every element that is not a leader.
int32_t CallingElements(TRegion& R, bool Line) {
  int32_t N = 0;
  for (TGroup* G : R.RegionGroups) {
    if (!G || !G->CallingFleet) continue;
    G->ListAllSubUnits();
    for (TSubUnit* E : G->AllSubUnits) {
      if (!E || (E->GetUnit() && E->GetUnit()->IsFixed())) continue;
      const TModel* M = E->GetModel();
      const int32_t S = M ? M->SubType : -1;
      if (Line ? (S >= 0 && S <= 5) : !E->IsLeader()) ++N;
    }
  }
  return N;
}

}  // namespace

namespace aidock {

namespace {

std::bitset<256> LineSubTypes() {
  std::bitset<256> Set;
  for (int32_t S = 0; S <= 5; ++S) Set.set(static_cast<size_t>(S));
  return Set;
}

int32_t CountOf(const TIntList& L) { return L.Count(); }
int32_t At(const TIntList& L, int32_t I) { return L.GetInt(I); }
int32_t CountOf(const std::vector<int32_t>& L) { return static_cast<int32_t>(L.size()); }
int32_t At(const std::vector<int32_t>& L, int32_t I) { return L[static_cast<size_t>(I)]; }

// Every pick of a docking region asks for a harbour of the faction's own, so the picks read these
// few regions instead of the whole list. Every view of the list is made as the picks would make it.
template <class TList>
void OwnHarboursOf(TFaction& F, const TList& Regions, TIntList& Out) {
  Out.Clear();
  const TRegionDefs* Map = GetRegionDefs();
  const int32_t MapCount = Map ? Map->Count() : 0;
  for (int32_t I = 0; I < CountOf(Regions); ++I) {
    const int32_t R = At(Regions, I);
    if (R < 0 || R >= MapCount) continue;
    const TRegion* V = F.Regions.Fetch(R, true);
    if (V && V->AIOwnHarbor > 0) Out.AddInt(R);
  }
}

template <class TList>
void WatersOf(const TList& Regions, std::vector<int32_t>& Out) {
  Out.clear();
  for (int32_t I = 0; I < CountOf(Regions); ++I) {
    const int32_t UID = At(Regions, I);
    if (IsWaterRegion(UID)) Out.push_back(UID);
  }
}

}  // namespace

int32_t TheaterElements(const TWorld& W, const TFaction& F, const TArea& T) {
  if (!W.RegionCmns) return 0;
  return W.RegionCmns->GetNumOfSubUnitsSubTypesInArea(F.UID, T, LineSubTypes(), true, false);
}

void OwnHarbourRegions(TFaction& F, const TIntList& Regions, TIntList& Out) { OwnHarboursOf(F, Regions, Out); }

void TheaterLines(const TFaction& F, const TArea& T, bool Core, std::vector<int32_t>& Into) {
  const TTheaterIndex& Index = F.TheaterIndex();
  if (const std::vector<int32_t>* Lines = Index.Lines(Index.PositionOf(T), Core)) {
    Into = *Lines;
    return;
  }
  const TIntList& L = Core ? T.CoreRegions : T;
  Into.clear();
  Into.reserve(static_cast<size_t>(std::max(0, L.Count())));
  for (int32_t I = 0; I < L.Count(); ++I) Into.push_back(L.GetInt(I));
}

TTables::TEntry& TTables::Of(const TArea& T) {
  for (TEntry& E : FEntries)
    if (E.Theater == &T) return E;
  FEntries.emplace_back();
  FEntries.back().Theater = &T;
  return FEntries.back();
}

// A theater's lines hold its regions as texts: the tables take them converted from the
// faction's theater index, or convert them once for all three.
const std::vector<int32_t>& TTables::Regions(TEntry& E) const {
  if (!E.HasRegions) {
    TheaterLines(FFaction, *E.Theater, false, E.Regions);
    E.HasRegions = true;
  }
  return E.Regions;
}

const TIntList& TTables::Harbours(const TArea& T) {
  TEntry& E = Of(T);
  if (!E.HasHarbours) {
    E.Harbours = std::make_unique<TIntList>();
    OwnHarboursOf(FFaction, Regions(E), *E.Harbours);
    E.HasHarbours = true;
  }
  return *E.Harbours;
}

void WaterRegions(const TIntList& Regions, std::vector<int32_t>& Out) { WatersOf(Regions, Out); }

const std::vector<int32_t>& TTables::Waters(const TArea& T) {
  TEntry& E = Of(T);
  if (!E.HasWaters) {
    E.Waters = std::make_unique<std::vector<int32_t>>();
    WatersOf(Regions(E), *E.Waters);
    E.HasWaters = true;
  }
  return *E.Waters;
}

// The count goes region by region, each region's elements read when it is reached: the pass
// only splits and merges stacks within their region, so no region's count changes while the
// tables live. Where the walk over the whole list would report a region (one off the map, or
// any while every fetch is checked), the list is counted whole at once, as that walk counts it.
int32_t TTables::CountElements(TEntry& E, int32_t Limit) {
  const TRegionCmns* Cmns = FWorld.RegionCmns.get();
  const std::vector<int32_t>& List = Regions(E);
  if (!E.HasElements) {
    E.HasElements = true;
    bool Whole = !Cmns || FullDebug;
    for (size_t I = 0; I < List.size() && !Whole; ++I) Whole = List[I] < 0 || List[I] >= Cmns->Count();
    if (Whole) {
      E.Elements = Cmns ? Cmns->GetNumOfSubUnitsSubTypesInArea(FFaction.UID, List, LineSubTypes(), true, false) : 0;
      E.ElementsDone = true;
    }
  }
  if (E.ElementsDone || E.Elements >= Limit) return E.Elements;
  const std::bitset<256> Line = LineSubTypes();
  std::vector<int32_t> One(1);
  while (E.Elements < Limit && E.ElementsNext < List.size()) {
    One[0] = List[E.ElementsNext++];
    E.Elements += Cmns->GetNumOfSubUnitsSubTypesInArea(FFaction.UID, One, Line, true, false);
  }
  E.ElementsDone = E.ElementsNext == List.size();
  return E.Elements;
}

int32_t TTables::Elements(const TArea& T) { return CountElements(Of(T), INT32_MAX); }

bool TTables::ElementsReach(const TArea& T, int32_t Limit) { return CountElements(Of(T), Limit) >= Limit; }

// The rounded share grows with the count: the theater's elements are counted only up to the
// first count whose share passes Calling (Limit), and the share is met below it.
bool CallingShare(TTables& Tables, const TArea& T, int32_t Calling, int32_t Pct) {
  auto Share = [Pct](int32_t N) { return RoundInt(N * Pct / 100.0); };
  if (Pct <= 0) return Calling >= Share(Tables.Elements(T));
  int32_t Limit = Calling * 100 / Pct;
  while (Limit > 0 && Share(Limit) > Calling) --Limit;
  while (Share(Limit) <= Calling) ++Limit;
  return !Tables.ElementsReach(T, Limit);
}

}  // namespace aidock

TRegion* TAIEngine::PickDockingRegion(TGroup& Fleet, bool Repair, bool Gather) {
  TFaction* F = Fleet.GetFaction();
  TArea* Th = F ? Fleet.GetAITheater() : nullptr;
  if (!Th) return nullptr;
  TWorld& W = World();
  TRegion* R0 = Fleet.pStartRegion();
  if (!R0) return nullptr;
  TIntList Tried;
  // Nothing the picks do changes the harbours or the stacks: each theater's harbours and element
  // count are read once for the whole pick, or once for the fleet operations pass that holds
  // tables for this faction.
  std::optional<aidock::TTables> Own;
  aidock::TTables& Tables =
      DockingTables && &DockingTables->Faction() == F ? *DockingTables : Own.emplace(W, *F);
  const TIntList& Harbours = Tables.Harbours(*Th);
  // The fleet's supply autonomy, counted when a harbour is first weighed for a refit: many picks
  // end before any is, and nothing a pick does changes the fleet's units or their stocks.
  std::optional<double> Autonomy;
  const int32_t Units = Fleet.Count();

  // Whether the harbour R can refit the fleet: supply to spare while the fleet runs short, a
  // harbour big enough to mend a badly damaged fleet otherwise.
  auto SupplyFit = [&](TRegion& R, bool Own) {
    if (!Autonomy) Autonomy = Fleet.GetMinSupplyAutonomy();
    if (*Autonomy < 2.0) {
      if (rulSupply >= 2) {
        if (!Own) return R.GetFreeStock(0) >= 0;
        const TRegionCmn* C = CmnOf(W, R.UID);
        return C && C->SupplyStock - R.GetSupplyNeed(0) >= 0;
      }
      const int32_t Output = R.GetStrucSupplyCached() + R.GetCivSupplyCached();
      return Own ? Output >= Units : Output >= RoundInt(Units * 75 / 100.0);
    }
    if (!Own || Fleet.GetAvgHealthPerc(false) >= 50) return true;
    TStructure* H = R.GetHarbor();
    const TStrucDef* D = H ? H->GetStrucDef() : nullptr;
    return H && H->Level >= std::max(3, D ? D->RplMinLevel : 3);
  };
  auto StagingAround = [&](const TArea& T) {
    if (T.StagingEnabled) return true;
    for (const TArea* N : T.NeighbourAreas)
      if (N && N->StagingEnabled) return true;
    return false;
  };
  auto Reachable = [&](TRegion* R) { return R && GetPathCost(Fleet, R->UID, false, false, true) <= MaxPortCost; };
  auto Search = [&](int32_t Criteria, auto Accept) -> TRegion* {
    Tried.AddInt(R0->UID);
    for (int32_t I = 0; I < PicksPerSearch; ++I) {
      TRegion* R = PickRegion(*F, Harbours, &Fleet, Criteria, &Tried);
      if (!R) return nullptr;
      Tried.AddInt(R->UID);
      if (Accept(*R)) return R;
    }
    return nullptr;
  };
  const bool Staging = StagingAround(*Th);
  const bool CarriesLand = Fleet.IsMixedLandNaval();

  if (Repair && R0->GetHarbor() && SupplyFit(*R0, true)) return R0;
  if (Gather && R0->GetHarbor() && !CarriesLand && (!Staging || R0->AILocalRatio >= StagingLocalRatio) &&
      aidock::CallingShare(Tables, *Th, CallingElements(*R0, true), CallingSharePct))
    return R0;
  if (Gather) {
    TRegion* R = Search(aipick::rpcOwnHarbor + aipick::rpcTravel + aipick::rpcOwnPower, [&](TRegion& C) {
      if (Staging && C.AILocalRatio < StagingLocalRatio) return false;
      const TArea* T = F->GetTheaterOfRegion(C.UID);
      return !T || aidock::CallingShare(Tables, *T, CallingElements(C, false), CallingShareOtherPct);
    });
    if (R) return R;
  }
  if (Th->StagingEnabled && Reachable(Th->NavalGatheringRegion)) return Th->NavalGatheringRegion;
  if (Repair) {
    TRegion* R = Search(aipick::rpcOwnHarbor + aipick::rpcTravel, [&](TRegion& C) { return SupplyFit(C, false); });
    if (R) return R;
  }
  for (TArea* N : Th->NeighbourAreas)
    if (N && N != Th && N->StagingEnabled && Reachable(N->NavalGatheringRegion)) return N->NavalGatheringRegion;
  if (Th->StagingEnabled && Th->HQRegion && Th->HQRegion->GetHarbor() && Reachable(Th->HQRegion)) return Th->HQRegion;
  if (Gather) {
    TRegion* R = Search(aipick::rpcOwnHarbor + aipick::rpcTravel, [&](TRegion& C) { return SupplyFit(C, false); });
    if (R) return R;
  }
  // One pick per neighbour: a pick draws nothing and adds nothing to the regions tried, and the
  // path costs it searches are kept for the fleet, so asking again gives the same answer.
  for (TArea* N : Th->NeighbourAreas) {
    if (!N || N == Th) continue;
    if (TRegion* R = PickRegion(*F, Tables.Harbours(*N), &Fleet, aipick::rpcOwnHarbor + aipick::rpcTravel, &Tried))
      return R;
  }
  return nullptr;
}

int32_t TAIEngine::NavalSuperiorityChance(int32_t Combat, int32_t Support, double NavRatio) {
  const int32_t S = 10 * Combat - 15 * Support;
  return S + std::min(S, RoundInt(10.0 * NavRatio));
}

void TAIEngine::AssignNavalSuperiority(TFaction& F, TArea& Theater, TGroup& Fleet) {
  if (Fleet.CountCombatUnits(false) + Fleet.CountLeaderOnlyUnits() < Fleet.CountSupportUnits(false) ||
      Fleet.IsRaiderGroup() || Fleet.IsMixedLandNaval())
    return;
  const int32_t Chance = NavalSuperiorityChance(Fleet.CountCombatUnits(true), Fleet.CountSupportUnits(true), Theater.NavRatio);
  if (Chance >= 75 && !StagingRegions.empty()) {
    AILog({"_NVS_ : Nav Supp", Fleet.UID, Fleet.Name, "Auto success as amphib is planned and Probability was", Chance,
           "%"});
  } else if (Dice(100) > Chance) {
    AILog({"_NVS_ : Nav Supp", Fleet.UID, Fleet.Name, "chance:", Chance, "failed."});
    return;
  }
  TWorld& W = World();
  TRegion* Target = nullptr;
  int32_t BestCost = INT32_MAX;
  for (TRegion* Landing : StagingRegions) {
    if (!Landing) continue;
    TRegion* Sea = GetLandingSeaRegion(F, Landing->UID);
    if (!Sea) continue;
    const bool Was = PathIgnoresThreat;
    PathIgnoresThreat = true;
    const int32_t Cost = GetPathCost(Fleet, Sea->UID, false, false, true);
    PathIgnoresThreat = Was;
    const TArea* SeaTheater = F.GetTheaterOfRegion(Sea->UID);
    if (Cost > BestCost || Cost >= 2 * AIDaysPerTurn() || !SeaTheater) continue;
    const int32_t Committed = GetCommittedForce(F, Sea->UID, KindSuperiority, 0, 2, true, true);
    if (Committed <= std::max(Sea->AIOppPower, (SeaTheater->CoreOppPowNav + SeaTheater->OppPowNav) / 2)) {
      Target = Sea;
      BestCost = Cost;
    }
  }
  if (!Target) {
    const TRegionDefs* Map = GetRegionDefs();
    const int32_t Power = Fleet.GetPower();
    // The values as numbers: the draw reads each once, and a list of texts converts every line.
    std::vector<int32_t> Values;
    std::vector<TRegion*> Waters;
    // The theater's water regions: read once for the whole fleet operations pass when it lends
    // its tables for this faction.
    std::vector<int32_t> Own;
    const std::vector<int32_t>* Seas = &Own;
    if (DockingTables && &DockingTables->Faction() == &F) Seas = &DockingTables->Waters(Theater);
    else aidock::WaterRegions(Theater, Own);
    // Nothing below gives the fleet an agenda before the pick.
    const bool Holding = Fleet.Agendas.HasKindIn(AIKinds({KindSuperiority}));
    for (const int32_t UID : *Seas) {
      TRegion* R = F.Regions.Fetch(UID, true);
      if (!R) continue;
      const int32_t Estimate = Map ? Map->GetTravelEstimate(Fleet.StartSubSpace, UID) : 0;
      double V = R->AISelfNav;
      if (Estimate == 0 && Holding) V = RoundInt(500 * V / 100);
      if (Power < R->AIOppPower) V = 0;
      else if (R->AIOppPower * 125 / 100.0 > Power) V = RoundInt(33 * V / 100);
      else if (R->AIOppPower > 0) V = RoundInt(200 * V / 100);
      // The decay scales the value: a region worth nothing needs no move cost.
      if (V != 0) ApplyTravelDecay(Fleet.GetMoveCost(UID, false) * (Estimate + 1), 50, V);
      Waters.push_back(R);
      Values.push_back(TruncInt(V));
    }
    ScaleToMax(Values, 100);
    TRandomBag Bag;
    for (size_t I = 0; I < Values.size(); ++I) Bag.Add(static_cast<int32_t>(I), Values[I], false);
    while (!Target && Bag.Count() > 0) {
      TRegion* R = Waters[static_cast<size_t>(Bag.Draw(true, true))];
      if (GetPathCost(Fleet, R->UID, false, false, true) != Unreachable) Target = R;
    }
  }
  if (!Target) return;
  (void)W;
  const int32_t Priority =
      std::max(10, 100 - GetPathCost(Fleet, Target->UID, false, false, true) - 5 * Fleet.CountSupportUnits(true));
  AddFleetAgenda(Fleet, KindSuperiority, *Target, 50, Priority);
}

void TAIEngine::AssignDocking(TFaction& F, TArea& Theater, TGroup& Fleet) {
  (void)F;
  if (Fleet.Agendas.HasKindIn(AIKinds({KindPrepAmphibious, KindTransport}))) return;
  TRegion* D = PickDockingRegion(Fleet, false, true);
  if (!D) return;
  int32_t Kind = KindDocking;
  if (Theater.StagingEnabled && D == Theater.NavalGatheringRegion && Fleet.GetFreeTransportCapacity() > 0)
    Kind = KindPrepAmphibious;
  else if (IsFleetAwaited(*D))
    Kind = KindCalling;
  const int32_t Fitness = Kind == KindPrepAmphibious ? 100 : Fleet.GetTransportCapacity() > 0 ? 50 : 25;
  const int32_t Priority = std::max(10, 100 - GetPathCost(Fleet, D->UID, false, false, true));
  TAIAgenda* A = AddFleetAgenda(Fleet, Kind, *D, Fitness, Priority);
  if (A && Kind == KindPrepAmphibious) A->EndTurn += PrepAmphibiousExtraTurns;
}
