/*
 * Turns theater region lists into arrays indexed by region UID, each grown to the highest UID met.
 */
#include "ai/UAITheaterIndex.h"

namespace aitheater {

TTheaterOfRegion::TTheaterOfRegion(const TFaction& F) : FF(F) {
  for (const auto& T : F.AITheaters)
    for (int32_t I = 0; I < T->CoreRegions.Count(); ++I) {
      const int32_t R = T->CoreRegions.GetInt(I);
      // Negative UIDs get no slot; Get hands them to the faction's own scan.
      if (R < 0) continue;
      if (static_cast<size_t>(R) >= FBy.size()) FBy.resize(static_cast<size_t>(R) + 1, nullptr);
      // A region already claimed keeps its earlier theater.
      if (!FBy[static_cast<size_t>(R)]) FBy[static_cast<size_t>(R)] = T.get();
    }
}

TTheaterRegions::TTheaterRegions(const TArea& T) : FT(T) {
  for (int32_t I = 0; I < T.Count(); ++I) {
    const int32_t R = T.GetInt(I);
    if (R < 0) continue;
    if (static_cast<size_t>(R) >= FIn.size()) FIn.resize(static_cast<size_t>(R) + 1, 0);
    FIn[static_cast<size_t>(R)] = 1;
  }
}

}  // namespace aitheater
