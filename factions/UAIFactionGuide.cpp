/*
 * Saves and restores the computer player's guide as marker-delimited text, and recounts a
 * faction's mobile strength. The guide's own text wraps the landing text, the two coefficient
 * lists and the build weights, and reading takes the parts back in the same order. Reading
 * landings needs the region definitions and an owner, because a region is kept when the owner can
 * fetch a view of it. The totals are separate from the text: they are rebuilt from the faction's
 * stacks and never saved.
 */
#include "factions/UAIFactionGuide.h"

#include <algorithm>

#include "core/ZuProcUtils.h"
#include "database/UMap.h"
#include "factions/UFaction.h"
#include "regions/URegion.h"

namespace {

const char* const GuideMarker = "#Aifg#";

// Inserting at the upper bound keeps the list sorted and keeps duplicates: 3 put into 1, 3, 7
// gives 1, 3, 3, 7.
void AddSorted(std::vector<int32_t>& List, int32_t UID) { List.insert(std::upper_bound(List.begin(), List.end(), UID), UID); }

// Regions 4 and 9 become "4|9|"; the closing bar leaves an empty last piece, which the reader
// skips.
std::string RegionsText(const std::vector<int32_t>& List) {
  if (List.empty()) return "NULL";
  std::string S;
  for (const int32_t R : List) S += std::to_string(R) + "|";
  return S;
}

}  // namespace

// ---- TAILandingOps --------------------------------------------------------------------------

TAILandingOps::TAILandingOps(TFaction* Owner) : pFaction(Owner) {
  if (!Owner) Log({"TAILandingOps.Create", " Erroneous object creation"}, sevCritical, true, false, 0);
}

void TAILandingOps::Clear() {
  PlannedLandings.clear();
  LandingList2.clear();
  LandingList3.clear();
  LandingOpsValue = 0;
}

std::string TAILandingOps::Serialize() const {
  // With value 0 and planned regions 4 and 9 the text is "0&4|9|&NULL&NULL&".
  return std::to_string(LandingOpsValue) + "&" + RegionsText(PlannedLandings) + "&" + RegionsText(LandingList2) +
         "&" + RegionsText(LandingList3) + "&";
}

void TAILandingOps::UnSerialize(const std::string& S) {
  Clear();
  // The lists are already cleared here, so a refused text leaves no landings and the value 0.
  if (CountFields(S, '&') != 4) return;
  LandingOpsValue = StrToIntSafe(GetWord(S, 1, '&', true), true, 0);
  // Without region definitions the limit is 0, so the range check below drops every region.
  const int32_t Regions = RegionDefs ? RegionDefs->Count() : 0;
  std::vector<int32_t>* Lists[3] = {&PlannedLandings, &LandingList2, &LandingList3};
  for (int32_t L = 0; L < 3; ++L) {
    const std::string Field = GetWord(S, L + 2, '&', true);
    // One pass over the field: a long list costs time in proportion to its length.
    size_t Start = 0;
    // The test includes the end position, where substr gives an empty piece; the step past the end
    // then stops the loop.
    while (Start <= Field.size()) {
      size_t End = Field.find('|', Start);
      if (End == std::string::npos) End = Field.size();
      const std::string F = Field.substr(Start, End - Start);
      Start = End + 1;
      if (F.empty() || F == "NULL") continue;
      const int32_t V = StrToIntSafe(F, true, 0);
      if (V < 0 || V >= Regions || !pFaction) continue;
      // The faction gets its view of the region, as a landing there needs one.
      if (pFaction->Regions.Fetch(V, true)) AddSorted(*Lists[L], V);
    }
  }
}

// ---- TAIFactionGuide ------------------------------------------------------------------------

TAIFactionGuide::TAIFactionGuide(TFaction* Owner) : pFaction(Owner), LandingOps(Owner) {
  if (!Owner) Log({"TAIFactionGuide.Create", " Erroneous object creation"}, sevCritical, true, false, 0);
}

std::string TAIFactionGuide::Serialize() const {
  return std::string(GuideMarker) + LandingOps.Serialize() + GuideMarker + AggroCoeffs.Serialize() + GuideMarker +
         LocalInterests.Serialize() + GuideMarker + std::to_string(LandBuild) + "|" + std::to_string(NavBuild) +
         GuideMarker;
}

void TAIFactionGuide::UnSerialize(const std::string& S) {
  LandingOps.UnSerialize(TextBetween(S, GuideMarker, 1));
  AggroCoeffs.UnSerialize(TextBetween(S, GuideMarker, 2), true);
  LocalInterests.UnSerialize(TextBetween(S, GuideMarker, 3), true);
  const std::string Build = TextBetween(S, GuideMarker, 4);
  // An absent part leaves both weights as they were, while the calls above hand an absent part on
  // as it comes.
  if (!Build.empty()) {
    LandBuild = StrToIntSafe(GetWord(Build, 1, '|', true), true, 0);
    NavBuild = StrToIntSafe(GetWord(Build, 2, '|', true), true, 0);
  }
}

// ---- the faction's totals -------------------------------------------------------------------

void TFaction::CalcAIGuideTotals() {
  TAIFactionGuide& G = AIGuide;
  // Zeroed first, since the loop adds to these totals and a second count would otherwise double
  // them.
  G.LandPower = G.LandWeight = G.NavalPower = G.TransportCapacity = 0;
  for (const auto& Grp : Groups) {
    // Stacks that are fixed or static add nothing to any total.
    if (Grp->IsFixedOrStatic(true, 0)) continue;
    const int32_t Kind = Grp->GetKind();
    if (Kind == 0) {
      G.LandPower += Grp->GetPower();
      G.LandWeight += Grp->GetTotalWeight();
    } else if (Kind == 2) {
      G.NavalPower += Grp->GetPower();
      G.TransportCapacity += Grp->GetTransportCapacity();
    }
  }
  // Both powers are raised to at least 1, even with no stacks; the weight and the capacity may
  // stay 0.
  G.LandPower = std::max(G.LandPower, 1);
  G.NavalPower = std::max(G.NavalPower, 1);
}
