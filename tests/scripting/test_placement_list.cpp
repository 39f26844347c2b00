// The turn host's placement pick and the engine's region list: every pick appends its
// candidates to the list (it is never emptied by a pick), and draws as a bag holding each
// candidate as many times as its scaled weight.
#include <set>
#include <string>

#include "core/UGlobProcCalendar.h"
#include "core/URandomBag.h"
#include "factions/UScriptLink.h"
#include "tests/scripting/selections_fixture.h"

namespace {

using scripttest::Selections;

TEST_F(Selections, HostPicksAppendTheirCandidatesAndDrawAsTheWeightedBag) {
  TFaction* Bor = Faction("BOR");
  ASSERT_TRUE(Bor);
  // Borvia's capital (43) and a second city of its own in the same area (44), levels 2 and 1.
  // The sample's coastal town of Portvell (32) lies in the same area: at level 1 it weighs as 44.
  AddCity(*Bor, 44, 1);
  SetCityLevel(43, 2);
  SetCityLevel(32, 1);
  const TRegionPickRule Placement{false, 51};
  const std::string Words = "OwnedCities;NotEnemy;Squared";
  E->RegList.Clear();
  E->Report.Clear();

  ASSERT_NE(E->SelectRegionInArea(*Bor, 3, Words, Placement), nullptr);
  const std::string First = E->RegList.Serialize();
  ASSERT_EQ(E->RegList.Count(), 3);
  EXPECT_EQ((std::set<int32_t>{E->RegList.GetInt(0), E->RegList.GetInt(1), E->RegList.GetInt(2)}),
            (std::set<int32_t>{32, 43, 44}));
  ASSERT_NE(E->SelectRegionInArea(*Bor, 3, Words, Placement), nullptr);
  EXPECT_EQ(E->RegList.Serialize(), First + First);
  EXPECT_EQ(CountIn(*E, "selected & Regions List has now  3 regions."), 1);
  EXPECT_EQ(CountIn(*E, "selected & Regions List has now  6 regions."), 1);
  // A pick that finds nothing leaves the list as it was.
  EXPECT_EQ(E->SelectRegionInArea(*Bor, 2, Words, Placement), nullptr);
  EXPECT_EQ(E->RegList.Serialize(), First + First);
  EXPECT_EQ(CountIn(*E, "SelectRegInArea, no region selected"), 1);

  // Squared levels 4, 1 and 1, scaled to 100, 25 and 25 copies in the list's order: each seed
  // draws what the bag of copies draws.
  const int32_t A = E->RegList.GetInt(0), B = E->RegList.GetInt(1), C = E->RegList.GetInt(2);
  auto CopiesOf = [](int32_t Region) { return Region == 43 ? 100.0 : 25.0; };
  std::set<int32_t> Drawn;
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
  }
  // Both weights are drawn; every draw is a candidate.
  EXPECT_TRUE(Drawn.count(43) == 1 && Drawn.count(44) == 1);
  for (const int32_t R : Drawn) EXPECT_TRUE(R == 32 || R == 43 || R == 44) << R;
  EXPECT_EQ(E->RegList.Count(), 3 * 62);
  EXPECT_EQ(Criticals(), 0) << AllLog();
}

}  // namespace
