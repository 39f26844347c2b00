// Fleets reshaped at the start of a computer faction's naval work, fleets called to harbours
// and the box pickers of the fleet operations, on Calmaria's harbours of the sample game.
#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "ai/UAIHelpers.h"
#include "core/USettings.h"
#include "database/UArea.h"
#include "database/URegionDefs.h"
#include "forces/UGroup.h"
#include "forces/UUnit.h"
#include "regions/URegion.h"
#include "tests/ai/fleets_fixture.h"

namespace {

using aitest::TFleetsTest;

class FleetCompositionTest : public TFleetsTest {
protected:
  void SetUp() override {
    TFleetsTest::SetUp();
    // No theater core by default: only the harbour passes run.
    for (int32_t I = 0; I < Cal->AITheaters.Count(); ++I) Cal->AITheaters.Get(I)->CoreRegions.Clear();
  }
};

TEST_F(FleetCompositionTest, AHarbourMergesItsFleetsAndSetsTheRiverineShipsApart) {
  // Beside river water only: the coastal merchant and the all-water frigates go riverine, the
  // ocean transports stay.
  TGroup* A = Stack(RiverHarbour, {Transports}, 100, "A");
  TGroup* B = Stack(RiverHarbour, {Merchants, Frigates}, 100, "B");
  const int32_t AUID = A->UID, BUID = B->UID;
  ASSERT_TRUE(Engine->ManageFleetsComposition(*Cal)) << AllLog();
  // B stands last in the region's list: it absorbs A.
  EXPECT_EQ(Lines("_MFC_ Merging " + std::to_string(AUID)), 1) << AILogText();
  EXPECT_EQ(Cal->GetGroupByUID(AUID, true), nullptr);
  const auto Fleets = FleetsIn(RiverHarbour);
  ASSERT_EQ(Fleets.size(), 2u);
  TGroup* Ocean = Cal->GetGroupByUID(BUID, true);
  ASSERT_TRUE(Ocean);
  ASSERT_EQ(Ocean->Count(), 1);
  EXPECT_EQ(Ocean->Get(0)->GetMoveType(), 7);
  TGroup* River = Fleets[0] == Ocean ? Fleets[1] : Fleets[0];
  EXPECT_EQ(River->Count(), 2);
  EXPECT_TRUE(River->HasNoOceanShips());
  EXPECT_EQ(Lines("_MFC_ New Fleet managed Ocean-going: " + std::to_string(BUID)), 1) << AILogText();
  EXPECT_EQ(Lines("Ended ManageFleetsComposition"), 1);
}

// A land stack carried at sea, bound for the coast, stays with its carrier: its move is
// stopped and the link between them cleared. An unlinked land stack at sea is left as it is.
TEST_F(FleetCompositionTest, ALandStackCarriedAtSeaStaysWithItsCarrier) {
  const int32_t Line = aitest::LineUnitDef(*Cal);
  ASSERT_GE(Line, 0);
  TIntList Waters;
  GetRegionDefs()->GetAdjWaterRegionsList(CoastHarbour, &Waters, false);
  ASSERT_GT(Waters.Count(), 0);
  const int32_t Sea = Waters.GetInt(0);
  auto Link = [](TGroup& Carried, TGroup& Carrier, int32_t To) {
    Carried.LinkedGroupUID = Carrier.UID;
    Carrier.LinkedGroupUID = Carried.UID;
    Carried.Editing = 1;
    Carried.SetEndSubSpace(To);
    Carried.Editing = 0;
  };
  TGroup* Fleet = Stack(Sea, {Transports}, 100, "Carrier");
  TGroup* Carried = Stack(Sea, {Line}, 100, "Carried");
  TGroup* Alone = Stack(Sea, {Line}, 100, "Alone");
  ASSERT_TRUE(Fleet && Carried && Alone);
  Link(*Carried, *Fleet, CoastHarbour);
  ASSERT_EQ(Carried->GetLinkState(), 5);
  const int32_t AloneEnd = Alone->EndSubSpace, AloneUID = Alone->UID;
  const int32_t Pair[] = {Fleet->UID, Carried->UID};
  ASSERT_TRUE(Engine->ManageFleetsComposition(*Cal)) << AllLog();
  // Unlinked, whether the two are joined into one stack or not.
  int32_t Left = 0;
  for (const int32_t UID : Pair)
    if (TGroup* G = Cal->GetGroupByUID(UID, true)) {
      ++Left;
      EXPECT_EQ(G->LinkedGroupUID, -1) << G->GetName();
      EXPECT_NE(G->GetLinkState(), 5) << G->GetName();
    }
  EXPECT_GE(Left, 1);
  TGroup* Still = Cal->GetGroupByUID(AloneUID, true);
  ASSERT_TRUE(Still);
  EXPECT_EQ(Still->LinkedGroupUID, -1);
  EXPECT_EQ(Still->EndSubSpace, AloneEnd);
}

TEST_F(FleetCompositionTest, HomogeneousSmallAndDamagedFleetsAreLeftWhole) {
  // Coastal water only beside the home harbour: frigates and transports form a homogeneous
  // fleet; a fleet at condition 33 is not merged; a lone ship is never split.
  TGroup* Whole = Stack(CoastHarbour, {Frigates, Transports}, 100, "Whole");
  TGroup* Damaged = Stack(CoastHarbour, {Merchants}, 33, "Damaged");
  ASSERT_TRUE(Engine->ManageFleetsComposition(*Cal)) << AllLog();
  const std::string Log = AILogText();
  EXPECT_EQ(Count(Log, "Merging " + std::to_string(Damaged->UID)), 0) << Log;
  EXPECT_EQ(Count(Log, "into " + std::to_string(Whole->UID)), 0) << Log;
  EXPECT_EQ(Lines("_MFC_ Fleet is homogeneous: " + std::to_string(Whole->UID)), 1) << AILogText();
  EXPECT_EQ(Whole->Count(), 2);
  EXPECT_EQ(Damaged->Count(), 1);
  EXPECT_EQ(FleetsIn(CoastHarbour).size(), 2u);
  // Without a theater no later pass touches them either.
  EXPECT_EQ(Lines("Fleet created"), 0);
}

TEST_F(FleetCompositionTest, ADamagedShipLeavesItsFleetWhereTheRegionHasATheater) {
  TArea* T = TheaterHolding(CoastHarbour);
  ASSERT_TRUE(T);
  // Weak at sea: only the damaged-ship pass (which a harbour allows) runs.
  T->NavCoreRatio = 0.5;
  Cal->Regions.Fetch(CoastHarbour, true)->AINavalControl = 0;
  TGroup* Mixed = Stack(CoastHarbour, {Transports}, 100, "Mixed");
  TUnit* Hurt = Mixed->CreateUnit(Frigates, -2, "Hurt", 4);
  ASSERT_TRUE(Hurt);
  Hurt->FillFromUnitDef(-1, 33, 100, 0);
  Mixed->Update(updMove);
  ASSERT_EQ(Hurt->GetCondition(true), 33);
  TGroup* Lone = Stack(CoastHarbour, {Frigates}, 20, "Lone");
  ASSERT_TRUE(Engine->ManageFleetsComposition(*Cal)) << AllLog();
  EXPECT_EQ(Lines("_MFC_ Damaged Fleet created:"), 1) << AILogText();
  EXPECT_EQ(Mixed->Count(), 1);
  EXPECT_EQ(Hurt->GetGroup() == Mixed, false);
  EXPECT_EQ(Lone->Count(), 1);
}

// Land stacks alone in a core harbour and in a convoy box: no pass touches them or names them,
// and the harbour's naval control, not asked by the pass, gives later the answer the pass would
// have memorised (the readings it rests on change only when the theaters are evaluated again).
TEST_F(FleetCompositionTest, RegionsWithoutAFleetAreLeftAsTheyWere) {
  TArea* T = TheaterHolding(CoastHarbour);
  ASSERT_TRUE(T);
  if (!T->IsCoreRegion(RiverHarbour)) T->CoreRegions.AddInt(RiverHarbour);
  T->NavCoreRatio = 3.0;
  T->OwnPowNav = 500;
  Cal->TheatersChanged();
  Cal->NavalPlanList.Add(RiverHarbour, 1);
  const int32_t Line = aitest::LineUnitDef(*Cal);
  ASSERT_GE(Line, 0);
  TGroup* Coast = Stack(CoastHarbour, {Line, Line}, 100, "Coast");
  TGroup* Box = Stack(RiverHarbour, {Line}, 20, "Box");
  ASSERT_TRUE(Coast && Box);
  TRegion* Port = Cal->Regions.Fetch(CoastHarbour, true);
  const bool Expected = Engine->HasNavalControl(*Cal, *Port, 120);
  for (const int32_t R : {CoastHarbour, RiverHarbour}) Cal->Regions.Fetch(R, true)->AINavalControl = -1;
  ASSERT_TRUE(Engine->ManageFleetsComposition(*Cal)) << AllLog();
  // The sample game's own fleets elsewhere are reshaped as usual; nothing names these stacks.
  for (const TGroup* G : {Coast, Box}) EXPECT_EQ(Lines(" " + std::to_string(G->UID) + " "), 0) << AILogText();
  EXPECT_EQ(Coast->Count(), 2);
  EXPECT_EQ(Box->Count(), 1);
  EXPECT_TRUE(FleetsIn(CoastHarbour).empty());
  EXPECT_TRUE(FleetsIn(RiverHarbour).empty());
  EXPECT_EQ(Engine->HasNavalControl(*Cal, *Port, 120), Expected);
}

class CallFleetTest : public TFleetsTest {
protected:
  void SetUp() override {
    TFleetsTest::SetUp();
    Theater = TheaterHolding(CoastHarbour);
    ASSERT_TRUE(Theater);
    Theater->LandCoreRatio = 1.0;
    Home = Cal->Regions.Fetch(CoastHarbour, true);
    ASSERT_TRUE(Home->GetHarbor() && Home->GetCity());
    Home->AILocalRatio = 1.0;
    Home->AINavalControl = 1;
    Line = aitest::LineUnitDef(*Cal);
    ASSERT_GE(Line, 0);
  }
  TGroup* LandGroup(int32_t HitsPerc, bool Supplied) {
    TGroup* G = Stack(CoastHarbour, {Line}, HitsPerc, "Caller");
    for (int32_t I = 0; I < G->Count(); ++I) G->Get(I)->Supplied = Supplied ? 1 : 0;
    return G;
  }
  TArea* Theater = nullptr;
  TRegion* Home = nullptr;
  int32_t Line = -1;
};

TEST_F(CallFleetTest, WhoCallsAFleet) {
  // A supplied group in a city calls only in good condition (75 or more); one lacking supply
  // whatever its condition; none where the theater's core is inferior.
  struct TCase {
    const char* Name;
    int32_t Hits;
    bool Supplied;
    double CoreRatio;
    bool Calls;
  };
  const TCase Cases[] = {
      {"supplied in a city, fresh", 100, true, 1.0, true},
      {"supplied in a city, worn", 50, true, 1.0, false},
      {"lacking supply, worn", 40, false, 1.0, true},
      {"an inferior theater core", 100, true, 0.9, false},
  };
  for (const TCase& C : Cases) {
    Theater->LandCoreRatio = C.CoreRatio;
    TGroup* G = LandGroup(C.Hits, C.Supplied);
    ASSERT_EQ(G->GetAvgHealthPerc(false) >= 75, C.Hits == 100) << C.Name;
    Engine->CallFleet(*Cal);
    EXPECT_EQ(G->CallingFleet, C.Calls) << C.Name;
    TGroup* Done = G;
    Cal->KillGroup(Done, false);
  }
}

TEST_F(CallFleetTest, FleetsAndMarkedGroupsAreNeverMarkedAgain) {
  TGroup* Fleet = Stack(CoastHarbour, {Transports});
  TGroup* Caller = LandGroup(100, true);
  Caller->CallingFleet = true;
  ASSERT_TRUE(Engine->CallFleet(*Cal));
  EXPECT_FALSE(Fleet->CallingFleet);
  const std::string Log = AILogText();
  EXPECT_EQ(Count(Log, std::to_string(Caller->UID) + " "), 0) << Log;
  EXPECT_EQ(Count(Log, std::to_string(Fleet->UID) + " "), 0) << Log;
  EXPECT_EQ(Count(Log, "Evaluating CallFleet (_CLF_)"), 1);
  EXPECT_EQ(Count(Log, "Ended CallFleet"), 1);
}

class BoxPickerTest : public TFleetsTest {};

TEST_F(BoxPickerTest, TheBestBoxWinsInListOrderAndTheChanceIsCapped) {
  TRegion* R = nullptr;
  Cal->NavalPlanList.Clear();
  EXPECT_EQ(Engine->PickConvoyTransportBox(*Cal, R), 0);
  EXPECT_EQ(R, nullptr);
  // Boxes outside the map or scoring nothing are passed over; of two equal boxes the first
  // one in the faction's list is chosen, and the chance never exceeds 100.
  Cal->NavalPlanList.Add(9999, 5);
  Cal->NavalPlanList.Add(-3, 5);
  Cal->NavalPlanList.Add(0, 0);
  EXPECT_EQ(Engine->PickConvoyTransportBox(*Cal, R), 0);
  EXPECT_EQ(R, nullptr);
  Cal->NavalPlanList.Add(9, 1);
  Cal->NavalPlanList.Add(1, 1);
  EXPECT_EQ(Engine->PickConvoyTransportBox(*Cal, R), 30);
  ASSERT_TRUE(R);
  EXPECT_EQ(R->UID, 9);
  Cal->NavalPlanList.Add(18, 50);
  EXPECT_EQ(Engine->PickConvoyTransportBox(*Cal, R), 100);
  ASSERT_TRUE(R);
  EXPECT_EQ(R->UID, 18);
}

TEST_F(BoxPickerTest, EnemyBoxesNeedAStrongestEnemy) {
  TRegion* R = nullptr;
  TFaction* Enemy = Cal->StrongestEnemy;
  Cal->StrongestEnemy = nullptr;
  EXPECT_EQ(Engine->PickBlockadePatrolBox(*Cal, R), 0);
  EXPECT_EQ(Engine->PickConvoyHuntBox(*Cal, R), 0);
  EXPECT_EQ(R, nullptr);
  Cal->StrongestEnemy = Enemy;
  // The blockade patrol: 250 per box value, to the power 0.65, a fifth of it.
  TFaction* Bor = Faction("BOR");
  ASSERT_TRUE(Bor);
  Cal->StrongestEnemy = Bor;
  Bor->WatchedSeaRegions.Clear();
  Bor->WatchedSeaRegions.Add(9, 4);
  const int32_t Chance = Engine->PickBlockadePatrolBox(*Cal, R);
  ASSERT_TRUE(R);
  EXPECT_EQ(R->UID, 9);
  EXPECT_EQ(Chance, static_cast<int32_t>(std::nearbyint(std::pow(1000.0 - R->GetFleetsPower(), 0.65) / 5)));
  Cal->StrongestEnemy = Enemy;
}

}  // namespace

class NavalTheatersTest : public TFleetsTest {};

// The naval theaters around every region of the map, held to a plain reading: the sea theaters
// holding in their core the waters a fleet can enter beside it, then its own, each once, in the
// order first met; while the faction's theaters change between the questions.
TEST_F(NavalTheatersTest, TheTheatersAroundEachRegionAreTheSeaTheatersOfItsWatersAndItsOwn) {
  const TRegionDefs* Map = GetRegionDefs();
  ASSERT_TRUE(Map);
  auto Plain = [&](int32_t R) {
    std::vector<TArea*> L;
    TIntList Waters;
    Map->GetAdjWaterRegionsList(R, &Waters, false);
    std::vector<int32_t> Asked;
    for (int32_t I = 0; I < Waters.Count(); ++I) Asked.push_back(Waters.GetInt(I));
    Asked.push_back(R);
    for (const int32_t A : Asked) {
      TArea* T = nullptr;
      for (int32_t K = 0; K < Cal->AITheaters.Count() && !T; ++K)
        if (Cal->AITheaters.Get(K)->IsCoreRegion(A)) T = Cal->AITheaters.Get(K);
      if (T && !T->IsLand() && std::find(L.begin(), L.end(), T) == L.end()) L.push_back(T);
    }
    return L;
  };
  TArea* Sea = nullptr;
  for (int32_t K = 0; K < Cal->AITheaters.Count() && !Sea; ++K)
    if (!Cal->AITheaters.Get(K)->IsLand()) Sea = Cal->AITheaters.Get(K);
  ASSERT_TRUE(Sea) << "the sample faction plays a sea theater";
  int32_t Found = 0;
  std::vector<TArea*> List;
  for (int32_t Round = 0; Round < 2; ++Round) {
    if (Round == 1) {
      // A coast taken into the sea theater's core: asked again, the index follows.
      TIntList Waters;
      Map->GetAdjWaterRegionsList(CoastHarbour, &Waters, false);
      ASSERT_GT(Waters.Count(), 0);
      Sea->CoreRegions.Clear();
      Sea->CoreRegions.AddInt(Waters.GetInt(0));
      Cal->TheatersChanged();
    }
    for (int32_t R = 0; R < Map->Count(); ++R) {
      Engine->GetAdjNavalTheaters(*Cal, R, List);
      ASSERT_EQ(List, Plain(R)) << "region " << R << ", round " << Round;
      Found += static_cast<int32_t>(List.size());
      // The same read through the index a step holds.
      List.assign(3, nullptr);
      Engine->GetAdjNavalTheaters(Cal->TheaterIndex(), R, List);
      ASSERT_EQ(List, Plain(R)) << "region " << R << ", round " << Round << ", the index held";
    }
    // Off the map: none, either way.
    for (const int32_t R : {-1, Map->Count()}) {
      List.assign(1, Sea);
      Engine->GetAdjNavalTheaters(*Cal, R, List);
      EXPECT_TRUE(List.empty()) << R;
      List.assign(1, Sea);
      Engine->GetAdjNavalTheaters(Cal->TheaterIndex(), R, List);
      EXPECT_TRUE(List.empty()) << R;
    }
  }
  EXPECT_GT(Found, 0);
  Engine->GetAdjNavalTheaters(*Cal, CoastHarbour, List);
  EXPECT_NE(std::find(List.begin(), List.end(), Sea), List.end()) << "the harbour's water, now in the sea theater's core";
}

// Naval control around each region of the faction's views, held to a plain reading: the own
// naval power of the sea theaters around it (weighted by the guide's aggression coefficient of
// a theater where it has one) against theirs and the region's own enemy power at sea, asked
// through the faction and through the index a step holds; the first answer stands for the pass.
TEST_F(NavalTheatersTest, NavalControlIsTheBalanceOfTheSeaTheatersAroundTheRegion) {
  const TRegionDefs* Map = GetRegionDefs();
  ASSERT_TRUE(Map);
  std::mt19937 Rng(5);
  for (const auto& T : Cal->AITheaters) {
    T->OwnPowNav = static_cast<int32_t>(Rng() % 400);
    T->OppPowNav = static_cast<int32_t>(Rng() % 400);
    if (Rng() % 2) Cal->AIGuide.AggroCoeffs.SetValue(T->UID, static_cast<int32_t>(Rng() % 200) - 50, false, false);
  }
  auto Plain = [&](TRegion& V, int32_t Percent) {
    std::vector<TArea*> Around;
    TIntList Waters;
    Map->GetAdjWaterRegionsList(V.UID, &Waters, false);
    std::vector<int32_t> Asked;
    for (int32_t I = 0; I < Waters.Count(); ++I) Asked.push_back(Waters.GetInt(I));
    Asked.push_back(V.UID);
    for (const int32_t A : Asked) {
      TArea* T = nullptr;
      for (int32_t K = 0; K < Cal->AITheaters.Count() && !T; ++K)
        if (Cal->AITheaters.Get(K)->IsCoreRegion(A)) T = Cal->AITheaters.Get(K);
      if (T && !T->IsLand() && std::find(Around.begin(), Around.end(), T) == Around.end()) Around.push_back(T);
    }
    double Own = 0, Opp = 0;
    for (const TArea* T : Around) {
      const int32_t C = Cal->AIGuide.AggroCoeffs.GetValue(T->UID);
      Own += C > 0 ? aihelp::RoundInt(T->OwnPowNav * C / 100.0) : T->OwnPowNav;
      Opp += T->OppPowNav;
    }
    if (!Map->IsLand(V.UID)) Opp += V.AIOppPower;
    return Own / std::max(1.0, Opp) >= Percent / 100.0;
  };
  int32_t Asked = 0, Held = 0;
  for (int32_t R = 0; R < Map->Count(); ++R) {
    TRegion* V = Cal->Regions.Fetch(R, true);
    if (!V) continue;
    V->AIOppPower = static_cast<int32_t>(Rng() % 300);
    for (const int32_t Percent : {50, 100, 120, 200}) {
      const bool Expected = Plain(*V, Percent);
      V->AINavalControl = -1;
      ASSERT_EQ(Engine->HasNavalControl(*Cal, *V, Percent), Expected) << "region " << R << ", " << Percent << "%";
      ASSERT_EQ(V->AINavalControl, Expected ? 1 : 0);
      V->AINavalControl = -1;
      ASSERT_EQ(Engine->HasNavalControl(*Cal, Cal->TheaterIndex(), *V, Percent), Expected)
          << "region " << R << ", " << Percent << "%, the index held";
      ASSERT_EQ(V->AINavalControl, Expected ? 1 : 0);
      // Kept for the pass, whatever is asked next.
      EXPECT_EQ(Engine->HasNavalControl(*Cal, *V, Percent * 4), Expected);
      EXPECT_EQ(Engine->HasNavalControl(*Cal, Cal->TheaterIndex(), *V, 1), Expected);
      ++Asked;
      if (Expected) ++Held;
    }
    V->AINavalControl = -1;
  }
  EXPECT_GT(Held, 10);
  EXPECT_GT(Asked - Held, 10);
}
