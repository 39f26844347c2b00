// Event states: how often each scripted event has run and how often it may run, kept across
// turns in the game file as one "{EventState}" record per event. The script engine grows
// beside them; the game simulation owns the one list of the game.
#pragma once

#include <cstdint>
#include <string>

#include "core/UGlobClasses.h"
#include "platform/UObjectList.h"

class TStringList;
class TTextWriter;

class TEventState : public TObject {
public:
  std::string Name;         // the event's title
  int32_t Occurences = 0;   // how often it has run
  int32_t MaxOccurs = 0;    // how often it may run; -999: never re-armed by attack rules

  // Empties Lines, then adds the five lines of the record.
  bool Serialize(TStringList& Lines) const;
  bool Serialize(TTextWriter& W) const;
  // Reads one record by line position; false after a warning when its frame is wrong (the
  // fields then stay as they were).
  bool UnSerialize(const TStringList& Lines);
};

class TEventStates : public TObjectList<TEventState> {
public:
  // The first state whose trimmed name equals the trimmed Name (case-sensitive); nil when none.
  TEventState* FindByName(const std::string& Name) const;
};
