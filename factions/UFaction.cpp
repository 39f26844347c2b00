#include "factions/UFaction.h"

#include <algorithm>

#include "database/UFactionDef.h"

TFaction::TFaction(TGameSim* AGameSim, const TFactionDef& Def) : GameSim(AGameSim) {
  UID = Def.UID;
  Name = Def.Name;
  Attributes = {Def.Kind};
}

void TFaction::GetSoldResList(TEcoResourceRefs& List, int32_t AreaUID, bool Trim, bool Clear,
                              bool Extra) {
  if (Clear) List.clear();
  for (int32_t I = 0; I < SoldResources.Count();) {
    TEcoResourceInfos* E = SoldResources.Get(I);
    if (E->AreaUID != AreaUID) {
      ++I;
      continue;
    }
    if (Trim) {
      E->Amount = std::min(E->Amount, Stocks.GetValue(E->MerchUID));
      if (E->Amount <= 0) {
        SoldResources.Delete(I);
        continue;
      }
    }
    List.push_back(E);
    ++I;
  }
}

bool TFaction::HoldsTradeArea(const TArea* Area) const {
  return std::find(NationalTradeAreas.begin(), NationalTradeAreas.end(), Area) !=
             NationalTradeAreas.end() ||
         std::find(AdjacentTradeAreas.begin(), AdjacentTradeAreas.end(), Area) !=
             AdjacentTradeAreas.end();
}

TFaction* TFactions::GetFactionByUID(int32_t UID, bool Report) const {
  for (const auto& F : *this)
    if (F->UID == UID) return F.get();
  if (Report)
    Log({"TFactions.GetFactionByUID", "The faction of UID", UID, "was not found"}, sevCritical, true,
        false, 0);
  return nullptr;
}
