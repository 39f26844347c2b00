// The end-of-turn phases on the hosted sample game: the shares stay at 100 or below, every
// faction gains its victory points of the turn and ends it at a national morale of at least
// 100, nobody wins or loses before the last turn, and the loyalty phase stays silent while the
// sample's loyalty rule is off.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "control/UGameSim.h"
#include "factions/UFaction.h"
#include "host/UHost.h"
#include "host/UHostedGameSim.h"
#include "regions/URegionCommon.h"
#include "tests/host/sample_host_fixture.h"

namespace {

// A host that lets a test look at the world when a phase starts.
class TEndTurnWatchedHost : public THost {
public:
  using THost::THost;
  std::function<void(const THostPhase&)> Watch;

protected:
  bool RunPhase(const THostPhase& P) override {
    if (Watch) Watch(P);
    return THost::RunPhase(P);
  }
};

class EndTurnSample : public hosttest::TSampleHostTest {
protected:
  void SetUp() override {
    TSampleHostTest::SetUp();
    Load();
  }
  std::string HostLogText() {
    FlushChannel(1);
    return qortest::ReadBytes(Dir / "log1.txt");
  }
};

TEST_F(EndTurnSample, EveryFactionGainsItsPointsKeepsItsMoraleAndNobodyIsDecided) {
  TGameSim& G = *GameSim;
  ASSERT_FALSE(G.LoyaltyRule);
  ASSERT_LT(G.TurnNumber + 1, G.GetLastTurn());
  THostedGameSim Hosted(G);
  TEndTurnWatchedHost H(Hosted);
  std::map<int32_t, int32_t> Expected;
  bool Checked = false;
  H.Watch = [&](const THostPhase& P) {
    const std::string Name = P.Name;
    if (Name == "CheckVictory")
      // A faction of the outside kind (3) takes no part in the victory points.
      for (const auto& F : *G.Factions)
        Expected[F->UID] = F->GetVP() + (F->GetFactionKind() == 3 ? 0 : F->CalcVPGain());
    if (Name == "CalcWeatherPatterns") {
      Checked = true;
      for (const auto& F : *G.Factions) {
        SCOPED_TRACE(F->GetName());
        EXPECT_EQ(F->GetVP(), Expected[F->UID]);
        EXPECT_GE(F->GetMorale(), 100);
        EXPECT_EQ(F->IntLine[ilVictoryState], 0);
      }
      EXPECT_EQ(G.IsGameOver(), 0);
    }
    if (Name == "ChangeStrucOwner" && Checked)
      for (int32_t R = 0; R < G.RegionCmns->Count(); ++R) {
        TIntList L;
        EXPECT_LE(G.RegionCmns->GetControlList(R, &L), 100) << R;
        EXPECT_LE(G.RegionCmns->GetEthnicSharesTotal(R), 100) << R;
        EXPECT_LE(G.RegionCmns->GetReligionSharesTotal(R), 100) << R;
      }
  };
  bool Ok = H.LoadAndPreHost();
  for (int32_t N = 0; Ok && H.Hosting && N < 1000; ++N) Ok = H.MakeStep();
  ASSERT_TRUE(Ok && !H.Aborted) << AllLog();
  EXPECT_TRUE(Checked);
  const std::string Log1 = HostLogText();
  for (const char* Line : {"Starting NormalizeControls", "Ending NormalizeRegionalData", "Starting CheckVictory",
                           "Ending CheckVictory"})
    EXPECT_NE(Log1.find(Line), std::string::npos) << Line;
  EXPECT_EQ(Log1.find("CheckLoyaltyEffects"), std::string::npos);
  EXPECT_EQ(Criticals(), 0) << AllLog();
}

}  // namespace
