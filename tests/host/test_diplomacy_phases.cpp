// The crisis and diplomacy phases on the sample world under the advanced diplomacy rules: each
// test sets up crises, requests and treaties in the world, reads the factions' own records as
// their orders (the host's request factions), edits one faction's as its player (or a forger)
// would, and runs the phase.
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "control/UGameSim.h"
#include "core/UGlobVar.h"
#include "database/UDiplomacyDef.h"
#include "factions/UCrisis.h"
#include "factions/UDiplomacy.h"
#include "factions/UFaction.h"
#include "factions/UGameEvent.h"
#include "factions/UTreatyMatrix.h"
#include "host/UHost.h"
#include "host/UHostedGameSim.h"
#include "regions/URegion.h"
#include "tests/control/gamefile_fixture.h"
#include "tests/host/sample_host_fixture.h"

namespace {

// Options of the tests: a pact request adding a pact that replaces older pacts, a trade request
// adding a trade treaty, a request adding nothing, and one nobody can pay.
constexpr int32_t dPactRequest = 12, dPact = 13, dTradeRequest = 10, dTrade = 11, dNoTreaty = 14, dDear = 15;
constexpr int32_t RequestCost = 50;

class DiplomacyPhasesTest : public hosttest::TSampleHostTest {
protected:
  void SetUp() override {
    TSampleHostTest::SetUp();
    OldMode = rulDiplomacyMode;
    Load();
    rulDiplomacyMode = 2;
    AddDef(dPactRequest, 1, "Pact request", dPact, dPact, 0, RequestCost);
    AddDef(dPact, 1, "Pact", -1, -1, 0, 0);
    AddDef(dTradeRequest, 11, "Trade request", dTrade, -1, 0, 0);
    AddDef(dTrade, 13, "Trade treaty", -1, -1, 5, 0);
    AddDef(dNoTreaty, 1, "Greeting", -1, -1, 0, 0);
    AddDef(dDear, 1, "Tribute", dPact, -1, 0, 1000000);
    Hosted = std::make_unique<THostedGameSim>(*GameSim);
    Host = std::make_unique<THost>(*Hosted);
  }
  void TearDown() override {
    Host.reset();
    Hosted.reset();
    rulDiplomacyMode = OldMode;
    TSampleHostTest::TearDown();
  }
  static void AddDef(int32_t UID, int32_t Kind, const std::string& Name, int32_t AddDI, int32_t Supersede,
                     int32_t Months, int32_t Money) {
    auto* D = new TDiplomacyDef();
    D->UID = UID;
    D->Kind = Kind;
    D->Name = Name;
    D->AddDI = AddDI;
    D->SupersedeDI = Supersede;
    D->DIDuration = Months;
    D->ResCostSelect = "ABS";
    if (Money > 0) D->ResCostAbs.Add(0, Money);
    GameSim->DiplomacyDefs->Add(D);
  }
  static TFaction* Fac(const std::string& Tag) { return GameSim->Factions->GetFactionByFactionTag(Tag, false); }
  // The faction's orders as the host read them (its own record, until a test edits it).
  TFaction* Orders(const std::string& Tag) { return Host->RequestFactions->GetFactionByUID(Fac(Tag)->UID, false); }
  void ReadOrders() { Host->ReadOrdersFiles(); }

  static TDiploItem* NewRequest(TFaction* Holder, int32_t Def, TFaction* From, TFaction* To, int32_t State,
                                int32_t UID = -1) {
    TDiploItem* D = Holder->PendingItems.NewItem(false);
    const TDiplomacyDef* DD = GameSim->DiplomacyDefs->GetByUID(Def);
    D->UID = UID;
    D->DefUID = Def;
    D->Kind = DD->Kind;
    D->Name = DD->Name;
    D->FacSenderUID = From->UID;
    D->FacRecipientUID = To->UID;
    D->State = State;
    return D;
  }
  static int32_t CountEvents(const TFaction* F, int32_t SubType) {
    return static_cast<int32_t>(
        std::count_if(F->Events.begin(), F->Events.end(), [&](const auto& E) { return E->SubType == SubType; }));
  }
  // Every faction's stock.
  static std::map<int32_t, std::string> Stocks() {
    std::map<int32_t, std::string> M;
    for (int32_t I = 0; I < GameSim->Factions->Count(); ++I) {
      const TFaction* F = GameSim->Factions->Get(I);
      std::string S;
      for (int32_t K = 0; K < F->Resources.Count(); ++K)
        S += std::to_string(F->Resources.Keys.GetInt(K)) + ":" + std::to_string(F->Resources.IntValues.GetInt(K)) + " ";
      M[F->UID] = S;
    }
    return M;
  }
  std::string HostLogText() {
    FlushChannel(1);
    return qortest::ReadBytes(Dir / "log1.txt");
  }
  static int32_t Occurrences(const std::string& Text, const std::string& Needle) {
    int32_t N = 0;
    for (size_t At = Text.find(Needle); At != std::string::npos; At = Text.find(Needle, At + 1)) ++N;
    return N;
  }
  TTreatyMatrix& Matrix() { return *GameSim->Treaties; }
  void AddTreaty(int32_t UID, int32_t Def, TFaction* A, TFaction* B) {
    auto T = std::make_unique<TDiploItem>(nullptr, false);
    T->UID = UID;
    T->DefUID = Def;
    T->State = 4;
    T->FacSenderUID = A->UID;
    T->FacRecipientUID = B->UID;
    T->Participants.Add(A->UID);
    T->Participants.Add(B->UID);
    T->EndTurn = GameSim->TurnNumber + 10;
    Matrix().AddTreaty(T);
    ASSERT_EQ(T, nullptr);
  }
  std::vector<const TDiploItem*> TreatiesOf(int32_t Def) {
    std::vector<const TDiploItem*> R;
    for (const auto& T : Matrix().Treaties)
      if (T->DefUID == Def) R.push_back(T.get());
    return R;
  }

  int32_t OldMode = 1;
  std::unique_ptr<THostedGameSim> Hosted;
  std::unique_ptr<THost> Host;
};

// ---- requests ----------------------------------------------------------------------------------

// New requests to every other faction, before and after the sender in the list: each is charged,
// gets a UID, reaches its recipient and waits there for the answer of the next orders.
TEST_F(DiplomacyPhasesTest, NewRequestsAreChargedForwardedAndWaitForTheirAnswer) {
  TFaction* Sender = Fac("CAL");  // a sender with factions before and after it
  ReadOrders();
  std::vector<TFaction*> Others;
  for (int32_t I = 0; I < GameSim->Factions->Count(); ++I)
    if (GameSim->Factions->Get(I) != Sender) Others.push_back(GameSim->Factions->Get(I));
  for (TFaction* To : Others) NewRequest(Orders("CAL"), dPactRequest, Sender, To, 0);
  const int32_t Money = Sender->GetMoney();
  ASSERT_TRUE(Host->CheckDiplomacy()) << AllLog();
  EXPECT_EQ(Sender->GetMoney(), Money - RequestCost * static_cast<int32_t>(Others.size()));
  EXPECT_EQ(Sender->PendingItems.Count(), 0);
  std::vector<int32_t> UIDs;
  for (TFaction* To : Others) {
    ASSERT_EQ(To->PendingItems.Count(), 1) << To->GetName();
    const TDiploItem* D = To->PendingItems.Get(0);
    EXPECT_EQ(D->State, 1);
    EXPECT_GT(D->UID, 0);
    UIDs.push_back(D->UID);
    EXPECT_EQ(CountEvents(To, 185), 1);
    EXPECT_EQ(CountEvents(To, 190), 0) << "refused before its recipient saw it";
  }
  std::sort(UIDs.begin(), UIDs.end());
  EXPECT_EQ(std::unique(UIDs.begin(), UIDs.end()), UIDs.end());
  EXPECT_EQ(CountEvents(Sender, 186), static_cast<int32_t>(Others.size()));
  const std::string Log1 = HostLogText();
  EXPECT_EQ(Occurrences(Log1, "Check new request:"), static_cast<int32_t>(Others.size()));
  EXPECT_EQ(Occurrences(Log1, "DI Cost: Paid."), static_cast<int32_t>(Others.size()));
  EXPECT_EQ(Occurrences(Log1, "DI got new UID"), static_cast<int32_t>(Others.size()));
}

TEST_F(DiplomacyPhasesTest, ARequestTheSenderCannotPayIsDeletedWithAMessageInItsCapital) {
  TFaction* Ard = Fac("ARD");
  ReadOrders();
  NewRequest(Orders("ARD"), dDear, Ard, Fac("CAL"), 0);
  const auto Before = Stocks();
  ASSERT_TRUE(Host->CheckDiplomacy()) << AllLog();
  EXPECT_EQ(Stocks(), Before);
  EXPECT_EQ(Ard->PendingItems.Count(), 0);
  EXPECT_EQ(Fac("CAL")->PendingItems.Count(), 0);
  ASSERT_EQ(CountEvents(Ard, 198), 1);
  const TRegion* Capital = Ard->GetCapitalRegion();
  ASSERT_NE(Capital, nullptr);
  for (const auto& E : Ard->Events)
    if (E->SubType == 198) {
      EXPECT_EQ(E->RegionUID, Capital->UID);
      EXPECT_NE(E->Title().find("Tribute"), std::string::npos) << E->Title();
    }
  EXPECT_NE(HostLogText().find("DI Cost: Could not be paid."), std::string::npos);
}

// Forged new requests in one orders file: each is refused with a line of the host log, and no
// faction's stock or list changes.
TEST_F(DiplomacyPhasesTest, ForgedNewRequestsAreRefusedAndChangeNothing) {
  TFaction* Ard = Fac("ARD");
  TFaction* Cal = Fac("CAL");
  ReadOrders();
  TFaction* R = Orders("ARD");
  NewRequest(R, dPactRequest, Ard, Cal, 0, 77);                 // a UID of its own
  NewRequest(R, dPactRequest, Cal, Fac("BOR"), 0);              // another faction as sender
  NewRequest(R, dPactRequest, Ard, Ard, 0);                     // to itself
  NewRequest(R, dPactRequest, Ard, Cal, 0)->FacRecipientUID = 9999;  // nobody
  NewRequest(R, dPactRequest, Ard, Cal, 0)->DefUID = 999;       // no such option
  TDiploItem* Crowd = NewRequest(R, dPactRequest, Ard, Cal, 0);  // parties of 10,000 factions
  for (int32_t I = 0; I < 10000; ++I) Crowd->Participants.Add(I);
  NewRequest(R, dTradeRequest, Ard, Cal, 0)->Parameters = "[TTTP]20&0[TTTP]0|10[TTTP]9999|5[TTTP]";
  NewRequest(R, dTradeRequest, Ard, Cal, 0)->Parameters = "[TTTP]20&0[TTTP]0|-10[TTTP]1|5[TTTP]";
  NewRequest(R, dTradeRequest, Ard, Cal, 0)->Parameters = "[TTTP]20&-50[TTTP]0|10[TTTP]1|5[TTTP]";
  NewRequest(R, dPactRequest, Ard, Cal, 9);                     // a state outside -1 .. 4
  NewRequest(R, dPactRequest, Ard, Cal, 2, 4242);               // an answer to nothing
  const auto Before = Stocks();
  ASSERT_TRUE(Host->CheckDiplomacy()) << AllLog();
  EXPECT_EQ(Stocks(), Before);
  for (int32_t I = 0; I < GameSim->Factions->Count(); ++I)
    EXPECT_EQ(GameSim->Factions->Get(I)->PendingItems.Count(), 0) << GameSim->Factions->Get(I)->GetName();
  EXPECT_EQ(Occurrences(HostLogText(), "refused:"), 11);
  EXPECT_EQ(Criticals(), 0) << AllLog();
}

// An answer gives only its state: the request stays the host's, and only its recipient answers.
TEST_F(DiplomacyPhasesTest, AnAnswerGivesOnlyItsStateAndOnlyFromTheRecipient) {
  TFaction* Ard = Fac("ARD");
  TFaction* Cal = Fac("CAL");
  TFaction* Bor = Fac("BOR");
  NewRequest(Cal, dPactRequest, Ard, Cal, 1, 500);
  NewRequest(Bor, dPactRequest, Ard, Bor, 1, 501);
  ReadOrders();
  // Calmaria accepts, and tries to turn the request into a trade of Borvia's.
  TDiploItem* A = Orders("CAL")->PendingItems.FindByUID(500);
  A->State = 2;
  A->DefUID = dTradeRequest;
  A->FacSenderUID = Bor->UID;
  A->Participants.Add(Bor->UID);
  // Ardenia, the sender, answers Borvia's request in its stead.
  NewRequest(Orders("ARD"), dPactRequest, Ard, Bor, 2, 501);
  ASSERT_TRUE(Host->CheckDiplomacy()) << AllLog();
  const auto Pacts = TreatiesOf(dPact);
  ASSERT_EQ(Pacts.size(), 1u);
  EXPECT_EQ(Pacts[0]->FacSenderUID, Ard->UID);
  EXPECT_EQ(Pacts[0]->FacRecipientUID, Cal->UID);
  EXPECT_EQ(Pacts[0]->Participants.Items, (std::vector<int32_t>{Ard->UID, Cal->UID}));
  EXPECT_TRUE(TreatiesOf(dTrade).empty());
  EXPECT_EQ(CountEvents(Ard, 187), 1);
  EXPECT_EQ(CountEvents(Cal, 188), 1);
  // Borvia did not answer: its request counts as refused.
  EXPECT_EQ(CountEvents(Ard, 189), 1);
  EXPECT_EQ(CountEvents(Bor, 190), 1);
  EXPECT_EQ(Cal->PendingItems.Count(), 0);
  EXPECT_EQ(Bor->PendingItems.Count(), 0);
  EXPECT_NE(HostLogText().find("refused:"), std::string::npos);
}

// A trade answered with a cut: accepted up to the cut the sender allows, the requested goods
// cut (half to the even neighbour); refused above it.
TEST_F(DiplomacyPhasesTest, ATradeAnswerCutsTheRequestedGoodsOrIsRefused) {
  struct TCase {
    int32_t Cut;
    bool Accepted;
  };
  TFaction* Ard = Fac("ARD");
  TFaction* Cal = Fac("CAL");
  GameSim->TurnsPerYear = 4;
  for (const TCase& C : {TCase{10, true}, TCase{20, true}, TCase{30, false}}) {
    SCOPED_TRACE(C.Cut);
    Matrix().Treaties.Clear();
    Matrix().Matrix.Clear();
    for (int32_t I = 0; I < GameSim->Factions->Count(); ++I) Matrix().AddFaction(GameSim->Factions->Get(I)->UID);
    Cal->PendingItems.Clear();
    Ard->Events.Clear();
    NewRequest(Cal, dTradeRequest, Ard, Cal, 1, 700)->Parameters = "[TTTP]20&0[TTTP]0|10[TTTP]1|25[TTTP]";
    ReadOrders();
    TDiploItem* A = Orders("CAL")->PendingItems.FindByUID(700);
    A->State = 2;
    A->Parameters = "[TTTP]20&" + std::to_string(C.Cut) + "[TTTP]0|10[TTTP]1|25[TTTP]";
    ASSERT_TRUE(Host->CheckDiplomacy()) << AllLog();
    const auto Trades = TreatiesOf(dTrade);
    EXPECT_EQ(Cal->PendingItems.Count(), 0);
    if (!C.Accepted) {
      EXPECT_TRUE(Trades.empty());
      EXPECT_EQ(CountEvents(Ard, 189), 1);
      continue;
    }
    ASSERT_EQ(Trades.size(), 1u);
    TDoubleList Offer, Request;
    int32_t Max = -1, Cut = -1;
    TDiplomacy::ReqParamStrToData_TradeTreaty(Trades[0]->Parameters, Offer, Request, Max, Cut);
    int32_t Q = 0;
    ASSERT_TRUE(Request.TryGetValue(1, Q));
    EXPECT_EQ(Q, C.Cut == 10 ? 23 : 20);  // 25 - Round(2.5), 25 - 5
    EXPECT_EQ(Trades[0]->BeginTurn, GameSim->TurnNumber);
    EXPECT_EQ(Trades[0]->EndTurn, GameSim->TurnNumber + 1);  // 5 months of a 4-turn year
    EXPECT_EQ(CountEvents(Ard, 187), 1);
  }
}

// Older pacts of the pair give way to the new one, which ends in its turn and is gone the next.
TEST_F(DiplomacyPhasesTest, ANewPactSupersedesTheOlderOnesAndExpiresTheNextTurn) {
  TFaction* Ard = Fac("ARD");
  TFaction* Cal = Fac("CAL");
  AddTreaty(600, dPact, Ard, Cal);
  AddTreaty(601, dPact, Cal, Ard);
  AddTreaty(602, dTrade, Ard, Cal);
  AddTreaty(603, dPact, Ard, Fac("BOR"));
  NewRequest(Cal, dPactRequest, Ard, Cal, 1, 610);
  ReadOrders();
  Orders("CAL")->PendingItems.FindByUID(610)->State = 2;
  ASSERT_TRUE(Host->CheckDiplomacy()) << AllLog();
  EXPECT_EQ(Matrix().GetTreaty(600), nullptr);
  EXPECT_EQ(Matrix().GetTreaty(601), nullptr);
  EXPECT_NE(Matrix().GetTreaty(602), nullptr);
  EXPECT_NE(Matrix().GetTreaty(603), nullptr);
  std::vector<const TDiploItem*> Pacts;
  for (const TDiploItem* T : TreatiesOf(dPact))
    if (T->UID != 603) Pacts.push_back(T);
  ASSERT_EQ(Pacts.size(), 1u);
  const int32_t NewPact = Pacts[0]->UID;
  EXPECT_EQ(Pacts[0]->EndTurn, GameSim->TurnNumber);  // no duration: it ends in its turn
  EXPECT_EQ(Matrix().GetTreatyUIDs(Ard->UID, Cal->UID)->Items, (std::vector<int32_t>{602, NewPact}));
  // The next turn's phase removes it.
  GameSim->TurnNumber += 1;
  ReadOrders();
  ASSERT_TRUE(Host->CheckDiplomacy()) << AllLog();
  EXPECT_EQ(Matrix().GetTreaty(NewPact), nullptr);
  EXPECT_NE(Matrix().GetTreaty(602), nullptr);
}

TEST_F(DiplomacyPhasesTest, AnAcceptedRequestOfAnOptionWithoutTreatyIsSettled) {
  TFaction* Ard = Fac("ARD");
  TFaction* Cal = Fac("CAL");
  NewRequest(Cal, dNoTreaty, Ard, Cal, 1, 620);
  ReadOrders();
  Orders("CAL")->PendingItems.FindByUID(620)->State = 2;
  ASSERT_TRUE(Host->CheckDiplomacy()) << AllLog();
  EXPECT_EQ(Cal->PendingItems.Count(), 0);
  EXPECT_EQ(Matrix().Treaties.Count(), 0);
  EXPECT_EQ(CountEvents(Ard, 187), 1);
  EXPECT_EQ(CountEvents(Cal, 188), 1);
  EXPECT_NE(HostLogText().find("its option adds no treaty"), std::string::npos);
}

// Orders of a faction the world does not hold are left out; the others' still count.
TEST_F(DiplomacyPhasesTest, OrdersOfAFactionTheWorldDoesNotHoldAreLeftOut) {
  TFaction* Ard = Fac("ARD");
  ReadOrders();
  NewRequest(Orders("ARD"), dPactRequest, Ard, Fac("CAL"), 0);
  Orders("BOR")->UID = 4711;
  ASSERT_TRUE(Host->CheckCrisis()) << AllLog();
  ASSERT_TRUE(Host->CheckDiplomacy()) << AllLog();
  EXPECT_EQ(Fac("CAL")->PendingItems.Count(), 1);
  EXPECT_EQ(Occurrences(HostLogText(), "Unable to find faction in GameSim"), 2);
  EXPECT_EQ(Criticals(), 0) << AllLog();
}

// ---- crises ------------------------------------------------------------------------------------

class CrisisPhaseTest : public DiplomacyPhasesTest {
protected:
  // The crisis in the list of every faction given (the parties and any other).
  static void AddCrisis(int32_t UID, TFaction* Ini, TFaction* Rec, TFaction* Med, int32_t State,
                        const std::vector<TFaction*>& Holders) {
    for (TFaction* F : Holders) {
      TCrisis* C = F->Crises.NewCrisis();
      C->UID = UID;
      C->FacInitiatorUID = Ini->UID;
      C->FacReceiverUID = Rec->UID;
      C->FacMediatorUID = Med ? Med->UID : -1;
      C->State = State;
      C->CrisisIntensity = 20;
    }
  }
  static void SetAgendas(TDiploItemList& L, int32_t N) {
    L.Clear();
    for (int32_t I = 0; I < N; ++I) L.NewItem(true)->DefUID = dNoTreaty;
  }
  TCrisis* OrdersCrisis(const std::string& Tag, int32_t UID) { return Orders(Tag)->Crises.GetCrisisByUID(UID); }
};

TEST_F(CrisisPhaseTest, ANewCrisisOpensWithOneStartMessagePerRole) {
  TFaction* Ard = Fac("ARD");
  TFaction* Cal = Fac("CAL");
  TFaction* Bor = Fac("BOR");
  TFaction* Drv = Fac("DRV");
  AddCrisis(1, Ard, Cal, Bor, 0, {Ard, Cal, Bor, Drv});
  ReadOrders();
  ASSERT_TRUE(Host->CheckCrisis()) << AllLog();
  for (TFaction* F : {Ard, Cal, Bor, Drv}) EXPECT_EQ(F->Crises.GetCrisisByUID(1)->State, 1) << F->GetName();
  EXPECT_EQ(CountEvents(Ard, 166), 1);
  EXPECT_EQ(CountEvents(Cal, 167), 1);
  EXPECT_EQ(CountEvents(Bor, 168), 1);
  for (int32_t S : {166, 167, 168}) EXPECT_EQ(CountEvents(Drv, S), 0);
  EXPECT_NE(AllLog().find("Crisis found in Faction but Faction has no role in crisis."), std::string::npos);
  EXPECT_EQ(GameSim->Crises->Count(), 0);
}

// The agendas the two main sides set in their orders: a crisis is resolved when both set four,
// else it ends without result.
TEST_F(CrisisPhaseTest, ACrisisIsResolvedOnlyWhenBothSidesSetFourAgendas) {
  struct TCase {
    int32_t Initiator, Receiver;
    bool Mediator;
  };
  int32_t UID = 10;
  for (const TCase& C : {TCase{4, 3, false}, TCase{4, 4, false}, TCase{4, 4, true}}) {
    SCOPED_TRACE(std::to_string(C.Initiator) + "/" + std::to_string(C.Receiver) + (C.Mediator ? " mediated" : ""));
    ++UID;
    TFaction* Ard = Fac("ARD");
    TFaction* Cal = Fac("CAL");
    TFaction* Bor = Fac("BOR");
    for (TFaction* F : {Ard, Cal, Bor}) F->Events.Clear();
    std::vector<TFaction*> Holders{Ard, Cal};
    if (C.Mediator) Holders.push_back(Bor);
    AddCrisis(UID, Ard, Cal, C.Mediator ? Bor : nullptr, 1, Holders);
    ReadOrders();
    TCrisis* I = OrdersCrisis("ARD", UID);
    TCrisis* R = OrdersCrisis("CAL", UID);
    I->State = R->State = 2;
    SetAgendas(I->AgendasInitiator, C.Initiator);
    SetAgendas(R->AgendasReceiver, C.Receiver);
    if (C.Mediator) {
      TCrisis* M = OrdersCrisis("BOR", UID);
      M->State = 2;
      SetAgendas(M->AgendasMediator, 4);
    }
    const int32_t VPA = Ard->GetVP(), VPC = Cal->GetVP(), VPB = Bor->GetVP();
    ASSERT_TRUE(Host->CheckCrisis()) << AllLog();
    EXPECT_EQ(GameSim->Crises->Count(), 0);
    for (TFaction* F : Holders) EXPECT_EQ(F->Crises.GetCrisisByUID(UID)->State, 3) << F->GetName();
    const TCrisis* Done = Ard->Crises.GetCrisisByUID(UID);
    if (C.Receiver != 4) {
      EXPECT_EQ(Ard->GetVP(), VPA);
      EXPECT_EQ(Cal->GetVP(), VPC);
      EXPECT_EQ(CountEvents(Ard, 175) + CountEvents(Cal, 176), 0);
      continue;
    }
    EXPECT_EQ(Ard->GetVP(), VPA + Done->Result.PrestigeInitiator);
    EXPECT_EQ(Cal->GetVP(), VPC + Done->Result.PrestigeReceiver);
    EXPECT_EQ(CountEvents(Ard, 175), 1);
    EXPECT_EQ(CountEvents(Cal, 176), 1);
    EXPECT_EQ(CountEvents(Bor, 177), C.Mediator ? 1 : 0);
    if (C.Mediator) EXPECT_EQ(Bor->GetVP(), VPB + Done->Result.PrestigeMediator);
    else EXPECT_EQ(Bor->GetVP(), VPB);
    // Every copy holds the result.
    EXPECT_EQ(Cal->Crises.GetCrisisByUID(UID)->Result.PrestigeReceiver, Done->Result.PrestigeReceiver);
  }
}

// One side's orders give only its own part: not the other side's agendas, not the roles.
TEST_F(CrisisPhaseTest, ASideCannotSetTheOtherSidesAgendasNorTheRoles) {
  TFaction* Ard = Fac("ARD");
  TFaction* Cal = Fac("CAL");
  TFaction* Bor = Fac("BOR");
  AddCrisis(20, Ard, Cal, nullptr, 1, {Ard, Cal});
  AddCrisis(21, Ard, Cal, nullptr, 1, {Ard, Cal});
  ReadOrders();
  TCrisis* Forged = OrdersCrisis("ARD", 20);
  Forged->State = 2;
  SetAgendas(Forged->AgendasInitiator, 4);
  SetAgendas(Forged->AgendasReceiver, 4);
  Forged->RiskedCIReceiver = 90;
  TCrisis* Twice = OrdersCrisis("ARD", 21);
  Twice->State = 2;
  Twice->FacMediatorUID = Cal->UID;  // a faction in two roles
  SetAgendas(Twice->AgendasInitiator, 4);
  const auto Before = Stocks();
  ASSERT_TRUE(Host->CheckCrisis()) << AllLog();
  EXPECT_EQ(Stocks(), Before);
  const TCrisis* C20 = Cal->Crises.GetCrisisByUID(20);
  EXPECT_EQ(C20->State, 3);  // the receiver set no agendas: no result
  EXPECT_EQ(C20->AgendasReceiver.Count(), 0);
  EXPECT_EQ(C20->RiskedCIReceiver, 0);
  EXPECT_EQ(Ard->Crises.GetCrisisByUID(20)->AgendasInitiator.Count(), 4);
  const TCrisis* C21 = Ard->Crises.GetCrisisByUID(21);
  EXPECT_EQ(C21->State, 1);
  EXPECT_EQ(C21->FacMediatorUID, -1);
  EXPECT_EQ(C21->AgendasInitiator.Count(), 0);
  EXPECT_EQ(CountEvents(Bor, 177), 0);
  EXPECT_NE(HostLogText().find("it names a faction in two roles"), std::string::npos);
}

}  // namespace
