// Element combat values: experience terms, faction modifiers by range class, troop quality,
// maximum cohesion, patrol and detection abilities with their conditions, ability lists away
// from home, attributes and the power estimate.
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/UProfiler.h"
#include "database/UTerrainDef.h"
#include "forces/UPowerMemo.h"
#include "forces/UStackCohesion.h"
#include "forces/USubUnitRules.h"
#include "tests/forces/rules_fixture.h"

namespace {

using forcestest::TRuleFaction;
using forcestest::TRulesTest;

class CombatTest : public TRulesTest {
protected:
  // The first element of a brigade (line infantry) in a stack of the faction.
  TSubUnit* Infantry(TFaction* Owner = nullptr) {
    TGroup* G = StackOf(Owner ? Owner : North, {0});
    return G->Get(0)->Get(0);
  }
  struct TCohesionAbilities {
    TAbiDef *StackForOne, *StackForAll, *UnitForTwo, *Leader;
  };
  // Terrains 0, 1 and 2 listed, region R of terrain R % 3 (the map of 16 regions made); the list
  // goes with the guard.
  struct TTerrainsGone {
    ~TTerrainsGone() { ModuleData().SetTerrainDefs(nullptr); }
  };
  [[nodiscard]] TTerrainsGone ThreeTerrains() {
    ModuleData().SetTerrainDefs(std::make_unique<TTerrainDefs>(P("noterrains")));
    for (int32_t T = 0; T < 3; ++T) {
      auto D = std::make_unique<TTerrainDef>();
      D->UID = T;
      TerrainDefs->Add(std::move(D));
    }
    for (int32_t R = 0; R < 16; ++R) GetRegionDefs()->Get(R)->SetTerrainType(R % 3);
    return {};
  }
  // The map of 16 regions; infantry, guns and hussars of sub-types 1, 3 and 2 with some combat
  // values; cohesion abilities of the stack (one acting on the infantry's sub-type only), of
  // the unit (one held by the hussars' sub-type only) and of the leader, given to the models.
  // A stack's average cohesion read the plain way: the percentages of each unit's elements
  // averaged (leaders alone left out), then the units' (units of a leader alone left out).
  // A unit's, the rule of cohesion on and the unit not a leader alone.
  static int32_t PlainUnitCohesion(const TUnit& U) {
    int32_t ESum = 0, N = 0;
    for (const auto& E : U)
      if (!E->IsLeaderOnly()) {
        ESum += E->GetCohesionPerc(false);
        ++N;
      }
    return N > 0 ? static_cast<int32_t>(std::nearbyint(static_cast<double>(ESum) / N)) : 0;
  }
  static int32_t PlainStackCohesion(const TGroup& G) {
    int32_t CohSum = 0, Units = 0;
    for (const auto& U : G) {
      if (U->IsLeaderOnly()) continue;
      CohSum += !rulCohesion ? 100 : PlainUnitCohesion(*U);
      ++Units;
    }
    return !rulCohesion || Units == 0 ? 100 : static_cast<int32_t>(std::nearbyint(static_cast<double>(CohSum) / Units));
  }
  // Count stacks of the faction in random regions, each of one to four units of the cohesion
  // world's definitions or of a lone general (added here); the stacks refreshed.
  std::vector<TGroup*> RandomCohesionStacks(std::mt19937& Random, int32_t Count) {
    const int32_t LoneLeaderDef = AddSingleDef("Lone General", 2);
    const int32_t Defs[] = {0, 1, 4, 4, LoneLeaderDef};
    std::vector<TGroup*> Stacks;
    for (int32_t S = 0; S < Count; ++S) {
      TGroup* G = StackOf(North, {}, static_cast<int32_t>(Random() % 16));
      const int32_t Units = 1 + static_cast<int32_t>(Random() % 4);
      for (int32_t U = 0; U < Units; ++U)
        if (!NewUnit(G, Defs[Random() % 5], "Unit")) return {};
      G->Update(updMove);
      Stacks.push_back(G);
    }
    return Stacks;
  }
  // Read gives each stack its plain average cohesion, the stacks read in a random order, some
  // twice in a row; the averages are noted in Averages.
  static void ExpectPlainAverages(std::mt19937& Random, const std::vector<TGroup*>& Stacks, std::set<int32_t>& Averages,
                                  const std::function<int32_t(TGroup&)>& Read) {
    std::vector<int32_t> Plain;
    for (TGroup* G : Stacks) Plain.push_back(PlainStackCohesion(*G));
    Averages.insert(Plain.begin(), Plain.end());
    std::vector<size_t> Order;
    for (size_t I = 0; I < Stacks.size(); ++I) Order.insert(Order.end(), Random() % 3 == 0 ? 2 : 1, I);
    std::shuffle(Order.begin(), Order.end(), Random);
    for (size_t I : Order) EXPECT_EQ(Read(*Stacks[I]), Plain[I]) << I;
  }
  // A unit of a random stack moves to another (none when both are the same or the first holds
  // one unit).
  static void MoveRandomUnit(std::mt19937& Random, const std::vector<TGroup*>& Stacks) {
    TGroup* From = Stacks[Random() % Stacks.size()];
    TGroup* To = Stacks[Random() % Stacks.size()];
    if (From == To || From->Count() <= 1) return;
    To->Add(From->Extract(static_cast<int32_t>(Random() % From->Count())));
    From->Update(updMove);
    To->Update(updMove);
  }
  static TCohesionAbilities CohesionWorld() {
    MakeMap(16);
    TModel* Infantry = Models->Get(0);
    TModel* Guns = Models->Get(1);
    TModel* General = Models->Get(2);
    TModel* Hussars = Models->Get(4);
    Infantry->SubType = 1;
    Guns->SubType = 3;
    Hussars->SubType = 2;
    for (TModel* M : {Infantry, Guns, Hussars}) {
      M->Assault = 6;
      M->OffFire = 4;
      M->DefFire = 3;
      M->TQ = 5;
      M->Range = 2;
    }
    TCohesionAbilities A;
    A.StackForOne = AddAbility(17, 2, {{0, 5}, {1, 150}}, 1);
    A.StackForOne->ListParams[2].AddInt(1);
    A.StackForAll = AddAbility(17, 2, {{0, -3}}, 2);
    A.UnitForTwo = AddAbility(17, 1, {{0, 4}, {1, 90}}, 1);
    A.UnitForTwo->ListParams[1].AddInt(2);
    A.Leader = AddAbility(17, 3, {{0, 2}});
    Give(Infantry, A.StackForOne, 1, 2);
    Give(Guns, A.StackForOne, 2);
    Give(Guns, A.StackForAll, 1, 3);
    Give(Hussars, A.UnitForTwo, 1);
    Give(Infantry, A.UnitForTwo, 2);
    Give(General, A.Leader, 1, 2);
    return A;
  }
};

TEST_F(CombatTest, ExperienceAddsHalfTheLevelDownOrUp) {
  TModel* M = Models->Get(0);
  M->OffFire = 4;
  M->DefFire = 5;
  M->Initiative = 3;
  M->Assault = 6;
  M->Police = 2;
  M->ROF = 2;
  M->TQ = 5;
  TSubUnit* E = Infantry();
  E->Cohesion = 1000;
  struct TCase {
    int32_t Level, Off, Def, Init, Aslt, Police, ROF, TQ;
  };
  const TCase Cases[] = {
      {0, 4, 5, 3, 6, 2, 2, 5}, {1, 4, 6, 4, 6, 2, 2, 6}, {3, 5, 7, 5, 7, 3, 2, 7},
      {4, 6, 7, 5, 8, 4, 2, 7}, {5, 6, 8, 6, 8, 4, 3, 8},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Level);
    E->ExpLevel = C.Level;
    EXPECT_EQ(E->GetOffFire(-1), C.Off);
    EXPECT_EQ(E->GetDefFire(-1), C.Def);
    EXPECT_EQ(E->GetInitiative(-1), C.Init);
    EXPECT_EQ(E->GetAssault(true), C.Aslt);
    EXPECT_EQ(E->GetPolice(), C.Police);
    EXPECT_EQ(E->GetROF(-1), C.ROF);
    EXPECT_EQ(E->GetTQ(), C.TQ);
  }
}

TEST_F(CombatTest, FactionModifiersBySlotAndRangeClass) {
  MakeMap(16);
  TModel* M = Models->Get(0);
  M->Range = 10;
  M->OffFire = 4;
  M->Protection = 10;
  M->Patrol = 3;
  M->DetectLand = 2;
  M->HideValue = 1;
  M->Initiative = 3;
  M->TQ = 5;
  TSubUnit* E = Infantry();
  E->Cohesion = 1000;
  struct TCase {
    const char* Name;
    std::map<int32_t, int32_t> Modifiers, Slots;
    std::function<int32_t(TSubUnit&)> Value;
    int32_t Expected;
  };
  const TCase Cases[] = {
      // The base range step, then the class step: medium takes modifier 45 twice.
      {"range medium", {{45, 10}}, {}, [](TSubUnit& S) { return S.GetRange(-3); }, 12},
      {"range close", {{45, 10}}, {}, [](TSubUnit& S) { return S.GetRange(-1); }, 11},
      {"range long", {{45, 10}}, {}, [](TSubUnit& S) { return S.GetRange(-4); }, 11},
      {"range short", {{45, 10}, {46, 50}}, {}, [](TSubUnit& S) { return S.GetRange(-2); }, 16},
      {"fire close", {{36, 0}, {51, 50}}, {}, [](TSubUnit& S) { return S.GetOffFire(-1); }, 4},
      {"fire long", {{36, 0}, {51, 50}}, {}, [](TSubUnit& S) { return S.GetOffFire(-4); }, 6},
      {"protection", {{39, -50}}, {}, [](TSubUnit& S) { return S.GetProtection(); }, 5},
      {"max hits", {{19, 25}}, {}, [](TSubUnit& S) { return S.MaxHits(); }, 12},
      {"patrol", {{21, 2}}, {}, [](TSubUnit& S) { return S.Patrol(); }, 5},
      {"land detection", {{59, 2}, {60, 50}}, {}, [](TSubUnit& S) { return S.DetectLand(); }, 6},
      // Hiding is floored before the faction's modifiers, not after.
      {"hiding", {{63, -5}}, {}, [](TSubUnit& S) { return S.HideValue(); }, -4},
      {"initiative slot", {}, {{6, 2}}, [](TSubUnit& S) { return S.GetInitiative(-1); }, 5},
      {"naval slot unused", {}, {{7, 2}}, [](TSubUnit& S) { return S.GetInitiative(-1); }, 3},
      {"tq", {{38, 20}}, {}, [](TSubUnit& S) { return S.GetTQ(); }, 6},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    North->Modifiers = C.Modifiers;
    North->Slots = C.Slots;
    EXPECT_EQ(C.Value(*E), C.Expected);
  }
}

TEST_F(CombatTest, TroopQualityFallsWithCohesionAndIsFloorOnlyInAStack) {
  TModel* M = Models->Get(0);
  M->TQ = 5;
  M->Cohesion = 90;  // 100 in a stack at home
  TSubUnit* E = Infantry();
  ASSERT_EQ(E->MaxCohesion(), 100);
  const std::pair<int32_t, int32_t> Cases[] = {{25, 3}, {26, 4}, {50, 4}, {51, 5}, {0, 3}};
  for (const auto& [Cohesion, TQ] : Cases) {
    SCOPED_TRACE(Cohesion);
    E->Cohesion = Cohesion;
    EXPECT_EQ(E->GetTQ(), TQ);
  }
  M->TQ = -2;
  E->Cohesion = 10;
  EXPECT_EQ(E->GetTQ(), 1);  // -4 computed
  // Without a unit there is no cohesion test and no floor.
  TSubUnitStruc S;
  InitSubUnitStruc(S);
  S.FactionUID = 7;
  TSubUnit Alone(nullptr, S);
  ASSERT_TRUE(Alone.Created);
  EXPECT_EQ(Alone.GetTQ(), -2);
}

TEST_F(CombatTest, MaximumCohesionRules) {
  MakeMap(16);
  TModel* M = Models->Get(0);  // cohesion 60
  TAbiDef* Drill = AddAbility(17, 2, {{0, 5}, {1, 200}});
  struct TCase {
    const char* Name;
    std::function<void(TModel&, TGroup&, TRuleFaction&)> Setup;
    int32_t Expected;
  };
  const TCase Cases[] = {
      {"at home", [](TModel&, TGroup&, TRuleFaction&) {}, 70},
      {"morale", [](TModel&, TGroup&, TRuleFaction& F) { F.Morale = 50; }, 40},
      {"morale rule off",
       [](TModel&, TGroup&, TRuleFaction& F) {
         F.Morale = 50;
         rulNationalMorale = -1;
       },
       70},
      {"away from home", [](TModel& Mo, TGroup&, TRuleFaction&) { Mo.HomeArea = 0; }, 60},
      {"computer never away",
       [](TModel& Mo, TGroup&, TRuleFaction& F) {
         Mo.HomeArea = 0;
         F.AILevel = 1;
       },
       70},
      {"attacking posture",
       [](TModel&, TGroup& G, TRuleFaction& F) {
         G.Posture = 0;
         F.Modifiers = {{15, 5}, {17, 10}, {16, 100}};
       },
       82},
      {"holding posture",
       [](TModel&, TGroup&, TRuleFaction& F) {
         F.Modifiers = {{16, 5}, {18, 10}, {15, 100}};
       },
       82},
      {"theater slot",
       [](TModel&, TGroup&, TRuleFaction& F) {
         F.Slots = {{0, 4}};
       },
       74},
      {"stack ability",
       [Drill](TModel&, TGroup&, TRuleFaction&) { Give(Models->Get(1), Drill, 1); }, 140},
      {"rules off", [](TModel&, TGroup&, TRuleFaction&) { rulCohesion = false; }, 1},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    M->HomeArea = -1;
    Models->Get(1)->Abilities.Clear();
    North->Morale = 100;
    North->AILevel = 0;
    North->Modifiers.clear();
    North->Slots.clear();
    rulNationalMorale = 1;
    rulCohesion = true;
    TGroup* G = StackOf(North, {0});
    TSubUnit* E = G->Get(0)->Get(0);
    C.Setup(*M, *G, *North);
    for (const auto& U : *G)
      for (const auto& S : *U) S->RebuildAbilities();
    EXPECT_EQ(E->MaxCohesion(), C.Expected);
  }
  // Outside a stack: the model's cohesion and experience only, or 1 with the rules off.
  TSubUnitStruc S;
  InitSubUnitStruc(S);
  S.FactionUID = 7;
  TSubUnit Alone(nullptr, S);
  rulCohesion = true;
  EXPECT_EQ(Alone.MaxCohesion(), 60);
  rulCohesion = false;
  EXPECT_EQ(Alone.MaxCohesion(), 1);
  EXPECT_EQ(Alone.GetCohesionPerc(false), 100);
}

TEST_F(CombatTest, CohesionPercentOfAMaximumOfZero) {
  TModel* M = Models->Get(0);
  M->Cohesion = 0;
  TSubUnitStruc S;
  InitSubUnitStruc(S);
  S.FactionUID = 7;
  TSubUnit Alone(nullptr, S);
  Alone.Cohesion = 5;
  ASSERT_EQ(Alone.MaxCohesion(), 0);  // outside a stack there is no floor
  EXPECT_EQ(Alone.GetCohesionPerc(false), 100);
  Alone.Cohesion = 0;
  EXPECT_EQ(Alone.GetCohesionPerc(false), 0);
}

TEST_F(CombatTest, LeaderPatrolAbilityHoldsOnlyUnderItsConditions) {
  Models->Get(0)->Patrol = 4;
  Models->Get(0)->Evasion = 4;
  struct TCase {
    int32_t Param5, Param6;
    bool Moving;
    int32_t Entrenchment;
    int32_t Patrol;
  };
  const TCase Cases[] = {
      {0, 0, false, 0, 6}, {0, 1, false, 0, 4}, {0, 1, false, 1, 6},
      {1, 0, false, 0, 4}, {1, 0, true, 0, 6},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.Param5 << " " << C.Param6 << " " << C.Moving);
    Models->Get(2)->Abilities.Clear();
    Give(Models->Get(2), AddAbility(20, 3, {{3, 50}, {4, 150}, {5, C.Param5}, {6, C.Param6}}), 1);
    TGroup* G = StackOf(North, {1});  // the leader and a line infantry
    for (const auto& U : *G)
      for (const auto& S : *U) S->RebuildAbilities();
    if (C.Moving) {
      G->Path.AddInt(12);
      G->Path.AddInt(13);
    }
    G->Entrenchment = C.Entrenchment;
    TSubUnit* E = G->Get(0)->Get(1);
    ASSERT_EQ(E->ModelUID, 0);
    EXPECT_EQ(E->Patrol(), C.Patrol);
    EXPECT_EQ(E->Evasion(), C.Patrol == 6 ? 2 : 4);
  }
}

TEST_F(CombatTest, StackAndUnitAbilitiesAddToDetection) {
  TModel* Guns = Models->Get(1);
  Guns->DetectLand = 1;
  Guns->HideValue = 2;
  Give(Guns, AddAbility(20, 2, {{1, 3}, {0, 1}}, 4), 1);  // the stack's
  Give(Guns, AddAbility(20, 1, {{1, 2}}, 5), 1);          // the unit's
  TGroup* G = StackOf(North, {0});
  TSubUnit* E = G->Get(0)->Get(2);
  ASSERT_EQ(E->ModelUID, 1);
  EXPECT_EQ(E->DetectLand(), 1 + 3 + 2);
  EXPECT_EQ(E->HideValue(), 2 + 1);
  // The stack's ability has a condition it fails: entrenched stacks only.
  Guns->Abilities.Get(0)->Definition->Params[6] = 1;
  EXPECT_EQ(E->DetectLand(), 1 + 2);
}

TEST_F(CombatTest, AbilitiesAwayFromHomeLoseALevel) {
  MakeMap(16);
  TModel* M = Models->Get(0);
  M->HomeArea = 0;  // regions 0..5; the stack stands in 12
  Give(M, AddAbility(5, 1, {}), 1);
  Give(M, AddAbility(5, 1, {}), 2);
  Give(M, AddAbility(4, 1, {}), 1);
  Give(M, AddAbility(5, 2, {}), 1);
  TSubUnit* E = Infantry();
  E->RebuildAbilities();
  ASSERT_TRUE(E->IsAwayFromHome());
  std::vector<TAbiSubU*> L;
  E->GetAbilities(1, 5, &L, true);
  ASSERT_EQ(L.size(), 1u);
  EXPECT_EQ(L[0]->EffLevel, 1);
  E->GetAbilities(1, 4, &L, true);
  EXPECT_EQ(L.size(), 1u);  // kind 4 is not weakened
  E->GetAbilities(2, 5, &L, true);
  EXPECT_EQ(L.size(), 1u);  // nor are the stack's
  EXPECT_EQ(E->GetBestAbility(1, 5)->EffLevel, 1);
  North->AILevel = 1;
  EXPECT_FALSE(E->IsAwayFromHome());
  EXPECT_EQ(E->GetBestAbility(1, 5)->EffLevel, 2);
  // Abilities of active or of inactive units only.
  M->Abilities.Get(2)->Definition->Params[30] = 1;
  E->GetUnit()->Active = 0;
  E->GetAbilities(1, 4, &L, true);
  EXPECT_TRUE(L.empty());
  M->Abilities.Get(2)->Definition->Params[30] = -1;
  E->GetAbilities(1, 4, &L, true);
  EXPECT_EQ(L.size(), 1u);
  ClearLog();
  E->GetAbilities(1, 4, nullptr, true);
  EXPECT_EQ(CountLines({"[Error    ]", "TSubUnit.GetAbilities", "List is not initialized"}), 1);
}

// The stack-ability types of a unit as one list per element and type tells them: for each type,
// the elements' lists taken in turn until one keeps an ability on the terrain.
std::vector<bool> TypeFlagsFromLists(TUnit& U, int32_t Terrain, int32_t Types) {
  std::vector<bool> Flags(static_cast<size_t>(Types), false);
  std::vector<TAbiSubU*> Own, Kept;
  for (int32_t T = 0; T < Types; ++T) {
    Kept.clear();
    for (const auto& E : U) {
      E->GetAbilities(2, T, &Own, true);
      forcesrules::KeepTerrainAbilities(Own, Terrain, Kept);
      if (!Kept.empty()) break;
    }
    Flags[static_cast<size_t>(T)] = !Kept.empty();
  }
  return Flags;
}

TEST_F(CombatTest, RefreshAbilityReadsMatchThePlainOnes) {
  // Random abilities on the three models of a division and the general of an HQ (also a lone
  // leader's): kinds that meet (and some beyond the types asked), every scope, levels at or below
  // nought, experience steps, active-only and inactive-only ones, terrain lists, families out of
  // range, cohesion terms. Each unit's ability types are read both ways from the same marked
  // effective levels: the flags and the levels left behind must be the same.
  std::mt19937 Rng(20261215);
  auto Pick = [&Rng](std::initializer_list<int32_t> L) {
    return *(L.begin() + std::uniform_int_distribution<size_t>(0, L.size() - 1)(Rng));
  };
  const int32_t DivisionDef = 4, HQDef = 1, LoneLeaderDef = 3;
  int32_t Compared = 0, Set = 0;
  for (int32_t Round = 0; Round < 300; ++Round) {
    SCOPED_TRACE(Round);
    for (int32_t M : {0, 1, 2, 4}) {
      TModel* Model = Models->Get(M);
      Model->Abilities.Clear();
      const int32_t N = Pick({0, 1, 2, 3, 5, 8});
      for (int32_t K = 0; K < N; ++K) {
        TAbiDef* D = AddAbility(Pick({0, 1, 2, 3, 17, 17, 20, 23, 24, 25}), Pick({1, 2, 2, 2, 3}),
                                {{30, Pick({0, 0, 1, -1})}, {0, Pick({0, 4, -3, 9})}, {1, Pick({0, 0, 80, 150})}},
                                Pick({0, 0, 5, 99, -1, 100}));
        switch (Pick({0, 0, 1, 2, 3})) {
          case 1: D->ListParams[0].AddInt(Pick({0, 1, 2})); break;
          case 2: D->ListParams[0].AddInt(-999); break;
          case 3: D->ListParams[0].AddInt(7); D->ListParams[0].AddInt(Pick({1, 2})); break;
          default: break;
        }
        Give(Model, D, Pick({-1, 0, 1, 1, 2}), Pick({0, 0, 1, 2}));
      }
    }
    TGroup* G = Pick({0, 1}) ? StackOf(North, {DivisionDef, HQDef, DivisionDef})
                             : StackOf(North, {DivisionDef, LoneLeaderDef, HQDef, DivisionDef});
    for (const auto& U : *G) {
      U->Active = Pick({0, 1});
      for (const auto& E : *U) {
        E->ExpLevel = Pick({0, 1, 3, 4});
        E->RebuildAbilities();
      }
    }
    // The refresh reads the stack's power and average cohesion through one walk of its cohesion
    // abilities: the same as each read alone.
    for (const auto& U : *G)
      for (const auto& E : *U) E->Cohesion = Pick({5, 40, 100});
    G->Update(updMove);
    const int32_t Power = G->PowerCache, SortKey = G->SortKey, Cohesion = G->AvgCohesionPercCache;
    EXPECT_EQ(Cohesion, G->GetAvgCohesionPerc());
    G->CalcPower();
    EXPECT_EQ(G->PowerCache, Power);
    EXPECT_EQ(G->SortKey, SortKey);
    const int32_t Terrain = Pick({0, 1, 2});
    const int32_t Types = Pick({24, 24, 18, 26});
    auto Mark = [&] {
      int32_t K = 0;
      for (const auto& U : *G)
        for (const auto& E : *U)
          for (const auto& A : E->Abilities) {
            A->EffLevel = -70 - K;
            A->EffValue2 = -40 - K++;
          }
    };
    auto Levels = [&] {
      std::vector<std::pair<int32_t, int32_t>> R;
      for (const auto& U : *G)
        for (const auto& E : *U)
          for (const auto& A : E->Abilities) R.emplace_back(A->EffLevel, A->EffValue2);
      return R;
    };
    for (const auto& U : *G) {
      Mark();
      const std::vector<bool> Expected = TypeFlagsFromLists(*U, Terrain, Types);
      const auto ExpectedLevels = Levels();
      Mark();
      std::vector<bool> Flags{true};
      UnitAbilityTypeFlags(*U, Terrain, Types, Flags);
      EXPECT_EQ(Flags, Expected);
      EXPECT_EQ(Levels(), ExpectedLevels);
      ++Compared;
      Set += static_cast<int32_t>(std::count(Expected.begin(), Expected.end(), true));
    }
    North->KillGroup(G, false);
  }
  // The cases reach both answers.
  EXPECT_GT(Compared, 1000);
  EXPECT_GT(Set, 100);
}

// A unit of many elements holds more stack abilities than the few put in order in place: the
// flags and the levels the walks leave behind are still the lists' on every terrain. The types
// come out of order; one ability has a level only from some experience on, so that the elements
// are walked in their order until one keeps it.
TEST_F(CombatTest, AbilityTypesOfAUnitOfManyElementsMatchTheLists) {
  TModel* M = Models->Get(0);
  M->Abilities.Clear();
  Give(M, AddAbility(7, 2, {}), 1);
  Give(M, AddAbility(3, 2, {}), 0, 2);
  TAbiDef* OnOne = AddAbility(5, 2, {});
  OnOne->ListParams[0].AddInt(1);
  Give(M, OnOne, 1);
  Give(M, AddAbility(3, 2, {}), 0);
  AddDef("Many", {{0, 12}});
  TGroup* G = StackOf(North, {ListUnitDefs->Get(ListUnitDefs->Count() - 1)->UID});
  TUnit& U = *G->Get(0);
  ASSERT_EQ(U.Count(), 12);
  int32_t X = 0;
  for (const auto& E : U) {
    E->ExpLevel = X++ % 4;
    E->RebuildAbilities();
  }
  auto Mark = [&] {
    int32_t K = 0;
    for (const auto& E : U)
      for (const auto& A : E->Abilities) A->EffLevel = A->EffValue2 = -50 - K++;
  };
  auto Levels = [&] {
    std::vector<std::pair<int32_t, int32_t>> R;
    for (const auto& E : U)
      for (const auto& A : E->Abilities) R.emplace_back(A->EffLevel, A->EffValue2);
    return R;
  };
  for (const int32_t Terrain : {0, 1, 2}) {
    SCOPED_TRACE(Terrain);
    Mark();
    const std::vector<bool> Expected = TypeFlagsFromLists(U, Terrain, 24);
    const auto ExpectedLevels = Levels();
    Mark();
    std::vector<bool> Flags;
    UnitAbilityTypeFlags(U, Terrain, 24, Flags);
    EXPECT_EQ(Flags, Expected);
    EXPECT_EQ(Levels(), ExpectedLevels);
    EXPECT_TRUE(Flags[3] && Flags[7]);
    EXPECT_EQ(Flags[5], Terrain == 1);
  }
}

TEST_F(CombatTest, ExperienceRaisesAbilityLevelsByTheirStep) {
  TModel* M = Models->Get(0);
  Give(M, AddAbility(5, 1, {}), 1, 2);
  M->Abilities.Get(0)->MaxUse = 3;
  TSubUnit* E = Infantry();
  E->ExpLevel = 5;
  E->RebuildAbilities();
  EXPECT_EQ(E->Abilities.Get(0)->EffLevel, 3);   // 1 + 5 div 2
  EXPECT_EQ(E->Abilities.Get(0)->EffValue2, 5);  // 3 + 5 div 2
}

TEST_F(CombatTest, Attributes) {
  Models->Get(0)->Attributes = "Fast 3|Scout|Heavy 2";
  TSubUnit* E = Infantry();
  EXPECT_EQ(E->GetAttributeValue("fast"), 3);
  EXPECT_EQ(E->GetAttributeValue("SCOUT"), 1);
  EXPECT_EQ(E->GetAttributeValue("slow"), 0);
  EXPECT_TRUE(E->HasAttribute("SCOU"));
  EXPECT_TRUE(E->MatchesAttribute(""));
  EXPECT_TRUE(E->MatchesAttribute(" fast "));
  EXPECT_TRUE(E->MatchesAttribute("Slow|heavy 9"));
  EXPECT_FALSE(E->MatchesAttribute("Slow|Light"));
  Models->Get(0)->Attributes = "";
  EXPECT_FALSE(E->MatchesAttribute("Fast"));
}

// Whether the model's attributes hold the text, any case: the text lowered found in the attributes
// lowered, over a table of edge cases and random texts of a few letters in both cases, separators
// and bytes above the ASCII range.
TEST_F(CombatTest, HasAttributeFindsTheLoweredText) {
  auto Lowered = [](std::string S) {
    for (char& C : S) C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
    return S;
  };
  TSubUnit* E = Infantry();
  auto Expect = [&](const std::string& Attrs, const std::string& Text) {
    Models->Get(0)->Attributes = Attrs;
    EXPECT_EQ(E->HasAttribute(Text), Lowered(Attrs).find(Lowered(Text)) != std::string::npos)
        << "'" << Attrs << "' '" << Text << "'";
  };
  for (const auto& [Attrs, Text] : std::vector<std::pair<std::string, std::string>>{
           {"", ""}, {"", "a"}, {"Fast 3", ""}, {"*CommerceShip*", "*commerceship*"}, {"*CommerceShip*", "*Commerce"},
           {"ab", "abc"}, {"aaab", "aab"}, {"Scout|Heavy", "y"}, {"Scout|Heavy", "T|H"}, {"x\xC9y", "\xE9"},
           {"x\xC9y", "\xC9Y"}, {"ABC", "abd"}})
    Expect(Attrs, Text);
  std::mt19937 Rng(7);
  const std::string Letters = "aAbB| *\xC9\xE9";
  auto Random = [&](size_t Most) {
    std::string S(Rng() % (Most + 1), ' ');
    for (char& C : S) C = Letters[Rng() % Letters.size()];
    return S;
  };
  int32_t Found = 0;
  for (int32_t I = 0; I < 3000; ++I) {
    const std::string Attrs = Random(12), Text = Random(3);
    Expect(Attrs, Text);
    Found += Lowered(Attrs).find(Lowered(Text)) != std::string::npos ? 1 : 0;
  }
  // Both answers came up often.
  EXPECT_GT(Found, 600);
  EXPECT_LT(Found, 2400);
}

// The power as the element's getters give each value (each looks up its abilities itself), the
// form the power estimate must keep to the last bit.
double PowerFromGetters(TSubUnit& E) {
  const TModel* M = E.GetModel();
  if (!M || M->Family == 72 || E.IsLeaderOnly()) return 0.0;
  const double Attack = (E.GetAssault(true) + E.GetAssault(false)) / 20.0 + E.GetOffFire(-3) / 8.0 +
                        E.GetDefFire(-3) / 8.0 + E.GetProtection() / 2.0 + M->Hits / 10.0;
  double Defence = E.GetInitiative(-3) / 8.0 + E.GetTQ() / 8.0 + E.GetRange(-3) / 4.0 +
                   E.GetProtection() / 6.0 + M->Hits / 20.0;
  if (rulCohesion) Defence = E.GetCohesionPerc(false) * Defence / 100.0;
  double Power = Attack * Defence;
  for (const auto& A : E.Abilities)
    if (A->Definition && (A->Definition->Kind == 0 || A->Definition->Kind == 9 ||
                          A->Definition->Kind == 10 || A->Definition->Kind == 11))
      Power += 2;
  Power = Power * (E.Hits + 0.5) / std::max(1, M->Hits);
  const int32_t Store = E.GetAmmoStore();
  if (M->Kind == 2 && Store > 0 && E.GetAmmoUsage() > 0)
    Power = (100.0 - static_cast<double>(Store - E.Ammo) / Store * 10 * 5) * Power / 100.0;
  return Power;
}

int32_t UnitPowerFromGetters(TUnit& U) {
  double P = 0;
  for (const auto& E : U) P += PowerFromGetters(*E);
  if (TSubUnit* L = U.GetLeader()) P = P * L->GetLeaderValue() / 100.0;
  return static_cast<int32_t>(std::nearbyint(P));
}

// The effective levels the ability walks leave behind, element by element.
std::vector<int32_t> EffectiveLevels(TGroup& G) {
  std::vector<int32_t> R;
  for (const auto& U : G)
    for (const auto& E : *U)
      for (const auto& A : E->Abilities) R.push_back(A->EffLevel);
  return R;
}

void MarkEffectiveLevels(TGroup& G) {
  for (const auto& U : G)
    for (const auto& E : *U)
      for (const auto& A : E->Abilities) A->EffLevel = -77;
}

// The unit order: each key taken with the units not yet keyed left in the stack (a stack
// ability of the first units no longer counts for the last), one unit power at a time; the sort
// shares the walks and keeps every key and power. The powers taken, in stack order.
std::vector<int32_t> ExpectSortKeepsKeysAndPowers(TGroup& G) {
  std::vector<std::pair<int64_t, TUnit*>> Keys;
  std::vector<int32_t> Powers;
  std::vector<std::unique_ptr<TUnit>> Out;
  for (const auto& U : G) U->ResetCachedValues();
  while (G.Count() > 0) {
    TUnit* U = G.Get(0);
    Keys.emplace_back(UnitSortKey(U), U);
    Powers.push_back(U->GetPowerCached());
    Out.push_back(G.Extract(0));
  }
  for (auto& U : Out) G.Add(std::move(U));
  for (const auto& U : G) U->ResetCachedValues();
  std::vector<std::pair<int64_t, TUnit*>> Order = Keys;
  std::stable_sort(Order.begin(), Order.end(), [](const auto& A, const auto& B) { return A.first > B.first; });
  G.SortUnits();
  EXPECT_EQ(G.Count(), static_cast<int32_t>(Order.size()));
  for (int32_t U = 0; U < G.Count() && U < static_cast<int32_t>(Order.size()); ++U)
    EXPECT_EQ(G.Get(U), Order[static_cast<size_t>(U)].second);
  for (size_t U = 0; U < Keys.size(); ++U) EXPECT_EQ(Keys[U].second->GetPowerCached(), Powers[U]);
  return Powers;
}

// An element's, a unit's and a stack's power, which gather each element's values and the
// stack's cohesion abilities once, equal the getters' form in every state that changes one
// of those values, and leave the abilities' effective levels as the getters' walks leave them.
TEST_F(CombatTest, PowerEqualsItsGettersForm) {
  MakeMap(16);
  TModel* Infantry = Models->Get(0);
  TModel* Guns = Models->Get(1);
  TModel* Hussars = Models->Get(4);
  TModel* General = Models->Get(2);
  Infantry->SubType = 1;
  Guns->SubType = 3;
  Hussars->SubType = 2;
  for (TModel* M : {Infantry, Guns, Hussars}) {
    M->Assault = 7;
    M->OffFire = 5;
    M->DefFire = 3;
    M->Protection = 2;
    M->Initiative = 4;
    M->TQ = 5;
    M->Range = 3;
  }
  Guns->Range = 9;
  Hussars->Assault = 11;
  // Cohesion abilities of the stack for sub-type 1 only, of the stack for all, of the unit for
  // sub-type 2 only, of the leader; one that counts for power.
  TAbiDef* StackForOne = AddAbility(17, 2, {{0, 5}, {1, 150}}, 1);
  StackForOne->ListParams[2].AddInt(1);
  TAbiDef* StackForAll = AddAbility(17, 2, {{0, -3}}, 2);
  TAbiDef* UnitForTwo = AddAbility(17, 1, {{0, 4}, {1, 90}}, 1);
  UnitForTwo->ListParams[1].AddInt(2);
  TAbiDef* Leader = AddAbility(17, 3, {{0, 2}});
  TAbiDef* Counts = AddAbility(0, 1, {});
  Give(Infantry, StackForOne, 1, 2);
  Give(Guns, StackForOne, 2);
  Give(Guns, StackForAll, 1);
  Give(Hussars, UnitForTwo, 1);
  Give(Infantry, UnitForTwo, 2);
  Give(General, Leader, 1);
  Give(Hussars, Counts, 1);
  const int32_t DivisionDef = 4, HQDef = 1;
  const int32_t LoneLeaderDef = AddSingleDef("Lone General", 2);
  // What a case may change, set back before the next.
  auto ResetRules = [&] {
    Infantry->HomeArea = -1;
    ListUnitDefs->Get(DivisionDef)->Area = -1;
    North->Modifiers.clear();
    North->Slots.clear();
    North->Morale = 100;
    rulCohesion = true;
  };
  struct TCase {
    const char* Name;
    std::function<void(TGroup&, TRuleFaction&)> Setup;
  };
  const TCase Cases[] = {
      {"at home", [](TGroup&, TRuleFaction&) {}},
      {"faction modifiers",
       [](TGroup&, TRuleFaction& F) {
         for (int32_t I = 15; I <= 77; ++I) F.Modifiers[I] = (I * 7) % 23 - 9;
       }},
      {"theater slots",
       [](TGroup&, TRuleFaction& F) { F.Slots = {{0, 4}, {6, 3}, {9, -2}, {10, 5}}; }},
      {"away from home", [Infantry](TGroup&, TRuleFaction&) { Infantry->HomeArea = 0; }},
      {"outside the definition's area",
       [](TGroup& G, TRuleFaction&) { G.Get(0)->GetUnitDef()->Area = 0; }},
      {"low cohesion",
       [](TGroup& G, TRuleFaction&) {
         int32_t C = 3;
         for (const auto& U : G)
           for (const auto& E : *U) E->Cohesion = (C += 11);
       }},
      {"experience",
       [](TGroup& G, TRuleFaction&) {
         int32_t X = 0;
         for (const auto& U : G)
           for (const auto& E : *U) E->ExpLevel = X++ % 6;
       }},
      {"hits lost", [](TGroup& G, TRuleFaction&) { G.Get(0)->Get(1)->Hits = 1; }},
      {"morale and holding posture",
       [](TGroup& G, TRuleFaction& F) {
         F.Morale = 70;
         G.Posture = 2;
       }},
      {"cohesion rules off", [](TGroup&, TRuleFaction&) { rulCohesion = false; }},
      {"a lone leader beside troops of low cohesion",
       [LoneLeaderDef](TGroup& G, TRuleFaction&) {
         ASSERT_TRUE(NewUnit(&G, LoneLeaderDef, "Lone"));
         ASSERT_TRUE(G.Get(G.Count() - 1)->IsLeaderOnly());
         for (const auto& U : G)
           for (const auto& E : *U) E->Cohesion = 5;
       }},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    ResetRules();
    TGroup* G = StackOf(North, {DivisionDef, HQDef, DivisionDef});
    C.Setup(*G, *North);
    for (const auto& U : *G)
      for (const auto& E : *U) E->RebuildAbilities();
    MarkEffectiveLevels(*G);
    std::vector<double> Expected;
    std::vector<int32_t> ExpectedUnits;
    for (const auto& U : *G) {
      for (const auto& E : *U) Expected.push_back(PowerFromGetters(*E));
      ExpectedUnits.push_back(UnitPowerFromGetters(*U));
    }
    const std::vector<int32_t> Levels = EffectiveLevels(*G);
    MarkEffectiveLevels(*G);
    size_t I = 0;
    for (const auto& U : *G)
      for (const auto& E : *U) EXPECT_EQ(E->GetPower(), Expected[I++]);
    MarkEffectiveLevels(*G);
    I = 0;
    for (const auto& U : *G) EXPECT_EQ(U->GetPower(), ExpectedUnits[I++]);
    EXPECT_EQ(EffectiveLevels(*G), Levels);
    // The stack's power sums its elements' (one leader, the rest troops) under the leader.
    double Sum = 0;
    int32_t LeaderValue = 100;
    G->ListAllSubUnits();
    for (const auto& U : *G)
      for (const auto& E : *U) {
        if (!E->IsLeader() && E->GetDomain() != G->GetKind()) continue;
        if (E.get() == G->GetLeader()) LeaderValue = E->GetLeaderValue();
        if (!E->IsLeader() || E->MaxHits() > 1) Sum += PowerFromGetters(*E);
      }
    MarkEffectiveLevels(*G);
    G->CalcPower();
    EXPECT_EQ(G->GetPower(), static_cast<int32_t>(std::nearbyint(
                                 (100 - G->GetCommandPenalty()) * (Sum * LeaderValue / 100.0) / 100.0)));
    EXPECT_EQ(EffectiveLevels(*G), Levels);
    // The stack's average cohesion, its elements' maxima walked once for the stack; the
    // refresh's, read with the powers, alike.
    EXPECT_EQ(G->GetAvgCohesionPerc(), PlainStackCohesion(*G));
    G->Update(updMove);
    EXPECT_EQ(G->AvgCohesionPercCache, PlainStackCohesion(*G));
    ExpectSortKeepsKeysAndPowers(*G);
  }
  // A stack cohesion ability only the first unit's veterans carry: the sort's later keys are
  // taken without it.
  {
    TAbiDef* Veteran = AddAbility(17, 2, {{0, 20}}, 3);
    Give(Infantry, Veteran, 0, 1);
    ResetRules();
    TGroup* G = StackOf(North, {DivisionDef, DivisionDef, DivisionDef});
    for (const auto& U : *G)
      for (const auto& E : *U) {
        E->ExpLevel = U.get() == G->Get(0) ? 3 : 0;
        E->RebuildAbilities();
      }
    const int32_t Full = G->Get(2)->GetPower();
    const std::vector<int32_t> Powers = ExpectSortKeepsKeysAndPowers(*G);
    ASSERT_EQ(Powers.size(), 3u);
    EXPECT_NE(Powers[2], Full) << "the last key is taken without the veterans";
  }
  // An element outside any unit: no cohesion test, no theater, no floor of its quality.
  North->Modifiers = {{36, 10}, {45, -20}, {38, 15}};
  TSubUnitStruc S;
  InitSubUnitStruc(S);
  S.FactionUID = 7;
  S.ModelUID = 4;
  TSubUnit Alone(nullptr, S);
  ASSERT_TRUE(Alone.Created);
  Alone.Cohesion = 3;
  EXPECT_EQ(Alone.GetPower(), PowerFromGetters(Alone));
  rulCohesion = false;
  EXPECT_EQ(Alone.GetPower(), PowerFromGetters(Alone));
}

// One computation over stacks of two factions of different morale, in regions of a theater
// and of none (as a region's evaluation or a save sums them): each element's power and
// maximum cohesion read its own faction's morale and its own region's theater, as a
// computation of that element alone reads them, whichever stack comes first.
TEST_F(CombatTest, SharedPowerReadsEachFactionsMoraleAndTheater) {
  MakeMap(16);
  GetRegionDefs()->Get(13)->GrandArea = -1;
  rulNationalMorale = 0;
  North->Morale = 100;
  South->Morale = 40;
  for (TRuleFaction* F : {North, South}) F->Slots = {{0, 4}, {6, 3}, {9, -2}};
  TGroup* A = StackOf(North, {0, 4});
  TGroup* B = StackOf(South, {0, 4});
  TGroup* C = StackOf(North, {0, 4}, 13);
  // Cohesion below the maximum, so that the maximum (and the morale in it) shows in the power.
  for (TGroup* G : {A, B, C})
    for (const auto& U : *G)
      for (const auto& E : *U) E->Cohesion = 35;
  for (const std::vector<TGroup*>& Order : {std::vector<TGroup*>{A, B, C}, std::vector<TGroup*>{B, A, C},
                                            std::vector<TGroup*>{C, A, B}}) {
    TPowerMemo Shared;
    for (TGroup* G : Order) {
      SCOPED_TRACE(G->Faction->UID);
      SCOPED_TRACE(G->StartSubSpace);
      for (const auto& U : *G) {
        for (const auto& E : *U) {
          EXPECT_EQ(E->MaxCohesion(Shared), E->MaxCohesion());
          EXPECT_EQ(E->GetPower(Shared), E->GetPower());
        }
        TPowerMemo Own;
        EXPECT_EQ(U->GetPower(Shared), U->GetPower(Own));
      }
    }
  }
  // The morale and the theater show: the same units under the other morale, or in the other
  // region, have another power.
  const int32_t Before = A->Get(0)->GetPower();
  EXPECT_NE(C->Get(0)->GetPower(), Before);
  North->Morale = 40;
  EXPECT_NE(A->Get(0)->GetPower(), Before);
  // The quality under one cohesion walk (an exchange's) reads each stack's own theater, as the
  // quality read alone does, whichever stack the walk read first. The models' quality is
  // raised so that the theater's slot shows above the floor of 1.
  for (int32_t M : {0, 4}) Models->Get(M)->TQ = 6;
  EXPECT_NE(C->Get(0)->Get(0)->GetTQ(), A->Get(0)->Get(0)->GetTQ());
  for (const std::vector<TGroup*>& Order : {std::vector<TGroup*>{A, C, B}, std::vector<TGroup*>{C, B, A}}) {
    std::vector<int32_t> Alone;
    for (TGroup* G : Order)
      for (const auto& U : *G)
        for (const auto& E : *U) Alone.push_back(E->GetTQ());
    const forcesrules::TCohesionWalk Walk;
    size_t I = 0;
    for (TGroup* G : Order)
      for (const auto& U : *G)
        for (const auto& E : *U) EXPECT_EQ(E->GetTQ(), Alone[I++]) << "stack in region " << G->StartSubSpace;
  }
}

// An element whose unit is not linked yet reads its attack values under the faction the world
// lists for its number, and the rest under its stack's faction once the unit is found: the two
// differ for a stack held by another faction object of the same number. A linked element reads
// its stack's faction throughout.
TEST_F(CombatTest, PowerOfAnUnlinkedElementReadsTheStacksFactionOnceLinked) {
  MakeMap(16);
  Models->Get(0)->Range = 7;
  TGroup* G = StackOf(North, {0});
  TSubUnit* E = G->Get(0)->Get(0);
  // The twin differs in the range modifier alone, which only the values read after the unit
  // is found take.
  TRuleFaction Twin;
  Twin.UID = North->UID;
  Twin.Modifiers[45] = 60;
  auto PowerWith = [&](TFaction* Holder, bool Linked) {
    G->Faction = Holder;
    if (!Linked) E->ClearUnitRef();
    TPowerMemo Memo;
    const double P = E->GetPower(Memo);
    EXPECT_EQ(E->GetUnit(), G->Get(0));
    return P;
  };
  const double Own = PowerWith(North, false);
  EXPECT_EQ(PowerWith(North, true), Own);
  const double TwinLinked = PowerWith(&Twin, true);
  EXPECT_NE(TwinLinked, Own) << "the range modifier shows";
  EXPECT_EQ(PowerWith(&Twin, false), TwinLinked);
  G->Faction = North;
}

// The faction's battle-start cohesion and its power by domain, each of which walks a stack's
// cohesion abilities once for all its elements, hold what each element and unit gives read
// alone: over stacks of leaders, several units and abilities of the stack, the unit and the
// leader, in regions of two theaters, and again after the elements' experience has changed
// the levels of their abilities and the faction's morale has changed.
TEST_F(CombatTest, FactionWideCohesionAndPowerMatchTheirOwnReadings) {
  CohesionWorld();
  rulNationalMorale = 0;
  North->Slots = {{0, 4}, {6, 3}, {9, -2}};
  const int32_t DivisionDef = 4, HQDef = 1;
  const std::vector<TGroup*> Stacks = {StackOf(North, {DivisionDef, HQDef, DivisionDef}),
                                       StackOf(North, {DivisionDef, DivisionDef}, 3),
                                       StackOf(North, {HQDef, DivisionDef, DivisionDef, DivisionDef}, 13),
                                       StackOf(North, {HQDef})};
  Stacks[1]->Posture = 2;
  std::mt19937 Random(11);
  auto Vary = [&] {
    for (TGroup* G : Stacks)
      for (const auto& U : *G)
        for (const auto& E : *U) {
          E->ExpLevel = static_cast<int32_t>(Random() % 6);
          E->Cohesion = static_cast<int32_t>(Random() % 60) + 1;
          E->RebuildAbilities();
        }
  };
  for (int32_t Round = 0; Round < 3; ++Round) {
    SCOPED_TRACE(Round);
    Vary();
    North->Morale = 100 - 30 * Round;
    std::vector<int32_t> Cohesion, MaxCohesion;
    int32_t LandAir = 0;
    std::array<int32_t, 3> ByDomain{0, 0, 0};
    for (const auto& G : North->Groups)
      for (const auto& U : *G) {
        for (const auto& E : *U) {
          Cohesion.push_back(E->GetCohesion());
          MaxCohesion.push_back(E->MaxCohesion());
        }
        const int32_t P = U->GetPower();
        const int32_t D = U->GetBuildCategory();
        ASSERT_TRUE(D >= 0 && D <= 2);
        ByDomain[static_cast<size_t>(D)] += P;
        if (D != domNaval) LandAir += P;
      }
    ASSERT_GT(std::set<int32_t>(MaxCohesion.begin(), MaxCohesion.end()).size(), 3u)
        << "the maxima differ from element to element";
    North->BattleStartCohesionAll();
    North->CalcPowerValues();
    size_t I = 0;
    for (const auto& G : North->Groups)
      for (const auto& U : *G)
        for (const auto& E : *U) {
          EXPECT_EQ(E->BattleStartCohesion, Cohesion[I]) << I;
          EXPECT_EQ(E->BattleStartMaxCohesion, MaxCohesion[I]) << I;
          ++I;
        }
    EXPECT_GT(LandAir, 0);
    EXPECT_EQ(North->LandAirPower, LandAir);
    for (size_t D = 0; D < 3; ++D) EXPECT_EQ(North->DomainPower[D], ByDomain[D]) << D;
  }
}

// A memo takes an element's model values, and its maximum cohesion, from the element read just
// before it when that one read the same model, experience, factions, stack and unit: elements
// of one model that differ in experience, cohesion, hits, ammunition, abilities or home, read
// one after the other through one memo, each give what it gives read alone; so do the elements
// of a stack that has lost a unit since the memo read them.
TEST_F(CombatTest, ElementsReadThroughOneMemoAsEachAlone) {
  MakeMap(16);
  TModel* Infantry = Models->Get(0);
  TModel* Guns = Models->Get(1);
  TModel* Ship = Models->Get(3);
  TModel* Hussars = Models->Get(4);
  Infantry->SubType = 1;
  Hussars->SubType = 2;
  for (TModel* M : {Infantry, Guns, Hussars, Ship}) {
    M->Assault = 6;
    M->OffFire = 4;
    M->DefFire = 3;
    M->Protection = 2;
    M->Initiative = 3;
    M->TQ = 5;
    M->Range = 2;
  }
  Ship->AmmoStore = 10;
  Ship->AmmoUsage = 1;
  // A stack cohesion ability of the guns' first units, one of the unit by experience, one that
  // counts for power from the second level of experience.
  Give(Guns, AddAbility(17, 2, {{0, 6}, {1, 120}}), 1);
  Give(Infantry, AddAbility(17, 1, {{0, 3}}), 1, 2);
  Give(Hussars, AddAbility(0, 1, {}), 1, 2);
  rulNationalMorale = 0;
  North->Morale = 80;
  North->Slots = {{0, 4}, {6, 3}, {9, -2}};
  North->Modifiers = {{36, 10}, {38, 15}, {45, -20}, {15, 3}, {17, 10}};
  const int32_t DivisionDef = 4, SquadronDef = 2, HQDef = 1;
  TGroup* Army = StackOf(North, {HQDef, DivisionDef, DivisionDef});
  TGroup* Fleet = StackOf(North, {SquadronDef, SquadronDef}, 3);
  std::mt19937 Random(23);
  const auto Pick = [&Random](std::initializer_list<int32_t> L) { return *(L.begin() + Random() % L.size()); };
  for (int32_t Round = 0; Round < 40; ++Round) {
    SCOPED_TRACE(Round);
    Infantry->HomeArea = Round % 3 == 0 ? 1 : -1;
    Army->Posture = Round % 4 == 1 ? 2 : 0;
    for (TGroup* G : {Army, Fleet})
      for (const auto& U : *G)
        for (const auto& E : *U) {
          // Mostly alike, as a unit's elements are, sometimes not.
          E->ExpLevel = Pick({0, 0, 0, 1, 2, 4});
          E->Cohesion = Pick({E->Cohesion, 2, 9, 30, 55});
          E->Hits = Pick({E->Hits, 0, 1, 3, 10});
          E->Ammo = Pick({E->Ammo, 0, 4, 10});
          E->RebuildAbilities();
        }
    for (TGroup* G : {Army, Fleet}) {
      TPowerMemo Powers, Cohesions, Units;
      for (const auto& U : *G) {
        for (const auto& E : *U) {
          EXPECT_EQ(E->GetPower(Powers), PowerFromGetters(*E));
          EXPECT_EQ(E->GetCohesionPerc(Cohesions), E->GetCohesionPerc(false));
          TPowerMemo Own;
          EXPECT_EQ(E->MaxCohesion(Cohesions), E->MaxCohesion(Own));
        }
        EXPECT_EQ(U->GetPower(Units), UnitPowerFromGetters(*U));
      }
      // The maxima under a cohesion walk, as a battle's start reads them.
      std::vector<int32_t> Alone;
      for (const auto& U : *G)
        for (const auto& E : *U) Alone.push_back(E->MaxCohesion());
      const forcesrules::TCohesionWalk Walk;
      size_t I = 0;
      for (const auto& U : *G)
        for (const auto& E : *U) EXPECT_EQ(E->MaxCohesion(), Alone[I++]);
    }
  }
  // The headquarters read, then again once the divisions (and the guns' stack ability) have
  // left the stack: what the memo holds of it is not taken.
  TUnit* Kept = nullptr;
  for (const auto& U : *Army)
    if (U->UnitType == HQDef) Kept = U.get();
  ASSERT_NE(Kept, nullptr);
  for (const auto& E : *Kept) E->Cohesion = 9;
  TPowerMemo Shared;
  std::vector<int32_t> Before;
  for (const auto& E : *Kept) {
    E->GetPower(Shared);
    Before.push_back(E->MaxCohesion());
  }
  std::vector<std::unique_ptr<TUnit>> Out;
  for (int32_t I = Army->Count() - 1; I >= 0; --I)
    if (Army->Get(I) != Kept) Out.push_back(Army->Extract(I));
  std::vector<int32_t> After;
  for (const auto& E : *Kept) {
    EXPECT_EQ(E->GetPower(Shared), PowerFromGetters(*E));
    EXPECT_EQ(E->MaxCohesion(Shared), E->MaxCohesion());
    After.push_back(E->MaxCohesion());
  }
  EXPECT_NE(After, Before) << "the stack ability left with the divisions";
  for (auto& U : Out) Army->Add(std::move(U));
}

// One memo read over the elements of several stacks (as one serves a whole exchange) gives each
// element its plain maximum cohesion and percentage, and leaves every effective level the plain
// walks leave: many units (more than the memo searches one by one, its index growing), stacks in
// regions of three terrains and a unit standing apart from its stack, the cohesion abilities of
// the world above and more of the stack and of the unit for one terrain or all, some without
// effect (no level, another sub-type, a level lost away from home), an ability of another kind
// left alone, random experience and homes; the elements read in stack order, backwards and in a
// random order. The units' and stacks' averages read through it as the plain percentages give
// them.
TEST_F(CombatTest, CohesionThroughOneMemoOverManyUnitsAsThePlainReading) {
  CohesionWorld();
  const TTerrainsGone Gone = ThreeTerrains();
  TModel* Infantry = Models->Get(0);
  TModel* Guns = Models->Get(1);
  TModel* Hussars = Models->Get(4);
  TAbiDef* UnitOnTerrain1 = AddAbility(17, 1, {{0, 4}, {1, 90}}, 1);
  UnitOnTerrain1->ListParams[0].AddInt(1);
  TAbiDef* UnitEverywhere = AddAbility(17, 1, {{0, 3}}, 2);
  TAbiDef* UnitOfHussars = AddAbility(17, 1, {{0, 5}, {1, 110}}, 3);
  UnitOfHussars->ListParams[1].AddInt(2);
  TAbiDef* StackOnTerrain2 = AddAbility(17, 2, {{0, -2}, {1, 120}}, 1);
  StackOnTerrain2->ListParams[0].AddInt(2);
  TAbiDef* StackForInfantry = AddAbility(17, 2, {{0, 6}}, 2);
  StackForInfantry->ListParams[2].AddInt(1);
  Give(Infantry, UnitOnTerrain1, 1, 2);
  Give(Infantry, UnitEverywhere, 0, 1);  // from the first level of experience on
  Give(Infantry, UnitOfHussars, 2);
  Give(Guns, UnitEverywhere, 1);
  Give(Guns, StackOnTerrain2, 1, 3);
  Give(Guns, AddAbility(20, 1, {{0, 1}}), 1);
  Give(Hussars, UnitOfHussars, 1);
  Give(Hussars, StackForInfantry, 1, 2);
  rulNationalMorale = 0;
  North->Morale = 80;
  North->Slots = {{0, 4}, {1, -3}};
  North->Modifiers = {{15, 3}, {17, 10}};
  std::vector<TGroup*> Stacks;
  // Terrains 0, 1, 2 and 0 again, the last stack outside the infantry's and hussars' home.
  for (int32_t Region : {12, 7, 8, 3})
    Stacks.push_back(StackOf(North, {4, 0, 4, 1, 4, 4, 0, 4, 4, 0, 4, 1, 4, 4, 0, 4}, Region));
  Stacks[0]->Get(5)->StartSubSpace = 13;
  std::mt19937 Random(41);
  std::set<int32_t> Maxima;
  for (int32_t Round = 0; Round < 6; ++Round) {
    SCOPED_TRACE(Round);
    Infantry->HomeArea = Round % 2 == 0 ? 1 : -1;
    Hussars->HomeArea = Round % 3 == 0 ? 1 : -1;
    std::vector<TSubUnit*> Elements;
    for (TGroup* G : Stacks)
      for (const auto& U : *G)
        for (const auto& E : *U) {
          // Mostly alike, as a unit's elements are, sometimes not.
          E->ExpLevel = Random() % 4 == 0 ? static_cast<int32_t>(Random() % 5) : 1;
          E->Cohesion = static_cast<int32_t>(Random() % 80);
          E->RebuildAbilities();
          Elements.push_back(E.get());
        }
    const auto Mark = [&] {
      for (TGroup* G : Stacks) MarkEffectiveLevels(*G);
    };
    const auto Levels = [&] {
      std::vector<std::vector<int32_t>> L;
      for (TGroup* G : Stacks) L.push_back(EffectiveLevels(*G));
      return L;
    };
    Mark();
    std::vector<int32_t> Max, Perc;
    for (TSubUnit* E : Elements) {
      Max.push_back(E->MaxCohesion());
      Perc.push_back(E->GetCohesionPerc(false));
    }
    Maxima.insert(Max.begin(), Max.end());
    const std::vector<std::vector<int32_t>> Plain = Levels();
    std::vector<size_t> Order(Elements.size());
    for (size_t I = 0; I < Order.size(); ++I) Order[I] = I;
    for (int32_t Pass = 0; Pass < 3; ++Pass) {
      SCOPED_TRACE(Pass);
      if (Pass == 1) std::reverse(Order.begin(), Order.end());
      if (Pass == 2) std::shuffle(Order.begin(), Order.end(), Random);
      Mark();
      TPowerMemo Memo;
      for (size_t I : Order) {
        EXPECT_EQ(Elements[I]->MaxCohesion(Memo), Max[I]) << I;
        EXPECT_EQ(Elements[I]->GetCohesionPerc(Memo), Perc[I]) << I;
      }
      EXPECT_EQ(Levels(), Plain);
    }
    // The averages: the elements' percentages, leaders alone left out, then the units'.
    Mark();
    TPowerMemo Memo;
    size_t I = 0;
    for (TGroup* G : Stacks) {
      int32_t StackSum = 0, Units = 0;
      for (const auto& U : *G) {
        int32_t Sum = 0, N = 0;
        for (const auto& E : *U) {
          if (!E->IsLeaderOnly()) {
            Sum += Perc[I];
            ++N;
          }
          ++I;
        }
        const int32_t Average = N > 0 ? static_cast<int32_t>(std::nearbyint(static_cast<double>(Sum) / N)) : 0;
        EXPECT_EQ(U->GetAvgCohesionPerc(Memo), Average);
        if (!U->IsLeaderOnly()) {
          StackSum += Average;
          ++Units;
        }
      }
      EXPECT_EQ(G->GetAvgCohesionPerc(), static_cast<int32_t>(std::nearbyint(static_cast<double>(StackSum) / Units)));
    }
    EXPECT_EQ(Levels(), Plain);
  }
  EXPECT_GT(Maxima.size(), 12u);
}

// Elements whose faction is not their stack's (another faction of other morale and modifiers,
// or one that does not exist), of models with a home or not, in stacks of a faction played by
// a person or by the computer, at home or away: read through one memo, each element's maximum
// and percentage and each unit's average are the plain readings.
TEST_F(CombatTest, CohesionThroughOneMemoReadsEachElementsOwnFactionAndHome) {
  CohesionWorld();
  TModel* Infantry = Models->Get(0);
  TModel* Hussars = Models->Get(4);
  rulNationalMorale = 0;
  North->Morale = 80;
  South->Morale = 40;
  North->Modifiers = {{15, 3}, {17, 10}};
  South->Modifiers = {{15, -4}, {16, 6}, {18, 20}};
  std::vector<TGroup*> Stacks;
  // At home (region 12) and away (region 3) for a model whose home is area 1.
  for (int32_t Region : {12, 3}) Stacks.push_back(StackOf(North, {4, 0, 4, 1, 0, 4, 0, 1}, Region));
  std::mt19937 Random(73);
  std::set<int32_t> Maxima;
  for (int32_t Round = 0; Round < 12; ++Round) {
    SCOPED_TRACE(Round);
    North->AILevel = Round % 2;
    Infantry->HomeArea = Round % 3 == 0 ? -1 : 1;
    Hussars->HomeArea = Round % 4 == 1 ? -1 : 1;
    std::vector<TSubUnit*> Elements;
    for (TGroup* G : Stacks) {
      G->Posture = static_cast<int32_t>(Random() % 3);
      for (const auto& U : *G)
        for (const auto& E : *U) {
          const uint32_t Pick = Random() % 6;
          E->FactionUID = Pick == 0 ? South->UID : Pick == 1 ? 99 : North->UID;
          E->ExpLevel = static_cast<int32_t>(Random() % 3);
          E->Cohesion = static_cast<int32_t>(Random() % 80);
          Elements.push_back(E.get());
        }
    }
    std::vector<int32_t> Max, Perc;
    for (TSubUnit* E : Elements) {
      Max.push_back(E->MaxCohesion());
      Perc.push_back(E->GetCohesionPerc(false));
    }
    Maxima.insert(Max.begin(), Max.end());
    {
      TPowerMemo Memo;
      for (size_t I = 0; I < Elements.size(); ++I) {
        EXPECT_EQ(Elements[I]->MaxCohesion(Memo), Max[I]) << I;
        EXPECT_EQ(Elements[I]->GetCohesionPerc(Memo), Perc[I]) << I;
      }
    }
    std::vector<int32_t> Averages;
    for (TGroup* G : Stacks)
      for (const auto& U : *G) Averages.push_back(PlainUnitCohesion(*U));
    TPowerMemo Memo;
    size_t I = 0;
    for (TGroup* G : Stacks)
      for (const auto& U : *G) EXPECT_EQ(U->GetAvgCohesionPerc(Memo), Averages[I++]) << I;
  }
  // The faction, home and posture each told the maxima apart.
  EXPECT_GT(Maxima.size(), 10u);
}

// Elements of one model and experience in the units of one stack, read through one memo in
// stack order, each give their plain maximum cohesion though their units tell them apart: the
// units stand in regions of other terrains and areas (their terrain abilities found or not),
// some are raised in an area the infantry's sub-type counts as home while away, the leader has
// a cohesion ability. In a region whose terrain is missing from the list, the leader's choice
// reports it for each unit's first element and at each change of model, the stack's walk once
// and each unit's walk once.
TEST_F(CombatTest, CohesionOfTheNextUnitThroughOneMemoAsThePlainReading) {
  CohesionWorld();
  const TTerrainsGone Gone = ThreeTerrains();
  TModel* Infantry = Models->Get(0);
  TModel* Hussars = Models->Get(4);
  TAbiDef* UnitOnTerrain1 = AddAbility(17, 1, {{0, 4}, {1, 90}}, 3);
  UnitOnTerrain1->ListParams[0].AddInt(1);
  Give(Infantry, UnitOnTerrain1, 1, 2);
  const int32_t RaisedDef = AddSingleDef("Raised Brigade", 0);
  ListUnitDefs->Get(RaisedDef)->AutoRaise = 1;
  ListUnitDefs->Get(RaisedDef)->Area = 0;
  rulNationalMorale = 0;
  North->Morale = 80;
  North->Modifiers = {{15, 3}, {17, 10}};
  // A headquarters' infantry followed by a raised brigade's: the same element abilities.
  TGroup* G = StackOf(North, {1, RaisedDef, 0, RaisedDef, 1, RaisedDef, 4, 0, 1, RaisedDef, 4, 0}, 3);
  std::mt19937 Random(57);
  std::set<int32_t> Maxima;
  for (int32_t Round = 0; Round < 30; ++Round) {
    SCOPED_TRACE(Round);
    Infantry->HomeArea = Round % 3 == 0 ? -1 : 1;
    Hussars->HomeArea = Round % 2 == 0 ? -1 : 1;
    for (const auto& U : *G) {
      U->StartSubSpace = Random() % 2 == 0 ? 3 : static_cast<int32_t>(1 + Random() % 9);
      for (const auto& E : *U) {
        E->ExpLevel = Random() % 6 == 0 ? 3 : 1;
        E->RebuildAbilities();
      }
    }
    std::vector<int32_t> Plain;
    for (const auto& U : *G)
      for (const auto& E : *U) Plain.push_back(E->MaxCohesion());
    Maxima.insert(Plain.begin(), Plain.end());
    TPowerMemo Memo;
    size_t I = 0;
    for (const auto& U : *G)
      for (const auto& E : *U) {
        EXPECT_EQ(E->MaxCohesion(Memo), Plain[I]) << I;
        ++I;
      }
  }
  EXPECT_GT(Maxima.size(), 6u);
  // Every unit in a region of a terrain the list lacks, the elements alike: the stack's walk
  // reports it once, each unit's first element twice (the leader's choice, the unit's walk).
  GetRegionDefs()->Get(15)->SetTerrainType(7);
  Infantry->HomeArea = Hussars->HomeArea = -1;
  G->Editing = 1;
  G->StartSubSpace = G->EndSubSpace = 15;
  G->Editing = 0;
  int32_t Units = 0;
  for (const auto& U : *G) {
    U->StartSubSpace = 15;
    for (const auto& E : *U) {
      E->ExpLevel = 1;
      E->RebuildAbilities();
    }
    ++Units;
  }
  const auto Reported = [this] { return CountLines({"TTerrainDefs.Get", "Terrain UID 7"}); };
  const int32_t Before = Reported();
  std::vector<TSubUnit*> Elements;
  for (const auto& U : *G)
    for (const auto& E : *U) Elements.push_back(E.get());
  TPowerMemo Memo;
  int32_t Changes = 0;
  for (size_t I = 0; I < Elements.size(); ++I) {
    Elements[I]->MaxCohesion(Memo);
    if (I > 0 && Elements[I]->GetUnit() == Elements[I - 1]->GetUnit() &&
        Elements[I]->GetModel() != Elements[I - 1]->GetModel())
      ++Changes;
  }
  EXPECT_EQ(Reported() - Before, 1 + 2 * Units + Changes);
}

// Over random stacks of brigades, divisions, HQs and lone leaders with random abilities of the
// cohesion kind and others on every scope, random homes, experience, cohesion and regions: a
// stack's average cohesion equals the average of its units' averages of their elements' plain
// percentages, and each ability list an element gives equals the one read with its home asked
// first (levels one lower away from home for all kinds but 4, on the element's own scope),
// every effective level written alike (those of the other kinds and scopes left as they were).
TEST_F(CombatTest, StackCohesionAverageAndAbilityListsAsThePlainReadings) {
  CohesionWorld();
  const int32_t LoneLeaderDef = AddSingleDef("Lone General", 2);
  std::mt19937 Random(1234);
  const int32_t Kinds[] = {4, 5, 17};
  for (int32_t M : {0, 1, 2, 4})
    for (int32_t I = 0; I < 3; ++I) {
      const int32_t Kind = Kinds[Random() % 3];
      const int32_t Scope = 1 + static_cast<int32_t>(Random() % 3);
      TAbiDef* D = AddAbility(Kind, Scope, {{0, static_cast<int32_t>(Random() % 7) - 3}}, static_cast<int32_t>(Random() % 3));
      Give(Models->Get(M), D, static_cast<int32_t>(Random() % 3), static_cast<int32_t>(Random() % 3));
    }
  const int32_t Defs[] = {0, 1, 4, 4, LoneLeaderDef};
  std::set<int32_t> Averages;
  int32_t AwayLists = 0;
  for (int32_t Round = 0; Round < 40; ++Round) {
    SCOPED_TRACE(Round);
    for (int32_t M : {0, 1, 2, 4}) Models->Get(M)->HomeArea = static_cast<int32_t>(Random() % 3) - 1;
    North->AILevel = Random() % 4 == 0 ? 1 : 0;
    TGroup* G = StackOf(North, {}, static_cast<int32_t>(Random() % 16));
    const int32_t Units = 1 + static_cast<int32_t>(Random() % 5);
    for (int32_t U = 0; U < Units; ++U) ASSERT_NE(NewUnit(G, Defs[Random() % 5], "Unit"), nullptr);
    G->Update(updMove);
    for (const auto& U : *G)
      for (const auto& E : *U) {
        E->ExpLevel = static_cast<int32_t>(Random() % 5);
        E->Cohesion = static_cast<int32_t>(Random() % 80);
        E->RebuildAbilities();
      }
    MarkEffectiveLevels(*G);
    const int32_t Plain = PlainStackCohesion(*G);
    const std::vector<int32_t> PlainLevels = EffectiveLevels(*G);
    MarkEffectiveLevels(*G);
    EXPECT_EQ(G->GetAvgCohesionPerc(), Plain);
    EXPECT_EQ(EffectiveLevels(*G), PlainLevels);
    Averages.insert(Plain);
    for (const auto& U : *G)
      for (const auto& E : *U)
        for (int32_t Scope = 1; Scope <= 3; ++Scope)
          for (int32_t Kind : {4, 5, 6, 17}) {
            const bool Away = Kind != 4 && Scope <= 1 && E->IsAwayFromHome();
            AwayLists += Away ? 1 : 0;
            std::vector<int32_t> Levels;
            std::vector<TAbiSubU*> Kept;
            for (const auto& A : E->Abilities) {
              const bool Walked = A->Definition->Kind == Kind && A->Definition->Appliance == Scope;
              const int32_t Level = Walked ? E->GetAbilityLevel(*A) - (Away ? 1 : 0) : -77;
              Levels.push_back(Level);
              if (Walked && Level > 0) Kept.push_back(A.get());
              A->EffLevel = -77;
            }
            std::vector<TAbiSubU*> List;
            E->GetAbilities(Scope, Kind, &List, true);
            EXPECT_EQ(List, Kept) << Scope << " " << Kind;
            std::vector<int32_t> Written;
            for (const auto& A : E->Abilities) Written.push_back(A->EffLevel);
            EXPECT_EQ(Written, Levels) << Scope << " " << Kind;
          }
  }
  EXPECT_GT(Averages.size(), 8u);
  EXPECT_GT(AwayLists, 20);
}

// Whether an element is a leader alone, read from a model its caller has looked up, is the
// element's own answer: no model, ranks raised or lowered past 0 by the element's offset, land,
// naval or neither, one hit or more.
TEST_F(CombatTest, LeaderAloneFromAKnownModelAsTheElementsAnswer) {
  EXPECT_FALSE(forcesrules::LeaderOnlyWith(nullptr, 3));
  TSubUnit* E = Infantry();
  TModel* M = E->GetModel();
  struct TCase {
    int32_t Rank, Offset;
    bool Land, Naval;
    int32_t Hits;
    bool Alone;
  };
  const TCase Cases[] = {
      {1, 0, true, false, 1, true},   {1, -1, true, false, 1, false}, {0, 1, true, false, 1, true},
      {0, 0, true, false, 1, false},  {-1, 1, true, false, 1, false}, {2, 0, false, true, 1, true},
      {2, 0, false, false, 1, false}, {1, 0, true, false, 2, false},  {3, -2, true, true, 1, true},
      {1, 0, true, false, 0, false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.Rank << " " << C.Offset << " " << C.Land << C.Naval << " " << C.Hits);
    M->LeaderRank = C.Rank;
    M->LandLeader = C.Land;
    M->NavalLeader = C.Naval;
    M->Hits = C.Hits;
    E->RankOffset = C.Offset;
    EXPECT_EQ(forcesrules::LeaderOnlyWith(M, C.Offset), C.Alone);
    EXPECT_EQ(E->IsLeaderOnly(), C.Alone);
  }
}

// A unit's average cohesion through a memo (each element's model looked up once, for whether it
// is a leader alone and for its maximum) is the plain average, over random stacks of brigades,
// headquarters, lone leaders and divisions: units of one leader alone read 100, units of several
// leaders alone 0, leaders with troops and ranks offset to or from a leader's count as troops.
// Then the same with no models at all.
TEST_F(CombatTest, UnitCohesionAverageWithLeadersThroughAMemoAsThePlainReading) {
  CohesionWorld();
  TModel* Infantry = Models->Get(0);
  TModel* General = Models->Get(2);
  const int32_t Defs[] = {0, 1, 3, 4};  // brigade, headquarters, lone leader, division
  std::mt19937 Random(808);
  std::set<int32_t> Averages;
  int32_t OneLeader = 0, LeadersOnly = 0;
  std::vector<TGroup*> Stacks;
  for (int32_t Round = 0; Round < 30; ++Round) {
    SCOPED_TRACE(Round);
    // The infantry a leader alone, a leader with troops or no leader; the general at times with troops.
    const uint32_t Pick = Random() % 3;
    Infantry->LeaderRank = Pick == 0 ? 0 : 1;
    Infantry->LandLeader = Pick != 0;
    Infantry->Hits = Pick == 1 ? 1 : 10;
    General->Hits = Random() % 4 == 0 ? 2 : 1;
    TGroup* G = StackOf(North, {}, static_cast<int32_t>(Random() % 16));
    Stacks.push_back(G);
    const int32_t Units = 1 + static_cast<int32_t>(Random() % 6);
    for (int32_t U = 0; U < Units; ++U) ASSERT_NE(NewUnit(G, Defs[Random() % 4], "Unit"), nullptr);
    G->Update(updMove);
    for (const auto& U : *G)
      for (const auto& E : *U) {
        E->ExpLevel = static_cast<int32_t>(Random() % 4);
        E->Cohesion = static_cast<int32_t>(Random() % 80);
        E->RankOffset = Random() % 4 == 0 ? static_cast<int32_t>(Random() % 3) - 1 : 0;
        E->RebuildAbilities();
      }
    TPowerMemo Memo;
    for (const auto& U : *G) {
      int32_t Alone = 0;
      for (const auto& E : *U) Alone += E->IsLeaderOnly() ? 1 : 0;
      OneLeader += U->Count() == 1 && Alone == 1 ? 1 : 0;
      LeadersOnly += U->Count() > 1 && Alone == U->Count() ? 1 : 0;
      const int32_t Plain = U->IsLeaderOnly() ? 100 : PlainUnitCohesion(*U);
      EXPECT_EQ(U->GetAvgCohesionPerc(Memo), Plain);
      EXPECT_EQ(U->GetAvgCohesionPerc(), Plain);
      Averages.insert(Plain);
    }
    EXPECT_EQ(G->GetAvgCohesionPerc(), PlainStackCohesion(*G));
  }
  EXPECT_GT(OneLeader, 3);
  EXPECT_GT(LeadersOnly, 3);
  EXPECT_GT(Averages.size(), 10u);
  ModuleData().SetModels(std::make_unique<TModels>());
  for (TGroup* G : Stacks) {
    TPowerMemo Memo;
    for (const auto& U : *G) EXPECT_EQ(U->GetAvgCohesionPerc(Memo), PlainUnitCohesion(*U));
    EXPECT_EQ(G->GetAvgCohesionPerc(), PlainStackCohesion(*G));
  }
}

// One memo renewed for stack after stack (as a replay shot reads the averages of every stack
// it records) gives each stack its plain average cohesion: stacks of random units in regions of
// three terrains, read in random orders, some twice in a row, while between the rounds the
// faction's morale, the homes, the experience, the cohesion and the ability lists change (the
// walks the memo took before then name abilities no longer held), and units leave a stack or
// join another.
TEST_F(CombatTest, StackAveragesThroughOneRenewedMemoAsThePlainReading) {
  CohesionWorld();
  const TTerrainsGone Gone = ThreeTerrains();
  rulNationalMorale = 0;
  North->Slots = {{0, 4}, {1, -3}};
  North->Modifiers = {{15, 3}, {17, 10}};
  std::mt19937 Random(77);
  const std::vector<TGroup*> Stacks = RandomCohesionStacks(Random, 5);
  ASSERT_EQ(Stacks.size(), 5u);
  TPowerMemo Memo;
  std::set<int32_t> Averages;
  for (int32_t Round = 0; Round < 30; ++Round) {
    SCOPED_TRACE(Round);
    North->Morale = 40 + static_cast<int32_t>(Random() % 60);
    for (int32_t M : {0, 1, 2, 4}) Models->Get(M)->HomeArea = static_cast<int32_t>(Random() % 3) - 1;
    if (Round % 3 == 2) MoveRandomUnit(Random, Stacks);
    for (TGroup* G : Stacks)
      for (const auto& U : *G)
        for (const auto& E : *U) {
          E->ExpLevel = Random() % 3 == 0 ? static_cast<int32_t>(Random() % 5) : 1;
          E->Cohesion = static_cast<int32_t>(Random() % 80);
          if (Random() % 2 == 0) E->RebuildAbilities();
        }
    ExpectPlainAverages(Random, Stacks, Averages,
                        [&Memo](TGroup& G) { return forcesrules::AverageCohesionPerc(G, Memo); });
  }
  EXPECT_GT(Averages.size(), 20u);
}

// The maxima a share keeps for one moment serve every stack on which no cohesion ability acts,
// and each stack's average stays the plain one while, within the moment, the elements' cohesion,
// experience and abilities, the stacks' postures, their units and the models' homes change:
// stacks of random units read in random orders, some stripped of their abilities (read through
// the kept maxima), some not (read through the memo). The faction's morale changes between the
// moments, each read through a share of its own.
TEST_F(CombatTest, StackAveragesThroughAShareAsThePlainReading) {
  CohesionWorld();
  const TTerrainsGone Gone = ThreeTerrains();
  rulNationalMorale = 0;
  North->Slots = {{0, 4}, {1, -3}};
  North->Modifiers = {{15, 3}, {16, -2}, {17, 10}};
  std::mt19937 Random(91);
  const std::vector<TGroup*> Stacks = RandomCohesionStacks(Random, 8);
  ASSERT_EQ(Stacks.size(), 8u);
  TPowerMemo Memo;
  size_t Kept = 0;
  std::set<int32_t> Averages;
  for (int32_t Moment = 0; Moment < 12; ++Moment) {
    SCOPED_TRACE(Moment);
    North->Morale = 40 + static_cast<int32_t>(Random() % 60);
    forcesrules::TCohesionShare Share;
    for (int32_t Step = 0; Step < 4; ++Step) {
      SCOPED_TRACE(Step);
      for (int32_t M : {0, 1, 2, 4}) Models->Get(M)->HomeArea = static_cast<int32_t>(Random() % 3) - 1;
      if (Step > 0 && Random() % 2 == 0) MoveRandomUnit(Random, Stacks);
      for (TGroup* G : Stacks) {
        G->Posture = static_cast<int32_t>(Random() % 4);
        // Most stacks hold no cohesion ability; the others hold their models' again.
        const bool Strip = Random() % 4 != 0;
        for (const auto& U : *G)
          for (const auto& E : *U) {
            E->ExpLevel = Random() % 3 == 0 ? static_cast<int32_t>(Random() % 5) : 1;
            E->Cohesion = static_cast<int32_t>(Random() % 80);
            E->RebuildAbilities();
            if (Strip) E->Abilities.Clear();
          }
      }
      ExpectPlainAverages(Random, Stacks, Averages, [&](TGroup& G) { return Share.AverageCohesionPerc(G, Memo); });
    }
    Kept += Share.Kept();
  }
  EXPECT_GT(Kept, 50u);
  EXPECT_GT(Averages.size(), 20u);
}

// An element read through a share whose home lies outside the areas' list is reported at its
// own reading, not only at the first of a unit's alike elements (which otherwise lend the next
// their maximum without reading their key); the average stays the plain one.
TEST_F(CombatTest, ShareReportsAnOutOfListHomeAtEveryElement) {
  CohesionWorld();
  const TTerrainsGone Gone = ThreeTerrains();
  rulNationalMorale = 0;
  North->AILevel = 0;
  std::mt19937 Random(13);
  const std::vector<TGroup*> Stacks = RandomCohesionStacks(Random, 6);
  ASSERT_EQ(Stacks.size(), 6u);
  for (int32_t M : {0, 1, 2, 4}) Models->Get(M)->HomeArea = Areas->Count() + 3;
  int32_t Alike = 0;
  for (TGroup* G : Stacks) {
    int32_t Elements = 0;
    for (const auto& U : *G)
      for (const auto& E : *U) {
        E->ExpLevel = 1;
        E->Cohesion = 30;
        E->Abilities.Clear();
        Elements += E->IsLeaderOnly() || E->GetModel()->HomeArea == -1 ? 0 : 1;
      }
    Alike += Elements > 1 ? 1 : 0;
    const int32_t Plain = PlainStackCohesion(*G);
    TPowerMemo Memo;
    forcesrules::TCohesionShare Share;
    EXPECT_EQ(Share.AverageCohesionPerc(*G, Memo), Plain);
    // Read again, every maximum is kept: each element's reading reports its home once.
    ClearLog();
    EXPECT_EQ(Share.AverageCohesionPerc(*G, Memo), Plain);
    EXPECT_EQ(CountInLog("Out of bounds AreaUID"), Elements) << AllLog();
  }
  EXPECT_GT(Alike, 2);
}

// An element whose unit is not known yet looks it up (and keeps it) when asked for an ability
// list whose levels fall away from home, whether or not it holds an ability of the kind, as when
// the home was asked first; also when an ability of the kind is found, for its active test.
// Whether it was kept shows when the element's unit number no longer finds it.
TEST_F(CombatTest, AbilityListLooksTheUnitUpAsBefore) {
  MakeMap(16);
  TModel* M = Models->Get(0);
  Give(M, AddAbility(5, 1, {}), 2);
  Give(M, AddAbility(5, 2, {}), 0);
  TSubUnit* E = Infantry();
  E->RebuildAbilities();
  const int32_t Own = E->UnitUID;
  struct TCase {
    int32_t Scope, Kind, AILevel, Home;
    bool Kept;
  };
  const TCase Cases[] = {{1, 5, 0, 0, true},   {1, 6, 0, 0, true},   {1, 4, 0, 0, false},
                         {2, 5, 0, 0, false},  {2, 6, 0, 0, false},  {1, 6, 1, 0, false},
                         {1, 5, 1, 0, true},   {1, 6, 0, -1, false}, {0, 6, 0, 0, true},
                         {1, 5, 0, -1, true}};
  std::vector<TAbiSubU*> L;
  for (const TCase& C : Cases) {
    SCOPED_TRACE(::testing::Message() << C.Scope << " " << C.Kind << " " << C.AILevel << " " << C.Home);
    North->AILevel = C.AILevel;
    M->HomeArea = C.Home;
    E->UnitUID = Own;
    E->ClearUnitRef();
    E->GetAbilities(C.Scope, C.Kind, &L, true);
    E->UnitUID = 9999;
    EXPECT_EQ(E->GetUnit() != nullptr, C.Kept);
  }
  E->UnitUID = Own;
  // A home area outside the areas' list is reported at each question, whether or not the
  // element holds an ability of the kind asked.
  M->HomeArea = Areas->Count() + 3;
  North->AILevel = 0;
  for (const int32_t Kind : {6, 5}) {
    SCOPED_TRACE(Kind);
    ClearLog();
    E->GetAbilities(1, Kind, &L, true);
    EXPECT_EQ(CountInLog("Out of bounds AreaUID"), 1) << AllLog();
  }
  M->HomeArea = -1;
}

// A unit's terrain walk passes over the elements holding no ability of the kind, yet leaves
// behind what listing each element's abilities leaves: the same candidates and effective levels,
// the same report lines (a home area outside the areas' list, at every element asked) and the
// same units looked up, over homes none, known, outside the list and below it, viewers person
// and computer, units known or not, a kind held by one model, by none, and the one never
// lowered away from home.
TEST_F(CombatTest, TerrainWalkAsksWhatListingEachElementAsks) {
  MakeMap(16);
  Give(Models->Get(0), AddAbility(5, 1, {}), 2);
  Give(Models->Get(1), AddAbility(5, 2, {}), 1);  // the stack's, not the unit's
  TUnit* U = Infantry()->GetUnit();
  ASSERT_GT(U->Count(), 1);
  for (const auto& E : *U) E->RebuildAbilities();
  const int32_t Own = U->Get(0)->UnitUID;
  const int32_t Terrain = forcesrules::RegionTerrain(U->StartSubSpace);
  struct TSeen {
    std::vector<TAbiSubU*> Candidates;
    std::vector<int32_t> Levels;
    std::vector<bool> Kept;
    int32_t Lines = 0, OutOfList = 0;
  };
  auto Walk = [&](int32_t Kind, bool Known, bool Plain) {
    for (const auto& E : *U) {
      E->UnitUID = Own;
      E->ClearUnitRef();
      if (Known) E->GetUnit();
      for (const auto& A : E->Abilities) A->EffLevel = -9;
    }
    ClearLog();
    ErrorCount = 0;  // no burst question between the two walks' reports
    TSeen R;
    if (Plain) {
      // Each element listed; one holding none of the kind is asked whether it is away when the
      // question looks its unit up or reports its home, as it always was.
      std::vector<TAbiSubU*> Listed;
      for (const auto& E : *U) {
        if (!forcesrules::HoldsAbility(*E, 1, Kind)) {
          const int32_t Home = E->GetHomeArea();
          if (Kind != 4 && (!Known || (Home != -1 && (Home < 0 || Home >= Areas->Count())))) E->IsAwayFromHome();
          continue;
        }
        E->GetAbilities(1, Kind, &Listed, true);
        forcesrules::KeepTerrainAbilities(Listed, Terrain, R.Candidates);
      }
    } else {
      forcesrules::GatherTerrainAbilities(*U, Kind, Terrain, R.Candidates);
    }
    const std::string Log = AllLog();
    R.Lines = static_cast<int32_t>(std::count(Log.begin(), Log.end(), '\n'));
    R.OutOfList = CountInLog("Out of bounds AreaUID");
    for (const auto& E : *U) {
      for (const auto& A : E->Abilities) R.Levels.push_back(A->EffLevel);
      E->UnitUID = 9999;
      R.Kept.push_back(E->GetUnit() != nullptr);
      E->UnitUID = Own;
    }
    return R;
  };
  int32_t Reported = 0, Found = 0;
  for (const int32_t Home : {-1, 0, Areas->Count() + 3, -5})
    for (const int32_t AILevel : {0, 1})
      for (const int32_t Kind : {5, 6, 4})
        for (const bool Known : {true, false}) {
          SCOPED_TRACE(::testing::Message() << Home << " " << AILevel << " " << Kind << " " << Known);
          for (const auto& E : *U) E->GetModel()->HomeArea = Home;
          North->AILevel = AILevel;
          const TSeen Plain = Walk(Kind, Known, true);
          const TSeen Fast = Walk(Kind, Known, false);
          EXPECT_EQ(Fast.Candidates, Plain.Candidates);
          EXPECT_EQ(Fast.Levels, Plain.Levels);
          EXPECT_EQ(Fast.Kept, Plain.Kept);
          EXPECT_EQ(Fast.Lines, Plain.Lines);
          EXPECT_EQ(Fast.OutOfList, Plain.OutOfList);
          Reported += Plain.OutOfList;
          Found += static_cast<int32_t>(Plain.Candidates.size());
        }
  for (const auto& E : *U) E->GetModel()->HomeArea = -1;
  North->AILevel = 0;
  EXPECT_GT(Reported, 0);
  EXPECT_GT(Found, 0);
}

// A stack's cohesion walk gives each element the maximum cohesion and the recovery it has
// read alone, and leaves the abilities at the same effective levels: over stacks with and
// without a leader, cohesion abilities of the leader, the stack and the unit (some for one
// sub-type only, one for another terrain, some raising the recovery), the better leader of
// another stack in the region, elements under construction and units out of supply, at every
// posture, through random experience, homes and cohesion.
TEST_F(CombatTest, StackCohesionWalkReadsAsEachElementAlone) {
  const TCohesionAbilities Own = CohesionWorld();
  // Each raises the recovery as well; more of the stack (one on another terrain) and the unit.
  for (const auto& [D, Bonus] : {std::pair{Own.StackForOne, 20}, {Own.StackForAll, 15}, {Own.UnitForTwo, 10},
                                 {Own.Leader, 25}})
    D->Params[2] = Bonus;
  TAbiDef* StackElsewhere = AddAbility(17, 2, {{0, 9}, {2, 40}}, 3);
  StackElsewhere->ListParams[0].AddInt(5);
  TAbiDef* UnitForAll = AddAbility(17, 1, {{0, 2}, {2, -30}}, 2);
  TModel* Infantry = Models->Get(0);
  Give(Models->Get(4), StackElsewhere, 1);
  Give(Models->Get(1), UnitForAll, 1, 1);
  Give(Models->Get(2), Own.StackForAll, 2);
  rulNationalMorale = 0;
  North->Slots = {{0, 4}, {3, 10}, {6, 3}, {9, -2}};
  North->Modifiers = {{15, 3}, {17, 10}, {199, 20}};
  const int32_t DivisionDef = 4, HQDef = 1, BrigadeDef = 0, SquadronDef = 2;
  const std::vector<TGroup*> Stacks = {StackOf(North, {DivisionDef, HQDef, DivisionDef}),
                                       StackOf(North, {HQDef, BrigadeDef}),
                                       StackOf(North, {BrigadeDef, SquadronDef, DivisionDef}),
                                       StackOf(North, {DivisionDef, DivisionDef}, 3),
                                       StackOf(North, {HQDef, DivisionDef, BrigadeDef, DivisionDef}, 13)};
  // The stacks of a region are its view's: the better of two generals there lends its
  // abilities to the land elements of the stacks it does not lead, not to the ships.
  for (TGroup* G : Stacks) {
    TRegion* V = North->Regions.Fetch(G->StartSubSpace, true);
    ASSERT_NE(V, nullptr);
    V->RegionGroups.push_back(G);
  }
  std::mt19937 Random(31);
  bool LeaderLent = false;
  std::set<int32_t> Maxima;
  std::set<double> Recoveries;
  for (int32_t Round = 0; Round < 12; ++Round) {
    SCOPED_TRACE(Round);
    Infantry->HomeArea = Round % 3 == 0 ? 1 : -1;
    for (TGroup* G : Stacks) {
      G->Posture = static_cast<int32_t>(Random() % 3);
      G->Entrenchment = static_cast<int32_t>(Random() % 2);
      for (const auto& U : *G) {
        U->Supplied = Random() % 4 == 0 ? 0 : 1;
        const bool Building = Random() % 5 == 0;
        for (const auto& E : *U) {
          E->ExpLevel = static_cast<int32_t>(Random() % 6);
          E->Cohesion = static_cast<int32_t>(Random() % 90);
          E->UnderConstruction = Building ? 1 : 0;
          E->RebuildAbilities();
        }
      }
    }
    for (TGroup* G : Stacks) {
      std::vector<int32_t> Max;
      std::vector<double> Recovery;
      MarkEffectiveLevels(*G);
      for (const auto& U : *G)
        for (const auto& E : *U) {
          Max.push_back(E->MaxCohesion());
          Recovery.push_back(E->GetCohesionRecovery());
          if (E->GetLeaderCohesionBonus() != 100 && G->GetLeader() && !E->IsLeader()) LeaderLent = true;
        }
      Maxima.insert(Max.begin(), Max.end());
      Recoveries.insert(Recovery.begin(), Recovery.end());
      const std::vector<int32_t> Levels = EffectiveLevels(*G);
      MarkEffectiveLevels(*G);
      forcesrules::TStackCohesion Walk(*G);
      size_t I = 0;
      for (const auto& U : *G) {
        Walk.Unit(*U);
        for (const auto& E : *U) {
          Walk.Element(*E);
          EXPECT_EQ(Walk.MaxCohesion(), Max[I]) << I;
          EXPECT_EQ(Walk.Recovery(Max[I]), Recovery[I]) << I;
          ++I;
        }
      }
      EXPECT_EQ(EffectiveLevels(*G), Levels);
    }
  }
  EXPECT_TRUE(LeaderLent) << "another stack's general raises some recovery";
  EXPECT_GT(Maxima.size(), 10u);
  EXPECT_GT(Recoveries.size(), 20u);
  // A stack off the main map has no view of its region: the walk reports it at each reading,
  // as the elements read alone do.
  TGroup* Lost = Stacks[0];
  Lost->Editing = 1;
  Lost->StartGameSpace = Lost->EndGameSpace = 5;
  Lost->Editing = 0;
  for (const auto& U : *Lost) {
    U->Supplied = 1;
    for (const auto& E : *U) {
      E->UnderConstruction = 0;
      E->Cohesion = 1;
    }
  }
  const auto Reported = [this] { return CountLines({"TGroup.pStartRegion", "not on main map"}); };
  ClearLog();
  for (const auto& U : *Lost)
    for (const auto& E : *U) E->GetCohesionRecovery();
  const int32_t Alone = Reported();
  EXPECT_GT(Alone, 2);
  ClearLog();
  forcesrules::TStackCohesion Walk(*Lost);
  for (const auto& U : *Lost) {
    Walk.Unit(*U);
    for (const auto& E : *U) {
      Walk.Element(*E);
      Walk.Recovery(E->MaxCohesion());
    }
  }
  EXPECT_EQ(Reported(), Alone);
}

TEST_F(CombatTest, PowerEstimate) {
  TModel* M = Models->Get(0);
  TSubUnit* E = Infantry();
  const double Full = E->GetPower();
  EXPECT_GT(Full, 0.0);
  // A model of no hits: the estimate stays a number.
  M->Hits = 0;
  const double NoHits = E->GetPower();
  EXPECT_TRUE(std::isfinite(NoHits));
  M->Hits = 10;
  M->Family = 72;
  EXPECT_EQ(E->GetPower(), 0.0);
  M->Family = -1;
  // A naval element's power follows its ammunition.
  TModel* Ship = Models->Get(3);
  Ship->AmmoStore = 10;
  Ship->AmmoUsage = 1;
  TGroup* Fleet = StackOf(North, {2});
  TSubUnit* S = Fleet->Get(0)->Get(0);
  S->Ammo = 10;
  const double Stocked = S->GetPower();
  S->Ammo = 5;
  EXPECT_NEAR(S->GetPower(), Stocked * 0.75, 1e-9);
  // Lone leaders have none; their leader value rests on their ratings.
  TGroup* G = StackOf(North, {3});
  TSubUnit* L = G->Get(0)->Get(0);
  EXPECT_EQ(L->GetPower(), 0.0);
  EXPECT_EQ(L->GetLeaderValue(), 110);  // ratings 5, 0, 0 with the bonus 5
}

// The stack's element walk passes over the elements holding no ability of the kind at the
// stack's scope; what it lists must stay what asking every element lists: random models holding
// abilities of that kind and scope or of others (the unit's, the leader's, another kind), some
// bound to terrains, of no family or one out of range, at level 0 or without a definition, in
// stacks of several units with leaders, on listed, unlisted and bad terrains.
TEST_F(CombatTest, StackElementWalkListsAsAskingEveryElement) {
  MakeMap(16);
  std::mt19937 Random(50);
  const auto Pick = [&](int32_t N) { return static_cast<int32_t>(Random() % static_cast<uint32_t>(N)); };
  std::vector<TAbiDef*> Defs;
  for (int32_t Kind : {17, 20})
    for (int32_t Scope : {1, 2, 3})
      for (int32_t Family : {0, 1, 2, -1, AbiFamilyCount}) {
        TAbiDef* D = AddAbility(Kind, Scope, {{0, 1}}, Family);
        if (Family == 1) D->ListParams[0].AddInt(1);
        if (Family == 2) D->ListParams[0].AddInt(-999);
        Defs.push_back(D);
      }
  // Models 0 .. 7 of the fixture with random lists: the stack's abilities anywhere in them, often
  // none, sometimes an ability left without its definition.
  for (int32_t M = 0; M < Models->Count(); ++M) {
    TModel* Model = Models->Get(M);
    Model->Abilities.Clear();
    if (M < 2) {  // the infantry and the guns lead with one
      Give(Model, Defs[0], 1);
      Model->Abilities.Get(0)->Definition = nullptr;
    }
    const int32_t N = Pick(5);
    for (int32_t I = 0; I < N; ++I) {
      TAbiDef* D = Defs[static_cast<size_t>(Pick(static_cast<int32_t>(Defs.size())))];
      Give(Model, D, Pick(3), Pick(2));
      if (Pick(12) == 0) Model->Abilities.Get(Model->Abilities.Count() - 1)->Definition = nullptr;
    }
  }
  const int32_t Brigade = 0, HQ = 1, Squadron = 2, LoneLeader = 3, Division = 4;
  const std::vector<TGroup*> Stacks = {StackOf(North, {Division, HQ, Division}), StackOf(North, {HQ, Brigade}),
                                       StackOf(North, {Brigade, Squadron, Division, LoneLeader}, 4),
                                       StackOf(North, {LoneLeader}), StackOf(North, {Squadron, Squadron}, 7)};
  int32_t Listed = 0;
  for (int32_t Round = 0; Round < 8; ++Round) {
    for (TGroup* G : Stacks)
      for (const auto& U : *G)
        for (const auto& E : *U) {
          E->ExpLevel = Pick(5);
          E->RebuildAbilities();
        }
    for (TGroup* G : Stacks)
      for (int32_t Kind : {17, 20})
        for (int32_t Terrain : {0, 1, 2, -1, 99}) {
          SCOPED_TRACE("round " + std::to_string(Round) + ", stack " + std::to_string(G->UID) + ", kind " +
                       std::to_string(Kind) + ", terrain " + std::to_string(Terrain));
          std::vector<TAbiSubU*> Plain, Own;
          std::vector<size_t> PlainStarts;
          for (const auto& U : *G) {
            PlainStarts.push_back(Plain.size());
            for (const auto& E : *U) {
              E->GetAbilities(2, Kind, &Own, true);
              forcesrules::KeepTerrainAbilities(Own, Terrain, Plain);
            }
          }
          PlainStarts.push_back(Plain.size());
          std::vector<TAbiSubU*> Walked, Bare;
          std::vector<size_t> Starts;
          forcesrules::GatherElementAbilities(*G, Kind, Terrain, Walked, &Starts);
          forcesrules::GatherElementAbilities(*G, Kind, Terrain, Bare, nullptr);
          EXPECT_EQ(Walked, Plain);
          EXPECT_EQ(Starts, PlainStarts);
          EXPECT_EQ(Bare, Plain);
          Listed += static_cast<int32_t>(Plain.size());
        }
  }
  EXPECT_GT(Listed, 50) << "too few abilities listed for the walk to be tried";
}

// Percent against its plain formula: the zero modifier (most factions' value) given back as it
// is must agree for every value, the 32-bit ends and the halves included, and a modifier near
// zero must still be read through the formula.
TEST(PercentTest, MatchesThePlainFormula) {
  auto Plain = [](int32_t V, int32_t Modifier) { return RoundHalfEven(V / 100.0 * (Modifier + 100)); };
  const std::vector<int32_t> Values = {INT32_MIN, INT32_MIN + 1, -2147483600, -1001, -150, -101, -100, -51, -50, -49,
                                       -1, 0, 1, 49, 50, 51, 99, 100, 101, 150, 1001, 2147483600, INT32_MAX - 1,
                                       INT32_MAX};
  const std::vector<int32_t> Modifiers = {-300, -101, -100, -99, -51, -50, -1, 0, 1, 50, 99, 100, 101, 300};
  for (int32_t V : Values)
    for (int32_t Mod : Modifiers) EXPECT_EQ(forcesrules::Percent(V, Mod), Plain(V, Mod)) << V << " by " << Mod;
  std::mt19937 Rng(20261216);
  std::uniform_int_distribution<int32_t> Any(INT32_MIN, INT32_MAX), Small(-5000, 5000), Mod(-200, 200);
  for (int32_t I = 0; I < 200000; ++I) {
    const int32_t V = I % 2 ? Any(Rng) : Small(Rng);
    const int32_t M = I % 3 ? 0 : Mod(Rng);
    ASSERT_EQ(forcesrules::Percent(V, M), Plain(V, M)) << V << " by " << M;
  }
}

}  // namespace
