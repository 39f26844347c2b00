// The world refreshed after a run: whatever the run changed (control, a new stack, a new
// structure, population, pools, a new view, nothing at all), the world after the run stands
// exactly as a full refresh of it leaves it: the saved game and the derived state the refresh
// rebuilds (region owners, stacks and structures of the commons, per-faction records, siege
// and harbour flags, blockade levels, the current faction's productions).
#include <sstream>

#include "control/UGameSim.h"
#include "database/URegionDefs.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "regions/UStructures.h"
#include "tests/scripting/script_fixture.h"

namespace {

using scripttest::TScriptTest;

constexpr int32_t RefreshHome = 14;

class WorldRefresh : public TScriptTest {
protected:
  // The world as text: the saved game, then what the refresh derives and the file leaves out.
  std::string State(TGameSim& G) {
    const std::string Path = (Dir / "state.hst").string();
    EXPECT_TRUE(G.SaveToFile(Path, nullptr)) << AllLog();
    std::ostringstream S;
    S << qortest::ReadBytes(Path) << "\n";
    for (const auto& C : *G.RegionCmns) {
      S << "R" << C->UID << " owner " << (C->Owner ? C->Owner->UID : -1) << " groups";
      for (const TGroup* Grp : C->Groups) S << ' ' << Grp->UID;
      S << " strucs";
      for (const TStructure* St : *C->Structures) S << ' ' << St->UID;
      S << " infos";
      for (const auto& I : C->Infos)
        S << ' ' << (I->Faction ? I->Faction->UID : -1) << ':' << I->InfoControl << ':' << I->InfoLoyalty;
      S << "\n";
    }
    for (const auto& F : *G.Factions) {
      S << "F" << F->UID << " blockade " << F->GetBlockadeLevel() << " views";
      for (const auto& V : F->Regions)
        S << ' ' << V->UID << (V->Besieged ? "b" : "") << (V->HarborOperating ? "h" : "")
          << (V->NoWaterAccess ? "w" : "");
      S << "\n";
    }
    if (G.CurrentFaction) {
      for (const auto* A : {&G.CurrentFaction->AllAssetsProduction, &G.CurrentFaction->AllStrucProduction,
                            &G.CurrentFaction->AllRegionStocks})
        for (const int32_t V : A->Items) S << V << ' ';
    }
    return S.str();
  }
  static std::vector<std::string> Event(const std::vector<std::string>& Lines) {
    std::vector<std::string> All = {"StartEvent = Test|999|0|NULL|NULL|NULL|NULL", "Conditions", "Actions"};
    All.insert(All.end(), Lines.begin(), Lines.end());
    All.push_back("EndEvent");
    return All;
  }
};

struct TRefreshCase {
  const char* Name;
  std::vector<std::string> Lines;
};

const std::string SelectHome = "SelectRegion = " + std::to_string(RefreshHome);
const TRefreshCase RefreshCases[] = {
    {"nothing", {"SelectFaction = DRV"}},
    {"population", {"SelectFaction = DRV", SelectHome, "ChgPopulation = 40;1;1", "CivLevel = ALL;30", "ChgPopEducation = 5"}},
    {"pools", {"SelectFaction = DRV", "ChangeFacMorale = 5", "ChangeMoneyPool = 100", "ChangeWSUPool = 3"}},
    {"control", {"SelectFaction = CAL", "SelectRegion = 30", "SetControl = 40", "SelectFaction = DRV", SelectHome,
                 "SetControl = 0"}},
    {"new stack", {"SelectFaction = DRV", SelectHome, "CreateGroup = G", "Apply", "CreateUnit", "SetType = 40", "Apply"}},
    {"structure", {"SelectFaction = BOR", "SelectRegion = 30", "CreateStruc", "SetType = Fort", "Apply",
                   "ChgPopulation = 10;1;1"}},
    {"views", {"SelectFaction = BOR", "SelectRegion = 1", "SelectRegion = 2", "SelectRegion = 40",
               "ChangeFacMorale = 1"}},
    {"loyalty", {"SelectFaction = DRV", "SelectRegion = 30", "SetLoyalty = 80", "ChangeFacMorale = 1"}},
};

class WorldRefreshCases : public WorldRefresh, public ::testing::WithParamInterface<TRefreshCase> {};

TEST_P(WorldRefreshCases, TheWorldAfterARunIsTheWorldAFullRefreshLeaves) {
  TGameSim& G = SampleGame();
  TScriptEngine& E = EngineOf(G);
  // A world as a refresh leaves it, then the run.
  E.RefreshWorld();
  Run(E, Event(GetParam().Lines));
  const std::string AfterRun = State(G);
  E.RefreshWorld();
  EXPECT_EQ(AfterRun, State(G)) << GetParam().Name;
}

INSTANTIATE_TEST_SUITE_P(Runs, WorldRefreshCases, ::testing::ValuesIn(RefreshCases),
                         [](const ::testing::TestParamInfo<TRefreshCase>& I) {
                           std::string N = I.param.Name;
                           for (char& C : N)
                             if (C == ' ') C = '_';
                           return N;
                         });

}  // namespace
