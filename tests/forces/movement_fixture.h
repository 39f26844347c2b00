// Fixture of the movement rules: the forces world on a small map with its region commons,
// terrains whose day costs the tests choose, models of known move classes and speeds, and
// the host's day loop of the movement phase as the tests drive it.
//
// Map (UID name terrain: links):
//   0 A clear: B, D across a bridge (crossing 17)
//   1 B marsh: A, C
//   2 C marsh: B, D across the strait (crossing 18), S
//   3 D clear: C across the strait, A across the bridge, S
//   4 S strait (shallow sea): C, D, W, O
//   5 W shallows: S, X      6 O ocean: S, X      7 X shallows: W, O
//   8 .. 11 clear, in a row
// Terrains: 0 clear (land 1 day), 2 marsh (land 4 days), 3 shallow sea (ocean class 3,
// shallow class 1, all water 1), 4 ocean (ocean class 1, shallow class impassable), 17
// bridge (3 days), 18 strait crossing (2 days); the others clear. Land classes cannot enter
// water, ships cannot enter land.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/UGlobProcCalendar.h"
#include "core/USettings.h"
#include "database/URegionDefs.h"
#include "database/UTerrainDef.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "tests/forces/forces_fixture.h"

namespace forcestest {

constexpr int32_t rA = 0, rB = 1, rC = 2, rD = 3, rS = 4, rW = 5, rO = 6, rX = 7;

class TMovementTest : public TForcesTest {
protected:
  void SetUp() override {
    TForcesTest::SetUp();
    USettings::ResetSettings();
    OldDays = DaysPerTurn;
    DaysPerTurn = 30;
    // Models 7 .. 10 and unit definitions 6 .. 9, one element each.
    MFoot = AddMoveModel("Foot", 0, 1, 100);
    MGuns = AddMoveModel("Guns", 0, 3, 50);
    MFrigate = AddMoveModel("Frigate", 2, 7, 100);
    MGunboat = AddMoveModel("Gunboat", 2, 8, 100);
    AddDef("Foot", {{MFoot, 1}});
    AddDef("Guns", {{MGuns, 1}});
    AddDef("Frigates", {{MFrigate, 1}});
    AddDef("Gunboats", {{MGunboat, 1}});
    BuildTerrains();
    BuildMap();
    World->Relations.AddColumn(Faction->UID, RelationUnset);
    World->Relations.AddColumn(Foreign->UID, RelationUnset);
    World->Relations.SetValueByKeys(-50, Faction->UID, Foreign->UID);
    Faction->Owner = World->Factions.get();
    Foreign->Owner = World->Factions.get();
    Faction->AILevel = 2;  // a computer faction: no human speed rules unless a test asks
    Foreign->AILevel = 2;
    World->RegionCmns = std::make_unique<TRegionCmns>(*RegionDefs, World.get());
    ClearLog();
  }
  void TearDown() override {
    World.reset();
    ModuleData().SetRegionDefs(nullptr);
    ModuleData().SetTerrainDefs(nullptr);
    DaysPerTurn = OldDays;
    USettings::ResetSettings();
    TForcesTest::TearDown();
  }

  static constexpr int32_t dFoot = 6, dGuns = 7, dFrigates = 8, dGunboats = 9;

  static int32_t AddMoveModel(const std::string& Name, int32_t Kind, int32_t MoveType,
                              int32_t Ratio) {
    TModel* M = AddModel(Name, Kind, 10, 60);
    M->MoveType = MoveType;
    M->MoveRatio = Ratio;
    if (Kind == 2) M->Weight = -999;
    return M->UID;
  }

  // Every land move class costs Land days, every water class Water (in fair weather).
  static void SetCosts(TTerrainDef& T, int32_t Land, int32_t Water) {
    for (int32_t M = 0; M < MoveTypeCount; ++M)
      T.MoveCost[0][M] = (M >= 7 && M <= 10) ? Water : Land;
  }
  TTerrainDef& Terrain(int32_t UID) { return *TerrainDefs->Get(UID); }

  void BuildTerrains() {
    ModuleData().SetTerrainDefs(std::make_unique<TTerrainDefs>(P("noterrains")));
    for (int32_t I = 0; I <= 20; ++I) {
      auto T = std::make_unique<TTerrainDef>();
      T->UID = I;
      T->Kind = 0;
      SetCosts(*T, 1, ImpassableCost);
      TerrainDefs->Add(std::move(T));
    }
    SetCosts(Terrain(2), 4, ImpassableCost);
    for (int32_t W : {3, 4}) {
      Terrain(W).Kind = 2;
      SetCosts(Terrain(W), ImpassableCost, 1);
    }
    Terrain(3).MoveCost[0][7] = 3;
    Terrain(4).MoveCost[0][8] = ImpassableCost;
    Terrain(4).MoveCost[0][10] = ImpassableCost;
    Terrain(17).IsCrossing = true;
    Terrain(18).IsCrossing = true;
    SetCosts(Terrain(17), 3, ImpassableCost);
    SetCosts(Terrain(18), 2, ImpassableCost);
  }

  void BuildMap() {
    struct TR {
      const char* Name;
      int32_t Terrain;
      std::vector<std::pair<int32_t, int32_t>> Links;  // region, crossing (-1 none)
    };
    const std::vector<TR> Regions = {
        {"A", 0, {{rB, -1}, {rD, 17}}},
        {"B", 2, {{rA, -1}, {rC, -1}}},
        {"C", 2, {{rB, -1}, {rD, 18}, {rS, -1}}},
        {"D", 0, {{rC, 18}, {rA, 17}, {rS, -1}}},
        {"S", 3, {{rC, -1}, {rD, -1}, {rW, -1}, {rO, -1}}},
        {"W", 3, {{rS, -1}, {rX, -1}}},
        {"O", 4, {{rS, -1}, {rX, -1}}},
        {"X", 3, {{rW, -1}, {rO, -1}}},
        {"R8", 0, {{9, -1}}},
        {"R9", 0, {{8, -1}, {10, -1}}},
        {"R10", 0, {{9, -1}, {11, -1}}},
        {"R11", 0, {{10, -1}}},
    };
    auto Map = std::make_unique<TRegionDefs>();
    for (size_t I = 0; I < Regions.size(); ++I) {
      auto R = std::make_unique<TRegionDef>();
      R->UID = static_cast<int32_t>(I);
      R->Name = Regions[I].Name;
      R->SetTerrainType(Regions[I].Terrain);
      R->XC = 100 * static_cast<int32_t>(I);
      R->YC = 50;
      for (const auto& [To, Crossing] : Regions[I].Links) {
        R->Links.AddLink(To);
        R->Links.Get(R->Links.Count() - 1)->Crossing = Crossing;
      }
      Map->Add(std::move(R));
    }
    ModuleData().SetRegionDefs(std::move(Map));
  }

  // A stack of the faction in the region holding one unit of each definition.
  TGroup* StackAt(TFaction* Owner, int32_t Region, std::initializer_list<int32_t> Defs,
                  const std::string& Name = "Army") {
    TGroup* G = Owner->CreateGroup(Owner->Regions.Fetch(Region, true), -2, Name, -1, 0, false,
                                   0, 1);
    for (int32_t D : Defs) EXPECT_NE(NewUnit(G, D, Name + " unit"), nullptr);
    G->Update(updMove);
    World->RegionCmns->Update(Region, 16);
    return G;
  }

  // The faction's control of a region (its view), with the region commons brought up to date.
  void SetControl(TFaction* F, int32_t Region, int32_t Control) {
    F->Regions.Fetch(Region, true)->Control = Control;
    World->RegionCmns->Update(Region, 16);
  }

  // The host's movement phase of one day: every faction's path-finder links, then its stacks
  // from last to first (waiting, skipping and fixed stacks stay); a pursuit that ends in a
  // join, or an entry that destroys the stack, removes it.
  void RunMovementDay(int32_t Day) {
    World->Host.Day = Day;
    for (const auto& F : *World->Factions) F->SetPFLinks();
    for (const auto& FP : *World->Factions) {
      TFaction* F = FP.get();
      std::vector<int32_t> UIDs;
      for (int32_t I = F->Groups.Count() - 1; I >= 0; --I) UIDs.push_back(F->Groups.Get(I)->UID);
      for (int32_t UID : UIDs) {
        TGroup* G = F->GetGroupByUID(UID, true);
        if (!G) continue;
        if (G->WaitDelay >= 1) continue;
        if (G->SkipMoveDay) {
          G->SkipMoveDay = 0;
          continue;
        }
        if (G->IsFixedOrStatic(true, 0)) continue;
        if (G->UpdateInterceptTarget(Day)) {
          if ((G = F->GetGroupByUID(UID, true))) F->KillGroup(G, false);
          continue;
        }
        if (!(G = F->GetGroupByUID(UID, true)) || !G->IsMoving()) continue;
        const int32_t Next = G->GetNextSubSpaceUID();
        if (!G->MoveTowardDestination(Day)) continue;
        if (TRegion* V = F->Regions.Fetch(Next, true)) V->SetGroupHome(G);
        if (G->CheckRegionEntry()) {
          if ((G = F->GetGroupByUID(UID, true))) F->KillGroup(G, false);
        }
      }
    }
  }
  // Days 1 .. Days of a hosted turn.
  void RunMovementDays(int32_t Days) {
    World->Host.Resolving = true;
    for (int32_t D = 1; D <= Days; ++D) RunMovementDay(D);
    World->Host.Resolving = false;
  }

  static int32_t LastSubType(const TFaction* F) {
    return F->Events.Empty() ? -1 : F->Events.Last()->SubType;
  }
  static int32_t CountEvents(const TFaction* F, int32_t SubType) {
    return static_cast<int32_t>(std::count_if(F->Events.begin(), F->Events.end(),
                                              [&](const auto& E) { return E->SubType == SubType; }));
  }
  static std::vector<int32_t> PathOf(const TGroup* G) {
    std::vector<int32_t> P;
    for (int32_t I = 0; I < G->Path.Count(); ++I) P.push_back(G->Path.GetInt(I));
    return P;
  }

  int32_t MFoot = -1, MGuns = -1, MFrigate = -1, MGunboat = -1;
  int32_t OldDays = 0;
};

}  // namespace forcestest
