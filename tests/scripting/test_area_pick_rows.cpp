// The area pick's filters over Borvia's area (3) of the sample map, each set up where it
// decides: operating harbours (weighed by harbour or by war-supply production), victory-point
// cities, held objectives, wild land without a city; and the nation tag of the largest stack.
#include <algorithm>
#include <set>
#include <sstream>

#include "core/UGlobProcCalendar.h"
#include "database/UArea.h"
#include "database/UModel.h"
#include "database/URegionDefs.h"
#include "database/UTerrainDef.h"
#include "database/UUnitDef.h"
#include "tests/scripting/selections_fixture.h"
#include "tests/support/DefBuilders.h"

namespace {

using scripttest::Selections;

class AreaPickRows : public Selections {
protected:
  void SetUp() override {
    Selections::SetUp();
    Bor = Faction("BOR");
    ASSERT_TRUE(Bor);
    // Borvia's capital (43) and a second city of its own in the same area (44).
    AddCity(*Bor, 44, 1);
  }
  // The regions of the pick's list as a set.
  std::set<int32_t> Listed() const {
    std::set<int32_t> S;
    for (int32_t I = 0; I < E->RegList.Count(); ++I) S.insert(E->RegList.GetInt(I));
    return S;
  }
  // The regions drawn by the pick over many seeds.
  std::set<int32_t> DrawnOver(const std::string& Params, int32_t Seeds) {
    std::set<int32_t> Drawn;
    for (int32_t Seed = 1; Seed <= Seeds; ++Seed) {
      RandSeed = static_cast<uint32_t>(Seed) * 7919u;
      E->FactionSel = Bor;
      E->RegList.Clear();
      Act({"SelRegFromArea = " + Params});
      if (E->RegionSel()) Drawn.insert(E->RegionSel()->UID);
    }
    return Drawn;
  }
  void Pick(const std::string& Params) {
    E->FactionSel = Bor;
    E->RegList.Clear();
    Act({"SelRegFromArea = " + Params});
  }
  TFaction* Bor = nullptr;
};

TEST_F(AreaPickRows, OperatingHarboursWeighByHarbourOrByWarSupplyProduction) {
  // Two coastal cities of Borvia's on the strait, with harbours of levels 2 and 1, beside the
  // sample's own harbour of Portvell (32, level 1); its inland cities (43, 44) have no harbour
  // and are no candidates.
  for (const auto& [Region, Level] : {std::pair<int32_t, int32_t>{41, 2}, {50, 1}}) {
    AddCity(*Bor, Region, 1);
    AddStructure(*Bor, Region, scripttest::sdHarbour, Level);
  }
  Pick("3;OpenHarbor");
  ASSERT_EQ(Listed(), (std::set<int32_t>{32, 41, 50})) << "the harbours operate on the open strait";
  ASSERT_NE(E->RegionSel(), nullptr);
  // By harbour level: 2 against 1 (100 and 50 copies), squared 100 and 25: all are drawn.
  EXPECT_EQ(DrawnOver("3;OpenHarbor;Squared", 200), (std::set<int32_t>{32, 41, 50}));
  // By war-supply production: the same candidates, each weighing at least 1.
  Pick("3;OpenHarborWSU");
  EXPECT_EQ(Listed(), (std::set<int32_t>{32, 41, 50}));
  ASSERT_NE(E->RegionSel(), nullptr);
  EXPECT_TRUE(E->RegionSel()->UID == 32 || E->RegionSel()->UID == 41 || E->RegionSel()->UID == 50);
  // Filters that leave no candidate: nothing selected, and the line says so.
  Pick("3;OpenHarborWSU;OwnedVPCities;WildTerrains");
  EXPECT_EQ(E->RegionSel(), nullptr);
  EXPECT_GE(CountIn(*E, "SelectRegInArea, no region selected"), 1);
  EXPECT_EQ(Criticals(), 0) << AllLog();
}

TEST_F(AreaPickRows, VictoryPointCitiesAndHeldObjectives) {
  const TArea& A = *Areas->Get(3);
  // Victory points only in the second city: it alone is listed.
  for (int32_t I = 0; I < A.Count(); ++I) G->RegionCmns->Get(A.GetInt(I))->VP = 0;
  G->RegionCmns->Get(44)->VP = 5;
  Pick("3;OwnedVPCities");
  EXPECT_EQ(Listed(), (std::set<int32_t>{44}));
  ASSERT_NE(E->RegionSel(), nullptr);
  EXPECT_EQ(E->RegionSel()->UID, 44);
  // None left: nothing selected.
  G->RegionCmns->Get(44)->VP = 0;
  Pick("3;OwnedVPCities");
  EXPECT_EQ(E->RegionSel(), nullptr);

  // Objectives: the faction's held ones, weighed by their values (10 squared against 1: the
  // capital's share scales to 1 copy in 101, still drawn over enough seeds).
  Bor->Objectives.Clear();
  Bor->SetObjective(43, 1);
  Bor->SetObjective(44, 10);
  Pick("3;OwnedObjCities");
  EXPECT_EQ(Listed(), (std::set<int32_t>{43, 44}));
  EXPECT_EQ(DrawnOver("3;OwnedObjCities", 200), (std::set<int32_t>{43, 44}));
  // A region that is no objective any more leaves the list.
  Bor->SetObjective(44, 0);
  Pick("3;OwnedObjCities");
  EXPECT_EQ(Listed(), (std::set<int32_t>{43}));
  EXPECT_EQ(Criticals(), 0) << AllLog();
}

TEST_F(AreaPickRows, WildTerrainsAreTheAreasLandWithoutACityOnWildGround) {
  const TArea& A = *Areas->Get(3);
  std::set<int32_t> Expected;
  for (int32_t I = 0; I < A.Count(); ++I) {
    const int32_t R = A.GetInt(I);
    const TRegionDef* D = GetRegionDefs()->Get(R);
    const TTerrainDef* T = D ? D->GetTerrainDef() : nullptr;
    if (GetRegionDefs()->IsLand(R) && G->RegionCmns->Get(R)->BlockState == 0 && !G->RegionCmns->GetCity(R) && T &&
        T->IsWildTerrain())
      Expected.insert(R);
  }
  Pick("3;WildTerrains");
  EXPECT_EQ(Listed(), Expected);
  if (Expected.empty()) {
    EXPECT_EQ(E->RegionSel(), nullptr);
  } else {
    ASSERT_NE(E->RegionSel(), nullptr);
    EXPECT_TRUE(Expected.count(E->RegionSel()->UID));
  }
  // A city on wild ground takes the region out.
  if (!Expected.empty()) {
    AddCity(*Bor, *Expected.begin(), 1);
    Pick("3;WildTerrains");
    EXPECT_EQ(Listed().count(*Expected.begin()), 0u);
  }
}

TEST_F(AreaPickRows, TheLargestStackOfATagKeepsStacksHalfOfThatTagRoundedDown) {
  TFaction* Ard = Faction("ARD");
  // Two models of a nation no sample model has, and one of another.
  TModel* Mine = qortest::AddModel("Tagged", 0, 4, 50);
  Mine->NationTag = "XYZ";
  TModel* Other = qortest::AddModel("Untagged", 0, 4, 50);
  Other->NationTag = "ABC";
  qortest::AddDef("Two tagged", {{Mine->UID, 2}});
  const int32_t TwoTagged = ListUnitDefs->Count() - 1;
  qortest::AddDef("Three others", {{Other->UID, 3}});
  const int32_t ThreeOthers = ListUnitDefs->Count() - 1;
  qortest::AddDef("Four others", {{Other->UID, 4}});
  const int32_t FourOthers = ListUnitDefs->Count() - 1;
  auto Stack = [&](std::initializer_list<int32_t> Defs) {
    TGroup* S = Ard->CreateGroup(Ard->Regions.Fetch(14, true), uidNew, "Tag test", -1, 0, false, 0, 1);
    for (int32_t D : Defs) {
      TUnit* U = S->CreateUnit(D, uidNew, "Tag unit", updNone);
      EXPECT_TRUE(U && U->FillFromUnitDef(-1, 100, 100, 0));
    }
    S->Update(updMove);
    return S;
  };
  // Five elements, two of the tag: two is half of five rounded down, the stack stays in.
  TGroup* Kept = Stack({TwoTagged, ThreeOthers});
  ASSERT_EQ(Kept->GetSubUnitCount(), 5);
  E->FactionSel = Ard;
  EXPECT_EQ(Act({"SelMostNumGroup = RestrictToThisTag XYZ"}), 0);
  EXPECT_EQ(E->GroupSel(), Kept);
  // Six elements, two of the tag: below half, left out; the five-element stack is chosen.
  TGroup* Dropped = Stack({TwoTagged, FourOthers});
  ASSERT_EQ(Dropped->GetSubUnitCount(), 6);
  EXPECT_EQ(Act({"SelMostNumGroup = RestrictToThisTag XYZ"}), 0);
  EXPECT_EQ(E->GroupSel(), Kept);
  EXPECT_EQ(Criticals(), 0) << AllLog();
}

}  // namespace
