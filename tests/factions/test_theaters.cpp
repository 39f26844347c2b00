// The faction's AI theaters: which map theaters it takes, their bounded ratios and log lines,
// the region views' power and local ratios, and the mid-area and group queries.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "support_fixture.h"

#include "core/UProfiler.h"
#include "core/USettings.h"
#include "database/UModuleData.h"
#include "database/URegionDef.h"
#include "factions/UFactionTheaters.h"
#include "forces/UGroup.h"
#include "forces/UUnit.h"
#include "regions/URegionCommon.h"

using namespace factiontest;

namespace {

class Theaters_ : public TSupportTest {
protected:
  // Two theaters on the ring: 0 holds regions 0..4, 1 holds 5..9; a mid area 2 holds 0 and 1.
  void SetUp() override {
    TSupportTest::SetUp();
    for (int32_t R = 0; R < 10; ++R) {
      SetTerrain(R, 0);
      RegionDefs->Get(R)->GrandArea = R < 5 ? 0 : 1;
    }
    SetArea(0, {0, 1, 2, 3, 4});
    SetArea(1, {5, 6, 7, 8, 9});
    SetArea(2, {0, 1});
    Areas->Get(0)->Hierarchy = Areas->Get(1)->Hierarchy = 1;
    Areas->Get(2)->Hierarchy = 0;
    auto T = std::make_unique<TTheaters>();
    T->Fill(*Areas);
    ModuleData().SetTheaters(std::move(T));
    Areas->BuildNeighbourAreas();
    A = AddFaction(0);
    B = AddFaction(1);
    A->AlterRelationship("BBB", -60, false);
    B->AlterRelationship("AAA", -60, false);
    OldAggro = AIAgressivity;
    AIAgressivity = 1;
    // The AI log goes to a file of the test.
    FlushChannel(AILogChannel);
    OldAILog = LogFileName(AILogChannel);
    SetLogFileName(AILogChannel, P("log3.txt"));
  }
  void TearDown() override {
    FlushChannel(AILogChannel);
    SetLogFileName(AILogChannel, OldAILog);
    AIAgressivity = OldAggro;
    ModuleData().SetTheaters(nullptr);
    TSupportTest::TearDown();
  }
  // The AI's data preparation: every map area reset, then the faction's set-up.
  void Init(TFaction* F) {
    for (const auto& Ar : *Areas) Ar->ResetAIValues();
    Refresh();
    EXPECT_TRUE(F->AIInitTheaters());
  }
  // Lines of the AI log holding every piece.
  int32_t AILines(const std::vector<std::string>& Pieces) {
    FlushChannel(AILogChannel);
    int32_t N = 0;
    for (const std::string& L : qortest::SplitLines(qortest::ReadBytes(P("log3.txt")))) {
      bool All = true;
      for (const std::string& P : Pieces) All = All && L.find(P) != std::string::npos;
      N += All;
    }
    return N;
  }
  static constexpr int32_t AILogChannel = 3;
  TFaction* A = nullptr;
  TFaction* B = nullptr;
  int32_t OldAggro = 1;
  std::string OldAILog;
};

TEST_F(Theaters_, NoStacksNoTheatersAndNeutralRatios) {
  Init(A);
  EXPECT_EQ(A->AITheaters.Count(), 0);
  EXPECT_EQ(A->Regions.Count(), 10) << "a view of every region";
  for (const auto& V : A->Regions) EXPECT_DOUBLE_EQ(V->AILocalRatio, 1.0) << V->UID;
  EXPECT_EQ(AILines({"Theater:"}), 0);
  EXPECT_EQ(AILines({"_FIT_ Ended AIInitTheaters"}), 1);
}

TEST_F(Theaters_, NeighbourTheatersSurviveTheResetAndRatiosAreBounded) {
  AddStack(A, 0, "Army", {udDivision, udDivision, udDivision});
  AddStack(B, 7, "Foe", {udBrigade});
  EXPECT_EQ(Areas->Get(0)->NeighbourAreas.size(), 1u);
  Init(A);
  ASSERT_EQ(A->AITheaters.Count(), 2) << "the theater next to the held one is taken too";
  EXPECT_EQ(A->AITheaters.Get(0)->UID, 0);
  EXPECT_EQ(A->GetTheaterOfRegion(7), A->AITheaters.Get(1));
  EXPECT_EQ(A->GetTheaterOfRegion(42), nullptr);
  for (const auto& T : A->AITheaters)
    for (double R : {T->LandRatio, T->LandCoreRatio, T->NavRatio, T->NavCoreRatio}) {
      EXPECT_GE(R, 0.2);
      EXPECT_LE(R, 5.0);
    }
  const TArea& T0 = *A->AITheaters.Get(0);
  EXPECT_DOUBLE_EQ(T0.LandRatio, std::min(5.0, std::max(0.2, double(T0.OwnPowLand) / std::max(1, T0.OppPowLand))));
  EXPECT_EQ(A->AITheaters.Get(0)->Count(), 10) << "widened by three links on the ring";
  EXPECT_EQ(A->AITheaters.Get(0)->OverlappingAreas.size(), 1u);
  EXPECT_EQ(AILines({"Theater:", "AggroCoeff from script:", "100"}), 2);
  EXPECT_EQ(AILines({"Ratio Land/LandCore:", "Reg Count:", "5 > 10"}), 2);
  EXPECT_EQ(A->CountGroupsInRegions(*A->AITheaters.Get(0), 0), 1);

  // A faction of kind 2 or more keeps only the theaters it holds.
  A->Attributes.Organization = 2;
  Init(A);
  EXPECT_EQ(A->AITheaters.Count(), 1);
}

TEST_F(Theaters_, RegionRatiosAreScaledAfterTheirBound) {
  TKeep<int32_t> Aggro(AIAgressivity, 2);
  AddStack(A, 0, "Army", {udDivision, udDivision, udDivision});
  Init(A);
  EXPECT_DOUBLE_EQ(A->Regions.Fetch(0, false)->AILocalRatio, 6.25);
  AIAgressivity = 0;
  AddStack(B, 1, "Horde", {udDivision, udDivision, udDivision, udDivision, udDivision, udDivision});
  for (int32_t I = 0; I < 8; ++I) AddStack(B, 2, "Horde", {udDivision, udDivision, udDivision});
  Init(A);
  const double R = A->Regions.Fetch(0, false)->AILocalRatio;
  EXPECT_GE(R, 0.15 - 1e-9);
  EXPECT_LE(R, 5.0 * 0.75 + 1e-9);
}

TEST_F(Theaters_, ScriptAggressivityOfZeroOrBelowChangesNothing) {
  AddStack(A, 0, "Army", {udBrigade});
  AddStack(B, 2, "Foe", {udDivision});
  Init(A);
  const double Plain = A->AITheaters.Get(0)->LandRatio;
  for (int32_t C : {0, -50}) {
    A->AIGuide.AggroCoeffs.SetValue(0, C, false, false);
    const int32_t Before = AILines({"AggroCoeff from script:", C == 0 ? "100" : "-50"});
    Init(A);
    EXPECT_DOUBLE_EQ(A->AITheaters.Get(0)->LandRatio, Plain) << C;
    // Theater 1 has no coefficient and shows 100 too.
    EXPECT_EQ(AILines({"AggroCoeff from script:", C == 0 ? "100" : "-50"}), Before + (C == 0 ? 2 : 1));
  }
  A->AIGuide.AggroCoeffs.SetValue(0, 50, false, true);
  Init(A);
  EXPECT_DOUBLE_EQ(A->AITheaters.Get(0)->LandRatio, std::max(0.2, Plain * 0.5));
}

TEST_F(Theaters_, WaterViewsAddEveryNeighboursShips) {
  // Region 5 becomes water between two land regions with enemy fleets.
  SetTerrain(5, 3);
  AddStack(A, 0, "Army", {udBrigade});
  AddStack(B, 4, "Fleet West", {udSquadron});
  AddStack(B, 6, "Fleet East", {udSquadron});
  Init(A);
  const int32_t West = World->RegionCmns->GetEnemyPower(A, 4, 2, false, true);
  const int32_t East = World->RegionCmns->GetEnemyPower(A, 6, 2, false, true);
  ASSERT_GT(West, 0);
  EXPECT_EQ(A->Regions.Fetch(5, false)->AIOppPower, West + East + World->RegionCmns->GetEnemyPower(A, 5, 2, false, true));
}

TEST_F(Theaters_, MidAreaRatiosOfTheFactionsCityAreas) {
  AddStructure(A, 0, 0, "Capital");
  World->RegionCmns->Get(0)->VP = 3;
  Refresh();
  A->CalcMidAreaRatios();
  if (A->MidAreas.Count() == 1) {
    EXPECT_EQ(A->MidAreas.GetInt(0), 2);
    EXPECT_GE(Areas->Get(2)->LandRatio, 0.2);
    EXPECT_LE(Areas->Get(2)->LandRatio, 5.0);
  }
  A->MidAreas.AddInt(99);
  A->CalcMidAreaList();
  EXPECT_FALSE(A->MidAreas.Contains(99, false)) << "rebuilt from scratch";
}

}  // namespace

// The theaters' power figures against the plain walks over their regions' stacks, on random
// placements of land and naval stacks of the faction, an enemy and a neutral faction, with
// units fixed in every way: the set-up sums each region once for all its theaters.
TEST_F(Theaters_, TheaterPowersMatchTheWalksOverTheirRegions) {
  TFaction* N = AddFaction(2);
  std::mt19937 Rng(7);
  const std::array<int32_t, 4> Defs = {udBrigade, udDivision, udHQ, udSquadron};
  bool Fixed = false, Enemy = false, Naval = false;  // what the placements showed at least once
  bool Counted = false, Carried = false;  // elements counted in a core, transport points summed
  for (int32_t Round = 0; Round < 6; ++Round) {
    for (TFaction* F : {A, B, N})
      while (F->Groups.Count() > 0) {
        TGroup* G = F->Groups.Get(0);
        F->KillGroup(G, false);
      }
    for (int32_t S = 0; S < 12; ++S) {
      TFaction* F = std::array<TFaction*, 3>{A, B, N}[Rng() % 3];
      TGroup* G = AddStack(F, static_cast<int32_t>(Rng() % 10), "S", {Defs[Rng() % 4], Defs[Rng() % 4], Defs[Rng() % 4]});
      for (int32_t K = 0; K < G->Count(); ++K) G->Get(K)->FixType = static_cast<int32_t>(Rng() % 7) - 1;
    }
    for (const auto& Ar : *Areas) Ar->ResetAIValues();
    Refresh();
    // The fixture's units carry nothing: the stacks are given capacities as their rules would
    // have counted them, so that the theaters' transport points sum something.
    for (TFaction* F : {A, B, N})
      for (const auto& G : F->Groups) G->TransportCapacityCache = static_cast<int32_t>(Rng() % 9);
    ASSERT_TRUE(A->AIInitTheaters());
    ASSERT_GT(A->AITheaters.Count(), 0);
    const TRegionCmns& C = *World->RegionCmns;
    for (const auto& T : A->AITheaters) {
      SCOPED_TRACE("round " + std::to_string(Round) + " theater " + std::to_string(T->UID));
      const TIntList& Core = T->CoreRegions;
      EXPECT_EQ(T->OwnPowLand, C.GetUnitsPowerInRegions(*T, A->UID, 0, 0, 0, 0, 0, 0));
      EXPECT_EQ(T->OppPowLand, C.GetEnemyUnitsPowerInRegions(*T, A->UID, 0, 100, 75, 50, 25, 10));
      EXPECT_EQ(T->OwnPowNav, C.GetUnitsPowerInRegions(*T, A->UID, 2, 0, 0, 0, 0, 0));
      EXPECT_EQ(T->OppPowNav, C.GetEnemyUnitsPowerInRegions(*T, A->UID, 2, 100, 75, 50, 25, 10));
      EXPECT_EQ(T->CoreOwnPowLand, C.GetUnitsPowerInRegions(Core, A->UID, 0, 100, 75, 50, 25, 10));
      EXPECT_EQ(T->CoreFreePowLand, C.GetUnitsPowerInRegions(Core, A->UID, 0, 0, 0, 0, 0, 0));
      EXPECT_EQ(T->CoreOppPowLand, C.GetEnemyUnitsPowerInRegions(Core, A->UID, 0, 100, 75, 50, 25, 10));
      EXPECT_EQ(T->CoreOwnPowNav, C.GetUnitsPowerInRegions(Core, A->UID, 2, 100, 75, 50, 25, 10));
      EXPECT_EQ(T->CoreOppPowNav, C.GetEnemyUnitsPowerInRegions(Core, A->UID, 2, 100, 75, 50, 25, 10));
      std::bitset<256> Family0, LineTypes, HeavyTypes;
      Family0.set(0);
      LineTypes.set(0).set(1).set(2).set(3);
      HeavyTypes.set(4).set(5);
      EXPECT_EQ(T->CoreFamily0Count, C.GetNumOfSubUnitsFamiliesInArea(A->UID, Core, Family0, true));
      EXPECT_EQ(T->CoreSubTypeCountA, C.GetNumOfSubUnitsSubTypesInArea(A->UID, Core, LineTypes, true, false));
      EXPECT_EQ(T->CoreSubTypeCountB, C.GetNumOfSubUnitsSubTypesInArea(A->UID, Core, HeavyTypes, true, false));
      EXPECT_EQ(T->TransportPoints, C.GetTransportPointsInArea(A->UID, *T));
      Counted = Counted || T->CoreFamily0Count > 0 || T->CoreSubTypeCountA > 0 || T->CoreSubTypeCountB > 0;
      Carried = Carried || T->TransportPoints > 0;
      Fixed = Fixed || T->CoreOwnPowLand != T->CoreFreePowLand;
      Enemy = Enemy || T->OppPowLand > 0;
      Naval = Naval || T->OwnPowNav > 0 || T->OppPowNav > 0;
    }
  }
  EXPECT_TRUE(Fixed && Enemy && Naval) << "the placements cover fixed units, enemies and ships";
  EXPECT_TRUE(Counted && Carried) << "the placements put elements in the cores and carriers in the theaters";
}

// The element counts and transport points over regions read from a list's lines answer as the
// walks over its lines: random lists with repeated regions and, now and then, a region the map
// lacks (which ends both walks where it stands), for both factions and a table of families,
// sub-types and options.
TEST_F(Theaters_, CountsOverReadRegionsMatchTheLines) {
  std::mt19937 Rng(23);
  Models->Get(2)->Family = 0;  // the general's, so that the leaders' ranks count
  const std::array<int32_t, 4> Defs = {udBrigade, udDivision, udHQ, udSquadron};
  for (int32_t S = 0; S < 14; ++S) {
    TGroup* G = AddStack(Rng() % 2 ? A : B, static_cast<int32_t>(Rng() % 10), "S",
                         {Defs[Rng() % 4], Defs[Rng() % 4], Defs[Rng() % 4]});
    for (int32_t K = 0; K < G->Count(); ++K) G->Get(K)->FixType = static_cast<int32_t>(Rng() % 3) - 1;
    G->AIAmphibious = static_cast<int32_t>(Rng() % 2);
  }
  Refresh();
  for (TFaction* F : {A, B})
    for (const auto& G : F->Groups) G->TransportCapacityCache = static_cast<int32_t>(Rng() % 9);
  const TRegionCmns& C = *World->RegionCmns;
  std::vector<std::bitset<256>> Sets(6);
  Sets[0].set(0);
  Sets[1].set(0).set(1).set(2).set(3);
  Sets[2].set(4).set(5);
  Sets[3].set(255);
  Sets[4].set(254);
  Sets[5].set(1).set(7);
  int32_t NonZero = 0, Cut = 0, Ranked = 0, BothCounted = 0;
  for (int32_t Round = 0; Round < 40; ++Round) {
    TIntList Lines;
    std::vector<int32_t> Read;
    const int32_t Length = static_cast<int32_t>(Rng() % 13);
    for (int32_t I = 0; I < Length; ++I) {
      const int32_t R = Rng() % 9 == 0 ? 10 + static_cast<int32_t>(Rng() % 3) : static_cast<int32_t>(Rng() % 10);
      Lines.AddInt(R);
      Read.push_back(R);
    }
    Cut += std::any_of(Read.begin(), Read.end(), [](int32_t R) { return R >= 10; });
    for (TFaction* F : {A, B})
      for (const auto& Set : Sets) {
        SCOPED_TRACE("round " + std::to_string(Round) + " list " + Lines.ToText('|'));
        for (const bool Weighted : {false, true}) {
          const int32_t N = C.GetNumOfSubUnitsFamiliesInArea(F->UID, Lines, Set, Weighted);
          EXPECT_EQ(C.GetNumOfSubUnitsFamiliesInArea(F->UID, Read, Set, Weighted), N);
          NonZero += N > 0;
        }
        for (const bool SkipFixed : {false, true})
          for (const bool Amphibious : {false, true}) {
            const int32_t N = C.GetNumOfSubUnitsSubTypesInArea(F->UID, Lines, Set, SkipFixed, Amphibious);
            EXPECT_EQ(C.GetNumOfSubUnitsSubTypesInArea(F->UID, Read, Set, SkipFixed, Amphibious), N);
            NonZero += N > 0;
          }
      }
    for (TFaction* F : {A, B}) {
      const int32_t N = C.GetTransportPointsInArea(F->UID, Lines);
      EXPECT_EQ(C.GetTransportPointsInArea(F->UID, Read), N);
      NonZero += N > 0;
    }
    // The three counts of the set-up's cores in one walk, against the separate counts; a list
    // with a region the map lacks is left to them.
    std::bitset<256> Family0;
    Family0.set(0);
    const bool Whole = std::none_of(Read.begin(), Read.end(), [](int32_t R) { return R >= 10; });
    for (TFaction* F : {A, B})
      for (const auto& SetA : Sets)
        for (const auto& SetB : Sets) {
          SCOPED_TRACE("round " + std::to_string(Round) + " list " + Lines.ToText('|'));
          int32_t Ranks = -1, CountA = -1, CountB = -1;
          ASSERT_EQ(CoreElementCounts(C, F->UID, Read, SetA, SetB, Ranks, CountA, CountB), Whole);
          if (!Whole) continue;
          EXPECT_EQ(Ranks, C.GetNumOfSubUnitsFamiliesInArea(F->UID, Read, Family0, true));
          EXPECT_EQ(CountA, C.GetNumOfSubUnitsSubTypesInArea(F->UID, Read, SetA, true, false));
          EXPECT_EQ(CountB, C.GetNumOfSubUnitsSubTypesInArea(F->UID, Read, SetB, true, false));
          Ranked += Ranks > 0;
          BothCounted += CountA > 0 && CountB > 0 && CountA != CountB;
        }
  }
  EXPECT_GT(NonZero, 0) << "the lists held elements counted";
  EXPECT_GT(Cut, 0) << "a list held a region the map lacks";
  EXPECT_GT(Ranked, 0) << "the lists held leaders";
  EXPECT_GT(BothCounted, 0) << "the two counts differed";
}

// The theater index, overlaps and core values the set-up leaves, and the local ratio of every
// land view, against plain readings: the theaters' lines and their regions' values, and the
// open land regions within three links (as the map's range query lists them) summed from their
// views, floored, bounded by the region's theater; on random maps of one-way and two-way
// links, with water and blocked regions in reach and random stacks of the faction and its
// enemy. Every other round the faction holds a second view of one region (as a damaged file
// may give it), which both views must answer alike.
TEST_F(Theaters_, IndexAndLocalRatiosMatchPlainReadings) {
  std::mt19937 Rng(11);
  const std::array<int32_t, 3> Defs = {udBrigade, udDivision, udSquadron};
  int32_t Bounded = 0;  // views whose ratio the theater bound changed
  int32_t Valued = 0;   // theaters where another faction's objectives count
  int32_t Doubled = 0;  // rounds whose second view was of an open land region with power near
  A->Capitals.Add(0, 1);
  B->Capitals.Add(6, 1);
  B->Objectives.Add(3, 4);
  for (int32_t Round = 0; Round < 8; ++Round) {
    // A sparse map of its own each round, so that the reach from a region and the regions
    // reaching it differ.
    for (int32_t R = 0; R < 10; ++R) RegionDefs->Get(R)->Links.Clear();
    for (int32_t K = 0; K < 14; ++K) {
      const int32_t From = static_cast<int32_t>(Rng() % 10), To = static_cast<int32_t>(Rng() % 10);
      if (From == To) continue;
      if (Rng() % 3 == 0)
        Link(From, To, -1);
      else if (!RegionDefs->Get(From)->Links.FindByUID(To))
        RegionDefs->Get(From)->Links.AddLink(To);
    }
    for (int32_t R = 0; R < 10; ++R) SetTerrain(R, Rng() % 5 == 0 ? 3 : 0);
    SetTerrain(0, 0);
    for (TFaction* F : {A, B})
      while (F->Groups.Count() > 0) {
        TGroup* G = F->Groups.Get(0);
        F->KillGroup(G, false);
      }
    AddStack(A, 0, "Home", {udDivision});
    for (int32_t S = 0; S < 6; ++S)
      AddStack(Rng() % 2 ? A : B, static_cast<int32_t>(Rng() % 10), "S", {Defs[Rng() % 3], Defs[Rng() % 3]});
    for (const auto& Ar : *Areas) Ar->ResetAIValues();
    Refresh();
    const TRegionCmns& C = *World->RegionCmns;
    C.Get(static_cast<int32_t>(Rng() % 10))->BlockState = 1;
    for (int32_t R = 0; R < 10; ++R) C.Get(R)->VP = static_cast<int32_t>(Rng() % 8);
    TRegion* Second = nullptr;
    if (Round % 2 == 1) {
      const int32_t R = static_cast<int32_t>(Rng() % 10);
      A->Regions.Fetch(R, true);
      A->Regions.Add(std::make_unique<TRegion>(R, &A->Regions));
      for (const auto& V : A->Regions)
        if (V->UID == R && V.get() != A->Regions.Find(R)) Second = V.get();
      ASSERT_NE(Second, nullptr);
    }
    ASSERT_TRUE(A->AIInitTheaters());
    // The core regions' values, water among them.
    for (const auto& T : A->AITheaters) {
      int32_t Own = 0, All = 0;
      for (int32_t I = 0; I < T->CoreRegions.Count(); ++I) {
        const int32_t R = T->CoreRegions.GetInt(I);
        if (!A->Regions.Find(R)) continue;
        Own += C.GetRegionValue(A, R, false);
        All += C.GetRegionValue(A, R, true);
      }
      EXPECT_EQ(T->CoreOwnValue, Own) << T->UID;
      EXPECT_EQ(T->CoreAllValue, All) << T->UID;
      Valued += All > Own;
    }
    // The index the set-up made of the widened theaters answers as their lines.
    for (const auto& T : A->AITheaters) {
      for (int32_t R = 0; R < 10; ++R) {
        ASSERT_EQ(A->TheaterHasRegion(*T, R), T->HasRegion(R)) << R;
        ASSERT_EQ(A->TheaterHasCoreRegion(*T, R), T->IsCoreRegion(R)) << R;
      }
      for (const auto& O : A->AITheaters) {
        bool Shared = false;
        for (int32_t I = 0; I < O->Count(); ++I) Shared = Shared || T->HasRegion(O->GetInt(I));
        const bool Listed = std::find(T->OverlappingAreas.begin(), T->OverlappingAreas.end(), O.get()) !=
                            T->OverlappingAreas.end();
        ASSERT_EQ(Listed, O != T && O->Hierarchy == T->Hierarchy && Shared) << T->UID << " " << O->UID;
      }
    }
    for (int32_t R = 0; R < 10; ++R) {
      const TArea* First = nullptr;
      for (const auto& T : A->AITheaters)
        if (!First && T->IsCoreRegion(R)) First = T.get();
      ASSERT_EQ(A->GetTheaterOfRegion(R), First) << R;
    }
    for (int32_t R = 0; R < 10; ++R) {
      if (!GetRegionDefs()->IsLand(R)) continue;
      SCOPED_TRACE("round " + std::to_string(Round) + " region " + std::to_string(R));
      TIntList Reach;
      GetRegionDefs()->GetRegionsInRange(R, Reach, 3, true, nullptr);
      // The power an open land region adds to the ratios around it.
      auto PowerIn = [&](int32_t N, int64_t& O, int64_t& E) {
        if (!GetRegionDefs()->IsLand(N) || C.Get(N)->BlockState != 0) return;
        O += A->Regions.Fetch(N, false)->AIOwnPower;
        E += A->Regions.Fetch(N, false)->AIOppPower;
      };
      auto RatioOf = [&](int64_t O, int64_t E, bool Count) {
        double Ratio = std::max(static_cast<double>(O) / std::max<int64_t>(1, E), 1 - (2.0 * E / 30) / 10);
        const double Free = Ratio;
        if (const TArea* T = A->GetTheaterOfRegion(R); T && T->IsLand()) {
          if (Ratio / 3 > T->LandRatio) Ratio = 3 * T->LandRatio;
          if (Ratio * 3 < T->LandRatio) Ratio = T->LandRatio / 3;
        }
        Bounded += Count && Ratio != Free;
        return std::min(std::max(Ratio, 0.2), 5.0);
      };
      int64_t O = 0, E = 0;
      for (int32_t I = 0; I < Reach.Count(); ++I) PowerIn(Reach.GetInt(I), O, E);
      // A second view of the region finds its reach marked by the first one's walk: only the
      // region's own power counts for it.
      int64_t OwnO = 0, OwnE = 0;
      PowerIn(R, OwnO, OwnE);
      int32_t Views = 0;
      for (const auto& V : A->Regions) {
        if (V->UID != R) continue;
        EXPECT_DOUBLE_EQ(V->AILocalRatio, Views == 0 ? RatioOf(O, E, true) : RatioOf(OwnO, OwnE, false)) << Views;
        EXPECT_EQ(V->AIOwnPower, C.GetAlliedPower(A, R, 0));
        EXPECT_EQ(V->AIOppPower, C.GetEnemyPower(A, R, 0, true, true));
        ++Views;
      }
      Doubled += Views > 1 && C.Get(R)->BlockState == 0 && (O > 0 || E > 0);
    }
    if (Second) A->Regions.Remove(Second);
  }
  EXPECT_GT(Bounded, 0) << "the theater bound took part";
  EXPECT_GT(Valued, 0) << "the values over all factions took part";
  EXPECT_GT(Doubled, 0) << "a second view took part";
}

// The two values of a land region read together against the region values read one by one:
// random victory points, closed and blocked regions, capitals and objectives of both factions,
// for each faction and none, with and without the marks of the objective regions.
TEST_F(Theaters_, LandRegionValuesMatchTheRegionValues) {
  std::mt19937 Rng(41);
  const TRegionCmns& C = *World->RegionCmns;
  A->Capitals.Add(0, 1);
  B->Capitals.Add(6, 1);
  B->Objectives.Add(3, 4);
  A->Objectives.Add(8, 2);
  int32_t Differ = 0, Closed = 0;  // regions whose two values differ; closed regions with points
  for (int32_t Round = 0; Round < 6; ++Round) {
    for (int32_t R = 0; R < 10; ++R) {
      C.Get(R)->VP = static_cast<int32_t>(Rng() % 8);
      C.Get(R)->BlockState = std::array<int32_t, 4>{0, 0, 1, 2}[Rng() % 4];
    }
    std::vector<char> Marks;
    C.MarkObjectiveRegions(Marks);
    for (const TFaction* F : {static_cast<const TFaction*>(A), static_cast<const TFaction*>(B),
                              static_cast<const TFaction*>(nullptr)})
      for (const std::vector<char>* M : {static_cast<const std::vector<char>*>(nullptr),
                                         static_cast<const std::vector<char>*>(&Marks)})
        for (int32_t R = 0; R < 10; ++R) {
          SCOPED_TRACE("round " + std::to_string(Round) + " region " + std::to_string(R));
          int32_t Own = -1, All = -1;
          LandRegionValues(C, F, R, M, Own, All);
          EXPECT_EQ(Own, C.GetRegionValue(F, R, false, M));
          EXPECT_EQ(All, C.GetRegionValue(F, R, true, M));
          Differ += Own != All;
          Closed += C.Get(R)->BlockState == 2 && C.Get(R)->VP > 0;
        }
  }
  EXPECT_GT(Differ, 0);
  EXPECT_GT(Closed, 0);
}

// The power queries with relations read once per asking faction against the plain queries
// that read the pair's relation per stack: twenty factions with random relations (enemy, ally,
// neutral, none set) and sides, random land and naval stacks, some entrenched, under both the
// relation and the side rule, with and without the fog of war; and the land views' power the
// set-up leaves, against the plain queries.
TEST_F(Theaters_, RememberedRelationsGiveThePlainPowers) {
  std::mt19937 Rng(31);
  std::vector<TFaction*> Fs = {A, B};
  while (Fs.size() < 20) Fs.push_back(AddFaction(static_cast<int32_t>(Fs.size() % 3)));
  TWorld& W = *World;
  for (TFaction* F : Fs)
    if (W.Relations.Keys.IndexOf(F->UID) < 0) W.Relations.AddColumn(F->UID, RelationUnset);
  const std::array<int32_t, 4> Values = {-60, 0, 60, RelationUnset};
  for (TFaction* F : Fs) {
    F->IntLine[ilSide] = static_cast<int32_t>(Rng() % 3);
    for (TFaction* O : Fs)
      if (F != O) W.Relations.SetValueByKeys(Values[Rng() % 4], F->UID, O->UID);
  }
  // A and B stay enemies, so that the set-up's views meet both kinds of stack.
  W.Relations.SetValueByKeys(-60, A->UID, B->UID);
  const std::array<int32_t, 4> Defs = {udBrigade, udDivision, udHQ, udSquadron};
  for (int32_t S = 0; S < 60; ++S) {
    TGroup* G = AddStack(Fs[Rng() % Fs.size()], static_cast<int32_t>(Rng() % 10), "S",
                         {Defs[Rng() % 4], Defs[Rng() % 4]});
    G->Entrenchment = static_cast<int32_t>(Rng() % 4);
  }
  Refresh();
  const TRegionCmns& C = *W.RegionCmns;
  int32_t Enemies = 0, Allies = 0;
  for (const bool Sides : {false, true})
    for (const bool Fog : {false, true}) {
      TKeep<bool> KeepSides(rulSimpleLoyalty, Sides);
      TKeep<bool> KeepFog(FoWActivated, Fog);
      for (TFaction* F : Fs) {
        TRelationMemo Relations(*F);
        for (int32_t R = 0; R < 10; ++R)
          for (const int32_t Kind : {0, 2}) {
            SCOPED_TRACE("sides " + std::to_string(Sides) + " fog " + std::to_string(Fog) + " faction " +
                         std::to_string(F->UID) + " region " + std::to_string(R) + " kind " + std::to_string(Kind));
            for (const bool Seen : {false, true})
              for (const bool Scaled : {false, true}) {
                const int32_t E = C.GetEnemyPower(F, R, Kind, Seen, Scaled);
                ASSERT_EQ(C.GetEnemyPower(F, R, Kind, Seen, Scaled, Relations), E);
                Enemies += E > 0;
              }
            const int32_t P = C.GetAlliedPower(F, R, Kind);
            ASSERT_EQ(C.GetAlliedPower(R, Kind, Relations), P);
            Allies += P > 0;
          }
      }
      Init(A);
      for (int32_t R = 0; R < 10; ++R) {
        const TRegion* V = A->Regions.Fetch(R, false);
        EXPECT_EQ(V->AIOwnPower, C.GetAlliedPower(A, R, 0)) << R;
        EXPECT_EQ(V->AIOppPower, C.GetEnemyPower(A, R, 0, true, true)) << R;
      }
    }
  EXPECT_GT(Enemies, 0);
  EXPECT_GT(Allies, 0);
}
