// Battle bonuses of abilities, damage spread over units, bombardment strength.
#include <vector>

#include "battle_fixture.h"
#include "core/USharedRecords.h"
#include "forces/UUnit.h"

namespace battletest {
namespace {

class BonusesTest : public TBattleTest {};

TEST_F(BonusesTest, DamageOfThreeHitsOneAtATime) {
  TGroup* G = Place(North, {0, 0}, 2, 1);
  const int32_t Before = G->GetTotalHits(false);
  TDamageParams P;
  InitDamageParams(P);
  P.Damage = 3;
  EXPECT_FALSE(G->MakeDamage(P));
  EXPECT_EQ(P.HitsDone, 3);
  EXPECT_EQ(P.Damage, 0);
  EXPECT_EQ(G->GetTotalHits(false), Before - 3);
}

TEST_F(BonusesTest, BombardmentProtectionFactors) {
  struct TCase {
    int32_t Protection, Expected;  // 100 hits at once: 110 % at protection 0, 81 % at 2
  };
  for (const TCase& C : {TCase{0, 110}, TCase{2, 81}, TCase{1, 90}}) {
    TModel* M = AddModel("Fortress Guns", 0, 500, 50);
    M->IsSupport = false;
    M->SubType = 4;
    M->Protection = C.Protection;
    const int32_t Def = AddSingleDef("Battery", M->UID);
    TGroup* G = Place(North, {Def}, 2, 1);
    TDamageParams P;
    InitDamageParams(P);
    P.Damage = 100;
    P.MaxPerHit = 100;
    P.Bombard = 1;
    G->MakeDamage(P);
    EXPECT_EQ(P.HitsDone, C.Expected) << C.Protection;
  }
}

TEST_F(BonusesTest, DamageDestroysTheStackOrSparesItsLeaders) {
  TGroup* G = Place(North, {0}, 2, 1);
  TDamageParams P;
  InitDamageParams(P);
  P.Damage = 100;
  EXPECT_TRUE(G->MakeDamage(P));
  EXPECT_EQ(G->Count(), 0);
  EXPECT_EQ(P.HitsDone, 24);  // two elements of 10 hits and one of 4
  // A stack of lone leaders only, leaders spared: nothing is done, the answer is true.
  TGroup* L = Place(North, {3}, 2, 1);
  InitDamageParams(P);
  P.Damage = 5;
  P.SpareLeaders = 1;
  EXPECT_TRUE(L->MakeDamage(P));
  EXPECT_EQ(L->Count(), 1);
  EXPECT_EQ(P.HitsDone, 0);
}

TEST_F(BonusesTest, LevelScalingAndFirstOfAFamilyWins) {
  TAbiDef* Wide = AddAbility(0, 2, {{0, 150}}, 5);
  TAbiDef* Own = AddAbility(0, 1, {{0, 200}, {2, 2}, {10, 50}}, 5);
  TModel* M = Models->Get(0);
  Give(M, Own, 3);
  TGroup* G = Place(North, {0}, 2, 1);
  for (const auto& U : *G)
    for (const auto& E : *U) E->RebuildAbilities();
  G->BuildBattleBonuses(-1);
  ASSERT_EQ(G->BattleBonusDescs.size(), 1u);
  TBattleBonusAbiDesc& D = *G->BattleBonusDescs[0];
  // Level 3: a percentage gains 10 % of its base per level above 1, an additive value 1 per
  // two levels, a landing value loses as much.
  EXPECT_EQ(BonusOff(D), 240);
  EXPECT_EQ(BonusInit(D), 3);
  EXPECT_EQ(BonusLandingPerc(D), 49);
  EXPECT_EQ(BonusDef(D), 100);
  TSubUnit* E = G->Get(0)->Get(0);
  EXPECT_EQ(BonusOff(*G->GetBattleBonuses(-1, E, nullptr)), 240);
  // A stack-wide ability of the same family is applied first and wins.
  Give(M, Wide, 1);
  for (const auto& U : *G)
    for (const auto& X : *U) X->RebuildAbilities();
  G->BuildBattleBonuses(-1);
  EXPECT_EQ(BonusOff(*G->GetBattleBonuses(-1, E, nullptr)), 150);
  // No own element: reported.
  TerminateOnCritical = false;
  G->GetBattleBonuses(-1, nullptr, nullptr);
  EXPECT_EQ(CountLines({"TGroup.GetBattleBonuses", "Uninitialized Owned SU"}), 1);
}

TEST_F(BonusesTest, BombardmentNeedsEntrenchmentUnlessAnyState) {
  TModel* M = Models->Get(0);
  M->Range = 6;
  M->DefFire = 50;
  TGroup* G = Place(North, {0}, 2, 1);
  G->Entrenchment = 1;
  EXPECT_EQ(G->GetDamageCapabilityAtRange(5, 0, false, false, false), 0);
  EXPECT_GT(G->GetDamageCapabilityAtRange(5, 0, false, false, true), 0);
  EXPECT_FALSE(G->CanBombard());
  G->Entrenchment = 2;
  EXPECT_TRUE(G->CanBombard());
  EXPECT_GT(G->GetDamageCapabilityAtRange(5, 0, false, false, false), 0);
}

TEST_F(BonusesTest, StraitFireIsDrawnThroughTheHookAndNeverWaits) {
  // A stack passing from region 1 to region 3 under the guns of an entrenched enemy in
  // region 2, which both touch.
  auto* Defs = GetRegionDefs();
  Defs->Get(1)->Links.AddLink(3);
  Defs->Get(3)->Links.AddLink(1);
  TModel* Gun = Models->Get(1);
  Gun->Range = 6;
  Gun->DefFire = 50;
  TGroup* Battery = Place(South, {0}, 2, 1);
  Battery->Entrenchment = 2;
  Battery->SetSpecOrder(12, true, false);
  TGroup* Passing = Place(North, {0, 0}, 3, 1);
  South->Regions.Fetch(3, true)->Control = 60;  // South watches the strait
  Passing->PrevSubSpace = 1;
  ASSERT_TRUE(Passing->IsStraitBombarded(1, 3));
  static int32_t Redraws = 0;
  Redraws = 0;
  World->RedrawScreen = [] { ++Redraws; };
  const int32_t Before = Passing->GetTotalHits(false);
  Passing->EvasionCache = 1;  // evasion 1: the stack never slips by
  EXPECT_FALSE(Passing->CheckStraitBombardment());
  EXPECT_EQ(Redraws, 75);  // a stack of evasion 1 never slips by: one volley, shown 75 times
  EXPECT_EQ(North->Events.Last()->SubType, 82);
  EXPECT_EQ(World->StraitFireMarker, 0);
  EXPECT_LE(Passing->GetTotalHits(false), Before);
  // Headless: no hook, nothing drawn, nothing waits.
  World->RedrawScreen = nullptr;
  Passing->PrevSubSpace = 1;
  Passing->CheckStraitBombardment();
}

}  // namespace
}  // namespace battletest
