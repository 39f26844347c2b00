#include "regions/URegionCommon.h"

#include "database/UMap.h"

TRegionCmns::TRegionCmns(const TMap& Map) {
  SetCapacity(Map.Count());
  for (int32_t I = 0; I < Map.Count(); ++I) {
    auto C = std::make_unique<TRegionCmn>(I);
    C->Name = Map.TObjectList<TRegionDef>::Get(I)->Name;
    Add(std::move(C));
  }
}
