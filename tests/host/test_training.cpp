// The host's training and model upgrades of stationary stacks.
#include <gtest/gtest.h>

#include <memory>

#include "core/USettings.h"
#include "database/UAbiDef.h"
#include "database/UModel.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "forces/USubUnit.h"
#include "forces/UUnit.h"
#include "database/UStrucDef.h"
#include "regions/UStructures.h"
#include "regions/UWorld.h"
#include "tests/host/preturn_fixture.h"

namespace {

using namespace hosttest;

class TrainingTest : public TPreTurnTest {
protected:
  void SetUp() override {
    TPreTurnTest::SetUp();
    Old = Models->Get(ListUnitDefs->Get(Line)->ModelTypes.Keys.GetInt(0));
    Old->ProgRate = 100;
    Old->NationTag = "NOR";
    New = AddModel("Rifles", 0, 4, 50);
    New->ProgRate = 100;
    New->NationTag = "NOR";
    New->Family = Old->Family;
    Trainer.Kind = 3;
  }
  // A stack of the line unit in region 2, its elements holding the training ability.
  TGroup* Drilled() {
    TGroup* G = Army(North, 2, {Line});
    for (const auto& E : *G->Get(0)) {
      auto A = std::make_unique<TAbiSubU>();
      A->Definition = &Trainer;
      E->Abilities.Add(std::move(A));
    }
    return G;
  }
  TModel* Old = nullptr;
  TModel* New = nullptr;
  TAbiDef Trainer;
};

TEST_F(TrainingTest, StationaryStacksTrainAndUpgradeAtMostParam7) {
  struct TCase {
    bool Moving;
    int32_t Param7;
    int32_t Upgrades, Experience;
  };
  // Two elements; Param0 5 per element holding it: 10 experience for the stack.
  for (const TCase C : {TCase{false, 0, 1, 10}, TCase{false, 2, 2, 10}, TCase{true, 0, 0, 0}}) {
    SCOPED_TRACE(C.Param7);
    Disband(North);
    Old->TechUpg = New->UID;
    Trainer.Params = {};
    Trainer.Params[0] = 5;
    Trainer.Params[1] = 100;
    Trainer.Params[3] = 100;
    Trainer.Params[5] = 1;
    Trainer.Params[7] = C.Param7;
    TGroup* G = Drilled();
    if (C.Moving) G->EndSubSpace = 3;
    qortest::TRandomScript S;
    S.Dice({1, 1, 1});
    ASSERT_TRUE(Host->CheckTrainingAndUpgrades());
    int32_t Upgraded = 0;
    for (const auto& E : *G->Get(0)) {
      Upgraded += E->ModelUID == New->UID;
      EXPECT_EQ(E->Experience, C.Experience - (E->ModelUID == New->UID ? 0 : 0));
    }
    EXPECT_EQ(Upgraded, C.Upgrades);
    EXPECT_EQ(Log->Count("Starting CheckTrainingAndUpgrades"), Log->Count("Ending CheckTrainingAndUpgrades"));
  }
}

TEST_F(TrainingTest, RefitNeedsHalfTheHitsAndLeavesOneAtLeast) {
  Old->TechUpg = New->UID;
  Old->Generation = "old";
  Old->TechUpgCost = "100";
  North->AddObsoleteModelGen("old");
  North->SetRemplNumber("NOR", Old->Family, true, 10);
  const int32_t OldAttrition = HardAttrition;
  HardAttrition = 0;
  StrucDefs->Get(forcestest::sdFort)->RecovKind = 0;
  StrucDefs->Get(forcestest::sdFort)->RplMinLevel = 0;
  Build(North, 0, forcestest::sdFort);
  New->Hits = Old->Hits;
  // Exactly half the maximum may be refitted, just below may not, and the full strength may.
  for (int32_t Case = 0; Case < 3; ++Case) {
    SCOPED_TRACE(Case);
    Disband(North);
    TGroup* G = Army(North, 0, {Line});
    ASSERT_TRUE(North->Regions.Fetch(0, true)->HasRecoveryStruc(0)) << "the fort serves land stacks";
    // Raised now, the unit would take the current model: its elements are the old one.
    for (const auto& X : *G->Get(0)) X->ModelUID = Old->UID;
    TSubUnit* E = G->Get(0)->Get(0);
    const int32_t Max = E->MaxHits();
    ASSERT_GE(Max, 2);
    E->SetHits(Case == 0 ? Max / 2 : Case == 1 ? Max / 2 - 1 : Max);
    ASSERT_TRUE(Host->CheckTrainingAndUpgrades());
    EXPECT_EQ(E->ModelUID == New->UID, Case != 1);
    EXPECT_GE(E->Hits, 1) << "a refit costing every hit leaves one";
    EXPECT_GE(E->GetCohesion(), 1);
    if (Case != 1) {
      EXPECT_EQ(E->Hits, 1);
    }
  }
  HardAttrition = OldAttrition;
}

TEST_F(TrainingTest, AUnitLabelledWithItsAutomaticUpgradeStays) {
  const int32_t Auto = AddTroopDef("Rifle Line", 3, 2);
  TUnitDef* D = ListUnitDefs->Get(Line);
  D->TechAutoUpg = Auto;
  TGroup* G = Army(North, 2, {Line});
  TUnit* U = G->Get(0);
  for (const auto& E : *U) E->ModelUID = ListUnitDefs->Get(Auto)->ModelTypes.Keys.GetInt(0);
  ASSERT_TRUE(Host->CheckTrainingAndUpgrades());
  EXPECT_EQ(U->UnitType, Auto) << "its elements fit the automatic upgrade better";
  // Its definition names itself and the line: the elements back to the line model would fit
  // the line better, but a unit labelled with its automatic upgrade stays.
  ListUnitDefs->Get(Auto)->TechAutoUpg = Auto;
  ListUnitDefs->Get(Auto)->TrainAutoUpg = Line;
  for (const auto& E : *U) E->ModelUID = Old->UID;
  ASSERT_TRUE(Host->CheckTrainingAndUpgrades());
  EXPECT_EQ(U->UnitType, Auto) << "already labelled: not relabelled";
}

}  // namespace
