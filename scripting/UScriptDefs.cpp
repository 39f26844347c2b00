/*
 * Answers whether a key is a command word of the script language, whatever its letter case and the
 * blanks around it. The keyword table is turned into an upper-cased, sorted list without
 * duplicates, and that list into a hash set of views on its strings. Both are built once, on first
 * use, and must never change afterwards, since the views point into the list. A key of ordinary
 * length is folded in a stack buffer and looked up in the set; a longer one is searched for in the
 * list.
 */
#include "scripting/UScriptDefs.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/ZuProcUtils.h"

// ScriptKeywordCount in the header must be changed together with this table. Too many entries do
// not compile, but too few do: the rest of the array is then filled with null pointers, which
// SortedKeywords would hand to UpperCase. The order of the entries has no effect on the look-up.
const std::array<const char*, ScriptKeywordCount> ScriptKeywords = {
    "CreateFaction", "CreateGroup", "CreateUnit", "CreateSubUnit", "GenMsg", "CreateStruc",
    "CreatePop", "CustomUnit", "SelectRegion", "ChgEvtOccurs", "SelectFaction", "SelectGroup",
    "SelectUnit", "SelectSubUnits", "CountCtrlAreas", "CreateStruc", "SelectRegInArea",
    "SelUnqUnit", "PickFromRegList", "CountVP", "Apply", "GenName", "SetKind", "SetName",
    "SetType", "SetHealth", "SetControl", "ColonialPen", "ColStatus", "Development", "LoyaltyFac",
    "LoyaltyEth", "SetLevel", "Insurgent", "PlannedCityName", "Alliance", "ShortName", "Text",
    "Remplacement", "StartEvent", "Conditions", "Actions", "EndEvent", "FixedDate", "MinDate",
    "MaxDate", "Probability", "EvalEvent", "CountUnits", "SelUnitsInArea", "UpgradeUnit",
    "ResetSelUnit", "AutoRaise", "CivLevel", "VP", "AutoRaiseOn", "NumCreate", "Entranch", "InCS",
    "FixType", "MapOffSets", "ScenTurns", "ScenName", "Posture", "ObjectUID", "RemoveCuUnit",
    "EvalUnqUnit", "AddToRegList", "SelMostNumGroup", "ScenText", "SetWinLevel", "Objectives",
    "WinParams", "LooseParams", "Side1", "Side2", "EvalRgnOwned", "EvalRgnVP", "EvalRgnObj",
    "TurnIndex", "ScenDispName", "BlockState", "ChangeVPCount", "RulSuddenDeath", "RulPettyWar",
    "ChangeFixing", "WinParamsVP", "ScenBackGround1", "ScenBackGround2", "ScenDuration",
    "ScenFavored", "ScenVictoryCond", "PopUpText", "LooseParamsVP", "SetFacPassive",
    "SetFacUnselect", "IsTutorial", "AddSubFacRgn", "LoyaltyRule", "AddLoyFacCoeff",
    "ChangeLoyalty", "MoveUnit", "CheckAILevel", "NotEnemy", "OnAttack", "Transport", "ScenStart",
    "ScenEnd", "TurnsPerYear", "ChangeSupply", "ChangeRailPool", "ChangeRiverPool",
    "ChangeConscriptPool", "ChangeWSUPool", "SetNavalPool", "SetBlockades", "AddHarborNoBlock",
    "AddHarborBlockaded", "SetMoraleLevels", "EvalBlockade", "FlavorName", "SUFlavorName",
    "SetPromFlag", "ChangeUnitPool", "ChangeMoneyPool", "ChangeFacMorale", "ChangePriceInc",
    "ChangeActorPool", "ChangeAssetsProd", "SetCommit", "GMEParam", "SetTrsAssetsInfos",
    "SetRevoltersInfos", "ChgObjective", "SetCapitals", "SetCapital", "SetAIPoolRatios",
    "SelRegFromArea", "SetScorchEarthInfos", "RemoveUnqUnit", "SetCohesion", "EvalMorale",
    "PickUnit", "EvalRegionSel", "EvalFactionSel", "EvalGroupSel", "EvalUnitSel",
    "ChangeForeignEntry", "RemSubFacRgn", "AddXpToGroup", "AddXpToUnit", "ChgGroupHealth",
    "ChgUnitHealth", "ChgGroupCoh", "RemoveCuSubUnit", "ChgUnitCoh", "ActorEnabled",
    "ActorDisabled", "ActorUnderUse", "SelUnqSubUnit", "AltercuSubUnit", "EvalSubUnitSel",
    "SetLeaderActivity", "EvalForeignEntry", "ChgMoraleLevels", "ChgVPCount", "DescEvent",
    "ChgGroupFixing", "CountUnitDef", "SetTransport", "SelectUnqUnit", "MsgNeedRegion",
    "ChangeLoyaltyFac", "SetCombiUnits", "SetFixing", "PopUpAdvText", "CityStyle", "Replacement",
    "MapBounds", "CheckOption", "RemoveSubUnits", "EvalVP", "EvalMoney", "EvalConscript",
    "EvalWSU", "GenTextMsg", "ChgOption", "ChangeOption", "AddGarrison", "ClearGarrisons",
    "ChgScenEnd", "ChgOneTurnMod", "EvalReplacement", "AltercuSubUnits", "SelectSubUnit",
    "ChgFacRelationships", "EvalLoyalty", "EvalControl", "SetFacMaxEntrench", "ChgPopEthnics",
    "RemUnqUnit", "ChgFacEngagementPts", "EvalEngagementPts", "EvalBattles", "SetPopTotalRaw",
    "PopMilitancyPerc", "SetAristosPercRaw", "SetUpperPercRaw", "SetMiddlePercRaw",
    "SetWorkersPercRaw", "SetPeasantsPercRaw", "SetServilesPercRaw", "PopEducationPerc",
    "ChgPopReligions", "ChgResSites", "SetUnknownRegions", "SetKnownRegions", "ChangeStrucPool",
    "ChangeStrucType", "ChangeUnitType", "EvalRgnStruc", "EvalSubUnitCount", "CheckIsPlayer",
    "SetEvtOccurs", "ChangeResStock", "EvalResource", "RegionStyle", "SetLoyalty",
    "AI.SetPoolRatio", "AI.SetAggro", "AI.ChgLocalInterest", "SetFactionAttribute", "ColStatus",
    "ColonialRev", "ChangeStrucLevel", "SetTechDiscovery", "EvalTechKnown", "LoseParams",
    "LoseParamsVP", "ChgAutoRaise", "SetAutoRaise", "AddNationalRegions", "RemNationalRegions",
    "RemoveStructure", "ChgPopulation", "ChgDevelopment", "ChgPopMilitancy", "ChgAristosCount",
    "ChgUpperCount", "ChgMiddleCount", "ChgWorkersCount", "ChgPeasantsCount", "ChgServilesCount",
    "ChgPopEducation", "SubUnitCount", "SetSupplyMod", "ChangeSellTransaction",
    "ChangeBuyTransaction", "ChangeIntrProd", "SetFormedCmdMax", "CreateCrisis",
    "AddFacModifiers", "RemFacModifiers", "FacModifierExists", "EnableDiploItem",
    "PopContentPerc", "ChgPopContent", "MakeTechKnown", "ChgPopMilitancyEx", "ChgPopContentEx",
    "ChgPopEducationEx", "SetFacStyle", "AddRulerToFac", "ChgPopDataByEthnic",
    "ChgPopDataByReligion", "SetUprisingInfos", "AddClaimedRegions", "RemClaimedRegions",
    "DiscoverResSites", "SetFacRelationships", "GenMCEvent", "ChangeLeadersPool",
    "AddProvLeaders", "RemProvLeaders", "SetAllFacTaxes", "SetTaxes", "SetRegionsAllKnown",
    "AddDynGraphic", "RemDynGraphic", "ObsoleteModelGen", "ChgFactionTag", "ChgGameRules",
    "AI.ChgAggro", "EvalDIAttribute", "AddDIToAllFac", "SetUnitPoolInfos", "IsObsoleteModelGen",
    "IsObsoleteStrucGen", "ObsoleteStrucGen", "SetBuildFlag", "AI.SetLandBuild", "AI.SetNavBuild",
    "EvalPrisoners", "ChgPrisoners", "EvalRgnWeather",
};

namespace {

// The table upper-cased and sorted, built on the first question.
const std::vector<std::string>& SortedKeywords() {
  // A function-local static: the language runs this initialiser once, even if several threads make
  // the first call together.
  static const std::vector<std::string> Sorted = [] {
    std::vector<std::string> V;
    for (const char* K : ScriptKeywords) V.push_back(UpperCase(K));
    // Sorting has to come first, as std::unique drops only neighbouring duplicates and the binary
    // search in IsScriptKeyword needs ordered data.
    std::sort(V.begin(), V.end());
    V.erase(std::unique(V.begin(), V.end()), V.end());
    return V;
  }();
  return Sorted;
}

// The keywords, upper-cased, for a look-up of a line's key without copying it.
const std::unordered_set<std::string_view>& KeywordSet() {
  // The views hold no text of their own. The list is finished before this set is, so it is also
  // destroyed after it, and being const it never moves its strings; a list that could grow would
  // leave the views dangling.
  static const std::unordered_set<std::string_view> Set(SortedKeywords().begin(), SortedKeywords().end());
  return Set;
}

}  // namespace

// Example: a tab, "setKind" and a space make 9 characters; B stops at 1 and E at 8, and the 7
// letters between become "SETKIND", which is found. An empty or blank key leaves B equal to E and
// gives false, since the table has no empty entry. The casts to unsigned char keep bytes above 127
// from counting as blanks where char is signed.
bool IsScriptKeyword(const std::string& Key) {
  // Every line a script runs asks this of its key: trimmed and upper-cased in a buffer on the
  // stack, which holds any keyword of the table.
  size_t B = 0, E = Key.size();
  while (B < E && static_cast<unsigned char>(Key[B]) <= ' ') ++B;
  while (E > B && static_cast<unsigned char>(Key[E - 1]) <= ' ') --E;
  // No room is needed for a closing zero, because the view made below carries its length; a
  // trimmed key of exactly 64 characters still fits.
  char Upper[64];
  // A longer key would overrun the buffer, so it takes the slower way with string copies. The
  // answer follows the same rule, so a keyword of more than 64 characters added to the table would
  // still be found.
  if (E - B > sizeof Upper) {
    const std::vector<std::string>& V = SortedKeywords();
    return std::binary_search(V.begin(), V.end(), Trim(UpperCase(Key)));
  }
  for (size_t I = B; I < E; ++I) {
    const char C = Key[I];
    // Only a to z are folded, independent of the locale: "k" is 107 and becomes 75, "K". Digits,
    // dots as in the "AI." keywords and other bytes pass unchanged.
    Upper[I - B] = C >= 'a' && C <= 'z' ? static_cast<char>(C - 32) : C;
  }
  // The view on the local buffer is used for this look-up alone and is not kept, so it cannot
  // outlive the buffer.
  return KeywordSet().count(std::string_view(Upper, E - B)) > 0;
}
