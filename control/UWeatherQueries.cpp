// What a region's weather means to the rest of the game: its terrain's values under it, the
// growth seasons by hemisphere, and the weather particles over the map.
#include <algorithm>

#include "control/UWeather.h"
#include "core/UGlobProcCalendar.h"
#include "core/UParticleEngine.h"
#include "core/UProfiler.h"
#include "core/USettings.h"
#include "core/USharedRecords.h"
#include "database/UArea.h"
#include "database/UMap.h"
#include "database/URegionDef.h"
#include "database/UTerrainDef.h"

namespace {

// The cold window of the turns per year that have one, for r = turn mod turns per year: the
// early part is r in 0 .. EarlyEnd, the late part r from LateStart on.
struct TColdWindow {
  int32_t PerYear, EarlyEnd, LateStart;
};
constexpr TColdWindow ColdWindows[] = {{4, 0, 3}, {12, 2, 9}, {24, 5, 19}, {48, 11, 31}};

int32_t GamePerYear() { return TurnsPerYear > 0 ? TurnsPerYear : 12; }

const TColdWindow* ColdWindowOf(int32_t PerYear) {
  for (const TColdWindow& W : ColdWindows)
    if (W.PerYear == PerYear) return &W;
  return nullptr;
}

// Weather particles: all of definition 0 on display layer 15, at most 40 held at once, and
// re-tagged with the weather under them every 15th frame.
constexpr int32_t ParticleDefinition = 0;
constexpr int32_t ParticleLayer = 15;
constexpr int32_t MostParticles = 40;
constexpr int32_t RetagFrames = 15;

}  // namespace

int32_t TWeather::GetTerrainHarshness(int32_t Terrain, int32_t Code) const {
  const TTerrainDef* T = TerrainDefs ? TerrainDefs->Get(Terrain) : nullptr;
  return T ? T->GetHarshness(Code) : 0;
}

int32_t TWeather::GetTerrainFatigueLevel(int32_t Terrain, int32_t Code) const {
  const TTerrainDef* T = TerrainDefs ? TerrainDefs->Get(Terrain) : nullptr;
  return T ? T->GetFatigueLevel(Code) : 0;
}

int32_t TWeather::GetHarshness(int32_t Region) const {
  const int32_t Code = GetWeather(Region);
  return GetTerrainHarshness(TerrainTypeOf(Region), Code);
}

int32_t TWeather::GetFatigueLevel(int32_t Region) const {
  const int32_t Code = GetWeather(Region);
  return GetTerrainFatigueLevel(TerrainTypeOf(Region), Code);
}

int32_t TWeather::GetHideBonus(int32_t Region) const {
  const int32_t Code = GetWeather(Region);
  const TTerrainDef* T = TerrainOf(Region);
  return T ? T->GetHideBonus(Code) : 0;
}

bool TWeather::IsSouthern(int32_t Region) const {
  const TArea* Grand = Areas ? Areas->GetGrandArea(Region) : nullptr;
  return !Grand || Grand->South;
}

bool TWeather::IsNoGrowthTurn(int32_t Region, int32_t Turn) const {
  const int32_t PerYear = GamePerYear();
  const TColdWindow* W = ColdWindowOf(PerYear);
  if (!W) {
    if (!FReportedTurnsPerYear)
      Log({"TWeather.IsNoGrowthTurn", "This number of turns per year (", PerYear, ") is not handled"}, sevError, true, false, 0);
    FReportedTurnsPerYear = true;
    return false;
  }
  const int32_t R = Turn % PerYear;
  const bool Cold = (R >= 0 && R <= W->EarlyEnd) || R >= W->LateStart;
  return IsSouthern(Region) ? !Cold : Cold;
}

bool TWeather::IsGrowthTurn(int32_t Region, int32_t Turn) const { return !IsNoGrowthTurn(Region, Turn); }

bool TWeather::IsWinterTurn(int32_t Region, int32_t Turn) const {
  const int32_t N = GamePerYear();
  if (N != 4 && N != 12 && N != 24 && N != 48) return false;
  const int32_t T = Turn % N;
  if (IsSouthern(Region)) return N == 4 ? T == 0 : N == 12 ? T < 3 : N == 24 ? T < 6 : T < 12;
  return N == 4 ? T == 3 : N == 12 ? T >= 9 && T <= 11 : N == 24 ? T >= 19 && T <= 23 : T >= 31 && T <= 47;
}

bool TWeather::IsSeasonEdgeTurn(int32_t Region, int32_t Turn) const {
  const TColdWindow* W = ColdWindowOf(GamePerYear());
  if (!W) return false;
  const int32_t R = Turn % W->PerYear;
  return IsSouthern(Region) ? R >= 0 && R <= W->EarlyEnd : R >= W->LateStart;
}

void TWeather::UpdateParticles(const TRenderInfos& Frame, bool MapMode) {
  if (!MapMode) return;
  FParticles->UpdateAll(Frame);
  if (Frame.FrameCount % RetagFrames == 0)
    for (int32_t I = 0; I < FParticles->Count(); ++I) {
      TParticle* P = FParticles->GetParticle(I);
      if (P->OutOfView || !RegionDefs) continue;
      const int32_t R = RegionDefs->RegionAtPoint(static_cast<int32_t>(P->X), static_cast<int32_t>(P->Y));
      // A region without weather shows fair weather.
      if (R >= 0 && R < RegionCount()) P->Tag = std::max(WeatherFair, FCodes[static_cast<size_t>(R)]);
    }
  if (FParticleCap >= 0 && FParticles->CountInView() > 2 * FParticleCap) FParticles->DropOne(false);
  if (!FParticles->CanAdd()) return;
  if (FParticles->Count() >= MostParticles) FParticles->DropOne(true);
  // A point of the view; outside the map, anywhere on the map.
  TRect View;
  Frame.GetViewRect(View);
  int32_t X = View.Left + PresentationRandom(Frame.ViewWidth);
  int32_t Y = View.Top + PresentationRandom(Frame.ViewHeight);
  if (!IsInsideMap(X, Y)) X = Y = -1;
  TParticle* P = FParticles->AddParticle(ParticleDefinition, ParticleLayer, -1, X, Y, sysGameSimWidth, sysGameSimHeight);
  P->Heading = 0;
  P->Speed = 1.0f;
  P->Trajectory = &SharedDrift();
}
