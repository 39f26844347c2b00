// One message of the log as its "{Event}" block: written and read back, refused blocks,
// lenient integer lines, texts that would read as record tags or split their line; the names
// of its region, place and factions.
#include <array>
#include <iterator>
#include <random>
#include <string>

#include "core/ZuProcUtils.h"
#include "event_fixture.h"

namespace {

using factiontest::TEventTest;
using factiontest::TFactionTest;

class GameEventTest : public TFactionTest {
protected:
  static TStringList Lines(const TGameEvent& E) {
    TStringList L;
    L.Add("left over");  // Serialize empties the list first
    EXPECT_TRUE(E.Serialize(L));
    return L;
  }
};

TEST_F(GameEventTest, ABlockReadsBackTheSameMessage) {
  TGameEventStruc R;
  InitGameEventStruc(R);
  EXPECT_EQ(R.SubType, -1);
  EXPECT_EQ(R.DisplayMode, 1);
  R.UID = 1000200;
  R.SubType = 81;
  R.RegionUID = 12;
  R.FactionUID = 1000001;
  R.Value1 = 1;
  R.Value2 = 2;
  R.Value3 = 3;
  R.Value4 = 4;
  R.Strings[0] = "  Title with blanks ";
  R.Strings[1] = std::string(1 << 20, 'x');  // a megabyte of text
  R.Strings[11] = "a|b&c";
  TGameEvent E(R);
  E.Attachment() = "summary";
  TStringList L = Lines(E);
  ASSERT_EQ(L.Count(), TGameEvent::RecordLines);
  EXPECT_EQ(L[0], "{Event}");
  EXPECT_EQ(L[9], "4");   // Value4 in line 8
  EXPECT_EQ(L[10], "1");  // Value1 in line 9
  EXPECT_EQ(L[14], "3");  // Value3 in line 13
  EXPECT_EQ(L[16], "  Title with blanks ");
  ResetGameUIDs();
  auto G = TGameEvent::CreateFromList(L);
  EXPECT_EQ(cuUID, 1000201);
  EXPECT_EQ(G->Title(), "Title with blanks");  // blanks around a text are lost
  EXPECT_EQ(G->Arg(4), "a|b&c");
  EXPECT_EQ(G->Text(), E.Text());
  EXPECT_EQ(G->Attachment(), "summary");
  EXPECT_EQ(G->Value4, 4);
  EXPECT_EQ(G->SoundIndex, -1);
  EXPECT_EQ(Lines(*G).Text(), [&] {
    TStringList M = Lines(E);
    M.SetStrings(16, "Title with blanks");
    return M.Text();
  }());
}

TEST_F(GameEventTest, RefusedBlocksAndLenientIntegers) {
  TGameEvent E;
  TStringList Good = Lines(E);
  struct TCase {
    int32_t Lines;  // 34 or 36: cut or lengthened
    std::vector<std::string> Report;
  } Cases[] = {{34, {"[Error    ]", "TGameEvent.UnSerialize", "Wrong nb of records in container data", "found:", "34", "expected:", "35"}},
               {36, {"[Error    ]", "Wrong nb of records in container data", "36"}},
               {1, {"[Warning  ]", "Too few entries", "1"}}};
  for (const TCase& C : Cases) {
    ClearLog();
    TStringList L;
    for (int32_t I = 0; I < C.Lines; ++I) L.Add(I < Good.Count() ? Good[I] : "{/Event}");
    auto F = TGameEvent::CreateFromList(L);
    EXPECT_EQ(F->SubType, 0);
    EXPECT_EQ(F->DisplayMode, 0);
    EXPECT_EQ(CountLines(C.Report), 1) << AllLog();
    EXPECT_EQ(Criticals(), 0);  // a crafted file does not stop the program
  }
  TStringList L;
  L.Assign(Good);
  L.SetStrings(0, "{Evnt}");
  ClearLog();
  TGameEvent::CreateFromList(L);
  EXPECT_EQ(CountLines({"[Warning  ]", "Wrong start tag, found:", "{Evnt}", "expected:", "{Event}"}), 1);
  L.SetStrings(0, "  {Event}");
  L.SetStrings(34, "{/Evnt}");
  TGameEvent::CreateFromList(L);
  EXPECT_EQ(CountLines({"[Warning  ]", "Wrong end tag, found:", "{/Evnt}", "expected:", "{/Event}"}), 1);
  L.SetStrings(34, "{/Event}");
  L.SetStrings(3, "12a");
  L.SetStrings(4, "");
  L.SetStrings(5, " 7 ");
  L.SetStrings(6, "4294967296");  // beyond 32 bits
  L.SetStrings(7, "-12");
  ClearLog();
  auto F = TGameEvent::CreateFromList(L);
  EXPECT_EQ(F->SubType, 0);
  EXPECT_EQ(F->RegionUID, 0);
  EXPECT_EQ(F->ActorUID, 7);
  EXPECT_EQ(F->FactionUID, 0);
  EXPECT_EQ(F->OtherFactionUID, -12);
  // Read, and told apart as a message of no known kind.
  EXPECT_EQ(CountLines({"[Warning  ]", "TGameEvent.UnSerialize", "Unknown event subtype"}), 1) << AllLog();
}

TEST_F(GameEventTest, ATextThatWouldReadAsATagIsNeverKept) {
  TGameEvent E;
  E.Name() = "{Group}";
  E.Title() = "Plain {braces} inside";
  TStringList L = Lines(E);
  EXPECT_EQ(L[18], "");
  EXPECT_EQ(L[16], "Plain {braces} inside");
  L.SetStrings(19, "  {/Faction}");
  auto F = TGameEvent::CreateFromList(L);
  EXPECT_EQ(F->Name2(), "");
}

TEST_F(GameEventTest, ALineBreakInATextIsWrittenAsABlank) {
  TGameEvent E;
  E.SubType = 27;
  E.Text() = "First line\r\nSecond line";
  E.Arg(1) = "one\n{Faction}";  // would have begun a record of its own
  E.Arg(2) = "\n{/Event}";       // and here ended the message early
  TStringList L = Lines(E);
  ASSERT_EQ(L.Count(), TGameEvent::RecordLines);
  EXPECT_EQ(L[17], "First line  Second line");
  EXPECT_EQ(L[24], "one {Faction}");
  EXPECT_EQ(L[25], "");
  ClearLog();
  auto F = TGameEvent::CreateFromList(L);
  EXPECT_EQ(F->Text(), "First line  Second line");
  EXPECT_EQ(F->Arg(1), "one {Faction}");
  EXPECT_TRUE(LogText().empty()) << AllLog();
}

// A message's texts are made at their first write by position; the plain array of 18 texts is
// the reference. Random writes (empty ones among them), copies, moves, the block written and
// read back over a message that holds other texts, and the factories' messages without any
// text must read as the array does.
TEST_F(GameEventTest, TextsReadAsAPlainArray) {
  std::mt19937 Rng(11);
  const std::string Pool[] = {"", "", "Name", "a|b&c", "  blanks  ", "{Tag}", std::string(40, 'x')};
  using TPlain = std::array<std::string, TGameEvent::StringCount>;
  auto Same = [](const TGameEvent& E, const TPlain& P, const std::string& Case) {
    ASSERT_EQ(E.Strings.size(), P.size()) << Case;
    size_t I = 0;
    for (const std::string& S : E.Strings) EXPECT_EQ(S, P[I++]) << Case << " text " << I - 1;
    EXPECT_EQ(I, P.size()) << Case;
    for (size_t K = 0; K < P.size(); ++K) EXPECT_EQ(E.Strings[K], P[K]) << Case << " text " << K;
  };
  for (int Round = 0; Round < 100; ++Round) {
    const std::string Case = "round " + std::to_string(Round);
    TGameEvent E(164, 0);
    TPlain P;
    Same(E, P, Case + " fresh");
    EXPECT_FALSE(E.Strings.Any()) << Case;
    const int Writes = static_cast<int>(Rng() % 6);
    for (int W = 0; W < Writes; ++W) {
      const size_t K = Rng() % P.size();
      const std::string& T = Pool[Rng() % std::size(Pool)];
      E.Strings[K] = T;
      P[K] = T;
    }
    Same(E, P, Case + " written");
    TGameEvent Copy(E);
    Same(Copy, P, Case + " copy");
    Copy.Strings[0] = "changed";
    Same(E, P, Case + " after a change of its copy");
    TGameEvent Moved(std::move(Copy));
    EXPECT_EQ(Moved.Strings[0], "changed") << Case;
    // Read back over a message that holds texts of its own: every text is replaced.
    TGameEvent Other(1, 0);
    for (size_t K = 0; K < P.size(); ++K) Other.Strings[K] = "old " + std::to_string(K);
    ASSERT_TRUE(Other.UnSerialize(Lines(E))) << Case;
    TPlain Read = P;
    for (std::string& S : Read) {
      S = Trim(S);
      if (S.rfind('{', 0) == 0) S.clear();
    }
    Same(Other, Read, Case + " read back");
    TGameEvent Fresh;
    ASSERT_TRUE(Fresh.UnSerialize(Lines(E))) << Case;
    Same(Fresh, Read, Case + " read into a new message");
  }
  // Factories: a message without texts makes none; one with texts has them cleaned.
  TGameEvents L(5);
  L.MakeResourcesSoldEvent(2, 3, 4, 5);
  L.MakeSeaExchangeEvent("Left|Fleet", "", 10, 20, 3);
  L.MakeCategoryMessageEvent("", 4, 6, "", "", "", "");
  ASSERT_EQ(L.Count(), 3);
  EXPECT_FALSE(L.Get(0)->Strings.Any());
  Same(*L.Get(0), TPlain{}, "sold");
  TPlain Sea;
  Sea[2] = "Left/Fleet";
  Same(*L.Get(1), Sea, "sea exchange");
  Same(*L.Get(2), TPlain{}, "empty category message");
  EXPECT_EQ(Lines(*L.Get(0)).Text(), [] {
    TGameEvent Plain(164, 0);
    for (size_t K = 0; K < Plain.Strings.size(); ++K) Plain.Strings[K] = "";
    Plain.UID = -1;
    Plain.FactionUID = 5;
    Plain.OtherFactionUID = 2;
    Plain.Value3 = 3;
    Plain.Value2 = 4;
    Plain.Value4 = 5;
    return Lines(Plain).Text();
  }());
}

class EventNamesTest : public TEventTest {};

TEST_F(EventNamesTest, RegionPlaceAndFactionNames) {
  const int32_t Regions = RegionDefs->Count();
  RegionDefs->Get(5)->XC = 120;
  RegionDefs->Get(5)->YC = 340;
  struct TCase {
    int32_t Region;
    std::string RegionName, Place;
    int32_t X;
  } Cases[] = {{5, "Region 5", "Fort Hope", 120},
               {6, "Region 6", "Region 6", RegionDefs->Get(6)->XC},  // a harbour is no place name
               {7, "Region 7", "Region 7", RegionDefs->Get(7)->XC},  // no structure
               {Regions, "InvalidString", "InvalidString", -1},
               {-1, "InvalidString", "InvalidString", -1}};
  for (const TCase& C : Cases) {
    TGameEvent E = Message(33);
    E.RegionUID = C.Region;
    EXPECT_EQ(E.GetRegionName(), C.RegionName) << C.Region;
    EXPECT_EQ(E.GetPlaceName(World.get()), C.Place) << C.Region;
    EXPECT_EQ(E.GetRegionX(), C.X) << C.Region;
  }
  TGameEvent E = Message(33);
  EXPECT_EQ(E.GetRegionY(), 340);
  EXPECT_EQ(E.GetOtherFactionName(World.get()), "Nation BBB");
  EXPECT_EQ(E.GetValue2FactionName(World.get()), "Nation CCC");  // UID 2 reads its definition
  EXPECT_TRUE(LogText().empty()) << AllLog();
  for (int32_t UID : {-1, 2000001}) {
    E.OtherFactionUID = UID;
    E.Value2 = UID;
    EXPECT_EQ(E.GetOtherFactionName(World.get()), "InvalidString");
    EXPECT_EQ(E.GetValue2FactionName(World.get()), "InvalidString");
  }
  EXPECT_TRUE(LogText().empty()) << AllLog();
  // A UID in range that no faction has: an error, not the end of the program.
  E.OtherFactionUID = 2000000;
  EXPECT_EQ(E.GetOtherFactionName(World.get()), "InvalidString");
  EXPECT_EQ(CountLines({"[Error    ]", "TGameEvent.GetOtherFactionName", "The faction of UID", "2000000", "was not found"}), 1)
      << AllLog();
  E.FactionUID = 12345;
  EXPECT_EQ(E.GetPlaceName(World.get()), "Region 5");
  EXPECT_EQ(CountLines({"[Error    ]", "TGameEvent.GetPlaceName", "12345"}), 1) << AllLog();
  EXPECT_EQ(Criticals(), 0);
}

}  // namespace
