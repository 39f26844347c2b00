#include "database/UPathFinder.h"

#include <algorithm>
#include <cmath>

#include "core/UProfiler.h"

namespace {

constexpr int32_t SearchTimer = 555;

// Sums of costs saturate instead of overflowing.
int32_t SatAdd(int32_t A, int32_t B) {
  int64_t S = static_cast<int64_t>(A) + B;
  if (S > INT32_MAX) return INT32_MAX;
  if (S < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(S);
}

// Heap order: least F first, then the node that entered the open list first.
struct THeapLess {
  template <class E>
  bool operator()(const E& A, const E& B) const {
    return A.F != B.F ? A.F > B.F : A.Seq > B.Seq;
  }
};

}  // namespace

// ---- TPathNode -------------------------------------------------------------------------------

TPathNode::TPathNode(TPathFinder* AOwner) : Owner(AOwner) {
  UID = -1;
  for (TPathNode*& N : Neighbours) N = nullptr;
  Reset(true);
}

void TPathNode::Reset(bool ClearCosts) {
  F = INT32_MAX;
  H = INT32_MAX;
  G = 0;
  Parent = nullptr;
  if (ClearCosts)
    for (int32_t& C : StepCosts) C = INT32_MIN;
}

int32_t TPathNode::SlotOf(const TPathNode* Node) const {
  for (int32_t S = 0; S < FHighSlot; ++S)
    if (Neighbours[S] == Node) return S;
  return -1;
}

bool TPathNode::AddNeighborByUID(int32_t NodeUID, bool Warn) {
  int32_t Free = -1;
  for (int32_t S = 0; S < PathMaxNeighbours; ++S)
    if (!Neighbours[S]) {
      Free = S;
      break;
    }
  if (Free < 0) {
    if (Warn)
      Log({"TPathNode.AddNeighborByUID", "all neighbors are already filled in node (UID)", UID,
              "max allowed is:", PathMaxNeighbours},
             sevError);
    return false;
  }
  for (int32_t S = 0; S < FHighSlot; ++S)
    if (Neighbours[S] && Neighbours[S]->UID == NodeUID) {
      if (Warn)
        Log({"TPathNode.AddNeighborByUID", "The Node of UID", NodeUID,
                "is already registered in node (UID)", UID, ", not added."},
               sevError);
      return false;
    }
  TPathNode* N = Owner ? Owner->FindNode(NodeUID) : nullptr;
  if (!N) {
    if (Warn)
      Log({"TPathNode.AddNeighborByUID", "The Node of UID", NodeUID,
              "has not been found in the Pathfinder"},
             sevError);
    return false;
  }
  Neighbours[Free] = N;
  StepCosts[Free] = INT32_MIN;  // a new neighbour in the slot: its cost is not known yet
  FHighSlot = std::max(FHighSlot, Free + 1);
  return true;
}

void TPathNode::ClearNeighbours() {
  for (int32_t S = 0; S < PathMaxNeighbours; ++S) {
    Neighbours[S] = nullptr;
    StepCosts[S] = INT32_MIN;
  }
  FHighSlot = 0;
}

void TPathNode::RemoveNeighbour(int32_t Slot) {
  if (Slot < 0 || Slot >= PathMaxNeighbours) return;
  Neighbours[Slot] = nullptr;
  StepCosts[Slot] = INT32_MIN;
  while (FHighSlot > 0 && !Neighbours[FHighSlot - 1]) --FHighSlot;
}

int32_t TPathNode::GetNodeCost(TPathNode* From) {
  if (From->UID == UID)
    Log({"TPathNode.GetNodeCost", "The Node of UID", UID,
            "is adjacent to itself! Check the region files for an erroneous linkage or jumplink."},
           sevError);
  const int32_t S = SlotOf(From);
  if (S < 0) {
    // A one-way step: asked every time; without a cost method it costs 1, as a cached step.
    return Owner && Owner->OnGetCost ? Owner->OnGetCost(From, this) : 1;
  }
  if (StepCosts[S] != INT32_MIN) return StepCosts[S];
  if (!Owner || !Owner->OnGetCost) return 1;
  StepCosts[S] = Owner->OnGetCost(From, this);
  return StepCosts[S];
}

int32_t TPathNode::GetPathCost() {
  // Iterative: a long chain of parents must not exhaust the stack.
  int32_t Sum = 0;
  for (TPathNode* N = this; N->Parent; N = N->Parent) Sum = SatAdd(Sum, N->GetNodeCost(N->Parent));
  return Sum;
}

int32_t TPathNode::GetHeuristic() const {
  if (!Owner || !Owner->UseHeuristic || Owner->HeuristicWeight == 0 || !Owner->Goal) return 0;
  const double Dx = static_cast<double>(X) - Owner->Goal->X;
  const double Dy = static_cast<double>(Y) - Owner->Goal->Y;
  const double V = std::sqrt(Dx * Dx + Dy * Dy) * static_cast<double>(Owner->HeuristicWeight);
  return V >= 2147483647.0 ? INT32_MAX : static_cast<int32_t>(V);
}

void TPathNode::Evaluate() {
  G = GetPathCost();
  H = GetHeuristic();
  F = SatAdd(G, H);
}

int32_t TPathNode::GetF() {
  if (F == INT32_MAX) Evaluate();
  return F;
}

// ---- TPathFinder -----------------------------------------------------------------------------

TPathFinder::TPathFinder(float AHeuristicWeight, int32_t AMaxCost, bool AUseHeuristic)
    : MaxCost(AMaxCost), HeuristicWeight(AHeuristicWeight), UseHeuristic(AUseHeuristic) {}

int32_t TPathFinder::Add(std::unique_ptr<TPathNode>& Node, bool WarnDuplicate) {
  if (!Node) return -1;
  const int32_t U = Node->UID;
  if (U != -1 && FindNode(U)) {
    if (WarnDuplicate)
      Log({"TPathFinder.Add", "The UID", U, "is already registered into the pathfinder"},
             sevError);
    return -1;
  }
  Node->Owner = this;
  const int32_t Index = TObjectList<TPathNode>::Add(std::move(Node));
  // Appending in UID order keeps the list sorted: the sort is needed only otherwise.
  if (Index > 0 && Get(Index - 1)->UID > U)
    Sort([](const TPathNode* A, const TPathNode* B) {
      return A->UID < B->UID ? -1 : (A->UID > B->UID ? 1 : 0);
    });
  return Index;
}

TPathNode* TPathFinder::FindNode(int32_t NodeUID) const {
  int32_t Lo = 0, Hi = Count() - 1;
  while (Lo <= Hi) {
    const int32_t Mid = Lo + (Hi - Lo) / 2;
    TPathNode* N = FItems[static_cast<size_t>(Mid)].get();
    if (N->UID == NodeUID) return N;
    if (N->UID < NodeUID) Lo = Mid + 1;
    else Hi = Mid - 1;
  }
  return nullptr;
}

bool TPathFinder::Find(int32_t StartUID, int32_t GoalUID, TIntList& Path, bool ResetCosts,
                       bool FullSearch) {
  Path.Clear();
  TPathNode* S = FindNode(StartUID);
  if (!S) {
    Log({"TPathFinder.Find", "Unable to find the start node of UID", StartUID}, sevError);
    return false;
  }
  TPathNode* E = FindNode(GoalUID);
  if (!E) {
    Log({"TPathFinder.Find", "Unable to find the end node of UID", GoalUID}, sevError);
    return false;
  }
  std::vector<TPathNode*> Nodes;
  const bool Reached = Search(S, E, Nodes, ResetCosts, FullSearch);
  for (TPathNode* N : Nodes) Path.AddInt(N->UID);
  return Reached;
}

void TPathFinder::Touch(TPathNode* N) {
  if (N->FState == 0) {
    N->FState = 1;
    FTouched.push_back(N);
  }
}

void TPathFinder::Open(TPathNode* N) {
  N->FState = 2;
  N->FOpenSeq = FSeq++;
  OpenList.push_back(N);
  if (N->F < MaxCost) {
    FHeap.push_back({N->F, N->FOpenSeq, N});
    std::push_heap(FHeap.begin(), FHeap.end(), THeapLess());
  } else {
    ++FUnchoosable;
  }
}

void TPathFinder::KeepOpenNodes() {
  // The open list as the search left it: the nodes still open, in their order of entry.
  OpenList.erase(std::remove_if(OpenList.begin(), OpenList.end(),
                                [](const TPathNode* N) { return N->FState != 2; }),
                 OpenList.end());
}

void TPathFinder::BuildPath() {
  PathList.clear();
  for (TPathNode* N = Goal; N; N = N->Parent) {
    PathList.push_back(N);
    if (N == Start) break;
  }
}

bool TPathFinder::Search(TPathNode* AStart, TPathNode* AGoal, std::vector<TPathNode*>& Path,
                         bool ResetCosts, bool FullSearch) {
  StartTimer(SearchTimer);
  Start = AStart;
  Goal = AGoal;
  OpenList.clear();
  ClosedList.clear();
  Path.clear();
  PathList.clear();
  FHeap.clear();
  FUnchoosable = 0;
  FSeq = 0;
  // Every node back to its unevaluated state: only the nodes the last search changed are not.
  if (ResetCosts)
    for (auto& N : *this) N->Reset(true);
  for (TPathNode* N : FTouched) {
    N->Reset(false);
    N->FState = 0;
  }
  FTouched.clear();
  if (!Start || !Goal) return false;

  bool Reached = false;
  // First expansion.
  Touch(Start);
  for (int32_t I = 0; I < Start->FHighSlot && !Reached; ++I) {
    TPathNode* N = Start->Neighbours[I];
    if (!N) continue;
    const int32_t C = N->GetNodeCost(Start);
    // A node linked to itself must not become its own parent.
    if (C >= MaxCost || N == Start) continue;
    Touch(N);
    N->Parent = Start;
    if (!FullSearch && N == Goal) {
      BuildPath();
      Reached = true;
      break;
    }
    // Not evaluated yet: a goal met further on in this loop leaves them as they are.
    FFirstRing.push_back(N);
  }
  Start->FState = 3;
  ClosedList.push_back(Start);
  for (TPathNode* N : FFirstRing) {
    if (Reached) {
      // Left open, unevaluated.
      N->FState = 2;
      OpenList.push_back(N);
      continue;
    }
    // The first choice evaluates the whole open list, in its order.
    N->Evaluate();
    Open(N);
  }
  FFirstRing.clear();

  while (!Reached) {
    TPathNode* Best = nullptr;
    while (!FHeap.empty()) {
      std::pop_heap(FHeap.begin(), FHeap.end(), THeapLess());
      THeapEntry E = FHeap.back();
      FHeap.pop_back();
      if (E.Node->FState == 2 && E.Node->F == E.F) {
        Best = E.Node;
        break;
      }
    }
    if (!Best) {
      if (FUnchoosable > 0) {
        Log({"TPathFinder.Search",
                "OpenList has candidates, but all nodes have an impossible cost: Unable to find "
                "next node"},
               sevCritical);
        Path.clear();
        PathList.clear();
        KeepOpenNodes();
        return false;
      }
      break;  // the open list ran dry
    }
    Best->FState = 3;
    ClosedList.push_back(Best);
    if (Best == Goal) {
      BuildPath();
      Reached = true;
    }
    for (int32_t J = 0; J < Best->FHighSlot; ++J) {
      TPathNode* R = Best->Neighbours[J];
      if (!R) continue;
      const int32_t C = R->GetNodeCost(Best);
      if (C >= MaxCost || R->FState == 3) continue;
      const int32_t NewG = SatAdd(Best->G, C);
      if (R->FState != 2) {
        Touch(R);
        R->Parent = Best;
        R->G = NewG;
        R->H = R->GetHeuristic();
        R->F = SatAdd(R->G, R->H);
        if (R->F < MaxCost) Open(R);
      } else if (NewG < R->G) {
        const bool WasChoosable = R->F < MaxCost;
        R->Parent = Best;
        R->G = NewG;
        R->H = R->GetHeuristic();
        R->F = SatAdd(R->G, R->H);
        if (R->F < MaxCost) {
          if (!WasChoosable) --FUnchoosable;
          FHeap.push_back({R->F, R->FOpenSeq, R});
          std::push_heap(FHeap.begin(), FHeap.end(), THeapLess());
        }
      }
    }
  }

  if (!Reached) {
    PathList.clear();
    for (TPathNode* N = GetNearestNode(); N; N = N->Parent) PathList.push_back(N);
  }
  Path.assign(PathList.rbegin(), PathList.rend());
  KeepOpenNodes();
  LastSearchTime = static_cast<int32_t>(StopTimer(SearchTimer, "", false));
  return Reached;
}

TPathNode* TPathFinder::GetNearestNode() const {
  // Only the nodes this search touched can hold an H below the largest integer.
  TPathNode* Best = nullptr;
  for (TPathNode* N : FTouched) {
    if (N->H == INT32_MAX) continue;
    if (!Best || N->H < Best->H || (N->H == Best->H && N->UID < Best->UID)) Best = N;
  }
  return Best ? Best : Start;
}
