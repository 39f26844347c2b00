// The chain of command at its thresholds: each rule tried on both sides of its bound (pooling's
// leader limits and command capacity, the isolation factor, the reform size, small and big HQ
// stacks, the follow reach, the declaration rounds, the combining families and the privileged
// sizes).
#include <string>
#include <utility>
#include <vector>

#include "database/URegionDefs.h"
#include "tests/ai/hq_fixture.h"
#include "tests/support/DefBuilders.h"

namespace {

using namespace aitest;

// Models of the sample module: the brigadier (rank 1), the corps staff (family 12), light
// infantry (32), line cavalry (52), heavy cavalry (53).
constexpr int32_t ModelBrigadier = 0, ModelCorpsStaff = 10, ModelLight = 13, ModelCavalry = 16, ModelHeavy = 17;

// Adds what threshold tests need to the shared fixture: unit definitions of a chosen size and
// cost, a way to empty the faction, and log slices. The tests loop over cases that differ by the
// smallest step across a bound. Those that rebuild their stacks call ClearBorvia at the top of the
// loop, since a stack left over from the case before could be pooled, sought or declared in this
// one.
class HQBoundsTest : public THQTest {
protected:
  // A Borvian unit definition of these models, at that command cost.
  static int32_t AddBorvianDef(const std::string& Name, std::initializer_list<std::pair<int32_t, int32_t>> Models,
                               int32_t CmdCost = 0) {
    qortest::AddDef(Name, Models);
    // The new definition is appended, so it is the last in the list right after the call.
    TUnitDef* D = ListUnitDefs->Get(ListUnitDefs->Count() - 1);
    D->NationTag = "BOR";
    D->CmdCost = CmdCost;
    return D->UID;
  }
  // The UID of a definition serves as its index in the list. The cost changes for all units of
  // that definition, so tests set it before they build their stacks.
  static void SetCmdCost(int32_t Def, int32_t Cost) { ListUnitDefs->Get(Def)->CmdCost = Cost; }
  void ClearBorvia() {
    // The first stack is taken again and again because the list shrinks with each kill. If a kill
    // fails, the ASSERT returns from this helper, so the loop cannot spin on the same stack.
    while (Bor->Groups.Count() > 0) {
      TGroup* G = Bor->Groups.Get(0);
      ASSERT_TRUE(Bor->KillGroup(G, false));
    }
    // The faction's record of available GHQs is refreshed once the old ones are gone, before a
    // test founds another army.
    Bor->UpdateAvailableGHQs();
  }
  TUnit* AddUnit(TGroup& G, int32_t Def) {
    TUnit* U = G.CreateUnit(Def, -2, "Unit " + std::to_string(G.Count()), 4);
    EXPECT_TRUE(U) << Def;
    // A failed creation is reported by the EXPECT and the filling is skipped; the caller then gets
    // null.
    if (U) U->FillFromUnitDef(-1, 100, 100, 0);
    G.Update(updMove);
    return U;
  }
  size_t Mark() const { return AILogText().size(); }
  std::string LogSince(size_t At) const { return AILogText().substr(At); }
  // Counts by parent, so HQ stacks that belong to another GHQ are left out and two armies can be
  // compared.
  int32_t HQStacksOf(const TGroup* GHQ) const {
    int32_t N = 0;
    for (const auto& P : Bor->Groups)
      if (P->IsHQ() && P->GetParentGHQ() == GHQ) ++N;
    return N;
  }
};

TEST_F(HQBoundsTest, PoolingRefusesLedStacksOnlyFromTheLeaderLimitOn) {
  struct TCase {
    int32_t Leader, Held;
    bool Absorbed;
  };
  // 4 rank-2 or 6 rank-1 leader units in the GHQ: a stack led by the same rank stays out.
  for (const TCase& C : {TCase{DefGeneral, 3, true}, TCase{DefGeneral, 4, false}, TCase{DefBrigadier, 5, true},
                         TCase{DefBrigadier, 6, false}}) {
    SCOPED_TRACE(std::to_string(C.Leader) + " x" + std::to_string(C.Held));
    ClearBorvia();
    TGroup* G = Army(1);
    for (int32_t I = 0; I < C.Held; ++I) AddUnit(*G, C.Leader);
    // A general counts as a leader of rank 2 and a brigadier as one of rank 1, and the limit is
    // checked for that rank alone.
    const int32_t Rank = C.Leader == DefGeneral ? 2 : 1;
    ASSERT_EQ(G->CountLeaderUnits(Rank, false), C.Held);
    const int32_t Led = Stack({C.Leader, DefInfantry})->UID;
    const int32_t Leaderless = Stack({DefInfantry})->UID;
    // With command points to spare, a refusal below can come only from the leader limit.
    ASSERT_FALSE(G->IsOverCommandCap());
    EXPECT_TRUE(Engine->PoolToGHQStack(*Bor, *Theater));
    EXPECT_NE(Alive(Led), C.Absorbed);
    // The leaderless stack goes in on both sides of the limit, which proves that pooling ran even
    // where the led stack was refused.
    EXPECT_FALSE(Alive(Leaderless));
  }
}

TEST_F(HQBoundsTest, PoolingStopsOnceTheCommandCapacityIsExceeded) {
  // Three leaderless stacks of one unit each: at Cost = the GHQ's spare points the first one
  // fills it exactly (not exceeded, a second follows); one point more and the first exceeds it.
  for (const int32_t Over : {0, 1}) {
    SCOPED_TRACE(Over);
    ClearBorvia();
    TGroup* G = Army(0);
    // What is free is the larger of the two capacities less the points already needed.
    const int32_t Spare = std::max(G->GetCommandCap(), G->GetCmdPointsAvailable()) - G->GetCmdPointsNeeded();
    ASSERT_GT(Spare, 0);
    SetCmdCost(DefCavalry, Spare + Over);
    std::vector<int32_t> Stacks;
    for (int32_t I = 0; I < 3; ++I) Stacks.push_back(Stack({DefCavalry})->UID);
    EXPECT_TRUE(Engine->PoolToGHQStack(*Bor, *Theater));
    int32_t Absorbed = 0;
    for (const int32_t UID : Stacks) Absorbed += Alive(UID) ? 0 : 1;
    EXPECT_EQ(Absorbed, Over == 0 ? 2 : 1);
    // Capacity is checked before a stack is taken, without counting that stack's own cost, so
    // pooling ends above the limit in both cases. With 10 points to spare, two stacks of 10 end 10
    // over, and a single stack of 11 ends 1 over.
    EXPECT_TRUE(G->IsOverCommandCap());
  }
}

TEST_F(HQBoundsTest, IsolationNeedsDistantStacksStrictlyAboveHalfAgainTheGHQ) {
  struct TCase {
    int32_t DistantPower;
    bool Reachable, Isolated;
  };
  const int32_t Away = RegionAway(2);
  ASSERT_GE(Away, 0);
  // The GHQ is worth 1000, so the bound is 1500: exactly 1500 is not isolated, 1501 is. The third
  // case is isolated too but has no HQ stack it can reach.
  for (const TCase& C : {TCase{1500, true, false}, TCase{1501, true, true}, TCase{1501, false, true}}) {
    SCOPED_TRACE(std::to_string(C.DistantPower) + (C.Reachable ? " reachable" : " cut off"));
    ClearBorvia();
    TGroup* G = Army(0);
    TGroup* D = Stack({DefGeneral, DefInfantry}, Away);
    ASSERT_EQ(D->CreateHQStack(G, true, true), 0);
    // A path cost this high puts the region out of reach, so the GHQ is reported as isolated but
    // receives no agenda.
    if (!C.Reachable) G->PathCosts.Add(Away, 3000);
    // Writing the cached power gives round figures to test with, which real units would hardly hit
    // to the point.
    G->PowerCache = 1000;
    D->PowerCache = C.DistantPower;
    // The distant HQ stack must not be part of this sum, or the comparison would measure it
    // against itself.
    ASSERT_EQ(G->GetPowerWithChildHQs(0), 1000);
    const size_t At = Mark();
    EXPECT_TRUE(Engine->ManageGHQ(*Bor, *Theater, false));
    const std::string Log = LogSince(At);
    EXPECT_EQ(Log.find(G->GetName() + " is isolated.") != std::string::npos, C.Isolated) << Log;
    const bool Seeks = C.Isolated && C.Reachable;
    EXPECT_EQ(Log.find("will seek " + std::to_string(D->UID)) != std::string::npos, Seeks) << Log;
    EXPECT_EQ(G->Agendas.BestOfKind(8) != nullptr, Seeks);
  }
}

TEST_F(HQBoundsTest, OnlyAGHQOfFourWeightedCombatUnitsGivesOutHQStacks) {
  // At one point per unit the command capacity plays no part, and the number of combat units
  // decides.
  SetCmdCost(DefInfantry, 1);
  for (const int32_t Line : {3, 4}) {
    SCOPED_TRACE(Line);
    ClearBorvia();
    TGroup* G = Army(Line);
    AddUnit(*G, DefGeneral);
    // The general added above does not count as a combat unit, so the total is exactly the line
    // units.
    ASSERT_EQ(G->CountCombatUnits(true), Line);
    const size_t At = Mark();
    EXPECT_TRUE(Engine->ManageHQStacks(*Bor, *Theater));
    EXPECT_EQ(LogSince(At).find("will form a stack from") != std::string::npos, Line >= 4) << LogSince(At);
    // There is a single general to lead, so one stack is the most that can come out of it.
    EXPECT_EQ(HQStacksOf(G), Line >= 4 ? 1 : 0);
  }
}

TEST_F(HQBoundsTest, ABigGHQGivesOutAStackPerLeaderInOneStep) {
  SetCmdCost(DefInfantry, 1);
  TGroup* G = Army(16);
  // Three leaders are on hand, so a step that stopped after its first stack would fail the count
  // below.
  for (int32_t I = 0; I < 3; ++I) AddUnit(*G, DefGeneral);
  EXPECT_TRUE(Engine->ManageHQStacks(*Bor, *Theater));
  EXPECT_GE(HQStacksOf(G), 2) << AILogText();
  EXPECT_GE(Count(AILogText(), "formed"), 2);
  EXPECT_GE(G->Count(), 1);
}

TEST_F(HQBoundsTest, AnHQStackNeedingEightPointsIsSmallAndNineIsBig) {
  // A small HQ stack standing with its GHQ takes a unit from it; a big one does not.
  SetCmdCost(DefInfantry, 4);
  SetCmdCost(DefCavalry, 5);
  for (const int32_t Need : {8, 9}) {
    SCOPED_TRACE(Need);
    ClearBorvia();
    TGroup* G = Army(4);
    // Two units at 4 points need 8, and one at 4 with one at 5 needs 9; the general adds nothing
    // to the sum.
    TGroup* H = Stack({DefGeneral, DefInfantry, Need == 8 ? DefInfantry : DefCavalry});
    ASSERT_EQ(H->CreateHQStack(G, true, true), 0);
    ASSERT_EQ(H->GetCmdPointsNeeded(), Need);
    const size_t At = Mark();
    EXPECT_TRUE(Engine->ManageHQStacks(*Bor, *Theater));
    const std::string Log = LogSince(At);
    EXPECT_EQ(Log.find("_MHS_ (GHQStack gives) " + std::to_string(H->UID)) != std::string::npos, Need == 8) << Log;
  }
}

TEST_F(HQBoundsTest, AnHQStackShortOfCommandIsSplitUnlessItLeadsAnInterception) {
  SetCmdCost(DefInfantry, 30);
  const int32_t Away = RegionAway(2);
  ASSERT_GE(Away, 0);
  for (const bool Intercepts : {false, true}) {
    SCOPED_TRACE(Intercepts);
    ClearBorvia();
    TGroup* G = Army(0);
    TGroup* H = Stack({DefGeneral, DefInfantry, DefInfantry, DefInfantry}, Away);
    ASSERT_EQ(H->CreateHQStack(G, true, true), 0);
    // Three infantry units at 30 points need 90, more than the general can command, so the margin
    // is negative in both passes and only the agenda differs.
    ASSERT_LT(H->GetCmdPointsMargin(), 0);
    // Kind 6 is the interception. A stack leading one keeps all its units although it is short of
    // command.
    if (Intercepts) AddAgenda(*H, 6, 10);
    const int32_t Groups = Bor->Groups.Count();
    const size_t At = Mark();
    EXPECT_TRUE(Engine->ManageHQStacks(*Bor, *Theater));
    const std::string Log = LogSince(At);
    EXPECT_EQ(Log.find("created from " + std::to_string(H->UID)) != std::string::npos, !Intercepts) << Log;
    // The log line alone could be written without effect, so the number of stacks must grow as
    // well when the stack is split.
    EXPECT_EQ(Bor->Groups.Count() > Groups, !Intercepts);
  }
}

TEST_F(HQBoundsTest, AFarHQStackFollowsItsGHQOnlyBeyondTheReach) {
  const int32_t Away = RegionAway(2), Target = RegionAway(1);
  ASSERT_GE(Away, 0);
  ASSERT_GE(Target, 0);
  // Local ratios of 4 in both regions: K = (4 + 4) x 25 % x days per turn = twice the days.
  const int32_t K = 2 * TAIEngine::AIDaysPerTurn();
  // At a cost of exactly K the GHQ still counts as within reach and the stack stays where it is;
  // one more and it follows.
  for (const int32_t Cost : {K, K + 1}) {
    SCOPED_TRACE(Cost);
    ClearBorvia();
    Bor->Regions.Fetch(Home, true)->AILocalRatio = 4.0;
    Bor->Regions.Fetch(Away, true)->AILocalRatio = 4.0;
    TGroup* G = Army(0);
    G->Editing = 1;
    G->SetEndSubSpace(Target);
    G->Editing = 0;
    TGroup* H = Stack({DefGeneral, DefInfantry}, Away);
    ASSERT_EQ(H->CreateHQStack(G, true, true), 0);
    // The stack must not head for the target beforehand, or the check after the step would prove
    // nothing.
    ASSERT_NE(H->EndSubSpace, Target);
    // The cost of the way to the GHQ's region is set by hand, so the test does not depend on the
    // real distance on the map.
    H->PathCosts.Add(Home, Cost);
    EXPECT_TRUE(Engine->ManageHQStacks(*Bor, *Theater));
    EXPECT_EQ(H->EndSubSpace == Target, Cost > K) << AILogText();
  }
}

TEST_F(HQBoundsTest, DeclaringTakesThreeCandidatesAGHQFailuresCounting) {
  // Plenty of HQ slots, so that the number of rounds is the only limit left.
  Bor->TextLine[47] = "100|100";
  struct TCase {
    bool Extended;
    int32_t Attached;
  };
  // The strongest candidate has no leader of rank 2: it uses up the first round.
  for (const TCase& C : {TCase{false, 2}, TCase{true, 4}}) {
    SCOPED_TRACE(C.Extended);
    ClearBorvia();
    AIExtendTime = C.Extended;
    TGroup* G = Army(0);
    TGroup* Strong = Stack({DefInfantry, DefInfantry, DefInfantry});
    // The huge cached power puts this stack at the head of the candidates.
    Strong->PowerCache = 1000000;
    // Five fit candidates are more than either case can use, so the result is never held down by a
    // shortage of stacks.
    for (int32_t I = 0; I < 5; ++I) Stack({DefGeneral, DefInfantry});
    const size_t At = Mark();
    EXPECT_TRUE(Engine->DeclareNewHQStacks(*Bor, *Theater));
    EXPECT_EQ(HQStacksOf(G), C.Attached) << LogSince(At);
    EXPECT_EQ(Count(LogSince(At), "is attached to GHQ"), C.Attached);
    EXPECT_FALSE(Strong->IsHQ());
  }
}

TEST_F(HQBoundsTest, AStackExaminedForOneGHQIsOfferedToNoOther) {
  Bor->TextLine[47] = "100|100";
  TGroup* A = Army(0);
  Bor->UpdateAvailableGHQs();
  TGroup* B = Army(0);
  TGroup* Strong = Stack({DefInfantry, DefInfantry, DefInfantry});
  Strong->PowerCache = 1000000;
  for (int32_t I = 0; I < 6; ++I) Stack({DefGeneral, DefInfantry});
  EXPECT_TRUE(Engine->DeclareNewHQStacks(*Bor, *Theater));
  // The first GHQ drawn spends a round on the leaderless stack, the second three on candidates.
  EXPECT_EQ(HQStacksOf(A) + HQStacksOf(B), 5) << AILogText();
  EXPECT_EQ(std::min(HQStacksOf(A), HQStacksOf(B)), 2);
}

TEST_F(HQBoundsTest, SeekersComeFromEveryTheaterAndATieKeepsTheFirstCandidate) {
  int32_t Outside = -1;
  // Finds the first land region that does not belong to the core of the theater being managed.
  for (int32_t R = 0; R < GetRegionDefs()->Count() && Outside < 0; ++R)
    if (GetRegionDefs()->IsLand(R) && !Theater->CoreRegions.Contains(R, false)) Outside = R;
  ASSERT_GE(Outside, 0);
  const int32_t Seeker = Stack({DefArmyHQ}, Outside)->UID;
  // Two equal armies in waiting (busy, so that neither forms an army of its own first).
  std::vector<TGroup*> Candidates;
  for (int32_t C = 0; C < 2; ++C) {
    TGroup* G = Stack({DefMarshal});
    for (int32_t I = 0; I < 8; ++I) AddUnit(*G, DefInfantry);
    AddAgenda(*G, 16, 1000);
    Candidates.push_back(G);
  }
  // The powers must be equal, because otherwise strength and not order would choose between the
  // two.
  ASSERT_EQ(Candidates[0]->GetPower(), Candidates[1]->GetPower());
  Bor->Regions.Fetch(Home, true)->AILocalRatio = 1.0;
  EXPECT_TRUE(Engine->ManageGHQ(*Bor, *Theater, true));
  // The seeker has merged although it stood outside the theater's core.
  EXPECT_FALSE(Alive(Seeker)) << AILogText();
  EXPECT_TRUE(Candidates[0]->HasFamily(11));
  EXPECT_FALSE(Candidates[1]->HasFamily(11));
}

TEST_F(HQBoundsTest, DeclaringSearchesNoFartherThanTheCommandRadius) {
  Bor->TextLine[47] = "100|100";
  const std::vector<int32_t> Saved = {ldrGHQStackMinRange, ldrGHQStackCoeffRange, ldrGHQStackBonusRange};
  // With the coefficient and the bonus at zero, the radius is the minimum range alone and can be
  // set directly.
  ldrGHQStackCoeffRange = ldrGHQStackBonusRange = 0;
  struct TCase {
    int32_t Radius, Distance;
    bool Attached;
  };
  // A stack 3 regions away is missed at radius 2 and found at radius 3, and a distance equal to
  // the radius still counts.
  for (const TCase& C : {TCase{2, 3, false}, TCase{3, 3, true}, TCase{2, 2, true}}) {
    SCOPED_TRACE(std::to_string(C.Radius) + " " + std::to_string(C.Distance));
    ClearBorvia();
    ldrGHQStackMinRange = C.Radius;
    TGroup* G = Army(0);
    ASSERT_EQ(G->GetGHQRadius(true), C.Radius);
    // Enough free slots are required first, so that a stack left unattached is explained by its
    // distance.
    ASSERT_GE(G->GetFreeHQSlots(), C.Distance);
    const int32_t Where = RegionAway(C.Distance);
    ASSERT_GE(Where, 0);
    TGroup* P = Stack({DefGeneral, DefInfantry}, Where);
    EXPECT_TRUE(Engine->DeclareNewHQStacks(*Bor, *Theater));
    EXPECT_EQ(P->IsHQ(), C.Attached) << AILogText();
  }
  // These ranges are globals shared with other tests, so the saved values go back at the end.
  ldrGHQStackMinRange = Saved[0];
  ldrGHQStackCoeffRange = Saved[1];
  ldrGHQStackBonusRange = Saved[2];
}

TEST_F(HQBoundsTest, OnlyTheFirstOpenHeadquartersUnitOfAStackAbsorbs) {
  Bor->Regions.Fetch(Home, true)->AILocalRatio = 1.0;
  TGroup* G = Stack({DefCorpsHQ, DefCorpsHQ, DefInfantry, DefInfantry});
  std::vector<TUnit*> HQs;
  // The units are collected in stack order, which makes HQs[0] the one expected to absorb.
  for (int32_t I = 0; I < G->Count(); ++I)
    if (G->GetUnit(I)->IsHQ()) HQs.push_back(G->GetUnit(I));
  ASSERT_EQ(HQs.size(), 2u);
  TUnit* First = HQs[0];
  TUnit* Second = HQs[1];
  const int32_t FirstBefore = First->Count(), SecondBefore = Second->Count();
  EXPECT_TRUE(Engine->CombineUnitsHQ(*Bor, *Theater));
  // Both infantry units must go to the first headquarters; sharing them out between the two would
  // leave one merge line here instead of two.
  EXPECT_EQ(Count(AILogText(), "has been merged into " + std::to_string(First->UID)), 2) << AILogText();
  EXPECT_GT(First->Count(), FirstBefore);
  EXPECT_EQ(Second->Count(), SecondBefore);
}

TEST_F(HQBoundsTest, CombiningHonoursTheFamilyLimitsOfTheHeadquarters) {
  Bor->Regions.Fetch(Home, true)->AILocalRatio = 1.0;
  const int32_t LightHQ = AddBorvianDef("Light Staff", {{ModelCorpsStaff, 1}});
  const int32_t HeavyHQ = AddBorvianDef("Heavy Staff", {{ModelCorpsStaff, 1}, {ModelHeavy, 1}});
  auto Troop = [](const char* Name, int32_t Model, int32_t N) { return AddBorvianDef(Name, {{Model, N}}); };
  const int32_t Cav2 = Troop("Cav2", ModelCavalry, 2), Cav3 = Troop("Cav3", ModelCavalry, 3),
                Cav5 = Troop("Cav5", ModelCavalry, 5), Heavy3 = Troop("Heavy3", ModelHeavy, 3),
                Heavy4 = Troop("Heavy4", ModelHeavy, 4), Light2 = Troop("Light2", ModelLight, 2),
                Light3 = Troop("Light3", ModelLight, 3), Light5 = Troop("Light5", ModelLight, 5);
  const int32_t LedTroop = AddBorvianDef("Led Horse", {{ModelBrigadier, 1}, {ModelCavalry, 2}});
  // Positions of two definitions that the sample already has; the others used here are built above
  // with exact element counts.
  const int32_t Pioneers = 24, Battery = 22;
  struct TCase {
    int32_t HQ, Candidate;
    bool Merged;
  };
  // The staff's own elements count towards its limit. The heavy staff brings one heavy cavalry
  // element, so two more make 3 and are accepted, while three more make 4 and are refused. The
  // corps staff has no cavalry of its own and can therefore take three at once.
  const std::vector<TCase> Cases = {
      // Staff of light forces only: no limit on cavalry (even heavy) or light infantry.
      {LightHQ, Cav5, true},
      {LightHQ, Heavy4, true},
      {LightHQ, Light5, true},
      // Staff holding heavy cavalry: at most 3 cavalry elements in all, light infantry free.
      {HeavyHQ, Cav2, true},
      {HeavyHQ, Cav3, false},
      {HeavyHQ, Light5, true},
      // Staff with supply wagons: at most 2 light and 3 cavalry elements.
      {DefCorpsHQ, Light2, true},
      {DefCorpsHQ, Light3, false},
      {DefCorpsHQ, Heavy3, true},
      {DefCorpsHQ, Heavy4, false},
      // Never: leaders (alone or with troops), engineers; heavy artillery may join. (A staff
      // with a fighting element, so that it draws from every unit of its stack.)
      {HeavyHQ, DefBrigadier, false},
      {HeavyHQ, LedTroop, false},
      {HeavyHQ, Pioneers, false},
      {HeavyHQ, Battery, true},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(ListUnitDefs->Get(C.HQ)->Name + " + " + ListUnitDefs->Get(C.Candidate)->Name);
    ClearBorvia();
    TGroup* G = Stack({C.HQ, C.Candidate});
    // The pair holds one headquarters, which may be in either place; the assertion after this
    // catches the case where neither unit is one.
    TUnit* HQ = G->GetUnit(0)->IsHQ() ? G->GetUnit(0) : G->GetUnit(1);
    ASSERT_TRUE(HQ->IsHQ());
    const int32_t Before = HQ->Count();
    const size_t At = Mark();
    EXPECT_TRUE(Engine->CombineUnitsHQ(*Bor, *Theater));
    EXPECT_EQ(LogSince(At).find("has been merged into") != std::string::npos, C.Merged) << LogSince(At);
    EXPECT_EQ(HQ->Count() > Before, C.Merged);
  }
}

TEST_F(HQBoundsTest, ALoneHeadquartersSeeksAfarOnlyWhenSmallAndWhereItStandsIsWeak) {
  const int32_t Near = RegionAway(1);
  ASSERT_GE(Near, 0);
  struct TCase {
    int32_t Elements;
    double Ratio;
    bool Seeks;
  };
  // 50 % of 33 elements is 16.5: 16 seeks, 17 never; a local ratio of exactly 1.0 stays.
  for (const TCase& C : {TCase{16, 1.5, true}, TCase{17, 1.5, false}, TCase{16, 1.0, false}}) {
    SCOPED_TRACE(std::to_string(C.Elements) + " " + std::to_string(C.Ratio));
    ClearBorvia();
    // A staff made of one model only, so that the number of elements is exactly the size under
    // test.
    const int32_t Def = AddBorvianDef("Staff " + std::to_string(C.Elements), {{ModelCorpsStaff, C.Elements}});
    TGroup* Lone = Stack({Def});
    ASSERT_EQ(Lone->GetUnit(0)->Count(), C.Elements);
    // A strong stack next door is present in all three cases, so a headquarters that stays put
    // does so because of its size or its ratio.
    Stack({DefInfantry, DefInfantry, DefInfantry, DefInfantry, DefInfantry}, Near);
    Bor->Regions.Fetch(Home, true)->AILocalRatio = C.Ratio;
    Bor->Regions.Fetch(Near, true)->AILocalRatio = 1.5;
    const size_t At = Mark();
    EXPECT_TRUE(Engine->CombineUnitsHQ(*Bor, *Theater));
    EXPECT_EQ(LogSince(At).find("Distant Seek") != std::string::npos, C.Seeks) << LogSince(At);
    EXPECT_EQ(Lone->Agendas.BestOfKind(8) != nullptr, C.Seeks);
  }
}

TEST_F(HQBoundsTest, ARank1CommandWithTroopsIsDismissedBelowAFifthOfAFullUnit) {
  rulCombi = true;
  // No slots are open, so the step cannot raise the unit to privileged status while the dismissal
  // is being tested.
  Bor->TextLine[26] = "0|0|0";
  struct TCase {
    int32_t Elements, Level;
    bool Dismissed;
  };
  // 20 % of 33 is 6.6: 6 elements are dismissed, 7 kept; a rank-1 headquarters unit never.
  for (const TCase& C : {TCase{6, 0, true}, TCase{7, 0, false}, TCase{6, 1, false}}) {
    SCOPED_TRACE(std::to_string(C.Elements) + " level " + std::to_string(C.Level));
    ClearBorvia();
    const int32_t Def =
        AddBorvianDef("Led " + std::to_string(C.Elements), {{ModelBrigadier, 1}, {ModelCavalry, C.Elements - 1}});
    TGroup* G = Stack({Def});
    TUnit* U = G->GetUnit(0);
    ASSERT_EQ(U->Count(), C.Elements);
    ASSERT_TRUE(U->HasLeader());
    // Level 1 stands for the rank-1 headquarters unit, which keeps its command at a size that gets
    // the plain unit dismissed.
    U->FormationLevel = C.Level;
    // Dismissing may free the unit: its line is looked for by what it was.
    const std::string Line = std::to_string(U->UID) + " " + U->GetName() + " Integrated Command Dismissed";
    const size_t At = Mark();
    EXPECT_TRUE(Engine->PrivilegedCombine(*Bor, *Theater));
    const std::string Log = LogSince(At);
    EXPECT_EQ(Log.find(Line) != std::string::npos, C.Dismissed) << Log;
    // A dismissal breaks the unit up, so the stack holds more than one unit afterwards.
    EXPECT_EQ(G->Count() > 1, C.Dismissed);
  }
}

TEST_F(HQBoundsTest, APrivilegedUnitIsRevokedBelowAThirdOfAFullUnitUnlessItCombinedAndSlotsAreFree) {
  rulCombi = true;
  const int32_t Pair = AddBorvianDef("Horse Pair", {{ModelCavalry, 2}});
  struct TCase {
    int32_t Elements, Combined, MaxSlots;
    bool Revoked;
  };
  // 33 % of 33 is 10.89; with two units combined the status stays while more than 33 % of the
  // level-3 slots are free (3 of 4), not at none free (0 of 1), and one combined unit is not enough.
  const std::vector<TCase> Cases = {{10, 0, 4, true}, {11, 0, 4, false}, {10, 2, 4, false},
                                    {6, 2, 4, false}, {10, 2, 1, true},  {10, 1, 4, true}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::to_string(C.Elements) + " elements, " + std::to_string(C.Combined) + " combined, max " +
                 std::to_string(C.MaxSlots));
    ClearBorvia();
    Bor->TextLine[26] = "0|0|" + std::to_string(C.MaxSlots);
    // A combined pair adds two elements, so the unit starts smaller. For 10 elements with two
    // pairs it begins with 6, one brigadier and five cavalry, and grows by 4.
    const int32_t Own = C.Elements - 2 * C.Combined;
    const int32_t Def = AddBorvianDef("Command " + std::to_string(Own), {{ModelBrigadier, 1}, {ModelCavalry, Own - 1}});
    TGroup* G = Stack({Def});
    TUnit* U = G->GetUnit(0);
    for (int32_t I = 0; I < C.Combined; ++I) ASSERT_TRUE(U->CombineWith(AddUnit(*G, Pair), true, true));
    // The level is set by hand after combining. The unit now takes up one level-3 slot itself,
    // which is why 3 of 4 and 0 of 1 remain free.
    U->FormationLevel = 3;
    // The pairs have gone into the command and left the stack, so no loose unit is there to be
    // combined during the step.
    ASSERT_EQ(G->Count(), 1);
    ASSERT_EQ(U->Count(), C.Elements);
    ASSERT_EQ(U->GetCombinedCount(), C.Combined);
    const size_t At = Mark();
    EXPECT_TRUE(Engine->PrivilegedCombine(*Bor, *Theater));
    EXPECT_EQ(LogSince(At).find("has his Privileged Combine status revoked") != std::string::npos, C.Revoked)
        << LogSince(At);
    // Losing the status puts the unit back to level 0.
    EXPECT_EQ(U->FormationLevel, C.Revoked ? 0 : 3);
  }
}

}  // namespace
