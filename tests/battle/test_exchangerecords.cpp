// The exchange's records and small rules: combat flags and damage counters in both
// factions' detailed logs, the battle notes, the commanders' effect, the luck of a hit on a
// ship, the national morale passed from loser to gainer, and the choice of the defending
// element with charge and disruption.
#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <vector>

#include "battleday_fixture.h"
#include "core/UProfiler.h"
#include "core/URandomBag.h"
#include "core/USettings.h"
#include "database/UMerchandise.h"
#include "database/UModel.h"
#include "factions/UFaction.h"
#include "tests/support/RandomScript.h"

namespace battletest {
namespace {

class ExchangeTest : public TBattleDayTest {
protected:
  void SetUp() override {
    TBattleDayTest::SetUp();
    Engine = std::make_unique<TBattleEngine>(*World);
    OldMorale = AssetMerchandiseUID[atMorale];
    AssetMerchandiseUID[atMorale] = 50;  // the world's morale stock
  }
  void TearDown() override {
    AssetMerchandiseUID[atMorale] = OldMorale;
    Engine.reset();
    TBattleDayTest::TearDown();
  }
  static TUnit* FirstUnit(TGroup* G) { return G->Get(0); }
  // The stack's unit of that definition (the stack keeps its units sorted by strength).
  static TUnit* UnitOf(TGroup* G, int32_t Def) {
    for (int32_t I = 0; I < G->Count(); ++I)
      if (G->Get(I)->GetUnitDef() && G->Get(I)->GetUnitDef()->UID == Def) return G->Get(I);
    return nullptr;
  }
  // The unit's entry of round 0 in the log of F on that side.
  static TBattleLogUnitInfo* Entry(TFaction* F, TUnit* U, bool Own) {
    return F->BattleSummary.DetailedLog.FindEntry(U, 0, Own);
  }
  std::unique_ptr<TBattleEngine> Engine;
  int32_t OldMorale = -1;
};

TEST_F(ExchangeTest, FlagsAndDamageGoToBothLogsOnTheirSides) {
  TGroup* A = Place(North, {0}, Region, 0);
  TGroup* B = Place(South, {0}, Region, 1);
  TUnit* UA = FirstUnit(A);
  TUnit* UB = FirstUnit(B);
  TSubUnit* EA = UA->GetSubUnit(0);
  TSubUnit* EB = UB->GetSubUnit(0);
  Engine->BeginExchange(EA, EB);

  // Without entries nothing is recorded anywhere.
  Engine->RecordFlag(EA, cflCohesion, 60);
  EXPECT_TRUE(North->BattleSummary.DetailedLog.Entries.empty());
  EXPECT_TRUE(South->BattleSummary.DetailedLog.Entries.empty());

  for (TFaction* F : {static_cast<TFaction*>(North), static_cast<TFaction*>(South)}) {
    F->BattleSummary.DetailedLog.AddUnitEntry(UA, 0, F == North);
    F->BattleSummary.DetailedLog.AddUnitEntry(UB, 0, F == South);
  }
  Engine->RecordFlag(EA, cflCohesion, 60);
  Engine->RecordFlag(EA, cflCohesion, 40);
  Engine->RecordFlag(EB, cflEntrenchment, 2);
  EXPECT_EQ(Entry(North, UA, true)->Sums[cflCohesion - 1], 100);
  EXPECT_EQ(Entry(North, UA, true)->Counts[cflCohesion - 1], 2);
  EXPECT_EQ(Entry(South, UA, false)->Sums[cflCohesion - 1], 100);
  EXPECT_EQ(Entry(South, UB, true)->Sums[cflEntrenchment - 1], 2);
  EXPECT_EQ(Entry(North, UB, false)->Counts[cflEntrenchment - 1], 1);
  EXPECT_EQ(Entry(North, UB, false)->Sums[cflCohesion - 1], 0);
  // A flag outside 1 .. 32 is reported and changes nothing.
  Engine->RecordFlag(EA, 33, 5);
  EXPECT_EQ(Entry(North, UA, true)->Counts, (std::array<int32_t, 32>{0, 0, 0, 2}));

  // A counter hit: the defender hits the attacker for 3 hits and 5 cohesion.
  Engine->RecordDamage(EB, EA, 3, 5);
  for (TFaction* F : {static_cast<TFaction*>(North), static_cast<TFaction*>(South)}) {
    const auto* Hitter = F->BattleSummary.DetailedLog.Find(UB->UID, F == South);
    const auto* Target = F->BattleSummary.DetailedLog.Find(UA->UID, F == North);
    ASSERT_TRUE(Hitter && Target);
    EXPECT_EQ(Hitter->Counters[blcHitsDone], 3) << F->Name;
    EXPECT_EQ(Hitter->Counters[blcCohesionDone], 5) << F->Name;
    EXPECT_EQ(Target->Counters[blcHitsReceived], 3) << F->Name;
    EXPECT_EQ(Target->Counters[blcCohesionReceived], 5) << F->Name;
    EXPECT_EQ(Hitter->Counters[blcHitsReceived], 0) << F->Name;
  }
}

// The flags and the damage totals of an exchange go to the first entry of the unit and round,
// found through the log's index of its lists as they grow, shrink or hold a unit's round twice
// (a read-back log): the same books as a walk of the side's entries for every record.
TEST_F(ExchangeTest, IndexedFlagEntriesAreTheFirstTheLogFinds) {
  for (int32_t M : {0, 1}) {
    Models->Get(M)->OffFire = Models->Get(M)->DefFire = 40;
    Models->Get(M)->Assault = 8;
  }
  using TBooks = std::vector<std::array<int32_t, 69>>;
  const auto Run = [&](bool LookUp) {
    RandSeed = 99;
    North->BattleSummary.Reset();
    South->BattleSummary.Reset();
    TGroup* A = Place(North, {0, 1}, Region, 0);
    TGroup* B = Place(South, {1, 0}, Region, 1);
    TBattleEngine E(*World);
    E.FindFlagEntries = LookUp;
    std::vector<TUnit*> Units;
    for (TGroup* G : {A, B})
      for (const auto& U : *G) Units.push_back(U.get());
    // An entry of every unit of rounds 1 and 0 on both sides, the attacker's round 0 twice
    // and again at the end: the first of them answers.
    const auto Fill = [&](TFaction* F, bool Reversed) {
      for (auto& L : F->BattleSummary.DetailedLog.UnitInfos) L.clear();
      std::vector<TUnit*> Order = Units;
      if (Reversed) std::reverse(Order.begin(), Order.end());
      for (int32_t Side = 0; Side < 2; ++Side)
        for (int32_t Round : {1, 0})
          for (TUnit* U : Order) {
            TBattleLogUnitInfo I;
            I.Unit = U;
            I.UnitUID = U->UID;
            I.Round = Round;
            auto& L = F->BattleSummary.DetailedLog.UnitInfos[static_cast<size_t>(Side)];
            L.push_back(I);
            if (U == Units[0] && Round == 0) L.push_back(I);
          }
      for (auto& L : F->BattleSummary.DetailedLog.UnitInfos) L.push_back(L[L.size() / 2]);
    };
    TBooks Books;
    const auto Keep = [&] {
      for (TFaction* F : {North, South})
        for (const auto& L : F->BattleSummary.DetailedLog.UnitInfos)
          for (const TBattleLogUnitInfo& I : L) {
            std::array<int32_t, 69> V{};
            std::copy(I.Sums.begin(), I.Sums.end(), V.begin());
            std::copy(I.Counts.begin(), I.Counts.end(), V.begin() + 32);
            std::copy(I.Totals.begin(), I.Totals.end(), V.begin() + 64);
            V[68] = I.Total9;
            Books.push_back(V);
          }
    };
    for (TFaction* F : {North, South}) Fill(F, false);
    for (int32_t X = 0; X < 12; ++X) {
      if (X == 4 || X == 8) Keep();
      if (X == 4) {
        // The lists grow: a later unit's entries come after.
        for (TFaction* F : {North, South}) F->BattleSummary.DetailedLog.AddUnit(Units[3], 2, true);
      } else if (X == 8) {
        // The lists shrink and come back in another order.
        for (TFaction* F : {North, South}) {
          Fill(F, true);
          for (auto& L : F->BattleSummary.DetailedLog.UnitInfos) L.pop_back();
        }
      }
      TSubUnit* Attacker = (X % 2 ? Units[2] : Units[0])->Get(0);
      TSubUnit* Defender = (X % 2 ? Units[1] : Units[3])->Get(0);
      E.MakeDamage(Attacker, Defender, X % 3 == 2 ? 0 : 1, 0, &Plains(), 0, nullptr);
    }
    Keep();
    for (TGroup* G : {A, B}) {
      TGroup* Y = G;
      G->GetFaction()->KillGroup(Y, false);
    }
    return Books;
  };
  const TBooks Indexed = Run(false);
  const TBooks LookedUp = Run(true);
  int32_t Recorded = 0, Damage = 0;
  for (const auto& V : Indexed) {
    for (size_t I = 32; I < 64; ++I) Recorded += V[I];
    for (size_t I = 64; I < 68; ++I) Damage += V[I];
  }
  EXPECT_GT(Recorded, 50);
  EXPECT_GT(Damage, 0);
  EXPECT_TRUE(Indexed == LookedUp);
}

// The entries an exchange's elements book their flags to are found at their first flag and
// kept through the exchange: the books must be those of a walk of the side's entries for every
// flag while, within one exchange, the lists gain the unit's first entry, gain and lose
// others, are emptied and filled again in another order with the unit's round twice, and the
// attacker's unit passes to a third faction and back.
TEST_F(ExchangeTest, KeptFlagEntriesFollowTheListsAndTheElementsSides) {
  TFaction* West = AddFaction(7, "West");
  West->Owner = World->Factions.get();
  using TBooks = std::vector<std::array<int32_t, 64>>;
  const auto Run = [&](bool LookUp) {
    for (TFaction* F : {static_cast<TFaction*>(North), static_cast<TFaction*>(South), West})
      F->BattleSummary.Reset();
    TGroup* A = Place(North, {0, 1}, Region, 0);
    TGroup* B = Place(South, {1, 0}, Region, 1);
    TGroup* W = Place(West, {0}, Region, 1);
    TBattleEngine E(*World);
    E.FindFlagEntries = LookUp;
    TUnit* UA = A->Get(0);
    TUnit* UB = B->Get(0);
    TSubUnit* EA = UA->Get(0);
    TSubUnit* EB = UB->Get(0);
    const auto Add = [&](TFaction* F, TUnit* U, int32_t Round) {
      for (auto& L : F->BattleSummary.DetailedLog.UnitInfos) {
        TBattleLogUnitInfo I;
        I.Unit = U;
        I.UnitUID = U->UID;
        I.Round = Round;
        L.push_back(I);
      }
    };
    TBooks Books;
    const auto Keep = [&] {
      for (TFaction* F : {static_cast<TFaction*>(North), static_cast<TFaction*>(South), West})
        for (const auto& L : F->BattleSummary.DetailedLog.UnitInfos)
          for (const TBattleLogUnitInfo& I : L) {
            std::array<int32_t, 64> V{};
            std::copy(I.Sums.begin(), I.Sums.end(), V.begin());
            std::copy(I.Counts.begin(), I.Counts.end(), V.begin() + 32);
            Books.push_back(V);
          }
    };
    E.BeginExchange(EA, EB);
    int32_t Flag = 1;
    const auto Both = [&] {
      E.RecordFlag(EA, Flag, Flag);
      E.RecordFlag(EB, 33 - Flag, 2 * Flag);
      ++Flag;
    };
    Both();  // no entries yet
    for (TFaction* F : {static_cast<TFaction*>(North), static_cast<TFaction*>(South), West}) Add(F, UB, 0);
    Both();
    for (TFaction* F : {static_cast<TFaction*>(North), static_cast<TFaction*>(South), West}) Add(F, UA, 0);
    Both();
    for (TFaction* F : {static_cast<TFaction*>(North), static_cast<TFaction*>(South)}) Add(F, A->Get(1), 0);
    Both();
    for (TFaction* F : {static_cast<TFaction*>(North), static_cast<TFaction*>(South)})
      for (auto& L : F->BattleSummary.DetailedLog.UnitInfos) L.pop_back();
    Both();
    Keep();
    // Emptied and filled again: the unit's round twice, the first of them answers.
    for (TFaction* F : {static_cast<TFaction*>(North), static_cast<TFaction*>(South), West}) {
      for (auto& L : F->BattleSummary.DetailedLog.UnitInfos) L.clear();
      Add(F, UA, 0);
      Add(F, UB, 0);
      Add(F, UA, 0);
    }
    Both();
    // The attacker's unit passes to West's stack and back.
    EXPECT_TRUE(W->BorrowUnit(UA, false, true));
    EXPECT_EQ(EA->GetFaction(), West);
    Both();
    EXPECT_TRUE(A->BorrowUnit(UA, false, true));
    Both();
    Keep();
    RemoveStacks({A, B, W});
    return Books;
  };
  const TBooks Kept = Run(false);
  const TBooks Walked = Run(true);
  int32_t Recorded = 0;
  for (const auto& V : Kept)
    for (size_t I = 32; I < 64; ++I) Recorded += V[I];
  EXPECT_GT(Recorded, 20);
  EXPECT_TRUE(Kept == Walked);
}

TEST_F(ExchangeTest, ANoteOfAKeyIsAddedOnce) {
  Engine->AddNote(bnEnterBreach, North, "First Brigade");
  Engine->AddNote(bnEnterBreach, North, "Second Brigade");
  Engine->AddNote(bnWindGauge, nullptr, "Frigate");
  TMixedDoubleList& Notes = World->BattleActions;
  ASSERT_EQ(Notes.Count(), 2);
  EXPECT_EQ(Notes.Keys.GetInt(0), bnEnterBreach);
  EXPECT_EQ(Notes.Values[0], "0|North|First Brigade");
  EXPECT_EQ(Notes.Values[1], "0||Frigate");
}

// Commanders: North attacks with an offensive rating of 3 (115 %), South defends with a
// defensive rating of 2 (110 %).
class CommandTest : public ExchangeTest {
protected:
  void SetUp() override {
    ExchangeTest::SetUp();
    TModel* L = Models->Get(2);
    L->Offensive = 3;
    L->Defensive = 2;
    A = Place(North, {1, 0}, Region, 0);  // HQ (leader and infantry), a brigade
    B = Place(South, {1, 0}, Region, 1);
    A->CalcLeader();
    B->CalcLeader();
  }
  TSubUnit* Infantry(TGroup* G) { return G->Get(1)->GetSubUnit(0); }
  TGroup* A = nullptr;
  TGroup* B = nullptr;
};

TEST_F(CommandTest, TheStrongerCommanderAddsTheDifference) {
  ASSERT_NE(A->GetLeader(), nullptr);
  ASSERT_EQ(A->GetLeader()->GetOffensive(), 3);
  ASSERT_EQ(B->GetLeader()->GetDefensive(), 2);
  EXPECT_EQ(A->GetCmdCoeff(0), 115);
  EXPECT_EQ(B->GetCmdCoeff(0), 110);
  EXPECT_DOUBLE_EQ(Engine->LeaderCommandEffect(Infantry(A), Infantry(B), 2), 105);
  // The weaker side gains nothing and loses nothing.
  EXPECT_DOUBLE_EQ(Engine->LeaderCommandEffect(Infantry(B), Infantry(A), 2), 100);
  // The unit whose leader commands the stack adds no unit term.
  TUnit* HQ = A->Get(0);
  ASSERT_EQ(HQ->GetLeader(), A->GetLeader());
  EXPECT_EQ(HQ->GetCmdCoeff(), 100);
  EXPECT_DOUBLE_EQ(Engine->LeaderCommandEffect(HQ->GetSubUnit(1), Infantry(B), 0), 105);
  EXPECT_GE(BattleCount("Battle effectiveness with leader rating: 105.00%"), 2);
  EXPECT_GE(BattleCount("Cmd Coeff. %: 115"), 1);

  // Equal commanders: 100.
  B->Posture = 0;
  Models->Get(2)->Offensive = 3;
  EXPECT_DOUBLE_EQ(Engine->LeaderCommandEffect(Infantry(A), Infantry(B), 1), 100);
}

TEST_F(CommandTest, NoCommanderOnEitherSideIsNeutralAndSilent) {
  TGroup* C = Place(North, {0}, 3, 0);
  TGroup* D = Place(South, {0}, 3, 1);
  ClearBattleLog();
  EXPECT_DOUBLE_EQ(Engine->LeaderCommandEffect(C->Get(0)->GetSubUnit(0), D->Get(0)->GetSubUnit(0), 1), 100);
  EXPECT_EQ(BattleCount("Battle effectiveness"), 0);
}

TEST_F(ExchangeTest, HitLuckOnShipsOnly) {
  TGroup* Land = Place(South, {0}, Region, 1);
  TGroup* Fleet = Place(South, {2}, 3, 1);
  TSubUnit* Soldier = Land->Get(0)->GetSubUnit(0);
  TSubUnit* Ship = Fleet->Get(0)->GetSubUnit(0);
  {
    qortest::TRandomScript Dice;
    int32_t H = 4, C = 6;
    EXPECT_FALSE(Engine->CheckHitLuck(0, South, Soldier, H, C));
    EXPECT_EQ(H, 4);
    EXPECT_TRUE(Dice.Draws.empty());
  }
  struct TCase {
    std::vector<int32_t> Dice;
    bool Critical;
    int32_t Hits, Coh, Note;
  };
  const std::vector<TCase> Cases = {
      {{10, 10}, false, 1, 1, bnDumbHit},           // dumb twice: 1 and 1
      {{10, 11}, false, 2, 3, bnLightHit},          // dumb: halved
      {{11, 10, 50}, true, 8, 12, bnCriticalHit},   // critical: doubled
      {{11, 10, 10}, true, 16, 24, bnDevastatingHit},  // critical twice: four times
      {{11, 11}, false, 4, 6, 0},                   // nothing
  };
  for (const TCase& K : Cases) {
    World->BattleActions.Clear();
    qortest::TRandomScript Dice;
    for (int32_t V : K.Dice) Dice.Dice({V});
    int32_t H = 4, C = 6;
    EXPECT_EQ(Engine->CheckHitLuck(0, South, Ship, H, C), K.Critical);
    EXPECT_EQ(H, K.Hits) << K.Dice[1];
    EXPECT_EQ(C, K.Coh) << K.Dice[1];
    if (K.Note) {
      ASSERT_EQ(World->BattleActions.Count(), 1);
      EXPECT_EQ(World->BattleActions.Keys.GetInt(0), K.Note);
      EXPECT_EQ(World->BattleActions.Values[0], "0|South|" + Ship->GetName());
    } else {
      EXPECT_EQ(World->BattleActions.Count(), 0);
    }
  }
}

TEST_F(ExchangeTest, NationalMoraleLeavesTheLoserByTheHundred) {
  North->SetMorale(80);
  South->SetMorale(100);
  Engine->TransferNationalMorale(North, South, 250);
  EXPECT_EQ(South->MoraleTransfer, 50);
  EXPECT_EQ(South->GetMorale(), 98);
  EXPECT_EQ(North->GetMorale(), 82);
  EXPECT_EQ(North->BattleSummary.MoraleGained, 2);
  EXPECT_EQ(North->BattleSummary.MoraleLost, -2);
  EXPECT_EQ(South->BattleSummary.MoraleGained, -2);
  EXPECT_EQ(South->BattleSummary.MoraleLost, 2);
  Engine->TransferNationalMorale(North, South, 50);
  EXPECT_EQ(South->MoraleTransfer, 0);
  EXPECT_EQ(South->GetMorale(), 97);

  // A tenth of the loser's morale at most: 50 gives 5.
  South->BattleSummary.Reset();
  South->MoraleTransfer = 0;
  South->SetMorale(50);
  Engine->TransferNationalMorale(North, South, 100000);
  EXPECT_EQ(South->BattleSummary.MoraleGained, -5);
  EXPECT_EQ(South->GetMorale(), 45);
  // None from a loser at 0.
  South->BattleSummary.Reset();
  South->SetMorale(0);
  const int32_t Before = North->GetMorale();
  Engine->TransferNationalMorale(North, South, 500);
  EXPECT_EQ(North->GetMorale(), Before);
  // Without the rule nothing moves, not even the pool.
  rulNationalMorale = 0;
  South->SetMorale(100);
  South->MoraleTransfer = 0;
  Engine->TransferNationalMorale(North, South, 500);
  EXPECT_EQ(South->MoraleTransfer, 0);
  EXPECT_EQ(South->GetMorale(), 100);
}

// The defender choice: North's hussars (charging, disrupting) against South's brigade of two
// infantry elements and a gun.
class DefenderTest : public ExchangeTest {
protected:
  void SetUp() override {
    ExchangeTest::SetUp();
    Models->Get(1)->IsSupport = true;  // the guns
    Models->Get(4)->Attributes = "*Charge*|*disrupt*";
    qortest::AddDef("Cavalry", {{4, 1}});
    qortest::AddDef("Battery", {{1, 2}});
    A = Place(North, {6}, Region, 0);
    B = Place(South, {0, 4}, Region, 1);  // a brigade (24 hits), a division (40 hits)
    Attacker = A->Get(0)->GetSubUnit(0);
    Brigade = UnitOf(B, 0);
    Division = UnitOf(B, 4);
  }
  // Elements chosen over N draws, by model UID.
  std::map<int32_t, int32_t> Chosen(int32_t N, int32_t Range, TUnit* Target) {
    std::map<int32_t, int32_t> R;
    for (int32_t I = 0; I < N; ++I) {
      TUnit* D = Target;
      if (TSubUnit* E = Engine->MakeAttack(Attacker, D, Range)) ++R[E->ModelUID];
    }
    return R;
  }
  TGroup* A = nullptr;
  TGroup* B = nullptr;
  TSubUnit* Attacker = nullptr;
  TUnit* Brigade = nullptr;
  TUnit* Division = nullptr;
};

TEST_F(DefenderTest, AtRangeNoChargeAndOnlyLineElements) {
  qortest::TRandomScript Dice;
  const auto R = Chosen(200, 1, Brigade);
  EXPECT_FALSE(Attacker->Charging);
  EXPECT_EQ(R.count(1), 0u);
  EXPECT_EQ(R.at(0), 200);
  // One draw per choice, among the two infantry elements' 20 hits: no die of a charge.
  EXPECT_EQ(Dice.Draws.size(), 200u);
}

TEST_F(DefenderTest, AChargeRollsTheTwentySidedDieAndWeighsEveryLineElementAlike) {
  Brigade->GetSubUnit(0)->SetCohesion(0);  // lost 60 cohesion: still 255 copies
  qortest::TRandomScript Dice;
  Dice.Dice({1});
  TUnit* D = Brigade;
  TSubUnit* E = Engine->MakeAttack(Attacker, D, 0);
  ASSERT_NE(E, nullptr);
  EXPECT_TRUE(Attacker->Charging);
  EXPECT_EQ(E->ModelUID, 0);
  ASSERT_GE(Dice.Draws.size(), 2u);
  EXPECT_EQ(Dice.Draws[0].first, 20);
  EXPECT_EQ(Dice.Draws.back().first, 2 * 255);  // two line elements, 255 copies each

  // A failed roll: no charge, the draw goes by hits.
  Dice.Draws.clear();
  Dice.Dice({20});
  D = Brigade;
  Engine->MakeAttack(Attacker, D, 0);
  EXPECT_FALSE(Attacker->Charging);
  EXPECT_EQ(Dice.Draws.back().first, 20);  // the two line elements' 10 hits each

  // Nobody charges into a structure.
  B->InCS = 1;
  Dice.Draws.clear();
  D = Brigade;
  Engine->MakeAttack(Attacker, D, 0);
  EXPECT_FALSE(Attacker->Charging);
  ASSERT_EQ(Dice.Draws.size(), 1u);
  EXPECT_EQ(Dice.Draws[0].first, 20);  // only the hits draw
}

TEST_F(DefenderTest, ASupportUnitStrikesTheUnitWithMostHits) {
  TGroup* Guns = Place(North, {7}, Region, 0);
  TSubUnit* Gun = Guns->Get(0)->GetSubUnit(0);
  TUnit* D = Brigade;
  TSubUnit* E = Engine->MakeAttack(Gun, D, 1);
  ASSERT_NE(E, nullptr);
  EXPECT_EQ(D, Division);
  EXPECT_EQ(E->GetUnit(), Division);
}

// A unit at cadre level is a state the target draw allows: its line is written, but as no
// error, which would count toward stopping an unattended hosting.
TEST_F(DefenderTest, ElementsWithoutHitsAreNeverChosenAndACadreIsNoError) {
  ASSERT_EQ(Brigade->GetSubUnit(0)->ModelUID, 0);
  Brigade->GetSubUnit(0)->Hits = 0;
  const auto R = Chosen(100, 1, Brigade);
  EXPECT_EQ(R.at(0), 100);  // the other infantry element every time
  for (int32_t I = 0; I < Brigade->Count(); ++I) Brigade->GetSubUnit(I)->Hits = 0;
  TUnit* D = Brigade;
  const int32_t Errors = ErrorCount;
  EXPECT_EQ(Engine->MakeAttack(Attacker, D, 1), nullptr);
  EXPECT_EQ(BattleCount("TBattleEngine.MakeAttack While picking a sub unit: Erroneous logic"), 1);
  EXPECT_EQ(ErrorCount, Errors);
  D = nullptr;
  EXPECT_EQ(Engine->MakeAttack(Attacker, D, 1), nullptr);
  EXPECT_EQ(BattleCount("While picking DEFUnit:"), 1);
}

// The draw counts each element's copies instead of listing them: every number drawn picks the
// element a bag of the same copies, listed element by element, holds at that entry (no copies
// at 0 hits, at most the bag's limit).
TEST_F(DefenderTest, EachNumberDrawnPicksTheElementOfABagOfTheSameCopies) {
  qortest::AddDef("Regiment", {{0, 5}});
  TGroup* C = Place(South, {ListUnitDefs->Count() - 1}, Region, 1);
  TUnit* Regiment = C->Get(0);
  ASSERT_EQ(Regiment->Count(), 5);
  const int32_t Hits[] = {3, 0, 300, 1, 7};
  TRandomBag Bag;
  for (int32_t I = 0; I < 5; ++I) {
    Regiment->GetSubUnit(I)->Hits = Hits[I];
    Bag.Add(Regiment->GetSubUnit(I)->UID, Hits[I], false);
  }
  ASSERT_EQ(Bag.Count(), 3 + RandomBagMaxCopies + 1 + 7);
  for (int32_t R = 0; R < Bag.Count(); ++R) {
    qortest::TRandomScript Dice;
    Dice.Script({R});
    TUnit* D = Regiment;
    TSubUnit* E = Engine->MakeAttack(Attacker, D, 1);
    ASSERT_NE(E, nullptr);
    ASSERT_EQ(Dice.Draws.size(), 1u);
    EXPECT_EQ(Dice.Draws[0].first, Bag.Count());
    EXPECT_EQ(E->UID, Bag.Entries[static_cast<size_t>(R)]) << "entry " << R;
  }
}

TEST_F(DefenderTest, AnotherKindDrawsAmongAllElementsByHits) {
  TGroup* Fleet = Place(South, {2}, Region, 1);
  Models->Get(3)->IsSupport = true;  // even support ships are hit by a land element's fire
  qortest::TRandomScript Dice;
  TUnit* D = Fleet->Get(0);
  TSubUnit* E = Engine->MakeAttack(Attacker, D, 1);
  ASSERT_NE(E, nullptr);
  EXPECT_EQ(E->ModelUID, 3);
  EXPECT_EQ(Dice.Draws.back().first, 6);  // two frigates of 3 hits
}

}  // namespace
}  // namespace battletest
