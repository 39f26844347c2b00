// A faction's research list and items (their text, progress bounds, look-ups, the record's
// line), its history (series slots and purging, combat totals, the "#FacHis#" text) and the
// treaty matrix (cells of every pair of participants, refusals, its game-file text).
#include <climits>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/USettings.h"
#include "database/UResearchDef.h"
#include "factions/UTreatyMatrix.h"
#include "faction_fixture.h"

namespace {

using factiontest::TFactionTest;
using factiontest::TKeep;

const std::string NewItemText = "-1|-1|RI|0|-1|-1|0|PH1|PH2|PH3|PH4";

class ResearchTest : public TFactionTest {
protected:
  void SetUp() override {
    TFactionTest::SetUp();
    World->WorldResearchDefs = &Defs;
    F = AddFaction(0);
    ClearLog();
  }
  void TearDown() override {
    World->WorldResearchDefs = nullptr;
    TFactionTest::TearDown();
  }
  TResearchDef* AddDef(int32_t Min, int32_t Max) {
    auto D = std::make_unique<TResearchDef>();
    D->UID = Defs.Count();
    D->MinPerc = Min;
    D->MaxPerc = Max;
    Defs.Add(D.release());
    return Defs.Get(Defs.Count() - 1);
  }
  TResearchDefs Defs;
  TFaction* F = nullptr;
};

TEST_F(ResearchTest, ItemsWriteAndReadBack) {
  TResearchList& L = F->Research;
  TResearchItem* I = L.NewItem();
  EXPECT_EQ(I->Serialize(), NewItemText);
  TResearchItem Back(&L);
  ASSERT_TRUE(Back.UnSerialize(NewItemText));
  EXPECT_EQ(Back.Serialize(), NewItemText);

  // A name emptied is written "RI"; a written progress above 100 is read as written; a name
  // holding the separators is stored without them, so the list stays readable.
  I->UID = 7;
  I->Name.clear();
  I->Progress = 120;
  I->TurnKnown = 3;
  I->BoostActive = true;
  TResearchItem* J = L.NewItem();
  J->UID = 9;
  J->Name = "Steam|engine&co";
  const std::string Text = L.Serialize();
  EXPECT_EQ(Text, "7|-1|RI|120|3|-1|1|PH1|PH2|PH3|PH4&9|-1|Steam/engine/co|0|-1|-1|0|PH1|PH2|PH3|PH4&");
  TResearchList Copy(nullptr);
  ASSERT_TRUE(Copy.UnSerialize(Text));
  ASSERT_EQ(Copy.Count(), 2);
  EXPECT_EQ(Copy.Get(0)->Progress, 120);
  EXPECT_TRUE(Copy.Get(0)->BoostActive);
  EXPECT_EQ(Copy.Serialize(), Text);
  EXPECT_TRUE(Copy.UnSerialize(""));
  EXPECT_EQ(Copy.Count(), 0);
  EXPECT_EQ(Criticals() + Errors(), 0) << AllLog();
}

// A text whose item has ten or twelve fields is refused whole, reported as an error (not a
// critical report: a crafted file must not end the program).
TEST_F(ResearchTest, AnItemOfTheWrongFieldCountEmptiesTheList) {
  for (const char* Bad : {"1|0|RI|0|-1|-1|0|PH1|PH2|PH3", "1|0|RI|0|-1|-1|0|PH1|PH2|PH3|PH4|PH5"}) {
    TResearchList L(nullptr);
    ClearLog();
    EXPECT_FALSE(L.UnSerialize(NewItemText + "&" + Bad + "&"));
    EXPECT_EQ(L.Count(), 0);
    EXPECT_TRUE(LogLineHas({"TResearchItem.UnSerialize", "Unable to unserialize the Research item, string:"}));
    EXPECT_TRUE(LogLineHas({"TResearchList.UnSerialize"}));
    EXPECT_EQ(Criticals(), 0);
  }
  // Progress of MaxInt is read as written; changing it never overflows.
  TResearchList L(nullptr);
  ASSERT_TRUE(L.UnSerialize("1|0|RI|2147483647|-1|-1|0|PH1|PH2|PH3|PH4&"));
  L.Get(0)->AddProgress(INT_MAX);
  EXPECT_EQ(L.Get(0)->Progress, 100);
}

TEST_F(ResearchTest, ProgressBoundsAndLookUps) {
  TResearchList& L = F->Research;
  // An empty list has no item to answer out of range: none, with the report.
  EXPECT_EQ(L.Get(0), nullptr);
  EXPECT_TRUE(LogLineHas({"TResearchList.Get", "Research Index out of range (Index/MaxIndex):", "0", "-1"}));

  struct TCase {
    int32_t From, Call, Value, Want;  // Call 0 SetProgress, 1 AddProgress
  } Cases[] = {{0, 0, 150, 100}, {20, 1, -30, 0}, {50, 0, -5, 0}, {90, 1, 20, 100}, {10, 1, INT_MIN, 0}};
  TResearchItem* I = L.NewItem();
  for (const TCase& C : Cases) {
    I->Progress = C.From;
    C.Call == 0 ? I->SetProgress(C.Value) : I->AddProgress(C.Value);
    EXPECT_EQ(I->Progress, C.Want) << C.From << " " << C.Call << " " << C.Value;
  }
  // Within the definition's bounds (10 .. 60).
  I->UID = AddDef(10, 60)->UID;
  struct TBounds {
    int32_t From, Value, Want;
  } Bounds[] = {{30, 80, 60}, {30, 5, 10}, {70, 20, 70}};
  for (const TBounds& B : Bounds) {
    I->Progress = B.From;
    I->SetProgressInBounds(B.Value);
    EXPECT_EQ(I->Progress, B.Want) << B.From << " " << B.Value;
  }

  // Known is not mastered; an unknown definition is neither.
  I->Progress = 0;
  EXPECT_TRUE(L.HasItem(I->UID));
  EXPECT_FALSE(L.IsResearched(I->UID));
  EXPECT_FALSE(L.IsResearched(55));
  EXPECT_FALSE(L.HasItem(55));
  I->SetProgress(100);
  EXPECT_TRUE(L.IsResearched(I->UID));
  EXPECT_TRUE(I->IsComplete());
  EXPECT_EQ(L.Get(5), I);  // out of range: the first item after the report
  EXPECT_EQ(I->GetResearchDef(), Defs.Get(0));
}

// The record carries the research, history and pending items lines; a damaged research line
// refuses the record.
TEST_F(ResearchTest, TheRecordCarriesTheLines) {
  TResearchItem* I = F->Research.NewItem();
  I->UID = 4;
  I->Progress = 35;
  F->History.AddFamilyCbt(3, 12);
  F->History.SetOverTurnsData(2, 1, 5);
  const std::string Text = Write(*F);
  std::unique_ptr<TFaction> G = Read(Text);
  ASSERT_NE(G, nullptr) << AllLog();
  ASSERT_EQ(G->Research.Count(), 1);
  EXPECT_EQ(G->Research.Get(0)->Progress, 35);
  EXPECT_EQ(G->History.GetFamilyCbt(3), 12);
  ASSERT_EQ(G->History.TurnData.size(), 2u);
  EXPECT_EQ(Write(*G), Text);

  std::string Bad = Text;
  const std::string Line = F->Research.Serialize();
  Bad.replace(Bad.find(Line), Line.size(), "4|0|RI|35&");
  EXPECT_EQ(Read(Bad), nullptr);
  EXPECT_TRUE(LogLineHas({"TFaction.UnSerialize", "Research unreadable, faction refused"}));
  EXPECT_EQ(Criticals(), 0) << AllLog();
}

// ---- history ---------------------------------------------------------------------------------

class HistoryTest : public TFactionTest {
protected:
  void SetUp() override {
    TFactionTest::SetUp();
    World->WorldStartTurn = 1;
    World->WorldTurnsPerYear = 12;
    F = AddFaction(0);
    ClearLog();
  }
  static bool Empty(const TFactionHistory::DataHistoryStore_Type& S, size_t I) { return !S[I]; }
  TFaction* F = nullptr;
};

TEST_F(HistoryTest, SlotsPerTurnAndYear) {
  TFactionHistory& H = F->History;
  EXPECT_EQ(H.Serialize(), "NULL&NULL&NULL&NULL&");
  H.SetOverTurnsData(2, 13, 5);
  H.SetOverTurnsData(2, 13, 7);
  ASSERT_EQ(H.TurnData.size(), 13u);
  ASSERT_EQ(H.YearData.size(), 2u);
  EXPECT_EQ(H.TurnData[12]->GetValue(2), 12);
  EXPECT_EQ(H.YearData[1]->GetValue(2), 12);
  for (size_t T = 0; T < 12; ++T) EXPECT_TRUE(Empty(H.TurnData, T)) << T;
  EXPECT_TRUE(Empty(H.YearData, 0));
  const std::string Text = H.Serialize();
  EXPECT_EQ(Text, "NULL&NULL&NULL&NULL&#FacHis#NULL&2|12|&#FacHis#" + [] {
    std::string S;
    for (int I = 0; I < 12; ++I) S += "NULL&";
    return S;
  }() + "2|12|&#FacHis#");
  TFactionHistory Back(F);
  EXPECT_TRUE(Back.UnSerialize(Text));
  EXPECT_EQ(Back.Serialize(), Text);

  // A turn before the game's first has no slot: refused with a report, nothing grows.
  ClearLog();
  H.SetOverTurnsData(2, 0, 5);
  H.SetOverTurnsData(2, INT_MIN, 5);
  H.SetOverTurnsData(2, INT_MAX, 5);
  EXPECT_EQ(H.TurnData.size(), 13u);
  EXPECT_EQ(CountInLog("No history slot for the turn"), 3);
}

TEST_F(HistoryTest, KindsKeepTheirTurns) {
  struct TCase {
    int32_t Kind;
    size_t FirstKept;
  } Cases[] = {{0, 0}, {1, 7}, {2, 7}, {3, 30}};
  for (const TCase& C : Cases) {
    F->SetFactionKind(C.Kind);
    TFactionHistory& H = F->History;
    H.ClearSeries();
    for (int32_t T = 1; T <= 31; ++T) H.SetOverTurnsData(9, T, 1);
    ASSERT_EQ(H.TurnData.size(), 31u);
    for (size_t T = 0; T < 31; ++T) EXPECT_EQ(!Empty(H.TurnData, T), T >= C.FirstKept) << C.Kind << " " << T;
  }
}

// A figure set for a turn grows the series, empties what the faction's kind no longer keeps and
// adds to the turn's and the year's slots, as the three steps taken one after the other do: over
// long random games of every kind, first turn and year length (0 reads as 12), turns before the
// first refused with the same report.
TEST_F(HistoryTest, ASettingDoesWhatItsStepsDo) {
  std::mt19937 Rng(41);
  for (int32_t Run = 0; Run < 40; ++Run) {
    World->WorldStartTurn = Run % 5 == 0 ? -4 : 1 + static_cast<int32_t>(Rng() % 20);
    World->WorldTurnsPerYear = Run % 7 == 0 ? 0 : 1 + static_cast<int32_t>(Rng() % 12);
    const int32_t Start = World->WorldStartTurn, PerYear = World->WorldTurnsPerYear > 0 ? World->WorldTurnsPerYear : 12;
    F->SetFactionKind(static_cast<int32_t>(Rng() % 4));
    TFactionHistory& H = F->History;
    H.ClearSeries();
    TFactionHistory Steps(F);
    ClearLog();
    int32_t Turn = Start - 3, Refused = 0;
    for (int32_t I = 0; I < 400; ++I) {
      if (Rng() % 3 != 0) Turn += static_cast<int32_t>(Rng() % 6);
      const int32_t UID = static_cast<int32_t>(Rng() % 5), Amount = static_cast<int32_t>(Rng() % 100) - 50;
      H.SetOverTurnsData(UID, Turn, Amount);
      if (!Steps.EnsureSlots(Turn)) {
        ++Refused;
        continue;
      }
      Steps.PurgeData(Turn, F->GetFactionKind());
      const size_t T = static_cast<size_t>(Turn - Start);
      for (auto* Slot : {&Steps.TurnData[T], &Steps.YearData[T / static_cast<size_t>(PerYear)]}) {
        if (!*Slot) *Slot = std::make_unique<THistorySlot>();
        (*Slot)->Accumulate(UID, Amount);
      }
    }
    ASSERT_EQ(H.TurnData.size(), Steps.TurnData.size()) << "run " << Run;
    ASSERT_EQ(H.YearData.size(), Steps.YearData.size()) << "run " << Run;
    EXPECT_EQ(H.Serialize(), Steps.Serialize()) << "run " << Run;
    EXPECT_EQ(CountInLog("No history slot for the turn"), 2 * Refused) << "run " << Run;
  }
}

// Several figures set for a turn at once leave the series as the figures set one by one do:
// over long random games of every kind, first turn and year length, batches of none to six
// figures (data UIDs repeated), turns before the first refused with a report for each figure.
TEST_F(HistoryTest, FiguresSetAtOnceAreFiguresSetOneByOne) {
  std::mt19937 Rng(43);
  for (int32_t Run = 0; Run < 40; ++Run) {
    World->WorldStartTurn = Run % 5 == 0 ? -4 : 1 + static_cast<int32_t>(Rng() % 20);
    World->WorldTurnsPerYear = Run % 7 == 0 ? 0 : 1 + static_cast<int32_t>(Rng() % 12);
    F->SetFactionKind(static_cast<int32_t>(Rng() % 4));
    TFactionHistory& H = F->History;
    H.ClearSeries();
    TFactionHistory OneByOne(F);
    int32_t Turn = World->WorldStartTurn - 3;
    for (int32_t I = 0; I < 150; ++I) {
      if (Rng() % 3 != 0) Turn += static_cast<int32_t>(Rng() % 6);
      std::vector<std::pair<int32_t, int32_t>> Figures(Rng() % 7);
      for (auto& [UID, Amount] : Figures) {
        UID = static_cast<int32_t>(Rng() % 5);
        Amount = static_cast<int32_t>(Rng() % 100) - 50;
      }
      ClearLog();
      H.SetOverTurnsData(Figures, Turn);
      const int32_t Reports = CountInLog("No history slot for the turn");
      ClearLog();
      for (const auto& [UID, Amount] : Figures) OneByOne.SetOverTurnsData(UID, Turn, Amount);
      ASSERT_EQ(Reports, CountInLog("No history slot for the turn")) << "run " << Run << " turn " << Turn;
      ASSERT_EQ(H.TurnData.size(), OneByOne.TurnData.size()) << "run " << Run << " turn " << Turn;
      ASSERT_EQ(H.YearData.size(), OneByOne.YearData.size()) << "run " << Run << " turn " << Turn;
      ASSERT_EQ(H.Serialize(), OneByOne.Serialize()) << "run " << Run << " turn " << Turn;
    }
  }
}

TEST_F(HistoryTest, CombatTotals) {
  TFactionHistory& H = F->History;
  H.AddAttribCbt("Infantry light|INFANTRY heavy||", 4);
  ASSERT_EQ(H.AttribCbtTotals.Count(), 1);
  EXPECT_EQ(H.AttribCbtTotals.Values[0], "Infantry");
  EXPECT_EQ(H.GetAttribCbt("infantry"), 8);
  EXPECT_EQ(H.GetAttribCbt("Cavalry"), 0);
  H.AddAttribCbt2("Guns", 3);
  H.AddFamilyCbt(5, 2);
  H.AddFamilyCbt(5, 3);
  H.AddFamilyCbt2(6, 1);
  EXPECT_EQ(H.GetFamilyCbt(5), 5);
  EXPECT_EQ(H.GetFamilyCbt(6), 0);
  const std::string Text = H.Serialize();
  EXPECT_EQ(Text, "5|5|&6|1|&8|Infantry|&3|Guns|&");
  TFactionHistory Back(F);
  Back.UnSerialize(Text);
  EXPECT_EQ(Back.Serialize(), Text);
  H.ClearCbtTotals();
  EXPECT_EQ(H.Serialize(), "NULL&NULL&NULL&NULL&");
}

// Damaged texts: the series read no more slots than the text holds, and nothing breaks.
TEST_F(HistoryTest, DamagedTexts) {
  const std::string Million(1000000, '&');
  const std::string Cases[] = {
      "NULL&NULL&NULL&NULL&#FacHis#" + Million + "#FacHis#" + Million + "#FacHis#",
      "NULL&NULL&NULL&NULL&#FacHis#-5|x|&#FacHis#NULL&",
      "#FacHis##FacHis##FacHis#",
      "a|b&c&d&e&f",
      "",
  };
  for (const std::string& C : Cases) {
    TFactionHistory H(F);
    EXPECT_TRUE(H.UnSerialize(C));
    EXPECT_LE(H.TurnData.size() + H.YearData.size(), C.size());
    H.SetOverTurnsData(1, 40, 2);
    ASSERT_GE(H.TurnData.size(), 40u);
    EXPECT_EQ(H.TurnData[39]->GetValue(1), 2);
  }
  EXPECT_EQ(Criticals(), 0) << AllLog();
}

// A slot keeps its amounts as numbers; the keyed list of integer texts it stands for is the
// reference: the same settings (repeated, negative and extreme UIDs and amounts, sums that wrap
// around) and the same texts read (pairs repeating a UID, damaged and empty texts) must give
// the same readings and the same written text.
TEST_F(HistoryTest, ASlotReadsAndWritesAsAKeyedList) {
  std::mt19937 Rng(7);
  const int32_t Extremes[] = {0, 1, -1, INT32_MAX, INT32_MIN, 1000, -1000};
  auto Pick = [&](int32_t Spread) {
    return Rng() % 4 == 0 ? Extremes[Rng() % std::size(Extremes)] : static_cast<int32_t>(Rng() % Spread) - Spread / 4;
  };
  auto Same = [](const THistorySlot& S, const TDoubleList& L, const std::string& Case) {
    EXPECT_EQ(S.Count(), L.Count()) << Case;
    EXPECT_EQ(S.Serialize(), L.Serialize()) << Case;
    for (int32_t K : {-3, -1, 0, 1, 2, 5, 1000, INT32_MAX, INT32_MIN}) {
      int32_t A = 7, B = 7;
      EXPECT_EQ(S.TryGetValue(K, A), L.TryGetValue(K, B)) << Case << " key " << K;
      EXPECT_EQ(A, B) << Case << " key " << K;
      EXPECT_EQ(S.ContainsKey(K), L.ContainsKey(K)) << Case << " key " << K;
      EXPECT_EQ(S.GetValue(K), L.GetValue(K)) << Case << " key " << K;
    }
  };
  const std::string Texts[] = {"",          "NULL",      "0",        "  ",          "1|5|1|7|",  "2|-4|",
                               "1|2|3|",    "1|x|2|3|",  "5|6|x|1|", "007|+3|",     " 4 | 9 |",  "-0|1|",
                               "2147483647|1|-2147483648|-1|",    "9999999999|1|"};
  for (int Round = 0; Round < 200; ++Round) {
    const std::string Start = Round < static_cast<int>(std::size(Texts)) ? Texts[Round] : "";
    const std::string Case = "round " + std::to_string(Round) + " from '" + Start + "'";
    THistorySlot S;
    TDoubleList L;
    S.UnSerialize(Start);
    L.UnSerialize(Start, true);
    Same(S, L, Case);
    const int Sets = static_cast<int>(Rng() % 40);
    for (int I = 0; I < Sets; ++I) {
      const int32_t Key = Pick(12), Amount = Pick(2000);
      S.Accumulate(Key, Amount);
      L.SetValue(Key, Amount, true, false);
    }
    Same(S, L, Case);
    THistorySlot Back;
    Back.UnSerialize(S.Serialize());
    EXPECT_EQ(Back.Serialize(), S.Serialize()) << Case;
  }
}

// ---- treaties ---------------------------------------------------------------------------------

class TreatyTest : public TFactionTest {
protected:
  void SetUp() override {
    TFactionTest::SetUp();
    for (int32_t K : {A, B, C}) M.AddFaction(K);
    ClearLog();
  }
  std::unique_ptr<TDiploItem> Treaty(int32_t UID, std::vector<int32_t> Parts) {
    auto T = std::make_unique<TDiploItem>(nullptr, false);
    T->UID = UID;
    T->State = 4;
    for (int32_t P : Parts) T->Participants.Add(P);
    return T;
  }
  std::vector<int32_t> Cell(int32_t X, int32_t Y) { return M.GetTreatyUIDs(X, Y)->Items; }
  static constexpr int32_t A = 11, B = 22, C = 33;
  TTreatyMatrix M{nullptr};
};

TEST_F(TreatyTest, EveryPairOfParticipants) {
  auto T = Treaty(5, {A, B, C});
  M.AddTreaty(T);
  EXPECT_EQ(T, nullptr);
  for (auto [X, Y] : {std::pair{A, B}, {A, C}, {B, C}, {C, A}}) EXPECT_EQ(Cell(X, Y), std::vector<int32_t>{5});
  EXPECT_TRUE(Cell(A, A).empty());
  auto U = Treaty(6, {B, A});
  M.AddTreaty(U);
  EXPECT_EQ(Cell(A, B), (std::vector<int32_t>{5, 6}));
  TDiploItemRefs L;
  M.GetTreatyList(B, A, L);
  ASSERT_EQ(L.Count(), 2);
  EXPECT_EQ(L.Items[0]->UID, 5);
  EXPECT_EQ(L.Items[1]->UID, 6);

  EXPECT_TRUE(M.DeleteTreaty(5));
  for (auto [X, Y] : {std::pair{A, C}, {B, C}}) EXPECT_TRUE(Cell(X, Y).empty());
  EXPECT_EQ(Cell(A, B), std::vector<int32_t>{6});
  EXPECT_EQ(M.GetTreaty(5), nullptr);
  EXPECT_EQ(M.Treaties.Count(), 1);
  EXPECT_FALSE(M.DeleteTreaty(5));
  M.GetTreatyList(A, C, L);
  EXPECT_EQ(L.Count(), 0);
  EXPECT_EQ(Criticals(), 0) << AllLog();
}

TEST_F(TreatyTest, RefusedTreatiesStayWithTheirCaller) {
  struct TCase {
    std::vector<int32_t> Parts;
    const char* Why;
  } Cases[] = {{{A}, "Treaty has less than 2 participants."},
               {{}, "Treaty has less than 2 participants."},
               {{A, B, A}, "Treaty names a faction twice"},
               {{A, 99}, "Treaty names a faction without key"}};
  for (const TCase& Cs : Cases) {
    auto T = Treaty(8, Cs.Parts);
    ClearLog();
    M.AddTreaty(T);
    EXPECT_NE(T, nullptr);
    EXPECT_TRUE(LogLineHas({"TTreatyMatrix.AddTreaty", Cs.Why})) << Cs.Why;
    EXPECT_EQ(M.Treaties.Count(), 0);
    EXPECT_TRUE(Cell(A, B).empty());
  }
  std::unique_ptr<TDiploItem> None;
  M.AddTreaty(None);
  EXPECT_TRUE(LogLineHas({"TTreatyMatrix.AddTreaty", "Invalid Treaty"}));

  // A cell naming a UID without treaty item: the list leaves it out, with a report.
  M.GetTreatyUIDs(A, B)->Add(77);
  auto T = Treaty(9, {A, B});
  M.AddTreaty(T);
  TDiploItemRefs L;
  ClearLog();
  M.GetTreatyList(A, B, L);
  ASSERT_EQ(L.Count(), 1);
  EXPECT_EQ(L.Items[0]->UID, 9);
  EXPECT_TRUE(LogLineHas({"TTreatyMatrix.GetTreatyList", "No treaty item for the UID"}));
  M.GetTreatyList(A, 99, L);
  EXPECT_EQ(L.Count(), 0);
  EXPECT_EQ(Criticals(), 0) << AllLog();
}

TEST_F(TreatyTest, TheLineRoundTrips) {
  TKeep<int32_t> Mode(rulDiplomacyMode, 2);
  auto T = Treaty(5, {A, B, C});
  T->Name = "Pact";
  T->Parameters = "[TTTP]20&10[TTTP]3|10[TTTP][TTTP]";
  T->DefUID = 3;
  M.AddTreaty(T);
  auto U = Treaty(6, {C, A});
  M.AddTreaty(U);
  const std::string Text = M.Serialize();
  // Row by row, each cell's UIDs: A-A; A-B, B-B; A-C, B-C, C-C.
  EXPECT_EQ(Text.rfind("[TMILM]11|22|33|\xA7&\xA7" "5|&&\xA7" "5|6|&5|&&\xA7[TMILM][TMTDB]2&[TDII][TDIS]5|-1|Pact|", 0), 0u)
      << Text;
  TTreatyMatrix Back(nullptr);
  ASSERT_TRUE(Back.UnSerialize(Text));
  EXPECT_EQ(Back.Serialize(), Text);
  ASSERT_NE(Back.GetTreaty(5), nullptr);
  EXPECT_EQ(Back.GetTreaty(5)->Parameters, "[TTTP]20&10[TTTP]3|10[TTTP][TTTP]");
  EXPECT_EQ(Back.GetTreaty(5)->Participants.Items, (std::vector<int32_t>{A, B, C}));
  EXPECT_EQ(Back.GetTreaty(6)->Name, "DI");

  // Under the simple diplomacy rules the treaties are not read; keys and cells are.
  rulDiplomacyMode = 1;
  ASSERT_TRUE(Back.UnSerialize(Text));
  EXPECT_EQ(Back.Treaties.Count(), 0);
  EXPECT_EQ(Back.Matrix.Keys.Count(), 3);
  EXPECT_EQ(Back.GetTreatyUIDs(A, C)->Items, (std::vector<int32_t>{5, 6}));

  // A damaged treaty list is refused, not the program ended.
  rulDiplomacyMode = 2;
  std::string Bad = Text;
  Bad.replace(Bad.find("5|-1|Pact"), 9, "5|Pact");
  EXPECT_FALSE(Back.UnSerialize(Bad));
  EXPECT_EQ(Back.Treaties.Count(), 0);
  EXPECT_TRUE(LogLineHas({"TDiploItem.UnSerialize", "wrong number of single elements"}));
  EXPECT_FALSE(Back.UnSerialize("[TMILM][TMILM][TMTDB]99&[TDII][TMTDB]"));
  EXPECT_EQ(Criticals(), 0) << AllLog();
}

}  // namespace
