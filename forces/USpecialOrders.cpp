// Special orders of a stack: the set of active orders, the test of which orders the stack may
// use now (computed for every order at once and kept until invalidated), the rules of
// engagement allowed by its posture, the chances of forced march and ambush, the entrenchment
// figures, and the building, capture and razing of structures by the stack's own units.
#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "core/UGlobClasses.h"
#include "core/UGlobProcCalendar.h"
#include "core/ULocalize.h"
#include "core/UProfiler.h"
#include "core/URounding.h"
#include "core/USettings.h"
#include "database/UAbiDef.h"
#include "database/UModel.h"
#include "database/URegionDefs.h"
#include "database/UStrucDef.h"
#include "database/UTerrainDef.h"
#include "database/UWorldLink.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "forces/USubUnit.h"
#include "forces/UUnit.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "regions/UStructures.h"
#include "regions/UWorld.h"

namespace {

// Highest code held in SpecOrderUsable; a new order above it needs both this limit and the array
// enlarged.
constexpr int32_t HighestOrder = 34;
// Half the impassable cost: a rail or river move dearer than this is cancelled.
constexpr int32_t RecheckPathLimit = 1500;

TRegionCmns* WorldCommons() { return GameWorld ? GameWorld->RegionCmns.get() : nullptr; }

const TTerrainDef* TerrainOf(int32_t RegionUID) {
  const TRegionDefs* Map = GetRegionDefs();
  // Null for a region outside the map, such as the -1 of a stack without destination; IsHarsh then
  // answers false.
  if (!Map || RegionUID < 0 || RegionUID >= Map->Count()) return nullptr;
  return Map->GetTerrainDef(RegionUID);
}

bool IsHarsh(int32_t RegionUID) {
  const TTerrainDef* T = TerrainOf(RegionUID);
  const int32_t Weather = WorldServices ? WorldServices->GetWeather(RegionUID) : 0;
  return T && T->GetHarshness(Weather) != 0;
}

// The definition a building order builds, without the definition list's report.
TStrucDef* BuiltBy(int32_t Code) {
  if (!StrucDefs) return nullptr;
  if (Code == soBuildFort) return StrucDefs->GetFirstFort();
  if (Code == soBuildDepot) return StrucDefs->GetFirstDepot();
  return nullptr;
}

// A unit that may be consumed for a requirement of that element sub-type: no leader, and of
// the sub-type (sub-type 5 stands for the supply units, whatever their sub-type).
bool ServesRequirement(TUnit& U, int32_t SubType) {
  // Units accepted here may be freed by BuildStructure, so one holding a leader is never offered.
  if (U.HasLeader()) return false;
  return SubType == 5 ? U.IsSupplyUnit() : U.GetSubTypeCached() == SubType;
}

bool HasPillageAttribute(const TSubUnit& E) {
  return E.HasAttribute("*pillage*") || E.HasAttribute("*fullpillage*");
}

}  // namespace

// ---- the set of orders ------------------------------------------------------------------------

bool TGroup::HasSpecOrder(int32_t Order) const { return SpecOrders.Contains(Order, false); }

bool TGroup::HasTimeUsingOrder() const {
  // One pass over the stack's few orders: each is read from its text once.
  for (int32_t I = 0; I < SpecOrders.Count(); ++I) switch (SpecOrders.GetInt(I)) {
      case 2: case 3: case 4: case 9: case 10: case 11: case 22: return true;
      default: break;
    }
  return false;
}

bool TGroup::SetSpecOrder(int32_t Order, bool On, bool Recheck) {
  // The result tells whether WaitDelay may stand, not whether the order was changed: it is true if
  // a time-using order remains, or when the order was already active. Otherwise the delay is reset
  // to 0.
  if (On && HasSpecOrder(Order)) return true;
  if (On) {
    SpecOrders.AddInt(Order);
  } else {
    for (int32_t I = 0; I < SpecOrders.Count(); ++I)
      if (SpecOrders.GetInt(I) == Order) {
        SpecOrders.Delete(I);
        break;
      }
  }
  // Needed even when only one order changes, because the answers depend on each other: rail and
  // river weights count as 0 for a stack already holding the order.
  InvalidateSpecOrderCache();
  // Rail and river orders change what movement costs. The units' cached costs must go first, then
  // the faction's totals and the path steps are recomputed, and a path that has become too dear is
  // stopped. Nothing of this runs while the faction is loading.
  if (Recheck && (Order == 20 || Order == 21) && !(Faction && Faction->Loading)) {
    for (const auto& U : *this) {
      U->ClearMoveCostCache();
      U->ResetTerrainBonuses();
    }
    if (Faction) Faction->UpdateSpecOrderTotals();
    CalcPathStepCosts();
    if (GetPathCost(true, 0, nullptr) > RecheckPathLimit) StopMove(false);
  }
  if (HasTimeUsingOrder()) return true;
  WaitDelay = 0;
  return false;
}

bool TGroup::RestrictSpecOrders(const TCodeSet& Set) {
  // An empty set means that no order is kept, which is how CheckRetreat wipes the stack's orders.
  if (Set.none()) {
    SpecOrders.Clear();
  } else {
    // Runs backwards so that a deletion does not shift the entries still to be visited.
    for (int32_t I = SpecOrders.Count() - 1; I >= 0; --I) {
      const int32_t Code = SpecOrders.GetInt(I);
      // Codes outside 0 to 255 are deleted without being looked up in the set.
      if (Code < 0 || Code > 255 || !Set.test(static_cast<size_t>(Code))) SpecOrders.Delete(I);
    }
  }
  InvalidateSpecOrderCache();
  if (HasTimeUsingOrder()) return true;
  WaitDelay = 0;
  return false;
}

TCodeSet TGroup::GetOrdersKeptWhenInactive() {
  // Meant as a filter of codes to keep: a stack holding orders 2, 9 and 12 would be left with 2
  // alone.
  TCodeSet S;
  for (int32_t Code : {1, 2, 3, 4, 5, 11, 13, 14, 16, 17, 18, 19, 20, 21, 22, 23, 26, 27, 31})
    S.set(static_cast<size_t>(Code));
  return S;
}

void TGroup::RecheckSpecOrders() {
  // For an order still usable the call below does nothing, as it is already set. One no longer
  // usable is removed, which invalidates the cache, so the next code is judged on the new state.
  InvalidateSpecOrderCache();
  for (int32_t Code : {20, 21, 26, 6})
    if (HasSpecOrder(Code)) SetSpecOrder(Code, CanUseSpecOrder(Code), true);
}

// ---- which orders the stack may use ---------------------------------------------------------

bool TGroup::CanUseSpecOrder(int32_t Code) {
  // All answers are worked out together on the first question and then served from the array.
  // Whatever changes the stack's orders must invalidate them, as SetSpecOrder and
  // RestrictSpecOrders do.
  if (!SpecOrderCacheValid) {
    std::fill(std::begin(SpecOrderUsable), std::end(SpecOrderUsable), 0);
    int32_t Step = 0;
    try {
      // A fixed unit holds the whole stack: it may only bombard.
      const bool Fixed = IsFixedOrStatic(false, 0);
      auto Set = [&](int32_t C, bool Usable) {
        // Set runs after its second argument is evaluated, so when an exception is logged Step
        // names the last order settled: 17 means that the test for 18 threw.
        Step = C;
        SpecOrderUsable[C] = (!Fixed || C == 12) && Usable ? 1 : 0;
      };
      const bool Land = GetKind() == 0;
      const bool Activated = IsActivated();
      const bool Combat = CountCombatUnits() > 0;
      const bool InsideDefended = IsInsideDefendedStructure();
      TSubUnit* Leader = GetLeader();
      TRegion* View = pStartRegion();
      const TRegionCmn* Cmn = View ? View->GetRegionCmn() : nullptr;
      const int32_t Network = Cmn ? Cmn->TransportLvl : 0;
      // Holding naval units (lone leaders not counted) and land units at once.
      const bool Mixed = HasUnitOfKind(2, true) && HasUnitOfKind(0, false);

      // Tested for a fixed stack beforehand to spare the structure checks, and asked silently,
      // since this is a query and not an attempt.
      Set(4, !Fixed && CanBuildStruc(4, false));
      Set(3, !Fixed && CanBuildStruc(3, false));
      for (const auto& [C, Rule, Slot] :
           {std::tuple{20, rulRailMove, 18}, std::tuple{21, rulRiverMove, 19}}) {
        bool Usable = Rule && LinkedGroupUID == -1 && Land && Faction;
        if (Usable) {
          // A stack already holding the order is part of the total in use, so its weight must not
          // count twice. With 100 in stock and 80 in use, a new stack of weight 30 is refused,
          // while a holder asks for 0 and stays. If the stock falls to 70 the holder fails too, as
          // 0 exceeds -10.
          const int32_t Weight = HasSpecOrder(C) ? 0 : GetTotalWeight();
          const int32_t InUse =
              C == 20 ? Faction->GetSpecOrder20Total() : Faction->GetSpecOrder21Total();
          Usable = Weight <= Faction->GetAssetStock(Slot) - InUse;
        }
        Set(C, Usable);
      }
      Set(5, Land && Activated && InCS == 1);
      {
        const int32_t Kind = GetKind();
        bool Usable = false;
        // Kind 2 qualifies by range, land by its own bombardment test and by not being inside a
        // fort. This is the one order a fixed stack may still have.
        if (Kind == 2) Usable = GetMaxRange() >= bmbRange;
        else if (Kind == 0) Usable = CanBombard() && !IsInsideFort();
        Set(12, Usable);
      }
      Set(14, GetKind() == 2);
      Set(9, Land && Activated && Combat && !InsideDefended);
      Set(10, Land && Activated && Combat);
      {
        // Needs an element of sub-type 4, the same one that lifts the entrenchment cap in
        // GetMaxEntrenchLevel.
        TCodeSet Entrenchers;
        Entrenchers.set(4);
        Set(2, Land && Activated && FindElementOfSubTypes(Entrenchers, true) != nullptr);
      }
      Set(16, Land && Faction && Faction->AvailableGHQs.Count() > 0 && CanFormGHQ(true));
      Set(17, Land && IsGHQ() && GetLinkState() != 5);
      {
        bool Usable = Leader && Land && CanBecomeHQ(false) && Faction;
        if (Usable) {
          const TModel* M = Leader->GetModel();
          // The headquarters search takes the nation of the leader's model, or an empty tag if he
          // has none.
          Usable = Faction->GetNearestHQGroup(StartSubSpace, M ? M->NationTag : std::string(),
                                              true) != nullptr;
        }
        Set(18, Usable);
      }
      Set(19, Land && IsHQ());
      Set(26, Leader && Leader->CanBePromoted());
      Set(29, Activated);
      Set(13, Land && (IsGHQ() || IsHQ()));
      {
        bool Usable = false;
        // An exception here only makes order 27 unusable; without the inner handler it would end
        // the computation and leave the later orders at 0.
        try {
          Usable = Land && !InsideDefended && Combat && (Network == 3 || Network == 4);
        } catch (const std::exception&) {
          Usable = false;
        }
        Set(27, Usable);
      }
      // The asset stock may go into debt, down to -3 inclusive.
      Set(22, Land && !InsideDefended && Combat && (Network == 131 || Network == 132) && Faction &&
                  Faction->GetAssetStock(14) >= -3);
      Set(6, Activated);
      Set(31, Land && !IsFixedOrStatic(true, 0) && Faction && Faction->GetRedeploymentsLeft() > 0 &&
                  !InsideDefended && View && View->Control >= 25);
      Set(32, Activated && Combat);
      // Orders 33 and 34 share their conditions except one: the first is for stacks outside a
      // defended structure, the second for those inside.
      Set(33, !IsGHQ() && !IsHQ() && !Mixed && !InsideDefended);
      {
        bool Usable = !IsGHQ() && !IsHQ() && !Mixed && InsideDefended;
        // Asked last because it collects the siege groups of the region.
        if (Usable) Usable = MaySurrender();
        Set(34, Usable);
      }
    } catch (const std::exception& Ex) {
      Log({"TGroup.CanUseSpecOrder", UID, GetName(), "Exception caught:", Ex.what(), "DebugStep:",
           Step},
          sevError);
    }
    // Set even after an exception, so a failing test is not repeated at each question; the orders
    // not reached stay unusable until the next invalidation.
    SpecOrderCacheValid = 1;
  }
  // Keeps any code outside 1 to 34 from indexing the array.
  if (Code <= 0 || Code > HighestOrder) return false;
  return SpecOrderUsable[Code] != 0;
}

// The surrender test of a stack inside a defended structure: the besiegers' prevalent land
// commander must not be a pillager; without one, the hostile forces must outnumber twice over.
bool TGroup::MaySurrender() {
  TRegionCmns* Cmns = WorldCommons();
  if (!Cmns) return false;
  // Only land leaders of the besieging stacks compete, and the loop keeps the one that prevails
  // over the best so far.
  std::vector<TGroup*> Besiegers, Besieged;
  Cmns->GetSiegeGroups(StartSubSpace, Besiegers, Besieged);
  TSubUnit* Best = nullptr;
  for (TGroup* G : Besiegers) {
    TSubUnit* L = G ? G->GetLeader() : nullptr;
    if (!L || !L->IsLandLeader()) continue;
    if (!Best || L->LeaderIsPrevalent(Best, 0, false)) Best = L;
  }
  // A commander decides alone; the numbers are not consulted when there is one.
  if (Best) return !HasPillageAttribute(*Best);
  // The comparison is strict: 21 against 10 allows surrender, 20 against 10 does not.
  return Cmns->GetEnemyGroupsNb(0, FactionUID, StartSubSpace, 49, false) >
         2 * Cmns->GetEnemyGroupsNb(0, FactionUID, StartSubSpace, 177, false);
}

// ---- rules of engagement ----------------------------------------------------------------------

bool TGroup::IsROEAllowed(int32_t AROE) {
  // Posture 2 admits rule 3 alone, and posture 0 needs an activated stack for rules 0 and 1. Rule
  // 3 passes in any posture, which ValidateROE relies on.
  if (Posture == 2 && AROE != 3) return false;
  if (Posture == 0 && (AROE == 0 || AROE == 1) && !IsActivated()) return false;
  return true;
}

void TGroup::ValidateROE() {
  // A permitted rule is left alone. Otherwise 1, 2 and 3 are tried in turn: an inactive stack in
  // posture 0 with rule 0 goes to 2, a stack in posture 2 goes to 3.
  if (IsROEAllowed(ROE)) return;
  if (IsROEAllowed(1)) SetROE(1);
  else if (IsROEAllowed(2)) SetROE(2);
  else SetROE(3);
}

// ---- chances --------------------------------------------------------------------------------

int32_t TGroup::GetForcedMarchChance() {
  // Stays true for an empty stack as well, so both that and a stack of lone leaders get no chance.
  bool AllLoneLeaders = true;
  for (const auto& U : *this)
    if (!U->IsLeaderOnly()) AllLoneLeaders = false;
  if (AllLoneLeaders) return 0;
  // Quality 8 gives 40 and a strategic value of 4 adds 20; supply status 1 takes 15 off, leaving
  // 45 before terrain and the faction's modifier.
  int32_t Chance = GetAvgTQ() * 5;
  if (TSubUnit* L = GetLeader()) Chance += L->GetStrategic() * 5;
  const int32_t Status = GetSupplyStatus();
  if (Status == 1) Chance -= 15;
  if (Status == 2) Chance -= 45;
  if (IsHarsh(StartSubSpace)) Chance -= 15;
  // Harshness is charged separately at both ends, so a march between two harsh regions loses 30.
  if (IsHarsh(EndSubSpace)) Chance -= 15;
  if (Faction) Chance += Faction->GetForcedMarchMod(this);
  return std::clamp(Chance, 0, 100);
}

int32_t TGroup::GetAmbushChance() {
  bool AllLoneLeaders = true;
  for (const auto& U : *this) {
    if (U->IsLeaderOnly()) continue;
    AllLoneLeaders = false;
    // One unit of another sub-type spoils the ambush for the whole stack; lone leaders are exempt.
    if (U->GetSubTypeCached() != 1) return 0;
  }
  if (AllLoneLeaders) return 0;
  const TTerrainDef* T = TerrainOf(StartSubSpace);
  if ((T && T->IsOpenTerrain()) || InCS == 1 || IsFixedOrStatic(true, 0)) return 0;
  // Easier ground leaves more spare days: a 15-day turn and a cost of 5 give 10 * 150 / 100 + 25 =
  // 40. A cost above the length of the turn pulls the figure below 25.
  int32_t Chance = (DaysPerTurn - GetMoveCost(StartSubSpace, false)) * 150 / 100 + 25;
  if (TSubUnit* L = GetLeader()) Chance += L->GetStrategic() * 3;
  // Only an ability of kind 10 whose Param0 is 1 helps, with 10 points per effective level.
  if (TAbiSubU* A = GetBestLeaderAbility(10, nullptr); A && A->Definition &&
                                                         A->Definition->GetParam(0) == 1)
    Chance += A->EffLevel * 10;
  // Harsh conditions favour an ambush, whereas they hinder a forced march.
  if (IsHarsh(StartSubSpace)) Chance += 15;
  return std::clamp(Chance, 0, 100);
}

// ---- entrenchment ---------------------------------------------------------------------------

int32_t TGroup::GetMaxEntrenchLevel() {
  const int32_t Max = Faction ? Faction->GetMaxEntrenchLevel() : 0;
  TCodeSet Entrenchers;
  Entrenchers.set(4);
  if (FindElementOfSubTypes(Entrenchers, true)) return Max;
  // Without a sub-type 4 element the faction's maximum is further limited by cbtMaxEntrenchNotArt.
  return std::min(Max, cbtMaxEntrenchNotArt);
}

bool TGroup::BelowMaxEntrenchLevel() {
  // As Entrenchment < GetMaxEntrenchLevel(): the elements are walked only when the level lies
  // between the cap of stacks without entrenchers and the faction's maximum.
  const int32_t Max = Faction ? Faction->GetMaxEntrenchLevel() : 0;
  // These shortcuts restate the rule of GetMaxEntrenchLevel, so a change to the caps there has to
  // be repeated here.
  if (Entrenchment >= Max) return false;
  if (Entrenchment < cbtMaxEntrenchNotArt) return true;
  TCodeSet Entrenchers;
  Entrenchers.set(4);
  return FindElementOfSubTypes(Entrenchers, true) != nullptr;
}

int32_t TGroup::GetEntrenchDays() {
  // Days to reach the next level: a base raised by harsh conditions and terrain, cut by abilities,
  // multiplied by the level to reach, then reduced by the leader.
  int32_t Days = 7;
  if (IsHarsh(StartSubSpace)) Days += 2;
  if (const TTerrainDef* T = TerrainOf(StartSubSpace); T && T->UID != 0) Days += 1;
  std::vector<TAbiSubU*> Abilities;
  GetAbilities(9, Abilities, nullptr);
  for (TAbiSubU* A : Abilities) {
    if (!A || !A->Definition) continue;
    const int32_t P3 = A->Definition->GetParam(3);
    if (P3 <= 0) continue;
    // Param3 is the percentage of days left, 5 lower per effective level above the first and never
    // under 25. Ten days with Param3 75 at level 2 become 10 * 70 / 100 = 7. Several abilities
    // multiply, rounding after each.
    Days = RoundHalfEven(Days * std::max(25, P3 - (A->EffLevel - 1) * 5) / 100.0);
  }
  // Going from level 2 to 3 triples the figure: 7 days become 21. The leader's strategic value
  // comes off afterwards and so counts once, a value of 4 leaving 17; the result is at least 1
  // day.
  Days *= Entrenchment + 1;
  if (TSubUnit* L = GetLeader()) Days -= L->GetStrategic();
  return std::max(1, Days);
}

// Stops at 0 below but applies no maximum; callers compare with BelowMaxEntrenchLevel for that.
void TGroup::AddEntrenchment(int32_t Delta) { Entrenchment = std::max(0, Entrenchment + Delta); }

int32_t TGroup::GetEntrenchBonusSum() {
  int32_t Sum = 0;
  for (const auto& U : *this)
    for (const auto& E : *U) Sum += E->GetEntrenchValue();
  return Sum;
}

// ---- building structures --------------------------------------------------------------------

void TGroup::GetBuildableStrucList(TIntList& List) {
  List.Clear();
  if (!StrucDefs) return;
  for (const auto& D : *StrucDefs) {
    // A definition without any builder requirement is not listed, so Met alone is not enough.
    bool AnyRequirement = false, Met = true;
    for (int32_t K = 0; K < StrucBuilderSlots; ++K) {
      const int32_t SubType = D->BuilderSubType[static_cast<size_t>(K)];
      if (SubType < 0) continue;
      AnyRequirement = true;
      // Counts elements, not units. Each slot is counted by itself, so one unit may appear in two
      // of them; the allotment without sharing is made in BuildStructure.
      int32_t Have = 0;
      for (const auto& U : *this)
        if (ServesRequirement(*U, SubType)) Have += U->Count();
      if (Have < D->BuilderAmount[static_cast<size_t>(K)]) Met = false;
    }
    if (AnyRequirement && Met) List.AddInt(D->UID);
  }
}

bool TGroup::CanPayStruc(int32_t Code) {
  // Looks only at the units available; control, ownership and the other conditions belong to
  // CanBuildStruc.
  TStrucDef* Def = BuiltBy(Code);
  if (!Def) {
    Log({"TGroup.CanPayStruc", "The special operation", Code, "is not handled"}, sevError);
    return false;
  }
  TIntList Buildable;
  GetBuildableStrucList(Buildable);
  return Buildable.Contains(Def->UID, false);
}

bool TGroup::CanBuildStruc(int32_t Code, bool Verbose) {
  int32_t Step = 0;
  try {
    TRegion* View = pStartRegion();
    // Gives every explained refusal the same form: it answers false and writes the reason only for
    // a verbose caller. A fixed stack, or one without region view or faction, is refused silently.
    auto Refuse = [&](const std::string& Message) {
      if (Verbose)
        Log({"Faction", Faction ? Faction->GetName() : std::string(), "Region",
             View ? View->GetName() : std::string(), Message},
            sevReport, true, false, 1);
      return false;
    };
    Step = 1;
    if (IsFixedOrStatic(false, 0)) return false;
    Step = 2;
    const TRegionDefs* Map = GetRegionDefs();
    if (!Map || !Map->IsLand(StartSubSpace)) return Refuse(GetLocalString("strPhysicalNoStrucAtSea"));
    TStrucDef* Def = BuiltBy(Code);
    if (!Def) {
      CanPayStruc(Code);  // reports the order it cannot handle
      return Refuse(GetLocalString("strNotEnoughAssetStruc"));
    }
    if (!View || !Faction) return false;
    Step = 3;
    const int32_t MinControl = Faction->GetStrucMinControl(Def->UID);
    if (View->GetAlliedControl() < MinControl)
      return Refuse(FillPlaceholders(GetLocalString("strNotEnoughControl"),
                                     {std::to_string(MinControl)}));
    Step = 4;
    TRegionCmns* Cmns = WorldCommons();
    // Only another faction's ownership blocks; a region without a structure owner passes.
    if (TFaction* Owner = Cmns ? Cmns->GetStrucOwner(StartSubSpace) : nullptr; Owner && Owner != Faction)
      return Refuse(GetLocalString("strStrucOtherThere"));
    Step = 5;
    // An existing structure of this kind blocks only at its maximum level and when it cannot be
    // duplicated; below that, BuildStructure raises its level instead.
    if (TStructure* S = View->GetStrucOfKind(Def->Kind);
        S && !S->CanDuplicate() && S->Level >= Def->MaxLevel)
      return Refuse(GetLocalString("strStrucAlreadyHere"));
    Step = 6;
    if (Def->MinCityLvl > 0) {
      TStructure* City = Cmns ? Cmns->GetCity(StartSubSpace) : nullptr;
      if (!City || City->Level < Def->MinCityLvl) return Refuse("Not enough city level");
    }
    Step = 7;
    // Left to the end because it walks every definition against the whole stack.
    if (!CanPayStruc(Code)) return Refuse(GetLocalString("strNotEnoughAssetStruc"));
    return true;
  } catch (const std::exception& Ex) {
    Log({"TGroup.CanBuildStruc", "Exception caught:", Ex.what(), "Step:", Step, UID, GetName()},
        sevError);
    return false;
  }
}

void TGroup::BuildStructure(int32_t Code) {
  if (Code != soBuildFort && Code != soBuildDepot) {
    Log({"TGroup.BuildStructure", "The special operation", Code, "is not handled"}, sevCritical);
    return;
  }
  // The editor may build without the required units.
  if (!CanPayStruc(Code) && !EditorMode) return;
  TStrucDef* Def = BuiltBy(Code);
  if (!Def) {
    Log({"TGroup.BuildStructure", "No related structure found in any of the structures defined"},
        sevCritical);
    return;
  }
  // The units each requirement takes, in stack order. A unit serves one requirement only:
  // two requirements of one sub-type must not both count (and later free) the same unit.
  std::vector<TUnit*> Consumed;
  int32_t Missing = 0;
  for (int32_t K = 0; K < StrucBuilderSlots; ++K) {
    const int32_t SubType = Def->BuilderSubType[static_cast<size_t>(K)];
    if (SubType < 0) continue;
    int32_t Needed = Def->BuilderAmount[static_cast<size_t>(K)];
    Missing += Needed;
    for (const auto& U : *this) {
      if (Needed <= 0) break;
      if (!ServesRequirement(*U, SubType)) continue;
      if (std::find(Consumed.begin(), Consumed.end(), U.get()) != Consumed.end()) continue;
      // Units are taken whole: a need of 3 served by units of two elements takes two of them.
      Needed -= U->Count();
      Missing -= U->Count();
      Consumed.push_back(U.get());
    }
  }
  // Units are given up only for a structure actually built (in the editor, whatever it takes).
  if (Missing > 0 && !EditorMode) return;
  TRegion* View = pStartRegion();
  if (!View || !View->RegionStructures || !Faction) return;
  // A structure of the same kind gains one level; only without one is a new structure made,
  // starting at the definition's build level.
  if (TStructure* S = View->GetStrucOfKind(Def->Kind)) {
    S->SetLevel(S->Level + 1);
  } else {
    TStructureStruc R;
    UStructures::MakeStructureStruc(Def->UID, Faction->UID, R);
    if (Def->IsFort) {
      // A fort bears its builder's name, unless one of the faction's structures already does.
      TSubUnit* L = GetLeader();
      const std::string ByLeader = L ? Def->Name + " " + L->GetName() : std::string();
      R.Name = L && !Faction->Regions.HasStrucNamed(ByLeader) ? ByLeader
                                                              : Def->Name + " " + View->GetName();
    }
    auto New = std::make_unique<TStructure>(View->RegionStructures.get(), R, false);
    New->SetLevel(Def->BuildLevel);
    if (!View->AddStruc(New)) return;  // refused: nothing built, nothing consumed
  }
  // Last step, reached only once the level has been raised or the new structure accepted.
  for (TUnit* U : Consumed) RemoveAndFreeUnit(U);
}

// ---- capture and razing -----------------------------------------------------------------------

bool TGroup::CanCaptureStructure(int32_t RegionUID) {
  TRegionCmns* Cmns = WorldCommons();
  TStructure* Main = Cmns ? Cmns->GetMainStruc(RegionUID) : nullptr;
  // With no main structure to take, nothing stands in the way.
  if (!Main) return true;
  if (GameWorld && GameWorld->LoyaltyRule && Faction) {
    TRegion* View = Faction->Regions.Fetch(RegionUID, false);
    // Under the loyalty rule a loyalty of 51 or more opens the structure even to a stack without
    // combat units, which is why this precedes the next test.
    if (View && View->GetLoyalty() >= 51) return true;
  }
  if (CountCombatUnits() == 0) return false;
  const TStrucDef* Def = Main->GetStrucDef();
  for (const auto& U : *this) {
    if (!U->IsCombatUnit()) continue;
    // If the definition lets pillagers capture, or is not needed to, any combat unit will do;
    // otherwise one is needed with at least one element free of pillage attributes. Three
    // pillagers in a unit of four still pass, four of four do not.
    if (Def && Def->PillagerCanCapture) return true;
    int32_t Pillagers = 0;
    for (const auto& E : *U)
      if (HasPillageAttribute(*E)) ++Pillagers;
    if (Pillagers < U->Count()) return true;
  }
  return false;
}

bool TGroup::CanRazeStructure(int32_t RegionUID) {
  TRegionCmns* Cmns = WorldCommons();
  TStructure* Main = Cmns ? Cmns->GetMainStruc(RegionUID) : nullptr;
  if (!Main || CountCombatUnits() == 0) return false;
  const TRegionCmn* Cmn = Cmns->Fetch(RegionUID);
  if (!Cmn || !Cmn->Structures || Cmn->Structures->Count() == 0) return false;
  // Only the last structure in the region's list decides whether razing is possible.
  if (!Cmn->Structures->Get(Cmn->Structures->Count() - 1)->CanBeRazed()) return false;
  if (TSubUnit* L = GetLeader()) {
    const TModel* M = L->GetModel();
    // A leader must have a raider or skirmisher role in his model. A stack without a leader, or
    // whose leader has no model, is not held back by this.
    if (M && M->AIRole_Raider == 0 && M->AIRole_Skirmisher == 0) return false;
  }
  // One combat unit able to pillage is enough for the whole stack.
  for (const auto& U : *this)
    if (U->IsCombatUnit() && U->CanPillage()) return true;
  return false;
}
