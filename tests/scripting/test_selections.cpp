// The selections of the script language on the sample game: factions, regions and the
// region list, the weighted pick in an area (and the turn host's placement through it),
// stacks and units, elements; and removals that free what other selections still name.
#include <algorithm>
#include <random>
#include <set>

#include "core/UGlobProcCalendar.h"
#include "core/ZuProcUtils.h"
#include "database/UModel.h"
#include "forces/UGroup.h"
#include "forces/USubUnit.h"
#include "forces/UUnit.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "regions/UStructures.h"
#include "tests/scripting/selections_fixture.h"

namespace {

using scripttest::Selections;

// ---- factions and regions -------------------------------------------------------------------

TEST_F(Selections, SelectFactionEmptiesTheSelectionsOfAnotherFactionOnly) {
  TFaction* Bor = Faction("BOR");
  TFaction* Ard = Faction("ARD");
  // Another faction: region, stack and unit selections go, the element list stays.
  EXPECT_EQ(Act({"SelectFaction = ARD", "SelMostNumGroup", "SelectFaction = 0;BOR"}), 0);
  EXPECT_EQ(E->FactionSel, Bor);
  EXPECT_EQ(E->GroupSel(), nullptr);
  EXPECT_EQ(E->RegionSel(), nullptr);
  EXPECT_EQ(E->SubUnitSelList.size(), static_cast<size_t>(LargestGroup(*Ard)->GetSubUnitCount()));
  EXPECT_EQ(CountIn(*E, "SelectFaction, selected: " + Bor->GetName()), 1);
  // The same faction again keeps everything.
  EXPECT_EQ(Act({"SelectFaction = ARD", "SelMostNumGroup", "SelectFaction = ARD"}), 0);
  EXPECT_EQ(E->GroupSel(), LargestGroup(*Ard));
  EXPECT_NE(E->RegionSel(), nullptr);
  // "CMN" selects nothing and says nothing; no parameter is an error.
  EXPECT_EQ(Act({"SelectFaction = CMN"}), 0);
  EXPECT_EQ(E->FactionSel, nullptr);
  EXPECT_TRUE(E->CommonSel);
  EXPECT_EQ(CountIn(*E, "[WARNING] SelectFaction"), 0);
  E->FactionSel = Ard;
  EXPECT_EQ(Act({"SelectFaction"}), 1);
  EXPECT_EQ(CountIn(*E, "=> SelectFaction, no valid parameter"), 1);
  // A UID that names no faction is a line of the report, never a critical report.
  EXPECT_EQ(Act({"SelectFaction = 424242", "SelectFaction = 99999999999"}), 0);
  EXPECT_EQ(E->FactionSel, nullptr);
  EXPECT_EQ(CountIn(*E, "SelectFaction, the faction of UID 424242 was not found"), 1);
  EXPECT_EQ(CountIn(*E, "[WARNING] SelectFaction, no faction selected, criteria:  424242"), 1);
  EXPECT_EQ(Criticals(), 0) << AllLog();
}

TEST_F(Selections, SelectRegion) {
  TFaction* Bor = Faction("BOR");
  E->FactionSel = Bor;
  EXPECT_EQ(Act({"SelectRegion = 12;CondSkip"}), 0);
  ASSERT_NE(E->RegionSel(), nullptr);
  EXPECT_EQ(E->RegionSel()->UID, 12);
  EXPECT_EQ(E->RegList.Serialize(), "12|");
  EXPECT_EQ(Act({"AddToRegList = 5", "SelectRegion = 12;CondSkip"}), 0);
  EXPECT_EQ(E->RegionSel(), nullptr);
  EXPECT_EQ(E->RegList.Serialize(), "5|");
  // Errors: a negative UID, five parameters, a region the map does not hold (no view made).
  EXPECT_EQ(Act({"SelectRegion = -1", "SelectRegion = 1;2;3;4;5", "SelectRegion = 5000"}), 3);
  EXPECT_EQ(Bor->Regions.Find(5000), nullptr);
  EXPECT_EQ(CountIn(*E, "=> SelectRegion, Internal Error, no region found, criteria:  5000"), 1);
  // A friendly region with NotEnemy.
  EXPECT_EQ(Act({"SelectRegion = 43;NotEnemy"}), 0);
  EXPECT_EQ(CountIn(*E, "selected (NotEnemy mode but region is friendly)"), 1);
  // Without a faction the first one is taken.
  E->FactionSel = nullptr;
  EXPECT_EQ(Act({"SelectRegion = 3"}), 0);
  EXPECT_EQ(E->FactionSel, G->Factions->Get(0));
}

// The region selection against the rule it was written as: a view that the selection reads
// as leaves it alone, any other view (or nil) replaces it. Views of two factions, the one
// selected among them, nil, a view of no faction's list, views taken out of their list (still
// naming it) and views of those regions made anew, in random order.
TEST_F(Selections, TheRegionSelectionFollowsItsPlainRule) {
  TFaction* const Sides[] = {Faction("BOR"), Faction("ARD")};
  int32_t PlainFaction = -1, PlainRegion = -1;
  auto PlainRead = [&]() -> TRegion* {
    TFaction* F = PlainFaction == -1 ? nullptr : G->GetFactionByUID(PlainFaction, false);
    return F ? F->Regions.Find(PlainRegion) : nullptr;
  };
  auto PlainSet = [&](TRegion* V) {
    if (V == PlainRead()) return;
    const TFaction* F = V ? V->GetFaction() : nullptr;
    PlainFaction = F ? F->UID : -1;
    PlainRegion = F ? V->UID : -1;
  };
  TListRegions Loose;  // a list no faction holds
  TRegion* const Stray = Loose.Fetch(12, true);
  std::vector<std::unique_ptr<TRegion>> Taken;
  std::mt19937 R(20261216);
  E->SetRegionSel(nullptr);
  for (int32_t Step = 0; Step < 800; ++Step) {
    TFaction& F = *Sides[R() % 2];
    TRegion* Next = nullptr;
    switch (R() % 7) {
      case 0:
      case 1:
        Next = F.Regions.Get(static_cast<int32_t>(R() % static_cast<uint32_t>(F.Regions.Count())));
        break;
      case 2:
        Next = E->RegionSel();
        break;
      case 3:
        Next = R() % 2 ? Stray : nullptr;
        break;
      case 4:
        Next = Taken.empty() ? nullptr : Taken[R() % Taken.size()].get();
        break;
      case 5: {
        // A view holding nothing out of its list, the selection left as it is: it may have
        // named that view.
        const int32_t At = static_cast<int32_t>(R() % static_cast<uint32_t>(F.Regions.Count()));
        const TRegion* V = F.Regions.Get(At);
        if (V->RegionGroups.empty() && V->RegionStructures->Count() == 0) Taken.push_back(F.Regions.Extract(At));
        ASSERT_EQ(E->RegionSel(), PlainRead()) << "step " << Step;
        continue;
      }
      default:
        if (!Taken.empty()) {
          const TRegion* Old = Taken[R() % Taken.size()].get();
          Next = Old->GetFaction()->Regions.Fetch(Old->UID, true);
          // A selection still naming the region reads as its new view.
          ASSERT_EQ(E->RegionSel(), PlainRead()) << "step " << Step;
        }
    }
    E->SetRegionSel(Next);
    PlainSet(Next);
    ASSERT_EQ(E->RegionSel(), PlainRead()) << "step " << Step;
  }
  EXPECT_GT(Taken.size(), 10u);
  // The commons forget the views taken out before those go.
  G->CalcRegionCommons(16);
}

TEST_F(Selections, TheAreaPickFollowsItsOptionWords) {
  TFaction* Bor = Faction("BOR");
  // Borvia's capital (43), a second city of its own in the same area (44), and the sample's
  // coastal town of Portvell (32), here at level 1 as 44.
  AddCity(*Bor, 44, 1);
  SetCityLevel(32, 1);
  struct TCase {
    const char* Params;
    const char* Picked;  // region drawn; '' none
    const char* List;    // the region list afterwards
  };
  const TCase Cases[] = {
      {"3;OwnedCities", "", "32|43|44|"},
      {"3;OwnedCities;NotEnemy;Squared", "", "32|43|44|"},
      {"3;OwnedCitiesEmptyFirst;NotEnemy", "", "32|43|44|"},
      {"3;WarSupplies", "", "32|43|44|"},
      {"2;OwnedCities", "", "25|"},  // Borvia's town beside the fort of Ostmere
      {"4;OwnedCities", "-", ""},    // waters
  };
  for (const TCase& C : Cases) {
    E->FactionSel = Bor;
    Act({std::string("SelRegFromArea = ") + C.Params});
    EXPECT_EQ(E->RegList.Serialize(), C.List) << C.Params;
    if (std::string(C.Picked) == "-") {
      EXPECT_EQ(E->RegionSel(), nullptr) << C.Params;
      EXPECT_EQ(CountIn(*E, "SelectRegInArea, no region selected"), 1) << C.Params;
    } else {
      ASSERT_NE(E->RegionSel(), nullptr) << C.Params;
      EXPECT_NE(std::string(C.List).find(std::to_string(E->RegionSel()->UID) + "|"), std::string::npos) << C.Params;
      EXPECT_EQ(E->RegionSel()->GetFaction(), Bor);
    }
  }
  // Options are found in any case and in one parameter.
  for (uint32_t Seed : {1u, 7u, 99u, 12345u}) {
    RandSeed = Seed;
    Act({"SelRegFromArea = 3;notenemy squared"});
    const int32_t A = E->RegionSel()->UID;
    const uint32_t After = RandSeed;
    RandSeed = Seed;
    Act({"SelRegFromArea = 3;NotEnemy;Squared"});
    EXPECT_EQ(E->RegionSel()->UID, A);
    EXPECT_EQ(RandSeed, After);
  }
  // Squared: levels 11 and 1 weigh 121 and 1, scaled to 100 and 0: the small ones enter the
  // list but are never drawn.
  SetCityLevel(43, 11);
  for (uint32_t Seed = 1; Seed < 40; ++Seed) {
    RandSeed = Seed * 7919;
    E->FactionSel = Bor;
    Act({"SelRegFromArea = 3;OwnedCities;Squared"});
    EXPECT_EQ(E->RegList.Serialize(), "32|43|44|");
    ASSERT_NE(E->RegionSel(), nullptr);
    EXPECT_EQ(E->RegionSel()->UID, 43);
  }
  // Without Squared, 11 against 1 and 1 (100, 9 and 9 copies): all are drawn over many seeds.
  std::set<int32_t> Drawn;
  for (uint32_t Seed = 1; Seed < 200; ++Seed) {
    RandSeed = Seed * 104729;
    Act({"SelRegFromArea = 3;OwnedCities"});
    Drawn.insert(E->RegionSel()->UID);
  }
  EXPECT_EQ(Drawn, (std::set<int32_t>{32, 43, 44}));
  // Nothing left: the selections stand as they were.
  EXPECT_EQ(Act({"SelectRegion = 12", "SelRegFromArea = 4;OwnedCities"}), 0);
  EXPECT_EQ(E->RegionSel()->UID, 12);
  EXPECT_EQ(E->RegList.Serialize(), "12|");
  // Errors: no faction, no area UID, an area that does not exist (after the list's report).
  EXPECT_EQ(Act({"SelRegFromArea = x;OwnedCities", "SelRegFromArea = 77"}), 2);
  EXPECT_EQ(CountIn(*E, "=> SelectRegInArea, Unknown Area, UID: 77"), 1);
  E->FactionSel = nullptr;
  EXPECT_EQ(Act({"SelRegFromArea = 3"}), 1);
}

TEST_F(Selections, TheHostsPlacementIsTheScriptsPick) {
  TFaction* Bor = Faction("BOR");
  AddCity(*Bor, 44, 2);
  const TRegionPickRule Placement{false, 51};
  for (uint32_t Seed : {3u, 17u, 2024u, 77777u, 31337u}) {
    RandSeed = Seed;
    E->FactionSel = Bor;
    Act({"SelRegFromArea = 3;OwnedCities;NotEnemy;Squared"});
    const int32_t ByScript = E->RegionSel()->UID;
    RandSeed = Seed;
    E->FactionSel = Faction("ARD");
    TRegion* Placed = G->ScriptEngine->SelectRegionInArea(*Bor, 3, PlacementWords(0), Placement);
    ASSERT_NE(Placed, nullptr);
    EXPECT_EQ(Placed->UID, ByScript);
    EXPECT_EQ(Placed->GetFaction(), Bor);
    EXPECT_EQ(E->FactionSel, Bor);
    EXPECT_EQ(E->RegionSel(), Placed);
  }
  // Nothing qualifies, or the area does not exist: none, and no error of the script.
  const int32_t ErrorsBefore = Errors();
  EXPECT_EQ(G->ScriptEngine->SelectRegionInArea(*Bor, 2, PlacementWords(0), Placement), nullptr);
  EXPECT_EQ(E->RegionSel(), nullptr);
  EXPECT_EQ(G->ScriptEngine->SelectRegionInArea(*Bor, 77, PlacementWords(0), Placement), nullptr);
  EXPECT_EQ(G->ScriptEngine->SelectRegionInArea(*Bor, -3, EconomicPlacementWords, Placement), nullptr);
  EXPECT_EQ(Errors(), ErrorsBefore) << AllLog();
  EXPECT_EQ(CountIn(*E, "=>"), 0);
  // The words of the placement kinds.
  const char* Words[] = {"OwnedCities;NotEnemy;Squared", "OpenHarbor;NotEnemy;Squared",
                         "WarSupplies;NotEnemy;Squared", "OpenHarborWSU;NotEnemy;Squared",
                         "OwnedObjCities;NotEnemy",      "WildTerrains;NotEnemy",
                         "OwnedCitiesEmptyFirst;NotEnemy", "OwnedObjCities;NotEnemy"};
  for (int32_t Kind = 0; Kind < 8; ++Kind) EXPECT_EQ(PlacementWords(Kind), Words[Kind]) << Kind;
  EXPECT_EQ(PlacementWords(8), Words[0]);
  EXPECT_EQ(PlacementWords(-1), Words[0]);
}

TEST_F(Selections, TheRegionList) {
  TFaction* Bor = Faction("BOR");
  E->FactionSel = Bor;
  EXPECT_EQ(Act({"AddToRegList = 3;x;5"}), 0);
  EXPECT_EQ(E->RegList.Serialize(), "3|5|");
  EXPECT_EQ(CountIn(*E, "Add to Region List: Added 3 in the current regions list, for a total of 2"), 1);
  EXPECT_EQ(Act({"AddToRegList"}), 1);

  // 10 then 20: weights 4 and 2.
  int32_t Tens = 0;
  const int32_t Rounds = 3000;
  TStringList None;
  for (int32_t I = 0; I < Rounds; ++I) {
    E->RegList.Clear();
    E->RegList.AddInt(10);
    E->RegList.AddInt(20);
    E->PickFromRegList(None);
    ASSERT_NE(E->RegionSel(), nullptr);
    Tens += E->RegionSel()->UID == 10 ? 1 : 0;
    EXPECT_EQ(E->RegList.Count(), 2);
  }
  EXPECT_NEAR(static_cast<double>(Tens) / Rounds, 4.0 / 6.0, 0.04);
  // Nothing to pick (regions the map does not hold get no view): both emptied.
  E->RegList.Clear();
  E->RegList.AddInt(-4);
  E->RegList.AddInt(7000);
  E->PickFromRegList(None);
  EXPECT_EQ(E->RegionSel(), nullptr);
  EXPECT_EQ(E->RegList.Count(), 0);
  EXPECT_EQ(Bor->Regions.Find(7000), nullptr);
}

// ---- stacks and units -----------------------------------------------------------------------

TEST_F(Selections, StacksAndUnits) {
  TFaction* Ard = Faction("ARD");
  TGroup* First = Ard->Groups.Get(0);
  E->FactionSel = Ard;
  // Two UIDs, only the first exists: the last decides.
  EXPECT_EQ(Act({"SelectGroup = " + std::to_string(First->UID) + ";77"}), 1);
  EXPECT_EQ(E->GroupSel(), nullptr);
  // A bound name: its first value.
  E->AddBindList("Guard", {std::to_string(First->UID), "5"});
  EXPECT_EQ(Act({"SelectGroup = Guard"}), 0);
  EXPECT_EQ(E->GroupSel(), First);
  EXPECT_EQ(Act({"SelectGroup = Nobody"}), 1);
  // A unit outside the stack: a line of the report, no critical report.
  const std::string Select = "SelectGroup = " + std::to_string(First->UID);
  EXPECT_EQ(Act({Select, "SelectUnit = 3"}), 1);
  EXPECT_EQ(CountIn(*E, "SelectUnits, the unit of UID 3 was not found in the group"), 1);
  EXPECT_EQ(Act({Select, "SelectUnit = " + std::to_string(First->Get(0)->UID)}), 0);
  EXPECT_EQ(E->UnitSel(), First->Get(0));
  EXPECT_EQ(Criticals(), 0) << AllLog();

  // The largest stack; a tie goes to the earlier one; command points with CPCount.
  EXPECT_EQ(Act({"SelMostNumGroup"}), 0);
  EXPECT_EQ(E->GroupSel(), LargestGroup(*Ard));
  int32_t Best = -1;
  TGroup* ByCP = nullptr;
  for (int32_t I = 0; I < Ard->Groups.Count(); ++I) {
    TGroup* X = Ard->Groups.Get(I);
    if (X->IsFixedOrStatic(true, 0)) continue;
    if (X->GetCmdPointsNeeded() > Best) {
      Best = X->GetCmdPointsNeeded();
      ByCP = X;
    }
  }
  EXPECT_EQ(Act({"SelMostNumGroup = CPCount"}), 0);
  EXPECT_EQ(E->GroupSel(), ByCP);
  EXPECT_EQ(Act({"SelMostNumGroup = Area", "SelMostNumGroup = Area 77"}), 2);
  EXPECT_EQ(E->GroupSel(), nullptr);
  EXPECT_EQ(E->RegionSel(), nullptr);
  // A tag that half of no stack's elements carry: none.
  EXPECT_EQ(Act({"SelMostNumGroup = RestrictToThisTag XYZ"}), 0);
  EXPECT_EQ(E->GroupSel(), nullptr);
}

TEST_F(Selections, UniqueUnits) {
  TFaction* Drv = Faction("DRV");
  // Found anywhere: the selections move to it.
  E->FactionSel = Faction("ARD");
  EXPECT_EQ(Act({"SelUnqUnit = Confederate Levy Brigade"}), 0);
  EXPECT_EQ(E->FactionSel, Drv);
  ASSERT_NE(E->UnitSel(), nullptr);
  EXPECT_EQ(E->UnitSel()->CreationName, "Confederate Levy Brigade");
  EXPECT_EQ(E->GroupSel(), E->UnitSel()->GetGroup());
  EXPECT_EQ(E->RegList.Count(), 1);
  // Nobody of that name: the conditions fail in a Conditions block; in actions a line only.
  Run(*E, {"StartEvent = Search|999|0|NULL|NULL|NULL|NULL", "Conditions", "SelUnqUnit = Nobody", "Actions",
           "EndEvent"});
  EXPECT_EQ(CountIn(*E, "We were in Conditions block, Conditions are now False."), 1);
  EXPECT_EQ(CountIn(*E, "Entering triggered actions"), 0);
  EXPECT_EQ(Act({"SelUnqUnit = Nobody"}), 0);
  EXPECT_EQ(CountIn(*E, "Select Unique unit: Nobody  not found"), 1);
  EXPECT_EQ(CountIn(*E, "Conditions are now False"), 0);
  EXPECT_EQ(Act({"SelUnqUnit", "SelUnqUnit = a;b;c;d;e"}), 2);
}

TEST_F(Selections, RemovingUnits) {
  TFaction* Drv = Faction("DRV");
  const int32_t Units = static_cast<int32_t>([&] {
    size_t N = 0;
    for (int32_t I = 0; I < Drv->Groups.Count(); ++I) N += Drv->Groups.Get(I)->Count();
    return N;
  }());
  EXPECT_EQ(Act({"SelUnqUnit = Confederate Levy Brigade", "RemoveCuUnit"}), 0);
  EXPECT_EQ(E->UnitSel(), nullptr);
  EXPECT_EQ(CountIn(*E, "Unit  Confederate Levy Brigade (InternalName: Confederate Levy Brigade) removed from play."),
            1);
  int32_t Left = 0;
  for (int32_t I = 0; I < Drv->Groups.Count(); ++I) Left += Drv->Groups.Get(I)->Count();
  EXPECT_EQ(Left, Units - 1);

  // Every unit of a stack removed one after the other: the stack goes with the last.
  TGroup* Stack = Drv->Groups.Get(Drv->Groups.Count() - 1);
  const int32_t StackUID = Stack->UID;
  std::vector<std::string> Lines = {"SelectFaction = DRV", "SelectGroup = " + std::to_string(StackUID)};
  for (int32_t I = 0; I < Stack->Count(); ++I) {
    Lines.push_back("SelectUnit = " + std::to_string(Stack->Get(I)->UID));
    Lines.push_back("RemoveCuUnit");
  }
  EXPECT_EQ(Act(Lines), 0);
  EXPECT_EQ(Drv->GetGroupByUID(StackUID, true), nullptr);
  EXPECT_EQ(E->GroupSel(), nullptr);
  EXPECT_EQ(Act({"RemoveCuUnit"}), 0);
  EXPECT_EQ(CountIn(*E, "[Warning] Remove Current Unit: No Selected unit."), 1);

  // By display name, exactly.
  TFaction* Bor = Faction("BOR");
  TUnit* Named = Bor->Groups.Get(0)->Get(Bor->Groups.Get(0)->Count() - 1);
  const std::string Name = Named->GetName();
  const int32_t NamedUID = Named->UID;
  E->FactionSel = Bor;
  EXPECT_EQ(Act({"RemoveUnqUnit = " + UpperCase(Name)}), 0);
  EXPECT_NE(Bor->GetUnitByUID(NamedUID, true), nullptr);
  EXPECT_EQ(Act({"RemoveUnqUnit = " + Name}), 0);
  EXPECT_EQ(Bor->GetUnitByUID(NamedUID, true), nullptr);
  EXPECT_EQ(CountIn(*E, "Removed entirely the unit."), 1);
  // Its two warnings count as errors.
  EXPECT_EQ(Act({"RemoveUnqUnit = a;b"}), 1);
  E->FactionSel = nullptr;
  EXPECT_EQ(Act({"RemoveUnqUnit = a;b"}), 2);
  EXPECT_EQ(Act({"RemoveUnqUnit"}), 1);
}

// ---- elements -------------------------------------------------------------------------------

TEST_F(Selections, SelectSubUnitsFilters) {
  TFaction* Bor = Faction("BOR");
  TFaction* Ard = Faction("ARD");
  std::vector<TSubUnit*> Own = ElementsOf(*Bor);
  ASSERT_GE(Own.size(), 3u);
  Own[0]->Name = "OLD GUARD";
  Own[1]->Name = "Old  Guard";
  // The expected counts, by a plain walk over the faction's elements.
  auto Count = [&](auto Keep) {
    int32_t N = 0;
    for (TSubUnit* X : ElementsOf(*Bor)) N += Keep(X) ? 1 : 0;
    return N;
  };
  const int32_t All = Count([](TSubUnit*) { return true; });
  const int32_t Staff = Count([](TSubUnit* X) { return X->GetModel()->Family == 11 || X->GetModel()->Family == 12; });
  const int32_t Land = Count([](TSubUnit* X) { return X->GetDomain() == 0; });
  // Ardenia's elements in its home (2), enemies of Borvia.
  ASSERT_TRUE(Bor->IsEnemyUID(Ard->UID));
  int32_t EnemyThere = 0;
  for (TSubUnit* X : ElementsOf(*Ard)) EnemyThere += X->GetRegionUID() == 2 ? 1 : 0;
  ASSERT_GT(EnemyThere, 0);
  struct TCase {
    std::string Params;
    int32_t Errors, Selected;
  };
  const TCase Cases[] = {
      {"", 0, All},
      {"Families 11 12", 0, Staff},
      {"Families -1", 0, All},
      {"Families", 0, 0},
      {"Families 11;Models 3", 1, 0},
      {"Enemy;Region 2", 0, EnemyThere},
      {"Enemy", 1, 0},
      {"Domains 0 5", 0, Land},
      {"UniqueName Old Guard", 0, 1},
      {"OnlyFixed;OnlyNotFixed", 1, 0},
      {"Region", 1, 0},
      {"Area 77", 1, 0},
  };
  for (const TCase& C : Cases) {
    E->FactionSel = Bor;
    EXPECT_EQ(Act({C.Params.empty() ? std::string("SelectSubUnits") : "SelectSubUnits = " + C.Params}), C.Errors)
        << C.Params;
    EXPECT_EQ(static_cast<int32_t>(E->SubUnitSelList.size()), C.Selected) << C.Params;
    const std::string Closing = "SubUnits Selected: " + std::to_string(C.Selected);
    EXPECT_EQ(CountIn(*E, Closing), 1) << C.Params << "\n" << E->Report.Text();
    if (C.Selected == 0) {
      EXPECT_EQ(E->RegList.Count(), 0) << C.Params;
    }
    // The region list: each region of the selected elements once, in the order first met.
    std::vector<int32_t> Regions, Met;
    for (TSubUnit* X : E->SubUnitSelObjects()) {
      const int32_t R = X->GetRegionUID();
      if (std::find(Regions.begin(), Regions.end(), R) == Regions.end()) Regions.push_back(R);
      if (Met.empty() || Met.back() != R) Met.push_back(R);
    }
    EXPECT_EQ(E->RegList.Count(), static_cast<int32_t>(Regions.size())) << C.Params;
    for (size_t I = 0; I < Regions.size() && I < static_cast<size_t>(E->RegList.Count()); ++I)
      EXPECT_EQ(E->RegList.GetInt(static_cast<int32_t>(I)), Regions[I]) << C.Params;
    // The whole faction's walk comes back to a region it left.
    if (C.Params.empty()) {
      EXPECT_GT(Met.size(), Regions.size());
    }
  }
  // The last one selected leads the selections: after Enemy, it is Ardenia's.
  E->FactionSel = Bor;
  Act({"SelectSubUnits = Enemy;Region 2"});
  EXPECT_EQ(E->FactionSel, Ard);
  EXPECT_EQ(E->RegList.Serialize(), "2|");
  ASSERT_NE(E->SubUnitSel(), nullptr);
  EXPECT_EQ(E->UnitSel(), E->SubUnitSel()->GetUnit());
  E->FactionSel = Bor;
  Act({"SelectSubUnits = UniqueName Old Guard"});
  ASSERT_NE(E->SubUnitSel(), nullptr);
  EXPECT_EQ(E->SubUnitSel()->Name, "OLD GUARD");
}

TEST_F(Selections, RemovingElementsNeverTouchesWhatIsGone) {
  TFaction* Cal = Faction("CAL");
  std::vector<TSubUnit*> Own = ElementsOf(*Cal);
  Own[0]->Name = "Keeper";
  Own[1]->Name = "Warden";
  const int32_t Before = ElementCount(*Cal);
  // The same element twice, then another: each removed once.
  EXPECT_EQ(Act({"SelUnqSubUnit = Keeper", "SelUnqSubUnit = Keeper", "SelUnqSubUnit = Warden", "RemoveSubUnits"}),
            0);
  EXPECT_EQ(ElementCount(*Cal), Before - 2);
  EXPECT_EQ(CountIn(*E, "[Warning] RemoveCuSubUnit: No Selected SubUnit, skipping."), 1);
  EXPECT_EQ(E->SubUnitSelList.size(), 0u);

  // Removed by RemoveCuSubUnit, then named again by the list.
  ElementsOf(*Cal)[0]->Name = "Keeper";
  EXPECT_EQ(Act({"SelUnqSubUnit = Keeper", "RemoveCuSubUnit", "RemoveSubUnits"}), 0);
  EXPECT_EQ(ElementCount(*Cal), Before - 3);

  // A unit removed whose elements the list still names.
  TUnit* U = Cal->Groups.Get(0)->Get(0);
  U->Get(0)->Name = "Banner";
  EXPECT_EQ(Act({"SelUnqSubUnit = Banner", "SelectSubUnits = Models -1;UniqueName Banner", "SelUnqSubUnit = Banner",
                 "RemoveCuUnit", "RemoveSubUnits"}),
            0);
  EXPECT_GE(CountIn(*E, "[Warning] RemoveCuSubUnit: No Selected SubUnit, skipping."), 1);

  // The largest stack, whole: the stack goes with its last element.
  TGroup* Largest = LargestGroup(*Cal);
  const int32_t UID = Largest->UID, Size = Largest->GetSubUnitCount();
  const int32_t Now = ElementCount(*Cal);
  EXPECT_EQ(Act({"SelectFaction = CAL", "SelMostNumGroup", "RemoveSubUnits"}), 0);
  EXPECT_EQ(Cal->GetGroupByUID(UID, true), nullptr);
  EXPECT_EQ(ElementCount(*Cal), Now - Size);
  EXPECT_EQ(E->GroupSel(), nullptr);
  EXPECT_EQ(E->UnitSel(), nullptr);
  EXPECT_EQ(Criticals(), 0) << AllLog();
}

TEST_F(Selections, RemovingTheLastElementTakesItsUnitAndStack) {
  TFaction* Drv = Faction("DRV");
  TGroup* Stack = Drv->Groups.Get(Drv->Groups.Count() - 1);
  const int32_t UID = Stack->UID;
  std::vector<std::string> Names;
  for (TSubUnit* X : [&] {
         Stack->ListAllSubUnits();
         return Stack->AllSubUnits;
       }()) {
    X->Name = "Last " + std::to_string(Names.size());
    Names.push_back(X->Name);
  }
  std::vector<std::string> Lines;
  for (const std::string& N : Names) {
    Lines.push_back("SelUnqSubUnit = " + N);
    Lines.push_back("RemoveCuSubUnit");
  }
  EXPECT_EQ(Act(Lines), 0);
  EXPECT_EQ(Drv->GetGroupByUID(UID, true), nullptr);
  EXPECT_EQ(E->UnitSel(), nullptr);
  EXPECT_EQ(E->GroupSel(), nullptr);
  // Searched only in an area that does not hold it: conditions fail.
  ElementsOf(*Drv)[0]->Name = "Scout";
  Run(*E, {"StartEvent = Limited|999|0|NULL|NULL|NULL|NULL", "Conditions", "SelUnqSubUnit = Scout;Area 4", "Actions",
           "EndEvent"});
  EXPECT_EQ(CountIn(*E, "Search was limited to 11 regions."), 1);
  EXPECT_EQ(CountIn(*E, "We were in Conditions block, Conditions are now False."), 1);
}

// ---- bad input ------------------------------------------------------------------------------

TEST_F(Selections, HostileParametersCostLinesNotCrashes) {
  E->FactionSel = Faction("BOR");
  std::string Many;
  for (int32_t I = 0; I < 16383; ++I) Many += std::to_string(I % 70 - 5) + ";";
  const std::string Huge(1 << 20, 'n');
  const std::clock_t Start = std::clock();
  Act({"AddToRegList = " + Many, "PickFromRegList = NotEnemy", "SelectRegion = 99999999999",
       "SelectGroup = 99999999999;-7", "SelUnqUnit = " + Huge, "SelUnqSubUnit = " + Huge,
       "SelectSubUnits = UniqueName " + Huge, "RemoveUnqUnit = " + Huge, "SelRegFromArea = 99999999999",
       "SelectSubUnits = Region 99999999999;Enemy", "RemoveSubUnits", "RemoveCuSubUnit", "RemoveCuUnit"});
  EXPECT_LT(static_cast<double>(std::clock() - Start) / CLOCKS_PER_SEC, 60.0);
  EXPECT_EQ(Criticals(), 0) << AllLog();
  // The step budget bounds a long list.
  ScriptStepBudget = 2000;
  Act({"AddToRegList = " + Many});
  EXPECT_LE(E->RegList.Count(), 2000);
}

}  // namespace
