// The selection checks that the region and population commands share: which region (or, with
// ALL, which faction's regions) a command acts on, and the report lines when the selections do
// not allow it. Each check reports at once and counts; the caller changes nothing when the
// count is above 0.
#pragma once

#include <cstdint>
#include <string>

class TRegion;
class TRegionCmn;
class TScriptEngine;
class TStringList;

namespace scripttarget {

// What a command needs of the selections, checked in this order.
enum TNeed : unsigned {
  ndRegion = 1,      // a selected region, unless ALL: "=> <Name> command, no region selected"
  ndLand = 2,        // a selected region on land: "<Name> command, not a land region." (a remark)
  ndLandCounts = 4,  // with ndLand: the not-land line is "=> ..." and counts
  ndFaction = 8,     // a selected faction: "=> <Name> command, no faction selected"
};

// The counted errors of the checks in Needs. NoRegion replaces the no-region text when given.
int32_t CheckTarget(TScriptEngine& E, const std::string& Name, bool All, unsigned Needs,
                    const char* NoRegion = nullptr);

// The checks of the commands that act on the selected faction's view of a region, given as
// "Value" (the selected region) or "RegionUID; Value": one or two parameters, a selected
// faction, and in the one-parameter form a selected region (a counted error, or with
// RemarkOnly a remark that ends the command). False when the command goes no further; Errors
// holds what it counted.
bool CheckViewForm(TScriptEngine& E, const std::string& Name, const TStringList& Params, bool RemarkOnly,
                   int32_t& Errors);

// The region common of the view's region; nil when the map holds no such region.
TRegionCmn* CmnOf(const TScriptEngine& E, const TRegion* View);

}  // namespace scripttarget
