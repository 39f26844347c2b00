/*
 * Holds the game's translated texts and turns keys, codes and turn numbers into text for display.
 * LoadLocalStrings goes through the strings files one by one: PrepareLocalFile cuts each row down
 * to its key and the column of the current Language, then the key texts go into one map, the tips
 * and turn names into their own arrays, and the game terms to TFileParser as aliases. LocalText
 * reads the map and serves the name functions here, while GetLocalString asks TFileParser instead.
 * A key text once loaded is kept, so ClearLocalTexts has to come before a load in another
 * language. The date functions count turns from 1 and share TurnsPerYear, which loading may
 * correct.
 */
#include "core/ULocalize.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <map>

#include "core/UFileParser.h"
#include "core/UGlobProcCalendar.h"
#include "core/UGlobVar.h"
#include "core/UProfiler.h"
#include "core/USettings.h"
#include "core/ZuProcFiles.h"
#include "core/ZuProcUtils.h"
#include "platform/UStringList.h"

// How many tips the next LoadLocalStrings makes room for. It has to be set before that call, since
// changing it afterwards does not resize Tips; ClearLocalTexts puts it back to its first value.
int32_t TipCount = InitialTipCount;
std::vector<std::string> Tips;
// Indexed by the turn's place in the year, from 0. Only the first TurnsPerYear entries are filled
// for the current year length; later ones may be empty or left from a longer year.
std::string TurnNames[TurnNameCount];
// The file being read during a load and, after it, the last one found. LoadTurnNames goes back to
// this file alone. Empty before any load and after ClearLocalTexts.
std::string CurrentLocalFile;
// Stays empty until LoadLocalStrings has found at least one strings file.
std::string VersionText;
const char* const EngineVersion = "Qor engine 1.0";
// A single byte, 0xA4, not the two-byte UTF-8 form of that sign. A template to be filled with this
// marker must hold the same byte, since FillPlaceholders searches for the bytes of its marker as
// they are.
const char* const PlaceholderMarker = "\xA4";

namespace {

// The keys that ReadKeys looks for in the strings files. A text whose key is missing here is not
// loaded into the map, even if a file carries it, and LocalText then gives the empty text for it.
// Upper and lower case may be mixed, because the map is keyed by the upper-case form. Tips and
// turn names are absent since their keys are numbered and built when read.
const char* const KeyTable[] = {
    "strScreenMode", "strStandard", "strFullscreen", "strWindowMode", "strMaximized",
    "strFixedBorder", "strFixedBordeless", "strSoftware", "strHardware", "strDisclaimer",
    "strGameUpdated", "strMailSend", "strUnknown", "strDay", "strDays", "strTurns", "strTurn",
    "strTurnRemain", "strGameEnded", "strConscript", "strConscripts", "strMoney", "strMoneys",
    "strCapital", "strCapitals", "strSteel", "strSteels", "strCoal", "strCoals", "strGoods",
    "strMineral", "strMinerals", "strRare", "strRares", "strOil", "strOils", "strDiplomat",
    "strDiplomats", "strMorale", "strVicPoint", "strVicPoints", "strOfficer", "strOfficers",
    "strRailPts", "strRiverPts", "strEngagementPt", "strEngagementPts", "strPriceVar",
    "strInflation", "strWSU", "strWSUs", "strSupplyAsset", "strSuppliesAsset", "strAmmoAsset",
    "strAmmosAsset", "strPowerAsset", "strPowersAsset", "strTutorial", "strVS", "strNational",
    "strCatastrophicScale", "strVeryPoorScale", "strPoorScale", "strBelowAverageScale",
    "strAverageScale", "strFairScale", "strGoodScale", "strVeryGoodScale", "strExcellentScale",
    "strAssetsDesc", "strCurrentStock", "strPlannedProd", "strPlannedExp", "strPlannedIncome",
    "strPlannedSpending", "strNextTurnStock", "strInputRes", "strOutputRes", "strCosts",
    "strAssetsBalance", "strListOfAbi", "strAbility", "strAbilities", "strNonEffective",
    "strLeaderNotActivable", "strLeaderActivable", "strLoyaltyPerc", "strBlockadePerc",
    "strHarborExitPoints", "strShipsNeedForBlockade", "strShipsOKForBlockade",
    "strBlockadeBoxComment", "strConvoyBoxComment", "strUnitCanBuild", "strUnitForcePool",
    "strUnitOnWater", "strUnitBlocked", "strUnitStructure", "strUnitMilControl", "strUnitLoyalty",
    "strUnitEnemy", "strUnitWeight", "strUnitArea", "strUnitCity", "strUnitHarbor", "strUnitWild",
    "strUnitCap", "strUnitObj", "strUnitIndustry", "strUnitHarborIndus", "strUnitSpecificStrc",
    "strUnitLocalPop", "strUnitUnknown", "strCaptureEquipments", "strCapturePrisoners",
    "strCapturePrisonersSurrender", "strBombarding", "strBombarded", "strSeaExchange", "strName",
    "strShortName", "strText", "strKind", "strOffFire", "strDefFire", "strInitiative", "strRange",
    "strROF", "strProtection", "strQuality", "strAssault", "strPolice", "strHits",
    "strOverallStrength", "strHealth", "strCbtStrength", "strMoveType", "strMoveRatio",
    "strDetectLand", "strDetectSea", "strHideValue", "strWeight", "strIsSupport", "strProgRate",
    "strExp", "strExpPoints", "strLevel", "strIsCadre", "strComments", "strGenSupply",
    "strAmmoSupply", "strElement", "strElements", "strPowerAbr", "strDamageRange",
    "strDamageClose", "strPatrolEva", "strBlockade", "strCohesionDetail", "strMen", "strGuns",
    "strHorses", "strOriginArea", "strExperienceDetail", "strPenetration", "strDmgDone",
    "strCohDone", "strLeaderRank", "strSeniority", "strIsLandLdr", "strIsNavLdr", "strPromotable",
    "strCmdRatings", "strStrategic", "strOffensive", "strDefensive", "strLandAndNav", "strUnit",
    "strUnits", "strStratShort", "strOffShort", "strDefShort", "strAsltShort", "strLeader",
    "strDeathBySickness", "strDeathByRetreat", "strCivLevelWild", "strCivLevelCleared",
    "strCivLevelCivilized", "strCivLevelCivRoad", "strCivLevel", "strBRWindowTitle",
    "strEngagedAgainst", "strDisengaging", "strBattleTitleHosting", "strUnknownBattleType",
    "strFightPitched", "strFightMeeting", "strFightBreak", "strFightBreakCounter",
    "strFightRetreat", "strFightPursuit", "strFightAmbush", "strFightAmbushed", "strBattleTitle",
    "strBattleInitForces1Land", "strBattleInitForces2Land", "strBattleKillFire1Land",
    "strBattleKillFire2Land", "strBattleKillAssault1Land", "strBattleKillAssault2Land",
    "strBattleInitForces1Nav", "strBattleInitForces2Nav", "strBattleKillFire1Nav",
    "strBattleKillFire2Nav", "strBattleKillAssault1Nav", "strBattleKillAssault2Nav",
    "strResultVictory", "strResultDefeat", "strResultDraw", "strTotal", "strNoGeneral",
    "strBattleTerrain", "strCbtIndicatorsTitle", "strOwnRetreatDone", "strOwnRetreatFail",
    "strOppRetreatDone", "strOppRetreatFail", "strOwnRetBeforeDone", "strOwnRetBeforeFail",
    "strOppRetBeforeDone", "strOppRetBeforeFail", "strOwnRouting", "strOppRouting",
    "strCbtIndicSupply", "strCbtIndicAmmo", "strCbtIndicCs", "strCbtIndicWind",
    "strCbtIndicSurprise", "strCbtIndicMarch", "strCbtIndicTrench", "strCbtIndicPrisoners",
    "strCbtIndicRouted", "strCbtIndicWSUCapt", "strCbtIndicRetreatOwn", "strCbtIndicRetreatOpp",
    "strCbtIndicMaxRngOwn", "strCbtIndicMaxRngOpp", "strCbtIndicSUNumberOwn",
    "strCbtIndicSUNumberOpp", "strCbtIndicUnderCmdOwn", "strCbtIndicUnderCmdOpp",
    "strCbtIndicTQFailedOwn", "strCbtIndicTQFailedOpp", "strCbtIndicCapturedOwn",
    "strCbtIndicCapturedOpp", "strCbtIndicTerrainOwn", "strCbtIndicTerrainOpp",
    "strCbtIndicCrossingOwn", "strCbtIndicCrossingOpp", "strCbtIndicLandingOwn",
    "strCbtIndicLandingOpp", "strCbtIndicLuckOwn", "strCbtIndicLuckOpp", "strCbtIndicSurroundOwn",
    "strCbtIndicSurroundOpp", "strCbtIndicPosAssOwn", "strCbtIndicPosAssOpp",
    "strCbtIndicPosOffOwn", "strCbtIndicPosOffOpp", "strCbtIndicPosDefOwn",
    "strCbtIndicPosDefOpp", "strCbtIndicPosPasOwn", "strCbtIndicPosPasOpp", "strCbtPowBalance",
    "strCbtHitBalance", "strCbtHeartsHitFire", "strCbtHeartsHitClose", "strCbtCasualties",
    "strCbtLost", "strAbortPosNavCoh", "strAbortPosLndCoh", "strAbortPosNavAmmo",
    "strParentGHQVariousInfos", "strParentGHQNoBonusYet", "strChildStackLocations",
    "strDismissArmyCost", "strFormGHQNo", "strDismissGHQNo", "strAttachHQ", "strAttachHQNo",
    "strDetachHQ", "strDetachHQNo", "strCommandChainHintTitle", "strCCTheaterLeader",
    "strCCNoTheaterLeader", "strCCValuesUsed", "strControlBy", "strDispOwner",
    "strControlByNobody", "strAverageCohesion", "strCohesion", "strAverageCohesionAndGain",
    "strCohesionTimeUnderBuilt", "strCbtEventLandNone1", "strCbtEventLandNone2",
    "strCbtEventLandNone3", "strCbtEventLandNone4", "strCbtEventLandNone5",
    "strCbtEventLandNone6", "strCbtEventNavNone1", "strCbtEventNavNone2", "strCbtEventNavNone3",
    "strCbtEventNavNone4", "strCbtEventNavNone5", "strCbtEventNavNone6", "strCbtEventCommitHelp",
    "strCbtEventCommitEnemy", "strCbtEventCommitOpRsv", "strCbtEventFactionRout",
    "strCbtEventFactionAutoRetreat", "strCbtEventGroupRetreatOK", "strCbtEventGroupRetreatFail",
    "strCbtEventLeaderWounded", "strCbtEventUnitDestroyed", "strCbtEventUnitSunk",
    "strCbtEventGroupDestroyed", "strCbtEventUnitCaptured", "strCbtEventWindGauge",
    "strCbtEventEnterBreach", "strCbtEventMakeCrossing", "strCbtEventMakeLanding",
    "strCbtEventUnsupplied", "strCbtEventOutofAmmo", "strCbtEventDrawingAmmo",
    "strCbtEventExhaustMarch", "strCbtEventPrePosArty", "strCbtEventAmbushing",
    "strCbtEventMajorShipSunk", "strCbtEventDumbHit", "strCbtEventLightHit",
    "strCbtEventCriticalHit", "strCbtEventDevastatingHit", "strCombOnlyOneSelected",
    "strCombSelectionHasHQ", "strCombMaxAllowed", "strCombNbInCuSelect",
    "strCombHQCanReceiveTitle", "strCombMandatory", "strCombMustHave", "strCombOptionally",
    "strCombineUnit", "strDetachFromUnit", "strDetachFromUnitNo", "strCombCantGeneric",
    "strCombiUnfinished", "strCommandCost", "strAppTitle", "strCredits0", "strCredits1",
    "strCredits2", "strCredits3", "strCredits4", "strCredits5", "strCredits6", "strCredits7",
    "strCredits8", "strCredits9", "strCredits10", "strCredits11", "strDialogTitleQuitGame",
    "strDialogTitleRenameSave", "strDialogTitleNameNewGame", "strDialogTitleDeleteSave",
    "strDialogTitleRestoreSave", "strDialogTitleRevertToAI", "strDialogTitleRgnLocator",
    "strDialogTitleGroupRename", "strDialogMultipleRegionFound", "strCrisisStartInitiator",
    "strCrisisStartInitiatorWithMediator", "strCrisisStartReceiver",
    "strCrisisStartReceiverWithMediator", "strCrisisStartMediator", "strCrisisResultInitiator",
    "strCrisisResultReceiver", "strCrisisResultMediator", "strDiploReqReceive",
    "strDiploTradeReqReceive", "strDiploReqSend", "strDiploReqSuccessSender",
    "strDiploReqSuccessRecipient", "strDiploReqFailureSender", "strDiploReqFailureRecipient",
    "strYes", "strNo", "strNextm", "strNextf", "strEcoImpSupply", "strEcoImpAmmo", "strEcoImpWSU",
    "strEcoImpSupplyAmmo", "strEcoImpSupplyWSU", "strEcoImpAmmoWSU", "strEcoImpAll",
    "strInflationDown", "strResourcesSold", "strResourcesBought", "strPrice", "strAvgContentment",
    "strStockPilesWorth", "strDisplayingMerchandise", "strNotOverLandArea", "strGoToSeaTradeBox",
    "strEngagementPtsLoss", "strEngagementPtsGain", "strEPtsGainCorsairs", "strEPtsLossCorsairs",
    "strEPtsGainRunner", "strEPtsGainMerchant", "strBtnYesCaption", "strBtnNoCaption",
    "strBtnOkCaption", "strBtnCancelCaption", "strBtnAbortCaption", "strBtnIgnoreCaption",
    "strBtnAllCaption", "strBtnNoToAllCaption", "strBtnYesToAllCaption", "strBtnHelpCaption",
    "strDlgWarningCaption", "strDlgErrorCaption", "strDlgInformationCaption",
    "strDlgConfirmationCaption", "strDlgMessageCaption", "strCriticalErrorPart1",
    "strCriticalErrorPart2", "strCriticalErrorPart3", "strCriticalErrorFDBPart1",
    "strCriticalErrorFDBPart2", "strCriticalErrorFDBPart3", "strCriticalErrorFDBPart4",
    "strStallingErrorPart1", "strStallingErrorPart2", "strAccessErrorPart1",
    "strAccessErrorPart2", "strEventUnknown", "strFamLeader", "strFamGHQ", "strFamHQDiv",
    "strFamEliteInf", "strFamLineInfantry", "strFamIrregular", "strFamLightInf",
    "strFamSkirmisher", "strFamRaider", "strFamMilitia", "strFamCavalry", "strFamHvyCavalry",
    "strFamLightVehicle", "strFamMedVehicle", "strFamHvyVehicle", "strFamSHvyVehicle",
    "strFamLightArtillery", "strFamMedArtillery", "strFamHvyArtillery", "strFamSHvyArtillery",
    "strFamArmoredTrain", "strFamSupply", "strFamGoods", "strFamService", "strFamSupport",
    "strFamEngineer", "strFamNavalEng", "strFamCarrierShip", "strFamHvyWarship",
    "strFamLightWarship", "strFamRaiderShip", "strFamTransportShip", "strFamHvyCoastalShip",
    "strFamLitCoastalShip", "strFamSubmarine", "strFamSubTransport", "strFamAirRecon",
    "strFamAirFighter", "strFamAirFightBomb", "strFamAirNightFighter", "strFamAirDiveBomber",
    "strFamAirNavBomber", "strFamAirLevelBomber", "strFamAirStratBomber", "strFamAirNukeBomber",
    "strFamAirTransport", "strFamNone", "strFamGrpRiverine", "strFamGrpOceanGoing", "strScenPick",
    "strSavePick", "strFromTo", "strSide1", "strSide2", "strIndeterminedSide", "strAIPick",
    "strMustBeScnOrHst", "strNotInEditMode", "strSaveTooSmall", "strSaveLocked", "strSaveFinish",
    "strNotATurn", "strLoadingHostFile", "strInFoW", "strDetectPts", "strHideBonus",
    "strPostureAssault", "strPostureAgressive", "strPostureDefensive", "strPosturePassive",
    "strSpecNone", "strSpecInCity", "strSpecFort", "strSpecDepot", "strSpecOutCity",
    "strSpecForcedMarch", "strSpecAmbush", "strSpecEntranch", "strSpecDesFort", "strSpecDesDepot",
    "strSpecDesStruc", "strSpecBombard", "strSpeclandBombard", "strNavIntercept", "strSpecToIn",
    "strSpecToFort", "strSpecToDepot", "strSpecToOut", "strSpecToForcedMarch", "strSpecToAmbush",
    "strSpecToEntranch", "strSpecToDesFort", "strSpecToDesDepot", "strSpecToDesStruc",
    "strSpecToBombard", "strSpecToLandBombard", "strSpecRailMove", "strSpecRiverMove",
    "strSpecSynchMove", "strSpecDesRail", "strSpecRebuildRail", "strSpecEvadeFightLand",
    "strSpecEvadeFightNav", "strToNavIntercept", "strSpecDestruct", "strSpecSurrender",
    "strSpecDistUnload", "strSpecFortNo", "strSpecDepotNo", "strSpecDesFortNo",
    "strSpecDesDepotNo", "strSpecToOutNo", "strSpecDesCityNo", "strSpecDesStrucNo",
    "strSpecInCityNo", "strSpecNoCity", "strSpecEntranchNo", "strSpecEntranchDone",
    "strSpecAmbushNo", "strSpecForcedMarchNo", "strSpecForcedSuccess", "strSpecForcedSuccessDmg",
    "strSpecForcedFail", "strSpecAmbushSuccess", "strSpecAmbushFail", "strSpecBombardNo",
    "strSpecLandBombardNo", "strSpecRailMoveNo", "strSpecRiverMoveNo", "strSpecSynchMoveNo",
    "strSpecDesRailNo", "strSpecRebuildRailNo", "strSpecEvadeFightLandNo",
    "strSpecEvadeFightNavNo", "strNavInterceptNo", "strSpecDestructNo", "strSpecSurrenderNo",
    "strSpecDistUnloadNo", "strSpecSurrenderON", "strSpecDistUnloadON", "strTradeLinkLandAndSea",
    "strTradeLinkLand", "strTradeLinkSea", "strTradeLinkIsolated", "strTradeLinkNoExport",
    "strTransportCapacity", "strSupplyGauge", "strAmmoGauge", "strDetectIconHint",
    "strHideIconHint", "strEntrenchLevelHint", "strSurroundedIconHint", "strOpMobilityHintLand",
    "strOpMobilityHintLandOK", "strOpMobilityHintNav", "strActivatedLeader", "strActivatedFleet",
    "strActivatedLeaderless", "strActivableMobile", "strUnActivated", "strWeatherDamages",
    "strDoPrivCombination", "strRemovePrivCombination", "strCantDoPrivCombNotEnough",
    "strCantDoPrivCombOthersCauses", "strShipsScuttled", "strGunsSpiked", "strMilitiaDismissed",
    "strUnitDisbanded", "strGeneralDismissed", "strSurrender", "strAcceptSurrender",
    "strAcceptSurrenderAssets", "strClickForDetails", "strNATOClick", "strFixedTurns",
    "strFixedTurnsAndFriend", "strFixedFriend", "strFixedPermanent", "strStaticUnit",
    "strKindLand", "strKindNaval", "strKindAir", "strLeaderPromoted", "strPolitic",
    "strLeaderLossSeniority", "strLeaderGainSeniority", "strPOLCostDismissedArmy",
    "strPOLCostLowerSeniority", "strPOLCostLowerSenNewCmd", "strPOLCostLowerSenNewRank",
    "strPOLCostLowerSenNewRankHint", "strPromotionOkHint", "strPromotionNoHint",
    "strLeaderSeniorityLost", "strLeaderSeniorityGain", "strLeaderSeniorityGainProm",
    "strFormGHQNoCost", "strFormGHQWillCost", "strSwapGHQComWillCost", "strForcesListTitle",
    "strRPLsListTitle", "strVPCountTitle", "strFrenchEntryTitle", "strBackgroundTitle",
    "strSortColumn0", "strSortColumn1", "strSortColumn2", "strSortColumn3", "strSortColumn4",
    "strSortColumn5", "strSortColumn6", "strSortColumn7", "strSortColumn8", "strSortColumn9",
    "strSortColumn10", "strSortColumn11", "strSortColumn12", "strSortColumn13",
    "strSortColumnGL2", "strSortColumnGL7", "strSortColumnGL8", "strUnitListTitle",
    "strAlreadySorting", "strLedgerUnitListFocus", "strLedgerObjControl", "strLedgerStratSummary",
    "strLedgerObjOk", "strLedgerObjNotOk", "strLedgerAccuVPTitle", "strLedgerCurrentVPCount",
    "strVPVictoryComment", "StrLedgerStratTownsControl", "strLedgerStratOk",
    "strLedgerStratNotOk", "strLedgerPlannedExpenses", "strUnitPoolNumbersHint",
    "strRPLPoolNumbersHint", "strLedgerTitleReinforcements", "strLedgerTitleReplacements",
    "strLedgerTitleDrafts", "strLedgerTitleFinancials", "strLedgerTitleEconomic",
    "strLedgerTitleLoyalty", "strLedgerTitlePolitics", "strLedgerTitleObjectives",
    "strLedgerTitleBackground", "strRequestRPL", "strInPoolRPL", "strMaxRPL",
    "strUTIIndustrializationTitle", "strUTIIndustrializationNone", "strUTIIndustrializationLow",
    "strUTIIndustrializationMedium", "strUTIIndustrializationHigh", "strUTIProductionTitle",
    "strUTINoExpense", "strUTIIndustrializationPotential", "strUTIFullLiberty",
    "strUTIRestLiberty", "strUTIFewLiberty", "strUTIDomesticTitle", "strUTIFullLibertyEffect",
    "strUTIRestLibertyEffect", "strUTIFewLibertyEffect", "strUTIAverageLoyalty",
    "strUTILoyaltyStatsTitle", "strUTINoRegion", "strUTIOptionChoosen",
    "strUTIOptionChoosenNoReset", "strUTIOnlyOneOption", "strUTIRail", "strUTIRiver",
    "strLedgerObj_Capital", "strLedgerObj_ForeignEntry", "strLedgerObj_ForeignHelp",
    "strLedgerObj_Prisoners", "strLedgerObj_TotalLossesNoNmy", "strLedgerObj_TotalLosses",
    "strLedgerFilterHint", "strUTISignHere", "strUTIClickToSign", "strUTIClickToCancelOption",
    "strUTIClickToChangeOption", "strLEDMoraleTitle", "strLEDCurrentMorale", "strLEDEnemyMorale",
    "strLEDVPTitle", "strLEDCurrentVP", "strLEDAccruedVP", "strLEDObjectivesList",
    "strLEDClickToGoObjective", "strPage", "strFilLand", "strFilNaval", "strFilLowSupply",
    "strFilLowAmmo", "strFilLowHealth", "strFilLowCohesion", "strFilCPPenalty",
    "strFilInCommandChain", "strFilIndependent", "strFilUnfixed", "strFilFixed",
    "strLedgerOpenGroupList", "strLedgerOpenUnitList", "strSuddenDeathON", "strSuddenDeathOFF",
    "strLandOutOfSupplyLoss", "strNavalOutOfSupplyLoss", "strLightOutOfSupplyLoss",
    "strLandBombardLoss", "strNavalBombardLoss", "strLightBombardLoss", "strLandWeatherLoss",
    "strNavalWeatherLoss", "strLightWeatherLoss", "strLandRetreatLoss", "strNavalRetreatLoss",
    "strLightRetreatLoss", "strLandForcedMarchLoss", "strLightForcedMarch", "strLandSiegeLoss",
    "strNavalSiegeLoss", "strLightSiegeLoss", "strLoyaltyGain", "strLoyaltyLoss", "strLoyalty",
    "strNationality", "strNationalities", "strMsgFilter0Hint", "strMsgFilter1Hint",
    "strMsgFilter2Hint", "strMsgFilter3Hint", "strMsgFilter4Hint", "strMsgFilter5Hint",
    "strMsgFilter6Hint", "strMsgFilter7Hint", "strMsgNoFilterHint", "strMapFilter0Hint",
    "strMapFilter1Hint", "strMapFilter2Hint", "strMapFilter3Hint", "strMsgPanelMove",
    "strMoraleGainObjMin", "strMoraleGainObjMed", "strMoraleGainObjHigh", "strMoraleLossObjMin",
    "strMoraleLossObjMed", "strMoraleLossObjHigh", "strMoraleTooltip", "strVPTooltip",
    "strEPTooltip", "strForeignHelpTooltip", "strDiploTooltip", "strPhysicalNoMoveFleet",
    "strPhysicalNoMoveArmy", "strDropOnMapOnly", "strGenericNoMove", "strPhysicalNoMoveFlotilla",
    "strPhysicalNoMoveUnit", "StrIntercept", "strExcludingTransport", "strOnlyOneLandGrpOp",
    "strOnlyOneNavGrpOp", "strLoadingGrpNewOp", "strAbortingDisembark", "strNotEnoughRoom",
    "strNoLandMoveAfterFleet", "strNotEnoughTransport", "strHasBoardedFleet", "strWillBoardFleet",
    "strPhysicalNoStrucAtSea", "strNotEnoughControl", "strNoPathFoundArmy", "strNoPathFoundFleet",
    "strNoPathFoundGeneric", "strNoPathFoundCorps", "strNoPathFoundFlotilla",
    "strAddToPresentGroup", "strNewGroupCreated", "strAlsoHere", "strHarbored", "strMovingTo",
    "strInPosition", "strInCityScape", "strBesieged", "strCostForThisRegion", "strImpossibleCost",
    "strImpBlockState", "strImpAreaBound", "strImpStraitBlock", "strImpWrongWater",
    "strImpWrongLand", "strImpSurrounded", "strLedBy", "strCurrentCommand", "strMaxCommand",
    "strMaxCommandPenalty", "strDeletingLastDest", "strMoveSkirm", "strMoveLitFoot",
    "strMoveMedFoot", "strMoveHvyFoot", "strMoveLitHorse", "strMoveMedHorse", "strMoveHvyHorse",
    "strMoveWheeled", "strMoveOcean", "strMoveShallow", "strMoveAllWater", "strMoveCoastalWater",
    "strRailBound", "strReleaseToLoadIntoFleet", "strReleaseToEnterCS", "strEvadeLandOwn",
    "strEvadeLandOpp", "strEvadeNavOwn", "strEvadeNavOpp", "strDefenceRunning",
    "strSentryOneTurn", "strSentryHeal", "strSentryRemoved", "strSentryPermanent",
    "strSentryAllRemoved", "strGroupArrived", "strStrucStarted", "strStrucFinished",
    "strContReduced", "strContIncreased", "strStrucGained", "strStrucExchanged", "strStrucNoNeed",
    "strStrucLost", "strGenericDestroy", "strStartingFight", "strJoiningFight", "strJoiningAlly",
    "strFightingSince", "strGroupDestInFight", "strGroupLostInFight", "strBattleWon",
    "strBattleLost", "strBattleWonSingular", "strBattleLostSingular", "strBattleDraw",
    "strPopLiberated", "strGroupsMerged", "strOrderCleared", "strOrderDelayed",
    "strSiegeSurrenderOwn", "strSiegeSurrenderOpp", "strSiegeBreachOwn", "strSiegeBreachOpp",
    "strSiegeHitsOwn", "strSiegeHitsOpp", "strSiegeNothingOwn", "strSiegeNothingOpp",
    "strSiegeRepairOwn", "strSiegeRepairOpp", "strLeaderLostBatl1", "strLeaderLostBatl2",
    "strLeaderLostBatl3", "strLeaderLostBatl4", "strLeaderLostBatl5", "strLeaderLostBatl6",
    "strLeaderRecover", "strOffClearedLeader", "strOffClearedNoLeader", "strFixedGroupNoMove",
    "strGroupUnFixed", "strGroupBlockByFront", "strUnitCaptured", "strFleetCaptured",
    "strUnitDismissed", "strFleetDestroyed", "strFleetDisplaced", "strArmyDisplaced",
    "strUnitDrown", "strNowPlayingMusic", "strMapJumpBounded", "strHistoricalOptionUsed",
    "strLinkInterdicted", "strNoCPForProdSite", "strNoUpkeepProdSite", "strIsolatedProdSite",
    "strOnStrikeProdSite", "strStockpilePlundered", "strSocialUprising",
    "strBtnNextModeMilitaryHint", "strIcon1MilitaryHint", "strIcon2MilitaryHint",
    "strIcon3MilitaryHint", "strBtnNextModeEconomyHint", "strIcon1EconomyHint",
    "strIcon2EconomyHint", "strIcon3EconomyHint", "strBtnNextModeDiplomacyHint",
    "strIcon1DiplomacyHint", "strIcon2DiplomacyHint", "strIcon3DiplomacyHint",
    "strBtnNextModeSocialHint", "strIcon1SocialHint", "strIcon2SocialHint", "strIcon3SocialHint",
    "strBtnNextModeColonialHint", "strIcon1ColonialHint", "strIcon2ColonialHint",
    "strIcon3ColonialHint", "strBtnNextModeCommerceHint", "strIcon1CommerceHint",
    "strIcon2CommerceHint", "strIcon3CommerceHint", "strMilitaryModeStatus",
    "strEconomyModeStatus", "strDiplomacyModeStatus", "strSocialModeStatus",
    "strColonialModeStatus", "strCommerceModeStatus", "strBuildingSubModeStatus",
    "strCombinedUnitWithLeader", "strHQUnitNameAppend", "strCapturedAppend", "strMusic",
    "strMusicHint", "strMusicDelay", "strMusicDelayHint", "strSounds", "strSoundsHint",
    "strLanguage", "strOptEnglishHint", "strOptFrenchHint", "strOptSpanishHint",
    "strOptGermanHint", "strOptToEnglishHint", "strLeaderOnTop", "strLeaderOnTopHint",
    "strRegroupArmies", "strRegroupArmiesHint", "strPauseAfterBattle", "strPauseAfterBattleHint",
    "strToolTipDelay", "strToolTipDelayHint", "strHostScaleDelay", "strHostScaleDelayHint",
    "strFocusOnMoveDelay", "strFocusOnMoveDelayHint", "strFogOfWar", "strFogOfWarHint",
    "strAllowRetreat", "strAllowRetreatHint", "strOptRedeploy", "strOptRedeployHintNone",
    "strOptRedeployHintLow", "strOptRedeployHintMed", "strOptRedeployHintHigh",
    "strDelayedCommit", "strDelayedCommitHintNone", "strDelayedCommitHintLow",
    "strDelayedCommitHintMed", "strDelayedCommitHintHigh", "strRndLeaders",
    "strRndLeadersHintStd", "strRndLeadersHintWeak", "strRndLeadersHintMed",
    "strRndLeadersHintStrong", "strForeignEntry", "strForeignEntryHintEasy",
    "strForeignEntryHintStd", "strForeignEntryHintHard", "strForeignEntryHintDisa",
    "strOMBHandling", "strOMBHandlingHintStd", "strOMBHandlingHintEasy50",
    "strOMBHandlingHintEasy66", "strOMBHandlingHintEasy75", "strHardenedAttrition",
    "strAttritionNormHint", "strAttritionPlayerHint", "strAttritionBothHint",
    "strNoActivationRule", "strActivationRule", "strNoActivationRuleHint",
    "strActivationAlwaysHint", "strActivationNormalHint", "strActivationHardHint",
    "strActivateAI", "strActivateAIHint", "strAIDetectBonus", "strAIDetectBonusHint",
    "strDiffLevel", "strDiffLevelHintEasy", "strDiffLevelHintNormal", "strDiffLevelHintHard",
    "strDiffLevelHintVHard", "strActivLevel", "strActivLevelHintEasy", "strActivLevelHintNormal",
    "strActivLevelHintHard", "strActivLevelHintVHard", "strAIAgressivity", "strAIAgrLowHint",
    "strAIAgrMedHint", "strAIAgrHighHint", "strFullLib", "strFullLibHint", "strExtendTime",
    "strExtendTimeHint", "strFullDebug", "strFullDebugHint", "strPrecaching", "strPrecachingHint",
    "strSleepMode", "strSleepModeHint", "strHighMem", "strHighMemHint", "strMemoryPercent75Hint",
    "strMemoryPercent50Hint", "strMemoryPercent25Hint", "strMemoryPercent10Hint", "strTexAtStart",
    "strTexAtStartHint", "strTexSize", "strTexSizeHint", "strDisplayTab", "strScreenRes",
    "strChangeRes", "strMouseCursor", "strUseDesktopRes", "strLimitMapScn", "strLimitMapScnHint",
    "strUse3DModels", "strUse3DModelsHint", "strMilitaryMode", "strEconomyMode",
    "strCommercialMode", "strColonialMode", "strDiplomacyMode", "strSocialMode", "strNoOverlay",
    "strControlOverlay", "strAllControlsOverlay", "strControlMaxOverlay", "strStatesOverlay",
    "strGrdRegionsOverlay", "strVPOverlay", "strSupplyLevel", "strLoyaltyLevel",
    "strPopNumberOverlay", "strPopEthnicOverlay", "strPopRichnessOverlay",
    "strEcoCollPointsOverlay", "strMetropolOverlay", "strTradeAreaOverlay",
    "strTradeAreaStatusOverlay", "strSeaLanesON", "strSeaLanesOFF", "strAmbientCloudsON",
    "strAmbientCloudsOFF", "strOMWRunnersIncome", "strOMWMerchantIncome",
    "strOMWMerchantIncRaiders", "strOMWMerIncRaidersFeedback", "strInPool", "strAristocrats",
    "strUpper", "strMiddle", "strWorkers", "strPeasants", "strServiles", "strTotalUrban",
    "strTotalCountry", "strCityGrowth", "strCityShrink", "strCityCreated",
    "strNationalMarketResult", "strColonialMarketResult", "strExportMarketResult",
    "strPopBehavior1", "strPopBehavior2", "strPopBehavior3", "strPopBehavior4", "strPopBehavior5",
    "strPopBehavior6", "strPopBehavior7", "strPopBehavior8", "strPopBehavior9",
    "strPopBehavior10", "strPrestigeVal", "strListAvailableUnits", "strRecFilterAll",
    "strRecFilterAllFactions", "strRecFilterCorps", "strRecFilterDivision", "strRecFilterBrigade",
    "strRecFilterInfantry", "strRecFilterCavalry", "strRecFilterArtillery", "strRecFilterOther",
    "strRecFilterShip", "strRecFilterStatic", "strRecOnMap", "strRecAvailable",
    "strRecConstructionCosts", "strUnitRedeployed", "strUnitCanRedeploy",
    "strUnitCantRedeployReasons", "strUnitRedeployProcedure", "strFinalizeRedeploy",
    "strIllegalRegionChoosen", "strAbortedRedeploy", "strDistUnloadRegionChoosen",
    "strDistUnloadIllegalRegion", "strDistUnloadChooseRegion", "strRegionNotPlayable",
    "strBesiegedHint", "strBreachingHint", "strBreachedHint", "strBlockadeHarborHint",
    "strBlockadeFrozenHint", "strPillagedHint", "strRailDestroyHint", "strRenfLocation",
    "strRenfLevies", "strUnitTrained", "strUnitBuilt", "strUnitConvertRPL", "strRemplToolTip",
    "strOwnRevolters", "strOppRevolters", "strROEOff1", "strROEOff2", "strROEOff3", "strROEOff4",
    "strROEDef1", "strROEDef2", "strROEDef3", "strROEDef4", "strROE_Disabled",
    "strRpBtnFastForward", "strRpBtnFastRewind", "strRpBtnForward", "strRpBtnRewind",
    "strRpBtnPause", "strRpBtnPlay", "strRpBtnRewindPlay", "strRpBtnRewindStep", "strRpScen",
    "strRpDate", "strRpSave", "strNotEnoughAssetStruc", "strStrucAlreadyHere",
    "strStrucOtherThere", "strIsActive", "strRemain", "strBlockaded", "strBesiegedNoUnit",
    "StrLevelNoDots", "strStructureListTitle", "strStructureinRgnTitle",
    "strStructureInCityTitle", "strStructureInTownTitle", "strMiliciaType", "strIrregularType",
    "strRegularType", "strArtilleryType", "strSupplyType", "strCavalryType", "strShipType",
    "strSupply", "strcuSupplyLevel", "strSupplyStocks", "strPartialSupply", "strOutOfSupply",
    "strDeadNoSupply", "strRplReceived", "strSupplied", "strUnSupplied", "strSupplyUsageAndStock",
    "strSuppliedWhole", "strGroupPartialSupply", "strGroupOutOfSupply", "strPillaged",
    "strLoadingTexture", "strLoadingEngine", "strLoadingData", "strContact", "strScriptFound",
    "strGenAIFiles", "strCheckingBattle", "strTextureSizeError", "strUser", "strModDir",
    "strValidate", "strLoadingProgress", "strQOREngineVersion", "strSendByMail",
    "strSendByMailHint", "ImgSplashScreen", "ImgSplishScreen", "strgx_Fort", "strgx_Fort2",
    "strgx_Fortress", "strgx_City", "strgx_Depot", "strgx_Native", "strgx_VillageFortDepot",
    "strgx_VillageFort", "strgx_VillageDepot", "strgx_Village", "strgx_Settlement",
    "strgx_Stockade", "strTechKnown", "strTechMastered", "strTemp", "strTurnName", "strTurnsName",
    "strScenarioEnd", "strHintTurnRemaining", "strProcessing", "strCantEndTurn", "strEditorMode",
    "strTransportCap", "strNotTransportable", "strNoNetwork", "strTrack", "strRoad",
    "strRailRoad", "strDRailRoad", "strRailRoadDestroy", "strDRailRoadDestroy", "strMajorRoad",
    "strTransports", "strTrsPoolsSummary", "strRailPoolNone", "strRailPoolFew", "strRailPoolFair",
    "strRailPoolFull", "strRiverPoolNone", "strRiverPoolFew", "strRiverPoolFair",
    "strRiverPoolFull", "strNavalPoolYes", "strNavalPoolNo", "strRailPool", "strRiverPool",
    "strNavalPool", "strReplacements", "strSupplySegment", "strSupplyCaptured", "strSupplyBurned",
    "strCombinedUnitsList", "strUnitUpgraded", "strUpdateVersionAvail", "strUpdateVersionNotAv",
    "strUpdateCanNotCheck", "strVersionUpd", "strVictoryPts", "strVictoryPtsNotOwned",
    "strObjective", "strObjectiveNotReceived", "strVictoryReminder", "strDrawReminder",
    "strDefeatReminder", "strWeather0", "strWeather1", "strWeather2", "strWeather3",
    "strWeather4", "strHarshness", "strVHarshness", "strUseZip", "strUseZipHint",
    "strPasswordEdit", "strZipWarningMessage",
};

// The loaded texts by upper-case key. Being a local static, the map is made at the first call, so
// it can also be used while other files' globals are still being set up. Whoever looks into it
// directly must pass the key through UpperCase first, as ReadKeys does.
std::map<std::string, std::string>& Texts() {
  static std::map<std::string, std::string> T;
  return T;
}

// The error reporter's message boxes can come before any strings file is read (a full disk
// while the start-up logs are written): their texts then fall back to English rather than
// showing an empty box.
const char* BuiltInText(const std::string& UpperKey) {
  // The keys are written in upper case because LocalText hands over the key already converted and
  // the comparison is exact; an entry in mixed case would never be found.
  static const std::pair<const char*, const char*> Table[] = {
      {"STRACCESSERRORPART1", "A log file could not be written."},
      {"STRACCESSERRORPART2", "Please check that the disk is not full and that the program may write into its folders."},
      {"STRCRITICALERRORPART1", "A critical error occurred and the program has to stop."},
      {"STRCRITICALERRORPART2", "The details are written in the log file:"},
      {"STRCRITICALERRORPART3", "Please keep this file if you report the problem."},
      {"STRCRITICALERRORFDBPART1", "A critical error occurred."},
      {"STRCRITICALERRORFDBPART2", "The details are written in the log file:"},
      {"STRCRITICALERRORFDBPART3", "Yes stops the program now, No goes on, Cancel goes on quietly."},
      {"STRCRITICALERRORFDBPART4", "Going on may leave the game in a wrong state."},
      {"STRSTALLINGERRORPART1", "Many errors occurred in a short time."},
      {"STRSTALLINGERRORPART2", "Do you want to stop the program?"},
  };
  // A plain walk is enough for so short a table, which is reached only when no loaded text was
  // found.
  for (const auto& [Key, Text] : Table)
    if (UpperKey == Key) return Text;
  // Null tells LocalText that there is no fallback; it must be tested before a std::string is made
  // from it.
  return nullptr;
}

// Cell N of a row in merged numbering; empty for N below 1 (a nonsense language option).
std::string Cell(const std::string& Row, int64_t N) {
  // The upper bound guards the cast below. With Language at 2147483647 the column asked for is
  // 2147483649, which would turn negative in 32 bits; here it gives an empty cell instead.
  if (N < 1 || N > 0x7FFFFFFF) return "";
  return GetWord(Row, static_cast<int32_t>(N), ';', true);
}

// Reads Key of the prepared current file into Text and registers it as parse variable; False
// (Text unchanged) when no line carries the key, or when Text already holds a text and
// Overwrite is off.
bool ReadText(const std::string& Key, std::string& Text, bool Overwrite) {
  // Looks the key up by file name, without an index, so each call may go through the whole file.
  // CurrentLocalFile must have been prepared before, or the rows are not yet in the form of a key,
  // an equals sign and a text.
  return TFileParser::ReadParseVar(CurrentLocalFile, Key, Text, Overwrite);
}

// Tells whether Name is an alias and puts its text into Value. One look-up is not enough: an empty
// answer can mean an unknown name or a known one with an empty text, so a second look-up in the
// other mode tells them apart. Value is left empty in both of those cases.
bool AliasExists(const std::string& Name, std::string& Value) {
  Value = TFileParser::GetAlias(Name, true);
  if (!Value.empty()) return true;
  // An unknown name comes back unchanged without its "$"; a known one with its (empty) value.
  // A bare "$" names no alias.
  const bool Bare = Name.empty() || Name == TFileParser::AliasIndicator;
  // The bare sign has to be ruled out first: stripped of its "$" it also comes back empty and
  // would pass for a known alias with an empty text.
  return !Bare && TFileParser::GetAlias(Name, false).empty();
}

// Turns per year other than 4, 12, 24 or 48 read as 12 for the turn names and the dates.
void NormalizeTurnsPerYear() {
  // The shared variable itself is changed, not a copy, so the keys of the turn names and the later
  // date sums use the same figure. A value of 6, for instance, becomes 12, as does 0.
  if (TurnsPerYear != 4 && TurnsPerYear != 12 && TurnsPerYear != 24 && TurnsPerYear != 48)
    TurnsPerYear = 12;
}

// Registers the game's terms as aliases with TFileParser. They are the lines below the first one
// that contains GAMESTRINGS; lines above it are left to ReadKeys, ReadTips and ReadTurnNames.
// Lines must already be prepared, so that each one holds a name, an equals sign and the text of
// one language.
void ReadGameTerms(TStringList& Lines) {
  // -1 stands for no marker found yet and also ends the search: the loop stops as soon as a line
  // sets it, so a second marker further down has no effect.
  int32_t Marker = -1;
  for (int32_t I = 0; I < Lines.Count() && Marker < 0; ++I)
    if (Lines[I].find("GAMESTRINGS") != std::string::npos) Marker = I;
  // A file without the marker supplies no aliases, but its keys are still read by the caller.
  if (Marker < 0) return;
  // The shortest length worth reading grows with the language number. With Language 1 the limit is
  // 5, so a prepared line of five characters or fewer is passed over without a warning. The sum is
  // made in 64 bits so that a very large Language cannot overflow it.
  const int64_t MinLength = static_cast<int64_t>(Language) + 4;
  for (int32_t I = Marker + 1; I < Lines.Count(); ++I) {
    const std::string Line = Lines[I];
    // The two slashes are looked for anywhere in the line, not only at its start, so a term whose
    // text contains them is skipped whole.
    if (Line.empty() || Line.find("//") != std::string::npos) continue;
    if (static_cast<int64_t>(Line.size()) <= MinLength) continue;
    size_t Eq = Line.find('=');
    // A line without an equals sign gets an empty name and keeps all its text as value. It
    // therefore falls into the warning below, where the log shows the text that could not be used.
    std::string Name = Eq == std::string::npos ? "" : Trim(Line.substr(0, Eq));
    // Only the name is trimmed. The value is everything after the first equals sign, with its
    // leading space and any further equals signs: "Horse = a=b" gives the name "Horse" and the
    // value " a=b".
    std::string Value = Eq == std::string::npos ? Line : Line.substr(Eq + 1);
    if (Name.size() > 3) {
      TFileParser::AddAlias(Name, Value);
    } else {
      Log({"ULocalize.LoadLocalStrings:", "Alias too short at line", I,
           "need at least 3 chars (ignored):", Name, Value, "in file:", CurrentLocalFile,
           "Can be a key parsed in alias itself! ($Cavalry = Cavalerie would be 3 = Cavalerie ..."},
          sevWarning);
    }
  }
}

// Some thirteen hundred keys: the file's lines are indexed once instead of scanned per key.
void ReadKeys(const TFileParser::TKeyIndex& Index) {
  for (const std::string& Key : LocalKeys()) {
    // A text that an earlier file supplied stays.
    // The loaded text only: a built-in fallback must not hide the file's text.
    auto It = Texts().find(UpperCase(Key));
    // Starting from the text held so far is what makes the first file win: with Overwrite off, the
    // reader fills only an empty text. If one file gives "Yes" for strYes and a later one "Oui",
    // "Yes" stays. An entry stored as empty counts as not supplied and can still be filled.
    std::string Text = It == Texts().end() ? std::string() : It->second;
    if (TFileParser::ReadParseVar(Index, Key, Text, false)) SetLocalText(Key, Text);
  }
}

// The tips through the keys' index: the file's lines have not changed since it was made (the
// look-ups only read them).
void ReadTips(const TFileParser::TKeyIndex& Index) {
  // The number of tips comes from the vector, which LoadLocalStrings has sized beforehand; on an
  // empty vector nothing is read. Overwriting is on, so unlike the key texts a tip is taken from
  // the last file that carries it, and a file without it leaves the earlier text in place.
  for (size_t I = 0; I < Tips.size(); ++I)
    TFileParser::ReadParseVar(Index, "strTip_0_" + std::to_string(I), Tips[I], true);
}

// One name of a table of (code, key) pairs; strUnknown for any other code.
struct TNamePair {
  // Need not be consecutive or in order; NameOf takes the first entry that matches.
  int32_t Code;
  const char* Key;
};
// The table is taken by reference to the array so that its length is deduced. Entries can be added
// to a table without a count to keep in step.
template <size_t N>
std::string NameOf(const TNamePair (&Table)[N], int32_t Code) {
  // The text is looked up at each call rather than stored in the table, so a newly loaded language
  // shows at once. If the key has no text the result is empty; strUnknown is for codes outside the
  // table only.
  for (const TNamePair& P : Table)
    if (P.Code == Code) return LocalText(P.Key);
  // This text too comes from the strings files, so it is empty as long as none is loaded.
  return LocalText("strUnknown");
}

// The divisor for the turn sums. It keeps them from dividing by zero when they are asked before
// any load has corrected TurnsPerYear. Unlike NormalizeTurnsPerYear it changes nothing and lets
// any positive value through, so 6 stays 6 here.
int32_t TurnsPerYearOr12() { return TurnsPerYear > 0 ? TurnsPerYear : 12; }

// The turn names, through the keys' index of the current file when the caller has one (each
// key read by itself is a pass over the whole file), else key by key.
void ReadTurnNames(const TFileParser::TKeyIndex* Index) {
  bool Loaded = false;
  if (!CurrentLocalFile.empty()) {
    // When called through LoadTurnNames, the reader may hold another file by now, so the strings
    // file is loaded and cut to its language column before any key is looked up. If that fails,
    // Loaded stays false and the old names are kept.
    PrepareLocalFile();
    Loaded = TFileParser::CachedFileName() == CurrentLocalFile;
  }
  // Has to stand before the early return, so that the turn count is corrected even when no names
  // can be read, and before the loop, which builds its keys from the corrected count.
  NormalizeTurnsPerYear();
  if (!Loaded) return;
  // The smaller of the two bounds keeps the index inside the array and inside the year. With 4
  // turns a year the keys are strTurn4_0 to strTurn4_3 and go to entries 0 to 3; the entries above
  // are left as they were.
  for (int32_t I = 0; I <= std::min(TurnNameCount - 1, TurnsPerYear - 1); ++I) {
    // The year length is part of the key, so one file can carry a separate set of names for each
    // length. After TurnsPerYear changes, the names have to be read again.
    const std::string Key = "strTurn" + std::to_string(TurnsPerYear) + "_" + std::to_string(I);
    if (Index)
      TFileParser::ReadParseVar(*Index, Key, TurnNames[I], true);
    else
      ReadText(Key, TurnNames[I], true);
  }
}

}  // namespace

// The vector is copied from the table at the first call, and each call returns the same one. The
// reference stays valid until the program ends, so callers may hold on to it.
const std::vector<std::string>& LocalKeys() {
  static const std::vector<std::string> Keys(std::begin(KeyTable), std::end(KeyTable));
  return Keys;
}

// Tries the loaded text first, then the built-in English one, and gives the empty text when
// neither exists. An unknown key is not reported here, so a misspelt key shows up only as missing
// text. Upper and lower case make no difference in Key.
std::string LocalText(const std::string& Key) {
  const std::string Up = UpperCase(Key);
  auto It = Texts().find(Up);
  // A loaded but empty text is treated like a missing one. Otherwise a blank entry in a strings
  // file would hide the built-in text and leave an error box empty.
  if (It != Texts().end() && !It->second.empty()) return It->second;
  const char* English = BuiltInText(Up);
  return English ? std::string(English) : std::string();
}

// Replaces whatever the key held, without the first-file rule of ReadKeys. Storing an empty text
// brings the built-in one back, if there is one, and lets a later file fill the key. Keys outside
// LocalKeys can be stored as well.
void SetLocalText(const std::string& Key, const std::string& Text) { Texts()[UpperCase(Key)] = Text; }

// Brings the state of this unit back to what it was before a load. It is needed before loading
// another language, because ReadKeys does not replace texts already held. TurnsPerYear and the
// aliases given to TFileParser are not touched here.
void ClearLocalTexts() {
  Texts().clear();
  TipCount = InitialTipCount;
  Tips.clear();
  // The names are emptied one by one; the array has a fixed size, on which the index in
  // GetTurnName relies.
  for (std::string& S : TurnNames) S.clear();
  CurrentLocalFile.clear();
  VersionText.clear();
}

// Loads CurrentLocalFile into the reader and rewrites its rows in place for the current Language.
// The result is the reader's own list, not a copy, so it holds only until another file is loaded.
// Callers must compare CachedFileName with CurrentLocalFile afterwards: when the file could not be
// loaded, the returned lines are not its own.
TStringList& PrepareLocalFile() {
  TFileParser::PreLoad(CurrentLocalFile);
  TStringList& Lines = TFileParser::GetLines();
  if (TFileParser::CachedFileName() != CurrentLocalFile) return Lines;  // could not be loaded
  // Cell 1 is the key and the languages follow it, so Language 0 reads cell 2 and Language 1 cell
  // 3. The sum is made in 64 bits, and Cell turns away a column outside its range.
  const int64_t Column = static_cast<int64_t>(Language) + 2;
  for (int32_t I = 0; I < Lines.Count(); ++I) {
    const std::string& Row = Lines[I];
    // Rows without a semicolon are left alone. That covers lines already written as a key and a
    // text, and also the rows rewritten by an earlier call, which is why preparing the same lines
    // twice does no harm.
    if (Row.find(';') == std::string::npos) continue;
    // With Language 1 the row "strYes;Yes;Oui" becomes "strYes=Oui". The cells of the other
    // languages are lost from the list by this, so choosing another language needs the file's
    // original rows again. The new text is complete before the old row is replaced.
    Lines.SetStrings(I, Cell(Row, 1) + "=" + Cell(Row, Column));
  }
  return Lines;
}

// Reads each strings file that matches the mask. For one file the order is fixed: prepare the
// lines, check that they are the right ones, then build the index and read through it. Calling it
// again without ClearLocalTexts fills only the key texts still empty, while tips and turn names
// are overwritten.
void LoadLocalStrings() {
  // Comes before the files because ReadTips goes by the size of the vector. A negative TipCount is
  // taken as 0; cast directly it would become an enormous size. Tips already held within the new
  // size are kept.
  Tips.resize(static_cast<size_t>(std::max(0, TipCount)));
  TStringList Files;
  // FindFiles returns its result as one text, which SetText splits into one file per line.
  Files.SetText(FindFiles(LocalStringsMask, false));
  if (Files.Count() == 0)
    Log({"ULocalize.LoadLocalStrings, file not found:", LocalStringsMask}, sevCritical, true,
        false, 0);
  // The order of the list decides between files: the first one to give a key's text wins, while
  // for tips and turn names it is the last.
  for (int32_t F = 0; F < Files.Count(); ++F) {
    // Must be set before PrepareLocalFile, which takes its file from this variable rather than
    // from an argument. After the loop it still names the last file, for LoadTurnNames to use.
    CurrentLocalFile = Files[F];
    TStringList& Lines = PrepareLocalFile();
    if (TFileParser::CachedFileName() != CurrentLocalFile) {
      // Reported once by the reader; the file supplies nothing, and is not asked for again.
      NormalizeTurnsPerYear();
      // The remaining files are still read, so one unreadable file costs only its own texts.
      continue;
    }
    ReadGameTerms(Lines);
    {
      // The index can be made only now, once the rows have been rewritten with their key in front
      // of an equals sign. The block ends its life before the next file is loaded, so it is never
      // used on lines it was not made from.
      const TFileParser::TKeyIndex Index(CurrentLocalFile);
      ReadKeys(Index);
      ReadTips(Index);
      // The lines are still those the index was made from: preparing them again changes none.
      ReadTurnNames(&Index);
    }
  }
  Log({"System local strings loaded from", CurrentLocalFile}, sevReport);
  // The condition is that files were found, not that they could be read. With none found,
  // VersionText and the mail text stay as they were.
  if (Files.Count() > 0) {
    VersionText = EngineVersion;
    // Done once after the loop, when it is settled which file supplied the text. A second load
    // finds the signs already replaced and changes nothing.
    std::string Mail = LocalText("strMailSend");
    ReplaceChar(Mail, '\xA7', '\r');  // "§" stands for a line break
    SetLocalText("strMailSend", Mail);
  }
}

// Works on the parser's variables and aliases, not on the map behind LocalText. A variable without
// "$" is the answer itself; one with it is looked up as an alias, one step deep. If strX holds
// "$Horse" and that alias is "Cavalry", the result is "Cavalry". When a "$" still remains, the key
// itself comes back, so the caller gets something to show.
std::string GetLocalString(const std::string& Key) {
  if (Key.empty()) return "";
  std::string Candidate = TFileParser::GetParseVar(Key, false);
  if (Candidate.find('$') == std::string::npos) return Candidate;
  std::string Value;
  // The whole text is passed as the alias name, not the single "$" words inside it.
  if (AliasExists(Candidate, Value)) {
    Candidate = Value;
    // An alias with an empty text also ends here and gives the empty text. An alias that leads to
    // another one still holds a "$", so it is not followed and the key is returned.
    if (Candidate.find('$') == std::string::npos) return Candidate;
  }
  return Key;
}

// Puts each value in the place of the first marker left: "# of #" with the marker "#" and the
// values "3" and "5" becomes "3 of 5". Values beyond the number of markers are dropped, and
// markers beyond the number of values stay in the text. Template is not changed.
std::string FillPlaceholders(const std::string& Template, const std::vector<std::string>& Values,
                             const std::string& Marker) {
  std::string S = Template;
  // An empty marker is found at position 0 of every text, so without this test each value would be
  // inserted at the front.
  if (Marker.empty()) return S;
  for (const std::string& V : Values) {
    // The search starts from the beginning each time, so a marker inside a value already put in is
    // open to the next value: "# of #" with "#a" and "b" gives "ba of #". Values should therefore
    // not contain the marker.
    size_t P = S.find(Marker);
    if (P == std::string::npos) continue;
    S.replace(P, 1, V);
  }
  return S;
}

// Lists the assets that are not zero, separated by commas, in the order of the table and not of
// the vector. One unit of money and five of steel give "1", the text of strMoney, a comma, "5" and
// the text of strSteels. An asset without a row in the table does not appear, and a vector of
// zeros gives the empty text.
std::string ResourcesToText(const TAssetVector& Assets) {
  struct TWord {
    // The asset's place in the vector, which must lie within it since it is used unchecked.
    int32_t Index;
    // A null here marks the row written as a percentage; Many is then not looked at.
    const char* One;
    // Always filled when One is, with the same key twice where the two forms do not differ.
    const char* Many;
  };
  static const TWord Words[] = {
      {astMoney, "strMoney", "strMoneys"},
      {astCapital, "strCapital", "strCapitals"},
      {astOfficer, "strOfficer", "strOfficers"},
      {astConscript, "strConscript", "strConscripts"},
      {astWSU, "strWSU", "strWSUs"},
      {astSteel, "strSteel", "strSteels"},
      {astCoal, "strCoal", "strCoals"},
      {astGoods, "strGoods", "strGoods"},
      {astMineral, "strMineral", "strMinerals"},
      {astRare, "strRare", "strRares"},
      {astOil, "strOil", "strOils"},
      {astSupply, "strSupplyAsset", "strSuppliesAsset"},
      {astAmmo, "strAmmoAsset", "strAmmosAsset"},
      {astPower, "strPowerAsset", "strPowersAsset"},
      {astMorale, "strMorale", "strMorale"},
      {astVP, "strVicPoint", "strVicPoints"},
      {astInflation, nullptr, nullptr},
      {astRiverPool, "strRiverPool", "strRiverPool"},
      {astRailPool, "strRailPool", "strRailPool"},
  };
  std::string R;
  for (const TWord& W : Words) {
    // Negative amounts are kept and shown with their sign, so costs can be listed as well as
    // gains. They take the plural, even -1, because only exactly 1 counts as singular.
    int32_t Amount = Assets[W.Index];
    if (Amount == 0) continue;
    if (!R.empty()) R += ", ";
    // The test must come before the other branch, which would pass the null key on to LocalText.
    // An amount of 3 gives "3 % " and the text of strPriceVar.
    if (W.One == nullptr)
      R += std::to_string(Amount) + " % " + LocalText("strPriceVar");
    else
      R += std::to_string(Amount) + " " + LocalText(Amount == 1 ? W.One : W.Many);
  }
  return R;
}

// Zero days has its own text without a number, and 1 takes the singular. Any other number is
// written as it is with the plural, a negative one included, so a caller that does not want to
// show those has to test first.
std::string GetDaysLeftText(int32_t Days) {
  if (Days == 0) return LocalText("strIsActive");
  if (Days == 1) return "1 " + LocalText("strDay") + " " + LocalText("strRemain");
  return std::to_string(Days) + " " + LocalText("strDays") + " " + LocalText("strRemain");
}

std::string GetUnitTypeName(int32_t UnitType) {
  static const TNamePair T[] = {{0, "strRegularType"},  {1, "strIrregularType"},
                                {2, "strMiliciaType"},  {3, "strCavalryType"},
                                {4, "strArtilleryType"}, {5, "strSupplyType"},
                                {6, "strShipType"}};
  return NameOf(T, UnitType);
}

// The codes do not follow the order of the weights: the light horse is 11, while the medium and
// heavy ones are 4 and 5. The numbers have to be kept as they stand when a row is added.
std::string GetMoveTypeName(int32_t MoveType) {
  static const TNamePair T[] = {
      {0, "strMoveSkirm"},    {1, "strMoveLitFoot"},  {2, "strMoveMedFoot"},
      {3, "strMoveHvyFoot"},  {4, "strMoveMedHorse"}, {5, "strMoveHvyHorse"},
      {6, "strMoveWheeled"},  {7, "strMoveOcean"},    {8, "strMoveShallow"},
      {9, "strMoveAllWater"}, {10, "strMoveCoastalWater"}, {11, "strMoveLitHorse"},
      {12, "strRailBound"}};
  return NameOf(T, MoveType);
}

std::string GetPostureName(int32_t Posture) {
  static const TNamePair T[] = {{0, "strPostureAssault"}, {1, "strPostureAgressive"},
                                {2, "strPostureDefensive"}, {3, "strPosturePassive"}};
  return NameOf(T, Posture);
}

std::string GetCivLevelName(int32_t Level) {
  static const TNamePair T[] = {{0, "strCivLevelWild"}, {1, "strCivLevelCleared"},
                                {2, "strCivLevelCivilized"}, {3, "strCivLevelCivRoad"}};
  return NameOf(T, Level);
}

std::string GetNetworkName(int32_t Network) {
  // Codes 131 and 132 lie 128 above the two rail codes 3 and 4 and have texts of their own. The
  // same distance from another code, such as 130, is not listed and gives strUnknown.
  static const TNamePair T[] = {{0, "strNoNetwork"},  {1, "strTrack"},
                                {2, "strRoad"},       {3, "strRailRoad"},
                                {4, "strDRailRoad"},  {5, "strMajorRoad"},
                                {131, "strRailRoadDestroy"}, {132, "strDRailRoadDestroy"}};
  return NameOf(T, Network);
}

// The codes leave gaps, and a code in a gap, such as 13 or 70, gives strUnknown, whereas 199 is a
// listed code with the text strFamNone. Codes 21, 41, 51, 61 and 91 share their texts with
// GetUnitTypeName, so changing one of those texts in a strings file changes both lists.
std::string GetFamilyName(int32_t FamilyCode) {
  static const TNamePair T[] = {
      {0, "strFamLeader"},          {500, "strIsNavLdr"},         {11, "strFamGHQ"},
      {12, "strFamHQDiv"},          {21, "strRegularType"},       {22, "strFamEliteInf"},
      {23, "strFamLineInfantry"},   {31, "strFamIrregular"},      {32, "strFamLightInf"},
      {33, "strFamSkirmisher"},     {34, "strFamRaider"},         {41, "strMiliciaType"},
      {42, "strFamMilitia"},        {51, "strCavalryType"},       {52, "strFamCavalry"},
      {53, "strFamHvyCavalry"},     {54, "strFamLightVehicle"},   {55, "strFamMedVehicle"},
      {56, "strFamHvyVehicle"},     {57, "strFamSHvyVehicle"},    {61, "strArtilleryType"},
      {62, "strFamLightArtillery"}, {63, "strFamMedArtillery"},   {64, "strFamHvyArtillery"},
      {65, "strFamSHvyArtillery"},  {66, "strFamArmoredTrain"},   {71, "strFamSupport"},
      {72, "strFamSupply"},         {73, "strFamGoods"},          {74, "strFamService"},
      {75, "strFamEngineer"},       {76, "strFamNavalEng"},       {91, "strShipType"},
      {92, "strFamHvyWarship"},     {93, "strFamLightWarship"},   {94, "strFamRaiderShip"},
      {95, "strFamTransportShip"},  {96, "strFamHvyCoastalShip"}, {97, "strFamLitCoastalShip"},
      {98, "strFamCarrierShip"},    {99, "strFamSubmarine"},      {100, "strFamSubTransport"},
      {112, "strFamAirRecon"},      {113, "strFamAirFighter"},    {114, "strFamAirFightBomb"},
      {115, "strFamAirNightFighter"}, {116, "strFamAirDiveBomber"}, {117, "strFamAirNavBomber"},
      {118, "strFamAirLevelBomber"}, {119, "strFamAirStratBomber"}, {120, "strFamAirNukeBomber"},
      {121, "strFamAirTransport"},  {199, "strFamNone"}};
  return NameOf(T, FamilyCode);
}

// The codes run from 501 to 511 and so do not meet any in the table of GetFamilyName, whose
// highest is 500. A new code on either side should keep them apart if both kinds are to be told
// from one another by number.
std::string GetFilterName(int32_t Filter) {
  static const TNamePair T[] = {
      {501, "strFilLand"},          {502, "strFilNaval"},       {503, "strFilLowSupply"},
      {504, "strFilLowAmmo"},       {505, "strFilLowHealth"},   {506, "strFilLowCohesion"},
      {507, "strFilCPPenalty"},     {508, "strFilInCommandChain"}, {509, "strFilIndependent"},
      {510, "strFilUnfixed"},       {511, "strFilFixed"}};
  return NameOf(T, Filter);
}

std::string GetYearText(int32_t Turn) {
  // Turn 1 is the first of the first year, hence the 1 taken off. With 12 turns a year and a first
  // year of 1861, turn 12 gives 11 / 12 = 0 and so 1861, and turn 13 gives 12 / 12 = 1 and so
  // 1862. The 64-bit sum cannot overflow, even for the lowest turn number.
  int64_t Year = (static_cast<int64_t>(Turn) - 1) / TurnsPerYearOr12() + YearFirstTurn;
  return std::to_string(Year);
}

// The turn's place in its year, counted from 0: with 12 turns a year, turn 1 gives 0, turn 12
// gives 11 and turn 13 gives 0 again. The absolute value keeps the result from being negative for
// turns below 1, so turn 0 gives 1. IsProductionTurnNumber and GetTurnName both build on this
// count.
int32_t GetTurnInYear(int32_t Turn) {
  return static_cast<int32_t>(std::llabs(static_cast<int64_t>(Turn) - 1) % TurnsPerYearOr12());
}

// The rule text lists places in the year, counted from 0 and separated by spaces. With "0 6" and
// 12 turns a year, turns 1 and 7 are production turns, as are 13 and 19, while turn 8 is not. A
// blank rule makes every turn one.
bool IsProductionTurnNumber(int32_t Turn) {
  if (Trim(rulProductionIndexes).empty()) return true;
  const int32_t InYear = GetTurnInYear(Turn);
  const std::string& S = rulProductionIndexes;
  size_t I = 0;
  while (I < S.size()) {
    while (I < S.size() && S[I] == ' ') ++I;
    size_t J = I;
    while (J < S.size() && S[J] != ' ') ++J;
    int32_t V = 0;
    // A word that is no integer is passed over without a report, and the words after it still
    // count. An index at or above the number of turns in a year simply never matches.
    if (J > I && TryStrToInt(S.substr(I, J - I), V, MinInt) && V == InYear) return true;
    I = J;
  }
  return false;
}

// With 12 turns a year, turn 14 has place 1 and gets the text read from strTurn12_1. The result is
// empty as long as the names have not been loaded.
std::string GetTurnName(int32_t Turn) {
  // Turns per year above the table's size read as the last name rather than outside it.
  return TurnNames[Clamp(GetTurnInYear(Turn), 0, TurnNameCount - 1)];
}

// Joins the turn's name and its year, with a comma and a space between them or a space alone. The
// order depends on the language.
std::string GetTurnDateText(int32_t Turn, bool Comma) {
  const std::string Sep = Comma ? ", " : " ";
  // For languages 1 and 3 the name comes first and the year after it; for the others the year
  // leads. A language added to the strings files gets the second form unless its number is added
  // here.
  if (Language == 1 || Language == 3) return GetTurnName(Turn) + Sep + GetYearText(Turn);
  return GetYearText(Turn) + Sep + GetTurnName(Turn);
}

// Reads the names again from the last strings file, for use after TurnsPerYear has changed.
// Without an index each name is looked up by itself, at most TurnNameCount times. If no file has
// been loaded, only TurnsPerYear is corrected and the names stay as they are.
void LoadTurnNames() { ReadTurnNames(nullptr); }
