// The battle engine: fights the battles of a region for the turn host, one day at a time.
//
// A battle day is a fixed number of rounds. Each round gives the stacks their targets, lets
// sides retreat, decides which elements take part (the round sub-list: frontage, commitment,
// rate of fire and initiative), then walks the range down from the longest weapon range of
// the field to the assault; at every range the engine draws one eligible element at random,
// weighted by its initiative squared, and has it act once.
//
// Also here, the engine's services to every step of a battle: the battle log (log channel
// 2), whether the player may see a region's battle, and the battle voices that acts of the
// battle play by chance. None of them decides anything in a battle: the voices' dice come
// from the presentation's generator, so a battle fought in the window and the same battle
// hosted headless draw the same game numbers.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "battle/UPositionBag.h"
#include "core/UProfiler.h"

class TFaction;
class TGameSim;
class TGroup;
class TRegionCmn;
class TStructure;
class TSubUnit;
class TTerrainDef;
class TUnit;
class TWorld;

constexpr int32_t BattleLogChannel = 2;

// What one committed element may do in the current round; the i-th record belongs to the
// i-th entry of the round sub-list.
class TSUBattleInfos {
public:
  int32_t RoundROF = 1;         // fire actions allowed this round, at least 1
  int32_t RoundInitiative = 3;  // 3 .. 15; the attacker draw weighs it squared
};

class TBattleEngine {
public:
  explicit TBattleEngine(TGameSim& Game);
  // An engine over a world without game control (no fog of war: every battle is seen).
  explicit TBattleEngine(TWorld& World);
  virtual ~TBattleEngine();
  TBattleEngine(const TBattleEngine&) = delete;
  TBattleEngine& operator=(const TBattleEngine&) = delete;

  // Cleared by the first battle-log line of the engine.
  bool LogNotStarted = true;
  // Set to 0 when a battle day starts; counted up by every exchange.
  int32_t ActionCounter = 0;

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

  // ---- the battle day ----
  // Fights the region's battle of the day (Day 1 .. days per turn). True when the day ran to
  // its end, also when it stopped early for want of elements or an exception ended its
  // rounds (the closing steps then ran); FactionsInBattle then holds the factions that
  // fought, for the caller to copy their battle summaries. False when the day could not
  // start: FactionsInBattle is left empty.
  bool CheckBattles(int32_t RegionUID, int32_t Day, std::vector<TFaction*>& FactionsInBattle);

  // Every element of Groups into SubUnits, in group, unit and element order; clears the
  // round's marks (ResetRound) and the day's (FirstRound).
  void CollectSubUnits(const std::vector<TGroup*>& Groups, std::vector<TSubUnit*>& SubUnits,
                       bool ResetRound, bool FirstRound);
  // Gives every group of Groups the terrain it fights on this round (its region's, a beach,
  // a fort or a city) and its crossing; answers the region's own terrain (nil when the
  // region has none).
  const TTerrainDef* SetBattlegroundTerrain(TRegionCmn* RegionCmn, const std::vector<TGroup*>& Groups);
  // Fills RoundList with the elements of Pool committed this round, in the order drawn, and
  // InfoList with their rate of fire and initiative (same positions).
  void GetRoundSubList(const std::vector<TFaction*>& Factions, const std::vector<TSubUnit*>& Pool,
                       std::vector<TSubUnit*>& RoundList, std::vector<TSUBattleInfos>& InfoList,
                       const TTerrainDef* RegionTerrain, int32_t RegionUID, int32_t Round,
                       int32_t Weather, int32_t Range);
  // The terrain of one exchange: a fort, else a city, else a beach when either group fights
  // on it, else the defender's battleground.
  const TTerrainDef* PickBattlegroundTerrain(TGroup* Attacker, TGroup* Defender);

  // ---- state of the current day, for the day's later steps ----
  int32_t RegionUID() const { return FRegionUID; }
  int32_t Day() const { return FDay; }
  int32_t Round() const { return FRound; }
  int32_t Range() const { return FRange; }
  int32_t Weather() const { return FWeather; }
  // Set by an action fought against an element that is not a lone leader: the day's results
  // then decide an outcome.
  bool CombatOccurred = false;
  const std::vector<TSubUnit*>& RoundSubList() const { return FRoundList; }
  const std::vector<TSUBattleInfos>& RoundInfos() const { return FRoundInfos; }
  const std::vector<TGroup*>& EngagedGroups() const { return FEngaged; }
  // Empties an entry of the round sub-list (its element destroyed or captured).
  void ClearRoundEntry(int32_t Index);
  // Weighs the round sub-list entries of the unit's elements again: the action calls it for
  // every unit whose elements it changed (shots, assault, routing, ammunition).
  void RefreshUnitEntries(TUnit* Unit);
  // The attacker draw's reference: the bag the draw of this pass picks from, rebuilt from
  // the round sub-list entry by entry (every eligible entry, its initiative squared as
  // copies, in list order). The engine's own draw keeps these copies per entry and picks
  // the same entry for the same random number.
  void FillAttackerBag(TRandomBag& Bag);
  // Rebuilds the attacker bag for every pass as the reference does (a slower draw that
  // must give the same day).
  bool RebuildAttackerBag = false;

  // ---- the exchange: one element fires at or assaults one enemy element ----
  // Builds the values of both sides (fire and protection, or troop quality and assault),
  // rolls, applies hits, cohesion damage, pursuit and rout, and books destroyed elements.
  // Structure: the region's main structure when the exchange is fought in it. True when the
  // exchange was resolved; false when it was abandoned (a crossing terrain that does not
  // exist) or a failure stopped it before any hit or destruction. Every failure inside is
  // reported and ends the exchange only: the battle day goes on.
  bool MakeDamage(TSubUnit* Attacker, TSubUnit* Defender, int32_t Range, int32_t Round, const TTerrainDef* Terrain,
                  int32_t Weather, TStructure* Structure);

protected:
  // ---- steps of the day that later parts of the battle engine fill in ----
  // Retreats of the round. Least form until the retreat rules join the day: nobody retreats.
  virtual void CheckRetreats(int32_t RegionUID, int32_t Weather, int32_t Round, int32_t Day, int32_t Range);
  // The groups of the region that fight this round. Least form until the engaged-groups
  // rule joins: the groups with a target group.
  virtual void GetEngagedGroups(TRegionCmn* RegionCmn, std::vector<TGroup*>& Groups);
  // Resets the factions' battle state for a new battle. Least form until the battle
  // results join (they also trigger the attack rules): the summary, the guard commitment,
  // and the initial combat information of every faction in battle.
  virtual void ResetBattleSummaries(int32_t RegionUID);
  // One action of the element at entry Index of the round sub-list at Range: its unit's
  // target kept or drawn, a helpless enemy unit captured, the defending element chosen, the
  // exchange fought, then destroyed units and groups, leaders killed and control shifted.
  // The action refreshes the entries it changes (RefreshUnitEntries, ClearRoundEntry).
  virtual void MakeAction(int32_t Index, int32_t Range);
  // The outcome and results after the last round when combat occurred. Least form until
  // the battle results join: nothing.
  virtual void GiveBattleResults(int32_t RegionUID);
  // Removes a group left without units. Least form until the battle results join: the
  // faction's own removal.
  virtual void KillGroup(TGroup* Group);

  // ---- the exchange's records and leader rules ----
  // Combat flag Id of the element's unit in both factions' detailed logs.
  void ExchangeFlag(TSubUnit* Element, int32_t Id, int32_t Value, int32_t Round);
  // Battle note Key unless one with that key is noted.
  void ExchangeNote(int32_t Key, TFaction* Faction, const std::string& Name, int32_t Round);
  // The commanders' percent on Own's fire or troop quality against Enemy.
  double ExchangeLeaderCommand(TSubUnit* Own, TSubUnit* Enemy, int32_t Range);
  // Dumb and critical hits on ships; true for a critical hit.
  bool ExchangeHitLuck(int32_t Round, TFaction* TargetFaction, TSubUnit* Target, int32_t& Hits, int32_t& Coh);
  // National morale passed from Loser to Gainer for Points of losses.
  void ExchangeMorale(TFaction* Gainer, TFaction* Loser, int32_t Points);
  // Hits and cohesion damage done and received, in both factions' detailed logs.
  void ExchangeCounts(TSubUnit* Hitter, TSubUnit* Target, int32_t Hits, int32_t Coh, int32_t Round);
  // ---- the action's services ----
  // A battle note of the action (several of one key may be noted).
  void ActionNote(int32_t Key, TFaction* Faction, const std::string& Name);
  // The element of Target (which it may replace by another unit of its group) that Attacker
  // fires at or assaults; nil when none.
  TSubUnit* ChooseDefender(TSubUnit* Attacker, TUnit*& Target, int32_t Range);
  // Control of the region passes from Loser to Winner after a destroyed unit.
  void ShiftControl(TFaction* Winner, TFaction* Loser, bool WithStructure);

private:
  TWorld& FWorld;
  TGameSim* FGame = nullptr;

  // The day's working values.
  int32_t FRegionUID = -1, FDay = 0, FRound = 0, FRange = -1, FWeather = 0;
  int32_t FMaxRange = 99, FRangeMod = 0;
  bool FLand = true, FNavigable = false;
  int32_t FRegionTerrainUID = -1;
  bool FRangeKept = false;  // the naval rule kept the range once this round
  bool FWeighed = false;    // FAttackers holds the copies of every entry at this range
  int32_t FStep = 0;
  std::vector<TGroup*> FEngaged;
  std::vector<TSubUnit*> FPool;
  std::vector<TSubUnit*> FRoundList;
  std::vector<TSUBattleInfos> FRoundInfos;
  std::vector<TFaction*> FFactions;
  TPositionBag FAttackers;
  std::unordered_map<const TUnit*, std::vector<int32_t>> FUnitEntries;  // unit -> its entries

  void StartDay(int32_t RegionUID, int32_t Day);
  void FightRound(TRegionCmn* Cmn);
  void RangeLoop(TRegionCmn* Cmn);
  void EndRound(TRegionCmn* Cmn);
  void EndDay(TRegionCmn* Cmn);
  // Copies of the entry in the attacker draw at the current range; 0 when it may not act.
  int32_t AttackerCopies(int32_t Index, bool Report);
  void WeighAttackers();
  int32_t DrawAttacker();
  std::string RegionName() const;
};

// The front end's voice player (the media library's voices): the voice Kind of the voice set
// VoiceTag, from the side that Even chooses. Nil without a window: nothing is played.
extern void (*PlayBattleVoice)(int32_t Kind, const std::string& VoiceTag, bool Even);
