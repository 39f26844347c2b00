// The diplomatic items one faction may offer another, on the sample game: a table of option
// definitions with the items they give and the host-log reasons of the refusals; a condition
// event run through the script engine; and a research item's script with its report.
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "database/UDiplomacyDef.h"
#include "database/UFactionDef.h"
#include "database/UResearchDef.h"
#include "factions/UCrisis.h"
#include "factions/UTreatyMatrix.h"
#include "regions/URegionCommon.h"
#include "tests/scripting/script_fixture.h"

namespace {

namespace fs = std::filesystem;
using scripttest::TScriptTest;

class DiploOffers : public TScriptTest {
protected:
  void SetUp() override {
    TScriptTest::SetUp();
    OldHostLog = LogFileName(1);
    SetLogFileName(1, P("log1.txt"));
    OldPrefixes = {ResReportPrefix, DICondReportPrefix};
    ResReportPrefix = ReportFolder + "\\ResSctReport";
    DICondReportPrefix = ReportFolder + "\\DICondReport";
  }
  void TearDown() override {
    ResReportPrefix = OldPrefixes[0];
    DICondReportPrefix = OldPrefixes[1];
    FlushChannel(1);
    SetLogFileName(1, OldHostLog);
    TScriptTest::TearDown();
  }
  std::string HostLog() {
    FlushChannel(1);
    return Read("log1.txt");
  }
  TDiplomacyDef* AddDef(int32_t Kind, int32_t Family) {
    auto* D = new TDiplomacyDef();
    D->UID = 100 + G->DiplomacyDefs->Count();
    D->Name = "Option" + std::to_string(D->UID);
    D->Kind = Kind;
    D->Family = Family;
    G->DiplomacyDefs->Add(D);
    return D;
  }
  std::unique_ptr<TDiploItem> Treaty(std::vector<int32_t> Parts, int32_t Kind = 4) {
    auto T = std::make_unique<TDiploItem>(nullptr, true);
    T->State = 4;
    T->Kind = Kind;
    T->DefUID = 7;
    for (int32_t P : Parts) T->Participants.Add(P);
    return T;
  }
  // The items of the sender for the recipient: (definition UID, parameter) pairs.
  std::vector<std::pair<int32_t, std::string>> Offers(TFaction* S, TFaction* R, int32_t Family, bool SkipPending) {
    TDiploItemList L;
    S->GetDiploItemList(R, Family, SkipPending, &L);
    std::vector<std::pair<int32_t, std::string>> V;
    for (const auto& I : L) {
      EXPECT_EQ(I->FacSenderUID, S->UID);
      EXPECT_EQ(I->FacRecipientUID, R->UID);
      EXPECT_EQ(I->UID, -1);
      V.push_back({I->DefUID, I->Parameters});
    }
    return V;
  }
  static int32_t CountOf(const std::vector<std::pair<int32_t, std::string>>& V, int32_t Def) {
    return static_cast<int32_t>(std::count_if(V.begin(), V.end(), [Def](const auto& P) { return P.first == Def; }));
  }
  TGameSim* G = nullptr;
  std::string OldHostLog;
  std::vector<std::string> OldPrefixes;
};

TEST_F(DiploOffers, TheFiltersAndTheKinds) {
  G = &SampleGame();
  ASSERT_GE(G->Factions->Count(), 3);
  TFaction* A = G->Factions->Get(0);
  TFaction* B = G->Factions->Get(1);
  TFaction* C = G->Factions->Get(2);
  const std::string TagA = A->GetFactionDef()->FactionTag, TagB = B->GetFactionDef()->FactionTag;
  rulDiplomacyMode = 2;
  // Treaties: two of A-B, one of B-C, one of A-C (of kind 13).
  for (auto Parts : {std::vector<int32_t>{A->UID, B->UID}, {B->UID, A->UID}, {B->UID, C->UID}}) {
    auto T = Treaty(Parts);
    G->Treaties->AddTreaty(T);
  }
  auto Kind13 = Treaty({A->UID, B->UID}, 13);
  const int32_t Kind13UID = Kind13->UID;
  G->Treaties->AddTreaty(Kind13);
  ASSERT_EQ(G->Treaties->Treaties.Count(), 4);
  const std::vector<int32_t> AB = G->Treaties->GetTreatyUIDs(A->UID, B->UID)->Items;
  const int32_t BC = G->Treaties->GetTreatyUIDs(B->UID, C->UID)->Items.at(0);

  // A region of B that A claims.
  TIntList Owned;
  G->RegionCmns->GetOwnedRegions(B->UID, Owned);
  ASSERT_GT(Owned.Count(), 0);
  A->ClaimedRegions.AddInt(Owned.GetInt(0));
  A->CalcClaimedRgns();
  int32_t ClaimedOfB = 0;
  for (int32_t I = 0; I < A->GetClaimedRgns().Count(); ++I)
    ClaimedOfB += G->RegionCmns->Fetch(A->GetClaimedRgns().GetInt(I))->Owner == B;
  ASSERT_GT(ClaimedOfB, 0);

  const int32_t Plain = AddDef(0, 2)->UID;
  const int32_t Family1 = AddDef(8, 1)->UID;
  const int32_t Claims = AddDef(5, 2)->UID;
  TDiplomacyDef* Rated = AddDef(0, 2);
  Rated->MinDiplomacy = 99;
  const int32_t PerTreaty = AddDef(4, 2)->UID;
  const int32_t Thirds = AddDef(6, 2)->UID;
  const int32_t OfKind13 = AddDef(12, 2)->UID;
  const int32_t Prestige = AddDef(2, 2)->UID;
  TDiplomacyDef* Needs = AddDef(7, 2);
  Needs->MustHaveDI.Add(7);
  TDiplomacyDef* Forbids = AddDef(7, 2);
  Forbids->MustNotHaveDI.Add(7);
  const int32_t None = AddDef(9, 2)->UID;
  A->SetVP(50);
  B->SetVP(50);

  auto V = Offers(A, B, 0, false);
  EXPECT_EQ(CountOf(V, Plain), 1);
  EXPECT_EQ(CountOf(V, Family1), 0);
  EXPECT_EQ(CountOf(V, Claims), 0);  // family 0 never gives kind 5
  EXPECT_EQ(CountOf(V, Rated->UID), 0);
  EXPECT_EQ(CountOf(V, PerTreaty), static_cast<int32_t>(AB.size()));
  EXPECT_EQ(CountOf(V, Thirds), 1);  // the treaty of B with C
  EXPECT_EQ(CountOf(V, OfKind13), 1);
  EXPECT_EQ(CountOf(V, Prestige), 0);
  EXPECT_EQ(CountOf(V, Needs->UID), 1);
  EXPECT_EQ(CountOf(V, Forbids->UID), 0);
  EXPECT_EQ(CountOf(V, None), 0);
  EXPECT_NE(std::find(V.begin(), V.end(), std::pair{OfKind13, std::to_string(Kind13UID)}), V.end());
  const std::string Log = HostLog();
  for (const char* Why : {"Skipped: Wrong DI Family", "Skipped: Diplomacy of faction ruler too low.",
                          "Skipped: Recipient has same or more Prestige than Sender.", "Skipped: MustNotHaveDI"})
    EXPECT_NE(Log.find(Why), std::string::npos) << Why << "\n" << Log;
  EXPECT_NE(Log.find("GetDiploItemList: Sender: " + TagA + " Receiver: " + TagB + " DD:"), std::string::npos) << Log;

  // Family 1: one item per claimed region the recipient owns.
  V = Offers(A, B, 1, false);
  EXPECT_EQ(CountOf(V, Claims), ClaimedOfB);
  EXPECT_EQ(CountOf(V, Family1), 1);
  EXPECT_EQ(CountOf(V, Plain), 1);

  // Kind 6 toward C: one item per treaty of C with a faction other than A (B).
  V = Offers(A, C, 0, false);
  EXPECT_EQ(CountOf(V, Thirds), 1);
  EXPECT_NE(std::find(V.begin(), V.end(), std::pair{Thirds, std::to_string(BC)}), V.end());
  // Toward B: B's treaties with C.
  V = Offers(A, B, 0, false);
  EXPECT_EQ(CountOf(V, Thirds), 1);

  // Under the simple diplomacy rules every rating is 5: a minimum of 6 is refused.
  rulDiplomacyMode = 1;
  Rated->MinDiplomacy = 6;
  EXPECT_EQ(CountOf(Offers(A, B, 2, false), Rated->UID), 0);
  Rated->MinDiplomacy = 5;
  EXPECT_EQ(CountOf(Offers(A, B, 2, false), Rated->UID), 1);
  rulDiplomacyMode = 2;

  // Pending: what A already sent to B is left out; what B sent to A stays.
  TDiploItem* Sent = A->PendingItems.NewItem(false);
  Sent->FacSenderUID = A->UID;
  Sent->FacRecipientUID = B->UID;
  Sent->DefUID = Plain;
  TDiploItem* Received = B->PendingItems.NewItem(false);
  Received->FacSenderUID = B->UID;
  Received->FacRecipientUID = A->UID;
  Received->DefUID = Needs->UID;
  TDiploItem* Moved = B->PendingItems.NewItem(false);  // A's request, now in B's list
  Moved->FacSenderUID = A->UID;
  Moved->FacRecipientUID = B->UID;
  Moved->DefUID = Forbids->UID;
  V = Offers(A, B, 0, true);
  EXPECT_EQ(CountOf(V, Plain), 0);
  EXPECT_EQ(CountOf(V, Needs->UID), 1);
  EXPECT_EQ(CountOf(Offers(A, B, 0, false), Plain), 1);

  TDiploItemList L;
  A->GetDiploItemList(nullptr, 0, false, &L);
  EXPECT_TRUE(LogLineHas({"TFaction.GetDiploItemList", "Invalid parameter."}));
}

// A condition event: refused unless it reaches "EnableDiploItem"; its tags name the two factions.
TEST_F(DiploOffers, ConditionEventsAnswerThroughEnableDiploItem) {
  G = &SampleGame();
  TFaction* A = G->Factions->Get(0);
  TFaction* B = G->Factions->Get(1);
  const std::string TagA = A->GetFactionDef()->FactionTag, TagB = B->GetFactionDef()->FactionTag;
  Write("Events/Conds.sct",
        "StartEvent = Yes|1|0|NULL|NULL|NULL|NULL\r\nConditions\r\nActions\r\nEnableDiploItem\r\nEndEvent\r\n"
        "StartEvent = No|1|0|NULL|NULL|NULL|NULL\r\nConditions\r\nActions\r\nEndEvent\r\n");
  TDiplomacyDef* Yes = AddDef(0, 2);
  Yes->TemplateFile = "Conds";
  Yes->ComplexConditions = "Yes";
  TDiplomacyDef* No = AddDef(0, 2);
  No->TemplateFile = "Conds";
  No->ComplexConditions = "No";
  const auto V = Offers(A, B, 2, false);
  EXPECT_EQ(CountOf(V, Yes->UID), 1) << AllLog();
  EXPECT_EQ(CountOf(V, No->UID), 0);
  EXPECT_NE(HostLog().find("Skipped: Complex Condition evaluated as false."), std::string::npos);
  EXPECT_TRUE(fs::exists(Dir / "Reports" / ("DICondReport_" + TagA + std::to_string(Yes->UID) + "DICond.txt")));
}

// A research item runs its definition's event with the faction's tag, and its report is named
// with one plain file name inside the report folder whatever the item's name holds.
TEST_F(DiploOffers, ResearchScriptsRunWithTheirReport) {
  G = &SampleGame();
  TFaction* A = G->Factions->Get(0);
  const std::string Tag = A->GetFactionDef()->FactionTag;
  Write("Events/Tech.sct",
        "StartEvent = Steam|1|0|NULL|NULL|NULL|NULL\r\nConditions\r\nActions\r\nEndEvent\r\n");
  auto* D = new TResearchDef();
  D->UID = 0;
  D->Triggers = "Steam";
  D->TemplateFile = "Tech";
  G->ResearchDefs->Clear();  // the module's own research items are not this test's
  G->ResearchDefs->Add(D);
  TResearchItem* I = A->Research.NewItem();
  I->UID = 0;
  I->Name = "..\\..\\Steam/engine";
  I->ApplyEffects(false);
  EXPECT_FALSE(fs::exists(Dir / "Reports" / ("ResSctReport_" + Tag + "_.._.._Steam_engine.txt")));
  I->ApplyEffects(true);
  const fs::path Report = Dir / "Reports" / ("ResSctReport_" + Tag + "_.._.._Steam_engine.txt");
  ASSERT_TRUE(fs::exists(Report)) << AllLog();
  EXPECT_EQ(Read("Reports/ResSctReport_" + Tag + "_.._.._Steam_engine.txt").rfind("No error in this script", 0), 0u);
  EXPECT_EQ(Criticals(), 0) << AllLog();
}

// The script command makes one crisis and copies it into every party's list; a crisis of a
// faction with itself or of an unknown option is refused in the report. A treaty's script runs
// with its report named by one plain file name.
TEST_F(DiploOffers, CrisesAndTreatiesFromScripts) {
  G = &SampleGame();
  TFaction* A = G->Factions->Get(0);
  TFaction* B = G->Factions->Get(1);
  TFaction* C = G->Factions->Get(2);
  const std::string TA = A->GetFactionDef()->FactionTag, TB = B->GetFactionDef()->FactionTag,
                    TC = C->GetFactionDef()->FactionTag;
  TDiplomacyDef* Demand = AddDef(0, 3);
  Demand->Name = "Demand";
  TDiplomacyDef* Pact = AddDef(4, 1);
  Pact->TemplateFile = "Crisis";
  Pact->Triggers = "Pact";
  const std::string U = std::to_string(Demand->UID);
  Write("Events/Crisis.sct", "StartEvent = Make|1|0|NULL|NULL|NULL|NULL\r\nConditions\r\nActions\r\n"
                             "CreateCrisis = " + TA + ";" + TB + ";" + TC + ";demand;40;True\r\n"
                             "CreateCrisis = " + TA + ";" + TA + ";" + U + ";40;true\r\n"
                             "CreateCrisis = " + TA + ";" + TB + ";Nothing;40;true\r\n"
                             "CreateCrisis = " + TB + ";" + TA + ";" + U + ";40;no\r\nEndEvent\r\n"
                             "StartEvent = Pact|1|0|NULL|NULL|NULL|NULL\r\nConditions\r\nActions\r\nEndEvent\r\n");
  const int32_t First = G->Crises->fCI_UIDCount;
  const int32_t Before[] = {A->Crises.Count(), B->Crises.Count(), C->Crises.Count()};
  std::unique_ptr<TScriptRunner> E = TScriptEngine::Make(*G);
  E->TriggerEvent("Crisis", "Make", {}, {}, ReportFolder + "\\CrisisReport");
  ASSERT_EQ(A->Crises.Count(), Before[0] + 2) << AllLog();
  EXPECT_EQ(B->Crises.Count(), Before[1] + 2);
  EXPECT_EQ(C->Crises.Count(), Before[2] + 1);
  const TCrisis* K = A->Crises.Get(Before[0]);
  EXPECT_EQ(K->UID, First);
  EXPECT_EQ(K->State, 0);
  EXPECT_EQ(K->FacInitiatorUID, A->UID);
  EXPECT_EQ(K->FacReceiverUID, B->UID);
  EXPECT_EQ(K->FacMediatorUID, C->UID);
  EXPECT_EQ(K->CrisisIntensity, 40);
  EXPECT_TRUE(K->InitiatorJustCause);
  EXPECT_EQ(K->MandatoryAgenda.DefUID, Demand->UID);
  EXPECT_EQ(K->MandatoryAgenda.Name, "Demand");
  EXPECT_TRUE(C->Crises.Get(Before[2])->Equals(*K));
  EXPECT_EQ(C->Crises.Get(Before[2])->MandatoryAgenda.UID, K->MandatoryAgenda.UID);
  const TCrisis* L = B->Crises.Get(Before[1] + 1);
  EXPECT_EQ(L->UID, First + 1);
  EXPECT_EQ(L->FacMediatorUID, -1);
  EXPECT_FALSE(L->InitiatorJustCause);
  const std::string Report = Read("Reports/CrisisReport.txt");
  EXPECT_NE(Report.find("a faction cannot take two parts of one crisis"), std::string::npos) << Report;
  EXPECT_NE(Report.find("the Mandatory Agenda is unknown"), std::string::npos) << Report;

  const std::string OldPrefix = DiplReportPrefix;
  DiplReportPrefix = ReportFolder + "\\DiplSctReport";
  TDiploItemList Treaties(static_cast<TWorld*>(G));
  TDiploItem* T = Treaties.NewItem(true);
  T->DefUID = Pact->UID;
  T->FacSenderUID = A->UID;
  T->FacRecipientUID = B->UID;
  T->Name = "../Pact";
  T->ApplyEffects(true);
  DiplReportPrefix = OldPrefix;
  EXPECT_TRUE(fs::exists(Dir / "Reports" / "DiplSctReport__.._Pact.txt")) << AllLog();
  EXPECT_EQ(Criticals(), 0) << AllLog();
}

}  // namespace
