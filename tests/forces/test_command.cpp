// Command: the commanding leader, command points and penalties, the cost of units of other
// nations, leader picks, activation, and the chain of HQ and GHQ stacks with its radius and
// slots, its forming, dismissal and merging, its names and its coordinated moves.
#include <algorithm>

#include "core/ULocalize.h"
#include "core/UGlobProcCalendar.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "tests/forces/rules_fixture.h"

namespace {

using forcestest::TRuleFaction;
using forcestest::TRulesTest;

class CommandTest : public TRulesTest {
protected:
  void SetUp() override {
    TRulesTest::SetUp();
    MakeMap(16);
    Models->Get(0)->IsSupport = false;  // line infantry fights
  }
  // A unit definition of one leader of a new model.
  int32_t LeaderDef(int32_t Rank, int32_t Seniority, int32_t Strategic, bool Land = true,
                    bool Naval = false, const std::string& Nation = "NOR") {
    TModel* M = AddLeaderModel("Leader " + std::to_string(Models->Count()), Rank, Seniority,
                               Strategic, Land, Naval);
    M->Kind = M->Domain = 0;
    M->NationTag = Nation;
    return AddSingleDef(M->Name, M->UID, 0, Nation);
  }
  // A GHQ stack in Region: its command unit (a rank-3 leader of strategic 5, seniority 1)
  // tagged "First Army", and a line-infantry brigade.
  TGroup* MakeGHQ(int32_t Region = 12) {
    TGroup* G = StackOf(North, {LeaderDef(3, 1, 5), 0}, Region);
    G->Get(0)->GHQTag = "First Army";
    G->Update(updMove);
    EXPECT_TRUE(G->IsGHQ());
    return G;
  }
  // The stack's unit led by a leader of that rank: the stack update orders units by their
  // sort key, so positions do not follow the order they were added in.
  static TUnit* UnitOfRank(TGroup* G, int32_t Rank) {
    for (int32_t I = 0; I < G->Count(); ++I)
      if (TSubUnit* L = G->Get(I)->GetLeader(); L && L->GetLeaderRank() == Rank) return G->Get(I);
    return nullptr;
  }
};

TEST_F(CommandTest, TheCommandingLeader) {
  // The prevailing leader of the stack's kind commands.
  TGroup* G =
      StackOf(North, {LeaderDef(1, 1, 3), 0, LeaderDef(2, 9, 3), LeaderDef(3, 1, 3, false, true)});
  ASSERT_NE(G->GetLeader(), nullptr);
  EXPECT_EQ(G->GetLeader()->GetLeaderRank(), 2);
  TUnit* RankTwo = UnitOfRank(G, 2);
  ASSERT_NE(RankTwo, nullptr);
  EXPECT_EQ(G->GetLeaderUnit(), RankTwo);
  EXPECT_EQ(G->CountLeaderUnits(-1, false), 3);
  EXPECT_EQ(G->CountLeaderUnits(1, true), 1);
  EXPECT_EQ(G->CountLeaderOnlyUnits(), 3);
  EXPECT_FALSE(G->IsOnlyLeaders());
  // A stack of one lone leader who cannot lead its kind still has him as its commander.
  TGroup* Lone = StackOf(North, {LeaderDef(3, 1, 3, false, true)});
  ASSERT_NE(Lone->GetLeader(), nullptr);
  EXPECT_EQ(Lone->GetLeader(), Lone->Get(0)->Get(0));
  EXPECT_TRUE(Lone->IsOnlyLeaders());
  // A unit taken out takes its leader along.
  std::unique_ptr<TUnit> Out = G->DetachUnit(RankTwo);
  ASSERT_NE(G->GetLeader(), nullptr);
  EXPECT_EQ(G->GetLeader()->GetLeaderRank(), 1);
  // Without a leader the stack's detection stands for its strategic value.
  TGroup* Plain = StackOf(North, {0});
  EXPECT_EQ(Plain->GetLeader(), nullptr);
  EXPECT_EQ(Plain->GetStrategicValue(), 2);
  EXPECT_EQ(G->GetStrategicValue(), 3);
}

TEST_F(CommandTest, OutOfChainStacksHaveFewerPoints) {
  ldrCommandMaximaRank1 = 9;
  struct TCase {
    int32_t Coeff, Cap, Available, CommandCap;
  };
  const TCase Cases[] = {
      {100, 999, 9, 999},
      {50, 999, 4, 500},
      {50, 6, 3, 3},
      {150, 999, 14, 1498},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.Coeff << " " << C.Cap);
    ldrOutOfChainCmdCoeff = C.Coeff;
    ldrCommandCap = C.Cap;
    TGroup* G = StackOf(North, {LeaderDef(1, 1, 3), 0});
    EXPECT_EQ(G->GetCommandCap(), C.CommandCap);
    EXPECT_EQ(G->GetCmdPointsAvailable(), C.Available);
    EXPECT_EQ(G->GetCmdPointsNeeded(), 1);  // the brigade; the leader's unit costs nothing
    EXPECT_EQ(G->GetCmdPointsBalance(), 9 - 1);
  }
  // Fleets are not out of any chain.
  ldrOutOfChainCmdCoeff = 50;
  ldrCommandCap = 999;
  TGroup* Fleet = StackOf(North, {2});
  EXPECT_EQ(Fleet->GetCommandCap(), 999);
}

TEST_F(CommandTest, CommandPenalty) {
  struct TCase {
    int32_t Available, Needed, Extra;
    bool WithExtra;
    int32_t MaxPenalty, Penalty;
  };
  const TCase Cases[] = {
      {0, 10, 0, false, 35, 35},  // min(35, 50)
      {5, 10, 0, false, 35, 25},  // min(50, 25, 35)
      {10, 10, 0, false, 35, 0}, {12, 10, 0, false, 35, 0}, {0, 0, 0, false, 35, 0},
      {9, 10, 0, false, 35, 5},  {1, 3, 0, false, 35, 10},  {0, 10, 0, false, 20, 20},
      {5, 10, 5, true, 35, 0},   {5, 10, 5, false, 35, 25}, {2, 10, 1, true, 35, 35},
  };
  TGroup* G = StackOf(North, {0});
  for (const TCase& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.Available << "/" << C.Needed);
    ldrMaxStackCmdPenalty = C.MaxPenalty;
    G->CmdPointsAvailableCache = C.Available;
    G->CmdPointsNeededCache = C.Needed;
    G->ExtraCmdPoints = C.Extra;
    EXPECT_EQ(G->CalcCommandPenalty(C.WithExtra), C.Penalty);
    EXPECT_EQ(G->IsOverCommandCap(), false);
  }
  G->CmdPointsNeededCache = 1000;
  EXPECT_TRUE(G->IsOverCommandCap());
}

TEST_F(CommandTest, UnitsOfOtherNationsCostMore) {
  AddDef("North Brigade", {{0, 1}});
  TUnitDef* A = ListUnitDefs->Get(ListUnitDefs->Count() - 1);
  A->NationTag = "NOR";
  A->CmdCost = 1;
  AddDef("South Brigade", {{0, 1}});
  TUnitDef* B = ListUnitDefs->Get(ListUnitDefs->Count() - 1);
  B->NationTag = "SOU";
  B->CmdCost = 2;
  AddDef("South Guard", {{0, 1}});
  TUnitDef* C = ListUnitDefs->Get(ListUnitDefs->Count() - 1);
  C->NationTag = "SOU";
  C->CmdCost = 0;
  const int32_t Leader = LeaderDef(2, 1, 3);
  TGroup* Mixed = StackOf(North, {Leader, A->UID, B->UID, C->UID});
  EXPECT_EQ(Mixed->GetUnitsNationTags(), "NOR|");
  EXPECT_EQ(Mixed->GetCmdPointsNeeded(), 1 + 2 * 4 + 2);
  EXPECT_EQ(Mixed->GetCmdCostWithoutHQ(), 1 + 2 + 0);
  TGroup* Home = StackOf(North, {Leader, A->UID, A->UID});
  EXPECT_EQ(Home->GetCmdPointsNeeded(), 2);
  // Support units cost what they cost.
  B->ModelTypes.Clear();
  B->ModelTypes.Add(1, 1);  // field guns: support
  TGroup* Supported = StackOf(North, {Leader, A->UID, B->UID});
  EXPECT_EQ(Supported->GetCmdPointsNeeded(), 1 + 2);
  // A leader who may command the other nation too (an ability naming it).
  TModel* L = Mixed->GetLeader()->GetModel();
  TAbiDef* Allies = AddAbility(14, 3, {});
  Allies->StrParams[0] = "SOU";
  Give(L, Allies, 1);
  Mixed->GetLeader()->RebuildAbilities();
  Mixed->Update(updMove);
  EXPECT_EQ(Mixed->GetUnitsNationTags(), "NOR|SOU|");
  EXPECT_EQ(Mixed->GetCmdPointsNeeded(), 1 + 2 + 0);
}

TEST_F(CommandTest, LeaderCommandAbilities) {
  const int32_t Def = LeaderDef(1, 1, 3);
  TModel* L = ListUnitDefs->Get(Def)->GetFirstModel();
  Give(L, AddAbility(19, 3, {{0, 3}}), 2);          // 3 + 2 - 1
  Give(L, AddAbility(19, 3, {{0, 5}, {4, 1}}), 1);  // GHQ commanders only
  Give(Models->Get(0), AddAbility(19, 2, {{0, 1}, {1, 1}}, 3), 1);
  TGroup* G = StackOf(North, {Def, 0});
  EXPECT_EQ(G->GetLeaderCommandBonus(false, -1), 4 + 1);
  EXPECT_EQ(G->GetLeaderCommandBonus(true, -1), 1);
  EXPECT_EQ(G->GetCmdPointsAvailable(), 2 + 5);
}

TEST_F(CommandTest, TheaterCommanderAbilityCountsOnlyForTheTheatersCommander) {
  const int32_t Def = LeaderDef(1, 1, 3);
  Give(ListUnitDefs->Get(Def)->GetFirstModel(), AddAbility(19, 3, {{0, 3}, {2, 1}}), 1);
  TGroup* G = StackOf(North, {Def, 0}, 2);                     // theater 0: regions 0 to 5
  TGroup* Senior = StackOf(North, {LeaderDef(2, 1, 3), 0}, 8);  // theater 1
  World->RegionCmns = std::make_unique<TRegionCmns>(*RegionDefs, World.get());
  const auto Place = [&](TGroup* S, int32_t Region) {
    for (int32_t I = 0; I < North->Regions.Count(); ++I) {
      auto& L = North->Regions.Get(I)->RegionGroups;
      L.erase(std::remove(L.begin(), L.end(), S), L.end());
    }
    S->Editing = 1;
    S->StartSubSpace = S->EndSubSpace = Region;
    S->Editing = 0;
    North->Regions.Fetch(Region, true)->RegionGroups.push_back(S);
    World->RegionCmns->BaseUpdates();
  };
  Place(G, 2);
  Place(Senior, 8);
  EXPECT_EQ(G->GetLeaderCommandBonus(false, -1), 3);
  EXPECT_EQ(G->GetLeaderCommandBonus(false, 4), 3);  // a region of the same theater
  EXPECT_EQ(G->GetLeaderCommandBonus(false, 8), 0);  // a region of the other theater
  // A senior leader in the same theater commands it: the ability no longer counts.
  Place(Senior, 3);
  EXPECT_EQ(G->GetLeaderCommandBonus(false, -1), 0);
}

TEST_F(CommandTest, LeaderPicks) {
  TGroup* G = StackOf(North, {LeaderDef(1, 1, 0), LeaderDef(2, 1, 3), LeaderDef(3, 1, 3), 0});
  TUnit* Two = UnitOfRank(G, 2);
  TUnit* Three = UnitOfRank(G, 3);
  ASSERT_NE(Two, nullptr);
  ASSERT_NE(Three, nullptr);
  for (int32_t I = 0; I < 20; ++I) {
    EXPECT_EQ(G->PickLeaderUnit(2, false, false, false, 0, false), Two);
    EXPECT_EQ(G->PickLeaderUnitByCommand(5, false, false, false, 0, false), Three);
    // The commanding leader's unit is skipped, and a rating sum of 0 weighs nothing.
    EXPECT_EQ(G->PickLeaderUnit(-1, true, true, false, 0, false), Two);
  }
  EXPECT_EQ(G->PickLeaderUnit(3, true, false, false, 0, false), nullptr);
  EXPECT_EQ(G->PickLeaderUnit(2, false, false, false, 2, false), nullptr);
}

TEST_F(CommandTest, ActivationAndActedMarks) {
  TGroup* G = StackOf(North, {LeaderDef(2, 1, 3), 0});
  G->Get(0)->Active = 0;
  EXPECT_FALSE(G->IsActivated());
  G->Get(0)->Active = 1;
  EXPECT_TRUE(G->IsActivated());
  EXPECT_TRUE(StackOf(North, {0})->IsActivated());
  TGroup* Fleet = StackOf(North, {2});
  EXPECT_TRUE(Fleet->IsActivated());
  G->MarkUnitsActed();
  EXPECT_EQ(G->Get(1)->HasActed, 1);
}

TEST_F(CommandTest, GHQRadiusAndSlots) {
  TGroup* GHQ = MakeGHQ();
  TSubUnit* Commander = GHQ->GetGHQCommander();
  ASSERT_NE(Commander, nullptr);
  EXPECT_EQ(GHQ->GetGHQName(), "First Army");
  EXPECT_EQ(GHQ->GetLeader(), Commander);
  struct TCase {
    int32_t Bonus, Coeff, Extra, Command, Action;
  };
  const TCase Cases[] = {
      {0, 100, 0, 5, 5},  {15, 100, 0, 12, 12},  // strategic 20: capped at 12
      {-3, 100, 0, 3, 3}, {0, 50, 0, 3, 5},     {0, 100, 4, 9, 5},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.Bonus << " " << C.Coeff << " " << C.Extra);
    Commander->StrategicBonus = C.Bonus;
    ldrGHQStackCoeffRange = C.Coeff;
    ldrGHQStackBonusRange = C.Extra;
    EXPECT_EQ(GHQ->GetGHQRadius(true), C.Command);
    EXPECT_EQ(GHQ->GetGHQRadius(false), C.Action);
  }
  Commander->StrategicBonus = 0;
  ldrGHQStackCoeffRange = 100;
  ldrGHQStackBonusRange = 0;
  GHQ->CalcGHQRegions();
  EXPECT_EQ(GHQ->GHQRegions.Count(), 9);  // 7 .. 15: five steps from 12 on a row of 16
  EXPECT_TRUE(GHQ->GHQRegions.Contains(7, false));
  EXPECT_FALSE(GHQ->GHQRegions.Contains(6, false));
  EXPECT_EQ(GHQ->GetMaxHQSlots(), 5 * 2 + 3 + 2);
  Commander->SeniorityOffset = 2;
  EXPECT_EQ(GHQ->GetMaxHQSlots(), 5 * 2 + 3);
  EXPECT_EQ(StackOf(North, {LeaderDef(3, 1, 5)})->GetGHQRadius(true), 0);  // no GHQ
}

TEST_F(CommandTest, CreatingAndLeavingHQStacks) {
  TGroup* GHQ = MakeGHQ();
  // A fleet, a stack without a leader of rank 2 and a stack without a GHQ in reach.
  EXPECT_EQ(StackOf(North, {2})->CreateHQStack(nullptr, false, false), 1);
  EXPECT_EQ(StackOf(North, {LeaderDef(1, 1, 3), 0})->CreateHQStack(GHQ, false, false), 1);
  TGroup* Corps = StackOf(North, {LeaderDef(2, 1, 3), 0});
  EXPECT_EQ(Corps->CreateHQStack(nullptr, false, false), 2);
  EXPECT_FALSE(Corps->IsHQ());
  // The faction finds the GHQ.
  North->NearestGHQ = GHQ;
  EXPECT_EQ(Corps->CreateHQStack(nullptr, false, false), 0);
  EXPECT_EQ(Corps->Get(0)->GHQLink, "First Army");
  EXPECT_TRUE(Corps->IsHQ());
  EXPECT_EQ(Corps->GetParentGHQ(), GHQ);
  ASSERT_EQ(GHQ->AttachedHQs.size(), 1u);
  EXPECT_EQ(GHQ->GetFreeHQSlots(), 15 - 1);
  EXPECT_EQ(Corps->CreateHQStack(GHQ, false, false), 1);  // already an HQ
  // In the GHQ's radius the HQ has the commander's strategic rating on top.
  EXPECT_EQ(Corps->GetCmdPointsAvailable(), 4 + 5);
  EXPECT_TRUE(Corps->HasChainPartnerInRegion(12));
  EXPECT_TRUE(GHQ->HasChainPartnerInRegion(12));
  EXPECT_FALSE(StackOf(North, {0})->HasChainPartnerInRegion(12));
  std::vector<TGroup*> Children;
  GHQ->GetChildHQStackListInRadius(12, Children, true, 1);
  EXPECT_EQ(Children, std::vector<TGroup*>{Corps});
  GHQ->Posture = 2;
  Corps->Posture = 1;
  GHQ->SharePostureWithChildHQs(1, true);
  EXPECT_EQ(Corps->Posture, 2);
  // Far from the GHQ the bonus is lost.
  TGroup* Far = StackOf(North, {LeaderDef(2, 1, 3), 0}, 2);
  ASSERT_EQ(Far->CreateHQStack(GHQ, false, false), 0);
  EXPECT_EQ(Far->GetCmdPointsAvailable(), 4);
  // Detaching.
  Corps->DetachFromGHQ();
  EXPECT_FALSE(Corps->IsHQ());
  EXPECT_TRUE(Corps->Get(0)->GHQLink.empty());
  ASSERT_EQ(GHQ->AttachedHQs.size(), 1u);
  EXPECT_EQ(GHQ->AttachedHQs[0], Far);
}

TEST_F(CommandTest, ChainLinksFollowTheLeaders) {
  TGroup* GHQ = MakeGHQ();
  // The link of another unit moves to the leader's unit.
  TGroup* Corps = StackOf(North, {LeaderDef(2, 1, 3), 0});
  Corps->Get(1)->GHQLink = "First Army";
  Corps->Update(updMove);
  EXPECT_EQ(Corps->Get(0)->GHQLink, "First Army");
  EXPECT_TRUE(Corps->Get(1)->GHQLink.empty());
  EXPECT_EQ(Corps->GetParentGHQ(), GHQ);
  // A leader of rank 1 loses the link.
  TGroup* Division = StackOf(North, {LeaderDef(1, 1, 3), 0});
  Division->Get(0)->GHQLink = "First Army";
  Division->FindParentGHQ(true);
  EXPECT_TRUE(Division->Get(0)->GHQLink.empty());
  EXPECT_EQ(Division->GetParentGHQ(), nullptr);
  // A GHQ whose commander falls below rank 3 loses its tag, and its HQs their link.
  GHQ->GetGHQCommander()->RankOffset = -1;
  GHQ->Update(updMove);
  EXPECT_FALSE(GHQ->IsGHQ());
  EXPECT_TRUE(GHQ->Get(0)->GHQTag.empty());
  EXPECT_FALSE(Corps->IsHQ());
  EXPECT_TRUE(Corps->Get(0)->GHQLink.empty());
  // A parent that left the faction is no parent.
  TGroup* Second = MakeGHQ(11);
  TGroup* Army = StackOf(North, {LeaderDef(2, 1, 3), 0});
  ASSERT_EQ(Army->CreateHQStack(Second, false, false), 0);
  ASSERT_TRUE(North->Groups.Remove(Second));
  EXPECT_FALSE(Army->IsHQ());
}

TEST_F(CommandTest, FormingAndDismissingAGHQ) {
  // The faction keeps its list of GHQs still to raise only with the out-of-chain coefficient.
  ldrOutOfChainCmdCoeff = 50;
  TGroup* G = StackOf(North, {LeaderDef(3, 1, 5), 0});
  North->UpdateAvailableGHQs();
  ASSERT_EQ(North->AvailableGHQs.Count(), 2);
  EXPECT_TRUE(G->CanFormGHQ(false));
  EXPECT_TRUE(G->CanUseSpecOrder(16));
  EXPECT_FALSE(G->CanUseSpecOrder(17));
  // The entry nearest to region 12: "First Army" of region 12, not "Second Army" of region 3.
  ASSERT_TRUE(G->CreateGHQStack(-1, false));
  EXPECT_TRUE(G->IsGHQ());
  EXPECT_EQ(G->Name, "First Army");
  ASSERT_NE(G->GetGHQCommandUnit(), nullptr);
  EXPECT_EQ(G->GetGHQCommandUnit()->GHQTag, "First Army");
  EXPECT_EQ(North->AvailableGHQs.Count(), 1);
  EXPECT_FALSE(G->CanFormGHQ(false));
  EXPECT_TRUE(G->CanUseSpecOrder(17));
  // Dismissed, the stack is a plain stack again and its entry is free.
  G->DismissGHQ();
  EXPECT_FALSE(G->IsGHQ());
  EXPECT_FALSE(G->GetLeaderUnit()->HasGHQTag());
  EXPECT_EQ(North->AvailableGHQs.Count(), 2);
  // No GHQ without a leader of rank 3, nor an entry of the stack's nation.
  EXPECT_FALSE(StackOf(North, {LeaderDef(2, 1, 5), 0})->CanFormGHQ(false));
  EXPECT_FALSE(StackOf(North, {LeaderDef(3, 1, 5, true, false, "SAX"), 0})->CanFormGHQ(false));
  // Under the full chain of command a GHQ needs a unit of the GHQ family: without one it is
  // refused, and the missing unit is written down.
  rulCommandChain = 2;
  TGroup* H = StackOf(North, {LeaderDef(3, 1, 5), 0});
  ClearLog();
  EXPECT_FALSE(H->CreateGHQStack(-1, false));
  EXPECT_FALSE(H->IsGHQ());
  EXPECT_TRUE(LogLineHas({"TGroup.CreateGHQStack", "Erroneous logic while creating the GHQ in group (1)"}));
}

TEST_F(CommandTest, MergingSettlesTheChainOfCommand) {
  North->Regions.Fetch(12, true);  // the view a merged stack leaves when it is freed
  TGroup* GHQ = MakeGHQ();
  TGroup* Corps = StackOf(North, {LeaderDef(2, 1, 3), 0});
  North->NearestGHQ = GHQ;
  ASSERT_EQ(Corps->CreateHQStack(nullptr, false, false), 0);
  ASSERT_EQ(GHQ->AttachedHQs.size(), 1u);
  // An HQ merged into its GHQ leaves the chain: no unit of the GHQ keeps its link.
  TGroup* Source = Corps;
  ASSERT_TRUE(GHQ->AddGroup(Source, true, false));
  EXPECT_EQ(Source, nullptr);
  EXPECT_TRUE(GHQ->AttachedHQs.empty());
  for (const auto& U : *GHQ) EXPECT_FALSE(U->HasGHQLink()) << U->GetName();
  EXPECT_EQ(GHQ->Name, "First Army");
  // A second GHQ merged in gives up its role: one tag remains.
  TGroup* Second = StackOf(North, {LeaderDef(3, 2, 4), 0});
  Second->Get(0)->GHQTag = "Second Army";
  Second->Update(updMove);
  ASSERT_TRUE(Second->IsGHQ());
  ASSERT_TRUE(GHQ->AddGroup(Second, true, false));
  int32_t Tags = 0;
  for (const auto& U : *GHQ) Tags += U->HasGHQTag() ? 1 : 0;
  EXPECT_EQ(Tags, 1);
  EXPECT_EQ(GHQ->GetGHQName(), "First Army");
  // A fleet takes in no HQ: the HQ stack merged into it leaves its GHQ first.
  TGroup* HQ = StackOf(North, {LeaderDef(2, 1, 3), 0});
  ASSERT_EQ(HQ->CreateHQStack(GHQ, false, false), 0);
  TGroup* Fleet = StackOf(North, {2});
  ASSERT_TRUE(Fleet->AddGroup(HQ, true, false));
  for (const auto& U : *Fleet) EXPECT_FALSE(U->HasGHQLink());
  EXPECT_TRUE(GHQ->AttachedHQs.empty());
}

TEST_F(CommandTest, AutomaticNamesOfLedStacks) {
  // A GHQ takes the name of its entry.
  TGroup* GHQ = MakeGHQ();
  GHQ->SetName("Anything");
  GHQ->UpdateName();
  EXPECT_EQ(GHQ->Name, "First Army");
  // The army name of the leader's unit definition comes next.
  const int32_t Marshal = LeaderDef(2, 1, 3);
  ListUnitDefs->Get(Marshal)->ArmyNames = "Army of the Border";
  TGroup* A = StackOf(North, {Marshal, 0});
  A->UpdateName();
  EXPECT_EQ(A->Name, "Army of the Border");
  // Then the nation's leader-force name, the leader's short name in its marker.
  FactionDefs->Get(0)->LeaderForce = std::string("Corps ") + PlaceholderMarker;
  const int32_t General = LeaderDef(2, 1, 3);
  Models->Get(Models->Count() - 1)->ShortName = "Brandt";
  TGroup* B = StackOf(North, {General, 0});
  B->UpdateName();
  EXPECT_EQ(B->Name, "Corps Brandt");
}

TEST_F(CommandTest, TheNationOfAStack) {
  TFactionDefStruc D;
  D.UID = 8;
  D.Name = "Saxony";
  D.FactionTag = "SAX";
  FactionDefs->Add(std::make_unique<TFactionDef>(D));
  FactionDefs->Get(0)->NativeTag = "NOR|SAX|";
  // The first unit's own nation among the owner's native ones.
  TGroup* G = StackOf(North, {AddSingleDef("Saxons", 0, 1, "SAX")});
  ASSERT_NE(G->GetNationDef(), nullptr);
  EXPECT_EQ(G->GetNationDef()->FactionTag, "SAX");
  // Another nation is taken through its override tags, or else the owner's.
  const int32_t Hessians = AddSingleDef("Hessians", 0, 1, "HES");
  ListUnitDefs->Get(Hessians)->OverrideTag = "BAV|SAX|";
  EXPECT_EQ(StackOf(North, {Hessians})->GetNationDef()->FactionTag, "SAX");
  EXPECT_EQ(StackOf(North, {AddSingleDef("Danes", 0, 1, "DAN")})->GetNationDef()->FactionTag, "NOR");
  EXPECT_EQ(StackOf(North, {0})->GetNationDef()->FactionTag, "NOR");
}

TEST_F(CommandTest, ActivationFixesAndUpkeep) {
  rulActivationLevel = 2;
  // A stack whose leader fails to activate: at control 0 and supplied, it is fixed always.
  TGroup* G = StackOf(North, {LeaderDef(2, 1, 0), 0}, 12);
  North->Regions.Fetch(12, true)->Control = 0;
  for (const auto& U : *G) U->Supplied = 1;
  G->Get(0)->HasActed = 1;
  EXPECT_EQ(G->GetFixChance(), 100);
  for (uint32_t Seed = 1; Seed < 200; ++Seed) {
    RandSeed = Seed;
    G->SetUnitsFixType(0);
    G->CalcActivation();
    if (G->IsActivated()) continue;
    EXPECT_TRUE(G->AreAllUnitsFixed());
    EXPECT_EQ(G->Get(0)->HasActed, 0);
    break;
  }
  // The fix chance falls with control and missing supply.
  North->Regions.Fetch(12, true)->Control = 60;
  EXPECT_EQ(G->GetFixChance(), 100 - 60 * fixHARuleChanceMC / 100);
  for (const auto& U : *G) U->Supplied = 0;
  EXPECT_EQ(G->GetFixChance(), 100 - 60 * fixHARuleChanceMC / 100 - fixHARuleChanceNoSupply);
  // A naval leader and a unit without leader are simply active.
  TGroup* Fleet = StackOf(North, {2, LeaderDef(2, 1, 0, false, true)});
  for (const auto& U : *Fleet) U->Active = 0;
  Fleet->CalcActivation();
  for (const auto& U : *Fleet) EXPECT_EQ(U->Active, 1);
  // A combined unit pays its upkeep when the faction holds it (here it holds nothing, so only
  // a free upkeep is paid); a plain unit loses the paid mark.
  TGroup* Combined = StackOf(North, {0});
  TUnit* U = Combined->Get(0);
  U->FormationLevel = 3;
  Combined->CalcActivation();
  EXPECT_EQ(U->FormationPaid, 0);
  combCostMoney = combCostWSU = combCostConsc = 0;
  Combined->CalcActivation();
  EXPECT_EQ(U->FormationPaid, 1);
  U->FormationLevel = 0;
  Combined->CalcActivation();
  EXPECT_EQ(U->FormationPaid, 0);
}

TEST_F(CommandTest, CoordinatedMovesOfAGHQAndItsHQs) {
  TGroup* GHQ = MakeGHQ();
  TGroup* Corps = StackOf(North, {LeaderDef(2, 1, 3), 0});
  ASSERT_EQ(Corps->CreateHQStack(GHQ, false, false), 0);
  EXPECT_EQ(GHQ->GetPowerWithChildHQs(1), GHQ->GetPower() + Corps->GetPower());
  // The GHQ on a coordinated move hands its destination, path and posture on.
  GHQ->Editing = 1;
  GHQ->SetEndSubSpace(14);
  GHQ->Editing = 0;
  GHQ->Path.SetFromStr("12|13|14|");
  GHQ->Posture = 0;
  GHQ->SetSpecOrder(13, true, false);
  GHQ->InterceptFactionUID = 8;
  GHQ->InterceptUnitUID = 77;
  GHQ->ShareOrdersWithChildHQs();
  EXPECT_EQ(Corps->EndSubSpace, 14);
  EXPECT_EQ(Corps->Path.Serialize(), "12|13|14|");
  EXPECT_EQ(Corps->Posture, 0);
  EXPECT_TRUE(Corps->HasSpecOrder(13));
  EXPECT_EQ(Corps->InterceptUnitUID, 77);
  // The partner that would reach region 13 first waits for the other, whose step takes as
  // long but who waits 3 days more.
  Corps->WaitDelay = 3;
  const int32_t GHQStep = GHQ->GetPathCost(false, 1, nullptr);
  const int32_t CorpsStep = Corps->GetPathCost(false, 1, nullptr);
  GHQ->SyncCoordinatedMove();
  EXPECT_TRUE(GHQ->HasSpecOrder(11));
  EXPECT_EQ(GHQ->WaitDelay, CorpsStep + 3 - GHQStep);
  EXPECT_FALSE(Corps->HasSpecOrder(11));
  EXPECT_EQ(Corps->WaitDelay, 3);
}

}  // namespace
