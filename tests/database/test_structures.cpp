// Structure definitions: loading of the sample module, kinds and their conflicts, building
// costs and builders, productions, resource inputs and outputs, attributes, the special-order
// and city look-ups and the reports of bad files.
#include <gtest/gtest.h>

#include <string>

#include "core/USettings.h"
#include "core/ZuProcUtils.h"
#include "database/UStrucDef.h"
#include "tests/database/defs_fixture.h"

namespace {

class StrucDefsTest : public defstest::TDefsTest {
protected:
  // Writes a structure file into the folder "Structures" of the test folder.
  void Str(const std::string& Name, const std::string& Body) { Write("Structures", Name, Body); }
  std::string Folder() const { return TDefsTest::Folder("Structures"); }
  // A complete, valid file body for UID, with Extra lines added.
  static std::string Body(int32_t UID, const std::string& Extra) {
    return "UID = " + std::to_string(UID) + "\nName = S" + std::to_string(UID) +
           "\nBitmap = b.png\nz = 1\n" + Extra;
  }
  // The minimum a module needs besides its own structures: one fort and one depot.
  void FortAndDepot(int32_t FortUID, int32_t DepotUID) {
    Str("fort.str", Body(FortUID, "Kind = 1\n"));
    Str("depot.str", Body(DepotUID, "Kind = 3\n"));
  }
};

TEST_F(StrucDefsTest, SampleModuleLoadsInUIDOrderWithoutReports) {
  TStrucDefs L(std::string(QOR_SOURCE_DIR) + "/data/MXB/GameData/Structures");
  ASSERT_EQ(L.Count(), 8);
  for (int32_t I = 0; I < L.Count(); ++I) EXPECT_EQ(L.Get(I)->UID, I);
  EXPECT_TRUE(LogLineHas({"(Reporting)", "TStrucDefs.LoadFromFile", " 8  StrucDef loaded, out of ",
                          " 8  StrucDef files."}));
  EXPECT_EQ(CountInLog("[Critical ]"), 0) << LogText();
  EXPECT_EQ(CountInLog("[Error    ]"), 0) << LogText();
  EXPECT_EQ(L.Description, "Structures Definitions");

  const int32_t Kinds[] = {skHarbor, skFort, skCity, skDepot, skProdSite,
                           skProdSite, skProdSite, skVarious};
  for (int32_t I = 0; I < 8; ++I) EXPECT_EQ(L.Get(I)->Kind, Kinds[I]) << I;
  EXPECT_EQ(L.GetCity(), L.Get(2));
  EXPECT_EQ(L.GetSpecOpStruc(soBuildFort), L.Get(1));
  EXPECT_EQ(L.GetSpecOpStruc(soBuildDepot), L.Get(3));
  EXPECT_EQ(L.GetByAttribute("*Railroad1*"), L.Get(7));

  // The factory: a duplicable production site with costs, inputs, outputs and a changed output.
  TStrucDef* F = L.Get(4);
  EXPECT_TRUE(F->IsProdSite);
  EXPECT_FALSE(F->IsExclusive);
  EXPECT_TRUE(F->CanDuplicate);
  EXPECT_TRUE(F->PillagerCanCapture);
  EXPECT_EQ(F->BuildCost[astMoney], 60);
  EXPECT_EQ(F->BuildCost[astCapital], 40);
  EXPECT_EQ(F->BuildCost[astSteel], 20);
  EXPECT_EQ(F->BuildCost[astDay], 60);
  EXPECT_EQ(F->Inputs[astSteel], 2);
  EXPECT_EQ(F->Inputs[astCoal], 1);
  EXPECT_EQ(F->Outputs[astGoods], 3);
  EXPECT_EQ(F->Outputs[astWSU], 1);
  EXPECT_EQ(F->UpgradeTo1, 6);
  ASSERT_EQ(F->ChangeOutputMap.Count(), 1);
  EXPECT_EQ(F->ChangeOutputMap.GetValue(4), 6);
  EXPECT_EQ(F->ChangeOutputThird.GetInt(0), 1);

  // The harbour: exclusive, levels, builders, production and recovery.
  TStrucDef* H = L.Get(0);
  EXPECT_TRUE(H->IsHarbor);
  EXPECT_TRUE(H->IsExclusive);
  EXPECT_FALSE(H->CanDuplicate);
  EXPECT_EQ(H->MaxLevel, 5);
  EXPECT_EQ(H->Layer, 3);
  EXPECT_TRUE(H->NeedsBuilderElements());
  EXPECT_EQ(H->GetBuilderElementCount(), 2);
  EXPECT_TRUE(H->RecovUseLevel);
  EXPECT_EQ(H->SupplyProd, 2);
  EXPECT_EQ(H->Outputs[astVP], 1);
  EXPECT_EQ(H->PopReplacements[0], 50);

  // The city: population classes and defaults of absent keys.
  TStrucDef* C = L.Get(2);
  EXPECT_EQ(C->PopClasses[1], 40);
  EXPECT_EQ(C->MaxLevel, 10);
  EXPECT_EQ(C->RplMinLevel, 1);
  EXPECT_EQ(C->Outputs[astConscript], 2);
  EXPECT_FALSE(C->NeedsBuilderElements());
  EXPECT_EQ(C->BuilderSubType[0], -1);
  EXPECT_EQ(C->BuilderAmount[0], 999);
}

// Kind resolution: the kind key, the six kind keys and exclusivity.
TEST_F(StrucDefsTest, KindsAndExclusivity) {
  FortAndDepot(5, 6);
  Str("a.str", Body(0, "IsFort = 1\nIsCity = 1\n"));                  // conflict, no Kind
  Str("b.str", Body(1, "Kind = 7\n"));                                // unknown kind
  Str("c.str", Body(2, "Kind = 2\nIsExclusive = 0\nCanDuplicate = 1\n"));  // city
  Str("d.str", Body(3, "Kind = 4\nIsExclusive = 0\nCanDuplicate = 1\nPillagerCanCapture = 0\n"));
  Str("e.str", Body(4, "KindOfThing = 4\nIsDepot = 1\n"));            // a line beginning "Kind"
  TStrucDefs L(Folder());
  ASSERT_EQ(L.Count(), 7);

  TStrucDef* A = L.Get(0);
  EXPECT_TRUE(A->IsFort);
  EXPECT_TRUE(A->IsCity);
  EXPECT_TRUE(A->IsExclusive);
  EXPECT_EQ(A->Kind, skFort);  // fort before city
  EXPECT_TRUE(LogLineHas({"[Error    ]", "TStrucDef.Create",
                          "StrucDef kind definition is erroneous for: (UID/Name): 0 S0"}));
  EXPECT_EQ(CountInLog("kind definition is erroneous"), 1);

  EXPECT_TRUE(L.Get(1)->Various);
  EXPECT_EQ(L.Get(1)->Kind, skVarious);

  EXPECT_TRUE(L.Get(2)->IsCity);
  EXPECT_TRUE(L.Get(2)->IsExclusive);
  EXPECT_FALSE(L.Get(2)->CanDuplicate);
  EXPECT_FALSE(L.Get(2)->PillagerCanCapture);

  EXPECT_FALSE(L.Get(3)->IsExclusive);
  EXPECT_TRUE(L.Get(3)->CanDuplicate);
  EXPECT_TRUE(L.Get(3)->PillagerCanCapture);

  // "KindOfThing" makes the kind 0 (a harbour) although the kind keys name a depot.
  EXPECT_TRUE(L.Get(4)->IsHarbor);
  EXPECT_FALSE(L.Get(4)->IsDepot);
  EXPECT_EQ(L.Get(4)->Kind, skHarbor);
}

TEST_F(StrucDefsTest, SubKindFlagsAndCityScape) {
  FortAndDepot(0, 1);
  Str("a.str", Body(2, "Kind = 5\nSubKind = 4\nIsCityScape = 1\n"));
  Str("b.str", Body(3, "Kind = 5\nSubKind = 9\nInCityScape = 1\nIsCityScape = 0\n"));
  Str("c.str", Body(4, "Kind = 5\n"));
  TStrucDefs L(Folder());
  ASSERT_EQ(L.Count(), 5);
  EXPECT_TRUE(L.Get(2)->IsSubKind(4));
  EXPECT_EQ(L.Get(2)->SubKindFlags[4], true);  // order 3, 1, 2, 7, 4, 5, 6
  EXPECT_TRUE(L.Get(2)->InCityScape);
  EXPECT_FALSE(L.Get(3)->IsSubKind(9));
  for (bool B : L.Get(3)->SubKindFlags) EXPECT_FALSE(B);
  EXPECT_FALSE(L.Get(3)->InCityScape);  // the later key wins
  EXPECT_EQ(L.Get(4)->SubKind, -1);
  EXPECT_FALSE(L.Get(4)->InCityScape);  // neither key: not in the city scape
}

TEST_F(StrucDefsTest, AttributesAndChangedOutputs) {
  FortAndDepot(1, 2);
  Str("a.str", Body(0, "Kind = 4\nAttributes = *ChangeOutput2* 7 40 1|*LevelUp*|*Tag* x 12\n"));
  TStrucDefs L(Folder());
  TStrucDef* D = L.Get(0);
  ASSERT_NE(D, nullptr);
  ASSERT_EQ(D->ChangeOutputMap.Count(), 1);
  EXPECT_EQ(D->ChangeOutputMap.GetValue(7), 40);
  ASSERT_EQ(D->ChangeOutputThird.Count(), 1);
  EXPECT_EQ(D->ChangeOutputThird.GetInt(0), 1);
  EXPECT_TRUE(D->HasAttribute("*LevelUp*"));
  EXPECT_FALSE(D->HasAttribute("LevelUp"));
  EXPECT_FALSE(D->HasAttribute("*levelup*"));
  EXPECT_EQ(D->GetAttributeParam("*LevelUp*", 1), "");
  EXPECT_EQ(D->GetAttributeParam("*Tag*", 1), "x");
  EXPECT_EQ(D->GetAttributeParamInt("*Tag*", 1), 0);
  EXPECT_EQ(D->GetAttributeParamInt("*Tag*", 2), 12);
  EXPECT_EQ(D->GetAttributeParamInt("*Missing*", 1), 0);
  EXPECT_FALSE(D->IsECC());
}

TEST_F(StrucDefsTest, BuilderSlots) {
  FortAndDepot(1, 2);
  Str("a.str", Body(0,
                    "Kind = 5\nEltSubType0 = 3\nEltAmount0 = 4\n"
                    "ModelType1 = 2\nUnitCost1 = 5\nEltSubType1 = 6\n"
                    "EltAmount2 = 7\n"));
  TStrucDefs L(Folder());
  TStrucDef* D = L.Get(0);
  ASSERT_NE(D, nullptr);
  EXPECT_EQ(D->BuilderSubType[0], 3);
  EXPECT_EQ(D->BuilderAmount[0], 4);  // without "UnitCost0"
  EXPECT_EQ(D->BuilderSubType[1], 6);  // "EltSubType1" read after "ModelType1"
  EXPECT_EQ(D->BuilderAmount[1], 5);
  EXPECT_EQ(D->BuilderSubType[2], -1);  // an amount alone sets no requirement
  EXPECT_EQ(D->BuilderAmount[2], 7);
  EXPECT_TRUE(D->NeedsBuilderElements());
  EXPECT_EQ(D->GetBuilderElementCount(), 9);
}

TEST_F(StrucDefsTest, MerchandiseInputsAndOutputs) {
  FortAndDepot(1, 2);
  TFileParser::AddAlias("WOOD", "12");
  Str("a.str", Body(0,
                    "Kind = 4\nInp_Goods0 = $WOOD|5\nInp_Goods1 = 3|2\nInp_Goods2 = |4\n"
                    "Inp_Goods3 = 8|-1\nOut_Goods1 = 4|4\n"));
  Str("b.str", Body(3, "Kind = 4\nOut_Goods0 = 4|1\nOut_Goods1 = x|1\nOut_Goods2 = 5|2\n"));
  TStrucDefs L(Folder());
  ASSERT_EQ(L.Count(), 4);
  TStrucDef* A = L.Get(0);
  // Items 0 and 1 load; item 2 has no UID, item 3 a negative amount; outputs start at 1.
  ASSERT_EQ(A->InputMerchandises.Count(), 2);
  EXPECT_EQ(A->InputMerchandises.GetValue(12), 5);
  EXPECT_EQ(A->InputMerchandises.GetValue(3), 2);
  EXPECT_EQ(A->OutputMerchandises.Count(), 0);
  EXPECT_TRUE(LogLineHas({"[Error    ]", "TStrucDefs.LoadFromFile", "0 S0",
                          "a merchandise (Input) has an improper amount, check the value used."}));
  TStrucDef* B = L.Get(3);
  ASSERT_EQ(B->OutputMerchandises.Count(), 2);
  EXPECT_EQ(B->OutputMerchandises.GetValue(5), 2);
  EXPECT_TRUE(LogLineHas({"TStrucDefs.LoadFromFile", "3 S3",
                          "a merchandise (Output) has an improper UID, check the alias used."}));
  // "|4" reads its UID from the only field: 4 with amount -1, reported as an amount.
  EXPECT_EQ(CountInLog("(Input) has an improper amount"), 2);
  // Alias blanks are allowed again after loading.
  EXPECT_TRUE(TFileParser::AliasBlanksAllowed);
}

TEST_F(StrucDefsTest, BadValuesAreReportedAndKept) {
  FortAndDepot(1, 2);
  Str("a.str", "UID = 0\nKind = 4\nMaxLevel = many\nInp_Coal = x\n");
  TStrucDefs L(Folder());
  TStrucDef* D = L.Get(0);
  ASSERT_NE(D, nullptr);
  EXPECT_EQ(D->MaxLevel, MinInt);
  EXPECT_EQ(D->Inputs[astCoal], MinInt);
  EXPECT_EQ(D->Layer, 1);
  EXPECT_EQ(D->Bitmap, "NothingBitmap.bmp");
  EXPECT_EQ(D->BuildCost[astDay], 45);
  EXPECT_TRUE(LogLineHas({"[Error    ]", "TStrucDefs.LoadFromFile",
                          "StrucDef layer is not a numeric in file", "a.str"}));
  EXPECT_TRUE(LogLineHas({"TStrucDef.Create", "StrucDef definition is not complete, (UID/Name): 0"}));
  EXPECT_TRUE(LogLineHas(
      {"TStrucDef.Create", "StrucDef definition is not complete, (UID/Bitmap): 0 NothingBitmap.bmp"}));
}

TEST_F(StrucDefsTest, NonNumericUIDSkipsTheFile) {
  FortAndDepot(0, 1);
  Str("bad.str", Body(0, "Kind = 5\n").replace(0, 7, "UID = x"));
  TStrucDefs L(Folder());
  EXPECT_EQ(L.Count(), 2);
  EXPECT_TRUE(LogLineHas({"[Critical ]", "TStrucDefs.LoadFromFile",
                          "StrucDef UID is not a numeric in file", "bad.str"}));
  EXPECT_TRUE(LogLineHas({"TStrucDefs.LoadFromFile", " 2  StrucDef loaded, out of ", " 3 "}));
  EXPECT_EQ(CountInLog("discrepancies"), 0);
}

// A broken sequence is reported at its first position with the UID found there, and the
// special-order checks are then skipped.
TEST_F(StrucDefsTest, SequenceCheck) {
  Str("a.str", Body(1, "Kind = 5\n"));
  Str("b.str", Body(2, "Kind = 5\n"));
  TStrucDefs L(Folder());
  EXPECT_EQ(L.Count(), 2);
  // The message ends in a line break and "Item": the report spans two lines of the log.
  EXPECT_TRUE(LogLineHas({"[Critical ]", "TStrucDefs.LoadFromFile",
                          "StrucDef definitions have some discrepancies, make sure that 1 - the "
                          "structures UID are numbered in sequence, 2 - Start from zero"}));
  EXPECT_EQ(CountInLog("Start from zero\r\nItem 0 UID: 1"), 1);
  EXPECT_EQ(CountInLog("Spec Order"), 0);
}

TEST_F(StrucDefsTest, MissingFortAndDepotAreCritical) {
  Str("a.str", Body(0, "Kind = 2\n"));
  TStrucDefs L(Folder());
  EXPECT_TRUE(LogLineHas({"[Critical ]", "TStrucDefs.GetSpecOpStruc", "Spec Order 3 has no related structure"}));
  EXPECT_TRUE(LogLineHas({"[Critical ]", "TStrucDefs.GetSpecOpStruc", "Spec Order 4 has no related structure"}));
  EXPECT_EQ(L.GetFirstFort(), nullptr);
  EXPECT_EQ(L.GetFirstDepot(), nullptr);
  EXPECT_EQ(L.GetCity(), L.Get(0));
}

TEST_F(StrucDefsTest, CityCountIsCheckedUnderTheSocialRules) {
  FortAndDepot(0, 1);
  Str("a.str", Body(2, "Kind = 2\n"));
  Str("b.str", Body(3, "Kind = 2\n"));
  rulSocialMode = 0;
  TStrucDefs L(Folder());
  EXPECT_EQ(CountInLog("one and only one"), 0);
  rulSocialMode = 1;
  EXPECT_EQ(L.GetCity(), L.Get(3));  // the last city
  EXPECT_TRUE(LogLineHas({"[Error    ]", "TStrucDefs.GetCity",
                          "There must be one and only one structure defined as a city. Nb found: 2"}));
}

TEST_F(StrucDefsTest, RangeTestedGetAndEmptyFolder) {
  TStrucDefs L(Folder());  // the folder does not exist
  EXPECT_EQ(L.Count(), 0);
  EXPECT_TRUE(LogLineHas({"TStrucDefs.LoadFromFile", " 0  StrucDef loaded, out of ", " 0 "}));
  EXPECT_EQ(L.Get(0), nullptr);
  EXPECT_TRUE(LogLineHas({"[Critical ]", "TStrucDefs.Get",
                          "StrucDefs Index out of range (Index/MaxIndex): 0 -1"}));
}

TEST_F(StrucDefsTest, SubfoldersAndAliasesInAttributes) {
  FortAndDepot(0, 1);
  TFileParser::AddAlias("OUT", "3");
  Str("sub/deeper/a.str", Body(2, "Kind = 4\nAttributes = *ChangeOutput1* $OUT 9 2\n"));
  TStrucDefs L(Folder());
  ASSERT_EQ(L.Count(), 3);
  EXPECT_EQ(L.Get(2)->ChangeOutputMap.GetValue(3), 9);  // the alias ends at the blank
}

}  // namespace
