// Path searches on generated worlds of 2,000, 8,000 and 32,000 regions with our path finder
// as the factions set it up (heuristic off, maximum cost 3000), against a plain bucket-queue
// search written here (step costs are small integers) and, as a second reference, Boost
// Graph's A*. Pairs of land regions both local (at most 5 links apart) and across the map;
// the step-cost cache warm (filled by earlier searches) and cold (every search asks for
// fresh costs, and the bucket search computes each step cost as it goes). Every comparison
// runs interleaved rounds and checks that both sides find the same path costs. Beside the
// local warm pairs: the two counter readings that time every search of ours, alone; beside
// the cold ones: the bucket search asking our cost method through the nodes, as ours does
// (one call of the method a step, the nodes looked up in a flat array). Local pairs run eight
// passes a round, so that a round outlasts the machine's hiccups.
//
// "bench_pathfinder --rounds N" sets the number of rounds (at least 5 by default); "--only N"
// one world size; "--pairs local" or "--pairs long" one kind of pairs; "--cache warm" or
// "--cache cold" one state of the cost cache (for profiling one case alone).
#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/astar_search.hpp>

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchHarness.h"
#include "bench/gen/worldgen.h"
#include "core/UApplication.h"
#include "core/UProfiler.h"
#include "database/UMap.h"
#include "database/UPathFinder.h"
#include "database/URegionPathFinder.h"
#include "database/UTerrainDef.h"
#include "platform/USystem.h"

namespace {

constexpr int32_t MedFoot = 2;

using TGraph = boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, boost::no_property,
                                     boost::property<boost::edge_weight_t, int32_t>>;
using TVertex = boost::graph_traits<TGraph>::vertex_descriptor;
using TPairs = std::vector<std::pair<int32_t, int32_t>>;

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

// The reference: Dijkstra over a compact graph with a bucket queue (a ring of buckets as
// wide as the largest step), search marks stamped per search instead of cleared.
class TBucketSearch {
public:
  TBucketSearch(const TMap& M, const TTerrainDefs& T) : FMap(M), FTerrains(T) {
    const size_t N = static_cast<size_t>(M.Count());
    First.assign(N + 1, 0);
    for (const auto& R : M) First[static_cast<size_t>(R->UID) + 1] = R->Links.Count();
    for (size_t I = 0; I < N; ++I) First[I + 1] += First[I];
    To.resize(First[N]);
    Cost.resize(First[N]);
    for (const auto& R : M) {
      int32_t E = First[static_cast<size_t>(R->UID)];
      for (const auto& L : R->Links) {
        To[static_cast<size_t>(E)] = L->RegionUID;
        Cost[static_cast<size_t>(E)] = StepCost(M, T, R->UID, L->RegionUID);
        MaxStep = std::max(MaxStep, Cost[static_cast<size_t>(E)] < ImpassableCost
                                        ? Cost[static_cast<size_t>(E)] : 0);
        ++E;
      }
    }
    Dist.assign(N, 0);
    Stamp.assign(N, 0);
    Done.assign(N, 0);
    Buckets.resize(static_cast<size_t>(MaxStep) + 1);
  }
  // From now on a cold search asks this path finder's cost method for each step cost,
  // handing it the nodes (a list position is a region UID), instead of computing it from the
  // map; nil: the map again.
  void AskThrough(const TPathFinder* PF) {
    Ask = PF;
    AskNodes.clear();
    if (PF)
      for (int32_t I = 0; I < PF->Count(); ++I) AskNodes.push_back(PF->GetNode(I));
  }
  // The cost of the cheapest path, -1 when the goal cannot be reached. Cold: each step cost
  // is computed from the map when it is needed.
  int32_t Search(int32_t S, int32_t G, bool Cold) {
    if (Cold && Ask) {
      const TPathFinder::TCostMethod& Method = Ask->OnGetCost;
      TPathNode* const* Nodes = AskNodes.data();
      return Run(S, G, true, [&Method, Nodes](int32_t U, int32_t V) {
        return Method(Nodes[U], Nodes[V]);
      });
    }
    return Run(S, G, Cold, [this](int32_t U, int32_t V) { return StepCost(FMap, FTerrains, U, V); });
  }

private:
  template <class TCostOf>
  int32_t Run(int32_t S, int32_t G, bool Cold, const TCostOf& CostOf) {
    ++Now;
    for (auto& B : Buckets) B.clear();
    const size_t W = Buckets.size();
    Stamp[static_cast<size_t>(S)] = Now;
    Dist[static_cast<size_t>(S)] = 0;
    Buckets[0].push_back(S);
    int32_t Pending = 1;
    for (int32_t D = 0; Pending > 0; ++D) {
      std::vector<int32_t>& B = Buckets[static_cast<size_t>(D) % W];
      for (size_t I = 0; I < B.size(); ++I) {
        const int32_t U = B[I];
        --Pending;
        const size_t Us = static_cast<size_t>(U);
        if (Done[Us] == Now || Dist[Us] != D) continue;
        Done[Us] = Now;
        if (U == G) return D;
        for (int32_t E = First[Us]; E < First[Us + 1]; ++E) {
          const int32_t V = To[static_cast<size_t>(E)];
          const int32_t C = Cold ? CostOf(U, V) : Cost[static_cast<size_t>(E)];
          if (C >= ImpassableCost) continue;
          const size_t Vs = static_cast<size_t>(V);
          const int32_t ND = D + C;
          if (Stamp[Vs] != Now || ND < Dist[Vs]) {
            Stamp[Vs] = Now;
            Dist[Vs] = ND;
            Buckets[static_cast<size_t>(ND) % W].push_back(V);
            ++Pending;
          }
        }
      }
      B.clear();
    }
    return -1;
  }

  const TMap& FMap;
  const TTerrainDefs& FTerrains;
  const TPathFinder* Ask = nullptr;
  std::vector<TPathNode*> AskNodes;  // the nodes of Ask by region UID
  std::vector<int32_t> First, To, Cost, Dist;
  std::vector<uint32_t> Stamp, Done;
  std::vector<std::vector<int32_t>> Buckets;
  int32_t MaxStep = 1;
  uint32_t Now = 0;
};

struct TWorld {
  std::unique_ptr<TTerrainDefs> Terrains;
  std::unique_ptr<TMap> Map;
  std::unique_ptr<TPathFinder> Finder;
  std::unique_ptr<TBucketSearch> Bucket;
  TGraph Graph;
  TPairs Local, Long;
};

std::unique_ptr<TWorld> MakeWorld(const std::string& Folder, int32_t Regions) {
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
  W->Finder = BuildRegionPathFinder(M, 12.0f / 220, ImpassableCost, false);
  W->Finder->OnGetCost = [&M, &T](TPathNode* From, TPathNode* To) {
    return StepCost(M, T, From->UID, To->UID);
  };
  W->Bucket = std::make_unique<TBucketSearch>(M, T);
  W->Graph = TGraph(static_cast<size_t>(M.Count()));
  for (const auto& R : M)
    for (const auto& L : R->Links) {
      int32_t C = StepCost(M, T, R->UID, L->RegionUID);
      if (C < ImpassableCost)
        boost::add_edge(static_cast<TVertex>(R->UID), static_cast<TVertex>(L->RegionUID), C,
                        W->Graph);
    }

  // Pairs of distinct land regions: across the map at random, and local ones found by a
  // walk of 1 to 5 passable links from a random start.
  std::vector<int32_t> Land;
  std::vector<char> IsLand(static_cast<size_t>(M.Count()), 0);
  for (const auto& R : M)
    if (R->Kind == 0 && T.Get(R->TerrainType)->Kind == 0) {
      Land.push_back(R->UID);
      IsLand[static_cast<size_t>(R->UID)] = 1;
    }
  std::mt19937 Rng(20240611u + static_cast<uint32_t>(Regions));
  const int32_t LongCount = Regions >= 32000 ? 300 : (Regions >= 8000 ? 1000 : 3000);
  while (static_cast<int32_t>(W->Long.size()) < LongCount) {
    int32_t A = Land[Rng() % Land.size()], B = Land[Rng() % Land.size()];
    if (A != B) W->Long.push_back({A, B});
  }
  while (W->Local.size() < 5000) {
    const int32_t A = Land[Rng() % Land.size()];
    int32_t B = A;
    const int32_t Steps = 1 + static_cast<int32_t>(Rng() % 5);
    for (int32_t K = 0; K < Steps; ++K) {
      const TRegionDef* R = M.Get(B);
      if (R->Links.Count() == 0) break;
      const int32_t Next = R->Links.Get(static_cast<int32_t>(Rng() % R->Links.Count()))->RegionUID;
      if (Next < 0 || Next >= M.Count() || !IsLand[static_cast<size_t>(Next)] ||
          StepCost(M, T, B, Next) >= ImpassableCost)
        continue;
      B = Next;
    }
    if (A != B) W->Local.push_back({A, B});
  }
  return W;
}

void RunOurs(TWorld& W, const TPairs& Pairs, bool Cold, std::vector<int32_t>& Costs) {
  std::vector<TPathNode*> Path;
  Costs.clear();
  TPathFinder& PF = *W.Finder;
  for (const auto& P : Pairs) {
    TPathNode* G = PF.GetNode(P.second);
    const bool Reached = PF.Search(PF.GetNode(P.first), G, Path, Cold, true);
    Costs.push_back(Reached ? G->G() : -1);
  }
}

void RunBucket(TWorld& W, const TPairs& Pairs, bool Cold, std::vector<int32_t>& Costs) {
  Costs.clear();
  for (const auto& P : Pairs) Costs.push_back(W.Bucket->Search(P.first, P.second, Cold));
}

// The search's own timer alone: the two counter readings every search makes, once per pair.
void RunTimerReads(const TPairs& Pairs, std::vector<int32_t>& Sink) {
  Sink.clear();
  for (size_t I = 0; I < Pairs.size(); ++I) {
    const int64_t T0 = Plat::FastCounter();
    Sink.push_back(static_cast<int32_t>(Plat::FastCounter() - T0));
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

void RunBoost(TWorld& W, const TPairs& Pairs, std::vector<int32_t>& Costs) {
  const size_t N = boost::num_vertices(W.Graph);
  std::vector<TVertex> Pred(N);
  std::vector<int32_t> Dist(N);
  Costs.clear();
  for (const auto& P : Pairs) {
    const TVertex S = static_cast<TVertex>(P.first), G = static_cast<TVertex>(P.second);
    bool Reached = false;
    try {
      boost::astar_search(W.Graph, S, TZeroHeuristic(),
                          boost::predecessor_map(Pred.data()).distance_map(Dist.data())
                              .visitor(TGoalVisitor(G)));
    } catch (const TFoundGoal&) {
      Reached = true;
    }
    Costs.push_back(Reached ? Dist[G] : -1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int Rounds = bench::RoundsFromArgs(argc, argv, 5);
  bench::TScratch Scratch("pathfinder");
  SetLogFileName(0, Scratch.Folder() + "\\log.txt");
  DebugLevel = 3;
  TerminateOnCritical = false;
  Application.SetHaltHandler([](int32_t) {});
  std::printf("path finder: ours / bucket-queue reference (and / Boost A*), %d rounds\n", Rounds);
  const int Only = bench::OnlyFromArgs(argc, argv);
  auto ArgOf = [argc, argv](const char* Name) {
    const char* V = bench::ArgValue(argc, argv, Name);
    return std::string(V ? V : "");
  };
  const std::string OnlyPairs = ArgOf("--pairs"), OnlyCache = ArgOf("--cache");
  for (int32_t Regions : {2000, 8000, 32000}) {
    if (Only != 0 && Only != Regions) continue;
    auto W = MakeWorld(Scratch.Folder() + "\\w" + std::to_string(Regions), Regions);
    std::vector<int32_t> A, B;
    for (const auto* Set : {&W->Local, &W->Long}) {
      const std::string Kind = Set == &W->Local ? "local" : "long";
      const int Passes = Set == &W->Local ? 8 : 1;
      // A round: every pair Passes times.
      auto Round = [Passes](auto Run) {
        return [Passes, Run] {
          for (int K = 0; K < Passes; ++K) Run();
        };
      };
      if (!OnlyPairs.empty() && OnlyPairs != Kind) continue;
      for (bool Cold : {false, true}) {
        if (!OnlyCache.empty() && OnlyCache != (Cold ? "cold" : "warm")) continue;
        RunOurs(*W, *Set, Cold, A);  // warms the cost cache, as repeated searches do
        const std::string Label = std::to_string(W->Map->Count()) + " regions, " +
                                  std::to_string(Set->size()) + " " + Kind + " pairs" +
                                  (Passes > 1 ? " x" + std::to_string(Passes) : "") + ", " +
                                  (Cold ? "cold" : "warm");
        bench::TComparison C = bench::Compare(
            Rounds, Round([&] { RunOurs(*W, *Set, Cold, A); }),
            Round([&] { RunBucket(*W, *Set, Cold, B); }));
        bench::Check(A == B, Label + ": path costs of ours and the bucket search");
        bench::Print(Label, "ours", "bucket", C);
        if (Cold) {
          // The same reference asking our cost method through the nodes, as ours must: what
          // of the gap is the interface of node pointers.
          W->Bucket->AskThrough(W->Finder.get());
          bench::TComparison N = bench::Compare(
              Rounds, Round([&] { RunOurs(*W, *Set, Cold, A); }),
              Round([&] { RunBucket(*W, *Set, Cold, B); }));
          W->Bucket->AskThrough(nullptr);
          bench::Check(A == B, Label + ": path costs of ours and the bucket search by nodes");
          bench::Print(Label, "ours", "bucket by nodes", N);
        }
        if (Kind == "local" && !Cold) {
          // What of ours is the timer a search must read (two counter readings).
          bench::TComparison T = bench::Compare(
              Rounds, Round([&] { RunTimerReads(*Set, A); }),
              Round([&] { RunBucket(*W, *Set, Cold, B); }));
          bench::Print(Label, "timer", "bucket", T);
        }
      }
      if (!OnlyCache.empty()) continue;
      const std::string Label = std::to_string(W->Map->Count()) + " regions, " +
                                std::to_string(Set->size()) + " " + Kind + " pairs, warm";
      bench::TComparison C = bench::Compare(
          Rounds, [&] { RunOurs(*W, *Set, false, A); }, [&] { RunBoost(*W, *Set, B); });
      bench::Check(A == B, Label + ": path costs of ours and Boost");
      bench::Print(Label, "ours", "boost ", C);
    }
  }
  return 0;
}
