// Region files, the map's lookup and sequence check, sea lanes and the hit test.
#include <cstring>
#include <filesystem>
#include <map>

#include "core/UGlobVar.h"
#include "core/ZuProcUtils.h"
#include "database/UMap.h"
#include "database/UModuleData.h"
#include "database/URegionDefs.h"
#include "database/UTerrainDef.h"
#include "database/UWorldLink.h"
#include "map_fixture.h"

namespace {

// Writes small region, terrain, doodad, image and Map.ini files, loads a map from them and checks
// regions, links, sea lanes, the hit test and the log. Rgn and Square write region files and Load
// builds a TMap, so files, aliases, the map coefficient and any terrain or doodad lists must be in
// place before Load. Those lists and the image sizes are globals that TearDown clears. The last
// tests read the same region file twice, through the parser's look-ups and through the loader, and
// require equal results.
std::string U32(uint32_t V) {
  std::string S;
  for (int I = 0; I < 4; ++I) S += char((V >> (8 * I)) & 0xFF);
  return S;
}
// The first 54 bytes of a 24-bit bitmap file of that size.
std::string BmpHeader(int32_t W, int32_t H) {
  // The fields are the mark, file size, a reserved zero, offset of the pixels, size of the info
  // header, width and height, then one plane, 24 bits and 24 zero bytes, which makes 54. Numbers
  // are stored lowest byte first. The four-byte piece is given its length because it contains zero
  // bytes, where a plain literal would stop.
  return "BM" + U32(54) + U32(0) + U32(54) + U32(40) + U32(uint32_t(W)) + U32(uint32_t(H)) +
         std::string("\x01\x00\x18\x00", 4) + std::string(24, '\0');
}

class MapTest : public maptest::TMapTest {
protected:
  // The globals are emptied before the base class clears up. MediaImages needs it most, as it is
  // pointed at an object local to a test body.
  void TearDown() override {
    ModuleData().SetRegionDefs(nullptr);
    ModuleData().SetDoodadDefs(nullptr);
    ModuleData().SetTerrainDefs(nullptr);
    MediaImages = nullptr;
    maptest::TMapTest::TearDown();
  }
  // A region file with every required key; Over replaces values ("" removes the key) and
  // adds keys; Extra lines follow.
  void Rgn(const std::string& File, int32_t UID, std::map<std::string, std::string> Over = {},
           const std::string& Extra = "") {
    // A vector and not a map, so that the keys are written in this fixed order.
    std::vector<std::pair<std::string, std::string>> Keys = {
        {"UID", std::to_string(UID)}, {"Name", "Land" + std::to_string(UID)},
        {"x", "10"}, {"y", "20"}, {"xc", "30"}, {"yc", "40"}, {"Bitmap", "b.png"},
        {"WinterBmp", "w.png"}, {"TerrainType", "0"}, {"DisplayNb", "1"}, {"Coo0", "5|5|0"}};
    std::string S;
    for (auto& [K, V] : Keys) {
      auto It = Over.find(K);
      std::string Val = It == Over.end() ? V : It->second;
      // A used override is taken out of Over, so the loop below writes just the keys that are new.
      // Val is copied first because the erase destroys the entry that It refers to. Without the
      // erase, a replaced key would appear twice in the file.
      if (It != Over.end()) Over.erase(It);
      if (!Val.empty()) S += K + " = " + Val + "\r\n";
    }
    for (auto& [K, V] : Over) S += K + " = " + V + "\r\n";
    Write("Regions/" + File, S + Extra);
  }
  // A square region from (X0, Y0) to (X1, Y1) with its box.
  void Square(const std::string& File, int32_t UID, int32_t X0, int32_t Y0, int32_t X1, int32_t Y1) {
    auto T = [](int32_t A, int32_t B) { return std::to_string(A) + "|" + std::to_string(B) + "|0"; };
    // The box is written out because it is made of keys of its own, PolyMinX to PolyMaxY, beside
    // the outline points.
    Rgn(File, UID,
        {{"Poly0", T(X0, Y0)}, {"Poly1", T(X1, Y0)}, {"Poly2", T(X1, Y1)}, {"Poly3", T(X0, Y1)},
         {"PolyMinX", std::to_string(X0)}, {"PolyMinY", std::to_string(Y0)},
         {"PolyMaxX", std::to_string(X1)}, {"PolyMaxY", std::to_string(Y1)}});
  }
  // If a test has written no Map.ini, loading it logs an error of level Error, not Critical, so
  // such tests can still ask for zero criticals.
  std::unique_ptr<TMap> Load() {
    return std::make_unique<TMap>(P("Regions"), P("Map.ini"));
  }
  std::vector<int32_t> LinkUIDs(const TRegionDef* R) const {
    std::vector<int32_t> V;
    for (auto& L : R->Links) V.push_back(L->RegionUID);
    return V;
  }
};

// The map is seen as TRegionDefs only when it is one (or of a kind made from it), whichever
// way it was installed.
TEST_F(MapTest, TheTypedMapIsTheInstalledMapWhenItIsRegionDefs) {
  // A kind derived from TRegionDefs, to show that the test for the type accepts more than the
  // exact class.
  struct TOwnDefs : TRegionDefs {};
  ModuleData().SetRegionDefs(nullptr);
  EXPECT_EQ(GetRegionDefs(), nullptr);
  ModuleData().SetRegionDefs(std::make_unique<TMap>());
  // A plain TMap is installed but is not a TRegionDefs, so the typed accessor gives nullptr and
  // not a wrongly cast pointer.
  EXPECT_EQ(GetRegionDefs(), nullptr);
  TMap* Typed = ModuleData().SetRegionDefs(std::make_unique<TRegionDefs>());
  EXPECT_EQ(GetRegionDefs(), Typed);
  TMap* Own = ModuleData().SetRegionDefs(std::make_unique<TOwnDefs>());
  EXPECT_EQ(GetRegionDefs(), Own);
  TMap Bare;
  TMap* Installed = RegionDefs;
  // The global is set directly, past SetRegionDefs. The accessor must follow the pointer as it
  // stands now, so a typed pointer remembered at installation would fail here. The installed map
  // is put back before Bare goes out of scope.
  RegionDefs = &Bare;
  EXPECT_EQ(GetRegionDefs(), nullptr);
  RegionDefs = Installed;
  EXPECT_EQ(GetRegionDefs(), Own);
}

TEST_F(MapTest, ScalingByTheMapCoefficient) {
  // The coefficient is a percentage: 150 turns 3 into 4.5 and 5 into 7.5. The values are picked to
  // land on halves, where rounding to the even neighbour differs from rounding away from zero.
  sysMapCoordinatesCoeff = 150;
  Rgn("0a.rgn", 0,
      {{"x", "3"}, {"y", "5"}, {"xc", "-3"}, {"yc", "2"}, {"Coo0", "3|5|1"}, {"Poly0", "3|5|0"},
       {"PolyMinX", "3"}, {"PolyMaxX", "5"}, {"Triangle0", "3|5|0|1.5|0|0|0|0|0"},
       {"Doodad0", "1|3|5"}});
  auto M = Load();
  TRegionDef* R = M->Get(0);
  ASSERT_NE(R, nullptr);
  EXPECT_EQ(R->X, 4);   // 4.5 rounds to the even 4
  EXPECT_EQ(R->Y, 8);   // 7.5 rounds to 8
  // -4.5 also goes to the even neighbour. Rounding down or away from zero would give -5.
  EXPECT_EQ(R->XC, -4);
  EXPECT_EQ(R->YC, 3);
  EXPECT_EQ(R->DisplayPoints.Get(0)->X, 4);
  EXPECT_EQ(R->DisplayPoints.Get(0)->Z, 2);  // z is scaled too (1.5 rounds to 2)
  EXPECT_EQ(R->Polygon.Get(0)->Y, 8);
  EXPECT_EQ(R->PolyMinX, 4);
  EXPECT_EQ(R->PolyMaxX, 8);
  // The width is the difference of the edges after scaling, 8 - 4 = 4. Scaling the raw width of 2
  // would give 3 and no longer match the edges.
  EXPECT_EQ(R->PolyWidth, 4);
  EXPECT_FLOAT_EQ(R->Triangles.Get(0)->X1, 4.5f);  // reals are not rounded
  EXPECT_FLOAT_EQ(R->Triangles.Get(0)->X2, 2.25f);
  ASSERT_EQ(R->Doodads.Count(), 1);
  EXPECT_EQ(R->Doodads.Get(0)->X, 4);
  EXPECT_EQ(R->Doodads.Get(0)->Y, 8);
  // Without doodad definitions (the background-hosting pass) no report per doodad.
  EXPECT_EQ(R->Doodads.Get(0)->Definition, nullptr);
  EXPECT_EQ(CountLines({"DoodadDefs is not initialized"}), 0);
  EXPECT_EQ(Criticals(), 0) << AllLog();
}

TEST_F(MapTest, AdjacenciesJumpLinksAndTransLinks) {
  Rgn("0.rgn", 0,
      {{"Adjacency0", "4"}, {"Adjacency1", "-1"}, {"Adjacency2", "4"}, {"Adjacency3", "7"},
       {"JumpLink0", "4|12"}, {"JumpLink1", "9|-1"}, {"TransLink0", "7|2"}, {"TransLink1", "9|1"},
       {"Adjacency5", "8"}, {"JumpLink3", "8|3"}});  // beyond a gap: not read
  auto M = Load();
  TRegionDef* R = M->Get(0);
  // The links are the raw adjacencies without the -1 and the repeated 4, followed by 9, which
  // comes from a jump link. AdjacencyList, checked next, keeps every value as read.
  EXPECT_EQ(LinkUIDs(R), (std::vector<int32_t>{4, 7, 9}));
  EXPECT_EQ(R->AdjacencyList.Serialize(), "4|-1|4|7|");
  // The jump link 4|12 does not add a second link to region 4 but sets the crossing on the one the
  // adjacency made. Plain neighbours have the crossing -1.
  EXPECT_EQ(R->Links.FindByUID(4)->Crossing, 12);
  EXPECT_EQ(R->Links.FindByUID(7)->Crossing, -1);
  EXPECT_EQ(R->Links.FindByUID(9)->Crossing, -1);
  EXPECT_EQ(R->TransLinks.GetValue(7), 2);
  EXPECT_EQ(R->TransLinks.GetValue(9), 1);
  // Region 4 has no trans link, and asking for an unlisted key gives 0.
  EXPECT_EQ(R->TransLinks.GetValue(4), 0);
}

TEST_F(MapTest, OutlineDisplayPointsAndSmallFields) {
  // Poly1 is missing, so the outline ends after one point and forms no segment. DisplayNb promises
  // two points but the file has Coo0 alone, which gives the one critical report about coordinate
  // 1.
  Rgn("0.rgn", 0,
      {{"Poly0", "1|2|0"}, {"Poly2", "5|6|0"}, {"DisplayNb", "2"}, {"WinterBmp", ""},
       {"TerrainType", "-3"}, {"SprFacing", "9"}, {"FixedSprite", "1"}, {"StraitBlock", "x"},
       {"Kind", "1"}});
  Rgn("1.rgn", 1, {{"SprFacing", "3"}, {"FileName", "Other"}});
  auto M = Load();
  TRegionDef* R = M->Get(0);
  EXPECT_EQ(R->Polygon.Count(), 1);
  EXPECT_EQ(R->PolygonPoints.size(), 1u);
  EXPECT_EQ(R->Segments.Count(), 0);
  EXPECT_EQ(R->DisplayPoints.Count(), 1);
  EXPECT_EQ(CountLines({"[Critical ]", "TListRegionDefs.Create", "Undefined Coordinate # 1 into file",
                        "0.rgn"}),
            1)
      << AllLog();
  EXPECT_EQ(R->WinterBitmap, "b.png");
  EXPECT_EQ(CountLines({"(Reporting)", "Failed to retrieve key WinterBmp in file, reverting to "
                                       "standard bitmap"}),
            1);
  // A negative terrain type is replaced by 0 with an error. A type that is too high is kept as it
  // is, as a later test shows.
  EXPECT_EQ(R->GetTerrainType(), 0);
  EXPECT_EQ(CountLines({"[Error    ]", "Erroneous Terrain Type for region (UID/Name) 0 Land0 , "
                                       "reverting to 0"}),
            1);
  // Facing 9 is out of range and becomes 0 with a report, whereas the unreadable StraitBlock below
  // becomes 0 as well.
  EXPECT_EQ(R->SprFacing, 0);
  EXPECT_EQ(CountLines({"(Reporting)", "Erroneous Sprite Facing for region (UID/Name) 0 Land0"}), 1);
  EXPECT_EQ(R->FixedSprite, 1);
  EXPECT_EQ(R->StraitBlock, 0);
  EXPECT_EQ(R->Kind, 1);
  // Without a FileName key the region's Name is used.
  EXPECT_EQ(R->FileName, "Land0");
  EXPECT_EQ(R->GrandArea, -1);
  EXPECT_EQ(R->DisplaySlotOwners[8], -1);
  EXPECT_EQ(R->GetFacingAngle(), 0);
  // Facing 3 gives 135 degrees, which is 45 for each step, and facing 0 gives 0.
  EXPECT_EQ(M->Get(1)->GetFacingAngle(), 135);
  EXPECT_EQ(M->Get(1)->FileName, "Other");
  EXPECT_EQ(Criticals(), 1);
}

// Bad input: every case reports and the map goes on loading.
TEST_F(MapTest, MissingAndNonNumericRequiredKeys) {
  Rgn("0.rgn", 0, {{"x", ""}});
  Rgn("1.rgn", 1, {{"Name", ""}, {"Bitmap", ""}, {"DisplayNb", "two"}});
  Rgn("2.rgn", 2, {{"yc", "4y"}});
  Rgn("3.rgn", 0, {{"UID", "abc"}});
  Write("Regions/4.rgn", "");
  Write("Regions/sub/5.rgn", "UID = 5\r\n");  // subfolders are not searched
  Write("Regions/6.txt", "UID = 6\r\n");
  auto M = Load();
  // Five regions from the files 0 to 4: even the empty file gives one. The file in the subfolder
  // and the one with another extension are not taken.
  EXPECT_EQ(M->Count(), 5);
  EXPECT_EQ(CountLines({"[Critical ]", "Failed to retrieve key x in file", "0.rgn"}), 1) << AllLog();
  EXPECT_EQ(CountLines({"[Critical ]", "Failed to retrieve key  Name in file", "1.rgn"}), 1);
  EXPECT_EQ(CountLines({"[Critical ]", "Failed to retrieve key Bitmap in file", "1.rgn"}), 1);
  EXPECT_EQ(CountLines({"[Critical ]", "Display Nb is not a numeric in file", "1.rgn"}), 1);
  // The four reports come from 0.rgn without x, 2.rgn with "4y", 3.rgn with the UID "abc" and the
  // empty 4.rgn. One line covers all five numbers of a file, however many of them are bad.
  EXPECT_EQ(CountLines({"[Critical ]", "x, y, xc, yc or UID is not a numeric in file"}), 4);
  EXPECT_EQ(CountLines({"[Critical ]", "Failed to retrieve key UID in file", "4.rgn"}), 1);
  EXPECT_EQ(CountLines({"(Reporting)", "TListRegionDefs.Create", " 5  Regions definitions loaded."}), 1);
  // Three regions end with UID 0: the check fails once.
  EXPECT_FALSE(M->CheckSequence());
  EXPECT_EQ(CountLines({"[Critical ]", "Regions definitions have some discrepancies"}), 1);
  // An index past the end gives nullptr with a critical report. The faction and attribute lists
  // return their first entry instead, so code moved from one to the other must add a null check.
  EXPECT_EQ(M->Get(5), nullptr);
  EXPECT_EQ(CountLines({"[Critical ]", "TMap.Get", "RegionDef Index out of range (Index/MaxIndex): 5 4"}), 1);
}

TEST_F(MapTest, SequenceAndNameAlias) {
  Rgn("a.rgn", 0);
  Rgn("b.rgn", 1, {{"Name", "Plainname"}});
  // The alias is built from "RegionName" and the UID, and replaces the displayed name. FileName
  // keeps the name from the file, so changing the alias does not change which game files belong to
  // the region.
  TFileParser::AddAlias("RegionName1", "Fairhaven");
  auto M = Load();
  EXPECT_TRUE(M->CheckSequence());
  EXPECT_EQ(M->Get(1)->Name, "Fairhaven");
  EXPECT_EQ(M->Get(1)->FileName, "Plainname");
  EXPECT_EQ(Criticals(), 0) << AllLog();

  // The UIDs are now 0, 1, 5 and 5, so both a gap and a duplicate are present, yet the check
  // reports the list once.
  Rgn("c.rgn", 5);
  Rgn("d.rgn", 5);
  auto N = Load();
  EXPECT_FALSE(N->CheckSequence());
  EXPECT_EQ(CountLines({"[Critical ]", "Regions definitions have some discrepancies, make sure that 1 "
                                       "- the regions UID are numbered in sequence, 2 - Start from "
                                       "zero"}),
            1)
      << AllLog();
}

TEST_F(MapTest, TerrainBeyondTheListIsNeverDereferenced) {
  for (int32_t I = 0; I < 24; ++I)
    Write("ter/" + std::to_string(I) + ".ter",
          "UID = " + std::to_string(I) + "\r\nIsBeach = 1\r\nIsFort = 1\r\n{Clear}\r\nRanger = 1\r\n{/Clear}\r\n");
  // The terrain list is installed with 24 entries, UIDs 0 to 23, so 5 is found and 99 is beyond
  // the end.
  ModuleData().SetTerrainDefs(std::make_unique<TTerrainDefs>(P("ter")));
  Rgn("0.rgn", 0, {{"TerrainType", "99"}});
  Rgn("1.rgn", 1, {{"TerrainType", "5"}});
  auto M = Load();
  EXPECT_EQ(M->Get(0)->GetTerrainType(), 99);
  EXPECT_EQ(M->Get(0)->GetTerrainDef(), nullptr);
  // The single report comes from the GetTerrainDef call above, so loading the map adds none of its
  // own and the stored type 99 stays readable.
  EXPECT_EQ(CountLines({"[Critical ]", "TTerrainDefs.Get", "Terrain UID 99 too high"}), 1) << AllLog();
  EXPECT_EQ(M->Get(1)->GetTerrainDef(), TerrainDefs->Get(5));
}

TEST_F(MapTest, DoodadsWidenTheBounds) {
  // The image keys do not match the files literally: "Gfx\Big.bmp" has to find Graphics/Big.BMP,
  // so the folder part and the case are ignored. The other image lies in a subfolder and is found
  // by name as well.
  Write("dod/a.dod", "UID = 0\r\nz = 1\r\nImageID = Gfx\\Big.bmp\r\nAltImageID = tall.png\r\n");
  // This doodad's image does not exist. It then widens the bounds by its position alone and causes
  // no critical report.
  Write("dod/b.dod", "UID = 1\r\nz = 1\r\nImageID = none.bmp\r\n");
  Write("Graphics/Big.BMP", BmpHeader(40, 10));
  // A PNG header: signature, IHDR length and tag, width 12, height 30.
  Write("Graphics/sub/tall.png", std::string("\x89PNG\r\n\x1a\n", 8) + std::string("\0\0\0\x0dIHDR", 8) +
                                     std::string("\0\0\0\x0c\0\0\0\x1e", 8) + std::string(9, '\0'));
  ModuleData().SetDoodadDefs(std::make_unique<TDoodadDefs>(P("dod")));
  TFolderImageSizes Images(P("Graphics"));
  // The image sizes have to be available before Load, which works out the bounds while it reads
  // the doodads.
  MediaImages = &Images;
  Rgn("0.rgn", 0,
      {{"PolyMinX", "100"}, {"PolyMinY", "100"}, {"PolyMaxX", "200"}, {"PolyMaxY", "200"},
       {"Doodad0", "0|180|150"}, {"Doodad1", "1|90|120"}});
  auto M = Load();
  TRegionDef* R = M->Get(0);
  ASSERT_EQ(R->Doodads.Count(), 2);
  EXPECT_EQ(R->Doodads.Get(0)->Definition, DoodadDefs->Fetch(0));
  // The second doodad stands at x 90, left of the box that begins at 100, and pulls the left bound
  // out to it.
  EXPECT_EQ(R->BoundsMinX, 90);
  EXPECT_EQ(R->BoundsMinY, 100);
  EXPECT_EQ(R->BoundsMaxX, 220);  // 180 + 40, the wider of the two images
  EXPECT_EQ(R->BoundsMaxY, 200);  // 150 + 30 stays inside
  // The doodads widen the Bounds fields, while the box of the outline keeps the values from the
  // file.
  EXPECT_EQ(R->PolyMaxX, 200);
  EXPECT_EQ(Criticals(), 0) << AllLog();
  // Coordinates at the ends of the integer range: widths and bounds stop at the range.
  Rgn("1.rgn", 1,
      {{"PolyMinX", "-2147483648"}, {"PolyMaxX", "2147483647"}, {"Doodad0", "0|2147483647|5"}});
  // Assigning the new map destroys the old one and its regions, so R has to be fetched again
  // before it is used.
  M = Load();
  R = M->Get(1);
  // The true width would be 4294967295, which does not fit in 32 bits, so it stops at the largest
  // integer. The right bound, 2147483647 + 40, stops there too.
  EXPECT_EQ(R->PolyWidth, INT32_MAX);
  EXPECT_EQ(R->BoundsMaxX, INT32_MAX);
  // The image height 30 is added to the doodad's y of 5, and the file gives no PolyMaxY that would
  // reach further.
  EXPECT_EQ(R->BoundsMaxY, 35);
}

TEST_F(MapTest, ReloadDisplayPointsStaysInTheRegionsFolder) {
  // The file has to be called UID plus name, "0Land0", because RegionFilePath rebuilds the path
  // from these two. Other tests can use any file name, as the loader takes whatever the folder
  // holds.
  Rgn("0Land0.rgn", 0, {{"DisplayNb", "2"}, {"Coo1", "7|8|0|"}});
  auto M = Load();
  TRegionDef* R = M->Get(0);
  EXPECT_EQ(R->RegionFilePath(P("Regions")), P("Regions") + "\\0Land0.rgn");
  // The file is rewritten after loading, so the new points can only come from the reload.
  Rgn("0Land0.rgn", 0, {{"DisplayNb", "2"}, {"Coo0", "50|60|0"}, {"Coo1", "70|80|0"}});
  R->ReloadDisplayPoints(P("Regions"));
  ASSERT_EQ(R->DisplayPoints.Count(), 2);
  EXPECT_EQ(R->DisplayPoints.Get(1)->X, 70);
  // A name that holds a folder separator names no file: nothing is read or written.
  Write("escape/0x.rgn", "DisplayNb = 1\r\nCoo0 = 1|1|0\r\n");
  R->Name = "..\\..\\escape\\x";
  EXPECT_EQ(R->RegionFilePath(P("Regions")), "");
  R->ReloadDisplayPoints(P("Regions"));
  // The first point is still 50 from the earlier reload, not the 1 in the file under "escape".
  EXPECT_EQ(R->DisplayPoints.Get(0)->X, 50);
  R->Name = "Missing";
  // A reload that finds no file must leave the present points in place and not empty the list
  // first.
  R->ReloadDisplayPoints(P("Regions"));  // no such file: nothing
  EXPECT_EQ(R->DisplayPoints.Count(), 2);
}

TEST_F(MapTest, SeaLanes) {
  // The two squares share the edge at x = 100 and together cover x from 0 to 200, so the lane ends
  // at x 10 and 150 fall into different regions.
  Square("0.rgn", 0, 0, 0, 100, 100);
  Square("1.rgn", 1, 100, 0, 200, 100);
  // A record is five lines: opening tag, kind, name, points and closing tag. Tags may be indented
  // and in any case, and text outside a record is passed over. The other records try an extra
  // line, a kind that is not a number, an empty line of points and a missing closing tag.
  Write("Map.ini",
        "junk line\r\n"
        "  {qor_lanes}\r\n2\r\nFirst\r\n10|20|0|150|40|0|50\r\n{/Qor_Lanes}\r\n"
        "{Qor_Lanes}\r\n1\r\nSix lines\r\n1|1|0\r\nextra\r\n{/Qor_Lanes}\r\n"
        "{Qor_Lanes}\r\nx2\r\nThird\r\n150|50|0|500|500|0|\r\n{/Qor_Lanes}\r\n"
        "{Qor_Lanes}\r\n0\r\nNo points\r\n\r\n{/Qor_Lanes}\r\n"
        "{Qor_Lanes}\r\n3\r\nCut short\r\n5|5|0\r\nno end tag\r\n");
  auto M = Load();
  // The malformed records (six lines, no end tag) are skipped without a report.
  EXPECT_EQ(CountLines({"TMap."}), 0) << AllLog();
  EXPECT_EQ(Errors() + Warnings() + Criticals(), 0) << AllLog();
  ASSERT_EQ(M->SeaLanes.Count(), 3);
  // The kind "x2" is read as 0. The three lists share one index, and skipped records leave no gap,
  // so "Third" is at index 1.
  EXPECT_EQ(M->SeaLaneKinds.Serialize(), "2|0|0|");
  EXPECT_EQ(M->SeaLaneNames[1], "Third");
  TListCoo* First = M->SeaLanes.Get(0);
  // Seven numbers give two whole points, and the left-over 50 is dropped.
  ASSERT_EQ(First->Count(), 2);
  EXPECT_EQ(First->Get(1)->X, 150);
  EXPECT_EQ(First->Get(1)->Y, 40);
  // Each cache is filled when it is first asked for.
  EXPECT_EQ(M->SeaLaneOrigins.Count(), 0);
  // The lane ends at 150|40, inside region 1. Asking for one destination fills the destinations of
  // all three lanes and leaves the origins empty, so each list works as its own cache.
  EXPECT_EQ(M->GetSeaLaneDestination(0), 1);
  EXPECT_EQ(M->SeaLaneOrigins.Count(), 0);
  EXPECT_EQ(M->SeaLaneDestinations.Count(), 3);
  EXPECT_EQ(M->GetSeaLaneOrigin(0), 0);
  EXPECT_EQ(M->GetSeaLaneOrigin(1), 1);
  // The lane ends at 500|500, outside both squares. This -1 is a normal answer and is not
  // reported.
  EXPECT_EQ(M->GetSeaLaneDestination(1), -1);
  EXPECT_EQ(M->GetSeaLaneOrigin(2), -1);  // a lane without points has no ends
  EXPECT_EQ(Criticals(), 0) << AllLog();
  // A bad index also gives -1, but with a critical report. The check for zero criticals therefore
  // has to stand before these two calls.
  EXPECT_EQ(M->GetSeaLaneOrigin(3), -1);
  EXPECT_EQ(M->GetSeaLaneDestination(7), -1);
  EXPECT_EQ(CountLines({"[Critical ]", "TMap.GetSeaLaneOrigin", "Index out of range: 3"}), 1);
  EXPECT_EQ(CountLines({"[Critical ]", "TMap.GetSeaLaneDestination", "Index out of range: 7"}), 1);
  EXPECT_EQ(M->GetSeaLaneKind(First), 2);
  TListCoo Copy;
  Copy.Assign(*First, true);
  // The kind is found by the identity of the list object, not by its points: a full copy of the
  // first lane is unknown and gives -1. Callers must pass the pointer taken from SeaLanes.
  EXPECT_EQ(M->GetSeaLaneKind(&Copy), -1);
}

TEST_F(MapTest, MissingMapFile) {
  Square("0.rgn", 0, 0, 0, 100, 100);
  auto M = Load();
  EXPECT_EQ(M->SeaLanes.Count(), 0);
  // An absent Map.ini is an error and not a critical one, and the map simply has no lanes. Any
  // lane index is then out of range, 0 included.
  EXPECT_EQ(CountLines({"[Error    ]", "TMap.LoadFromFile", "File not found:", "Map.ini"}), 1) << AllLog();
  EXPECT_EQ(M->GetSeaLaneOrigin(0), -1);
  EXPECT_EQ(CountLines({"[Critical ]", "Index out of range: 0"}), 1);
}

TEST_F(MapTest, RegionAtPointOnTheEdgeRule) {
  Square("0.rgn", 0, 0, 0, 10, 10);
  Square("1.rgn", 1, 10, 0, 20, 10);
  // This box covers both squares as well, yet points inside them must still give 0 or 1, so the
  // outline decides and not the box alone.
  Rgn("2.rgn", 2, {{"Poly0", "0|0|0"}, {"Poly1", "50|50|0"}, {"PolyMaxX", "50"}, {"PolyMaxY", "50"}});
  Rgn("3.rgn", 3, {{"PolyMaxX", "90"}, {"PolyMaxY", "90"}});  // a box without outline
  Write("Map.ini", "");
  auto M = Load();
  struct TCase {
    int32_t X, Y, Expect;
  };
  // Left and top edges belong to a region, right and bottom edges do not. A point on an edge
  // shared by two neighbours is thus in exactly one of them: x = 10 gives region 1 and not region
  // 0.
  const TCase Cases[] = {
      {5, 5, 0},    // inside
      {0, 5, 0},    // left edge: inside
      {5, 0, 0},    // top edge: inside
      {10, 5, 1},   // right edge of 0 is the left edge of 1
      {20, 5, -1},  // right edge of 1: outside
      {5, 10, -1},  // bottom edges: outside
      {25, 25, -1}, // only the two-point outline's box: never hit
      {60, 60, -1}, // only the box of the region without outline
      {-1, 5, -1},
  };
  for (const TCase& C : Cases) EXPECT_EQ(M->RegionAtPoint(C.X, C.Y), C.Expect) << C.X << "," << C.Y;
}

}  // namespace

namespace {

TEST_F(MapTest, LinksToItselfOrToNoRegionAreReported) {
  // Region 0 names its neighbour, itself and region 7, and region 1 names -5. With two regions
  // loaded, valid targets are 0 and 1. Loading cannot judge a link until the number of regions is
  // known.
  Rgn("0a.rgn", 0, {{"Adjacency0", "1"}, {"Adjacency1", "0"}, {"JumpLink0", "7|-1"}});
  Rgn("1b.rgn", 1, {{"Adjacency0", "0"}, {"Adjacency1", "-5"}});
  auto M = Load();
  ASSERT_EQ(M->Count(), 2);
  // The links stay as the files give them; each bad one is named with its file.
  EXPECT_EQ(LinkUIDs(M->Get(0)), (std::vector<int32_t>{1, 0, 7}));
  struct Case {
    const char* File;
    const char* What;
    int32_t Link;
  } Cases[] = {{"0a.rgn", "Region links to itself in file", 0},
               {"0a.rgn", "Region links to a region that does not exist in file", 7},
               {"1b.rgn", "Region links to a region that does not exist in file", -5}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.File);
    EXPECT_EQ(CountLines({C.What, C.File, "link to region " + std::to_string(C.Link)}), 1)
        << AllLog();
  }
  // The total shows that the good links between regions 0 and 1 are not reported.
  EXPECT_EQ(CountLines({"Region links to"}), 3);
}

// What a region holds, read key by key through the file parser's own lookups: the loader,
// which reads each file in one pass, must give the same for every way of writing a line.
struct TReadByLookups {
  int32_t UID = 0, X = 0, Y = 0, PolyMinX = 0;
  std::vector<int32_t> Outline;        // X, Y, Z of each point
  std::vector<uint32_t> Triangles;     // the bits of each float, so that -0 differs from 0
  // Lists are joined into one text each, so a single comparison covers their number, order and
  // values.
  std::string Adjacency, Doodads, JumpLinks, TransLinks, Display;
};

TReadByLookups ReadByLookups(const std::string& File) {
  // An absent key and a key with an empty value both give "" here, so either one ends the numbered
  // loops below, just as in the loader.
  auto V = [&](const std::string& Key) { return TFileParser::GetValue(File, Key, "", false); };
  TReadByLookups R;
  R.UID = StrToIntSafe(V("UID"), true, 0);
  R.X = StrToIntSafe(V("x"), true, 0);
  R.Y = StrToIntSafe(V("y"), true, 0);
  R.PolyMinX = StrToIntSafe(V("PolyMinX"), true, 0);
  // The whole line is fetched again for each field. That is slow but uses nothing of the loader's
  // own reading, which is what makes the comparison worth something.
  for (int32_t I = 0; !V("Poly" + std::to_string(I)).empty(); ++I)
    for (int32_t K = 1; K <= 3; ++K)
      R.Outline.push_back(GetIntWord(V("Poly" + std::to_string(I)), K, '|', 0, true));
  for (int32_t I = 0; !V("Triangle" + std::to_string(I)).empty(); ++I)
    for (int32_t K = 1; K <= 9; ++K) {
      const float F = GetFloatWord(V("Triangle" + std::to_string(I)), K, '|');
      uint32_t Bits;
      // The bits are copied and compared as integers, because as floats -0 and 0 are equal and a
      // difference in sign would go unnoticed.
      std::memcpy(&Bits, &F, sizeof Bits);
      R.Triangles.push_back(Bits);
    }
  for (int32_t I = 0; !V("Adjacency" + std::to_string(I)).empty(); ++I)
    R.Adjacency += std::to_string(StrToIntSafe(V("Adjacency" + std::to_string(I)), true, 0)) + "|";
  for (int32_t I = 0; !V("Doodad" + std::to_string(I)).empty(); ++I) {
    const std::string D = V("Doodad" + std::to_string(I));
    for (int32_t K = 1; K <= 3; ++K) R.Doodads += std::to_string(GetIntWord(D, K, '|', 0, true)) + "|";
  }
  // Jump links and display points are kept as raw text, not as parsed numbers. The cases must
  // therefore write them in the plain form that the loader's numbers turn back into, such as 4|12
  // and not 04|12.
  for (int32_t I = 0; !V("JumpLink" + std::to_string(I)).empty(); ++I)
    R.JumpLinks += V("JumpLink" + std::to_string(I)) + ";";
  for (int32_t I = 0; !V("TransLink" + std::to_string(I)).empty(); ++I) {
    const std::string T = V("TransLink" + std::to_string(I));
    R.TransLinks += std::to_string(GetIntWord(T, 1, '|', 0, true)) + ":" +
                    std::to_string(GetIntWord(T, 2, '|', 0, true)) + "|";
  }
  // N begins at 0 so that a file without DisplayNb has no display points.
  int32_t N = 0;
  TryStrToInt(V("DisplayNb"), N, 0);
  for (int32_t I = 0; I < N; ++I) R.Display += V("Coo" + std::to_string(I)) + "&";
  return R;
}

// Fills the same structure from a loaded region, in the same order and with the same separators as
// ReadByLookups. Jump links, trans links and display points stay empty here, and the test builds
// those texts itself.
TReadByLookups ReadByLoader(const TRegionDef& D) {
  TReadByLookups R;
  R.UID = D.UID;
  R.X = D.X;
  R.Y = D.Y;
  R.PolyMinX = D.PolyMinX;
  for (const auto& C : D.Polygon) R.Outline.insert(R.Outline.end(), {C->X, C->Y, C->Z});
  for (const auto& T : D.Triangles)
    for (float F : {T->X1, T->Y1, T->Z1, T->X2, T->Y2, T->Z2, T->X3, T->Y3, T->Z3}) {
      uint32_t Bits;
      std::memcpy(&Bits, &F, sizeof Bits);
      R.Triangles.push_back(Bits);
    }
  R.Adjacency = D.AdjacencyList.Serialize();
  for (const auto& Dd : D.Doodads)
    R.Doodads += std::to_string(Dd->DefinitionUID) + "|" + std::to_string(Dd->X) + "|" +
                 std::to_string(Dd->Y) + "|";
  return R;
}

TEST_F(MapTest, OnePassReadsEveryLineAsTheLookupsDo) {
  TFileParser::AddAlias("WIDE", "40");
  // The head holds the keys common to most cases. Keys such as TerrainType are left out, and the
  // reports this causes are not looked at, since the test compares values alone.
  const std::string Head = "UID = 0\r\nName = Land\r\nx = 1\r\ny = 2\r\nxc = 3\r\nyc = 4\r\n"
                           "Bitmap = b.png\r\nWinterBmp = w.png\r\n";
  struct TCase {
    const char* What;
    std::string Body;
  };
  // Each case is a way of writing lines that a one-pass reader could easily treat differently from
  // a look-up by key: line breaks, stray blanks, repeated or similar keys, gaps, odd numbers and
  // aliases.
  const std::vector<TCase> Cases = {
      {"CR LF", Head + "Poly0 = 1|2|3\r\nPoly1 = 4|5|6\r\nTriangle0 = 1|2|3|4|5|6|7|8|9\r\n"},
      {"LF and a lone CR, no break at the end",
       "UID = 0\nName = Land\rx = 1\r\ny = 2\n\nPoly0 = 1|2|3\rPoly1 = 7|8|9"},
      {"blanks, tabs, controls and empty lines",
       Head + "\r\n   \r\n\t Poly0\t=\t 11 | 12 |13 \t\r\n\x01Poly1 =\x01 5|6|7\x01\r\n"
              "  = 4\r\n=\r\nPoly2 == = 8|9|10\r\n"},
      {"the first line of a key in any case holds, an empty value too",
       Head + "poly0 = 1|1|1\r\nPOLY0 = 2|2|2\r\nPoly1 =\r\nPoly1 = 3|3|3\r\n"
              "TRIANGLE0 = 1|1|1|1|1|1|1|1|1\r\ntriangle0 = 2|2|2|2|2|2|2|2|2\r\n"},
      {"numbers that only look like the keys asked for",
       Head + "Poly01 = 9|9|9\r\nPoly 0 = 8|8|8\r\nPoly0x = 7|7|7\r\nPolyMinX = 5\r\n"
              "Poly0 = 1|2|3\r\nPoly00 = 6|6|6\r\nPoly1 = 4|4|4\r\nPoly-1 = 3|3|3\r\n"},
      {"missing keys and gaps", Head + "Poly1 = 1|2|3\r\nTriangle0 = 1|2\r\nTriangle2 = 1\r\n"
                                       "Adjacency1 = 4\r\nDoodad0 = 1\r\n"},
      {"odd numbers",
       Head + "Poly0 = +5|0x10|$1F\r\nPoly1 = -0| 7|8 \r\nPoly2 = 007|-2147483648|2147483648\r\n"
              "Poly3 = 9999999999|1.5|-\r\nPoly4 = 123456789|-123456789|1234567890\r\n"
              "Poly5 = ||4||5|||6|\r\nPoly6 = x|--1|1e3\r\n"
              "Triangle0 = -0|0|007|1.5|1,5|1e3|-2.5e-1|+4|x\r\n"
              "Triangle1 = 123456789|1234567890|-|.5|5.|1e39|-1e39| 3|3 \r\n"
              "Triangle2 = 0x10|$1F|-123456789|||1|2\r\n"
              "Adjacency0 = 007\r\nAdjacency1 = -1\r\nAdjacency2 = +3\r\nAdjacency3 = 2 \r\n"
              "Doodad0 = 1|-0|0x1\r\nDoodad1 = |||2|3|4\r\n"
              "JumpLink0 = 4|12\r\nTransLink0 = 7|2\r\nTransLink1 = 1.5|x\r\n"},
      {"aliases in the values",
       Head + "Poly0 = $WIDE|2|3\r\nPoly1 = 4|$WIDE|$WIDE\r\nTriangle0 = $WIDE|1|1|1|1|1|1|1|1\r\n"
              "PolyMinX = $WIDE\r\n"},
      {"display points", Head + "DisplayNb = 3\r\nCoo0 = 1|2|0\r\ncoo1 = 3|4|0\r\nCoo01 = 9|9|9\r\n"
                                "Coo2 = 5|6|0\r\n"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    // The folder is emptied so that the map holds the file of this case and nothing else.
    std::filesystem::remove_all(Dir / "Regions");
    Write("Regions/0.rgn", C.Body);
    auto M = Load();
    ASSERT_EQ(M->Count(), 1);
    // The qualified call uses the Get of the underlying object list and so goes past TMap's own
    // version.
    const TRegionDef& D = *M->TObjectList<TRegionDef>::Get(0);
    const TReadByLookups L = ReadByLookups(P("Regions/0.rgn"));
    const TReadByLookups R = ReadByLoader(D);
    EXPECT_EQ(R.UID, L.UID);
    EXPECT_EQ(R.X, L.X);
    EXPECT_EQ(R.Y, L.Y);
    EXPECT_EQ(R.PolyMinX, L.PolyMinX);
    EXPECT_EQ(R.Outline, L.Outline);
    EXPECT_EQ(R.Triangles, L.Triangles);
    EXPECT_EQ(R.Adjacency, L.Adjacency);
    EXPECT_EQ(R.Doodads, L.Doodads);
    std::string Jumps, Trans, Display;
    for (const auto& Lk : D.Links)
      if (Lk->Crossing != -1) Jumps += std::to_string(Lk->RegionUID) + "|" + std::to_string(Lk->Crossing) + ";";
    EXPECT_EQ(Jumps, L.JumpLinks);
    for (int32_t I = 0; I < D.TransLinks.Count(); ++I)
      Trans += std::to_string(D.TransLinks.Keys.GetInt(I)) + ":" +
               std::to_string(D.TransLinks.IntValues.GetInt(I)) + "|";
    EXPECT_EQ(Trans, L.TransLinks);
    // The numbers are put back into the form "x|y|z&", which is the raw text of each Coo value
    // followed by the separator used in ReadByLookups.
    for (const auto& Co : D.DisplayPoints)
      Display += std::to_string(Co->X) + "|" + std::to_string(Co->Y) + "|" + std::to_string(Co->Z) + "&";
    EXPECT_EQ(Display, L.Display);
  }
  // The cases above are read: a sample of them holds what was meant.
  EXPECT_EQ(ReadByLookups(P("Regions/0.rgn")).Display, "1|2|0&3|4|0&5|6|0&");
}

// A file the parser already holds is read from its lines; one that cannot be read is
// reported as the parser reports it, and the region has no keys.
TEST_F(MapTest, CachedAndUnreadableRegionFiles) {
  Rgn("0.rgn", 0, {{"Poly0", "1|2|3"}});
  // With ForceReload off, lines that the parser already holds are used again, which the rest of
  // the test depends on.
  TFileParser::ForceReload = false;
  // The name as the folder search gives it: the cache compares names as written.
  ASSERT_TRUE(TFileParser::PreLoad(P("Regions") + "\\0.rgn"));
  // The cache stands for the file as it was loaded.
  Rgn("0.rgn", 0, {{"Poly0", "4|5|6"}});
  // The link appears in the folder's listing, so the loader tries it, but opening it fails because
  // its target does not exist.
  std::filesystem::create_symlink(Dir / "nowhere", Dir / "Regions" / "1.rgn");
  auto M = Load();
  ASSERT_EQ(M->Count(), 2);
  // The value 1 is from the preloaded lines. Reading the rewritten file would give 4.
  EXPECT_EQ(M->Get(0)->Polygon.Get(0)->X, 1);
  // A link that leads nowhere is there, but cannot be loaded.
  EXPECT_EQ(CountLines({"[Error    ]", "TFileParser.PreLoad", "Error on loading file:", "1.rgn"}), 1)
      << AllLog();
  // The unreadable file still gives a region, so the count is 2, and its keys are reported as
  // absent in the usual way.
  EXPECT_EQ(CountLines({"[Critical ]", "Failed to retrieve key UID in file", "1.rgn"}), 1);
}

TEST_F(MapTest, KeysAreFoundInOnePassWithTheLookupsRules) {
  // The first line of a key holds, in any case; blanks, "=" and tabs before a value go;
  // an empty value is a value; a region's huge count of display points is bounded by its file.
  Rgn("0.rgn", 0, {{"DisplayNb", "2147483647"}},
      "  poly0 =\t= 1|2|0  \r\nPOLY0 = 9|9|9\r\nPoly1=3||4|\r\nPoly2 =\r\nPoly3 = 7|7|7\r\n");
  auto M = Load();
  TRegionDef* R = M->Get(0);
  ASSERT_NE(R, nullptr);
  // Poly2 is present but empty, which ends the outline as a missing key would, so Poly3 is not
  // reached.
  ASSERT_EQ(R->Polygon.Count(), 2);
  EXPECT_EQ(R->Polygon.Get(0)->X, 1);
  EXPECT_EQ(R->Polygon.Get(0)->Y, 2);
  EXPECT_EQ(R->Polygon.Get(1)->X, 3);  // empty fields are skipped, as the word readers do
  EXPECT_EQ(R->Polygon.Get(1)->Y, 4);
  // The file promises 2147483647 display points and holds one. A loop that trusted the number
  // would report each absent point, so the small limit shows that the count is cut down to what
  // the file could hold.
  EXPECT_LE(CountLines({"Undefined Coordinate #"}), 40);
}

}  // namespace
