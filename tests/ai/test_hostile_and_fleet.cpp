// The computer player's view of other factions' stacks (how much of a stack's power counts as
// hostile by the relation of its owner) and the loading of a whole land stack into a fleet
// with room for it, on the sample game.
#include <vector>

#include "core/UGlobVar.h"
#include "core/URounding.h"
#include "core/USettings.h"
#include "database/UUnitDef.h"
#include "forces/UGroup.h"
#include "forces/UUnit.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "tests/ai/ai_fixture.h"
#include "tests/ai/ai_stacks.h"

namespace {

using aitest::TAITest;

template <typename T>
class TGuard {
public:
  TGuard(T& ARef, T Value) : Ref(ARef), Old(ARef) { Ref = Value; }
  ~TGuard() { Ref = Old; }

private:
  T& Ref;
  T Old;
};

class HostileAndFleetTest : public TAITest {};

// The power a stack brings to the hostile sum when its owner is an enemy: its land units'
// power, scaled by its leader's value.
int32_t LandPowerOf(TGroup& G) {
  double P = 0;
  for (int32_t I = 0; I < G.Count(); ++I)
    if (G.Get(I)->GetKind() == 0) P += G.Get(I)->GetPower();
  if (TSubUnit* L = G.GetLeader()) P = RoundHalfEven(P * L->GetLeaderValue() / 100.0);
  return static_cast<int32_t>(P);
}

TEST_F(HostileAndFleetTest, AStacksHostilePowerFollowsItsOwnersRelation) {
  TGuard<bool> Sides(rulSimpleLoyalty, false);
  TGuard<bool> Fog(FoWActivated, false);
  TFaction* Viewer = Faction("BOR");
  ASSERT_TRUE(Viewer);
  TFaction* Other = nullptr;
  TGroup* Stack = nullptr;
  for (int32_t I = 0; I < GameSim->Factions->Count() && !Stack; ++I) {
    TFaction* F = GameSim->Factions->Get(I);
    if (F == Viewer) continue;
    for (const auto& G : F->Groups)
      if (G->GetKind() == 0 && LandPowerOf(*G) > 0) {
        Other = F;
        Stack = G.get();
        break;
      }
  }
  ASSERT_TRUE(Stack) << "the sample has land stacks beside Borvia's";
  const std::string Tag = Other->GetFactionDef()->FactionTag;
  TRegion* View = Viewer->Regions.Fetch(Stack->StartSubSpace, true);
  ASSERT_TRUE(View);
  TAIEngine E(*Host);
  auto HostileAt = [&](int32_t Relation) {
    Viewer->AlterRelationship(Tag, Relation, false);
    return E.GetHostilePower(*Viewer, *View);
  };
  const int32_t P = LandPowerOf(*Stack);
  const int32_t AsAlly = HostileAt(50);
  ASSERT_TRUE(Viewer->IsAllyUID(Other->UID));
  const int32_t AsNeutral = HostileAt(0);
  ASSERT_TRUE(Viewer->IsNeutralUID(Other->UID));
  const int32_t AsEnemy = HostileAt(-50);
  ASSERT_TRUE(Viewer->IsEnemyUID(Other->UID));
  // An ally adds nothing; a neutral stack a third (33 %) of its power; an enemy all of it.
  EXPECT_EQ(AsNeutral - AsAlly, RoundHalfEven(P * 33 / 100.0)) << "P " << P;
  EXPECT_EQ(AsEnemy - AsAlly, P);

  EXPECT_EQ(Criticals(), 0) << AllLog();
}


TEST_F(HostileAndFleetTest, AStackThatFitsWholeIsTakenIntoTheFleet) {
  TFaction* Owner = nullptr;
  TGroup* Fleet = nullptr;
  TGroup* Land = nullptr;
  for (int32_t I = 0; I < GameSim->Factions->Count() && !Land; ++I) {
    TFaction* F = GameSim->Factions->Get(I);
    Fleet = nullptr;
    for (const auto& P : F->Groups)
      if (P->GetKind() == 2) Fleet = P.get();
    if (!Fleet) continue;
    for (const auto& P : F->Groups)
      if (P->GetKind() == 0 && P->Count() > 0 && P->GetTotalWeight() > 0) Land = P.get();
    Owner = F;
  }
  ASSERT_TRUE(Land) << "the sample has a fleet beside a land stack of its faction";
  // A transport joins the fleet: a ship whose hold carries 10,000.
  const int32_t TransportDef = aitest::AddTroopShipDef("Transport", 9);
  TUnit* Transport = Fleet->CreateUnit(TransportDef, uidNew, "Transport", updNone);
  ASSERT_TRUE(Transport && Transport->FillFromUnitDef(-1, 100, 100, 0));
  Fleet->Update(updMove);
  ASSERT_GE(Fleet->GetFreeTransportCapacity(), Land->GetTotalWeight());
  std::vector<int32_t> Carried;
  for (int32_t I = 0; I < Land->Count(); ++I) Carried.push_back(Land->Get(I)->UID);
  const int32_t FleetUnits = Fleet->Count(), Groups = Owner->Groups.Count(), LandUID = Land->UID;
  TAIEngine E(*Host);
  EXPECT_TRUE(E.LoadIntoFleet(*Land, *Fleet));
  EXPECT_EQ(Fleet->Count(), FleetUnits + static_cast<int32_t>(Carried.size()));
  for (int32_t UID : Carried) {
    bool InFleet = false;
    for (int32_t I = 0; I < Fleet->Count(); ++I) InFleet = InFleet || Fleet->Get(I)->UID == UID;
    EXPECT_TRUE(InFleet) << "unit " << UID;
  }
  EXPECT_EQ(Owner->Groups.Count(), Groups - 1) << "the emptied land stack is gone";
  for (const auto& P : Owner->Groups) EXPECT_NE(P->UID, LandUID);
  EXPECT_EQ(Criticals(), 0) << AllLog();
}

}  // namespace
