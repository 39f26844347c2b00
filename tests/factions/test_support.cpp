// The faction's military and command support: exploration, crossings cut by hostile ships,
// supply-trace regions, values by transport level, garrisons, the national objectives' texts,
// HQ and combined-unit slots, leaders to promote, first losses of leader lines.
#include <gtest/gtest.h>

#include "support_fixture.h"

#include "core/ULocalize.h"
#include "core/USettings.h"
#include "database/UFactionDef.h"

using namespace factiontest;

namespace {

// Checks what a faction answers about exploration, crossings, supply, garrisons, headquarters,
// leaders and stocks. Each test sets up a small world through the fixture's helpers, often by
// writing a raw text line or a modifier, and then reads the result back through the faction's own
// methods. Several answers are kept after the first reading, so the order of steps matters: a
// change to the world shows only after a refresh, a recalculation or a stale mark. Rules are
// global variables, so a test changes them under a TKeep guard.
class Support : public TSupportTest {};

}  // namespace

TEST_F(Support, ExplorationFollowsItsTextLine) {
  TFaction* F = AddFaction(0);
  // One character per region, starting at region 0. The text covers four of the ten regions on
  // purpose, so that regions 4 to 9 test the case beyond its end.
  F->TextLine[37] = "1010";
  {
    // With the rule at 0 the text is not consulted: regions 1 and 3, marked 0, and those beyond
    // the text read as explored too.
    TKeep<int32_t> Rule(rulExploration, 0);
    for (int32_t R = 0; R < 10; ++R) EXPECT_TRUE(F->IsRegionExplored(R)) << R;
  }
  TKeep<int32_t> Rule(rulExploration, 1);
  EXPECT_TRUE(F->IsRegionExplored(0));
  EXPECT_FALSE(F->IsRegionExplored(1));
  EXPECT_TRUE(F->IsRegionExplored(2));
  EXPECT_FALSE(F->IsRegionExplored(9));   // beyond the text: unexplored
  EXPECT_TRUE(F->IsRegionExplored(10));   // beyond the map: explored
  F->SetRegionExplored(1);                // the cache follows the text
  EXPECT_TRUE(F->IsRegionExplored(1));
  F->SetRegionExplored(7);                // beyond the text: nothing changes
  EXPECT_EQ(F->TextLine[37], "1110");
  F->SetRegionUnexplored(0);
  EXPECT_FALSE(F->IsRegionExplored(0));
  EXPECT_EQ(F->TextLine[37], "0110");
  // The reset writes one character for each region of the map, so region 9, which the short text
  // left unexplored, now reads as explored.
  F->ResetExploration();
  EXPECT_EQ(F->TextLine[37], std::string(10, '1'));
  EXPECT_TRUE(F->IsRegionExplored(9));
}

TEST_F(Support, ACrossingIsCutByHostileShipsForTheWholeTurn) {
  // Land regions 0 and 1 across a strait (crossing 18), sea region 2 next to both.
  SetTerrain(2, 3);
  Link(0, 1, 18);
  Link(0, 2, -1);
  Link(1, 2, -1);
  TFaction* A = AddFaction(0);
  TFaction* B = AddFaction(1);
  A->AlterRelationship("BBB", -50, false);
  AddStack(B, 2, "Raiders", {udSquadron, udSquadron, udSquadron});
  Refresh();
  // Chance Min(3 x 23, 90) = 69; the draw is (turn x 1 x 2 x 3) mod 100 + 1.
  const struct {
    int32_t Turn;
    bool Blocked;
  } Cases[] = {{1, true}, {11, true}, {12, false}, {-11, true}, {0, true}, {16, false}};
  // Turn 1 draws 6 + 1 = 7 and turn 11 draws 67, both within 69, so the crossing is cut. Turn 12
  // draws 73 and turn 16 draws 97, so it stays open. Turn 0 draws 1; a negative turn must give a
  // usable draw as well.
  for (const auto& C : Cases) {
    World->TurnNumber = C.Turn;
    EXPECT_EQ(A->IsCrossingBlocked(0, 1), C.Blocked) << C.Turn;
    // The draw depends on the turn and the regions, not on a running random generator, so asking
    // twice in a turn cannot give two answers.
    EXPECT_EQ(A->IsCrossingBlocked(0, 1), C.Blocked) << "the same draw again";
  }
  // Turn 11 is one on which A is blocked. The refusals below therefore come from the condition
  // each one changes, not from a lucky draw.
  World->TurnNumber = 11;
  EXPECT_FALSE(B->IsCrossingBlocked(0, 1)) << "its own ships cut nothing";
  EXPECT_FALSE(A->IsCrossingBlocked(0, 2)) << "no crossing";
  Link(0, 1, 19);
  EXPECT_FALSE(A->IsCrossingBlocked(0, 1)) << "a crossing that cannot be cut";
  // With the crossing back at 18, the relationship is the only difference from the blocked case.
  Link(0, 1, 18);
  A->AlterRelationship("BBB", 0, false);
  EXPECT_FALSE(A->IsCrossingBlocked(0, 1)) << "ships of a neutral";
}

TEST_F(Support, SupplyTraceRegions) {
  SetTerrain(5, 3);
  TFaction* A = AddFaction(0);
  A->Regions.Fetch(5, true)->Control = 0;
  // The values 20 and 25 enclose the control a land region needs: 20 is too little, 25 is enough.
  A->Regions.Fetch(1, true)->Control = 20;
  A->Regions.Fetch(2, true)->Control = 25;
  Refresh();
  A->CalcSupplyTraceRegions();
  EXPECT_TRUE(A->IsTraceRegion(5)) << "a quiet sea region, whatever its control";
  EXPECT_FALSE(A->IsTraceRegion(1));
  EXPECT_TRUE(A->IsTraceRegion(2));
  EXPECT_FALSE(A->IsTraceRegion(3)) << "no view";
  EXPECT_FALSE(A->IsTraceRegion(-1));
}

TEST_F(Support, TransportLevelValues) {
  TFaction* A = AddFaction(0);
  // Indexed by transport level. The values do not rise throughout: level 5 gives 35, less than the
  // 60 of level 4.
  const int32_t Defaults[] = {15, 25, 30, 50, 60, 35};
  for (int32_t L = 0; L <= 5; ++L) EXPECT_EQ(A->GetTransportLevelValue(L), Defaults[L]) << L;
  EXPECT_EQ(A->GetTransportLevelValue(6), 0);
  EXPECT_EQ(A->GetTransportLevelValue(-1), 0);
  // The modifier replaces the level's default instead of adding to it: level 4 goes from 60 to 12,
  // not to 72.
  A->FacMods.FillKind(173, 12);
  EXPECT_EQ(A->GetTransportLevelValue(4), 12);
}

TEST_F(Support, GarrisonsAreRecordsOfTheirTextLine) {
  SetArea(5, {3, 4});
  SetArea(6, {7});
  TFaction* A = AddFaction(0);
  A->TextLine[27] = "6|2|1|10|Gar1|Gar2|Gar3|Gar4&";
  A->ClearGarrisonInfos();
  // The call passes the chance before the defence value, but the record stores them the other way
  // round: 30, 12 becomes 12|30. Each record ends with an ampersand.
  A->AddGarrisonInfo(5, -1, 30, 12);
  EXPECT_EQ(A->TextLine[27], "5|-1|12|30|Gar1|Gar2|Gar3|Gar4&");
  // Neither -5 is a value the look-up gives here, so an output it failed to write would show.
  int32_t Chance = -5, Def = -5;
  // Region 4 belongs to area 5. Without the strict flag, a record with filter -1 serves a request
  // for filter 2.
  A->GetGarrisonInfo(4, 2, false, Chance, Def);
  EXPECT_EQ(Def, 12);
  EXPECT_EQ(Chance, 30);
  // A look-up that finds nothing still writes both outputs, -1 and 0, so the 12 and 30 of the
  // previous call do not linger.
  A->GetGarrisonInfo(4, 2, true, Chance, Def);
  EXPECT_EQ(Def, -1) << "a filter of -1 does not match a needed filter";
  EXPECT_EQ(Chance, 0);
  A->AddGarrisonInfo(6, 2, 10, 1);
  A->GetGarrisonInfo(7, 2, true, Chance, Def);
  EXPECT_EQ(Def, 1);
  A->GetGarrisonInfo(7, 3, false, Chance, Def);
  EXPECT_EQ(Def, -1) << "another filter";
  A->AddGarrisonInfo(5, 1, 40, 2);  // replaces the record of area 5, appended last
  EXPECT_EQ(A->TextLine[27], "6|2|1|10|Gar1|Gar2|Gar3|Gar4&5|1|2|40|Gar1|Gar2|Gar3|Gar4&");
  // The records travel in the faction record unchanged.
  auto Back = Read(Write(*A));
  ASSERT_TRUE(Back);
  EXPECT_EQ(Back->TextLine[27], A->TextLine[27]);
  A->GetGarrisonInfo(0, 2, false, Chance, Def);
  EXPECT_EQ(Def, -1) << "a region of no garrison area";
}

TEST_F(Support, NationalObjectivesAreLocalizedTexts) {
  TFaction* A = AddFaction(0);
  // Only the first and the last key get a text. The list has nine entries all the same, with key N
  // at index N - 1.
  TFileParser::AddAlias("strNationalObjective1", "Found a colony");
  TFileParser::AddAlias("strNationalObjective9", "Keep the peace");
  TStringList L;
  A->GetNationalObjectives(L);
  ASSERT_EQ(L.Count(), 9);
  EXPECT_EQ(L[0], "Found a colony");
  EXPECT_EQ(L[8], "Keep the peace");
  EXPECT_EQ(L[3], "strNationalObjective4") << "a text the module does not give shows its key";
  int32_t X = 0, Y = 0;
  TFaction::GetIndustryWindowLayout(X, Y);
  // One number checks both outputs: 78 and 83 give 7883.
  EXPECT_EQ(X * 100 + Y, 7883);
  TFaction::GetIndustryWindowLayout2(X, Y);
  EXPECT_EQ(X * 100 + Y, 3250);
}

TEST_F(Support, DefaultTransactions) {
  // Made with the faction's members.
  TFaction* A = AddFaction(0);
  ASSERT_EQ(A->DefaultTransactions[0].Count(), 2);
  EXPECT_EQ(A->DefaultTransactions[0][0], "0|0|0|0|0|0|0|0|0|0|0|PH1|PH2|PH3|PH4");
  A->BuildDefaultTransactions();
  ASSERT_EQ(A->DefaultTransactions[0].Count(), 2);
  EXPECT_EQ(A->DefaultTransactions[0][1], "1|0|0|0|0|0|0|0|0|0|0|PH1|PH2|PH3|PH4");
  EXPECT_EQ(A->DefaultTransactions[2][0], "3|0|0|0|0|0|0|0|0|0|0|PH1|PH2|PH3|PH4");
  A->BuildDefaultTransactions();
  EXPECT_EQ(A->DefaultTransactions[1].Count(), 2) << "built again, not added to";
}

TEST_F(Support, HQLimitsAndCombinedUnitSlots) {
  TFaction* A = AddFaction(0);
  const struct {
    const char* Text;
    int32_t HQ, GHQ;
  } Cases[] = {{"4|2", 4, 2}, {"4", 9999, 9999}, {"", 9999, 9999}, {"4|2|1", 9999, 9999}, {"x|2", 0, 2}};
  // The limits count only when the line has exactly two fields; with one, three or none both are
  // 9999, in effect unlimited. A field that is no number reads as 0 and leaves the other one
  // valid.
  for (const auto& C : Cases) {
    A->TextLine[47] = C.Text;
    EXPECT_EQ(A->GetHQLimit(true), C.HQ) << C.Text;
    EXPECT_EQ(A->GetHQLimit(false), C.GHQ) << C.Text;
  }
  A->TextLine[47] = "4|2";
  AddStack(A, 0, "Staff", {udHQ, udBrigade});
  EXPECT_EQ(A->GetFreeHQSlots(true), 4) << "a stack under no GHQ takes no HQ slot";
  EXPECT_EQ(A->GetFreeHQSlots(false), 2);

  TKeep<bool> Combi(rulCombi, true);
  // Types count from 1, so type 1 reads the first field. Type 4 lies beyond the text and gets 0,
  // as the unreadable third field does.
  A->TextLine[26] = "2|3|x";
  EXPECT_EQ(A->GetMaxCombiUnits(1), 2);
  EXPECT_EQ(A->GetMaxCombiUnits(2), 3);
  EXPECT_EQ(A->GetMaxCombiUnits(3), 0) << "not an integer";
  EXPECT_EQ(A->GetMaxCombiUnits(4), 0);
  rulCombi = false;
  EXPECT_EQ(A->GetMaxCombiUnits(2), 0);
  EXPECT_EQ(A->GetFreeCombiUnits(2), 0);
}

TEST_F(Support, TheMostSeniorLeaderIsPromoted) {
  TFaction* A = AddFaction(0);
  // The most senior leader is added neither first nor last, so a search that merely took either
  // end of the list would fail. A lower Seniority number means more senior.
  for (int32_t S : {7, 3, 5}) {
    TModel* M = AddModel("General " + std::to_string(S), 0, 1, 10);
    M->LeaderRank = 2;
    M->LandLeader = true;
    M->Seniority = S;
    M->NationTag = "AAA";
    AddDef("Leader " + std::to_string(S), {{M->UID, 1}});
    // The definition just added is the last in the list, hence Count() - 1.
    AddStack(A, S, "Staff " + std::to_string(S), {ListUnitDefs->Count() - 1});
  }
  TSubUnit* L = A->GetLeaderToPromote("AAA", 2, 0, nullptr);
  ASSERT_TRUE(L);
  EXPECT_EQ(L->GetSeniority(), 3);
  TIntList Exclude;
  Exclude.AddInt(L->UID);
  TSubUnit* Next = A->GetLeaderToPromote("AAA", 2, 0, &Exclude);
  ASSERT_TRUE(Next);
  EXPECT_EQ(Next->GetSeniority(), 5);
  EXPECT_FALSE(A->GetLeaderToPromote("aaa", 2, 0, nullptr)) << "nation tags compare with case";
  EXPECT_FALSE(A->GetLeaderToPromote("AAA", 1, 0, nullptr));
  EXPECT_FALSE(A->GetLeaderToPromote("AAA", 2, 2, nullptr)) << "none leads ships";
}

TEST_F(Support, TheFirstLossOfALeaderLineIsKept) {
  TFaction* A = AddFaction(0);
  TGroup* G = AddStack(A, 0, "Army", {udHQ, udBrigade});
  World->TurnNumber = 12;
  A->NoteModelLoss(G->Get(0));
  World->TurnNumber = 15;
  // A second loss in the same model line must leave turn 12 in place, not overwrite it with 15.
  A->NoteModelLoss(G->Get(0));
  ASSERT_EQ(A->ModelLosses.Count(), 1);
  EXPECT_EQ(A->ModelLosses.GetValue(2), 12) << "keyed by the leader's model line";
  A->NoteModelLoss(G->Get(1));
  A->NoteModelLoss(nullptr);
  EXPECT_EQ(A->ModelLosses.Count(), 1) << "a unit without leader records nothing";
}

TEST_F(Support, CommandValuesWithoutCommanders) {
  TFaction* A = AddFaction(0);
  SetArea(0, {0, 1});
  EXPECT_EQ(A->GetCICAbiMod(0, 3), 0);
  EXPECT_EQ(A->GetCICAbiMod(0, 99), 0);
  A->BuildCICAbiMods();
  EXPECT_EQ(A->AbiMods.Count(), 0);
  EXPECT_EQ(A->GetAreaCommander(0), nullptr);
  {
    TKeep<int32_t> Coeff(ldrOutOfChainCmdCoeff, 100);
    // The 4 is put in by hand, so a rebuild of the list would show. At a coefficient of 100 the
    // update leaves the list alone.
    A->AvailableGHQs.AddInt(4);
    A->UpdateAvailableGHQs();
    ASSERT_EQ(A->AvailableGHQs.Count(), 1) << "left as it was";
    EXPECT_EQ(A->AvailableGHQs.GetInt(0), 4);
  }
  const struct {
    int32_t Rule, Min, Max;
  } Bounds[] = {{0, -150, 75}, {1, -100, 100}, {2, -50, 125}, {3, -1000, 1000}, {9, -1000, 1000}};
  // The guard takes no new value here; it holds the old rule while the loop assigns its own. Rules
  // 3 and 9 share the widest bounds.
  TKeep<int32_t> Entry(rulForeignEntry);
  for (const auto& B : Bounds) {
    rulForeignEntry = B.Rule;
    EXPECT_EQ(A->GetForeignEntryMin(), B.Min) << B.Rule;
    EXPECT_EQ(A->GetForeignEntryCap(), B.Max) << B.Rule;
  }
}

TEST_F(Support, RailLinksNeedRailRegionsAndALink) {
  TFaction* A = AddFaction(0);
  for (int32_t R : {0, 1, 2}) A->Regions.Fetch(R, true)->Control = 30;
  Refresh();
  // Levels 3 and 4 count as railway, level 2 does not. The link from 1 to 2 exists from the start,
  // so only the level of region 2 decides that pair.
  for (int32_t R : {0, 1}) World->RegionCmns->Get(R)->TransportLvl = 3;
  World->RegionCmns->Get(2)->TransportLvl = 2;
  RegionDefs->Get(0)->TransLinks.Add(1, 1);
  RegionDefs->Get(1)->TransLinks.Add(2, 1);
  EXPECT_TRUE(A->IsRailLink(0, 1));
  EXPECT_FALSE(A->IsRailLink(1, 0)) << "the link value of the first region towards the second";
  EXPECT_FALSE(A->IsRailLink(1, 2)) << "no railway in region 2";
  World->RegionCmns->Get(2)->TransportLvl = 4;
  EXPECT_FALSE(A->IsRailLink(1, 2)) << "the rail regions are kept once built";
  // IsRailLink reads a set built at its first use. Code that changes TransportLvl must have the
  // set rebuilt, or the old answer stands.
  A->CalcRailRegions();
  EXPECT_TRUE(A->IsRailLink(1, 2));
}

TEST_F(Support, TheaterConcealmentWithoutLeaders) {
  SetArea(0, {0, 1});
  SetArea(1, {2});
  auto T = std::make_unique<TTheaters>();
  T->Add(Areas->Get(0));
  T->Add(Areas->Get(1));
  ModuleData().SetTheaters(std::move(T));
  TFaction* A = AddFaction(0);
  A->CalcTheaterConcealment();
  ASSERT_EQ(A->TheaterConcealment.size(), 2u);
  EXPECT_EQ(A->TheaterConcealment[1], (std::array<int32_t, 7>{}));
  // The table is filled at this point, so the second calculation has to empty it, not merely skip
  // the work.
  Defs->Get(0)->IsMajor = false;
  A->CalcTheaterConcealment();
  EXPECT_TRUE(A->TheaterConcealment.empty()) << "a minor faction keeps none";
  // The theaters sit in the shared module data and are taken out again, so that later tests do not
  // find them.
  ModuleData().SetTheaters(nullptr);
}

TEST_F(Support, DiplomatsAndStockTotals) {
  TFaction* A = AddFaction(0);
  A->FacMods.FillKind(154, 150);
  A->FacMods.FillKind(155, 30);  // (150 + 30 x 5) / 100 = 3 with the neutral ruler rating
  A->FacMods.FillKind(153, 10);
  EXPECT_EQ(A->GetDiplomatsCap(), 10);
  EXPECT_EQ(A->GetDiplomatsGain(), 3);
  // The gain of 3 would pass the cap of 2 with no diplomats in stock, so 2 - 0 = 2 remains.
  A->FacMods.FillKind(153, 2);
  EXPECT_EQ(A->GetDiplomatsGain(), 2) << "limited by the cap less the stock";
  A->FacMods.FillKind(153, 0);
  EXPECT_EQ(A->GetDiplomatsGain(), 0);

  AddStructure(A, 0, 0, "Town");
  AddStructure(A, 1, 1, "Fort");
  A->Regions.Fetch(2, true)->Control = 50;  // a view without structures
  // The stocks are 10, 20 and 30. Region 1 is blocked at first and region 2 has no structures, so
  // only the 10 of region 0 counts. Once the block is lifted and the total recomputed, it is 10 +
  // 20 = 30.
  for (int32_t R : {0, 1, 2}) World->RegionCmns->Get(R)->SetSupplyStock(10 * (R + 1));
  World->RegionCmns->Get(1)->SetAmmoStock(7);
  World->RegionCmns->Get(1)->BlockState = 2;
  EXPECT_EQ(A->GetSupplyStockTotal(), 10);
  EXPECT_EQ(A->GetAmmoStockTotal(), 0);
  World->RegionCmns->Get(1)->BlockState = 0;
  EXPECT_EQ(A->GetSupplyStockTotal(), 10) << "kept until marked stale";
  // A total of -1 marks the stock sums as stale. This one mark serves both: the next reading of
  // the supplies also renews the ammunition total, from 0 to 7.
  A->SupplyStockTotal = -1;
  EXPECT_EQ(A->GetSupplyStockTotal(), 30);
  EXPECT_EQ(A->GetAmmoStockTotal(), 7) << "recomputed together";
}

TEST_F(Support, BestLeaderAndAreaCommander) {
  TFaction* A = AddFaction(0);
  std::vector<TGroup*> Stacks;
  // The third leader has the best seniority, 1, but a lower rank. He would win if seniority were
  // compared before rank.
  const int32_t Ranks[] = {2, 2, 1}, Seniorities[] = {7, 3, 1};
  for (int32_t I = 0; I < 3; ++I) {
    TModel* M = AddModel("Leader " + std::to_string(I), 0, 1, 10);
    M->LeaderRank = Ranks[I];
    M->LandLeader = true;
    M->Seniority = Seniorities[I];
    AddDef("Leader " + std::to_string(I), {{M->UID, 1}});
    Stacks.push_back(AddStack(A, 3 + 2 * I, "Staff", {ListUnitDefs->Count() - 1}));
  }
  // Turns a missing leader into -1, so that a failed search fails the comparison instead of
  // reading through a null pointer.
  const auto SeniorityOf = [](TSubUnit* L) { return L ? L->GetSeniority() : -1; };
  EXPECT_EQ(SeniorityOf(A->GetBestLeader(nullptr, 0, false, false)), 3) << "higher rank, then seniority";
  EXPECT_EQ(A->GetBestLeader(Stacks[1]->Get(0)->Get(0), 0, false, false), nullptr)
      << "none prevails over the best itself";
  // The other two outrank this leader, so the empty result comes from asking for ships, not from a
  // lack of better leaders.
  EXPECT_EQ(A->GetBestLeader(Stacks[2]->Get(0)->Get(0), 2, false, false), nullptr) << "none leads ships";
  Stacks[1]->Get(0)->FixType = 1;
  EXPECT_EQ(SeniorityOf(A->GetBestLeader(nullptr, 0, false, false)), 7) << "fixed units are passed over";
  Stacks[1]->Get(0)->FixType = 0;
  // Area 0 holds all three leaders, area 1 only the one of rank 1 in region 7, who commands there
  // for want of a better one. Area 2 is not set up.
  SetArea(0, {3, 5, 7});
  SetArea(1, {7});
  Refresh();
  EXPECT_EQ(SeniorityOf(A->GetAreaCommander(0)), 3);
  EXPECT_EQ(SeniorityOf(A->GetAreaCommander(1)), 1);
  EXPECT_EQ(A->GetAreaCommander(2), nullptr);
}
