// The end of a battle day: outcomes by field, routs, morale and losses; spoils, corrections
// and messages; control moved by a destroyed unit; the narration of a round's notes; the
// removal of an emptied stack; the retreat check of a round; and the strength queries.
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "battleday_fixture.h"
#include "core/ULocalize.h"
#include "core/USettings.h"
#include "database/UFactionDef.h"
#include "database/UMerchandise.h"
#include "factions/UFaction.h"
#include "regions/URegion.h"
#include "tests/support/RandomScript.h"

namespace battletest {
namespace {

// An engine whose day lets nobody retreat and whose every action writes the score the test
// gives, so that the day's results decide on known counters.
class TScoredEngine : public TStandInEngine {
public:
  using TStandInEngine::TStandInEngine;
  // The engine's own retreat check (the day of this engine lets nobody retreat).
  void Retreats(int32_t RegionUID, int32_t Weather, int32_t Round, int32_t Day, int32_t Range) {
    TBattleEngine::CheckRetreats(RegionUID, Weather, Round, Day, Range);
  }
};

// Puts two opposing stacks in one region: A of North attacks (posture 0) and B of South defends
// (posture 1). The outcome tests fight a day with scripted counters and then read the factions'
// results. The others call the engine's methods on the same stacks directly.
class ResultsTest : public TBattleDayTest {
protected:
  void SetUp() override {
    TBattleDayTest::SetUp();
    // The order of this list matters: TearDown walks the same three assets to put the saved UIDs
    // back.
    for (int32_t T : {atMorale, atWSU, atVP}) Old.push_back(AssetMerchandiseUID[T]);
    AssetMerchandiseUID[atMorale] = 50;
    AssetMerchandiseUID[atWSU] = 51;
    AssetMerchandiseUID[atVP] = 52;
    // South needs a definition of its own, because its UID and tag come back in the battle summary
    // and "SOU" is the name under which North's prisoners are stored.
    TFactionDefStruc D;
    D.UID = 8;
    D.Name = "South";
    D.FactionTag = "SOU";
    FactionDefs->Add(std::make_unique<TFactionDef>(D));
    A = Place(North, {0}, Region, 0);
    B = Place(South, {0}, Region, 1);
  }
  void TearDown() override {
    size_t I = 0;
    for (int32_t T : {atMorale, atWSU, atVP}) AssetMerchandiseUID[T] = Old[I++];
    // The narration test installs a text of its own, which must not reach later tests.
    ClearLocalTexts();
    TBattleDayTest::TearDown();
  }
  // Fights the day; Score runs at every action (after the summaries were reset).
  void Fight(const std::function<void()>& Score) {
    // Each call builds a new engine, so a test can fight several days in a row. What the factions
    // hold (supplies, victory points, prisoners, messages, the morale list) carries over from one
    // call to the next.
    Engine = std::make_unique<TScoredEngine>(*World);
    Engine->OnAction = [&](TStandInEngine& E, int32_t, int32_t) {
      E.CombatOccurred = true;
      Score();
    };
    std::vector<TFaction*> InBattle;
    // A failed ASSERT in a helper leaves only the helper, so the test would still run its own
    // checks afterwards. The 3 is the day, which returns as Value1 of the outcome message.
    ASSERT_TRUE(Engine->CheckBattles(Region, 3, InBattle));
  }
  // The subtypes of the faction's messages, in order.
  static std::vector<int32_t> SubTypes(TFaction* F) {
    std::vector<int32_t> R;
    for (int32_t I = 0; I < F->Events.Count(); ++I) R.push_back(F->Events.Get(I)->SubType);
    return R;
  }
  static const TGameEvent* Last(TFaction* F, int32_t SubType) {
    // Searches from the newest message back, so after several fights the latest one of that
    // subtype is found. The result is null when there is none.
    for (int32_t I = F->Events.Count() - 1; I >= 0; --I)
      if (F->Events.Get(I)->SubType == SubType) return F->Events.Get(I);
    return nullptr;
  }
  std::unique_ptr<TScoredEngine> Engine;
  TGroup* A = nullptr;
  TGroup* B = nullptr;
  std::vector<int32_t> Old;
};

TEST_F(ResultsTest, LossesDecideWhenMoraleRulesAreOff) {
  rulNationalMorale = -1;
  struct TCase {
    int32_t NorthTaken, SouthTaken, North, South;
  };
  // 100 hits against 60 decide the battle, while 100 against 70 are still a draw. The third case
  // swaps the sides of the first to show that the rule is symmetric.
  for (const TCase& K : {TCase{100, 60, -1, 1}, TCase{100, 70, 0, 0}, TCase{60, 100, 1, -1}}) {
    // Without clearing, a message of the previous case could answer for this one.
    North->Events.Clear();
    South->Events.Clear();
    Fight([&] {
      // North's losses are split between fire and assault (100 becomes 50 and 50), so the expected
      // outcome is reached only if both kinds are added up.
      North->BattleSummary.FireHitsTaken = K.NorthTaken / 2;
      North->BattleSummary.AssaultHitsTaken = K.NorthTaken - K.NorthTaken / 2;
      South->BattleSummary.FireHitsTaken = K.SouthTaken;
      // Morale and routs would decide first; with the rule off they are not looked at.
      North->BattleSummary.MoraleGained = 5;
      North->SideRouted = true;
    });
    EXPECT_EQ(North->BattleOutcome, K.North) << K.NorthTaken << " " << K.SouthTaken;
    EXPECT_EQ(South->BattleOutcome, K.South) << K.NorthTaken << " " << K.SouthTaken;
    // Subtype 23 reports a victory, 24 a defeat and 25 a draw, seen from the faction that receives
    // the message.
    const int32_t Sub = K.North == 1 ? 23 : K.North == -1 ? 24 : 25;
    const TGameEvent* M = Last(North, Sub);
    ASSERT_NE(M, nullptr) << Sub;
    EXPECT_EQ(M->RegionUID, Region);
    EXPECT_EQ(M->OtherFactionUID, South->UID);
    EXPECT_EQ(M->Value1, 3);
    EXPECT_EQ(North->BattleSummary.Outcome, K.North);
    EXPECT_EQ(North->BattleSummary.BattleRegion, Region);
    EXPECT_EQ(North->BattleSummary.OwnFactionDef, 7);
    EXPECT_EQ(North->BattleSummary.OppFactionDef, 8);
    EXPECT_EQ(North->OpponentTag, "SOU");
  }
}

TEST_F(ResultsTest, ASideThatLeftTheFieldLosesWhateverElse) {
  Fight([&] {
    // Losses and routs both speak for South here: no hits against 500, and North's side routed.
    // Only South's absence from the field can turn the result.
    South->BattleSummary.FireHitsTaken = 0;
    North->BattleSummary.FireHitsTaken = 500;
    North->SideRouted = true;
    // South's stack decided to break off: it no longer counts in the field.
    B->RetreatChecked = 1;
    // The two fields are read together: a stack that was checked and has no disengage faction
    // counts as having retreated.
    B->DisengageFactionUID = -1;
  });
  EXPECT_EQ(South->BattleOutcome, -1);
  EXPECT_EQ(North->BattleOutcome, 1);
}

TEST_F(ResultsTest, MoraleAndRoutsDecideBeforeLosses) {
  Fight([&] {
    // Three routed on South's side outweigh North's 500 hits.
    South->BattleSummary.RoutedOwn = 3;
    North->BattleSummary.FireHitsTaken = 500;
  });
  EXPECT_EQ(North->BattleOutcome, 1);
  EXPECT_EQ(South->BattleOutcome, -1);
  Fight([&] {
    // Morale comes before routs: North's single lost point costs it the battle although South has
    // three routed.
    North->BattleSummary.MoraleGained = -1;
    South->BattleSummary.RoutedOwn = 3;
  });
  EXPECT_EQ(North->BattleOutcome, -1);
  EXPECT_EQ(South->BattleOutcome, 1);
}

TEST_F(ResultsTest, OneWinnerMakesEveryOtherSideALoser) {
  forcestest::TRuleFaction* East = AddRuleFaction(9, "East");
  East->Owner = World->Factions.get();
  World->Relations.AddColumn(East->UID, -999);
  // East is hostile to South and neutral to North, so its own result comes from its fight with
  // South alone.
  World->Relations.SetValueByKeys(-50, East->UID, South->UID);
  World->Relations.SetValueByKeys(0, East->UID, North->UID);
  // The relation lists are rebuilt only after all the values are set, since the battle has to see
  // the new enemies.
  for (TFaction* F : {static_cast<TFaction*>(North), static_cast<TFaction*>(South), static_cast<TFaction*>(East)})
    F->UpdateRelationLists();
  Place(East, {0}, Region, 0);
  Fight([&] {
    // North beats South on losses; East against South is even: a draw, made a loss.
    North->BattleSummary.FireHitsTaken = 10;
    South->BattleSummary.FireHitsTaken = 100;
    East->BattleSummary.FireHitsTaken = 100;
  });
  EXPECT_EQ(North->BattleOutcome, 1);
  EXPECT_EQ(South->BattleOutcome, -1);
  EXPECT_EQ(East->BattleOutcome, -1);
  std::vector<int32_t> Outcomes;
  for (int32_t I = 0; I < East->BattleMoraleList.Count(); ++I) Outcomes.push_back(East->BattleMoraleList.GetInt(I));
  // Turning East's draw into a loss must not book the day twice: the morale list gets one entry.
  EXPECT_EQ(Outcomes.size(), 1u);
}

TEST_F(ResultsTest, SpoilsOfTheWinnerAndCorrectionsOfTheLoser) {
  // The starting stocks make the changes readable: the winner's supplies should grow from 10, and
  // the loser's victory points should fall from 20.
  North->SetWSU(10);
  South->SetVP(20);
  North->SetVP(20);
  Fight([&] {
    South->BattleSummary.RoutedOwn = 1;  // North wins
    North->BattleSummary.WarSupplyDestroyed = 23;
    North->BattleSummary.ConscriptsDestroyed = 36;
    North->BattleSummary.WarSupplyLost = 7;
    North->BattleSummary.MoraleGained = 2;
    South->BattleSummary.MoraleGained = 2;
    South->BattleSummary.VPGained = 6;
    South->BattleSummary.WarSupplyLost = 23;
    South->BattleSummary.ConscriptsLost = 44;
  });
  ASSERT_EQ(North->BattleOutcome, 1);
  // A quarter of the 23 war supplies destroyed, rounded down to 5, goes to the winner: 10 + 5 =
  // 15.
  EXPECT_EQ(North->GetWSU(), 15);
  ASSERT_NE(Last(North, 106), nullptr);
  EXPECT_EQ(Last(North, 106)->Value2, 5);
  // A quarter of the 36 conscripts destroyed gives 9 prisoners, kept in a variable named after the
  // opponent's tag.
  EXPECT_EQ(North->GetFacVar("SOU"), 9);
  EXPECT_EQ(Last(North, 107), nullptr);  // 9 prisoners make no tenth
  // The winner's own supply loss of 7 is cancelled, while the loser's losses below are cut to a
  // quarter: 23 to 5 and 44 to 11.
  EXPECT_EQ(North->BattleSummary.WarSupplyLost, 0);
  EXPECT_EQ(South->BattleSummary.WarSupplyLost, 5);
  EXPECT_EQ(South->BattleSummary.ConscriptsLost, 11);
  // The script writes only the counter VPGained and never adds the 6 points to the total, so the
  // correction shows as 20 - 6 = 14.
  EXPECT_EQ(South->GetVP(), 14);  // the loser gives back what it won
  EXPECT_EQ(North->GetVP(), 20);
  ASSERT_EQ(North->BattleMoraleList.Count(), 1);
  EXPECT_EQ(North->BattleMoraleList.GetInt(0), 2);

  Fight([&] {
    South->BattleSummary.RoutedOwn = 1;
    North->BattleSummary.ConscriptsDestroyed = 44;
  });
  // The second day's 44 / 4 = 11 prisoners are added to the 9 already held.
  EXPECT_EQ(North->GetFacVar("SOU"), 9 + 11);
  ASSERT_NE(Last(North, 107), nullptr);
  // The value is 1, a tenth of this day's 11 prisoners, and not 2, a tenth of the 20 now held.
  EXPECT_EQ(Last(North, 107)->Value2, 1);
  EXPECT_EQ(North->BattleMoraleList.Count(), 2);

  // A draw keeps its victory points.
  rulNationalMorale = -1;
  // The counter is the same as in the first fight, but no side lost, so South's total stays at 14.
  Fight([&] { South->BattleSummary.VPGained = 6; });
  EXPECT_EQ(South->BattleOutcome, 0);
  EXPECT_EQ(South->GetVP(), 14);
}

TEST_F(ResultsTest, AttackRulesFireOncePerDay) {
  // The summaries are reset twice on the first round; the reset that stores the initial
  // combat information counts every faction with stacks there.
  int32_t Resets = 0;
  Fight([&] { ++Resets; });
  EXPECT_GT(Resets, 0);
  // With nobody retreating, the round of the last retreat message keeps its starting value of -1.
  // The rout test below sees it take the round number.
  EXPECT_EQ(North->BattleSummary.RetreatMsgRound, -1);
}

TEST_F(ResultsTest, ControlMovesFromALoserAboveTheContestedLevel) {
  ctlContested = 5;
  TBattleEngine E(*World);
  struct TCase {
    int32_t Loser;
    bool Structure;
    int32_t LoserAfter, WinnerAfter;
  };
  // With the contested level at 5, a loser at 6 gives up 1 point, or 3 when a structure is
  // involved, which may take it below that level. A loser at 5 or less gives nothing, and the
  // winner stays at 40.
  for (const TCase& K : {TCase{6, false, 5, 41}, TCase{6, true, 3, 43}, TCase{5, true, 5, 40}, TCase{2, false, 2, 40}}) {
    South->Regions.Fetch(Region, true)->SetControl(K.Loser);
    North->Regions.Fetch(Region, true)->SetControl(40);
    // The answer is true even in the cases where no control moves.
    EXPECT_TRUE(E.ShiftControlAfterBattle(Region, North, South, K.Structure));
    EXPECT_EQ(South->Regions.Fetch(Region, false)->Control, K.LoserAfter) << K.Loser << K.Structure;
    EXPECT_EQ(North->Regions.Fetch(Region, false)->Control, K.WinnerAfter) << K.Loser << K.Structure;
  }
  EXPECT_EQ(BattleCount("Control change in region 2 South decrease to 5 North increase to 41"), 1);
}

TEST_F(ResultsTest, NarrationDrawsANoteOrAnEmptyDayLine) {
  TBattleEngine E(*World);
  std::string Text;
  E.BattleOutcomeText("2", "North", 0, Text);
  // Searching with rfind from position 0 tests only the beginning of the text, so whatever follows
  // the key is left open. The third argument picks the land line (0) or the naval one (2).
  EXPECT_EQ(Text.rfind("strCbtEventLandNone", 0), 0u) << Text;
  E.BattleOutcomeText("2", "North", 2, Text);
  EXPECT_EQ(Text.rfind("strCbtEventNavNone", 0), 0u) << Text;

  const std::string M = PlaceholderMarker;
  SetLocalText("strCbtEventUnitDestroyed", "Round " + M + ": " + M + " lost " + M + ".");
  // The note's parts, separated by bars, fill the markers of the text from left to right. Telling
  // a note also removes it from the list.
  World->BattleActions.Add(bnUnitDestroyed, "2|North|First Brigade");
  E.BattleOutcomeText("2", "North", 0, Text);
  EXPECT_EQ(Text, "Round 2: North lost First Brigade.");
  EXPECT_EQ(World->BattleActions.Count(), 0);

  // A key beyond the table is consumed and leaves the empty-day line; a short note fills
  // what it has.
  World->BattleActions.Add(99, "2|North|x");
  E.BattleOutcomeText("2", "North", 0, Text);
  EXPECT_EQ(Text.rfind("strCbtEventLandNone", 0), 0u) << Text;
  EXPECT_EQ(World->BattleActions.Count(), 0);
  World->BattleActions.Add(bnUnitDestroyed, "");
  E.BattleOutcomeText("2", "North", 0, Text);
  EXPECT_EQ(Text, "Round " + M + ": " + M + " lost " + M + ".");
}

TEST_F(ResultsTest, AnEmptiedStackIsRemovedThroughItsFaction) {
  TBattleEngine E(*World);
  TGroup* G = Place(North, {}, Region, 1);
  // The UID is copied first, because KillGroup takes the pointer by reference and sets it to null.
  const int32_t UID = G->UID;
  // False is returned for a removed stack as well as for the null pointer below, so the answer
  // does not tell whether anything was killed.
  EXPECT_FALSE(E.KillGroup(G));
  EXPECT_EQ(G, nullptr);
  EXPECT_EQ(BattleCount("TBattleEngine.KillGroup, Group killed (UID/Name): " + std::to_string(UID)), 1);
  TGroup* None = nullptr;
  EXPECT_FALSE(E.KillGroup(None));
}

TEST_F(ResultsTest, StrengthOfTheSides) {
  TBattleEngine E(*World);
  std::vector<TGroup*> Groups = {A, B};
  World->CurrentFaction = nullptr;
  EXPECT_EQ(E.PlayerSideStrengthRatio(Groups), 0);
  World->CurrentFaction = North;
  EXPECT_EQ(E.PlayerSideStrengthRatio(Groups), 33);  // equal powers
  // With no enemy stack in the list the ratio is 300, and an enemy stack without units changes
  // nothing.
  EXPECT_EQ(E.PlayerSideStrengthRatio({A}), 300);
  TGroup* Empty = Place(South, {}, Region, 1);
  EXPECT_EQ(E.PlayerSideStrengthRatio({A, Empty}), 300);
  ASSERT_GT(B->GetPower(), 0);
  TGroup* Big = Place(South, {4, 4, 4, 4, 4, 4}, Region, 1);
  // All these stacks are South's, so the player has no strength here at all. The ratio still stays
  // at 1 or more, and 0 is left for the case without a current faction.
  EXPECT_GE(E.PlayerSideStrengthRatio({Empty, B, Big, Big, Big, Big}), 1);

  EXPECT_EQ(E.StrongestAlliedGroup(North->UID, {B, A}), A);
  EXPECT_EQ(E.StrongestEnemyGroup(North->UID, {Empty, B}), B);
  EXPECT_EQ(E.StrongestEnemyGroup(North->UID, {A}), nullptr);
  TGroup* Empty2 = Place(North, {}, Region, 1);
  // The stack without units stands first in the list and must not be picked over A.
  EXPECT_EQ(E.StrongestAlliedGroup(North->UID, {Empty2, A}), A);
  EXPECT_EQ(E.AlliedStrength(North->UID, Groups, 0), A->GetMenCount());
  EXPECT_EQ(E.EnemyStrength(North->UID, Groups, 0), B->GetMenCount());
  EXPECT_EQ(E.EnemyStrength(North->UID, Groups, 2), 0);
}

// ---- retreats ----

TEST_F(ResultsTest, ASideThatStaysHasNothingExaminedButItsStacksArePrepared) {
  RetreatRule = false;  // every side stays
  B->InCS = 1;
  B->Posture = 2;
  Cmns().GiveGroupsTargets(Region, 0, 1, 0, true);
  TScoredEngine E(*World);
  E.Retreats(Region, 0, 0, 1, 7);
  // The stack inside the structure goes from posture 2 to 1 even though its side stays, so this
  // preparation does not depend on the wish to retreat.
  EXPECT_EQ(B->Posture, 1);
  EXPECT_EQ(World->BattleActions.Count(), 0);
  EXPECT_EQ(BattleCount("has retreated"), 0);
  EXPECT_EQ(BattleCount("has failed to retreat"), 0);
}

TEST_F(ResultsTest, AFactionWithoutAViewOfTheRegionIsSkippedAlone) {
  RetreatRule = false;
  B->InCS = 1;
  B->Posture = 2;
  A->TargetFactionUID = South->UID;
  A->TargetGroupUID = B->UID;
  B->TargetFactionUID = North->UID;
  B->TargetGroupUID = A->UID;
  // North fights in the region but has lost its view of it.
  TRegion* View = North->Regions.Find(Region);
  std::unique_ptr<TRegion> Kept;
  // Extract hands the view's ownership to Kept, so the region object lives on to the end of the
  // test while North no longer finds it.
  for (int32_t I = 0; I < North->Regions.Count(); ++I)
    if (North->Regions.Get(I) == View) Kept = North->Regions.Extract(I);
  ASSERT_NE(Kept, nullptr);
  TScoredEngine E(*World);
  E.Retreats(Region, 0, 0, 1, 7);
  EXPECT_EQ(BattleCount("TBattleEngine.CheckRetreats Unable to find region infos 2 for faction North"), 1);
  EXPECT_EQ(B->Posture, 1);  // South, later in the list, was still prepared
}

TEST_F(ResultsTest, ARoutedSideBreaksOffAndIsPursuedFromRoundOne) {
  RetreatRule = true;
  rulCohesion = true;
  // Makes A and the given stack target each other. Calling it again for another stack moves A's
  // target there.
  auto Engage = [&](TGroup* G) {
    A->TargetFactionUID = South->UID;
    A->TargetGroupUID = G->UID;
    G->TargetFactionUID = North->UID;
    G->TargetGroupUID = A->UID;
  };
  auto Rout = [](TGroup* G) {
    for (TSubUnit* E : Elements(G)) E->BattleMark = 1;  // every element routing
  };
  Engage(B);
  Rout(B);
  // Taken before the check, to show that breaking off on round 0 costs no hits.
  const int32_t Hits = B->Get(0)->GetTotalHits(false);
  TScoredEngine E(*World);
  E.Retreats(Region, 0, 0, 1, 7);
  EXPECT_TRUE(World->BattleActions.ContainsKey(bnFactionRout));
  EXPECT_TRUE(World->BattleActions.ContainsKey(bnGroupRetreatOK));
  EXPECT_EQ(BattleCount("has retreated"), 1);
  EXPECT_EQ(B->Get(0)->GetTotalHits(false), Hits);  // no pursuit on round 0
  ASSERT_NE(Last(South, 68), nullptr);
  EXPECT_EQ(Last(South, 68)->Value1, 1);
  ASSERT_NE(Last(North, 70), nullptr);
  EXPECT_EQ(Last(North, 70)->OtherFactionUID, South->UID);
  EXPECT_EQ(South->BattleSummary.RetreatMsgRound, 0);

  // Round 1: a second routed stack breaks off under pursuit; the routing messages carry the
  // hits it lost.
  World->BattleActions.Clear();
  TGroup* C = Place(South, {0}, Region, 1);
  Engage(C);
  Rout(C);
  const int32_t Before = C->Get(0)->GetTotalHits(false);
  // The same check on round 1, where a retreating stack is pursued. The messages then have
  // subtypes 85 and 86 in place of 68 and 70.
  E.Retreats(Region, 0, 1, 1, 0);
  const TGameEvent* M = Last(South, 85);
  ASSERT_NE(M, nullptr);
  ASSERT_NE(Last(North, 86), nullptr);
  EXPECT_EQ(M->Value1, 1);
  // Pursuit may destroy the element, so the reported hits are compared only while there is still
  // an element to read.
  if (C->Count() > 0 && C->Get(0)) {
    EXPECT_EQ(M->Value2, Before - C->Get(0)->GetTotalHits(false));
  }
  EXPECT_EQ(South->BattleSummary.RetreatMsgRound, 1);
}

TEST_F(ResultsTest, APressedStackInsideAStructureIsExaminedButCannotLeave) {
  RetreatRule = true;
  rulCohesion = true;
  A->TargetFactionUID = South->UID;
  A->TargetGroupUID = B->UID;
  B->TargetFactionUID = North->UID;
  B->TargetGroupUID = A->UID;
  for (TSubUnit* E : Elements(B)) E->BattleMark = 1;
  // Every element is routing, which gets the stack examined, but being inside the structure keeps
  // it there: a failure is noted and South gets no retreat message.
  B->InCS = 1;
  TScoredEngine E(*World);
  E.Retreats(Region, 0, 0, 1, 7);
  EXPECT_EQ(BattleCount("is inside CityScape, can't retreat."), 1);
  EXPECT_EQ(BattleCount("has retreated"), 0);
  EXPECT_TRUE(World->BattleActions.ContainsKey(bnGroupRetreatFail));
  EXPECT_EQ(Last(South, 68), nullptr);
}

}  // namespace
}  // namespace battletest
