// A whole world of three factions with their stacks, units, elements, region views,
// structures and messages: read and written again to the same bytes; an older short record;
// a turn file's filter; stacks removed and refused.
#include "world_fixture.h"

#include <algorithm>
#include <vector>

#include "core/ZuProcUtils.h"

namespace {

using factiontest::TWorldTest;

class WorldTest : public TWorldTest {};

int32_t CountOf(const std::string& Text, const std::string& Tag) {
  int32_t N = 0;
  for (const std::string& L : qortest::SplitLines(Text))
    if (Trim(L) == Tag) ++N;
  return N;
}

TEST_F(WorldTest, BuiltAsSaid) {
  BuildWorld();
  const std::string Text = WriteWorld(*World);
  EXPECT_EQ(CountOf(Text, "{Faction}"), 3);
  EXPECT_EQ(CountOf(Text, "{Group}"), 6);
  EXPECT_EQ(CountOf(Text, "{Unit}"), 10);
  EXPECT_EQ(CountOf(Text, "{SubUnit}"), 30);
  EXPECT_EQ(CountOf(Text, "{Structure}"), 4);
  EXPECT_EQ(CountOf(Text, "{Event}"), 6);
  EXPECT_EQ(Criticals(), 0) << AllLog();
}

TEST_F(WorldTest, TheSavedWorldReadsAndWritesToTheSameBytes) {
  for (const char* Name : {"world.txt", "world_short.txt"}) {
    const std::string First = qortest::ReadBytes(std::string(QOR_FIXTURES) + "/" + Name);
    ASSERT_FALSE(First.empty()) << Name;
    auto W2 = ReadWorld(First);
    ASSERT_EQ(W2->Factions->Count(), 3) << Name;
    const std::string Second = WriteWorld(*W2);
    auto W3 = ReadWorld(Second);
    const std::string Third = WriteWorld(*W3);
    EXPECT_EQ(Third, Second) << Name;
    EXPECT_EQ(CountOf(Third, "{Group}"), 6) << Name;
    EXPECT_EQ(CountOf(Third, "{SubUnit}"), 30) << Name;
    EXPECT_EQ(CountOf(Third, "{Structure}"), 4) << Name;
    EXPECT_EQ(CountOf(Third, "{Event}"), 6) << Name;
    TFaction* A = W3->Factions->Get(0);
    EXPECT_EQ(A->Groups.Count(), 2);
    EXPECT_EQ(A->GetRelationshipByTag("BBB", true), 0);  // relations live in the game's header
    const TRegion* V = A->Regions.Fetch(0, false);
    ASSERT_NE(V, nullptr);
    ASSERT_EQ(V->RegionGroups.size(), 1u);
    EXPECT_EQ(V->RegionGroups[0], A->Groups.Get(0));
    EXPECT_NE(A->Regions.Fetch(9, false), nullptr);  // next to a held view
  }
  EXPECT_EQ(Criticals(), 0) << AllLog();
}

// Reading a record never changes what the next write gives: a world written as it was built
// reads back to the same bytes from the first read (a new faction's entrenchment base is the
// one reading gives it), and so do the shipped records.
TEST_F(WorldTest, AWrittenWorldReadsBackToItsOwnBytes) {
  cbtMaxEntrenchLevel = 2;
  BuildWorld();
  EXPECT_EQ(World->Factions->Get(0)->GetEntrenchBase(), 2);
  const std::string First = WriteWorld(*World);
  EXPECT_EQ(WriteWorld(*ReadWorld(First)), First);
  for (const char* Name : {"world.txt", "leaders.txt"}) {
    const std::string Shipped = qortest::ReadBytes(std::string(QOR_FIXTURES) + "/" + Name);
    ASSERT_FALSE(Shipped.empty()) << Name;
    EXPECT_EQ(WriteWorld(*ReadWorld(Shipped)), Shipped) << Name;
  }
  EXPECT_EQ(Criticals(), 0) << AllLog();
}

// Reading a faction rebuilds what is derived from its stacks: the battle-start cohesion of
// every element and the rail and river totals.
TEST_F(WorldTest, ReadingRebuildsTheDerivedValuesOfTheStacks) {
  auto W = ReadWorld(qortest::ReadBytes(std::string(QOR_FIXTURES) + "/world.txt"));
  int32_t Elements = 0;
  for (const auto& F : *W->Factions) {
    EXPECT_EQ(F->SpecOrder20Total, 0) << F->Name;
    EXPECT_EQ(F->SpecOrder21Total, 0) << F->Name;
    for (const auto& G : F->Groups) {
      for (const auto& U : *G)
        for (const auto& E : *U) {
          ++Elements;
          EXPECT_GT(E->BattleStartCohesion, 0);
          EXPECT_EQ(E->BattleStartCohesion, E->GetCohesion());
          EXPECT_EQ(E->BattleStartMaxCohesion, E->MaxCohesion());
        }
    }
  }
  EXPECT_EQ(Elements, 30);
}

// Leaders whose seniority is below 1 as stored (model seniority 0, offsets 0 and -2) in one
// stack: the leader choice while the stack is read compares their seniorities, which answers
// at least 1 but keeps the stored offsets, and the units keep their order.
TEST_F(WorldTest, ReadingLeadersKeepsTheirStoredSeniority) {
  const std::string Text = qortest::ReadBytes(std::string(QOR_FIXTURES) + "/leaders.txt");
  auto W = ReadWorld(Text);
  ASSERT_EQ(W->Factions->Count(), 1);
  TGroup* G = W->Factions->Get(0)->Groups.Get(0);
  ASSERT_NE(G, nullptr);
  std::vector<int32_t> Offsets;
  TSubUnit* Junior = nullptr;
  for (const auto& U : *G)
    for (const auto& E : *U)
      if (E->IsLeader()) {
        Offsets.push_back(E->SeniorityOffset);
        if (E->SeniorityOffset == -2) Junior = E.get();
      }
  std::sort(Offsets.begin(), Offsets.end());
  EXPECT_EQ(Offsets, (std::vector<int32_t>{-2, 0, 3}));
  EXPECT_EQ(WriteWorld(*W), Text);
  // Once the game runs, asking keeps the raise as the rule says.
  ASSERT_NE(Junior, nullptr);
  EXPECT_EQ(Junior->GetSeniority(), 1);
  EXPECT_EQ(Junior->SeniorityOffset, 1);
}

TEST_F(WorldTest, ATurnFileHoldsTheForeignStacksItsFactionSeesAndItsMessages) {
  BuildWorld();
  TFaction* A = World->Factions->Get(0);
  World->Host.Resolving = true;
  World->Host.WritingFactionUID = A->UID;
  // A sees the stacks in region 3 only.
  World->GroupSeenBy = [](const TGroup& G, int32_t) { return G.StartSubSpace == 3; };
  const std::string Turn = WriteWorld(*World);
  EXPECT_EQ(CountOf(Turn, "{Group}"), 3);  // its own two and the one it sees
  EXPECT_NE(Turn.find("Army of the South"), std::string::npos);
  EXPECT_EQ(Turn.find("Southern Guard"), std::string::npos);
  EXPECT_EQ(Turn.find("Rebel Band"), std::string::npos);
  EXPECT_EQ(CountOf(Turn, "{Event}"), 1);  // only the message addressed to A
  EXPECT_NE(Turn.find("North gains"), std::string::npos);
  // No region view gives away where an unseen stack stands: B's guard in region 4 and C's
  // leader in region 7 hold nothing else there.
  EXPECT_EQ(Turn.find("UID              = 4\r\n"), std::string::npos);
  EXPECT_EQ(Turn.find("UID              = 7\r\n"), std::string::npos);
  EXPECT_NE(Turn.find("UID              = 6\r\n"), std::string::npos);  // C's depot stands there
  // Without a seen-by test no foreign stack counts as seen.
  World->GroupSeenBy = nullptr;
  EXPECT_EQ(CountOf(WriteWorld(*World), "{Group}"), 2);
  // Fog of war off, or the host file: everything.
  FoWActivated = false;
  EXPECT_EQ(CountOf(WriteWorld(*World), "{Group}"), 6);
  FoWActivated = true;
  World->Host.FullWrite = true;
  EXPECT_EQ(CountOf(WriteWorld(*World), "{Group}"), 6);
  EXPECT_NE(WriteWorld(*World).find("UID              = 7\r\n"), std::string::npos);
  EXPECT_EQ(CountOf(WriteWorld(*World), "{Event}"), 6);
  // Outside the writing of one faction's files every stack is written.
  World->Host = THostState();
  EXPECT_EQ(CountOf(WriteWorld(*World), "{Group}"), 6);
}

TEST_F(WorldTest, AnOrdersFileReadsIntoARequestFactionWithItsStacks) {
  BuildWorld();
  TFaction* B = World->Factions->Get(1);
  TStringList Orders;
  B->Serialize(Orders);
  TFactions Requests(World.get());
  World->RequestFactions = &Requests;
  World->ReadingRequests = true;
  Requests.Add(TFaction::CreateByUID(&Requests, -1));
  TFaction* R = Requests.Last();
  R->IsRequest = true;
  ASSERT_TRUE(R->UnSerialize(Orders)) << AllLog();
  EXPECT_EQ(R->FileFactionUID, B->UID);
  EXPECT_EQ(R->Groups.Count(), 2);
  EXPECT_EQ(R->GetGroupByUID(B->Groups.Get(0)->UID, true)->Count(), 2);
  World->ReadingRequests = false;
  World->RequestFactions = nullptr;
}

TEST_F(WorldTest, StacksLeaveThroughTheirFaction) {
  BuildWorld();
  TFaction* A = World->Factions->Get(0);
  TGroup* G = A->Groups.Get(0);
  const int32_t GUID = G->UID;
  EXPECT_EQ(World->Factions->GetGroupByUID(GUID), G);
  EXPECT_FALSE(A->KillGroup(G, true));  // holds units
  EXPECT_EQ(CountLines({"[Error    ]", "TFaction.KillGroup", "Group is not empty (UID/Name/Count)", "Army of the North", "3"}), 1);
  EXPECT_EQ(G, A->Groups.Get(0));
  EXPECT_TRUE(A->KillGroup(G, false));  // freed with its units
  EXPECT_EQ(G, nullptr);
  EXPECT_EQ(A->GetGroupByUID(GUID, true), nullptr);
  EXPECT_TRUE(A->Regions.Fetch(0, false)->RegionGroups.empty());
  // A stack whose region has no view is refused.
  TGroup* Fleet = A->Groups.Get(0);
  A->Regions.Remove(A->Regions.Fetch(1, false));
  EXPECT_FALSE(A->KillGroup(Fleet, false));
  EXPECT_EQ(CountLines({"[Error    ]", "TFaction.KillGroup, Region not found for group (UID/Name):", "Northern Fleet", "group not killed"}), 1);
  // Look-ups.
  EXPECT_EQ(World->Factions->GetFactionByUID(12345, false), nullptr);
  ClearLog();
  EXPECT_EQ(A->GetGroupByUID(12345, false), nullptr);
  EXPECT_EQ(CountLines({"[Critical ]", "TFaction.GetGroupByUID", "The group of UID", "12345", "was not found"}), 1);
  EXPECT_EQ(A->GetSubUnitByName("  General Smith ", true), nullptr);
  TFaction* B = World->Factions->Get(1);
  EXPECT_NE(B->GetSubUnitByName("General Smith", true), nullptr);
  EXPECT_EQ(World->Factions->GetFactionByFactionTag("CCC", false), World->Factions->Get(2));
  EXPECT_EQ(World->Factions->GetFactionByDef(Defs->Get(1)), B);
  EXPECT_EQ(A->GetGroup(5), nullptr);
  EXPECT_EQ(CountLines({"[Critical ]", "TFaction.Get", "Index out of range (Index/MaxIndex):", "5"}), 1);
}

// A stack listed by mistake in views beside its own leaves every one of them when freed, and
// each view keeps its other stacks in their order; views that never listed it are untouched.
TEST_F(WorldTest, AFreedStackLeavesEveryViewThatListsIt) {
  BuildWorld();
  TFaction* A = World->Factions->Get(0);
  TGroup* G = A->Groups.Get(0);
  TGroup* Fleet = A->Groups.Get(1);
  ASSERT_EQ(G->StartSubSpace, 0);
  // Stray listings: alone (3), after another stack (1), before one (5), and twice (6).
  A->Regions.Fetch(3, true)->RegionGroups.push_back(G);
  A->Regions.Fetch(1, true)->RegionGroups.push_back(G);
  TRegion* Mixed = A->Regions.Fetch(5, true);
  Mixed->RegionGroups = {G, Fleet};
  A->Regions.Fetch(6, true)->RegionGroups = {G, G};
  A->Regions.Fetch(2, true);
  // What each view should list after: the same lists without the freed stack (the plain
  // reading of the old scan, which asked every view).
  std::vector<std::pair<int32_t, std::vector<TGroup*>>> Want;
  for (const auto& V : A->Regions) {
    std::vector<TGroup*> L = V->RegionGroups;
    // A detach takes the first listing out; the scan asks each view once.
    if (auto It = std::find(L.begin(), L.end(), G); It != L.end()) L.erase(It);
    Want.emplace_back(V->UID, L);
  }
  ASSERT_TRUE(A->KillGroup(G, false));
  for (const auto& [UID, L] : Want) EXPECT_EQ(A->Regions.Fetch(UID, false)->RegionGroups, L) << "region " << UID;
  ClearLog();
}

TEST_F(WorldTest, AStackWithoutUnitsIsReadAndThenRemoved) {
  BuildWorld();
  TFaction* A = World->Factions->Get(0);
  TGroup* Empty = A->CreateGroup(A->Regions.Fetch(5, true), -2, "Empty", -1, 0, false, 0, 1);
  ASSERT_NE(Empty, nullptr);
  TStringList L;
  A->Serialize(L);
  EXPECT_EQ(CountOf(L.Text(), "{Group}"), 3);
  auto W = NewWorld();
  W->Factions->Add(TFaction::CreateByUID(W->Factions.get(), TFaction::PeekUID(L)));
  ASSERT_TRUE(W->Factions->Last()->UnSerialize(L));
  EXPECT_EQ(W->Factions->Last()->Groups.Count(), 2);
  EXPECT_TRUE(W->Factions->Last()->Regions.Fetch(5, false)->RegionGroups.empty());
}

}  // namespace

namespace {

// Writes the world fixtures anew from the builder (run with --gtest_also_run_disabled_tests
// after a record format changed): the world as written, and the same world with every
// faction record cut to the 45 integer lines of older saves.
TEST_F(WorldTest, DISABLED_RegenerateFixtures) {
  BuildWorld();
  const std::string Text = WriteWorld(*World);
  qortest::WriteBytes(std::string(QOR_FIXTURES) + "/world.txt", Text);
  std::string Short;
  int32_t InFaction = -1;
  for (const std::string& L : qortest::SplitLines(Text)) {
    if (L == "{Faction}") InFaction = 0;
    else if (InFaction >= 0) ++InFaction;
    if (InFaction >= 46 && InFaction <= 60) continue;
    if (InFaction >= 61) InFaction = -1;
    Short += L + "\r\n";
  }
  qortest::WriteBytes(std::string(QOR_FIXTURES) + "/world_short.txt", Short);
  // One faction with a stack of three leaders of equal rank whose seniorities as stored are
  // 0, -2 and 3 (model seniority 0; a record of the game never holds such offsets once its
  // leaders were compared, an edited or damaged one may): reading compares them.
  World = NewWorld();
  TFaction* A = AddFaction(0);
  AddStack(A, 0, "Staff", {factiontest::udLeader, factiontest::udLeader, factiontest::udHQ, factiontest::udBrigade});
  std::vector<std::string> Lines = qortest::SplitLines(WriteWorld(*World));
  const char* Offsets[] = {"0", "-2", "3"};
  int32_t Leader = 0;
  for (size_t I = 0; I + 14 < Lines.size() && Leader < 3; ++I)
    if (Trim(Lines[I]) == "{SubUnit}" && Trim(Lines[I + 2]) == "2")  // the leader model
      Lines[I + 14] = Lines[I + 14].substr(0, Lines[I + 14].find_first_not_of(' ')) + Offsets[Leader++];
  std::string Edited;
  for (const std::string& L : Lines) Edited += L + "\r\n";
  qortest::WriteBytes(std::string(QOR_FIXTURES) + "/leaders.txt", WriteWorld(*ReadWorld(Edited)));
}

}  // namespace

namespace {

TEST_F(WorldTest, AStackMergedAwayLeavesItsRegionView) {
  BuildWorld();
  TFaction* A = World->Factions->Get(0);
  TGroup* Main = A->Groups.Get(0);
  TGroup* Other = AddStack(A, 0, "Reserve", {factiontest::udLeader});
  ASSERT_EQ(A->Regions.Fetch(0, false)->RegionGroups.size(), 2u);
  EXPECT_TRUE(Main->AddGroup(Other, true, false));
  EXPECT_EQ(Other, nullptr);
  EXPECT_EQ(A->Groups.Count(), 2);
  EXPECT_EQ(A->Regions.Fetch(0, false)->RegionGroups, std::vector<TGroup*>{Main});
}

}  // namespace
