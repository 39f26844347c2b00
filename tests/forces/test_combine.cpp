// Units made of other units: element order, sub-type and leader consistency; combining with
// its room and history; uncombining, slicing and the history clean-up.
#include "core/USettings.h"
#include "tests/forces/stackops_fixture.h"

namespace {

using forcestest::TStackOpsTest;

class CombineTest : public TStackOpsTest {
protected:
  // Gives the unit's elements these UIDs, in element order.
  static void SetUIDs(TUnit* U, std::initializer_list<int32_t> List) {
    int32_t I = 0;
    for (int32_t V : List) U->Get(I++)->UID = V;
  }
  static std::string Entry(const std::string& Name, int32_t Def, const std::string& Titled,
                           const std::string& Elements) {
    return Name + "|" + std::to_string(Def) + "|" + Titled + "|" + Elements + "&";
  }
};

// ---- element order, sub-type, leaders --------------------------------------------------------

TEST_F(CombineTest, ElementsFollowTheFamilyTableThenDescendingUIDs) {
  const int32_t Veh = Model("Armour", 0, 5, 54, 2);
  TGroup* G = Stack();
  TUnit* U = Unit(G, Def("Mixed", {{Cav, 1}, {Veh, 1}, {Ldr, 1}}));
  SetUIDs(U, {7, 5, 9});
  U->SortSubUnits();
  EXPECT_EQ(UIDs(U), (std::vector<int32_t>{9, 5, 7}));

  const int32_t Irr = Model("Irregulars", 0, 5, 31, 3);
  TUnit* Two = Unit(G, Def("Band", {{Irr, 2}}));
  SetUIDs(Two, {3, 8});
  Two->SortSubUnits();
  EXPECT_EQ(UIDs(Two), (std::vector<int32_t>{8, 3}));

  // A naval leader (family 500) has no place in the table: it stays, after the others.
  TUnit* Fleet = Unit(G, Def("Squadron", {{Adm, 1}, {Ship, 2}}));
  SetUIDs(Fleet, {2, 4, 6});
  Fleet->SortSubUnits();
  EXPECT_EQ(UIDs(Fleet), (std::vector<int32_t>{6, 4, 2}));
  Fleet->SortSubUnits();
  EXPECT_EQ(Fleet->Count(), 3);
  EXPECT_EQ(CountInLog("erroneous family"), 0) << AllLog();
}

TEST_F(CombineTest, SubTypeIsTheLowestAmongElementsThatAreNotLoneLeaders) {
  TGroup* G = Stack();
  TUnit* U = Unit(G, Def("Mixed", {{Skirm, 1}, {Inf, 1}, {Ldr, 1}}));
  EXPECT_EQ(U->GetSubType(), 1);
  U->SubTypeCache = -1;
  EXPECT_EQ(U->GetSubTypeCached(), 1);
  EXPECT_EQ(Unit(G, dLdr)->GetSubType(), 0);

  // Models allow sub-types up to 255: such an element gives the neutral 0 with a warning,
  // and the program goes on.
  const int32_t Odd = Model("Balloon", 0, 2, 71, 9);
  TUnit* B = Unit(G, Def("Balloons", {{Odd, 1}, {Skirm, 1}}));
  bool Halted = false;
  Application.SetHaltHandler([&Halted](int32_t) { Halted = true; });
  ClearLog();
  EXPECT_EQ(B->GetSubType(), 0);
  EXPECT_FALSE(Halted);
  EXPECT_EQ(CountLines({"[Warning  ]", "TUnit.GetSubType", "Erroneous sub-unit subtype", "9"}), 1)
      << AllLog();
  EXPECT_EQ(CountInLog("[Critical ]"), 0) << AllLog();
}

TEST_F(CombineTest, ExtraLeadersLeaveUnlessTheHistoryNamesThemAtTheFirstStage) {
  TGroup* G = Stack();
  TUnit* Corps = Unit(G, Def("Corps", {{HQE, 1}, {Inf, 2}}));
  Corps->CreateSubUnits(Ldr, 1, -1, -1, "_genName");
  Corps->CreateSubUnits(Ldr2, 1, -1, -1, "_genName");
  // Only the general's definition is named: the colonel leaves at the first stage.
  Corps->CombinedUnits = Entry("General", dLdr, "General", "");
  Corps->CheckLeaderConsistency();
  EXPECT_EQ(Corps->CountLeaders(), 1);
  EXPECT_EQ(Corps->GetLeader()->ModelUID, Ldr);
  TUnit* Out = UnitWith(G, Ldr2);
  ASSERT_NE(Out, nullptr);
  EXPECT_EQ(Out->UnitType, dLdr2);
  EXPECT_EQ(Out->Count(), 1);

  // Both named: the first stage keeps them, the second still gives the last one its unit.
  TUnit* Army = Unit(G, Def("Army", {{HQE, 1}, {Inf, 2}}));
  Army->CreateSubUnits(Ldr, 1, -1, -1, "_genName");
  Army->CreateSubUnits(Ldr2, 1, -1, -1, "_genName");
  Army->CombinedUnits = Entry("General", dLdr, "General", "") + Entry("Colonel", dLdr2, "Colonel", "");
  const int32_t Before = G->Count();
  EXPECT_TRUE(Army->CheckLeaderConsistency());
  EXPECT_EQ(Army->CountLeaders(), 1);
  EXPECT_EQ(G->Count(), Before + 1);
  EXPECT_EQ(G->UpdateLocked, 0);
}

TEST_F(CombineTest, ALoneLeaderGetsItsDefinitionAndNamesBack) {
  TGroup* G = Stack();
  Models->Get(Ldr)->CustomNames.Add(-1, "Old Fritz");
  TUnit* U = Unit(G, dLdr);
  U->Name = "My General";
  U->Get(0)->Name = "Bob";
  U->UnitType = dInf;
  U->CombinedUnits = Entry("X", dInf, "X", "1");
  U->CheckConsistency();
  EXPECT_EQ(U->UnitType, dLdr);
  EXPECT_EQ(U->Name, "General");
  EXPECT_EQ(U->Get(0)->Name, "General");
  EXPECT_TRUE(U->CombinedUnits.empty());
  EXPECT_EQ(CountInLog("renamed from"), 0);

  FullDebug = true;
  U->Name = "Again";
  U->CheckConsistency();
  FullDebug = false;
  EXPECT_EQ(CountInLog("renamed from UnitDef DB to "), 1) << AllLog();
  EXPECT_EQ(CountInLog("renamed from Model DB to "), 1);
}

// ---- combining -------------------------------------------------------------------------------

TEST_F(CombineTest, RoomOfHeadquartersAndOfDefinitions) {
  TGroup* G = Stack();
  // A headquarters of 30 elements takes 3 more, not 4, whatever its definition says.
  TUnit* HQ = Unit(G, Def("Corps", {{HQE, 1}, {Inf, 29}}));
  TUnit* Three = Unit(G, Def("Three", {{Inf, 3}}));
  TUnit* Four = Unit(G, Def("Four", {{Inf, 4}}));
  EXPECT_TRUE(HQ->CanCombineWith(Three));
  EXPECT_FALSE(HQ->CanCombineWith(Four));

  // A 10-element definition holding 6 takes 2 and 2, not 2 and 3.
  TUnit* Div = Unit(G, Def("Division", {{Inf, 10}}), "Division", 6);
  const int32_t Two = Def("Two", {{Inf, 2}});
  TUnit* A = Unit(G, Two);
  TUnit* B = Unit(G, Two);
  EXPECT_TRUE(Div->CanCombine({A, B}));
  EXPECT_FALSE(Div->CanCombine({A, Three}));
  // A definition without room in the model's sub-type checks only the overall room.
  const int32_t Sappers = Model("Sappers", 0, 3, 75, 0);
  TUnit* S = Unit(G, Def("Sappers", {{Sappers, 4}}), "Sappers", 1);
  const int32_t Rifle = Def("Rifle Pair", {{Skirm, 1}});
  TUnit* R1 = Unit(G, Rifle);
  TUnit* R2 = Unit(G, Rifle);
  EXPECT_TRUE(S->CanCombine({R1, R2}));
  EXPECT_FALSE(S->CanCombine({R1, R2, Unit(G, Rifle), Unit(G, Rifle)}));
  // A fixed unit or one carrying a command tag takes nothing.
  Div->FixType = 1;
  EXPECT_FALSE(Div->CanCombine({A}));
  Div->FixType = 0;
  Div->GHQLink = "First Army";
  EXPECT_FALSE(Div->CanCombine({A}));
}

TEST_F(CombineTest, FamilyPlacesOfADefinition) {
  TGroup* G = Stack();
  const int32_t Brig = Def("Brigade", {{Inf, 3}});
  ListUnitDefs->Get(Brig)->FamilyTypes.Add(23, 3);
  TUnit* U = Unit(G, Brig, "Brigade", 1);
  TUnit* I1 = Unit(G, dInf);
  TUnit* I2 = Unit(G, dInf);
  TUnit* C = Unit(G, dCav);
  EXPECT_TRUE(U->CanCombine({I1, I2}));
  EXPECT_FALSE(U->CanCombine({C}));
  EXPECT_FALSE(U->CanCombine({I1, I2, Unit(G, dInf)}));
}

TEST_F(CombineTest, LeadersComingToAHeadquarters) {
  TGroup* G = Stack();
  TUnit* HQ = Unit(G, Def("Corps", {{HQE, 1}, {Inf, 4}}));
  const int32_t Led = Def("Led Brigade", {{Ldr, 1}, {Inf, 1}});
  TUnit* L1 = Unit(G, Led);
  TUnit* L2 = Unit(G, Led);
  EXPECT_FALSE(HQ->CanCombine({L1, L2}));
  EXPECT_TRUE(HQ->CanCombine({L1}));
  HQ->CreateSubUnits(Ldr2, 1, -1, -1, "_genName");
  EXPECT_FALSE(HQ->CanCombine({L1}));
  // Supply units never join a headquarters.
  TUnit* HQ2 = Unit(G, Def("Corps 2", {{HQE, 1}, {Inf, 4}}));
  EXPECT_FALSE(HQ2->CanCombine({Unit(G, dSup)}));
}

TEST_F(CombineTest, TheHistoryLimit) {
  TGroup* G = Stack();
  TUnit* U = Unit(G, Def("Division", {{Inf, 10}}), "Division", 2);
  U->CombinedUnits = Entry("Old", dInf, "Old", "");
  TUnit* A = Unit(G, dInf);
  TUnit* B = Unit(G, dInf);
  ldrMaxNbCombiUnits = 2;
  EXPECT_FALSE(U->CanCombine({A, B}));
  EXPECT_TRUE(U->CanCombine({A}));
  ldrMaxNbCombiUnits = 99;
  EXPECT_TRUE(U->CanCombine({A, B}));
}

TEST_F(CombineTest, CombiningRecordsEachMergedUnit) {
  TGroup* G = Stack();
  const int32_t Div = Def("Division", {{Inf, 10}});
  TUnit* R = Unit(G, Div, "1st Division", 2);
  R->Active = 1;
  const int32_t Brig = Def("Brigade", {{Inf, 2}});
  TUnit* U = Unit(G, Brig, "2nd Brigade");
  U->FlavorName = "Smith's Brigade";
  SetUIDs(U, {4433, 4434});
  U->Active = 1;
  TUnit* V = Unit(G, Brig, "Army & Navy");
  V->FlavorName.clear();
  V->Active = 0;
  const std::string VElements =
      std::to_string(V->Get(0)->UID) + " " + std::to_string(V->Get(1)->UID);
  ASSERT_EQ(G->Count(), 3);
  EXPECT_TRUE(R->Combine({U, V}, true, false));
  EXPECT_EQ(G->Count(), 1);
  EXPECT_EQ(R->Count(), 6);
  EXPECT_EQ(R->CombinedUnits, Entry("2nd Brigade", Brig, "Smith's Brigade", "4433 4434") +
                                  Entry("Army / Navy", Brig, "Army / Navy", VElements));
  EXPECT_EQ(R->GetCombinedCount(), 2);
  EXPECT_EQ(R->GetFirstCombinedName(), "2nd Brigade");
  EXPECT_EQ(R->Active, 0);  // an inactive merged unit leaves the receiver inactive

  // Without the history nothing is recorded, and nothing can come back out.
  TUnit* Plain = Unit(G, Div, "2nd Division", 2);
  TUnit* W = Unit(G, Brig, "3rd Brigade");
  EXPECT_TRUE(Plain->CombineWith(W, false, false));
  EXPECT_TRUE(Plain->CombinedUnits.empty());
  EXPECT_FALSE(Plain->CanUncombine());
  // Only units of the same stack combine.
  TGroup* Other = Stack();
  EXPECT_FALSE(Plain->CombineWith(Unit(Other, Brig), true, true));
}

TEST_F(CombineTest, HistoryEntriesKeepSeparatorsOfNames) {
  TGroup* G = Stack();
  TUnit* R = Unit(G, Def("Division", {{Inf, 10}}), "Division", 2);
  TUnit* U = Unit(G, Def("Brigade", {{Inf, 2}}), "Left|Right {A}");
  U->FlavorName = "100% Guard";
  ASSERT_TRUE(R->CombineWith(U, true, false));
  std::string Name, Elements, Titled;
  EXPECT_GE(R->GetCombinedEntry(0, Name, Elements, Titled), 0);
  EXPECT_EQ(Name, "Left|Right {A}");
  EXPECT_EQ(Titled, "100% Guard");
  EXPECT_EQ(R->CombinedUnits.find('{'), std::string::npos);
  // An entry with an empty titled name does not shift the element list.
  R->CombinedUnits = "Lost||  |11 12&";
  EXPECT_EQ(R->GetCombinedEntry(0, Name, Elements, Titled), 0);
  EXPECT_EQ(Elements, "11 12");
}

TEST_F(CombineTest, ElementUIDsAreFoundAsWholeNumbers) {
  TGroup* G = Stack();
  TUnit* U = Unit(G, dInf);
  U->CombinedUnits = "12th Corps|112|Corps|4123 77&";
  EXPECT_FALSE(U->IsInCombinedUnits(12));
  EXPECT_FALSE(U->IsInCombinedUnits(112));
  EXPECT_TRUE(U->IsInCombinedUnits(4123));
  EXPECT_TRUE(U->IsInCombinedUnits(77));
  std::string Name = "x";
  U->GetCombinedNameOfSubUnit(77, Name);
  EXPECT_EQ(Name, "12th Corps");
  U->GetCombinedNameOfSubUnit(12, Name);
  EXPECT_EQ(Name, "");
}

TEST_F(CombineTest, HistoryAccessors) {
  TGroup* G = Stack();
  TUnit* U = Unit(G, Def("Division", {{Inf, 4}}));
  const std::vector<int32_t> E = UIDs(U);
  U->CombinedUnits = Entry("A", dInf, "TA", std::to_string(E[0])) +
                     Entry("B", dCav, "TB", std::to_string(E[1]) + " 999") + Entry("A", dArt, "TC", "");
  std::string Name = "keep", Elements = "keep", Titled = "keep";
  EXPECT_EQ(U->GetCombinedEntry(3, Name, Elements, Titled), -1);
  EXPECT_EQ(U->GetCombinedEntry(-1, Name, Elements, Titled), -1);
  EXPECT_EQ(Name, "keep");
  EXPECT_EQ(U->GetCombinedUnitDef(1), ListUnitDefs->Get(dCav));
  EXPECT_EQ(U->GetCombinedUnitDef(5), nullptr);

  // Elements no longer held leave their entries.
  U->CleanCombinedUnits();
  EXPECT_EQ(U->GetCombinedEntry(1, Name, Elements, Titled), dCav);
  EXPECT_EQ(Elements, std::to_string(E[1]));
  U->SetCombinedEntry(1, "Bee", "5 6", "TBee");
  EXPECT_EQ(U->GetCombinedEntry(1, Name, Elements, Titled), dCav);
  EXPECT_EQ(Name + "/" + Elements + "/" + Titled, "Bee/5 6/TBee");
  // Removing by name frees the recorded elements of every entry of that name.
  EXPECT_TRUE(U->RemoveCombinedByName("A"));
  EXPECT_EQ(U->Count(), 3);
  EXPECT_EQ(U->GetCombinedCount(), 1);
  EXPECT_EQ(U->GetFirstCombinedName(), "Bee");
  U->DeleteCombinedEntry(4);
  EXPECT_EQ(U->GetCombinedCount(), 1);
  U->DeleteCombinedEntry(0);
  EXPECT_EQ(U->CombinedUnits, "");
}

TEST_F(CombineTest, TheShownDefinition) {
  TGroup* G = Stack();
  TUnit* U = Unit(G, Def("Corps", {{Ldr, 1}, {Inf, 2}}));
  EXPECT_EQ(U->GetShownUnitDef(), U->UnitType);
  U->CombinedUnits = Entry("First", dCav, "First", "");
  U->ShownUnitTypeCache = -1;
  EXPECT_EQ(U->GetShownUnitDef(), dCav);  // formation level 0
  U->FormationLevel = 1;
  U->ShownUnitTypeCache = -1;
  EXPECT_EQ(U->GetShownUnitDef(), U->UnitType);
}

// ---- uncombining and slicing -----------------------------------------------------------------

TEST_F(CombineTest, UncombiningGivesBackAUnitOfTheTargetSize) {
  const int32_t Div = Def("Division", {{Inf, 10}});
  const int32_t Six = Def("Six", {{Inf, 6}});
  for (bool Excess : {true, false}) {
    TGroup* G = Stack();
    TUnit* U = Unit(G, Div, "Division");
    U->CreateSubUnits(Inf, 4, -1, -1, "_genName");
    ASSERT_EQ(U->Count(), 14);
    std::string Recorded;
    for (int32_t I = 0; I < 6; ++I) Recorded += (I ? " " : "") + std::to_string(U->Get(I)->UID);
    U->CombinedUnits = Entry("Sixth", Six, "Sixth", Recorded);
    EXPECT_TRUE(U->Uncombine(Excess, false));
    TUnit* New = G->Count() == 2 ? (G->Get(0) == U ? G->Get(1) : G->Get(0)) : nullptr;
    ASSERT_NE(New, nullptr);
    EXPECT_EQ(New->Count(), Excess ? 4 : 8) << Excess;
    EXPECT_EQ(U->Count(), Excess ? 10 : 6);
    EXPECT_EQ(New->UnitType, Six);
    EXPECT_EQ(New->GetName(), "Sixth");
    EXPECT_EQ(U->GetCombinedCount(), 0);
    EXPECT_EQ(G->UpdateLocked, 0);
  }
}

TEST_F(CombineTest, TheLastMergedUnitComesOutFirst) {
  TGroup* G = Stack();
  TUnit* U = Unit(G, Def("Division", {{Inf, 2}}));
  U->CreateSubUnits(Cav, 1, -1, -1, "_genName");
  U->CreateSubUnits(Art, 1, -1, -1, "_genName");
  U->CombinedUnits = Entry("Horse", dCav, "Horse", std::to_string(U->Get(2)->UID)) +
                     Entry("Guns", dArt, "Guns", std::to_string(U->Get(3)->UID));
  EXPECT_TRUE(U->Uncombine(false, false));
  EXPECT_EQ(U->GetFirstCombinedName(), "Horse");
  EXPECT_EQ(U->GetCombinedCount(), 1);
  TUnit* Guns = UnitWith(G, Art);
  ASSERT_NE(Guns, nullptr);
  EXPECT_NE(Guns, U);
  EXPECT_EQ(Guns->GetName(), "Guns");
}

TEST_F(CombineTest, NothingToGiveBackLeavesUnitAndHistoryAsTheyWere) {
  TGroup* G = Stack();
  TUnit* U = Unit(G, Def("Division", {{Inf, 2}}));
  U->CreateSubUnits(Cav, 1, -1, -1, "_genName");
  const std::string Cav1 = std::to_string(U->Get(2)->UID);
  // No recorded element left and no family of the last definition: cannot be uncombined.
  U->CombinedUnits = Entry("Guns", dArt, "Guns", "9999");
  EXPECT_FALSE(U->CanUncombine());
  EXPECT_FALSE(U->Uncombine(false, true));
  EXPECT_EQ(U->GetCombinedCount(), 1);

  // The last definition's family is held, but only by an element an earlier entry records:
  // nothing can be given back, and the answer says so.
  const int32_t Horse = Def("Horse", {{Cav, 1}});
  ListUnitDefs->Get(Horse)->FamilyTypes.Add(52, 1);
  const std::string History = Entry("First Horse", dCav, "First Horse", Cav1) +
                              Entry("Second Horse", Horse, "Second Horse", "9999");
  U->CombinedUnits = History;
  ASSERT_TRUE(U->CanUncombine());
  EXPECT_FALSE(U->Uncombine(false, true));
  EXPECT_EQ(U->CombinedUnits, History);
  EXPECT_EQ(U->Count(), 3);
  EXPECT_EQ(G->Count(), 1);
  EXPECT_EQ(G->UpdateLocked, 0);
}

TEST_F(CombineTest, HeadquartersMarksLeaveTheNames) {
  TGroup* G = Stack();
  TUnit* U = Unit(G, Def("Corps", {{Inf, 2}}), "2nd QG Army");
  U->CreateSubUnits(Cav, 1, -1, -1, "_genName");
  U->CombinedUnits = Entry("1st QG Corps", dCav, "QG Titled", std::to_string(U->Get(2)->UID));
  ASSERT_TRUE(U->Uncombine(false, false));
  TUnit* New = UnitWith(G, Cav);
  ASSERT_NE(New, nullptr);
  EXPECT_EQ(New->Name, "1st  Corps");
  EXPECT_EQ(New->FlavorName, " Titled");
  EXPECT_EQ(New->Get(0)->Name, "1st  Corps");
  EXPECT_EQ(U->Name, "2nd  Army");
}

TEST_F(CombineTest, SlicingGivesEachElementItsUnit) {
  TGroup* G = Stack();
  TUnit* U = Unit(G, Def("Trio", {{Inf, 3}}));
  EXPECT_TRUE(U->SliceToElements(false));
  EXPECT_EQ(G->Count(), 3);
  EXPECT_EQ(U->Count(), 1);
  for (const auto& V : *G) {
    EXPECT_EQ(V->Count(), 1);
    // The last definition made of that model alone.
    if (V.get() != U) {
      EXPECT_EQ(V->UnitType, ListUnitDefs->FindSingleModelDef(Inf)->UID);
    }
  }
  EXPECT_EQ(G->UpdateLocked, 0);
  // Leaders only: the troops stay together.
  TUnit* Led = Unit(G, Def("Led", {{Ldr, 1}, {Inf, 2}}));
  EXPECT_TRUE(Led->SliceToElements(true));
  EXPECT_EQ(Led->Count(), 2);
  EXPECT_EQ(Led->CountLeaders(), 0);
}

TEST_F(CombineTest, TheHistoryFollowsWhatTheUnitHolds) {
  TGroup* G = Stack();
  // Down to one element of a merged unit's definition: the unit becomes that unit.
  TUnit* One = Unit(G, Def("Division", {{Inf, 4}}), "Division", 1);
  One->Get(0)->ModelUID = Cav;
  One->CombinedUnits = Entry("Dragoons", dCav, "Dragoons", "");
  One->CheckCombination();
  EXPECT_EQ(One->Name, "Dragoons");
  EXPECT_EQ(One->UnitType, dCav);
  EXPECT_TRUE(One->CombinedUnits.empty());

  // Five entries on four elements (K = 2): the entries that still own elements stay.
  TUnit* U = Unit(G, Def("Four", {{Inf, 4}}));
  const std::vector<int32_t> E = UIDs(U);
  const std::string A = Entry("A", dInf, "A", std::to_string(E[0]));
  const std::string C = Entry("C", dInf, "C", std::to_string(E[1]));
  U->CombinedUnits = A + Entry("B", dInf, "B", "9001") + C + Entry("D", dInf, "D", "9002") +
                     Entry("E", dInf, "E", "9003");
  U->CheckCombination();
  EXPECT_EQ(U->CombinedUnits, A + C);
  // A leaderless unit forgets the lone leaders merged into it.
  TUnit* V = Unit(G, Def("Pair", {{Inf, 2}}));
  ListUnitDefs->Get(dLdr)->FamilyTypes.Add(0, 1);
  const std::string Kept = Entry("Kept", dInf, "Kept", std::to_string(V->Get(0)->UID));
  V->CombinedUnits = Kept + Entry("Gone General", dLdr, "Gone", std::to_string(V->Get(1)->UID));
  V->CheckCombination();
  EXPECT_EQ(V->CombinedUnits, Kept);
}

// ---- the faction's uncombining (the host, before the orders are merged) --------------------

// Every unit without a leader that has a history becomes its first merged unit again (its
// definition, that definition's name, formation level 0, no titled name) and gives back its
// merged units; units with a leader and units without history stay as they are.
TEST_F(CombineTest, TheFactionUncombinesEveryLeaderlessCombinedUnit) {
  TGroup* G = Stack();
  TUnit* U = Unit(G, Def("Brigade", {{Inf, 2}}), "Big Brigade");
  U->CreateSubUnits(Cav, 1, -1, -1, "_genName");
  U->CreateSubUnits(Art, 1, -1, -1, "_genName");
  U->FormationLevel = 2;
  U->FlavorName = "Smith's Brigade";
  U->CombinedUnits = Entry("First Line", dInf, "First Line", std::to_string(U->Get(0)->UID)) +
                     Entry("Horse", dCav, "Horse", std::to_string(U->Get(2)->UID)) +
                     Entry("Guns", dArt, "Guns", std::to_string(U->Get(3)->UID));
  // A combined unit with a leader keeps its history.
  TUnit* Led = Unit(G, Def("Led", {{Ldr, 1}, {Inf, 1}}), "Led Column");
  Led->CreateSubUnits(Cav, 1, -1, -1, "_genName");
  Led->CombinedUnits = Entry("Horse", dCav, "Horse", std::to_string(Led->Get(Led->Count() - 1)->UID));
  const std::string LedHistory = Led->CombinedUnits;
  TUnit* Plain = Unit(G, dInf, "Plain");
  TGroup* Other = Stack();
  TUnit* Far = Unit(Other, Def("Pair", {{Skirm, 2}}), "Pair");
  Far->CreateSubUnits(Cav, 1, -1, -1, "_genName");
  Far->CombinedUnits = Entry("Scouts", dSkirm, "Scouts", "") + Entry("Horse", dCav, "Horse",
                                                                      std::to_string(Far->Get(2)->UID));
  ASSERT_EQ(G->Count(), 3);

  North->UncombineAll();

  EXPECT_EQ(U->UnitType, dInf);
  EXPECT_EQ(U->Name, ListUnitDefs->Get(dInf)->Name);
  EXPECT_EQ(U->FormationLevel, 0);
  EXPECT_EQ(U->FlavorName, "");
  EXPECT_EQ(U->GetCombinedCount(), 0) << U->CombinedUnits;
  // The guns and the horse came back out, each a unit of its own.
  TUnit* Guns = UnitWith(G, Art);
  TUnit* Horse = nullptr;
  for (const auto& Each : *G)
    if (Each.get() != Led && UnitWith(G, Cav) && Each->Count() > 0 && Each->Get(0)->ModelUID == Cav) Horse = Each.get();
  // The first entry, whose definition the unit took, could be split out too: its line
  // regiment, one of the two line elements.
  ASSERT_EQ(G->Count(), 6);
  int32_t FirstLine = 0;
  for (const auto& Each : *G)
    if (Each.get() != U && Each->GetName() == "First Line" && Each->UnitType == dInf && Each->Count() == 1) ++FirstLine;
  EXPECT_EQ(FirstLine, 1);
  EXPECT_EQ(U->Count(), 1);
  ASSERT_NE(Guns, nullptr);
  ASSERT_NE(Horse, nullptr);
  EXPECT_NE(Guns, U);
  EXPECT_NE(Horse, U);
  EXPECT_EQ(Guns->GetName(), "Guns");
  EXPECT_EQ(Guns->UnitType, dArt);
  EXPECT_EQ(Horse->UnitType, dCav);
  EXPECT_EQ(Led->CombinedUnits, LedHistory);
  EXPECT_EQ(Plain->GetCombinedCount(), 0);
  EXPECT_EQ(Plain->UnitType, dInf);
  // The other stack too: its merged horse is out, the scouts' entry names no element left.
  EXPECT_EQ(Far->UnitType, dSkirm);
  EXPECT_NE(UnitWith(Other, Cav), Far);
  EXPECT_EQ(CountInLog("[Error"), 0) << AllLog();
}

}  // namespace
