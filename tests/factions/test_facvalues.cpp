// A faction's national values: the faction-modifier matrix rebuilt from its scripted
// modifiers, its twelve attributes and its research; the attributes' text; the rulers, their
// text and the faction's three ratings.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/USettings.h"
#include "database/UFacAttrib.h"
#include "database/UResearchDef.h"
#include "database/URulerDef.h"
#include "faction_fixture.h"

namespace {

using factiontest::TFactionTest;
using factiontest::TKeep;

// Definitions of the modifiers' sources, in the faction's world.
class FacValuesTest : public TFactionTest {
protected:
  void SetUp() override {
    TFactionTest::SetUp();
    World->WorldFactionMods = &Mods;
    World->WorldFacAttribDefs = &Atts;
    World->WorldRulerDefs = &Rulers;
    World->WorldResearchDefs = &Research;
    F = AddFaction(0);
    ClearLog();
  }
  void TearDown() override {
    World->WorldFactionMods = nullptr;
    World->WorldFacAttribDefs = nullptr;
    World->WorldRulerDefs = nullptr;
    World->WorldResearchDefs = nullptr;
    TFactionTest::TearDown();
  }

  // A faction modifier definition of the next UID: its (kind, value) pairs and scopes.
  int32_t AddMod(std::vector<std::pair<int32_t, int32_t>> Pairs, std::vector<int32_t> Scopes = {}) {
    auto M = std::make_unique<TFactionMod>();
    M->UID = Mods.Count();
    M->Name = "Mod" + std::to_string(M->UID);
    for (const auto& [K, V] : Pairs) M->Modifiers.Add(K, V);
    for (int32_t S : Scopes) M->Scope.AddInt(S);
    Mods.Add(std::move(M));
    return Mods.Count() - 1;
  }
  // An attribute level (kind, sub-type) granting the modifiers.
  void AddAtt(int32_t Kind, int32_t SubType, std::vector<int32_t> Granted) {
    auto A = std::make_unique<TFacAttribDef>();
    A->UID = Atts.Count();
    A->Kind = Kind;
    A->SubType = SubType;
    for (int32_t G : Granted) A->Modifiers.AddInt(G);
    Atts.Add(std::move(A));
  }
  // A research definition granting and removing modifiers.
  int32_t AddResearch(std::vector<int32_t> Add, std::vector<int32_t> Rem) {
    auto R = std::make_unique<TResearchDef>();
    R->UID = Research.Count();
    for (int32_t A : Add) R->FacModAdd.AddInt(A);
    for (int32_t M : Rem) R->FacModRem.AddInt(M);
    Research.Add(R.release());
    return Research.Count() - 1;
  }
  // The research line of the record naming the items' definitions.
  static std::string ResearchLine(std::vector<int32_t> UIDs) {
    std::string S;
    for (int32_t U : UIDs) S += std::to_string(U) + "|0|RI|100|1|2|0|PH1|PH2|PH3|PH4&";
    return S;
  }
  int32_t AddRulerDef(int32_t Imperialism, int32_t Diplomacy, int32_t Administration, int32_t Policy) {
    auto D = std::make_unique<TRulerDef>();
    D->UID = Rulers.Count();
    D->Kind = 4;
    D->Name = "Ruler " + std::to_string(D->UID);
    D->Imperialism = Imperialism;
    D->Diplomacy = Diplomacy;
    D->Administration = Administration;
    D->Attributes.Add(3, "Stern");
    for (int32_t* P : {&D->FactionOrganization, &D->TechnologicalApproach, &D->TradeAttitude,
                       &D->GovernmentType, &D->SocialOverture, &D->ReligiousAttitude, &D->EconomicModel,
                       &D->MilitarySystem, &D->PowerProjection, &D->EducationLevel, &D->Nationalidentity,
                       &D->Bureaucracy})
      *P = Policy;
    Rulers.Add(D.release());
    return Rulers.Count() - 1;
  }
  // Every cell of the kind, scopes 0 .. 200.
  std::vector<int32_t> Row(int32_t Kind) const {
    std::vector<int32_t> R;
    for (int32_t S = 0; S < TFacModMatrix::ScopeCount; ++S) R.push_back(F->FM_GetFacModValue(Kind, S));
    return R;
  }

  TFactionMods Mods;
  TFacAttribDefs Atts;
  TRulerDefList Rulers;
  TResearchDefs Research;
  TFaction* F = nullptr;
};

TEST_F(FacValuesTest, MatrixFromScriptedAttributeAndResearchModifiers) {
  // No source: every cell 0.
  F->CalcFactionModifiers();
  for (int32_t K = 0; K < TFacModMatrix::KindCount; ++K)
    ASSERT_EQ(Row(K), std::vector<int32_t>(201, 0)) << K;
  // Kind 5 without scope fills every column, the scopeless one included.
  const int32_t Everywhere = AddMod({{5, 10}});
  F->AddScriptedFacMod(Everywhere);
  EXPECT_EQ(Row(5), std::vector<int32_t>(201, 10));
  EXPECT_EQ(F->FM_GetFacModValue(5), 10);
  // Scope 3 with pair (51, 20): that cell alone; read without scope it is 0, and reported
  // while "FullDebug" is on.
  const int32_t Scoped = AddMod({{51, 20}}, {3});
  F->AddScriptedFacMod(Scoped);
  std::vector<int32_t> Expected(201, 0);
  Expected[3] = 20;
  EXPECT_EQ(Row(51), Expected);
  EXPECT_EQ(F->FM_GetFacModValue(51), 0);
  EXPECT_EQ(Errors(), 0);
  {
    TKeep<bool> Debug(FullDebug, true);
    EXPECT_EQ(F->FM_GetFacModValue(51), 0);
    EXPECT_EQ(F->FM_GetFacModValue(51, 3), 20);
  }
  EXPECT_EQ(CountLines({"[Error    ]", "TFaction.FM_GetFacModValue", "The Faction Modifier", "51",
                        "should not have a scope defined in the DB."}),
            1);

  // Attributes: Tech 2 grants kind 80; the value -1 of every other attribute grants nothing.
  const int32_t Trade = AddMod({{80, 15}});
  AddAtt(10, 2, {Trade, Everywhere});
  F->Attributes.SetTech(2);
  EXPECT_EQ(F->FM_GetFacModValue(80), 15);
  EXPECT_EQ(F->FM_GetFacModValue(5), 20);  // scripted and by attribute
  EXPECT_EQ(F->GetTradeModPercent(), 115);

  // Research: two items granting the same modifier apply it once; one removal leaves it,
  // two cancel it.
  const int32_t Transport = AddMod({{81, -150}});
  const int32_t GrantA = AddResearch({Transport}, {}), GrantB = AddResearch({Transport}, {});
  const int32_t Removal = AddResearch({}, {Transport});
  struct TCase {
    std::vector<int32_t> Items;
    int32_t Expected;
  } Cases[] = {{{GrantA, GrantB}, -150}, {{GrantA, GrantB, Removal}, -150}, {{GrantA, Removal, GrantB, Removal}, 0},
               {{Removal, GrantA}, 0}, {{GrantA, 999}, -150}};
  for (const TCase& C : Cases) {
    ASSERT_TRUE(F->Research.UnSerialize(ResearchLine(C.Items)));
    F->CalcFactionModifiers();
    EXPECT_EQ(F->FM_GetFacModValue(81), C.Expected) << ResearchLine(C.Items);
  }
  EXPECT_EQ(F->GetTransportModPercent(), 0);  // -150 + 100, never below 0
  F->Research.Clear();
  F->CalcFactionModifiers();
  EXPECT_EQ(F->GetTransportModPercent(), 100);
}

TEST_F(FacValuesTest, ScriptedListChangesRebuildAndBadPairsHaveNoCell) {
  const int32_t A = AddMod({{7, 4}});
  F->AddScriptedFacMod(A);
  EXPECT_EQ(F->FM_GetFacModValue(7), 4);
  // Adding a UID already listed changes nothing, so no rebuild: a changed cell stays.
  F->FacMods.FillKind(7, 99);
  F->AddScriptedFacMod(A);
  EXPECT_EQ(F->FM_GetFacModValue(7), 99);
  EXPECT_EQ(F->GetScriptedFacMods().Count(), 1);
  F->RemScriptedFacMod(12345);  // not listed: nothing either
  EXPECT_EQ(F->FM_GetFacModValue(7), 99);
  F->RemScriptedFacMod(A);
  EXPECT_EQ(F->FM_GetFacModValue(7), 0);
  EXPECT_EQ(F->GetScriptedFacMods().Count(), 0);

  // Kind 0 is reported and applied; a kind or scope without cell is refused, the rest of the
  // definition applies; values are held within 32 bits.
  F->AddScriptedFacMod(AddMod({{9, -1}}, {2}));
  const int32_t Bad = AddMod({{0, 3}, {203, 5}, {-1, 5}, {9, INT32_MIN}}, {2, 201, -4});
  F->AddScriptedFacMod(Bad);
  EXPECT_EQ(F->FM_GetFacModValue(0, 2), 3);
  EXPECT_EQ(F->FM_GetFacModValue(9, 2), INT32_MIN);
  EXPECT_EQ(CountLines({"[Error    ]", "TFaction.CalcFactionModifiers", "Faction Modifier of UID 0",
                        "Scripted FM Mod" + std::to_string(Bad)}),
            1);
  EXPECT_GE(CountLines({"[Warning  ]", "TFaction.CalcFactionModifiers", "kind out of range", "203"}), 1);
  EXPECT_GE(CountLines({"[Warning  ]", "TFaction.CalcFactionModifiers", "scope out of range", "201"}), 1);
  // A read without cell answers 0.
  EXPECT_EQ(F->FM_GetFacModValue(203), 0);
  EXPECT_EQ(F->FM_GetFacModValue(9, 201), 0);
  EXPECT_EQ(Criticals(), 0);
}

TEST_F(FacValuesTest, AttributesTextAndRebuilds) {
  TFactionAtt Bare(nullptr);
  EXPECT_EQ(Bare.Serialize(), "-1|-1|-1|-1|-1|-1|-1|-1|-1|-1|-1|-1|PH1");
  ASSERT_TRUE(Bare.UnSerialize("1|2|3|4|5|6|7|8|9|10|11|12|PH1"));
  const std::vector<int32_t> Values = {Bare.Tech,       Bare.Trade,     Bare.Government, Bare.Social,
                                       Bare.Religion,   Bare.Economy,   Bare.Military,   Bare.Projection,
                                       Bare.Education,  Bare.NationIdent, Bare.Bureaucracy, Bare.Organization};
  EXPECT_EQ(Values, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
  EXPECT_EQ(Bare.GetByKind(120), 12);
  EXPECT_TRUE(Bare.UnSerialize(""));  // nothing to read: nothing changes
  EXPECT_EQ(Bare.Tech, 1);
  // A wrong count is an error, not the end of the program; the values stay.
  EXPECT_FALSE(Bare.UnSerialize("5|5|5|5|5|5|5|5|5|5|5|5"));
  EXPECT_EQ(Bare.Tech, 1);
  EXPECT_EQ(CountLines({"[Error    ]", "TFactionAtt.UnSerialize", "String items do not match"}), 1);
  EXPECT_EQ(Criticals(), 0);

  // Outside loading every setter rebuilds, also for an unchanged value; while the record is
  // read none does.
  AddAtt(70, 1, {AddMod({{60, 8}})});
  F->Attributes.SetMilitary(1);
  EXPECT_EQ(F->FM_GetFacModValue(60), 8);
  F->FacMods.FillKind(60, 0);
  F->Attributes.SetMilitary(1);
  EXPECT_EQ(F->FM_GetFacModValue(60), 8);
  F->Loading = true;
  F->Attributes.SetMilitary(-1);
  EXPECT_EQ(F->FM_GetFacModValue(60), 8);
  F->Loading = false;

  // In the record: written, read back (the reader rebuilds once at its end); a damaged
  // attribute line refuses the faction.
  F->Attributes.SetMilitary(1);
  F->SetFactionKind(2);
  const std::string Text = Write(*F);
  auto Back = Read(Text);
  ASSERT_NE(Back, nullptr);
  EXPECT_EQ(Back->Attributes.Military, 1);
  EXPECT_EQ(Back->GetFactionKind(), 2);
  EXPECT_EQ(Back->FM_GetFacModValue(60), 8);
  EXPECT_EQ(Write(*Back), Text);
  std::string Damaged = Text;
  const std::string Line41 = F->Attributes.Serialize();
  Damaged.replace(Damaged.find(Line41), Line41.size(), "1|2|3");
  EXPECT_EQ(Read(Damaged), nullptr);
  EXPECT_EQ(CountLines({"[Error    ]", "TFaction.UnSerialize", "National attributes unreadable"}), 1);
  EXPECT_EQ(Criticals(), 0);
}

TEST_F(FacValuesTest, RulerRatingsByDiplomacyMode) {
  TKeep<int32_t> Mode(rulDiplomacyMode, 1);
  EXPECT_EQ(F->GetImperialism(), 5);
  F->Rulers.AddRuler(AddRulerDef(6, 2, 9, -1), 1, false, false);
  EXPECT_EQ(F->GetImperialism(), 5);
  EXPECT_EQ(F->GetDiplomacy(), 5);
  EXPECT_EQ(F->GetAdministration(), 5);
  rulDiplomacyMode = 2;
  F->Rulers.AddRuler(AddRulerDef(7, 3, 1, -1), 2, false, false);
  EXPECT_EQ(F->GetImperialism(), 9);  // 13, held within 1 .. 9
  EXPECT_EQ(F->GetDiplomacy(), 5);
  EXPECT_EQ(F->GetAdministration(), 9);
  EXPECT_EQ(F->GetRulerValue(), 9);
  F->Rulers.Clear();
  EXPECT_EQ(F->GetImperialism(), 1);  // none: 0, held at the least value
  TKeep<int32_t> Max(rulerMaxValue, 20);
  F->Rulers.AddRuler(0, 1, false, false);
  F->Rulers.AddRuler(1, 1, false, false);
  EXPECT_EQ(F->GetImperialism(), 13);
}

TEST_F(FacValuesTest, AddingRulersPostsAttributesAndReplacement) {
  const int32_t Head = AddRulerDef(3, 4, 5, 1), Minister = AddRulerDef(2, 2, 2, 7);
  AddAtt(110, 1, {AddMod({{100, 6}})});
  // At another post than the head's the attributes stay.
  TRulerItem* M = F->Rulers.AddRuler(Minister, 2, true, false);
  ASSERT_NE(M, nullptr);
  EXPECT_EQ(M->Post, 2);
  EXPECT_EQ(M->Name, "Ruler 1");
  EXPECT_EQ(M->GetRulerDef(), Rulers.Get(Minister));
  EXPECT_EQ(F->Attributes.Tech, -1);
  // The head's definition gives all twelve (each setter rebuilding the modifiers).
  F->Rulers.AddRuler(Head, 0, true, false);
  EXPECT_EQ(F->Attributes.Serialize(), "1|1|1|1|1|1|1|1|1|1|1|1|PH1");
  EXPECT_EQ(F->GetFactionKind(), 1);
  EXPECT_EQ(F->FM_GetFacModValue(100), 6);
  Rulers.Get(Head)->Bureaucracy = -1;
  F->Rulers.AddRuler(Head, 0, true, true);
  EXPECT_EQ(F->Attributes.Bureaucracy, -1);
  EXPECT_EQ(F->FM_GetFacModValue(100), 0);
  // Replace takes out the first ruler of the post only.
  F->Rulers.AddRuler(Minister, 2, false, false);
  ASSERT_EQ(F->Rulers.Count(), 3);
  TRulerItem* Second = F->Rulers.Get(2);
  F->Rulers.AddRuler(Head, 2, false, true);
  ASSERT_EQ(F->Rulers.Count(), 3);
  EXPECT_EQ(F->Rulers.GetByPost(2), Second);
  EXPECT_EQ(F->Rulers.GetByPost(7), nullptr);

  // A definition that does not exist: reported, the item as it was made.
  TRulerItem* Lost = F->Rulers.AddRuler(77, 4, true, false);
  EXPECT_EQ(Lost->UID, -1);
  EXPECT_EQ(Lost->Imperialism, 0);
  EXPECT_EQ(CountLines({"[Error    ]", "TRulerItem.AssignRulerDef", "Could not get ruler def from DB"}), 1);
  // Ratings set from anywhere stay within 1 .. 9.
  Lost->SetImperialism(12);
  Lost->SetDiplomacy(-4);
  EXPECT_EQ(Lost->Imperialism, 9);
  EXPECT_EQ(Lost->Diplomacy, 1);
  EXPECT_EQ(Lost->GetRulerDef(), nullptr);
}

TEST_F(FacValuesTest, RulerListText) {
  TRulerList L(F);
  EXPECT_EQ(L.Serialize(), "");
  EXPECT_TRUE(L.UnSerialize(""));
  // An empty list has no first ruler: nil, reported.
  EXPECT_EQ(L.Get(0), nullptr);
  EXPECT_EQ(CountLines({"[Critical ]", "TRulerList.Get", "Index out of range (Index/MaxIndex):", "0", "-1"}), 1);
  L.AddRuler(AddRulerDef(2, 3, 4, -1), 0, false, false);
  TRulerItem* Nameless = L.AddRuler(AddRulerDef(5, 6, 7, -1), 1, false, false);
  Nameless->Name.clear();
  EXPECT_EQ(L.Get(5), L.Get(0));
  const std::string Text = L.Serialize();
  EXPECT_EQ(Text,
            "[RISingle]0|4|Ruler 0|2|3|4|0[RISingle][RIAttrib]3|Stern|[RIAttrib]&"
            "[RISingle]1|4|RI|5|6|7|1[RISingle][RIAttrib]3|Stern|[RIAttrib]&");
  EXPECT_EQ(Nameless->Name, "RI");
  TRulerList Back(F);
  ASSERT_TRUE(Back.UnSerialize(Text));
  EXPECT_EQ(Back.Serialize(), Text);
  EXPECT_EQ(Back.Get(1)->Name, "RI");
  EXPECT_EQ(Back.Get(1)->Attributes.Values[0], "Stern");
  // Ratings are read as written, without bounds.
  ASSERT_TRUE(Back.UnSerialize("[RISingle]0|4|X|12|0|-3|x[RISingle][RIAttrib][RIAttrib]&&"));
  EXPECT_EQ(Back.Get(0)->Imperialism, 12);
  EXPECT_EQ(Back.Get(0)->Post, -1);
  // A name that would split the item is stored with "/".
  Back.Get(0)->Name = "A|B&C";
  TRulerList Again(F);
  ASSERT_TRUE(Again.UnSerialize(Back.Serialize()));
  EXPECT_EQ(Again.Get(0)->Name, "A/B/C");

  // A second item of six fields: an empty list, false, an error (not the end of the program).
  const std::string Six = "[RISingle]1|4|Y|5|6|7[RISingle][RIAttrib][RIAttrib]&";
  EXPECT_FALSE(Back.UnSerialize(Text.substr(0, Text.find('&') + 1) + Six));
  EXPECT_EQ(Back.Count(), 0);
  EXPECT_EQ(CountLines({"[Error    ]", "TRulerItem.UnSerialize", "wrong number of single elements"}), 1);
  EXPECT_EQ(CountLines({"[Error    ]", "TRulerList.UnSerialize", "Unable to unserialize the Ruler Item"}), 1);

  // The faction record keeps its rulers; a damaged ruler line leaves the faction without
  // rulers, read all the same.
  F->Rulers.AddRuler(0, 0, false, false);
  const std::string Record = Write(*F);
  auto Read1 = Read(Record);
  ASSERT_NE(Read1, nullptr);
  EXPECT_EQ(Read1->Rulers.Serialize(), F->Rulers.Serialize());
  std::string Damaged = Record;
  const std::string Line45 = F->Rulers.Serialize();
  Damaged.replace(Damaged.find(Line45), Line45.size(), Six);
  auto Read2 = Read(Damaged);
  ASSERT_NE(Read2, nullptr);
  EXPECT_EQ(Read2->Rulers.Count(), 0);
  EXPECT_EQ(Criticals(), 2);  // the two look-ups out of range above, only
}

// The matrix beside a plain reading of it (every cell of every kind stored, each write made
// cell by cell) over random writes, clears and reads: rows taken at a first write, rows kept
// over a clear and taken again by other kinds, sums held within 32 bits.
TEST(FacModMatrixTest, AgreesWithAPlainMatrixOverRandomWrites) {
  constexpr int32_t Kinds = TFacModMatrix::KindCount, Scopes = TFacModMatrix::ScopeCount;
  struct TPlain {
    std::vector<int32_t> Cells = std::vector<int32_t>(static_cast<size_t>(Kinds) * Scopes, 0);
    std::vector<uint8_t> Scoped = std::vector<uint8_t>(Kinds, 0);
    int32_t& At(int32_t K, int32_t S) { return Cells[static_cast<size_t>(K) * Scopes + static_cast<size_t>(S)]; }
  };
  auto Held = [](int64_t V) { return static_cast<int32_t>(std::clamp<int64_t>(V, INT32_MIN, INT32_MAX)); };
  for (uint32_t Seed = 1; Seed <= 6; ++Seed) {
    std::mt19937 Rng(Seed);
    auto Pick = [&](int32_t N) { return static_cast<int32_t>(Rng() % static_cast<uint32_t>(N)); };
    // Few kinds in some seeds (rows taken again and again), every kind in others.
    const int32_t KindRange = Seed % 2 ? 12 : Kinds;
    auto Value = [&] {
      switch (Pick(4)) {
        case 0: return Pick(2) ? INT32_MAX - Pick(3) : INT32_MIN + Pick(3);
        default: return Pick(201) - 100;
      }
    };
    TFacModMatrix M;
    TPlain P;
    for (int32_t Step = 0; Step < 3000; ++Step) {
      const int32_t K = Pick(KindRange), S = Pick(Scopes), V = Value();
      switch (Pick(16)) {
        case 0:
          M.Clear();
          std::fill(P.Cells.begin(), P.Cells.end(), 0);
          break;
        case 1: case 2: case 3: case 4: case 5:
          M.AddScoped(K, S, V);
          P.At(K, S) = Held(static_cast<int64_t>(P.At(K, S)) + V);
          break;
        case 6: case 7: case 8: {
          M.AddUnscoped(K, V);
          const int32_t Sum = Held(static_cast<int64_t>(P.At(K, 0)) + V);
          for (int32_t C = 0; C < Scopes; ++C) P.At(K, C) = Sum;
          break;
        }
        case 9: case 10:
          M.FillKind(K, V);
          for (int32_t C = 0; C < Scopes; ++C) P.At(K, C) = V;
          break;
        case 11:
          M.MarkScoped(K);
          P.Scoped[static_cast<size_t>(K)] = 1;
          break;
        default:
          break;
      }
      ASSERT_EQ(M.Get(K, S), P.At(K, S)) << Seed << " " << Step;
      ASSERT_EQ(M.IsScoped(K), P.Scoped[static_cast<size_t>(K)] != 0);
      ASSERT_EQ(M.IsScopelessRead(K, TFacModMatrix::NoScope), P.Scoped[static_cast<size_t>(K)] != 0);
      ASSERT_FALSE(M.IsScopelessRead(K, S == TFacModMatrix::NoScope ? 0 : S));
      if (Step % 250 == 249) {
        for (int32_t Kind = 0; Kind < Kinds; ++Kind)
          for (int32_t C = 0; C < Scopes; ++C) {
            ASSERT_EQ(M.Get(Kind, C), P.At(Kind, C)) << Seed << " " << Kind << " " << C;
          }
      }
    }
    ASSERT_LE(M.RowsHeld(), KindRange);
  }
}

// A faction holds rows only for the kinds written since the last rebuild; the rest read 0.
TEST(FacModMatrixTest, RowsOnlyForKindsWritten) {
  TFacModMatrix M;
  EXPECT_EQ(M.RowsHeld(), 0);
  for (int32_t K = 0; K < TFacModMatrix::KindCount; ++K)
    for (int32_t S : {0, TFacModMatrix::NoScope, TFacModMatrix::ScopeCount - 1}) ASSERT_EQ(M.Get(K, S), 0);
  M.AddScoped(40, 3, 7);
  M.AddUnscoped(80, 15);
  M.AddUnscoped(80, 5);
  EXPECT_EQ(M.RowsHeld(), 2);
  EXPECT_EQ(M.Get(40, 3), 7);
  EXPECT_EQ(M.Get(40, 4), 0);
  EXPECT_EQ(M.Get(80, TFacModMatrix::NoScope), 20);
  EXPECT_EQ(M.Get(81, 0), 0);
  M.Clear();
  EXPECT_EQ(M.RowsHeld(), 0);
  EXPECT_EQ(M.Get(40, 3), 0);
  EXPECT_EQ(M.Get(80, 0), 0);
  // A row kept over the clear and taken by another kind starts from 0.
  M.AddScoped(41, 5, 1);
  EXPECT_EQ(M.Get(41, 3), 0);
  EXPECT_EQ(M.Get(41, 0), 0);
  EXPECT_EQ(M.Get(41, 5), 1);
}

}  // namespace
