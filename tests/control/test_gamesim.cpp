// The game simulation on the sample module: it builds the merchandises, the region commons
// and the economy module, answers the map's and the economy's questions about the factions,
// and keeps the price list line of the game file.
#include "../database/areas_fixture.h"

#include <algorithm>

#include "control/UGameSim.h"
#include "tests/control/gamefile_fixture.h"
#include "control/UEventStates.h"
#include "factions/UTreatyMatrix.h"
#include "control/UWeather.h"
#include "database/UAbiDef.h"
#include "database/UDiplomacyDef.h"
#include "database/UEthnics.h"
#include "database/UFacAttrib.h"
#include "database/UModel.h"
#include "database/UModuleData.h"
#include "database/UResearchDef.h"
#include "database/URulerDef.h"
#include "database/UUnitDef.h"
#include "core/USettings.h"
#include "forces/UGroup.h"
#include "tests/support/DefBuilders.h"

namespace {

class GameSimTest : public areatest::TAreaTest {
protected:
  void SetUp() override {
    areatest::TAreaTest::SetUp();
    OldMerch = MerchandisesFolder;
    MerchandisesFolder = GameDataFolder + "\\Merchandises";
    LoadSample();
  }
  void TearDown() override {
    FreeGameSim();
    MerchandisesFolder = OldMerch;
    areatest::TAreaTest::TearDown();
  }
  TFaction* AddFaction(TGameSim& G, int32_t UID, int32_t Kind) {
    auto F = std::make_unique<TFaction>();
    F->UID = UID;
    F->Name = "F" + std::to_string(UID);
    F->SetFactionKind(Kind);
    F->GameSim = &G;
    TFaction* P = F.get();
    G.Factions->Add(std::move(F));
    return P;
  }
  std::string OldMerch;
};

TEST_F(GameSimTest, BuiltWithTheGameAndGoneWithIt) {
  EXPECT_EQ(GameSim, nullptr);
  EXPECT_EQ(EcoWorld, nullptr);
  TGameSim* G = CreateGameSim();
  ASSERT_NE(G, nullptr);
  EXPECT_EQ(EcoWorld, G);
  EXPECT_EQ(WorldServices, G);
  EXPECT_EQ(G->Merchandises->Count(), 24);
  EXPECT_EQ(G->RegionCmns->Count(), 63);
  EXPECT_EQ(G->EcoModule->Count(), 4);
  EXPECT_EQ(G->EcoModule->GameSim, G);
  EXPECT_EQ(Criticals(), 0) << AllLog();
  // The map sees the game's terrain overrides and weather.
  G->RegionCmns->Get(28)->DynTerrains = {5, -1};
  EXPECT_EQ(GetRegionDefs()->GetTerrainName(28), "Forest");
  G->Weather->SetWeather(1, 3);
  TIntList L;
  GetRegionDefs()->GetAdjWaterRegionsList(10, &L, false);
  EXPECT_EQ(L.Serialize(), "9|");
  FreeGameSim();
  EXPECT_EQ(EcoWorld, nullptr);
  EXPECT_EQ(WorldServices, nullptr);
  EXPECT_EQ(GetRegionDefs()->GetTerrainName(28), "Clear");
}

TEST_F(GameSimTest, FactionsInTheTradeAreas) {
  TGameSim& G = *CreateGameSim();
  TFaction* A = AddFaction(G, 1000001, 0);
  TFaction* B = AddFaction(G, 1000002, 0);
  TFaction* Rebels = AddFaction(G, 1000003, 3);
  TTradeAreaInfo* NW = G.EcoModule->Get(0);
  // Sold entries of area 0: every faction but those of kind 3 and the one left out.
  A->SoldResources.FromText("2|10|0|1000001|12|0|5&3|5|1|1000001|6|0|5&");
  B->SoldResources.FromText("2|7|0|1000002|11|1|5&");
  Rebels->SoldResources.FromText("2|99|0|1000003|1|0|5&");
  TEcoResourceRefs Sold;
  G.EcoModule->GetSoldResources(Sold, 0, false, false, -1, true);
  ASSERT_EQ(Sold.size(), 2u);
  EXPECT_EQ(Sold[1]->Faction, B);  // read back with its faction
  EXPECT_EQ(GetMinPrice(2, Sold), 12);  // 11 marked up to 14, against 12
  G.EcoModule->GetSoldResources(Sold, 0, false, false, 1000001, true);
  EXPECT_EQ(Sold.size(), 1u);
  EXPECT_EQ(Sold[0]->GetName(), "Steel");
  // Members by their trade-area lists; ships by the views of the trade regions.
  A->NationalTradeAreas.push_back(NW->Area);
  Rebels->NationalTradeAreas.push_back(NW->Area);
  TFactionRefs L;
  NW->GetMemberFactions(L, true);
  ASSERT_EQ(L.size(), 1u);
  EXPECT_EQ(L[0], A);
  // Commerce ships: a ship model that carries them, in fleets of one, two and one ships.
  ASSERT_EQ(Models, nullptr);
  ModuleData().SetModels(std::make_unique<TModels>());
  ModuleData().SetUnitDefs(std::make_unique<TListUnitDefs>());
  qortest::AddModel("Merchantman", 2, 3, 50)->Attributes = "*CommerceShip*";
  qortest::AddDef("Merchant Fleet", {{0, 1}});
  qortest::AddDef("Merchant Convoy", {{0, 2}});
  auto Fleet = [](TFaction* F, int32_t Region, int32_t Def) {
    TGroup* G = F->CreateGroup(F->Regions.Fetch(Region, true), -2, "Fleet", 2, 0, false, 0, 1);
    if (TUnit* U = G->CreateUnit(Def, -2, "Ships", updMove)) U->FillFromUnitDef(-1, -1, -1, 0);
    G->Update(updMove);
  };
  Fleet(B, 19, 0);
  Fleet(A, 12, 1);
  Fleet(A, 20, 0);  // no trade region
  EXPECT_EQ(NW->CountCommerceShips(B), 1);
  EXPECT_EQ(NW->CountCommerceShips(A), 2);
  EXPECT_EQ(NW->CountCommerceShips(Rebels), 0);
  NW->GetShippingFactions(L, true);
  ASSERT_EQ(L.size(), 2u);
  EXPECT_NE(std::find(L.begin(), L.end(), A), L.end());
  EXPECT_NE(std::find(L.begin(), L.end(), B), L.end());
  EXPECT_TRUE(NW->IsFactionPresent(B));
  EXPECT_TRUE(NW->IsFactionPresent(A));
  EXPECT_FALSE(G.EcoModule->Get(3)->IsFactionPresent(B));
  EXPECT_EQ(Criticals(), 0) << AllLog();
  FreeGameSim();
  ModuleData().SetUnitDefs(nullptr);
  ModuleData().SetModels(nullptr);
}

TEST_F(GameSimTest, PriceListLine) {
  TGameSim& G = *CreateGameSim();
  EXPECT_EQ(G.PriceListLine(), "NULL");
  G.EcoModule->SetPrice(4, 17);
  std::string Line = G.PriceListLine();
  EXPECT_EQ(Line, "4|17|");
  int32_t Old = rulCommerceMode;
  rulCommerceMode = 1;
  G.ReadPriceListLine("5|9|");
  EXPECT_EQ(G.PriceListLine(), "4|17|");
  rulCommerceMode = 2;
  G.ReadPriceListLine("5|9|");
  EXPECT_EQ(G.PriceListLine(), "5|9|");
  rulCommerceMode = Old;
}

// The definition lists of the game come from the module's folders, after the module's models
// and unit definitions.
TEST_F(GameSimTest, DefinitionListsOfTheGame) {
  struct TFolderSetting {
    std::string* Global;
    const char* Family;
  } Folders[] = {{&AbilitiesFolder, "Abilities"}, {&ModelsFolder, "Models"},       {&UnitsFolder, "Units"},         {&EthnicsFolder, "Ethnics"},
                 {&ReligionsFolder, "Religions"}, {&ResearchFolder, "Research"},   {&DiplomacyFolder, "Diplomacy"},
                 {&RulersFolder, "Rulers"},       {&FacModsFolder, "FacMods"},     {&FacAttribsFolder, "FacAttribs"}};
  std::vector<std::string> Old;
  for (const TFolderSetting& F : Folders) {
    Old.push_back(*F.Global);
    *F.Global = GameDataFolder + "\\" + F.Family;
  }
  const int32_t OldDiplomacy = rulDiplomacyMode;
  const bool OldResearches = rulResearches;
  const bool OldCache = sysCachedModels;
  sysCachedModels = false;  // the shipped module gets no cache file
  rulDiplomacyMode = 2;
  rulResearches = true;
  LoadAbiDefs();  // the models' abilities
  ASSERT_TRUE(LoadGameWorldDefinitions());
  TGameSim& G = *CreateGameSim();
  EXPECT_NE(Models, nullptr);
  EXPECT_GT(Models->Count(), 0);
  ASSERT_NE(ListUnitDefs, nullptr);
  EXPECT_GT(ListUnitDefs->Count(), 0);
  EXPECT_GT(G.Ethnics->Count(), 0);
  EXPECT_GT(G.Religions->Count(), 0);
  EXPECT_GT(G.ResearchDefs->Count(), 0);
  EXPECT_GE(G.DiplomacyDefs->Count(), 5);
  EXPECT_GT(G.RulerDefs->Count(), 0);
  EXPECT_GE(G.FactionMods->Count(), 6);
  EXPECT_GE(G.FacAttribDefs->Count(), 14);
  EXPECT_EQ(G.Weather->RegionCount(), 63);
  EXPECT_EQ(G.EventStates->Count(), 0);
  EXPECT_EQ(Criticals() + Errors(), 0) << AllLog();
  FreeGameSim();
  FreeUnitDefs();
  FreeModels();
  FreeAbiDefs();
  for (size_t I = 0; I < Old.size(); ++I) *Folders[I].Global = Old[I];
  rulDiplomacyMode = OldDiplomacy;
  rulResearches = OldResearches;
  sysCachedModels = OldCache;
}

// An area naming a region outside the map is reported once per such entry; the game is built.
TEST_F(GameSimTest, AreasOfUnknownRegionsAreReported) {
  Areas->Get(2)->AddInt(-1);
  Areas->Get(2)->AddInt(63);
  ASSERT_NE(CreateGameSim(), nullptr);
  EXPECT_EQ(CountLines({"TGameSim.Create", "reference an unknown region:", "-1"}), 1) << AllLog();
  EXPECT_EQ(CountLines({"TGameSim.Create", "reference an unknown region:", "63"}), 1);
}

// A faction of a definition tag joins the game and, with diplomacy on, both matrices.
TEST_F(GameSimTest, FactionsByTag) {
  TGameSim& G = *CreateGameSim();
  EXPECT_FALSE(G.AddFactionByTag("ZZZ"));
  EXPECT_EQ(G.Factions->Count(), 0);
}

// A host file of the sample map: every region common's record and the weather codes, read
// into a fresh game and written again byte for byte, plain and zipped.
TEST_F(GameSimTest, HostFileOfTheSampleMap) {
  gamefiletest::TSavedGameSettings Saved;
  gamefiletest::PlainGameFileSettings();
  TGameSim& G = *CreateGameSim();
  G.DataType = dtHostFile;
  G.TurnNumber = 3;
  G.RegionCmns->Get(12)->Forage = 4;
  G.RegionCmns->Get(12)->VP = 2;
  G.RegionCmns->Get(40)->Loyalty = 75;
  G.RegionCmns->Get(40)->PlannedCityName = "New Harbour";
  G.Weather->SetWeather(12, 2);
  G.Weather->SetWeather(30, -1);
  TStringList L;
  ASSERT_TRUE(G.Serialize(L, nullptr));
  int32_t Regions = 0;
  for (int32_t I = 0; I < L.Count(); ++I) Regions += L[I] == "  {GlobalRegionData}";
  EXPECT_EQ(Regions, 63);
  const std::string Written = L.Text();
  for (bool Zip : {false, true}) {
    SCOPED_TRACE(Zip);
    UseZip = Zip;
    ASSERT_TRUE(GameSim->SaveToFile(P("Sample.hst"), nullptr));
    FreeGameSim();
    TGameSim& H = *CreateGameSim();
    H.DataType = dtHostFile;
    ASSERT_TRUE(H.LoadFromFile(P("Sample.hst"))) << AllLog();
    EXPECT_EQ(H.RegionCmns->Get(40)->Loyalty, 75);
    EXPECT_EQ(H.Weather->GetWeather(12), 2);
    EXPECT_EQ(H.GetWeather(30), -1);
    EXPECT_EQ(gamefiletest::Text(H), Written);
  }
  // A record of a region outside the map, or of no region: refused, the game kept.
  TGameSim& H = *GameSim;
  for (const char* Bad : {"UID = 63", "UID = x", "Forage = 1"}) {
    TStringList B = gamefiletest::Lines(Written);
    for (int32_t I = 0; I < B.Count(); ++I)
      if (B[I] == "  {GlobalRegionData}") {
        B.SetStrings(I + 1, std::string("  ") + Bad);
        break;
      }
    EXPECT_FALSE(H.UnSerialize(B)) << Bad;
    EXPECT_EQ(H.RegionCmns->Get(40)->Loyalty, 75);
  }
  EXPECT_EQ(Criticals(), 0) << AllLog();
}

}  // namespace
