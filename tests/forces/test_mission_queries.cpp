// What the computer player's missions ask of a stack: recon units and groups, the mean
// condition of its units, whether a fleet is ocean-going, a single militia unit, its theater.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "core/URounding.h"
#include "core/USettings.h"
#include "database/UArea.h"
#include "forces/UGroup.h"
#include "forces/UUnit.h"
#include "tests/forces/stackops_fixture.h"

namespace forcestest {
namespace {

// Builds small stacks from the fixture's models and definitions and asks them what a mission needs
// to know, often again after each added unit, so the answers have to follow the stack's present
// content. Group answers rest on those of the units: one recon unit is enough for HasReconUnit,
// while a single line unit ends IsReconGroup. The condition test also switches a global rule and
// puts it back at its end.
class MissionQueriesTest : public TStackOpsTest {};

TEST_F(MissionQueriesTest, ReconUnitsByTheirElementsFamilies) {
  // A second recon family beside that of Cav, so that a unit can mix two of them.
  const int32_t Hussar = Model("Hussars", 0, 4, 32, 2);
  struct Case {
    const char* Name;
    std::initializer_list<std::pair<int32_t, int32_t>> Composition;
    bool Recon;
  };
  // Cav is family 52, Skirm 33, Inf 23, Ldr 0.
  const Case Cases[] = {
      {"one recon element", {{Cav, 1}}, true},
      {"two recon families", {{Cav, 1}, {Hussar, 2}}, true},
      {"recon with one light companion", {{Cav, 2}, {Skirm, 1}}, true},
      {"recon with its leader", {{Cav, 1}, {Ldr, 1}}, true},
      {"recon with one line element", {{Cav, 2}, {Inf, 1}}, false},
      {"recon with two companions", {{Cav, 1}, {Skirm, 2}}, false},
      {"a companion alone", {{Skirm, 1}}, false},
  };
  for (const Case& C : Cases) {
    // With a single unit in the stack, both group answers must equal the unit's own.
    TGroup* G = Stack();
    TUnit* U = Unit(G, Def(C.Name, C.Composition));
    ASSERT_NE(U, nullptr) << C.Name;
    EXPECT_EQ(U->IsReconUnit(), C.Recon) << C.Name;
    EXPECT_EQ(G->HasReconUnit(), C.Recon) << C.Name;
    EXPECT_EQ(G->IsReconGroup(), C.Recon) << C.Name;
  }
}

TEST_F(MissionQueriesTest, ReconGroupsAndTheirCounts) {
  const int32_t dCost3 = AddSingleDef("Heavy Dragoons", Cav, 3);
  TGroup* G = Stack();
  Unit(G, dLdr);
  // Lone leaders alone make no recon group.
  EXPECT_FALSE(G->IsReconGroup());
  Unit(G, dCav);
  Unit(G, dCost3);
  EXPECT_TRUE(G->IsReconGroup());
  EXPECT_EQ(G->CountReconUnits(false), 2);
  // With true each unit counts by the 3 or 1 of its definition instead of once; the leader's unit
  // adds nothing either way.
  EXPECT_EQ(G->CountReconUnits(true), 1 + 3);
  Unit(G, dInf);
  EXPECT_FALSE(G->IsReconGroup());
  EXPECT_TRUE(G->HasReconUnit());
}

TEST_F(MissionQueriesTest, MeanConditionLeavesLoneLeadersOut) {
  // The rule is global, so its value is kept here and restored at the end for the tests that
  // follow.
  const bool Cohesion = rulCohesion;
  rulCohesion = false;
  TGroup* G = Stack();
  Unit(G, dLdr);
  // With no unit left to average the answer is 100, not 0.
  EXPECT_EQ(G->GetAvgCondition(true), 100);
  TUnit* A = Unit(G, dInf);
  TUnit* B = Unit(G, dInf);
  TUnit* C = Unit(G, dInf);
  A->Get(0)->Hits = 5;   // 50 %
  B->Get(0)->Hits = 10;  // 100 %
  C->Get(0)->Hits = 2;   // 20 %
  EXPECT_EQ(A->GetCondition(true), 50);
  // (50 + 100 + 20) div 3: the integer mean, not rounded.
  EXPECT_EQ(G->GetAvgCondition(true), 56);

  rulCohesion = true;
  // Cohesion is read from the unit, not assumed: true takes the lower of it and the 50 % of hits,
  // false their mean rounded half to even.
  const int32_t Coh = A->GetAvgCohesionPerc();
  EXPECT_EQ(A->GetCondition(true), std::min(50, Coh));
  EXPECT_EQ(A->GetCondition(false), RoundHalfEven((50 + Coh) / 2.0));
  rulCohesion = Cohesion;
}

TEST_F(MissionQueriesTest, OceanGoingFleetsAndSingleMilitia) {
  const int32_t Coaster = Model("Coaster", 2, 2, 97, 0);
  const int32_t Gunboat = Model("Gunboat", 2, 2, 97, 0);
  Models->Get(Ship)->MoveType = 7;
  Models->Get(Coaster)->MoveType = 10;
  // Type 8 on its own makes a homogeneous fleet that is still not ocean-going, so the two
  // questions are independent.
  Models->Get(Gunboat)->MoveType = 8;
  TGroup* Fleet = Stack(North, 15);
  Unit(Fleet, dShip);
  EXPECT_TRUE(Fleet->IsOceanGoingOnly());
  EXPECT_TRUE(Fleet->IsHomogeneousFleet());
  Unit(Fleet, AddSingleDef("Coaster", Coaster));
  EXPECT_FALSE(Fleet->IsOceanGoingOnly());
  EXPECT_FALSE(Fleet->IsHomogeneousFleet());
  TGroup* Inshore = Stack(North, 15);
  Unit(Inshore, AddSingleDef("Gunboat", Gunboat));
  EXPECT_FALSE(Inshore->IsOceanGoingOnly());
  EXPECT_TRUE(Inshore->IsHomogeneousFleet());

  // Militia has the same family, 23, as line infantry; the infantry stack H below shows that the
  // family alone does not decide.
  const int32_t Mil = Model("Militia", 0, 6, 23, 2);
  const int32_t dMil = AddSingleDef("Militia", Mil);
  TGroup* G = Stack();
  Unit(G, dMil);
  EXPECT_TRUE(G->IsSingleMilitia());
  Unit(G, dMil);
  EXPECT_FALSE(G->IsSingleMilitia());
  TGroup* H = Stack();
  Unit(H, dInf);
  EXPECT_FALSE(H->IsSingleMilitia());
}

TEST_F(MissionQueriesTest, TheaterOfTheStacksGrandArea) {
  RegionDefs->Get(12)->GrandArea = 3;
  RegionDefs->Get(11)->GrandArea = 4;
  // Added with 4 first, so a lookup that took the first theater, or used the grand area as an
  // index, would not find 3.
  for (int32_t UID : {4, 3}) {
    auto T = std::make_unique<TArea>();
    T->UID = UID;
    North->AITheaters.Add(std::move(T));
  }
  TGroup* G = Stack(North, 12);
  ASSERT_NE(G->GetAITheater(), nullptr);
  EXPECT_EQ(G->GetAITheater()->UID, 3);
  // A region outside every grand area, or one the faction has no theater of.
  EXPECT_EQ(Stack(North, 10)->GetAITheater(), nullptr);
  RegionDefs->Get(9)->GrandArea = 7;
  EXPECT_EQ(Stack(North, 9)->GetAITheater(), nullptr);
}

}  // namespace
}  // namespace forcestest
