// A faction's counters of the battle it is fighting in a region: what it and its opponents
// brought (postures, power, elements, models, leaders, men, horses and guns), the hits
// inflicted, and the retreats. The battle engine resets it when a battle starts and its
// report window reads it; the battle decisions of the faction fill it.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/UKeyedLists.h"

class TSubUnit;
class TUnit;

// One sub-unit line of a battle log as a text brings it (no operation adds one).
class TBattleLogSUInfo {
public:
  std::string Name;
  std::array<int32_t, 4> Values{};
};

// One unit in one round of a battle, on one side: who it was, its state when the round began
// and now, its totals and its leader, and the combat flags worked out from the accumulators.
class TBattleLogUnitInfo {
public:
  TUnit* Unit = nullptr;                    // while the battle runs; nil for a read entry
  std::array<int32_t, 32> Sums{}, Counts{};  // flag accumulators, index 1 .. 32 at 0 .. 31
  int32_t UnitUID = -1, Round = 0;
  std::string UnitName, GroupName, CommanderShortName = "NULL";
  int32_t UnitDefUID = -1;
  int32_t StartHits = 0, StartCohesion = 0, StartExperience = 0;
  int32_t Hits = 0, Cohesion = 0, Experience = 0;
  std::array<int32_t, 4> Totals{};  // totals 4 .. 7
  int32_t LeaderModelUID = -1, LeaderStrategic = 0, LeaderOffensive = 0, LeaderDefensive = 0;
  uint32_t CombatFlags = 0;
  int32_t Total9 = 0;
};

// One side's unit entries of a battle log, in the order they came, with where the first entry
// of each unit and round stands: a battle adds an entry for every unit and round and looks one
// up for every count and flag it books, and a walk of the list grew with the battle. Entries
// change in place only in their values: a listed entry keeps its unit and round.
class TBattleLogSide {
public:
  using TList = std::vector<TBattleLogUnitInfo>;
  TBattleLogSide() = default;
  // A copy is another list: it takes a number of its own.
  TBattleLogSide(const TBattleLogSide& O) : FList(O.FList), FFirst(O.FFirst) {}
  TBattleLogSide(TBattleLogSide&& O) noexcept : FList(std::move(O.FList)), FFirst(std::move(O.FFirst)) { O.Touch(); }
  TBattleLogSide& operator=(const TBattleLogSide& O) {
    FList = O.FList;
    FFirst = O.FFirst;
    Touch();
    return *this;
  }
  TBattleLogSide& operator=(TBattleLogSide&& O) noexcept {
    FList = std::move(O.FList);
    FFirst = std::move(O.FFirst);
    Touch();
    O.Touch();
    return *this;
  }
  // Moves whenever entries are added or taken away (each change takes a fresh number shared
  // by all lists): an entry found while it has not moved is still the one Find answers, at
  // the same place.
  uint64_t Changed() const { return FStamp; }
  size_t size() const { return FList.size(); }
  bool empty() const { return FList.empty(); }
  const TBattleLogUnitInfo& operator[](size_t I) const { return FList[I]; }
  TList::const_iterator begin() const { return FList.begin(); }
  TList::const_iterator end() const { return FList.end(); }
  void push_back(TBattleLogUnitInfo E);
  void pop_back();
  void clear();
  // The first entry of the unit in the round; nil when none.
  TBattleLogUnitInfo* Find(int32_t UnitUID, int32_t Round);
  const TBattleLogUnitInfo* Find(int32_t UnitUID, int32_t Round) const;

private:
  friend class TBattleLog;  // changes the entries' values
  static uint64_t Key(int32_t UnitUID, int32_t Round) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(UnitUID)) << 32) | static_cast<uint32_t>(Round);
  }
  void Touch() { FStamp = ++Stamps; }
  TList FList;
  std::unordered_map<uint64_t, size_t> FFirst;  // (unit UID, round) -> its first entry
  static inline uint64_t Stamps = 0;
  uint64_t FStamp = ++Stamps;
};

// The detailed log of a battle: one entry per unit that took part, on the faction's own side
// or the opposing one, with its counters, and the state of every entry kept round by round.
// Counter 9 counts the commitments of the unit's elements; the others (hits and cohesion done
// and received, flags) are written by the exchanges.
class TBattleLog {
public:
  static constexpr int32_t CounterCount = 16;
  struct TUnitEntry {
    int32_t UnitUID = -1;
    int32_t FactionUID = -1;
    bool Own = false;
    int32_t FirstRound = 0;
    std::array<int32_t, CounterCount> Counters{};
    // ---- the battle engine's counters ----
    // Combat flags 1 .. 32 (slot 0 unused): the sum of the values recorded and their count.
  };
  std::vector<TUnitEntry> Entries;  // in the order the units entered the battle
  // Round -> the entries as they stood when that round was recorded.
  std::map<int32_t, std::vector<TUnitEntry>> Rounds;

  // Adds the unit's entry on the own or the opposing side unless it has one.
  void AddUnitEntry(TUnit* Unit, int32_t Round, bool Own);
  // The same for a unit that several logs take in turn, unchanged meanwhile: the round entry
  // (AddUnit's) is made by the first log that adds one and kept in Made for the next.
  void AddUnitEntry(TUnit* Unit, int32_t Round, bool Own, std::optional<TBattleLogUnitInfo>& Made);
  // Adds Value to one counter of the unit's entry on that side; nothing without an entry or
  // for a counter outside 0 .. CounterCount - 1.
  void AddUnitCount(TUnit* Unit, int32_t Round, bool Own, int32_t Counter, int32_t Value);
  // The same with the unit's round entry on that side already found (FindEntry's answer, nil
  // when none), for a caller that keeps it and spares the walk of the side's list.
  void AddUnitCount(TUnit* Unit, bool Own, int32_t Counter, int32_t Value, TBattleLogUnitInfo* RoundEntry);
  // The entry of the unit on that side; nil when none.
  const TUnitEntry* Find(int32_t UnitUID, bool Own) const;
  // Keeps the current state of every entry for the round.
  void RecordRound(int32_t Round) { Rounds[Round] = Entries; }
  void Clear() {
    Entries.clear();
    Rounds.clear();
    FIndex.clear();
    for (auto& L : SUInfos) L.clear();
    for (auto& L : UnitInfos) L.clear();
  }

  // ---- the round-by-round unit entries the log window lists and the summary text carries ----
  // Sub-unit entries of the first and the second side (only a read text makes them).
  std::array<std::vector<TBattleLogSUInfo>, 2> SUInfos;
  // Unit entries of the first and the second side, one per unit and round.
  std::array<TBattleLogSide, 2> UnitInfos;

  bool HasEntry(const TUnit* Unit, int32_t Round, bool FirstSide) const;
  // Adds the unit's entry of that round and side (its names, commander, hits, cohesion,
  // experience and leader as they stand); false when it has one already.
  bool AddUnit(TUnit* Unit, int32_t Round, bool FirstSide);
  // The same with the entry made once for several logs (see AddUnitEntry); a Made of another
  // unit or round is made again.
  bool AddUnit(TUnit* Unit, int32_t Round, bool FirstSide, std::optional<TBattleLogUnitInfo>& Made);
  // The unit's first entry of that round and side; nil when none.
  TBattleLogUnitInfo* FindEntry(const TUnit* Unit, int32_t Round, bool FirstSide);
  // The same found by a walk of the side's entries (for the checks that compare the two).
  TBattleLogUnitInfo* WalkForEntry(const TUnit* Unit, int32_t Round, bool FirstSide);
  // The Index-th entry (from 0) of that round on that side; nil when none.
  TBattleLogUnitInfo* GetEntry(int32_t Index, int32_t Round, bool FirstSide);
  int32_t CountEntries(int32_t Round, bool FirstSide) const;
  // Kind 1 .. 3 set hits, cohesion, experience now; 4 .. 7 add to totals 4 .. 7; 8 adds flag
  // bits; 9 adds to total 9; any other kind changes nothing.
  TBattleLogUnitInfo* SetUnitValue(const TUnit* Unit, int32_t Round, bool FirstSide, int32_t Kind, int32_t Value);
  // What SetUnitValue does to the entry it found.
  static void ApplyUnitValue(TBattleLogUnitInfo& E, int32_t Kind, int32_t Value);
  // Accumulates Value under the flag index (1 .. 32); a report for any other index.
  TBattleLogUnitInfo* UpdateUnitCbtFlag(const TUnit* Unit, int32_t Round, bool FirstSide, int32_t Index,
                                        int32_t Value);
  // At the end of a round: every entry of the round takes the unit's state now and the
  // combat flags its accumulators earned.
  void ComputeFlags(int32_t Round);
  // The flags an entry's accumulators earn (added to those it has).
  static uint32_t FlagsOf(const TBattleLogUnitInfo& E);
  // "#BtlLog#" and four sections (sub-units of each side, units of each side), each closed
  // by the marker; an empty section is "NULL".
  std::string Serialize() const;
  // Clears and reads that text form; whatever does not make a whole entry is left out.
  void UnSerialize(const std::string& Text);

private:
  std::map<int64_t, size_t> FIndex;  // (unit UID, side) -> its entry
  static int64_t Key(int32_t UnitUID, bool Own) { return static_cast<int64_t>(UnitUID) * 2 + (Own ? 1 : 0); }

};

// One side's counters as the faction records them.
struct TBattleSideSummary {
  int32_t MinPosture = 99;  // the lowest posture of the side's stacks; -1 for an assault
  int32_t Power = 0;
  int32_t Elements = 0;     // every element counted
  int32_t FightingElements = 0;  // elements that are not lone leaders nor of model type 5
  TDoubleList ModelCounts;  // model UID -> elements
  // Percentages of the elements once divided (counts before): unit state value 1, ammunition
  // covered, inside a structure, forced march.
  int32_t StateOnePerc = 0, AmmoPerc = 0, InStructurePerc = 0, ForcedMarchPerc = 0;
  int32_t ActivationSum = 0, WindGaugeSum = 0;  // per element, then divided
  int32_t Entrenchment = 0;                     // per element, then divided
  std::string LeaderText;  // per lone leader: model, ratings, rank, experience level, "|"
  TSubUnit* Commander = nullptr;
  int32_t CommanderModel = -1;
  int32_t Men = 0, Horses = 0, Guns = 0;
  int32_t CommandPenaltyCount = 0;  // elements of stacks with a command penalty
  int32_t DefendingCount = 0;       // elements of land stacks not attacking nor crossing
  int32_t LandingCount = 0;         // elements of stacks landing on a beach
  int32_t CrossingCount = 0;        // elements of stacks fighting across a crossing
};

class TBattleSummary {
public:
  TBattleSideSummary Own, Enemy;
  int32_t Weather = 0;
  int32_t HitsInflicted1 = 0, HitsInflicted2 = 0;  // the two hits-inflicted counters
  int32_t Retreats = 0;
  int32_t ForcedRetreats = 0;
  int32_t RetreatsWithoutRoom = 0;       // of this faction's side
  int32_t OppRetreatsWithoutRoom = 0;    // of the side it fought
  // Elements of the faction that failed their quality check at the start of a round, and
  // those of its opponents ("strCbtIndicTQFailedOwn", "strCbtIndicTQFailedOpp").
  int32_t TQFailedOwn = 0, TQFailedOpp = 0;
  // Model UID -> elements lost, by fire and in assaults.
  std::map<int32_t, int32_t> FireLosses, AssaultLosses;
  TBattleLog DetailedLog;
  void AddLoss(int32_t ModelUID, bool ByFire) { ++(ByFire ? FireLosses : AssaultLosses)[ModelUID]; }
  void Reset() { *this = TBattleSummary(); }

  // ---- the battle engine's counters ----
  // Written by the exchanges, the retreats and the outcome of a battle day; own counts the
  // faction's elements, opp its opponents'.
  int32_t LuckSum = 0, LuckRolls = 0;      // (100 - roll) of the faction's own rolls
  int32_t OppRollSum = 0, OppRolls = 0;    // rolls made against the faction
  int32_t FireHitsDone = 0, FireHitsTaken = 0;
  int32_t AssaultHitsDone = 0, AssaultHitsTaken = 0;
  int32_t MenLost = 0, HorsesLost = 0, GunsLost = 0;
  int32_t MenKilled = 0, HorsesKilled = 0, GunsKilled = 0;
  int32_t RoutedOwn = 0, RoutedOpp = 0;
  int32_t WarSupplyLost = 0, WarSupplyDestroyed = 0;
  int32_t ConscriptsLost = 0, ConscriptsDestroyed = 0;
  int32_t VPGained = 0, VPGiven = 0;
  int32_t MoraleGained = 0, MoraleLost = 0;
  // The last round for which the faction's retreat messages were written; -1 none yet.
  int32_t RetreatMsgRound = -1;
  // The battle's stamp: outcome (1 won, -1 lost, 0 draw), region, turn, the faction
  // definitions of both sides and the map view's scroll offsets.
  int32_t Outcome = 0, BattleRegion = -1, BattleTurn = 0;
  int32_t OwnFactionDef = -1, OppFactionDef = -1;
  int32_t ViewX = 0, ViewY = 0;
  // Model UID -> enemy elements destroyed, by fire and in assaults.
  std::map<int32_t, int32_t> FireKills, AssaultKills;
  void AddKill(int32_t ModelUID, bool ByFire) { ++(ByFire ? FireKills : AssaultKills)[ModelUID]; }
  // The longest range at which the faction acted and was acted against; elements it
  // captured and lost to capture.
  int32_t MaxRangeOwn = 0, MaxRangeOpp = 0, CapturedOwn = 0, CapturedOpp = 0;

  // ---- the summary's text form: 95 fields separated by "\xA4" ----
  // Model UID -> elements, in counting order: 1 own, 2 enemy, 3 and 4 gained (flag set or
  // not), 5 and 6 lost (flag set or not).
  struct TPairList {
    std::vector<int32_t> Keys, Counts;
    void Count(int32_t Key);
    void Clear() {
      Keys.clear();
      Counts.clear();
    }
    bool Empty() const { return Keys.empty(); }
  };
  std::array<TPairList, 6> Pairs;
  // Text fields 7 .. 82 are the counters above, one set for the engine and the text: 7 .. 11
  // and 44 .. 48 the sides' percentages, 13 and 50 their commanders, 14 .. 35 the engine's
  // own and opposing pairs (fire and assault hits done and taken, men, horses and guns lost
  // and killed, routs, failed quality checks, war supply and conscripts lost and destroyed,
  // LuckSum and OppRollSum written as averages over LuckRolls and OppRolls, the longest
  // ranges), 38, 39 the sides' power, 40 .. 43 retreats without room and captures, 51 the
  // weather, 52, 53 entrenchment, 54 .. 57 hits inflicted and retreats, 60 .. 63 victory
  // points and national morale gained and given, 64 .. 66 and 70 .. 72 the sides' men,
  // horses and guns, 76 .. 82 the stamp (outcome, region, faction definitions, turn, view).
  // The fields no counter names live here (read and written through GetField, SetField).
  std::array<int32_t, 76> Fields{};
  std::array<std::string, 10> Reserved;  // fields 86 .. 95
  // Filled by reading a text: the leaders of each side, the leaders lost and gained, and the
  // abilities of each side's leaders.
  std::vector<int32_t> OwnLeaderModels, EnemyLeaderModels, LostLeaders, GainedLeaders, OwnLeaderAbilities,
      EnemyLeaderAbilities;

  TBattleSummary() { ClearFields(); }
  // Empties every list and the log and sets every field to its default.
  void Clear() { Reset(); }
  void CountOwnElement(const TSubUnit* Element);
  void CountEnemyElement(const TSubUnit* Element);
  void CountGained(int32_t ModelUID, bool Flag) { Pairs[Flag ? 2 : 3].Count(ModelUID); }
  void CountLost(int32_t ModelUID, bool Flag) { Pairs[Flag ? 4 : 5].Count(ModelUID); }
  // Text field N (7 .. 82), wherever the summary keeps it; 0 outside.
  int32_t GetField(int32_t N) const;
  void SetField(int32_t N, int32_t Value);
  // The text; the summary itself is not changed, so two writes give the same text.
  std::string Serialize() const;
  // Clears, then reads a text; false (with a report) when it is refused.
  bool UnSerialize(const std::string& Text);

private:
  void ClearFields();
  int32_t* FieldRef(int32_t N);
};
