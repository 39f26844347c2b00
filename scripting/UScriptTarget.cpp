/*
 * Tests the engine's region and faction selections for a command and writes a report line for each
 * one that fails. CheckTarget and CheckViewForm carry on after a counted error, so one call can
 * report several problems at once. CmnOf turns a faction's view into the region common, and
 * CheckTarget uses it where a region off land counts as an error.
 */
#include "scripting/UScriptTarget.h"

#include "control/UGameSim.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "scripting/UScriptAmounts.h"
#include "scripting/UScriptEngine.h"

namespace scripttarget {

int32_t CheckTarget(TScriptEngine& E, const std::string& Name, bool All, unsigned Needs, const char* NoRegion) {
  int32_t R = 0;
  TRegion* View = E.RegionSel();
  if (!All && (Needs & ndRegion) && !View) {
    E.AddReportLine({NoRegion ? std::string(NoRegion) : "=> " + Name + " command, no region selected"});
    ++R;
  }
  const bool Counts = (Needs & ndLandCounts) != 0;
  // Where the line counts, a region the commons lack is refused as well: the command would write there.
  if (!All && (Needs & ndLand) && View && (!scriptamounts::IsLandRegion(View->UID) || (Counts && !CmnOf(E, View)))) {
    E.AddReportLine({std::string(Counts ? "=> " : "") + Name + " command, not a land region."});
    R += Counts ? 1 : 0;
  }
  if ((Needs & ndFaction) && !E.FactionSel) {
    E.AddReportLine({"=> " + Name + " command, no faction selected"});
    ++R;
  }
  return R;
}

bool CheckViewForm(TScriptEngine& E, const std::string& Name, const TStringList& Params, bool RemarkOnly,
                   int32_t& Errors) {
  const int32_t N = Params.Count();
  Errors = 0;
  if (N != 1 && N != 2) {
    E.AddReportLine({"=> " + Name + " command, erroneous number of params", N});
    ++Errors;
  }
  if (!E.FactionSel) {
    E.AddReportLine({"=> " + Name + " command, no faction selected"});
    ++Errors;
  }
  // The two-parameter form names its region itself, so only the one-parameter form depends on the
  // selection.
  if (N == 1 && !E.RegionSel()) {
    if (RemarkOnly) {
      E.AddReportLine({Name + " command, no region selected"});
      // Errors may still be 0 here, so the caller must go by the result and not by the count.
      return false;
    }
    E.AddReportLine({"=> " + Name + " command, no region selected"});
    ++Errors;
  }
  return Errors == 0;
}

TRegionCmn* CmnOf(const TScriptEngine& E, const TRegion* View) {
  if (!View || !E.IsMapRegion(View->UID)) return nullptr;
  return E.Owner->RegionCmns->Get(View->UID);
}

}  // namespace scripttarget
