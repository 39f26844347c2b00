// The faction's unit and stack lists and the generated names of stacks.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "support_fixture.h"

#include "core/ULocalize.h"
#include "core/ZuProcUtils.h"
#include "database/UFactionDef.h"

using namespace factiontest;

namespace {

class Lists : public TSupportTest {
protected:
  static std::vector<std::string> Names(const std::vector<TUnit*>& L) {
    std::vector<std::string> R;
    for (TUnit* U : L) R.push_back(U->Name);
    return R;
  }
  static std::vector<std::string> Names(const std::vector<TGroup*>& L) {
    std::vector<std::string> R;
    for (TGroup* G : L) R.push_back(G->GetName());
    return R;
  }
};

}  // namespace

TEST_F(Lists, UnitsByRegionNameThenLeaderRank) {
  RegionDefs->Get(0)->Name = "Beta";
  RegionDefs->Get(1)->Name = "Alpha";
  RegionDefs->Get(2)->Name = "Betany";
  TFaction* A = AddFaction(0);
  // The headquarters unit (the stack's update may put it first).
  for (const auto& U : *AddStack(A, 0, "B", {udBrigade, udHQ}))
    if (U->Name == "B unit 2") U->FormationLevel = 1;
  AddStack(A, 1, "A", {udBrigade});
  AddStack(A, 2, "C", {udDivision});
  A->BuildUnitList(0, -1);
  EXPECT_EQ(Names(A->UnitList),
            (std::vector<std::string>{"A unit 1", "B unit 2", "C unit 1", "B unit 1"}))
      << "Alpha first; Beta and Betany share their key, the leader's rank first";
  A->BuildUnitList(15, -1);
  EXPECT_TRUE(A->UnitList.empty());
  A->BuildUnitList(2, -1);
  EXPECT_EQ(A->UnitList.front()->Name, "C unit 1") << "most elements";
  A->BuildUnitList(2, 12);
  EXPECT_EQ(Names(A->UnitList), (std::vector<std::string>{"B unit 2"})) << "HQ units only";
  A->BuildUnitList(2, 0);
  EXPECT_EQ(Names(A->UnitList), (std::vector<std::string>{"B unit 2"})) << "land leaders only";
  A->BuildUnitList(6, 500);
  EXPECT_TRUE(A->UnitList.empty()) << "no naval leader";
}

TEST_F(Lists, UnitsOfEqualKeysByUIDAndAUIDHeldTwice) {
  // Names shorter than three characters key as if padded with blanks.
  RegionDefs->Get(0)->Name = "Ab";
  RegionDefs->Get(1)->Name = "Ab ";
  RegionDefs->Get(2)->Name = "A";
  TFaction* A = AddFaction(0);
  TUnit* P = AddStack(A, 0, "P", {udBrigade})->Get(0);
  TUnit* Q = AddStack(A, 1, "Q", {udBrigade})->Get(0);
  AddStack(A, 2, "R", {udBrigade});
  ASSERT_LT(P->UID, Q->UID);
  A->BuildUnitList(0, -1);
  EXPECT_EQ(Names(A->UnitList), (std::vector<std::string>{"R unit 1", "Q unit 1", "P unit 1"}))
      << "\"A  \" sorts first; \"Ab \" twice, the higher UID first";
  // Two units of one UID: each entry stands for the first of them walked.
  Q->UID = P->UID;
  A->BuildUnitList(0, -1);
  EXPECT_EQ(Names(A->UnitList), (std::vector<std::string>{"R unit 1", "P unit 1", "P unit 1"}));
  A->BuildUnitList(2, -1);
  EXPECT_EQ(Names(A->UnitList), (std::vector<std::string>{"R unit 1", "P unit 1", "P unit 1"}));
}

TEST_F(Lists, NamesWithNumbersSortOneDigitFirst) {
  TFaction* A = AddFaction(0);
  for (const char* N : {"12th Corps", "5th Corps", "Guards"}) AddStack(A, 0, N, {udBrigade})->SetName(N);
  A->BuildGroupList(1, -1);
  EXPECT_EQ(Names(A->GroupList), (std::vector<std::string>{"5th Corps", "12th Corps", "Guards"}));
  A->BuildGroupList(6, -1);
  EXPECT_TRUE(A->GroupList.empty());
  A->BuildGroupList(2, 508);
  EXPECT_TRUE(A->GroupList.empty()) << "no HQ stack";
}

TEST_F(Lists, FreeFormationNumbers) {
  TFaction* A = AddFaction(0);
  for (const char* N : {"I. Corps", "II. Corps", "IV. Corps"}) AddStack(A, 0, N, {udBrigade})->SetName(N);
  TGroup* New = AddStack(A, 1, "New", {udBrigade});
  EXPECT_EQ(A->GetFreeFormationNumber(New), 3);
  New->SetName("III. Corps");
  AddStack(A, 1, "I. Fleet", {udSquadron})->SetName("I. Fleet");
  TGroup* Fleet = AddStack(A, 1, "Other", {udSquadron});
  EXPECT_EQ(A->GetFreeFormationNumber(Fleet), 2) << "numbered among stacks of its kind";
}

// The first free formation number held to a plain reading: the smallest number from 1 up that no
// other stack of the kind carries, while stacks are raised, renamed, merged and disbanded at random
// (numbers up to twice the count of stacks, repeated, absent or zero among them, player names and
// odd names a player may give), roman and digits, with now and then a stack that names another
// faction of the other numbering, and headquarters stacks (led stacks under a GHQ), numbered among
// headquarters alone, linked, unlinked and led or left leaderless as the steps go.
TEST_F(Lists, FreeFormationNumbersFollowEveryChangeOfTheStacks) {
  TFactionDef* D = Defs->Get(0);
  TFaction* A = AddFaction(0);
  ASSERT_GT(Defs->Count(), 1);
  TFactionDef* Other = Defs->Get(1);
  TFaction* B = AddFaction(1);
  ASSERT_NE(A->UID, B->UID);
  std::mt19937 Rng(7);
  auto Pick = [&](size_t N) { return static_cast<size_t>(Rng() % N); };
  auto Plain = [&](TGroup* Group) {
    std::set<int32_t> Taken;
    const bool HQ = Group->IsHQ();
    for (const auto& G : A->Groups)
      if (G.get() != Group && G->GetKind() == Group->GetKind() && (!HQ || G->IsHQ()))
        Taken.insert(G->GetFormationNumber());
    int32_t N = 1;
    while (Taken.count(N)) ++N;
    return N;
  };
  // Mostly the first free number, as generated names take it; else any number up to twice the
  // count of stacks, or none.
  auto Named = [&](TGroup* G) {
    const int32_t Most = 2 * A->Groups.Count() + 2;
    const int32_t N = Pick(3) ? Plain(G) : static_cast<int32_t>(Pick(static_cast<size_t>(Most) + 1));
    const std::string Number = D->GroupNumbering == 0 ? (N == 0 ? std::string("N") : IntToRoman(N)) : std::to_string(N);
    // Names a player may give, read as roman and as digits alike: words of roman letters
    // anywhere, a lone dot, runs of digits too long for a number, names without either.
    static const char* const Odd[] = {"MCMXC. Corps", "CIVIL Guard", "IIII", "Vivid XL.", " IV  ", ".", "I.",
                                      "X.Y", "12abc 7", "999999999999", "Corps 00", "", "LX. 40th", "vi. Fleet"};
    switch (Pick(10)) {
      case 0: G->SetName("Guards"); break;
      case 1: G->SetName("Corps " + Number + " bis"); break;
      case 2: G->SetName(Odd[Pick(std::size(Odd))]); break;
      case 3: G->SetPlayerName(Pick(2) ? std::string(Odd[Pick(std::size(Odd))]) : Number + ". Own"); break;
      default: G->SetName(Number + (G->GetKind() == 0 ? ". Corps" : ". Fleet")); break;
    }
  };
  // The headquarters steps drawn from a stream of their own.
  std::mt19937 Links(13);
  auto PickLink = [&](size_t N) { return static_cast<size_t>(Links() % N); };
  // A disbanded GHQ leaves no link behind to a stack raised later at its address.
  auto Unlink = [&](TGroup* Gone) {
    for (const auto& H : A->Groups)
      if (H->ParentGHQ == Gone) H->ParentGHQ = nullptr;
  };
  int32_t Checked = 0, Above = 0, AsHQ = 0;
  for (int32_t Step = 0; Step < 600; ++Step) {
    if (Step == 300) D->GroupNumbering = 1;
    std::vector<TGroup*> All;
    for (const auto& G : A->Groups) All.push_back(G.get());
    const size_t Op = All.size() < 3 ? 0 : Pick(10);
    if (Op < 3) {
      Named(AddStack(A, static_cast<int32_t>(Pick(3)), "x", {Pick(3) ? udBrigade : udSquadron}));
    } else if (Op < 7) {
      Named(All[Pick(All.size())]);
    } else if (Op < 8) {
      TGroup* Into = All[Pick(All.size())];
      TGroup* From = All[Pick(All.size())];
      if (From != Into && From->GetKind() == Into->GetKind()) {
        Unlink(From);
        Into->AddGroup(From, true, false);
      }
    } else {
      TGroup* G = All[Pick(All.size())];
      Unlink(G);
      A->KillGroup(G, false);
    }
    // Now and then a led stack raised, a stack put under another or taken out of the chain, or
    // a leader moved to another stack (an HQ without a leader counts as none).
    switch (PickLink(6)) {
      case 0: Named(AddStack(A, 0, "led", {udBrigade, udLeader})); break;
      case 1:
      case 2: {
        TGroup* G = A->Groups.Get(static_cast<int32_t>(PickLink(static_cast<size_t>(A->Groups.Count()))));
        TGroup* Parent = A->Groups.Get(static_cast<int32_t>(PickLink(static_cast<size_t>(A->Groups.Count()))));
        G->ParentGHQ = Parent != G ? Parent : nullptr;
        break;
      }
      case 3: {
        TGroup* G = A->Groups.Get(static_cast<int32_t>(PickLink(static_cast<size_t>(A->Groups.Count()))));
        TGroup* To = A->Groups.Get(static_cast<int32_t>(PickLink(static_cast<size_t>(A->Groups.Count()))));
        for (int32_t U = G->Count() - 1; U >= 0 && G->Count() > 1 && To != G; --U)
          if (G->Get(U)->IsLeaderOnly()) {
            To->AddUnit(G->Get(U), updMove);
            break;
          }
        break;
      }
      default: break;
    }
    for (const auto& G : A->Groups) {
      const int32_t N = Plain(G.get());
      // Now and then a stack whose kind is not computed yet, as a raised one is until asked.
      if (Pick(4) == 0) A->Groups.Get(static_cast<int32_t>(Pick(static_cast<size_t>(A->Groups.Count()))))->KindCache = -1;
      ASSERT_EQ(A->GetFreeFormationNumber(G.get()), N) << "step " << Step << ", " << G->GetName();
      ++Checked;
      if (G->IsHQ()) ++AsHQ;
      if (2 * N > A->Groups.Count()) ++Above;
    }
    // A stack in the list that names another faction reads its number under that faction's
    // numbering, the other of this one's.
    if (Step % 5 == 0) {
      TGroup* Stray = A->Groups.Get(static_cast<int32_t>(Pick(static_cast<size_t>(A->Groups.Count()))));
      Other->GroupNumbering = D->GroupNumbering == 0 ? 1 : 0;
      Stray->FactionUID = B->UID;
      ASSERT_EQ(Stray->GetFaction(), B);
      for (const auto& G : A->Groups)
        ASSERT_EQ(A->GetFreeFormationNumber(G.get()), Plain(G.get()))
            << "step " << Step << ", stray " << Stray->GetName();
      Stray->FactionUID = A->UID;
      ASSERT_EQ(Stray->GetFaction(), A);
    }
  }
  EXPECT_GT(Checked, 1000);
  EXPECT_GT(Above, 100) << "free numbers beyond half the count of stacks";
  EXPECT_GT(AsHQ, 100) << "headquarters named among headquarters";
  EXPECT_GT(A->Groups.Count(), 10);
}

// A faction of more stacks than the numbers marked in place: the numbers above those still
// count, and the first free one is found beyond them.
TEST_F(Lists, FreeFormationNumbersAmongManyStacks) {
  TFaction* A = AddFaction(0);
  constexpr int32_t Many = 1100;
  std::vector<TGroup*> All;
  for (int32_t N = 1; N <= Many; ++N) {
    All.push_back(AddStack(A, 0, "x", {udBrigade}));
    All.back()->SetName(IntToRoman(N) + ". Corps");
  }
  EXPECT_EQ(A->GetFreeFormationNumber(All[1049]), 1050) << "its own number is free to it";
  EXPECT_EQ(A->GetFreeFormationNumber(All[0]), 1);
  TGroup* New = AddStack(A, 0, "New", {udBrigade});
  EXPECT_EQ(A->GetFreeFormationNumber(New), Many + 1);
  All[1070]->SetName("Guards");
  EXPECT_EQ(A->GetFreeFormationNumber(New), 1071);
}

TEST_F(Lists, GeneratedStackNames) {
  // Faction definition AAA: forces are named "Army of ¤" with roman numbers for its nation.
  TFactionDef* D = Defs->Get(0);
  D->ForceName = "Corps";
  D->DetachName = "Detachment";
  D->HQStackName = std::string("Army of ") + PlaceholderMarker;
  D->FleetName = "Squadron";
  D->NativeTag = "AAA";
  Models->Get(0)->NationTag = Models->Get(1)->NationTag = "AAA";
  Models->Get(2)->ShortName = "Smith";
  TFaction* A = AddFaction(0);
  TGroup* Lone = AddStack(A, 0, "x", {udLeader});
  std::string Name;
  EXPECT_TRUE(A->MakeGroupName(Lone, false, Name));
  EXPECT_EQ(Name, "Smith") << "a lone leader takes its short name, without a number";
  TGroup* Small = AddStack(A, 1, "x", {udBrigade});
  Small->SetName("x");
  A->MakeGroupName(Small, false, Name);
  EXPECT_EQ(Name, "I. Detachment");
  D->GroupNumbering = 1;
  A->MakeGroupName(Small, false, Name);
  EXPECT_EQ(Name, "1. Detachment");
  D->DetachName = std::string("Guard of ") + PlaceholderMarker;
  TGroup* Staff = AddStack(A, 2, "x", {udHQ, udBrigade});
  A->MakeGroupName(Staff, false, Name);
  EXPECT_EQ(Name, "Guard of Smith") << "a filled placeholder is final";
}

TEST_F(Lists, CombinedHeadquartersChooseTheirFormationNameOnce) {
  Defs->Get(0)->LargeCombiName = "Grand Army|Army of the Rhine";
  TFaction* A = AddFaction(0);
  std::vector<TUnit*> Units;
  for (int32_t I = 0; I < 4; ++I) {
    TUnit* U = AddStack(A, I, "Staff", {udHQ})->Get(0);
    U->FormationLevel = 3;
    U->CombinedUnits = "0|Old Brigade|1|&";
    U->FlavorName = "Old Guard";
    Units.push_back(U);
  }
  EXPECT_EQ(Units[0]->GetName(), "Old Guard") << "its flavour name, not yet in use";
  EXPECT_EQ(Units[1]->GetName(), "Grand Army") << "the flavour name is taken";
  EXPECT_EQ(Units[2]->GetName(), "Army of the Rhine");
  EXPECT_EQ(Units[3]->GetName(), "") << "every large formation name is in use";
  EXPECT_EQ(Units[3]->CombinedName, "");
  Units[1]->CombinedName = "";
  Units[1]->FlavorName = "Free Name";
  EXPECT_EQ(Units[3]->GetName(), "Grand Army") << "tried again while none was chosen";
  EXPECT_EQ(Units[0]->GetName(), "Old Guard") << "kept once chosen";
}
