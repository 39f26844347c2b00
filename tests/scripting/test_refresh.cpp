// The world refreshed after a run: whatever the run changed (control, a new stack, a new
// structure, population, pools, a new view, nothing at all), the world after the run stands
// exactly as a full refresh of it leaves it: the saved game and the derived state the refresh
// rebuilds (region owners, stacks and structures of the commons, per-faction records, siege
// and harbour flags, blockade levels, the current faction's productions). And the refresh's
// whole-map rebuild of the region commons answers as each region's own rebuild does.
#include <algorithm>
#include <iterator>
#include <sstream>
#include <vector>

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

// A case's name as a test name: blanks become underscores.
template <class T>
std::string CaseName(const ::testing::TestParamInfo<T>& I) {
  std::string N = I.param.Name;
  for (char& C : N)
    if (C == ' ') C = '_';
  return N;
}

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
                         CaseName<TRefreshCase>);

// A listing's condition run is not followed by the refresh unless an action changed the world
// (the refresh is far dearer than the run). That holds only while the conditions leave the
// world as a refresh would: a selection of a region the faction has no view of makes a view,
// and the commons must know it at once, as after any other run.
struct TConditionCase {
  const char* Name;
  std::vector<std::string> Conditions;
};

const TConditionCase ConditionCases[] = {
    {"known regions", {"SelectFaction = DRV", SelectHome, "EvalFactionSel"}},
    // The sample's fourth faction has views of a corner of the map only.
    {"new views", {"SelectFaction = 1000151", "SelectRegion = 60", "SelectRegion = 61", "SelectRegion = 1",
                   "EvalFactionSel"}},
    {"count units", {"SelectFaction = 1000151", "SelectRegion = 62", "CountUnits = 0;>"}},
    {"failed condition", {"SelectFaction = 1000151", "SelectRegion = 50", "MinDate = 2999/01/01"}},
};

class ConditionRunCases : public WorldRefresh, public ::testing::WithParamInterface<TConditionCase> {};

TEST_P(ConditionRunCases, TheWorldAfterAConditionRunIsTheWorldAFullRefreshLeaves) {
  std::vector<std::string> Lines = {"StartEvent = Probe|999|0|NULL|NULL|NULL|NULL", "Conditions"};
  Lines.insert(Lines.end(), GetParam().Conditions.begin(), GetParam().Conditions.end());
  Lines.insert(Lines.end(), {"Actions", "EnableDiploItem", "EndEvent"});
  std::string Text;
  for (const std::string& L : Lines) Text += L + "\r\n";
  Write("Events/Probe.sct", Text);
  TGameSim& G = SampleGame();
  TScriptEngine& E = EngineOf(G);
  E.RefreshWorld();
  size_t Views = 0;
  for (const auto& F : *G.Factions) Views += F->Regions.Count();
  E.TriggerCondition("Probe", "Probe", {}, {}, "ProbeReport");
  const std::string AfterRun = State(G);
  E.RefreshWorld();
  EXPECT_EQ(AfterRun, State(G)) << GetParam().Name;
  size_t ViewsAfter = 0;
  for (const auto& F : *G.Factions) ViewsAfter += F->Regions.Count();
  // The case of new views must make some, or it shows nothing.
  if (std::string(GetParam().Name) == "new views") {
    EXPECT_GT(ViewsAfter, Views);
  }
}

INSTANTIATE_TEST_SUITE_P(Runs, ConditionRunCases, ::testing::ValuesIn(ConditionCases),
                         CaseName<TConditionCase>);

// The whole-map rebuild of the refresh against each region rebuilt on its own and every
// faction's harbour pass, from a world whose derived state was spoilt first: each derived
// value must be computed anew, as the single-region rebuilds compute it.
class CommonsRebuild : public WorldRefresh {
protected:
  static void Spoil(TGameSim& G) {
    TFaction* First = G.Factions->Count() > 0 ? G.Factions->Get(0) : nullptr;
    for (const auto& C : *G.RegionCmns) {
      C->Owner = First;
      std::reverse(C->Groups.begin(), C->Groups.end());
    }
    for (const auto& F : *G.Factions)
      for (const auto& V : F->Regions) {
        V->Besieged = true;
        V->HarborOperating = true;
        V->NoWaterAccess = true;
      }
  }
  static void RebuildEachRegion(TGameSim& G) {
    for (int32_t R = 0; R < G.RegionCmns->Count(); ++R) G.RegionCmns->Update(R, 16);
    G.RegionCmns->BlockadeUpdates();
    if (TFaction* F = G.CurrentFaction) {
      F->GetAssetsProduction(-1, F->AllAssetsProduction);
      F->GetStrucProduction(-1, F->AllStrucProduction);
      F->GetRegionStocks(-1, F->AllRegionStocks);
    }
  }
  // The sample after the run of Lines, with a siege and a blockaded harbour to find.
  TGameSim& World(const std::vector<std::string>& Lines) {
    TGameSim& G = SampleGame();
    Run(EngineOf(G), Event(Lines));
    return G;
  }
};

// The refresh cases, and two factions of equal control where no structure decides: the
// first in faction order owns the region.
std::vector<TRefreshCase> RebuildCases() {
  std::vector<TRefreshCase> Cases(std::begin(RefreshCases), std::end(RefreshCases));
  Cases.push_back({"tie", {"SelectFaction = BOR", "SelectRegion = 1", "SetControl = 45", "SelectFaction = CAL",
                           "SelectRegion = 1", "SetControl = 45", "SelectFaction = DRV", "SelectRegion = 2",
                           "SetControl = 45"}});
  return Cases;
}

class CommonsRebuildCases : public CommonsRebuild, public ::testing::WithParamInterface<TRefreshCase> {};

TEST_P(CommonsRebuildCases, TheWholeMapRebuildAnswersAsEveryRegionsOwn) {
  TGameSim& G = World(GetParam().Lines);
  Spoil(G);
  RebuildEachRegion(G);
  const std::string Expected = State(G);
  Spoil(G);
  G.CalcRegionCommons(16);
  EXPECT_EQ(Expected, State(G));
  // Only the commons (flag 4): the same, the harbour flags left as they were.
  Spoil(G);
  for (int32_t R = 0; R < G.RegionCmns->Count(); ++R) G.RegionCmns->Update(R, 4);
  const std::string ExpectedBase = State(G);
  Spoil(G);
  G.CalcRegionCommons(4);
  EXPECT_EQ(ExpectedBase, State(G));
}

INSTANTIATE_TEST_SUITE_P(Runs, CommonsRebuildCases, ::testing::ValuesIn(RebuildCases()),
                         CaseName<TRefreshCase>);

TEST_F(CommonsRebuild, SiegesOwnersAndHarboursAreFound) {
  // The structure case puts a fort beside an enemy stack: the rebuild must find a siege, an
  // owner by structure and one by control, and a harbour's flags, or the comparison above
  // says little.
  TGameSim& G = World({"SelectFaction = BOR", "SelectRegion = 30", "CreateStruc", "SetType = Fort", "Apply",
                       "SelectFaction = CAL", "SetControl = 40"});
  G.CalcRegionCommons(16);
  int32_t Owned = 0, Views = 0, Harbours = 0, Sieges = 0;
  for (const auto& C : *G.RegionCmns) Owned += C->Owner ? 1 : 0;
  for (const auto& F : *G.Factions)
    for (const auto& V : F->Regions) {
      Views += 1;
      Harbours += V->HarborOperating || V->NoWaterAccess ? 1 : 0;
      Sieges += V->Besieged ? 1 : 0;
    }
  EXPECT_GT(Owned, 0);
  EXPECT_GT(Views, G.RegionCmns->Count());
  EXPECT_GT(Harbours, 0);
  EXPECT_GT(Sieges, 0);
}

TEST_F(CommonsRebuild, AViewOffTheMapIsStillRefreshed) {
  // A view no region asks for (its UID is beyond the map) is collected by no region; its
  // siege flag is still refreshed, as every view's is.
  TGameSim& G = SampleGame();
  TFaction* F = G.Factions->Get(0);
  TRegion* Off = F->Regions.Fetch(G.RegionCmns->Count() + 5, true);
  ASSERT_NE(Off, nullptr);
  Spoil(G);
  G.CalcRegionCommons(16);
  EXPECT_FALSE(Off->Besieged);
  // The faction's other views are refreshed too: none keeps the spoilt flag without
  // structures.
  for (const auto& V : F->Regions) {
    if (V->RegionStructures->Count() == 0) {
      EXPECT_FALSE(V->Besieged) << V->UID;
    }
  }
}

}  // namespace
