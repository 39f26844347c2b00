#include "control/UGameSim.h"

#include <algorithm>

#include "core/UApplication.h"
#include "core/UGlobVar.h"
#include "core/USettings.h"
#include "database/UMap.h"

std::unique_ptr<TGameSim> GameSim;

TGameSim::TGameSim(const std::string& MerchFolder) {
  Merchandises = std::make_unique<TMerchandises>(MerchFolder);
  if (RegionDefs) RegionCmns = std::make_unique<TRegionCmns>(*RegionDefs, this);
  EcoModule = std::make_unique<TEcoModule>(this);
}

TGameSim::TGameSim() : TGameSim(MerchandisesFolder) {}

TGameSim::~TGameSim() {
  if (EcoWorld == this) EcoWorld = nullptr;
  if (WorldServices == this) WorldServices = nullptr;
}

std::string TGameSim::PriceListLine() const { return EcoModule->PriceListToText(); }

void TGameSim::ReadPriceListLine(const std::string& S) {
  if (rulCommerceMode == 2) EcoModule->PriceListFromText(S);
}

TMerchandises* TGameSim::GetFactionMerchandises(const TFaction* F) const {
  return F && F->GameSim ? F->GameSim->Merchandises.get() : nullptr;
}

void TGameSim::GetSoldResList(TFaction* F, TEcoResourceRefs& List, int32_t AreaUID, bool Trim,
                              bool Clear, bool Extra) {
  if (F) F->GetSoldResList(List, AreaUID, Trim, Clear, Extra);
}

void TGameSim::GetCommerceShipFactions(int32_t RegionUID, TFactionRefs& List, bool Clear) {
  if (Clear) List.clear();
  // Every stack with a commerce ship, as any faction sees the region: its owner, once.
  for (int32_t I = 0; I < Factions->Count(); ++I) {
    const TRegion* View = Factions->Get(I)->Regions.Fetch(RegionUID, false);
    if (!View) continue;
    for (const TStackView& S : View->Stacks) {
      bool Ship = false;
      for (const std::string& A : S.UnitAttributes) Ship = Ship || A.find("*CommerceShip*") != std::string::npos;
      if (!Ship) continue;
      TFaction* Owner = Factions->GetFactionByUID(S.FactionUID, false);
      if (Owner && std::find(List.begin(), List.end(), Owner) == List.end()) List.push_back(Owner);
    }
  }
}

int32_t TGameSim::GetCommerceShipsNb(TFaction* F, int32_t RegionUID) {
  const TRegion* View = F ? F->Regions.Fetch(RegionUID, false) : nullptr;
  return View ? View->GetCommerceShipsNb(false) : 0;
}

const std::vector<int32_t>& TGameSim::TerrainOverrides(int32_t RegionUID) const {
  if (!RegionCmns || RegionUID < 0 || RegionUID >= RegionCmns->Count()) return FNoOverrides;
  return RegionCmns->Get(RegionUID)->DynTerrains;
}

TGameSim* CreateGameSim() {
  FreeGameSim();
  GameSim = std::make_unique<TGameSim>();
  GameWorld = GameSim.get();
  Application.AddProgramEndStep(GameSimEndLevel, &FreeGameSim);
  EcoWorld = GameSim.get();
  WorldServices = GameSim.get();
  return GameSim.get();
}

void FreeGameSim() {
  EcoWorld = nullptr;
  WorldServices = nullptr;
  GameWorld = nullptr;
  GameSim.reset();
}
