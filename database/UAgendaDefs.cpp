/*
 * Loads the agenda definitions through the shared stepped loader and turns a definition into an
 * agenda descriptor with its kind, priority and first and last turn. A search by type text finds
 * the definition and passes its UID on as a list index, so UIDs and positions must agree.
 * Durations count from the game's turn, which is read through a pointer at each call.
 */
#include "database/UAgendaDefs.h"

#include <algorithm>

#include "core/UProfiler.h"
#include "core/USettings.h"
#include "core/ZuProcUtils.h"

namespace {

const char* const LocLoad = "TAgendaDefs.LoadFromFile";

// A Boolean key is set only by the integer 1.
bool ReadFlag(const std::string& F, const std::string& Key) {
  // A missing key reads as "0" and so gives false, as do values such as "2" or "-1".
  return StrToIntSafe(ReadDefText(F, Key, "0"), true, 0) == 1;
}

}  // namespace

// The pointer is kept, not the number behind it, so later descriptors see the turn as it advances.
// The variable it points to must outlive this list.
TAgendaDefs::TAgendaDefs(const std::string& Folder, const int32_t* ACurrentTurn) : CurrentTurn(ACurrentTurn) {
  LoadFromFile(Folder);
  Description = "Agendas Definitions and parameters";
}

void TAgendaDefs::LoadFromFile(const std::string& Folder) {
  TSteppedLoadTexts T;
  T.Location = LocLoad;
  T.SummaryPrefix = "TAgendaDefs.LoadFromFile ";
  T.SummaryMiddle = " Agenda definitions loaded from ";
  T.SummaryClosing = " Agenda definition files";
  T.SequenceMessage =
      "Agenda definitions structure has some discrepancies, make sure that 1 - the UID are "
      "numbered in sequence, 2 - Start from zero";
  LoadSteppedDefinitions<TAgendaDef>(*this, Folder, "qor", T, [](TAgendaDef& D, const std::string& F, int32_t& Step) {
    // Step belongs to the loader and is moved on before each group of keys, so it tells how far a
    // file got.
    Step = 20;
    D.Kind = ReadDefRequiredInt(F, "Kind", LocLoad, "Kind");
    Step = 30;
    D.Name = ReadDefText(F, "Name");
    // A short name is only reported; the definition keeps it and reading goes on.
    if (D.Name.size() <= 3)
      Log({LocLoad, "Incorrect entry for database object (Name): Length < 3", F}, DefValueSeverity());
    D.Description = ReadDefText(F, "Description");
    D.TypeInfoString = ReadDefText(F, "TypeInfoString");
    D.Lock_F = ReadDefRequiredInt(F, "Lock_F", LocLoad, "Lock_F");
    D.Lock_P = ReadDefText(F, "Lock_P");
    D.Duration_F = ReadDefRequiredInt(F, "Duration_F", LocLoad, "Duration_F");
    D.Duration_P = ReadDefText(F, "Duration_P");
    D.ClearIfHostile = ReadFlag(F, "ClearIfHostile");
    D.ClearOnArrival = ReadFlag(F, "ClearOnArrival");
  });
}

TAgendaDef* TAgendaDefs::Get(int32_t Index) const {
  return GetChecked(Index, "TAgendaDefs.Get", "AgendaDef Index out of range (Index/MaxIndex):", true);
}

TAgendaDef* TAgendaDefs::TypeInfoToDef(const std::string& TypeInfo, bool Silent) const {
  // The first match in list order wins when two definitions share a type text.
  for (const auto& D : *this)
    if (SameText(D->TypeInfoString, TypeInfo)) return D.get();
  if (!Silent) Log({"TAgendaDefs.TypeInfoToDef", "TypeInfo", UpperCase(TypeInfo)}, sevError);
  return nullptr;
}

void TAgendaDefs::InitAIADesc(const std::string& TypeInfo, TAIADesc& Desc) const {
  // Reset before the search, so a descriptor used before keeps none of its old values when nothing
  // is found.
  Desc = TAIADesc();
  if (const TAgendaDef* D = TypeInfoToDef(TypeInfo, false))
    InitAIADesc(D->UID, Desc);
  else
    Log({"TAgendaDefs.InitAIADesc", "AgendaDef not found from TypeInfo", TypeInfo}, FullDebug ? sevError : sevReport);
}

void TAgendaDefs::InitAIADesc(int32_t Index, TAIADesc& Desc) const {
  Desc = TAIADesc();
  // Checked here instead of through Get, which would answer a bad index with definition 0 and so
  // fill in the wrong agenda.
  if (Index < 0 || Index > Count() - 1) {
    Log({"TAgendaDefs.InitAIADesc", "AgendaDefs Index out of range (Index/MaxIndex):", Index, Count() - 1},
        sevCritical);
    return;
  }
  const TAgendaDef* D = TObjectList<TAgendaDef>::Get(Index);
  Desc.Kind = Index;
  // Only -1 marks Lock_P as a plain number; with other values of Lock_F the priority stays 0.
  if (D->Lock_F == -1) Desc.Priority = StrToIntSafe(D->Lock_P, true, 0);
  // At turn 12 a Duration_P of "5" gives turns 12 to 17. Unless Duration_F is -1, both turns stay
  // -1.
  if (D->Duration_F == -1) {
    Desc.BeginTurn = Turn();
    // A duration beyond the last turn a game can reach holds to that turn.
    const int64_t End = static_cast<int64_t>(StrToIntSafe(D->Duration_P, true, 0)) + Turn();
    // The sum is made in 64 bits because a duration near INT32_MAX plus the turn would overflow 32
    // bits.
    Desc.EndTurn = static_cast<int32_t>(std::clamp<int64_t>(End, INT32_MIN, INT32_MAX));
  }
}
