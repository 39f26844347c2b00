/*
 * Holds the state of a crisis between an initiator, a receiver and an optional mediator, turns it
 * into marked text and back, and plays it out to a result. CalculateCrisisResult drives the
 * resolution: it sets stakes and ratings, then plays each round's agendas, whose draws and effects
 * work on shared numbers such as intensity, dominance and the two ratings. A tension check after a
 * move of either side can end the crisis early, and FinalizeCrisis then turns the numbers into
 * prestige and possibly war. The list at the end holds the crises, hands out UIDs and gives a
 * crisis the way to its faction and world.
 */
#include "factions/UCrisis.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <stdexcept>
#include <vector>

#include "core/UFieldSplit.h"
#include "core/UGlobProcCalendar.h"
#include "core/UGlobVar.h"
#include "core/URounding.h"
#include "core/ZuProcUtils.h"
#include "database/UDiplomacyDef.h"
#include "database/UFactionDef.h"
#include "factions/UFaction.h"
#include "factions/UScriptLink.h"
#include "regions/UWorld.h"

namespace {

// Each mark both opens and closes its part, so a reader can cut out one part without knowing the
// others. The text inside must not contain the mark again.
const char* const SingleTag = "[CISingle]";
const char* const ResultTag = "[CRSingle]";
const char* const StepsTag = "[CSRL]";
const char* const MandatoryTag = "[CIMandatoryAgenda]";
const char* const InitiatorTag = "[CIListFacInitiator]";
const char* const ReceiverTag = "[CIListFacReceiver]";
const char* const MediatorTag = "[CIListFacMediator]";
const char* const PoolTag = "[CIPrestigePool]";
const char* const CrisisResultTag = "[CICrisisResult]";
const char* const ListTag = "[CItem]";
// Must equal the number of fields TCrisis::Serialize writes between the first pair of marks: 5 up
// to Value, 6 in Ints, the just cause flag, 9 in More and 3 at the end.
constexpr int32_t CrisisFields = 24;

// A text stored in a field: a "|" would add a field, a "&" end the list's counter, a bracket
// could close a marked part early and a brace or a line break would cost the faction record
// its whole line. All become "/".
std::string FieldText(std::string S) {
  // The replacement is one for one and is not undone on reading: "A|B" is stored, and comes back,
  // as "A/B".
  for (char& C : S)
    if (C == '|' || C == '&' || C == '[' || C == ']' || C == '{' || C == '}' || C == '\r' || C == '\n') C = '/';
  return S;
}

// Readers test these fields for equality with 1, so another number read from a text counts as
// false.
const char* Flag(bool B) { return B ? "1" : "0"; }

int32_t Sign(int32_t V) { return V > 0 ? 1 : (V < 0 ? -1 : 0); }

// One line of the crisis log.
void CLog(const TLogValues& V) { TDiplomacy::Log(V, sevReport, false); }

// A faction that was not found counts as having no prestige, so its stake becomes 0 and the
// calculation goes on.
int32_t VPOf(TFaction* F) { return F ? F->GetVP() : 0; }

// Gives an empty tag when the faction or its definition is missing, so log lines and script
// parameters can be built without a check.
std::string TagOf(const TFaction* F) {
  const TFactionDef* D = F ? F->GetFactionDef() : nullptr;
  return D ? D->FactionTag : std::string();
}

// The first field of S at "&", runs of "&" counting as one.
std::string FirstAmpField(const std::string& S) {
  // Leading separators are skipped: "&&12&rest" gives "12", and a text of nothing but "&" gives an
  // empty string.
  const size_t B = S.find_first_not_of('&');
  if (B == std::string::npos) return std::string();
  const size_t E = S.find('&', B);
  return S.substr(B, E == std::string::npos ? std::string::npos : E - B);
}

}  // namespace

// ---- prestige pool ---------------------------------------------------------------------------

void TCrisisPrestigePool::Assign(const TCrisisPrestigePool& Source) {
  Calculated = Source.Calculated;
  StakeInitiator = Source.StakeInitiator;
  StakeReceiver = Source.StakeReceiver;
  StakeMediator = Source.StakeMediator;
  StakeTotal = Source.StakeTotal;
}

std::string TCrisisPrestigePool::Serialize() const {
  return std::string(SingleTag) + Flag(Calculated) + "|" + IntToText(StakeInitiator) + "|" + IntToText(StakeReceiver) +
         "|" + IntToText(StakeMediator) + "|" + IntToText(StakeTotal) + SingleTag;
}

bool TCrisisPrestigePool::UnSerialize(const std::string& S) {
  // The field count is tested before a member is written, so a refused text leaves the pool as it
  // was.
  const std::string Single = TextBetween(S, SingleTag, 1);
  const TMergedFields F(Single, '|');
  if (F.Count() != 5) {
    Log({"TCrisisPrestigePool", "Unable to unserialize the item (wrong number of single elements), string: ", Single},
        sevError);
    return false;
  }
  auto Int = [&F](int32_t N) { return StrToIntSafe(F.Field(N), true, 0); };
  Calculated = Int(1) == 1;
  StakeInitiator = Int(2);
  StakeReceiver = Int(3);
  StakeMediator = Int(4);
  StakeTotal = Int(5);
  return true;
}

// ---- step results ----------------------------------------------------------------------------

void TCrisisStepResult::Assign(const TCrisisStepResult& Source) {
  AgendaDefUID = Source.AgendaDefUID;
  InControl = Source.InControl;
  FacUID = Source.FacUID;
  Intensity = Source.Intensity;
  Dominance = Source.Dominance;
  Success = Source.Success;
  StepReservedFlag = Source.StepReservedFlag;
}

std::string TCrisisStepResult::Serialize() const {
  // Has no mark of its own: the step list puts "&" between the steps. Numbers and flags cannot
  // contain either separator, so nothing needs replacing here.
  return IntToText(AgendaDefUID) + "|" + Flag(InControl) + "|" + IntToText(FacUID) + "|" + IntToText(Intensity) + "|" +
         IntToText(Dominance) + "|" + Flag(Success) + "|" + Flag(StepReservedFlag);
}

bool TCrisisStepResult::UnSerialize(const std::string& S) {
  const TMergedFields F(S, '|');
  // The seven fields are read by position, so a field added to Serialize needs this count and the
  // numbers below changed with it.
  if (F.Count() != 7) {
    Log({"TCrisisStepResult", "Unable to unserialize the item (wrong number of single elements), string: ", S},
        sevError);
    return false;
  }
  auto Int = [&F](int32_t N) { return StrToIntSafe(F.Field(N), true, 0); };
  AgendaDefUID = Int(1);
  InControl = Int(2) == 1;
  FacUID = Int(3);
  Intensity = Int(4);
  Dominance = Int(5);
  Success = Int(6) == 1;
  StepReservedFlag = Int(7) == 1;
  return true;
}

// The new step belongs to the list; the caller gets a plain pointer to fill in and must not delete
// it.
TCrisisStepResult* TCrisisStepResultList::NewStepResult() {
  TObjectList<TCrisisStepResult>::Add(std::make_unique<TCrisisStepResult>());
  return Last();
}

TCrisisStepResult* TCrisisStepResultList::Get(int32_t Index) const {
  return GetRangeTested(*this, Index, "TCrisisStepResultList.Get", "Index out of range (Index/MaxIndex):", true);
}

void TCrisisStepResultList::Assign(const TCrisisStepResultList& Source) {
  // Emptied first, so that the copy replaces the old steps and is not added behind them.
  Clear();
  for (int32_t I = 0; I < Source.Count(); ++I) NewStepResult()->Assign(*Source.TObjectList<TCrisisStepResult>::Get(I));
}

std::string TCrisisStepResultList::Serialize() const {
  std::string S;
  for (int32_t I = 0; I < Count(); ++I) S += TObjectList<TCrisisStepResult>::Get(I)->Serialize() + "&";
  return S;
}

bool TCrisisStepResultList::UnSerialize(const std::string& S) {
  // Adds to whatever the list already holds, so it is called on a fresh or cleared list. A step
  // that cannot be read stays in the list with its initial values, and neither that nor an
  // exception changes the return value.
  try {
    const TMergedFields F(S, '&');
    for (int32_t I = 1; I <= F.Count(); ++I) NewStepResult()->UnSerialize(F.Field(I));
  } catch (const std::exception& E) {
    Log({"TCrisisStepResultList.UnSerialize", "Exception caught:", E.what()}, sevError);
  }
  return true;
}

// ---- result ----------------------------------------------------------------------------------

void TCrisisResult::Assign(const TCrisisResult& Source) {
  ResultReservedFlag = Source.ResultReservedFlag;
  MandatoryAgendaSuccess = Source.MandatoryAgendaSuccess;
  PrestigeInitiator = Source.PrestigeInitiator;
  PrestigeReceiver = Source.PrestigeReceiver;
  PrestigeMediator = Source.PrestigeMediator;
  War = Source.War;
  Steps.Assign(Source.Steps);
}

std::string TCrisisResult::Serialize() const {
  // A "|" follows the sixth field too, while the reader asks for exactly six: it relies on the
  // closing separator not counting as a seventh field. The steps follow in a part of their own
  // because their fields use the same "|".
  return std::string(ResultTag) + Flag(ResultReservedFlag) + "|" + Flag(MandatoryAgendaSuccess) + "|" +
         IntToText(PrestigeInitiator) + "|" + IntToText(PrestigeReceiver) + "|" + IntToText(PrestigeMediator) + "|" +
         IntToText(War) + "|" + ResultTag + StepsTag + Steps.Serialize() + StepsTag;
}

bool TCrisisResult::UnSerialize(const std::string& S) {
  const std::string Single = TextBetween(S, ResultTag, 1);
  const TMergedFields F(Single, '|');
  if (F.Count() != 6) {
    Log({"TCrisisResult", "Unable to unserialize the item (wrong number of single elements), string: ", Single},
        sevError);
    return false;
  }
  auto Int = [&F](int32_t N) { return StrToIntSafe(F.Field(N), true, 0); };
  ResultReservedFlag = Int(1) == 1;
  MandatoryAgendaSuccess = Int(2) == 1;
  PrestigeInitiator = Int(3);
  PrestigeReceiver = Int(4);
  PrestigeMediator = Int(5);
  War = Int(6);
  // Reached only when the six plain fields were accepted. Damage in the steps is logged there and
  // does not make the result fail.
  Steps.UnSerialize(TextBetween(S, StepsTag, 1));
  return true;
}

// ---- crisis ----------------------------------------------------------------------------------

TCrisis::TCrisis(TCrisisList* AOwner)
    : Owner(AOwner), MandatoryAgenda(nullptr, true), AgendasInitiator(this), AgendasReceiver(this),
      AgendasMediator(this) {
  // Minus one means not numbered yet. Neither this constructor nor NewCrisis draws a number, so
  // whoever creates a crisis sets the UID, for instance from NextUID of the list.
  UID = -1;
  Kind = -1;
  Name = "Crisis Item";
  // The agenda lists get their crisis through their constructors; this single agenda is no member
  // of such a list and has to be tied to the crisis by hand.
  MandatoryAgenda.CrisisOwner = this;
}

// Copies the contents, including the UID, but not Owner: the copy stays with its own list and
// finds its faction and world through that one. An exception is logged and leaves the fields
// copied so far in place.
void TCrisis::Assign(const TCrisis& Source) {
  try {
    UID = Source.UID;
    Kind = Source.Kind;
    Name = Source.Name;
    Text = Source.Text;
    Value = Source.Value;
    State = Source.State;
    FacInitiatorUID = Source.FacInitiatorUID;
    FacReceiverUID = Source.FacReceiverUID;
    FacMediatorUID = Source.FacMediatorUID;
    CrisisIntensity = Source.CrisisIntensity;
    InitiatorDominance = Source.InitiatorDominance;
    InitiatorJustCause = Source.InitiatorJustCause;
    RiskedCIInitiator = Source.RiskedCIInitiator;
    RiskedCIReceiver = Source.RiskedCIReceiver;
    ReservedInt = Source.ReservedInt;
    MandatoryAgenda.Assign(Source.MandatoryAgenda);
    AgendasInitiator.Assign(Source.AgendasInitiator, true);
    AgendasReceiver.Assign(Source.AgendasReceiver, true);
    AgendasMediator.Assign(Source.AgendasMediator, true);
    CRInitiator = Source.CRInitiator;
    CRReceiver = Source.CRReceiver;
    Result.Assign(Source.Result);
    PrestigePool.Assign(Source.PrestigePool);
    InitialCRInitiator = Source.InitialCRInitiator;
    InitialCRReceiver = Source.InitialCRReceiver;
    CRCostInitiator = Source.CRCostInitiator;
    CRCostReceiver = Source.CRCostReceiver;
    OutOfControl = Source.OutOfControl;
    OutOfControlFacUID = Source.OutOfControlFacUID;
    SingleRoundCI = Source.SingleRoundCI;
  } catch (const std::exception& E) {
    Log({"TCrisis.Assign", "Exception caught:", E.what()}, sevError);
  }
}

// Compares the same 24 plain fields that form the first part of the text. Crises that differ only
// in their agendas, prestige pool or result count as equal.
bool TCrisis::Equals(const TCrisis& O) const {
  return UID == O.UID && Kind == O.Kind && Name == O.Name && Text == O.Text && Value == O.Value && State == O.State &&
         FacInitiatorUID == O.FacInitiatorUID && FacReceiverUID == O.FacReceiverUID &&
         FacMediatorUID == O.FacMediatorUID && CrisisIntensity == O.CrisisIntensity &&
         InitiatorDominance == O.InitiatorDominance && ReservedInt == O.ReservedInt && CRInitiator == O.CRInitiator &&
         CRReceiver == O.CRReceiver && InitiatorJustCause == O.InitiatorJustCause &&
         RiskedCIInitiator == O.RiskedCIInitiator && RiskedCIReceiver == O.RiskedCIReceiver &&
         InitialCRInitiator == O.InitialCRInitiator && InitialCRReceiver == O.InitialCRReceiver &&
         CRCostInitiator == O.CRCostInitiator && CRCostReceiver == O.CRCostReceiver &&
         OutOfControl == O.OutOfControl && OutOfControlFacUID == O.OutOfControlFacUID &&
         SingleRoundCI == O.SingleRoundCI;
}

// Dominance is seen from the initiator: above zero it leads, below zero the receiver does. Changes
// past the ends are lost, so 4 plus 2 gives 5.
void TCrisis::SetDominance(int32_t V) { InitiatorDominance = std::clamp(V, -5, 5); }

// Answers for the faction that owns the list, with the numbers used as Side elsewhere: 0
// initiator, 1 receiver, 2 mediator. Minus one means no part in the crisis, or a list without a
// faction, which is logged as well.
int32_t TCrisis::GetOwnFactionRole() const {
  const TFaction* F = Owner ? Owner->Faction : nullptr;
  if (!F) {
    Log({"TCrisis.GetOwnFactionRole: Asked for Faction role but Crisis is not tied to a Faction"}, sevError);
    return -1;
  }
  if (F->UID == FacInitiatorUID) return 0;
  if (F->UID == FacReceiverUID) return 1;
  if (F->UID == FacMediatorUID) return 2;
  return -1;
}

// The pointer leads into this crisis and lives no longer than it does. It is null when the owning
// faction has no role, so callers must test it.
TDiploItemList* TCrisis::GetOwnFacAgendaList() {
  switch (GetOwnFactionRole()) {
    case 0: return &AgendasInitiator;
    case 1: return &AgendasReceiver;
    case 2: return &AgendasMediator;
    default:
      Log({"TCrisis.GetOwnFacAgendaList", "Invalid Faction role"}, sevError);
      return nullptr;
  }
}

TWorld* TCrisis::GetGameSim(bool Silent) const {
  // The owner is asked silently, so a missing world is reported once, here, and not by both
  // levels.
  TWorld* W = Owner ? Owner->GetGameSim(true) : nullptr;
  if (!W && !Silent) Log({"TCrisisList.GetGameSim", "GameSim not found!"}, sevCritical);
  return W;
}

TFaction* TCrisis::FindFaction(int32_t FacUID, bool Silent, const char* Where, const char* Message) const {
  // A missing world is treated like a missing faction: it ends in the caller's message and a null
  // pointer, not in a critical entry.
  const TWorld* W = GetGameSim(true);
  // A crisis naming a faction the game does not hold comes from a file: an error, not the end
  // of the run.
  TFaction* F = W && W->Factions ? W->Factions->GetFactionByUID(FacUID, false) : nullptr;
  if (!F && !Silent) Log({Where, Message, FacUID}, sevError);
  return F;
}

// This and the next two getters search by UID on each call and keep no pointer. The result can be
// null, which callers have to handle.
TFaction* TCrisis::GetFacInitiator(bool Silent) const {
  return FindFaction(FacInitiatorUID, Silent, "TCrisis.GetFacInitiator", "Initiator Faction not found!");
}

TFaction* TCrisis::GetFacReceiver(bool Silent) const {
  return FindFaction(FacReceiverUID, Silent, "TCrisis.GetFacReceiver", "Receiver Faction not found!");
}

TFaction* TCrisis::GetFacMediator(bool Silent) const {
  return FindFaction(FacMediatorUID, Silent, "TCrisis.GetFacMediator", "Mediator Faction not found!");
}

// Not const, because an empty name or text is filled in on the crisis itself before writing, so
// that neither field is written empty. UnSerialize turns "NULL" back into an empty text.
std::string TCrisis::Serialize() {
  if (Name.empty()) Name = "Crisis Item";
  if (Text.empty()) Text = "NULL";
  const int32_t Ints[] = {State,          FacInitiatorUID,   FacReceiverUID,    FacMediatorUID,
                          CrisisIntensity, InitiatorDominance};
  // The order written here is the field numbering of UnSerialize: Value is 5, State is 6, the just
  // cause flag 12 and SingleRoundCI 24. A change on one side has to be made on the other.
  std::string S = std::string(SingleTag) + IntToText(UID) + "|" + IntToText(Kind) + "|" + FieldText(Name) + "|" +
                  FieldText(Text) + "|" + IntToText(Value);
  for (int32_t V : Ints) S += "|" + IntToText(V);
  S += std::string("|") + Flag(InitiatorJustCause);
  const int32_t More[] = {RiskedCIInitiator, RiskedCIReceiver,   ReservedInt,     CRInitiator,   CRReceiver,
                          InitialCRInitiator, InitialCRReceiver, CRCostInitiator, CRCostReceiver};
  for (int32_t V : More) S += "|" + IntToText(V);
  S += std::string("|") + Flag(OutOfControl) + "|" + IntToText(OutOfControlFacUID) + "|" + IntToText(SingleRoundCI) +
       SingleTag;
  S += std::string(MandatoryTag) + MandatoryAgenda.Serialize() + MandatoryTag;
  S += std::string(InitiatorTag) + AgendasInitiator.Serialize() + InitiatorTag;
  S += std::string(ReceiverTag) + AgendasReceiver.Serialize() + ReceiverTag;
  S += std::string(MediatorTag) + AgendasMediator.Serialize() + MediatorTag;
  // The pool wraps its fields in the same mark as the crisis's own fields. The reader takes the
  // first such part, so the crisis's fields must stay at the front of the text.
  S += std::string(PoolTag) + PrestigePool.Serialize() + PoolTag;
  S += std::string(CrisisResultTag) + Result.Serialize() + CrisisResultTag;
  return S;
}

bool TCrisis::UnSerialize(const std::string& S) {
  const TMergedFields F(TextBetween(S, SingleTag, 1), '|');
  // A wrong count is refused before anything is assigned, so the crisis keeps its former values.
  if (F.Count() != CrisisFields) {
    Log({"TCrisis.UnSerialize", "Unable to unserialize the item (wrong number of single elements)", S}, sevError);
    return false;
  }
  auto Int = [&F](int32_t N) { return StrToIntSafe(F.Field(N), true, 0); };
  UID = Int(1);
  Kind = Int(2);
  Name = F.Field(3);
  Text = F.Field(4);
  Value = Int(5);
  State = Int(6);
  FacInitiatorUID = Int(7);
  FacReceiverUID = Int(8);
  FacMediatorUID = Int(9);
  CrisisIntensity = Int(10);
  InitiatorDominance = Int(11);
  InitiatorJustCause = Int(12) == 1;
  RiskedCIInitiator = Int(13);
  RiskedCIReceiver = Int(14);
  ReservedInt = Int(15);
  CRInitiator = Int(16);
  CRReceiver = Int(17);
  InitialCRInitiator = Int(18);
  InitialCRReceiver = Int(19);
  CRCostInitiator = Int(20);
  CRCostReceiver = Int(21);
  OutOfControl = Int(22) == 1;
  OutOfControlFacUID = Int(23);
  SingleRoundCI = Int(24);
  // Each part reports its own failures; the crisis keeps what could be read.
  AgendasInitiator.UnSerialize(TextBetween(S, InitiatorTag, 1));
  AgendasReceiver.UnSerialize(TextBetween(S, ReceiverTag, 1));
  AgendasMediator.UnSerialize(TextBetween(S, MediatorTag, 1));
  const std::string Mandatory = TextBetween(S, MandatoryTag, 1);
  // An empty part leaves the agenda as the constructor made it, without an error for a crisis that
  // has none stored.
  if (!Mandatory.empty()) MandatoryAgenda.UnSerialize(Mandatory);
  PrestigePool.UnSerialize(TextBetween(S, PoolTag, 1));
  Result.UnSerialize(TextBetween(S, CrisisResultTag, 1));
  if (Text == "NULL") Text.clear();
  return true;
}

// ---- resolution ------------------------------------------------------------------------------

void TCrisis::CalculateCrisisResult() {
  // Plays the whole crisis in one call. Steps are appended to Result and costs add up from their
  // present values, so a second call on the same crisis would continue from the changed numbers
  // instead of starting over. Step only tells the log how far it got when an exception is caught.
  int32_t Step = 0;
  try {
    CLog({"Crisis: Start CalculateCrisisResult", ",Crisis UID:", UID});
    // Missing parties and wrong agenda counts are logged, but do not stop the resolution by
    // themselves; the number of rounds follows the initiator's list.
    if (FacInitiatorUID == -1) Log({"TCrisis.CalculateCrisisResult", "FacInitiatorUID: _noUID"}, sevError);
    if (FacReceiverUID == -1) Log({"TCrisis.CalculateCrisisResult", "FacReceiverUID: _noUID"}, sevError);
    CLog({" ", "Crisis UID:", UID, ", FacInitiatorUID:", FacInitiatorUID});
    CLog({" ", "Crisis UID:", UID, ", FacReceiverUID:", FacReceiverUID});
    CLog({" ", "Crisis UID:", UID, ", FacMediatorUID:", FacMediatorUID});
    const bool HasMediator = FacMediatorUID != -1;
    TFaction* Initiator = GetFacInitiator(false);
    TFaction* Receiver = GetFacReceiver(false);
    TFaction* Mediator = HasMediator ? GetFacMediator(false) : nullptr;
    if (AgendasInitiator.Count() != AgendasReceiver.Count())
      Log({"TCrisis.CalculateCrisisResult", "Different number of Agendas for Receiver and Initiator"}, sevError);
    if (AgendasInitiator.Count() != 4) Log({"TCrisis.CalculateCrisisResult", "Wrong number of agendas."}, sevError);
    Step = 10;
    // Has to come before the rounds, since the stakes depend on the intensity the crisis starts
    // with and the agendas change it.
    CalcPrestigePool();
    // The rating is what is left of 100 after the risked intensity: a risk of 30 gives 70. The
    // subtraction is done in 64 bits because an extreme value from a file could overflow.
    InitialCRInitiator = Clamp32(100 - static_cast<int64_t>(RiskedCIInitiator));
    InitialCRReceiver = Clamp32(100 - static_cast<int64_t>(RiskedCIReceiver));
    // These two are the working ratings that agendas lower. The initial ones stay unchanged,
    // because the tension check counts from them.
    CRInitiator = InitialCRInitiator;
    CRReceiver = InitialCRReceiver;
    CLog({" ", "Crisis UID:", UID, ",InitialCRInitiator:", InitialCRInitiator});
    CLog({" ", "Crisis UID:", UID, ",InitialCRReceiver:", InitialCRReceiver});

    for (int32_t I = 0; I < AgendasInitiator.Count(); ++I) {
      // Takes back what the last round added for that round alone. If agendas raised the intensity
      // from 40 to 50 with a single round effect of 10, this round starts at 40 again. After the
      // final round nothing is taken back, so FinalizeCrisis sees the full value.
      CrisisIntensity = Clamp32(static_cast<int64_t>(CrisisIntensity) - SingleRoundCI);
      SingleRoundCI = 0;
      TDiploItem* AI = AgendasInitiator.TObjectList<TDiploItem>::Get(I);
      // A receiver without an agenda for the round stops the resolution where it stands.
      if (I >= AgendasReceiver.Count()) throw std::runtime_error("No agenda of the receiver for the round");
      TDiploItem* AR = AgendasReceiver.TObjectList<TDiploItem>::Get(I);
      // The mediator may have fewer agendas than the sides; a round without one simply has no
      // mediator step.
      TDiploItem* AM = HasMediator && AgendasMediator.Count() > I ? AgendasMediator.TObjectList<TDiploItem>::Get(I)
                                                                  : nullptr;
      CLog({" ", "Crisis (CalculateCrisisResult)", "Crisis UID:", UID, "Processing Agenda #", I});

      // The initiator's move, then the receiver's: each followed by a tension check.
      bool Ended = false;
      // The order matters: the receiver is tested against the rating and intensity that the
      // initiator's move has just changed.
      for (int32_t Side = 0; Side <= 1 && !Ended; ++Side) {
        TDiploItem* A = Side == 0 ? AI : AR;
        TFaction* Own = Side == 0 ? Initiator : Receiver;
        // Recorded before the draw, so a failed move leaves a step too.
        TCrisisStepResult* St = Result.Steps.NewStepResult();
        St->FacUID = Side == 0 ? FacInitiatorUID : FacReceiverUID;
        St->AgendaDefUID = A->DefUID;
        PayCosts(A, Own);
        // A move is tested against the other side's rating, hence 1 - Side: the initiator has to
        // convince the receiver and the reverse.
        const bool Ok = AgendaSucceeds(A, 1 - Side);
        CLog({Side == 0 ? "   " : "     ", "Crisis UID:", UID,
              Side == 0 ? ",Initiator: Processing Agenda #" : ",Receiver: Processing Agenda #", I, A->Name});
        if (Ok) {
          CLog({"     ", "Crisis UID:", UID, ", Agenda Successful!"});
          ApplyEffectsOfSide(A, Own, Side);
          // Only the initiator can end the crisis this way. Its effects are already applied at
          // this point, and the tension check is skipped, so the step is filled in here before
          // leaving the loop.
          if (Side == 0 && A->UID == MandatoryAgenda.UID) {
            CLog({"     ", "Crisis UID:", UID, ", Mandatory Agenda successful. Crisis will end."});
            Result.MandatoryAgendaSuccess = true;
            St->InControl = true;
            St->Dominance = GetDominance();
            St->Success = true;
            St->Intensity = CrisisIntensity;
            Ended = true;
            break;
          }
        }
        St->Success = Ok;
        St->Intensity = CrisisIntensity;
        CLog({"     ", "Crisis UID:", UID, ", Tension check"});
        // Also made after a failed agenda: playing a move is enough to put the crisis at risk.
        if (!CheckCrisisTension(Side)) {
          CLog({"     ", "Crisis UID:", UID, ", Tension check failed. Crisis out of control!"});
          ApplyCrisisOutOfControlEffects(Side);
          St->InControl = false;
          // Read after the out-of-control effects, so the step shows the dominance they left
          // behind.
          St->Dominance = GetDominance();
          CLog({"     ", "Crisis UID:", UID, ", Out-of-Control-Effects applied. Crisis will end."});
          Ended = true;
          break;
        }
        CLog({"     ", "Crisis UID:", UID, ", Tension check succeeded."});
        St->InControl = true;
        St->Dominance = GetDominance();
      }
      // Skips the mediator and the remaining rounds, but not FinalizeCrisis below: an early end is
      // still settled.
      if (Ended) break;

      if (AM) {
        TCrisisStepResult* St = Result.Steps.NewStepResult();
        St->FacUID = FacMediatorUID;
        St->AgendaDefUID = AM->DefUID;
        PayCosts(AM, Mediator);
        // The second test is drawn only after a first success.
        bool Ok = AgendaSucceeds(AM, 0);
        // A mediator has to win over both sides. With no intensity and ratings of 70 and 60, that
        // is roughly 0.7 times 0.6, or 42 in 100.
        if (Ok) Ok = AgendaSucceeds(AM, 1);
        CLog({"     ", "Crisis UID:", UID, ",Mediator: Processing Agenda #", I, AM->Name});
        if (Ok) {
          CLog({"     ", "Crisis UID:", UID, ", Agenda Successful!"});
          ApplyEffectsOfSide(AM, Mediator, 2);
        }
        St->Success = Ok;
        St->Intensity = CrisisIntensity;
        // No tension check follows a mediator's move, so it cannot end the crisis.
        St->InControl = true;
        St->Dominance = GetDominance();
      }
    }
    FinalizeCrisis();
    // Set last, so an exception on the way leaves the former State, while the changes already made
    // to the crisis remain.
    State = 3;
    CLog({"Crisis: End CalculateCrisisResult", ",Crisis UID:", UID});
  } catch (const std::exception& E) {
    Log({"TCrisis.CalculateCrisisResult", "Exception caught:", E.what(), "DebugStep:", Step}, sevError);
  }
}

void TCrisis::CalcPrestigePool() {
  // The product of prestige and intensity, then the two divisions in floating point.
  const int64_t PI = static_cast<int64_t>(VPOf(GetFacInitiator(false))) * CrisisIntensity;
  // The receiver risks half of what an initiator of equal prestige would. With 500 points each and
  // an intensity of 40, the product is 20000, which makes stakes of 20 and 10 and a total of 30.
  const int64_t PR = static_cast<int64_t>(VPOf(GetFacReceiver(false))) * CrisisIntensity;
  PrestigePool.StakeInitiator = RoundHalfEven(static_cast<double>(PI) / 10.0 / 100.0);
  PrestigePool.StakeReceiver = RoundHalfEven(static_cast<double>(PR) / 20.0 / 100.0);
  PrestigePool.StakeTotal =
      Clamp32(static_cast<int64_t>(PrestigePool.StakeInitiator) + PrestigePool.StakeReceiver);
  PrestigePool.Calculated = true;
  CLog({" ", "CalcPrestigePool", "Initiator:", PrestigePool.StakeInitiator, "Receiver:", PrestigePool.StakeReceiver});
}

void TCrisis::PayCosts(TDiploItem*, TFaction* Faction) {
  if (!Faction) Log({"TCrisis.PayCosts", "Invalid object type of Faction"}, sevError);
  CLog({"   ", "PayCosts", "Costs payed!"});
}

bool TCrisis::CheckAgendaSuccess(TDiploItem* Agenda, TFaction* Sender, TFaction* Recipient) {
  if (!Sender) Log({"TCrisis.CheckAgendaSuccess", "Invalid object type of FacInitiator"}, sevError);
  if (!Recipient) Log({"TCrisis.CheckAgendaSuccess", "Invalid object type of FacReceiver"}, sevError);
  // Wrong participants are logged but the test still takes place. The recipient picks the rating:
  // the receiver's UID selects CRReceiver, any other CRInitiator.
  const int32_t S = Sender ? Sender->UID : -1;
  const int32_t R = Recipient ? Recipient->UID : -1;
  if (S != FacInitiatorUID && S != FacReceiverUID && S != FacMediatorUID)
    Log({"TCrisis.CheckAgendaSuccess", "FacSender is not participating in the crisis"}, sevError);
  if (R != FacInitiatorUID && R != FacReceiverUID)
    Log({"TCrisis.CheckAgendaSuccess", "FacRecipient is not participating in the crisis"}, sevError);
  return AgendaSucceeds(Agenda, R == FacReceiverUID ? 1 : 0);
}

bool TCrisis::AgendaSucceeds(TDiploItem* Agenda, int32_t RecipientSide) {
  const TDiplomacyDef* Def = Agenda ? Agenda->GetDiploDef() : nullptr;
  if (!Def) {
    // An agenda of no known option cannot be tested: it fails without a draw.
    Log({"TCrisis.CheckAgendaSuccess", "Agenda without diplomatic option:", Agenda ? Agenda->DefUID : -1}, sevError);
    return false;
  }
  // Formula 0 is the one implemented here; an option with another number fails without a draw.
  if (Def->SuccessFormula != 0) return false;
  const int32_t Threshold = RecipientSide == 1 ? CRReceiver : CRInitiator;
  const int32_t Dice = Random(100);
  // Subtracted from the roll, so despite its name it helps the agenda: a tense crisis makes
  // success likelier. At an intensity of 50 it is 10, and a roll of 65 against a rating of 60
  // succeeds, because 55 is below 60.
  const int32_t Penalty = RoundHalfEven(CrisisIntensity * 0.2);
  const bool Ok = static_cast<int64_t>(Dice) - Penalty < Threshold;
  CLog({"     ", Ok ? "Agenda Successful!" : "Agenda Failed!", "Formula: _diSFCrisis01", "Dice: ", Dice});
  return Ok;
}

void TCrisis::ApplyAgendaEffects(TDiploItem* Agenda, TFaction* Faction) {
  // Side 2 covers the mediator as well as a missing or uninvolved faction. For it, intensity and
  // scripts still take effect, while dominance, risk, just cause and ratings stay untouched.
  int32_t Side = 2;
  if (!Faction) {
    Log({"TCrisis.ApplyAgendaEffects", "Invalid object type of Faction"}, sevError);
  } else if (Faction->UID == FacInitiatorUID) {
    Side = 0;
  } else if (Faction->UID == FacReceiverUID) {
    Side = 1;
  } else if (Faction->UID != FacMediatorUID) {
    // Played as a mediator would: nothing that belongs to a side changes.
    Log({"TCrisis.ApplyAgendaEffects", "Faction is not involved in crisis."}, sevError);
  }
  ApplyEffectsOfSide(Agenda, Faction, Side);
}

void TCrisis::ApplyEffectsOfSide(TDiploItem* Agenda, TFaction* Faction, int32_t Side) {
  // Each block notes its number for the log. An exception ends the remaining effects but does not
  // undo those already applied.
  int32_t Step = 10;
  try {
    const TDiplomacyDef* Def = Agenda ? Agenda->GetDiploDef() : nullptr;
    if (!Def) {
      Log({"TCrisis.ApplyAgendaEffects", "Agenda without diplomatic option:", Agenda ? Agenda->DefUID : -1}, sevError);
      return;
    }
    Step = 20;
    CrisisIntensity = Clamp32(static_cast<int64_t>(CrisisIntensity) + Def->CIAdjust);
    CLog({"     ", "ApplyAgendaEffects", "New Crisis Intensity:", CrisisIntensity});
    // Added to the intensity and noted in SingleRoundCI as well, because the next round subtracts
    // the noted sum. Several agendas of one round add up there.
    CrisisIntensity = Clamp32(static_cast<int64_t>(CrisisIntensity) + Def->CIAdjustSingleRnd);
    SingleRoundCI = Clamp32(static_cast<int64_t>(SingleRoundCI) + Def->CIAdjustSingleRnd);
    CLog({"     ", "ApplyAgendaEffects", "New Crisis Intensity with single round effect:", CrisisIntensity});

    Step = 30;
    // Hundreds are certain points and the rest is a chance in percent of one more. For the
    // initiator, 150 gives one point and a second one on a roll below 50. Division keeps the sign,
    // so -130 gives -1 and a remainder of -30; played by the receiver, that raises the initiator's
    // dominance by 1 or 2.
    const int32_t A = Def->DominanceAdjust;
    if (Side == 0 || Side == 1) {
      const int64_t Dir = Side == 0 ? 1 : -1;
      SetDominance(Clamp32(GetDominance() + Dir * (A / 100)));
      // Rolled even when the remainder is 0, so the number of draws does not depend on the
      // option's value.
      const int32_t R = Dice(100);
      if (R < std::abs(A % 100)) SetDominance(Clamp32(GetDominance() + Dir * Sign(A)));
    }
    CLog({"     ", "ApplyAgendaEffects", "New Initiator Dominance:", GetDominance()});

    Step = 40;
    if (Side == 0 || Side == 1) {
      // This does not alter the ratings of the running resolution, which were taken from the risk
      // before the first round.
      int32_t& Risked = Side == 0 ? RiskedCIInitiator : RiskedCIReceiver;
      Risked = Clamp32(static_cast<int64_t>(Risked) + Def->RiskedCIAdjust);
      CLog({"     ", "ApplyAgendaEffects", "New Risked Intensity for Faction", TagOf(Faction), "is", Risked});
    }

    Step = 50;
    // The size is the chance and the sign tells whom it favours: above zero the side that plays
    // the agenda, below zero its opponent. A value of -30 played by the receiver gives the
    // initiator just cause on a roll below 30.
    const int32_t J = Def->GetJustCause;
    const int32_t R = Dice(100);
    // Widened before abs, because the lowest 32-bit number has no positive counterpart in 32 bits.
    if (R < std::abs(static_cast<int64_t>(J))) {
      if (Side == 0) InitiatorJustCause = J > 0;
      else if (Side == 1) InitiatorJustCause = J < 0;
    }
    CLog({"     ", "ApplyAgendaEffects", "Initiator Just Cause =", InitiatorJustCause ? "True" : "False"});

    Step = 60;
    if (!Def->Triggers.empty()) {
      CLog({"     ", "ApplyAgendaEffects", "Script is triggered:", Def->Triggers});
      TWorld* W = GetGameSim(false);
      // Without a world or an engine factory the script is left out and the other effects go on.
      // The engine lives only for this one event.
      std::unique_ptr<TScriptRunner> Engine = W && MakeScriptEngine ? MakeScriptEngine(*W) : nullptr;
      if (Engine) {
        // The two tags follow the roles in the crisis, not who played the agenda: the sender is
        // the initiator even on the receiver's move.
        const std::string InitTag = TagOf(GetFacInitiator(false));
        const std::string RecvTag = TagOf(GetFacReceiver(false));
        Engine->TriggerEvent(Def->TemplateFile, Def->Triggers, {"*FacTagSender*", "*FacTagRecipient*"},
                             {InitTag, RecvTag},
                             DIReportPrefix + "_" + ReportNamePart(InitTag) + IntToText(Def->UID) + "DIAction");
      }
    }

    Step = 70;
    // Pressing the other side lowers its rating and is booked as spent by the player. With a cost
    // of 10, the initiator takes CRReceiver from 70 to 60, which makes its next agendas harder,
    // while its own tension check gains 10.
    const int32_t C = Def->CRCost;
    if (Side == 0) {
      CRReceiver = Clamp32(static_cast<int64_t>(CRReceiver) - C);
      CRCostInitiator = Clamp32(static_cast<int64_t>(CRCostInitiator) + C);
    } else if (Side == 1) {
      CRInitiator = Clamp32(static_cast<int64_t>(CRInitiator) - C);
      CRCostReceiver = Clamp32(static_cast<int64_t>(CRCostReceiver) + C);
    }
    CLog({"     ", "ApplyAgendaEffects", "New Conciliation Ratings:", "Initiator:", CRInitiator, "Receiver:",
          CRReceiver});
  } catch (const std::exception& E) {
    Log({"TCrisis.ApplyAgendaEffects", "Exception caught:", E.what(), "DebugStep", Step}, sevError);
  }
}

bool TCrisis::CheckCrisisTension(int32_t Side) {
  // The side holds when its initial rating, its spent costs and a large roll exceed the intensity
  // plus a small roll. With intensity 90, small roll 10, rating 70 and costs 5, a large roll of 20
  // fails (100 against 95) and one of 30 holds (100 against 105).
  int64_t Base = 0, Spent = 0;
  if (Side == 0) {
    Base = InitialCRInitiator;
    Spent = CRCostInitiator;
  } else if (Side == 1) {
    Base = InitialCRReceiver;
    Spent = CRCostReceiver;
  } else {
    Log({"TCrisis.CheckCrisisTension:", "Invalid faction role."}, sevError);
  }
  // Drawn into variables one after the other, because C++ does not fix the order of two calls
  // inside one expression, and swapped draws would change the outcome.
  const int32_t A = Random(20);
  const int32_t B = Random(100);
  const bool Ok = A + static_cast<int64_t>(CrisisIntensity) < Base + Spent + B;
  CLog({"     ", "CheckCrisisTension", Ok ? "Successful!" : "Failed!"});
  return Ok;
}

void TCrisis::ApplyCrisisOutOfControlEffects(int32_t Side) {
  if (Side != 0 && Side != 1) {
    Log({"TCrisis.ApplyCrisisOutOfControlEffects:", "Invalid faction role."}, sevError);
    return;
  }
  OutOfControl = true;
  OutOfControlFacUID = Side == 0 ? FacInitiatorUID : FacReceiverUID;
  // The side that lost control puts itself in the wrong: just cause goes to the other one,
  // whatever agendas had decided before.
  InitiatorJustCause = Side == 1;
  const char* Label = Side == 0 ? "Apply Crisis Out-of-Cotrol-Effects (Initiator) :"
                                : "Apply Crisis Out-of-Cotrol-Effects (Receiver) :";
  const char* Label2 = Side == 0 ? "Apply Crisis Out-of-Cotrol-Effects (Initiator):"
                                 : "Apply Crisis Out-of-Cotrol-Effects (Receiver):";
  // The side that lost control loses dominance; one that had none to lose pays prestige too.
  const bool HadDominance = Side == 0 ? GetDominance() > 0 : GetDominance() < 0;
  const int64_t Dir = Side == 0 ? -1 : 1;
  if (HadDominance) {
    // Two points toward the opponent, which can turn the lead around: if the receiver loses
    // control at -1, the result is +1 for the initiator.
    SetDominance(Clamp32(GetDominance() + 2 * Dir));
    CLog({"     ", Label, "Adjusting Dominance", "New Initiator Dominance:", GetDominance()});
    return;
  }
  SetDominance(Clamp32(GetDominance() + Dir));
  TFaction* F = Side == 0 ? GetFacInitiator(false) : GetFacReceiver(false);
  // Here both sides pay at the same rate: 500 points at an intensity of 40 add 20 to the stake,
  // which FinalizeCrisis later subtracts from the share.
  const int32_t Add = RoundHalfEven(VPOf(F) * (CrisisIntensity / 10.0) / 100.0);
  int32_t& Stake = Side == 0 ? PrestigePool.StakeInitiator : PrestigePool.StakeReceiver;
  Stake = Clamp32(static_cast<int64_t>(Stake) + Add);
  CLog({"     ", Label2, "Adjusting Dominance and Prestige Pool", "New Initiator Dominance:", GetDominance(),
        "New Prestige Pool Prt.", Stake});
}

void TCrisis::FinalizeCrisis() {
  // A crisis may not end level, so a tie goes to the initiator. The shares below are computed with
  // this value.
  if (GetDominance() == 0) {
    SetDominance(1);
    CLog({"     ", "Finalize Crisis:", "Adjusting Initiator Dominance", "New Initiator Dominance:", 1});
  }
  // A dominance read from a file is taken as written: the shares are computed in 64 bits.
  const int64_t D = GetDominance();
  int64_t M = 0;
  // The mediator earns most from a balanced outcome: 8 at a dominance of 1 or -1, nothing at 5 or
  // -5.
  if (FacMediatorUID != -1) M = 10 - 2 * std::abs(D);
  // The shares of all three add up to 100. With a dominance of 2 and just cause, the initiator has
  // 70 and the receiver 30; a mediator's 6 is taken half from each, leaving 67 and 27. A share can
  // fall below 0: at -5 without just cause the initiator stands at -20.
  int64_t I = 10 * D + (InitiatorJustCause ? 50 : 30);
  int64_t R = 100 - I;
  const int64_t H = RoundHalfEven(static_cast<double>(M) / 2.0);
  I -= H;
  R -= H;
  // What is stored is the net gain: a share of 67 with a stake of 20 gives 47, and a stake above
  // the share gives a loss.
  Result.PrestigeInitiator = Clamp32(I - PrestigePool.StakeInitiator);
  CLog({"     ", "Finalize Crisis:", "Share Prestige Pool", "Initiator gets", Clamp32(I), "Prestige and paid",
        PrestigePool.StakeInitiator, "to the Prestige Pool"});
  Result.PrestigeReceiver = Clamp32(R - PrestigePool.StakeReceiver);
  CLog({"     ", "Finalize Crisis:", "Share Prestige Pool", "Receiver gets", Clamp32(R), "Prestige and paid",
        PrestigePool.StakeReceiver, "to the Prestige Pool"});
  if (FacMediatorUID != -1) {
    Result.PrestigeMediator = Clamp32(M - PrestigePool.StakeMediator);
    CLog({"     ", "Finalize Crisis:", "Share Prestige Pool", "Mediator gets", Clamp32(M), "Prestige and paid",
          PrestigePool.StakeMediator, "to the Prestige Pool"});
  }
  Result.War = 0;
  if (OutOfControl) {
    const int32_t X = Random(100);
    // War can come only from a crisis out of control, and its chance grows with the intensity: at
    // 60 a roll below 35 starts it, while at 25 or less the limit is not above zero.
    if (X < static_cast<int64_t>(CrisisIntensity) - 25) {
      Result.War = 1;
      CLog({"     ", "Finalize Crisis:",
            "Crisis is out of control. The check for a peaceful ending failed: There is war."});
    }
  }
}

// ---- crisis list -----------------------------------------------------------------------------

TCrisis* TCrisisList::NewCrisis() {
  // The list owns the crisis and passes itself as owner, which is how the crisis later reaches its
  // faction and world.
  TObjectList<TCrisis>::Add(std::make_unique<TCrisis>(this));
  return Last();
}

int32_t TCrisisList::NextUID() {
  const int32_t R = fCI_UIDCount;
  // Increased as unsigned, because going past the largest signed number would be undefined
  // behaviour.
  fCI_UIDCount = static_cast<int32_t>(static_cast<uint32_t>(fCI_UIDCount) + 1u);
  return R;
}

void TCrisisList::RaiseUIDCountPast(int32_t UID) {
  // The counter only moves up: at 5, a UID of 9 makes it 10 and a UID of 3 changes nothing. The
  // largest number is left out, since adding one would overflow.
  if (UID >= fCI_UIDCount && UID < INT32_MAX) fCI_UIDCount = UID + 1;
}

TCrisis* TCrisisList::Get(int32_t Index) const {
  return GetRangeTested(*this, Index, "TCrisisList.Get", "Index out of range (Index/MaxIndex):", true);
}

TCrisis* TCrisisList::GetCrisisByUID(int32_t UID) const {
  // Searches this list alone and returns the first match. Not finding one is a normal answer and
  // is not logged.
  for (int32_t I = 0; I < Count(); ++I)
    if (TCrisis* C = TObjectList<TCrisis>::Get(I); C->UID == UID) return C;
  return nullptr;
}

TWorld* TCrisisList::GetGameSim(bool Silent) const {
  // A list belongs to a faction or directly to the world; if there is a faction, its world counts
  // and the World member is not used.
  TWorld* W = Faction ? Faction->GetWorld() : World;
  if (!W && !Silent) Log({"TCrisisList.GetGameSim", "GameSim not found!"}, sevCritical);
  return W;
}

std::string TCrisisList::Serialize() {
  // The counter comes first, then one mark, then each crisis followed by a mark, so the mark
  // closing one crisis also opens the next. A list without crises is just the counter and a single
  // mark.
  std::string S = IntToText(fCI_UIDCount) + "&" + ListTag;
  for (int32_t I = 0; I < Count(); ++I) S += TObjectList<TCrisis>::Get(I)->Serialize() + ListTag;
  return S;
}

bool TCrisisList::UnSerialize(const std::string& S) {
  // Cleared before anything is checked, so a refused text leaves an empty list, not the old one.
  Clear();
  const std::string First = FirstAmpField(S);
  if (TMergedFields(First, '|').Count() != 1) {
    // A damaged list is refused by its reader's caller, not the program ended.
    Log({"TCrisisList.UnSerialize", "Unable to unserialize the Crisis item (fCI_UIDCount), string: ", S}, sevError);
    return false;
  }
  fCI_UIDCount = StrToIntSafe(Trim(First), true, 0);
  for (const std::string& Part : MarkedParts(S, ListTag)) {
    // An empty part ends the reading successfully, and parts after it are not looked at.
    if (Part.empty()) return true;
    // Built outside the list and added only once it has been read, but with the owner already set,
    // as its parts may need it.
    auto C = std::make_unique<TCrisis>(this);
    if (!C->UnSerialize(Part)) {
      Log({"TCrisisList.UnSerialize", "Unable to unserialize the Crisis item, string: ", S}, sevError);
      // One unreadable crisis discards those read before it too, so the caller gets either the
      // whole list or none. The counter read above is kept.
      Clear();
      return false;
    }
    TObjectList<TCrisis>::Add(std::move(C));
  }
  return true;
}

void RaiseCrisisUIDCount(TCrisisList& Game, const TFactions& Factions) {
  // Moves the game's counter past the UIDs found in the factions' lists, so that NextUID does not
  // give out a number already in use there. It belongs after the factions' crises are loaded and
  // before a new one is numbered.
  for (int32_t F = 0; F < Factions.Count(); ++F) {
    const TCrisisList& L = Factions.TObjectList<TFaction>::Get(F)->Crises;
    for (int32_t I = 0; I < L.Count(); ++I) Game.RaiseUIDCountPast(L.TObjectList<TCrisis>::Get(I)->UID);
  }
}
