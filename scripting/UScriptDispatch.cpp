// The dispatcher: which command a line's keyword runs, according to where the line stands
// (anywhere, inside an event, in its Conditions block, in its Actions block). Each section
// lists its keywords in the order they are compared; several keywords may share one
// command. A keyword whose command is nil is accepted where it stands and runs nothing until
// its command is built.
#include <unordered_map>

#include "core/ZuProcUtils.h"
#include "scripting/UScriptDefs.h"
#include "scripting/UScriptEngine.h"

namespace {

using THandler = int32_t (TScriptEngine::*)(TStringList& Params);

struct TDispatchEntry {
  const char* Keyword;
  THandler Handler;
};

const TDispatchEntry AnywhereSection[] = {
    // scenario set-up
    {"ScenName", nullptr}, {"ScenDispName", nullptr},
    // events
    {"StartEvent", &TScriptEngine::StartEvent}, {"EndEvent", &TScriptEngine::EndEvent},
    // faction and region selection
    {"SelectFaction", &TScriptEngine::SelectFaction},
    // counting and unit conditions
    {"CountCtrlAreas", nullptr}, {"CountVP", nullptr}, {"PickUnit", nullptr},
    // leaders, taxes, graphics and rules
    {"MsgNeedRegion", nullptr},
    // faction modifiers, supply modifiers, prisoners and sub-unit count
    {"SubUnitCount", nullptr},
};
const TDispatchEntry InEventSection[] = {
    // selection reset
    {"ResetSelUnit", &TScriptEngine::ResetSelUnit},
    // events
    {"Conditions", &TScriptEngine::Conditions},
};
const TDispatchEntry ConditionsSection[] = {
    // date, chance and player conditions
    {"FixedDate", nullptr}, {"MinDate", nullptr}, {"MaxDate", nullptr}, {"Probability", nullptr},
    {"CheckAILevel", nullptr}, {"CheckIsPlayer", nullptr}, {"EvalEvent", nullptr},
    {"TurnIndex", nullptr},
    // counting and unit conditions
    {"CountUnits", nullptr}, {"CountUnitDef", nullptr}, {"EvalUnqUnit", nullptr},
    // region conditions
    {"EvalRgnOwned", nullptr}, {"NotEnemy", nullptr}, {"EvalRgnVP", nullptr},
    {"EvalRgnObj", nullptr}, {"EvalRgnStruc", nullptr},
    // comparison conditions
    {"EvalBlockade", nullptr}, {"EvalLoyalty", nullptr}, {"EvalControl", nullptr},
    {"EvalMorale", nullptr}, {"EvalVP", nullptr}, {"EvalConscript", nullptr},
    {"EvalRgnWeather", nullptr}, {"EvalSubUnitCount", nullptr}, {"EvalMoney", nullptr},
    {"EvalWSU", nullptr}, {"EvalForeignEntry", nullptr}, {"EvalEngagementPts", nullptr},
    {"EvalBattles", nullptr}, {"EvalResource", nullptr}, {"EvalTechKnown", nullptr},
    // selection, actor and option conditions
    {"EvalFactionSel", nullptr}, {"EvalGroupSel", nullptr}, {"EvalUnitSel", nullptr},
    {"EvalSubUnitSel", nullptr}, {"EvalRegionSel", nullptr}, {"ActorEnabled", nullptr},
    {"ActorDisabled", nullptr}, {"ActorUnderUse", nullptr}, {"CheckOption", nullptr},
    // options, garrisons and region knowledge
    {"EvalReplacement", nullptr},
    // faction modifiers, supply modifiers, prisoners and sub-unit count
    {"FacModifierExists", nullptr},
    // diplomatic items and crises
    {"EvalDIAttribute", nullptr},
    // unit types, upgrades and obsolete generations
    {"IsObsoleteModelGen", &TScriptEngine::IsObsoleteModelGen}, {"IsObsoleteStrucGen", &TScriptEngine::IsObsoleteStrucGen},
    // pools and stocks
    {"EvalPrisoners", nullptr},
    // faction and region selection
    {"SelectRegion", &TScriptEngine::SelectRegion}, {"SelectRegInArea", &TScriptEngine::SelectRegInArea}, {"SelRegFromArea", &TScriptEngine::SelectRegInArea},
    {"AddToRegList", &TScriptEngine::AddToRegList}, {"PickFromRegList", &TScriptEngine::PickFromRegList},
    // group and unit selection and removal
    {"SelectGroup", &TScriptEngine::SelectGroup}, {"SelMostNumGroup", &TScriptEngine::SelMostNumGroup}, {"SelectUnit", &TScriptEngine::SelectUnit},
    {"SelUnqUnit", &TScriptEngine::SelUnqUnit}, {"SelectUnqUnit", &TScriptEngine::SelUnqUnit}, {"SelUnitsInArea", &TScriptEngine::SelUnitsInArea},
    // sub-unit selection and removal
    {"SelUnqSubUnit", &TScriptEngine::SelUnqSubUnit}, {"SelectSubUnits", &TScriptEngine::SelectSubUnits}, {"SelectSubUnit", &TScriptEngine::SelectSubUnits},
};
const TDispatchEntry AfterConditionsSection[] = {
    // events
    {"Actions", &TScriptEngine::Actions},
};
const TDispatchEntry ActionsSection[] = {
    // faction and region selection
    {"SelectRegion", &TScriptEngine::SelectRegion}, {"SelectRegInArea", &TScriptEngine::SelectRegInArea}, {"SelRegFromArea", &TScriptEngine::SelectRegInArea},
    {"PickFromRegList", &TScriptEngine::PickFromRegList}, {"AddToRegList", &TScriptEngine::AddToRegList},
    // group and unit selection and removal
    {"SelectGroup", &TScriptEngine::SelectGroup}, {"SelMostNumGroup", &TScriptEngine::SelMostNumGroup}, {"SelectUnit", &TScriptEngine::SelectUnit},
    {"SelUnqUnit", &TScriptEngine::SelUnqUnit}, {"SelectUnqUnit", &TScriptEngine::SelUnqUnit}, {"SelUnitsInArea", &TScriptEngine::SelUnitsInArea},
    {"RemoveCuUnit", &TScriptEngine::RemoveCuUnit}, {"RemoveUnqUnit", &TScriptEngine::RemoveUnqUnit}, {"RemUnqUnit", &TScriptEngine::RemoveUnqUnit},
    // sub-unit selection and removal
    {"SelUnqSubUnit", &TScriptEngine::SelUnqSubUnit}, {"SelectSubUnit", &TScriptEngine::SelectSubUnits}, {"SelectSubUnits", &TScriptEngine::SelectSubUnits},
    {"RemoveCuSubUnit", &TScriptEngine::RemoveCuSubUnit}, {"RemoveSubUnits", &TScriptEngine::RemoveSubUnits},
    // messages, pop-ups and occurrence commands
    {"GenMsg", nullptr}, {"GenTextMsg", nullptr}, {"GenMCEvent", nullptr}, {"PopUpText", nullptr},
    {"PopUpAdvText", nullptr}, {"ChgEvtOccurs", nullptr}, {"SetEvtOccurs", nullptr},
    // scenario set-up
    {"CreateFaction", nullptr}, {"Posture", nullptr}, {"MapOffSets", nullptr},
    {"MapBounds", nullptr}, {"ScenTurns", nullptr}, {"ScenStart", nullptr}, {"ScenEnd", nullptr},
    {"ChgScenEnd", nullptr}, {"TurnsPerYear", nullptr},
    // creation blocks
    {"CreateGroup", nullptr}, {"CreateUnit", nullptr}, {"CustomUnit", nullptr},
    {"CreateSubUnit", nullptr}, {"CreateStruc", nullptr}, {"CreatePop", nullptr},
    {"SetName", nullptr}, {"ShortName", nullptr}, {"Text", nullptr}, {"FlavorName", nullptr},
    {"SUFlavorName", nullptr}, {"SetKind", nullptr}, {"SetCommit", nullptr},
    {"GMEParam", nullptr}, {"SetType", nullptr}, {"SetHealth", nullptr}, {"SetCohesion", nullptr},
    {"SetLevel", nullptr}, {"NumCreate", nullptr}, {"Entranch", nullptr}, {"InCS", nullptr},
    {"FixType", nullptr},
    // applying a creation block
    {"Apply", nullptr},
    // unit types, upgrades and obsolete generations
    {"UpgradeUnit", &TScriptEngine::UpgradeUnit}, {"ChangeUnitType", &TScriptEngine::ChangeUnitType}, {"ObsoleteModelGen", &TScriptEngine::ObsoleteModelGen},
    {"ObsoleteStrucGen", &TScriptEngine::ObsoleteStrucGen},
    // faction attributes, research, regions, resource sites and auto-raise
    {"Alliance", nullptr}, {"Remplacement", nullptr}, {"Replacement", nullptr},
    {"ChgAutoRaise", nullptr}, {"AutoRaise", nullptr}, {"SetAutoRaise", nullptr},
    {"ChgResSites", nullptr}, {"DiscoverResSites", nullptr}, {"AutoRaiseOn", nullptr},
    {"SetFactionAttribute", nullptr}, {"SetTechDiscovery", nullptr},
    {"AddNationalRegions", nullptr}, {"RemNationalRegions", nullptr},
    {"AddClaimedRegions", nullptr}, {"RemClaimedRegions", nullptr},
    // region setters
    {"SetLoyalty", nullptr}, {"LoyaltyFac", nullptr}, {"Insurgent", nullptr},
    {"LoyaltyEth", nullptr}, {"SetControl", nullptr}, {"CivLevel", nullptr},
    {"RegionStyle", nullptr}, {"CityStyle", nullptr}, {"SetFacStyle", nullptr},
    {"Transport", nullptr}, {"SetTransport", nullptr}, {"VP", nullptr}, {"BlockState", nullptr},
    {"ColonialPen", nullptr}, {"ColStatus", nullptr}, {"Development", nullptr},
    {"PlannedCityName", nullptr},
    // population
    {"SetPopTotalRaw", nullptr}, {"PopMilitancyPerc", nullptr}, {"ChgPopMilitancy", nullptr},
    {"ChgPopMilitancyEx", nullptr}, {"PopContentPerc", nullptr}, {"ChgPopContent", nullptr},
    {"ChgPopContentEx", nullptr}, {"ChgPopDataByEthnic", nullptr},
    {"ChgPopDataByReligion", nullptr}, {"SetAristosPercRaw", nullptr},
    {"ChgAristosCount", nullptr}, {"SetUpperPercRaw", nullptr}, {"ChgUpperCount", nullptr},
    {"SetMiddlePercRaw", nullptr}, {"ChgMiddleCount", nullptr}, {"SetWorkersPercRaw", nullptr},
    {"ChgWorkersCount", nullptr}, {"SetPeasantsPercRaw", nullptr}, {"ChgPeasantsCount", nullptr},
    {"SetServilesPercRaw", nullptr}, {"ChgServilesCount", nullptr}, {"PopEducationPerc", nullptr},
    {"ChgPopEducation", nullptr}, {"ChgPopEducationEx", nullptr}, {"ChgPopulation", nullptr},
    {"ChgPopReligions", nullptr}, {"ChgPopEthnics", nullptr},
    // trade transactions and intrinsic production
    {"ChangeIntrProd", nullptr}, {"ChangeSellTransaction", nullptr},
    {"ChangeBuyTransaction", nullptr},
    // options, garrisons and region knowledge
    {"SetUnknownRegions", nullptr}, {"SetKnownRegions", nullptr}, {"SetRegionsAllKnown", nullptr},
    {"ChgOption", nullptr}, {"ChangeOption", nullptr}, {"AddGarrison", nullptr},
    {"ClearGarrisons", nullptr}, {"ChgOneTurnMod", nullptr},
    // loyalty, fixing and movement
    {"ChgGroupFixing", &TScriptEngine::ChgGroupFixing}, {"SetFixing", &TScriptEngine::SetFixing}, {"ChangeFixing", &TScriptEngine::SetFixing},
    {"MoveUnit", &TScriptEngine::MoveUnit}, {"OnAttack", &TScriptEngine::OnAttack}, {"AddSubFacRgn", &TScriptEngine::AddSubFacRgn},
    {"RemSubFacRgn", &TScriptEngine::RemSubFacRgn}, {"AddLoyFacCoeff", &TScriptEngine::AddLoyFacCoeff}, {"ChangeLoyaltyFac", &TScriptEngine::ChangeLoyaltyFac},
    {"ChangeLoyalty", &TScriptEngine::ChangeLoyalty},
    // victory and scenario description
    {"SetWinLevel", nullptr}, {"ChangeVPCount", nullptr}, {"ChgVPCount", nullptr},
    {"RulSuddenDeath", nullptr}, {"RulPettyWar", nullptr}, {"SetFacPassive", nullptr},
    {"SetFacUnselect", nullptr}, {"IsTutorial", nullptr}, {"LoyaltyRule", nullptr},
    {"Objectives", nullptr}, {"ChgObjective", nullptr}, {"WinParams", nullptr},
    {"WinParamsVP", nullptr}, {"LoseParams", nullptr}, {"LooseParams", nullptr},
    {"LoseParamsVP", nullptr}, {"LooseParamsVP", nullptr}, {"ScenVictoryCond", nullptr},
    {"ScenText", nullptr}, {"Side1", nullptr}, {"Side2", nullptr}, {"ScenBackGround1", nullptr},
    {"ScenBackGround2", nullptr}, {"ScenDuration", nullptr}, {"ScenFavored", nullptr},
    // pools and stocks
    {"ChangeSupply", nullptr}, {"ChangeAssetsProd", nullptr}, {"ChangeResStock", nullptr},
    {"ChangeRailPool", nullptr}, {"ChangeRiverPool", nullptr}, {"ChangeUnitPool", nullptr},
    {"ChangeConscriptPool", nullptr}, {"ChangeWSUPool", nullptr}, {"ChangeMoneyPool", nullptr},
    {"ChangeFacMorale", nullptr}, {"ChgFacEngagementPts", nullptr}, {"ChangePriceInc", nullptr},
    // structures and actor pools
    {"ChangeStrucPool", &TScriptEngine::ChangeStrucPool}, {"ChangeStrucType", &TScriptEngine::ChangeStrucType}, {"ChangeStrucLevel", &TScriptEngine::ChangeStrucLevel},
    {"RemoveStructure", &TScriptEngine::RemoveStructure}, {"ChangeActorPool", &TScriptEngine::ChangeActorPool},
    // faction behaviour settings
    {"SetCapitals", nullptr}, {"SetCapital", nullptr}, {"ChangeForeignEntry", nullptr},
    {"ChgFacRelationships", nullptr}, {"SetFacRelationships", nullptr},
    {"SetTrsAssetsInfos", nullptr}, {"SetRevoltersInfos", nullptr}, {"SetUprisingInfos", nullptr},
    {"SetScorchEarthInfos", nullptr}, {"SetNavalPool", nullptr}, {"SetBlockades", nullptr},
    {"AddHarborNoBlock", nullptr}, {"AddHarborBlockaded", nullptr}, {"SetMoraleLevels", nullptr},
    {"ChgMoraleLevels", nullptr}, {"SetFacMaxEntrench", nullptr},
    // computer player settings
    {"AI.SetPoolRatio", nullptr}, {"SetAIPoolRatios", nullptr}, {"SetUnitPoolInfos", nullptr},
    {"AI.SetAggro", nullptr}, {"AI.ChgAggro", nullptr}, {"AI.ChgLocalInterest", nullptr},
    {"AI.SetLandBuild", nullptr}, {"AI.SetNavBuild", nullptr},
    // unit states
    {"SetPromFlag", &TScriptEngine::SetPromFlag}, {"AddXpToGroup", &TScriptEngine::AddXpToGroup}, {"AddXpToUnit", &TScriptEngine::AddXpToUnit},
    {"ChgGroupHealth", &TScriptEngine::ChgGroupHealth}, {"ChgUnitHealth", &TScriptEngine::ChgUnitHealth}, {"SetBuildFlag", &TScriptEngine::SetBuildFlag},
    {"ChgGroupCoh", &TScriptEngine::ChgGroupCoh}, {"ChgUnitCoh", &TScriptEngine::ChgUnitCoh}, {"SetLeaderActivity", &TScriptEngine::SetLeaderActivity},
    // sub-units altered at random
    {"AltercuSubUnit", &TScriptEngine::AltercuSubUnit}, {"AltercuSubUnits", &TScriptEngine::AltercuSubUnit},
    // leaders, taxes, graphics and rules
    {"SetCombiUnits", nullptr}, {"SetFormedCmdMax", nullptr}, {"MakeTechKnown", nullptr},
    {"AddRulerToFac", nullptr}, {"ChangeLeadersPool", nullptr}, {"AddProvLeaders", nullptr},
    {"RemProvLeaders", nullptr}, {"SetAllFacTaxes", nullptr}, {"SetTaxes", nullptr},
    {"AddDynGraphic", nullptr}, {"RemDynGraphic", nullptr}, {"ChgFactionTag", nullptr},
    {"ChgGameRules", nullptr},
    // faction modifiers, supply modifiers, prisoners and sub-unit count
    {"SetSupplyMod", nullptr}, {"AddFacModifiers", nullptr}, {"RemFacModifiers", nullptr},
    {"ChgPrisoners", nullptr},
    // diplomatic items and crises
    {"CreateCrisis", &TScriptEngine::CreateCrisis}, {"EnableDiploItem", &TScriptEngine::EnableDiploItem}, {"AddDIToAllFac", nullptr},
};

// One section's keywords upper-cased, each with its command (the first entry of a name wins).
class TSection {
public:
  template <size_t N>
  explicit TSection(const TDispatchEntry (&Entries)[N]) {
    for (const TDispatchEntry& E : Entries) FByKey.emplace(UpperCase(E.Keyword), E.Handler);
  }
  // The entry of the upper-cased key; nil when the section does not hold it.
  const THandler* Find(const std::string& Key) const {
    auto It = FByKey.find(Key);
    return It == FByKey.end() ? nullptr : &It->second;
  }

private:
  std::unordered_map<std::string, THandler> FByKey;
};

const TSection& Anywhere() {
  static const TSection S(AnywhereSection);
  return S;
}
const TSection& InEvent() {
  static const TSection S(InEventSection);
  return S;
}
const TSection& ConditionsBlock() {
  static const TSection S(ConditionsSection);
  return S;
}
const TSection& AfterConditions() {
  static const TSection S(AfterConditionsSection);
  return S;
}
const TSection& ActionsBlock() {
  static const TSection S(ActionsSection);
  return S;
}

}  // namespace

bool TScriptEngine::IsKeyword(const std::string& Key) { return IsScriptKeyword(Key); }

uint32_t TScriptEngine::SectionsOf(const std::string& Key) {
  const std::string K = UpperCase(Key);
  uint32_t R = 0;
  if (Anywhere().Find(K)) R |= scAnywhere;
  if (InEvent().Find(K)) R |= scInEvent;
  if (ConditionsBlock().Find(K)) R |= scConditions;
  if (AfterConditions().Find(K)) R |= scAfterConditions;
  if (ActionsBlock().Find(K)) R |= scActions;
  return R;
}

int32_t TScriptEngine::ExecuteLine(const std::string& AKey, const std::string& AParams) {
  const std::string Key = UpperCase(AKey);
  TStringList Params;
  SplitToListBySet(Trim(AParams), Params, ";|", true);
  auto Run = [&](const THandler* H) { return *H ? (this->**H)(Params) : 0; };

  // Anywhere, whatever the event state.
  if (const THandler* H = Anywhere().Find(Key)) return Run(H);
  // Everything else belongs to an event.
  if (EventName.empty()) return 0;
  if (const THandler* H = InEvent().Find(Key)) return Run(H);
  int32_t Result = 0;
  // A Conditions block whose conditions hold so far; a Conditions block is never open
  // together with an Actions block, so the steps below end the line.
  if (InConditions && CondState != 1)
    if (const THandler* H = ConditionsBlock().Find(Key)) Result = Run(H);
  if (CondState != 1)
    if (const THandler* H = AfterConditions().Find(Key)) return Run(H);
  if (!InActions || CondState != 0) return Result;
  if (const THandler* H = ActionsBlock().Find(Key)) return Run(H);
  return 0;
}
