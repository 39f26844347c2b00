// Region view operations: attaching and placing groups (both region commons follow),
// random picks, detection, the siege test, the ejection of fleets, simple loyalty,
// entrenchment decay and groups in regions that do not exist.
#include <memory>
#include <random>
#include <utility>

#include "core/UGlobProcCalendar.h"
#include "core/USettings.h"
#include "database/UModel.h"
#include "database/UUnitDef.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "regions/URegionStackScan.h"
#include "regions/UStructures.h"
#include "database/UStrucDef.h"
#include "database/UTerrainDef.h"
#include "tests/regions/regions_fixture.h"

namespace {

using regiontest::TRegionsTest;

// Adds the forces the views hold: model 0 line infantry (land detection 3), model 1 a
// frigate; definition 0 a battalion, 1 a squadron.
class RegionViewOpsTest : public TRegionsTest {
protected:
  void SetUp() override {
    TRegionsTest::SetUp();
    OldModels = Models;
    OldDefs = ListUnitDefs;
    OldLoyaltyRule = World->LoyaltyRule;
    Models = new TModels();
    ListUnitDefs = new TListUnitDefs();
    AddModel("Line Infantry", 0, 3);
    AddModel("Frigate", 2, 1);
    AddDef("Battalion", 0);
    AddDef("Squadron", 1);
    // The frigate sails the open sea (move type 7); the sea takes a ship a day in fair
    // weather (the water move types 7 to 10).
    Models->Get(1)->MoveType = 7;
    for (int32_t M = 7; M <= 10; ++M) TerrainDefs->Get(3)->MoveCost[0][M] = 1;
  }
  void TearDown() override {
    World.reset();
    delete ListUnitDefs;
    delete Models;
    ListUnitDefs = OldDefs;
    Models = OldModels;
    TRegionsTest::TearDown();
  }
  static void AddModel(const std::string& Name, int32_t Kind, int32_t DetectLand) {
    auto M = std::make_unique<TModel>();
    M->UID = Models->Count();
    M->Name = Name;
    M->Kind = M->Domain = Kind;
    M->Hits = 4;
    M->Cohesion = 40;
    M->IsSupport = false;
    M->DetectLand = DetectLand;
    Models->Add(std::move(M));
  }
  static void AddDef(const std::string& Name, int32_t Model) {
    TUnitDefStruc S;
    S.UID = ListUnitDefs->Count();
    auto D = std::make_unique<TUnitDef>(S);
    D->Name = Name;
    D->ModelTypes.Add(Model, 1);
    ListUnitDefs->Add(std::move(D));
  }
  // A group of the faction in the region, held by the faction (not yet in any view), of one
  // unit of the definition (none for -1).
  TGroup* NewGroup(TFaction* F, int32_t Region, int32_t Def, int32_t Posture = 1) {
    TGroupStruc S;
    InitGroupStruc(S);
    S.StartGameSpace = S.EndGameSpace = 0;
    S.StartSubSpace = S.EndSubSpace = Region;
    S.FactionUID = F->UID;
    S.Posture = Posture;
    S.Name = "Group";
    auto G = std::make_unique<TGroup>(F, S);
    TGroup* R = G.get();
    F->Groups.Add(std::move(G));
    if (Def >= 0) {
      TUnit* U = R->CreateUnit(Def, -2, "Unit", 4);
      if (U) U->FillFromUnitDef(-1, -1, -1, 0);
    }
    return R;
  }
  TRegion* View(TFaction* F, int32_t Region) { return F->Regions.Fetch(Region, true); }
  static bool Holds(const std::vector<TGroup*>& L, const TGroup* G) {
    return std::find(L.begin(), L.end(), G) != L.end();
  }

private:
  TModels* OldModels = nullptr;
  TListUnitDefs* OldDefs = nullptr;
  bool OldLoyaltyRule = false;
};

TEST_F(RegionViewOpsTest, AttachTwiceAndSetGroupHomeUpdatesBothCommons) {
  TFaction* F = Faction(0);
  TGroup* G = NewGroup(F, 0, 0);
  TRegion* Alba = View(F, 0);
  Alba->AttachGroup(G, false);
  ClearLog();
  Alba->AttachGroup(G, false);
  EXPECT_EQ(Alba->RegionGroups.size(), 1u);
  EXPECT_EQ(Criticals(), 0);
  Alba->AttachGroup(G, true);
  EXPECT_EQ(Alba->RegionGroups.size(), 1u);
  EXPECT_TRUE(LogLineHas({"TRegion.AttachGroup", "Group reference already found in region"}));
  ASSERT_TRUE(Holds(Cmns().Get(0)->Groups, G));

  TRegion* Brena = View(F, 1);
  ClearLog();
  EXPECT_TRUE(Brena->SetGroupHome(G));
  EXPECT_EQ(Criticals(), 0);
  EXPECT_EQ(G->StartSubSpace, 1);
  EXPECT_EQ(G->PrevSubSpace, 0);
  EXPECT_EQ(G->Get(0)->StartSubSpace, 1);
  EXPECT_TRUE(Alba->RegionGroups.empty());
  EXPECT_TRUE(Holds(Brena->RegionGroups, G));
  EXPECT_FALSE(Holds(Cmns().Get(0)->Groups, G));
  EXPECT_TRUE(Holds(Cmns().Get(1)->Groups, G));
  EXPECT_EQ(Brena->GetGroupByUID(F->UID, G->UID), G);
  EXPECT_EQ(Brena->GetGroupByUID(F->UID, G->UID + 1000), nullptr);
  // Detaching what is not there is reported only when asked.
  ClearLog();
  Alba->DetachGroup(G, false);
  EXPECT_EQ(Criticals(), 0);
  Alba->DetachGroup(G, true);
  EXPECT_TRUE(LogLineHas({"TRegion.DetachGroup", "Group reference not found in region"}));
}

TEST_F(RegionViewOpsTest, LandDetection) {
  struct TCase {
    int32_t Control, Loyalty;
    bool Rule;
    int32_t Detect;
  };
  const TCase Cases[] = {
      {60, 0, false, 2}, {51, 0, false, 2}, {40, 0, false, 0},
      {40, 51, true, 2}, {40, 50, true, 0}, {40, 80, false, 0},
  };
  TRegion* V = View(Faction(0), 2);
  for (const TCase& C : Cases) {
    SCOPED_TRACE(::testing::Message() << C.Control << " " << C.Loyalty << " " << C.Rule);
    World->LoyaltyRule = C.Rule;
    V->SetControl(C.Control);
    V->SetLoyalty(C.Loyalty);
    EXPECT_EQ(V->GetDetectValue(0, false), C.Detect);
    EXPECT_EQ(V->GetDetectValue(0, true), C.Detect);
  }
  // A group's units raise it; sea detection reads the groups only; other kinds are refused.
  V->AttachGroup(NewGroup(Faction(0), 2, 0), true);
  EXPECT_EQ(V->GetDetectValue(0, false), 3);
  EXPECT_EQ(V->GetDetectValue(2, false), 1);
  ClearLog();
  EXPECT_EQ(V->GetDetectValue(1, false), 0);
  EXPECT_TRUE(LogLineHas({"TRegion.GetDetectValue", "The fonction only handle Land and Sea groups."}));
}

TEST_F(RegionViewOpsTest, DetectionSharedByFriendlyFactions) {
  TFaction* North = Faction(0);
  TFaction* South = Faction(1);
  TRegion* V = View(North, 2);
  V->SetControl(0);
  View(South, 2)->AttachGroup(NewGroup(South, 2, 0), true);
  // Under the side rule the two are allies on one side: South is friendly towards North.
  rulSimpleLoyalty = true;
  North->UpdateRelationLists();
  EXPECT_EQ(V->GetDetectValue(0, false), 0);
  EXPECT_EQ(V->GetDetectValue(0, true), 3);
  // On opposite sides they are enemies, and nothing is shared.
  South->IntLine[ilSide] = 1;
  North->UpdateRelationLists();
  EXPECT_EQ(V->GetDetectValue(0, true), 0);
  rulSimpleLoyalty = false;
}

TEST_F(RegionViewOpsTest, RandomGroupAndUnitPicks) {
  TFaction* F = Faction(0);
  TRegion* V = View(F, 1);
  EXPECT_EQ(V->GetRandomGroup(0), nullptr);
  TGroup* Passive = NewGroup(F, 1, 0, 2);
  V->AttachGroup(Passive, true);
  EXPECT_EQ(V->GetRandomGroup(1), nullptr);
  EXPECT_EQ(V->GetRandomGroup(0), Passive);
  TGroup* Active = NewGroup(F, 1, 0, 0);
  V->AttachGroup(Active, true);
  RandSeed = 77;
  for (int32_t I = 0; I < 10; ++I) EXPECT_EQ(V->GetRandomGroup(1 | 2048), Active);
  RandSeed = 5;
  TUnit* First = V->GetRandomUnit(-1, true);
  RandSeed = 5;
  EXPECT_EQ(V->GetRandomUnit(-1, true), First);
  EXPECT_NE(First, nullptr);
  TIntList Units;
  V->GetUnitList(&Units, true);
  EXPECT_EQ(Units.Count(), 2);
  ClearLog();
  V->GetUnitList(nullptr, true);
  EXPECT_TRUE(LogLineHas({"TRegion.GetUnitList", "Uninitialized list"}));
}

// Region 2 has no water neighbour; region 0 borders the estuary (4).
TEST_F(RegionViewOpsTest, FleetsThatMayNotStay) {
  const bool OldFullDebug = FullDebug;
  TFaction* F = Faction(0);
  for (bool Debug : {false, true}) {
    SCOPED_TRACE(Debug);
    FullDebug = Debug;
    TRegion* Corvo = View(F, 2);
    if (Corvo->RegionStructures->Count() == 0) {
      auto Fort = MakeStruc(regiontest::sdFort, F->UID);
      ASSERT_TRUE(Corvo->AddStruc(Fort));
    }
    TGroup* Fleet = NewGroup(F, 2, 1);
    TGroup* Army = NewGroup(F, 2, 0);
    Corvo->AttachGroup(Fleet, true);
    Corvo->AttachGroup(Army, true);
    ASSERT_TRUE(Corvo->HasFleet());
    ClearLog();
    const int32_t Before = F->Groups.Count();
    EXPECT_FALSE(Corvo->CheckEjectFleets());
    EXPECT_EQ(F->Groups.Count(), Before - 1);
    EXPECT_EQ(F->Groups.IndexOf(Army) >= 0, true);
    EXPECT_FALSE(Corvo->HasFleet());
    EXPECT_TRUE(Holds(Corvo->RegionGroups, Army));
    EXPECT_FALSE(Holds(Cmns().Get(2)->Groups, Fleet));
    EXPECT_EQ(LogLineHas({"TRegion.CheckEjectFleets", "Fleet in landlocked region", "destroyed"}),
              Debug);
  }
  // A coastal region sends the fleet to the first water region it can enter.
  TRegion* Alba = View(F, 0);
  View(F, 4);
  auto Fort = MakeStruc(regiontest::sdFort, F->UID);
  ASSERT_TRUE(Alba->AddStruc(Fort));
  TGroup* Fleet = NewGroup(F, 0, 1);
  Alba->AttachGroup(Fleet, true);
  EXPECT_TRUE(Alba->CheckEjectFleets());
  EXPECT_EQ(Fleet->EndSubSpace, 4);
  EXPECT_EQ(Fleet->StartSubSpace, 0);
  // A completed harbour of its own lets it stay.
  auto Harbor = MakeStruc(regiontest::sdHarbor, F->UID);
  ASSERT_TRUE(Alba->AddStruc(Harbor));
  ASSERT_TRUE(Alba->GetHarbor()->IsCompleted());
  EXPECT_FALSE(Alba->CheckEjectFleets());
  FullDebug = OldFullDebug;
}

// A view of no faction keeps its fleet where the region holds a structure, and a view of no
// region is reported by the look-up of its common, faction or none.
TEST_F(RegionViewOpsTest, FleetsOfAViewWithoutFactionOrRegionStay) {
  TFaction* F = Faction(0);
  TRegion* Corvo = View(F, 2);
  auto Fort = MakeStruc(regiontest::sdFort, F->UID);
  ASSERT_TRUE(Corvo->AddStruc(Fort));
  ASSERT_GT(Cmns().Get(2)->Structures->Count(), 0);
  TGroup* Fleet = NewGroup(F, 2, 1);
  TRegion Loose(2, nullptr);
  TRegion Far(Cmns().Count() + 3, nullptr);
  for (TRegion* V : {&Loose, &Far}) {
    SCOPED_TRACE(V->UID);
    V->RegionGroups.push_back(Fleet);
    ClearLog();
    EXPECT_FALSE(V->CheckEjectFleets());
    EXPECT_GE(F->Groups.IndexOf(Fleet), 0);
    EXPECT_EQ(LogLineHas({"TRegionCmns.Fetch", "out of range"}), V == &Far);
    V->RegionGroups.clear();
  }
  ClearLog();
}

// Region 2 is landlocked: its fleets and empty stacks (naval, having no unit) are lost only
// once the region holds a structure.
TEST_F(RegionViewOpsTest, FleetsAreCheckedOnlyWhereTheRegionHoldsAStructure) {
  TFaction* F = Faction(0);
  TRegion* Corvo = View(F, 2);
  ASSERT_EQ(Corvo->RegionStructures->Count(), 0);
  TGroup* Fleet = NewGroup(F, 2, 1);
  TGroup* Empty = NewGroup(F, 2, -1);
  Corvo->AttachGroup(Fleet, true);
  Corvo->AttachGroup(Empty, true);
  EXPECT_FALSE(Corvo->CheckEjectFleets());
  EXPECT_GE(F->Groups.IndexOf(Fleet), 0);
  EXPECT_GE(F->Groups.IndexOf(Empty), 0);
  auto Fort = MakeStruc(regiontest::sdFort, F->UID);
  ASSERT_TRUE(Corvo->AddStruc(Fort));
  EXPECT_FALSE(Corvo->CheckEjectFleets());
  EXPECT_LT(F->Groups.IndexOf(Fleet), 0);
  EXPECT_LT(F->Groups.IndexOf(Empty), 0);
}

TEST_F(RegionViewOpsTest, SiegeByLoyaltyAndFieldArmies) {
  TFaction* Own = Faction(0);
  TFaction* Other = Faction(1);
  TRegion* V = View(Own, 1);
  auto Fort = MakeStruc(regiontest::sdFort, Own->UID);
  ASSERT_TRUE(V->AddStruc(Fort));
  EXPECT_FALSE(V->IsBesieged(true));  // no group in the region at all
  View(Other, 1)->AttachGroup(NewGroup(Other, 1, 0, 0), true);
  World->LoyaltyRule = true;
  V->SetLoyalty(40);
  EXPECT_TRUE(V->IsBesieged(true));
  EXPECT_FALSE(V->IsBesieged(false));
  V->UpdateBesieged();
  EXPECT_FALSE(V->Besieged);
  // An enemy's army in the field besieges whatever the loyalty; an ally's does not.
  rulSimpleLoyalty = true;
  Other->IntLine[ilSide] = 1;
  EXPECT_TRUE(V->IsBesieged(false));
  Other->IntLine[ilSide] = 0;
  EXPECT_FALSE(V->IsBesieged(false));
  rulSimpleLoyalty = false;
  V->SetLoyalty(60);
  EXPECT_FALSE(V->IsBesieged(true));
  V->SetLoyalty(40);
  // A field army of its own keeps the siege off.
  V->AttachGroup(NewGroup(Own, 1, 0, 1), true);
  EXPECT_FALSE(V->IsBesieged(true));
}

TEST_F(RegionViewOpsTest, LoyaltyEntrenchmentAndNames) {
  TRegion* V = View(Faction(0), 0);
  ClearLog();
  EXPECT_EQ(V->GetSimpleLoyalty(), 0);
  EXPECT_TRUE(LogLineHas({"TRegion.GetSimpleLoyalty",
                          "Simple loyalty should only be called if the rule is active"}));
  rulSimpleLoyalty = true;
  EXPECT_EQ(V->GetSimpleLoyalty(), -1);  // the shared loyalty is not set
  Cmns().Get(0)->SetLoyalty(30);
  EXPECT_EQ(V->GetLoyalty(), 30);
  // Side 1 reads the shared loyalty from the other end; a faction of no side has none.
  TFaction* South = Faction(1);
  for (auto [Side, Want] : {std::pair{1, 70}, std::pair{0, 30}, std::pair{-1, 0}}) {
    South->IntLine[ilSide] = Side;
    EXPECT_EQ(View(South, 0)->GetSimpleLoyalty(), Want) << Side;
  }
  rulSimpleLoyalty = false;
  V->SetLoyalty(55);
  EXPECT_EQ(V->GetLoyalty(), 55);
  // Fair weather takes 5 %, halves to even: 30 loses 2 (1.5), 10 loses 0 (0.5).
  const int32_t OldClear = trePctDecayClear;
  trePctDecayClear = 5;
  V->SetEntrenchPts(30);
  V->SetEntrenchPtsStruct(10);
  V->DecayEntrenchment();
  EXPECT_EQ(V->EntrenchPts, 28);
  EXPECT_EQ(V->EntrenchPtsStruct, 10);
  trePctDecayClear = OldClear;
  EXPECT_EQ(V->GetDisplayName(false), "Alba");
  auto City = MakeStruc(regiontest::sdCity, Faction(0)->UID, "Albaport");
  ASSERT_TRUE(V->AddStruc(City));
  EXPECT_EQ(V->GetDisplayName(true), "Albaport");
  TStructure* C = V->GetCity();
  ASSERT_NE(C, nullptr);
  EXPECT_EQ(V->GetStrucByUID(C->UID), C);
  EXPECT_EQ(V->GetStrucOfKind(C->GetKind()), C);
  EXPECT_FALSE(V->HasFillAmmoStruc());
  EXPECT_EQ(V->CountStrucsOfResource(-1), 1);
  V->RemoveStruc(C);
  EXPECT_EQ(V->GetCity(), nullptr);
  EXPECT_EQ(V->GetDisplayName(true), "Alba");
  EXPECT_EQ(V->CountStrucsOfResource(-1), 0);
  EXPECT_EQ(View(Faction(0), 1)->GetDayCost(0, 0), 4);  // hills
}

// A group standing in a region the map does not hold is reported, never placed.
TEST_F(RegionViewOpsTest, GroupsInRegionsThatDoNotExist) {
  TFaction* F = Faction(0);
  TGroup* Lost = NewGroup(F, 99, 0);
  ClearLog();
  EXPECT_FALSE(View(F, 1)->SetGroupHome(Lost));
  EXPECT_TRUE(LogLineHas({"TRegion.SetGroupHome", "can't find current region"}));
  EXPECT_EQ(Lost->StartSubSpace, 99);
  ClearLog();
  EXPECT_EQ(Lost->pStartRegion(), nullptr);
  EXPECT_TRUE(LogLineHas({"TGroup.pStartRegion", "Unknown region", "99"}));
  EXPECT_EQ(Lost->Get(0)->GetRegion(), nullptr);
  EXPECT_FALSE(Lost->IsInsideFort());
  // With no view of its region the faction refuses to free it (it stays the faction's).
  EXPECT_FALSE(F->KillGroup(Lost, false));
  EXPECT_TRUE(LogLineHas({"TFaction.KillGroup, Region not found for group (UID/Name):"}));
  // A group off the main map is refused too.
  TGroup* Away = NewGroup(F, 0, 0);
  Away->Editing = 1;
  Away->SetStartGameSpace(3);
  Away->Editing = 0;
  ClearLog();
  EXPECT_FALSE(View(F, 1)->SetGroupHome(Away));
  EXPECT_TRUE(LogLineHas({"TRegion.SetGroupHome", "Can only handle main map as of now"}));
}

TEST_F(RegionViewOpsTest, FleetsDockWithAlliesAreCapturedByEnemiesOrSailAway) {
  TFaction* F = Faction(0);
  TFaction* Other = Faction(1);
  const bool OldSimple = rulSimpleLoyalty;
  rulSimpleLoyalty = true;  // the sides decide who is friend and foe
  F->IntLine[ilSide] = 0;
  Other->IntLine[ilSide] = 0;
  // An ally's harbour in Brena lets the fleet stay.
  auto Harbor = MakeStruc(regiontest::sdHarbor, Other->UID);
  ASSERT_TRUE(View(Other, 1)->AddStruc(Harbor));
  TRegion* Brena = View(F, 1);
  TGroup* Fleet = NewGroup(F, 1, 1);
  Brena->AttachGroup(Fleet, true);
  EXPECT_FALSE(Brena->CheckEjectFleets());
  EXPECT_EQ(Fleet->EndSubSpace, 1);
  // The same harbour of an enemy standing there: a fleet that cannot sail is captured.
  Other->IntLine[ilSide] = 1;
  TGroup* Captor = NewGroup(Other, 1, 0);
  View(Other, 1)->AttachGroup(Captor, true);
  Fleet->SetUnitsFixType(1);
  EXPECT_TRUE(Brena->CheckEjectFleets());
  EXPECT_LT(F->Groups.IndexOf(Fleet), 0);
  EXPECT_EQ(View(Other, 1)->CountGroupsOfKind(2, false), 1);  // split off its army
  EXPECT_EQ(Captor->GetKind(), 0);
  ASSERT_FALSE(Other->Events.Empty());
  EXPECT_EQ(Other->Events.Last()->SubType, 8);
  EXPECT_EQ(Other->Events.Last()->OtherFactionUID, F->UID);
  // A fleet that can sail goes to the first sea it can enter (the faction knows it)...
  View(F, 4);
  TGroup* Free = NewGroup(F, 1, 1);
  Brena->AttachGroup(Free, true);
  EXPECT_TRUE(Brena->CheckEjectFleets());
  EXPECT_EQ(Free->EndSubSpace, 4);
  // ... and is lost when it can enter none.
  TerrainDefs->Get(3)->MoveCost[0][7] = ImpassableCost;
  for (const auto& U : *Free) U->ClearMoveCostCache();
  F->Events.Clear();
  EXPECT_TRUE(Brena->CheckEjectFleets());
  EXPECT_LT(F->Groups.IndexOf(Free), 0);
  ASSERT_EQ(F->Events.Count(), 1);
  EXPECT_EQ(F->Events.Get(0)->SubType, 60);
  rulSimpleLoyalty = OldSimple;
}

TEST_F(RegionViewOpsTest, LowLoyaltyBesiegesWithoutFriendlyTroopsInTheField) {
  const bool OldSimple = rulSimpleLoyalty;
  rulSimpleLoyalty = true;
  TFaction* F = Faction(0);
  TFaction* Ally = Faction(1);
  F->IntLine[ilSide] = 0;
  Ally->IntLine[ilSide] = 0;
  World->LoyaltyRule = true;
  TRegion* V = View(F, 1);
  auto Fort = MakeStruc(regiontest::sdFort, F->UID);
  ASSERT_TRUE(V->AddStruc(Fort));
  Cmns().Get(1)->SetLoyalty(40);
  // An ally's army in the field counts as friendly troops.
  TGroup* Army = NewGroup(Ally, 1, 0);
  View(Ally, 1)->AttachGroup(Army, true);
  EXPECT_FALSE(V->IsBesieged(true));
  // Passive troops, its own too, do not.
  Army->Posture = 2;
  TGroup* Own = NewGroup(F, 1, 0, 2);
  V->AttachGroup(Own, true);
  EXPECT_TRUE(V->IsBesieged(true));
  EXPECT_FALSE(V->IsBesieged(false));
  rulSimpleLoyalty = OldSimple;
}

TEST_F(RegionViewOpsTest, QueriesOfItsStacksAndStructures) {
  TFaction* F = Faction(0);
  TRegion* Alba = View(F, 0);
  // Docked fleets and the best fleet: the first of equal free capacity, fixed ones left out.
  TGroup* First = NewGroup(F, 0, 1);
  TGroup* Second = NewGroup(F, 0, 1);
  Alba->AttachGroup(First, true);
  Alba->AttachGroup(Second, true);
  EXPECT_FALSE(Alba->HasDockedFleet());
  auto Harbor = MakeStruc(regiontest::sdHarbor, F->UID);
  ASSERT_TRUE(Alba->AddStruc(Harbor));
  EXPECT_TRUE(Alba->HasDockedFleet());
  EXPECT_EQ(Alba->GetBestFleet(), First);
  First->SetUnitsFixType(1);
  EXPECT_EQ(Alba->GetBestFleet(), Second);
  // The weight of the land stacks that may move.
  TGroup* Army = NewGroup(F, 0, 0);
  TGroup* Stuck = NewGroup(F, 0, 0);
  Alba->AttachGroup(Army, true);
  Alba->AttachGroup(Stuck, true);
  Stuck->SetUnitsFixType(1);
  EXPECT_EQ(Alba->GetWeightOfKind(0), Army->GetTotalWeight());
  // Units of a definition, those merged into a unit's history too.
  Army->Get(0)->CombinedUnits = "Old Guard|0|Old Guard|&Fleet|1|Fleet|&";
  EXPECT_EQ(Alba->CountUnitsOfDef(0, false), 2);
  EXPECT_EQ(Alba->CountUnitsOfDef(0, true), 3);
  EXPECT_EQ(Alba->CountUnitsOfDef(1, true), 3);
  // A structure that recovers a kind from its replacement level on.
  StrucDefs->Get(regiontest::sdHarbor)->RecovKind = 2;
  StrucDefs->Get(regiontest::sdHarbor)->RplMinLevel = 2;
  EXPECT_FALSE(Alba->HasRecoveryStruc(2));  // level 1
  Alba->GetHarbor()->SetLevel(2);
  EXPECT_TRUE(Alba->HasRecoveryStruc(2));
  EXPECT_FALSE(Alba->HasRecoveryStruc(1));
  EXPECT_FALSE(View(F, 2)->HasRecoveryStruc(2));
  // Fog: nothing seen of the land in Corvo, its own troops in Alba seen.
  EXPECT_TRUE(View(F, 2)->IsFogged(0));
  EXPECT_FALSE(Alba->IsFogged(0));
}

// The siege as read in full: no field army of the view's own on its element, then an enemy's
// field army among the region's stacks, then the loyalty test without friendly troops.
bool SiegeInFull(const TRegion& V, const TRegionCmns& Cmns, bool WithLoyalty, int32_t Below) {
  const TRegionCmn* C = V.GetRegionCmn();
  if (!C || C->Groups.empty()) return false;
  const TFaction* Self = V.GetFaction();
  const bool Land = GetRegionDefs()->IsLand(V.UID);
  // A stack's kind is asked in the order the reading asks it: it is worked out when first
  // asked.
  auto InElement = [&](TGroup* G) { return (G->GetKind() == 0 && Land) || (G->GetKind() == 2 && !Land); };
  for (TGroup* G : V.RegionGroups)
    if (G->InCS != 1 && InElement(G) && G->Posture != 2 && G->CountCombatUnits(false) > 0) return false;
  for (TGroup* G : C->Groups) {
    if (!Self || G->FactionUID == Self->UID) continue;
    if (!Cmns.FactionList()->GetFactionByUID(G->FactionUID, false)) continue;
    if (Self->IsEnemyUID(G->FactionUID) && G->Posture != 2 && InElement(G) && G->CountCombatUnits(false) > 0)
      return true;
  }
  if (!WithLoyalty || !GameWorld->LoyaltyRule || V.GetLoyaltyValue() >= Below) return false;
  return !Self || Cmns.GetFriendlyGroupsNb(0, Self->UID, V.UID, 49, false) == 0;
}

// Over random regions (views with and without forts, stacks of both factions and of none in
// the list, land and naval, passive, inside, without units; sides, loyalty and its rule),
// the siege answers and the siege flag are those of the full reading, and so are the answers
// with a memo of enemies kept for the trial while the views asked pass from one faction to
// the other.
TEST_F(RegionViewOpsTest, SiegeAnswersAsTheFullReadingOverRandomRegions) {
  std::mt19937 Rng(151226);
  auto Pick = [&Rng](int32_t N) { return static_cast<int32_t>(Rng() % static_cast<uint32_t>(N)); };
  const bool OldSimple = rulSimpleLoyalty;
  int32_t Asked = 0, Besieged = 0, ByLoyalty = 0;
  for (int32_t Trial = 0; Trial < 60; ++Trial) {
    regionscan::TEnemyMemo Enemies;
    BuildMap({{"Alba", 0, 0, {1, 4}}, {"Brena", 0, 1, {0, 4}}, {"Estuary", 0, 3, {0, 1}}});
    rulSimpleLoyalty = Pick(2) == 0;
    World->LoyaltyRule = Pick(2) == 0;
    for (int32_t K = 0; K < 2; ++K) Faction(K)->IntLine[ilSide] = Pick(3) - 1;
    for (int32_t R = 0; R < 3; ++R) {
      Cmns().Get(R)->SetLoyalty(Pick(101));
      for (int32_t K = 0; K < 2; ++K) {
        if (Pick(4) == 0) continue;
        TFaction* F = Faction(K);
        TRegion* V = View(F, R);
        V->SetLoyalty(Pick(101));
        if (Pick(2) == 0) {
          auto Fort = MakeStruc(regiontest::sdFort, F->UID);
          ASSERT_TRUE(V->AddStruc(Fort));
        }
        for (int32_t N = Pick(4); N > 0; --N) {
          TGroup* G = NewGroup(F, R, Pick(3) - 1, Pick(3));
          if (Pick(6) == 0) G->InCS = 1;
          if (Pick(10) == 0) G->FactionUID = 7;  // of a faction the game does not hold
          V->AttachGroup(G, true);
        }
      }
    }
    // Kinds known and not yet known (the attaching worked some out).
    std::vector<TGroup*> All;
    for (int32_t K = 0; K < 2; ++K)
      for (const auto& G : Faction(K)->Groups) {
        All.push_back(G.get());
        if (Pick(3) == 0) G->KindCache = -1;
      }
    // The stacks' kinds and their units' subtypes as they stand, and put back.
    auto Caches = [&All] {
      std::vector<int32_t> C;
      for (TGroup* G : All) {
        C.push_back(G->KindCache);
        for (const auto& U : *G) C.push_back(U->SubTypeCache);
      }
      return C;
    };
    auto PutBack = [&All](const std::vector<int32_t>& C) {
      size_t I = 0;
      for (TGroup* G : All) {
        G->KindCache = C[I++];
        for (const auto& U : *G) U->SubTypeCache = C[I++];
      }
    };
    for (int32_t K = 0; K < 2; ++K)
      for (const auto& V : Faction(K)->Regions) {
        const int32_t Below = Pick(101);
        for (const bool WithLoyalty : {false, true}) {
          const std::vector<int32_t> Before = Caches();
          const bool Got = V->IsBesieged(WithLoyalty, Below);
          const std::vector<int32_t> After = Caches();
          PutBack(Before);
          const bool Want = SiegeInFull(*V, Cmns(), WithLoyalty, Below);
          EXPECT_EQ(Got, Want) << "trial " << Trial << " faction " << K << " region " << V->UID << " loyalty "
                               << WithLoyalty;
          // What the answer left behind is what the full reading leaves.
          EXPECT_EQ(After, Caches()) << "trial " << Trial << " faction " << K << " region " << V->UID << " loyalty " << WithLoyalty << " got " << Got;
          PutBack(Before);
          EXPECT_EQ(regionscan::IsBesieged(*V, WithLoyalty, Below, &Enemies), Want)
              << "trial " << Trial << " faction " << K << " region " << V->UID << " with the memo";
          EXPECT_EQ(Caches(), After) << "trial " << Trial << " faction " << K << " region " << V->UID << " with the memo";
          ++Asked;
          Besieged += Want ? 1 : 0;
          ByLoyalty += Want && WithLoyalty && !SiegeInFull(*V, Cmns(), false, Below) ? 1 : 0;
        }
        V->UpdateBesieged();
        EXPECT_EQ(V->Besieged, V->RegionStructures->Count() > 0 && SiegeInFull(*V, Cmns(), false, 0));
      }
  }
  rulSimpleLoyalty = OldSimple;
  // The random regions held sieges by arms and by loyalty, and many more without.
  EXPECT_GT(Besieged, 10);
  EXPECT_GT(ByLoyalty, 5);
  EXPECT_GT(Asked - Besieged, 100);
}

}  // namespace
