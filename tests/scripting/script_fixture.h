// The script tests' base: the folders a run reads (Events, Includes) and writes (the
// script-report folder) inside the test's folder, the settings a run reads put back after the
// test, and two worlds to run on: an empty game simulation without module, and the sample
// module's shipped sample game.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "control/UEventStates.h"
#include "control/UGameSim.h"
#include "core/UFileParser.h"
#include "core/UGlobVar.h"
#include "core/USettings.h"
#include "factions/UFaction.h"
#include "scripting/UScriptEngine.h"
#include "tests/control/gamefile_fixture.h"
#include "tools/USampleGame.h"

namespace scripttest {

const std::string Module = std::string(QOR_SOURCE_DIR) + "/data/MXB/";
const std::string ShippedGame = Module + "Saves/MXB_Sample.hst";

class TScriptTest : public qortest::TQorTest {
protected:
  void SetUp() override {
    qortest::TQorTest::SetUp();
    Saved = std::make_unique<gamefiletest::TSavedGameSettings>();
    OldWorld = GameWorld;
    OldFolders = {EventsFolder, IncludesFolder, ReportFolder, ExtScript, ScriptForceTurn};
    OldLanguage = Language;
    OldMaker = MakeScriptEngine;
    OldBudget = ScriptStepBudget;
    EventsFolder = P("Events");
    IncludesFolder = P("Includes");
    ReportFolder = P("Reports");
    ExtScript = "sct";
    ScriptForceTurn.clear();
    Language = 0;
    std::filesystem::create_directories(Dir / "Events");
    std::filesystem::create_directories(Dir / "Includes");
    std::filesystem::create_directories(Dir / "Reports");
  }
  void TearDown() override {
    Engine.reset();
    Empty.reset();
    FreeModuleForGame();
    EventsFolder = OldFolders[0];
    IncludesFolder = OldFolders[1];
    ReportFolder = OldFolders[2];
    ExtScript = OldFolders[3];
    ScriptForceTurn = OldFolders[4];
    Language = OldLanguage;
    MakeScriptEngine = OldMaker;
    ScriptStepBudget = OldBudget;
    TFileParser::AliasBlanksAllowed = true;
    Saved.reset();
    GameWorld = OldWorld;
    qortest::TQorTest::TearDown();
  }

  // A game simulation without map and factions (the sample module's merchandises); the
  // engine on it.
  TScriptEngine& EmptyWorld() {
    Engine.reset();
    Empty = std::make_unique<TGameSim>(GameData("Merchandises"));
    Engine = std::make_unique<TScriptEngine>(Empty.get());
    return *Engine;
  }

  // The sample module loaded with its aliases and the shipped sample game read; the game's
  // own engine (made through the program's maker).
  TGameSim& SampleGame() {
    MakeScriptEngine = &TScriptEngine::Make;
    std::string Why;
    EXPECT_TRUE(LoadModuleForGame(Module, Why)) << Why;
    TFileParser::MakeAliases(Module + "Aliases", TFileParser::AliasIndicator);
    EXPECT_TRUE(GameSim->LoadFromFile(ShippedGame)) << AllLog();
    return *GameSim;
  }
  static TScriptEngine& EngineOf(TGameSim& G) { return *static_cast<TScriptEngine*>(G.ScriptEngine.get()); }

  // Script := Lines; then a run reporting to "ScriptReport.txt".
  static int32_t Run(TScriptEngine& E, const std::vector<std::string>& Lines,
                     const std::string& ReportName = "ScriptReport.txt") {
    E.Script.Clear();
    for (const std::string& L : Lines) E.Script.Add(L);
    return E.Parse(ReportName);
  }
  // The report lines of the last run, framing included.
  static std::vector<std::string> ReportOf(const TScriptEngine& E) { return E.Report.Lines(); }
  // Report lines holding Text.
  static int32_t CountIn(const TScriptEngine& E, const std::string& Text) {
    int32_t N = 0;
    for (int32_t I = 0; I < E.Report.Count(); ++I) N += E.Report[I].find(Text) != std::string::npos ? 1 : 0;
    return N;
  }
  std::string ReportFile(const std::string& Name = "ScriptReport.txt") const { return Read("Reports/" + Name); }

  std::unique_ptr<gamefiletest::TSavedGameSettings> Saved;
  std::unique_ptr<TGameSim> Empty;
  std::unique_ptr<TScriptEngine> Engine;

private:
  TWorld* OldWorld = nullptr;
  std::vector<std::string> OldFolders;
  int32_t OldLanguage = 0;
  TScriptEngineMaker OldMaker = nullptr;
  int64_t OldBudget = 0;
};

}  // namespace scripttest
