// Fixture of the battle-service tests: the rules world of the forces tests (factions North 7
// and South 8 at war, models and unit definitions built in code) on a row of land regions
// with their region commons, stacks placed in regions as the commons see them, the battle
// log read back without its time column, and a fixed seed.
#pragma once

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/UGlobProcCalendar.h"
#include "core/UProfiler.h"
#include "core/USettings.h"
#include "database/URegionDefs.h"
#include "database/UTerrainDef.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "tests/forces/rules_fixture.h"

namespace battletest {

class TBattleTest : public forcestest::TRulesTest {
protected:
  void SetUp() override {
    TRulesTest::SetUp();
    OldSeed = RandSeed;
    RandSeed = 4242;
    OldDays = DaysPerTurn;
    DaysPerTurn = 30;
    ModuleData().SetTerrainDefs(std::make_unique<TTerrainDefs>(P("noterrains")));
    auto T = std::make_unique<TTerrainDef>();
    T->UID = 0;
    for (int32_t M = 0; M < MoveTypeCount; ++M) T->MoveCost[0][M] = 1;
    for (auto& Row : T->ATKFire) std::fill(std::begin(Row), std::end(Row), 100);
    for (auto& Row : T->DefFire) std::fill(std::begin(Row), std::end(Row), 100);
    TerrainDefs->Add(std::move(T));
    MakeMap(6);
    // The fixture's models fight (a model is a support model unless it says otherwise).
    for (int32_t I = 0; I < Models->Count(); ++I) Models->Get(I)->IsSupport = false;
    for (TFaction* F : {static_cast<TFaction*>(North), static_cast<TFaction*>(South)})
      F->Owner = World->Factions.get();
    World->Relations.AddColumn(North->UID, -999);
    World->Relations.AddColumn(South->UID, -999);
    World->Relations.SetValueByKeys(-50, North->UID, South->UID);
    North->UpdateRelationLists();
    South->UpdateRelationLists();
    World->RegionCmns = std::make_unique<TRegionCmns>(*GetRegionDefs(), World.get());
    OldBattleLog = LogFileName(2);
    SetLogFileName(2, P("log2.txt"));
    ClearLog();
  }
  void TearDown() override {
    FlushChannel(2);
    SetLogFileName(2, OldBattleLog);
    RandSeed = OldSeed;
    DaysPerTurn = OldDays;
    World.reset();
    ModuleData().SetTerrainDefs(nullptr);
    TRulesTest::TearDown();
  }

  // A stack of the faction in the region holding one unit of each definition, attached to
  // the faction's view of the region, in that posture.
  TGroup* Place(TFaction* F, std::initializer_list<int32_t> Defs, int32_t Region, int32_t Posture) {
    TGroup* G = StackOf(F, Defs, Region);
    G->Posture = Posture;
    F->Regions.Fetch(Region, true)->AttachGroup(G, false);
    World->RegionCmns->Update(Region, 16);
    return G;
  }

  // The battle log's lines without their time column.
  std::vector<std::string> BattleLines() const {
    FlushChannel(2);
    std::vector<std::string> R;
    for (const std::string& L : qortest::SplitLines(qortest::ReadBytes(P("log2.txt")))) {
      const size_t At = L.find("  ");
      R.push_back(At == std::string::npos ? L : L.substr(At + 2));
    }
    return R;
  }
  int32_t BattleCount(const std::string& Needle) const {
    int32_t N = 0;
    for (const std::string& L : BattleLines())
      if (L.find(Needle) != std::string::npos) ++N;
    return N;
  }
  void ClearBattleLog() const {
    FlushChannel(2);
    qortest::WriteBytes(P("log2.txt"), "");
  }

  TRegionCmns& Cmns() const { return *World->RegionCmns; }

private:
  uint32_t OldSeed = 0;
  int32_t OldDays = 0;
  std::string OldBattleLog;
};

}  // namespace battletest
