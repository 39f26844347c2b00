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

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "battle/UPositionBag.h"
#include "core/ULogLine.h"
#include "core/UProfiler.h"

class TFaction;
class TBattleLog;
class TBattleLogUnitInfo;
class TGameSim;
class TRandomBag;
class TGroup;
class TModel;
class TRegionCmn;
class TStructure;
class TSubUnit;
class TTerrainDef;
class TUnit;
class TWorld;

constexpr int32_t BattleLogChannel = 2;

// Combat flags of the detailed battle log that an exchange writes (the element named
// receives the record in its unit's entry).
enum : int32_t {
  cflChance = 1,            // the roll's chance, attacker and defender
  cflCohesion = 4,          // cohesion at the start of the action
  cflWindGauge = 6,         // attacker, 1 or 0 (fire)
  cflStructureProt = 7,     // defender: protection of the held structure
  cflBreachAssault = 9,     // attacker
  cflEntrenchment = 10,     // defender
  cflRiverCrossing = 12,    // attacker
  cflBeachLanding = 13,     // attacker
  cflLeaderCommand = 14,    // attacker; defender of an assault
  cflLeaderAbility = 16,    // attacker; defender of an assault
  cflUnsupplied = 18,       // attacker; defender of an assault
  cflNoAmmo = 19,           // attacker
  cflSupplyPresent = 20,    // attacker
  cflForceMarch = 21,       // attacker; defender of an assault
  cflArtyDefensive = 22,    // attacker
  cflAmbushed = 23,         // attacker
  cflTargetPassive = 24,    // attacker
  cflSquare = 25,           // defender
  cflLowTQAssault = 26,     // attacker and defender
  cflDieRoll = 27,          // attacker
  cflCriticalHit = 29,      // target of the hit
  cflChargeReceived = 30,   // defender
  cflPursuitKill = 31,      // the element that scored the hit
  cflEnemyDestroyed = 32,   // the surviving opponent
};

// Keys of the battle notes, from which the narration of a round is drawn.
enum : int32_t {
  bnCommitHelp = 1, bnCommitEnemy = 2, bnCommitOpRsv = 3, bnFactionRout = 4, bnFactionAutoRetreat = 5,
  bnGroupRetreatOK = 6, bnGroupRetreatFail = 7, bnLeaderWounded = 8, bnUnitDestroyed = 9, bnUnitSunk = 10,
  bnGroupDestroyed = 11, bnUnitCaptured = 12, bnWindGauge = 13, bnEnterBreach = 14, bnMakeCrossing = 15,
  bnMakeLanding = 16, bnUnsupplied = 17, bnOutOfAmmo = 18, bnDrawingAmmo = 19, bnExhaustMarch = 20,
  bnPrePosArty = 21, bnAmbushing = 22, bnMajorShipSunk = 23, bnDumbHit = 24, bnCriticalHit = 25,
  bnLightHit = 26, bnDevastatingHit = 27,
  bnLastKey = 27,
};

// Counters of a detailed battle-log entry that the exchange adds to.
enum : int32_t { blcHitsDone = 4, blcCohesionDone = 5, blcHitsReceived = 6, blcCohesionReceived = 7 };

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
  // The same line of report severity from its values, each appended in order to a line kept
  // from one call to the next, with no value made apart first (the lines of every action).
  template <class... TValues>
  void BattleLine(const TValues&... Values) {
    if (FLineBusy) {
      TLogLine Line;
      (Line.Add(Values), ...);
      BattleReport(Line);
      return;
    }
    struct TBusy {
      bool& Busy;
      explicit TBusy(bool& B) : Busy(B) { Busy = true; }
      ~TBusy() { Busy = false; }
    } Busy(FLineBusy);
    FLine.Clear();
    (FLine.Add(Values), ...);
    BattleReport(FLine);
  }
  // BattleLog of the line's values at report severity.
  void BattleReport(const TLogLine& Line);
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
  // Weighs the round sub-list entries of the unit's elements again, and the unit in the target
  // draw's kept weights: the action calls it for every unit whose elements it changed in what
  // the entries read (elements lost, routing); the actor's own entry (shots, assault,
  // ammunition) the day weighs again after every action.
  void RefreshUnitEntries(TUnit* Unit);
  // The attacker draw's reference: the bag the draw of this pass picks from, rebuilt from
  // the round sub-list entry by entry (every eligible entry, its initiative squared as
  // copies, in list order). The engine's own draw keeps these copies per entry and picks
  // the same entry for the same random number.
  void FillAttackerBag(TRandomBag& Bag);
  // Rebuilds the attacker bag for every pass as the reference does (a slower draw that
  // must give the same day).
  bool RebuildAttackerBag = false;
  // Reads every maximum cohesion of the day on its own, walking the stacks' and units'
  // abilities for each reading, without the day's kept walks and the exchanges' shared ones (a
  // slower way that must give the same day).
  bool PlainCohesionReads = false;
  // Reads each entry's reach and whether it may act on the field at every weighing of the
  // attacker draw, instead of once a round (a slower way that must give the same day).
  bool PlainReachReads = false;
  // Weighs the whole target stack at every target draw, instead of keeping its units' weights
  // through the round (a slower way that must give the same day).
  bool PlainTargetWeights = false;

  // ---- the exchange: one element fires at or assaults one enemy element ----
  // Builds the values of both sides (fire and protection, or troop quality and assault),
  // rolls, applies hits, cohesion damage, pursuit and rout, and books destroyed elements.
  // Structure: the region's main structure when the exchange is fought in it. True when the
  // exchange was resolved; false when it was abandoned (a crossing terrain that does not
  // exist) or a failure stopped it before any hit or destruction. Every failure inside is
  // reported and ends the exchange only: the battle day goes on.
  bool MakeDamage(TSubUnit* Attacker, TSubUnit* Defender, int32_t Range, int32_t Round, const TTerrainDef* Terrain,
                  int32_t Weather, TStructure* Structure);

  // ---- exchange records: combat flags, battle notes and damage counters ----
  // The two elements of the exchange being fought; the records of one go to its own
  // faction's log as own and to the other's as opposing. Set by the defender choice when it
  // picks a defender; an exchange fought without it sets them itself.
  void BeginExchange(TSubUnit* Attacker, TSubUnit* Defender);
  TSubUnit* ExchangeAttacker() const { return FExchangeAttacker; }
  TSubUnit* ExchangeDefender() const { return FExchangeDefender; }
  // Adds Value to flag slot Flag (1 .. 32) of the element's unit entry of this round: in its
  // faction's log among the own units, in the exchange's other faction's log among the
  // opposing ones. A log without an entry for the unit and round keeps unchanged.
  void RecordFlag(TSubUnit* Element, int32_t Flag, int32_t Value);
  // RecordFlag of each (flag, value) in turn, for a caller that books several flags of one
  // element with nothing in between that RecordFlag reads changing: the entries are found
  // once for them all.
  void RecordFlags(TSubUnit* Element, const std::pair<int32_t, int32_t>* Flags, size_t Count);
  // Finds the log entry of every flag and damage counter by a walk of the side's entries
  // instead of the log's index of them (a slower way that must give the same records).
  bool FindFlagEntries = false;
  // Hits and cohesion damage of one hit, in both factions' logs: the hitter's entry gets
  // counters 4 and 5, the target's entry counters 6 and 7.
  void RecordDamage(TSubUnit* Hitter, TSubUnit* Target, int32_t Hits, int32_t CohDamage);
  // Adds the battle note (Key, "round|faction name|Name") unless the notes hold one of Key.
  void AddNote(int32_t Key, TFaction* Faction, const std::string& Name);

  // ---- leader command, hit luck, national morale ----
  // Percent (100 neutral) by which the commanders of Own's group and unit raise its fire or
  // quality over those of Enemy; Range has no effect.
  double LeaderCommandEffect(TSubUnit* Own, TSubUnit* Enemy, int32_t Range);
  // A hit on a ship may be dumb (less damage) or critical (more): changes Hits and
  // CohDamage and notes it; true for a critical hit. A land target draws nothing.
  bool CheckHitLuck(int32_t Round, TFaction* TargetFaction, TSubUnit* Target, int32_t& Hits, int32_t& CohDamage);
  // Adds Points of loss to Loser's morale pool; every 100 pass one morale point to Gainer,
  // up to a tenth of Loser's morale in one battle.
  void TransferNationalMorale(TFaction* Gainer, TFaction* Loser, int32_t Points);

  // Whether a unit of the stack is a supply unit, as StackHasSupplyUnit answers: kept for each
  // stack from one exchange to the next of a round while its units and their element lists
  // stay as they were read (an action changes no element's model).
  bool SupplyUnitPresent(const TGroup& G);

  // ---- defender choice ----
  // The element of Defender that Attacker fires at (Range > 0) or assaults (0), with the
  // attacker's charge or disruption decided on the way (its Charging mark). A support-only
  // attacking unit turns on the defending group's unit with most hits (Defender changes).
  // Nil when no element can be chosen (reported): the exchange is skipped.
  TSubUnit* MakeAttack(TSubUnit* Attacker, TUnit*& Defender, int32_t Range);

  // ---- battle results ----
  // Moves control of the region from Loser to Winner (1, or 3 with a structure fought
  // over) while Loser holds more than the contested level. Always true.
  bool ShiftControlAfterBattle(int32_t RegionUID, TFaction* Winner, TFaction* Loser, bool WithStructure);
  // Removes a group left without units through its faction; Group is nil afterwards. A
  // group whose faction is gone is reported and left in place. Always false.
  bool KillGroup(TGroup*& Group);
  // One line of narration from the round's battle notes (the drawn note is consumed), or
  // one of the empty-day lines. Kind 0 a land battle, else naval.
  void BattleOutcomeText(const std::string& RoundText, const std::string& FactionName, int32_t Kind,
                         std::string& Text);

  // ---- strength queries of the battle display ----
  // The player's side against the rest, in percent div 3: 300 without opposing power, at
  // least 1; 0 without a player faction.
  int32_t PlayerSideStrengthRatio(const std::vector<TGroup*>& Groups);
  TGroup* StrongestAlliedGroup(int32_t FactionUID, const std::vector<TGroup*>& Groups);
  TGroup* StrongestEnemyGroup(int32_t FactionUID, const std::vector<TGroup*>& Groups);
  // Men (Kind 0) or ships (any other Kind) of the allied, resp. enemy groups.
  int32_t AlliedStrength(int32_t FactionUID, const std::vector<TGroup*>& Groups, int32_t Kind);
  int32_t EnemyStrength(int32_t FactionUID, const std::vector<TGroup*>& Groups, int32_t Kind);

protected:
  // ---- steps of the day that later parts of the battle engine fill in ----
  // Retreats of the round: links broken, stances asked, the stacks of a leaving side break
  // off (pursuit hits from round 1 on), the battle log and the factions told.
  virtual void CheckRetreats(int32_t RegionUID, int32_t Weather, int32_t Round, int32_t Day, int32_t Range);
  // The groups of the region that fight this round: those with a target faction.
  virtual void GetEngagedGroups(TRegionCmn* RegionCmn, std::vector<TGroup*>& Groups);
  // Opens a battle for every faction with stacks in the region: summary and battle state
  // cleared, initial combat information stored; the first call of a day also triggers
  // the attack rules of the factions that are not attacking.
  virtual void ResetBattleSummaries(int32_t RegionUID);
  // One action of the element at entry Index of the round sub-list at Range: its unit's
  // target kept or drawn, a helpless enemy unit captured, the defending element chosen, the
  // exchange fought, then destroyed units and groups, leaders killed and control shifted.
  // The action refreshes the entries it changes (RefreshUnitEntries, ClearRoundEntry).
  virtual void MakeAction(int32_t Index, int32_t Range);
  // The outcome, spoils, corrections, stamps and messages after the last round when
  // combat occurred.
  virtual void GiveBattleResults(int32_t RegionUID);

  // ---- the action's services ----
  // A battle note of the action (several of one key may be noted).
  void ActionNote(int32_t Key, TFaction* Faction, const std::string& Name);
  // The unit of G with the UID, the first in stack order, as TGroup::GetUnitByUID(UID, true)
  // answers: through an index of G's units by UID once G holds more than a few. An action
  // looks its target up in every stack of the region before the target's own, so that a walk
  // would cost as many reads as the field has units. An index is made anew when G's unit list
  // has moved since it was made (TGroup::UnitsChanged) and at every round: nothing in a round
  // writes a unit's UID (a unit is numbered when it is made or read from a file), so a list
  // that has not moved holds the UIDs it held.
  TUnit* FindUnitOf(const TGroup& G, int32_t UID);

private:
  TWorld& FWorld;
  TLogLine FLine;  // BattleLine's line
  std::string FTargetText;  // an action's target named as faction\stack\unit, its room kept
  // The first line of the engine starts the channel's file afresh (BattleLog).
  void StartLog();
  bool FLineBusy = false;
  TGameSim* FGame = nullptr;
  TSubUnit* FExchangeAttacker = nullptr;
  TSubUnit* FExchangeDefender = nullptr;
  bool FAttackRulesFired = false;  // the attacked factions' rules counted this day's attack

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
  // The target draw of an action, its buffers kept from one draw to the next.
  TPositionBag FTargets;
  std::vector<int32_t> FTargetCopies;
  // The defender choice's elements with their copies, the room kept from one action to the next.
  std::vector<std::pair<TSubUnit*, int32_t>> FDefenderPicks;
  std::unordered_map<const TUnit*, std::vector<int32_t>> FUnitEntries;  // unit -> its entries
  // What the attacker draw reads of an entry's element that no action of the round changes:
  // its weapon's reach on the round's field, and whether it may never act here (a lone
  // leader, a target type kept off land, no move type, a field it cannot cross). Read once
  // per entry when the reads report nothing; Kept false: read at every weighing.
  struct TEntryReach {
    bool Kept = false;
    bool Barred = false;
    int32_t Reach = 0;
  };
  std::vector<TEntryReach> FReaches;  // per entry of FRoundList
  // SupplyUnitPresent's answers of the round, each with the units and element lists it read.
  struct TSupplyPresence {
    const TGroup* Group = nullptr;
    bool Present = false;
    std::vector<const TUnit*> Units;
    std::vector<uint64_t> Lists;
    uint64_t UnitsAt = 0, ElementsAt = 0;  // for forcesrules::UnitsStillAsRead
  };
  std::vector<TSupplyPresence> FSupplyPresence;
  // The target draw's weights of one stack (WeighTargetUnits), kept through a round while the
  // stack's unit list stays as it was weighed: nothing else than an action changes an
  // element's hits within a round, and an action weighs again every unit whose elements it
  // changed (RefreshUnitEntries).
  struct TTargetWeights {
    const TGroup* Group = nullptr;
    uint64_t UnitsAt = 0;
    // The combat weights as copies: a combat unit weighs at least 1, any other unit nothing,
    // so the positions filled are the combat units.
    TPositionBag Bag;
    std::vector<std::pair<const TUnit*, int32_t>> Positions;  // unit -> position, by address
    // Positions whose units an action has changed since, weighed again at the next draw.
    std::vector<int32_t> Stale;
    std::vector<uint8_t> IsStale;  // per position
  };
  std::vector<TTargetWeights> FTargetWeights;
  // The kept weights of TG, weighed anew when its unit list has moved.
  TTargetWeights& KeptTargetWeights(const TGroup& TG);
  // Has the unit weighed again in its stack's kept weights (if kept) before their next draw.
  void RefreshTargetWeight(const TUnit& Unit);
  struct TUnitIndex {
    const TGroup* Group = nullptr;
    uint64_t UnitsAt = 0;
    // (UID, position) by UID in an open table, at most half full; position -1: a free slot.
    std::vector<std::pair<int32_t, int32_t>> Slots;
  };
  std::vector<TUnitIndex> FUnitIndexes;

  // The unit's first entry of the current round in the log on that side (FindEntry's answer,
  // found by a walk of the side's entries when FindFlagEntries is set).
  TBattleLogUnitInfo* RoundEntry(TBattleLog& Log, const TUnit* Unit, bool FirstSide);
  // Where the flags of one of the exchange's two elements go: the unit and round they were
  // found for, and the entry found in its faction's log and in the other faction's, each with
  // the number the list it was found in had then (the entry holds while that list has not
  // moved; another faction's list has another number).
  // The element they were found for and the two factions are kept too: the next flags of
  // the same element in the same exchange go straight to the entries while no unit or element
  // has changed lists (the element's unit and stack, and the other element's, are those read)
  // and both elements keep their faction numbers.
  struct TFlagTarget {
    const TSubUnit* Element = nullptr;
    TFaction* Own = nullptr;
    TFaction* Other = nullptr;
    uint64_t UnitsAt = 0, ElementsAt = 0;  // TGroup's and TUnit's last list numbers
    int32_t OwnUID = -1, AcrossUID = -1;   // the two elements' faction numbers
    const TUnit* Unit = nullptr;
    int32_t Round = -1;
    struct TFound {
      bool Read = false;
      uint64_t Stamp = 0;
      TBattleLogUnitInfo* Entry = nullptr;
    } OwnEntry, OtherEntry;
  };
  std::array<TFlagTarget, 2> FFlagTargets;  // the attacker's, the defender's
  // The faction number of the exchange's element across from Element (-1: none).
  int32_t AcrossUIDOf(const TSubUnit* Element) const;
  TBattleLogUnitInfo* KeptEntry(TFlagTarget::TFound& K, TFaction& F, const TUnit* Unit, bool FirstSide);
  void AddFlag(TBattleLog& Log, TUnit* Unit, bool FirstSide, int32_t Flag, int32_t Value);

  void StartDay(int32_t RegionUID, int32_t Day);
  void FightRound(TRegionCmn* Cmn);
  void RangeLoop(TRegionCmn* Cmn);
  void EndRound(TRegionCmn* Cmn);
  void EndDay(TRegionCmn* Cmn);
  // Copies of the entry in the attacker draw at the current range; 0 when it may not act.
  int32_t AttackerCopies(int32_t Index, bool Report);
  // Fills FReaches for the round sub-list (none kept for plain reads).
  void KeepReaches();
  // Whether the element may never act on this day's field: a target type kept off land, no
  // move type, or a field it cannot cross.
  bool BarredFromField(TSubUnit& E, const TModel& M);
  void WeighAttackers();
  int32_t DrawAttacker();
  // Whether most of the unit's elements are broken, as IsMostlyMarked answers; while the
  // weighing of several entries keeps it (nothing a weighing reads changes in between), read
  // once per unit in a row instead of once per entry.
  bool MostlyMarked(const TUnit& U);
  struct TMarksKept {
    explicit TMarksKept(TBattleEngine& E);
    ~TMarksKept();
    TBattleEngine& Engine;
  };
  bool FMarksKept = false;
  const TUnit* FMarkedUnit = nullptr;
  bool FMarked = false;
  std::string RegionName() const;
  // True while the faction is one of the game's factions (compared by address: a faction
  // taken out of the game may be gone, so it is never read).
  bool InGame(const TFaction* Faction) const;
  // Leaves out of List every faction no longer in the game, with a report naming Where.
  void LeaveOutRemoved(std::vector<TFaction*>& List, const char* Where);
};

// The copies per unit position of TG in an attacking unit's target draw: each combat unit its
// elements' hits scaled by their signature (1 .. 256), or, when TG holds no combat unit, every
// unit one; none for an empty position. False when no unit is a combat unit.
bool WeighTargetUnits(const TGroup& TG, std::vector<int32_t>& Copies);
// The target draw as a bag of unit UIDs, the copies of each unit in stack order (the draw
// from the copies above matches it).
void FillTargetBag(const TGroup& TG, TRandomBag& Bag);

// Whether a unit of the stack is a supply unit (its count above 0), as the exchange asks it.
bool StackHasSupplyUnit(const TGroup& G);

// The front end's voice player (the media library's voices): the voice Kind of the voice set
// VoiceTag, from the side that Even chooses. Nil without a window: nothing is played.
extern void (*PlayBattleVoice)(int32_t Kind, const std::string& VoiceTag, bool Even);
