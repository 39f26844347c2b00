// Agendas and a stack's agenda list: the 27-field text and its reading, the value, the goal
// names, the weighted draw, the selections by kind and the list's "&" text; hostile texts give
// the initial agenda and never stop the reading.
#include <ctime>
#include <memory>

#include "core/URandomBag.h"
#include "database/UMap.h"
#include "database/URegionDef.h"
#include "forces/UAIAgenda.h"
#include "tests/support/TestEnv.h"

namespace {

// Checks single agendas and agenda lists through their text form, their arithmetic and the choices
// made from a list. The fixture points the global RegionDefs at a small map of its own, since an
// agenda's report looks up its region's name there, and puts the old pointer back afterwards. The
// single-agenda tests share one defend agenda and its written form, so a change of the field
// layout has to be made in both. The list tests build their input from descriptors, either
// directly or through ListOf, and compare agendas by pointer where it matters which of two equal
// ones was chosen.
class AgendaTest : public qortest::TQorTest {
protected:
  void SetUp() override {
    qortest::TQorTest::SetUp();
    OldMap = RegionDefs;
    // A map of 413 regions; 412 is Harbour Flats.
    for (int32_t I = 0; I <= 412; ++I) {
      auto R = std::make_unique<TRegionDef>();
      R->UID = I;
      R->Name = I == 412 ? "Harbour Flats" : "Region " + std::to_string(I);
      Map.Add(std::move(R));
    }
    RegionDefs = &Map;
  }
  void TearDown() override {
    // Map is a member and dies with the fixture, so the global must stop pointing at it here.
    RegionDefs = OldMap;
    qortest::TQorTest::TearDown();
  }
  static TAIAgenda Defend() {
    TAIAgenda A(1000001);
    A.SetKind(2);
    A.TargetRegion = 412;
    A.BeginTurn = 12;
    A.EndTurn = 14;
    A.BaseValue = 700;
    A.Fitness = 80;
    A.Priority = 50;
    return A;
  }
  static void ExpectInitial(const TAIAgenda& A) {
    // Owner -1 is part of the comparison, because the owner is the first field written and reading
    // a text resets it to -1.
    TAIAgenda I(-1);
    EXPECT_EQ(A.Serialize(), I.Serialize());
  }
  TMap Map;
  TMap* OldMap = nullptr;
};

// The order is owner, AuxUID, kind, base value, region, fitness, priority, begin turn and end
// turn, then eight more fields and the ten PH ones: 27 in all.
const char* const DefendText =
    "1000001|-1|2|700|412|80|50|12|14|-1|-1|DEPREC|-1|-1|-1|-1|-1|PH0|PH1|PH2|PH3|PH4|PH5|PH6|PH7|PH8|PH9";

TEST_F(AgendaTest, TheDefendAgendaWritesItsTwentySevenFieldsAndReadsBackButTheOwner) {
  const TAIAgenda A = Defend();
  EXPECT_EQ(A.Serialize(), DefendText);
  // 700 x 80 x 50 = 2800000, divided by 100 gives 28000.
  EXPECT_EQ(A.GetValue(), 28000);
  EXPECT_EQ(A.Text(), "Agenda: Defend, Value: 28000, Region: 412 Harbour Flats");
  TAIAgenda B(5);
  // A leftover value that the text must overwrite; if reading skipped that field, 77 would show up
  // in the second comparison.
  B.AuxGroupUID = 77;
  B.UnSerialize(DefendText);
  EXPECT_EQ(B.OwnerUID, -1) << "the owner is the list's to set";
  B.OwnerUID = A.OwnerUID;
  EXPECT_EQ(B.Serialize(), DefendText);
  // Every field in its own place.
  TAIAgenda C(3);
  // Nearly every field gets a number of its own, so one that is dropped or read into another's
  // place changes the text written by D.
  C.AuxUID = 1, C.SetKind(35), C.BaseValue = -2, C.TargetRegion = 4, C.Fitness = 5, C.Priority = 6;
  C.BeginTurn = 7, C.EndTurn = 8, C.TargetFactionUID = 9, C.TargetUnitUID = 10, C.AuxGroupUID = 11;
  C.PostureOverride = 12, C.SpecialOrder1 = 13, C.SpecialOrder2 = 14, C.SpecialOrder3 = 15;
  TAIAgenda D(3);
  D.UnSerialize(C.Serialize());
  D.OwnerUID = 3;
  EXPECT_EQ(D.Serialize(), C.Serialize());
  TAIAgenda E(0);
  E.CopyFrom(C);
  // Unlike reading a text, CopyFrom takes the owner along: E began with 0 and now writes 3.
  EXPECT_EQ(E.Serialize(), C.Serialize());
}

TEST_F(AgendaTest, GoalNamesAndValues) {
  for (const auto& [Kind, Name] : std::vector<std::pair<int32_t, std::string>>{
           {7, "Unknown objective"}, {10, "Unknown objective"}, {36, "Unknown objective"}, {-1, "Unknown objective"},
           {15, "All Goal, invalid!"}, {0, "no goal"}, {23, "Recon&Raid"}, {35, "Amphib. Operation"}})
    EXPECT_EQ(TAIAgenda::GoalName(Kind), Name) << Kind;
  TAIAgenda A(1);
  // Unset base value: the products wrap in 32 bits.
  A.Fitness = 1, A.Priority = 1;
  // An unset base value is INT32_MIN; times 1 and 1 it stays as it is, and the division leaves
  // -21474836.
  EXPECT_EQ(A.GetValue(), INT32_MIN / 100);
  // 100 is even, so the product is a multiple of 2^32 and its low 32 bits are 0.
  A.Priority = 100;
  EXPECT_EQ(A.GetValue(), 0) << "-2147483648 x 100 keeps no low bits";
  A.BaseValue = -700, A.Fitness = 80, A.Priority = 50;
  EXPECT_EQ(A.GetValue(), -28000);
  A.Fitness = -80;
  EXPECT_EQ(A.GetValue(), 28000);
  A.TargetRegion = 5000;  // off the map: no name, no report
  EXPECT_EQ(A.Text(), "Agenda: no goal, Value: 28000, Region: 5000 ");
  EXPECT_EQ(Criticals(), 0) << AllLog();
}

TEST_F(AgendaTest, TextsOfAnotherShapeGiveTheInitialAgenda) {
  const std::string T = DefendText;
  // Cutting at the last "|" leaves 26 fields, while adding "|PH10" makes 28: one too few and one
  // too many.
  const std::string Fields26 = T.substr(0, T.rfind('|'));
  for (const std::string& Bad : {Fields26, T + "|PH10", std::string(), std::string("garbage"),
                                 // kinds outside the goal kinds
                                 std::string("1|-1|36|700|412|80|50|12|14|-1|-1|DEPREC|-1|-1|-1|-1|-1|PH0|PH1|PH2|PH3|PH4|PH5|PH6|PH7|PH8|PH9"),
                                 std::string("1|-1|-5|700|412|80|50|12|14|-1|-1|DEPREC|-1|-1|-1|-1|-1|PH0|PH1|PH2|PH3|PH4|PH5|PH6|PH7|PH8|PH9")}) {
    TAIAgenda A(9);
    A.UnSerialize(Bad);
    ExpectInitial(A);
  }
  // A text ending in "|" does not count an empty last field; a field that is no integer
  // reads 0.
  TAIAgenda A(9);
  A.UnSerialize(T + "|");
  EXPECT_EQ(A.GetValue(), 28000);
  A.UnSerialize("1|x|2|700|412|80|50|12|14|-1|-1|DEPREC|-1|-1|-1|-1|-1|PH0|PH1|PH2|PH3|PH4|PH5|PH6|PH7|PH8|PH9");
  EXPECT_EQ(A.AuxUID, 0);
  EXPECT_EQ(A.Kind, 2);
}

TEST_F(AgendaTest, ListTextEndsWithAmpersandAndReadsBackOwnedByTheGroup) {
  TAIAgendas L;
  TAIADesc D;
  TAIAgenda::InitDescriptor(D);
  D.OwnerUID = 1000001, D.Kind = 2, D.BaseValue = 700, D.TargetRegion = 412, D.Fitness = 80, D.Priority = 50;
  D.BeginTurn = 12, D.EndTurn = 14;
  L.AddFromDesc(D);
  D.Kind = 1;
  L.AddFromDesc(D);
  const std::string S = L.Serialize();
  ASSERT_EQ(S.back(), '&');
  TAIAgendas R;
  R.UnSerialize(42, S);
  ASSERT_EQ(R.Count(), 2);
  // The owner comes from the argument, not from the 1000001 in the text.
  EXPECT_EQ(R.Items(0)->OwnerUID, 42);
  EXPECT_EQ(R.Items(1)->Kind, 1);
  R.UnSerialize(1000001, S);
  // A second reading replaces the two agendas already held; if it added to them, the text would
  // come out twice as long.
  EXPECT_EQ(R.Serialize(), S);
  R.UnSerialize(1, "");
  EXPECT_TRUE(R.Empty());
  // Runs of "&" count as one separator; a field that is no agenda still gives one.
  R.UnSerialize(1, "x&&" + L.Items(0)->Serialize() + "&");
  EXPECT_EQ(R.Count(), 3);
}

// A list of agendas of the given values (base value v, fitness and priority 100, i.e. value
// 100 v) and kinds.
std::unique_ptr<TAIAgendas> ListOf(const std::vector<std::pair<int32_t, int32_t>>& KindValue) {
  auto L = std::make_unique<TAIAgendas>();
  for (const auto& [Kind, Value] : KindValue) {
    TAIADesc D;
    // Fitness 10 times priority 10, divided by 100, is 1, so the agenda's value equals its base
    // value: 600 stays 600.
    D.OwnerUID = 1, D.Kind = Kind, D.BaseValue = Value, D.Fitness = 10, D.Priority = 10;
    L->AddFromDesc(D);
  }
  return L;
}

TEST_F(AgendaTest, WeightsFollowTheValuesAtOrAboveZero) {
  struct TCase {
    std::vector<int32_t> Values;
    std::vector<int32_t> Weights;
  };
  // Each weight is the value as a percentage of the highest one, and at least 1: 300 of 600 gives
  // 50, while 1 of 1000000 would round down to 0 and is raised to 1. Values below 0 get 1 as well,
  // so every agenda can still be drawn.
  for (const TCase& C : std::vector<TCase>{{{600, 300, 0}, {100, 50, 1}},
                                           {{0, 0}, {1, 1}},
                                           // all below 0: equal weights, not the most negative first
                                           {{-50, -100}, {1, 1}},
                                           {{-50, 200}, {1, 100}},
                                           {{1, 1000000}, {1, 100}}}) {
    std::vector<std::pair<int32_t, int32_t>> KV;
    for (int32_t V : C.Values) KV.push_back({1, V});
    EXPECT_EQ(ListOf(KV)->PickWeights(), C.Weights);
  }
  // The draw follows the weights: 600 against 0 (weights 100 and 1).
  auto L = ListOf({{1, 600}, {1, 0}});
  int32_t First = 0;
  for (int32_t I = 0; I < 2000; ++I) First += L->PickWeighted() == L->Items(0);
  // With weights 100 and 1 about 1980 of the 2000 draws should hit the first agenda, so 1900
  // leaves ample room for chance.
  EXPECT_GT(First, 1900);
  EXPECT_EQ(TAIAgendas().PickWeighted(), nullptr);
  auto One = ListOf({{1, -5}});
  EXPECT_EQ(One->PickWeighted(), One->Items(0));
}

TEST_F(AgendaTest, SelectionsByKind) {
  auto L = ListOf({{1, 50}, {2, 70}, {1, 80}, {1, 80}, {2, -10}, {3, -1}});
  EXPECT_EQ(L->BestOfKind(1), L->Items(2)) << "the first of the highest value";
  // Kind -1 stands for any kind; the 80 of kind 1 beats the 70 of kind 2.
  EXPECT_EQ(L->BestOfKind(-1), L->Items(2));
  EXPECT_EQ(L->BestOfKind(3), nullptr) << "values below 0 never qualify";
  EXPECT_EQ(L->BestInKinds(AIKinds({2, 3})), L->Items(1));
  EXPECT_TRUE(L->HasKindIn(AIKinds({3, 200})));
  EXPECT_FALSE(L->HasKindIn(AIKinds({4, 300})));
  std::vector<TAIAgenda*> F;
  L->FilterByKinds(AIKinds({2}), F);
  // The filter looks at the kind alone, so the agenda of value -10 is included although BestOfKind
  // would pass it over.
  EXPECT_EQ(F, (std::vector<TAIAgenda*>{L->Items(1), L->Items(4)}));
  // Both pointers are taken before the list shrinks, because the indexes shift when agendas are
  // removed.
  TAIAgenda* Best1 = L->Items(2);
  TAIAgenda* Best2 = L->Items(1);
  L->KeepOnlyKinds(AIKinds({1, 2}), true);
  // With true, one agenda per kind survives, the best one, and the survivors keep their order: 70
  // of kind 2 stood before 80 of kind 1.
  ASSERT_EQ(L->Count(), 2);
  EXPECT_EQ(L->Items(0), Best2);
  EXPECT_EQ(L->Items(1), Best1);
  auto M = ListOf({{1, 5}, {2, 5}, {3, 5}});
  M->Items(0)->Priority = 1000;
  EXPECT_EQ(M->MaxPriority(), 1000);
  // The bound itself counts: the priorities are 1000, 10 and 10.
  EXPECT_EQ(M->CountPriorityAtLeast(10), 3);
  M->DeleteKinds(AIKinds({1, 3}));
  ASSERT_EQ(M->Count(), 1);
  EXPECT_EQ(M->Items(0)->Kind, 2);
  EXPECT_EQ(TAIAgendas().MaxPriority(), 0);
}

TEST_F(AgendaTest, AHundredThousandAgendasReadInTimeProportionalToTheText) {
  auto L = ListOf({{1, 600}});
  std::string One = L->Items(0)->Serialize() + "&";
  std::string Big;
  for (int32_t I = 0; I < 100000; ++I) Big += One;
  const std::clock_t Start = std::clock();
  TAIAgendas R;
  R.UnSerialize(7, Big);
  const double Seconds = static_cast<double>(std::clock() - Start) / CLOCKS_PER_SEC;
  EXPECT_EQ(R.Count(), 100000);
  // The limit is loose on purpose of the comparison: a reader that went back to the start of this
  // text of some ten million characters for each agenda would pass over hundreds of billions of
  // them.
  EXPECT_LT(Seconds, 30.0);
}

}  // namespace
