// Crises: a diplomatic confrontation between an initiating and a receiving faction, perhaps
// watched by a mediator. Each party's faction list holds its own copy; the game keeps a
// working list that the host merges the copies into and resolves round by round. The crisis
// owns its mandatory agenda, the three parties' agenda lists, its result with the step of
// every agenda played, and the prestige pool of the stakes.
#pragma once

#include <cstdint>
#include <string>

#include "core/UGlobClasses.h"
#include "factions/UDiplomacy.h"
#include "platform/UObjectList.h"

class TCrisisList;
class TFaction;
class TFactions;
class TWorld;

// The prestige each side has put at stake.
class TCrisisPrestigePool {
public:
  bool Calculated = false;
  int32_t StakeInitiator = 0;
  int32_t StakeReceiver = 0;
  int32_t StakeMediator = 0;  // only read and stored
  int32_t StakeTotal = 0;

  void Assign(const TCrisisPrestigePool& Source);
  // "[CISingle]" Calculated|StakeInitiator|StakeReceiver|StakeMediator|StakeTotal "[CISingle]"
  std::string Serialize() const;
  // False (reported), the pool unchanged, unless the marked part holds five fields.
  bool UnSerialize(const std::string& S);
};

// One agenda played during the resolution.
class TCrisisStepResult : public TObject {
public:
  int32_t AgendaDefUID = 0;
  bool InControl = false;
  int32_t FacUID = 0;
  int32_t Intensity = 0;
  int32_t Dominance = 0;
  bool Success = false;
  bool StepReservedFlag = false;

  void Assign(const TCrisisStepResult& Source);
  // Seven fields joined by "|", no markers.
  std::string Serialize() const;
  bool UnSerialize(const std::string& S);
};

class TCrisisStepResultList : public TObjectList<TCrisisStepResult> {
public:
  using TObjectList<TCrisisStepResult>::Add;
  TCrisisStepResult* NewStepResult();
  // Outside the list a report and the first step, or nil on an empty list.
  TCrisisStepResult* Get(int32_t Index) const;
  void Assign(const TCrisisStepResultList& Source);
  // Every step followed by "&".
  std::string Serialize() const;
  // Appends (the list is not emptied) one step per "&"-field, a step that cannot be read
  // kept with its zero values. Always true.
  bool UnSerialize(const std::string& S);
};

// The outcome: prestige changes, the mandatory agenda's success, war, and the steps.
class TCrisisResult {
public:
  static constexpr int32_t NoValue = -2147483647 - 1;
  bool ResultReservedFlag = false;
  bool MandatoryAgendaSuccess = false;
  int32_t PrestigeInitiator = NoValue;
  int32_t PrestigeReceiver = NoValue;
  int32_t PrestigeMediator = NoValue;
  int32_t War = -1;  // -1 not decided, 0 peaceful end, 1 war
  TCrisisStepResultList Steps;

  void Assign(const TCrisisResult& Source);
  // "[CRSingle]" six fields each followed by "|" "[CRSingle]" "[CSRL]" steps "[CSRL]"
  std::string Serialize() const;
  bool UnSerialize(const std::string& S);
};

class TCrisis : public TUIDObject {
public:
  // The state of a new crisis; the mandatory agenda draws a diplomatic item UID.
  explicit TCrisis(TCrisisList* AOwner);
  TCrisis(const TCrisis&) = delete;
  TCrisis& operator=(const TCrisis&) = delete;

  TCrisisList* Owner;
  int32_t State = 0;  // 0 created, 1 open, 2 agendas sent, 3 ended
  int32_t FacInitiatorUID = -1;
  int32_t FacReceiverUID = -1;
  int32_t FacMediatorUID = -1;  // -1: no mediator
  int32_t CrisisIntensity = 0;
  int32_t InitiatorDominance = 0;
  bool InitiatorJustCause = false;
  int32_t RiskedCIInitiator = 0;
  int32_t RiskedCIReceiver = 0;
  int32_t ReservedInt = 0;
  TDiploItem MandatoryAgenda;
  TDiploItemList AgendasInitiator;
  TDiploItemList AgendasReceiver;
  TDiploItemList AgendasMediator;
  int32_t CRInitiator = 0;
  int32_t CRReceiver = 0;
  TCrisisResult Result;
  TCrisisPrestigePool PrestigePool;
  int32_t InitialCRInitiator = 0;
  int32_t InitialCRReceiver = 0;
  int32_t CRCostInitiator = 0;
  int32_t CRCostReceiver = 0;
  bool OutOfControl = false;
  int32_t OutOfControlFacUID = -1;
  int32_t SingleRoundCI = 0;

  // Every field but the owner; the agendas, result and pool copied.
  void Assign(const TCrisis& Source);
  // The single fields compared; agendas, result and pool are not.
  bool Equals(const TCrisis& Other) const;
  int32_t GetDominance() const { return InitiatorDominance; }
  void SetDominance(int32_t V);  // clamped to -5 .. 5
  // 0 initiator, 1 receiver, 2 mediator: the role of the faction whose list holds the
  // crisis; -1 for none or a crisis outside a faction's list.
  int32_t GetOwnFactionRole() const;
  TDiploItemList* GetOwnFacAgendaList();
  TWorld* GetGameSim(bool Silent) const;
  TFaction* GetFacInitiator(bool Silent) const;
  TFaction* GetFacReceiver(bool Silent) const;
  TFaction* GetFacMediator(bool Silent) const;

  std::string Serialize();
  // False (reported) unless the single part holds 24 fields.
  bool UnSerialize(const std::string& S);

  // ---- the resolution ----
  // Plays the agendas round by round to a result; state 3 at its end.
  void CalculateCrisisResult();
  void CalcPrestigePool();
  // Charges nothing: the conciliation cost takes effect with the agenda's effects.
  void PayCosts(TDiploItem* Agenda, TFaction* Faction);
  // The dice test of an agenda of the sender against the recipient.
  bool CheckAgendaSuccess(TDiploItem* Agenda, TFaction* Sender, TFaction* Recipient);
  // The effects of a successful agenda played by the faction (its role by UID).
  void ApplyAgendaEffects(TDiploItem* Agenda, TFaction* Faction);
  // Side 0 initiator, 1 receiver: whether the crisis stays under control.
  bool CheckCrisisTension(int32_t Side);
  void ApplyCrisisOutOfControlEffects(int32_t Side);
  // Shares the prestige by dominance and just cause; draws war for a crisis out of control.
  void FinalizeCrisis();

private:
  // The same tests and effects with the playing side given (0, 1, 2) and the recipient's side
  // (0, 1): a crisis whose initiator is its receiver still plays each move as its own side.
  bool AgendaSucceeds(TDiploItem* Agenda, int32_t RecipientSide);
  void ApplyEffectsOfSide(TDiploItem* Agenda, TFaction* Faction, int32_t Side);
  TFaction* FindFaction(int32_t UID, bool Silent, const char* Where, const char* Message) const;
};

class TCrisisList : public TObjectList<TCrisis> {
public:
  // The game's working list (owner the world) or a faction's list.
  explicit TCrisisList(TWorld* AWorld = nullptr) : World(AWorld) {}
  explicit TCrisisList(TFaction* AFaction) : World(nullptr), Faction(AFaction) {}

  TWorld* World;
  TFaction* Faction = nullptr;
  int32_t fCI_UIDCount = 0;  // the next crisis UID handed out
  std::string Name = "Crises";

  using TObjectList<TCrisis>::Add;
  TCrisis* NewCrisis();
  // fCI_UIDCount, then counts on.
  int32_t NextUID();
  // Raises the counter past UID, so that a crisis made later never repeats it.
  void RaiseUIDCountPast(int32_t UID);
  // Outside the list a report and the first crisis, or nil on an empty list.
  TCrisis* Get(int32_t Index) const;
  TCrisis* GetCrisisByUID(int32_t UID) const;
  TWorld* GetGameSim(bool Silent) const;

  // fCI_UIDCount "&" "[CItem]", then every crisis followed by "[CItem]".
  std::string Serialize();
  // Clears; a crisis that cannot be read leaves the list empty and answers false.
  bool UnSerialize(const std::string& S);
};

// The game's crisis counter raised past every crisis the factions' lists hold: a game loaded
// with crises must not hand out their UIDs again.
void RaiseCrisisUIDCount(TCrisisList& Game, const TFactions& Factions);
