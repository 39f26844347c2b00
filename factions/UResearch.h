// A faction's research: one item per research definition the faction knows, with its progress
// from 0 to 100 percent (100: mastered). The turn host adds and advances items; the faction
// modifiers, the scripts and the research window read them. Saved as one text line of the
// faction record.
#pragma once

#include <cstdint>
#include <string>

#include "core/UGlobClasses.h"
#include "core/UProfiler.h"
#include "platform/UObjectList.h"

class TFaction;
class TResearchDef;
class TResearchList;
class TWorld;

class TResearchItem : public TUIDObject {
public:
  // UID and Kind -1, Name "RI", nothing known or mastered yet.
  explicit TResearchItem(TResearchList* AList);
  TResearchItem(const TResearchItem&) = delete;
  TResearchItem& operator=(const TResearchItem&) = delete;

  // UID is the research definition's; Kind and Name are copied from it.
  int32_t Progress = 0;  // percent
  TResearchList* List;
  int32_t TurnKnown = -1;
  int32_t TurnMastered = -1;
  bool BoostActive = false;

  bool IsComplete() const { return Progress == 100; }
  // Progress := Value (or Progress + Delta) held within 0 .. 100.
  void SetProgress(int32_t Value);
  void AddProgress(int32_t Delta);
  // Below the definition's "MaxPerc" the progress becomes Value capped there; then it is
  // raised to "MinPerc" and capped at 100.
  void SetProgressInBounds(int32_t Value);
  // The definition of the item's UID; nil when none.
  const TResearchDef* GetResearchDef() const;
  TWorld* GetGameSim(bool Silent) const;
  // With Run, runs the definition's "Triggers" event of its "TemplateFile" for the faction.
  void ApplyEffects(bool Run);

  // UID|Kind|Name|Progress|TurnKnown|TurnMastered|BoostActive|PH1|PH2|PH3|PH4
  std::string Serialize();
  // False (reported) unless S holds eleven fields; the progress is taken as written.
  bool UnSerialize(const std::string& S);
};

class TResearchList : public TObjectList<TResearchItem> {
public:
  explicit TResearchList(TFaction* AFaction) : Faction(AFaction) {}

  TFaction* Faction;  // may be nil
  std::string Name = "Factional Research Items";

  using TObjectList<TResearchItem>::Add;
  // A new item of the list, appended.
  TResearchItem* NewItem();
  // The item at Index; outside the list a critical report and the first item, or nil (after
  // the report) on an empty list.
  TResearchItem* Get(int32_t Index) const;
  // The first item of that research definition UID; nil when none.
  TResearchItem* GetItemByUID(int32_t UID) const;
  bool HasItem(int32_t UID) const { return GetItemByUID(UID) != nullptr; }
  bool IsResearched(int32_t UID) const;
  TWorld* GetGameSim(bool Silent) const;

  // Every item's text followed by "&"; the empty text for no item.
  std::string Serialize();
  // Clears, then reads every "&"-separated item; an item that cannot be read leaves the list
  // empty and answers false after an error report (the caller refuses the text).
  bool UnSerialize(const std::string& S);
};

namespace TResearch {
// The research trace on the host log, written only while "Verbosity_Tech" is on.
void Log(const TLogValues& Values, int32_t Severity, bool ForceFlush);
}  // namespace TResearch
