// A faction's counters of the battle it is fighting in a region: what it and its opponents
// brought (postures, power, elements, models, leaders, men, horses and guns), the hits
// inflicted, and the retreats. The battle engine resets it when a battle starts and its
// report window reads it; the battle decisions of the faction fill it.
#pragma once

#include <cstdint>
#include <string>

#include "core/UKeyedLists.h"

class TSubUnit;

// One side's counters as the faction records them.
struct TBattleSideSummary {
  int32_t MinPosture = 99;  // the lowest posture of the side's stacks; -1 for an assault
  int32_t Power = 0;
  int32_t Elements = 0;     // every element counted
  int32_t FightingElements = 0;  // elements that are not lone leaders nor of model type 5
  TDoubleList ModelCounts;  // model UID -> elements
  // Percentages of the elements once divided (counts before): unit state value 1, ammunition
  // covered, inside a structure, forced march.
  int32_t StateOnePerc = 0, AmmoPerc = 0, InStructurePerc = 0, ForcedMarchPerc = 0;
  int32_t ActivationSum = 0, WindGaugeSum = 0;  // per element, then divided
  int32_t Entrenchment = 0;                     // per element, then divided
  std::string LeaderText;  // per lone leader: model, ratings, rank, experience level, "|"
  TSubUnit* Commander = nullptr;
  int32_t CommanderModel = -1;
  int32_t Men = 0, Horses = 0, Guns = 0;
  int32_t CommandPenaltyCount = 0;  // elements of stacks with a command penalty
  int32_t DefendingCount = 0;       // elements of land stacks not attacking nor crossing
  int32_t LandingCount = 0;         // elements of stacks landing on a beach
  int32_t CrossingCount = 0;        // elements of stacks fighting across a crossing
};

class TBattleSummary {
public:
  TBattleSideSummary Own, Enemy;
  int32_t Weather = 0;
  int32_t HitsInflicted1 = 0, HitsInflicted2 = 0;  // the two hits-inflicted counters
  int32_t Retreats = 0;
  int32_t ForcedRetreats = 0;
  int32_t RetreatsWithoutRoom = 0;       // of this faction's side
  int32_t OppRetreatsWithoutRoom = 0;    // of the side it fought
  void Reset() { *this = TBattleSummary(); }
};
