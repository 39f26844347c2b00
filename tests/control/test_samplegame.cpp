// The sample game of the sample module: the tool writes the same file every time, and it is the
// shipped one; a scenario, the host file and a turn file each read and written back byte for
// byte, plain and zipped; a world changed through the game's calls written, read and written
// again to the same bytes; a turn file holds no other faction's secrets; bad records of a whole
// world leave the loaded game whole.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "control/UEventStates.h"
#include "core/ZuProcUtils.h"
#include "factions/UFaction.h"
#include "factions/UPlayerPassword.h"
#include "forces/UGroup.h"
#include "forces/USubUnit.h"
#include "forces/UUnit.h"
#include "regions/URegionCommon.h"
#include "regions/UStructures.h"
#include "tests/control/gamefile_fixture.h"
#include "tools/USampleGame.h"

namespace {

using gamefiletest::Lines;
using gamefiletest::ReadGame;
using gamefiletest::Text;

const std::string SampleModule = std::string(QOR_SOURCE_DIR) + "/data/MXB/";
const std::string Shipped = SampleModule + "Saves/MXB_Sample.hst";

class SampleGame : public gamefiletest::TSampleModuleTest {
protected:
  // The module loaded and the sample game read from the shipped file.
  TGameSim& LoadShipped() {
    std::string Why;
    EXPECT_TRUE(LoadModuleForGame(SampleModule, Why)) << Why;
    EXPECT_TRUE(GameSim->LoadFromFile(Shipped)) << AllLog();
    return *GameSim;
  }
  // Bytes read after the shipped game as a file (under the shipped file's name in Folder: a
  // scenario's line 4 names the file it was read from), then as a list of lines: whether each
  // was read, its reports (without their times and the time the reading took) and the game.
  struct TReadBoth {
    bool FromFile = false, FromList = false;
    std::string FileReports, ListReports, FileGame, ListGame;
  };
  TReadBoth ReadBothWays(TGameSim& G, const std::string& Folder, const std::string& Bytes) {
    auto Said = [this] {
      std::string R;
      for (const std::string& L : Reports())
        if (L.find("loaded in") == std::string::npos) R += L.substr(L.find(']') + 1) + "\n";
      return R;
    };
    TReadBoth R;
    Write(Folder + "/MXB_Sample.hst", Bytes);
    EXPECT_TRUE(G.LoadFromFile(Shipped));
    ClearLog();
    R.FromFile = G.LoadFromFile(P(Folder + "/MXB_Sample.hst"));
    R.FileReports = Said();
    R.FileGame = Text(G);
    EXPECT_TRUE(G.LoadFromFile(Shipped));
    ClearLog();
    TStringList L = Lines(Bytes);
    R.FromList = G.UnSerialize(L);
    R.ListReports = Said();
    R.ListGame = Text(G);
    return R;
  }
};

TEST_F(SampleGame, TheToolWritesTheShippedFileEveryTime) {
  std::string Why;
  ASSERT_TRUE(MakeSampleGame(SampleModule, P("First.hst"), Why)) << Why << AllLog();
  ASSERT_TRUE(MakeSampleGame(SampleModule, P("Second.hst"), Why)) << Why;
  const std::string First = Read("First.hst");
  EXPECT_EQ(First, Read("Second.hst"));
  EXPECT_EQ(First, qortest::ReadBytes(Shipped)) << "run qor_samplegame to write the shipped sample game again";
  // The orders the nations' players gave on it, likewise.
  for (const std::string Seat : {"BOR", "Calmaria", "DRV"}) {
    SCOPED_TRACE(Seat);
    const std::string Orders = Read("First~" + Seat + ".ord");
    EXPECT_EQ(Orders, Read("Second~" + Seat + ".ord"));
    EXPECT_EQ(Orders, qortest::ReadBytes(SampleModule + "Saves/MXB_Sample~" + Seat + ".ord"))
        << "run qor_samplegame to write the shipped orders again";
  }
  EXPECT_EQ(Criticals() + Errors(), 0) << AllLog();
}

TEST_F(SampleGame, WhatTheWorldHolds) {
  TGameSim& G = LoadShipped();
  ASSERT_EQ(G.Factions->Count(), 4);
  EXPECT_EQ(G.TurnNumber, 1);
  ASSERT_NE(G.CurrentFaction, nullptr);
  EXPECT_EQ(G.CurrentFaction, G.Factions->Get(0));
  int32_t Stacks = 0;
  for (int32_t I = 0; I < G.Factions->Count(); ++I) {
    TFaction* F = G.Factions->Get(I);
    EXPECT_GT(F->Groups.Count(), 0) << F->GetName() << AllLog();
    Stacks += F->Groups.Count();
  }
  EXPECT_GE(Stacks, 8);
  const int32_t A = G.Factions->Get(0)->UID, C = G.Factions->Get(2)->UID;
  EXPECT_EQ(G.Relations.GetValueByKeys(A, C, 0), 80);
  EXPECT_TRUE(G.IsLoaded);
  EXPECT_EQ(Criticals() + Errors(), 0) << AllLog();
}

// What the world derives from the file is built by the load: the region commons list their
// owner, stacks and structures; each faction knows its related factions and its strongest
// enemy; and the file writes itself back unchanged.
TEST_F(SampleGame, TheLoadBuildsWhatTheWorldDerives) {
  TGameSim& G = LoadShipped();
  int32_t Owners = 0, Stacks = 0, Structures = 0, Infos = 0;
  for (int32_t R = 0; R < G.RegionCmns->Count(); ++R) {
    const TRegionCmn* C = G.RegionCmns->Get(R);
    Owners += C->Owner != nullptr;
    Stacks += static_cast<int32_t>(C->Groups.size());
    Structures += C->Structures->Count();
    Infos += C->Infos.Count();
  }
  int32_t FactionStacks = 0;
  for (int32_t I = 0; I < G.Factions->Count(); ++I) FactionStacks += G.Factions->Get(I)->Groups.Count();
  EXPECT_EQ(Owners, 11);
  EXPECT_EQ(Stacks, 26);
  EXPECT_EQ(Stacks, FactionStacks) << "every stack stands in its region's common";
  EXPECT_EQ(Structures, 23);
  EXPECT_GT(Infos, 0);
  // Ardenia and Calmaria are friends (80): each is in the other's lists; every faction with an
  // enemy knows its strongest one.
  TFaction* A = G.Factions->Get(0);
  TFaction* C = G.Factions->Get(2);
  auto Holds = [](const std::vector<TFaction*>& L, const TFaction* F) {
    return std::find(L.begin(), L.end(), F) != L.end();
  };
  EXPECT_TRUE(Holds(A->MyFriends, C));
  EXPECT_TRUE(Holds(C->FriendlyTowardsMe, A));
  EXPECT_TRUE(Holds(A->AlliedWithMe, C));
  int32_t WithEnemy = 0;
  for (int32_t I = 0; I < G.Factions->Count(); ++I) {
    TFaction* F = G.Factions->Get(I);
    EXPECT_EQ(F->StrongestEnemy, F->FindStrongestEnemy(-1)) << F->GetName();
    WithEnemy += F->StrongestEnemy != nullptr;
  }
  EXPECT_GT(WithEnemy, 0);
  // The strait off Fangstrait is Calmaria's convoy box and Borvia's blockade box; the troop
  // decks of Borvia's transports at Portvell carry a land force (two ships of 12).
  TFaction* B = G.Factions->Get(1);
  EXPECT_EQ(C->NavalPlanList.GetValue(31), 1);
  EXPECT_EQ(B->WatchedSeaRegions.GetValue(31), 1);
  int32_t PortvellCapacity = 0;
  for (int32_t I = 0; I < B->Groups.Count(); ++I)
    if (B->Groups.Get(I)->StartSubSpace == 32) PortvellCapacity += B->Groups.Get(I)->GetTransportCapacity();
  EXPECT_EQ(PortvellCapacity, 24);
  EXPECT_EQ(Text(G), qortest::ReadBytes(Shipped));
  EXPECT_EQ(Criticals() + Errors(), 0) << AllLog();
}

// A scenario, a host file and a turn file of the sample game, plain and zipped.
TEST_F(SampleGame, FilesReadAndWrittenBackByteForByte) {
  TGameSim& G = LoadShipped();
  const std::string Host = qortest::ReadBytes(Shipped);
  EXPECT_EQ(Text(G), Host);
  TFaction* Borvia = G.Factions->Get(1);
  const int32_t BorviaUID = Borvia->UID;

  struct TCase {
    const char* Name;
    int32_t Kind;
    bool TurnFile;
  } Cases[] = {{"Sample.scn", dtScenario, false}, {"Sample.hst", dtHostFile, false}, {"Sample.trn", dtTurnFile, true}};
  for (bool Zip : {false, true})
    for (const TCase& C : Cases) {
      SCOPED_TRACE(std::string(C.Name) + (Zip ? " zipped" : " plain"));
      UseZip = Zip;
      GameSim->DataType = C.Kind;
      // One event state, which the host file and the scenario hold and a turn file does not.
      if (GameSim->EventStates->Count() == 0) {
        auto E = std::make_unique<TEventState>();
        E->Name = "Opening";
        E->MaxOccurs = 1;
        GameSim->EventStates->Add(std::move(E));
      }
      TFaction* For = C.TurnFile ? GameSim->Factions->GetFactionByUID(BorviaUID, false) : nullptr;
      ASSERT_TRUE(GameSim->SaveToFile(P(C.Name), For));
      if (C.TurnFile) {
        // A turn file written from the whole world still holds the views of regions where
        // only hidden stacks stand (reported); once read, it writes itself back unchanged.
        ASSERT_TRUE(GameSim->LoadFromFile(P(C.Name))) << AllLog();
        GameSim->DataType = C.Kind;
        ASSERT_TRUE(GameSim->SaveToFile(P(C.Name), GameSim->Factions->GetFactionByUID(BorviaUID, false)));
      }
      TStringList Written;
      ASSERT_TRUE(LoadGameText(P(C.Name), "{Gamesim}", Written));
      EXPECT_EQ(GetArchiveType(P(C.Name)), Zip ? atZip : atOther);
      ASSERT_TRUE(GameSim->LoadFromFile(P(C.Name))) << AllLog();
      GameSim->DataType = C.Kind;
      if (C.Kind == dtScenario) GameSim->GameFileName = P(C.Name);
      TFaction* Again = C.TurnFile ? GameSim->Factions->GetFactionByUID(BorviaUID, false) : nullptr;
      EXPECT_EQ(Text(*GameSim, Again), Written.Text());
      EXPECT_EQ(GameSim->EventStates->Count(), C.TurnFile ? 0 : 1);
    }
  EXPECT_EQ(Criticals(), 0) << AllLog();
}

// Each faction's turn file of the shipped game, read, writes itself back byte for byte from
// the first read, plain and zipped.
TEST_F(SampleGame, EveryTurnFileWritesItselfBackFromTheFirstRead) {
  TGameSim& G = LoadShipped();
  std::vector<int32_t> UIDs;
  for (int32_t I = 0; I < G.Factions->Count(); ++I) UIDs.push_back(G.Factions->Get(I)->UID);
  ASSERT_EQ(UIDs.size(), 4u);
  for (bool Zip : {false, true})
    for (int32_t UID : UIDs) {
      SCOPED_TRACE(std::to_string(UID) + (Zip ? " zipped" : " plain"));
      UseZip = Zip;
      ASSERT_TRUE(GameSim->LoadFromFile(Shipped)) << AllLog();
      GameSim->DataType = dtTurnFile;
      ASSERT_TRUE(GameSim->SaveToFile(P("Turn.trn"), GameSim->Factions->GetFactionByUID(UID, false)));
      TStringList First;
      ASSERT_TRUE(LoadGameText(P("Turn.trn"), "{Gamesim}", First));
      ASSERT_TRUE(GameSim->LoadFromFile(P("Turn.trn"))) << AllLog();
      GameSim->DataType = dtTurnFile;
      EXPECT_EQ(Text(*GameSim, GameSim->Factions->GetFactionByUID(UID, false)), First.Text());
    }
  EXPECT_EQ(Criticals(), 0) << AllLog();
}

// A world changed through the game's own calls is written, read and written again to the same
// bytes. A load sorts each stack's units, so a stack whose order is not its sort's (its units
// reordered; its units weakened after the stack was sorted, which the sort's kept powers do not
// see until the next refresh) must still be written in an order the load comes back from.
TEST_F(SampleGame, AChangedWorldSavedReadAndSavedAgainGivesTheSameBytes) {
  TGameSim& G = LoadShipped();
  auto Orders = [&G] {
    std::map<int32_t, std::vector<int32_t>> M;
    for (int32_t F = 0; F < G.Factions->Count(); ++F)
      for (int32_t I = 0; I < G.Factions->Get(F)->Groups.Count(); ++I) {
        TGroup* S = G.Factions->Get(F)->Groups.Get(I);
        for (int32_t U = 0; U < S->Count(); ++U) M[S->UID].push_back(S->Get(U)->UID);
      }
    return M;
  };
  int32_t Reversed = 0, Weakened = 0;
  for (int32_t F = 0; F < G.Factions->Count(); ++F)
    for (int32_t I = 0; I < G.Factions->Get(F)->Groups.Count(); ++I) {
      TGroup* S = G.Factions->Get(F)->Groups.Get(I);
      if (S->Count() < 2) continue;
      if ((Reversed + Weakened) % 2 == 0) {
        for (int32_t A = 0, B = S->Count() - 1; A < B; ++A, --B) S->Exchange(A, B);
        ++Reversed;
      } else {
        S->Update(4);
        for (int32_t E = 0; E < S->Get(0)->Count(); ++E) S->Get(0)->Get(E)->Hits = 1;
        ++Weakened;
      }
    }
  ASSERT_GT(Reversed, 0);
  ASSERT_GT(Weakened, 0);
  const auto Held = Orders();
  const std::string First = Text(G);
  ASSERT_TRUE(ReadGame(G, First)) << AllLog();
  EXPECT_NE(Orders(), Held) << "the load sorts the units: without that this shows nothing";
  const std::string Second = Text(G);
  EXPECT_EQ(Second, First);
  ASSERT_TRUE(ReadGame(G, Second)) << AllLog();
  EXPECT_EQ(Text(G), First);
  EXPECT_EQ(Criticals(), 0) << AllLog();
}

// A turn file for a faction: its own password hash and game key, no other faction's.
TEST_F(SampleGame, TurnFilesKeepOtherFactionsSecrets) {
  TGameSim& G = LoadShipped();
  std::vector<std::string> Hashes;
  for (int32_t I = 0; I < G.Factions->Count(); ++I) {
    TFaction* F = G.Factions->Get(I);
    F->TextLine[tlPassword] = HashPassword("secret of " + F->GetName());
    ASSERT_TRUE(IsPasswordHash(F->TextLine[tlPassword])) << F->TextLine[tlPassword];
    Hashes.push_back(F->TextLine[tlPassword]);
    F->TextLine[tlGameKey] = "KEY-" + std::to_string(F->UID) + "-X";
  }
  const std::string Host = Text(G);
  TFaction* Borvia = G.Factions->Get(1);
  const std::string Turn = Text(G, Borvia);
  for (int32_t I = 0; I < G.Factions->Count(); ++I) {
    TFaction* F = G.Factions->Get(I);
    SCOPED_TRACE(F->GetName());
    const std::string Key = "KEY-" + std::to_string(F->UID) + "-X";
    EXPECT_NE(Host.find(Key), std::string::npos);
    EXPECT_EQ(Turn.find(Key) != std::string::npos, F == Borvia);
    EXPECT_EQ(Turn.find(Hashes[static_cast<size_t>(I)]) != std::string::npos, F == Borvia);
  }
  TStringList L = Lines(Turn);
  EXPECT_EQ(L[1], std::to_string(Borvia->UID));
  EXPECT_EQ(Turn.find("{EventState}"), std::string::npos);
}

TEST_F(SampleGame, TheSameFileGivesTheSameDraws) {
  TGameSim& G = LoadShipped();
  std::vector<int32_t> First = {Dice(1000), Dice(1000), Dice(6)};
  ASSERT_TRUE(G.LoadFromFile(Shipped));
  std::vector<int32_t> Second = {Dice(1000), Dice(1000), Dice(6)};
  EXPECT_EQ(First, Second);
}

// Bad records of a whole world: refused, and the loaded game stays whole.
TEST_F(SampleGame, BadRecordsLeaveTheLoadedGameWhole) {
  TGameSim& G = LoadShipped();
  const std::string Host = qortest::ReadBytes(Shipped);
  TFaction* Ardenia = G.Factions->Get(0);
  const int32_t Stacks = Ardenia->Groups.Count();
  auto FirstLine = [&Host](const std::string& What) {
    TStringList L = Lines(Host);
    for (int32_t I = 0; I < L.Count(); ++I)
      if (L[I] == What) return I;
    return -1;
  };
  const int32_t FirstFaction = FirstLine("  {Faction}");
  ASSERT_GT(FirstFaction, 0);
  struct TCase {
    const char* Name;
    std::function<void(TStringList&)> Change;
  } Cases[] = {
      {"a faction twice", [&](TStringList& L) {
         int32_t End = FirstFaction;
         while (L[End] != "  {/Faction}") ++End;
         for (int32_t I = End; I >= FirstFaction; --I) L.Insert(End + 1, L[I]);
       }},
      {"a faction of no game UID", [&](TStringList& L) { L.SetStrings(FirstFaction + 1, "  17"); }},
      {"a faction without its end", [&](TStringList& L) {
         int32_t End = FirstFaction;
         while (L[End] != "  {/Faction}") ++End;
         L.Delete(End);
       }},
      {"truncated", [&](TStringList& L) {
         while (L.Count() > FirstFaction + 40) L.Delete(L.Count() - 1);
       }},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TStringList L = Lines(Host);
    C.Change(L);
    EXPECT_FALSE(G.UnSerialize(L));
    ASSERT_EQ(G.Factions->Count(), 4);
    EXPECT_EQ(G.Factions->Get(0), Ardenia);
    EXPECT_EQ(Ardenia->Groups.Count(), Stacks);
    EXPECT_EQ(G.CurrentFaction, Ardenia);
    EXPECT_TRUE(G.IsLoaded);
  }
  EXPECT_EQ(Text(G), Host);
}


// The game file is read from views of its bytes; a list of lines is read through views of its
// strings. Damage at every nesting level of the records (an end tag missing, a start tag
// changed, a cut record, a bad number, a record of an unknown faction) and every kind of line
// break give the same answer, the same reports and the same game, read either way.
TEST_F(SampleGame, DamagedRecordsReadAlikeFromTheFileAndFromALineList) {
  TGameSim& G = LoadShipped();
  const std::string Host = qortest::ReadBytes(Shipped);
  auto Damaged = [&Host](const std::string& Line, const std::string& By, int32_t Nth = 0) {
    TStringList L = Lines(Host);
    for (int32_t I = 0; I < L.Count(); ++I)
      if (Trim(L[I]) == Line && Nth-- == 0) {
        if (By == "-")
          L.Delete(I);
        else
          L.SetStrings(I, L[I].substr(0, L[I].find_first_not_of(' ')) + By);
        return L.Text();
      }
    ADD_FAILURE() << "no line " << Line;
    return std::string();
  };
  auto ReplacedIn = [](const std::string& Text, const std::string& From, const std::string& To) {
    std::string T;
    for (size_t I = 0; I < Text.size(); ++I)
      if (Text.compare(I, From.size(), From) == 0) {
        T += To;
        I += From.size() - 1;
      } else {
        T += Text[I];
      }
    return T;
  };
  auto Replaced = [&](const std::string& From, const std::string& To) { return ReplacedIn(Host, From, To); };
  const std::string Cases[][2] = {
      {"whole", Host},
      {"LF line ends", Replaced("\r\n", "\n")},
      {"CR line ends", Replaced("\r\n", "\r")},
      {"blank lines around", "\r\n \r\n" + Host + "\t\r\n\r\n"},
      {"an element without its end", Damaged("{/SubUnit}", "-", 3)},
      {"a unit without its end", Damaged("{/Unit}", "-", 2)},
      {"a stack without its end", Damaged("{/Group}", "-", 1)},
      {"a region view without its end", Damaged("{/Region}", "-", 0)},
      {"a structure list without its end", Damaged("{/StrucList}", "-", 1)},
      {"a structure without its end", Damaged("{/Structure}", "-", 1)},
      {"a region without its end", Damaged("{/GlobalRegionData}", "-", 5)},
      {"a faction without its end", Damaged("{/Faction}", "-", 1)},
      {"the file without its end", Damaged("{/Gamesim}", "-")},
      {"an element's end tag changed", Damaged("{/SubUnit}", "{/SubUnitX}", 1)},
      {"a unit's start tag changed", Damaged("{Unit}", "{Unitx}", 1)},
      {"a stack's start cut", Damaged("{Group}", "{Group}x", 1)},
      // Reports that quote the damaged line as it stands in the record, after breaks of each kind.
      {"a stack's start cut after CR breaks", ReplacedIn(Damaged("{Group}", "{Group}x", 1), "\r\n", "\r")},
      {"a stack's start cut after LF breaks", ReplacedIn(Damaged("{Group}", "{Group}x", 1), "\r\n", "\n")},
      {"an element's end tag changed after CR breaks", ReplacedIn(Damaged("{/SubUnit}", "{/SubUnitX}", 1), "\r\n", "\r")},
      {"an element's number", Damaged("{SubUnit}", "{SubUnit}\r\nx1", 2)},
      {"a region of no UID", Damaged("{GlobalRegionData}", "{GlobalRegionData}\r\nUID = x", 0)},
      {"an unknown record", Damaged("{Faction}", "{Factions}", 2)},
      {"the last faction as an unknown one", Damaged("{Faction}", "{Faction}\r\n99", 3)},
  };
  for (const auto& [Name, Bytes] : Cases) {
    SCOPED_TRACE(Name);
    const auto [FromFile, FromList, FileReports, ListReports, FileGame, ListGame] = ReadBothWays(G, "Damaged", Bytes);
    EXPECT_EQ(FromList, FromFile);
    EXPECT_EQ(ListReports, FileReports);
    EXPECT_EQ(ListGame, FileGame);
    if (std::string(Name) == "whole" || std::string(Name).find("line") != std::string::npos) {
      EXPECT_TRUE(FromFile);
      EXPECT_EQ(FileGame, Host);
    } else {
      // The damage shows: reported, refused, or read otherwise than the whole file.
      EXPECT_TRUE(!FileReports.empty() || !FromFile || FileGame != Host);
    }
  }
}

// A file's text is scanned 64 KiB at a time, and the lines holding "{" are cut out of each
// piece as it is scanned: a tag line that begins a piece, runs over into one, or ends where one
// begins (its break in the next piece, or split between the two) reads as from a line list. The
// host file gets a blank line after its header, long enough to bring a tag line there.
TEST_F(SampleGame, TagLinesAtTheEdgesOfTheScansPiecesReadAlike) {
  TGameSim& G = LoadShipped();
  const std::string Host = qortest::ReadBytes(Shipped);
  constexpr size_t Piece = size_t{64} << 10;
  size_t Header = 0;
  for (int32_t L = 0; L < 51; ++L) Header = Host.find("\r\n", Header) + 2;
  // The three last lines holding "{" that begin far enough before the first piece's end.
  std::vector<std::pair<size_t, size_t>> Tagged;  // where each begins, its length
  for (size_t At = Header; At < Host.size();) {
    const size_t End = Host.find("\r\n", At);
    if (End == std::string::npos || End + 40 > Piece) break;
    if (Host.find('{', At) < End) Tagged.push_back({At, End - At});
    At = End + 2;
  }
  ASSERT_GE(Tagged.size(), 3u);
  Tagged.erase(Tagged.begin(), Tagged.end() - 3);
  for (const auto& [At, Length] : Tagged) {
    // Where the line begins against the piece's end: at it, one byte before it, its break at
    // it, its break split by it.
    for (const size_t Before : {size_t{0}, size_t{1}, Length, Length + 1}) {
      SCOPED_TRACE(Host.substr(At, Length) + " begins " + std::to_string(Before) + " bytes before a piece");
      const size_t Pad = Piece - Before - 2 - At;
      const std::string Bytes = Host.substr(0, Header) + std::string(Pad, ' ') + "\r\n" + Host.substr(Header);
      ASSERT_EQ(Bytes.compare(Piece - Before, Length, Host, At, Length), 0);
      const auto [FromFile, FromList, FileReports, ListReports, FileGame, ListGame] = ReadBothWays(G, "Pieces", Bytes);
      EXPECT_TRUE(FromFile);
      EXPECT_TRUE(FromList);
      EXPECT_EQ(FileReports, ListReports);
      EXPECT_EQ(FileGame, Host);
      EXPECT_EQ(ListGame, Host);
    }
  }
}

// A record is cut at its own end tag, in any letter case (its reader then judges the tag), and
// never at a line that begins with a nested record's tag, whichever: a faction whose end tag is
// replaced by one runs on into the next faction and is refused for it, read either way.
TEST_F(SampleGame, ARecordIsCutAtItsOwnEndTagAndNoNestedOne) {
  TGameSim& G = LoadShipped();
  const std::string Host = qortest::ReadBytes(Shipped);
  const size_t At = Host.find("{/Faction}");
  ASSERT_NE(At, std::string::npos);
  const std::string OwnTag = "Wrong end tag, found:", NoEnd = "has no end tag";
  const std::pair<const char*, const std::string*> Cases[] = {
      {"{/FACTION}", &OwnTag}, {"{/faction}", &OwnTag}, {"{/Region}", &NoEnd}, {"{Region}", &NoEnd},
      {"{/Group}", &NoEnd},    {"{Group}", &NoEnd},     {"{/Unit}", &NoEnd},   {"{Unit}", &NoEnd},
      {"{/SubUnit}", &NoEnd},  {"{SubUnit}", &NoEnd},   {"{/Event}", &NoEnd},  {"{Event}", &NoEnd},
      {"{/EVENT}", &NoEnd},    {"{/Event}x", &NoEnd},
  };
  for (const auto& [Tag, Report] : Cases) {
    SCOPED_TRACE(Tag);
    const std::string Bytes = Host.substr(0, At) + Tag + Host.substr(At + std::strlen("{/Faction}"));
    const auto [FromFile, FromList, FileReports, ListReports, FileGame, ListGame] = ReadBothWays(G, "EndTags", Bytes);
    EXPECT_FALSE(FromFile);
    EXPECT_FALSE(FromList);
    EXPECT_NE(FileReports.find(*Report), std::string::npos) << FileReports;
    EXPECT_EQ(ListReports, FileReports);
  }
}

// A file's records are cut out of its text by the lines that may begin with a tag, each record
// split into its lines only when it is read; a list's are cut out of its lines. Lines between
// the records (blank ones, with blanks, tabs or a line break of another kind, and ones that are
// not blank, before, after or between records, "{" inside a line or after a control byte),
// tags in the header, and random lines removed, doubled or broken near the records' tags give
// the same answer, reports and game read either way.
TEST_F(SampleGame, LinesBetweenTheRecordsReadAlikeFromTheFileAndFromALineList) {
  TGameSim& G = LoadShipped();
  const std::string Host = qortest::ReadBytes(Shipped);
  const TStringList Base = Lines(Host);
  // The lines that begin or end a record of the file (its nested records' tags excluded).
  std::vector<int32_t> Bounds;
  for (int32_t I = 51; I + 1 < Base.Count(); ++I)
    if (Base[I].rfind("  {", 0) == 0 && Base[I].rfind("   ", 0) != 0) Bounds.push_back(I);
  ASSERT_GT(Bounds.size(), 10u);
  // The text with Line inserted before line At of the shipped file, joined by Break.
  auto With = [&Base](int32_t At, const std::string& Line, const std::string& Break = "\r\n") {
    std::string T;
    for (int32_t I = 0; I < Base.Count(); ++I) T += (I == At ? Line + Break : std::string()) + Base[I] + Break;
    return T;
  };
  const int32_t AfterFirst = Bounds[1] + 1, Middle = Bounds[Bounds.size() / 2 | 1] + 1, Closing = Base.Count() - 1;
  std::vector<std::pair<std::string, std::string>> Cases = {
      {"a blank line after the header", With(51, "")},
      {"blanks and tabs between records", With(AfterFirst, " \t  \t")},
      {"blank lines of LF between records", With(Middle, "\n\n   ")},
      {"a lone CR between records", With(Middle, "\r")},
      {"blank lines before the closing line", With(Closing, "\r\n  \r\n")},
      {"a word after the header", With(51, "word")},
      {"a word between records", With(Middle, "  stray")},
      {"a word before the closing line", With(Closing, "  stray")},
      {"a control byte between records", With(Middle, "\x01")},
      {"a brace inside a line between records", With(Middle, "  a{b")},
      {"a tag after a control byte", With(Middle, "\x01{Faction}")},
      {"an unknown tag between records", With(AfterFirst, "  {Unknown}")},
      {"an end tag between records", With(Middle, "  {/Faction}")},
      {"a record tag in the header", With(30, "{Faction}")},
      {"a record opened in the last line's place", With(Closing, "  {Weather Patterns}")},
      {"a brace inside a record", With(Bounds[0] + 3, "  a{b")},
      {"the file cut after its header", Base.Text().substr(0, Host.find("  {"))},
  };
  // Random damage near the records' tags: a line removed, doubled, a tag line's break changed
  // into a blank, or a record's first line turned into a tag of its own kind.
  uint32_t Seed = 12345;
  auto Next = [&Seed](uint32_t N) {
    Seed = Seed * 1103515245u + 12345u;
    return (Seed >> 8) % N;
  };
  for (int32_t R = 0; R < 12; ++R) {
    TStringList L = Lines(Host);
    const int32_t At = Bounds[Next(static_cast<uint32_t>(Bounds.size()))] + static_cast<int32_t>(Next(3)) - 1;
    switch (Next(4)) {
      case 0: L.Delete(At); break;
      case 1: L.Insert(At, L[At]); break;
      case 2:
        L.SetStrings(At, L[At] + "  " + L[At + 1]);
        L.Delete(At + 1);
        break;
      default: L.Insert(At + 1, L[Bounds[0]]); break;
    }
    Cases.push_back({"random damage " + std::to_string(R) + " at line " + std::to_string(At), L.Text()});
  }
  int32_t Refused = 0;
  for (const auto& [Name, Bytes] : Cases) {
    SCOPED_TRACE(Name);
    const auto [FromFile, FromList, FileReports, ListReports, FileGame, ListGame] = ReadBothWays(G, "Between", Bytes);
    EXPECT_EQ(FromList, FromFile);
    EXPECT_EQ(ListReports, FileReports);
    EXPECT_EQ(ListGame, FileGame);
    if (std::string(Name).find("blank") != std::string::npos || std::string(Name).find("CR") != std::string::npos) {
      EXPECT_TRUE(FromFile) << FileReports;
      EXPECT_EQ(FileGame, Host);
    }
    Refused += FromFile ? 0 : 1;
  }
  // Most of the damage refuses the file: the refusals were compared, not only the reads.
  EXPECT_GT(Refused, 12);
}

// The records are found by their tags however many blanks and tabs indent their lines: every
// width of indentation around the eight bytes a step of the reader looks at, and tabs among
// the blanks, read as the shipped file.
TEST_F(SampleGame, RecordsIndentedByAnyBlanksReadAsTheShippedFile) {
  TGameSim& G = LoadShipped();
  const std::string Host = qortest::ReadBytes(Shipped);
  const std::string Added[] = {" ",         "      ",          "       ",          "        ",
                               "         ", "               ", "                ", "                 ",
                               "\t",        "  \t      \t ",   "\t\t\t\t\t\t\t\t\t"};
  for (const std::string& Blanks : Added) {
    SCOPED_TRACE("added: \"" + Blanks + "\"");
    TStringList L = Lines(Host);
    // The header's 51 lines are read as they stand; the records' lines, up to the closing one,
    // each take the blanks before their own.
    for (int32_t I = 51; I + 1 < L.Count(); ++I) L.SetStrings(I, Blanks + L[I]);
    // Under the shipped file's name: a scenario's line 4 names the file it was read from.
    Write("Indented/MXB_Sample.hst", L.Text());
    ASSERT_TRUE(G.LoadFromFile(P("Indented/MXB_Sample.hst"))) << AllLog();
    EXPECT_EQ(Text(G), Host);
    ASSERT_TRUE(G.LoadFromFile(Shipped));
  }
}

// A faction of the loaded world that reads its record again (the player's own orders on a
// loaded turn) frees its views and stacks: the region commons keep none of them, also while
// the faction's reading rebuilds what it derives from them.
TEST_F(SampleGame, AFactionReadAgainLeavesNoStackOfItsOldViewsInTheCommons) {
  TGameSim& G = LoadShipped();
  TFaction* A = G.Factions->Get(0);
  TStringList Record;
  A->Serialize(Record);
  std::vector<const TGroup*> Old;
  for (const auto& Grp : A->Groups) Old.push_back(Grp.get());
  ASSERT_FALSE(Old.empty());
  ASSERT_TRUE(A->UnSerialize(Record));
  for (int32_t R = 0; R < G.RegionCmns->Count(); ++R)
    for (const TGroup* Grp : G.RegionCmns->Get(R)->Groups) {
      bool Live = false;
      for (int32_t I = 0; I < G.Factions->Count() && !Live; ++I)
        for (const auto& Own : G.Factions->Get(I)->Groups) Live = Live || Own.get() == Grp;
      EXPECT_TRUE(Live) << "region " << R;
    }
  G.CalcRegionCommons(16);
  int32_t Stacks = 0;
  for (int32_t R = 0; R < G.RegionCmns->Count(); ++R) Stacks += static_cast<int32_t>(G.RegionCmns->Get(R)->Groups.size());
  EXPECT_EQ(Stacks, 26);
}

}  // namespace
