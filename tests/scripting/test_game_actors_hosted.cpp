// The game-actor phase of the host on the sample game with the program's own script engine:
// the weighted pick behind the placement rules (every draw value tried, so the number of
// copies each region gets is counted exactly), the order in which requested unit definitions
// are raised, a pick whose weights all scale to nothing, and the generic options of an orders
// file, read by the turn's event script and gone after the turn while the others stay.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/UGlobProcCalendar.h"
#include "core/UGlobVar.h"
#include "database/UUnitDef.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "forces/UUnit.h"
#include "host/UHost.h"
#include "host/UHostedGameSim.h"
#include "tests/host/mapphases_fixture.h"
#include "tests/scripting/sample_hosting_fixture.h"
#include "tests/scripting/selections_fixture.h"
#include "tests/support/RandomScript.h"

namespace {

constexpr int32_t RaisedCorpsDef = 20, RaisedCavalryDef = 21;
constexpr int32_t SoutheastPlains = 3, Portvell = 32, BorviaCapital = 43, Neighbour = 44;

// Borvia raising units in the southeastern plains, one phase at a time; what a phase raised is
// disbanded again so that every phase starts from the same world.
class HostedPlacement : public scripttest::Selections {
protected:
  void SetUp() override {
    Selections::SetUp();
    Log.emplace((Dir / "log1.txt").string());
    Bor = Faction("BOR");
    ASSERT_NE(Bor, nullptr);
    // Nobody else asks for anything: the draws of a phase are Borvia's alone.
    for (int32_t I = 0; I < G->Factions->Count(); ++I) G->Factions->Get(I)->ActorRequests.Clear();
    for (int32_t D : {RaisedCorpsDef, RaisedCavalryDef}) {
      ListUnitDefs->Get(D)->Area = SoutheastPlains;
      Bor->AddUnitPool(D, 50);
      TAssetVector Cost{};
      Bor->GetUnitDefCost(D, Cost);
      for (size_t S = 0; S < Cost.Items.size(); ++S)
        if (Cost[S] > 0) Bor->SetAssetStock(static_cast<int32_t>(S), 100000000);
    }
    Hosted.emplace(*G);
    Host.emplace(*Hosted);
  }
  void TearDown() override {
    Host.reset();
    Hosted.reset();
    Log.reset();
    Selections::TearDown();
  }

  struct TUnitRaised {
    int32_t UID, Def, Region;
  };
  struct TRaised {
    std::vector<TUnitRaised> Units;
    std::vector<std::pair<int32_t, int32_t>> Draws;  // N and the answer, in order
    bool Ok = false;
  };
  // One phase with the requests given (unit definition, count), the draws answered first by
  // Answers; the units it raised, in the order raised, then disbanded.
  TRaised Phase(const std::vector<std::pair<int32_t, int32_t>>& Requests, std::initializer_list<int32_t> Answers) {
    Bor->ActorRequests.Clear();
    for (const auto& [Def, Count] : Requests) Bor->ChangeSimpleActorRequest(Def, Count);
    std::set<int32_t> Before;
    for (const auto& Grp : Bor->Groups) Before.insert(Grp->UID);
    TRaised R;
    {
      qortest::TRandomScript Draws;
      Draws.Script(Answers);
      R.Ok = Host->CheckGameActorsTransaction();
      R.Draws = Draws.Draws;
    }
    std::vector<TGroup*> New;
    for (const auto& Grp : Bor->Groups)
      if (!Before.count(Grp->UID)) New.push_back(Grp.get());
    for (TGroup* Grp : New) {
      for (const auto& U : *Grp) R.Units.push_back({U->UID, U->UnitType, Grp->StartSubSpace});
      EXPECT_TRUE(Bor->KillGroup(Grp, false));
    }
    // A stack orders its units by its own keys; new UIDs follow the order of raising.
    std::sort(R.Units.begin(), R.Units.end(), [](const TUnitRaised& X, const TUnitRaised& Y) { return X.UID < Y.UID; });
    return R;
  }

  TFaction* Bor = nullptr;
  std::optional<hosttest::THostLogFile> Log;
  std::optional<THostedGameSim> Hosted;
  std::optional<THost> Host;
};

// With "Squared" a level-3 city weighs 9 against 1 for a level-1 city: scaled, 100 copies
// against 11, counted over every value the placement's draw can take.
TEST_F(HostedPlacement, SquaredLevelsThreeAndOneGetAHundredAndElevenCopies) {
  AddCity(*Bor, Neighbour, 1);
  SetCityLevel(Portvell, 1);
  SetCityLevel(BorviaCapital, 3);
  ListUnitDefs->Get(RaisedCorpsDef)->RaiseRule = 0;
  std::map<int32_t, int32_t> Copies;
  for (int32_t K = 0; K < 122; ++K) {
    const TRaised R = Phase({{RaisedCorpsDef, 1}}, {0, K});
    ASSERT_TRUE(R.Ok) << AllLog();
    ASSERT_GE(R.Draws.size(), 2u);
    ASSERT_EQ(R.Draws[0].first, 1) << "the bag of one definition";
    ASSERT_EQ(R.Draws[1].first, 122) << "the placement's copies: 100 + 11 + 11";
    ASSERT_EQ(R.Units.size(), 1u) << K;
    ++Copies[R.Units[0].Region];
  }
  EXPECT_EQ(Copies, (std::map<int32_t, int32_t>{{Portvell, 11}, {BorviaCapital, 100}, {Neighbour, 11}}));
}

// Objective values 1 and 250 scale to 0 and 100: the first is never drawn, neither for any
// value of the draw nor over many seeds of the generator.
TEST_F(HostedPlacement, AWeightScaledToNothingIsNeverDrawn) {
  AddCity(*Bor, Neighbour, 1);
  Bor->Objectives.Clear();
  Bor->Objectives.Add(Portvell, 1);
  Bor->Objectives.Add(Neighbour, 250);
  ListUnitDefs->Get(RaisedCorpsDef)->RaiseRule = 4;
  std::set<int32_t> Regions;
  for (int32_t K = 0; K < 100; ++K) {
    const TRaised R = Phase({{RaisedCorpsDef, 1}}, {0, K});
    ASSERT_TRUE(R.Ok) << AllLog();
    ASSERT_GE(R.Draws.size(), 2u);
    ASSERT_EQ(R.Draws[1].first, 100) << "no copy for the objective of value 1";
    ASSERT_EQ(R.Units.size(), 1u);
    Regions.insert(R.Units[0].Region);
  }
  for (uint32_t Seed = 1; Seed <= 60; ++Seed) {
    RandSeed = Seed * 2654435761u;
    const TRaised R = Phase({{RaisedCorpsDef, 1}}, {});
    ASSERT_EQ(R.Units.size(), 1u);
    Regions.insert(R.Units[0].Region);
  }
  EXPECT_EQ(Regions, std::set<int32_t>{Neighbour});
}

// Every weight 0: the pick draws nothing and answers no region, so nothing is raised or paid
// and the request goes.
TEST_F(HostedPlacement, APickWhoseWeightsAreAllZeroPlacesNothing) {
  AddCity(*Bor, Neighbour, 1);
  Bor->Objectives.Clear();
  Bor->Objectives.Add(Portvell, 0);
  Bor->Objectives.Add(Neighbour, 0);
  ASSERT_TRUE(Bor->IsObjectiveRegion(Portvell));
  ListUnitDefs->Get(RaisedCorpsDef)->RaiseRule = 4;
  TAssetVector Before{};
  Bor->GetAssets(Before);
  const int32_t Groups = Bor->Groups.Count(), Events = Bor->Events.Count();
  const TRaised R = Phase({{RaisedCorpsDef, 2}}, {});
  ASSERT_TRUE(R.Ok) << AllLog();
  EXPECT_TRUE(R.Units.empty());
  EXPECT_EQ(Bor->Groups.Count(), Groups);
  ASSERT_EQ(R.Draws.size(), 1u) << "only the bag of definitions draws";
  EXPECT_EQ(R.Draws[0].first, 2);
  EXPECT_EQ(E->RegionSel(), nullptr);
  TAssetVector After{};
  Bor->GetAssets(After);
  EXPECT_EQ(After.Items, Before.Items) << "nothing paid";
  EXPECT_EQ(Bor->GetSimpleActorRequest(RaisedCorpsDef), 0);
  EXPECT_EQ(Bor->Events.Count(), Events) << "no arrival reported";
}

// Requests of 1 and 300: the bag holds 1 and 256 copies, so the definition asked 300 times is
// raised first for 256 of the 257 values of the draw.
TEST_F(HostedPlacement, TheLargerRequestIsRaisedFirstTwoHundredAndFiftySixTimesInTwoHundredAndFiftySeven) {
  for (int32_t D : {RaisedCorpsDef, RaisedCavalryDef}) {
    ListUnitDefs->Get(D)->RaiseRule = 7;  // at the capital, without a pick
    // Room for one unit more: one of each is raised, whatever was asked.
    const int32_t Have = Bor->GetUnitTypeCount(D, true);
    for (int32_t N = 0; N < 2000 && Bor->GetUnitPoolSize(D) - Have >= 1; ++N) Bor->AddUnitPool(D, -1);
    for (int32_t N = 0; N < 2000 && Bor->GetUnitPoolSize(D) - Have < 1; ++N) Bor->AddUnitPool(D, 1);
    ASSERT_EQ(Bor->GetUnitPoolSize(D) - Have, 1) << D;
  }
  std::map<int32_t, int32_t> First;
  for (int32_t K = 0; K < 257; ++K) {
    const TRaised R = Phase({{RaisedCorpsDef, 1}, {RaisedCavalryDef, 300}}, {K});
    ASSERT_TRUE(R.Ok) << AllLog();
    ASSERT_FALSE(R.Draws.empty());
    ASSERT_EQ(R.Draws[0].first, 257);
    ASSERT_EQ(R.Units.size(), 2u) << K;
    EXPECT_EQ(R.Units[0].Region, BorviaCapital);
    ++First[R.Units[0].Def];
  }
  EXPECT_EQ(First, (std::map<int32_t, int32_t>{{RaisedCorpsDef, 1}, {RaisedCavalryDef, 256}}));
}

// ---- generic options over a hosted turn ------------------------------------------------------

class HostedGenericOptions : public scripttest::TSampleHostingTest {};

// A complex request's text: key, requested and used counts.
std::string Option(const std::string& Key, int32_t Requested, int32_t Built = 0) {
  return (Key.empty() ? "NULL" : Key) + "&NULL&" + std::to_string(Requested) + "&" + std::to_string(Built) +
         "&NULL&NULL&NULL&0&0&0&0&0&0";
}

// Borvia's orders ask for two generic options beside an option in use just below their range
// and a request just above it (its pools offer all four, so the merge takes them). The turn's
// event script reads each generic option (and one never asked for) and notes what it read as
// a request of its own; after the turn the generic options are gone and the rest is kept.
TEST_F(HostedGenericOptions, AreReadByTheTurnsScriptAndRemovedAfterIt) {
  const std::string HostFile = (GameDir / "MXB_Sample.hst").string();
  Load();
  TFaction* Bor = EngineOf(*GameSim).FindFactionByTag("BOR");
  ASSERT_NE(Bor, nullptr);
  ASSERT_EQ(Bor->ActorRequests.IndexOfKey(5025), -1) << "the host file's own record asks for none";
  for (int32_t UID : {5024, 5025, 5050, 5051}) {
    TActorPoolRec P;
    P.MaxUse = 1;
    P.Title = "Option " + std::to_string(UID);
    Bor->SetActorPool(UID, P);
  }
  ASSERT_TRUE(GameSim->SaveToFile(HostFile, nullptr)) << AllLog();

  const std::filesystem::path Orders = GameDir / "MXB_Sample~BOR.ord";
  std::string Text = qortest::ReadBytes(Orders);
  const std::string Asked = "20|1|5015|1|";
  const size_t At = Text.find("\n" + Asked);
  ASSERT_NE(At, std::string::npos);
  Text.replace(At + 1, Asked.size(),
               "5025|" + Option("Embargo", 1) + "|5024|" + Option("", 1, 1) + "|5050|" + Option("Rally", 2) +
                   "|5051|" + Option("Levy", 3) + "|");
  {
    std::ofstream Out(Orders, std::ios::binary | std::ios::trunc);
    Out << Text;
  }
  EventsFolder = P("Events");
  {
    std::ofstream Script(Dir / "Events" / "MXB_Sample.sct", std::ios::binary);
    Script << "SelectFaction = BOR\r\n";
    for (const auto& [Name, Check] : std::vector<std::pair<std::string, std::string>>{
             {"SawEmbargo", "5025;Embargo;=;1"}, {"SawRally", "5050;Rally;=;2"}, {"SawNothing", "5030;Absent;=;1"}})
      Script << "StartEvent = " << Name << "|1|0|NULL|NULL|NULL|NULL\r\nConditions\r\nCheckOption = " << Check
             << "\r\nActions\r\nChgOption = 5051;" << Name << ";1\r\nEndEvent\r\n";
  }

  ASSERT_TRUE(HostTurn()) << AllLog();
  Load();
  Bor = EngineOf(*GameSim).FindFactionByTag("BOR");
  ASSERT_NE(Bor, nullptr);
  std::multiset<std::string> Kept;
  for (int32_t I = 0; I < Bor->ActorRequests.Count(); ++I) {
    TComplexActor A;
    TFaction::StrToComplexActor(Bor->ActorRequests.Values[I], A);
    Kept.insert(std::to_string(Bor->ActorRequests.Keys.GetInt(I)) + ":" + A.S1);
  }
  EXPECT_EQ(Kept, (std::multiset<std::string>{"5024:", "5051:Levy", "5051:SawEmbargo", "5051:SawRally"}));
}

}  // namespace
