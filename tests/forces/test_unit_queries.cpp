// Unit queries: family and sub-type tests, the raider and light-force sets, hit, cohesion and
// power aggregates with their guards, construction and command tags.
#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <vector>

#include "core/UGlobProcCalendar.h"
#include "core/USettings.h"
#include "database/UAbiDef.h"
#include "database/UModuleData.h"
#include "forces/UStackCounts.h"
#include "tests/forces/forces_fixture.h"

namespace {

using forcestest::TForcesTest;

// Units built from a list of model families: one model per family code (a lone leader for
// family 0, a ship for the naval families), one definition per list.
class UnitQueriesTest : public TForcesTest {
protected:
  int32_t ModelOfFamily(int32_t Family, int32_t Hits = 4) {
    const auto Key = std::make_pair(Family, Hits);
    auto It = FamilyModels.find(Key);
    if (It != FamilyModels.end()) return It->second;
    const bool Naval = Family >= 91 && Family <= 100;
    TModel* M = AddModel("Family " + std::to_string(Family), Naval ? 2 : 0, Family == 0 ? 1 : Hits,
                         40);
    M->Family = Family;
    M->SubType = Family / 10;
    M->IsSupport = Family == 0 || Family == 72 || Family == 73 || Family == 74;
    if (Family == 0) {
      M->LeaderRank = 1;
      M->LandLeader = true;
    }
    FamilyModels[Key] = M->UID;
    return M->UID;
  }
  TUnit* UnitOfFamilies(TGroup* Stack, const std::vector<int32_t>& Families, int32_t Hits = 4) {
    TUnitDefStruc S;
    S.UID = ListUnitDefs->Count();
    auto D = std::make_unique<TUnitDef>(S);
    D->Name = "Def " + std::to_string(S.UID);
    for (int32_t F : Families) D->ModelTypes.Add(ModelOfFamily(F, Hits), 1);
    ListUnitDefs->Add(std::move(D));
    return NewUnit(Stack, S.UID, "U" + std::to_string(S.UID));
  }
  std::map<std::pair<int32_t, int32_t>, int32_t> FamilyModels;
};

TEST_F(UnitQueriesTest, CommonFamilyAndFamilySets) {
  struct TCase {
    std::vector<int32_t> Families;
    int32_t Common;
    bool SetA, SetB;
  };
  const TCase Cases[] = {
      {{23, 22, 23}, 23, false, false},  // elite following line infantry keeps it common
      {{22, 23}, 199, false, false},     // not in the other order
      {{33, 34}, 33, false, true},       // a raider following a skirmisher
      {{34, 34, 34, 0}, 34, true, true},  // three raiders and a leader
      {{34, 34, 34, 0, 52}, 199, false, true},  // two elements outside set A
      {{52, 54, 33}, 199, false, true},
      {{0}, 0, false, false},  // a lone leader: common family 0, in no set
  };
  TGroup* G = NewStack(Faction, "Test");
  for (const TCase& C : Cases) {
    SCOPED_TRACE(::testing::PrintToString(C.Families));
    TUnit* U = UnitOfFamilies(G, C.Families);
    ASSERT_NE(U, nullptr);
    ASSERT_EQ(U->Count(), static_cast<int32_t>(C.Families.size()));
    EXPECT_EQ(U->GetCommonFamily(), C.Common);
    EXPECT_EQ(U->IsFamilySetA(), C.SetA);
    EXPECT_EQ(U->IsFamilySetB(), C.SetB);
  }
  // Supply units by their common family; a lone leader is support only.
  EXPECT_TRUE(UnitOfFamilies(G, {72, 72})->IsSupplyUnit());
  EXPECT_TRUE(UnitOfFamilies(G, {95})->IsSupplyUnit());
  EXPECT_TRUE(UnitOfFamilies(G, {0})->IsSupportOnly());
  EXPECT_TRUE(UnitOfFamilies(G, {0})->IsLeaderOnly());
  EXPECT_FALSE(UnitOfFamilies(G, {0, 23})->IsLeaderOnly());
  EXPECT_TRUE(UnitOfFamilies(G, {0, 23})->IsLeaderWithTroops());
}

// Support only: an element of family 11 anywhere makes a unit support only, else every element
// must be of a support model. The leader is the first element whose model leads with its rank
// offset. Both are read in one walk of the elements: the cases put the deciding element first,
// between and last.
TEST_F(UnitQueriesTest, SupportOnlyAndLeaderByElementOrder) {
  struct TCase {
    std::vector<int32_t> Families;
    bool SupportOnly;
    int32_t Leader;  // the place of the leader, -1 none
  };
  const TCase Cases[] = {
      {{23, 11}, true, -1},      // family 11 after a combat element
      {{11, 23, 23}, true, -1},  // and before
      {{72, 23}, false, -1},     // a combat element after a support one
      {{23, 72}, false, -1},
      {{72, 73, 74}, true, -1},
      {{23, 0}, false, 1},  // a leader last
      {{0, 72}, true, 0},
      {{23, 0, 0}, false, 1},  // the first of two leaders
  };
  TGroup* G = NewStack(Faction, "Test");
  for (const TCase& C : Cases) {
    SCOPED_TRACE(::testing::PrintToString(C.Families));
    TUnit* U = UnitOfFamilies(G, C.Families);
    ASSERT_NE(U, nullptr);
    ASSERT_EQ(U->Count(), static_cast<int32_t>(C.Families.size()));
    EXPECT_EQ(U->IsSupportOnly(), C.SupportOnly);
    EXPECT_EQ(U->GetLeader(), C.Leader < 0 ? nullptr : U->Get(C.Leader));
  }
  // A rank offset that takes the rank to 0 leaves the element without leadership: the next
  // leader leads.
  TUnit* Two = UnitOfFamilies(G, {0, 0});
  ASSERT_NE(Two, nullptr);
  Two->Get(0)->RankOffset = -1;
  EXPECT_EQ(Two->GetLeader(), Two->Get(1));
  Two->Get(1)->RankOffset = -1;
  EXPECT_EQ(Two->GetLeader(), nullptr);
}

// Averages and percentages of units without elements or of models without hits answer the
// neutral value instead of dividing by zero.
TEST_F(UnitQueriesTest, GuardedDivisions) {
  TGroup* G = NewStack(Faction, "Test");
  TUnit* Empty = G->CreateUnit(0, -2, "Empty", 0);
  ASSERT_NE(Empty, nullptr);
  ASSERT_EQ(Empty->Count(), 0);
  EXPECT_EQ(Empty->GetHitsPercent(false), 0);
  EXPECT_EQ(Empty->GetAvgCohesion(), 0);
  EXPECT_EQ(Empty->GetAvgMaxCohesion(), 0);
  EXPECT_EQ(Empty->GetAvgCohesionPerc(), 100);
  EXPECT_EQ(Empty->GetEvasion(), 0);
  EXPECT_EQ(Empty->GetAvgExpLevel(), 0);
  EXPECT_EQ(Empty->GetDetectLand(), 0);
  EXPECT_TRUE(Empty->IsMostlyMarked());
  EXPECT_TRUE(Empty->IsSupportOnly());
  EXPECT_EQ(Empty->GetKind(), 0);
  // Models of 0 hits: the hits percent divides by 1.
  TUnit* NoHits = UnitOfFamilies(G, {23, 23}, 0);
  ASSERT_NE(NoHits, nullptr);
  for (int32_t I = 0; I < NoHits->Count(); ++I) NoHits->Get(I)->Hits = 0;
  EXPECT_EQ(NoHits->GetHitsPercent(false), 0);
  EXPECT_EQ(NoHits->GetHitsPercent(true), 0);
  EXPECT_EQ(NoHits->GetWeightedHits(false), 1);  // at least 1
  EXPECT_TRUE(NoHits->IsDestroyed());
  // A stack whose units are all without combat: the stack's averages stay neutral too.
  TGroup* Lone = NewStack(Faction, "Lone");
  Lone->CreateUnit(0, -2, "Empty", 0);
  Lone->Update(updMove);
  EXPECT_EQ(Lone->CountCombatUnits(false), 0);
  EXPECT_TRUE(Lone->CalcRouting());
  EXPECT_EQ(Lone->AvgHealthPercCache, 0);
  EXPECT_EQ(Lone->GetPower(), 0);
}

TEST_F(UnitQueriesTest, StrengthCohesionAndRatings) {
  const bool OldCohesion = rulCohesion;
  TGroup* G = NewStack(Faction, "Test");
  TUnit* U = UnitOfFamilies(G, {23, 23}, 10);
  ASSERT_NE(U, nullptr);
  U->Get(0)->SetHits(5);   // 15 of 20 hits: 75 %
  // The maximum is the model's 40 and 10 for an element at home: 10 and 40 of 50 are 20 %
  // and 80 %.
  U->Get(0)->SetCohesion(10);
  EXPECT_EQ(U->GetHitsPercent(false), 75);
  rulCohesion = true;
  EXPECT_EQ(U->GetAvgCohesionPerc(), 50);
  EXPECT_EQ(U->GetStrengthPercent(true), 50);
  EXPECT_EQ(U->GetStrengthPercent(false), 62);  // 62.5 to even
  rulCohesion = false;
  EXPECT_EQ(U->GetStrengthPercent(true), 75);
  EXPECT_EQ(U->GetStrengthPercent(false), 75);
  EXPECT_EQ(U->GetAvgCohesionPerc(), 100);
  rulCohesion = OldCohesion;
  // The power rating is capped at 30.
  TModel* Big = Models->Get(U->Get(0)->ModelUID);
  Big->OffFire = Big->DefFire = Big->Initiative = Big->TQ = 60;
  U->ResetCachedValues();
  EXPECT_GE(U->GetPower(), 29);
  EXPECT_EQ(U->GetPowerRating(), 30);
}

TEST_F(UnitQueriesTest, ConstructionEndsOnce) {
  TGroup* G = NewStack(Faction, "Test");
  TUnit* U = UnitOfFamilies(G, {23, 23});
  ASSERT_NE(U, nullptr);
  U->SetUnderConstruction(true);
  EXPECT_TRUE(U->IsUnderConstruction());
  // Elements at home have a maximum cohesion of 50.
  U->Get(0)->SetCohesion(25);  // a land element at 50 %: complete
  U->Get(0)->SetHits(1);
  U->Get(1)->SetCohesion(24);  // 48 %: not yet
  EXPECT_FALSE(U->CheckConstructionEnd());
  EXPECT_EQ(U->Get(0)->UnderConstruction, 0);
  EXPECT_EQ(U->Get(0)->Hits, U->Get(0)->MaxHits());
  U->Get(1)->SetCohesion(25);
  EXPECT_TRUE(U->CheckConstructionEnd());
  EXPECT_FALSE(U->CheckConstructionEnd());  // nothing left to finish
  // A ship needs 75 %.
  TUnit* Ship = UnitOfFamilies(G, {93});
  ASSERT_NE(Ship, nullptr);
  Ship->SetUnderConstruction(true);
  Ship->Get(0)->SetCohesion(37);  // 74 %
  EXPECT_FALSE(Ship->CheckConstructionEnd());
  Ship->Get(0)->SetCohesion(38);  // 76 %
  EXPECT_TRUE(Ship->CheckConstructionEnd());
}

TEST_F(UnitQueriesTest, CommandTagsAndLookups) {
  TGroup* G = NewStack(Faction, "Test");
  TUnit* U = UnitOfFamilies(G, {0, 11});
  ASSERT_NE(U, nullptr);
  EXPECT_TRUE(U->HasGHQElement());
  EXPECT_TRUE(U->IsSupportOnly());  // a GHQ element makes it support only
  U->GHQTag = "North";
  EXPECT_FALSE(U->CanCarryGHQTag());  // rank 1 only
  Models->Get(U->Get(0)->ModelUID)->LeaderRank = 3;
  EXPECT_TRUE(U->CanCarryGHQTag());
  EXPECT_TRUE(U->HasCommandTag());
  U->FormationLevel = 2;
  EXPECT_TRUE(U->IsHQ());
  U->CombinedUnits = "A&B&";
  EXPECT_EQ(U->GetCombinedCount(), 2);
  EXPECT_EQ(U->GetCmdCost(), ldrCommandCostCombiUnit);
  const int32_t Known = U->Get(1)->UID;
  EXPECT_EQ(U->GetByUID(Known, false), U->Get(1));
  ClearLog();
  EXPECT_EQ(U->GetByUID(-77, true), nullptr);
  EXPECT_EQ(Criticals(), 0);
  EXPECT_EQ(U->GetByUID(-77, false), nullptr);
  EXPECT_TRUE(LogLineHas({"TUnit.GetByUID", "The SubUnit of UID", "-77", "was not found"}));
}

// An active leader of strategic rating 5: a 6 followed by a 6 deactivates it; a 6 followed
// by anything else leaves it active (5 + 1 >= 6).
TEST_F(UnitQueriesTest, ActivationRollOnSetDice) {
  auto SeedFor = [](bool SecondSix) {
    for (uint32_t S = 1;; ++S) {
      RandSeed = S;
      const int32_t A = Dice(6), B = Dice(6);
      if (A == 6 && (B == 6) == SecondSix) return S;
    }
  };
  TGroup* G = NewStack(Faction, "Test");
  TUnit* U = NewUnit(G, 3, "General");
  ASSERT_NE(U, nullptr);
  ASSERT_EQ(U->GetLeader()->GetStrategic(), 5);
  U->Active = 1;
  RandSeed = SeedFor(false);
  U->RollActivation(false);
  EXPECT_EQ(U->Active, 1);
  RandSeed = SeedFor(true);
  U->RollActivation(false);
  EXPECT_EQ(U->Active, 0);
  // Only inactive leaders roll when asked so; a unit without leader never does.
  U->Active = 1;
  const uint32_t Seed = RandSeed = SeedFor(true);
  U->RollActivation(true);
  EXPECT_EQ(U->Active, 1);
  EXPECT_EQ(RandSeed, Seed);
  TUnit* Bn = NewUnit(G, 0, "Bn");
  Bn->RollActivation(false);
  EXPECT_EQ(RandSeed, Seed);
}

// A leader whose command ability ties its activation to its side's hold of the region stays
// idle when the hold is below a roll of 100.
TEST_F(UnitQueriesTest, ActivationTiedToTheHoldOfTheRegion) {
  ModuleData().SetAbiDefs(std::make_unique<TAbiDefs>());
  auto D = std::make_unique<TAbiDef>();
  D->UID = 0;
  D->Kind = 19;
  D->Appliance = 0;
  D->Params[3] = 1;
  TAbiDef* Tie = D.get();
  AbiDefs->Add(std::move(D));
  auto A = std::make_unique<TAbiModel>();
  A->UID = 0;
  A->Definition = Tie;
  A->Level = 1;
  Models->Get(2)->Abilities.Add(std::move(A));
  TGroup* G = NewStack(Faction, "Staff");
  TUnit* U = NewUnit(G, 3, "General");
  ASSERT_NE(U, nullptr);
  U->Get(0)->RebuildAbilities();
  ASSERT_NE(U->Get(0)->GetBestAbility(0, 19), nullptr);
  // No hold at all (no region commons: 0): the first roll always beats it, then only a second
  // 6 after a 6... the rating is 0, so any die leaves the leader idle.
  for (uint32_t Seed : {1u, 2u, 3u, 4u, 5u}) {
    RandSeed = Seed;
    U->Active = 0;
    U->RollActivation(false);
    EXPECT_EQ(U->Active, 0) << Seed;
  }
  // Without the ability a leader of strategic 5 is active on most dice.
  Models->Get(2)->Abilities.Clear();
  U->Get(0)->RebuildAbilities();
  int32_t Active = 0;
  for (uint32_t Seed : {1u, 2u, 3u, 4u, 5u}) {
    RandSeed = Seed;
    U->Active = 0;
    U->RollActivation(false);
    Active += U->Active;
  }
  EXPECT_GT(Active, 0);
  ModuleData().SetAbiDefs(nullptr);
}

TEST_F(UnitQueriesTest, StackCountsAndValues) {
  TGroup* G = NewStack(Faction, "Raiders");
  UnitOfFamilies(G, {34, 34, 0});
  UnitOfFamilies(G, {94});
  UnitOfFamilies(G, {0});  // a lone leader does not spoil the set
  EXPECT_TRUE(G->IsRaiderGroup());
  EXPECT_TRUE(G->IsLightForceGroup());
  EXPECT_EQ(G->CountLightForceUnits(false), 2);
  UnitOfFamilies(G, {23});
  EXPECT_FALSE(G->IsRaiderGroup());
  TGroup* Leaders = NewStack(Faction, "Staff");
  UnitOfFamilies(Leaders, {0});
  EXPECT_FALSE(Leaders->IsRaiderGroup());  // only lone leaders
  // Blockade value by the sea-warfare handling option.
  const int32_t OldHandling = OMBHandling;
  TGroup* Fleet = NewStack(Faction, "Fleet");
  TUnit* Ship = UnitOfFamilies(Fleet, {93, 93});
  Models->Get(Ship->Get(0)->ModelUID)->Blockade = 5;  // 10 in all
  const std::pair<int32_t, int32_t> Cases[] = {{1, 8}, {2, 7}, {3, 5}, {0, 10}};
  for (const auto& [Handling, Value] : Cases) {
    SCOPED_TRACE(Handling);
    OMBHandling = Handling;
    EXPECT_EQ(Fleet->GetBlockadeValue(), Value);
  }
  OMBHandling = OldHandling;
  // Costs of the elements' models: money, conscripts and war supply.
  TModel* M = Models->Get(Ship->Get(0)->ModelUID);
  M->Cost[0] = 30;
  M->Cost[12] = 2;
  M->Cost[14] = 1;
  TAssetVector Costs;
  Costs[5] = 9;
  Fleet->FillUnitCosts(Costs);
  EXPECT_EQ(Costs[0], 60);
  EXPECT_EQ(Costs[12], 4);
  EXPECT_EQ(Costs[14], 2);
  EXPECT_EQ(Costs[5], 0);
  EXPECT_EQ(Fleet->GetConscriptValue(), 4);
}

// The combat and support units counted together in one walk, against the two counts, over
// random stacks of lone leaders (support only), leaders with troops, support and combat units,
// some destroyed and some with only their support elements left.
TEST_F(UnitQueriesTest, CombatAndSupportUnitsCountedTogetherAsTheTwoCounts) {
  const std::vector<std::vector<int32_t>> Kinds = {{0}, {0, 23}, {72}, {72, 73}, {23}, {23, 72}, {34, 34, 0}, {94}};
  uint32_t Seed = 7;
  const auto Next = [&Seed](uint32_t N) {
    Seed = Seed * 1103515245u + 12345u;
    return (Seed >> 16) % N;
  };
  int32_t Lone = 0, Destroyed = 0;
  for (int32_t Round = 0; Round < 200; ++Round) {
    SCOPED_TRACE(Round);
    TGroup* G = NewStack(Faction, "Random");
    for (uint32_t K = Next(6); K-- > 0;) {
      TUnit* U = UnitOfFamilies(G, Kinds[Next(static_cast<uint32_t>(Kinds.size()))]);
      Lone += U->IsLeaderOnly() ? 1 : 0;
      if (Next(4) == 0) {
        for (const auto& E : *U) E->Hits = 0;
        ++Destroyed;
      } else if (Next(3) == 0) {
        for (const auto& E : *U)
          if (!E->IsSupport()) E->Hits = 0;
      }
    }
    ASSERT_EQ(forcesrules::CountCombatAndSupportUnits(*G), G->CountCombatUnits(false) + G->CountSupportUnits(false));
  }
  EXPECT_GT(Lone, 10);
  EXPECT_GT(Destroyed, 10);
}

// The combat units counted plainly and by command cost, against the unit's own tests
// (support only, destroyed, command cost), over random stacks of leaders, support, combat,
// family 11 and HQ (family 12) units, some destroyed or down to their support elements, some
// of a formation level, some HQs with combined units.
TEST_F(UnitQueriesTest, CombatUnitsCountAsTheUnitsOwnTests) {
  const std::vector<std::vector<int32_t>> Kinds = {{0}, {0, 23}, {72}, {23}, {23, 72}, {11, 23}, {12}, {12, 23}, {34, 34, 0}, {}};
  std::mt19937 Random(11);
  const auto Next = [&Random](uint32_t N) { return static_cast<uint32_t>(Random() % N); };
  int32_t HQs = 0;
  for (int32_t Round = 0; Round < 200; ++Round) {
    SCOPED_TRACE(Round);
    TGroup* G = NewStack(Faction, "Random");
    for (uint32_t K = Next(6); K-- > 0;) {
      TUnit* U = UnitOfFamilies(G, Kinds[Next(static_cast<uint32_t>(Kinds.size()))]);
      U->FormationLevel = Next(3) == 0 ? 1 + static_cast<int32_t>(Next(3)) : 4 * static_cast<int32_t>(Next(2));
      if (Next(2) == 0) U->CombinedUnits = Next(3) ? "First&Second&" : "&";
      if (TUnitDef* D = U->GetUnitDef()) D->CmdCost = static_cast<int32_t>(Next(4));
      if (Next(4) == 0) {
        for (const auto& E : *U) E->Hits = 0;
      } else if (Next(3) == 0) {
        for (const auto& E : *U)
          if (!E->IsSupport()) E->Hits = 0;
      }
    }
    int32_t Plain = 0, Weighted = 0;
    for (const auto& U : *G)
      if (!U->IsSupportOnly() && !U->IsDestroyed()) {
        HQs += U->IsHQ() && U->GetCombinedCount() > 0 && (U->FormationLevel < 1 || U->FormationLevel > 3) ? 1 : 0;
        ++Plain;
        Weighted += std::max(1, U->GetCmdCost());
      }
    ASSERT_EQ(G->CountCombatUnits(false), Plain);
    ASSERT_EQ(G->CountCombatUnits(true), Weighted);
  }
  // HQs by their family alone, with combined units.
  EXPECT_GT(HQs, 3);
}

TEST_F(UnitQueriesTest, ConstructionLagOrdersTheUnitsBeingBuilt) {
  TGroup* G = NewStack(Faction, "Yard");
  TUnit* Near = UnitOfFamilies(G, {23, 23});
  TUnit* Far = UnitOfFamilies(G, {23, 23});
  TUnit* Done = UnitOfFamilies(G, {23});
  for (TUnit* U : {Near, Far}) {
    U->Supplied = 1;
    U->SetUnderConstruction(true);
  }
  // A land element is built at half its cohesion (25 of 50): the missing cohesion over the
  // daily recovery, in hundredths of days.
  Near->Get(0)->SetCohesion(20);
  Near->Get(1)->SetCohesion(24);
  Far->Get(0)->SetCohesion(5);
  Far->Get(1)->SetCohesion(24);
  TSubUnit* E = Far->Get(0);
  const double Recovery = std::max(E->GetCohesionRecovery(), 0.1);
  EXPECT_EQ(Far->GetConstructionLag(),
            static_cast<int32_t>(std::nearbyint((E->GetConstructionCohesion() - 5) * 100.0 / Recovery)));
  EXPECT_GT(Far->GetConstructionLag(), Near->GetConstructionLag());
  EXPECT_EQ(Done->GetConstructionLag(), 0);
  EXPECT_EQ(CompareConstructionLag(Far, Near), 1);
  EXPECT_EQ(CompareConstructionLag(Near, Far), -1);
  EXPECT_EQ(CompareConstructionLag(nullptr, Done), 0);
  // The faction lists its units under construction by ascending lag.
  std::vector<TUnit*> Building;
  Faction->GetUnitsUnderConstruction(Building);
  ASSERT_EQ(Building.size(), 2u);
  EXPECT_EQ(Building[0], Near);
  EXPECT_EQ(Building[1], Far);
  // Progress: the mean cohesion against the mean construction cohesion, at most 100.
  EXPECT_EQ(Near->GetConstructionProgress(), static_cast<int32_t>(std::nearbyint(22 * 100.0 / 25)));
  EXPECT_EQ(Done->GetConstructionProgress(), 100);
  Near->Get(0)->SetCohesion(50);
  Near->Get(1)->SetCohesion(50);
  EXPECT_EQ(Near->GetConstructionProgress(), 100);
}

TEST_F(UnitQueriesTest, SumsDefinitionListsAndOrder30) {
  TGroup* G = NewStack(Faction, "Test");
  TUnit* U = NewUnit(G, 4, "Division");  // 2 x model 0, 2 x model 1, 2 x model 4
  ASSERT_NE(U, nullptr);
  int32_t Men = 0, Guns = 0, Horses = 0, Ships = 0, Entrench = 0;
  for (const auto& E : *U) {
    Men += E->GetMen();
    Guns += E->GetGuns();
    Horses += E->GetHorses();
    Ships += E->GetShips();
    Entrench += E->GetEntrenchValue();
  }
  EXPECT_EQ(U->GetMen(), Men);
  EXPECT_EQ(U->GetGuns(), Guns);
  EXPECT_EQ(U->GetHorses(), Horses);
  EXPECT_EQ(U->GetShips(), Ships);
  EXPECT_EQ(U->GetEntrenchValue(), Entrench);
  TIntList Defs, Counts;
  U->GetDefModels(Defs);
  U->GetDefModelCounts(Counts);
  EXPECT_EQ(Defs.Serialize(), "0|1|4|");
  EXPECT_EQ(Counts.Serialize(), "2|2|2|");
  EXPECT_EQ(U->GetBuildCategory(), ListUnitDefs->Get(4)->GetBuildCategory());
  // Recovery: the elements' mean, a leader counting one element less (a lone leader has
  // none).
  double Recovery = 0;
  for (const auto& E : *U) Recovery += E->GetCohesionRecovery();
  EXPECT_DOUBLE_EQ(U->GetAvgCohesionRecovery(), Recovery / U->Count());
  TUnit* Lone = NewUnit(G, 3, "General");
  EXPECT_EQ(Lone->GetAvgCohesionRecovery(), 0.0);
  TUnit* Led = NewUnit(G, 1, "Staff");  // a leader and an infantry element
  ASSERT_TRUE(Led->HasLeader());
  Recovery = 0;
  for (const auto& E : *Led) Recovery += E->GetCohesionRecovery();
  EXPECT_DOUBLE_EQ(Led->GetAvgCohesionRecovery(), Recovery / (Led->Count() - 1));
  // Order 30 is the only order a unit answers; a lone leader of land forces may take it when
  // the faction may still form a combined unit of size 3.
  rulCombi = true;
  Faction->TextLine[26] = "0|0|1";
  Lone->Active = 1;
  EXPECT_TRUE(Lone->CanUseSpecOrder(30));
  Faction->TextLine[26] = "0|0|0";
  EXPECT_FALSE(Lone->CanUseSpecOrder(30));
  Faction->TextLine[26] = "0|0|1";
  Lone->GHQLink = "First Army";
  EXPECT_FALSE(Lone->CanUseSpecOrder(30));
  Lone->GHQLink.clear();
  EXPECT_FALSE(U->CanUseSpecOrder(30));
  ClearLog();
  EXPECT_FALSE(Lone->CanUseSpecOrder(16));
  EXPECT_TRUE(LogLineHas({"TUnit.CanUseSpecOrder", "The order", "16", "is not handled by the function."}));
  Lone->FixType = 1;
  ClearLog();
  EXPECT_FALSE(Lone->CanUseSpecOrder(16));  // a fixed unit refuses every order, silently
  EXPECT_FALSE(LogLineHas({"TUnit.CanUseSpecOrder"}));
  rulCombi = false;
}

TEST_F(UnitQueriesTest, OutdatedModelsAndElementImages) {
  TGroup* G = NewStack(Faction, "Test");
  TUnit* U = NewUnit(G, 0, "Brigade");
  ASSERT_NE(U, nullptr);
  EXPECT_FALSE(U->HasOutdatedModels());
  // The faction holds the generation of a later line infantry.
  TModel* Later = AddModel("Line Infantry II", 0, 10, 60, 10);
  Models->Get(0)->TechUpg = Later->UID;
  Models->Get(0)->Generation = "G1";
  Faction->TextLine[60] = "G1|";
  EXPECT_TRUE(U->HasOutdatedModels());
  // Images: the model's, a promoted leader's rank symbol, a definition's own in its area.
  Models->Get(0)->ImageID = "Infantry.png";
  EXPECT_EQ(U->Get(0)->GetImage(), "Infantry.png");
  TUnit* L = NewUnit(G, 3, "General");
  TSubUnit* E = L->Get(0);
  E->RankOffset = 1;
  EXPECT_EQ(E->GetImage(), "symbol_general_2.png");
  Models->Get(E->ModelUID)->LandLeader = false;
  Models->Get(E->ModelUID)->NavalLeader = true;
  E->RankOffset = 5;
  EXPECT_EQ(E->GetImage(), "symbol_admiral_1.png");
  TUnitDef* D = ListUnitDefs->Get(0);
  D->Bitmap = "Guard.png";
  D->Area = 2;
  EXPECT_EQ(U->Get(0)->GetImage(), "Guard.png");
  D->Area = -1;
  EXPECT_EQ(U->Get(0)->GetImage(), "Infantry.png");
}

}  // namespace
