// The economy module: the world's markets. The trade areas (an area with its ordered trade
// regions, the first being the main trade region) read from "TradeAreas.ini", the current
// price of every merchandise and the price coefficients of the market phase; and the
// conversions between the resource vector and lists keyed by merchandise.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/UGlobClasses.h"
#include "core/UGlobTypes.h"
#include "core/UKeyedLists.h"
#include "database/UArea.h"
#include "database/UEcoResources.h"
#include "database/UEcoWorldLink.h"
#include "platform/UObjectList.h"

class TEcoModule;
class TRegionDefs;

class TTradeAreaInfo : public TObject {
public:
  explicit TTradeAreaInfo(TEcoModule* AOwner) : Owner(AOwner) {}

  TEcoModule* Owner = nullptr;
  std::string Name;
  int32_t AreaUID = -1;
  TArea* Area = nullptr;
  TIntList Regions;  // the trade regions; the first is the main one
  TAreaRefs AdjacentAreas;

  // The factions with commerce ships in the trade regions, once each.
  void GetShippingFactions(TFactionRefs& List, bool Clear) const;
  // The factions (not of kind 3) whose trade-area lists hold this area.
  void GetMemberFactions(TFactionRefs& List, bool Clear) const;
  int32_t CountCommerceShips(TFaction* Faction) const;
  bool IsFactionPresent(TFaction* Faction) const;
};

class TEcoModule : public TObjectList<TTradeAreaInfo> {
public:
  // Reads the trade areas of the trade folder's "TradeAreas.ini" (none when it is missing)
  // over the global areas and map.
  explicit TEcoModule(TEcoWorld* AGameSim);
  // The map outlives the module (the game simulation is freed before the definitions): the
  // regions of the map it linked let go of the trade areas freed here.
  ~TEcoModule() override;

  TEcoWorld* GameSim = nullptr;
  TDoubleList Prices;       // merchandise UID -> current unit price
  TDoubleList PriceCoeffs;  // merchandise UID -> coefficient in percent
  TIntList TradeAreaUIDs;

  // Out of range: critical report and the first trade area (nil when none).
  TTradeAreaInfo* Get(int32_t Index) const;
  TTradeAreaInfo* GetTradeAreaByRegion(int32_t RegionUID) const;
  TTradeAreaInfo* GetTradeAreaByAreaUID(int32_t AreaUID) const;
  int32_t GetPrice(int32_t MerchUID) const;
  void SetPrice(int32_t MerchUID, int32_t Price);
  std::string PriceListToText() const { return Prices.Serialize(); }
  void PriceListFromText(const std::string& S) { Prices.UnSerialize(S, true); }
  void GetSoldResources(TEcoResourceRefs& List, int32_t AreaUID, bool Trim, bool Extra,
                        int32_t ExcludedFactionUID, bool Clear) const;
  void ResetPriceCoeffs();
  void AlterPriceCoeffs(const TEcoResources& Demand, const TEcoResources& Supply);
  void ApplyPriceCoeffs();

private:
  // The map whose regions point at this module's trade areas; nil when none was linked.
  TRegionDefs* FLinkedMap = nullptr;
  void LoadTradeAreas(const std::string& FileName);
  TMerchandises* Merchandises() const;
};

// Vector and merchandise list: slots 0 to 14 and 18 to 22 only.
void AssetsToMerchList(const TAssetVector& Assets, TDoubleList& List, bool Clear);
void MerchListToAssets(const TDoubleList& List, TAssetVector& Assets);
bool CoversAssets(const TDoubleList& List, const TAssetVector& Assets);
void AddAssetsIfCovered(TDoubleList& List, const TAssetVector& Assets);
// Takes Assets off a budget when CoversAssets holds (days left out); a merchandise whose
// budget falls below 1 leaves it, the inflation, victory points and foreign entry aside.
void SpendFromBudget(TDoubleList& Budget, const TAssetVector& Assets);
