/*
 * Holds the program's options as global variables with built-in values and fills them from the
 * "*.opt" files under a folder. One table links option keys to the kind and address of their
 * variables, and loading, resetting and lookup walk it; numbered families and matrices have rows
 * without an address and their own reading code. The built-in values are saved as texts before the
 * first load, and a reset writes them back. Files are applied in the order found, so a later file
 * overrides an earlier one. MusicDelayOn and aiAutoTurnLeft are derived from options and are
 * updated along with them.
 */
#include "core/USettings.h"

#include <cstring>
#include <exception>
#include <set>

#include "core/UFileParser.h"
#include "core/UGlobProcColors.h"
#include "core/UProfiler.h"
#include "core/ZuProcFiles.h"
#include "core/ZuProcUtils.h"
#include "platform/UFileSystem.h"
#include "platform/UStringList.h"

namespace {
// Packs four components into one 32-bit colour, the first in the lowest byte and the fourth in the
// highest. The default of colPlain, 230, 243, 175, 255, is E6, F3, AF, FF in hexadecimal and
// becomes 0xFFAFF3E6. Components must stay within 0 to 255: nothing masks them, so a larger one
// would spill into the next byte.
constexpr TColor MakeColor(uint32_t R, uint32_t G, uint32_t B, uint32_t A) {
  return R | (G << 8) | (B << 16) | (A << 24);
}
}  // namespace

// Program, display and interface settings
bool RegionsBorders = true;
int32_t TextLengthCoeff = 100;
bool SeeTutoFiles = true;
bool inoContestedRgnsFixSprite = false;
bool inoShowMusicNameWhenPlayed = true;
std::string MultiplayerLogin;
std::string MultiplayerPass;
bool ReplayCenterOnBattle = false;
bool EditorMode = false;
bool MapEditorMode = false;
bool StickDrop = false;
bool LoadSounds = true;
bool NoWinterBitmaps = false;
bool Use3D = true;
bool UseZip = false;
std::string ZipPassword = "wqmFUyAH2IUyvnFbqtrYKZqLRu85isQlgDFWAfSIPJ4SSvBekKQkqEIln3TuD87";
// Also decides whether the random bags report a weight cut down to their copy limit; the cut
// itself happens either way.
bool FullDebug = false;
bool PreCaching = true;
int32_t MemUsage = 75;
// In megabytes. ApplyReadLimit turns it into the byte limit of the platform's file reader, so
// within this module a change reaches the reader through a load or a reset, not by the assignment
// itself.
int32_t MaxFileSizeMB = 256;
int32_t Language = 0;
int32_t ThirdLanguage = 2;
// Any value but 0 turns MusicDelayOn on; that switch is recomputed after this key has been handled
// for a file.
int32_t MusicDelay = 1;
int32_t MusicDelayLong = 4000;
int32_t MusicDelaySmall = 1000;
TColor colFoW = MakeColor(175, 175, 175, 255);
TColor colEventBlock = MakeColor(145, 145, 145, 255);
TColor colPermaBlock = MakeColor(125, 125, 125, 255);
TColor colPlain = MakeColor(230, 243, 175, 255);
TColor colWood = MakeColor(137, 202, 157, 255);
TColor colDesert = MakeColor(238, 226, 74, 255);
TColor colMountain = MakeColor(140, 102, 54, 255);
// All four components are zero, so the packed value is 0, while the terrain colours around it
// carry 255 in the highest byte.
TColor colImpMount = MakeColor(0, 0, 0, 0);
TColor colHill = MakeColor(160, 122, 74, 255);
TColor colForest = MakeColor(0, 159, 98, 255);
TColor colWoodHill = MakeColor(0, 159, 98, 255);
TColor colWilderness = MakeColor(0, 117, 36, 255);
TColor colRiver = MakeColor(0, 47, 149, 255);
TColor colRiverFrz = MakeColor(0, 47, 149, 255);
TColor colCoastal = MakeColor(36, 177, 228, 255);
TColor colOcean = MakeColor(0, 17, 119, 255);
TColor colOceanFrz = MakeColor(0, 17, 119, 255);
TColor colSteppes = MakeColor(227, 195, 79, 255);
TColor colAlpine = MakeColor(140, 102, 54, 255);
TColor colBocage = MakeColor(137, 202, 157, 255);
TColor colMoor_ = MakeColor(227, 195, 79, 255);
TColor colPrairie = MakeColor(225, 222, 113, 255);
TColor colSwamp = MakeColor(140, 204, 202, 255);
TColor colMarsh = MakeColor(140, 204, 202, 255);
TColor colTradeStLvl0 = MakeColor(0, 0, 0, 0);
TColor colTradeStLvl1 = MakeColor(0, 0, 0, 0);
TColor colTradeStLvl2 = MakeColor(0, 0, 0, 0);
TColor colTradeStLvl3 = MakeColor(0, 0, 0, 0);
TColor colTradeStLvl4 = MakeColor(0, 0, 0, 0);
TColor colOvlSupVLow = MakeColor(230, 60, 40, 100);
TColor colOvlSupLow = MakeColor(200, 135, 60, 100);
TColor colOvlSupAvg = MakeColor(120, 170, 90, 100);
TColor colOvlSupHigh = MakeColor(120, 170, 90, 150);
TColor colOvlSupVHigh = MakeColor(120, 170, 90, 200);
bool LeaderOnTop = true;
bool RegroupArmies = false;
bool PauseAfterBattle = false;
int32_t ToolTipDelay = 0;
int32_t HostScaleDelay = 1;
// Starts at 2, while the fallback in the option table is 1: a file that gives this key a value
// that is no number sets 1, not the built-in value.
int32_t FocusDelay = 2;
bool CPUSleepMode = false;
bool CPUThrottling = false;
bool UseTexOnly = false;
bool TexAtStart = false;
bool LimitMapScn = false;
int32_t BrigthnessLevel = 0;
int32_t MapBrigthness = 0;
bool RenewSeed = false;
std::string Password;
bool SendByMail = false;
std::string LastPlayedGame;
// The table hands the text "100" to the value lookup as its default, so the built-in number is
// written in two places and a change has to be made in both. ScrollIncrease and ScrollDelay are
// paired with "2" and "100" in the same way.
int32_t ScrollAmount = 100;
int32_t ScrollIncrease = 2;
int32_t ScrollDelay = 100;
std::string ScriptForceTurn;
int32_t TextureLevel = 3;
int32_t MultipleAliasCheck = 0;
bool sysSimplePFCost = false;
int32_t aiAutoTurn = 0;
int32_t sysGameSimWidth = 9621;
int32_t sysGameSimHeight = 6820;
int32_t sysGameSimBorder = 256;
int32_t sysMapBackTexSize = 512;
int32_t sysMenuBackTexSize = 0;
int32_t sysMaxTexSize = 2048;
int32_t sysMapCoordinatesCoeff = 100;
bool sysCachedModels = true;
bool sysErroneousZero = false;
bool sysSimpleUpdate = true;
std::string sysPatchURL = "https:\\\\qor-engine.invalid\\patches\\";
// Stays 0 until a file names the key. The default text "1750" in the table belongs to the lookup
// of a key that is present, so it does not apply when no file has the key, and a reset goes back
// to 0.
int32_t YearFirstTurn = 0;
bool Verbosity_Tech = false;
bool Verbosity_Econ = true;
bool Verbosity_Supp = false;
int32_t MPCheckDelay = 60000;
std::string mpSqlHost;
int32_t mpSqlPort = 0;
std::string mpSqlSocket;
std::string mpSqlUser;
std::string mpSqlPassword;
std::string mpSqlDatabase = "netprod";
std::string mpSqlCAFile;
std::string mpFtpHost;
// Kept as text, unlike mpSqlPort, so its table row must stay okText: the conversions cast the
// address to the type that the kind stands for.
std::string mpFtpPort = "21";
std::string mpFtpUser;
std::string mpFtpPassword;
int32_t mpNetTimeout = 15;

// AI options, game options, ruler ratings, game rules and weather rules
bool aiAllDumps = false;
bool AIActivated = true;
int32_t AIDetectBonus = 0;
bool AIFullLib = true;
bool AIExtendTime = false;
int32_t DiffLevel = 2;
int32_t ActivLevel = 1;
int32_t AIAgressivity = 1;
bool AllAI = false;
bool aiFlushOnCalc = false;
bool aiCLR_WinterQuarters = false;
bool aiRAR_ReconAndRaidActive = true;
bool FoWActivated = true;
bool RetreatRule = true;
int32_t DelayedCommit = 1;
int32_t Redeployment = 1;
// Shared by two keys that parse differently: RandomGenerals goes through StrToIntSafe with 0,
// while rulRandomGenerals has the fallback MinInt. The rul key comes later in the table, so when a
// file holds both, its value stands. ForeignEntry works the same way.
int32_t RandomGenerals = 0;
int32_t ForeignEntry = 3;
int32_t OMBHandling = 0;
// Set by the keys RemoveDivHQ and rulCombi. Both rows carry the game file mark, so GameRuleEntries
// has to drop one of them.
bool RemoveDivHQ = true;
int32_t HardAttrition = 0;
bool CountrySideSupply = true;
int32_t ActivationLevel = 2;
// For this and the other ruler options a value that is no number becomes MinInt, far below the
// range of 1 to 9 that rulerMinValue and rulerMaxValue start with.
int32_t rulerNoChangeValue = 5;
int32_t rulerMinValue = 1;
int32_t rulerMaxValue = 9;
int32_t rulerChangeUnitToForcePool = 5;
int32_t rulerChangeCohesionRegain = 5;
int32_t rulerChangeStrucCosts = 5;
int32_t rulerChangeStrucsOutput = 5;
int32_t rulerChangeDiplomatGain = 5;
int32_t rulerChangeVPAccrualGain = 5;
bool rulNewTrench = false;
bool rulCohesion = true;
int32_t rulSupply = 2;
bool rulBlockade = false;
int32_t rulNationalMorale = 1;
bool rulCaptureWSU = true;
bool rulPrisoners = true;
bool rulOpReserve = true;
bool rulExtFortFiring = false;
bool rulRiverMove = false;
bool rulRailMove = false;
bool rulWindGauge = false;
bool rulROE = true;
bool rulRiverFreeTrpstSup = true;
bool rulAutoGarrison = true;
bool rulAutoInterceptLand = false;
bool rulAutoInterceptNav = true;
bool rulAutoInterceptAir = false;
bool rulHasSteamShips = false;
bool rulSimpleLoyalty = false;
int32_t rulEngagementPts = 1;
bool rulRegionalBuild = true;
int32_t rulEconomyMode = 1;
int32_t rulCommerceMode = 0;
int32_t rulColonialMode = 0;
int32_t rulDiplomacyMode = 1;
int32_t rulSocialMode = 0;
int32_t rulExploration = 0;
bool rulResearches = false;
bool rulPrestige = false;
bool rulGenericPromotions = true;
bool rulNoTurnFileForAI = false;
bool rulNoOrderFileForAI = false;
std::string rulProductionIndexes;
int32_t rulCommandChain = 1;
bool rulStraitBlockOn = false;
bool rulBreachForAssault = false;
bool rulShipsUseRepl = false;
bool rulCrossNationGHQ = true;
bool weaAdvancedTerrains = false;
bool weaUniqueDiceRoll = false;

// Military rules
int32_t treBaseTrenchCoeff = 100;
int32_t treSupportTrenchCoeff = 25;
int32_t trePctDecayClear = 5;
int32_t trePctDecayMud = 10;
int32_t trePctDecaySnow = 5;
int32_t trePctDecayFrozen = 5;
int32_t trePctDecayBlizzard = 5;
int32_t cohMoveCoeffHarsh = 100;
int32_t atrMoveCoeffHarsh = 100;
int32_t cohMoveCoeffVHarsh = 200;
int32_t atrMoveCoeffVHarsh = 200;
int32_t cohMoveCoeffMilContr = 50;
int32_t atrMoveCoeffMilContr = 50;
int32_t cohScorchedEarthMod = 32;
int32_t atrScorchedEarthMod = 32;
int32_t atrHarshWeaMod = 80;
int32_t cohHarshWeaMod = 80;
int32_t atrVHarshWeaMod = 160;
int32_t cohVHarshWeaMod = 160;
int32_t atrCityScapeMod = -144;
int32_t cohCityScapeMod = -144;
int32_t atrPillagedMod = 64;
int32_t cohPillagedMod = 64;
int32_t atrLoyaltyMod = -64;
int32_t cohLoyaltyMod = -64;
int32_t bloAdjFriendlyFort = -6;
int32_t bloAdjEnemyFort = 6;
int32_t bloMinSUToBlockade = 12;
int32_t bmbHitCoeffLand = 7;
int32_t bmbHitCoeffNav = 15;
int32_t bmbMaxHitsDoneByLand = 100;
int32_t bmbMaxHitsDoneByNav = 25;
int32_t bmbRange = 5;
int32_t bloValueBySU_LinkCut = 23;
int32_t bloMaxPerc_LinkCut = 90;
int32_t cbtHitCoef = 200;
int32_t cbtMinToHit = 10;
int32_t cbtAsltCoef = 40;
int32_t cbtNbRoundsPerDay = 6;
int32_t cbtProtCoef = 90;
int32_t cbtLeaderBonus = 5;
int32_t cbtUnitLeaderBonus = 3;
int32_t cbtSupportCoeffAutoRet = 50;
int32_t cbtBasePercentAutoRet = 25;
int32_t cbtCohBonusrAutoRetCoeff = 50;
int32_t cbtChanceDumbHit = 10;
int32_t cbtDamageDumbHit = 50;
int32_t cbtChanceCriticalHit = 10;
int32_t cbtDamageCriticalHit = 200;
int32_t combCostMoney = 10;
int32_t combCostWSU = 0;
int32_t combCostConsc = 1;
int32_t ldrCommandMaximaRank1 = 2;
int32_t ldrCommandMaximaRank2 = 4;
int32_t ldrCommandMaximaRank3 = 12;
int32_t ldrCommandCap = 999;
int32_t ldrGHQCommandModifier = 0;
int32_t ldrCommandGHQBonusCoSLvl = 4;
int32_t ldrCommandGHQBonusCoSVal = 1;
int32_t ldrCommandCostCombiUnit = 4;
int32_t ldrMaxNbCombiUnits = 99;
int32_t ldrMaxStackCmdPenalty = 35;
int32_t ldrOutOfChainCmdCoeff = 100;
int32_t ldrGHQBonusMaxIter = 4;
int32_t ldrGHQBonusRollBaseStrat = 0;
int32_t ldrGHQBonusRollModStrat = -2;
int32_t ldrGHQBonusRollBaseOff = 2;
int32_t ldrGHQBonusRollModOff = -2;
int32_t ldrGHQBonusRollBaseDef = 2;
int32_t ldrGHQBonusRollModDef = -2;
int32_t ldrGHQStackMinRange = 3;
int32_t ldrGHQStackCoeffRange = 100;
int32_t ldrGHQStackBonusRange = 0;
int32_t ldrGHQStackActnMinRange = 3;
int32_t ldrGHQStackActnCoeffRange = 100;
int32_t ldrGHQStackActnBonusRange = 0;
int32_t fixHARuleChanceMC = 50;
int32_t fixHARuleChancePartSupply = 10;
int32_t fixHARuleChanceNoSupply = 20;
int32_t LdrSicknessThresold = 500;
bool ldrDeathBySickness = true;
int32_t ctlContested = 5;
int32_t ctlAllowRetreat = 5;
int32_t ctlNoBeachHead = 10;
int32_t ctlRetreatAdjCity = 5;
int32_t ctlRetreatAdjFort = 30;
int32_t ctlRetreatAdjDepot = 25;
int32_t ctlRetreatLandLink = 10;
int32_t ctlRetreatPrevSubSpaceCoeffH = 250;
int32_t cbtModelsNb = 18;
int32_t eptEngagementPtsStrat = 100;
int32_t eptEngagementPtsObj = 1;
int32_t eptEngagementPtsCaptObj = 100;
int32_t eptEngagementPtsOMBW = 100;
int32_t omwRunnerEngagementPtsCoeff = 5;
int32_t omwMerchantEngagementPtsCoeff = 5;
int32_t resBaseChanceOff = 100;
int32_t resBaseChanceDef = 90;
int32_t resCostPerDay = 10;
int32_t resCohCostPerDay = -1;
int32_t resModAdjGHQ = 10;
int32_t resModIsGHQ_ = 25;
int32_t resModLeaderStrat = 5;
int32_t resControlChunkMod = 5;
int32_t sieValueForSiegeBonus = 45;
int32_t sieOutcomeDiceRollSides = 10;
int32_t sieWagonDepotProtectChance = 100;
int32_t sieExtraModifier = 1;
int32_t supNbIter = 2;
int32_t supMaxDistanceInDays = 30;
int32_t terPercCostRealTrack = 50;
int32_t terPercCostRealRoad = 33;
int32_t terPercCostRealMajorRoad = 20;
int32_t terPercCostClearTrack = 150;
int32_t terPercCostClearRoad = 100;
int32_t terPercCostClearMajorRoad = 66;
int32_t terLeaderCostOther = 2;
int32_t terLeaderCostWild = 3;
int32_t terNewRoadCalc = 0;
int32_t terPercCostPercUseClear = 50;
int32_t cbtMaxEntrenchLevel = 1;
int32_t cbtMaxEntrenchNotArt = 1;
int32_t bmbMinEntrenchLevel = 2;
int32_t BRSmallStep = 3;

// Economy and population rules
int32_t bldMinLoyaltyBuildUnit = 25;
int32_t bldMinControlBuildUnit = 50;
int32_t bldStrucLevelPowerH = 70;
int32_t comTransportFeeValueH = 100;
int32_t comInternalMarketMaxPen = 50;
int32_t comTariffPenNegateH = -50;
int32_t civDefaultLevel = 2;
int32_t natMinPercNational = 50;
int32_t natMinPercClaimed = 10;
int32_t natMinPercEthClaimed = 25;
int32_t stcCityPopGrowth = 20;
int32_t stcCityPopShrink = 30;
int32_t stcHarborModPop = 3;
int32_t stcPopDynamicFreq = 12;
// Bounds the numbers tried for the CityPop family and gives that list its first size. Its own row
// comes after CityPop in the table, so a new limit in a file counts from the next file on.
int32_t stcCityMaxLevel = 20;
int32_t popConscriptChanceCost = 20;
int32_t popGR_BasePerc = 100;
int32_t popGR_LoyaltyModPer10 = -3;
int32_t popGR_EducationModPer10 = 10;
int32_t popGR_ContentmentModPer10 = -3;
int32_t popGR_DevelopmentModPer10 = -5;
int32_t popGR_PillageMod = -500;
int32_t popSocMob_MidToUpCoeff = 50;
int32_t popSocMob_UpCityLvlMod = -4;
int32_t popSocMob_UpHarborLvlMod = -7;
int32_t popSocMob_UpCapCityCoeff = 200;
int32_t PopBhvRubberBandThres = 3;
int32_t PopBhv_ProdEnthusiast = 150;
int32_t PopBhv_ProdContent = 125;
int32_t PopBhv_ProdNormal = 100;
int32_t PopBhv_ProdDemonstration = 90;
int32_t PopBhv_ProdStrikeLight = 50;
int32_t PopBhv_ProdStrikeSevere = 0;
int32_t PopBhv_ProdRiotLight = 0;
int32_t PopBhv_ProdRiotSevere = 0;
int32_t PopBhv_ProdRevoltLight = 0;
int32_t PopBhv_ProdRevoltSevere = 0;
int32_t PopBhv_StockDestRiotLight = 10;
int32_t PopBhv_StockDestRiotSevere = 20;
int32_t PopBhv_StockDestRevoltLight = 35;
int32_t PopBhv_StockDestRevoltSevere = 50;
int32_t PopBhV_RevoldDiceSidesLight = 100;
int32_t PopBhV_RevoldDiceSidesSev = 200;
int32_t PopBhv_MilitModRevoltH_ = -100;
int32_t PopMartialLawAppliedHigh = 50;
int32_t PopMartialLawAppliedMed = 30;
int32_t PopMartialLawAppliedLow = 10;
int32_t PopBhv_PolicePtForBhvMod = 25;
int32_t aseProdCoefLocked = 50;
int32_t loyChangeByMartialLaw = 1;

// References, not copies: the rule names and the plain names are the same variables, so a write
// through either is seen through both and no code has to keep them equal. The option table stores
// the address of the plain variable for both keys, which lets rows be recognised as aliases by
// comparing addresses.
int32_t& rulRandomGenerals = RandomGenerals;
int32_t& rulForeignEntry = ForeignEntry;
bool& rulCombi = RemoveDivHQ;
int32_t& rulActivationLevel = ActivationLevel;

// Derived from MusicDelay and absent from the option table, so the loop over the table cannot
// restore it; ReadEntry and ResetSettings recompute it. Code that sets MusicDelay directly must
// set this too.
bool MusicDelayOn = true;
// Takes the value of aiAutoTurn whenever a file holds that key, and goes back to 0 at a reset.
int32_t aiAutoTurnLeft = 0;

// Empty until a file holds the first CityPop key, then indexed by the number in the key: CityPop3
// is element 3, and element 0 has no key and stays 0 here. Readers must check the size first, as
// option files without such keys leave the list empty.
std::vector<int32_t> CityPop;
// Elements match the keys SpecOrder0 up to SpecOrderCount - 1, and an element without a key stays
// 0.
std::vector<int32_t> SpecOrder(SpecOrderCount, 0);
int32_t PopBehaviorMatrix[21][10] = {};
// Stored as six rows of 3 by 6, but written in the option files as flat lines of 18 fields. The
// last index runs fastest: field 8 of PopNeedsGoodsMatrix2 has offset 7 and lands in [2][1][1].
// PopContentTaxMatrix has the same layout.
int32_t PopNeedsGoodsMatrix[6][3][6] = {};
int32_t PopContentTaxMatrix[6][3][6] = {};
// The four roe families are indexed 0 to 7 by the number at the end of the key. Lists may differ
// in length, since each takes as many numbers as its value has fields, so readers must check the
// size.
TRoeLists roeRetreatWill;
TRoeLists roeRetreatChance;
TRoeLists roeCombatCoeffOwn;
TRoeLists roeCombatCoeffOpp;

// The screen and window sizes and the switches below have no option keys; loading leaves them
// alone and a reset returns them to these values.
int32_t ScreenWidth = 0;
int32_t ScreenHeight = 0;
int32_t WindowWidth = 0;
int32_t WindowHeight = 0;
bool Windowed = false;
bool Borderless = true;
bool FullScreen = false;
bool Cursor = true;

// Opening and closing tags share their index, so element 3 of both arrays belongs to HarshWeather.
// The same names are listed again in ResetSettings, and a changed tag has to be changed there too,
// or a reset would bring back the old one.
std::string WeatherOpenTags[5] = {"{Fair}", "{Mud}", "{Snow}", "{HarshWeather}",
                                  "{VHarshWeather}"};
std::string WeatherCloseTags[5] = {"{/Fair}", "{/Mud}", "{/Snow}", "{/HarshWeather}",
                                   "{/VHarshWeather}"};

namespace USettings {

TDisplayHooks DisplayHooks;

// The table is a static inside the function and is built at the first call, so a call made during
// program start finds it complete. A row holds the key, the kind, the variable's address, the
// default text for the lookup, the fallback number that okIntDef uses and the game file mark. The
// kind must fit the variable's type, because the conversions cast the address by it. Row order
// matters twice: it is the reading order within a file, and the saved defaults are matched to rows
// by number.
const std::vector<TOptionEntry>& OptionTable() {
  // Loading order: AI and game options, the military, economy and population rules with
  // their numbered families, the program keys, the year of the first turn, the ruler
  // constants and game rules, the verbosity switches, the weather rules, MPCheckDelay.
  // The rule names of shared settings come after their plain names.
  static const std::vector<TOptionEntry> Table = {
    {"aiAllDumps", okBool, &aiAllDumps, "", 0, false},
    {"AIActivated", okBool, &AIActivated, "", 0, false},
    {"AIDetectBonus", okInt, &AIDetectBonus, "", 0, false},
    {"AIFullLib", okBool, &AIFullLib, "", 0, false},
    {"AIExtendTime", okBool, &AIExtendTime, "", 0, false},
    {"DiffLevel", okInt, &DiffLevel, "", 0, false},
    {"ActivLevel", okInt, &ActivLevel, "", 0, false},
    {"AIAgressivity", okInt, &AIAgressivity, "", 0, false},
    {"AllAI", okBool, &AllAI, "", 0, false},
    {"aiFlushOnCalc", okBool, &aiFlushOnCalc, "", 0, false},
    {"aiCLR_WinterQuarters", okBool, &aiCLR_WinterQuarters, "", 0, false},
    {"aiRAR_ReconAndRaidActive", okBool, &aiRAR_ReconAndRaidActive, "", 0, false},
    {"FoWActivated", okBool, &FoWActivated, "", 0, false},
    {"RetreatRule", okBool, &RetreatRule, "", 0, false},
    {"DelayedCommit", okInt, &DelayedCommit, "", 0, false},
    {"Redeployment", okInt, &Redeployment, "", 0, false},
    {"RandomGenerals", okInt, &RandomGenerals, "", 0, false},
    {"ForeignEntry", okInt, &ForeignEntry, "", 0, false},
    {"OMBHandling", okInt, &OMBHandling, "", 0, false},
    {"RemoveDivHQ", okBool, &RemoveDivHQ, "", 0, true},
    {"HardAttrition", okInt, &HardAttrition, "", 0, false},
    {"CountrySideSupply", okBool, &CountrySideSupply, "", 0, false},
    {"RegionsBorders", okBool, &RegionsBorders, "", 0, false},
    {"TextLengthCoeff", okInt, &TextLengthCoeff, "", 0, false},
    {"SeeTutoFiles", okBool, &SeeTutoFiles, "", 0, false},
    {"inoContestedRgnsFixSprite", okBool, &inoContestedRgnsFixSprite, "", 0, false},
    {"inoShowMusicNameWhenPlayed", okBool, &inoShowMusicNameWhenPlayed, "", 0, false},
    {"MultiplayerLogin", okText, &MultiplayerLogin, "", 0, false},
    {"MultiplayerPass", okText, &MultiplayerPass, "", 0, false},
    {"ReplayCenterOnBattle", okBool, &ReplayCenterOnBattle, "", 0, false},
    {"treBaseTrenchCoeff", okInt, &treBaseTrenchCoeff, "", 0, false},
    {"treSupportTrenchCoeff", okInt, &treSupportTrenchCoeff, "", 0, false},
    {"trePctDecayClear", okInt, &trePctDecayClear, "", 0, false},
    {"trePctDecayMud", okInt, &trePctDecayMud, "", 0, false},
    {"trePctDecaySnow", okInt, &trePctDecaySnow, "", 0, false},
    {"trePctDecayFrozen", okInt, &trePctDecayFrozen, "", 0, false},
    {"trePctDecayBlizzard", okInt, &trePctDecayBlizzard, "", 0, false},
    {"cohMoveCoeffHarsh", okInt, &cohMoveCoeffHarsh, "", 0, false},
    {"atrMoveCoeffHarsh", okInt, &atrMoveCoeffHarsh, "", 0, false},
    {"cohMoveCoeffVHarsh", okInt, &cohMoveCoeffVHarsh, "", 0, false},
    {"atrMoveCoeffVHarsh", okInt, &atrMoveCoeffVHarsh, "", 0, false},
    {"cohMoveCoeffMilContr", okInt, &cohMoveCoeffMilContr, "", 0, false},
    {"atrMoveCoeffMilContr", okInt, &atrMoveCoeffMilContr, "", 0, false},
    {"cohScorchedEarthMod", okInt, &cohScorchedEarthMod, "", 0, false},
    {"atrScorchedEarthMod", okInt, &atrScorchedEarthMod, "", 0, false},
    {"atrHarshWeaMod", okInt, &atrHarshWeaMod, "", 0, false},
    {"cohHarshWeaMod", okInt, &cohHarshWeaMod, "", 0, false},
    {"atrVHarshWeaMod", okInt, &atrVHarshWeaMod, "", 0, false},
    {"cohVHarshWeaMod", okInt, &cohVHarshWeaMod, "", 0, false},
    {"atrCityScapeMod", okInt, &atrCityScapeMod, "", 0, false},
    {"cohCityScapeMod", okInt, &cohCityScapeMod, "", 0, false},
    {"atrPillagedMod", okInt, &atrPillagedMod, "", 0, false},
    {"cohPillagedMod", okInt, &cohPillagedMod, "", 0, false},
    {"atrLoyaltyMod", okInt, &atrLoyaltyMod, "", 0, false},
    {"cohLoyaltyMod", okInt, &cohLoyaltyMod, "", 0, false},
    {"bloAdjFriendlyFort", okInt, &bloAdjFriendlyFort, "", 0, false},
    {"bloAdjEnemyFort", okInt, &bloAdjEnemyFort, "", 0, false},
    {"bloMinSUToBlockade", okInt, &bloMinSUToBlockade, "", 0, false},
    {"bmbHitCoeffLand", okInt, &bmbHitCoeffLand, "", 0, false},
    {"bmbHitCoeffNav", okInt, &bmbHitCoeffNav, "", 0, false},
    {"bmbMaxHitsDoneByLand", okInt, &bmbMaxHitsDoneByLand, "", 0, false},
    {"bmbMaxHitsDoneByNav", okInt, &bmbMaxHitsDoneByNav, "", 0, false},
    {"bmbRange", okInt, &bmbRange, "", 0, false},
    {"bloValueBySU_LinkCut", okInt, &bloValueBySU_LinkCut, "", 0, false},
    {"bloMaxPerc_LinkCut", okInt, &bloMaxPerc_LinkCut, "", 0, false},
    {"cbtHitCoef", okInt, &cbtHitCoef, "", 0, false},
    {"cbtMinToHit", okInt, &cbtMinToHit, "", 0, false},
    {"cbtAsltCoef", okInt, &cbtAsltCoef, "", 0, false},
    {"cbtNbRoundsPerDay", okInt, &cbtNbRoundsPerDay, "", 0, false},
    {"cbtProtCoef", okInt, &cbtProtCoef, "", 0, false},
    {"cbtLeaderBonus", okInt, &cbtLeaderBonus, "", 0, false},
    {"cbtUnitLeaderBonus", okInt, &cbtUnitLeaderBonus, "", 0, false},
    {"cbtSupportCoeffAutoRet", okInt, &cbtSupportCoeffAutoRet, "", 0, false},
    {"cbtBasePercentAutoRet", okInt, &cbtBasePercentAutoRet, "", 0, false},
    {"cbtCohBonusrAutoRetCoeff", okInt, &cbtCohBonusrAutoRetCoeff, "", 0, false},
    {"cbtChanceDumbHit", okInt, &cbtChanceDumbHit, "", 0, false},
    {"cbtDamageDumbHit", okInt, &cbtDamageDumbHit, "", 0, false},
    {"cbtChanceCriticalHit", okInt, &cbtChanceCriticalHit, "", 0, false},
    {"cbtDamageCriticalHit", okInt, &cbtDamageCriticalHit, "", 0, false},
    {"combCostMoney", okInt, &combCostMoney, "", 0, false},
    {"combCostWSU", okInt, &combCostWSU, "", 0, false},
    {"combCostConsc", okInt, &combCostConsc, "", 0, false},
    {"ldrCommandMaximaRank1", okInt, &ldrCommandMaximaRank1, "", 0, false},
    {"ldrCommandMaximaRank2", okInt, &ldrCommandMaximaRank2, "", 0, false},
    {"ldrCommandMaximaRank3", okInt, &ldrCommandMaximaRank3, "", 0, false},
    {"ldrCommandCap", okInt, &ldrCommandCap, "", 0, false},
    {"ldrGHQCommandModifier", okInt, &ldrGHQCommandModifier, "", 0, false},
    {"ldrCommandGHQBonusCoSLvl", okInt, &ldrCommandGHQBonusCoSLvl, "", 0, false},
    {"ldrCommandGHQBonusCoSVal", okInt, &ldrCommandGHQBonusCoSVal, "", 0, false},
    {"ldrCommandCostCombiUnit", okInt, &ldrCommandCostCombiUnit, "", 0, false},
    {"ldrMaxNbCombiUnits", okInt, &ldrMaxNbCombiUnits, "", 0, false},
    {"ldrMaxStackCmdPenalty", okInt, &ldrMaxStackCmdPenalty, "", 0, false},
    {"ldrOutOfChainCmdCoeff", okInt, &ldrOutOfChainCmdCoeff, "", 0, false},
    {"ldrGHQBonusMaxIter", okInt, &ldrGHQBonusMaxIter, "", 0, false},
    {"ldrGHQBonusRollBaseStrat", okInt, &ldrGHQBonusRollBaseStrat, "", 0, false},
    {"ldrGHQBonusRollModStrat", okInt, &ldrGHQBonusRollModStrat, "", 0, false},
    {"ldrGHQBonusRollBaseOff", okInt, &ldrGHQBonusRollBaseOff, "", 0, false},
    {"ldrGHQBonusRollModOff", okInt, &ldrGHQBonusRollModOff, "", 0, false},
    {"ldrGHQBonusRollBaseDef", okInt, &ldrGHQBonusRollBaseDef, "", 0, false},
    {"ldrGHQBonusRollModDef", okInt, &ldrGHQBonusRollModDef, "", 0, false},
    {"ldrGHQStackMinRange", okInt, &ldrGHQStackMinRange, "", 0, false},
    {"ldrGHQStackCoeffRange", okInt, &ldrGHQStackCoeffRange, "", 0, false},
    {"ldrGHQStackBonusRange", okInt, &ldrGHQStackBonusRange, "", 0, false},
    {"ldrGHQStackActnMinRange", okInt, &ldrGHQStackActnMinRange, "", 0, false},
    {"ldrGHQStackActnCoeffRange", okInt, &ldrGHQStackActnCoeffRange, "", 0, false},
    {"ldrGHQStackActnBonusRange", okInt, &ldrGHQStackActnBonusRange, "", 0, false},
    {"fixHARuleChanceMC", okInt, &fixHARuleChanceMC, "", 0, false},
    {"fixHARuleChancePartSupply", okInt, &fixHARuleChancePartSupply, "", 0, false},
    {"fixHARuleChanceNoSupply", okInt, &fixHARuleChanceNoSupply, "", 0, false},
    {"LdrSicknessThresold", okInt, &LdrSicknessThresold, "", 0, false},
    {"ctlContested", okInt, &ctlContested, "", 0, false},
    {"ctlAllowRetreat", okInt, &ctlAllowRetreat, "", 0, false},
    {"ctlNoBeachHead", okInt, &ctlNoBeachHead, "", 0, false},
    {"ctlRetreatAdjCity", okInt, &ctlRetreatAdjCity, "", 0, false},
    {"ctlRetreatAdjFort", okInt, &ctlRetreatAdjFort, "", 0, false},
    {"ctlRetreatAdjDepot", okInt, &ctlRetreatAdjDepot, "", 0, false},
    {"ctlRetreatLandLink", okInt, &ctlRetreatLandLink, "", 0, false},
    {"ctlRetreatPrevSubSpaceCoeffH", okInt, &ctlRetreatPrevSubSpaceCoeffH, "", 0, false},
    {"cbtModelsNb", okInt, &cbtModelsNb, "", 0, false},
    {"eptEngagementPtsStrat", okInt, &eptEngagementPtsStrat, "", 0, false},
    {"eptEngagementPtsObj", okInt, &eptEngagementPtsObj, "", 0, false},
    {"eptEngagementPtsCaptObj", okInt, &eptEngagementPtsCaptObj, "", 0, false},
    {"eptEngagementPtsOMBW", okInt, &eptEngagementPtsOMBW, "", 0, false},
    {"omwRunnerEngagementPtsCoeff", okInt, &omwRunnerEngagementPtsCoeff, "", 0, false},
    {"omwMerchantEngagementPtsCoeff", okInt, &omwMerchantEngagementPtsCoeff, "", 0, false},
    {"CityPop", okCityPop, nullptr, "1", 0, false},
    {"resBaseChanceOff", okInt, &resBaseChanceOff, "", 0, false},
    {"resBaseChanceDef", okInt, &resBaseChanceDef, "", 0, false},
    {"resCostPerDay", okInt, &resCostPerDay, "", 0, false},
    {"resCohCostPerDay", okInt, &resCohCostPerDay, "", 0, false},
    {"resModAdjGHQ", okInt, &resModAdjGHQ, "", 0, false},
    {"resModIsGHQ_", okInt, &resModIsGHQ_, "", 0, false},
    {"resModLeaderStrat", okInt, &resModLeaderStrat, "", 0, false},
    {"resControlChunkMod", okInt, &resControlChunkMod, "", 0, false},
    {"roe", okRoeLists, nullptr, "", 0, false},
    {"sieValueForSiegeBonus", okInt, &sieValueForSiegeBonus, "", 0, false},
    {"sieOutcomeDiceRollSides", okInt, &sieOutcomeDiceRollSides, "", 0, false},
    {"sieWagonDepotProtectChance", okInt, &sieWagonDepotProtectChance, "", 0, false},
    {"sieExtraModifier", okInt, &sieExtraModifier, "", 0, false},
    {"SpecOrder", okSpecOrder, nullptr, "", 0, false},
    {"supNbIter", okInt, &supNbIter, "", 0, false},
    {"supMaxDistanceInDays", okInt, &supMaxDistanceInDays, "", 0, false},
    {"terPercCostRealTrack", okInt, &terPercCostRealTrack, "", 0, false},
    {"terPercCostRealRoad", okInt, &terPercCostRealRoad, "", 0, false},
    {"terPercCostRealMajorRoad", okInt, &terPercCostRealMajorRoad, "", 0, false},
    {"terPercCostClearTrack", okInt, &terPercCostClearTrack, "", 0, false},
    {"terPercCostClearRoad", okInt, &terPercCostClearRoad, "", 0, false},
    {"terPercCostClearMajorRoad", okInt, &terPercCostClearMajorRoad, "", 0, false},
    {"terLeaderCostOther", okInt, &terLeaderCostOther, "", 0, false},
    {"terLeaderCostWild", okInt, &terLeaderCostWild, "", 0, false},
    {"terNewRoadCalc", okInt, &terNewRoadCalc, "", 0, false},
    {"terPercCostPercUseClear", okInt, &terPercCostPercUseClear, "", 0, false},
    {"cbtMaxEntrenchLevel", okInt, &cbtMaxEntrenchLevel, "", 0, false},
    {"cbtMaxEntrenchNotArt", okInt, &cbtMaxEntrenchNotArt, "", 0, false},
    {"bmbMinEntrenchLevel", okInt, &bmbMinEntrenchLevel, "", 0, false},
    {"bldMinLoyaltyBuildUnit", okInt, &bldMinLoyaltyBuildUnit, "", 0, false},
    {"bldMinControlBuildUnit", okInt, &bldMinControlBuildUnit, "", 0, false},
    {"bldStrucLevelPowerH", okInt, &bldStrucLevelPowerH, "", 0, false},
    {"comTransportFeeValueH", okInt, &comTransportFeeValueH, "", 0, false},
    {"comInternalMarketMaxPen", okInt, &comInternalMarketMaxPen, "", 0, false},
    {"comTariffPenNegateH", okInt, &comTariffPenNegateH, "", 0, false},
    {"civDefaultLevel", okInt, &civDefaultLevel, "", 0, false},
    {"natMinPercNational", okInt, &natMinPercNational, "", 0, false},
    {"natMinPercClaimed", okInt, &natMinPercClaimed, "", 0, false},
    {"natMinPercEthClaimed", okInt, &natMinPercEthClaimed, "", 0, false},
    {"stcCityPopGrowth", okInt, &stcCityPopGrowth, "", 0, false},
    {"stcCityPopShrink", okInt, &stcCityPopShrink, "", 0, false},
    {"stcHarborModPop", okInt, &stcHarborModPop, "", 0, false},
    {"stcPopDynamicFreq", okInt, &stcPopDynamicFreq, "", 0, false},
    {"popConscriptChanceCost", okInt, &popConscriptChanceCost, "", 0, false},
    {"popGR_BasePerc", okInt, &popGR_BasePerc, "", 0, false},
    {"popGR_LoyaltyModPer10", okInt, &popGR_LoyaltyModPer10, "", 0, false},
    {"popGR_EducationModPer10", okInt, &popGR_EducationModPer10, "", 0, false},
    {"popGR_ContentmentModPer10", okInt, &popGR_ContentmentModPer10, "", 0, false},
    {"popGR_DevelopmentModPer10", okInt, &popGR_DevelopmentModPer10, "", 0, false},
    {"popGR_PillageMod", okInt, &popGR_PillageMod, "", 0, false},
    {"popSocMob_MidToUpCoeff", okInt, &popSocMob_MidToUpCoeff, "", 0, false},
    {"popSocMob_UpCityLvlMod", okInt, &popSocMob_UpCityLvlMod, "", 0, false},
    {"popSocMob_UpHarborLvlMod", okInt, &popSocMob_UpHarborLvlMod, "", 0, false},
    {"popSocMob_UpCapCityCoeff", okInt, &popSocMob_UpCapCityCoeff, "", 0, false},
    {"PopBehaviorMatrix", okPopBehavior, nullptr, "", 0, false},
    {"PopNeedsGoodsMatrix", okPopNeedsGoods, nullptr, "", 0, false},
    {"PopContentTaxMatrix", okPopContentTax, nullptr, "", 0, false},
    {"PopBhvRubberBandThres", okInt, &PopBhvRubberBandThres, "", 0, false},
    {"PopBhv_ProdEnthusiast", okInt, &PopBhv_ProdEnthusiast, "", 0, false},
    {"PopBhv_ProdContent", okInt, &PopBhv_ProdContent, "", 0, false},
    {"PopBhv_ProdNormal", okInt, &PopBhv_ProdNormal, "", 0, false},
    {"PopBhv_ProdDemonstration", okInt, &PopBhv_ProdDemonstration, "", 0, false},
    {"PopBhv_ProdStrikeLight", okInt, &PopBhv_ProdStrikeLight, "", 0, false},
    {"PopBhv_ProdStrikeSevere", okInt, &PopBhv_ProdStrikeSevere, "", 0, false},
    {"PopBhv_ProdRiotLight", okInt, &PopBhv_ProdRiotLight, "", 0, false},
    {"PopBhv_ProdRiotSevere", okInt, &PopBhv_ProdRiotSevere, "", 0, false},
    {"PopBhv_ProdRevoltLight", okInt, &PopBhv_ProdRevoltLight, "", 0, false},
    {"PopBhv_ProdRevoltSevere", okInt, &PopBhv_ProdRevoltSevere, "", 0, false},
    {"PopBhv_StockDestRiotLight", okInt, &PopBhv_StockDestRiotLight, "", 0, false},
    {"PopBhv_StockDestRiotSevere", okInt, &PopBhv_StockDestRiotSevere, "", 0, false},
    {"PopBhv_StockDestRevoltLight", okInt, &PopBhv_StockDestRevoltLight, "", 0, false},
    {"PopBhv_StockDestRevoltSevere", okInt, &PopBhv_StockDestRevoltSevere, "", 0, false},
    {"PopBhV_RevoldDiceSidesLight", okInt, &PopBhV_RevoldDiceSidesLight, "", 0, false},
    {"PopBhV_RevoldDiceSidesSev", okInt, &PopBhV_RevoldDiceSidesSev, "", 0, false},
    {"PopBhv_MilitModRevoltH_", okInt, &PopBhv_MilitModRevoltH_, "", 0, false},
    {"PopMartialLawAppliedHigh", okInt, &PopMartialLawAppliedHigh, "", 0, false},
    {"PopMartialLawAppliedMed", okInt, &PopMartialLawAppliedMed, "", 0, false},
    {"PopMartialLawAppliedLow", okInt, &PopMartialLawAppliedLow, "", 0, false},
    {"PopBhv_PolicePtForBhvMod", okInt, &PopBhv_PolicePtForBhvMod, "", 0, false},
    {"aseProdCoefLocked", okInt, &aseProdCoefLocked, "", 0, false},
    {"EditorMode", okBool, &EditorMode, "", 0, false},
    {"MapEditorMode", okBool, &MapEditorMode, "", 0, false},
    {"StickDrop", okBool, &StickDrop, "", 0, false},
    {"LoadSounds", okBool, &LoadSounds, "", 0, false},
    {"NoWinterBitmaps", okBool, &NoWinterBitmaps, "", 0, false},
    {"Use3D", okBool, &Use3D, "", 0, false},
    {"UseZip", okBool, &UseZip, "", 0, false},
    {"ZipPassword", okText, &ZipPassword, "", 0, false},
    {"FullDebug", okBool, &FullDebug, "", 0, false},
    {"PreCaching", okBool, &PreCaching, "", 0, false},
    {"MemUsage", okInt, &MemUsage, "", 0, false},
    {"MaxFileSizeMB", okIntDef, &MaxFileSizeMB, "", 256, false},
    {"LogBatch", okIntDef, &LogBatch, "", MinInt, false},
    {"Language", okIntDef, &Language, "", MinInt, false},
    {"ThirdLanguage", okIntDef, &ThirdLanguage, "", MinInt, false},
    {"MusicDelay", okIntDef, &MusicDelay, "", 0, false},
    {"MusicDelayLong", okIntDef, &MusicDelayLong, "", 4000, false},
    {"MusicDelaySmall", okIntDef, &MusicDelaySmall, "", 1000, false},
    {"colFoW", okColor, &colFoW, "", 0, false},
    {"colEventBlock", okColor, &colEventBlock, "", 0, false},
    {"colPermaBlock", okColor, &colPermaBlock, "", 0, false},
    {"colPlain", okColor, &colPlain, "", 0, false},
    {"colWood", okColor, &colWood, "", 0, false},
    {"colDesert", okColor, &colDesert, "", 0, false},
    {"colMountain", okColor, &colMountain, "", 0, false},
    {"colImpMount", okColor, &colImpMount, "", 0, false},
    {"colHill", okColor, &colHill, "", 0, false},
    {"colForest", okColor, &colForest, "", 0, false},
    {"colWoodHill", okColor, &colWoodHill, "", 0, false},
    {"colWilderness", okColor, &colWilderness, "", 0, false},
    {"colRiver", okColor, &colRiver, "", 0, false},
    {"colRiverFrz", okColor, &colRiverFrz, "", 0, false},
    {"colCoastal", okColor, &colCoastal, "", 0, false},
    {"colOcean", okColor, &colOcean, "", 0, false},
    {"colOceanFrz", okColor, &colOceanFrz, "", 0, false},
    {"colSteppes", okColor, &colSteppes, "", 0, false},
    {"colAlpine", okColor, &colAlpine, "", 0, false},
    {"colBocage", okColor, &colBocage, "", 0, false},
    {"colMoor_", okColor, &colMoor_, "", 0, false},
    {"colPrairie", okColor, &colPrairie, "", 0, false},
    {"colSwamp", okColor, &colSwamp, "", 0, false},
    {"colMarsh", okColor, &colMarsh, "", 0, false},
    {"colTradeStLvl0", okColor, &colTradeStLvl0, "", 0, false},
    {"colTradeStLvl1", okColor, &colTradeStLvl1, "", 0, false},
    {"colTradeStLvl2", okColor, &colTradeStLvl2, "", 0, false},
    {"colTradeStLvl3", okColor, &colTradeStLvl3, "", 0, false},
    {"colTradeStLvl4", okColor, &colTradeStLvl4, "", 0, false},
    {"colOvlSupVLow", okColor, &colOvlSupVLow, "", 0, false},
    {"colOvlSupLow", okColor, &colOvlSupLow, "", 0, false},
    {"colOvlSupAvg", okColor, &colOvlSupAvg, "", 0, false},
    {"colOvlSupHigh", okColor, &colOvlSupHigh, "", 0, false},
    {"colOvlSupVHigh", okColor, &colOvlSupVHigh, "", 0, false},
    {"LeaderOnTop", okBool, &LeaderOnTop, "", 0, false},
    {"RegroupArmies", okBool, &RegroupArmies, "", 0, false},
    {"PauseAfterBattle", okBool, &PauseAfterBattle, "", 0, false},
    {"ToolTipDelay", okIntDef, &ToolTipDelay, "", 0, false},
    {"HostScaleDelay", okIntDef, &HostScaleDelay, "", 1, false},
    {"FocusDelay", okIntDef, &FocusDelay, "", 1, false},
    {"CPUSleepMode", okBool, &CPUSleepMode, "", 0, false},
    {"CPUThrottling", okBool, &CPUThrottling, "", 0, false},
    {"UseTexOnly", okBool, &UseTexOnly, "", 0, false},
    {"TexAtStart", okBool, &TexAtStart, "", 0, false},
    {"LimitMapScn", okBool, &LimitMapScn, "", 0, false},
    {"BrigthnessLevel", okIntDef, &BrigthnessLevel, "", 0, false},
    {"MapBrigthness", okIntDef, &MapBrigthness, "", 0, false},
    {"RenewSeed", okBool, &RenewSeed, "", 0, false},
    {"Password", okText, &Password, "", 0, false},
    {"SendByMail", okBool, &SendByMail, "", 0, false},
    {"LastPlayedGame", okText, &LastPlayedGame, "", 0, false},
    {"ScrollAmount", okInt, &ScrollAmount, "100", 0, false},
    {"ScrollIncrease", okInt, &ScrollIncrease, "2", 0, false},
    {"ScrollDelay", okInt, &ScrollDelay, "100", 0, false},
    {"ScriptForceTurn", okText, &ScriptForceTurn, "", 0, false},
    {"TextureLevel", okInt, &TextureLevel, "", 0, false},
    {"MultipleAliasCheck", okInt, &MultipleAliasCheck, "", 0, false},
    {"sysSimplePFCost", okBool, &sysSimplePFCost, "", 0, false},
    {"aiAutoTurn", okInt, &aiAutoTurn, "", 0, false},
    {"sysGameSimWidth", okInt, &sysGameSimWidth, "", 0, false},
    {"sysGameSimHeight", okInt, &sysGameSimHeight, "", 0, false},
    {"sysGameSimBorder", okInt, &sysGameSimBorder, "", 0, false},
    {"sysMapBackTexSize", okInt, &sysMapBackTexSize, "", 0, false},
    {"sysMenuBackTexSize", okInt, &sysMenuBackTexSize, "", 0, false},
    {"sysMaxTexSize", okInt, &sysMaxTexSize, "", 0, false},
    {"sysMapCoordinatesCoeff", okInt, &sysMapCoordinatesCoeff, "", 0, false},
    {"sysCachedModels", okBool, &sysCachedModels, "", 0, false},
    {"sysErroneousZero", okBool, &sysErroneousZero, "", 0, false},
    {"sysSimpleUpdate", okBool, &sysSimpleUpdate, "", 0, false},
    {"sysPatchURL", okText, &sysPatchURL, "", 0, false},
    {"ActivationLevel", okIntDef, &ActivationLevel, "", MinInt, false},
    {"BRSmallStep", okIntDef, &BRSmallStep, "", 3, false},
    {"ldrDeathBySickness", okBool, &ldrDeathBySickness, "", 0, false},
    {"loyChangeByMartialLaw", okIntDef, &loyChangeByMartialLaw, "", 1, false},
    {"stcCityMaxLevel", okInt, &stcCityMaxLevel, "", 0, false},
    {"YearFirstTurn", okInt, &YearFirstTurn, "1750", 0, false},
    {"rulerNoChangeValue", okIntDef, &rulerNoChangeValue, "", MinInt, false},
    {"rulerMinValue", okIntDef, &rulerMinValue, "", MinInt, false},
    {"rulerMaxValue", okIntDef, &rulerMaxValue, "", MinInt, false},
    {"rulerChangeUnitToForcePool", okIntDef, &rulerChangeUnitToForcePool, "", MinInt, false},
    {"rulerChangeCohesionRegain", okIntDef, &rulerChangeCohesionRegain, "", MinInt, false},
    {"rulerChangeStrucCosts", okIntDef, &rulerChangeStrucCosts, "", MinInt, false},
    {"rulerChangeStrucsOutput", okIntDef, &rulerChangeStrucsOutput, "", MinInt, false},
    {"rulerChangeDiplomatGain", okIntDef, &rulerChangeDiplomatGain, "", MinInt, false},
    {"rulerChangeVPAccrualGain", okIntDef, &rulerChangeVPAccrualGain, "", MinInt, false},
    {"rulNewTrench", okBool, &rulNewTrench, "", 0, true},
    {"rulCohesion", okBool, &rulCohesion, "", 0, true},
    {"rulSupply", okIntDef, &rulSupply, "", MinInt, true},
    {"rulBlockade", okBool, &rulBlockade, "", 0, true},
    {"rulNationalMorale", okIntDef, &rulNationalMorale, "", MinInt, true},
    {"rulCaptureWSU", okBool, &rulCaptureWSU, "", 0, true},
    {"rulPrisoners", okBool, &rulPrisoners, "", 0, true},
    {"rulOpReserve", okBool, &rulOpReserve, "", 0, true},
    {"rulRandomGenerals", okIntDef, &RandomGenerals, "", MinInt, false},
    {"rulForeignEntry", okIntDef, &ForeignEntry, "", MinInt, false},
    {"rulExtFortFiring", okBool, &rulExtFortFiring, "", 0, true},
    {"rulRiverMove", okBool, &rulRiverMove, "", 0, true},
    {"rulRailMove", okBool, &rulRailMove, "", 0, true},
    {"rulWindGauge", okBool, &rulWindGauge, "", 0, true},
    {"rulROE", okBool, &rulROE, "", 0, true},
    {"rulRiverFreeTrpstSup", okBool, &rulRiverFreeTrpstSup, "", 0, true},
    {"rulAutoGarrison", okBool, &rulAutoGarrison, "", 0, true},
    {"rulCombi", okBool, &RemoveDivHQ, "", 0, true},
    {"rulAutoInterceptLand", okBool, &rulAutoInterceptLand, "", 0, true},
    {"rulAutoInterceptNav", okBool, &rulAutoInterceptNav, "", 0, true},
    {"rulAutoInterceptAir", okBool, &rulAutoInterceptAir, "", 0, true},
    {"rulHasSteamShips", okBool, &rulHasSteamShips, "", 0, true},
    {"rulSimpleLoyalty", okBool, &rulSimpleLoyalty, "", 0, true},
    {"rulActivationLevel", okIntDef, &ActivationLevel, "", MinInt, false},
    {"rulEngagementPts", okIntDef, &rulEngagementPts, "", MinInt, true},
    {"rulRegionalBuild", okBool, &rulRegionalBuild, "", 0, false},
    {"rulEconomyMode", okIntDef, &rulEconomyMode, "", MinInt, true},
    {"rulCommerceMode", okIntDef, &rulCommerceMode, "", MinInt, true},
    {"rulColonialMode", okIntDef, &rulColonialMode, "", MinInt, true},
    {"rulDiplomacyMode", okIntDef, &rulDiplomacyMode, "", MinInt, true},
    {"rulSocialMode", okIntDef, &rulSocialMode, "", MinInt, true},
    {"rulExploration", okIntDef, &rulExploration, "", MinInt, true},
    {"rulResearches", okBool, &rulResearches, "", 0, true},
    {"rulPrestige", okBool, &rulPrestige, "", 0, true},
    {"rulGenericPromotions", okBool, &rulGenericPromotions, "", 0, true},
    {"rulNoTurnFileForAI", okBool, &rulNoTurnFileForAI, "", 0, true},
    {"rulNoOrderFileForAI", okBool, &rulNoOrderFileForAI, "", 0, true},
    {"rulProductionIndexes", okText, &rulProductionIndexes, "", 0, true},
    {"rulCommandChain", okIntDef, &rulCommandChain, "", MinInt, true},
    {"rulStraitBlockOn", okBool, &rulStraitBlockOn, "", 0, true},
    {"rulBreachForAssault", okBool, &rulBreachForAssault, "", 0, true},
    {"rulShipsUseRepl", okBool, &rulShipsUseRepl, "", 0, true},
    {"rulCrossNationGHQ", okBool, &rulCrossNationGHQ, "", 0, true},
    {"Verbosity_Tech", okBool, &Verbosity_Tech, "", 0, false},
    {"Verbosity_Econ", okBool, &Verbosity_Econ, "", 0, false},
    {"Verbosity_Supp", okBool, &Verbosity_Supp, "", 0, false},
    {"weaAdvancedTerrains", okBool, &weaAdvancedTerrains, "", 0, false},
    {"weaUniqueDiceRoll", okBool, &weaUniqueDiceRoll, "", 0, false},
    {"mpSqlHost", okText, &mpSqlHost, "", 0, false},
    {"mpSqlPort", okInt, &mpSqlPort, "", 0, false},
    {"mpSqlSocket", okText, &mpSqlSocket, "", 0, false},
    {"mpSqlUser", okText, &mpSqlUser, "", 0, false},
    {"mpSqlPassword", okText, &mpSqlPassword, "", 0, false},
    {"mpSqlDatabase", okText, &mpSqlDatabase, "", 0, false},
    {"mpSqlCAFile", okText, &mpSqlCAFile, "", 0, false},
    {"mpFtpHost", okText, &mpFtpHost, "", 0, false},
    {"mpFtpPort", okText, &mpFtpPort, "", 0, false},
    {"mpFtpUser", okText, &mpFtpUser, "", 0, false},
    {"mpFtpPassword", okText, &mpFtpPassword, "", 0, false},
    {"mpNetTimeout", okInt, &mpNetTimeout, "", 0, false},
    {"MPCheckDelay", okIntDef, &MPCheckDelay, "60000", MinInt, false},
  };
  return Table;
}

namespace {

// The built-in values of the scalar settings, as texts, taken once before anything changes
// them (see the end of this file).
std::vector<std::string>& SavedDefaults() {
  static std::vector<std::string> Saved;
  return Saved;
}

// Takes the texts once; later calls return as soon as they find the list filled. Program start,
// LoadSettings and ResetSettings all call it. The first call has to happen before an option
// changes, since values loaded from a file would otherwise be taken for built-in ones and a reset
// would restore them.
void SaveDefaults() {
  auto& Saved = SavedDefaults();
  if (!Saved.empty()) return;
  // Rows without an address still get an empty text, so that a text has the same index as its row;
  // ResetSettings pairs the two lists that way.
  for (const TOptionEntry& E : OptionTable()) Saved.push_back(E.Target ? OptionToText(E) : "");
}

// The file size limit of every reader follows the setting.
void ApplyReadLimit() {
  // Megabytes become bytes by a shift of 20 bits: 256 gives 268435456. The cast comes first
  // because 4096 megabytes already give 4294967296, more than 32 bits hold. Zero and negative
  // settings are passed on as 0 rather than as a huge unsigned number.
  Plat::SetReadSizeLimit(MaxFileSizeMB > 0 ? static_cast<uint64_t>(MaxFileSizeMB) << 20 : 0);
}

void ReportRefusedRead(const std::string& Path, const std::string& Why) {
  Log({"Plat.ReadFile", "File refused:", Path, "-", Why, "- setting MaxFileSizeMB =", MaxFileSizeMB}, sevError,
      true, false, 0);
}

// The initialiser exists for its side effect: the comma expression installs the hook while the
// program starts and yields true. The constant itself is not read, hence maybe_unused. Refusals
// are thus reported before the first LoadSettings, so that a refused option file is reported too.
[[maybe_unused]] const bool ReadHookInstalled = (Plat::SetReadRefusedHook(&ReportRefusedRead), true);

// Whether a line of the file begins with Key. The file's lines are sorted once in Keys: the
// table asks some thirteen hundred keys of every file, nearly all of them absent, and each
// would otherwise be a pass over every line.
bool Present(const TFileParser::TKeyIndex& Keys, const std::string& Key) { return Keys.KeyExists(Key); }

std::string ValueText(const std::string& FileName, const std::string& Key,
                      const std::string& DefaultText) {
  return TFileParser::GetValue(FileName, Key, DefaultText, true);
}

// Fields of a '|'-separated value: counted strictly, read merged (empty fields skipped).
std::vector<int32_t> ReadFields(const std::string& Value) {
  std::vector<int32_t> R;
  // The strict count fixes the length of the list. For "10||30" it is 3, while merged reading
  // finds just 10 and 30, so the third request runs past the last field and gets the default 0:
  // the list is 10, 30, 0.
  int32_t N = CountFields(Value, '|');
  for (int32_t J = 1; J <= N; ++J) R.push_back(GetIntWord(Value, J, '|', 0, true));
  return R;
}

// A matrix row keeps its values unless the value has exactly the row's number of fields.
void ReadMatrixRow(const std::string& FileName, const TFileParser::TKeyIndex& Keys, const std::string& Key,
                   int32_t* Row, int32_t Fields) {
  // An absent key leaves the row as an earlier file or the initial zeros left it, so several files
  // can each supply some of the rows.
  if (!Present(Keys, Key)) return;
  std::string V = ValueText(FileName, Key, "");
  // The count is checked before the first write, so a line of 9 or 11 fields for a row of 10
  // changes nothing and no row is half replaced. It also keeps the loop within the memory that Row
  // points to, provided the caller passes the row's true length in Fields.
  if (CountFields(V, '|') != Fields) return;
  for (int32_t J = 1; J <= Fields; ++J) Row[J - 1] = GetIntWord(V, J, '|', 0, true);
}

// The numbers 1 .. MaxLevel that a file can make present for a numbered family, in rising
// order. A key is present when a line begins with it, so only the digit runs that follow the
// family name at the start of a line, and their leading parts, can be: trying these gives
// what trying every number up to the limit gives, however large a file set the limit.
std::vector<int32_t> CityPopNumbers(const std::string& FileName, const std::string& Family,
                                    int32_t MaxLevel) {
  // A set, because several lines can yield the same number: CityPop1 and CityPop12 both give 1. It
  // also puts the numbers in rising order for the result.
  std::set<int32_t> Numbers;
  TFileParser::PreLoad(FileName);
  // The parser's cached name tells whether the load worked. Without this test the loop could walk
  // the lines of another file that the parser still holds.
  if (TFileParser::CachedFileName() != FileName) return {};
  // The family name and the lines are both put in upper case, so the match ignores case.
  const std::string Up = UpperCase(Family);
  for (int32_t L = 0, Count = TFileParser::LineCount(); L < Count; ++L) {
    const std::string Line = UpperCase(Trim(std::string(TFileParser::CachedLine(L))));
    if (Line.compare(0, Up.size(), Up) != 0) continue;
    int64_t N = 0;
    // Each further digit extends N, and the values on the way are recorded as well. With a limit
    // of 20, CityPop12 records 1 and then 12; CityPop125 records 1 and 12 and stops at 125. A line
    // without a digit right after the name records nothing.
    for (size_t P = Up.size(); P < Line.size() && Line[P] >= '0' && Line[P] <= '9'; ++P) {
      N = N * 10 + (Line[P] - '0');
      // The stop also keeps N small however long the run of digits is, so the multiplication
      // cannot overflow. A leading zero ends the line at once because keys are built with
      // std::to_string, which writes 5 and not 05.
      if (N == 0 || N > MaxLevel) break;  // no leading zeros; nothing beyond the limit
      Numbers.insert(static_cast<int32_t>(N));
    }
  }
  return std::vector<int32_t>(Numbers.begin(), Numbers.end());
}

// Reads one entry of the table from one file; answers the number of values read.
int32_t ReadEntry(const TOptionEntry& E, const std::string& FileName, const TFileParser::TKeyIndex& Keys) {
  int32_t Count = 0;
  switch (E.Kind) {
    case okCityPop: {
      // The numbers tried are those of the city level limit in force before this file.
      const int32_t MaxLevel = stcCityMaxLevel;
      // The numbers lie between 1 and MaxLevel, so a limit of 0 or less gives no passes at all and
      // the size computed below from the limit is at least 2.
      for (int32_t I : CityPopNumbers(FileName, E.Key, MaxLevel)) {
        std::string Key = E.Key + std::to_string(I);
        if (!Present(Keys, Key)) continue;
        // One more element than the limit, so that the number in the key is the index: a limit of
        // 20 makes 21 elements. The list is created at the first key found, which leaves it empty
        // when no file uses the family.
        if (CityPop.empty()) CityPop.assign(static_cast<size_t>(MaxLevel) + 1, 0);
        // A later file may raise the limit: the list grows rather than dropping the key.
        if (static_cast<size_t>(I) >= CityPop.size()) CityPop.resize(static_cast<size_t>(I) + 1, 0);
        CityPop[I] = StrToIntSafe(ValueText(FileName, Key, E.DefaultText), true, 0);
        ++Count;
      }
      break;
    }
    case okSpecOrder:
      // The list is a global that other code can resize, so a length of at least SpecOrderCount is
      // restored before elements are written by index.
      if (SpecOrder.size() < static_cast<size_t>(SpecOrderCount)) SpecOrder.resize(SpecOrderCount, 0);
      for (int32_t I = 0; I < SpecOrderCount; ++I) {
        // Numbers start at 0 here, unlike those of CityPop, and the range is fixed, so each
        // possible key is simply tried.
        std::string Key = E.Key + std::to_string(I);
        if (!Present(Keys, Key)) continue;
        SpecOrder[I] = StrToIntSafe(ValueText(FileName, Key, E.DefaultText), true, 0);
        ++Count;
      }
      break;
    case okPopBehavior:
      // The 21 rows and 10 fields must match the declared size of PopBehaviorMatrix, since
      // ReadMatrixRow gets a bare pointer and takes the length from its argument.
      for (int32_t R = 0; R < 21; ++R)
        ReadMatrixRow(FileName, Keys, E.Key + std::to_string(R), PopBehaviorMatrix[R], 10);
      break;
    case okPopNeedsGoods:
      // The 3 by 6 block of a row lies in memory as 18 consecutive numbers, so the address of its
      // first number lets the flat line be copied in one pass. The 18 must change along with the
      // array's dimensions.
      for (int32_t R = 0; R < 6; ++R)
        ReadMatrixRow(FileName, Keys, E.Key + std::to_string(R), &PopNeedsGoodsMatrix[R][0][0], 18);
      break;
    case okPopContentTax:
      for (int32_t R = 0; R < 6; ++R)
        ReadMatrixRow(FileName, Keys, E.Key + std::to_string(R), &PopContentTaxMatrix[R][0][0], 18);
      break;
    case okRoeLists: {
      // The row key "roe" merely marks the place of these lists in the table; the real keys are
      // the four names here, each with a number from 0 to 7 appended.
      static const std::pair<const char*, TRoeLists*> Families[4] = {
          {"roeRetreatWill", &roeRetreatWill},
          {"roeRetreatChance", &roeRetreatChance},
          {"roeCombatCoeffOwn", &roeCombatCoeffOwn},
          {"roeCombatCoeffOpp", &roeCombatCoeffOpp}};
      for (int32_t N = 0; N < 8; ++N)
        for (const auto& F : Families) {
          std::string Key = F.first + std::to_string(N);
          // An absent key keeps the list from an earlier file; a present one replaces the whole
          // list, so a shorter new list leaves no tail of the old one.
          if (!Present(Keys, Key)) continue;
          (*F.second)[N] = ReadFields(ValueText(FileName, Key, ""));
          // Counts the numbers in the list, not the key, so a list of six adds six to the reported
          // total.
          Count += static_cast<int32_t>((*F.second)[N].size());
        }
      break;
    }
    default:
      // The test guards the variable: without it a file lacking the key would overwrite the option
      // with the lookup's default text.
      if (Present(Keys, E.Key)) {
        OptionFromText(E, ValueText(FileName, E.Key, E.DefaultText));
        ++Count;
        // Done just when the key is present, so that a file without it does not restart the copy.
        // An exact comparison is enough because E.Key comes from the table's own literals.
        if (std::strcmp(E.Key, "aiAutoTurn") == 0) aiAutoTurnLeft = aiAutoTurn;
      }
      // Stands outside the presence test and so runs for each file; repeating it changes nothing,
      // since the switch is computed afresh from the current MusicDelay.
      if (std::strcmp(E.Key, "MusicDelay") == 0) MusicDelayOn = MusicDelay != 0;
      break;
  }
  return Count;
}

}  // namespace

// Finds a scalar option by its key and answers nullptr when there is none. Rows without an
// address, such as CityPop or roe, are passed over, so a found row can go straight to the text
// conversions. Keys that share a variable are found as separate rows with the same address. The
// pointer stays valid, as the table lives until the program ends.
const TOptionEntry* FindOption(const std::string& Key) {
  for (const TOptionEntry& E : OptionTable())
    if (E.Target && SameText(E.Key, Key)) return &E;
  return nullptr;
}

// Collects the rules marked for the game file, in table order, with one entry per variable. The
// duplicate test compares addresses, not keys: RemoveDivHQ and rulCombi are both marked and share
// a variable, so the earlier row, RemoveDivHQ, is kept and rulCombi is dropped. Swapping those
// rows would change the key that is answered.
std::vector<const TOptionEntry*> GameRuleEntries() {
  std::vector<const TOptionEntry*> R;
  for (const TOptionEntry& E : OptionTable()) {
    if (!E.GameFile) continue;
    bool Seen = false;
    for (const TOptionEntry* P : R) Seen = Seen || P->Target == E.Target;
    if (!Seen) R.push_back(&E);
  }
  return R;
}

// Writes a scalar option as the text that OptionFromText reads back. SaveDefaults and
// ResetSettings depend on this round trip, so a new scalar kind needs a branch in both functions.
// The kind decides the cast, and the address must not be null for the kinds that have a branch.
std::string OptionToText(const TOptionEntry& E) {
  switch (E.Kind) {
    case okBool:
      return *static_cast<bool*>(E.Target) ? "1" : "0";
    case okInt:
    case okIntDef:
      return std::to_string(*static_cast<int32_t*>(E.Target));
    case okColor:
      return ColorToText(*static_cast<TColor*>(E.Target));
    case okText:
      return *static_cast<std::string*>(E.Target);
    default:
      return "";
  }
}

// For switches and integers a text that does not fit still replaces the old value: by false, by 0
// for okInt, or by the row's fallback for okIntDef. Kinds without an address change nothing.
void OptionFromText(const TOptionEntry& E, const std::string& Value) {
  switch (E.Kind) {
    // The text 1 alone means true; 0, an empty text and a word such as true all give false.
    case okBool:
      *static_cast<bool*>(E.Target) = Value == "1";
      break;
    case okInt:
      *static_cast<int32_t*>(E.Target) = StrToIntSafe(Value, true, 0);
      break;
    // The parse is given the row's fallback for text that is no number, for example 4000 for
    // MusicDelayLong and MinInt for Language.
    case okIntDef: {
      int32_t V = 0;
      TryStrToInt(Value, V, E.Fallback);
      *static_cast<int32_t*>(E.Target) = V;
      break;
    }
    case okColor:
      *static_cast<TColor*>(E.Target) = TextToColor(Value);
      break;
    case okText:
      *static_cast<std::string*>(E.Target) = Value;
      break;
    default:
      break;
  }
}

// Applies the option files found under Folder to the variables, file by file and within a file in
// table order. Options that no file names keep their current values, not their built-in ones, so a
// caller that wants to start from the built-in values calls ResetSettings first. The log gets one
// line with the number of values read and of files found, also when reading throws.
void LoadSettings(const std::string& Folder) {
  SaveDefaults();
  TStringList Files;
  // The search answers a text with one path per line, which the list splits. The order of the
  // paths decides which file wins when two hold the same key.
  Files.SetText(FindFiles(Folder + "\\*.opt", true));
  int32_t Count = 0;
  // Captures by reference, so the count is the one reached at the moment of the call; the normal
  // end and the error path share it.
  auto WriteCount = [&] {
    Log({"USettings.LoadSettings ", Count, " settings loaded, out of ", Files.Count(),
         " settings files."},
        sevReport);
  };
  // Values read before an exception stay in place. The handler still passes on the size limit and
  // writes the count, then rethrows, so the caller learns of the failure while the reader's limit
  // matches what was loaded.
  try {
    for (int32_t F = 0; F < Files.Count(); ++F) {
      const std::string FileName = Files[F];
      // A file the reader cannot load is reported by it once and yields no values; asking
      // it for every key would repeat the report hundreds of times.
      TFileParser::PreLoad(FileName);
      // Skipped files still count among the settings files in the log line, since that number
      // comes from the search.
      if (TFileParser::CachedFileName() != FileName) continue;
      const TFileParser::TKeyIndex Keys(FileName);
      for (const TOptionEntry& E : OptionTable()) Count += ReadEntry(E, FileName, Keys);
    }
  } catch (...) {
    ApplyReadLimit();
    WriteCount();
    throw;
  }
  // Set after the last file, so the option files are read under the limit in force before the
  // load, and a limit set by one of them does not apply to the next.
  ApplyReadLimit();
  WriteCount();
}

// Puts the settings back in three steps: the scalar options from the saved texts, the values
// derived from them, then the containers and display variables that have no saved text. A new
// global that is not in the table has to be reset here by hand. DisplayHooks is left as it is.
void ResetSettings() {
  // Needed ahead of the loop, which indexes the saved list by row: an empty list would be read out
  // of bounds.
  SaveDefaults();
  const auto& Table = OptionTable();
  const auto& Saved = SavedDefaults();
  // Variables with two keys are written twice from the same saved value, so the order of the two
  // rows does not matter here.
  for (size_t I = 0; I < Table.size(); ++I)
    if (Table[I].Target) OptionFromText(Table[I], Saved[I]);
  // Comes after the loop because it needs the restored MusicDelay; with the built-in 1 it gives
  // true.
  MusicDelayOn = MusicDelay != 0;
  ApplyReadLimit();
  aiAutoTurnLeft = 0;
  // Emptied rather than filled with zeros, so the next load sizes the list by the limit then in
  // force.
  CityPop.clear();
  SpecOrder.assign(SpecOrderCount, 0);
  // In each of these calls sizeof covers the whole matrix, because the names are arrays and not
  // pointers.
  std::memset(PopBehaviorMatrix, 0, sizeof(PopBehaviorMatrix));
  std::memset(PopNeedsGoodsMatrix, 0, sizeof(PopNeedsGoodsMatrix));
  std::memset(PopContentTaxMatrix, 0, sizeof(PopContentTaxMatrix));
  // The inner lists are emptied while the outer containers keep their places, which ReadEntry
  // writes by index.
  for (TRoeLists* L : {&roeRetreatWill, &roeRetreatChance, &roeCombatCoeffOwn, &roeCombatCoeffOpp})
    for (auto& V : *L) V.clear();
  ScreenWidth = ScreenHeight = WindowWidth = WindowHeight = 0;
  Windowed = false;
  Borderless = true;
  FullScreen = false;
  Cursor = true;
  // Must list the names in the order of the initial tag arrays, as both are indexed alike: index 1
  // gives {Mud} and {/Mud}.
  const char* Names[5] = {"Fair", "Mud", "Snow", "HarshWeather", "VHarshWeather"};
  for (int32_t I = 0; I < 5; ++I) {
    WeatherOpenTags[I] = std::string("{") + Names[I] + "}";
    WeatherCloseTags[I] = std::string("{/") + Names[I] + "}";
  }
}

// The built-in values are taken while the program starts, after every setting above has
// been initialised (definitions of one file are initialised in order).
[[maybe_unused]] const bool DefaultsSaved = (SaveDefaults(), true);

}  // namespace USettings
