// Small look-ups the faction commands share: quiet numbers and the names their report lines
// show, each tested against its list so that a bad UID from a script shows as a blank name
// and never reaches a list's critical range report.
#pragma once

#include <cstdint>
#include <string>

#include "core/ZuProcUtils.h"
#include "database/UFactionDef.h"
#include "database/UMap.h"
#include "database/UMerchandise.h"
#include "database/UUnitDef.h"
#include "platform/UStringList.h"

namespace scriptfac {

// The quiet conversion of the commands: empty or no integer gives Default.
inline int32_t Num(const std::string& S, int32_t Default = 0) { return StrToIntSafe(S, true, Default); }

inline bool IsUnitDefUID(int32_t U) { return ListUnitDefs && U >= 0 && U < ListUnitDefs->Count(); }
inline bool IsFactionDefUID(int32_t U) { return FactionDefs && U >= 0 && U < FactionDefs->Count(); }

inline std::string RegionName(int32_t R) {
  return RegionDefs && R >= 0 && R < RegionDefs->Count() ? RegionDefs->TObjectList<TRegionDef>::Get(R)->Name
                                                         : std::string();
}
inline std::string UnitDefName(int32_t U) {
  const TUnitDef* D = ListUnitDefs ? ListUnitDefs->FindByUID(U) : nullptr;
  return D ? D->Name : std::string();
}
inline std::string FactionDefName(int32_t U) {
  const TFactionDef* D = FactionDefs ? FactionDefs->FindByUID(U) : nullptr;
  return D ? D->Name : std::string();
}
inline std::string MerchName(const TMerchandises* L, int32_t M) {
  const TMerchandise* D = L ? L->FindByUID(M) : nullptr;
  return D ? D->Name : std::string();
}

// The parameters as the report shows a list: each followed by a line break.
inline std::string ParamsText(const TStringList& P) {
  std::string S;
  for (int32_t I = 0; I < P.Count(); ++I) S += P[I] + "\r\n";
  return S;
}

}  // namespace scriptfac
