// The agenda application of a computer faction on the sample world: the groups with nothing
// to do, kept orders, moves to a region, unknown targets, merges, the agenda dumps and the
// summary kept in the group record.
#include <filesystem>

#include "core/USettings.h"
#include "database/UArea.h"
#include "database/URegionDefs.h"
#include "regions/URegionCommon.h"
#include "regions/UWorld.h"
#include "tests/ai/ai_fixture.h"
#include "tests/ai/ai_stacks.h"

namespace {

using aitest::MakeStack;
using aitest::TAITest;
namespace fs = std::filesystem;

// Runs the whole agenda step of a computer faction and checks its effect on the stacks, the log
// and the files it writes. SetUp prepares the faction's data and picks two neighbouring land
// regions, Home and To; each test raises stacks in Home, gives them agendas and calls ApplyAgenda
// once. That step can merge stacks and so remove groups, which is why a stack that may vanish is
// looked up again by a UID taken beforehand. FullDebug is a global that decides which files are
// written, so it is set by each test and restored at the end.
class ApplyAgendaTest : public TAITest {
protected:
  void SetUp() override {
    TAITest::SetUp();
    GameSim->GameFileName = (GameDir / "MXB_Sample.hst").string();
    OldFullDebug = FullDebug;
    F = Faction("BOR");
    ASSERT_TRUE(F);
    F->AILevel = 2;
    E = std::make_unique<TAIEngine>(*Host);
    // Must come before the search below, which walks the faction's theaters.
    ASSERT_TRUE(E->InitAndDumpData(*F)) << AllLog();
    // A core land region of a theater with a land neighbour the stacks can walk to.
    for (const auto& T : F->AITheaters)
      for (int32_t I = 0; T->IsLand() && I < T->CoreRegions.Count() && To < 0; ++I) {
        const int32_t R = T->CoreRegions.GetInt(I);
        if (!GetRegionDefs()->IsLand(R)) continue;
        for (const auto& L : GetRegionDefs()->Get(R)->Links)
          if (To < 0 && GetRegionDefs()->IsLand(L->RegionUID)) {
            // Both regions are set together, so they are neighbours, and To doubles as the mark
            // that a pair was found and ends the search.
            Home = R;
            To = L->RegionUID;
          }
      }
    ASSERT_GE(To, 0);
    Def = aitest::LineUnitDef(*F);
    ASSERT_GE(Def, 0);
  }
  void TearDown() override {
    FullDebug = OldFullDebug;
    E.reset();
    TAITest::TearDown();
  }
  bool Alive(int32_t UID) const { return F->GetGroupByUID(UID, true) != nullptr; }
  fs::path AIFile(const std::string& Name) const { return Dir / "Logs" / "AI" / Name; }
  TFaction* F = nullptr;
  int32_t Home = -1, To = -1, Def = -1;
  bool OldFullDebug = false;
  std::unique_ptr<TAIEngine> E;
};

TEST_F(ApplyAgendaTest, EachGroupGetsItsAgendaOrNothingAndBadTargetsOnlyALogLine) {
  FullDebug = false;
  // Stacks left standing in one region merge at the end of the step: they are found again by
  // their UIDs, and what happened to each shows in the log.
  TGroup* Idle = MakeStack(*F, Home, Def, 1, "Idle");
  TGroup* Keep = MakeStack(*F, Home, Def, 1, "Keep");
  TGroup* Mover = MakeStack(*F, Home, Def, 2, "Mover");
  TGroup* Lost = MakeStack(*F, Home, Def, 1, "Lost");
  TGroup* Chaser = MakeStack(*F, Home, Def, 1, "Chaser");
  ASSERT_TRUE(Idle && Keep && Mover && Lost && Chaser);
  const int32_t IdleUID = Idle->UID, LostUID = Lost->UID, ChaserUID = Chaser->UID, KeepUID = Keep->UID;
  // "|" and "&" separate the fields and agendas in saved texts, so a name holding them must not
  // carry them into the summary checked below.
  Mover->SetName("Bad|Name&Co");
  // The kept stack is already on its way elsewhere.
  int32_t Other = -1;
  for (const auto& L : GetRegionDefs()->Get(Home)->Links)
    if (L->RegionUID != To && GetRegionDefs()->IsLand(L->RegionUID) && Keep->PathExists(L->RegionUID, true, 0, false)) {
      Other = L->RegionUID;
      break;
    }
  // When Home has no second land neighbour to walk to, Keep stays put and its checks further down
  // are skipped.
  if (Other >= 0) {
    Keep->Editing = 1;
    Keep->SetEndSubSpace(Other);
    Keep->Editing = 0;
  }
  // Region -1 means no target: the stack goes on with the orders it has.
  E->AddRegionAgenda(*Keep, -1, 17, 100, 50, 50);
  E->AddRegionAgenda(*Mover, To, 1, 100, 50, 70);
  // No region has this UID; the stack must get a log line and no orders.
  E->AddRegionAgenda(*Lost, 2000000000, 1, 100, 50, 70);
  TAIAgenda* Hunt = E->AddRegionAgenda(*Chaser, To, 6, 100, 50, 70);
  // No faction has UID 999, so the pursuit ends at the faction.
  Hunt->TargetFactionUID = 999;
  Hunt->TargetUnitUID = 5;
  ASSERT_TRUE(E->ApplyAgenda(*F)) << AllLog();
  const std::string L = AILogText();
  EXPECT_EQ(Count(L, "############ Starting ApplyAgenda: "), 1);
  EXPECT_EQ(Count(L, std::to_string(IdleUID) + " Idle is doing nothing in"), 1) << L;
  EXPECT_EQ(Count(L, std::to_string(LostUID) + " Lost is targeting an unknown region (UID) 2000000000"), 1) << L;
  EXPECT_EQ(Count(L, "(intercept) " + std::to_string(ChaserUID) + " Chaser is targeting an unknown Faction (UID) 999"), 1)
      << L;
  // Both stacks stay in Home without orders and may have been merged into another one, so they are
  // checked only if they still exist.
  for (const int32_t UID : {LostUID, ChaserUID})
    if (const TGroup* G = F->GetGroupByUID(UID, true)) {
      EXPECT_FALSE(G->AIAgendaDone) << "no orders, not done: " << UID;
    }
  if (Other >= 0) {
    const TGroup* K = F->GetGroupByUID(KeepUID, true);
    ASSERT_TRUE(K) << "alone on its way, it merges with nobody";
    EXPECT_FALSE(K->AIAgendaDone) << "a target of -1 keeps the orders";
    EXPECT_EQ(K->EndSubSpace, Other);
  }
  // The mover: bound for the region along its path, its agenda alone, its summary kept clean.
  EXPECT_TRUE(Mover->AIAgendaDone);
  EXPECT_EQ(Mover->EndSubSpace, To);
  // The path includes the starting region, so even a move to a neighbour has two entries, Home and
  // To.
  ASSERT_GE(Mover->Path.Count(), 2);
  EXPECT_EQ(Mover->Path.GetInt(0), Home);
  EXPECT_EQ(Mover->Path.GetInt(Mover->Path.Count() - 1), To);
  ASSERT_EQ(Mover->Agendas.Count(), 1);
  EXPECT_EQ(Mover->Agendas.Items(0)->Kind, 1);
  EXPECT_GE(Count(L, "Choosen Agenda:"), 1);
  EXPECT_FALSE(Mover->AISummary.empty());
  EXPECT_EQ(Mover->AISummary.find_first_of("|&\r\n"), std::string::npos) << Mover->AISummary;
  EXPECT_EQ(Mover->AINote, Mover->AISummary);
  // The step sets these path search settings for a single stack's move; left set, they would
  // distort the next path search.
  EXPECT_EQ(E->PathTargetRegion, -1);
  EXPECT_FALSE(E->PathIgnoresThreat);
  EXPECT_EQ(GameWorld->AIMove.CostRegion, -1);
  // The agenda list of the faction, no per-goal file without "FullDebug".
  const std::string Csv = Read("Logs/AI/BOR_Agendas.csv");
  // Cutting at either line end character makes the check work for both kinds of line ending. The
  // blank after the last semicolon is part of the header.
  EXPECT_EQ(Csv.substr(0, Csv.find_first_of("\r\n")), "UID;Name;Type;Power;Location;Stats;Selected Mission;AGENDAS; ");
  EXPECT_NE(Csv.find(std::to_string(Mover->UID) + ";"), std::string::npos);
  EXPECT_FALSE(fs::exists(AIFile("BOR_Attack.txt")));
  EXPECT_EQ(Criticals(), 0) << AllLog();
}

TEST_F(ApplyAgendaTest, PerGoalListsWithFullDebugUnderPlainNames) {
  FullDebug = true;
  TGroup* A = MakeStack(*F, Home, Def, 1, "Raider");
  TGroup* B = MakeStack(*F, Home, Def, 1, "Patrol");
  E->AddRegionAgenda(*A, To, 1, 100, 50, 70);
  E->AddRegionAgenda(*B, To, 23, 100, 50, 70);  // "Recon&Raid"
  ASSERT_TRUE(E->ApplyAgenda(*F)) << AllLog();
  EXPECT_TRUE(fs::exists(AIFile("BOR_Attack.txt")));
  // The "&" of the goal's name is dropped from the file name, not replaced.
  EXPECT_TRUE(fs::exists(AIFile("BOR_ReconRaid.txt")));
  // Blanks and punctuation of goal names never reach a file name.
  for (const auto& P : fs::directory_iterator(Dir / "Logs" / "AI")) {
    std::string Name = P.path().filename().string();
    // One leading "!" is allowed in a file name and is removed before the characters are checked.
    if (!Name.empty() && Name[0] == '!') Name.erase(0, 1);
    EXPECT_EQ(Name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-."), std::string::npos)
        << Name;
  }
}

TEST_F(ApplyAgendaTest, AMergeWithAMasterInTheRegionAndTwoStacksTravellingTogether) {
  FullDebug = false;
  TGroup* Master = MakeStack(*F, Home, Def, 1, "Master");
  TGroup* Slave = MakeStack(*F, Home, Def, 1, "Slave");
  TGroup* First = MakeStack(*F, Home, Def, 3, "First");
  TGroup* Second = MakeStack(*F, Home, Def, 3, "Second");
  ASSERT_TRUE(Master && Slave && First && Second);
  // Taken before the step, because the merged groups no longer exist after it.
  const int32_t SlaveUID = Slave->UID, MasterUID = Master->UID, FirstUID = First->UID, SecondUID = Second->UID;
  // The slave carries the agenda and names its master; the master itself has none and simply stays
  // in Home.
  E->AddMergeAgenda(*Slave, *Master, 8, 500, 50, -1);
  E->AddRegionAgenda(*First, To, 1, 100, 50, 70);
  E->AddRegionAgenda(*Second, To, 1, 100, 50, 70);
  ASSERT_TRUE(E->ApplyAgenda(*F)) << AllLog();
  const std::string L = AILogText();
  EXPECT_FALSE(Alive(SlaveUID));
  EXPECT_EQ(Count(L, "has been merged in  " + std::to_string(MasterUID) + " Master"), 1) << L;
  // The later stack of the scan receives the earlier one.
  EXPECT_FALSE(Alive(FirstUID)) << L;
  ASSERT_TRUE(Alive(SecondUID));
  // The 3 units of First join the 3 of Second, so none is lost in the merge.
  EXPECT_EQ(F->GetGroupByUID(SecondUID, true)->Count(), 6);
  EXPECT_GE(Count(L, "will be merged into"), 1);
}

TEST_F(ApplyAgendaTest, AnUnreachableTargetCancelsTheMove) {
  FullDebug = false;
  TGroup* G = MakeStack(*F, Home, Def, 1, "Stranded");
  ASSERT_TRUE(G);
  int32_t Far = -1;
  for (int32_t R = 0; R < GetRegionDefs()->Count() && Far < 0; ++R) {
    if (R == Home || !GetRegionDefs()->IsLand(R)) continue;
    // Probes the land regions in order of UID and keeps the first one the stack finds no path to.
    if (!G->PathExists(R, true, 1, false)) Far = R;
  }
  // The stack must enter the step at rest, whatever the probing above did to its move.
  G->StopMove(false);
  if (Far < 0) GTEST_SKIP() << "every land region of the sample can be reached";
  E->AddRegionAgenda(*G, Far, 1, 100, 50, 70);
  ASSERT_TRUE(E->ApplyAgenda(*F)) << AllLog();
  EXPECT_EQ(Count(AILogText(), "unable to reach"), 1);
  // Unlike a stack with an unknown target region, this one counts as dealt with: its target
  // exists, but the move is given up.
  EXPECT_TRUE(G->AIAgendaDone);
  EXPECT_FALSE(G->IsMoving());
}

}  // namespace
