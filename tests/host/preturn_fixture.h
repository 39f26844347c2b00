// Fixture of the host's pre-turn military, income and command phases: the row of regions with
// structures of the forces fixtures, North and South at war, a line infantry unit and a
// general, a host over the test's world, its log read back, and the shared generator scripted.
#pragma once

#include <array>
#include <initializer_list>
#include <memory>
#include <string>

#include "core/USettings.h"
#include "database/UMerchandise.h"
#include "database/UStrucDef.h"
#include "regions/UStructures.h"
#include "tests/forces/orders_fixture.h"
#include "tests/host/mapphases_fixture.h"
#include "tests/support/RandomScript.h"

namespace hosttest {

class TPreTurnTest : public forcestest::TOrdersTest {
protected:
  void SetUp() override {
    TOrdersTest::SetUp();
    // The faction's stocks are merchandises: each asset is given one, as a module's list does.
    for (int32_t T = 0; T < AssetTagCount; ++T) {
      OldMerch[static_cast<size_t>(T)] = AssetMerchandiseUID[T];
      AssetMerchandiseUID[T] = T;
    }
    World->Relations.AddColumn(North->UID, RelationUnset);
    World->Relations.AddColumn(South->UID, RelationUnset);
    World->Relations.SetValueByKeys(-50, North->UID, South->UID);
    World->Host.Resolving = true;
    Line = AddTroopDef("Line", 3, 2);
    TModel* L = AddLeaderModel("General", 2, 1, 3);
    L->NationTag = "NOR";
    Leader = AddSingleDef("General", L->UID);
    Log = std::make_unique<THostLogFile>(P("log1.txt"));
    Game = std::make_unique<TWorldGame>(*World);
    Host = std::make_unique<THost>(*Game);
    ClearLog();
  }
  void TearDown() override {
    Host.reset();
    Game.reset();
    Log.reset();
    for (int32_t T = 0; T < AssetTagCount; ++T) AssetMerchandiseUID[T] = OldMerch[static_cast<size_t>(T)];
    TOrdersTest::TearDown();
  }
  TGroup* Army(TFaction* F, int32_t R, std::initializer_list<int32_t> Defs) {
    TGroup* G = StackIn(F, R, Defs);
    for (const auto& U : *G) U->Supplied = 1;
    World->RegionCmns->Update(R, 16);
    return G;
  }
  // Every stack of the faction removed from its region and freed.
  void Disband(TFaction* F) {
    while (F->Groups.Count() > 0) {
      TGroup* G = F->Groups.Get(F->Groups.Count() - 1);
      const int32_t R = G->StartSubSpace;
      F->KillGroup(G, false);
      World->RegionCmns->Update(R, 16);
    }
  }
  void Control(TFaction* F, int32_t R, int32_t C) {
    F->Regions.Fetch(R, true)->Control = C;
    World->RegionCmns->Update(R, 16);
  }
  static int32_t Events(const TFaction* F, int32_t SubType) {
    int32_t N = 0;
    for (const auto& E : F->Events)
      if (E->SubType == SubType) ++N;
    return N;
  }
  static const TGameEvent* LastEvent(const TFaction* F, int32_t SubType) {
    const TGameEvent* Found = nullptr;
    for (const auto& E : F->Events)
      if (E->SubType == SubType) Found = E.get();
    return Found;
  }

  int32_t Line = -1, Leader = -1;
  std::array<int32_t, AssetTagCount> OldMerch{};
  std::unique_ptr<THostLogFile> Log;
  std::unique_ptr<TWorldGame> Game;
  std::unique_ptr<THost> Host;
};

}  // namespace hosttest
