/*
 * Keeps figures per data UID in two parallel slot series, by turn and by year, next to four combat
 * tables, and turns all of it into one text line and back. A figure enters through
 * SetOverTurnsData, which places the turn relative to the world's start turn, grows both series,
 * empties outdated slots and adds the amount to the turn's and the year's slot. Slot positions
 * carry the meaning, so purging resets entries in place and the text writes "NULL" for a blank
 * one. Reading the line back depends on the order in which Serialize writes the tables and the two
 * series.
 */
#include "factions/UFactionHistory.h"

#include <algorithm>
#include <climits>
#include <exception>

#include "core/UFieldSplit.h"
#include "core/UProfiler.h"
#include "core/ZuProcUtils.h"
#include "factions/UFaction.h"
#include "regions/UWorld.h"

namespace {

// Stands before the year slots, between the two series and after the turn slots; UnSerialize
// locates both series by it, so writer and reader must share the same marker.
const char* const HisTag = "#FacHis#";

// No more slots than this many turns after the game's first: a turn number beyond it (which
// only a damaged file can bring) would cost memory without bound.
constexpr int32_t MaxSlots = 1 << 20;

// The first blank-separated word of a field.
std::string FirstWord(const std::string& S) {
  // Only the blank character counts as a separator here: "  Elite 2" gives "Elite", and a field of
  // blanks gives an empty string, which AddAttrib skips.
  const size_t B = S.find_first_not_of(' ');
  if (B == std::string::npos) return std::string();
  const size_t E = S.find(' ', B);
  return S.substr(B, E == std::string::npos ? std::string::npos : E - B);
}

// The amounts sit in the list's keys and the names in its values, so an entry is found by a scan
// over the values. "Elite 2|Guard" with Amount 5 adds 5 to both "Elite" and "Guard". Sums are
// taken in 64 bits and held at the 32-bit limits, unlike THistorySlot::Accumulate, which wraps.
void AddAttrib(TMixedDoubleList& L, const std::string& Attributes, int32_t Amount) {
  const TMergedFields F(Attributes, '|');
  for (int32_t I = 1; I <= F.Count(); ++I) {
    const std::string Name = FirstWord(F.Field(I));
    if (Name.empty()) continue;
    int32_t At = -1;
    for (int32_t J = 0; J < L.Count() && At < 0; ++J)
      if (SameText(L.Values[J], Name)) At = J;
    if (At >= 0)
      L.Keys.SetInt(At, static_cast<int32_t>(std::clamp<int64_t>(
                            static_cast<int64_t>(L.Keys.GetInt(At)) + Amount, INT32_MIN, INT32_MAX)));
    else
      L.Add(Amount, Name);
  }
}

// A table's text; "NULL" for an empty one. A name never holds the list's separators.
std::string TableText(const TMixedDoubleList& L) {
  if (L.Count() == 0) return "NULL";
  std::string S;
  for (int32_t I = 0; I < L.Count(); ++I) {
    std::string Name = L.Values[I];
    // '|' ends a field of the table, '&' ends the table and '#' could form the history marker, so
    // each becomes '/': amount 5 under "A&B" is written as "5|A/B|".
    for (char& C : Name)
      if (C == '|' || C == '&' || C == '#') C = '/';
    S += L.Keys[I] + "|" + Name + "|";
  }
  return S;
}

void ReadSlots(const std::string& S, TFactionHistory::DataHistoryStore_Type& Slots) {
  const TMergedFields F(S, '&');
  Slots.clear();
  Slots.resize(static_cast<size_t>(F.Count()));
  for (int32_t I = 1; I <= F.Count(); ++I) {
    // The slot stays null but keeps its place, since a field's position is its turn or year index.
    if (Trim(F.Field(I)) == "NULL") continue;
    auto L = std::make_unique<THistorySlot>();
    L->UnSerialize(F.Field(I));
    Slots[static_cast<size_t>(I - 1)] = std::move(L);
  }
}

void WriteSlots(std::string& S, const TFactionHistory::DataHistoryStore_Type& Slots) {
  // A missing slot and one without pairs both write "NULL"; leaving them out would shift every
  // later slot to an earlier turn or year.
  for (const auto& L : Slots) S += (L && L->Count() > 0 ? L->Serialize() : std::string("NULL")) + "&";
}

// Last is included and may be negative, which empties nothing, or lie past the end, where the loop
// stops at the size. The vector is not shortened, so the remaining slots keep their indexes.
void EmptySlots(TFactionHistory::DataHistoryStore_Type& Slots, int64_t Last) {
  for (int64_t I = 0; I <= Last && I < static_cast<int64_t>(Slots.size()); ++I) Slots[static_cast<size_t>(I)].reset();
}

}  // namespace

// The pointer leads into FPairs and is valid only until a pair is added or the slot is read anew.
const std::pair<int32_t, int32_t>* THistorySlot::Find(int32_t DataUID) const {
  for (const auto& P : FPairs)
    if (P.first == DataUID) return &P;
  return nullptr;
}

bool THistorySlot::TryGetValue(int32_t DataUID, int32_t& Amount) const {
  const auto* P = Find(DataUID);
  Amount = P ? P->second : 0;
  return P != nullptr;
}

int32_t THistorySlot::GetValue(int32_t DataUID) const {
  int32_t Amount;
  // Needs no initial value: TryGetValue sets it to 0 when the UID is absent.
  TryGetValue(DataUID, Amount);
  return Amount;
}

bool THistorySlot::ContainsKey(int32_t DataUID) const { return Find(DataUID) != nullptr; }

void THistorySlot::Accumulate(int32_t DataUID, int32_t Amount) {
  // The cast only undoes the const of Find, as the slot itself is being changed here. The sum goes
  // through unsigned because signed overflow is undefined in C++.
  if (auto* P = const_cast<std::pair<int32_t, int32_t>*>(Find(DataUID)))
    P->second = static_cast<int32_t>(static_cast<uint32_t>(P->second) + static_cast<uint32_t>(Amount));
  else
    FPairs.emplace_back(DataUID, Amount);
}

std::string THistorySlot::Serialize() const {
  if (FPairs.empty()) return "NULL";
  std::string R;
  for (const auto& [Key, Amount] : FPairs) {
    R += std::to_string(Key);
    R += '|';
    R += std::to_string(Amount);
    R += '|';
  }
  return R;
}

void THistorySlot::UnSerialize(const std::string& S) {
  TDoubleList L;
  L.UnSerialize(S, true);
  FPairs.clear();
  FPairs.reserve(static_cast<size_t>(L.Count()));
  // Pairs are appended without merging; should a UID come twice, the lookups answer with the
  // first.
  for (int32_t I = 0; I < L.Count(); ++I) FPairs.emplace_back(L.Keys.GetInt(I), L.IntValues.GetInt(I));
}

// Without a faction or a world, turns count from 0.
int32_t TFactionHistory::StartTurn() const {
  const TWorld* W = Faction ? Faction->GetWorld() : nullptr;
  return W ? W->GetStartTurn() : 0;
}

int32_t TFactionHistory::TurnsPerYear() const {
  const TWorld* W = Faction ? Faction->GetWorld() : nullptr;
  const int32_t N = W ? W->GetTurnsPerYear() : 12;
  // The result is a divisor in the year calculations, so it must stay above 0; negative values
  // read as 12 too.
  return N > 0 ? N : 12;  // a stored 0 reads as 12
}

void TFactionHistory::ClearCbtTotals() {
  FamilyCbtTotals.Clear();
  FamilyCbtTotals2.Clear();
  AttribCbtTotals.Clear();
  AttribCbtTotals2.Clear();
}

void TFactionHistory::ClearSeries() {
  TurnData.clear();
  YearData.clear();
}

void TFactionHistory::AddFamilyCbt(int32_t Family, int32_t Amount) { FamilyCbtTotals.SetValue(Family, Amount, true, false); }

void TFactionHistory::AddFamilyCbt2(int32_t Family, int32_t Amount) {
  FamilyCbtTotals2.SetValue(Family, Amount, true, false);
}

void TFactionHistory::AddAttribCbt(const std::string& Attributes, int32_t Amount) {
  AddAttrib(AttribCbtTotals, Attributes, Amount);
}

void TFactionHistory::AddAttribCbt2(const std::string& Attributes, int32_t Amount) {
  AddAttrib(AttribCbtTotals2, Attributes, Amount);
}

int32_t TFactionHistory::GetFamilyCbt(int32_t Family) const { return FamilyCbtTotals.GetValue(Family); }

int32_t TFactionHistory::GetAttribCbt(const std::string& Name) const {
  for (int32_t I = 0; I < AttribCbtTotals.Count(); ++I)
    if (SameText(AttribCbtTotals.Values[I], Name)) return AttribCbtTotals.Keys.GetInt(I);
  return 0;
}

// The same range test as in EnsureSlots, but without a report or any growth. The 64-bit difference
// cannot overflow for extreme turn numbers.
bool TFactionHistory::HasSlotFor(int32_t Turn) const {
  const int64_t T = static_cast<int64_t>(Turn) - StartTurn();
  return T >= 0 && T < MaxSlots;
}

namespace {

// The slots of turn slot T (0 or more) and of its year slot Y made.
void GrowSlots(TFactionHistory& H, int64_t T, int64_t Y) {
  // Series only get longer here, so writing an earlier turn leaves later slots alone; new entries
  // are null until a figure is set.
  if (static_cast<int64_t>(H.YearData.size()) <= Y) H.YearData.resize(static_cast<size_t>(Y + 1));
  if (static_cast<int64_t>(H.TurnData.size()) <= T) H.TurnData.resize(static_cast<size_t>(T + 1));
}

// Empties the slots older than the kind keeps at turn slot T and year slot Y.
void EmptyOldSlots(TFactionHistory& H, int64_t T, int64_t Y, int32_t Kind) {
  int32_t KeepTurns = 1, KeepYears = 10;
  if (Kind == 0) {
    KeepTurns = 120;
    KeepYears = 100;
  } else if (Kind == 1 || Kind == 2) {
    KeepTurns = 24;
    KeepYears = 20;
  }
  // The last slot to empty is T - KeepTurns: for kind 0 at T = 150, slots 0 to 30 go and 31 to 150
  // stay, which is 120 turns. As each keep count is at least 1, the slots of T and Y themselves
  // survive.
  EmptySlots(H.TurnData, T - KeepTurns);
  EmptySlots(H.YearData, Y - KeepYears);
}

}  // namespace

bool TFactionHistory::EnsureSlots(int32_t Turn) {
  const int32_t Start = StartTurn();
  const int64_t T = static_cast<int64_t>(Turn) - Start;
  if (T < 0 || T >= MaxSlots) {
    Log({"TFactionHistory.EnsureSlots", "No history slot for the turn (Turn/StartTurn):", Turn, Start}, sevError);
    return false;
  }
  // With 12 turns a year, a turn 25 after the start gets turn slot 25 and year slot 2.
  GrowSlots(*this, T, T / TurnsPerYear());
  return true;
}

void TFactionHistory::PurgeData(int32_t Turn, int32_t Kind) {
  try {
    const int64_t T = static_cast<int64_t>(Turn) - StartTurn();
    // Before the first turn both limits come out negative, so nothing is emptied.
    EmptyOldSlots(*this, T, T < 0 ? -1 : T / TurnsPerYear(), Kind);
  } catch (const std::exception& E) {
    Log({"TFactionHistory.PurgeData", "Exception caught:", E.what(), Faction ? Faction->UID : -1,
         Faction ? Faction->GetName() : std::string()},
        sevError);
  }
}

namespace {

// A new slot's room: the economy phases set a dozen figures per faction and turn.
constexpr size_t SlotRoom = 16;

}  // namespace

void TFactionHistory::SetOverTurnsData(int32_t DataUID, int32_t Turn, int32_t Amount) {
  // The span refers to this local pair, which outlives the call below.
  const std::pair<int32_t, int32_t> Figure{DataUID, Amount};
  SetOverTurnsData(std::span<const std::pair<int32_t, int32_t>>(&Figure, 1), Turn);
}

void TFactionHistory::SetOverTurnsData(std::span<const std::pair<int32_t, int32_t>> Figures, int32_t Turn) {
  // The turn's slot and its year's, read once for the growing, the purge and the settings
  // (the phases set a dozen figures per faction and turn). The purge empties the same slots
  // whenever it runs, and the settings make none of them: once is enough for all figures.
  int64_t T = 0, Y = 0;
  // Without a faction, kind 0 applies, which keeps the most.
  int32_t Kind = 0;
  bool Read = false, Purged = false;
  for (const auto& [DataUID, Amount] : Figures) {
    // Caught per figure, so one that fails is reported and the following ones are still tried.
    try {
      if (!Read) {
        T = static_cast<int64_t>(Turn) - StartTurn();
        if (T >= 0 && T < MaxSlots) Y = T / TurnsPerYear();
        Kind = Faction ? Faction->GetFactionKind() : 0;
        // Set last: if a lookup above throws, the next figure reads everything again instead of
        // using half-set values.
        Read = true;
      }
      if (T < 0 || T >= MaxSlots) {
        EnsureSlots(Turn);  // its report
        continue;
      }
      // Has to come before the slots are indexed below; for later figures the sizes already fit
      // and it changes nothing.
      GrowSlots(*this, T, Y);
      if (!Purged) EmptyOldSlots(*this, T, Y, Kind);
      Purged = true;
      for (auto* Slot : {&TurnData[static_cast<size_t>(T)], &YearData[static_cast<size_t>(Y)]}) {
        // Slots are made on their first figure, so turns without figures hold no list.
        if (!*Slot) *Slot = std::make_unique<THistorySlot>(SlotRoom);
        (*Slot)->Accumulate(DataUID, Amount);
      }
    } catch (const std::exception& E) {
      Log({"THost.TFactionHistory.SetOverTurnsData", "Exception caught:", E.what(), Faction ? Faction->UID : -1,
           Faction ? Faction->GetName() : std::string(), "DataUID:", DataUID, "Turn:", Turn, "Amount:", Amount},
          sevError);
    }
  }
}

std::string TFactionHistory::Serialize() const {
  std::string S = FamilyCbtTotals.Serialize() + "&" + FamilyCbtTotals2.Serialize() + "&" +
                  TableText(AttribCbtTotals) + "&" + TableText(AttribCbtTotals2) + "&";
  // GrowSlots lengthens both series together, so testing the turns is enough here.
  if (TurnData.empty()) return S;
  S += HisTag;
  // Years go first; UnSerialize takes the text after the first marker as years and after the
  // second as turns.
  WriteSlots(S, YearData);
  S += HisTag;
  WriteSlots(S, TurnData);
  S += HisTag;
  return S;
}

bool TFactionHistory::UnSerialize(const std::string& S) {
  const TMergedFields F(S, '&');
  // The split runs over the whole line, series included, but the first four fields are the combat
  // tables. With fewer fields the tables keep their present contents, while the series are
  // replaced in any case.
  if (F.Count() > 3) {
    FamilyCbtTotals.UnSerialize(F.Field(1), true);
    FamilyCbtTotals2.UnSerialize(F.Field(2), true);
    AttribCbtTotals.UnSerialize(F.Field(3), true);
    AttribCbtTotals2.UnSerialize(F.Field(4), true);
  }
  ClearSeries();
  ReadSlots(TextBetween(S, HisTag, 1), YearData);
  ReadSlots(TextBetween(S, HisTag, 2), TurnData);
  return true;
}
