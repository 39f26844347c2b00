// The rule sets scripts give a faction: revolters, uprisings, scorched earth and one-turn
// modifiers, each in its record line, written and read back.
#include <gtest/gtest.h>

#include "tests/factions/faction_fixture.h"

namespace {

using namespace factiontest;

class ScriptRulesTest : public TFactionTest {
protected:
  void SetUp() override {
    TFactionTest::SetUp();
    F = AddFaction(0);
  }
  TFaction* F = nullptr;
};

TEST_F(ScriptRulesTest, RevoltersWithoutTheirLineHaveNoUnitAndNoChances) {
  int32_t U = 7, A = 7, B = 7, C = 7;
  F->GetRevoltersInfos(U, A, B, C);
  EXPECT_EQ(U, -1);
  EXPECT_EQ(A + B + C, 0);
  F->SetRevoltersInfos(12, 30, 40, 50);
  EXPECT_EQ(F->TextLine[23], "12|30|40|50");
  F->GetRevoltersInfos(U, A, B, C);
  EXPECT_EQ(std::vector<int32_t>({U, A, B, C}), std::vector<int32_t>({12, 30, 40, 50}));
  F->TextLine[23] = "12|x|40";
  F->GetRevoltersInfos(U, A, B, C);
  EXPECT_EQ(std::vector<int32_t>({U, A, B, C}), std::vector<int32_t>({12, 0, 40, 0}));
}

TEST_F(ScriptRulesTest, ScorchedEarthReadsBackItsFiveNumbersAndAShortLineAsZeros) {
  F->SetScorchEarthInfos(10, 20, 30, 40, 50);
  EXPECT_EQ(F->TextLine[28], "10|20|30|40|50|Scorched1|Scorched2|Scorched3|Scorched4");
  EXPECT_EQ(F->GetScorchedEarthLevels(), (std::array<int32_t, 5>{10, 20, 30, 40, 50}));
  F->TextLine[28] = "10|20|30|40";
  EXPECT_EQ(F->GetScorchedEarthLevels(), (std::array<int32_t, 5>{}));
  // The record keeps the line as written.
  F->SetScorchEarthInfos(1, 2, 3, 4, 5);
  auto G = Read(Write(*F));
  ASSERT_NE(G, nullptr);
  EXPECT_EQ(G->GetScorchedEarthLevels(), (std::array<int32_t, 5>{1, 2, 3, 4, 5}));
}

TEST_F(ScriptRulesTest, UprisingIsReadFromTheLayoutItIsWrittenIn) {
  int32_t City = 0, Wild = 0, Other = 0, Def = 0, Pop = 7;
  F->GetUprisingInfos(City, Wild, Other, Def, Pop);
  EXPECT_EQ(std::vector<int32_t>({City, Wild, Other, Def, Pop}), std::vector<int32_t>({-1, -1, -1, -1, 0}));
  F->SetUprisingInfos(3, 4, 5, 9, 2500);
  EXPECT_EQ(F->TextLine[49], "3|4|5|5|5|5|5|5|9|2500|PH1|PH2|PH3|PH4|PH5|PH6");
  F->GetUprisingInfos(City, Wild, Other, Def, Pop);
  EXPECT_EQ(std::vector<int32_t>({City, Wild, Other, Def, Pop}), std::vector<int32_t>({3, 4, 5, 9, 2500}));
  // A line cut short names no rebel faction and no population per unit.
  F->TextLine[49] = "3|4|5";
  F->GetUprisingInfos(City, Wild, Other, Def, Pop);
  EXPECT_EQ(std::vector<int32_t>({City, Wild, Other, Def, Pop}), std::vector<int32_t>({3, 4, 5, -1, 0}));
}

TEST_F(ScriptRulesTest, OneTurnModifiersAddUpAreRemovedReplacedAndEndWithTheTurn) {
  const std::string ID = "*forcedmarchmod*";
  EXPECT_EQ(F->GetForcedMarchMod("AAA", 3), 0);
  F->SetOneTurnMod(ID, "AAA BBB", -1, 10);
  EXPECT_EQ(F->GetForcedMarchMod("AAA", 3), 10);
  F->SetOneTurnMod(ID, "AAA BBB", -1, 5);
  EXPECT_EQ(F->TextLine[29], ID + "&AAA BBB&-1&15|");
  EXPECT_EQ(F->GetForcedMarchMod("BBB", 12), 15);
  EXPECT_EQ(F->GetForcedMarchMod("CCC", 12), 0);
  EXPECT_EQ(F->GetForcedMarchMod("", 12), 0);
  // Another area replaces the entry; only that grand area gets it.
  F->SetOneTurnMod(ID, "AAA", 12, -20);
  EXPECT_EQ(F->GetForcedMarchMod("AAA", 12), -20);
  EXPECT_EQ(F->GetForcedMarchMod("AAA", 11), 0);
  // A reset with the same tags and area removes it.
  F->SetOneTurnMod(ID, "AAA", 12, -9999);
  EXPECT_EQ(F->TextLine[29], "");
  EXPECT_EQ(F->GetForcedMarchMod("AAA", 12), 0);
  // A reset of nothing adds nothing.
  F->SetOneTurnMod(ID, "AAA", 12, -9999);
  EXPECT_EQ(F->TextLine[29], "");
  F->SetOneTurnMod(ID, "AAA", -1, 8);
  EXPECT_EQ(F->GetForcedMarchMod("AAA", 4), 8);
  F->ResetOneTurnMods();
  EXPECT_EQ(F->GetForcedMarchMod("AAA", 4), 0);
  EXPECT_EQ(F->TextLine[29], "");
}

TEST_F(ScriptRulesTest, AModifierLineReadFromARecordIsTakenOnItsFirstUse) {
  F->TextLine[29] = "*forcedmarchmod*&AAA&-1&25|";
  auto G = Read(Write(*F));
  ASSERT_NE(G, nullptr);
  EXPECT_EQ(G->GetForcedMarchMod("AAA", 1), 25);
}

}  // namespace
