// The path finder: first expansion, full search, cost cache, maximum cost, fallback to the
// nearest node, neighbour slots, reports; and, on the sample map and on random graphs full
// of equal costs, the same paths as a plain transcription of the search (open list scanned
// in full, ties to the earliest entry).
#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <random>

#include "areas_fixture.h"
#include "database/UPathFinder.h"
#include "database/URegionPathFinder.h"
#include "platform/USystem.h"

namespace {

class PathFinderTest : public qortest::TQorTest {
protected:
  // Nodes 0 .. N-1 on a line of X, each link both ways.
  void Build(TPathFinder& PF, int32_t N) {
    for (int32_t I = 0; I < N; ++I) {
      auto Node = std::make_unique<TPathNode>(&PF);
      Node->UID = I;
      Node->Name = "N" + std::to_string(I);
      Node->X = I * 10;
      ASSERT_GE(PF.Add(Node, true), 0);
    }
  }
  static void Link(TPathFinder& PF, int32_t A, int32_t B) {
    PF.FindNode(A)->AddNeighborByUID(B, true);
    PF.FindNode(B)->AddNeighborByUID(A, true);
  }
  // Costs of entering To from From; 5 when not listed.
  void UseCosts(TPathFinder& PF, std::map<std::pair<int32_t, int32_t>, int32_t> Costs) {
    FCosts = std::move(Costs);
    PF.OnGetCost = [this](TPathNode* From, TPathNode* To) {
      ++Calls;
      auto It = FCosts.find({From->UID, To->UID});
      return It == FCosts.end() ? 5 : It->second;
    };
  }
  static std::string Text(const TIntList& L) { return L.Serialize(); }
  int32_t Calls = 0;

private:
  std::map<std::pair<int32_t, int32_t>, int32_t> FCosts;
};

// Node lookup by UID against a plain scan of the list, over node sets put in out of order:
// UIDs from 0 without gaps, with gaps, starting above 0, and with negative UIDs before them.
TEST_F(PathFinderTest, FindNodeAnswersAsAPlainScan) {
  struct TCase {
    const char* Name;
    int32_t First, Count, GapEvery, Negatives, Anonymous;
  };
  const TCase Cases[] = {
      {"dense from 0", 0, 60, 0, 0, 0},
      {"gaps", 0, 60, 4, 0, 0},
      {"from 3", 3, 60, 0, 0, 0},
      {"negatives first", 0, 60, 0, 5, 2},
      {"gaps and negatives", 1, 60, 3, 3, 1},
      {"one node", 0, 1, 0, 0, 0},
  };
  std::mt19937 Rng(7);
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    std::vector<int32_t> UIDs;
    for (int32_t I = 0, U = C.First; I < C.Count; ++I, ++U) {
      if (C.GapEvery > 0 && I % C.GapEvery == C.GapEvery - 1) ++U;
      UIDs.push_back(U);
    }
    for (int32_t I = 1; I <= C.Negatives; ++I) UIDs.push_back(-1 - 3 * I);
    for (int32_t I = 0; I < C.Anonymous; ++I) UIDs.push_back(-1);
    std::shuffle(UIDs.begin(), UIDs.end(), Rng);
    TPathFinder PF(0, 3000, false);
    for (const int32_t U : UIDs) {
      auto Node = std::make_unique<TPathNode>(&PF);
      Node->UID = U;
      ASSERT_GE(PF.Add(Node, true), 0);
    }
    for (int32_t U = -20; U < C.First + 2 * C.Count + 5; ++U) {
      if (U == -1) continue;  // the UID of nodes without one, which may repeat
      TPathNode* Plain = nullptr;
      for (int32_t I = 0; I < PF.Count(); ++I)
        if (PF.GetNode(I)->UID == U) Plain = PF.GetNode(I);
      EXPECT_EQ(PF.FindNode(U), Plain) << "UID " << U;
    }
  }
}

TEST_F(PathFinderTest, FirstExpansionStopsAtANeighbouringGoal) {
  TPathFinder PF(0, 3000, false);
  Build(PF, 3);
  Link(PF, 0, 1);
  Link(PF, 0, 2);
  Link(PF, 1, 2);
  UseCosts(PF, {{{0, 2}, 50}, {{0, 1}, 1}, {{1, 2}, 1}});
  TIntList Path;
  // Node 1 is the first neighbour of 0, node 2 the second: 0 -> 2 is found on its first cost.
  Calls = 0;
  EXPECT_TRUE(PF.Find(0, 1, Path, true, false));
  EXPECT_EQ(Text(Path), "0|1|");
  EXPECT_EQ(Calls, 1);
  EXPECT_TRUE(PF.Find(0, 2, Path, true, false));
  EXPECT_EQ(Text(Path), "0|2|");
  // Node 1 went on the open list before the goal was met, and was never evaluated.
  ASSERT_EQ(PF.OpenList().size(), 1u);
  EXPECT_EQ(PF.OpenList()[0]->UID, 1);
  EXPECT_EQ(PF.OpenList()[0]->F(), INT32_MAX);
  EXPECT_EQ(PF.OpenList()[0]->H(), INT32_MAX);
  EXPECT_TRUE(PF.Find(0, 2, Path, true, true));
  EXPECT_EQ(Text(Path), "0|1|2|");
  EXPECT_EQ(PF.FindNode(2)->G(), 2);
}

TEST_F(PathFinderTest, CostsAreCachedUntilAResetSearch) {
  TPathFinder PF(0, 3000, false);
  Build(PF, 5);
  for (int32_t I = 0; I + 1 < 5; ++I) Link(PF, I, I + 1);
  UseCosts(PF, {});
  TIntList Path;
  Calls = 0;
  EXPECT_TRUE(PF.Find(0, 4, Path, false, true));
  int32_t First = Calls;
  EXPECT_GT(First, 0);
  EXPECT_TRUE(PF.Find(0, 4, Path, false, true));
  EXPECT_EQ(Calls, First);  // all from the cache
  EXPECT_TRUE(PF.Find(4, 0, Path, false, true));
  EXPECT_EQ(Text(Path), "4|3|2|1|0|");
  int32_t Both = Calls;
  EXPECT_TRUE(PF.Find(0, 4, Path, true, true));
  EXPECT_GT(Calls, Both);  // asked again
  // Without a cost method every step costs 1.
  PF.OnGetCost = nullptr;
  EXPECT_TRUE(PF.Find(0, 4, Path, true, true));
  EXPECT_EQ(PF.FindNode(4)->G(), 4);
}

TEST_F(PathFinderTest, MaxCostAndFallbackToTheNearestNode) {
  // 0 - 1 - 2 - 3 with the step into 2 impossible; heuristic on, weight 1.
  TPathFinder PF(1.0f, 100, true);
  Build(PF, 4);
  Link(PF, 0, 1);
  Link(PF, 1, 2);
  Link(PF, 2, 3);
  UseCosts(PF, {{{1, 2}, 100}});
  TIntList Path;
  EXPECT_FALSE(PF.Find(0, 3, Path, true, true));
  EXPECT_EQ(Text(Path), "0|1|");  // node 1 lies nearest to 3
  // A total of 100 is as impossible as a step of 100: node 2 stays off the open list.
  UseCosts(PF, {{{1, 2}, 70}, {{0, 1}, 30}});
  PF.UseHeuristic = false;
  EXPECT_FALSE(PF.Find(0, 2, Path, true, true));
  EXPECT_EQ(Text(Path), "0|1|");  // heuristic off: the first evaluated node in UID order
  UseCosts(PF, {{{1, 2}, 69}, {{0, 1}, 30}});
  EXPECT_TRUE(PF.Find(0, 2, Path, true, true));
  EXPECT_EQ(Text(Path), "0|1|2|");
}

TEST_F(PathFinderTest, StartEqualsGoalExploresEverythingAndFails) {
  TPathFinder PF(0, 3000, false);
  Build(PF, 4);
  Link(PF, 2, 3);
  Link(PF, 2, 1);
  Link(PF, 1, 0);
  UseCosts(PF, {});
  TIntList Path;
  EXPECT_FALSE(PF.Find(2, 2, Path, true, true));
  EXPECT_EQ(PF.ClosedList().size(), 4u);
  // Heuristic off: the first evaluated node in UID order.
  EXPECT_EQ(Text(Path), "2|1|0|");
  EXPECT_TRUE(PF.OpenList().empty());
}

TEST_F(PathFinderTest, EqualCostsExpandInOrderOfEntry) {
  // 0 links to 3, 1, 2 in that slot order, all at cost 5: they are closed in that order.
  TPathFinder PF(0, 3000, false);
  Build(PF, 5);
  Link(PF, 0, 3);
  Link(PF, 0, 1);
  Link(PF, 0, 2);
  Link(PF, 1, 4);
  Link(PF, 2, 4);
  UseCosts(PF, {});
  TIntList Path;
  EXPECT_TRUE(PF.Find(0, 4, Path, true, true));
  std::vector<int32_t> Closed;
  for (TPathNode* N : PF.ClosedList()) Closed.push_back(N->UID);
  EXPECT_EQ(Closed, (std::vector<int32_t>{0, 3, 1, 2, 4}));
  EXPECT_EQ(Text(Path), "0|1|4|");  // reached first through 1
}

TEST_F(PathFinderTest, SearchTimeAndFieldsSetBetweenSearches) {
  TPathFinder PF(0, 3000, false);
  EXPECT_EQ(PF.LastSearchTime(), 0);
  Build(PF, 5);
  for (int32_t I = 0; I + 1 < 5; ++I) Link(PF, I, I + 1);
  UseCosts(PF, {});
  // Each reading of the counter 2.5 ms after the one before.
  int64_t Ticks = 0, Step = 2500000;
  Plat::SetCounterSource([&] { return Ticks += Step; });
  TIntList Path;
  EXPECT_TRUE(PF.Find(0, 1, Path, true, false));
  EXPECT_EQ(PF.LastSearchTime(), 2500);
  // A search that ends on an impossible choice does not read the timer.
  Step = 7000000;
  TPathFinder Stuck(50.0f, 100, true);
  Build(Stuck, 3);
  Link(Stuck, 0, 1);
  Link(Stuck, 1, 2);
  EXPECT_FALSE(Stuck.Find(0, 2, Path, true, true));
  EXPECT_EQ(Stuck.LastSearchTime(), 0);
  Plat::SetCounterSource({});

  // Fields a node method sets after a search hold until the next search clears them.
  TPathNode* Far = PF.FindNode(3);
  EXPECT_EQ(Far->F(), INT32_MAX);
  Far->Evaluate();
  EXPECT_EQ(Far->F(), 0);
  TPathNode* Near = PF.FindNode(1);
  EXPECT_EQ(Near->Parent(), PF.FindNode(0));
  Near->Reset(false);
  EXPECT_EQ(Near->Parent(), nullptr);
  EXPECT_EQ(Near->F(), INT32_MAX);
  EXPECT_TRUE(PF.Find(0, 2, Path, false, true));
  EXPECT_EQ(Far->F(), 15);  // reached this time, through 1 and 2
  EXPECT_EQ(Near->G(), 5);
  EXPECT_TRUE(PF.Find(0, 1, Path, false, false));
  EXPECT_EQ(Far->F(), INT32_MAX);
  EXPECT_EQ(Far->Parent(), nullptr);
  // A node evaluated along a chain of parents the last search left.
  PF.FindNode(2)->Evaluate();
  EXPECT_EQ(PF.FindNode(2)->G(), 0);  // no parent: the last search did not reach it
  EXPECT_TRUE(PF.Find(0, 3, Path, false, true));
  EXPECT_EQ(PF.FindNode(3)->GetPathCost(), 15);
}

TEST_F(PathFinderTest, NodesAndNeighbourSlots) {
  TPathFinder PF(0, 3000, false);
  Build(PF, 40);
  TPathNode* N = PF.FindNode(0);
  for (int32_t I = 1; I <= 32; ++I) EXPECT_TRUE(N->AddNeighborByUID(I, true));
  EXPECT_FALSE(N->AddNeighborByUID(33, true));
  EXPECT_EQ(CountLines({"TPathNode.AddNeighborByUID", "all neighbors are already filled in node (UID)",
                        "max allowed is:", "32"}),
            1);
  N->RemoveNeighbour(4);
  EXPECT_FALSE(N->AddNeighborByUID(7, true));
  EXPECT_EQ(CountLines({"The Node of UID", "7", "is already registered in node (UID)", ", not added."}), 1);
  EXPECT_TRUE(N->AddNeighborByUID(33, false));
  EXPECT_EQ(N->Neighbours[4]->UID, 33);
  N->ClearNeighbours();
  EXPECT_TRUE(N->AddNeighborByUID(39, false));
  EXPECT_EQ(N->Neighbours[0]->UID, 39);
  EXPECT_FALSE(N->AddNeighborByUID(99, true));
  EXPECT_EQ(CountLines({"The Node of UID", "99", "has not been found in the Pathfinder"}), 1);

  // Duplicates are refused and stay with the caller; UID -1 may repeat; order is kept by UID.
  auto Dup = std::make_unique<TPathNode>(&PF);
  Dup->UID = 5;
  EXPECT_EQ(PF.Add(Dup, true), -1);
  ASSERT_TRUE(Dup);
  EXPECT_EQ(CountLines({"TPathFinder.Add", "The UID", "5", "is already registered into the pathfinder"}), 1);
  auto Low = std::make_unique<TPathNode>(&PF);
  Low->UID = -7;
  EXPECT_EQ(PF.Add(Low, true), 40);
  EXPECT_EQ(PF.GetNode(0)->UID, -7);
  for (int32_t I = 0; I < 2; ++I) {
    auto Anon = std::make_unique<TPathNode>(&PF);
    EXPECT_GE(PF.Add(Anon, true), 0);
  }
  EXPECT_EQ(PF.Count(), 43);
  EXPECT_EQ(PF.FindNode(39)->UID, 39);
  EXPECT_EQ(PF.FindNode(100), nullptr);

  TIntList Path;
  EXPECT_FALSE(PF.Find(0, 77, Path, false, false));
  EXPECT_EQ(CountLines({"TPathFinder.Find", "Unable to find the end node of UID", "77"}), 1);
  EXPECT_FALSE(PF.Find(78, 0, Path, false, false));
  EXPECT_EQ(CountLines({"TPathFinder.Find", "Unable to find the start node of UID", "78"}), 1);
}

TEST_F(PathFinderTest, ImpossibleCandidatesAndSelfLinks) {
  // The heuristic alone puts the start's neighbours beyond the maximum cost.
  TPathFinder PF(50.0f, 100, true);
  Build(PF, 3);
  Link(PF, 0, 1);
  Link(PF, 1, 2);
  UseCosts(PF, {});
  TIntList Path;
  EXPECT_FALSE(PF.Find(0, 2, Path, true, true));
  EXPECT_TRUE(Path.Empty());
  EXPECT_EQ(CountLines({"[Critical ]", "TPathFinder.Search",
                        "OpenList has candidates, but all nodes have an impossible cost: Unable to "
                        "find next node"}),
            1);
  // A node linked to itself: reported, and the search still ends.
  TPathFinder Self(0, 3000, false);
  Build(Self, 2);
  Self.FindNode(0)->AddNeighborByUID(0, true);
  Link(Self, 0, 1);
  EXPECT_TRUE(Self.Find(0, 1, Path, true, true));
  EXPECT_EQ(Text(Path), "0|1|");
  EXPECT_GE(CountLines({"TPathNode.GetNodeCost", "is adjacent to itself!"}), 1);
}

// ---- The same paths as the plain search --------------------------------------------------------

// A transcription of the search on plain arrays: the open list scanned in full at every step.
// Besides the path it keeps what the search leaves behind: the order in which nodes were
// closed, the open list, and every node's G, F, H and parent.
struct TPlain {
  std::vector<int32_t> Path;
  bool Reached = false;
  bool Stuck = false;  // open nodes left, none choosable
  std::vector<int32_t> Closed, Open;
  std::vector<int64_t> F, G, H;
  std::vector<int32_t> Par;
};
TPlain PlainSearch(TPathFinder& PF, int32_t S, int32_t E, bool FullSearch) {
  const int32_t N = PF.Count();
  const int32_t Max = PF.MaxCost;
  std::vector<int64_t> F(N, INT32_MAX), G(N, 0), H(N, INT32_MAX);
  std::vector<int32_t> Par(N, -1);
  std::vector<char> Open(N, 0), Closed(N, 0);
  std::vector<int32_t> OpenList;
  auto Idx = [&](TPathNode* P) { return static_cast<int32_t>(P->UID); };  // UID = index here
  auto Cost = [&](int32_t From, int32_t To) { return PF.GetNode(To)->GetNodeCost(PF.GetNode(From)); };
  auto Heur = [&](int32_t I) -> int64_t {
    if (!PF.UseHeuristic || PF.HeuristicWeight == 0) return 0;
    double Dx = PF.GetNode(I)->X - PF.GetNode(E)->X, Dy = PF.GetNode(I)->Y - PF.GetNode(E)->Y;
    return static_cast<int64_t>(std::sqrt(Dx * Dx + Dy * Dy) * static_cast<double>(PF.HeuristicWeight));
  };
  auto PathCost = [&](int32_t I) {
    int64_t Sum = 0;
    for (int32_t X = I; Par[X] >= 0; X = Par[X]) Sum += Cost(Par[X], X);
    return Sum;
  };
  auto Eval = [&](int32_t I) {
    G[I] = PathCost(I);
    H[I] = Heur(I);
    F[I] = G[I] + H[I];
  };
  TPlain R;
  // What the search leaves, whichever way it ends.
  auto Leave = [&]() -> TPlain& {
    R.Open = OpenList;
    R.F = F;
    R.G = G;
    R.H = H;
    R.Par = Par;
    return R;
  };
  auto Build = [&]() {
    for (int32_t X = E;; X = Par[X]) {
      R.Path.insert(R.Path.begin(), X);
      if (X == S) break;
    }
  };
  TPathNode* SN = PF.GetNode(S);
  for (int32_t I = 0; I < PathMaxNeighbours && !R.Reached; ++I) {
    if (!SN->Neighbours[I]) continue;
    int32_t M = Idx(SN->Neighbours[I]);
    // A start linked to itself does not become its own parent.
    if (Cost(S, M) < Max && M != S) {
      Par[M] = S;
      if (!FullSearch && M == E) {
        Build();
        R.Reached = true;
      } else {
        OpenList.push_back(M);
        Open[M] = 1;
      }
    }
  }
  Closed[S] = 1;
  R.Closed.push_back(S);
  while (!R.Reached && !OpenList.empty()) {
    int32_t Best = -1;
    int64_t Limit = Max;
    size_t BestPos = 0;
    for (size_t P = 0; P < OpenList.size(); ++P) {
      int32_t I = OpenList[P];
      if (F[I] == INT32_MAX) Eval(I);
      if (F[I] < Limit) {
        Best = I;
        Limit = F[I];
        BestPos = P;
      }
    }
    if (Best < 0) {
      R.Stuck = true;
      return Leave();
    }
    OpenList.erase(OpenList.begin() + static_cast<long>(BestPos));
    Open[Best] = 0;
    Closed[Best] = 1;
    R.Closed.push_back(Best);
    if (Best == E) {
      Build();
      R.Reached = true;
    }
    TPathNode* BN = PF.GetNode(Best);
    for (int32_t J = 0; J < PathMaxNeighbours; ++J) {
      if (!BN->Neighbours[J]) continue;
      int32_t M = Idx(BN->Neighbours[J]);
      if (Cost(Best, M) >= Max || Closed[M]) continue;
      if (!Open[M]) {
        Par[M] = Best;
        Eval(M);
        if (F[M] < Max) {
          OpenList.push_back(M);
          Open[M] = 1;
        }
      } else {
        int32_t Old = Par[M];
        Par[M] = Best;
        if (PathCost(M) < G[M]) Eval(M);
        else Par[M] = Old;
      }
    }
  }
  if (!R.Reached) {
    int32_t Near = -1;
    for (int32_t I = 0; I < N; ++I)
      if (H[I] < INT32_MAX && (Near < 0 || H[I] < H[Near])) Near = I;
    if (Near < 0) Near = S;
    for (int32_t X = Near; X >= 0; X = Par[X]) R.Path.insert(R.Path.begin(), X);
  }
  return Leave();
}

void ExpectSameAsPlain(TPathFinder& PF, uint32_t Seed, int32_t Pairs) {
  std::mt19937 Rng(Seed);
  std::uniform_int_distribution<int32_t> Pick(0, PF.Count() - 1);
  for (int32_t K = 0; K < Pairs; ++K) {
    int32_t S = Pick(Rng), E = Pick(Rng);
    for (bool Full : {true, false}) {
      std::vector<TPathNode*> Nodes;
      bool Reached = PF.Search(PF.GetNode(S), PF.GetNode(E), Nodes, false, Full);
      std::vector<int32_t> Got;
      for (TPathNode* N : Nodes) Got.push_back(N->UID);
      TPlain Want = PlainSearch(PF, S, E, Full);
      ASSERT_EQ(Reached, Want.Reached) << S << "->" << E;
      ASSERT_EQ(Got, Want.Path) << S << "->" << E << " full " << Full;
    }
  }
}

// A path finder of the same nodes, links (in slot order) and cost method that has never
// searched.
std::unique_ptr<TPathFinder> FreshCopy(TPathFinder& PF) {
  auto C = std::make_unique<TPathFinder>(PF.HeuristicWeight, PF.MaxCost, PF.UseHeuristic);
  for (int32_t I = 0; I < PF.Count(); ++I) {
    auto Node = std::make_unique<TPathNode>(C.get());
    Node->UID = PF.GetNode(I)->UID;
    Node->X = PF.GetNode(I)->X;
    Node->Y = PF.GetNode(I)->Y;
    C->Add(Node, false);
  }
  for (int32_t I = 0; I < PF.Count(); ++I)
    for (TPathNode* N : PF.GetNode(I)->Neighbours)
      if (N) C->GetNode(I)->AddNeighborByUID(N->UID, false);
  C->OnGetCost = PF.OnGetCost;
  return C;
}

// Every node's search fields (G, F, H, parent) as one text.
std::string NodeFields(const TPathFinder& PF) {
  std::string S;
  for (int32_t I = 0; I < PF.Count(); ++I) {
    const TPathNode* N = PF.GetNode(I);
    S += std::to_string(N->G()) + "," + std::to_string(N->F()) + "," + std::to_string(N->H()) + "," +
         std::to_string(N->Parent() ? N->Parent()->UID : -1) + ";";
  }
  return S;
}

// After any earlier searches, a search leaves every node as a path finder that never
// searched before would: the nodes an earlier search reached and this one did not are back
// to their unevaluated state.
void ExpectFieldsAsAfterAFreshSearch(TPathFinder& PF, uint32_t Seed, int32_t Pairs) {
  std::mt19937 Rng(Seed);
  std::uniform_int_distribution<int32_t> Pick(0, PF.Count() - 1);
  std::vector<TPathNode*> Nodes;
  for (int32_t K = 0; K < Pairs; ++K) {
    int32_t S = Pick(Rng), E = Pick(Rng);
    const bool Full = K % 2 == 0;
    if (K % 3 == 0) PF.Search(PF.GetNode(S), PF.GetNode(S), Nodes, false, true);  // reaches all
    PF.Search(PF.GetNode(S), PF.GetNode(E), Nodes, false, Full);
    auto Fresh = FreshCopy(PF);
    Fresh->Search(Fresh->GetNode(S), Fresh->GetNode(E), Nodes, false, Full);
    ASSERT_EQ(NodeFields(PF), NodeFields(*Fresh)) << S << "->" << E << " full " << Full;
  }
}

// Nodes 0 .. Count-1 at random places within Span x Span (X drawn before Y).
void AddScatteredNodes(TPathFinder& PF, int32_t Count, uint32_t Span, std::mt19937& Rng) {
  for (int32_t I = 0; I < Count; ++I) {
    auto Node = std::make_unique<TPathNode>(&PF);
    Node->UID = I;
    Node->X = static_cast<int32_t>(Rng() % Span);
    Node->Y = static_cast<int32_t>(Rng() % Span);
    PF.Add(Node, false);
  }
}

TEST_F(PathFinderTest, SamePathsAsThePlainSearchOnRandomGraphs) {
  for (bool Heuristic : {false, true}) {
    TPathFinder PF(Heuristic ? 0.05f : 12.0f / 220, 40, Heuristic);
    std::mt19937 Rng(Heuristic ? 7 : 11);
    AddScatteredNodes(PF, 120, 400, Rng);
    for (int32_t I = 0; I < 300; ++I) {
      int32_t A = static_cast<int32_t>(Rng() % 120), B = static_cast<int32_t>(Rng() % 120);
      if (A == B) continue;
      PF.FindNode(A)->AddNeighborByUID(B, false);
      PF.FindNode(B)->AddNeighborByUID(A, false);
    }
    // Few distinct costs: many ties; 40 is impossible.
    PF.OnGetCost = [](TPathNode* From, TPathNode* To) {
      uint32_t H = static_cast<uint32_t>(From->UID * 31 + To->UID * 17);
      return H % 11 == 0 ? 40 : static_cast<int32_t>(1 + H % 3);
    };
    ExpectSameAsPlain(PF, Heuristic ? 3 : 4, 300);
    ExpectFieldsAsAfterAFreshSearch(PF, Heuristic ? 5 : 6, 60);
  }
}

// The whole run against the plain search: the path, the order in which nodes were closed
// (the order of expansion), the open list left behind and every node's fields; with fresh
// costs on every third pair. With Salt given, it is set to the pair's number before the pair
// is searched (a cost method that reads it answers differently from pair to pair).
void ExpectSameRunAsPlain(TPathFinder& PF, uint32_t Seed, int32_t Pairs, int32_t* Salt = nullptr) {
  std::mt19937 Rng(Seed);
  std::uniform_int_distribution<int32_t> Pick(0, PF.Count() - 1);
  auto Uids = [](const std::vector<TPathNode*>& L) {
    std::vector<int32_t> U;
    for (const TPathNode* N : L) U.push_back(N->UID);
    return U;
  };
  for (int32_t K = 0; K < Pairs; ++K) {
    const int32_t S = Pick(Rng), E = K % 17 == 0 ? S : Pick(Rng);
    if (Salt) *Salt = K;
    for (bool Full : {true, false}) {
      SCOPED_TRACE(std::to_string(S) + "->" + std::to_string(E) + (Full ? " full" : ""));
      std::vector<TPathNode*> Nodes;
      const bool Reached = PF.Search(PF.GetNode(S), PF.GetNode(E), Nodes, K % 3 == 0, Full);
      const TPlain Want = PlainSearch(PF, S, E, Full);
      ASSERT_EQ(Reached, Want.Reached);
      ASSERT_EQ(Uids(Nodes), Want.Path);
      ASSERT_EQ(Uids(PF.ClosedList()), Want.Closed);
      ASSERT_EQ(Uids(PF.OpenList()), Want.Open);
      std::vector<int32_t> Back = Uids(PF.PathList());
      std::reverse(Back.begin(), Back.end());
      ASSERT_EQ(Back, Want.Path);
      for (int32_t I = 0; I < PF.Count(); ++I) {
        const TPathNode* N = PF.GetNode(I);
        ASSERT_EQ(N->G(), Want.G[static_cast<size_t>(I)]) << "node " << I;
        ASSERT_EQ(N->F(), Want.F[static_cast<size_t>(I)]) << "node " << I;
        ASSERT_EQ(N->H(), Want.H[static_cast<size_t>(I)]) << "node " << I;
        ASSERT_EQ(N->Parent() ? N->Parent()->UID : -1, Want.Par[static_cast<size_t>(I)]) << "node " << I;
      }
    }
  }
}

// Graphs of many kinds, each searched between random pairs: few distinct costs (ties of F
// everywhere), totals that reach the maximum cost, an estimate that lets F drop below the
// F being expanded, free steps, steps far larger than the others, one-way links, goals that
// cannot be reached, open lists without a choosable node.
TEST_F(PathFinderTest, SameRunsAsThePlainSearchOnATableOfGraphs) {
  struct TCase {
    const char* Name;
    int32_t Nodes, Links;
    std::vector<int32_t> Costs;  // picked by a hash of the step
    int32_t MaxCost;
    float Weight;  // of the estimate; 0 = off
    int32_t OneWayEvery;  // every n-th link one way only; 0 = none
    uint32_t Seed;
  };
  const TCase Cases[] = {
      {"equal costs", 150, 420, {1}, 3000, 0, 0, 1},
      {"two costs, totals reach the maximum", 150, 420, {1, 2, 2, 40}, 40, 0, 0, 2},
      {"costs of a map", 200, 560, {2, 3, 5, 5, 8, 10, 3000}, 3000, 0, 0, 3},
      {"free steps", 120, 360, {0, 0, 1, 2}, 3000, 0, 0, 4},
      {"a few huge steps", 150, 420, {1, 1, 2, 900, 2500}, 3000, 0, 0, 5},
      {"estimate on", 150, 420, {1, 2, 3}, 3000, 0.05f, 0, 6},
      {"estimate stronger than the steps", 150, 420, {1, 1, 2}, 3000, 0.4f, 0, 7},
      {"estimate near the maximum", 80, 220, {1, 2}, 60, 0.3f, 0, 8},
      {"one-way links", 120, 400, {1, 2, 3}, 3000, 0, 3, 9},
      {"sparse, goals out of reach", 200, 150, {1, 2}, 3000, 0, 0, 10},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TPathFinder PF(C.Weight, C.MaxCost, C.Weight != 0);
    std::mt19937 Rng(C.Seed);
    AddScatteredNodes(PF, C.Nodes, 300, Rng);
    for (int32_t I = 0; I < C.Links; ++I) {
      const int32_t A = static_cast<int32_t>(Rng() % C.Nodes), B = static_cast<int32_t>(Rng() % C.Nodes);
      if (A == B) continue;
      PF.FindNode(A)->AddNeighborByUID(B, false);
      if (C.OneWayEvery == 0 || I % C.OneWayEvery != 0) PF.FindNode(B)->AddNeighborByUID(A, false);
    }
    const std::vector<int32_t> Costs = C.Costs;
    PF.OnGetCost = [Costs](TPathNode* From, TPathNode* To) {
      const uint32_t H = static_cast<uint32_t>(From->UID) * 2654435761u ^ static_cast<uint32_t>(To->UID) * 40503u;
      return Costs[(H >> 7) % Costs.size()];
    };
    ExpectSameRunAsPlain(PF, C.Seed * 13, 60);
    if (HasFatalFailure()) return;
  }
}

// Answers that change between searches that keep the cached costs: a step with a way back is
// cached and keeps its first answer, a step without one (a one-way link, a link to itself)
// is asked at every use and sees the new answer. Nodes whose links all have a way back and
// nodes with one-way or self links side by side, impossible steps among them.
TEST_F(PathFinderTest, OneWayStepsSeeNewAnswersWhileCachedStepsKeepTheirs) {
  for (const float Weight : {0.0f, 0.05f}) {
    SCOPED_TRACE(Weight);
    TPathFinder PF(Weight, 3000, Weight != 0);
    std::mt19937 Rng(Weight != 0 ? 21 : 22);
    AddScatteredNodes(PF, 150, 300, Rng);
    for (int32_t I = 0; I < 450; ++I) {
      const int32_t A = static_cast<int32_t>(Rng() % 150);
      // A few links to the node itself.
      const int32_t B = I % 149 == 0 ? A : static_cast<int32_t>(Rng() % 150);
      PF.FindNode(A)->AddNeighborByUID(B, false);
      if (A != B && I % 4 != 0) PF.FindNode(B)->AddNeighborByUID(A, false);
    }
    int32_t Salt = 0;
    PF.OnGetCost = [&Salt](TPathNode* From, TPathNode* To) {
      const uint32_t H = (static_cast<uint32_t>(From->UID) * 2654435761u ^
                          static_cast<uint32_t>(To->UID) * 40503u) + static_cast<uint32_t>(Salt) * 97u;
      const int32_t Costs[] = {1, 2, 3, 5, 3000};
      return Costs[(H >> 5) % 5];
    };
    ExpectSameRunAsPlain(PF, Weight != 0 ? 23 : 24, 60, &Salt);
    if (HasFatalFailure()) return;
  }
}

TEST_F(PathFinderTest, LinksAndCostsChangedBetweenSearchesAreSeen) {
  TPathFinder PF(0, 40, false);
  std::mt19937 Rng(5);
  for (int32_t I = 0; I < 80; ++I) {
    auto Node = std::make_unique<TPathNode>(&PF);
    Node->UID = I;
    PF.Add(Node, false);
  }
  auto Relink = [&](int32_t Links) {
    for (int32_t I = 0; I < Links; ++I) {
      int32_t A = static_cast<int32_t>(Rng() % 80), B = static_cast<int32_t>(Rng() % 80);
      if (A != B) PF.FindNode(A)->AddNeighborByUID(B, false);
    }
  };
  Relink(240);
  int32_t Salt = 0;
  PF.OnGetCost = [&Salt](TPathNode* From, TPathNode* To) {
    return static_cast<int32_t>(1 + static_cast<uint32_t>(From->UID * 7 + To->UID * 3 + Salt) % 4);
  };
  ExpectSameAsPlain(PF, 1, 60);
  // Links removed and added (one-way ones too) after the first searches.
  for (int32_t I = 0; I < 80; I += 3) PF.FindNode(I)->RemoveNeighbour(static_cast<int32_t>(Rng() % 4));
  PF.FindNode(10)->ClearNeighbours();
  Relink(60);
  ExpectSameAsPlain(PF, 2, 60);
  // Other costs: seen once a search asks for fresh ones.
  Salt = 1;
  std::vector<TPathNode*> Nodes;
  PF.Search(PF.GetNode(0), PF.GetNode(1), Nodes, true, true);
  ExpectSameAsPlain(PF, 3, 60);
}

TEST_F(PathFinderTest, CostsFoundBySearchesReachTheNodes) {
  // Searches keep the costs they ask for in their own copy of the links; a node asked for
  // its costs afterwards must know exactly those, in the slot of the right neighbour.
  TPathFinder PF(0, 3000, false);
  std::mt19937 Rng(11);
  for (int32_t I = 0; I < 60; ++I) {
    auto Node = std::make_unique<TPathNode>(&PF);
    Node->UID = I;
    PF.Add(Node, false);
  }
  for (int32_t I = 0; I < 200; ++I) {
    const int32_t A = static_cast<int32_t>(Rng() % 60), B = static_cast<int32_t>(Rng() % 60);
    if (A == B) continue;
    PF.FindNode(A)->AddNeighborByUID(B, false);
    if (I % 5 != 0) PF.FindNode(B)->AddNeighborByUID(A, false);  // some links one way
  }
  int32_t Salt = 0;
  // What the nodes' caches should hold: every step asked for since the last fresh search.
  std::map<std::pair<int32_t, int32_t>, int32_t> Cached;
  auto Answer = [&Salt](int32_t From, int32_t To) { return 1 + (From * 5 + To * 3 + Salt) % 7; };
  PF.OnGetCost = [&](TPathNode* From, TPathNode* To) {
    const int32_t C = Answer(From->UID, To->UID);
    Cached[{From->UID, To->UID}] = C;
    return C;
  };
  std::vector<TPathNode*> Path;
  for (int32_t Round = 0; Round < 3; ++Round) {
    SCOPED_TRACE(Round);
    // The first round and the last start with fresh costs; the middle one adds to the cache.
    for (int32_t I = 0; I < 25; ++I) {
      const bool Fresh = Round != 1 && I == 0;
      if (Fresh) Cached.clear();
      PF.Search(PF.GetNode(static_cast<int32_t>(Rng() % 60)), PF.GetNode(static_cast<int32_t>(Rng() % 60)),
                Path, Fresh, I % 2 == 0);
    }
    ++Salt;  // answers change from now on: a cached step must not be asked again
    for (int32_t N = 0; N < 60; ++N) {
      TPathNode* Node = PF.GetNode(N);
      for (TPathNode* From : Node->Neighbours) {
        if (!From) continue;
        auto It = Cached.find({From->UID, N});
        const int32_t Expected = It != Cached.end() ? It->second : Answer(From->UID, N);
        EXPECT_EQ(Node->GetNodeCost(From), Expected) << From->UID << " -> " << N;
      }
    }
  }
}

// Searches under a hold against the same searches on a twin finder that asks fresh costs every
// time, over random graphs whose costs depend on a key and let the goal alone be entered where
// others are impassable. Between them: keys that change, searches that keep whatever costs are
// known, node methods that ask with another method, links that change, holds that end.
TEST_F(PathFinderTest, HeldCostsSearchAsFreshOnes) {
  auto CostOf = [](int32_t Key, int32_t Goal, int32_t From, int32_t To) {
    uint32_t H = static_cast<uint32_t>(Key) * 7919u ^ static_cast<uint32_t>(From) * 104729u ^
                 static_cast<uint32_t>(To) * 1299709u;
    H *= 2654435761u;
    H ^= H >> 15;
    if (To == Goal) return static_cast<int32_t>(1 + (H >> 20) % 9);
    return H % 10 < 3 ? 3000 : static_cast<int32_t>(1 + (H >> 8) % 20);
  };
  constexpr int32_t N = 40;
  // The calls of the searches compared, and of all.
  int64_t HeldAsked = 0, FreshAsked = 0, HeldCalls = 0, FreshCalls = 0, Kept = 0, Searches = 0;
  for (uint32_t Seed = 1; Seed <= 12; ++Seed) {
    SCOPED_TRACE(Seed);
    std::mt19937 Rng(Seed);
    TPathFinder Held(0, 3000, false), Fresh(0, 3000, false);
    Build(Held, N);
    Build(Fresh, N);
    auto LinkBoth = [&](int32_t A, int32_t B, bool BothWays) {
      for (TPathFinder* PF : {&Held, &Fresh}) {
        PF->FindNode(A)->AddNeighborByUID(B, false);
        if (BothWays) PF->FindNode(B)->AddNeighborByUID(A, false);
      }
    };
    for (int32_t I = 0; I < 3 * N; ++I) {
      const int32_t A = static_cast<int32_t>(Rng() % N), B = static_cast<int32_t>(Rng() % N);
      if (A != B) LinkBoth(A, B, I % 6 != 0);
    }
    // A few nodes linked to themselves: a link that keeps no cost among those into a goal.
    for (int32_t I = 0; I < 3; ++I) {
      const int32_t A = static_cast<int32_t>(Rng() % N);
      LinkBoth(A, A, false);
    }
    auto Ask = [&](TPathFinder& PF, int64_t& Calls, int32_t Key, int32_t Goal) {
      PF.OnGetCost = [&Calls, Key, Goal, CostOf](TPathNode* From, TPathNode* To) {
        ++Calls;
        return CostOf(Key, Goal, From->UID, To->UID);
      };
    };
    auto Hold = std::make_unique<TPathFinder::TCostHold>(&Held);
    const int32_t Starts[] = {static_cast<int32_t>(Rng() % N), static_cast<int32_t>(Rng() % N)};
    for (int32_t Step = 0; Step < 400; ++Step) {
      const uint32_t What = Rng() % 40;
      const int32_t Key = What < 4 ? 2 : (What == 4 ? -1 : 1);
      const int32_t Start = Starts[Rng() % 8 == 0 ? 1 : 0], Goal = static_cast<int32_t>(Rng() % N);
      if (What == 5) {
        // A search that keeps what is known, under another key's costs: not comparable, and
        // what it adds must not be kept.
        TIntList P;
        Ask(Held, HeldCalls, 3, Goal);
        Held.CostKey = 1;
        Held.Find(Start, Goal, P, false, false);
        Ask(Fresh, FreshCalls, 3, Goal);
        Fresh.Find(Start, Goal, P, false, false);
        continue;
      }
      if (What == 6) {
        // A node forgets its costs, then asks them with another method between two searches.
        Ask(Held, HeldCalls, 3, -1);
        TPathNode* Node = Held.FindNode(Goal);
        Node->Reset(true);
        for (TPathNode* From : Node->Neighbours)
          if (From) Node->GetNodeCost(From);
        continue;
      }
      if (What == 7) {
        LinkBoth(static_cast<int32_t>(Rng() % N), static_cast<int32_t>(Rng() % N), Rng() % 2 == 0);
        for (TPathFinder* PF : {&Held, &Fresh}) PF->FindNode(Goal)->RemoveNeighbour(0);
      }
      // A hold that ends, and a new one at once or after a few searches without.
      if (What == 8 || What == 9) Hold.reset();
      if (!Hold && (What == 8 || What >= 30)) Hold = std::make_unique<TPathFinder::TCostHold>(&Held);
      const bool Full = Rng() % 10 == 0;
      TIntList PathHeld, PathFresh;
      Ask(Held, HeldCalls, Key, Goal);
      Held.CostKey = Key;
      const int64_t Before = HeldCalls;
      const bool Reached = Held.Find(Start, Goal, PathHeld, true, Full);
      Ask(Fresh, FreshCalls, Key, Goal);
      const int64_t FreshBefore = FreshCalls;
      ASSERT_EQ(Reached, Fresh.Find(Start, Goal, PathFresh, true, Full))
          << "step " << Step << " " << Start << " -> " << Goal << " key " << Key;
      ASSERT_EQ(Text(PathHeld), Text(PathFresh)) << "step " << Step << " " << Start << " -> " << Goal << " key " << Key;
      HeldAsked += HeldCalls - Before;
      FreshAsked += FreshCalls - FreshBefore;
      Kept += HeldCalls - Before < FreshCalls - FreshBefore ? 1 : 0;
      ++Searches;
    }
    Held.CostKey = -1;
  }
  // Most searches under a hold keep costs, and ask far fewer.
  EXPECT_GT(Kept * 3, Searches) << Kept;
  EXPECT_LT(HeldAsked * 3, FreshAsked * 2) << HeldAsked << " " << FreshAsked;
}

// Searches from one start continued for goal after goal under a continuation, against fresh
// searches of their own on a twin path finder: random graphs with impossible steps, ties of
// cost everywhere, one-way links, links to the node itself, nodes no link reaches, the start
// as goal and its neighbours as goals (met before, at or after where a first expansion
// stopped). Between the goals come what must end a continuation: another key, start or cost
// limit, a full search, an estimate, a search without fresh costs, links changed, a node's
// fields or costs set by its methods, the hold ended.
TEST_F(PathFinderTest, ContinuedSearchesAnswerAsFreshOnes) {
  constexpr int32_t N = 48, Max = 60;
  auto CostOf = [](int32_t Key, int32_t From, int32_t To) {
    uint32_t H = static_cast<uint32_t>(Key) * 7919u ^ static_cast<uint32_t>(From) * 104729u ^
                 static_cast<uint32_t>(To) * 1299709u;
    H *= 2654435761u;
    H ^= H >> 15;
    return H % 10 < 2 ? Max : static_cast<int32_t>(1 + (H >> 8) % 4);
  };
  int64_t Continued = 0, ContAsked = 0, FreshAsked = 0, Searches = 0;
  for (uint32_t Seed = 1; Seed <= 16; ++Seed) {
    SCOPED_TRACE(Seed);
    std::mt19937 Rng(Seed);
    TPathFinder Cont(0, Max, false), Fresh(0, Max, false);
    Build(Cont, N);
    Build(Fresh, N);
    auto LinkBoth = [&](int32_t A, int32_t B, bool BothWays) {
      for (TPathFinder* PF : {&Cont, &Fresh}) {
        PF->FindNode(A)->AddNeighborByUID(B, false);
        if (BothWays) PF->FindNode(B)->AddNeighborByUID(A, false);
      }
    };
    // The last few nodes stay apart; a few links lead a node to itself.
    for (int32_t I = 0; I < 3 * N; ++I) {
      const int32_t A = static_cast<int32_t>(Rng() % (N - 4));
      const int32_t B = I % 37 == 0 ? A : static_cast<int32_t>(Rng() % (N - 4));
      LinkBoth(A, B, A != B && I % 5 != 0);
    }
    auto Ask = [&](TPathFinder& PF, int64_t& Calls, int32_t Key) {
      PF.OnGetCost = [&Calls, Key, CostOf](TPathNode* From, TPathNode* To) {
        ++Calls;
        return CostOf(Key, From->UID, To->UID);
      };
    };
    auto Hold = std::make_unique<TPathFinder::TContinuation>(&Cont);
    int32_t Start = static_cast<int32_t>(Rng() % N), Key = 1;
    for (int32_t Step = 0; Step < 300; ++Step) {
      const uint32_t What = Rng() % 40;
      bool Full = false, Reset = true;
      if (What == 0) Start = static_cast<int32_t>(Rng() % N);
      if (What == 1) Key = Key == 1 ? 2 : 1;
      if (What == 2) Full = true;
      if (What == 3) Reset = false;
      if (What == 4) {
        LinkBoth(static_cast<int32_t>(Rng() % N), static_cast<int32_t>(Rng() % N), Rng() % 2 == 0);
        for (TPathFinder* PF : {&Cont, &Fresh}) PF->FindNode(Start)->RemoveNeighbour(0);
      }
      if (What == 5) Hold.reset();
      if (!Hold && What >= 30) Hold = std::make_unique<TPathFinder::TContinuation>(&Cont);
      if (What == 8) {
        for (TPathFinder* PF : {&Cont, &Fresh}) PF->MaxCost = PF->MaxCost == Max ? 4 : Max;
      }
      if (What == 9) {
        for (TPathFinder* PF : {&Cont, &Fresh}) {
          PF->UseHeuristic = !PF->UseHeuristic;
          PF->HeuristicWeight = PF->UseHeuristic ? 0.05f : 0;
        }
      }
      // Mostly the start's neighbours and nodes near it; now and then the start itself.
      int32_t Goal = static_cast<int32_t>(Rng() % N);
      const TPathNode* S = Cont.FindNode(Start);
      if (What % 3 == 0 && S->Neighbours[What % 4]) Goal = S->Neighbours[What % 4]->UID;
      if (What == 10) Goal = Start;
      // The goal's fields set by its own method: a continued search would show its records.
      if (What == 7) Cont.FindNode(Goal)->Reset(false);
      if (What == 6) {
        // Another method's costs of the steps into the goal, asked by the goal itself.
        Ask(Cont, ContAsked, 3);
        TPathNode* Node = Cont.FindNode(Goal);
        for (TPathNode* From : Node->Neighbours)
          if (From && From != Node) Node->GetNodeCost(From);
      }
      TIntList PathCont, PathFresh;
      Ask(Cont, ContAsked, Key);
      Cont.CostKey = Key;
      const bool Reached = Cont.Find(Start, Goal, PathCont, Reset, Full);
      Continued += Cont.LastContinued() ? 1 : 0;
      Ask(Fresh, FreshAsked, Key);
      Fresh.CostKey = Key;
      ASSERT_EQ(Reached, Fresh.Find(Start, Goal, PathFresh, Reset, Full))
          << "step " << Step << " " << Start << " -> " << Goal << " key " << Key;
      ASSERT_EQ(Text(PathCont), Text(PathFresh)) << "step " << Step << " " << Start << " -> " << Goal << " key " << Key;
      // A goal reached beyond the start's neighbours shows the cost of its path.
      if (Reached && PathCont.Count() > 2) ASSERT_EQ(Cont.FindNode(Goal)->G(), Fresh.FindNode(Goal)->G()) << "step " << Step;
      ++Searches;
    }
    Cont.CostKey = Fresh.CostKey = -1;
  }
  // Many searches continue the one before (between the events above), and ask fewer costs.
  EXPECT_GT(Continued * 4, Searches) << Continued;
  EXPECT_LT(ContAsked * 4, FreshAsked * 3) << ContAsked << " " << FreshAsked;
}

// A goal in a valley that impassable steps close off: under a pocket test the search gives up
// after a few expansions instead of closing the whole grid; a valley of nine nodes is too large
// to be looked for, and without the test the search floods the grid as before.
TEST_F(PathFinderTest, PocketTestGivesUpOnASealedValley) {
  constexpr int32_t W = 20, H = 10, Grid = W * H;
  struct TCase {
    const char* Name;
    int32_t Valley;  // nodes in the valley, in a chain after the grid's
    bool Test;
    bool Refused;
  };
  const TCase Cases[] = {
      {"three nodes, tested", 3, true, true},
      {"eight nodes, tested", 8, true, true},
      {"nine nodes, tested", 9, true, false},
      {"three nodes, not tested", 3, false, false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TPathFinder PF(0, 3000, false);
    Build(PF, Grid + C.Valley);
    for (int32_t Y = 0; Y < H; ++Y)
      for (int32_t X = 0; X < W; ++X) {
        if (X + 1 < W) Link(PF, Y * W + X, Y * W + X + 1);
        if (Y + 1 < H) Link(PF, Y * W + X, (Y + 1) * W + X);
      }
    for (int32_t I = 1; I < C.Valley; ++I) Link(PF, Grid + I - 1, Grid + I);
    // The valley's mouth opens onto the grid's middle and the far corner: out of it, never in.
    std::map<std::pair<int32_t, int32_t>, int32_t> Costs;
    for (const int32_t Mouth : {W * H / 2 + W / 2, Grid - 1}) {
      Link(PF, Mouth, Grid);
      Costs[{Mouth, Grid}] = 3000;
    }
    UseCosts(PF, Costs);
    const int32_t Goal = Grid + C.Valley - 1;
    TIntList Path;
    Calls = 0;
    bool Reached;
    {
      std::optional<TPathFinder::TPocketTest> Pocket;
      if (C.Test) Pocket.emplace(&PF);
      Reached = PF.Find(0, Goal, Path, true, false);
    }
    EXPECT_FALSE(Reached);
    EXPECT_EQ(PF.LastRefused(), C.Refused);
    const int32_t GridSteps = (W - 1) * H * 2 + (H - 1) * W * 2;
    if (C.Refused) {
      EXPECT_LT(Calls * 4, GridSteps) << Calls;
      EXPECT_LT(PF.ClosedList().size(), 40u);
    } else {
      EXPECT_GE(Calls, GridSteps);  // every step of the grid
    }
    // The way out is open, and a goal in the grid is reached as ever.
    {
      const TPathFinder::TPocketTest Pocket(&PF);
      EXPECT_TRUE(PF.Find(Goal, 0, Path, true, false));
      EXPECT_FALSE(PF.LastRefused());
      EXPECT_TRUE(PF.Find(0, Grid - 1, Path, true, false));
      EXPECT_EQ(Path.Count(), W + H - 1);
    }
  }
}

// Searches under a pocket test against fresh searches on a twin: random graphs with pockets of
// one to a dozen nodes, some of them closed to every step in, goals inside and outside them,
// searched alone, under a cost hold or continued from one start; now and then, outside the
// continued searches, the goal alone may be entered from anywhere (a step that costs otherwise
// for being the goal). Only a goal
// the whole search cannot reach is refused, never one of a pocket larger than eight nodes; a
// reached goal has the same path.
TEST_F(PathFinderTest, PocketTestRefusesOnlyWhatNoSearchReaches) {
  constexpr int32_t N = 160, Open = 120, Max = 3000;
  int64_t Refused = 0, SealedSmall = 0, OpenedReached = 0, Searches = 0;
  for (uint32_t Seed = 1; Seed <= 10; ++Seed) {
    SCOPED_TRACE(Seed);
    std::mt19937 Rng(Seed);
    // The nodes from Open on form pockets, each a chain; the even ones are sealed.
    std::vector<int32_t> PocketOf(N, -1), PocketSize;
    for (int32_t I = Open; I < N;) {
      const int32_t Size = std::min<int32_t>(1 + static_cast<int32_t>(Rng() % 12), N - I);
      for (int32_t K = 0; K < Size; ++K) PocketOf[static_cast<size_t>(I + K)] = static_cast<int32_t>(PocketSize.size());
      PocketSize.push_back(Size);
      I += Size;
    }
    auto Sealed = [&](int32_t Node) { return PocketOf[static_cast<size_t>(Node)] >= 0 && PocketOf[static_cast<size_t>(Node)] % 2 == 0; };
    auto CostOf = [&](int32_t Key, int32_t Goal, int32_t From, int32_t To) {
      if (To == Goal) return 2;
      uint32_t Hash = static_cast<uint32_t>(Key) * 7919u ^ static_cast<uint32_t>(From) * 104729u ^
                      static_cast<uint32_t>(To) * 1299709u;
      Hash *= 2654435761u;
      Hash ^= Hash >> 15;
      const int32_t PF = PocketOf[static_cast<size_t>(From)], PT = PocketOf[static_cast<size_t>(To)];
      if (PT >= 0 && PF != PT && PT % 2 == 0) return Max;  // into a sealed pocket
      if (PF == -1 && PT == -1 && Hash % 10 == 0) return Max;
      return static_cast<int32_t>(1 + (Hash >> 8) % 6);
    };
    TPathFinder Tested(0, Max, false), Fresh(0, Max, false);
    Build(Tested, N);
    Build(Fresh, N);
    auto LinkBoth = [&](int32_t A, int32_t B, bool BothWays) {
      for (TPathFinder* PF : {&Tested, &Fresh}) {
        PF->FindNode(A)->AddNeighborByUID(B, false);
        if (BothWays) PF->FindNode(B)->AddNeighborByUID(A, false);
      }
    };
    for (int32_t I = 0; I < 3 * Open; ++I) {
      const int32_t A = static_cast<int32_t>(Rng() % Open), B = static_cast<int32_t>(Rng() % Open);
      if (A != B) LinkBoth(A, B, I % 7 != 0);
    }
    for (int32_t I = Open + 1; I < N; ++I)
      if (PocketOf[static_cast<size_t>(I)] == PocketOf[static_cast<size_t>(I - 1)]) LinkBoth(I - 1, I, true);
    for (int32_t I = Open; I < N; ++I)
      if (I == Open || PocketOf[static_cast<size_t>(I)] != PocketOf[static_cast<size_t>(I - 1)])
        for (int32_t K = 0; K < 2; ++K) LinkBoth(I, static_cast<int32_t>(Rng() % Open), K == 0 || Rng() % 2 == 0);
    auto Ask = [&](TPathFinder& PF, int32_t Key, int32_t Goal) {
      PF.OnGetCost = [Key, Goal, CostOf](TPathNode* From, TPathNode* To) { return CostOf(Key, Goal, From->UID, To->UID); };
    };
    std::unique_ptr<TPathFinder::TCostHold> Hold;
    std::unique_ptr<TPathFinder::TContinuation> Cont;
    int32_t Start = static_cast<int32_t>(Rng() % Open);
    for (int32_t Step = 0; Step < 300; ++Step) {
      const uint32_t What = Rng() % 20;
      if (What == 0) Start = static_cast<int32_t>(Rng() % N);
      if (What == 1) Hold = Hold ? nullptr : std::make_unique<TPathFinder::TCostHold>(&Tested);
      if (What == 2) Cont = Cont ? nullptr : std::make_unique<TPathFinder::TContinuation>(&Tested);
      const int32_t Key = What == 3 ? 2 : 1;
      const int32_t Goal = Rng() % 2 == 0 ? Open + static_cast<int32_t>(Rng() % (N - Open)) : static_cast<int32_t>(Rng() % N);
      // Mostly no goal is entered otherwise than as a passage; never while searches are
      // continued, which promise that no step costs otherwise for being the goal.
      const int32_t OpenGoal = What >= 17 && !Cont ? Goal : -1;
      TIntList PathTested, PathFresh;
      Ask(Tested, Key, OpenGoal);
      Tested.CostKey = Key;
      bool Reached;
      {
        std::optional<TPathFinder::TPocketTest> Pocket;
        if (What != 4) Pocket.emplace(&Tested);
        Reached = Tested.Find(Start, Goal, PathTested, true, false);
      }
      Ask(Fresh, Key, OpenGoal);
      Fresh.CostKey = Key;
      ASSERT_EQ(Reached, Fresh.Find(Start, Goal, PathFresh, true, false)) << "step " << Step << " " << Start << " -> " << Goal;
      if (Reached) ASSERT_EQ(Text(PathTested), Text(PathFresh)) << "step " << Step << " " << Start << " -> " << Goal;
      if (Tested.LastRefused()) {
        ++Refused;
        const int32_t P = PocketOf[static_cast<size_t>(Goal)];
        ASSERT_TRUE(P == -1 || PocketSize[static_cast<size_t>(P)] <= 8) << "step " << Step << " goal " << Goal;
      }
      if (OpenGoal >= 0 && Sealed(Goal) && Reached) ++OpenedReached;
      if (OpenGoal < 0 && Sealed(Goal) && PocketSize[static_cast<size_t>(PocketOf[static_cast<size_t>(Goal)])] <= 8 &&
          PocketOf[static_cast<size_t>(Start)] != PocketOf[static_cast<size_t>(Goal)])
        ++SealedSmall;
      ++Searches;
    }
    Cont.reset();
    Hold.reset();
    Tested.CostKey = Fresh.CostKey = -1;
  }
  // Most goals in small sealed pockets are refused; those that may be entered for being the
  // goal are reached.
  EXPECT_GT(Refused * 2, SealedSmall) << Refused << " of " << SealedSmall << " in " << Searches;
  EXPECT_GT(OpenedReached, 10) << OpenedReached;
}

TEST(PathNodeStorage, NodesComeAndGoAcrossManySlabs) {
  // Thousands of nodes fill several slabs; freeing them in a shuffled order and making more
  // must never hand out a slot still in use.
  std::vector<std::unique_ptr<TPathNode>> Nodes;
  for (int32_t I = 0; I < 12000; ++I) {
    Nodes.push_back(std::make_unique<TPathNode>(nullptr));
    Nodes.back()->UID = I;
    Nodes.back()->Name = std::string(40, static_cast<char>('a' + I % 26));
  }
  std::mt19937 Rng(3);
  std::shuffle(Nodes.begin(), Nodes.end(), Rng);
  Nodes.resize(5000);
  for (int32_t I = 0; I < 9000; ++I) {
    Nodes.push_back(std::make_unique<TPathNode>(nullptr));
    Nodes.back()->UID = 100000 + I;
  }
  std::vector<const TPathNode*> Seen;
  for (const auto& N : Nodes) {
    EXPECT_EQ(reinterpret_cast<uintptr_t>(N.get()) % alignof(TPathNode), 0u);
    EXPECT_EQ(N->Owner, nullptr);
    EXPECT_EQ(N->Neighbours[31], nullptr);
    Seen.push_back(N.get());
  }
  std::sort(Seen.begin(), Seen.end());
  EXPECT_EQ(std::adjacent_find(Seen.begin(), Seen.end()), Seen.end());
  int32_t Old = 0;
  for (const auto& N : Nodes)
    if (N->UID < 100000) {
      ++Old;
      EXPECT_EQ(N->Name, std::string(40, static_cast<char>('a' + N->UID % 26)));
    }
  EXPECT_EQ(Old, 5000);
  // A descendant larger than a slot takes the usual allocator, and is freed through it.
  struct TBigNode : TPathNode {
    TBigNode() : TPathNode(nullptr) {}
    char Extra[2048] = {};
  };
  std::unique_ptr<TPathNode> Big = std::make_unique<TBigNode>();
  Big->UID = 7;
  Nodes.clear();
  EXPECT_EQ(Big->UID, 7);
}

class PathFinderMapTest : public areatest::TAreaTest {};

TEST_F(PathFinderMapTest, SampleMapRoutesLikeThePlainSearch) {
  TRegionDefs& M = LoadSample();
  // As a faction builds it: one node per region, its links, the heuristic off.
  std::unique_ptr<TPathFinder> Built = BuildRegionPathFinder(M, 12.0f / 220, ImpassableCost, false);
  TPathFinder& PF = *Built;
  ASSERT_EQ(PF.Count(), M.Count());
  EXPECT_EQ(PF.FindNode(28)->Name, M.Get(28)->Name);
  EXPECT_EQ(PF.FindNode(28)->X, M.Get(28)->XC);
  // Medium foot in fair weather: the entered terrain plus the crossing.
  PF.OnGetCost = [&M](TPathNode* From, TPathNode* To) {
    int32_t C = M.GetTerrainDef(To->UID)->GetDayCost(0, 2);
    if (C >= ImpassableCost) return ImpassableCost;
    if (const TTerrainDef* X = M.GetCrossing(From->UID, To->UID)) C += X->GetDayCost(0, 2);
    return std::min(C, ImpassableCost);
  };
  TIntList Path;
  // Amberford (clear) to Portvell (urban) over the strait crossing beside Cliffhold.
  EXPECT_TRUE(PF.Find(28, 32, Path, true, true));
  EXPECT_EQ(Path.Serialize(), "28|29|30|32|");
  EXPECT_EQ(PF.FindNode(32)->G(), (8 + 2) + 5 + (2 + 6));  // marsh + river, hills, urban + strait
  // A sea region cannot be entered on foot: the route ends beside it.
  EXPECT_FALSE(PF.Find(28, 36, Path, true, true));
  ExpectSameAsPlain(PF, 5, 200);
  EXPECT_EQ(Criticals(), 0) << AllLog();
}

}  // namespace
