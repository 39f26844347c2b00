// The main attack-defense pass: regions drawn by pick value, the garrison rules that skip own
// regions, and the choice of a group (alone, as a pair, with an auxiliary) for a region, on
// stacks made in the sample world and force evaluations scripted per stack.
#include <set>

#include "core/URandomBag.h"
#include "core/USettings.h"
#include "database/UArea.h"
#include "database/URegionDefs.h"
#include "regions/URegionCommon.h"
#include "tests/ai/ai_fixture.h"
#include "tests/ai/ai_stacks.h"

namespace {

using aitest::MakeStack;
using aitest::TAITest;
using aitest::TScriptedEngine;

// Home is a region the faction owns and holds with a stack; Away is a neighbouring land region it
// does not own. An operation on Home is therefore a defence, one on Away an attack. The scripted
// engine returns the fitness set per group UID and records which groups were scored.
class MainAttackTest : public TAITest {
protected:
  void SetUp() override {
    TAITest::SetUp();
    GameSim->GameFileName = (GameDir / "MXB_Sample.hst").string();
    // A faction with a stack in a region it owns, beside a land region it does not own.
    for (int32_t I = 0; I < GameSim->Factions->Count() && !F; ++I) {
      TFaction* C = GameSim->Factions->Get(I);
      for (const auto& G : C->Groups) {
        if (!G || G->GetKind() != 0 || GameSim->RegionCmns->GetOwner(G->StartSubSpace) != C) continue;
        // The loop over the links has no early end, so Away is the last neighbour that fits. The
        // search through the groups stops once a stack is found, and F being set ends the search
        // through the factions.
        for (const auto& L : GetRegionDefs()->Get(G->StartSubSpace)->Links)
          if (GetRegionDefs()->IsLand(L->RegionUID) && GameSim->RegionCmns->GetOwner(L->RegionUID) != C &&
              G->CanEnterRegion(L->RegionUID, true)) {
            F = C;
            Home = G->StartSubSpace;
            Away = L->RegionUID;
          }
        if (F) break;
      }
    }
    ASSERT_TRUE(F) << "the sample has no stack beside a region its faction does not own";
    Def = aitest::LineUnitDef(*F);
    ASSERT_GE(Def, 0);
    Theater.UID = 9999;
    Theater.Kind = 0;
    for (const int32_t R : {Home, Away}) {
      Theater.AddInt(R);
      Theater.CoreRegions.AddInt(R);
    }
    E = std::make_unique<TScriptedEngine>(*Host);
  }
  void TearDown() override {
    E.reset();
    TAITest::TearDown();
  }
  // Null stands for none as well as for several, so a non-null result also proves that the agenda
  // was not added twice.
  TAIAgenda* OnlyAgendaOfKind(TGroup& G, int32_t Kind) {
    std::vector<TAIAgenda*> L;
    G.Agendas.FilterByKinds(AIKinds({Kind}), L);
    return L.size() == 1 ? L[0] : nullptr;
  }
  TFaction* F = nullptr;
  int32_t Home = -1, Away = -1, Def = -1;
  TArea Theater;
  std::unique_ptr<TScriptedEngine> E;
};

TEST_F(MainAttackTest, ASureGroupInTheRegionIsTakenAtOnceLessFivePerAgendaBeyondTwo) {
  TGroup* Here = MakeStack(*F, Away, Def, 2, "Here");
  TGroup* Near = MakeStack(*F, Home, Def, 2, "Near");
  ASSERT_TRUE(Here && Near);
  // Three agendas of priority 100 or more: 90 becomes 85, still sure.
  for (int32_t I = 0; I < 3; ++I) E->AddRegionAgenda(*Here, Home, 17, 10, 100, 50);
  E->Fitness[Here->UID] = 90;
  // The neighbour has the better score, 95 against 85, and still loses: a sure group already in
  // the region ends the search before any neighbour is looked at.
  E->Fitness[Near->UID] = 95;
  EXPECT_EQ(E->CheckRegionForOperation(*F, Theater, *F->Regions.Fetch(Away, true)), Here);
  EXPECT_FALSE(E->WasEvaluated(Near->UID)) << "no neighbour is scored";
  TAIAgenda* A = OnlyAgendaOfKind(*Here, 1);
  ASSERT_TRUE(A) << "an attack on a region the faction does not own";
  EXPECT_EQ(A->Fitness, 85);
  EXPECT_EQ(A->TargetRegion, Away);
  EXPECT_EQ(OnlyAgendaOfKind(*Near, 1), nullptr);
  EXPECT_GE(Count(AILogText(), "CheckRegionForOperation"), 1);
}

TEST_F(MainAttackTest, TwoWeakGroupsAttackAsAPairTheWeakerJoiningTheStronger) {
  TGroup* Strong = MakeStack(*F, Home, Def, 3, "Strong");
  TGroup* Weak = MakeStack(*F, Home, Def, 1, "Weak");
  ASSERT_TRUE(Strong && Weak);
  // The pair needs one group clearly weaker than the other, at most 66 percent of its power. One
  // unit against three of the same definition is about 33 percent.
  ASSERT_LE(Weak->GetPower() * 100, Strong->GetPower() * 66);
  // Neither 40 nor 30 is enough for a group to go alone, so the result hangs on the fitness of the
  // pair, tried on both sides of the limit of 60.
  E->Fitness[Strong->UID] = 40;
  E->Fitness[Weak->UID] = 30;
  E->PairFitness = 59;
  EXPECT_EQ(E->CheckRegionForOperation(*F, Theater, *F->Regions.Fetch(Away, true)), nullptr)
      << "a pair below 60 is no operation";
  E->PairFitness = 60;
  EXPECT_EQ(E->CheckRegionForOperation(*F, Theater, *F->Regions.Fetch(Away, true)), Strong);
  TAIAgenda* A = OnlyAgendaOfKind(*Strong, 1);
  ASSERT_TRUE(A);
  // The attack agenda carries the fitness of the pair, not the 40 the stronger group has alone.
  EXPECT_EQ(A->Fitness, 60);
  TAIAgenda* M = OnlyAgendaOfKind(*Weak, 8);
  ASSERT_TRUE(M) << "the weaker group is told to join";
  EXPECT_EQ(M->Priority, 200);
  // The weaker group is sent to the region where the stronger one stands, not to the region under
  // attack.
  EXPECT_EQ(M->TargetRegion, Home);
  EXPECT_EQ(M->TargetFactionUID, F->UID);
  EXPECT_GE(Count(AILogText(), "Mobilizing auxiliary group"), 1);
}

TEST_F(MainAttackTest, AGarrisonIsNeverScoredInDefenceNorALockedGroupAtAll) {
  TGroup* Guard = MakeStack(*F, Home, Def, 2, "Guard");
  TGroup* Locked = MakeStack(*F, Home, Def, 2, "Locked");
  TGroup* Free = MakeStack(*F, Home, Def, 2, "Free");
  E->AddRegionAgenda(*Guard, Home, 16, 100, 100, 100);
  E->AddRegionAgenda(*Locked, Home, 17, 100, 1000, 100);
  // All three score alike, so only the rules on agendas can decide between them.
  for (TGroup* G : {Guard, Locked, Free}) E->Fitness[G->UID] = 90;
  TRegion* Own = F->Regions.Fetch(Home, true);
  EXPECT_EQ(E->CheckRegionForOperation(*F, Theater, *Own), Free);
  EXPECT_FALSE(E->WasEvaluated(Guard->UID));
  EXPECT_FALSE(E->WasEvaluated(Locked->UID));
  EXPECT_TRUE(OnlyAgendaOfKind(*Free, 2)) << "a defence of an own region";
  // In attack the garrison may be scored.
  E->Evaluated.clear();
  E->CheckRegionForOperation(*F, Theater, *F->Regions.Fetch(Away, true));
  EXPECT_TRUE(E->WasEvaluated(Guard->UID));
}

TEST_F(MainAttackTest, MergeAgendasAreWorthAtLeastTen) {
  const TRegionDefs* M = GetRegionDefs();
  EXPECT_EQ(TAIEngine::FitnessByDistance(Home, Home), 100);
  int32_t Far = -1;
  for (int32_t R = 0; R < M->Count(); ++R) {
    EXPECT_GE(TAIEngine::FitnessByDistance(Home, R), 10);
    // A travel estimate of 9 or more is far enough to reach the floor of 10. Far stays -1 when the
    // map has no such region, and the exact check at the end is then left out.
    if (M->GetTravelEstimate(Home, R) >= 9) Far = R;
  }
  TGroup* G = MakeStack(*F, Home, Def, 1, "Seeker");
  TGroup* Target = MakeStack(*F, Away, Def, 1, "Target");
  TAIAgenda* A = E->AddMergeAgenda(*G, *Target, 8, 500, 50, -1);
  ASSERT_TRUE(A);
  EXPECT_EQ(A->Fitness, TAIEngine::FitnessByDistance(Home, Away));
  EXPECT_EQ(A->TargetRegion, Away);
  EXPECT_EQ(A->TargetFactionUID, F->UID);
  EXPECT_EQ(A->BeginTurn, GameSim->TurnNumber);
  if (Far >= 0) {
    EXPECT_EQ(TAIEngine::FitnessByDistance(Home, Far), 10);
  }
}

class MainAttackPassTest : public MainAttackTest {
protected:
  // The faction's data made, every theater but one left without land forces, every pick 0 and
  // every stack fixed (no idle group).
  TArea* Prepare() {
    // The level is set before the data is made, and the theaters searched below are those the
    // faction has after that call. Null is returned if it fails or if no land theater has Home in
    // its core.
    F->AILevel = 2;
    if (!E->InitAndDumpData(*F)) return nullptr;
    TArea* Chosen = nullptr;
    for (const auto& T : F->AITheaters)
      if (!Chosen && T->IsLand() && T->IsCoreRegion(Home)) Chosen = T.get();
    if (!Chosen) return nullptr;
    // Only the chosen theater is left with land power, and with every pick at 0 a test decides
    // which regions can be drawn by raising the picks it needs.
    for (const auto& T : F->AITheaters) T->OwnPowLand = T.get() == Chosen ? 1 : 0;
    for (int32_t I = 0; I < F->Regions.Count(); ++I) F->Regions.Get(I)->AIPick = 0;
    for (const auto& G : F->Groups) G->SetUnitsFixType(1);
    return Chosen;
  }
  // A land region of the theater outside its core, in the faction's views.
  int32_t OutsideCore(const TArea& T, int32_t Not) {
    for (int32_t I = 0; I < T.Count(); ++I) {
      const int32_t R = T.GetInt(I);
      // Find gives null for a region the faction has no view of, and such a region is passed over,
      // so callers may use the result with Find unchecked.
      if (R != Not && GetRegionDefs()->IsLand(R) && !T.IsCoreRegion(R) && F->Regions.Find(R)) return R;
    }
    return -1;
  }
};

TEST_F(MainAttackPassTest, OneDrawWithoutIdleGroupsAndRegionsWeighedByPick) {
  TArea* T = Prepare();
  ASSERT_TRUE(T) << AllLog();
  // If X is -1, the second search excludes nothing and also ends with -1, so one check covers both
  // failures.
  const int32_t X = OutsideCore(*T, -1), Y = OutsideCore(*T, X);
  if (X < 0 || Y < 0) GTEST_SKIP() << "the theater has too few regions outside its core";
  TRegion* Own = F->Regions.Find(Home);
  Own->AIPick = 60;
  Own->AINeed = 0;
  TRegion* VX = F->Regions.Find(X);
  VX->AIPick = 100;
  VX->AINeed = 5;
  VX->AIGarrison = 0;
  VX->AIThreat = 100;
  F->Regions.Find(Y)->AIPick = 2;
  TRandomBag Bag;
  E->MainAttackDefense(*F, Bag);
  const std::string L = AILogText();
  EXPECT_EQ(Count(L, "Start of Main Attack-Defense Algorithm (_MAD_)"), 1);
  EXPECT_EQ(Count(L, "Ended Main Attack-Defense Algorithm (_MAD_)"), 1);
  // One draw: the other region's tickets stay in the bag, 35 for a non-core pick of 100, 60 for
  // a core pick of 60; a non-core pick of 2 weighs nothing.
  const int32_t Primary = Count(L, "Primary Region");
  // The draw is random, so either outcome is accepted. Drawing Home logs a primary region and
  // leaves the other region's 35 tickets; drawing X finds no group and leaves Home's 60.
  const int32_t NoGroup = Count(L, "no group candidate found");
  EXPECT_EQ(Primary + NoGroup, 1) << L;
  EXPECT_EQ(Bag.Count(), Primary == 1 ? 35 : 60);
  for (const int32_t V : Bag.Entries) EXPECT_EQ(V, Primary == 1 ? X : Home);
}

TEST_F(MainAttackPassTest, OwnRegionsWithEnoughGarrisonAreSkipped) {
  TArea* T = Prepare();
  ASSERT_TRUE(T) << AllLog();
  TRegion* Own = F->Regions.Find(Home);
  Own->AIPick = 60;
  Own->AINeed = 0;
  TRandomBag Bag;
  E->MainAttackDefense(*F, Bag);
  EXPECT_EQ(Count(AILogText(), "Primary Region"), 1) << AILogText();
  // In the first pass a need of 0 made Home a primary region. With a need of 10 it is a secondary
  // one, and its garrison is weighed against the threat.
  Own->AINeed = 10;
  Own->AIThreat = 100;
  // This is just above the threat divided by the land ratio: at a ratio of 2.0 it gives 100 / 2 +
  // 1 = 51, which is enough against a threat of 100.
  Own->AIGarrison = static_cast<int32_t>(100 / T->LandRatio) + 1;
  E->MainAttackDefense(*F, Bag);
  EXPECT_EQ(Count(AILogText(), "Secondary Region"), 1) << AILogText();
  // The log runs on over both passes, so the count of 2 is one skip from each.
  EXPECT_EQ(Count(AILogText(), "has enough garrison (Value: "), 2);
}

}  // namespace
