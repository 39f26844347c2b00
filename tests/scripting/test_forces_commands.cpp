// The commands that change forces and structures, on the sample game: fixing, sub-faction
// regions, loyalty, moving a unit, attack rules, unit conversion and upgrades, obsolete
// generations, structure and actor pools, and the state of units.
#include <algorithm>

#include "core/ZuProcUtils.h"
#include "core/USettings.h"
#include "database/UArea.h"
#include "database/UFactionDef.h"
#include "database/UModel.h"
#include "database/UStrucDef.h"
#include "database/UUnitDef.h"
#include "forces/UGroup.h"
#include "forces/USubUnit.h"
#include "forces/UUnit.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "regions/UStructures.h"
#include "tests/scripting/script_fixture.h"

namespace {

using scripttest::TScriptTest;

constexpr int32_t sdFort = 1;

class ForcesCommands : public TScriptTest {
protected:
  void SetUp() override {
    TScriptTest::SetUp();
    G = &SampleGame();
    E = &EngineOf(*G);
    OldSimple = rulSimpleLoyalty;
  }
  void TearDown() override {
    rulSimpleLoyalty = OldSimple;
    TScriptTest::TearDown();
  }
  TFaction* Faction(const std::string& Tag) { return E->FindFactionByTag(Tag); }
  // The lines as the actions of an event that may always occur; the run's error count.
  int32_t Act(const std::vector<std::string>& Lines) {
    std::vector<std::string> All = {"StartEvent = Test|999|0|NULL|NULL|NULL|NULL", "Conditions", "Actions"};
    All.insert(All.end(), Lines.begin(), Lines.end());
    All.push_back("EndEvent");
    return Run(*E, All);
  }
  int32_t Cond(const std::vector<std::string>& Conds) {
    std::vector<std::string> All = {"StartEvent = Test|999|0|NULL|NULL|NULL|NULL", "Conditions"};
    All.insert(All.end(), Conds.begin(), Conds.end());
    All.push_back("Actions");
    All.push_back("EndEvent");
    return Run(*E, All);
  }
  bool Ran() const { return CountIn(*E, "Entering triggered actions for event Test") == 1; }
  // A stack of the faction with a leader and other elements.
  TGroup* StackWithLeader(TFaction& F) {
    for (int32_t I = 0; I < F.Groups.Count(); ++I) {
      TGroup* Grp = F.Groups.Get(I);
      bool Leader = false, Other = false;
      for (const auto& U : *Grp)
        for (const auto& X : *U) (X->IsLeader() ? Leader : Other) = true;
      if (Leader && Other && Grp->GetKind() == 0) return Grp;
    }
    return nullptr;
  }
  TUnit* UnitWithLeaderAndTroops(TFaction& F) {
    for (int32_t I = 0; I < F.Groups.Count(); ++I)
      for (const auto& U : *F.Groups.Get(I)) {
        bool Leader = false, Other = false;
        for (const auto& X : *U) (X->IsLeader() ? Leader : Other) = true;
        if (Leader && Other) return U.get();
      }
    return nullptr;
  }
  // A unit of ARD without a leader, and the definitions a conversion of it goes between.
  struct TConversion {
    TFaction* Faction = nullptr;
    TUnit* Unit = nullptr;
    int32_t Old = -1, New = -1;
  };
  TConversion ArdConversion() {
    TConversion C;
    C.Faction = Faction("ARD");
    C.Unit = UnitWithoutLeader(*C.Faction);
    if (C.Unit) {
      C.Old = C.Unit->UnitType;
      C.New = C.Old == 0 ? 1 : 0;
    }
    return C;
  }
  TUnit* UnitWithoutLeader(TFaction& F) {
    for (int32_t I = 0; I < F.Groups.Count(); ++I)
      for (const auto& U : *F.Groups.Get(I))
        if (!U->GetLeader() && U->Count() > 0 && F.Groups.Get(I)->GetKind() == 0) return U.get();
    return nullptr;
  }
  // Selects the unit through its stack's UID and its own.
  std::vector<std::string> SelectUnitLines(TUnit* U) {
    return {"SelectFaction = " + std::to_string(U->GetFaction()->UID),
            "SelectGroup = " + std::to_string(U->GetGroup()->UID), "SelectUnit = " + std::to_string(U->UID)};
  }
  static std::vector<std::string> Plus(std::vector<std::string> A, const std::vector<std::string>& B) {
    A.insert(A.end(), B.begin(), B.end());
    return A;
  }
  TGameSim* G = nullptr;
  TScriptEngine* E = nullptr;
  bool OldSimple = false;
};

// ---- fixing, sub-faction regions, loyalty -----------------------------------------------------

TEST_F(ForcesCommands, FixingStopsAMoveOnlyWhenTheStackIsHeld) {
  TFaction* Ard = Faction("ARD");
  ASSERT_NE(Ard, nullptr);
  TGroup* Grp = StackWithLeader(*Ard);
  ASSERT_NE(Grp, nullptr);
  ASSERT_FALSE(Grp->IsFixedOrStatic(true, 0));
  TUnit* U = Grp->Get(0);
  const std::vector<std::string> Sel = SelectUnitLines(U);
  const int32_t Target = Grp->StartSubSpace == 3 ? 10 : 3;
  struct TCase {
    std::string Line;
    bool Keeps;
  };
  for (const TCase& C : {TCase{"ChgGroupFixing = 0", true}, TCase{"SetFixing = 0", true},
                         TCase{"ChangeFixing = 0", true}, TCase{"ChgGroupFixing = 2", false},
                         TCase{"SetFixing = 1", false}}) {
    Grp->SetUnitsFixType(0);
    Grp->Editing = 1;
    Grp->SetEndSubSpace(Target);
    Grp->Editing = 0;
    EXPECT_EQ(Act(Plus(Sel, {C.Line})), 0) << C.Line;
    EXPECT_EQ(Grp->EndSubSpace == Target, C.Keeps) << C.Line;
  }
  EXPECT_EQ(U->FixType, 1);
  EXPECT_EQ(CountIn(*E, "has now this fixation value:  1"), 1);
  // No value, or no selection.
  EXPECT_EQ(Act(Plus(Sel, {"ChgGroupFixing"})), 1);
  EXPECT_EQ(Act({"ResetSelUnit", "SetFixing = 1"}), 0);
  EXPECT_EQ(CountIn(*E, "[Warning] SetFixing: No Selected Unit."), 1);
}

TEST_F(ForcesCommands, SubFactionRegionsAreListedEachTimeAndRemovedTogether) {
  TFaction* Bor = Faction("BOR");
  const int32_t Before = Bor->RegionLooks.Count();
  EXPECT_EQ(Act({"SelectFaction = BOR", "AddSubFacRgn = DRV;24", "AddSubFacRgn = DRV;24"}), 0);
  EXPECT_EQ(Bor->RegionLooks.Count(), Before + 2);
  EXPECT_EQ(Act({"SelectFaction = BOR", "RemSubFacRgn = DRV;24", "RemSubFacRgn = DRV;24"}), 0);
  EXPECT_EQ(Bor->RegionLooks.Count(), Before);
  EXPECT_EQ(CountIn(*E, "removed from SubFaction"), 2);
  // The tag is compared exactly; a missing faction is only a warning.
  EXPECT_EQ(Act({"SelectFaction = BOR", "AddSubFacRgn = drv;24", "AddSubFacRgn = 24"}), 2);
  EXPECT_EQ(Act({"AddSubFacRgn = DRV;24"}), 0);
}

TEST_F(ForcesCommands, LoyaltyChangesOfAFactionAndOfTheRegion) {
  rulSimpleLoyalty = true;
  TRegionCmn* A = G->RegionCmns->Get(30);
  TRegionCmn* B = G->RegionCmns->Get(29);
  A->SetLoyalty(80);
  B->SetLoyalty(-1);
  EXPECT_EQ(Act({"SelectFaction = CAL", "SelectRegion = 30", "ChangeLoyalty = 150", "SelectRegion = 29",
                 "ChangeLoyalty = 150"}),
            0);
  EXPECT_EQ(A->GetLoyalty(), 100);
  EXPECT_EQ(B->GetLoyalty(), -1);
  EXPECT_EQ(CountIn(*E, "ChangeLoyalty, one region:"), 2);
  rulSimpleLoyalty = false;
  EXPECT_EQ(Act({"SelectRegion = 30", "ChangeLoyalty = -50"}), 0);
  EXPECT_EQ(A->GetLoyalty(), 100);
  EXPECT_EQ(CountIn(*E, "[WARNING] ChangeLoyalty Only works with SimpleLoyalty for now"), 1);

  // The area form walks the area in its order and leaves the selection on its last region.
  const TArea* Area3 = Areas->Get(3);
  ASSERT_GT(Area3->GetRegionCount(), 1);
  EXPECT_EQ(Act({"SelectFaction = CAL", "ChangeLoyaltyFac = 3;10"}), 0);
  ASSERT_NE(E->RegionSel(), nullptr);
  EXPECT_EQ(E->RegionSel()->UID, Area3->GetInt(Area3->GetRegionCount() - 1));
  EXPECT_EQ(CountIn(*E, "ChangeLoyaltyFac, OnArea:"), Area3->GetRegionCount());
  // Three parameters and no faction: each fault counted, nothing changed.
  E->FactionSel = nullptr;
  E->SetRegionSel(nullptr);
  EXPECT_EQ(Act({"ChangeLoyaltyFac = 1;2;3"}), 3);
  EXPECT_EQ(Act({"SelectFaction = CAL", "ChangeLoyaltyFac = 999;10"}), 1);
}

TEST_F(ForcesCommands, LoyaltyCoefficientsOnlyForGrandAreas) {
  int32_t Grand = -1, Mid = -1;
  for (int32_t I = 0; I < Areas->Count(); ++I) {
    if (Areas->Get(I)->Hierarchy == 1 && Grand == -1) Grand = I;
    if (Areas->Get(I)->Hierarchy != 1 && Mid == -1) Mid = I;
  }
  ASSERT_NE(Grand, -1);
  ASSERT_NE(Mid, -1);
  TFaction* Cal = Faction("CAL");
  const std::string G1 = "AddLoyFacCoeff = " + std::to_string(Grand);
  EXPECT_EQ(Act({"SelectFaction = CAL", G1 + ";60", G1 + ";75"}), 0);
  EXPECT_EQ(Cal->GetLoyaltyPercentOfGroup(Grand), 75);
  int32_t Entries = 0;
  for (int32_t I = 0; I < Cal->LoyaltyPercents.Count(); ++I) Entries += Cal->LoyaltyPercents.Keys.GetInt(I) == Grand;
  EXPECT_EQ(Entries, 1);
  for (const std::string& Area : {std::to_string(Mid), std::string("-1"), std::string("1000000000")})
    EXPECT_EQ(Act({"SelectFaction = CAL", "AddLoyFacCoeff = " + Area + ";50"}), 1) << Area;
}

// ---- MoveUnit and the attack rules ------------------------------------------------------------

TEST_F(ForcesCommands, MoveUnitPutsTheUnitInANewStackNamedAfterIt) {
  TFaction* Ard = Faction("ARD");
  TGroup* Old = StackWithLeader(*Ard);
  ASSERT_NE(Old, nullptr);
  const int32_t Units = Old->Count();
  ASSERT_GT(Units, 1);
  TUnit* U = Old->Get(Units - 1);
  const std::string Name = U->GetName();
  const int32_t Stacks = Ard->Groups.Count();
  EXPECT_EQ(Act(Plus(SelectUnitLines(U), {"MoveUnit = 45"})), 0) << ReportFile();
  ASSERT_NE(U->GetGroup(), Old);
  EXPECT_EQ(U->GetGroup()->StartSubSpace, 45);
  EXPECT_EQ(U->GetGroup()->GetName(), Name);
  EXPECT_EQ(Old->Count(), Units - 1);
  EXPECT_EQ(Ard->Groups.Count(), Stacks + 1);
  EXPECT_EQ(E->RegionSel()->UID, 45);
  EXPECT_EQ(CountIn(*E, "MoveUnit: " + Name + " is now in region"), 1);
  // Already there: no line.
  EXPECT_EQ(Act(Plus(SelectUnitLines(U), {"MoveUnit = 45"})), 0);
  EXPECT_EQ(CountIn(*E, "is now in region"), 0);
  // No faction selected: the unit's own is taken.
  {
    TScriptEngine::TRunScope Scope;
    E->FactionSel = nullptr;
    E->SetUnitSel(U);
    TStringList P;
    P.Add("46");
    EXPECT_EQ(E->MoveUnit(P), 0);
    EXPECT_EQ(E->FactionSel, Ard);
    EXPECT_EQ(U->GetGroup()->StartSubSpace, 46);
  }
  // No parameter, too many, or a region no map holds: error lines, nothing moves.
  for (const char* L : {"MoveUnit", "MoveUnit = 1;2;3", "MoveUnit = 100000", "MoveUnit = -5"})
    EXPECT_EQ(Act(Plus(SelectUnitLines(U), {L})), 1) << L;
  EXPECT_EQ(U->GetGroup()->StartSubSpace, 46);
}

TEST_F(ForcesCommands, MoveUnitNotEnemyAvoidsABesiegedRegion) {
  // Ostmere's fort is under siege: a Borvian unit sent there goes to a linked land region
  // that is not besieged.
  TFaction* Bor = Faction("BOR");
  TRegion* Ostmere = Bor->Regions.Fetch(25, true);
  ASSERT_TRUE(Ostmere->IsBesieged(true)) << "the sample's siege";
  TUnit* U = UnitWithoutLeader(*Bor);
  ASSERT_NE(U, nullptr);
  EXPECT_EQ(Act(Plus(SelectUnitLines(U), {"MoveUnit = 25;NotEnemy"})), 0);
  EXPECT_EQ(CountIn(*E, "is enemy controlled"), 1);
  ASSERT_NE(E->RegionSel(), nullptr);
  EXPECT_NE(U->GetGroup()->StartSubSpace, 25);
  EXPECT_EQ(U->GetGroup()->StartSubSpace, E->RegionSel()->UID);
}

TEST_F(ForcesCommands, AnAttackRuleSurvivesTheSaveAndReArmsItsEvent) {
  EXPECT_EQ(Act({"SelectFaction = BOR", "OnAttack = 2;DeclareWar"}), 0);
  E->FactionSel = nullptr;
  EXPECT_EQ(Act({"OnAttack = 2;DeclareWar"}), 1);
  EXPECT_EQ(Act({"SelectFaction = BOR", "OnAttack = 2"}), 1);
  ASSERT_TRUE(gamefiletest::ReadGame(*G, gamefiletest::Text(*G)));
  TFaction* Bor = Faction("BOR");
  ASSERT_GE(Bor->AttackRules.Count(), 2);
  EXPECT_EQ(Bor->AttackRules[Bor->AttackRules.Count() - 2], "2");
  EXPECT_EQ(Bor->AttackRules[Bor->AttackRules.Count() - 1], "DeclareWar");
  G->Host.Resolving = true;
  Bor->TriggerRulesOnAttack(25);
  TEventState* S = G->EventStates->FindByName("DeclareWar");
  ASSERT_NE(S, nullptr);
  EXPECT_EQ(S->MaxOccurs, 1);
  Bor->TriggerRulesOnAttack(25);
  EXPECT_EQ(S->MaxOccurs, 2);
  S->Occurences = 5;  // run more often than allowed: no further rise
  Bor->TriggerRulesOnAttack(25);
  EXPECT_EQ(S->MaxOccurs, 2);
  G->Host.Resolving = false;
}

// ---- conversion, upgrades, generations ----------------------------------------------------------

TEST_F(ForcesCommands, ChangeUnitTypeOnTheMapAndInTheForcePool) {
  const auto [Ard, U, Old, New] = ArdConversion();
  ASSERT_NE(U, nullptr);
  int32_t OfOld = 0;
  for (int32_t I = 0; I < Ard->Groups.Count(); ++I)
    for (const auto& X : *Ard->Groups.Get(I)) OfOld += X->UnitType == Old;
  const std::string Pair = "ChangeUnitType = " + std::to_string(Old) + ";" + std::to_string(New);
  // Neither word: the line's fault, the ratio set all the same, no unit converted.
  EXPECT_EQ(Act({"SelectFaction = ARD", Pair}), 1);
  EXPECT_EQ(CountIn(*E, "=> ChangeUnitType command, Must be either InFp or OnMap, or both."), 1);
  EXPECT_EQ(Ard->AIBuildList.GetValue(New), 100);
  EXPECT_EQ(U->UnitType, Old);
  // The force pool moves whole, and the ratio is copied.
  Ard->UnitPools.SetValue(Old, 7, false, true);
  const int32_t NewPool = Ard->UnitPools.GetValue(New);
  Ard->AIBuildList.SetValue(Old, 40, false, true);
  EXPECT_EQ(Act({"SelectFaction = ARD", Pair + ";InFP;CopyPR"}), 0);
  EXPECT_EQ(Ard->UnitPools.IndexOfKey(Old), -1);
  EXPECT_EQ(Ard->UnitPools.GetValue(New), NewPool + 7);
  EXPECT_EQ(Ard->AIBuildList.GetValue(New), 40);
  EXPECT_EQ(U->UnitType, Old);
  // On the map: every unit of the definition, one line each; a name of the definition follows.
  U->SetName(ListUnitDefs->Get(Old)->Name);
  EXPECT_EQ(Act({"SelectFaction = ARD", Pair + ";OnMap"}), 0);
  EXPECT_EQ(U->UnitType, New);
  EXPECT_EQ(U->GetBaseName(), ListUnitDefs->Get(New)->Name);
  EXPECT_EQ(CountIn(*E, "converted to type"), OfOld);
  // A scope naming an area of no region of the faction converts nothing.
  EXPECT_EQ(Act({"SelectFaction = ARD", "ChangeUnitType = " + std::to_string(New) + ";" + std::to_string(Old) +
                                            ";OnMap;AREA 3"}),
            0);
  EXPECT_EQ(U->UnitType, New);
  // Out of range definitions end the command.
  for (const char* L : {"ChangeUnitType = -1;0;OnMap", "ChangeUnitType = 0;1000000000;OnMap",
                               "ChangeUnitType = x;0;OnMap", "ChangeUnitType = 0"})
    EXPECT_EQ(Act({"SelectFaction = ARD", L}), 1) << L;
}

// The conversion on the map under every step budget that ends it somewhere in its walk: the
// units converted and the steps left are those of a walk that spends a step on each view and
// each stack's unit count before converting its units, view after view in the list's order.
TEST_F(ForcesCommands, ChangeUnitTypeOnTheMapStopsWhereAStepByStepWalkStops) {
  const auto [Ard, First, Old, New] = ArdConversion();
  ASSERT_NE(First, nullptr);
  TStringList Forth;
  for (const std::string& P : {std::to_string(Old), std::to_string(New), std::string("OnMap")}) Forth.Add(P);
  // The plain walk: the units it converts within Budget steps, and the steps it leaves. (Named
  // copies of the bindings: not every compiler lets a lambda capture a structured binding.)
  auto Plain = [&, Ard = Ard, Old = Old](int64_t Budget, std::vector<const TUnit*>& Converted) {
    int64_t Left = Budget;
    for (const auto& V : Ard->Regions) {
      if (Left < 1) return int64_t{0};
      --Left;
      for (TGroup* G : V->RegionGroups) {
        if (G->Count() > Left) {
          Left = 0;
          break;
        }
        Left -= G->Count();
        for (const auto& U : *G)
          if (U->UnitType == Old) Converted.push_back(U.get());
      }
    }
    return Left;
  };
  std::vector<const TUnit*> All;
  const int64_t Total = 1000000 - Plain(1000000, All);
  ASSERT_GT(All.size(), 0u);
  std::vector<std::string> Names;
  for (const TUnit* U : All) Names.push_back(U->GetBaseName());
  int32_t Partial = 0;
  for (int64_t Budget = 0; Budget <= Total + 1; ++Budget) {
    std::vector<const TUnit*> Expected;
    const int64_t ExpectedLeft = Plain(Budget, Expected);
    // A run leaves the next steps' budget as the setting has it.
    ScriptStepBudget = Budget;
    Run(*E, {});
    E->FactionSel = Ard;
    E->ChangeUnitType(Forth);
    EXPECT_EQ(E->StepsLeft(), ExpectedLeft) << Budget;
    std::vector<const TUnit*> Converted;
    for (int32_t I = 0; I < Ard->Groups.Count(); ++I)
      for (const auto& U : *Ard->Groups.Get(I))
        if (U->UnitType == New && std::find(All.begin(), All.end(), U.get()) != All.end()) Converted.push_back(U.get());
    std::sort(Converted.begin(), Converted.end());
    std::sort(Expected.begin(), Expected.end());
    EXPECT_EQ(Converted, Expected) << Budget;
    Partial += !Expected.empty() && Expected.size() < All.size();
    // Back as they were, names included.
    for (size_t I = 0; I < All.size(); ++I) {
      TUnit* U = const_cast<TUnit*>(All[I]);
      U->UnitType = Old;
      U->SetName(Names[I]);
    }
  }
  // The budgets did stop the walk between the first and the last conversion.
  if (All.size() > 1) {
    EXPECT_GT(Partial, 0);
  }
}

TEST_F(ForcesCommands, UpgradeUnitForcedToAModel) {
  TUnit* U = UnitWithoutLeader(*Faction("ARD"));
  ASSERT_NE(U, nullptr);
  const int32_t Last = Models->Count() - 1;
  EXPECT_EQ(Act(Plus(SelectUnitLines(U), {"UpgradeUnit = IsTechUpg;ForceTo " + std::to_string(Last)})), 0);
  for (const auto& X : *U) EXPECT_EQ(X->ModelUID, Last);
  EXPECT_EQ(CountIn(*E, "Unit upgraded"), 1);
  // A model no list holds is refused and every element keeps its model.
  EXPECT_EQ(Act(Plus(SelectUnitLines(U), {"UpgradeUnit = IsTechUpg;ForceTo 1000000000"})), 1);
  EXPECT_EQ(Act(Plus(SelectUnitLines(U), {"UpgradeUnit = IsTechUpg;ForceTo"})), 0 + 0);
  for (const auto& X : *U) EXPECT_EQ(X->ModelUID, 0);
}

TEST_F(ForcesCommands, ObsoleteGenerationsAreAddedOnceAndTested) {
  TFaction* Bor = Faction("BOR");
  EXPECT_EQ(Act({"SelectFaction = BOR", "ObsoleteModelGen = WW1;WW2;WW1", "ObsoleteStrucGen = Keep"}), 0);
  EXPECT_TRUE(Bor->IsObsoleteModelGen("WW1"));
  EXPECT_TRUE(Bor->IsObsoleteModelGen("WW2"));
  EXPECT_TRUE(Bor->IsObsoleteStrucGen("Keep"));
  EXPECT_FALSE(Bor->IsObsoleteModelGen("Keep"));
  struct TCase {
    std::string Cond;
    bool Holds;
  };
  for (const TCase& C : {TCase{"IsObsoleteModelGen = WW1", true}, TCase{"IsObsoleteModelGen = WW1;NOT", false},
                         TCase{"IsObsoleteModelGen = WW3;NOT", true}, TCase{"IsObsoleteModelGen = WW3", false},
                         TCase{"IsObsoleteStrucGen = Keep", true}}) {
    EXPECT_EQ(Cond({"SelectFaction = BOR", C.Cond}), 0) << C.Cond;
    EXPECT_EQ(Ran(), C.Holds) << C.Cond;
  }
  EXPECT_EQ(Cond({"SelectFaction = BOR", "IsObsoleteModelGen = A;B;C"}), 1);
  // A tag of a megabyte is stored once and costs no more than its length.
  const std::string Big(1 << 20, 'G');
  EXPECT_EQ(Act({"SelectFaction = BOR", "ObsoleteModelGen = " + Big, "ObsoleteModelGen = " + Big}), 0);
  EXPECT_TRUE(Bor->IsObsoleteModelGen(Big));
}

// ---- structures and actor pools -----------------------------------------------------------------

TEST_F(ForcesCommands, StructurePoolsLevelsAndRemovals) {
  TFaction* Cal = Faction("CAL");
  EXPECT_EQ(Act({"SelectFaction = CAL", "ChangeStrucPool = 1;3"}), 0);
  EXPECT_EQ(Cal->GetStrucPoolEntry(1), 3);
  EXPECT_EQ(Act({"SelectFaction = CAL", "ChangeStrucPool = 1;-5"}), 0);
  EXPECT_EQ(Cal->StructurePool.IndexOfKey(1), -1);
  EXPECT_EQ(Act({"SelectFaction = CAL", "ChangeStrucPool = 1;1000000000", "ChangeStrucPool = 1;2000000000"}), 0);
  EXPECT_EQ(Cal->GetStrucPoolEntry(1), MaxInt);

  TStructure* Fort = G->RegionCmns->Get(30)->Structures->GetFort();
  ASSERT_NE(Fort, nullptr);
  const int32_t Max = Fort->GetStrucDef()->MaxLevel;
  struct TCase {
    std::string Change;
    int32_t Errors, Level;
  };
  Fort->Level = 1;
  for (const TCase& C : {TCase{"2", 0, std::min(3, Max)}, TCase{"-99", 0, 1}, TCase{"-100", 1, 1},
                         TCase{"1000000000", 0, Max}, TCase{"-1000000000", 1, Max}, TCase{"x", 1, Max}}) {
    EXPECT_EQ(Act({"SelectFaction = CAL", "SelectRegion = 30", "ChangeStrucLevel = ByDefUID 1;" + C.Change}),
              C.Errors)
        << C.Change;
    EXPECT_EQ(Fort->Level, C.Level) << C.Change;
  }
  EXPECT_EQ(Act({"SelectFaction = CAL", "SelectRegion = 30", "ChangeStrucLevel = Fort;1"}), 1);

  // " ALL" is not ALL: of two matching forts, Calmaria's and one Ardenia builds beside it,
  // one is drawn and removed.
  {
    TFaction* Ard = Faction("ARD");
    TRegion* View = Ard->Regions.Fetch(30, true);
    TStructureStruc R;
    UStructures::MakeStructureStruc(sdFort, Ard->UID, R);
    auto S = std::make_unique<TStructure>(View->RegionStructures.get(), R, false);
    ASSERT_TRUE(View->RegionStructures->AddStruc(S, true));
    G->CalcRegionCommons(16);
  }
  const int32_t Before = G->RegionCmns->Get(30)->Structures->Count();
  EXPECT_EQ(Act({"SelectFaction = CAL", "SelectRegion = 30", "RemoveStructure = ByDefUID 1; ALL;ANYFAC"}), 0);
  EXPECT_EQ(G->RegionCmns->Get(30)->Structures->Count(), Before - 1);
  EXPECT_NE(G->RegionCmns->Get(30)->Structures->GetFort(), nullptr);
  EXPECT_EQ(CountIn(*E, "will be removed"), 1);
  // Without ANYFAC only the selected faction's structures go: Drevnia has none here.
  EXPECT_EQ(Act({"SelectFaction = DRV", "SelectRegion = 30", "RemoveStructure = ByDefUID 1;ALL;x"}), 0);
  EXPECT_EQ(G->RegionCmns->Get(30)->Structures->Count(), Before - 1);
  EXPECT_EQ(Act({"SelectRegion = 30", "RemoveStructure = ByAttrib zzz;ALL;ANYFAC"}), 0);
  EXPECT_EQ(CountIn(*E, "will be removed"), 0);
  EXPECT_EQ(Act({"SelectFaction = CAL", "SelectRegion = 30", "RemoveStructure = ALL;ALL;ANYFAC"}), 1);
  // Everything that is left goes, the selection following the owners.
  EXPECT_EQ(Act({"SelectRegion = 30", "RemoveStructure = ByDefUID 2;ALL;ANYFAC",
                 "RemoveStructure = ByDefUID 0;ALL;ANYFAC", "RemoveStructure = ByDefUID 1;ALL;ANYFAC",
                 "RemoveStructure = ByDefUID 3;ALL;ANYFAC"}),
            0);
  EXPECT_EQ(G->RegionCmns->Get(30)->Structures->Count(), 0);
}

TEST_F(ForcesCommands, ActorPoolEntriesAreWrittenAndDeleted) {
  TFaction* Drv = Faction("DRV");
  const auto CountOf = [&](int32_t A) {
    int32_t N = 0;
    for (int32_t I = 0; I < Drv->ActorPools.Count(); ++I) N += Drv->ActorPools.Keys.GetInt(I) == A;
    return N;
  };
  EXPECT_EQ(Act({"SelectFaction = DRV", "ChangeActorPool = 5001;MaxUse;3;Money;25;Title;Levy;Bogus;1"}), 0);
  EXPECT_EQ(CountOf(5001), 1);
  TActorPoolRec R;
  Drv->GetActorPool(5001, "NULL", R);
  EXPECT_EQ(R.MaxUse, 3);
  EXPECT_EQ(R.Cost[0], 25);
  EXPECT_EQ(R.Title, "Levy");
  EXPECT_EQ(Act({"SelectFaction = DRV", "ChangeActorPool = 5001"}), 0);
  EXPECT_EQ(CountOf(5001), 0);
  EXPECT_EQ(CountIn(*E, "has been deleted"), 1);
  for (const char* L : {"ChangeActorPool = 4999", "ChangeActorPool = 10000", "ChangeActorPool = 5001;MaxUse",
                               "ChangeActorPool = -1000000000"})
    EXPECT_EQ(Act({"SelectFaction = DRV", L}), 1) << L;
}

// ---- unit state ---------------------------------------------------------------------------------

TEST_F(ForcesCommands, HealthCohesionAndExperienceOfTheQualifyingElements) {
  // A stack with a leader and a troop element; the troop's model gains experience (the
  // sample's models have no progress rate).
  TGroup* Grp = nullptr;
  TSubUnit *Leader = nullptr, *Troop = nullptr;
  TUnit* TroopUnit = nullptr;
  for (const auto& F : *G->Factions)
    for (int32_t I = 0; !Grp && I < F->Groups.Count(); ++I) {
      Leader = Troop = nullptr;
      for (const auto& U : *F->Groups.Get(I))
        for (const auto& X : *U) {
          if (X->IsLeader()) Leader = X.get();
          else if (!Troop) Troop = X.get(), TroopUnit = U.get();
        }
      if (Leader && Troop && F->Groups.Get(I)->GetKind() == 0) Grp = F->Groups.Get(I);
    }
  ASSERT_NE(Grp, nullptr);
  Troop->GetModel()->ProgRate = 10;
  ASSERT_NE(Troop->GetExpToNextLevel(), 10000);
  const std::vector<std::string> SelG = {"SelectFaction = " + std::to_string(Grp->GetFaction()->UID),
                                         "SelectGroup = " + std::to_string(Grp->UID)};
  const auto SelU = SelectUnitLines(TroopUnit);
  // The experience form raises one level a pass.
  const int32_t Level = Troop->GetExpLevel();
  EXPECT_EQ(Act(Plus(SelU, {"AddXpToUnit = 2"})), 0);
  EXPECT_EQ(Troop->GetExpLevel(), Level + 2);
  const int32_t LeaderHits = Leader->Hits;
  EXPECT_EQ(Act(Plus(SelG, {"ChgGroupHealth = -100"})), 0);
  EXPECT_EQ(Troop->Hits, 1);
  EXPECT_EQ(Leader->Hits, LeaderHits);
  Troop->SetHits(Troop->MaxHits() / 2);
  EXPECT_EQ(Act(Plus(SelU, {"ChgUnitHealth = 50"})), 0);
  EXPECT_EQ(Troop->Hits, Troop->MaxHits());
  for (const char* P : {"1000000000", "-1000000000", "-2147483648"}) {
    EXPECT_EQ(Act(Plus(SelG, {std::string("ChgGroupHealth = ") + P, std::string("ChgGroupCoh = ") + P,
                              std::string("AddXpToGroup = ") + P})),
              0)
        << P;
    EXPECT_GE(Troop->Hits, 1);
    EXPECT_LE(Troop->Hits, Troop->MaxHits());
  }
  // Only the leaders; both words in one parameter mean the same; three parameters are a fault.
  Troop->SetHits(Troop->MaxHits());
  EXPECT_EQ(Act(Plus(SelG, {"ChgGroupHealth = -100;OnlyToLeaders"})), 0);
  EXPECT_EQ(Troop->Hits, Troop->MaxHits());
  EXPECT_EQ(Leader->Hits, 1);
  EXPECT_EQ(Act(Plus(SelG, {"ChgGroupHealth = 10;EvenToLeaders;OnlyToLeaders"})), 1);
  EXPECT_EQ(Act(Plus(SelG, {"ChgGroupHealth = -50;EvenToLeaders OnlyToLeaders"})), 0);
  EXPECT_EQ(Troop->Hits, Troop->MaxHits());
  EXPECT_EQ(CountIn(*E, "ChgGroupHealth:"), 1);

  // After a billion passes the element stands at its top level, and stays there.
  const int32_t Top = Troop->GetExpLevel();
  EXPECT_EQ(Troop->GetExpToNextLevel(), 10000);
  EXPECT_EQ(Act(Plus(SelU, {"AddXpToUnit = 1"})), 0);
  EXPECT_EQ(Troop->GetExpLevel(), Top);
  E->SetGroupSel(nullptr);
  E->SetUnitSel(nullptr);
  EXPECT_EQ(Act({"ChgGroupHealth = 10", "ChgUnitCoh = 5", "AddXpToUnit = 1"}), 0);
  EXPECT_EQ(CountIn(*E, "[WARNING] ChgGroupHealth: No group selected"), 1);
}

TEST_F(ForcesCommands, BuildPromotionAndActivationFlags) {
  TFaction* Ard = Faction("ARD");
  TUnit* U = UnitWithoutLeader(*Ard);
  ASSERT_NE(U, nullptr);
  const auto Sel = SelectUnitLines(U);
  struct TCase {
    std::string Value;
    int32_t Mark;
  };
  for (const TCase& C : {TCase{"1", 1}, TCase{"0", 0}, TCase{"1", 1}, TCase{"true", 0}, TCase{"1", 1}, TCase{"01", 0}}) {
    EXPECT_EQ(Act(Plus(Sel, {"SetBuildFlag = " + C.Value})), 0) << C.Value;
    for (const auto& X : *U) EXPECT_EQ(X->UnderConstruction, C.Mark) << C.Value;
  }
  EXPECT_EQ(Act(Plus(Sel, {"SetPromFlag = 1"})), 0);
  EXPECT_EQ(CountIn(*E, "No leader in selected unit."), 1);

  TUnit* Led = nullptr;
  for (const auto& Grp : Ard->Groups)
    for (const auto& X : *Grp)
      if (X->GetLeader() && !Led) Led = X.get();
  ASSERT_NE(Led, nullptr);
  const auto SelL = SelectUnitLines(Led);
  EXPECT_EQ(Act(Plus(SelL, {"SetPromFlag = 2"})), 0);
  EXPECT_EQ(Led->GetLeader()->PromoteFlag, 2);
  EXPECT_EQ(CountIn(*E, "has the promote flag set to False"), 1);
  EXPECT_EQ(Act(Plus(SelL, {"SetPromFlag = 1;2"})), 1);

  // The activation of the element's unit; "reroll" in lower case is no integer.
  const std::string SelLeader = "SelUnqSubUnit = " + Led->GetLeader()->GetName();
  Led->Active = 1;
  EXPECT_EQ(Act({SelLeader, "SetLeaderActivity = reroll"}), 0) << ReportFile();
  EXPECT_EQ(Led->Active, 0);
  EXPECT_EQ(E->UnitSel(), Led);
  EXPECT_EQ(E->FactionSel, Ard);
  EXPECT_EQ(Act({SelLeader, "SetLeaderActivity = 1", "SetLeaderActivity = REROLL"}), 0);
  EXPECT_EQ(Led->Active, 1);
  EXPECT_EQ(Act({"SetLeaderActivity = 1;2"}), 1);
}

}  // namespace
