// The land force of a loaded fleet at sea gets a landing objective: which coastal regions it
// may choose, what it does with an older transport objective, and what the landing takes off
// the chosen region. The fleet is the sample's first squadron, loaded here with a corps of its
// own nation.
#include <algorithm>

#include "database/UModel.h"
#include "database/URegionDefs.h"
#include "database/UUnitDef.h"
#include "forces/UAIAgenda.h"
#include "forces/UGroup.h"
#include "forces/UUnit.h"
#include "regions/URegion.h"
#include "tests/ai/ai_fixture.h"

namespace {

using aitest::TAITest;

class LandingTest : public TAITest {
protected:
  void SetUp() override {
    TAITest::SetUp();
    for (int32_t I = 0; I < GameSim->Factions->Count() && !Fleet; ++I)
      for (const auto& P : GameSim->Factions->Get(I)->Groups)
        if (P->GetKind() == 2 && P->Count() > 0 && !GetRegionDefs()->IsLand(P->StartSubSpace)) {
          Owner = GameSim->Factions->Get(I);
          Fleet = P.get();
          break;
        }
    ASSERT_TRUE(Fleet);
    GetRegionDefs()->GetAdjLandRegionsList(Fleet->StartSubSpace, &Coast, false);
    ASSERT_GT(Coast.Count(), 1) << "the squadron lies off a coast of several regions";
    // A combat land unit (infantry or cavalry) and a lone leader of the fleet's nation.
    const std::string Tag = Owner->GetFactionDef()->FactionTag;
    for (int32_t D = 0; D < ListUnitDefs->Count(); ++D) {
      const TUnitDef* U = ListUnitDefs->Get(D);
      if (U->NationTag != Tag || U->GetModelKind() != 0) continue;
      const TModel* M = U->GetFirstModel();
      if (M && M->IsLeader() && U->GetModelCount() == 1 && LeaderDef < 0) LeaderDef = D;
      if (M && M->Family >= 20 && M->Family < 60 && LineDef < 0) LineDef = D;
    }
    ASSERT_GE(LineDef, 0);
    ASSERT_GE(LeaderDef, 0);
    Engine = std::make_unique<TAIEngine>(*Host);
    for (int32_t I = 0; I < Coast.Count(); ++I) Set(Coast.GetInt(I), 0, 0, 0);
  }
  void TearDown() override {
    Engine.reset();
    TAITest::TearDown();
  }
  TUnit* Load(int32_t Def) {
    TUnit* U = Fleet->CreateUnit(Def, -2, "Passenger " + std::to_string(Fleet->Count()), 4);
    EXPECT_TRUE(U);
    if (U) U->FillFromUnitDef(-1, -1, -1, 0);
    Fleet->Update(updMove);
    return U;
  }
  TRegion* Set(int32_t R, int32_t Pick, int32_t Own, int32_t Opp) {
    TRegion* V = Owner->Regions.Fetch(R, true);
    V->AIPick = Pick;
    V->AIOwnPower = Own;
    V->AIOppPower = Opp;
    V->AISelfVal = 300;
    V->AILocalRatio = 1.0;
    return V;
  }
  // The group that a planned landing made: the last of the faction's groups.
  TGroup* Landed() const { return Owner->Groups.Get(Owner->Groups.Count() - 1); }

  TFaction* Owner = nullptr;
  TGroup* Fleet = nullptr;
  TIntList Coast;
  int32_t LineDef = -1, LeaderDef = -1;
  std::unique_ptr<TAIEngine> Engine;
};

TEST_F(LandingTest, AFleetOfLeadersOnlyOrDockedIsLeftAlone) {
  Load(LeaderDef);
  Set(Coast.GetInt(0), 50, 0, 0);
  const int32_t Groups = Owner->Groups.Count(), Units = Fleet->Count();
  EXPECT_FALSE(Engine->PrepareForDisembark(*Owner, *Fleet, nullptr));
  EXPECT_EQ(Owner->Groups.Count(), Groups);
  EXPECT_EQ(Fleet->Count(), Units);
  // Docked in a coastal region with a land force aboard.
  Load(LineDef);
  const int32_t Sea = Fleet->StartSubSpace;
  Fleet->StartSubSpace = Fleet->EndSubSpace = Coast.GetInt(0);
  EXPECT_FALSE(Engine->PrepareForDisembark(*Owner, *Fleet, nullptr));
  EXPECT_EQ(Owner->Groups.Count(), Groups);
  Fleet->StartSubSpace = Fleet->EndSubSpace = Sea;
}

TEST_F(LandingTest, TooStronglyHeldRegionsAreNeverChosen) {
  Load(LineDef);
  const int32_t Power = [&] {
    // The land force's power as it will stand alone: a trial split and merge back.
    TGroup* G = Fleet->SplitLandFromNav(AILogChannel);
    EXPECT_TRUE(G);
    const int32_t P = G ? G->GetPower() : 0;
    Fleet->AddGroup(G, true, false);
    return P;
  }();
  ASSERT_GT(Power, 2);
  // Every region but the last holds an enemy surplus just above 35 % of the landing power;
  // the last one just below.
  const int32_t Above = Power * 35 / 100 + 1;
  for (int32_t I = 0; I < Coast.Count(); ++I) Set(Coast.GetInt(I), 50, 10, 10 + Above);
  const int32_t Target = Coast.GetInt(Coast.Count() - 1);
  Set(Target, 1, 10, 10 + Power * 35 / 100);
  // Its neighbour's pick makes it worth a landing.
  TIntList Adj;
  GetRegionDefs()->GetAdjLandRegionsList(Target, &Adj, false);
  ASSERT_GT(Adj.Count(), 0);
  for (int32_t I = 0; I < Adj.Count(); ++I)
    if (!Coast.Contains(Adj.GetInt(I), false)) Set(Adj.GetInt(I), 5, 0, 0);
  bool NeighbourPick = false;
  for (int32_t I = 0; I < Adj.Count(); ++I) NeighbourPick = NeighbourPick || Owner->Regions.Fetch(Adj.GetInt(I), true)->AIPick >= 5;
  ASSERT_TRUE(NeighbourPick);
  for (int32_t Round = 0; Round < 8; ++Round) {
    SCOPED_TRACE(Round);
    const int32_t Groups = Owner->Groups.Count();
    ASSERT_TRUE(Engine->PrepareForDisembark(*Owner, *Fleet, nullptr)) << AILogText();
    ASSERT_EQ(Owner->Groups.Count(), Groups + 1);
    TGroup* G = Landed();
    ASSERT_EQ(G->Agendas.Count(), 1);
    const TAIAgenda* A = G->Agendas.Items(0);
    EXPECT_EQ(A->Kind, 11);
    EXPECT_EQ(A->Priority, 200);
    EXPECT_EQ(A->TargetRegion, Target);
    EXPECT_EQ(A->Fitness, 100);
    EXPECT_EQ(Fleet->LinkedGroupUID, G->UID);
    // Back aboard for the next draw.
    Fleet->LinkedGroupUID = -1;
    G->LinkedGroupUID = -1;
    Fleet->AddGroup(G, true, false);
    Set(Target, 1, 10, 10 + Power * 35 / 100);
  }
}

TEST_F(LandingTest, WithoutInterestTheLandingIsAbortedAndTheUnitsStayAboard) {
  Load(LineDef);
  const int32_t Groups = Owner->Groups.Count(), Units = Fleet->Count();
  EXPECT_FALSE(Engine->PrepareForDisembark(*Owner, *Fleet, nullptr));
  EXPECT_EQ(Owner->Groups.Count(), Groups);
  EXPECT_EQ(Fleet->Count(), Units);
  EXPECT_EQ(Count(AILogText(), "no region has any interest."), 1);
  // Every region too strongly held: the other abort.
  for (int32_t I = 0; I < Coast.Count(); ++I) Set(Coast.GetInt(I), 50, 0, 1000000);
  EXPECT_FALSE(Engine->PrepareForDisembark(*Owner, *Fleet, nullptr));
  EXPECT_EQ(Fleet->Count(), Units);
  EXPECT_EQ(Count(AILogText(), "all regions are too defended."), 1);
}

TEST_F(LandingTest, AReachableTransportObjectiveKeepsTheFleetSailingAnUnreachableOneIsDropped) {
  Load(LineDef);
  for (int32_t I = 0; I < Coast.Count(); ++I) Set(Coast.GetInt(I), 50, 0, 0);
  auto Transport = [&](int32_t Target) {
    TAIADesc D;
    D.OwnerUID = Fleet->UID;
    D.Kind = 4;
    D.BaseValue = 50;
    D.Fitness = 100;
    D.Priority = 100;
    D.TargetRegion = Target;
    Fleet->Agendas.AddFromDesc(D);
  };
  // Targets the fleet reaches and one it does not, as the path costs tell.
  int32_t Reached = -1, Inland = -1;
  for (int32_t R = 0; R < GetRegionDefs()->Count(); ++R) {
    if (R == Fleet->StartSubSpace) continue;
    const int32_t C = Engine->GetPathCost(*Fleet, R, true, false, false);
    if (C < 3000 && Reached < 0) Reached = R;
    if (C >= 3000 && Inland < 0) Inland = R;
  }
  ASSERT_GE(Reached, 0);
  ASSERT_GE(Inland, 0);
  Transport(Reached);
  const int32_t Groups = Owner->Groups.Count();
  EXPECT_FALSE(Engine->PrepareForDisembark(*Owner, *Fleet, nullptr));
  EXPECT_EQ(Owner->Groups.Count(), Groups);
  EXPECT_EQ(Fleet->Agendas.Count(), 1);
  Fleet->Agendas.Clear();
  Transport(Inland);
  EXPECT_TRUE(Engine->PrepareForDisembark(*Owner, *Fleet, nullptr));
  EXPECT_EQ(Fleet->Agendas.Count(), 0);
  EXPECT_EQ(Count(AILogText(), "objective can't be reached anymore, recalculating another objective"), 1);
}

TEST_F(LandingTest, ALandingTakesItsShareOfTheRegionsValueAndNeed) {
  Load(LineDef);
  TGroup* G = Fleet->SplitLandFromNav(AILogChannel);
  ASSERT_TRUE(G);
  const int32_t P = G->GetPower();
  ASSERT_GT(P, 0);
  struct TCase {
    int32_t Value, Fitness, Need, ExpectedValue, ExpectedNeed;
  };
  // Fitness 100 on 6P: 6P x 100 / 150 = 4P, clamped to 6P - P; the need by P, never below 0.
  for (const TCase& C : {TCase{6 * P, 100, 3 * P, 5 * P, 2 * P}, TCase{6 * P, 50, P / 2, 6 * P, 0},
                         TCase{3 * P, 100, P, 2 * P, 0}}) {
    TRegion* R = Owner->Regions.Fetch(Coast.GetInt(0), true);
    R->AISelfVal = C.Value;
    R->AINeed = C.Need;
    TAIADesc D;
    D.Fitness = C.Fitness;
    Engine->ReserveLandingRegion(*R, *G, D);
    EXPECT_EQ(R->AISelfVal, C.ExpectedValue) << C.Value << " " << C.Fitness;
    EXPECT_EQ(R->AINeed, C.ExpectedNeed);
  }
}

}  // namespace
