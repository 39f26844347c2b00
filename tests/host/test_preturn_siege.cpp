// The siege phase with scripted dice: North holds a fort in region 3 with a garrison inside,
// South besieges it from outside. The draws of one siege are: one per besieging stack and one
// per besieged stack (their siege values; no artillery here, so they weigh nothing), the
// besieger's die, the defender's die, the picked stack, then the hits.
#include <gtest/gtest.h>

#include "core/USettings.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "forces/UUnit.h"
#include "regions/UWorld.h"
#include "tests/host/preturn_fixture.h"

namespace {

using namespace hosttest;

constexpr int32_t rFort = 3;

class SiegeTest : public TPreTurnTest {
protected:
  void SetUp() override {
    TPreTurnTest::SetUp();
    TModel* M = Models->Get(ListUnitDefs->Get(Line)->ModelTypes.Keys.GetInt(0));
    M->TQ = 3;
    M->Hits = 10;  // two hits of 5 leave a garrison of two elements standing
    sieOutcomeDiceRollSides = 10;
    sieExtraModifier = 1;
  }
  // The fort of that level, one garrison stack of Units line units inside, one besieger.
  void Siege(int32_t Level, int32_t Garrisons = 1) {
    Fort = Build(North, rFort, forcestest::sdFort, Level, "Fort Hope");
    for (int32_t I = 0; I < Garrisons; ++I) {
      TGroup* G = Army(North, rFort, {Line});
      G->SetInCS(1);
      Garrison.push_back(G);
    }
    Besieger = Army(South, rFort, {Line});
    World->RegionCmns->Update(rFort, 16);
  }
  // Scripts the draws up to the picked stack so that the net result is Net.
  void ScriptNet(qortest::TRandomScript& S, int32_t Net, int32_t Q) {
    // Net = A + (P - Q) - D with P the fort's siege points; D is 1 unless A would pass 10.
    const int32_t P = Fort->SiegePts;
    int32_t D = 1, A = Net - P + Q + D;
    if (A < 1) {
      D += 1 - A;
      A = 1;
    }
    ASSERT_LE(A, 10);
    ASSERT_LE(D, 10);
    for (size_t I = 0; I < 1 + Garrison.size(); ++I) S.Script({0});
    S.Dice({A, D});
    S.Script({0});
  }
  int32_t TQ() const { return Garrison.front()->GetAvgTQ(); }
  bool GarrisonAlive(size_t I = 0) const { return North->Groups.IndexOf(Garrison[I]) >= 0; }

  TStructure* Fort = nullptr;
  std::vector<TGroup*> Garrison;
  TGroup* Besieger = nullptr;
};

TEST_F(SiegeTest, NetEqualToTheGarrisonsQualityHitsAndBreachesWithoutSurrender) {
  Siege(1);
  const int32_t Net = TQ();
  ASSERT_GE(Net, 3);
  qortest::TRandomScript S;
  ScriptNet(S, Net, 1);
  ASSERT_TRUE(Host->CheckSiege());
  EXPECT_TRUE(GarrisonAlive());
  EXPECT_EQ(Events(North, 40), 0);
  EXPECT_EQ(Fort->SiegePts, 1);  // net >= 3: a breach
  EXPECT_EQ(Events(North, 42), 1);
  EXPECT_EQ(Events(South, 43), 1);
  // Two hits (one combat stack plus the extra modifier), each of damage 5.
  ASSERT_EQ(Events(North, 44), 1);
  EXPECT_EQ(LastEvent(North, 44)->Value2, 2);
  EXPECT_EQ(Events(South, 45), 1);
  EXPECT_NE(Log->Text().find("Siege in region"), std::string::npos);
  EXPECT_EQ(Besieger->Get(0)->HideOverride, 1);  // the besieging mark
}

TEST_F(SiegeTest, NetAboveTheQualitySurrendersTheGarrisonAndTransfersMorale) {
  Siege(1);
  North->SetMorale(100);
  South->SetMorale(50);
  const int32_t VPBefore = South->GetVP();
  qortest::TRandomScript S;
  ScriptNet(S, TQ() + 1, 1);
  ASSERT_TRUE(Host->CheckSiege());
  EXPECT_TRUE(North->Groups.Count() == 0);
  ASSERT_EQ(Events(North, 40), 1);
  ASSERT_EQ(Events(South, 41), 1);
  const TGameEvent* E = LastEvent(North, 40);
  EXPECT_EQ(E->Value2, 1);  // the units that gave up
  // Min(10 % of 100, Max(VP / 100, 1)) = 1.
  EXPECT_EQ(E->Value4, 1);
  EXPECT_EQ(North->GetMorale(), 99);
  EXPECT_EQ(South->GetMorale(), 51);
  EXPECT_EQ(South->GetVP(), VPBefore);  // the line infantry is worth no VP here
  EXPECT_EQ(Events(North, 44), 0);
  EXPECT_EQ(Fort->SiegePts, 0);
}

TEST_F(SiegeTest, NoMoraleTransferWhenNationalMoraleIsOff) {
  rulNationalMorale = -1;
  Siege(1);
  North->SetMorale(100);
  South->SetMorale(50);
  qortest::TRandomScript S;
  ScriptNet(S, TQ() + 2, 1);
  ASSERT_TRUE(Host->CheckSiege());
  ASSERT_EQ(Events(North, 40), 1);
  EXPECT_EQ(LastEvent(North, 40)->Value4, 0);
  EXPECT_EQ(LastEvent(South, 41)->Value4, 0);
  EXPECT_EQ(North->GetMorale(), 100);
  EXPECT_EQ(South->GetMorale(), 50);
}

TEST_F(SiegeTest, SurrenderedConscriptsBecomePrisonersWithAMessageOnlyFromTen) {
  rulPrisoners = true;
  for (int32_t Conscripts : {5, 20}) {
    SCOPED_TRACE(Conscripts);
    Models->Get(ListUnitDefs->Get(Line)->ModelTypes.Keys.GetInt(0))->Cost[astConscript] = Conscripts / 2;
    Garrison.clear();
    for (TFaction* F : {static_cast<TFaction*>(North), static_cast<TFaction*>(South)}) F->Events.Clear();
    if (!Fort) Siege(1);
    else {
      TGroup* G = Army(North, rFort, {Line});
      G->SetInCS(1);
      Garrison.push_back(G);
      World->RegionCmns->Update(rFort, 16);
    }
    const int32_t Before = South->GetFacVar("NOR");
    qortest::TRandomScript S;
    ScriptNet(S, TQ() + 1, 1);
    ASSERT_TRUE(Host->CheckSiege());
    ASSERT_EQ(Events(North, 40), 1);
    // Two elements of Conscripts / 2 each.
    EXPECT_EQ(South->GetFacVar("NOR") - Before, Conscripts / 2 * 2);
    EXPECT_EQ(Events(South, 126), Conscripts >= 10 ? 1 : 0);
  }
}

TEST_F(SiegeTest, AProtectedGarrisonOnlySuffersABreach) {
  Siege(1);
  Build(North, rFort, forcestest::sdDepot, 1, "Depot");
  qortest::TRandomScript S;
  ScriptNet(S, TQ() + 3, 1);
  S.Dice({100});  // the protection roll: at the chance of 100, protected
  ASSERT_TRUE(Host->CheckSiege());
  EXPECT_TRUE(GarrisonAlive());
  EXPECT_EQ(Events(North, 40), 0);
  EXPECT_EQ(Events(North, 44), 0);
  EXPECT_EQ(Fort->SiegePts, 1);
  EXPECT_EQ(Events(North, 42), 1);
}

TEST_F(SiegeTest, PartlyAndUnsuppliedGarrisonsLowerTheValueByFourOnly) {
  Siege(6, 2);
  for (const auto& U : *Garrison[0]) U->Supplied = 0;  // one of one unit: none supplied
  TUnit* Extra = forcestest::TForcesTest::NewUnit(Garrison[1], Line, "Extra");
  ASSERT_NE(Extra, nullptr);
  Extra->Supplied = 0;  // one of two: partly supplied
  World->RegionCmns->Update(rFort, 16);
  ASSERT_EQ(Garrison[0]->GetSupplyStatus(), 2);
  ASSERT_EQ(Garrison[1]->GetSupplyStatus(), 1);
  qortest::TRandomScript S;
  ASSERT_TRUE(Host->CheckSiege());
  EXPECT_NE(Log->Text().find("BesiegedValue 2 "), std::string::npos) << Log->Text();
}

TEST_F(SiegeTest, ATutorialSiegeAlwaysBreachesAndNothingElse) {
  World->IsTutorial = true;
  Siege(4);
  qortest::TRandomScript S;
  ScriptNet(S, TQ() + 2, 4);
  ASSERT_TRUE(Host->CheckSiege());
  EXPECT_TRUE(GarrisonAlive());
  EXPECT_EQ(Fort->SiegePts, 1);
  EXPECT_EQ(Events(North, 42), 1);
  for (int32_t Sub : {40, 44, 46, 48}) EXPECT_EQ(Events(North, Sub), 0) << Sub;
}

TEST_F(SiegeTest, ABreachIsRepairedOnANegativeNetUnlessTheFortIsBreachedThrough) {
  struct TCase {
    int32_t Points, Level, Repaired, Message;
  };
  for (const TCase C : {TCase{1, 4, 0, 48}, TCase{4, 4, 4, 46}}) {
    SCOPED_TRACE(C.Points);
    Garrison.clear();
    for (TFaction* F : {static_cast<TFaction*>(North), static_cast<TFaction*>(South)}) F->Events.Clear();
    if (!Fort) Siege(C.Level);
    Fort->SiegePts = C.Points;
    qortest::TRandomScript S;
    if (Garrison.empty()) Garrison.push_back(North->Groups.Get(0));
    ScriptNet(S, -2, C.Level);
    ASSERT_TRUE(Host->CheckSiege());
    EXPECT_EQ(Fort->SiegePts, C.Repaired);
    EXPECT_EQ(Events(North, C.Message), 1);
    EXPECT_EQ(Events(South, C.Message + 1), 1);
  }
}

TEST_F(SiegeTest, ALiftedSiegeMendsOnePointATurn) {
  Fort = Build(North, rFort, forcestest::sdFort, 4, "Fort Hope");
  Fort->SiegePts = 2;
  ASSERT_TRUE(Host->CheckSiege());
  EXPECT_EQ(Fort->SiegePts, 1);
  ASSERT_TRUE(Host->CheckSiege());
  ASSERT_TRUE(Host->CheckSiege());
  EXPECT_EQ(Fort->SiegePts, 0);
}

TEST_F(SiegeTest, AHitDrawnForAStackAlreadyDestroyedDoesNothing) {
  // A garrison of one element of 4 hits: the first hit of 5 destroys it, the second is lost.
  TModel* Weak = AddModel("Militia", 0, 4, 50);
  Weak->TQ = 3;
  Weak->SubType = 3;
  AddDef("Militia", {{Weak->UID, 1}});
  Line = ListUnitDefs->Count() - 1;
  Siege(1);
  const int32_t Net = TQ();
  ASSERT_GE(Net, 2);
  qortest::TRandomScript S;
  ScriptNet(S, 2, 1);
  ASSERT_TRUE(Host->CheckSiege());
  EXPECT_FALSE(GarrisonAlive());
  ASSERT_EQ(Events(North, 44), 1);
  EXPECT_EQ(LastEvent(North, 44)->Value2, 1);
}

}  // namespace
