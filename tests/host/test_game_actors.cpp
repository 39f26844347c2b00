// The game-actor phase of the host: historical options within their pools and uses, their
// upkeep and reset, foreign entry, the prisoner exchange, reinforcements raised as cadres where
// the placement answers, the other purchases, the end-of-turn removal of the generic options
// and requests no faction could have meant.
#include "tests/host/game_actors_fixture.h"

namespace hosttest {
namespace {

TEST_F(GameActors, HistoricalOptionsRunOnlyWithinTheirPoolAndUses) {
  // Nothing asked: only the per-turn values.
  North->SetInflation(7);
  North->InflationLevel = 0;
  ASSERT_TRUE(Run());
  EXPECT_EQ(North->InflationLevel, 7);
  EXPECT_EQ(North->GetMoney(), 100000);
  EXPECT_EQ(North->Events.Count(), 0);

  TActorPoolRec Money;
  Money.MaxUse = 1;
  Money.Title = "War Bonds";
  Money.Param1 = 100;
  Money.Param2 = 50;
  Money.Cost[astMorale] = 5;
  Money.Cost[astVP] = 2;
  Money.Cost[astInflation] = 1;
  Offer(North, 5008, Money);
  Offer(North, 5012, Money);
  Ask(North, 5008, 1);
  Ask(North, 5009, 1);  // no pool record: never executed, never cancelled
  Ask(North, 5012, 2);  // more uses than the pool allows
  const int32_t Gain = North->CalcFinancialYield(100, 50);
  ASSERT_TRUE(Run());
  EXPECT_EQ(Request(North, 5008).I2, 1);
  EXPECT_EQ(Request(North, 5009).Count, 1);
  EXPECT_EQ(Request(North, 5009).I2, 0);
  EXPECT_EQ(Request(North, 5012).Count, 2);
  EXPECT_EQ(Request(North, 5012).I2, 0);
  // A gain of nothing is still a use, paid.
  EXPECT_EQ(North->GetMorale(), 45);
  EXPECT_EQ(North->GetVP(), 98);
  EXPECT_EQ(North->InflationLevel, 8);
  EXPECT_EQ(North->GetMoney(), 100000 + Gain);
  EXPECT_EQ(Messages(North, "msg5008"), 1);
  ASSERT_EQ(South->Events.Count(), 1);
  // Used: not again.
  ASSERT_TRUE(Run());
  EXPECT_EQ(Request(North, 5008).I2, 1);
  EXPECT_EQ(North->GetMorale(), 45);
}

TEST_F(GameActors, UsedOptionsComeBackOnTheirResetTurns) {
  TActorPoolRec P;
  P.ResetFreq = 3;
  Offer(North, 5010, P);
  World->WorldTurnsPerYear = 12;
  for (int32_t Turn = 1; Turn <= 24; ++Turn) {
    North->ActorRequests.Clear();
    Ask(North, 5010, 1, 1);
    World->TurnNumber = Turn;
    ASSERT_TRUE(Run());
    const int32_t Y = Turn % 12;
    const bool Reset = Y == 2 || Y == 5 || Y == 8 || Y == 11;
    EXPECT_EQ(North->ActorRequests.Count(), Reset ? 0 : 1) << Turn;
  }
}

TEST_F(GameActors, MinorityCostsItsVPEveryTurn) {
  TActorPoolRec P;
  P.Cost[astVP] = 3;
  Offer(North, 5006, P);
  Ask(North, 5006, 1);
  ASSERT_TRUE(Run());  // bought and kept: 3 paid
  ASSERT_TRUE(Run());  // in force, used: 3 again
  EXPECT_EQ(North->GetVP(), 94);
  EXPECT_EQ(Request(North, 5006).I2, 1);
}

TEST_F(GameActors, ADraftOfNobodyCostsNothingAndWaits) {
  TActorPoolRec P;
  P.Param1 = 20;
  P.Cost[astMorale] = 5;
  P.Cost[astMoney] = 10;
  Offer(North, 5000, P);
  Ask(North, 5000, 1);
  ASSERT_TRUE(Run());  // no city: nobody to draft
  EXPECT_EQ(North->GetMorale(), 50);
  EXPECT_EQ(North->GetConscript(), 0);
  EXPECT_EQ(Request(North, 5000).I2, 0);
  // With a city the draft is found with the morale the payment leaves.
  Build(North, 2, forcestest::sdCity, 10);
  const int32_t Expected = North->CalcDraftYield(20 - 5);
  ASSERT_GT(Expected, 0);
  ASSERT_TRUE(Run());
  EXPECT_EQ(North->GetConscript(), Expected);
  EXPECT_EQ(North->GetMorale(), 45);
  EXPECT_EQ(North->GetMoney(), 100000 - 10 * Expected);
  EXPECT_EQ(Request(North, 5000).I2, 1);
}

TEST_F(GameActors, ForeignEntryRolls) {
  ASSERT_NE(NorthDef(), nullptr);
  NorthDef()->ForeignEntryKind = 1;
  struct TCase {
    int32_t Param1, Param2, Param3;
    bool Success;
    int32_t Lo, Hi;
  } Cases[] = {{100, 1, 0, true, 0, 0}, {100, 10, 0, true, 5, 10}, {0, 0, 1, false, 0, 0}};
  for (const TCase& C : Cases) {
    North->ActorRequests.Clear();
    North->SetForeignEntry(-9999);
    North->Events.Clear();
    TActorPoolRec P;
    P.Param1 = C.Param1;
    P.Param2 = C.Param2;
    P.Param3 = C.Param3;
    P.MsgString = "won";
    P.SParam1 = "lost";
    P.Cost[astMoney] = -999;  // no money cost
    Offer(North, 5020, P);
    Ask(North, 5020, 1);
    ASSERT_TRUE(Run());
    EXPECT_EQ(Messages(North, C.Success ? "won" : "lost"), 1) << C.Param1;
    if (C.Success) {
      EXPECT_GE(North->GetForeignEntry(), C.Lo);
      EXPECT_LE(North->GetForeignEntry(), C.Hi);
    }
    EXPECT_EQ(North->GetMoney(), 100000);
    EXPECT_EQ(Request(North, 5020).I2, 1);
  }
  // A faction that cannot alter foreign entry: cancelled, always logged.
  NorthDef()->ForeignEntryKind = 0;
  North->ActorRequests.Clear();
  Ask(North, 5021, 1);
  Offer(North, 5021, TActorPoolRec{});
  ASSERT_TRUE(Run());
  EXPECT_EQ(North->ActorRequests.Count(), 0);
  EXPECT_EQ(Log->Count("[Foreign Entry Segment] The Faction can't alter Foreign Entry"), 1);
}

TEST_F(GameActors, PrisonersAreExchangedOnlyWhenBothEnemiesBuy) {
  ASSERT_NE(NorthDef(), nullptr);
  NorthDef()->NativeTag = "NOR";
  South->AddFacVar("NOR", 10);
  TActorPoolRec P;
  P.Param1 = 50;
  P.MsgString = "released";
  P.SParam1 = "returned";
  Offer(North, 5023, P);
  Offer(South, 5023, P);
  Ask(South, 5023, 1);
  ASSERT_TRUE(Run());
  EXPECT_EQ(South->GetFacVar("NOR"), 10);
  EXPECT_EQ(North->GetConscript(), 0);
  // Both sides buy it in one turn: South releases half of the Northern prisoners it holds.
  South->ActorRequests.Clear();
  Ask(South, 5023, 1);
  Ask(North, 5023, 1);
  ASSERT_TRUE(Run());
  EXPECT_EQ(South->GetFacVar("NOR"), 5);
  EXPECT_EQ(North->GetConscript(), 5);
  EXPECT_EQ(Messages(South, "released"), 1);
  EXPECT_EQ(Messages(North, "returned"), 1);
}

TEST_F(GameActors, ReinforcementsArriveAsCadresWithinTheForcePool) {
  North->AddUnitPool(Line, 5);
  StackIn(North, 0, {Line, Line, Line, Line});
  North->ChangeSimpleActorRequest(Line, 3);
  PickLog.Answers = {2};
  ASSERT_TRUE(Run());
  // One unit raised (the pool allows one more), the request keeps 2.
  EXPECT_EQ(North->GetSimpleActorRequest(Line), 2);
  ASSERT_EQ(North->Groups.Count(), 2);
  TGroup* New = North->Groups.Get(1);
  EXPECT_EQ(New->StartSubSpace, 2);
  EXPECT_EQ(New->Posture, 2);
  ASSERT_EQ(New->Count(), 1);
  for (const auto& E : *New->Get(0)) {
    EXPECT_EQ(E->Hits, 1);
    EXPECT_EQ(E->Cohesion, 1);
  }
  EXPECT_EQ(Events(North, 28), 1);
  EXPECT_EQ(PickLog.Words, std::vector<std::string>{"OwnedCities;NotEnemy;Squared"});
  // The pool is full now: the request goes, nothing raised.
  ASSERT_TRUE(Run());
  EXPECT_EQ(North->GetSimpleActorRequest(Line), 0);
  EXPECT_EQ(North->Groups.Count(), 2);
}

TEST_F(GameActors, UnitsOfOneKindPlacedTogetherShareAStackAndALeaderArrivesWhole) {
  North->AddUnitPool(Line, 10);
  North->AddUnitPool(Leader, 10);
  North->ChangeSimpleActorRequest(Line, 2);
  North->ChangeSimpleActorRequest(Leader, 1);
  PickLog.Answers = {3};
  ASSERT_TRUE(Run());
  ASSERT_EQ(North->Groups.Count(), 1);
  TGroup* G = North->Groups.Get(0);
  ASSERT_EQ(G->Count(), 3);
  int32_t Whole = 0;
  for (const auto& U : *G)
    if (U->IsLeaderOnly()) {
      ++Whole;
      EXPECT_GT((*U->begin())->Cohesion, 1);
    }
  EXPECT_EQ(Whole, 1);
  EXPECT_EQ(North->ActorRequests.Count(), 0);
  EXPECT_EQ(Events(North, 28), 1);
}

TEST_F(GameActors, TheCapitalRuleFallsBackToTheObjectivesWhenTheCapitalIsBesieged) {
  ListUnitDefs->Get(Line)->RaiseRule = 7;
  North->AddUnitPool(Line, 10);
  Build(North, 4, forcestest::sdCity, 2);
  North->SetCapital(4, 1);
  North->Regions.Fetch(4, true)->Besieged = true;
  North->ChangeSimpleActorRequest(Line, 1);
  PickLog.Answers = {-1};
  ASSERT_TRUE(Run());
  EXPECT_EQ(PickLog.Words, std::vector<std::string>{"OwnedObjCities;NotEnemy"});
  // No region: the request goes, nothing paid.
  EXPECT_EQ(North->ActorRequests.Count(), 0);
  EXPECT_EQ(North->GetMoney(), 100000);
  // Free again, the capital takes the unit without a pick.
  North->Regions.Fetch(4, true)->Besieged = false;
  North->ChangeSimpleActorRequest(Line, 1);
  ASSERT_TRUE(Run());
  EXPECT_EQ(PickLog.Words.size(), 1u);
  ASSERT_EQ(North->Groups.Count(), 1);
  EXPECT_EQ(North->Groups.Get(0)->StartSubSpace, 4);
}

TEST_F(GameActors, MovingTheCapitalTakesTheOnlyCandidateAndTellsTheStrongestEnemy) {
  NorthDef()->MaxCapitalNb = 1;
  North->Capitals.Clear();  // one capital allowed and none entered
  Build(North, 3, forcestest::sdCity, 4);
  Control(North, 3, 100);
  North->Regions.Fetch(3, true)->Loyalty = 80;
  North->Objectives.Add(3, 5);
  TActorPoolRec P;
  P.Title = "Seat of Government";
  P.Cost[astMoney] = 10;
  Offer(North, 5019, P);
  Ask(North, 5019, 1);  // the third candidate asked: the only one there is serves
  ASSERT_TRUE(Run());
  ASSERT_EQ(North->Capitals.Count(), 1);
  EXPECT_EQ(North->Capitals.Keys.GetInt(0), 3);
  EXPECT_EQ(North->Capitals.IntValues.GetInt(0), 1) << "the least weight";
  EXPECT_EQ(North->GetMoney(), 100000 - 10);
  EXPECT_EQ(Request(North, 5019).I2, 1) << "its own request is marked used";
  EXPECT_EQ(Messages(North, "msg5019"), 1);
  ASSERT_EQ(South->Events.Count(), 1) << "the strongest enemy is told";
  EXPECT_EQ(South->Events.Get(0)->SubType, 27);
  // Used: a second turn changes nothing.
  ASSERT_TRUE(Run());
  EXPECT_EQ(North->GetMoney(), 100000 - 10);
  EXPECT_EQ(South->Events.Count(), 1);
}

TEST_F(GameActors, AReinforcementWithoutAModelIsCancelledWithAReport) {
  North->AddUnitPool(Line, 5);
  ListUnitDefs->Get(Line)->ModelTypes.Clear();
  North->ChangeSimpleActorRequest(Line, 2);
  PickLog.Answers = {2};
  ASSERT_TRUE(Run());
  EXPECT_EQ(North->GetSimpleActorRequest(Line), 0);
  EXPECT_EQ(North->Groups.Count(), 0);
  EXPECT_EQ(North->GetMoney(), 100000);
  EXPECT_EQ(Log->Count("has no model."), 1);
  EXPECT_TRUE(PickLog.Words.empty()) << "no region is drawn for it";
}

TEST_F(GameActors, TransportsLoyaltiesEconomicsAndReplacements) {
  // Rail purchases are executed in one turn and the request goes.
  North->ChangeSimpleActorRequest(5015, 3);
  North->ChangeSimpleActorRequest(5016, 1);
  ASSERT_TRUE(Run());
  EXPECT_EQ(North->GetRail(), 30);
  EXPECT_EQ(North->GetTrspt(), 5);
  EXPECT_EQ(North->ActorRequests.Count(), 0);
  // A loyalty programme at level 1 where loyalty is 50 pays the VP of every held region.
  Build(North, 1, forcestest::sdCity, 1);
  Control(North, 1, 100);
  World->RegionCmns->Get(1)->VP = 4;
  North->Regions.Fetch(1, true)->Loyalty = 50;
  Ask(North, 5101, 1, 0, "0");
  ASSERT_TRUE(Run());
  EXPECT_EQ(North->GetVP(), 96);
  EXPECT_EQ(Request(North, 5101, "0").Count, 1);
  // An area without an own city: cancelled without a line.
  Ask(South, 5101, 1, 0, "0");
  Ask(South, 5102, 2, 0, "0");
  ASSERT_TRUE(Run());
  EXPECT_EQ(South->ActorRequests.Count(), 0);
  EXPECT_EQ(Log->Count("Erroneous request"), 0);
  // Replacements without needs are cancelled.
  Ask(North, 5100, 5, 0, "NOR", "23");
  ASSERT_TRUE(Run());
  EXPECT_EQ(Request(North, 5100, "NOR").Count, 0);
}

TEST_F(GameActors, RequestsNoFactionCouldHaveMeantAreDroppedWithoutHarm) {
  FullDebug = true;
  Offer(North, 5008, TActorPoolRec{});
  North->ActorRequests.Add(5008, "NULL&NULL&1&0&NULL&NULL&NULL&0&0&0&0&0");              // 12 fields
  North->ActorRequests.Add(5100, "NOR&23&1&0&NULL&NULL&NULL&0&0&0&0&0&0&0");            // 14 fields
  North->ActorRequests.Add(5101, "NULL&NULL&NULL&NULL&NULL&NULL&NULL&NULL&NULL&NULL&NULL&NULL&NULL");
  North->ActorRequests.Add(5102, "77&NULL&2&0&NULL&NULL&NULL&0&0&0&0&0&0");            // no such area
  North->ActorRequests.Add(5100, "NOR&500&3&0&NULL&NULL&NULL&0&0&0&0&0&0");            // no such family
  North->ActorRequests.Add(Line, "5000000000");                                          // beyond 32 bits
  North->ActorRequests.Add(5015, "-4");
  North->ActorRequests.Add(5003, "NULL");
  for (int32_t I = 0; I < 1000; ++I) Ask(North, 5011, 1);
  TActorPoolRec Negative;
  Negative.Cost[astMorale] = -50;
  Offer(North, 5011, Negative);
  ASSERT_TRUE(Run());
  EXPECT_EQ(North->GetMorale(), 50);
  EXPECT_EQ(North->GetRail(), 0);
  EXPECT_EQ(North->Groups.Count(), 0);
  EXPECT_GE(Log->Count("Erroneous request for ActorUID"), 5);
  // The 12-field option is an option of one use: used once, paid nothing it did not cost.
  EXPECT_EQ(North->GetMoney(), 100000 + North->CalcFinancialYield(0, 0));
  for (int32_t I = 0; I < North->ActorRequests.Count(); ++I) {
    const int32_t UID = North->ActorRequests.Keys.GetInt(I);
    EXPECT_TRUE(UID == 5008 || UID == 5011) << UID;
  }
}

TEST_F(GameActors, GenericOptionsLiveForOneTurn) {
  Ask(North, 5025, 1, 0, "Embargo");
  Ask(North, 5050, 2, 0, "Rally");
  Ask(North, 5024, 1);
  Ask(South, 5030, 0, 0, "Bad");
  ASSERT_TRUE(Host->ResetGenericOptionsTransaction());
  ASSERT_EQ(North->ActorRequests.Count(), 1);
  EXPECT_EQ(North->ActorRequests.Keys.GetInt(0), 5024);
  EXPECT_EQ(South->ActorRequests.Count(), 0);
  EXPECT_EQ(Log->Count("Starting ResetGenericOptionsTransaction"), 1);
}

}  // namespace
}  // namespace hosttest
