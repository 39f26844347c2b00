// Stacks: creation, putting units in (capacity, merges, single moves), kinds, look-ups and
// UIDs.
#include <memory>
#include <string>
#include <vector>

#include "tests/forces/forces_fixture.h"

namespace {

using forcestest::TForcesTest;

class StackTest : public TForcesTest {};

TEST_F(StackTest, CreationChecksAndNames) {
  struct TCase {
    const char* Failure;
    void (*Spoil)(TGroupStruc&);
  };
  const TCase Cases[] = {
      {"UID data", [](TGroupStruc& S) { S.UID = -5; }},
      {"Faction data", [](TGroupStruc& S) { S.FactionUID = -1; }},
      {"StartGameSpace data", [](TGroupStruc& S) { S.StartGameSpace = -1; }},
      {"StartSubSpace data", [](TGroupStruc& S) { S.StartSubSpace = -1; }},
      {"EndGameSpace data", [](TGroupStruc& S) { S.EndGameSpace = -1; }},
      {"EndSubSpace data", [](TGroupStruc& S) { S.EndSubSpace = -1; }},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Failure);
    ClearLog();
    TGroupStruc S;
    InitGroupStruc(S);
    S.FactionUID = 7;
    S.StartGameSpace = S.EndGameSpace = 0;
    S.StartSubSpace = S.EndSubSpace = 12;
    S.Name = "Kept";
    C.Spoil(S);
    TGroup G(Faction, S);
    EXPECT_EQ(CountLines({"[Critical ]", "TGroup.Create",
                          std::string("Initialization failure on group creation, ") + C.Failure}),
              1);
    EXPECT_EQ(G.Name, "");  // the constructor ended before the name
    EXPECT_EQ(G.Editing, 0);
  }
  TGroupStruc S;
  InitGroupStruc(S);
  EXPECT_EQ(S.Posture, 1);
  S.FactionUID = 7;
  S.StartGameSpace = S.EndGameSpace = 0;
  S.StartSubSpace = S.EndSubSpace = 12;
  S.TargetFactionUID = 0;
  S.TargetGroupUID = 0;
  S.Posture = 2;
  S.Name = "\n Kept\x01";
  TGroup G(Faction, S);
  EXPECT_EQ(G.TargetFactionUID, -1);
  EXPECT_EQ(G.TargetGroupUID, -1);
  EXPECT_EQ(G.InitialPosture, 2);
  EXPECT_EQ(G.Name, "Kept");
  EXPECT_EQ(G.WaitDelay, 0);
  EXPECT_EQ(G.DistantUnload, 0);
  EXPECT_GE(G.UID, FirstGameUID);
}

TEST_F(StackTest, AddUnitAtAndAboveCapacity) {
  TGroup* G = NewStack(Faction, "Small", 2);
  ASSERT_NE(NewUnit(G, 0, "A"), nullptr);
  ASSERT_NE(NewUnit(G, 0, "B"), nullptr);
  EXPECT_TRUE(G->IsFull());
  ClearLog();
  EXPECT_EQ(NewUnit(G, 0, "C"), nullptr);  // at capacity: refused without a report
  EXPECT_EQ(G->Count(), 2);
  EXPECT_EQ(Warnings() + Errors() + Criticals(), 0) << LogText();
  // Above it (a read stack keeps every saved unit): refused with the critical report.
  G->Capacity = -1;
  ASSERT_NE(NewUnit(G, 0, "C"), nullptr);
  G->Capacity = 2;
  std::unique_ptr<TGroup> Read3 = Read(Write(*G));
  ASSERT_NE(Read3, nullptr);
  EXPECT_EQ(Read3->Count(), 3);
  ClearLog();
  TUnitStruc S;
  InitUnitStruc(S);
  S.UnitType = 0;
  S.FactionUID = 7;
  S.StartSubSpace = 12;
  S.Name = "D";
  auto U = std::make_unique<TUnit>(S);
  EXPECT_FALSE(Read3->AddUnit(U.get(), 4));
  EXPECT_EQ(CountLines({"[Critical ]", "TGroup.AddUnit", "has been overloaded, can't add more units"}),
            1);
  EXPECT_EQ(Read3->Count(), 3);
  // A unit the stack holds already is not taken a second time.
  EXPECT_FALSE(Read3->AddUnit(Read3->Get(0), 0));
  EXPECT_EQ(Read3->Count(), 3);
}

TEST_F(StackTest, CreateUnitFreesAFailedUnitAndReports) {
  TGroup* G = NewStack(Faction, "Army");
  ClearLog();
  EXPECT_EQ(G->CreateUnit(99, -2, "X", 4), nullptr);
  EXPECT_EQ(CountLines({"[Error    ]", "TGroup.CreateUnit", "Unit Def is unknown"}), 1);
  // A stack without a region gives units that fail their checks: freed, never added.
  G->StartSubSpace = -1;
  ClearLog();
  EXPECT_EQ(G->CreateUnit(0, -2, "X", 4), nullptr);
  EXPECT_EQ(CountLines({"[Critical ]", "TUnit.Create", "StartSubSpace data"}), 1);
  EXPECT_EQ(CountLines({"TGroup.CreateUnit", "failed its creation checks and is freed"}), 1);
  EXPECT_EQ(G->Count(), 0);
}

TEST_F(StackTest, KindsOfStacks) {
  struct TCase {
    std::vector<int32_t> Defs;
    int32_t Kind;
  };
  const TCase Cases[] = {{{}, 2}, {{0}, 0}, {{0, 2}, 2}, {{5}, 1}, {{0, 5}, 1}, {{5, 2}, 2}};
  for (const TCase& C : Cases) {
    TGroup* G = NewStack(Faction, "K");
    for (int32_t D : C.Defs) ASSERT_NE(NewUnit(G, D, "u"), nullptr);
    EXPECT_EQ(G->GetKind(), C.Kind) << C.Defs.size();
  }
}

TEST_F(StackTest, NewUIDsExceedEveryLoadedUID) {
  TStringList L = LinesOf(Fixture("stack_2units.txt"));
  L.SetStrings(44 + 35 + 28 + 1, "    3000000");  // an element far above the others
  std::unique_ptr<TGroup> G = Read(L.Text());
  ASSERT_NE(G, nullptr);
  TGroup* Held = G.get();
  Faction->Groups.Add(std::move(G));
  TUnit* U = NewUnit(Held, 0, "New");
  ASSERT_NE(U, nullptr);
  EXPECT_GT(U->UID, 3000000);
  for (const auto& E : *U) EXPECT_GT(E->UID, U->UID);
  EXPECT_GT(NewStack(Faction, "Next")->UID, U->UID);
}

TEST_F(StackTest, LookUpsSilentAndReported) {
  TGroup* G = NewStack(Faction, "A");
  TUnit* U = NewUnit(G, 1, "HQ");
  ASSERT_NE(U, nullptr);
  TSubUnit* E = U->Get(1);
  EXPECT_EQ(Faction->GetGroupByUID(G->UID, false), G);
  EXPECT_EQ(Faction->GetUnitByUID(U->UID, false), U);
  EXPECT_EQ(Faction->GetSubUnitByUID(E->UID, false), E);
  EXPECT_EQ(E->GetUnit(), U);
  EXPECT_EQ(E->GetGroup(), G);
  EXPECT_EQ(Criticals(), 0);
  EXPECT_EQ(Faction->GetGroupByUID(5, true), nullptr);
  EXPECT_EQ(Faction->GetUnitByUID(5, true), nullptr);
  EXPECT_EQ(G->GetSubUnitByUID(5, true), nullptr);
  EXPECT_EQ(Criticals(), 0);
  EXPECT_EQ(Faction->GetGroupByUID(5, false), nullptr);
  EXPECT_EQ(G->GetUnitByUID(5, false), nullptr);
  EXPECT_EQ(G->GetSubUnitByUID(5, false), nullptr);
  TListGroups Work;
  Work.OwnsObjects = false;
  Work.Add(G);
  EXPECT_EQ(Work.GetUnitByUID(U->UID, true), U);
  EXPECT_EQ(Work.GetUnitByUID(5, true), nullptr);
  EXPECT_EQ(CountLines({"[Critical ]", "TFaction.GetGroupByUID", "The group of UID", "5",
                        "was not found"}),
            1);
  EXPECT_EQ(CountLines({"[Critical ]", "TGroup.GetUnitByUID", "The unit of UID"}), 1);
  EXPECT_EQ(CountLines({"[Critical ]", "TGroup.GetSubUnitByUID", "The subunit of UID"}), 1);
  EXPECT_EQ(CountLines({"[Critical ]", "TListGroups.GetUnitByUID", "The unit of UID"}), 1);
}

// Merges answer what happened.
TEST_F(StackTest, AddGroupAnswersWhatHappened) {
  // An empty receiver takes nothing and says so.
  TGroup* Empty = NewStack(Faction, "Empty");
  TGroup* Src = NewStack(Faction, "Src");
  // The faction frees a stack through the view of its region.
  Faction->Regions.Fetch(12, true)->AttachGroup(Src, true);
  NewUnit(Src, 0, "a");
  EXPECT_FALSE(Empty->AddGroup(Src, true, false));
  EXPECT_EQ(Src->Count(), 1);
  EXPECT_EQ(Empty->Count(), 0);
  TGroup* Self = Empty;
  EXPECT_FALSE(Empty->AddGroup(Self, true, false));

  // A full merge with Kill: the source is freed by its faction and set to nil.
  TGroup* Dst = NewStack(Faction, "Dst");
  NewUnit(Dst, 0, "d");
  NewUnit(Src, 0, "b");
  const int32_t Before = Faction->Groups.Count();
  EXPECT_TRUE(Dst->AddGroup(Src, true, false));
  EXPECT_EQ(Src, nullptr);
  EXPECT_EQ(Dst->Count(), 3);
  EXPECT_EQ(Faction->Groups.Count(), Before - 1);
  for (const auto& U : *Dst) EXPECT_EQ(U->GetGroup(), Dst);

  // Without Convert the merge stops at the first foreign unit; the units moved before stay.
  TGroup* Mixed = NewStack(Faction, "Mixed");
  TUnit* Foreign1 = NewUnit(Mixed, 0, "foreign");
  Foreign1->FactionUID = 8;
  NewUnit(Mixed, 0, "own1");
  NewUnit(Mixed, 0, "own2");
  EXPECT_FALSE(Dst->AddGroup(Mixed, true, false));
  EXPECT_EQ(Mixed->Count(), 1);
  EXPECT_EQ(Dst->Count(), 5);
  // With Convert it takes the foreign unit into its faction.
  EXPECT_TRUE(Dst->AddGroup(Mixed, false, true));
  EXPECT_NE(Mixed, nullptr);  // not killed
  EXPECT_EQ(Foreign1->FactionUID, 7);
  for (const auto& E : *Foreign1) EXPECT_EQ(E->FactionUID, 7);

  // A receiver that fills up before the source is empty answers false.
  TGroup* Small = NewStack(Faction, "Small", 2);
  NewUnit(Small, 0, "s");
  TGroup* Two = NewStack(Faction, "Two");
  NewUnit(Two, 0, "t1");
  NewUnit(Two, 0, "t2");
  EXPECT_FALSE(Small->AddGroup(Two, true, false));
  EXPECT_EQ(Small->Count(), 2);
  EXPECT_EQ(Two->Count(), 1);
}

TEST_F(StackTest, BorrowUnitAnswersWhetherTheUnitMoved) {
  TGroup* A = NewStack(Faction, "A");
  Faction->Regions.Fetch(12, true)->AttachGroup(A, true);
  TGroup* Full = NewStack(Faction, "Full", 1);
  TUnit* U = NewUnit(A, 0, "u");
  NewUnit(Full, 0, "f");
  ClearLog();
  EXPECT_FALSE(A->BorrowUnit(U, false, false));
  EXPECT_EQ(CountLines({"[Error    ]", "TGroup.BorrowUnit", "Src and Dst group are same, ignored"}),
            1);
  EXPECT_FALSE(Full->BorrowUnit(U, false, false));  // no room: nothing moved
  EXPECT_EQ(A->Count(), 1);
  EXPECT_EQ(Full->Count(), 1);
  TGroup* B = NewStack(Foreign, "B");
  EXPECT_FALSE(B->BorrowUnit(U, false, false));  // foreign without Convert
  EXPECT_EQ(U->GetGroup(), A);
  // Moved, and the emptied source is freed by its faction.
  TGroup* C = NewStack(Faction, "C");
  const int32_t Before = Faction->Groups.Count();
  EXPECT_TRUE(C->BorrowUnit(U, true, false));
  EXPECT_EQ(U->GetGroup(), C);
  EXPECT_EQ(U->ParentGroupUID, C->UID);
  EXPECT_EQ(Faction->Groups.Count(), Before - 1);
  EXPECT_EQ(Faction->GetGroupByUID(C->UID, true), C);
  // Converted into a foreign stack.
  EXPECT_TRUE(B->BorrowUnit(U, false, true));
  EXPECT_EQ(U->FactionUID, 8);
  EXPECT_EQ(C->Count(), 0);
}

TEST_F(StackTest, DetachedUnitIsInLimbo) {
  TGroup* A = NewStack(Faction, "A");
  TUnit* U = NewUnit(A, 0, "u");
  std::unique_ptr<TUnit> Owned = A->DetachUnit(U);
  ASSERT_EQ(Owned.get(), U);
  EXPECT_EQ(U->GetGroup(), nullptr);
  EXPECT_EQ(U->ParentGroupUID, -1);
  EXPECT_EQ(A->Count(), 0);
  // Bound again to a stack; a second bind is refused at severity 2.
  EXPECT_TRUE(U->Bind(A));
  ClearLog();
  EXPECT_FALSE(U->Bind(NewStack(Faction, "B")));
  EXPECT_EQ(CountLines({"[Error    ]", "TUnit.Bind", "is still attached to a group, use Unbind first"}),
            1);
  EXPECT_EQ(U->GetGroup(), A);
  EXPECT_TRUE(U->Unbind());
  EXPECT_EQ(U->GetGroup(), nullptr);
}

// A list that owns its stacks frees each of them with their units and elements, whatever its
// length (fewer stacks than it looks ahead, as many, more); one that does not leaves them
// whole. (A stack freed twice, left over or read once freed is reported by the sanitizers.)
TEST_F(StackTest, ListsFreeTheirStacksOfAnyLength) {
  const std::string LongName = "A name too long to be held in place";
  const auto Make = [&](int32_t I) {
    TGroupStruc S;
    InitGroupStruc(S);
    S.StartGameSpace = S.EndGameSpace = 0;
    S.StartSubSpace = S.EndSubSpace = 12;
    S.FactionUID = Faction->UID;
    S.Name = LongName + " " + std::to_string(I);
    auto G = std::make_unique<TGroup>(Faction, S);
    // Every third stack empty, the others of one to three units of brigades, headquarters
    // and divisions, their names and their elements' long enough to be held apart.
    for (int32_t U = 0; U < I % 3; ++U) {
      TUnit* Unit = NewUnit(G.get(), (I + U) % 2 == 0 ? 0 : (U == 1 ? 1 : 4), LongName);
      if (!Unit) continue;
      for (const auto& E : *Unit) E->Name = LongName;
    }
    return G;
  };
  for (int32_t N = 0; N <= 12; ++N) {
    SCOPED_TRACE(N);
    int32_t Units = 0;
    {
      TListGroups Owned;
      for (int32_t I = 0; I < N; ++I) Owned.Add(Make(I));
      for (const auto& G : Owned) Units += G->Count();
      EXPECT_EQ(Owned.Count(), N);
    }
    EXPECT_EQ(Units, N / 3 * 3 + (N % 3 == 2 ? 1 : 0));
    std::vector<std::unique_ptr<TGroup>> Kept;
    {
      TListGroups Viewed;
      Viewed.OwnsObjects = false;
      for (int32_t I = 0; I < N; ++I) {
        Kept.push_back(Make(I));
        Viewed.Add(Kept.back().get());
      }
    }
    for (int32_t I = 0; I < N; ++I) {
      EXPECT_EQ(Kept[static_cast<size_t>(I)]->Name, LongName + " " + std::to_string(I));
      for (const auto& U : *Kept[static_cast<size_t>(I)])
        for (const auto& E : *U) EXPECT_EQ(E->Name, LongName);
    }
  }
}

}  // namespace
