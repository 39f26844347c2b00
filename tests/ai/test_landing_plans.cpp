// Landing plans, evacuations and simple landings, and the amphibious operation staged in
// Calmaria's home harbour against the coast across the strait, on the sample game.
#include <algorithm>
#include <climits>
#include <cmath>

#include "core/USettings.h"
#include "database/UArea.h"
#include "database/URegionDefs.h"
#include "forces/UAIAgenda.h"
#include "forces/UGroup.h"
#include "forces/USubUnit.h"
#include "forces/UUnit.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "tests/ai/fleets_fixture.h"

namespace {

using aitest::TFleetsTest;

// The coast across the strait from Calmaria's home harbour: sea access through the same water.
constexpr int32_t Target = 32;

// Every test works on one shared setting: S is the region of the home harbour, L the region of the
// coast across the strait, both as Cal's own records, and Theater is the theater that holds the
// harbour. The tests write AI values straight into these records, call one engine pass, then read
// agendas and log lines, so a value left unset keeps whatever the sample game loaded.
class LandingPlansTest : public TFleetsTest {
protected:
  void SetUp() override {
    TFleetsTest::SetUp();
    Theater = TheaterHolding(CoastHarbour);
    ASSERT_TRUE(Theater);
    S = Cal->Regions.Fetch(CoastHarbour, true);
    L = Cal->Regions.Fetch(Target, true);
    Line = aitest::LineUnitDef(*Cal);
    ASSERT_GE(Line, 0);
  }
  // Staging in the home harbour against the target, the force needed there: Need x 200.
  void Stage(int32_t Need) {
    // These values must agree with each other: the theater is enabled, it gathers at S, and the
    // target is the single planned landing. Need drives both sides of the target, so Stage(30)
    // gives AINeed 6000 against AIOppPower 30. Calling this again overwrites StagingEnabled, so a
    // test that wants it off must clear it afterwards.
    Theater->StagingEnabled = true;
    Theater->CoreOwnPowLand = 100;
    Theater->NavalGatheringRegion = S;
    S->AIOwnPower = 1000000;
    L->AILandingValue = 10;
    L->AILocalRatio = 1.0;
    L->AINeed = Need * 200;
    L->AIOppPower = Need;
    L->AISelfVal = 100;
    Cal->AIGuide.LandingOps.PlannedLandings = {Target};
  }
  // The parameter Target hides the file's constant of the same name, so callers pass the region
  // they mean. The agenda spans eight turns from Begin: one begun at turn 1 ends at 9.
  // InitDescriptor must come first, as the assignments after it replace only some of the fields.
  TAIAgenda* Give(TGroup& G, int32_t Kind, int32_t Target, int32_t Begin) {
    TAIADesc D;
    TAIAgenda::InitDescriptor(D);
    D.OwnerUID = G.UID;
    D.Kind = Kind;
    D.BaseValue = 100;
    D.TargetRegion = Target;
    D.Priority = 100;
    D.Fitness = 100;
    D.BeginTurn = Begin;
    D.EndTurn = Begin + 8;
    return G.Agendas.AddFromDesc(D);
  }

  TArea* Theater = nullptr;
  TRegion* S = nullptr;
  TRegion* L = nullptr;
  int32_t Line = -1;
};

TEST_F(LandingPlansTest, PlannedLandingsAreTheBestEnemyCoastsThreePerTheater) {
  TFaction* Bor = Faction("BOR");
  ASSERT_TRUE(Bor);
  ASSERT_TRUE(Cal->IsEnemy(Bor));
  const TRegionDefs* Map = GetRegionDefs();
  std::vector<int32_t> Coasts;
  // Only coasts with an existing but empty structure list qualify, so the city added below is the
  // sole structure there. The search stops at twelve, and the home harbour is left out because it
  // is the staging side.
  for (int32_t R = 0; R < Map->Count() && Coasts.size() < 12; ++R)
    if (Map->IsLand(R) && Map->IsCoastal(R) && R != CoastHarbour && Bor->Regions.Fetch(R, true)->RegionStructures &&
        Bor->Regions.Fetch(R, true)->RegionStructures->Count() == 0)
      Coasts.push_back(R);
  ASSERT_GE(Coasts.size(), 8u);
  for (const int32_t R : Coasts) {
    TRegion* V = Bor->Regions.Fetch(R, true);
    TStructureStruc Rec;
    UStructures::MakeStructureStruc(City, Bor->UID, Rec);
    // Levels cycle through 1 to 3 by region number, so the coasts are not all alike: region 30
    // gets 1, region 31 gets 2 and region 32 gets 3.
    Rec.Level = 1 + R % 3;
    auto St = std::make_unique<TStructure>(V->RegionStructures.get(), Rec, false);
    ASSERT_TRUE(V->RegionStructures->AddStruc(St, true));
    Theater->CoreRegions.AddInt(R);
  }
  // An enemy structure at sea lands nobody: a water region next to a coast, held as the coasts are.
  int32_t Sea = -1;
  for (int32_t R = 0; R < Map->Count() && Sea < 0; ++R)
    if (!Map->IsLand(R) && Bor->Regions.Fetch(R, true)->RegionStructures) Sea = R;
  ASSERT_GE(Sea, 0);
  {
    TRegion* V = Bor->Regions.Fetch(Sea, true);
    TStructureStruc Rec;
    UStructures::MakeStructureStruc(City, Bor->UID, Rec);
    Rec.Level = 3;
    auto St = std::make_unique<TStructure>(V->RegionStructures.get(), Rec, false);
    ASSERT_TRUE(V->RegionStructures->AddStruc(St, true));
    Theater->CoreRegions.AddInt(Sea);
  }
  // This proves that the sea region does count as holding an enemy structure. Without it, the
  // region's absence from the plan at the end could simply mean that the city was never seen.
  ASSERT_TRUE(GameSim->RegionCmns->HasEnemyStruc(Cal->UID, Sea, false));
  // Worth more than any coast, were it land.
  Cal->Regions.Fetch(Sea, true)->AIOppHarbor = 1000;
  Engine->CalcPlannedLandingRegions(*Cal);
  const auto& Planned = Cal->AIGuide.LandingOps.PlannedLandings;
  // The limit is three times the number of theaters for the faction as a whole; how the picks
  // spread over the theaters is not checked. With two theaters, six of the coasts are kept; with
  // five, the limit of 15 exceeds the twelve coasts at most, and all of them are expected.
  const size_t Keep = static_cast<size_t>(std::nearbyint(Cal->AITheaters.Count() * 3.0));
  ASSERT_EQ(Planned.size(), std::min(Keep, Coasts.size()));
  // No region left out is worth more than one kept.
  int32_t Least = INT32_MAX;
  for (const int32_t R : Planned) Least = std::min(Least, Cal->Regions.Fetch(R, true)->AILandingValue);
  for (const int32_t R : Coasts)
    if (std::find(Planned.begin(), Planned.end(), R) == Planned.end()) {
      // Equal values are allowed, since a tie at the cut-off may leave out a coast worth as much
      // as the weakest one kept.
      EXPECT_LE(Cal->Regions.Fetch(R, true)->AILandingValue, Least) << R;
    }
  // The order is by region number, not by landing value, so the first entry is not the best
  // target.
  EXPECT_TRUE(std::is_sorted(Planned.begin(), Planned.end()));
  EXPECT_EQ(std::find(Planned.begin(), Planned.end(), Sea), Planned.end());
}

TEST_F(LandingPlansTest, AStagingHarbourIsMatchedWithTargetsOfTheSameCoastOnly) {
  Stage(1);
  EXPECT_EQ(Engine->PickStagingLanding(*Cal, *S), L);
  // A harbour beside river water alone never stages against a sea coast.
  EXPECT_EQ(Engine->PickStagingLanding(*Cal, *Cal->Regions.Fetch(RiverHarbour, true)), nullptr);
  // Nothing planned, nothing chosen, and no theater staged.
  Cal->AIGuide.LandingOps.PlannedLandings.clear();
  EXPECT_EQ(Engine->PickStagingLanding(*Cal, *S), nullptr);
  Engine->EnableStagingRegions(*Cal);
  EXPECT_EQ(Lines("_ESR_ No theater can have a staging region."), 1) << AILogText();
  // Stage had switched this flag on, so finding it off shows that the pass clears it and does not
  // merely leave it alone.
  EXPECT_FALSE(Theater->StagingEnabled);
}

TEST_F(LandingPlansTest, AGatheringForALandingEndsWhereItsTheaterStagesNothing) {
  // No landing planned: no theater stages, so every gathering for a landing is over, while the
  // other agendas of the same groups and of their neighbours stay.
  Cal->AIGuide.LandingOps.PlannedLandings.clear();
  TGroup* Gathering = Stack(CoastHarbour, {Line}, 100, "Gathering");
  TGroup* Holding = Stack(CoastHarbour, {Line}, 100, "Holding");
  TGroup* Fleet = Stack(CoastHarbour, {Transports}, 100, "Fleet");
  ASSERT_TRUE(Gathering->GetAITheater());
  constexpr int32_t Prep = 34, Keep = 17;
  // The three groups cover the cases of removal: one loses an agenda and keeps another, one has
  // nothing to lose, and one is left without its only given agenda.
  ASSERT_TRUE(Give(*Gathering, Prep, CoastHarbour, 1));
  ASSERT_TRUE(Give(*Gathering, Keep, CoastHarbour, 1));
  ASSERT_TRUE(Give(*Holding, Keep, CoastHarbour, 1));
  ASSERT_TRUE(Give(*Fleet, Prep, CoastHarbour, 1));
  Engine->EnableStagingRegions(*Cal);
  EXPECT_FALSE(Theater->StagingEnabled);
  EXPECT_FALSE(Gathering->Agendas.HasKindIn(AIKinds({Prep})));
  EXPECT_TRUE(Gathering->Agendas.HasKindIn(AIKinds({Keep})));
  EXPECT_TRUE(Holding->Agendas.HasKindIn(AIKinds({Keep})));
  EXPECT_FALSE(Fleet->Agendas.HasKindIn(AIKinds({Prep})));
  // An exception may be caught and logged rather than reach the test, so the host log is searched
  // for one. The closing line of the pass then confirms that it ran to its end.
  EXPECT_EQ(Count(HostLogText(), "Exception caught:"), 0) << HostLogText();
  EXPECT_EQ(Lines("Ended EnableStagingRegions (_ESR_)"), 1) << AILogText();
}

TEST_F(LandingPlansTest, EvacuationAndSimpleLandingStaySilentWithoutCoreLandPower) {
  // Both calls still return true here, so the return value does not tell whether anything was
  // considered. Only the missing log tags show the early exit.
  Theater->CoreOwnPowLand = 0;
  EXPECT_TRUE(Engine->EvacuateForce(*Cal, *Theater));
  EXPECT_TRUE(Engine->CheckSimpleLanding(*Cal, *Theater));
  EXPECT_EQ(AILogText().find("_EVA_"), std::string::npos);
  EXPECT_EQ(AILogText().find("_CSL_"), std::string::npos);
}

TEST_F(LandingPlansTest, AStarvedBeatenGroupInALostHarbourAlwaysTriesToLeave) {
  Theater->CoreOwnPowLand = 100;
  Theater->LandCoreRatio = 0.5;
  S->AILocalRatio = 0.5;
  S->AIThreat = 1000000;
  Stack(CoastHarbour, {Transports});
  TGroup* G = Stack(CoastHarbour, {Line}, 20, "Starved");
  // Supply and ammunition are emptied in every subunit of every unit, and the group is updated
  // before its autonomy is read. The assertions that follow rule out the other sources, supply
  // units in the group and a depot in the region.
  for (int32_t I = 0; I < G->Count(); ++I)
    for (int32_t J = 0; J < G->Get(I)->Count(); ++J) G->Get(I)->Get(J)->Supply = G->Get(I)->Get(J)->Ammo = 0;
  G->Update(updMove);
  ASSERT_LT(G->GetSupplyAutonomy(0), 1.0);
  ASSERT_EQ(G->CountSupplyUnits(), 0);
  ASSERT_FALSE(S->GetDepot());
  // Every other land group of the harbour stands above the threat: only this one is drawn.
  ASSERT_TRUE(Engine->EvacuateForce(*Cal, *Theater));
  EXPECT_EQ(Lines("_EVA_ " + G->GetDebugInfo() + "  Loading Chance: 185"), 1) << AILogText();
  EXPECT_EQ(Lines("_EVA_ Starved trying transportation"), 1) << AILogText();
  EXPECT_EQ(Lines("Ended Evacuate Force (_EVA_)"), 1);
}

TEST_F(LandingPlansTest, TheStagingPortKeepsItsGroupsFromSimpleLandings) {
  Stage(1);
  Theater->LandCoreRatio = 2.0;
  S->AILocalRatio = 2.0;
  S->AIThreat = 0;
  S->AINavalControl = 1;
  Stack(CoastHarbour, {Transports});
  Stack(CoastHarbour, {Line}, 100, "Strong");
  ASSERT_TRUE(Engine->CheckSimpleLanding(*Cal, *Theater));
  // The entry line proves that the check really started. Otherwise the absence of any loading
  // chance below could come from the early exit for a theater without core land power, not from
  // the harbour being the staging port.
  EXPECT_EQ(Lines("Entering Check Simple Landing (_CSL_)"), 1);
  EXPECT_EQ(Lines("Loading Chance:"), 0) << AILogText();
}

TEST_F(LandingPlansTest, StagingDrawsNothingWithoutTransportableLandWeight) {
  Stage(100);
  Cal->AIGuide.LandWeight = 0;
  Cal->AIGuide.LandPower = 500;
  TGroup* Fleet = Stack(CoastHarbour, {Transports});
  // Free room aboard is established first, so that the allowed strength of 0 is due to the land
  // weight of 0 and not to a lack of ships. The fleet is still expected to receive its gathering
  // agenda.
  ASSERT_GT(Fleet->GetFreeTransportCapacity(), 0);
  // A land group nearby but outside the harbour is never drafted.
  TGroup* Away = Stack(29, {Line}, 100, "Away");
  Engine->AmpibiousStaging(*Cal, *Theater);
  EXPECT_EQ(Lines("_AMS_ No transportable land weight"), 1) << AILogText();
  EXPECT_EQ(Lines("Allowed Land strength: 0"), 1) << AILogText();
  EXPECT_TRUE(Fleet->Agendas.HasKindIn(AIKinds({34})));
  EXPECT_FALSE(Away->Agendas.HasKindIn(AIKinds({34})));
  EXPECT_EQ(Lines("Ended AmpibiousStaging"), 1);
}

TEST_F(LandingPlansTest, ATheaterNotEnabledStagesAndLaunchesNothing) {
  Stage(1);
  Theater->StagingEnabled = false;
  Engine->AmpibiousStaging(*Cal, *Theater);
  Engine->AmphibiousLaunching(*Cal, *Theater);
  EXPECT_EQ(AILogText().find("_AMS_"), std::string::npos);
  EXPECT_EQ(AILogText().find("AmphibiousLaunching"), std::string::npos);
}

TEST_F(LandingPlansTest, AGatheringTooWeakForTooLongIsCalledOff) {
  Stage(1000);
  const int32_t Turn = GameSim->TurnNumber;
  TGroup* Fleet = Stack(CoastHarbour, {Transports});
  TGroup* Troops = Stack(CoastHarbour, {Line}, 100, "Troops");
  // Begun nine turns ago, these agendas ended on the turn before the current one. The need of
  // 200000 set by Stage(1000) keeps the single line unit far too weak, and the abort is logged
  // once for each of the two groups.
  Give(*Fleet, 34, CoastHarbour, Turn - 9);
  Give(*Troops, 34, CoastHarbour, Turn - 9);
  Engine->AmphibiousLaunching(*Cal, *Theater);
  EXPECT_EQ(Lines("_AML_ Insufficient forces gathered in due time, Operation aborted"), 1) << AILogText();
  EXPECT_EQ(Lines("Mission aborted"), 2) << AILogText();
  EXPECT_FALSE(Fleet->Agendas.HasKindIn(AIKinds({34})));
  EXPECT_FALSE(Troops->Agendas.HasKindIn(AIKinds({34})));
}

TEST_F(LandingPlansTest, AReadyForceEmbarksAndSailsForTheLandingWaters) {
  Stage(1);
  const int32_t Turn = GameSim->TurnNumber;
  TGroup* Fleet = Stack(CoastHarbour, {Transports, Transports, Transports});
  TGroup* Second = Stack(CoastHarbour, {Transports});
  TGroup* Troops = Stack(CoastHarbour, {Line}, 100, "Troops");
  for (TGroup* G : {Fleet, Second, Troops}) Give(*G, 34, CoastHarbour, Turn);
  // The launch takes the troops aboard and their group ceases to exist, so its UID is saved
  // beforehand. The Troops pointer must not be used after that call.
  const int32_t TroopsUID = Troops->UID;
  TRegion* W = Engine->GetLandingSeaRegion(*Cal, Target);
  ASSERT_TRUE(W);
  Engine->AmphibiousLaunching(*Cal, *Theater);
  EXPECT_EQ(Lines("_AML_ All fleets gathered into"), 1) << AILogText();
  EXPECT_EQ(Lines("_AML_ Invasion force gathered into"), 1) << AILogText();
  EXPECT_EQ(Cal->GetGroupByUID(TroopsUID, true), nullptr) << "the troops are aboard";
  const TAIAgenda* A = Fleet->Agendas.BestOfKind(35);
  ASSERT_TRUE(A) << AILogText();
  // The sailing agenda aims at the sea region chosen for the landing, not at the coast itself, and
  // runs for four turns from the launch.
  EXPECT_EQ(A->TargetRegion, W->UID);
  EXPECT_EQ(A->EndTurn, Turn + 4);
  EXPECT_FALSE(Fleet->Agendas.HasKindIn(AIKinds({34})));
}

// Turn after turn the harbour gathers and the launch waits, until the force sails or, nine
// turns after the gathering began, the operation is called off.
TEST_F(LandingPlansTest, AStagedOperationEndsInALaunchOrAnAbort) {
  Stage(30);
  Cal->AIGuide.LandPower = 1000;
  Cal->AIGuide.LandWeight = 100;
  Stack(CoastHarbour, {Transports, Transports});
  const int32_t First = GameSim->TurnNumber;
  bool Launched = false, Aborted = false;
  // Both ends count, so at most eleven rounds are played, which is also the limit on gathering
  // lines checked below. A gathering begun in the first round reaches its ninth turn in the tenth,
  // leaving one round to spare.
  for (int32_t Turn = First; Turn <= First + 10 && !Launched && !Aborted; ++Turn) {
    GameSim->TurnNumber = Turn;
    Engine->AmpibiousStaging(*Cal, *Theater);
    Engine->AmphibiousLaunching(*Cal, *Theater);
    // Any group of the faction may end up carrying the sailing agenda, so all are searched, not
    // just the stacked transports.
    for (const auto& G : Cal->Groups) Launched = Launched || G->Agendas.BestOfKind(35);
    Aborted = Lines("Operation aborted") > 0;
  }
  // The turn number belongs to the game itself, so it is put back before the checks.
  GameSim->TurnNumber = First;
  EXPECT_TRUE(Launched || Aborted) << AILogText();
  EXPECT_LE(Lines("Also Gathering:"), 11);
  if (Aborted) {
    for (const auto& G : Cal->Groups) EXPECT_FALSE(G->Agendas.HasKindIn(AIKinds({34}))) << G->GetName();
  }
}

}  // namespace
