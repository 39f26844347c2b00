// Unit names and images, and the model change of elements.
#include <gtest/gtest.h>

#include "forces_fixture.h"

#include "core/UFileParser.h"
#include "core/ULocalize.h"
#include "database/UFactionDef.h"
#include "database/UModel.h"
#include "forces/USubUnit.h"
#include "forces/UUnit.h"

using namespace forcestest;

namespace {

// Checks how a unit's shown name, short name and image names are put together, and how an element
// changes its model. The name is derived on asking from the unit's own name, its elements' models,
// its command link and tag, and the faction's definition. So the tests alter those inputs on live
// units and ask again. The fixture supplies the two texts the name rules fill in, each with a
// marker where the name goes. The last test checks the name against the same rules written out
// with the unit's predicates.
class UnitNames : public TForcesTest {
protected:
  void SetUp() override {
    TForcesTest::SetUp();
    SetLocalText("strHQUnitNameAppend", std::string(PlaceholderMarker) + " headquarters");
    SetLocalText("strCombinedUnitWithLeader", std::string(PlaceholderMarker) + " commanding");
  }
  void TearDown() override {
    ClearLocalTexts();
    TForcesTest::TearDown();
  }
};

}  // namespace

TEST_F(UnitNames, ALoneLeaderShowsTheUnitsName) {
  TGroup* G = NewStack(Faction, "Staff");
  TUnit* U = NewUnit(G, 3, "General Smith");
  U->Get(0)->Name = "John Smith";
  U->SetName("General Jones");
  EXPECT_EQ(U->GetName(), "General Jones");
  // The element keeps its own name, saved the same whether or not the name was asked for.
  TStringList L;
  // Serialized after GetName was asked, so a name lookup that wrote the unit's name into the
  // element would show up both in the element and in the saved text.
  ASSERT_TRUE(U->Serialize(L));
  EXPECT_EQ(U->Get(0)->Name, "John Smith");
  EXPECT_NE(L.Text().find("  John Smith"), std::string::npos) << L.Text();
}

// The unit is built straight from its structure and so holds no elements. Both name lookups must
// then fall back on the unit's name without reaching for a first element, even with a
// combined-units text set.
TEST_F(UnitNames, AUnitWithoutElementsAnswersItsName) {
  TUnitStruc S;
  InitUnitStruc(S);
  S.UnitType = 1;
  S.Name = "Empty";
  S.FactionUID = Faction->UID;
  S.StartSubSpace = 12;
  TUnit U(S);
  U.CombinedUnits = "0|A|1|B&";
  EXPECT_EQ(U.GetName(), "Empty");
  EXPECT_EQ(U.GetShortName(), "Empty");
}

TEST_F(UnitNames, UnlinkedHeadquartersAreMarkedOnce) {
  Models->Get(2)->Family = 0;
  TModel* HQ = AddModel("Staff", 0, 2, 10);
  HQ->Family = 12;
  HQ->IsSupport = true;
  AddDef("HQ Division", {{HQ->UID, 1}});
  const int32_t Def = ListUnitDefs->Count() - 1;
  TGroup* G = NewStack(Faction, "Army");
  const struct {
    const char* Base;
    const char* Shown;
  } Cases[] = {{"1st Army", "1st Army headquarters"}, {"1st Army HQ", "1st Army HQ"},
               {"QG de la 1re armée", "QG de la 1re armée"}, {"hq of the guard", "hq of the guard headquarters"}};
  // The suffix is left out when the name already holds an "HQ" or "QG" mark. The match is
  // case-sensitive, so "hq of the guard" still gets it.
  for (const auto& C : Cases) {
    TUnit* U = NewUnit(G, Def, C.Base);
    U->SetName(C.Base);
    EXPECT_EQ(U->GetName(), C.Shown) << C.Base;
    // Setting the link alone brings the bare name back, so the suffix belongs to the answer and is
    // not stored in the unit's name.
    U->GHQLink = "GHQ";
    EXPECT_EQ(U->GetName(), C.Base) << "a linked headquarters shows its own name";
  }
}

// Precedence runs from the unit's own short name to its definition's, then to the cut display
// name. Each source is set or cleared in turn to expose the next.
TEST_F(UnitNames, ShortNames) {
  TGroup* G = NewStack(Faction, "Army");
  TUnit* U = NewUnit(G, 0, "The Very Long Brigade Name");
  EXPECT_EQ(U->GetShortName(), "The Very Long Bri") << "17 characters of the display name";
  U->ShortName = "VLB";
  EXPECT_EQ(U->GetShortName(), "VLB");
  ListUnitDefs->Get(0)->ShortName = "Bde";
  U->ShortName.clear();
  EXPECT_EQ(U->GetShortName(), "Bde");
  Models->Get(2)->ShortName = "Smith";
  TUnit* L = NewUnit(G, 1, "Staff");
  EXPECT_EQ(L->GetShortName(), "Smith") << "a unit with a leader: its leader's short name";
}

TEST_F(UnitNames, ImageSuffixOfTheMostNumerousModel) {
  TModel* A = AddModel("Twelve", 0, 2, 10);
  TModel* B = AddModel("Seven", 0, 2, 10);
  A->Portrait = "port_twelve";
  B->Portrait = "seven";
  // Model B has the lower UID here only when built first: order the two counts by UID.
  AddDef("Mixed", {{A->UID, 3}, {B->UID, 3}});
  TGroup* G = NewStack(Faction, "Army");
  TUnit* U = NewUnit(G, ListUnitDefs->Count() - 1, "Mixed");
  EXPECT_EQ(U->GetImageSuffix(), "_twelve") << "equal counts: the lower model UID";
  EXPECT_EQ(U->GetUnitImageName(), "Unit_twelve");
  EXPECT_EQ(U->GetArmyImageName(), "Army_twelve");
  // Changing one of the three A elements turns 3:3 into 2 of A against 4 of B. The stored suffix
  // must be emptied as well, since a model change made directly on the element does not reset it.
  U->Get(0)->ModelUID = B->UID;
  U->ImageSuffix.clear();
  EXPECT_EQ(U->GetImageSuffix(), "seven") << "four against two; no \"_\": the whole portrait";
  // A bitmap on the definition overrides the portrait for both answers, and here the suffix is not
  // cleared first.
  ListUnitDefs->Get(U->UnitType)->Bitmap = "Custom";
  EXPECT_EQ(U->GetUnitImageName(), "Custom");
  EXPECT_EQ(U->GetImageSuffix(), "Custom");
}

TEST_F(UnitNames, ModelChange) {
  TGroup* G = NewStack(Faction, "Army");
  TUnit* U = NewUnit(G, 0, "Brigade");
  TSubUnit* E = U->Get(0);
  E->Name = "Own Name";
  E->Hits = 7;
  const int32_t Last = Models->Count() - 1;
  // With false the element keeps its own name, and with true it takes the new model's. Hits stay
  // at 7 either way, while the maximum follows the model.
  E->ChangeModelType(Last, false);
  EXPECT_EQ(E->ModelUID, Last);
  EXPECT_EQ(E->Name, "Own Name");
  EXPECT_EQ(E->Hits, 7);
  EXPECT_EQ(E->MaxHits(), Models->Get(Last)->Hits);
  E->ChangeModelType(4, true);
  EXPECT_EQ(E->Name, "Hussars");
  // The two UIDs just outside the list, one below and one past the end. Each is refused with one
  // logged error and leaves model 4 in place.
  for (int32_t Bad : {-1, Models->Count()}) {
    E->ChangeModelType(Bad, true);
    EXPECT_EQ(E->ModelUID, 4) << Bad;
  }
  EXPECT_EQ(Errors(), 2);
  // The technology chain: 0 -> 5 -> 4; only generation "G1" is obsolete for the faction.
  Models->Get(0)->TechUpg = 5;
  Models->Get(5)->TechUpg = 4;
  Models->Get(5)->Generation = "G1";
  Models->Get(4)->Generation = "G2";
  Faction->TextLine[60] = "G1|";
  E->ChangeModelType(0, false);
  // Traced: 0 steps to 5 unconditionally; 5 is of "G1", which the faction lists as obsolete, so it
  // goes on to 4; "G2" is not listed, so it stops there.
  E->TechUpgradeLastGen(true);
  EXPECT_EQ(E->ModelUID, 4) << "one step always, then on while the generation is obsolete";
  EXPECT_EQ(E->Name, "Hussars");
  Faction->TextLine[60].clear();
  E->ChangeModelType(0, false);
  E->TechUpgradeLastGen(false);
  EXPECT_EQ(E->ModelUID, 5) << "one step only";
  E->ChangeModelType(1, false);
  // The name was still another model's before this call, as the change above keeps it. Passing
  // true renames the element even though no step is taken.
  E->TechUpgradeLastGen(true);
  EXPECT_EQ(E->ModelUID, 1) << "no chain: the model stays";
  EXPECT_EQ(E->Name, "Field Guns");
}

// The name read with one walk of the elements answers as the rules read with the unit's own
// predicates (each walking the elements): every mix of a leader, line, support, general and
// division headquarters elements, with and without a formation level, command link and tag,
// and a faction that names its headquarters after their leader or not.
TEST_F(UnitNames, TheNameFollowsTheElementRules) {
  TModel* Line = AddModel("Line", 0, 10, 60);
  TModel* Support = AddModel("Train", 0, 4, 40);
  TModel* General = AddModel("General Staff", 0, 2, 10);
  TModel* Division = AddModel("Division Staff", 0, 2, 10);
  Line->Family = 5;
  Line->IsSupport = false;
  Support->Family = 5;
  Support->IsSupport = true;
  General->Family = 11;
  General->IsSupport = true;
  Division->Family = 12;
  Division->IsSupport = true;
  TModel* Leader = Models->Get(2);
  Leader->ShortName = "Smith";
  // The leader appears only among the first elements, because the rule for naming a headquarters
  // after its leader looks at element 0 alone.
  const std::vector<int32_t> Firsts = {Leader->UID, Line->UID, Support->UID, General->UID, Division->UID};
  const std::vector<int32_t> Others = {Line->UID, Support->UID, General->UID, Division->UID};
  auto* FD = const_cast<TFactionDef*>(Faction->GetFactionDef());
  TGroup* G = NewStack(Faction, "Army");
  TUnit* U = NewUnit(G, 0, "Third Corps");
  ASSERT_EQ(U->Count(), 3);
  U->SetName("Third Corps");
  // The rules as written with the unit's predicates.
  auto Plain = [&]() -> std::string {
    // The two headquarters kinds are released by different fields: a division one by the command
    // link, a general one by the tag. A unit with both kinds needs both fields set to count as
    // linked.
    const bool Unlinked =
        (U->HasHQElement() && !U->HasGHQLink()) || (U->HasGHQElement() && !U->HasGHQTag());
    if (U->GetCombinedCount() > 0 || U->IsCombatUnit() || !Unlinked) {
      if (!U->IsHQ()) return U->Name;
      if (FD && FD->LdrNameInHQ && U->Get(0)->IsLeader()) return "Smith commanding";
      return U->Name;
    }
    return U->GetBaseName() + " headquarters";
  };
  int32_t Cases = 0, NotName = 0;
  for (const bool LeaderName : {false, true}) {
    if (FD) FD->LdrNameInHQ = LeaderName;
    for (const int32_t First : Firsts)
      for (const int32_t Second : Others)
        for (const int32_t Third : Others)
          for (const int32_t Level : {0, 2})
            for (const char* Link : {"", "GHQ"})
              for (const char* Tag : {"", "T1"}) {
                // The same unit is rewritten in place for each mix, so an answer kept from the mix
                // before would fail the comparison.
                U->Get(0)->ModelUID = First;
                U->Get(1)->ModelUID = Second;
                U->Get(2)->ModelUID = Third;
                U->FormationLevel = Level;
                U->GHQLink = Link;
                U->GHQTag = Tag;
                const std::string Want = Plain();
                ASSERT_EQ(U->GetName(), Want) << First << " " << Second << " " << Third << " level " << Level
                                              << " link '" << Link << "' tag '" << Tag << "'";
                ++Cases;
                NotName += Want != U->Name;
              }
  }
  EXPECT_EQ(Cases, 2 * 5 * 4 * 4 * 2 * 2 * 2);
  // Guards against an empty proof: if each mix simply showed the unit's own name, the comparisons
  // would pass without the suffix or leader rules ever being exercised.
  EXPECT_GT(NotName, 0) << "some mixes must show another name";
}
