// The region commons: one per region definition, by UID, their "{GlobalRegionData}" record,
// the update passes, the sea lanes and the dynamic graphics.
#include <gtest/gtest.h>

#include <functional>

#include "database/UMap.h"
#include "platform/UObjectList.h"
#include "regions_fixture.h"

namespace {

using regiontest::TRegionsTest;

// The map is built by hand with UIDs 0 to 2 in list order, so position and UID coincide and Get(2)
// can be checked against UID 2.
TEST(RegionCommons, OnePerRegionInUIDOrder) {
  TMap Map;
  for (int32_t I = 0; I < 3; ++I) {
    auto R = std::make_unique<TRegionDef>();
    R->UID = I;
    R->Name = "R" + std::to_string(I);
    Map.Add(std::move(R));
  }
  TRegionCmns C(Map);
  ASSERT_EQ(C.Count(), 3);
  EXPECT_EQ(C.Get(2)->UID, 2);
  EXPECT_EQ(C.Get(2)->Name, "R2");
  EXPECT_TRUE(C.Get(0)->DynTerrains.empty());
  // The plain list access: a UID outside the list raises the list's index error.
  EXPECT_THROW(C.Get(3), EListError);
  EXPECT_THROW(C.Get(-1), EListError);
}

// Tests of a common's text form run between two helpers: Block makes reader input whose single
// lines can be spoiled, and Written turns a common back into text, so "nothing changed" can be
// checked by comparing two strings instead of field by field.
class RegionCmnTest : public TRegionsTest {
protected:
  // The lines of a well-formed block of region UID, with one line replaced when asked.
  static std::string Block(int32_t UID, int32_t Line = -1, const std::string& Replace = "") {
    // The position in this list is what the Line argument refers to: 0 is the start tag, 1 the
    // UID, 4 Loyalty, 5 VP, 18 SupplyFlow and 19 the end tag. Inserting or moving an entry shifts
    // the Line numbers used in RecordCases and BadRegionUIDSkipsTheBlock.
    std::vector<std::string> L = {"{GlobalRegionData}", "UID=" + std::to_string(UID),
                                  "CivLevel=40",       "Forage=1",
                                  "Loyalty=60",        "VP=7",
                                  "BlockState=0",      "TransportLvl=3",
                                  "SupplyStock=100",   "AmmoStock=50",
                                  "PowerStock=5",      "SupplyProd=10",
                                  "AmmoProd=4",        "PowerProd=1",
                                  "MoneyProd=8",       "WSUProd=2",
                                  "ConsProd=3",        "CityStyle=1",
                                  "SupplyFlow=1|2|3|4|5|6|0|0|0|0|0|0",
                                  "{/GlobalRegionData}"};
    // A line is swapped, not removed, so the block keeps its 20 entries. Line is not range-checked
    // here and must stay below 20; tests that need a missing line cut it out of the finished text
    // with ReplaceAll.
    if (Line >= 0) L[static_cast<size_t>(Line)] = Replace;
    std::string T;
    for (const std::string& S : L) T += S + "\r\n";
    return T;
  }
  std::string Written(const TRegionCmn& C) const {
    TStringList L;
    // EXPECT_TRUE rather than ASSERT_TRUE, because googletest's fatal assertions can only be used
    // in functions returning void.
    EXPECT_TRUE(C.Serialize(&L));
    return L.Text();
  }
};

TEST_F(RegionCmnTest, CommonsFollowTheMap) {
  ASSERT_EQ(Cmns().Count(), 5);
  for (int32_t I = 0; I < Cmns().Count(); ++I) EXPECT_EQ(Cmns().Get(I)->UID, I);
  EXPECT_EQ(Cmns().Get(1)->Name, "Brena");
  // A closed region is blocked from its creation on; the others are open, loyalty unset.
  EXPECT_EQ(Cmns().Get(3)->BlockState, 2);
  EXPECT_EQ(Cmns().Get(0)->BlockState, 0);
  EXPECT_EQ(Cmns().Get(0)->Loyalty, -1);
  EXPECT_EQ(Cmns().Get(0)->CivLevel, 2);
  EXPECT_EQ(Cmns().Factions, World->Factions.get());
  // Adding re-sorts by UID and answers where the item was appended.
  TRegionCmns L;
  EXPECT_EQ(L.Add(std::make_unique<TRegionCmn>(2)), 0);
  // The answer is 1 although the sort then moves UID 0 to position 0, so the result of Add cannot
  // be used afterwards as the index of the new item.
  EXPECT_EQ(L.Add(std::make_unique<TRegionCmn>(0)), 1);
  EXPECT_EQ(L.Get(0)->UID, 0);
  EXPECT_EQ(L.Get(1)->UID, 2);
}

TEST_F(RegionCmnTest, FetchChecksTheUID) {
  EXPECT_EQ(Cmns().Fetch(2), Cmns().Get(2));
  EXPECT_EQ(Cmns().Fetch(5), nullptr);
  EXPECT_EQ(Cmns().Fetch(-1), nullptr);
  // One line each for UID 5 and UID -1; the map has five regions, so 4 is the highest valid UID.
  EXPECT_EQ(CountLines({"[Error    ]", "TRegionCmns.Fetch", "Region UID out of range:"}), 2);
  // Position 2 now holds a common that calls itself 7. Fetch still answers by position until
  // FullDebug adds the comparison of the stored UID with the one asked for.
  Cmns().Get(2)->UID = 7;
  EXPECT_EQ(Cmns().Fetch(2), Cmns().Get(2));  // checked only with "FullDebug"
  FullDebug = true;
  EXPECT_EQ(Cmns().Fetch(2), nullptr);
  EXPECT_TRUE(LogLineHas({"TRegionCmns.Fetch", "Erroneous logic, please verify."}));
}

// One row of the table in RecordCases: Block(Region, Line, Replace) makes the text, Read is the
// expected answer of UnSerialize, and Check looks at the common afterwards, also when the block
// was refused.
struct TRecordCase {
  const char* Name;
  int32_t Region;
  int32_t Line;             // -1 none
  std::string Replace;
  bool Read;                // the reader answers true
  std::function<void(TRegionCmn&)> Check;
};

TEST_F(RegionCmnTest, RecordCases) {
  const std::array<int32_t, 12> Flows{1, 2, 3, 4, 5, 6, 0, 0, 0, 0, 0, 0};
  const std::vector<TRecordCase> Cases = {
      {"whole block", 1, -1, "", true,
       [&](TRegionCmn& C) {
         EXPECT_EQ(C.CivLevel, 40);
         EXPECT_EQ(C.Forage, 1);
         EXPECT_EQ(C.Loyalty, 60);
         EXPECT_EQ(C.VP, 7);
         EXPECT_EQ(C.TransportLvl, 3);
         EXPECT_EQ(C.SupplyStock, 100);
         EXPECT_EQ(C.ConsProd, 3);
         EXPECT_EQ(C.CityStyle, 1);
         EXPECT_EQ(C.SupplyFlow, Flows);
       }},
      {"closed region reads blocked", 3, 6, "BlockState=0", true,
       [](TRegionCmn& C) { EXPECT_EQ(C.BlockState, 2); }},
      {"open region keeps its state", 1, 6, "BlockState=1", true,
       [](TRegionCmn& C) { EXPECT_EQ(C.BlockState, 1); }},
      {"loyalty 150 is kept until read", 1, 4, "Loyalty=150", true,
       [](TRegionCmn& C) {
         // The order of these three checks matters: the reader stores 150 unchanged, and
         // GetLoyalty both answers the limited value and writes it back, so the raw field has to
         // be looked at first.
         EXPECT_EQ(C.Loyalty, 150);
         EXPECT_EQ(C.GetLoyalty(), 100);
         EXPECT_EQ(C.Loyalty, 100);
       }},
      {"civilization level clamped", 1, 2, "CivLevel=150", true,
       [](TRegionCmn& C) { EXPECT_EQ(C.CivLevel, 100); }},
      {"negative stock reads 0", 1, 8, "SupplyStock=-5", true,
       [](TRegionCmn& C) { EXPECT_EQ(C.SupplyStock, 0); }},
      {"negative production kept", 1, 11, "SupplyProd=-5", true,
       [](TRegionCmn& C) { EXPECT_EQ(C.SupplyProd, -5); }},
      {"negative money production reads 0", 1, 14, "MoneyProd=-5", true,
       [](TRegionCmn& C) { EXPECT_EQ(C.MoneyProd, 0); }},
      {"flow of 3 fields ignored", 1, 18, "SupplyFlow=9|9|9", true,
       [](TRegionCmn& C) { EXPECT_EQ(C.SupplyFlow[0], 0); }},
      {"flow with a doubled bar counts 13", 1, 18, "SupplyFlow=9||9|9|9|9|9|9|9|9|9|9|9", true,
       [](TRegionCmn& C) { EXPECT_EQ(C.SupplyFlow[0], 0); }},
      {"flow with a closing bar counts 12", 1, 18, "SupplyFlow=9|8|7|6|5|4|3|2|1|0|0|1|", true,
       [](TRegionCmn& C) {
         // The bar after the twelfth value opens no thirteenth field, so the line is accepted. An
         // empty field between two bars does count, which is why the row above is ignored as a
         // whole and leaves zeros.
         EXPECT_EQ(C.SupplyFlow[0], 9);
         EXPECT_EQ(C.SupplyFlow[11], 1);
       }},
      {"flow field not numeric reads 0", 1, 18, "SupplyFlow=9|x|7|6|5|4|3|2|1|0|0|1", true,
       [](TRegionCmn& C) {
         // A bad field costs only its own value: the second entry becomes 0 while the line still
         // has its 12 fields and is taken.
         EXPECT_EQ(C.SupplyFlow[0], 9);
         EXPECT_EQ(C.SupplyFlow[1], 0);
       }},
      {"key of another position gives 0", 1, 4, "Forage=1", true,
       [](TRegionCmn& C) { EXPECT_EQ(C.Loyalty, 0); }},
      {"key compared without case", 1, 5, "vp = 9", true,
       [](TRegionCmn& C) { EXPECT_EQ(C.VP, 9); }},
      {"value not numeric gives 0", 1, 5, "VP=7a", true, [](TRegionCmn& C) { EXPECT_EQ(C.VP, 0); }},
      {"hexadecimal is no number", 1, 5, "VP=$10", true, [](TRegionCmn& C) { EXPECT_EQ(C.VP, 0); }},
      {"a megabyte line reads 0", 1, 5, "VP=" + std::string(1 << 20, '7'), true,
       [](TRegionCmn& C) { EXPECT_EQ(C.VP, 0); }},
      {"start tag with a blank", 1, 0, "{GlobalRegionData} ", true,
       [](TRegionCmn& C) { EXPECT_EQ(C.VP, 7); }},
      {"lower-case start tag refused", 1, 0, "{globalregiondata}", false,
       [](TRegionCmn& C) { EXPECT_EQ(C.VP, 0); }},
      {"wrong end tag refused", 1, 19, "{/Region}", false,
       [](TRegionCmn& C) { EXPECT_EQ(C.VP, 0); }},
  };
  // Each row runs twice, once per line ending, so a row that makes the reader log a tag warning
  // leaves two such lines for the counts after the loop.
  for (const TRecordCase& K : Cases)
    for (const char* Eol : {"\r\n", "\n"}) {
      SCOPED_TRACE(std::string(K.Name) + (Eol[0] == '\r' ? " (CR LF)" : " (LF)"));
      // A new map for each run keeps values of the previous row out. The refused rows depend on
      // it: they expect VP 0, which would fail if a 7 from an earlier block were still there.
      // Region 3 is the closed one, as the row on the blocked state needs.
      BuildMap({{"A", 0, 0, {}}, {"B", 0, 0, {}}, {"C", 0, 0, {}}, {"D", 1, 0, {}}});
      std::string T = Block(K.Region, K.Line, K.Replace);
      if (Eol[0] == '\n') T = ReplaceAll(T, "\r\n", "\n");
      auto L = Lines(T);
      // Fetched after BuildMap, since that call sets up new commons and a reference from the
      // previous run would refer to the old ones.
      TRegionCmn& C = *Cmns().Get(K.Region);
      EXPECT_EQ(C.UnSerialize(L.get()), K.Read);
      K.Check(C);
    }
  // The log is counted over the whole table, not per row: the lower-case start tag occurs in one
  // row, read with both line endings, hence 2.
  EXPECT_EQ(CountLines({"[Warning  ]", "TRegionCmn.UnSerialize", "Wrong start tag, found:",
                        "{globalregiondata}", "expected:", "{GlobalRegionData}"}),
            2);
  EXPECT_EQ(CountLines({"TRegionCmn.UnSerialize", "Wrong end tag, found:", "{/Region}"}), 2);
}

TEST_F(RegionCmnTest, WrittenBlockMatchesTheFixture) {
  TRegionCmn& C = *Cmns().Get(2);
  C.SetCivLevel(40);
  C.Forage = 1;
  C.SetLoyalty(60);
  C.VP = 7;
  C.TransportLvl = 3;
  C.SetSupplyStock(100);
  C.SetAmmoStock(50);
  C.SetPowerStock(5);
  // The sign must survive writing and reading. The reader keeps a negative SupplyProd, whereas a
  // negative MoneyProd would come back as 0 and break the byte comparison.
  C.SupplyProd = -10;
  C.AmmoProd = 4;
  C.PowerProd = 1;
  C.SetMoneyProd(8);
  C.SetWSUProd(2);
  C.SetConsProd(3);
  C.CityStyle = 1;
  C.SupplyFlow = {1, 2, 3, 4, 5, 6, 0, 0, 0, 0, 0, 0};
  const std::string Golden = Fixture("GlobalRegionData.txt");
  EXPECT_EQ(Written(C), Golden);
  // Read into the commons of a new game, by the UID of the block, and written again: the same
  // bytes; the other commons are untouched.
  BuildMap({{"A", 0, 0, {}}, {"B", 0, 0, {}}, {"C", 0, 0, {}}});
  // Taken before the reads as the reference for a neighbour: the block carries UID 2, so region 1
  // must give the same text at the end.
  const std::string Region1 = Written(*Cmns().Get(1));
  // As the game file holds it: every line indented by two blanks.
  const std::string Indented = "  " + ReplaceAll(Golden.substr(0, Golden.size() - 2), "\r\n", "\r\n  ") + "\r\n";
  for (const std::string& T :
       std::vector<std::string>{Golden, ReplaceAll(Golden, "\r\n", "\n"), Indented}) {
    auto L = Lines(T);
    ASSERT_TRUE(Cmns().ReadRegionBlock(L.get()));
    EXPECT_EQ(Written(*Cmns().Get(2)), Golden);
  }
  EXPECT_EQ(Written(*Cmns().Get(1)), Region1);
}

// With five regions the valid UIDs are 0 to 4, so 5 is the first one past the end, 99 is far
// outside and -3 lies below the range.
TEST_F(RegionCmnTest, BadRegionUIDSkipsTheBlock) {
  const std::string Before = Written(*Cmns().Get(0));
  for (const char* UIDLine : {"UID=99", "UID=5", "UID=-3"}) {
    SCOPED_TRACE(UIDLine);
    auto L = Lines(Block(0, 1, UIDLine));
    EXPECT_EQ(Cmns().GetUIDFromSerializedRegion(L.get()), -1);
    EXPECT_FALSE(Cmns().ReadRegionBlock(L.get()));
    // The block carries VP=7, so a VP of 0 in every common shows that the data was not put into
    // some other region either.
    for (int32_t I = 0; I < Cmns().Count(); ++I) EXPECT_EQ(Cmns().Get(I)->VP, 0);
  }
  EXPECT_EQ(Written(*Cmns().Get(0)), Before);
  // Two lines for 99: one from the direct call of GetUIDFromSerializedRegion and one from
  // ReadRegionBlock, which reports the bad UID in the same words.
  EXPECT_EQ(CountLines({"[Critical ]", "TRegionCmns.GetUIDFromSerialized",
                        "Erroneous data for a Region common, UID:", "99"}),
            2);
  EXPECT_TRUE(LogLineHas({"Erroneous data for a Region common, UID:", "-3"}));
  auto Good = Lines(Block(2));
  EXPECT_EQ(Cmns().GetUIDFromSerializedRegion(Good.get()), 2);
}

TEST_F(RegionCmnTest, ShortOrBrokenBlocksChangeNothing) {
  TRegionCmn& C = *Cmns().Get(1);
  // VP 3 and loyalty 20 differ from the 7 and 60 in Block, so even a partly applied block would
  // show up in the comparison with Before.
  C.VP = 3;
  C.SetLoyalty(20);
  const std::string Before = Written(C);
  const std::string Whole = Block(1);
  std::vector<std::string> Bad;
  // Tags right, lines missing: nothing is taken by position.
  Bad.push_back("{GlobalRegionData}\r\nUID=1\r\nCivLevel=90\r\n{/GlobalRegionData}\r\n");
  // Only the SupplyFlow line is gone, leaving 19 entries between correct tags. The reader refuses
  // the whole block instead of taking the 18 lines that are still in place.
  Bad.push_back(ReplaceAll(Whole, "SupplyFlow=1|2|3|4|5|6|0|0|0|0|0|0\r\n", ""));
  // No end tag; a lone start tag; nothing at all.
  Bad.push_back(ReplaceAll(Whole, "{/GlobalRegionData}\r\n", ""));
  Bad.push_back("{GlobalRegionData}\r\n");
  Bad.push_back("");
  for (const std::string& T : Bad) {
    auto L = Lines(T);
    EXPECT_FALSE(C.UnSerialize(L.get())) << T;
    EXPECT_EQ(Written(C), Before) << T;
  }
  // Five texts are refused but four are reported in these words, so callers have to go by the
  // false answer and not by this warning.
  EXPECT_EQ(CountLines({"[Warning  ]", "TRegionCmn.UnSerialize", "Region (UID):", "1",
                        "Too few entries"}),
            4);
  EXPECT_FALSE(C.UnSerialize(nullptr));
  EXPECT_TRUE(LogLineHas({"[Critical ]", "TRegionCmn.UnSerialize", "Uninialized container data"}));
  EXPECT_FALSE(C.Serialize(nullptr));
  EXPECT_TRUE(LogLineHas({"[Critical ]", "TRegionCmns.Serialize", "Uninialized container data"}));
}

// ---- passes ----

TEST_F(RegionCmnTest, BaseUpdatesGatherEveryFactionsViews) {
  TFaction* North = Faction(0);
  TFaction* South = Faction(1);
  TRegion* SouthView = South->Regions.Fetch(1, true);
  SouthView->SetControl(30);
  std::unique_ptr<TStructure> Fort = MakeStruc(regiontest::sdFort, 2);
  // The raw pointer is taken before the unique_ptr is handed to AddStruc, so the structure can
  // still be identified later, whoever owns it by then.
  TStructure* FortP = Fort.get();
  ASSERT_TRUE(SouthView->RegionStructures->AddStruc(Fort, false));
  std::unique_ptr<TStructure> City = MakeStruc(regiontest::sdCity, 1);
  TStructure* CityP = City.get();
  ASSERT_TRUE(North->Regions.Fetch(1, true)->RegionStructures->AddStruc(City, false));

  ASSERT_TRUE(Cmns().BaseUpdates());
  // The player's faction (kind 0) has a view of every region; the other only where it had one.
  EXPECT_EQ(North->Regions.Count(), 5);
  EXPECT_EQ(South->Regions.Count(), 1);
  const TRegionCmn& C = *Cmns().Get(1);
  ASSERT_EQ(C.Infos.Count(), 2);
  EXPECT_EQ(C.Infos.Get(0)->Faction, North);
  EXPECT_EQ(C.Infos.Get(1)->Faction, South);
  EXPECT_EQ(C.Infos.Get(1)->InfoControl, 30);
  EXPECT_EQ(C.Infos.Get(1)->RegionUID, 1);
  // Structures grouped by faction in faction-list order; the common does not own them.
  ASSERT_EQ(C.Structures->Count(), 2);
  // The fort was added first, yet the city comes first: the order follows the factions, North
  // before South, and not the time of adding.
  EXPECT_EQ(C.Structures->Get(0), CityP);
  EXPECT_EQ(C.Structures->Get(1), FortP);
  EXPECT_FALSE(C.Structures->OwnsObjects());
  EXPECT_EQ(Cmns().Get(2)->Infos.Count(), 1);
  // The record is looked up by region and faction together; South has no view of region 2, so the
  // answer there is null and callers must allow for it.
  EXPECT_EQ(Cmns().GetRegionInfos(1, South), C.Infos.Get(1));
  EXPECT_EQ(Cmns().GetRegionInfos(2, South), nullptr);
  // Run again: rebuilt, not doubled.
  ASSERT_TRUE(Cmns().BaseUpdates());
  EXPECT_EQ(Cmns().Get(1)->Structures->Count(), 2);
  EXPECT_EQ(Cmns().Get(1)->Infos.Count(), 2);
  EXPECT_TRUE(Cmns().BlockadeUpdates());
  EXPECT_EQ(Errors() + Criticals(), 0) << AllLog();
}

TEST_F(RegionCmnTest, NothingChangesWhileBusy) {
  ASSERT_TRUE(Cmns().BaseUpdates());
  Cmns().AddDynGraphic(0, "ruin.png", "", 2, 5, 6, "Ruins");
  // A marker value: region 0 has no owner, so a sea lane pass that really ran would replace the 9.
  Cmns().Get(0)->SeaLaneWeight = 9;
  TRegion* View = Faction(1)->Regions.Fetch(2, true);
  std::unique_ptr<TStructure> S = MakeStruc(regiontest::sdDepot, 2);
  Cmns().Busy = true;
  ASSERT_TRUE(View->RegionStructures->AddStruc(S, false));  // asks the common to rebuild
  // Emptying the source list leaves the values already split into the common alone. An update that
  // ran now would empty DynTerrains, so the 2 found below shows that none did.
  Cmns().DynGraphics.Clear();
  // While Busy is set the passes answer true without doing anything, so true does not mean that
  // the data is fresh.
  EXPECT_TRUE(Cmns().BaseUpdates());
  EXPECT_TRUE(Cmns().BlockadeUpdates());
  EXPECT_TRUE(Cmns().CalcSeaLanes());
  EXPECT_TRUE(Cmns().Update(2, 16));
  EXPECT_EQ(Cmns().Get(2)->Structures->Count(), 0);
  EXPECT_EQ(Cmns().Get(2)->Infos.Count(), 1);
  EXPECT_EQ(Cmns().Get(0)->DynTerrains, std::vector<int32_t>{2});
  EXPECT_EQ(Cmns().Get(0)->SeaLaneWeight, 9);
  Cmns().Busy = false;
  // The same call, now with Busy cleared, picks up what was added meanwhile: structures go from 0
  // to 1 and view records from 1 to 2, South's view joining North's.
  EXPECT_TRUE(Cmns().Update(2, 16));
  EXPECT_EQ(Cmns().Get(2)->Structures->Count(), 1);
  EXPECT_EQ(Cmns().Get(2)->Infos.Count(), 2);
}

TEST_F(RegionCmnTest, UpdateOfOneRegion) {
  TRegion* View = Faction(1)->Regions.Fetch(2, true);
  // Adding a structure to a view rebuilds its region's common.
  std::unique_ptr<TStructure> S = MakeStruc(regiontest::sdDepot, 2);
  ASSERT_TRUE(View->RegionStructures->AddStruc(S, false));
  EXPECT_EQ(Cmns().Get(2)->Structures->Count(), 1);
  // No whole-map pass has run in this test, so region 1 still has no records: the rebuild caused
  // by AddStruc stays within region 2.
  EXPECT_EQ(Cmns().Get(1)->Infos.Count(), 0);
  // Flag 1 refreshes the dynamic graphics only.
  Cmns().Get(2)->Structures->Clear();
  EXPECT_TRUE(Cmns().Update(2, 1));
  EXPECT_EQ(Cmns().Get(2)->Structures->Count(), 0);
  // Flag 4 rebuilds the structure list from the factions' views. Clearing the common's list did
  // not destroy the depot, because the common does not own it and the view still holds it.
  EXPECT_TRUE(Cmns().Update(2, 4));
  EXPECT_EQ(Cmns().Get(2)->Structures->Count(), 1);
  EXPECT_FALSE(Cmns().Update(9, 16));
  EXPECT_TRUE(LogLineHas({"[Critical ]", "TRegionCmns.Update",
                          "Region common infos not found for region UID:", "9"}));
}

// A region's own refresh takes the same views as the whole-map pass: the player's faction
// (kind 0) makes its view where it has none, the other faction is only looked up and gets a
// record only where it holds a view.
TEST_F(RegionCmnTest, OneRegionsRefreshMakesTheViewsTheWholeMapPassMakes) {
  TFaction* North = Faction(0);
  TFaction* South = Faction(1);
  ASSERT_EQ(North->GetFactionKind(), 0);
  ASSERT_NE(South->GetFactionKind(), 0);
  South->Regions.Fetch(1, true)->SetControl(30);
  // This view gets neither control nor structures; its mere existence must be enough for a record
  // in region 3.
  South->Regions.Fetch(3, true);
  // Indexed by region UID. The true entries at 1 and 3 mirror the two Fetch calls above and must
  // be changed together with them.
  const std::vector<bool> SouthHasView = {false, true, false, true, false};
  ASSERT_EQ(static_cast<int32_t>(SouthHasView.size()), Cmns().Count());
  for (int32_t U = 0; U < Cmns().Count(); ++U) {
    EXPECT_TRUE(Cmns().Update(U, 4));
    const TRegionCmn& C = *Cmns().Get(U);
    const bool SouthSees = SouthHasView[static_cast<size_t>(U)];
    ASSERT_EQ(C.Infos.Count(), SouthSees ? 2 : 1) << "region " << U;
    EXPECT_EQ(C.Infos.Get(0)->Faction, North) << "region " << U;
    // Find looks without creating. Fetch with true would make the missing view itself and so hide
    // whether Update had done it, or spoil the check that South gets none.
    EXPECT_NE(North->Regions.Find(U), nullptr) << "region " << U;
    EXPECT_EQ(South->Regions.Find(U) != nullptr, SouthSees) << "region " << U;
    if (SouthSees) {
      EXPECT_EQ(C.Infos.Get(1)->Faction, South) << "region " << U;
    }
  }
  EXPECT_EQ(North->Regions.Count(), 5);
  EXPECT_EQ(South->Regions.Count(), 2);
  EXPECT_EQ(Cmns().Get(1)->Infos.Get(1)->InfoControl, 30);
  EXPECT_EQ(Errors() + Criticals(), 0) << AllLog();
}

// On a map with regions BaseUpdates gives the player's faction a view of each one; with none to
// visit, the passes still succeed and the faction's list stays at 0.
TEST_F(RegionCmnTest, EmptyMapPassesDoNothing) {
  BuildMap({});
  EXPECT_EQ(Cmns().Count(), 0);
  EXPECT_TRUE(Cmns().BaseUpdates());
  EXPECT_TRUE(Cmns().BlockadeUpdates());
  EXPECT_TRUE(Cmns().CalcSeaLanes());
  EXPECT_EQ(Faction(0)->Regions.Count(), 0);
}

TEST_F(RegionCmnTest, SeaLaneWeights) {
  // Lanes: 0 from region 4 to 0, 1 from 4 to 1, 2 from 0 to 4.
  TMap& Map = *RegionDefs;
  for (int32_t I = 0; I < 3; ++I) Map.SeaLanes.Add(std::make_unique<TListCoo>());
  for (int32_t O : {4, 4, 0}) Map.SeaLaneOrigins.AddInt(O);
  for (int32_t D : {0, 1, 4}) Map.SeaLaneDestinations.AddInt(D);
  TFaction* North = Faction(0);
  Cmns().Get(0)->Owner = North;
  Cmns().Get(1)->Owner = North;
  std::unique_ptr<TStructure> Done = MakeStruc(regiontest::sdHarbor, 1);
  ASSERT_TRUE(North->Regions.Fetch(0, true)->RegionStructures->AddStruc(Done, false));
  TStructureStruc R;
  UStructures::MakeStructureStruc(regiontest::sdHarbor, 1, R);
  // Built directly with true as the last argument, which leaves the harbour under construction
  // with 20 days to go, unlike the one from MakeStruc that the weight counts as completed.
  auto Building = std::make_unique<TStructure>(nullptr, R, true);
  EXPECT_EQ(Building->DaysLeft, 20);
  ASSERT_TRUE(North->Regions.Fetch(1, true)->RegionStructures->AddStruc(Building, false));

  ASSERT_TRUE(Cmns().CalcSeaLanes());
  EXPECT_EQ(Cmns().Get(0)->SeaLanesFrom.size(), 1u);
  EXPECT_EQ(Cmns().Get(0)->SeaLanesTo.size(), 1u);
  EXPECT_EQ(Cmns().Get(4)->SeaLanesFrom.size(), 2u);
  // The common's lists point to the map's own lane objects and hold no copies, so they are usable
  // only as long as the map keeps those lanes.
  EXPECT_EQ(Cmns().Get(4)->SeaLanesFrom[0], Map.SeaLanes.Get(0));
  EXPECT_EQ(Cmns().Get(0)->SeaLaneWeight, 1 + 5 + 2);  // owned, completed harbour, 2 lanes
  // Region 1 is touched by one lane: base 1 plus 1 for the lane makes 2, and the unfinished
  // harbour adds nothing of the 5 a completed one brings.
  EXPECT_EQ(Cmns().Get(1)->SeaLaneWeight, 1 + 1);      // harbour under construction
  // All three lanes touch region 4, but without an owner they do not count, so it stays at the
  // base of 1 instead of 4.
  EXPECT_EQ(Cmns().Get(4)->SeaLaneWeight, 1);          // no owner, lanes or not
  EXPECT_EQ(Cmns().Get(2)->SeaLaneWeight, 1);
}

TEST_F(RegionCmnTest, DynamicGraphics) {
  Cmns().AddDynGraphic(1, "tower.png", "tower_w.png", 2, 10, 20, "Old tower");
  // The same graphic again for the same region is dropped, so the four calls leave three entries.
  Cmns().AddDynGraphic(1, "tower.png", "tower_w.png", 2, 10, 20, "Old tower");
  Cmns().AddDynGraphic(1, "camp.png", "", -1, 3, 4, "A tower camp");
  Cmns().AddDynGraphic(2, "tower.png", "", 3, 0, 0, "");
  ASSERT_EQ(Cmns().DynGraphics.Count(), 3);
  EXPECT_EQ(Cmns().DynGraphics.Values[0], "tower.png|tower_w.png|2|10|20|Old tower|PH1|PH2|PH3|PH4|PH5|PH6");
  const TRegionCmn& C = *Cmns().Get(1);
  // Each entry is split into parallel lists, so one index gives the image, terrain, position and
  // tooltip of the same graphic. Here index 1 is the camp, with terrain -1 at 3, 4.
  EXPECT_EQ(C.DynImages, (std::vector<std::string>{"tower.png", "camp.png"}));
  EXPECT_EQ(C.DynTerrains, (std::vector<int32_t>{2, -1}));
  EXPECT_EQ(C.DynXs, (std::vector<int32_t>{10, 3}));
  EXPECT_EQ(C.DynTooltips[1], "A tower camp");
  // A graphic without an alternate image keeps its terrain in its own field.
  EXPECT_EQ(C.DynAltImages[1], "");
  EXPECT_EQ(C.DynYs, (std::vector<int32_t>{20, 4}));
  // Removal by a text found anywhere in the entry, only in that region.
  Cmns().RemDynGraphic(1, "tower");
  EXPECT_EQ(Cmns().DynGraphics.Count(), 1);
  EXPECT_TRUE(C.DynImages.empty());
  EXPECT_EQ(Cmns().Get(2)->DynTerrains, std::vector<int32_t>{3});
  // A short text gives empty texts and zeros.
  Cmns().DynGraphics.Add(0, "x.png|y.png");
  // An entry put straight into DynGraphics does not pass through AddDynGraphic, so the common is
  // asked here to split its texts anew.
  Cmns().Get(0)->UpdateDynGraphics();
  EXPECT_EQ(Cmns().Get(0)->DynTerrains, std::vector<int32_t>{0});
  EXPECT_EQ(Cmns().Get(0)->DynTooltips, std::vector<std::string>{""});
  Cmns().Get(3)->OverlayMode = 2;
  Cmns().ClearOverlays();
  EXPECT_EQ(Cmns().Get(3)->OverlayMode, 0);
}

TEST_F(RegionCmnTest, Accessors) {
  TRegionCmn& C = *Cmns().Get(0);
  // The lower limit of loyalty is -1, the value of a common whose loyalty is unset, and not 0 as
  // for the civilization level below.
  C.SetLoyalty(-7);
  EXPECT_EQ(C.Loyalty, -1);
  C.SetLoyalty(101);
  EXPECT_EQ(C.GetLoyalty(), 100);
  C.SetCivLevel(-3);
  EXPECT_EQ(C.GetCivLevel(), 0);
  C.SetDevelopment(130);
  EXPECT_EQ(C.Development, 100);
  C.SetAmmoStock(-1);
  C.SetPowerStock(-1);
  C.SetWSUProd(-1);
  C.SetConsProd(-2);
  EXPECT_EQ(C.AmmoStock + C.PowerStock + C.WSUProd + C.ConsProd, 0);
  EXPECT_EQ(C.GetRegionDef(), RegionDefs->Get(0));
  EXPECT_EQ(Cmns().GetOwner(0), nullptr);
}

}  // namespace
