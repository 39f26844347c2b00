// The computer player's chain of command: the option gates, the pooling of a GHQ's stacks, the
// redeployment of loose GHQ elements, HQ stacks formed out of a GHQ and kept in step with it,
// and the headquarters units filled with or without the combined-units rules.
#include <algorithm>

#include "tests/ai/hq_fixture.h"

namespace {

using aitest::THQTest;
using namespace aitest;

using HQChainTest = THQTest;

// Drives the chain-of-command steps of the engine one by one or in sequence on stacks built for
// Borvia. A test places its stacks, sets the rules and agendas that matter, runs a step on
// Theater, and then looks at which stacks survive, their orders and agendas, and the log. The
// steps return true even when a rule stops them early, so the return value alone proves little.
// Stacks that a step may destroy are followed by UID, because their pointers cannot be used
// afterwards. The log keeps growing through a test, so tests that compare several passes cut it at
// a remembered length.
TEST_F(HQChainTest, TheOptionsGateEachStep) {
  // Logged lists texts the steps must write in this case, Silent those that must not appear.
  struct TCase {
    int32_t Chain;
    bool Combi;
    int32_t CorePower;
    std::vector<std::string> Logged, Silent;
  };
  // Chain mode 0 leaves only the entry line of PrivilegedCombine, and a core power of 0 silences
  // even that. With mode 1 and power present, rulCombi decides between two steps: when it is on,
  // PrivilegedCombine runs to its end and CombineUnitsHQ is silent; when it is off, CombineUnitsHQ
  // runs to its end and PrivilegedCombine is entered but left early.
  const std::vector<TCase> Cases = {
      {0, false, 1000, {"Entering PrivilegedCombine (_PCO_)"},
       {"_PGS_", "_GHQ_", "_CUH_", "_MHS_", "_SHS_", "_DNH_", "Ended PrivilegedCombine"}},
      {1, true, 0, {}, {"_PGS_", "_GHQ_", "_CUH_", "_PCO_", "_MHS_", "_SHS_", "_DNH_"}},
      {1, true, 1000, {"_PGS_", "_GHQ_", "Entering PrivilegedCombine (_PCO_)", "Ended PrivilegedCombine", "_MHS_",
                        "_SHS_", "_DNH_"},
       {"_CUH_"}},
      {1, false, 1000, {"_PGS_", "_GHQ_", "Ended CombineUnitsHQ", "Entering PrivilegedCombine (_PCO_)"},
       {"Ended PrivilegedCombine"}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::to_string(C.Chain) + " " + std::to_string(C.Combi) + " " + std::to_string(C.CorePower));
    // Flushing before the length is taken keeps the output of the previous case out of this one's
    // part of the log.
    FlushChannel(AILogChannel);
    const size_t Before = AILogText().size();
    rulCommandChain = C.Chain;
    rulCombi = C.Combi;
    Theater->CoreOwnPowLand = C.CorePower;
    EXPECT_TRUE(Engine->PoolToGHQStack(*Bor, *Theater));
    EXPECT_TRUE(Engine->ManageGHQ(*Bor, *Theater, true));
    EXPECT_TRUE(Engine->CombineUnitsHQ(*Bor, *Theater));
    EXPECT_TRUE(Engine->PrivilegedCombine(*Bor, *Theater));
    EXPECT_TRUE(Engine->ManageHQStacks(*Bor, *Theater));
    EXPECT_TRUE(Engine->SynchHQStacks(*Bor, *Theater));
    EXPECT_TRUE(Engine->DeclareNewHQStacks(*Bor, *Theater));
    const std::string Log = AILogText().substr(Before);
    for (const auto& S : C.Logged) EXPECT_NE(Log.find(S), std::string::npos) << S << "\n" << Log;
    for (const auto& S : C.Silent) EXPECT_EQ(Log.find(S), std::string::npos) << S << "\n" << Log;
  }
}

TEST_F(HQChainTest, AnUnknownChainModeLeavesTheStacksAlone) {
  TGroup* G = Army(2);
  // A leaderless infantry stack is what pooling normally absorbs, so its survival shows that the
  // step stopped before gathering anything.
  TGroup* Field = Stack({DefInfantry});
  const int32_t FieldUID = Field->UID;
  // One mode lies above the handled values and one below zero; both must end in a log line that
  // names the mode, with no order given.
  for (const int32_t Mode : {7, -1}) {
    SCOPED_TRACE(Mode);
    rulCommandChain = Mode;
    EXPECT_TRUE(Engine->PoolToGHQStack(*Bor, *Theater));
    EXPECT_TRUE(Engine->ManageHQStacks(*Bor, *Theater));
    EXPECT_TRUE(Alive(FieldUID));
    EXPECT_FALSE(G->HasSpecOrder(13));
    EXPECT_NE(AILogText().find("rulCommandChain " + std::to_string(Mode)), std::string::npos) << AILogText();
  }
}

TEST_F(HQChainTest, PoolingGathersLocalHQStacksAndFieldStacksByTheLeaderLimits) {
  TGroup* G = Army(1);
  // Four generals bring the GHQ to its limit of rank-2 leader units. From there on a field stack
  // under a general is refused, while a leaderless one still gets in.
  for (int32_t I = 0; I < 4; ++I) G->CreateUnit(DefGeneral, -2, "General", 4)->FillFromUnitDef(-1, 100, 100, 0);
  G->Update(updMove);
  ASSERT_EQ(G->CountLeaderUnits(2, false), 4);
  // This one already belongs to the GHQ and stands in its region, so it is gathered back although
  // a general leads it and the leader limit is reached. Its twin two regions away stays in the
  // field.
  TGroup* Local = Stack({DefGeneral, DefInfantry});
  ASSERT_EQ(Local->CreateHQStack(G, true, true), 0);
  const int32_t Away = RegionAway(2);
  ASSERT_GE(Away, 0);
  TGroup* Distant = Stack({DefGeneral, DefInfantry}, Away);
  ASSERT_EQ(Distant->CreateHQStack(G, true, true), 0);
  TGroup* Leaderless = Stack({DefInfantry});
  TGroup* Led = Stack({DefGeneral, DefInfantry});
  // The UIDs are copied before the step because an absorbed stack is destroyed with its units
  // moved out.
  const int32_t LocalUID = Local->UID, DistantUID = Distant->UID, LeaderlessUID = Leaderless->UID, LedUID = Led->UID;

  EXPECT_TRUE(Engine->PoolToGHQStack(*Bor, *Theater));
  EXPECT_TRUE(G->HasSpecOrder(13));
  EXPECT_FALSE(Alive(LocalUID));
  EXPECT_TRUE(Alive(DistantUID));
  EXPECT_FALSE(Alive(LeaderlessUID));
  EXPECT_TRUE(Alive(LedUID));
  const std::string Log = AILogText();
  EXPECT_NE(Log.find("_PGS_ Gathered this stack"), std::string::npos) << Log;
  EXPECT_NE(Log.find("Adding this stack"), std::string::npos) << Log;
}

TEST_F(HQChainTest, ABusyGHQIsNeitherPooledNorSwitched) {
  TGroup* G = Army(1);
  // The agenda of kind 16 makes the GHQ busy. Without it the infantry stack below would be
  // absorbed and the GHQ would receive order 13.
  AddAgenda(*G, 16, 50);
  TGroup* Field = Stack({DefInfantry});
  const int32_t FieldUID = Field->UID;
  EXPECT_TRUE(Engine->PoolToGHQStack(*Bor, *Theater));
  EXPECT_FALSE(G->HasSpecOrder(13));
  EXPECT_TRUE(Alive(FieldUID));
  EXPECT_EQ(AILogText().find("Gathered this stack"), std::string::npos);
}

TEST_F(HQChainTest, LooseGHQElementsSeekTheStrongestArmyCandidatesLastSeekerFirst) {
  TGroup* First = Stack({DefArmyHQ});
  TGroup* Second = Stack({DefArmyHQ});
  TGroup* Candidate = Stack({DefMarshal});
  // Eight infantry units under a marshal make this the stack worth joining for the two loose army
  // headquarters.
  for (int32_t I = 0; I < 8; ++I) Candidate->CreateUnit(DefInfantry, -2, "Line", 4)->FillFromUnitDef(-1, 100, 100, 0);
  Candidate->Update(updMove);
  Bor->Regions.Fetch(Home, true)->AILocalRatio = 1.0;
  AddAgenda(*Candidate, 16, 1000);  // not free: no army formed of it, still a candidate
  const int32_t FirstUID = First->UID, SecondUID = Second->UID;
  EXPECT_TRUE(Engine->ManageGHQ(*Bor, *Theater, true));
  const std::string Log = AILogText();
  EXPECT_NE(Log.find("(Finding 3* Candidates) " + std::to_string(Candidate->UID)), std::string::npos) << Log;
  // The seeker taken last (the second) merges into the candidate; the first fails.
  EXPECT_FALSE(Alive(SecondUID));
  EXPECT_TRUE(Alive(FirstUID));
  // Family 11 is present in the candidate only through the headquarters unit that merged into it.
  EXPECT_TRUE(Candidate->HasFamily(11));
  EXPECT_NE(Log.find(std::to_string(FirstUID) + " " + First->GetName() + " failed to redeploy"), std::string::npos) << Log;
  // Not the first theater: nobody seeks.
  const int32_t Mark = static_cast<int32_t>(AILogText().size());
  // The first seeker is still alive and loose at this point, so the silence of the log comes from
  // the false argument and not from a lack of seekers.
  EXPECT_TRUE(Engine->ManageGHQ(*Bor, *Theater, false));
  EXPECT_EQ(AILogText().substr(static_cast<size_t>(Mark)).find("ready to seek"), std::string::npos);
}

TEST_F(HQChainTest, AnArmyGivesOutHQStacksAroundItsBestLeadersAndKeepsAUnit) {
  TGroup* G = Army(8);
  G->CreateUnit(DefGeneral, -2, "General A", 4)->FillFromUnitDef(-1, 100, 100, 0);
  G->CreateUnit(DefGeneral, -2, "General B", 4)->FillFromUnitDef(-1, 100, 100, 0);
  G->Update(updMove);
  EXPECT_TRUE(Engine->ManageHQStacks(*Bor, *Theater));
  int32_t HQs = 0;
  for (const auto& P : Bor->Groups)
    if (P->IsHQ() && P->GetParentGHQ() == G) ++HQs;
  // How many stacks are formed is left open here; the test asks for at least one under this GHQ
  // and for a GHQ that does not give away its last unit.
  EXPECT_GE(HQs, 1);
  EXPECT_GE(G->Count(), 1);
  EXPECT_NE(AILogText().find("_MHS_ (Reform HQStack)"), std::string::npos) << AILogText();
  EXPECT_NE(AILogText().find("formed"), std::string::npos);
}

TEST_F(HQChainTest, NoHQStackWithoutARank2LeaderOrAFreeSlot) {
  {
    TGroup* G = Army(8);
    // A brigadier has rank 1, which is too low to lead an HQ stack, so the army must keep its full
    // unit count although it is large enough to give units away.
    G->CreateUnit(DefBrigadier, -2, "Brigadier", 4)->FillFromUnitDef(-1, 100, 100, 0);
    G->Update(updMove);
    const int32_t Units = G->Count();
    EXPECT_TRUE(Engine->ManageHQStacks(*Bor, *Theater));
    EXPECT_EQ(G->Count(), Units);
    EXPECT_EQ(AILogText().find("Reform HQStack"), std::string::npos);
  }
  // The faction's HQ slots run out after the first stack: no stack is left outside the chain.
  TGroup* G = Bor->Groups.Get(0);
  G->CreateUnit(DefGeneral, -2, "General A", 4)->FillFromUnitDef(-1, 100, 100, 0);
  G->CreateUnit(DefGeneral, -2, "General B", 4)->FillFromUnitDef(-1, 100, 100, 0);
  G->Update(updMove);
  // Two generals could lead two stacks, but this leaves room for one HQ stack.
  Bor->TextLine[47] = "1|5";
  EXPECT_TRUE(Engine->ManageHQStacks(*Bor, *Theater));
  int32_t HQs = 0, Outside = 0;
  for (const auto& P : Bor->Groups) {
    if (P->IsHQ()) ++HQs;
    else if (!P->IsGHQ()) ++Outside;
  }
  EXPECT_EQ(HQs, 1);
  EXPECT_EQ(Outside, 0);
  EXPECT_EQ(HostLogText().find("Erroneous Logic"), std::string::npos);
}

TEST_F(HQChainTest, AMovingGHQTakesItsLocalHQStacksAlong) {
  TGroup* G = Army(2);
  TGroup* Local = Stack({DefGeneral, DefInfantry});
  ASSERT_EQ(Local->CreateHQStack(G, true, true), 0);
  const int32_t Away = RegionAway(2);
  TGroup* Distant = Stack({DefGeneral, DefInfantry}, Away);
  ASSERT_EQ(Distant->CreateHQStack(G, true, true), 0);
  // Standing still: no coordinated move.
  EXPECT_TRUE(Engine->SynchHQStacks(*Bor, *Theater));
  EXPECT_FALSE(G->HasSpecOrder(13));
  const int32_t Target = RegionAway(1);
  ASSERT_GE(Target, 0);
  G->Editing = 1;
  G->SetEndSubSpace(Target);
  G->Editing = 0;
  // This is the one condition that differs from the first call, where the same stacks got no order
  // 13.
  ASSERT_TRUE(G->IsMoving());
  EXPECT_TRUE(Engine->SynchHQStacks(*Bor, *Theater));
  EXPECT_TRUE(G->HasSpecOrder(13));
  EXPECT_EQ(Local->EndSubSpace, Target);
  EXPECT_TRUE(Local->HasSpecOrder(13));
  // The distant stack has the same GHQ but stands two regions away, so it does not receive the
  // GHQ's destination.
  EXPECT_NE(Distant->EndSubSpace, Target);
}

TEST_F(HQChainTest, PrivilegedCombineDeclaresLoneLeadersOnlyWhileLevel3SlotsAreFree) {
  rulCombi = true;
  for (const int32_t Slots : {0, 1}) {
    SCOPED_TRACE(Slots);
    TGroup* G = Stack({DefGeneral, DefCavalry, DefCavalry});
    G->GetUnit(0)->Active = 1;
    // The third field is the number of level-3 slots. At 0 the general is not declared, yet the
    // step must still reach its end line.
    Bor->TextLine[26] = "0|0|" + std::to_string(Slots);
    const size_t Mark = AILogText().size();
    EXPECT_TRUE(Engine->PrivilegedCombine(*Bor, *Theater));
    const std::string Log = AILogText().substr(Mark);
    EXPECT_EQ(Log.find("is now in Privileged Combine") != std::string::npos, Slots > 0) << Log;
    EXPECT_NE(Log.find("Ended PrivilegedCombine"), std::string::npos);
    TGroup* Gone = G;
    // Removing the stack keeps the leader of this pass from being a candidate in the next one.
    Bor->KillGroup(Gone, false);
  }
}

TEST_F(HQChainTest, AHeadquartersUnitAbsorbsTroopsOfItsStackButNeverTrains) {
  struct TCase {
    int32_t Candidate;
    bool Merged;
  };
  // An infantry corps joins the corps staff; the guard cavalry's four heavy squadrons exceed the
  // three cavalry elements a mixed staff may take; a supply train never joins.
  for (const TCase& C : {TCase{DefInfantry, true}, TCase{DefCavalry, false}, TCase{DefSupply, false}}) {
    SCOPED_TRACE(C.Candidate);
    TGroup* G = Stack({DefCorpsHQ, C.Candidate});
    TUnit* HQ = nullptr;
    // The headquarters unit is looked up by its property, so the test does not rely on the order
    // of units in the stack.
    for (int32_t I = 0; I < G->Count(); ++I)
      if (G->GetUnit(I)->IsHQ()) HQ = G->GetUnit(I);
    ASSERT_TRUE(HQ);
    const int32_t Before = HQ->Count();
    const size_t Mark = AILogText().size();
    EXPECT_TRUE(Engine->CombineUnitsHQ(*Bor, *Theater));
    const std::string Log = AILogText().substr(Mark);
    EXPECT_EQ(Log.find("has been merged into") != std::string::npos, C.Merged) << Log;
    // A merge adds the troop's elements to the headquarters unit, so its element count must agree
    // with the log.
    EXPECT_EQ(HQ->Count() > Before, C.Merged);
    TGroup* Gone = G;
    Bor->KillGroup(Gone, false);
  }
}

TEST_F(HQChainTest, ASmallLoneHeadquartersSeeksAStrongStackFarther) {
  const int32_t Near = RegionAway(1);
  ASSERT_GE(Near, 0);
  TGroup* Lone = Stack({DefCorpsHQ});
  TGroup* Target = Stack({DefInfantry, DefInfantry, DefInfantry, DefInfantry, DefInfantry}, Near);
  // The ratio has to lie above 1.0 for a lone headquarters to look elsewhere; at exactly 1.0 it
  // stays.
  Bor->Regions.Fetch(Home, true)->AILocalRatio = 1.5;
  Bor->Regions.Fetch(Near, true)->AILocalRatio = 1.5;
  EXPECT_TRUE(Engine->CombineUnitsHQ(*Bor, *Theater));
  const std::string Log = AILogText();
  EXPECT_NE(Log.find("Distant Seek"), std::string::npos) << Log;
  const TAIAgenda* A = Lone->Agendas.BestOfKind(8);
  ASSERT_TRUE(A);
  EXPECT_EQ(A->TargetRegion, Near);
  // Only the seeker gets an agenda of kind 8; the stack it is heading for is not told to come and
  // meet it.
  EXPECT_EQ(Target->Agendas.BestOfKind(8), nullptr);
}

TEST_F(HQChainTest, AnIsolatedGHQSeeksItsStrongestReachableHQStack) {
  TGroup* G = Army(0);
  const int32_t Away = RegionAway(2);
  ASSERT_GE(Away, 0);
  TGroup* Weak = Stack({DefGeneral, DefInfantry}, Away);
  TGroup* Strong = Stack({DefGeneral, DefInfantry, DefInfantry, DefInfantry, DefInfantry}, Away);
  ASSERT_EQ(Weak->CreateHQStack(G, true, true), 0);
  ASSERT_EQ(Strong->CreateHQStack(G, true, true), 0);
  // Isolation needs distant HQ stacks worth more than 150 per cent of the GHQ's own power. A GHQ
  // of 1000 would need more than 1500 out there, and this makes sure that the sample units deliver
  // it.
  ASSERT_GT((Weak->GetPower() + Strong->GetPower()) * 100, G->GetPowerWithChildHQs(0) * 150);
  EXPECT_TRUE(Engine->ManageGHQ(*Bor, *Theater, false));
  const std::string Log = AILogText();
  EXPECT_NE(Log.find(std::to_string(G->UID) + " " + G->GetName() + " is isolated."), std::string::npos) << Log;
  EXPECT_NE(Log.find("will seek " + std::to_string(Strong->UID)), std::string::npos) << Log;
  const TAIAgenda* A = G->Agendas.BestOfKind(8);
  ASSERT_TRUE(A);
  // Both HQ stacks stand in the same region, so the region alone does not tell them apart; the log
  // line above names the stronger one.
  EXPECT_EQ(A->TargetRegion, Away);
}

TEST_F(HQChainTest, BrokenChainsAndOddStacksEndEachStepCleanly) {
  // A stack without units, leaders of rank 0 and 4, an HQ stack whose GHQ is gone, no command cap.
  const int32_t SavedCap = ldrCommandCap;
  TGroup* G = Army(6);
  TGroup* Orphan = Stack({DefGeneral, DefInfantry}, RegionAway(1));
  ASSERT_EQ(Orphan->CreateHQStack(G, true, true), 0);
  TGroup* Ranks = Stack({DefMarshal, DefGeneral, DefInfantry});
  // The offsets shift the ranks out of the usual range: the marshal goes from 3 to 4 and the
  // general from 2 to 0.
  Ranks->GetUnit(0)->GetLeader()->RankOffset = 1;
  Ranks->GetUnit(1)->GetLeader()->RankOffset = -2;
  Ranks->Update(updMove);
  Bor->CreateGroup(Bor->Regions.Fetch(Home, true), -2, "Empty", 0, 0, false, 0, 1);
  TGroup* Gone = G;
  // The GHQ is destroyed only after the orphan was attached to it, which leaves an HQ stack whose
  // parent no longer exists.
  ASSERT_TRUE(Bor->KillGroup(Gone, false));
  ldrCommandCap = 0;
  rulCombi = false;
  // Both settings are needed because CombineUnitsHQ and PrivilegedCombine each do their work under
  // the opposite value of rulCombi. The second pass also starts from whatever the first one left
  // behind.
  for (const bool Combi : {false, true}) {
    rulCombi = Combi;
    EXPECT_TRUE(Engine->PoolToGHQStack(*Bor, *Theater));
    EXPECT_TRUE(Engine->ManageGHQ(*Bor, *Theater, true));
    EXPECT_TRUE(Engine->CombineUnitsHQ(*Bor, *Theater));
    EXPECT_TRUE(Engine->PrivilegedCombine(*Bor, *Theater));
    EXPECT_TRUE(Engine->ManageHQStacks(*Bor, *Theater));
    EXPECT_TRUE(Engine->SynchHQStacks(*Bor, *Theater));
    EXPECT_TRUE(Engine->DeclareNewHQStacks(*Bor, *Theater));
  }
  // The cap is a global, so it is put back before the closing checks.
  ldrCommandCap = SavedCap;
  // The steps have taken the HQ status from the stack that lost its GHQ.
  EXPECT_FALSE(Orphan->IsHQ());
  EXPECT_EQ(HostLogText().find("Exception caught"), std::string::npos) << HostLogText();
}

}  // namespace
