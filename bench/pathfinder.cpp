// Path searches on generated worlds of 2,000 and 8,000 regions: 10,000 searches between
// random land regions (fixed seed) with our path finder as the factions set it up (heuristic
// off, maximum cost 3000, cached step costs), and the same searches with Boost Graph's A*
// on the same graph and step costs. Prints the time ratio ours / Boost for both sizes and
// checks that both find the same path costs.
#include <benchmark/benchmark.h>

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/astar_search.hpp>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/gen/worldgen.h"
#include "core/UApplication.h"
#include "core/UProfiler.h"
#include "database/UMap.h"
#include "database/UPathFinder.h"
#include "database/UTerrainDef.h"
#include "platform/UFileSystem.h"

namespace {

constexpr int32_t Searches = 10000;
constexpr int32_t MedFoot = 2;

using TGraph = boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, boost::no_property,
                                     boost::property<boost::edge_weight_t, int32_t>>;
using TVertex = boost::graph_traits<TGraph>::vertex_descriptor;

struct TWorld {
  std::unique_ptr<TTerrainDefs> Terrains;
  std::unique_ptr<TMap> Map;
  std::unique_ptr<TPathFinder> Finder;
  TGraph Graph;
  std::vector<std::pair<int32_t, int32_t>> Pairs;
  std::vector<int32_t> OurCosts, BoostCosts;
};

// Entering To from From on medium foot in fair weather: the terrain and the crossing.
int32_t StepCost(const TMap& M, const TTerrainDefs& T, int32_t From, int32_t To) {
  const TRegionDef* R = M.Get(To);
  int32_t C = T.Get(R->TerrainType)->GetDayCost(0, MedFoot);
  if (C >= ImpassableCost) return ImpassableCost;
  const TRegionLink* L = M.Get(From)->Links.FindByUID(To);
  if (L && L->Crossing >= 0) {
    const TTerrainDef* X = T.Get(L->Crossing);
    if (X && X->IsCrossing) C += X->GetDayCost(0, MedFoot);
  }
  return std::min(C, ImpassableCost);
}

TWorld& World(int32_t Regions) {
  static std::map<int32_t, std::unique_ptr<TWorld>> Made;
  auto It = Made.find(Regions);
  if (It != Made.end()) return *It->second;
  std::string Folder = Plat::TempFolder() + "\\qor_bench_paths_" + std::to_string(Regions);
  std::string Error;
  if (!GenerateWorld(Folder, LargeWorldParams(Regions), Error)) {
    std::fprintf(stderr, "world generation failed: %s\n", Error.c_str());
    std::exit(1);
  }
  auto W = std::make_unique<TWorld>();
  W->Terrains = std::make_unique<TTerrainDefs>(Folder + "\\GameData\\Terrains");
  W->Map = std::make_unique<TMap>(Folder + "\\GameData\\Regions", Folder + "\\GameData\\Map.ini");
  const TMap& M = *W->Map;
  const TTerrainDefs& T = *W->Terrains;

  // As a faction builds its path finder: a node per region, a neighbour per link.
  W->Finder = std::make_unique<TPathFinder>(12.0f / 220, ImpassableCost, false);
  TPathFinder& PF = *W->Finder;
  for (auto& R : M) {
    auto Node = std::make_unique<TPathNode>(&PF);
    Node->UID = R->UID;
    Node->Name = R->Name;
    Node->X = R->XC;
    Node->Y = R->YC;
    PF.Add(Node, true);
  }
  for (auto& R : M)
    for (auto& L : R->Links) PF.FindNode(R->UID)->AddNeighborByUID(L->RegionUID, true);
  const TMap* MP = W->Map.get();
  const TTerrainDefs* TP = W->Terrains.get();
  PF.OnGetCost = [MP, TP](TPathNode* From, TPathNode* To) {
    return StepCost(*MP, *TP, From->UID, To->UID);
  };

  // The same graph for Boost: the steps the search may take, with their costs.
  W->Graph = TGraph(static_cast<size_t>(M.Count()));
  for (auto& R : M)
    for (auto& L : R->Links) {
      int32_t C = StepCost(M, T, R->UID, L->RegionUID);
      if (C < ImpassableCost) boost::add_edge(static_cast<TVertex>(R->UID),
                                              static_cast<TVertex>(L->RegionUID), C, W->Graph);
    }

  std::vector<int32_t> Land;
  for (auto& R : M)
    if (R->Kind == 0 && T.Get(R->TerrainType)->Kind == 0) Land.push_back(R->UID);
  std::mt19937 Rng(20240611u + static_cast<uint32_t>(Regions));
  for (int32_t I = 0; I < Searches; ++I)
    W->Pairs.push_back({Land[Rng() % Land.size()], Land[Rng() % Land.size()]});
  TWorld& Ref = *W;
  Made[Regions] = std::move(W);
  return Ref;
}

std::map<int64_t, double> OurMs, BoostMs;

void RunOurs(TWorld& W) {
  std::vector<TPathNode*> Path;
  W.OurCosts.clear();
  for (auto& P : W.Pairs) {
    bool Reached = W.Finder->Search(W.Finder->GetNode(P.first), W.Finder->GetNode(P.second), Path,
                                    false, true);
    W.OurCosts.push_back(Reached ? W.Finder->GetNode(P.second)->G : -1);
  }
}

struct TFoundGoal {};
class TGoalVisitor : public boost::default_astar_visitor {
public:
  explicit TGoalVisitor(TVertex Goal) : FGoal(Goal) {}
  void examine_vertex(TVertex U, const TGraph&) {
    if (U == FGoal) throw TFoundGoal();
  }

private:
  TVertex FGoal;
};
struct TZeroHeuristic : boost::astar_heuristic<TGraph, int32_t> {
  int32_t operator()(TVertex) const { return 0; }
};

void RunBoost(TWorld& W) {
  const size_t N = boost::num_vertices(W.Graph);
  std::vector<TVertex> Pred(N);
  std::vector<int32_t> Dist(N);
  std::vector<TVertex> Path;
  W.BoostCosts.clear();
  for (auto& P : W.Pairs) {
    TVertex S = static_cast<TVertex>(P.first), G = static_cast<TVertex>(P.second);
    bool Reached = false;
    try {
      boost::astar_search(W.Graph, S, TZeroHeuristic(),
                          boost::predecessor_map(Pred.data()).distance_map(Dist.data())
                              .visitor(TGoalVisitor(G)));
    } catch (const TFoundGoal&) {
      Reached = true;
    }
    // The path, as ours gives it.
    Path.clear();
    if (Reached)
      for (TVertex V = G;; V = Pred[V]) {
        Path.push_back(V);
        if (V == S || Pred[V] == V) break;
      }
    W.BoostCosts.push_back(Reached ? Dist[G] : -1);
  }
}

void BM_Ours(benchmark::State& State) {
  TWorld& W = World(static_cast<int32_t>(State.range(0)));
  RunOurs(W);  // fills the cost cache, as the factions' repeated searches do
  double Ms = 0;
  for (auto _ : State) {
    auto T0 = std::chrono::steady_clock::now();
    RunOurs(W);
    Ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - T0).count();
  }
  OurMs[State.range(0)] = Ms;
  State.counters["regions"] = W.Map->Count();
}

void BM_Boost(benchmark::State& State) {
  TWorld& W = World(static_cast<int32_t>(State.range(0)));
  RunBoost(W);
  double Ms = 0;
  for (auto _ : State) {
    auto T0 = std::chrono::steady_clock::now();
    RunBoost(W);
    Ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - T0).count();
  }
  BoostMs[State.range(0)] = Ms;
  // A search from a region to itself explores everything and fails with us; Boost stops at
  // once with cost 0. Every other pair must cost the same.
  int64_t Differ = 0, Same = 0;
  for (size_t I = 0; I < W.OurCosts.size() && I < W.BoostCosts.size(); ++I)
    if (W.Pairs[I].first == W.Pairs[I].second) {
      ++Same;
    } else if (W.OurCosts[I] != W.BoostCosts[I]) {
      if (Differ < 5)
        std::fprintf(stderr, "pair %d -> %d: ours %d, Boost %d\n", W.Pairs[I].first,
                     W.Pairs[I].second, W.OurCosts[I], W.BoostCosts[I]);
      ++Differ;
    }
  State.counters["cost_mismatches"] = static_cast<double>(Differ);
  State.counters["start_is_goal"] = static_cast<double>(Same);
}

BENCHMARK(BM_Ours)->Arg(2000)->Arg(8000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Boost)->Arg(2000)->Arg(8000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  SetLogFileName(0, Plat::TempFolder() + "\\qor_bench_pathfinder_log.txt");
  DebugLevel = 3;
  TerminateOnCritical = false;
  Application.SetHaltHandler([](int32_t) {});
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (int64_t N : {2000, 8000})
    if (OurMs.count(N) && BoostMs.count(N) && BoostMs[N] > 0)
      std::printf("%lld regions, %d searches: ours %.1f ms, Boost %.1f ms, ratio %.2f\n",
                  static_cast<long long>(N), Searches, OurMs[N], BoostMs[N], OurMs[N] / BoostMs[N]);
  return 0;
}
