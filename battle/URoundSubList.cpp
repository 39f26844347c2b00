// Which elements fight in a round: the pool of the engaged stacks, the terrain each stack
// fights on, and the round sub-list, a weighted draw over the pool limited per faction by a
// frontage that depends on the terrain, the posture, the commanding leader and the stack's
// commitment, with each committed element's rate of fire and initiative for the round.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "battle/UBattleEngine.h"
#include "battle/UPositionBag.h"
#include "core/UGlobProcCalendar.h"
#include "core/URounding.h"
#include "core/USettings.h"
#include "database/UAbiDef.h"
#include "database/UFactionDef.h"
#include "database/UModel.h"
#include "database/URegionDefs.h"
#include "database/UTerrainDef.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "forces/UPowerMemo.h"
#include "forces/USubUnit.h"
#include "forces/USubUnitRules.h"
#include "forces/UUnit.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "regions/UStructures.h"
#include "regions/UWorld.h"

namespace {

// Families that weigh 1 in the draw and wait in the secondary bag: leaders, staff and the
// trains of an army.
bool IsSecondaryFamily(int32_t Family) {
  return Family == 0 || Family == 11 || Family == 12 || Family == 73 || Family == 74;
}

constexpr int32_t MaxDrawWeight = 255;
constexpr int32_t LineLeaderPoints = 25, SupportLeaderPoints = 10;

// Frontage used and elements committed by one faction this round.
struct TFrontage {
  int32_t LineUsed = 0, SupportUsed = 0, LineCommitted = 0, SupportCommitted = 0;
};

const TTerrainDef* TerrainOf(int32_t UID) { return TerrainDefs ? TerrainDefs->Get(UID) : nullptr; }

// The share of the frontage quota a group may fill, from its commanding leader's abilities.
int32_t GroupCommitment(TGroup* G) {
  int32_t Commitment = 0;
  bool Found = false;
  auto Look = [&](TSubUnit* Leader) {
    if (!Leader) return;
    std::vector<TAbiSubU*> List;
    Leader->GetAbilities(abaLeader, 0, &List, true);
    for (TAbiSubU* A : List) {
      int32_t V = A->Definition->GetParam(G->Posture == 0 ? 15 : 16);
      if (V == 0 || V == 100) continue;
      V += 5 * (A->EffLevel - 1);
      Found = true;
      if (V > Commitment) Commitment = V;
    }
  };
  TFaction* F = G->GetFaction();
  TRegion* View = F ? F->Regions.Fetch(G->StartSubSpace, false) : nullptr;
  if (View) Look(View->GetBestLeaderByAbi(G->GetKind()));
  if (!Found) Look(G->GetLeader());
  return Found ? Commitment : 100;
}

}  // namespace

void TBattleEngine::CollectSubUnits(const std::vector<TGroup*>& Groups, std::vector<TSubUnit*>& SubUnits,
                                    bool ResetRound, bool FirstRound) {
  SubUnits.clear();
  for (TGroup* G : Groups) {
    if (FirstRound) G->Routed = 0;
    G->ListAllSubUnits();
    for (TSubUnit* E : G->AllSubUnits) {
      SubUnits.push_back(E);
      if (ResetRound) {
        E->ActionCount = 0;
        E->RoundMark = 0;
      }
      if (FirstRound) {
        E->NoActionMark = 0;
        E->BattleMark = 0;
      }
    }
  }
}

const TTerrainDef* TBattleEngine::SetBattlegroundTerrain(TRegionCmn* RegionCmn, const std::vector<TGroup*>& Groups) {
  const TRegionDefs* Defs = GetRegionDefs();
  const int32_t R = RegionCmn ? RegionCmn->UID : FRegionUID;
  const TTerrainDef* Own = Defs && R >= 0 && R < Defs->Count() ? Defs->GetTerrainDef(R) : nullptr;
  const int32_t OwnUID = Own ? Own->UID : -1;
  const TTerrainDefs* Terrains = TerrainDefs;
  for (TGroup* G : Groups) {
    G->BattleTerrain = OwnUID;
    G->BattleCrossing = -1;
    const int32_t State = G->GetAttackTargetState();
    if (State == 7 && Defs) {
      const TTerrainDef* Crossing = Defs->GetCrossing(G->PrevSubSpace, G->StartSubSpace);
      G->BattleCrossing = Crossing ? Crossing->UID : -1;
    }
    if (State == 8) {
      if (Terrains && Terrains->BeachTerrain) G->BattleTerrain = Terrains->BeachTerrain->UID;
      else Log({"TBattleEngine.SetBattlegroundTerrain", "No beach terrain for", G->GetName()}, sevError, true, false, 0);
      continue;
    }
    TFaction* F = G->GetFaction();
    TRegion* View = F ? F->Regions.Fetch(G->StartSubSpace, true) : nullptr;
    if (!View || G->InCS != 1 || G->Posture == 0) continue;
    const TStructure* Fort = View->GetFort();
    const TStructure* City = View->GetCity();
    if (Fort && Fort->IsCompleted()) {
      if (Terrains && Terrains->FortTerrain) G->BattleTerrain = Terrains->FortTerrain->UID;
    } else if (City && City->IsCompleted()) {
      if (Terrains && Terrains->CityTerrain) G->BattleTerrain = Terrains->CityTerrain->UID;
    }
  }
  return Own;
}

const TTerrainDef* TBattleEngine::PickBattlegroundTerrain(TGroup* Attacker, TGroup* Defender) {
  const TTerrainDefs* T = TerrainDefs;
  if (!T) return nullptr;
  auto Either = [&](const TTerrainDef* Special) {
    return Special && ((Attacker && Attacker->BattleTerrain == Special->UID) ||
                       (Defender && Defender->BattleTerrain == Special->UID));
  };
  if (Either(T->FortTerrain)) return T->FortTerrain;
  if (Either(T->CityTerrain)) return T->CityTerrain;
  if (Either(T->BeachTerrain)) return T->BeachTerrain;
  return Defender ? TerrainOf(Defender->BattleTerrain) : nullptr;
}

void TBattleEngine::GetRoundSubList(const std::vector<TFaction*>& Factions, const std::vector<TSubUnit*>& Pool,
                                    std::vector<TSubUnit*>& RoundList, std::vector<TSUBattleInfos>& InfoList,
                                    const TTerrainDef* RegionTerrain, int32_t RegionUID, int32_t Round,
                                    int32_t Weather, int32_t Range) {
  RoundList.clear();
  InfoList.clear();
  // Step 1: the factions' frontage and their guard commitment.
  std::unordered_map<const TFaction*, TFrontage> Fronts;
  for (TFaction* F : Factions) {
    Fronts[F] = TFrontage();
    if (F->CommitState == 0) F->CommitState = F->CheckCommitGuard(RegionUID) ? 1 : 0;
    else if (F->CommitState == 1) F->AddCommitRounds(RegionUID, 1, false);
  }
  BattleLog({"GetRound SubList", static_cast<int32_t>(Pool.size()), "SUs can be involved during this round."}, sevReport);

  // Step 3: the draw weights, primary and secondary.
  const int32_t N = static_cast<int32_t>(Pool.size());
  TPositionBag Primary, Secondary;
  // Nothing the maximum cohesion reads changes while the weights are taken: the stacks'
  // ability walks are shared by their elements instead of repeated for each one, and no
  // stack's units change.
  TPowerMemo Memo;
  Memo.OnlyFirstUnitsLeave = true;
  std::vector<int32_t> PrimaryCopies(static_cast<size_t>(N), 0), SecondaryCopies(static_cast<size_t>(N), 0);
  // Whether an element is a guard is its model's attribute text: asked once per model.
  std::unordered_map<const TModel*, bool> Guards;
  for (int32_t P = 0; P < N; ++P) {
    TSubUnit* E = Pool[static_cast<size_t>(P)];
    const TModel* M = E->GetModel();
    TGroup* G = E->GetGroup();
    TFaction* F = E->GetFaction();
    if (!M || !G) {
      Log({"TBattleEngine.GetRoundSubList", "Element without model or stack:", E->UID}, sevError, true, false, 0);
      continue;
    }
    const bool SecondaryFamily = IsSecondaryFamily(M->Family);
    int32_t W = 1;
    if (!SecondaryFamily) {
      int32_t Cost = ImpassableCost;
      const TTerrainDef* T = TerrainOf(G->BattleTerrain);
      if (!T) T = RegionTerrain;
      if (M->MoveType < 0 || M->MoveType >= MoveTypeCount)
        Log({"TBattleEngine.GetRoundSubList", "Erroneous MoveType:", M->MoveType, "of", E->GetName()}, sevError, true,
            false, 0);
      else if (T)
        Cost = T->GetDayCost(Weather, M->MoveType);
      W = std::max(1, RoundHalfEven(std::max(1, 20 - Cost) * E->Hits / 10.0));
      if (rulCohesion) W = RoundHalfEven(E->GetCohesionPerc(Memo) * W / 100.0);
      W = std::max(1, W);
    }
    if (E->RoundMark2 != 0) W = RoundHalfEven(200 * W / 100.0);
    if (E->BattleMark != 0) W = RoundHalfEven(50 * W / 100.0);
    const auto [GuardIt, NewModel] = Guards.try_emplace(M, false);
    if (NewModel) GuardIt->second = E->HasAttribute("*guard*");
    const bool Guard = GuardIt->second;
    if (Guard && F && F->CommitState == 1) W = RoundHalfEven(F->CommitValue * W / 100.0);
    W = std::min(W, MaxDrawWeight);
    const bool ToSecondary = SecondaryFamily || (Guard && F && F->CommitState == 0) || E->BattleMark != 0 ||
                             E->GetCohesion() == 0;
    (ToSecondary ? SecondaryCopies : PrimaryCopies)[static_cast<size_t>(P)] = std::max(0, W);
    E->RoundMark2 = 0;
  }
  Primary.Assign(PrimaryCopies);
  Secondary.Assign(SecondaryCopies);

  // Step 4: every group's commitment.
  std::unordered_map<const TGroup*, int32_t> Commitment;
  if (TRegionCmns* Cmns = FWorld.RegionCmns.get(); Cmns && RegionUID >= 0 && RegionUID < Cmns->Count())
    for (TGroup* G : Cmns->Get(RegionUID)->Groups) Commitment[G] = GroupCommitment(G);

  // Step 5: the draw, within each faction's frontage.
  const TRegionDefs* Defs = GetRegionDefs();
  const bool Land = Defs && RegionUID >= 0 && RegionUID < Defs->Count() && Defs->IsLand(RegionUID);
  struct TUnitCommits {
    TUnit* Unit;
    TFaction* Faction;
    int32_t Elements;
  };
  std::vector<TUnitCommits> Commits;
  std::unordered_map<const TUnit*, size_t> CommitIndex;
  while (Primary.Total() > 0) {
    const int32_t P = Primary.Draw(true);
    if (Primary.Total() == 0 && Secondary.Total() > 0) Primary.Set(Secondary.Draw(true), 1);
    TSubUnit* S = Pool[static_cast<size_t>(P)];
    TGroup* G = S->GetGroup();
    TFaction* F = S->GetFaction();
    const TModel* M = S->GetModel();
    const TTerrainDef* T = G ? TerrainOf(G->BattleTerrain) : nullptr;
    if (!G || !F || !M || !T) {
      Log({"TBattleEngine.GetRoundSubList", "Element without stack, faction, model or terrain:", S->UID}, sevError,
          true, false, 0);
      continue;
    }
    const bool Support = S->IsSupport();
    const bool Moves = M->MoveType >= 0 && M->MoveType < MoveTypeCount;
    int32_t Cost = Moves ? S->GetTerrainDayCost(G->BattleTerrain, Weather) : ImpassableCost;
    if ((Land && M->Kind == 0) || (!Land && M->Kind == 2)) Cost = std::min(Cost, DaysPerTurn);
    if (G->Posture == 0)
      Cost = (Support ? T->GetSupportUnitsOffCost(Weather) : T->GetCombatUnitsOffCost(Weather)) * Cost / 100;
    int32_t Quota = Support ? T->GetSupportUnitsQuota(Weather) : T->GetCombatUnitsQuota(Weather);
    if (T->IsOpenTerrain())
      if (TSubUnit* L = G->GetLeader()) {
        const int32_t Points = Support ? SupportLeaderPoints : LineLeaderPoints;
        const int32_t Rating = G->Posture == 0 ? L->GetOffensive() : L->GetDefensive();
        Quota += L->GetLeaderRank() * Points + Rating * Points;
      }
    const auto C = Commitment.find(G);
    Quota = RoundHalfEven(Quota * (C == Commitment.end() ? 100 : C->second) / 100.0);
    TFrontage& Front = Fronts[F];
    bool Committed = false;
    if (Support) {
      const bool FirstOnly = S->IsLeader() || M->SubType == 5;
      if ((!FirstOnly || Front.SupportUsed <= 0) && Front.SupportUsed + Cost <= Quota) {
        Front.SupportUsed += Cost;
        ++Front.SupportCommitted;
        Committed = true;
      }
    } else if (Front.LineUsed + Cost <= Quota) {
      Front.LineUsed += Cost;
      ++Front.LineCommitted;
      Committed = true;
    }
    if (!Committed) continue;
    RoundList.push_back(S);
    S->RoundMark2 = 1;
    TUnit* U = S->GetUnit();
    const auto [It, First] = CommitIndex.try_emplace(U, Commits.size());
    if (First) Commits.push_back({U, F, 0});
    ++Commits[It->second].Elements;
  }
  // Every log's entry of each unit, in the order its first element was committed, with the
  // commitments of its elements: the unit entries take the units as they stand, and nothing
  // changes them while the draw goes on, nor while the logs take them in turn (the entry is
  // made once for all of them).
  for (const TUnitCommits& C : Commits) {
    std::optional<TBattleLogUnitInfo> Made;
    for (TFaction* Other : Factions) {
      Other->BattleSummary.DetailedLog.AddUnitEntry(C.Unit, Round, Other == C.Faction, Made);
      Other->BattleSummary.DetailedLog.AddUnitCount(C.Unit, Round, Other == C.Faction, 9, C.Elements);
    }
  }

  if (FullDebug)
    for (TFaction* F : Factions) {
      const TFrontage& Front = Fronts[F];
      BattleLog({"Round:", Round, F->GetName(), "is committing", Front.LineCommitted, "Lines SUs and",
                 Front.SupportCommitted, "Supports SUs"});
    }

  // Step 7: rate of fire and initiative of every committed element. The quality check of a
  // worn element reads its maximum cohesion: nothing the readings read changes in this step
  // (no experience, element or unit gained or lost), so the stacks' and units' cohesion
  // abilities are walked once for all the elements instead of once for each.
  std::optional<forcesrules::TCohesionWalk> CohesionWalk;
  if (!PlainCohesionReads) CohesionWalk.emplace();
  const int32_t OwnTerrain = RegionTerrain ? RegionTerrain->UID : -1;
  InfoList.reserve(RoundList.size());
  for (TSubUnit* S : RoundList) {
    TGroup* G = S->GetGroup();
    TFaction* F = S->GetFaction();
    TSUBattleInfos Info;
    TBattleBonusAbiDesc* Bonus = G->GetBattleBonuses(OwnTerrain, S, nullptr);
    int32_t Penalty = G->GetCommandPenalty();
    if (G->GetLeader() && !G->IsActivated() && G->Posture != 2) {
      TRegion* View = F ? F->Regions.Fetch(G->StartSubSpace, false) : nullptr;
      Penalty = std::max(Penalty, 100 - (View ? View->Control : 0));
    }
    Penalty = std::min(Penalty, ldrMaxStackCmdPenalty);

    int32_t ROF = S->GetROF(Range) + (Bonus ? BonusROF(*Bonus) : 0);
    if (Penalty > 0 && Dice(100) <= Penalty) --ROF;
    if (!S->TQCheck()) {
      --ROF;
      if (F) ++F->BattleSummary.TQFailedOwn;
      if (G->TargetFactionUID != -1)
        if (TFaction* Opp = G->GetFightAgainstFaction()) ++Opp->BattleSummary.TQFailedOpp;
    }
    Info.RoundROF = std::max(1, ROF);

    float I = static_cast<float>(S->GetInitiative(Range) + (Bonus ? BonusInit(*Bonus) : 0));
    if (Round == 0) {
      int32_t Counter = 0;
      if (G->TargetFactionUID != -1) {
        if (TGroup* T = G->GetTargetGroup()) Counter = T->SurpriseDefence;
      } else {
        Log({"No counter surprise calculated while checking", G->GetName()}, sevReport, true, false, 0);
      }
      const int32_t Surprise = G->Surprise;
      if (Surprise > Counter) {
        I = 150 * I / 100;
        if (FullDebug) BattleLog({"Surprising/Ambushing enemy", S->GetName(), "initiative:", RoundHalfEven(I)});
      } else if (Surprise < 0 && G->HasSpecOrder(8)) {
        I = 75 * I / 100;
        if (FullDebug) BattleLog({"Failed to ambush enemy", S->GetName(), "initiative:", RoundHalfEven(I)});
      } else if (Surprise > 0 && FullDebug) {
        BattleLog({"Not enough surprise for group", G->UID, G->GetName(), "Surprise %:", Surprise,
                   "against CounterSurp of (%):", Counter});
      }
    }
    if (Penalty > 0 && Dice(100) <= Penalty) I = (100 - Penalty) * I / 100;
    I = std::min(15.0f, std::max(3.0f, I));
    Info.RoundInitiative = RoundHalfEven(I);
    if (FullDebug) {
      const TFactionDef* D = F ? F->GetFactionDef() : nullptr;
      const TModel* M = S->GetModel();
      const TTerrainDef* T = TerrainOf(G->BattleTerrain);
      BattleLog({D ? D->FactionTag : std::string(), S->UID, S->GetName(), M && M->IsSupport ? "[Support]" : "[Line]",
                 "Round ROF:", Info.RoundROF, "Round Initiative:", Info.RoundInitiative, "BattleGround:",
                 T ? T->Name : std::string()});
    }
    InfoList.push_back(Info);
  }
}
