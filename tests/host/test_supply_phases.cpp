// The host's supply and attrition phases on a row of regions: the modes of simple and
// advanced supply, the distribution's iterations and reach, the units fed, left without supply
// and destroyed, harsh weather, and the recovery of hits with the payment of new units.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "core/UGlobProcCalendar.h"
#include "core/UGlobTypes.h"
#include "database/UMerchandise.h"
#include "database/UStrucDef.h"
#include "factions/USupplyTrace.h"
#include "forces/USubUnit.h"
#include "host/UHostSupply.h"
#include "regions/UStructures.h"
#include "tests/forces/orders_fixture.h"
#include "tests/host/mapphases_fixture.h"

namespace {

using namespace forcestest;

class SupplyPhasesTest : public TOrdersTest {
protected:
  void SetUp() override {
    TOrdersTest::SetUp();
    for (int32_t T = 0; T < AssetTagCount; ++T) {
      OldMerch[static_cast<size_t>(T)] = AssetMerchandiseUID[T];
      AssetMerchandiseUID[T] = T;
    }
    World->Relations.AddColumn(North->UID, RelationUnset);
    World->Relations.AddColumn(South->UID, RelationUnset);
    World->Relations.SetValueByKeys(-50, North->UID, South->UID);
    // Troops using 2 supply a turn, storing 10.
    TModel* M = AddModel("Line", 0, 4, 50);
    M->Family = 23;
    M->SupplyUsage = 2;
    M->SupplyStore = 10;
    M->AmmoStore = 4;
    AddDef("Line", {{M->UID, 2}});
    Line = ListUnitDefs->Count() - 1;
    LineModel = M;
    TModel* L = AddLeaderModel("General", 2, 1, 3);
    Leader = AddSingleDef("General", L->UID);
    // The depot sends, the city wants.
    TStrucDef* Depot = StrucDefs->Get(sdDepot);
    Depot->MinLevelSend = 1;
    Depot->SupplyWant = 0;
    TStrucDef* City = StrucDefs->Get(sdCity);
    City->MinLevelSend = 99;
    City->MinLevelWant = 1;
    City->SupplyWant = 10;
    City->AmmoWant = 0;
    HostLog = std::make_unique<hosttest::THostLogFile>(P("log1.txt"));
    Game = std::make_unique<hosttest::TWorldGame>(*World);
    Host = std::make_unique<THost>(*Game);
    ClearLog();
  }
  void TearDown() override {
    Host.reset();
    Game.reset();
    HostLog.reset();
    for (int32_t T = 0; T < AssetTagCount; ++T) AssetMerchandiseUID[T] = OldMerch[static_cast<size_t>(T)];
    TOrdersTest::TearDown();
  }
  TRegionCmn* C(int32_t R) { return World->RegionCmns->Fetch(R); }
  TGroup* Army(TFaction* F, int32_t R, std::initializer_list<int32_t> Defs) {
    TGroup* G = StackIn(F, R, Defs);
    World->RegionCmns->Update(R, 16);
    return G;
  }
  static void SetSupply(TGroup* G, int32_t Value) {
    for (int32_t I = 0; I < G->Count(); ++I)
      for (const auto& E : *G->Get(I)) E->Supply = Value;
  }

  int32_t Line = 0, Leader = 0;
  TModel* LineModel = nullptr;
  std::unique_ptr<hosttest::THostLogFile> HostLog;
  std::unique_ptr<hosttest::TWorldGame> Game;
  std::unique_ptr<THost> Host;

private:
  std::array<int32_t, AssetTagCount> OldMerch{};
};

TEST_F(SupplyPhasesTest, EachModeTouchesOnlyItsOwnSupplyValues) {
  Build(North, 2, sdDepot);
  C(2)->SetSupplyStock(40);
  TRegion* V = North->Regions.Fetch(2, false);
  for (int32_t Mode : {1, 2, 3}) {
    rulSupply = Mode;
    V->SupplyLevelStruc = V->SupplyLevelCiv = -7;
    C(2)->SetSupplyStock(40);
    EXPECT_TRUE(Host->RenewSimpleSupply());
    EXPECT_TRUE(Host->CheckSupplyProduction());
    EXPECT_TRUE(Host->MakeSupplyDistribution(World->TurnNumber + 1));
    if (Mode == 1) {
      EXPECT_NE(V->SupplyLevelStruc, -7);
      EXPECT_EQ(C(2)->SupplyStock, 40);
    } else {
      EXPECT_EQ(V->SupplyLevelStruc, -7) << Mode;
      EXPECT_EQ(V->SupplyLevelCiv, -7) << Mode;
    }
  }
  rulSupply = 1;
  EXPECT_EQ(HostLog->Count("Starting MakeSupplyDistribution"), 2);
}

TEST_F(SupplyPhasesTest, IterationsGrowWithTheTurnAndStocksAreClamped) {
  rulSupply = 2;
  supNbIter = 2;
  C(3)->SetSupplyStock(5);
  C(3)->SupplyStock = -9;  // as a bad host file gives it
  struct TCase {
    int32_t TurnAfterStart, Iterations;
  } Cases[] = {{0, 1}, {1, 1}, {2, 2}, {5, 2}};
  int32_t Seen = 0;
  for (const TCase& K : Cases) {
    World->TurnNumber = World->GetStartTurn() + K.TurnAfterStart;
    ASSERT_TRUE(Host->MakeSupplyDistribution(World->TurnNumber + 1));
    const int32_t Now = HostLog->Count("Iteration");
    EXPECT_EQ(Now - Seen, K.Iterations) << K.TurnAfterStart;
    Seen = Now;
  }
  EXPECT_EQ(C(3)->SupplyStock, 0);
  EXPECT_GE(HostLog->Count("Negative stock set to 0"), 1);
}

TEST_F(SupplyPhasesTest, ASenderKeepsItsStockWhenEveryRecipientIsOutOfReach) {
  rulSupply = 2;
  supNbIter = 3;
  World->TurnNumber = World->GetStartTurn() + 4;
  // The depot wants enough that nothing of it spoils.
  StrucDefs->Get(sdDepot)->SupplyWant = 30;
  Build(North, 2, sdDepot)->Active = 1;
  Build(North, 4, sdCity);
  C(2)->SetSupplyStock(300);
  C(4)->SetSupplyStock(0);
  North->TextLine[22] = std::to_string(Line) + "|" + std::to_string(Line) + "|" + std::to_string(Line);
  supMaxDistanceInDays = 0;
  ASSERT_TRUE(Host->MakeSupplyDistribution(World->TurnNumber + 1));
  EXPECT_EQ(C(4)->SupplyFlow[0], 0);
  EXPECT_EQ(C(2)->SupplyFlow[1], 0);
  // Its own region is never one of its recipients, the city's wants left its demand.
  EXPECT_LE(C(2)->SupplyDemand, 0);
  EXPECT_EQ(C(2)->SupplyStock, 300);
  // Sent and received agree in every region.
  int32_t Sent = 0, Got = 0;
  for (int32_t R = 0; R < World->RegionCmns->Count(); ++R) {
    Sent += C(R)->SupplyFlow[1];
    Got += C(R)->SupplyFlow[0];
  }
  EXPECT_EQ(Sent, Got);
  // The agent of the distribution is gone at the end.
  for (int32_t I = 0; I < North->Groups.Count(); ++I)
    EXPECT_NE(North->Groups.Get(I)->Name, "SupplyDistribution");
}

TEST_F(SupplyPhasesTest, RecipientsInReachShareTheSendersStockByWhatTheyWant) {
  rulSupply = 2;
  supNbIter = 1;
  World->TurnNumber = World->GetStartTurn() + 4;
  StrucDefs->Get(sdDepot)->SupplyWant = 30;
  Build(North, 2, sdDepot)->Active = 1;
  Build(North, 4, sdCity);
  Build(North, 5, sdCity);
  C(5)->BlockState = 1;  // a blockaded region receives nothing by land
  C(2)->SetSupplyStock(300);
  North->TextLine[22] = std::to_string(Line) + "|" + std::to_string(Line) + "|" + std::to_string(Line);
  supMaxDistanceInDays = 30;
  for (int32_t R = 0; R < 14; ++R) North->Regions.Fetch(R, true)->Control = 100;
  ASSERT_TRUE(Host->MakeSupplyDistribution(World->TurnNumber + 1));
  // The depot's demand: its own want (30) and the city's (10); the city gets 10 x 300 / 40.
  EXPECT_EQ(C(4)->SupplyFlow[0], 75);
  EXPECT_EQ(C(2)->SupplyFlow[1], 75);
  EXPECT_EQ(C(4)->SupplyStock, 75);
  EXPECT_EQ(C(2)->SupplyStock, 225);
  EXPECT_EQ(C(5)->SupplyFlow[0], 0);
  EXPECT_EQ(C(2)->SupplyFlow[0], 0);
}

// A stack with supply units asks for half of what its supply units store and takes no more
// than they have room for; the other units of the stack, however much they store, count for
// neither.
TEST_F(SupplyPhasesTest, AStackTakesByItsSupplyUnitsShareUpToTheirRoom) {
  rulSupply = 2;
  supNbIter = 1;
  World->TurnNumber = World->GetStartTurn() + 4;
  StrucDefs->Get(sdDepot)->SupplyWant = 40;
  StrucDefs->Get(sdDepot)->MinLevelWant = 99;  // the depot sends, it receives nothing itself
  Build(North, 2, sdDepot)->Active = 1;
  for (int32_t R = 0; R < 14; ++R) North->Regions.Fetch(R, true)->Control = 100;
  supMaxDistanceInDays = 30;
  North->TextLine[22] = std::to_string(Line) + "|" + std::to_string(Line) + "|" + std::to_string(Line);
  TModel* W = AddModel("Wagon", 0, 4, 50);
  W->Family = 72;
  W->SupplyStore = 40;
  W->AmmoStore = 20;
  AddDef("Wagon", {{W->UID, 2}});
  const int32_t Wagon = ListUnitDefs->Count() - 1;
  LineModel->SupplyStore = 500;  // the line unit's storage counts for nothing
  struct TCase {
    int32_t Held;  // what each wagon element holds before
    int32_t Sent;
  };
  // Storage 80, share 40; the depot's demand is its own want (40) and the share (40): 40 x
  // 100 / 80 = 50, unless the wagons have less room.
  for (const TCase& K : {TCase{0, 50}, TCase{30, 20}}) {
    TGroup* G = Army(North, 4, {Line, Wagon});
    SetSupply(G, 0);
    TUnit* Wagons = G->Get(0)->IsSupplyUnit() ? G->Get(0) : G->Get(1);
    ASSERT_TRUE(Wagons->IsSupplyUnit());
    for (const auto& E : *Wagons) E->Supply = K.Held;
    C(2)->SetSupplyStock(100);
    C(2)->SetAmmoStock(0);
    C(2)->SetPowerStock(0);
    ASSERT_TRUE(Host->MakeSupplyDistribution(World->TurnNumber + 1));
    EXPECT_EQ(C(2)->SupplyFlow[1], K.Sent) << "held " << K.Held;
    EXPECT_EQ(C(2)->SupplyStock, 100 - K.Sent) << "held " << K.Held;
    EXPECT_EQ(Wagons->GetTotalCurrentSupplies(0), 2 * K.Held + K.Sent) << "held " << K.Held;
    North->KillGroup(G, false);
    World->RegionCmns->Update(4, 16);
  }
}

// The agent of the distribution stands in the sender's region from the second pass on: what it
// uses a day weighs on the sender's free stock as any stack's does.
TEST_F(SupplyPhasesTest, TheAgentsNeedWeighsOnTheSenderItStandsIn) {
  rulSupply = 2;
  World->TurnNumber = World->GetStartTurn() + 4;
  StrucDefs->Get(sdDepot)->SupplyWant = 0;
  Build(North, 2, sdDepot)->Active = 1;
  Build(North, 4, sdCity);
  Build(North, 5, sdCity);
  for (int32_t R = 0; R < 14; ++R) North->Regions.Fetch(R, true)->Control = 100;
  supMaxDistanceInDays = 30;
  TModel* W = AddModel("Wagon", 0, 4, 50);
  W->Family = 23;
  AddDef("Wagon", {{W->UID, 1}});
  const std::string Wagon = std::to_string(ListUnitDefs->Count() - 1);
  North->TextLine[22] = Wagon + "|" + Wagon + "|" + Wagon;
  auto Sent = [&](int32_t Usage, int32_t Iterations) {
    W->SupplyUsage = Usage;
    supNbIter = Iterations;
    C(2)->SetSupplyStock(10);
    C(4)->SetSupplyStock(0);
    C(5)->SetSupplyStock(0);
    EXPECT_TRUE(Host->MakeSupplyDistribution(World->TurnNumber + 1));
    return C(2)->SupplyFlow[1];
  };
  // Two cities wanting 10 each from a stock of 10: the first pass sends 5 and 2 (rounded half
  // to even), the second 2 more when the sender still has stock to spare.
  EXPECT_EQ(Sent(0, 1), 7);
  EXPECT_EQ(Sent(0, 2), 9);
  EXPECT_EQ(Sent(1000, 1), 7);
  EXPECT_EQ(Sent(1000, 2), 7) << "the agent's own need leaves nothing to spare";
}

// Raising the agent leaves the faction's units as raising any unit would: a combined
// headquarters of the agent's kind chooses its formation name when the free numbers are read.
TEST_F(SupplyPhasesTest, TheAgentSettlesTheFormationNamesThatNamingAUnitSettles) {
  rulSupply = 2;
  World->TurnNumber = World->GetStartTurn() + 4;
  Build(North, 2, sdDepot)->Active = 1;
  Build(North, 4, sdCity);
  C(2)->SetSupplyStock(100);
  for (int32_t R = 0; R < 14; ++R) North->Regions.Fetch(R, true)->Control = 100;
  supMaxDistanceInDays = 30;
  North->TextLine[22] = std::to_string(Line) + "|" + std::to_string(Line) + "|" + std::to_string(Line);
  TUnit* Staff = Army(North, 7, {Line})->Get(0);
  Staff->FormationLevel = 3;
  Staff->CombinedUnits = "0|Old Brigade|1|&";
  Staff->FlavorName = "Old Guard";
  ASSERT_EQ(Staff->CombinedName, "");
  ASSERT_TRUE(Host->MakeSupplyDistribution(World->TurnNumber + 1));
  EXPECT_EQ(Staff->CombinedName, "Old Guard");
}

// The agent's lighter move leaves every stock, flow, demand and reach of the regions, every
// stack's supply, the host log and the draws as moving it with a stack's full placement and
// refresh leaves them, and the distribution's quicker readings of the stacks' usage and supply
// units leave what the stacks' and units' own readings leave: random worlds of depots, cities
// and stacks with supply units for both factions, agents of small and large need, several
// passes.
class AgentMoveTest : public SupplyPhasesTest, public ::testing::WithParamInterface<uint32_t> {
protected:
  std::vector<std::string> Outcome() {
    std::vector<std::string> Out;
    for (int32_t R = 0; R < World->RegionCmns->Count(); ++R) {
      const TRegionCmn* K = C(R);
      std::string L = "R" + std::to_string(R);
      for (const int32_t V : {K->SupplyStock, K->AmmoStock, K->PowerStock, K->SupplyDemand, K->AmmoDemand,
                              K->PowerDemand})
        L += " " + std::to_string(V);
      for (const int32_t V : K->SupplyFlow) L += " " + std::to_string(V);
      for (int32_t I = 0; I < K->SupplyInfos.Count(); ++I) {
        const TSupplyInfo* E = K->SupplyInfos.Get(I);
        L += " [" + std::to_string(E->Key) + ":" + std::to_string(E->Value) + ":" + E->List.Serialize() + "]";
      }
      Out.push_back(L);
    }
    for (TFaction* F : {static_cast<TFaction*>(North), static_cast<TFaction*>(South)})
      for (int32_t I = 0; I < F->Groups.Count(); ++I) {
        TGroup* G = F->Groups.Get(I);
        std::string L = G->GetName() + " " + std::to_string(G->UID) + " in " + std::to_string(G->StartSubSpace);
        for (int32_t K = 0; K < G->Count(); ++K)
          for (const auto& E : *G->Get(K))
            L += " " + std::to_string(E->Supply) + "/" + std::to_string(E->Ammo) + "/" + std::to_string(E->Power);
        Out.push_back(L);
      }
    return Out;
  }
};

TEST_P(AgentMoveTest, LeavesWhatTheFullPlacementLeaves) {
  std::mt19937 Rng(GetParam());
  auto Pick = [&](int32_t N) { return static_cast<int32_t>(Rng() % static_cast<uint32_t>(N)); };
  rulSupply = 2 + Pick(2);
  supNbIter = 1 + Pick(4);
  supMaxDistanceInDays = std::array<int32_t, 3>{4, 10, 30}[static_cast<size_t>(Pick(3))];
  World->TurnNumber = World->GetStartTurn() + 4;
  StrucDefs->Get(sdDepot)->SupplyWant = 10 * Pick(4);
  TModel* W = AddModel("Wagon", 0, 4, 50);
  W->Family = 72;
  W->SupplyStore = 40;
  W->AmmoStore = 20;
  W->SupplyUsage = std::array<int32_t, 3>{0, 3, 60}[static_cast<size_t>(Pick(3))];
  AddDef("Wagon", {{W->UID, 2}});
  const int32_t Wagon = ListUnitDefs->Count() - 1;
  const std::string Agent = std::to_string(Wagon);
  // In some worlds the map's last region is land too, with control and stacks as the others.
  const int32_t Last = Pick(2) ? 13 : 12;
  if (Last == 13) SetTerrain(13, tPlain);
  // Land regions 0 to 12 shuffled: North's depots first (two at least, so that its agent
  // travels), then South's, then the cities.
  std::vector<int32_t> Free;
  for (int32_t R = 0; R <= 12; ++R) Free.push_back(R);
  std::shuffle(Free.begin(), Free.end(), Rng);
  size_t Next = 0;
  for (TFaction* F : {static_cast<TFaction*>(North), static_cast<TFaction*>(South)}) {
    F->TextLine[22] = Agent + "|" + Agent + "|" + Agent;
    for (int32_t R = 0; R <= Last; ++R) F->Regions.Fetch(R, true)->Control = 50 * Pick(3);
    const int32_t Depots = (F == North ? 2 : 1) + Pick(3);
    for (int32_t K = 0; K < Depots; ++K) {
      const int32_t R = Free[Next++];
      Build(F, R, sdDepot)->Active = 1;
      F->Regions.Fetch(R, true)->Control = 100;
      C(R)->SetSupplyStock(50 + Pick(400));
      C(R)->SetAmmoStock(Pick(100));
      C(R)->SetPowerStock(Pick(50));
    }
  }
  for (int32_t K = Pick(3); K > 0; --K) Build(Pick(2) ? North : South, Free[Next++], sdCity);
  for (TFaction* F : {static_cast<TFaction*>(North), static_cast<TFaction*>(South)})
    for (int32_t K = 2 + Pick(5); K > 0; --K) {
      const int32_t R = Pick(Last + 1);
      TGroup* G = Pick(3) ? Army(F, R, {Line, Wagon}) : Army(F, R, {Wagon});
      for (int32_t I = 0; I < G->Count(); ++I)
        for (const auto& E : *G->Get(I)) E->Supply = Pick(30);
    }
  // Each run from the same stocks and stacks' supply, with the same draws.
  std::vector<std::array<int32_t, 3>> Stocks;
  for (int32_t R = 0; R < World->RegionCmns->Count(); ++R) Stocks.push_back({C(R)->SupplyStock, C(R)->AmmoStock, C(R)->PowerStock});
  std::vector<std::array<int32_t, 3>> Held;
  for (TFaction* F : {static_cast<TFaction*>(North), static_cast<TFaction*>(South)})
    for (const auto& G : F->Groups)
      for (const auto& U : *G)
        for (const auto& E : *U) Held.push_back({E->Supply, E->Ammo, E->Power});
  auto Run = [&](bool Full, bool Plain) {
    for (int32_t R = 0; R < World->RegionCmns->Count(); ++R) {
      const auto& S = Stocks[static_cast<size_t>(R)];
      C(R)->SetSupplyStock(S[0]);
      C(R)->SetAmmoStock(S[1]);
      C(R)->SetPowerStock(S[2]);
    }
    size_t At = 0;
    for (TFaction* F : {static_cast<TFaction*>(North), static_cast<TFaction*>(South)}) {
      F->SupplyStockTotal = F->AmmoStockTotal = F->PowerStockTotal = -1;
      for (const auto& G : F->Groups)
        for (const auto& U : *G)
          for (const auto& E : *U) {
            const auto& H = Held[At++];
            E->Supply = H[0];
            E->Ammo = H[1];
            E->Power = H[2];
          }
    }
    RandSeed = GetParam() * 2654435761u + 1;
    hostsupply::AgentFullPlacement = Full;
    hostsupply::PlainReadings = Plain;
    const size_t LogFrom = HostLog->Text().size();
    const bool Ok = Host->MakeSupplyDistribution(World->TurnNumber + 1);
    hostsupply::AgentFullPlacement = false;
    hostsupply::PlainReadings = false;
    std::vector<std::string> Out = Outcome();
    Out.push_back("ok " + std::to_string(Ok) + " seed " + std::to_string(RandSeed));
    // The log's lines, their clock times masked.
    Out.push_back(std::regex_replace(HostLog->Text().substr(LogFrom), std::regex("[0-9]+:[0-9]{2}:[0-9]{2}"), "T"));
    return Out;
  };
  const std::vector<std::string> Full = Run(true, false);
  const std::vector<std::string> Light = Run(false, false);
  EXPECT_EQ(Full, Light);
  // The stacks' usage and supply units read the stacks' and units' own way.
  EXPECT_EQ(Run(false, true), Light);
}

INSTANTIATE_TEST_SUITE_P(RandomWorlds, AgentMoveTest, ::testing::Range(1u, 25u));

// The distribution's quicker readings against the stacks' and units' own, over random stacks:
// units of mixed models (supply families, the pairs that keep a family common, lone leaders,
// elements without a model), elements of the other faction or of no unit, and faction and
// theater modifiers that give each model and faction its own usage.
TEST_F(SupplyPhasesTest, QuickStackReadingsAnswerAsTheStacksOwn) {
  std::mt19937 Rng(7);
  auto Pick = [&](int32_t N) { return static_cast<int32_t>(Rng() % static_cast<uint32_t>(N)); };
  const std::array<int32_t, 9> Families{72, 95, 22, 23, 33, 34, 5, FamilyNone, 72};
  std::vector<int32_t> ModelIds;
  for (size_t K = 0; K < Families.size(); ++K) {
    TModel* M = AddModel("Kind" + std::to_string(K), K % 3 == 2 ? 2 : 0, 4, 50);
    M->Family = Families[K];
    M->SupplyUsage = 1 + Pick(9);
    M->AmmoUsage = Pick(5);
    M->PowerUsage = Pick(4);
    M->SupplyStore = Pick(30) - 3;
    M->AmmoStore = Pick(20) - 2;
    M->PowerStore = Pick(10);
    ModelIds.push_back(M->UID);
  }
  // A stack with the first model uses a quarter more.
  Give(Models->Get(ModelIds[0]), AddAbility(8, 2, {{0, 25}}), 1);
  ModelIds.push_back(AddLeaderModel("Colonel", 1, 1, 2)->UID);
  std::vector<int32_t> Defs;
  for (int32_t D = 0; D < 14; ++D) {
    const auto At = [&] { return ModelIds[static_cast<size_t>(Pick(static_cast<int32_t>(ModelIds.size())))]; };
    if (D < 4) {
      AddDef("Even" + std::to_string(D), {{At(), 1 + Pick(3)}});
    } else {
      AddDef("Mixed" + std::to_string(D), {{At(), 1 + Pick(2)}, {At(), 1}, {At(), 1 + Pick(2)}});
    }
    Defs.push_back(ListUnitDefs->Count() - 1);
  }
  // And units whose common family is decided past their first element.
  const int32_t Leader = ModelIds.back();
  const auto Of = [&](size_t K) { return ModelIds[K]; };
  AddDef("None then wagons", {{Of(7), 1}, {Of(0), 2}});
  AddDef("Leader then carts", {{Leader, 1}, {Of(1), 2}});
  AddDef("Wagons and carts", {{Of(0), 1}, {Of(1), 1}});
  AddDef("Line and elite", {{Of(3), 1}, {Of(2), 1}});
  AddDef("None, raiders, skirmishers", {{Of(7), 1}, {Of(5), 1}, {Of(4), 1}});
  for (int32_t K = 5; K > 0; --K) Defs.push_back(ListUnitDefs->Count() - K);
  for (TRuleFaction* F : {North, South}) {
    F->Modifiers[72] = Pick(60) - 30;
    F->Modifiers[73] = Pick(40) - 20;
    F->Modifiers[74] = Pick(40);
    F->Slots[37] = Pick(50) - 10;
    F->Slots[38] = Pick(30);
    F->Modifiers[75] = Pick(80) - 40;
    F->Modifiers[76] = Pick(60) - 20;
    F->Modifiers[77] = Pick(50);
  }
  // Two regions outside any theater: the same models and factions use less there. One set of
  // kept readings serves every stack, as over a distribution.
  for (const int32_t R : {2, 9}) GetRegionDefs()->Get(R)->GrandArea = -1;
  hostsupply::TUsageReadings Kept;
  int32_t Stacks = 0, SupplyUnits = 0, Modified = 0;
  TUnit* Before = nullptr;
  for (int32_t Round = 0; Round < 60; ++Round) {
    TFaction* Owner = Pick(2) ? North : South;
    std::vector<int32_t> Chosen;
    if (Round < 5) Chosen.push_back(Defs[Defs.size() - 5 + static_cast<size_t>(Round)]);
    for (int32_t K = 1 + Pick(5); K > 0; --K) Chosen.push_back(Defs[static_cast<size_t>(Pick(static_cast<int32_t>(Defs.size())))]);
    TGroup* G = StackOf(Owner, {}, Pick(13));
    for (const int32_t D : Chosen) NewUnit(G, D, "Unit");
    // Elements that have lost their unit (found again by its number, or by another's number
    // in the stack), and elements that know a unit of the stack before: each reading starts
    // from these references.
    std::vector<std::pair<TSubUnit*, TUnit*>> Refs;
    for (int32_t I = 0; I < G->Count(); ++I)
      for (const auto& E : *G->Get(I)) {
        if (Pick(6) == 0) E->FactionUID = (Owner == North ? South : North)->UID;
        if (Pick(12) == 0) E->ModelUID = 99;  // beyond the unit's models: its first
        const int32_t Ref = Pick(10);
        if (Ref == 0 && G->Count() > 1) E->UnitUID = G->Get((I + 1) % G->Count())->UID;
        if (Ref <= 2) Refs.emplace_back(E.get(), nullptr);
        if (Ref == 3 && Before) Refs.emplace_back(E.get(), Before);
      }
    auto SetRefs = [&] {
      for (const auto& [E, U] : Refs)
        if (U)
          E->SetUnitRef(U);
        else
          E->ClearUnitRef();
    };
    ++Stacks;
    Modified += G->GetSupplyUsageMod(0) != 100 ? 1 : 0;
    for (int32_t T = 0; T < 3; ++T) {
      SetRefs();
      const int32_t Quick = hostsupply::StackUsage(*G, T);
      SetRefs();
      const int32_t QuickKept = hostsupply::StackUsage(*G, T, &Kept);
      SetRefs();
      const int32_t Own = G->GetSupplyUsage(T);
      EXPECT_EQ(Quick, Own) << "stack " << Round << " type " << T;
      EXPECT_EQ(QuickKept, Own) << "stack " << Round << " type " << T;
    }
    Before = G->Get(0);
    for (int32_t I = 0; I < G->Count(); ++I) {
      const TUnit* U = G->Get(I);
      EXPECT_EQ(hostsupply::IsSupplyUnitQuick(*U), U->IsSupplyUnit()) << "stack " << Round << " unit " << I;
      std::array<int32_t, 3> Storage{-1, -1, -1};
      ASSERT_TRUE(hostsupply::UnitStorageQuick(*U, Storage));
      for (int32_t T = 0; T < 3; ++T)
        EXPECT_EQ(Storage[static_cast<size_t>(T)], U->GetTotalSuppliesStorage(T)) << "stack " << Round << " unit " << I << " type " << T;
      SupplyUnits += U->IsSupplyUnit() ? 1 : 0;
    }
  }
  // Elements of no unit, or of a unit their faction does not know, stand in no stack: their
  // usage is their model's own, here well below what the same models use in the stack. The
  // kept readings do not outlive the modifiers they were read with.
  North->Slots[37] = North->Slots[38] = 100;
  North->Modifiers[72] = 100;
  Kept.Clear();
  TGroup* G = StackOf(North, {Defs[4], Defs[4], Defs[4]}, 3);
  for (const auto& E : *G->Get(0)) E->UnitUID = -1;
  for (const auto& E : *G->Get(1)) {
    E->ClearUnitRef();
    E->UnitUID = 99999;
  }
  for (int32_t T = 0; T < 3; ++T) {
    EXPECT_EQ(hostsupply::StackUsage(*G, T), G->GetSupplyUsage(T)) << "type " << T;
    EXPECT_EQ(hostsupply::StackUsage(*G, T, &Kept), G->GetSupplyUsage(T)) << "type " << T;
  }
  // Beside elements of the same model that know their own unit: elements that know a unit of a
  // stack outside any theater use what they use there, and an element of the other faction
  // what it uses in that faction.
  AddDef("Pair", {{ModelIds[3], 2}});
  const int32_t Pair = ListUnitDefs->Count() - 1;
  TGroup* Away = StackOf(North, {Pair}, 2);
  TGroup* Mixed = StackOf(North, {Pair, Pair, Pair}, 3);
  Mixed->Get(0)->Get(0)->SetUnitRef(Away->Get(0));
  Mixed->Get(1)->Get(1)->SetUnitRef(Away->Get(0));
  Mixed->Get(2)->Get(1)->FactionUID = South->UID;
  for (int32_t T = 0; T < 3; ++T) {
    EXPECT_EQ(hostsupply::StackUsage(*Mixed, T), Mixed->GetSupplyUsage(T)) << "type " << T;
    EXPECT_EQ(hostsupply::StackUsage(*Mixed, T, &Kept), Mixed->GetSupplyUsage(T)) << "type " << T;
  }
  EXPECT_NE(Mixed->GetSupplyUsage(0), 3 * Away->GetSupplyUsage(0));
  // Readings that report (a family outside the modifier table, a stack outside the map)
  // report as often as the stack's own.
  TModel* Stray = AddModel("Stray", 0, 4, 50);
  Stray->Family = 250;
  Stray->SupplyUsage = 3;
  AddDef("Strays", {{Stray->UID, 3}});
  AddDef("Line", {{ModelIds[3], 3}});
  const int32_t Strays = ListUnitDefs->Count() - 2, Line = ListUnitDefs->Count() - 1;
  for (const int32_t Region : {4, 40}) {
    TGroup* S = StackOf(North, {Strays, Line, Strays}, 4);
    S->Editing = 1;
    S->StartSubSpace = Region;
    S->Editing = 0;
    // The stack's own readings, the quicker ones, and those with readings kept (twice: what
    // reports is never kept).
    std::array<std::array<int32_t, 3>, 4> Usage{};
    std::array<std::array<int32_t, 2>, 4> Reports{};
    for (const size_t Way : {0u, 1u, 2u, 3u}) {
      ClearLog();
      for (int32_t T = 0; T < 3; ++T)
        Usage[Way][static_cast<size_t>(T)] = Way == 1   ? S->GetSupplyUsage(T)
                                             : Way == 0 ? hostsupply::StackUsage(*S, T)
                                                        : hostsupply::StackUsage(*S, T, &Kept);
      Reports[Way] = {CountInLog("No faction modifier"), CountInLog("RegionDef Index out of range")};
    }
    for (const size_t Way : {0u, 2u, 3u}) {
      EXPECT_EQ(Usage[Way], Usage[1]) << "region " << Region << " way " << Way;
      EXPECT_EQ(Reports[Way], Reports[1]) << "region " << Region << " way " << Way;
    }
    EXPECT_GT(Reports[1][0], 0);
    EXPECT_EQ(Reports[1][1] > 0, Region == 40);
    // The one-walk storage leaves a unit whose reading would report to the unit, reading
    // nothing itself; the line unit it reads.
    ClearLog();
    std::array<int32_t, 3> Storage{};
    EXPECT_FALSE(hostsupply::UnitStorageQuick(*S->Get(0), Storage));
    EXPECT_EQ(CountInLog("No faction modifier"), 0);
    ASSERT_TRUE(hostsupply::UnitStorageQuick(*S->Get(1), Storage));
    EXPECT_EQ(Storage[0], S->Get(1)->GetTotalSuppliesStorage(0));
  }
  EXPECT_GT(Modified, 3);
  EXPECT_LT(Modified, Stacks);
  EXPECT_GT(SupplyUnits, 3);
  EXPECT_LT(SupplyUnits, Stacks * 2);
}

// The kept readings against a plain map of the same keys, over several growths of the table:
// keys that differ in one part only (model, faction, theater, including those of no theater
// or no stack, type), keys never added, and the table emptied and filled again.
TEST(UsageReadingsTest, FindsWhatWasAddedAndNothingElse) {
  std::mt19937 Rng(11);
  // The table only compares and mixes the addresses: these are places in a block, 48 bytes
  // apart as small objects on the heap.
  std::vector<char> Block(48 * 43);
  auto At = [&](size_t K) { return &Block[48 * K]; };
  const std::array<const TFaction*, 3> Factions{nullptr, reinterpret_cast<const TFaction*>(At(40)),
                                                reinterpret_cast<const TFaction*>(At(41))};
  using TKey = hostsupply::TUsageReadings::TKey;
  auto KeyOf = [&](uint32_t N) {
    return TKey{reinterpret_cast<const TModel*>(At(N % 40)), Factions[(N / 40) % 3],
                static_cast<int32_t>((N / 120) % 7) - 2, static_cast<int32_t>((N / 840) % 3)};
  };
  hostsupply::TUsageReadings Kept;
  for (int32_t Fill = 0; Fill < 2; ++Fill) {
    std::map<uint32_t, int32_t> Plain;
    for (int32_t K = 0; K < 1500; ++K) {
      const uint32_t N = Rng() % 2520;
      const int32_t Usage = static_cast<int32_t>(Rng() % 1000);
      Kept.Add(KeyOf(N), Usage);
      Plain[N] = Usage;
      if (K % 97 != 0) continue;
      for (uint32_t M = 0; M < 2520; ++M) {
        const int32_t* Got = Kept.Find(KeyOf(M));
        const auto It = Plain.find(M);
        ASSERT_EQ(Got != nullptr, It != Plain.end()) << "fill " << Fill << " key " << M;
        if (Got) EXPECT_EQ(*Got, It->second) << "fill " << Fill << " key " << M;
      }
    }
    EXPECT_EQ(Kept.Size(), Plain.size());
    Kept.Clear();
    EXPECT_EQ(Kept.Size(), 0u);
    for (uint32_t M = 0; M < 2520; M += 7) EXPECT_EQ(Kept.Find(KeyOf(M)), nullptr);
  }
}

// The trace regions reckoned with the land read once a pass against the faction's own
// reckoning, over random maps: land, sea and terrains outside the list (whose reading reports,
// as often either way), any control, two factions sharing one pass's memory of the land, a
// region out of the map in a faction's views, and a second pass after the terrains changed.
TEST_F(SupplyPhasesTest, TraceRegionsWithTheLandReadOnceAPassAnswerAsTheFactionsOwn) {
  std::mt19937 Rng(23);
  auto Pick = [&](uint32_t N) { return static_cast<int32_t>(Rng() % N); };
  const std::array<TFaction*, 2> Fs{North, South};
  constexpr int32_t Outside = 9;
  int32_t Reported = 0, Traced = 0;
  // The reports without their time of day, which may turn between the two reckonings.
  auto Untimed = [this] {
    std::vector<std::string> R = Reports();
    for (std::string& L : R) L.erase(0, std::min(L.find("  "), L.size()));
    return R;
  };
  for (int32_t Trial = 0; Trial < 40; ++Trial) {
    SCOPED_TRACE("trial " + std::to_string(Trial));
    for (int32_t R = 0; R < GetRegionDefs()->Count(); ++R)
      SetTerrain(R, std::array<int32_t, 5>{tPlain, tOpen, tSea, tSea, Outside}[static_cast<size_t>(Pick(Trial % 4 ? 4 : 5))]);
    for (TFaction* F : Fs)
      for (int32_t R = 0; R < GetRegionDefs()->Count(); ++R)
        if (Pick(4)) F->Regions.Fetch(R, true)->Control = 25 * Pick(3);
    // A view of a region the map lacks is passed over.
    if (Trial == 5) North->Regions.Fetch(40, true);
    TLandMemo Memo;
    for (int32_t Pass = 0; Pass < 2; ++Pass) {
      std::array<std::vector<bool>, 2> Own, Quick;
      ClearLog();
      for (size_t K = 0; K < Fs.size(); ++K) {
        Fs[K]->CalcSupplyTraceRegions();
        Own[K] = Fs[K]->TraceRegions;
      }
      const std::vector<std::string> OwnReports = Untimed();
      ClearLog();
      for (size_t K = 0; K < Fs.size(); ++K) {
        Fs[K]->TraceRegions.clear();
        CalcSupplyTraceRegions(*Fs[K], &Memo);
        Quick[K] = Fs[K]->TraceRegions;
      }
      EXPECT_EQ(Untimed(), OwnReports) << "pass " << Pass;
      EXPECT_EQ(Quick, Own) << "pass " << Pass;
      Reported += OwnReports.empty() ? 0 : 1;
      for (const auto& T : Own) Traced += static_cast<int32_t>(std::count(T.begin(), T.end(), true));
      // A new pass, a new memory: the terrains may change between passes.
      Memo = TLandMemo();
      for (int32_t K = Pick(4); K > 0; --K) SetTerrain(Pick(14), Pick(2) ? tPlain : tSea);
    }
  }
  // The maps were varied enough to tell the readings apart.
  EXPECT_GT(Reported, 5);
  EXPECT_GT(Traced, 200);
}

// The quicker usage reading finds the usage modifier's abilities in its own walk: against the
// stack's reading, with the modifier's kind held by an element at its scope or at another,
// by the leader only, by nobody, a stack in a region whose terrain lies outside the list (its
// reading reports as often either way), and one whose leader is chosen by the reading.
TEST_F(SupplyPhasesTest, QuickStackUsageFindsTheModifierAsTheStacksOwn) {
  TModel* Thrifty = AddModel("Thrifty", 0, 4, 50);
  Thrifty->SupplyUsage = 3;
  Give(Thrifty, AddAbility(8, 2, {{0, -40}}), 1);
  TModel* OtherScope = AddModel("Other scope", 0, 4, 50);
  OtherScope->SupplyUsage = 5;
  Give(OtherScope, AddAbility(8, 1, {{0, 30}}), 1);
  TModel* Hungry = AddLeaderModel("Quartermaster", 1, 1, 2);
  Give(Hungry, AddAbility(8, 3, {{0, 60}}), 1);
  AddDef("Thrifty", {{Thrifty->UID, 2}});
  const int32_t ThriftyDef = ListUnitDefs->Count() - 1;
  AddDef("Other scope", {{OtherScope->UID, 2}});
  const int32_t OtherDef = ListUnitDefs->Count() - 1;
  const int32_t HungryDef = AddSingleDef("Quartermaster", Hungry->UID);
  const int32_t Bad = 5;
  GetRegionDefs()->Get(Bad)->SetTerrainType(999);
  struct TCase {
    const char* Name;
    std::vector<int32_t> Defs;
    int32_t Region;
    int32_t Modified;  // whether the modifier leaves 100 (1 not, 0 it does, -1 either)
  };
  const std::vector<TCase> Cases{
      {"element at its scope", {Line, ThriftyDef, Line}, 12, 1},
      {"element at another scope", {OtherDef, Line}, 12, -1},
      {"leader only", {Line, HungryDef, Line}, 12, 1},
      {"leader and element", {ThriftyDef, HungryDef}, 12, 1},
      {"plain leader", {Line, Leader}, 12, 0},
      {"nobody", {Line, Line}, 12, 0},
      {"nobody, terrain outside the list", {Line, Line}, Bad, 0},
      {"leader only, terrain outside the list", {HungryDef, Line}, Bad, 1},
  };
  hostsupply::TUsageReadings Kept;
  for (const TCase& K : Cases)
    for (const int32_t Way : {0, 1, 2}) {
      SCOPED_TRACE(std::string(K.Name) + " way " + std::to_string(Way));
      // A stack of its own for each reading: the first reading of a stack chooses its leader.
      auto Make = [&] {
        TGroup* G = StackOf(North, {}, K.Region);
        for (const int32_t D : K.Defs) NewUnit(G, D, "Unit");
        G->Update(updMove);
        return G;
      };
      TGroup* Own = Make();
      TGroup* Quick = Make();
      for (int32_t T = 0; T < 3; ++T) {
        ClearLog();
        const int32_t Want = Own->GetSupplyUsage(T);
        const int32_t WantReports = CountInLog("too high");
        ClearLog();
        const int32_t Got = Way == 0 ? hostsupply::StackUsage(*Quick, T) : hostsupply::StackUsage(*Quick, T, &Kept);
        EXPECT_EQ(Got, Want) << "type " << T;
        EXPECT_EQ(CountInLog("too high"), WantReports) << "type " << T;
        EXPECT_EQ(K.Region == Bad, WantReports > 0) << "type " << T;
      }
      EXPECT_EQ(Quick->GetLeader() ? Quick->GetLeader()->ModelUID : -1, Own->GetLeader() ? Own->GetLeader()->ModelUID : -1);
      if (K.Modified >= 0) EXPECT_EQ(Own->GetSupplyUsageMod(0) != 100, K.Modified == 1);
    }
}

TEST_F(SupplyPhasesTest, DistancesWithRailStretchWhenRailRunsOutUnlessRecomputed) {
  StrucDefs->Get(sdDepot)->SupplyWant = 30;
  Build(North, 2, sdDepot)->Active = 1;
  Build(North, 4, sdCity);
  North->TextLine[22] = std::to_string(Line) + "|" + std::to_string(Line) + "|" + std::to_string(Line);
  for (int32_t R = 0; R < 14; ++R) North->Regions.Fetch(R, true)->Control = 100;
  World->TurnNumber = World->GetStartTurn() + 4;
  rulRailMove = true;
  // Stocks of 300 cost Round(Sqrt(300) / 5) = 3 rail a pass: rail 3 covers the first pass.
  North->SetRail(3);
  auto Run = [&](int32_t Mode, int32_t Iterations) {
    rulSupply = Mode;
    supNbIter = Iterations;
    C(2)->SetSupplyStock(300);
    C(4)->SetSupplyStock(0);
    North->SupplyStockTotal = North->AmmoStockTotal = North->PowerStockTotal = -1;
    EXPECT_TRUE(Host->MakeSupplyDistribution(World->TurnNumber + 1));
    const TSupplyInfo* E = C(2)->SupplyInfos.Find(4, false);
    return E ? E->Value : -99;
  };
  supMaxDistanceInDays = 1000;
  const int32_t Days = Run(2, 1);
  ASSERT_GT(Days, 0);
  ASSERT_LT(Days, 3000);
  supMaxDistanceInDays = Days;
  EXPECT_EQ(Run(2, 2), Days * 2);
  EXPECT_EQ(C(4)->SupplyFlow[0], 75);  // the second pass found the city out of reach
  EXPECT_EQ(Run(3, 2), Days);
  EXPECT_GT(C(4)->SupplyFlow[0], 75);
}

// A sender computes its path cost toward a target once over the passes of a distribution and
// afterwards only stretches it, unless the rail or river it ran on changes under the third
// supply rule; the costs it computes while it sends come from one search, continued from
// target to target. The distribution tells each search it begins to its hook.
std::map<int32_t, int32_t> SearchesSeen;
void NotePathSearch(int32_t Sender, int32_t /*Target*/) { ++SearchesSeen[Sender]; }

TEST_F(SupplyPhasesTest, EachSenderSearchesOnceForItsPathCostsUnlessItsRailChanges) {
  StrucDefs->Get(sdDepot)->SupplyWant = 30;
  Build(North, 2, sdDepot)->Active = 1;
  Build(North, 4, sdCity);
  Build(North, 5, sdCity);
  North->TextLine[22] = std::to_string(Line) + "|" + std::to_string(Line) + "|" + std::to_string(Line);
  for (int32_t R = 0; R < 14; ++R) North->Regions.Fetch(R, true)->Control = 100;
  World->TurnNumber = World->GetStartTurn() + 4;
  rulRailMove = true;
  North->SetRail(3);  // rail for the first pass only, as above
  supMaxDistanceInDays = 1000;
  struct THook {
    THook() { hostsupply::PathSearchSeen = NotePathSearch; }
    ~THook() { hostsupply::PathSearchSeen = nullptr; }
  } Hook;
  // From the second pass the cities, holding more than six times their want, send too. The
  // depot sends to both cities; the plain readings search for each cost.
  using TSeen = std::map<int32_t, int32_t>;
  const struct {
    int32_t Mode, Iterations;
    bool Plain;
    TSeen Expected;
  } Cases[] = {{2, 1, false, {{2, 1}}},
               {2, 3, false, {{2, 1}, {4, 1}, {5, 1}}},
               {3, 1, false, {{2, 1}}},
               {3, 3, false, {{2, 2}, {4, 1}, {5, 1}}},
               {2, 1, true, {{2, 2}}},
               {3, 3, true, {{2, 4}, {4, 1}, {5, 1}}}};
  for (const auto& K : Cases) {
    SCOPED_TRACE("rule " + std::to_string(K.Mode) + ", passes " + std::to_string(K.Iterations) +
                 (K.Plain ? ", plain" : ""));
    rulSupply = K.Mode;
    supNbIter = K.Iterations;
    hostsupply::PlainReadings = K.Plain;
    C(2)->SetSupplyStock(300);
    C(4)->SetSupplyStock(0);
    C(5)->SetSupplyStock(0);
    North->SupplyStockTotal = North->AmmoStockTotal = North->PowerStockTotal = -1;
    SearchesSeen.clear();
    const bool Ok = Host->MakeSupplyDistribution(World->TurnNumber + 1);
    hostsupply::PlainReadings = false;
    ASSERT_TRUE(Ok);
    EXPECT_EQ(SearchesSeen, K.Expected);
  }
}

TEST_F(SupplyPhasesTest, ResupplyFeedsFromTheRegionAndBlockedRegionsFeedFree) {
  rulSupply = 2;
  Build(North, 2, sdDepot);
  C(2)->SetSupplyStock(100);
  TGroup* Fed = Army(North, 2, {Line});
  SetSupply(Fed, 0);
  TGroup* Blocked = Army(North, 5, {Line});
  SetSupply(Blocked, 0);
  C(5)->BlockState = 1;
  ASSERT_TRUE(Host->CheckAdvResupplyUnits());
  EXPECT_TRUE(Fed->Get(0)->IsSupplied());
  EXPECT_LT(C(2)->SupplyStock, 100);
  EXPECT_TRUE(Blocked->Get(0)->IsSupplied());
  EXPECT_EQ(Blocked->Get(0)->GetTotalCurrentSupplies(0), 0);
}

// A unit pillages when any of its elements' models carries the attribute, in any case; a
// unit of the same first model without it leaves its region alone.
TEST_F(SupplyPhasesTest, AUnitPillagesByAnyOfItsElementsModels) {
  rulSupply = 2;
  TModel* Burner = AddModel("Burner", 0, 4, 50);
  Burner->Family = 23;
  Burner->Attributes = "Raider *FullPillage*";
  AddDef("Mixed", {{LineModel->UID, 1}, {Burner->UID, 1}});
  const int32_t Mixed = ListUnitDefs->Count() - 1;
  TGroup* Quiet = Army(North, 3, {Line});
  TGroup* Raiders = Army(North, 5, {Line, Mixed});
  for (int32_t I = 0; I < Raiders->Count(); ++I)
    if (Raiders->Get(I)->UnitType == Mixed) {
      ASSERT_EQ(Raiders->Get(I)->Get(0)->ModelUID, LineModel->UID);
    }
  // Both fed to the full, so that no hunger sends them foraging.
  for (TGroup* G : {Quiet, Raiders}) SetSupply(G, 10);
  ASSERT_TRUE(Host->CheckAdvResupplyUnits());
  EXPECT_EQ(C(3)->Forage, 0);
  EXPECT_EQ(C(5)->Forage, 1);
}

TEST_F(SupplyPhasesTest, NavalUnitsOfTheTradeSeasCountAsSuppliedOnlyWithOMBHandling) {
  rulSupply = 2;
  TModel* Ship = AddModel("Sloop", 2, 3, 50);
  Ship->Family = 60;
  Ship->SupplyUsage = 2;
  Ship->SupplyStore = 10;
  AddDef("Sloop", {{Ship->UID, 1}});
  const int32_t Sloop = ListUnitDefs->Count() - 1;
  for (int32_t Handling : {0, 1}) {
    OMBHandling = Handling;
    TGroup* G = Army(North, 13, {Sloop});
    SetSupply(G, 0);
    Host->OMBRegions = {13};
    ASSERT_TRUE(Host->CheckAdvResupplyUnits());
    if (Handling == 1) {
      ASSERT_GT(G->Count(), 0);
      EXPECT_TRUE(G->Get(0)->IsSupplied());
    } else {
      bool Alive = false;
      for (int32_t I = 0; I < North->Groups.Count(); ++I) Alive = Alive || North->Groups.Get(I) == G;
      if (Alive) {
        EXPECT_FALSE(G->Get(0)->IsSupplied());
      }
    }
  }
}

TEST_F(SupplyPhasesTest, AGroupWhoseLastUnitDiesOfWantDisappearsWithItsMessage) {
  rulSupply = 2;
  LineModel->SupHitPen = 100;
  TGroup* G = Army(North, 9, {Line});
  SetSupply(G, 0);
  for (const auto& E : *G->Get(0)) E->Hits = 1;
  const std::string Name = G->GetName();
  const int32_t Before = North->Groups.Count();
  ASSERT_TRUE(Host->CheckAdvResupplyUnits());
  EXPECT_EQ(North->Groups.Count(), Before - 1);
  EXPECT_GE(North->Events.Count(), 1);
}

TEST_F(SupplyPhasesTest, SimpleSupplyFromZeroCapacityMarksForaging) {
  rulSupply = 1;
  TGroup* G = Army(North, 3, {Line});
  SetSupply(G, 0);
  TRegion* V = North->Regions.Fetch(3, true);
  V->SupplyLevelStruc = 0;
  V->SupplyLevelCiv = 5;
  // The cached values stand as renewed: no renewal runs here.
  ASSERT_TRUE(Host->CheckUnitsSupply());
  EXPECT_TRUE(G->Get(0)->Foraging);
  EXPECT_TRUE(G->Get(0)->IsSupplied());
  // Passes go on while the unit still needs something and the region can pay.
  EXPECT_LT(V->SupplyLevelCiv, 5);
}

TEST_F(SupplyPhasesTest, HarshWeatherSparesTheShelteredAndLoneLeaders) {
  SetTerrain(6, tHarsh);
  SetTerrain(7, tHarsh);
  TGroup* Exposed = Army(South, 6, {Line});
  SetSupply(Exposed, 0);
  TGroup* Lone = Army(South, 6, {Leader});
  Exposed->Name = "Exposed";
  Exposed->PlayerName.clear();
  Lone->Name = "Lone";
  Lone->PlayerName.clear();
  const int32_t Hits = Exposed->Get(0)->Get(0)->Hits + Exposed->Get(0)->Get(1)->Hits;
  // The owner's own stack at control 50 shelters even without city, depot or fort.
  Build(North, 7, sdCity);
  North->Regions.Fetch(7, true)->Control = 60;
  World->RegionCmns->Update(7, 16);
  TGroup* Home = Army(North, 7, {Line});
  ASSERT_TRUE(Host->CheckHarshnessDamage());
  // Supply and cohesion may absorb hits: the messages say who was struck.
  auto Struck = [](TFaction* F, TGroup* G) {
    for (int32_t I = 0; I < F->Events.Count(); ++I)
      if (F->Events.Get(I)->SubType == 79 && F->Events.Get(I)->Name() == G->GetName()) return true;
    return false;
  };
  EXPECT_TRUE(Struck(South, Exposed));
  EXPECT_LE(Exposed->Get(0)->Get(0)->Hits + Exposed->Get(0)->Get(1)->Hits, Hits);
  EXPECT_FALSE(Struck(South, Lone));
  EXPECT_EQ(Lone->Get(0)->Get(0)->Hits, 1);
  EXPECT_FALSE(Struck(North, Home));
  EXPECT_EQ(Home->Get(0)->Get(0)->Hits, 4);
}

TEST_F(SupplyPhasesTest, HarshnessAboveTwoHurtsAsTwo) {
  SetTerrain(6, tHarsh);
  for (int32_t Harsh : {1, 2, 3, 4}) {
    TerrainDefs->Get(tHarsh)->Harshness[0] = Harsh;
    South->Events.Clear();
    TGroup* G = Army(South, 6, {Line});
    SetSupply(G, 0);
    ASSERT_TRUE(Host->CheckHarshnessDamage());
    // Two elements, 1 each at harshness 1, else 2; the weather message carries the damage.
    int32_t Damage = -1;
    for (int32_t I = 0; I < South->Events.Count(); ++I)
      if (South->Events.Get(I)->SubType == 79 && South->Events.Get(I)->Name() == G->GetName())
        Damage = South->Events.Get(I)->Value2;
    EXPECT_EQ(Damage, Harsh == 1 ? 2 : 4) << Harsh;
    TGroup* Dead = G;
    South->KillGroup(Dead, false);
  }
}

TEST_F(SupplyPhasesTest, HardenedAttritionOneSkipsComputerFactions) {
  HardAttrition = 1;
  North->AILevel = 0;
  South->AILevel = 2;
  Army(North, 3, {Line});
  Army(South, 8, {Line});
  ASSERT_TRUE(Host->ApplyHardenedAttrition());
  // Its start, its end and North's line.
  EXPECT_EQ(HostLog->Count("Apply Hardened Attrition"), 3);
  EXPECT_EQ(HostLog->Count("South"), 0);
  HardAttrition = 0;
}

TEST_F(SupplyPhasesTest, SimpleRecoveryRepairsOnlyTheKindOfItsStructure) {
  rulSupply = 1;
  TStrucDef* Depot = StrucDefs->Get(sdDepot);
  Depot->RecoverRate = 50;
  Depot->RecovKind = 2;
  Build(North, 2, sdDepot);
  TGroup* G = Army(North, 2, {Line});
  G->Get(0)->Get(0)->Hits = 1;
  TRegion* V = North->Regions.Fetch(2, true);
  V->SupplyLevelStruc = 10;
  V->SupplyLevelCiv = 0;
  ASSERT_TRUE(Host->SimpleRecoverHits());
  EXPECT_EQ(G->Get(0)->Get(0)->Hits, 1);
  Depot->RecovKind = 0;
  V->SupplyLevelStruc = 0;
  ASSERT_TRUE(Host->SimpleRecoverHits());
  EXPECT_EQ(G->Get(0)->Get(0)->Hits, 1);  // no supply, no recovery
  V->SupplyLevelStruc = 10;
  ASSERT_TRUE(Host->SimpleRecoverHits());
  EXPECT_EQ(G->Get(0)->Get(0)->Hits, 3);
}

TEST_F(SupplyPhasesTest, NewUnitsArePaidAndFilledUnderBothAdvancedModes) {
  for (int32_t Mode : {2, 3}) {
    rulSupply = Mode;
    TGroup* G = Army(North, 4, {Line});
    TUnit* U = G->Get(0);
    U->Supplied = 1;
    U->PaymentPending = 1;
    for (const auto& E : *U) {
      E->UnderConstruction = 1;
      E->Hits = 1;
    }
    ASSERT_TRUE(Host->AdvancedRecoverHits());
    EXPECT_EQ(U->PaymentPending, 0) << Mode;
    EXPECT_GT(U->Get(1)->Hits, 1) << Mode;
  }
}

TEST_F(SupplyPhasesTest, ShipsWithoutReplacementsRecoverWithEmptyStocks) {
  rulSupply = 2;
  rulShipsUseRepl = false;
  TModel* Ship = AddModel("Brig", 2, 10, 50);
  Ship->Family = 60;
  Ship->Cost[astMoney] = 100;
  AddDef("Brig", {{Ship->UID, 1}});
  const int32_t Brig = ListUnitDefs->Count() - 1;
  StrucDefs->Get(sdDepot)->RecoverRate = 50;
  StrucDefs->Get(sdDepot)->RecovKind = 2;
  Build(North, 5, sdDepot);
  TGroup* G = Army(North, 5, {Brig});
  G->Get(0)->Supplied = 1;
  G->Get(0)->Get(0)->Hits = 2;
  North->SetMoney(0);
  ASSERT_TRUE(Host->AdvancedRecoverHits());
  EXPECT_GT(G->Get(0)->Get(0)->Hits, 2);
  EXPECT_EQ(North->GetMoney(), 0);
}

}  // namespace
