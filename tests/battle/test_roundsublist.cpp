// The round sub-list: which elements a round commits, in what order, within each faction's
// frontage, and with what rate of fire and initiative; the terrain each stack fights on.
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "battleday_fixture.h"
#include "database/UAbiDef.h"
#include "database/UModel.h"
#include "forces/UPowerMemo.h"
#include "forces/UStackCohesion.h"
#include "forces/USubUnitRules.h"
#include "regions/URegionCommon.h"
#include "tests/support/RandomScript.h"

namespace battletest {
namespace {

class RoundSubListTest : public TBattleDayTest {
protected:
  // The round's sub-list of the stacks, as the battle day prepares it.
  void Build(std::vector<TGroup*> Groups, int32_t Round = 1, int32_t Range = 1) {
    Engine = std::make_unique<TStandInEngine>(*World);
    Engine->PlainCohesionReads = Plain;
    Pool.clear();
    Engine->CollectSubUnits(Groups, Pool, true, Round == 0);
    if (Round == 0)
      for (TSubUnit* E : Pool) E->RoundMark2 = 0;
    Terrain = Engine->SetBattlegroundTerrain(Cmns().Get(Region), Groups);
    List.clear();
    Infos.clear();
    Engine->GetRoundSubList({North, South}, Pool, List, Infos, Terrain, Region, Round, 0, Range);
  }
  int32_t Committed(TGroup* G) const {
    return static_cast<int32_t>(std::count_if(List.begin(), List.end(), [G](TSubUnit* E) { return E->GetGroup() == G; }));
  }
  // A model of its own, of that family, in a unit of its own.
  int32_t SingleDef(const std::string& Name, int32_t Family, int32_t Hits = 10) {
    TModel* M = AddModel(Name, 0, Hits, 50);
    M->Family = Family;
    M->IsSupport = false;
    return AddSingleDef(Name, M->UID);
  }

  std::unique_ptr<TStandInEngine> Engine;
  bool Plain = false;  // every maximum cohesion read on its own
  std::vector<TSubUnit*> Pool, List;
  std::vector<TSUBattleInfos> Infos;
  const TTerrainDef* Terrain = nullptr;
};

TEST_F(RoundSubListTest, SecondaryFamiliesComeAfterThePrimaryOnes) {
  const int32_t Staff = SingleDef("Staff", 11);
  const int32_t Train = SingleDef("Train", 74);
  TGroup* G = Place(North, {Staff, 0, Train}, Region, 1);  // staff, brigade (3), train
  Build({G});
  ASSERT_EQ(List.size(), 5u);
  EXPECT_EQ(Infos.size(), List.size());
  for (size_t I = 0; I < 3; ++I) EXPECT_EQ(List[I]->GetModel()->Family, -1) << I;
  for (size_t I = 3; I < 5; ++I) EXPECT_NE(List[I]->GetModel()->Family, -1) << I;
  for (TSubUnit* E : List) EXPECT_EQ(E->RoundMark2, 1);

  // Only secondary elements: the primary bag is empty from the start and nobody is committed.
  TGroup* H = Place(South, {Staff, Train}, Region, 1);
  Build({H});
  EXPECT_TRUE(List.empty());
  EXPECT_TRUE(Infos.empty());
}

// The weights show in the draws: each draw of a bag is among its copies.
// Guards wait in the secondary bag while their faction has not committed them: whether an
// element is one is its model's attribute text, whatever its case, and models alike in all
// else differ by it.
TEST_F(RoundSubListTest, UncommittedGuardsComeAfterTheLine) {
  const int32_t Old = SingleDef("Old Guard", -1);
  const int32_t Young = SingleDef("Young Guard", -1);
  const int32_t Line = SingleDef("Line", -1);
  ListUnitDefs->Get(Old)->GetFirstModel()->Attributes = "elite *GUARD* foot";
  ListUnitDefs->Get(Young)->GetFirstModel()->Attributes = "guard";  // without the marks
  North->CommitState = 0;
  TGroup* G = Place(North, {Old, Line, Young, Old, 0, Line, Old}, Region, 1);
  Build({G});
  ASSERT_EQ(List.size(), Elements(G).size());
  size_t Guards = 0;
  for (TSubUnit* E : List) Guards += E->HasAttribute("*guard*") ? 1 : 0;
  EXPECT_EQ(Guards, 3u);
  for (size_t I = 0; I < List.size(); ++I)
    EXPECT_EQ(List[I]->HasAttribute("*guard*"), I >= List.size() - Guards) << I << " " << List[I]->GetModel()->Name;
}

TEST_F(RoundSubListTest, RoutingHalvesAndTheLastRoundDoubles) {
  for (int32_t W = 0; W < WeatherCount; ++W) Plains().MoveCost[W][1] = 10;  // weight: (20 - 10) x hits / 10
  rulCohesion = false;  // the new elements' cohesion would scale the weights
  const int32_t Five = SingleDef("Five", -1, 5);
  const int32_t One = SingleDef("One", -1, 1);
  TGroup* G = Place(North, {Five}, Region, 1);
  {
    qortest::TRandomScript Script;
    Build({G});
    ASSERT_FALSE(Script.Draws.empty());
    EXPECT_EQ(Script.Draws[0].first, 5);
    EXPECT_EQ(List.size(), 1u);
  }
  {
    qortest::TRandomScript Script;
    Build({G});
    EXPECT_EQ(Script.Draws[0].first, 10) << "committed in the last round: twice the weight";
  }
  // Beside a brigade (weights 10, 10 and 4), a routing element waits in the secondary bag at
  // half its weight: 5 gives 2 copies (2.5 to even), 1 gives none and is never committed.
  struct TCase {
    int32_t Def;
    std::vector<int32_t> Counts;
    size_t Committed;
  };
  for (const TCase& C : {TCase{Five, {24, 14, 4, 2, 1}, 4}, TCase{One, {24, 14, 4}, 3}}) {
    TGroup* H = Place(South, {0, C.Def}, Region, 1);
    Elements(H).back()->BattleMark = 1;
    qortest::TRandomScript Script;
    Script.Script({0, 0, 0, 0, 0});  // the first copies: infantry, infantry, guns
    Build({H});
    std::vector<int32_t> Counts;
    for (const auto& D : Script.Draws) Counts.push_back(D.first);
    EXPECT_EQ(Counts, C.Counts);
    EXPECT_EQ(List.size(), C.Committed);
  }
}

TEST_F(RoundSubListTest, FrontageQuotas) {
  for (int32_t W = 0; W < WeatherCount; ++W) {
    Plains().MoveCost[W][1] = 5;  // five days per element
    Plains().Combat_Units_Quota[W] = 10;
  }
  // Six brigades of three: two elements fit the quota of 10.
  TGroup* G = Place(North, {0, 0}, Region, 1);
  Build({G});
  EXPECT_EQ(Committed(G), 2);
  // On open terrain a rank 3 leader of defensive rating 4 adds 3 x 25 + 4 x 25 = 175.
  Plains().FIsOpenTerrain = true;
  Models->Get(2)->LeaderRank = 3;
  Models->Get(2)->Defensive = 4;
  TGroup* Led = Place(North, {0, 0, 0, 0, 1}, Region, 1);  // 12 elements and an HQ of two
  ASSERT_NE(Led->GetLeader(), nullptr);
  Build({Led});
  // 185 / 5 = 37 elements would fit: all fourteen do.
  EXPECT_EQ(Committed(Led), 14);
  Plains().FIsOpenTerrain = false;
  Build({Led});
  EXPECT_EQ(Committed(Led), 2);

  // A leader's commitment ability of -10 (defending) commits nobody of the stack.
  TAbiDef* Hold = AddAbility(0, abaLeader, {{15, 50}, {16, -10}});
  Give(Models->Get(2), Hold, 1);
  for (TSubUnit* E : Elements(Led)) E->RebuildAbilities();
  Plains().FIsOpenTerrain = true;
  Build({Led});
  EXPECT_EQ(Committed(Led), 0);
}

TEST_F(RoundSubListTest, AttackCostIsCutByIntegerDivision) {
  for (int32_t W = 0; W < WeatherCount; ++W) {
    Plains().MoveCost[W][1] = 3;
    Plains().Combat_Units_Quota[W] = 8;
    Plains().Combat_Units_OffCost[W] = 150;
  }
  // 150 % of 3 days is 4 (4.5 cut): two attackers fit 8; rounded to 5 only one would.
  TGroup* Attacker = Place(North, {0}, Region, 0);
  Build({Attacker});
  EXPECT_EQ(Committed(Attacker), 2);
  // A defender pays 3 per element: still two within 8.
  TGroup* Defender = Place(South, {0}, Region, 1);
  Build({Defender});
  EXPECT_EQ(Committed(Defender), 2);
}

TEST_F(RoundSubListTest, ASupportLeaderOnlyAsTheFirstSupportElement) {
  Models->Get(2)->IsSupport = true;
  Models->Get(2)->Family = 0;
  // A brigade and two lone leaders of the faction: the leaders wait in the secondary bag and
  // only the first of them is committed.
  TGroup* G = Place(North, {0, 3, 3}, Region, 1);
  Build({G});
  int32_t Leaders = 0;
  for (TSubUnit* E : List) Leaders += E->IsLeader() ? 1 : 0;
  EXPECT_EQ(Leaders, 1);
  EXPECT_EQ(List.size(), 4u);
}

TEST_F(RoundSubListTest, RateOfFireAndInitiativeStayInTheirBounds) {
  Models->Get(0)->ROF = 0;
  Models->Get(0)->TQ = 0;
  Models->Get(0)->Initiative = 40;
  Models->Get(1)->Initiative = 0;
  TGroup* G = Place(North, {0}, Region, 0);
  TGroup* Enemy = Place(South, {0}, Region, 1);
  Cmns().GiveGroupsTargets(Region, 0, 1, 0, true);
  ASSERT_EQ(G->TargetFactionUID, South->UID);
  for (TSubUnit* E : Elements(G)) E->Hits = E->GetModel()->Hits / 2;
  North->BattleSummary.Reset();
  South->BattleSummary.Reset();
  // Wounded, of quality 0 and without a leader, the infantry fails its quality check.
  Build({G, Enemy});
  ASSERT_EQ(Committed(G), 3);
  for (size_t I = 0; I < List.size(); ++I) {
    TSubUnit* E = List[I];
    if (E->GetGroup() != G) continue;
    EXPECT_EQ(Infos[I].RoundROF, 1) << I;
    EXPECT_EQ(Infos[I].RoundInitiative, E->ModelUID == 0 ? 15 : 3) << I;
  }
  EXPECT_EQ(North->BattleSummary.TQFailedOwn, 3);
  EXPECT_EQ(South->BattleSummary.TQFailedOpp, 3);
}

TEST_F(RoundSubListTest, SurpriseAndFailedAmbushOnTheFirstRound) {
  Models->Get(0)->Initiative = 6;
  Models->Get(1)->Initiative = 8;
  TGroup* G = Place(North, {0}, Region, 0);
  TGroup* Enemy = Place(South, {0}, Region, 1);
  Cmns().GiveGroupsTargets(Region, 0, 1, 0, true);
  ASSERT_EQ(G->TargetGroupUID, Enemy->UID);
  auto InitiativeOf = [&](TGroup* Of, int32_t Model) {
    for (size_t I = 0; I < List.size(); ++I)
      if (List[I]->GetGroup() == Of && List[I]->ModelUID == Model) return Infos[I].RoundInitiative;
    return -1;
  };
  G->Surprise = 50;
  Enemy->SurpriseDefence = 10;
  Build({G}, 0);
  EXPECT_EQ(InitiativeOf(G, 0), 9);   // 150 % of 6
  EXPECT_EQ(InitiativeOf(G, 1), 12);  // 150 % of 8
  // Not enough surprise: initiative unchanged.
  Enemy->SurpriseDefence = 60;
  Build({G}, 0);
  EXPECT_EQ(InitiativeOf(G, 0), 6);
  // A failed ambush: 75 %, 6 -> 4.5 -> 4 (to even), 8 -> 6.
  G->Surprise = -5;
  G->SetSpecOrder(8, true, false);
  ASSERT_TRUE(G->HasSpecOrder(8));
  Build({G}, 0);
  EXPECT_EQ(InitiativeOf(G, 0), 4);
  EXPECT_EQ(InitiativeOf(G, 1), 6);
  // Later rounds know no surprise.
  G->Surprise = 50;
  Enemy->SurpriseDefence = 10;
  Build({G}, 1);
  EXPECT_EQ(InitiativeOf(G, 0), 6);
  // A stack without a target is reported and fights with no counter-surprise.
  G->TargetFactionUID = -1;
  G->TargetGroupUID = -1;
  Build({G}, 0);
  // One report per element (the padded first value of a report line is cut at its width).
  EXPECT_EQ(MainCount("No counter surprise calculated while"), 3);
  EXPECT_EQ(InitiativeOf(G, 0), 9);
}

TEST_F(RoundSubListTest, BattlegroundTerrains) {
  auto Add = [](int32_t UID, const std::string& Name) {
    auto T = std::make_unique<TTerrainDef>();
    T->UID = UID;
    T->Name = Name;
    TTerrainDef* R = T.get();
    TerrainDefs->Add(std::move(T));
    return R;
  };
  TTerrainDef* Beach = Add(1, "Beach");
  TTerrainDef* Fort = Add(2, "Fort");
  TTerrainDef* City = Add(3, "City");
  TerrainDefs->BeachTerrain = Beach;
  TerrainDefs->FortTerrain = Fort;
  TerrainDefs->CityTerrain = City;
  TGroup* G = Place(North, {0}, Region, 1);
  TGroup* H = Place(South, {0}, Region, 0);
  TStandInEngine E(*World);
  const TTerrainDef* Own = E.SetBattlegroundTerrain(Cmns().Get(Region), {G, H});
  EXPECT_EQ(Own, &Plains());
  EXPECT_EQ(G->BattleTerrain, 0);
  EXPECT_EQ(G->BattleCrossing, -1);
  struct TCase {
    TTerrainDef *A, *D, *Expected;
  };
  for (const TCase& C : {TCase{City, Beach, City}, TCase{Beach, City, City}, TCase{Fort, City, Fort},
                         TCase{Beach, &Plains(), Beach}, TCase{&Plains(), &Plains(), &Plains()}}) {
    G->BattleTerrain = C.A->UID;
    H->BattleTerrain = C.D->UID;
    EXPECT_EQ(E.PickBattlegroundTerrain(G, H), C.Expected) << C.A->Name << " against " << C.D->Name;
  }
  TerrainDefs->BeachTerrain = TerrainDefs->FortTerrain = TerrainDefs->CityTerrain = nullptr;
}

// The round logs each committed unit once per log, on its faction's own side and on the
// opposing side of the other logs, in the order its first element was committed, counting the
// unit's committed elements; every log's entry holds what a log of its own would make.
TEST_F(RoundSubListTest, EachCommittedUnitIsLoggedOnceWithItsElements) {
  TGroup* G = Place(North, {0, 0, 1}, Region, 0);
  TGroup* H = Place(South, {0, 0}, Region, 1);
  // Units that differ in their state: an entry of another unit shows.
  int32_t Hits = 1;
  for (TGroup* X : {G, H})
    for (const auto& U : *X) U->Get(0)->Hits = Hits++;
  North->BattleSummary.Reset();
  South->BattleSummary.Reset();
  Build({G, H}, 2);
  ASSERT_FALSE(List.empty());
  std::vector<TUnit*> Order;
  std::map<int32_t, int32_t> Elements;  // unit UID -> its committed elements
  for (TSubUnit* E : List)
    if (Elements[E->GetUnit()->UID]++ == 0) Order.push_back(E->GetUnit());
  ASSERT_TRUE(std::any_of(Elements.begin(), Elements.end(), [](const auto& P) { return P.second > 1; }));
  for (TFaction* F : {static_cast<TFaction*>(North), static_cast<TFaction*>(South)}) {
    TBattleLog& L = F->BattleSummary.DetailedLog;
    for (const bool Own : {true, false}) {
      std::vector<int32_t> Want, Got;
      for (TUnit* U : Order)
        if ((U->GetGroup()->GetFaction() == F) == Own) Want.push_back(U->UID);
      for (const TBattleLogUnitInfo& I : L.UnitInfos[Own ? 0 : 1]) {
        Got.push_back(I.UnitUID);
        EXPECT_EQ(I.Round, 2);
        EXPECT_EQ(I.Total9, Elements[I.UnitUID]) << F->GetName() << " unit " << I.UnitUID;
      }
      EXPECT_EQ(Got, Want) << F->GetName() << (Own ? " own" : " opposing");
      // Each entry is the one a log of its own would make for the unit, the commitments aside.
      for (const TBattleLogUnitInfo& I : L.UnitInfos[Own ? 0 : 1]) {
        TBattleLog Plain;
        ASSERT_TRUE(Plain.AddUnit(I.Unit, 2, Own));
        TBattleLogUnitInfo Want = Plain.UnitInfos[Own ? 0 : 1][0];
        Want.Total9 = I.Total9;
        EXPECT_EQ(std::tie(I.Unit, I.UnitUID, I.Round, I.UnitName, I.GroupName, I.CommanderShortName, I.UnitDefUID,
                           I.StartHits, I.StartCohesion, I.StartExperience, I.Hits, I.Cohesion, I.Experience,
                           I.LeaderModelUID, I.LeaderStrategic, I.LeaderOffensive, I.LeaderDefensive, I.Sums,
                           I.Counts, I.Totals, I.CombatFlags, I.Total9),
                  std::tie(Want.Unit, Want.UnitUID, Want.Round, Want.UnitName, Want.GroupName,
                           Want.CommanderShortName, Want.UnitDefUID, Want.StartHits, Want.StartCohesion,
                           Want.StartExperience, Want.Hits, Want.Cohesion, Want.Experience, Want.LeaderModelUID,
                           Want.LeaderStrategic, Want.LeaderOffensive, Want.LeaderDefensive, Want.Sums, Want.Counts,
                           Want.Totals, Want.CombatFlags, Want.Total9))
            << F->GetName() << " unit " << I.UnitUID;
      }
      for (TUnit* U : Order) {
        if ((U->GetGroup()->GetFaction() == F) != Own) continue;
        const TBattleLog::TUnitEntry* E = L.Find(U->UID, Own);
        ASSERT_NE(E, nullptr);
        EXPECT_EQ(E->Counters[9], Elements[U->UID]);
      }
    }
  }
}

// Values of a stack's elements that read the stack's abilities (maximum cohesion for the round's
// weights; hiding and detection for the targets) walk the stack once for all its elements: after
// each kind of change the shared walk gives every element what its own walk gives.
class SharedWalkTest : public RoundSubListTest {
protected:
  // A stack cohesion ability of the guns that acts only while their unit is active; every
  // unit of both stacks active.
  void GiveGunsAnActiveOnlyAbility() {
    TAbiDef* Active = AddAbility(17, 2, {{0, 9}, {30, 1}}, 5);
    Give(Models->Get(1), Active, 1);
    for (TGroup* X : {G, H})
      for (TSubUnit* E : Elements(X)) E->RebuildAbilities();
    for (TGroup* X : {G, H})
      for (const auto& U : *X) U->Active = 1;
  }
  // The kept walk of X held to a plain walk of it: the same candidates in the same order, the
  // same unit starts, the same units.
  static void ExpectKeptWalkIsPlain(forcesrules::TCohesionKeep& Keep, TGroup& X) {
    std::vector<TAbiSubU*> Plain;
    std::vector<size_t> PlainStarts;
    std::vector<const TUnit*> PlainUnits;
    const std::shared_ptr<const TStackWalk> Kept = Keep.Walk(X);
    ASSERT_TRUE(Kept);
    forcesrules::GatherElementAbilities(X, 17, Plain, &PlainStarts);
    for (const auto& U : X) PlainUnits.push_back(U.get());
    EXPECT_EQ(Kept->Candidates, Plain) << "stack " << X.UID;
    EXPECT_EQ(Kept->Starts, PlainStarts) << "stack " << X.UID;
    EXPECT_EQ(Kept->Units, PlainUnits) << "stack " << X.UID;
  }
  void SetUp() override {
    RoundSubListTest::SetUp();
    Models->Get(0)->SubType = 1;
    Models->Get(1)->SubType = 2;
    // Cohesion: the stack elements' (one growing with experience, one in per cent and only
    // for sub-type 1, of one family so that the best is chosen per element), a leader's, a unit's.
    TAbiDef* Stack = AddAbility(17, 2, {{0, 5}}, 1);
    TAbiDef* Percent = AddAbility(17, 2, {{1, 120}}, 1);
    Percent->ListParams[2].AddInt(1);
    Give(Models->Get(0), Stack, 1, 2);
    Give(Models->Get(1), Percent, 2);
    Give(Models->Get(2), AddAbility(17, 3, {{0, 7}}, 2), 1);
    Give(Models->Get(1), AddAbility(17, 1, {{0, 3}}, 3), 1, 1);
    // Hiding (0), detection on land (1) and at sea (2) of the stack's elements, one family.
    TAbiDef* Seen = AddAbility(20, 2, {{0, 2}, {1, 3}, {2, 1}}, 4);
    TAbiDef* Sharp = AddAbility(20, 2, {{0, 4}, {1, 6}}, 4);
    Sharp->ListParams[2].AddInt(2);
    Give(Models->Get(0), Seen, 1, 1);
    Give(Models->Get(1), Sharp, 3);
    G = Place(North, {0, 0, 1}, Region, 0);
    H = Place(South, {0, 1}, Region, 1);
    for (TGroup* X : {G, H})
      for (TSubUnit* E : Elements(X)) E->RebuildAbilities();
  }
  std::vector<TSubUnit*> All() const {
    std::vector<TSubUnit*> R = Elements(G);
    for (TSubUnit* E : Elements(H)) R.push_back(E);
    return R;
  }
  void Check(const std::string& Change) {
    SCOPED_TRACE(Change);
    // One memo over every element of the round, as the weights take them.
    TPowerMemo Memo;
    for (TSubUnit* E : All()) EXPECT_EQ(E->MaxCohesion(Memo), E->MaxCohesion()) << "element " << E->UID;
    // The readings of an exchange, with the stacks walked once for them all, give what each
    // reading gives alone.
    struct TReadings {
      int32_t Max, TQ, Fire, Assault, Check;
      bool operator==(const TReadings&) const = default;
    };
    const auto Read = [](TSubUnit* E) {
      return TReadings{E->MaxCohesion(), E->GetTQ(), E->GetCohesionEfficiency(1, 20),
                       E->GetCohesionEfficiency(0, -10), E->GetCheckMaxCohesion(30)};
    };
    std::vector<TReadings> Alone, Shared;
    for (TSubUnit* E : All()) Alone.push_back(Read(E));
    {
      const forcesrules::TCohesionWalk Walk;
      // Twice over, in two orders: the second reading of an element is from the walk.
      for (TSubUnit* E : All()) Shared.push_back(Read(E));
      std::vector<TSubUnit*> Back = All();
      std::reverse(Back.begin(), Back.end());
      for (size_t I = 0; I < Back.size(); ++I)
        EXPECT_TRUE(Read(Back[I]) == Alone[Back.size() - 1 - I]) << "element " << Back[I]->UID;
    }
    EXPECT_TRUE(Shared == Alone);
    for (TGroup* X : {G, H}) {
      struct TValues {
        int32_t Hide, Land, Sea;
        bool operator==(const TValues&) const = default;
      };
      std::vector<TValues> Own, Walked, Other;
      for (TSubUnit* E : Elements(X)) Own.push_back({E->HideValue(), E->DetectLand(), E->DetectSea()});
      {
        const forcesrules::TStackKind20Walk Walk(*X);
        for (TSubUnit* E : Elements(X)) Walked.push_back({E->HideValue(), E->DetectLand(), E->DetectSea()});
      }
      {
        // A walk of the other stack is no walk of this one.
        const forcesrules::TStackKind20Walk Walk(X == G ? *H : *G);
        for (TSubUnit* E : Elements(X)) Other.push_back({E->HideValue(), E->DetectLand(), E->DetectSea()});
      }
      EXPECT_TRUE(Walked == Own) << "stack " << X->UID;
      EXPECT_TRUE(Other == Own) << "stack " << X->UID;
      // The stack's values, each of them over its units as they compute alone.
      int32_t Land = 0, Sea = 0;
      for (const auto& U : *X) {
        Land = std::max(Land, U->GetDetectLand());
        Sea = std::max(Sea, U->GetDetectSea());
      }
      X->DetectLandCache = X->DetectSeaCache = -1;
      EXPECT_EQ(X->GetDetectLand(), Land);
      EXPECT_EQ(X->GetDetectSea(), Sea);
    }
  }
  TGroup* G = nullptr;
  TGroup* H = nullptr;
};

TEST_F(SharedWalkTest, EqualsEachElementsOwnWalkAfterEveryChange) {
  // The abilities count: an infantry element is above its model's values.
  const std::vector<TSubUnit*> Placed = Elements(G);
  const auto Infantry = std::find_if(Placed.begin(), Placed.end(), [](TSubUnit* E) { return E->ModelUID == 0; });
  ASSERT_NE(Infantry, Placed.end());
  TSubUnit* First = *Infantry;
  EXPECT_GT(First->MaxCohesion(), First->GetModel()->Cohesion);
  EXPECT_GT(First->DetectLand(), First->GetModel()->DetectLand);
  Check("as placed");
  for (TSubUnit* E : Elements(G)) E->SetExperience(E->Experience + 250);
  Check("experience");
  for (TSubUnit* E : All()) {
    E->Hits = std::max(1, E->Hits / 2);
    E->SetCohesion(E->GetCohesion() / 3);
  }
  Check("hits and cohesion");
  G->Posture = 1;
  H->Posture = 0;
  Check("postures");
  H->RemoveAndFreeUnit(H->Get(0));
  Check("first unit gone");
  G->RemoveAndFreeUnit(G->Get(1));
  Check("middle unit gone");
  G->RemoveAndFreeUnit(G->Get(G->Count() - 1));
  G->CalcLeader();
  Check("leader gone");
}

// Under a keep, a stack's walk is taken again from one reading to the next while it holds.
// Read first after each kind of change (before any element's own walk rewrites what it left),
// the kept walk gives every element what its own walk gives; an unchanged stack is not walked
// again.
TEST_F(SharedWalkTest, KeptWalkEqualsOwnWalkAfterEveryChange) {
  GiveGunsAnActiveOnlyAbility();
  forcesrules::TCohesionKeep Keep;
  const auto Kept = [this] {
    TPowerMemo Memo;
    std::vector<int32_t> R;
    for (TSubUnit* E : All()) R.push_back(E->MaxCohesion(Memo));
    return R;
  };
  const auto Own = [this] {
    std::vector<int32_t> R;
    for (TSubUnit* E : All()) R.push_back(E->MaxCohesion());
    return R;
  };
  const auto Expect = [&](const std::string& Change) {
    SCOPED_TRACE(Change);
    const std::vector<int32_t> First = Kept();
    EXPECT_EQ(First, Own());
    Check(Change);
  };
  const auto Holder = [](TGroup* X, int32_t Model) {
    for (TSubUnit* E : Elements(X))
      if (E->ModelUID == Model) return E;
    return static_cast<TSubUnit*>(nullptr);
  };
  Expect("as placed");
  EXPECT_EQ(Keep.Made, 2);
  const int64_t Made = Keep.Made, Taken = Keep.Kept;
  Expect("nothing changed");
  EXPECT_EQ(Keep.Made, Made) << "an unchanged stack is walked again";
  EXPECT_GT(Keep.Kept, Taken);
  for (TSubUnit* E : Elements(G)) E->SetExperience(E->Experience + 250);
  Expect("experience");
  {
    // Another walk at other levels leaves its effective values behind.
    std::vector<TAbiSubU*> List;
    for (TSubUnit* E : Elements(G)) E->ExpLevel = 0;
    G->GetAbilities(17, List, Holder(G, 0));
    for (TSubUnit* E : Elements(G)) E->CalcExpLevel();
  }
  Expect("effective values left by another walk");
  for (TSubUnit* E : All()) {
    E->Hits = std::max(1, E->Hits / 2);
    E->SetCohesion(E->GetCohesion() / 3);
  }
  Expect("hits and cohesion");
  G->Posture = 1;
  H->Posture = 0;
  Expect("postures");
  for (const auto& U : *G) U->Active = 0;
  Expect("units inactive");
  {
    TUnit* U = Holder(G, 0)->GetUnit();
    U->Delete(U->IndexOf(Holder(G, 0)));
  }
  Expect("element lost");
  G->Get(0)->CreateSubUnits(1, 1, 100, 100, "");
  Expect("element placed");
  {
    // A veteran of G and H's leader change places: the unit and stack counts stay.
    TSubUnit* Guns = Holder(G, 0);
    TSubUnit* Leader = Holder(H, 2);
    ASSERT_NE(Leader, nullptr);
    TUnit* From = Guns->GetUnit();
    TUnit* To = Leader->GetUnit();
    std::unique_ptr<TSubUnit> Out = To->Extract(To->IndexOf(Leader));
    std::unique_ptr<TSubUnit> In = From->Extract(From->IndexOf(Guns));
    for (auto [E, U] : {std::pair{Guns, To}, std::pair{Leader, From}}) {
      E->FactionUID = U->FactionUID;
      E->UnitUID = U->UID;
      E->SetUnitRef(U);
    }
    To->Add(std::move(In));
    From->Add(std::move(Out));
    G->CalcLeader();
    H->CalcLeader();
  }
  Expect("elements exchanged between the stacks");
  {
    // A model of as many abilities, none of the walk's kind.
    TModel* Scout = AddModel("Scout", 0, 10, 60);
    Scout->SubType = 1;
    Give(Scout, AddAbility(20, 2, {{0, 1}}, 6), 1);
    Give(Scout, AddAbility(20, 1, {{0, 1}}, 6), 1);
    TSubUnit* E = Holder(H, 0);
    ASSERT_EQ(E->Abilities.Count(), 2);
    E->ChangeModelType(Scout->UID, false);
    ASSERT_EQ(E->Abilities.Count(), 2);
  }
  Expect("model changed");
  H->RemoveAndFreeUnit(H->Get(0));
  Expect("first unit gone");
  G->RemoveAndFreeUnit(G->Get(1));
  Expect("middle unit gone");
  G->RemoveAndFreeUnit(G->Get(G->Count() - 1));
  G->CalcLeader();
  Expect("leader gone");
  EXPECT_GT(Keep.Made, Made);
}

// The kept walk itself, held to a plain walk of each stack after every kind of change of what
// it reads: the same candidates in the same order, the same unit starts, the same units. A
// change is walked right after it, so that a change of a list left out of its count shows.
TEST_F(SharedWalkTest, KeptWalkEqualsPlainWalkAfterEveryChange) {
  GiveGunsAnActiveOnlyAbility();
  forcesrules::TCohesionKeep Keep;
  const auto Expect = [&](const std::string& Change) {
    SCOPED_TRACE(Change);
    for (TGroup* X : {G, H}) ExpectKeptWalkIsPlain(Keep, *X);
  };
  const auto Holds = [](const TSubUnit* E) {
    return std::any_of(E->Abilities.begin(), E->Abilities.end(), [](const auto& A) {
      return A->Definition && A->Definition->Kind == 17 && A->Definition->Appliance == 2;
    });
  };
  // The unit of G holding the most holders, and where they stand in it.
  const auto Busiest = [&] {
    TUnit* Best = nullptr;
    std::vector<int32_t> At;
    for (const auto& U : *G) {
      std::vector<int32_t> Here;
      for (int32_t I = 0; I < U->Count(); ++I)
        if (Holds(U->Get(I))) Here.push_back(I);
      if (Here.size() > At.size()) {
        Best = U.get();
        At = Here;
      }
    }
    return std::pair{Best, At};
  };
  Expect("as placed");
  const int64_t Made = Keep.Made;
  Expect("nothing changed");
  EXPECT_EQ(Keep.Made, Made) << "an unchanged stack is walked again";
  {
    // A walk handed out (a memo holds it for the rest of its exchange) stays as it was while
    // the keep walks the changed stack anew.
    const std::shared_ptr<const TStackWalk> Held = Keep.Walk(*G);
    const TStackWalk Copy = *Held;
    std::unique_ptr<TUnit> Out = G->Extract(0);
    ExpectKeptWalkIsPlain(Keep, *G);
    EXPECT_EQ(Held->Candidates, Copy.Candidates);
    EXPECT_EQ(Held->Starts, Copy.Starts);
    EXPECT_EQ(Held->Units, Copy.Units);
    G->Insert(0, std::move(Out));
    Expect("first unit put back");
  }
  {
    auto [U, At] = Busiest();
    ASSERT_GE(At.size(), 2u) << "no unit holds two holders";
    U->Exchange(At.front(), At.back());
  }
  Expect("holders exchanged in their unit");
  {
    TUnit* U = Busiest().first;
    U->Sort([](const TSubUnit* A, const TSubUnit* B) { return B->UID - A->UID; });
  }
  Expect("elements sorted by descending UID");
  Busiest().first->SortSubUnits();
  Expect("elements put back in their order");
  std::unique_ptr<TSubUnit> Out;
  {
    auto [U, At] = Busiest();
    Out = U->Extract(At.back());
  }
  Expect("holder taken out");
  {
    TUnit* U = Busiest().first;
    U->Insert(0, std::move(Out));
  }
  Expect("holder put back first");
  {
    auto [U, At] = Busiest();
    ASSERT_TRUE(U->Remove(U->Get(At.front())));
  }
  Expect("holder removed");
  {
    auto [U, At] = Busiest();
    U->Delete(At.front());
  }
  Expect("holder deleted");
  G->Get(0)->CreateSubUnits(1, 1, 100, 100, "");
  Expect("holder placed");
  {
    // A holder moved to the stack's last unit: both units' lists change, the stack's does not.
    TUnit* From = Busiest().first;
    TUnit* To = G->Get(G->Count() - 1);
    ASSERT_NE(From, To);
    TSubUnit* E = nullptr;
    for (const auto& X : *From)
      if (Holds(X.get())) E = X.get();
    ASSERT_NE(E, nullptr);
    std::unique_ptr<TSubUnit> Moved = From->Extract(From->IndexOf(E));
    Expect("holder taken out of its unit");
    E->UnitUID = To->UID;
    E->SetUnitRef(To);
    To->Add(std::move(Moved));
  }
  Expect("holder added to another unit");
  for (TSubUnit* E : Elements(G)) E->SetExperience(E->Experience + 250);
  Expect("experience");
  for (const auto& U : *G) U->Active = 0;
  Expect("units inactive");
  G->Exchange(0, G->Count() - 1);
  Expect("units exchanged in their stack");
  {
    // Both stacks keep their count; only their last units differ.
    TUnit* Mine = G->Get(G->Count() - 1);
    TUnit* Theirs = H->Get(H->Count() - 1);
    ASSERT_TRUE(H->AddUnit(Mine, updNone));
    ASSERT_TRUE(G->AddUnit(Theirs, updNone));
  }
  Expect("last units traded between the stacks");
  {
    TUnit* U = G->Get(0);
    ASSERT_TRUE(H->AddUnit(U, updNone));
  }
  Expect("unit moved to the other stack");
  H->RemoveAndFreeUnit(H->Get(0));
  Expect("unit gone");
  Busiest().first->Clear();
  Expect("unit emptied");
  EXPECT_GT(Keep.Made, Made);
}


// Random changes of the stacks' unit lists and of their units' element lists, each by one of
// the members that change them: every member of a stack's list moves its number, and what was
// read of the units (at a random earlier point) is still as read by the numbers exactly when
// it is by the comparison of the units and their lists; the kept walk stays the plain walk.
TEST_F(SharedWalkTest, UnitAndElementNumbersFollowEveryChangeOfTheLists) {
  GiveGunsAnActiveOnlyAbility();
  for (TGroup* X : {G, H})
    for (int32_t D : {0, 1, 0}) ASSERT_NE(NewUnit(X, D, "Unit"), nullptr);
  for (TGroup* X : {G, H})
    for (TSubUnit* E : Elements(X)) E->RebuildAbilities();
  forcesrules::TCohesionKeep Keep;
  std::mt19937 Rng(7151u);
  const auto Pick = [&Rng](int32_t N) { return static_cast<int32_t>(Rng() % static_cast<uint32_t>(N)); };
  // The units taken out of each stack, put back into it only (they stay bound to it).
  std::map<const TGroup*, std::vector<std::unique_ptr<TUnit>>> Out;
  struct TRead {
    std::vector<const TUnit*> Units;
    std::vector<uint64_t> Lists;
    uint64_t UnitsAt = 0, ElementsAt = 0;
  };
  std::map<const TGroup*, TRead> Reads;
  const auto Take = [&](TGroup* X) {
    TRead& R = Reads[X];
    R = TRead();
    for (const auto& U : *X) {
      R.Units.push_back(U.get());
      R.Lists.push_back(U->ElementsChanged());
    }
    R.UnitsAt = X->UnitsChanged();
    R.ElementsAt = TUnit::ElementsTouched();
  };
  for (TGroup* X : {G, H}) Take(X);
  // The changes of a stack's list: each must move the stack's number.
  const std::vector<std::pair<const char*, std::function<bool(TGroup*)>>> StackChanges = {
      {"Add",
       [&](TGroup* X) {
         if (Out[X].empty()) return false;
         X->Add(std::move(Out[X].back()));
         Out[X].pop_back();
         return true;
       }},
      {"Insert",
       [&](TGroup* X) {
         if (Out[X].empty()) return false;
         X->Insert(Pick(X->Count() + 1), std::move(Out[X].back()));
         Out[X].pop_back();
         return true;
       }},
      {"Extract", [&](TGroup* X) { return X->Count() > 1 && (Out[X].push_back(X->Extract(Pick(X->Count()))), true); }},
      {"Delete", [&](TGroup* X) { return X->Count() > 2 && (X->Delete(Pick(X->Count())), true); }},
      {"Remove", [&](TGroup* X) { return X->Count() > 2 && X->Remove(X->Get(Pick(X->Count()))); }},
      {"Exchange", [&](TGroup* X) { return X->Count() > 1 && (X->Exchange(0, X->Count() - 1), true); }},
      {"Sort",
       [&](TGroup* X) {
         X->Sort([](const TUnit* A, const TUnit* B) { return B->UID - A->UID; });
         return true;
       }},
      {"AddUnit",
       [&](TGroup* X) {
         TGroup* From = X == G ? H : G;
         return From->Count() > 1 && X->AddUnit(From->Get(Pick(From->Count())), updNone);
       }},
      {"RemoveAndFreeUnit", [&](TGroup* X) { return X->Count() > 2 && (X->RemoveAndFreeUnit(X->Get(Pick(X->Count()))), true); }},
      {"CreateUnit", [&](TGroup* X) { return NewUnit(X, Pick(2), "Unit") != nullptr; }},
  };
  // The changes of a unit's element list.
  const std::vector<std::pair<const char*, std::function<bool(TUnit*)>>> UnitChanges = {
      {"element Exchange", [&](TUnit* U) { return U->Count() > 1 && (U->Exchange(0, U->Count() - 1), true); }},
      {"element Delete", [&](TUnit* U) { return U->Count() > 1 && (U->Delete(Pick(U->Count())), true); }},
      {"CreateSubUnits", [&](TUnit* U) { return U->CreateSubUnits(Pick(2), 1, 100, 100, "") != nullptr; }},
  };
  int32_t Changes = 0;
  for (int32_t Step = 0; Step < 400; ++Step) {
    TGroup* X = Pick(2) == 0 ? G : H;
    std::string What;
    if (Pick(4) > 0) {
      const auto& [Name, Change] = StackChanges[static_cast<size_t>(Pick(static_cast<int32_t>(StackChanges.size())))];
      What = Name;
      const uint64_t Before = X->UnitsChanged();
      if (!Change(X)) continue;
      EXPECT_NE(X->UnitsChanged(), Before) << Name << " left the stack's number";
    } else {
      const auto& [Name, Change] = UnitChanges[static_cast<size_t>(Pick(static_cast<int32_t>(UnitChanges.size())))];
      What = Name;
      TUnit* U = X->Get(Pick(X->Count()));
      const uint64_t Before = TUnit::ElementsTouched();
      if (!Change(U)) continue;
      EXPECT_NE(TUnit::ElementsTouched(), Before) << Name << " left the elements' number";
      for (const auto& E : *U) E->RebuildAbilities();
    }
    ++Changes;
    SCOPED_TRACE(std::to_string(Step) + ": " + What);
    for (TGroup* Y : {G, H}) {
      TRead& R = Reads[Y];
      EXPECT_EQ(forcesrules::UnitsStillAsRead(*Y, R.Units, R.Lists, R.UnitsAt, R.ElementsAt),
                forcesrules::UnitsAsRead(*Y, R.Units, R.Lists))
          << "stack " << Y->UID;
      ExpectKeptWalkIsPlain(Keep, *Y);
      if (Pick(3) == 0) Take(Y);
    }
  }
  EXPECT_GT(Changes, 250);
  EXPECT_GT(Keep.Kept, 0);
  for (TGroup* X : {G, H})
    for (auto& U : Out[X]) X->Add(std::move(U));
}

// One memo read on while the stack's units change under it: a stack that lost only its first
// units reads the walk from where the first unit left begins; any other change of its units
// (one taken out elsewhere, one put in its place, the order changed, one added) is walked
// again. Every reading equals the element's own walk. The sappers' unit alone holds an ability
// of its family: a stale walk shows in every reading.
TEST_F(SharedWalkTest, AMemoFollowsTheUnitsOfItsStack) {
  TModel* Sappers = AddModel("Sappers", 0, 10, 60);
  Give(Sappers, AddAbility(17, 2, {{0, 11}}, 6), 1);
  const int32_t SapperDef = AddSingleDef("Sappers", Sappers->UID);
  const int32_t PlainDef = AddSingleDef("Plain", 0);
  for (int32_t D : {1, SapperDef, 0}) ASSERT_NE(NewUnit(G, D, "Unit"), nullptr);
  TUnit* X = G->Get(4);
  for (TSubUnit* E : Elements(G)) E->RebuildAbilities();
  TSubUnit* Watched = G->Get(1)->Get(0);  // stays in the stack throughout
  TPowerMemo Memo;
  std::vector<std::unique_ptr<TUnit>> Out;
  const auto Expect = [&](const std::string& Change) {
    SCOPED_TRACE(Change);
    for (TSubUnit* E : Elements(G)) EXPECT_EQ(E->MaxCohesion(Memo), E->MaxCohesion()) << "element " << E->UID;
    return Watched->MaxCohesion();
  };
  const auto Take = [&](TUnit* U) {
    Out.push_back(G->Extract(G->IndexOf(U)));
    return Out.back().get();
  };
  const int32_t WithSappers = Expect("as placed");
  Take(G->Get(0));
  Expect("first unit out");
  Take(X);
  TUnit* In = NewUnit(G, PlainDef, "Unit");
  ASSERT_NE(In, nullptr);
  for (const auto& E : *In) E->RebuildAbilities();
  EXPECT_NE(Expect("the sappers out, a unit in their place"), WithSappers);
  const auto PutBack = [&](TUnit* U) {
    for (auto It = Out.begin(); It != Out.end(); ++It)
      if (It->get() == U) {
        G->Add(std::move(*It));
        Out.erase(It);
        return;
      }
  };
  PutBack(X);
  EXPECT_EQ(Expect("the sappers added at the end"), WithSappers);
  Take(X);
  TUnit* Last = NewUnit(G, PlainDef, "Unit");
  ASSERT_NE(Last, nullptr);
  for (const auto& E : *Last) E->RebuildAbilities();
  EXPECT_NE(Expect("the last unit replaced"), WithSappers);
  Take(Last);
  PutBack(X);
  G->Exchange(1, G->Count() - 1);
  Expect("the sappers exchanged with the second unit");
  Take(X);
  EXPECT_NE(Expect("the sappers out of the middle"), WithSappers);
  while (G->Count() > 1) Take(G->Get(0));
  Expect("one unit left");
  for (auto& U : Out) G->Add(std::move(U));
}

// A memo of a computation that only takes its stacks' first units out (a sum over the elements,
// a sort keying its units one by one) reads each element as the element's own walk does: over
// larger stacks of units with abilities of their own, the elements read in random orders (a
// unit met again after others, a stack after the other) and again after each first unit taken
// out.
TEST_F(SharedWalkTest, AMemoOfFirstUnitsLeavingReadsAsEachElementAlone) {
  // Sappers lend the whole stack an ability of a family of their own: the stack reads otherwise
  // once they have left.
  TModel* Sappers = AddModel("Sappers", 0, 10, 60);
  Give(Sappers, AddAbility(17, 2, {{0, 11}}, 6), 1);
  const int32_t SapperDef = AddSingleDef("Sappers", Sappers->UID);
  TGroup* L = Place(North, {SapperDef, 0, 1, SapperDef, 1, 0, 0, 1}, Region, 0);
  TGroup* M = Place(South, {1, 0, SapperDef, 1, 0}, Region, 1);
  for (TGroup* X : {L, M})
    for (TSubUnit* E : Elements(X)) E->RebuildAbilities();
  std::mt19937 Rng(4242u);
  int32_t Read = 0;
  std::vector<int32_t> Maxima;
  const auto Expect = [&](TPowerMemo& Memo, std::vector<TSubUnit*> Order, const std::string& Step) {
    SCOPED_TRACE(Step);
    std::shuffle(Order.begin(), Order.end(), Rng);
    for (int32_t Pass = 0; Pass < 2; ++Pass)
      for (TSubUnit* E : Order) {
        const int32_t Max = E->MaxCohesion();
        EXPECT_EQ(E->MaxCohesion(Memo), Max) << "element " << E->UID;
        Maxima.push_back(Max);
        ++Read;
      }
  };
  for (int32_t Round = 0; Round < 3; ++Round) {
    TPowerMemo Both;
    Both.OnlyFirstUnitsLeave = true;
    std::vector<TSubUnit*> All = Elements(L);
    for (TSubUnit* E : Elements(M)) All.push_back(E);
    Expect(Both, All, "both stacks, round " + std::to_string(Round));
    // The first units taken out one by one, as the sort takes them.
    TPowerMemo Memo;
    Memo.OnlyFirstUnitsLeave = true;
    std::vector<std::unique_ptr<TUnit>> Out;
    while (L->Count() > 0) {
      Expect(Memo, Elements(L), std::to_string(Out.size()) + " units out");
      Out.push_back(L->Extract(0));
    }
    for (auto& U : Out) L->Add(std::move(U));
  }
  EXPECT_GT(Read, 300);
  // The units' own abilities and the leaving units' stack abilities show in the maxima.
  std::sort(Maxima.begin(), Maxima.end());
  EXPECT_GE(std::unique(Maxima.begin(), Maxima.end()) - Maxima.begin(), 3);
}

// The quality checks of a round's worn elements read their maxima through one walk of the
// stacks for them all: the committed elements, their rates of fire and initiatives, the failed
// checks and every draw are those of maxima read on their own, whatever the wear.
TEST_F(SharedWalkTest, WornElementsCheckTheirQualityAsWithPlainReadings) {
  GiveGunsAnActiveOnlyAbility();
  std::mt19937 Rng(2024);
  std::vector<TSubUnit*> Worn = All();
  for (size_t I = 0; I < Worn.size(); ++I) {
    TSubUnit* E = Worn[I];
    // Every third element keeps its hits (no check); the others from one hit up, their
    // cohesion from nothing to full.
    if (I % 3 != 0) E->Hits = 1 + static_cast<int32_t>(Rng() % static_cast<uint32_t>(std::max(1, E->Hits - 1)));
    E->SetCohesion(I % 4 == 0 ? 0 : static_cast<int32_t>(Rng() % static_cast<uint32_t>(E->MaxCohesion() + 1)));
    E->SetExperience(static_cast<int32_t>(Rng() % 400));
  }
  struct TRound {
    std::vector<int32_t> Committed, ROF, Initiative, Failed;
    std::vector<std::pair<int32_t, int32_t>> Draws;
    bool operator==(const TRound&) const = default;
  };
  const auto Fight = [&](bool PlainReads) {
    TRound R;
    for (int32_t Round : {0, 1, 2}) {
      RandSeed = 555 + static_cast<uint32_t>(Round);
      North->BattleSummary.Reset();
      South->BattleSummary.Reset();
      Plain = PlainReads;
      qortest::TRandomScript Script;
      Build({G, H}, Round);
      for (size_t I = 0; I < List.size(); ++I) {
        R.Committed.push_back(List[I]->UID);
        R.ROF.push_back(Infos[I].RoundROF);
        R.Initiative.push_back(Infos[I].RoundInitiative);
      }
      for (TFaction* F : {North, South}) R.Failed.push_back(F->BattleSummary.TQFailedOwn);
      R.Draws.insert(R.Draws.end(), Script.Draws.begin(), Script.Draws.end());
    }
    return R;
  };
  const TRound Walked = Fight(false);
  const TRound Alone = Fight(true);
  EXPECT_GT(Walked.Committed.size(), 10u);
  EXPECT_GT(Walked.Failed[0] + Walked.Failed[1], 0);
  EXPECT_EQ(Walked.Committed, Alone.Committed);
  EXPECT_EQ(Walked.ROF, Alone.ROF);
  EXPECT_EQ(Walked.Failed, Alone.Failed);
  EXPECT_TRUE(Walked == Alone);
}

// An engine that changes what the cohesion walks read while the day goes on: every third
// actor gains a level of experience before it acts, every seventh actor's unit turns inactive
// (or active again).
class TChangingEngine : public TBattleEngine {
public:
  using TBattleEngine::TBattleEngine;
  int32_t Actions = 0;

protected:
  void MakeAction(int32_t Index, int32_t Range) override {
    if (TSubUnit* E = RoundSubList()[static_cast<size_t>(Index)]) {
      ++Actions;
      if (Actions % 3 == 0) E->SetExperience(E->Experience + 250);
      if (TUnit* U = E->GetUnit(); U && Actions % 7 == 0) U->Active = U->Active == 0 ? 1 : 0;
    }
    TBattleEngine::MakeAction(Index, Range);
  }
};

// A day of exchanges between stacks whose cohesion abilities follow experience and activity
// keeps the books and the battle log it keeps with every maximum cohesion read on its own.
TEST_F(SharedWalkTest, ADayWithKeptWalksEqualsADayOfPlainReadings) {
  GiveGunsAnActiveOnlyAbility();
  for (int32_t M : {0, 1}) {
    Models->Get(M)->OffFire = Models->Get(M)->DefFire = 25;
    Models->Get(M)->Assault = 8;
    Models->Get(M)->TQ = 6;
  }
  for (TGroup* X : {G, H}) X->GetFaction()->KillGroup(X, false);
  struct TRun {
    std::vector<std::string> Log;
    std::vector<int64_t> Books;
    int32_t Actions = 0;
  };
  const auto Fight = [&](bool Plain) {
    RandSeed = 31337;
    ResetGameUIDs();
    ClearBattleLog();
    TGroup* A = Place(North, {0, 0, 1, 0, 1, 1}, Region, 0);
    TGroup* B = Place(South, {0, 1, 1, 0, 0}, Region, 1);
    for (TGroup* X : {A, B}) {
      for (TSubUnit* E : Elements(X)) E->RebuildAbilities();
      for (const auto& U : *X) U->Active = 1;
    }
    North->BattleSummary.Reset();
    South->BattleSummary.Reset();
    TChangingEngine Engine(*World);
    Engine.PlainCohesionReads = Plain;
    std::vector<TFaction*> InBattle;
    EXPECT_TRUE(Engine.CheckBattles(Region, 1, InBattle));
    TRun Run;
    Run.Actions = Engine.Actions;
    Run.Log = BattleLines();
    for (TFaction* F : {North, South}) {
      const TBattleSummary& S = F->BattleSummary;
      for (int32_t V : {S.FireHitsDone, S.AssaultHitsDone, S.RoutedOwn, S.TQFailedOwn, S.LuckSum}) Run.Books.push_back(V);
      for (int32_t Side = 0; Side < 2; ++Side)
        for (const TBattleLogUnitInfo& I : S.DetailedLog.UnitInfos[static_cast<size_t>(Side)]) {
          Run.Books.push_back(I.UnitUID);
          Run.Books.insert(Run.Books.end(), I.Sums.begin(), I.Sums.end());
          Run.Books.insert(Run.Books.end(), I.Counts.begin(), I.Counts.end());
        }
      for (const auto& X : F->Groups)
        for (TSubUnit* E : Elements(X.get()))
          for (int64_t V : {E->UID, E->Hits, E->GetCohesion(), E->Experience, int32_t{E->BattleMark}})
            Run.Books.push_back(V);
    }
    for (TFaction* F : {North, South})
      while (F->Groups.Count() > 0) {
        TGroup* X = F->Groups.Get(0);
        F->KillGroup(X, false);
      }
    return Run;
  };
  const TRun Kept = Fight(false);
  const TRun Plain = Fight(true);
  EXPECT_GT(Kept.Actions, 20);
  EXPECT_GT(CountOf(Kept.Log, "DmgDone"), 5);
  EXPECT_EQ(Kept.Actions, Plain.Actions);
  EXPECT_EQ(Kept.Books, Plain.Books);
  EXPECT_EQ(Kept.Log, Plain.Log);
}

}  // namespace
}  // namespace battletest
