// The faction's force accounting: replacement pools and needs, transport capacities and the
// supply passes, obsolete generations and upgrades, force counts, unit and element names.
#include <gtest/gtest.h>

#include "support_fixture.h"

#include "core/USettings.h"
#include "core/ZuProcUtils.h"
#include "database/UFactionDef.h"
#include "database/UMerchandise.h"
#include "forces/USubUnit.h"
#include "platform/UStringList.h"

using namespace factiontest;

namespace {

// Each test starts from one faction, built from index 0, whose definition lists AAA and AAB as
// native tags. A test that wants a model to count as the faction's own must give it one of those
// tags.
class ForceAccounting : public TSupportTest {
protected:
  void SetUp() override {
    TSupportTest::SetUp();
    A = AddFaction(0);
    Def()->NativeTag = "AAA|AAB";
  }
  // The faction hands out its definition as const. The cast lets a test edit that same object in
  // place, so the faction sees the change at its next call.
  TFactionDef* Def() { return const_cast<TFactionDef*>(A->GetFactionDef()); }
  TFaction* A = nullptr;
};

TEST_F(ForceAccounting, PoolsKeepTheirBoundsAndAreCountedByNonZeroCells) {
  // Writes and changes are both held to 0..999: 1500 is stored as 999, and 999 - 2000 = -1001 ends
  // as 0.
  A->SetRemplNumber("XX", 5, true, 1500);
  EXPECT_EQ(A->GetRemplNumber("XX", 5, true), 999);
  A->ChangeRemplNumber("XX", 5, true, -2000);
  EXPECT_EQ(A->GetRemplNumber("XX", 5, true), 0);
  EXPECT_EQ(A->CountRemplSlots(true), 0) << "an all-zero pool counts nothing";
  TStringList Out;
  ASSERT_TRUE(A->Serialize(Out));
  EXPECT_EQ(Out.Text().find("XX|"), std::string::npos) << "an all-zero pool is not written";

  EXPECT_EQ(A->GetRemplNumber("XX", 200, true), 0);
  A->SetRemplNumber("XX", -1, true, 3);
  // Families 200 and -1 lie outside the range. The read answers 0 and the write changes nothing,
  // and each leaves one log line naming the method and the family.
  EXPECT_EQ(CountLines({"TFaction.GetRemplNumber", "Erroneous model family:", "200"}), 1);
  EXPECT_EQ(CountLines({"TFaction.SetRemplNumber", "Erroneous model family:", "-1"}), 1);
  EXPECT_EQ(A->CountRemplSlots(true), 0);
}

TEST_F(ForceAccounting, EntriesCountNonZeroCellsInPoolAndFamilyOrder) {
  // The starting values differ from what the call must write, so a call that left them alone would
  // be noticed. With no entries, index 0 blanks the pool name and zeroes the family.
  std::string Pool = "untouched";
  int32_t Family = -7, Value = -7;
  A->GetRemplEntry(0, Pool, Family, Value, true);
  EXPECT_EQ(Pool, "");
  EXPECT_EQ(Family, 0);
  // Family 7 is entered before 3 on purpose: the entries must come out by family, not in the order
  // of writing.
  A->SetRemplNumber("A", 7, true, 2);
  A->SetRemplNumber("A", 3, true, 4);
  A->SetRemplNumber("B", 1, true, 9);
  // Index 5 lies past the three entries and answers the last one, B/1/9, while a negative index
  // leaves the outputs as they were.
  struct {
    int32_t N;
    const char* Pool;
    int32_t Family, Value;
  } const Cases[] = {{0, "A", 3, 4}, {1, "A", 7, 2}, {2, "B", 1, 9}, {5, "B", 1, 9}};
  for (const auto& C : Cases) {
    A->GetRemplEntry(C.N, Pool, Family, Value, true);
    EXPECT_EQ(Pool, C.Pool) << C.N;
    EXPECT_EQ(Family, C.Family) << C.N;
    EXPECT_EQ(Value, C.Value) << C.N;
  }
  Pool = "kept";
  A->GetRemplEntry(-1, Pool, Family, Value, true);
  EXPECT_EQ(Pool, "kept") << "a negative index touches nothing";
  EXPECT_EQ(A->CountRemplSlots(true), 3);
}

TEST_F(ForceAccounting, ShipsUseReplacementsOnlyUnderTheRule) {
  TKeep<bool> Rule(rulShipsUseRepl, false);
  TModel* Ship = Models->Get(3);
  Ship->NationTag = "AAA";
  // Family 95 follows the rule both ways, 99 uses replacements with the rule off, and 0 uses none
  // even with it on. Family 100 is tried only with the rule off.
  struct {
    int32_t Family;
    bool Rule, Uses;
  } const Cases[] = {{95, false, false}, {95, true, true}, {100, false, false}, {99, false, true}, {0, true, false}};
  for (const auto& C : Cases) {
    Ship->Family = C.Family;
    rulShipsUseRepl = C.Rule;
    EXPECT_EQ(A->ModelUsesRempls(Ship), C.Uses) << C.Family << " " << C.Rule;
  }
  // Family 99 has just passed without the rule, so a refusal here can only come from the tag.
  Ship->Family = 99;
  Ship->NationTag = "ZZZ";
  EXPECT_FALSE(A->ModelUsesRempls(Ship)) << "a tag foreign to the nation";
}

TEST_F(ForceAccounting, NeedsFollowTheDefinitionsAndTheCostIsKeptForTheTurn) {
  // Models 0, 1 and 4 get families 10, 11 and 14 and cost 100, 200 and 500 money.
  for (int32_t M : {0, 1, 4}) {
    Models->Get(M)->NationTag = "AAA";
    Models->Get(M)->Family = 10 + M;
    Models->Get(M)->Cost[astMoney] = 100 * (M + 1);
  }
  TGroup* G = AddStack(A, 0, "Army", {udBrigade, udDivision});
  A->CalcRemplNeeds();
  // The last argument picks the table: false reads the needs that CalcRemplNeeds has just worked
  // out, true the pools the other tests fill.
  EXPECT_EQ(A->GetRemplNumber("AAA", 10, false), 4) << "line infantry: 2 + 2";
  EXPECT_EQ(A->GetRemplNumber("AAA", 11, false), 3);
  EXPECT_EQ(A->GetRemplNumber("AAA", 14, false), 2);
  EXPECT_EQ(A->GetRemplNationTags(), "AAA|");

  TAssetVector Cost;
  A->GetRemplCost("AAA", 10, true, Cost);
  EXPECT_EQ(Cost[astMoney], 100);
  // Both changes would alter the answer: model 0 now costs 500, and one of its four elements
  // becomes model 4 of family 14, leaving family 10 one short. The remembered 100 must still come
  // back until ClearRemplCosts.
  Models->Get(0)->Cost[astMoney] = 500;
  G->Get(0)->Get(0)->ModelUID = 4;
  TAssetVector Again;
  A->GetRemplCost("AAA", 10, true, Again);
  EXPECT_EQ(Again, Cost) << "asked twice in a turn: the first answer";
  A->ClearRemplCosts();
  A->GetRemplCost("AAA", 10, true, Again);
  EXPECT_EQ(Again[astMoney], 500) << "one missing (500) and three present (500): both means 500";
}

TEST_F(ForceAccounting, AreaActorCostWithoutCities) {
  // Area 1 holds regions 0 and 1 without a city, so there is no cost for the inflation of 20 to
  // raise.
  SetArea(1, {0, 1});
  A->SetInflation(20);
  TAssetVector Cost;
  A->GetAreaActorCost(1, 5, Cost);
  EXPECT_EQ(Cost[astMoney], 0);
  EXPECT_EQ(Cost[astWSU], 0);
}

TEST_F(ForceAccounting, RailAndRiverCapacitiesAdmitStacksInOrder) {
  TKeep<bool> Rail(rulRailMove, true), River(rulRiverMove, true);
  TKeep<int32_t> RailStock(AssetMerchandiseUID[atRail], 40);
  TGroup* G[3];
  for (int32_t I = 0; I < 3; ++I) {
    G[I] = AddStack(A, I, "Stack " + std::to_string(I), {udBrigade});
    G[I]->SpecOrders.AddInt(20);
    // The weight is set by hand to give round sums against a capacity of 100: the first stack
    // leaves 40, the second takes it to -20, and the third finds nothing left and loses order 20.
    G[I]->WeightCache = 60;
  }
  A->SetRail(100);
  A->UpdateSpecOrderTotals();
  EXPECT_TRUE(G[0]->HasSpecOrder(20));
  EXPECT_TRUE(G[1]->HasSpecOrder(20)) << "admitted while some capacity is left";
  EXPECT_FALSE(G[2]->HasSpecOrder(20));
  // With true the balance keeps its sign, 100 - 120 = -20; with false it stops at 0.
  EXPECT_EQ(A->GetFreeRail(true), -20);
  EXPECT_EQ(A->GetFreeRail(false), 0);

  rulRailMove = false;
  EXPECT_EQ(A->GetRailCapacity(), -1);
  A->UpdateSpecOrderTotals();
  EXPECT_FALSE(G[0]->HasSpecOrder(20)) << "no rail move: every stack with weight loses it";
  EXPECT_FALSE(G[1]->HasSpecOrder(20));
}

TEST_F(ForceAccounting, SupplyPassesFollowTheStocksAndTheFreeRail) {
  TKeep<bool> Rail(rulRailMove, true);
  TKeep<int32_t> Iter(supNbIter, 4);
  TKeep<int32_t> RailStock(AssetMerchandiseUID[atRail], 40);
  AddStructure(A, 0, 2, "Depot");
  World->RegionCmns->Get(0)->SupplyStock = 60;
  World->RegionCmns->Get(0)->AmmoStock = 40;
  // The stocks are written straight into the region, so the faction's total is put back to -1
  // before the first cost is asked.
  A->SupplyStockTotal = -1;
  EXPECT_EQ(A->GetSupplyPassCost(true), 2);
  EXPECT_EQ(A->GetSupplyPassCost(false), 5);
  A->SetRail(7);
  A->UpdateSpecOrderTotals();
  // At 2 a pass, 7 rail pays for 3 passes with 1 left over, which stays under the 4 of supNbIter.
  EXPECT_EQ(A->GetRailSupplyPasses(), 3);
}

TEST_F(ForceAccounting, TransportAssetsNeedAFullLine) {
  EXPECT_EQ(A->GetRailAssetUnitUID(), 0);
  EXPECT_EQ(A->GetRiverAssetUnitUID(), 0);
  EXPECT_EQ(A->GetSupplyNetworkUnitUID(), 0);
  EXPECT_EQ(CountLines({"Incomplete informations:"}), 3);
  A->SetTransportAssetsUnitDef(1, 2, 0);
  // The subtype check reports but does not refuse: the error is logged once, and 1 and 2 still
  // read back below.
  EXPECT_EQ(CountLines({"TFaction.SetTransportAssetsUnitDef", "UnitDef must be of supply subtype"}), 1);
  EXPECT_EQ(A->GetRailAssetUnitUID(), 1);
  EXPECT_EQ(A->GetRiverAssetUnitUID(), 2);
  EXPECT_EQ(A->GetSupplyNetworkUnitUID(), 0);
}

TEST_F(ForceAccounting, GenerationsAndTheCurrentModel) {
  A->AddObsoleteModelGen("g1");
  A->AddObsoleteModelGen("g1");
  // A second adding of the same generation leaves one entry. The test for a generation minds the
  // case, and an empty name is not obsolete although the text begins with a separator.
  EXPECT_EQ(A->TextLine[60], "|g1");
  EXPECT_FALSE(A->IsObsoleteModelGen("G1"));
  EXPECT_FALSE(A->IsObsoleteModelGen(""));
  A->AddObsoleteStrucGen("s1");
  EXPECT_TRUE(A->IsObsoleteStrucGen("s1"));
  EXPECT_FALSE(A->IsObsoleteModelGen("s1"));

  TModel* M[3] = {Models->Get(0), Models->Get(1), Models->Get(4)};
  M[0]->Generation = "g1";
  M[1]->Generation = "g2";
  M[2]->Generation = "g3";
  // The upgrades form a chain 0 -> 1 -> 4. With g1 and g2 obsolete the search passes both and
  // stops at model 4.
  M[0]->TechUpg = 1;
  M[1]->TechUpg = 4;
  A->AddObsoleteModelGen("g2");
  EXPECT_EQ(A->GetCurrentModel(M[0]), M[2]);
  // Overwriting the text drops g1, so model 0 is current again and its upgrade is not followed.
  A->TextLine[60] = "g2";
  EXPECT_EQ(A->GetCurrentModel(M[0]), M[0]);
  // A chain that loops ends.
  M[2]->TechUpg = 0;
  // The chain now runs 0 -> 1 -> 4 -> 0 with every generation obsolete. The call must return some
  // model; which one is left open.
  A->TextLine[60] = "g1|g2|g3";
  EXPECT_NE(A->GetCurrentModel(M[0]), nullptr);
}

TEST_F(ForceAccounting, AUnitUpgradesOnlyWithMoreReplacementsThanElements) {
  TGroup* G = AddStack(A, 0, "Army", {udBrigade});
  TUnit* U = G->Get(0);
  EXPECT_TRUE(A->CanUpgradeUnit(U)) << "nothing to upgrade";
  TModel* Old = Models->Get(0);
  Old->Family = 12;
  Old->NationTag = "AAA";
  Old->Generation = "old";
  Old->TechUpg = 4;
  A->AddObsoleteModelGen("old");
  // The pool must exceed the number of elements, so 2 replacements for 2 elements are too few and
  // 3 are enough.
  A->SetRemplNumber("AAA", 12, true, 2);
  EXPECT_FALSE(A->CanUpgradeUnit(U)) << "two elements of family 12, two replacements";
  A->SetRemplNumber("AAA", 12, true, 3);
  EXPECT_TRUE(A->CanUpgradeUnit(U));
}

TEST_F(ForceAccounting, CountsAndPowerByDomain) {
  A->CalcPowerValues();
  EXPECT_EQ(A->LandAirPower + A->DomainPower[0] + A->DomainPower[1] + A->DomainPower[2], 0);
  EXPECT_EQ(A->CountLandElements(false) + A->CountNavalElements(false), 0);
  AddStack(A, 0, "Army", {udHQ, udBrigade});
  AddStack(A, 1, "Fleet", {udSquadron});
  EXPECT_EQ(A->CountLandElements(false), 5);
  EXPECT_EQ(A->CountLandElements(true), 4) << "the leader left out";
  EXPECT_EQ(A->CountNavalElements(true), 2);
  // Only the two squadron elements are of model 3, so the family count leaves out the five on
  // land.
  Models->Get(3)->Family = 95;
  TCodeSet Families;
  Families.set(95);
  EXPECT_EQ(A->CountGroupElements(Families), 2);

  Models->Get(0)->Domain = domAir;  // the brigade's first model flies
  A->CalcPowerValues();
  const int32_t Air = A->DomainPower[domAir];
  EXPECT_GT(Air, 0);
  EXPECT_EQ(A->LandAirPower, A->DomainPower[domLand] + Air);
}

TEST_F(ForceAccounting, UnitNamesFromTheListThenNumbered) {
  SetArea(5, {0});
  // Groups are parted by the byte A7, and each begins with an area number. Alpha, from the group
  // of area 5, comes first, then Bravo from the -1 group, and only then a numbered name.
  ListUnitDefs->Get(udBrigade)->ArmyNames = "5|Alpha\xA7-1|Bravo";
  ListUnitDefs->Get(udBrigade)->Area = 5;
  std::string Name;
  A->MakeUnitName(ListUnitDefs->Get(udBrigade), Name);
  EXPECT_EQ(Name, "Alpha");
  AddStack(A, 0, "One", {})->CreateUnit(udBrigade, -2, "Alpha", 4);
  A->MakeUnitName(ListUnitDefs->Get(udBrigade), Name);
  EXPECT_EQ(Name, "Bravo");
  AddStack(A, 0, "Two", {})->CreateUnit(udBrigade, -2, "Bravo", 4);
  A->MakeUnitName(ListUnitDefs->Get(udBrigade), Name);
  EXPECT_EQ(Name, "I. Brigade");
  EXPECT_TRUE(A->IsUnitNameUsed("Bravo"));
  // MakeUnitName only proposes: a name counts as used once a unit bears it.
  EXPECT_FALSE(A->IsUnitNameUsed("I. Brigade"));

  for (const char* N : {"I. Division", "II. Division", "III. Division"})
    AddStack(A, 1, N, {})->CreateUnit(udDivision, -2, N, 4);
  // Three Roman numbers are taken, so Roman numbering goes on with IV. Arabic numbering finds no
  // "1. Division" and begins at 1.
  struct {
    int32_t Numbering;
    const char* Name;
  } const Cases[] = {{0, "IV. Division"}, {1, "1. Division"}};
  for (const auto& C : Cases) {
    Def()->UnitNumbering = C.Numbering;
    A->MakeUnitName(ListUnitDefs->Get(udDivision), Name);
    EXPECT_EQ(Name, C.Name);
  }
  Models->Get(0)->Family = 11;
  A->MakeUnitName(ListUnitDefs->Get(udDivision), Name);
  EXPECT_EQ(Name, "Division") << "family 11 keeps the bare name";
}

TEST_F(ForceAccounting, LargeCombinationNameAndTags) {
  Def()->LargeCombiName = "First Corps|Second Corps";
  // Both listed names are now borne by units, so no name is left and the answer is empty.
  AddStack(A, 0, "S", {})->CreateUnit(udBrigade, -2, "First Corps", 4);
  AddStack(A, 0, "T", {})->CreateUnit(udBrigade, -2, "Second Corps", 4);
  EXPECT_EQ(A->GetCombiUnitName(3), "");
  EXPECT_TRUE(A->IsNativeTag("AAB"));
  EXPECT_FALSE(A->IsNativeTag("ZZZ"));
  EXPECT_FALSE(A->IsExtraTag("AAA"));
}

TEST_F(ForceAccounting, ElementNamesSkipEmptyAndUsedEntries) {
  TModel* M = Models->Get(1);
  M->CustomNames.Clear();
  ReadCustomNames(" | Bess|Bess|Anne", M->CustomNames, {"test"});
  std::string Name = "before";
  A->MakeElementName(M, -1, Name);
  EXPECT_EQ(Name, "Bess");
  TGroup* G = AddStack(A, 0, "S", {udBrigade});
  // The name sits on an element of model 0 while M is model 1, so names in use are looked up
  // across models. Both entries of Bess fall away and Anne is next.
  G->Get(0)->Get(0)->Name = "Bess";
  A->MakeElementName(M, -1, Name);
  EXPECT_EQ(Name, "Anne");
}

TEST_F(ForceAccounting, RomanNumbersPastTheRangeStayDefined) {
  // Thousands are written as repeated M without an upper bound, so 10000 gives ten letters.
  EXPECT_EQ(IntToRoman(4000).substr(0, 4), "MMMM");
  EXPECT_EQ(IntToRoman(10000).size(), 10u);
}

}  // namespace
