// Game actors: requests and pools, their texts, the request test, the yields and the cost of
// everything requested.
#include <gtest/gtest.h>

#include "support_fixture.h"

#include "core/USettings.h"

using namespace factiontest;

namespace {

class Actors : public TSupportTest {
protected:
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
  A->ChangeComplexActorBuilt(5001, Actor(2, 1));
  A->ChangeComplexActorBuilt(5001, Actor(1, 4));
  TComplexActor R;
  A->GetComplexActor(5001, "NULL", "NULL", R);
  EXPECT_EQ(R.Count, 3);
  EXPECT_EQ(R.I2, 5);
  EXPECT_EQ(A->ActorRequests.Values[0], "NULL&NULL&3&5&NULL&NULL&NULL&0&0&0&0&0&0");
  A->ChangeComplexActorBuilt(5100, Actor(1, 0, "Line Infantry"));
  A->ChangeComplexActorBuilt(5100, Actor(1, 0, "Hussars"));
  EXPECT_EQ(A->ActorRequests.Count(), 3) << "different names are different requests";
  A->GetComplexActor(5100, "NULL", "NULL", R);
  EXPECT_EQ(R.Count, 0) << "only the entry without names answers NULL names";
  A->ChangeComplexActorBuilt(5001, Actor(-2, 0));
  A->GetComplexActor(5001, "NULL", "NULL", R);
  EXPECT_EQ(R.Count, 1);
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
  A->GetActorPool(5030, "NULL", R);
  EXPECT_EQ(R.MaxUse, 2);
  A->GetActorPool(5030, "Second", R);
  EXPECT_EQ(R.MaxUse, 4);
  A->GetActorPool(5030, "Third", R);
  EXPECT_EQ(R.MaxUse, 0);
  EXPECT_EQ(R.MaxChoices, 1);
  A->SetActorPool(5030, Pool(5, "Second"));
  A->GetActorPool(5030, "Second", R);
  EXPECT_EQ(R.MaxUse, 5);
  TIntList Indexes;
  A->GetActorPoolIndexes(5030, Indexes);
  EXPECT_EQ(Indexes.Count(), 2);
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
  A->ChangeComplexActorBuilt(5003, Actor(1, 0));
  EXPECT_FALSE(A->CanRequestActor(5001, "NULL", "NULL"));
  EXPECT_FALSE(A->CanRequestActor(5004, "NULL", "NULL")) << "no pool";
  A->ChangeComplexActorBuilt(5003, Actor(-1, 0));
  EXPECT_TRUE(A->CanRequestActor(5001, "NULL", "NULL"));
  TActorPoolRec Choice = Pool(1, "Pick");
  Choice.MaxChoices = 2;
  A->SetActorPool(5030, Choice);
  A->ChangeComplexActorBuilt(5030, Actor(1, 0, "Pick"));
  EXPECT_TRUE(A->CanRequestActor(5030, "Pick", "NULL"));
  A->ChangeComplexActorBuilt(5030, Actor(1, 0, "Pick"));
  EXPECT_FALSE(A->CanRequestActor(5030, "Pick", "NULL"));
  int32_t Active = 0, Last = 0;
  A->ChangeComplexActorBuilt(5000, Actor(1, 0));
  A->ChangeComplexActorBuilt(5002, Actor(1, 0));
  A->GetActiveActorOfSet({5000, 5001, 5002, 5003}, "NULL", "NULL", Active, Last);
  EXPECT_EQ(Active, -1);
  EXPECT_EQ(Last, 5002);
}

TEST_F(Actors, Yields) {
  TFaction* A = AddFaction(0);
  EXPECT_EQ(A->CalcDraftYield(50), 0) << "no city";
  EXPECT_EQ(A->CalcFinancialYield(1, 100), 0) << "no city and no victory points gained";
  AddStructure(A, 0, 0, "Capital City");
  Refresh();
  const int32_t Levels = World->RegionCmns->GetCityLevelsSum(A->UID, true);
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
