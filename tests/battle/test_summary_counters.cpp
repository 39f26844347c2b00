// What an exchange counts is what the battle report reads: the counters the engine fills in
// both factions' summaries and detailed logs are the ones their texts are written from.
#include <memory>
#include <string>
#include <vector>

#include "battleday_fixture.h"
#include "core/USettings.h"
#include "database/UModel.h"
#include "factions/UFaction.h"
#include "tests/support/RandomScript.h"

namespace battletest {
namespace {

// The "\xA4"-separated fields of a summary text (field N at N - 1).
std::vector<std::string> SummaryFields(const std::string& Text) {
  std::vector<std::string> R;
  size_t Start = 0;
  for (;;) {
    const size_t At = Text.find('\xA4', Start);
    R.push_back(Text.substr(Start, At == std::string::npos ? std::string::npos : At - Start));
    if (At == std::string::npos) return R;
    Start = At + 1;
  }
}

class SummaryCountersTest : public TBattleDayTest {
protected:
  void SetUp() override {
    TBattleDayTest::SetUp();
    Engine = std::make_unique<TBattleEngine>(*World);
    OldCohesion = rulCohesion;
    rulCohesion = true;
    TModel* S = AddModel("Musketeers", 0, 10, 60);
    S->OffFire = S->DefFire = 30;
    S->TQ = 5;
    S->Assault = 10;
    S->AsltDmgDone = 4;
    S->AsltCohDone = 5;
    S->MenPerHit = 100;
    S->IsSupport = false;
    TModel* T = AddModel("Fusiliers", 0, 10, 60);
    T->OffFire = T->DefFire = 30;
    T->TQ = 5;
    T->Assault = 10;
    T->Protection = 2;
    T->AsltDmgDone = 3;  // the counter hit: 3 hits and 5 cohesion
    T->AsltCohDone = 5;
    T->MenPerHit = 100;
    T->IsSupport = false;
    AddDef("Musketeer battalion", {{S->UID, 1}});
    const int32_t SDef = ListUnitDefs->Count() - 1;
    AddDef("Fusilier battalion", {{T->UID, 1}});
    const int32_t TDef = ListUnitDefs->Count() - 1;
    AG = Place(North, {SDef}, Region, 0);
    DG = Place(South, {TDef}, Region, 1);
    AG->BattleCrossing = DG->BattleCrossing = -1;
    A = AG->Get(0)->Get(0);
    D = DG->Get(0)->Get(0);
  }
  void TearDown() override {
    Engine.reset();
    rulCohesion = OldCohesion;
    TBattleDayTest::TearDown();
  }
  std::unique_ptr<TBattleEngine> Engine;
  TGroup* AG = nullptr;
  TGroup* DG = nullptr;
  TSubUnit* A = nullptr;
  TSubUnit* D = nullptr;
  bool OldCohesion = true;
};

TEST_F(SummaryCountersTest, ACounterHitShowsInBothLogsAndInTheWrittenTexts) {
  TUnit* UA = A->GetUnit();
  TUnit* UD = D->GetUnit();
  for (TFaction* F : {static_cast<TFaction*>(North), static_cast<TFaction*>(South)}) {
    F->BattleSummary.DetailedLog.AddUnitEntry(UA, 0, F == North);
    F->BattleSummary.DetailedLog.AddUnitEntry(UD, 0, F == South);
  }
  const int32_t Cohesion = A->GetCohesion();
  qortest::TRandomScript Script;
  Script.Dice({1, 100, 1});  // quality passed, the assault misses, the counter hits
  ASSERT_TRUE(Engine->MakeDamage(A, D, 0, 0, &Plains(), 0, nullptr));
  ASSERT_EQ(A->Hits, 10 - 3);
  EXPECT_LE(A->GetCohesion(), Cohesion - 5);

  // The engine's counters: the defender did the assault hits, the attacker took them.
  EXPECT_EQ(South->BattleSummary.AssaultHitsDone, 3);
  EXPECT_EQ(North->BattleSummary.AssaultHitsTaken, 3);
  EXPECT_EQ(North->BattleSummary.MenLost, 300);
  EXPECT_EQ(South->BattleSummary.MenKilled, 300);

  for (TFaction* F : {static_cast<TFaction*>(North), static_cast<TFaction*>(South)}) {
    const bool NorthLog = F == North;
    // In both logs, on the side each unit fights on.
    const auto* Hitter = F->BattleSummary.DetailedLog.Find(UD->UID, !NorthLog);
    const auto* Target = F->BattleSummary.DetailedLog.Find(UA->UID, NorthLog);
    ASSERT_TRUE(Hitter && Target) << F->Name;
    EXPECT_EQ(Hitter->Counters[blcHitsDone], 3) << F->Name;
    EXPECT_EQ(Hitter->Counters[blcCohesionDone], 5) << F->Name;
    EXPECT_EQ(Target->Counters[blcHitsReceived], 3) << F->Name;
    EXPECT_EQ(Target->Counters[blcCohesionReceived], 5) << F->Name;

    // The written summary carries them: its log's round entries and its fields.
    const std::string Text = F->BattleSummary.Serialize();
    TBattleSummary Back;
    ASSERT_TRUE(Back.UnSerialize(Text)) << F->Name;
    TBattleLog& L = Back.DetailedLog;
    ASSERT_EQ(L.CountEntries(0, true), 1) << F->Name;
    ASSERT_EQ(L.CountEntries(0, false), 1) << F->Name;
    const TBattleLogUnitInfo* H = L.GetEntry(0, 0, !NorthLog);
    const TBattleLogUnitInfo* T = L.GetEntry(0, 0, NorthLog);
    EXPECT_EQ(H->UnitUID, UD->UID);
    EXPECT_EQ(T->UnitUID, UA->UID);
    EXPECT_EQ(H->Totals, (std::array<int32_t, 4>{3, 5, 0, 0})) << F->Name;
    EXPECT_EQ(T->Totals, (std::array<int32_t, 4>{0, 0, 3, 5})) << F->Name;
    const std::vector<std::string> Fields = SummaryFields(Text);
    ASSERT_EQ(Fields.size(), 95u);
    // Fields 16 and 17: assault hits done and taken; 18 and 19: men lost and killed.
    EXPECT_EQ(Fields[15], NorthLog ? "0" : "3") << F->Name;
    EXPECT_EQ(Fields[16], NorthLog ? "3" : "0") << F->Name;
    EXPECT_EQ(Fields[17], NorthLog ? "300" : "0") << F->Name;
    EXPECT_EQ(Fields[18], NorthLog ? "0" : "300") << F->Name;
    EXPECT_EQ(Back.AssaultHitsDone, F->BattleSummary.AssaultHitsDone);
    EXPECT_EQ(Back.AssaultHitsTaken, F->BattleSummary.AssaultHitsTaken);
  }
}

// The luck counters become the averaged statistic of the text; the stamp goes where the
// replay and the report look for the battle's region, turn and outcome.
TEST_F(SummaryCountersTest, LuckAndTheStampAreWrittenFromTheEngineCounters) {
  TBattleSummary S;
  S.LuckSum = 130;
  S.LuckRolls = 4;  // 32.5: the even neighbour
  S.OppRollSum = 90;
  S.OppRolls = 2;
  S.Outcome = -1;
  S.BattleRegion = 2;
  S.BattleTurn = 14;
  S.OwnFactionDef = 7;
  S.OppFactionDef = 8;
  S.VPGained = -3;
  S.VPGiven = 3;
  const std::string Text = S.Serialize();
  EXPECT_EQ(S.Serialize(), Text);
  const std::vector<std::string> F = SummaryFields(Text);
  ASSERT_EQ(F.size(), 95u);
  EXPECT_EQ(F[31], "32");
  EXPECT_EQ(F[32], "45");
  EXPECT_EQ(F[59], "-3");
  EXPECT_EQ(F[60], "3");
  EXPECT_EQ(F[75], "-1");
  EXPECT_EQ(F[76], "2");
  EXPECT_EQ(F[77], "7");
  EXPECT_EQ(F[78], "8");
  EXPECT_EQ(F[79], "14");
  TBattleSummary Back;
  ASSERT_TRUE(Back.UnSerialize(Text));
  EXPECT_EQ(Back.GetField(77), 2);
  EXPECT_EQ(Back.BattleRegion, 2);
  EXPECT_EQ(Back.Outcome, -1);
  EXPECT_EQ(Back.LuckSum, 32);  // an old text reads its averages as they were written
  EXPECT_EQ(Back.Serialize(), Back.Serialize());
  // A fresh summary writes the defaults of the text.
  const std::vector<std::string> Empty = SummaryFields(TBattleSummary().Serialize());
  for (int32_t N = 7; N <= 82; ++N) {
    const char* Want = (N == 13 || N == 50 || N == 51 || (N >= 77 && N <= 79)) ? "-1" : (N == 36 || N == 37) ? "2" : "0";
    EXPECT_EQ(Empty[static_cast<size_t>(N - 1)], Want) << "field " << N;
  }
}

}  // namespace
}  // namespace battletest
