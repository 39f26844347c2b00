// The whole-map rebuild of the region commons keeps each region's per-faction records and
// makes them anew where they stand: nothing of an earlier pass may show through.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "database/UMap.h"
#include "database/URegionDef.h"
#include "regions/URegionRebuild.h"
#include "rules_fixture.h"

namespace {

using regiontest::TRegionsTest;

class CommonsRebuildTest : public TRegionsTest {};

TEST_F(CommonsRebuildTest, RecordsMadeAnewInPlaceCarryNothingOver) {
  TFaction* North = Faction(0);
  TFaction* South = Faction(1);
  TRegion* SouthView = South->Regions.Fetch(1, true);
  SouthView->SetControl(30);
  ASSERT_TRUE(Cmns().BaseUpdates());
  TRegionCmn& C = *Cmns().Get(1);
  ASSERT_EQ(C.Infos.Count(), 2);
  // Caches and border marks as the queries and passes leave them.
  for (const auto& I : C.Infos) {
    I->LandDetect = 7;
    I->NavalDetect = 8;
    I->GroupsValue = 9;
    I->BorderStatus = 3;
  }
  SouthView->SetControl(55);
  North->Regions.Fetch(1, true)->SetControl(20);
  ASSERT_TRUE(Cmns().BaseUpdates());
  ASSERT_EQ(C.Infos.Count(), 2);
  EXPECT_EQ(C.Infos.Get(0)->Faction, North);
  EXPECT_EQ(C.Infos.Get(1)->Faction, South);
  EXPECT_EQ(C.Infos.Get(0)->InfoControl, 20);
  EXPECT_EQ(C.Infos.Get(1)->InfoControl, 55);
  for (const auto& I : C.Infos) {
    EXPECT_EQ(I->RegionUID, 1);
    EXPECT_EQ(I->Cmn, &C);
    EXPECT_EQ(I->LandDetect, -1);
    EXPECT_EQ(I->NavalDetect, -1);
    EXPECT_EQ(I->GroupsValue, -1);
    EXPECT_EQ(I->BorderStatus, 0);
  }
  EXPECT_EQ(C.Owner, South);
  // A faction that no longer sees the region loses its record; the owner follows.
  South->Regions.Remove(SouthView);
  ASSERT_TRUE(Cmns().BaseUpdates());
  ASSERT_EQ(C.Infos.Count(), 1);
  EXPECT_EQ(C.Infos.Get(0)->Faction, North);
  EXPECT_EQ(Cmns().GetRegionInfos(1, South), nullptr);
  EXPECT_EQ(C.Owner, North);
  // And gets a fresh one when it sees it again.
  South->Regions.Fetch(1, true)->SetControl(5);
  ASSERT_TRUE(Cmns().BaseUpdates());
  ASSERT_EQ(C.Infos.Count(), 2);
  EXPECT_EQ(C.Infos.Get(1)->Faction, South);
  EXPECT_EQ(C.Infos.Get(1)->InfoControl, 5);
  EXPECT_EQ(C.Infos.Get(1)->LandDetect, -1);
  EXPECT_EQ(Errors() + Criticals(), 0) << AllLog();
}

}  // namespace

// The whole-map rebuild against a plain reading of each region: every faction's view of the
// region's UID, in faction order, gives its groups, structures and record; the owner, the
// siege flags and the harbours are what their own computations answer afterwards.
class CommonsRebuildWorldTest : public regiontest::TRegionRulesTest {
protected:
  // A map of Regions regions linked at random, and two more factions (one of a kind that
  // makes views of every region, one that does not).
  void MakeWorld(std::mt19937& Rng, int32_t Regions) {
    std::vector<regiontest::TMapRegion> Map;
    for (int32_t I = 0; I < Regions; ++I) {
      regiontest::TMapRegion R{"R" + std::to_string(I), 0, static_cast<int32_t>(Rng() % 4), {}};
      for (int32_t L = 0; L < Regions; ++L)
        if (L != I && Rng() % 4 == 0) R.Links.push_back(L);
      Map.push_back(R);
    }
    BuildMap(Map);
    for (int32_t K = 0; K < 2; ++K) {
      auto F = std::make_unique<TFaction>();
      F->UID = 3 + K;
      F->Name = "Extra" + std::to_string(K);
      F->SetFactionKind(K == 0 ? 2 : 0);
      F->Owner = World->Factions.get();
      World->Factions->Add(std::move(F));
    }
  }

  // Views, stacks and structures put, moved and dropped at random.
  void Shuffle(std::mt19937& Rng, int32_t Regions) {
    const int32_t Factions = World->Factions->Count();
    for (int32_t Step = 0; Step < 12; ++Step) {
      TFaction* F = Faction(static_cast<int32_t>(Rng() % static_cast<uint32_t>(Factions)));
      const int32_t R = static_cast<int32_t>(Rng() % static_cast<uint32_t>(Regions));
      switch (Rng() % 12) {
        case 0: case 1: {
          // (A list holding a renumbered view may fail to make one: nothing then.)
          TRegion* V = F->Regions.Fetch(R, true);
          if (!V) break;
          V->SetControl(static_cast<int32_t>(Rng() % 90));
          V->SetLoyalty(static_cast<int32_t>(Rng() % 60) - 1);
          if (Rng() % 5 == 0) V->SetColonialPen(static_cast<int32_t>(Rng() % 3));
          break;
        }
        case 2:
          Stack(F, R, Rng() % 3 == 0);
          break;
        case 3:
          Build(static_cast<int32_t>(Rng() % regiontest::sdCount), F, R);
          break;
        case 4: {  // a stack marches to another region
          TRegion* From = F->Regions.Find(R);
          if (!From || From->RegionGroups.empty()) break;
          TGroup* G = From->RegionGroups.back();
          From->RegionGroups.pop_back();
          TRegion* To = F->Regions.Fetch(static_cast<int32_t>(Rng() % static_cast<uint32_t>(Regions)), true);
          (To ? To : From)->RegionGroups.push_back(G);
          break;
        }
        case 5: {  // a view without structures is dropped
          TRegion* V = F->Regions.Find(R);
          if (V && V->RegionStructures->Count() == 0) F->Regions.Remove(V);
          break;
        }
        case 6:  // a view of a region off the map
          if (Rng() % 3 == 0) F->Regions.Add(std::make_unique<TRegion>(Regions + static_cast<int32_t>(Rng() % 3), nullptr));
          break;
        case 7:  // the region's shared loyalty (the simple rule's) moves
          Cmns().Get(R)->SetLoyalty(static_cast<int32_t>(Rng() % 102) - 1);
          break;
        case 9: {  // a view that is not empty by one value alone (or empty again)
          TRegion* V = F->Regions.Fetch(R, true);
          if (!V || V->RegionStructures->Count() > 0 || !V->RegionGroups.empty()) break;
          V->SetControl(0);
          V->SetLoyalty(static_cast<int32_t>(Rng() % 2) - 1);
          V->SetColonialPen(0);
          switch (Rng() % 4) {
            case 0: V->SetControl(1); break;
            case 1: V->SetLoyalty(1); break;
            case 2: V->SetColonialPen(1); break;
            default: break;
          }
          break;
        }
        case 10:  // a graphic on the region, or the map's graphics changed behind the commons'
                  // backs (each keeps its own until it is updated)
          switch (Rng() % 3) {
            case 0: Cmns().DynGraphics.Clear(); break;
            case 1: Cmns().AddDynGraphic(R, "mark" + std::to_string(Rng() % 4) + ".png", "", 1, 2, 3, "Mark"); break;
            default: Cmns().DynGraphics.Add(R, "flag.png||1|" + std::to_string(Rng() % 9) + "|4|Flag"); break;
          }
          break;
        case 8: {  // a view renumbered where it stands: the index no longer answers for it (of
                   // a faction the rebuild makes no view for: one made beside it could not be
                   // found again)
          TRegion* V = F->Regions.Find(R);
          if (V && F != World->CurrentFaction && F->GetFactionKind() != 0 && V->RegionStructures->Count() == 0 &&
              V->RegionGroups.empty())
            V->UID = static_cast<int32_t>(Rng() % static_cast<uint32_t>(Regions));
          break;
        }
        default:  // a second view of a region (of a faction the rebuild makes no view for: the
                  // search's pick among two views may change with the list)
          if (F != World->CurrentFaction && F->GetFactionKind() != 0 && Rng() % 3 == 0) {
            auto V = std::make_unique<TRegion>(R, nullptr);
            V->SetControl(static_cast<int32_t>(Rng() % 90));
            F->Regions.Add(std::move(V));
          }
          break;
      }
    }
  }

  // Flags the rebuild must set, set wrong beforehand: a harbour flag the opposite of what
  // the view's harbour computation answers now, so that a view the harbour pass misses, or
  // one it should have left, shows.
  void Spoil() {
    for (const auto& F : *World->Factions)
      for (const auto& V : F->Regions) {
        V->Besieged = true;
        if (V->UID >= 0 && V->UID < Cmns().Count()) V->CalcOperatingHarbor();
        V->HarborOperating = !V->HarborOperating;
      }
    for (const auto& C : Cmns()) C->Owner = Faction(1);
  }

  // Each view's harbour flag before the rebuild.
  std::map<const TRegion*, bool> HarborFlags() const {
    std::map<const TRegion*, bool> R;
    for (const auto& F : *World->Factions)
      for (const auto& V : F->Regions) R[V.get()] = V->HarborOperating;
    return R;
  }

  // What a plain reading expects of the commons and views the rebuild left; with Harbors
  // the views that are not empty have their harbours computed, the others keep their flag
  // (a view made by the rebuild has none).
  void ExpectPlain(const std::map<const TRegion*, bool>& Before, bool Harbors, const char* When) {
    SCOPED_TRACE(When);
    const TFaction* Player = World->CurrentFaction;
    for (int32_t P = 0; P < Cmns().Count(); ++P) {
      SCOPED_TRACE(P);
      TRegionCmn& C = *Cmns().Get(P);
      std::vector<TGroup*> Groups;
      std::vector<TStructure*> Strucs;
      int32_t Made = 0;
      for (const auto& F : *World->Factions) {
        TRegion* V = F->Regions.Find(C.UID);
        if (F.get() == Player || F->GetFactionKind() == 0) {
          EXPECT_NE(V, nullptr);
        }
        if (!V) continue;
        Groups.insert(Groups.end(), V->RegionGroups.begin(), V->RegionGroups.end());
        for (TStructure* S : *V->RegionStructures) Strucs.push_back(S);
        ASSERT_LT(Made, C.Infos.Count());
        const TRegionInfos& I = *C.Infos.Get(Made++);
        EXPECT_EQ(I.Faction, F.get());
        EXPECT_EQ(I.Cmn, &C);
        EXPECT_EQ(I.RegionUID, C.UID);
        EXPECT_EQ(I.InfoControl, V->Control);
        EXPECT_EQ(I.InfoLoyalty, V->GetLoyalty());
        EXPECT_EQ(I.LandDetect, -1);
      }
      EXPECT_EQ(C.Infos.Count(), Made);
      EXPECT_EQ(C.Groups, Groups);
      EXPECT_EQ(std::vector<TStructure*>(C.Structures->begin(), C.Structures->end()), Strucs);
      TFaction* Owner = C.Owner;
      C.CalcOwner();
      EXPECT_EQ(C.Owner, Owner);
      const std::vector<std::string> Images = C.DynImages, Tooltips = C.DynTooltips;
      const std::vector<int32_t> Xs = C.DynXs;
      C.UpdateDynGraphics();
      EXPECT_EQ(C.DynImages, Images);
      EXPECT_EQ(C.DynTooltips, Tooltips);
      EXPECT_EQ(C.DynXs, Xs);
    }
    for (const auto& F : *World->Factions)
      for (const auto& V : F->Regions) {
        const bool Besieged = V->Besieged, Harbor = V->HarborOperating;
        V->UpdateBesieged();
        EXPECT_EQ(V->Besieged, Besieged) << F->Name << " " << V->UID;
        if (Harbors && !V->IsEmpty()) {
          V->CalcOperatingHarbor();
          EXPECT_EQ(V->HarborOperating, Harbor) << F->Name << " " << V->UID;
        } else {
          const auto At = Before.find(V.get());
          EXPECT_EQ(Harbor, At != Before.end() && At->second) << F->Name << " " << V->UID;
        }
      }
  }
  // The whole-map rebuild on the random worlds of seeds First to Last (MinRegions and up to
  // Spread more regions), Rounds rounds of Shuffles shuffles each, against the plain reading.
  // Every third world is under the simple loyalty rule: a view's loyalty is then the region's,
  // seen from the faction's side.
  void ExpectRebuilds(uint32_t First, uint32_t Last, int32_t MinRegions, uint32_t Spread, int32_t Rounds,
                      int32_t Shuffles) {
    for (uint32_t Seed = First; Seed <= Last; ++Seed) {
      SCOPED_TRACE(Seed);
      std::mt19937 Rng(Seed);
      const regiontest::TSettingGuard<bool> Simple(rulSimpleLoyalty, Seed % 3 == 0);
      const int32_t Regions = MinRegions + static_cast<int32_t>(Rng() % Spread);
      MakeWorld(Rng, Regions);
      for (int32_t K = 0; K < World->Factions->Count(); ++K) SetSide(Faction(K), K % 3);
      for (int32_t Round = 0; Round < Rounds; ++Round) {
        for (int32_t Step = 0; Step < Shuffles; ++Step) Shuffle(Rng, Regions);
        const bool Harbors = Round % 2 == 0;
        Spoil();
        const auto Before = HarborFlags();
        ASSERT_TRUE(RebuildCommons(Cmns(), Harbors));
        ExpectPlain(Before, Harbors, Harbors ? "with harbours" : "without");
        if (HasFailure()) return;
      }
    }
  }
};

TEST_F(CommonsRebuildWorldTest, WholeMapRebuildMatchesAPlainReading) {
  ExpectRebuilds(1, 60, 6, 8, 4, 1);
}

// A rebuild that finds every common and view as its collection would make them leaves them
// standing. Whatever changed since the last rebuild is found and made anew: any input of the
// collection (the shuffles), or one of its outputs spoilt behind its back (a record's cache
// or values, a record too many, a common's lists, a view's siege flag). After each rebuild the
// commons and views are what the plain reading expects.
TEST_F(CommonsRebuildWorldTest, RebuildsOverStandingCommonsMatchAPlainReading) {
  int32_t Stood = 0, Remade = 0;
  for (uint32_t Seed = 1; Seed <= 60; ++Seed) {
    SCOPED_TRACE(Seed);
    std::mt19937 Rng(Seed);
    const regiontest::TSettingGuard<bool> Simple(rulSimpleLoyalty, Seed % 5 == 0);
    const int32_t Regions = 6 + static_cast<int32_t>(Rng() % 30);
    MakeWorld(Rng, Regions);
    for (int32_t K = 0; K < World->Factions->Count(); ++K) SetSide(Faction(K), K % 3);
    ASSERT_TRUE(RebuildCommons(Cmns(), true));
    for (int32_t Round = 0; Round < 8; ++Round) {
      SCOPED_TRACE(Round);
      const uint32_t What = Rng() % 4;
      bool Spoilt = false;
      if (What == 1) Shuffle(Rng, Regions);
      if (What == 3) {
        // One input alone changed: a value of a view the pass takes, or its lists.
        TFaction* F = Faction(static_cast<int32_t>(Rng() % static_cast<uint32_t>(World->Factions->Count())));
        const int32_t R = static_cast<int32_t>(Rng() % static_cast<uint32_t>(Regions));
        TRegion* V = F->Regions.Find(R);
        switch (V ? Rng() % 6 : 6) {
          case 0: V->SetControl(V->Control + 1); break;
          case 1: V->SetLoyalty(V->Loyalty > 50 ? 3 : V->Loyalty + 2); break;
          case 2: V->SetColonialPen(V->ColonialPen > 0 ? 0 : 1); break;
          case 3: Stack(F, R); break;
          case 4: Build(static_cast<int32_t>(Rng() % regiontest::sdCount), F, R); break;
          case 5:
            if (V->RegionStructures->Count() == 0) F->Regions.Remove(V);
            break;
          default: F->Regions.Fetch(R, true); break;
        }
      }
      if (What == 2) {
        TRegionCmn& C = *Cmns().Get(static_cast<int32_t>(Rng() % static_cast<uint32_t>(Regions)));
        TRegionInfos* Info = C.Infos.Count() > 0 ? C.Infos.Get(static_cast<int32_t>(Rng() % C.Infos.Count())) : nullptr;
        switch (Rng() % 8) {
          case 0: if (Info) { Info->LandDetect = 4; Spoilt = true; } break;
          case 1: if (Info) { Info->GroupsValue = 0; Spoilt = true; } break;
          case 2: if (Info) { Info->InfoControl += 1; Spoilt = true; } break;
          case 3: if (Info) { Info->BorderStatus = 2; Spoilt = true; } break;
          case 4: C.Infos.Add(std::make_unique<TRegionInfos>(&C)); Spoilt = true; break;
          case 5:
            if (!C.Groups.empty()) {
              C.Groups.push_back(C.Groups.front());
              Spoilt = true;
            }
            break;
          case 6:
            if (C.Structures->Count() > 0) {
              C.Structures->Clear();
              Spoilt = true;
            }
            break;
          default:
            for (const auto& F : *World->Factions)
              if (TRegion* V = F->Regions.Find(C.UID); V && V->RegionStructures->Count() == 0 && !Spoilt) {
                V->Besieged = true;
                Spoilt = true;
              }
            break;
        }
      }
      const bool Harbors = Rng() % 2 == 0;
      // The harbour flags are no part of what the collection makes: the harbour pass after
      // it sets them for the views not empty, the others keep theirs. Turned over, a view
      // the pass should reach and misses shows.
      if (Rng() % 2 == 0)
        for (const auto& F : *World->Factions)
          for (const auto& V : F->Regions) V->HarborOperating = !V->HarborOperating;
      const auto Before = HarborFlags();
      ASSERT_TRUE(RebuildCommons(Cmns(), Harbors));
      if (Spoilt) {
        EXPECT_FALSE(LastRebuildStood());
      }
      (LastRebuildStood() ? Stood : Remade) += 1;
      ExpectPlain(Before, Harbors, Harbors ? "with harbours" : "without");
      if (HasFailure()) return;
    }
  }
  // Both ways were taken.
  EXPECT_GT(Stood, 20);
  EXPECT_GT(Remade, 20);
}

// The same on maps of some dozens of regions: the pass asks for the regions some places ahead
// of the one it reads, which the small maps above hardly reach.
TEST_F(CommonsRebuildWorldTest, WholeMapRebuildOnLargerMapsMatchesAPlainReading) {
  ExpectRebuilds(101, 116, 20, 40, 6, 4);
}

// Each region's own refresh, as a placed or freed stack asks it, leaves its common and its
// views as the plain reading expects, on the same random worlds (the harbour flags untouched).
TEST_F(CommonsRebuildWorldTest, OneRegionsRefreshMatchesAPlainReading) {
  for (uint32_t Seed = 1; Seed <= 30; ++Seed) {
    SCOPED_TRACE(Seed);
    std::mt19937 Rng(Seed);
    // The sides make enemies under the simple rule: armies in the field then besiege the
    // structures of the other sides where no army of their own stands.
    const regiontest::TSettingGuard<bool> Simple(rulSimpleLoyalty, true);
    const int32_t Regions = 6 + static_cast<int32_t>(Rng() % 8);
    MakeWorld(Rng, Regions);
    for (int32_t K = 0; K < World->Factions->Count(); ++K) SetSide(Faction(K), K % 3);
    for (int32_t K = 0; K < 6; ++K)
      Force(Faction(static_cast<int32_t>(Rng() % static_cast<uint32_t>(World->Factions->Count()))),
            static_cast<int32_t>(Rng() % static_cast<uint32_t>(Regions)), 0);
    for (int32_t Round = 0; Round < 2; ++Round) {
      Shuffle(Rng, Regions);
      Spoil();
      const auto Before = HarborFlags();
      for (int32_t R = 0; R < Regions; ++R) ASSERT_TRUE(Cmns().Update(R, Round == 0 ? 4 : 16));
      // A view no region's refresh reaches (of no region of the map, or a second view of one
      // its faction's look-up does not answer) keeps its flag: it is set here as the plain
      // reading sets it.
      for (const auto& F : *World->Factions)
        for (const auto& V : F->Regions)
          if (V->UID < 0 || V->UID >= Regions || F->Regions.Find(V->UID) != V.get()) V->UpdateBesieged();
      ExpectPlain(Before, false, "one region at a time");
      if (HasFailure()) return;
    }
  }
}

// Commons not at the positions of their UIDs: each is still rebuilt from the views of its UID.
TEST_F(CommonsRebuildWorldTest, CommonsOutOfPlace) {
  std::mt19937 Rng(7);
  MakeWorld(Rng, 8);
  TFaction* South = Faction(1);  // makes no view of its own
  South->Regions.Fetch(0, true)->SetControl(40);
  Build(regiontest::sdFort, South, 0);
  std::swap(Cmns().Get(0)->UID, Cmns().Get(7)->UID);
  Spoil();
  const auto Before = HarborFlags();
  ASSERT_TRUE(RebuildCommons(Cmns(), true));
  ExpectPlain(Before, true, "swapped");
  EXPECT_EQ(Cmns().Get(7)->Infos.Count(), 3);
  EXPECT_EQ(Cmns().Get(7)->Structures->Count(), 1);
}

// A faction found viewing every region of a map whose links stay on it leaves the pass that
// makes its views' neighbours nothing to make (the world refresh skips the pass for it): the
// finding against a plain reading of the list, and the pass run all the same.
TEST_F(CommonsRebuildWorldTest, ViewsOfEveryRegionLeaveNoNeighbourToMake) {
  int32_t Found = 0, NotFound = 0;
  for (uint32_t Seed = 1; Seed <= 60; ++Seed) {
    SCOPED_TRACE(Seed);
    std::mt19937 Rng(Seed);
    const int32_t Regions = 6 + static_cast<int32_t>(Rng() % 8);
    MakeWorld(Rng, Regions);
    ASSERT_TRUE(MapLinksStayOnMap());
    for (int32_t Round = 0; Round < 4; ++Round) {
      Shuffle(Rng, Regions);
      // The rebuild makes the views of every region for the factions of its choice.
      if (Round % 2 == 0) ASSERT_TRUE(RebuildCommons(Cmns(), true));
      // Now and then a view of the player's renumbered where it stands (put back below).
      TRegion* Renumbered = World->CurrentFaction->Regions.Find(static_cast<int32_t>(Rng() % static_cast<uint32_t>(Regions)));
      const int32_t KeptUID = Renumbered ? Renumbered->UID : -1;
      if (Renumbered && Rng() % 3 == 0)
        Renumbered->UID = (KeptUID + 1) % Regions;
      else
        Renumbered = nullptr;
      for (const auto& F : *World->Factions) {
        TListRegions& L = F->Regions;
        bool Plain = L.Count() == Regions;
        for (int32_t R = 0; R < Regions && Plain; ++R) {
          const TRegion* V = L.Find(R);
          Plain = V && V->UID == R;
        }
        if (!ViewsEveryRegion(L)) {
          ++NotFound;
          continue;
        }
        ++Found;
        EXPECT_TRUE(Plain) << F->Name;
        std::vector<const TRegion*> Before;
        for (const auto& V : L) Before.push_back(V.get());
        L.AddAdjacentRegions();
        std::vector<const TRegion*> After;
        for (const auto& V : L) After.push_back(V.get());
        EXPECT_EQ(After, Before) << F->Name;
      }
      if (Renumbered) Renumbered->UID = KeptUID;
      if (HasFailure()) return;
    }
  }
  EXPECT_GT(Found, 0);
  EXPECT_GT(NotFound, 0);
  // On a larger map, a link off it or a view renumbered far from the first regions is found
  // as near them.
  {
    std::mt19937 Big(5);
    MakeWorld(Big, 40);
    ASSERT_TRUE(RebuildCommons(Cmns(), true));
    TListRegions& L = World->CurrentFaction->Regions;
    ASSERT_TRUE(ViewsEveryRegion(L));
    for (const int32_t R : {0, 17, 39}) {
      SCOPED_TRACE(R);
      TRegion* V = L.Find(R);
      V->UID = (R + 1) % 40;
      EXPECT_FALSE(ViewsEveryRegion(L));
      V->UID = R;
      EXPECT_TRUE(ViewsEveryRegion(L));
    }
    ASSERT_TRUE(MapLinksStayOnMap());
    RegionDefs->Get(33)->Links.AddLink(40);
    EXPECT_FALSE(MapLinksStayOnMap());
  }
  // A link leading off the map: a view next to it has a neighbour to make.
  std::mt19937 Rng(3);
  MakeWorld(Rng, 8);
  RegionDefs->Get(2)->Links.AddLink(9);
  EXPECT_FALSE(MapLinksStayOnMap());
  TFaction* Player = World->CurrentFaction;
  ASSERT_TRUE(RebuildCommons(Cmns(), true));
  ASSERT_TRUE(ViewsEveryRegion(Player->Regions));
  Player->Regions.Fetch(2, false)->SetControl(10);
  Player->Regions.AddAdjacentRegions();
  EXPECT_NE(Player->Regions.Find(9), nullptr);
}

// The views the rebuild makes for the factions that view every region join their lists as
// the plain reading makes them: fetched one by one in the order of the commons, on lists
// that hold a view out of order, a view renumbered where it stands or a second view of a
// region, with commons out of place or two of one region.
TEST_F(CommonsRebuildWorldTest, ViewsMadeAsFetchedRegionByRegion) {
  for (uint32_t Seed = 1; Seed <= 60; ++Seed) {
    SCOPED_TRACE(Seed);
    std::mt19937 Rng(Seed);
    const int32_t Regions = 6 + static_cast<int32_t>(Rng() % 8);
    MakeWorld(Rng, Regions);
    for (int32_t Round = 0; Round < 4; ++Round) {
      SCOPED_TRACE(Round);
      Shuffle(Rng, Regions);
      // Some views of every faction dropped, for the rebuild to make again.
      for (const auto& F : *World->Factions)
        for (int32_t K = 0; K < 4; ++K) {
          TRegion* V = F->Regions.Find(static_cast<int32_t>(Rng() % static_cast<uint32_t>(Regions)));
          if (V && V->RegionStructures->Count() == 0 && V->RegionGroups.empty()) F->Regions.Remove(V);
        }
      // One twist in the last round (a later view made beside some could not be found again).
      const uint32_t Twist = Round == 3 ? Rng() % 6 : 5;
      std::vector<int32_t> CmnUIDs;
      for (const auto& C : Cmns()) CmnUIDs.push_back(C->UID);
      const int32_t A = static_cast<int32_t>(Rng() % static_cast<uint32_t>(Regions));
      const int32_t B = static_cast<int32_t>(Rng() % static_cast<uint32_t>(Regions));
      if (Twist == 3) std::swap(Cmns().Get(A)->UID, Cmns().Get(B)->UID);
      if (Twist == 4) Cmns().Get(A)->UID = Cmns().Get(B)->UID;
      // The plain reading on a copy of each such faction's list.
      std::vector<TFaction*> Making;
      std::vector<std::unique_ptr<TListRegions>> Plain;
      std::vector<std::vector<const TRegion*>> Held, PlainHeld;
      for (const auto& F : *World->Factions) {
        if (F.get() != World->CurrentFaction && F->GetFactionKind() != 0) continue;
        TListRegions& L = F->Regions;
        auto P = std::make_unique<TListRegions>(F.get());
        for (const auto& V : L) P->Insert(P->Count(), std::make_unique<TRegion>(V->UID, P.get()));
        // A list that held two views of a region keeps its look-ups on the search: so does
        // the copy.
        if ((L.FindBound() == INT32_MAX) != (P->FindBound() == INT32_MAX)) {
          auto Second = std::make_unique<TRegion>(0, P.get());
          TRegion* const Dropped = Second.get();
          P->Add(std::move(Second));
          P->Remove(Dropped);
        }
        ASSERT_EQ(L.FindBound() == INT32_MAX, P->FindBound() == INT32_MAX);
        const int32_t UID = static_cast<int32_t>(Rng() % static_cast<uint32_t>(Regions));
        if (Twist == 0)  // a view put out of order
          for (TListRegions* X : {&L, P.get()}) X->Insert(0, std::make_unique<TRegion>(UID, X));
        const int32_t Step = Rng() % 2 == 0 ? 1 : Regions - 1;
        if (Twist == 1 && L.Count() > 0)  // a view renumbered where it stands, up or down
          for (TListRegions* X : {&L, P.get()}) X->Get(L.Count() / 2)->UID = (X->Get(L.Count() / 2)->UID + Step) % Regions;
        if (Twist == 2)  // a second view of a region
          for (TListRegions* X : {&L, P.get()}) X->Add(std::make_unique<TRegion>(UID, X));
        Held.emplace_back();
        for (const auto& V : L) Held.back().push_back(V.get());
        PlainHeld.emplace_back();
        for (const auto& V : *P) PlainHeld.back().push_back(V.get());
        for (const auto& C : Cmns()) P->Fetch(C->UID, true);
        Making.push_back(F.get());
        Plain.push_back(std::move(P));
      }
      ASSERT_TRUE(RebuildCommons(Cmns(), Round % 2 == 0));
      for (size_t K = 0; K < Making.size(); ++K) {
        SCOPED_TRACE(Making[K]->Name);
        const TListRegions& L = Making[K]->Regions;
        const TListRegions& P = *Plain[K];
        ASSERT_EQ(L.Count(), P.Count());
        size_t Next = 0, PlainNext = 0;
        for (int32_t I = 0; I < L.Count(); ++I) {
          EXPECT_EQ(L.Get(I)->UID, P.Get(I)->UID) << I;
          const bool Old = Next < Held[K].size() && L.Get(I) == Held[K][Next];
          const bool PlainOld = PlainNext < PlainHeld[K].size() && P.Get(I) == PlainHeld[K][PlainNext];
          EXPECT_EQ(Old, PlainOld) << I;
          Next += Old;
          PlainNext += PlainOld;
          EXPECT_EQ(L.Get(I)->Regions, &L) << I;
        }
        EXPECT_EQ(Next, Held[K].size()) << "the views held before stay, in their order";
        for (int32_t UID = -1; UID <= Regions + 3; ++UID) {
          const TRegion* V = L.Find(UID);
          const TRegion* W = P.Find(UID);
          ASSERT_EQ(V == nullptr, W == nullptr) << UID;
          if (V) EXPECT_EQ(L.IndexOf(V), P.IndexOf(W)) << UID;
        }
        TRegion* const* Slots = nullptr;
        TRegion* const* PlainSlots = nullptr;
        EXPECT_EQ(L.IndexSlots(Slots) == 0, P.IndexSlots(PlainSlots) == 0);
        EXPECT_EQ(L.FindBound() == INT32_MAX, P.FindBound() == INT32_MAX);
      }
      for (int32_t I = 0; I < Cmns().Count(); ++I) Cmns().Get(I)->UID = CmnUIDs[static_cast<size_t>(I)];
      if (HasFailure()) return;
    }
  }
}
