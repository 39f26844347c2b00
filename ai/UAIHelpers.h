// Small arithmetic and look-up helpers that the computer player's steps share.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/URounding.h"
#include "database/UAgendaDefs.h"
#include "database/URegionDefs.h"
#include "regions/URegionCommon.h"
#include "regions/UWorld.h"

namespace aihelp {

// Round to the nearest integer, halves to the even neighbour, clamped to 32 bits.
inline int32_t RoundInt(double V) { return RoundHalfEven(V); }

// Truncation toward zero, clamped to 32 bits.
inline int32_t TruncInt(double V) {
  if (std::isnan(V)) return 0;
  const double R = std::trunc(V);
  return R >= 2147483647.0 ? INT32_MAX : R <= -2147483648.0 ? INT32_MIN : static_cast<int32_t>(R);
}

using ::Clamp32;

inline std::string Fixed2(double V) {
  char B[64];
  std::snprintf(B, sizeof B, "%.2f", V);
  return B;
}

// Text filled with blanks on the right to Width characters (never cut).
inline std::string PadRight(std::string S, size_t Width) {
  if (S.size() < Width) S.append(Width - S.size(), ' ');
  return S;
}

// The region common of a region UID; nil outside the map.
inline TRegionCmn* CmnOf(const TWorld& W, int32_t RegionUID) {
  if (!W.RegionCmns || RegionUID < 0 || RegionUID >= W.RegionCmns->Count()) return nullptr;
  return W.RegionCmns->Get(RegionUID);
}

// A region that gets no values: its common closes it (1 or 2), or it is outside the map.
inline bool IsBlocked(const TWorld& W, int32_t RegionUID) {
  const TRegionCmn* C = CmnOf(W, RegionUID);
  return !C || C->BlockState == 1 || C->BlockState == 2;
}

inline bool IsLandRegion(int32_t RegionUID) {
  const TRegionDefs* M = GetRegionDefs();
  return M && RegionUID >= 0 && RegionUID < M->Count() && M->IsLand(RegionUID);
}

inline bool IsWaterRegion(int32_t RegionUID) {
  const TRegionDefs* M = GetRegionDefs();
  return M && RegionUID >= 0 && RegionUID < M->Count() && !M->IsLand(RegionUID);
}

// The descriptor of an agenda for one turn (it begins and ends at Turn): its owner, goal kind,
// base value, target region, priority and fitness; every other field as a new descriptor has it,
// for the caller to set what its step adds (posture, special orders, target group).
inline TAIADesc TurnAgendaDesc(int32_t OwnerUID, int32_t Kind, int32_t Value, int32_t Region, int32_t Priority,
                               int32_t Fitness, int32_t Turn) {
  TAIADesc D;
  D.OwnerUID = OwnerUID;
  D.Kind = Kind;
  D.BaseValue = Value;
  D.TargetRegion = Region;
  D.Priority = Priority;
  D.Fitness = Fitness;
  D.BeginTurn = D.EndTurn = Turn;
  return D;
}

// The engine's threat flag (TAIEngine::PathIgnoresThreat) set while a landing is chosen and
// cleared whatever happens.
class TIgnoreThreat {
public:
  explicit TIgnoreThreat(bool& Flag) : FFlag(Flag) { FFlag = true; }
  ~TIgnoreThreat() { FFlag = false; }
  TIgnoreThreat(const TIgnoreThreat&) = delete;
  TIgnoreThreat& operator=(const TIgnoreThreat&) = delete;

private:
  bool& FFlag;
};

}  // namespace aihelp
