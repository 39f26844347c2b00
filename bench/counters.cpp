// The map's counters of one faction, built every frame: 5,000 stacks at random spots of the
// generated 2,000-region world (a tenth of them moving), the faction's display counters against
// a plain pass that puts the same stacks in region buckets and merges the close ones of each
// region, run interleaved over several rounds. Both must find the same number of counters.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchHarness.h"
#include "bench/MovementWorld.h"
#include "core/UApplication.h"
#include "core/UProfiler.h"
#include "core/USettings.h"
#include "database/URegionDefs.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "regions/UWorld.h"

namespace {

constexpr int32_t Regions = 2000;
constexpr int32_t Stacks = 5000;

// The plain pass: stacks bucketed by region (counting sort), each bucket in the display order
// of position, and a stack drawn under the last counter of its region when it stands within 10
// of it and does not move.
size_t PlainCounters(const std::vector<TGroup*>& All, int32_t RegionCount, std::vector<int32_t>& Start,
                     std::vector<TGroup*>& Sorted) {
  Start.assign(static_cast<size_t>(RegionCount) + 1, 0);
  for (const TGroup* G : All) ++Start[static_cast<size_t>(G->StartSubSpace) + 1];
  for (size_t I = 1; I < Start.size(); ++I) Start[I] += Start[I - 1];
  Sorted.resize(All.size());
  std::vector<int32_t> Fill(Start.begin(), Start.end() - 1);
  for (TGroup* G : All) Sorted[static_cast<size_t>(Fill[static_cast<size_t>(G->StartSubSpace)]++)] = G;
  size_t Counters = 0;
  for (int32_t R = 0; R < RegionCount; ++R) {
    auto B = Sorted.begin() + Start[static_cast<size_t>(R)], E = Sorted.begin() + Start[static_cast<size_t>(R) + 1];
    std::sort(B, E, [](const TGroup* X, const TGroup* Y) { return CompareGroupsForDisplay(X, Y) < 0; });
    // The last counter listed: a stack close to it is drawn under it (and counted there unless
    // the listed one moves).
    const TGroup* Last = nullptr;
    for (auto It = E; It != B;) {
      const TGroup* G = *--It;
      if (G->IsMoving() || !Last || std::abs(G->StartPosX - Last->StartPosX) > 10 ||
          std::abs(G->StartPosY - Last->StartPosY) > 10) {
        ++Counters;
        Last = G;
      }
    }
  }
  return Counters;
}

}  // namespace

int main(int argc, char** argv) {
  const int Rounds = bench::RoundsFromArgs(argc, argv, 7);
  bench::TScratch Scratch("counters");
  SetLogFileName(0, Scratch.Folder() + "\\log.txt");
  DebugLevel = 3;
  TerminateOnCritical = false;
  Application.SetHaltHandler([](int32_t) {});
  const std::string Folder = Scratch.Folder() + "\\w";
  movebench::GenerateModule(Folder, Regions);
  movebench::LoadModule(Folder);
  std::vector<std::pair<TGroup*, int32_t>> Orders;
  std::unique_ptr<TWorld> W = movebench::MakeWorld(0, 11u, Orders);
  TFaction* F = W->Factions->Get(0);
  const TRegionDefs& M = *GetRegionDefs();
  std::vector<int32_t> Land;
  for (const auto& Reg : M)
    if (M.IsLand(Reg->UID)) Land.push_back(Reg->UID);
  std::mt19937 Rng(5u);
  std::vector<TGroup*> All;
  for (int32_t S = 0; S < Stacks; ++S) {
    const int32_t R = Land[Rng() % Land.size()];
    TGroup* G = F->CreateGroup(F->Regions.Fetch(R, true), -2, "Army", -1, 0, false, 0, 1);
    G->CreateUnit(0, -2, "Foot", 0)->FillFromUnitDef(-1, -1, -1, 0);
    const TRegionDef* D = M.Get(R);
    G->StartPosX = D->XC + static_cast<int32_t>(Rng() % 41) - 20;
    G->StartPosY = D->YC + static_cast<int32_t>(Rng() % 41) - 20;
    if (S % 10 == 0 && D->Links.Count() > 0) {
      G->Editing = 1;
      G->SetEndSubSpace(D->Links.Get(0)->RegionUID);
      G->Editing = 0;
    }
    All.push_back(G);
  }
  std::vector<int32_t> Start;
  std::vector<TGroup*> Sorted;
  size_t Shown = 0, Plain = 0;
  const bench::TComparison C = bench::Compare(
      Rounds, [&] { F->BuildDisplayCounters(nullptr); Shown = F->DisplayList.size(); },
      [&] { Plain = PlainCounters(All, M.Count(), Start, Sorted); });
  bench::Check(Shown == Plain, "counters " + std::to_string(Shown) + " against " + std::to_string(Plain));
  std::printf("display counters: %d stacks of one faction on %d regions, %zu counters\n", Stacks, M.Count(), Shown);
  bench::Print("display counters vs plain region buckets", "counters", "plain", C, true);
  GameWorld = nullptr;
  return 0;
}
