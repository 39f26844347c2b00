// The turn host's placement pick: it draws as a bag holding each candidate as many times as
// its scaled weight, and leaves the engine's region list and report as the script left them
// (a turn places thousands of purchases).
#include <set>
#include <string>

#include "core/UGlobProcCalendar.h"
#include "core/URandomBag.h"
#include "factions/UScriptLink.h"
#include "tests/scripting/selections_fixture.h"

namespace {

using scripttest::Selections;

TEST_F(Selections, HostPicksDrawAsTheWeightedBagAndLeaveTheScriptsListAlone) {
  TFaction* Bor = Faction("BOR");
  ASSERT_TRUE(Bor);
  // Borvia's capital (43) and a second city of its own in the same area (44), levels 2 and 1.
  // The sample's coastal town of Portvell (32) lies in the same area: at level 1 it weighs as 44.
  AddCity(*Bor, 44, 1);
  SetCityLevel(43, 2);
  SetCityLevel(32, 1);
  const TRegionPickRule Placement{false, 51};
  const std::string Words = "OwnedCities;NotEnemy;Squared";
  // What a script left: a list and a report of its own.
  E->RegList.Clear();
  E->RegList.AddInt(7);
  E->Report.Clear();
  E->Report.Add("a script's line");
  const std::string List = E->RegList.Serialize(), Report = E->Report.Text();

  ASSERT_NE(E->SelectRegionInArea(*Bor, 3, Words, Placement), nullptr);
  EXPECT_EQ(E->FactionSel, Bor);
  // A pick that finds nothing clears the selected region.
  EXPECT_EQ(E->SelectRegionInArea(*Bor, 2, Words, Placement), nullptr);
  EXPECT_EQ(E->RegionSel(), nullptr);
  EXPECT_EQ(E->RegList.Serialize(), List);
  EXPECT_EQ(E->Report.Text(), Report);

  // The script command's pick lists the candidates in area order: the bag's order.
  E->RegList.Clear();
  E->FactionSel = Bor;
  Act({"SelectRegInArea = 3;OwnedCities;NotEnemy;Squared"});
  ASSERT_EQ(E->RegList.Count(), 3);
  EXPECT_EQ((std::set<int32_t>{E->RegList.GetInt(0), E->RegList.GetInt(1), E->RegList.GetInt(2)}),
            (std::set<int32_t>{32, 43, 44}));
  // Squared levels 4, 1 and 1, scaled to 100, 25 and 25 copies in the list's order: each seed
  // draws what the bag of copies draws.
  const int32_t A = E->RegList.GetInt(0), B = E->RegList.GetInt(1), C = E->RegList.GetInt(2);
  auto CopiesOf = [](int32_t Region) { return Region == 43 ? 100.0 : 25.0; };
  std::set<int32_t> Drawn;
  TRegion* Last = nullptr;
  for (uint32_t Seed = 1; Seed <= 60; ++Seed) {
    TRandomBag Bag;
    Bag.Add(A, CopiesOf(A), false);
    Bag.Add(B, CopiesOf(B), false);
    Bag.Add(C, CopiesOf(C), false);
    RandSeed = Seed * 7919u;
    const int32_t Expected = Bag.Draw(false, false);
    RandSeed = Seed * 7919u;
    TRegion* Placed = E->SelectRegionInArea(*Bor, 3, Words, Placement);
    ASSERT_NE(Placed, nullptr);
    EXPECT_EQ(Placed->UID, Expected) << "seed " << Seed;
    Drawn.insert(Placed->UID);
    Last = Placed;
  }
  // Both weights are drawn; every draw is a candidate.
  EXPECT_TRUE(Drawn.count(43) == 1 && Drawn.count(44) == 1);
  for (const int32_t R : Drawn) EXPECT_TRUE(R == 32 || R == 43 || R == 44) << R;
  // The host's picks left the script's list; the last one is the selected region.
  EXPECT_EQ(E->RegList.Serialize(), std::to_string(A) + "|" + std::to_string(B) + "|" + std::to_string(C) + "|");
  EXPECT_EQ(E->RegionSel(), Last);
  EXPECT_EQ(Criticals(), 0) << AllLog();
}

}  // namespace
