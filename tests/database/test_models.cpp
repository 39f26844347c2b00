// Models: the sample module, template inheritance, the key rules, abilities and custom
// names, the sequence check with its termination request, the lookups, validation and the
// model queries.
#include "test_models_fixture.h"

#include <cmath>
#include <functional>

#include "core/UGlobVar.h"
#include "core/ZuProcUtils.h"
#include "database/UModuleData.h"
#include "database/UTerrainDef.h"

namespace {

using modeltest::ModelsFixture;
namespace fs = std::filesystem;

// Fixture for loads from the model files. The cache is off, so what a test sees is what the reader
// and the validation made of the files, and the report on ability UID 0 is off unless a test turns
// it on.
class ModelsTest : public ModelsFixture {
protected:
  void SetUp() override {
    ModelsFixture::SetUp();
    sysCachedModels = false;
    sysErroneousZero = false;
  }
  void Mdl(const std::string& Name, const std::string& Body) { Write("Mdl", Name + ".mdl", Body); }
  // Ability definitions 0..7; 7 has Level 2, ProgRate 0, MaxUse 1 and kind 9.
  void Abilities() {
    // Definition 7 is the one with values of its own, so a test can tell values taken from a
    // definition from those given in a model file. The definitions must be set before Load,
    // because the models look them up while they are read.
    for (int32_t I = 0; I <= 7; ++I)
      Write("Abi", "a" + std::to_string(I) + ".abi",
            "UID = " + std::to_string(I) + "\nKind = " + std::to_string(I == 7 ? 9 : 3) +
                (I == 7 ? "\nLevel = 2\nProgRate = 0\nMaxUse = 1\n" : "\n"));
    ModuleData().SetAbiDefs(std::make_unique<TAbiDefs>(Folder("Abi")));
  }
  // Hands the new list to ModuleData, which owns it from then on, and returns it through the
  // global Models. The reference is therefore not the caller's to free.
  TModels& Load() {
    ModuleData().SetModels(std::make_unique<TModels>(Folder("Mdl")));
    return *Models;
  }
};

TEST_F(ModelsTest, SampleModuleLoadsWithTemplatesAndDerivedValues) {
  LoadSampleAbilities();
  TModels L(GameData("Models"));
  ASSERT_GE(L.Count(), 36);
  // A model's UID must equal its position; lookups by UID go straight to that position.
  for (int32_t I = 0; I < L.Count(); ++I) ASSERT_EQ(L.Get(I)->UID, I);
  EXPECT_FALSE(LogHas("[Critical"));
  EXPECT_FALSE(LogHas("[Error"));
  EXPECT_TRUE(L.CheckUIDs);
  EXPECT_FALSE(Application.Terminated());
  // National variant of the line infantry: the rest comes from model 11.
  TModel* Base = L.Get(11);
  TModel* Ard = L.Get(29);
  EXPECT_EQ(Ard->NationTag, "ARD");
  EXPECT_EQ(Ard->Hits, Base->Hits);
  EXPECT_EQ(Ard->OffFire, Base->OffFire);
  EXPECT_EQ(Ard->Text, Base->Text);
  EXPECT_EQ(Ard->Cost, Base->Cost);
  // A template of a template, with a family of its own.
  TModel* Marines = L.Get(33);
  EXPECT_EQ(Marines->NationTag, "ARD");
  // Family 32 is the model's own and not the template's, and the sub type follows from it: the
  // classification table further down gives 1 for 32.
  EXPECT_EQ(Marines->Family, 32);
  EXPECT_EQ(Marines->SubType, 1);
  EXPECT_EQ(Marines->Abilities.Count(), 2);
  // Classification of the domains.
  EXPECT_EQ(L.Get(22)->Kind, 2);
  EXPECT_EQ(L.Get(22)->Domain, domNaval);
  // Ships carry -999 as their weight, whatever else is read.
  EXPECT_EQ(L.Get(22)->Weight, -999);
  EXPECT_EQ(L.Get(28)->Domain, domAir);
  EXPECT_EQ(L.Get(16)->SubType, 3);
  EXPECT_TRUE(L.Get(26)->HasAttribute("*CommerceShip*"));
  EXPECT_FALSE(L.Get(26)->UsesWindGauge);
  EXPECT_TRUE(L.Get(22)->UsesWindGauge);
  // Model 18 leads to 35 through its upgrades. Model 11 has none, and the answer is then the model
  // itself and not null.
  EXPECT_EQ(L.GetLastTechUpgrade(L.Get(18)), L.Get(35));
  EXPECT_EQ(L.GetLastTechUpgrade(L.Get(11)), L.Get(11));
  EXPECT_TRUE(L.Get(3)->IsLeader());
  EXPECT_TRUE(L.Get(3)->CanBeGHQStack);
  EXPECT_EQ(L.Get(22)->CustomNames.Count(), 8);
  EXPECT_EQ(L.Get(23)->CustomNames.Count(), 4);
}

TEST_F(ModelsTest, TemplateGivesEveryAbsentValue) {
  Abilities();
  Mdl("m0", "UID = 0\nName = Zero\n");
  // IsSupport and ShareSupply are 0 here because a model without these keys reads them as true.
  // The copy can be false only if it took the value from this template.
  Mdl("m1", "UID = 1\nName = Base\nHits = 7\nOffFire = 6\nNationTag = AAA\nAbility0 = 7\n"
            "CustomNames = Bold|Brave\nMoney = 12\nSupply = 4\nIsSupport = 0\nShareSupply = 0\n"
            "Move Type = 4\nColor = 1|2|3|4\nText = Base text\n");
  Mdl("m2", "UID = 2\nTemplateUID = 1\nName = Copy\n");
  // Read after m2 in the second pass, so it takes what m2 inherited.
  Mdl("m3", "UID = 3\nTemplateUID = 2\nName = Chain\nSupplyUsage = 3\nAbility1 = 4\n");
  TModels& L = Load();
  ASSERT_EQ(L.Count(), 4);
  TModel* C = L.Get(2);
  EXPECT_EQ(C->Hits, 7);
  EXPECT_EQ(C->OffFire, 6);
  EXPECT_EQ(C->NationTag, "AAA");
  EXPECT_EQ(C->Text, "Base text");
  // The first of the four numbers is the lowest byte: 1 + 2 * 256 + 3 * 65536 + 4 * 16777216 is
  // 0x04030201.
  EXPECT_EQ(C->Color, 0x04030201u);
  EXPECT_EQ(C->MoveType, 4);
  EXPECT_FALSE(C->IsSupport);
  EXPECT_FALSE(C->ShareSupply);
  EXPECT_EQ(C->Cost[astMoney], 12);
  EXPECT_EQ(C->Cost[astSupply], 4);
  ASSERT_EQ(C->Abilities.Count(), 1);
  EXPECT_EQ(C->Abilities.Get(0)->UID, 7);
  // The level has come a long way: definition 7 gives 2, model 1 names that ability without
  // values, and model 2 inherits it.
  EXPECT_EQ(C->Abilities.Get(0)->Level, 2);
  ASSERT_EQ(C->CustomNames.Count(), 2);
  EXPECT_EQ(C->CustomNames.Values.Strings(1), "Brave");
  // A chain of two templates: 7 hits pass from model 1 to 2 and from there to 3, while SupplyUsage
  // is the model's own.
  TModel* Ch = L.Get(3);
  EXPECT_EQ(Ch->Hits, 7);
  EXPECT_EQ(Ch->SupplyUsage, 3);
  // "SupplyUsage" makes the key "Supply" present: the cost reads its default, not the template.
  EXPECT_EQ(Ch->Cost[astSupply], 0);
  EXPECT_EQ(Ch->Abilities.Count(), 1);  // "Ability0" empty: the template's abilities
  EXPECT_FALSE(LogHas("[Critical"));
}

TEST_F(ModelsTest, SelfOrUnknownTemplateIsReported) {
  Mdl("m0", "UID = 0\nName = Zero\nHits = 9\n");
  Mdl("m1", "UID = 1\nTemplateUID = 1\nName = Self\nOffFire = 4\n");
  Mdl("m2", "UID = 2\nTemplateUID = 77\nName = Lost\n");
  // Two models naming each other: the first read does not find the other.
  Mdl("m3", "UID = 3\nTemplateUID = 4\nName = A\n");
  Mdl("m4", "UID = 4\nTemplateUID = 3\nName = B\nHits = 3\n");
  TModels& L = Load();
  ASSERT_EQ(L.Count(), 5);
  EXPECT_EQ(CountInLog("Model names itself as its template in file"), 1);
  // One report is for model 2, whose template 77 does not exist, the other for model 3, whose
  // template 4 has not been read yet. Model 4 finds model 3 and raises none.
  EXPECT_EQ(CountInLog("Template not found in the database, as indicated in file"), 2);
  // Its own template: the absent keys keep the constructor's values.
  TModel* Self = L.Get(1);
  ASSERT_NE(Self, nullptr);
  EXPECT_EQ(Self->OffFire, 4);
  // The values differ from those of a model without a template, which gets cohesion 100 and move
  // type 2. A self-reference is thus a case of its own and not the same as naming no template.
  EXPECT_EQ(Self->Cohesion, 10);
  EXPECT_EQ(Self->MoveType, 1);
  EXPECT_EQ(Self->DetectSea, 1);
  EXPECT_EQ(Self->Family, -1);
  EXPECT_EQ(Self->CombatDeathChance, 0);
  EXPECT_EQ(Self->Name, "Self");
  EXPECT_EQ(Self->Portrait, "InvalidBitmap.bmp");
  // An unknown template: read as a model without template.
  for (int32_t U : {2, 3}) {
    TModel* M = L.Get(U);
    ASSERT_NE(M, nullptr);
    EXPECT_EQ(M->Hits, 1) << U;
    EXPECT_EQ(M->Cohesion, 100) << U;  // not the constructor's 10
    EXPECT_EQ(M->MoveType, 2) << U;
    EXPECT_EQ(M->Family, FamilyNone) << U;
  }
  // Its own key wins over the template, while the absent cohesion comes from model 3, which had
  // already taken the defaults.
  EXPECT_EQ(L.Get(4)->Hits, 3);
  EXPECT_EQ(L.Get(4)->Cohesion, 100);  // from model 3
  // A template fault is reported but does not touch the UIDs; they still run from 0 to 4.
  EXPECT_FALSE(L.SequenceFailed);
}

TEST_F(ModelsTest, KeyRulesOfOneFile) {
  // Several rules meet in this file: a number that cannot be read, a wind gauge on land, two keys
  // that feed the same cost, and an alias that does not exist.
  Mdl("m0", "UID = 0\nName = Land\nHits = abc\nNoWindGauge = 0\nVPTotal = 3\nPrestige = 5\n"
            "HomeArea = $NoSuchArea\n");
  Mdl("m1", "UID = 1\nName = Ship\nFamily = 94\nHits = 4\n");
  Mdl("m2", "UID = 2\nName = Brig\nFamily = 95\nNoWindGauge = 1\nHits = 150\nWeight = 3\n");
  Mdl("m3", "UID = 3\nName = Leader\nLandLeader = 1\nIsSupport = 0\nLeaderRank = 2\n");
  // The counterpart to model 3: the same IsSupport = 0, but without the leader key, so it must be
  // kept.
  Mdl("m4", "UID = 4\nName = Line\nIsSupport = 0\n");
  Mdl("m5", "UID = 5\nName = Plain\n");
  Mdl("m6", "UID = 6\nName = NoHits\nHits = abc\nCohesion = 0\n");
  TModels& L = Load();
  ASSERT_EQ(L.Count(), 7);
  TModel* Land = L.Get(0);
  EXPECT_EQ(Land->Hits, MinInt);  // model 0 keeps what it read, unreported
  // NoWindGauge = 0 would allow the gauge, but the model belongs to the land domain and loses it.
  EXPECT_FALSE(Land->UsesWindGauge);
  // VPTotal gives 3 and Prestige 5 for the same cost; the value of Prestige is the one that stays.
  EXPECT_EQ(Land->Cost[astVP], 5);
  EXPECT_EQ(Land->HomeArea, -1);
  EXPECT_EQ(CountInLog("Bad HomeArea alias for Model of UID"), 1);
  TModel* Ship = L.Get(1);
  EXPECT_TRUE(Ship->UsesWindGauge);
  EXPECT_EQ(Ship->HitsPerShip, 4);
  EXPECT_EQ(Ship->Weight, -999);
  TModel* Brig = L.Get(2);
  EXPECT_FALSE(Brig->UsesWindGauge);
  // The hits per ship keep the 150 that was read, while the model's hits are cut to 99. The order
  // matters: taken after the cut, both would be 99.
  EXPECT_EQ(Brig->HitsPerShip, 150);
  EXPECT_EQ(Brig->Hits, 99);
  EXPECT_EQ(CountInLog("has a Max Hits of"), 1);
  // A leader that says it is no support is made one, with a report.
  EXPECT_TRUE(L.Get(3)->IsSupport);
  EXPECT_EQ(CountInLog("must be a support."), 1);
  EXPECT_TRUE(L.Get(3)->CanBeHQStack);  // absent: leaders may head a stack
  EXPECT_FALSE(L.Get(4)->IsSupport);
  TModel* Plain = L.Get(5);
  // Model 5 gives nothing but its UID and name, so the checks from here list the defaults for
  // absent keys in a model without a template.
  EXPECT_TRUE(Plain->IsSupport);
  EXPECT_TRUE(Plain->ShareSupply);
  EXPECT_EQ(Plain->BaseCohLoss, 100);
  EXPECT_EQ(Plain->DetectSea, 2);
  EXPECT_EQ(Plain->TechUpgCost, "100");
  EXPECT_EQ(Plain->ShortName, "InvalidString");
  EXPECT_EQ(Plain->Portrait, "InvalidBitmap.bmp");
  EXPECT_EQ(Plain->Color, 0xFFFFFFFFu);
  // A value that is no number reads MinInt; validation raises it, with its report.
  TModel* NoHits = L.Get(6);
  EXPECT_EQ(NoHits->Hits, 1);
  EXPECT_EQ(NoHits->Cohesion, 1);
  // All parts must stand in one line of the log, which ties the number to this model. "has to few"
  // is spelled as the program writes it, and -2147483648 is the MinInt the unreadable "abc" left
  // behind.
  EXPECT_TRUE(LogLineHas({"TModel.Create", "The model", "6", "NoHits", "has to few Hits:",
                          "-2147483648", "(Value corrected to 1"}));
  EXPECT_TRUE(LogLineHas({"TModel.Create", "The model", "6", "NoHits",
                          "has a Max Cohesion of 0 or less (Value corrected to 1)"}));
}

TEST_F(ModelsTest, AbilityValuesAndBadAbilityUIDs) {
  Abilities();
  // Turned on so that the use of ability UID 0 is reported; the count below expects this from
  // model 2 alone.
  sysErroneousZero = true;
  // The three ways to write an ability: no values, the first one, or all three. What is missing
  // comes from definition 7 with 2, 0, 1, so "7 |4" gives 4, 0, 1.
  Mdl("m0", "UID = 0\nName = A\nAbility0 = 7\nAbility1 = 7 |4\nAbility2 = 7 |4|5|6\n");
  Mdl("m1", "UID = 1\nName = B\nAbility1 = 7\n");
  // There is no blank before the bar here, unlike in model 0. The UID is then not read as 7 but
  // becomes 0.
  Mdl("m2", "UID = 2\nName = C\nAbility0 = 7|4\n");
  Mdl("m3", "UID = 3\nName = D\nAbility0 = 40 |1|1|1\nAbility1 = -1 |2|2|2\n");
  Mdl("m4", "UID = 4\nName = E\nAbility0 = 3\nAbility1 = 40\nAbility2 = 5\n");
  TModels& L = Load();
  ASSERT_EQ(L.Count(), 5);
  auto Vals = [](const TAbiModel* A) {
    return std::to_string(A->Level) + "," + std::to_string(A->ProgRate) + "," +
           std::to_string(A->MaxUse);
  };
  TModel* A = L.Get(0);
  ASSERT_EQ(A->Abilities.Count(), 3);
  EXPECT_EQ(Vals(A->Abilities.Get(0)), "2,0,1");
  EXPECT_EQ(Vals(A->Abilities.Get(1)), "4,0,1");
  EXPECT_EQ(Vals(A->Abilities.Get(2)), "4,5,6");
  // Ability0 is absent, so Ability1 is not looked at: the keys must run from 0 without a gap.
  EXPECT_EQ(L.Get(1)->Abilities.Count(), 0);
  ASSERT_EQ(L.Get(2)->Abilities.Count(), 1);
  EXPECT_EQ(L.Get(2)->Abilities.Get(0)->UID, 0);
  EXPECT_EQ(CountInLog("is using the Erroneous Ability of UID 0"), 1);
  // UIDs past the list or negative: reported by the lookup, kept without a definition when the
  // file gives every value.
  TModel* D = L.Get(3);
  ASSERT_EQ(D->Abilities.Count(), 2);
  EXPECT_EQ(D->Abilities.Get(0)->Definition, nullptr);
  EXPECT_EQ(D->Abilities.Get(1)->Definition, nullptr);
  EXPECT_EQ(CountInLog("too high"), 2);  // models 3 and 4
  EXPECT_EQ(CountInLog("too low"), 1);
  // Without a definition a missing value cannot be taken: the reading stops there.
  TModel* E = L.Get(4);
  // Ability0 is kept, Ability1 has neither values nor a definition to take them from, and Ability2
  // is not reached although definition 5 exists.
  EXPECT_EQ(E->Abilities.Count(), 1);
  EXPECT_EQ(CountInLog("Wrong abilities definition for model"), 1);
  // Models 1 and 3 share the same defaults and differ in their abilities, which makes their powers
  // comparable.
  EXPECT_DOUBLE_EQ(D->GetPower(), L.Get(1)->GetPower());  // abilities without definition add nothing
}

TEST_F(ModelsTest, CustomNames) {
  // The section sign is a string of its own because a hex escape in C++ takes as many hex digits
  // as follow: written in one literal, "\xA74" would be read as one number and not as the sign and
  // a 4.
  const std::string S = "\xA7";
  // There are two forms. A plain list gives each name the key -1. With section signs the value is
  // made of groups that begin with their key, so 3 with Bold and Brave and then 4 with Quick gives
  // "3:Bold;3:Brave;4:Quick". An empty name in the middle ends up last, and a bar at the end adds
  // none.
  struct Case {
    std::string Value;
    std::string Want;  // key:name pairs joined by ";"
  } Cases[] = {
      {"Bold|Brave", "-1:Bold;-1:Brave"},
      {"Bold|Brave|", "-1:Bold;-1:Brave"},
      {"Bold||Brave", "-1:Bold;-1:Brave;-1:"},
      {" Bold | Brave ", "-1:Bold;-1:Brave"},
      {"3|Bold|Brave" + S + "4|Quick", "3:Bold;3:Brave;4:Quick"},
      {"3|Bold" + S, "-1:3;-1:Bold" + S},  // one section sign at the very end: the plain form
      {"3|Bold" + S + "9" + S + "x|Odd", "3:Bold;-1:Odd"},
  };
  int32_t I = 0;
  for (const Case& C : Cases) {
    // Each case becomes one model whose UID is the index of the case, so Get(K) belongs to
    // Cases[K] and the sequence check passes.
    Mdl("m" + std::to_string(I), "UID = " + std::to_string(I) + "\nCustomNames = " + C.Value + "\n");
    ++I;
  }
  TModels& L = Load();
  ASSERT_EQ(L.Count(), I);
  for (int32_t K = 0; K < I; ++K) {
    const TMixedDoubleList& N = L.Get(K)->CustomNames;
    // Rebuilds the list in the form of Want, with ";" between the pairs but not in front of the
    // first.
    std::string Got;
    for (int32_t J = 0; J < N.Count(); ++J)
      Got += (J ? ";" : "") + N.Keys.Strings(J) + ":" + N.Values.Strings(J);
    EXPECT_EQ(Got, Cases[K].Want) << Cases[K].Value;
  }
  EXPECT_EQ(CountInLog("Error when reading CustomNames string, check format"), 1);
}

TEST_F(ModelsTest, SequenceCheckReportsEveryWrongPositionAndAsksToEnd) {
  Mdl("a", "UID = 0\nName = A\n");
  Mdl("b", "UID = 2\nName = B\n");
  Mdl("c", "UID = 3\nName = C\n");
  // "x" cannot be read as a UID. The list then sorts as -1, 0, 2, 3, so positions 2 and 3 are
  // right again and two positions remain wrong, not four.
  Mdl("d", "UID = x\nName = D\n");
  TModels& L = Load();
  // The bad UID stays as -1 and sorts first: positions 0 (UID -1) and 1 (UID 0) are off.
  ASSERT_EQ(L.Count(), 4);
  EXPECT_EQ(CountInLog("Model UID is not a numeric in file"), 1);
  EXPECT_EQ(CountInLog("has an erroneous UID"), 2);  // positions 0 and 1
  EXPECT_EQ(CountInLog("Error(s) while checking datas, the application will now terminate."), 1);
  EXPECT_TRUE(L.SequenceFailed);
  EXPECT_TRUE(Application.Terminated());
  // The file with the unreadable UID is not counted as loaded, although its model is in the list:
  // the count is 3 and the list holds 4.
  EXPECT_TRUE(LogHas("3  models loaded, out of  4  models files in"));
  // While the check is on, Get refuses an item whose UID is not its position.
  ClearLog();
  // Position 1 holds UID 0 here, so the lookup returns null instead of the wrong model.
  EXPECT_EQ(L.Get(1), nullptr);
  EXPECT_EQ(CountInLog("Data container for models definitions has some discrepancies, for UID"), 1);
}

TEST_F(ModelsTest, LookupsOutOfRange) {
  Mdl("a", "UID = 0\n");
  Mdl("b", "UID = 1\nTechUpg = 0\n");
  // An upgrade that names the model itself would make a walk along the chain endless if it were
  // not stopped.
  Mdl("c", "UID = 2\nTechUpg = 2\n");
  TModels& L = Load();
  EXPECT_EQ(L.Get(3), nullptr);
  EXPECT_EQ(CountInLog("too high"), 1);
  EXPECT_EQ(L.Get(-1), nullptr);
  EXPECT_EQ(CountInLog("too low"), 1);
  EXPECT_EQ(L.GetLastTechUpgrade(L.Get(1)), L.Get(0));
  EXPECT_EQ(L.GetLastTechUpgrade(L.Get(2)), L.Get(2));  // a chain onto itself ends there
  EXPECT_EQ(L.GetLastTechUpgrade(nullptr), nullptr);
  EXPECT_EQ(L.FindTemplate(2), L.Get(2));
  EXPECT_EQ(L.FindTemplate(9), nullptr);
  // A list built without a folder holds no models, so even UID 0 is out of range and the lookup
  // must return null.
  TModels Empty;
  EXPECT_EQ(Empty.Get(0), nullptr);
}

// The rows sit around the points where the result changes: 21 and 22, 57, 61 and 62, 91 and 92,
// 112. Families outside the known range, such as -4 and 500, end as land models of sub type 5.
TEST_F(ModelsTest, FamilyClassificationTable) {
  struct Case {
    int32_t Family, Kind, Domain, SubType;
  } Cases[] = {{0, 0, 0, 5},   {11, 0, 0, 5},  {22, 0, 0, 0},  {23, 0, 0, 0},  {21, 0, 0, 5},
               {32, 0, 0, 1},  {34, 0, 0, 1},  {42, 0, 0, 2},  {52, 0, 0, 3},  {57, 0, 0, 3},
               {61, 0, 0, 5},  {62, 0, 0, 4},  {66, 0, 0, 4},  {72, 0, 0, 5},  {91, 0, 0, 5},
               {92, 2, 2, 6},  {94, 2, 2, 6},  {100, 2, 2, 6}, {112, 0, 1, 5}, {113, 0, 1, 5},
               {121, 0, 1, 5}, {199, 0, 0, 5}, {-4, 0, 0, 5},  {500, 0, 0, 5}};
  for (const Case& C : Cases) {
    // -9 appears nowhere in the table, so an output the function failed to set cannot pass by
    // chance.
    int32_t K = -9, D = -9, S = -9;
    FamilyClassification(C.Family, K, D, S);
    EXPECT_EQ(K, C.Kind) << C.Family;
    EXPECT_EQ(D, C.Domain) << C.Family;
    EXPECT_EQ(S, C.SubType) << C.Family;
  }
}

TEST_F(ModelsTest, ValidationCorrections) {
  // Builds a model that validation leaves alone, so each case spoils one value and any report
  // comes from that value. The UID must not be 0 in the cases, because model 0 is excused from the
  // checks on cohesion and hits.
  auto Make = [](int32_t UID) {
    auto M = std::make_unique<TModel>();
    M->UID = UID;
    M->Family = 23;
    M->Cohesion = 50;
    M->Hits = 5;
    M->MoveType = 2;
    return M;
  };
  // The cases come in pairs around a limit: move type 12 is kept and 13 becomes 6, an upgrade of
  // -1 is kept and -2 is raised to -1. An empty Report means the value is kept or corrected
  // without a word, as with a weight of -5000 that becomes -999.
  struct Case {
    const char* What;
    std::function<void(TModel&)> Set;
    std::function<bool(const TModel&)> Check;
    const char* Report;  // "" for none
  } Cases[] = {
      {"move type 13", [](TModel& M) { M.MoveType = 13; }, [](const TModel& M) { return M.MoveType == 6; },
       "has an erroneous Move Type (Value corrected to Wheeled)"},
      {"move type -1", [](TModel& M) { M.MoveType = -1; }, [](const TModel& M) { return M.MoveType == 6; },
       "has an erroneous Move Type"},
      {"move type 12", [](TModel& M) { M.MoveType = 12; }, [](const TModel& M) { return M.MoveType == 12; }, ""},
      {"cohesion 0", [](TModel& M) { M.Cohesion = 0; }, [](const TModel& M) { return M.Cohesion == 1; },
       "has a Max Cohesion of 0 or less (Value corrected to 1)"},
      {"hits 0", [](TModel& M) { M.Hits = 0; }, [](const TModel& M) { return M.Hits == 1; }, "has to few Hits:"},
      {"tech -1", [](TModel& M) { M.TechUpg = -1; }, [](const TModel& M) { return M.TechUpg == -1; }, ""},
      {"tech -2", [](TModel& M) { M.TechUpg = -2; }, [](const TModel& M) { return M.TechUpg == -1; },
       "has a TechUpg value of "},
      {"train -7", [](TModel& M) { M.TrainUpg = -7; }, [](const TModel& M) { return M.TrainUpg == -1; },
       "has a TrainUpg value of "},
      {"seniority", [](TModel& M) { M.Seniority = 4; }, [](const TModel& M) { return M.Seniority == 0; },
       "has some values pertaining to a leader, but the leader rank is 0 (Value corrected)"},
      {"weight", [](TModel& M) { M.Weight = -5000; }, [](const TModel& M) { return M.Weight == -999; }, ""},
      {"land wind gauge", [](TModel& M) { M.UsesWindGauge = true; },
       [](const TModel& M) { return !M.UsesWindGauge; }, ""},
  };
  for (const Case& C : Cases) {
    ClearLog();
    auto M = Make(3);
    C.Set(*M);
    M->Validate();
    EXPECT_TRUE(C.Check(*M)) << C.What;
    // For a silent case it is not enough that one text is missing; no line about a model may be in
    // the log.
    if (*C.Report) EXPECT_TRUE(LogHas(C.Report)) << C.What;
    else EXPECT_FALSE(LogHas("The model")) << C.What;
  }
  // Model 0 keeps no cohesion and no hits, unreported.
  ClearLog();
  auto Zero = Make(0);
  Zero->Cohesion = 0;
  Zero->Hits = 0;
  Zero->Validate();
  EXPECT_EQ(Zero->Cohesion, 0);
  EXPECT_EQ(Zero->Hits, 0);
  EXPECT_FALSE(LogHas("The model"));
  EXPECT_EQ(Zero->GetPower(), 0.0);
}

TEST_F(ModelsTest, CostListFollowsTheMerchandiseOfEachAsset) {
  // Money and capital both carried by merchandise 3, steel by 5, days by 9; supply, ammunition
  // and power are never converted.
  BindAssets({{atMoney, 3}, {atCapital, 3}, {atSteel, 5}, {atDay, 9}, {atSupply, 7}});
  // Money 12 and capital 2 share merchandise 3 and are added to 14. Coal has no merchandise bound
  // to it and so leaves no entry, though it is in the file.
  Mdl("m0", "UID = 0\nMoney = 12\nCapital = 2\nSteel = 6\nSupply = 4\nAmmo = 1\nDay = 30\n"
            "Coal = 8\n");
  Mdl("m1", "UID = 1\nMoney = -5\n");
  TModels& L = Load();
  ASSERT_EQ(L.Count(), 2);
  const TDoubleList& C = L.Get(0)->CostList;
  ASSERT_EQ(C.Count(), 3);
  // The pairs are merchandise and amount, one after the other: 3 with 14, 5 with 6, 9 with 30.
  // Supply is missing although it was bound to 7.
  EXPECT_EQ(C.Serialize(), "3|14|5|6|9|30|");
  EXPECT_EQ(L.Get(0)->Cost[astSupply], 4);  // kept in the vector
  EXPECT_EQ(L.Get(1)->CostList.Count(), 0);  // a negative amount adds nothing
}

TEST_F(ModelsTest, PowerAndLeaderQueries) {
  TModel M;
  M.OffFire = 4;
  M.DefFire = 4;
  M.Assault = 2;
  M.Protection = 0;
  M.Hits = 10;
  M.TQ = 4;
  M.Initiative = 2;
  M.Range = 1;
  M.Family = 23;
  // The model's own values give 3.3, which is then multiplied by 10.5 / 10 for its 10 hits: 3.465.
  EXPECT_NEAR(M.GetPower(), 3.465, 1e-9);
  TAbiDef Combat, Other;
  Combat.Kind = 10;
  Other.Kind = 3;
  // The list owns the TAbiModel objects, while the definitions are locals that are merely pointed
  // to.
  for (TAbiDef* D : {&Combat, &Other}) {
    auto A = std::make_unique<TAbiModel>();
    A->Definition = D;
    M.Abilities.Add(std::move(A));
  }
  // The two abilities together add 2.0, and they do so before the factor for the hits: 5.3 * 1.05
  // = 5.565.
  EXPECT_NEAR(M.GetPower(), (3.3 + 2.0) * 10.5 / 10.0, 1e-9);
  M.Family = 72;
  // The values and abilities are unchanged; the family alone brings the power to 0.
  EXPECT_EQ(M.GetPower(), 0.0);
  TModel L;
  L.LeaderRank = 2;
  L.Hits = 1;
  L.Strategic = 3;
  L.Offensive = 4;
  L.Defensive = 5;
  // A leader with one hit counts as a leader and nothing else and has no power. With two hits, as
  // set below, the same model is a unit with a leader and gets a power.
  EXPECT_TRUE(L.IsLeaderOnly());
  EXPECT_EQ(L.GetPower(), 0.0);
  EXPECT_EQ(L.GetLeaderRatingSum(), 12);
  L.Hits = 2;
  EXPECT_FALSE(L.IsLeaderOnly());
  // The constructor's ones: A = 1/8 + 1/8 + 1/10 + 1/2 + 2/10, B = 1/8 + 1/8 + 1/4 + 1/6 + 2/20.
  EXPECT_NEAR(L.GetPower(), 1.05 * (0.6 + 1.0 / 6.0) * 2.5 / 2.0, 1e-12);
  L.LeaderRank = 0;
  // The three ratings are still set, but without a rank they do not count.
  EXPECT_EQ(L.GetLeaderRatingSum(), 0);
}

TEST_F(ModelsTest, DayCostFollowsMoveRatio) {
  // The query reads the terrains through a global, which is set to a local list for this test. It
  // must be put back before that list goes out of scope, so the checks in between do not leave the
  // test early.
  TTerrainDefs* Saved = TerrainDefs;
  fs::create_directories(Dir / "NoTerrains");
  TTerrainDefs Local(Folder("NoTerrains"));
  TerrainDefs = &Local;
  auto T = std::make_unique<TTerrainDef>();
  T->UID = 0;
  // The first index is the weather and the second the move type: for the model's type 2, weather 0
  // costs 3 and weather 1 is impassable.
  T->MoveCost[0][2] = 3;
  T->MoveCost[1][2] = ImpassableCost;
  TerrainDefs->Add(std::move(T));
  TModel M;
  M.MoveType = 2;
  // The cost is divided by the ratio in percent: 3 at 200 is 1.5 and gives 2, at 50 it gives 6,
  // and at 1000 the 0.3 still costs 1. A ratio of 0 or less gives 3000 instead of a division, and
  // an impassable terrain stays at 3000 even at 200, where half would be 1500.
  struct Case {
    int32_t Ratio, Weather, Want;
  } Cases[] = {{100, 0, 3}, {200, 0, 2}, {50, 0, 6}, {1000, 0, 1}, {0, 0, 3000}, {-5, 0, 3000},
               {100, 1, 3000}, {200, 1, 3000}};
  for (const Case& C : Cases) {
    M.MoveRatio = C.Ratio;
    EXPECT_EQ(M.GetDayCost(0, C.Weather), C.Want) << C.Ratio << " " << C.Weather;
  }
  TerrainDefs = Saved;
}

TEST_F(ModelsTest, AccentsStrippedForSomeLanguages) {
  Mdl("a", "UID = 0\nName = Garde \xE9lite\nShortName = \xCAl.\nText = Br\xFBl\xE9\n");
  // The language must be set before the load, because the accents are removed while the texts are
  // read and not when they are shown.
  Language = 4;
  TModels& L = Load();
  EXPECT_EQ(L.Get(0)->Name, "Garde elite");
  EXPECT_EQ(L.Get(0)->ShortName, "El.");
  EXPECT_EQ(L.Get(0)->Text, "Brule");
}

TEST_F(ModelsTest, EmptyFolderGivesEmptyList) {
  // The folder exists but holds no file. An empty list has no wrong position, so the sequence
  // check must not ask the program to end.
  fs::create_directories(Dir / "Mdl");
  TModels& L = Load();
  EXPECT_EQ(L.Count(), 0);
  EXPECT_FALSE(Application.Terminated());
  EXPECT_TRUE(LogHas("0  models loaded, out of  0  models files in"));
}

}  // namespace
