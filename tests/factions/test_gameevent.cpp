// One message of the log as its "{Event}" block: written and read back, refused blocks,
// lenient integer lines, and texts that would read as record tags.
#include "faction_fixture.h"

namespace {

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
  } Cases[] = {{34, {"[Critical ]", "TGameEvent.UnSerialize", "Wrong nb of records in container data", "found:", "34", "expected:", "35"}},
               {36, {"[Critical ]", "Wrong nb of records in container data", "36"}},
               {1, {"[Warning  ]", "Too few entries", "1"}}};
  for (const TCase& C : Cases) {
    ClearLog();
    TStringList L;
    for (int32_t I = 0; I < C.Lines; ++I) L.Add(I < Good.Count() ? Good[I] : "{/Event}");
    auto F = TGameEvent::CreateFromList(L);
    EXPECT_EQ(F->SubType, 0);
    EXPECT_EQ(F->DisplayMode, 0);
    EXPECT_EQ(CountLines(C.Report), 1) << AllLog();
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
  auto F = TGameEvent::CreateFromList(L);
  EXPECT_EQ(F->SubType, 0);
  EXPECT_EQ(F->RegionUID, 0);
  EXPECT_EQ(F->ActorUID, 7);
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

}  // namespace
