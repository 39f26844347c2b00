// The battle engine's services on the sample game: the battle log keeps every line of the run
// and none of an earlier run; fog of war decides what the player sees; battle voices play by
// chance, never headless, never for ships or unseen battles, and never move the game's draws.
#include <string>
#include <vector>

#include "battle/UBattleEngine.h"
#include "control/UGameSim.h"
#include "core/UGlobProcCalendar.h"
#include "core/UGlobVar.h"
#include "database/UModel.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "forces/USubUnit.h"
#include "forces/UUnit.h"
#include "regions/URegionCommon.h"
#include "tests/control/gamefile_fixture.h"
#include "tests/support/RandomScript.h"
#include "tools/USampleGame.h"

namespace {

struct TVoice {
  int32_t Kind;
  std::string Tag;
  bool Even;
};
std::vector<TVoice> Voices;

class BattleEngineTest : public gamefiletest::TSampleModuleTest {
protected:
  void SetUp() override {
    gamefiletest::TSampleModuleTest::SetUp();
    std::string Why;
    ASSERT_TRUE(LoadModuleForGame(std::string(QOR_SOURCE_DIR) + "/data/MXB/", Why)) << Why;
    ASSERT_TRUE(BuildSampleGame(*GameSim, Why)) << Why;
    OldBattleLog = LogFileName(BattleLogChannel);
    SetLogFileName(BattleLogChannel, P("battle.txt"));
    OldBackground = BackgroundHosting;
    BackgroundHosting = false;
    FoWActivated = false;
    Voices.clear();
    PlayBattleVoice = [](int32_t Kind, const std::string& Tag, bool Even) { Voices.push_back({Kind, Tag, Even}); };
    // An element of each kind, with the regions they stand in.
    for (int32_t F = 0; F < GameSim->Factions->Count(); ++F)
      for (const auto& G : GameSim->Factions->Get(F)->Groups)
        for (int32_t U = 0; U < G->Count(); ++U)
          for (int32_t E = 0; E < G->Get(U)->Count(); ++E) {
            TSubUnit* S = G->Get(U)->Get(E);
            TSubUnit*& Slot = S->GetKind() == 0 ? Land : Ship;
            if (!Slot) {
              Slot = S;
              (S->GetKind() == 0 ? LandRegion : ShipRegion) = G->StartSubSpace;
            }
          }
    ASSERT_TRUE(Land && Ship);
  }
  void TearDown() override {
    PlayBattleVoice = nullptr;
    BackgroundHosting = OldBackground;
    FlushChannel(BattleLogChannel);
    SetLogFileName(BattleLogChannel, OldBattleLog);
    gamefiletest::TSampleModuleTest::TearDown();
  }
  // The battle log's lines without their time column.
  std::vector<std::string> BattleLines(const std::string& File = "battle.txt") const {
    FlushChannel(BattleLogChannel);
    std::vector<std::string> R;
    for (const std::string& L : qortest::SplitLines(Read(File))) R.push_back(L.substr(L.find("  ") + 2));
    return R;
  }
  // The presentation's next dice of 100, the generator left where it was.
  static int32_t NextPresentationDice() {
    const uint32_t Seed = PresentationSeed;
    const int32_t D = PresentationDice(100);
    PresentationSeed = Seed;
    return D;
  }

  TSubUnit* Land = nullptr;
  TSubUnit* Ship = nullptr;
  int32_t LandRegion = -1, ShipRegion = -1;
  std::string OldBattleLog;
  bool OldBackground = false;
};

TEST_F(BattleEngineTest, TheBattleLogHoldsThisRunOnly) {
  Write("battle.txt", "an earlier run's line\r\n");
  TBattleEngine Engine(*GameSim);
  Engine.BattleLog({"Battle in", "Amberford"});
  Engine.BattleLog({"Round", 1}, sevWarning);
  EXPECT_FALSE(Engine.LogNotStarted);
  // A later engine of the same run (the next turn's host) appends.
  TBattleEngine Later(*GameSim);
  Later.BattleLog({"Battle in", "Ostmere"});
  EXPECT_EQ(BattleLines(), (std::vector<std::string>{"(Reporting)  Battle in Amberford", "[Warning  ]  Round 1",
                                                     "(Reporting)  Battle in Ostmere"}));
  // Lines written to the channel earlier in the run stay.
  SetLogFileName(BattleLogChannel, P("battle2.txt"));
  Log({"is routed, retreat is automatic"}, sevReport, false, false, BattleLogChannel);
  TBattleEngine Third(*GameSim);
  Third.BattleLog({"Battle in", "Tallwood"});
  EXPECT_EQ(BattleLines("battle2.txt"),
            (std::vector<std::string>{"(Reporting)  is routed, retreat is automatic", "(Reporting)  Battle in Tallwood"}));
}

TEST_F(BattleEngineTest, FogOfWarDecidesWhatIsSeen) {
  TBattleEngine Engine(*GameSim);
  GameSim->RegionCmns->Get(20)->FogState = 1;
  EXPECT_TRUE(Engine.IsBattleVisible(20));  // fog of war off
  FoWActivated = true;
  EXPECT_FALSE(Engine.IsBattleVisible(20));
  GameSim->RegionCmns->Get(21)->FogState = 0;
  EXPECT_TRUE(Engine.IsBattleVisible(21));
  // Not known yet: computed once from the current faction's detection, then kept.
  GameSim->RegionCmns->Get(61)->FogState = -1;
  EXPECT_FALSE(Engine.IsBattleVisible(61));
  EXPECT_EQ(GameSim->RegionCmns->Get(61)->FogState, 1);
  EditorMode = true;
  EXPECT_TRUE(Engine.IsBattleVisible(20));
  EditorMode = false;
  GameSim->CurrentFaction = nullptr;
  EXPECT_FALSE(Engine.IsBattleVisible(21));
}

TEST_F(BattleEngineTest, VoicesPlayByChance) {
  TBattleEngine Engine(*GameSim);
  const uint32_t GameSeed = RandSeed;
  bool Saw30 = false, Saw31 = false;
  for (uint32_t Seed = 1; Seed < 400; ++Seed) {
    PresentationSeed = Seed;
    const int32_t Dice = NextPresentationDice();
    Saw30 = Saw30 || Dice == 30;
    Saw31 = Saw31 || Dice == 31;
    Voices.clear();
    Engine.PlayBattleSound(LandRegion, Land, 3, 30);
    ASSERT_EQ(Voices.size(), Dice <= 30 ? 1u : 0u) << Dice;
    EXPECT_NE(PresentationSeed, Seed);
    if (!Voices.empty()) {
      EXPECT_EQ(Voices[0].Kind, 3);
      EXPECT_EQ(Voices[0].Tag, Land->GetModel()->Sound_FactionTag);
      EXPECT_EQ(Voices[0].Even, Land->GetFaction()->UID % 2 == 0);
    }
    Engine.PlayBattleSound(LandRegion, Land, 3, 0);
    Engine.PlayBattleSound(ShipRegion, Ship, 11, 100);
    EXPECT_EQ(Voices.size(), Dice <= 30 ? 1u : 0u) << "no chance, or a ship";
  }
  EXPECT_TRUE(Saw30 && Saw31);
  EXPECT_EQ(RandSeed, GameSeed);
}

TEST_F(BattleEngineTest, NoVoiceHeadlessOrUnseenAndNoDiceForIt) {
  TBattleEngine Engine(*GameSim);
  PresentationSeed = 7;
  BackgroundHosting = true;
  Engine.PlayBattleSound(LandRegion, Land, 1, 100);
  EXPECT_EQ(PresentationSeed, 7u);
  BackgroundHosting = false;
  FoWActivated = true;
  GameSim->RegionCmns->Get(LandRegion)->FogState = 1;
  Engine.PlayBattleSound(LandRegion, Land, 1, 100);
  Engine.BattleLog({"Battle in the fog"});
  EXPECT_EQ(PresentationSeed, 7u);
  EXPECT_TRUE(Voices.empty());
  EXPECT_EQ(BattleLines(), std::vector<std::string>{"(Reporting)  Battle in the fog"});
}

// The same battle steps in the window and headless: the same game draws, the same log.
TEST_F(BattleEngineTest, WindowAndHeadlessDrawTheSameGameNumbers) {
  struct TRun {
    std::vector<std::pair<int32_t, int32_t>> Draws;
    uint32_t Seed;
    std::vector<std::string> Log;
    size_t Voices;
  };
  auto Fight = [this](bool Headless) {
    BackgroundHosting = Headless;
    Voices.clear();
    Write("battle.txt", "");
    RandSeed = 1861;
    qortest::TRandomScript Script;
    TBattleEngine Engine(*GameSim);
    for (int32_t Round = 0; Round < 40; ++Round) {
      const int32_t Hit = Dice(100);
      Engine.PlayBattleSound(LandRegion, Land, Hit <= 50 ? 1 : 13, 30);
      Engine.BattleLog({"Round", Round, "hit roll", Hit});
    }
    return TRun{Script.Draws, RandSeed, BattleLines(), Voices.size()};
  };
  const TRun Window = Fight(false), Headless = Fight(true);
  EXPECT_EQ(Window.Draws, Headless.Draws);
  EXPECT_EQ(Window.Seed, Headless.Seed);
  EXPECT_EQ(Window.Log, Headless.Log);
  EXPECT_GT(Window.Voices, 0u);
  EXPECT_EQ(Headless.Voices, 0u);
}

}  // namespace
