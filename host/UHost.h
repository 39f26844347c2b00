// The turn host: resolves one turn of the loaded game. LoadAndPreHost reads the game to host
// and runs the pre-turn phases; MakeStep then runs one day per call; the call of the last day
// runs the end-of-turn phases and writes the new host and turn files with the backups.
//
// Every phase is a parameterless member returning a Boolean; the three tables of phases in
// UHost.cpp fix their order, labels and conditions. A phase whose rule is not built yet has no
// member in its table entry and succeeds at once.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/UProfiler.h"

class TFaction;
class TFactions;
class TScriptRunner;
class TStringList;
class TUnit;
class TTextWriter;
class TWorld;
enum class TOrdersFileState;

// The highest turn a hosted game reaches: a game file holds at most this number (the game
// file reader refuses a higher one), so the host ends the game there instead of wrapping.
constexpr int32_t MaxHostedTurn = 2147483646;

// Kinds of loaded game.
constexpr int32_t hdtScenario = 0;
constexpr int32_t hdtHostFile = 1;
constexpr int32_t hdtTurnFile = 2;

// What the host needs of the game it hosts: its world, its file and kind, the game file's
// writer and reader, and the faction facts the files are named by. The game simulation
// provides it for the running game.
class THostedGame {
public:
  virtual ~THostedGame() = default;
  virtual TWorld& World() = 0;
  virtual bool IsLoaded() const = 0;
  virtual int32_t GetDataType() const = 0;
  virtual void SetDataType(int32_t DataType) = 0;
  virtual std::string GetGameFileName() const = 0;
  virtual void SetGameFileName(const std::string& FileName) = 0;
  virtual bool IsOnlineGame() const = 0;
  // The whole game (Faction nil) or one faction's turn file, into W.
  virtual bool Serialize(TTextWriter& W, TFaction* Faction) = 0;
  // Reads a whole game file's text; false leaves the loaded world as it was.
  virtual bool UnSerialize(TStringList& List) = 0;
  // Empties the loaded game.
  virtual void Flush() = 0;
  // Rebuilds the region commons from the factions' views (Flags 16: full update).
  virtual void CalcRegionCommons(uint8_t Flags) = 0;
  // The faction's three-character file identifier.
  virtual std::string FileIDOf(const TFaction& Faction) const = 0;
  // The inactive flag of the faction's record.
  virtual bool IsInactive(const TFaction& Faction) const = 0;
  // The seed the game file stores (a new game's is drawn by the host).
  virtual void SetStoredSeed(int32_t Seed) = 0;
  // ---- the scenario's event script ----
  // The game's script engine (nil: the game runs no script).
  virtual TScriptRunner* GetScriptEngine() { return nullptr; }
  // The scenario name of the game file's header, and the path of the scenario file the game
  // was started from ('' when the game was not started from one in this run).
  virtual std::string GetScenarioName() const { return std::string(); }
  virtual std::string GetStartScenarioFile() const { return std::string(); }
  // The busy cursor shown around long work, and the one before it put back; nothing
  // without a window.
  virtual void PushBusyCursor() {}
  virtual void PopCursor() {}
};

class THost;
class TPathLinkWatch;

// The computer player as the host runs it: once per hosted turn, on the world just read from
// the host file. The program installs the maker; without one no faction is computed.
class THostAI {
public:
  virtual ~THostAI() = default;
  // True when every faction it processed succeeded.
  virtual bool Execute() = 0;
};
using THostAIMaker = std::unique_ptr<THostAI> (*)(THost& Host);
extern THostAIMaker MakeAIEngine;

// The battle engine as the host's battle phase sees it: the battle of one region for one day.
// The engine lives above the host; the program installs its maker.
class THostBattles {
public:
  virtual ~THostBattles() = default;
  // Fights the region's battle of the day; Factions receives the factions that took part,
  // each with its battle summary. False when the battle could not be fought.
  virtual bool CheckBattles(int32_t RegionUID, int32_t Day, std::vector<TFaction*>& Factions) = 0;
};
using THostBattlesMaker = std::unique_ptr<THostBattles> (*)(THost& Host);
extern THostBattlesMaker MakeBattleEngine;
class TGroup;
// The weight of target T in interceptor I's draw: at least 1, higher for a better match.
int32_t GetInterceptWeight(TGroup* I, TGroup* T);

// One row of a phase table: its name, the label the abort logs, the member that runs it
// (nil: its rule is not built yet, it succeeds at once) and the condition it runs under.
enum class THostPhaseCond { Always, NewTrench, DiplomacyAbove1 };
struct THostPhase {
  const char* Name;
  const char* AbortLabel;
  bool (THost::*Run)();
  THostPhaseCond Cond = THostPhaseCond::Always;
  const char* DebugLabel = nullptr;  // daily phases: the label while the phase runs
};

class THost {
public:
  explicit THost(THostedGame& Game);
  virtual ~THost();
  THost(const THost&) = delete;
  THost& operator=(const THost&) = delete;

  // ---- the stages ----
  bool LoadAndPreHost();
  bool ProcessTurn();
  bool PreHostProcess();
  // One day; the last day's call runs PostHostProcess.
  bool MakeStep();
  bool PostHostProcess();
  void AbortProcess(const std::string& Phase);

  // ---- the files (UHostFiles.cpp) ----
  // Writes the host file and every faction's turn file of the loaded game into Folder.
  bool GenerateTurnFiles(const std::string& Folder);
  // Writes the loaded scenario back over its own file.
  bool GenerateNewScen();

  static std::string GetScenarioFileName(const std::string& Name);
  static std::string GetHostFileName(const std::string& Name);
  static std::string GetTurnFileName(const std::string& Name, const std::string& FileID);
  static std::string GetOrdersFileName(const std::string& Name, const std::string& FileID);
  static std::string GetGameBaseName(const std::string& FileName);
  // The faction's file identifier in a turn or orders file name: what follows the last "~"
  // up to the extension; '' without "~".
  static std::string GetFactionIDOfFileName(const std::string& FileName);

  // The phase tables, in their fixed order.
  static const std::vector<THostPhase>& PreTurnPhases();
  static const std::vector<THostPhase>& DailyPhases();
  static const std::vector<THostPhase>& EndOfTurnPhases();

  // ---- state the phases share ----
  bool TurnFileMode = false;
  bool VerboseLog = false;
  bool Busy = false;
  int64_t LastRefreshTick = 0;
  int32_t HostedTurn = 0;
  bool Hosting = false;
  int32_t Day = 0;
  int32_t WriteFactionUID = -1;
  bool WritingHostFile = false;
  int32_t AIFactionsComputed = 0;
  THostedGame& Game;
  // The computer player (nil while the program installed no maker).
  std::unique_ptr<THostAI> AIEngine;

  // True once AbortProcess stopped the turn being hosted.
  bool Aborted = false;
  // True once the new files reached the game folder: from then on the turn is hosted.
  bool FilesCommitted = false;
  // The region UIDs of every faction's OMB income and OMB warfare lists, each once; filled
  // in PreHostProcess and never emptied.
  std::vector<int32_t> OMBRegions;

  // Whether GenerateTurnFiles writes a turn file for the faction: not for an inactive one,
  // nor, under "rulNoTurnFileForAI", for a computer faction of a game that is not online.
  bool GetsTurnFile(const TFaction& Faction) const;

  void SetBusy(bool Value) { Busy = Value; }

  // ---- the orders files (UHostOrders.cpp) ----
  // One request faction per world faction, read from its orders file (or, without orders of
  // this turn, from its own record); kept until the next turn's reading.
  std::unique_ptr<TFactions> RequestFactions;
  // The units the merge took out of their stacks; those not put back by CheckUnits belong to
  // no stack any more and are freed when the next merge begins.
  std::vector<std::unique_ptr<TUnit>> LimboUnits;
  // Reads every faction's orders file into its request faction.
  void ReadOrdersFiles();
  // The faction's orders file in the game folder.
  std::string OrdersFileOf(const TFaction& F) const;
  // Whether the merge would take the faction's orders file of the hosted turn: orders of this
  // turn, a record of this faction under its password; else Why says why not.
  bool AcceptsOrdersFile(const TFaction& F, std::string& Why);
  // The merge phases, in their table order.
  bool CheckStructures();
  bool CheckRegions();
  bool CheckGroups();
  bool CheckUnits();
  bool UpdatesBeforeGameLogic();

  // ---- the daily map phases (UHostMapPhases.cpp) ----
  // The factions' path-finder links, rebuilt each day from what changed.
  std::unique_ptr<TPathLinkWatch> LinkWatch;
  bool RebuildPathfindersNodes();
  bool BuildStructures();
  bool CheckTimeUsingSpecOrders();
  bool MoveGroups();
  bool ChangeControl();
  bool ChangeStrucOwner();
  bool CheckPillagers();
  bool CheckFleets();
  bool CheckSpecOrdersByStep();

  // ---- the population phases (UHostPopulation.cpp) ----
  // They work only in the full social mode ("rulSocialMode" above 1) and on the turns whose
  // place in the year is a multiple of "stcPopDynamicFreq" (0: never).
  bool CheckCityDynamic();
  bool CheckPopulationDynamic();
  bool CheckPopMilitantism();
  bool CheckPopContentment();
  bool CheckPopContentmentEffects();
  bool CheckPopEducation();
  bool CheckPopEthnicsAndReligions();
  // ---- supply and attrition (UHostSupply.cpp, UHostAttrition.cpp) ----
  bool RenewSimpleSupply();
  bool CheckSupplyProduction();
  // NextTurn (the world's turn + 1) is not read.
  bool MakeSupplyDistribution(int32_t NextTurn);
  bool MakeSupplyDistributionOfNextTurn();
  bool CheckAdvResupplyUnits();
  bool CheckUnitsSupply();
  bool CheckHarshnessDamage();
  bool SimpleRecoverHits();
  bool AdvancedRecoverHits();
  bool ApplyHardenedAttrition();
  // ---- the pre-turn military and income phases, and the unfixation at the end of the turn
  // (UHostMilitary.cpp, UHostSiege.cpp, UHostIncome.cpp, UHostCommand.cpp) ----
  bool CheckLeaderPromotion();
  bool CheckSpecOrders();
  bool CheckActivation();
  bool CheckSiege();
  bool CheckExternalAssetsGeneration();
  bool CheckIntrinsicProduction();
  bool CheckAutoGarrisons();
  bool GetUnitsFromAllies();
  bool GrantGHQStackBonus();
  bool PayPoliticalCost();
  bool CheckUnFixation();
  // ---- training and model upgrades of the stationary stacks (UHostTraining.cpp) ----
  bool CheckTrainingAndUpgrades();
  void TrainAndUpgrade(TFaction& F, TGroup& G);
  // ---- the battles and the bombardment of the day (UHostBattles.cpp) ----
  // Made on the first battle day from MakeBattleEngine; nil while none is installed (no
  // battle is then fought).
  std::unique_ptr<THostBattles> BattleEngine;
  // The factions of the last region's battle, as the battle engine handed them back.
  std::vector<TFaction*> BattleFactions;
  bool CheckBombardment();
  bool CheckBattle();
  bool CheckAutoIntercept();
  bool RestoreAutoIntercept();
  // The fleets that intercepted today and the regions they came from; RestoreAutoIntercept
  // sends them back and empties the list.
  struct TInterceptOrigin {
    int32_t GroupUID = -1, Origin = -1;
  };
  std::vector<TInterceptOrigin> FInterceptOrigins;

  // ---- the replays of the turn (UHostReplays.cpp) ----
  // One replay per faction played by a person, with its shot before the first day.
  void StartReplays();
  // Every replay's shot of the day, then the day's battle lists emptied.
  void TakeReplayShots();
  // Saves every replay as "Replay_<file identifier>.rpl" in Folder and frees them.
  void SaveReplays(const std::string& Folder);

  // ---- research at the end of the turn (UHostResearch.cpp) ----
  bool CheckResearch();

  // ---- national points, leaders, history, events, activations and the end-of-turn resets
  // (UHostResets.cpp, UHostLeaders.cpp, UHostEvents.cpp) ----
  bool CheckEngagementPtsGain();
  bool CheckDiplomatsGain();
  bool CheckSeniority();
  bool CheckMortality();
  bool DoFactionHistory();
  bool CheckEvents();
  bool CalcGroupsActivations();
  bool GroupsResets();
  // The per-frame export's step of the hosting: one day, but none while the host is busy
  // (host code is redrawing the screen itself); true when nothing was stepped.
  bool StepFromExport() { return Busy ? true : MakeStep(); }

  // ---- the crisis and diplomacy phases of the end of the turn (UHostDiplomacy.cpp) ----
  bool CheckCrisis();
  bool CheckDiplomacy();

  // ---- the game actors: the purchases before the first day, the generic options after the
  // turn (UHostActors.cpp, UHostReinforcements.cpp) ----
  bool CheckGameActorsTransaction();
  bool ResetGenericOptionsTransaction();

  // ---- phases that only succeed ----
  bool CheckReplacements();
  bool CheckAutoRaise();
  // The driver's step between CheckMortality and CheckEvents: the world's next turn (false,
  // the turn not hosted, when the turn number cannot be raised any more).
  bool NextTurn();
  // The driver's step after CalcGroupsActivations: the regions' pending loyalty applied.
  bool CommitLoyalty();

  // ---- regional normalization, loyalty effects and victory (UHostNormalize.cpp,
  // UHostVictory.cpp) ----
  bool NormalizeRegionalData();
  bool CheckLoyaltyEffects();
  bool CheckVictory();

  // ---- upkeep: daily cohesion, entrenchment, yearly dismissal, next weather (UHostUpkeep.cpp) ----
  bool UpdateDailyCohesion();
  bool UpdateEntrenchments();
  bool CheckAutoDismiss();
  bool CalcWeatherPatterns();
  // ---- OMB warfare and income, structure productions, trade, markets, fees and taxes
  // (UHostEconomy.cpp) ----
  bool CheckOMBWarfare();
  bool CheckOMBIncome();
  bool CheckStructureProductions();
  bool CheckResourcesTransactions();
  bool CheckNational_Colonial_Markets();
  bool CheckTransportFees();
  bool CheckOthersTaxes();

protected:
  // Runs one phase of a table (its member, or nothing while it is not built); tests may
  // watch or stop a phase here.
  virtual bool RunPhase(const THostPhase& Phase);

private:
  std::string FDebugLabel = "None";
  int32_t FLastReadLines = 0;
  // Hands the hosting state to the world, where the faction record writer reads it.
  void Publish();
  // Makes the faction of that UID the current one again, played by a person.
  void RestorePlayer(int32_t PlayerUID);
  bool ConditionHolds(THostPhaseCond Cond) const;
  // Reads the faction's orders file into R, a new request faction of Requests; the state says
  // whether it holds orders the merge takes (Why says why not).
  TOrdersFileState ReadOrdersFile(const TFaction& F, TFactions& Requests, std::unique_ptr<TFaction>& R,
                                  std::string& Why);
  // CheckUnits' work on the world (UHostOrders.cpp).
  void MergeUnits(TWorld& W);
  // Rotates the backups and writes the new files into the stage of the game folder, reads
  // the current faction's new turn file back from there (TurnFile: its name, '' when the
  // faction gets none), then swaps the stage into the game folder; false, the folder as it
  // was, when any step failed.
  bool WriteNewGameFiles(const std::string& Folder, std::string& TurnFile);
  // Reads a game file (zipped or not) into the world; false when it cannot be read whole.
  bool ReadGameFile(const std::string& FileName);
};

// Writes one line to the host log (channel 1).
void HostLog(const TLogValues& Values, int32_t Severity = 0, bool ForceFlush = false);
