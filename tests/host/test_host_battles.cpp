// The host's battle phase, its bombardment, and the replays of a hosted turn, on the row of
// regions of the forces fixtures with a battle engine of the test's own.
#include <algorithm>
#include <stdexcept>

#include "control/UReplay.h"
#include "core/USettings.h"
#include "factions/UBattleSummary.h"
#include "regions/UStructures.h"
#include "tests/forces/orders_fixture.h"
#include "tests/host/mapphases_fixture.h"

namespace {

using namespace forcestest;

// Fights nothing: notes the regions asked for and hands back both factions, or fails.
class TFakeBattles : public THostBattles {
public:
  // Holds one entry per call that got past the Throw check, in call order, so a call that returns
  // false is still listed.
  std::vector<int32_t> Regions;
  std::vector<TFaction*> Give;
  bool Fail = false, Throw = false;
  // Throw is tested first, so a throwing call leaves both Regions and Factions untouched. With
  // Fail set, the region is noted and Factions overwritten before false comes back.
  bool CheckBattles(int32_t RegionUID, int32_t, std::vector<TFaction*>& Factions) override {
    if (Throw) throw std::runtime_error("engine broke");
    Regions.push_back(RegionUID);
    Factions = Give;
    return !Fail;
  }
};

class HostBattlesTest : public TOrdersTest {
protected:
  // Builds on the base fixture's World and factions. Both relation columns are added before the
  // -50 between North and South is stored by their keys, and that value makes their stacks
  // enemies.
  void SetUp() override {
    TOrdersTest::SetUp();
    World->Relations.AddColumn(North->UID, RelationUnset);
    World->Relations.AddColumn(South->UID, RelationUnset);
    World->Relations.SetValueByKeys(-50, North->UID, South->UID);
    Line = AddTroopDef("Line", 3, 2);
    HostLog = std::make_unique<hosttest::THostLogFile>(P("log1.txt"));
    Game = std::make_unique<hosttest::TWorldGame>(*World);
    Host = std::make_unique<THost>(*Game);
    auto E = std::make_unique<TFakeBattles>();
    // The raw pointer is taken before ownership moves to Host, so tests can still steer the
    // engine. It is valid only while Host lives.
    Engine = E.get();
    Engine->Give = {North, South};
    Host->BattleEngine = std::move(E);
    ClearLog();
  }
  // Takes things down in reverse order of building: Host was given a reference to Game, and Game
  // one to World, so each goes before what it refers to. HostReplays is global and would otherwise
  // carry replays into the next test.
  void TearDown() override {
    HostReplays.clear();
    Host.reset();
    Game.reset();
    HostLog.reset();
    TOrdersTest::TearDown();
  }
  // Puts a stack of one Line unit with posture 0 into region R, then updates the region once the
  // stack is in its final state.
  TGroup* Army(TFaction* F, int32_t R) {
    TGroup* G = StackIn(F, R, {Line});
    G->Posture = 0;
    World->RegionCmns->Update(R, 16);
    return G;
  }
  std::unique_ptr<hosttest::THostLogFile> HostLog;
  std::unique_ptr<hosttest::TWorldGame> Game;
  std::unique_ptr<THost> Host;
  TFakeBattles* Engine = nullptr;
  int32_t Line = -1;
};

// Regions 2, 4 and 6 all hold both sides, but 4 is listed in OMBRegions and 6 has a BlockState,
// while 8 holds North alone. That leaves region 2 as the only one the engine may be asked for.
TEST_F(HostBattlesTest, RegionsWithHostileStacksAreFoughtUnlessOMBOrClosed) {
  for (int32_t R : {2, 4, 6}) {
    Army(North, R);
    Army(South, R);
  }
  Army(North, 8);  // no enemy there
  Host->OMBRegions = {4};
  World->RegionCmns->Get(6)->BlockState = 1;
  // A marker value: finding it again in the region's first battle item shows that the item carries
  // North's own summary in serialized form.
  North->BattleSummary.SetField(77, 2);
  ASSERT_TRUE(Host->CheckBattle());
  EXPECT_EQ(Engine->Regions, (std::vector<int32_t>{2}));
  const auto& Items = World->RegionCmns->Get(2)->BattleItems;
  ASSERT_EQ(Items.size(), 2u);
  EXPECT_EQ(Items[0].FactionUID, North->UID);
  TBattleSummary B;
  ASSERT_TRUE(B.UnSerialize(Items[0].Summary));
  EXPECT_EQ(B.GetField(77), 2);
  EXPECT_TRUE(World->RegionCmns->Get(4)->BattleItems.empty());
  EXPECT_EQ(HostLog->Count("Starting CheckBattles"), 1);
}

// Covers both ways an engine can break off: returning false and throwing. The exception must not
// escape CheckBattle but turn into the same false result.
TEST_F(HostBattlesTest, AFailedOrBrokenBattleEndsThePhaseWithFalse) {
  for (int32_t R : {2, 4}) {
    Army(North, R);
    Army(South, R);
  }
  Engine->Fail = true;
  EXPECT_FALSE(Host->CheckBattle());
  EXPECT_EQ(Engine->Regions, (std::vector<int32_t>{2}));  // the loop stops at the failure
  Engine->Fail = false;
  Engine->Throw = true;
  EXPECT_FALSE(Host->CheckBattle());
  ClearLog();
}

// Two North stacks get the same order 6 against a South stack; only region 2 has a fort, so A
// loses the order and B keeps it.
TEST_F(HostBattlesTest, AssaultOrderIsDroppedOnlyBeforeAnIntactFort) {
  // The rule is a global, so its old value is kept and put back at the end for the tests that
  // follow.
  const bool Old = rulBreachForAssault;
  rulBreachForAssault = true;
  Build(South, 2, sdFort);
  TGroup* A = Army(North, 2);
  Army(South, 2);
  A->SetSpecOrder(6, true, false);
  TGroup* B = Army(North, 4);
  Army(South, 4);
  B->SetSpecOrder(6, true, false);
  Host->CheckBattle();
  EXPECT_FALSE(A->HasSpecOrder(6));
  EXPECT_TRUE(B->HasSpecOrder(6));  // no fort there
  rulBreachForAssault = Old;
}

// ---- replays ----

class HostReplayTest : public HostBattlesTest {};

TEST_F(HostReplayTest, ThirtyDaysGiveThirtyShotsAndEveryReplayGetsTheDaysBattles) {
  North->AILevel = 0;
  South->AILevel = 0;
  const bool OldAI = AIActivated;
  AIActivated = true;
  Army(North, 2);
  Army(South, 2);
  Host->StartReplays();
  ASSERT_EQ(HostReplays.size(), 2u);
  for (int32_t D = 1; D <= 30; ++D) {
    Host->Day = D;
    // Pushed before the day's shots, so day 3 lands at index 2 of each replay, and index 3 must be
    // empty again.
    if (D == 3) World->RegionCmns->Get(2)->BattleItems.push_back({North->UID, 0, TBattleSummary().Serialize()});
    Host->TakeReplayShots();
  }
  AIActivated = OldAI;
  // The shots consume the region's list, but only after both replays have read it; clearing it
  // after the first would leave the second without the battle.
  EXPECT_TRUE(World->RegionCmns->Get(2)->BattleItems.empty());
  for (const THostReplay& R : HostReplays) {
    ASSERT_EQ(R.Replay->Items.size(), 30u);
    EXPECT_EQ(R.Replay->Items[2]->Battles.Texts.size(), 1u);  // both replays see day 3's battle
    EXPECT_TRUE(R.Replay->Items[3]->Battles.Texts.empty());
  }
  for (bool Zip : {false, true}) {
    const bool OldZip = UseZip;
    UseZip = Zip;
    const std::string F = P(Zip ? "z.rpl" : "p.rpl");
    ASSERT_TRUE(HostReplays[0].Replay->Save(F));
    TReplay L;
    ASSERT_TRUE(L.Load(F));
    UseZip = OldZip;
    EXPECT_EQ(ReplayLastDay, 29);
    EXPECT_EQ(L.Items.size(), 30u);
    // Compares the serialized content rather than the files, so the same check holds with and
    // without zip.
    EXPECT_EQ(L.ToBytes(), HostReplays[0].Replay->ToBytes());
    EXPECT_EQ(L.Items[2]->Battles.Items.size(), 1u);
  }
}

// Ints[9] is compared before the power in Ints[0]: 30 and 900 (value 0) come first, then 10 (value
// 1), then 50 (value 2), although 10 is the smallest power.
TEST_F(HostReplayTest, GroupRecordsAscendByPowerHeadquartersLast) {
  TGroupsData D;
  const int32_t Keys[][2] = {{50, 2}, {900, 0}, {10, 1}, {30, 0}};
  for (auto [Power, HQ] : Keys) {
    TRpGroup& G = D.Items.emplace_back();
    G.Ints[0] = Power;
    G.Ints[9] = HQ;
  }
  D.Sort();
  std::vector<int32_t> Order;
  for (const TRpGroup& G : D.Items) Order.push_back(G.Ints[0]);
  EXPECT_EQ(Order, (std::vector<int32_t>{30, 900, 10, 50}));
}

TEST_F(HostReplayTest, UndetectedRegionsCarryNoGroupsNorBattles) {
  Army(South, 9);
  World->RegionCmns->Get(9)->BattleItems.push_back({South->UID, 0, "x"});
  TReplayItem I;
  I.TakeShot(1, *North, *World->RegionCmns);
  const TRpRegion* R = I.Regions.Get(9);
  ASSERT_NE(R, nullptr);
  if (R->Hidden) {
    EXPECT_TRUE(I.Groups.GetRegionGroups(9).empty());
    EXPECT_TRUE(I.Battles.Texts.empty());
  }
  // Hidden regions still get an entry, so the region list is as long as the map's.
  EXPECT_EQ(I.Regions.Items.size(), static_cast<size_t>(World->RegionCmns->Count()));
}

TEST_F(HostReplayTest, HostileFilesAreRefusedWithoutReadingBeyondThem) {
  TReplay A;
  // One item, a battle text and a named group give the good file strings and lists for the damage
  // below to hit.
  A.Items.push_back(std::make_unique<TReplayItem>(&A));
  A.Initial.Battles.Texts.push_back("text");
  A.Items[0]->Groups.Items.emplace_back().Name = "Fleet";
  const std::string Good = A.ToBytes();
  TReplay L;
  ASSERT_TRUE(L.FromBytes(Good, false, "TReplay.Load", "good"));
  // Truncated at every byte.
  for (size_t N = 0; N < Good.size(); ++N) EXPECT_FALSE(L.FromBytes(Good.substr(0, N), false, "TReplay.Load", "t"));
  std::string Bad = Good;
  Bad[0] = 4;
  EXPECT_FALSE(L.FromBytes(Bad, false, "TReplay.Load", "magic"));
  Bad = Good;
  Bad[4] = 1;  // version 1
  EXPECT_FALSE(L.FromBytes(Bad, false, "TReplay.Load", "v1"));
  // Reading only the infos accepts version 1 but leaves them marked as not valid, whereas a full
  // load refuses the file.
  EXPECT_TRUE(L.FromBytes(Bad, true, "TReplay.LoadInfos", "v1"));
  EXPECT_FALSE(L.Infos.Valid);
  // A string length of 2 GB, negative and huge counts.
  for (const char* Patch : {"\xFF\xFF\xFF\x7F", "\xFF\xFF\xFF\xFF", "\x00\x00\x00\x40"}) {
    for (size_t At = 4; At + 4 <= Good.size(); At += 4) {
      Bad = Good;
      // The explicit length 4 is needed because the last patch begins with zero bytes and would
      // otherwise end up as an empty string.
      Bad.replace(At, 4, std::string(Patch, 4));
      L.FromBytes(Bad, false, "TReplay.Load", "patched");  // refused or read; never beyond
    }
  }
  ClearLog();
}

}  // namespace

// The shot reads each region's detection once; what it records is what the region and stack
// queries answer one by one: hidden regions, and the stacks the viewer sees.
TEST_F(HostReplayTest, AShotHidesAndShowsWhatTheQueriesAnswer) {
  Army(North, 2);
  Army(North, 5);
  Army(South, 2);
  Army(South, 3);
  Army(South, 9);
  Army(South, 12);
  TRegionCmns& Cmns = *World->RegionCmns;
  for (TFaction* Viewer : {North, South}) {
    TReplayItem I;
    I.TakeShot(1, *Viewer, Cmns);
    ASSERT_EQ(I.Regions.Items.size(), static_cast<size_t>(Cmns.Count()));
    int32_t Hidden = 0, Shown = 0;
    for (int32_t R = 0; R < Cmns.Count(); ++R) {
      // A region is hidden only if both detection queries, with 0 and with 2, give nothing above
      // zero. For a hidden region Seen stays empty, so no group may be recorded there.
      const bool Expect = Cmns.GetDetectValueWithAdj(R, Viewer, 0) <= 0 && Cmns.GetDetectValueWithAdj(R, Viewer, 2) <= 0;
      EXPECT_EQ(I.Regions.Get(R)->Hidden, Expect) << R;
      Hidden += Expect ? 1 : 0;
      std::vector<int32_t> Seen;
      if (!Expect)
        for (TGroup* G : Cmns.Get(R)->Groups)
          if (G->GetFaction() == Viewer || G->IsSeenBy(Viewer, G->GetWeather())) Seen.push_back(G->UID);
      Shown += static_cast<int32_t>(Seen.size());
      std::vector<int32_t> Recorded = I.Groups.GetRegionGroups(R);
      // Both lists are sorted because only the set of stacks matters, not the order in which the
      // shot recorded them.
      std::sort(Recorded.begin(), Recorded.end());
      std::sort(Seen.begin(), Seen.end());
      EXPECT_EQ(Recorded, Seen) << R;
    }
    // The row holds both: regions out of sight, and stacks in sight beside the viewer's own.
    EXPECT_GT(Hidden, 0);
    // North owns 2 stacks and South 4, so a higher total proves that at least one foreign stack
    // was seen.
    EXPECT_GT(Shown, Viewer == North ? 2 : 4);
  }
}
