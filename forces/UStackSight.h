// The seen-by test of a stack once the viewer's detection in the stack's region is known.
#pragma once

#include <cstdint>

class TFaction;
class TGroup;

namespace forcesrules {

// Whether Viewer sees G, a stack of another faction on the main map, given Detect, the viewer's
// detection in G's region for G's kind as TRegionCmns::GetDetectValueWithAdj gives it: the rest
// of TGroup::IsSeenBy, for a caller that has read the detection already.
bool SeenWithDetection(TGroup& G, TFaction& Viewer, int32_t Weather, int32_t Detect);

}  // namespace forcesrules
