// The shipped sample's income and supply production under economy mode 1 and advanced supply:
// what the structures of each faction's regions produce is what its treasury and its regions'
// stocks gain in those two phases of the hosted turn.
#include <filesystem>
#include <map>

#include "control/UGameSim.h"
#include "core/USettings.h"
#include "factions/UFaction.h"
#include "host/UHost.h"
#include "host/UHostedGameSim.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "regions/UWorld.h"
#include "tests/host/sample_host_fixture.h"

namespace {

struct TFactionAssets {
  int64_t Money = 0, WSU = 0, Conscript = 0;
};

// A host that takes each faction's treasury and the region stocks around the income and the
// supply production, and what the regions say they produce just before.
class TIncomeWatch : public THost {
public:
  using THost::THost;
  std::map<int32_t, TFactionAssets> Before, After, Expected;
  std::map<int32_t, int64_t> SupplyBefore, SupplyAfter, SupplyExpected;

protected:
  bool RunPhase(const THostPhase& P) override {
    const std::string Name = P.Name;
    TWorld& W = Game.World();
    if (Name == "CheckExternalAssetsGeneration") {
      Before = Take(W);
      Expected = Before;
      for (int32_t R = 0; R < W.RegionCmns->Count(); ++R) {
        TFaction* F = W.RegionCmns->GetStrucOwner(R);
        TRegion* View = F ? F->Regions.Fetch(R, false) : nullptr;
        if (!View) continue;
        TAssetVector A{};
        View->GetAssetsProduction(A);
        TFactionAssets& E = Expected[F->UID];
        E.Money += A[astMoney];
        E.WSU += A[astWSU];
        E.Conscript += A[astConscript];
      }
    }
    if (Name == "CheckSupplyProduction") {
      for (int32_t R = 0; R < W.RegionCmns->Count(); ++R) {
        const TRegionCmn* C = W.RegionCmns->Fetch(R);
        SupplyBefore[R] = C->SupplyStock;
        SupplyExpected[R] = C->SupplyStock;
        TFaction* F = W.RegionCmns->GetStrucOwner(R);
        TRegion* View = F ? F->Regions.Fetch(R, false) : nullptr;
        if (!View) continue;
        TAssetVector A{};
        View->GetStrucProduction(A);
        SupplyExpected[R] += A[astSupply];
      }
    }
    const bool Ok = THost::RunPhase(P);
    if (Name == "CheckExternalAssetsGeneration") After = Take(W);
    if (Name == "CheckSupplyProduction")
      for (int32_t R = 0; R < W.RegionCmns->Count(); ++R)
        SupplyAfter[R] = W.RegionCmns->Fetch(R)->SupplyStock;
    return Ok;
  }

private:
  static std::map<int32_t, TFactionAssets> Take(TWorld& W) {
    std::map<int32_t, TFactionAssets> M;
    for (int32_t I = 0; I < W.Factions->Count(); ++I) {
      TFaction* F = W.Factions->Get(I);
      M[F->UID] = {F->GetMoney(), F->GetWSU(), F->GetConscript()};
    }
    return M;
  }
};

class IncomeSampleTest : public hosttest::TSampleHostTest {};

TEST_F(IncomeSampleTest, TheStructuresOfEachNationPayItsIncomeAndFillItsStocks) {
  ASSERT_EQ(rulEconomyMode, 1);
  ASSERT_EQ(rulSupply, 2);
  Load();
  THostedGameSim Hosted(*GameSim);
  TIncomeWatch H(Hosted);
  ASSERT_TRUE(H.LoadAndPreHost()) << AllLog();
  ASSERT_FALSE(H.Before.empty());
  int32_t Earning = 0;
  for (const auto& [UID, E] : H.Expected) {
    const TFactionAssets& A = H.After.at(UID);
    EXPECT_EQ(A.Money, E.Money) << "faction " << UID;
    EXPECT_EQ(A.WSU, E.WSU) << "faction " << UID;
    EXPECT_EQ(A.Conscript, E.Conscript) << "faction " << UID;
    if (A.Money > H.Before.at(UID).Money) ++Earning;
  }
  // Every nation of the sample holds a city at home: each of the four earns money.
  EXPECT_GE(Earning, 4);
  int32_t Filled = 0;
  for (const auto& [R, E] : H.SupplyExpected) {
    EXPECT_EQ(H.SupplyAfter.at(R), E) << "region " << R;
    if (H.SupplyAfter.at(R) > H.SupplyBefore.at(R)) ++Filled;
  }
  // The capitals' cities and the depots of the other homes produce supply.
  EXPECT_GE(Filled, 6);
}

}  // namespace
