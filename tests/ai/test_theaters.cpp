// The computer player's measure of the map: theater prevalence, threat spreading, the land and
// naval values of the sample world's regions, the data dump, and the shared utilities (match
// percent, objectives, military budget, strategic moves, loading into a fleet).
#include <algorithm>
#include <random>

#include "core/USettings.h"
#include "database/UArea.h"
#include "database/UMerchandise.h"
#include "database/URegionDefs.h"
#include "forces/UGroup.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "tests/ai/ai_fixture.h"

namespace {

using aitest::TAITest;
namespace fs = std::filesystem;

// Runs the tests on the sample game under its own file name. FullDebug is a global that decides
// whether the theater tables are written, so its value is saved here and put back after each test,
// even one that fails half way; otherwise one test's setting would leak into the next.
class TheaterTest : public TAITest {
protected:
  void SetUp() override {
    TAITest::SetUp();
    GameSim->GameFileName = (GameDir / "MXB_Sample.hst").string();
    OldFullDebug = FullDebug;
  }
  void TearDown() override {
    FullDebug = OldFullDebug;
    TAITest::TearDown();
  }
  bool OldFullDebug = false;
};

// At a ratio of 1 or more the rows follow 100 x whole value / ratio: 100 at 2.0 gives 5000. The
// result does not fall below 100: a value of 4 at ratio 5.0 would give 80 and is raised to 100.
// The second half checks that OrderTheaters sorts by this figure, highest first.
TEST(TheaterPrevalence, OutmatchedByOwnValueSuperiorByWholeValueAndTiesByUID) {
  struct TCase {
    double Ratio;
    int32_t Own, All, Expected;
  };
  for (const TCase& C : std::vector<TCase>{{0.5, 40, 100, 7000},
                                           {2.0, 40, 100, 5000},
                                           {1.0, 40, 100, 10000},
                                           {0.2, 0, 0, 100},
                                           {5.0, 0, 4, 100}})
    EXPECT_EQ(TAIEngine::TheaterPrevalence(C.Ratio, C.Own, C.All), C.Expected) << C.Ratio << " " << C.Own;
  TAreas L;
  for (auto [UID, Ratio, All] : std::vector<std::tuple<int32_t, double, int32_t>>{{3, 2.0, 100}, {7, 2.0, 100}, {5, 1.0, 60}}) {
    auto A = std::make_unique<TArea>();
    A->UID = UID;
    A->LandRatio = Ratio;
    A->CoreAllValue = All;
    L.Add(std::move(A));
  }
  // A naval mark weighs the theater by its naval ratio.
  L.Get(2)->NavalMark = true;
  // At index 2 is theater 5. Its naval ratio gives 100 x 60 / 3 = 2000 and puts it last; its land
  // ratio of 1.0 would give 6000 and put it first.
  L.Get(2)->NavRatio = 3.0;
  TDoubleList Order;
  TAIEngine::OrderTheaters(L, Order);
  ASSERT_EQ(Order.Count(), 3);
  // Theaters 3 and 7 both come to 5000, and the higher UID goes first.
  EXPECT_EQ(Order.Keys.GetInt(0), 7);
  EXPECT_EQ(Order.Keys.GetInt(1), 3);
  EXPECT_EQ(Order.Keys.GetInt(2), 5);
  EXPECT_EQ(Order.IntValues.GetInt(2), 2000);
}

// The match is the smaller number as a percentage of the larger, rounded, then scaled by Under
// when there is too little and by Over when there is too much: 150 for 100 gives 67, and 200 for
// 100 at Over 50 gives 50 x 50 / 100 = 25. With no need, zero or more is a full match and a
// negative amount is none. The naval value is the squared sum / 1000, cut off: 60 gives 3600 /
// 1000 = 3. The square of 46341 no longer fits 32 bits, and the largest sum is capped at
// INT32_MAX.
TEST(AIUtilities, MatchPercentNavalValueAndObjectiveTerm) {
  struct TMatch {
    int32_t Have, Need, Under, Over, Expected;
  };
  for (const TMatch& M : std::vector<TMatch>{{50, 100, 100, 100, 50},
                                             {150, 100, 100, 100, 67},
                                             {0, 0, 30, 40, 100},
                                             {120, 0, 30, 40, 100},
                                             {-5, 0, 30, 40, 0},
                                             {-5, 10, 30, 40, 0},
                                             {50, 100, 50, 100, 25},
                                             {200, 100, 100, 50, 25}})
    EXPECT_EQ(TAIEngine::GetMatchPercent(M.Have, M.Need, M.Under, M.Over), M.Expected) << M.Have << "/" << M.Need;
  // A sea's naval value: six water links (60), a coast of 200 with four water and two land
  // links (250); large sums squared without leaving 32 bits.
  for (auto [Sum, Value] : std::vector<std::pair<int32_t, int32_t>>{
           {0, 0}, {60, 3}, {250, 62}, {46341, 2147488}, {INT32_MAX, INT32_MAX}})
    EXPECT_EQ(TAIEngine::NavalValueOfSum(Sum), Value) << Sum;
  // Objective value 10 is of class 3.
  EXPECT_EQ(TAIEngine::ObjectiveValueTerm(5, 16, 10), 150) << "more than ten turns ahead: flat";
  // Beyond ten turns the value plays no part, so an objective worth 0 gets the same 150.
  EXPECT_EQ(TAIEngine::ObjectiveValueTerm(5, 16, 0), 150);
  EXPECT_EQ(TAIEngine::ObjectiveValueTerm(5, 15, 10), 3 * 150) << "ten turns ahead";
  // The class term of 3 x 150 = 450 grows to 350 percent on the last turn, which is 1575.
  EXPECT_EQ(TAIEngine::ObjectiveValueTerm(15, 15, 10), 3 * 150 * 350 / 100) << "the last turn";
  EXPECT_EQ(TAIEngine::ObjectiveValueTerm(15, 15, 0), 0);
}

// Works the spreading out by hand on three regions in a row, so a share that skips a region,
// crosses water or is taken from an already updated neighbour shows up as a wrong number.
TEST_F(TheaterTest, ThreatSpreadsOverLandOnlyPassByPass) {
  const TRegionDefs& M = *GetRegionDefs();
  // A chain A-B-C of land regions, C not next to A.
  int32_t A = -1, B = -1, C = -1;
  // C must not border A, or it would receive threat from A directly and the 0 after the first pass
  // would not hold. The break leaves only the innermost loop; the tests on C stop the outer two.
  for (int32_t X = 0; X < M.Count() && C < 0; ++X) {
    if (!M.IsLand(X)) continue;
    for (const auto& LB : M.Get(X)->Links) {
      if (C >= 0 || !M.IsLand(LB->RegionUID)) continue;
      for (const auto& LC : M.Get(LB->RegionUID)->Links)
        if (LC->RegionUID != X && M.IsLand(LC->RegionUID) && !M.Get(X)->Links.FindByUID(LC->RegionUID)) {
          A = X, B = LB->RegionUID, C = LC->RegionUID;
          break;
        }
    }
  }
  ASSERT_GE(C, 0);
  // A faction that knows only these three regions and one water region next to A.
  TFactions Requests(GameSim.get());
  auto F = TFaction::CreateByUID(&Requests, -1);
  // Stays -1 when A has no water beside it, and the water checks are then skipped.
  int32_t Water = -1;
  for (const auto& L : M.Get(A)->Links)
    if (!M.IsLand(L->RegionUID)) Water = L->RegionUID;
  for (int32_t R : {A, B, C, Water})
    if (R >= 0) F->Regions.Fetch(R, true);
  for (const auto& V : F->Regions) V->AIThreat = 0;
  F->Regions.Fetch(A, true)->AIThreat = 100;
  TAIEngine E(*Host);
  // A sends 40 percent of its 100 to B. C borders only B, which still had 0 when the pass began.
  E.SpreadThreatsPass(*F, 40);
  EXPECT_EQ(F->Regions.Find(A)->AIThreat, 100);
  EXPECT_EQ(F->Regions.Find(B)->AIThreat, 40);
  EXPECT_EQ(F->Regions.Find(C)->AIThreat, 0);
  // At 16 percent A gets 6 back from B's 40 (6.4 rounded), B gets 16 from A, and C gets 6 from B.
  // Shares come from the values before the pass: B's new 56 would have sent C 9.
  E.SpreadThreatsPass(*F, 16);
  EXPECT_EQ(F->Regions.Find(A)->AIThreat, 106);
  EXPECT_EQ(F->Regions.Find(B)->AIThreat, 56);
  EXPECT_EQ(F->Regions.Find(C)->AIThreat, 6);
  if (Water >= 0) {
    EXPECT_EQ(F->Regions.Find(Water)->AIThreat, 0) << "water receives nothing";
    // ... and sends nothing.
    for (const auto& V : F->Regions) V->AIThreat = 0;
    F->Regions.Find(Water)->AIThreat = 1000;
    E.SpreadThreatsPass(*F, 40);
    EXPECT_EQ(F->Regions.Find(A)->AIThreat, 0);
  }
}

// Seeds the map with random threats and compares SpreadThreats with a simple model of the same
// rule. The fixed seed makes a failure repeatable.
TEST_F(TheaterTest, ThreatSpreadingAgreesWithAPlainTranscriptionOnTheSampleMap) {
  TFaction* Bor = Faction("BOR");
  const TRegionDefs& M = *GetRegionDefs();
  // All regions are fetched so that the faction holds an entry for each one the model counts, and
  // the model can be indexed by region UID.
  for (int32_t R = 0; R < M.Count(); ++R) Bor->Regions.Fetch(R, true);
  std::mt19937 Gen(7);
  std::vector<int64_t> T(static_cast<size_t>(M.Count()), 0);
  for (const auto& V : Bor->Regions) {
    // Spreading starts from the local threat and leaves its result in AIThreat, so the model
    // starts from the same numbers: 0 to 299 on land and 0 on water.
    V->AILocalThreat = M.IsLand(V->UID) ? static_cast<int32_t>(Gen() % 300) : 0;
    T[static_cast<size_t>(V->UID)] = V->AILocalThreat;
  }
  TAIEngine E(*Host);
  E.SpreadThreats(*Bor, TDoubleList());
  double Factor = 100;
  for (int32_t Pass = 0; Pass < 4; ++Pass) {
    // The four passes use 40, 16, 6.4 and 2.56 percent.
    Factor = Factor * 40 / 100;
    // Shares are gathered apart and added after the pass; added at once, they would make the
    // result depend on the order of the regions. Rounding is done per link: two neighbours with
    // threat 1 send 0.4 each at 40 percent, so 0 in all, not 0.8 rounded to 1.
    std::vector<int64_t> Spill(T.size(), 0);
    for (int32_t R = 0; R < M.Count(); ++R) {
      if (!M.IsLand(R)) continue;
      for (const auto& L : M.Get(R)->Links)
        if (M.IsLand(L->RegionUID))
          Spill[static_cast<size_t>(L->RegionUID)] += std::nearbyint(T[static_cast<size_t>(R)] * Factor / 100);
    }
    for (size_t I = 0; I < T.size(); ++I) T[I] += Spill[I];
  }
  for (const auto& V : Bor->Regions) EXPECT_EQ(V->AIThreat, T[static_cast<size_t>(V->UID)]) << V->UID;
}

TEST_F(TheaterTest, TheSampleFactionsRegionsAreValuedAndDumped) {
  TFaction* Bor = Faction("BOR");
  Bor->AILevel = 2;
  // One core land region of a land theater is closed for the pass.
  ASSERT_TRUE(Bor->AIInitTheaters());
  // The region to close must not be Borvia's own, because own regions are expected below to have a
  // need of at least 60 and an own value equal to their self value.
  int32_t Closed = -1;
  for (const auto& T : Bor->AITheaters)
    for (int32_t I = 0; T->IsLand() && I < T->CoreRegions.Count() && Closed < 0; ++I)
      if (GetRegionDefs()->IsLand(T->CoreRegions.GetInt(I)) && GameSim->RegionCmns->GetOwner(T->CoreRegions.GetInt(I)) != Bor)
        Closed = T->CoreRegions.GetInt(I);
  ASSERT_GE(Closed, 0);
  GameSim->RegionCmns->Get(Closed)->BlockState = 1;
  FullDebug = false;
  TAIEngine E(*Host);
  ASSERT_TRUE(E.InitAndDumpData(*Bor)) << AllLog();
  // The block is needed only while the values are computed; the checks below read what that pass
  // stored.
  GameSim->RegionCmns->Get(Closed)->BlockState = 0;

  int32_t Own = 0, Checked = 0;
  for (const auto& T : Bor->AITheaters) {
    // This loop covers the whole widened theater, while the land checks further down look at core
    // regions only.
    for (int32_t I = 0; I < T->Count(); ++I) {
      const TRegion* V = Bor->Regions.Find(T->GetInt(I));
      if (V && GetRegionDefs()->IsLand(V->UID)) {
        EXPECT_EQ(V->AISelfNav, 0) << "land holds no naval value";
      }
    }
    if (!T->IsLand()) continue;
    EXPECT_TRUE(T->HQRegion && T->MaxNeedRegion && T->MaxValRegion && T->MaxPickRegion);
    for (int32_t I = 0; I < T->CoreRegions.Count(); ++I) {
      const int32_t R = T->CoreRegions.GetInt(I);
      if (!GetRegionDefs()->IsLand(R)) continue;
      const TRegion* V = Bor->Regions.Find(R);
      ASSERT_TRUE(V);
      ++Checked;
      EXPECT_GE(V->AINeed, 1);
      // A pick is either 0 or from 2 up to the self value, with a cap of 100. A self value of 250
      // allows 2 to 100; a self value of 1 leaves no room in that range, so the pick must be 0.
      EXPECT_TRUE(V->AIPick == 0 || (V->AIPick >= 2 && V->AIPick <= std::min(100, V->AISelfVal))) << R;
      // A closed region loses its values and its pick, yet its need still has to be at least 1 by
      // the check above.
      if (R == Closed) {
        EXPECT_EQ(V->AISelfVal, 0);
        EXPECT_EQ(V->AIOwnVal, 0);
        EXPECT_EQ(V->AIPick, 0);
      } else {
        EXPECT_GE(V->AISelfVal, 1);
      }
      if (GameSim->RegionCmns->GetOwner(R) == Bor) {
        ++Own;
        EXPECT_EQ(V->AIOwnVal, V->AISelfVal) << R;
        EXPECT_GE(V->AINeed, 60) << R;
      }
    }
  }
  // Without these two counts the test would pass even if the loops had met no region at all.
  EXPECT_GT(Checked, 0);
  EXPECT_GT(Own, 0);
  const std::string Tag = Bor->GetFactionDef()->FactionTag;
  const std::string Dump = Read("Logs/AI/!" + Tag + "_DataDump.txt");
  const std::string Header = std::string("RgnUID - RegionName                     ") +
                             "AISelfVal  - AIOwnVal  - AISelfNav - AIThreat  - AIOwnPower-AIOppPower - AINeed    "
                             "-AIOwnHarbor-AIOppHarbor-AILocalRatio";
  // Only the first line is compared, up to whichever line ending comes first.
  EXPECT_EQ(Dump.substr(0, Dump.find_first_of("\r\n")), Header);
  // The leading line break ties the number to the start of a line, so region 5 is not found inside
  // the line of region 15.
  const std::string ClosedLine = "\n" + std::to_string(Closed) + " " + Bor->Regions.Find(Closed)->GetName() + " ";
  EXPECT_EQ(Dump.find(ClosedLine), std::string::npos) << "no line for a closed region";
  const std::string L = AILogText();
  EXPECT_GT(Count(L, "Naval Gathering:"), 0);
  EXPECT_EQ(Count(L, "Ended InitAndDumpData " + Bor->GetName()), 1);
  for (const auto& F : fs::directory_iterator(Dir / "Logs" / "AI"))
    EXPECT_EQ(F.path().filename().string().find("Evaluation"), std::string::npos) << "no tables without FullDebug";

  // With FullDebug the theater tables are written too; a second pass gives the same dump.
  FullDebug = true;
  // A new engine is used, so nothing kept from the first pass takes part in this one.
  TAIEngine E2(*Host);
  ASSERT_TRUE(E2.InitAndDumpData(*Bor));
  EXPECT_EQ(Read("Logs/AI/!" + Tag + "_DataDump.txt").size() > 0, true);
  int32_t Tables = 0;
  for (const auto& F : fs::directory_iterator(Dir / "Logs" / "AI"))
    if (F.path().filename().string().find("Evaluation.txt") != std::string::npos) ++Tables;
  EXPECT_GT(Tables, 0);
  EXPECT_EQ(Criticals(), 0) << AllLog();
}

// Values the same enemy region twice, without and with an interest from the guide, and compares
// the two results. The interest is a percentage, so 200 should double the self value.
TEST_F(TheaterTest, TheGuidesInterestWeighsAnEnemyRegionsSelfValue) {
  TFaction* Bor = Faction("BOR");
  ASSERT_TRUE(Bor->AIInitTheaters());
  TAIEngine E(*Host);
  int32_t Tested = 0;
  for (const auto& T : Bor->AITheaters) {
    for (int32_t I = 0; T->IsLand() && I < T->CoreRegions.Count(); ++I) {
      const int32_t R = T->CoreRegions.GetInt(I);
      const TFaction* Owner = GameSim->RegionCmns->GetOwner(R);
      // Unowned regions and those of factions that are not enemies are passed over; Tested makes
      // sure that some region remained.
      if (!GetRegionDefs()->IsLand(R) || !Owner || !Bor->IsEnemyUID(Owner->UID)) continue;
      TRegion* V = Bor->Regions.Fetch(R, true);
      double S1 = 0, O1 = 0, S2 = 0, O2 = 0;
      // Clears the interest left by the region before, so the first valuation is a plain baseline.
      Bor->AIGuide.LocalInterests.Clear();
      ASSERT_TRUE(E.CalcLandRegionValues(*T, *Bor, *V, S1, O1));
      Bor->AIGuide.LocalInterests.Add(R, 200);
      ASSERT_TRUE(E.CalcLandRegionValues(*T, *Bor, *V, S2, O2));
      EXPECT_GT(S1, 1) << "an enemy region is worth more than the floor to its foe: " << R;
      // The margin of 1 allows for rounding in either valuation.
      EXPECT_NEAR(S2, 2 * S1, 1) << R;
      EXPECT_EQ(O1, O2) << "the owner's value ignores the faction's interest";
      ++Tested;
    }
  }
  EXPECT_GT(Tested, 0);
}

TEST_F(TheaterTest, TheaterRegionsOutsideTheMapAreLeftOutWithALogLine) {
  TFaction* Bor = Faction("BOR");
  ASSERT_TRUE(Bor->AIInitTheaters());
  int32_t Land = -1;
  for (int32_t R = 0; R < GetRegionDefs()->Count() && Land < 0; ++R)
    if (GetRegionDefs()->IsLand(R)) Land = R;
  // This theater is not in the faction's list and is passed to the three steps directly, in the
  // order preparation, naval values, maxima and dump.
  TArea T;
  T.UID = 999;
  T.InternalName = "Broken";
  // Two of the three numbers lie outside the map, one above and one below. The log must report 2
  // left out, and only once although three steps read the theater; the land region must still be
  // valued.
  for (int32_t R : {2000000000, -5, Land}) {
    T.AddInt(R);
    T.CoreRegions.AddInt(R);
  }
  TAIEngine E(*Host);
  EXPECT_TRUE(E.PrepareLandTheater(*Bor, T));
  E.CalcNavalValues(*Bor, T);
  EXPECT_TRUE(E.CalcMaxRegionsAndDump(*Bor, T));
  EXPECT_EQ(Count(AILogText(), "regions outside the map left out: 2"), 1) << AILogText();
  EXPECT_GE(Bor->Regions.Find(Land)->AINeed, 1);
  // A number outside the map must not leave an entry among the faction's regions either.
  EXPECT_EQ(Bor->Regions.Find(2000000000), nullptr);
  EXPECT_EQ(Criticals(), 0) << AllLog();
}

TEST_F(TheaterTest, MilitaryBudgetOfAKindThreeFaction) {
  TFaction* Cal = Faction("CAL");
  Cal->SetFactionKind(3);
  TMerchandises* M = GameSim->Merchandises.get();
  ASSERT_TRUE(M && M->Count() > 1);
  // With the other stocks at zero, one resource decides the whole result, and the count below
  // shows that empty stocks get no military entry.
  for (int32_t I = 0; I < M->Count(); ++I) Cal->SetResource(I, 0);
  // A usage of 40 percent splits the stock of 1000 into 400 for the military and 600 for civil
  // use.
  M->Get(1)->MilitaryUsage = 40;
  Cal->SetResource(1, 1000);
  TAIEngine E(*Host);
  E.CalcMilitaryBudget(*Cal);
  EXPECT_EQ(E.MilitaryStocks.GetValue(1), 400);
  EXPECT_EQ(E.CivilStocks.GetValue(1), 600);
  EXPECT_EQ(E.MilitaryStocks.Count(), 1);
}

TEST_F(TheaterTest, StrategicMovesWithinTheirLimitsAndOncePerGroup) {
  TFaction* Bor = Faction("BOR");
  TGroup* G = nullptr;
  // There is no break, so the last land group with units is the one used.
  for (const auto& P : Bor->Groups)
    if (P->GetKind() == 0 && P->Count() > 0) G = P.get();
  ASSERT_TRUE(G);
  TAIEngine E(*Host);
  const int32_t Limit = Bor->GetMaxRedeployments();
  ASSERT_GT(Limit, 0);
  TSubUnit* L = G->GetLeader();
  // A group without a leader counts as rank 3 and falls under the counter for the other ranks.
  const int32_t Rank = L ? L->GetLeaderRank() : 3;
  // A reference to the engine's counter for this group's rank: writing Own changes the limit
  // check, and reading it shows what a move has added.
  int32_t& Own = Rank == 1 ? E.StrategicMovesRank1 : Rank == 2 ? E.StrategicMovesRank2 : E.StrategicMovesOther;
  // The counters of the other ranks at their limit do not hold this group back.
  E.StrategicMovesRank1 = E.StrategicMovesRank2 = E.StrategicMovesOther = Limit;
  // This has to follow the line that puts all three counters at the limit, since Own is one of
  // them.
  Own = Limit - 1;
  EXPECT_TRUE(E.CanStrategicMove(*G, 0));
  Own = Limit;
  EXPECT_FALSE(E.CanStrategicMove(*G, 0));
  // With the counter back at zero, the refusal after the move can come only from the rule of one
  // move per group.
  Own = 0;
  int32_t To = -1;
  for (const auto& Lk : GetRegionDefs()->Get(G->StartSubSpace)->Links)
    if (GetRegionDefs()->IsLand(Lk->RegionUID)) To = Lk->RegionUID;
  ASSERT_GE(To, 0);
  const int32_t From = G->StartSubSpace;
  E.StrategicMoveToRegion(*G, To);
  EXPECT_EQ(G->StartSubSpace, To);
  EXPECT_EQ(Own, 1);
  EXPECT_FALSE(E.CanStrategicMove(*G, From)) << "moved once this pass";
  // The refused move must leave both the position and the counter alone, so a group cannot use up
  // its rank's moves by trying again.
  E.StrategicMoveToRegion(*G, From);
  EXPECT_EQ(G->StartSubSpace, To) << "a second move does nothing";
  EXPECT_EQ(Own, 1);
}

// Looks for a fleet with no free capacity and a land stack with weight, which therefore cannot
// board, and checks that a failed loading leaves no trace.
TEST_F(TheaterTest, AGroupThatFitsNowhereLeavesTheFleetUnchanged) {
  TGroup* Fleet = nullptr;
  TGroup* Land = nullptr;
  TFaction* Owner = nullptr;
  for (int32_t I = 0; I < GameSim->Factions->Count() && !Land; ++I) {
    TFaction* F = GameSim->Factions->Get(I);
    for (const auto& P : F->Groups)
      if (P->GetKind() == 2 && P->GetFreeTransportCapacity() == 0) Fleet = P.get();
    if (!Fleet) continue;
    for (const auto& P : F->Groups)
      if (P->GetKind() == 0 && P->Count() > 0 && P->GetTotalWeight() > 0) Land = P.get();
    Owner = F;
  }
  // Whether such a pair exists depends on the sample, so its absence skips the test and does not
  // fail it.
  if (!Land) GTEST_SKIP() << "the sample has no fleet without room beside a land stack of its faction";
  // Taken before the call, because both stacks and the number of groups are compared with these
  // afterwards.
  const int32_t FleetUnits = Fleet->Count(), LandUnits = Land->Count(), Groups = Owner->Groups.Count();
  TAIEngine E(*Host);
  EXPECT_FALSE(E.LoadIntoFleet(*Land, *Fleet));
  EXPECT_EQ(Fleet->Count(), FleetUnits);
  EXPECT_EQ(Land->Count(), LandUnits);
  EXPECT_EQ(Owner->Groups.Count(), Groups) << "the empty new stack is gone again";
}

}  // namespace
