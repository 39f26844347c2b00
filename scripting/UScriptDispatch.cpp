// The dispatcher: which command a line's keyword runs, according to where the line stands
// (anywhere, inside an event, in its Conditions block, in its Actions block). Each section
// lists its keywords in the order they are compared; several keywords may share one
// command. A keyword whose command is nil is accepted where it stands and runs nothing until
// its command is built.
#include <unordered_map>

#include "control/UGameSim.h"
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
    {"ScenName", &TScriptEngine::ScenName}, {"ScenDispName", &TScriptEngine::ScenDispName},
    // events
    {"StartEvent", &TScriptEngine::StartEvent}, {"EndEvent", &TScriptEngine::EndEvent},
    // faction and region selection
    {"SelectFaction", &TScriptEngine::SelectFaction},
    // counting and unit conditions
    {"CountCtrlAreas", &TScriptEngine::CountCtrlAreas}, {"CountVP", &TScriptEngine::CountVP}, {"PickUnit", &TScriptEngine::PickUnit},
    // leaders, taxes, graphics and rules
    {"MsgNeedRegion", &TScriptEngine::MsgNeedRegion},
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
    {"FixedDate", &TScriptEngine::FixedDate}, {"MinDate", &TScriptEngine::MinDate}, {"MaxDate", &TScriptEngine::MaxDate}, {"Probability", &TScriptEngine::Probability},
    {"CheckAILevel", &TScriptEngine::CheckAILevel}, {"CheckIsPlayer", &TScriptEngine::CheckIsPlayer}, {"EvalEvent", &TScriptEngine::EvalEvent},
    {"TurnIndex", &TScriptEngine::TurnIndex},
    // counting and unit conditions
    {"CountUnits", &TScriptEngine::CountUnits}, {"CountUnitDef", &TScriptEngine::CountUnitDef}, {"EvalUnqUnit", &TScriptEngine::EvalUnqUnit},
    // region conditions
    {"EvalRgnOwned", &TScriptEngine::EvalRgnOwned}, {"NotEnemy", &TScriptEngine::NotEnemy}, {"EvalRgnVP", &TScriptEngine::EvalRgnVP},
    {"EvalRgnObj", &TScriptEngine::EvalRgnObj}, {"EvalRgnStruc", &TScriptEngine::EvalRgnStruc},
    // comparison conditions
    {"EvalBlockade", &TScriptEngine::EvalBlockade}, {"EvalLoyalty", &TScriptEngine::EvalLoyalty}, {"EvalControl", &TScriptEngine::EvalControl},
    {"EvalMorale", &TScriptEngine::EvalMorale}, {"EvalVP", &TScriptEngine::EvalVP}, {"EvalConscript", &TScriptEngine::EvalConscript},
    {"EvalRgnWeather", &TScriptEngine::EvalRgnWeather}, {"EvalSubUnitCount", &TScriptEngine::EvalSubUnitCount}, {"EvalMoney", &TScriptEngine::EvalMoney},
    {"EvalWSU", &TScriptEngine::EvalWSU}, {"EvalForeignEntry", &TScriptEngine::EvalForeignEntry}, {"EvalEngagementPts", &TScriptEngine::EvalEngagementPts},
    {"EvalBattles", &TScriptEngine::EvalBattles}, {"EvalResource", &TScriptEngine::EvalResource}, {"EvalTechKnown", &TScriptEngine::EvalTechKnown},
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
    {"IsObsoleteModelGen", &TScriptEngine::IsObsoleteModelGen}, {"IsObsoleteStrucGen", &TScriptEngine::IsObsoleteStrucGen},
    // pools and stocks
    {"EvalPrisoners", &TScriptEngine::EvalPrisoners},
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
    {"GenMsg", &TScriptEngine::GenMsg}, {"GenTextMsg", &TScriptEngine::GenTextMsg}, {"GenMCEvent", &TScriptEngine::GenMCEvent}, {"PopUpText", &TScriptEngine::PopUpText},
    {"PopUpAdvText", &TScriptEngine::PopUpAdvText}, {"ChgEvtOccurs", &TScriptEngine::ChgEvtOccurs}, {"SetEvtOccurs", &TScriptEngine::SetEvtOccurs},
    // scenario set-up
    {"CreateFaction", &TScriptEngine::CreateFaction}, {"Posture", &TScriptEngine::Posture}, {"MapOffSets", &TScriptEngine::MapOffSets},
    {"MapBounds", &TScriptEngine::MapBounds}, {"ScenTurns", &TScriptEngine::ScenTurns}, {"ScenStart", &TScriptEngine::ScenStart}, {"ScenEnd", &TScriptEngine::ScenEnd},
    {"ChgScenEnd", &TScriptEngine::ChgScenEnd}, {"TurnsPerYear", &TScriptEngine::SetTurnsPerYear},
    // creation blocks
    {"CreateGroup", &TScriptEngine::CreateGroup}, {"CreateUnit", &TScriptEngine::CreateUnit}, {"CustomUnit", &TScriptEngine::CustomUnit},
    {"CreateSubUnit", &TScriptEngine::CreateSubUnit}, {"CreateStruc", &TScriptEngine::CreateStruc}, {"CreatePop", &TScriptEngine::CreatePop},
    {"SetName", &TScriptEngine::SetName}, {"ShortName", &TScriptEngine::SetName}, {"Text", &TScriptEngine::SetName}, {"FlavorName", &TScriptEngine::FlavorName},
    {"SUFlavorName", &TScriptEngine::SUFlavorName}, {"SetKind", &TScriptEngine::SetKind}, {"SetCommit", &TScriptEngine::SetCommit},
    {"GMEParam", &TScriptEngine::GMEParam}, {"SetType", &TScriptEngine::SetType}, {"SetHealth", &TScriptEngine::SetHealth}, {"SetCohesion", &TScriptEngine::SetCohesion},
    {"SetLevel", &TScriptEngine::SetLevel}, {"NumCreate", &TScriptEngine::NumCreate}, {"Entranch", &TScriptEngine::Entranch}, {"InCS", &TScriptEngine::InCS},
    {"FixType", &TScriptEngine::FixType},
    // applying a creation block
    {"Apply", &TScriptEngine::Apply},
    // unit types, upgrades and obsolete generations
    {"UpgradeUnit", &TScriptEngine::UpgradeUnit}, {"ChangeUnitType", &TScriptEngine::ChangeUnitType}, {"ObsoleteModelGen", &TScriptEngine::ObsoleteModelGen},
    {"ObsoleteStrucGen", &TScriptEngine::ObsoleteStrucGen},
    // faction attributes, research, regions, resource sites and auto-raise
    {"Alliance", &TScriptEngine::Alliance}, {"Remplacement", &TScriptEngine::Remplacement}, {"Replacement", &TScriptEngine::Remplacement},
    {"ChgAutoRaise", &TScriptEngine::ChgAutoRaise}, {"AutoRaise", &TScriptEngine::ChgAutoRaise}, {"SetAutoRaise", &TScriptEngine::SetAutoRaise},
    {"ChgResSites", &TScriptEngine::ChgResSites}, {"DiscoverResSites", &TScriptEngine::DiscoverResSites}, {"AutoRaiseOn", &TScriptEngine::AutoRaiseOn},
    {"SetFactionAttribute", &TScriptEngine::SetFactionAttribute}, {"SetTechDiscovery", &TScriptEngine::SetTechDiscovery},
    {"AddNationalRegions", &TScriptEngine::AddNationalRegions}, {"RemNationalRegions", &TScriptEngine::RemNationalRegions},
    {"AddClaimedRegions", &TScriptEngine::AddClaimedRegions}, {"RemClaimedRegions", &TScriptEngine::RemClaimedRegions},
    // region setters
    {"SetLoyalty", &TScriptEngine::SetLoyalty}, {"LoyaltyFac", &TScriptEngine::SetLoyalty}, {"Insurgent", &TScriptEngine::SetLoyalty},
    {"LoyaltyEth", &TScriptEngine::SetLoyaltyEth}, {"SetControl", &TScriptEngine::SetControl}, {"CivLevel", &TScriptEngine::SetCivLevel},
    {"RegionStyle", &TScriptEngine::SetRegionStyle}, {"CityStyle", &TScriptEngine::SetRegionStyle}, {"SetFacStyle", &TScriptEngine::SetFacStyle},
    {"Transport", &TScriptEngine::SetTransport}, {"SetTransport", &TScriptEngine::SetTransport}, {"VP", &TScriptEngine::SetVP}, {"BlockState", &TScriptEngine::SetBlockState},
    {"ColonialPen", &TScriptEngine::SetColonialPen}, {"ColStatus", &TScriptEngine::SetColonialStatus}, {"Development", &TScriptEngine::SetDevelopment},
    {"PlannedCityName", &TScriptEngine::SetPlannedCityName},
    // population
    {"SetPopTotalRaw", &TScriptEngine::SetPopTotalRaw}, {"PopMilitancyPerc", &TScriptEngine::PopMilitancyPerc}, {"ChgPopMilitancy", &TScriptEngine::ChgPopMilitancy},
    {"ChgPopMilitancyEx", &TScriptEngine::ChgPopMilitancyEx}, {"PopContentPerc", &TScriptEngine::PopContentPerc}, {"ChgPopContent", &TScriptEngine::ChgPopContent},
    {"ChgPopContentEx", &TScriptEngine::ChgPopContentEx}, {"ChgPopDataByEthnic", &TScriptEngine::ChgPopDataByEthnic},
    {"ChgPopDataByReligion", &TScriptEngine::ChgPopDataByReligion}, {"SetAristosPercRaw", &TScriptEngine::SetAristosPercRaw},
    {"ChgAristosCount", &TScriptEngine::ChgAristosCount}, {"SetUpperPercRaw", &TScriptEngine::SetUpperPercRaw}, {"ChgUpperCount", &TScriptEngine::ChgUpperCount},
    {"SetMiddlePercRaw", &TScriptEngine::SetMiddlePercRaw}, {"ChgMiddleCount", &TScriptEngine::ChgMiddleCount}, {"SetWorkersPercRaw", &TScriptEngine::SetWorkersPercRaw},
    {"ChgWorkersCount", &TScriptEngine::ChgWorkersCount}, {"SetPeasantsPercRaw", &TScriptEngine::SetPeasantsPercRaw}, {"ChgPeasantsCount", &TScriptEngine::ChgPeasantsCount},
    {"SetServilesPercRaw", &TScriptEngine::SetServilesPercRaw}, {"ChgServilesCount", &TScriptEngine::ChgServilesCount}, {"PopEducationPerc", &TScriptEngine::PopEducationPerc},
    {"ChgPopEducation", &TScriptEngine::ChgPopEducation}, {"ChgPopEducationEx", &TScriptEngine::ChgPopEducationEx}, {"ChgPopulation", &TScriptEngine::ChgPopulation},
    {"ChgPopReligions", &TScriptEngine::ChgPopReligions}, {"ChgPopEthnics", &TScriptEngine::ChgPopEthnics},
    // trade transactions and intrinsic production
    {"ChangeIntrProd", &TScriptEngine::ChangeIntrProd}, {"ChangeSellTransaction", &TScriptEngine::ChangeSellTransaction},
    {"ChangeBuyTransaction", &TScriptEngine::ChangeBuyTransaction},
    // options, garrisons and region knowledge
    {"SetUnknownRegions", &TScriptEngine::SetUnknownRegions}, {"SetKnownRegions", &TScriptEngine::SetKnownRegions}, {"SetRegionsAllKnown", &TScriptEngine::SetRegionsAllKnown},
    {"ChgOption", &TScriptEngine::ChgOption}, {"ChangeOption", &TScriptEngine::ChgOption}, {"AddGarrison", &TScriptEngine::AddGarrison},
    {"ClearGarrisons", &TScriptEngine::ClearGarrisons}, {"ChgOneTurnMod", &TScriptEngine::ChgOneTurnMod},
    // loyalty, fixing and movement
    {"ChgGroupFixing", &TScriptEngine::ChgGroupFixing}, {"SetFixing", &TScriptEngine::SetFixing}, {"ChangeFixing", &TScriptEngine::SetFixing},
    {"MoveUnit", &TScriptEngine::MoveUnit}, {"OnAttack", &TScriptEngine::OnAttack}, {"AddSubFacRgn", &TScriptEngine::AddSubFacRgn},
    {"RemSubFacRgn", &TScriptEngine::RemSubFacRgn}, {"AddLoyFacCoeff", &TScriptEngine::AddLoyFacCoeff}, {"ChangeLoyaltyFac", &TScriptEngine::ChangeLoyaltyFac},
    {"ChangeLoyalty", &TScriptEngine::ChangeLoyalty},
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
    {"ChangeSupply", &TScriptEngine::ChangeSupply}, {"ChangeAssetsProd", &TScriptEngine::ChangeAssetsProd}, {"ChangeResStock", &TScriptEngine::ChangeResStock},
    {"ChangeRailPool", &TScriptEngine::ChangeRailPool}, {"ChangeRiverPool", &TScriptEngine::ChangeRiverPool}, {"ChangeUnitPool", &TScriptEngine::ChangeUnitPool},
    {"ChangeConscriptPool", &TScriptEngine::ChangeConscriptPool}, {"ChangeWSUPool", &TScriptEngine::ChangeWSUPool}, {"ChangeMoneyPool", &TScriptEngine::ChangeMoneyPool},
    {"ChangeFacMorale", &TScriptEngine::ChangeFacMorale}, {"ChgFacEngagementPts", &TScriptEngine::ChgFacEngagementPts}, {"ChangePriceInc", &TScriptEngine::ChangePriceInc},
    // structures and actor pools
    {"ChangeStrucPool", &TScriptEngine::ChangeStrucPool}, {"ChangeStrucType", &TScriptEngine::ChangeStrucType}, {"ChangeStrucLevel", &TScriptEngine::ChangeStrucLevel},
    {"RemoveStructure", &TScriptEngine::RemoveStructure}, {"ChangeActorPool", &TScriptEngine::ChangeActorPool},
    // faction behaviour settings
    {"SetCapitals", &TScriptEngine::SetCapitals}, {"SetCapital", &TScriptEngine::SetCapitals}, {"ChangeForeignEntry", &TScriptEngine::ChangeForeignEntry},
    {"ChgFacRelationships", &TScriptEngine::ChgFacRelationships}, {"SetFacRelationships", &TScriptEngine::SetFacRelationships},
    {"SetTrsAssetsInfos", &TScriptEngine::SetTrsAssetsInfos}, {"SetRevoltersInfos", &TScriptEngine::SetRevoltersInfos}, {"SetUprisingInfos", &TScriptEngine::SetUprisingInfos},
    {"SetScorchEarthInfos", &TScriptEngine::SetScorchEarthInfos}, {"SetNavalPool", &TScriptEngine::SetNavalPool}, {"SetBlockades", &TScriptEngine::SetBlockades},
    {"AddHarborNoBlock", &TScriptEngine::AddHarborNoBlock}, {"AddHarborBlockaded", &TScriptEngine::AddHarborBlockaded}, {"SetMoraleLevels", &TScriptEngine::SetMoraleLevels},
    {"ChgMoraleLevels", &TScriptEngine::ChgMoraleLevels}, {"SetFacMaxEntrench", &TScriptEngine::SetFacMaxEntrench},
    // computer player settings
    {"AI.SetPoolRatio", &TScriptEngine::AISetPoolRatio}, {"SetAIPoolRatios", &TScriptEngine::AISetPoolRatio}, {"SetUnitPoolInfos", &TScriptEngine::SetUnitPoolInfos},
    {"AI.SetAggro", &TScriptEngine::AIChgAggro}, {"AI.ChgAggro", &TScriptEngine::AIChgAggro}, {"AI.ChgLocalInterest", &TScriptEngine::AIChgLocalInterest},
    {"AI.SetLandBuild", &TScriptEngine::AISetLandBuild}, {"AI.SetNavBuild", &TScriptEngine::AISetNavBuild},
    // unit states
    {"SetPromFlag", &TScriptEngine::SetPromFlag}, {"AddXpToGroup", &TScriptEngine::AddXpToGroup}, {"AddXpToUnit", &TScriptEngine::AddXpToUnit},
    {"ChgGroupHealth", &TScriptEngine::ChgGroupHealth}, {"ChgUnitHealth", &TScriptEngine::ChgUnitHealth}, {"SetBuildFlag", &TScriptEngine::SetBuildFlag},
    {"ChgGroupCoh", &TScriptEngine::ChgGroupCoh}, {"ChgUnitCoh", &TScriptEngine::ChgUnitCoh}, {"SetLeaderActivity", &TScriptEngine::SetLeaderActivity},
    // sub-units altered at random
    {"AltercuSubUnit", &TScriptEngine::AltercuSubUnit}, {"AltercuSubUnits", &TScriptEngine::AltercuSubUnit},
    // leaders, taxes, graphics and rules
    {"SetCombiUnits", &TScriptEngine::SetCombiUnits}, {"SetFormedCmdMax", &TScriptEngine::SetFormedCmdMax}, {"MakeTechKnown", &TScriptEngine::MakeTechKnown},
    {"AddRulerToFac", &TScriptEngine::AddRulerToFac}, {"ChangeLeadersPool", &TScriptEngine::ChangeLeadersPool}, {"AddProvLeaders", &TScriptEngine::AddProvLeaders},
    {"RemProvLeaders", &TScriptEngine::RemProvLeaders}, {"SetAllFacTaxes", &TScriptEngine::SetAllFacTaxes}, {"SetTaxes", &TScriptEngine::SetTaxes},
    {"AddDynGraphic", &TScriptEngine::AddDynGraphic}, {"RemDynGraphic", &TScriptEngine::RemDynGraphic}, {"ChgFactionTag", &TScriptEngine::ChgFactionTag},
    {"ChgGameRules", &TScriptEngine::ChgGameRules},
    // faction modifiers, supply modifiers, prisoners and sub-unit count
    {"SetSupplyMod", &TScriptEngine::SetSupplyMod}, {"AddFacModifiers", &TScriptEngine::AddFacModifiers}, {"RemFacModifiers", &TScriptEngine::RemFacModifiers},
    {"ChgPrisoners", &TScriptEngine::ChgPrisoners},
    // diplomatic items and crises
    {"CreateCrisis", &TScriptEngine::CreateCrisis}, {"EnableDiploItem", &TScriptEngine::EnableDiploItem}, {"AddDIToAllFac", &TScriptEngine::AddDIToAllFac},
};

// What an Actions keyword's command may change of what the run's world refresh reads (the
// factions' views, stacks, units, structures, region owners and control, sieges, harbours and
// blockades, region stocks and productions, the stacks scripts made, and the current
// faction's sums). A keyword not listed here may change any of it and is followed by the
// whole refresh; one is listed only once its command and every service it calls were read.
const TScriptEngine::TRefreshNeed NoRefresh = TScriptEngine::rnNone;
const TScriptEngine::TRefreshNeed SelectedSums = TScriptEngine::rnSelectedFactionSums;
const struct {
  const char* Keyword;
  TScriptEngine::TRefreshNeed Need;
} NeutralActions[] = {
    // messages to factions and the records of events' occurrences
    {"GenMsg", NoRefresh}, {"GenTextMsg", NoRefresh}, {"GenMCEvent", NoRefresh}, {"PopUpText", NoRefresh},
    {"PopUpAdvText", NoRefresh}, {"ChgEvtOccurs", NoRefresh}, {"SetEvtOccurs", NoRefresh},
    // a region's civilisation level and its people: supply levels read them, and the stacks'
    // refresh through them, never the commons, the views or the sums
    {"CivLevel", NoRefresh}, {"ChgPopulation", NoRefresh},
    // the selected faction's pools and morale: of the refresh, only the current faction's sums
    // read them (its stocks, and the morale that scales its production)
    {"ChangeFacMorale", SelectedSums}, {"ChangeMoneyPool", SelectedSums}, {"ChangeWSUPool", SelectedSums},
    {"ChangeConscriptPool", SelectedSums}, {"ChangeRailPool", SelectedSums}, {"ChangeRiverPool", SelectedSums},
    {"ChangePriceInc", SelectedSums}, {"ChgFacEngagementPts", SelectedSums},
};

TScriptEngine::TRefreshNeed NeedOf(const std::string& UpperKey) {
  static const std::unordered_map<std::string, TScriptEngine::TRefreshNeed> ByKey = [] {
    std::unordered_map<std::string, TScriptEngine::TRefreshNeed> M;
    for (const auto& E : NeutralActions) M.emplace(UpperCase(E.Keyword), E.Need);
    return M;
  }();
  auto It = ByKey.find(UpperKey);
  return It == ByKey.end() ? TScriptEngine::rnWorld : It->second;
}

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

void TScriptEngine::ResolveKey(const std::string& Key, TCutLine& Cut) {
  const std::string K = UpperCase(Key);
  Cut.Entries = {Anywhere().Find(K), InEvent().Find(K), ConditionsBlock().Find(K), AfterConditions().Find(K),
                 ActionsBlock().Find(K)};
  // Conditions and selections read the world; the answer to a listing is no change to it.
  Cut.Need = Cut.Entries[2] || K == "ENABLEDIPLOITEM" ? rnNone : NeedOf(K);
}

TScriptEngine::TRefreshNeed TScriptEngine::RefreshNeedOf(const std::string& Key) {
  TCutLine Cut;
  ResolveKey(Key, Cut);
  return Cut.Need;
}

uint32_t TScriptEngine::SectionsOf(const std::string& Key) {
  TCutLine Cut;
  ResolveKey(Key, Cut);
  uint32_t R = 0;
  for (size_t I = 0; I < Cut.Entries.size(); ++I)
    if (Cut.Entries[I]) R |= 1u << I;
  return R;
}

int32_t TScriptEngine::ExecuteLine(const std::string& AKey, const std::string& AParams) {
  TCutLine Cut;
  ResolveKey(AKey, Cut);
  TStringList Params;
  SplitToListBySet(Trim(AParams), Params, ";|", true);
  return Dispatch(Cut, Params);
}

int32_t TScriptEngine::Dispatch(const TCutLine& Cut, TStringList& Params) {
  // Taken before any command runs: a command may run a script of this engine, which cuts its
  // own lines.
  const std::array<const TLineHandler*, 5> E = Cut.Entries;
  const TRefreshNeed Need = Cut.Need;
  auto Run = [&](const THandler* H) { return *H ? (this->**H)(Params) : 0; };

  // Anywhere, whatever the event state.
  if (E[0]) return Run(E[0]);
  // Everything else belongs to an event.
  if (EventName.empty()) return 0;
  if (E[1]) return Run(E[1]);
  int32_t Result = 0;
  // A Conditions block whose conditions hold so far; a Conditions block is never open
  // together with an Actions block, so the steps below end the line.
  if (InConditions && CondState != 1 && E[2]) Result = Run(E[2]);
  if (CondState != 1 && E[3]) return Run(E[3]);
  if (!InActions || CondState != 0) return Result;
  if (E[4]) {
    if (Need == rnWorld) FWorldTouched = true;
    // The command changes the selected faction's values only: they count when it is the
    // faction whose sums the refresh computes.
    if (Need == rnSelectedFactionSums && Owner && FactionSel && FactionSel == Owner->CurrentFaction)
      FSumsTouched = true;
    return Run(E[4]);
  }
  return 0;
}
