// The population of a region: totals and class shares, the change of population over the
// classes, the class-weighted changes, the structures' class needs, the figures a faction's
// view derives; and the ethnic and religion shares with their rescaling change.
#include <gtest/gtest.h>

#include <climits>

#include "rules_fixture.h"

namespace {

using namespace regiontest;

class PopulationTest : public TRegionRulesTest {
protected:
  // Region 0 with the classes (class order) and the total stored as given.
  TRegionCmn* Populate(const TRegionCmn::TClassValues& Classes, int32_t Total) {
    TRegionCmn* C = Cmns().Get(0);
    for (int32_t I = 0; I < TRegionCmn::PopClassCount; ++I) C->PopClass(I) = Classes[I];
    C->PopTotal = Total;
    return C;
  }
  static TRegionCmn::TClassFlags Only(int32_t Class) {
    TRegionCmn::TClassFlags F{};
    if (Class >= 0) F[static_cast<size_t>(Class)] = true;
    return F;
  }
};

TEST_F(PopulationTest, TotalFollowsTheSocialMode) {
  TRegionCmn* C = Populate({100, 400, 300, 150, 40, 10}, 777);
  {
    TSettingGuard<int32_t> Mode(rulSocialMode, 1);
    EXPECT_EQ(C->GetPopTotal(), 777);  // the classes are not counted below 2
    EXPECT_EQ(C->GetPopTotalRaw(), 777);
  }
  TSettingGuard<int32_t> Mode(rulSocialMode, 2);
  EXPECT_EQ(C->GetPopTotal(), 1000);
  EXPECT_EQ(C->GetPopTotalRaw(), 1000);  // stored
  // Shares of the classes, the towns' part and the country's.
  EXPECT_EQ(C->GetPopServilesPerc(), 10);
  EXPECT_EQ(C->GetPopPeasantsPerc(), 40);
  EXPECT_EQ(C->GetPopAristosPerc(), 1);
  // 25 + 0 + 270 + 135 + 40 + 9
  EXPECT_EQ(C->GetUrbanPop(), 479);
  EXPECT_EQ(C->GetRuralPop(), 521);
  C->SetPopTotalRaw(-5);
  EXPECT_EQ(C->GetPopTotalRaw(), 0);
  C->ResetPopulation();
  EXPECT_EQ(C->GetPopTotal(), 0);
  EXPECT_EQ(C->PopWorkers, 0);
  EXPECT_EQ(C->GetPopMiddlePerc(), 0);  // an empty region has no shares
  C->SetPopUpper(-3);
  EXPECT_EQ(C->PopUpper, 0);
  C->SetPopMilitancy(140);
  C->SetPopEducation(-4);
  EXPECT_EQ(C->PopMilitancy, 100);
  EXPECT_EQ(C->PopEducation, 0);
}

TEST_F(PopulationTest, ChangeOfPopulation) {
  TSettingGuard<int32_t> Mode(rulSocialMode, 2);
  struct TCase {
    const char* Name;
    TRegionCmn::TClassValues Start;
    int32_t Amount;
    TRegionCmn::TClassFlags Classes;
    bool Result;
    int32_t TotalAfter;  // -1: not checked
  };
  const TRegionCmn::TClassFlags All{true, true, true, true, true, true};
  const TRegionCmn::TClassFlags None{};
  const TCase Cases[] = {
      {"nothing to change", {20, 0, 0, 0, 0, 0}, 0, None, true, 20},
      {"empty region", {0, 0, 0, 0, 0, 0}, 5, All, false, 0},
      {"one class gains", {20, 30, 0, 0, 0, 0}, 7, Only(1), true, 57},
      {"one class loses more than it has", {20, 30, 0, 0, 0, 0}, -30, Only(0), false, 30},
      {"no class selected", {20, 30, 0, 0, 0, 0}, 4, None, false, 50},
      {"spread gain", {200, 300, 500, 0, 0, 0}, 40, All, true, 1040},
      {"spread loss", {200, 300, 500, 0, 0, 0}, -40, All, true, 960},
  };
  for (const TCase& K : Cases) {
    SCOPED_TRACE(K.Name);
    TRegionCmn* C = Populate(K.Start, 0);
    EXPECT_EQ(C->ChgPopulation(K.Amount, K.Classes), K.Result);
    EXPECT_EQ(C->GetPopTotal(), K.TotalAfter);
  }
  // The heads spread only to the classes that have members.
  TRegionCmn* C = Populate({0, 600, 400, 0, 0, 0}, 0);
  EXPECT_TRUE(C->ChgPopulation(25, All));
  EXPECT_EQ(C->PopServiles, 0);
  EXPECT_EQ(C->PopMiddle, 0);
  EXPECT_EQ(C->PopPeasants + C->PopWorkers, 1025);
}

TEST_F(PopulationTest, ClassWeightedChanges) {
  TSettingGuard<int32_t> Mode(rulSocialMode, 2);
  TRegionCmn* C = Populate({100, 400, 300, 150, 40, 10}, 0);
  C->PopMilitancy = 20;
  // All values 100: about the sum of the shares (100), clamped.
  C->ChgPopMilitancyEx({100, 100, 100, 100, 100, 100}, false);
  EXPECT_EQ(C->PopMilitancy, 100);
  // Hundredths: 50 on the peasants only is 50 x 40 / 10000 = 0.2, so 0 or 1.
  C->PopContentment = 30;
  C->ChgPopContentmentEx({0, 50, 0, 0, 0, 0}, true);
  EXPECT_GE(C->PopContentment, 30);
  EXPECT_LE(C->PopContentment, 31);
  // Whole values: -10 on the workers (30 %) is exactly -3.
  C->PopEducation = 10;
  C->ChgPopEducationEx({0, 0, -10, 0, 0, 0}, false);
  EXPECT_EQ(C->PopEducation, 7);

  // Changes by the share of an ethnic group: 200 / 100 x 50 / 100 = 1 exactly; an absent
  // group changes nothing.
  C->EthnicPerc.Add(7, 50);
  C->ReligionPerc.Add(3, 25);
  C->PopContentment = 40;
  C->PopMilitancy = 40;
  C->ChgPopDataByEthnic(7, 200, -400, 0);
  EXPECT_EQ(C->PopContentment, 41);
  EXPECT_EQ(C->PopEducation, 5);
  EXPECT_EQ(C->PopMilitancy, 40);
  C->ChgPopDataByEthnic(8, 200, 200, 200);
  C->ChgPopDataByReligion(7, 200, 200, 200);
  EXPECT_EQ(C->PopContentment, 41);
  C->ChgPopDataByReligion(3, 0, 0, 800);  // 8 x 25 / 100 = 2
  EXPECT_EQ(C->PopMilitancy, 42);
}

TEST_F(PopulationTest, ClassNeedsOfTheStructures) {
  StrucDefs->Get(sdMill)->PopClasses = {0, 100, 60, 30, 0, 0};
  Build(sdMill, Faction(0), 0);
  Build(sdMill, Faction(1), 0);
  Build(sdCity, Faction(0), 0, 6);
  TRegionCmn* C = Cmns().Get(0);
  EXPECT_EQ(C->GetPeasantsNeed(), 200);
  EXPECT_EQ(C->GetWorkersNeed(), 120);
  EXPECT_EQ(C->GetMiddleClassNeed(), 60);
  // R(60 x 50 / 100) + R((6 - 4) x F) + (0 - 7): the capital doubles the city term.
  EXPECT_EQ(C->GetUpperClassNeed(false), 30 + 2 - 7);
  EXPECT_EQ(C->GetUpperClassNeed(true), 30 + 4 - 7);
  Build(sdHarbor, Faction(0), 0, 3);
  EXPECT_EQ(C->GetUpperClassNeed(false), 30 + 2 - 4);
}

TEST_F(PopulationTest, FiguresOfAView) {
  TSettingGuard<int32_t> Mode(rulSocialMode, 2);
  TRegionCmn* C = Populate({100, 400, 300, 150, 40, 10}, 0);
  TRegion* Mine = Faction(0)->Regions.Fetch(0, true);
  TRegion* Theirs = Faction(1)->Regions.Fetch(0, true);
  Mine->Control = 60;
  Theirs->Control = 40;
  C->Owner = Faction(0);
  // Urban 479, rural 521: the owner has the towns and its control's share of the country.
  EXPECT_EQ(Mine->GetOwnedUrbanPop(), 479);
  EXPECT_EQ(Mine->GetControlledRuralPop(), 313);  // R(312.6)
  EXPECT_EQ(Mine->GetControlledPop(), 792);
  EXPECT_EQ(Theirs->GetOwnedUrbanPop(), 0);
  EXPECT_EQ(Theirs->GetControlledPop(), 208);  // R(208.4)
  // Peasants all rural: 1000 x 40 % x 60 % = 240; upper class all urban: 40 for the owner.
  EXPECT_EQ(Mine->GetCtrlPeasants(), 240);
  EXPECT_EQ(Mine->GetCtrlUpper(), 40);
  EXPECT_EQ(Theirs->GetCtrlUpper(), 0);
  // Serviles: 25 in towns, 75 x 40 % = 30 in the country.
  EXPECT_EQ(Mine->GetCtrlServiles(), 25 + 45);
  EXPECT_EQ(Theirs->GetCtrlServiles(), 30);
  EXPECT_EQ(Mine->GetCtrlWorkers(), 270 + 18);
  EXPECT_EQ(Mine->GetCtrlMiddle(), 135 + 9);
  EXPECT_EQ(Mine->GetCtrlAristos(), 9 + 1);  // R(9) + R(0.6)
}

TEST_F(PopulationTest, GrowthRateAndStatus) {
  TFaction* F = Faction(0);
  TRegion* V = F->Regions.Fetch(0, true);
  TRegionCmn* C = Cmns().Get(0);
  V->Loyalty = 100;
  C->PopEducation = 100;
  C->PopContentment = 100;
  C->Development = 100;
  // The region's main religion and ethnic group are those of the capital: status 0.
  C->ReligionPerc.Add(5, 80);
  C->EthnicPerc.Add(9, 60);
  F->Capitals.Add(0, 1);
  F->NationalRegions.AddInt(0);
  F->NationalRegions.AddInt(1);
  EXPECT_EQ(V->GetReligionStatus(), 0);
  EXPECT_EQ(V->GetEthnicStatus(), 0);
  EXPECT_DOUBLE_EQ(V->GetPopGrowthRate(), 1.0);  // the base percentage only
  F->FacMods.FillKind(87, 50);  // religion status 0
  F->FacMods.FillKind(88, 900);
  EXPECT_DOUBLE_EQ(V->GetPopGrowthRate(), 1.5);
  // Loyalty 40 and pillage: 100 + 60 x -3 / 10 + 50 - 500.
  V->Loyalty = 40;
  C->Forage = 1;
  EXPECT_DOUBLE_EQ(V->GetPopGrowthRate(), (100 - 18 + 50 - 500) / 100.0);

  // A second national region's religion is national (1); any other is foreign (2).
  Cmns().Get(1)->ReligionPerc.Add(6, 70);
  Cmns().Get(2)->ReligionPerc.Add(4, 70);
  F->NationalReligions.Clear();
  EXPECT_EQ(F->Regions.Fetch(1, true)->GetReligionStatus(), 1);
  EXPECT_EQ(F->Regions.Fetch(2, true)->GetReligionStatus(), 2);
  EXPECT_EQ(F->NationalReligions.Count(), 2);
}

TEST_F(PopulationTest, MartialLaw) {
  TFaction* F = Faction(0);
  TRegion* V = F->Regions.Fetch(0, true);
  TRegionCmn* C = Cmns().Get(0);
  struct TCase {
    int32_t Level, Militancy;
    bool Applied;
  };
  const TCase Cases[] = {{0, 90, false}, {1, 50, true}, {1, 49, false}, {2, 30, true},
                         {2, 29, false}, {3, 10, true}, {3, 9, false},  {3, 0, false}};
  for (const TCase& K : Cases) {
    SCOPED_TRACE(testing::Message() << "level " << K.Level << " militancy " << K.Militancy);
    F->IntLine[28] = K.Level;  // martial law
    C->PopMilitancy = K.Militancy;
    EXPECT_EQ(V->IsMartialLawApplied(), K.Applied);
  }
}

class SharesTest : public TRegionRulesTest {};

TEST_F(SharesTest, MainSecondAndTotals) {
  TRegionCmn* C = Cmns().Get(1);
  C->EthnicPerc.Add(4, 30);
  C->EthnicPerc.Add(2, 45);
  C->EthnicPerc.Add(8, 45);
  C->ReligionPerc.Add(1, 100);
  EXPECT_EQ(Cmns().GetMainEthnic(1), 2);  // the first of equal shares
  EXPECT_EQ(Cmns().GetSecondEthnic(1), 8);
  EXPECT_EQ(Cmns().GetEthnicShare(1, 4), 30);
  EXPECT_EQ(Cmns().GetEthnicShare(1, 5), 0);
  EXPECT_EQ(Cmns().GetEthnicSharesTotal(1), 120);
  EXPECT_EQ(Cmns().GetMainReligion(1), 1);
  EXPECT_EQ(Cmns().GetReligionShare(1, 1), 100);
  EXPECT_EQ(Cmns().GetReligionSharesTotal(1), 100);
  EXPECT_EQ(Cmns().GetMainEthnic(0), -1);
  EXPECT_EQ(Cmns().GetSecondEthnic(0), -1);
  // A draw finds only groups that are there; leaving out the main one of a single group
  // leaves nothing to draw.
  for (int32_t I = 0; I < 20; ++I) {
    const int32_t E = Cmns().GetRandomEthnic(1, true);
    EXPECT_TRUE(E == 4 || E == 8) << E;
  }
  EXPECT_EQ(Cmns().GetRandomReligion(1, true), INT32_MIN);
  EXPECT_EQ(Cmns().GetRandomReligion(1, false), 1);
  EXPECT_EQ(Cmns().GetRandomEthnic(0, false), INT32_MIN);
}

TEST_F(SharesTest, ChangeRescalesTheOthers) {
  TRegionCmn* C = Cmns().Get(0);
  // 60 and 40; 10 more to the first: it keeps 70, the other becomes RandomRound(36.36).
  int32_t Seen36 = 0, Seen37 = 0;
  for (int32_t I = 0; I < 60; ++I) {
    C->EthnicPerc.Clear();
    C->EthnicPerc.Add(1, 60);
    C->EthnicPerc.Add(2, 40);
    Cmns().ChangeEthnicShare(0, 1, 10);
    ASSERT_EQ(Cmns().GetEthnicShare(0, 1), 70);
    const int32_t B = Cmns().GetEthnicShare(0, 2);
    ASSERT_TRUE(B == 36 || B == 37) << B;
    (B == 36 ? Seen36 : Seen37)++;
  }
  EXPECT_GT(Seen36, 0);
  EXPECT_GT(Seen37, 0);
  // Taking more than a share removes it; the others scale by 100 over the new total.
  C->ReligionPerc.Clear();
  C->ReligionPerc.Add(1, 30);
  C->ReligionPerc.Add(2, 25);
  C->ReligionPerc.Add(3, 25);
  Cmns().ChangeReligionShare(0, 1, -40);
  EXPECT_EQ(C->ReligionPerc.Count(), 2);
  EXPECT_EQ(Cmns().GetReligionShare(0, 2), 50);
  EXPECT_EQ(Cmns().GetReligionShare(0, 3), 50);
  // A new group comes in with the amount; a zero amount changes nothing.
  Cmns().ChangeReligionShare(0, 9, 25);
  EXPECT_EQ(Cmns().GetReligionShare(0, 9), 25);
  EXPECT_EQ(Cmns().GetReligionSharesTotal(0), 25 + 40 + 40);
  Cmns().ChangeReligionShare(0, 2, 0);
  EXPECT_EQ(Cmns().GetReligionShare(0, 2), 40);
}

}  // namespace
