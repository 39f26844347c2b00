// The factions' region views: sorted and made on demand, their setters, links, and the
// "{Region}" record with its structures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "regions_fixture.h"

namespace {

using namespace regiontest;

class RegionViewTest : public TRegionsTest {
protected:
  static std::string Written(const TRegion& V) {
    TStringList Out;
    EXPECT_TRUE(V.Serialize(&Out));
    return Out.Text();
  }
  // The view of the fixture record: North's view of region 2 with a depot.
  TRegion* FixtureView() {
    TRegion* V = Faction(0)->Regions.Fetch(2, true);
    V->SetControl(55);
    V->WasBesieged = 1;
    V->AISelfVal = 12;
    V->SetLoyalty(40);
    Cmns().Get(2)->SetSupplyStock(30);
    TStructureStruc R;
    UStructures::MakeStructureStruc(sdDepot, 1, R);
    R.UID = 1000003;
    R.Name = "Corvo depot";
    auto S = std::make_unique<TStructure>(nullptr, R, false);
    EXPECT_TRUE(V->RegionStructures->AddStruc(S, true));
    return V;
  }
};

TEST_F(RegionViewTest, FetchedOnDemandAndSorted) {
  TListRegions& L = Faction(1)->Regions;
  EXPECT_EQ(L.OwnerFaction, Faction(1));
  EXPECT_EQ(L.Fetch(3, false), nullptr);
  EXPECT_EQ(L.Count(), 0);
  TRegion* Three = L.Fetch(3, true);
  ASSERT_NE(Three, nullptr);
  EXPECT_EQ(Three->Name, "Dunas");
  EXPECT_EQ(Three->GetFaction(), Faction(1));
  EXPECT_EQ(Three->GetFactionUID(), 2);
  EXPECT_EQ(Three->GetRegionCmn(), Cmns().Get(3));
  L.Fetch(0, true);
  L.Fetch(4, true);
  TRegion* One = L.Fetch(1, true);
  EXPECT_EQ(One, L.Get(1));
  ASSERT_EQ(L.Count(), 4);
  for (int32_t I = 0; I + 1 < L.Count(); ++I) EXPECT_LT(L.Get(I)->UID, L.Get(I + 1)->UID);
  EXPECT_EQ(L.Fetch(3, true), Three);
  EXPECT_EQ(L.Count(), 4);
  // Add answers where the view was appended, Remove where it stood.
  EXPECT_EQ(L.Add(std::make_unique<TRegion>(2, nullptr)), 4);
  EXPECT_EQ(L.Get(2)->UID, 2);
  EXPECT_EQ(L.Get(2)->Regions, &L);
  EXPECT_EQ(L.Remove(L.Get(2)), 2);
  EXPECT_EQ(L.Fetch(2, false), nullptr);
  EXPECT_EQ(L.Remove(Three), 2);
  EXPECT_EQ(L.Remove(Three), -1);
  EXPECT_EQ(Errors() + Criticals(), 0) << AllLog();
}

// The look-up index answers as a search of the list would, whatever changed the list: views
// added out of order, taken out by position, a second view of one region, UIDs beyond the
// index, a list emptied.
TEST_F(RegionViewTest, LookUpsFollowEveryChangeOfTheList) {
  TListRegions& L = Faction(1)->Regions;
  // Every view of the list holding UID, by a walk of the list.
  auto Walk = [&L](int32_t UID) {
    std::vector<TRegion*> Found;
    for (const auto& V : L)
      if (V->UID == UID) Found.push_back(V.get());
    return Found;
  };
  auto Agrees = [&](const char* When) {
    SCOPED_TRACE(When);
    for (int32_t UID : {-7, -1, 0, 1, 2, 3, 4, 5, 9, 70000, 1 << 20}) {
      SCOPED_TRACE(UID);
      const std::vector<TRegion*> Expected = Walk(UID);
      TRegion* Got = L.Find(UID);
      // No view answers at or above the bound the list gives.
      if (UID >= L.FindBound()) {
        EXPECT_EQ(Got, nullptr);
      }
      if (Expected.empty()) {
        EXPECT_EQ(Got, nullptr);
        EXPECT_EQ(L.Fetch(UID, false), nullptr);
      } else {
        EXPECT_NE(std::find(Expected.begin(), Expected.end(), Got), Expected.end());
        EXPECT_EQ(L.Fetch(UID, false), Got);
      }
    }
  };
  Agrees("empty");
  L.Fetch(3, true);
  L.Fetch(0, true);
  L.Add(std::make_unique<TRegion>(4, nullptr));
  L.Add(new TRegion(1, nullptr));
  Agrees("made and added");
  L.Add(std::make_unique<TRegion>(-1, nullptr));
  L.Add(std::make_unique<TRegion>(1 << 20, nullptr));
  Agrees("UIDs beyond the index");
  L.Delete(0);  // the view of -1
  Agrees("deleted by position");
  std::unique_ptr<TRegion> Taken = L.Extract(L.Count() - 1);  // the view of 1 << 20
  EXPECT_EQ(Taken->UID, 1 << 20);
  Agrees("extracted");
  L.Insert(0, std::make_unique<TRegion>(9, nullptr));  // out of order
  Agrees("inserted by position");
  EXPECT_EQ(L.Find(9), L.Get(0));
  EXPECT_EQ(L.Remove(L.Find(9)), 0);
  Agrees("removed");
  TRegion* Second = new TRegion(3, nullptr);
  L.Add(Second);
  Agrees("a second view of one region");
  L.Remove(Second);
  Agrees("the second view removed");
  L.Clear();
  Agrees("cleared");
  TRegion* Again = L.Fetch(2, true);
  EXPECT_EQ(L.Find(2), Again);
  EXPECT_EQ(L.Count(), 1);
  Agrees("made after the clear");
  EXPECT_EQ(Errors() + Criticals(), 0) << AllLog();
}

// The map of held regions says what an empty slot of the index says, and never "none" of a
// region the list holds a view of, through random adds, removals, renumbered views, merges
// and clears over regions on both sides of the map's word boundaries; the look-up through
// the map answers as the plain one.
TEST_F(RegionViewTest, HeldMapFollowsTheIndex) {
  TListRegions& L = Faction(1)->Regions;
  std::mt19937 Rng(45);
  auto Agrees = [&](int32_t Step) {
    TRegion* const* Slots = nullptr;
    const size_t SlotCount = L.IndexSlots(Slots);
    for (int32_t UID = -2; UID <= 260; ++UID) {
      const bool Slot = static_cast<uint32_t>(UID) >= SlotCount || Slots[static_cast<size_t>(UID)];
      ASSERT_EQ(L.MayHold(UID), Slot) << "step " << Step << " region " << UID;
      if (!Slot) ASSERT_EQ(L.Find(UID), nullptr) << "step " << Step << " region " << UID;
      ASSERT_EQ(L.FindHeld(UID), L.Find(UID)) << "step " << Step << " region " << UID;
    }
  };
  for (int32_t Step = 0; Step < 3000; ++Step) {
    const int32_t UID = static_cast<int32_t>(Rng() % 250);
    const uint32_t Op = Rng() % 100;
    if (Op < 40) {
      L.Fetch(UID, true);
    } else if (Op < 60) {
      if (L.Count() > 0) L.Delete(static_cast<int32_t>(Rng() % L.Count()));
    } else if (Op < 70) {
      if (L.Count() > 0) L.Extract(static_cast<int32_t>(Rng() % L.Count()));
    } else if (Op < 80) {
      if (TRegion* V = L.Find(UID)) L.Remove(V);
    } else if (Op < 90) {
      std::vector<std::unique_ptr<TRegion>> Made;
      for (int32_t U = UID; U < UID + 5; ++U) L.FetchDeferred(U, Made);
      L.AddMade(Made);
    } else if (Op == 90) {
      // a second view of a region, or a view renumbered where it stands
      if (Rng() % 2 == 0)
        L.Add(std::make_unique<TRegion>(UID, nullptr));
      else if (L.Count() > 0)
        L.Get(static_cast<int32_t>(Rng() % L.Count()))->UID = UID;
    } else if (Op < 94) {
      L.Clear();
    }
    Agrees(Step);
    if (HasFailure()) return;
  }
}

// The fields every daily pass over all views reads (the rebuilds, control, construction, the
// fleets' check) lie within one cache line's width of each other, so that a view costs those
// passes one or two lines, not three.
TEST_F(RegionViewTest, DailyFieldsLieTogether) {
  TRegion* V = Faction(0)->Regions.Fetch(2, true);
  const auto* Base = reinterpret_cast<const char*>(V);
  std::vector<std::pair<const char*, size_t>> Fields = {
      {reinterpret_cast<const char*>(&V->Control), sizeof V->Control},
      {reinterpret_cast<const char*>(&V->Loyalty), sizeof V->Loyalty},
      {reinterpret_cast<const char*>(&V->PrevControl), sizeof V->PrevControl},
      {reinterpret_cast<const char*>(&V->RegionGroups), sizeof V->RegionGroups},
      {reinterpret_cast<const char*>(&V->RegionStructures), sizeof V->RegionStructures},
      {reinterpret_cast<const char*>(&V->Regions), sizeof V->Regions},
      {reinterpret_cast<const char*>(&V->ColonialPen), sizeof V->ColonialPen},
      {reinterpret_cast<const char*>(&V->Besieged), sizeof V->Besieged}};
  ptrdiff_t First = PTRDIFF_MAX, End = 0;
  for (const auto& [At, Size] : Fields) {
    First = std::min(First, At - Base);
    End = std::max(End, At - Base + static_cast<ptrdiff_t>(Size));
  }
  EXPECT_LE(End - First, 64);
}

TEST_F(RegionViewTest, Setters) {
  TRegion V(0, nullptr);
  EXPECT_EQ(V.GetFaction(), nullptr);
  EXPECT_EQ(V.GetFactionUID(), -1);
  EXPECT_EQ(V.SupplyLevelStruc, -1);
  EXPECT_EQ(V.FlagFacDef, -1);
  EXPECT_EQ(V.ProdCache[0], ProdCacheStale);
  EXPECT_EQ(V.ProdCache[1], 0);
  EXPECT_EQ(V.RegionStructures->ListRegionUID, 0);
  V.SetControl(150);
  EXPECT_EQ(V.Control, 100);
  V.SetLoyalty(-5);
  EXPECT_EQ(V.Loyalty, -1);
  V.SetColonialStatus(5);
  EXPECT_EQ(V.ColonialPen, 101);
  TRegion W(0, nullptr);
  W.SetColonialPen(150);
  EXPECT_EQ(W.ColonialPen, 101);
  EXPECT_EQ(W.ColonialStatus, 5);
  W.SetColonialStatus(-9);
  EXPECT_EQ(W.ColonialStatus, -3);
  EXPECT_EQ(W.ColonialPen, 101);
  W.SetEntrenchPts(-3);
  W.SetEntrenchPtsStruct(7);
  EXPECT_EQ(W.EntrenchPts, 0);
  EXPECT_EQ(W.EntrenchPtsStruct, 7);
  TRegion Named(1, nullptr);
  Named.Name.clear();
  EXPECT_EQ(Named.GetName(), "Brena");
}

TEST_F(RegionViewTest, EmptyViewsAndAdjacentRegions) {
  TListRegions& L = Faction(1)->Regions;
  TRegion* Alba = L.Fetch(0, true);
  L.Fetch(2, true);
  EXPECT_TRUE(Alba->IsEmpty());
  // Views that are all empty make no neighbours.
  L.AddAdjacentRegions();
  EXPECT_EQ(L.Count(), 2);
  // Alba (links 1, 4) holds control; the views made for it are not expanded in turn.
  Alba->SetControl(10);
  EXPECT_FALSE(Alba->IsEmpty());
  L.AddAdjacentRegions();
  ASSERT_EQ(L.Count(), 4);
  EXPECT_EQ(L.Get(1)->UID, 1);
  EXPECT_EQ(L.Get(3)->UID, 4);
  EXPECT_TRUE(L.Get(1)->IsEmpty());
  TRegion* Corvo = L.Fetch(2, false);
  Corvo->ColonialPen = 3;
  EXPECT_FALSE(Corvo->IsEmpty());
  Corvo->ColonialPen = 0;
  auto Mill = MakeStruc(sdMill, 2, "Upper Mill");
  ASSERT_TRUE(Corvo->RegionStructures->AddStruc(Mill, true));
  EXPECT_FALSE(Corvo->IsEmpty());
  EXPECT_TRUE(L.HasStrucNamed("Upper Mill"));
  EXPECT_FALSE(L.HasStrucNamed("Upper"));
  // A capital is a region of the faction's own capital list, not another faction's.
  EXPECT_FALSE(Corvo->IsCapital());
  Faction(1)->Capitals.Add(2, 1);
  EXPECT_TRUE(Corvo->IsCapital());
  EXPECT_FALSE(Alba->IsCapital());
  EXPECT_FALSE(TRegion(2, nullptr).IsCapital());
}

// The views of the linked regions are made as a fetch of each link in turn makes them: over
// random maps and lists (lists out of region order, or holding a region twice, too), the same
// regions in the same places, the views held before kept, and every look-up alike.
TEST_F(RegionViewTest, AdjacentRegionsAsFetchedLinkByLink) {
  std::mt19937 Random(5);
  constexpr int32_t N = 30;
  for (int32_t Round = 0; Round < 80; ++Round) {
    SCOPED_TRACE(Round);
    std::vector<TMapRegion> Map(N);
    for (int32_t I = 0; I < N; ++I) {
      Map[static_cast<size_t>(I)].Name = "R" + std::to_string(I);
      for (uint32_t K = Random() % 5; K > 0; --K) Map[static_cast<size_t>(I)].Links.push_back(static_cast<int32_t>(Random() % N));
    }
    BuildMap(Map);
    TListRegions& Merged = Faction(0)->Regions;
    TListRegions& Plain = Faction(1)->Regions;
    for (uint32_t K = Random() % 12; K > 0; --K) {
      const int32_t UID = static_cast<int32_t>(Random() % N);
      const int32_t Control = Random() % 3 == 0 ? 0 : 10;
      Merged.Fetch(UID, true)->SetControl(Control);
      Plain.Fetch(UID, true)->SetControl(Control);
    }
    if (Round % 4 == 3) {
      // A view put out of order, which a later view is inserted around.
      const int32_t UID = static_cast<int32_t>(Random() % N);
      for (TListRegions* L : {&Merged, &Plain}) {
        L->Insert(0, std::make_unique<TRegion>(UID, L));
        L->Get(0)->SetControl(10);
      }
    }
    if (Round % 5 == 4 && Plain.Count() > 0) {
      const int32_t UID = Plain.Get(0)->UID;
      for (TListRegions* L : {&Merged, &Plain}) L->Add(std::make_unique<TRegion>(UID, L));
    }
    std::vector<TRegion*> Start, Held;
    for (const auto& V : Plain)
      if (!V->IsEmpty()) Start.push_back(V.get());
    for (TRegion* V : Start)
      if (const TRegionDef* D = V->GetRegionDef())
        for (const auto& L : D->Links) Plain.Fetch(L->RegionUID, true);
    for (const auto& V : Merged) Held.push_back(V.get());
    Merged.AddAdjacentRegions();
    ASSERT_EQ(Merged.Count(), Plain.Count());
    size_t Next = 0;
    for (int32_t I = 0; I < Merged.Count(); ++I) {
      EXPECT_EQ(Merged.Get(I)->UID, Plain.Get(I)->UID) << I;
      EXPECT_EQ(Merged.Get(I)->IsEmpty(), Plain.Get(I)->IsEmpty()) << I;
      if (Next < Held.size() && Merged.Get(I) == Held[Next]) ++Next;
    }
    EXPECT_EQ(Next, Held.size()) << "the views held before stay, in their order";
    for (int32_t UID = -1; UID <= N; ++UID) {
      const TRegion* A = Merged.Find(UID);
      const TRegion* B = Plain.Find(UID);
      ASSERT_EQ(A == nullptr, B == nullptr) << UID;
      if (A) EXPECT_EQ(Merged.IndexOf(A), Plain.IndexOf(B)) << UID;
    }
  }
}

TEST_F(RegionViewTest, LinksAndTheirOrder) {
  // Brena links 0 (plain, 2 days), 2 (forest, 2 days) and 4 (sea, impassable).
  TListRegions& L = Faction(1)->Regions;
  TRegion* Brena = L.Fetch(1, true);
  Brena->FillListLinks(false);
  EXPECT_TRUE(Brena->Links.empty());
  L.Fetch(4, true);
  Brena->FillListLinks(false);
  ASSERT_EQ(Brena->Links.size(), 1u);
  Brena->FillListLinks(true);
  ASSERT_EQ(Brena->Links.size(), 3u);
  EXPECT_EQ(Brena->Links[0]->UID, 0);
  EXPECT_EQ(L.Count(), 4);
  // Equal costs keep their order; the impassable cost still takes part.
  Brena->SortListLinks(0);
  ASSERT_EQ(Brena->Links.size(), 3u);
  EXPECT_EQ(Brena->Links[0]->UID, 0);
  EXPECT_EQ(Brena->Links[1]->UID, 2);
  EXPECT_EQ(Brena->Links[2]->UID, 4);
  std::swap(Brena->Links[0], Brena->Links[2]);
  Brena->SortListLinks(0);
  EXPECT_EQ(Brena->Links[0]->UID, 2);
  EXPECT_EQ(Brena->Links[1]->UID, 0);
  EXPECT_EQ(Criticals(), 0) << AllLog();
  // Costlier than impassable: left out, reported.
  TerrainDefs->Get(3)->MoveCost[0][0] = ImpassableCost + 1;
  Brena->SortListLinks(0);
  EXPECT_EQ(Brena->Links.size(), 2u);
  EXPECT_TRUE(LogLineHas({"[Critical ]", "TRegion.SortListLinks", "Erroneous logic, no region found"}));
}

TEST_F(RegionViewTest, RecordMatchesTheFixture) {
  const std::string Golden = Fixture("Region.txt");
  EXPECT_EQ(Written(*FixtureView()), Golden);
  for (const std::string& T : std::vector<std::string>{Golden, ReplaceAll(Golden, "\r\n", "\n")}) {
    BuildMap({{"A", 0, 0, {}}, {"B", 0, 0, {}}, {"Corvo", 0, 0, {}}});
    Cmns().Get(2)->SetSupplyStock(30);
    ResetGameUIDs();
    std::unique_ptr<TRegion> V = TRegion::CreateFromList(*Lines(T), &Faction(0)->Regions);
    ASSERT_NE(V, nullptr);
    EXPECT_EQ(V->UID, 2);
    EXPECT_EQ(V->Name, "Corvo");
    EXPECT_EQ(V->Control, 55);
    EXPECT_EQ(V->Loyalty, 40);
    EXPECT_EQ(V->WasBesieged, 1);
    EXPECT_EQ(V->AISelfVal, 12);
    ASSERT_EQ(V->RegionStructures->Count(), 1);
    EXPECT_EQ(V->RegionStructures->Get(0)->Name, "Corvo depot");
    EXPECT_EQ(V->RegionStructures->ListRegionUID, 2);
    EXPECT_EQ(Written(*V), Golden);
  }
}

TEST_F(RegionViewTest, SimpleLoyaltyLeavesTheLoyaltyOut) {
  TRegion* V = FixtureView();
  rulSimpleLoyalty = true;
  const std::string W = Written(*V);
  EXPECT_EQ(W.find("Loyalty"), std::string::npos);
  EXPECT_EQ(W, ReplaceAll(Fixture("Region.txt"), "  Loyalty          = 40\r\n", ""));
  auto Back = TRegion::CreateFromList(*Lines(W), nullptr);
  ASSERT_NE(Back, nullptr);
  EXPECT_EQ(Back->Loyalty, 0);
  EXPECT_EQ(Back->RegionStructures->Count(), 1);
  // Under the option a saved loyalty line is not read.
  Back = TRegion::CreateFromList(*Lines(Fixture("Region.txt")), nullptr);
  EXPECT_EQ(Back->Loyalty, 0);
  // And a block without it, read with the option off, reads 0.
  rulSimpleLoyalty = false;
  Back = TRegion::CreateFromList(*Lines(W), nullptr);
  EXPECT_EQ(Back->Loyalty, 0);
  EXPECT_EQ(Back->Control, 55);
}

TEST_F(RegionViewTest, SupplyLineIsNotRead) {
  const std::string T = ReplaceAll(Fixture("Region.txt"), "= 30", "= 99999");
  auto V = TRegion::CreateFromList(*Lines(T), nullptr);
  ASSERT_NE(V, nullptr);
  // Written from the region's common again, not from the line.
  Cmns().Get(2)->SetSupplyStock(30);
  EXPECT_EQ(Written(*V), Fixture("Region.txt"));
  rulSupply = 0;
  EXPECT_EQ(V->GetSupply(), 0);
  rulSupply = 1;
  EXPECT_EQ(V->GetSupply(), 0);
}

TEST_F(RegionViewTest, BadBlocks) {
  const std::string Good = Fixture("Region.txt");
  struct TCase {
    const char* Name;
    std::string Text;
    bool Read;
  };
  const std::vector<TCase> Cases = {
      {"no end tag", ReplaceAll(Good, "{/Region}\r\n", ""), false},
      {"lower-case start tag", ReplaceAll(Good, "{Region}", "{region}"), false},
      {"start tag only", "{Region}\r\n", false},
      {"empty", "", false},
      {"tags only", "{Region}\r\n{/Region}\r\n", true},
      {"region out of the map", ReplaceAll(Good, "= 2\r\n", "= 5\r\n"), false},
      {"negative region", ReplaceAll(Good, "= 2\r\n", "= -1\r\n"), false},
      {"non-numeric control", ReplaceAll(Good, "= 55", "= 5x5"), true},
      {"megabyte line", ReplaceAll(Good, "= 55", "= " + std::string(1 << 20, '5')), true},
      {"structure list without end tag", ReplaceAll(Good, "  {/StrucList}\r\n", ""), true},
  };
  for (const TCase& K : Cases) {
    SCOPED_TRACE(K.Name);
    auto V = TRegion::CreateFromList(*Lines(K.Text), &Faction(1)->Regions);
    EXPECT_EQ(V != nullptr, K.Read);
    if (!V) continue;
    EXPECT_TRUE(V->UID == 0 || V->UID == 2);
    if (std::string(K.Name) == "non-numeric control") {
      EXPECT_EQ(V->Control, 0);
    }
    if (std::string(K.Name) == "structure list without end tag") {
      EXPECT_EQ(V->RegionStructures->Count(), 0);
    }
  }
  // Nothing of the failed reads reached the faction's views.
  EXPECT_EQ(Faction(1)->Regions.Count(), 0);
  EXPECT_TRUE(LogLineHas({"[Warning  ]", "TRegion.UnSerialize", "Wrong start tag, found:", "{region}"}));
  EXPECT_TRUE(LogLineHas({"[Warning  ]", "TRegion.UnSerialize", "Region (UID):", "5", "Unknown region"}));
  EXPECT_EQ(CountLines({"TRegion.UnSerialize", "Too few entries"}), 2);
  // Structures naming another region are kept in the view's region.
  auto V = TRegion::CreateFromList(*Lines(ReplaceAll(Good, "  2\r\n    {Structure}", "  4\r\n    {Structure}")),
                                   nullptr);
  ASSERT_NE(V, nullptr);
  EXPECT_EQ(V->RegionStructures->ListRegionUID, 2);
  EXPECT_TRUE(LogLineHas({"[Warning  ]", "TRegion.UnSerialize", "taken as the view's region"}));
  TRegion Plain(0, nullptr);
  EXPECT_FALSE(Plain.Serialize(nullptr));
  EXPECT_FALSE(Plain.UnSerialize(nullptr));
}

}  // namespace
