// The sample's harvest event on a hosted turn: the end-of-turn scripts fill Calmaria's stocks at
// home, raise its treasury and put grain up for sale, and stir the Drevnian valley; the new host
// file holds all of it. Intrinsic production waits for the advanced economy.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "control/UGameSim.h"
#include "core/UGlobVar.h"
#include "core/USettings.h"
#include "database/UEcoResources.h"
#include "database/UFactionDef.h"
#include "factions/UFaction.h"
#include "host/UHost.h"
#include "host/UHostedGameSim.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "host/UHostFiles.h"
#include "tests/scripting/sample_hosting_fixture.h"

namespace {

constexpr int32_t CalmariaHome = 30, DrevnianValley = 14, HarvestSouthWest = 1, HarvestGrain = 22;

class TWatchedHost : public THost {
public:
  using THost::THost;
  std::function<void(const THostPhase&)> Watch;

protected:
  bool RunPhase(const THostPhase& P) override {
    if (Watch) Watch(P);
    return THost::RunPhase(P);
  }
};

// What the harvest touches, read from a game.
struct THarvest {
  int32_t Supply = 0, Ammo = 0, Power = 0, Money = 0, Militancy = 0, Loyalty = 0, Sold = 0, IntrProd = 0;
};

THarvest ReadHarvest(TGameSim& G) {
  THarvest H;
  TRegionCmn& Home = *G.RegionCmns->Get(CalmariaHome);
  H.Supply = Home.SupplyStock;
  H.Ammo = Home.AmmoStock;
  H.Power = Home.PowerStock;
  TFaction* Cal = nullptr;
  TFaction* Drv = nullptr;
  for (const auto& F : *G.Factions) {
    if (F->GetFactionDef()->FactionTag == "CAL") Cal = F.get();
    if (F->GetFactionDef()->FactionTag == "DRV") Drv = F.get();
  }
  H.Money = Cal->GetMoney();
  const TEcoResourceInfos* Sale = Cal->FindSoldRes(HarvestSouthWest, HarvestGrain);
  H.Sold = Sale ? Sale->Amount : 0;
  H.IntrProd = Cal->GetIntrinsicProdCoeff(HarvestGrain);
  TRegionCmn& Valley = *G.RegionCmns->Get(DrevnianValley);
  H.Militancy = Valley.PopMilitancy;
  TRegion* View = Drv->Regions.Find(DrevnianValley);
  H.Loyalty = rulSimpleLoyalty ? Valley.GetLoyalty() : View ? View->Loyalty : -999;
  return H;
}

// The shipped game and its orders in a game folder, hosted with the sample module's events.
class HarvestSample : public scripttest::TSampleHostingTest {
protected:
  void SetUp() override {
    TSampleHostingTest::SetUp();
    Load();
  }
};

TEST_F(HarvestSample, AHostedTurnRunsTheHarvestIntoTheNewHostFile) {
  TGameSim& G = *GameSim;
  ASSERT_LT(rulEconomyMode, 2);
  THostedGameSim Hosted(G);
  TWatchedHost H(Hosted);
  THarvest Before, After;
  bool SawEvents = false, SawAfter = false;
  H.Watch = [&](const THostPhase& P) {
    const std::string Name = P.Name;
    if (Name == "CheckEvents") {
      SawEvents = true;
      Before = ReadHarvest(G);
    }
    if (Name == "CheckResearch") {
      SawAfter = true;
      After = ReadHarvest(G);
    }
  };
  bool Ok = H.LoadAndPreHost();
  for (int32_t N = 0; Ok && H.Hosting && N < 1000; ++N) Ok = H.MakeStep();
  ASSERT_TRUE(Ok && !H.Aborted) << AllLog();
  ASSERT_TRUE(SawEvents && SawAfter);
  EXPECT_EQ(After.Supply, Before.Supply + 200);
  EXPECT_EQ(After.Ammo, Before.Ammo + 100);
  EXPECT_EQ(After.Power, Before.Power + 50);
  EXPECT_EQ(After.Money, Before.Money + 200);
  EXPECT_EQ(After.Sold, Before.Sold + 10);
  EXPECT_EQ(After.IntrProd, Before.IntrProd);
  EXPECT_EQ(After.Militancy, std::min(100, Before.Militancy + 5));
  EXPECT_EQ(After.Loyalty, 60);

  // The new host file holds what the event left.
  const std::string HostFile = (GameDir / "MXB_Sample.hst").string();
  ASSERT_TRUE(GameSim->LoadFromFile(HostFile)) << AllLog();
  const THarvest Saved = ReadHarvest(*GameSim);
  EXPECT_EQ(Saved.Supply, After.Supply);
  EXPECT_EQ(Saved.Ammo, After.Ammo);
  EXPECT_EQ(Saved.Power, After.Power);
  EXPECT_EQ(Saved.Money, After.Money);
  EXPECT_EQ(Saved.Sold, 10);
  EXPECT_EQ(Saved.Militancy, After.Militancy);
  EXPECT_EQ(Saved.Loyalty, 60);
  EXPECT_NE(qortest::ReadBytes(GameDir / "MXB_Sample.hst").find("Name=Harvest"), std::string::npos);
}

}  // namespace
