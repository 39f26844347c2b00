// The criteria of the computer player's region picker: selection bits (which regions are
// candidates and their first weight) and weighting bits (applied in a fixed order, each followed
// by a rescale to 100).
#pragma once

#include <cstdint>

namespace aipick {

constexpr int32_t rpcAddAllLand = 0x0001, rpcAddAllWater = 0x0002, rpcSupply = 0x0004, rpcOwnHarbor = 0x0008,
                  rpcOppHarbor = 0x0010, rpcTravel = 0x0020, rpcThreat = 0x0040, rpcSafety = 0x0080,
                  rpcNeed = 0x0100, rpcSelfVal = 0x0200, rpcOwnerVal = 0x0400, rpcToWater = 0x0800,
                  rpcOwnPower = 0x1000, rpcAnyOwnHarbor = 0x2000, rpcAllyStruc = 0x4000, rpcEnemyStruc = 0x8000;

// Candidates costed for travel: the best 6, or 8 while the AI may take more time.
int32_t TravelTrimSize();

}  // namespace aipick
