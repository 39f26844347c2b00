// Fixture of the host's end-of-turn phases on the regions and on the end of the game: the
// orders world (a row of land regions 0 .. 12 and the sea region 13, the factions North and
// South at war) on the last day of a turn, merchandises for the victory points and the national
// morale, and the host over that world with its log read back.
#pragma once

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/USettings.h"
#include "database/UMerchandise.h"
#include "factions/UFaction.h"
#include "regions/URegionCommon.h"
#include "tests/forces/orders_fixture.h"
#include "tests/host/mapphases_fixture.h"
#include "tests/support/RandomScript.h"

namespace hosttest {

class TEndTurnTest : public forcestest::TOrdersTest {
protected:
  void SetUp() override {
    TOrdersTest::SetUp();
    OldAssets.assign(std::begin(AssetMerchandiseUID), std::end(AssetMerchandiseUID));
    World->Relations.AddColumn(North->UID, RelationUnset);
    World->Relations.AddColumn(South->UID, RelationUnset);
    AtWar(true);
    Merchs = std::make_unique<TMerchandises>(P("nomerchandises"));
    for (int32_t I = 0; I < 2; ++I) {
      auto M = std::make_unique<TMerchandise>();
      M->UID = I;
      Merchs->Add(std::move(M));
    }
    AssetMerchandiseUID[atVP] = 0;
    AssetMerchandiseUID[atMorale] = 1;
    World->WorldMerchandises = Merchs.get();
    World->TurnNumber = 5;
    World->LastTurn = 10;
    Log = std::make_unique<THostLogFile>(P("hostlog.txt"));
    Game = std::make_unique<TWorldGame>(*World);
    Host = std::make_unique<THost>(*Game);
    Host->Day = 30;
    ClearLog();
  }
  void TearDown() override {
    Host.reset();
    Game.reset();
    Log.reset();
    World->WorldMerchandises = nullptr;
    std::copy(OldAssets.begin(), OldAssets.end(), std::begin(AssetMerchandiseUID));
    TOrdersTest::TearDown();
  }

  // North and South at war, or allied.
  void AtWar(bool War) {
    World->Relations.SetValueByKeys(War ? -50 : 90, North->UID, South->UID);
    North->UpdateRelationLists();
    South->UpdateRelationLists();
  }
  TRegionCmn* Cmn(int32_t R) { return World->RegionCmns->Get(R); }
  TRegion* View(TFaction* F, int32_t R) { return F->Regions.Fetch(R, true); }
  // The faction's view of the region at that control (and loyalty, unless -2), commons updated.
  TRegion* Set(TFaction* F, int32_t R, int32_t Control, int32_t Loyalty = -2) {
    TRegion* V = View(F, R);
    V->Control = Control;
    if (Loyalty != -2) V->Loyalty = Loyalty;
    World->RegionCmns->Update(R, 16);
    return V;
  }
  static int32_t Events(const TFaction* F, int32_t SubType) {
    int32_t N = 0;
    for (const auto& E : F->Events)
      if (E->SubType == SubType) ++N;
    return N;
  }
  static const TGameEvent* FirstEvent(const TFaction* F, int32_t SubType) {
    for (const auto& E : F->Events)
      if (E->SubType == SubType) return E.get();
    return nullptr;
  }

  std::unique_ptr<TMerchandises> Merchs;
  std::vector<int32_t> OldAssets;
  std::unique_ptr<THostLogFile> Log;
  std::unique_ptr<TWorldGame> Game;
  std::unique_ptr<THost> Host;
};

}  // namespace hosttest
