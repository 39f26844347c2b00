// One action of the battle day around the exchange: an element whose group has no target
// spends its action, and a helpless supply unit is captured by scripted rolls into a new
// passive group of the capturing faction, its own group destroyed when it was the last unit.
#include <algorithm>
#include <array>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "battle/UPositionBag.h"
#include "battleday_fixture.h"
#include "core/URandomBag.h"
#include "core/USettings.h"
#include "database/UModel.h"
#include "tests/support/RandomScript.h"

namespace battletest {
namespace {

class TActionEngine : public TBattleEngine {
public:
  using TBattleEngine::TBattleEngine;
  std::function<void(TSubUnit*)> Before;

protected:
  void MakeAction(int32_t Index, int32_t Range) override {
    if (Before) Before(RoundSubList()[static_cast<size_t>(Index)]);
    TBattleEngine::MakeAction(Index, Range);
  }
};

class ActionTest : public TBattleDayTest {
protected:
  void SetUp() override {
    TBattleDayTest::SetUp();
    Wagon = AddModel("Supply Wagon", 0, 4, 20);
    Wagon->IsSupport = true;
    Wagon->CapturePerc = 30;
    Wagon->OffFire = Wagon->DefFire = 0;
    Wagon->Assault = 0;
    Wagon->ROF = 0;
    AddDef("Wagon train", {{Wagon->UID, 1}});
    WagonDef = ListUnitDefs->Count() - 1;
  }

  // Both fighting models fire and assault with these values at quality 6; Hits, when given,
  // is their elements' hits.
  void ArmModels(int32_t Fire, int32_t Assault, int32_t Hits = -1) {
    for (int32_t M : {0, 1}) {
      Models->Get(M)->OffFire = Models->Get(M)->DefFire = Fire;
      Models->Get(M)->Assault = Assault;
      Models->Get(M)->TQ = 6;
      if (Hits >= 0) Models->Get(M)->Hits = Hits;
    }
  }
  TModel* Wagon = nullptr;
  int32_t WagonDef = -1;

  // A day of real exchanges between a stack of North and one of South (unit definitions as
  // given, WagonDef among them), fought by the engine with the given slower ways.
  struct TRun {
    std::vector<std::array<int32_t, 3>> Acts;  // element UID, round, range
    std::vector<std::pair<int32_t, int32_t>> Draws;
    std::vector<std::string> Log;
    int32_t Hits = 0;
    bool operator==(const TRun&) const = default;
  };
  struct TDay {
    std::initializer_list<int32_t> NorthDefs, SouthDefs;
    bool Rebuild = false, PlainTargets = false;
    // The acting group loses its target at this action (0: never): its units spend actions
    // without an exchange until the next round gives it one again.
    int32_t IdleAt = 0;
  };
  TRun FightDay(const TDay& Day) {
    RandSeed = 4711;
    ResetGameUIDs();
    ClearBattleLog();
    TGroup* A = Place(North, Day.NorthDefs, Region, 0);
    TGroup* B = Place(South, Day.SouthDefs, Region, 1);
    North->BattleSummary.Reset();
    South->BattleSummary.Reset();
    TActionEngine Engine(*World);
    Engine.RebuildAttackerBag = Day.Rebuild;
    Engine.PlainTargetWeights = Day.PlainTargets;
    TRun Run;
    int32_t Count = 0;
    Engine.Before = [&](TSubUnit* E) {
      Run.Acts.push_back({E->UID, Engine.Round(), Engine.Range()});
      if (++Count == Day.IdleAt) E->GetGroup()->TargetFactionUID = -1;
    };
    qortest::TRandomScript Script;
    std::vector<TFaction*> InBattle;
    EXPECT_TRUE(Engine.CheckBattles(Region, 1, InBattle));
    Run.Draws = Script.Draws;
    Run.Log = BattleLines();
    Run.Hits = North->BattleSummary.FireHitsDone + North->BattleSummary.AssaultHitsDone +
               South->BattleSummary.FireHitsDone + South->BattleSummary.AssaultHitsDone;
    for (TGroup* G : {A, B})
      if (North->GetGroupByUID(G->UID, true) || South->GetGroupByUID(G->UID, true)) {
        TGroup* X = G;
        G->GetFaction()->KillGroup(X, false);
      }
    return Run;
  }
};

TEST_F(ActionTest, AnElementWhoseGroupHasNoTargetSpendsItsAction) {
  TGroup* A = Place(North, {0}, Region, 0);
  Place(South, {0}, Region, 1);
  TActionEngine Engine(*World);
  int32_t Idle = 0;
  Engine.Before = [&](TSubUnit* E) {
    if (E->GetGroup() != A) return;
    A->TargetFactionUID = -1;
    ++Idle;
  };
  std::vector<TFaction*> InBattle;
  ASSERT_TRUE(Engine.CheckBattles(Region, 1, InBattle));
  ASSERT_GT(Idle, 0);
  // Every idle action was counted, none went on to a target.
  for (int32_t U = 0; U < A->Count(); ++U) EXPECT_EQ(A->Get(U)->TargetUID, -1);
  EXPECT_EQ(North->BattleSummary.FireHitsDone + North->BattleSummary.AssaultHitsDone, 0);
}

TEST_F(ActionTest, AWagonTrainIsCapturedIntoANewPassiveGroup) {
  TGroup* A = Place(North, {0}, Region, 0);
  A->Entrenchment = 3;
  TGroup* W = Place(South, {WagonDef}, Region, 1);
  const int32_t WagonUnit = W->Get(0)->UID;
  W->Get(0)->FixType = 1;  // the train cannot break off
  TActionEngine Engine(*World);
  std::vector<TFaction*> InBattle;
  Engine.CheckBattles(Region, 1, InBattle);
  // The wagon train changed side: a new passive group of North holds it.
  TGroup* Taker = nullptr;
  for (const auto& G : North->Groups)
    if (G->GetUnitByUID(WagonUnit, true)) Taker = G.get();
  ASSERT_NE(Taker, nullptr);
  EXPECT_NE(Taker, A);
  EXPECT_EQ(Taker->Posture, 2);
  EXPECT_EQ(Taker->Entrenchment, 3);
  EXPECT_EQ(North->BattleSummary.CapturedOwn, 1);
  EXPECT_EQ(South->BattleSummary.CapturedOpp, 1);
  EXPECT_EQ(BattleCount("captured"), 1);
  EXPECT_EQ(South->Groups.Count(), 0);
  EXPECT_EQ(BattleCount("has been destroyed"), 1);
}

// A kept target is resolved in the first stack of the region that holds a unit of its UID, also
// when the stack it was checked in comes later: here an earlier stack holds a unit of the same
// UID, and the attacker's actions go to that one.
TEST_F(ActionTest, AKeptTargetIsResolvedInTheFirstStackHoldingItsUID) {
  TGroup* Decoy = Place(South, {0}, Region, 1);
  TGroup* A = Place(North, {0, 0, 0, 0}, Region, 0);  // strong enough not to break off
  TGroup* Held = Place(South, {0}, Region, 1);
  Decoy->Name = "Decoy";
  Held->Name = "Held";
  const std::vector<TGroup*>& Order = Cmns().Get(Region)->Groups;
  ASSERT_LT(std::find(Order.begin(), Order.end(), Decoy), std::find(Order.begin(), Order.end(), Held));
  const int32_t Shared = Held->Get(0)->UID;
  Decoy->Get(0)->UID = Shared;
  const int32_t DecoyUID = Decoy->UID;
  TActionEngine Engine(*World);
  int32_t Acted = 0;
  Engine.Before = [&](TSubUnit* E) {
    if (E->GetGroup() != A) return;
    A->TargetFactionUID = South->UID;
    A->TargetGroupUID = Held->UID;
    E->GetUnit()->SetTargetUID(Shared);
    ++Acted;
  };
  std::vector<TFaction*> InBattle;
  ASSERT_TRUE(Engine.CheckBattles(Region, 1, InBattle));
  ASSERT_GT(Acted, 0);
  int32_t AtDecoy = 0, AtHeld = 0;
  for (const std::string& L : BattleLines()) {
    if (L.find("Target unit is:") == std::string::npos) continue;
    AtDecoy += L.find("\\Decoy\\") != std::string::npos ? 1 : 0;
    AtHeld += L.find("\\Held\\") != std::string::npos ? 1 : 0;
  }
  EXPECT_GT(AtDecoy, 0);
  // The held stack is reached only once the decoy's unit is gone.
  if (South->GetGroupByUID(DecoyUID, true)) { EXPECT_EQ(AtHeld, 0); }
}

// The target draw weighs the target stack's units by position and matches the bag of unit UIDs
// it stands for: every entry of the bag answers the same unit, and a draw takes the same
// random number.
TEST_F(ActionTest, TheTargetDrawMatchesTheBagOfUnitUIDs) {
  Models->Get(0)->CbtSignature = 130;
  Wagon->CbtSignature = 60;
  const auto ExpectSameDraw = [](const TGroup& G, const char* Case) {
    std::vector<int32_t> Copies{7, 7, 7};  // left from an earlier draw
    TPositionBag Kept;
    const bool Combat = WeighTargetUnits(G, Copies);
    Kept.Assign(Copies);
    TRandomBag Bag;
    FillTargetBag(G, Bag);
    bool AnyCombat = false;
    for (int32_t I = 0; I < G.Count(); ++I) AnyCombat = AnyCombat || G.Get(I)->IsCombatUnit();
    EXPECT_EQ(Combat, AnyCombat) << Case;
    ASSERT_EQ(Kept.Count(), G.Count()) << Case;
    ASSERT_EQ(Kept.Total(), Bag.Count()) << Case;
    for (int32_t K = 0; K < Bag.Count(); ++K)
      ASSERT_EQ(G.Get(Kept.PositionOf(K))->UID, Bag.Entries[static_cast<size_t>(K)]) << Case << " entry " << K;
    if (Bag.Count() == 0) {
      EXPECT_EQ(Kept.Draw(false), -1) << Case;
      return;
    }
    for (const uint32_t Seed : {1u, 2024u, 77777u}) {
      RandSeed = Seed;
      const int32_t FromBag = Bag.Draw(false, false);
      const uint32_t After = RandSeed;
      RandSeed = Seed;
      EXPECT_EQ(G.Get(Kept.Draw(false))->UID, FromBag) << Case;
      EXPECT_EQ(RandSeed, After) << Case;
    }
  };
  struct TCase {
    const char* Name;
    int32_t Units, WagonEvery;  // every WagonEvery-th unit a wagon train (0: none)
    int32_t MaxHits;            // element hits drawn in 0 .. MaxHits (-1: as filled)
    // Every MixEvery-th line unit has its last element made a wagon (0: none); with Family11,
    // of a model of family 11, which leaves its unit out of the combat units.
    int32_t MixEvery = 0;
    bool Family11 = false;
  };
  const TCase Cases[] = {
      {"line units as filled", 5, 0, -1},
      {"line units and wagons, some at cadre level", 40, 3, 6},
      {"wagons only: every unit alike", 6, 1, 4},
      {"line units at cadre level: weight 1 each", 4, 0, 0},
      {"heavy units: weight at most 256", 9, 4, 900},
      {"one unit", 1, 0, 3},
      {"line units with a wagon among their elements", 12, 0, 50, 2},
      {"line units with an element of family 11", 12, 0, 50, 3, true},
  };
  for (const TCase& C : Cases) {
    TGroup* G = Place(South, {C.WagonEvery == 1 ? WagonDef : 0}, Region, 1);
    for (int32_t U = 1; U < C.Units; ++U)
      ASSERT_NE(NewUnit(G, C.WagonEvery > 0 && U % C.WagonEvery == 0 ? WagonDef : 0, "Unit"), nullptr);
    if (C.MaxHits >= 0)
      for (int32_t U = 0; U < G->Count(); ++U)
        for (int32_t E = 0; E < G->Get(U)->Count(); ++E) G->Get(U)->Get(E)->Hits = Random(C.MaxHits + 1);
    const int32_t WagonFamily = Wagon->Family;
    if (C.Family11) Wagon->Family = 11;
    if (C.MixEvery > 0)
      for (int32_t U = 0; U < G->Count(); U += C.MixEvery)
        if (TUnit* X = G->Get(U); X->Count() > 1) X->Get(X->Count() - 1)->ModelUID = Wagon->UID;
    ExpectSameDraw(*G, C.Name);
    Wagon->Family = WagonFamily;
  }
  // A stack without units draws nothing.
  TGroup* Empty = Place(South, {0}, Region, 1);
  Empty->RemoveAndFreeUnit(Empty->Get(0));
  ExpectSameDraw(*Empty, "no unit");
}

// A line appended value by value is the line the battle log writes from the same values,
// whatever their kinds and lengths (paths written as the platform writes them, numbers first),
// the kept line starting afresh every time.
TEST_F(ActionTest, ALineOfValuesIsTheBattleLogsLine) {
  TBattleEngine Engine(*World);
  ClearBattleLog();
  const std::string Long(40, 'x');
  const std::string Path = "\\Games\\Save\\turn.hst";
  Engine.BattleLine("Picked:", std::string("NOR"), Long, 1234, Long + "!", "open fire");
  Engine.BattleLog({"Picked:", std::string("NOR"), Long, 1234, Long + "!", "open fire"});
  Engine.BattleLine("");
  Engine.BattleLog({""});
  Engine.BattleLine("To hit", 2.5, 'c', true, -7L, 42u, Long, -1234567890123LL, 18446744073709551615ull, 0.1f);
  Engine.BattleLog({"To hit", 2.5, 'c', true, -7L, 42u, Long, -1234567890123LL, 18446744073709551615ull, 0.1f});
  Engine.BattleLine("one");
  Engine.BattleLog({"one"});
  Engine.BattleLine(Path, "in", Path, "\\\\host", -5);
  Engine.BattleLog({Path, "in", Path, "\\\\host", -5});
  Engine.BattleLine(-3, Long);
  Engine.BattleLog({-3, Long});
  const std::vector<std::string> L = BattleLines();
  ASSERT_EQ(L.size(), 12u);
  for (size_t I = 0; I < L.size(); I += 2) EXPECT_EQ(L[I], L[I + 1]) << "line " << I;
  EXPECT_NE(L[0].find(Long + "!"), std::string::npos);
  EXPECT_EQ(L[8].find("\\Games"), std::string::npos);
}

TEST_F(ActionTest, AWholeDayBalancesItsBooksAndRepeatsItself) {
  // Two hostile brigades fight a whole day of real exchanges, twice from the same seed.
  std::vector<std::string> Logs[2];
  ArmModels(25, 8);
  for (int32_t Run = 0; Run < 2; ++Run) {
    RandSeed = 777;
    ClearBattleLog();
    TGroup* A = Place(North, {0}, Region, 0);
    TGroup* B = Place(South, {0}, Region, 1);
    North->BattleSummary.Reset();
    South->BattleSummary.Reset();
    TBattleEngine Engine(*World);
    std::vector<TFaction*> InBattle;
    ASSERT_TRUE(Engine.CheckBattles(Region, 1, InBattle));
    const TBattleSummary& N = North->BattleSummary;
    const TBattleSummary& S = South->BattleSummary;
    EXPECT_GT(N.FireHitsDone + N.AssaultHitsDone + S.FireHitsDone + S.AssaultHitsDone, 0);
    EXPECT_EQ(N.FireHitsDone, S.FireHitsTaken);
    EXPECT_EQ(S.FireHitsDone, N.FireHitsTaken);
    EXPECT_EQ(N.AssaultHitsDone, S.AssaultHitsTaken);
    EXPECT_EQ(S.AssaultHitsDone, N.AssaultHitsTaken);
    EXPECT_EQ(N.MenKilled, S.MenLost);
    EXPECT_EQ(S.MenKilled, N.MenLost);
    EXPECT_GT(BattleCount("*** Start of action #"), 0);
    Logs[Run] = BattleLines();
    for (TGroup* G : {A, B})
      if (North->GetGroupByUID(G->UID, true) || South->GetGroupByUID(G->UID, true)) {
        TGroup* X = G;
        G->GetFaction()->KillGroup(X, false);
      }
  }
  // Group and unit numbers differ between the runs; the fighting does not.
  const auto Count = [](const std::vector<std::string>& L, const std::string& T) {
    return std::count_if(L.begin(), L.end(), [&](const std::string& X) { return X.find(T) != std::string::npos; });
  };
  EXPECT_EQ(Logs[0].size(), Logs[1].size());
  EXPECT_EQ(Count(Logs[0], "scoring a hit"), Count(Logs[1], "scoring a hit"));
}

// An exchange finds the log entries its flags go to through the log's index; a walk of the
// side's entries for every one must give the same books: every unit's flag sums and counts in
// both factions' logs, and the same battle log.
TEST_F(ActionTest, IndexedFlagEntriesGiveTheRecordsOfAWalkPerFlag) {
  ArmModels(25, 8);
  struct TFlags {
    int32_t Faction, Side, UnitUID, Round;
    std::array<int32_t, 32> Sums, Counts;
    bool operator==(const TFlags&) const = default;
  };
  struct TRun {
    std::vector<TFlags> Flags;
    std::vector<std::string> Log;
  };
  auto Fight = [&](bool LookUp) {
    RandSeed = 4711;
    ResetGameUIDs();
    ClearBattleLog();
    // Several units a side: the exchanges' flags go to many entries of both logs.
    TGroup* A = Place(North, {0, 1, 0}, Region, 0);
    TGroup* B = Place(South, {1, 0, 1}, Region, 1);
    North->BattleSummary.Reset();
    South->BattleSummary.Reset();
    TBattleEngine Engine(*World);
    Engine.FindFlagEntries = LookUp;
    std::vector<TFaction*> InBattle;
    EXPECT_TRUE(Engine.CheckBattles(Region, 1, InBattle));
    TRun Run;
    for (TFaction* F : {North, South})
      for (int32_t Side = 0; Side < 2; ++Side)
        for (const TBattleLogUnitInfo& I : F->BattleSummary.DetailedLog.UnitInfos[static_cast<size_t>(Side)])
          Run.Flags.push_back({F->UID, Side, I.UnitUID, I.Round, I.Sums, I.Counts});
    Run.Log = BattleLines();
    for (TGroup* G : {A, B})
      if (North->GetGroupByUID(G->UID, true) || South->GetGroupByUID(G->UID, true)) {
        TGroup* X = G;
        G->GetFaction()->KillGroup(X, false);
      }
    return Run;
  };
  const TRun Indexed = Fight(false);
  const TRun Walked = Fight(true);
  int32_t Recorded = 0;
  for (const TFlags& F : Indexed.Flags)
    for (int32_t C : F.Counts) Recorded += C;
  EXPECT_GT(Indexed.Flags.size(), 6u);
  EXPECT_GT(Recorded, 50);
  EXPECT_EQ(Indexed.Flags.size(), Walked.Flags.size());
  EXPECT_TRUE(Indexed.Flags == Walked.Flags);
  EXPECT_EQ(Indexed.Log, Walked.Log);
}

// The engine keeps the attacker draw's copies per entry and weighs again only the entries an
// action changes; a bag rebuilt for every pass must give the same day of real exchanges:
// units worn down, routed and destroyed, the actions of a group left without a target and a
// train captured on the way.
TEST_F(ActionTest, KeptWeightsGiveTheDayOfABagRebuiltForEveryExchange) {
  ArmModels(90, 30, 3);  // elements that a few hits destroy
  Models->Get(0)->Range = 2;
  Models->Get(0)->ROF = 2;
  Models->Get(1)->Initiative = 9;
  auto Fight = [&](bool Rebuild, bool Idle) {
    return FightDay({{0, 1, 0, 1, 0}, {1, 0, WagonDef, 0, 1}, Rebuild, false, Idle ? 7 : 0});
  };
  for (const bool Idle : {false, true}) {
    const TRun Kept = Fight(false, Idle);
    const TRun Rebuilt = Fight(true, Idle);
    EXPECT_GT(Kept.Acts.size(), 25u) << Idle;
    EXPECT_GT(Kept.Hits, 0) << Idle;
    EXPECT_GT(BattleCount("has been destroyed") + BattleCount("captured"), 0) << Idle;
    // Routed elements: a unit's weighing reads whether it is mostly broken once per unit.
    EXPECT_GT(BattleCount("is routing"), 0) << Idle;
    EXPECT_EQ(Kept.Acts, Rebuilt.Acts) << Idle;
    EXPECT_EQ(Kept.Draws, Rebuilt.Draws) << Idle;
    EXPECT_TRUE(Kept == Rebuilt) << Idle;
  }
}

// The target draw keeps each stack's unit weights through a round and weighs again the units
// an action changed; weighing the whole stack at every draw must give the same day: a field of
// many units whose first draws come after others have struck, with hits of different weight
// (signatures), elements and units destroyed, routs, a wagon train that may be captured, and a
// group that loses its target so that its units draw again in the next round.
TEST_F(ActionTest, KeptTargetWeightsGiveTheDayOfAStackWeighedAtEveryDraw) {
  ArmModels(90, 30, 4);
  Models->Get(0)->Range = 2;
  Models->Get(0)->ROF = 2;
  Models->Get(0)->CbtSignature = 40;
  Models->Get(1)->CbtSignature = 170;
  Models->Get(1)->Initiative = 9;
  auto Fight = [&](bool Plain) {
    return FightDay({{0, 1, 0, 1, 0, 1, 0, 1, 0}, {1, 0, WagonDef, 0, 1, 0, 1, 0, 1}, false, Plain, 40});
  };
  const TRun Kept = Fight(false);
  const TRun Plain = Fight(true);
  EXPECT_GT(Kept.Acts.size(), 60u);
  EXPECT_GT(Kept.Hits, 20);
  EXPECT_GT(BattleCount("has been destroyed"), 0);
  EXPECT_GT(BattleCount("is routing"), 0);
  EXPECT_EQ(Kept.Acts, Plain.Acts);
  EXPECT_EQ(Kept.Draws, Plain.Draws);
  EXPECT_TRUE(Kept == Plain);
}

// The engine reads once a round what an entry's draw weight reads of its element that no
// action changes (its weapon's reach, and whether its kind bars it from the field); reads at
// every weighing must give the same day, and so must the reference's rebuilt bag: elements of
// four reaches, a faction modifier lengthening one family's range and another's shortening
// it, a model whose move type cannot cross the field, one whose target type keeps it off
// land, a lone leader, and a family outside the modifier matrix, whose warning comes at every
// read either way.
TEST_F(ActionTest, KeptReachesGiveTheDayOfReadsAtEveryWeighing) {
  ArmModels(60, 20, 4);
  Models->Get(0)->Range = 1;
  Models->Get(1)->Range = 3;
  Models->Get(1)->ROF = 2;
  const auto Model = [](const char* Name, int32_t Range, int32_t Family) {
    TModel* M = AddModel(Name, 0, 4, 60);
    M->IsSupport = false;
    M->OffFire = M->DefFire = 50;
    M->Assault = 15;
    M->TQ = 5;
    M->Range = Range;
    M->Family = Family;
    M->MoveType = 1;
    AddDef(Name, {{M->UID, 2}});
    return M;
  };
  Model("Guns", 2, 61);
  TModel* Stuck = Model("Barges", 2, 23);
  Stuck->MoveType = 5;
  Plains().MoveCost[0][5] = ImpassableCost;
  Model("Boats", 1, 23)->TargetType = 2;
  Model("Odd", 2, 250);
  const int32_t Defs = ListUnitDefs->Count();
  const int32_t FarDef = Defs - 4, StuckDef = Defs - 3, BoatDef = Defs - 2, OddDef = Defs - 1;
  AddDef("Lone leader", {{2, 1}});
  const int32_t LeaderDef = ListUnitDefs->Count() - 1;
  North->FacMods.AddScoped(45, 61, 50);
  South->FacMods.AddScoped(44, 23, -40);
  struct TRun {
    std::vector<std::array<int32_t, 3>> Acts;  // element UID, round, range
    std::vector<std::string> Log;
    int32_t Warnings = 0;
    bool operator==(const TRun&) const = default;
  };
  auto Fight = [&](bool Plain, bool Rebuild) {
    RandSeed = 5150;
    ResetGameUIDs();
    ClearBattleLog();
    const int32_t Before = CountOf(Lines(0, "main.txt"), "No faction modifier");
    TGroup* A = Place(North, {0, FarDef, StuckDef, LeaderDef, 1, OddDef}, Region, 0);
    TGroup* B = Place(South, {1, BoatDef, 0, FarDef, StuckDef, 0}, Region, 1);
    North->BattleSummary.Reset();
    South->BattleSummary.Reset();
    TActionEngine Engine(*World);
    Engine.PlainReachReads = Plain;
    Engine.RebuildAttackerBag = Rebuild;
    TRun Run;
    Engine.Before = [&](TSubUnit* E) { Run.Acts.push_back({E->UID, Engine.Round(), Engine.Range()}); };
    std::vector<TFaction*> InBattle;
    EXPECT_TRUE(Engine.CheckBattles(Region, 1, InBattle));
    Run.Log = BattleLines();
    Run.Warnings = CountOf(Lines(0, "main.txt"), "No faction modifier") - Before;
    RemoveStacks({A, B});
    return Run;
  };
  const TRun Kept = Fight(false, false);
  const TRun Plain = Fight(true, false);
  const TRun Rebuilt = Fight(false, true);
  std::vector<int32_t> Ranges;
  for (const auto& A : Kept.Acts) Ranges.push_back(A[2]);
  EXPECT_GT(Kept.Acts.size(), 20u);
  EXPECT_GT(std::count(Ranges.begin(), Ranges.end(), 3), 0);  // the lengthened guns reach 3
  EXPECT_GT(std::count(Ranges.begin(), Ranges.end(), 0), 0);
  EXPECT_GT(Kept.Warnings, 0);
  EXPECT_EQ(Kept.Acts, Plain.Acts);
  EXPECT_EQ(Kept.Warnings, Plain.Warnings);
  EXPECT_TRUE(Kept == Plain);
  // The rebuilt bag weighs every entry at every draw: its reads, and their warnings, are more.
  EXPECT_EQ(Kept.Acts, Rebuilt.Acts);
  EXPECT_EQ(Kept.Log, Rebuilt.Log);
}

// The action's search of a stack by unit UID, through the stack's index of its units, held to
// a walk of the stack after every change of its unit list, with UIDs shared by two units of
// the stack (the first in stack order is the one found): an index that missed a change finds
// a unit that left, misses one that came, or the second of two sharing a UID.
TEST_F(ActionTest, TheUnitIndexFollowsEveryChangeOfItsStack) {
  struct TIndexEngine : TBattleEngine {
    using TBattleEngine::TBattleEngine;
    using TBattleEngine::FindUnitOf;
  };
  // Stacks of more units than the action walks.
  TGroup* A = Place(North, {0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1,
                            0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1}, Region, 0);
  TGroup* B = Place(South, {1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0,
                            1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0}, Region, 1);
  A->Get(7)->UID = A->Get(3)->UID;  // two units of one UID
  TIndexEngine Engine(*World);
  const auto Expect = [&](const std::string& Change) {
    SCOPED_TRACE(Change);
    std::vector<int32_t> UIDs{-1, 999999};
    for (TGroup* G : {A, B})
      for (const auto& U : *G) UIDs.push_back(U->UID);
    for (int32_t UID : UIDs) {
      EXPECT_EQ(Engine.FindUnitOf(*A, UID), A->GetUnitByUID(UID, true)) << UID;
      EXPECT_EQ(Engine.FindUnitOf(*B, UID), B->GetUnitByUID(UID, true)) << UID;
    }
  };
  Expect("as placed");
  A->Exchange(3, 7);
  Expect("the two of one UID swapped");
  std::unique_ptr<TUnit> Out = A->Extract(0);
  Expect("the first unit taken out");
  A->Insert(5, std::move(Out));
  Expect("put back further on");
  ASSERT_TRUE(A->BorrowUnit(B->Get(2), false, true));
  Expect("a unit of the other stack taken over");
  TUnit* Last = A->Get(A->Count() - 1);
  A->RemoveAndFreeUnit(A->Get(1));
  Expect("a unit freed");
  EXPECT_EQ(Engine.FindUnitOf(*A, Last->UID), Last);
  RemoveStacks({A, B});
}

}  // namespace
}  // namespace battletest
