// Global settings read from the option files ("*.opt" of the Settings folder and its
// subfolders). Each setting is a plain variable named like its key; its built-in value is the
// default. The game rules marked in the option table also travel in every game file.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/UGlobTypes.h"

// ---- Program, display and interface settings ---------------------------------------------------
extern bool RegionsBorders;
extern int32_t TextLengthCoeff;
extern bool SeeTutoFiles;
extern bool inoContestedRgnsFixSprite;
extern bool inoShowMusicNameWhenPlayed;
extern std::string MultiplayerLogin;
extern std::string MultiplayerPass;
extern bool ReplayCenterOnBattle;
extern bool EditorMode;
extern bool MapEditorMode;
extern bool StickDrop;
extern bool LoadSounds;
extern bool NoWinterBitmaps;
extern bool Use3D;
extern bool UseZip;
// Password of zipped game and orders files (63 letters and digits): every copy of the program
// shares the default so that games move between machines; a group may agree on its own.
extern std::string ZipPassword;
extern bool FullDebug;
extern bool PreCaching;
extern int32_t MemUsage;
// The largest file the program reads, in MiB: a larger data file (or one that never ends) is
// refused with a report naming it. Below 1 the built-in 256 holds.
extern int32_t MaxFileSizeMB;
// LogBatch: the reporter's (core/UProfiler.h).
extern int32_t Language;
extern int32_t ThirdLanguage;
extern int32_t MusicDelay;
extern int32_t MusicDelayLong;
extern int32_t MusicDelaySmall;
extern TColor colFoW;
extern TColor colEventBlock;
extern TColor colPermaBlock;
extern TColor colPlain;
extern TColor colWood;
extern TColor colDesert;
extern TColor colMountain;
extern TColor colImpMount;
extern TColor colHill;
extern TColor colForest;
extern TColor colWoodHill;
extern TColor colWilderness;
extern TColor colRiver;
extern TColor colRiverFrz;
extern TColor colCoastal;
extern TColor colOcean;
extern TColor colOceanFrz;
extern TColor colSteppes;
extern TColor colAlpine;
extern TColor colBocage;
extern TColor colMoor_;
extern TColor colPrairie;
extern TColor colSwamp;
extern TColor colMarsh;
extern TColor colTradeStLvl0;
extern TColor colTradeStLvl1;
extern TColor colTradeStLvl2;
extern TColor colTradeStLvl3;
extern TColor colTradeStLvl4;
extern TColor colOvlSupVLow;
extern TColor colOvlSupLow;
extern TColor colOvlSupAvg;
extern TColor colOvlSupHigh;
extern TColor colOvlSupVHigh;
extern bool LeaderOnTop;
extern bool RegroupArmies;
extern bool PauseAfterBattle;
extern int32_t ToolTipDelay;
extern int32_t HostScaleDelay;
extern int32_t FocusDelay;
extern bool CPUSleepMode;
extern bool CPUThrottling;
extern bool UseTexOnly;
extern bool TexAtStart;
extern bool LimitMapScn;
extern int32_t BrigthnessLevel;
extern int32_t MapBrigthness;
extern bool RenewSeed;
extern std::string Password;
extern bool SendByMail;
extern std::string LastPlayedGame;
extern int32_t ScrollAmount;
extern int32_t ScrollIncrease;
extern int32_t ScrollDelay;
extern std::string ScriptForceTurn;
extern int32_t TextureLevel;
extern int32_t MultipleAliasCheck;
extern bool sysSimplePFCost;
extern int32_t aiAutoTurn;
extern int32_t sysGameSimWidth;
extern int32_t sysGameSimHeight;
extern int32_t sysGameSimBorder;
extern int32_t sysMapBackTexSize;
extern int32_t sysMenuBackTexSize;
extern int32_t sysMaxTexSize;
extern int32_t sysMapCoordinatesCoeff;
extern bool sysCachedModels;
extern bool sysErroneousZero;
extern bool sysSimpleUpdate;
extern std::string sysPatchURL;
extern int32_t YearFirstTurn;
extern bool Verbosity_Tech;
extern bool Verbosity_Econ;
extern bool Verbosity_Supp;
extern int32_t MPCheckDelay;
// The multiplayer account server and file server: the database server (its host, port or
// local socket), the database account and name, the authority its certificate must chain to
// ('' the system's), the file server's host, port and account, and the seconds either may
// keep the program waiting. No server and no password is built in.
extern std::string mpSqlHost;
extern int32_t mpSqlPort;
extern std::string mpSqlSocket;
extern std::string mpSqlUser;
extern std::string mpSqlPassword;
extern std::string mpSqlDatabase;
extern std::string mpSqlCAFile;
extern std::string mpFtpHost;
extern std::string mpFtpPort;
extern std::string mpFtpUser;
extern std::string mpFtpPassword;
extern int32_t mpNetTimeout;

// ---- AI options, game options, ruler ratings, game rules and weather rules ---------------------
// AI options
extern bool aiAllDumps;
extern bool AIActivated;
extern int32_t AIDetectBonus;
extern bool AIFullLib;
extern bool AIExtendTime;
extern int32_t DiffLevel;
extern int32_t ActivLevel;
extern int32_t AIAgressivity;
extern bool AllAI;
extern bool aiFlushOnCalc;
extern bool aiCLR_WinterQuarters;
extern bool aiRAR_ReconAndRaidActive;
// Game options
extern bool FoWActivated;
extern bool RetreatRule;
extern int32_t DelayedCommit;
extern int32_t Redeployment;
extern int32_t RandomGenerals;
extern int32_t ForeignEntry;
extern int32_t OMBHandling;
extern bool RemoveDivHQ;
extern int32_t HardAttrition;
extern bool CountrySideSupply;
extern int32_t ActivationLevel;
// Ruler ratings
extern int32_t rulerNoChangeValue;
extern int32_t rulerMinValue;
extern int32_t rulerMaxValue;
extern int32_t rulerChangeUnitToForcePool;
extern int32_t rulerChangeCohesionRegain;
extern int32_t rulerChangeStrucCosts;
extern int32_t rulerChangeStrucsOutput;
extern int32_t rulerChangeDiplomatGain;
extern int32_t rulerChangeVPAccrualGain;
// Game rules
extern bool rulNewTrench;
extern bool rulCohesion;
extern int32_t rulSupply;
extern bool rulBlockade;
extern int32_t rulNationalMorale;
extern bool rulCaptureWSU;
extern bool rulPrisoners;
extern bool rulOpReserve;
extern bool rulExtFortFiring;
extern bool rulRiverMove;
extern bool rulRailMove;
extern bool rulWindGauge;
extern bool rulROE;
extern bool rulRiverFreeTrpstSup;
extern bool rulAutoGarrison;
extern bool rulAutoInterceptLand;
extern bool rulAutoInterceptNav;
extern bool rulAutoInterceptAir;
extern bool rulHasSteamShips;
extern bool rulSimpleLoyalty;
extern int32_t rulEngagementPts;
extern bool rulRegionalBuild;
extern int32_t rulEconomyMode;
extern int32_t rulCommerceMode;
extern int32_t rulColonialMode;
extern int32_t rulDiplomacyMode;
extern int32_t rulSocialMode;
extern int32_t rulExploration;
extern bool rulResearches;
extern bool rulPrestige;
extern bool rulGenericPromotions;
extern bool rulNoTurnFileForAI;
extern bool rulNoOrderFileForAI;
extern std::string rulProductionIndexes;
extern int32_t rulCommandChain;
extern bool rulStraitBlockOn;
extern bool rulBreachForAssault;
extern bool rulShipsUseRepl;
extern bool rulCrossNationGHQ;
// Weather rules
extern bool weaAdvancedTerrains;
extern bool weaUniqueDiceRoll;

// ---- Military rules ----------------------------------------------------------------------------
// Entrenchment
extern int32_t treBaseTrenchCoeff;
extern int32_t treSupportTrenchCoeff;
extern int32_t trePctDecayClear;
extern int32_t trePctDecayMud;
extern int32_t trePctDecaySnow;
extern int32_t trePctDecayFrozen;
extern int32_t trePctDecayBlizzard;
// Cohesion and attrition
extern int32_t cohMoveCoeffHarsh;
extern int32_t atrMoveCoeffHarsh;
extern int32_t cohMoveCoeffVHarsh;
extern int32_t atrMoveCoeffVHarsh;
extern int32_t cohMoveCoeffMilContr;
extern int32_t atrMoveCoeffMilContr;
extern int32_t cohScorchedEarthMod;
extern int32_t atrScorchedEarthMod;
extern int32_t atrHarshWeaMod;
extern int32_t cohHarshWeaMod;
extern int32_t atrVHarshWeaMod;
extern int32_t cohVHarshWeaMod;
extern int32_t atrCityScapeMod;
extern int32_t cohCityScapeMod;
extern int32_t atrPillagedMod;
extern int32_t cohPillagedMod;
extern int32_t atrLoyaltyMod;
extern int32_t cohLoyaltyMod;
// Blockade and bombardment
extern int32_t bloAdjFriendlyFort;
extern int32_t bloAdjEnemyFort;
extern int32_t bloMinSUToBlockade;
extern int32_t bmbHitCoeffLand;
extern int32_t bmbHitCoeffNav;
extern int32_t bmbMaxHitsDoneByLand;
extern int32_t bmbMaxHitsDoneByNav;
extern int32_t bmbRange;
extern int32_t bloValueBySU_LinkCut;
extern int32_t bloMaxPerc_LinkCut;
// Combat
extern int32_t cbtHitCoef;
extern int32_t cbtMinToHit;
extern int32_t cbtAsltCoef;
extern int32_t cbtNbRoundsPerDay;
extern int32_t cbtProtCoef;
extern int32_t cbtLeaderBonus;
extern int32_t cbtUnitLeaderBonus;
extern int32_t cbtSupportCoeffAutoRet;
extern int32_t cbtBasePercentAutoRet;
extern int32_t cbtCohBonusrAutoRetCoeff;
extern int32_t cbtChanceDumbHit;
extern int32_t cbtDamageDumbHit;
extern int32_t cbtChanceCriticalHit;
extern int32_t cbtDamageCriticalHit;
extern int32_t combCostMoney;
extern int32_t combCostWSU;
extern int32_t combCostConsc;
// Leaders and command
extern int32_t ldrCommandMaximaRank1;
extern int32_t ldrCommandMaximaRank2;
extern int32_t ldrCommandMaximaRank3;
extern int32_t ldrCommandCap;
extern int32_t ldrGHQCommandModifier;
extern int32_t ldrCommandGHQBonusCoSLvl;
extern int32_t ldrCommandGHQBonusCoSVal;
extern int32_t ldrCommandCostCombiUnit;
extern int32_t ldrMaxNbCombiUnits;
extern int32_t ldrMaxStackCmdPenalty;
extern int32_t ldrOutOfChainCmdCoeff;
extern int32_t ldrGHQBonusMaxIter;
extern int32_t ldrGHQBonusRollBaseStrat;
extern int32_t ldrGHQBonusRollModStrat;
extern int32_t ldrGHQBonusRollBaseOff;
extern int32_t ldrGHQBonusRollModOff;
extern int32_t ldrGHQBonusRollBaseDef;
extern int32_t ldrGHQBonusRollModDef;
extern int32_t ldrGHQStackMinRange;
extern int32_t ldrGHQStackCoeffRange;
extern int32_t ldrGHQStackBonusRange;
extern int32_t ldrGHQStackActnMinRange;
extern int32_t ldrGHQStackActnCoeffRange;
extern int32_t ldrGHQStackActnBonusRange;
extern int32_t fixHARuleChanceMC;
extern int32_t fixHARuleChancePartSupply;
extern int32_t fixHARuleChanceNoSupply;
extern int32_t LdrSicknessThresold;
extern bool ldrDeathBySickness;
// Control and retreat
extern int32_t ctlContested;
extern int32_t ctlAllowRetreat;
extern int32_t ctlNoBeachHead;
extern int32_t ctlRetreatAdjCity;
extern int32_t ctlRetreatAdjFort;
extern int32_t ctlRetreatAdjDepot;
extern int32_t ctlRetreatLandLink;
extern int32_t ctlRetreatPrevSubSpaceCoeffH;
// Engagement points and OMB warfare
extern int32_t cbtModelsNb;
extern int32_t eptEngagementPtsStrat;
extern int32_t eptEngagementPtsObj;
extern int32_t eptEngagementPtsCaptObj;
extern int32_t eptEngagementPtsOMBW;
extern int32_t omwRunnerEngagementPtsCoeff;
extern int32_t omwMerchantEngagementPtsCoeff;
// Operational reserves
extern int32_t resBaseChanceOff;
extern int32_t resBaseChanceDef;
extern int32_t resCostPerDay;
extern int32_t resCohCostPerDay;
extern int32_t resModAdjGHQ;
extern int32_t resModIsGHQ_;
extern int32_t resModLeaderStrat;
extern int32_t resControlChunkMod;
// Sieges
extern int32_t sieValueForSiegeBonus;
extern int32_t sieOutcomeDiceRollSides;
extern int32_t sieWagonDepotProtectChance;
extern int32_t sieExtraModifier;
// Supply
extern int32_t supNbIter;
extern int32_t supMaxDistanceInDays;
// Terrain and movement costs
extern int32_t terPercCostRealTrack;
extern int32_t terPercCostRealRoad;
extern int32_t terPercCostRealMajorRoad;
extern int32_t terPercCostClearTrack;
extern int32_t terPercCostClearRoad;
extern int32_t terPercCostClearMajorRoad;
extern int32_t terLeaderCostOther;
extern int32_t terLeaderCostWild;
extern int32_t terNewRoadCalc;
extern int32_t terPercCostPercUseClear;
// Entrenchment limits and battle steps
extern int32_t cbtMaxEntrenchLevel;
extern int32_t cbtMaxEntrenchNotArt;
extern int32_t bmbMinEntrenchLevel;
extern int32_t BRSmallStep;

// ---- Economy and population rules --------------------------------------------------------------
// Building
extern int32_t bldMinLoyaltyBuildUnit;
extern int32_t bldMinControlBuildUnit;
extern int32_t bldStrucLevelPowerH;
// Commerce
extern int32_t comTransportFeeValueH;
extern int32_t comInternalMarketMaxPen;
extern int32_t comTariffPenNegateH;
// Regions and nations
extern int32_t civDefaultLevel;
extern int32_t natMinPercNational;
extern int32_t natMinPercClaimed;
extern int32_t natMinPercEthClaimed;
// Cities
extern int32_t stcCityPopGrowth;
extern int32_t stcCityPopShrink;
extern int32_t stcHarborModPop;
extern int32_t stcPopDynamicFreq;
extern int32_t stcCityMaxLevel;
// Population growth and social mobility
extern int32_t popConscriptChanceCost;
extern int32_t popGR_BasePerc;
extern int32_t popGR_LoyaltyModPer10;
extern int32_t popGR_EducationModPer10;
extern int32_t popGR_ContentmentModPer10;
extern int32_t popGR_DevelopmentModPer10;
extern int32_t popGR_PillageMod;
extern int32_t popSocMob_MidToUpCoeff;
extern int32_t popSocMob_UpCityLvlMod;
extern int32_t popSocMob_UpHarborLvlMod;
extern int32_t popSocMob_UpCapCityCoeff;
// Population behaviour
extern int32_t PopBhvRubberBandThres;
extern int32_t PopBhv_ProdEnthusiast;
extern int32_t PopBhv_ProdContent;
extern int32_t PopBhv_ProdNormal;
extern int32_t PopBhv_ProdDemonstration;
extern int32_t PopBhv_ProdStrikeLight;
extern int32_t PopBhv_ProdStrikeSevere;
extern int32_t PopBhv_ProdRiotLight;
extern int32_t PopBhv_ProdRiotSevere;
extern int32_t PopBhv_ProdRevoltLight;
extern int32_t PopBhv_ProdRevoltSevere;
extern int32_t PopBhv_StockDestRiotLight;
extern int32_t PopBhv_StockDestRiotSevere;
extern int32_t PopBhv_StockDestRevoltLight;
extern int32_t PopBhv_StockDestRevoltSevere;
extern int32_t PopBhV_RevoldDiceSidesLight;
extern int32_t PopBhV_RevoldDiceSidesSev;
extern int32_t PopBhv_MilitModRevoltH_;
extern int32_t PopMartialLawAppliedHigh;
extern int32_t PopMartialLawAppliedMed;
extern int32_t PopMartialLawAppliedLow;
extern int32_t PopBhv_PolicePtForBhvMod;
// Production and loyalty
extern int32_t aseProdCoefLocked;
extern int32_t loyChangeByMartialLaw;

// ---- Settings that two keys share -----------------------------------------------------------
// The rule names are read after the plain names, so within one file they win.
extern int32_t& rulRandomGenerals;    // RandomGenerals
extern int32_t& rulForeignEntry;      // ForeignEntry
extern bool& rulCombi;                // RemoveDivHQ
extern int32_t& rulActivationLevel;   // ActivationLevel

// ---- Derived settings -------------------------------------------------------------------------
extern bool MusicDelayOn;      // MusicDelay is not 0
extern int32_t aiAutoTurnLeft;  // turns of automatic play still to run (copied from aiAutoTurn)

// ---- Numbered families ------------------------------------------------------------------------
// Population each city level needs, entries 1 .. stcCityMaxLevel (entry 0 stays 0); empty until
// the first CityPop key is met.
extern std::vector<int32_t> CityPop;
// One value per special order, SpecOrder0 .. SpecOrder34.
constexpr int32_t SpecOrderCount = 35;
extern std::vector<int32_t> SpecOrder;
// Population matrices: PopBehaviorMatrix0 .. 20 of 10 fields; PopNeedsGoodsMatrix0 .. 5 and
// PopContentTaxMatrix0 .. 5 of 18 fields, field 6 x g + c + 1 being entry [g][c].
extern int32_t PopBehaviorMatrix[21][10];
extern int32_t PopNeedsGoodsMatrix[6][3][6];
extern int32_t PopContentTaxMatrix[6][3][6];
// Rules-of-engagement lists 0 .. 7, one value per battle round; empty until set.
using TRoeLists = std::array<std::vector<int32_t>, 8>;
extern TRoeLists roeRetreatWill;
extern TRoeLists roeRetreatChance;
extern TRoeLists roeCombatCoeffOwn;
extern TRoeLists roeCombatCoeffOpp;

// ---- Display settings of the settings start-up --------------------------------------------------
extern int32_t ScreenWidth;    // requested screen size from "Display.opt" (desktop size when 0)
extern int32_t ScreenHeight;
extern int32_t WindowWidth;    // size of the main window
extern int32_t WindowHeight;
extern bool Windowed;
extern bool Borderless;
extern bool FullScreen;
extern bool Cursor;  // the program draws the cursor itself ("Cursor = Software")

// Opening and closing tags of the five weather sections of the terrain files (entries 0 .. 4).
extern std::string WeatherOpenTags[5];
extern std::string WeatherCloseTags[5];

// ---- The option table -------------------------------------------------------------------------
// How a value text becomes a setting.
enum TOptionKind : int32_t {
  okBool,      // true exactly for "1"
  okInt,       // safe conversion, 0 for anything that is no integer
  okIntDef,    // tolerant conversion, Fallback when no integer (MinInt: "not given")
  okColor,     // "r|g|b|a"
  okText,      // unchanged
  // Numbered families, each read as a whole where it stands in the table.
  okCityPop,
  okSpecOrder,
  okPopBehavior,
  okPopNeedsGoods,
  okPopContentTax,
  okRoeLists,  // roeRetreatWill, roeRetreatChance, roeCombatCoeffOwn, roeCombatCoeffOpp 0 .. 7
};

struct TOptionEntry {
  const char* Key;          // the key (for a family, its name)
  TOptionKind Kind;
  void* Target;             // the setting (nullptr for a family)
  const char* DefaultText;  // value text when the key is present but no line carries it
  int32_t Fallback;         // okIntDef only
  bool GameFile;            // a game rule stored in every game file
};

namespace USettings {
// The loader's table, in loading order.
const std::vector<TOptionEntry>& OptionTable();
// The entry of a key (any case); nullptr for no key of the table.
const TOptionEntry* FindOption(const std::string& Key);
// The game rules that every game file stores, one entry per setting, in table order.
std::vector<const TOptionEntry*> GameRuleEntries();
// A scalar setting as the text an option file or a game file holds ("1"/"0" for Booleans),
// and back by the conversion of its kind.
std::string OptionToText(const TOptionEntry& Entry);
void OptionFromText(const TOptionEntry& Entry, const std::string& Value);

// Reads every option file under Folder (recursively, in listing order); a later file overrides
// an earlier one key by key. Logs the count of values read.
void LoadSettings(const std::string& Folder);
// Puts every setting back to its built-in value (tests and a fresh start-up).
void ResetSettings();

// The step of program start that configures the program: random seed, log channels moved into
// the Logs folder, Logs folder emptied, option files, localized strings, display options and
// the weather section tags. Always true.
bool StartUp();
// The steps of StartUp that tests and callers may run alone.
// Points log channels 0 to 3 at "!Main log.txt", "!HostLog.txt", "!BattleLog.txt" and
// "!AILog.txt" in the Logs folder.
void MoveLogChannels();
// Deletes every file under the Logs folder (subfolders included; the folders stay). Nothing
// outside that folder is touched, and an empty or root Logs folder is refused.
void EmptyLogsFolder();
// Reads the screen, window and cursor keys of "Display.opt".
void LoadDisplayOptions(const std::string& FileName);
// Puts the weather section tags of the plain terrain files in place unless
// weaAdvancedTerrains is on.
void SetWeatherTags();

// The desktop and the display mode belong to the window layer. Without these hooks (headless
// runs, the background-hosting pass) the desktop counts as 0 x 0; only the main window installs
// them, before it calls StartUp. The display mode is never switched while BackgroundHosting is
// on or while GetDesktopSize finds no display.
struct TDisplayHooks {
  // Width and height of the desktop; false when there is no display.
  bool (*GetDesktopSize)(int32_t& Width, int32_t& Height) = nullptr;
  // Switches to Width x Height at Frequency (-1: current rate), colour depth unchanged,
  // not stored in the system's settings.
  bool (*SetDisplayMode)(int32_t Width, int32_t Height, int32_t Frequency) = nullptr;
};
extern TDisplayHooks DisplayHooks;
}  // namespace USettings
