// Element movement: the days an element needs to enter a region, its move ratio, and the
// step and crossing costs the unit and stack path costs are built from.
#include <algorithm>
#include <cstdint>
#include <exception>
#include <vector>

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

// The owners an element's kit holds, or the element's own read now.
TOwners OwnersOf(TSubUnit& E, const TStepKit* Kit) {
  return Kit ? TOwners{Kit->Unit, Kit->Group, Kit->Faction} : OwnersOf(E);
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

// Counts the failures reported below on this thread: a step cost whose reckoning reported one
// is not kept, so that asking again reports it again.
thread_local uint32_t StepReports = 0;

void ReportStep(const char* Where, const std::exception& X, int32_t Step, TSubUnit& E) {
  ++StepReports;
  Log({Where, "Exception caught:", X.what(), "ErrorStep", Step, E.UID, E.GetName()}, sevCritical);
}

// The step costs of kits that keep them, by region entered. An entry counts only while its
// mark is the kit's, so a new kit forgets the last one's without clearing the table.
// A stack's path is costed unit by unit, step by step: the kits of a few units are in use in
// turn, and each keeps its costs in a lane of its own (by its mark), so that they do not
// push each other's out.
constexpr size_t CostLanes = 4;

struct TKeptCosts {
  uint32_t Last = 0;  // the last mark given
  // By region (or class) and lane: Region * CostLanes + Mark % CostLanes.
  std::vector<uint32_t> Mark;
  std::vector<int32_t> Cost;
  // The same kit's costs by the class of the region entered (RegionClass), under the same
  // marks: a search meets many regions of few classes.
  std::vector<uint32_t> ClassMark;
  std::vector<int32_t> ClassCost;
};

TKeptCosts& KeptCosts() {
  thread_local TKeptCosts Table;
  return Table;
}

// A new mark, the table grown to the map's regions.
uint32_t NewCostMark() {
  TKeptCosts& K = KeptCosts();
  const TRegionDefs* Map = moverules::Map();
  const size_t N = Map ? static_cast<size_t>(std::max(0, Map->Count())) * CostLanes : 0;
  if (K.Mark.size() < N) {
    K.Mark.resize(N, 0u);
    K.Cost.resize(N);
  }
  if (++K.Last == 0) {
    // After the marks wrap, an old entry could carry the new mark.
    std::fill(K.Mark.begin(), K.Mark.end(), 0u);
    std::fill(K.ClassMark.begin(), K.ClassMark.end(), 0u);
    K.Last = 1;
  }
  return K.Last;
}

// What a kit that keeps its costs reads of the region entered, and nothing else of it: the
// terrain (one of the list), the weather, the common's transport level and whether its
// civilisation level is none. The class's slot in the table; -1 for a value outside it, which
// leaves the region to be reckoned on its own.
constexpr int32_t ClassWeathers = WeatherCount, ClassTransports = 4, ClassSlotsPerTerrain = ClassWeathers * ClassTransports * 2;

int32_t RegionClass(int32_t Region) {
  const int32_t Terrain = moverules::TerrainOf(Region);
  if (!TerrainDefs || Terrain < 0 || Terrain >= TerrainDefs->Count()) return -1;
  const int32_t Weather = moverules::WeatherOf(Region);
  if (Weather < 0 || Weather >= ClassWeathers) return -1;
  const TRegionCmn* C = moverules::CmnOf(Region);
  const int32_t Transport = C ? C->TransportLvl : 0;
  if (Transport < 0 || Transport >= ClassTransports) return -1;
  const int32_t Wild = C && C->GetCivLevel() <= 0 ? 1 : 0;
  return ((Terrain * ClassWeathers + Weather) * ClassTransports + Transport) * 2 + Wild;
}

bool ValidMoveType(const TModel* M) { return M && M->MoveType >= 0 && M->MoveType < MoveTypeCount; }

// Whether the element's step cost depends on the region entered alone, and asks nothing that
// reports when the region's terrain is in the list: a computer faction's land element in a
// land stack, neither rail nor river carried, its stack linked to none and the move classes of
// its own model and of the stack's carriers known.
bool CostByRegionAlone(const TStepKit& K) {
  if (!K.Usable || !K.Faction || K.AILevel == 0 || K.GroupKind != 0 || K.River || K.Rail) return false;
  if (!ValidMoveType(K.Model) || K.Model->Kind != 0 || K.Group->LinkedGroupUID != -1 || !TerrainDefs) return false;
  // What is read of an element is its model's: a run of elements of one model is read once.
  int32_t Model = 0;
  bool Read = false;
  for (const auto& U : *K.Group)
    for (const auto& E : *U) {
      if (Read && E->ModelUID == Model) continue;
      Read = true;
      Model = E->ModelUID;
      if (E->GetWeight() == -999 && E->GetModel() && !ValidMoveType(E->GetModel())) return false;
    }
  return true;
}

// The part of the element's final move ratio that no region changes, in M: the model's ratio
// moved by the faction's level, cut away from home. Reads the model and owners into K; true
// when M is already the whole answer.
bool RatioBeforeRegion(TSubUnit& E, TStepKit& K, int32_t& M) {
  K.Model = E.GetModel();
  if (!K.Model) return M = 0, true;
  M = K.Model->MoveRatio;
  if (M <= 0) return M = 0, true;
  const TOwners O = OwnersOf(E);
  K.Unit = O.Unit, K.Group = O.Group, K.Faction = O.Faction;
  if (!O.Complete()) return true;
  K.AILevel = O.Faction->GetAILevel();
  M = std::max(0, M + AILevelShift(K.AILevel));
  if (E.SupplyCarrier) return true;
  const TUnitDef* Def = O.Unit->GetUnitDef();
  if (E.IsAwayFromHome() || ((K.Model->SubType == 1 || K.Model->SubType == 2) && Def &&
                             Def->Area != -1 && !O.Unit->IsInDefArea()))
    M = RoundHalfEven(66.0 * M / 100);
  return false;
}

}  // namespace

int32_t TSubUnit::GetTerrainDayCost(int32_t Terrain, int32_t Weather, const TStepKit* Kit) {
  const TModel* M = Kit ? Kit->Model : GetModel();
  const TTerrainDef* T = TerrainDefAt(Terrain);
  if (!M || !T) return Impassable;
  int32_t C = T->GetDayCost(Weather, M->MoveType);
  if (C == Impassable) {
    if (Kit) {
      if (Kit->Unit && Kit->River) C = T->GetDayCost(Weather, 8);
    } else {
      TUnit* U = GetUnit();
      if (U && (CarrierRiver || (U->GetGroup() && U->GetGroup()->HasSpecOrder(21))))
        C = T->GetDayCost(Weather, 8);
    }
  }
  C = std::max(1, C);
  if ((Kit ? Kit->LeaderOnly : IsLeaderOnly()) && !SupplyCarrier && C != Impassable)
    C = std::min(C, terLeaderCostOther);
  return C;
}

int32_t TSubUnit::GetDayCost(int32_t Region, int32_t Terrain, int32_t FromRegion, bool Moving,
                             const TStepKit* Kit) {
  int32_t Step = 0;
  int32_t R = Impassable;
  try {
    const int32_t Weather = WeatherOf(Region);
    R = GetTerrainDayCost(Terrain, Weather, Kit);
    double S = R;
    Step = 10;
    const TOwners O = OwnersOf(*this, Kit);
    if (!O.Complete()) return R;
    TModel* M = Kit ? Kit->Model : GetModel();
    Step = 20;
    if (R != Impassable && O.Unit->Supplied == 0 &&
        (Kit ? Kit->AILevel : O.Faction->GetAILevel()) == 0) {
      S = (M->SupMovePen + 100) * static_cast<double>(R) / 100;
      R = RoundHalfEven(S);
    }
    Step = 30;
    if (R != Impassable && (Kit ? Kit->LeaderOnly : IsLeaderOnly())) {
      const TRegionCmn* C = CmnOf(Region);
      if (C && C->GetCivLevel() <= 0 && terLeaderCostWild < S)
        R = terLeaderCostWild;
      else if (terLeaderCostOther < S)
        R = terLeaderCostOther;
      S = R;
    }
    Step = 40;
    const bool River = Kit ? Kit->River : RiverMover(*this, O.Group);
    if ((Kit ? Kit->GroupKind : O.Group->GetKind()) == 0 && FromRegion >= 0 && River &&
        !IsNavigable(Region) &&
        IsNavigable(FromRegion))
      return O.Group->GetUnloadDays();
    Step = 60;
    const TTerrainDef* TD = TerrainDefAt(Terrain);
    const TRegionCmn* C = CmnOf(Region);
    if (R != Impassable && C && C->TransportLvl != 0 && M->Kind == 0 && TD && !TD->IsCrossing) {
      Step = 70;
      const double Clear = GetTerrainDayCost(0, Weather, Kit);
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

int32_t TSubUnit::GetFinalMoveRatio(int32_t Region, const TStepKit* Kit) {
  int32_t M = 0;
  try {
    TStepKit Own;
    if (Kit) {
      M = Kit->Ratio;
      if (Kit->RatioFinal) return M;
    } else if (RatioBeforeRegion(*this, Own, M)) {
      return M;
    }
    const TStepKit& K = Kit ? *Kit : Own;
    const TModel* Model = K.Model;
    const TOwners O{K.Unit, K.Group, K.Faction};
    const int32_t Kind = Kit ? Kit->GroupKind : O.Group->GetKind();
    if (Kind == 2 && Model->Weight != -999 &&
        GetTerrainDayCost(TerrainOf(Region), WeatherOf(Region), Kit) == Impassable)
      return O.Group->GetMoveRatioByTransportation();
    if (Kind == 0 && (Kit ? Kit->River : RiverMover(*this, O.Group)) && IsNavigable(Region))
      return O.Group->GetRiverMoveRatio();
    if (Kit ? Kit->Building : O.Unit->IsUnderConstruction()) return 0;
    const bool Human = K.AILevel == 0;
    if (Human)
      if (const int32_t Terrain = TerrainOf(Region); Terrain >= 0)
        M += GetTerrainMoveBonus(Terrain) + O.Unit->GetTerrainMoveBonus(Terrain) +
             O.Group->GetLeaderTerrainBonus(Terrain) + O.Group->GetGroupTerrainBonus(Terrain);
    if (Kit ? Kit->Forced : O.Group->HasSpecOrder(7)) M += 25;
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

int32_t TSubUnit::GetMoveCost(int32_t Region, int32_t FromRegion, const TStepKit* Kit) {
  if (!Kit || Kit->CostMark == 0) return StepMoveCost(Region, FromRegion, Kit);
  TKeptCosts& K = KeptCosts();
  const size_t Lane = Kit->CostMark % CostLanes;
  const auto I = static_cast<size_t>(Region) * CostLanes + Lane;
  const bool Keep = Region >= 0 && I < K.Mark.size();
  if (Keep && K.Mark[I] == Kit->CostMark) return K.Cost[I];
  // A region of a class the kit has met costs what the first of it cost.
  const int32_t Class = Keep ? RegionClass(Region) : -1;
  const auto CI = static_cast<size_t>(Class) * CostLanes + Lane;
  if (Class >= 0) {
    if (K.ClassMark.size() < static_cast<size_t>(TerrainDefs->Count()) * ClassSlotsPerTerrain * CostLanes) {
      K.ClassMark.resize(static_cast<size_t>(TerrainDefs->Count()) * ClassSlotsPerTerrain * CostLanes, 0u);
      K.ClassCost.resize(K.ClassMark.size());
    }
    if (K.ClassMark[CI] == Kit->CostMark) {
      K.Mark[I] = Kit->CostMark;
      return K.Cost[I] = K.ClassCost[CI];
    }
  }
  const uint32_t Reports = StepReports;
  const int32_t Cost = StepMoveCost(Region, FromRegion, Kit);
  // A terrain outside the list is reported on every ask: such a region is asked again.
  const int32_t Terrain = TerrainOf(Region);
  if (Keep && StepReports == Reports && Terrain >= 0 && Terrain < TerrainDefs->Count()) {
    K.Mark[I] = Kit->CostMark;
    K.Cost[I] = Cost;
    if (Class >= 0) {
      K.ClassMark[CI] = Kit->CostMark;
      K.ClassCost[CI] = Cost;
    }
  }
  return Cost;
}

int32_t TSubUnit::StepMoveCost(int32_t Region, int32_t FromRegion, const TStepKit* Kit) {
  int32_t Step = 0;
  int32_t D = Impassable;
  try {
    const int32_t Q = GetFinalMoveRatio(Region, Kit);
    if (Q == 0) return Impassable;
    Step = 10;
    D = GetDayCost(Region, TerrainOf(Region), FromRegion, true, Kit);
    Step = 20;
    if (D != Impassable) D = RoundHalfEven(D * 100.0 / Q);
    if (Kit) {
      if (D != Impassable && Kit->Unit && FromRegion >= 0 && Kit->Rail && Kit->Faction &&
          Kit->Faction->IsRailLink(FromRegion, Region))
        D = 1;
    } else {
      TUnit* U = GetUnit();
      if (D != Impassable && U && RailMove(*this, U->GetGroup(), FromRegion, Region)) D = 1;
    }
    Step = 30;
    const TModel* M = Kit ? Kit->Model : GetModel();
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

void TSubUnit::ReadStepKit(TStepKit& Kit) {
  Kit.Ready = true;
  Kit.Usable = false;
  try {
    const TOwners O = OwnersOf(*this);
    Kit.Unit = O.Unit, Kit.Group = O.Group, Kit.Faction = O.Faction;
    Kit.Model = GetModel();
    Kit.LeaderOnly = IsLeaderOnly();
    if (O.Complete()) {
      Kit.AILevel = O.Faction->GetAILevel();
      Kit.GroupKind = O.Group->GetKind();
    }
    Kit.River = RiverMover(*this, O.Group);
    Kit.Rail = CarrierRail || (O.Group && O.Group->HasSpecOrder(20));
    Kit.Forced = O.Group && O.Group->HasSpecOrder(7);
    Kit.Building = O.Unit && O.Unit->IsUnderConstruction();
    Kit.RatioFinal = RatioBeforeRegion(*this, Kit, Kit.Ratio);
    Kit.Usable = true;
    Kit.CostMark = CostByRegionAlone(Kit) ? NewCostMark() : 0;
  } catch (const std::exception&) {
    // The steps ask again one by one, and report what fails where they always did.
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
