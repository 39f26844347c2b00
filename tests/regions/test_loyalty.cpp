// Loyalty: the pending value and its commit (at most 10 a turn, messages at the marks), the
// basic change with the faction's area coefficient, the capture of a city, and whom a region
// is loyal to, in the two-sided and the per-faction model.
#include <gtest/gtest.h>

#include "database/UArea.h"
#include "database/UMerchandise.h"
#include "rules_fixture.h"

namespace {

using namespace regiontest;

class LoyaltyTest : public TRegionRulesTest {
protected:
  void SetUp() override {
    TRegionRulesTest::SetUp();
    World->LoyaltyRule = true;
    SetSide(Faction(0), 0);
    SetSide(Faction(1), 1);
  }
  void TearDown() override {
    ModuleData().SetAreas(nullptr);
    TRegionRulesTest::TearDown();
  }

  // The loyalty messages a faction was given, as "gain 50" / "loss 70".
  static std::vector<std::string> Messages(TFaction* F) {
    std::vector<std::string> R;
    for (const auto& E : F->Events)
      R.push_back((E->SubType == 72 ? "gain " : "loss ") + std::to_string(E->Value2));
    return R;
  }

  // Grand area 0 holding the regions given; every region's definition points at it.
  void GrandArea(const std::vector<int32_t>& Regions) {
    TAreas* List = ModuleData().SetAreas(std::make_unique<TAreas>());
    auto A = std::make_unique<TArea>();
    A->UID = 0;
    A->Name = "Midlands";
    A->Hierarchy = 1;
    for (int32_t R : Regions) A->AddInt(R);
    List->Add(std::move(A));
    for (int32_t R = 0; R < RegionDefs->Count(); ++R) RegionDefs->Get(R)->GrandArea = 0;
  }
};

TEST_F(LoyaltyTest, NothingWhileTheRuleIsOff) {
  World->LoyaltyRule = false;
  for (bool SimpleModel : {true, false}) {
    TSettingGuard<bool> Simple(rulSimpleLoyalty, SimpleModel);
    TRegionCmn* C = Cmns().Get(0);
    C->Loyalty = 40;
    C->PendingLoyalty = 40;
    TRegion* V = Faction(0)->Regions.Fetch(0, true);
    V->Loyalty = 40;
    V->PendingLoyalty = 40;
    Cmns().ChangeLoyalty(Faction(0), 0, 30, true);
    Cmns().ChangeLoyalty(Faction(0), 0, 30, false);
    C->PendingLoyalty = 90;
    V->PendingLoyalty = 90;
    Cmns().CommitLoyalty();
    Cmns().InitPendingLoyalty();
    EXPECT_EQ(C->Loyalty, 40);
    EXPECT_EQ(V->Loyalty, 40);
    EXPECT_EQ(C->PendingLoyalty, 90);
    EXPECT_EQ(Cmns().GetLoyalFaction(0), nullptr);
  }
}

TEST_F(LoyaltyTest, TwoSidedCommitMovesTenATurnWithMessagesAtTheMarks) {
  TSettingGuard<bool> Simple(rulSimpleLoyalty, true);
  Build(sdCity, Faction(0), 0, 3);
  TRegionCmn* C = Cmns().Get(0);
  C->Owner = Faction(0);
  C->VP = 1;
  struct TStep {
    int32_t Loyalty;
    std::vector<std::string> Owner;  // messages of the owner (side 0) at this commit
  };
  // 40 heading for 95: 50 (a rise to the mark 50), 60, 70, 80 (past 75), 90, 95.
  C->Loyalty = 40;
  Cmns().InitPendingLoyalty();
  EXPECT_EQ(C->PendingLoyalty, 40);
  Cmns().ChangeLoyalty(Faction(0), 0, 55, false);
  EXPECT_EQ(C->PendingLoyalty, 95);
  EXPECT_EQ(C->Loyalty, 40);
  // The commit leaves the pending value at the new loyalty; each turn's changes head it for
  // 95 again.
  const TStep Up[] = {{50, {"gain 50"}}, {60, {}}, {70, {}},
                      {80, {"gain 80"}}, {90, {}}, {95, {}}, {95, {}}};
  for (const TStep& S : Up) {
    SCOPED_TRACE(S.Loyalty);
    Faction(0)->Events.Clear();
    C->PendingLoyalty = 95;
    Cmns().CommitLoyalty();
    EXPECT_EQ(C->Loyalty, S.Loyalty);
    EXPECT_EQ(C->PendingLoyalty, S.Loyalty);
    EXPECT_EQ(Messages(Faction(0)), S.Owner);
  }
  // Down from 80 to 0: falls below 75, 50 and 25, then to 0.
  C->Loyalty = 80;
  C->PendingLoyalty = 0;
  const TStep Down[] = {{70, {"loss 70"}}, {60, {}}, {50, {}}, {40, {"loss 40"}},
                        {30, {}},          {20, {"loss 20"}}, {10, {}}, {0, {"loss 0"}}};
  for (const TStep& S : Down) {
    SCOPED_TRACE(S.Loyalty);
    Faction(0)->Events.Clear();
    C->PendingLoyalty = 0;
    Cmns().CommitLoyalty();
    EXPECT_EQ(C->Loyalty, S.Loyalty);
    EXPECT_EQ(Messages(Faction(0)), S.Owner);
  }
  // An owner of side 1 hears the figures of its own side: 100 - N.
  C->Owner = Faction(1);
  C->Loyalty = 60;
  C->PendingLoyalty = 45;
  Cmns().CommitLoyalty();
  EXPECT_EQ(C->Loyalty, 50);
  EXPECT_TRUE(Messages(Faction(1)).empty());  // 50 is not below 50
  C->PendingLoyalty = 45;
  Cmns().CommitLoyalty();
  EXPECT_EQ(Messages(Faction(1)), std::vector<std::string>{"gain 55"});
  // A region that does not count (city level 1) changes silently.
  Faction(1)->Events.Clear();
  Cmns().GetCity(0)->SetLevel(1);
  C->PendingLoyalty = 90;
  Cmns().CommitLoyalty();
  EXPECT_EQ(C->Loyalty, 55);
  EXPECT_TRUE(Faction(1)->Events.Empty());
}

TEST_F(LoyaltyTest, TwoSidedChanges) {
  TSettingGuard<bool> Simple(rulSimpleLoyalty, true);
  TRegionCmn* C = Cmns().Get(1);
  C->Loyalty = 50;
  C->PendingLoyalty = 50;
  // Side 1 pulls toward 0; an immediate change bypasses the pending value; both stay in
  // 0 .. 100.
  Cmns().ChangeLoyalty(Faction(1), 1, 20, false);
  EXPECT_EQ(C->PendingLoyalty, 30);
  Cmns().ChangeLoyalty(Faction(0), 1, 90, false);
  EXPECT_EQ(C->PendingLoyalty, 100);
  Cmns().ChangeLoyalty(Faction(1), 1, 70, true);
  EXPECT_EQ(C->Loyalty, 0);
  EXPECT_EQ(C->PendingLoyalty, 100);
  // A faction without side, and a region whose loyalty is unset, change nothing.
  SetSide(Faction(1), -1);
  Cmns().ChangeLoyalty(Faction(1), 1, 10, true);
  EXPECT_EQ(C->Loyalty, 0);
  TRegionCmn* Unset = Cmns().Get(2);
  Cmns().ChangeLoyalty(Faction(0), 2, 10, true);
  Cmns().ChangeLoyalty(Faction(0), 2, 10, false);
  EXPECT_EQ(Unset->Loyalty, -1);
  EXPECT_EQ(Unset->PendingLoyalty, 0);
  // A region without owner keeps its loyalty and its pending value at the commit.
  C->Loyalty = 40;
  C->PendingLoyalty = 95;
  Cmns().CommitLoyalty();
  EXPECT_EQ(C->Loyalty, 40);
  EXPECT_EQ(C->PendingLoyalty, 95);
  // The loyal faction: the first of side 1 up to 50, of side 0 above; none while unset.
  SetSide(Faction(1), 1);
  EXPECT_EQ(Cmns().GetLoyalFaction(1), Faction(1));
  C->Loyalty = 51;
  EXPECT_EQ(Cmns().GetLoyalFaction(1), Faction(0));
  EXPECT_EQ(Cmns().GetLoyalFaction(2), nullptr);
}

TEST_F(LoyaltyTest, AreaCoefficientRoundsAtRandom) {
  TSettingGuard<bool> Simple(rulSimpleLoyalty, true);
  GrandArea({0, 1});
  Faction(0)->LoyaltyPercents.Add(0, 50);
  TRegionCmn* C = Cmns().Get(0);
  int32_t Ones = 0;
  for (int32_t I = 0; I < 200; ++I) {
    C->Loyalty = 50;
    Cmns().ChangeLoyalty(Faction(0), 0, 1, true);
    ASSERT_TRUE(C->Loyalty == 50 || C->Loyalty == 51) << C->Loyalty;
    Ones += C->Loyalty - 50;
  }
  EXPECT_GT(Ones, 60);
  EXPECT_LT(Ones, 140);
}

TEST_F(LoyaltyTest, PerFactionModel) {
  TSettingGuard<bool> Simple(rulSimpleLoyalty, false);
  TRegion* V = Faction(0)->Regions.Fetch(0, true);
  TRegion* W = Faction(1)->Regions.Fetch(0, true);
  V->Loyalty = 40;
  W->Loyalty = 30;
  Cmns().Get(0)->VP = 2;
  Cmns().Update(0, 16);
  Cmns().InitPendingLoyalty();
  EXPECT_EQ(V->PendingLoyalty, 40);
  Cmns().ChangeLoyalty(Faction(0), 0, 55, false);
  Cmns().ChangeLoyalty(Faction(1), 0, -45, false);
  EXPECT_EQ(V->PendingLoyalty, 95);
  EXPECT_EQ(W->PendingLoyalty, 0);
  // Each view moves at most 10; a commit held back at 48 .. 52 or 0 tells the faction.
  const int32_t Expected[][2] = {{50, 20}, {60, 10}, {70, 0}, {80, 0}};
  for (const auto& E : Expected) {
    Cmns().CommitLoyalty();
    EXPECT_EQ(V->Loyalty, E[0]);
    EXPECT_EQ(W->Loyalty, E[1]);
  }
  EXPECT_EQ(Messages(Faction(0)), std::vector<std::string>{"loss 50"});
  EXPECT_TRUE(Messages(Faction(1)).empty());  // 0 was reached without the limit holding it
  // The loyal faction is the one of highest loyalty; the list holds those above 0.
  Cmns().Update(0, 16);
  EXPECT_EQ(Cmns().GetLoyalFaction(0), Faction(0));
  std::vector<int32_t> List{7};
  EXPECT_EQ(Cmns().GetLoyaltyList(0, &List), 80);
  EXPECT_EQ(List, std::vector<int32_t>{1});
  ClearLog();
  EXPECT_EQ(Cmns().GetLoyaltyList(0, nullptr), 0);
  EXPECT_EQ(CountLines({"TRegionCmns.GetLoyaltyList", "List is not initialized"}), 1);
  // A view whose loyalty is unset never changes; an immediate change is direct.
  W->Loyalty = -1;
  Cmns().ChangeLoyalty(Faction(1), 0, 10, true);
  EXPECT_EQ(W->Loyalty, -1);
  Cmns().ChangeLoyalty(Faction(0), 0, -15, true);
  EXPECT_EQ(V->Loyalty, 65);
}

TEST_F(LoyaltyTest, CaptureOfACity) {
  TSettingGuard<bool> Simple(rulSimpleLoyalty, true);
  GrandArea({0, 1});
  for (int32_t R : {0, 1, 2}) Cmns().Get(R)->Loyalty = 50;
  Build(sdCity, Faction(0), 0, 2);
  Cmns().Get(0)->VP = 3;
  Cmns().Get(2)->VP = 1;
  Cmns().InitPendingLoyalty();
  Cmns().LoyaltyOnCaptureCity(Faction(0), 0);
  // Region 0: 2 for the city, 3 x 2 for its points, 3 x 1 as part of the grand area.
  EXPECT_EQ(Cmns().Get(0)->PendingLoyalty, 61);
  // Region 1: linked (1) and in the grand area (3 x 1).
  EXPECT_EQ(Cmns().Get(1)->PendingLoyalty, 54);
  // Region 2: the map's other victory-point region, 3 x 2.
  EXPECT_EQ(Cmns().Get(2)->PendingLoyalty, 56);
  EXPECT_EQ(Cmns().Get(4)->Loyalty, -1);  // the linked water region has no loyalty
  for (int32_t R : {0, 1, 2}) EXPECT_EQ(Cmns().Get(R)->Loyalty, 50);
  // Missing view or grand area: reported, nothing changes.
  ClearLog();
  Cmns().LoyaltyOnCaptureCity(Faction(1), 2);
  EXPECT_EQ(CountLines({"TRegionCmns.LoyaltyOnCaptureCity", "Unknown region", "2"}), 1);
  RegionDefs->Get(2)->GrandArea = 5;
  Faction(1)->Regions.Fetch(2, true);
  Cmns().LoyaltyOnCaptureCity(Faction(1), 2);
  EXPECT_EQ(CountLines({"TRegionCmns.LoyaltyOnCaptureCity", "Unknown GrandArea", "5"}), 1);
  EXPECT_EQ(Cmns().Get(2)->PendingLoyalty, 56);
}

TEST_F(LoyaltyTest, MoraleAndEngagementOnCapture) {
  TSettingGuard<int32_t> Morale(AssetMerchandiseUID[atMorale], 40);
  TSettingGuard<int32_t> VP(AssetMerchandiseUID[atVP], 41);
  TSettingGuard<int32_t> EP(AssetMerchandiseUID[atEP], 42);
  TSettingGuard<int32_t> Share(eptEngagementPtsCaptObj, 100);
  GrandArea({0, 1});
  auto Mid = std::make_unique<TArea>();
  Mid->UID = 1;
  Mid->Name = "Riverlands";
  Areas->Add(std::move(Mid));
  RegionDefs->Get(0)->MidArea = 1;
  Build(sdCity, Faction(1), 0, 2)->Name = "Oldtown";
  TFaction* Gainer = Faction(0);
  TFaction* Loser = Faction(1);
  Gainer->Objectives.Add(0, 3);
  Loser->Objectives.Add(0, 8);
  Cmns().MoraleEventOnCaptureRegion(Gainer, Loser, 0);
  EXPECT_EQ(Gainer->GetAssetStock(astMorale), 3);
  EXPECT_EQ(Gainer->GetAssetStock(astVP), 3);
  EXPECT_EQ(Loser->GetAssetStock(astVP), -8);  // victory points may fall below 0
  EXPECT_EQ(Loser->GetAssetStock(astMorale), 0);
  ASSERT_EQ(Gainer->Events.Count(), 1);
  EXPECT_EQ(Gainer->Events.Get(0)->SubType, 99);  // a gain of class 2
  EXPECT_EQ(Gainer->Events.Get(0)->Name(), "Oldtown");
  EXPECT_EQ(Gainer->Events.Get(0)->Name2(), "Riverlands");
  ASSERT_EQ(Loser->Events.Count(), 1);
  EXPECT_EQ(Loser->Events.Get(0)->SubType, 103);  // a loss of class 3
  // The loser's capital: the gainer takes the larger of the two values.
  Gainer->Events.Clear();
  Loser->Capitals.Add(0, 1);
  Cmns().EngagementPtsEventOnCaptureRegion(Gainer, Loser, 0);
  EXPECT_EQ(Gainer->GetAssetStock(astEngagementPts), 8);
  ASSERT_EQ(Gainer->Events.Count(), 1);
  EXPECT_EQ(Gainer->Events.Get(0)->SubType, 128);
  // A region that is none of the loser's objectives costs it nothing.
  Loser->Events.Clear();
  Loser->Objectives.Clear();
  Loser->Capitals.Clear();
  Cmns().MoraleEventOnCaptureRegion(Gainer, Loser, 0);
  EXPECT_TRUE(Loser->Events.Empty());
  // Without a mid area: the error line, nothing else.
  ClearLog();
  Cmns().MoraleEventOnCaptureRegion(Gainer, Loser, 2);
  EXPECT_EQ(CountLines({"TRegionCmns.MoraleEvent", "No mid area found for region", "2"}), 1);
}

TEST_F(LoyaltyTest, EjectionFromTheStructure) {
  Build(sdFort, Faction(0), 2, 3);
  TGroup* Inside = Stack(Faction(0), 2, true);
  Inside->Entrenchment = 3;
  Inside->SpecOrders.AddInt(5);
  Inside->SpecOrders.AddInt(2);
  TGroup* AllyInside = Stack(Faction(1), 2, true);
  EXPECT_TRUE(Cmns().EjectGroupsFromStructure(Faction(0), 2, false));
  EXPECT_EQ(Inside->InCS, 0);
  EXPECT_EQ(Inside->Entrenchment, 0);
  EXPECT_EQ(Inside->SpecOrders.Serialize(), "2|");
  EXPECT_EQ(AllyInside->InCS, 1);  // not an ally under the side rule off: neutral
  EXPECT_FALSE(Cmns().EjectGroupsFromStructure(Faction(0), 2, false));
  TSettingGuard<bool> Simple(rulSimpleLoyalty, true);
  SetSide(Faction(1), 0);
  EXPECT_TRUE(Cmns().EjectGroupsFromStructure(Faction(0), 2, true));
  EXPECT_EQ(AllyInside->InCS, 0);
  // The fleets' right to stay is checked too: a fleet in a land-locked region is lost.
  TGroup* Lost = Fleet(Faction(0), 2, "");
  Cmns().EjectGroupsFromStructure(Faction(0), 2, false);
  EXPECT_LT(Faction(0)->Groups.IndexOf(Lost), 0);
  ASSERT_FALSE(Faction(0)->Events.Empty());
  EXPECT_EQ(Faction(0)->Events.Last()->SubType, 60);
}

TEST_F(LoyaltyTest, TheStrongestEnemyHearsTheOtherSideOfAMark) {
  TSettingGuard<bool> Simple(rulSimpleLoyalty, true);
  Build(sdCity, Faction(0), 0, 3);
  TRegionCmn* C = Cmns().Get(0);
  C->Owner = Faction(0);
  C->VP = 1;
  Force(Faction(1), 0, 0);  // side 1: at war with the owner
  // A rise of the owner's side (side 0) to 50 is a fall to 50 for the enemy.
  C->Loyalty = 40;
  C->PendingLoyalty = 95;
  Cmns().CommitLoyalty();
  EXPECT_EQ(Messages(Faction(0)), std::vector<std::string>{"gain 50"});
  EXPECT_EQ(Messages(Faction(1)), std::vector<std::string>{"loss 50"});
  // A fall of the owner's side below 75 is a rise above 25 for the enemy.
  Faction(0)->Events.Clear();
  Faction(1)->Events.Clear();
  C->Loyalty = 80;
  C->PendingLoyalty = 0;
  Cmns().CommitLoyalty();
  EXPECT_EQ(Messages(Faction(0)), std::vector<std::string>{"loss 70"});
  EXPECT_EQ(Messages(Faction(1)), std::vector<std::string>{"gain 30"});
}

TEST_F(LoyaltyTest, MartialLawOfTheOwnersPolice) {
  TSettingGuard<int32_t> Steps(loyChangeByMartialLaw, 3);
  Build(sdCity, Faction(0), 0, 3);
  ASSERT_EQ(Cmns().GetOwner(0), Faction(0));
  TRegionCmn* C = Cmns().Get(0);
  {
    // Two-sided: each hundred of police is one more chance of a step, three at most.
    TSettingGuard<bool> Simple(rulSimpleLoyalty, true);
    C->Loyalty = 40;
    Cmns().InitPendingLoyalty();
    TGroup* Police = Force(Faction(0), 0, 0, [](TModel& M) { M.Police = 300; });
    Cmns().ChangeByMartialLaw();
    EXPECT_EQ(C->PendingLoyalty, 43);
    // An enemy in arms in the region stops it.
    TGroup* Enemy = Force(Faction(1), 0, 0);
    C->PendingLoyalty = 40;
    Cmns().ChangeByMartialLaw();
    EXPECT_EQ(C->PendingLoyalty, 40);
    Enemy->Posture = 2;  // a passive one does not
    Cmns().ChangeByMartialLaw();
    EXPECT_EQ(C->PendingLoyalty, 43);
    // No police, no change.
    Police->Posture = 2;
    C->PendingLoyalty = 40;
    Cmns().ChangeByMartialLaw();
    EXPECT_EQ(C->PendingLoyalty, 40);
    Police->Posture = 1;
  }
  // Per faction: one roll against the police, then the whole step on the owner's view.
  TRegion* V = Faction(0)->Regions.Fetch(0, false);
  V->SetLoyalty(40);
  Cmns().InitPendingLoyalty();
  Cmns().ChangeByMartialLaw();
  EXPECT_EQ(V->PendingLoyalty, 43);
  // Nothing while the rule is off.
  World->LoyaltyRule = false;
  V->PendingLoyalty = 40;
  Cmns().ChangeByMartialLaw();
  EXPECT_EQ(V->PendingLoyalty, 40);
}

}  // namespace
