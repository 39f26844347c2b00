// The script commands of diplomacy on the sample game under the advanced diplomacy rules:
// crises made by a script, the attributes of the treaties of two factions, one kind of treaty
// signed between every pair; and the sample's "Hard winter" event and trade condition, seen
// through a hosted turn.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "database/UDiplomacyDef.h"
#include "database/UFactionDef.h"
#include "factions/UCrisis.h"
#include "factions/UTreatyMatrix.h"
#include "host/UHost.h"
#include "host/UHostedGameSim.h"
#include "tests/host/sample_host_fixture.h"
#include "tests/scripting/script_fixture.h"

namespace {

namespace fs = std::filesystem;
using scripttest::TScriptTest;

// The module's settings keep the simple rules; the options are read under the advanced ones.
void UseAdvancedDiplomacy(TGameSim& G) {
  // The mode is set before the list is built, and the new list replaces the one the game held, so
  // a list made under the simple rules does not stay in use.
  rulDiplomacyMode = 2;
  G.DiplomacyDefs = std::make_unique<TDiplomacyDefList>(&G, DiplomacyFolder);
}

// Fixture that feeds script text to the sample game's engine. Act places lines under an event's
// actions and Holds places one under its conditions. Both draw event names from the counter N, so
// no two events of a test share a number.
class TreatyScripts : public TScriptTest {
protected:
  void SetUp() override {
    TScriptTest::SetUp();
    G = &SampleGame();
    E = &EngineOf(*G);
    UseAdvancedDiplomacy(*G);
    // A fatal failure in SetUp keeps the test body from running, so an empty definition list stops
    // here rather than as odd counts later.
    ASSERT_GT(G->DiplomacyDefs->Count(), 0);
  }
  TFaction* Fac(const std::string& Tag) { return E->FindFactionByTag(Tag); }
  // Returns the number of errors the run counted, so 0 means the lines were accepted. The Tag
  // "NONE" runs the event with no faction selected.
  int32_t Act(const std::string& Tag, const std::vector<std::string>& Lines) {
    std::vector<std::string> L = {"SelectFaction = " + Tag,
                                  "StartEvent = A" + std::to_string(++N) + "|999|0|NULL|NULL|NULL|NULL", "Conditions",
                                  "Actions"};
    L.insert(L.end(), Lines.begin(), Lines.end());
    L.push_back("EndEvent");
    return Run(*E, L);
  }
  // The engine's answer is read from its log: the condition held if the entry line for this event
  // name appears exactly once. That is why each call needs a fresh name.
  bool Holds(const std::string& Tag, const std::string& Line, int32_t* Errors = nullptr) {
    const std::string Name = "C" + std::to_string(++N);
    const int32_t Err = Run(*E, {"SelectFaction = " + Tag, "StartEvent = " + Name + "|999|0|NULL|NULL|NULL|NULL",
                                 "Conditions", Line, "Actions", "EndEvent"});
    if (Errors) *Errors = Err;
    return CountIn(*E, "Entering triggered actions for event " + Name) == 1;
  }
  int32_t CrisesOf(const std::string& Tag) { return Fac(Tag)->Crises.Count(); }
  int32_t TreatyCount() const { return G->Treaties->Treaties.Count(); }
  TGameSim* G = nullptr;
  TScriptEngine* E = nullptr;
  int32_t N = 0;
};

TEST_F(TreatyScripts, CreateCrisisGivesEveryPartyOneEqualCrisis) {
  // The counter holds the next UID to give out: the new crisis takes First itself and leaves First
  // + 1.
  const int32_t First = G->Crises->fCI_UIDCount;
  const int32_t Before[] = {CrisesOf("BOR"), CrisesOf("ARD"), CrisesOf("CAL")};
  // BOR is the initiator, ARD the receiver and CAL the mediator; 4 is the agenda and 40 the
  // intensity. The padded, upper-case TRUE must still be read as a just cause.
  EXPECT_EQ(Act("NONE", {"CreateCrisis = BOR;ARD;CAL;4;40; TRUE "}), 0) << ReportFile();
  EXPECT_EQ(G->Crises->fCI_UIDCount, First + 1);
  ASSERT_EQ(CrisesOf("BOR"), Before[0] + 1);
  ASSERT_EQ(CrisesOf("ARD"), Before[1] + 1);
  ASSERT_EQ(CrisesOf("CAL"), Before[2] + 1);
  // New crises are appended, so the count taken before the call is the index of the new one.
  const TCrisis* K = Fac("BOR")->Crises.Get(Before[0]);
  EXPECT_EQ(K->UID, First);
  EXPECT_EQ(K->FacInitiatorUID, Fac("BOR")->UID);
  EXPECT_EQ(K->FacReceiverUID, Fac("ARD")->UID);
  EXPECT_EQ(K->FacMediatorUID, Fac("CAL")->UID);
  EXPECT_EQ(K->CrisisIntensity, 40);
  EXPECT_TRUE(K->InitiatorJustCause);
  EXPECT_EQ(K->MandatoryAgenda.DefUID, 4);
  EXPECT_TRUE(Fac("ARD")->Crises.Get(Before[1])->Equals(*K));
  EXPECT_TRUE(Fac("CAL")->Crises.Get(Before[2])->Equals(*K));

  // Refusals: each reported, nothing made, the crisis counter untouched.
  const struct {
    const char* Line;
    int32_t Errors;
  } Refused[] = {
      {"CreateCrisis = BOR;XXX;4;40;True", 1},
      {"CreateCrisis = XXX;YYY;ZZZ;4;40;True", 3},
      {"CreateCrisis = BOR;ARD;4;101;True", 1},
      {"CreateCrisis = BOR;ARD;4;-1;True", 1},
      {"CreateCrisis = BOR;ARD;4;99999999999;True", 1},
      {"CreateCrisis = BOR;ARD;77;40;True", 1},
      {"CreateCrisis = BOR;BOR;4;40;True", 1},
      {"CreateCrisis = BOR;ARD;4", 1},
  };
  // Unknown tags are counted one by one, hence 3 for XXX;YYY;ZZZ. The mediator may be left out,
  // which makes five fields the shortest valid form. The intensities 101 and -1 lie just outside
  // the accepted 0 to 100.
  for (const auto& R : Refused) EXPECT_EQ(Act("NONE", {R.Line}), R.Errors) << R.Line;
  EXPECT_EQ(G->Crises->fCI_UIDCount, First + 1);
  EXPECT_EQ(CrisesOf("BOR"), Before[0] + 1);
  EXPECT_EQ(CrisesOf("ARD"), Before[1] + 1);
  // The bounds are accepted; "yes" is no just cause.
  EXPECT_EQ(Act("NONE", {"CreateCrisis = BOR;ARD;4;0;yes", "CreateCrisis = ARD;BOR;4;100;true"}), 0);
  // One crisis from the first call and two from this one, where BOR is first the initiator and
  // then the receiver. Their UIDs are First + 1 and First + 2, since refused lines used up none.
  EXPECT_EQ(CrisesOf("BOR"), Before[0] + 3);
  EXPECT_FALSE(Fac("BOR")->Crises.Get(Before[0] + 1)->InitiatorJustCause);
  EXPECT_EQ(Fac("BOR")->Crises.Get(Before[0] + 2)->UID, First + 2);
}

TEST_F(TreatyScripts, AddDIToAllFacAndEvalDIAttribute) {
  const int32_t Before = TreatyCount();
  EXPECT_EQ(Act("NONE", {"AddDIToAllFac = 0"}), 0);
  // Four factions form 4 * 3 / 2 = 6 pairs, and each pair gets one treaty.
  EXPECT_EQ(TreatyCount(), Before + 6);
  const TDiploItem* T = G->Treaties->Treaties.Get(Before);
  EXPECT_EQ(T->State, 4);
  EXPECT_EQ(T->BeginTurn, G->TurnNumber);
  // At 12 turns a year this is 24 * 12 / 12 = 24 turns after the start.
  EXPECT_EQ(T->EndTurn, G->TurnNumber + 24 * G->GetTurnsPerYear() / 12);
  // A date of the wrong length is one error, and the treaties still start at turn 1.
  EXPECT_EQ(Act("NONE", {"AddDIToAllFac = 1;1861/1/1"}), 1);
  EXPECT_EQ(TreatyCount(), Before + 12);
  // The first round filled the indexes Before to Before + 5, so the second begins at Before + 6.
  EXPECT_EQ(G->Treaties->Treaties.Get(Before + 6)->BeginTurn, 1);
  for (const char* Bad : {"AddDIToAllFac = x", "AddDIToAllFac = 99", "AddDIToAllFac", "AddDIToAllFac = 1;2;3"})
    EXPECT_EQ(Act("NONE", {Bad}), 1) << Bad;
  EXPECT_EQ(TreatyCount(), Before + 12);

  // The pact (Treaty 1) between Ardenia and Borvia, 12 turns old in a game of 12 turns a year.
  ASSERT_EQ(G->GetTurnsPerYear(), 12);
  // Both rounds are moved to the same start, as the second began at turn 1. Every new treaty is
  // now exactly 12 turns old, which the Duration cases below rely on.
  for (int32_t I = Before; I < TreatyCount(); ++I) G->Treaties->Treaties.Get(I)->BeginTurn = G->TurnNumber - 12;
  // This condition names the other faction by UID, where CreateCrisis takes tags.
  const std::string Bor = std::to_string(Fac("BOR")->UID);
  const struct {
    std::string Line;
    bool Holds;
  } Cases[] = {
      {"EvalDIAttribute = " + Bor + ";treaty;=;1", true},
      {"EvalDIAttribute = " + Bor + ";TREATY;>=;2", true},  // the alliance
      {"EvalDIAttribute = " + Bor + ";Treaty;>;2", false},
      {"EvalDIAttribute = " + Bor + ";War;=;1", false},
      {"EvalDIAttribute = " + Bor + ";Treaty;=;1;Duration;>=;12", true},
      {"EvalDIAttribute = " + Bor + ";Treaty;=;1;Duration;>;12", false},
      {"EvalDIAttribute = " + Bor + ";Treaty;<>;5;Duration;<;13", true},
  };
  // The treaty's value stands left of the operator and the script's number right: at age 12, >=;12
  // holds and >;12 does not. One matching treaty is enough, since =;1 and >=;2 both hold for the
  // same pair.
  for (const auto& C : Cases) EXPECT_EQ(Holds("ARD", C.Line), C.Holds) << C.Line;
  // Errors neither hold nor fail the event by themselves.
  for (const std::string& Bad : std::vector<std::string>{"EvalDIAttribute = x;Treaty;=;1", "EvalDIAttribute = 999;Treaty;=;1",
                                 "EvalDIAttribute = " + Bor + ";Treaty;=>;1", "EvalDIAttribute = " + Bor + ";Treaty;=;a",
                                 "EvalDIAttribute = " + Bor + ";Treaty;=;1;D;?;1", "EvalDIAttribute = " + Bor + ";Treaty"}) {
    int32_t Errors = 0;
    EXPECT_TRUE(Holds("ARD", Bad, &Errors)) << Bad;
    EXPECT_EQ(Errors, 1) << Bad;
  }
  int32_t Errors = 0;
  // With no faction selected the pair has only one side, so the line is an error and, like those
  // above, does not fail the event.
  EXPECT_TRUE(Holds("NONE", "EvalDIAttribute = " + Bor + ";Treaty;=;1", &Errors));
  EXPECT_EQ(Errors, 1);
}

// The sample's hosted turn runs "Hard winter" (its date condition aside) and the trade
// option's condition answers for Ardenia only.
class HardWinter : public hosttest::TSampleHostTest {
protected:
  void SetUp() override {
    // These globals outlive the test, so their values are kept before anything changes them.
    // TearDown restores the vectors by position, so the order here must match.
    OldMaker = MakeScriptEngine;
    OldReports = {ReportFolder, DICondReportPrefix};
    OldFolders = {EventsFolder, IncludesFolder};
    // Set ahead of the base set-up, so that the script engine's maker is already in place when the
    // game is prepared.
    MakeScriptEngine = &TScriptEngine::Make;
    hosttest::TSampleHostTest::SetUp();
    UseAdvancedDiplomacy(*GameSim);
    EventsFolder = scripttest::Module + "Events";
    IncludesFolder = scripttest::Module + "Includes";
    TFileParser::MakeAliases(scripttest::Module + "Aliases", TFileParser::AliasIndicator);
    fs::create_directories(Dir / "Reports");
    ReportFolder = (Dir / "Reports").string();
    DICondReportPrefix = ReportFolder + "\\DICondReport";
    // Comes last, once the rules, folders and aliases it may depend on are set.
    Load();
  }
  void TearDown() override {
    // The base class finishes while this test's settings still apply; only then do the old ones
    // return.
    hosttest::TSampleHostTest::TearDown();
    MakeScriptEngine = OldMaker;
    ReportFolder = OldReports[0];
    DICondReportPrefix = OldReports[1];
    EventsFolder = OldFolders[0];
    IncludesFolder = OldFolders[1];
  }
  // Searches the current game at each call and returns null for an unknown tag. The faction list
  // keeps ownership, so fetch the pointer again after the game is reloaded.
  static TFaction* Tagged(const std::string& Tag) {
    for (const auto& F : *GameSim->Factions)
      if (F->GetFactionDef()->FactionTag == Tag) return F.get();
    return nullptr;
  }
  TScriptEngineMaker OldMaker = nullptr;
  std::vector<std::string> OldReports, OldFolders;
};

TEST_F(HardWinter, AHostedTurnRunsTheWinterAndTheTradeCondition) {
  TGameSim& G = *GameSim;
  ASSERT_NE(G.ScriptEngine, nullptr);
  // Only the number is kept across the reload below, not the faction pointer.
  const int32_t Crises = Tagged("BOR")->Crises.Count();
  THostedGameSim Hosted(G);
  THost H(Hosted);
  bool Ok = H.LoadAndPreHost();
  // Steps until the host reports it is done or a step fails; the limit of 1000 keeps a host that
  // never finishes from hanging the test.
  for (int32_t I = 0; Ok && H.Hosting && I < 1000; ++I) Ok = H.MakeStep();
  ASSERT_TRUE(Ok && !H.Aborted) << AllLog();
  // Reading the hosted file back means the checks below see what was saved, not what was left in
  // memory.
  ASSERT_TRUE(GameSim->LoadFromFile((GameDir / "MXB_Sample.hst").string())) << AllLog();
  const std::string Host = qortest::ReadBytes(GameDir / "MXB_Sample.hst");
  EXPECT_NE(Host.find("GlobSupplyMod|80|120"), std::string::npos);
  TFaction* Drv = Tagged("DRV");
  TFaction* Bor = Tagged("BOR");
  TFaction* Ard = Tagged("ARD");
  EXPECT_EQ(Drv->GetForcedMarchMod("DRV", -1), -20);
  EXPECT_TRUE(Bor->GetScriptedFacMods().Contains(2, false));
  ASSERT_EQ(Bor->Crises.Count(), Crises + 1);
  const TCrisis* K = Bor->Crises.Get(Crises);
  EXPECT_EQ(K->FacInitiatorUID, Bor->UID);
  EXPECT_EQ(K->FacReceiverUID, Ard->UID);
  // Looked up by UID, because Ardenia's list may hold the same crisis at another index than
  // Borvia's.
  const TCrisis* L = Ard->Crises.GetCrisisByUID(K->UID);
  ASSERT_NE(L, nullptr);
  EXPECT_TRUE(L->Equals(*K));

  // Trade terms: Ardenia's condition holds (the option then meets the prestige test, which
  // passes only while the recipient holds fewer points), Borvia's does not; each condition
  // leaves its report.
  TFaction* Cal = Tagged("CAL");
  // Counts the offers of definition 2, the trade agreement, that sender S could make to R.
  auto Offers = [&](TFaction* S, TFaction* R) {
    TDiploItemList List;
    S->GetDiploItemList(R, 1, false, &List);
    int32_t N = 0;
    for (const auto& I : List) N += I->DefUID == 2 ? 1 : 0;
    return N;
  };
  auto HostLog = [&] {
    // Buffered log lines must reach the file before it is read, or a refusal just written could be
    // missed.
    FlushChannel(1);
    return qortest::ReadBytes(Dir / "log1.txt");
  };
  const std::string Refused = "DD: 2 Trade Agreement Skipped: Complex Condition evaluated as false.";
  // The sender gets 10 points more than the recipient, so the prestige test is not what stops the
  // offer.
  Ard->SetVP(Cal->GetVP() + 10);
  // The count is not checked here; the report and the absence of a refusal line show that the
  // condition held.
  Offers(Ard, Cal);
  EXPECT_TRUE(fs::exists(Dir / "Reports" / "DICondReport_ARD2DICond.txt"));
  EXPECT_EQ(HostLog().find("Sender: ARD Receiver: CAL " + Refused), std::string::npos);
  // Borvia gets the same lead of 10, so its missing offer comes from the condition, as the refusal
  // line confirms. The log is read whole, and the sender's tag in the searched text tells the two
  // calls apart.
  Bor->SetVP(Cal->GetVP() + 10);
  EXPECT_EQ(Offers(Bor, Cal), 0);
  EXPECT_TRUE(fs::exists(Dir / "Reports" / "DICondReport_BOR2DICond.txt"));
  EXPECT_NE(HostLog().find("Sender: BOR Receiver: CAL " + Refused), std::string::npos);
}

}  // namespace
