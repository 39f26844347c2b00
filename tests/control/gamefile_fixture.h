// A game simulation for the game-file tests: the sample module's merchandises, with every
// setting and counter the game file changes put back after the test.
#pragma once

#include <string>
#include <vector>

#include "control/UGameFile.h"
#include "control/UGameSim.h"
#include "control/UTreatyMatrix.h"
#include "core/UGlobProc.h"
#include "core/UGlobProcCalendar.h"
#include "core/UGlobVar.h"
#include "core/UQorZip.h"
#include "core/USettings.h"
#include "platform/UStringList.h"
#include "tests/support/TestEnv.h"

namespace gamefiletest {

class TGameFileTest : public qortest::TQorTest {
protected:
  void SetUp() override {
    qortest::TQorTest::SetUp();
    for (const TOptionEntry& E : USettings::OptionTable())
      FSaved.push_back(E.Target ? USettings::OptionToText(E) : std::string());
    FOldMerch = MerchandisesFolder;
    FOldPerYear = TurnsPerYear;
    FOldDays = DaysPerTurn;
    FOldUID = cuUID;
    FOldDiplo = NextDiploItemUID;
    FOldLimit = GameFileSizeLimit;
    FOldSeed = RandSeed;
    MerchandisesFolder = GameData("Merchandises");
    rulDiplomacyMode = 1;
    UseZip = false;
    EditorMode = false;
    RenewSeed = false;
    LimitMapScn = false;
  }
  void TearDown() override {
    FreeGameSim();
    const auto& Table = USettings::OptionTable();
    for (size_t I = 0; I < Table.size(); ++I)
      if (Table[I].Target) USettings::OptionFromText(Table[I], FSaved[I]);
    MerchandisesFolder = FOldMerch;
    TurnsPerYear = FOldPerYear;
    DaysPerTurn = FOldDays;
    cuUID = FOldUID;
    NextDiploItemUID = FOldDiplo;
    GameFileSizeLimit = FOldLimit;
    RandSeed = FOldSeed;
    GlobSupplyModProd = GlobSupplyModCons = 100;
    qortest::TQorTest::TearDown();
  }

  // The text of a whole file.
  static std::string Text(TGameSim& G, TFaction* Faction = nullptr) {
    TStringList L;
    EXPECT_TRUE(G.Serialize(L, Faction));
    return L.Text();
  }
  static TStringList Lines(const std::string& S) {
    TStringList L;
    L.SetText(S);
    return L;
  }
  // Reads S into G; the answer of UnSerialize.
  static bool ReadGame(TGameSim& G, const std::string& S) {
    TStringList L = Lines(S);
    return G.UnSerialize(L);
  }

private:
  std::vector<std::string> FSaved;
  std::string FOldMerch;
  int32_t FOldPerYear = 0, FOldDays = 0, FOldUID = 0, FOldDiplo = 0;
  uint64_t FOldLimit = 0;
  uint32_t FOldSeed = 0;
};

}  // namespace gamefiletest
