// Element movement: the days an element needs to enter a region, its move ratio, and the
// step and crossing costs the unit and stack path costs are built from.
#include <algorithm>
#include <exception>

#include "core/UProfiler.h"
#include "core/URounding.h"
#include "core/USettings.h"
#include "database/UAbiDef.h"
#include "database/UModel.h"
#include "database/URegionDefs.h"
#include "database/UTerrainDef.h"
#include "database/UUnitDef.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "forces/UMovementRules.h"
#include "forces/USubUnit.h"
#include "forces/USubUnitRules.h"
#include "forces/UUnit.h"
#include "regions/URegionCommon.h"
#include "regions/UWorld.h"

using namespace moverules;

namespace {

// The unit, stack and stack faction of an element; all three or the rules that need them
// are skipped.
struct TOwners {
  TUnit* Unit = nullptr;
  TGroup* Group = nullptr;
  TFaction* Faction = nullptr;
  bool Complete() const { return Unit && Group && Faction; }
};

TOwners OwnersOf(TSubUnit& E) {
  TOwners O;
  O.Unit = E.GetUnit();
  O.Group = O.Unit ? O.Unit->GetGroup() : nullptr;
  O.Faction = O.Group ? O.Group->GetFaction() : nullptr;
  return O;
}

int32_t AILevelShift(int32_t AILevel) {
  switch (AILevel) {
    case 1: return -15;
    case 3: return 10;
    case 4: return 20;
    default: return 0;
  }
}

bool RiverMover(const TSubUnit& E, TGroup* G) {
  return E.CarrierRiver || (G && G->HasSpecOrder(21));
}

bool RailMove(const TSubUnit& E, TGroup* G, int32_t From, int32_t To) {
  if (From < 0 || !(E.CarrierRail || (G && G->HasSpecOrder(20)))) return false;
  TFaction* F = G ? G->GetFaction() : nullptr;
  return F && F->IsRailLink(From, To);
}

// The model's own cost of a terrain in fair weather at its move ratio.
int32_t PlainCost(const TModel& M, const TTerrainDef* T) {
  if (!T || M.MoveRatio <= 0) return Impassable;
  const int32_t C = T->GetDayCost(0, M.MoveType);
  return C == Impassable ? C : std::max(1, RoundHalfEven(C * 100.0 / M.MoveRatio));
}

void ReportStep(const char* Where, const std::exception& X, int32_t Step, TSubUnit& E) {
  Log({Where, "Exception caught:", X.what(), "ErrorStep", Step, E.UID, E.GetName()}, sevCritical);
}

}  // namespace

int32_t TSubUnit::GetTerrainDayCost(int32_t Terrain, int32_t Weather) {
  const TModel* M = GetModel();
  const TTerrainDef* T = TerrainDefs ? TerrainDefs->Get(Terrain) : nullptr;
  if (!M || !T) return Impassable;
  int32_t C = T->GetDayCost(Weather, M->MoveType);
  if (C == Impassable) {
    TUnit* U = GetUnit();
    if (U && (CarrierRiver || (U->GetGroup() && U->GetGroup()->HasSpecOrder(21))))
      C = T->GetDayCost(Weather, 8);
  }
  C = std::max(1, C);
  if (IsLeaderOnly() && !SupplyCarrier && C != Impassable) C = std::min(C, terLeaderCostOther);
  return C;
}

int32_t TSubUnit::GetDayCost(int32_t Region, int32_t Terrain, int32_t FromRegion, bool Moving) {
  int32_t Step = 0;
  int32_t R = Impassable;
  try {
    const int32_t Weather = WeatherOf(Region);
    R = GetTerrainDayCost(Terrain, Weather);
    double S = R;
    Step = 10;
    const TOwners O = OwnersOf(*this);
    if (!O.Complete()) return R;
    TModel* M = GetModel();
    Step = 20;
    if (R != Impassable && O.Unit->Supplied == 0 && O.Faction->GetAILevel() == 0) {
      S = (M->SupMovePen + 100) * static_cast<double>(R) / 100;
      R = RoundHalfEven(S);
    }
    Step = 30;
    if (R != Impassable && IsLeaderOnly()) {
      const TRegionCmn* C = CmnOf(Region);
      if (C && C->GetCivLevel() <= 0 && terLeaderCostWild < S)
        R = terLeaderCostWild;
      else if (terLeaderCostOther < S)
        R = terLeaderCostOther;
      S = R;
    }
    Step = 40;
    const bool River = RiverMover(*this, O.Group);
    if (O.Group->GetKind() == 0 && FromRegion >= 0 && River && !IsNavigable(Region) &&
        IsNavigable(FromRegion))
      return O.Group->GetUnloadDays();
    Step = 60;
    const TTerrainDef* TD = TerrainDefs ? TerrainDefs->Get(Terrain) : nullptr;
    const TRegionCmn* C = CmnOf(Region);
    if (R != Impassable && C && C->TransportLvl != 0 && M->Kind == 0 && TD && !TD->IsCrossing) {
      Step = 70;
      const double Clear = GetTerrainDayCost(0, Weather);
      const bool Track = C->TransportLvl == 1;
      const int32_t RealPerc = Track ? terPercCostRealTrack : terPercCostRealRoad;
      const int32_t ClearPerc = Track ? terPercCostClearTrack : terPercCostClearRoad;
      if (terNewRoadCalc == 1) {
        double Real = RealPerc * S / 100;
        if (Terrain != 0 && Clear > Real) Real = Clear;
        double ClearPart = ClearPerc * Clear / 100;
        if (ClearPart > S) ClearPart = S;
        S = ((100 - terPercCostPercUseClear) * Real + terPercCostPercUseClear * ClearPart) / 100;
      } else if (ClearPerc * Clear / 100 < S) {
        S = ClearPerc * Clear / 100;
      }
      R = RoundHalfEven(S);
      if (S < 1) R = 1;
    }
    Step = 80;
    if (SupplyCarrier) return R;
    if (Region >= 0 && Moving && O.Group->GetLinkState() == 5 && IsRegion(O.Group->StartSubSpace) &&
        Map()->RegionAreLinked(O.Group->StartSubSpace, Region, false, false) && IsLand(Region) &&
        TD && TD->Kind == 0)
      R = O.Group->GetUnloadDays();
    Step = 90;
    if (R == Impassable && M->Weight != -999) {
      R = O.Group->GetCarrierDayCost(Terrain, Weather);
      if (R == Impassable && Moving) {
        if (O.Group->LinkedGroupUID == -1) return Impassable;
        if (O.Group->GetLinkState() == 6 && O.Group->EndSubSpace == Region)
          R = O.Group->GetLoadDays();
      }
    }
    return std::clamp(R, 1, Impassable);
  } catch (const std::exception& X) {
    ReportStep("TSubUnit.GetDayCost", X, Step, *this);
    return R;
  }
}

int32_t TSubUnit::GetFinalMoveRatio(int32_t Region) {
  int32_t M = 0;
  try {
    const TModel* Model = GetModel();
    if (!Model) return 0;
    M = Model->MoveRatio;
    if (M <= 0) return 0;
    const TOwners O = OwnersOf(*this);
    if (!O.Complete()) return M;
    const int32_t AILevel = O.Faction->GetAILevel();
    M = std::max(0, M + AILevelShift(AILevel));
    if (SupplyCarrier) return M;
    const TUnitDef* Def = O.Unit->GetUnitDef();
    if (IsAwayFromHome() || ((Model->SubType == 1 || Model->SubType == 2) && Def &&
                             Def->Area != -1 && !O.Unit->IsInDefArea()))
      M = RoundHalfEven(66.0 * M / 100);
    const int32_t Terrain = TerrainOf(Region);
    const int32_t Kind = O.Group->GetKind();
    if (Kind == 2 && Model->Weight != -999 &&
        GetTerrainDayCost(Terrain, WeatherOf(Region)) == Impassable)
      return O.Group->GetMoveRatioByTransportation();
    if (Kind == 0 && RiverMover(*this, O.Group) && IsNavigable(Region))
      return O.Group->GetRiverMoveRatio();
    if (O.Unit->IsUnderConstruction()) return 0;
    const bool Human = AILevel == 0;
    if (Human && Terrain >= 0)
      M += GetTerrainMoveBonus(Terrain) + O.Unit->GetTerrainMoveBonus(Terrain) +
           O.Group->GetLeaderTerrainBonus(Terrain) + O.Group->GetGroupTerrainBonus(Terrain);
    if (O.Group->HasSpecOrder(7)) M += 25;
    if (Human) {
      const int32_t D =
          100 - (O.Group->IsActivated() ? O.Group->GetCommandPenalty() : ldrMaxStackCmdPenalty);
      M = RoundHalfEven(static_cast<double>(D) * M / 100);
      if (rulCohesion && !IsLeaderOnly())
        M = (100 - 50 * (100 - GetCohesionPerc(true)) / 100) * M / 100;
    }
    return std::max(0, M);
  } catch (const std::exception& X) {
    ReportStep("TSubUnit.GetFinalMoveRatio", X, 0, *this);
    return M;
  }
}

int32_t TSubUnit::GetFinalMoveRatio_ForCrossing(int32_t Terrain) {
  int32_t M = 0;
  try {
    const TModel* Model = GetModel();
    if (!Model) return 0;
    M = Model->MoveRatio;
    if (M <= 0) return 0;
    const TOwners O = OwnersOf(*this);
    if (!O.Complete()) return M;
    const int32_t AILevel = O.Faction->GetAILevel();
    M = M + AILevelShift(AILevel);
    if (SupplyCarrier) return M;
    const bool Human = AILevel == 0;
    if (Human && IsAwayFromHome()) M = RoundHalfEven(66.0 * M / 100);
    if (O.Group->HasSpecOrder(7)) M += 25;
    if (Human && Terrain >= 0)
      M += GetTerrainMoveBonus(Terrain) + O.Unit->GetTerrainMoveBonus(Terrain) +
           O.Group->GetLeaderTerrainBonus(Terrain) + O.Group->GetGroupTerrainBonus(Terrain);
    if (Human) {
      const int32_t D =
          100 - (O.Group->IsActivated() ? O.Group->GetCommandPenalty() : ldrMaxStackCmdPenalty);
      M = RoundHalfEven(static_cast<double>(D) * M / 100);
      if (rulCohesion && !IsLeaderOnly())
        M = RoundHalfEven((100 - 50 * (100 - GetCohesionPerc(true)) / 100) * static_cast<double>(M) / 100);
    }
    return M;
  } catch (const std::exception& X) {
    ReportStep("TSubUnit.GetFinalMoveRatio_ForCrossing", X, 0, *this);
    return M;
  }
}

int32_t TSubUnit::GetMoveCost(int32_t Region, int32_t FromRegion) {
  int32_t Step = 0;
  int32_t D = Impassable;
  try {
    const int32_t Q = GetFinalMoveRatio(Region);
    if (Q == 0) return Impassable;
    Step = 10;
    D = GetDayCost(Region, TerrainOf(Region), FromRegion, true);
    Step = 20;
    if (D != Impassable) D = RoundHalfEven(D * 100.0 / Q);
    TUnit* U = GetUnit();
    if (D != Impassable && U && RailMove(*this, U->GetGroup(), FromRegion, Region)) D = 1;
    Step = 30;
    const TModel* M = GetModel();
    if (D == Impassable && M && M->Kind == 2 && GameWorld && GameWorld->RegionCmns &&
        GameWorld->RegionCmns->GetDockableHarbor(FactionUID, Region)) {
      const TTerrainDef* T4 = TerrainDefs ? TerrainDefs->Get(4) : nullptr;
      const TTerrainDef* T1 = TerrainDefs ? TerrainDefs->Get(1) : nullptr;
      D = std::min(PlainCost(*M, T4), PlainCost(*M, T1));
    }
    D = std::max(1, D);
    if (sysSimplePFCost && D < Impassable) D = 1;
    return D;
  } catch (const std::exception& X) {
    ReportStep("TSubUnit.GetMoveCost", X, Step, *this);
    return D;
  }
}

int32_t TSubUnit::GetCrossingCost(int32_t Terrain, int32_t FromRegion, int32_t Region) {
  const int32_t Q = GetFinalMoveRatio_ForCrossing(Terrain);
  if (Q == 0) return Impassable;
  int32_t D = GetDayCost(Region, Terrain, -1, false);
  if (D != Impassable) {
    if (IsLeader()) D = std::min(D, terLeaderCostOther);
    if (D > 0) D = D * 100 / Q;
    else if (D < 0) D = Q * D / 100;
  }
  TUnit* U = GetUnit();
  if (D > 0 && D != Impassable && U && RailMove(*this, U->GetGroup(), FromRegion, Region)) D = 0;
  if (sysSimplePFCost && D != Impassable) D = 0;
  return D;
}

TAbiSubU* TSubUnit::GetTerrainAbility(int32_t Scope, int32_t Terrain) {
  TAbiSubU* A = GetBestAbility(Scope, 1);
  if (!A || !A->Definition || !A->Definition->MatchesTerrain(Terrain)) return nullptr;
  return A;
}

int32_t TSubUnit::GetTerrainMoveBonus(int32_t Terrain) {
  if (Terrain < 0) return 0;
  if (static_cast<size_t>(Terrain) >= TerrainMoveBonus.size())
    TerrainMoveBonus.resize(static_cast<size_t>(Terrain) + 1, INT32_MIN);
  int32_t& Entry = TerrainMoveBonus[static_cast<size_t>(Terrain)];
  if (Entry == INT32_MIN) {
    const TAbiSubU* A = GetTerrainAbility(0, Terrain);
    Entry = A ? (A->EffLevel - 1) * 5 + A->Definition->GetParam(0) : 0;
  }
  return Entry;
}

void TSubUnit::ResetTerrainMoveBonus() {
  std::fill(TerrainMoveBonus.begin(), TerrainMoveBonus.end(), INT32_MIN);
}

int32_t TSubUnit::GetTerrainDays(int32_t Terrain, int32_t Weather) {
  const TOwners O = OwnersOf(*this);
  if (!O.Group || !O.Faction) return DaysOfTurn();
  const TModel* M = GetModel();
  const TTerrainDef* T = TerrainDefs ? TerrainDefs->Get(Terrain) : nullptr;
  if (!M || !T) return Impassable;
  const int32_t C = T->GetDayCost(Weather, M->MoveType);
  if (M->Kind != 0) return C;
  return RoundHalfEven(C * (forcesrules::TheaterSlot(*this, 39) + 100.0) / 100);
}
