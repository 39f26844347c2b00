// The condition events of diplomatic options as a listing runs them: each event is read once
// for the listing, and the world is refreshed after a run only when the run changed it.
#include <algorithm>
#include <string>
#include <vector>

#include "database/UDiplomacyDef.h"
#include "database/UFactionDef.h"
#include "forces/UGroup.h"
#include "database/URegionDef.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "tests/scripting/script_fixture.h"

namespace {

using scripttest::TScriptTest;

class OfferConditions : public TScriptTest {
protected:
  void SetUp() override {
    TScriptTest::SetUp();
    OldPrefix = DICondReportPrefix;
    DICondReportPrefix = ReportFolder + "\\DICondReport";
    G = &SampleGame();
    for (int32_t I = 0; I < G->Factions->Count(); ++I) {
      TFaction* F = G->Factions->Get(I);
      if (F->GetFactionDef()->FactionTag == "DRV") Drv = F;
      else if (!Other) Other = F;
    }
    ASSERT_TRUE(Drv && Other);
  }
  void TearDown() override {
    DICondReportPrefix = OldPrefix;
    TScriptTest::TearDown();
  }
  // An option whose condition is the event Name of "Conds.sct".
  int32_t AddOption(const std::string& Name) {
    auto* D = new TDiplomacyDef();
    D->UID = 100 + G->DiplomacyDefs->Count();
    D->Name = Name;
    D->Kind = 0;
    D->Family = dfAll;
    D->TemplateFile = "Conds";
    D->ComplexConditions = Name;
    G->DiplomacyDefs->Add(D);
    return D->UID;
  }
  std::vector<int32_t> Offered() {
    TDiploItemList L;
    Drv->GetDiploItemList(Other, dfAll, false, &L);
    std::vector<int32_t> V;
    for (const auto& I : L) V.push_back(I->DefUID);
    return V;
  }
  static bool Holds(const std::vector<int32_t>& V, int32_t UID) { return std::count(V.begin(), V.end(), UID) == 1; }
  // A Drevnian stack made directly in a region none of whose neighbours Drevnia has a view of.
  bool StackAway() {
    for (int32_t R = 0; R < G->RegionCmns->Count(); ++R) {
      if (Drv->Regions.Find(R)) continue;
      TRegion* V = Drv->Regions.Fetch(R, true);
      const TRegionDef* D = V ? V->GetRegionDef() : nullptr;
      if (!D) continue;
      for (const auto& L : D->Links)
        if (!Drv->Regions.Find(L->RegionUID))
          return Drv->CreateGroup(V, uidNew, "Aside", 0, 0, false, 0, 1) != nullptr;
    }
    return false;
  }
  static std::string Event(const std::string& Name, const std::string& Actions) {
    return "StartEvent = " + Name + "|999|0|NULL|NULL|NULL|NULL\r\nConditions\r\nSelectFaction = *FacTagSender*\r\n" +
           "EvalFactionSel\r\nActions\r\n" + Actions + "EnableDiploItem\r\nEndEvent\r\n";
  }
  TGameSim* G = nullptr;
  TFaction* Drv = nullptr;
  TFaction* Other = nullptr;
  std::string OldPrefix;
};

// A condition whose actions create a stack leaves the world refreshed, as any run does; one
// that only tests and selects leaves it as it was. Seen through the refresh's views of the
// regions next to a faction's stacks: a stack made outside any script in a region far from
// Drevnia's gets them only from a refresh.
TEST_F(OfferConditions, TheWorldIsRefreshedOnlyAfterAChange) {
  Write("Events/Conds.sct", Event("Muster", "SelectRegion = 14\r\nCreateGroup\r\nApply\r\n") + Event("Ask", ""));
  const int32_t Muster = AddOption("Muster");
  const int32_t Groups = Drv->Groups.Count();
  ASSERT_TRUE(StackAway());
  const int32_t Views = Drv->Regions.Count();
  EXPECT_TRUE(Holds(Offered(), Muster)) << AllLog();
  EXPECT_EQ(Drv->Groups.Count(), Groups + 2);
  EXPECT_GT(Drv->Regions.Count(), Views);

  G->DiplomacyDefs->Clear();
  const int32_t Ask = AddOption("Ask");
  ASSERT_TRUE(StackAway());
  const int32_t Before = Drv->Regions.Count();
  EXPECT_TRUE(Holds(Offered(), Ask));
  EXPECT_EQ(Drv->Regions.Count(), Before);
}

// Options sharing one event each run it with the listing's tags; a listing after the file
// changed reads it again.
TEST_F(OfferConditions, EachListingReadsTheEventFileAgain) {
  Write("Events/Conds.sct", Event("Ask", ""));
  const int32_t A = AddOption("Ask"), B = AddOption("Ask");
  std::vector<int32_t> V = Offered();
  EXPECT_TRUE(Holds(V, A) && Holds(V, B)) << AllLog();
  // The same event, now refusing every sender.
  Write("Events/Conds.sct",
        "StartEvent = Ask|999|0|NULL|NULL|NULL|NULL\r\nConditions\r\nSelectFaction = NOBODY\r\nEvalFactionSel\r\n"
        "Actions\r\nEnableDiploItem\r\nEndEvent\r\n");
  V = Offered();
  EXPECT_FALSE(Holds(V, A) || Holds(V, B));
}

// A listing reads an event as an earlier listing did only from the same bytes under the same
// step budget, and a reading that logged a warning is logged again by every listing: one
// listing after another, the file edited, the budget lowered, a faulty line put in.
TEST_F(OfferConditions, ListingsReadEventsAsTheirFirstReading) {
  const std::string Refuse =
      "StartEvent = Ask|999|0|NULL|NULL|NULL|NULL\r\nConditions\r\nSelectFaction = NOBODY\r\nEvalFactionSel\r\n"
      "Actions\r\nEnableDiploItem\r\nEndEvent\r\n";
  const std::string Faulty = "StartEvent = Broken|1\r\nEndEvent\r\n";
  struct TStep {
    std::string File;     // the event file's bytes from this listing on
    int64_t Budget;       // the step budget of the listing
    bool Offered;         // the option offered
    int32_t Faults;       // warnings of the faulty line in the listing (read once for it)
    int32_t Refusals;     // warnings of an event longer than the budget (tried for each option)
  };
  const int64_t Budget = ScriptStepBudget;
  const std::vector<TStep> Steps = {
      {Event("Ask", ""), Budget, true, 0, 0},
      {Event("Ask", ""), Budget, true, 0, 0},
      {Refuse, Budget, false, 0, 0},
      {Refuse, Budget, false, 0, 0},
      {Event("Ask", ""), Budget, true, 0, 0},
      {Event("Ask", ""), 5, false, 0, 2},
      {Event("Ask", ""), 5, false, 0, 2},
      {Event("Ask", ""), Budget, true, 0, 0},
      {Faulty + Event("Ask", ""), Budget, true, 1, 0},
      {Faulty + Event("Ask", ""), Budget, true, 1, 0},
      {Event("Other", "") + Event("Ask", ""), Budget, true, 0, 0},
      {Event("Other", "") + Refuse, Budget, false, 0, 0},
  };
  const int32_t A = AddOption("Ask"), B = AddOption("Ask");
  auto Count = [](const std::string& Log, const std::string& Text) {
    int32_t N = 0;
    for (size_t At = Log.find(Text); At != std::string::npos; At = Log.find(Text, At + 1)) ++N;
    return N;
  };
  for (size_t I = 0; I < Steps.size(); ++I) {
    SCOPED_TRACE(I);
    const TStep& S = Steps[I];
    Write("Events/Conds.sct", S.File);
    ScriptStepBudget = S.Budget;
    ClearLog();
    const std::vector<int32_t> V = Offered();
    const std::string Log = LogText();
    EXPECT_EQ(Holds(V, A) && Holds(V, B), S.Offered) << Log;
    EXPECT_EQ(Holds(V, A) || Holds(V, B), S.Offered) << Log;
    EXPECT_EQ(Count(Log, "erroneous number of params"), S.Faults) << Log;
    EXPECT_EQ(Count(Log, "Event refused"), S.Refusals) << Log;
  }
}

}  // namespace
