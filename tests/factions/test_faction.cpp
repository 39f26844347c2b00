// The factions as the economy reads them: look-up by UID, organisation kind, sold entries of
// an area trimmed to the production.
#include "tests/support/TestEnv.h"
#include "factions/UFaction.h"

namespace {

class FactionTest : public qortest::TQorTest {};

TEST_F(FactionTest, LookUpAndKind) {
  TFactions L;
  auto F = std::make_unique<TFaction>();
  F->UID = 1000003;
  F->Attributes.Organization = 3;
  L.Add(std::move(F));
  EXPECT_EQ(L.GetFactionByUID(1000003, true)->GetFactionKind(), 3);
  EXPECT_EQ(L.GetFactionByUID(5, false), nullptr);
  EXPECT_EQ(Criticals(), 0);
  EXPECT_EQ(L.GetFactionByUID(5, true), nullptr);
  EXPECT_EQ(CountLines({"[Critical ]", "TFactions.GetFactionByUID", "The faction of UID", "5",
                        "was not found"}),
            1);
  EXPECT_THROW(L.Get(1), EListError);
}

TEST_F(FactionTest, SoldEntriesOfAnAreaTrimmedToTheProduction) {
  TFaction F;
  F.SoldResources.FromText("2|50|1|-1|10|0|5&3|20|1|-1|6|0|5&2|9|2|-1|10|0|5&4|8|1|-1|6|0|5&");
  F.Production.FromText("2|30|1|-1|10|0|5&4|100|1|-1|6|0|5&");
  F.Resources.Add(3, 50);  // the stock counts only in the capital's trade area
  TEcoResourceRefs List;
  F.GetSoldResList(List, 1, false, true, false);
  EXPECT_EQ(List.size(), 3u);
  F.GetSoldResList(List, 1, true, true, false);
  ASSERT_EQ(List.size(), 2u);  // no coal is produced in the area: its entry goes
  EXPECT_EQ(List[0]->Amount, 8);  // listed from the last entry to the first
  EXPECT_EQ(List[1]->Amount, 30);
  EXPECT_EQ(F.SoldResources.Count(), 3);
  F.GetSoldResList(List, 2, false, false, false);  // appended
  EXPECT_EQ(List.size(), 3u);
  TArea A, B;
  F.AdjacentTradeAreas.push_back(&A);
  EXPECT_TRUE(F.HoldsTradeArea(&A));
  EXPECT_FALSE(F.HoldsTradeArea(&B));
}

}  // namespace
