// The game file written straight into one text: the same bytes as the records' own line lists
// nested behind two blanks per level, for a world with every kind of record (factions, stacks,
// units, elements, region views, structure lists and structures, messages, region commons,
// weather, event states) and names that need escapes, cleaning or stand for empty fields; the
// same bytes on disk, plain and zipped; the line form of names written without a copy.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "control/UEventStates.h"
#include "control/UWeather.h"
#include "core/UFileParser.h"
#include "core/ZuProcUtils.h"
#include "database/UMap.h"
#include "database/URegionDef.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "forces/URecordText.h"
#include "forces/URecordTextWriter.h"
#include "platform/UTextWriter.h"
#include "regions/URegion.h"
#include "regions/UStructures.h"
#include "tests/control/gamefile_fixture.h"
#include "tools/USampleGame.h"

namespace {

const std::string Module = std::string(QOR_SOURCE_DIR) + "/data/MXB/";

class GameWriter : public gamefiletest::TSampleModuleTest {};

// The lines of a list, each behind Depth levels of indentation, as one text.
std::string Indented(const TStringList& L, int32_t Depth) {
  std::string R;
  for (int32_t I = 0; I < L.Count(); ++I) R += std::string(static_cast<size_t>(2 * Depth), ' ') + L[I] + "\r\n";
  return R;
}

// Every record of the file stands in it as its own line list, behind its depth: the way the
// file was put together from the records' lists, one nesting level at a time.
void ExpectRecordsNested(TGameSim& G, const std::string& File, TFaction* For) {
  int32_t Checked = 0;
  auto Expect = [&](const TStringList& L, int32_t Depth, const std::string& What) {
    ++Checked;
    EXPECT_NE(File.find(Indented(L, Depth)), std::string::npos) << What << " at depth " << Depth;
  };
  TStringList L;
  for (int32_t I = 0; I < G.Factions->Count(); ++I) {
    TFaction* F = G.Factions->Get(I);
    L.Clear();
    // A turn file filters what others see; the faction it is for is written whole.
    if (!For || F == For) {
      G.Host.WritingFactionUID = For ? For->UID : -1;
      ASSERT_TRUE(F->Serialize(L));
      G.Host.WritingFactionUID = -1;
      Expect(L, 1, "faction " + F->GetName());
    }
    if (For && F != For) continue;
    for (const auto& S : F->Groups) {
      L.Clear();
      ASSERT_TRUE(S->Serialize(L));
      Expect(L, 2, "stack " + S->Name);
      for (const auto& U : *S) {
        ASSERT_TRUE(U->Serialize(L));
        Expect(L, 3, "unit " + U->Name);
        for (const auto& E : *U) {
          ASSERT_TRUE(E->Serialize(L));
          Expect(L, 4, "element " + E->Name);
        }
      }
    }
    for (const auto& V : F->Regions) {
      if (V->IsEmpty()) continue;
      L.Clear();
      ASSERT_TRUE(V->Serialize(&L));
      Expect(L, 2, "region view " + std::to_string(V->UID));
      // The view's key lines as the file parser formats them.
      EXPECT_EQ(L[1], TFileParser::FormatIntLine("UID", V->UID, true));
      EXPECT_EQ(L[2], TFileParser::FormatIntLine("Control", V->Control, true));
      L.Clear();
      ASSERT_TRUE(V->RegionStructures->Serialize(&L));
      Expect(L, 3, "structures of " + std::to_string(V->UID));
      for (TStructure* S : *V->RegionStructures) {
        L.Clear();
        ASSERT_TRUE(S->Serialize(&L));
        Expect(L, 4, "structure " + S->Name);
      }
    }
    for (const auto& E : F->Events) {
      ASSERT_TRUE(E->Serialize(L));
      Expect(L, 2, "message " + std::to_string(E->UID));
    }
  }
  for (int32_t I = 0; I < G.RegionCmns->Count(); ++I) {
    L.Clear();
    ASSERT_TRUE(G.RegionCmns->Get(I)->Serialize(&L));
    Expect(L, 1, "region common " + std::to_string(I));
  }
  ASSERT_TRUE(G.Weather->Serialize(L));
  Expect(L, 1, "weather");
  if (!For)
    for (int32_t I = 0; I < G.EventStates->Count(); ++I) {
      ASSERT_TRUE(G.EventStates->Get(I)->Serialize(L));
      Expect(L, 1, "event state");
    }
  EXPECT_GT(Checked, 100);
}

TEST_F(GameWriter, TheTextHoldsTheRecordsListsNestedAtEveryLevel) {
  std::string Why;
  ASSERT_TRUE(LoadModuleForGame(Module, Why)) << Why;
  ASSERT_TRUE(GameSim->LoadFromFile(Module + "Saves/MXB_Sample.hst")) << AllLog();
  TGameSim& G = *GameSim;
  G.DataType = dtHostFile;  // a scenario's line 4 names the file it is saved as

  // Names that need an escape, a cleaning, or stand for an empty field, at every level.
  TFaction* Borvia = G.Factions->Get(1);
  ASSERT_GT(Borvia->Groups.Count(), 0);
  TGroup& Stack = *Borvia->Groups.Get(0);
  Stack.Name = "{Bad|Stack&Name%";
  Stack.AuxText = "NULL";
  Stack.AINote = "  padded  ";
  Stack.PlayerName.clear();
  // A unit that is no lone leader: a lone leader's names are its definition's and model's
  // again whenever its stack is refreshed.
  TUnit* Troops = nullptr;
  for (const auto& U : Stack)
    if (!Troops && !U->IsLeaderOnly()) Troops = U.get();
  ASSERT_NE(Troops, nullptr);
  TUnit& Unit = *Troops;
  const int32_t UnitUID = Unit.UID;
  Unit.Name = "Tab\there";
  ASSERT_GT(Unit.Count(), 0);
  Unit.Get(0)->Name = "%7B is no escape";
  bool Structure = false;
  for (const auto& V : Borvia->Regions)
    for (TStructure* S : *V->RegionStructures)
      if (!Structure) {
        S->Name.clear();
        S->Text.clear();
        Structure = true;
      }
  EXPECT_TRUE(Structure);
  auto Message = std::make_unique<TGameEvent>();
  Message->UID = 77;
  Message->FactionUID = Borvia->UID;
  Message->Title() = "{Looks like a tag";
  Message->Name() = "a|b&c";
  Borvia->Events.Add(std::move(Message));
  G.Weather->SetWeather(0, 2);
  G.Weather->SetWeather(3, -1);
  auto State = std::make_unique<TEventState>();
  State->Occurences = -3;
  G.EventStates->Add(std::move(State));

  for (TFaction* For : {static_cast<TFaction*>(nullptr), G.Factions->Get(0), Borvia}) {
    SCOPED_TRACE(For ? "turn file of " + For->GetName() : std::string("host file"));
    TTextWriter W;
    ASSERT_TRUE(G.Serialize(W, For));
    const std::string File(W.Text());
    // The list form, as the host writes its files, holds the same lines.
    TStringList L;
    ASSERT_TRUE(G.Serialize(L, For));
    EXPECT_TRUE(L.Text() == File);
    ExpectRecordsNested(G, File, For);
    // The weather lines as the record writes them: region, name, " = ", code.
    const std::string Name0 = RegionDefs && RegionDefs->Count() > 0 ? RegionDefs->Get(0)->Name : std::string();
    EXPECT_NE(File.find("\r\n  0" + Name0 + " = 2\r\n"), std::string::npos);

    // On disk, plain and zipped, the same bytes.
    for (bool Zip : {false, true}) {
      UseZip = Zip;
      ASSERT_TRUE(G.SaveToFile(P("Written.hst"), For));
      TStringList Back;
      ASSERT_TRUE(LoadGameText(P("Written.hst"), "{Gamesim}", Back));
      EXPECT_TRUE(Back.Text() == File) << (Zip ? "zipped" : "plain");
      if (!Zip) {
        EXPECT_TRUE(Read("Written.hst") == File);
      }
    }
    UseZip = false;
  }
  // The escaped names read back as they were written.
  TStringList L;
  ASSERT_TRUE(G.Serialize(L, nullptr));
  ASSERT_TRUE(G.UnSerialize(L)) << AllLog();
  TGroup* Again = G.Factions->Get(1)->Groups.Get(0);
  EXPECT_EQ(Again->Name, "{Bad|Stack&Name%");
  EXPECT_EQ(Again->AuxText, "NULL");
  EXPECT_EQ(Again->AINote, "padded");
  TUnit* Read = Again->GetUnitByUID(UnitUID, false);
  ASSERT_NE(Read, nullptr);
  EXPECT_EQ(Read->Name, "Tab here");
  EXPECT_EQ(Read->Get(0)->Name, "%7B is no escape");
  EXPECT_EQ(Criticals(), 0) << AllLog();
}

// A file read from the disk loads as its lines read from a list do, the lines that hold a brace
// anywhere (tags in any case or behind tabs, braces inside texts or at their ends, cut and
// unclosed records) as the others: the same answer and the same world written back.
TEST_F(GameWriter, AFileLoadsAsItsLinesDo) {
  std::string Why;
  ASSERT_TRUE(LoadModuleForGame(Module, Why)) << Why;
  ASSERT_TRUE(GameSim->LoadFromFile(Module + "Saves/MXB_Sample.hst")) << AllLog();
  TGameSim& G = *GameSim;
  G.DataType = dtHostFile;
  const std::string Good = gamefiletest::Text(G);
  const TStringList GoodLines = gamefiletest::Lines(Good);
  // The line of the Nth occurrence of a trimmed text, from the end when N < 0.
  auto Nth = [&GoodLines](const std::string& What, int32_t N) {
    std::vector<int32_t> At;
    for (int32_t I = 0; I < GoodLines.Count(); ++I)
      if (Trim(GoodLines[I]) == What) At.push_back(I);
    if (At.empty()) return -1;
    const int32_t K = N < 0 ? static_cast<int32_t>(At.size()) + N : N;
    return At[static_cast<size_t>(std::clamp(K, 0, static_cast<int32_t>(At.size()) - 1))];
  };
  struct TCase {
    const char* Name;
    std::string Tag;  // the line edited: the first (or last) with this trimmed text
    int32_t Which;
    int32_t Offset;   // lines after it
    std::function<void(TStringList&, int32_t)> Edit;
  };
  auto Set = [](std::string Line) { return [Line](TStringList& L, int32_t I) { L.SetStrings(I, Line); }; };
  auto Put = [](std::string Line) { return [Line](TStringList& L, int32_t I) { L.Insert(I, Line); }; };
  auto Drop = [](TStringList& L, int32_t I) { L.Delete(I); };
  const TCase Cases[] = {
      {"as written", "{Group}", 0, 0, [](TStringList&, int32_t) {}},
      {"a brace inside a stack's text", "{Group}", 0, 40, Set("      Stack {named} here")},
      {"a brace ending an integer line", "{Unit}", 0, 2, Set("      12{")},
      {"a brace alone", "{SubUnit}", 0, 3, Set("{")},
      {"an element tag in small letters behind a tab", "{SubUnit}", 1, 0, Set("\t{subunit}")},
      {"an end tag with text after it", "{/Unit}", 0, 0, Set("      {/Unit} and more")},
      {"a unit's end tag dropped", "{/Unit}", 0, 0, Drop},
      {"a stack's end tag dropped", "{/Group}", 0, 0, Drop},
      {"an element started twice", "{SubUnit}", 0, 2, Put("        {SubUnit}")},
      {"a faction's end tag dropped", "{/Faction}", 0, 0, Drop},
      {"a faction's tag in the last record", "{/Faction}", -1, 0, Put("  {Faction}")},
      {"a region record's brace text", "{GlobalRegionData}", 0, 2, Set("  Name={x}")},
      {"the last line of a record with a brace", "{/GlobalRegionData}", -1, -1, Set("  x = {")},
  };
  int32_t Refused = 0;
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const int32_t At = Nth(C.Tag, C.Which);
    ASSERT_GE(At, 0);
    TStringList L = gamefiletest::Lines(Good);
    C.Edit(L, At + C.Offset);
    const std::string Edited = L.Text();
    const std::string File = P(std::string("Edited") + std::to_string(&C - Cases) + ".hst");
    Write(std::string("Edited") + std::to_string(&C - Cases) + ".hst", Edited);
    const bool FromFile = G.LoadFromFile(File);
    const std::string FileWorld = gamefiletest::Text(G);
    ASSERT_TRUE(gamefiletest::ReadGame(G, Good)) << AllLog();  // the same world before each read
    const bool FromLines = gamefiletest::ReadGame(G, Edited);
    EXPECT_EQ(FromFile, FromLines);
    EXPECT_TRUE(FileWorld == gamefiletest::Text(G)) << "the worlds written back differ";
    ASSERT_TRUE(gamefiletest::ReadGame(G, Good)) << AllLog();
    Refused += FromFile ? 0 : 1;
  }
  EXPECT_GT(Refused, 0);  // the table holds refused files too
}

// The short way for names that need nothing gives what the general line form gives.
TEST(RecordTextWriter, SameLineAsTheGeneralForm) {
  const std::vector<std::string> Cases = {
      "",           "Plain name",  "NULL",      "null",       " lead",        "trail ",   " ",
      "a{b",        "a|b",         "a&b",       "50%",        "%7B",          "tab\there", "bell\x07",
      "del\x7f",    "\xe9t\xe9",   "{",         "NULLX",      "x",            "  NULL  ", "line\r\nbreak",
      "\x80\xff high bytes", "%", "&", "|"};
  for (const std::string& S : Cases) {
    TStringList Lines;
    TTextWriter W(Lines);
    WriteRecordTextLine(W, S);
    ASSERT_EQ(Lines.Count(), 1) << S;
    EXPECT_EQ(Lines[0], RecordTextLine(S)) << S;
    EXPECT_EQ(IsPlainRecordText(S), RecordTextLine(S) == S) << S;
    // Into a text too, behind an indentation.
    TTextWriter T;
    T.Nest();
    WriteRecordTextLine(T, S);
    EXPECT_EQ(T.Text(), "  " + RecordTextLine(S) + "\r\n") << S;
  }
}

}  // namespace
