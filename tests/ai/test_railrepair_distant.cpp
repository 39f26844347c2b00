// Rail repair by a worker called in from a nearby stack: Borvia's cut railway with nobody
// standing on it, and one stack a region away whose unit, priority and fitness decide whether
// it is sent, not sent, or sent and called back.
#include <memory>
#include <string>

#include "database/UArea.h"
#include "database/URegionDefs.h"
#include "database/UUnitDef.h"
#include "forces/UAIAgenda.h"
#include "forces/UGroup.h"
#include "forces/UUnit.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "tests/ai/ai_fixture.h"
#include "tests/ai/ai_stacks.h"

namespace {

using namespace aitest;

// Repair() searches for this kind, so it has to match the one RepairRailNetwork puts on a group;
// otherwise the rows that expect a sent worker would find no agenda.
constexpr int32_t RepairKind = 33;

// SetUp fills the fixture in dependent steps: the cut region, the land theater with it in its
// core, a land region next to it, and a unit type that may do the work. -1 or null means "not
// found", and an assertion stops the test there. The tests then empty Borvia and place one stack
// of their own, so whatever the engine picks must come from that stack.
class RailRepairDistantTest : public TAITest {
protected:
  void SetUp() override {
    TAITest::SetUp();
    Bor = Faction("BOR");
    ASSERT_TRUE(Bor);
    Engine = std::make_unique<TScriptedEngine>(*Host);
    // The theaters searched below are read after this pass.
    ASSERT_TRUE(Engine->InitAndDumpData(*Bor));
    for (int32_t R = 0; R < GameSim->RegionCmns->Count() && Cut < 0; ++R)
      if (GameSim->RegionCmns->Get(R)->TransportLvl == 131) Cut = GameSim->RegionCmns->Get(R)->UID;
    ASSERT_GE(Cut, 0);
    for (int32_t I = 0; I < Bor->AITheaters.Count() && !Theater; ++I)
      if (Bor->AITheaters.Get(I)->IsLand() && Bor->AITheaters.Get(I)->CoreRegions.Contains(Cut, false))
        Theater = Bor->AITheaters.Get(I);
    ASSERT_TRUE(Theater);
    ASSERT_NE(Theater->CoreOwnPowLand, 0);
    TIntList Around;
    GetRegionDefs()->GetRegionsInRange(Cut, Around, 1, true, nullptr);
    for (int32_t I = 0; I < Around.Count() && Near < 0; ++I)
      if (Around.GetInt(I) != Cut && GetRegionDefs()->IsLand(Around.GetInt(I))) Near = Around.GetInt(I);
    ASSERT_GE(Near, 0);
    // A line unit the repair may take (militia, cavalry or regular).
    for (const int32_t Def : {20, 21, 22, 24}) {
      // The type is noted before it is probed and reset to -1 when its subtype does not qualify,
      // so a loop that runs out leaves -1 for the assertion below to catch. The probe stack is
      // removed before the break and so never remains in the faction.
      Worker = Def;
      TGroup* Probe = MakeStack(*Bor, Near, Def, 1, "Probe");
      const int32_t Sub = Probe->GetUnit(0)->GetSubTypeCached();
      Bor->KillGroup(Probe, false);
      if (Sub == 0 || Sub == 2 || Sub == 3) break;
      Worker = -1;
    }
    ASSERT_GE(Worker, 0);
  }
  void TearDown() override {
    // The engine was built on the base fixture's Host, so it is destroyed before the base class
    // tears down.
    Engine.reset();
    TAITest::TearDown();
  }
  void ClearBorvia() {
    // Each kill shortens the list, so the next group is again at index 0. The assertion leaves
    // this helper when a kill fails, which keeps the loop from spinning on the same group.
    while (Bor->Groups.Count() > 0) {
      TGroup* G = Bor->Groups.Get(0);
      ASSERT_TRUE(Bor->KillGroup(G, false));
    }
  }
  static void AddPriority(TGroup& G, int32_t Priority) {
    TAIADesc D;
    // The descriptor is initialised first and filled afterwards; the other way round the
    // initialisation could overwrite the values set here.
    TAIAgenda::InitDescriptor(D);
    D.OwnerUID = G.UID;
    D.Kind = 16;
    D.BaseValue = 10;
    D.Fitness = 100;
    D.Priority = Priority;
    D.TargetRegion = G.StartSubSpace;
    G.Agendas.AddFromDesc(D);
  }
  // Returns the first repair agenda or null, null being how the tests see that nobody was sent.
  // The pointer belongs to the group's list, so use it before the group is killed.
  static const TAIAgenda* Repair(const TGroup& G) {
    for (int32_t I = 0; I < G.Agendas.Count(); ++I)
      if (G.Agendas.Get(I)->Kind == RepairKind) return G.Agendas.Get(I);
    return nullptr;
  }

  TFaction* Bor = nullptr;
  std::unique_ptr<TScriptedEngine> Engine;
  TArea* Theater = nullptr;
  int32_t Cut = -1, Near = -1, Worker = -1;
};

TEST_F(RailRepairDistantTest, AWorkerIsCalledInOnlyWhenFitCheapAndFree) {
  struct TCase {
    const char* Name;
    int32_t CmdCost, Priority, Fitness;
    double Ratio;
    bool Sent, RolledBack;
  };
  // Each row after the first changes one input of the "fit" row, so a different outcome has one
  // cause. The pairs sit on the limits: cost 4 passes and 5 does not, priority 100 passes and 101
  // does not. Where Sent and RolledBack are both false, no worker was tried.
  const TCase Cases[] = {
      {"fit", 4, 0, 50, 1.0, true, false},
      {"command cost 5", 5, 0, 50, 1.0, false, false},
      {"priority 100", 4, 100, 50, 1.0, true, false},
      {"priority 101", 4, 101, 50, 1.0, false, false},
      {"fitness 0", 4, 0, 0, 1.0, false, true},
      {"local ratio below a half", 4, 0, 50, 0.49, false, false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    ClearBorvia();
    // A region booked by an earlier row would not be tried again, and the "priority 100" row would
    // fail because of the "fit" row.
    Engine->RailRepairRegions.Clear();
    Bor->Regions.Fetch(Cut, true)->AILocalRatio = C.Ratio;
    ListUnitDefs->Get(Worker)->CmdCost = C.CmdCost;
    // With a single unit the stack itself gets the agenda and nothing is split off, so the checks
    // can look at G directly.
    TGroup* G = MakeStack(*Bor, Near, Worker, 1, "Workers");
    if (C.Priority > 0) AddPriority(*G, C.Priority);
    // Fitness is scripted by group UID, so it can be set only once this row's stack exists.
    Engine->Fitness[G->UID] = C.Fitness;
    // The log keeps growing over the rows; only the text written after this point belongs to the
    // current one.
    const size_t At = AILogText().size();
    EXPECT_TRUE(Engine->RepairRailNetwork(*Bor, *Theater));
    const std::string Log = AILogText().substr(At);
    // The region's line depends on the ratio alone: it is expected even in rows where no worker
    // goes, and missing only at 0.49.
    EXPECT_EQ(Log.find("_RRN_ Region " + std::to_string(Cut)) != std::string::npos, C.Ratio >= 0.5) << Log;
    EXPECT_EQ(Log.find("(Distant Mission).") != std::string::npos, C.Sent) << Log;
    EXPECT_EQ(Log.find("RollBack of") != std::string::npos, C.RolledBack) << Log;
    const TAIAgenda* A = Repair(*G);
    ASSERT_EQ(A != nullptr, C.Sent);
    if (A) {
      EXPECT_EQ(A->TargetRegion, Cut);
      EXPECT_EQ(A->BaseValue, 500);
      EXPECT_EQ(A->Fitness, C.Fitness);
      EXPECT_EQ(A->Priority, 50);
      EXPECT_EQ(A->SpecialOrder1, 22);
    }
    // A region is booked once it was tried, whether the worker went or was called back.
    EXPECT_EQ(Engine->RailRepairRegions.Contains(Cut, false), C.Sent || C.RolledBack);
  }
}

TEST_F(RailRepairDistantTest, ARolledBackDetachmentRejoinsItsStackAndTheRegionIsNotRetried) {
  ListUnitDefs->Get(Worker)->CmdCost = 4;
  ClearBorvia();
  // Two units: the worker is split off, and its new group has no scripted fitness (0).
  TGroup* G = MakeStack(*Bor, Near, Worker, 2, "Workers");
  const int32_t UID = G->UID;
  // Only the original stack is scripted with 50, which gets it chosen. The detachment has a UID of
  // its own and scores 0, the same case as the "fitness 0" row above, so it is called back.
  Engine->Fitness[UID] = 50;
  EXPECT_TRUE(Engine->RepairRailNetwork(*Bor, *Theater));
  const std::string Log = AILogText();
  EXPECT_EQ(Count(Log, "RollBack of"), 1) << Log;
  // Rejoining means that the detachment's group is gone, the old stack keeps its UID and both
  // units are in it again.
  ASSERT_EQ(Bor->Groups.Count(), 1);
  EXPECT_EQ(Bor->Groups.Get(0)->UID, UID);
  EXPECT_EQ(G->Count(), 2);
  EXPECT_EQ(Repair(*G), nullptr);
  // The same faction pass again: the region is booked, nobody is tried for it.
  const size_t At = AILogText().size();
  EXPECT_TRUE(Engine->RepairRailNetwork(*Bor, *Theater));
  const std::string Again = AILogText().substr(At);
  EXPECT_EQ(Again.find("RollBack of"), std::string::npos) << Again;
  EXPECT_EQ(Again.find("Repairing rail"), std::string::npos) << Again;
  EXPECT_EQ(Bor->Groups.Count(), 1);
}

}  // namespace
