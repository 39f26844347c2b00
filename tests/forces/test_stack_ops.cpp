// Stack operations: movement fatigue, stack cohesion and the posture check; splitting
// stacks; stack queries, sound codes, nation tags and leaders lost by death; the battle
// terrain, siege and political values of a stack, the AI's copies between stacks, and the
// faction's making and damaging of stacks.
#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "core/USettings.h"
#include "core/ZuProcUtils.h"
#include "database/UMerchandise.h"
#include "database/UStrucDef.h"
#include "forces/UStackCounts.h"
#include "regions/UStructures.h"
#include "tests/forces/stackops_fixture.h"

namespace {

using forcestest::TStackOpsTest;

class StackOpsTest : public TStackOpsTest {
protected:
  void SetUp() override {
    TStackOpsTest::SetUp();
    OldConscriptMerch = AssetMerchandiseUID[atConscript];
    AssetMerchandiseUID[atConscript] = 40;  // the conscripts' merchandise of this world
    Heavy = Model("Heavy Foot", 0, 50, 23, 1);
    TModel* M = Models->Get(Heavy);
    M->Cohesion = 100;
    M->CohMove = M->AtrMove = 2000;
    M->Cost[12] = 100;  // two conscripts per hit
    dHeavy = AddSingleDef("Heavy Regiment", Heavy);
  }
  void TearDown() override {
    AssetMerchandiseUID[atConscript] = OldConscriptMerch;
    TStackOpsTest::TearDown();
  }
  TRegionCmn* Common(int32_t Region) const { return World->RegionCmns->Fetch(Region); }
  // A stack of one heavy regiment, at full hits (50) and cohesion (100).
  TGroup* HeavyStack() {
    TGroup* G = Stack();
    Unit(G, dHeavy);
    G->Update(updMove);
    return G;
  }
  static TSubUnit* First(TGroup* G) { return G->Get(0)->Get(0); }

  int32_t Heavy = 0, dHeavy = 0;
  int32_t OldConscriptMerch = -1;
};

// ---- fatigue ---------------------------------------------------------------------------------

TEST_F(StackOpsTest, FatigueByPostureRoadsControlOrdersAndWeather) {
  // Cohesion move cost and attrition move cost 2000, 50 hits: every loss is a whole number.
  struct TCase {
    const char* Name;
    int32_t Posture, Network, Control, Fatigue, Harshness;
    bool Forced;
    int32_t CohesionLost, HitsLost;
  };
  const TCase Cases[] = {
      {"passive on a road, full control: C = -55", 2, 2, 100, 0, 0, false, 9, 7},
      {"defending, no road", 1, 0, 100, 0, 0, false, 20, 10},
      {"attacking on a track", 0, 1, 100, 0, 0, false, 21, 8},
      {"no control: the whole control modifiers", 1, 0, 0, 0, 0, false, 30, 15},
      {"forced march", 1, 0, 100, 0, 0, true, 40, 20},
      {"fatigue level 1, very harsh", 1, 0, 100, 1, 2, false, 30, 20},
  };
  cohMoveCoeffHarsh = 50;
  atrMoveCoeffVHarsh = 100;
  for (const TCase& C : Cases) {
    TGroup* G = HeavyStack();
    G->Posture = C.Posture;
    Common(12)->TransportLvl = C.Network;
    SetControl(12, C.Control);
    TerrainDefs->Get(0)->FatigueLevel[0] = C.Fatigue;
    TerrainDefs->Get(0)->Harshness[0] = C.Harshness;
    if (C.Forced) G->SetSpecOrder(7, true, false);
    G->ApplyMoveFatigue();
    EXPECT_EQ(First(G)->GetCohesion(), 100 - C.CohesionLost) << C.Name;
    EXPECT_EQ(First(G)->Hits, 50 - C.HitsLost) << C.Name;
  }
}

TEST_F(StackOpsTest, FatigueReturnsMenToConscriptsAndSparesComputerFactions) {
  TGroup* G = HeavyStack();
  G->ApplyMoveFatigue();
  EXPECT_EQ(First(G)->Hits, 40);
  EXPECT_EQ(North->GetAssetStock(12), 13);  // Round(10 x 2 x 66 / 100)

  // Computer factions above level 1 suffer half.
  North->AILevel = 2;
  TGroup* AI = HeavyStack();
  AI->ApplyMoveFatigue();
  EXPECT_EQ(First(AI)->GetCohesion(), 90);
  EXPECT_EQ(First(AI)->Hits, 45);
  North->AILevel = 1;
  TGroup* Level1 = HeavyStack();
  Level1->ApplyMoveFatigue();
  EXPECT_EQ(First(Level1)->Hits, 40);
}

TEST_F(StackOpsTest, FatigueNeverDestroysAndStopsWithoutCohesionRules) {
  const int32_t Weak = Model("Weak", 0, 2, 23, 1);
  Models->Get(Weak)->Cohesion = 5;
  Models->Get(Weak)->CohMove = 2000;
  Models->Get(Weak)->AtrMove = 20000;
  TGroup* G = Stack();
  Unit(G, AddSingleDef("Weak Company", Weak));
  G->ApplyMoveFatigue();
  EXPECT_EQ(First(G)->GetCohesion(), 1);
  EXPECT_EQ(First(G)->Hits, 1);

  rulCohesion = false;
  TGroup* H = HeavyStack();
  First(H)->SetCohesion(30);
  H->ApplyMoveFatigue();
  EXPECT_EQ(First(H)->GetCohesion(), 30);
  EXPECT_EQ(First(H)->Hits, 50);
  EXPECT_EQ(H->GetAvgCohesionPerc(), 100);
}

TEST_F(StackOpsTest, RailMovesIgnoreTheWeather) {
  TerrainDefs->Get(0)->FatigueLevel[0] = 2;
  TerrainDefs->Get(0)->Harshness[0] = 2;
  TGroup* G = HeavyStack();
  G->SetSpecOrder(20, true, false);
  int32_t Cohesion = 0, Hits = 0;
  for (int32_t Day = 0; Day < 1000; ++Day) {
    First(G)->Cohesion = 100;
    First(G)->Hits = 50;
    G->ApplyMoveFatigue();
    Cohesion += 100 - First(G)->GetCohesion();
    Hits += 50 - First(G)->Hits;
  }
  // One point in ten days; hits at a thousandth of 50 per day, whatever the weather.
  EXPECT_GT(Cohesion, 60);
  EXPECT_LT(Cohesion, 140);
  EXPECT_GT(Hits, 20);
  EXPECT_LT(Hits, 85);
}

TEST_F(StackOpsTest, StackCohesion) {
  TGroup* G = Stack();
  Unit(G, dLdr);
  EXPECT_EQ(G->GetAvgCohesionPerc(), 100);  // lone leaders only
  TUnit* A = Unit(G, dHeavy);
  TUnit* B = Unit(G, dHeavy);
  A->Get(0)->SetCohesion(40);
  B->Get(0)->SetCohesion(70);
  const auto Mean = [&] {
    return static_cast<int32_t>(
        std::nearbyint((A->GetAvgCohesionPerc() + B->GetAvgCohesionPerc()) / 2.0));
  };
  EXPECT_LT(A->GetAvgCohesionPerc(), B->GetAvgCohesionPerc());
  EXPECT_EQ(G->GetAvgCohesionPerc(), Mean());
  G->AddCohesion(-10);
  EXPECT_EQ(A->Get(0)->GetCohesion(), 30);
  EXPECT_EQ(B->Get(0)->GetCohesion(), 60);
  G->Update(updMove);
  EXPECT_EQ(G->AvgCohesionPercCache, Mean());
}

// ---- posture ---------------------------------------------------------------------------------

TEST_F(StackOpsTest, PostureFollowsWhereTheStackStands) {
  // An attacker inside the city that stopped defends and gives up its assault.
  TGroup* G = HeavyStack();
  G->Posture = 0;
  G->InCS = 1;
  G->SetSpecOrder(6, true, false);
  G->ValidatePosture();
  EXPECT_EQ(G->Posture, 1);
  EXPECT_FALSE(G->HasSpecOrder(6));

  // An assault order outside means attack.
  TGroup* A = HeavyStack();
  A->Posture = 1;
  A->ROE = 3;
  A->SetSpecOrder(6, true, false);
  A->ValidatePosture();
  EXPECT_EQ(A->Posture, 0);
  EXPECT_EQ(A->ROE, 1);

  // A garrison of the region outside its structure attacks.
  TGroup* Gar = HeavyStack();
  Gar->Posture = 1;
  Gar->Get(0)->GarrisonRegion = 12;
  Gar->ValidatePosture();
  EXPECT_EQ(Gar->Posture, 0);

  // A contested region: combat troops attack, light troops and leaders need not.
  SetControl(12, 5);
  TGroup* Line = Stack();
  Unit(Line, dCav);
  Line->Update(updMove);
  Line->Posture = 1;
  Line->ValidatePosture();
  EXPECT_EQ(Line->Posture, 0);
  TGroup* Light = Stack();
  Unit(Light, dSkirm);
  Unit(Light, dInf);
  Unit(Light, dLdr);
  Light->Update(updMove);
  Light->Posture = 1;
  Light->ValidatePosture();
  EXPECT_EQ(Light->Posture, 1);
  TGroup* Passive = HeavyStack();
  Passive->Posture = 2;
  Passive->ValidatePosture();
  EXPECT_EQ(Passive->Posture, 2);
  SetControl(12, 6);
  Line->Posture = 1;
  Line->ValidatePosture();
  EXPECT_EQ(Line->Posture, 1);

  // Landed from the sea on a beach its side holds below "ctlNoBeachHead": a passive stack
  // attacks, unless it is made of sub-type 1 units and leaders only.
  North->Regions.Fetch(15, true);
  TGroup* Landed = Stack();
  Unit(Landed, dCav);
  Landed->Update(updMove);
  Landed->PrevSubSpace = 15;
  Landed->Posture = 2;
  Landed->ValidatePosture();
  EXPECT_EQ(Landed->GetAttackTargetState(), 8);
  EXPECT_EQ(Landed->Posture, 0);
  TGroup* Foot = Stack();
  Unit(Foot, dInf);
  Unit(Foot, dLdr);
  Foot->Update(updMove);
  Foot->PrevSubSpace = 15;
  Foot->Posture = 2;
  Foot->ValidatePosture();
  EXPECT_EQ(Foot->Posture, 2);
  // Where the side holds the region it is an ordinary entry.
  SetControl(12, 10);
  EXPECT_EQ(Landed->GetAttackTargetState(), 1);
}

// ---- splitting -------------------------------------------------------------------------------

TEST_F(StackOpsTest, SplittingByLineCounts) {
  TSplitParams P;
  InitSplitParams(P);
  P.LineCount = 3;
  TGroup* One = Stack();
  Unit(One, dInf);
  EXPECT_EQ(One->Split(P), nullptr);

  // The source keeps more than LineKeep line units: of three it gives one.
  TGroup* G = Stack();
  for (int32_t I = 0; I < 3; ++I) Unit(G, dInf);
  G->Posture = 2;
  P.LineKeep = 2;
  TGroup* New = G->Split(P);
  ASSERT_NE(New, nullptr);
  EXPECT_EQ(New->Count(), 1);
  EXPECT_EQ(G->Count(), 2);
  EXPECT_EQ(New->StartSubSpace, 12);
  EXPECT_EQ(New->Posture, 2);
  EXPECT_NE(New->UID, G->UID);

  // A draw never takes the source's last unit.
  TGroup* Two = Stack();
  Unit(Two, dInf);
  Unit(Two, dCav);
  P.LineKeep = 0;
  P.LineCount = 5;
  TGroup* Out = Two->Split(P);
  ASSERT_NE(Out, nullptr);
  EXPECT_EQ(Out->Count(), 1);
  EXPECT_EQ(Two->Count(), 1);

  // Artillery and supply by their own counts; readiness above the limit stays.
  TGroup* Mixed = Stack();
  Unit(Mixed, dArt);
  Unit(Mixed, dArt);
  Unit(Mixed, dSup);
  Unit(Mixed, dSup);
  Unit(Mixed, dInf);
  TSplitParams Q;
  InitSplitParams(Q);
  Q.ArtilleryCount = 1;
  Q.SupplyCount = 5;
  Q.SupplyKeep = 1;
  TGroup* Det = Mixed->Split(Q);
  ASSERT_NE(Det, nullptr);
  EXPECT_EQ(Det->Count(), 2);
  EXPECT_NE(UnitWith(Det, Art), nullptr);
  EXPECT_NE(UnitWith(Det, Sup), nullptr);
  TGroup* Fresh = Stack();
  Unit(Fresh, dInf);
  Unit(Fresh, dInf);
  TUnit* Worn = Unit(Fresh, dInf);
  Worn->Get(0)->SetCohesion(5);
  Q.ArtilleryCount = Q.SupplyCount = 0;
  Q.LineCount = 3;
  Q.MaxReadiness = 50;
  TGroup* Rest = Fresh->Split(Q);
  ASSERT_NE(Rest, nullptr);
  ASSERT_EQ(Rest->Count(), 1);
  EXPECT_EQ(Rest->Get(0), Worn);
}

TEST_F(StackOpsTest, LeadersFollowTheCommandBalance) {
  for (bool Give : {true, false}) {
    TGroup* G = Stack();
    for (int32_t I = 0; I < 4; ++I) Unit(G, dLdr);
    for (int32_t I = 0; I < 3; ++I) Unit(G, dInf);
    G->Update(updMove);
    TSplitParams P;
    InitSplitParams(P);
    P.LineCount = 1;
    P.GiveLeader = Give ? 1 : 0;
    TGroup* New = G->Split(P);
    ASSERT_NE(New, nullptr);
    // The detachment short of command takes a leader the source can spare.
    EXPECT_EQ(New->GetLeader() != nullptr, Give) << Give;
    EXPECT_EQ(New->Count(), Give ? 2 : 1);
    if (Give) {
      EXPECT_GE(New->GetCmdPointsMargin(), 0);
    }
    EXPECT_GE(G->Count(), 2);
  }
}

TEST_F(StackOpsTest, ArmiesAndFleetsSeparate) {
  TGroup* Army = Stack();
  Unit(Army, dInf);
  Unit(Army, dCav);
  EXPECT_EQ(Army->SplitLandFromNav(0), nullptr);
  EXPECT_EQ(Army->SplitNavFromLand(0), nullptr);

  // At sea: the troops go ashore in a stack of their own, the fleet keeps its leaders; a
  // land unit led by a leader who cannot lead on land stays aboard.
  const int32_t Commodore = Model("Commodore", 0, 1, 0, 0);
  Leader(Commodore, false, true);
  const int32_t Marines = Def("Marines", {{Commodore, 1}, {Inf, 1}});
  TGroup* Fleet = Stack(North, 15);
  Fleet->Entrenchment = 3;
  Unit(Fleet, dShip);
  Unit(Fleet, dAdm);
  Unit(Fleet, Marines);
  Unit(Fleet, dInf);
  Unit(Fleet, dCav);
  TGroup* Ashore = Fleet->SplitLandFromNav(0);
  ASSERT_NE(Ashore, nullptr);
  EXPECT_EQ(Ashore->Count(), 2);
  EXPECT_EQ(Fleet->Count(), 3);
  EXPECT_NE(UnitWith(Fleet, Commodore), nullptr);
  EXPECT_NE(UnitWith(Fleet, Adm), nullptr);
  EXPECT_EQ(Ashore->Entrenchment, 0);
  EXPECT_EQ(Ashore->InCS, 0);

  // A mixed stack in port: its ships leave as a fleet.
  TGroup* Mixed = Stack();
  Mixed->Posture = 0;
  Unit(Mixed, dInf);
  Unit(Mixed, dShip);
  Unit(Mixed, dShip);
  TGroup* Ships = Mixed->SplitNavFromLand(0);
  ASSERT_NE(Ships, nullptr);
  EXPECT_EQ(Ships->Count(), 2);
  EXPECT_EQ(Ships->GetKind(), 2);
  EXPECT_EQ(Ships->Posture, 0);
  EXPECT_EQ(Mixed->Count(), 1);
  EXPECT_EQ(Mixed->GetKind(), 0);
}

// ---- queries ---------------------------------------------------------------------------------

TEST_F(StackOpsTest, AveragesLeaveLoneLeadersOut) {
  TGroup* G = Stack();
  Unit(G, dLdr);
  EXPECT_EQ(G->GetAvgHealthPerc(true), 100);
  EXPECT_EQ(G->GetAvgReadinessPerc(true), 100);
  TUnit* U = Unit(G, dInf);
  U->Get(0)->SetHits(6);
  EXPECT_EQ(G->GetAvgHealthPerc(true), 60);
  EXPECT_EQ(G->GetAvgReadinessPerc(true), 60);
  const int32_t Cohesion = U->GetAvgCohesionPerc();
  ASSERT_GT(Cohesion, 60);
  EXPECT_EQ(G->GetAvgReadinessPerc(false), static_cast<int32_t>(std::nearbyint((60 + Cohesion) / 2.0)));
  rulCohesion = false;
  EXPECT_EQ(G->GetAvgReadinessPerc(false), 60);
  rulCohesion = true;
  EXPECT_EQ(G->GetToughestUnit(), U);
  TGroup* Empty = Stack();
  EXPECT_EQ(Empty->GetToughestUnit(), nullptr);
  EXPECT_EQ(Empty->GetAvgTQ(), 1);
}

// The health a replay shot records, with the units' nominal hits kept by definition across the
// stacks it reads, is the stack's own reading: for units of one definition at different strengths
// and sizes, several models in one definition, lone leaders, support trains (left out), a unit
// emptied of elements and one of a type naming no definition.
TEST_F(StackOpsTest, HealthWithKeptNominalHitsIsThePlainReading) {
  const int32_t dMixed = Def("Mixed Brigade", {{Inf, 3}, {Art, 2}, {Cav, 1}});
  forcesrules::TNominalHits Kept;
  std::vector<TGroup*> Stacks;
  const auto Check = [&] {
    for (size_t I = 0; I < Stacks.size(); ++I)
      EXPECT_EQ(forcesrules::AvgHealthPerc(*Stacks[I], Kept), Stacks[I]->GetAvgHealthPerc(false)) << I;
  };
  TGroup* A = Stacks.emplace_back(Stack());
  Unit(A, dInf);
  Unit(A, dLdr);
  Unit(A, dSup)->Get(0)->SetHits(1);
  TGroup* B = Stacks.emplace_back(Stack());
  TUnit* Worn = Unit(B, dInf);
  Worn->Get(0)->SetHits(3);
  Unit(B, dInf, "_genName", 1);
  TUnit* Mixed = Unit(B, dMixed);
  ASSERT_GT(Mixed->Count(), 3);
  Mixed->Get(1)->SetHits(0);
  Mixed->Get(3)->SetHits(1);
  Unit(B, dMixed, "_genName", 2);
  TGroup* C = Stacks.emplace_back(Stack());
  TUnit* Gone = Unit(C, dCav);
  while (Gone->Count() > 0) Gone->Delete(0);
  Unit(C, dArt)->UnitType = ListUnitDefs->Count() + 5;
  Unit(C, dCav)->Get(0)->SetHits(2);
  Check();
  // Read again through the same kept hits, after the strengths changed.
  Worn->Get(0)->SetHits(1);
  Mixed->Get(0)->SetHits(2);
  Check();
  EXPECT_NE(B->GetAvgHealthPerc(false), 100);
}

TEST_F(StackOpsTest, HeadCountsStayTheSameThroughATurn) {
  Models->Get(Inf)->MenPerHit = 100;
  Models->Get(Inf)->HorsesPerHit = 1;
  Models->Get(Inf)->GunsPerHit = 50;
  TGroup* G = Stack();
  TUnit* U = Unit(G, dInf);
  const int32_t Men = G->GetMenCount();
  EXPECT_GE(Men, 951);
  EXPECT_LE(Men, 1000);
  EXPECT_EQ(G->GetMenCount(), Men);
  EXPECT_EQ(G->GetHorsesCount(), 10);
  U->Get(0)->SetHits(0);
  EXPECT_EQ(G->GetGunsCount(), 3);  // 50 div 20 + 1
}

TEST_F(StackOpsTest, TerrainFireOfTheFightingElements) {
  TTerrainDef* T = TerrainDefs->Get(0);
  T->ATKFire[0][1] = 80;
  T->ATKFire[0][2] = 110;
  T->DefFire[0][1] = 150;
  T->DefFire[0][2] = 50;
  T->ATKFire[0][0] = T->ATKFire[0][5] = T->DefFire[0][0] = T->DefFire[0][5] = 1000;
  TGroup* G = Stack();
  Unit(G, dInf);
  Unit(G, dCav);
  Unit(G, dLdr);  // lone leaders and sub-type 5 do not fight
  Unit(G, dSup);
  EXPECT_EQ(G->GetAvgTerrainAttack(12), 95);
  EXPECT_EQ(G->GetAvgTerrainDefense(12), 100);
  EXPECT_EQ(Stack()->GetAvgTerrainAttack(12), 0);
}

TEST_F(StackOpsTest, SoundCodes) {
  struct TCase {
    std::vector<int32_t> Defs;
    int32_t Code;
  };
  const TCase Cases[] = {
      {{dArt, dArt, dArt, dArt, dArt, dInf, dInf, dInf, dCav, dCav}, 4},
      {{dInf, dInf, dCav, dCav, dSkirm, dLdr}, 13},
      {{dSkirm, dSkirm, dInf, dCav}, 15},
      {{dInf, dInf, dInf, dCav}, 14},
      {{dInf, dInf, dCav, dCav, dCav, dSkirm, dSkirm, dLdr}, 4},
      {{dSup, dSup, dInf}, 4},
  };
  for (const TCase& C : Cases) {
    TGroup* G = Stack();
    for (int32_t D : C.Defs) Unit(G, D);
    EXPECT_EQ(G->GetSoundCode(), C.Code) << C.Defs.size() << " units";
  }
}

// The tags of the unit definitions of a stack's kind, unit by unit.
std::vector<std::string> DefTagsOfKind(TGroup& G) {
  std::vector<std::string> Tags;
  for (const auto& U : G) {
    const TUnitDef* D = U->GetUnitDef();
    const int32_t Kind = D && D->ModelTypes.Count() > 0 ? D->GetModelKind() : -1;
    if (Kind == G.GetKind() && D) Tags.push_back(D->NationTag);
  }
  return Tags;
}

// Random stacks over tags that lie within one another, empty ones and one holding the
// separator, against the plain listing: each tag and "|" added unless that text stands in the
// list already, so a tag that ends a longer one listed before is not added.
TEST_F(StackOpsTest, DefinitionNationTagsReadAsThePlainListing) {
  const std::vector<int32_t> Defs = {dInf, dCav, dArt, dSkirm, dSup, dLdr, dShip};
  const std::vector<std::string> Tags = {"", "N", "NN", "NOR", "OR", "R|N", "SWE"};
  std::mt19937 Rng(77);
  auto Draw = [&Rng](size_t N) { return static_cast<size_t>(Rng() % N); };
  int32_t Within = 0;  // rounds where a tag was left out for standing within another
  for (int32_t Round = 0; Round < 300; ++Round) {
    for (const int32_t D : Defs) ListUnitDefs->Get(D)->NationTag = Tags[Draw(Tags.size())];
    TGroup* G = Stack();
    const size_t Units = Draw(7);
    for (size_t I = 0; I < Units; ++I) Unit(G, Defs[Draw(Defs.size())]);
    std::string Want, Distinct;
    std::vector<std::string> Seen;
    for (const std::string& T : DefTagsOfKind(*G)) {
      if (Want.find(T + "|") == std::string::npos) Want += T + "|";
      if (std::find(Seen.begin(), Seen.end(), T) == Seen.end()) Seen.push_back(T), Distinct += T + "|";
    }
    ASSERT_EQ(G->GetUnitDefNationTags(), Want) << "round " << Round;
    Within += Want != Distinct;
  }
  EXPECT_GT(Within, 10);
}

TEST_F(StackOpsTest, NationTagsAndSeaClasses) {
  Models->Get(Ldr)->NationTag = "NOR";
  ListUnitDefs->Get(dLdr)->NationTag = "NOR";
  ListUnitDefs->Get(dInf)->NationTag = "NOR";
  ListUnitDefs->Get(dCav)->NationTag = "SWE";
  TGroup* G = Stack();
  Unit(G, dLdr);
  Unit(G, dInf);
  Unit(G, dCav);
  Unit(G, dCav);
  EXPECT_EQ(G->GetUnitsNationTags(), "NOR|");
  const std::string Defs = G->GetUnitDefNationTags();
  EXPECT_EQ(Defs.size(), 8u);
  EXPECT_NE(Defs.find("NOR|"), std::string::npos);
  EXPECT_NE(Defs.find("SWE|"), std::string::npos);
  EXPECT_EQ(G->GetForeignNationTags(), "SWE|");
  EXPECT_TRUE(G->HasUnitsNationTag("DEN|NOR"));
  EXPECT_FALSE(G->HasUnitsNationTag("DEN|SWE"));
  EXPECT_TRUE(G->HasForeignNationTag("xSWEx"));
  EXPECT_FALSE(G->HasForeignNationTag("NOR"));

  const int32_t Coaster = Model("Coaster", 2, 2, 97, 0);
  Models->Get(Ship)->MoveType = 7;
  Models->Get(Coaster)->MoveType = 8;
  TGroup* Fleet = Stack(North, 15);
  Unit(Fleet, dShip);
  EXPECT_TRUE(Fleet->HasOceanShips());
  EXPECT_TRUE(Fleet->HasNoShallowShips());
  EXPECT_TRUE(Fleet->HasUniformSeaClass());
  Unit(Fleet, AddSingleDef("Coaster", Coaster));
  EXPECT_TRUE(Fleet->HasShallowShips());
  EXPECT_FALSE(Fleet->HasNoShallowShips());
  EXPECT_FALSE(Fleet->HasUniformSeaClass());
  rulHasSteamShips = false;
  EXPECT_FALSE(Fleet->HasArmouredShips());
}

TEST_F(StackOpsTest, LeadersLostByDeath) {
  Models->Get(Ldr)->DeathChance = 10000;
  TIntList Dead;
  // A lone leader alone in his stack never dies this way.
  TGroup* Alone = Stack();
  Unit(Alone, dLdr);
  EXPECT_FALSE(Alone->LoseLeadersByDeath(Dead));
  EXPECT_EQ(Alone->Count(), 1);

  TGroup* G = Stack();
  Unit(G, dLdr);
  TUnit* Led = Unit(G, Def("Led Brigade", {{Ldr, 1}, {Inf, 2}}));
  Dead.AddInt(99);
  EXPECT_TRUE(G->LoseLeadersByDeath(Dead));
  EXPECT_EQ(Dead.Count(), 2);
  EXPECT_EQ(Dead.GetInt(0), Ldr);
  EXPECT_EQ(G->Count(), 1);  // the lone leader's unit went with him
  EXPECT_EQ(G->Get(0), Led);
  EXPECT_EQ(Led->Count(), 2);
  EXPECT_EQ(Led->CountLeaders(), 0);
  ASSERT_EQ(North->Events.Count(), 2);
  for (const auto& E : North->Events) {
    EXPECT_GE(E->SubType, 50);
    EXPECT_LE(E->SubType, 55);
    EXPECT_EQ(E->Name(), "General");
  }
}

TEST_F(StackOpsTest, EnteringACityNeedsOne) {
  TGroup* G = HeavyStack();
  G->SetSpecOrder(2, true, false);
  G->EnterCity();
  EXPECT_EQ(G->InCS, 0);
  EXPECT_TRUE(G->HasSpecOrder(2));
}

// ---- places, values and copies ---------------------------------------------------------------

TEST_F(StackOpsTest, PlaceAreasAndPieces) {
  TGroup* G = Stack();
  Unit(G, dShip);
  Models->Get(Ship)->HitsPerShip = 1;  // a frigate of 3 hits shows 3 ships
  G->Update(updMove);
  EXPECT_EQ(G->GetPiecesCount(), 3);
  EXPECT_FALSE(G->IsInCityOrHarbor());
  G->InCS = 1;
  EXPECT_TRUE(G->IsInCityOrHarbor());
  // Region 12 lies in grand area 1; the faction's own record of it is its AI theater.
  ASSERT_NE(G->GetGrandArea(), nullptr);
  EXPECT_EQ(G->GetGrandArea()->UID, 1);
  EXPECT_TRUE(G->IsInAreaRegions(Areas->Get(1)));
  EXPECT_FALSE(G->IsInAreaRegions(Areas->Get(0)));
  EXPECT_EQ(G->GetFactionGrandArea(), nullptr);
  auto Theater = std::make_unique<TArea>();
  Theater->UID = 1;
  TArea* Own = Theater.get();
  North->AITheaters.Add(std::move(Theater));
  EXPECT_EQ(G->GetFactionGrandArea(), Own);
}

TEST_F(StackOpsTest, PoliticalValueOfLeadersAndTroops) {
  Models->Get(Inf)->VPValue = 150;
  Models->Get(Ldr)->POLValue = 10;
  Models->Get(Inf)->POLValue = 0;
  TGroup* G = Stack();
  Unit(G, dInf);
  Unit(G, dLdr);
  G->Update(updMove);
  TSubUnit* L = UnitWith(G, Ldr)->Get(0);
  const int32_t Pol = L->GetPOLValue();
  ASSERT_GT(Pol, 0);
  TAssetVector A;
  A[3] = 9;
  G->FillPoliticalValue(A);
  // A leader counts twice: its prestige cost (the base value here) and a fifth of it.
  EXPECT_EQ(A[astVP], 150 + 2 * Pol);
  EXPECT_EQ(A[astMorale], 2 + 2 * static_cast<int32_t>(std::nearbyint(Pol / 5.0)));
  EXPECT_EQ(A[3], 0);
}

TEST_F(StackOpsTest, BattleTerrainAndSiegeValues) {
  ModuleData().SetStrucDefs(std::make_unique<TStrucDefs>());
  TStrucDefStruc Fort;
  Fort.UID = 0;
  Fort.Kind = 1;
  Fort.Name = "Fort";
  Fort.MaxLevel = 5;
  StrucDefs->Add(std::make_unique<TStrucDef>(Fort));
  auto FortTerrain = std::make_unique<TTerrainDef>();
  FortTerrain->UID = 2;
  FortTerrain->IsFort = true;
  TerrainDefs->FortTerrain = FortTerrain.get();
  TerrainDefs->Add(std::move(FortTerrain));
  TGroup* G = Stack();
  Unit(G, dArt);
  Unit(G, dArt);
  Unit(G, dInf);
  G->Update(updMove);
  int32_t Level = -1;
  EXPECT_EQ(G->GetBattleTerrain(Level), TerrainDefs->Get(0));
  EXPECT_EQ(Level, 0);
  // Inside a finished fort the stack fights on the fort's ground, at its level.
  TStructureStruc R;
  UStructures::MakeStructureStruc(0, North->UID, R);
  R.Level = 3;
  auto S = std::make_unique<TStructure>(nullptr, R, false);
  ASSERT_TRUE(North->Regions.Fetch(12, true)->AddStruc(S));
  World->RegionCmns->Update(12, 16);
  G->InCS = 1;
  EXPECT_EQ(G->GetBattleTerrain(Level), TerrainDefs->FortTerrain);
  EXPECT_EQ(Level, 3);
  // The siege value: the artillery's power (sub-type 4), the command penalty taken off, over
  // the option, rounded at random either way.
  sieValueForSiegeBonus = 1;
  auto Expected = [G] {
    double Power = 0;
    for (const auto& U : *G)
      for (const auto& E : *U)
        if (Models->Get(E->ModelUID)->SubType == 4) Power += E->GetPower();
    return Power * (100 - G->GetCommandPenalty()) / 100.0;
  };
  auto Near = [](int32_t Value, double X) { return Value == std::floor(X) || Value == std::ceil(X); };
  const double Plain = Expected();
  ASSERT_GT(Plain, 1.0);
  EXPECT_TRUE(Near(G->GetSiegeAttackValue(), Plain)) << Plain;
  EXPECT_TRUE(Near(G->GetSiegeDefenceValue(), Plain)) << Plain;
  // An ability of kind 9 adds its Param2 and its level less one, for attack (Param0) only.
  Give(Models->Get(Art), AddAbility(9, 2, {{0, 1}, {2, 3}}), 2);
  for (const auto& U : *G)
    for (const auto& E : *U) E->RebuildAbilities();
  const double Skilled = Expected();
  EXPECT_TRUE(Near(G->GetSiegeAttackValue() - (3 + 2 - 1), Skilled)) << Skilled;
  EXPECT_TRUE(Near(G->GetSiegeDefenceValue(), Skilled)) << Skilled;
}

TEST_F(StackOpsTest, TheAICopiesAgendasAndOrders) {
  TGroup* GHQ = Stack();
  Unit(GHQ, dInf);
  GHQ->Update(updMove);
  // Defend region 12, attack region 14.
  auto Agendas = [](int32_t Owner) {
    const std::string Tail = "|-1|-1|DEPREC|-1|-1|-1|-1|-1|PH0|PH1|PH2|PH3|PH4|PH5|PH6|PH7|PH8|PH9&";
    return IntToText(Owner) + "|-1|2|700|12|80|50|1|3" + Tail + IntToText(Owner) + "|-1|1|900|14|60|60|1|2" + Tail;
  };
  GHQ->Agendas.UnSerialize(GHQ->UID, Agendas(GHQ->UID));
  GHQ->AINote = "spearhead";
  GHQ->Posture = 0;
  GHQ->Editing = 1;
  GHQ->SetEndSubSpace(13);
  GHQ->Editing = 0;
  GHQ->Path.SetFromStr("12|13|");
  GHQ->SetSpecOrder(29, true, false);
  GHQ->SetSpecOrder(8, true, false);  // an ambush is not among the orders copied
  TGroup* HQ = Stack();
  Unit(HQ, dInf);
  HQ->Update(updMove);
  HQ->CopyAIOrdersFrom(*GHQ);
  EXPECT_EQ(HQ->Posture, 0);
  EXPECT_EQ(HQ->EndSubSpace, 13);
  ASSERT_GT(HQ->Path.Count(), 0);
  EXPECT_EQ(HQ->Path.GetInt(HQ->Path.Count() - 1), 13);
  EXPECT_TRUE(HQ->HasSpecOrder(29));
  EXPECT_FALSE(HQ->HasSpecOrder(8));
  // The copies are the HQ's own.
  EXPECT_EQ(HQ->Agendas.Serialize(), Agendas(HQ->UID));
  EXPECT_EQ(HQ->AINote, "spearhead");
}

// ---- the faction's stacks ------------------------------------------------------------------

TEST_F(StackOpsTest, FactionMakesAndDamagesStacks) {
  TRegion* Here = North->Regions.Fetch(12, true);
  auto Holds = [](const std::vector<TGroup*>& L, const TGroup* G) {
    return std::find(L.begin(), L.end(), G) != L.end();
  };
  // A new stack is attached to its view, and its region's common sees it at once.
  TGroup* G = North->CreateGroup(Here, -2, "Guard", 0, 2, false, 0, 1);
  ASSERT_NE(G, nullptr);
  EXPECT_TRUE(Holds(Here->RegionGroups, G));
  EXPECT_TRUE(Holds(World->RegionCmns->Get(12)->Groups, G));
  // A stack split off another: the model's settings without its orders, a name of its own,
  // bound for another region.
  G->SetSpecOrder(29, true, false);
  G->AuxText = "script";
  G->InCS = 1;  // no structure here: the split-off stack stands outside
  TGroup* Split = North->CreateSplitGroup(12, 13, 1, 2, 3, 4, G);
  ASSERT_NE(Split, nullptr);
  EXPECT_EQ(Split->StartSubSpace, 12);
  EXPECT_EQ(Split->EndSubSpace, 13);
  EXPECT_EQ(Split->Posture, G->Posture);
  EXPECT_FALSE(Split->HasAnySpecOrder());
  EXPECT_TRUE(Split->AuxText.empty());
  EXPECT_EQ(Split->InCS, 0);
  EXPECT_TRUE(Holds(Here->RegionGroups, Split));
  EXPECT_GE(North->Groups.IndexOf(Split), 0);
  // A stack of one new unit, under construction and waiting for its payment.
  TGroup* New = North->CreateUnitGroup(12, dInf, true, true);
  ASSERT_NE(New, nullptr);
  ASSERT_EQ(New->Count(), 1);
  TUnit* U = New->Get(0);
  EXPECT_TRUE(U->IsUnderConstruction());
  EXPECT_EQ(U->PaymentPending, 1);
  for (const auto& E : *U) {
    EXPECT_EQ(E->Hits, 1);
    EXPECT_EQ(E->GetCohesion(), 1);
  }
  EXPECT_EQ(New->Posture, 1);
  EXPECT_TRUE(Holds(World->RegionCmns->Get(12)->Groups, New));
  // A lone leader is never under construction.
  TGroup* Staff = North->CreateUnitGroup(12, dLdr, true, true);
  ASSERT_NE(Staff, nullptr);
  EXPECT_FALSE(Staff->Get(0)->IsUnderConstruction());
  // Damage that leaves the stack standing keeps it; damage that destroys it removes it.
  TDamageParams P;
  InitDamageParams(P);
  P.Damage = 0;
  EXPECT_FALSE(North->DamageGroup(New, P));
  EXPECT_GE(North->Groups.IndexOf(New), 0);
  P.Damage = 1000;
  P.MaxPerHit = 1000;
  EXPECT_TRUE(North->DamageGroup(New, P));
  EXPECT_LT(North->Groups.IndexOf(New), 0);
  EXPECT_FALSE(Holds(Here->RegionGroups, New));
  EXPECT_FALSE(Holds(World->RegionCmns->Get(12)->Groups, New));
}

}  // namespace
