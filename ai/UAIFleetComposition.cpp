// The computer player reshapes its fleets before its naval and land work: land units go ashore
// from fleets lying in harbour, each harbour or box region keeps one fleet with its riverine
// vessels apart, transports leave the battle fleets, damaged ships are gathered apart, and
// oversized transport and battle fleets are cut in two. Only units move; no order is given.
#include <algorithm>
#include <exception>
#include <string>
#include <vector>

#include "ai/UAIEngine.h"
#include "ai/UAIHelpers.h"
#include "ai/UAIStepLog.h"
#include "core/USettings.h"
#include "database/UArea.h"
#include "database/URegionDefs.h"
#include "factions/UFaction.h"
#include "factions/UFactionTheaters.h"
#include "forces/UGroup.h"
#include "forces/UPowerMemo.h"
#include "forces/USubUnit.h"
#include "forces/UUnit.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"

using namespace aihelp;

namespace {

constexpr int32_t DamagedCondition = 33;
constexpr int32_t BigFleetFloor = 12;
constexpr int32_t MaxEscorts = 2;
constexpr int32_t ShallowMove = 8, AllWaterMove = 9, CoastalMove = 10;

bool IsUsable(const TGroup& G) { return !G.IsFixedOrStatic(true, 0); }
bool IsFleet(TGroup& G) { return G.GetKind() == 2; }

int32_t FleetSize(TGroup& G) {
  return G.CountCombatUnits(true) + G.CountSupportUnits(true) - G.CountLeaderOnlyUnits();
}

// The region's groups as they stand now: moves below change the region's own list.
std::vector<TGroup*> GroupsOf(const TRegion& R) { return R.RegionGroups; }

// The usable fleets of the region that Pass, from its last group to the first; listed before the
// cuts, which change the region's groups.
template <class TPass>
std::vector<TGroup*> UsableFleets(const TRegion& R, TPass Pass) {
  std::vector<TGroup*> List;
  const auto Groups = GroupsOf(R);
  for (auto It = Groups.rbegin(); It != Groups.rend(); ++It)
    if (IsFleet(**It) && IsUsable(**It) && Pass(**It)) List.push_back(*It);
  return List;
}

// Whether a stack of the region is a fleet. The cutting passes below split fleets only, so a
// region without one is passed before its theater and naval control are asked (those readings
// change nothing that an answer asked later would not give again).
bool HoldsFleet(const TRegion& R) {
  for (TGroup* G : R.RegionGroups)
    if (IsFleet(*G)) return true;
  return false;
}

bool StillThere(const TRegion& R, const TGroup* G) {
  return std::find(R.RegionGroups.begin(), R.RegionGroups.end(), G) != R.RegionGroups.end();
}

// Units moved out of one source fleet into a new fleet made on first need in its region.
class TFleetCut {
public:
  TFleetCut(TFaction& F, TRegion& R, TGroup& Source) : FF(F), FR(R), FSource(Source) {}
  TGroup* New = nullptr;
  bool Move(TUnit* U) {
    if (!U || FSource.Count() <= 1) return false;
    if (!New) {
      New = FF.CreateGroup(&FR, -2, "_genName", 2, FSource.Entrenchment, FSource.InCS != 0, 0, FSource.Posture);
      if (!New) return false;
    }
    return New->AddUnit(U, updMove);
  }
  // The new fleet named once the pass over its source ends.
  void Finish() {
    if (New) New->UpdateName();
  }
  void LogCreated(const std::string& What) const {
    if (!New) return;
    TAIEngine::AILog({"_MFC_", What, New->UID, New->GetName(), New->Count(), "units", "in region", FR.UID, FR.GetName(),
                      "from", FSource.UID, FSource.GetName()});
  }

private:
  TFaction& FF;
  TRegion& FR;
  TGroup& FSource;
};

}  // namespace

bool TAIEngine::ManageFleetsComposition(TFaction& F) {
  AILog({"Evaluating ManageFleetsComposition (_MFC_)"});
  StartTimer(aistep::StepTimerSlot);
  std::string Step = "Homegeneous Split";
  const TRegionDefs* Map = GetRegionDefs();
  const int32_t Big = std::max(ldrCommandMaximaRank3 / 2, BigFleetFloor);
  try {
    // Pass 1: one fleet per harbour or box region, its riverine vessels apart.
    for (int32_t I = 0; I < F.Regions.Count(); ++I) {
      TRegion& R = *F.Regions.Get(I);
      // A view without stacks has no fleet to merge or split.
      if (R.RegionGroups.empty()) continue;
      const bool Docked = R.HasDockedFleet();
      if (!Docked && !R.IsOMBWarfareRegion() && !R.IsOMBIncomeRegion()) continue;
      if (Docked) {
        Step = "SplitLandFromNav";
        const auto Groups = GroupsOf(R);
        for (auto It = Groups.rbegin(); It != Groups.rend(); ++It) {
          TGroup* G = *It;
          if (!StillThere(R, G) || !IsUsable(*G)) continue;
          Step = "SplitLandFromNav " + std::to_string(G->UID) + " " + G->GetName();
          if (TGroup* N = G->SplitLandFromNav(AILogChannel))
            AILog({"_MFC_", "Disembarking", N->UID, N->GetName(), "in region", R.UID, R.GetName()});
        }
      }
      Step = "Establishing Fleets List";
      std::vector<TGroup*> List;
      const auto Groups = GroupsOf(R);
      for (auto It = Groups.rbegin(); It != Groups.rend(); ++It) {
        TGroup* G = *It;
        if (!IsFleet(*G) || !IsUsable(*G) || G->GetAvgCondition(true) <= DamagedCondition) continue;
        // Big homogeneous fleets are left as they are.
        if (FleetSize(*G) < Big || !G->IsHomogeneousFleet()) List.push_back(G);
      }
      if (List.empty()) continue;
      while (List.size() > 1) {
        TGroup* Src = List.back();
        TGroup* Into = List[List.size() - 2];
        Step = "Merging " + std::to_string(Src->UID) + " " + Src->GetName();
        AILog({"_MFC_", "Merging", Src->UID, Src->GetName(), "into", Into->UID, Into->GetName()});
        List.pop_back();
        Into->AddGroup(Src, true, false);
      }
      TGroup* M = List.front();
      if (List.size() != 1) AILog({"_MFC_", "Erroneous logic for region", R.UID, R.GetName()}, sevError);
      Step = "Splitting " + std::to_string(M->UID) + " " + M->GetName();
      TGroup* Riverine = nullptr;
      if (M->IsHomogeneousFleet()) {
        AILog({"_MFC_", "Fleet is homogeneous:", M->UID, M->GetName()});
      } else {
        int32_t Oceans = 0, Coastal = 0, Rivers = 0;
        if (Map) Map->CountAdjWaterByKind(R.UID, Oceans, Coastal, Rivers);
        TFleetCut Cut(F, R, *M);
        const std::string Base = Step;
        for (int32_t U = M->Count() - 1; U >= 0 && M->Count() > 1; --U) {
          if (U >= M->Count()) continue;
          TUnit* Unit = M->Get(U);
          // Read only if the pass fails: built in the string's own room, unit after unit.
          Step.assign(Base).append(" checking ").append(std::to_string(Unit->UID)).append(" ").append(Unit->GetName());
          bool Goes = false;
          const TSubUnit* L = Unit->GetLeader();
          if (L && L->CanLeadKind(2)) {
            Goes = Cut.New && !Cut.New->GetLeader() && M->CountLeaderUnits(-1, false) > 1;
          } else {
            switch (Unit->GetMoveType()) {
              case ShallowMove: Goes = true; break;
              case AllWaterMove: Goes = Oceans + Coastal < Rivers; break;
              case CoastalMove: Goes = Rivers >= 1; break;
              default: break;
            }
          }
          if (Goes) Cut.Move(Unit);
        }
        Cut.Finish();
        Riverine = Cut.New;
      }
      if (M->Count() == 0) {
        AILog({"_MFC_", "Erroneous logic when rebuilding fleets, in region", R.UID, R.GetName()}, sevError);
        F.KillGroup(M, false);
      } else if (Riverine) {
        AILog({"_MFC_", "New Fleet managed", "Ocean-going:", M->UID, M->GetName(), M->Count(), "Riverine:", Riverine->UID,
               Riverine->GetName(), Riverine->Count()});
      }
    }

    // Pass 2: land forces carried at sea stay with their carrier. A stack carried is linked to
    // its carrier: a region without a linked stack is passed before its terrain is asked, and
    // nothing below links one.
    auto HasLinked = [](const TRegion& R) {
      for (const TGroup* G : R.RegionGroups)
        if (G && G->LinkedGroupUID != -1) return true;
      return false;
    };
    for (int32_t I = 0; I < F.Regions.Count(); ++I) {
      TRegion& R = *F.Regions.Get(I);
      if (!HasLinked(R) || !IsWaterRegion(R.UID)) continue;
      for (TGroup* G : GroupsOf(R))
        if (StillThere(R, G) && G->GetKind() == 0 && IsUsable(*G) && G->GetLinkState() == 5) G->StopMove(true);
    }

    // The passes below split stacks and never touch the theaters: the index is read once.
    const TTheaterIndex& Theaters = F.TheaterIndex();
    // Pass 3: transports out of battle fleets where the theater's core is safe at sea.
    Step = "Refining Split: Transports from Combats Fleets";
    for (int32_t I = 0; I < F.Regions.Count(); ++I) {
      TRegion& R = *F.Regions.Get(I);
      // A view without fleets has nothing to split.
      if (!HoldsFleet(R)) continue;
      const TArea* T = Theaters.CoreTheater(R.UID);
      if (!T || T->NavCoreRatio < 1.0) continue;
      const std::vector<TGroup*> List = UsableFleets(R, [](TGroup& G) {
        return G.PickRandomUnit(true, false) && !G.IsMixedLandNaval() &&
               (G.GetTransportCapacity() != 0 || G.SumAttributeValue("*CommerceShip*") != 0);
      });
      for (auto It = List.rbegin(); It != List.rend(); ++It) {
        TGroup& S = **It;
        TFleetCut Cut(F, R, S);
        int32_t E = 0;
        for (int32_t U = S.Count() - 1; U >= 0 && S.Count() > 1; --U) {
          if (U >= S.Count()) continue;
          TUnit* Unit = S.Get(U);
          const bool Light = Unit->IsFamilySetC();
          if (E > MaxEscorts || (Light && E > S.Count() / 2)) continue;
          if ((Unit->GetTransportCapacity() > 0 || Unit->HasAttribute("*CommerceShip*")) && Cut.Move(Unit) && Light) ++E;
        }
        for (int32_t U = S.Count() - 1; U >= 0 && S.Count() > 1; --U) {
          if (U >= S.Count()) continue;
          TUnit* Unit = S.Get(U);
          if (Unit->IsFamilySetC() && E < MaxEscorts && E < S.Count() / 2 && Cut.Move(Unit)) ++E;
        }
        Cut.Finish();
        Cut.LogCreated("Transport Fleet created (Segment I):");
      }
    }

    // Pass 4: damaged ships apart, where the core is strong at sea or in harbour.
    Step = "Split damaged";
    for (int32_t I = 0; I < F.Regions.Count(); ++I) {
      TRegion& R = *F.Regions.Get(I);
      if (!HoldsFleet(R)) continue;
      const TArea* T = Theaters.CoreTheater(R.UID);
      if (!T || (T->NavCoreRatio < 2.0 && !R.GetHarbor())) continue;
      const std::vector<TGroup*> List = UsableFleets(R, [](TGroup&) { return true; });
      for (TGroup* S : List) {
        TFleetCut Cut(F, R, *S);
        const bool Mixed = S->IsMixedLandNaval();
        // The units' cohesions read the same walks of the fleet's abilities until a unit leaves:
        // the memo is made new after each move.
        TPowerMemo Memo;
        for (int32_t U = S->Count() - 1; U >= 0 && S->Count() > 1; --U) {
          if (U >= S->Count()) continue;
          TUnit* Unit = S->Get(U);
          if (Unit->GetKind() != 2 || (Mixed && Unit->GetTransportCapacity() >= 1)) continue;
          if (Unit->GetCondition(true, Memo) <= DamagedCondition) {
            Cut.Move(Unit);
            Memo.Renew();
          }
        }
        Cut.Finish();
        Cut.LogCreated("Damaged Fleet created:");
      }
    }

    // Pass 5: transport fleets larger than the harbour's land forces need.
    Step = "Split too big transport fleets";
    for (int32_t I = 0; I < F.Regions.Count(); ++I) {
      TRegion& R = *F.Regions.Get(I);
      if (!HoldsFleet(R)) continue;
      const TArea* T = Theaters.CoreTheater(R.UID);
      if (!R.GetHarbor() || !R.HasDockedFleet() || !T || T->NavCoreRatio < 1.0) continue;
      const std::vector<TGroup*> List =
          UsableFleets(R, [&](TGroup& G) { return G.GetFreeTransportCapacity() >= R.GetWeightOfKind(0); });
      for (TGroup* S : List) {
        TFleetCut Cut(F, R, *S);
        int32_t E = 0;
        for (int32_t U = S->Count() - 1; U >= 0 && S->Count() > 1; --U) {
          if (S->GetFreeTransportCapacity() < R.GetWeightOfKind(0)) break;
          if (U >= S->Count()) continue;
          TUnit* Unit = S->Get(U);
          if (Unit->GetTransportCapacity() > 0 && Cut.Move(Unit) && Unit->IsFamilySetC()) ++E;
        }
        for (int32_t U = S->Count() - 1; U >= 0 && S->Count() > 1; --U) {
          if (U >= S->Count()) continue;
          TUnit* Unit = S->Get(U);
          if (Unit->IsFamilySetC() && E < MaxEscorts && S->CountCombatUnits() > 1 && Cut.Move(Unit)) ++E;
        }
        Cut.Finish();
        Cut.LogCreated("Transport Fleet created (Segment II):");
      }
    }

    // Pass 6: battle fleets cut in half where no stronger enemy fleet is near.
    Step = "Split too big combat fleets";
    std::vector<TArea*> Around;
    TWorld& W = World();
    auto FacesNoStrongerEnemy = [&](TGroup& G, int32_t RegionUID) {
      if (G.GetCmdPointsMargin() < 0) return true;
      if (!W.RegionCmns) return true;
      GetAdjNavalTheaters(Theaters, RegionUID, Around);
      const int32_t Power = G.GetPower();
      for (const TArea* A : Around) {
        TGroup* E = W.RegionCmns->GetMostPowEnemyGroupSeen(nullptr, 1, *A, &F, 2, true, nullptr);
        if (E && E->GetPower() > Power) return false;
      }
      return true;
    };
    for (int32_t I = 0; I < F.Regions.Count(); ++I) {
      TRegion& R = *F.Regions.Get(I);
      if (!HoldsFleet(R) || !(R.HasDockedFleet() || IsLandRegion(R.UID))) continue;
      if (!Theaters.CoreTheater(R.UID) || !HasNavalControl(F, Theaters, R, 120)) continue;
      const std::vector<TGroup*> List = UsableFleets(R, [&](TGroup& G) {
        if (G.IsMixedLandNaval()) return false;
        const int32_t Combat = G.CountCombatUnits(true);
        return Combat >= G.CountSupportUnits(true) && Combat >= Big && FacesNoStrongerEnemy(G, R.UID);
      });
      for (TGroup* S : List) {
        TFleetCut Cut(F, R, *S);
        int32_t E = 0;
        bool LastLight = false;
        for (int32_t U = S->Count() - 1; U >= 0 && S->Count() > 1; --U) {
          if (Cut.New && Cut.New->Count() > S->Count()) break;
          if (!FacesNoStrongerEnemy(*S, R.UID)) break;
          if (LastLight && E > S->Count() / 3) break;
          if (U >= S->Count()) continue;
          TUnit* Unit = S->Get(U);
          const bool Light = Unit->IsFamilySetC();
          if (Cut.Move(Unit)) {
            LastLight = Light;
            if (Light) ++E;
          }
        }
        Cut.Finish();
        Cut.LogCreated("Combat Fleet created:");
      }
    }
  } catch (const std::exception& E) {
    Log({"TAIEngine.ManageFleetsComposition", "Exception caught:", std::string(E.what()) + " " + Step}, sevError, true,
        false, 0);
    return false;
  }
  AILog({"Ended ManageFleetsComposition", aistep::ElapsedMs(), "ms"});
  return true;
}
