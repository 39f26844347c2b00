// The command and garrison phases of a hosted turn: garrisons raised from replacements in held
// regions, leaderless passive allied stacks taken under command, the bonuses a GHQ gives the
// leaders of its HQ stacks, and the political cost of passing over senior leaders.
#include <algorithm>
#include <cmath>
#include <exception>
#include <string>
#include <vector>

#include "core/UGlobClasses.h"
#include "core/UGlobProcCalendar.h"
#include "core/URandomBag.h"
#include "core/URounding.h"
#include "core/USettings.h"
#include "database/UModel.h"
#include "database/URegionDefs.h"
#include "database/UUnitDef.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "forces/USubUnit.h"
#include "forces/UUnit.h"
#include "host/UHost.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "regions/UStructures.h"
#include "regions/UWorld.h"

namespace {

// A garrison region: the least allied control, and land combat units already there.
constexpr int32_t GarrisonControl = 51, GarrisonLeastUnits = 1;
// Unit filters of the region counts: no lone leaders, no support, no supply units.
constexpr int32_t CombatUnitsOnly = 0x10 | 0x20 | 0x40;
// A garrison is fixed for good.
constexpr int32_t PermanentFix = 999;
// The ability that lets a leader take allied stacks under command: type and scope.
constexpr int32_t AllyCommandType = 3, AllyCommandScope = 13;
// Sides of the GHQ bonus die; the strategic bonus of an HQ leader under a weak commander.
constexpr int32_t GHQBonusDie = 6;
// Political value per point of national morale; the share of the costs an AI faction pays;
// sides of the seniority die of a passed-over leader; the radius of an army's HQ stacks.
constexpr int32_t POLPerMorale = 5, AICostPerc = 25, SeniorityDie = 4, ArmyRadius = 6;

// Halves go to the even neighbour: a cost of 6 gives 1.5 and becomes 2, while a cost of 2 gives
// 0.5 and becomes 0, so small costs can vanish for an AI faction.
int32_t AIShare(int32_t V) { return RoundHalfEven(V * static_cast<double>(AICostPerc) / 100.0); }

// RegionCmns is used without a null test, which CheckAutoGarrisons has already made in its loop
// condition. The stock test applies only from supply rule 2 upwards, and the last test means a
// garrison joins combat units already present and never appears in an empty region.
bool IsGarrisonCandidate(TWorld& W, TFaction& F, TRegion& V) {
  TRegionCmn* C = W.RegionCmns->Fetch(V.UID);
  if (!C || C->BlockState != 0 || !V.HasStructures()) return false;
  if (V.GetAlliedControl() < GarrisonControl) return false;
  if (rulSupply >= 2 && C->SupplyStock < 0) return false;
  return W.RegionCmns->GetFriendlyGroupsNb(0, F.UID, V.UID, CombatUnitsOnly, false) >= GarrisonLeastUnits;
}

// The structure whose kind chooses the garrison: a fort or city of a level that counts, else
// the depot.
TStructure* GarrisonStructure(TRegion& V) {
  // The city is tried only when there is no fort, so a fort below a third of stcCityMaxLevel leads
  // straight to the depot. With no depot either the result is null and the caller skips the
  // region.
  TStructure* S = V.GetFort();
  if (!S) S = V.GetCity();
  if (S && S->Level < stcCityMaxLevel / 3) S = nullptr;
  if (!S) S = V.GetDepot();
  return S;
}

// Two things count as a garrison: a fixed or static stack with combat units, or a single unit of
// the very type that would be raised, whatever stack it is in. The second test stops the same unit
// being raised twice in one place.
bool HasGarrison(const TRegion& V, int32_t UnitDef) {
  for (TGroup* G : V.RegionGroups) {
    if (G->IsFixedOrStatic(false, 0) && G->CountCombatUnits() > 0) return true;
    for (const auto& U : *G)
      if (U->UnitType == UnitDef) return true;
  }
  return false;
}

// Candidates are gathered first and then drawn in random order with equal weight. The order
// matters because each garrison uses up a replacement, so regions drawn late may find none left.
// Step is kept current for the caller's exception log.
void RaiseGarrisons(TWorld& W, TFaction& F, TRandomBag& Bag, std::vector<int32_t>& Regions,
                    std::vector<std::string>& Names, std::string& Step) {
  Regions.clear();
  Names.clear();
  Bag.Clear();
  for (int32_t I = 0; I < F.Regions.Count(); ++I)
    if (TRegion* V = F.Regions.Get(I); V && IsGarrisonCandidate(W, F, *V)) Bag.Add(V->UID, 1, false);
  while (Bag.Count() > 0) {
    const int32_t R = Bag.Draw(true, false);
    Step = F.Name + " region " + std::to_string(R);
    TRegion* V = F.Regions.Fetch(R, false);
    if (!V) continue;
    TStructure* S = GarrisonStructure(*V);
    if (!S) continue;
    int32_t Chance = 0, Def = -1;
    F.GetGarrisonInfo(R, S->GetKind(), true, Chance, Def);
    // The second lookup, with the flag turned off, is made only when the first gives no usable
    // unit or chance. If both fail the region raises nothing.
    if (Def < 0 || Chance <= 0) F.GetGarrisonInfo(R, S->GetKind(), false, Chance, Def);
    if (Def < 0 || Chance <= 0) continue;
    if (HasGarrison(*V, Def)) continue;
    const int32_t Roll = Dice(100);
    const TUnitDef* UD = ListUnitDefs && Def < ListUnitDefs->Count() ? ListUnitDefs->Get(Def) : nullptr;
    const TModel* M = UD ? UD->GetFirstModel() : nullptr;
    if (!M) {
      Log({"THost.CheckAutoGarrisons", "UnitDef", Def, UD ? UD->Name : std::string(), "has no model!"}, sevError);
      continue;
    }
    // The pool is read again for each region, so garrisons raised earlier in this loop already
    // lower the odds here.
    const int32_t Rpl = F.GetRemplNumber(M->NationTag, M->Family, true);
    if (Rpl == 0) continue;
    HostLog({"CheckAutoGarrisons", "Checking Unit creation:", Def, UD->Name, "Chance per RPL:", Chance, "RPL total:", Rpl,
             "Dice Rolled:", Roll});
    // The chance grows with the pool: at 5 per replacement and 8 replacements the unit appears on
    // a roll of 40 or less, and from 20 replacements on it is certain.
    if (Roll > Rpl * Chance) continue;
    TGroup* G = F.CreateGroup(V, -2, "_genName", UD->GetModelKind(), 0, true, 0, 1);
    if (!G) continue;
    G->SetInCS(1);
    TUnit* U = G->CreateUnit(Def, -2, "_genName", updMove);
    if (!U) {
      // A stack whose unit could not be created is removed at once, so no empty stack stays in the
      // region.
      F.KillGroup(G, true);
      continue;
    }
    U->FillFromUnitDef(-1, -1, 0, -1);
    U->FixType = PermanentFix;
    G->Update(updMove);
    // Regions and Names are filled in step, so entry n of one belongs to entry n of the other in
    // the event.
    Regions.push_back(R);
    Names.push_back(TGameEvents::RenforcementEntry(Def, U->GetName()));
    // The replacement is spent only now that the unit exists, so a failed creation costs nothing.
    F.ChangeRemplNumber(M->NationTag, M->Family, true, -1);
    W.RegionCmns->Update(R, 16);
    HostLog({"CheckAutoGarrisons", "Created Unit:", U->UID, U->GetName(), "in group", G->UID, G->GetName()});
  }
  // Each faction gets one event for all its new garrisons, and none if nothing was raised.
  if (!Regions.empty()) F.Events.MakeRenforcementEvent(Regions, Names);
}

// Only stacks of other factions are taken, and only if they are allied, not in a structure, in
// posture 2 and without a leader of their own.
void TakeAlliedGroups(TWorld& W, TFaction& F, TGroup* Leading) {
  TRegionCmn* C = W.RegionCmns ? W.RegionCmns->Fetch(Leading->StartSubSpace) : nullptr;
  if (!C) return;
  // The stacks are collected before any is merged, because AddGroup can change the region's list
  // during the walk.
  std::vector<TGroup*> Taken;
  for (int32_t I = static_cast<int32_t>(C->Groups.size()) - 1; I >= 0; --I) {
    TGroup* G = C->Groups[static_cast<size_t>(I)];
    if (G == Leading || G->FactionUID == F.UID || G->InCS == 1 || G->Posture != 2 || G->GetLeader()) continue;
    if (F.IsAllyUID(G->FactionUID)) Taken.push_back(G);
  }
  for (TGroup* G : Taken) Leading->AddGroup(G, true, true);
  if (!Taken.empty()) W.RegionCmns->Update(Leading->StartSubSpace, 16);
}

// One roll chain of the GHQ bonus: every success adds a point, the first failure ends it.
int32_t BonusChain(int32_t Rating, int32_t Base, int32_t Mod) {
  int32_t Bonus = 0;
  for (int32_t K = 1; K <= ldrGHQBonusMaxIter; ++K) {
    // With rating 3, base 0 and modifier -1, the first point needs a die of 3 or less, the second
    // 2 or less and the third 1. A positive modifier would make each further point easier, and
    // ldrGHQBonusMaxIter caps the chain either way.
    if (Rating + Base + (K - 1) * Mod < Dice(GHQBonusDie)) break;
    ++Bonus;
  }
  return Bonus;
}

// The leader's bonuses depend on where the stack stands: beyond the GHQ's radius they stay 0,
// inside the radius but outside the GHQ's regions they are fixed penalties, and inside those
// regions they are rolled from the commander's ratings.
void GrantBonus(TGroup* G, TIntList& InRange) {
  // The leader is worked out afresh first, so the bonuses go to whoever leads the stack now.
  G->CalcLeader();
  TSubUnit* L = G->GetLeader();
  if (!L) return;
  // Clearing comes before every other test, so a leader whose stack is no longer an HQ, or has
  // lost its GHQ, does not keep old bonuses.
  L->StrategicBonus = L->OffensiveBonus = L->DefensiveBonus = 0;
  TGroup* GHQ = G->IsHQ() ? G->GetParentGHQ() : nullptr;
  if (!GHQ) return;
  InRange.Clear();
  if (const TRegionDefs* Map = GetRegionDefs())
    Map->GetRegionsInRange(GHQ->StartSubSpace, InRange, GHQ->GetGHQRadius(true), true, nullptr);
  if (!InRange.Contains(G->StartSubSpace, false)) {
    HostLog({G->UID, G->GetName(), "too far away from parent GHQ", GHQ->UID, GHQ->GetName()});
    return;
  }
  TSubUnit* Commander = GHQ->GetGHQCommander();
  if (!Commander) return;
  const int32_t Strategic = Commander->GetStrategic();
  if (Strategic == 2) L->StrategicBonus = -1;
  if (Strategic <= 1) L->StrategicBonus = -2;
  // The region list must be recalculated before it is searched on the next line.
  GHQ->CalcGHQRegions();
  if (!GHQ->GHQRegions.Contains(G->StartSubSpace, false)) {
    // These values replace any penalty set above for a weak commander, and the defensive bonus
    // stays 0.
    L->StrategicBonus = L->OffensiveBonus = -1;
    return;
  }
  // The rolled points are added to the starting penalty, so under a commander of strategic rating
  // 1 the leader starts at -2 and needs two successes to get back to 0.
  L->StrategicBonus += BonusChain(Strategic, ldrGHQBonusRollBaseStrat, ldrGHQBonusRollModStrat);
  L->OffensiveBonus += BonusChain(Commander->GetOffensive(), ldrGHQBonusRollBaseOff, ldrGHQBonusRollModOff);
  L->DefensiveBonus += BonusChain(Commander->GetDefensive(), ldrGHQBonusRollBaseDef, ldrGHQBonusRollModDef);
  HostLog({"GrantGHQStackBonus", G->UID, G->GetName(), "under", GHQ->GetName(), "Strategic", L->StrategicBonus, "Offensive",
           L->OffensiveBonus, "Defensive", L->DefensiveBonus});
}

// Under command chain rule 2 only units with a GHQ element can cause a cost; under other settings
// every unit can.
bool CountsForCost(const TUnit& U) { return U.HasGHQElement() || rulCommandChain != 2; }

TGroup* GroupOf(TSubUnit& E) {
  TUnit* U = E.GetUnit();
  return U ? U->GetGroup() : nullptr;
}

void PayCosts(TFaction& F, int32_t POL, int32_t Prestige) {
  F.SetMorale(F.GetMorale() - POL);
  F.SetVP(F.GetVP() - Prestige);
}

// Three passes share the two lists. The first notes every recorded appointee and every leader of a
// GHQ unit, the second charges for commanders placed ahead of a better leader, and the third
// charges for appointees who have lost their post.
void PayFaction(TFaction& F, TIntList& Appointed, TIntList& Commanders) {
  Appointed.Clear();
  Commanders.Clear();
  const bool AI = F.GetAILevel() != 0;
  for (int32_t I = 0; I < F.Groups.Count(); ++I)
    for (const auto& U : *F.Groups.Get(I)) {
      if (!CountsForCost(*U)) continue;
      if (U->AppointedLeader > 0) Appointed.AddInt(U->AppointedLeader);
      if (U->HasGHQTag() && U->HasLeader()) Commanders.AddInt(U->GetLeader()->UID);
    }
  // Commanders appointed before a better leader who was passed over.
  for (int32_t K = 0; K < Commanders.Count(); ++K) {
    const int32_t UID = Commanders.GetInt(K);
    // A commander recorded as an appointee on some unit of the faction is left out of this pass.
    if (Appointed.Contains(UID, false)) continue;
    TSubUnit* L = F.GetSubUnitByUID(UID, true);
    if (!L) continue;
    TGroup* LG = GroupOf(*L);
    // Land leaders are compared for role 0 and naval leaders for role 2. A leader who is neither
    // takes the kind of his stack, or 0 if he has none.
    const int32_t Role = L->IsLandLeader() ? 0 : L->IsNavalLeader() ? 2 : LG ? LG->GetKind() : 0;
    TSubUnit* Better = F.GetBestLeader(L, Role, true, false);
    if (!Better) continue;
    const int32_t Political = Better->GetPOLValue();
    // The division drops the remainder, so a political value of 12 costs 2 morale. For an AI
    // faction that 2 then becomes 0.
    int32_t POL = Political / POLPerMorale;
    int32_t Prestige = F.GetPrestigeCost(Political);
    Log({L->GetName(), "has been appointed before", Better->GetName(), "Player will pay", Political, "POL points."},
        sevReport);
    Better->SeniorityOffset += Dice(SeniorityDie);
    if (AI) {
      POL = AIShare(POL);
      Prestige = AIShare(Prestige);
    }
    PayCosts(F, POL, Prestige);
    F.Events.MakePOLCostLowerSeniorityEvent(Better->GetName(), L->GetName(), Prestige, POL, LG ? LG->StartSubSpace : -1,
                                            true);
  }
  // New appointments.
  for (int32_t I = 0; I < F.Groups.Count(); ++I) {
    TGroup* G = F.Groups.Get(I);
    for (const auto& U : *G) {
      if (!CountsForCost(*U) || U->AppointedLeader < 1) continue;
      TSubUnit* Own = U->GetLeader();
      // As long as the appointee still leads the unit nothing is due and the record stays, so the
      // cost can fall due on a later turn when he has been replaced.
      if (Own && Own->UID == U->AppointedLeader) continue;
      TSubUnit* A = F.GetSubUnitByUID(U->AppointedLeader, true);
      if (!A) continue;
      if (!A->IsLeader()) {
        // The appointment is left in place for the player to see.
        HostLog({"Erroneous logic in Pay Political Cost"}, sevError);
        continue;
      }
      const int32_t Political = A->GetPOLValue();
      int32_t POL = Political / POLPerMorale;
      int32_t Prestige = F.GetPrestigeCost(Political);
      TUnit* AU = A->GetUnit();
      TGroup* AG = AU ? AU->GetGroup() : nullptr;
      const bool Untagged = !AU || !AU->HasGHQTag();
      // The passed-over leader's offset grows by 1 to 4 when he has no GHQ unit, whether or not a
      // cost is charged below.
      if (Untagged) A->SeniorityOffset += Dice(SeniorityDie);
      if (AI) {
        POL = AIShare(POL);
        Prestige = AIShare(Prestige);
      }
      // Losing a GHQ post altogether is charged if the post is now empty or its new holder has the
      // higher seniority number. An appointee who holds another GHQ is covered by the next branch,
      // which also asks whether his old army is the stronger of the two.
      if (Untagged && (!Own || Own->GetSeniority() > A->GetSeniority())) {
        Log({A->GetName(), "is not in a formed GHQ anymore. Player will pay", Political, "POL points."}, sevReport);
        PayCosts(F, POL, Prestige);
        F.Events.MakePOLCostDismissedArmyEvent(A->GetName(), POL, Prestige, AG ? AG->StartSubSpace : G->StartSubSpace);
      } else if (Own && Own->GetSeniority() > A->GetSeniority() && AG &&
                 G->GetPowerWithChildHQs(ArmyRadius) > AG->GetPowerWithChildHQs(ArmyRadius)) {
        Log({A->GetName(),
             "The leader appointed to his previous GHQ had a lower seniority or his new army is weaker. Player will pay",
             Political, "POL points."},
            sevReport);
        PayCosts(F, POL, Prestige);
        if (AI) {
          POL = AIShare(POL);
          Prestige = AIShare(Prestige);
        }
        F.Events.MakePOLCostLowerSeniorityEvent(A->GetName(), Own->GetName(), Prestige, POL, G->StartSubSpace, false);
      }
      // The record is cleared once it has been weighed, even if neither branch charged anything,
      // so the same replacement is not judged again next turn.
      U->AppointedLeader = -1;
    }
  }
}

}  // namespace

bool THost::CheckAutoGarrisons() {
  if (!rulAutoGarrison) return true;
  std::string Step = "None";
  try {
    HostLog({"Starting CheckAutoGarrisons"});
    TWorld& W = Game.World();
    TRandomBag Bag;
    std::vector<int32_t> Regions;
    std::vector<std::string> Names;
    // The null tests sit in the loop condition, so without regions or factions the phase does
    // nothing and still succeeds.
    for (int32_t I = 0; W.RegionCmns && W.Factions && I < W.Factions->Count(); ++I) {
      TFaction& F = *W.Factions->Get(I);
      // Factions without replacements are skipped before their regions are scanned, since no
      // garrison could be paid for.
      if (F.HasRempls(true)) RaiseGarrisons(W, F, Bag, Regions, Names, Step);
    }
    HostLog({"Ending CheckAutoGarrisons"});
    return true;
  } catch (const std::exception& E) {
    Log({"THost.CheckAutoGarrisons", "Exception caught:", E.what(), Step}, sevError);
    return false;
  }
}

bool THost::GetUnitsFromAllies() {
  try {
    HostLog({"Starting GetUnitsFromAllies"});
    TWorld& W = Game.World();
    std::vector<TGroup*> Leading;
    for (int32_t I = 0; W.Factions && I < W.Factions->Count(); ++I) {
      TFaction& F = *W.Factions->Get(I);
      for (int32_t R = 0; R < F.Regions.Count(); ++R) {
        // The view's list changes as stacks merge: its leading stacks are listed first.
        Leading.clear();
        for (TGroup* G : F.Regions.Get(R)->RegionGroups)
          if (TSubUnit* L = G->GetLeader(); L && L->GetBestAbility(AllyCommandType, AllyCommandScope))
            Leading.push_back(G);
        // The listed pointers stay usable through these merges because TakeAlliedGroups never
        // absorbs a stack of the leading faction itself.
        for (TGroup* G : Leading) TakeAlliedGroups(W, F, G);
      }
    }
    HostLog({"Ending GetUnitsFromAllies"});
    return true;
  } catch (const std::exception& E) {
    Log({"THost.GetUnitsFromAllies", "Exception caught:", E.what()}, sevError);
    return false;
  }
}

// Every stack of every faction goes through GrantBonus, not just HQ stacks, because that is also
// where old bonuses are wiped. InRange is scratch space, refilled for each stack that needs it.
bool THost::GrantGHQStackBonus() {
  try {
    HostLog({"Starting GrantGHQStackBonus"});
    TWorld& W = Game.World();
    TIntList InRange;
    for (int32_t I = 0; W.Factions && I < W.Factions->Count(); ++I) {
      TFaction& F = *W.Factions->Get(I);
      for (int32_t K = 0; K < F.Groups.Count(); ++K) GrantBonus(F.Groups.Get(K), InRange);
    }
    HostLog({"Ending GrantGHQStackBonus"});
    return true;
  } catch (const std::exception& E) {
    Log({"THost.GrantGHQStackBonus", "Exception caught:", E.what()}, sevError);
    return false;
  }
}

bool THost::PayPoliticalCost() {
  try {
    HostLog({"PayPoliticalCost"});
    TWorld& W = Game.World();
    // Both lists are shared between factions only to reuse their storage; PayFaction empties them
    // before use.
    TIntList Appointed, Commanders;
    for (int32_t I = 0; W.Factions && I < W.Factions->Count(); ++I)
      PayFaction(*W.Factions->Get(I), Appointed, Commanders);
    HostLog({"PayPoliticalCost"});
    return true;
  } catch (const std::exception& E) {
    Log({"THost.PayPoliticalCost", "Exception caught:", E.what()}, sevError);
    return false;
  }
}
