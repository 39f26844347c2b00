/*
 * Sends battle-log lines to their own channel and plays battle voices by chance. Both logging
 * calls pass through StartLog first, so old files are deleted before the engine's first line is
 * written.
 */
#include "battle/UBattleEngine.h"

#include "control/UGameSim.h"
#include "core/UGlobProcCalendar.h"
#include "core/UGlobVar.h"
#include "database/UModel.h"
#include "factions/UFaction.h"
#include "forces/USubUnit.h"

void (*PlayBattleVoice)(int32_t Kind, const std::string& VoiceTag, bool Even) = nullptr;

TBattleEngine::TBattleEngine(TGameSim& Game) : FWorld(Game), FGame(&Game) {}

TBattleEngine::TBattleEngine(TWorld& World) : FWorld(World) {}

TBattleEngine::~TBattleEngine() = default;

void TBattleEngine::StartLog() {
  if (LogNotStarted) {
    // Lines another part of this run wrote to the channel stay.
    if (!LogFileStarted(BattleLogChannel)) DeleteLogFiles(BattleLogChannel);
    LogNotStarted = false;
  }
}

void TBattleEngine::BattleLog(const TLogValues& Values, int32_t Severity, bool ForceFlush) {
  StartLog();
  Log(Values, Severity, false, ForceFlush, BattleLogChannel);
}

void TBattleEngine::BattleReport(const TLogLine& Line) {
  StartLog();
  LogReport(Line, false, false, BattleLogChannel);
}

// Without a game, the null test answers true before any fog lookup.
bool TBattleEngine::IsBattleVisible(int32_t RegionUID) { return !FGame || !FGame->IsRegionFogged(RegionUID); }

void TBattleEngine::PlayBattleSound(int32_t RegionUID, const TSubUnit* Element, uint8_t Sound, int32_t Chance) {
  if (BackgroundHosting || !IsBattleVisible(RegionUID)) return;
  // With Chance 30, a roll of 30 plays and 31 stays silent.
  if (PresentationDice(100) > Chance) return;
  const TModel* Model = Element ? Element->GetModel() : nullptr;
  // A null Element leaves Model null, so this returns before GetKind is reached.
  if (!Model || Element->GetKind() != 0) return;
  const TFaction* Faction = Element->GetFaction();
  // Faction UID 4 passes true; 5, or no faction, false.
  if (PlayBattleVoice) PlayBattleVoice(Sound, Model->Sound_FactionTag, Faction && Faction->UID % 2 == 0);
}
