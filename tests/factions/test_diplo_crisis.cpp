// Diplomatic items and their lists, the diplomacy services (costs, trade treaty parameters),
// crisis records with their results and prestige pools, and the resolution of a crisis played
// out with scripted dice.
#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "faction_fixture.h"

#include "core/UGlobVar.h"
#include "core/UKeyedLists.h"
#include "core/USettings.h"
#include "database/UDiplomacyDef.h"
#include "database/UMerchandise.h"
#include "factions/UCrisis.h"
#include "factions/UDiplomacy.h"
#include "factions/UScriptLink.h"
#include "tests/support/RandomScript.h"

#include <gtest/gtest.h>

namespace {

using factiontest::TKeep;

// ---- a recording script engine -----------------------------------------------------------------

struct TTrigger {
  std::string File, Event, Report;
  std::vector<std::string> Tags, Values;
};

std::vector<TTrigger>& Triggers() {
  static std::vector<TTrigger> T;
  return T;
}

class TRecordingEngine : public TScriptRunner {
public:
  bool LoadFromFile(const std::string&) override { return false; }
  int32_t Parse(const std::string&) override { return 0; }
  void TriggerEvent(const std::string& FileName, const std::string& EventName, const std::vector<std::string>& TagList,
                    const std::vector<std::string>& ValueList, const std::string& ReportName) override {
    Triggers().push_back({FileName, EventName, ReportName, TagList, ValueList});
  }
  void WorldReplaced() override {}
  TRegion* SelectRegionInArea(TFaction&, int32_t, const std::string&, const TRegionPickRule&) override {
    return nullptr;
  }
};

std::unique_ptr<TScriptRunner> MakeRecording(TWorld&) { return std::make_unique<TRecordingEngine>(); }

class DiploTest : public factiontest::TFactionTest {
protected:
  void SetUp() override {
    TFactionTest::SetUp();
    OldMaker = MakeScriptEngine;
    MakeScriptEngine = &MakeRecording;
    Triggers().clear();
    World->WorldDiplomacyDefs = &DiploDefs;
    A = AddFaction(0);
    B = AddFaction(1);
    C = AddFaction(2);
    ClearLog();
  }
  void TearDown() override {
    MakeScriptEngine = OldMaker;
    TFactionTest::TearDown();
  }
  TDiplomacyDef* AddDef(int32_t SuccessFormula = 0) {
    auto D = std::make_unique<TDiplomacyDef>();
    D->UID = DiploDefs.Count();
    D->Name = "Option " + std::to_string(D->UID);
    D->SuccessFormula = SuccessFormula;
    DiploDefs.Add(D.release());
    return DiploDefs.Last();
  }
  // A crisis of the game's list between A and B (C mediating when asked).
  TCrisis* NewCrisis(bool Mediator = false) {
    TCrisis* K = World->Crises->NewCrisis();
    K->UID = World->Crises->NextUID();
    K->FacInitiatorUID = A->UID;
    K->FacReceiverUID = B->UID;
    if (Mediator) K->FacMediatorUID = C->UID;
    return K;
  }
  static TDiploItem* AddAgenda(TDiploItemList& L, const TDiplomacyDef* D) {
    TDiploItem* I = L.NewItem(true);
    I->DefUID = D->UID;
    I->Name = D->Name;
    return I;
  }

  TDiplomacyDefList DiploDefs;
  TScriptEngineMaker OldMaker = nullptr;
  TFaction *A = nullptr, *B = nullptr, *C = nullptr;
};

std::string ItemText(const std::string& Single) {
  return "[TDIS]" + Single + "[TDIS][TDIP][TDIP][TDIFUL][TDIFUL]";
}

// ---- items and lists ---------------------------------------------------------------------------

TEST_F(DiploTest, ItemListsReadAndWrite) {
  TKeep<int32_t> Mode(rulDiplomacyMode, 2);
  TDiploItemList L(A);
  EXPECT_TRUE(L.UnSerialize("0&[TDII]"));
  EXPECT_EQ(L.Count(), 0);

  // An unnamed item is written and read as "DI"; empty participants are two markers.
  TDiploItem* I = L.NewItem(false);
  I->UID = 9;
  I->DefUID = 4;
  I->Accepted = true;
  I->Parameters = "[TTTP]20&10[TTTP]3|10[TTTP][TTTP]";
  const std::string Text = L.Serialize();
  EXPECT_EQ(Text, "1&[TDII][TDIS]9|-1|DI|0|0|0|1|4|-1|-1|-1[TDIS][TDIP][TTTP]20&10[TTTP]3|10[TTTP][TTTP][TDIP]"
                  "[TDIFUL][TDIFUL][TDII]");
  TDiploItemList Back(A);
  ASSERT_TRUE(Back.UnSerialize(Text));
  ASSERT_EQ(Back.Count(), 1);
  EXPECT_EQ(Back.Get(0)->Name, "DI");
  EXPECT_TRUE(Back.Get(0)->Accepted);
  EXPECT_EQ(Back.Get(0)->Parameters, I->Parameters);
  EXPECT_EQ(Back.Get(0)->Participants.Count(), 0);
  EXPECT_EQ(Back.Serialize(), Text);

  // Ten or twelve fields refuse the list, which is left empty; a count beyond the items too.
  for (const std::string& Bad : {"2&[TDII]" + ItemText("1|-1|DI|0|0|0|1|4|-1|-1|-1") + "[TDII]" +
                                     ItemText("1|-1|DI|0|0|0|1|4|-1|-1") + "[TDII]",
                                 "1&[TDII]" + ItemText("1|-1|DI|0|0|0|1|4|-1|-1|-1|7") + "[TDII]",
                                 "1000000000&[TDII]" + ItemText("1|-1|DI|0|0|0|1|4|-1|-1|-1") + "[TDII]",
                                 std::string("3&")}) {
    ASSERT_TRUE(Back.UnSerialize(Text));
    ClearLog();
    EXPECT_FALSE(Back.UnSerialize(Bad)) << Bad;
    EXPECT_EQ(Back.Count(), 0);
    EXPECT_TRUE(LogLineHas({"[Error    ]", "TDiploItemList.UnSerialize", "Unable to unserialize"})) << Bad;
  }
  // Under the simple diplomacy rules no item is read.
  rulDiplomacyMode = 1;
  EXPECT_TRUE(Back.UnSerialize(Text));
  EXPECT_EQ(Back.Count(), 0);
  EXPECT_EQ(Criticals(), 0) << AllLog();
}

TEST_F(DiploTest, ItemListOperations) {
  TDiploItemList Src(A);
  for (int32_t U : {5, 6, 7}) {
    TDiploItem* I = Src.NewItem(false);
    I->UID = U;
    I->Participants.Add(U * 10);
  }
  TDiploItemList Dst(B);
  Dst.NewItem(false);
  const int32_t Before = NextDiploItemUID;
  Dst.Assign(Src, true);
  EXPECT_EQ(NextDiploItemUID, Before + 3);
  ASSERT_EQ(Dst.Count(), 3);
  for (int32_t I = 0; I < 3; ++I) {
    EXPECT_EQ(Dst.Get(I)->UID, 5 + I);
    EXPECT_EQ(Dst.Get(I)->Owner, &Dst);
    EXPECT_EQ(Dst.Get(I)->Participants.Items, std::vector<int32_t>{(5 + I) * 10});
  }

  // Two items of one UID: the later goes, the first stays.
  TDiploItem* First = Dst.Get(0);
  Dst.Get(2)->UID = 5;
  EXPECT_TRUE(Dst.DeleteByUID(5));
  ASSERT_EQ(Dst.Count(), 2);
  EXPECT_EQ(Dst.Get(0), First);
  EXPECT_EQ(Dst.FindByUID(5), First);
  EXPECT_FALSE(Dst.DeleteByUID(99));

  // Out of range: a report, the first item; on an empty list no item at all.
  EXPECT_EQ(Dst.Get(9), First);
  TDiploItemList Empty(A);
  EXPECT_EQ(Empty.Get(0), nullptr);
  EXPECT_EQ(CountLines({"TDiploItemList.Get", "Index out of range (Index/MaxIndex):", "0 -1"}), 1) << AllLog();

  // The lists reach the game through their owner: a faction, a crisis, the world.
  EXPECT_EQ(Dst.GetGameSim(true), World.get());
  TCrisis* K = World->Crises->NewCrisis();
  EXPECT_EQ(K->AgendasMediator.GetGameSim(true), World.get());
  EXPECT_EQ(K->MandatoryAgenda.GetGameSim(true), World.get());
  std::unique_ptr<TDiploItem> Out = Dst.Extract(First);
  EXPECT_EQ(Out->Owner, nullptr);
  EXPECT_EQ(Dst.Count(), 1);
}

TEST_F(DiploTest, ItemScriptRunsWithTheTagsOfItsFactions) {
  TDiplomacyDef* D = AddDef();
  D->Triggers = "Pact";
  D->TemplateFile = "Treaties.sct";
  TDiploItemList L(A);
  TDiploItem* I = L.NewItem(true);
  I->DefUID = D->UID;
  I->FacSenderUID = A->UID;
  I->FacRecipientUID = B->UID;
  I->Name = "..\\..\\Pact/of:Friends";

  I->ApplyEffects(false);
  EXPECT_TRUE(Triggers().empty());
  I->ApplyEffects(true);
  ASSERT_EQ(Triggers().size(), 1u);
  const TTrigger& T = Triggers()[0];
  EXPECT_EQ(T.File, "Treaties.sct");
  EXPECT_EQ(T.Event, "Pact");
  EXPECT_EQ(T.Tags, (std::vector<std::string>{"*FacSenderTag*", "*FacRecipientTag*"}));
  EXPECT_EQ(T.Values, (std::vector<std::string>{"AAA", "BBB"}));
  // The item's name is one plain part of the report's file name.
  ASSERT_EQ(T.Report.rfind(DiplReportPrefix + "__", 0), 0u);
  const std::string Part = T.Report.substr(DiplReportPrefix.size());
  EXPECT_EQ(Part.find_first_of("\\/:"), std::string::npos) << Part;

  // No definition, or a faction the game does not hold: an error, no script.
  Triggers().clear();
  I->FacRecipientUID = 999;
  I->ApplyEffects(true);
  I->DefUID = 77;
  I->ApplyEffects(true);
  EXPECT_TRUE(Triggers().empty());
  EXPECT_EQ(CountLines({"[Error    ]", "TDiploItem.ApplyEffects"}), 2) << AllLog();
  EXPECT_EQ(Criticals(), 0) << AllLog();
}

// ---- diplomacy services ------------------------------------------------------------------------

TEST_F(DiploTest, ResourceCostBySelector) {
  TDiplomacyDef* D = AddDef();
  D->ResCostAbs.Add(2, 5);
  D->ResCostRel.Add(2, 100);
  D->ResCostRel.Add(3, 50);
  TDoubleList Stock;
  Stock.Add(2, 80);
  struct TCase {
    const char* Select;
    std::vector<std::pair<int32_t, int32_t>> Cost;
  } Cases[] = {{"ABS", {{2, 5}}}, {"rel", {{2, 8}}},  {"MIN", {{2, 5}}},
               {"MAX", {{2, 8}}}, {"ADD", {{2, 13}}}, {"SUM", {}}};
  for (const TCase& Cs : Cases) {
    D->ResCostSelect = Cs.Select;
    TDoubleList Cost;
    Cost.Add(9, 9);
    TDiplomacy::GetResCost(*D, Stock, Cost);
    std::vector<std::pair<int32_t, int32_t>> Got;
    for (int32_t I = 0; I < Cost.Count(); ++I) Got.emplace_back(Cost.Keys.GetInt(I), Cost.IntValues.GetInt(I));
    EXPECT_EQ(Got, Cs.Cost) << Cs.Select;
  }
  // 999 thousandths of 1 is 0, still added; a relative cost with no absolute one appended.
  D->ResCostAbs.Clear();
  D->ResCostAbs.Add(4, 1);
  D->ResCostRel.Clear();
  D->ResCostRel.Add(2, 999);
  D->ResCostRel.Add(5, 2000000000);
  Stock.Clear();
  Stock.Add(2, 1);
  Stock.Add(5, 2000000000);
  D->ResCostSelect = "MIN";
  TDoubleList Cost;
  TDiplomacy::GetResCost(*D, Stock, Cost);
  ASSERT_EQ(Cost.Count(), 3);
  EXPECT_EQ(Cost.Keys.GetInt(1), 2);
  EXPECT_EQ(Cost.IntValues.GetInt(1), 0);
  // A product beyond 32 bits is held to them, not wrapped.
  EXPECT_EQ(Cost.IntValues.GetInt(2), 2147483647);
}

TEST_F(DiploTest, TradeTreatyParameters) {
  TDoubleList Offer, Request;
  Offer.Add(3, 10);
  Offer.Add(4, 5);
  Request.Add(6, 2);
  std::string S;
  TDiplomacy::ReqParamDataToStr_TradeTreaty(S, Offer, Request, 20, 10);
  EXPECT_EQ(S, "[TTTP]20&10[TTTP]3|10&4|5[TTTP]6|2[TTTP]");
  TDoubleList O, R;
  int32_t Max = -5, Counter = -5;
  TDiplomacy::ReqParamStrToData_TradeTreaty(S, O, R, Max, Counter);
  EXPECT_EQ(O.Serialize(), Offer.Serialize());
  EXPECT_EQ(R.Serialize(), Request.Serialize());
  EXPECT_EQ(Max, 20);
  EXPECT_EQ(Counter, 10);

  // An accepted request is stored so that the reader takes it back: no counter-proposal left.
  TDiplomacy::ParamDataToStr_TradeTreaty(S, Offer, Request);
  EXPECT_EQ(S, "[TTTP]0&0[TTTP]3|10&4|5[TTTP]6|2[TTTP]");
  // The two-block text of older files is read too, the percentages left alone.
  O.Clear();
  R.Clear();
  Max = Counter = 7;
  TDiplomacy::ReqParamStrToData_TradeTreaty("[TTTP]3|10&4|5[TTTP]6|2[TTTP]", O, R, Max, Counter);
  EXPECT_EQ(O.Serialize(), Offer.Serialize());
  EXPECT_EQ(R.Serialize(), Request.Serialize());
  EXPECT_EQ(Max, 7);

  // Three numbers in the first block: refused, nothing touched.
  ClearLog();
  O.Clear();
  TDiplomacy::ReqParamStrToData_TradeTreaty("[TTTP]20&10&5[TTTP]3|10[TTTP]6|2[TTTP]", O, R, Max, Counter);
  EXPECT_TRUE(LogLineHas({"[Error    ]", "TDiplomacy.ReqParamStrToData", "Field 1"})) << AllLog();
  EXPECT_EQ(O.Count(), 0);
  EXPECT_EQ(R.Count(), 1);
  EXPECT_EQ(Max, 7);
  EXPECT_EQ(Counter, 7);

  // Quantity 0 is skipped silently; NaN, a field beyond 32 bits or a missing quantity is
  // reported and skipped; runs of "&" count as one.
  ClearLog();
  R.Clear();
  TDiplomacy::ReqParamStrToData_TradeTreaty("[TTTP]x&10[TTTP]3|0&&4|NaN&5|99999999999&6[TTTP]7|1[TTTP]", O, R, Max,
                                            Counter);
  EXPECT_EQ(Max, -1);
  EXPECT_EQ(Counter, 10);
  EXPECT_EQ(O.Count(), 0);
  EXPECT_EQ(R.Serialize(), "7|1|");
  EXPECT_EQ(CountLines({"Illegal value for MerchUID/MerchQty"}), 3) << AllLog();
  EXPECT_EQ(Criticals(), 0) << AllLog();
}

// ---- crisis records --------------------------------------------------------------------------

TEST_F(DiploTest, CrisisListsReadAndWrite) {
  TKeep<int32_t> Mode(rulDiplomacyMode, 2);
  TCrisisList L(A);
  ASSERT_TRUE(L.UnSerialize("0&[CItem]"));
  EXPECT_EQ(L.Count(), 0);
  EXPECT_EQ(L.fCI_UIDCount, 0);

  TCrisis* K = L.NewCrisis();
  K->UID = L.NextUID();
  K->FacInitiatorUID = A->UID;
  K->FacReceiverUID = B->UID;
  K->CrisisIntensity = 40;
  K->InitiatorDominance = -3;
  K->InitiatorJustCause = true;
  K->Name = "Border|crisis[1]{";
  TDiplomacyDef* D = AddDef();
  AddAgenda(K->AgendasInitiator, D)->UID = 71;
  AddAgenda(K->AgendasReceiver, D)->UID = 72;
  K->MandatoryAgenda.DefUID = D->UID;
  K->PrestigePool.Calculated = true;
  K->PrestigePool.StakeTotal = 30;
  K->Result.Steps.NewStepResult()->FacUID = A->UID;
  const std::string Text = L.Serialize();
  EXPECT_EQ(K->Text, "NULL");
  EXPECT_EQ(Text.rfind("1&[CItem][CISingle]0|-1|Border/crisis/1//|NULL|0|0|", 0), 0u) << Text;

  TCrisisList Back(B);
  ASSERT_TRUE(Back.UnSerialize(Text)) << AllLog();
  ASSERT_EQ(Back.Count(), 1);
  TCrisis* R = Back.Get(0);
  EXPECT_EQ(Back.fCI_UIDCount, 1);
  EXPECT_EQ(R->Text, "");
  EXPECT_EQ(R->FacMediatorUID, -1);
  EXPECT_EQ(R->AgendasMediator.Count(), 0);
  EXPECT_EQ(R->AgendasInitiator.Get(0)->UID, 71);
  EXPECT_EQ(R->AgendasReceiver.Get(0)->UID, 72);
  EXPECT_EQ(R->MandatoryAgenda.UID, K->MandatoryAgenda.UID);
  EXPECT_TRUE(R->PrestigePool.Calculated);
  EXPECT_EQ(R->PrestigePool.StakeTotal, 30);
  EXPECT_EQ(R->Result.Steps.Count(), 1);
  EXPECT_TRUE(R->InitiatorJustCause);
  EXPECT_EQ(R->GetDominance(), -3);
  EXPECT_EQ(R->GetOwnFactionRole(), 1);
  EXPECT_EQ(R->GetOwnFacAgendaList(), &R->AgendasReceiver);
  EXPECT_EQ(Back.Serialize(), Text);

  // Copies that differ only in their agendas are equal; a single field tells them apart.
  TCrisis Copy(nullptr);
  Copy.Assign(*R);
  EXPECT_TRUE(Copy.Equals(*R));
  Copy.AgendasInitiator.Clear();
  Copy.Result.War = 1;
  EXPECT_TRUE(Copy.Equals(*R));
  Copy.SingleRoundCI = 4;
  EXPECT_FALSE(Copy.Equals(*R));

  // Refused texts leave the list empty.
  for (const std::string& Bad : {std::string("1|2&[CItem]"), std::string("0&[CItem][CISingle]1|2|3[CISingle][CItem]"),
                                 std::string("[CItem]|x|[CItem]")}) {
    ASSERT_TRUE(Back.UnSerialize(Text));
    ClearLog();
    EXPECT_FALSE(Back.UnSerialize(Bad)) << Bad;
    EXPECT_EQ(Back.Count(), 0);
    EXPECT_TRUE(LogLineHas({"[Error    ]", "TCrisisList.UnSerialize"})) << Bad;
  }
  EXPECT_EQ(Back.Get(0), nullptr);
  EXPECT_EQ(CountLines({"TCrisisList.Get", "Index out of range (Index/MaxIndex):"}), 1);

  K->SetDominance(9);
  EXPECT_EQ(K->GetDominance(), 5);
  K->SetDominance(-7);
  EXPECT_EQ(K->GetDominance(), -5);
}

TEST_F(DiploTest, ResultsAndPools) {
  TCrisisResult R;
  const std::string Fresh = R.Serialize();
  EXPECT_EQ(Fresh, "[CRSingle]0|0|-2147483648|-2147483648|-2147483648|-1|[CRSingle][CSRL][CSRL]");
  TCrisisResult Back;
  ASSERT_TRUE(Back.UnSerialize(Fresh));
  EXPECT_EQ(Back.PrestigeInitiator, TCrisisResult::NoValue);
  EXPECT_EQ(Back.War, -1);
  EXPECT_EQ(Back.Steps.Count(), 0);

  TCrisisPrestigePool P;
  P.Calculated = true;
  P.StakeTotal = 30;
  TCrisisPrestigePool Q;
  ASSERT_TRUE(Q.UnSerialize(P.Serialize()));
  EXPECT_TRUE(Q.Calculated);
  EXPECT_EQ(Q.StakeTotal, 30);
  EXPECT_FALSE(Q.UnSerialize("[CISingle]1|2|3|4[CISingle]"));

  // A six-field step is refused, but the list keeps a zero step for it; reading appends.
  R.Steps.NewStepResult()->Dominance = 3;
  R.War = 0;
  TCrisisStepResult* S = R.Steps.NewStepResult();
  S->AgendaDefUID = 5;
  S->Success = true;
  const std::string Two = R.Serialize();
  ASSERT_TRUE(Back.UnSerialize(Two));
  ASSERT_TRUE(Back.UnSerialize(Two));
  ASSERT_EQ(Back.Steps.Count(), 4);
  EXPECT_EQ(Back.Steps.Get(3)->AgendaDefUID, 5);
  EXPECT_TRUE(Back.Steps.Get(3)->Success);
  ClearLog();
  TCrisisStepResultList L;
  EXPECT_TRUE(L.UnSerialize("1|1|2|3|4|1&1|1|2|3|4|1|0&"));
  ASSERT_EQ(L.Count(), 2);
  EXPECT_EQ(L.Get(0)->AgendaDefUID, 0);
  EXPECT_EQ(L.Get(1)->AgendaDefUID, 1);
  EXPECT_TRUE(LogLineHas({"TCrisisStepResult", "wrong number of single elements"}));
  TCrisisStepResultList Empty;
  EXPECT_EQ(Empty.Get(0), nullptr);
}

TEST_F(DiploTest, FactionRecordsCarryTheirCrises) {
  TKeep<int32_t> Mode(rulDiplomacyMode, 2);
  // A faction without crises keeps its line empty.
  const std::string Plain = Write(*A);
  auto Same = Read(Plain);
  ASSERT_NE(Same, nullptr) << AllLog();
  EXPECT_EQ(Write(*Same), Plain);

  TCrisis* K = A->Crises.NewCrisis();
  K->UID = 7;
  K->FacInitiatorUID = A->UID;
  K->FacReceiverUID = B->UID;
  K->Name = "{Crisis}";  // a brace would cost the record the whole line
  A->Crises.fCI_UIDCount = 3;
  const std::string Text = Write(*A);
  // A leaves the list; its copy is read in its place.
  std::unique_ptr<TFaction> Gone = World->Factions->Extract(0);
  auto Back = Read(Text);
  ASSERT_NE(Back, nullptr) << AllLog();
  ASSERT_EQ(Back->Crises.Count(), 1);
  EXPECT_EQ(K->Text, "NULL");  // the writer fills the empty text in the crisis itself
  K->Text.clear();
  K->Name = "/Crisis/";
  EXPECT_TRUE(Back->Crises.Get(0)->Equals(*K));
  EXPECT_EQ(Back->Crises.Get(0)->GetOwnFactionRole(), 0);
  EXPECT_EQ(Write(*Back), Text);

  // The game hands out crisis UIDs past those of the crises its factions hold.
  World->Factions->Add(std::move(Back));
  RaiseCrisisUIDCount(*World->Crises, *World->Factions);
  EXPECT_EQ(World->Crises->NextUID(), 8);
}

// ---- resolution --------------------------------------------------------------------------------

class ResolutionTest : public DiploTest {
protected:
  void SetUp() override {
    DiploTest::SetUp();
    Plain = AddDef();
    Never = AddDef(-1);
  }
  TDiplomacyDef* Plain = nullptr;
  TDiplomacyDef* Never = nullptr;
  qortest::TRandomScript Dice;
};

TEST_F(ResolutionTest, MandatoryAgendaSucceedingEndsTheCrisisAtOnce) {
  TCrisis* K = NewCrisis();
  K->CrisisIntensity = 50;
  for (int32_t I = 0; I < 4; ++I) {
    AddAgenda(K->AgendasInitiator, Plain);
    AddAgenda(K->AgendasReceiver, Plain);
  }
  K->AgendasInitiator.Get(0)->UID = K->MandatoryAgenda.UID;
  Dice.Script({5, 50, 50});
  K->CalculateCrisisResult();
  EXPECT_EQ(K->State, 3);
  ASSERT_EQ(K->Result.Steps.Count(), 1);
  EXPECT_TRUE(K->Result.MandatoryAgendaSuccess);
  EXPECT_TRUE(K->Result.Steps.Get(0)->Success);
  EXPECT_TRUE(K->Result.Steps.Get(0)->InControl);
  EXPECT_EQ(K->Result.Steps.Get(0)->FacUID, A->UID);
  // The success draw, the dominance and the just-cause dice: no tension check, no war draw.
  ASSERT_EQ(Dice.Draws.size(), 3u);
  EXPECT_EQ(K->Result.War, 0);
  EXPECT_EQ(Criticals(), 0) << AllLog();
}

TEST_F(ResolutionTest, AgendaSuccessDice) {
  TCrisis* K = NewCrisis();
  TDiploItem* Ag = AddAgenda(K->AgendasInitiator, Plain);
  TDiploItem* No = AddAgenda(K->AgendasInitiator, Never);
  EXPECT_FALSE(K->CheckAgendaSuccess(No, A, B));
  EXPECT_TRUE(Dice.Draws.empty());
  // The penalty is a fifth of the intensity, halves to even: a draw one below it succeeds
  // against a threshold of 0, a draw equal to it fails.
  struct TCase {
    int32_t Intensity, Penalty;
  } Cases[] = {{50, 10}, {25, 5}, {12, 2}, {13, 3}};
  K->CRReceiver = 0;
  for (const TCase& Cs : Cases) {
    K->CrisisIntensity = Cs.Intensity;
    Dice.Script({Cs.Penalty - 1, Cs.Penalty});
    EXPECT_TRUE(K->CheckAgendaSuccess(Ag, A, B)) << Cs.Intensity;
    EXPECT_FALSE(K->CheckAgendaSuccess(Ag, A, B)) << Cs.Intensity;
  }
  // Against the initiator the initiator's rating counts.
  K->CRInitiator = 50;
  K->CrisisIntensity = 0;
  Dice.Script({49});
  EXPECT_TRUE(K->CheckAgendaSuccess(Ag, B, A));
  // A faction outside the crisis is reported, the test still made.
  Dice.Script({0});
  K->CheckAgendaSuccess(Ag, C, A);
  EXPECT_TRUE(LogLineHas({"TCrisis.CheckAgendaSuccess", "FacSender is not participating in the crisis"}));
}

TEST_F(ResolutionTest, AgendaEffectsOnDominanceAndCause) {
  struct TCase {
    int32_t Adjust, Start, DiceValue;
    bool ByInitiator;
    int32_t End;
  } Cases[] = {
      {100, 0, 1, true, 1},    {100, 0, 1, false, -1},  {300, 4, 1, true, 5}, {150, 0, 49, true, 2},
      {150, 0, 50, true, 1},   {150, 0, 49, false, -2}, {-30, 0, 29, true, -1}, {-30, 0, 30, true, 0},
      {-700, -5, 1, false, 2},
  };
  TDiplomacyDef* D = AddDef();
  for (const TCase& Cs : Cases) {
    TCrisis* K = NewCrisis();
    D->DominanceAdjust = Cs.Adjust;
    TDiploItem* Ag = AddAgenda(K->AgendasInitiator, D);
    K->SetDominance(Cs.Start);
    Dice.Dice({Cs.DiceValue, 100});
    K->ApplyAgendaEffects(Ag, Cs.ByInitiator ? A : B);
    EXPECT_EQ(K->GetDominance(), Cs.End) << Cs.Adjust << " from " << Cs.Start;
  }
  // Intensity, risk, just cause and conciliation of the side that played.
  TCrisis* K = NewCrisis();
  D->DominanceAdjust = 0;
  D->CIAdjust = 5;
  D->CIAdjustSingleRnd = 3;
  D->RiskedCIAdjust = 7;
  D->GetJustCause = -40;
  D->CRCost = 12;
  TDiploItem* Ag = AddAgenda(K->AgendasReceiver, D);
  K->InitiatorJustCause = false;
  Dice.Dice({100, 39});
  K->ApplyAgendaEffects(Ag, B);
  EXPECT_EQ(K->CrisisIntensity, 8);
  EXPECT_EQ(K->SingleRoundCI, 3);
  EXPECT_EQ(K->RiskedCIReceiver, 7);
  EXPECT_TRUE(K->InitiatorJustCause);
  EXPECT_EQ(K->CRInitiator, -12);
  EXPECT_EQ(K->CRCostReceiver, 12);
  // The mediator moves the intensity only, and still draws for the cause.
  const size_t Before = Dice.Draws.size();
  K->FacMediatorUID = C->UID;
  K->ApplyAgendaEffects(Ag, C);
  EXPECT_EQ(Dice.Draws.size(), Before + 1);
  EXPECT_EQ(K->CrisisIntensity, 16);
  EXPECT_EQ(K->CRInitiator, -12);
  EXPECT_EQ(K->RiskedCIReceiver, 7);
}

TEST_F(ResolutionTest, AgendaScriptRunsWithTheInitiatorFirst) {
  TCrisis* K = NewCrisis();
  Plain->Triggers = "Ultimatum";
  Plain->TemplateFile = "Crisis.sct";
  TDiploItem* Ag = AddAgenda(K->AgendasReceiver, Plain);
  K->ApplyAgendaEffects(Ag, B);
  ASSERT_EQ(Triggers().size(), 1u);
  EXPECT_EQ(Triggers()[0].Values, (std::vector<std::string>{"AAA", "BBB"}));
  EXPECT_EQ(Triggers()[0].Report, DIReportPrefix + "_AAA" + std::to_string(Plain->UID) + "DIAction");
}

TEST_F(ResolutionTest, SharesOfThePrestige) {
  struct TCase {
    int32_t D;
    bool Cause, Mediator;
    int32_t I, R, M;
  } Cases[] = {{5, true, false, 100, 0, 0}, {5, false, false, 80, 20, 0},  {1, true, false, 60, 40, 0},
               {-2, false, false, 10, 90, 0}, {-5, false, false, -20, 120, 0}, {2, false, true, 47, 47, 6},
               {-1, true, true, 36, 56, 8},  {0, false, false, 40, 60, 0},  {0, true, false, 60, 40, 0}};
  for (const TCase& Cs : Cases) {
    TCrisis* K = NewCrisis(Cs.Mediator);
    K->SetDominance(Cs.D);
    K->InitiatorJustCause = Cs.Cause;
    K->PrestigePool.StakeInitiator = 1;
    K->FinalizeCrisis();
    EXPECT_EQ(K->Result.PrestigeInitiator, Cs.I - 1) << Cs.D;
    EXPECT_EQ(K->Result.PrestigeReceiver, Cs.R) << Cs.D;
    EXPECT_EQ(K->Result.PrestigeMediator, Cs.Mediator ? Cs.M : TCrisisResult::NoValue) << Cs.D;
    EXPECT_EQ(K->Result.War, 0);
  }
  EXPECT_TRUE(Dice.Draws.empty());

  // Out of control: one draw, war only below intensity - 25.
  struct TWar {
    int32_t Intensity, Draw, War;
  } Wars[] = {{25, 0, 0}, {26, 0, 1}, {26, 1, 0}, {100, 74, 1}, {100, 75, 0}};
  for (const TWar& W : Wars) {
    TCrisis* K = NewCrisis();
    K->OutOfControl = true;
    K->CrisisIntensity = W.Intensity;
    Dice.Script({W.Draw});
    K->FinalizeCrisis();
    EXPECT_EQ(K->Result.War, W.War) << W.Intensity << " " << W.Draw;
  }
  EXPECT_EQ(Dice.Draws.size(), std::size(Wars));
}

TEST_F(ResolutionTest, PrestigePoolAndLossOfControl) {
  // Prestige is the stock of the victory-point merchandise.
  std::vector<int32_t> OldAssets(std::begin(AssetMerchandiseUID), std::end(AssetMerchandiseUID));
  TMerchandises Merchs(P("nomerchandises"));
  auto M = std::make_unique<TMerchandise>();
  M->UID = 0;
  Merchs.Add(std::move(M));
  AssetMerchandiseUID[atVP] = 0;
  World->WorldMerchandises = &Merchs;
  struct TPutBack {
    std::vector<int32_t>& Old;
    TWorld& W;
    ~TPutBack() {
      std::copy(Old.begin(), Old.end(), std::begin(AssetMerchandiseUID));
      W.WorldMerchandises = nullptr;
    }
  } PutBack{OldAssets, *World};
  A->SetVP(400);
  B->SetVP(400);
  TCrisis* K = NewCrisis();
  K->CrisisIntensity = 30;
  K->CalcPrestigePool();
  EXPECT_EQ(K->PrestigePool.StakeInitiator, 12);
  EXPECT_EQ(K->PrestigePool.StakeReceiver, 6);
  EXPECT_EQ(K->PrestigePool.StakeTotal, 18);

  // The initiator without dominance to lose pays prestige into the pool.
  K->ApplyCrisisOutOfControlEffects(0);
  EXPECT_TRUE(K->OutOfControl);
  EXPECT_EQ(K->OutOfControlFacUID, A->UID);
  EXPECT_EQ(K->GetDominance(), -1);
  EXPECT_EQ(K->PrestigePool.StakeInitiator, 24);
  EXPECT_EQ(K->PrestigePool.StakeTotal, 18);
  // The receiver with dominance to lose loses two points and nothing more.
  K->ApplyCrisisOutOfControlEffects(1);
  EXPECT_EQ(K->GetDominance(), 1);
  EXPECT_TRUE(K->InitiatorJustCause);
  EXPECT_EQ(K->PrestigePool.StakeReceiver, 6);

  // A tension check draws 20 then 100.
  K->InitialCRInitiator = 50;
  K->CRCostInitiator = 0;
  Dice.Script({0, 0, 0, 0});
  EXPECT_TRUE(K->CheckCrisisTension(0));   // 0 + 30 < 50 + 0 + 0
  K->CrisisIntensity = 50;
  EXPECT_FALSE(K->CheckCrisisTension(0));  // 0 + 50 < 50 + 0 + 0 fails
  ASSERT_EQ(Dice.Draws.size(), 4u);
  EXPECT_EQ(Dice.Draws[0].first, 20);
  EXPECT_EQ(Dice.Draws[1].first, 100);
}

TEST_F(ResolutionTest, AMediatorWithFewerAgendasPlaysOnlyTheFirstRounds) {
  TCrisis* K = NewCrisis(true);
  K->CrisisIntensity = 20;
  for (int32_t I = 0; I < 4; ++I) {
    AddAgenda(K->AgendasInitiator, Never);
    AddAgenda(K->AgendasReceiver, Never);
  }
  AddAgenda(K->AgendasMediator, Never);
  for (int32_t I = 0; I < 8; ++I) Dice.Script({0, 99});
  K->CalculateCrisisResult();
  EXPECT_EQ(K->State, 3);
  ASSERT_EQ(K->Result.Steps.Count(), 9);
  EXPECT_EQ(K->Result.Steps.Get(2)->FacUID, C->UID);
  for (int32_t I = 3; I < 9; ++I) EXPECT_NE(K->Result.Steps.Get(I)->FacUID, C->UID);
  // Eight tension checks of two draws; no success draw, no war draw.
  EXPECT_EQ(Dice.Draws.size(), 16u);
  EXPECT_FALSE(K->OutOfControl);
  EXPECT_EQ(K->Result.War, 0);
  EXPECT_EQ(K->Result.PrestigeMediator, 8);
  EXPECT_EQ(Criticals(), 0) << AllLog();
}

TEST_F(ResolutionTest, AFailedTensionCheckEndsTheCrisis) {
  TCrisis* K = NewCrisis();
  K->CrisisIntensity = 90;
  K->RiskedCIReceiver = 100;
  for (int32_t I = 0; I < 4; ++I) {
    AddAgenda(K->AgendasInitiator, Never);
    AddAgenda(K->AgendasReceiver, Never);
  }
  // The initiator's check holds, the receiver's fails (rating 0); then the war draw.
  Dice.Script({0, 99, 19, 0, 0});
  K->CalculateCrisisResult();
  ASSERT_EQ(K->Result.Steps.Count(), 2);
  EXPECT_TRUE(K->Result.Steps.Get(0)->InControl);
  EXPECT_FALSE(K->Result.Steps.Get(1)->InControl);
  EXPECT_TRUE(K->OutOfControl);
  EXPECT_EQ(K->OutOfControlFacUID, B->UID);
  EXPECT_EQ(K->Result.War, 1);
  EXPECT_EQ(Dice.Draws.size(), 5u);
}

TEST_F(ResolutionTest, BadCrisesAreReportedNotFatal) {
  // A self-crisis, unknown agendas, a faction the game does not hold, a receiver short of
  // agendas: reports, no crash, and no end of the run.
  TCrisis* K = NewCrisis();
  K->FacReceiverUID = A->UID;
  for (int32_t I = 0; I < 4; ++I) {
    K->AgendasInitiator.NewItem(true)->DefUID = 500;
    K->AgendasReceiver.NewItem(true)->DefUID = -1;
  }
  for (int32_t I = 0; I < 8; ++I) Dice.Script({0, 99});
  K->CalculateCrisisResult();
  EXPECT_EQ(K->State, 3);
  EXPECT_EQ(K->Result.Steps.Count(), 8);

  TCrisis* L = NewCrisis(true);
  L->FacMediatorUID = 4242;
  L->CrisisIntensity = 2000000000;
  L->SetDominance(5);
  AddAgenda(L->AgendasInitiator, Never);
  L->CalculateCrisisResult();
  EXPECT_NE(L->State, 3);
  EXPECT_TRUE(LogLineHas({"TCrisis.GetFacMediator", "Mediator Faction not found!"}));
  EXPECT_TRUE(LogLineHas({"TCrisis.CalculateCrisisResult", "Exception caught:"}));
  EXPECT_EQ(Criticals(), 0) << AllLog();
}

}  // namespace
