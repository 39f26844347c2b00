// The host's population phases: their gate, the growth, social mobility and emigration of the
// population, city growth, shrinking and founding, militancy, contentment and the behaviours
// they lead to (plunder, uprisings), education and conversion; and bad input.
#include <gtest/gtest.h>

#include <climits>
#include <ctime>

#include "database/UFactionDef.h"
#include "database/UMerchandise.h"
#include "tests/host/popphases_fixture.h"

namespace {

using namespace hosttest;
using qortest::TRandomScript;

using PopPhases = TPopPhasesTest;

// ---- the gate -------------------------------------------------------------------------------

TEST_F(PopPhases, OffTheirTurnsOrOutOfTheFullSocialModeThePhasesDoNothingDrawNothingLogNothing) {
  // Each case closes the gate for one reason: turn 2 is no turn of frequency 3, frequency 0 never
  // opens it, and modes 0 and 1 close it on a turn the frequency allows.
  struct TCase {
    const char* Name;
    int32_t Mode, Freq, Turn;
  } Cases[] = {{"a turn the frequency skips", 2, 3, 2},
               {"frequency 0", 2, 0, 1},
               {"social mode 1", 1, 3, 1},
               {"social mode 0", 0, 1, 1}};
  // The capital, the matrix entry and the city table give the phases work they could do, so
  // unchanged values below come from the gate and not from an empty world.
  MakeCapital(North, 0);
  PopBehaviorMatrix[10][5] = 1;
  CityPop = {0, 10, 20};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    rulSocialMode = C.Mode;
    stcPopDynamicFreq = C.Freq;
    World->TurnNumber = C.Turn;
    Cmn(0)->SetDevelopment(100);
    SetPop(0, {100, 100, 100, 100, 100, 100});
    Cmn(0)->PopContentment = 50;
    Cmn(0)->PopMilitancy = 80;
    // The log is copied after the case is set up, so only lines written by the phases themselves
    // can make the comparison fail.
    const std::string Before = Log->Text();
    TRandomScript Draws;
    EXPECT_TRUE(RunAll());
    EXPECT_TRUE(Draws.Draws.empty());
    EXPECT_EQ(Log->Text(), Before);
    EXPECT_EQ(Cmn(0)->GetPopTotal(), 600);
    EXPECT_EQ(Cmn(0)->PopMilitancy, 80);
    EXPECT_EQ(Cmn(0)->PopBehavior, 0);
  }
}

// ---- population ------------------------------------------------------------------------------

TEST_F(PopPhases, AChangeRoundingToNothingIsNotLoggedButDrawnAndWaterIsNeverVisited) {
  Hold(North, 2);
  // At 1 percent the 1000 people set here would gain ten, well above the rounding limit, so an
  // unchanged total shows that the region was passed over.
  Hold(North, 13);  // the sea
  SetPop(2, {0, 10, 0, 0, 0, 0});
  SetPop(13, {0, 1000, 0, 0, 0, 0});
  popGR_BasePerc = 100;  // 1 percent: 0.1 of a person in region 2
  TRandomScript Draws;
  Draws.Dice({100});
  ASSERT_TRUE(Host->CheckPopulationDynamic());
  EXPECT_EQ(Log->Count("Population Variation in region"), 0);
  ASSERT_FALSE(Draws.Draws.empty());
  EXPECT_EQ(Draws.Draws.front().first, 100);
  EXPECT_EQ(Cmn(2)->GetPopTotal(), 10);
  EXPECT_EQ(Cmn(13)->GetPopTotal(), 1000);
  // Ten times the people: one more, said in the log.
  SetPop(2, {0, 100, 0, 0, 0, 0});
  // One percent of 100 is exactly one person, so this run passes the rounding that stopped the
  // first one, and the total goes from 100 to 101.
  ASSERT_TRUE(Host->CheckPopulationDynamic());
  EXPECT_EQ(Log->Count("Population Variation in region 2 R2 : 1 Prev Total: 100 Growth Rate: 1.00 %"), 1);
  EXPECT_EQ(Cmn(2)->GetPopTotal(), 101);
}

TEST_F(PopPhases, SocialMobilityMovesAsTheRulesChancesAndRollsSay) {
  // The first value of each list is spent on rule A, so the "first roll" of a case name is the
  // second value: at 250 a 51 there moves one worker and a 50 moves two.
  struct TCase {
    const char* Name;
    int32_t FM96, Education;
    std::initializer_list<int32_t> Rolls;  // after the growth draw: rule A's, then rule E's
    int32_t MovedWorkers, Aristocrats;
  } Cases[] = {
      {"rule E at 150 moves exactly one", 150, 0, {1, 1, 1}, 1, 0},
      {"rule E at 250, first roll above 50: one", 250, 0, {1, 51, 1}, 1, 0},
      {"rule E at 250, first roll of 50: two", 250, 0, {1, 50, 100}, 2, 0},
      {"rule A never fires at education 0", 150, 0, {1, 1, 1}, 1, 0},
      {"rule A at education 100 with a roll of 1", 150, 100, {1, 1, 1}, 1, 1},
  };
  Needs({0, 11, 0, 0, 0, 0});  // 11 peasants wanted, 10 there: Bp = 1
  Build(North, 2, sdWorks);
  Hold(North, 2);
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    // The position in the list is the class number that Class() takes: 1 peasants, 2 workers, 4
    // the upper class, 5 aristocrats. It is set again for each case because the run before has
    // moved people.
    SetPop(2, {0, 10, 5, 0, 3, 0});  // workers in surplus, three of the upper class
    Cmn(2)->PopEducation = C.Education;
    // Modifier 100 stays at 10000 throughout. The last two cases differ in education alone, so the
    // one aristocrat of the last case is owed to education.
    North->Modifiers = {{96, C.FM96}, {100, 10000}};
    TRandomScript Draws;
    Draws.Dice({100});  // no growth
    Draws.Dice(C.Rolls);
    ASSERT_TRUE(Host->CheckPopulationDynamic());
    EXPECT_EQ(Class(2, 2), 5 - C.MovedWorkers);
    EXPECT_EQ(Class(2, 1), 10 + C.MovedWorkers);
    EXPECT_EQ(Class(2, 5), C.Aristocrats);
  }
  // At least one and not exactly one, because all four cases that move a single worker (10 + 1 =
  // 11 peasants, 5 - 1 = 4 workers) write this same line.
  EXPECT_GE(Log->Count("Social Class change in 2 R2 Peasants gained 1 11 Workers lost 1 4"), 1);
}

TEST_F(PopPhases, EmigrantsGoToNeighboursThatLackThemUnlessAcrossAClosedCrossingOrToAnEnemy) {
  struct TCase {
    const char* Name;
    int32_t Relation, Crossing;
    bool Receives;
  } Cases[] = {{"a neutral neighbour", 0, -1, true},
               {"an allied neighbour", 60, -1, true},
               {"an enemy", -50, -1, false},
               {"across a type-21 crossing", 0, 21, false}};
  // Only region 3 gets works, so the need for five workers arises there, while region 2 has eight
  // workers and no use for them.
  Needs({0, 0, 5, 0, 0, 0});  // the works want five workers
  Build(South, 3, sdWorks);
  Hold(North, 2);
  Hold(South, 3);
  North->Modifiers = {{102, 500}};
  South->Modifiers = {{106, 500}};
  World->Relations.AddColumn(North->UID, RelationUnset);
  World->Relations.AddColumn(South->UID, RelationUnset);
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    // The relation is written anew for each case, and both factions then refresh their relation
    // lists, so that no friend or enemy of the case before is left in them.
    World->Relations.SetValueByKeys(C.Relation, North->UID, South->UID);
    North->UpdateRelationLists();
    South->UpdateRelationLists();
    // The value -1 of the other cases also clears the crossing again. The last case is neutral
    // like the first, so the crossing alone holds its emigrants back.
    GetRegionDefs()->Get(2)->Links.FindByUID(3)->Crossing = C.Crossing;
    SetPop(2, {0, 0, 8, 0, 0, 0});  // eight workers nobody needs
    SetPop(3, {0, 0, 0, 0, 0, 0});
    ASSERT_TRUE(Host->CheckPopulationDynamic());
    EXPECT_EQ(Class(3, 2) > 0, C.Receives);
    // Migration only moves people: whatever region 3 gains region 2 loses, and the eight stay
    // eight in the closed cases too.
    EXPECT_EQ(Class(2, 2) + Class(3, 2), 8);
    // Every shortage of the neighbour filled, and one over (the flow runs while the
    // shortage is not below 0).
    if (C.Receives) {
      // Traced: the shortage starts at 5 and one worker leaves at each of 5, 4, 3, 2, 1 and 0,
      // which makes six. Two stay behind in region 2.
      EXPECT_EQ(Class(3, 2), 6);
    }
  }
  EXPECT_GE(Log->Count("Population migration from 2 R2 to 3 R3 New Worker-Class count: 1"), 1);
}

// ---- cities ----------------------------------------------------------------------------------

TEST_F(PopPhases, CitiesGrowAndShrinkByTheLevelsTheirPopulationCallsFor) {
  // The expected level is the last table index whose threshold the upper class reaches, and each
  // missing level adds 20 percent to the chance of growth. With {0, 10, 20, 30} and 30 people
  // level 3 is expected, so a level-1 city is two short and grows on a roll up to 40.
  struct TCase {
    const char* Name;
    std::vector<int32_t> Table;
    int32_t Level, Upper, MaxLevel, Roll;
    int32_t Expected;
    bool Draws;
  } Cases[] = {
      {"no threshold: a level-2 city shrinks with 60 percent", {}, 2, 500, 20, 60, 1, true},
      {"no threshold: ... not on 61", {}, 2, 500, 20, 61, 2, true},
      {"a level-1 city never shrinks", {}, 1, 500, 20, 1, 1, false},
      {"one level below grows with 20 percent", {0, 10, 100}, 1, 100, 20, 20, 2, true},
      {"... not on 21", {0, 10, 100}, 1, 100, 20, 21, 1, true},
      {"two below with 40", {0, 10, 20, 30}, 1, 30, 20, 40, 2, true},
      {"five below always, one level per run", {0, 1, 2, 3, 4, 5, 6}, 1, 6, 20, 100, 2, true},
      {"at the highest level it never grows", {0, 10, 20, 30}, 2, 30, 2, 1, 2, false},
  };
  Hold(North, 4);
  TStructure* City = Build(North, 4, sdCity, 1, "Fourtown");
  // Full development lets the upper class count in full against the table. At development 0
  // nothing would be expected of the region, as the harbour test below shows.
  Cmn(4)->SetDevelopment(100);
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    CityPop = C.Table;
    stcCityMaxLevel = C.MaxLevel;
    // One city serves all cases, so its level is put back by hand. Otherwise the growth or loss of
    // one case would carry over into the next.
    City->Level = C.Level;
    SetPop(4, {0, 0, 0, 0, C.Upper, 0});
    TRandomScript Draws;
    Draws.Dice({C.Roll});
    ASSERT_TRUE(Host->CheckCityDynamic());
    EXPECT_EQ(City->Level, C.Expected);
    // Where the level cannot change, for a level-1 city with nothing expected or a city at the
    // highest level, the phase must not draw at all, or later draws of the turn would shift.
    EXPECT_EQ(!Draws.Draws.empty(), C.Draws);
  }
  // The growing cases are one level below on 20, two below on 40 and five below on 100. Each ends
  // at level 2, however high the expected level, so the same line appears three times. The single
  // loss is the first case.
  EXPECT_EQ(Log->Count("CheckCityDynamic Fourtown in 4 R4 has gained a level and is now level 2"), 3);
  EXPECT_EQ(Log->Count("has lost a level and is now level 1"), 1);
  EXPECT_EQ(Events(North, 172), 3);
  EXPECT_EQ(Events(North, 173), 1);
}

TEST_F(PopPhases, AHarbourOfLevelTwoAddsSixPercentBeforeDevelopment) {
  Hold(North, 4);
  TStructure* City = Build(North, 4, sdCity, 1, "Port");
  Build(North, 4, sdHarbor, 2, "Quays");
  // The second threshold is met only with the bonus: 100 people plus 6 percent are exactly 106.
  // Without it the expected level would be 1, the city's own, and the roll of 20 would change
  // nothing.
  CityPop = {0, 100, 106};
  SetPop(4, {0, 0, 0, 0, 100, 0});
  Cmn(4)->SetDevelopment(100);
  TRandomScript Draws;
  Draws.Dice({20});
  ASSERT_TRUE(Host->CheckCityDynamic());
  EXPECT_EQ(City->Level, 2);
  // Without development nothing is expected: the city shrinks back on a roll within 60.
  Cmn(4)->SetDevelopment(0);
  Draws.Dice({60});
  ASSERT_TRUE(Host->CheckCityDynamic());
  EXPECT_EQ(City->Level, 1);
}

TEST_F(PopPhases, ACityIsFoundedAfterTheExpectedLevelAndNamedAfterItsRegion) {
  // The chance to found is 20 percent for each expected level: 50 people call for level 5 and give
  // 100 percent, 10 people call for level 1 and give 20.
  struct TCase {
    const char* Name;
    int32_t Upper, Roll;
    bool Founded;
  } Cases[] = {{"expected level 5 always founds", 50, 100, true},
               {"level 1 on a roll of 20", 10, 20, true},
               {"level 1 not on 21", 10, 21, false}};
  CityPop = {0, 10, 20, 30, 40, 50};
  // Every case takes a region of its own, 5 to 7, because a founded city stays and would turn the
  // next case into one of growth.
  int32_t R = 5;
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Hold(North, R);
    Cmn(R)->SetDevelopment(100);
    SetPop(R, {0, 0, 0, 0, C.Upper, 0});
    TRandomScript Draws;
    Draws.Dice({C.Roll});
    ASSERT_TRUE(Host->CheckCityDynamic());
    const TStructure* City = World->RegionCmns->GetCity(R);
    ASSERT_EQ(City != nullptr, C.Founded);
    if (City) {
      EXPECT_EQ(City->Name, "R" + std::to_string(R));
      // A new city starts at level 1 even where level 5 is expected. The rest has to come by
      // growth, one level per run.
      EXPECT_EQ(City->Level, 1);
      EXPECT_EQ(City->FactionUID, North->UID);
    }
    SetPop(R, {0, 0, 0, 0, 0, 0});  // its city stays as it is from now on
    ++R;
  }
  EXPECT_EQ(Events(North, 174), 2);
  // A name a script planned for the region is taken instead.
  Hold(North, 9);
  // Again 50 people at full development, so the founding is certain without a scripted roll and
  // only the name is in question.
  Cmn(9)->SetDevelopment(100);
  Cmn(9)->PlannedCityName = "New Haven";
  SetPop(9, {0, 0, 0, 0, 50, 0});
  ASSERT_TRUE(Host->CheckCityDynamic());
  ASSERT_NE(World->RegionCmns->GetCity(9), nullptr);
  EXPECT_EQ(World->RegionCmns->GetCity(9)->Name, "New Haven");
  // No owner, no city and no draw.
  Cmn(10)->SetDevelopment(100);
  SetPop(10, {0, 0, 0, 0, 50, 0});
  TRandomScript Draws;
  ASSERT_TRUE(Host->CheckCityDynamic());
  EXPECT_EQ(World->RegionCmns->GetCity(10), nullptr);
}

// ---- mood ---------------------------------------------------------------------------------------

TEST_F(PopPhases, MilitancyOfARegionNotNationalDriftsToTheMiddle) {
  MakeCapital(North, 0);
  Hold(North, 6);  // no ethnic group of the capital: not national
  // Both values move one step towards 50 per run and rest there: 53 falls to 52, 10 rises to 11.
  // Starting them from the same number lets one expected value serve both phases.
  for (auto [From, To] : {std::pair{53, 52}, std::pair{50, 50}, std::pair{10, 11}}) {
    Cmn(6)->PopMilitancy = From;
    Cmn(6)->PopContentment = From;
    ASSERT_TRUE(Host->CheckPopMilitantism());
    ASSERT_TRUE(Host->CheckPopContentment());
    EXPECT_EQ(Cmn(6)->PopMilitancy, To);
    EXPECT_EQ(Cmn(6)->PopContentment, To);
  }
}

TEST_F(PopPhases, MartialLawAppliesFromTheMilitancyOfItsSetting) {
  // The martial-law branch makes two draws more: six trends, the class-weighted change, then
  // the police effect and its contentment.
  struct TCase {
    // The higher the setting, the earlier it applies: setting 3 from militancy 10, setting 1 from
    // 50, setting 0 not even at 90. The pairs 10 and 9, 50 and 49 pin the exact limit.
    int32_t Setting, Militancy;
    bool Applies;
  } Cases[] = {{3, 10, true}, {3, 9, false}, {1, 50, true}, {1, 49, false}, {0, 90, false}};
  MakeCapital(North, 0);
  SetPop(0, {0, 100, 0, 0, 0, 0});
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::to_string(C.Setting) + " at " + std::to_string(C.Militancy));
    North->IntLine[28] = C.Setting;
    Cmn(0)->PopMilitancy = C.Militancy;
    TRandomScript Draws;
    ASSERT_TRUE(Host->CheckPopMilitantism());
    // No dice are scripted, as the values do not matter here. The number of draws tells the
    // branches apart: 6 + 1 = 7 without martial law, two more with it.
    EXPECT_EQ(Draws.Draws.size(), C.Applies ? 9u : 7u);
  }
}

TEST_F(PopPhases, BehaviourFollowsTheMatrixRowOfTheContentmentAndTheRubberBand) {
  MakeCapital(North, 0);
  SetPop(0, {0, 100, 0, 0, 0, 0});
  // Without a matrix nothing changes.
  Cmn(0)->PopBehavior = 1;
  ASSERT_TRUE(Host->CheckPopContentmentEffects());
  EXPECT_EQ(Cmn(0)->PopBehavior, 1);
  struct TCase {
    const char* Name;
    int32_t Contentment, Old, Expected;
  } Cases[] = {{"contentment 100 reads row 20", 100, 0, -1},
               {"contentment 4 reads row 0", 4, 0, 1},
               {"contentment 0 reads row 0", 0, 0, 1},
               {"a draw of 5 from 0 is pulled back to 4", 50, 0, 4},
               {"a draw of 5 from 3 stays", 50, 3, 5}};
  // The row is the contentment divided by 5, and the column is the behaviour plus 2: column 1
  // stands for -1, column 3 for 1, column 7 for 5. With a single weight in its row the draw has
  // one possible outcome, so no roll is scripted.
  PopBehaviorMatrix[20][1] = 1;   // content
  PopBehaviorMatrix[0][3] = 1;    // demonstration
  PopBehaviorMatrix[10][7] = 1;   // severe riot
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Cmn(0)->PopContentment = C.Contentment;
    // The old behaviour is an input of the phase. A draw of 5 is two steps from 3 and stands, but
    // five steps from 0 and is pulled back by one.
    Cmn(0)->PopBehavior = C.Old;
    ASSERT_TRUE(Host->CheckPopContentmentEffects());
    EXPECT_EQ(Cmn(0)->PopBehavior, C.Expected);
  }
}

TEST_F(PopPhases, PoliceTurnsALightRiotIntoASevereStrikeButNotADemonstration) {
  MakeCapital(North, 0);
  SetPop(0, {0, 100, 0, 0, 0, 0});
  const int32_t Gendarmes = AddTroopDef("Gendarmes", 3, 1);
  // The definition just added brought the last model of the list. Its police value is set before
  // the stack is built and the region updated, so that the region's police value can reflect it.
  Models->Get(Models->Count() - 1)->Police = 30;
  TGroup* G = StackIn(North, 0, {Gendarmes});
  Place(G, 0);
  World->RegionCmns->Update(0, 16);
  ASSERT_GE(World->RegionCmns->GetPoliceValue(0, North->UID, false), 25);
  Cmn(0)->PopContentment = 50;
  PopBehaviorMatrix[10][6] = 1;  // light riot
  // The old behaviour equals the drawn one (column 6 means 4), so the rubber band has nothing to
  // pull and the step down to 3 is the work of the police.
  Cmn(0)->PopBehavior = 4;
  ASSERT_TRUE(Host->CheckPopContentmentEffects());
  EXPECT_EQ(Cmn(0)->PopBehavior, 3);
  // The riot's weight is taken out first. With two weights in row 10 the draw could fall on either
  // of them.
  PopBehaviorMatrix[10][6] = 0;
  PopBehaviorMatrix[10][3] = 1;  // demonstration
  Cmn(0)->PopBehavior = 1;
  ASSERT_TRUE(Host->CheckPopContentmentEffects());
  EXPECT_EQ(Cmn(0)->PopBehavior, 1);
}

// Adds three goods to the fixture for the plunder of the stock. Merchs owns the list and the world
// holds only a plain pointer to it, so TearDown clears that pointer before the list is freed, and
// both before the base class takes the world down.
class PopPlunder : public TPopPhasesTest {
protected:
  void SetUp() override {
    TPopPhasesTest::SetUp();
    Merchs = std::make_unique<TMerchandises>(P("nomerchandises"));
    const struct {
      const char* Name;
      int32_t Price;
      bool CanTrade;
    } Defs[] = {{"Grain", 10, true}, {"Iron", 20, true}, {"Gold", 5, false}};
    for (int32_t I = 0; I < 3; ++I) {
      auto M = std::make_unique<TMerchandise>();
      // The UID equals the position in the list, and the tests use the same number to add and read
      // a resource.
      M->UID = I;
      M->Name = Defs[I].Name;
      M->Price = Defs[I].Price;
      M->CanTrade = Defs[I].CanTrade;
      Merchs->Add(std::move(M));
    }
    World->WorldMerchandises = Merchs.get();
    ClearLog();
  }
  void TearDown() override {
    World->WorldMerchandises = nullptr;
    Merchs.reset();
    TPopPhasesTest::TearDown();
  }
  std::unique_ptr<TMerchandises> Merchs;
};

TEST_F(PopPlunder, ALightRiotInTheOneNationalRegionPlundersATenthOfTheStockValueEachGoodOnce) {
  MakeCapital(North, 0);
  // The plunder is measured against the number of national regions. With exactly one, the whole
  // tenth of the stock falls to this region.
  ASSERT_EQ(North->GetNationalRgns().Count(), 1);
  SetPop(0, {0, 100, 0, 0, 0, 0});
  North->Resources.Add(0, 60);   // 600
  North->Resources.Add(1, 20);   // 400
  North->Resources.Add(2, 500);  // not traded
  // Checks the base of the budget: 60 x 10 + 20 x 20 = 1000. The 500 gold at price 5 would add
  // 2500, but goods that cannot be traded do not count. A tenth gives the budget of 100.
  ASSERT_EQ(North->GetStockValue(), 1000);
  Cmn(0)->PopContentment = 50;
  Cmn(0)->PopBehavior = 4;
  PopBehaviorMatrix[10][6] = 1;
  ASSERT_TRUE(Host->CheckPopContentmentEffects());
  EXPECT_EQ(Cmn(0)->PopBehavior, 4);
  // A budget of 100 against prices of 10 and 20: each good loses one unit, once.
  EXPECT_EQ(North->GetResource(0), 59);
  EXPECT_EQ(North->GetResource(1), 19);
  EXPECT_EQ(North->GetResource(2), 500);
  ASSERT_EQ(Events(North, 179), 1);
  // The event's second value is 2 for the two goods hit, grain and iron, which lost one unit each.
  EXPECT_EQ(North->Events.Last()->Value2, 2);
}

// Prepares a certain light revolt in North's capital: contentment 50 reads row 10, whose only
// weight is in column 8, behaviour 6. The old behaviour is 6 already, so the rubber band stays out
// of it. The tests differ only in the uprising settings they give North.
class PopUprising : public TPopPhasesTest {
protected:
  void SetUp() override {
    TPopPhasesTest::SetUp();
    TFactionDefStruc D;
    D.UID = 9;
    D.Name = "Rebels";
    D.FactionTag = "REB";
    FactionDefs->Add(std::make_unique<TFactionDef>(D));
    Rebels = AddRuleFaction(9, "Rebels");
    Rebels->Owner = World->Factions.get();
    // The uprising settings name a faction definition, and the faction that rises is the one
    // carrying its index here. North and South get 7 and 8, so neither can be taken for the
    // rebels.
    Rebels->IntLine[ilDefIndex] = 9;
    North->IntLine[ilDefIndex] = 7;
    South->IntLine[ilDefIndex] = 8;
    Militia = AddTroopDef("Militia", 3, 1);
    MakeCapital(North, 0);
    SetPop(0, {0, 1000, 0, 0, 0, 0});
    Cmn(0)->PopContentment = 50;
    Cmn(0)->PopBehavior = 6;
    Cmn(0)->PopMilitancy = 60;
    PopBehaviorMatrix[10][8] = 1;  // light revolt
  }
  // Counts the units of all rebel stacks in region 0, and gives 0 when the rebels have no entry
  // for that region, which is the normal state before an uprising.
  int32_t RebelUnits() {
    TRegion* V = Rebels->Regions.Fetch(0, false);
    if (!V) return 0;
    int32_t N = 0;
    for (TGroup* G : V->RegionGroups) N += G->Count();
    return N;
  }
  forcestest::TRuleFaction* Rebels = nullptr;
  int32_t Militia = -1;
};

TEST_F(PopUprising, ARevoltRaisesRebelsForTheUprisingFactionAndCalmsMilitancy) {
  North->SetUprisingInfos(Militia, -1, -1, 9, 100);
  TRandomScript Draws;
  Draws.Dice({1, 50});  // the behaviour, then the uprising die: 1000 / 100 x 100 %
  ASSERT_TRUE(Host->CheckPopContentmentEffects());
  EXPECT_EQ(Cmn(0)->PopBehavior, 6);
  EXPECT_EQ(RebelUnits(), 10);
  EXPECT_EQ(Events(North, 180), 1);
  EXPECT_EQ(Cmn(0)->PopMilitancy, 50);
  // The rebels already there count: no more are raised, militancy stays.
  Draws.Dice({1, 50});
  ASSERT_TRUE(Host->CheckPopContentmentEffects());
  EXPECT_EQ(RebelUnits(), 10);
  EXPECT_EQ(Cmn(0)->PopMilitancy, 50);
}

TEST_F(PopUprising, WithoutARebelFactionOrAPopulationPerUnitNobodyRises) {
  struct TCase {
    const char* Name;
    // The population per unit is a divisor (1000 / 100 = 10 units), so 0 must end the uprising
    // before the division. Definitions 5 and -1 match no faction's index.
    int32_t FacDef, PopPerUnit;
  } Cases[] = {{"a definition without a faction", 5, 100},
               {"no definition", -1, 100},
               {"population per unit 0", 9, 0}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    North->SetUprisingInfos(Militia, -1, -1, C.FacDef, C.PopPerUnit);
    ASSERT_TRUE(Host->CheckPopContentmentEffects());
    EXPECT_EQ(RebelUnits(), 0);
    EXPECT_EQ(Cmn(0)->PopMilitancy, 60);
    EXPECT_EQ(Events(North, 180), 0);
  }
}

// ---- education and conversion -------------------------------------------------------------

TEST_F(PopPhases, EducationMovesTowardsTheCeilingOfItsClasses) {
  // The ceiling is a sixth of its modifier: 600 gives 100, 180 gives 30. Above it education loses
  // one point per run, even with a trend of 10000. Below it the trend adds a hundredth of its
  // modifier and may overshoot: 29 + 3 = 32. Record keeps the direction only, hence 1 for a gain
  // of 3.
  struct TCase {
    const char* Name;
    int32_t CeilingFM, Trend, Education;
    int32_t Expected, Record;
  } Cases[] = {{"ceiling 100 keeps 100", 600, 0, 100, 100, 0},
               {"ceiling 10 lowers 100 by one", 60, 0, 100, 99, -1},
               {"40 under 30 becomes 39", 180, 10000, 40, 39, -1},
               {"29 growing by 3 ends at 32", 180, 300, 29, 32, 1}};
  MakeCapital(North, 0);
  SetPop(0, {0, 50, 50, 0, 0, 0});
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    // Both populated classes get the same ceiling and the same trend, so the result does not
    // depend on how the phase weighs them against each other.
    North->Modifiers = {{136, C.CeilingFM}, {137, C.CeilingFM}, {130, C.Trend}, {131, C.Trend}};
    Cmn(0)->PopEducation = C.Education;
    ASSERT_TRUE(Host->CheckPopEducation());
    EXPECT_EQ(Cmn(0)->PopEducation, C.Expected);
    EXPECT_EQ(Cmn(0)->EducationChange, C.Record);
  }
}

TEST_F(PopPhases, ConversionGoesToTheCapitalsReligionAndNeedsACapital) {
  MakeCapital(North, 0);
  North->Modifiers = {{147, 200}, {150, 100}};
  ASSERT_TRUE(Host->CheckPopEthnicsAndReligions());
  // Only the capital's faith and group: nothing to draw, the capital's share still gains.
  EXPECT_EQ(Cmn(0)->ReligionPerc.GetValue(1), 102);
  // The modifiers count in hundredths: 200 adds 2 to the religion and 100 adds 1 to the ethnic
  // group. The stored shares may pass 100.
  EXPECT_EQ(Cmn(0)->EthnicPerc.GetValue(1), 101);
  // A religious N of 0 skips the ethnic conversion.
  North->Modifiers = {{147, 0}, {150, 100}};
  ASSERT_TRUE(Host->CheckPopEthnicsAndReligions());
  EXPECT_EQ(Cmn(0)->EthnicPerc.GetValue(1), 101);
  // Without a capital nobody converts.
  North->Modifiers = {{147, 200}, {150, 100}};
  // The modifiers of the first run are back, so only the missing capital can stop the conversion.
  // Both the list of capitals and the capital region are cleared.
  North->Capitals.Clear();
  North->CapitalRegion = -1;
  ASSERT_TRUE(Host->CheckPopEthnicsAndReligions());
  EXPECT_EQ(Cmn(0)->ReligionPerc.GetValue(1), 102);
}

// ---- the turn's end and bad input -------------------------------------------------------------

TEST_F(PopPhases, TheNextTurnDropsEveryFactionsOneTurnModifiers) {
  North->SetOneTurnMod("*forcedmarchmod*", "NOR", -1, 15);
  South->SetOneTurnMod("*forcedmarchmod*", "SOU", -1, 5);
  // Read before the turn ends, so that the 0 below means a dropped modifier and not one that was
  // never stored. The entry made with -1 also answers for 0.
  EXPECT_EQ(North->GetForcedMarchMod("NOR", 0), 15);
  ASSERT_TRUE(Host->NextTurn());
  EXPECT_EQ(North->GetForcedMarchMod("NOR", 0), 0);
  EXPECT_EQ(South->GetForcedMarchMod("SOU", 0), 0);
  EXPECT_EQ(World->TurnNumber, 2);
}

TEST_F(PopPhases, HugeCountsAndThresholdsOutOfOrderAreHeldWithoutOverflowOrEndlessLoops) {
  Hold(North, 2);
  TStructure* City = Build(North, 2, sdCity, 1, "Big");
  // One percent of growth on the largest int32_t would overflow. The count must stay at that limit
  // instead of turning negative.
  SetPop(2, {0, 0, 0, 0, INT32_MAX, 0});
  Cmn(2)->SetDevelopment(100);
  popGR_BasePerc = 100;
  CityPop = {0, 500, 100, 50};  // out of order
  const std::clock_t Start = std::clock();
  TRandomScript Draws;
  Draws.Dice({1});  // the city's roll
  ASSERT_TRUE(RunAll());
  // The limit is processor time and generous on purpose: it catches a loop that runs once per
  // person or never ends, not a slow machine.
  EXPECT_LT(static_cast<double>(std::clock() - Start) / CLOCKS_PER_SEC, 30.0);
  EXPECT_EQ(Cmn(2)->PopUpper, INT32_MAX);
  EXPECT_EQ(City->Level, 2);
}

}  // namespace
