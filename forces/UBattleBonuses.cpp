// Battle bonuses, damage and bombardment of a stack: the bonus descriptors of the abilities
// acting on it and their combination for one firing element, losses spread over its units,
// its bombardment strength, and the fire on fleets passing a strait.
//
// The battle-bonus abilities are those of kind 0. Their parameters, in descriptor order:
// Param0 Off, Param1 Def, Param2 Init, Param3 ROF, Param4 Prot, Param5 Disc (troop quality),
// Param6 Aslt, Param7 the own element's class (-1 any), Param8 the enemy's class (-1 any),
// Param9 CrossingPerc, Param10 LandingPerc, Param11 ChargerMod, Param12 CChargeMod, Param13 1:
// only while entrenched, Param14 1: only inside the structure; StrParam0 and StrParam1 an
// attribute the own and the enemy element's model must hold. An element's class is the class
// code of its model family (21 regular, 31 irregular, 41 militia, 51 cavalry, 61 artillery,
// 71 support, 91 ships, 111 air, 0 leaders).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <set>
#include <string>
#include <vector>

#include "core/UGlobProcCalendar.h"
#include "core/UProfiler.h"
#include "core/URandomBag.h"
#include "core/URounding.h"
#include "core/USettings.h"
#include "core/USharedRecords.h"
#include "core/ZuProcUtils.h"
#include "database/UAbiDef.h"
#include "database/UMap.h"
#include "database/UModel.h"
#include "database/URegionDef.h"
#include "database/URegionDefs.h"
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

// These accessors return references, so the same names serve to fill a descriptor and to combine
// them. The percentages live in the FactorN fields and are multiplied together; the additive
// modifiers live in BonusN and are summed.
int32_t& BonusOff(TBattleBonusAbiDesc& D) { return D.Factor1; }
int32_t& BonusDef(TBattleBonusAbiDesc& D) { return D.Factor2; }
int32_t& BonusInit(TBattleBonusAbiDesc& D) { return D.Bonus1; }
int32_t& BonusROF(TBattleBonusAbiDesc& D) { return D.Bonus2; }
int32_t& BonusProt(TBattleBonusAbiDesc& D) { return D.Bonus3; }
int32_t& BonusDisc(TBattleBonusAbiDesc& D) { return D.Bonus4; }
int32_t& BonusAslt(TBattleBonusAbiDesc& D) { return D.Factor3; }
int32_t& BonusCrossingPerc(TBattleBonusAbiDesc& D) { return D.Factor4; }
int32_t& BonusLandingPerc(TBattleBonusAbiDesc& D) { return D.Factor5; }
int32_t& BonusChargerMod(TBattleBonusAbiDesc& D) { return D.Bonus5; }
int32_t& BonusCChargeMod(TBattleBonusAbiDesc& D) { return D.Bonus6; }

// Resets the whole record to its member defaults, so a caller then sets only the fields that
// differ for its kind of fire.
void InitDamageParams(TDamageParams& P) { P = TDamageParams(); }

namespace {

constexpr int32_t BattleBonusKind = 0;

// Kept to two decimals, halves up.
double Round2(double X) { return std::floor(X * 100.0 + 0.5) / 100.0; }

// Groups a family by its tens and adds 1: family 45 gives 45 / 10 * 10 + 1 = 41. Families below 11
// and from 500 up give 0. An element without a model gives -1, which matches no class an ability
// asks for.
int32_t ClassOf(const TSubUnit& E) {
  const TModel* M = E.GetModel();
  if (!M) return -1;
  const int32_t F = M->Family;
  if (F < 11) return 0;
  if (F >= 500) return 0;
  return F / 10 * 10 + 1;
}

int32_t SubTypeOf(const TSubUnit& E) {
  const TModel* M = E.GetModel();
  return M ? M->SubType : -1;
}

TRegionCmns* Cmns() { return GameWorld ? GameWorld->RegionCmns.get() : nullptr; }

// The bombardment messages of both sides: the place, the bombarded stack, the counter-fire
// hits and the hits taken.
void PostBombardment(TFaction* Bombarding, TFaction* Bombarded, int32_t Region, int32_t CounterHits,
                     int32_t HitsTaken, const std::string& Place, const std::string& Name) {
  // Either side may be null and then simply gets no message.
  if (Bombarding) Bombarding->Events.MakeBombardingEvent(Place, Name, CounterHits, HitsTaken, Region);
  if (Bombarded) Bombarded->Events.MakeBombardedEvent(Place, Name, CounterHits, HitsTaken, Region);
}

// An empty stack answers false, so that MakeDamage can tell "nothing left" from "only leaders
// left".
bool AllLoneLeaders(const TGroup& G) {
  if (G.Count() == 0) return false;
  for (const auto& U : G)
    if (!U->IsLeaderOnly()) return false;
  return true;
}

// Negative hits count as 0. MakeDamage takes this sum before and after a blow to learn what the
// unit really lost.
int32_t UnitHits(const TUnit& U) {
  int32_t N = 0;
  for (const auto& E : U) N += std::max(0, E->Hits);
  return N;
}

// The unit's protection level: its best element's protection.
int32_t ProtectionLevel(TUnit& U) {
  // MinInt marks "no element seen", so negative protections are kept: elements at -2 and -1 give
  // -1, while a unit without elements gives 0.
  int32_t P = MinInt;
  for (const auto& E : U) P = std::max(P, E->GetProtection());
  return P == MinInt ? 0 : P;
}

}  // namespace

// ---- battle bonuses ----

void TGroup::BuildBattleBonuses(int32_t Channel) {
  // Rebuilds the list from nothing: leader, stack and commanding leader first, all with SourceUID
  // -1, then each unit's own abilities under the unit's UID. GetBattleBonuses relies on that mark,
  // and on the order too, because the first matching ability of a family shuts out the later ones.
  // A negative Channel builds silently.
  BattleBonusDescs.clear();
  if (Channel >= 0)
    Log({"Checking Battle Abilities given by", UID, GetName()}, sevReport, true, false, Channel);
  std::vector<TAbiSubU*> List;
  auto AddAll = [&](const std::vector<TAbiSubU*>& L, const std::string& Label, int32_t UnitUID) {
    for (TAbiSubU* A : L) {
      // The empty descriptor has to be pushed first, since FillBattleBonusDesc writes into the
      // last one of the list. SourceUID is set after the fill because the fill starts with a
      // Reset.
      BattleBonusDescs.push_back(std::make_unique<TBattleBonusAbiDesc>());
      FillBattleBonusDesc(Label, A, Channel);
      BattleBonusDescs.back()->SourceUID = UnitUID;
    }
  };
  TSubUnit* Own = GetLeader();
  GetLeaderAbilities(BattleBonusKind, List, nullptr);
  AddAll(List, Own ? Own->GetName() : std::string(), -1);
  GetElementAbilities(BattleBonusKind, List, nullptr);
  AddAll(List, "Group Lvl", -1);
  if (TRegion* V = pStartRegion())
    if (TSubUnit* Cmd = V->GetBestLeaderByAbi(GetKind()); Cmd && Cmd != Own) {
      Cmd->GetAbilities(3, BattleBonusKind, &List, true);
      AddAll(List, "CiC - Leader " + Cmd->GetName(), -1);
      Cmd->GetAbilities(2, BattleBonusKind, &List, true);
      AddAll(List, "CiC - Group " + Cmd->GetName(), -1);
    }
  // A unit's own abilities: each definition once, whichever of its elements holds it.
  for (const auto& U : *this) {
    // Sameness is judged by the definition, and the first element in the unit's order that holds
    // it supplies the level. Two units holding the same definition still get one descriptor each,
    // as the list starts anew for every unit.
    std::vector<TAbiSubU*> Own1;
    for (const auto& E : *U) {
      E->GetAbilities(1, BattleBonusKind, &List, true);
      for (TAbiSubU* A : List)
        if (std::none_of(Own1.begin(), Own1.end(),
                         [A](const TAbiSubU* B) { return B->Definition == A->Definition; }))
          Own1.push_back(A);
    }
    AddAll(Own1, "Unit " + U->GetName(), U->UID);
  }
}

void TGroup::FillBattleBonusDesc(const std::string& Label, TAbiSubU* Ability, int32_t Channel) {
  // Without a definition the descriptor is left as it was pushed; GetBattleBonuses passes over
  // descriptors that have no ability.
  if (BattleBonusDescs.empty() || !Ability || !Ability->Definition) return;
  TBattleBonusAbiDesc& D = *BattleBonusDescs.back();
  D.Reset();
  const TAbiDef* Def = Ability->Definition;
  D.Ability = Ability->Definition;
  // The effective level wins when it is positive, otherwise the plain level counts. It is at least
  // 1, at which the three scalings below leave a value unchanged.
  const int32_t L = std::max(1, Ability->EffLevel > 0 ? Ability->EffLevel : Ability->Level);
  // Adds a tenth of the value per level above the first: 120 at level 3 gives 120 + 120 * 2 * 10 /
  // 100 = 144. Values under 100 rise as well, 80 becoming 96. Anything below 1 counts as unset and
  // becomes the neutral 100.
  auto Perc = [L](int32_t V) { return (V < 1 || V == 100) ? 100 : V + V * (L - 1) * 10 / 100; };
  // One point more for every two levels above the first: 2 stays 2 at level 2 and becomes 3 at
  // level 3. A zero stays zero at any level, so an ability never gains a modifier it does not
  // define.
  auto Add = [L](int32_t V) { return V != 0 ? V + (L - 1) / 2 : 0; };
  // Here a higher level lowers the percentage, by one point per two levels: 75 at level 5 gives
  // 73, never less than 0. Zero and negative parameters mean no effect and become 100.
  auto Cross = [L](int32_t V) { return (V > 0 && V != 100) ? std::max(0, V - (L - 1) / 2) : 100; };
  BonusOff(D) = Perc(Def->GetParam(0));
  BonusDef(D) = Perc(Def->GetParam(1));
  BonusInit(D) = Add(Def->GetParam(2));
  BonusROF(D) = Add(Def->GetParam(3));
  BonusProt(D) = Add(Def->GetParam(4));
  BonusDisc(D) = Add(Def->GetParam(5));
  BonusAslt(D) = Perc(Def->GetParam(6));
  BonusCrossingPerc(D) = Cross(Def->GetParam(9));
  BonusLandingPerc(D) = Cross(Def->GetParam(10));
  // The two charge modifiers are taken as defined and do not grow with the level.
  BonusChargerMod(D) = Def->GetParam(11);
  BonusCChargeMod(D) = Def->GetParam(12);
  if (Channel < 0) return;
  Log({"[" + IntToText(Def->UID) + "/" + Def->Name + "]", Label, "Off:", BonusOff(D), "Def:",
       BonusDef(D), "Aslt:", BonusAslt(D), "Init:", BonusInit(D)},
      sevReport, true, false, Channel);
  Log({"--->", "ROF:", BonusROF(D), "Prot:", BonusProt(D), "Disc(TQ):", BonusDisc(D)}, sevReport,
      true, false, Channel);
  Log({"--->", "LandingPerc:", BonusLandingPerc(D), "CrossingPerc:", BonusCrossingPerc(D),
       "ChargerMod:", BonusChargerMod(D), "CChargeMod:", BonusCChargeMod(D)},
      sevReport, true, false, Channel);
}

TBattleBonusAbiDesc* TGroup::GetBattleBonuses(int32_t Terrain, TSubUnit* Own, TSubUnit* Enemy) {
  // The result is the stack's single BattleBonus record, not a copy: the next call resets it, so a
  // caller must be done with one element's bonuses before asking for another's.
  if (!BattleBonus) BattleBonus = std::make_unique<TBattleBonusAbiDesc>();
  TBattleBonusAbiDesc& B = *BattleBonus;
  B.Reset();
  if (!Own) {
    Log({"TGroup.GetBattleBonuses", "Uninitialized Owned SU"}, sevCritical, true, false, 0);
    return &B;
  }
  // A stack without bonus abilities (most line stacks) has nothing to combine.
  if (BattleBonusDescs.empty()) return &B;
  try {
    // Pass 0 applies the stack-wide descriptors, pass 1 those of units. A family is entered only
    // once one of its abilities has passed every test, so a stack-wide bonus shuts out a unit's
    // bonus of the same family, but one that fails its conditions blocks nothing. Abilities with
    // family 0 or less all add up.
    std::set<int32_t> Families;
    for (int32_t Pass = 0; Pass < 2; ++Pass)
      for (const auto& DP : BattleBonusDescs) {
        const TBattleBonusAbiDesc& D = *DP;
        if ((Pass == 0) != (D.SourceUID == -1)) continue;
        const TAbiDef* Def = D.Ability;
        if (!Def) continue;
        if (Def->Family > 0 && Families.count(Def->Family)) continue;
        // A unit's own ability helps only the elements of that unit.
        if (D.SourceUID != -1 && D.SourceUID != Own->UnitUID) continue;
        if (Def->GetParam(13) == 1 && Entrenchment == 0) continue;
        if (Def->GetParam(14) == 1 && InCS == 0) continue;
        if (Def->GetParam(7) != -1 && Def->GetParam(7) != ClassOf(*Own)) continue;
        // With no enemy given, as when GetDamageCapabilityAtRange asks, the conditions on the
        // enemy are skipped and the bonus applies. A terrain of -1 skips the terrain test in the
        // same way.
        if (Enemy && Def->GetParam(8) != -1 && Def->GetParam(8) != ClassOf(*Enemy)) continue;
        if (!Def->StrParams[0].empty() && !Own->HasAttribute(Def->StrParams[0])) continue;
        if (Enemy && !Def->StrParams[1].empty() && !Enemy->HasAttribute(Def->StrParams[1])) continue;
        if (!Def->MatchesOwnSubType(SubTypeOf(*Own))) continue;
        if (Enemy && !Def->MatchesTargetSubType(SubTypeOf(*Enemy))) continue;
        if (Terrain != -1 && !Def->MatchesTerrain(Terrain)) continue;
        // The cast is needed only because the accessors take a non-const reference; S is read and
        // must not be written, since the descriptors serve every element of the stack.
        TBattleBonusAbiDesc& S = const_cast<TBattleBonusAbiDesc&>(D);
        // Percentages multiply, with the fraction cut off at each step: 115 and 115 give 115 * 115
        // / 100 = 132.
        BonusOff(B) = BonusOff(B) * BonusOff(S) / 100;
        BonusDef(B) = BonusDef(B) * BonusDef(S) / 100;
        BonusAslt(B) = BonusAslt(B) * BonusAslt(S) / 100;
        BonusLandingPerc(B) = BonusLandingPerc(B) * BonusLandingPerc(S) / 100;
        BonusCrossingPerc(B) = BonusCrossingPerc(B) * BonusCrossingPerc(S) / 100;
        BonusInit(B) += BonusInit(S);
        BonusROF(B) += BonusROF(S);
        BonusProt(B) += BonusProt(S);
        BonusDisc(B) += BonusDisc(S);
        BonusChargerMod(B) += BonusChargerMod(S);
        BonusCChargeMod(B) += BonusCChargeMod(S);
        if (Def->Family > 0) Families.insert(Def->Family);
      }
  } catch (const std::exception& X) {
    // After an exception the caller still gets the record, holding whatever had been combined up
    // to then.
    Log({"TGroup.GetLeaderBattleBonuses", "Exception caught:", Own->GetName(),
         Enemy ? Enemy->GetName() : std::string(), X.what()},
        sevCritical, true, false, 0);
  }
  return &B;
}

// ---- damage ----

bool TGroup::MakeDamage(TDamageParams& P) {
  bool Destroyed = false;
  if (P.Siege) {
    // Supplies soak up siege damage first: each hit costs 5 supplies from a picked unit with at
    // least 5 in excess. The number of tries is fixed beforehand because Damage shrinks inside the
    // loop, and a try on a unit with too little excess is used up without effect.
    const int32_t Tries = P.Damage;
    for (int32_t I = 0; I < Tries && P.Damage > 0; ++I) {
      TUnit* U = PickUnitOfSubTypes(TCodeSet().set(5), false, 0);
      if (!U) break;
      if (U->GetSupExcess(0, true) >= 5) {
        U->DrainSupplies(0, 5);
        --P.Damage;
      }
    }
  }
  int32_t Done = 0;
  while (Done < P.Damage) {
    if (Count() == 0) {
      Destroyed = true;
      break;
    }
    if (P.SpareLeaders && AllLoneLeaders(*this)) break;
    // Damage is dealt in portions, each on a newly picked unit: 25 with a MaxPerHit of 10 gives
    // 10, 10 and 5. MaxPerHit must be above 0, or Done would not advance and the loop would not
    // end.
    const int32_t Chunk = std::min(P.MaxPerHit, P.Damage - Done);
    Done += Chunk;
    double Factor = 100;
    TUnit* U = nullptr;
    // The picks are tried in turn, each only if the one before found nothing. When leaders are
    // spared, finding nobody is a normal end; otherwise the stack still has units and an empty
    // pick is reported as an error.
    if (P.Bombard) U = PickUnitOfSubTypes(TCodeSet().set(4), false, 0);
    if (!U) U = PickRandomUnit(true, true);
    if (!U) U = PickNonCombatUnit(!P.SpareLeaders, true);
    if (!U) {
      if (!P.SpareLeaders)
        Log({"TGroup.MakeDamage", "No unit picked, erroneous logic"}, sevError, true, false, 0);
      break;
    }
    if (P.Bombard) {
      // Each protection level multiplies the damage by cbtProtCoef percent; at 0 or below the
      // damage grows instead, 1 - Prot times. If the coefficient were 90, protection 2 would give
      // 81 percent, 0 would give 110 and -1 would give 121.
      const int32_t Prot = ProtectionLevel(*U);
      if (Prot > 0)
        for (int32_t I = 0; I < Prot; ++I) Factor = Factor * cbtProtCoef / 100.0;
      else
        for (int32_t I = 0; I < 1 - Prot; ++I) Factor = Factor * (200 - cbtProtCoef) / 100.0;
    }
    int32_t Hits = RandomRound(Chunk * Factor / 100.0);
    // In a siege half the portions trade one hit for 5 cohesion, taken from the first element that
    // has that much. The break keeps it to one hit per portion.
    if (P.Siege && rulCohesion && Hits > 0 && Dice(100) <= 50) {
      for (const auto& E : *U)
        if (E->GetCohesion() >= 5) {
          E->SetCohesion(E->GetCohesion() - 5);
          --Hits;
          break;
        }
    }
    // A portion reduced to nothing remains counted in Done, so protection really lessens the total
    // instead of postponing it.
    if (Hits <= 0) continue;
    const int32_t Before = UnitHits(*U);
    const int32_t R = U->InflictRandomHits(Hits, 0);
    // A lost unit is charged with all the hits it had left, and its elements are not read again
    // for the count.
    const bool Gone = R == 1 || R == 2 || U->Count() == 0;
    P.HitsDone += Before - (Gone ? 0 : UnitHits(*U));
    if (Gone) {
      // The loss has to be noted while the unit still exists: RemoveUnit hands back its ownership,
      // which is dropped here. The leader may have gone with the unit, hence the new choice before
      // the next portion.
      if (Faction) Faction->NoteModelLoss(U);
      RemoveUnit(U);  // freed here
      LeaderValid = 0;
      CalcLeader();
      if (Count() == 0) {
        Destroyed = true;
        break;
      }
    }
  }
  // What remains in Damage is the part not dealt, above 0 when the loop stopped early.
  P.Damage = std::max(0, P.Damage - Done);
  if (Count() > 0) Update(updMove);
  // With leaders spared, true can also mean that only lone leaders remain. The stack itself is not
  // removed here; that is up to the caller.
  return Destroyed || Count() == 0 || (P.SpareLeaders && AllLoneLeaders(*this));
}

int32_t TGroup::GetLeaderFireModifier() {
  TSubUnit* L = GetLeader();
  // Without a leader the modifier is a flat 100 and the command penalty plays no part. With a
  // rating of 4, a cbtLeaderBonus of 5 and a penalty of 10 it is 120 * 90 / 100 = 108.
  if (!L) return 100;
  const int32_t Rating = Posture == 0 ? L->GetOffensive() : L->GetDefensive();
  return RoundHalfEven((100.0 + Rating * cbtLeaderBonus) * (100 - GetCommandPenalty()) / 100.0);
}

// ---- bombardment ----

int32_t TGroup::GetDamageCapabilityAtRange(int32_t Range, int32_t Mode, bool UseAmmo,
                                           bool RandomFlag, bool AnyState) {
  const int32_t Kind = GetKind();
  // A land stack in the open must be dug in deep enough to fire; AnyState lifts this, as the
  // strait fire does for both sides.
  if (!AnyState && Kind == 0 && InCS != 1 && Entrenchment < bmbMinEntrenchLevel) return 0;
  ListAllSubUnits();
  // The descriptors must be current before the element loop, which combines them anew for each
  // element.
  BuildBattleBonuses(-1);
  // The battle terrain: the region's, or inside the structure the city or fort terrain.
  TRegionDefs* Defs = GetRegionDefs();
  int32_t TerrainUID = -1;
  TTerrainDef* Terrain = nullptr;
  int32_t Level = 1;
  if (Defs && StartSubSpace >= 0 && StartSubSpace < Defs->Count()) {
    Terrain = Defs->Get(StartSubSpace)->GetTerrainDef();
  }
  if (InCS == 1 && Cmns() && TerrainDefs) {
    if (TStructure* City = Cmns()->GetCity(StartSubSpace); City && TerrainDefs->CityTerrain) {
      Terrain = TerrainDefs->CityTerrain;
      Level = std::max(1, City->Level);
    } else if (TStructure* Fort = Cmns()->GetFort(StartSubSpace); Fort && TerrainDefs->FortTerrain) {
      Terrain = TerrainDefs->FortTerrain;
      Level = std::max(1, Fort->Level);
    }
  }
  if (Terrain) TerrainUID = Terrain->UID;
  const int32_t Weather = GetWeather();
  const int32_t LeaderMod = GetLeaderFireModifier();
  const int32_t Penalty = GetCommandPenalty();
  const bool Land = Kind == 0;
  bool SupplyBonus = false;
  if (Land) {
    if (CountSupplyUnits() > 0) {
      SupplyBonus = true;
    } else if (InCS == 1) {
      if (TRegion* V = pStartRegion()) SupplyBonus = V->GetRandomGroup(4104) || V->GetRandomGroup(4096);
    }
  }
  // A depot counts for fleets as well. However many sources there are, the bonus is given once, as
  // 10 percent per element.
  if (!SupplyBonus && Cmns() && Cmns()->GetDepot(StartSubSpace)) SupplyBonus = true;
  int64_t Sum = 0;
  for (TSubUnit* E : AllSubUnits) {
    const TModel* M = E->GetModel();
    if (!M || E->GetRange(-4) < Range) continue;
    // Mode 0 leaves out models of TargetType 2 and mode 2 those of TargetType 0; other models fire
    // in both. CheckStraitBombardment uses 2 for the bombarders and 0 for the reply.
    if (Mode == 0 && M->TargetType == 2) continue;
    if (Mode == 2 && M->TargetType == 0) continue;
    TBattleBonusAbiDesc& B = *GetBattleBonuses(TerrainUID, E, nullptr);
    double Value = Posture == 0 ? RoundHalfEven(E->GetOffFire(-4) * BonusOff(B) / 100.0)
                                : RoundHalfEven(E->GetDefFire(-4) * BonusDef(B) / 100.0);
    Value *= E->GetROF(-4) + BonusROF(B);
    if (Posture == 0) Value = RoundHalfEven((100 - Penalty) * Value / 100.0);
    double Factor = 100;
    // Factor is a percentage rounded to two decimals after every step, so changing the order of
    // the steps can change the result slightly.
    Factor = Round2(Factor * LeaderMod / 100.0);
    if (Terrain) {
      const int32_t Fire = Posture == 0 ? Terrain->GetATKFire(Weather, M->SubType, Level)
                                        : Terrain->GetDEFFire(Weather, M->SubType, Level);
      Factor = Round2(Factor * Fire / 100.0);
    }
    const int32_t TerrainTQ = Terrain ? (Posture == 0 ? Terrain->GetATKTQ(Weather, M->SubType, Level)
                                                      : Terrain->GetDEFTQ(Weather, M->SubType, Level))
                                      : 0;
    // Quality 5 is neutral and each point is worth 5 percent: quality 7 with a bonus of 1 and no
    // terrain effect gives (8 - 5) * 5 + 100 = 115.
    Factor = Round2(Factor * ((E->GetTQ() + TerrainTQ + BonusDisc(B) - 5) * 5 + 100) / 100.0);
    // Ammunition: a naval element counts as not having fired yet.
    const bool Fired = M->Kind != 2 && E->ActionCount > 0;
    if (UseAmmo) {
      // A naval element pays for twice its rate of fire, so rate 3 and usage 2 need 12; any other
      // pays its usage once.
      const int32_t Need = (M->Kind == 2 ? 2 * E->GetROF(-4) : 1) * E->GetAmmoUsage();
      if (!Fired && E->Ammo >= Need) {
        E->Ammo -= Need;
        // The raised count makes a non-naval element pass as having fired, so a later call does
        // not charge it again while the count stands.
        ++E->ActionCount;
      }
    } else if (!Fired && E->Ammo < E->GetAmmoUsage()) {
      Factor = Round2(Factor * 50 / 100.0);
    }
    if (SupplyBonus) Factor = Round2(Factor * 110 / 100.0);
    // The firing stack's entrenchment compounds: with a coefficient of 90, two levels turn 100
    // into 110 and then 121.
    for (int32_t I = 0; I < Entrenchment; ++I) Factor = Round2(Factor * (200 - cbtProtCoef) / 100.0);
    const int32_t Hits = RoundHalfEven(Value * Factor / 100.0);
    if (FullDebug)
      Log({"TGroup.GetDamageCapabilityAtRange", E->UID, E->GetName(), "bombards with a value of", Hits},
          sevReport, true, false, 1);
    Sum += Hits;
  }
  int32_t R = RoundHalfEven(static_cast<double>(Sum) * (Land ? bmbHitCoeffLand : bmbHitCoeffNav) / 100.0);
  // A roll of 1 gives 51 percent and a roll of 100 gives 150. The limits are applied afterwards,
  // so luck cannot lift the result above the maximum.
  if (RandomFlag) R = RoundHalfEven(R * (Dice(100) + 50) / 100.0);
  R = std::max(0, R);
  return std::min(R, Land ? bmbMaxHitsDoneByLand : bmbMaxHitsDoneByNav);
}

bool TGroup::CanBombard() {
  if (GetKind() != 0) return false;
  if (GetMaxRange() >= bmbRange && Entrenchment >= bmbMinEntrenchLevel) return true;
  // Inside a fort the entrenchment is not asked for, but the range still is.
  return InCS == 1 && Cmns() && Cmns()->GetFort(StartSubSpace) && GetMaxRange() >= bmbRange;
}

bool TGroup::CanBlockadeBombard() {
  return GetKind() == 2 && HasBombarded == 0 && !IsNavalInHarbor() &&
         CanEnterRegion(StartSubSpace, false) && GetMaxRange() >= bmbRange;
}

bool TGroup::GetStraitBombarders(int32_t FromRegion, int32_t ToRegion, std::vector<TGroup*>* List) {
  // Cleared before any test, so a false answer leaves an empty list. A null List asks only for the
  // yes or no.
  if (List) List->clear();
  TRegionDefs* Defs = GetRegionDefs();
  if (!Defs || FromRegion < 0 || ToRegion < 0 || FromRegion >= Defs->Count() ||
      ToRegion >= Defs->Count())
    return false;
  // Under this rule one of the two regions being marked is enough for the strait to be guarded.
  if (rulStraitBlockOn && Defs->Get(FromRegion)->StraitBlock == 0 &&
      Defs->Get(ToRegion)->StraitBlock == 0)
    return false;
  TRegionCmns* C = Cmns();
  if (!C) return false;
  TIntList Common;
  Defs->GetCommonRegion(FromRegion, ToRegion, &Common);
  bool Found = false;
  for (int32_t I = 0; I < Common.Count(); ++I) {
    const int32_t R = Common.GetInt(I);
    if (R < 0 || R >= C->Count() || C->Get(R)->BlockState != 0) continue;
    // A copy of the region's list, so the walk does not depend on that list staying unchanged
    // during the calls.
    const std::vector<TGroup*> Here = C->Get(R)->Groups;
    for (TGroup* G : Here) {
      TFaction* F = G->GetFaction();
      if (!F || !F->IsEnemyUID(FactionUID)) continue;
      if (!IsSeenBy(F, G->GetWeather()) || !G->CanBombard()) continue;
      // Being able to fire is not enough: the stack needs order 12 or must stand inside a fort.
      if (!G->HasSpecOrder(12) && !(G->InCS == 1 && G->IsInsideFort())) continue;
      Found = true;
      if (List) List->push_back(G);
    }
  }
  return Found;
}

bool TGroup::IsStraitBombarded(int32_t FromRegion, int32_t ToRegion) {
  return GetStraitBombarders(FromRegion, ToRegion, nullptr);
}

bool TGroup::CheckStraitBombardment() {
  std::vector<TGroup*> Bombarders;
  // Works on the step just made, from PrevSubSpace to StartSubSpace. True means this stack was
  // destroyed; it is not removed here, so the caller has to do it.
  if (!GetStraitBombarders(PrevSubSpace, StartSubSpace, &Bombarders)) return false;
  TRandomPntBag Bag;
  for (TGroup* B : Bombarders) Bag.Add(B, B->Count(), false);
  std::vector<int32_t> Evaded, FiredFrom;
  std::vector<std::pair<TGroup*, int32_t>> Capabilities;
  int32_t HitsTaken = 0, CounterHits = 0;
  bool AnyFire = false;
  TGroup* Strongest = nullptr;
  TFaction* BombardingFaction = nullptr;
  // Name and region are kept from before the fire, for the messages sent after losses.
  const std::string Name = GetName();
  const int32_t Region = StartSubSpace;
  while (Bag.Count() > 0) {
    auto* B = static_cast<TGroup*>(Bag.Draw(true, true));
    const int32_t R = B->StartSubSpace;
    if (std::find(Evaded.begin(), Evaded.end(), R) != Evaded.end()) continue;
    // Evasion is rolled once per region, when its first bombarder is drawn; success spares the
    // stack from all others there.
    if (std::find(FiredFrom.begin(), FiredFrom.end(), R) == FiredFrom.end()) {
      FiredFrom.push_back(R);
      // An evasion value of 4 makes the limit 25, so rolls of 26 and more evade. A value of 1 or
      // less makes it 100, which no roll exceeds.
      if (Dice(100) > 100 / std::max(1, GetEvasionValue())) {
        Evaded.push_back(R);
        std::string Display;
        if (TRegion* V = B->pStartRegion()) Display = V->GetDisplayName(true);
        if (Faction) Faction->Events.MakeDefenceRunningEvent(Name, Display, R);
        if (TFaction* Other = B->GetFaction()) Other->Events.MakeDefenceRunningEvent(Name, Display, R);
        continue;
      }
    }
    // Fire.
    int32_t Hits = B->GetDamageCapabilityAtRange(bmbRange, 2, true, true, true);
    // Recorded before the ability of kind 20 reduces the hits, so the choice of a counter-fire
    // target goes by the full capability.
    Capabilities.emplace_back(B, Hits);
    if (!Strongest || B->GetPower() > Strongest->GetPower()) Strongest = B;
    BombardingFaction = B->GetFaction();
    std::vector<TAbiSubU*> Abis;
    GetAbilities(20, Abis, nullptr);
    if (!Abis.empty() && Abis.front()->Definition && Abis.front()->Definition->GetParam(0) > 0)
      Hits = RoundHalfEven(Hits * Abis.front()->Definition->GetParam(0) / 100.0);
    AnyFire = true;
    // The fire is shown on the midpoint of the two regions; headless nothing is drawn.
    if (GameWorld) {
      TRegionDefs* Defs = GetRegionDefs();
      if (Defs && PrevSubSpace >= 0 && PrevSubSpace < Defs->Count() && Region >= 0 &&
          Region < Defs->Count()) {
        GameWorld->StraitFireX = (Defs->Get(PrevSubSpace)->XC + Defs->Get(Region)->XC) / 2;
        GameWorld->StraitFireY = (Defs->Get(PrevSubSpace)->YC + Defs->Get(Region)->YC) / 2;
      }
      GameWorld->StraitFireMarker = 1;
      if (GameWorld->RedrawScreen)
        for (int32_t I = 0; I < 75; ++I) GameWorld->RedrawScreen();
      GameWorld->StraitFireMarker = 0;
    }
    TDamageParams P;
    InitDamageParams(P);
    P.Damage = Hits;
    const int32_t Before = GetTotalHits(false);
    const bool Dead = MakeDamage(P);
    HitsTaken += Before - (Dead ? 0 : GetTotalHits(false));
    if (Dead) {
      PostBombardment(AnyFire ? BombardingFaction : nullptr, Faction, Region, CounterHits, HitsTaken,
                      Strongest ? Strongest->GetName() : std::string(), Name);
      return true;
    }
    // Counter-fire on one of the bombarders.
    const int32_t Own = HasSpecOrder(21) ? 0 : GetDamageCapabilityAtRange(bmbRange, 0, true, true, true);
    TRandomPntBag Targets;
    for (const auto& [T, Cap] : Capabilities) Targets.Add(T, std::min(255, Cap), false);
    auto* T = static_cast<TGroup*>(Targets.Draw(false, false));
    if (T && Own > 0) {
      TDamageParams Q;
      InitDamageParams(Q);
      Q.Damage = Own;
      Q.Bombard = 1;
      const int32_t TB = T->GetTotalHits(false);
      const bool TDead = T->MakeDamage(Q);
      CounterHits += TB - (TDead ? 0 : T->GetTotalHits(false));
      if (TDead) {
        // The region is read, and every reference to the stack dropped, before KillGroup, because
        // the pointer must not be used after it.
        const int32_t TR = T->StartSubSpace;
        Bag.Remove(T, true);
        Capabilities.erase(std::remove_if(Capabilities.begin(), Capabilities.end(),
                                          [T](const auto& X) { return X.first == T; }),
                           Capabilities.end());
        if (Strongest == T) Strongest = nullptr;
        if (TFaction* TF = T->GetFaction()) TF->KillGroup(T, false);
        if (Cmns()) Cmns()->Update(TR, 16);
      }
    }
  }
  // If every region was evaded there was no fire and no bombardment message. Strongest is null
  // when the strongest was destroyed and none fired after it; the place then stays empty.
  if (AnyFire) {
    const std::string Place = Strongest ? Strongest->GetName() : std::string();
    PostBombardment(BombardingFaction, Faction, Region, CounterHits, HitsTaken, Place, Name);
  }
  return false;
}
