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
    {"SubUnitCount", &TScriptEngine::SubUnitCount},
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
    {"EvalFactionSel", &TScriptEngine::EvalFactionSel}, {"EvalGroupSel", &TScriptEngine::EvalGroupSel}, {"EvalUnitSel", &TScriptEngine::EvalUnitSel},
    {"EvalSubUnitSel", &TScriptEngine::EvalSubUnitSel}, {"EvalRegionSel", &TScriptEngine::EvalRegionSel}, {"ActorEnabled", &TScriptEngine::ActorEnabled},
    {"ActorDisabled", &TScriptEngine::ActorDisabled}, {"ActorUnderUse", &TScriptEngine::ActorUnderUse}, {"CheckOption", &TScriptEngine::CheckOption},
    // options, garrisons and region knowledge
    {"EvalReplacement", &TScriptEngine::EvalReplacement},
    // faction modifiers, supply modifiers, prisoners and sub-unit count
    {"FacModifierExists", &TScriptEngine::FacModifierExists},
    // diplomatic items and crises
    {"EvalDIAttribute", &TScriptEngine::EvalDIAttribute},
    // unit types, upgrades and obsolete generations
    {"IsObsoleteModelGen", nullptr}, {"IsObsoleteStrucGen", nullptr},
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
    {"UpgradeUnit", nullptr}, {"ChangeUnitType", nullptr}, {"ObsoleteModelGen", nullptr},
    {"ObsoleteStrucGen", nullptr},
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
    {"SetUnknownRegions", &TScriptEngine::SetUnknownRegions}, {"SetKnownRegions", &TScriptEngine::SetKnownRegions}, {"SetRegionsAllKnown", &TScriptEngine::SetRegionsAllKnown},
    {"ChgOption", &TScriptEngine::ChgOption}, {"ChangeOption", &TScriptEngine::ChgOption}, {"AddGarrison", &TScriptEngine::AddGarrison},
    {"ClearGarrisons", &TScriptEngine::ClearGarrisons}, {"ChgOneTurnMod", &TScriptEngine::ChgOneTurnMod},
    // loyalty, fixing and movement
    {"ChgGroupFixing", nullptr}, {"SetFixing", nullptr}, {"ChangeFixing", nullptr},
    {"MoveUnit", nullptr}, {"OnAttack", nullptr}, {"AddSubFacRgn", nullptr},
    {"RemSubFacRgn", nullptr}, {"AddLoyFacCoeff", nullptr}, {"ChangeLoyaltyFac", nullptr},
    {"ChangeLoyalty", nullptr},
    // victory and scenario description
    {"SetWinLevel", &TScriptEngine::SetWinLevel}, {"ChangeVPCount", &TScriptEngine::ChangeVPCount}, {"ChgVPCount", &TScriptEngine::ChangeVPCount},
    {"RulSuddenDeath", &TScriptEngine::RulSuddenDeath}, {"RulPettyWar", &TScriptEngine::RulPettyWar}, {"SetFacPassive", &TScriptEngine::SetFacPassive},
    {"SetFacUnselect", &TScriptEngine::SetFacUnselect}, {"IsTutorial", &TScriptEngine::IsTutorial}, {"LoyaltyRule", &TScriptEngine::LoyaltyRule},
    {"Objectives", &TScriptEngine::Objectives}, {"ChgObjective", &TScriptEngine::ChgObjective}, {"WinParams", &TScriptEngine::WinParams},
    {"WinParamsVP", &TScriptEngine::WinParamsVP}, {"LoseParams", &TScriptEngine::LoseParams}, {"LooseParams", &TScriptEngine::LoseParams},
    {"LoseParamsVP", &TScriptEngine::LoseParamsVP}, {"LooseParamsVP", &TScriptEngine::LoseParamsVP}, {"ScenVictoryCond", &TScriptEngine::ScenVictoryCond},
    {"ScenText", &TScriptEngine::ScenText}, {"Side1", &TScriptEngine::Side1}, {"Side2", &TScriptEngine::Side2}, {"ScenBackGround1", &TScriptEngine::ScenBackGround1},
    {"ScenBackGround2", &TScriptEngine::ScenBackGround2}, {"ScenDuration", &TScriptEngine::ScenDuration}, {"ScenFavored", &TScriptEngine::ScenFavored},
    // pools and stocks
    {"ChangeSupply", nullptr}, {"ChangeAssetsProd", nullptr}, {"ChangeResStock", nullptr},
    {"ChangeRailPool", nullptr}, {"ChangeRiverPool", nullptr}, {"ChangeUnitPool", nullptr},
    {"ChangeConscriptPool", nullptr}, {"ChangeWSUPool", nullptr}, {"ChangeMoneyPool", nullptr},
    {"ChangeFacMorale", nullptr}, {"ChgFacEngagementPts", nullptr}, {"ChangePriceInc", nullptr},
    // structures and actor pools
    {"ChangeStrucPool", nullptr}, {"ChangeStrucType", nullptr}, {"ChangeStrucLevel", nullptr},
    {"RemoveStructure", nullptr}, {"ChangeActorPool", nullptr},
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
    {"SetPromFlag", nullptr}, {"AddXpToGroup", nullptr}, {"AddXpToUnit", nullptr},
    {"ChgGroupHealth", nullptr}, {"ChgUnitHealth", nullptr}, {"SetBuildFlag", nullptr},
    {"ChgGroupCoh", nullptr}, {"ChgUnitCoh", nullptr}, {"SetLeaderActivity", nullptr},
    // sub-units altered at random
    {"AltercuSubUnit", nullptr}, {"AltercuSubUnits", nullptr},
    // leaders, taxes, graphics and rules
    {"SetCombiUnits", nullptr}, {"SetFormedCmdMax", nullptr}, {"MakeTechKnown", nullptr},
    {"AddRulerToFac", nullptr}, {"ChangeLeadersPool", nullptr}, {"AddProvLeaders", nullptr},
    {"RemProvLeaders", nullptr}, {"SetAllFacTaxes", nullptr}, {"SetTaxes", nullptr},
    {"AddDynGraphic", nullptr}, {"RemDynGraphic", nullptr}, {"ChgFactionTag", nullptr},
    {"ChgGameRules", nullptr},
    // faction modifiers, supply modifiers, prisoners and sub-unit count
    {"SetSupplyMod", &TScriptEngine::SetSupplyMod}, {"AddFacModifiers", &TScriptEngine::AddFacModifiers}, {"RemFacModifiers", &TScriptEngine::RemFacModifiers},
    {"ChgPrisoners", &TScriptEngine::ChgPrisoners},
    // diplomatic items and crises
    {"CreateCrisis", &TScriptEngine::CreateCrisis}, {"EnableDiploItem", &TScriptEngine::EnableDiploItem}, {"AddDIToAllFac", &TScriptEngine::AddDIToAllFac},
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
