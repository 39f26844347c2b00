// Merchandises: the sample module's goods bound to the asset slots, the loader's keys and
// reports, the asset tags (substring, later wins, missing ones) and the slot conversion.
#include <map>

#include "core/UGlobVar.h"
#include "core/ZuProcUtils.h"
#include "database/UMerchandise.h"
#include "tests/support/TestEnv.h"

namespace {

class MerchandiseTest : public qortest::TQorTest {
protected:
  // One file per merchandise: UID i carries Tags[i]; Extra lines are added to file i.
  void WriteSet(const std::string& Folder, const std::vector<std::string>& Tags,
                std::map<int32_t, std::string> Extra = {}) {
    for (size_t I = 0; I < Tags.size(); ++I) {
      std::string T = "UID = " + std::to_string(I) + "\r\nName = M" + std::to_string(I) +
                      "\r\nKind = 1\r\nPrice = 10\r\nAttributes = " + Tags[I] + "\r\n" +
                      Extra[static_cast<int32_t>(I)];
      Write(Folder + "/M" + std::to_string(I) + ".mer", T);
    }
  }
  std::vector<std::string> AllTags() const {
    std::vector<std::string> T;
    for (const char* S : AssetTagTexts) T.push_back(S);
    return T;
  }
};

TEST_F(MerchandiseTest, SampleModuleBindsEveryAsset) {
  TMerchandises M(std::string(QOR_SOURCE_DIR) + "/data/MXB/GameData/Merchandises");
  EXPECT_EQ(Criticals(), 0) << AllLog();
  EXPECT_EQ(CountLines({"(Reporting)", "TMerchandises.LoadFromFile ", "24", " Merchandises loaded, from ",
                        " Merchandises files."}),
            1)
      << AllLog();
  EXPECT_EQ(M.Description, "Merchandises Definitions");
  for (int32_t T = 0; T < AssetTagCount; ++T) EXPECT_GE(AssetMerchandiseUID[T], 0) << AssetTagTexts[T];
  EXPECT_EQ(M.GetMoneyMerchandise()->Name, "Money");
  EXPECT_EQ(M.GetCapitalMerchandise()->Name, "Capital");
  // Every converted slot has its own merchandise; the others have none.
  std::map<int32_t, int32_t> Seen;
  for (int32_t S = 0; S < AssetCount; ++S) {
    int32_t U = SlotMerchandiseUID(S);
    bool Converted = !(S >= 15 && S <= 17) && S < 23;
    EXPECT_EQ(U >= 0, Converted) << S;
    if (U >= 0) ++Seen[U];
  }
  EXPECT_EQ(Seen.size(), 20u);
  EXPECT_EQ(M.Get(SlotMerchandiseUID(astGoods))->Name, "Manufactured Goods");
  EXPECT_EQ(M.Get(SlotMerchandiseUID(astDay))->Name, "Building Days");
  TMerchandise* Grain = M.Get(22);
  EXPECT_EQ(Grain->Label, "Grain");
  EXPECT_EQ(Grain->PercentUse, 10);
  EXPECT_TRUE(Grain->CanTrade);
  EXPECT_EQ(Grain->IntrinsicProdCoeff, 25);
  EXPECT_EQ(Grain->ImageSmall, "MerGrain_S.png");
  EXPECT_EQ(M.Get(12)->Contentment, -1);
}

TEST_F(MerchandiseTest, KeysAndTheirReports) {
  std::vector<std::string> Tags = AllTags();
  WriteSet("A", Tags,
           {{1, "PercentUse = lots\r\nCanTrade = 1 // traded\r\nDisplayTab = left\r\n"},
            {2, "Immaterial = 0\r\nIntrinsicProdCoeff = 7\r\nMilitaryUsage = x\r\n"}});
  TMerchandises M(P("A"));
  EXPECT_EQ(M.Get(0)->PercentUse, 0);  // no such line
  EXPECT_EQ(M.Get(1)->PercentUse, MinInt);
  EXPECT_TRUE(M.Get(1)->CanTrade);
  EXPECT_EQ(M.Get(1)->DisplayTab, 0);
  EXPECT_EQ(M.Get(2)->IntrinsicProdCoeff, 7);
  EXPECT_EQ(M.Get(2)->MilitaryUsage, 0);
  // One report, for the word in PercentUse.
  EXPECT_EQ(CountLines({"TMerchandises.LoadFromFile", "Incorrect Value for database object in file"}), 1)
      << AllLog();
  EXPECT_EQ(CountLines({"M1.mer"}), 1);
  EXPECT_EQ(Criticals(), 0) << AllLog();
  // Out of range: the first merchandise after the report.
  EXPECT_EQ(M.Get(99), M.Get(0));
  EXPECT_EQ(CountLines({"TMerchandises.Get", "Merchandises Index out of range (Index/MaxIndex):", "99",
                        "21"}),
            1);
}

TEST_F(MerchandiseTest, AssetTags) {
  std::vector<std::string> Tags = AllTags();
  Tags[atSteel] = "*CoalAsset* *SteelAsset*";  // one merchandise for coal and steel
  Tags[atCoal] = "Fuel";
  Tags[atRare] = "x*OilAsset*y";                // inside a longer word, and a second oil
  Tags[atOfficer] = "Brass";                    // officers may be missing
  Tags[atDay] = "Time";                         // days may not
  WriteSet("B", Tags);
  TMerchandises M(P("B"));
  EXPECT_EQ(AssetMerchandiseUID[atCoal], atSteel);
  EXPECT_EQ(AssetMerchandiseUID[atSteel], atSteel);
  EXPECT_EQ(AssetMerchandiseUID[atOil], atOil);  // the higher UID wins
  EXPECT_EQ(AssetMerchandiseUID[atRare], -1);
  EXPECT_EQ(AssetMerchandiseUID[atOfficer], -1);
  EXPECT_EQ(CountLines({"[Critical ]", "TMerchandises.LoadFromFile",
                        "Missing merchandise equivalent for asset Day."}),
            1);
  EXPECT_EQ(CountLines({"Missing merchandise equivalent for asset Rare Material."}), 1);
  EXPECT_EQ(Criticals(), 2) << AllLog();
  EXPECT_EQ(SlotMerchandiseUID(astRare), -1);
}

TEST_F(MerchandiseTest, BadUIDStopsTheMapping) {
  std::vector<std::string> Tags = AllTags();
  WriteSet("C", Tags, {{3, ""}});
  Write("C/M3.mer", "UID = three\r\nName = M3\r\nKind = 1\r\nPrice = 10\r\nAttributes = *CoalAsset*\r\n");
  TMerchandises M(P("C"));
  EXPECT_EQ(M.Get(0)->UID, MinInt);  // sorts first
  EXPECT_EQ(CountLines({"[Critical ]", "Merchandises definitions structure has some discrepancies"}), 1);
  for (int32_t T = 0; T < AssetTagCount; ++T) EXPECT_EQ(AssetMerchandiseUID[T], -1);
  EXPECT_EQ(CountLines({"Missing merchandise"}), 0);
  // A new list maps again.
  TMerchandises Again(P("A_missing"));
  EXPECT_EQ(Again.Count(), 0);
  EXPECT_EQ(CountLines({"Missing merchandise equivalent for asset Money."}), 1);
}

}  // namespace
