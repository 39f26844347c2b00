// The averaging rule of a unit's cohesion percentage, shared by the readings that find each
// element's percentage their own way (through a memo, from a sort's readings, through the
// maxima kept for a shot). Included by the few files that read it.
#pragma once

#include <cstdint>

#include "core/URounding.h"
#include "forces/USubUnit.h"
#include "forces/USubUnitRules.h"
#include "forces/UUnit.h"

namespace forcesrules {

// The average of the percentages Perc gives the unit's elements (its index, the element and its
// model) that are not leaders alone; -1 when one gives -1. Each element's model is looked up
// once, for whether it is a leader alone and for its percentage. A unit of a lone leader (one
// element, passed over) reads 100; one of several elements, all passed over, 0.
template <class TPerc>
int32_t AverageElementCohesionPerc(const TUnit& U, TPerc Perc) {
  int32_t Sum = 0, N = 0;
  for (int32_t I = 0; I < U.Count(); ++I) {
    TSubUnit& E = *U.Get(I);
    const TModel* M = E.GetModel();
    if (LeaderOnlyWith(M, E.RankOffset)) continue;
    const int32_t P = Perc(I, E, M);
    if (P < 0) return -1;
    Sum += P;
    ++N;
  }
  if (N == 0) return U.Count() == 1 ? 100 : 0;
  return RoundHalfEven(static_cast<double>(Sum) / N);
}

}  // namespace forcesrules
