// Structures: creation, the definition-derived tests, the list with its duplicate rule and
// look-ups, and the "{StrucList}" / "{Structure}" records.
#include <gtest/gtest.h>

#include <chrono>

#include "database/UFactionDef.h"
#include "regions_fixture.h"

namespace {

using namespace regiontest;

class StructuresTest : public TRegionsTest {
protected:
  // A completed structure of the definition at the level, with siege points.
  static std::unique_ptr<TStructure> At(int32_t Def, int32_t Level, int32_t Siege) {
    auto S = MakeStruc(Def, 1);
    S->SetLevel(Level);
    S->SiegePts = Siege;
    return S;
  }
  static std::string Written(const TStructures& L) {
    TStringList Out;
    EXPECT_TRUE(L.Serialize(&Out));
    return Out.Text();
  }
};

TEST_F(StructuresTest, Creation) {
  TStructureStruc R;
  UStructures::MakeStructureStruc(sdFort, 2, R);
  EXPECT_EQ(R.UID, -2);
  EXPECT_EQ(R.Level, 1);
  EXPECT_EQ(R.Name, "_genName");
  TStructures L(1);
  TStructure Fort(&L, R, true);
  EXPECT_EQ(Fort.UID, FirstGameUID);
  EXPECT_EQ(Fort.Name, "Fort");
  EXPECT_EQ(Fort.DaysLeft, 30);
  EXPECT_TRUE(Fort.IsConstructionPending());
  EXPECT_FALSE(Fort.IsInConstruction());
  Fort.DaysLeft = 12;
  EXPECT_TRUE(Fort.IsInConstruction());
  EXPECT_EQ(Fort.Producing, 1);
  EXPECT_EQ(Fort.StrucFaction, Faction(1));
  EXPECT_EQ(Fort.GetStrucList(), &L);
  // A saved UID is kept and moves the counter past it.
  R.UID = 1000050;
  R.Name = "Old keep";
  TStructure Keep(nullptr, R, false);
  EXPECT_EQ(Keep.UID, 1000050);
  EXPECT_EQ(Keep.Name, "Old keep");
  EXPECT_TRUE(Keep.IsCompleted());
  EXPECT_EQ(MakeGameUID(uidNew), 1000051);
  // Faction 0 is not linked at creation: the field already holds it.
  R.FactionUID = 0;
  TStructure Mine(nullptr, R, false);
  EXPECT_EQ(Mine.StrucFaction, nullptr);
  Mine.LinkFaction();
  EXPECT_EQ(Mine.StrucFaction, Faction(0));  // the local player's faction
  // Linked, a structure takes its owner's definition.
  ModuleData().SetFactionDefs(std::make_unique<TFactionDefs>());
  TFactionDefStruc D;
  D.UID = 1;
  D.Name = "Northmen";
  D.FactionTag = "NOR";
  FactionDefs->Add(std::make_unique<TFactionDef>(D));
  EXPECT_EQ(Mine.FacDefUID, 0);
  Mine.SetFactionUID(1);
  EXPECT_EQ(Mine.FacDefUID, 1);
  ModuleData().SetFactionDefs(nullptr);
  EXPECT_EQ(Errors() + Criticals() + Warnings(), 0) << AllLog();

  // The creation checks: only the first failing one is reported.
  R.Name = "InvalidString";
  R.UID = -1;
  TStructure NoName(nullptr, R, false);
  R.Name = "x";
  TStructure NoUID(nullptr, R, false);
  R.UID = -2;
  R.FactionUID = -4;
  TStructure NoFaction(nullptr, R, false);
  EXPECT_EQ(CountLines({"[Warning  ]", "TStructure.Create", "no name"}), 1);
  EXPECT_EQ(CountLines({"[Critical ]", "TStructure.Create", "creation, UID data"}), 1);
  EXPECT_EQ(CountLines({"[Critical ]", "TStructure.Create", "FactionUID data"}), 1);
}

TEST_F(StructuresTest, DefinitionTests) {
  struct TCase {
    int32_t Def, Level, Siege;
    bool Breached;
  };
  // A fort is breached when its siege points reach its level, anything else at once.
  for (const TCase& C : std::vector<TCase>{{sdFort, 3, 2, false},
                                           {sdFort, 3, 3, true},
                                           {sdFort, 3, 0, false},
                                           {sdDepot, 3, 1, true},
                                           {sdDepot, 3, 0, false},
                                           {sdCity, 1, 1, true}}) {
    SCOPED_TRACE(std::to_string(C.Def) + " level " + std::to_string(C.Level) + " siege " +
                 std::to_string(C.Siege));
    EXPECT_EQ(At(C.Def, C.Level, C.Siege)->IsBreached(), C.Breached);
  }
  auto Fort = At(sdFort, 0, 0);
  EXPECT_EQ(Fort->Level, 1);
  Fort->SetLevel(9);
  EXPECT_EQ(Fort->Level, 5);
  EXPECT_FALSE(Fort->CanBeRazed());
  Fort->SetLevel(2);
  EXPECT_TRUE(Fort->CanBeRazed());
  // A city, fort or harbour is always active; other kinds as wanted.
  auto City = At(sdCity, 1, 0);
  City->Active = 0;
  EXPECT_TRUE(City->IsActive());
  EXPECT_EQ(City->Active, 1);
  City->UpdateActive(false);
  EXPECT_EQ(City->Active, 1);
  auto Mill = At(sdMill, 1, 0);
  EXPECT_FALSE(Mill->IsActive());
  Mill->UpdateActive(true);
  EXPECT_TRUE(Mill->IsActive());
  Mill->UpdateActive(false);
  EXPECT_FALSE(Mill->IsActive());
  // Attributes "A 5|*ECC*|B".
  auto Shrine = At(sdShrine, 1, 0);
  EXPECT_EQ(Shrine->GetAttributeParam("*ECC*"), 1);
  EXPECT_EQ(Shrine->GetAttributeParam("A"), 5);
  EXPECT_EQ(Shrine->GetAttributeParam("B"), 1);
  EXPECT_EQ(Shrine->GetAttributeParam("C"), 0);
  EXPECT_EQ(Shrine->GetAttributeParam("a"), 0);
  EXPECT_TRUE(Shrine->IsSupplyCenter());
  EXPECT_FALSE(City->IsSupplyCenter());
  // Build weight 100 at level 2 with the level power 70: 100 x 0.7^2.
  Mill->SetLevel(2);
  EXPECT_EQ(Mill->GetBuildWeight(0), 49);
  EXPECT_EQ(Mill->GetBuildWeight(2), 0);
  EXPECT_EQ(Shrine->GetKind(), skVarious);
  // Inputs and outputs, by asset or by merchandise.
  EXPECT_FALSE(Mill->HasInputs());
  StrucDefs->Get(sdMill)->Inputs[astCoal] = 2;
  StrucDefs->Get(sdMill)->OutputMerchandises.Add(7, 3);
  StrucDefs->Get(sdMill)->PopClasses[1] = 40;
  EXPECT_TRUE(Mill->HasInputs());
  EXPECT_TRUE(Mill->HasOutputs());
  EXPECT_FALSE(City->HasOutputs());
  EXPECT_EQ(Mill->GetInputAssets()[astCoal], 2);
  EXPECT_EQ(Mill->GetOutputMerchs()->GetValue(7), 3);
  EXPECT_EQ(Mill->GetClassNeeds()[1], 40);
  EXPECT_TRUE(At(sdHarbor, 1, 0)->IsHarbor());
}

TEST_F(StructuresTest, ListLookups) {
  TStructures L(-1);
  EXPECT_EQ(L.GetMainStruc(), nullptr);
  EXPECT_EQ(L.GetMaxAttributeParam("A"), MinInt);
  for (int32_t Def : {sdShrine, sdMill, sdDepot, sdCity}) {
    auto S = At(Def, 1, 0);
    ASSERT_TRUE(L.AddStruc(S, true));
  }
  EXPECT_EQ(L.GetMainStruc()->StrucDefUID, sdCity);
  auto Fort = At(sdFort, 1, 0);
  ASSERT_TRUE(L.AddStruc(Fort, true));
  EXPECT_EQ(L.GetMainStruc()->StrucDefUID, sdFort);
  EXPECT_EQ(L.GetDepot(), L.Get(2));
  EXPECT_EQ(L.GetHarbor(), nullptr);
  EXPECT_EQ(L.FindByDef(sdMill), L.Get(1));
  EXPECT_TRUE(L.HasKind(skProdSite));
  EXPECT_FALSE(L.HasKind(skHarbor));
  EXPECT_TRUE(L.HasAttribute("*ECC*"));
  EXPECT_EQ(L.GetMaxAttributeParam("A"), 5);
  std::vector<TStructure*> With;
  EXPECT_EQ(L.GetStrucsWithAttribute("B", With), L.Get(0));
  EXPECT_EQ(With.size(), 1u);
  EXPECT_EQ(L.GetStrucsWithAttribute("Z", With), nullptr);
  EXPECT_TRUE(With.empty());
  EXPECT_TRUE(L.HasStrucNamed("Mill"));
  EXPECT_FALSE(L.HasStrucNamed("mill"));
  EXPECT_EQ(L.Get(9), nullptr);
}

TEST_F(StructuresTest, DuplicatesAreRefused) {
  TStructures L(-1);
  auto First = At(sdFort, 1, 0);
  ASSERT_TRUE(L.AddStruc(First, true));
  EXPECT_EQ(First, nullptr);  // the list holds it now
  // The second fort is refused and stays the caller's; the error only under Report.
  auto Second = At(sdFort, 1, 0);
  EXPECT_FALSE(L.AddStruc(Second, false));
  EXPECT_EQ(Errors(), 0);
  EXPECT_FALSE(L.AddStruc(Second, true));
  ASSERT_NE(Second, nullptr);
  EXPECT_EQ(Second->StrucList, nullptr);
  EXPECT_EQ(CountLines({"[Error    ]", "TStructure.AddStruc", "A structure of kind", "1",
                        "is already in the region of UID", "-1", "and don't accepts duplicates."}),
            1);
  // A definition that accepts duplicates.
  for (int32_t I = 0; I < 2; ++I) {
    auto Mill = At(sdMill, 1, 0);
    EXPECT_TRUE(L.AddStruc(Mill, true));
  }
  EXPECT_EQ(L.Count(), 3);
}

TEST_F(StructuresTest, RecordRoundTrip) {
  for (const char* Eol : {"\r\n", "\n"}) {
    SCOPED_TRACE(Eol[0] == '\r' ? "CR LF" : "LF");
    BuildMap({{"A", 0, 0, {}}, {"B", 0, 0, {}}, {"C", 0, 0, {}}});
    ResetGameUIDs();
    ClearLog();
    std::string X = ReplaceAll(Fixture("StrucList.txt"), "\r\n", "\n");
    if (Eol[0] == '\r') X = ReplaceAll(X, "\n", "\r\n");
    TStructures First(-1);
    ASSERT_TRUE(First.UnSerialize(Lines(X).get()));
    // The fourth block is a second fort: refused with the error, and freed.
    ASSERT_EQ(First.Count(), 3);
    EXPECT_EQ(CountLines({"[Error    ]", "TStructure.AddStruc", "is already in the region of UID",
                          "2"}),
              1);
    EXPECT_EQ(First.ListRegionUID, 2);
    const TStructure& Fort = *First.Get(0);
    EXPECT_EQ(Fort.UID, 1000005);
    EXPECT_EQ(Fort.Level, 3);
    EXPECT_EQ(Fort.SiegePts, 2);
    EXPECT_EQ(Fort.Name, "Northwatch");
    EXPECT_EQ(Fort.Text, "");  // "NULL"
    EXPECT_EQ(Fort.StrucFaction, Faction(1));
    // An older block of nine integer lines: the rest keep their values; no name or text.
    const TStructure& Old = *First.Get(1);
    EXPECT_EQ(Old.DaysLeft, 12);
    EXPECT_EQ(Old.Producing, 0);
    EXPECT_EQ(Old.Reserved1, 7);
    EXPECT_EQ(Old.FacDefUID, 0);
    EXPECT_EQ(Old.Name, "");
    EXPECT_EQ(First.Get(2)->Name, "Lower Mill");
    EXPECT_EQ(First.Get(2)->Text, "grinds grain");
    EXPECT_EQ(First.Get(0)->StrucList, &First);
    // The game UIDs read move the counter past them.
    EXPECT_EQ(MakeGameUID(uidNew), 1000010);

    const std::string W1 = Written(First);
    TStructures Second(-1);
    ASSERT_TRUE(Second.UnSerialize(Lines(W1).get()));
    EXPECT_EQ(Written(Second), W1);
    // What the writer puts down: CR LF line ends, structures indented by two blanks.
    EXPECT_EQ(W1.substr(0, 31), "{StrucList}\r\n2\r\n  {Structure}\r\n");
    EXPECT_NE(W1.find("\r\n  Lower Mill\r\n  grinds grain\r\n  {/Structure}\r\n"),
              std::string::npos);
    EXPECT_EQ(W1.find("NULL"), std::string::npos);
  }
}

TEST_F(StructuresTest, CopyTakesANewUID) {
  auto S = At(sdMill, 2, 1);
  S->Text = "by the river";
  auto C = TStructure::CreateCopy(*S);
  ASSERT_NE(C, nullptr);
  EXPECT_NE(C->UID, S->UID);
  EXPECT_EQ(C->Level, 2);
  EXPECT_EQ(C->SiegePts, 1);
  EXPECT_EQ(C->Text, "by the river");
  EXPECT_EQ(C->StrucList, nullptr);
}

TEST_F(StructuresTest, BadBlocks) {
  const std::string Good = "{Structure}\n1000003\n2\n1\n0\n1\n0\n1\n1\n0\n0\n0\n0\nDepot\n\n{/Structure}\n";
  struct TCase {
    const char* Name;
    std::string Text;
    bool Read;
  };
  const std::vector<TCase> Cases = {
      {"good", Good, true},
      {"no end tag", ReplaceAll(Good, "{/Structure}\n", ""), false},
      {"lower-case start tag", ReplaceAll(Good, "{Structure}", "{structure}"), false},
      {"start tag only", "{Structure}\n", false},
      {"empty", "", false},
      {"tags only", "{Structure}\n{/Structure}\n", true},
      {"non-numeric field", ReplaceAll(Good, "\n2\n", "\nx2\n"), true},
      {"hexadecimal field", ReplaceAll(Good, "\n2\n", "\n$2\n"), true},
      {"megabyte name", ReplaceAll(Good, "Depot", std::string(1 << 20, 'D')), true},
      {"negative UID", ReplaceAll(Good, "1000003", "-5"), true},
      {"unknown definition", ReplaceAll(Good, "\n2\n", "\n99\n"), true},
  };
  for (const TCase& K : Cases) {
    SCOPED_TRACE(K.Name);
    auto S = TStructure::CreateFromList(nullptr, *Lines(K.Text));
    EXPECT_EQ(S != nullptr, K.Read);
  }
  EXPECT_EQ(CountLines({"[Warning  ]", "TStructure.UnSerialize", "Wrong end tag, found:"}), 1);
  EXPECT_EQ(CountLines({"[Warning  ]", "TStructure.UnSerialize", "Wrong start tag, found:",
                        "{structure}", "expected:", "{Structure}"}),
            1);
  EXPECT_EQ(CountLines({"TStructure.UnSerialize", "Too few entries"}), 2);
  // A field that is no number ends the integers: the rest go to the name and the text.
  auto S = TStructure::CreateFromList(nullptr, *Lines(ReplaceAll(Good, "\n2\n", "\nx2\n")));
  EXPECT_EQ(S->UID, 1000003);
  EXPECT_EQ(S->Name, "x2");
  EXPECT_EQ(S->Text, "1");
  // A structure of no definition answers every definition test neutrally, after the
  // definition list's report.
  auto Unknown = TStructure::CreateFromList(nullptr, *Lines(ReplaceAll(Good, "\n2\n", "\n99\n")));
  EXPECT_FALSE(Unknown->IsHarbor() || Unknown->CanDuplicate() || Unknown->IsConstructionPending());
  EXPECT_EQ(Unknown->GetKind(), -1);
  EXPECT_EQ(Unknown->GetBuildWeight(0), 0);
  EXPECT_TRUE(LogLineHas({"[Critical ]", "TStrucDefs.Get"}));
  // The list: tags checked, a missing end tag reads nothing.
  TStructures L(4);
  const std::string List = "{StrucList}\n4\n" + Good + "{/StrucList}\n";
  EXPECT_FALSE(L.UnSerialize(Lines(ReplaceAll(List, "{/StrucList}\n", "")).get()));
  EXPECT_FALSE(L.UnSerialize(Lines("").get()));
  EXPECT_FALSE(L.UnSerialize(nullptr));
  EXPECT_EQ(L.Count(), 0);
  // A structure block cut short inside the list is dropped; the ones before it stay.
  const std::string Cut = "{StrucList}\n4\n" + Good + "{Structure}\n1000004\n{/StrucList}\n";
  EXPECT_TRUE(L.UnSerialize(Lines(Cut).get()));
  EXPECT_EQ(L.Count(), 1);
  EXPECT_TRUE(LogLineHas({"TStructures.UnSerialize", "Struc List of Rgn UID:", "Wrong end tag"}));
  EXPECT_FALSE(L.Serialize(nullptr));
  EXPECT_TRUE(LogLineHas({"[Critical ]", "TStructures.Serialize", "Uninialized container data"}));
}

TEST_F(StructuresTest, TenThousandInOneRegion) {
  // Ten thousand duplicable sites in region 2 of the game, and a thousand forts of which
  // one stands (each refusal is a report).
  std::string Mills = "{StrucList}\r\n2\r\n", Forts = Mills;
  for (int32_t I = 0; I < 10000; ++I)
    Mills += "  {Structure}\r\n  " + std::to_string(1000001 + I) + "\r\n  4\r\n  1\r\n  {/Structure}\r\n";
  for (int32_t I = 0; I < 1000; ++I)
    Forts += "  {Structure}\r\n  " + std::to_string(2000001 + I) + "\r\n  1\r\n  1\r\n  {/Structure}\r\n";
  Mills += "{/StrucList}\r\n";
  Forts += "{/StrucList}\r\n";
  TRegion* View = Faction(1)->Regions.Fetch(2, true);
  const auto Start = std::chrono::steady_clock::now();
  ASSERT_TRUE(View->RegionStructures->UnSerialize(Lines(Mills).get()));
  EXPECT_EQ(View->RegionStructures->Count(), 10000);
  EXPECT_EQ(Cmns().Get(2)->Structures->Count(), 10000);
  TStructures Keep(3);
  ASSERT_TRUE(Keep.UnSerialize(Lines(Forts).get()));
  EXPECT_EQ(Keep.Count(), 1);
  EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(30));
  EXPECT_EQ(CountLines({"[Error    ]", "TStructure.AddStruc"}), 999);
}

}  // namespace
