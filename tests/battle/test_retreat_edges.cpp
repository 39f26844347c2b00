// The edges of a battle day's retreats and of its faction list: a fleet lying in a harbour it
// may use, transport links of a side that stays, pursuit that destroys a whole stack, and a
// faction taken out of the game while its battle day is fought.
#include <memory>
#include <string>
#include <vector>

#include "battleday_fixture.h"
#include "database/UStrucDef.h"
#include "factions/UFaction.h"
#include "regions/URegion.h"
#include "regions/UStructures.h"

namespace battletest {
namespace {

constexpr int32_t dBrigade = 0, dSquadron = 2;

// The engine's own retreat check, reachable from the tests (the stand-in day skips it).
class TRetreatEngine : public TStandInEngine {
public:
  using TStandInEngine::TStandInEngine;
  void Retreats(int32_t RegionUID, int32_t Round, int32_t Range) {
    TBattleEngine::CheckRetreats(RegionUID, 0, Round, 1, Range);
  }
};

class RetreatEdgesTest : public TBattleDayTest {
protected:
  void SetUp() override {
    TBattleDayTest::SetUp();
    A = Place(North, {dBrigade}, Region, 0);
    B = Place(South, {dBrigade}, Region, 1);
  }
  void Engage(TGroup* Attacker, TGroup* Target) {
    Attacker->TargetFactionUID = Target->FactionUID;
    Attacker->TargetGroupUID = Target->UID;
    Target->TargetFactionUID = Attacker->FactionUID;
    Target->TargetGroupUID = Attacker->UID;
  }
  static void Rout(TGroup* G) {
    for (TSubUnit* E : Elements(G)) E->BattleMark = 1;  // every element routing
  }
  std::string Dump() const {
    std::string R;
    for (const std::string& L : BattleLines()) R += L + "\n";
    return R;
  }
  bool InRegion(TGroup* G) const {
    for (TGroup* X : Cmns().Get(Region)->Groups)
      if (X == G) return true;
    return false;
  }
  TGroup* A = nullptr;
  TGroup* B = nullptr;
};

TEST_F(RetreatEdgesTest, AFleetInAHarbourItMayUseIsNeverExamined) {
  RetreatRule = true;
  rulCohesion = true;
  ModuleData().SetStrucDefs(std::make_unique<TStrucDefs>());
  TStrucDefStruc D;
  D.UID = 0;
  D.Kind = skHarbor;
  D.Name = "Harbor";
  StrucDefs->Add(std::make_unique<TStrucDef>(D));
  TStructureStruc R;
  UStructures::MakeStructureStruc(0, South->UID, R);
  R.Level = 2;
  auto Port = std::make_unique<TStructure>(nullptr, R, false);
  ASSERT_TRUE(South->Regions.Fetch(Region, true)->AddStruc(Port));
  Cmns().Update(Region, 16);

  TGroup* Fleet = Place(South, {dSquadron}, Region, 1);
  ASSERT_TRUE(Fleet->IsNavalInHarbor());
  TGroup* Strong = Place(North, {dBrigade, dBrigade, dBrigade, dBrigade}, Region, 0);
  Engage(Strong, B);
  Engage(A, B);
  Fleet->TargetFactionUID = North->UID;
  Fleet->TargetGroupUID = A->UID;
  Rout(B);
  Rout(Fleet);
  B->Name = "Wall";
  Fleet->Name = "Armada";
  TRetreatEngine E(*World);
  E.Retreats(Region, 0, 7);
  // The routed land stack was examined and broke off; the fleet, routed as well, was not.
  EXPECT_EQ(BattleCount("Group Wall has retreated"), 1) << Dump();
  // (The fleet's routing is noted by the side's stance; it is never examined for retreat.)
  EXPECT_EQ(BattleCount("Group Armada has"), 0) << Dump();
  int32_t Examined = 0;
  for (const std::string& L : BattleLines())
    if (L.find("Armada") != std::string::npos && L.find("is routing") == std::string::npos) ++Examined;
  EXPECT_EQ(Examined, 0);
  EXPECT_EQ(Fleet->GetRetreatState(), 2);
  EXPECT_EQ(Fleet->TargetFactionUID, North->UID);

  // Without its harbour the same fleet is examined like any other stack.
  South->Regions.Fetch(Region, true)->RemoveStruc(South->Regions.Fetch(Region, true)->GetHarbor());
  ASSERT_FALSE(Fleet->IsNavalInHarbor());
  World->BattleActions.Clear();
  Engage(Strong, Fleet);
  Engage(A, Fleet);
  Rout(Fleet);
  E.Retreats(Region, 1, 0);
  EXPECT_EQ(BattleCount("Group Armada has"), 1) << Dump();
  ModuleData().SetStrucDefs(nullptr);
}

TEST_F(RetreatEdgesTest, ASideThatStaysHasItsTransportLinksBroken) {
  RetreatRule = false;  // every side stays
  TGroup* Fleet = Place(South, {dSquadron}, Region, 1);
  TGroup* Carried = Place(South, {dBrigade}, Region, 1);
  Carried->MakeLinking(Fleet);
  ASSERT_EQ(Fleet->LinkedGroupUID, Carried->UID);
  Engage(A, B);
  TRetreatEngine E(*World);
  E.Retreats(Region, 0, 7);
  // Nothing was examined, yet no stack of South is linked any more: the carried stack was
  // either put ashore beside its fleet or taken aboard it (and then freed).
  EXPECT_EQ(BattleCount("has retreated"), 0);
  EXPECT_EQ(BattleCount("has failed to retreat"), 0);
  int32_t Linked = 0;
  for (TGroup* G : Cmns().Get(Region)->Groups) Linked += G->LinkedGroupUID != -1 ? 1 : 0;
  EXPECT_EQ(Linked, 0);
}

TEST_F(RetreatEdgesTest, PursuitThatDestroysAWholeStackRemovesItWithItsLosses) {
  RetreatRule = true;
  rulCohesion = true;
  // A strong pursuer and a worn stack that breaks off on round 1.
  TGroup* Strong = Place(North, {dBrigade, dBrigade, dBrigade, dBrigade}, Region, 0);
  // The worn stack: one element of one hit.
  const int32_t Lone = AddSingleDef("Lone company", 0);
  TGroup* Worn = Place(South, {Lone}, Region, 1);
  for (TSubUnit* X : Elements(Worn)) X->SetHits(1);
  Worn->Update(updMove);
  B = Worn;
  Engage(Strong, B);
  Engage(A, B);
  Rout(B);
  const int32_t Messages = South->Events.Count();
  B->Name = "Worn";
  TRetreatEngine E(*World);
  E.Retreats(Region, 1, 0);
  EXPECT_EQ(BattleCount("Group Worn has retreated"), 1) << Dump();
  EXPECT_FALSE(InRegion(B)) << Dump();  // removed through its faction, not left as an empty stack
  for (TGroup* G : Cmns().Get(Region)->Groups) EXPECT_GT(G->Count(), 0);
  // Loss messages were written for the elements the pursuit destroyed, then the routing one.
  int32_t Losses = 0;
  for (int32_t I = Messages; I < South->Events.Count(); ++I)
    if (South->Events.Get(I)->SubType != 85) ++Losses;
  EXPECT_GT(Losses, 0);
  EXPECT_EQ(South->PendingLosses.Count(), 0);
  EXPECT_NE(South->Events.Count(), Messages);
}

// A faction taken out of the game (its stacks forgotten by the region, the faction freed)
// after the first round: the day goes on without it, with a report, and closes.
TEST_F(RetreatEdgesTest, AFactionRemovedDuringTheDayIsLeftOutWithAReport) {
  RetreatRule = false;
  std::unique_ptr<TFaction> Gone;
  TRetreatEngine E(*World);
  bool Removed = false;
  E.OnRetreats = [&](int32_t Round) {
    if (Round != 2 || Removed) return;
    Removed = true;
    for (int32_t I = 0; I < World->Factions->Count(); ++I)
      if (World->Factions->Get(I) == South) Gone = World->Factions->Extract(I);
    Cmns().ForgetFaction(*Gone);
    Gone.reset();
    South = nullptr;
  };
  E.OnAction = [](TStandInEngine& X, int32_t, int32_t) { X.CombatOccurred = true; };
  std::vector<TFaction*> InBattle;
  ASSERT_TRUE(E.CheckBattles(Region, 3, InBattle));
  ASSERT_TRUE(Removed);
  ASSERT_EQ(InBattle.size(), 1u);
  EXPECT_EQ(InBattle[0], North);
  EXPECT_GE(BattleCount("A faction of the battle is no longer in the game, left out"), 1);
  // North's battle has no opponent left: it gets no outcome, and the host goes on.
  for (int32_t I = 0; I < North->Events.Count(); ++I) {
    const int32_t Sub = North->Events.Get(I)->SubType;
    EXPECT_TRUE(Sub < 23 || Sub > 25) << Sub;
  }
  EXPECT_GE(E.Acts.size(), 1u);
}

}  // namespace
}  // namespace battletest
