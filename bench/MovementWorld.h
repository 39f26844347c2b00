// The world of the movement benches: a generated module with two unit kinds (foot at full
// speed, guns at half speed), one faction per 250 regions, stacks placed at random land
// regions with a destination about six walkable steps away, and the host's movement phase of
// one day as a direct loop.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bench/BenchHarness.h"
#include "bench/gen/worldgen.h"
#include "database/UModel.h"
#include "database/UModuleData.h"
#include "database/URegionDefs.h"
#include "database/UTerrainDef.h"
#include "database/UUnitDef.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "regions/UWorld.h"

namespace movebench {

inline constexpr int32_t Days = 30;
inline constexpr int32_t PathSteps = 6;

inline void AddModel(const std::string& Name, int32_t MoveType, int32_t Ratio) {
  auto M = std::make_unique<TModel>();
  M->UID = Models->Count();
  M->Name = Name;
  M->Hits = 10;
  M->Cohesion = 60;
  M->MoveType = MoveType;
  M->MoveRatio = Ratio;
  Models->Add(std::move(M));
}

inline void AddDef(const std::string& Name, int32_t Model) {
  TUnitDefStruc S;
  S.UID = ListUnitDefs->Count();
  S.Name = Name;
  auto D = std::make_unique<TUnitDef>(S);
  D->Name = Name;
  D->ModelTypes.Add(Model, 1);
  ListUnitDefs->Add(std::move(D));
}

inline void GenerateModule(const std::string& Folder, int32_t Regions) {
  std::string Error;
  if (!GenerateWorld(Folder, LargeWorldParams(Regions), Error)) {
    std::fprintf(stderr, "world generation failed: %s\n", Error.c_str());
    std::exit(1);
  }
}

inline void LoadModule(const std::string& Folder) {
  ModuleData().SetTerrainDefs(std::make_unique<TTerrainDefs>(Folder + "\\GameData\\Terrains"));
  ModuleData().SetRegionDefs(
      std::make_unique<TRegionDefs>(Folder + "\\GameData\\Regions",
                                    Folder + "\\GameData\\Map.ini"));
  ModuleData().SetModels(std::make_unique<TModels>());
  ModuleData().SetUnitDefs(std::make_unique<TListUnitDefs>());
  AddModel("Foot", 2, 100);
  AddModel("Guns", 3, 50);
  AddDef("Foot", 0);
  AddDef("Guns", 1);
}

// Both unit kinds can walk from A into B.
inline bool Walkable(const TRegionDefs& M, int32_t A, int32_t B) {
  const TTerrainDef* T = M.GetTerrainDef(B);
  if (!T || T->Kind != 0 || M.Get(B)->Kind != 0) return false;
  if (T->GetDayCost(0, 3) >= ImpassableCost) return false;
  const TTerrainDef* X = M.GetCrossing(A, B);
  return !X || X->GetDayCost(0, 3) < ImpassableCost;
}

// The host's movement phase of one day for one faction (stacks from last to first; nothing
// here removes a stack, so the walk goes by position).
inline void MoveFaction(TFaction* F, int32_t Day, int64_t& Arrived, double& EntryMs) {
  for (int32_t I = F->Groups.Count() - 1; I >= 0; --I) {
    if (I >= F->Groups.Count()) continue;
    TGroup* G = F->Groups.Get(I);
    if (G->WaitDelay >= 1 || G->IsFixedOrStatic(true, 0)) continue;
    if (G->UpdateInterceptTarget(Day)) continue;
    if (!G->IsMoving()) continue;
    const int32_t Next = G->GetNextSubSpaceUID();
    if (!G->MoveTowardDestination(Day)) continue;
    const double T0 = bench::CpuMs();
    if (TRegion* V = F->Regions.Fetch(Next, true)) V->SetGroupHome(G);
    G->CheckRegionEntry();
    EntryMs += bench::CpuMs() - T0;
    ++Arrived;
  }
}

// A world of the given stacks from the seed, its path finders built; Orders receives every
// stack with its destination, not yet planned.
inline std::unique_ptr<TWorld> MakeWorld(int32_t Stacks, uint32_t Seed,
                                         std::vector<std::pair<TGroup*, int32_t>>& Orders) {
  const TRegionDefs& M = *GetRegionDefs();
  auto W = std::make_unique<TWorld>();
  GameWorld = W.get();
  const int32_t FactionCount = std::max(1, M.Count() / 250);
  for (int32_t I = 0; I < FactionCount; ++I) {
    auto F = std::make_unique<TFaction>();
    F->UID = I + 1;
    F->Name = "Faction " + std::to_string(I + 1);
    F->Owner = W->Factions.get();
    F->AILevel = 2;
    // Of a kind whose region views are made only where the faction goes, as the computer's
    // minor nations are: a view of every region for every faction is the region code's
    // matter, not this bench's.
    F->SetFactionKind(1);
    W->Factions->Add(std::move(F));
  }
  W->RegionCmns = std::make_unique<TRegionCmns>(*RegionDefs, W.get());
  W->RegionCmns->Busy = true;  // the views' region commons are rebuilt once, below

  std::vector<int32_t> Land;
  for (const auto& Reg : M)
    if (Reg->Kind == 0 && M.IsLand(Reg->UID) &&
        M.GetTerrainDef(Reg->UID)->GetDayCost(0, 3) < ImpassableCost)
      Land.push_back(Reg->UID);
  std::mt19937 Rng(Seed);
  for (int32_t S = 0; S < Stacks; ++S) {
    TFaction* F = W->Factions->Get(S % FactionCount);
    const int32_t Start = Land[Rng() % Land.size()];
    int32_t Dest = Start, Prev = -1;
    for (int32_t K = 0; K < 4 * PathSteps; ++K) {
      const TRegionDef* Reg = M.Get(Dest);
      if (Reg->Links.Count() == 0) break;
      const int32_t Pick = static_cast<int32_t>(Rng() % Reg->Links.Count());
      const int32_t Next = Reg->Links.Get(Pick)->RegionUID;
      if (Next == Prev || !Walkable(M, Dest, Next)) continue;
      Prev = Dest;
      Dest = Next;
      if (K >= PathSteps) break;
    }
    TGroup* G = F->CreateGroup(F->Regions.Fetch(Start, true), -2, "Army", -1, 0, false, 0, 1);
    G->CreateUnit(0, -2, "Foot", 0)->FillFromUnitDef(-1, -1, -1, 0);
    G->CreateUnit(1, -2, "Guns", 0)->FillFromUnitDef(-1, -1, -1, 0);
    G->Update(updMove);
    Orders.push_back({G, Dest});
  }
  W->RegionCmns->Busy = false;
  W->RegionCmns->BaseUpdates();

  // The factions' path finders are built when the game is loaded, before any order.
  for (const auto& F : *W->Factions) F->GetPathFinder();

  return W;
}

}  // namespace movebench
