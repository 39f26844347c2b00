// Small arithmetic shared by the element, leader and command rules of this folder.
#pragma once

#include <cstdint>

class TSubUnit;

namespace forcesrules {

// Nearest integer, halves to the even neighbour, held within the int32 range.
int32_t RoundHalfEven(double X);
// V raised or lowered by Modifier percent: Round(V / 100 x (Modifier + 100)).
int32_t Percent(int32_t V, int32_t Modifier);
// Slot Slot of the element's faction's theater commander for the theater where its stack
// stands; 0 without stack, faction or theater.
int32_t TheaterSlot(TSubUnit& E, int32_t Slot);

}  // namespace forcesrules
