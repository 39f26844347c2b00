// Counts and readings of a stack's units that a record of the stack reads together.
#pragma once

#include <cstdint>
#include <vector>

class TGroup;
class TUnit;

namespace forcesrules {

// TGroup::CountCombatUnits(false) + TGroup::CountSupportUnits(false) in one walk: every unit
// not destroyed but a lone leader of support only, which neither counts. The support test,
// which reads every element, is made for lone leaders alone.
int32_t CountCombatAndSupportUnits(const TGroup& G);

// A unit's health percentage against MaxHits, its nominal or its elements' maximum hits, as
// TUnit::GetHitsPercent gives it for a unit holding elements.
int32_t HitsPercentOf(const TUnit& U, int32_t MaxHits);

// The nominal hits of units (TUnit::GetNominalHits) kept by unit definition: a replay shot reads
// them for every unit of every stack it records, and they depend only on the definition and its
// models. For one pass in which no definition or model changes.
class TNominalHits {
public:
  int32_t Of(const TUnit& U);

private:
  std::vector<int32_t> FHits;  // by unit definition; INT32_MIN where not read yet
};

// TGroup::GetAvgHealthPerc(false), the units' nominal hits read through Kept.
int32_t AvgHealthPerc(const TGroup& G, TNominalHits& Kept);

}  // namespace forcesrules
