// The event-script engine as the subsystems below it reach it: the game simulation owns one
// for the whole game, the turn host runs the scenario's event file through it, and research,
// diplomatic and crisis items run one named event each in a short-lived engine of their own.
// The engine sits higher on the ladder; it implements this interface, and the program's
// start-up installs the maker.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TWorld;
class TFaction;
class TRegion;

// What the callers of the weighted region pick in an area decide for themselves.
struct TRegionPickRule {
  // An area UID below 0 or naming no area: an error line of the script's report (a script
  // line), or nothing selected without a word (the placement of purchases).
  bool ReportBadArea = true;
  // NotEnemy: under the loyalty rule, a region where the faction's loyalty is below this and
  // no friendly stack stands counts as threatened.
  int32_t ThreatLoyalty = 51;
};

// The option words of the region pick for a unit definition's placement kind (0 .. 7; any
// other kind reads as 0). Kind 7 is the faction's capital, which the caller takes first;
// these are its words when there is none.
std::string PlacementWords(int32_t Kind);
// The words of the region pick for an economic purchase.
constexpr const char* EconomicPlacementWords = "OwnedCities;NotEnemy";

class TScriptRunner {
public:
  virtual ~TScriptRunner() = default;
  // Replaces the script with the lines of FileName; false when the file cannot be read.
  virtual bool LoadFromFile(const std::string& FileName) = 0;
  // Runs the loaded script, writes its report under the file name of ReportName in the
  // script-report folder ('' writes none) and answers the number of errors.
  virtual int32_t Parse(const std::string& ReportName) = 0;
  // Runs the event EventName of the event file FileName, each tag of TagList replaced by the
  // value of ValueList at the same place; the report goes to ReportName with ".txt".
  virtual void TriggerEvent(const std::string& FileName, const std::string& EventName,
                            const std::vector<std::string>& TagList,
                            const std::vector<std::string>& ValueList, const std::string& ReportName) = 0;
  // As TriggerEvent, for a condition that answers a listing (the diplomatic items a faction
  // may offer): each event is read from its file once in the runner's lifetime, and the world
  // is refreshed after a run only when a command of the run may have changed it. A runner
  // for one listing, so that a file edited between listings is read again.
  virtual void TriggerCondition(const std::string& FileName, const std::string& EventName,
                                const std::vector<std::string>& TagList,
                                const std::vector<std::string>& ValueList, const std::string& ReportName) {
    TriggerEvent(FileName, EventName, TagList, ValueList, ReportName);
  }
  // The world's objects are about to go or went (emptied, another game loaded): every
  // selection, the open event, its occurrence record and the UIDs reserved under names are
  // dropped.
  virtual void WorldReplaced() = 0;
  // The turn host's placement of a purchase: Faction becomes the selected faction (no other
  // selection is cleared), the selected region is cleared, and the weighted pick in the area
  // runs with the option Words ("OwnedCities;NotEnemy;Squared" ...). Answers the faction's
  // view of the region drawn, nil when none qualified. The pick draws as the script command
  // does, but its candidates stay out of the engine's region list and its report: a turn
  // places thousands of purchases, and a list grown by each would cost every later pick.
  virtual TRegion* SelectRegionInArea(TFaction& Faction, int32_t AreaUID, const std::string& Words,
                                      const TRegionPickRule& Rule) = 0;
};

// Opened by a phase of the host or a listing that runs many events from the same files: while
// one is open, an event file found unchanged on disk once inside it is taken as it was then,
// without a look at the disk for every run. This is the scope's contract: nothing edits the
// module's event files in the middle of one phase, and a file changed inside a scope after its
// first check is read again only once the outermost scope has closed. A file that cannot be
// kept (missing, unreadable, a link) is looked for on every run, as outside a scope. Scopes
// nest; a scope belongs to the thread that opened it.
class TScriptFilesScope {
public:
  TScriptFilesScope();
  ~TScriptFilesScope();
  TScriptFilesScope(const TScriptFilesScope&) = delete;
  TScriptFilesScope& operator=(const TScriptFilesScope&) = delete;
  // 0 outside every scope; inside, the number of the outermost open scope, which no earlier
  // scope had.
  static uint64_t Current();
};

// A name from the game's files (an item's name, a faction's tag) as a part of a script
// report's file name: one plain name, with no folder, drive or parent in it.
std::string ReportNamePart(const std::string& S);

// Makes a script engine owned by the world (the game simulation); nil while the program has
// none (the tools, the tests of lower subsystems): the world then runs no script.
using TScriptEngineMaker = std::unique_ptr<TScriptRunner> (*)(TWorld& Owner);
extern TScriptEngineMaker MakeScriptEngine;
