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
  // The world's objects are about to go or went (emptied, another game loaded): every
  // selection, the open event and its occurrence record are dropped.
  virtual void WorldReplaced() = 0;
};

// Makes a script engine owned by the world (the game simulation); nil while the program has
// none (the tools, the tests of lower subsystems): the world then runs no script.
using TScriptEngineMaker = std::unique_ptr<TScriptRunner> (*)(TWorld& Owner);
extern TScriptEngineMaker MakeScriptEngine;
