// What the cost of a faction's requests (TFaction::GetRequestedActorsCosts) reads of its units:
// the unit list it builds and the count of combined units not yet paid for. A caller that asks
// for that cost again and again while no unit, stack or region view of the faction is made,
// changed, moved or freed, and nothing else builds the unit list, holds them for the faction:
// the first call reads them, the later ones take them as they were (a list built again from the
// same units is the same list). The requests themselves are read anew by every call. The unit
// type count and the replacement needs, asked under the hold, take that list as it stands too.
#pragma once

#include <cstdint>

class TFaction;

class TRequestUnitsHold {
public:
  explicit TRequestUnitsHold(const TFaction& F);
  ~TRequestUnitsHold();
  TRequestUnitsHold(const TRequestUnitsHold&) = delete;
  TRequestUnitsHold& operator=(const TRequestUnitsHold&) = delete;

  // The hold of the faction, nil while none is kept for it (the innermost when nested).
  static TRequestUnitsHold* Of(const TFaction& F);

  bool Read = false;      // the unit list is built and Combined counted
  int32_t Combined = 0;   // combined units not yet paid for

private:
  const TFaction* Faction;
  TRequestUnitsHold* Outer;
};

// F.BuildUnitList (0, -1), unless a hold of F has read that list already: it stands as built.
void BuildHeldUnitList(TFaction& F);
