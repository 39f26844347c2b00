// What the unit queries, the stack accessors and the stack update read of an element whose
// own combat and leader values (experience, abilities, theater commander, faction modifiers)
// are computed by the element rules: here each is the model's value with the element's own
// offsets, in one place so that those rules replace them at once. They take the element
// as a changeable reference: its own values may fill caches.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "core/USettings.h"
#include "database/UModel.h"
#include "forces/USubUnit.h"

namespace elemread {

inline const TModel* ModelOf(TSubUnit& E) { return E.GetModel(); }
inline int32_t Family(TSubUnit& E) {
  const TModel* M = ModelOf(E);
  return M ? M->Family : -1;
}
inline int32_t SubType(TSubUnit& E) {
  const TModel* M = ModelOf(E);
  return M ? M->SubType : -1;
}
// A leader of exactly one hit: a lone leader.
inline bool IsLeaderOnly(TSubUnit& E) { return E.IsLeader() && E.MaxHits() == 1; }
inline int32_t Offensive(TSubUnit& E) {
  const TModel* M = ModelOf(E);
  return M ? std::min(7, M->Offensive + E.OffensiveOffset) + E.OffensiveBonus : 0;
}
inline int32_t Defensive(TSubUnit& E) {
  const TModel* M = ModelOf(E);
  return M ? std::min(7, M->Defensive + E.DefensiveOffset) + E.DefensiveBonus : 0;
}
inline int32_t DetectLand(TSubUnit& E) {
  const TModel* M = ModelOf(E);
  return M ? M->DetectLand : 0;
}
inline int32_t DetectSea(TSubUnit& E) {
  const TModel* M = ModelOf(E);
  return M ? M->DetectSea : 0;
}
inline int32_t Evasion(TSubUnit& E) {
  const TModel* M = ModelOf(E);
  return M ? M->Evasion : 0;
}
inline int32_t HideValue(TSubUnit& E) {
  const TModel* M = ModelOf(E);
  return M ? M->HideValue : 0;
}
inline int32_t Blockade(TSubUnit& E) {
  const TModel* M = ModelOf(E);
  return M ? M->Blockade : 0;
}
inline int32_t Protection(TSubUnit& E) {
  const TModel* M = ModelOf(E);
  return M ? M->Protection : 0;
}
inline int32_t Range(TSubUnit& E) {
  const TModel* M = ModelOf(E);
  return M ? M->Range : 0;
}
// Current cohesion in percent of the maximum, 0..100; 100 with the cohesion rules off, for
// a lone leader and for a model of no cohesion.
inline int32_t CohesionPerc(TSubUnit& E) {
  if (!rulCohesion || IsLeaderOnly(E)) return 100;
  const int32_t Max = E.MaxCohesion();
  if (Max <= 0) return 100;
  return std::clamp(static_cast<int32_t>(std::nearbyint(E.GetCohesion() * 100.0 / Max)), 0, 100);
}
// A leader's power percentage.
inline int32_t LeaderValue(TSubUnit& E) {
  return static_cast<int32_t>(std::nearbyint(
      (E.GetStrategic() + Offensive(E) + Defensive(E)) * cbtLeaderBonus / 2.5 + 100));
}
// The model's attributes contain Text (case-insensitive).
inline bool HasAttribute(TSubUnit& E, const std::string& Text) {
  const TModel* M = ModelOf(E);
  if (!M || Text.empty()) return false;
  auto Lower = [](std::string S) {
    for (char& C : S)
      if (C >= 'A' && C <= 'Z') C = static_cast<char>(C - 'A' + 'a');
    return S;
  };
  return Lower(M->Attributes).find(Lower(Text)) != std::string::npos;
}

}  // namespace elemread
