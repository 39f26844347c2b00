// The computer player's agendas: one candidate goal of one stack (attack a region, defend
// it, merge, garrison, land ...), what it is worth and for how long it holds; and the stack's
// list of them, saved with the stack so that a goal can span several turns.
#pragma once

#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

#include "database/UAgendaDefs.h"
#include "platform/UObjectList.h"

class TGroup;

// The goal kinds that exist (0..35); kinds 7 and 10 have no name and are never given.
constexpr int32_t AIGoalKindCount = 36;

// A set of goal kinds 0..255 (32 bytes, passed by value); a kind outside never belongs.
using TAIKindSet = std::bitset<256>;
TAIKindSet AIKinds(std::initializer_list<int32_t> Kinds);
bool InKinds(const TAIKindSet& Kinds, int32_t Kind);

class TAIAgenda {
public:
  explicit TAIAgenda(int32_t AOwnerUID);
  virtual ~TAIAgenda() = default;

  int32_t OwnerUID = -1;
  int32_t AuxUID = -1;
  int32_t Kind = 0;
  int32_t BaseValue = INT32_MIN;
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

  void Init(int32_t AOwnerUID, int32_t AAuxUID);
  static void InitDescriptor(TAIADesc& Desc) { Desc = TAIADesc(); }
  void SetKind(int32_t AKind) {
    if (Kind != AKind) Kind = AKind;
  }
  void CopyFrom(const TAIAgenda& Source);
  void AssignDesc(const TAIADesc& Desc);
  // BaseValue x Fitness x Priority div 100 in 32-bit arithmetic (products wrap).
  int32_t GetValue() const;
  static std::string GoalName(int32_t Kind);
  // "Agenda: <goal>, Value: <value>" and, with a target region, ", Region: <UID> <name>".
  std::string Text() const;
  // The 27 fields at "|".
  std::string Serialize() const;
  // Reads the 27 fields (the owner is not read); any other text, or a kind outside the goal
  // kinds, gives the initial agenda.
  void UnSerialize(const std::string& S);
};

class TAIAgendas : public TObjectList<TAIAgenda> {
public:
  using TObjectList<TAIAgenda>::Add;
  int32_t Add(TAIAgenda* Agenda) { return TObjectList<TAIAgenda>::Add(std::unique_ptr<TAIAgenda>(Agenda)); }
  TAIAgenda* AddFromDesc(const TAIADesc& Desc);
  TAIAgenda* Items(int32_t Index) const { return Get(Index); }
  bool Empty() const { return Count() == 0; }

  // Every agenda's text followed by "&"; the empty text for an empty list.
  std::string Serialize() const;
  // The list read from S, every agenda owned by OwnerUID.
  void UnSerialize(int32_t OwnerUID, const std::string& S);
  // Drops the agendas that are over: past their last turn, arrived (when their definition
  // clears on arrival) or whose target is besieged (when it clears if hostile). True when
  // one was dropped.
  bool ClearDone(TGroup& Group, int32_t CurrentTurn);
  // One agenda drawn with weights in proportion to the values (each at least 1); nil for an
  // empty list.
  TAIAgenda* PickWeighted() const;
  // The weights PickWeighted draws with, in list order.
  std::vector<int32_t> PickWeights() const;
  // List (not owning) := the agendas whose kind is in Kinds, in list order.
  void FilterByKinds(const TAIKindSet& Kinds, std::vector<TAIAgenda*>& List) const;
  int32_t MaxPriority() const;
  int32_t CountPriorityAtLeast(int32_t P) const;
  // The highest value of that kind (any kind for -1), values 0 or more; first on ties.
  TAIAgenda* BestOfKind(int32_t AKind) const;
  // The highest value of a kind in the set, values above 0; first on ties.
  TAIAgenda* BestInKinds(const TAIKindSet& Kinds) const;
  bool HasKindIn(const TAIKindSet& Kinds) const;
  void DeleteKinds(const TAIKindSet& Kinds);
  void KeepOnlyKinds(const TAIKindSet& Kinds, bool BestOnly);
};
