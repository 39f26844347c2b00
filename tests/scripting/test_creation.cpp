// Creation blocks on the sample game: opening and filling a block, the UIDs reserved for the
// objects to come, Apply of stacks, units, elements and structures, and the subcommands that
// may follow a unit.
#include <set>

#include "core/ULocalize.h"
#include "core/USettings.h"
#include "database/URegionDefs.h"
#include "forces/UGroup.h"
#include "forces/USubUnit.h"
#include "forces/UUnit.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "regions/UStructures.h"
#include "tests/scripting/script_fixture.h"

namespace {

using scripttest::TScriptTest;

constexpr int32_t DrevnianHome = 14;
constexpr int32_t LevyDef = 40;      // seven elements: five of model 32, two of model 15
constexpr int32_t LevyModel = 32;    // a land model
constexpr int32_t KovelModel = 7;    // a land leader
constexpr int32_t FortDef = 1;
constexpr int32_t HarbourDef = 0;

class Creation : public TScriptTest {
protected:
  void SetUp() override {
    TScriptTest::SetUp();
    G = &SampleGame();
    E = &EngineOf(*G);
  }
  // The lines as the actions of an event that may always occur; the run's error count.
  int32_t Act(const std::vector<std::string>& Lines) {
    std::vector<std::string> All = {"StartEvent = Test|999|0|NULL|NULL|NULL|NULL", "Conditions", "Actions"};
    All.insert(All.end(), Lines.begin(), Lines.end());
    All.push_back("EndEvent");
    return Run(*E, All);
  }
  // Drevnia selected in its home, as a creation needs.
  std::vector<std::string> AtHome(std::vector<std::string> Lines) {
    Lines.insert(Lines.begin(), {"SelectFaction = DRV", "SelectRegion = " + std::to_string(DrevnianHome)});
    return Lines;
  }
  // Every game UID of stacks, units, elements and structures; false when two share one.
  bool UIDsAreUnique() const {
    std::set<int32_t> Seen;
    bool Unique = true;
    auto See = [&](int32_t UID) { Unique = Seen.insert(UID).second && Unique; };
    for (int32_t F = 0; F < G->Factions->Count(); ++F) {
      TFaction* Fac = G->Factions->Get(F);
      for (int32_t I = 0; I < Fac->Groups.Count(); ++I) {
        TGroup* Grp = Fac->Groups.Get(I);
        See(Grp->UID);
        for (const auto& U : *Grp) {
          See(U->UID);
          for (const auto& X : *U) See(X->UID);
        }
      }
      for (int32_t R = 0; R < Fac->Regions.Count(); ++R)
        if (TRegion* V = Fac->Regions.Get(R); V && V->RegionStructures)
          for (TStructure* S : *V->RegionStructures) See(S->UID);
    }
    return Unique;
  }
  TFaction* Drv() const { return E->FindFactionByTag("DRV"); }
  TGroup* LastGroup(TFaction& F) const { return F.Groups.Get(F.Groups.Count() - 1); }
  TGameSim* G = nullptr;
  TScriptEngine* E = nullptr;
};

// ---- opening blocks and their parameters ----------------------------------------------------

TEST_F(Creation, ReservedUIDsGoToTheCreationsInTheirOrder) {
  TFaction* F = Drv();
  const int32_t Groups = F->Groups.Count();
  // A second opening drops the first block but keeps its reservation; the group takes A's UID.
  EXPECT_EQ(Act(AtHome({"CreateGroup = A", "CreateGroup = B", "Apply"})), 0);
  EXPECT_EQ(CountIn(*E, "=> CreateObject, was working on a {Group} switching to another object"), 1);
  ASSERT_EQ(F->Groups.Count(), Groups + 1);
  const int32_t A = E->GetBindValue("A"), B = E->GetBindValue("B");
  EXPECT_EQ(LastGroup(*F)->UID, A);
  ASSERT_EQ(E->PendingBinds.Count(), 1);
  // A population block creates nothing and its UID waits behind B's.
  EXPECT_EQ(Act({"CreatePop = X", "Apply"}), 0);
  EXPECT_EQ(F->Groups.Count(), Groups + 1);
  ASSERT_EQ(E->PendingBinds.Count(), 2);
  EXPECT_EQ(Act(AtHome({"CreateGroup", "Apply", "CreateGroup", "Apply"})), 0);
  EXPECT_EQ(F->Groups.Get(Groups + 1)->UID, B);
  EXPECT_EQ(F->Groups.Get(Groups + 2)->UID, E->GetBindValue("X"));
  EXPECT_EQ(E->PendingBinds.Count(), 0);
  EXPECT_NE(A, B);
  EXPECT_TRUE(UIDsAreUnique());
}

TEST_F(Creation, ANameReservedAgainNeverHandsOutAUsedUID) {
  TFaction* F = Drv();
  const std::vector<std::string> Lines = AtHome({"CreateGroup = G", "Apply"});
  ASSERT_EQ(Act(Lines), 0);
  const int32_t First = LastGroup(*F)->UID;
  ASSERT_EQ(Act(Lines), 0);
  const int32_t Second = LastGroup(*F)->UID;
  EXPECT_NE(First, Second);
  // The name now stands for the newest object made under it.
  EXPECT_EQ(E->GetBindValue("G"), Second);
  EXPECT_TRUE(UIDsAreUnique());
  // A saved and read game keeps them apart too.
  TStringList Lines2;
  ASSERT_TRUE(G->Serialize(Lines2, nullptr));
  ASSERT_TRUE(G->UnSerialize(Lines2));
  E = &EngineOf(*G);
  EXPECT_TRUE(UIDsAreUnique());
}

TEST_F(Creation, BlockParameters) {
  struct TCase {
    std::vector<std::string> Lines;
    int32_t Errors;
    int32_t Count;  // BlockCount afterwards
  };
  const TCase Cases[] = {
      {{"CreateSubUnit = 3"}, 0, 3},
      {{"CreateSubUnit = many"}, 0, 1},
      {{"CreateSubUnit"}, 0, -1},
      {{"NumCreate = 2;3"}, 1, -1},
      {{"NumCreate = -1"}, 0, -1},
      {{"NumCreate = 1000000000"}, 0, 1000000000},
  };
  for (const TCase& C : Cases) {
    EXPECT_EQ(Act(C.Lines), C.Errors) << C.Lines[0];
    EXPECT_EQ(E->BlockCount, C.Count) << C.Lines[0];
  }
  // SetType: a structure's name in a structure block only; a number in any block.
  EXPECT_EQ(Act({"CreateStruc", "SetType = fort"}), 0);
  EXPECT_EQ(E->BlockType, FortDef);
  EXPECT_EQ(Act({"CreateUnit", "SetType = fort"}), 1);
  EXPECT_EQ(CountIn(*E, "must have his identifier specified as a numeric"), 1);
  EXPECT_EQ(Act({"CreateStruc", "SetType = Castle"}), 1);
  EXPECT_EQ(CountIn(*E, "=> SetType command, unable to convert the string Castle into a valid structure identifier"), 1);
  EXPECT_EQ(Act({"CreatePop", "SetType = 12"}), 0);
  EXPECT_EQ(E->BlockType, 12);
  // Names, flags and counts.
  EXPECT_EQ(Act({"ShortName = A;B", "Text = Two words", "SUFlavorName = A|B;C", "InCS = 01", "SetHealth = x"}), 1);
  EXPECT_EQ(CountIn(*E, "=> SetName command, erroneous number of params 2"), 1);
  EXPECT_EQ(E->BlockName, "Two words");
  EXPECT_EQ(E->BlockSUFlavorNames, "A|B|C|");
  EXPECT_FALSE(E->BlockInCS);
  EXPECT_EQ(E->BlockHealth, 0);
  // A level given before a stack's creation is gone once the stack is made.
  EXPECT_EQ(Act(AtHome({"SetLevel = 3", "CreateGroup", "Apply"})), 0);
  EXPECT_EQ(E->BlockLevel, 0);
}

// ---- Apply of stacks, units and elements ----------------------------------------------------

TEST_F(Creation, ApplyMakesStacksAndTemplateUnits) {
  TFaction* F = Drv();
  EXPECT_EQ(Act({"Apply"}), 1);
  EXPECT_EQ(CountIn(*E, "=> Apply command, but nothing to do"), 1);
  // A kind word not understood makes a land stack; two stacks without Posture get 0, then 1.
  EXPECT_EQ(Act(AtHome({"SetKind = Foo", "CreateGroup", "Apply", "CreateGroup", "Apply"})), 1);
  TGroup* First = F->Groups.Get(F->Groups.Count() - 2);
  TGroup* Second = LastGroup(*F);
  EXPECT_EQ(E->BlockKind, 0);
  EXPECT_EQ(First->Posture, 0);
  EXPECT_EQ(Second->Posture, 1);
  EXPECT_TRUE(Second->ScriptCreated);
  // NumCreate 2 makes the definition's first two elements, named by the first two names;
  // the next unit, without NumCreate, is whole.
  EXPECT_EQ(Act(AtHome({"CreateGroup = LEVY", "Apply", "CreateUnit = U1", "SetType = 40", "NumCreate = 2",
                        "SUFlavorName = Alpha|Beta|Gamma", "Apply", "CreateUnit", "SetType = 40", "Apply"})),
            0);
  TGroup* Levy = F->GetGroupByUID(E->GetBindValue("LEVY"), true);
  ASSERT_NE(Levy, nullptr);
  ASSERT_EQ(Levy->Count(), 2);
  TUnit* U1 = Levy->GetUnitByUID(E->GetBindValue("U1"), true);
  ASSERT_NE(U1, nullptr);
  ASSERT_EQ(U1->Count(), 2);
  EXPECT_EQ(U1->Get(0)->ModelUID, LevyModel);
  EXPECT_EQ(U1->Get(0)->Name, "Alpha");
  EXPECT_EQ(U1->Get(1)->Name, "Beta");
  ASSERT_NE(E->UnitSel(), nullptr);
  EXPECT_NE(E->UnitSel(), U1);
  EXPECT_EQ(E->UnitSel()->Count(), 7);
  EXPECT_EQ(E->BlockCount, -1);
  EXPECT_TRUE(UIDsAreUnique());
}

TEST_F(Creation, ApplyFaultsAreReportLines) {
  TFaction* F = Drv();
  const int32_t Groups = F->Groups.Count();
  struct TCase {
    std::vector<std::string> Lines;
    int32_t Errors;
    const char* Text;
  };
  const TCase Cases[] = {
      {{"SelectFaction = DRV", "CreateGroup = NOWHERE", "Apply"}, 0, "[REPORTING] ApplyCreateGroup command, no region selected"},
      {AtHome({"CreateGroup", "Apply", "CreateUnit", "Apply"}), 1, "invalid UnitDef type"},
      {AtHome({"CreateGroup", "Apply", "CreateUnit", "SetType = 9999", "Apply"}), 1,
       "=> ApplyCreateUnit command, failed to create unit in group"},
      {AtHome({"CreateGroup", "Apply", "CreateUnit", "SetType = 40", "Apply", "CreateSubUnit = 2", "SetType = 99999",
               "Apply"}),
       1, "=> ApplyCreatSubUnit command, failed to create all SubUnits"},
      {AtHome({"CreateGroup", "Apply", "CreateUnit", "SetType = 40", "Apply", "CreateSubUnit", "SetType = 32", "Apply"}), 1,
       "=> ApplyCreatSubUnit command, failed to create all SubUnits"},
      {{"SelectFaction = DRV", "CreateSubUnit = 1", "SetType = 32", "Apply"}, 1,
       "=> ApplyCreateSubUnit command, no unit selected"},
  };
  for (const TCase& C : Cases) {
    EXPECT_EQ(Act(C.Lines), C.Errors) << C.Text;
    EXPECT_EQ(CountIn(*E, C.Text), 1) << C.Text;
  }
  // A stack without region keeps its reserved UID for the next creation.
  EXPECT_GE(F->Groups.Count(), Groups);
  EXPECT_EQ(Criticals(), 0) << AllLog();
  EXPECT_TRUE(UIDsAreUnique());
}

TEST_F(Creation, HugeCountsAreBoundedByTheUnit) {
  EXPECT_EQ(Act(AtHome({"CreateGroup", "Apply", "CreateUnit", "SetType = 40", "NumCreate = 1000000000", "Apply",
                        "CreateSubUnit = 1000000000", "SetType = 32", "Apply"})),
            0);
  TUnit* U = E->UnitSel();
  ASSERT_NE(U, nullptr);
  EXPECT_EQ(U->Count(), 33);
  // A full unit takes nothing more.
  EXPECT_EQ(Act({"CreateSubUnit = 5", "SetType = 32", "Apply"}), 1);
  EXPECT_EQ(U->Count(), 33);
}

TEST_F(Creation, ACustomUnitIsWholeOnceItsElementsCome) {
  TFaction* F = Drv();
  EXPECT_EQ(Act(AtHome({"CreateGroup", "Apply", "CustomUnit = CU", "SetType = 40", "Apply", "CreateSubUnit = 3",
                        "SetType = 32", "Apply", "CreateSubUnit = 1", "SetType = 7", "SetName = Chief", "Apply"})),
            0)
      << E->Report.Text();
  TGroup* Grp = LastGroup(*F);
  ASSERT_EQ(Grp->Count(), 1);
  TUnit* U = Grp->Get(0);
  EXPECT_EQ(U->UID, E->GetBindValue("CU"));
  EXPECT_EQ(U->Count(), 4);
  EXPECT_EQ(CountIn(*E, "SubUnit(s) created from template in unit"), 1);
  EXPECT_EQ(CountIn(*E, "has not subunits"), 0);
  ASSERT_NE(Grp->GetLeader(), nullptr);
  EXPECT_EQ(Grp->GetLeader()->ModelUID, KovelModel);
  EXPECT_EQ(Grp->GetKind(), 0);
}

// ---- subcommands after a unit ---------------------------------------------------------------

TEST_F(Creation, SubcommandsRunAfterTheUnitThatAsksForThem) {
  const int32_t OldChain = rulCommandChain;
  rulCommandChain = 2;
  // The GHQ stack is asked for after the stack's first unit: too early under the full chain.
  EXPECT_EQ(Act(AtHome({"CreateGroup", "Apply", "SetCommit = 1", "CreateUnit", "SetType = 38", "Apply"})), 1);
  EXPECT_EQ(CountIn(*E, "=> ApplyCreateUnit command, not enough units declared for GHQGroup subcommand"), 1);
  EXPECT_EQ(E->BlockCommit, 0);
  rulCommandChain = OldChain;
  // An HQ stack needs a leader of rank 2 at least: Brisk is of rank 1.
  EXPECT_EQ(Act(AtHome({"CreateGroup", "Apply", "CreateUnit", "SetType = 39", "Apply", "SetCommit = 2", "CreateUnit",
                        "SetType = 40", "Apply"})),
            1);
  EXPECT_EQ(CountIn(*E, "=> ApplyCreateUnit command, leader is of too low rank, for HQGroup subcommand"), 1);
}

TEST_F(Creation, RecombinationMergesWhatFitsInOneUnit) {
  // Units of 20, 10 and 7 elements; the last one asks to merge the three.
  EXPECT_EQ(Act(AtHome({"CreateGroup", "Apply", "CustomUnit", "SetType = 40", "Apply", "CreateSubUnit = 20",
                        "SetType = 32", "Apply", "CustomUnit", "SetType = 40", "Apply", "CreateSubUnit = 10",
                        "SetType = 32", "Apply", "SetCommit = 3", "GMEParam = 3", "CreateUnit", "SetType = 40",
                        "Apply", "SetCommit = 3", "CreateUnit", "SetType = 40", "Apply"})),
            2);
  TGroup* Grp = E->GroupSel();
  ASSERT_NE(Grp, nullptr);
  ASSERT_EQ(Grp->Count(), 3);
  EXPECT_EQ(Grp->Get(0)->Count(), 30);
  EXPECT_EQ(Grp->Get(1)->Count(), 7);
  EXPECT_EQ(CountIn(*E, "the total SU exceeds the max number allowed."), 1);
  // The parameter is used up: the next recombination has no number of units.
  EXPECT_EQ(CountIn(*E, "not enough units declared or possible for the recombination: -2147483648"), 1);
}

// ---- structures -----------------------------------------------------------------------------

TEST_F(Creation, Structures) {
  TFaction* F = Drv();
  // No type: an error, and the reserved UID is used up all the same.
  EXPECT_EQ(Act(AtHome({"CreateStruc = S0", "Apply"})), 1);
  EXPECT_EQ(CountIn(*E, "=> ApplyCreateStruc command  This type: -1 don't exists as a structure"), 1);
  EXPECT_EQ(E->PendingBinds.Count(), 0);
  // Not at sea.
  int32_t Sea = -1;
  for (int32_t R = 0; R < G->RegionCmns->Count() && Sea < 0; ++R)
    if (!GetRegionDefs()->IsLand(R)) Sea = R;
  ASSERT_GE(Sea, 0);
  EXPECT_EQ(Act({"SelectFaction = DRV", "SelectRegion = " + std::to_string(Sea), "CreateStruc", "SetType = Fort",
                 "Apply"}),
            1);
  EXPECT_EQ(CountIn(*E, "=> ApplyCreateStruc command " + LocalText("strPhysicalNoStrucAtSea")), 1);
  // Levels: 0 after a creation gives 1; SetLevel 3 holds for its block only.
  int32_t Free = -1;  // a land region without structures
  for (int32_t R = 0; R < G->RegionCmns->Count() && Free < 0; ++R)
    if (GetRegionDefs()->IsLand(R) && G->RegionCmns->Get(R)->Structures->Count() == 0) Free = R;
  ASSERT_GE(Free, 0);
  EXPECT_EQ(Act({"SelectFaction = DRV", "SelectRegion = " + std::to_string(Free), "CreateStruc = DEPOT", "SetType = 3", "SetLevel = 3",
                 "Apply", "CreateStruc", "SetType = Fort", "Apply"}),
            0)
      << E->Report.Text();
  TRegion* View = F->Regions.Find(Free);
  ASSERT_NE(View, nullptr);
  TStructure* Depot = View->RegionStructures->GetDepot();
  TStructure* Fort = View->RegionStructures->GetFort();
  ASSERT_NE(Depot, nullptr);
  ASSERT_NE(Fort, nullptr);
  EXPECT_EQ(Depot->Level, 3);
  EXPECT_EQ(Depot->UID, E->GetBindValue("DEPOT"));
  EXPECT_EQ(Fort->Level, 1);
  // A second fort of another faction is refused: forts are exclusive.
  const int32_t Before = G->RegionCmns->Fetch(Free)->Structures->Count();
  EXPECT_EQ(Act({"SelectFaction = BOR", "SelectRegion = " + std::to_string(Free), "CreateStruc", "SetType = Fort",
                 "Apply"}),
            1);
  EXPECT_EQ(CountIn(*E, "A structure of type 1 is already there for faction (UID):"), 1);
  EXPECT_EQ(G->RegionCmns->Fetch(Free)->Structures->Count(), Before);
  EXPECT_TRUE(UIDsAreUnique());
}

TEST_F(Creation, AHarbourIsNotHeldBackByAnotherHarbour) {
  // Calmaria's home is coastal and holds its harbour; a harbour of Borvia's passes the check.
  const int32_t Home = 30;
  ASSERT_NE(G->RegionCmns->Fetch(Home)->Structures->GetHarbor(), nullptr);
  const int32_t Before = G->RegionCmns->Fetch(Home)->Structures->Count();
  Act({"SelectFaction = BOR", "SelectRegion = 30", "CreateStruc", "SetType = " + std::to_string(HarbourDef), "Apply"});
  EXPECT_EQ(CountIn(*E, "is already there for faction"), 0);
  G->CalcRegionCommons(16);
  // Every harbour is in the combined list, the old one included.
  int32_t Harbours = 0;
  for (TStructure* S : *G->RegionCmns->Fetch(Home)->Structures) Harbours += S->IsHarbor() ? 1 : 0;
  EXPECT_EQ(Harbours, 2);
  EXPECT_EQ(G->RegionCmns->Fetch(Home)->Structures->Count(), Before + 1);
}

}  // namespace

namespace {

TEST_F(Creation, AHugeSetupScriptStopsAtItsBudget) {
  ScriptStepBudget = 3000;
  std::vector<std::string> Lines = AtHome({});
  for (int32_t I = 0; I < 100000; ++I) {
    Lines.push_back("CreateGroup = G" + std::to_string(I));
    Lines.push_back("Apply");
  }
  TFaction* F = Drv();
  const int32_t Groups = F->Groups.Count();
  EXPECT_EQ(Act(Lines), 1);
  EXPECT_EQ(CountIn(*E, "=> Script stopped: its budget of 3000 steps is used up"), 1);
  EXPECT_GT(F->Groups.Count(), Groups);
  EXPECT_LT(F->Groups.Count(), Groups + 1500);
  EXPECT_TRUE(UIDsAreUnique());
}

}  // namespace
