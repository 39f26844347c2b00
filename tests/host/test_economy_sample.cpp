// The economy phases on the shipped sample game, hosted under the full economy, commerce and
// social rules: trade, markets, fees and taxes run and write their history series.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <sstream>

#include "control/UGameSim.h"
#include "core/USettings.h"
#include "factions/UFaction.h"
#include "host/UHost.h"
#include "host/UHostedGameSim.h"
#include "tests/host/mapphases_fixture.h"
#include "tests/host/sample_host_fixture.h"

namespace {

using namespace hosttest;

// The game file sets the rules when the host reads it: the host sets them again before the
// first phase, and the pre-turn stops after the taxes.
class TFullEconomyHost : public THost {
public:
  using THost::THost;

protected:
  bool RunPhase(const THostPhase& P) override {
    const std::string Name = P.Name;
    if (Name == "CheckStructures") rulEconomyMode = rulCommerceMode = rulSocialMode = 2;
    return THost::RunPhase(P);
  }
};

class EconomySampleTest : public TSampleHostTest {
protected:
  void SetUp() override {
    TSampleHostTest::SetUp();
    Old = {rulEconomyMode, rulCommerceMode, rulSocialMode};
  }
  void TearDown() override {
    rulEconomyMode = Old[0];
    rulCommerceMode = Old[1];
    rulSocialMode = Old[2];
    TSampleHostTest::TearDown();
  }
  std::array<int32_t, 3> Old{};
};

TEST_F(EconomySampleTest, TheFullEconomyTradesTaxesAndWritesItsHistory) {
  Load();
  THostedGameSim Hosted(*GameSim);
  TFullEconomyHost H(Hosted);
  THostLogFile Log((Dir / "log1.txt").string());
  ASSERT_TRUE(H.LoadAndPreHost()) << AllLog();
  for (const char* Phase : {"CheckStructureProductions", "CheckResourcesTransactions", "CheckNational_Colonial_Markets",
                            "CheckTransportFees", "CheckOthersTaxes"}) {
    EXPECT_EQ(Log.Count(std::string("Starting ") + Phase), 1) << Phase;
    EXPECT_EQ(Log.Count(std::string("Ending ") + Phase), 1) << Phase;
  }
  EXPECT_EQ(Log.Count("Content Change from taxes - Serviles"), Log.Count("Content Change from taxes - Aristos"));
  EXPECT_GT(Log.Count("Content Change from taxes - Serviles"), 0);
  // Each such line: the class, one blank, the change, two blanks and the unit.
  {
    std::istringstream Lines(Log.Text());
    const std::regex Form(R"(^\d\d:\d\d:\d\d  \(Reporting\)  Content Change from taxes - )"
                          R"((Serviles|Peasants|Workers|Middle|Upper|Aristos) -?\d+  in 1/100%\r?$)");
    int32_t Seen = 0;
    for (std::string Line; std::getline(Lines, Line);) {
      if (Line.find("Content Change from taxes") == std::string::npos) continue;
      ++Seen;
      EXPECT_TRUE(std::regex_match(Line, Form)) << Line;
    }
    EXPECT_EQ(Seen, 6 * Log.Count("Content Change from taxes - Aristos"));
  }
  // Every faction taking part has this turn's market and tax series.
  const int32_t Turn = GameSim->TurnNumber;
  int32_t Checked = 0;
  for (int32_t I = 0; I < GameSim->Factions->Count(); ++I) {
    TFaction* F = GameSim->Factions->Get(I);
    if (F->GetFactionKind() == 3) continue;
    const THistorySlot* Slot = nullptr;
    for (const auto& S : F->History.TurnData)
      if (S) Slot = S.get();
    ASSERT_NE(Slot, nullptr) << F->GetName() << " turn " << Turn;
    for (int32_t UID = 1010; UID <= 1021; ++UID) EXPECT_TRUE(Slot->ContainsKey(UID)) << F->GetName() << " " << UID;
    ++Checked;
  }
  EXPECT_GT(Checked, 0);
  EXPECT_EQ(CountInLog("Exception caught"), 0) << AllLog();
}

// Under the sample's own rules (economy 1, commerce 0) the trade and tax phases do nothing.
TEST_F(EconomySampleTest, TheSamplesOwnRulesLeaveTradeAndTaxesOut) {
  Load();
  THostedGameSim Hosted(*GameSim);
  THost H(Hosted);
  THostLogFile Log((Dir / "log1.txt").string());
  ASSERT_TRUE(H.LoadAndPreHost()) << AllLog();
  EXPECT_EQ(Log.Count("Starting CheckResourcesTransactions"), 0);
  EXPECT_EQ(Log.Count("Starting CheckOthersTaxes"), 0);
  EXPECT_EQ(Log.Count("Starting CheckStructureProductions"), 0);
}

// Ardenia's merchant convoy lies in its OMB income box: the hosted turn pays the merchant
// income there (its message), and the raids of the day run in the box.
TEST_F(EconomySampleTest, TheArdenianConvoyEarnsItsMerchantIncome) {
  Load();
  THostedGameSim Hosted(*GameSim);
  THost H(Hosted);
  THostLogFile Log((Dir / "log1.txt").string());
  ASSERT_TRUE(H.LoadAndPreHost()) << AllLog();
  TFaction* Ardenia = nullptr;
  for (int32_t I = 0; I < GameSim->Factions->Count(); ++I)
    if (GameSim->Factions->Get(I)->NavalPlanList.Count() > 0) Ardenia = GameSim->Factions->Get(I);
  ASSERT_NE(Ardenia, nullptr);
  const int32_t Box = Ardenia->NavalPlanList.Keys.GetInt(0);
  int32_t Income = 0;
  for (const auto& E : Ardenia->Events)
    if (E->SubType == 122 && E->RegionUID == Box) ++Income;
  EXPECT_EQ(Income, 1);
  EXPECT_NE(std::find(H.OMBRegions.begin(), H.OMBRegions.end(), Box), H.OMBRegions.end());
  ASSERT_TRUE(H.MakeStep());
  EXPECT_EQ(Log.Count("Starting CheckOMBWarfare"), 1);
}

}  // namespace
