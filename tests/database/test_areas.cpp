// Areas and theaters: the sample module's areas attach every playable region to one theater
// and one Mid Area; includes, record checks, extended attributes, kinds decided by the map,
// the orphan-region reports and the area operations.
#include "areas_fixture.h"

#include <ctime>

#include "core/UFileParser.h"
#include "core/UGlobProcColors.h"
#include "database/UModuleData.h"

using areatest::AreaRecord;

namespace {

class AreasTest : public areatest::TAreaTest {};

TEST_F(AreasTest, SampleModuleAttachesEveryPlayableRegion) {
  TRegionDefs& M = LoadSample();
  EXPECT_EQ(Criticals(), 0) << AllLog();
  EXPECT_EQ(CountLines({"[Error    ]"}), 0) << AllLog();
  ASSERT_EQ(Areas->Count(), 11);
  ASSERT_EQ(Theaters->Count(), 3);
  int32_t Playable = 0;
  for (auto& R : M) {
    if (R->Kind == 1) {
      EXPECT_EQ(R->GrandArea, -1) << R->UID;
      continue;
    }
    ++Playable;
    ASSERT_NE(R->GrandArea, -1) << R->UID;
    ASSERT_NE(R->MidArea, -1) << R->UID;
    EXPECT_TRUE(Areas->Get(R->GrandArea)->IsGrandArea());
    EXPECT_EQ(Areas->Get(R->MidArea)->Hierarchy, 0);
    // The theater holds the region's Mid Area whole.
    EXPECT_TRUE(Areas->Get(R->GrandArea)->SubAreas.Contains(R->MidArea, false)) << R->UID;
    EXPECT_EQ(Theaters->GetByRegion(R->UID), Areas->Get(R->GrandArea));
    EXPECT_EQ(Areas->GetGrandArea(R->UID), Areas->Get(R->GrandArea));
  }
  EXPECT_EQ(Playable, 60);
  TArea* West = Theaters->Get(0);
  EXPECT_EQ(West->UID, 6);
  EXPECT_EQ(West->Name, "Western Theater of Operations");
  EXPECT_EQ(West->InternalName, "WEST");
  EXPECT_EQ(West->SubAreas.Serialize(), "0|1|");
  EXPECT_EQ(West->GetRegionCount(), 17);
  EXPECT_EQ(West->CountLandRegions(false), 17);
  EXPECT_EQ(West->Kind, 0);
  EXPECT_FALSE(West->AllWater);
  EXPECT_EQ(West->OverallHarshness, 2);
  EXPECT_FALSE(West->South);
  EXPECT_EQ(Theaters->Get(1)->GetRegionCount(), 25);
  // The inner seas: both waters, a naval theater by its regions.
  TArea* Seas = Theaters->Get(2);
  EXPECT_EQ(Seas->UID, 10);
  EXPECT_EQ(Seas->InternalName, "SEAS");
  EXPECT_EQ(Seas->SubAreas.Serialize(), "4|5|");
  EXPECT_EQ(Seas->GetRegionCount(), 18);
  EXPECT_EQ(Seas->Kind, 2);
  EXPECT_TRUE(Seas->AllWater);
  EXPECT_EQ(Theaters->GetByRegion(31), Seas);
  // The seas keep the naval kind of the extended file.
  EXPECT_EQ(Areas->Get(4)->Kind, 2);
  EXPECT_EQ(Areas->Get(5)->Kind, 2);
  EXPECT_EQ(Areas->Get(0)->Kind, 0);
  EXPECT_EQ(Areas->Get(0)->Coo3X, -1000);
  EXPECT_EQ(Areas->Get(6)->Coo3X, 540);
  EXPECT_EQ(Areas->Get(0)->CooX, 420);
  EXPECT_EQ(Areas->Get(0)->Color, MakeRGBA(150, 120, 80, 255));
  // Theaters carry priority 3 over their Mid Areas' 2 and 1.
  EXPECT_EQ(Areas->GetCachePriority(2), 3);
  EXPECT_EQ(Areas->GetCachePriority(8), 0);      // outside the map, in no area
  EXPECT_EQ(Areas->GetCachePriority(5000), 0);   // beyond the array
  EXPECT_TRUE(Areas->RegionInList(0, 19));
  EXPECT_FALSE(Areas->RegionInList(0, 28));
  EXPECT_EQ(Theaters->GetByRegion(8), nullptr);
}

TEST_F(AreasTest, IncludesResolveThroughNesting) {
  LoadAreas(AreaRecord("0", "A", "0", "1|2|") + AreaRecord("1", "B", "0", "\xA7" "0|3|") +
                AreaRecord("2", "C", "1", "\xA7" "1|4|"),
            "");
  EXPECT_EQ(Areas->Get(1)->Serialize(), "1|2|3|");
  EXPECT_EQ(Areas->Get(1)->SubAreas.Serialize(), "0|");
  EXPECT_EQ(Areas->Get(2)->Serialize(), "1|2|3|4|");
  EXPECT_EQ(Areas->Get(2)->SubAreas.Serialize(), "1|");
  // The included text keeps the "|" after the include: empty fields, dropped when read.
  EXPECT_EQ(Areas->Get(2)->RegionText, "1|2||3||4|");
  EXPECT_EQ(CountLines({"File not found:", "AreasExtInfos"}), 1);  // an error, loading goes on
}

TEST_F(AreasTest, BadIncludes) {
  struct TCase {
    const char* List;
    const char* Report;
    int32_t Reports;
    const char* Regions;
  } Cases[] = {
      // Out of bounds: reported on every pass, left in place, read as region 0.
      {"\xA7" "7|3|", "is out of bounds, in area", 64, "0|3|"},
      {"\xA7" "x|3|", "is not a numeric", 64, "0|3|"},
      // An area that includes itself: reported once, the include dropped.
      {"3|\xA7" "1|", "includes back area", 1, "3|"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.List);
    int32_t Before = CountLines({C.Report});
    LoadAreas(AreaRecord("0", "A", "0", "1|") + AreaRecord("1", "B", "0", C.List), "");
    EXPECT_EQ(CountLines({C.Report}) - Before, C.Reports);
    EXPECT_EQ(Areas->Get(1)->Serialize(), C.Regions);
  }
}

TEST_F(AreasTest, MutualIncludesEndQuickly) {
  // Each text would double on every pass if cycles were followed.
  LoadAreas(AreaRecord("0", "A", "0", "1|\xA7" "1|\xA7" "1|") +
                AreaRecord("1", "B", "0", "2|\xA7" "0|\xA7" "0|"),
            "");
  EXPECT_EQ(Areas->Get(0)->Serialize(), "1|");
  EXPECT_EQ(Areas->Get(1)->Serialize(), "2|");
  EXPECT_EQ(CountLines({"includes back area"}), 4);
}

TEST_F(AreasTest, RecordChecks) {
  std::string Long = "{Area}\r\nUID = 1\r\nName = Long\r\nHierarchy = 0\r\nListParams = 5|\r\n"
                     "Extra = 1\r\n{/Area}\r\n";
  LoadAreas(AreaRecord("0", "First", "3", "1|") + Long + AreaRecord("9", "Third", "", "2|") +
                AreaRecord("3", "Fourth", "0", "2|lowercase|Upper|"),
            "");
  // The seven-line record is skipped; the next one takes its record index as UID.
  ASSERT_EQ(Areas->Count(), 3);
  EXPECT_EQ(CountLines({"[Critical ]", "TAreas.Create", "Found", "7", "fields, expected:", "6",
                        "record:"}),
            1);
  EXPECT_EQ(Areas->Get(0)->Hierarchy, 1);
  EXPECT_EQ(CountLines({"Too high Hierarchy level for Area", "First", "Data corrected to"}), 1);
  EXPECT_EQ(Areas->Get(1)->UID, 2);
  EXPECT_EQ(Areas->Get(1)->Name, "Third");
  EXPECT_EQ(CountLines({"Erroneous UID for record", "2", "UID = 9", "data corrected to"}), 1);
  EXPECT_EQ(Areas->Get(1)->Hierarchy, -1);
  EXPECT_EQ(Theaters->Count(), 1);
  // An alias left unconverted: one report per area, the field reads as region 0.
  EXPECT_EQ(CountLines({"has unconverted alias(es)."}), 1);
  EXPECT_EQ(Areas->Get(2)->Serialize(), "2|0|0|");
  // Outside the list.
  EXPECT_EQ(Areas->Get(3), nullptr);
  EXPECT_EQ(CountLines({"TAreas.Get", "Out of bounds Area UID", "3"}), 1);
  EXPECT_FALSE(Areas->RegionInList(-1, 1));
  EXPECT_EQ(CountLines({"TAreas.RegionInList", "Out of bounds AreaUID", "-1"}), 1);
}

TEST_F(AreasTest, RegionAliasesInLists) {
  TFileParser::AddAlias("RGN_PORT", "12");
  LoadAreas(AreaRecord("0", "A", "0", "$RGN_PORT|3|"), "");
  EXPECT_EQ(Areas->Get(0)->Serialize(), "12|3|");
  EXPECT_EQ(CountLines({"unconverted"}), 0);
}

TEST_F(AreasTest, MissingAreaFile) {
  ModuleData().SetAreas(std::make_unique<TAreas>(P("NoSuch.ini"), P("NoSuchExt.ini")));
  EXPECT_EQ(Areas->Count(), 0);
  EXPECT_EQ(CountLines({"[Critical ]", "TAreas.Create", "File not found:", "NoSuch.ini"}), 1);
  EXPECT_EQ(CountLines({"NoSuchExt"}), 0);
}

TEST_F(AreasTest, ExtendedAttributes) {
  std::string Ext =
      "{Area}\r\nUID = 1\r\nOverallHarshness = 3|south\r\nCachePriority = 7\r\nKind = 2\r\n"
      "FullName = Long Name\r\nCoo = 10|20\r\n{/Area}\r\n"
      "{Area}\r\nUID = 0\r\nCachePriority = 2\r\nKind = naval\r\nInternalName = INT\r\n{/Area}\r\n"
      "{Area}\r\nUID = 5\r\n{/Area}\r\n";
  LoadAreas(AreaRecord("0", "A", "0", "5|6|") + AreaRecord("1", "B", "0", "5|") +
                AreaRecord("2", "C", "0", "7|"),
            Ext);
  TArea* B = Areas->Get(1);
  EXPECT_EQ(B->OverallHarshness, 3);
  EXPECT_TRUE(B->South);
  EXPECT_EQ(B->Kind, 2);
  EXPECT_EQ(B->Name, "Long Name");
  EXPECT_EQ(B->InternalName, "B");  // read before the full name replaces the name
  EXPECT_EQ(B->CooX, 10);
  EXPECT_EQ(B->CooY, 20);
  EXPECT_EQ(B->Coo3X, -1000);
  TArea* A = Areas->Get(0);
  EXPECT_EQ(A->Kind, 0);  // a word reads 0
  EXPECT_EQ(A->InternalName, "INT");
  // No extended record: kind 0, Coo3 0.
  EXPECT_EQ(Areas->Get(2)->Kind, 0);
  EXPECT_EQ(Areas->Get(2)->Coo3X, 0);
  EXPECT_EQ(CountLines({"Erroneous UID (alias parsed incorrectly?) in"}), 1);
  EXPECT_EQ(Areas->GetCachePriority(5), 7);
  EXPECT_EQ(Areas->GetCachePriority(6), 2);
  EXPECT_EQ(Areas->GetCachePriority(7), 0);
  EXPECT_EQ(Areas->GetCachePriority(8), 0);
}

TEST_F(AreasTest, KindsDecidedByTheMapAndOrphanReports) {
  EmptyMap();
  AddRegion(0);       // 0 land
  AddRegion(0);       // 1 land
  AddRegion(1);       // 2 ocean
  AddRegion(1);       // 3 ocean
  AddRegion(0);       // 4 land, in no area
  AddRegion(0, 0, 0, 1);  // 5 outside the map, in no area: not reported
  // Grand 0: land, land, water, water is land; Grand 1: all water; Grand 2: empty; Mid 3
  // kind 2 from the file though land; Mid 4 without record stays land though water; Mid 5
  // kind -1 decided: water.
  std::string Ext = "{Area}\r\nUID = 3\r\nKind = 2\r\n{/Area}\r\n{Area}\r\nUID = 5\r\n{/Area}\r\n"
                    "{Area}\r\nUID = 1\r\nKind = 0\r\n{/Area}\r\n";
  LoadAreas(AreaRecord("0", "G0", "1", "0|1|2|3|") + AreaRecord("1", "G1", "1", "2|3|") +
                AreaRecord("2", "G2", "1", "") + AreaRecord("3", "M3", "0", "0|1|") +
                AreaRecord("4", "M4", "0", "2|3|") + AreaRecord("5", "M5", "0", "2|3|0|"),
            Ext);
  // Region 0 appears in two Mid Areas; the later one wins.
  GetRegionDefs()->AttachAreas(Areas);
  EXPECT_EQ(Areas->Get(0)->Kind, 0);
  EXPECT_FALSE(Areas->Get(0)->AllWater);
  EXPECT_EQ(Areas->Get(1)->Kind, 2);
  EXPECT_TRUE(Areas->Get(1)->AllWater);
  EXPECT_EQ(Areas->Get(2)->Kind, 0);
  EXPECT_TRUE(Areas->Get(2)->AllWater);
  EXPECT_EQ(Areas->Get(3)->Kind, 2);
  EXPECT_EQ(Areas->Get(4)->Kind, 0);
  EXPECT_EQ(Areas->Get(5)->Kind, 2);
  TRegionDefs& M = *GetRegionDefs();
  EXPECT_EQ(M.Get(2)->GrandArea, 1);  // 0 then 1
  // Each cause once per area, naming its first region, then counted.
  EXPECT_EQ(CountLines({"TRegionDefs.Create", "Region", "trying to attach to area", "G1",
                        "but is already attached to the Grand Area"}),
            1);
  EXPECT_EQ(CountLines({"TRegionDefs.Create", "Area", "G1", "names", "2", "regions in all",
                        "but is already attached to the Grand Area"}),
            1);
  EXPECT_EQ(M.Get(0)->MidArea, 5);
  EXPECT_EQ(CountLines({"trying to attach to area", "M5", "but is already attached to the Mid Area"}),
            1);
  EXPECT_EQ(CountLines({"Area", "M5", "names", "3", "regions in all", "but is already attached to the Mid Area"}),
            1);
  EXPECT_EQ(CountLines({"TRegionDefs.Create", "R4", "is not attached to any Grand Area"}), 1);
  EXPECT_EQ(CountLines({"TRegionDefs.Create", "R4", "is not attached to any Mid Area"}), 1);
  EXPECT_EQ(CountLines({"R5", "is not attached"}), 0);
}

// Sixty areas that include the next one twice name three regions some hundred thousand times
// over once capped: attaching them to the map tells each cause once per area, then a count,
// instead of one report per occurrence (millions of lines, and a question ending the run).
TEST_F(AreasTest, SelfGrowingAreasAreReportedOncePerAreaAndCause) {
  EmptyMap();
  for (int32_t R = 0; R < 4; ++R) AddRegion(0);
  std::string Text;
  const int32_t Count = 60;
  for (int32_t I = 0; I < Count; ++I) {
    const std::string Next = std::to_string(I + 1);
    const std::string List = I + 1 < Count ? "\xA7" + Next + "|\xA7" + Next + "|" : "1|2|3|9|";
    Text += AreaRecord(std::to_string(I), "A" + std::to_string(I), "0", List);
  }
  LoadAreas(Text, "");
  ClearLog();
  const std::clock_t Start = std::clock();  // processor time: a busy machine stretches the wall clock
  GetRegionDefs()->AttachAreas(Areas);
  EXPECT_LT(static_cast<double>(std::clock() - Start) / CLOCKS_PER_SEC, 20.0);
  // Every area names its three regions over and over (attached already from the second time
  // on), and region 9, which the map does not hold.
  EXPECT_EQ(CountLines({"trying to attach to area", "but is already attached to the Mid Area"}), Count);
  EXPECT_EQ(CountLines({"regions in all", "but is already attached to the Mid Area"}), Count);
  EXPECT_EQ(CountLines({"TMap.Get", "RegionDef Index out of range", "9"}), Count);
  EXPECT_LE(CountLines({"unknown regions in all"}), Count);
  EXPECT_LT(CountLines({"[Error"}) + CountLines({"[Critical"}), 5 * Count) << "one line per area and cause";
}

TEST_F(AreasTest, UnknownRegionInAnArea) {
  EmptyMap();
  AddRegion(0);
  LoadAreas(AreaRecord("0", "G", "1", "0|9|") + AreaRecord("1", "M", "0", "0|"), "");
  GetRegionDefs()->AttachAreas(Areas);
  EXPECT_EQ(CountLines({"[Critical ]", "TMap.Get", "9"}), 2);  // attach and land count
  EXPECT_EQ(GetRegionDefs()->Get(0)->GrandArea, 0);
}

TEST_F(AreasTest, CopyExpandAndNeighbours) {
  // A row 0 - 1 - 2 - 3 - 4 and 5 hanging off 1.
  EmptyMap();
  for (int32_t I = 0; I < 6; ++I) AddRegion(0);
  Link(0, 1);
  Link(1, 2);
  Link(2, 3);
  Link(3, 4);
  Link(1, 5);
  LoadAreas(AreaRecord("0", "Left", "0", "0|1|") + AreaRecord("1", "Mid", "0", "2|") +
                AreaRecord("2", "Right", "0", "4|") + AreaRecord("3", "Theater", "1", "3|") +
                AreaRecord("4", "Over", "0", "1|5|"),
            "");
  TAreaRefs L;
  Areas->GetNeighbourAreas(Areas->Get(1),
                           {Areas->Get(0), Areas->Get(2), Areas->Get(3), Areas->Get(0), Areas->Get(1)},
                           L);
  ASSERT_EQ(L.size(), 1u);  // Right has no link to Mid, the theater is of another level
  EXPECT_EQ(L[0], Areas->Get(0));
  TIntList UIDs;
  UIDs.AddInt(4);
  UIDs.AddInt(0);
  Areas->GetNeighbourAreasOf(Areas->Get(1), UIDs, L);
  ASSERT_EQ(L.size(), 2u);
  EXPECT_EQ(L[0], Areas->Get(4));
  Areas->GetOverlappingAreas(Areas->Get(0), L);
  ASSERT_EQ(L.size(), 1u);
  EXPECT_EQ(L[0], Areas->Get(4));

  TArea Copy;
  Copy.CopyFrom(*Areas->Get(0));
  EXPECT_EQ(Copy.Name, "Left");
  EXPECT_EQ(Copy.Serialize(), "0|1|");
  TIntList Excl;
  Excl.AddInt(5);
  Copy.Expand(2, true, &Excl);
  EXPECT_EQ(Copy.RegionText, "0|1|2|3|");
  Copy.Expand(9, false, nullptr);
  EXPECT_EQ(Copy.Serialize(), "0|1|2|3|4|5|");
  EXPECT_EQ(Copy.RegionText, "0|1|2|3|");
  Copy.ResetEvaluation();
  EXPECT_EQ(Copy.GetAIRatio(), 1.0);
  EXPECT_EQ(Theaters->IndexOf(Areas->Get(3)), 0);
  EXPECT_EQ(Theaters->IndexOf(Areas->Get(1)), -1);
}

}  // namespace
