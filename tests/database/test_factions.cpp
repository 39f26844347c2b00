// Faction definitions: the sample module, defaults and their fall-backs, the GHQ entries, the
// look-ups by tag, file identifier and UID, refused file identifiers and the reports of bad
// files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/UGlobProcColors.h"
#include "core/UGlobVar.h"
#include "core/USettings.h"
#include "core/ZuProcUtils.h"
#include "database/UFactionDef.h"
#include "database/UMap.h"
#include "database/UStrucDef.h"
#include "database/UTerrainDef.h"
#include "tests/database/defs_fixture.h"

namespace {

// Loads faction files, either the sample module's or ones a test writes into the "Factions"
// folder, and checks fields, fallbacks, look-ups and log lines. Fac writes a file, Body supplies
// the keys needed for a quiet load, and a TFactionDefs built on Folder() reads them all at once,
// so files must be written before the list is made. The last tests leave the single list: one runs
// the start-up step through the global folders and lists, the other checks the sample factions
// against the sample map and terrains.
class FactionDefsTest : public defstest::TDefsTest {
protected:
  void Fac(const std::string& Name, const std::string& Body) { Write("Factions", Name, Body); }
  // A file with the three required integers, UID and tag.
  static std::string Body(int32_t UID, const std::string& Tag, const std::string& Extra = "") {
    // The name is built as "Faction " plus the UID, and later tests look for that text in log
    // lines. Extra comes last and each of its lines must end with its own line break.
    return "UID = " + std::to_string(UID) +
           "\nKind = 0\nGroupNumbering = 0\nUnitNumbering = 0\nName = Faction " +
           std::to_string(UID) + "\nFactionTag = " + Tag + "\n" + Extra;
  }
  // This hides the fixture's Folder, which takes a name, so the call has to be qualified to reach
  // it.
  std::string Folder() const { return TDefsTest::Folder("Factions"); }
};

TEST_F(FactionDefsTest, SampleModule) {
  TFactionDefs L(GameData("Factions"));
  ASSERT_EQ(L.Count(), 4);
  EXPECT_TRUE(LogLineHas({"(Reporting)", "TFactionDefs.LoadFromFile", " 4  FactionDef loaded, out of ",
                          " 4  FactionDef files."}));
  EXPECT_EQ(CountInLog("[Error    ]"), 0) << LogText();
  EXPECT_EQ(CountInLog("[Critical ]"), 0) << LogText();

  TFactionDef* A = L.GetByTag("ARD");
  ASSERT_NE(A, nullptr);
  EXPECT_EQ(A->UID, 0);
  EXPECT_EQ(A->FactionFileID, "ARD");
  EXPECT_EQ(A->Color, MakeRGBA(40, 80, 200, 255));
  EXPECT_EQ(A->GetGHQCount(), 2);
  EXPECT_EQ(A->GetGHQCount("ARD"), 2);
  // The search by name ignores case: the entry itself is spelt "Second Army".
  EXPECT_EQ(A->FindGHQIndex("second army"), 1);
  std::string Tag, Name, Extra;
  int32_t Region = -1;
  A->GetGHQ(1, Tag, Name, Extra, Region);
  EXPECT_EQ(Tag, "ARD");
  EXPECT_EQ(Name, "Second Army");
  EXPECT_EQ(Extra, "South");
  EXPECT_EQ(Region, 46);
  ASSERT_EQ(A->BlockadeCoo.Count(), 2);
  EXPECT_EQ(A->BlockadeCoo.Get(1)->X, 180);
  // The string holds the single byte A4, not a two-byte UTF-8 sequence. The blank after it ends
  // the hex escape, which would otherwise take in the A of "Army" as a further digit.
  EXPECT_EQ(A->HQStackName, "\xA4 Army HQ");
  EXPECT_TRUE(A->LdrNameInHQ);

  TFactionDef* B = L.GetByTag("BOR");
  ASSERT_NE(B, nullptr);
  EXPECT_EQ(B->WarWeariness, 1);  // the misspelt key alone
  EXPECT_EQ(B->HQStackName, B->ForceName);

  TFactionDef* C = L.GetByFileID("Calmaria", false);
  ASSERT_NE(C, nullptr);
  EXPECT_EQ(C->FactionTag, "CAL");
  EXPECT_EQ(C->DisplayTag, "CALM");
  EXPECT_EQ(C->CoopTag, "CAL");
  // With true as second argument the identifier must also be the faction's own tag. "Calmaria"
  // belongs to the faction tagged CAL, so nothing is found.
  EXPECT_EQ(L.GetByFileID("Calmaria", true), nullptr);

  TFactionDef* D = L.Get(3);
  EXPECT_EQ(D->Kind, 3);
  EXPECT_FALSE(D->IsMajor);
  EXPECT_EQ(D->CoopTag, "BOR");
  EXPECT_EQ(D->FactionFileID, "DRV");
  EXPECT_EQ(D->RecoverRate, 80);
  EXPECT_EQ(D->GetGHQCount(), 0);
}

TEST_F(FactionDefsTest, DefaultsOfAbsentKeys) {
  // The extra keys mix three situations: present with a value that others fall back on (ForceName,
  // FactionPickFlag), present but empty, and present but not a number. Keys left out altogether
  // cover the plain defaults.
  Fac("a.fac", Body(0, "AAA", "FactionPickFlag = pick.png\nForceName = F\nCapitalSymbol =\n"
                              "FactionFileID =\nRecoverRate = abc\nHQStackBadNb = x\nCSFlagNb = y\n"
                              "NationResilience = \n"));
  TFactionDefs L(Folder());
  ASSERT_EQ(L.Count(), 1);
  TFactionDef* D = L.Get(0);
  EXPECT_EQ(D->FactionFileID, "AAA");  // present but empty
  EXPECT_EQ(D->CoopTag, "AAA");
  EXPECT_EQ(D->DisplayTag, "AAA");
  EXPECT_EQ(D->FactionPickFlagHL, "pick.png");
  EXPECT_EQ(D->HQStackName, "F");
  EXPECT_EQ(D->DetachName, "F");
  EXPECT_EQ(D->LeaderForce, "F");
  EXPECT_EQ(D->CapitalSymbol, "Star1.png");
  EXPECT_EQ(D->Cursor, "cursor_32.png");
  EXPECT_EQ(D->BackgroundBmp, "InvalidBitmap.bmp");
  EXPECT_EQ(D->CSFlagImg, "NothingBitmap.bmp");
  EXPECT_EQ(D->ArmyBullet, "NothingBitmap.bmp");
  // A value that is not a number falls back differently by key: RecoverRate goes to 100,
  // HQStackBadNb to 0 and CSFlagNb to MinInt.
  EXPECT_EQ(D->RecoverRate, 100);
  EXPECT_EQ(D->HQStackBadNb, 0);
  EXPECT_EQ(D->CSFlagNb, MinInt);
  EXPECT_EQ(D->NationResilience, 1);
  EXPECT_EQ(D->MaxCapitalNb, 1);
  EXPECT_TRUE(D->IsMajor);
  EXPECT_EQ(D->Color, 0u);
  EXPECT_EQ(L.Description, "Factions Definitions");
}

TEST_F(FactionDefsTest, WarWearinessKeys) {
  // The four files cover the order of choice between the two spellings. WarWeariness wins when it
  // is a number (7 over 5), otherwise WarWearyness is taken (3), and if neither gives a number the
  // result is 0.
  Fac("a.fac", Body(0, "A", "WarWearyness = 5\n"));
  Fac("b.fac", Body(1, "B", "WarWearyness = 5\nWarWeariness = 7\n"));
  Fac("c.fac", Body(2, "C", "WarWeariness = x\nWarWearyness = 3\n"));
  Fac("d.fac", Body(3, "D", "WarWeariness = x\n"));
  TFactionDefs L(Folder());
  ASSERT_EQ(L.Count(), 4);
  EXPECT_EQ(L.Get(0)->WarWeariness, 5);
  EXPECT_EQ(L.Get(1)->WarWeariness, 7);
  EXPECT_EQ(L.Get(2)->WarWeariness, 3);
  EXPECT_EQ(L.Get(3)->WarWeariness, 0);
}

TEST_F(FactionDefsTest, GHQEntries) {
  // An entry is four fields: tag, name, extra and region. The empty third field of the second
  // entry still counts as a field, so there are eight and no error is due.
  Fac("a.fac", Body(0, "A", "GHQInfos = A|One|x|3|A|Two||4|\n"));
  Fac("b.fac", Body(1, "B", "GHQInfos = B|One|x|3|B|Two|\n"));
  TFactionDefs L(Folder());
  ASSERT_EQ(L.Count(), 2);
  // Eight fields (one of them empty): two entries; the empty field shifts the merged reading.
  EXPECT_EQ(L.Get(0)->GetGHQCount(), 2);
  // The one error belongs to b.fac, whose six fields are not a multiple of four. Its incomplete
  // second entry is still counted, with an empty extra and region 0.
  EXPECT_EQ(CountInLog("Erroneous FactionDef GHQ definitions"), 1);
  TFactionDef* B = L.Get(1);
  ASSERT_EQ(B->GetGHQCount(), 2);
  EXPECT_TRUE(LogLineHas({"[Error    ]", "TFactionDef.Create", "Erroneous FactionDef GHQ definitions : 1 Faction 1 B|One|x|3|B|Two|"}));
  std::string Tag, Name, Extra;
  // 77 is a marker that no file contains, so the test can tell a region that was set to 0 from one
  // that was left alone.
  int32_t Region = 77;
  B->GetGHQ(1, Tag, Name, Extra, Region);
  EXPECT_EQ(Tag, "B");
  EXPECT_EQ(Name, "Two");
  EXPECT_EQ(Extra, "");
  EXPECT_EQ(Region, 0);

  // The indexes just below and just above the range are tried. The three strings are cleared,
  // while Region keeps the caller's value, so a caller cannot detect a bad index by looking at
  // Region.
  for (int32_t Bad : {-1, 2}) {
    Tag = Name = Extra = "old";
    Region = 77;
    B->GetGHQ(Bad, Tag, Name, Extra, Region);
    EXPECT_EQ(Tag, "");
    EXPECT_EQ(Name, "");
    EXPECT_EQ(Extra, "");
    EXPECT_EQ(Region, 77);
    EXPECT_TRUE(LogLineHas({"[Error    ]", "TFactionDef.GetGHQ",
                            "Too Low/ Too high GHQ index for Faction (UID/Name) 1 Faction 1 Index: " +
                                std::to_string(Bad)}));
  }
  EXPECT_EQ(B->FindGHQIndex("ONE"), 0);
  EXPECT_EQ(B->FindGHQIndex("Three"), -1);
}

TEST_F(FactionDefsTest, GHQAccentsStrippedForSomeLanguages) {
  // The literal is split after the E9 byte because the following e is a hex digit and would be
  // read as part of the escape.
  Fac("a.fac", Body(0, "A", "GHQInfos = A|Arm\xE9" "e|x|1|\n"));
  Language = 4;
  TFactionDefs L(Folder());
  std::string Tag, Name, Extra;
  int32_t Region = 0;
  L.Get(0)->GetGHQ(0, Tag, Name, Extra, Region);
  EXPECT_EQ(Name, "Armee");
}

TEST_F(FactionDefsTest, RequiredIntegersAndBadUIDs) {
  // A bad Kind, or absent numbering keys, cost an error each but the faction is kept, with Kind 0.
  // An unreadable UID, as in b.fac, keeps the faction out of the list, so the summary says 1
  // loaded out of 2.
  Fac("a.fac", "UID = 0\nKind = x\nFactionTag = A\n");
  Fac("b.fac", "UID = b\nFactionTag = B\n");
  TFactionDefs L(Folder());
  ASSERT_EQ(L.Count(), 1);
  EXPECT_EQ(L.Get(0)->Kind, 0);
  EXPECT_TRUE(LogLineHas({"[Error    ]", "TFactionDefs.LoadFromFile", "FactionDef kind is not a numeric in file", "a.fac"}));
  EXPECT_TRUE(LogLineHas({"TFactionDefs.LoadFromFile", "Group numbering is not a numeric in file"}));
  EXPECT_TRUE(LogLineHas({"TFactionDefs.LoadFromFile", "Unit numbering is not a numeric in file"}));
  EXPECT_TRUE(LogLineHas({"[Critical ]", "TFactionDefs.LoadFromFile", "FactionDef UID is not a numeric in file", "b.fac"}));
  EXPECT_TRUE(LogLineHas({"TFactionDefs.LoadFromFile", " 1  FactionDef loaded, out of ", " 2 "}));
}

TEST_F(FactionDefsTest, SequenceCheck) {
  Fac("a.fac", Body(0, "A"));
  // UID 2 lands at index 1, which breaks the rule that a UID equals its index. The gap is reported
  // once for the whole list.
  Fac("b.fac", Body(2, "B"));
  TFactionDefs L(Folder());
  EXPECT_TRUE(LogLineHas({"[Critical ]", "TFactionDefs.LoadFromFile",
                          "FactionDef definitions have some discrepancies, make sure that 1 - the "
                          "factions UID are numbered in sequence, 2 - Start from zero"}));
  EXPECT_EQ(CountInLog("discrepancies"), 1);
}

// File identifiers name game files: anything that could reach outside the games folder or
// make an invalid name is refused and replaced by the tag (or, with an unusable tag, the UID).
TEST_F(FactionDefsTest, UnsafeFileIdentifiersAreRefused) {
  const std::vector<std::string> Bad = {"../evil", "a/b", "a\\b", "..", "c:x", "a*b", "a?b",
                                        "a|b",     "a<b", "a\"b", "tab\tx"};
  int32_t UID = 0;
  for (const std::string& Id : Bad) {
    Fac("f" + std::to_string(UID) + ".fac",
        Body(UID, "T" + std::to_string(UID), "FactionFileID = " + Id + "\n"));
    ++UID;
  }
  Fac("z.fac", Body(UID, "X/Y"));  // no identifier: the unsafe tag would be taken
  TFactionDefs L(Folder());
  ASSERT_EQ(L.Count(), UID + 1);
  for (int32_t I = 0; I < UID; ++I) {
    EXPECT_EQ(L.Get(I)->FactionFileID, "T" + std::to_string(I)) << Bad[static_cast<size_t>(I)];
    EXPECT_TRUE(IsSafeFileID(L.Get(I)->FactionFileID));
  }
  // The eleven bad identifiers use UIDs 0 to 10, so this faction has UID 11 and gets "F11". Its
  // tag stays "X/Y": only the file identifier is replaced.
  EXPECT_EQ(L.Get(UID)->FactionFileID, "F" + std::to_string(UID));
  EXPECT_EQ(L.Get(UID)->FactionTag, "X/Y");
  // One report for each of the eleven bad identifiers and one for the tag, twelve in all. The
  // second fallback, from tag to UID, does not add a report of its own.
  EXPECT_EQ(CountInLog("FactionDef file identifier is not a safe file name"), UID + 1);
  EXPECT_TRUE(LogLineHas({"[Error    ]", "TFactionDefs.LoadFromFile",
                          "FactionDef file identifier is not a safe file name, replaced by T0 Identifier: ../evil"}));

  // A dot inside a name and a byte above 7F are accepted, so the check must not be narrowed to
  // plain letters and digits.
  for (const char* Good : {"ARD", "Calmaria", "Kingdom_2", "a.b", "R\xE9publique"})
    EXPECT_TRUE(IsSafeFileID(Good)) << Good;
}

TEST_F(FactionDefsTest, LookUps) {
  // Three factions end with the file identifier SHARED: UIDs 0 and 2 by their key, UID 1 because
  // its tag stands in for the absent key.
  Fac("a.fac", Body(0, "AAA", "FactionFileID = SHARED\n"));
  Fac("b.fac", Body(1, "SHARED"));
  Fac("c.fac", Body(2, "CCC", "FactionFileID = SHARED\n"));
  TFactionDefs L(Folder());
  ASSERT_EQ(L.Count(), 3);
  EXPECT_EQ(L.GetByTag("AAA"), L.Get(0));
  EXPECT_EQ(L.GetByTag("aaa"), nullptr);
  EXPECT_EQ(L.GetByFileID("SHARED", false), L.Get(2));  // the highest UID first
  EXPECT_EQ(L.GetByFileID("SHARED", true), L.Get(1));   // only its own tag
  EXPECT_EQ(L.GetByFileID("shared", false), nullptr);

  EXPECT_EQ(L.GetFactionByUID(1, true), L.Get(1));
  EXPECT_EQ(L.GetFactionByUID(9, false), nullptr);
  // This count must come before the next call, since the second argument true turns on the
  // critical report for a UID that is not found.
  EXPECT_EQ(CountInLog("was not found"), 0);
  EXPECT_EQ(L.GetFactionByUID(9, true), nullptr);
  EXPECT_TRUE(LogLineHas({"[Critical ]", "TFactionDefs.GetFactionByUID", "The faction of UID 9 was not found"}));

  EXPECT_EQ(L.Get(3), L.Get(0));  // out of range: the first definition
  EXPECT_TRUE(LogLineHas({"[Critical ]", "TFactionDefs.Get", "FactionDefs Index out of range (Index/MaxIndex): 3 2"}));
  // The fallback to the first definition needs one to exist, so an empty list gives nullptr and
  // callers must allow for that.
  TFactionDefs Empty;
  EXPECT_EQ(Empty.Get(0), nullptr);
}

// The start-up step of the host pass: structures, then factions, from the module folders.
TEST_F(FactionDefsTest, StartUpStepLoadsStructuresThenFactions) {
  // The folders are globals that the start-up step reads, so the old values are kept and put back
  // at the end for the tests that run later in the same process.
  std::string OldStr = StructuresFolder, OldFac = FactionsFolder;
  StructuresFolder = GameData("Structures");
  FactionsFolder = GameData("Factions");
  LoadStructuresAndFactions();
  ASSERT_NE(StrucDefs, nullptr);
  ASSERT_NE(FactionDefs, nullptr);
  EXPECT_EQ(StrucDefs->Count(), 8);
  EXPECT_EQ(FactionDefs->Count(), 4);
  std::string L = LogText();
  // Both loaders write a summary line, so the positions in the log text show that the structures
  // were loaded first.
  EXPECT_LT(L.find("TStrucDefs.LoadFromFile"), L.find("TFactionDefs.LoadFromFile"));
  FreeFactionDefs();
  FreeStrucDefs();
  EXPECT_EQ(StrucDefs, nullptr);
  EXPECT_EQ(FactionDefs, nullptr);
  StructuresFolder = OldStr;
  FactionsFolder = OldFac;
}

// The sample factions against the sample map: every GHQ stands in a land region of the
// playable map (not water, not a region of kind 1 outside the map), and every blockade point
// lies on a sea region of the map.
TEST_F(FactionDefsTest, SampleGHQsAndBlockadesLieOnTheSampleMap) {
  TTerrainDefs Terrains(GameData("Terrains"));
  TMap Map(GameData("Regions"), GameData("Map.ini"));
  TFactionDefs L(GameData("Factions"));
  ASSERT_EQ(L.Count(), 4);
  ASSERT_GT(Map.Count(), 0);
  // Only terrain of kind 0 counts as land. A region whose terrain is not found counts as water,
  // which makes a GHQ there fail the test.
  auto IsWater = [&](const TRegionDef* R) {
    const TTerrainDef* T = Terrains.Get(R->TerrainType);
    return T == nullptr || T->Kind != 0;
  };
  int32_t GHQs = 0, Points = 0;
  for (int32_t F = 0; F < L.Count(); ++F) {
    const TFactionDef* D = L.Get(F);
    for (int32_t I = 0; I < D->GetGHQCount(); ++I) {
      std::string Tag, Name, Extra;
      int32_t Region = -1;
      D->GetGHQ(I, Tag, Name, Extra, Region);
      EXPECT_EQ(Tag, D->FactionTag) << Name;
      // The range is asserted before Map.Get, because the returned pointer is used at once and
      // would be null for an index past the end.
      ASSERT_TRUE(Region >= 0 && Region < Map.Count()) << Name << " " << Region;
      const TRegionDef* R = Map.Get(Region);
      EXPECT_NE(R->Kind, 1) << Name << " stands outside the map in " << R->Name;
      EXPECT_FALSE(IsWater(R)) << Name << " stands in the water region " << R->Name;
      ++GHQs;
    }
    for (const auto& C : D->BlockadeCoo) {
      // RegionAtPoint gives -1 for a point in no region, so that case is ruled out before the
      // result is used as an index.
      int32_t Region = Map.RegionAtPoint(C->X, C->Y);
      ASSERT_GE(Region, 0) << D->FactionTag << " " << C->ToString();
      const TRegionDef* R = Map.Get(Region);
      EXPECT_NE(R->Kind, 1) << D->FactionTag << " " << R->Name;
      EXPECT_TRUE(IsWater(R)) << D->FactionTag << " blockades the land region " << R->Name;
      ++Points;
    }
  }
  // The totals keep the loops honest: without them, a sample that lost its GHQs or blockade points
  // would pass with nothing checked.
  EXPECT_EQ(GHQs, 5);
  EXPECT_EQ(Points, 2);
  EXPECT_EQ(Criticals(), 0) << LogText();
}

}  // namespace
