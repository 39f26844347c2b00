// The segments of the game-actor phase that are not historical options (reinforcements,
// replacements, loyalty and economic programmes, transport purchases) and what they share
// with the phase: the request helpers, the region pick of the placement rules and the
// erroneous-request line.
#pragma once

#include <cstdint>
#include <string>

class TFaction;
class TRegion;
class TScriptRunner;
class TStructure;
class TWorld;

namespace hostactors {

// What a segment works with while the phase walks one faction.
struct TActorTurn {
  TWorld& World;
  // The engine whose weighted region pick places purchases; nil: nothing can be placed.
  TScriptRunner* Scripts = nullptr;
};

// The count of a simple request's text: a decimal integer within 32 bits, anything else 0.
int32_t RequestCount(const std::string& Text);
// Removes the first pair of the simple request UID, whatever its count.
void CancelSimple(TFaction& F, int32_t UID);
// Removes the pair of the complex request UID whose record (its text) holds those keys,
// whatever its count.
void CancelComplex(TFaction& F, int32_t UID, const std::string& Text);
// While "FullDebug" is on: the host line of an erroneous request of the segment.
void LogErroneous(const std::string& Segment, int32_t UID, const TFaction& F);
// The name a city shows: its own, else (a generated name) the region's.
std::string CityDisplayName(const TStructure* City, TRegion& Region);
// Whether the area UID names an area of the map.
bool IsKnownArea(int32_t AreaUID);
// The faction's view of a region of the area drawn by the rule Words, nil when none.
TRegion* SelectInArea(TActorTurn& T, TFaction& F, int32_t AreaUID, const std::string& Words);

void ReplacementsSegment(TActorTurn& T, TFaction& F);
void LoyaltiesSegment(TActorTurn& T, TFaction& F);
void ReinforcementsSegment(TActorTurn& T, TFaction& F);
void EconomicsSegment(TActorTurn& T, TFaction& F);
void TransportsSegment(TActorTurn& T, TFaction& F);

}  // namespace hostactors
