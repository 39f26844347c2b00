// The computer player's land missions on the sample world: light forces and raids, sieges,
// garrisons, holding ground, local strikes and the superior group. The stacks are made in two
// linked land regions where the sample has none, which form the test theater's core; the group
// picker and the force evaluation are scripted, so that each choice is checked on its own.
#include <algorithm>
#include <cmath>
#include <deque>
#include <stdexcept>

#include "core/USettings.h"
#include "database/UArea.h"
#include "database/UModel.h"
#include "database/URegionDefs.h"
#include "database/UUnitDef.h"
#include "forces/UAIAgenda.h"
#include "forces/UGroup.h"
#include "forces/USubUnit.h"
#include "forces/UUnit.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "regions/UStructures.h"
#include "tests/ai/ai_fixture.h"
#include "tests/ai/ai_stacks.h"

namespace {

using aitest::TAITest;

// Sample unit definitions: Borvia's raider general, infantry corps and supply train; Drevany's
// steppe horse (light cavalry) and militia; Ardenia's line brigade.
using aitest::DefArdLine;
using aitest::DefArmeling;
using aitest::DefInfantry;
using aitest::DefMilitia;
using aitest::DefSteppeHorse;
using aitest::DefSupply;
// Index of the model whose AIRole_Raider the tests change. The model list is shared state, so the
// fixture saves the role in SetUp and puts it back in TearDown.
constexpr int32_t ModelArmeling = 4;
constexpr int32_t StrucFort = 1, StrucCity = 2;

// Picks scripted in order; a stack on the exclusion list is passed over.
class TMissionEngine : public aitest::TScriptedEngine {
public:
  using TScriptedEngine::TScriptedEngine;
  // Queue of answers for PickLandGroup, taken from the front. A test lists the stacks in the order
  // in which the engine should be offered them.
  std::deque<TGroup*> Picks;
  int32_t PickCalls = 0;
  bool ThrowOnEvaluate = false;
  // Ignores the faction and the numeric criteria, so a scripted stack is returned even where a
  // real search might refuse it. A stack on the exclusion list is removed from the queue as well,
  // not kept for a later call.
  TGroup* PickLandGroup(TFaction&, int32_t, int32_t, int32_t, int32_t, const TIntList* Exclude) override {
    ++PickCalls;
    while (!Picks.empty()) {
      TGroup* G = Picks.front();
      Picks.pop_front();
      if (!Exclude || !Exclude->Contains(G->UID, false)) return G;
    }
    // An exhausted script means no stack was found, which is also the answer when a test leaves
    // Picks empty.
    return nullptr;
  }
  int32_t EvaluateForce(TFaction& F, const TArea* T, TRegion& R, int32_t Mode, TGroup& G, int32_t Extra) override {
    // Thrown before the scripted evaluation, so a test can check how a mission method handles a
    // failure in the middle of its work.
    if (ThrowOnEvaluate) throw std::runtime_error("scripted failure");
    return TScriptedEngine::EvaluateForce(F, T, R, Mode, G, Extra);
  }
};

// Gives the tests two linked empty land regions, Core and Next, as the core of area T, with Borvia
// and Ardenia as enemies. Tests place stacks and structures there, set the AI figures of the
// region views, run one engine method and read agendas, log lines and changed figures. The
// settings and the model role saved in SetUp are global, so a test that changes any other global
// must restore it itself.
class MissionTest : public TAITest {
protected:
  void SetUp() override {
    TAITest::SetUp();
    Bor = Faction("BOR");
    Ard = Faction("ARD");
    ASSERT_TRUE(Bor && Ard);
    ASSERT_TRUE(Bor->IsEnemyUID(Ard->UID));
    const TRegionDefs* Map = GetRegionDefs();
    // Stacks, structures or a block state already in the region would mix with those a test
    // places, so such regions are not used.
    auto Empty = [&](int32_t R) {
      const TRegionCmn* C = GameSim->RegionCmns->Get(R);
      return Map->IsLand(R) && C->Groups.empty() && C->Structures->Count() == 0 && C->BlockState == 0;
    };
    // The break below leaves just the inner loop; the test on Next in this condition ends the
    // outer one as soon as a pair is found.
    for (int32_t R = 0; R < Map->Count() && Next < 0; ++R) {
      if (!Empty(R)) continue;
      for (const auto& L : Map->Get(R)->Links)
        if (L->RegionUID != R && Empty(L->RegionUID)) {
          Core = R;
          Next = L->RegionUID;
          break;
        }
    }
    ASSERT_GE(Next, 0) << "two linked empty land regions";
    Engine = std::make_unique<TMissionEngine>(*Host);
    T.UID = 900;
    T.Kind = 0;
    for (int32_t R : {Core, Next}) {
      T.AddInt(R);
      T.CoreRegions.AddInt(R);
      for (TFaction* F : {Bor, Ard}) {
        TRegion* V = F->Regions.Fetch(R, true);
        // Both factions start from zero in both regions, so a test sets the figures its case
        // depends on and no sample values leak in.
        V->AIThreat = V->AIOppPower = V->AIOwnPower = V->AINeed = V->AIGarrison = V->AIPick = 0;
        V->AILocalRatio = 1.0;
        V->Loyalty = 100;
      }
    }
    T.CoreOwnPowLand = T.OwnPowLand = 100;
    T.LandRatio = T.LandCoreRatio = 1.0;
    // TearDown reads these lists by position, so the order here and there must stay the same.
    Saved = {ldrCommandMaximaRank1, ldrCommandMaximaRank2};
    SavedRole = Models->Get(ModelArmeling)->AIRole_Raider;
    SavedOptions = {aiRAR_ReconAndRaidActive, AIFullLib, FoWActivated, rulBreachForAssault};
    FoWActivated = false;
  }
  void TearDown() override {
    ldrCommandMaximaRank1 = Saved[0];
    ldrCommandMaximaRank2 = Saved[1];
    Models->Get(ModelArmeling)->AIRole_Raider = SavedRole;
    aiRAR_ReconAndRaidActive = SavedOptions[0];
    AIFullLib = SavedOptions[1];
    FoWActivated = SavedOptions[2];
    rulBreachForAssault = SavedOptions[3];
    // The engine was built on the host of the base fixture, so it is released before the base
    // TearDown runs.
    Engine.reset();
    TAITest::TearDown();
  }
  TGroup* Stack(TFaction& F, std::initializer_list<int32_t> Defs, int32_t Region = -1) {
    return aitest::MakeUnitStack(F, Region < 0 ? Core : Region, aitest::UnitsOf(Defs));
  }
  // The structure is added to the owner's own view of the region. The false return is left to the
  // caller, which wraps the call in ASSERT_TRUE.
  bool AddStructure(TFaction& F, int32_t Region, int32_t Def, int32_t Level) {
    TRegion* View = F.Regions.Fetch(Region, true);
    TStructureStruc R;
    UStructures::MakeStructureStruc(Def, F.UID, R);
    R.Level = Level;
    auto S = std::make_unique<TStructure>(View->RegionStructures.get(), R, false);
    return View->RegionStructures->AddStruc(S, true);
  }
  TRegion* View(int32_t R, TFaction* F = nullptr) { return (F ? F : Bor)->Regions.Fetch(R, true); }
  // Returns the first agenda of that kind, or null when there is none, so a test can check for
  // absence as well as content.
  static const TAIAgenda* AgendaOf(const TGroup& G, int32_t Kind) {
    for (const auto& A : G.Agendas)
      if (A->Kind == Kind) return A.get();
    return nullptr;
  }
  // Counts in the whole AI log so far. Lines of earlier calls in the same test are included, so
  // tests with several cases compare against a count taken before the call or expect the total.
  int32_t Logged(const std::string& Needle) const { return Count(AILogText(), Needle); }

  TFaction* Bor = nullptr;
  TFaction* Ard = nullptr;
  int32_t Core = -1, Next = -1;
  std::unique_ptr<TMissionEngine> Engine;
  TArea T;
  std::vector<int32_t> Saved;
  int32_t SavedRole = 0;
  std::vector<bool> SavedOptions;
};

// ---- recon and raids ----

TEST_F(MissionTest, ReconAndRaidsDoesNothingWithoutCorePowerForAnOrganisedFactionOrWhenSwitchedOff) {
  // A stack that would lose its leader if the method ran: with the raider role at 100 the next
  // test sees exactly that. The unchanged counts below therefore mean something.
  TGroup* G = Stack(*Bor, {DefInfantry, DefArmeling});
  Models->Get(ModelArmeling)->AIRole_Raider = 100;
  const int32_t Kind = Bor->Attributes.Organization;
  struct TCase {
    const char* Name;
    int32_t CorePower, Kind;
    bool Active;
  };
  // Each case spoils one condition and leaves the others good, so a case that fails points at its
  // own condition.
  for (const TCase& C : {TCase{"no core power", 0, Kind, true}, TCase{"kind 1", 100, 1, true},
                         TCase{"kind 2", 100, 2, true}, TCase{"switched off", 100, Kind, false}}) {
    SCOPED_TRACE(C.Name);
    T.CoreOwnPowLand = C.CorePower;
    Bor->Attributes.Organization = C.Kind;
    aiRAR_ReconAndRaidActive = C.Active;
    const int32_t Groups = Bor->Groups.Count();
    EXPECT_TRUE(Engine->ReconAndRaids(*Bor, T));
    EXPECT_EQ(Bor->Groups.Count(), Groups);
    EXPECT_EQ(G->Count(), 2);
    // The method leaves before it writes its entry line, and still returns true: having nothing to
    // do is not a failure.
    EXPECT_EQ(Logged("Entering ReconAndRaids (_RAR_)"), 0);
  }
  // The fixture does not save this attribute, so the test restores it.
  Bor->Attributes.Organization = Kind;
}

TEST_F(MissionTest, ARaiderLeaderLeavesItsStackButALoneOneStaysAndARoleOfZeroNeverLeaves) {
  ASSERT_NE(Bor->GetFactionKind(), 1);
  ASSERT_NE(Bor->GetFactionKind(), 2);
  Models->Get(ModelArmeling)->AIRole_Raider = 100;
  TGroup* Lone = Stack(*Bor, {DefArmeling});
  // Led stands in Next and Lone in Core, so the two stacks cannot be mistaken for one another or
  // joined in the same region.
  TGroup* Led = Stack(*Bor, {DefInfantry, DefArmeling}, Next);
  const int32_t Groups = Bor->Groups.Count();
  ASSERT_TRUE(Engine->ReconAndRaids(*Bor, T));
  EXPECT_EQ(Lone->Count(), 1) << "the detachment loop stops at one unit";
  // Exactly one new stack: the leader out of Led. A second one would mean that Lone had been split
  // too.
  ASSERT_EQ(Bor->Groups.Count(), Groups + 1);
  EXPECT_EQ(Led->Count(), 1);
  EXPECT_GE(Logged("leader detached in region"), 1);
  EXPECT_EQ(Logged("Ended ReconAndRaids"), 1);

  // With both roles at 0 the leader stays, whatever the roll.
  Models->Get(ModelArmeling)->AIRole_Raider = 0;
  TGroup* Kept = Stack(*Bor, {DefInfantry, DefArmeling}, Next);
  // The decision involves a roll, so one quiet call would prove little. The agendas are cleared
  // before each call so that an order from the previous pass cannot be what keeps the stack
  // together.
  for (int32_t I = 0; I < 20; ++I) {
    Kept->Agendas.Clear();
    ASSERT_TRUE(Engine->ReconAndRaids(*Bor, T));
    ASSERT_EQ(Kept->Count(), 2);
  }
}

TEST_F(MissionTest, ABigStackTakesOneReconHelperACall) {
  ldrCommandMaximaRank2 = 3;
  TGroup* Big = Stack(*Bor, {DefInfantry, DefInfantry, DefInfantry});
  TGroup* A = Stack(*Bor, {DefSteppeHorse});
  TGroup* B = Stack(*Bor, {DefSteppeHorse});
  ASSERT_TRUE(A->IsReconGroup());
  // The big stack must lack a recon unit at the start, otherwise it would have no reason to take a
  // helper.
  ASSERT_FALSE(Big->HasReconUnit());
  // No scouting detachments out of the big stack: its region has no margin.
  View(Core)->AILocalRatio = 0;
  const int32_t Units = Big->Count();
  ASSERT_TRUE(Engine->ReconAndRaids(*Bor, T));
  // Two helpers stand in the region, yet the stack grows by one unit.
  EXPECT_EQ(Big->Count(), Units + 1);
  EXPECT_EQ(Logged("will join in same region"), 1);
  EXPECT_TRUE(A->Count() == 1 || B->Count() == 1) << "one helper stays out";
}

// ---- sieges ----

class SiegeTest : public MissionTest {
protected:
  // A Borvian city with an Ardenian stack in the same region: a Borvian stack placed in Core is
  // then besieged.
  void SetUp() override {
    MissionTest::SetUp();
    ASSERT_TRUE(AddStructure(*Bor, Core, StrucCity, 2));
    ASSERT_TRUE(View(Core)->GetCityScapeStruc());
    Enemy = Stack(*Ard, {DefArdLine});
  }
  TGroup* Enemy = nullptr;
};

TEST_F(SiegeTest, ABesiegedStackBreaksOutFromAHundredAndTwentyFivePercentAndWaitsBelow) {
  // A stack whose power allows a threat for a ratio of exactly 125 and one of 124.
  TGroup* B = Stack(*Bor, {DefInfantry});
  int32_t P = 0, At125 = -1, At124 = -1;
  // Not every power has a whole threat for both percentages, so units are added until one does.
  // With a power of 100, a threat of 80 gives 125 but 81 already gives 123. With 200, a threat of
  // 160 gives 125 and 161 gives 124.
  for (int32_t Units = 1; Units <= 8 && (At125 < 0 || At124 < 0); ++Units) {
    if (Units > 1) B->CreateUnit(DefInfantry, -2, "More", 4)->FillFromUnitDef(-1, -1, -1, 0);
    B->Update(updMove);
    P = B->GetPower();
    // Threats found for a smaller stack no longer fit once the power has changed, so both are
    // searched again.
    At125 = At124 = -1;
    for (int32_t Th = 1; Th <= 4 * P && (At125 < 0 || At124 < 0); ++Th) {
      // Rounded to the nearest whole percent, so 200 / 161 = 124.2 counts as 124 and falls just
      // below the limit.
      const int32_t R = static_cast<int32_t>(std::nearbyint(static_cast<double>(P) / Th * 100.0));
      if (R == 125 && At125 < 0) At125 = Th;
      if (R == 124 && At124 < 0) At124 = Th;
    }
  }
  ASSERT_GT(At125, 0);
  ASSERT_GT(At124, 0);
  struct TCase {
    int32_t Threat, Kind;
    const char* Line;
  };
  // Kind 18 is the breakout, with priority 200; kind 19 is the waiting, with priority 50. One
  // percent separates the two cases.
  for (const TCase& C : {TCase{At125, 18, "Will break siege alone"}, TCase{At124, 19, "Will wait for help"}}) {
    SCOPED_TRACE(C.Line);
    B->Agendas.Clear();
    TRegion* R = View(Core);
    R->AIThreat = C.Threat;
    R->AISelfVal = 900;
    // The need is five above the stack's power. Whichever agenda it gets, the stack's power moves
    // to the garrison figure and the need falls to 5.
    R->AINeed = P + 5;
    R->AIGarrison = 0;
    const int32_t Before = Logged(C.Line);
    ASSERT_TRUE(Engine->CheckBesiegedGroups(*Bor, T));
    EXPECT_EQ(Logged(C.Line) - Before, 1);
    const TAIAgenda* A = AgendaOf(*B, C.Kind);
    ASSERT_TRUE(A);
    // The region's value is set to 900 above, but the agenda carries 500.
    EXPECT_EQ(A->BaseValue, 500);
    EXPECT_EQ(A->TargetRegion, Core);
    EXPECT_EQ(A->Priority, C.Kind == 18 ? 200 : 50);
    EXPECT_EQ(R->AIGarrison, P);
    EXPECT_EQ(R->AINeed, 5);
  }
}

TEST_F(SiegeTest, AReliefTooStrongTogetherWithTheBesiegedIsNotTheSingleRelief) {
  TGroup* B = Stack(*Bor, {DefInfantry});
  const int32_t P = B->GetPower();
  TGroup* Huge = Stack(*Bor, {DefInfantry, DefInfantry, DefInfantry, DefInfantry, DefInfantry, DefInfantry}, Next);
  TGroup* Fit = Stack(*Bor, {DefInfantry, DefInfantry}, Next);
  TRegion* R = View(Core);
  // Fit and the besieged stack together hold twice the threat; Huge with it more than 3.5 times.
  R->AIThreat = (Fit->GetPower() + P) / 2;
  R->AIOppPower = 1;
  ASSERT_GT(static_cast<double>(Huge->GetPower() + P) / R->AIThreat, 3.5);
  // The besieged stack must be too weak to break out alone, or no relief would be looked for.
  ASSERT_LT(P * 100 / R->AIThreat, 125);
  // Huge comes first, so Fit is reached only after Huge has been refused.
  Engine->Picks = {Huge, Fit};
  ASSERT_TRUE(Engine->CheckBesiegedGroups(*Bor, T));
  EXPECT_FALSE(AgendaOf(*Huge, 1));
  const TAIAgenda* A = AgendaOf(*Fit, 1);
  ASSERT_TRUE(A);
  EXPECT_EQ(A->Priority, 200);
  EXPECT_EQ(A->TargetRegion, Core);
  // The besieged stack is told to wait while the relief marches.
  EXPECT_TRUE(AgendaOf(*B, 19));
  EXPECT_EQ(Logged("Sent as relief in region"), 1);
}

TEST_F(SiegeTest, AStackAssaultsAloneOnlyUpToTwoAndAHalfTimesTheNeed) {
  ASSERT_TRUE(AddStructure(*Ard, Next, StrucCity, 1));
  ASSERT_TRUE(GameSim->RegionCmns->HasEnemyStruc(Bor->UID, Next, true));
  TGroup* G = Stack(*Bor, {DefInfantry}, Next);
  const int32_t P = G->GetPower();
  ASSERT_TRUE(G->CanCaptureInRegion(Next));
  TRegion* R = View(Next);
  R->AISelfVal = 300;
  // No fort: the need is 175 % of the enemy power (or the threat when larger).
  struct TCase {
    int32_t Opp;
    bool Assault;
  };
  // The need is then as large as the stack's power: with a power of 350 the enemy has 200, and 175
  // % of that is 350. In the second case the enemy has 70, the need is 122.5 and the stack holds
  // about 2.9 times that, above the limit of 2.5. The division rounds down, so the need never
  // exceeds the power.
  const int32_t ExactNeed = P * 100 / 175;
  for (const TCase& C : {TCase{ExactNeed, true}, TCase{P / 5, false}}) {
    SCOPED_TRACE(C.Opp);
    G->Agendas.Clear();
    // The first case brings this figure down to 0, so it is set again for the second.
    R->AIPick = 10;
    R->AIOppPower = C.Opp;
    // With no threat, the enemy power alone decides the need.
    R->AIThreat = 0;
    ASSERT_TRUE(Engine->CheckBesieging(*Bor, T));
    const TAIAgenda* A = AgendaOf(*G, 1);
    EXPECT_EQ(A != nullptr, C.Assault);
    if (A) {
      EXPECT_EQ(A->Priority, 200);
      EXPECT_EQ(A->BaseValue, 300);
      EXPECT_EQ(R->AIPick, 0);
    }
  }
  // One line for both cases together: the refused stack logs no assault.
  EXPECT_EQ(Logged("stand-alone assault step (1)."), 1);
}

// ---- garrisons ----

class GarrisonMissionTest : public MissionTest {
protected:
  // Puts a Borvian fort in Core and makes the region worth holding and threatened. The need is far
  // above any stack used here, so a region is not passed over as sufficiently held unless a test
  // lowers the need.
  void SetUp() override {
    MissionTest::SetUp();
    ASSERT_TRUE(AddStructure(*Bor, Core, StrucFort, 2));
    ASSERT_NE(GameSim->RegionCmns->GetRegionValue(Bor, Core, false), 0);
    TRegion* R = View(Core);
    R->AIThreat = 1000;  // not safe
    R->AINeed = 100000;
    R->AISelfVal = 200;
  }
};

TEST_F(GarrisonMissionTest, AStackThatNeedsExactlyTheRankOneCommandPointsDoesNotGarrisonInPlace) {
  TGroup* G = Stack(*Bor, {DefInfantry});
  const int32_t Needed = G->GetCmdPointsNeeded();
  // The limit has to exceed the points needed: at equality the stack gets no garrison agenda, with
  // one point more it does.
  for (const auto& [Rank1, Garrisons] : {std::pair{Needed, false}, std::pair{Needed + 1, true}}) {
    SCOPED_TRACE(Rank1);
    ldrCommandMaximaRank1 = Rank1;
    G->Agendas.Clear();
    View(Core)->AIGarrison = 0;
    ASSERT_TRUE(Engine->GarrisonObjectives(*Bor, T));
    EXPECT_EQ(AgendaOf(*G, 16) != nullptr, Garrisons);
  }
  EXPECT_EQ(Logged("is garrisoning region"), 1);
}

TEST_F(GarrisonMissionTest, ARegionAlreadyHeldAboveItsNeedGetsNothingButBothAtZeroStillQualifies) {
  ldrCommandMaximaRank1 = 100;
  TGroup* G = Stack(*Bor, {DefInfantry});
  // A garrison of 5 against a need of 4 is above it and gets nothing. With 0 against 0 the
  // garrison is not above the need, so the region still qualifies; a comparison with "at least"
  // would wrongly drop it.
  for (const auto& [Garrison, Need, Expected] : {std::tuple{5, 4, false}, std::tuple{0, 0, true}}) {
    G->Agendas.Clear();
    View(Core)->AIGarrison = Garrison;
    View(Core)->AINeed = Need;
    ASSERT_TRUE(Engine->GarrisonObjectives(*Bor, T));
    EXPECT_EQ(AgendaOf(*G, 16) != nullptr, Expected) << Garrison << "/" << Need;
  }
}

TEST_F(GarrisonMissionTest, AFailureIsReportedAndTheAgendasAlreadyGivenStay) {
  ldrCommandMaximaRank1 = 100;
  TGroup* G = Stack(*Bor, {DefInfantry});
  G->Agendas.Clear();
  // An agenda given by hand before the call, to show what a failure leaves behind.
  TAIADesc D;
  D.OwnerUID = G->UID;
  D.Kind = 2;
  D.Priority = 10;
  G->Agendas.AddFromDesc(D);
  Engine->ThrowOnEvaluate = true;
  // The exception does not reach the caller: the method reports it, returns false and skips its
  // closing log line.
  EXPECT_FALSE(Engine->GarrisonObjectives(*Bor, T));
  // Still the one agenda from above: the failure neither removed it nor left a half-made garrison
  // order beside it.
  EXPECT_EQ(G->Agendas.Count(), 1);
  EXPECT_EQ(Logged("Ended GarrisonObjectives"), 0);
  const std::string Main = AllLog();
  EXPECT_NE(Main.find("TAIEngine.GarrisonObjectives"), std::string::npos);
  EXPECT_NE(Main.find("scripted failure"), std::string::npos);
}

TEST_F(GarrisonMissionTest, DistantGarrisonSendsASmallStackWholeSplitsOneWithTwoSupportUnitsAndRollsBackAnUnfitDetachment) {
  View(Core)->AIThreat = 1000;
  View(Next)->AIThreat = 0;
  // Both stacks have three combat units; the second support unit is what makes Heavy a candidate
  // for splitting instead of being sent whole.
  TGroup* Small = Stack(*Bor, {DefInfantry, DefInfantry, DefInfantry, DefSupply}, Next);
  TGroup* Heavy = Stack(*Bor, {DefInfantry, DefInfantry, DefInfantry, DefSupply, DefSupply}, Next);
  ASSERT_EQ(Small->CountCombatUnits(true), 3);
  ASSERT_EQ(Heavy->CountSupportUnits(false), 2);
  // The heavy stack's detachment is unfit (fitness 0): it goes back, and the small stack is sent.
  Engine->Fitness[Small->UID] = 60;
  Engine->Picks = {Heavy, Small};
  ASSERT_TRUE(Engine->DistantGarrison(*Bor, T));
  // All five units are back, so the rollback returned the whole detachment.
  EXPECT_EQ(Heavy->Count(), 5);
  EXPECT_EQ(Logged("RollBack of"), 1);
  const TAIAgenda* A = AgendaOf(*Small, 16);
  ASSERT_TRUE(A);
  EXPECT_EQ(A->Fitness, 60);
  EXPECT_EQ(A->TargetRegion, Core);
  EXPECT_EQ(Small->Count(), 4) << "sent whole";
  EXPECT_EQ(Logged("will garrison region"), 1);
}

// ---- holding ground ----

TEST_F(MissionTest, KeepPositionUpToALocalRatioOfTwoAndWithEntrenchmentAboveHalfTheFactionsMaximum) {
  TGroup* G = Stack(*Bor, {DefInfantry});
  const int32_t Max = Bor->GetMaxEntrenchLevel();
  struct TCase {
    double Ratio;
    int32_t Entrench;
    bool Keeps;
  };
  // The limit of 2.0 is included and 2.01 is not. At a ratio of 0.3 the entrenchment decides, and
  // it must be above half the maximum: with a maximum of 5, half is 2 in whole numbers, so level 2
  // is not enough and level 3 is.
  for (const TCase& C : {TCase{2.0, 0, true}, TCase{2.01, 0, false}, TCase{0.3, Max / 2, false},
                         TCase{0.3, Max / 2 + 1, true}}) {
    SCOPED_TRACE(C.Ratio);
    SCOPED_TRACE(C.Entrench);
    G->Agendas.Clear();
    G->Entrenchment = C.Entrench;
    View(Core)->AILocalRatio = C.Ratio;
    ASSERT_TRUE(Engine->KeepPosition(*Bor, T));
    const TAIAgenda* A = AgendaOf(*G, 17);
    EXPECT_EQ(A != nullptr, C.Keeps);
    if (A) {
      EXPECT_LE(A->Fitness, 100);
      // The fitness is the ratio in percent, capped at 100: a ratio of 0.3 gives 30, and 2.0 gives
      // 100 instead of 200.
      EXPECT_EQ(A->Fitness, std::min(100, static_cast<int32_t>(std::nearbyint(C.Ratio * 100))));
      EXPECT_EQ(A->PostureOverride, 1);
    }
  }
}

TEST(KeepPositionValue, WithoutEnemyTheValueIsHalfTheHoldMultiplier) {
  EXPECT_EQ(TAIEngine::KeepPositionValue(500, 0, 230), 115);
  // The values fit half the multiplier plus the smaller of own power and threat: 200 / 2 + 300 =
  // 400 here, and 200 / 2 + 100 = 200 on the next line.
  EXPECT_EQ(TAIEngine::KeepPositionValue(500, 300, 200), 400);
  EXPECT_EQ(TAIEngine::KeepPositionValue(100, 300, 200), 200) << "the stack's own power bounds the threat";
}

// ---- local opportunities ----

class LocalTest : public MissionTest {
protected:
  // Makes Next an Ardenian region with a city, next to Borvia's Core, and leaves it as the one
  // target in range with a bearable threat.
  void SetUp() override {
    MissionTest::SetUp();
    GameSim->RegionCmns->Get(Next)->Owner = Ard;
    ASSERT_TRUE(AddStructure(*Ard, Next, StrucCity, 1));
    // Only Next is worth a strike: every other region around is out of reach.
    TIntList Around;
    GetRegionDefs()->GetRegionsInRange(Core, Around, 3, true, nullptr);
    for (int32_t I = 0; I < Around.Count(); ++I)
      if (Around.GetInt(I) != Next) View(Around.GetInt(I))->AIThreat = 1000000;
    // Set after the loop, because the range search may list Core itself and the loop would then
    // have given it the huge threat.
    View(Core)->AIThreat = 0;
  }
};

TEST_F(LocalTest, AnOddThreatNeedsHalfOfItRoundedDownAsSurplusAndTheStrikeLastsTwoTurns) {
  TGroup* G = Stack(*Bor, {DefInfantry});
  // With this limit a stack of at most two combat units is sent as it is, so the agenda is found
  // on G and not on a detachment.
  ldrCommandMaximaRank1 = 2;
  ASSERT_LE(G->CountCombatUnits(true), 2) << "the stack goes whole";
  ASSERT_GE(G->GetPower(), 7);
  View(Next)->AIThreat = 7;
  View(Next)->AISelfVal = 50;
  // Half of a threat of 7 is 3 in whole numbers. The surplus is own minus enemy power in Core: 12
  // - 10 = 2 is too little, 13 - 10 = 3 is enough.
  for (const auto& [Surplus, Strikes] : {std::pair{2, false}, std::pair{3, true}}) {
    SCOPED_TRACE(Surplus);
    G->Agendas.Clear();
    View(Core)->AIOwnPower = 10 + Surplus;
    View(Core)->AIOppPower = 10;
    // The farther search asks for the whole threat: it finds nothing either.
    ASSERT_TRUE(Engine->CheckLocalOpportunities(*Bor, T));
    const TAIAgenda* A = AgendaOf(*G, 1);
    ASSERT_EQ(A != nullptr, Strikes);
    if (A) {
      EXPECT_EQ(A->TargetRegion, Next);
      EXPECT_EQ(A->BaseValue, 100);
      // The end turn counts as part of the strike, so two turns means this one and the next.
      EXPECT_EQ(A->EndTurn, A->BeginTurn + 1);
      EXPECT_EQ(A->BeginTurn, GameSim->TurnNumber);
    }
  }
}

// ---- the superior group ----

TEST_F(MissionTest, BelowHalfTheLandRatioNothingIsPlanned) {
  for (const auto& [Ratio, Plans] : {std::pair{0.49, false}, std::pair{0.5, true}}) {
    SCOPED_TRACE(Ratio);
    T.LandRatio = Ratio;
    // The two closing lines differ in word order, so neither search text matches the other line.
    // Differences are taken because the log keeps growing over both cases.
    const int32_t Ended = Logged("Ended Make Superior Group");
    const int32_t None = Logged("0 Iteration planned, Make Superior Group Ended");
    ASSERT_TRUE(Engine->MakeSuperiorGroup(*Bor, T));
    EXPECT_EQ(Logged("Ended Make Superior Group") - Ended, Plans ? 1 : 0);
    EXPECT_EQ(Logged("0 Iteration planned, Make Superior Group Ended") - None, Plans ? 0 : 1);
  }
  // Both calls log their entry: the ratio is checked after that line, unlike the early exits of
  // ReconAndRaids.
  EXPECT_EQ(Logged("Entering Make Superior Group (_MSG_)"), 2);
}

TEST(SuperiorNeed, ThirteenTenthsOfTheEnemyAFifthPerEntrenchmentLevelAndHalfThePowerAround) {
  // 1.3 x 1000 plus 2 x 0.2 x 1000 gives 1700. On the next line the first figure exceeds the enemy
  // by 600, and half of that, 300, raises the need to 2000.
  EXPECT_EQ(TAIEngine::SuperiorNeed(1000, 1000, 2), 1700);
  EXPECT_EQ(TAIEngine::SuperiorNeed(1600, 1000, 2), 2000);
  EXPECT_EQ(TAIEngine::SuperiorNeed(1000, 1000, 0), 1300);
}

TEST_F(MissionTest, ARecruitStrongerThanTheMasterIsNeverMusteredAndTooLittleGivesNobodyAnAgenda) {
  TGroup* E = Stack(*Ard, {DefArdLine, DefArdLine, DefArdLine, DefArdLine, DefArdLine}, Next);
  TGroup* M = Stack(*Bor, {DefInfantry});
  TGroup* Strong = Stack(*Bor, {DefInfantry, DefInfantry, DefInfantry, DefInfantry});
  // The master alone must fall short of the enemy, so that recruits are needed at all.
  ASSERT_GT(E->GetPower(), M->GetPower());
  // Master, then one recruit stronger than it: nothing gathered, no agenda, and the enemy
  // is not targeted twice (the second iteration finds no other enemy).
  Engine->Picks = {M, Strong};
  ASSERT_TRUE(Engine->MakeSuperiorGroup(*Bor, T));
  EXPECT_TRUE(M->Agendas.Empty());
  EXPECT_TRUE(Strong->Agendas.Empty());
  EXPECT_EQ(Logged("not enough forces gathered"), 1);
  // Strong is turned down before any recruiting line is written.
  EXPECT_EQ(Logged("recruiting"), 0);
}

TEST(SlaveFitness, ANegativeFitnessNeverWeighsMoreThanAPositiveAgendaInTheDraw) {
  TAIAgendas L;
  TAIADesc D;
  D.OwnerUID = 1;
  D.Kind = 6;
  D.BaseValue = 1000;
  D.Priority = 200;
  // The high base value and priority make this agenda large in size but negative. If the sign were
  // lost on the way to a weight, it would dominate the draw.
  D.Fitness = -40;
  L.AddFromDesc(D);
  D.Kind = 8;
  D.Fitness = 1;
  D.BaseValue = 100;
  D.Priority = 1;
  L.AddFromDesc(D);
  // Confirms that the two agendas really have opposite signs; without that the comparison of
  // weights would show nothing.
  ASSERT_LT(L.Items(0)->GetValue(), 0);
  ASSERT_GT(L.Items(1)->GetValue(), 0);
  const std::vector<int32_t> W = L.PickWeights();
  EXPECT_LE(W[0], W[1]);
  // Fixing the positive weight at 100 keeps the comparison above from passing merely because both
  // weights were raised.
  EXPECT_EQ(W[1], 100);
}

}  // namespace
