// How well a computer faction is stocked in conscripts, war supplies, money, victory points
// and morale against what a faction of its size needs, on one scale of levels 0..6, and the
// request of one game option that most faction-wide decisions end in.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "ai/UAIEngine.h"
#include "ai/UAIHelpers.h"
#include "control/UGameSim.h"
#include "core/UGlobTypes.h"
#include "core/USettings.h"
#include "factions/UFaction.h"
#include "regions/URegionCommon.h"
#include "regions/UWorld.h"

using namespace aihelp;

namespace {

// The faction record's morale win and lose levels.
constexpr int32_t ilMoraleWin = 21;
constexpr int32_t ilMoraleLose = 22;

// What the faction has already asked for this turn.
TAssetVector RequestedCosts(TFaction& F) {
  std::vector<int32_t> Counts;
  TAssetVector Cost;
  F.GetRequestedActorsCosts(Counts, Cost);
  return Cost;
}

// Works in double and rounds only at the end: 33 percent of 10 is 3.
int32_t Pct(int64_t Value, int32_t Percent) { return RoundInt(static_cast<double>(Value) * Percent / 100.0); }

// One level down while the strongest enemy holds more, one up while it holds less.
int32_t AgainstStrongestEnemy(int32_t Level, int32_t Own, int32_t Enemy) {
  // The step stops at 0 and 6, and equal holdings leave the level as it was.
  if (Own < Enemy && Level > 0) return Level - 1;
  if (Enemy < Own && Level < 6) return Level + 1;
  return Level;
}

}  // namespace

int32_t TAIEngine::RatioToLevel(int32_t A, int32_t T) {
  // No need, as can happen without city levels, counts as fully stocked and keeps the division
  // below from dividing by zero.
  if (T <= 0) return 6;
  const double X = static_cast<double>(A) / T;
  // A stock that requests have used up or overdrawn is level 0. Upper bounds are inclusive: 30
  // against a need of 100 is level 1, 31 is level 2.
  if (X <= 0) return 0;
  if (X <= 0.3) return 1;
  if (X <= 0.8) return 2;
  if (X <= 1.5) return 3;
  if (X <= 2.25) return 4;
  if (X <= 3.5) return 5;
  return 6;
}

int32_t TAIEngine::CityLevels(TFaction& F) {
  const TWorld& W = World();
  return W.RegionCmns ? W.RegionCmns->GetCityLevelsSum(F.UID, true) : 0;
}

int32_t TAIEngine::GetConscriptLevel(TFaction& F) { return GetConscriptLevel(F, CityLevels(F)); }

int32_t TAIEngine::GetConscriptLevel(TFaction& F, int32_t C) {
  const TAssetVector R = RequestedCosts(F);
  int32_t T = Pct(C, 100);
  // Without a strongest enemy half the need is enough: 40 city levels need 20 instead of 40, so 30
  // free conscripts rate 3 rather than 2.
  if (!F.StrongestEnemy) T += Pct(C, -50);
  return RatioToLevel(Clamp32(static_cast<int64_t>(F.GetConscript()) - R[astConscript]), T);
}

int32_t TAIEngine::GetWSULevel(TFaction& F) { return GetWSULevel(F, CityLevels(F)); }

int32_t TAIEngine::GetWSULevel(TFaction& F, int32_t C) {
  const TAssetVector R = RequestedCosts(F);
  // Above economy mode 1 steel is weighed against all city levels, otherwise war supplies against
  // about a third of them; peace then halves either need.
  const int64_t Stock = rulEconomyMode > 1 ? F.GetSteel() : F.GetWSU();
  int32_t T = rulEconomyMode > 1 ? Pct(C, 100) : Pct(C, 33);
  if (F.IsAtPeace()) T = Pct(T, 50);
  return RatioToLevel(Clamp32(Stock - R[astWSU] - R[astSteel]), T);
}

int32_t TAIEngine::GetMoneyLevel(TFaction& F) { return GetMoneyLevel(F, CityLevels(F)); }

int32_t TAIEngine::GetMoneyLevel(TFaction& F, int32_t C) {
  const TAssetVector R = RequestedCosts(F);
  int32_t T = Pct(C, 120);
  if (!F.StrongestEnemy) T += Pct(C, 0);
  return RatioToLevel(Clamp32(static_cast<int64_t>(F.GetMoney()) - R[astMoney]), T);
}

int32_t TAIEngine::GetVPLevel(TFaction& F) {
  const int32_t C = CityLevels(F);
  const TAssetVector R = RequestedCosts(F);
  const int32_t Played = World().TurnNumber - (pGameSim ? pGameSim->StartTurn : 0);
  // Three points per city level plus one for every twenty turns played: 40 city levels after 20
  // turns need 121.
  const int32_t T = Pct(C, 300) + Pct(Played, 5);
  const int32_t Level = RatioToLevel(Clamp32(static_cast<int64_t>(F.GetVP()) - R[astVP]), T);
  return F.StrongestEnemy ? AgainstStrongestEnemy(Level, F.GetVP(), F.StrongestEnemy->GetVP()) : Level;
}

int32_t TAIEngine::MoraleLevelOf(int32_t FreeMorale, int32_t WinLevel, int32_t LoseLevel) {
  const int64_t Margin = std::min<int64_t>(100, static_cast<int64_t>(WinLevel) - LoseLevel);
  const int64_t D = static_cast<int64_t>(FreeMorale) - Margin;
  // Free morale equal to the margin is level 6, and every 12 points short cost one level: win 80
  // and lose 20 give a margin of 60, so free morale 24 rates 3. The floor here is 1, but the enemy
  // comparison in GetMoraleLevel can still step down to 0.
  return std::max(1, Clamp32(static_cast<int64_t>(RoundInt(D / 12.0)) + 6));
}

int32_t TAIEngine::GetMoraleLevel(TFaction& F) {
  const TAssetVector R = RequestedCosts(F);
  const int32_t Level = MoraleLevelOf(Clamp32(static_cast<int64_t>(F.GetMorale()) - R[astMorale]), F.IntLine[ilMoraleWin],
                                      F.IntLine[ilMoraleLose]);
  return F.StrongestEnemy ? AgainstStrongestEnemy(Level, F.GetMorale(), F.StrongestEnemy->GetMorale()) : Level;
}

bool TAIEngine::RequestActor(TFaction& F, int32_t ActorUID) {
  // A refused request records nothing and is reported to the caller as false.
  if (!F.CanRequestActor(ActorUID, "NULL", "NULL")) return false;
  TComplexActor A;
  A.Count = 1;
  A.I3 = World().TurnNumber;
  F.ChangeComplexActorBuilt(ActorUID, A);
  return true;
}
