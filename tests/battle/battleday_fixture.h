// Fixture of the battle-day tests: the battle services' world (factions North and South at
// war on a row of land regions, terrain 0 everywhere) with a terrain that lets weapons reach
// and stacks fill a frontage, the host log and the main log read back, and a battle engine
// whose later steps are stand-ins that record what the day asked of them.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "battle/UBattleEngine.h"
#include "forces/UGroup.h"
#include "forces/USubUnit.h"
#include "forces/UUnit.h"
#include "tests/battleservices/battle_fixture.h"

namespace battletest {

// The region the battles of these tests are fought in.
constexpr int32_t Region = 2;

// One action of the day: round, range and the acting element.
struct TAct {
  int32_t Round, Range;
  TSubUnit* Element;
  int32_t ROF;
};

class TStandInEngine : public TBattleEngine {
public:
  using TBattleEngine::TBattleEngine;
  std::vector<TAct> Acts;
  // Called before the stand-in action counts the shot.
  std::function<void(TStandInEngine&, int32_t Index, int32_t Range)> OnAction;
  // Trims the engaged groups the least form found.
  std::function<void(std::vector<TGroup*>&)> OnEngaged;
  std::function<void(int32_t Round)> OnRetreats;

protected:
  void MakeAction(int32_t Index, int32_t Range) override {
    Acts.push_back({Round(), Range, RoundSubList()[static_cast<size_t>(Index)],
                    RoundInfos()[static_cast<size_t>(Index)].RoundROF});
    if (OnAction) OnAction(*this, Index, Range);
    // The stand-in spends the element's action without an exchange.
    TSubUnit* E = RoundSubList()[static_cast<size_t>(Index)];
    if (Range > 0) ++E->ActionCount;
    else E->RoundMark = 1;
  }
  void GetEngagedGroups(TRegionCmn* Cmn, std::vector<TGroup*>& Groups) override {
    TBattleEngine::GetEngagedGroups(Cmn, Groups);
    if (OnEngaged) OnEngaged(Groups);
  }
  void CheckRetreats(int32_t, int32_t, int32_t Round, int32_t, int32_t) override {
    if (OnRetreats) OnRetreats(Round);
  }
};

class TBattleDayTest : public TBattleTest {
protected:
  void SetUp() override {
    TBattleTest::SetUp();
    TTerrainDef* T = TerrainDefs->Get(0);
    T->Name = "Plains";
    for (int32_t W = 0; W < WeatherCount; ++W) {
      T->MaxRange[W] = 99;
      T->RangeMod[W] = 0;
      T->Combat_Units_Quota[W] = 230;
      T->Support_Units_Quota[W] = 120;
      T->Combat_Units_OffCost[W] = 100;
      T->Support_Units_OffCost[W] = 100;
    }
    DelayedCommit = 0;
    ldrMaxStackCmdPenalty = 0;  // no command penalty: rates of fire stay the models'
    OldHostLog = LogFileName(1);
    SetLogFileName(1, P("host.txt"));
    OldMainLog = LogFileName(0);
    SetLogFileName(0, P("main.txt"));
  }
  void TearDown() override {
    FlushChannel(0);
    FlushChannel(1);
    SetLogFileName(0, OldMainLog);
    SetLogFileName(1, OldHostLog);
    TBattleTest::TearDown();
  }

  static TTerrainDef& Plains() { return *TerrainDefs->Get(0); }

  std::vector<std::string> Lines(int32_t Channel, const char* File) const {
    FlushChannel(Channel);
    return qortest::SplitLines(qortest::ReadBytes(P(File)));
  }
  static int32_t CountOf(const std::vector<std::string>& Lines, const std::string& Needle) {
    int32_t N = 0;
    for (const std::string& L : Lines) N += L.find(Needle) != std::string::npos ? 1 : 0;
    return N;
  }
  int32_t HostCount(const std::string& Needle) const { return CountOf(Lines(1, "host.txt"), Needle); }
  int32_t MainCount(const std::string& Needle) const { return CountOf(Lines(0, "main.txt"), Needle); }

  // Every element of the stack, in unit and element order.
  static std::vector<TSubUnit*> Elements(TGroup* G) {
    G->ListAllSubUnits();
    return G->AllSubUnits;
  }
  // Removes those of the stacks that their factions still hold (a day may have destroyed some).
  static void RemoveStacks(std::initializer_list<TGroup*> Stacks) {
    for (TGroup* G : Stacks)
      if (TFaction* F = G->GetFaction(); F && F->GetGroupByUID(G->UID, true) == G) {
        TGroup* X = G;
        F->KillGroup(X, false);
      }
  }

private:
  std::string OldHostLog, OldMainLog;
};

}  // namespace battletest
