// Unit definitions: the sample module's orders of battle, the keys and corrections of the
// loader, composition, area checks, cost, power, image names and the list's queries.
#include "test_models_fixture.h"

#include <cmath>
#include <set>

#include "core/UGlobProcColors.h"
#include "core/ZuProcUtils.h"
#include "database/UArea.h"
#include "database/UModuleData.h"

namespace {

using modeltest::ModelsFixture;
namespace fs = std::filesystem;

// Models and areas are reached through globals, so the fixture swaps those globals. A test may
// point Areas elsewhere, even at null, since TearDown restores it from OldAreas and not from its
// current value.
class UnitDefsTest : public ModelsFixture {
protected:
  void SetUp() override {
    ModelsFixture::SetUp();
    sysCachedModels = false;
    // A map of six areas.
    OldAreas = Areas;
    // Each area's UID equals its position, 0 to 5, so 6 is the first number past the list;
    // KeysDefaultsAndCorrections relies on this with Area = 6.
    OwnAreas = std::make_unique<TAreas>();
    Areas = OwnAreas.get();
    for (int32_t I = 0; I < 6; ++I) {
      auto A = std::make_unique<TArea>();
      A->UID = I;
      Areas->Add(std::move(A));
    }
  }
  void TearDown() override {
    Areas = OldAreas;
    ModelsFixture::TearDown();
  }
  // A model list built in memory: UID i at position i.
  TModel* AddModel(int32_t Family, const std::string& Portrait = "", int32_t Money = 0,
                   bool Support = false) {
    if (!Models) ModuleData().SetModels(std::make_unique<TModels>());
    auto M = std::make_unique<TModel>();
    // The count is read before the model is added, so UID and position agree. Compositions such as
    // "0|2" in the tests name a model by this number.
    M->UID = Models->Count();
    M->Family = Family;
    M->Portrait = Portrait;
    M->Cost[astMoney] = Money;
    M->IsSupport = Support;
    // Validate sees only the fields set above. Tests that change more through the returned
    // pointer, such as MoveType in ActorClasses, do so afterwards, and nothing here validates the
    // model again.
    M->Validate();
    TModel* P = M.get();
    Models->Add(std::move(M));
    return P;
  }
  void Uni(const std::string& Name, const std::string& Body) { Write("Uni", Name + ".uni", Body); }
  // Reads the .uni files written so far and installs the result as the global list, so the Uni
  // calls, and the AddModel calls for the models they name, must come first.
  TListUnitDefs& Load() {
    ModuleData().SetUnitDefs(std::make_unique<TListUnitDefs>(Folder("Uni")));
    return *ListUnitDefs;
  }
  TAreas* OldAreas = nullptr;
  std::unique_ptr<TAreas> OwnAreas;
};

TEST_F(UnitDefsTest, SampleOrdersOfBattle) {
  LoadSampleAbilities();
  ModuleData().SetModels(std::make_unique<TModels>(GameData("Models")));
  // L is not handed to ModuleData, unlike the list made by Load. The models must be loaded before
  // it, as the checks below resolve model numbers through the global Models.
  TListUnitDefs L(GameData("Units"));
  ASSERT_GE(L.Count(), 40);
  EXPECT_FALSE(LogHas("[Critical"));
  EXPECT_FALSE(LogHas("[Error"));
  EXPECT_FALSE(Application.Terminated());
  EXPECT_EQ(L.Description, "Units Definitions");
  // Every faction fields leaders, line troops, supply and ships or scouts of its own.
  std::map<std::string, std::set<int32_t>> Families;
  std::map<std::string, std::set<int32_t>> Domains;
  for (int32_t I = 0; I < L.Count(); ++I) {
    TUnitDef* D = L.Get(I);
    ASSERT_EQ(D->UID, I);
    TModel* First = D->GetFirstModel();
    ASSERT_NE(First, nullptr) << D->Name;
    EXPECT_GT(D->GetModelCount(), 0);
    // The family pairs and the model pairs are separate lists whose totals must match: models 3 +
    // 1 need families that also add up to 4.
    EXPECT_EQ(D->GetFamilyTotal(), D->GetModelCount()) << D->Name;
    EXPECT_NE(D->GetUnitImageName(), "Unit") << D->Name;
    for (int32_t K = 0; K < D->ModelTypes.Count(); ++K) {
      TModel* M = Models->Get(D->ModelTypes.Keys.GetInt(K));
      ASSERT_NE(M, nullptr);
      // A national definition uses its own nation's models or common ones.
      if (!D->NationTag.empty() && !M->NationTag.empty()) {
        EXPECT_EQ(M->NationTag, D->NationTag);
      }
      Families[D->NationTag].insert(M->Family);
      Domains[D->NationTag].insert(M->Domain);
    }
  }
  for (const char* Tag : {"ARD", "BOR", "CAL", "DRV"}) {
    SCOPED_TRACE(Tag);
    EXPECT_TRUE(Families[Tag].count(0));   // leaders
    EXPECT_TRUE(Families[Tag].count(72));  // supply
    EXPECT_TRUE(Families[Tag].count(23));  // line infantry
    EXPECT_TRUE(Domains[Tag].count(domNaval));
  }
  EXPECT_TRUE(Domains["ARD"].count(domAir));
  EXPECT_TRUE(Domains["BOR"].count(domAir));
  int32_t Commerce = 0;
  for (int32_t I = 0; I < L.Count(); ++I)
    if (L.Get(I)->GetFirstModel()->HasAttribute("*CommerceShip*")) ++Commerce;
  EXPECT_GE(Commerce, 2);
  // The militia raised automatically lies in area 0.
  bool AutoRaised = false;
  // AutoRaise is -1 for a definition without such a rule. The flag keeps the loop from passing
  // unnoticed when no definition has one.
  for (int32_t I = 0; I < L.Count(); ++I)
    if (L.Get(I)->AutoRaise != -1) {
      AutoRaised = true;
      EXPECT_EQ(L.Get(I)->Area, 0);
      EXPECT_EQ(L.Get(I)->AltArea, 0);
    }
  EXPECT_TRUE(AutoRaised);
}

TEST_F(UnitDefsTest, KeysDefaultsAndCorrections) {
  for (int32_t I = 0; I < 16; ++I) AddModel(23);
  // CmdCost, Pillage and ForcePool hold a text where a number is expected, and each falls to its
  // own default: 1, 0 and MinInt. BuildRule fills RaiseRule, the missing AltArea follows Area = 3,
  // and the blanks around ARD are trimmed.
  Uni("u0", "UID = 0\nName = A\nModelType0 = 12|3\nModelType1 = 15|1\nBuildRule = 2\n"
            "CmdCost = x\nPillage = x\nForcePool = x\nArea = 3\nFamilyType0 = 23|4\n"
            "NationTag =  ARD  \nColor = 1|2|3|4\nDoubleLength = 1\n");
  Uni("u1", "UID = 1\nName = B\nModelType0 = 12\nAltArea = 4\nRaiseRule = 5\n");
  // ModelType0 is followed by ModelType2, and the numbered keys are read only up to the first gap,
  // so 15|1 is not taken in. AutoRaise = 2 without an area is corrected to area 0 with a report.
  Uni("u2", "UID = 2\nName = C\nModelType0 = 12|1\nModelType2 = 15|1\nAutoRaise = 2\n"
            "FamilyType0 = 23\n");
  Uni("u3", "UID = +3\nName = D\nArea = -5\n");
  Uni("u4", "UID = 4\nName = E\nArea = 6\nAltArea = 2\nDateIn = 1861/04/12\n");
  TListUnitDefs& L = Load();
  ASSERT_EQ(L.Count(), 5);
  // "+3" passes the number test and reads as 0: two definitions of UID 0.
  TUnitDef* A = nullptr;
  TUnitDef* D = nullptr;
  for (int32_t I = 0; I < L.Count(); ++I) {
    // A and D share UID 0, so they are found by name, whichever comes first. The base class's Get
    // is named outright so that position alone picks the definition.
    TUnitDef* X = L.TObjectList<TUnitDef>::Get(I);
    if (X->Name == "A") A = X;
    if (X->Name == "D") D = X;
  }
  ASSERT_NE(A, nullptr);
  ASSERT_NE(D, nullptr);
  EXPECT_EQ(D->UID, 0);
  EXPECT_EQ(A->GetModelCount(), 4);
  EXPECT_EQ(A->GetFirstModel(), Models->Get(12));
  EXPECT_EQ(A->GetSecondModel(), Models->Get(15));
  EXPECT_EQ(A->RaiseRule, 2);
  EXPECT_EQ(A->CmdCost, 1);
  EXPECT_EQ(A->Pillage, 0);
  EXPECT_EQ(A->ForcePool, MinInt);
  EXPECT_EQ(A->Area, 3);
  EXPECT_EQ(A->AltArea, 3);
  EXPECT_EQ(A->NationTag, "ARD");
  EXPECT_EQ(A->Color, 0x04030201u);
  EXPECT_TRUE(A->DoubleLength);
  EXPECT_EQ(A->GetFamilyCount(23), 4);
  EXPECT_EQ(A->DateOut, "1800/01/01");
  // The list is ordered by UID: the two zeros take positions 0 and 1, B (UID 1) stands at 2, C
  // (UID 2) at 3 and E (UID 4) at 4. E is back in step, which is why three and not four are
  // reported below.
  TUnitDef* B = L.TObjectList<TUnitDef>::Get(2);
  EXPECT_EQ(B->Name, "B");
  EXPECT_EQ(B->RaiseRule, 5);
  EXPECT_EQ(B->Area, 4);
  EXPECT_EQ(B->AltArea, 4);
  EXPECT_EQ(CountInLog("No Specified number of models"), 1);
  TUnitDef* C = L.TObjectList<TUnitDef>::Get(3);
  EXPECT_EQ(C->ModelTypes.Count(), 1);  // ModelType1 missing: the reading stops
  EXPECT_EQ(C->RaiseRule, 0);           // neither key, whatever the file before held
  EXPECT_EQ(C->Area, 0);
  EXPECT_EQ(C->AltArea, 0);
  EXPECT_EQ(CountInLog("has an autoraise rule but no area defined. Corrected to Area 0"), 1);
  EXPECT_EQ(CountInLog("No Specified number of families"), 1);
  EXPECT_EQ(D->Area, 0);
  EXPECT_EQ(L.TObjectList<TUnitDef>::Get(4)->Area, 0);  // area 6 of 6 areas is past the list
  EXPECT_EQ(CountInLog("This unit has an invalid area. Corrected to Area 0"), 2);
  EXPECT_EQ(L.TObjectList<TUnitDef>::Get(4)->DateIn, "1861/04/12");
  // The repeated UID 0 shifts positions 1 to 3: each is reported, then the request to end.
  EXPECT_EQ(CountInLog("has an erroneous UID"), 3);
  EXPECT_TRUE(L.SequenceFailed);
  EXPECT_EQ(CountInLog("Error(s) while checking datas, the application will now terminate."), 1);
  EXPECT_TRUE(Application.Terminated());
}

TEST_F(UnitDefsTest, BadUIDSkipsTheFileAndBreaksTheSequence) {
  AddModel(23);
  Uni("a", "UID = 0\nModelType0 = 0|1\n");
  Uni("b", "UID = one\nModelType0 = 0|1\n");
  Uni("c", "UID = 2\nModelType0 = 0|1\n");
  TListUnitDefs& L = Load();
  // File b is skipped, so UID 2 lands at position 1 and gives the one sequence report.
  EXPECT_EQ(L.Count(), 2);
  EXPECT_EQ(CountInLog("UnitDef UID is not a numeric in file"), 1);
  EXPECT_EQ(CountInLog("has an erroneous UID"), 1);
  EXPECT_TRUE(Application.Terminated());
  EXPECT_TRUE(LogHas("2  UnitDef loaded, out of  3  UnitDef files in"));
  EXPECT_EQ(L.Get(2), nullptr);
  EXPECT_EQ(L.Get(-1), nullptr);
  EXPECT_EQ(CountInLog("ListUnitDefs Index out of range (Index/MaxIndex):"), 2);
}

TEST_F(UnitDefsTest, WithoutAreaListTheLoadStopsAndAnswersFailure) {
  // Only the global is cleared; OwnAreas keeps its list, and TearDown puts OldAreas back. A single
  // exception line and a count of 0 show that the load gave up without keeping either definition.
  Areas = nullptr;
  Uni("a", "UID = 0\nName = A\n");
  Uni("b", "UID = 1\nName = B\n");
  TListUnitDefs& L = Load();
  // The loader reports and stops; ending the run is its caller's decision.
  EXPECT_TRUE(L.SequenceFailed);
  EXPECT_FALSE(Application.Halted());
  EXPECT_EQ(CountInLog("an exception was raised."), 1);
  EXPECT_EQ(L.Count(), 0);
}

TEST_F(UnitDefsTest, EmptyCompositionReportsAndAnswersNeutrally) {
  AddModel(23);
  TUnitDefStruc R;
  R.Name = "Empty";
  TUnitDef D(R);
  EXPECT_EQ(D.GetFirstModel(), nullptr);
  EXPECT_EQ(D.GetSecondModel(), nullptr);
  EXPECT_EQ(D.GetModelKind(), -1);
  EXPECT_EQ(D.GetBuildCategory(), -1);
  EXPECT_EQ(D.GetActorClass(), -1);
  EXPECT_GE(CountInLog("has no models registered"), 5);
  EXPECT_TRUE(D.IsSupportOnly());
  EXPECT_EQ(D.GetModelCount(), 0);
  EXPECT_EQ(D.GetPower(), 0);
  TAssetVector A;
  // A is filled beforehand to show that GetCost clears the vector it is given and does not add to
  // it.
  A[astSteel] = 9;
  EXPECT_EQ(D.GetCost(10, A), 0);
  EXPECT_TRUE(IsResourcesEmpty(A));
  EXPECT_EQ(D.GetImageSuffix(), "");
  EXPECT_EQ(D.GetUnitImageName(), "Unit");
  // The answer is the wanted number less what the definition holds: 5 - 0 here, and 5 - 2 = 3 in
  // CostPowerAndComposition.
  EXPECT_EQ(D.GetModelExcess(3, 5), 5);
  EXPECT_FALSE(D.HasAttribute(""));
}

TEST_F(UnitDefsTest, UnknownModelsAreReportedAndCountForNothing) {
  AddModel(23, "P_Line_Fr.png", 5);  // 0
  for (const char* First : {"-1|2", "99|1"}) {
    SCOPED_TRACE(First);
    ClearLog();
    TUnitDefStruc R;
    TUnitDef D(R);
    D.AddModelType(First);
    D.AddModelType("0|1");
    EXPECT_EQ(D.GetFirstModel(), nullptr);
    EXPECT_EQ(D.GetModelKind(), -1);
    EXPECT_EQ(D.GetActorClass(), -1);
    TAssetVector A;
    EXPECT_EQ(D.GetCost(0, A), 5);  // only the known model
    EXPECT_EQ(D.GetPower(), static_cast<int32_t>(std::nearbyint(Models->Get(0)->GetPower())));
    // Unknown models still count as models, though not for cost or power: "-1|2" gives 1 + 2 = 3
    // and "99|1" gives 1 + 1 = 2.
    EXPECT_EQ(D.GetModelCount(), 1 + (First[0] == '-' ? 2 : 1));
    EXPECT_EQ(D.GetUnitImageName(), "Unit");  // no first model, no suffix
    EXPECT_GT(CountInLog("TListModels.Get"), 0);
  }
}

TEST_F(UnitDefsTest, CostPowerAndComposition) {
  TModel* Cheap = AddModel(23, "P_Line_Fr.png", 5);
  Cheap->OffFire = 4; Cheap->DefFire = 4; Cheap->Assault = 2; Cheap->Protection = 0;
  Cheap->Hits = 10; Cheap->TQ = 4; Cheap->Initiative = 2; Cheap->Range = 1;  // power 3.465
  TModel* Ldr = AddModel(0, "P_Ldr.png", 20, true);
  Ldr->LeaderRank = 1;
  TUnitDefStruc R;
  R.Attributes = "*Line*Guard*";
  TUnitDef D(R);
  D.AddModelType("0|2");
  EXPECT_EQ(D.GetSecondModel(), Cheap);  // one pair: the first model again
  TAssetVector A;
  EXPECT_EQ(D.GetCost(10, A), 11);  // 2 x 5 = 10, +10 % = 11
  D.AddModelType("1|1");
  D.AddModelType("0|-3");  // a count of 0 or less adds nothing
  EXPECT_EQ(D.GetCost(0, A), 30);
  EXPECT_EQ(A[astMoney], 30);
  EXPECT_EQ(D.GetCost(5, A), 32);  // 31.5: halves to even
  // Unlike the cost, the power takes the negative count in: 2 x 3.465 = 6.93 rounds to 7 and -3 x
  // 3.465 = -10.395 to -10, so the sum is -3.
  EXPECT_EQ(D.GetPower(), 7 + 0 - 10);  // Round(2 x 3.465) + leader 0 + Round(-3 x 3.465)
  EXPECT_TRUE(D.HasModel(1));
  EXPECT_FALSE(D.HasModel(5));
  EXPECT_EQ(D.GetModelExcess(0, 5), 3);
  EXPECT_TRUE(D.HasNonSupportModel());
  EXPECT_TRUE(D.HasAttribute("Guard"));
  EXPECT_FALSE(D.HasAttribute("guard"));
  D.AddFamilyType("23|2");
  D.AddFamilyType("0|1");
  D.AddFamilyType("23|1");
  EXPECT_EQ(D.GetFamilyCount(23), 3);
  EXPECT_EQ(D.GetFamilyTotal(), 4);
  EXPECT_TRUE(D.HasFamily(0));
  EXPECT_FALSE(D.HasFamily(52));
  // An entry that is no pair is reported by the list and not added.
  D.AddModelType("x|1");
  EXPECT_EQ(D.ModelTypes.Count(), 3);
}

TEST_F(UnitDefsTest, ImageSuffixAndNames) {
  AddModel(23, "P_Line_Fr.png");          // 0
  AddModel(22, "P_Guard_Fr.png");         // 1
  AddModel(0, "P_Ldr_Ney.png", 0, true);  // 2 leader
  AddModel(11, "P_HQ_Fr.png", 0, true);   // 3 headquarters
  AddModel(92, "P_Ship_Fr.png");          // 4 naval
  AddModel(23, "NoUnderscore.png");       // 5
  // The expected names are a prefix joined to the portrait from its first underscore on:
  // P_Guard_Fr.png gives _Guard_Fr.png. A portrait without an underscore is joined whole, and a
  // naval composition takes Fleet in place of Army.
  struct Case {
    std::vector<std::string> Types;
    std::string Unit, Army;
  } Cases[] = {
      {{"0|3", "1|4"}, "Unit_Guard_Fr.png", "Army_Guard_Fr.png"},
      {{"0|4", "1|4"}, "Unit_Line_Fr.png", "Army_Line_Fr.png"},  // equal totals: smaller UID
      {{"1|2", "0|1", "0|2"}, "Unit_Line_Fr.png", "Army_Line_Fr.png"},  // totals per model
      {{"2|1", "0|9"}, "Unit_Ldr_Ney.png", "Army_Ldr_Ney.png"},  // a leader first
      {{"3|1"}, "Unit_HQ_Fr.png", "Army_HQ_Fr.png"},            // headquarters, support only
      {{"3|1", "0|5"}, "Unit_Line_Fr.png", "Army_Line_Fr.png"},  // not support only
      {{"4|2"}, "Unit_Ship_Fr.png", "Fleet_Ship_Fr.png"},
      {{"5|1"}, "UnitNoUnderscore.png", "ArmyNoUnderscore.png"},
  };
  for (const Case& C : Cases) {
    TUnitDefStruc R;
    TUnitDef D(R);
    for (const std::string& T : C.Types) D.AddModelType(T);
    EXPECT_EQ(D.GetUnitImageName(), C.Unit) << C.Types[0];
    EXPECT_EQ(D.GetArmyImageName(), C.Army) << C.Types[0];
  }
}

TEST_F(UnitDefsTest, ActorClasses) {
  // Many rows sit on the edge of a range: family 53 still has class 3 and 54 has none (-1). Among
  // families 91 to 100 the class is 7 for move types 7 and 9, and 6 for 8 and 10.
  struct Case {
    int32_t Family, MoveType, Class;
  } Cases[] = {{21, 2, 0}, {23, 2, 0}, {31, 2, 1}, {34, 2, 1}, {41, 2, 2}, {42, 2, 2},
               {51, 4, 3}, {53, 4, 3}, {61, 6, 4}, {64, 6, 4}, {0, 4, 5},  {11, 6, 5},
               {12, 6, 5}, {71, 6, 5}, {76, 6, 5}, {91, 7, 7}, {92, 8, 6}, {95, 10, 6},
               {94, 9, 7}, {100, 7, 7}, {54, 6, -1}, {65, 6, -1}, {66, 6, -1}, {113, 12, -1},
               {199, 2, -1}};
  for (const Case& C : Cases) {
    TModel* M = AddModel(C.Family);
    M->MoveType = C.MoveType;
    TUnitDefStruc R;
    TUnitDef D(R);
    D.AddModelType(std::to_string(M->UID) + "|1");
    EXPECT_EQ(D.GetActorClass(), C.Class) << C.Family << " " << C.MoveType;
    EXPECT_EQ(D.GetModelKind(), M->Kind);
    EXPECT_EQ(D.GetBuildCategory(), M->Domain);
  }
}

TEST_F(UnitDefsTest, ListQueries) {
  AddModel(23);  // 0
  AddModel(23);  // 1
  // 0 normal, 1 double, 2 normal, 3 double, 4 normal; 3 and 1 made only of model 1.
  for (int32_t I = 0; I < 5; ++I)
    Uni("u" + std::to_string(I),
        "UID = " + std::to_string(I) + "\nDoubleLength = " + (I % 2 ? "1" : "0") +
            "\nModelType0 = " + (I % 2 ? "1" : "0") + "|" + (I == 4 ? "2" : "1") + "\n");
  TListUnitDefs& L = Load();
  ASSERT_EQ(L.Count(), 5);
  // Definitions 1 and 3 consist of model 1 alone, and 0, 2 and 4 of model 0 alone; the last of the
  // candidates is returned, so 3 and 4.
  EXPECT_EQ(L.FindSingleModelDef(1), L.Get(3));
  EXPECT_EQ(L.FindSingleModelDef(0), L.Get(4));
  EXPECT_EQ(L.FindSingleModelDef(7), nullptr);
  auto List = [](std::vector<int32_t> UIDs) {
    TDoubleList D;
    for (int32_t U : UIDs) D.Add(U, 0);
    return D;
  };
  // A definition of double length takes two slots and a normal one takes one. In the first row 1 +
  // 2 + 1 = 4 slots are used and the next double entry would need 6 of 5, so 3 fit; in the fifth,
  // 2 + 2 fills the 4 slots with 2 entries.
  struct Case {
    std::vector<int32_t> UIDs;
    int32_t Start, Slots, Want;
  } Cases[] = {
      {{0, 1, 2, 3}, 0, 5, 3},   // the second double entry does not fit
      {{0, 2, 0, 2, 4}, 2, 3, 3},
      {{0, 2, 4}, 2, 3, 3},      // stops at the end of the list
      {{}, 0, 3, 0},
      {{1, 1, 1}, 0, 4, 2},
      {{0, 0}, 5, 3, 3},         // a start past the end
  };
  for (const Case& C : Cases) EXPECT_EQ(L.CountFitting(List(C.UIDs), C.Start, C.Slots), C.Want);
}

TEST_F(UnitDefsTest, AccentsStrippedForSomeLanguages) {
  AddModel(23);
  Language = 6;
  // The accented letters are written as single bytes, E0, E2 and E9. A \x escape swallows all hex
  // digits that follow it, so a letter from a to f directly behind one would need the string to be
  // split.
  Uni("a", "UID = 0\nName = Chasseurs \xE0 pied\nShortName = Ch\xE2t\nText = \xE9t\xE9\nModelType0 = 0|1\n");
  TListUnitDefs& L = Load();
  ASSERT_EQ(L.Count(), 1);
  EXPECT_EQ(L.Get(0)->Name, "Chasseurs a pied");
  EXPECT_EQ(L.Get(0)->ShortName, "Chat");
  EXPECT_EQ(L.Get(0)->Text, "ete");
}

}  // namespace
