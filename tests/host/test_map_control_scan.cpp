// The region control pass reads the stacks' siege and enemy tests once a region, and the
// factions' alliances once a pass: the lists it reads them from, checked against the plain
// per-faction queries, and the whole pass against the plain reading of every view, over random
// regions of four factions at war, at peace and allied, with passive, inside, naval, support
// and lone-leader stacks.
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "regions/URegionStackScan.h"
#include "tests/forces/orders_fixture.h"
#include "tests/host/mapphases_fixture.h"

namespace {

using namespace forcestest;

class ControlScanTest : public TOrdersTest {
protected:
  void SetUp() override {
    TOrdersTest::SetUp();
    Factions = {North, South, AddRuleFaction(9, "East"), AddRuleFaction(10, "West")};
    for (TFaction* F : Factions) {
      F->Owner = World->Factions.get();
      World->Relations.AddColumn(F->UID, RelationUnset);
    }
    Line = AddTroopDef("Line", 3, 2);
    Models->Get(Models->Count() - 1)->Patrol = 5;
    Supply = AddTroopDef("Wagons", 5, 1, 72);
    Leader = AddSingleDef("General", AddLeaderModel("General", 2, 1, 3)->UID);
    Ships = AddSingleDef("Frigate", AddModel("Frigate", 2, 4, 50)->UID);
    HostLog = std::make_unique<hosttest::THostLogFile>(P("log1.txt"));
    Game = std::make_unique<hosttest::TWorldGame>(*World);
    Host = std::make_unique<THost>(*Game);
  }
  void TearDown() override {
    Host.reset();
    Game.reset();
    HostLog.reset();
    TOrdersTest::TearDown();
  }

  // Stacks of random factions, postures and units over the row (region 13 is sea), and views
  // of random regions; the relations drawn among war, none, peace and alliance.
  void Populate(std::mt19937& Rng) {
    const int32_t Relations[] = {-50, -1, 0, 1, 50, RelationUnset};
    for (size_t A = 0; A < Factions.size(); ++A)
      for (size_t B = A + 1; B < Factions.size(); ++B)
        World->Relations.SetValueByKeys(Relations[Rng() % 6], Factions[A]->UID, Factions[B]->UID);
    const int32_t Defs[] = {Line, Supply, Leader, Ships};
    const int32_t Stacks = 10 + static_cast<int32_t>(Rng() % 30);
    for (int32_t S = 0; S < Stacks; ++S) {
      TFaction* F = Factions[Rng() % Factions.size()];
      // Few regions, so that most hold several stacks of one or more factions.
      const int32_t Region = Rng() % 5 == 0 ? 13 : static_cast<int32_t>(Rng() % 4);
      TGroup* G = nullptr;
      switch (Rng() % 4) {
        case 0: G = StackIn(F, Region, {Defs[Rng() % 4]}); break;
        case 1: G = StackIn(F, Region, {Defs[Rng() % 4], Defs[Rng() % 4]}); break;
        case 2: G = StackIn(F, Region, {Line, Leader}); break;
        default: G = StackIn(F, Region, {Supply, Leader}); break;
      }
      G->SetPosture(static_cast<int32_t>(Rng() % 3));
      G->InCS = Rng() % 4 == 0 ? 1 : 0;
    }
    for (TFaction* F : Factions)
      for (int32_t R : {0, 1, 2, 3, 13})
        if (Rng() % 2 == 0) F->Regions.Fetch(R, true)->Control = static_cast<int32_t>(Rng() % 101);
    for (int32_t R = 0; R < World->RegionCmns->Count(); ++R) World->RegionCmns->Update(R, 16);
  }

  // Every view's control and the control it had before the pass, by faction and region.
  std::map<std::pair<int32_t, int32_t>, std::pair<int32_t, int32_t>> Views() const {
    std::map<std::pair<int32_t, int32_t>, std::pair<int32_t, int32_t>> M;
    for (TFaction* F : Factions)
      for (int32_t R = 0; R < World->RegionCmns->Count(); ++R)
        if (TRegion* V = F->Regions.Find(R)) M[{F->UID, R}] = {V->Control, V->PrevControl};
    return M;
  }
  void SetViews(const std::map<std::pair<int32_t, int32_t>, std::pair<int32_t, int32_t>>& M) {
    for (TFaction* F : Factions)
      for (int32_t R = 0; R < World->RegionCmns->Count(); ++R)
        if (TRegion* V = F->Regions.Find(R)) {
          const auto It = M.find({F->UID, R});
          V->Control = It == M.end() ? 0 : It->second.first;
          V->PrevControl = It == M.end() ? 0 : It->second.second;
        }
  }

  std::vector<TFaction*> Factions;
  int32_t Line = -1, Supply = -1, Leader = -1, Ships = -1;
  std::unique_ptr<hosttest::THostLogFile> HostLog;
  std::unique_ptr<hosttest::TWorldGame> Game;
  std::unique_ptr<THost> Host;
};

// The control pass as it read the stacks once for each faction with a view (its log left out).
void PlainControl(TWorld& W) {
  TRegionCmns* Cmns = W.RegionCmns.get();
  const TRegionDefs* Map = GetRegionDefs();
  for (int32_t R = 0; R < Cmns->Count() && R < Map->Count(); ++R) {
    TRegionCmn* C = Cmns->Get(R);
    if (C->Groups.empty() || !Map->IsLand(R)) continue;
    for (int32_t FI = 0; FI < W.Factions->Count(); ++FI) {
      TFaction* F = W.Factions->Get(FI);
      TRegion* V = F->Regions.Find(R);
      if (!V) continue;
      V->PrevControl = V->Control;
      int32_t Control = V->Control;
      bool Floor = true;
      if (Control > 0 && V->IsBesieged(false)) {
        int32_t N = Cmns->GetPatrolValue(R, F->UID, true) * 10;
        while (N > 0) {
          Control = std::max(Control - Dice(3), 0);
          N -= 100;
        }
        const int32_t Loss = V->PrevControl - Control;
        V->SetControl(Control);
        if (Loss > 0) {
          TUnit* U = Cmns->GetRandomEnemyUnit(0, R, F->UID, true, true);
          TFaction* Gainer = U ? U->GetFaction() : nullptr;
          if (!Gainer)
            Floor = false;
          else if (TRegion* GV = Gainer->Regions.Fetch(R, true))
            GV->SetControl(std::min(100, GV->Control + Loss));
        }
      } else if (V->HasLandGroup() && Cmns->GetEnemyGroupsNb(0, F->UID, R, 181, false) == 0 &&
                 V->GetAlliedControl() < 100) {
        int32_t N = Cmns->GetPatrolValue(R, F->UID, false) * 10;
        while (N > 0) {
          Control = std::max(ctlContested, Control + Dice(3));
          N -= 100;
        }
        V->SetControl(std::min(Control, 100));
      }
      if (Floor && V->Control < ctlContested && V->HasLandGroupInside()) V->SetControl(ctlContested);
    }
  }
}

// One random world a seed, each from nothing.
class ControlScanSeeds : public ControlScanTest, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(ControlScanSeeds, TheListsAnswerAsThePlainQueriesOfEveryViewAndFaction) {
  const uint32_t Seed = GetParam();
  std::mt19937 Rng(Seed);
  Populate(Rng);
  TRegionCmns& Cmns = *World->RegionCmns;
  int32_t Besieged = 0, Sieges = 0;
  for (int32_t R : {0, 1, 2, 3, 13}) {
    const TRegionCmn& C = *Cmns.Get(R);
    std::vector<TFaction*> WithUnits;
    regionscan::ListFactionsWithUnits(Cmns, 0, R, 181, WithUnits);
    std::vector<int32_t> Besiegers;
    bool Listed = false;
    regionscan::ListBesiegers(C, R, Besiegers, Listed);
    // Every stack was updated on creation: its kind is known.
    ASSERT_TRUE(Listed) << "region " << R;
    for (TFaction* F : Factions) {
      const bool NoEnemy = Cmns.GetEnemyGroupsNb(0, F->UID, R, 181, false) == 0;
      bool NoneAtWar = true;
      for (const TFaction* X : WithUnits) NoneAtWar = NoneAtWar && !X->IsEnemyUID(F->UID);
      EXPECT_EQ(NoneAtWar, NoEnemy) << "region " << R << " faction " << F->UID;
      TRegion* V = F->Regions.Find(R);
      if (!V) continue;
      bool Known = false;
      const bool Among = regionscan::IsBesiegedAmong(*V, Besiegers, Known);
      const bool Plain = V->IsBesieged(false);
      ASSERT_TRUE(Known);
      EXPECT_EQ(Among, Plain) << "region " << R << " faction " << F->UID;
      ++Sieges;
      Besieged += Plain;
    }
  }
  RecordProperty("besieged", std::to_string(Besieged) + " of " + std::to_string(Sieges));
}

TEST_P(ControlScanSeeds, ThePassLeavesEveryViewAsThePlainReadingDoes) {
  std::mt19937 Rng(GetParam());
  Populate(Rng);
  // Forts here and there, for the stacks inside them.
  for (int32_t R : {1, 3})
    if (Rng() % 2 == 0) Build(Factions[Rng() % Factions.size()], R, sdFort);
  const auto Before = Views();
  const uint32_t Seed = RandSeed;
  PlainControl(*World);
  const auto Plain = Views();
  const uint32_t PlainSeed = RandSeed;
  SetViews(Before);
  RandSeed = Seed;
  Host->Day = 5;
  World->Host.Day = 5;
  ASSERT_TRUE(Host->ChangeControl());
  EXPECT_EQ(RandSeed, PlainSeed);
  EXPECT_EQ(Views(), Plain);
  int32_t Changed = 0;
  for (const auto& [Key, Value] : Plain) Changed += Value.first != Before.at(Key).first;
  RecordProperty("changed", Changed);
}

INSTANTIATE_TEST_SUITE_P(Seeds, ControlScanSeeds, ::testing::Range(1u, 61u));

TEST_F(ControlScanTest, AStackOfKindNotWorkedOutLeavesTheAnswerToThePlainQuery) {
  // Working a kind out forgets the units' sub-types: the lists leave that to IsBesieged, which
  // reaches the stack or not as it always did.
  World->Relations.SetValueByKeys(-50, North->UID, South->UID);
  TGroup* Own = StackIn(North, 2, {Line});
  TGroup* Enemy = StackIn(South, 2, {Line});
  North->Regions.Fetch(2, true)->Control = 40;
  World->RegionCmns->Update(2, 16);
  const TRegionCmn& C = *World->RegionCmns->Get(2);
  TRegion* V = North->Regions.Find(2);
  ASSERT_NE(V, nullptr);
  std::vector<int32_t> Besiegers;
  bool Listed = false;
  Own->SetPosture(2);  // the stack keeps no siege off: the enemy lays it
  regionscan::ListBesiegers(C, 2, Besiegers, Listed);
  ASSERT_TRUE(Listed);
  EXPECT_EQ(Besiegers, std::vector<int32_t>{South->UID});
  bool Known = false;
  EXPECT_TRUE(regionscan::IsBesiegedAmong(*V, Besiegers, Known));
  EXPECT_TRUE(Known);
  EXPECT_TRUE(V->IsBesieged(false));

  struct TCase {
    const char* Name;
    TGroup* Stack;
    bool ListKnown, ViewKnown;
  };
  for (const TCase& K : {TCase{"the enemy's", Enemy, false, true}, TCase{"the view's own", Own, false, false}}) {
    K.Stack->KindCache = -1;
    regionscan::ListBesiegers(C, 2, Besiegers, Listed);
    EXPECT_EQ(Listed, K.ListKnown) << K.Name;
    EXPECT_TRUE(Besiegers.empty() || Listed) << K.Name;
    EXPECT_EQ(K.Stack->KindCache, -1) << K.Name;
    regionscan::IsBesiegedAmong(*V, {South->UID}, Known);
    EXPECT_EQ(Known, K.ViewKnown) << K.Name;
    EXPECT_EQ(K.Stack->KindCache, -1) << K.Name;
    K.Stack->GetKind();
  }
}

}  // namespace
