// The battle engine: fights the battles of a region for the turn host, one day at a time.
// Here its three services to every step of a battle: the battle log (log channel 2), whether
// the player may see a region's battle, and the battle voices that acts of the battle play
// by chance. None of them decides anything in a battle: the voices' dice come from the
// presentation's generator, so a battle fought in the window and the same battle hosted
// headless draw the same game numbers.
#pragma once

#include <cstdint>
#include <string>

#include "core/UProfiler.h"

class TGameSim;
class TSubUnit;

constexpr int32_t BattleLogChannel = 2;

class TBattleEngine {
public:
  explicit TBattleEngine(TGameSim& Game);

  // Cleared by the first battle-log line of the engine.
  bool LogNotStarted = true;

  // One line of the battle log, the values separated by blanks. The first line of the engine
  // starts the channel's file afresh unless the channel has taken lines in this run already:
  // the file holds every battle-log line of this run and none of an earlier one.
  void BattleLog(const TLogValues& Values, int32_t Severity = sevReport, bool ForceFlush = false);
  // True unless fog of war hides the region from the current faction.
  bool IsBattleVisible(int32_t RegionUID);
  // Plays the element's voice Sound (odd 1 .. 15) with a chance in per cent: never while
  // hosting in the background, for a battle the player cannot see, or for an element that
  // is not a land element.
  void PlayBattleSound(int32_t RegionUID, const TSubUnit* Element, uint8_t Sound, int32_t Chance);

private:
  TGameSim& FGame;
};

// The front end's voice player (the media library's voices): the voice Kind of the voice set
// VoiceTag, from the side that Even chooses. Nil without a window: nothing is played.
extern void (*PlayBattleVoice)(int32_t Kind, const std::string& VoiceTag, bool Even);
