// Units and elements: creation checks, filling from the definition, element creation and
// experience levels; and the text helpers of the records.
#include "forces/URecordText.h"
#include "tests/forces/forces_fixture.h"

namespace {

using forcestest::TForcesTest;

class UnitTest : public TForcesTest {};

TEST_F(UnitTest, CreationChecksRunInOrder) {
  TUnitStruc S;
  InitUnitStruc(S);
  TUnit Defaults(S);
  EXPECT_FALSE(Defaults.Created);
  EXPECT_EQ(CountLines({"[Critical ]", "TUnit.Create",
                        "Initialization failure on unit creation, Faction data"}),
            1);
  S.FactionUID = 7;
  TUnit NoType(S);
  EXPECT_EQ(CountLines({"TUnit.Create", "UnitType data"}), 1);
  S.UnitType = 0;
  TUnit NoRegion(S);
  EXPECT_EQ(CountLines({"TUnit.Create", "StartSubSpace data"}), 1);
  S.StartSubSpace = 12;
  S.Name = "";
  TUnit Ok(S);
  EXPECT_TRUE(Ok.Created);
  EXPECT_EQ(Ok.Name, "");  // any other name than "_genName" is kept, also an empty one
  S.Name = "_genName";
  TUnit Named(S);
  // A generated name: the faction's first free number and the definition's name.
  EXPECT_EQ(Named.Name, "I. Brigade");
  EXPECT_EQ(Named.CreationName, "I. Brigade");
  EXPECT_EQ(Named.StratMoveTarget, -1);
  EXPECT_EQ(Named.TargetUID, -1);
}

TEST_F(UnitTest, FillFromUnitDefTakesTheEntriesInOrder) {
  struct TCase {
    int32_t Count;
    std::vector<int32_t> Models;
  };
  const TCase Cases[] = {
      {3, {0, 0, 1}},
      {-1, {0, 0, 1, 1, 4, 4}},
      {9, {0, 0, 1, 1, 4, 4}},
      {0, {}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Count);
    TGroup* G = NewStack(Faction, "G");
    TUnit* U = G->CreateUnit(4, -2, "Division", 4);
    ASSERT_NE(U, nullptr);
    EXPECT_TRUE(U->FillFromUnitDef(C.Count, -1, -1, 0));
    ASSERT_EQ(U->Count(), static_cast<int32_t>(C.Models.size()));
    for (int32_t I = 0; I < U->Count(); ++I) EXPECT_EQ(U->Get(I)->ModelUID, C.Models[I]);
    EXPECT_EQ(U->Active, 1);  // no leader
  }
}

TEST_F(UnitTest, ElementsOfTheWrongKindOrAnUnknownModelAreRefused) {
  TGroup* G = NewStack(Faction, "G");
  TUnit* U = G->CreateUnit(0, -2, "Brigade", 4);
  ASSERT_NE(U, nullptr);
  ClearLog();
  EXPECT_EQ(U->CreateSubUnits(3, 2, -1, -1, "_genName"), nullptr);  // naval into land
  EXPECT_EQ(U->CreateSubUnits(99, 2, -1, -1, "_genName"), nullptr);
  EXPECT_EQ(U->Count(), 0);
  EXPECT_EQ(CountLines({"[Error    ]", "SubUnit kind differs from Unit kind"}), 1);
  EXPECT_EQ(CountLines({"[Error    ]", "SubUnit Def is unknown"}), 1);
  TSubUnit* E = U->CreateSubUnits(0, 2, 0, 0, "Rear Guard");
  ASSERT_NE(E, nullptr);
  EXPECT_EQ(U->Count(), 2);
  EXPECT_EQ(E->Hits, 1);  // 0 percent still gives one hit
  EXPECT_EQ(E->Cohesion, 1);
  EXPECT_EQ(E->Name, "Rear Guard");
  EXPECT_EQ(E->UnitUID, U->UID);
  EXPECT_EQ(E->FactionUID, 7);
}

TEST_F(UnitTest, CustomNamesAreGivenOnceLeadersKeepTheModelName) {
  TGroup* G = NewStack(Faction, "G");
  TUnit* U = G->CreateUnit(0, -2, "Brigade", 4);
  ASSERT_NE(U, nullptr);
  TSubUnit* Last = U->CreateSubUnits(5, 3, -1, -1, "_genName");
  ASSERT_EQ(U->Count(), 3);
  EXPECT_EQ(Last, U->Get(2));
  EXPECT_EQ(U->Get(0)->Name, "Old Guard");
  EXPECT_EQ(U->Get(1)->Name, "Young Guard");
  EXPECT_EQ(U->Get(2)->Name, "Grenadiers");  // every custom name taken: the model's name
  TUnit* L = G->CreateUnit(3, -2, "Smith", 4);
  ASSERT_TRUE(L->FillFromUnitDef(-1, -1, -1, 0));
  EXPECT_EQ(L->Get(0)->Name, "General Smith");
  EXPECT_EQ(L->Active, 1);  // strategic rating 5
}

TEST_F(UnitTest, ExperienceLevels) {
  TGroup* G = NewStack(Faction, "G");
  TUnit* U = NewUnit(G, 0, "B");
  ASSERT_NE(U, nullptr);
  TSubUnit* E = U->Get(0);  // progression rate 10
  struct TCase {
    int32_t Experience, Level;
  };
  for (const TCase& C : {TCase{0, 0}, TCase{9, 0}, TCase{10, 1}, TCase{29, 1}, TCase{30, 2},
                         TCase{60, 3}}) {
    E->SetExperience(C.Experience);
    EXPECT_EQ(E->GetExpLevel(), C.Level) << C.Experience;
  }
  E->SetExperience(10);
  EXPECT_EQ(E->GetExpToNextLevel(), 30);
  E->SetExperience(-5);
  EXPECT_EQ(E->Experience, 0);
  E->SetHits(-5);
  EXPECT_EQ(E->Hits, 0);
  TSubUnit* Guns = U->Get(2);  // no progression: experience stays
  Guns->SetExperience(50);
  EXPECT_EQ(Guns->Experience, 0);
  EXPECT_EQ(Guns->GetExpToNextLevel(), 10000);
  U->RaiseExpLevels(2, false, false);
  EXPECT_EQ(U->Get(1)->GetExpLevel(), 2);
}

// A level of no experience is 0 at any rate: the rate is then read only where its reading
// reports (here a model family the faction modifiers have no scope for), and the level's
// reading writes the lines the rate's own reading writes.
TEST_F(UnitTest, ExperienceLevelReadsTheRateWhereItReports) {
  TGroup* G = NewStack(Faction, "G");
  TUnit* U = NewUnit(G, 0, "B");
  ASSERT_NE(U, nullptr);
  TSubUnit* E = U->Get(0);  // progression rate 10
  TModel* M = E->GetModel();
  const int32_t Family = M->Family;
  struct TCase {
    const char* Name;
    int32_t Family, Experience, Level;
  };
  const TCase Cases[] = {
      {"no experience", Family, 0, 0},
      {"no experience, family out of the modifiers' scopes", 500, 0, 0},
      {"experience, family out of the modifiers' scopes", 500, 30, 2},
      {"experience", Family, 30, 2},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    M->Family = C.Family;
    E->Experience = C.Experience;
    ClearLog();
    (void)E->GetProgRate();
    const int32_t RateLines = CountLines({"TFaction.FM_GetFacModValue"});
    EXPECT_EQ(RateLines, C.Family == Family ? 0 : 2);
    ClearLog();
    E->CalcExpLevel();
    EXPECT_EQ(E->GetExpLevel(), C.Level);
    EXPECT_EQ(CountLines({"TFaction.FM_GetFacModValue"}), RateLines);
  }
  M->Family = Family;
}

TEST_F(UnitTest, RecordTextHelpers) {
  struct TCase {
    const char* Text;
    const char* Line;
  };
  const TCase Cases[] = {
      {"", "NULL"},
      {"NULL", "%4EULL"},
      {"null", "null"},
      {"{Group}", "%7BGroup}"},
      {"a|b&c", "a%7Cb%26c"},
      {"100%", "100%25"},
      {"%7B", "%257B"},
  };
  for (const TCase& C : Cases) {
    EXPECT_EQ(RecordTextLine(C.Text), C.Line) << C.Text;
    EXPECT_EQ(RecordTextFromLine(C.Line), C.Text) << C.Text;
  }
  // Texts written before escaping existed read as they were.
  EXPECT_EQ(RecordTextFromLine("100% sure"), "100% sure");
  EXPECT_EQ(RecordTextFromLine("%41"), "%41");
  EXPECT_TRUE(IsRecordInteger("-12"));
  EXPECT_FALSE(IsRecordInteger("+5"));
  EXPECT_FALSE(IsRecordInteger("$1F"));
  EXPECT_FALSE(IsRecordInteger(""));
  EXPECT_EQ(RecordInteger("1-2"), 0);
  EXPECT_EQ(RecordInteger("99999999999"), 0);
}

}  // namespace
