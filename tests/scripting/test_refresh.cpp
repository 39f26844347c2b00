// The world refreshed after a run: whatever the run changed (control, a new stack, a new
// structure, population, pools, a new view, nothing at all), the world after the run stands
// exactly as a full refresh of it leaves it: the saved game and the derived state the refresh
// rebuilds (region owners, stacks and structures of the commons, per-faction records, siege
// and harbour flags, blockade levels, the current faction's productions). And the refresh's
// whole-map rebuild of the region commons answers as each region's own rebuild does.
#include <algorithm>
#include <functional>
#include <iterator>
#include <random>
#include <set>
#include <sstream>
#include <vector>

#include "control/UGameSim.h"
#include "core/ZuProcUtils.h"
#include "database/UFactionDef.h"
#include "database/URegionDefs.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "regions/URegionRebuild.h"
#include "regions/UStructures.h"
#include "scripting/UScriptDefs.h"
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

// Runs of commands picked at random, changing what the refresh reads (control, loyalty,
// views, stacks, structures) or only what it does not (population, pools, messages), each
// followed by its refresh, which may find the commons standing and leave them: the world
// after each run is the one a full refresh makes, its derived state spoilt first so that
// nothing of the refresh before can stand.
TEST_F(WorldRefresh, RandomRunsLeaveTheWorldAFullRefreshMakes) {
  TGameSim& G = SampleGame();
  TScriptEngine& E = EngineOf(G);
  E.RefreshWorld();
  std::mt19937 Rng(11);
  const auto Value = [&Rng](uint32_t Below) { return std::to_string(Rng() % Below); };
  const std::vector<std::function<std::vector<std::string>()>> Pool = {
      [&] { return std::vector<std::string>{"SelectFaction = DRV", SelectHome, "SetControl = " + Value(100)}; },
      [&] { return std::vector<std::string>{"SelectFaction = CAL", "SelectRegion = " + Value(60), "SetControl = " + Value(60)}; },
      [&] { return std::vector<std::string>{"SelectFaction = BOR", "SelectRegion = " + Value(60), "SetLoyalty = " + Value(90)}; },
      [&] { return std::vector<std::string>{"SelectFaction = BOR", "SelectRegion = 30", "CreateStruc", "SetType = Fort", "Apply"}; },
      [&] { return std::vector<std::string>{"SelectFaction = DRV", SelectHome, "CreateGroup = G", "Apply", "CreateUnit", "SetType = 40", "Apply"}; },
      [&] { return std::vector<std::string>{"SelectFaction = DRV", SelectHome, "ChgPopulation = " + Value(50) + ";1;1", "CivLevel = ALL;30"}; },
      [&] { return std::vector<std::string>{"SelectFaction = 1000151", "SelectRegion = " + Value(70), "ChangeFacMorale = 1"}; },
      [&] { return std::vector<std::string>{"SelectFaction = DRV", "ChangeMoneyPool = 100", "GenMsg"}; },
  };
  int32_t Stood = 0;
  for (int32_t Step = 0; Step < 30; ++Step) {
    std::vector<std::string> Lines;
    for (uint32_t K = 1 + Rng() % 3; K > 0; --K) {
      const std::vector<std::string> Some = Pool[Rng() % Pool.size()]();
      Lines.insert(Lines.end(), Some.begin(), Some.end());
    }
    Run(E, Event(Lines));
    Stood += LastRebuildStood() ? 1 : 0;
    const std::string AfterRun = State(G);
    TFaction* First = G.Factions->Get(0);
    for (const auto& C : *G.RegionCmns) {
      C->Owner = First;
      std::reverse(C->Groups.begin(), C->Groups.end());
      for (const auto& I : C->Infos) I->LandDetect = 7;
    }
    for (const auto& F : *G.Factions)
      for (const auto& V : F->Regions) V->Besieged = true;
    E.RefreshWorld();
    EXPECT_FALSE(LastRebuildStood());
    EXPECT_EQ(AfterRun, State(G)) << Step;
    for (const auto& C : *G.RegionCmns)
      for (const auto& I : C->Infos) ASSERT_EQ(I->LandDetect, -1);
    if (HasFailure()) return;
  }
  // Some runs changed nothing the commons are made of.
  EXPECT_GT(Stood, 0);
}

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

// An item's run whose Actions only change what the refresh never reads is not followed by
// the refresh, and one that changes only the current faction's pools or morale is followed by
// the current faction's sums alone. Each such keyword, run on the sample (views, stacks,
// structures, a siege, harbours, four factions) refreshed first, must leave the world as the
// full refresh leaves it.
struct TNeutralCase {
  const char* Name;
  const char* Keyword;  // the keyword the case stands for
  std::vector<std::string> Lines;
};

const std::string Message = "StartEvent = Test|999|1|News from %s|The text|NULL|NULL";
const TNeutralCase NeutralCases[] = {
    {"GenMsg", "GenMsg", {"SelectFaction = DRV", SelectHome, "GenMsg"}},
    {"GenMsg to all", "GenMsg", {"GenMsg"}},
    {"GenTextMsg", "GenTextMsg", {"SelectFaction = CAL", "SelectRegion = 30", "GenTextMsg = T;1;Text;NULL;NULL"}},
    {"GenTextMsg broadcast", "GenTextMsg", {"GenTextMsg = T;1;Text;NULL;3"}},
    {"GenMCEvent", "GenMCEvent", {"SelectFaction = DRV", "GenMCEvent = A choice;7"}},
    {"PopUpText", "PopUpText", {"SelectFaction = DRV", "PopUpText = T;1;0;Text;NULL;0"}},
    {"PopUpAdvText", "PopUpAdvText", {"SelectFaction = BOR", "PopUpAdvText = T;D;2;Text;Img;4"}},
    {"ChgEvtOccurs", "ChgEvtOccurs", {"ChgEvtOccurs = Test;MaxOccurs;5", "ChgEvtOccurs = Nothing;CuOccurs;1"}},
    {"SetEvtOccurs", "SetEvtOccurs", {"SetEvtOccurs = Test;CuOccurs;2"}},
    {"CivLevel of a region", "CivLevel", {"SelectFaction = DRV", SelectHome, "CivLevel = 3", "SelectRegion = 1", "CivLevel = 0"}},
    {"CivLevel of the map", "CivLevel", {"CivLevel = ALL;30"}},
    {"ChgPopulation", "ChgPopulation", {"SelectFaction = DRV", SelectHome, "ChgPopulation = 40;1;1", "ChgPopulation = -7;0;2"}},
    {"ChgPopulation emptied", "ChgPopulation", {"SelectFaction = BOR", "SelectRegion = 30", "ChgPopulation = -99999999;1;1"}},
    {"ChgPopulation of an area", "ChgPopulation", {"SelectFaction = DRV", SelectHome, "ChgPopulation = 10;1;1;0"}},
    {"ChangeFacMorale of the current faction", "ChangeFacMorale", {"SelectFaction = DRV", "ChangeFacMorale = -60"}},
    {"ChangeFacMorale of another faction", "ChangeFacMorale", {"SelectFaction = CAL", "ChangeFacMorale = 25"}},
    {"ChangeMoneyPool", "ChangeMoneyPool", {"SelectFaction = DRV", "ChangeMoneyPool = 150", "SelectFaction = BOR", "ChangeMoneyPool = -5"}},
    {"ChangeWSUPool", "ChangeWSUPool", {"SelectFaction = DRV", "ChangeWSUPool = 3"}},
    {"ChangeConscriptPool", "ChangeConscriptPool", {"SelectFaction = DRV", "ChangeConscriptPool = 7"}},
    {"ChangeRailPool", "ChangeRailPool", {"SelectFaction = DRV", "ChangeRailPool = 2"}},
    {"ChangeRiverPool", "ChangeRiverPool", {"SelectFaction = DRV", "ChangeRiverPool = 2"}},
    {"ChangePriceInc", "ChangePriceInc", {"SelectFaction = DRV", "ChangePriceInc = 4"}},
    {"ChgFacEngagementPts", "ChgFacEngagementPts", {"SelectFaction = DRV", "ChgFacEngagementPts = 3"}},
    {"all at once", "", {"SelectFaction = DRV", SelectHome, "GenMsg", "ChangeFacMorale = 30", "CivLevel = 2",
                         "ChgPopulation = 20;1;1", "ChangeMoneyPool = 9", "SetEvtOccurs = Test;MaxOccurs;3"}},
};

class NeutralRuns : public WorldRefresh {
protected:
  // The sample with a fort beside an enemy stack (a siege), refreshed, the first faction
  // current (its sums are part of what the refresh computes).
  TGameSim& World() {
    TGameSim& G = SampleGame();
    G.CurrentFaction = G.GetFactionByUID(G.Factions->Get(0)->UID, false);
    for (const auto& F : *G.Factions)
      if (F->GetFactionDef() && F->GetFactionDef()->FactionTag == "DRV") G.CurrentFaction = F.get();
    Run(EngineOf(G), Event({"SelectFaction = BOR", "SelectRegion = 30", "CreateStruc", "SetType = Fort", "Apply"}));
    EngineOf(G).RefreshWorld();
    return G;
  }
  // A value the refresh always computes anew (every faction's blockade level) made wrong,
  // to tell whether a run was followed by the refresh.
  static void Mark(TGameSim& G) {
    for (const auto& F : *G.Factions) F->IntLine[ilBlockadeLevel] = 777;
  }
  static bool Refreshed(TGameSim& G) {
    for (const auto& F : *G.Factions)
      if (F->IntLine[ilBlockadeLevel] == 777) return false;
    return true;
  }
  // The lines run as an item's event, by an engine made for it; whether its report counts
  // no error.
  bool RunItem(TGameSim& G, const std::vector<std::string>& Lines) {
    std::vector<std::string> All = Event(Lines);
    All[0] = Message;
    std::string Text;
    for (const std::string& L : All) Text += L + "\r\n";
    Write("Events/Neutral.sct", Text);
    TScriptEngine Item(&G);
    Item.TriggerEvent("Neutral", "Test", {}, {}, "NeutralItem");
    return ReportFile("NeutralItem.txt").rfind("No error in this script", 0) == 0;
  }
};

class NeutralRunCases : public NeutralRuns, public ::testing::WithParamInterface<TNeutralCase> {};

TEST_P(NeutralRunCases, TheWorldAfterTheRunIsTheWorldAFullRefreshLeaves) {
  TGameSim& G = World();
  TScriptEngine& E = EngineOf(G);
  const std::string Before = State(G);
  EXPECT_TRUE(RunItem(G, GetParam().Lines)) << ReportFile("NeutralItem.txt");
  const std::string AfterRun = State(G);
  EXPECT_NE(Before, AfterRun) << "the run changed nothing: the case shows nothing";
  E.RefreshWorld();
  EXPECT_EQ(AfterRun, State(G));
  // And no refresh followed the run.
  Mark(G);
  RunItem(G, GetParam().Lines);
  EXPECT_FALSE(Refreshed(G));
  // The game's own scripts are always followed by it.
  Run(E, Event(GetParam().Lines));
  EXPECT_TRUE(Refreshed(G));
}

INSTANTIATE_TEST_SUITE_P(Runs, NeutralRunCases, ::testing::ValuesIn(NeutralCases), CaseName<TNeutralCase>);

TEST_F(NeutralRuns, EveryKeywordLeftWithoutTheRefreshHasItsCase) {
  // The keywords a run may leave unrefreshed: Actions keywords that are no condition.
  std::set<std::string> Listed, Tested;
  for (const char* K : ScriptKeywords)
    if ((TScriptEngine::SectionsOf(K) & (scActions | scConditions)) == scActions &&
        TScriptEngine::RefreshNeedOf(K) != TScriptEngine::rnWorld && !SameText(K, "EnableDiploItem"))
      Listed.insert(UpperCase(K));
  for (const TNeutralCase& C : NeutralCases)
    if (*C.Keyword) Tested.insert(UpperCase(C.Keyword));
  EXPECT_EQ(Listed, Tested);
  // The pools and morale ask for the current faction's sums; the others for nothing.
  EXPECT_EQ(TScriptEngine::RefreshNeedOf("changefacmorale"), TScriptEngine::rnSelectedFactionSums);
  EXPECT_EQ(TScriptEngine::RefreshNeedOf("GenMsg"), TScriptEngine::rnNone);
  EXPECT_EQ(TScriptEngine::RefreshNeedOf("SetControl"), TScriptEngine::rnWorld);
  EXPECT_EQ(TScriptEngine::RefreshNeedOf("NoSuchKeyword"), TScriptEngine::rnWorld);
}

TEST_F(NeutralRuns, TheCurrentFactionsMoraleChangesItsSums) {
  // The morale case above must move the sums the refresh computes, or it shows nothing of
  // the sums being computed after it.
  TGameSim& G = World();
  ASSERT_NE(G.CurrentFaction, nullptr);
  const TAssetVector Old = G.CurrentFaction->AllAssetsProduction;
  RunItem(G, {"SelectFaction = DRV", "ChangeFacMorale = -60"});
  EXPECT_NE(Old.Items, G.CurrentFaction->AllAssetsProduction.Items);
}

struct TRefreshingCase {
  const char* Name;
  std::vector<std::string> Lines;
};

const TRefreshingCase RefreshingCases[] = {
    {"control", {"SelectFaction = DRV", SelectHome, "SetControl = 10"}},
    {"loyalty", {"SelectFaction = DRV", SelectHome, "SetLoyalty = 80"}},
    {"structure", {"SelectFaction = BOR", "SelectRegion = 30", "CreateStruc", "SetType = Fort", "Apply"}},
    {"neutral then control", {"SelectFaction = DRV", "ChangeFacMorale = 5", SelectHome, "SetControl = 10", "GenMsg"}},
    {"objective", {"SelectFaction = DRV", "ChgObjective = 1"}},
};

class RefreshingRunCases : public NeutralRuns, public ::testing::WithParamInterface<TRefreshingCase> {};

TEST_P(RefreshingRunCases, ARunThatMayChangeTheMapIsRefreshed) {
  TGameSim& G = World();
  Mark(G);
  RunItem(G, GetParam().Lines);
  EXPECT_TRUE(Refreshed(G));
}

INSTANTIATE_TEST_SUITE_P(Runs, RefreshingRunCases, ::testing::ValuesIn(RefreshingCases), CaseName<TRefreshingCase>);

TEST_F(NeutralRuns, ARunThatMadeAViewIsRefreshed) {
  TGameSim& G = World();
  // A faction and a region it has no view of.
  TFaction* F = nullptr;
  int32_t Unseen = -1;
  for (int32_t K = 0; K < G.Factions->Count() && Unseen < 0; ++K)
    for (int32_t R = 0; R < G.RegionCmns->Count() && Unseen < 0; ++R)
      if (!G.Factions->Get(K)->Regions.Find(R)) {
        F = G.Factions->Get(K);
        Unseen = R;
      }
  ASSERT_NE(F, nullptr);
  const int32_t Views = F->Regions.Count();
  Mark(G);
  RunItem(G, {"SelectFaction = " + std::to_string(F->UID), "SelectRegion = " + std::to_string(Unseen),
              "ChangeFacMorale = 5"});
  EXPECT_GT(F->Regions.Count(), Views);
  EXPECT_TRUE(Refreshed(G));
}

TEST_F(NeutralRuns, StacksAScriptMadeAreRefreshedAfterEveryRun) {
  TGameSim& G = World();
  TScriptEngine& E = EngineOf(G);
  Run(E, Event({"SelectFaction = DRV", SelectHome, "CreateGroup = G", "Apply", "CreateUnit", "SetType = 40", "Apply"}));
  Mark(G);
  RunItem(G, {"SelectFaction = DRV", "GenMsg"});
  EXPECT_TRUE(Refreshed(G));
}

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
