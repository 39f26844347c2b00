// Resource entries and their lists: text forms both ways, the relative price that must not
// grow through writing and reading or copying, look-ups and merging, and the small module
// functions.
#include "core/USettings.h"
#include "database/UEcoResources.h"
#include "tests/support/TestEnv.h"

namespace {

// Checks how resource entries are written as text and read back, and how lists of them are
// searched and merged. An entry joins its fields with bars, and a list closes each entry with &. A
// relative entry keeps its base price together with a flag and marks the price up when asked for
// it, so text and copies carry the base price. The last test switches the global log settings and
// puts them back.
class EcoResourcesTest : public qortest::TQorTest {};

TEST_F(EcoResourcesTest, EntryTextForms) {
  TEcoResourceInfos E;
  EXPECT_EQ(E.ToText(), "-1|0|-1|-1|0|0|9999|PH1|PH2|PH3");
  E.MerchUID = 4;
  E.Amount = 120;
  E.AreaUID = 7;
  E.Price = 35;
  E.FactionUID = 1000003;
  EXPECT_EQ(E.ToText(), "4|120|7|1000003|35|0|9999|PH1|PH2|PH3");

  // Missing fields give price 0 and turns 0, not the 9999 of a new entry. Text in place of a
  // number gives merchandise -1 and amount 0, and a flag of 2 does not count as relative.
  struct TCase {
    const char* Text;
    int32_t Merch, Amount, Area, Faction, Price, Turns;
    bool Relative;
  } Cases[] = {
      {"4|120|7", 4, 120, -1, -1, 0, 0, false},  // area 7 with no areas loaded: no area object
      {"4|120|-1|-1|35|1|3|PH1|PH2|PH3", 4, 120, -1, -1, 35, 3, true},
      {"x|y|-1|-1|35|2|3", -1, 0, -1, -1, 35, 3, false},
      {"", -1, 0, -1, -1, 0, 0, false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Text);
    TEcoResourceInfos R;
    R.FromText(C.Text);
    EXPECT_EQ(R.MerchUID, C.Merch);
    EXPECT_EQ(R.Amount, C.Amount);
    EXPECT_EQ(R.Price, C.Price);
    EXPECT_EQ(R.TurnsLeft, C.Turns);
    EXPECT_EQ(R.Relative, C.Relative);
    EXPECT_EQ(R.FactionUID, C.Faction);
  }
  // A faction that no game holds: the look-up's report, no faction.
  TEcoResourceInfos F;
  F.FromText("1|1|-1|42|5|0|9");
  EXPECT_EQ(F.Faction, nullptr);
  // The UID is kept even though no faction was found, so a set FactionUID does not promise a
  // Faction pointer.
  EXPECT_EQ(F.FactionUID, 42);
  EXPECT_EQ(CountLines({"[Critical ]", "TFactions.GetFactionByUID", "The faction of UID", "42",
                        "was not found"}),
            1);
  EXPECT_EQ(F.GetName(), "");
}

TEST_F(EcoResourcesTest, RelativePriceSurvivesWritingReadingAndCopying) {
  // The mark-up is a quarter, with halves rounded to even and a minimum of 1: 10 gives 12.5 and so
  // 12, 14 gives 17.5 and so 18, and 0 gives 1.
  struct TCase {
    int32_t Price, Marked;
  } Cases[] = {{1, 1}, {10, 12}, {14, 18}, {0, 1}, {100, 125}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Price);
    TEcoResourceInfos E;
    E.MerchUID = 3;
    E.Price = C.Price;
    E.Relative = true;
    EXPECT_EQ(E.GetPrice(), C.Marked);
    TEcoResourceInfos Back;
    Back.FromText(E.ToText());
    // If the marked price were written or copied, each round would raise it again: 100 would
    // become 125, then 156.
    for (int32_t Round = 0; Round < 5; ++Round) {
      TEcoResourceInfos Next;
      Next.FromText(Back.ToText());
      Back.Assign(Next);
    }
    EXPECT_EQ(Back.GetPrice(), C.Marked);
    EXPECT_TRUE(Back.Relative);
    auto Copy = TEcoResourceInfos::CreateCopy(Back);
    EXPECT_EQ(Copy->GetPrice(), C.Marked);
  }
}

TEST_F(EcoResourcesTest, Lists) {
  TEcoResources L;
  EXPECT_EQ(L.Description, "Eco Resources List");
  EXPECT_EQ(L.ToText(), "");
  // A text that starts with NULL, even after blanks, gives an empty list, and the entry after the
  // & is ignored.
  for (const char* T : {"NULL", "  NULL&1|2|", "", "   "}) {
    L.FromText(T);
    EXPECT_EQ(L.Count(), 0) << T;
  }
  L.FromText("4|120|7|-1|35|0|9999|PH1|PH2|PH3&4|5|8|-1|30|0|2|PH1|PH2|PH3&6|1|7|-1|9|1|1|PH1|PH2|PH3&");
  ASSERT_EQ(L.Count(), 3);
  EXPECT_EQ(L.ToText(),
            "4|120|7|-1|35|0|9999|PH1|PH2|PH3&4|5|8|-1|30|0|2|PH1|PH2|PH3&6|1|7|-1|9|1|1|PH1|PH2|PH3&");
  // An argument of -1 matches anything, so the first entry of merchandise 4 is found; naming area
  // 8 leads to the second.
  EXPECT_EQ(L.Find(4, -1, -1), L.Get(0));
  EXPECT_EQ(L.Find(4, 8, -1), L.Get(1));
  EXPECT_EQ(L.Find(4, 9, -1), nullptr);
  EXPECT_EQ(L.Find(6, -1, 5), nullptr);
  EXPECT_EQ(GetMinPrice(4, L), 30);
  EXPECT_EQ(GetMinPrice(6, L), 11);  // 9 marked up: 11.25
  // INT32_MAX stands for "no entry", so callers have to test for it before calculating with the
  // price.
  EXPECT_EQ(GetMinPrice(5, L), INT32_MAX);
  EXPECT_EQ(L.Get(7), L.Get(0));
  EXPECT_EQ(CountLines({"TEcoResources.Get", "EcoResources Index out of range (Index/MaxIndex):", "7", "2"}), 1);

  TEcoResources One;
  One.FromText("4|1|9|-1|1|0|1&");
  One.AddFrom(L, false);  // both entries of merchandise 4 join the one entry
  ASSERT_EQ(One.Count(), 2);
  // The amounts 1, 120 and 5 add up to 126 although the areas differ; merchandise 6 had no entry
  // yet and is appended.
  EXPECT_EQ(One.Get(0)->Amount, 126);
  EXPECT_EQ(One.Get(1)->MerchUID, 6);
  TEcoResources Sep;
  Sep.AddFrom(L, true);
  // With true, nothing is joined: the two entries of merchandise 4 stay apart.
  EXPECT_EQ(Sep.Count(), 3);
  Sep.Get(0)->Amount = 1;
  EXPECT_EQ(L.Get(0)->Amount, 120);  // copies, not the same entries
}

TEST_F(EcoResourcesTest, RecordTextAndEconomyLog) {
  std::array<int32_t, 11> R{1, 2, 3, 7, 5, 6, 7, 8, 9, 0, -11};
  // The fourth number is written as 1 although the record holds 7; the other numbers appear
  // unchanged.
  EXPECT_EQ(EcoRecordToText(R), "1|2|3|1|5|6|7|8|9|0|-11|PH1|PH2|PH3|PH4");
  // The host log: nothing while the option is off.
  bool Old = Verbosity_Econ;
  Verbosity_Econ = false;
  std::string HostLog = P("host.txt");
  std::string OldName = LogFileName(1);
  // Lines still waiting have to reach the old file before the name changes. The second flush below
  // does the same for host.txt, which is read afterwards.
  FlushChannel(1);
  SetLogFileName(1, HostLog);
  EconLog({"Market", 3}, sevReport, true);
  Verbosity_Econ = true;
  EconLog({"Trade", 4}, sevReport, true);
  FlushChannel(1);
  SetLogFileName(1, OldName);
  Verbosity_Econ = Old;
  std::string Text = Read("host.txt");
  EXPECT_EQ(Text.find("Market"), std::string::npos);
  EXPECT_NE(Text.find("Trade"), std::string::npos);
}

}  // namespace
