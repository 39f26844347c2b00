// The upkeep phases of a hosted turn: the cohesion regained each day and the completion of
// units under construction, the entrenchment paid for with points at the end of the turn,
// the yearly dismissal of automatically raised units, and the draw of the next turn's weather.
#include <algorithm>
#include <cmath>
#include <exception>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "control/UGameSim.h"
#include "control/UWeather.h"
#include "core/UGlobProcCalendar.h"
#include "core/ULocalize.h"
#include "core/UProfiler.h"
#include "core/URandomBag.h"
#include "core/URounding.h"
#include "core/USettings.h"
#include "database/UAbiDef.h"
#include "database/UArea.h"
#include "database/UModel.h"
#include "database/URegionDef.h"
#include "database/URegionDefs.h"
#include "database/UUnitDef.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "forces/UStackCohesion.h"
#include "forces/USubUnit.h"
#include "forces/UUnit.h"
#include "host/UHost.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "regions/UWorld.h"

namespace {

// Entrenchment: new points lose 2 % to the weather and 1 % to the terrain, except on these
// terrains; a group inside the structure buys no level above 1 here; a group's weight in the
// draw is its hits / 10, at most 256 copies.
constexpr int32_t WeatherTrimPerc = 2, TerrainTrimPerc = 1, MaxStructTrenchLevel = 1;
constexpr int32_t UntrimmedTerrains[] = {0, 5, 29, 32};
// Dismissal: unsupplied and enemy-dominated factors, the home garrison's factor and size, and
// the leader's reduction per point of ability above 1 (ability kind 13 of a leader).
constexpr int32_t UnsuppliedDismissPerc = 125, EnemyAreaDismissPerc = 125, HomeGarrisonPerc = 0;
constexpr int32_t HomeGarrisonUnits = 2, LeaderReductionPerPoint = 5;
constexpr int32_t DismissAbilityScope = 3, DismissAbilityKind = 13;

// Falls back to the number as text when the map is not loaded, the index is out of range or the
// region has no definition, so log lines and messages still have something to print.
std::string RegionNameOf(int32_t R) {
  const TRegionDefs* Map = GetRegionDefs();
  const TRegionDef* D = Map && R >= 0 && R < Map->Count() ? Map->Get(R) : nullptr;
  return D ? D->Name : std::to_string(R);
}

// Gives -1 for a region without a definition. That value is not in UntrimmedTerrains, so the
// terrain trim of UpdateEntrenchments applies to such a region.
int32_t TerrainOf(int32_t R) {
  const TRegionDefs* Map = GetRegionDefs();
  const TRegionDef* D = Map && R >= 0 && R < Map->Count() ? Map->Get(R) : nullptr;
  return D ? D->GetTerrainType() : -1;
}

// The one sub-type, 2, that CheckAutoDismiss counts when it decides whether a group is small
// enough to be a home garrison.
TCodeSet GarrisonSubTypes() {
  TCodeSet S;
  S.set(2);
  return S;
}

// The division is in whole numbers: 1,999 hits give a weight of 199, and fewer than 10 hits give
// 0. The cap keeps one huge group from flooding the bag.
int32_t TrenchWeight(TGroup* G) { return std::min(G->GetTotalHits(false) / 10, RandomBagMaxCopies); }

// The two scratch pools of one faction while its region is processed.
struct TTrenchScratch {
  // Borrowed, not owned. Records are matched by the faction's UID, so a faction has one record per
  // region however many groups it has there.
  TFaction* Faction = nullptr;
  // Rgn collects the points of groups in the open, Struct those of groups in a city or harbor. The
  // two are kept apart because they pay for levels from separate pools.
  int32_t Rgn = 0, Struct = 0;
};

}  // namespace

// ---- daily cohesion --------------------------------------------------------------------------

bool THost::UpdateDailyCohesion() {
  // An exception anywhere ends the phase for the remaining factions too. It is logged and reported
  // as false, and changes already made to earlier groups stay.
  try {
    HostLog({"Starting UpdateDailyCohesion"}, 0, true);
    for (TFaction* F : FactionsOf(Game.World())) {
      // The walk runs backwards because KillGroup below can take the current group out of the
      // list. The index is tested again in the body in case the list has shrunk by more than that.
      for (int32_t I = F->Groups.Count() - 1; I >= 0; --I) {
        if (I >= F->Groups.Count()) continue;
        TGroup* G = F->Groups.Get(I);
        // These conditions guard the cohesion part alone. The construction check further down also
        // runs for moving groups and when the cohesion rule is off.
        if (rulCohesion && G->GetSupplyStatus() != 2 && !G->IsMoving()) {
          // Each element's maximum and recovery share the walk of the stack's cohesion
          // abilities: only the elements' cohesion changes in this loop.
          forcesrules::TStackCohesion Walk(*G);
          for (const auto& U : *G) {
            if (!U->IsSupplied()) continue;
            // Walk keeps the current unit and element as state, and MaxCohesion and Recovery
            // answer for them. Unit has to be called before the unit's elements, and Element
            // before either question.
            Walk.Unit(*U);
            for (const auto& E : *U) {
              Walk.Element(*E);
              const int32_t Max = Walk.MaxCohesion();
              // An element already at or above its maximum is skipped, so this loop does not pull
              // down cohesion that exceeds the maximum.
              if (E->GetCohesion() >= Max) continue;
              // Recovery is in hundredths of a point: a recovery of 250 hands 2.5 to RandomRound,
              // which turns it into a whole gain. The cap on the next line then applies, so an
              // element at 79 with a maximum of 80 and a gain of 3 ends at 80.
              const int32_t Gain = RandomRound(Walk.Recovery(Max) / 100.0);
              E->SetCohesion(std::min(Max, E->GetCohesion() + Gain));
            }
          }
        }
        bool Killed = false;
        // Backwards again, since finished units may be removed on the way. Killed stops the loop
        // once the group itself is gone, because G must not be touched after KillGroup.
        for (int32_t K = G->Count() - 1; K >= 0 && !Killed; --K) {
          if (K >= G->Count()) continue;
          TUnit* U = G->Get(K);
          if (!U->CheckConstructionEnd()) continue;
          const TUnitDef* D = U->GetUnitDef();
          const int32_t Region = G->StartSubSpace;
          // A unit with this attribute does not stay on the map. It turns into replacements, one
          // for each element that has a model, in the pool of that model's nation and family: four
          // such elements add four.
          if (D && D->HasAttribute("*RPLWhenBuilt*")) {
            for (const auto& E : *U)
              if (const TModel* M = E->GetModel()) F->ChangeRemplNumber(M->NationTag, M->Family, true, 1);
            // Posted before the removal, because the message still reads the unit's name and
            // element count and U is freed on the next line.
            F->Events.MakeCategoryMessageEvent(GetLocalString("strUnitConvertRPL"), Region, 3, U->GetName(),
                                               RegionNameOf(Region), std::to_string(U->Count()), "");
            G->RemoveAndFreeUnit(U);
            if (G->Count() == 0) {
              F->KillGroup(G, true);
              Killed = true;
            } else {
              G->Update(4);
            }
          } else {
            if (U->GetSubTypeCached() == 6) F->Events.MakeUnitBuiltEvent(U->GetName(), Region);
            else F->Events.MakeUnitTrainedEvent(U->GetName(), Region);
            // The posture belongs to the group, so one finished unit sets it for the whole stack.
            G->SetPosture(1);
          }
        }
      }
    }
    HostLog({"Ending UpdateDailyCohesion"}, 0, true);
    return true;
  } catch (const std::exception& E) {
    Log({"THost.UpdateDailyCohesion", "Exception caught:", E.what()}, sevError);
    return false;
  }
}

// ---- entrenchment ----------------------------------------------------------------------------

bool THost::UpdateEntrenchments() {
  // With the rule switched off the phase counts as done, not as failed.
  if (!rulNewTrench) return true;
  // Declared outside the try block so that the handler can log which region or view was being
  // worked on.
  std::string Progress;
  try {
    HostLog({"Starting UpdateEntrenchments"});
    TWorld& W = Game.World();
    TRegionCmns* Cmns = W.RegionCmns.get();
    std::vector<TTrenchScratch> Present;
    for (int32_t R = 0; Cmns && R < Cmns->Count(); ++R) {
      TRegionCmn* C = Cmns->Fetch(R);
      if (!C) continue;
      const std::string RName = RegionNameOf(R);
      Progress = "Region " + std::to_string(R);
      // Collection: every land group's points into its faction's scratch pools.
      Present.clear();
      // A copy of the pointer list, so the loop does not depend on C->Groups staying unchanged
      // while it runs.
      const std::vector<TGroup*> Groups = C->Groups;
      for (TGroup* G : Groups) {
        if (G->GetKind() != 0) continue;
        TFaction* F = G->GetFaction();
        if (!F) continue;
        HostLog({"CollectEntrenchmentPts in ", RName, " : ", G->GetName(), "(", G->UID, ") from ", F->GetName()});
        auto It = std::find_if(Present.begin(), Present.end(),
                               [&](const TTrenchScratch& S) { return S.Faction->UID == F->UID; });
        if (It == Present.end()) {
          Present.push_back({F, 0, 0});
          // push_back may move the vector's storage and leave It dangling, so the iterator is
          // taken afresh from the end.
          It = Present.end() - 1;
        }
        HostLog({"Begin GetEntrenchPts with ", G->GetName()});
        HostLog({"TempRgnEntrenchPts = ", It->Rgn});
        HostLog({"TempStructEntrenchPts = ", It->Struct});
        if (G->IsInCityOrHarbor()) It->Struct += G->GetEntrenchBonusSum();
        else It->Rgn += G->GetEntrenchBonusSum();
        HostLog({"End GetEntrenchPts with ", G->GetName()});
        HostLog({"TempRgnEntrenchPts = ", It->Rgn});
        HostLog({"TempStructEntrenchPts = ", It->Struct});
      }
      // Accumulation: the pools decay with the weather, the trimmed new points join them.
      const int32_t Terrain = TerrainOf(R);
      const bool TerrainTrim = std::find(std::begin(UntrimmedTerrains), std::end(UntrimmedTerrains), Terrain) ==
                               std::end(UntrimmedTerrains);
      for (TTrenchScratch& S : Present) {
        TFaction* F = S.Faction;
        TRegion* V = F->Regions.Fetch(R, true);
        if (!V) continue;
        HostLog({"Before Decay in ", RName, ", ", F->GetName(), " has "});
        HostLog({"EntrenchPtsStruct = ", V->EntrenchPtsStruct});
        HostLog({"EntrenchPts     = ", V->EntrenchPts});
        // The old pool decays before the new points are added, so this turn's points face their
        // first decay next turn. Until then they lose just the trims below.
        V->DecayEntrenchment();
        HostLog({"After Decay, EntrenchPtsStruct reduced to ", V->EntrenchPtsStruct});
        HostLog({"After Decay, EntrenchPts reduced to ", V->EntrenchPts});
        // The terrain trim works on what the weather trim leaves. Of 200 new points the weather
        // takes 4, leaving 196; the terrain then takes 1.96, rounded to 2, leaving 194. Small sums
        // escape: 24 points would lose 0.48, which rounds to 0.
        S.Rgn -= RoundHalfEven(S.Rgn * WeatherTrimPerc / 100.0);
        S.Struct -= RoundHalfEven(S.Struct * WeatherTrimPerc / 100.0);
        HostLog({"After Weather, TempRgnEntrenchPts reduced to ", S.Rgn});
        HostLog({"After Weather, TempStructEntrenchPts reduced to ", S.Struct});
        if (TerrainTrim) {
          S.Rgn -= RoundHalfEven(S.Rgn * TerrainTrimPerc / 100.0);
          S.Struct -= RoundHalfEven(S.Struct * TerrainTrimPerc / 100.0);
          HostLog({"After Terrrain, TempRgnEntrenchPts reduced to ", S.Rgn});
          HostLog({"After Terrrain, TempStructEntrenchPts reduced to ", S.Struct});
        }
        HostLog({"Region.EntrenchPts in ", RName, " for ", F->GetName(), " = ", V->EntrenchPts, " + ", S.Rgn});
        HostLog({"Region.EntrenchPtsStruct in ", RName, " for ", F->GetName(), " = ", V->EntrenchPtsStruct, " + ",
                 S.Struct});
        V->SetEntrenchPts(V->EntrenchPts + S.Rgn);
        V->SetEntrenchPtsStruct(V->EntrenchPtsStruct + S.Struct);
        HostLog({"Region.EntrenchPts = ", V->EntrenchPts});
        HostLog({"Region.EntrenchPtsStruct = ", V->EntrenchPtsStruct});
        S.Rgn = 0;
        S.Struct = 0;
      }
      // Trench levels: upkeep first, then purchases, groups drawn by their hits.
      for (TTrenchScratch& S : Present) {
        TFaction* F = S.Faction;
        TRegion* V = F->Regions.Fetch(R, true);
        if (!V) continue;
        TRandomBag Bag;
        // The flags tell "no group seen yet" from a real level of 0, so the first group sets both
        // minimum and maximum. With no group on a side both stay 0 and that side counts as level.
        bool AnyIn = false, AnyOut = false;
        int32_t MaxIn = 0, MinIn = 0, MaxOut = 0, MinOut = 0;
        // Run once before each of the two loops. The first loop may draw the bag down, so without
        // the second call groups could miss their chance to buy a level.
        auto Fill = [&]() {
          Bag.Clear();
          for (TGroup* G : V->RegionGroups)
            if (G->GetKind() == 0) Bag.Add(G->UID, TrenchWeight(G), false);
        };
        for (TGroup* G : V->RegionGroups) {
          if (G->GetKind() != 0) continue;
          const int32_t L = G->Entrenchment;
          if (G->IsInCityOrHarbor()) {
            MaxIn = AnyIn ? std::max(MaxIn, L) : L;
            MinIn = AnyIn ? std::min(MinIn, L) : L;
            AnyIn = true;
          } else {
            MaxOut = AnyOut ? std::max(MaxOut, L) : L;
            MinOut = AnyOut ? std::min(MinOut, L) : L;
            AnyOut = true;
          }
        }
        Fill();
        // Taken before upkeep and not refreshed. If the groups outside stand at 1, 3 and 3, only
        // those below 3 may buy a level this turn; if they all stand at 2, each may buy, even
        // after one has lost a level in the upkeep loop.
        const bool AllSameOut = MaxOut == MinOut, AllSameIn = MaxIn == MinIn;
        HostLog({"Rgn trench level Min : ", MinOut, " Max : ", MaxOut});
        HostLog({"Struct trench level Min : ", MinIn, " Max : ", MaxIn});
        // Either pool keeps the loops going, because the next group drawn may pay from the one or
        // the other.
        auto PoolsLeft = [&]() { return V->EntrenchPts > 0 || V->EntrenchPtsStruct > 0; };
        HostLog({"--Loss trench Level--"});
        while (Bag.Count() > 0 && PoolsLeft()) {
          const int32_t UID = Bag.Draw(true, true);
          TGroup* G = V->GetGroupByUID(F->UID, UID);
          if (!G) continue;
          const int32_t L = G->Entrenchment;
          // Upkeep grows with the triangular number of the level: 100 hits at level 3 cost 100 * 3
          // * 4 / 2 = 600 points, and level 0 costs nothing. Multiplying before dividing keeps the
          // result exact.
          const int32_t Cost = G->GetTotalHits(false) * L * (L + 1) / 2;
          HostLog({F->GetName(), " - ", G->GetName(), " has ", Cost, " of TrenchConsumption and ", RName, " has "});
          HostLog({"EntrenchPts = ", V->EntrenchPts});
          HostLog({"EntrenchPtsStruct = ", V->EntrenchPtsStruct});
          if (G->IsInCityOrHarbor()) {
            // A group that cannot pay in full loses one level and pays nothing, so the points stay
            // for the groups drawn after it.
            if (V->EntrenchPtsStruct - Cost < 0) {
              G->AddEntrenchment(-1);
              HostLog({G->GetName(), " from ", F->GetName(), " has lost a level in a structure of ", RName});
            } else {
              V->SetEntrenchPtsStruct(V->EntrenchPtsStruct - Cost);
            }
          } else if (V->EntrenchPts - Cost < 0) {
            G->AddEntrenchment(-1);
            HostLog({G->GetName(), " from ", F->GetName(), " has lost a level in ", RName});
          } else {
            V->SetEntrenchPts(V->EntrenchPts - Cost);
          }
        }
        HostLog({"--Gain trench Level--"});
        Fill();
        while (Bag.Count() > 0 && PoolsLeft()) {
          const int32_t UID = Bag.Draw(true, true);
          TGroup* G = V->GetGroupByUID(F->UID, UID);
          if (!G) continue;
          const int32_t L = G->Entrenchment;
          // The price is the upkeep of the next level plus one point per hit. For 100 hits going
          // from level 1 to 2 that is 100 * (2 * 3 / 2 + 1) = 400, of which 300 equals the upkeep
          // of level 2.
          const int32_t Cost = G->GetTotalHits(false) * ((L + 1) * (L + 2) / 2 + 1);
          const bool Inside = G->IsInCityOrHarbor();
          HostLog({G->GetName(), " has ", L, " trench level"});
          HostLog({Inside ? "In a Structure " : "Out of Structure "});
          HostLog({"TrenchConsumption for next level = ", Cost, " pts"});
          HostLog({"Region.EntrenchPts = ", V->EntrenchPts, " pts"});
          HostLog({"Region.EntrenchPtsStruct  = ", V->EntrenchPtsStruct, " pts"});
          if (Inside) {
            // A group that is too expensive is passed over without ending the loop, since a
            // smaller one drawn later may still afford its level.
            if (V->EntrenchPtsStruct < Cost) continue;
            // Levels must be even before anybody goes higher: when they differ, only groups below
            // the highest one may buy. Nothing is paid when the test fails.
            if (L < MaxStructTrenchLevel && (AllSameIn || L < MaxIn)) {
              G->AddEntrenchment(1);
              V->SetEntrenchPtsStruct(V->EntrenchPtsStruct - Cost);
              HostLog({G->GetName(), " from ", F->GetName(), " gain a level in a structure of ", RName});
            }
            HostLog({RName, " Region.EntrenchPtsStruct has now : ", V->EntrenchPtsStruct, " pts"});
          } else {
            if (V->EntrenchPts < Cost) continue;
            // The same catch-up rule as inside a structure, but without an upper level set here.
            if (AllSameOut || L < MaxOut) {
              G->AddEntrenchment(1);
              V->SetEntrenchPts(V->EntrenchPts - Cost);
              HostLog({G->GetName(), " from ", F->GetName(), " gain a level in ", RName});
            }
            HostLog({RName, " Region.EntrenchPts has now : ", V->EntrenchPts, " pts"});
          }
        }
      }
      Present.clear();
    }
    // The views the faction's groups left decay alone.
    for (TFaction* F : FactionsOf(W))
      for (int32_t K = 0; K < F->Regions.Count(); ++K) {
        TRegion* V = F->Regions.Get(K);
        Progress = "DecayEmptyRegion " + F->GetName() + " " + std::to_string(V->UID);
        // The test for an empty group list keeps a view that the region loop already decayed from
        // decaying twice in one turn.
        if (V->RegionGroups.empty() && V->EntrenchPts != 0) V->DecayEntrenchment();
      }
    HostLog({"Ending UpdateEntrenchments"});
    return true;
  } catch (const std::exception& E) {
    Log({"THost.UpdateEntrenchments", "Exception caught:", E.what(), Progress}, sevError);
    return false;
  }
}

// ---- yearly dismissal -------------------------------------------------------------------------

bool THost::CheckAutoDismiss() {
  TWorld& W = Game.World();
  // A world that gives 0 turns per year counts as having 12, and the lower bound of 1 keeps the
  // remainder below from dividing by zero. With 12 turns a year, turn 24 runs the check and turn
  // 25 does not.
  const int32_t PerYear = std::max(1, W.GetTurnsPerYear() == 0 ? 12 : W.GetTurnsPerYear());
  if (W.TurnNumber % PerYear != 0) return true;
  std::string Progress;
  try {
    HostLog({"Starting CheckAutoDismiss"});
    TRegionCmns* Cmns = W.RegionCmns.get();
    for (TFaction* F : FactionsOf(W)) {
      // Area UID -> enemy VP cities above friendly ones; kept for this faction only.
      std::map<int32_t, bool> EnemyDominated;
      F->BuildUnitList(0, -1);
      // The loop works on its own copy of the list. A unit is freed only in its own pass, so the
      // pointers still to be visited stay valid.
      const std::vector<TUnit*> Units = F->UnitList;
      for (int32_t I = static_cast<int32_t>(Units.size()) - 1; I >= 0; --I) {
        TUnit* U = Units[static_cast<size_t>(I)];
        TGroup* G = U->GetGroup();
        if (!G) continue;
        Progress = std::to_string(U->UID) + " " + U->GetName() + " | Check";
        if (U->HasLeader()) continue;
        const int32_t Percent = F->GetAutoRaiseDismiss(U->UnitType);
        if (Percent <= 0) continue;
        double P = Percent;
        // The factors multiply: a base of 40 becomes 50 when unsupplied, and 62.5 if the unit's
        // area is enemy-dominated as well.
        if (!U->IsSupplied()) P = P * UnsuppliedDismissPerc / 100.0;
        const TUnitDef* D = U->GetUnitDef();
        if (D && D->Area != -1 && Cmns && Areas) {
          // The city lists are built once per area and faction, and later units of the same area
          // reuse the answer. Equal numbers of cities do not count as domination.
          auto It = EnemyDominated.find(D->Area);
          if (It == EnemyDominated.end()) {
            TIntList Friendly, Enemy;
            Cmns->GetFriendlyCitiesInArea(&Friendly, D->Area, F->UID, true);
            Cmns->GetEnemyCitiesInArea(&Enemy, D->Area, F->UID, true);
            if (FullDebug) {
              const TArea* A = Areas->Get(D->Area);
              const std::string AName = A ? A->Name : std::to_string(D->Area);
              HostLog({"Friendly VP in Area", AName, ":", Friendly.Count()});
              HostLog({"Enemy VP in Area", AName, ":", Enemy.Count()});
            }
            It = EnemyDominated.emplace(D->Area, Enemy.Count() > Friendly.Count()).first;
          }
          if (It->second) P = EnemyAreaDismissPerc * P / 100.0;
        }
        const int32_t Region = G->StartSubSpace;
        // The bounds on Region must be tested before Cmns->Get uses it. As the garrison factor is
        // 0, a match wipes out the whole percentage, including the supply and area factors above.
        if (U->IsInDefArea() && G->InCS == 1 && Cmns && Region >= 0 && Region < Cmns->Count() &&
            Cmns->Get(Region)->VP > 0 && G->CountUnitsOfSubTypes(GarrisonSubTypes(), false) <= HomeGarrisonUnits)
          P = HomeGarrisonPerc * P / 100.0;
        int32_t Reduction = 0;
        TSubUnit* Leader = G->GetLeader();
        if (Leader)
          if (TAbiSubU* A = Leader->GetBestAbility(DismissAbilityScope, DismissAbilityKind);
              A && A->Definition && A->Definition->GetParam(0) != 0) {
            // The effective level counts when it is positive, otherwise the plain level does. A
            // value of 3 gives a reduction of -10, and a value of 1 gives none.
            const int32_t Value = A->EffLevel > 0 ? A->EffLevel : A->Level;
            Reduction = -(Value - 1) * LeaderReductionPerPoint;
          }
        // The fraction is cut off before the leader's points are added, and those points are not
        // scaled by the factors: 62.5 becomes 62, and with a reduction of -10 the chance is 52. A
        // throw of 52 then dismisses the unit and 53 keeps it.
        const int32_t Chance = static_cast<int32_t>(std::trunc(P)) + Reduction;
        if (Chance < Dice(100)) continue;
        Progress = std::to_string(U->UID) + " " + U->GetName() + " | Dismiss";
        // The event and the log lines need the unit's and leader's names, so they come before the
        // unit is freed.
        F->Events.MakeUnitDismissedEvent(U->GetName(), Region);
        if (FullDebug) {
          if (Leader) HostLog({"Dismissal reduction from", Leader->GetName(), "Coefficient (%)", Reduction});
          HostLog({"Dismissing", U->GetName(), "in region", RegionNameOf(Region), "% chance:", Chance});
        }
        G->RemoveAndFreeUnit(U);
        if (G->Count() == 0) F->KillGroup(G, true);
        else G->Update(4);
        // Region was read earlier because G may be gone by now.
        if (Cmns) Cmns->Update(Region, 16);
      }
      // The list may still point to units that were just freed, so it must not outlive this
      // faction's pass.
      F->UnitList.clear();
    }
    HostLog({"Ending   CheckAutoDismiss"});
    return true;
  } catch (const std::exception& E) {
    Log({"THost.CheckAutoDismiss (FullDebug)", "Exception caught:", E.what(), Progress}, sevError);
    return false;
  }
}

// ---- the next turn's weather ------------------------------------------------------------------

bool THost::CalcWeatherPatterns() {
  try {
    HostLog({"Starting CalcWeatherPatterns"});
    // The weather belongs to TGameSim. If the hosted world is not one, the global GameSim is used
    // instead; GS is a borrowed pointer in both cases. Without a weather object the phase does
    // nothing and still succeeds.
    TGameSim* GS = dynamic_cast<TGameSim*>(&Game.World());
    if (!GS) GS = GameSim.get();
    if (GS && GS->Weather) {
      const int32_t Turn = Game.World().TurnNumber;
      // The setting picks which of the two ways of drawing the weather is used; both receive the
      // world's current turn number.
      if (SeverityDiceWeather) GS->Weather->CalcWeathers(Turn);
      else GS->Weather->CalcWeathersByBag(Turn);
    }
    HostLog({"Ending CalcWeatherPatterns"});
    return true;
  } catch (const std::exception& E) {
    Log({"THost.CalcWeatherPatterns", "Exception caught:", E.what()}, sevError);
    return false;
  }
}
