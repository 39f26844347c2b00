/*
 * Collects what happened in a battle and turns it into text and back. While the battle runs,
 * counts go into per-unit log entries and into the summary's numbered fields; at the end of a
 * round the log turns its accumulated values into flag bits. Writing puts six model lists, the
 * numeric fields, the leader texts, the log and the reserved texts in a fixed order, and reading
 * relies on that order. One mapping from field number to member serves both directions, so a
 * change there alters the saved form.
 */
#include "factions/UBattleSummary.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <numeric>

#include "core/UFieldSplit.h"
#include "core/UProfiler.h"
#include "core/URounding.h"
#include "database/UAbiDef.h"
#include "database/UModel.h"
#include "forces/UGroup.h"
#include "forces/USubUnit.h"
#include "forces/UUnit.h"

namespace {

// Splits the top level of the summary text; the lists and the log split their own content with
// "|", so a top-level text must not contain this byte.
const char Sep = '\xA4';
const char* const LogMarker = "#BtlLog#";
// An empty leader list is written as this filler: a field left empty would shift every later
// field of the text one place.
const char* const EmptyList = "NULL";

// A text field as an integer: digits with an optional sign; anything else reads as 0.
int32_t FieldInt(const std::string& S) {
  // Spaces around the number are allowed, so " -12 " reads as -12, while "12a" and a lone sign
  // read as 0.
  size_t I = 0;
  while (I < S.size() && S[I] == ' ') ++I;
  size_t J = I;
  if (J < S.size() && (S[J] == '-' || S[J] == '+')) ++J;
  const size_t Digits = J;
  while (J < S.size() && S[J] >= '0' && S[J] <= '9') ++J;
  if (J == Digits) return 0;
  while (J < S.size() && S[J] == ' ') ++J;
  if (J != S.size()) return 0;
  errno = 0;
  const long long V = std::strtoll(S.c_str() + I, nullptr, 10);
  // strtoll stops at the ends of its own range, so a number too long even for it fails here as
  // well; 3000000000 reads as 0.
  if (V > INT32_MAX || V < INT32_MIN) return 0;
  return static_cast<int32_t>(V);
}

bool IsLeaderModel(int32_t ModelUID) {
  if (!Models || ModelUID < 0 || ModelUID >= Models->Count()) return false;
  const TModel* M = static_cast<const TObjectList<TModel>&>(*Models).Get(ModelUID);
  return M && M->IsLeader();
}

// Collects the abilities of four definition kinds. Unknown models are skipped, and an ability that
// two leaders share is listed twice.
void AddLeaderAbilities(const std::vector<int32_t>& Leaders, std::vector<int32_t>& Abilities) {
  if (!Models) return;
  for (int32_t UID : Leaders) {
    if (UID < 0 || UID >= Models->Count()) continue;
    const TModel* M = static_cast<const TObjectList<TModel>&>(*Models).Get(UID);
    if (!M) continue;
    for (const auto& A : M->Abilities) {
      const TAbiDef* D = A->Definition;
      if (D && (D->Kind == 0 || D->Kind == 9 || D->Kind == 10 || D->Kind == 11)) Abilities.push_back(D->UID);
    }
  }
}

// Moves every leader model of the pair list (scanned from the last position) to Leaders.
void MoveLeaders(TBattleSummary::TPairList& P, std::vector<int32_t>& Leaders) {
  // Going backwards keeps the lower positions valid while entries are erased. With keys 5, 8, 9
  // where 5 and 9 are leaders, Leaders receives 9 then 5, and 8 stays.
  for (size_t I = P.Keys.size(); I-- > 0;)
    if (IsLeaderModel(P.Keys[I])) {
      Leaders.push_back(P.Keys[I]);
      // Key and count go together so the two lists stay aligned. The count is dropped: a leader
      // counted three times is listed once.
      P.Keys.erase(P.Keys.begin() + static_cast<std::ptrdiff_t>(I));
      P.Counts.erase(P.Counts.begin() + static_cast<std::ptrdiff_t>(I));
    }
}

}  // namespace

// ---------------------------------------------------------------- the battle log

const TBattleLog::TUnitEntry* TBattleLog::Find(int32_t UnitUID, bool Own) const {
  // The answer points into Entries, so it may dangle once another unit is added.
  const auto It = FIndex.find(Key(UnitUID, Own));
  return It == FIndex.end() ? nullptr : &Entries[It->second];
}

void TBattleLog::AddUnitEntry(TUnit* Unit, int32_t Round, bool Own) {
  std::optional<TBattleLogUnitInfo> Made;
  AddUnitEntry(Unit, Round, Own, Made);
}

void TBattleLog::AddUnitEntry(TUnit* Unit, int32_t Round, bool Own, std::optional<TBattleLogUnitInfo>& Made) {
  if (!Unit) return;
  // The round's entry of the log window (own side first).
  AddUnit(Unit, Round, Own, Made);
  // The round entry above is added for each new round, but the battle-long entry just once per
  // side, so FirstRound keeps the round of the first call.
  if (Find(Unit->UID, Own)) return;
  TUnitEntry E;
  E.UnitUID = Unit->UID;
  E.FactionUID = Unit->FactionUID;
  E.Own = Own;
  E.FirstRound = Round;
  // Taken before the push, the size is the position the new entry will get.
  FIndex[Key(E.UnitUID, Own)] = Entries.size();
  Entries.push_back(E);
}

void TBattleLog::AddUnitCount(TUnit* Unit, int32_t Round, bool Own, int32_t Counter, int32_t Value) {
  if (!Unit || Counter < 0 || Counter >= CounterCount) return;
  const auto It = FIndex.find(Key(Unit->UID, Own));
  // A unit without a battle-long entry is passed over here, yet its round entry may still take the
  // value below.
  if (It != FIndex.end()) Entries[It->second].Counters[static_cast<size_t>(Counter)] += Value;
  // The counters that are totals of the round's entry add there too.
  if ((Counter >= 4 && Counter <= 7) || Counter == 9) SetUnitValue(Unit, Round, Own, Counter, Value);
}

void TBattleLog::AddUnitCount(TUnit* Unit, bool Own, int32_t Counter, int32_t Value, TBattleLogUnitInfo* RoundEntry) {
  if (!Unit || Counter < 0 || Counter >= CounterCount) return;
  const auto It = FIndex.find(Key(Unit->UID, Own));
  if (It != FIndex.end()) Entries[It->second].Counters[static_cast<size_t>(Counter)] += Value;
  // The other counters stay out of the round entry, because ApplyUnitValue would take 1 to 3 as
  // new hits, cohesion or experience and 8 as flag bits.
  if (RoundEntry && ((Counter >= 4 && Counter <= 7) || Counter == 9)) ApplyUnitValue(*RoundEntry, Counter, Value);
}

void TBattleLogSide::push_back(TBattleLogUnitInfo E) {
  // A fresh stamp tells holders of an earlier Find result to look again, as the push may move the
  // entries.
  Touch();
  // try_emplace leaves an existing key alone, so the index keeps naming the first entry of a unit
  // and round. The key must be built before E is moved from.
  FFirst.try_emplace(Key(E.UnitUID, E.Round), FList.size());
  FList.push_back(std::move(E));
}

void TBattleLogSide::pop_back() {
  if (FList.empty()) return;
  Touch();
  const auto It = FFirst.find(Key(FList.back().UnitUID, FList.back().Round));
  // The key goes only if it names the entry being removed. With the same unit and round at
  // positions 2 and 5, popping 5 leaves the index at 2.
  if (It != FFirst.end() && It->second == FList.size() - 1) FFirst.erase(It);
  FList.pop_back();
}

void TBattleLogSide::clear() {
  Touch();
  FList.clear();
  FFirst.clear();
}

TBattleLogUnitInfo* TBattleLogSide::Find(int32_t UnitUID, int32_t Round) {
  const auto It = FFirst.find(Key(UnitUID, Round));
  return It == FFirst.end() ? nullptr : &FList[It->second];
}

const TBattleLogUnitInfo* TBattleLogSide::Find(int32_t UnitUID, int32_t Round) const {
  // The cast is sound because the other Find changes nothing; the result is handed back as const.
  return const_cast<TBattleLogSide*>(this)->Find(UnitUID, Round);
}

bool TBattleLog::HasEntry(const TUnit* Unit, int32_t Round, bool FirstSide) const {
  return Unit && UnitInfos[FirstSide ? 0 : 1].Find(Unit->UID, Round);
}

bool TBattleLog::AddUnit(TUnit* Unit, int32_t Round, bool FirstSide) {
  std::optional<TBattleLogUnitInfo> Made;
  return AddUnit(Unit, Round, FirstSide, Made);
}

bool TBattleLog::AddUnit(TUnit* Unit, int32_t Round, bool FirstSide, std::optional<TBattleLogUnitInfo>& Made) {
  // A repeated call for the same unit, round and side changes neither the log nor Made.
  if (!Unit || HasEntry(Unit, Round, FirstSide)) return false;
  // Pointer, UID and round must all match before the prepared entry is reused. A copy is stored,
  // and later counts go to that copy, so Made still holds the starting state for the next log.
  if (Made && Made->Unit == Unit && Made->UnitUID == Unit->UID && Made->Round == Round) {
    UnitInfos[FirstSide ? 0 : 1].push_back(*Made);
    return true;
  }
  TBattleLogUnitInfo& E = Made.emplace();
  E.Unit = Unit;
  E.UnitUID = Unit->UID;
  E.Round = Round;
  E.UnitName = Unit->GetName();
  // Without a group the group name stays empty and the commander keeps the "NULL" default.
  if (TGroup* G = Unit->GetGroup()) {
    E.GroupName = G->GetName();
    if (TSubUnit* L = G->GetLeader())
      if (const TModel* M = L->GetModel()) E.CommanderShortName = M->ShortName.empty() ? "NULL" : M->ShortName;
  }
  E.UnitDefUID = Unit->UnitType;
  // Start and current values begin equal; ComputeFlags later refreshes the current ones and leaves
  // the start ones for comparison.
  E.StartHits = E.Hits = Unit->GetTotalHits(false);
  E.StartCohesion = E.Cohesion = Unit->GetTotalCohesion();
  E.StartExperience = E.Experience = Unit->GetAvgExpLevel();
  // A unit without a leader keeps model -1 and ratings of 0.
  if (TSubUnit* L = Unit->GetLeader()) {
    E.LeaderModelUID = L->ModelUID;
    E.LeaderStrategic = L->GetStrategic();
    E.LeaderOffensive = L->GetOffensive();
    E.LeaderDefensive = L->GetDefensive();
  }
  UnitInfos[FirstSide ? 0 : 1].push_back(E);
  return true;
}

TBattleLogUnitInfo* TBattleLog::FindEntry(const TUnit* Unit, int32_t Round, bool FirstSide) {
  return Unit ? UnitInfos[FirstSide ? 0 : 1].Find(Unit->UID, Round) : nullptr;
}

TBattleLogUnitInfo* TBattleLog::WalkForEntry(const TUnit* Unit, int32_t Round, bool FirstSide) {
  if (!Unit) return nullptr;
  // Goes by the list alone and not the index; both give the earliest match, so a different answer
  // means the index is out of step.
  for (TBattleLogUnitInfo& E : UnitInfos[FirstSide ? 0 : 1].FList)
    if (E.UnitUID == Unit->UID && E.Round == Round) return &E;
  return nullptr;
}

TBattleLogUnitInfo* TBattleLog::GetEntry(int32_t Index, int32_t Round, bool FirstSide) {
  if (Index < 0) return nullptr;
  // Index drops only on entries of the wanted round. With Index 1 and entries of rounds 1, 2, 2
  // the first is skipped, the second lowers Index to 0 and the third is returned.
  for (TBattleLogUnitInfo& E : UnitInfos[FirstSide ? 0 : 1].FList)
    if (E.Round == Round && Index-- == 0) return &E;
  return nullptr;
}

int32_t TBattleLog::CountEntries(int32_t Round, bool FirstSide) const {
  int32_t N = 0;
  for (const TBattleLogUnitInfo& E : UnitInfos[FirstSide ? 0 : 1])
    if (E.Round == Round) ++N;
  return N;
}

TBattleLogUnitInfo* TBattleLog::SetUnitValue(const TUnit* Unit, int32_t Round, bool FirstSide, int32_t Kind,
                                             int32_t Value) {
  // The entry is returned so that a caller can keep it and pass it to the AddUnitCount that takes
  // a round entry.
  TBattleLogUnitInfo* E = FindEntry(Unit, Round, FirstSide);
  if (E) ApplyUnitValue(*E, Kind, Value);
  return E;
}

void TBattleLog::ApplyUnitValue(TBattleLogUnitInfo& E, int32_t Kind, int32_t Value) {
  // Kinds 1 to 3 overwrite, 4 to 7 and 9 add up, and 8 sets bits without clearing any. Totals 4 to
  // 7 sit in slots 0 to 3.
  switch (Kind) {
    case 1: E.Hits = Value; break;
    case 2: E.Cohesion = Value; break;
    case 3: E.Experience = Value; break;
    case 4: case 5: case 6: case 7: E.Totals[static_cast<size_t>(Kind - 4)] += Value; break;
    case 8: E.CombatFlags |= static_cast<uint32_t>(Value); break;
    case 9: E.Total9 += Value; break;
    default: break;
  }
}

TBattleLogUnitInfo* TBattleLog::UpdateUnitCbtFlag(const TUnit* Unit, int32_t Round, bool FirstSide, int32_t Index,
                                                  int32_t Value) {
  TBattleLogUnitInfo* E = FindEntry(Unit, Round, FirstSide);
  if (!E) return nullptr;
  // This check guards the two arrays of 32 slots. A refused index is logged but still returns the
  // entry, so a non-null result does not mean the value was booked.
  if (Index < 1 || Index > 32) {
    Log({"TBattleLog.UpdateUnitCbtFlag", "Erroneous CbtFlag", Index, "value", Value}, sevError);
    return E;
  }
  // Sum and count must move together, since FlagsOf works on their average.
  E->Sums[static_cast<size_t>(Index - 1)] += Value;
  E->Counts[static_cast<size_t>(Index - 1)] += 1;
  return E;
}

// Each index earns at most one bit, judged by its average. Values 12 and 20 under index 1 give 16,
// which sets bit 1; a sum of 60 over 3 records under index 4 gives 20, which sets bit 3.
uint32_t TBattleLog::FlagsOf(const TBattleLogUnitInfo& E) {
  uint32_t F = 0;
  // The unsigned 1 is needed for bit 31, which index 32 can set.
  auto Bit = [&F](int B) { F |= 1u << B; };
  for (int I = 1; I <= 32; ++I) {
    const int32_t C = E.Counts[static_cast<size_t>(I - 1)];
    // Without a record there is no average, and the division below would be by zero.
    if (C <= 0) continue;
    const double A = static_cast<double>(E.Sums[static_cast<size_t>(I - 1)]) / C;
    switch (I) {
      case 1: Bit(A <= 10 ? 2 : A <= 25 ? 1 : 0); break;
      // Thresholds are tested from the strict end, so the narrower case wins; an average above 35
      // sets neither bit.
      case 4: if (A <= 20) Bit(3); else if (A <= 35) Bit(4); break;
      case 6: if (A >= 0.5) Bit(5); break;
      case 7: if (A > 2) Bit(7); else if (A > 0) Bit(6); break;
      case 9: if (A >= 0.5) Bit(8); break;
      case 10: if (A > 3) Bit(10); else if (A > 0) Bit(9); break;
      case 12: if (A >= 0.5) Bit(11); break;
      case 13: if (A >= 0.5) Bit(12); break;
      case 14: if (A >= 125) Bit(14); else if (A >= 110) Bit(13); break;
      case 16: if (A >= 125) Bit(16); else if (A >= 110) Bit(15); break;
      case 18: if (A >= 0.5) Bit(17); break;
      case 19: if (A >= 0.5) Bit(18); break;
      // One record is enough here, whatever its value; index 22 works the same way.
      case 20: Bit(19); break;
      case 21: if (A >= 0.5) Bit(20); break;
      case 22: Bit(21); break;
      case 23: if (A >= 0.33) Bit(22); break;
      case 24: if (A >= 0.33) Bit(23); break;
      case 25: if (A >= 0.33) Bit(24); break;
      case 26: if (A >= 0.5) Bit(25); break;
      // Low and high averages each have a bit, and those strictly between 35 and 65 earn none.
      case 27: if (A <= 35) Bit(26); else if (A >= 65) Bit(27); break;
      case 29: if (A >= 0.2) Bit(28); break;
      case 31: if (A >= 2) Bit(30); break;
      case 32: if (A >= 1) Bit(31); break;
      // Indexes 2, 3, 5, 8, 11, 15, 17, 28 and 30 are accumulated but set no bit.
      default: break;
    }
  }
  return F;
}

void TBattleLog::ComputeFlags(int32_t Round) {
  for (auto& L : UnitInfos)
    for (TBattleLogUnitInfo& E : L.FList) {
      if (E.Round != Round) continue;
      // The unit is asked for its state now, so the pointer must still be valid when the round
      // closes. Entries read from text have no unit and keep their stored values.
      if (E.Unit) {
        E.Hits = E.Unit->GetTotalHits(false);
        E.Cohesion = E.Unit->GetTotalCohesion();
        E.Experience = E.Unit->GetAvgExpLevel();
      }
      // Or-ing keeps bits set earlier through kind 8, and a second call for the same round takes
      // no bit away.
      E.CombatFlags |= FlagsOf(E);
    }
}

std::string TBattleLog::Serialize() const {
  // The text carries SUInfos and UnitInfos. Entries, Rounds and the flag accumulators are not
  // written, so a log that was read back has none of them.
  std::string S = LogMarker;
  for (const auto& L : SUInfos) {
    if (L.empty()) S += EmptyList;
    for (const TBattleLogSUInfo& E : L) {
      // A sub-unit takes 11 words: the name, four values and six fillers. The reader steps by that
      // number, so both must change together.
      S += E.Name + "|";
      for (int32_t V : E.Values) S += std::to_string(V) + "|";
      for (int I = 1; I <= 6; ++I) S += "PH" + std::to_string(I) + "|";
    }
    S += LogMarker;
  }
  for (const auto& L : UnitInfos) {
    if (L.empty()) S += EmptyList;
    // A unit takes 30 words: 22 of data, then eight fillers. The reader picks them by position, so
    // their order is fixed.
    for (const TBattleLogUnitInfo& E : L) {
      const auto Int = [&S](int64_t V) { S += std::to_string(V) + "|"; };
      Int(E.UnitUID);
      Int(E.Round);
      S += E.UnitName + "|" + E.GroupName + "|" + E.CommanderShortName + "|";
      for (int32_t V : {E.UnitDefUID, E.StartHits, E.StartCohesion, E.StartExperience, E.Hits, E.Cohesion,
                        E.Experience})
        Int(V);
      for (int32_t V : E.Totals) Int(V);
      for (int32_t V : {E.LeaderModelUID, E.LeaderStrategic, E.LeaderOffensive, E.LeaderDefensive}) Int(V);
      // Written as a signed number: with bit 31 set it prints as negative, which FieldInt accepts.
      // The unsigned form would exceed its range and read back as 0.
      Int(static_cast<int32_t>(E.CombatFlags));
      Int(E.Total9);
      for (int I = 1; I <= 8; ++I) S += "PH" + std::to_string(I) + "|";
    }
    S += LogMarker;
  }
  return S;
}

void TBattleLog::UnSerialize(const std::string& Text) {
  Clear();
  // Section k lies between the k-th and the (k+1)-th marker.
  std::vector<std::string> Sections;
  const std::string M = LogMarker;
  size_t Pos = Text.find(M);
  while (Pos != std::string::npos && Sections.size() < 4) {
    const size_t Start = Pos + M.size();
    const size_t Next = Text.find(M, Start);
    // A last section without its closing marker is dropped, not read in part.
    if (Next == std::string::npos) break;
    Sections.push_back(Text.substr(Start, Next - Start));
    // The marker that closes one section also opens the next, so the search goes on from it and
    // not from behind it.
    Pos = Next;
  }
  for (size_t K = 0; K < Sections.size(); ++K) {
    const TMergedFields F(Sections[K], '|');
    const int32_t N = F.Count();
    if (K < 2) {
      // A sub-unit section must divide evenly into 11 words or all of it is skipped: 22 words give
      // two entries, 23 give none. The "NULL" filler fails here too.
      if (N <= 10 || N % 11 != 0) continue;
      for (int32_t R = 0; R + 11 <= N; R += 11) {
        TBattleLogSUInfo E;
        E.Name = F.Field(R + 1);
        for (int I = 0; I < 4; ++I) E.Values[static_cast<size_t>(I)] = FieldInt(F.Field(R + 2 + I));
        SUInfos[K].push_back(std::move(E));
      }
    } else {
      // Unit sections are more lenient: 65 words give two entries and the last five are ignored.
      if (N < 30) continue;
      for (int32_t R = 0; R + 30 <= N; R += 30) {
        TBattleLogUnitInfo E;
        // Field numbers count from 1 within the entry, so the second entry's first word is word 31
        // of the section.
        const auto I = [&](int32_t Field) { return FieldInt(F.Field(R + Field)); };
        E.UnitUID = I(1);
        E.Round = I(2);
        E.UnitName = F.Field(R + 3);
        E.GroupName = F.Field(R + 4);
        E.CommanderShortName = F.Field(R + 5);
        E.UnitDefUID = I(6);
        E.StartHits = I(7);
        E.StartCohesion = I(8);
        E.StartExperience = I(9);
        E.Hits = I(10);
        E.Cohesion = I(11);
        E.Experience = I(12);
        for (int T = 0; T < 4; ++T) E.Totals[static_cast<size_t>(T)] = I(13 + T);
        E.LeaderModelUID = I(17);
        E.LeaderStrategic = I(18);
        E.LeaderOffensive = I(19);
        E.LeaderDefensive = I(20);
        // Casting the signed number back restores all 32 bits, including the top one.
        E.CombatFlags = static_cast<uint32_t>(I(21));
        E.Total9 = I(22);
        // Sections 2 and 3 hold the units of sides 0 and 1. Adding through push_back also fills
        // the index, so Find works on a log that was read.
        UnitInfos[K - 2].push_back(std::move(E));
      }
    }
  }
}

// ---------------------------------------------------------------- the summary

void TBattleSummary::TPairList::Count(int32_t Key) {
  // New keys go to the end, which keeps the counting order; the search is linear over the distinct
  // models.
  for (size_t I = 0; I < Keys.size(); ++I)
    if (Keys[I] == Key) {
      ++Counts[I];
      return;
    }
  Keys.push_back(Key);
  Counts.push_back(1);
}

void TBattleSummary::ClearFields() {
  // Runs in the constructor, so Reset and Clear get these defaults by assigning a new summary.
  Fields.fill(0);
  Weather = -1;
  Own.CommanderModel = Enemy.CommanderModel = -1;
  // Fields 36 and 37 have no named member, so these values land in Fields, at slots 29 and 30.
  SetField(36, 2);  // T12, own and enemy
  SetField(37, 2);
  // These numbers lead to BattleRegion and the two faction definitions, where -1 stands for none.
  for (int32_t N : {77, 78, 79}) SetField(N, -1);
  for (size_t I = 0; I < Reserved.size(); ++I) Reserved[I] = "PH" + std::to_string(I + 1);
}

void TBattleSummary::CountOwnElement(const TSubUnit* Element) {
  // Once one element is counted here, Serialize writes this list and ignores Own.ModelCounts.
  if (Element) Pairs[0].Count(Element->ModelUID);
}

void TBattleSummary::CountEnemyElement(const TSubUnit* Element) {
  if (Element) Pairs[1].Count(Element->ModelUID);
}

namespace {
// The text fields the side counters above hold (the rest live in Fields).
int32_t* SideField(TBattleSideSummary& S, int32_t Stat) {
  // Both sides share this numbering from 1: text field 7 of the own side and field 44 of the
  // enemy's both arrive as 1.
  switch (Stat) {
    case 1: return &S.StateOnePerc;
    case 2: return &S.AmmoPerc;
    case 3: return &S.InStructurePerc;
    case 4: return &S.ActivationSum;
    case 5: return &S.ForcedMarchPerc;
    default: return nullptr;
  }
}
}  // namespace

int32_t TBattleSummary::GetField(int32_t N) const {
  // FieldRef is not const because SetField writes through it; here its result is only read.
  const int32_t* P = const_cast<TBattleSummary*>(this)->FieldRef(N);
  return P ? *P : 0;
}

void TBattleSummary::SetField(int32_t N, int32_t Value) {
  // A number outside 7 to 82 is ignored without a report.
  if (int32_t* P = FieldRef(N)) *P = Value;
}

int32_t* TBattleSummary::FieldRef(int32_t N) {
  // This range also bounds the default case below, where 7 maps to slot 0 and 82 to slot 75, the
  // last of the 76.
  if (N < 7 || N > 82) return nullptr;
  if (N >= 7 && N <= 11) return SideField(Own, N - 6);
  if (N >= 44 && N <= 48) return SideField(Enemy, N - 43);
  switch (N) {
    case 13: return &Own.CommanderModel;
    // T1 .. T11, own then enemy: what the battle engine counted while the battle ran.
    case 14: return &FireHitsDone;
    case 15: return &FireHitsTaken;
    case 16: return &AssaultHitsDone;
    case 17: return &AssaultHitsTaken;
    case 18: return &MenLost;
    case 19: return &MenKilled;
    case 20: return &HorsesLost;
    case 21: return &HorsesKilled;
    case 22: return &GunsLost;
    case 23: return &GunsKilled;
    case 24: return &RoutedOwn;
    case 25: return &RoutedOpp;
    case 26: return &TQFailedOwn;
    case 27: return &TQFailedOpp;
    case 28: return &WarSupplyLost;
    case 29: return &WarSupplyDestroyed;
    case 30: return &ConscriptsLost;
    case 31: return &ConscriptsDestroyed;
    case 32: return &LuckSum;     // T10: written as the average over LuckRolls
    case 33: return &OppRollSum;  // and over OppRolls
    case 34: return &MaxRangeOwn;
    case 35: return &MaxRangeOpp;
    case 38: return &Own.Power;  // T13, the power of the side's groups at the start
    case 39: return &Enemy.Power;
    case 40: return &RetreatsWithoutRoom;
    case 41: return &OppRetreatsWithoutRoom;
    case 42: return &CapturedOwn;
    case 43: return &CapturedOpp;
    case 50: return &Enemy.CommanderModel;
    case 51: return &Weather;
    case 52: return &Own.Entrenchment;
    case 53: return &Enemy.Entrenchment;
    case 54: return &HitsInflicted1;
    case 55: return &HitsInflicted2;
    case 56: return &Retreats;
    case 57: return &ForcedRetreats;
    case 60: return &VPGained;  // W7, W8: the own and the enemy's change of victory points
    case 61: return &VPGiven;
    case 62: return &MoraleGained;  // W9, W10: the same of national morale
    case 63: return &MoraleLost;
    case 64: return &Own.Men;
    case 65: return &Own.Horses;
    case 66: return &Own.Guns;
    case 70: return &Enemy.Men;
    case 71: return &Enemy.Horses;
    case 72: return &Enemy.Guns;
    case 76: return &Outcome;
    case 77: return &BattleRegion;
    case 78: return &OwnFactionDef;
    case 79: return &OppFactionDef;
    case 80: return &BattleTurn;
    case 81: return &ViewX;
    case 82: return &ViewY;
    // Reached by 12, 36, 37, 49, 58, 59, 67 to 69 and 73 to 75. Giving one of them a named member
    // means adding a case here, and the saved position stays the same.
    default: return &Fields[static_cast<size_t>(N - 7)];
  }
}

std::string TBattleSummary::Serialize() const {
  // Written from a copy: the sorting and the averaging of T10 must not change the summary,
  // or a second text would divide T10 again.
  std::array<TPairList, 6> P = Pairs;
  // Appends a map's pairs in ascending key order; the sort below sets the final order.
  const auto FromMap = [](TPairList& L, const auto& Counts) {
    for (const auto& [K, C] : Counts) {
      L.Keys.push_back(K);
      L.Counts.push_back(C);
    }
  };
  // The battle's own counters stand for pairs that nothing counted directly.
  if (P[0].Empty())
    for (int32_t I = 0; I < Own.ModelCounts.Count(); ++I) {
      P[0].Keys.push_back(Own.ModelCounts.Keys.GetInt(I));
      P[0].Counts.push_back(Own.ModelCounts.IntValues.GetInt(I));
    }
  if (P[1].Empty())
    for (int32_t I = 0; I < Enemy.ModelCounts.Count(); ++I) {
      P[1].Keys.push_back(Enemy.ModelCounts.Keys.GetInt(I));
      P[1].Counts.push_back(Enemy.ModelCounts.IntValues.GetInt(I));
    }
  // Losses counted one by one through CountLost take precedence; the loss maps fill in only when
  // that list is empty. The two gained lists have no such substitute.
  if (P[4].Empty()) FromMap(P[4], FireLosses);
  if (P[5].Empty()) FromMap(P[5], AssaultLosses);

  std::string S;
  for (TPairList& L : P) {
    // Positions are sorted instead of the keys themselves, so each key still finds its count.
    std::vector<size_t> Order(L.Keys.size());
    std::iota(Order.begin(), Order.end(), 0);
    // Highest key first: keys 4, 9, 7 are written as 9, 7, 4. Equal keys keep their counting
    // order.
    std::stable_sort(Order.begin(), Order.end(), [&L](size_t A, size_t B) { return L.Keys[A] > L.Keys[B]; });
    // An empty list still writes two words of one space each, so its field is not empty and the
    // word count stays even.
    if (Order.empty()) S += " | |";
    for (size_t I : Order)
      S += std::to_string(L.Keys[I]) + "|" + std::to_string(I < L.Counts.size() ? L.Counts[I] : 0) + "|";
    S += Sep;
  }
  for (int32_t N = 7; N <= 82; ++N) {
    int32_t V = GetField(N);
    // A LuckSum of 250 over 5 rolls is written as 50. The floor of 1 covers a battle without
    // rolls, and a summary that was read back, whose LuckRolls is 0, so the average is written
    // again unchanged.
    if (N == 32) V = RoundHalfEven(static_cast<double>(V) / std::max(1, LuckRolls));
    if (N == 33) V = RoundHalfEven(static_cast<double>(V) / std::max(1, OppRolls));
    S += std::to_string(V);
    S += Sep;
  }
  S += (Own.LeaderText.empty() ? std::string(EmptyList) : Own.LeaderText) + Sep;
  S += (Enemy.LeaderText.empty() ? std::string(EmptyList) : Enemy.LeaderText) + Sep;
  S += DetailedLog.Serialize();
  // The separator comes before each reserved text, so nothing follows the last one. That gives 6
  // lists, 76 numbers, 2 leader texts, the log and 10 reserved texts, 95 fields in all.
  for (const std::string& R : Reserved) {
    S += Sep;
    S += R.empty() ? std::string(EmptyList) : R;
  }
  return S;
}

bool TBattleSummary::UnSerialize(const std::string& Text) {
  static const char* const Nth[6] = {"First", "Second", "Third", "Fourth", "Fifth", "Sixth"};
  // Old content is gone even if the text is then refused, and a refusal leaves in place whatever
  // was read before it.
  Clear();
  try {
    const TMergedFields F(Text, Sep);
    for (int32_t K = 0; K < 6; ++K) {
      const TMergedFields W(F.Field(K + 1), '|');
      const int32_t N = W.Count();
      // Words are taken as key and count in turn, so an odd number would leave a key without its
      // count.
      if (N % 2 != 0) {
        Log({"TBattleSummary.UnSerialize", std::string(Nth[K]) + " double-list don't have even number of words"},
            sevError);
        return false;
      }
      TPairList& L = Pairs[static_cast<size_t>(K)];
      for (int32_t I = 1; I < N; I += 2) {
        const int32_t Key = FieldInt(W.Field(I));
        // A negative key is left out with its count, so that keys and counts stay paired.
        if (Key < 0) continue;
        L.Keys.push_back(Key);
        L.Counts.push_back(FieldInt(W.Field(I + 1)));
      }
    }
    // Goes through the same mapping as writing. LuckSum and OppRollSum therefore receive the
    // averages, not the original sums.
    for (int32_t N = 7; N <= 82; ++N) SetField(N, FieldInt(F.Field(N)));
    // Fields 83 and 84 are the leader lists, then the log, then the reserved texts. A text
    // written with an empty leader list left that field out: the log's marker tells where
    // the lists end.
    int32_t LogField = 85;
    for (int32_t N = 83; N <= 85; ++N) {
      const std::string& V = F.Field(N);
      // The log is known by its opening marker, or by the bare text "BL", which holds no marker
      // and so reads as an empty log.
      if (V.rfind(LogMarker, 0) == 0 || V == "BL") {
        LogField = N;
        break;
      }
    }
    // Turns the filler back into an empty text, so an empty leader list survives writing and
    // reading.
    const auto List = [](const std::string& V) { return V == EmptyList ? std::string() : V; };
    // With the log in field 85 both lists are present; in 84 there is one, taken as the own
    // side's; in 83 there is none.
    if (LogField >= 84) Own.LeaderText = List(F.Field(83));
    if (LogField >= 85) Enemy.LeaderText = List(F.Field(84));
    DetailedLog.UnSerialize(F.Field(LogField));
    for (int32_t I = 0; I < 10; ++I) {
      // Counted from the log's actual place, so the reserved texts stay in line when a leader list
      // was left out.
      const std::string& V = F.Field(LogField + 1 + I);
      Reserved[static_cast<size_t>(I)] = V;
    }
    // The gained and lost lists are emptied when their first count is 0, which is how the filler
    // pair of an empty list reads. This must come before the leaders are moved, or the filler's
    // key 0 could be taken for a model.
    for (size_t K = 2; K < 6; ++K)
      if (!Pairs[K].Counts.empty() && Pairs[K].Counts[0] == 0) Pairs[K].Clear();
    // Leaders leave the pair lists here, which then hold ordinary models alone. The abilities are
    // gathered after the move because they are looked up from the leader lists it fills.
    MoveLeaders(Pairs[0], OwnLeaderModels);
    MoveLeaders(Pairs[4], LostLeaders);
    MoveLeaders(Pairs[5], LostLeaders);
    AddLeaderAbilities(OwnLeaderModels, OwnLeaderAbilities);
    MoveLeaders(Pairs[1], EnemyLeaderModels);
    MoveLeaders(Pairs[2], GainedLeaders);
    MoveLeaders(Pairs[3], GainedLeaders);
    AddLeaderAbilities(EnemyLeaderModels, EnemyLeaderAbilities);
    return true;
  } catch (const std::exception&) {
    // An exception from any step of the reading ends here as a logged refusal, so the caller sees
    // false and no exception.
    Log({"TBattleSummary.UnSerialize", "Exception caught, the data format is erroneous:    ", Text}, sevError);
    return false;
  }
}
