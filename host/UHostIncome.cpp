// The income of a hosted turn, under one of the two economy modes: what the structures of the
// regions produce as money, war supply and conscripts (mode 1), or each faction's intrinsic
// production of merchandises (mode 2).
#include <exception>
#include <string>

#include "core/UGlobTypes.h"
#include "core/UKeyedLists.h"
#include "core/USettings.h"
#include "factions/UFaction.h"
#include "host/UHost.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "regions/UWorld.h"

namespace {
constexpr int32_t RegionAssetsMode = 1, IntrinsicMode = 2;
}  // namespace

bool THost::CheckExternalAssetsGeneration() {
  if (rulEconomyMode != RegionAssetsMode) return true;
  try {
    HostLog({"Starting CheckExternalAssetsGeneration"});
    TRegionCmns* Cmns = Game.World().RegionCmns.get();
    for (int32_t R = 0; Cmns && R < Cmns->Count(); ++R) {
      TFaction* F = Cmns->GetStrucOwner(R);
      if (!F) continue;
      // A region the owner has no view of credits nothing: no view is made for it.
      TRegion* View = F->Regions.Fetch(R, false);
      if (!View) continue;
      TAssetVector A{};
      View->GetAssetsProduction(A);
      F->SetMoney(F->GetMoney() + A[astMoney]);
      F->SetWSU(F->GetWSU() + A[astWSU]);
      F->SetConscript(F->GetConscript() + A[astConscript]);
    }
    HostLog({"Ending CheckExternalAssetsGeneration"});
    return true;
  } catch (const std::exception& E) {
    Log({"THost.CheckExternalAssetsGeneration", "Exception caught:", E.what()}, sevError);
    return false;
  }
}

bool THost::CheckIntrinsicProduction() {
  if (rulEconomyMode != IntrinsicMode) return true;
  try {
    HostLog({"Starting CheckIntrinsicProduction"});
    TWorld& W = Game.World();
    TDoubleList List;
    for (int32_t I = 0; W.Factions && I < W.Factions->Count(); ++I) {
      TFaction* F = W.Factions->Get(I);
      F->GetIntrinsicProds(List);
      for (int32_t K = 0; K < List.Count(); ++K) F->ChangeResource(List.Keys.GetInt(K), List.IntValues.GetInt(K));
    }
    HostLog({"Ending CheckIntrinsicProduction"});
    return true;
  } catch (const std::exception& E) {
    Log({"THost.CheckIntrinsicProduction", "Exception caught:", E.what()}, sevError);
    return false;
  }
}
