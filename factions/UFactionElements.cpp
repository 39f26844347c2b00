// Counts of a faction's elements over all its stacks, for the rules that weigh a nation's
// forces (the research modifiers).
#include "factions/UFaction.h"
#include "forces/UGroup.h"

int32_t TFaction::CountGroupElements(const TCodeSet& Families) const {
  int64_t N = 0;
  for (const auto& G : Groups) N += G->CountElementsOfFamilies(Families);
  return static_cast<int32_t>(std::min<int64_t>(N, INT32_MAX));
}

int32_t TFaction::CountElementsWithAttribute(const std::string& Attribute) const {
  int64_t N = 0;
  for (const auto& G : Groups) N += G->CountSubUnitsWithAttribute(Attribute);
  return static_cast<int32_t>(std::min<int64_t>(N, INT32_MAX));
}
