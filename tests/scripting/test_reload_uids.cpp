// Games loaded one after another in one process, as the window does: what a script reserved
// on the first game must not reach the objects a script creates on the next.
#include <algorithm>
#include <set>

#include "forces/UGroup.h"
#include "forces/USubUnit.h"
#include "forces/UUnit.h"
#include "tests/scripting/script_fixture.h"

namespace {

using scripttest::TScriptTest;

class ReloadUIDs : public TScriptTest {
protected:
  // The lines as the actions of an event that may always occur, Drevnia selected in its home.
  int32_t Act(TGameSim& G, const std::vector<std::string>& Lines) {
    std::vector<std::string> All = {"StartEvent = Test|999|0|NULL|NULL|NULL|NULL", "Conditions", "Actions",
                                    "SelectFaction = DRV", "SelectRegion = 14"};
    All.insert(All.end(), Lines.begin(), Lines.end());
    All.push_back("EndEvent");
    return Run(EngineOf(G), All);
  }
  static std::vector<int32_t> AllUIDs(TGameSim& G) {
    std::vector<int32_t> UIDs;
    for (int32_t F = 0; F < G.Factions->Count(); ++F)
      for (const auto& Grp : G.Factions->Get(F)->Groups) {
        UIDs.push_back(Grp->UID);
        for (const auto& U : *Grp) {
          UIDs.push_back(U->UID);
          for (const auto& X : *U) UIDs.push_back(X->UID);
        }
      }
    return UIDs;
  }
  static bool Unique(const std::vector<int32_t>& UIDs) {
    return std::set<int32_t>(UIDs.begin(), UIDs.end()).size() == UIDs.size();
  }
};

// A name reserved and never applied on one game, then the game loaded again (the counter
// starts over at the game's highest UID): the next creations each get a UID of their own.
TEST_F(ReloadUIDs, ReservationsOfAnEarlierGameAreDropped) {
  TGameSim& G = SampleGame();
  ASSERT_EQ(Act(G, {"CreateGroup = Early", "CreateGroup = Later"}), 0) << ReportFile();
  const int32_t Stale = EngineOf(G).GetBindValue("Early");
  ASSERT_GT(Stale, 0);
  ASSERT_EQ(EngineOf(G).PendingBinds.Count(), 2);

  ASSERT_TRUE(G.LoadFromFile(scripttest::ShippedGame)) << AllLog();
  TScriptEngine& E = EngineOf(G);
  EXPECT_EQ(E.PendingBinds.Count(), 0);
  EXPECT_EQ(E.GetBindValue("Early"), -1);
  const size_t Before = AllUIDs(G).size();
  // A name reserved now takes the first fresh UID, the one the old reservations also hold.
  ASSERT_EQ(Act(G, {"CreateGroup = New", "Apply", "CreateUnit", "SetType = 40", "Apply", "CreateGroup", "Apply"}), 0)
      << ReportFile();
  TFaction* Drv = E.FindFactionByTag("DRV");
  EXPECT_EQ(Drv->Groups.Get(Drv->Groups.Count() - 2)->UID, E.GetBindValue("New"));
  const std::vector<int32_t> After = AllUIDs(G);
  EXPECT_GT(After.size(), Before);
  EXPECT_TRUE(Unique(After));

  // An emptied world drops them too.
  ASSERT_EQ(Act(G, {"CreateGroup = Again"}), 0);
  G.Flush();
  EXPECT_EQ(EngineOf(G).PendingBinds.Count(), 0);
  EXPECT_EQ(EngineOf(G).GetBindValue("Again"), -1);
}

// A failed load keeps the game it had, and with it what was reserved on it.
TEST_F(ReloadUIDs, AFailedLoadKeepsTheReservations) {
  TGameSim& G = SampleGame();
  ASSERT_EQ(Act(G, {"CreateGroup = Kept"}), 0);
  const int32_t Kept = EngineOf(G).GetBindValue("Kept");
  TStringList Broken;
  Broken.Add("not a game");
  Broken.Add("at all");
  EXPECT_FALSE(G.UnSerialize(Broken));
  EXPECT_EQ(EngineOf(G).GetBindValue("Kept"), Kept);
  const size_t Before = AllUIDs(G).size();
  ASSERT_EQ(Act(G, {"CreateGroup", "Apply"}), 0) << ReportFile();
  const std::vector<int32_t> After = AllUIDs(G);
  ASSERT_EQ(After.size(), Before + 1);
  // The group took the UID reserved before the failed load.
  EXPECT_NE(std::find(After.begin(), After.end(), Kept), After.end());
  EXPECT_TRUE(Unique(After));
}

}  // namespace
