// The crisis and diplomacy phases of the end of the turn, under the advanced diplomacy rules:
// the players' crisis decisions and diplomatic requests, sent in their orders files, are
// carried into the world and settled.
//
// An orders file comes from outside, so each faction gives only what is its own to decide: in
// a crisis its own agendas (the initiator also its just cause and risked intensity, the
// receiver its risked intensity), never the roles, the state or the other sides' agendas; a
// new request only as its own sender, to another faction that exists, of a known option; an
// answer only to a request sent to it, and only its state (accepted or refused) and, for a
// trade, the cut it asks. Anything else is refused with a line on the host log and changes
// nothing. A request sent in this pass waits for its recipient's answer in the next orders.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <set>
#include <string>

#include "core/UGlobClasses.h"
#include "core/UKeyedLists.h"
#include "core/ULocalize.h"
#include "core/ZuProcUtils.h"
#include "database/UDiplomacyDef.h"
#include "database/UMerchandise.h"
#include "factions/UCrisis.h"
#include "factions/UDiplomacy.h"
#include "factions/UFaction.h"
#include "factions/UScriptLink.h"
#include "factions/UTreatyMatrix.h"
#include "host/UHost.h"
#include "regions/URegion.h"
#include "regions/UWorld.h"

namespace {

constexpr int32_t TradeKind = 11;
// A crisis is resolved only when both main sides have set exactly this many agendas.
constexpr int32_t CrisisAgendas = 4;

void DLog(const TLogValues& V) { TDiplomacy::Log(V, sevReport, false); }

// The faction's VP stock moved by a crisis result; a result not computed moves nothing.
void AddPrestige(TFaction* F, int32_t Gain) {
  if (!F || Gain == TCrisisResult::NoValue) return;
  const int64_t V = static_cast<int64_t>(F->GetVP()) + Gain;
  F->SetVP(static_cast<int32_t>(std::clamp<int64_t>(V, INT32_MIN + 1, INT32_MAX)));
}

bool NamesAFactionTwice(const TCrisis& C) {
  return C.FacInitiatorUID == C.FacReceiverUID ||
         (C.FacMediatorUID != -1 && (C.FacMediatorUID == C.FacInitiatorUID || C.FacMediatorUID == C.FacReceiverUID));
}

// The crisis copy of the faction takes what the faction's own crisis copy S from its orders
// gives: its side's part, once the player has set its agendas (S in state 2) while the crisis
// is open. The roles, the state and the other sides' parts stay the world's.
void MergeCrisisPart(TFaction& F, const TCrisis& S, int32_t WarnSev) {
  TCrisis* H = F.Crises.GetCrisisByUID(S.UID);
  if (!H) {
    HostLog({"THost.CheckCrisis: Crisis", S.UID, "Unable to find SrcCrisisItem", "Faction:", F.GetName()}, WarnSev);
    return;
  }
  const char* Why = nullptr;
  if (NamesAFactionTwice(S)) Why = "it names a faction in two roles";
  else if (S.FacInitiatorUID != H->FacInitiatorUID || S.FacReceiverUID != H->FacReceiverUID ||
           S.FacMediatorUID != H->FacMediatorUID)
    Why = "its parties are not the crisis's";
  else if (S.State < 0 || S.State > 3)
    Why = "its state is none of 0 to 3";
  if (Why) {
    HostLog({"THost.CheckCrisis: Faction", F.GetName(), "Crisis", S.UID, "refused:", Why}, WarnSev);
    return;
  }
  // Agendas are set while the crisis is open; a copy of any other state gives nothing.
  if (S.State != 2 || (H->State != 1 && H->State != 2)) return;
  switch (H->GetOwnFactionRole()) {
    case 0:
      H->AgendasInitiator.Assign(S.AgendasInitiator, true);
      H->InitiatorJustCause = S.InitiatorJustCause;
      H->RiskedCIInitiator = S.RiskedCIInitiator;
      break;
    case 1:
      H->AgendasReceiver.Assign(S.AgendasReceiver, true);
      H->RiskedCIReceiver = S.RiskedCIReceiver;
      break;
    case 2:
      H->AgendasMediator.Assign(S.AgendasMediator, true);
      break;
    default:
      HostLog({"THost.CheckCrisis: Faction", F.GetName(), "Crisis", S.UID, "refused:", "the faction has no role in it"},
              WarnSev);
      return;
  }
  H->State = 2;
}

// The crisis copy of the faction takes every value of the resolved work copy.
void UpdateCopy(TFaction* F, const TCrisis& Work) {
  if (!F) return;
  if (TCrisis* Own = F->Crises.GetCrisisByUID(Work.UID)) {
    Own->Assign(Work);
    return;
  }
  Log({"THost.CheckCrisis", "Crisis missing in the list of a party.", "Crisis:", Work.UID, "Fac:", F->UID}, sevError);
}

// The parameters of a trade request as the game writes them, with the two percentages and
// the two lists; false unless S is exactly that text, every merchandise known and every
// quantity above 0.
bool ReadTradeParams(const std::string& S, const TWorld& W, TDoubleList& Offer, TDoubleList& Request,
                     int32_t& MaxCounter, int32_t& Counter) {
  Offer.Clear();
  Request.Clear();
  MaxCounter = -1;
  Counter = -1;
  if (MarkedParts(S, "[TTTP]").size() != 3) return false;
  {
    // What the reader reports of a forged text is the file's fault, not the host's.
    TReportSeverityCap Cap(sevWarning);
    TDiplomacy::ReqParamStrToData_TradeTreaty(S, Offer, Request, MaxCounter, Counter);
  }
  std::string Again;
  TDiplomacy::ReqParamDataToStr_TradeTreaty(Again, Offer, Request, MaxCounter, Counter);
  if (Again != S) return false;
  const TMerchandises* M = W.GetMerchandises();
  for (const TDoubleList* L : {&Offer, &Request})
    for (int32_t I = 0; I < L->Count(); ++I)
      if (!M || !M->FindByUID(L->Keys.GetInt(I)) || L->IntValues.GetInt(I) <= 0) return false;
  return true;
}

bool IsPercent(int32_t P) { return P >= 0 && P <= 100; }

std::string CostText(const TDoubleList& Cost) {
  if (Cost.Count() == 0) return "NULL";
  std::string S;
  for (int32_t I = 0; I < Cost.Count(); ++I)
    S += IntToText(Cost.Keys.GetInt(I)) + "|" + IntToText(Cost.IntValues.GetInt(I)) + "|";
  return S;
}

// Why a new request of the orders of F cannot be taken; nil when it can.
const char* NewRequestFault(const TWorld& W, const TFaction& F, const TDiploItem& D) {
  if (D.UID != -1) return "it has a UID already";
  if (D.FacSenderUID != F.UID) return "its sender is another faction";
  if (D.FacRecipientUID == F.UID) return "it is sent to its own sender";
  if (!W.Factions->GetFactionByUID(D.FacRecipientUID, false)) return "its recipient does not exist";
  const TDiplomacyDefList* Defs = W.GetDiplomacyDefs();
  const TDiplomacyDef* Def = Defs ? Defs->GetByUID(D.DefUID) : nullptr;
  if (!Def) return "its diplomatic option is unknown";
  const std::vector<int32_t>& P = D.Participants.Items;
  const bool PartiesOk = P.empty() || (P.size() == 2 && P[0] == D.FacSenderUID && P[1] == D.FacRecipientUID);
  if (!PartiesOk) return "its parties are not its sender and recipient";
  if (Def->Kind == TradeKind) {
    TDoubleList Offer, Request;
    int32_t Max = -1, Counter = -1;
    if (!ReadTradeParams(D.Parameters, W, Offer, Request, Max, Counter) || !IsPercent(Max) || Counter != 0)
      return "its trade parameters are not a trade of known goods";
  }
  return nullptr;
}

}  // namespace

bool THost::CheckCrisis() {
  HostLog({"Starting CheckCrisis"});
  TWorld& W = Game.World();
  TCrisisList& Work = *W.Crises;
  // The work list lives only inside the phase, whatever its end.
  struct TEmptied {
    TCrisisList& L;
    ~TEmptied() { L.Clear(); }
  } Emptied{Work};
  // Every crisis's agendas run their effect events from the same few files: each is looked at
  // on disk once in the phase.
  TScriptFilesScope Files;
  const int32_t WarnSev = VerboseLog ? sevWarning : sevReport;
  int32_t Step = 0;
  try {
    Step = 10;
    Work.Clear();
    Step = 20;
    for (int32_t RI = 0; RI < RequestFactions->Count(); ++RI) {
      const TFaction* R = RequestFactions->Get(RI);
      TFaction* F = W.Factions->GetFactionByUID(R->UID, false);
      if (!F) {
        HostLog({"THost.CheckCrisis: Faction", R->GetName(), "Unable to find faction in GameSim", "- its crises are left out"},
                sevWarning);
        continue;
      }
      Step = 30;
      for (int32_t I = 0; I < R->Crises.Count(); ++I) MergeCrisisPart(*F, *R->Crises.TObjectList<TCrisis>::Get(I), WarnSev);
    }

    Step = 40;
    for (int32_t FI = 0; FI < W.Factions->Count(); ++FI) {
      TFaction* F = W.Factions->Get(FI);
      for (int32_t I = 0; I < F->Crises.Count(); ++I) {
        TCrisis* C = F->Crises.TObjectList<TCrisis>::Get(I);
        Step = 50;
        if (C->State == 0) C->State = 1;
        if (C->State == 1) {
          Step = 60;
          switch (C->GetOwnFactionRole()) {
            case 0: F->Events.MakeCrisisStartInitiatorEvent(C->FacReceiverUID, C->FacMediatorUID, C->UID); break;
            case 1: F->Events.MakeCrisisStartReceiverEvent(C->FacInitiatorUID, C->FacMediatorUID, C->UID); break;
            case 2: F->Events.MakeCrisisStartMediatorEvent(C->FacInitiatorUID, C->FacReceiverUID, C->UID); break;
            default:
              Log({"THost.CheckCrisis", "Crisis found in Faction but Faction has no role in crisis.", "Crisis:", C->UID,
                   "Fac:", F->UID},
                  sevError);
              continue;
          }
          Step = 70;
          TCrisis* K = Work.GetCrisisByUID(C->UID);
          if (!K) Work.NewCrisis()->Assign(*C);
          else if (!K->Equals(*C))
            Log({"THost.CheckCrisis", "Inconsistency in Crisis object found.", "Crisis:", C->UID, "Fac:", F->UID},
                sevError);
        } else if (C->State == 2) {
          Step = 80;
          TCrisis* K = Work.GetCrisisByUID(C->UID);
          if (!K) {
            Work.NewCrisis()->Assign(*C);
            continue;
          }
          Step = 90;
          switch (C->GetOwnFactionRole()) {
            case 0:
              K->AgendasInitiator.Assign(C->AgendasInitiator, true);
              K->InitiatorJustCause = C->InitiatorJustCause;
              K->RiskedCIInitiator = C->RiskedCIInitiator;
              break;
            case 1:
              K->AgendasReceiver.Assign(C->AgendasReceiver, true);
              K->RiskedCIReceiver = C->RiskedCIReceiver;
              break;
            case 2:
              K->AgendasMediator.Assign(C->AgendasMediator, true);
              break;
            default:
              Log({"THost.CheckCrisis", "Crisis found in Faction but Faction has no role in crisis (AgendasSet).",
                   "Crisis:", C->UID, "Fac:", F->UID},
                  sevError);
              break;
          }
        }
      }
    }

    for (int32_t I = 0; I < Work.Count(); ++I) {
      Step = 100;
      TCrisis* K = Work.TObjectList<TCrisis>::Get(I);
      Step = 105;
      if (K->State != 2) continue;
      TFaction* Initiator = W.Factions->GetFactionByUID(K->FacInitiatorUID, false);
      TFaction* Receiver = W.Factions->GetFactionByUID(K->FacReceiverUID, false);
      const bool HasMediator = K->FacMediatorUID != -1;
      TFaction* Mediator = HasMediator ? W.Factions->GetFactionByUID(K->FacMediatorUID, false) : nullptr;
      if (K->AgendasInitiator.Count() == CrisisAgendas && K->AgendasReceiver.Count() == CrisisAgendas) {
        Step = 110;
        K->CalculateCrisisResult();
        AddPrestige(Initiator, K->Result.PrestigeInitiator);
        AddPrestige(Receiver, K->Result.PrestigeReceiver);
        if (HasMediator) AddPrestige(Mediator, K->Result.PrestigeMediator);
        Step = 120;
        if (Initiator) Initiator->Events.MakeCrisisResultInitiatorEvent(K->FacReceiverUID, K->FacMediatorUID, K->UID);
        UpdateCopy(Initiator, *K);
        Step = 130;
        if (Receiver) Receiver->Events.MakeCrisisResultReceiverEvent(K->FacInitiatorUID, K->FacMediatorUID, K->UID);
        UpdateCopy(Receiver, *K);
        Step = 140;
        if (Mediator) {
          Mediator->Events.MakeCrisisResultMediatorEvent(K->FacInitiatorUID, K->FacReceiverUID, K->UID);
          UpdateCopy(Mediator, *K);
        }
      } else {
        // Either main side without its full agenda: the crisis ends without result.
        K->State = 3;
        UpdateCopy(Initiator, *K);
        UpdateCopy(Receiver, *K);
        UpdateCopy(Mediator, *K);
      }
    }
  } catch (const std::exception& E) {
    Log({"THost.CheckCrisis", "Exception caught:", E.what(), Step}, sevError);
    return false;
  }
  HostLog({"Ending CheckCrisis"});
  return true;
}

bool THost::CheckDiplomacy() {
  HostLog({"Starting CheckDiplomacy"});
  TWorld& W = Game.World();
  // Every treaty's effect event runs from the same few files: each is looked at on disk once
  // in the phase.
  TScriptFilesScope Files;
  const int32_t WarnSev = VerboseLog ? sevWarning : sevReport;
  int32_t Step = 0;
  try {
    const TDiplomacyDefList* Defs = W.GetDiplomacyDefs();
    TTreatyMatrix* Matrix = W.GetTreaties();
    // The requests sent in this pass: they wait for their recipient's answer.
    std::set<int32_t> Forwarded;

    Step = 10;
    for (int32_t RI = 0; RI < RequestFactions->Count(); ++RI) {
      TFaction* R = RequestFactions->Get(RI);
      TFaction* F = W.Factions->GetFactionByUID(R->UID, false);
      if (!F) {
        HostLog({"THost.CheckDiplomacy: Faction", R->GetName(), "Unable to find faction in GameSim",
                 "- its requests are left out"},
                sevWarning);
        continue;
      }
      DLog({"  Check SrcFaction:", F->GetName()});
      Step = 20;
      for (int32_t I = R->PendingItems.Count() - 1; I >= 0; --I) {
        TDiploItem* D = R->PendingItems.TObjectList<TDiploItem>::Get(I);
        DLog({"    Check DI (request)", D->Name});
        auto Refuse = [&](const char* Why) {
          HostLog({"THost.CheckDiplomacy: Faction", F->GetName(), "Request", D->UID, D->Name, "refused:", Why}, sevWarning);
        };
        if (D->State == -1) {
          Log({"THost.CheckDiplomacy", "Invalid DI Request state.", D->Name}, sevError);
          continue;
        }
        if (D->State == 0) {
          Step = 30;
          if (D->UID != -1) Log({"THost.CheckDiplomacy", "New Diplo Request has already UID!"}, sevError);
          if (const char* Why = NewRequestFault(W, *F, *D)) {
            Refuse(Why);
            continue;
          }
          // What the request is follows its option; the host gives it parties and turns.
          const TDiplomacyDef* Def = Defs->GetByUID(D->DefUID);
          D->Kind = Def->Kind;
          D->Name = Def->Name;
          D->Accepted = false;
          D->BeginTurn = D->EndTurn = 0;
          D->Participants.Clear();
          F->PendingItems.Add(R->PendingItems.Extract(D), true);
          continue;
        }
        Step = 40;
        if (D->State < -1 || D->State > 4) {
          Refuse("its state is none of -1 to 4");
          continue;
        }
        // An answer: only to a request sent to this faction and still waiting for it.
        TDiploItem* H = F->PendingItems.FindByUID(D->UID);
        if (!H || H->FacRecipientUID != F->UID || H->State != 1) {
          Refuse("no request of that UID waits for the faction's answer");
          continue;
        }
        if (D->State == 1) continue;  // not answered yet
        if (D->State == 4) {
          Refuse("an answer is an acceptance or a refusal");
          continue;
        }
        if (D->State == 2 && H->Kind == TradeKind) {
          // The recipient chooses the cut it asks, nothing else of the trade.
          TDoubleList Offer, Request, MyOffer, MyRequest;
          int32_t Max = -1, Counter = -1, MyMax = -1, MyCounter = -1;
          if (!ReadTradeParams(D->Parameters, W, Offer, Request, Max, Counter) || !IsPercent(Counter)) {
            Refuse("its trade parameters do not give a cut of 0 to 100 percent");
            continue;
          }
          if (ReadTradeParams(H->Parameters, W, MyOffer, MyRequest, MyMax, MyCounter))
            TDiplomacy::ReqParamDataToStr_TradeTreaty(H->Parameters, MyOffer, MyRequest, MyMax, Counter);
        }
        H->State = D->State;
      }
    }

    Step = 50;
    for (int32_t FI = 0; FI < W.Factions->Count(); ++FI) {
      TFaction* G = W.Factions->Get(FI);
      DLog({"  Start checking requests for faction:", G->GetName()});
      for (int32_t I = G->PendingItems.Count() - 1; I >= 0; --I) {
        if (I >= G->PendingItems.Count()) continue;
        Step = 60;
        TDiploItem* D = G->PendingItems.TObjectList<TDiploItem>::Get(I);
        TFaction* Sender = W.Factions->GetFactionByUID(D->FacSenderUID, false);
        TFaction* Recipient = W.Factions->GetFactionByUID(D->FacRecipientUID, false);
        const TDiplomacyDef* Def = Defs ? Defs->GetByUID(D->DefUID) : nullptr;
        const std::string Name = D->Name;
        if (D->State == 0) {
          DLog({"    Check new request:", Name});
          if (!Def || !Sender || !Recipient) {
            HostLog({"THost.CheckDiplomacy: Request", Name, "of an unknown option or faction, deleted"}, WarnSev);
            G->PendingItems.Delete(I);
            continue;
          }
          TDoubleList Cost;
          TDiplomacy::GetResCost(*Def, Sender->Resources, Cost);
          DLog({"      ", Name, "DI Cost:", CostText(Cost)});
          if (Sender->CanPayResList(Cost) && Sender->PayResList(Cost)) {
            DLog({"      ", Name, "DI Cost: Paid."});
            Step = 70;
            D->NewUID();
            DLog({"      ", Name, "DI got new UID", D->UID});
            Step = 80;
            std::unique_ptr<TDiploItem> Sent = G->PendingItems.Extract(D);
            Sent->State = 1;
            const int32_t UID = Sent->UID;
            const int32_t Kind = Sent->Kind;
            Recipient->PendingItems.Add(std::move(Sent), true);
            Forwarded.insert(UID);
            Step = 90;
            if (Kind == TradeKind) Recipient->Events.MakeDiploTradeReqReceiveEvent(Sender->UID, UID);
            else Recipient->Events.MakeDiploReqReceiveEvent(Sender->UID, UID);
            Sender->Events.MakeDiploReqSendEvent(Recipient->UID, UID);
          } else {
            const TRegion* Capital = Sender->GetCapitalRegion();
            G->Events.MakeCategoryMessageEvent(LocalText("strDiploCancelReqMsg") + " " + Def->Name,
                                               Capital ? Capital->UID : -1, 7, "", "", "", "");
            G->PendingItems.Delete(I);
            DLog({"      ", Name, "DI Cost: Could not be paid."});
          }
          continue;
        }
        if (D->State < 1 || D->State > 3 || Forwarded.count(D->UID)) continue;

        Step = 100;
        const int32_t UID = D->UID;
        bool Accepted = D->State == 2;
        if (Accepted && D->Kind == TradeKind) {
          TDoubleList Offer, Request;
          int32_t Max = 0, Counter = 0;
          TDiplomacy::ReqParamStrToData_TradeTreaty(D->Parameters, Offer, Request, Max, Counter);
          if (Counter > Max) {
            Accepted = false;
          } else {
            for (int32_t P = 0; P < Request.Count(); ++P) {
              const int32_t Q = Request.IntValues.GetInt(P);
              // Half a unit goes to the even neighbour.
              const int32_t Cut = static_cast<int32_t>(std::nearbyint(static_cast<double>(Q) * Counter / 100.0));
              Request.IntValues.SetInt(P, Q - Cut);
            }
            TDiplomacy::ParamDataToStr_TradeTreaty(D->Parameters, Offer, Request);
          }
        }
        D->Accepted = Accepted;
        if (Accepted) {
          Step = 110;
          const TDiplomacyDef* AddDef = Def && Defs ? Defs->GetByUID(Def->AddDI) : nullptr;
          if (AddDef && Matrix) {
            auto Treaty = std::make_unique<TDiploItem>(nullptr, true);
            const int32_t TreatyUID = Treaty->UID;
            Treaty->DefUID = AddDef->UID;
            Treaty->Name = AddDef->Name;
            Treaty->Kind = AddDef->Kind;
            Treaty->FacSenderUID = D->FacSenderUID;
            Treaty->FacRecipientUID = D->FacRecipientUID;
            Treaty->Participants.Add(D->FacSenderUID);
            Treaty->Participants.Add(D->FacRecipientUID);
            Treaty->State = 4;
            // The treaty keeps what was agreed: a trade's goods after the cut.
            Treaty->Parameters = D->Parameters;
            Treaty->BeginTurn = W.TurnNumber;
            const int64_t End = static_cast<int64_t>(W.TurnNumber) +
                                static_cast<int64_t>(AddDef->DIDuration) * W.GetTurnsPerYear() / 12;
            Treaty->EndTurn = static_cast<int32_t>(std::clamp<int64_t>(End, INT32_MIN, INT32_MAX));
            Matrix->AddTreaty(Treaty);
            if (Treaty) {
              HostLog({"THost.CheckDiplomacy: Request", Name, UID, "accepted, but its treaty could not be made"}, WarnSev);
            } else if (Def->SupersedeDI != -1 && Defs->GetByUID(Def->SupersedeDI)) {
              // The pair's older treaties of that option give way, the last first.
              if (const TIntegerList* Cell = Matrix->GetTreatyUIDs(D->FacSenderUID, D->FacRecipientUID)) {
                const std::vector<int32_t> UIDs = Cell->Items;
                for (auto It = UIDs.rbegin(); It != UIDs.rend(); ++It) {
                  const TDiploItem* T = Matrix->GetTreaty(*It);
                  if (T && *It != TreatyUID && T->DefUID == Def->SupersedeDI) Matrix->DeleteTreaty(*It);
                }
              }
            }
          } else {
            // Left in its list it would come back every turn: settled without a treaty.
            HostLog({"THost.CheckDiplomacy: Request", Name, UID, "accepted; its option adds no treaty"}, WarnSev);
          }
          Step = 120;
          if (Sender) Sender->Events.MakeDiploReqSuccessSenderEvent(D->FacRecipientUID, UID);
          if (Recipient) Recipient->Events.MakeDiploReqSuccessRecipientEvent(D->FacSenderUID, UID);
        } else {
          Step = 140;
          if (Sender) Sender->Events.MakeDiploReqFailureSenderEvent(D->FacRecipientUID, UID);
          if (Recipient) Recipient->Events.MakeDiploReqFailureRecipientEvent(D->FacSenderUID, UID);
        }
        Step = 130;
        G->PendingItems.Delete(I);
      }
    }

    Step = 200;
    if (Matrix) {
      for (int32_t I = Matrix->Treaties.Count() - 1; I >= 0; --I) {
        if (I >= Matrix->Treaties.Count()) continue;
        TDiploItem* T = Matrix->Treaties.TObjectList<TDiploItem>::Get(I);
        const int32_t UID = T->UID;
        Step = 210;
        const TDiplomacyDef* TD = Defs ? Defs->GetByUID(T->DefUID) : nullptr;
        if (TD && !TD->Triggers.empty()) T->ApplyEffects(true);
        Step = 220;
        // The script may have changed the treaties: the treaty is found again.
        const TDiploItem* After = Matrix->GetTreaty(UID);
        if (After && After->EndTurn < W.TurnNumber) Matrix->DeleteTreaty(UID);
      }
    }
  } catch (const std::exception& E) {
    Log({"THost.DiplomacyCheck", "Exception caught:", E.what(), "DebugStep", Step}, sevError);
    return false;
  }
  HostLog({"Ending CheckDiplomacy"});
  return true;
}
