// The "{Group}", "{Unit}" and "{SubUnit}" records: round trips of a fixture stack, older
// shorter records, unknown models, hostile names and bad input.
#include <algorithm>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "forces/URecordText.h"
#include "forces/USubUnit.h"
#include "forces/UUnit.h"
#include "platform/ULineSpan.h"
#include "tests/forces/forces_fixture.h"

namespace {

using forcestest::TForcesTest;

class RecordTest : public TForcesTest {
protected:
  // The fixture's lines with the lines [From, From + N) removed.
  static std::string Without(const std::string& Text, int32_t From, int32_t N) {
    TStringList L = LinesOf(Text);
    for (int32_t I = 0; I < N; ++I) L.Delete(From);
    return L.Text();
  }
  static std::string Replaced(const std::string& Text, int32_t Line, const std::string& With) {
    TStringList L = LinesOf(Text);
    L.SetStrings(Line, With);
    return L.Text();
  }
};

TEST_F(RecordTest, FixtureStackRoundTripsByteForByte) {
  const std::string X = Fixture("stack_2units.txt");
  std::unique_ptr<TGroup> G = Read(X);
  ASSERT_NE(G, nullptr);
  ASSERT_EQ(G->Count(), 2);
  EXPECT_EQ(G->Get(0)->Count() + G->Get(1)->Count(), 5);
  EXPECT_EQ(G->UID, 2000000);
  EXPECT_EQ(G->Name, "Army of the North");
  EXPECT_EQ(G->Path.Count(), 2);
  EXPECT_EQ(G->Get(1)->Name, "Smith's HQ");
  EXPECT_EQ(G->Get(0)->Get(2)->ModelUID, 1);
  EXPECT_EQ(G->Get(0)->Get(0)->Experience, 15);
  EXPECT_EQ(G->Get(0)->GetGroup(), G.get());
  const std::string W1 = Write(*G);
  std::unique_ptr<TGroup> G2 = Read(W1);
  ASSERT_NE(G2, nullptr);
  EXPECT_EQ(Write(*G2), W1);
  // The unnamed element takes its model's name before it is written, once and for all.
  EXPECT_NE(W1.find("    Line Infantry\r\n"), std::string::npos);
  EXPECT_EQ(Warnings() + Errors() + Criticals(), 0) << AllLog();
}

TEST_F(RecordTest, NestingAndDerivedLines) {
  std::unique_ptr<TGroup> G = Read(Fixture("stack_2units.txt"));
  ASSERT_NE(G, nullptr);
  const std::vector<std::string> L = qortest::SplitLines(Write(*G));
  ASSERT_GT(L.size(), 60u);
  EXPECT_EQ(L[0], "{Group}");
  EXPECT_EQ(L[36], "Army of the North");
  EXPECT_EQ(L[38], "12|13|");
  EXPECT_EQ(L[41], "NULL");  // human faction: no agendas written
  EXPECT_EQ(L[43], "#Kind#0#Kind#");
  EXPECT_EQ(L[44], "  {Unit}");
  EXPECT_EQ(L[45 + 22 + 10], "  #CbtPower#" + IntToText(G->Get(0)->GetPower()) + "#CbtPower#");
  EXPECT_EQ(L[45 + 22 + 12], "    {SubUnit}");
  EXPECT_EQ(L.back(), "{/Group}");
}

TEST_F(RecordTest, AgendasAreWrittenForComputerFactionsOnlyAndFleetsSayKindTwo) {
  TGroup* G = NewStack(Faction, "Channel Fleet");
  ASSERT_NE(NewUnit(G, 2, "1st Squadron"), nullptr);
  // A naval blockade of region 12 and a naval superiority mission in region 3.
  const std::string Tail = "|-1|-1|DEPREC|-1|-1|-1|-1|-1|PH0|PH1|PH2|PH3|PH4|PH5|PH6|PH7|PH8|PH9&";
  const std::string Text = IntToText(G->UID) + "|-1|26|500|12|90|40|1|4" + Tail + IntToText(G->UID) +
                           "|-1|5|300|3|70|40|1|2" + Tail;
  G->Agendas.UnSerialize(G->UID, Text);
  std::string W = Write(*G);
  std::vector<std::string> L = qortest::SplitLines(W);
  EXPECT_EQ(L[41], "NULL");
  EXPECT_EQ(L[43], "#Kind#2#Kind#");
  Faction->AILevel = 2;
  L = qortest::SplitLines(Write(*G));
  EXPECT_EQ(L[41], Text);
  std::unique_ptr<TGroup> Back = Read(Write(*G));
  ASSERT_NE(Back, nullptr);
  EXPECT_EQ(Back->Agendas.Serialize(), Text);
  ASSERT_EQ(Back->Agendas.Count(), 2);
  EXPECT_EQ(Back->Agendas.Items(0)->TargetRegion, 12);
}

// Older records: a short integer part ends at the first non-integer line, and the strings
// are read from there; the fields not read keep their start values.
TEST_F(RecordTest, OlderShorterRecordsLoad) {
  const std::string X = Fixture("stack_2units.txt");
  // Group of 30 integer lines: lines 31 to 35 go.
  {
    std::string T = Replaced(X, 26, "3");  // ROE
    T = Replaced(T, 29, "4");              // Spare2, would-be field 29
    T = Without(T, 31, 5);
    std::unique_ptr<TGroup> G = Read(T);
    ASSERT_NE(G, nullptr);
    EXPECT_EQ(G->ROE, 3);
    EXPECT_EQ(G->Spare2, 4);
    EXPECT_EQ(G->Spare4, 0);
    EXPECT_EQ(G->Spare8, 0);
    EXPECT_EQ(G->Name, "Army of the North");
    EXPECT_EQ(G->Count(), 2);
  }
  // Unit of 19 integer lines: Reserved1 to Reserved3 keep 0.
  {
    TStringList L = LinesOf(X);
    const int32_t UnitAt = 44;  // "  {Unit}" of the first unit
    ASSERT_EQ(Trim(L[UnitAt]), "{Unit}");
    L.SetStrings(UnitAt + 20, "  5");  // Reserved1, then cut
    for (int32_t I = 0; I < 3; ++I) L.Delete(UnitAt + 20);
    std::unique_ptr<TGroup> G = Read(L.Text());
    ASSERT_NE(G, nullptr);
    ASSERT_EQ(G->Count(), 2);
    EXPECT_EQ(G->Get(0)->Reserved1, 0);
    EXPECT_EQ(G->Get(0)->Name, "1st Brigade");
    EXPECT_EQ(G->Get(0)->Count(), 3);
  }
  // Element of 20 integer lines followed by its name: fields 21 to 25 keep 0.
  {
    TStringList L = LinesOf(X);
    const int32_t SubAt = 44 + 35;  // first "{SubUnit}"
    ASSERT_EQ(Trim(L[SubAt]), "{SubUnit}");
    L.SetStrings(SubAt + 21, "    3");  // RankOffset, then cut
    for (int32_t I = 0; I < 5; ++I) L.Delete(SubAt + 21);
    L.SetStrings(SubAt + 21, "    Veterans");
    std::unique_ptr<TGroup> G = Read(L.Text());
    ASSERT_NE(G, nullptr);
    TSubUnit* E = G->Get(0)->Get(0);
    EXPECT_EQ(E->RankOffset, 0);
    EXPECT_EQ(E->Name, "Veterans");
    EXPECT_EQ(E->Cohesion, 60);
  }
  // Fewer string lines: the first nested tag ends the strings.
  {
    TStringList L = LinesOf(X);
    L.Delete(43);  // KindText
    L.Delete(42);  // PlayerName
    std::unique_ptr<TGroup> G = Read(L.Text());
    ASSERT_NE(G, nullptr);
    EXPECT_EQ(G->PlayerName, "");
    EXPECT_EQ(G->Count(), 2);
  }
  EXPECT_EQ(Criticals(), 0) << AllLog();
}

TEST_F(RecordTest, NullAndCaseOfStringLines) {
  TStringList L = LinesOf(Fixture("stack_2units.txt"));
  L.SetStrings(37, "null");
  L.SetStrings(40, "NULL");
  std::unique_ptr<TGroup> G = Read(L.Text());
  ASSERT_NE(G, nullptr);
  EXPECT_EQ(G->AuxText, "null");
  EXPECT_EQ(G->AINote, "");
  // A line holding "{" anywhere ends the strings, read as empty.
  L.SetStrings(37, "a{b");
  G = Read(L.Text());
  ASSERT_NE(G, nullptr);
  EXPECT_EQ(G->AuxText, "");
  EXPECT_EQ(G->AINote, "");
  EXPECT_EQ(G->Name, "Army of the North");
}

// Unknown models in "{SubUnit}": the previous element's model unless that one is a leader,
// else model 0; each replacement is reported.
TEST_F(RecordTest, UnknownModelsAreReplacedAndReported) {
  struct TCase {
    bool FirstIsLeader;
    std::vector<int32_t> Expected;
  };
  for (const TCase& C : {TCase{false, {5, 5, 5}}, TCase{true, {5, 0, 0}}}) {
    SCOPED_TRACE(C.FirstIsLeader);
    Models->Get(5)->LeaderRank = C.FirstIsLeader ? 1 : 0;
    Models->Get(5)->LandLeader = C.FirstIsLeader;
    TStringList L = LinesOf(Fixture("stack_2units.txt"));
    const int32_t SubAt = 44 + 35;
    L.SetStrings(SubAt + 2, "5");
    L.SetStrings(SubAt + 28 + 2, "99999");
    L.SetStrings(SubAt + 56 + 2, "-1");
    ClearLog();
    std::unique_ptr<TGroup> G = Read(L.Text());
    ASSERT_NE(G, nullptr);
    TUnit* U = G->Get(0);
    ASSERT_EQ(U->Count(), 3);
    for (int32_t I = 0; I < 3; ++I) EXPECT_EQ(U->Get(I)->ModelUID, C.Expected[I]) << I;
    EXPECT_EQ(CountLines({"[Warning  ]", "TUnit.UnSerialize", "unknown model UID", "99999",
                          "replaced by model", IntToText(C.Expected[1])}),
              1);
    EXPECT_EQ(CountLines({"[Warning  ]", "TUnit.UnSerialize", "unknown model UID", "-1",
                          "replaced by model", IntToText(C.Expected[2])}),
              1);
  }
}

TEST_F(RecordTest, NegativeHitsCohesionAndExperienceReadAsZero) {
  TStringList L = LinesOf(Fixture("stack_2units.txt"));
  const int32_t SubAt = 44 + 35;
  L.SetStrings(SubAt + 3, "-4");
  L.SetStrings(SubAt + 4, "-1");
  L.SetStrings(SubAt + 10, "-60");
  std::unique_ptr<TGroup> G = Read(L.Text());
  ASSERT_NE(G, nullptr);
  TSubUnit* E = G->Get(0)->Get(0);
  EXPECT_EQ(E->Hits, 0);
  EXPECT_EQ(E->Experience, 0);
  EXPECT_EQ(E->Cohesion, 0);
  EXPECT_EQ(CountLines({"[Warning  ]", "TSubUnit.UnSerialize", "negative", "read as 0"}), 3);
}

// Names that players give cannot shift a record's fields or inject blocks: what is set is
// cleaned of control characters, what is written is escaped, and reading gives it back.
TEST_F(RecordTest, HostileNamesRoundTrip) {
  const std::vector<std::pair<std::string, std::string>> Cases = {
      {"Army\r\n{/Group}\r\n{Group}", "Army  {/Group}  {Group}"},
      {"{Unit}", "{Unit}"},
      {"  padded  ", "padded"},
      {"a|b&c%7Bd%", "a|b&c%7Bd%"},
      {"NULL", "NULL"},
      {"tab\there\x7f", "tab here"},
      {"", ""},
  };
  for (const auto& [Given, Kept] : Cases) {
    SCOPED_TRACE(Given);
    World->Factions->Get(0)->Groups.Clear();
    TGroup* G = NewStack(Faction, "x");
    TUnit* U = NewUnit(G, 0, "y");
    ASSERT_NE(U, nullptr);
    G->SetName(Given);
    G->SetPlayerName(Given);
    U->SetName(Given);
    U->Get(0)->Name = CleanPlayerText(Given);
    EXPECT_EQ(G->Name, Kept);
    const std::string W = Write(*G);
    // Only the record's own tags begin with "{", and no line was added.
    const std::vector<std::string> L = qortest::SplitLines(W);
    int32_t Tags = 0;
    for (const std::string& Line : L)
      if (!Trim(Line).empty() && Trim(Line)[0] == '{') ++Tags;
    EXPECT_EQ(Tags, 2 + 2 + 2 * U->Count());
    EXPECT_EQ(L.size(), 45u + 36u + 28u * U->Count());
    std::unique_ptr<TGroup> Back = Read(W);
    ASSERT_NE(Back, nullptr);
    EXPECT_EQ(Back->Name, Kept);
    EXPECT_EQ(Back->PlayerName, Kept);
    ASSERT_EQ(Back->Count(), 1);
    EXPECT_EQ(Back->Get(0)->Name, Kept);
    ASSERT_EQ(Back->Get(0)->Count(), U->Count());
    if (!Kept.empty()) {
      EXPECT_EQ(Back->Get(0)->Get(0)->Name, Kept);
    }
    EXPECT_EQ(Write(*Back), W);
  }
}

// Bad input: the reader's report, no crash, and no stack handed back.
TEST_F(RecordTest, BadInputGivesNoStack) {
  const std::string X = Fixture("stack_2units.txt");
  struct TCase {
    const char* Label;
    std::string Text;
    const char* Report;
  };
  const std::vector<TCase> Cases = {
      {"empty", "", "Too few entries"},
      {"one line", "{Group}\r\n", "Too few entries"},
      {"wrong start tag", Replaced(X, 0, "{Grop}"), "Wrong start tag, found:"},
      {"missing end tag", Without(X, 256, 1), "Wrong end tag, found:"},
      {"cut at half", LinesOf(X).Text().substr(0, X.size() / 2), "Wrong end tag, found:"},
      {"two groups in one", Replaced(X, 120, "{Group}"), "Cut record: another group starts"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Label);
    ClearLog();
    EXPECT_EQ(Read(C.Text), nullptr);
    EXPECT_TRUE(LogLineHas({"TGroup.UnSerialize", C.Report})) << LogText();
    EXPECT_EQ(Criticals(), 0);
  }
  EXPECT_EQ(Faction->Groups.Count(), 0);
}

TEST_F(RecordTest, BadBlocksInsideAStackAreDroppedWithAReport) {
  const std::string X = Fixture("stack_2units.txt");
  struct TCase {
    const char* Label;
    std::string Text;
    int32_t Units, Elements;
    const char* Report;
  };
  const int32_t SubAt = 44 + 35;
  const std::vector<TCase> Cases = {
      // The first unit's end tag is gone: its block runs into the second unit.
      {"unit without end tag", Without(X, 44 + 35 + 3 * 28, 1), 0, 0, "Cut record: another unit"},
      // The first element's end tag is gone: it runs into the second element.
      {"element without end tag", Without(X, SubAt + 27, 1), 2, 3, "Cut record: another element"},
      {"non-numeric field", Replaced(X, SubAt + 3, "ten"), 2, 5, ""},
      {"huge field", Replaced(X, SubAt + 3, "99999999999999999999"), 2, 5, ""},
      {"unit of no element", Without(X, SubAt, 3 * 28), 1, 2, "has no element and is dropped"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Label);
    ClearLog();
    std::unique_ptr<TGroup> G = Read(C.Text);
    ASSERT_NE(G, nullptr);
    EXPECT_EQ(G->Count(), C.Units);
    int32_t E = 0;
    for (const auto& U : *G) E += U->Count();
    EXPECT_EQ(E, C.Elements);
    if (*C.Report) {
      EXPECT_TRUE(LogHas(C.Report)) << LogText();
    }
    EXPECT_EQ(Criticals(), 0);
    // Whatever was read is written in the record's own shape and reads back the same.
    const std::string W = Write(*G);
    std::unique_ptr<TGroup> Back = Read(W);
    ASSERT_NE(Back, nullptr);
    EXPECT_EQ(Write(*Back), W);
  }
  // A huge field reads as 0; a non-numeric one ends the integers early.
  std::unique_ptr<TGroup> G = Read(Replaced(X, SubAt + 3, "99999999999999999999"));
  EXPECT_EQ(G->Get(0)->Get(0)->Hits, 0);
  G = Read(Replaced(X, SubAt + 3, "ten"));
  EXPECT_EQ(G->Get(0)->Get(0)->Hits, 0);
  EXPECT_EQ(G->Get(0)->Get(0)->Experience, 0);
}

TEST_F(RecordTest, AStackClaimingAHundredThousandUnits) {
  // 100,000 unit openings with nothing behind them: read in time proportional to the text,
  // no unit made.
  const std::vector<std::string> X = qortest::SplitLines(Fixture("stack_2units.txt"));
  std::string T;
  for (size_t I = 0; I < X.size(); ++I) {
    if (I == 44)
      for (int32_t K = 0; K < 100000; ++K) T += "  {Unit}\r\n";
    T += X[I] + "\r\n";
  }
  std::unique_ptr<TGroup> G = Read(T);
  // The openings and the first unit make one cut block, dropped with its report; the second
  // unit is read.
  ASSERT_NE(G, nullptr);
  EXPECT_EQ(G->Count(), 1);
  EXPECT_EQ(CountLines({"[Warning  ]", "TUnit.UnSerialize", "Cut record: another unit"}), 1);
  // Many units above the capacity: every saved unit is kept.
  TGroup* S = NewStack(Faction, "Grande Armee", 1);
  for (int32_t I = 0; I < 300; ++I) {
    S->Capacity = -1;
    ASSERT_NE(NewUnit(S, 0, "Brigade " + IntToText(I)), nullptr);
  }
  S->Capacity = 1;
  G = Read(Write(*S));
  ASSERT_NE(G, nullptr);
  EXPECT_EQ(G->Count(), 300);
  EXPECT_TRUE(G->Overloaded);
  EXPECT_EQ(CountLines({"[Warning  ]", "TGroup.UnSerialize", "above its capacity"}), 1);
}

TEST_F(RecordTest, UnitsReadWithOneRefreshLeaveTheStackAsAddingThemOneByOne) {
  // The stance's order listed several times, with and without a time-using order beside it,
  // while holding and while attacking; mixed stacks, a leader, and a stack of one unit.
  struct TCase {
    std::vector<int32_t> Defs;
    const char* Orders;
    int32_t Posture;
  };
  const TCase Cases[] = {
      {{0, 1, 4}, "6|6|6|6|6|", 1}, {{0, 1, 4}, "6|2|6|6|6|", 2}, {{0, 1, 4}, "6|6|6|6|", 0},
      {{2, 0, 5, 0}, "6|6|", 1},    {{3}, "6|6|6|", 1},          {{4, 4, 0, 1, 2}, "", 1},
      // The last unit changes the stack's kind: the leader is chosen for the kind before it.
      {{1, 0, 0, 2}, "6|6|6|", 1},  {{1, 2}, "", 1},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Orders);
    TGroup* S = NewStack(Faction, "Probe");
    for (int32_t Def : C.Defs) ASSERT_NE(NewUnit(S, Def, "Unit"), nullptr);
    S->SpecOrders.SetFromStr(C.Orders);
    S->Posture = C.Posture;
    S->WaitDelay = 3;
    const std::string Text = Write(*S);

    std::unique_ptr<TGroup> Read1 = Read(Text);
    ASSERT_NE(Read1, nullptr);
    // The same stack made as the reader made it before: without units, then each unit read
    // and added with its refresh.
    TStringList Lines = LinesOf(Text);
    TStringList Head;
    int32_t At = 0;
    while (At < Lines.Count() && Trim(Lines[At]) != "{Unit}") Head.Add(Lines[At++]);
    Head.Add("{/Group}");
    std::unique_ptr<TGroup> Read2 = TGroup::CreateFromRecord(Faction, Head);
    ASSERT_NE(Read2, nullptr);
    ASSERT_EQ(Read2->Count(), 0);
    const TLineViews Views(Lines);
    TLineSpan Block;
    Read2->Loading = 1;
    for (int32_t B = 0; ReadNextBlock(Views.Span(), "{Unit}", "{/Unit}", B, Block); ++B)
      ASSERT_TRUE(Read2->AddUnit(TUnit::CreateFromRecord(Block).release(), updRead));
    Read2->Loading = 0;
    // Read within its faction's record, whose reader refreshes every stack once all are in
    // place: the additions leave their refreshes to it.
    Faction->Loading = true;
    std::unique_ptr<TGroup> Read3 = Read(Text);
    Faction->Loading = false;
    ASSERT_NE(Read3, nullptr);

    auto ExpectSame = [](TGroup& A, TGroup& B) {
      EXPECT_EQ(Write(A), Write(B));
      EXPECT_EQ(A.SpecOrders.Serialize(), B.SpecOrders.Serialize());
      EXPECT_EQ(A.WaitDelay, B.WaitDelay);
      EXPECT_EQ(A.MainUnitDefLand, B.MainUnitDefLand);
      EXPECT_EQ(A.MainUnitDefNaval, B.MainUnitDefNaval);
      EXPECT_EQ(A.MainUnitDefAir, B.MainUnitDefAir);
      EXPECT_EQ(A.GetKind(), B.GetKind());
      EXPECT_EQ(A.GetMaxRange(), B.GetMaxRange());
      const TSubUnit* L1 = A.GetLeader();
      const TSubUnit* L2 = B.GetLeader();
      EXPECT_EQ(L1 ? L1->UID : -1, L2 ? L2->UID : -1);
    };
    for (int32_t Pass = 0; Pass < 2; ++Pass) {
      SCOPED_TRACE(Pass == 0 ? "as read" : "after the faction's refresh");
      ExpectSame(*Read1, *Read2);
      if (Pass == 1) {
        SCOPED_TRACE("read within its faction's record");
        ExpectSame(*Read1, *Read3);
      }
      for (TGroup* G : {Read1.get(), Read2.get(), Read3.get()}) {
        G->Loading = 1;
        G->Update(updMove);
        G->Loading = 0;
      }
    }
    EXPECT_EQ(Read1->GetPower(), Read2->GetPower());
    EXPECT_EQ(Read1->GetPower(), Read3->GetPower());
  }
}

}  // namespace

// The plain reading of a record's integer lines over the fields' start values (Want): the lines
// from the second up to the first that is no integer line, each into its field in turn; Line
// is left on the first line not read.
void ReadIntegerLinesOneByOne(const TStringList& L, std::vector<int32_t>& Want, int32_t& Line) {
  Line = 1;
  for (size_t F = 0; F < Want.size() && Line < L.Count(); ++F, ++Line) {
    const std::string T = Trim(L[Line]);
    if (!IsRecordInteger(T)) break;
    Want[F] = RecordInteger(T);
  }
}

// A record of Tag ("Unit") whose lines are mostly whole runs of integers (the common record),
// often cut or broken somewhere by one of Odd.
template <size_t OddCount>
TStringList IntegerRecordLines(std::mt19937& Rng, int32_t Round, int32_t FieldCount, const std::string (&Odd)[OddCount],
                               const std::string& Tag) {
  std::vector<std::string> Body;
  const int32_t Count = Round % 3 == 0 ? static_cast<int32_t>(Rng() % 40) : FieldCount + static_cast<int32_t>(Rng() % 14);
  const int32_t OddOne = static_cast<int32_t>(Rng() % 48);
  for (int32_t I = 0; I < Count; ++I)
    Body.push_back(I == OddOne || Rng() % 12 == 0
                       ? Odd[Rng() % OddCount]
                       : std::string(Rng() % 9, ' ') + std::to_string(static_cast<int32_t>(Rng() % 4000000) - 2000));
  TStringList L;
  L.Add("  {" + Tag + "}");
  for (const std::string& B : Body) L.Add(B);
  L.Add("  {/" + Tag + "}");
  return L;
}

// A stack record's integer lines read as its lines read one by one: up to the first that is no
// integer line, in record order; the fields not read keep their start values. Records whole,
// short of lines or of integers, with integers in other forms, words and braces among them.
TEST_F(RecordTest, StackIntegersReadAsTheirLinesOneByOne) {
  int32_t TGroup::* const Fields[] = {
      &TGroup::UID,                 &TGroup::LinkedGroupUID,      &TGroup::StartGameSpace,
      &TGroup::StartSubSpace,       &TGroup::Capacity,            &TGroup::FactionUID,
      &TGroup::StartPosX,           &TGroup::StartPosY,           &TGroup::EndGameSpace,
      &TGroup::EndSubSpace,         &TGroup::TargetFactionUID,    &TGroup::TargetGroupUID,
      &TGroup::DisengageFactionUID, &TGroup::Heading,             &TGroup::EndPosX,
      &TGroup::EndPosY,             &TGroup::Posture,             &TGroup::PrevSubSpace,
      &TGroup::InCS,                &TGroup::Entrenchment,        &TGroup::WaitDelay,
      &TGroup::InterceptFactionUID, &TGroup::InterceptUnitUID,    &TGroup::InitialPosture,
      &TGroup::DistantUnload,       &TGroup::ROE,                 &TGroup::Spare1,
      &TGroup::SkipMark,            &TGroup::Spare2,              &TGroup::Spare3,
      &TGroup::Spare4,              &TGroup::Spare5,              &TGroup::Spare6,
      &TGroup::Spare7,              &TGroup::Spare8};
  constexpr int32_t FieldCount = static_cast<int32_t>(std::size(Fields));
  const std::unique_ptr<TGroup> Bare = TGroup::CreateFromRecord(Faction, LinesOf("{Group}\n{/Group}"));
  ASSERT_NE(Bare, nullptr);
  const std::string Odd[] = {"0012", "-0", "99999999999", "\t7", "  5  ", "--5", "5-", "x", "", "   ", "NULL",
                             "a{b", "-2147483648", "1234567890", "\x01" "9", "Stack"};
  std::mt19937 Rng(11);
  for (int32_t Round = 0; Round < 1500; ++Round) {
    const TStringList L = IntegerRecordLines(Rng, Round, FieldCount, Odd, "Group");
    SCOPED_TRACE(L.Text());
    const std::unique_ptr<TGroup> G = TGroup::CreateFromRecord(Faction, L);
    ASSERT_NE(G, nullptr);
    std::vector<int32_t> Want;
    for (int32_t F = 0; F < FieldCount; ++F) Want.push_back((*Bare).*Fields[F]);
    int32_t Line = 1;
    ReadIntegerLinesOneByOne(L, Want, Line);
    for (int32_t F = 0; F < FieldCount; ++F) ASSERT_EQ((*G).*Fields[F], Want[static_cast<size_t>(F)]) << F;
  }
}

// An element record of any shape read as its lines read one by one: the integer lines up to
// the first that is none, in record order, then the name unless its line holds "{", then
// hits, cohesion and experience no lower than 0; the fields not read as a record without lines
// leaves them. Lines of every kind: common integers under any indentation, integers in other
// forms, words, tags, names with escapes and braces.
TEST_F(RecordTest, ElementRecordsReadAsTheirLinesOneByOne) {
  int32_t TSubUnit::* const Fields[] = {
      &TSubUnit::UID, &TSubUnit::ModelUID, &TSubUnit::Hits, &TSubUnit::Experience, &TSubUnit::UnderConstruction,
      &TSubUnit::Supply, &TSubUnit::Ammo, &TSubUnit::Power, &TSubUnit::NoSupplyTurns, &TSubUnit::Cohesion,
      &TSubUnit::StrategicBonus, &TSubUnit::OffensiveBonus, &TSubUnit::DefensiveBonus, &TSubUnit::SeniorityOffset,
      &TSubUnit::POLOffset, &TSubUnit::PromoteFlag, &TSubUnit::StrategicOffset, &TSubUnit::OffensiveOffset,
      &TSubUnit::DefensiveOffset, &TSubUnit::DeathChanceOffset, &TSubUnit::RankOffset,
      &TSubUnit::UpgradedInConstruction, &TSubUnit::Reserved1, &TSubUnit::Reserved2, &TSubUnit::Reserved3};
  constexpr int32_t FieldCount = static_cast<int32_t>(std::size(Fields));
  const std::unique_ptr<TSubUnit> Bare = TSubUnit::CreateFromRecord(Faction->UID, LinesOf("{SubUnit}\n{/SubUnit}"), 3);
  ASSERT_NE(Bare, nullptr);
  const std::string Odd[] = {"0012", "-0", "99999999999", "\t7", "  5  ", "--5", "5-", "x", "", "   ", "NULL",
                             "a{b", "{Unit}", "Old %7BGuard%7D", "50%", "Grenadiers", "  Corps Headquarters  ",
                             "-2147483648", "1234567890", "\x01" "9"};
  std::mt19937 Rng(5);
  for (int32_t Round = 0; Round < 3000; ++Round) {
    std::vector<std::string> Body;
    const int32_t Count = static_cast<int32_t>(Rng() % 30);
    for (int32_t I = 0; I < Count; ++I)
      Body.push_back(Rng() % 5 ? std::string(Rng() % 9, ' ') + std::to_string(static_cast<int32_t>(Rng() % 4000000) - 2000)
                               : Odd[Rng() % std::size(Odd)]);
    TStringList L;
    L.Add("      {SubUnit}");
    for (const std::string& B : Body) L.Add(B);
    L.Add("      {/SubUnit}");
    SCOPED_TRACE(L.Text());
    const std::unique_ptr<TSubUnit> E = TSubUnit::CreateFromRecord(Faction->UID, L, 3);
    ASSERT_NE(E, nullptr);
    // The plain reading.
    std::vector<int32_t> Want;
    for (int32_t F = 0; F < FieldCount; ++F) Want.push_back((*Bare).*Fields[F]);
    int32_t Line = 1;
    ReadIntegerLinesOneByOne(L, Want, Line);
    std::string Name;
    if (Line < L.Count() && Trim(L[Line]).find('{') == std::string::npos) Name = RecordTextFromLine(Trim(L[Line]));
    for (int32_t F : {2, 3, 9}) Want[static_cast<size_t>(F)] = std::max(0, Want[static_cast<size_t>(F)]);
    for (int32_t F = 0; F < FieldCount; ++F) ASSERT_EQ((*E).*Fields[F], Want[static_cast<size_t>(F)]) << F;
    ASSERT_EQ(E->Name, Name);
  }
}

// A unit record of any shape read as its lines read one by one: the integer lines up to the
// first that is none, in record order, then the string lines up to the first that holds "{"
// (that one and those after it empty); the fields not read keep their start values. Lines of
// every kind: common integers under any indentation, integers in other forms, words, braces,
// escaped texts; records whole, short of lines or of integers, and with more lines than the
// record has fields.
TEST_F(RecordTest, UnitRecordsReadAsTheirLinesOneByOne) {
  int32_t TUnit::* const Fields[] = {
      &TUnit::UID, &TUnit::UnitType, &TUnit::FormationLevel, &TUnit::StartSubSpace, &TUnit::Active,
      &TUnit::ParentGroupUID, &TUnit::FactionUID, &TUnit::MovePoints, &TUnit::Supplied, &TUnit::HasActed,
      &TUnit::MoveTarget, &TUnit::HideOverride, &TUnit::FixType, &TUnit::GarrisonRegion, &TUnit::FormationPaid,
      &TUnit::StratMoveTarget, &TUnit::PrevMoveTarget, &TUnit::PrevMovePoints, &TUnit::PaymentPending,
      &TUnit::Reserved1, &TUnit::Reserved2, &TUnit::Reserved3};
  const std::pair<std::string TUnit::*, bool> Strings[] = {
      {&TUnit::Name, true},          {&TUnit::ShortName, true},     {&TUnit::CombinedName, true},
      {&TUnit::CreationName, true},  {&TUnit::SpareText1, true},    {&TUnit::CombinedUnits, false},
      {&TUnit::FlavorName, true},    {&TUnit::TransferTitle, true}, {&TUnit::GHQTag, true},
      {&TUnit::GHQLink, true},       {&TUnit::CbtPowerText, false}, {&TUnit::SpareText2, true}};
  constexpr int32_t FieldCount = static_cast<int32_t>(std::size(Fields));
  const std::unique_ptr<TUnit> Bare = TUnit::CreateFromRecord(LinesOf("{Unit}\n{/Unit}"));
  ASSERT_NE(Bare, nullptr);
  const std::string Odd[] = {"0012", "-0", "99999999999", "\t7", "  5  ", "--5", "5-", "x", "", "   ", "NULL",
                             "a{b", "{x}", "Old %7BGuard%7D", "50%", "1st Brigade", "  Corps Headquarters  ",
                             "-2147483648", "1234567890", "\x01" "9", "A&B&", "#CbtPower#12#CbtPower#"};
  std::mt19937 Rng(7);
  // Read again over the record before: its strings are all replaced.
  const std::unique_ptr<TUnit> Again = TUnit::CreateFromRecord(LinesOf("{Unit}\n{/Unit}"));
  ClearLog();
  for (int32_t Round = 0; Round < 3000; ++Round) {
    const TStringList L = IntegerRecordLines(Rng, Round, FieldCount, Odd, "Unit");
    SCOPED_TRACE(L.Text());
    const std::unique_ptr<TUnit> U = TUnit::CreateFromRecord(L);
    ASSERT_NE(U, nullptr);
    // The plain reading.
    std::vector<int32_t> Want;
    for (int32_t F = 0; F < FieldCount; ++F) Want.push_back((*Bare).*Fields[F]);
    int32_t Line = 1;
    ReadIntegerLinesOneByOne(L, Want, Line);
    for (int32_t F = 0; F < FieldCount; ++F) ASSERT_EQ((*U).*Fields[F], Want[static_cast<size_t>(F)]) << F;
    bool Ended = false;
    for (const auto& [Field, Escaped] : Strings) {
      const std::string T = Trim(L[Line]);  // the end tag at the latest
      Ended = Ended || T.find('{') != std::string::npos;
      const std::string Text = Ended ? "" : Escaped ? RecordTextFromLine(T) : T == "NULL" ? "" : T;
      ASSERT_EQ((*U).*Field, Text);
      if (!Ended) ++Line;
    }
    ASSERT_TRUE(Again->UnSerialize(L));
    for (const auto& [Field, Escaped] : Strings) ASSERT_EQ((*Again).*Field, (*U).*Field);
  }
  // Nothing here is reported: no element, no cut, no exception.
  EXPECT_EQ(CountInLog("TUnit.UnSerialize"), 0) << AllLog();
}
