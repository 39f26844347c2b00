// What others see of a stack: hide, evasion and patrol values, the dominant sub-type, the
// seen-by test with detection and theater concealment, the control needed to enter a land
// region and the base surprise.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <vector>

#include "tests/forces/visibility_fixture.h"

namespace {

using forcestest::TSettingGuard;
using VisibilityTest = forcestest::TVisibilityTest;

TEST_F(VisibilityTest, HideValues) {
  TGroup* G = Placed(North, {DefHQ2, DefHQ3}, 1);
  // Lowest unit 2, terrain 1, every unit led 1, small stack 1.
  EXPECT_EQ(G->GetHideValue(0), 5);
  // The weather of the first call after a staleness mark decides the terrain term.
  EXPECT_EQ(G->GetHideValue(1), 5);
  Stale(G);
  EXPECT_EQ(G->GetHideValue(1), 7);
  // A third such unit loses the small-stack step unless the stack is passive.
  NewUnit(G, DefHQ3, "Third");
  G->Update(updMove);
  EXPECT_EQ(G->GetHideValue(0), 4);
  G->SetPosture(2);
  Stale(G);
  EXPECT_EQ(G->GetHideValue(0), 5);
  // In a region with a structure, not passive: 1.
  G->SetPosture(1);
  TStructureStruc R;
  UStructures::MakeStructureStruc(0, South->UID, R);
  auto City = std::make_unique<TStructure>(nullptr, R, false);
  South->Regions.Fetch(1, true)->RegionStructures->AddStruc(City, false);
  Stale(G);
  EXPECT_EQ(G->GetHideValue(0), 1);
  // Inside the structure: hide 1 and evasion 1, whatever the units and terrain.
  TGroup* Inside = Placed(South, {DefHQ3}, 2);
  Inside->SetInCS(1);
  Stale(Inside);
  EXPECT_EQ(Inside->GetHideValue(0), 1);
  EXPECT_EQ(Inside->GetEvasionValue(), 1);
  // A land stack on water hides one less.
  TGroup* Wet = Placed(North, {DefHQ2}, 4);
  Wet->KindCache = 0;
  EXPECT_EQ(Wet->GetHideValue(0), 2 + 0 + 1 + 1 - 1);
}

TEST_F(VisibilityTest, EvasionPatrolAndDominantSubType) {
  TGroup* G = Placed(North, {DefHQ2, DefHQ3}, 1);
  // Lowest unit evasion: (9 + 2) div 2 = 5; terrain 1 x 5; every unit led 3; small stack 3.
  EXPECT_EQ(G->GetMinUnitEvasion(), 5);
  EXPECT_EQ(G->GetEvasionValue(), 5 + 5 + 3 + 3);
  // Patrol 10 and 20 at cohesion 100 and 50 percent: 20; entrenchment 2 at 90: 22 then 24.
  TSettingGuard<bool> Coh(rulCohesion, true);
  TSettingGuard<int32_t> Prot(cbtProtCoef, 90);
  TModel* P10 = AddModel("Scouts", 0, 5, 100);
  P10->Patrol = 10;
  TModel* P20 = AddModel("Rangers", 0, 5, 100);
  P20->Patrol = 20;
  const int32_t Def = ListUnitDefs->Count();
  AddDef("Patrol", {{P10->UID, 1}, {P20->UID, 1}});
  TGroup* Pat = Placed(South, {Def}, 2);
  TSubUnit* Full = Pat->Get(0)->Get(0);
  TSubUnit* Half = Pat->Get(0)->Get(1);
  Full->SetCohesion(Full->MaxCohesion());
  Half->SetCohesion(Half->MaxCohesion() / 2);
  EXPECT_EQ(Pat->GetPatrolValue(), 20);
  Pat->SetEntrenchment(1);
  Stale(Pat);
  EXPECT_EQ(Pat->GetPatrolValue(), 22);
  Pat->SetEntrenchment(2);
  Stale(Pat);
  EXPECT_EQ(Pat->GetPatrolValue(), 24);
  // Two line units (sub-type 1) and one of sub-type 4, no leader: 1; with leaders, -1.
  TModel* Gun = AddModel("Guns", 0, 4, 40);
  Gun->SubType = 4;
  const int32_t Line = ListUnitDefs->Count();
  AddDef("Line", {{8, 1}});
  AddDef("Battery", {{Gun->UID, 1}});
  TGroup* Mixed = Placed(South, {Line, Line, Line + 1}, 3);
  EXPECT_EQ(Mixed->GetDominantSubType(false), 1);
  EXPECT_EQ(Mixed->GetDominantSubType(true), -1);
  // Led units make up the count: both units of G are led line units.
  EXPECT_EQ(G->GetDominantSubType(true), 1);
}

// The dominant sub-type read the plain way: each sub-type counted on its own, the first with
// the highest count kept, led units making up the rest of the stack.
int32_t PlainDominantSubType(const TGroup& G, bool WithLeaders) {
  int32_t Best = -1, BestCount = 0;
  for (int32_t S = 0; S <= 6; ++S) {
    TCodeSet Set;
    Set.set(static_cast<size_t>(S));
    const int32_t N = G.CountUnitsOfSubTypes(Set, false);
    if (N > BestCount) {
      Best = S;
      BestCount = N;
    }
  }
  if (Best == -1 || !WithLeaders) return Best;
  int32_t Leaders = 0;
  for (const auto& U : G)
    if (U->HasLeader()) ++Leaders;
  return BestCount + Leaders < G.Count() ? -1 : Best;
}

TEST_F(VisibilityTest, DominantSubTypeMatchesPlainCount) {
  // Units of one element of each sub-type, led units of each sub-type, a lone leader and a
  // unit without elements; stacks drawn from them, small ones often to make ties.
  std::vector<int32_t> Defs = DefsOfEverySubType();
  const int32_t Empty = ListUnitDefs->Count();
  AddDef("Empty", {});
  Defs.push_back(Empty);
  std::mt19937 Rng(5021);
  int32_t Ties = 0, Undecided = 0;
  for (int32_t Round = 0; Round < 300; ++Round) {
    TGroup* G = Placed(South, {}, 2);
    const int32_t Size = static_cast<int32_t>(Rng() % 9);
    for (int32_t I = 0; I < Size; ++I)
      NewUnit(G, Defs[Rng() % Defs.size()], "Unit " + std::to_string(I));
    G->Update(updMove);
    for (bool WithLeaders : {false, true}) {
      const int32_t Want = PlainDominantSubType(*G, WithLeaders);
      ASSERT_EQ(G->GetDominantSubType(WithLeaders), Want) << "round " << Round;
      if (Want == -1) ++Undecided;
    }
    std::array<int32_t, 7> Counts{};
    for (const auto& U : *G)
      if (!U->IsLeaderOnly()) ++Counts[static_cast<size_t>(U->GetSubTypeCached())];
    const int32_t Top = *std::max_element(Counts.begin(), Counts.end());
    if (Top > 0 && std::count(Counts.begin(), Counts.end(), Top) > 1) ++Ties;
  }
  // The draw reached ties and stacks without a dominant sub-type.
  EXPECT_GT(Ties, 10);
  EXPECT_GT(Undecided, 10);
}

// The seen-by margin and test of stacks drawn from units of each sub-type, led or not, and lone
// leaders, under concealment lists of the viewer drawn so that the dominant sub-type's value is
// often the lowest of them, sometimes not, and sometimes with no list: the concealment is the
// one of the dominant sub-type as the plain count gives it, led units making up the rest.
TEST_F(VisibilityTest, ConcealmentOfTheDominantSubTypeAsThePlainCount) {
  std::vector<int32_t> Defs = DefsOfEverySubType();
  WatchRegionOne();
  std::mt19937 Rng(8821);
  int32_t MadeUp = 0, NotMadeUp = 0, Seen = 0;
  for (int32_t Round = 0; Round < 400; ++Round) {
    SCOPED_TRACE(Round);
    TGroup* G = Placed(North, {}, 1);
    const int32_t Size = 1 + static_cast<int32_t>(Rng() % 6);
    for (int32_t I = 0; I < Size; ++I) NewUnit(G, Defs[Rng() % Defs.size()], "Unit " + std::to_string(I));
    G->Update(updMove);
    std::array<int32_t, 7> List{};
    const bool Listed = Rng() % 5 != 0;
    if (Listed) {
      for (int32_t& V : List) V = Rng() % 3 == 0 ? static_cast<int32_t>(Rng() % 4) - 2 : 0;
      South->TheaterConcealment.assign(1, List);
    } else {
      South->TheaterConcealment.clear();
    }
    const int32_t S = PlainDominantSubType(*G, true);
    const int32_t Counted = PlainDominantSubType(*G, false);
    int32_t Lowest = 0;
    for (int32_t V : List) Lowest = std::min(Lowest, V);
    int32_t C = 0;
    if (Listed) C = S == -1 ? Lowest : List[static_cast<size_t>(S)];
    if (Counted != -1 && Listed && List[static_cast<size_t>(Counted)] != Lowest) ++(S == -1 ? NotMadeUp : MadeUp);
    const int32_t D = World->RegionCmns->GetDetectValueWithAdj(1, South, 0);
    const int32_t H = G->GetHideValue(0);
    EXPECT_EQ(G->IsSeenByFaction(South, 0), D - H - C);
    const bool Want = D >= H || D >= H + C;
    EXPECT_EQ(G->IsSeenBy(South, 0), Want);
    Seen += Want;
  }
  South->TheaterConcealment.clear();
  // Stacks whose led units decide the concealment, each way, and stacks seen or not.
  EXPECT_GT(MadeUp, 10);
  EXPECT_GT(NotMadeUp, 10);
  EXPECT_GT(Seen, 20);
  EXPECT_LT(Seen, 380);
  EXPECT_EQ(Errors() + Criticals(), 0) << AllLog();
}

// A unit's sub-type read the plain way: a pass per sub-type from the lowest, each over the
// elements in order; an element above 6 met in the first pass ends it (Warned).
int32_t PlainSubType(const TUnit& U, bool& Warned) {
  Warned = false;
  for (int32_t Pass = 0; Pass <= 6; ++Pass)
    for (const auto& E : U) {
      const TModel* M = E->GetModel();
      const int32_t S = M ? M->SubType : -1;
      if (S > 6) {
        Warned = true;
        return 0;
      }
      if (S == Pass && !E->IsLeaderOnly()) return Pass;
    }
  return 0;
}

TEST_F(VisibilityTest, UnitSubTypeMatchesThePassesBySubType) {
  // Models of every sub-type, two out of range and two lone leaders (sub-types 0 and 3); the
  // elements of a unit of five take them at random, often the same few to make repeats.
  std::vector<int32_t> Models;
  for (int32_t S : {0, 1, 2, 3, 4, 5, 6, 7, 200}) {
    TModel* M = AddModel("Kind " + std::to_string(S), 0, 6, 50);
    M->SubType = S;
    Models.push_back(M->UID);
  }
  for (int32_t S : {0, 3}) {
    TModel* L = AddLeaderModel("Leader " + std::to_string(S), 1, 3, 1);
    L->SubType = S;
    Models.push_back(L->UID);
  }
  const int32_t Def = ListUnitDefs->Count();
  AddDef("Five", {{Models[0], 5}});
  TGroup* G = Placed(South, {Def}, 2);
  TUnit* U = G->Get(0);
  ASSERT_EQ(U->Count(), 5);
  std::mt19937 Rng(917);
  int32_t Warnings = 0, Leaders = 0, Zero = 0;
  for (int32_t Round = 0; Round < 400; ++Round) {
    const size_t Span = Round % 2 == 0 ? Models.size() : 4;
    for (const auto& E : *U) E->ModelUID = Models[Rng() % Span + (Round % 4 == 1 ? Models.size() - 4 : 0)];
    bool Warned = false;
    const int32_t Want = PlainSubType(*U, Warned);
    const int32_t Before = CountInLog("Erroneous sub-unit subtype");
    ASSERT_EQ(U->GetSubType(), Want) << "round " << Round;
    ASSERT_EQ(U->GetSubTypeCached(), Want) << "round " << Round;
    ASSERT_EQ(CountInLog("Erroneous sub-unit subtype") - Before, Warned ? 1 : 0) << "round " << Round;
    Warnings += Warned ? 1 : 0;
    Zero += Want == 0 ? 1 : 0;
    for (const auto& E : *U) Leaders += E->IsLeaderOnly() ? 1 : 0;
  }
  // The draw reached warnings, lone leaders and units of sub-type 0.
  EXPECT_GT(Warnings, 20);
  EXPECT_GT(Leaders, 100);
  EXPECT_GT(Zero, 20);
}

TEST_F(VisibilityTest, ControlToEnter) {
  TGroup* G = Placed(North, {DefHQ2}, 1);
  G->HostileControlCache = 40;
  G->EvasionCache = 4;
  // Max(0, Min(Round(40 / 4), 90) - 2 x 4) = 2.
  EXPECT_EQ(G->GetRequiredControl(), 2);
  EXPECT_FALSE(G->HasControlToEnter(2));
  North->Regions.Fetch(2, true)->SetControl(2);
  World->RegionCmns->Update(2, 16);
  EXPECT_TRUE(G->HasControlToEnter(2));
  EXPECT_EQ(North->Regions.Fetch(2, false)->GetAlliedControl(), 2);
  // Any water region can be entered.
  G->HostileControlCache = 1000;
  EXPECT_TRUE(G->HasControlToEnter(4));
  EXPECT_FALSE(G->HasControlToEnter(3));
  // The hostile control comes from the enemy stacks' patrol in the stack's region.
  TModel* Scout = AddModel("Hunters", 0, 5, 100);
  Scout->Patrol = 30;
  const int32_t Def = ListUnitDefs->Count();
  AddDef("Hunters", {{Scout->UID, 1}});
  TGroup* Enemy = Placed(South, {Def}, 1);
  Enemy->SetPosture(0);
  Enemy->Get(0)->Get(0)->SetCohesion(Enemy->Get(0)->Get(0)->MaxCohesion());
  Stale(G);
  EXPECT_EQ(G->GetHostileControl(), 30);
  EXPECT_EQ(Enemy->GetFriendlyControl(), 30);
}

// The control a step needs against the plain reading (the relation of every record with
// control asked, the sum compared with the need), for needs of none and of some, every
// relation, and controls set directly, a few below 0 (out of the setter's range): an ally's
// negative control makes even a need of 0 unmet.
TEST_F(VisibilityTest, ControlToEnterMatchesThePlainSumForEveryNeedAndRelation) {
  TGroup* G = Placed(North, {DefHQ2}, 1);
  const auto Plain = [&](int32_t R) {
    if (R == 4) return true;  // water
    int32_t Sum = 0;
    for (const auto& I : World->RegionCmns->Get(R)->Infos)
      if (I->InfoControl != 0 && I->Faction && North->IsAlly(I->Faction)) Sum += I->InfoControl;
    return Sum >= G->GetRequiredControl();
  };
  std::mt19937 Rng(77);
  const auto Control = [&Rng] {
    const uint32_t K = Rng() % 6;
    return K < 2 ? 0 : K == 2 ? -static_cast<int32_t>(1 + Rng() % 30) : static_cast<int32_t>(Rng() % 101);
  };
  int32_t Met = 0, Unmet = 0, UnmetWithoutNeed = 0;
  for (int32_t Relation : {-50, 0, 50, static_cast<int32_t>(RelationUnset)}) {
    World->Relations.SetValueByKeys(Relation, North->UID, South->UID);
    for (int32_t Trial = 0; Trial < 60; ++Trial) {
      const int32_t R = 1 + static_cast<int32_t>(Rng() % 4);
      for (TFaction* F : {North, South}) F->Regions.Fetch(R, true)->Control = Control();
      World->RegionCmns->Update(R, 16);
      // Needs of 0 (no hostile control, or a stack evasive enough) and of up to 90.
      G->HostileControlCache = Rng() % 3 == 0 ? 0 : static_cast<int32_t>(Rng() % 400);
      G->EvasionCache = 1 + static_cast<int32_t>(Rng() % 8);
      SCOPED_TRACE("relation " + std::to_string(Relation) + ", trial " + std::to_string(Trial) + ", region " +
                   std::to_string(R));
      const bool Want = Plain(R);
      ASSERT_EQ(G->HasControlToEnter(R), Want);
      (Want ? Met : Unmet) += 1;
      if (!Want && G->GetRequiredControl() == 0) ++UnmetWithoutNeed;
    }
  }
  EXPECT_GT(Met, 40);
  EXPECT_GT(Unmet, 20);
  EXPECT_GT(UnmetWithoutNeed, 0);
  // An allied faction's negative control with no need: unmet; the same faction at war: met.
  World->Relations.SetValueByKeys(50, North->UID, South->UID);
  North->Regions.Fetch(2, true)->Control = 0;
  South->Regions.Fetch(2, true)->Control = -5;
  World->RegionCmns->Update(2, 16);
  G->HostileControlCache = 0;
  ASSERT_EQ(G->GetRequiredControl(), 0);
  EXPECT_FALSE(G->HasControlToEnter(2));
  World->Relations.SetValueByKeys(-50, North->UID, South->UID);
  EXPECT_TRUE(G->HasControlToEnter(2));
}

TEST_F(VisibilityTest, SeenByDetectionAndConcealment) {
  TGroup* G = Placed(North, {DefHQ2, DefHQ3}, 1);  // hide 5, dominant sub-type 1
  ASSERT_EQ(G->GetHideValue(0), 5);
  EXPECT_TRUE(G->IsSeenBy(North, 0));
  EXPECT_EQ(G->IsSeenByFaction(North, 0), 255);
  // South's detection: a scout of land detection 4 next door gives 3 in region 1.
  WatchRegionOne();
  EXPECT_EQ(World->RegionCmns->GetDetectValueWithAdj(1, South, 0), 3);
  EXPECT_FALSE(G->IsSeenBy(South, 0));
  EXPECT_EQ(G->IsSeenByFaction(South, 0), 3 - 5);
  // Concealment -2 for the dominant sub-type: 3 >= 5 - 2, seen with a margin of 0.
  South->TheaterConcealment.assign(1, {0, -2, 0, 0, 0, 0, 0});
  EXPECT_TRUE(G->IsSeenBy(South, 0));
  EXPECT_EQ(G->IsSeenByFaction(South, 0), 0);
  // The computer's detection bonus.
  South->TheaterConcealment.clear();
  TSettingGuard<int32_t> Bonus(AIDetectBonus, 2);
  EXPECT_FALSE(G->IsSeenBy(South, 0));
  South->AILevel = 1;
  EXPECT_TRUE(G->IsSeenBy(South, 0));
  South->AILevel = 0;
  // Off the main map: never seen by another faction.
  G->Editing = 1;
  G->SetStartGameSpace(3);
  G->Editing = 0;
  EXPECT_FALSE(G->IsSeenBy(South, 0));
  EXPECT_EQ(Errors() + Criticals(), 0) << AllLog();
}

// The seen-by test agrees with the margin of the full reading (detection with the computer's
// bonus, less hide and concealment) whenever detection alone does not reach the hide value.
TEST_F(VisibilityTest, SeenByAgreesWithTheMarginOfEveryTerm) {
  TGroup* G = Placed(North, {DefHQ2, DefHQ3}, 1);  // hide 5, dominant sub-type 1
  WatchRegionOne();
  ASSERT_EQ(World->RegionCmns->GetDetectValueWithAdj(1, South, 0), 3);
  int32_t Seen = 0;
  for (int32_t AI : {0, 1})
    for (int32_t Bonus : {0, 1, 2})
      for (int32_t Concealment : {1, 0, -1, -2, -3}) {
        TSettingGuard<int32_t> Held(AIDetectBonus, Bonus);
        South->AILevel = AI;
        South->TheaterConcealment.assign(1, {0, Concealment, 0, 0, 0, 0, 0});
        const int32_t D = 3 + (AI > 0 ? Bonus : 0);
        const int32_t Margin = D - 5 - Concealment;
        // Detection reaching the hide value sees the stack whatever the concealment.
        const bool Want = D >= 5 || Margin >= 0;
        EXPECT_EQ(G->IsSeenByFaction(South, 0), Margin) << AI << " " << Bonus << " " << Concealment;
        EXPECT_EQ(G->IsSeenBy(South, 0), Want) << AI << " " << Bonus << " " << Concealment;
        Seen += Want;
      }
  South->AILevel = 0;
  EXPECT_GT(Seen, 0);
  EXPECT_EQ(Errors() + Criticals(), 0) << AllLog();
}

TEST_F(VisibilityTest, ARegionWithoutTheaterHidesTheStackAndIsReported) {
  TGroup* G = Placed(North, {DefHQ2}, 5);
  EXPECT_FALSE(G->IsSeenBy(South, 0));
  EXPECT_EQ(CountLines({"[Error    ]", "TGroup.IsSeenBy", "Unable to find the theater of group"}), 1);
  EXPECT_EQ(G->IsSeenByFaction(South, 0), 0);
  EXPECT_EQ(CountLines({"[Error    ]", "TGroup.IsSeenBy", "Unable to find the Theater of group"}), 1);
}

TEST_F(VisibilityTest, BaseSurpriseOfTheLeadersAbility) {
  TAbiDef* Ambush = AddAbility(10, 3, {{1, 1}});
  TModel* Raider = AddLeaderModel("Raider", 1, 5, 2);
  Give(Raider, Ambush, 3);
  const int32_t Def = AddSingleDef("Raider", Raider->UID);
  TGroup* G = Placed(North, {Def}, 1);
  EXPECT_EQ(G->GetBaseSurprise(), 30);
  Raider->Abilities.Get(0)->Level = 12;
  G->Get(0)->Get(0)->RebuildAbilities();
  G->Update(updMove);
  EXPECT_EQ(G->GetBaseSurprise(), 100);
  EXPECT_EQ(Placed(North, {DefHQ2}, 2)->GetBaseSurprise(), 0);
}

}  // namespace
