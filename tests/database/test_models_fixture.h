// Shared fixture of the ability, model, model-cache and unit-definition tests: a private
// temporary folder, the main log redirected into it, critical reports that only ask the
// application to end, and the program's lists and options restored afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/UApplication.h"
#include "core/UFileParser.h"
#include "core/UProfiler.h"
#include "core/USettings.h"
#include "database/UAbiDef.h"
#include "database/UModel.h"
#include "database/UUnitDef.h"
#include "platform/UStringList.h"

namespace modeltest {

namespace fs = std::filesystem;

class ModelsFixture : public ::testing::Test {
protected:
  void SetUp() override {
    std::string Tmpl = (fs::temp_directory_path() / "qor_models_XXXXXX").string();
    std::vector<char> Buf(Tmpl.begin(), Tmpl.end());
    Buf.push_back('\0');
    ASSERT_NE(::mkdtemp(Buf.data()), nullptr);
    Dir = Buf.data();
    OldLog = LogFileName(0);
    SetLogFileName(0, (Dir / "log0.txt").string());
    OldTerminate = TerminateOnCritical;
    OldDebugLevel = DebugLevel;
    // A fresh error count: the stalling question of earlier tests' errors must not end this one.
    ResetReporterState();
    TerminateOnCritical = true;
    DebugLevel = 3;
    OldFullDebug = FullDebug;
    FullDebug = false;
    OldCached = sysCachedModels;
    OldZero = sysErroneousZero;
    OldLanguage = Language;
    Language = 0;
    OldAbi = AbiDefs;
    OldModels = Models;
    OldUnits = ListUnitDefs;
    AbiDefs = nullptr;
    Models = nullptr;
    ListUnitDefs = nullptr;
    Application.Reset();
    Application.SetHaltHandler([this](int32_t Code) { HaltCode = Code; });
    ResetParser();
  }
  void TearDown() override {
    FreeUnitDefs();
    FreeModels();
    FreeAbiDefs();
    AbiDefs = OldAbi;
    Models = OldModels;
    ListUnitDefs = OldUnits;
    FlushChannel(0);
    SetLogFileName(0, OldLog);
    ResetReporterState();
    TerminateOnCritical = OldTerminate;
    DebugLevel = OldDebugLevel;
    FullDebug = OldFullDebug;
    sysCachedModels = OldCached;
    sysErroneousZero = OldZero;
    Language = OldLanguage;
    Application.Reset();
    ResetParser();
    std::error_code Ec;
    fs::remove_all(Dir, Ec);
  }
  static void ResetParser() {
    TFileParser::ForceReload = false;
    TFileParser::ClearAliases();
    TStringList Dummy;
    TFileParser::ReadRecord(TFileParser::GetLines(), "", "", 0, &Dummy, true);
    TFileParser::GetLines().Clear();
  }
  // Writes Dir/Sub/Name with the bytes of Body.
  void Write(const std::string& Sub, const std::string& Name, const std::string& Body) {
    fs::path P = Dir / Sub / Name;
    fs::create_directories(P.parent_path());
    std::ofstream F(P, std::ios::binary | std::ios::trunc);
    F << Body;
  }
  std::string Folder(const std::string& Sub) const { return (Dir / Sub).string(); }
  static std::string Sample(const std::string& Family) {
    return std::string(QOR_SOURCE_DIR) + "/data/MXB/GameData/" + Family;
  }
  static std::string Fixture(const std::string& Sub) {
    return std::string(QOR_FIXTURES) + "/" + Sub;
  }
  // Copies a folder of the sample module or of the fixtures into Dir/Sub.
  void CopyFolder(const std::string& From, const std::string& Sub) {
    fs::create_directories(Dir / Sub);
    fs::copy(From, Dir / Sub, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  }
  std::string LogText() {
    FlushChannel(0);
    std::ifstream F(Dir / "log0.txt", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(F), std::istreambuf_iterator<char>());
  }
  int32_t CountInLog(const std::string& Needle) {
    std::string L = LogText();
    int32_t N = 0;
    for (size_t P = L.find(Needle); P != std::string::npos; P = L.find(Needle, P + 1)) ++N;
    return N;
  }
  bool LogHas(const std::string& Needle) { return CountInLog(Needle) > 0; }
  // Empties the log file, so that a test can look at what one step wrote.
  void ClearLog() {
    FlushChannel(0);
    std::ofstream F(Dir / "log0.txt", std::ios::binary | std::ios::trunc);
  }
  // Loads the sample abilities into the global list.
  void LoadSampleAbilities() { AbiDefs = new TAbiDefs(Sample("Abilities")); }

  fs::path Dir;
  std::string OldLog;
  bool OldTerminate = false, OldFullDebug = false, OldCached = true, OldZero = false;
  int32_t OldDebugLevel = 3, OldLanguage = 0;
  TAbiDefs* OldAbi = nullptr;
  TModels* OldModels = nullptr;
  TListUnitDefs* OldUnits = nullptr;
  int32_t HaltCode = -1;
};

}  // namespace modeltest
