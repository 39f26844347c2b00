// Agenda definitions: one file per goal kind of the computer player (GameData\AI, extension
// "qor", subfolders included) saying how long an agenda of that kind holds, its priority,
// and whether it ends when its stack arrives or when its target turns hostile. The list is
// sorted by UID and the UID is the goal kind. Also the agenda descriptor, the plain record
// through which the computer player's steps build agendas from a definition.
#pragma once

#include <cstdint>
#include <string>

#include "core/UGlobClasses.h"
#include "database/UDefList.h"

// The sixteen fields of an agenda, in its order (see forces/UAIAgenda.h).
struct TAIADesc {
  int32_t OwnerUID = -1;
  int32_t AuxUID = -1;
  int32_t Kind = 0;
  int32_t BaseValue = INT32_MIN;  // unset
  int32_t TargetRegion = -1;
  int32_t Fitness = 0;
  int32_t Priority = 0;
  int32_t BeginTurn = -1;
  int32_t EndTurn = -1;
  int32_t TargetFactionUID = -1;
  int32_t TargetUnitUID = -1;
  int32_t AuxGroupUID = -1;
  int32_t PostureOverride = -1;
  int32_t SpecialOrder1 = -1;
  int32_t SpecialOrder2 = -1;
  int32_t SpecialOrder3 = -1;
};

class TAgendaDef : public TUIDObject {
public:
  std::string TypeInfoString;
  std::string Description;
  int32_t Lock_F = INT32_MIN;
  std::string Lock_P;
  int32_t Duration_F = INT32_MIN;
  std::string Duration_P;
  bool ClearIfHostile = false;
  bool ClearOnArrival = false;
};

class TAgendaDefs : public TDefList<TAgendaDef> {
public:
  // An empty list.
  TAgendaDefs() = default;
  // Loads the agenda definitions of Folder; CurrentTurn (not owned, may be nil: turn 0) is the
  // game's turn number, from which agendas made of a definition count their duration.
  TAgendaDefs(const std::string& Folder, const int32_t* CurrentTurn);

  const int32_t* CurrentTurn = nullptr;

  void LoadFromFile(const std::string& Folder);
  // In range: that definition. Out of range: a critical report and definition 0 (nil for an
  // empty list: callers test it).
  TAgendaDef* Get(int32_t Index) const;
  // The first definition whose TypeInfoString is TypeInfo, case ignored; nil when none
  // (reported unless Silent).
  TAgendaDef* TypeInfoToDef(const std::string& TypeInfo, bool Silent) const;
  // Desc made anew, then filled from the definition of that TypeInfo (kind, priority,
  // duration); left at its initial values when none has it.
  void InitAIADesc(const std::string& TypeInfo, TAIADesc& Desc) const;
  // The same from the definition at Index.
  void InitAIADesc(int32_t Index, TAIADesc& Desc) const;

private:
  int32_t Turn() const { return CurrentTurn ? *CurrentTurn : 0; }
};
