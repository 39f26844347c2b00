// Fixture of the ability, model, model-cache and unit-definition tests: the shared test base
// (private folder, main log capture, headless reporter, parser reset) with the options these
// loaders read, the program's three lists put back afterwards, and the exit code of a halt.
#pragma once

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <iterator>
#include <string>
#include <utility>

#include "core/UApplication.h"
#include "core/UGlobVar.h"
#include "core/UProfiler.h"
#include "core/USettings.h"
#include "database/UAbiDef.h"
#include "database/UMerchandise.h"
#include "database/UModel.h"
#include "database/UModuleData.h"
#include "database/UUnitDef.h"
#include "tests/support/TestEnv.h"

namespace modeltest {

namespace fs = std::filesystem;

class ModelsFixture : public qortest::TQorTest {
protected:
  void SetUp() override {
    qortest::TQorTest::SetUp();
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
    std::copy(std::begin(AssetMerchandiseUID), std::end(AssetMerchandiseUID), OldBinding);
    Application.SetHaltHandler([this](int32_t Code) { HaltCode = Code; });
  }
  void TearDown() override {
    FreeUnitDefs();
    FreeModels();
    FreeAbiDefs();
    AbiDefs = OldAbi;
    Models = OldModels;
    ListUnitDefs = OldUnits;
    sysCachedModels = OldCached;
    sysErroneousZero = OldZero;
    Language = OldLanguage;
    std::copy(std::begin(OldBinding), std::end(OldBinding), AssetMerchandiseUID);
    qortest::TQorTest::TearDown();
  }

  // Copies a folder into Dir/Sub.
  void CopyFolder(const std::string& From, const std::string& Sub) const {
    fs::create_directories(Dir / Sub);
    fs::copy(From, Dir / Sub, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  }
  // Loads the sample abilities into the global list.
  void LoadSampleAbilities() { ModuleData().SetAbiDefs(std::make_unique<TAbiDefs>(GameData("Abilities"))); }

  // Binds asset tags to merchandise UIDs, as a loaded merchandise list does; every other tag
  // is bound to none.
  static void BindAssets(std::initializer_list<std::pair<int32_t, int32_t>> TagToMerch) {
    std::fill(std::begin(AssetMerchandiseUID), std::end(AssetMerchandiseUID), -1);
    for (const auto& [Tag, Merch] : TagToMerch) AssetMerchandiseUID[Tag] = Merch;
  }

  int32_t HaltCode = -1;

private:
  bool OldCached = true, OldZero = false;
  int32_t OldLanguage = 0;
  TAbiDefs* OldAbi = nullptr;
  TModels* OldModels = nullptr;
  TListUnitDefs* OldUnits = nullptr;
  int32_t OldBinding[AssetTagCount] = {};
};

}  // namespace modeltest
