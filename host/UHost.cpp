/*
 * Hosts one turn by driving tables of phases over the hosted game. LoadAndPreHost loads the world
 * and runs the pre-turn table; each MakeStep then plays one day of the daily table, and the call
 * that reaches DaysPerTurn also runs the end-of-turn table, writes the results and stops hosting.
 * A phase is a bool member of THost, and false from it ends the turn through AbortProcess. Hosting
 * and Day carry the progress from call to call, and Publish copies them into the world's Host
 * record, so a change to either needs a Publish after it.
 */
#include "host/UHost.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

#include "core/UGlobProcCalendar.h"
#include "core/ULocalize.h"
#include "core/USettings.h"
#include "host/UHostFiles.h"
#include "factions/UFaction.h"
#include "factions/UPathLinkWatch.h"
#include "platform/UFileSystem.h"
#include "platform/UStringList.h"
#include "regions/URegionCommon.h"
#include "regions/UWorld.h"

namespace {

// Host log channel.
constexpr int32_t HostChannel = 1;
// Profiler timer of the whole computer players' pass.
constexpr int32_t AITimerSlot = 11;

// A row whose member is nil belongs to a rule not built yet: the driver passes it at once.
// Rows without an abort label are the driver's own steps between two phases.
const std::vector<THostPhase> PreTurn = {
    {"CheckStructures", "PreHostProcess: CheckStructures", &THost::CheckStructures},
    {"CheckRegions", "PreHostProcess: CheckRegions", &THost::CheckRegions},
    {"CheckGroups", "PreHostProcess: CheckGroups", &THost::CheckGroups},
    {"CheckUnits", "PreHostProcess: CheckUnits", &THost::CheckUnits},
    {"UpdatesBeforeGameLogic", "PreHostProcess: UpdatesBeforeGameLogic", &THost::UpdatesBeforeGameLogic},
    {"CheckTrainingAndUpgrades", "PreHostProcess: CheckTraining", &THost::CheckTrainingAndUpgrades},
    {"CheckLeaderPromotion", "PreHostProcess: CheckLeaderPromotion", &THost::CheckLeaderPromotion},
    {"CheckSpecOrders", "PreHostProcess: CheckSpecOrders", &THost::CheckSpecOrders},
    {"CheckActivation", "PreHostProcess: CheckActivation", &THost::CheckActivation},
    {"CheckSiege", "PreHostProcess: CheckSiege", &THost::CheckSiege},
    {"CheckCityDynamic", "PreHostProcess: CheckCityDynamic", &THost::CheckCityDynamic},
    {"CheckPopulationDynamic", "PreHostProcess: CheckPopulationDynamic", &THost::CheckPopulationDynamic},
    {"CheckPopMilitantism", "PreHostProcess: CheckPopMilitantism", &THost::CheckPopMilitantism},
    {"CheckPopContentment", "PreHostProcess: CheckPopContentment", &THost::CheckPopContentment},
    {"CheckPopContentmentEffects", "PreHostProcess: CheckPopContentmentEffects", &THost::CheckPopContentmentEffects},
    {"CheckPopEducation", "PreHostProcess: CheckPopEducation", &THost::CheckPopEducation},
    {"CheckPopEthnicsAndReligions", "PreHostProcess: CheckPopEthnicsAndReligions", &THost::CheckPopEthnicsAndReligions},
    {"CheckExternalAssetsGeneration", "PreHostProcess: CheckIncomes", &THost::CheckExternalAssetsGeneration},
    {"CheckIntrinsicProduction", "PreHostProcess: CheckIncomes", &THost::CheckIntrinsicProduction},
    // (the window shows a tip and redraws here)
    {"RenewSimpleSupply", "PreHostProcess: RenewSimpleSupply", &THost::RenewSimpleSupply},
    {"CheckSupplyProduction", "PreHostProcess: CheckAdvSupplyProduction", &THost::CheckSupplyProduction},
    {"MakeSupplyDistribution", "PreHostProcess: MakeAdvSupplyDistribution", &THost::MakeSupplyDistributionOfNextTurn},
    {"CheckAdvResupplyUnits", "PreHostProcess: CheckAdvResupplyUnits", &THost::CheckAdvResupplyUnits},
    {"CheckGameActorsTransaction", "PostHostProcess: CheckGameActorsTransaction", &THost::CheckGameActorsTransaction},
    {"CheckUnitsSupply", "PreHostProcess: CheckUnitsSupply", &THost::CheckUnitsSupply},
    {"CheckHarshnessDamage", "PreHostProcess: CheckHarshnessDamage", &THost::CheckHarshnessDamage},
    {"SimpleRecoverHits", "PreHostProcess: Simple RecoverHits", &THost::SimpleRecoverHits},
    {"AdvancedRecoverHits", "PreHostProcess: Advanced RecoverHits", &THost::AdvancedRecoverHits},
    {"ApplyHardenedAttrition", "PreHostProcess: Apply Hardened Attrition", &THost::ApplyHardenedAttrition},
    {"CheckReplacements", "PreHostProcess: CheckReplacements", &THost::CheckReplacements},
    {"CheckAutoGarrisons", "PreHostProcess: CheckAutoGarrisons", &THost::CheckAutoGarrisons},
    {"GetUnitsFromAllies", "PreHostProcess: GetUnitsFromAllies", &THost::GetUnitsFromAllies},
    {"GrantGHQStackBonus", "PreHostProcess: GrantGHQStackBonus", &THost::GrantGHQStackBonus},
    {"PayPoliticalCost", "PreHostProcess: PayPoliticalCost", &THost::PayPoliticalCost},
    {"CheckOMBIncome", "PreHostProcess: CheckOMBIncome", &THost::CheckOMBIncome},
    {"CheckStructureProductions", "PreHostProcess: CheckStructureUpkeepAndProductions", &THost::CheckStructureProductions},
    {"CheckResourcesTransactions", "PreHostProcess: CheckResourcesTransactions", &THost::CheckResourcesTransactions},
    {"CheckNational_Colonial_Markets", "PreHostProcess: CheckNational_Colonial_Markets", &THost::CheckNational_Colonial_Markets},
    {"CheckTransportFees", "PreHostProcess: CheckTransportFees", &THost::CheckTransportFees},
    {"CheckOthersTaxes", "PreHostProcess: CheckOthersTaxes", &THost::CheckOthersTaxes},
    {"CheckEngagementPtsGain", "PreHostProcess: CheckEngagementPtsGain", &THost::CheckEngagementPtsGain},
};

// MakeStep runs these rows in this order once a day. The abort labels end in a space because the
// day is appended: a failure of MoveGroups on day 3 is reported as "MakeStep:MoveGroups 3". Each
// row here needs an abort label, since MakeStep builds a string from it. The last column is the
// name an exception report gives as the DebugStep.
const std::vector<THostPhase> Daily = {
    {"RebuildPathfindersNodes", "MakeStep:RebuildPathfindersNodes ", &THost::RebuildPathfindersNodes, THostPhaseCond::Always,
     "RebuildPathfindersNodes"},
    {"BuildStructures", "MakeStep:BuildStructures ", &THost::BuildStructures, THostPhaseCond::Always, "BuildStructures"},
    {"CheckTimeUsingSpecOrders", "MakeStep:CheckTimeUsingSpecOrders ", &THost::CheckTimeUsingSpecOrders, THostPhaseCond::Always,
     "CheckTimeUsingSpecOrders"},
    {"MoveGroups", "MakeStep:MoveGroups ", &THost::MoveGroups, THostPhaseCond::Always, "MoveGroups"},
    {"CheckBombardment", "MakeStep:CheckBombardment ", &THost::CheckBombardment, THostPhaseCond::Always, "CheckBombardment"},
    {"CheckBattle", "MakeStep:CheckBattle ", &THost::CheckBattle, THostPhaseCond::Always, "CheckBattles"},
    {"CheckOMBWarfare", "MakeStep:CheckOMBWarfare ", &THost::CheckOMBWarfare, THostPhaseCond::Always, "CheckOMBWarfare"},
    {"ChangeControl", "MakeStep:ChangeControl ", &THost::ChangeControl, THostPhaseCond::Always, "CheckControl"},
    {"ChangeStrucOwner", "MakeStep:ChangeStrucOwner ", &THost::ChangeStrucOwner, THostPhaseCond::Always, "ChangeStrucOwner"},
    {"CheckPillagers", "MakeStep:CheckPillagers ", &THost::CheckPillagers, THostPhaseCond::Always, "CheckPillagers"},
    {"CheckFleets", "MakeStep:CheckFleets ", &THost::CheckFleets, THostPhaseCond::Always, "CheckFleets"},
    {"UpdateDailyCohesion", "MakeStep:UpdateDailyCohesion ", &THost::UpdateDailyCohesion, THostPhaseCond::Always,
     "UpdateDailyCohesion"},
    {"CheckSpecOrdersByStep", "MakeStep:CheckSpecOrdersByStep ", &THost::CheckSpecOrdersByStep, THostPhaseCond::Always,
     "CheckSpecOrdersByStep"},
};

// PostHostProcess runs these rows once, after the last day. NextTurn divides them: the rows above
// it work with the number of the turn being hosted, those below with the new one, so moving a row
// across it changes the turn it sees. A row with a null label makes no report of its own; the
// failure is then reported by MakeStep alone.
const std::vector<THostPhase> EndOfTurn = {
    {"UpdateEntrenchments", "PostHostProcess : UpdateEntrenchments ", &THost::UpdateEntrenchments, THostPhaseCond::NewTrench},
    {"CheckUnFixation", "PostHostProcess: CheckUnFixation", &THost::CheckUnFixation},
    {"CheckAutoDismiss", "PostHostProcess: CheckAutoDismiss", &THost::CheckAutoDismiss},
    {"CheckAutoRaise", "PostHostProcess: CheckAutoRaise", &THost::CheckAutoRaise},
    {"CalcGroupsActivations", "PostHostProcess: CalcGroupsActivations", &THost::CalcGroupsActivations},
    // (the martial-law change of the region commons, TRegionCmns.ChangeByMartialLaw, comes
    // first here once its rule is built)
    {"CommitLoyalty", nullptr, &THost::CommitLoyalty},
    {"CheckSeniority", "PostHostProcess: CheckSeniority", &THost::CheckSeniority},
    {"DoFactionHistory", "PostHostProcess: DoFactionHistory", &THost::DoFactionHistory},
    {"CheckMortality", "PostHostProcess: CheckMortality", &THost::CheckMortality},
    {"NextTurn", nullptr, &THost::NextTurn},
    {"CheckEvents", "PostHostProcess: CheckEvents", &THost::CheckEvents},
    {"CheckResearch", "PostHostProcess: CheckResearch", &THost::CheckResearch},
    {"CheckCrisis", "PostHostProcess: CheckCrisis", &THost::CheckCrisis, THostPhaseCond::DiplomacyAbove1},
    {"CheckDiplomacy", "PostHostProcess: CheckDiplomacy", &THost::CheckDiplomacy, THostPhaseCond::DiplomacyAbove1},
    {"CheckDiplomatsGain", "PostHostProcess: CheckDiplomatsGain", &THost::CheckDiplomatsGain},
    {"ResetGenericOptionsTransaction", "PostHostProcess: ResetGenericOptionsTransaction",
     &THost::ResetGenericOptionsTransaction},
    {"CheckVictory", "PostHostProcess: CheckVictory", &THost::CheckVictory},
    {"CalcWeatherPatterns", "PostHostProcess: CalcWeatherPatterns", &THost::CalcWeatherPatterns},
    {"NormalizeRegionalData", "PostHostProcess: NormalizeRegionalData", &THost::NormalizeRegionalData},
    {"CheckLoyaltyEffects", "PostHostProcess: CheckLoyaltyEffects", &THost::CheckLoyaltyEffects},
    {"ChangeStrucOwner", "MakeStep:ChangeStrucOwner - PostProcess", &THost::ChangeStrucOwner},
    {"CheckFleets", "MakeStep:CheckFleets - PostProcess", &THost::CheckFleets},
    {"GroupsResets", "PostHostProcess: ResetGameObjects", &THost::GroupsResets},
};

// Cuts at the last slash of either kind: "Games\A.hst" gives "Games", and a bare "A.hst" gives an
// empty string. ProcessTurn then uses the host file's name without a folder, while PostHostProcess
// refuses to write new game files.
std::string Folder(const std::string& FileName) {
  const size_t At = FileName.find_last_of("\\/");
  return At == std::string::npos ? std::string() : FileName.substr(0, At);
}

}  // namespace

void HostLog(const TLogValues& Values, int32_t Severity, bool ForceFlush) {
  Log(Values, Severity, false, ForceFlush, HostChannel);
}

// The rows come back unfiltered, so a caller that walks a table itself has to test each row's
// condition as the drivers below do.
const std::vector<THostPhase>& THost::PreTurnPhases() { return PreTurn; }
const std::vector<THostPhase>& THost::DailyPhases() { return Daily; }
const std::vector<THostPhase>& THost::EndOfTurnPhases() { return EndOfTurn; }

// Read once, in the THost constructor, so it must be set before a host is built. While it is null
// a new host gets no engine from it, and ProcessTurn passes over the computer players' pass when
// there is none.
THostAIMaker MakeAIEngine = nullptr;

// AGame's World() is called here already, so the game must be fully built before its host.
// VerboseLog takes the value FullDebug has at this moment; a later change of FullDebug does not
// reach it.
THost::THost(THostedGame& AGame)
    : VerboseLog(FullDebug), Game(AGame), RequestFactions(std::make_unique<TFactions>(&AGame.World())) {
  // All members are initialised by now, which is why the engine is made in the body: the maker
  // receives this host.
  if (MakeAIEngine) AIEngine = MakeAIEngine(*this);
}

THost::~THost() = default;

// The world's copy is not kept up to date by itself. Whoever changes Hosting, Day, WritingHostFile
// or WriteFactionUID must call this afterwards, or code that reads the state from the world goes
// on with the old values.
void THost::Publish() {
  THostState& S = Game.World().Host;
  S.Resolving = Hosting;
  S.Day = Day;
  S.FullWrite = WritingHostFile;
  S.WritingFactionUID = WriteFactionUID;
}

// The rules are read at each call, not when the tables are built, so a row follows the options in
// force when its turn comes. A condition that fails makes the driver skip the row, which does not
// count as a failure.
bool THost::ConditionHolds(THostPhaseCond Cond) const {
  switch (Cond) {
    case THostPhaseCond::NewTrench:
      return rulNewTrench;
    case THostPhaseCond::DiplomacyAbove1:
      return rulDiplomacyMode > 1;
    case THostPhaseCond::Always:
      break;
  }
  return true;
}

bool THost::RunPhase(const THostPhase& Phase) { return Phase.Run ? (this->*Phase.Run)() : true; }

bool THost::CheckReplacements() { return true; }

bool THost::CheckAutoRaise() { return true; }

bool THost::NextTurn() {
  // Everything after this sees the new turn: events, research, diplomacy, victory, weather.
  // The game ends at the last turn a game file may hold: the number never wraps.
  TWorld& W = Game.World();
  // At the limit the phase fails. Its row stands before the writing of the game files, so the turn
  // is aborted with no new files made.
  if (W.TurnNumber >= MaxHostedTurn) {
    Log({"THost.NextTurn", "The turn number cannot be raised any more:", W.TurnNumber}, sevError);
    return false;
  }
  ++W.TurnNumber;
  // One-turn modifiers last for the turn that set them.
  if (W.Factions)
    for (int32_t I = 0; I < W.Factions->Count(); ++I) W.Factions->Get(I)->ResetOneTurnMods();
  return true;
}

// Closes what InitPendingLoyalty opened in PreHostProcess. It runs before NextTurn, so the turn's
// loyalty changes are settled under the old turn number. A world without region commons has
// nothing to commit and passes.
bool THost::CommitLoyalty() {
  if (TRegionCmns* Cmns = Game.World().RegionCmns.get()) Cmns->CommitLoyalty();
  return true;
}

// With Hosting off, later MakeStep calls return at once; Aborted stays set until the next
// LoadAndPreHost. The state is published before Flush, so whatever Flush reaches finds the world
// no longer resolving.
void THost::AbortProcess(const std::string& Phase) {
  Hosting = false;
  Aborted = true;
  Publish();
  Game.Flush();
  Log({"THost.AbortProcess", "Hosting aborted while performing", Phase}, sevError);
}

// True does not by itself mean that a turn is waiting to be played: after the pass that only
// computes the computer's orders it is also true, but with Hosting off. In the normal case Hosting
// is on and Day is 0, ready for the first MakeStep. False means that AbortProcess has already run.
bool THost::LoadAndPreHost() {
  Aborted = false;
  FilesCommitted = false;
  if (!ProcessTurn()) {
    AbortProcess("LoadHostFile");
    return false;
  }
  if (FullDebug && aiFlushOnCalc && AIFactionsComputed > 0) {
    // Only the computer's orders files were wanted: they stay on disk, nothing is hosted.
    Hosting = false;
    Publish();
    Game.Flush();
    Log({"THost.LoadAndPreHost", "AI computing finished"}, sevReport);
    return true;
  }
  // The failed phase has already reported itself under its own label, so the log holds two abort
  // lines, the more exact one first.
  if (!PreHostProcess()) {
    AbortProcess("PreHostProcess");
    return false;
  }
  return true;
}

// FLastReadLines changes only after a complete read. It counts the lines of the file's text, which
// ProcessTurn logs as the number of entries.
bool THost::ReadGameFile(const std::string& FileName) {
  TStringList Lines;
  if (!ReadGameText(FileName, Lines)) {
    Log({"THost.ReadGameFile", "Game file could not be read:", FileName}, sevError);
    return false;
  }
  if (!Game.UnSerialize(Lines)) {
    Log({"THost.ReadGameFile", "Game file could not be read whole:", FileName}, sevError);
    return false;
  }
  FLastReadLines = Lines.Count();
  return true;
}

// Brings the world to the state the phases start from. A loaded turn file is exchanged for the
// host file in the same folder, the computer players' engine runs on that world, and the host file
// is then read a second time if their orders are to come from files. The caller must answer false
// with AbortProcess, because Hosting is switched on before anything is loaded.
bool THost::ProcessTurn() {
  if (!Game.IsLoaded()) {
    Log({"THost.ProcessTurn", "GameSim has yet to be loaded."}, sevError);
    return false;
  }
  try {
    Hosting = true;
    // PostHostProcess chooses by this between WriteNewGameFiles and GenerateNewScen. A host file
    // keeps it true, so only a scenario takes the second way.
    TurnFileMode = true;
    Publish();
    if (Game.GetDataType() != hdtTurnFile) {
      // A scenario or a host file: the loaded world itself is hosted; a scenario is written
      // back over its own file at the end instead of new game files.
      const std::string NotATurn = LocalText("strNotATurn");
      Log({"THost.ProcessTurn", NotATurn.empty() ? std::string("The loaded game is no turn file") : NotATurn,
           "- its world is hosted as it is"},
          sevReport);
      if (Game.GetDataType() == hdtScenario) TurnFileMode = false;
      // This way there is no computer players' pass, no reading of a file and no change of the
      // current faction.
      return true;
    }
    const std::string GameFile = Game.GetGameFileName();
    std::string HostFile = GetHostFileName(GetGameBaseName(GameFile));
    const std::string Dir = Folder(GameFile);
    if (!Dir.empty()) HostFile = Dir + "\\" + HostFile;
    Game.SetGameFileName(HostFile);
    if (!Plat::FileExists(HostFile)) {
      Log({"THost.ProcessTurn", "Host file does not exist:", HostFile}, sevError);
      return false;
    }
    Game.SetDataType(hdtHostFile);
    TWorld& W = Game.World();
    // Kept as a number and not as a pointer, because the world is read anew below and the faction
    // has to be looked up again in the new list. -1 stands for no current faction, and
    // RestorePlayer then does nothing.
    const int32_t PlayerUID = W.CurrentFaction ? W.CurrentFaction->UID : -1;
    // A host file that cannot be read whole is never hosted: a half-read world would be
    // written out as the next turn.
    if (!ReadGameFile(HostFile)) return false;
    // Needed before the engine runs, so that it finds the player's faction at AILevel 0, and once
    // more at the end, since a second read of the host file brings back the values stored there.
    RestorePlayer(PlayerUID);
    // Cleared ahead of the pass; LoadAndPreHost takes a count above 0 as the sign that computer
    // factions were computed.
    AIFactionsComputed = 0;
    HostLog({"Host: Starting AIs."});
    StartTimer(AITimerSlot);
    // A failed computer faction is reported; the turn is hosted all the same.
    if (AIEngine && !AIEngine->Execute())
      Log({"THost.LoadHostFile", "One or more error while generating AI files. Check the logs"}, sevError);
    // The timer's value is divided by 1000 and rounded to a whole number. In the default rounding
    // mode a half goes to the even neighbour: 2500 is logged as 2 ms and 3500 as 4 ms.
    HostLog({"Host: AI files done.", static_cast<int64_t>(std::nearbyint(static_cast<double>(StopTimer(AITimerSlot, "", false)) / 1000.0)),
             "ms"});
    // Reading again drops whatever the engine changed in memory. Under rulNoOrderFileForAI the
    // read is left out, and the world stays as the engine left it.
    if (AIActivated && !rulNoOrderFileForAI) {
      // The computer's orders reach the world only through their orders files.
      if (!ReadGameFile(HostFile)) return false;
    }
    Log({"THost.ProcessTurn", "Host file loaded, # of entries:", FLastReadLines}, sevReport);
    Log({"THost.ProcessTurn", "Starting hosting of turn", Game.World().TurnNumber, "-",
         GetTurnDateText(Game.World().TurnNumber, false)},
        sevReport);
    RestorePlayer(PlayerUID);
    return true;
  } catch (const std::exception& E) {
    Log({"THost.LoadHostFile", "Exception caught:", E.what()}, sevError);
    return false;
  }
}

// A negative UID, a world without factions or a UID the new list does not hold leaves the world
// just as it was read.
void THost::RestorePlayer(int32_t PlayerUID) {
  TWorld& W = Game.World();
  if (PlayerUID < 0 || !W.Factions) return;
  TFaction* F = W.Factions->GetFactionByUID(PlayerUID, false);
  if (!F) return;
  W.CurrentFaction = F;
  F->AILevel = 0;
}

bool THost::PreHostProcess() {
  FlushChannel(0);
  TWorld& W = Game.World();
  // Kept apart because NextTurn raises the world's number before the files are written: when turn
  // 5 is hosted, TurnNumber is 6 by then and HostedTurn still 5.
  HostedTurn = W.TurnNumber;
  // The orders are read before the region commons are calculated and before the first phase, so
  // both work from the world with the orders in it.
  ReadOrdersFiles();
  Game.CalcRegionCommons(16);
  // -1 marks the time before the first day: MakeStep does no work while it stands, and the phases
  // below can see it in the published state. It becomes 0 only after the whole table has passed.
  Day = -1;
  Publish();
  TRegionCmns* Cmns = W.RegionCmns.get();
  if (Cmns) Cmns->ClearTurnFlag();
  // (4: the window's redraw and the players' messages and map offsets come with the window)
  // The loyalty cache: every region's current loyalty is where this turn's changes start.
  if (Cmns) Cmns->InitPendingLoyalty();
  if (W.Factions)
    for (int32_t I = 0; I < W.Factions->Count(); ++I) {
      const TFaction* F = W.Factions->Get(I);
      // Only the keys count here, not the values stored with them. Each region is added once, in
      // the order it is first met: a faction with 12 and 40 followed by one with 40 and 7 adds 12,
      // 40, 7.
      for (const TDoubleList* L : {&F->NavalPlanList, &F->WatchedSeaRegions})
        for (int32_t K = 0; K < L->Keys.Count(); ++K) {
          const int32_t UID = L->Keys.GetInt(K);
          if (std::find(OMBRegions.begin(), OMBRegions.end(), UID) == OMBRegions.end()) OMBRegions.push_back(UID);
        }
    }
  // Both returns below switch this off again; a new way out of the loop has to do the same.
  SetBusy(true);
  for (const THostPhase& P : PreTurn) {
    if (!ConditionHolds(P.Cond)) continue;
    if (!RunPhase(P)) {
      if (P.AbortLabel) AbortProcess(P.AbortLabel);
      SetBusy(false);
      return false;
    }
  }
  // Combined units give back the units merged into them.
  if (W.Factions)
    for (int32_t I = 0; I < W.Factions->Count(); ++I) W.Factions->Get(I)->UncombineAll();
  // Started after the phases and the uncombining, so the replays begin with the world as the first
  // day finds it. TakeReplayShots then adds to them day by day.
  StartReplays();
  SetBusy(false);
  Day = 0;
  Publish();
  return true;
}

// Plays one day per call. With DaysPerTurn at 15, say, the calls raise Day from 1 to 15, and the
// fifteenth goes on into PostHostProcess. True is also the answer when nothing is being hosted or
// the pre-turn phases have not finished, so a caller that loops has to watch Hosting for the end
// of the turn.
bool THost::MakeStep() {
  FDebugLabel = "None";
  if (!Hosting || Day == -1) return true;
  try {
    if (Day < DaysPerTurn) ++Day;
    Publish();
    FDebugLabel = "Init";
    HostLog({""}, 0, true);
    HostLog({"Starting MakeStep, day", Day});
    for (const THostPhase& P : Daily) {
      // Set before the phase runs, so that the exception report below can name it; a row without a
      // debug label is named by its first column.
      FDebugLabel = P.DebugLabel ? P.DebugLabel : P.Name;
      if (!ConditionHolds(P.Cond)) continue;
      if (!RunPhase(P)) {
        AbortProcess(std::string(P.AbortLabel) + std::to_string(Day));
        return false;
      }
    }
    HostLog({""}, 0, true);
    // Taken once the day's phases are through and before PostHostProcess, so the last day's shot
    // shows the world before the end-of-turn phases change it.
    TakeReplayShots();
    FDebugLabel = "MakeStep - PostHostProcess";
    bool Ok = true;
    if (Day >= DaysPerTurn) {
      if (!PostHostProcess()) {
        AbortProcess("MakeStep:PostHostProcess " + std::to_string(Day));
        Ok = false;
      }
      // Done after a failure as well as a success: the host goes back to rest and Ok alone carries
      // the outcome to the caller.
      Hosting = false;
      Day = 0;
      Publish();
      HostLog({"Finished hosting"}, 0, true);
    }
    return Ok;
  } catch (const std::exception& E) {
    Log({"THost.MakeStep", "Exception caught:", E.what(), "DebugStep:", FDebugLabel}, sevError);
    return true;
  }
}

bool THost::PostHostProcess() {
  HostLog({""});
  HostLog({"Starting PostHostProcess"});
  // Serves only the exception report: 10 while the phases run, 150 at the folder check, 152 while
  // the files are written, 156 once they are in, and 200 for the final calculation and the
  // replays.
  int32_t Step = 10;
  // The catch returns this too. It turns true as soon as the new files are in place, so an
  // exception in a later step, such as the saving of the replays, does not turn a written turn
  // into a failed one.
  bool Result = false;
  try {
    for (const THostPhase& P : EndOfTurn) {
      if (!ConditionHolds(P.Cond)) continue;
      if (!RunPhase(P)) {
        if (P.AbortLabel) AbortProcess(P.AbortLabel);
        return false;
      }
    }
    Step = 150;
    if (TurnFileMode) {
      const std::string Dir = Folder(Game.GetGameFileName());
      // By now the phases have already changed the world in memory; stopping here only keeps new
      // game files from being written.
      if (Dir.empty() || !Plat::FolderExists(Dir)) {
        Log({"THost.PostHostProcess", "Game directory doesn't exists", Dir}, sevCritical);
        return false;
      }
      // The backups, the host file and the turn files reach the game folder together or not
      // at all, after every check that can fail the turn (the player's new turn file read
      // back from the staged files among them); a failure leaves it as it was and the turn is
      // not hosted. Once they are in, the turn is hosted.
      std::string TurnFile;
      Step = 152;
      if (!WriteNewGameFiles(Dir, TurnFile)) return false;
      Result = true;
      Step = 156;
      if (!TurnFile.empty()) {
        // Points the game at the player's new turn file, so that the next ProcessTurn takes the
        // turn-file way and looks for the host file in this same folder.
        Game.SetGameFileName(Dir + "\\" + TurnFile);
        Game.SetDataType(hdtTurnFile);
      } else {
        // No turn file for the current faction (none, inactive, or a computer faction under
        // "rulNoTurnFileForAI"): the world stays the hosted one, as the new host file holds it.
        const TFaction* Player = Game.World().CurrentFaction;
        // The game's name and type are not changed here. While the type is not that of a turn
        // file, the next ProcessTurn hosts this world directly, without reading a host file.
        HostLog({"THost.PostHostProcess", "No turn file for the current faction", Player ? Player->Name : "(none)",
                 "- the hosted world stays loaded"});
      }
    } else {
      Result = GenerateNewScen();
    }
    Step = 200;
    // The phases have changed the world since PreHostProcess made the same calculation, so the
    // region commons are brought up to date for whoever uses the world next.
    Game.CalcRegionCommons(16);
    // A hosted turn saved them with its new files (none are left then); a new scenario
    // saves them here.
    SaveReplays(Folder(Game.GetGameFileName()));
    return Result;
  } catch (const std::exception& E) {
    Log({"THost.PostHostProcess", "Exception caught:", E.what(), "DebugStep:", Step}, sevError);
    return Result;
  }
}
