// The options AltercuSubUnit reads once for the whole command, against FindParam and
// SplitParamWords read afresh at every read (the engine's Words included); the order it draws
// its sub-units in, against a bag of one copy each; report lines built in one string, and
// those the commands write for each object, against the same values handed to AddReportLine.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <iterator>
#include <random>

#include "core/UGlobProcCalendar.h"
#include "core/URandomBag.h"
#include "core/ZuProcUtils.h"
#include "database/UUnitDef.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "forces/USubUnit.h"
#include "forces/UUnit.h"
#include "regions/URegion.h"
#include "scripting/UScriptAlterSubUnit.h"
#include "scripting/UScriptReportText.h"
#include "tests/scripting/script_fixture.h"

namespace {

using scripttest::TScriptTest;
using TWords = altersub::TOptionReader::TWords;

class AlterOptions : public TScriptTest {};

// Names that hold one another ("Model" is in "ModelUID", "ChgHealth" in "ChgHealthPerc").
const char* const Names[] = {"ApplyToList", "Probability", "Model",         "ModelUID",
                             "ChgHealth",   "ChgHealthPerc", "SetHealthPerc", "Move",
                             "Kill",        "SkipAttribs"};
constexpr size_t NameCount = sizeof Names / sizeof Names[0];

// A parameter: maybe blanks, a name in some case (or a word no name holds), then words.
std::string RandomParam(std::mt19937& R) {
  static const char* const Words[] = {"", "7", "-3", "90", "x", "PrimUpg", "2147483648", "In", "Out", "12abc"};
  auto Pick = [&R](size_t N) { return static_cast<size_t>(R() % N); };
  std::string P(Pick(3), ' ');
  std::string Name = Pick(6) == 0 ? "Other" : Names[Pick(NameCount)];
  for (char& C : Name)
    if (Pick(4) == 0) C = static_cast<char>(Pick(2) ? std::toupper(static_cast<unsigned char>(C)) : std::tolower(static_cast<unsigned char>(C)));
  P += Name;
  for (size_t W = Pick(5); W > 0; --W) {
    P += std::string(1 + Pick(2), ' ');
    P += Words[Pick(sizeof Words / sizeof Words[0])];
  }
  P += std::string(Pick(2), ' ');
  return P;
}

TEST_F(AlterOptions, ReadsAsFreshSearchesAndSplitsWould) {
  TScriptEngine& E = EmptyWorld();
  TScriptEngine Plain(E.Owner);
  std::mt19937 R(20261215);
  for (int32_t Case = 0; Case < 400; ++Case) {
    TStringList Params;
    for (size_t N = R() % 6; N > 0; --N) Params.Add(RandomParam(R));
    // The engine's Words before the command, as an earlier command left them.
    E.SplitParamWords("Before 1 2 3");
    TWords Expected = E.Words;
    {
      altersub::TOptionReader Reader(E, Params, Names, NameCount);
      for (int32_t Step = 0; Step < 40; ++Step) {
        const size_t I = R() % NameCount;
        const std::string Found = TScriptEngine::FindParam(Names[I], Params);
        const std::string Where = "case " + std::to_string(Case) + " step " + std::to_string(Step) + " " + Names[I];
        switch (R() % 4) {
          case 0:
            ASSERT_EQ(Reader.Has(I), !Found.empty()) << Where;
            ASSERT_EQ(Reader.Text(I), Found) << Where;
            break;
          case 1:
          case 2: {
            const TWords* W = Reader.Words(I);
            ASSERT_EQ(W != nullptr, !Found.empty()) << Where;
            if (!W) break;
            Plain.SplitParamWords(Found);
            Expected = Plain.Words;
            ASSERT_EQ(*W, Expected) << Where;
            ASSERT_EQ(Reader.Int(I), StrToIntSafe(Plain.Words[1], true, 0)) << Where;
            break;
          }
          default:
            // A nested command runs: the Words are settled first, and it may change them.
            Reader.Settle();
            ASSERT_EQ(E.Words, Expected) << Where;
            if (R() % 2) {
              E.SplitParamWords("Nested " + std::to_string(Step));
              Expected = E.Words;
            }
        }
      }
    }
    ASSERT_EQ(E.Words, Expected) << "case " << Case;
  }
}

// The command leaves the Words that its last read option split, as reads afresh did; a
// command that read no option's words leaves those of the selection before it.
TEST_F(AlterOptions, CommandLeavesTheWordsOfItsLastOption) {
  TGameSim& G = SampleGame();
  TScriptEngine& E = EngineOf(G);
  struct TCase {
    const char* Params;
    const char* Last;  // the parameter whose words stay
  };
  const TCase Cases[] = {
      {"ApplyToList;ChgCohesion -1;SetHealthPerc 90", "ChgCohesion -1"},
      {"ApplyToList;SetHealthPerc 90;ChgHealth 2", "SetHealthPerc 90"},
      {"ApplyToList;Probability 0;ChgHealth 2", "Probability 0"},
      {"ApplyToList;Attempts 1;Probability 100", "Attempts 1"},
      {"ApplyToList;Move Out;ChgXPLevel 1", "Move Out"},
      {"ApplyToList;ChgHealth", "ChgHealth"},
      {"ApplyToList;Convert PrimUpg Renamed;SetFixing 0", "SetFixing 0"},
      {"ApplyToList;Kill;ChgHealth 3", "Region 43"},  // last: it empties the region
  };
  TScriptEngine Plain(E.Owner);
  for (const TCase& C : Cases) {
    Run(E, {"StartEvent = Test|999|0|NULL|NULL|NULL|NULL", "Conditions", "Actions", "SelectFaction = BOR",
            "SelectSubUnits = Region 43", std::string("AltercuSubUnit = ") + C.Params, "EndEvent"});
    Plain.SplitParamWords(C.Last);
    EXPECT_EQ(E.Words, Plain.Words) << C.Params;
  }
}

// Every index drawn, at the same draw, leaving the generator where a bag of each index once
// leaves it: lists of none, one, two and many, drawn whole or in part, from many seeds.
TEST_F(AlterOptions, DrawOrderFollowsABagOfEachIndexOnce) {
  std::mt19937 R(20261216);
  for (const size_t Count : {size_t{0}, size_t{1}, size_t{2}, size_t{3}, size_t{17}, size_t{250}, size_t{1000}})
    for (int32_t Seeding = 0; Seeding < 6; ++Seeding) {
      const uint32_t Seed = static_cast<uint32_t>(R());
      const size_t Draws = Seeding % 2 == 0 ? Count : Count / 2;  // some lists left half drawn
      RandSeed = Seed;
      TRandomBag Bag;
      for (size_t I = 0; I < Count; ++I) Bag.Add(static_cast<int32_t>(I), 1, true);
      std::vector<int32_t> Expected;
      for (size_t K = 0; K < Draws; ++K) {
        Expected.push_back(Bag.Draw(true, false));
        Random(100);  // the command's other draws between two of these
      }
      const uint32_t After = RandSeed;
      RandSeed = Seed;
      altersub::TDrawOrder Order(Count);
      ASSERT_EQ(Order.Count(), static_cast<int32_t>(Count));
      std::vector<int32_t> Drawn;
      for (size_t K = 0; K < Draws; ++K) {
        Drawn.push_back(Order.Draw());
        Random(100);
      }
      const std::string Where = std::to_string(Count) + " from seed " + std::to_string(Seed);
      EXPECT_EQ(Drawn, Expected) << Where;
      EXPECT_EQ(RandSeed, After) << Where;
      EXPECT_EQ(Order.Count(), Bag.Count()) << Where;
    }
}

TEST_F(AlterOptions, OneStringLinesMatchValueLists) {
  TScriptEngine& E = EmptyWorld();
  struct TCase {
    TLogValues Values;
    std::function<void(scriptreport::TLine&)> Build;
  };
  const std::string Empty, Name = "1st Guards Regiment", Long(300, 'x');
  const TCase Cases[] = {
      {{"AlterCuSubUnit", 12, Name, "health changed to ", 90},
       [&](auto& L) { L << "AlterCuSubUnit" << 12 << Name << "health changed to " << 90; }},
      {{"A", MinInt, MaxInt, 0, -1}, [](auto& L) { L << "A" << MinInt << MaxInt << 0 << -1; }},
      {{Empty, "x", Empty, Empty}, [&](auto& L) { L << Empty << "x" << Empty << Empty; }},
      {{"=> fault", 3}, [](auto& L) { L << "=> fault" << 3; }},
      {{" blank ", "  "}, [](auto& L) { L << " blank " << "  "; }},
      {{Empty}, [&](auto& L) { L << Empty; }},
      {{static_cast<const char*>(nullptr), 5}, [](auto& L) { L << static_cast<const char*>(nullptr) << 5; }},
      // Longer than the builder's first room, then its numbers at the edge of the room.
      {{Long, MinInt, Long + Long, "=> x"}, [&](auto& L) { L << Long << MinInt << Long + Long << "=> x"; }},
      {{std::string(116, 'y'), MinInt, MinInt}, [](auto& L) { L << std::string(116, 'y') << MinInt << MinInt; }},
  };
  // A builder of its own for each line, and one that builds them all in turn; the lines'
  // numbers at the ends of their range. The second pass, in the other order, keeps the
  // report's storage from one case to the next: the builders then write short lines in the
  // storage of long ones, which must leave nothing of them behind.
  scriptreport::TLine Shared(E);
  const int32_t Numbers[] = {17, 0, -5, MaxInt, MinInt, 123456789};
  const size_t Count = std::size(Cases);
  for (size_t K = 0; K < 2 * Count; ++K) {
    const bool Kept = K >= Count;
    const TCase& C = Cases[Kept ? 2 * Count - 1 - K : K];
    if (Kept)
      E.Report.ClearKeepingRoom();
    else
      E.Report.Clear();
    E.CurLine = Numbers[K % 6];
    E.AddReportLine(C.Values);
    std::string Plain = "Line " + std::to_string(E.CurLine) + ": ";
    for (const TLogValue& V : C.Values) Plain += " " + V.Text();
    EXPECT_EQ(E.Report[0], Plain);
    scriptreport::TLine L(E);
    C.Build(L);
    L.Add();
    C.Build(Shared);
    Shared.Add();
    ASSERT_EQ(E.Report.Count(), 3);
    EXPECT_EQ(E.Report[1], E.Report[0]) << K;
    EXPECT_EQ(E.Report[2], E.Report[0]) << K;
  }
}

// The builder's numbers read as std::to_string writes them: each side of every power of ten,
// both signs, and the ends of the range.
TEST(ReportNumbers, DecimalDigitsAsTheLibraryWritesThem) {
  std::vector<int32_t> Values = {0, MinInt, MaxInt, MinInt + 1, MaxInt - 1};
  for (int64_t P = 1; P <= 1000000000; P *= 10)
    for (const int64_t V : {P - 1, P, P + 1, 2 * P - 1, 5 * P, 10 * P - 1})
      if (V <= MaxInt) {
        Values.push_back(static_cast<int32_t>(V));
        Values.push_back(static_cast<int32_t>(-V));
      }
  for (const int32_t V : Values) {
    char Buffer[16];
    const char* End = PutDecimal(Buffer, V);
    EXPECT_EQ(std::string(Buffer, static_cast<size_t>(End - Buffer)), std::to_string(V));
  }
}

// Values held at the front of the builder open every line until dropped, also where a line
// outgrows the builder's room; after a drop the lines start afresh. Each line reads as the same
// values handed to AddReportLine.
TEST_F(AlterOptions, HeldValuesOpenEachLineUntilDropped) {
  TScriptEngine& E = EmptyWorld();
  TScriptEngine Plain(E.Owner);
  E.Report.Clear();
  const std::string Name = "2nd Hussars", Long(200, 'z');
  scriptreport::TLine L(E);
  E.CurLine = Plain.CurLine = 7;
  L << "AlterCuSubUnit" << 31 << Name;
  L.Hold();
  (L << "health changed to " << 90).Add();
  (L << Long << MinInt).Add();
  (L << "cohesion changed to " << -1).Add();
  L.Drop();
  (L << "AlterCuSubUnit" << 32).Add();
  L << "kept" << 5;
  L.Drop();  // what the line held goes with the drop
  (L << "after" << 6).Add();
  Plain.AddReportLine({"AlterCuSubUnit", 31, Name, "health changed to ", 90});
  Plain.AddReportLine({"AlterCuSubUnit", 31, Name, Long, MinInt});
  Plain.AddReportLine({"AlterCuSubUnit", 31, Name, "cohesion changed to ", -1});
  Plain.AddReportLine({"AlterCuSubUnit", 32});
  Plain.AddReportLine({"after", 6});
  EXPECT_EQ(E.Report.Lines(), Plain.Report.Lines());
}

// The lines of the value options name the sub-unit as it stands after a conversion renamed it,
// and the conversion's own line the name it had: the name is read once for the value lines,
// after the steps that can change it.
TEST_F(AlterOptions, ValueLinesNameTheSubUnitAfterItsConversion) {
  TGameSim& G = SampleGame();
  TScriptEngine& E = EngineOf(G);
  TFaction* Bor = E.FindFactionByTag("BOR");
  ASSERT_NE(Bor, nullptr);
  std::vector<std::pair<TSubUnit*, std::string>> Before;
  for (const auto& Grp : Bor->Groups)
    if (Grp->StartSubSpace == 43)
      for (const auto& U : *Grp)
        for (const auto& X : *U) Before.emplace_back(X.get(), X->GetName());
  ASSERT_GT(Before.size(), 2u);
  const int32_t Model = Before[0].first->ModelUID;
  Run(E, {"StartEvent = Test|999|0|NULL|NULL|NULL|NULL", "Conditions", "Actions", "SelectFaction = BOR",
          "SelectSubUnits = Region 43",
          "AltercuSubUnit = ApplyToList;Convert " + std::to_string(Model) +
              " Renamed;ChgHealth 1;ChgCohesion 1;ChgXPLevel 1",
          "EndEvent"});
  TScriptEngine Plain(E.Owner);
  Plain.CurLine = 5;  // the script's lines count from 0
  std::vector<std::string> Expected;
  auto Expect = [&](const TLogValues& Values) {
    Plain.AddReportLine(Values);
    Expected.push_back(Plain.Report[Plain.Report.Count() - 1]);
  };
  for (const auto& [S, Old] : Before) {
    EXPECT_EQ(S->Name, "Renamed");
    Expect({"AlterCuSubUnit", S->UID, Old, "changed to model", Model});
    Expect({"AlterCuSubUnit", S->UID, "Renamed", "health changed to ", S->Hits});
    Expect({"AlterCuSubUnit", S->UID, "Renamed", "cohesion changed to ", S->GetCohesion()});
    Expect({"AlterCuSubUnit", S->UID, "Renamed", "level changed to ", S->GetExpLevel()});
  }
  std::vector<std::string> Written;
  for (int32_t I = 0; I < E.Report.Count(); ++I)
    if (E.Report[I].find("AlterCuSubUnit") != std::string::npos) Written.push_back(E.Report[I]);
  std::sort(Written.begin(), Written.end());
  std::sort(Expected.begin(), Expected.end());
  EXPECT_EQ(Written, Expected);
}

// A line built in one string that holds "=>" saves the report when the same values in a list
// would: the same saves, spreading out as the report grows, at the same lines.
TEST_F(AlterOptions, OneStringFaultLinesSaveTheReportAsValueListsDo) {
  TScriptEngine& E = EmptyWorld();
  TScriptEngine Plain(E.Owner);
  std::mt19937 R(20261216);
  std::vector<std::pair<std::string, int32_t>> Lines;
  for (int32_t I = 0; I < 60; ++I) {
    static const char* const Texts[] = {"AlterCuSubUnit", "=> fault", "name with => inside", "=", ">", "plain",
                                        "a ==> b", "= > x =", "x=", "=>"};
    Lines.emplace_back(Texts[R() % 10], static_cast<int32_t>(R() % 1000) - 500);
  }
  // The report file after each line ("" while none was saved).
  auto Saves = [this, &Lines](TScriptEngine& Engine, bool Joined) {
    std::filesystem::remove(Dir / "Reports" / "ScriptReport.txt");
    std::vector<std::string> After;
    scriptreport::TLine L(Engine);
    for (const auto& [Text, Value] : Lines) {
      Engine.CurLine = Value;
      if (Joined) (L << "Unit" << Text << Value).Add();
      else Engine.AddReportLine({"Unit", Text, Value});
      After.push_back(std::filesystem::exists(Dir / "Reports" / "ScriptReport.txt") ? ReportFile() : "");
    }
    return After;
  };
  const std::vector<std::string> Listed = Saves(Plain, false);
  EXPECT_EQ(Saves(E, true), Listed);
  EXPECT_EQ(E.Report.Lines(), Plain.Report.Lines());
  EXPECT_GT(std::count_if(Listed.begin(), Listed.end(), [](const std::string& F) { return !F.empty(); }), 0);
}

// The lines the commands write for each unit or sub-unit, against the same values handed to
// AddReportLine: ChangeUnitType's conversions (read off the world before the run), the
// selection's entries and the alterations (in any order: they are drawn at random).
TEST_F(AlterOptions, LinesOfEachObjectReadAsTheirValues) {
  TGameSim& G = SampleGame();
  TScriptEngine& E = EngineOf(G);
  TFaction* Bor = E.FindFactionByTag("BOR");
  ASSERT_NE(Bor, nullptr);
  ASSERT_GT(Bor->Groups.Count(), 0);
  ASSERT_GT(Bor->Groups.Get(0)->Count(), 0);
  const int32_t Old = Bor->Groups.Get(0)->Get(0)->UnitType;
  const int32_t New = Old == 0 ? 1 : 0;
  const std::string NewName = ListUnitDefs->Get(New)->Name;
  TScriptEngine Plain(E.Owner);
  auto Expect = [&Plain](int32_t Line, const TLogValues& Values) {
    Plain.CurLine = Line;
    Plain.AddReportLine(Values);
    return Plain.Report[Plain.Report.Count() - 1];
  };
  std::vector<std::string> Conversions;
  for (int32_t I = 0; I < Bor->Regions.Count(); ++I) {
    TRegion* V = Bor->Regions.Get(I);
    for (TGroup* Grp : V->RegionGroups)
      for (const auto& U : *Grp)
        if (U->UnitType == Old)
          Conversions.push_back(Expect(4, {"ChangeUnitType command", "In Region", V->UID, V->GetName(), "Unit:",
                                           U->GetName(), "of type", Old, "converted to type", New,
                                           "Database Name:", NewName}));
  }
  ASSERT_FALSE(Conversions.empty());
  Run(E, {"StartEvent = Test|999|0|NULL|NULL|NULL|NULL", "Conditions", "Actions", "SelectFaction = BOR",
          "ChangeUnitType = " + std::to_string(Old) + ";" + std::to_string(New) + ";OnMap",
          "SelectSubUnits = Region 43", "AltercuSubUnit = ApplyToList;SetHealthPerc 90;ChgCohesion -1", "EndEvent"});
  auto Holding = [&E](const std::string& Text) {
    std::vector<std::string> R;
    for (int32_t I = 0; I < E.Report.Count(); ++I)
      if (E.Report[I].find(Text) != std::string::npos) R.push_back(E.Report[I]);
    return R;
  };
  EXPECT_EQ(Holding("converted to type"), Conversions);
  const std::vector<TSubUnit*> Selected = E.SubUnitSelObjects();
  ASSERT_GT(Selected.size(), 2u);
  std::vector<std::string> Entries, Changes;
  for (size_t K = 0; K < Selected.size(); ++K) {
    TSubUnit* S = Selected[K];
    Entries.push_back(
        Expect(5, {"SelectSubUnits", S->UID, S->GetName(), "added, List Count now at:", static_cast<int32_t>(K + 1)}));
    Changes.push_back(Expect(6, {"AlterCuSubUnit", S->UID, S->GetName(), "health changed to ", S->Hits}));
    Changes.push_back(Expect(6, {"AlterCuSubUnit", S->UID, S->GetName(), "cohesion changed to ", S->GetCohesion()}));
  }
  EXPECT_EQ(Holding(" added, List Count now at: "), Entries);
  std::vector<std::string> Written = Holding("AlterCuSubUnit");
  std::sort(Written.begin(), Written.end());
  std::sort(Changes.begin(), Changes.end());
  EXPECT_EQ(Written, Changes);
}

}  // namespace
