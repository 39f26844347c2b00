// A game simulation for the game-file tests: the sample module's merchandises, with every
// setting and counter the game file changes put back after the test.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "control/UGameFile.h"
#include "control/UGameSim.h"
#include "factions/UTreatyMatrix.h"
#include "core/UGlobProc.h"
#include "core/UGlobProcCalendar.h"
#include "core/UGlobVar.h"
#include "core/UQorZip.h"
#include "core/USettings.h"
#include "platform/UStringList.h"
#include "tests/support/TestEnv.h"
#include "tools/USampleGame.h"

namespace gamefiletest {

// Every setting, counter and global the game file changes, saved at construction and put
// back at destruction.
class TSavedGameSettings {
public:
  TSavedGameSettings() {
    for (const TOptionEntry& E : USettings::OptionTable())
      FSaved.push_back(E.Target ? USettings::OptionToText(E) : std::string());
    FOldMerch = MerchandisesFolder;
    // The module folders a loaded module leaves behind (the trade areas, the definitions the
    // game simulation reads when it is created).
    for (std::string* F : ModuleFolders()) FOldFolders.push_back(*F);
    FOldPerYear = TurnsPerYear;
    FOldDays = DaysPerTurn;
    FOldUID = cuUID;
    FOldDiplo = NextDiploItemUID;
    FOldLimit = GameFileSizeLimit;
    FOldSeed = RandSeed;
    FOldFolder = CurrentGameFolder;
  }
  ~TSavedGameSettings() {
    const auto& Table = USettings::OptionTable();
    for (size_t I = 0; I < Table.size(); ++I)
      if (Table[I].Target) USettings::OptionFromText(Table[I], FSaved[I]);
    MerchandisesFolder = FOldMerch;
    for (size_t I = 0; I < ModuleFolders().size(); ++I) *ModuleFolders()[I] = FOldFolders[I];
    TurnsPerYear = FOldPerYear;
    DaysPerTurn = FOldDays;
    cuUID = FOldUID;
    NextDiploItemUID = FOldDiplo;
    GameFileSizeLimit = FOldLimit;
    RandSeed = FOldSeed;
    CurrentGameFolder = FOldFolder;
    GlobSupplyModProd = GlobSupplyModCons = 100;
  }
  TSavedGameSettings(const TSavedGameSettings&) = delete;
  TSavedGameSettings& operator=(const TSavedGameSettings&) = delete;

private:
  static std::vector<std::string*> ModuleFolders() {
    return {&GameDataFolder, &EthnicsFolder, &ReligionsFolder, &FacModsFolder, &FacAttribsFolder, &ResearchFolder,
            &RulersFolder, &DiplomacyFolder, &TradeFolder, &AreasFile, &AreasExtInfosFile, &AIFolder,
            &WeathersFolder};
  }
  std::vector<std::string> FSaved, FOldFolders;
  std::string FOldMerch, FOldFolder;
  int32_t FOldPerYear = 0, FOldDays = 0, FOldUID = 0, FOldDiplo = 0;
  uint64_t FOldLimit = 0;
  uint32_t FOldSeed = 0;
};

// The game file's settings for a test: diplomacy on, no zipping, no editor, the stored seed
// and the stored map limits.
inline void PlainGameFileSettings() {
  rulDiplomacyMode = 1;
  UseZip = false;
  EditorMode = false;
  RenewSeed = false;
  LimitMapScn = false;
}

// The text of a whole file.
inline std::string Text(TGameSim& G, TFaction* Faction = nullptr) {
  TStringList L;
  EXPECT_TRUE(G.Serialize(L, Faction));
  return L.Text();
}
inline TStringList Lines(const std::string& S) {
  TStringList L;
  L.SetText(S);
  return L;
}
// Reads S into G; the answer of UnSerialize.
inline bool ReadGame(TGameSim& G, const std::string& S) {
  TStringList L = Lines(S);
  return G.UnSerialize(L);
}

class TGameFileTest : public qortest::TQorTest {
protected:
  void SetUp() override {
    qortest::TQorTest::SetUp();
    FSettings = std::make_unique<TSavedGameSettings>();
    MerchandisesFolder = GameData("Merchandises");
    PlainGameFileSettings();
  }
  void TearDown() override {
    FreeGameSim();
    FSettings.reset();
    qortest::TQorTest::TearDown();
  }

private:
  std::unique_ptr<TSavedGameSettings> FSettings;
};

// A test on the sample module's game: the settings saved and the module freed after it, the
// running game put back.
class TSampleModuleTest : public qortest::TQorTest {
protected:
  void SetUp() override {
    qortest::TQorTest::SetUp();
    Saved = std::make_unique<TSavedGameSettings>();
    OldWorld = GameWorld;
  }
  void TearDown() override {
    FreeModuleForGame();
    Saved.reset();
    GameWorld = OldWorld;
    qortest::TQorTest::TearDown();
  }
  std::unique_ptr<TSavedGameSettings> Saved;
  TWorld* OldWorld = nullptr;
};

}  // namespace gamefiletest
