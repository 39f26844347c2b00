// The stack update and its cached values, the order of units inside a stack and of stacks on
// the map, the guarded place setters, routing, picks and stack cycling.
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/UFontMetrics.h"
#include "core/UGlobProcCalendar.h"
#include "core/UGlobProcDraw.h"
#include "core/USettings.h"
#include "core/ZuProcUtils.h"
#include "regions/URegion.h"
#include "tests/forces/forces_fixture.h"

namespace {

using forcestest::TForcesTest;

// Models 7 line infantry (combat), 8 heavy warship (family 92), 9 transport ship (family 95),
// 10 a land leader of defensive rating 5; definitions 6, 7, 8, 9 of one element each.
class StackUpdateTest : public TForcesTest {
protected:
  void SetUp() override {
    TForcesTest::SetUp();
    TModel* Inf = AddModel("Fusiliers", 0, 10, 40);
    Inf->IsSupport = false;
    Inf->Family = 23;
    Inf->SubType = 2;
    TModel* Heavy = AddModel("Ship of the Line", 2, 5, 50);
    Heavy->IsSupport = false;
    Heavy->Family = 92;
    TModel* Trans = AddModel("Transport", 2, 5, 50);
    Trans->Family = 95;
    TModel* L = AddModel("Colonel Brandt", 0, 1, 10);
    L->LeaderRank = 2;
    L->LandLeader = true;
    L->Defensive = 5;
    L->Offensive = 1;
    L->Family = 0;
    AddDef("Fusilier Battalion", {{7, 1}});
    AddDef("Line Ship", {{8, 1}});
    AddDef("Transport Ship", {{9, 1}});
    AddDef("Colonel", {{10, 1}});
  }
  // The seed of the shared generator whose next Dice(10) shows Face.
  static uint32_t SeedForDie(int32_t Face) {
    for (uint32_t S = 1;; ++S) {
      RandSeed = S;
      if (Dice(10) == Face) return S;
    }
  }
};

TEST_F(StackUpdateTest, NoUpdateAtLevelZeroWhileLockedOrEmpty) {
  TGroup* G = NewStack(Faction, "Test");
  TGroup* Empty = NewStack(Faction, "Empty");
  NewUnit(G, 6, "1st");
  struct TCase {
    const char* Name;
    TGroup* Stack;
    uint8_t Level;
    bool Lock;
  };
  const TCase Cases[] = {
      {"level 0", G, 0, false}, {"locked", G, 4, true}, {"empty", Empty, 4, false}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TGroup* S = C.Stack;
    S->UpdateLocked = C.Lock ? 1 : 0;
    S->PowerCache = 77;
    S->KindCache = 5;
    S->MaxRangeCache = 9;
    S->MainUnitDefLand = 42;
    S->WeightCache = 13;
    S->SortKey = 3;
    S->Update(C.Level);
    EXPECT_EQ(S->PowerCache, 77);
    EXPECT_EQ(S->KindCache, 5);
    EXPECT_EQ(S->MaxRangeCache, 9);
    EXPECT_EQ(S->MainUnitDefLand, 42);
    EXPECT_EQ(S->WeightCache, 13);
    EXPECT_EQ(S->SortKey, 3);
    S->UpdateLocked = 0;
  }
  // Level 2 refreshes kind, main definitions and range, and leaves power and caches.
  G->Update(2);
  EXPECT_EQ(G->KindCache, 0);
  EXPECT_EQ(G->MainUnitDefLand, 6);
  EXPECT_EQ(G->PowerCache, 77);
  EXPECT_EQ(G->WeightCache, 13);
  G->Update(3);
  EXPECT_NE(G->PowerCache, 77);
  EXPECT_EQ(G->WeightCache, -1);
}

TEST_F(StackUpdateTest, UnitOrderAndAssaultOrder) {
  TGroup* Fleet = NewStack(Faction, "Fleet");
  TUnit* Trans = NewUnit(Fleet, 8, "Transport");
  TUnit* Heavy = NewUnit(Fleet, 7, "Heavy");
  TUnit* Bare = Fleet->CreateUnit(7, -2, "Bare", 0);  // no elements
  ASSERT_TRUE(Trans && Heavy && Bare);
  Fleet->Update(updMerge);
  ASSERT_EQ(Fleet->Count(), 3);
  EXPECT_EQ(Fleet->Get(0), Heavy);  // family 92 before 95
  EXPECT_EQ(Fleet->Get(1), Trans);
  EXPECT_EQ(Fleet->Get(2), Bare);  // a unit without elements last
  EXPECT_EQ(UnitSortKey(Bare), -1);
  EXPECT_EQ(Fleet->GetKind(), 2);
  // A leader sorts first in a land stack; only attack posture keeps the assault order.
  TGroup* Army = NewStack(Faction, "Army");
  TUnit* Inf = NewUnit(Army, 6, "1st");
  TUnit* Col = NewUnit(Army, 9, "Colonel");
  ASSERT_TRUE(Inf && Col);
  Army->Posture = 0;
  Col->Active = 1;  // the assault order needs an activated stack
  Army->SetSpecOrder(6, true, false);
  Army->Update(updMove);
  EXPECT_EQ(Army->Get(0), Col);
  EXPECT_TRUE(Army->HasSpecOrder(6));
  Army->Posture = 1;
  Army->Update(updRead);
  EXPECT_FALSE(Army->HasSpecOrder(6));
  // The most numerous definition of an unknown kind is reported.
  ClearLog();
  EXPECT_EQ(Army->GetMostNumerousUnitDef(3), -1);
  EXPECT_TRUE(LogLineHas({"TGroup.GetMostNumerousUnitDef", "Unknown Group kind"}));
  EXPECT_EQ(Army->GetMostNumerousUnitDef(0), 6);
}

TEST_F(StackUpdateTest, DisplayOrderOfStacks) {
  TGroup* A = NewStack(Faction, "A");
  TGroup* B = NewStack(Faction, "B");
  EXPECT_EQ(CompareGroupsForDisplay(A, B), A->UID > B->UID ? -1 : 1);  // UID descending
  B->InCS = 1;
  EXPECT_EQ(CompareGroupsForDisplay(A, B), 1);  // inside the structure first
  A->StartPosY = 0;
  B->StartPosY = 5;
  EXPECT_EQ(CompareGroupsForDisplay(A, B), -1);
}

// The routing example: 10 combat units, 4 of them mostly marked (40 %), a leader of
// defensive rating 5 in posture 1: R becomes Round(1.5) + 2 = 4 and a die of 8 or more
// routs the stack.
TEST_F(StackUpdateTest, RoutingOnGoldenDice) {
  TGroup* G = NewStack(Faction, "Corps");
  std::vector<TUnit*> Units;
  for (int32_t I = 0; I < 10; ++I) Units.push_back(NewUnit(G, 6, "Bn"));
  NewUnit(G, 9, "Colonel");
  G->Posture = 1;
  G->Update(updMove);
  ASSERT_EQ(G->CountCombatUnits(false), 10);
  ASSERT_NE(G->GetLeader(), nullptr);
  for (int32_t I = 0; I < 2; ++I) Units[static_cast<size_t>(I)]->Get(0)->BattleMark = 1;
  // 20 %: holds without a roll.
  RandSeed = 1234;
  EXPECT_TRUE(G->CalcRouting());
  EXPECT_EQ(RandSeed, 1234u);
  for (int32_t I = 2; I < 4; ++I) Units[static_cast<size_t>(I)]->Get(0)->BattleMark = 1;
  struct TCase {
    int32_t Die;
    bool Holds;
  };
  const TCase Cases[] = {{1, true}, {7, true}, {8, false}, {10, false}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Die);
    RandSeed = SeedForDie(C.Die);
    EXPECT_EQ(G->CalcRouting(), C.Holds);
  }
  // Without a leader, 60 % broken exceeds 0 x 3 + 50: routs without a roll.
  for (int32_t I = 4; I < 6; ++I) Units[static_cast<size_t>(I)]->Get(0)->BattleMark = 1;
  G->Leader = nullptr;
  G->LeaderValid = 1;
  RandSeed = 99;
  EXPECT_FALSE(G->CalcRouting());
  EXPECT_EQ(RandSeed, 99u);
}

TEST_F(StackUpdateTest, WeightedPicksAreDeterministic) {
  TGroup* G = NewStack(Faction, "Mixed");
  std::vector<TUnit*> Units;
  for (int32_t I = 0; I < 5; ++I) Units.push_back(NewUnit(G, 6, "Bn"));
  Units[0]->GHQTag = "North";  // never picked
  TCodeSet None;
  std::vector<int32_t> First;
  for (int32_t Round = 0; Round < 2; ++Round) {
    RandSeed = 4711;
    std::vector<int32_t> Picks;
    for (int32_t I = 0; I < 20; ++I) {
      TUnit* U = G->PickUnitByFlags(None, 1);
      ASSERT_NE(U, nullptr);
      EXPECT_NE(U, Units[0]);
      Picks.push_back(U->UID);
      TUnit* H = G->PickUnitToHit();
      ASSERT_NE(H, nullptr);
      Picks.push_back(H->UID);
    }
    if (Round == 0)
      First = Picks;
    else
      EXPECT_EQ(Picks, First);
  }
  // A flag without a weight selects nothing; combat-only among none gives nil.
  EXPECT_EQ(G->PickUnitByFlags(None, 16), nullptr);
  EXPECT_EQ(G->PickUnitByFlags(None, 1 | 32), nullptr);
  TCodeSet Two;
  Two.set(2);
  EXPECT_NE(G->PickUnitOfSubTypes(Two, true, 0), nullptr);
  TCodeSet Nine;
  Nine.set(9);
  EXPECT_EQ(G->PickUnitOfSubTypes(Nine, true, 0), nullptr);
}

TEST_F(StackUpdateTest, CyclingSkipsRefusedStacksBothWays) {
  TGroup* A = NewStack(Faction, "A");
  TGroup* B = NewStack(Faction, "B");
  TGroup* C = NewStack(Faction, "C");
  TGroup* D = NewStack(Faction, "D");
  for (TGroup* G : {A, B, C, D}) NewUnit(G, 6, "Bn");
  B->SetUnitsFixType(1);
  D->SkipMark = 1;
  EXPECT_EQ(A->GetNextGroup(0, false, true, 2), C);
  EXPECT_EQ(C->GetNextGroup(0, false, true, 2), A);  // wraps past D
  EXPECT_EQ(A->GetPreviousGroup(0, false, true, 2), C);
  EXPECT_EQ(C->GetPreviousGroup(0, false, true, 2), A);
  // Every other stack refused: the stack itself, and the view is centred on it.
  C->SkipMark = 1;
  A->StartPosX = 31;
  A->StartPosY = 47;
  EXPECT_EQ(A->GetNextGroup(0, false, true, 2), A);
  EXPECT_EQ(World->ViewCenterX, 31);
  EXPECT_EQ(World->ViewCenterY, 47);
  EXPECT_EQ(A->GetPreviousGroup(2, false, false, 2), A);  // no naval stack
}

TEST_F(StackUpdateTest, GuardedPlaceAndSmallAccessors) {
  TGroup* G = NewStack(Faction, "III Corps");
  NewUnit(G, 6, "Bn");
  ClearLog();
  G->SetStartSubSpace(3);
  G->SetEndSubSpace(3);
  G->SetStartGameSpace(4);
  EXPECT_EQ(G->StartSubSpace, 12);
  EXPECT_EQ(G->EndSubSpace, 12);
  EXPECT_EQ(G->StartGameSpace, 0);
  EXPECT_TRUE(LogLineHas({"TGroup.SetStartSubSpace", "not allowed to modify StartSubSpace property:",
                          "12"}));
  EXPECT_EQ(Criticals(), 3);
  G->Editing = 1;
  G->SetStartSubSpace(3);
  G->Editing = 0;
  EXPECT_EQ(G->StartSubSpace, 3);
  EXPECT_EQ(G->Get(0)->StartSubSpace, 3);
  EXPECT_EQ(G->GetFormationNumber(), 3);
  G->SetName("Reserve");
  EXPECT_EQ(G->GetFormationNumber(), -1);
  G->SetName("XIV Corps");
  EXPECT_EQ(G->GetFormationNumber(), 14);
  // Two-slot units in the unit strip.
  for (int32_t I = 0; I < 3; ++I) NewUnit(G, 6, "Bn");
  EXPECT_EQ(G->GetUnitsFittingSlots(0, 3), 3);
  static_cast<const TObjectList<TUnitDef>&>(*ListUnitDefs).Get(6)->DoubleLength = true;
  EXPECT_EQ(G->GetUnitsFittingSlots(0, 3), 1);
  EXPECT_EQ(G->GetUnitsFittingSlots(2, 3), 2);  // the last unit is not walked
  EXPECT_EQ(G->GetRetreatState(), 2);
  G->RetreatChecked = 1;
  EXPECT_EQ(G->GetRetreatState(), 3);
  // A target whose stack is gone clears the target fields.
  G->TargetFactionUID = 8;
  G->TargetGroupUID = 123456;
  EXPECT_EQ(G->GetTargetGroup(), nullptr);
  EXPECT_EQ(G->TargetFactionUID, -1);
  EXPECT_EQ(G->TargetGroupUID, -1);
  // Off the main map there is no region view.
  G->Editing = 1;
  G->SetStartGameSpace(5);
  G->Editing = 0;
  ClearLog();
  EXPECT_EQ(G->pStartRegion(), nullptr);
  EXPECT_TRUE(LogLineHas({"TGroup.pStartRegion", "not on main map"}));
}

// A stack emptied by moving its last unit leaves its region view before it is freed.
// A stack's roman formation number against a plain reading of its name: word by word, a
// word of I, V, X, L, C, D and M (a last "." dropped) read by the subtractive rule.
TEST_F(StackUpdateTest, RomanFormationNumbersMatchAPlainReading) {
  auto Plain = [](const std::string& Text) {
    const std::string Digits = "IVXLCDM";
    const int32_t Values[] = {1, 5, 10, 50, 100, 500, 1000};
    std::vector<std::string> Words;
    std::string W;
    for (char C : Text + " ") {
      if (C != ' ') {
        W += C;
      } else if (!W.empty()) {
        Words.push_back(W);
        W.clear();
      }
    }
    for (std::string Word : Words) {
      if (Word.size() > 1 && Word.back() == '.') Word.pop_back();
      if (Word.find_first_not_of(Digits) != std::string::npos) continue;
      int32_t Total = 0;
      for (size_t K = 0; K < Word.size(); ++K) {
        const int32_t V = Values[Digits.find(Word[K])];
        const int32_t Next = K + 1 < Word.size() ? Values[Digits.find(Word[K + 1])] : 0;
        Total += V < Next ? -V : V;
      }
      return Total;
    }
    return -1;
  };
  TGroup* G = NewStack(Faction, "I");
  std::mt19937 Rng(5);
  const std::string Alphabet = "IVXLCDM. a1";
  for (int32_t Round = 0; Round < 2000; ++Round) {
    std::string Name;
    const size_t Length = Rng() % 12;
    for (size_t K = 0; K < Length; ++K) Name += Alphabet[Rng() % Alphabet.size()];
    G->SetName(Name);
    EXPECT_EQ(G->GetFormationNumber(), Plain(Name)) << "\"" << Name << "\"";
  }
  for (const char* Name : {"XIV. Corps", "Corps IX.", ".", "I.I Army", "  IV  ", "MCMXC", "IIII."}) {
    G->SetName(Name);
    EXPECT_EQ(G->GetFormationNumber(), Plain(Name)) << Name;
  }
}

TEST_F(StackUpdateTest, EmptiedStackLeavesItsView) {
  TGroup* Source = NewStack(Faction, "Source");
  TGroup* Dest = NewStack(Faction, "Dest");
  TUnit* U = NewUnit(Source, 6, "Bn");
  NewUnit(Dest, 6, "Bn2");
  TRegion* View = Faction->Regions.Fetch(12, true);
  View->AttachGroup(Source, true);
  View->AttachGroup(Dest, true);
  ASSERT_EQ(View->RegionGroups.size(), 2u);
  EXPECT_TRUE(Dest->BorrowUnit(U, true, false));
  ASSERT_EQ(View->RegionGroups.size(), 1u);
  EXPECT_EQ(View->RegionGroups[0], Dest);
  EXPECT_EQ(Faction->Groups.Count(), 1);
  TGroup* None = nullptr;
  EXPECT_FALSE(Faction->KillGroup(None, false));
  EXPECT_TRUE(Faction->KillGroup(Dest, false));
  EXPECT_EQ(Dest, nullptr);
  EXPECT_TRUE(View->RegionGroups.empty());
}

// Label lines with text widths of 6 pixels per letter in a label 80 wide (texts up to 74
// pixels, 12 letters, fit).
TEST_F(StackUpdateTest, LabelLines) {
  auto Six = [](const std::string& T) { return static_cast<int32_t>(T.size()) * 6; };
  struct TCase {
    const char* Name;
    const char* Line1;
    const char* Line2;
  };
  const TCase Cases[] = {
      {"Army Group", "Army Group", ""},
      {"Northern Cavalry", "Northern", "Cavalry"},  // two words, one per line
      {"The Old Guard Rides", "The Old", "Guard Rides"},
      {"Constantinopolitans", "", "Constantinop"},  // a single long word loses letters
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    std::string L1, L2;
    SplitLabelLines(C.Name, 80, +Six, L1, L2);
    EXPECT_EQ(L1, C.Line1);
    EXPECT_EQ(L2, C.Line2);
  }
}

// Label lines held to a plain reading (every line trimmed, then measured while it is too wide)
// for names with and without blanks around them, in labels of several widths, with a width
// that grows with letters and shrinks with blanks: the second line of a name that fits
// unmeasured is read only when trimming left the name as it was.
TEST_F(StackUpdateTest, LabelLinesMatchAPlainReading) {
  auto Narrow = [](const std::string& T) {
    int32_t W = 0;
    for (const char C : T) W += C == ' ' ? -10 : 6;
    return W;
  };
  auto Plain = [&](const std::string& Name, int32_t Width, std::string& Line1, std::string& Line2) {
    Line1 = Name;
    Line2.clear();
    if (Narrow(Line1) > Width - 5) {
      std::vector<std::string> W;
      std::string Word;
      for (const char C : Name + " ") {
        if (C != ' ') Word += C;
        else if (!Word.empty()) W.push_back(std::exchange(Word, std::string()));
      }
      if (W.size() == 2 && Narrow(W[0]) < Width - 5 && Narrow(W[1]) < Width - 5) {
        Line1 = W[0];
        Line2 = W[1];
      } else {
        Line1.clear();
        for (size_t I = 0; I < W.size(); ++I) {
          if (Narrow(Line1 + " " + W[I]) >= Width - 4) {
            for (size_t K = I; K < W.size(); ++K) Line2 += " " + W[K];
            break;
          }
          Line1 += " " + W[I];
        }
      }
    }
    for (std::string* L : {&Line1, &Line2}) {
      *L = Trim(*L);
      while (!L->empty() && Narrow(*L) > Width - 5) L->pop_back();
    }
  };
  std::mt19937 Rng(11);
  const char* const Edges[] = {"", " ", "ABCDEFGHIJKLM", " ABCDEFGHIJKLM ", "  IV. Fleet", "IV. Fleet  ",
                               "Northern Cavalry", " Northern  Cavalry ", "A B C D E F G H I J K L M N"};
  int32_t Cases = 0;
  for (int32_t Width : {30, 60, 80, 120}) {
    std::vector<std::string> Names(std::begin(Edges), std::end(Edges));
    for (int32_t N = 0; N < 200; ++N) {
      std::string Name;
      for (size_t Len = Rng() % 24; Len > 0; --Len) Name += Rng() % 4 == 0 ? ' ' : static_cast<char>('A' + Rng() % 26);
      Names.push_back(Name);
    }
    for (const std::string& Name : Names) {
      std::string L1, L2, P1, P2;
      SplitLabelLines(Name, Width, +Narrow, L1, L2);
      Plain(Name, Width, P1, P2);
      ASSERT_EQ(L1, P1) << "\"" << Name << "\" in " << Width;
      ASSERT_EQ(L2, P2) << "\"" << Name << "\" in " << Width;
      ++Cases;
    }
  }
  EXPECT_GT(Cases, 800);
}

// A stack's label lines are measured in font "6" as the drawing code measures texts: held to
// the lines split with GetTextWidth for names of several lengths, with fonts of different widths
// registered (the sixth of them, index 6, is the label's), and with too few fonts registered,
// where each measure reports the missing font as often as GetTextWidth reports it.
TEST_F(StackUpdateTest, LabelLinesAreMeasuredInTheLabelFont) {
  auto Measured = [](const std::string& T) { return GetTextWidth(T, "6"); };
  std::vector<TFixedWidthFont> Fonts;
  for (int32_t W = 1; W <= 8; ++W) Fonts.emplace_back(2 * W, 10);
  TGroup* G = NewStack(Faction, "Label");
  ASSERT_TRUE(NewUnit(G, 0, "U"));
  const char* const Names[] = {"", "IV. Fleet", "Northern Cavalry", "The Old Guard Rides Again Tonight",
                               "Constantinopolitans", " Army  of the North "};
  for (const int32_t Registered : {0, 8, 3}) {
    SCOPED_TRACE(Registered);
    ClearRegisteredFonts();
    for (int32_t F = 0; F < Registered; ++F) RegisterFont(&Fonts[static_cast<size_t>(F)]);
    for (const char* Name : Names) {
      SCOPED_TRACE(Name);
      G->Name = Name;
      ClearLog();
      G->SplitNameForLabel();
      const int32_t Reports = CountInLog("TZuFonts.Get");
      std::string L1, L2;
      ClearLog();
      SplitLabelLines(G->GetName(), GameWorld->LabelWidth, +Measured, L1, L2);
      EXPECT_EQ(G->LabelLine1, L1);
      EXPECT_EQ(G->LabelLine2, L2);
      EXPECT_EQ(Reports, CountInLog("TZuFonts.Get"));
      if (Registered == 3) EXPECT_GT(Reports, 0);
    }
  }
  ClearRegisteredFonts();
  ClearLog();
}

TEST_F(StackUpdateTest, TheRefreshChecksEachUnitAndKeepsTheSupplyLevel) {
  TGroup* G = NewStack(Faction, "Staff");
  TUnit* L = NewUnit(G, 9, "Typed name");  // a lone colonel
  ASSERT_NE(L, nullptr);
  L->Get(0)->Name = "Typed too";
  NewUnit(G, 6, "1st");
  G->Update(updMove);
  // A lone leader carries its definition's and its model's names again.
  EXPECT_EQ(L->Name, "Colonel");
  EXPECT_EQ(L->Get(0)->Name, "Colonel Brandt");
  EXPECT_EQ(G->SupplyLevelCache, G->GetSupplyLevel(0));
}

TEST_F(StackUpdateTest, RulesOfEngagementStartAtZeroOutOfPlay) {
  const bool Old = rulROE;
  rulROE = false;
  TGroup* G = NewStack(Faction, "Test");
  EXPECT_EQ(G->ROE, 0);
  EXPECT_EQ(G->GetROE(), 1);
  TStringList Record;
  ASSERT_TRUE(G->Serialize(Record));
  EXPECT_EQ(Record[26], "0");  // the 26th integer line
  rulROE = true;
  EXPECT_EQ(NewStack(Faction, "Other")->ROE, 1);
  rulROE = Old;
}

}  // namespace
