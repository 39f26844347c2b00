// How well a group would do attacking or defending a region, and how long it takes to get
// there: the arithmetic of the force evaluation kept apart from the world, so that each rule
// can be checked on its own.
#pragma once

#include <cstdint>

namespace aiforce {

// A path cost at or above this many days means the region cannot be reached.
constexpr int32_t UnreachableDays = 3000;
// Evaluation modes.
constexpr int32_t ModeAttack = 1;
constexpr int32_t ModeDefend = 2;
// The least usable fitness of each mode.
constexpr int32_t MinDefendFitness = 30;
constexpr int32_t MinAttackFitness = 50;

// What the fitness of a group against a region's need is made of, once the world was asked.
struct TForceTerms {
  int32_t Mode = ModeAttack;
  int32_t P = 0;     // the group's power (with its HQ stacks) and the extra power
  int32_t N = 0;     // the region's need
  int32_t Q = 0;     // the need seen through the group's fire modifier on that terrain
  int32_t Cap = 0;   // 90 % of the theater's highest need (P + 1 without one)
  int32_t CU = 0;    // combat units weighted by command cost
  int32_t R1 = 0;    // half the command maxima of ranks 1 and 2
  int32_t R2 = 0;
  bool Balanced = false;      // no more support units than combat units
  bool HasValue = false;      // the region has a strategic value for the faction
  bool HasFort = false;       // the faction's view of the region holds a fort
  bool InRegion = false;      // the group stands in the region
  bool Contested = false;     // not an allied region, or enemy fighting units are there
};

// The size bound of the group for the region (0: none).
int32_t SizeBound(const TForceTerms& T);
// The fitness before the usable threshold, the path and the weather (a real number).
double BaseFitness(const TForceTerms& T);
// The least fitness the mode uses; 0 for another mode's never-usable evaluation.
int32_t MinFitness(int32_t Mode);
// Every full turn of Days costs Rate percent, compounded, and the remainder its share of Rate.
void TravelDecay(int32_t Days, int32_t DaysPerTurn, int32_t Rate, double& Value);
// By how many percent the longer of two travel times exceeds the shorter; MaxInt when either
// is unreachable or not positive.
int32_t MoveTimeGap(int32_t A, int32_t B);

}  // namespace aiforce
