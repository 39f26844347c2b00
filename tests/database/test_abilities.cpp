// Ability definitions: the sample module, the values and corrections of the loader, the
// range-tested Get, the family table and the match tests.
#include "test_models_fixture.h"

#include "core/UGlobVar.h"
#include "database/UArea.h"
#include "database/UModuleData.h"
#include "core/ZuProcUtils.h"

namespace {

using modeltest::ModelsFixture;

// Checks the ability loader and its queries through small ".abi" files that a test writes, loads
// and then compares with the values and the log. Abi writes a file and Load builds the list from
// the whole folder, so the files must be written before Load is called. Load hands the list to
// ModuleData and returns it through the global AbiDefs. The match and family tests need no files
// and work on objects of their own.
class AbilitiesTest : public ModelsFixture {
protected:
  // One ability file with the given extra lines.
  void Abi(const std::string& Name, int32_t UID, int32_t Kind, const std::string& Extra = "") {
    Write("Abi", Name + ".abi",
          "UID = " + std::to_string(UID) + "\nKind = " + std::to_string(Kind) + "\nName = " + Name +
              "\n" + Extra);
  }
  TAbiDefs& Load() {
    // ModuleData takes over the list, so the returned reference refers to the installed global and
    // not to an object of the test.
    ModuleData().SetAbiDefs(std::make_unique<TAbiDefs>(Folder("Abi")));
    return *AbiDefs;
  }
};

TEST_F(AbilitiesTest, SampleModuleLoadsInSequence) {
  TAbiDefs L(GameData("Abilities"));
  ASSERT_GE(L.Count(), 16);
  for (int32_t I = 0; I < L.Count(); ++I) {
    TAbiDef* D = L.Get(I);
    ASSERT_NE(D, nullptr) << I;
    // Position and UID must agree, because Get takes a position and checks it against the UID
    // found there.
    EXPECT_EQ(D->UID, I);
    EXPECT_NE(D->Name, "InvalidString");
  }
  EXPECT_EQ(L.Description, "Abilities Definitions");
  EXPECT_TRUE(LogHas("TAbiDefs.Create "));
  EXPECT_TRUE(LogHas(" Abilities loaded, out of "));
  EXPECT_FALSE(LogHas("[Critical"));
  // A few values the battle and supply code rely on.
  EXPECT_EQ(L.Get(10)->Kind, 2);
  EXPECT_EQ(L.Get(10)->Appliance, abaGroup);  // kind 2 acts on the whole stack
  EXPECT_EQ(L.Get(5)->Params[7], -1);         // kind 0 without Param7/Param8
  EXPECT_EQ(L.Get(1)->ListParams[0].Count(), 4);
  EXPECT_TRUE(L.Get(1)->MatchesTerrain(5));  // the forest
  EXPECT_FALSE(L.Get(1)->MatchesTerrain(0));
  EXPECT_EQ(L.Get(16)->Area(), -1);
  EXPECT_EQ(L.Get(2)->Area(), -999);
}

// The UIDs 0, 1 and 3 fill positions 0 to 2. Get(2) finds UID 3 there and answers null with a
// discrepancy report, while Get(3) is already past the last position and is reported as too high.
TEST_F(AbilitiesTest, GapRepetitionAndBadIndexesReportWithoutCrash) {
  Abi("a0", 0, 1);
  Abi("a1", 1, 1);
  Abi("a3", 3, 1);
  TAbiDefs& L = Load();
  ASSERT_EQ(L.Count(), 3);
  EXPECT_FALSE(LogHas("[Critical"));  // no sequence check at load
  EXPECT_EQ(L.Get(1)->UID, 1);
  EXPECT_EQ(L.Get(2), nullptr);
  EXPECT_EQ(CountInLog("Data container for abilities definitions has some discrepancies, for UID"), 1);
  EXPECT_EQ(L.Get(3), nullptr);
  EXPECT_EQ(CountInLog("too high"), 1);
  EXPECT_EQ(L.Get(-1), nullptr);
  EXPECT_EQ(CountInLog("too low"), 1);
  TAbiDefs Empty;
  EXPECT_EQ(Empty.Get(0), nullptr);
}

TEST_F(AbilitiesTest, BadUIDOrKindSkipsTheFile) {
  Abi("good", 0, 3);
  Write("Abi", "baduid.abi", "UID = x\nKind = 1\n");
  Write("Abi", "badkind.abi", "UID = 1\nKind = heavy\n");
  // Reuses UID 1 of the bad-kind file without a clash, since that file never enters the list.
  Write("Abi/Sub", "sub.abi", "UID = 1\nKind = 4\nName = Deep\n");
  TAbiDefs& L = Load();
  ASSERT_EQ(L.Count(), 2);
  EXPECT_EQ(L.Get(1)->Name, "Deep");  // found in a subfolder
  EXPECT_EQ(CountInLog("Ability UID is not a numeric in file"), 1);
  EXPECT_EQ(CountInLog("Ability type is not a numeric in file"), 1);
  EXPECT_TRUE(LogHas(" Abilities loaded, out of "));
  std::string Log = LogText();
  // Skipped files still count as found: four files, of which two are loaded. The double blanks
  // belong to the text.
  EXPECT_NE(Log.find("2  Abilities loaded, out of  4  abilities files."), std::string::npos) << Log;
}

TEST_F(AbilitiesTest, ValuesDefaultsAndCorrections) {
  // Kind 2 overrides the LEADER of the file with the group appliance. Family 120 is lowered to 99,
  // the last slot of the family table.
  Abi("k2", 0, 2, "Appliance = LEADER\nFamily = 120\n");
  // For kind 0 a missing Param8 becomes -1, whereas the kind 7 file below leaves its missing
  // Param7 at 0. Text that is no number gives MinInt in a plain parameter but -1 in Area.
  Abi("k0", 1, 0, "Param7 = 4\nParam3 = abc\nParam30 = 77\nEffectivity = 1\nArea = x\n");
  Abi("plain", 2, 5,
      "Appliance = group\nLevel = lots\nProgRate = 3\nMaxUse = 2\nStrParam6 =  Tag  \n"
      "ListParams0 = 3|-999|5\nListParams1 = 0|1\nColor = 10|20|30\n");
  Abi("bare", 3, 7);
  TAbiDefs& L = Load();
  ASSERT_EQ(L.Count(), 4);
  TAbiDef* K2 = L.Get(0);
  EXPECT_EQ(K2->Appliance, abaGroup);
  EXPECT_EQ(K2->Family, 99);
  EXPECT_EQ(CountInLog("Family number to high, set to the maximum"), 1);
  TAbiDef* K0 = L.Get(1);
  EXPECT_EQ(K0->Params[7], 4);
  EXPECT_EQ(K0->Params[8], -1);
  EXPECT_EQ(K0->Params[3], MinInt);
  EXPECT_EQ(K0->Effectivity(), 1);  // a "Param30" line has no effect
  EXPECT_EQ(K0->Area(), -1);        // a value that is no number
  TAbiDef* P = L.Get(2);
  EXPECT_EQ(P->Appliance, abaGroup);
  // Unlike a parameter, a level that is no number falls back to 1.
  EXPECT_EQ(P->Level, 1);
  EXPECT_EQ(P->ProgRate, 3);
  EXPECT_EQ(P->MaxUse, 2);
  EXPECT_EQ(P->StrParams[6], "Tag");
  EXPECT_TRUE(P->HasStrParam6());
  EXPECT_FALSE(P->HasStrParam7());
  // The first field goes to the lowest byte: 10, 20, 30 are 0A, 14, 1E, read from the right.
  // Without a Color line the value is all ones, as the bare file shows.
  EXPECT_EQ(P->Color, 0x001E140Au);  // missing alpha reads 0
  TAbiDef* B = L.Get(3);
  EXPECT_EQ(B->Appliance, abaSelf);
  EXPECT_EQ(B->ImageID, "NothingBitmap.bmp");
  EXPECT_EQ(B->Params[7], 0);
  EXPECT_EQ(B->Area(), -999);
  EXPECT_EQ(B->Effectivity(), 0);
  EXPECT_EQ(B->Color, 0xFFFFFFFFu);
  EXPECT_TRUE(B->MatchesArea(12345));
  EXPECT_TRUE(K0->MatchesArea(7));
}

// Case is ignored but blanks are not trimmed, so " UNIT" counts as unknown text and gives 0, the
// same as an empty text.
TEST_F(AbilitiesTest, ApplianceFromText) {
  struct Case {
    const char* Text;
    int32_t Want;
  } Cases[] = {{"UNIT", 1}, {"unit", 1}, {"Group", 2}, {"LEADER", 3}, {"Self", 0},
               {"", 0},     {"x", 0},    {" UNIT", 0}};
  for (const Case& C : Cases) EXPECT_EQ(TAbiDef::ApplianceFromText(C.Text), C.Want) << C.Text;
}

TEST_F(AbilitiesTest, MatchTests) {
  TAbiDef D;
  EXPECT_TRUE(D.MatchesTerrain(42));  // empty list: every terrain
  D.ListParams[0].ReadFrmStr("3|-999|5", true);
  EXPECT_TRUE(D.MatchesTerrain(5));
  EXPECT_TRUE(D.MatchesTerrain(7));  // the wildcard is met before the end
  EXPECT_TRUE(D.MatchesTerrain(3));
  D.ListParams[0].ReadFrmStr("3|5", true);
  EXPECT_FALSE(D.MatchesTerrain(7));
  // List 1 is still empty here, so it accepts every subtype. Each match test reads its own list: 0
  // for terrain, 1 for the own subtype and 2 for the target's.
  EXPECT_TRUE(D.MatchesOwnSubType(6));
  D.ListParams[1].ReadFrmStr("0|1", true);
  EXPECT_TRUE(D.MatchesOwnSubType(1));
  EXPECT_FALSE(D.MatchesOwnSubType(4));
  D.ListParams[2].ReadFrmStr("6", true);
  EXPECT_TRUE(D.MatchesTargetSubType(6));
  EXPECT_FALSE(D.MatchesTargetSubType(0));
  // Each slot holds 100 plus its index, so the answer tells which slot was read. Index 40 is
  // brought down to the last slot, 31, and -3 up to slot 0.
  for (int32_t I = 0; I < AbiParamCount; ++I) D.Params[static_cast<size_t>(I)] = 100 + I;
  EXPECT_EQ(D.GetParam(40), 131);
  EXPECT_EQ(D.GetParam(-3), 100);
  EXPECT_EQ(D.GetParam(30), D.Effectivity());
}

TEST_F(AbilitiesTest, AreaMatch) {
  // The global is pointed at a local list below and must be put back before that list is
  // destroyed. The checks in between are EXPECTs, which do not leave the test early.
  TAreas* Saved = Areas;
  Areas = nullptr;
  TAbiDef D;
  D.Params[AbiParamArea] = 1;
  EXPECT_FALSE(D.MatchesArea(10));  // no area list: no region lies in the area
  TAreas Local;
  Areas = &Local;
  for (int32_t I = 0; I < 2; ++I) {
    auto A = std::make_unique<TArea>();
    A->UID = I;
    // Only area 1 holds region 10; area 0 stays empty.
    if (I == 1) A->AddInt(10);
    Areas->Add(std::move(A));
  }
  EXPECT_TRUE(D.MatchesArea(10));
  EXPECT_FALSE(D.MatchesArea(11));
  // Both -999 and -1 lift the area restriction, so region 11 matches although area 1 does not hold
  // it.
  D.Params[AbiParamArea] = -999;
  EXPECT_TRUE(D.MatchesArea(11));
  D.Params[AbiParamArea] = -1;
  EXPECT_TRUE(D.MatchesArea(11));
  Areas = Saved;
}

TEST_F(AbilitiesTest, FamilyTable) {
  TAbiDefs L;
  TAbiDef A;
  L.SetFamily(0, &A);
  L.SetFamily(99, &A);
  EXPECT_EQ(L.GetFamily(0), &A);
  EXPECT_EQ(L.GetFamily(99), &A);
  L.SetFamily(100, &A);
  L.SetFamily(-1, &A);
  EXPECT_EQ(L.GetFamily(100), nullptr);
  EXPECT_EQ(L.GetFamily(-1), nullptr);
  // Slots run from 0 to 99. The two rejected writes and the two rejected reads give one report
  // each.
  EXPECT_EQ(CountInLog("Family Index"), 4);
  L.ClearFamilies();
  EXPECT_EQ(L.GetFamily(0), nullptr);
}

TEST_F(AbilitiesTest, StartUpStepLoadsTheGlobalList) {
  std::string Old = AbilitiesFolder;
  AbilitiesFolder = GameData("Abilities");
  LoadAbiDefs();
  // Put back before the first ASSERT, which would otherwise leave the test with the folder still
  // changed.
  AbilitiesFolder = Old;
  ASSERT_NE(AbiDefs, nullptr);
  EXPECT_GE(AbiDefs->Count(), 16);
  FreeAbiDefs();
  EXPECT_EQ(AbiDefs, nullptr);
}

}  // namespace
