// The exchange of one element against another, read from its debug lines: the to-hit table of
// fire, entrenchment, artillery behind trenches, a breached fort, ammunition, the AI level,
// the quality check of an assault, hits with charge and square, destroyed elements and their
// books, a crossing terrain that does not exist, and values from the files out of range.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "battleday_fixture.h"
#include "core/USettings.h"
#include "database/UModel.h"
#include "database/UStrucDef.h"
#include "database/UModuleData.h"
#include "regions/UStructures.h"
#include "tests/support/RandomScript.h"

namespace battletest {
namespace {

class ExchangeValuesTest : public TBattleDayTest {
protected:
  void SetUp() override {
    TBattleDayTest::SetUp();
    Engine = std::make_unique<TBattleEngine>(*World);
    OldFullDebug = FullDebug;
    FullDebug = true;
    OldCohesion = rulCohesion;
    OldDiff = DiffLevel;
    OldMoraleRule = rulNationalMorale;
    // Two plain models: the shooter and the target, one element per unit.
    Shooter = AddModel("Musketeers", 0, 10, 60);
    Shooter->OffFire = Shooter->DefFire = 30;
    Shooter->TQ = 5;
    Shooter->Assault = 10;
    Shooter->DmgDone = 2;
    Shooter->CohDone = 3;
    Shooter->AsltDmgDone = 4;
    Shooter->AsltCohDone = 5;
    Shooter->Protection = 0;
    Shooter->MenPerHit = 100;
    Shooter->VPValue = 3;
    Shooter->IsSupport = false;
    Target = AddModel("Fusiliers", 0, 10, 60);
    Target->OffFire = Target->DefFire = 30;
    Target->TQ = 5;
    Target->Assault = 10;
    Target->Protection = 2;
    Target->DmgDone = 2;
    Target->AsltDmgDone = 3;
    Target->AsltCohDone = 1;
    Target->MenPerHit = 100;
    Target->HorsesPerHit = 2;
    Target->VPValue = 3;
    Target->IsSupport = false;
    AddDef("Musketeer battalion", {{Shooter->UID, 1}});
    ShooterDef = ListUnitDefs->Count() - 1;
    AddDef("Fusilier battalion", {{Target->UID, 1}});
    TargetDef = ListUnitDefs->Count() - 1;
  }
  void TearDown() override {
    Engine.reset();
    FullDebug = OldFullDebug;
    rulCohesion = OldCohesion;
    DiffLevel = OldDiff;
    rulNationalMorale = OldMoraleRule;
    TBattleDayTest::TearDown();
  }

  // North's element attacks (posture 0) South's element, which defends (posture DefPosture).
  void Duel(int32_t DefPosture = 1) {
    AG = Place(North, {ShooterDef}, Region, 0);
    DG = Place(South, {TargetDef}, Region, DefPosture);
    A = AG->Get(0)->Get(0);
    D = DG->Get(0)->Get(0);
    AG->BattleCrossing = DG->BattleCrossing = -1;
  }
  bool Fight(int32_t Range, TStructure* Structure = nullptr, const TTerrainDef* Terrain = nullptr) {
    ClearBattleLog();
    return Engine->MakeDamage(A, D, Range, 0, Terrain ? Terrain : &Plains(), 0, Structure);
  }
  // The value logged after Text ("0.00"), as text; empty when no line has it.
  std::string Value(const std::string& Text) const {
    for (const std::string& L : BattleLines()) {
      const size_t At = L.find(Text);
      if (At == std::string::npos) continue;
      std::string R = L.substr(At + Text.size());
      while (!R.empty() && R.front() == ' ') R.erase(R.begin());
      return R.substr(0, R.find(' '));
    }
    return {};
  }

  TModel* Shooter = nullptr;
  TModel* Target = nullptr;
  int32_t ShooterDef = -1, TargetDef = -1;
  TGroup* AG = nullptr;
  TGroup* DG = nullptr;
  TSubUnit* A = nullptr;
  TSubUnit* D = nullptr;
  std::unique_ptr<TBattleEngine> Engine;

private:
  bool OldFullDebug = false, OldCohesion = true;
  int32_t OldDiff = 0, OldMoraleRule = 1;
};

TEST_F(ExchangeValuesTest, ToHitTableOfFire) {
  struct TCase {
    int32_t Fire, Prot;
    const char* Expected;
  };
  // Fire 30 (doubled by "cbtHitCoef" 200) against 2 protection: 0.81 x 60.
  for (const TCase& C : {TCase{30, 2, "49.00"}, TCase{30, -3, "60.00"}, TCase{1, 0, "10.00"}}) {
    SCOPED_TRACE(C.Fire);
    Shooter->OffFire = C.Fire;
    Target->Protection = C.Prot;
    Duel();
    Fight(3);
    EXPECT_EQ(Value("Firer final fire value: "), std::to_string(C.Fire) + ".00");
    EXPECT_EQ(Value("Attacker final To Hit (%): "), C.Expected);
  }
}

TEST_F(ExchangeValuesTest, AHugeFireValueHitsOnEveryRollWithScaledDamage) {
  Shooter->OffFire = 300;  // H = 600
  Target->Protection = 0;
  Target->Hits = 100;
  Duel();
  D->Hits = 100;
  qortest::TRandomScript Script;
  Script.Dice({100});
  Fight(3);
  EXPECT_EQ(Value("Attacker final To Hit (%): "), "600.00");
  // 2 hits per hit, times 600 / 100.
  EXPECT_EQ(D->Hits, 100 - 12);
  EXPECT_EQ(North->BattleSummary.FireHitsDone, 12);
  EXPECT_EQ(South->BattleSummary.FireHitsTaken, 12);
  EXPECT_EQ(South->BattleSummary.MenLost, 1200);
  EXPECT_EQ(North->BattleSummary.MenKilled, 1200);
  EXPECT_EQ(South->BattleSummary.HorsesLost, 24);
}

TEST_F(ExchangeValuesTest, EntrenchmentGivesProtectionAndTakesAssault) {
  bmbMinEntrenchLevel = 2;
  Duel();
  DG->Entrenchment = 4;
  Fight(3);
  EXPECT_EQ(Value("Receiver protection with entrenchment: "), "4.00");  // 2 + 2
  // sqrt(4) = 2: exactly 2 off the assault value, whatever the draw.
  Fight(0);
  EXPECT_EQ(Value("Assaulter base value : "), "10.00");
  EXPECT_EQ(Value("Assaulter Assault with entrench penalty from defender: "), "8.00");
  // Level 2: 1 or 2 points (the random rounding of 1.414).
  DG->Entrenchment = 2;
  int32_t Twos = 0, Ones = 0;
  for (int32_t I = 0; I < 100; ++I) {
    A->SetCohesion(60);
    Fight(0);
    const std::string V = Value("Assaulter Assault with entrench penalty from defender: ");
    if (V == "8.00") ++Twos;
    if (V == "9.00") ++Ones;
  }
  EXPECT_EQ(Twos + Ones, 100);
  EXPECT_GT(Twos, 22);
  EXPECT_LT(Twos, 60);
}

TEST_F(ExchangeValuesTest, ArtilleryBehindTrenchesFiresHigher) {
  Shooter->SubType = 4;
  Shooter->DefFire = 100;
  cbtProtCoef = 90;
  Duel();
  AG->Posture = 1;
  AG->Entrenchment = 3;
  Fight(3);
  EXPECT_EQ(Value("Firer value with TQ correction: "), "100.00");
  EXPECT_EQ(Value("Artillery trench bonus, Firer value: "), "133.10");
}

TEST_F(ExchangeValuesTest, AmmunitionIsDrawnOnceOnLandAndOnEveryFireAtSea) {
  Shooter->AmmoUsage = 5;
  Duel();
  A->Ammo = 5;
  Fight(3);
  EXPECT_EQ(Value("Lacking Ammos, Firer value: "), "");
  EXPECT_EQ(A->Ammo, 0);
  Fight(3);  // the issue of the day still holds
  EXPECT_EQ(Value("Lacking Ammos, Firer value: "), "");
  // A ship without ammunition fires at half every time.
  Shooter->Kind = 2;
  A->NoActionMark = 1;
  for (int32_t I = 0; I < 2; ++I) {
    Fight(3);
    EXPECT_FALSE(Value("Lacking Ammos, Firer value: ").empty()) << I;
  }
}

TEST_F(ExchangeValuesTest, ABreachedFortLimitsProtectionAndLiftsFire) {
  ModuleData().SetStrucDefs(std::make_unique<TStrucDefs>());
  TStrucDefStruc FortDef;
  FortDef.UID = 0;
  FortDef.Kind = 1;
  FortDef.Name = "Fort";
  FortDef.MaxLevel = 5;
  StrucDefs->Add(std::make_unique<TStrucDef>(FortDef));
  for (int32_t W = 0; W < WeatherCount; ++W)
    for (int32_t S = 0; S < SubTypeCount; ++S) {
      Plains().ATKFire[W][S] = 50;
      Plains().DEFProt[W][S] = 2;
    }
  Duel();
  TStructureStruc R;
  UStructures::MakeStructureStruc(0, South->UID, R);
  R.Level = 3;
  TStructure Fort(nullptr, R, false);
  Fort.SiegePts = 3;
  ASSERT_TRUE(Fort.IsFort());
  ASSERT_TRUE(Fort.IsBreached());
  Fight(3, &Fort);
  // 3 x 2 points of the chart, then limited to 1; the fire raised to 80 %.
  EXPECT_EQ(BattleCount("(Prot: 1 TQ: 0 )"), 1);
  EXPECT_EQ(BattleCount("(Fire: 80 TQ: 0 )"), 1);
  EXPECT_EQ(Value("Firer value with terrain: "), "24.00");
  EXPECT_EQ(Value("Receiver protection with terrain: "), "3.00");
  ModuleData().SetStrucDefs(nullptr);
}

TEST_F(ExchangeValuesTest, ASquareDoublesTheCounterHit) {
  rulCohesion = false;
  Target->Attributes = "*CounterCharge*";
  Target->AsltDmgDone = 3;
  Duel();
  A->Charging = true;  // the attacker charges
  qortest::TRandomScript Script;
  Script.Dice({1, 1, 100, 1});  // square, quality, attacker misses, counter hits
  Fight(0);
  EXPECT_EQ(BattleCount("is forming square."), 1);
  EXPECT_EQ(D->BattleMark3, 1);
  EXPECT_EQ(A->Hits, 10 - 6);
  EXPECT_EQ(South->BattleSummary.AssaultHitsDone, 6);
  EXPECT_EQ(North->BattleSummary.AssaultHitsTaken, 6);
}

TEST_F(ExchangeValuesTest, TheAILevelMovesTheRoll) {
  Shooter->OffFire = 5;  // H = 10 ... raised to 20 below by the table
  Target->Protection = 0;
  Shooter->OffFire = 10;  // X = 20, K = 100: H = 20
  North->AILevel = 1;
  DiffLevel = 4;
  Duel();
  qortest::TRandomScript Script;
  Script.Dice({35});
  Fight(3);
  EXPECT_EQ(Value("Attacker final To Hit (%): "), "20.00");
  EXPECT_LT(D->Hits, 10);  // 35 - 15 = 20: a hit
  EXPECT_EQ(North->BattleSummary.LuckSum, 65);  // before the adjustment
  EXPECT_EQ(South->BattleSummary.OppRollSum, 35);
}

TEST_F(ExchangeValuesTest, AFailedQualityCheckStopsTheAssault) {
  rulCohesion = false;
  Duel();
  Fight(0);
  const double TQ = std::stod(Value("Assaulter final TQ value: "));
  // A quality die above the assaulter's TQ fails.
  qortest::TRandomScript Script;
  Script.Dice({static_cast<int32_t>(TQ) + 1});
  const int32_t Before = D->Hits;
  Fight(0);
  EXPECT_EQ(BattleCount("Attacker failed to assault (Quality check failed)"), 1);
  EXPECT_EQ(North->BattleSummary.TQFailedOwn, 1);
  EXPECT_EQ(South->BattleSummary.TQFailedOpp, 1);
  EXPECT_EQ(D->Hits, Before);
  EXPECT_EQ(BattleCount("rolled a"), 0);
}

TEST_F(ExchangeValuesTest, EqualTroopQualityCutsNeitherChance) {
  rulCohesion = false;
  Duel();
  qortest::TRandomScript Script;
  Script.Dice({1});
  Fight(0);
  EXPECT_EQ(Value("Assaulter final TQ value: "), Value("Receiver final TQ value: "));
  EXPECT_EQ(BattleCount("TQ low, reduced value"), 0);
  EXPECT_FALSE(Value("Attacker assaulting, % chance: ").empty());
}

TEST_F(ExchangeValuesTest, AChargeMultipliesHitsBeforeTheCapAndASquareDoublesTheCounter) {
  rulCohesion = true;
  Target->AsltDmgDone = 2;
  Target->AsltCohDone = 2;
  Duel();
  // Charge without square: 4 x 1.5 = 6 hits on 10.
  A->Charging = true;
  qortest::TRandomScript Script;
  Script.Dice({1, 1, 100});  // quality die, attacker's roll, counter roll misses
  Fight(0);
  EXPECT_EQ(D->Hits, 10 - 6);
  // Cohesion damage 5 capped first, then 1.5 (rounded to even): 8.
  // Charge on 3 hits: 6 capped at 3: exactly 0.
  D->Hits = 3;
  D->BattleMark = 0;
  Script.Dice({1, 1, 100});
  Fight(0);
  EXPECT_EQ(D->Hits, 0);
}

TEST_F(ExchangeValuesTest, BothDestroyedBooksTheAttackerFirst) {
  rulCohesion = false;
  Shooter->AsltDmgDone = 20;
  Target->AsltDmgDone = 20;
  Duel();
  qortest::TRandomScript Script;
  Script.Dice({1, 1, 1});
  EXPECT_TRUE(Fight(0));
  EXPECT_TRUE(A->IsDestroyed());
  EXPECT_TRUE(D->IsDestroyed());
  const std::vector<std::string> L = BattleLines();
  const auto At = [&](const std::string& T) {
    return std::find_if(L.begin(), L.end(), [&](const std::string& X) { return X.find(T) != std::string::npos; }) -
           L.begin();
  };
  EXPECT_LT(At("Attacker is destroyed"), At("Defender is destroyed"));
  EXPECT_EQ(North->BattleSummary.AssaultLosses.at(Shooter->UID), 1);
  EXPECT_EQ(South->BattleSummary.AssaultKills.at(Shooter->UID), 1);
  EXPECT_EQ(North->BattleSummary.VPGained, 3);
  EXPECT_EQ(South->BattleSummary.VPGiven, 3);
  // Hits done by one side are the other's hits taken.
  EXPECT_EQ(North->BattleSummary.AssaultHitsDone, South->BattleSummary.AssaultHitsTaken);
  EXPECT_EQ(South->BattleSummary.AssaultHitsDone, North->BattleSummary.AssaultHitsTaken);
  EXPECT_EQ(North->BattleSummary.MenKilled, South->BattleSummary.MenLost);
}

TEST_F(ExchangeValuesTest, WithoutCohesionRuleNoCohesionDamageNoRout) {
  rulCohesion = false;
  Shooter->OffFire = 300;
  Duel();
  const int32_t ACoh = A->GetCohesion(), DCoh = D->GetCohesion();
  for (int32_t I = 0; I < 4 && !D->IsDestroyed(); ++I) Fight(3);
  EXPECT_LT(D->Hits, 10);
  EXPECT_EQ(D->GetCohesion(), DCoh);
  EXPECT_EQ(A->GetCohesion(), ACoh);
  EXPECT_EQ(BattleCount("is routing"), 0);
}

TEST_F(ExchangeValuesTest, AMissingCrossingTerrainAbandonsTheExchangeOnly) {
  Duel();
  AG->BattleCrossing = 77;
  EXPECT_FALSE(Fight(3));
  EXPECT_EQ(MainCount("is supposed to cross a river, but no river found"), 1);
  EXPECT_EQ(BattleCount("*** End of action ***"), 1);
  EXPECT_EQ(D->Hits, 10);
}

TEST_F(ExchangeValuesTest, ConsistencyReportsAreErrorsAndTheExchangeGoesOn) {
  Duel();
  DG->RetreatChecked = 1;  // checked without a disengage faction: retreated
  DG->DisengageFactionUID = -1;
  EXPECT_TRUE(Fight(3));
  EXPECT_EQ(MainCount("is being fired upon /assaulted but is flagged has having retreated from battle"), 1);
}

TEST_F(ExchangeValuesTest, ValuesOutOfRangeAreClampedNotFatal) {
  Shooter->SubType = 9;
  Target->SubType = -4;
  Shooter->VPValue = 2000000000;
  Shooter->MenPerHit = 2000000000;
  Target->MenPerHit = 2000000000;
  Shooter->OffFire = 2000000000;
  Duel();
  D->Hits = 5;
  EXPECT_TRUE(Fight(3));
  EXPECT_TRUE(Fight(0));
  EXPECT_EQ(BattleCount("*** End of action ***"), 1);
  EXPECT_LE(South->BattleSummary.MenLost, 2147483647);
  EXPECT_GE(South->BattleSummary.MenLost, 0);
}

// A land model of that family, answering its UID.
int32_t Family(const std::string& Name, int32_t F) {
  TModel* M = qortest::AddModel(Name, 0, 10, 60);
  M->Family = F;
  return M->UID;
}

// A unit definition of those models and counts, answering its UID.
int32_t Def(std::initializer_list<std::pair<int32_t, int32_t>> Parts) {
  qortest::AddDef("Unit " + std::to_string(ListUnitDefs->Count()), Parts);
  return ListUnitDefs->Count() - 1;
}

// Whether the firer's stack holds a supply unit: the early answer agrees with the count of
// supply units whatever family its units' elements show first (a lone leader, the mark of
// none, a supply family, another one) and wherever in the stack the supply unit stands.
TEST_F(TBattleDayTest, StackHasSupplyUnitAgreesWithTheCount) {
  const int32_t Leader = 2;  // a lone leader of the fixture's models
  const int32_t Wagons = Family("Wagons", 72), Boats = Family("Boats", 95), Line = Family("Line", 23),
                Elite = Family("Elite", 22), None = Family("Unmarked", FamilyNone);
  const int32_t Train = Def({{Wagons, 2}}), Flotilla = Def({{Boats, 1}}), Led = Def({{Leader, 1}, {Wagons, 2}}),
                Unmarked = Def({{None, 1}, {Wagons, 1}}), Mixed = Def({{Wagons, 1}, {Line, 1}}),
                Foot = Def({{Line, 2}}), Guard = Def({{Line, 1}, {Elite, 1}}), Alone = Def({{Leader, 1}}),
                Marked = Def({{Line, 1}, {None, 1}});
  struct TCase {
    const char* Name;
    std::initializer_list<int32_t> Units;
    bool Expected;
  };
  const TCase Cases[] = {
      {"a train", {Train}, true},
      {"a flotilla", {Flotilla}, true},
      {"a train behind its leader", {Led}, true},
      {"a train behind an unmarked element", {Unmarked}, true},
      {"supplies mixed with line", {Mixed}, false},
      {"line only", {Foot, Guard, Marked}, false},
      {"a lone leader", {Alone}, false},
      {"a train last", {Foot, Guard, Alone, Marked, Train}, true},
      {"a train first", {Train, Foot}, true},
  };
  ASSERT_TRUE(Place(North, {Alone}, Region, 0)->Get(0)->Get(0)->IsLeaderOnly());
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TGroup* G = Place(North, C.Units, Region, 0);
    EXPECT_EQ(StackHasSupplyUnit(*G), C.Expected);
    EXPECT_EQ(StackHasSupplyUnit(*G), G->CountSupplyUnits() > 0);
  }
}

// The engine keeps each stack's answer from one exchange to the next while its units and their
// element lists stay as they were: after every change of either (an element lost, gained or
// moved, a unit gained, lost or passed to the other stack, the stacks' last units traded) the
// kept answer of both stacks agrees with the walk.
TEST_F(TBattleDayTest, KeptSupplyPresenceFollowsEveryChangeOfTheStack) {
  const int32_t Leader = 2;  // a lone leader of the fixture's models
  const std::vector<int32_t> Kinds = {Family("Wagons", 72), Family("Boats", 95), Family("Line", 23),
                                      Family("Unmarked", FamilyNone), Leader};
  const std::vector<int32_t> Defs = {Def({{Kinds[0], 2}}), Def({{Kinds[0], 1}, {Kinds[2], 1}}),
                                     Def({{Kinds[2], 2}}), Def({{Leader, 1}, {Kinds[1], 1}})};
  TGroup* Stacks[2] = {Place(North, {Defs[1], Defs[2]}, Region, 0), Place(North, {Defs[2]}, Region, 0)};
  TBattleEngine Engine(*World);
  uint32_t Seed = 99;
  const auto Next = [&Seed](int32_t N) {
    Seed = Seed * 1103515245u + 12345u;
    return static_cast<int32_t>((Seed >> 16) % static_cast<uint32_t>(N));
  };
  int32_t Flips = 0;
  bool Last = false;
  for (int32_t Step = 0; Step < 400; ++Step) {
    SCOPED_TRACE(Step);
    TGroup* G = Stacks[Next(2)];
    TUnit* U = G->Count() > 0 ? G->Get(Next(G->Count())) : nullptr;
    switch (Next(7)) {
      case 0:
        if (U && U->Count() > 1) U->Delete(Next(U->Count()));
        break;
      case 1:
        if (U) U->CreateSubUnits(Kinds[static_cast<size_t>(Next(static_cast<int32_t>(Kinds.size())))], 1, 100, 100, "E");
        break;
      case 2:
        if (U && U->Count() > 1) U->Exchange(0, U->Count() - 1);
        break;
      case 3:
        if (G->Count() < 6) NewUnit(G, Defs[static_cast<size_t>(Next(static_cast<int32_t>(Defs.size())))], "Unit");
        break;
      case 4:
        if (U && G->Count() > 1) G->RemoveAndFreeUnit(U);
        break;
      case 5: {
        // The last units of the two stacks trade places: both keep their count and only their
        // last unit differs.
        TGroup* O = G == Stacks[0] ? Stacks[1] : Stacks[0];
        if (G->Count() == 0 || O->Count() == 0) break;
        TUnit* Mine = G->Get(G->Count() - 1);
        TUnit* Theirs = O->Get(O->Count() - 1);
        ASSERT_TRUE(O->BorrowUnit(Mine, false, false));
        ASSERT_TRUE(G->BorrowUnit(Theirs, false, false));
        break;
      }
      default:
        if (U && G->Count() > 1) (G == Stacks[0] ? Stacks[1] : Stacks[0])->BorrowUnit(U, false, false);
        break;
    }
    for (TGroup* S : Stacks) ASSERT_EQ(Engine.SupplyUnitPresent(*S), StackHasSupplyUnit(*S));
    if (StackHasSupplyUnit(*Stacks[0]) != Last) ++Flips;
    Last = StackHasSupplyUnit(*Stacks[0]);
  }
  EXPECT_GT(Flips, 10);
}

}  // namespace
}  // namespace battletest
