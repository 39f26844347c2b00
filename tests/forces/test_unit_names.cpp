// Unit names and images, and the model change of elements.
#include <gtest/gtest.h>

#include "forces_fixture.h"

#include "core/UFileParser.h"
#include "core/ULocalize.h"
#include "database/UFactionDef.h"
#include "forces/USubUnit.h"
#include "forces/UUnit.h"

using namespace forcestest;

namespace {

class UnitNames : public TForcesTest {
protected:
  void SetUp() override {
    TForcesTest::SetUp();
    SetLocalText("strHQUnitNameAppend", std::string(PlaceholderMarker) + " headquarters");
    SetLocalText("strCombinedUnitWithLeader", std::string(PlaceholderMarker) + " commanding");
  }
  void TearDown() override {
    ClearLocalTexts();
    TForcesTest::TearDown();
  }
};

}  // namespace

TEST_F(UnitNames, ALoneLeaderShowsTheUnitsName) {
  TGroup* G = NewStack(Faction, "Staff");
  TUnit* U = NewUnit(G, 3, "General Smith");
  U->Get(0)->Name = "John Smith";
  U->SetName("General Jones");
  EXPECT_EQ(U->GetName(), "General Jones");
  // The element keeps its own name, saved the same whether or not the name was asked for.
  TStringList L;
  ASSERT_TRUE(U->Serialize(L));
  EXPECT_EQ(U->Get(0)->Name, "John Smith");
  EXPECT_NE(L.Text().find("  John Smith"), std::string::npos) << L.Text();
}

TEST_F(UnitNames, AUnitWithoutElementsAnswersItsName) {
  TUnitStruc S;
  InitUnitStruc(S);
  S.UnitType = 1;
  S.Name = "Empty";
  S.FactionUID = Faction->UID;
  S.StartSubSpace = 12;
  TUnit U(S);
  U.CombinedUnits = "0|A|1|B&";
  EXPECT_EQ(U.GetName(), "Empty");
  EXPECT_EQ(U.GetShortName(), "Empty");
}

TEST_F(UnitNames, UnlinkedHeadquartersAreMarkedOnce) {
  Models->Get(2)->Family = 0;
  TModel* HQ = AddModel("Staff", 0, 2, 10);
  HQ->Family = 12;
  HQ->IsSupport = true;
  AddDef("HQ Division", {{HQ->UID, 1}});
  const int32_t Def = ListUnitDefs->Count() - 1;
  TGroup* G = NewStack(Faction, "Army");
  const struct {
    const char* Base;
    const char* Shown;
  } Cases[] = {{"1st Army", "1st Army headquarters"}, {"1st Army HQ", "1st Army HQ"},
               {"QG de la 1re armée", "QG de la 1re armée"}, {"hq of the guard", "hq of the guard headquarters"}};
  for (const auto& C : Cases) {
    TUnit* U = NewUnit(G, Def, C.Base);
    U->SetName(C.Base);
    EXPECT_EQ(U->GetName(), C.Shown) << C.Base;
    U->GHQLink = "GHQ";
    EXPECT_EQ(U->GetName(), C.Base) << "a linked headquarters shows its own name";
  }
}

TEST_F(UnitNames, ShortNames) {
  TGroup* G = NewStack(Faction, "Army");
  TUnit* U = NewUnit(G, 0, "The Very Long Brigade Name");
  EXPECT_EQ(U->GetShortName(), "The Very Long Bri") << "17 characters of the display name";
  U->ShortName = "VLB";
  EXPECT_EQ(U->GetShortName(), "VLB");
  ListUnitDefs->Get(0)->ShortName = "Bde";
  U->ShortName.clear();
  EXPECT_EQ(U->GetShortName(), "Bde");
  Models->Get(2)->ShortName = "Smith";
  TUnit* L = NewUnit(G, 1, "Staff");
  EXPECT_EQ(L->GetShortName(), "Smith") << "a unit with a leader: its leader's short name";
}

TEST_F(UnitNames, ImageSuffixOfTheMostNumerousModel) {
  TModel* A = AddModel("Twelve", 0, 2, 10);
  TModel* B = AddModel("Seven", 0, 2, 10);
  A->Portrait = "port_twelve";
  B->Portrait = "seven";
  // Model B has the lower UID here only when built first: order the two counts by UID.
  AddDef("Mixed", {{A->UID, 3}, {B->UID, 3}});
  TGroup* G = NewStack(Faction, "Army");
  TUnit* U = NewUnit(G, ListUnitDefs->Count() - 1, "Mixed");
  EXPECT_EQ(U->GetImageSuffix(), "_twelve") << "equal counts: the lower model UID";
  EXPECT_EQ(U->GetUnitImageName(), "Unit_twelve");
  EXPECT_EQ(U->GetArmyImageName(), "Army_twelve");
  U->Get(0)->ModelUID = B->UID;
  U->ImageSuffix.clear();
  EXPECT_EQ(U->GetImageSuffix(), "seven") << "four against two; no \"_\": the whole portrait";
  ListUnitDefs->Get(U->UnitType)->Bitmap = "Custom";
  EXPECT_EQ(U->GetUnitImageName(), "Custom");
  EXPECT_EQ(U->GetImageSuffix(), "Custom");
}

TEST_F(UnitNames, ModelChange) {
  TGroup* G = NewStack(Faction, "Army");
  TUnit* U = NewUnit(G, 0, "Brigade");
  TSubUnit* E = U->Get(0);
  E->Name = "Own Name";
  E->Hits = 7;
  const int32_t Last = Models->Count() - 1;
  E->ChangeModelType(Last, false);
  EXPECT_EQ(E->ModelUID, Last);
  EXPECT_EQ(E->Name, "Own Name");
  EXPECT_EQ(E->Hits, 7);
  EXPECT_EQ(E->MaxHits(), Models->Get(Last)->Hits);
  E->ChangeModelType(4, true);
  EXPECT_EQ(E->Name, "Hussars");
  for (int32_t Bad : {-1, Models->Count()}) {
    E->ChangeModelType(Bad, true);
    EXPECT_EQ(E->ModelUID, 4) << Bad;
  }
  EXPECT_EQ(Errors(), 2);
  // The technology chain: 0 -> 5 -> 4; only generation "G1" is obsolete for the faction.
  Models->Get(0)->TechUpg = 5;
  Models->Get(5)->TechUpg = 4;
  Models->Get(5)->Generation = "G1";
  Models->Get(4)->Generation = "G2";
  Faction->TextLine[60] = "G1|";
  E->ChangeModelType(0, false);
  E->TechUpgradeLastGen(true);
  EXPECT_EQ(E->ModelUID, 4) << "one step always, then on while the generation is obsolete";
  EXPECT_EQ(E->Name, "Hussars");
  Faction->TextLine[60].clear();
  E->ChangeModelType(0, false);
  E->TechUpgradeLastGen(false);
  EXPECT_EQ(E->ModelUID, 5) << "one step only";
  E->ChangeModelType(1, false);
  E->TechUpgradeLastGen(true);
  EXPECT_EQ(E->ModelUID, 1) << "no chain: the model stays";
  EXPECT_EQ(E->Name, "Field Guns");
}
