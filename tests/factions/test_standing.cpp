// A faction's standing: its victory state under each victory rule, its place and target by
// victory points, the points it gains, prestige costs and morale efficiency; its capitals and
// the candidates for a new one; its national and claimed regions on a small map, checked
// against a plain reading on random worlds, and the offers that read the claims.
#include <algorithm>
#include <climits>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/USettings.h"
#include "database/UDiplomacyDef.h"
#include "database/UMerchandise.h"
#include "database/URegionDefs.h"
#include "database/UTerrainDef.h"
#include "factions/UDiplomacy.h"
#include "world_fixture.h"

namespace {

using factiontest::TKeep;
using factiontest::TWorldTest;

// The map: region 0 the homeland's capital; chain A, regions 1 .. 40, runs away from it with
// its nearest member (40) last; chain B, regions 41 .. 80, with its nearest member (41) first;
// 81 lies across a pass (crossing 21) from 0; 82 and 83 border 0, of another people; 84 of the
// capital's people stands alone; 85 and 86 of another people stand alone. Ethnic group 1 is
// the capital's.
constexpr int32_t ChainA = 1, ChainAEnd = 40, ChainB = 41, ChainBEnd = 80;
constexpr int32_t rPass = 81, rLoyal = 82, rMixed = 83, rLonely = 84, rForeign = 85, rDistant = 86,
                  RegionCount = 87;
constexpr int32_t Home = 1, Other = 2;

class StandingTest : public TWorldTest {
protected:
  void SetUp() override {
    TWorldTest::SetUp();
    OldAssets.assign(std::begin(AssetMerchandiseUID), std::end(AssetMerchandiseUID));
    ModuleData().SetTerrainDefs(std::make_unique<TTerrainDefs>(P("noterrains")));
    for (int32_t I = 0; I <= 21; ++I) {
      auto T = std::make_unique<TTerrainDef>();
      T->UID = I;
      T->IsCrossing = I == 21;
      TerrainDefs->Add(std::move(T));
    }
    std::vector<std::vector<std::pair<int32_t, int32_t>>> Links(RegionCount);
    auto Link = [&](int32_t A, int32_t B, int32_t Crossing) {
      Links[static_cast<size_t>(A)].push_back({B, Crossing});
      Links[static_cast<size_t>(B)].push_back({A, Crossing});
    };
    Link(0, ChainAEnd, -1);
    for (int32_t R = ChainA; R < ChainAEnd; ++R) Link(R, R + 1, -1);
    Link(0, ChainB, -1);
    for (int32_t R = ChainB; R < ChainBEnd; ++R) Link(R, R + 1, -1);
    Link(0, rPass, 21);
    Link(0, rLoyal, -1);
    Link(0, rMixed, -1);
    auto Map = std::make_unique<TRegionDefs>();
    for (int32_t I = 0; I < RegionCount; ++I) {
      auto R = std::make_unique<TRegionDef>();
      R->UID = I;
      R->Name = "Region " + std::to_string(I);
      for (const auto& [To, Crossing] : Links[static_cast<size_t>(I)]) {
        R->Links.AddLink(To);
        R->Links.Get(R->Links.Count() - 1)->Crossing = Crossing;
      }
      Map->Add(std::move(R));
    }
    ModuleData().SetRegionDefs(std::move(Map));
    World = NewWorld();
    for (int32_t R = 0; R < RegionCount; ++R) {
      TDoubleList& E = World->RegionCmns->Get(R)->EthnicPerc;
      if (R == rLoyal || R == rForeign || R == rDistant) E.Add(Other, 100);
      else if (R == rMixed) {
        E.Add(Other, 70);
        E.Add(Home, 30);
      } else {
        E.Add(Home, 100);
      }
    }
    ClearLog();
  }
  void TearDown() override {
    std::copy(OldAssets.begin(), OldAssets.end(), std::begin(AssetMerchandiseUID));
    World.reset();
    ModuleData().SetTerrainDefs(nullptr);
    TWorldTest::TearDown();
  }
  // Merchandises for victory points (0) and morale (1).
  void AddStockMerchandises() {
    Merchs = std::make_unique<TMerchandises>(P("nomerchandises"));
    for (int32_t I = 0; I < 2; ++I) {
      auto M = std::make_unique<TMerchandise>();
      M->UID = I;
      Merchs->Add(std::move(M));
    }
    AssetMerchandiseUID[atVP] = 0;
    AssetMerchandiseUID[atMorale] = 1;
    World->WorldMerchandises = Merchs.get();
  }
  // A city of the level in the faction's view of the region, at the loyalty.
  TRegion* City(TFaction* F, int32_t Region, int32_t Level, int32_t Loyalty) {
    AddStructure(F, Region, 0, "City " + std::to_string(Region));
    TRegion* V = F->Regions.Fetch(Region, false);
    V->GetCity()->Level = Level;
    V->SetLoyalty(Loyalty);
    return V;
  }
  static std::vector<int32_t> Ints(const TIntList& L) {
    std::vector<int32_t> R;
    for (int32_t I = 0; I < L.Count(); ++I) R.push_back(L.GetInt(I));
    return R;
  }

  std::unique_ptr<TMerchandises> Merchs;
  std::vector<int32_t> OldAssets;
};

TEST_F(StandingTest, VictoryStateByRule) {
  AddStockMerchandises();
  TFaction* A = AddFaction(0);
  TFaction* B = AddFaction(1);
  TFaction* C = AddFaction(2);  // kind 3
  World->LastTurn = 10;
  auto State = [&](int32_t Turn) {
    World->TurnNumber = Turn;
    return A->GetVictoryState();
  };
  // Rule 3: only factions of kind 0 win by victory points.
  {
    TKeep<int32_t> Rule(rulNationalMorale, 3);
    A->SetFactionKind(1);
    A->SetVP(100000);
    EXPECT_EQ(State(10), 0);
    A->SetFactionKind(0);
    EXPECT_EQ(State(10), 1);  // 100000 against the target without reference, 10000
    EXPECT_EQ(State(9), 0);   // the test runs at the last turn only
    A->IntLine[11] = 1;       // ... or every turn
    EXPECT_EQ(State(9), 1);
    A->IntLine[11] = 0;
    A->SetVP(0);
  }
  // Rule 2, levels 80 and 20.
  TKeep<int32_t> Rule(rulNationalMorale, 2);
  A->IntLine[21] = 80;
  A->IntLine[22] = 20;
  struct TCase {
    int32_t Morale, Turn, Expected;
  } Cases[] = {{85, 10, 1}, {80, 12, 1}, {20, 10, 2}, {50, 9, 0}, {50, 10, 3}, {85, 9, 0}};
  B->SetVP(0);
  for (const TCase& K : Cases) {
    A->SetMorale(K.Morale);
    EXPECT_EQ(State(K.Turn), K.Expected) << K.Morale << " at turn " << K.Turn;
  }
  // At the end without a win: 5 for the strictly highest victory points; 3 when another
  // faction, not of kind 3, holds as many.
  A->SetMorale(50);
  A->SetVP(30);
  B->SetVP(29);
  C->SetVP(500);
  EXPECT_EQ(State(10), 5);
  B->SetVP(30);
  EXPECT_EQ(State(10), 3);
  B->IntLine[21] = 80;
  B->IntLine[22] = -10;
  EXPECT_EQ(B->GetVictoryState(), 3);
  // Rules 0 and 1: the victory points held and every objective held.
  rulNationalMorale = 1;
  B->SetVP(0);
  A->IntLine[10] = 12;
  A->SetObjective(5, 3);
  A->RegionVPHeld = 12;
  A->ObjectivesHeld = 0;
  EXPECT_EQ(State(10), 5);
  A->ObjectivesHeld = 1;
  EXPECT_EQ(State(10), 1);
  A->RegionVPHeld = 11;
  EXPECT_EQ(State(10), 5);
}

TEST_F(StandingTest, PlacesTargetsGainsAndCosts) {
  AddStockMerchandises();
  TFaction* A = AddFaction(0);
  TFaction* B = AddFaction(1);
  TFaction* C = AddFaction(2);  // kind 3
  A->SetVP(40);
  B->SetVP(40);
  C->SetVP(90);
  EXPECT_EQ(A->GetVPRank(false), 2);  // equal points do not push it down
  EXPECT_EQ(A->GetVPRank(true), 1);
  EXPECT_EQ(C->GetVPRank(false), 1);
  // The target: Max(101, target) percent of the reference's points.
  A->IntLine[10] = 50;
  EXPECT_EQ(A->GetVPTarget(), 10000);  // no reference faction
  World->LeaderFaction = C;
  EXPECT_EQ(A->GetVPTarget(), 91);  // 101 % of 90
  A->IntLine[10] = 150;
  EXPECT_EQ(A->GetVPTarget(), 135);
  // The first of all measures itself against the runner-up.
  World->RunnerUpFaction = B;
  A->VPRankAll = 1;
  EXPECT_EQ(A->GetVPTarget(), 60);
  C->VPRankAll = 1;
  EXPECT_EQ(C->GetVPTarget(), 91);  // not of kind 0: against the leader, itself

  // Prestige cost: never below the base.
  EXPECT_EQ(A->GetPrestigeCost(10), 10);
  A->SetVP(400);
  EXPECT_EQ(A->GetPrestigeCost(10), 20);

  // Gains: the points held, and the classes of the objectives in the first held places.
  TKeep<int32_t> Strat(eptEngagementPtsStrat, 50), Obj(eptEngagementPtsObj, 4);
  A->SetObjective(3, 2);   // class 1
  A->SetObjective(4, 7);   // class 3
  A->SetObjective(6, 4);   // class 2
  A->RegionVPHeld = 9;
  A->ObjectivesHeld = 2;
  EXPECT_EQ(A->CalcEngagementPtsGain(), 4 + (1 + 3) * 4);  // Round(4.5) = 4
  EXPECT_EQ(A->CalcVPGain(), 13);
  A->FacMods.FillKind(202, 10);
  EXPECT_EQ(A->CalcVPGain(), 14);  // Round(14.3)
  TKeep<int32_t> Mode(rulDiplomacyMode, 2), Gain(rulerChangeVPAccrualGain, 10);
  A->Rulers.Add(std::make_unique<TRulerItem>(&A->Rulers));
  A->Rulers.Get(0)->Diplomacy = 8;  // three above the neutral 5: +30 %
  EXPECT_EQ(A->CalcVPGain(), 18);   // Round(13 x 1.4) = Round(18.2)
  EXPECT_EQ(A->GetObjectiveRegion(1), 4);
  EXPECT_EQ(A->GetObjectiveRegion(3), -1);
  A->SetObjective(4, 0);
  EXPECT_EQ(A->GetObjectiveCount(), 2);
  A->ClearObjectives();
  EXPECT_EQ(A->GetObjectiveCount(), 0);
}

TEST_F(StandingTest, VictoryPointsHeldOnTheMap) {
  TFaction* A = AddFaction(0);
  AddStructure(A, rLoyal, 0, "Keep");
  World->RegionCmns->BaseUpdates();  // the region commons list the city
  TRegionCmn* C = World->RegionCmns->Get(rLoyal);
  C->VP = 4;
  C->Owner = A;
  World->RegionCmns->Get(rMixed)->VP = 7;  // held by nobody
  A->SetObjective(rLoyal, 2);
  A->SetObjective(500, 2);  // off the map: never held, never a failure
  EXPECT_EQ(A->GetRegionVPHeld(), 4);
  EXPECT_EQ(A->GetObjectivesHeld(), 1);
  C->Owner = nullptr;
  EXPECT_EQ(A->GetRegionVPHeld(), 4);  // kept until computed again
  A->CalcVPHeld();
  EXPECT_EQ(A->GetRegionVPHeld(), 0);
  EXPECT_EQ(Criticals(), 0);
}

TEST_F(StandingTest, MoraleEfficiency) {
  TFaction* A = AddFaction(0);
  EXPECT_EQ(A->GetMoraleEfficiency(), 100);  // no morale merchandise: nothing to scale by
  AddStockMerchandises();
  const int32_t Cases[][2] = {{94, 95}, {100, 100}, {95, 100}, {85, 90}, {0, 50}, {150, 125}, {400, 125}};
  for (const auto& C : Cases) {
    A->SetMorale(C[0]);
    EXPECT_EQ(A->GetMoraleEfficiency(), C[1]) << C[0];
  }
  A->SetMorale(0);
  A->IntLine[23] = 94;  // a pending morale line is the morale
  EXPECT_EQ(A->GetMoraleEfficiency(), 95);
}

TEST_F(StandingTest, CapitalsAndCandidates) {
  TFaction* A = AddFaction(0);
  // One capital at most: a new one replaces the old.
  A->SetCapital(3, 3);
  A->SetCapital(5, 2);
  EXPECT_EQ(A->Capitals.Serialize(), "5|2|");
  int32_t Weight = 0;
  EXPECT_EQ(A->GetCapital(Weight, false, false)->UID, 5);
  EXPECT_EQ(Weight, 2);
  A->SetCapital(5, 0);  // weight 0 removes it
  EXPECT_EQ(A->Capitals.Count(), 0);
  Weight = -7;
  EXPECT_EQ(A->GetCapital(Weight, false, false), nullptr);
  EXPECT_EQ(Weight, -7);
  // Two capitals: the heavier one, unless a city is wanted or it is besieged.
  Defs->Get(0)->MaxCapitalNb = 2;
  A->SetCapital(3, 3);
  A->SetCapital(5, 5);
  City(A, 3, 4, 60);
  EXPECT_EQ(A->GetCapitalRegion()->UID, 5);
  EXPECT_EQ(A->GetCapitalRegion(true, false)->UID, 3);
  City(A, 5, 6, 60);
  A->Regions.Fetch(5, false)->Besieged = true;
  EXPECT_EQ(A->GetCapitalRegion(true, false)->UID, 5);
  EXPECT_EQ(A->GetCapitalRegion(false, true)->UID, 3);
  EXPECT_EQ(A->GetCapitalCity(false, true)->Level, 4);
  A->UpdateCapital();
  EXPECT_EQ(A->CapitalRegion, 5);
  TIntList L;
  L.AddInt(9);
  EXPECT_FALSE(A->HasCapitalIn(L));
  L.AddInt(3);
  EXPECT_TRUE(A->HasCapitalIn(L));
  // Equal weights: the first.
  A->SetCapital(3, 5);
  EXPECT_EQ(A->GetCapitalRegion()->UID, 3);
  // A capital's objective value is multiplied by its weight; MaxInt stays MaxInt.
  A->SetObjective(3, 4);
  EXPECT_EQ(A->GetObjectiveValue(3), 20);
  A->SetCapital(3, INT32_MAX);
  EXPECT_EQ(A->GetObjectiveValue(3), INT32_MAX);
  // "MaxCapitalNb" 0: the setter does nothing.
  Defs->Get(0)->MaxCapitalNb = 0;
  A->SetCapital(7, 1);
  EXPECT_FALSE(A->IsCapitalRegion(7));
  Defs->Get(0)->MaxCapitalNb = 1;

  // Candidates: objectives with a city and loyalty 50, scored by value + level div 2.
  TFaction* B = AddFaction(1);
  City(B, 10, 3, 50);
  City(B, 11, 2, 50);
  City(B, 12, 9, 49);  // never a candidate
  City(B, 13, 1, 90);
  B->SetObjective(12, 50);
  B->SetObjective(10, 10);  // 11
  B->SetObjective(11, 10);  // 11: the first of equal scores wins
  B->SetObjective(13, 2);   // 2
  B->SetObjective(14, 90);  // no city
  B->SetObjective(999, 90); // not on the map
  EXPECT_EQ(B->GetCapitalCandidate(nullptr, false)->UID, 10);
  std::vector<TRegion*> Found;
  B->GetCapitalCandidates(3, Found);
  ASSERT_EQ(Found.size(), 3u);
  EXPECT_EQ(Found[0]->UID, 10);
  EXPECT_EQ(Found[1]->UID, 11);
  EXPECT_EQ(Found[2]->UID, 13);
  B->SetCapital(10, 1);  // a capital is passed over when asked
  B->GetCapitalCandidates(3, Found);
  ASSERT_EQ(Found.size(), 2u);
  EXPECT_EQ(Found[0]->UID, 11);
  EXPECT_EQ(B->GetCapitalCandidate(nullptr, false)->UID, 10);  // 10 x 1 + 1 = 11 still
  EXPECT_EQ(Criticals(), 0);
}

TEST_F(StandingTest, NationalRegionsOfTheHomeland) {
  TFaction* A = AddFaction(0);
  // No capital: no national regions, whatever the scripted list; tried again at each call.
  A->NationalRegions.AddInt(rForeign);
  EXPECT_EQ(A->GetNationalRgns().Count(), 0);
  A->Regions.Fetch(rLoyal, true)->SetLoyalty(60);
  A->SetCapital(0, 1);
  // The scripted region, the capital; then, candidates taken from the last: the loyal
  // region, chain B's nearest member and all of chain A (nearest last) in the first pass,
  // and one more of chain B (nearest first) in each of the 35 passes left. The pass and the
  // lonely region of the capital's people never join.
  std::vector<int32_t> Expected = {rForeign, 0, rLoyal, ChainB};
  for (int32_t R = ChainAEnd; R >= ChainA; --R) Expected.push_back(R);
  for (int32_t R = ChainB + 1; R <= ChainB + 35; ++R) Expected.push_back(R);
  EXPECT_EQ(Ints(A->GetNationalRgns()), Expected);
  EXPECT_TRUE(A->IsNationalRegion(ChainB + 35));
  EXPECT_FALSE(A->IsNationalRegion(ChainB + 36));
  EXPECT_FALSE(A->IsNationalRegion(rPass));
  EXPECT_FALSE(A->IsNationalRegion(rLonely));
  EXPECT_FALSE(A->IsNationalRegion(rMixed));
  EXPECT_FALSE(A->IsNationalRegion(-1));

  // The claims: the capital's people at 25 % or more, loyalty 10 or more; the homeland not.
  A->ClaimedRegions.AddInt(rMixed);
  A->Regions.Fetch(rDistant, true)->SetLoyalty(10);
  std::vector<int32_t> Claims = {rMixed};
  for (int32_t R = ChainB + 36; R <= ChainBEnd; ++R) Claims.push_back(R);
  for (int32_t R : {rPass, rLonely, rDistant}) Claims.push_back(R);
  EXPECT_EQ(Ints(A->GetClaimedRgns()), Claims);

  // The national ethnic groups, each once; those already listed stay.
  A->NationalEthnics.AddInt(7);
  A->CalcNationalEthnics();
  EXPECT_EQ(Ints(A->NationalEthnics), (std::vector<int32_t>{7, Other, Home}));

  // A faction of kind 3 takes every candidate, pass or no pass.
  TFaction* C = AddFaction(2);
  C->SetCapital(0, 1);
  EXPECT_TRUE(C->IsNationalRegion(rPass));
  EXPECT_TRUE(C->IsNationalRegion(rLonely));
  EXPECT_TRUE(C->IsNationalRegion(ChainBEnd));

  // Under the simple loyalty rule loyalty counts for neither list.
  TKeep<bool> Simple(rulSimpleLoyalty, true);
  A->CalcNationalRgns();
  EXPECT_FALSE(A->IsNationalRegion(rLoyal));
  EXPECT_TRUE(A->IsNationalRegion(ChainA));
  A->CalcClaimedRgns();
  EXPECT_FALSE(A->GetClaimedRgns().Contains(rDistant, false));
  EXPECT_FALSE(A->GetClaimedRgns().Contains(rLoyal, false));
  EXPECT_TRUE(A->GetClaimedRgns().Contains(rLonely, false));
  EXPECT_EQ(Criticals(), 0);
}

// The claims as a plain reading of their rule: the scripted claims, then every other region
// where the faction's view is loyal enough or the capital's people hold enough of it, with
// the national regions taken out at the end when they were made.
std::vector<int32_t> PlainClaims(TFaction& F, const TRegionCmns& Cmns, bool NationalMade) {
  std::vector<int32_t> R;
  for (int32_t I = 0; I < F.ClaimedRegions.Count(); ++I) R.push_back(F.ClaimedRegions.GetInt(I));
  const std::vector<int32_t> Scripted = R;
  const int32_t Ethnic = F.GetCapitalEthnic();
  for (int32_t U = 0; U < RegionCount; ++U) {
    if (std::find(Scripted.begin(), Scripted.end(), U) != Scripted.end()) continue;
    const TRegion* V = rulSimpleLoyalty ? nullptr : F.Regions.Fetch(U, false);
    if ((V && V->GetLoyalty() >= natMinPercClaimed) || Cmns.GetEthnicShare(U, Ethnic) >= natMinPercEthClaimed)
      R.push_back(U);
  }
  if (NationalMade) std::erase_if(R, [&](int32_t U) { return F.IsNationalRegion(U); });
  return R;
}

TEST_F(StandingTest, ClaimsMatchAPlainReadingOnRandomWorlds) {
  std::mt19937 Rng(20261216u);
  const auto Pick = [&](int32_t N) { return static_cast<int32_t>(Rng() % static_cast<uint32_t>(N)); };
  TKeep<int32_t> Claimed(natMinPercClaimed, 0), EthClaimed(natMinPercEthClaimed, 0);
  TKeep<bool> Simple(rulSimpleLoyalty, false);
  for (int32_t Round = 0; Round < 300; ++Round) {
    SCOPED_TRACE(Round);
    World = NewWorld();
    for (int32_t R = 0; R < RegionCount; ++R) {
      TDoubleList& E = World->RegionCmns->Get(R)->EthnicPerc;
      if (Pick(4) != 0) E.Add(Pick(3) == 0 ? Other : Home, Pick(101));
      if (Pick(3) == 0) E.Add(Pick(2) == 0 ? Other : Home, Pick(101));
    }
    TFaction* A = AddFaction(0);
    // Views of a few regions or of many, loyal or not, now and then two of one region (which
    // sends every look-up to the search) or none beyond the first regions.
    const int32_t Views = Pick(3) == 0 ? Pick(RegionCount) : Pick(8);
    for (int32_t I = 0; I < Views; ++I) A->Regions.Fetch(Pick(RegionCount), true)->SetLoyalty(Pick(101));
    if (Pick(5) == 0) A->Regions.Add(std::make_unique<TRegion>(Pick(RegionCount), &A->Regions));
    // Scripted claims and national regions: repeated, out of the map, national or not.
    for (int32_t I = Pick(6); I > 0; --I) A->ClaimedRegions.AddInt(Pick(RegionCount + 4) - 2);
    for (int32_t I = Pick(3); I > 0; --I) A->NationalRegions.AddInt(Pick(RegionCount));
    if (Pick(4) != 0) A->SetCapital(Pick(RegionCount), 1);
    natMinPercClaimed = Pick(4) == 0 ? 0 : Pick(101);
    natMinPercEthClaimed = Pick(5) == 0 ? 0 : Pick(101);
    rulSimpleLoyalty = Pick(5) == 0;
    // The national list first, or not at all: the claims take it as it stands.
    const bool NationalMade = Pick(4) != 0;
    if (NationalMade) A->CalcNationalRgns();
    A->CalcClaimedRgns();
    const std::vector<int32_t> Got = Ints(A->GetClaimedRgns());
    EXPECT_EQ(Got, PlainClaims(*A, *World->RegionCmns, NationalMade));
  }
  EXPECT_EQ(Criticals(), 0);
}

// The offers that read the claims: the prestige test (every region of the recipient national
// or claimed) and the claimed regions the recipient owns, for options asking them several
// times in one listing, with claims that are found, found empty and asked before the national
// regions.
TEST_F(StandingTest, OffersReadTheClaimsAsTheyStand) {
  AddStockMerchandises();
  ClearLog();
  TDiplomacyDefList Options;
  World->WorldDiplomacyDefs = &Options;
  for (int32_t I = 0; I < 6; ++I) {
    auto* D = new TDiplomacyDef();
    D->UID = I;
    D->Name = "Option" + std::to_string(I);
    D->Kind = I % 2 == 0 ? 5 : 2;
    D->Family = dfAll;
    Options.Add(D);
  }
  struct TCase {
    const char* What;
    std::vector<int32_t> Scripted;  // the sender's scripted claims
    std::vector<int32_t> Owned;     // the recipient's regions
    bool Capital;                   // the sender has its capital (and so a homeland)
  };
  const TCase Cases[] = {
      {"claims of the recipient's regions", {rMixed, rForeign}, {rMixed, rForeign, ChainA}, true},
      {"one region neither national nor claimed", {rMixed}, {rMixed, rDistant}, true},
      {"no claim at all", {}, {rDistant}, false},
      {"the recipient owns nothing", {rMixed}, {}, true},
      {"claims without a homeland", {rDistant, rForeign}, {rDistant, rForeign}, false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    World = NewWorld();
    World->WorldDiplomacyDefs = &Options;
    World->WorldMerchandises = Merchs.get();
    for (int32_t R = 0; R < RegionCount; ++R)
      World->RegionCmns->Get(R)->EthnicPerc.Add(R == rLoyal || R == rForeign || R == rDistant ? Other : Home, 100);
    TFaction* A = AddFaction(0);
    TFaction* B = AddFaction(1);
    for (int32_t R : C.Scripted) A->ClaimedRegions.AddInt(R);
    if (C.Capital) A->SetCapital(0, 1);
    for (int32_t R : C.Owned) World->RegionCmns->Get(R)->Owner = B;
    A->SetVP(50);
    B->SetVP(10);
    for (int32_t Family : {1, dfAll}) {
      TDiploItemList L;
      A->GetDiploItemList(B, Family, false, &L);
      std::vector<std::pair<int32_t, std::string>> Got, Plain;
      for (const auto& I : L) Got.push_back({I->DefUID, I->Parameters});
      bool All = true;
      for (int32_t R : C.Owned) All = All && (A->IsNationalRegion(R) || A->GetClaimedRgns().Contains(R, false));
      for (int32_t D = 0; D < Options.Count(); ++D)
        if (D % 2 == 1 && All) {
          Plain.push_back({D, ""});
        } else if (D % 2 == 0 && Family == 1) {
          const TIntList& Claims = A->GetClaimedRgns();
          for (int32_t I = 0; I < Claims.Count(); ++I)
            if (World->RegionCmns->Get(Claims.GetInt(I))->Owner == B) Plain.push_back({D, std::to_string(Claims.GetInt(I))});
        }
      EXPECT_EQ(Got, Plain) << "family " << Family;
    }
  }
  World->WorldDiplomacyDefs = nullptr;
  EXPECT_EQ(Criticals(), 0);
}

}  // namespace
