// Game actors: requests and pools, their texts, the request test, the yields and the cost of
// everything requested.
#include <gtest/gtest.h>

#include <random>

#include "support_fixture.h"

#include "core/USettings.h"
#include "factions/URequestUnitsHold.h"

using namespace factiontest;

namespace {

class Actors : public TSupportTest {
protected:
  // Both numbers are added to what the faction's entry holds, so a negative Requested withdraws
  // requests and 0 leaves them as they are.
  static TComplexActor Actor(int32_t Requested, int32_t Built, const std::string& Name1 = "") {
    TComplexActor A;
    A.S1 = Name1;
    A.Count = Requested;
    A.I2 = Built;
    return A;
  }
  static TActorPoolRec Pool(int32_t MaxUse, const std::string& SubType = "NULL") {
    TActorPoolRec R;
    R.MaxUse = MaxUse;
    R.SubType = SubType;
    return R;
  }
};

}  // namespace

TEST_F(Actors, SimpleRequests) {
  TFaction* A = AddFaction(0);
  A->ChangeSimpleActorRequest(1, -3);
  EXPECT_EQ(A->ActorRequests.Count(), 0);
  A->ChangeSimpleActorRequest(1, 2);
  EXPECT_EQ(A->GetSimpleActorRequest(1), 2);
  A->ChangeSimpleActorRequest(1, -2);
  EXPECT_EQ(A->ActorRequests.Count(), 0);
  EXPECT_EQ(A->GetSimpleActorRequest(1), 0);
}

TEST_F(Actors, ComplexRequestsAddUpOrGo) {
  TFaction* A = AddFaction(0);
  // Same actor and same names make one entry, and both numbers add up: requested 2 + 1 = 3, built
  // 1 + 4 = 5.
  A->ChangeComplexActorBuilt(5001, Actor(2, 1));
  A->ChangeComplexActorBuilt(5001, Actor(1, 4));
  TComplexActor R;
  A->GetComplexActor(5001, "NULL", "NULL", R);
  EXPECT_EQ(R.Count, 3);
  EXPECT_EQ(R.I2, 5);
  // The text holds two names, the requested and the built count, three more texts and six numbers.
  // Empty texts must be written as NULL, because a run of & counts as one separator and the later
  // fields would move up.
  EXPECT_EQ(A->ActorRequests.Values[0], "NULL&NULL&3&5&NULL&NULL&NULL&0&0&0&0&0&0");
  A->ChangeComplexActorBuilt(5100, Actor(1, 0, "Line Infantry"));
  A->ChangeComplexActorBuilt(5100, Actor(1, 0, "Hussars"));
  EXPECT_EQ(A->ActorRequests.Count(), 3) << "different names are different requests";
  A->GetComplexActor(5100, "NULL", "NULL", R);
  EXPECT_EQ(R.Count, 0) << "only the entry without names answers NULL names";
  A->ChangeComplexActorBuilt(5001, Actor(-2, 0));
  A->GetComplexActor(5001, "NULL", "NULL", R);
  EXPECT_EQ(R.Count, 1);
  // The requested count reaches 1 - 1 = 0 and the entry goes, although 5 are built; the two
  // entries of 5100 remain.
  A->ChangeComplexActorBuilt(5001, Actor(-1, 0));
  EXPECT_EQ(A->ActorRequests.Count(), 2) << "whatever its built count";
  A->ChangeComplexActorBuilt(-1, Actor(1, 0));
  EXPECT_EQ(A->ActorRequests.Count(), 2);
  EXPECT_EQ(Errors(), 1);
  TComplexActor Back;
  TFaction::StrToComplexActor("a&&b&7&2&x&NULL&y&1&2&3&4&5&6", Back);
  EXPECT_EQ(Back.S1, "a");
  EXPECT_EQ(Back.S2, "b") << "runs of & are one separator";
  EXPECT_EQ(Back.Count, 7);
  EXPECT_EQ(Back.S4, "");
  EXPECT_EQ(Back.I8, 6);
}

TEST_F(Actors, PoolTextsKeepEveryField) {
  TActorPoolRec R = Pool(3, "Sub");
  R.ResetFreq = 2;
  R.ImageID = "Img";
  R.Param1 = 11;
  R.Param3 = -4;
  R.TextChoice4 = "Four";
  R.MaxChoices = 2;
  // Each slot gets its own value, so a slot that is lost or swapped in the text shows up in the
  // comparison.
  for (int32_t S = 0; S < AssetCount; ++S) R.Cost[static_cast<size_t>(S)] = 100 + S;
  const std::string Text = TFaction::ActorPoolRecToStr(R);
  TActorPoolRec Back;
  TFaction::StrToActorPoolRec(Text, Back);
  EXPECT_EQ(Back.Cost, R.Cost) << "every cost slot, rare materials included: " << Text;
  EXPECT_EQ(Back.MaxUse, 3);
  EXPECT_EQ(Back.ResetFreq, 2);
  EXPECT_EQ(Back.ImageID, "Img");
  EXPECT_EQ(Back.Title, "NULL") << "an empty title reads back as NULL";
  EXPECT_EQ(Back.SubType, "Sub");
  EXPECT_EQ(Back.Param1, 11);
  EXPECT_EQ(Back.Param3, -4);
  EXPECT_EQ(Back.MaxChoices, 2);
  EXPECT_EQ(Back.TextChoice4, "Four");
  // A record without the further slots keeps the text of 36 fields that older files hold,
  // and such a text still reads.
  TActorPoolRec Plain = Pool(1);
  Plain.Cost[astMoney] = 50;
  Plain.Cost[astEngagementPts] = 3;
  const std::string Old = TFaction::ActorPoolRecToStr(Plain);
  EXPECT_EQ(std::count(Old.begin(), Old.end(), '&'), 36);
  EXPECT_EQ(Old.substr(0, 23), "1&0&NULL&NULL&NULL&NULL");
  // Back still holds the first record, with every cost slot filled. Equality with Plain shows that
  // reading resets the slots the shorter text leaves out, and MaxChoices falls from 2 back to 1.
  TFaction::StrToActorPoolRec(Old, Back);
  EXPECT_EQ(Back.Cost, Plain.Cost);
  EXPECT_EQ(Back.SubType, "NULL");
  EXPECT_EQ(Back.MaxChoices, 1);
}

TEST_F(Actors, PoolsBySubType) {
  TFaction* A = AddFaction(0);
  A->SetActorPool(5030, Pool(2, "First"));
  A->SetActorPool(5030, Pool(4, "Second"));
  TActorPoolRec R;
  // Asked without a sub type, the faction answers its first pool for the actor, MaxUse 2. This
  // differs from the complex requests, where NULL names match only an entry without names.
  A->GetActorPool(5030, "NULL", R);
  EXPECT_EQ(R.MaxUse, 2);
  A->GetActorPool(5030, "Second", R);
  EXPECT_EQ(R.MaxUse, 4);
  // R held 4 from the call before; an unknown sub type overwrites it with an empty record, MaxUse
  // 0 and MaxChoices 1.
  A->GetActorPool(5030, "Third", R);
  EXPECT_EQ(R.MaxUse, 0);
  EXPECT_EQ(R.MaxChoices, 1);
  A->SetActorPool(5030, Pool(5, "Second"));
  A->GetActorPool(5030, "Second", R);
  EXPECT_EQ(R.MaxUse, 5);
  TIntList Indexes;
  A->GetActorPoolIndexes(5030, Indexes);
  EXPECT_EQ(Indexes.Count(), 2);
  // A MaxUse of 0 removes the pool "First". Indexes is filled anew by each call, so it ends with 1
  // entry and not 2 + 1.
  A->SetActorPool(5030, Pool(0, "First"));
  A->GetActorPoolIndexes(5030, Indexes);
  EXPECT_EQ(Indexes.Count(), 1);
  EXPECT_TRUE(A->AnyActorPoolUsable({5001, 5030}));
  EXPECT_FALSE(A->AnyActorPoolUsable({5001}));
  EXPECT_FALSE(A->AnyActorPoolUsable({}));
}

TEST_F(Actors, ExclusiveSetsAndChoices) {
  TFaction* A = AddFaction(0);
  A->SetActorPool(5001, Pool(1));
  EXPECT_TRUE(A->CanRequestActor(5001, "NULL", "NULL"));
  // 5003 has no pool here, yet a request for it closes 5001, which belongs to the same exclusive
  // set; withdrawing it opens 5001 again.
  A->ChangeComplexActorBuilt(5003, Actor(1, 0));
  EXPECT_FALSE(A->CanRequestActor(5001, "NULL", "NULL"));
  EXPECT_FALSE(A->CanRequestActor(5004, "NULL", "NULL")) << "no pool";
  A->ChangeComplexActorBuilt(5003, Actor(-1, 0));
  EXPECT_TRUE(A->CanRequestActor(5001, "NULL", "NULL"));
  TActorPoolRec Choice = Pool(1, "Pick");
  Choice.MaxChoices = 2;
  A->SetActorPool(5030, Choice);
  // The request's first name equals the pool's sub type, which is how the two are matched. With
  // MaxChoices 2, one request leaves room for another and the second uses it up.
  A->ChangeComplexActorBuilt(5030, Actor(1, 0, "Pick"));
  EXPECT_TRUE(A->CanRequestActor(5030, "Pick", "NULL"));
  A->ChangeComplexActorBuilt(5030, Actor(1, 0, "Pick"));
  EXPECT_FALSE(A->CanRequestActor(5030, "Pick", "NULL"));
  int32_t Active = 0, Last = 0;
  A->ChangeComplexActorBuilt(5000, Actor(1, 0));
  A->ChangeComplexActorBuilt(5002, Actor(1, 0));
  // No actor of the set has a built count, so none is active and the answer is -1; of the
  // requested ones, 5000 and 5002, the last is reported.
  A->GetActiveActorOfSet({5000, 5001, 5002, 5003}, "NULL", "NULL", Active, Last);
  EXPECT_EQ(Active, -1);
  EXPECT_EQ(Last, 5002);
}

TEST_F(Actors, Yields) {
  TFaction* A = AddFaction(0);
  EXPECT_EQ(A->CalcDraftYield(50), 0) << "no city";
  EXPECT_EQ(A->CalcFinancialYield(1, 100), 0) << "no city and no victory points gained";
  AddStructure(A, 0, 0, "Capital City");
  // The region commons are worked out here, after the structure is placed; the city levels read
  // next come from them.
  Refresh();
  const int32_t Levels = World->RegionCmns->GetCityLevelsSum(A->UID, true);
  // Without this the check of CalcDraftYield(100) could pass as 0 equal to 0.
  ASSERT_GT(Levels, 0);
  EXPECT_EQ(A->CalcDraftYield(-10), 0) << "morale and parameter below 0";
  EXPECT_EQ(A->CalcDraftYield(100), Levels);
  EXPECT_EQ(A->CalcFinancialYield(1, 50), 0) << "VP 0 and morale 0: rate 0";
}

TEST_F(Actors, CostOfTheRequests) {
  TFaction* A = AddFaction(0);
  std::vector<int32_t> Counts;
  TAssetVector Cost;
  A->GetRequestedActorsCosts(Counts, Cost);
  EXPECT_EQ(Counts.size(), 8u);
  EXPECT_EQ(Cost, TAssetVector()) << "no request and no combined unit";
  // Both 5000 and 5002 requested, neither built: 5002 is the set's last; reaching 5000 is
  // an error that removes it and ends the computation.
  A->SetActorPool(5002, Pool(1));
  A->ChangeComplexActorBuilt(5002, Actor(1, 0));
  A->ChangeComplexActorBuilt(5000, Actor(1, 0));
  A->GetRequestedActorsCosts(Counts, Cost);
  EXPECT_EQ(A->ActorRequests.Count(), 1);
  EXPECT_EQ(A->ActorRequests.Keys.GetInt(0), 5002);
  EXPECT_NE(AllLog().find("Erroneous logic while checking cost of Actor"), std::string::npos);
  // A broken simple request is removed.
  A->ActorRequests.Add(udBrigade, "0");
  A->GetRequestedActorsCosts(Counts, Cost);
  EXPECT_EQ(A->GetSimpleActorRequest(udBrigade), 0);
  EXPECT_EQ(A->ActorRequests.Count(), 1);
}

TEST_F(Actors, CostByCategoryAndMeasure) {
  Models->Get(0)->Family = 21;
  Models->Get(0)->Cost[astMoney] = 5;
  Models->Get(0)->Cost[astDay] = 20;
  TFaction* A = AddFaction(0);
  A->ChangeSimpleActorRequest(udBrigade, 3);
  TActorPoolRec Capital = Pool(1);
  Capital.Cost[astMoney] = 40;
  Capital.Cost[astMorale] = 2;
  Capital.Cost[astConscript] = 99;  // not a cost of this measure
  A->SetActorPool(5017, Capital);
  A->ChangeComplexActorBuilt(5017, Actor(1, 0));
  std::vector<int32_t> Counts{0, 0, 0, 0, 0, 0, 0, 0, 0, 7};
  TAssetVector Cost;
  A->GetRequestedActorsCosts(Counts, Cost);
  EXPECT_EQ(Counts.size(), 10u) << "entries beyond the eight keep their values";
  EXPECT_EQ(Counts[0], 3) << "three line units";
  EXPECT_EQ(Cost[astMoney], 3 * 10 + 40);
  EXPECT_EQ(Cost[astDay], 3 * 20);
  EXPECT_EQ(Cost[astMorale], 2);
  EXPECT_EQ(Cost[astConscript], 0);
  // Once one of its set is built, a measure costs nothing more.
  A->ChangeComplexActorBuilt(5017, Actor(0, 1));
  A->GetRequestedActorsCosts(Counts, Cost);
  EXPECT_EQ(Cost[astMoney], 3 * 10);
  // A combined unit of the faction's own nation costs its upkeep.
  ListUnitDefs->Get(udHQ)->NationTag = "AAA";
  AddStack(A, 0, "Staff", {udHQ})->Get(0)->FormationLevel = 2;
  Counts.assign(8, 0);
  A->GetRequestedActorsCosts(Counts, Cost);
  EXPECT_EQ(Cost[astMoney], 3 * 10 + combCostMoney);
  EXPECT_EQ(Cost[astConscript], combCostConsc);
}

namespace {

// The units of the unit list, by name, in its order.
std::vector<std::string> UnitNames(const TFaction& F) {
  // Names are compared because two factions hold different unit objects, whose pointers could not
  // be equal.
  std::vector<std::string> N;
  for (const TUnit* U : F.UnitList) N.push_back(U->GetName());
  return N;
}

size_t CountOf(const std::string& Text, const std::string& Part) {
  size_t N = 0;
  for (size_t At = Text.find(Part); At != std::string::npos; At = Text.find(Part, At + 1)) ++N;
  return N;
}

}  // namespace

// Under a hold the cost of the requests reads the units once: two factions alike, one asking
// plainly and one under a hold, give the same cost, counts, requests, unit list and reports
// after every change of random request sequences (broken requests among them).
TEST_F(Actors, HeldUnitsGiveTheCostOfThePlainReading) {
  ListUnitDefs->Get(udHQ)->NationTag = "AAA";
  Models->Get(0)->Cost[astMoney] = 5;
  Models->Get(1)->Cost[astWSU] = 3;
  Models->Get(4)->Cost[astConscript] = 2;
  TFaction* Plain = AddFaction(0);
  TFaction* Held = AddFaction(0);
  for (TFaction* F : {Plain, Held}) {
    AddStack(F, 2, "North", {udHQ})->Get(0)->FormationLevel = 2;
    AddStack(F, 5, "South", {udHQ})->Get(0)->FormationLevel = 1;
    AddStack(F, 5, "East", {udBrigade, udDivision});
    AddStack(F, 7, "West", {udDivision, udHQ});
    TActorPoolRec Measure = Pool(1);
    Measure.Cost[astMoney] = 40;
    F->SetActorPool(5017, Measure);
    F->SetActorPool(5002, Pool(1));
  }
  for (uint32_t Seed = 1; Seed <= 8; ++Seed) {
    // mt19937 gives the same numbers for a seed on every platform. With plain remainders in place
    // of the standard distributions, whose results may differ between libraries, a failing seed
    // and step can be run again.
    std::mt19937 Rng(Seed);
    for (TFaction* F : {Plain, Held}) {
      F->ActorRequests.Clear();
      F->UnitList.clear();
    }
    // The hold starts after the clearing and ends with the seed, so each sequence begins with
    // units not yet read.
    TRequestUnitsHold Hold(*Held);
    for (int32_t Step = 0; Step < 25; ++Step) {
      // Drawn once, before the loop over the factions, so that both get the same change.
      const uint32_t Op = Rng() % 8, Def = Rng() % 3, N = Rng() % 3 + 1;
      for (TFaction* F : {Plain, Held}) switch (Op) {
          case 0: case 1: F->ChangeSimpleActorRequest(static_cast<int32_t>(Def), static_cast<int32_t>(N)); break;
          case 2: F->ChangeComplexActorBuilt(5100, Actor(static_cast<int32_t>(N), 0, Def ? "Hussars" : "Line Infantry")); break;
          case 3: F->ActorRequests.Add(static_cast<int32_t>(Def), "0"); break;  // broken: removed
          case 4: F->ChangeComplexActorBuilt(5017, Actor(1, 0)); break;
          case 5: F->ChangeComplexActorBuilt(5017, Actor(0, 1)); break;
          case 6: F->ChangeComplexActorBuilt(5000, Actor(1, 0)); break;  // with 5002: broken set
          default: F->ChangeComplexActorBuilt(5002, Actor(1, 0)); break;
        }
      std::vector<int32_t> PlainCounts, HeldCounts;
      TAssetVector PlainCost, HeldCost;
      // The log is shared, so the reports are told apart by counting around each call: the plain
      // faction's lines are the growth after the first call, the held one's are what the second
      // adds.
      const size_t Before = CountOf(AllLog(), "TFaction.GetRequestedActors");
      Plain->GetRequestedActorsCosts(PlainCounts, PlainCost);
      const size_t PlainLines = CountOf(AllLog(), "TFaction.GetRequestedActors") - Before;
      Held->GetRequestedActorsCosts(HeldCounts, HeldCost);
      const size_t HeldLines = CountOf(AllLog(), "TFaction.GetRequestedActors") - Before - PlainLines;
      SCOPED_TRACE("seed " + std::to_string(Seed) + " step " + std::to_string(Step));
      ASSERT_EQ(HeldCost, PlainCost);
      ASSERT_EQ(HeldCounts, PlainCounts);
      ASSERT_EQ(Held->ActorRequests.Serialize(), Plain->ActorRequests.Serialize());
      ASSERT_EQ(UnitNames(*Held), UnitNames(*Plain));
      ASSERT_EQ(HeldLines, PlainLines);
    }
  }
  // The combined units were counted: without them the money would be less.
  std::vector<int32_t> Counts;
  TAssetVector Cost;
  // With the requests gone, only upkeep is left in the cost: twice combCostMoney for the combined
  // units.
  Plain->ActorRequests.Clear();
  Plain->GetRequestedActorsCosts(Counts, Cost);
  EXPECT_EQ(Cost[astMoney], 2 * combCostMoney);
}

// A hold serves its own faction only, and the innermost one of nested holds.
TEST_F(Actors, HoldsAreTheirFactions) {
  ListUnitDefs->Get(udHQ)->NationTag = "AAA";
  TFaction* A = AddFaction(0);
  TFaction* B = AddFaction(0);
  AddStack(A, 2, "North", {udHQ})->Get(0)->FormationLevel = 2;
  std::vector<int32_t> Counts;
  TAssetVector Cost;
  TRequestUnitsHold OfB(*B);
  // B is read under its hold first. If A were then served from that hold it would cost 0 like B,
  // and the next check would fail.
  B->GetRequestedActorsCosts(Counts, Cost);
  EXPECT_EQ(Cost[astMoney], 0) << "B has no combined unit";
  A->GetRequestedActorsCosts(Counts, Cost);
  EXPECT_EQ(Cost[astMoney], combCostMoney) << "A reads its own units";
  EXPECT_EQ(TRequestUnitsHold::Of(*A), nullptr);
  {
    // The inner hold hides OfB until the end of the block, when its destructor makes OfB the
    // answer again; nested holds of one faction therefore have to end in the reverse order of
    // their start.
    TRequestUnitsHold Inner(*B);
    EXPECT_EQ(TRequestUnitsHold::Of(*B), &Inner);
  }
  EXPECT_EQ(TRequestUnitsHold::Of(*B), &OfB);
}

// The unit type count and the replacement needs under a hold: before the hold has read the
// units they build the list themselves (an emptied list is built again); once it has, they take
// the list it read, and give what a faction without a hold gives.
TEST_F(Actors, HeldUnitListServesTheCountsAndNeeds) {
  ListUnitDefs->Get(udHQ)->NationTag = "AAA";
  TFaction* Plain = AddFaction(0);
  TFaction* Held = AddFaction(0);
  for (TFaction* F : {Plain, Held}) {
    AddStack(F, 2, "North", {udHQ});
    AddStack(F, 5, "East", {udBrigade, udDivision});
    AddStack(F, 7, "West", {udDivision, udHQ});
  }
  auto Needs = [](const TFaction& F) {
    std::vector<std::string> N;
    for (const TReplacementPool& P : F.ReplacementNeeds) {
      N.push_back(P.Name);
      for (const int32_t V : P.Values) N.push_back(std::to_string(V));
    }
    return N;
  };
  Plain->RecountUnitTypes();
  Plain->CalcRemplNeeds();
  ASSERT_EQ(Plain->UnitList.size(), 5u);
  TRequestUnitsHold Hold(*Held);
  // Emptied so that the call has to build the list again; the hold exists but has not read the
  // units yet.
  Held->UnitList.clear();
  Held->RecountUnitTypes();
  EXPECT_EQ(Held->UnitTypeCounts, Plain->UnitTypeCounts) << "not read yet: the list is built";
  Held->UnitList.clear();
  Held->CalcRemplNeeds();
  EXPECT_EQ(Needs(*Held), Needs(*Plain));
  std::vector<int32_t> Counts;
  TAssetVector Cost;
  // This call is what makes the hold read the units. From here on the unit list is not emptied,
  // because the counts and needs take it as the hold left it.
  Held->GetRequestedActorsCosts(Counts, Cost);
  ASSERT_TRUE(Hold.Read);
  const std::vector<TUnit*> Read = Held->UnitList;
  // Cleared so that the later equality can only come from a new computation and not from values
  // left over.
  Held->UnitTypeCounts.clear();
  Held->ReplacementNeeds.clear();
  Held->RecountUnitTypes();
  Held->CalcRemplNeeds();
  EXPECT_EQ(Held->UnitList, Read);
  EXPECT_EQ(Held->UnitTypeCounts, Plain->UnitTypeCounts);
  EXPECT_EQ(Needs(*Held), Needs(*Plain));
  EXPECT_EQ(UnitNames(*Held), UnitNames(*Plain));
}
