// How well a faction is stocked in conscripts, war supplies and money against what a faction
// of its size needs: a level from 0 (nothing left) over 3 (about what is needed) to 6 (plenty),
// read from the free stock (what is not yet asked for this turn) over a target built from the
// faction's city levels.
#include <vector>

#include "ai/UAIEngine.h"
#include "ai/UAIHelpers.h"
#include "core/USettings.h"
#include "factions/UFaction.h"
#include "regions/URegionCommon.h"

using namespace aihelp;

namespace {

int32_t CityLevels(const TWorld& W, const TFaction& F) {
  return W.RegionCmns ? W.RegionCmns->GetCityLevelsSum(F.UID, true) : 0;
}

TAssetVector Requested(TFaction& F) {
  std::vector<int32_t> Counts;
  TAssetVector Cost{};
  F.GetRequestedActorsCosts(Counts, Cost);
  return Cost;
}

int32_t Percent(int32_t C, int32_t P) { return RoundInt(static_cast<double>(C) * P / 100.0); }

}  // namespace

int32_t TAIEngine::RatioToLevel(int32_t Amount, int32_t Target) {
  if (Target <= 0) return 6;
  const double X = static_cast<double>(Amount) / Target;
  if (X <= 0) return 0;
  if (X <= 0.3) return 1;
  if (X <= 0.8) return 2;
  if (X <= 1.5) return 3;
  if (X <= 2.25) return 4;
  if (X <= 3.5) return 5;
  return 6;
}

int32_t TAIEngine::GetConscriptLevel(TFaction& F) {
  const int32_t C = CityLevels(World(), F);
  const TAssetVector R = Requested(F);
  int32_t T = Percent(C, 100);
  // A faction without an enemy to fear needs only half the conscripts.
  if (!F.StrongestEnemy) T += Percent(C, -50);
  return RatioToLevel(Clamp32(static_cast<int64_t>(F.GetConscript()) - R[astConscript]), T);
}

int32_t TAIEngine::GetWSULevel(TFaction& F) {
  const int32_t C = CityLevels(World(), F);
  const TAssetVector R = Requested(F);
  const bool Market = rulEconomyMode > 1;
  const int64_t Stock = Market ? F.GetSteel() : F.GetWSU();
  int32_t T = Market ? Percent(C, 100) : Percent(C, 33);
  if (F.IsAtPeace()) T = Percent(T, 50);
  return RatioToLevel(Clamp32(Stock - R[astWSU] - R[astSteel]), T);
}

int32_t TAIEngine::GetMoneyLevel(TFaction& F) {
  const int32_t C = CityLevels(World(), F);
  const TAssetVector R = Requested(F);
  return RatioToLevel(Clamp32(static_cast<int64_t>(F.GetMoney()) - R[astMoney]), Percent(C, 120));
}
