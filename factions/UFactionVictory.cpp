// A faction's standing: its objectives and the victory points it holds, its victory state
// under the scenario's victory rule, its place by victory points, the victory and engagement
// points it gains in a turn, the prestige cost of political acts, the efficiency of its
// national morale; and its capitals with the candidates for a new one.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "core/URounding.h"
#include "core/USettings.h"
#include "database/UFactionDef.h"
#include "database/UMap.h"
#include "database/UMerchandise.h"
#include "factions/UFaction.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "regions/UStructures.h"
#include "regions/UWorld.h"

namespace {

// A region of the map: objectives and capitals naming another are passed over.
bool OnMap(int32_t RegionUID) { return RegionDefs && RegionUID >= 0 && RegionUID < RegionDefs->Count(); }

// Fixed values of the victory rules.
constexpr int32_t PrestigeCostPercent = 50;
// The formula reaches this cap at a morale of 150: 100 - 50 * (100 - 150) / 100 = 125.
constexpr int32_t MoraleEfficiencyCap = 125;
constexpr int32_t MoraleEfficiencySlope = 50;
// Keeps the target above the reference faction's own points, whatever smaller percentage
// IntLine[10] holds.
constexpr int32_t LeastVPTargetPercent = 101;
// Divided by 100 like the other products in GetVPTarget, so a faction with no reference gets a
// target of 10000.
constexpr int32_t VPTargetWithoutReference = 1000000;
constexpr int32_t CandidateLeastLoyalty = 50;

}  // namespace

// ---- national values: victory ----

bool TFaction::IsObjectiveRegion(int32_t RegionUID) const { return Objectives.ContainsKey(RegionUID); }

// An objective that is also a capital counts its value times the capital's weight: value 3 and
// weight 2 give 6. The product is formed in 64 bits and clamped; a region that is no capital keeps
// its plain value.
int32_t TFaction::GetObjectiveValue(int32_t RegionUID) const {
  const int32_t V = Objectives.GetValue(RegionUID);
  const int32_t W = Capitals.GetValue(RegionUID);
  return V != 0 && W != 0 ? Clamp32(static_cast<int64_t>(V) * W) : V;
}

int32_t TFaction::GetObjectiveRegion(int32_t Index) const {
  return Index >= 0 && Index < Objectives.Count() ? Objectives.Keys.GetInt(Index) : -1;
}

// Fills both cached figures in one walk over the regions. Without a world they become 0, which the
// getters take as computed, not as missing.
void TFaction::CalcVPHeld() {
  int64_t VP = 0;
  int32_t Held = 0;
  const TWorld* W = GetWorld();
  const TRegionCmns* Cmns = W ? W->RegionCmns.get() : nullptr;
  for (int32_t R = 0; Cmns && R < Cmns->Count(); ++R) {
    VP += Cmns->GetControlledVP(UID, R);
    if (IsObjectiveRegion(R) && Cmns->IsRegionHeld(UID, R, false)) ++Held;
  }
  RegionVPHeld = Clamp32(VP);
  ObjectivesHeld = Held;
}

// A negative figure means not yet computed. Code that changes control of regions has to set it
// below 0 again, or call CalcVPHeld, for the change to show here.
int32_t TFaction::GetRegionVPHeld() {
  if (RegionVPHeld < 0) CalcVPHeld();
  return RegionVPHeld;
}

int32_t TFaction::GetObjectivesHeld() {
  if (ObjectivesHeld < 0) CalcVPHeld();
  return ObjectivesHeld;
}

// Answers 0 while nothing is decided, 1 when the rule's condition is met and 2 when morale under
// rule 2 has sunk to its lower bound. Once the last turn is reached without either, it answers 3
// or 5 by comparing victory points.
int32_t TFaction::GetVictoryState() {
  const TWorld* W = GetWorld();
  if (!W) return 0;
  const int32_t Rule = rulNationalMorale;
  // Under rule 3 only factions of kind 0 compete; the others stay at 0 even after the last turn.
  if (Rule == 3 && GetFactionKind() != 0) return 0;
  const bool AtEnd = W->TurnNumber >= W->GetLastTurn();
  // IntLine[11] at 1 lets the rule be tested in every turn; otherwise it is tested only from the
  // last turn on.
  if (IntLine[11] == 1 || AtEnd) {
    switch (Rule) {
      case 0:
      case 1:
        if (GetRegionVPHeld() >= IntLine[10] && GetObjectivesHeld() >= GetObjectiveCount()) return 1;
        break;
      case 2:
        if (GetMorale() >= IntLine[21]) return 1;
        if (GetMorale() <= IntLine[22]) return 2;
        break;
      case 3:
        if (GetVP() >= GetVPTarget()) return 1;
        break;
      default:
        break;
    }
  }
  if (!AtEnd) return 0;
  const int32_t Own = GetVP();
  // A tie is enough for 3, so 5 requires strictly more points than every other faction whose kind
  // is not 3.
  if (const TFactions* L = RelationFactions())
    for (const auto& F : *L)
      if (F.get() != this && F->GetFactionKind() != 3 && F->GetVP() >= Own) return 3;
  return 5;
}

// Counts the factions strictly ahead, so equals share a place: points of 100, 80, 80 and 50 give
// places 1, 2, 2 and 4.
int32_t TFaction::GetVPRank(bool KindZeroOnly) {
  int32_t Rank = 1;
  const int32_t Own = GetVP();
  if (const TFactions* L = RelationFactions())
    for (const auto& F : *L)
      if (F.get() != this && (!KindZeroOnly || F->GetFactionKind() == 0) && F->GetVP() > Own) ++Rank;
  return Rank;
}

int32_t TFaction::GetVPTarget() {
  const TWorld* W = GetWorld();
  TFaction* Leader = W ? W->LeaderFaction : nullptr;
  TFaction* RunnerUp = W ? W->RunnerUpFaction : nullptr;
  // The percentage stays undivided until the end: 150 percent of a leader's 200 points is 30000
  // here and 300 after the division.
  const double P = std::max(LeastVPTargetPercent, IntLine[10]);
  double A = VPTargetWithoutReference;
  // The first-placed faction of kind 0 is measured against the runner-up, since measuring it
  // against its own points would move the target along with them.
  if (GetFactionKind() == 0 && VPRankAll == 1 && RunnerUp)
    A = P * RunnerUp->GetVP();
  else if (Leader)
    A = P * Leader->GetVP();
  return std::max(1, RoundHalfEven(A / 100));
}

int32_t TFaction::CalcVPGain() {
  const TWorld* W = GetWorld();
  const TRegionCmns* Cmns = W ? W->RegionCmns.get() : nullptr;
  int64_t A = GetRegionVPHeld();
  // Only the number of objectives held is known here, so the values are taken from that many
  // entries at the front of the list.
  const int32_t Held = std::min(GetObjectivesHeld(), GetObjectiveCount());
  for (int32_t I = 0; Cmns && I < Held; ++I) A += Cmns->GetVPClass(GetObjectiveValue(GetObjectiveRegion(I)));
  // The modifier and the diplomacy term are percentage points on a base of 100: a modifier of 10
  // with diplomacy at rulerNoChangeValue turns 50 points into 55.
  const double Percent = 100.0 + FM_GetFacModValue(202) +
                         (static_cast<double>(GetDiplomacy()) - rulerNoChangeValue) * rulerChangeVPAccrualGain;
  return RoundHalfEven(static_cast<double>(A) * Percent / 100);
}

int32_t TFaction::CalcEngagementPtsGain() {
  int64_t Gain = RoundHalfEven(static_cast<double>(GetRegionVPHeld()) * eptEngagementPtsStrat / 100);
  const int32_t Held = std::min(GetObjectivesHeld(), GetObjectiveCount());
  for (int32_t I = 0; I < Held; ++I)
    Gain += static_cast<int64_t>(TRegionCmns::GetVPClass(GetObjectiveValue(GetObjectiveRegion(I)))) *
            eptEngagementPtsObj;
  return Clamp32(Gain);
}

// The cost grows with the faction's victory points but never drops below Base. For a Base of 10,
// 400 points give 20, while 100 points would give 5 and so cost 10; the two meet at 200 points.
int32_t TFaction::GetPrestigeCost(int32_t Base) {
  const double Scaled = static_cast<double>(Base) * GetVP() / 100 * PrestigeCostPercent / 100;
  return std::max(Base, RoundHalfEven(Scaled));
}

int32_t TFaction::GetMoraleEfficiency() const {
  // A module without a morale merchandise keeps no national morale: nothing to scale by.
  if (SlotMerchandiseUID(astMorale) < 0) return 100;
  // The getter takes in a pending morale value once; it changes nothing else.
  const double Morale = const_cast<TFaction*>(this)->GetMorale();
  // Morale counts in steps of ten: 84 becomes 80, which gives an efficiency of 90.
  const double M = std::nearbyint(Morale / 10) * 10;
  return std::min(MoraleEfficiencyCap, RoundHalfEven(100 - MoraleEfficiencySlope * (100 - M) / 100));
}

// ---- national values: capitals ----

void TFaction::SetCapital(int32_t RegionUID, int32_t Weight) {
  const TFactionDef* D = GetFactionDef();
  // A faction without a definition is treated as allowed one capital.
  const int32_t Max = D ? D->MaxCapitalNb : 1;
  if (Max == 0) return;
  // Where one capital is allowed, a positive weight replaces the old one. A weight of 0 or less
  // leaves the other entries alone.
  if (Max == 1 && Capitals.Count() > 0 && Weight > 0) Capitals.Clear();
  Capitals.SetValue(RegionUID, Weight, false, true);
}

// Picks the heaviest capital that passes the filters, the first in list order among equals. Weight
// is written only when one is found, so the caller must set it beforehand.
TRegion* TFaction::GetCapital(int32_t& Weight, bool NeedCity, bool NotBesieged) {
  TRegion* Best = nullptr;
  int32_t BestWeight = 0;
  for (int32_t I = 0; I < Capitals.Count(); ++I) {
    const int32_t R = Capitals.Keys.GetInt(I), W = Capitals.IntValues.GetInt(I);
    // Best is tested as well as the weight so that the first fitting capital is accepted even with
    // a weight of 0 or less.
    if ((Best && W <= BestWeight) || !OnMap(R)) continue;
    TRegion* V = Regions.Fetch(R, true);
    if (!V || (NeedCity && !V->GetCity()) || (NotBesieged && V->Besieged)) continue;
    Best = V;
    BestWeight = W;
  }
  if (Best) Weight = BestWeight;
  return Best;
}

TRegion* TFaction::GetCapitalRegion(bool NeedCity, bool NotBesieged) {
  int32_t Weight = 0;
  return GetCapital(Weight, NeedCity, NotBesieged);
}

// May still be null with NeedCity false, when the chosen capital region has no city.
TStructure* TFaction::GetCapitalCity(bool NeedCity, bool NotBesieged) {
  TRegion* V = GetCapitalRegion(NeedCity, NotBesieged);
  return V ? V->GetCity() : nullptr;
}

bool TFaction::HasCapitalIn(const TIntList& RegionUIDs) const {
  for (int32_t I = 0; I < Capitals.Count(); ++I)
    if (RegionUIDs.Contains(Capitals.Keys.GetInt(I), false)) return true;
  return false;
}

// A besieged capital keeps its standing here, but one without a city does not; -1 records that
// none is left.
void TFaction::UpdateCapital() {
  const TRegion* V = GetCapitalRegion(true, false);
  CapitalRegion = V ? V->UID : -1;
}

TRegion* TFaction::GetCapitalCandidate(const TIntList* Exclude, bool SkipCapitals) {
  TRegion* Best = nullptr;
  int64_t BestScore = 0;
  for (int32_t I = 0; I < Objectives.Count(); ++I) {
    const int32_t R = Objectives.Keys.GetInt(I);
    if (!OnMap(R) || (SkipCapitals && IsCapitalRegion(R)) || (Exclude && Exclude->Contains(R, false))) continue;
    TRegion* V = Regions.Fetch(R, true);
    const TStructure* City = V ? V->GetCity() : nullptr;
    if (!City || V->GetLoyalty() < CandidateLeastLoyalty) continue;
    // Half the city level, rounded down, is added to the objective value: value 10 with a level 5
    // city scores 12. On equal scores the earlier objective stays.
    const int64_t Score = static_cast<int64_t>(GetObjectiveValue(R)) + City->Level / 2;
    if (!Best || Score > BestScore) {
      Best = V;
      BestScore = Score;
    }
  }
  return Best;
}

// Takes the best candidate again and again, excluding those already chosen, so List is ordered
// from best to worst. It ends shorter than N when the candidates run out; existing capitals are
// left out.
void TFaction::GetCapitalCandidates(int32_t N, std::vector<TRegion*>& List) {
  List.clear();
  TIntList Chosen;
  while (static_cast<int32_t>(List.size()) < N) {
    TRegion* V = GetCapitalCandidate(&Chosen, true);
    if (!V) break;
    List.push_back(V);
    Chosen.AddInt(V->UID);
  }
}

// ---- end of national values: victory and capitals ----
