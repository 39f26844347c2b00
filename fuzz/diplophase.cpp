// Fuzz target of the crisis and diplomacy phases: arbitrary bytes in the orders file of one
// faction (B) of a small world under the advanced diplomacy rules, read by the host and run
// through both phases. The world holds two open crises (B against A; A against C with B as
// mediator), a request of A and a trade request of C waiting for B's answer, and a treaty of A
// and C. The first byte chooses the form: the bytes in place of B's crisis line (1), of its
// diplomatic item line (2), of a line the second byte picks (3), or the whole file (0).
//
// After each run no stock of A or C has moved, their crisis copies keep their own agendas, what
// came into their lists is a request of B waiting for their answer, the treaty of A and C
// stands, every treaty binds B, and the crisis work list is empty.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "database/UDiplomacyDef.h"
#include "database/UMerchandise.h"
#include "factions/UCrisis.h"
#include "factions/UDiplomacy.h"
#include "factions/UTreatyMatrix.h"
#include "fuzz/HostFuzz.h"

namespace {

std::unique_ptr<TMerchandises> Merchandises;
std::unique_ptr<TDiplomacyDefList> Options;

void AddOption(int32_t UID, int32_t Kind, const char* Name, int32_t AddDI, int32_t Supersede, int32_t Months,
               int32_t Money, int32_t Rel) {
  auto* D = new TDiplomacyDef();
  D->UID = UID;
  D->Kind = Kind;
  D->Name = Name;
  D->AddDI = AddDI;
  D->SupersedeDI = Supersede;
  D->DIDuration = Months;
  D->ResCostSelect = Rel > 0 ? "ADD" : "ABS";
  if (Money > 0) D->ResCostAbs.Add(0, Money);
  if (Rel > 0) D->ResCostRel.Add(2, Rel);
  Options->Add(D);
}

void Setup() {
  hostfuzz::Setup("diplophase");
  rulDiplomacyMode = 2;
  Merchandises = std::make_unique<TMerchandises>(std::string(QOR_SOURCE_DIR) + "/data/MXB/GameData/Merchandises");
  Options = std::make_unique<TDiplomacyDefList>();
  AddOption(10, 11, "Trade request", 11, -1, 0, 5, 0);
  AddOption(11, 13, "Trade treaty", -1, -1, 5, 0, 0);
  AddOption(12, 1, "Pact request", 13, 13, 0, 50, 100);
  AddOption(13, 1, "Pact", -1, -1, 0, 0, 0);
  AddOption(14, 1, "Greeting", -1, -1, 0, 0, 0);
  AddOption(15, 1, "Tribute", 13, -1, 12, 1000000, 0);
}

void AddCrisis(int32_t UID, TFaction* Ini, TFaction* Rec, TFaction* Med, const std::vector<TFaction*>& Holders) {
  for (TFaction* F : Holders) {
    TCrisis* C = F->Crises.NewCrisis();
    C->UID = UID;
    C->FacInitiatorUID = Ini->UID;
    C->FacReceiverUID = Rec->UID;
    C->FacMediatorUID = Med ? Med->UID : -1;
    C->State = 1;
    C->CrisisIntensity = 30;
  }
}

TDiploItem* AddRequest(TFaction* Holder, int32_t UID, int32_t Def, TFaction* From, TFaction* To) {
  TDiploItem* D = Holder->PendingItems.NewItem(false);
  const TDiplomacyDef* O = Options->GetByUID(Def);
  D->UID = UID;
  D->DefUID = Def;
  D->Kind = O->Kind;
  D->Name = O->Name;
  D->FacSenderUID = From->UID;
  D->FacRecipientUID = To->UID;
  D->State = 1;
  return D;
}

std::string Stock(const TFaction& F) {
  std::string S;
  for (int32_t I = 0; I < F.Resources.Count(); ++I)
    S += std::to_string(F.Resources.Keys.GetInt(I)) + ":" + std::to_string(F.Resources.IntValues.GetInt(I)) + " ";
  return S;
}

// A faction's own agendas in each of its crisis copies.
std::string OwnAgendas(TFaction& F) {
  std::string S;
  for (int32_t I = 0; I < F.Crises.Count(); ++I) {
    TCrisis* C = F.Crises.Get(I);
    const TDiploItemList* L = C->GetOwnFacAgendaList();
    S += std::to_string(C->UID) + ":" + std::to_string(L ? L->Count() : -1) + " ";
  }
  return S;
}

// The line of the record holding Tag (and not Unless), or -1.
int32_t LineWith(const TStringList& L, const std::string& Tag, const std::string& Unless) {
  for (int32_t I = 0; I < L.Count(); ++I) {
    const std::string S(L[I]);
    if (S.find(Tag) != std::string::npos && (Unless.empty() || S.find(Unless) == std::string::npos)) return I;
  }
  return -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool Ready = (Setup(), true);
  (void)Ready;
  hostfuzz::StartRun();
  rulDiplomacyMode = 2;
  fuzzlog::TrimAbove(1u << 20);
  NextDiploItemUID = 1000;

  hostfuzz::TFuzzGame Game;
  TWorld& W = Game.W;
  W.WorldMerchandises = Merchandises.get();
  W.WorldDiplomacyDefs = Options.get();
  TTreatyMatrix Matrix(&W);
  W.WorldTreaties = &Matrix;
  TFaction* A = Game.A();
  TFaction* B = Game.B();
  TFaction* C = Game.C();
  for (TFaction* F : {A, B, C}) {
    Matrix.AddFaction(F->UID);
    F->SetResource(0, 500);
    F->SetResource(2, 300);
  }
  AddCrisis(1, B, A, nullptr, {A, B});
  AddCrisis(2, A, C, B, {A, B, C});
  AddRequest(B, 100, 12, A, B);
  AddRequest(B, 101, 10, C, B)->Parameters = "[TTTP]20&0[TTTP]0|10[TTTP]2|25[TTTP]";
  {
    auto T = std::make_unique<TDiploItem>(nullptr, false);
    T->UID = 300;
    T->DefUID = 13;
    T->State = 4;
    T->FacSenderUID = A->UID;
    T->FacRecipientUID = C->UID;
    T->Participants.Add(A->UID);
    T->Participants.Add(C->UID);
    T->EndTurn = W.TurnNumber + 10;
    Matrix.AddTreaty(T);
  }

  // The orders file of B.
  const uint8_t Mode = Size > 0 ? Data[0] % 4 : 0;
  const size_t Skip = std::min<size_t>(Size, Mode == 3 ? 2 : 1);
  const std::string Bytes(reinterpret_cast<const char*>(Data) + Skip, Size - Skip);
  std::string Text;
  if (Mode == 0) {
    Text = Bytes;
  } else {
    TStringList Own;
    B->Serialize(Own);
    int32_t At = Mode == 1 ? LineWith(Own, "[CItem]", "") : (Mode == 2 ? LineWith(Own, "[TDII]", "[CItem]") : -1);
    if (Mode == 3) At = Size > 1 ? Data[1] % Own.Count() : 0;
    if (At < 0) return 0;
    const std::string Old(Own[At]);
    Own.SetStrings(At, Old.substr(0, Old.find_first_not_of(' ') == std::string::npos ? 0 : Old.find_first_not_of(' ')) +
                           Bytes);
    Text = Own.Text();
  }
  hostfuzz::WriteOrders(Text);

  const std::string StockA = Stock(*A), StockC = Stock(*C);
  const std::string AgendasA = OwnAgendas(*A), AgendasC = OwnAgendas(*C);
  {
    THost Host(Game);
    Host.ReadOrdersFiles();
    Host.CheckCrisis();
    Host.CheckDiplomacy();
  }
  if (Stock(*A) != StockA || Stock(*C) != StockC) std::abort();
  if (OwnAgendas(*A) != AgendasA || OwnAgendas(*C) != AgendasC) std::abort();
  for (TFaction* F : {A, C})
    for (const auto& D : F->PendingItems)
      if (D->FacSenderUID != B->UID || D->FacRecipientUID != F->UID || D->State != 1 || D->UID == -1) std::abort();
  if (!Matrix.GetTreaty(300)) std::abort();
  for (const auto& T : Matrix.Treaties)
    if (T->UID != 300 && std::find(T->Participants.Items.begin(), T->Participants.Items.end(), B->UID) ==
                             T->Participants.Items.end())
      std::abort();
  if (W.Crises->Count() != 0) std::abort();
  return 0;
}
