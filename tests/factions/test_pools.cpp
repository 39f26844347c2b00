// Faction variables, redeployments, automatic raise, the unit force pool and its costs, the
// unit raise check, the structure pool, the structure build check and the build costs.
#include <gtest/gtest.h>

#include "support_fixture.h"

#include "core/USettings.h"
#include "database/UMerchandise.h"
#include "database/UStrucDef.h"
#include "regions/URegionCommon.h"

using namespace factiontest;

namespace {

// Adds to the support fixture the structure definitions that the structure pool, railroad and
// build cost tests share. The tests of variables, redeployments, automatic raise and units do
// without them, and the raise check adds a single mill of its own.
class Pools : public TSupportTest {
protected:
  // Structure definitions: 3 harbor (family 2), 4 railroad level 1, 5 railroad level 2,
  // 6 costly mill (family 7), 7 upgraded mill (family 7), 8 second mill of family 7.
  void AddStrucDefs() {
    // R is taken by value, so the caller may go on changing its own record. The UIDs must continue
    // from the definitions already in the list, because tests fetch by position: StrucDefs->Get(6)
    // has to be the mill with UID 6.
    auto Add = [](TStrucDefStruc R) { StrucDefs->Add(std::make_unique<TStrucDef>(R)); };
    TStrucDefStruc H;
    H.UID = 3;
    H.Kind = skHarbor;
    H.Family = 2;
    H.IsHarbor = 1;
    H.Name = "Harbor";
    Add(H);
    // L = 1 gives UID 4 and kind 21, L = 2 gives UID 5 and kind 22. Family and name are the same
    // for both; the kind and the attribute tag tell the levels apart.
    for (int32_t L : {1, 2}) {
      TStrucDefStruc R;
      R.UID = 3 + L;
      R.Kind = 20 + L;
      R.Family = 3;
      R.IsExclusive = 0;
      R.Attributes = L == 1 ? "*Railroad1*" : "*Railroad2*";
      R.Name = "Railroad";
      Add(R);
    }
    for (int32_t I = 0; I < 3; ++I) {
      TStrucDefStruc M;
      M.UID = 6 + I;
      M.Kind = 30 + I;
      M.Family = 7;
      M.IsExclusive = 0;
      // UID 7 costs 250 and the other two mills 100. UID 6 upgrades to UID 7, so this pair
      // supplies the two prices for the upgrade cost test.
      M.BuildCost[astMoney] = I == 1 ? 250 : 100;
      M.BuildCost[astDay] = 10;
      M.UpgradeTo1 = I == 0 ? 7 : -1;
      M.Name = "Mill";
      Add(M);
    }
  }
};

}  // namespace

// "XXX" addresses all variables together: reading it gives their sum, and adding to it spreads the
// delta in proportion to the present values. Gold 2 and Iron 3 make 5, so a delta of 10 gives Gold
// 4 more and Iron 6 more.
TEST_F(Pools, FactionVariables) {
  TFaction* A = AddFaction(0);
  A->AddFacVar("War", -3);
  EXPECT_EQ(A->GetFacVar("War"), -3) << "a new line takes even a negative delta";
  A->AddFacVar("War", 1);
  EXPECT_EQ(A->FacVars.Count(), 0) << "-2: the line goes";
  A->AddFacVar("Gold", 2);
  A->AddFacVar("Iron", 3);
  EXPECT_EQ(A->GetFacVar("XXX"), 5);
  A->AddFacVar("XXX", 10);
  EXPECT_EQ(A->GetFacVar("Gold"), 6);
  EXPECT_EQ(A->GetFacVar("Iron"), 9);
  std::string Keys;
  A->GetFacVarKeys(Keys);
  EXPECT_EQ(Keys, "Gold|Iron|");
  EXPECT_EQ(A->GetFacVar("None"), 0);
  auto Back = Read(Write(*A));
  ASSERT_TRUE(Back);
  EXPECT_EQ(Back->GetFacVar("Iron"), 9);
}

// Each case is an option value with the maximum for a human and for a computer faction. The
// computer faction gets at least 3 in every case, and 7, which is outside 1 to 3, gives the same
// as 0.
TEST_F(Pools, Redeployments) {
  TFaction* Human = AddFaction(0);
  TFaction* Computer = AddFaction(1);
  Computer->AILevel = 2;
  const struct {
    int32_t Option, Human, Computer;
  } Cases[] = {{1, 1, 3}, {2, 3, 3}, {3, 3, 6}, {0, 0, 3}, {7, 0, 3}};
  for (const auto& C : Cases) {
    TKeep<int32_t> Keep(Redeployment, C.Option);
    EXPECT_EQ(Human->GetMaxRedeployments(), C.Human) << C.Option;
    EXPECT_EQ(Computer->GetMaxRedeployments(), C.Computer) << C.Option;
  }
  TKeep<int32_t> Keep(Redeployment, 3);
  // Slot 29 counts the redeployments already used: 3 allowed less 2 leaves 1.
  Human->IntLine[29] = 2;
  EXPECT_EQ(Human->GetRedeploymentsLeft(), 1);
}

TEST_F(Pools, AutomaticRaise) {
  TFaction* A = AddFaction(0);
  A->SetAutoRaise(3, 4, 50);
  // Key 1 has no entry yet, so the change creates one from the deltas, maximum 2 and dismiss 10.
  // It must survive the removal of key 3 below and the round trip through text.
  A->ChgAutoRaise(1, 2, 10);
  EXPECT_EQ(A->GetAutoRaiseMax(3), 4);
  EXPECT_EQ(A->GetAutoRaiseDismiss(3), 50);
  A->ChgAutoRaise(3, -1, 5);
  EXPECT_EQ(A->GetAutoRaiseMax(3), 3);
  EXPECT_EQ(A->GetAutoRaiseDismiss(3), 55);
  A->ChgAutoRaise(3, -4, 0);
  EXPECT_EQ(A->GetAutoRaiseMax(3), 0) << "below 0: the entry goes";
  EXPECT_EQ(A->GetAutoRaiseDismiss(1), 10);
  auto Back = Read(Write(*A));
  ASSERT_TRUE(Back);
  EXPECT_EQ(Back->GetAutoRaiseMax(1), 2);
  EXPECT_EQ(Back->GetAutoRaiseDismiss(1), 10);
}

TEST_F(Pools, ForcePoolSizeAndTransfers) {
  TFaction* A = AddFaction(0);
  A->UnitPools.Add(udBrigade, 10);
  EXPECT_EQ(A->GetUnitPoolSize(udBrigade), 10);
  // Modifier kind 163 works as a percentage on the pool: 10 plus 10 percent is 11. GetUnitPoolSize
  // applies it, while UnitPools.GetValue further down shows the bare entry, 10 and not 11.
  A->FacMods.FillKind(163, 10);
  EXPECT_EQ(A->GetUnitPoolSize(udBrigade), 11);
  A->UnitPools.SetValue(udBrigade, 2000, false, false);
  EXPECT_EQ(A->GetUnitPoolSize(udBrigade), 999);
  EXPECT_EQ(A->GetUnitPoolSize(udDivision), 0);
  A->UnitPools.SetValue(udBrigade, 10, false, false);
  EXPECT_TRUE(A->TransferUnitPool(udBrigade, udDivision, 4));
  EXPECT_EQ(A->UnitPools.GetValue(udBrigade), 6);
  EXPECT_EQ(A->UnitPools.GetValue(udDivision), 4);
  // A count of -1 moves all that is left, here 6, so the division entry becomes 4 + 6 = 10. An
  // entry that reaches 0 is removed, which is why ContainsKey turns false.
  EXPECT_TRUE(A->TransferUnitPool(udBrigade, udDivision, -1));
  EXPECT_FALSE(A->UnitPools.ContainsKey(udBrigade));
  EXPECT_EQ(A->UnitPools.GetValue(udDivision), 10);
  EXPECT_FALSE(A->TransferUnitPool(udBrigade, udDivision, 3)) << "nothing to take";
  A->AddUnitPool(udDivision, -10);
  EXPECT_FALSE(A->UnitPools.ContainsKey(udDivision));
}

TEST_F(Pools, AvailableDefinitionsCountTheFactionsUnits) {
  TFaction* A = AddFaction(0);
  A->UnitPools.Add(udBrigade, 3);
  A->UnitPools.Add(udSquadron, 1);
  // Two of three brigades and the one squadron are in the field, leaving 1 and 0. A definition
  // with nothing left is omitted from the list, not listed with 0.
  AddStack(A, 0, "Army", {udBrigade, udBrigade});
  AddStack(A, 1, "Fleet", {udSquadron});
  EXPECT_EQ(A->GetUnitTypeCount(udBrigade, true), 2);
  auto Back = ReadWorld(WriteWorld(*World));
  EXPECT_EQ(Back->Factions->Get(0)->GetUnitTypeCount(udBrigade, false), 2) << "counted when read";
  EXPECT_EQ(Back->Factions->Get(0)->GetUnitTypeCount(udSquadron, false), 1);
  GameWorld = World.get();
  TDoubleList L;
  A->GetAvailableUnitDefs(L);
  ASSERT_EQ(L.Count(), 1) << "the squadron's pool is used up";
  EXPECT_EQ(L.GetValue(udBrigade), 1);
  int32_t Land = 0, Other = 0;
  A->GetForcePoolUsage(Land, Other);
  EXPECT_EQ(Land, 0) << "support units only";
  // Usage is a percentage of fielded units against those still left in the pool, 100 * 2 / 1 =
  // 200, so it can exceed 100. Support units are not counted, so the flag must go first.
  Models->Get(0)->IsSupport = false;
  A->GetForcePoolUsage(Land, Other);
  EXPECT_EQ(Land, 200) << "two units for one left";
  EXPECT_EQ(Other, 0);
}

TEST_F(Pools, UnitCosts) {
  TFaction* A = AddFaction(0);
  const int32_t Days[] = {5, 8, 8};
  // Read before the loop, since the new models are addressed as First, First + 1 and First + 2.
  int32_t First = Models->Count();
  for (int32_t I = 0; I < 3; ++I) {
    TModel* M = AddModel("Costly " + std::to_string(I), 0, 2, 10);
    M->Cost[astMoney] = 10 * (I + 1);
    M->Cost[astDay] = Days[I];
  }
  // Each pair is a model and how many of it the unit has. The number multiplies money, giving 90,
  // but not the days, where the maximum of 5, 8 and 8 counts.
  AddDef("Three", {{First, 1}, {First + 1, 1}, {First + 2, 2}});
  TAssetVector C;
  A->GetUnitDefCost(ListUnitDefs->Count() - 1, C);
  EXPECT_EQ(C[astDay], 8) << "the longest, not the sum";
  EXPECT_EQ(C[astMoney], 10 + 20 + 2 * 30);
}

// The check returns the code of the first stage that fails, or 0 when the unit can be raised. The
// steps clear one obstacle at a time, so their order matters: region 0 has no owner from the
// start, yet the block state is reported first.
TEST_F(Pools, RaiseCheckStageCodes) {
  SetTerrain(4, 3);
  TFaction* A = AddFaction(0);
  A->UnitPools.Add(udBrigade, 5);
  EXPECT_EQ(A->CheckUnitBuildRegion(0, udDivision), 1) << "no pool";
  EXPECT_EQ(A->CheckUnitBuildRegion(4, udBrigade), 2) << "water";
  World->RegionCmns->Get(0)->BlockState = 2;
  EXPECT_EQ(A->CheckUnitBuildRegion(0, udBrigade), 3);
  World->RegionCmns->Get(0)->BlockState = 0;
  EXPECT_EQ(A->CheckUnitBuildRegion(0, udBrigade), 4) << "not the owner";
  TRegion* V = A->Regions.Fetch(0, true);
  V->Control = 100;
  V->SetLoyalty(100);
  Refresh();
  World->RegionCmns->Get(0)->Owner = A;
  // Rule 0 asks for a city; rule 9 for a structure of "*BuildUnitType1_2*" of at least 2.
  ListUnitDefs->Get(udBrigade)->RaiseRule = 0;
  EXPECT_EQ(A->CheckUnitBuildRegion(0, udBrigade), 10);
  AddStructure(A, 0, 0, "Capital City");
  EXPECT_EQ(A->CheckUnitBuildRegion(0, udBrigade), 0);
  ListUnitDefs->Get(udBrigade)->RaiseRule = 9;
  EXPECT_EQ(A->CheckUnitBuildRegion(0, udBrigade), 17);
  // The number after the tag must reach 2, and a tag without a number falls short. A tag for
  // another type does not help even with 5, while a later item in a "|" list is found. The capital
  // uses definition 0, so changing that definition is enough.
  const struct {
    const char* Attributes;
    int32_t Code;
  } Cases[] = {{"*BuildUnitType1_2*", 17}, {"*BuildUnitType1_2* 1", 17}, {"*BuildUnitType1_2* 2", 0},
               {"*BuildUnitType1_1* 5", 17}, {"X|*BuildUnitType1_2* 3", 0}};
  for (const auto& C : Cases) {
    StrucDefs->Get(0)->Attributes = C.Attributes;
    EXPECT_EQ(A->CheckUnitBuildRegion(0, udBrigade), C.Code) << C.Attributes;
  }
  StrucDefs->Get(0)->Attributes.clear();
  // Rule 2 asks for a depot (structure kind 3) or war-supply production, rule 3 for a harbour
  // as well; a production site (kind 4) is no depot.
  TStrucDefStruc Mill;
  Mill.UID = StrucDefs->Count();
  Mill.Kind = skProdSite;
  Mill.IsExclusive = 0;
  Mill.Name = "Mill";
  StrucDefs->Add(std::make_unique<TStrucDef>(Mill));
  AddStructure(A, 0, Mill.UID, "Mill");
  ListUnitDefs->Get(udBrigade)->RaiseRule = 2;
  EXPECT_EQ(A->CheckUnitBuildRegion(0, udBrigade), 15);
  ListUnitDefs->Get(udBrigade)->RaiseRule = 3;
  EXPECT_EQ(A->CheckUnitBuildRegion(0, udBrigade), 16);
  AddStructure(A, 0, 2, "Depot");
  EXPECT_EQ(A->CheckUnitBuildRegion(0, udBrigade), 16) << "no harbour";
  ListUnitDefs->Get(udBrigade)->RaiseRule = 2;
  EXPECT_EQ(A->CheckUnitBuildRegion(0, udBrigade), 0);
}

TEST_F(Pools, StructurePoolAndCounts) {
  AddStrucDefs();
  TFaction* A = AddFaction(0);
  A->StructurePool.Add(6, 2);
  A->StructurePool.Add(8, 1);
  // The argument is a definition UID, not a family number: 7 here and 6 below both name mills of
  // family 7. The entries 2 and 1 make 3.
  EXPECT_EQ(A->GetStrucPoolOfFamily(7), 3) << "the family's entries together";
  // R % 2 builds definitions 6, 7 and 6. That is 2 of the exact definition and 3 of the family,
  // which uses up the pool of 3.
  for (int32_t R : {0, 1, 2}) AddStructure(A, R, 6 + R % 2, "Mill");
  EXPECT_EQ(A->CountStructures(6, false, true), 2);
  EXPECT_EQ(A->CountStructures(6, true, false), 3);
  EXPECT_EQ(A->GetStrucsLeft(6), 0);
  SetTerrain(5, 3);
  EXPECT_EQ(A->CheckStrucBuildRegion(3, 6), 1) << "the family pool is used up";
  // 2 + 997 = 999, and at that size the three standing mills are no longer subtracted.
  A->StructurePool.SetValue(8, 997, false, false);
  EXPECT_EQ(A->GetStrucPoolOfFamily(6), 999);
  EXPECT_EQ(A->GetStrucsLeft(6), 999) << "unlimited";
  EXPECT_TRUE(A->TransferStrucPool(8, 3, 5));
  EXPECT_EQ(A->GetStrucPoolEntry(3), 5);
  EXPECT_EQ(A->CheckStrucBuildRegion(3, 3), 20) << "a harbor inland, before the block state";
  World->RegionCmns->Get(3)->BlockState = 2;
  EXPECT_EQ(A->CheckStrucBuildRegion(3, 3), 20);
  EXPECT_EQ(A->CheckStrucBuildRegion(3, 6), 3);
}

TEST_F(Pools, RailroadsFollowTheTransportLevel) {
  AddStrucDefs();
  TFaction* A = AddFaction(0);
  // A pool of 999 and full control keep the earlier stages from refusing, so the codes depend on
  // the transport level. Level 1 track is refused from level 3 on; level 2 track is accepted at
  // exactly 3.
  A->StructurePool.Add(4, 999);
  A->StructurePool.Add(5, 999);
  A->Regions.Fetch(3, true)->Control = 100;
  Refresh();
  TRegionCmn* C = World->RegionCmns->Get(3);
  const struct {
    int32_t Level, Railroad1, Railroad2;
  } Cases[] = {{0, 0, 27}, {2, 0, 27}, {3, 27, 0}, {4, 27, 27}, {131, 27, 27}};
  for (const auto& K : Cases) {
    C->TransportLvl = K.Level;
    EXPECT_EQ(A->CheckStrucBuildRegion(3, 4), K.Railroad1) << K.Level;
    EXPECT_EQ(A->CheckStrucBuildRegion(3, 5), K.Railroad2) << K.Level;
  }
}

TEST_F(Pools, BuildAndUpgradeCosts) {
  AddStrucDefs();
  TFaction* A = AddFaction(0);
  TAssetVector C;
  A->GetStrucBuildCost(6, C);
  EXPECT_EQ(C, StrucDefs->Get(6)->BuildCost) << "scales of 100 leave the cost untouched";
  // Kind 200 raises money and days by half, kind 201 then halves the days alone: 100 becomes 150,
  // and 10 days become 15, then 7.5, rounded to 8.
  A->FacMods.FillKind(200, 50);
  A->FacMods.FillKind(201, -50);
  A->GetStrucBuildCost(6, C);
  EXPECT_EQ(C[astMoney], 150);
  EXPECT_EQ(C[astDay], 8) << "15 days by the first scale, then halved";
  A->FacMods.Clear();
  TDoubleList L;
  A->GetStrucUpgradeTo1Cost(6, L);
  const int32_t Money = SlotMerchandiseUID(astMoney);
  // The list is keyed by merchandise UID, so the amount can be looked up only if the money slot
  // has one.
  if (Money >= 0) {
    EXPECT_EQ(L.GetValue(Money), 200) << "250 less half of 100";
  }
  // Definition 6 sets no second upgrade target. L is reused, so the call must also clear what the
  // first upgrade left in it.
  A->GetStrucUpgradeTo2Cost(6, L);
  EXPECT_EQ(L.Count(), 0);
}
