// A faction's history: value series per turn and per year of the game (amounts keyed by a data
// UID: merchandise stocks, market, fee and tax figures), of which the oldest are dropped as the
// game goes on, and the combat totals of the current turn by model family and by element
// attribute, for the two sides of each loss. Saved as one text line of the faction record.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/UKeyedLists.h"

class TFaction;
class TWorld;

// One slot of the series: amounts by data UID in the order of their first setting, kept as
// numbers; the text ("UID|amount|" per pair) is made only when the history is written.
class THistorySlot {
public:
  THistorySlot() = default;
  // Room for that many pairs at once: a turn's slot takes a dozen figures of the economy
  // phases one after the other.
  explicit THistorySlot(size_t Room) { FPairs.reserve(Room); }
  int32_t Count() const { return static_cast<int32_t>(FPairs.size()); }
  // The first pair's amount of the UID; false (and 0) when absent.
  bool TryGetValue(int32_t DataUID, int32_t& Amount) const;
  int32_t GetValue(int32_t DataUID) const;
  bool ContainsKey(int32_t DataUID) const;
  // Adds Amount (32-bit wrap-around) to the first pair of the UID, or appends a pair.
  void Accumulate(int32_t DataUID, int32_t Amount);
  // "UID|amount|" per pair; "NULL" for an empty slot.
  std::string Serialize() const;
  // Clears, then reads the text form as a keyed list of integers reads it (with its reports).
  void UnSerialize(const std::string& S);

private:
  const std::pair<int32_t, int32_t>* Find(int32_t DataUID) const;
  std::vector<std::pair<int32_t, int32_t>> FPairs;
};

class TFactionHistory {
public:
  // One slot per turn (or year); an empty slot holds no list.
  using DataHistoryStore_Type = std::vector<std::unique_ptr<THistorySlot>>;

  explicit TFactionHistory(TFaction* AFaction) : Faction(AFaction) {}
  TFactionHistory(const TFactionHistory&) = delete;
  TFactionHistory& operator=(const TFactionHistory&) = delete;

  TDoubleList FamilyCbtTotals, FamilyCbtTotals2;          // model family UID -> amount
  TMixedDoubleList AttribCbtTotals, AttribCbtTotals2;     // (amount, attribute name)
  DataHistoryStore_Type TurnData;  // slot t: turn StartTurn + t
  DataHistoryStore_Type YearData;  // slot y: the turns t with t div TurnsPerYear = y
  TFaction* Faction;               // may be nil

  void ClearCbtTotals();
  void ClearSeries();
  void AddFamilyCbt(int32_t Family, int32_t Amount);
  void AddFamilyCbt2(int32_t Family, int32_t Amount);
  // For every "|"-field of Attributes, its first word names the entry (any case).
  void AddAttribCbt(const std::string& Attributes, int32_t Amount);
  void AddAttribCbt2(const std::string& Attributes, int32_t Amount);
  int32_t GetFamilyCbt(int32_t Family) const;          // 0 when absent
  int32_t GetAttribCbt(const std::string& Name) const;  // 0 when absent

  // Grows both series to hold the slots of Turn. False (reported) for a turn before the
  // game's first, which has no slot.
  bool EnsureSlots(int32_t Turn);
  // Whether Turn has a slot at all (from the game's first turn through the series' limit).
  bool HasSlotFor(int32_t Turn) const;
  // Empties the slots older than the kind keeps: 120 turns and 100 years for kind 0, 24 and
  // 20 for kinds 1 and 2, the current turn and 10 years for any other.
  void PurgeData(int32_t Turn, int32_t Kind);
  // Adds Amount under DataUID to the slots of Turn and of its year.
  void SetOverTurnsData(int32_t DataUID, int32_t Turn, int32_t Amount);
  // The same for each figure (a data UID and its amount) in order, the slots found once: a
  // phase sets several figures of a faction at a time.
  void SetOverTurnsData(std::span<const std::pair<int32_t, int32_t>> Figures, int32_t Turn);

  // The four combat tables, each followed by "&" ("NULL" for an empty one), then, when there
  // is a turn slot, "#FacHis#" year slots "#FacHis#" turn slots "#FacHis#".
  std::string Serialize() const;
  // Always true; what cannot be read is reported by the tables' readers. The series read no
  // more slots than the text has fields.
  bool UnSerialize(const std::string& S);

private:
  int32_t StartTurn() const;
  int32_t TurnsPerYear() const;
};
