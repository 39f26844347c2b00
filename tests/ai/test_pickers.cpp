// The region picker on the sample map: contradictory criteria, ties, exclusions and the trim
// before travel times are asked for.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "ai/UAIPickers.h"
#include "core/UGlobProcCalendar.h"
#include "core/USettings.h"
#include "database/URegionDefs.h"
#include "database/UTerrainDef.h"
#include "database/UUnitDef.h"
#include "forces/UGroup.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "tests/ai/ai_fixture.h"
#include "tests/ai/ai_stacks.h"

namespace {

using aitest::TAITest;
using namespace aipick;

class PickerTest : public TAITest {
protected:
  void SetUp() override {
    TAITest::SetUp();
    Bor = Faction("BOR");
    ASSERT_TRUE(Bor);
    Engine = std::make_unique<TAIEngine>(*Host);
    for (int32_t R = 0; R < GetRegionDefs()->Count(); ++R)
      if (GetRegionDefs()->IsLand(R)) Land.AddInt(R);
    ASSERT_GT(Land.Count(), 8);
    OldExtend = AIExtendTime;
  }
  void TearDown() override {
    AIExtendTime = OldExtend;
    Engine.reset();
    TAITest::TearDown();
  }
  TIntList Of(std::initializer_list<int32_t> L) {
    TIntList R;
    for (int32_t X : L) R.AddInt(X);
    return R;
  }
  int32_t Picked(const TIntList& L, TGroup* G, int32_t Criteria, const TIntList* Exclude = nullptr) {
    TRegion* R = Engine->PickRegion(*Bor, L, G, Criteria, Exclude);
    return R ? R->UID : -1;
  }
  TFaction* Bor = nullptr;
  std::unique_ptr<TAIEngine> Engine;
  TIntList Land;
  bool OldExtend = false;
};

TEST_F(PickerTest, ContradictoryOrMissingCriteriaGiveNothingWithALine) {
  struct TCase {
    int32_t Criteria;
    const char* Line;
  };
  for (const TCase& C : {TCase{rpcAddAllLand | rpcSupply | rpcNeed, "Pick Region, can't combine rpcAddAllLand & rpcSupply"},
                         TCase{rpcAddAllWater | rpcOwnHarbor, "Pick Region, can't combine rpcAddAllWater & rpcOwnHarbor"},
                         TCase{rpcAddAllWater | rpcOppHarbor, "Pick Region, can't combine rpcAddAllWater & rpcOppHarbor"},
                         TCase{rpcNeed | rpcThreat, "Pick Region, Need a selection criteria"}}) {
    EXPECT_EQ(Picked(Land, nullptr, C.Criteria), -1) << C.Line;
    EXPECT_EQ(Count(AILogText(), C.Line), 1);
  }
}

TEST_F(PickerTest, EqualWeightsGoToTheHigherUIDAndExcludedRegionsNeverWin) {
  const int32_t A = Land.GetInt(0), B = Land.GetInt(1), C = Land.GetInt(2);
  EXPECT_EQ(Picked(Of({A, B}), nullptr, rpcAddAllLand), B);
  EXPECT_EQ(Picked(Of({B, A}), nullptr, rpcAddAllLand), B);
  TIntList Ex = Of({B});
  EXPECT_EQ(Picked(Of({A, B}), nullptr, rpcAddAllLand, &Ex), A);
  // A region without threat keeps its weight under rpcThreat; need decides when set.
  for (int32_t R : {A, B, C}) {
    Bor->Regions.Fetch(R, true)->AIThreat = 0;
    Bor->Regions.Fetch(R, true)->AINeed = 0;
  }
  Bor->Regions.Fetch(A, true)->AINeed = 400;
  Bor->Regions.Fetch(B, true)->AINeed = 100;
  EXPECT_EQ(Picked(Of({A, B, C}), nullptr, rpcAddAllLand | rpcThreat), C);
  EXPECT_EQ(Picked(Of({A, B, C}), nullptr, rpcAddAllLand | rpcNeed), A);
  // Water regions are no land candidates: only water left gives nothing.
  int32_t Sea = -1;
  for (int32_t R = 0; R < GetRegionDefs()->Count() && Sea < 0; ++R)
    if (!GetRegionDefs()->IsLand(R)) Sea = R;
  ASSERT_GE(Sea, 0);
  EXPECT_EQ(Picked(Of({Sea}), nullptr, rpcAddAllLand), -1);
  EXPECT_EQ(Picked(Of({Sea, A}), nullptr, rpcAddAllWater), Sea);
}

// A list's lines are read as GetInt reads them, whatever their spelling: with leading zeros,
// a sign, blanks or in hexadecimal a line names the same region as its plain form, and each
// region of the list, made the one of highest need, is the pick.
TEST_F(PickerTest, LinesInAnySpellingNameTheirRegions) {
  const int32_t A = Land.GetInt(1), B = Land.GetInt(2), C = Land.GetInt(Land.Count() - 1);
  auto Hex = [](int32_t V) {
    char Buf[16];
    std::snprintf(Buf, sizeof Buf, "$%X", static_cast<unsigned>(V));
    return std::string(Buf);
  };
  struct TSpelling {
    const char* Name;
    std::function<std::string(int32_t)> Spell;
  };
  const TSpelling Spellings[] = {
      {"plain", [](int32_t V) { return std::to_string(V); }},
      {"zeros", [](int32_t V) { return "000" + std::to_string(V); }},
      {"plus", [](int32_t V) { return "+" + std::to_string(V); }},
      {"blank", [](int32_t V) { return " " + std::to_string(V); }},
      {"hex", Hex},
  };
  for (const TSpelling& S : Spellings)
    for (const int32_t Top : {A, B, C}) {
      TIntList L;
      for (const int32_t R : {A, B, C}) {
        L.Add(S.Spell(R));
        Bor->Regions.Fetch(R, true)->AINeed = R == Top ? 900 : 100;
      }
      EXPECT_EQ(Picked(L, nullptr, rpcAddAllLand | rpcNeed), Top) << S.Name;
    }
  // Ten characters or more, leading zeros included, still name the region.
  TIntList Long;
  Long.Add("0000000000" + std::to_string(A));
  EXPECT_EQ(Picked(Long, nullptr, rpcAddAllLand), A);
}

TEST_F(PickerTest, TravelCostsOnlyTheBestSixSoANearerSeventhDropsOut) {
  TGroup* G = nullptr;
  for (const auto& P : Bor->Groups)
    if (P->GetKind() == 0 && P->Count() > 0) G = P.get();
  ASSERT_TRUE(G);
  const int32_t Home = G->StartSubSpace;
  // The six farthest reachable land regions, of high need, and the group's own region (no
  // travel at all) of a fifth of their weight.
  std::vector<std::pair<int32_t, int32_t>> Far;
  for (int32_t I = 0; I < Land.Count(); ++I) {
    const int32_t R = Land.GetInt(I);
    const int32_t C = Engine->GetPathCost(*G, R, true, false, false);
    if (R != Home && C < 3000) Far.push_back({C, R});
  }
  ASSERT_GE(Far.size(), 6u);
  std::sort(Far.rbegin(), Far.rend());
  TIntList L;
  double Best = 0;
  for (size_t I = 0; I < 6; ++I) {
    L.AddInt(Far[I].second);
    Bor->Regions.Fetch(Far[I].second, true)->AINeed = 10000;
    double V = 100;
    Engine->ApplyTravelDecay(Far[I].first, 50, V);
    Best = std::max(Best, std::trunc(V));
  }
  L.AddInt(Home);
  Bor->Regions.Fetch(Home, true)->AINeed = 400;
  AIExtendTime = false;
  const int32_t Six = Picked(L, G, rpcAddAllLand | rpcNeed | rpcTravel);
  EXPECT_NE(Six, Home) << "the seventh is dropped before its travel is costed";
  EXPECT_TRUE(L.Contains(Six, false));
  // With eight costed the own region is in, and wins once travel has worn the others below it.
  AIExtendTime = true;
  const int32_t Eight = Picked(L, G, rpcAddAllLand | rpcNeed | rpcTravel);
  if (Best < 20) {
    EXPECT_EQ(Eight, Home);
  } else {
    EXPECT_TRUE(L.Contains(Eight, false));
  }
  // Only unreachable regions: every weight 0, nothing picked.
  TIntList Sea;
  for (int32_t R = 0; R < GetRegionDefs()->Count() && Sea.Count() < 3; ++R)
    if (!GetRegionDefs()->IsLand(R) && Engine->GetPathCost(*G, R, true, false, false) >= 3000) Sea.AddInt(R);
  ASSERT_GT(Sea.Count(), 0);
  EXPECT_EQ(Picked(Sea, G, rpcAddAllWater | rpcTravel), -1);
}

}  // namespace

namespace {

// A pick over the regions in range must be the pick over the map's own range list, drawn the
// same: the water moves draw from the shared generator region by region, in the list's order.
TEST_F(PickerTest, InRangeMatchesThePickOverTheMapsRangeList) {
  TGroup* G = nullptr;
  for (const auto& P : Bor->Groups)
    if (P->GetKind() == 0 && P->Count() > 0) G = P.get();
  ASSERT_TRUE(G);
  const TRegionDefs* Map = GetRegionDefs();
  // A fleet too: only a group that can enter the waters beside a region moves the pick there,
  // drawing as many times as it takes, so the order the regions come in shows in the draws.
  int32_t Frigates = -1, Sea = -1;
  for (int32_t I = 0; I < ListUnitDefs->Count(); ++I)
    if (ListUnitDefs->Get(I)->Name == "Republican Frigates") Frigates = I;
  for (int32_t R = 0; R < Map->Count() && Sea < 0; ++R)
    if (!Map->IsLand(R)) Sea = R;
  ASSERT_TRUE(Frigates >= 0 && Sea >= 0);
  TGroup* Fleet = aitest::MakeUnitStack(*Bor, Sea, {{Frigates}, {Frigates}}, {-1, "Fleet", "Fleet", false, updMove});
  ASSERT_TRUE(Fleet && Fleet->GetKind() != 0);
  // Values full of ties: a few levels spread over the map.
  for (int32_t R = 0; R < Map->Count(); ++R) {
    TRegion* V = Bor->Regions.Fetch(R, true);
    V->AINeed = (R * 7) % 3 * 100;
    V->AIThreat = (R * 5) % 4 * 50;
    V->AISelfVal = (R * 3) % 2 * 400;
  }
  const int32_t Kinds[] = {rpcAddAllLand | rpcNeed,          rpcAddAllWater | rpcThreat,
                           rpcAddAllLand | rpcSafety,        rpcAddAllLand | rpcToWater | rpcSelfVal,
                           rpcAddAllLand | rpcNeed | rpcTravel, rpcAddAllWater | rpcTravel};
  TIntList Ex;
  int32_t Picks = 0, WaterPicks = 0;
  for (TGroup* const Group : {G, Fleet})
    for (int32_t Center = 0; Center < Map->Count(); Center += 3)
      for (const int32_t Range : {0, 1, 2, 4})
        for (const int32_t Criteria : Kinds) {
          Ex.Clear();
          if (Center % 2) Ex.AddInt(Center + 1);
          const TIntList* Exclude = Center % 2 ? &Ex : nullptr;
          const uint32_t Seed = RandSeed;
          TRegion* A = Engine->PickRegionInRange(*Bor, Center, Range, Group, Criteria, Exclude);
          const uint32_t After = RandSeed;
          RandSeed = Seed;
          TIntList L;
          Map->GetRegionsInRange(Center, L, Range, true, nullptr);
          TRegion* B = Engine->PickRegion(*Bor, L, Group, Criteria, Exclude);
          ASSERT_EQ(A, B) << "centre " << Center << " range " << Range << " criteria " << Criteria;
          ASSERT_EQ(After, RandSeed) << "centre " << Center << " range " << Range << " criteria " << Criteria;
          Picks += A ? 1 : 0;
          WaterPicks += A && Group == Fleet && (Criteria & rpcToWater) ? 1 : 0;
        }
  EXPECT_GT(Picks, 0);
  EXPECT_GT(WaterPicks, 0);
}

}  // namespace

namespace {

// The region picker's weighing read the plain way: every land candidate 100 (or, for enemy
// harbours, every region with one at its value), rescaled, then each weighting set, in the
// picker's order, followed by weight x 100 div the largest (1 when 0); the highest weight wins,
// the higher UID on ties, nothing at 0.
int32_t PlainPick(TFaction& F, const TIntList& L, int32_t Criteria) {
  std::vector<std::pair<int32_t, int64_t>> C;
  for (int32_t I = 0; I < L.Count(); ++I) {
    const int32_t R = L.GetInt(I);
    if (Criteria & rpcOppHarbor) {
      if (const int32_t H = F.Regions.Fetch(R, true)->AIOppHarbor; H > 0) C.push_back({R, H});
    } else if (GetRegionDefs()->IsLand(R) != ((Criteria & rpcAddAllWater) != 0)) {
      C.push_back({R, 100});
    }
  }
  auto Rescale = [&] {
    int64_t Max = 0;
    for (const auto& X : C) Max = std::max(Max, X.second);
    if (Max == 0) Max = 1;
    for (auto& X : C) X.second = X.second * 100 / Max;
  };
  auto Root = [](int64_t V) { return static_cast<int64_t>(std::nearbyint(std::sqrt(static_cast<double>(V)))); };
  Rescale();
  auto Weigh = [&](int32_t Bit, int32_t TRegion::*Value, bool Safety) {
    if (!(Criteria & Bit)) return;
    for (auto& X : C) {
      const int32_t V = F.Regions.Fetch(X.first, true)->*Value;
      if (Safety)
        X.second = V >= 1 ? static_cast<int64_t>(std::nearbyint(X.second * 1000.0 / std::sqrt(static_cast<double>(V))))
                          : X.second * 1000;
      else if (V > 0)
        X.second *= Root(V);
    }
    Rescale();
  };
  Weigh(rpcThreat, &TRegion::AIThreat, false);
  Weigh(rpcSafety, &TRegion::AIThreat, true);
  Weigh(rpcNeed, &TRegion::AINeed, false);
  Weigh(rpcSelfVal, &TRegion::AISelfVal, false);
  Weigh(rpcOwnerVal, &TRegion::AIOwnVal, false);
  Weigh(rpcOwnPower, &TRegion::AIOwnPower, false);
  const std::pair<int32_t, int64_t>* Best = nullptr;
  for (const auto& X : C)
    if (!Best || X.second > Best->second || (X.second == Best->second && X.first > Best->first)) Best = &X;
  return Best && Best->second > 0 ? Best->first : -1;
}

// Random lists of land and water with values that tie, round away and run to millions (so
// that a weighting can leave every weight below 100), their terrains overridden at random
// (land made water and water land): the picks are those of the plain reading.
TEST_F(PickerTest, WeighingPicksAsThePlainReadingOverRandomLists) {
  const TRegionDefs* Map = GetRegionDefs();
  uint32_t Seed = 12345;
  auto Next = [&Seed](uint32_t N) {
    Seed = Seed * 1103515245u + 12345u;
    return (Seed >> 8) % N;
  };
  const int32_t Scales[] = {0, 3, 100, 10000, 5000000};
  const int32_t Kinds[] = {rpcAddAllLand,
                           rpcAddAllLand | rpcThreat,
                           rpcAddAllLand | rpcSafety,
                           rpcAddAllLand | rpcSafety | rpcNeed,
                           rpcAddAllLand | rpcNeed | rpcSelfVal | rpcOwnerVal,
                           rpcAddAllLand | rpcThreat | rpcOwnPower | rpcSafety,
                           rpcOppHarbor,
                           rpcOppHarbor | rpcNeed,
                           rpcOppHarbor | rpcSafety | rpcSelfVal,
                           rpcAddAllWater,
                           rpcAddAllWater | rpcThreat | rpcNeed};
  const int32_t Terrains = TerrainDefs->Count();
  int32_t Picks = 0;
  for (int32_t Round = 0; Round < 300; ++Round) {
    const int32_t Scale = Scales[Next(std::size(Scales))];
    TIntList L;
    const int32_t N = 1 + static_cast<int32_t>(Next(30));
    for (int32_t I = 0; I < N; ++I) {
      const int32_t R = static_cast<int32_t>(Next(static_cast<uint32_t>(Map->Count())));
      L.AddInt(R);
      std::vector<int32_t>& Overrides = GameSim->RegionCmns->Get(R)->DynTerrains;
      const int32_t T = static_cast<int32_t>(Next(static_cast<uint32_t>(Terrains)));
      switch (Next(4)) {
        case 0: Overrides.clear(); break;
        case 1: Overrides = {T}; break;
        case 2: Overrides = {T, -1}; break;
        default: Overrides = {-1}; break;
      }
      TRegion* V = Bor->Regions.Fetch(R, true);
      for (int32_t TRegion::*Value : {&TRegion::AIThreat, &TRegion::AINeed, &TRegion::AISelfVal, &TRegion::AIOwnVal,
                                      &TRegion::AIOwnPower, &TRegion::AIOppHarbor})
        V->*Value = Scale == 0 ? 0 : static_cast<int32_t>(Next(4)) * Scale + static_cast<int32_t>(Next(3));
    }
    for (const int32_t Criteria : Kinds) {
      const int32_t Expected = PlainPick(*Bor, L, Criteria);
      ASSERT_EQ(Picked(L, nullptr, Criteria), Expected) << "round " << Round << " criteria " << Criteria;
      Picks += Expected >= 0;
    }
  }
  EXPECT_GT(Picks, 1000);
  for (int32_t R = 0; R < GameSim->RegionCmns->Count(); ++R) GameSim->RegionCmns->Get(R)->DynTerrains.clear();

  // Safety leaves 40 and 60 (a largest below 100, made 66 and 100); need then weighs 3 and 2:
  // 198 against 200, where the weights as safety left them would tie at 120 and give the
  // higher UID.
  const int32_t Low = Land.GetInt(0), High = Land.GetInt(1);
  ASSERT_LT(Low, High);
  TRegion* A = Bor->Regions.Fetch(High, true);
  TRegion* B = Bor->Regions.Fetch(Low, true);
  A->AIThreat = 2500 * 2500;
  B->AIThreat = 1667 * 1667;
  A->AINeed = 9;
  B->AINeed = 4;
  EXPECT_EQ(Picked(Of({Low, High}), nullptr, rpcAddAllLand | rpcSafety | rpcNeed), Low);
  EXPECT_EQ(PlainPick(*Bor, Of({Low, High}), rpcAddAllLand | rpcSafety | rpcNeed), Low);
}

}  // namespace

namespace {

// Keeping the best few in one pass keeps what a full sort puts first, in its order: random
// candidates with many ties in weight, repeated regions (alike entries), every trim size from
// none to more than there are.
TEST(KeepBestTest, KeepsWhatAFullSortPutsFirst) {
  using TEntry = std::pair<int32_t, int64_t>;
  auto Better = [](const TEntry& A, const TEntry& B) {
    return A.second != B.second ? A.second > B.second : A.first > B.first;
  };
  uint32_t Seed = 777;
  auto Next = [&Seed](uint32_t N) {
    Seed = Seed * 1103515245u + 12345u;
    return (Seed >> 8) % N;
  };
  for (int32_t Round = 0; Round < 2000; ++Round) {
    std::vector<TEntry> C(Next(40));
    const uint32_t Spread = 1 + Next(Round % 2 ? 5 : 1000);
    for (TEntry& E : C) E = {static_cast<int32_t>(Next(30)), static_cast<int64_t>(Next(Spread))};
    for (const size_t Keep : {size_t{0}, size_t{1}, size_t{2}, size_t{6}, size_t{8}, C.size(), C.size() + 3}) {
      std::vector<TEntry> Sorted = C, Kept = C;
      std::stable_sort(Sorted.begin(), Sorted.end(), Better);
      Sorted.resize(std::min(Keep, Sorted.size()));
      aipick::KeepBest(Kept, Keep, Better);
      ASSERT_EQ(Kept, Sorted) << "round " << Round << " keep " << Keep;
    }
  }
}

// The rescale's quotient by multiplication is the division's for every 32-bit dividend and
// divisor: the edges of both ranges, divisors just beside powers of two, and random pairs.
TEST(PickerArithmeticTest, DivideByGivesTheQuotientOfTheDivision) {
  uint64_t Seed = 99;
  auto Next = [&Seed] {
    Seed = Seed * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>(Seed >> 32);
  };
  std::vector<uint32_t> Divisors = {1, 2, 3, 5, 7, 10, 99, 100, 101, 641, 6700417, UINT32_MAX / 100, 0x7fffffffu,
                                    0x80000000u, 0x80000001u, UINT32_MAX - 1, UINT32_MAX};
  for (int32_t B = 1; B < 32; ++B)
    for (const int32_t Off : {-1, 0, 1}) Divisors.push_back((1u << B) + static_cast<uint32_t>(Off));
  for (int32_t I = 0; I < 300; ++I) Divisors.push_back(std::max(1u, Next() >> (Next() % 32)));
  for (const uint32_t D : Divisors) {
    const aipick::TDivideBy Div(D);
    std::vector<uint32_t> Dividends = {0, 1, D - 1, D, D + 1, 2 * D - 1, 2 * D, UINT32_MAX - 1, UINT32_MAX,
                                       UINT32_MAX - UINT32_MAX % D, UINT32_MAX - UINT32_MAX % D - 1};
    for (int32_t I = 0; I < 200; ++I) Dividends.push_back(Next() >> (Next() % 32));
    for (int32_t I = 0; I < 20; ++I)
      Dividends.push_back(D * static_cast<uint32_t>(Next() % (uint64_t{UINT32_MAX} / D + 1)));
    for (const uint32_t N : Dividends) ASSERT_EQ(Div(N), N / D) << N << " / " << D;
  }
}

// A list whose lines are not in the form AddInt writes (signs, blanks, leading zeros, hex) picks
// as the list of the values GetInt reads from them.
TEST_F(PickerTest, ListLinesInAnyIntegerFormPickAsTheirValues) {
  const int32_t A = Land.GetInt(0), B = Land.GetInt(1), C = Land.GetInt(2);
  for (int32_t R : {A, B, C}) Bor->Regions.Fetch(R, true)->AINeed = 0;
  Bor->Regions.Fetch(A, true)->AINeed = 900;
  Bor->Regions.Fetch(B, true)->AINeed = 400;
  auto Hex = [](int32_t V) {
    char Buf[16];
    std::snprintf(Buf, sizeof Buf, "$%X", static_cast<unsigned>(V));
    return std::string(Buf);
  };
  const std::vector<std::vector<std::string>> Cases = {
      {"+" + std::to_string(A), std::to_string(B)},
      {" " + std::to_string(B), "00" + std::to_string(A)},
      {Hex(A), std::to_string(C)},
      {std::to_string(C), " " + std::to_string(B)},
  };
  for (const auto& Lines : Cases) {
    TIntList Text, Values;
    for (const std::string& S : Lines) Text.Add(S);
    for (int32_t I = 0; I < Text.Count(); ++I) Values.AddInt(Text.GetInt(I));
    for (const int32_t Criteria : {rpcAddAllLand, rpcAddAllLand | rpcNeed})
      EXPECT_EQ(Picked(Text, nullptr, Criteria), Picked(Values, nullptr, Criteria)) << Lines[0] << " " << Lines[1];
  }
  // A line no integer can be read from is refused as GetInt refuses it.
  TIntList Bad;
  Bad.Add(std::to_string(A));
  Bad.Add("north");
  EXPECT_ANY_THROW(Picked(Bad, nullptr, rpcAddAllLand));
}

}  // namespace

namespace {

// The travel costs of one pick share one reading of the terrain, but a terrain changed between
// two picks is read anew: a candidate made sea after the first pick is out of a land stack's
// reach in the second. The candidates are enemy harbours, so that only travel reads terrain.
TEST_F(PickerTest, ATerrainChangedBetweenPicksIsReadAnewByTheirTravel) {
  TGroup* G = nullptr;
  for (const auto& P : Bor->Groups)
    if (P->GetKind() == 0 && P->Count() > 0) G = P.get();
  ASSERT_TRUE(G);
  TRegionDefs* Map = GetRegionDefs();
  int32_t SeaTerrain = -1;
  for (int32_t R = 0; R < Map->Count() && SeaTerrain < 0; ++R)
    if (!Map->IsLand(R)) SeaTerrain = Map->Get(R)->GetTerrainType();
  ASSERT_GE(SeaTerrain, 0);
  // Land regions the stack reaches, each an enemy harbour of the same value.
  TIntList L;
  for (int32_t I = 0; I < Land.Count() && L.Count() < 5; ++I) {
    const int32_t R = Land.GetInt(I);
    if (R != G->StartSubSpace && Engine->GetPathCost(*G, R, true, false, false) < 3000) L.AddInt(R);
  }
  ASSERT_GE(L.Count(), 2);
  for (int32_t I = 0; I < L.Count(); ++I) Bor->Regions.Fetch(L.GetInt(I), true)->AIOppHarbor = 100;
  auto Fresh = [&] {
    G->PathCosts.Clear();
    Engine->PathCache.Clear();
  };
  Fresh();
  const int32_t First = Picked(L, G, rpcOppHarbor | rpcTravel);
  ASSERT_TRUE(L.Contains(First, false));
  TRegionDef* Def = Map->Get(First);
  const int32_t Was = Def->GetTerrainType();
  Def->SetTerrainType(SeaTerrain);
  ASSERT_FALSE(Map->IsLand(First));
  Fresh();
  const int32_t Second = Picked(L, G, rpcOppHarbor | rpcTravel);
  Def->SetTerrainType(Was);
  EXPECT_NE(Second, First);
  EXPECT_TRUE(L.Contains(Second, false));
  Fresh();
}

}  // namespace
