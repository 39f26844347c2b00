#include "database/UPathFinder.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

#include "core/UProfiler.h"
#include "platform/USystem.h"

namespace {

// Sums of costs saturate instead of overflowing.
int32_t SatAdd(int32_t A, int32_t B) {
  // Two costs of the usual size, neither negative: the sum fits.
  if (static_cast<uint32_t>(A | B) < (1u << 30)) return A + B;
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

// ---- Node storage ----------------------------------------------------------------------------

namespace {

// Slabs of one huge page each, aligned to their size (so a node's slab is found from its
// address), holding node slots of a whole number of cache lines. A slab is given back when its
// last node goes, except one kept aside for the next slab wanted: a game loaded anew frees its
// factions' path finders and builds them again, and a slab taken from the system anew has
// every page of it faulted in again while the first search builds its nodes.
constexpr size_t SlabSize = size_t(2) << 20;
constexpr size_t SlotSize = (sizeof(TPathNode) + 63) / 64 * 64;
constexpr size_t SlotsPerSlab = SlabSize / SlotSize;

struct TSlab {
  char* Base = nullptr;
  size_t Bumped = 0;     // slots handed out from the start at least once
  size_t Live = 0;
  void* Free = nullptr;  // slots given back, each holding the next one's address
  bool HasRoom() const { return Free || Bumped < SlotsPerSlab; }
};

struct TNodePool {
  std::mutex Lock;
  std::vector<TSlab> Slabs;  // by base address
  size_t Current = 0;        // the slab tried first
  char* Spare = nullptr;     // an emptied slab kept for the next one wanted
};

// Never destroyed: nodes may still be freed while the program's statics go.
TNodePool& NodePool() {
  static TNodePool* P = new TNodePool;
  return *P;
}

void PoisonSlot(void* P) {
#if defined(__SANITIZE_ADDRESS__)
  ASAN_POISON_MEMORY_REGION(P, SlotSize);
#else
  (void)P;
#endif
}

void UnpoisonSlot(void* P) {
#if defined(__SANITIZE_ADDRESS__)
  ASAN_UNPOISON_MEMORY_REGION(P, SlotSize);
#else
  (void)P;
#endif
}

}  // namespace

void* TPathNode::operator new(size_t Size) {
  // A descendant of another size takes the usual way.
  if (Size > SlotSize) return ::operator new(Size);
  TNodePool& Pool = NodePool();
  std::lock_guard<std::mutex> Guard(Pool.Lock);
  if (Pool.Current >= Pool.Slabs.size() || !Pool.Slabs[Pool.Current].HasRoom()) {
    Pool.Current = Pool.Slabs.size();
    for (size_t I = 0; I < Pool.Slabs.size(); ++I)
      if (Pool.Slabs[I].HasRoom()) {
        Pool.Current = I;
        break;
      }
    if (Pool.Current == Pool.Slabs.size()) {
      void* Mem = Pool.Spare;
      Pool.Spare = nullptr;
      if (!Mem) {
        Mem = std::aligned_alloc(SlabSize, SlabSize);
        if (!Mem) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
        (void)::madvise(Mem, SlabSize, MADV_HUGEPAGE);
#endif
      }
#if defined(__SANITIZE_ADDRESS__)
      ASAN_POISON_MEMORY_REGION(Mem, SlabSize);
#endif
      TSlab New;
      New.Base = static_cast<char*>(Mem);
      auto At = std::lower_bound(Pool.Slabs.begin(), Pool.Slabs.end(), New.Base,
                                 [](const TSlab& S, const char* B) { return S.Base < B; });
      Pool.Current = static_cast<size_t>(At - Pool.Slabs.begin());
      Pool.Slabs.insert(At, New);
    }
  }
  TSlab& S = Pool.Slabs[Pool.Current];
  void* P;
  if (S.Free) {
    P = S.Free;
    UnpoisonSlot(P);
    S.Free = *static_cast<void**>(P);
  } else {
    P = S.Base + S.Bumped++ * SlotSize;
    UnpoisonSlot(P);
  }
  ++S.Live;
  return P;
}

void TPathNode::operator delete(void* P, size_t Size) noexcept {
  if (!P) return;
  if (Size > SlotSize) {
    ::operator delete(P);
    return;
  }
  TNodePool& Pool = NodePool();
  std::lock_guard<std::mutex> Guard(Pool.Lock);
  char* Base = reinterpret_cast<char*>(reinterpret_cast<uintptr_t>(P) & ~(SlabSize - 1));
  auto At = std::lower_bound(Pool.Slabs.begin(), Pool.Slabs.end(), Base,
                             [](const TSlab& S, const char* B) { return S.Base < B; });
  TSlab& S = *At;
  if (--S.Live == 0) {
    if (!Pool.Spare) {
      Pool.Spare = S.Base;
#if defined(__SANITIZE_ADDRESS__)
      ASAN_POISON_MEMORY_REGION(S.Base, SlabSize);
#endif
    } else {
#if defined(__SANITIZE_ADDRESS__)
      ASAN_UNPOISON_MEMORY_REGION(S.Base, SlabSize);
#endif
      std::free(S.Base);
    }
    const size_t Index = static_cast<size_t>(At - Pool.Slabs.begin());
    Pool.Slabs.erase(At);
    if (Pool.Current > Index) --Pool.Current;
    else if (Pool.Current == Index) Pool.Current = Pool.Slabs.size();
    return;
  }
  *static_cast<void**>(P) = S.Free;
  S.Free = P;
  PoisonSlot(P);
}

// ---- TPathNode -------------------------------------------------------------------------------

TPathNode::TPathNode(TPathFinder* AOwner) : Owner(AOwner) {
  UID = -1;
  for (TPathNode*& N : Neighbours) N = nullptr;
  for (int32_t& C : FStepCosts) C = INT32_MIN;
  if (Owner) FCostEpoch = Owner->FCostEpoch;
}

TPathNode::TFields TPathNode::Current() const {
  if (!Owner || FOwnMark == Owner->FBase) return {FF, FG, FH, FParent};
  // Otherwise the last search's record when it reached the node; unevaluated when not.
  const TPathFinder& O = *Owner;
  const size_t I = static_cast<size_t>(FIndex);
  if (FIndex >= 0 && I < O.FNodes.size() && O.FNodes[I] == this && O.InLastSearch(I)) {
    const TPathFinder::TNodeState& S = O.FState[I];
    return {S.F, O.FStep[I].G, S.H, S.Par >= 0 ? O.FNodes[static_cast<size_t>(S.Par)] : nullptr};
  }
  return {INT32_MAX, 0, INT32_MAX, nullptr};
}

int32_t TPathNode::F() const { return Current().F; }
int32_t TPathNode::G() const { return Current().G; }
int32_t TPathNode::H() const { return Current().H; }
TPathNode* TPathNode::Parent() const { return Current().Parent; }

void TPathNode::OwnFields() {
  const TFields C = Current();
  FF = C.F;
  FG = C.G;
  FH = C.H;
  FParent = C.Parent;
  if (!Owner) return;
  FOwnMark = Owner->FBase;
  // A continued search would show its records again instead.
  Owner->FResumable = false;
}

void TPathNode::LinksChanged() {
  if (!Owner) return;
  // The costs the searches left in the copy go to the slots they belong to first.
  Owner->FlushCosts();
  Owner->FEdgesStale = true;
}

void TPathNode::SyncCostEpoch() {
  if (!Owner || FCostEpoch == Owner->FCostEpoch) return;
  FCostEpoch = Owner->FCostEpoch;
  for (int32_t& C : FStepCosts) C = INT32_MIN;
}

int32_t TPathNode::CachedCost(int32_t S, TPathNode* From) {
  if (Owner) Owner->FlushCosts();
  SyncCostEpoch();
  if (FStepCosts[S] != INT32_MIN) return FStepCosts[S];
  if (!Owner || !Owner->OnGetCost) return 1;
  FStepCosts[S] = Owner->OnGetCost(From, this);
  Owner->NoteCost(From, this, S);
  return FStepCosts[S];
}

void TPathNode::Reset(bool ClearCosts) {
  OwnFields();
  FF = INT32_MAX;
  FH = INT32_MAX;
  FG = 0;
  FParent = nullptr;
  if (ClearCosts) {
    LinksChanged();
    for (int32_t& C : FStepCosts) C = INT32_MIN;
  }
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
  LinksChanged();
  SyncCostEpoch();
  Neighbours[Free] = N;
  FStepCosts[Free] = INT32_MIN;  // a new neighbour in the slot: its cost is not known yet
  FHighSlot = std::max(FHighSlot, Free + 1);
  return true;
}

void TPathNode::ClearNeighbours() {
  LinksChanged();
  for (int32_t S = 0; S < PathMaxNeighbours; ++S) {
    Neighbours[S] = nullptr;
    FStepCosts[S] = INT32_MIN;
  }
  FHighSlot = 0;
}

void TPathNode::RemoveNeighbour(int32_t Slot) {
  if (Slot < 0 || Slot >= PathMaxNeighbours) return;
  LinksChanged();
  Neighbours[Slot] = nullptr;
  FStepCosts[Slot] = INT32_MIN;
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
  return CachedCost(S, From);
}

int32_t TPathNode::GetPathCost() {
  // Iterative: a long chain of parents must not exhaust the stack.
  int32_t Sum = 0;
  TPathNode* N = this;
  for (TPathNode* P = N->Parent(); P; N = P, P = N->Parent()) Sum = SatAdd(Sum, N->GetNodeCost(P));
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
  OwnFields();
  FG = GetPathCost();
  FH = GetHeuristic();
  FF = SatAdd(FG, FH);
}

int32_t TPathNode::GetF() {
  if (F() == INT32_MAX) Evaluate();
  return F();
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
  FEdgesStale = true;
  const int32_t Index = TObjectList<TPathNode>::Add(std::move(Node));
  // Appending in UID order keeps the list sorted: the sort is needed only otherwise.
  if (Index > 0 && Get(Index - 1)->UID > U)
    Sort([](const TPathNode* A, const TPathNode* B) {
      return A->UID < B->UID ? -1 : (A->UID > B->UID ? 1 : 0);
    });
  return Index;
}

TPathNode* TPathFinder::FindNode(int32_t NodeUID) const {
  // The list is in UID order, no UID but -1 twice: where the UIDs run 0, 1, 2... as a map's
  // regions do, a node stands at its UID, and setting up the links finds each at once.
  if (NodeUID >= 0 && NodeUID < Count()) {
    TPathNode* N = FItems[static_cast<size_t>(NodeUID)].get();
    if (N->UID == NodeUID) return N;
  }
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

// The choosable open nodes. Step costs are small integers: while a search runs, the F of the
// open nodes lies between the least F waiting and that plus the largest step, so one bucket
// per F of that span, reused round a ring, holds them, each bucket in entry order. An F
// outside the span (an estimate that let F drop, a step larger than any seen before this
// search) waits in a heap; the next node is the least of both.
constexpr int32_t MaxRingWidth = 1 << 12;

void TPathFinder::QueueClear() {
  FHeap.clear();
  // The buckets still holding entries lie from the cursor on.
  for (int64_t F = FCursor; FRingCount > 0 && F - FCursor <= FRingMask; ++F) {
    const size_t B = static_cast<size_t>(F & FRingMask);
    FRingCount -= static_cast<int64_t>(FRing[B].size()) - FRingHead[B];
    FRing[B].clear();
    FRingHead[B] = 0;
  }
  FRingCount = 0;
  FCursor = 0;
  if (FRing.empty() || (FMaxStep > FRingMask && FRingMask + 1 < MaxRingWidth)) {
    int64_t Width = std::max<int64_t>(8, FRingMask + 1);
    while (Width <= FMaxStep && Width < MaxRingWidth) Width *= 2;
    FRing.resize(static_cast<size_t>(Width));
    FRingHead.assign(static_cast<size_t>(Width), 0);
    FRingMask = Width - 1;
  }
}

[[gnu::always_inline]] inline void TPathFinder::QueuePush(int32_t F, int32_t G, uint32_t Seq,
                                                        int32_t Index) {
  if (FRingCount > 0 && F >= FCursor && F - FCursor <= FRingMask) {
    std::vector<TRingEntry>& B = FRing[static_cast<size_t>(F & FRingMask)];
    // New nodes come in entry order; only a node whose F dropped may belong further forward.
    if (B.empty() || B.back().Seq < Seq) {
      B.push_back({Seq, Index, G});
      ++FRingCount;
      return;
    }
  }
  QueuePushSlow(F, G, Seq, Index);
}

void TPathFinder::QueuePushSlow(int32_t F, int32_t G, uint32_t Seq, int32_t Index) {
  // An empty ring starts at this F.
  if (FRingCount == 0 && F >= 0) FCursor = F;
  if (F < FCursor || F - FCursor > FRingMask) {
    FHeap.push_back({F, Seq, Index});
    std::push_heap(FHeap.begin(), FHeap.end(), THeapLess());
    return;
  }
  const size_t BI = static_cast<size_t>(F & FRingMask);
  std::vector<TRingEntry>& B = FRing[BI];
  const TRingEntry E{Seq, Index, G};
  if (B.empty() || B.back().Seq < Seq) {
    B.push_back(E);
  } else {
    B.insert(std::upper_bound(B.begin() + FRingHead[BI], B.end(), E,
                              [](const TRingEntry& X, const TRingEntry& Y) { return X.Seq < Y.Seq; }),
             E);
  }
  ++FRingCount;
}

int32_t TPathFinder::QueuePop() {
  const uint32_t OpenMark = FBase + 2;
  // The first live entry of the ring: its node still open with the G it was put in with.
  const TRingEntry* Front = nullptr;
  while (FRingCount > 0) {
    const size_t BI = static_cast<size_t>(FCursor & FRingMask);
    std::vector<TRingEntry>& B = FRing[BI];
    int32_t& Head = FRingHead[BI];
    while (Head < static_cast<int32_t>(B.size())) {
      const TRingEntry& E = B[static_cast<size_t>(Head)];
      if (RingLive(E, OpenMark)) {
        Front = &E;
        break;
      }
      ++Head;
      --FRingCount;
    }
    if (Front) break;
    B.clear();
    Head = 0;
    ++FCursor;
  }
  auto Waiting = [this, OpenMark](const THeapEntry& E) {
    const size_t I = static_cast<size_t>(E.Index);
    return FStep[I].Mark == OpenMark && FState[I].F == E.F;
  };
  while (!FHeap.empty() && !Waiting(FHeap.front())) {
    std::pop_heap(FHeap.begin(), FHeap.end(), THeapLess());
    FHeap.pop_back();
  }
  if (!FHeap.empty() &&
      (!Front || THeapLess()(THeapEntry{static_cast<int32_t>(FCursor), Front->Seq, Front->Index}, FHeap.front()))) {
    const int32_t I = FHeap.front().Index;
    std::pop_heap(FHeap.begin(), FHeap.end(), THeapLess());
    FHeap.pop_back();
    return I;
  }
  if (!Front) return -1;
  const int32_t I = Front->Index;
  RingTakeFront(static_cast<size_t>(FCursor & FRingMask));
  return I;
}

void TPathFinder::BuildEdges() {
  FlushCosts();
  FEdgesStale = false;
  const size_t N = static_cast<size_t>(Count());
  FNodes.resize(N);
  for (int32_t I = 0; I < Count(); ++I) {
    FNodes[static_cast<size_t>(I)] = Get(I);
    Get(I)->FIndex = I;
  }
  FFirst.assign(N + 1, TFirst{0, FCostEpoch});
  FEdges.clear();
  FEdgeBack.clear();
  for (int32_t I = 0; I < Count(); ++I) {
    TPathNode* Node = Get(I);
    FFirst[static_cast<size_t>(I)].Edge = static_cast<int32_t>(FEdges.size());
    for (int32_t S = 0; S < Node->FHighSlot; ++S) {
      TPathNode* To = Node->Neighbours[S];
      if (!To) continue;
      // A link to itself keeps no cost in the copy: the node's own method reports it at
      // every step. The costs the nodes know in this generation come with the links.
      const int32_t Back = To == Node ? -2 : To->SlotOf(Node);
      const bool Known = Back >= 0 && To->FCostEpoch == FCostEpoch;
      FEdges.push_back({To->FIndex, Known ? To->FStepCosts[Back] : INT32_MIN});
      FEdgeBack.push_back(Back);
    }
  }
  FFirst[N].Edge = static_cast<int32_t>(FEdges.size());
  FInFirst.clear();  // made when a goal's costs are first forgotten or a pocket looked for
  FStep.assign(N, TStepState{0, 0});
  FState.assign(N, TNodeState{INT32_MAX, INT32_MAX, -1, 0});
}

int32_t TPathFinder::EdgeCost(int32_t EdgeIndex, int32_t FromIndex) {
  TEdge& E = FEdges[static_cast<size_t>(EdgeIndex)];
  const int32_t Back = FEdgeBack[static_cast<size_t>(EdgeIndex)];
  TPathNode* To = FNodes[static_cast<size_t>(E.ToIndex)];
  TPathNode* From = FNodes[static_cast<size_t>(FromIndex)];
  int32_t C;
  if (Back < 0) {
    // A step with no way back and a link to itself ask the node every time.
    C = To->GetNodeCost(From);
  } else if (!OnGetCost) {
    C = 1;  // nothing cached: a method set later must be asked
  } else {
    // The copy holds every cost the node knows in this generation: this one is new. It
    // reaches the node's slot when the node's costs are next read or its links change.
    C = OnGetCost(From, To);
    E.Cost = C;
    if (FNewCosts.empty() || FNewCosts.back() != FromIndex) FNewCosts.push_back(FromIndex);
  }
  if (C < MaxCost && C > FMaxStep) FMaxStep = C;
  return C;
}

void TPathFinder::FlushCosts() {
  // Every cost the copy of a node's links knows in this generation is one the node entered
  // knows or must learn.
  for (const int32_t From : FNewCosts) {
    const size_t FI = static_cast<size_t>(From);
    if (FFirst[FI].Epoch != FCostEpoch) continue;
    for (int32_t EI = FFirst[FI].Edge; EI < FFirst[FI + 1].Edge; ++EI) {
      const TEdge& E = FEdges[static_cast<size_t>(EI)];
      const int32_t Back = FEdgeBack[static_cast<size_t>(EI)];
      if (E.Cost == INT32_MIN || Back < 0) continue;
      TPathNode* To = FNodes[static_cast<size_t>(E.ToIndex)];
      if (To->Neighbours[Back] != FNodes[FI]) continue;
      To->SyncCostEpoch();
      To->FStepCosts[Back] = E.Cost;
    }
  }
  FNewCosts.clear();
}

void TPathFinder::NoteCost(TPathNode* From, TPathNode* To, int32_t Slot) {
  // A cost asked outside a search may be another method's: a hold keeps no more, and no
  // search is continued on it.
  if (!FSearching) {
    FHeldCosts = false;
    FResumable = false;
  }
  // A cost a node method asked for outside the copy: the copy learns it too, unless it is
  // to be made again anyway.
  if (FEdgesStale || From->FIndex < 0 || static_cast<size_t>(From->FIndex) >= FNodes.size() ||
      FNodes[static_cast<size_t>(From->FIndex)] != From || To->FIndex < 0)
    return;
  const size_t FI = static_cast<size_t>(From->FIndex);
  SyncEdgeCosts(FI);
  for (int32_t E = FFirst[FI].Edge; E < FFirst[FI + 1].Edge; ++E)
    if (FEdges[static_cast<size_t>(E)].ToIndex == To->FIndex &&
        FEdgeBack[static_cast<size_t>(E)] == Slot)
      FEdges[static_cast<size_t>(E)].Cost = To->FStepCosts[Slot];
}

bool TPathFinder::SyncEdgeCosts(size_t From) {
  if (FFirst[From].Epoch == FCostEpoch) return false;
  FFirst[From].Epoch = FCostEpoch;
  for (int32_t E = FFirst[From].Edge; E < FFirst[From + 1].Edge; ++E)
    FEdges[static_cast<size_t>(E)].Cost = INT32_MIN;
  return true;
}

const std::vector<TPathNode*>& TPathFinder::OpenList() const {
  if (FListsMade & 1) return FOpenList;
  // The nodes still open, in order of entry (those met in a first expansion that reached
  // the goal entered unevaluated, in the order they were met).
  std::vector<int32_t> Open;
  for (int32_t I : FTouched)
    if (FStep[static_cast<size_t>(I)].Mark == FBase + 2) Open.push_back(I);
  std::stable_sort(Open.begin(), Open.end(), [this](int32_t A, int32_t B) {
    return FState[static_cast<size_t>(A)].Seq < FState[static_cast<size_t>(B)].Seq;
  });
  return NodesOf(1, Open, FOpenList);
}

const std::vector<TPathNode*>& TPathFinder::ClosedList() const {
  return NodesOf(2, FClosed, FClosedList);
}

const std::vector<TPathNode*>& TPathFinder::PathList() const { return NodesOf(4, FPath, FPathList); }

// The nodes at the positions, made into List on the first read after a search (Bit of
// FListsMade).
const std::vector<TPathNode*>& TPathFinder::NodesOf(uint8_t Bit, const std::vector<int32_t>& Positions,
                                                    std::vector<TPathNode*>& List) const {
  if (!(FListsMade & Bit)) {
    FListsMade |= Bit;
    List.clear();
    for (int32_t I : Positions) List.push_back(FNodes[static_cast<size_t>(I)]);
  }
  return List;
}

bool TPathFinder::Search(TPathNode* AStart, TPathNode* AGoal, std::vector<TPathNode*>& Path,
                         bool ResetCosts, bool FullSearch) {
  // The start's and the goal's nodes lie far apart in memory: their loads go out first and
  // overlap the counter reading.
  if (AStart) __builtin_prefetch(&AStart->FIndex);
  if (AGoal) __builtin_prefetch(&AGoal->FIndex);
  FSearchStart = Plat::FastCounter();
  // A continued search keeps the records and costs of the one it continues.
  const bool Continue = CanContinue(AStart, AGoal, ResetCosts, FullSearch);
  FContinued = Continue;
  FPaused = false;
  FRefused = false;
  Start = AStart;
  Goal = AGoal;
  Path.clear();
  FPath.clear();
  FListsMade = 0;
  if (!Continue) {
    FResumable = false;
    FTouched.clear();
    FClosed.clear();
    // A new search mark: the records of earlier searches and the fields node methods set no
    // longer count, so every node reads as unevaluated unless this search reaches it.
    FBase += 4;
    if (FBase == 0) {
      for (TStepState& S : FStep) S.Mark = 0;
      for (const auto& N : *this) N->FOwnMark = 0;
      FBase = 4;
    }
    // Fresh costs: every cached cost becomes stale at once, and is cleared where it is next
    // asked for.
    if (ResetCosts && !KeepHeldCosts(AGoal)) {
      ++FCostEpoch;
      FNewCosts.clear();  // of the generation that ends
    }
  }
  if (FHolds > 0) {
    FHeldCosts = ResetCosts && CostKey != -1 && (!AGoal || AGoal->UID != -1);
    FHeldKey = CostKey;
    FHeldGoal = AGoal ? AGoal->UID : -1;
  }
  if (!Start || !Goal) return false;
  auto Listed = [this](const TPathNode* N) {
    return N->FIndex >= 0 && N->FIndex < Count() && Get(N->FIndex) == N;
  };
  if (!Continue && (FEdgesStale || FFirst.size() != static_cast<size_t>(Count()) + 1 ||
                    !Listed(Start) || !Listed(Goal)))
    BuildEdges();
  if (!Listed(Start) || !Listed(Goal)) {
    Log({"TPathFinder.Search", "The start or the goal is not a node of this path finder"},
           sevError);
    return false;
  }
  // Without an estimate the nodes close in the same order whatever the goal: a search that
  // asks fresh costs under a key may be continued toward another goal.
  const bool Keep = Continuable(ResetCosts, FullSearch);
  const int32_t GoalIndex = Goal->FIndex;
  bool Stuck = false;
  // Without an estimate no open node is ever impossible, so a search paused and refused
  // skips no report of the whole one.
  const int32_t Budget =
      FPocketTests > 0 && !FullSearch && Start != Goal && !(UseHeuristic && HeuristicWeight != 0) ? PocketAfter : -1;
  // The costs the search learns are the key's, even those a node method asks for.
  struct TSearching {
    bool& Flag;
    explicit TSearching(bool& F) : Flag(F) { Flag = true; }
    ~TSearching() { Flag = false; }
  };
  bool Reached;
  {
    const TSearching Running(FSearching);
    if (!Continue) {
      Reached = RunSearch(FullSearch, Keep, Stuck, Budget);
    } else {
      // A neighbour of the start, met already or further on in the first expansion; closed
      // already (the start is closed without being chosen), or further on.
      const TStepState& G = FStep[static_cast<size_t>(GoalIndex)];
      Reached = std::find(FDirect.begin(), FDirect.end(), GoalIndex) != FDirect.end() ||
                (FFirstNext >= 0 && FirstSteps(false, true)) ||
                (G.Mark == FBase + 3 && GoalIndex != Start->FIndex) || ExpandUntil<true>(GoalIndex, Stuck, Budget);
    }
    if (!Reached && FPaused) {
      FPaused = false;
      FRefused = GoalInPocket();
      if (!FRefused)
        Reached = Keep ? ExpandUntil<true>(GoalIndex, Stuck, -1) : ExpandUntil<false>(GoalIndex, Stuck, -1);
    }
  }
  if (Keep) {
    FResumable = true;
    FResumeStart = Start->FIndex;
    FResumeKey = CostKey;
    FResumeMax = MaxCost;
  }
  if (Stuck) {
    Log({"TPathFinder.Search",
            "OpenList has candidates, but all nodes have an impossible cost: Unable to find "
            "next node"},
           sevCritical);
    return false;
  }
  if (Reached && Keep && std::find(FDirect.begin(), FDirect.end(), GoalIndex) != FDirect.end()) {
    // A neighbour of the start is reached in one step, whatever its parent became later.
    FPath.push_back(GoalIndex);
    FPath.push_back(Start->FIndex);
  } else if (Reached) {
    for (int32_t I = Goal->FIndex; I >= 0; I = FState[static_cast<size_t>(I)].Par) {
      FPath.push_back(I);
      if (I == Start->FIndex) break;
    }
  } else {
    const TPathNode* Near = GetNearestNode();
    for (int32_t I = Near->FIndex; I >= 0; I = FState[static_cast<size_t>(I)].Par)
      FPath.push_back(I);
  }
  Path.reserve(FPath.size());
  for (auto It = FPath.rbegin(); It != FPath.rend(); ++It)
    Path.push_back(FNodes[static_cast<size_t>(*It)]);
  FTimedStop = Plat::FastCounter();
  FTimedStart = FSearchStart;
  FTimed = true;
  return Reached;
}

int32_t TPathFinder::LastSearchTime() const {
  return FTimed ? static_cast<int32_t>(ElapsedMicroseconds(FTimedStart, FTimedStop)) : 0;
}

// The search on flat arrays by list position: the nodes themselves are large and far apart
// in memory.
bool TPathFinder::RunSearch(bool FullSearch, bool Keep, bool& Stuck, int32_t Budget) {
  QueueClear();
  FUnchoosable = 0;
  FSeq = 0;
  FDirect.clear();
  FFirstRing.clear();
  // First expansion: the start's neighbours in slot order.
  const size_t SI = static_cast<size_t>(Start->FIndex);
  TStepState& S = FStep[SI];
  if ((S.Mark & ~3u) != FBase) {
    S = {FBase + 1, 0};
    FState[SI] = {INT32_MAX, INT32_MAX, -1, 0};
    FTouched.push_back(static_cast<int32_t>(SI));
  }
  if (SyncEdgeCosts(SI))
    for (int32_t E = FFirst[SI].Edge; E < FFirst[SI + 1].Edge; ++E)
      __builtin_prefetch(FNodes[static_cast<size_t>(FEdges[static_cast<size_t>(E)].ToIndex)]);
  FFirstNext = FFirst[SI].Edge;
  FFirstStop = -1;
  if (FirstSteps(FullSearch, Keep)) return true;
  return Keep ? ExpandUntil<true>(Goal->FIndex, Stuck, Budget) : ExpandUntil<false>(Goal->FIndex, Stuck, Budget);
}

bool TPathFinder::FirstSteps(bool FullSearch, bool Keep) {
  const uint32_t Base = FBase;
  const uint32_t Touched = Base + 1, OpenMark = Base + 2, ClosedMark = Base + 3;
  const bool Heuristic = UseHeuristic && HeuristicWeight != 0 && Goal;
  TStepState* Step = FStep.data();
  TNodeState* State = FState.data();
  const size_t SI = static_cast<size_t>(Start->FIndex);
  auto Cost = [this](int32_t E, int32_t From) {
    const int32_t C = FEdges[static_cast<size_t>(E)].Cost;
    return C != INT32_MIN ? C : EdgeCost(E, From);
  };
  // A first expansion stopped at a goal goes on after it: the goal waits with the others.
  if (FFirstStop >= 0) FFirstRing.push_back(FFirstStop);
  FFirstStop = -1;
  bool Reached = false;
  const int32_t Last = FFirst[SI + 1].Edge;
  for (int32_t E = FFirstNext; E < Last; ++E) {
    const int32_t C = Cost(E, static_cast<int32_t>(SI));
    const size_t R = static_cast<size_t>(FEdges[static_cast<size_t>(E)].ToIndex);
    // A node linked to itself must not become its own parent.
    if (C >= MaxCost || R == SI) continue;
    if ((Step[R].Mark & ~3u) != Base) {
      Step[R] = {Touched, 0};
      State[R] = {INT32_MAX, INT32_MAX, -1, 0};
      FTouched.push_back(static_cast<int32_t>(R));
    }
    State[R].Par = static_cast<int32_t>(SI);
    if (Keep) FDirect.push_back(static_cast<int32_t>(R));
    if (!FullSearch && FNodes[R] == Goal) {
      Reached = true;
      FFirstNext = E + 1;
      FFirstStop = E;
      break;
    }
    // Not evaluated yet: a goal met further on in this loop leaves them as they are.
    FFirstRing.push_back(E);
  }
  if (Step[SI].Mark != ClosedMark) {
    Step[SI].Mark = ClosedMark;
    FClosed.push_back(static_cast<int32_t>(SI));
  }
  for (int32_t E : FFirstRing) {
    const size_t R = static_cast<size_t>(FEdges[static_cast<size_t>(E)].ToIndex);
    Step[R].Mark = OpenMark;
    if (Reached) continue;  // left open, unevaluated
    // The first choice evaluates the whole open list, in its order: the cost of the path
    // back to the start, asked of the node again.
    TNodeState& RS = State[R];
    Step[R].G = Cost(E, static_cast<int32_t>(SI));
    RS.H = Heuristic ? FNodes[R]->GetHeuristic() : 0;
    RS.F = SatAdd(Step[R].G, RS.H);
    RS.Seq = static_cast<uint32_t>(FSeq++);
    if (RS.F < MaxCost)
      QueuePush(RS.F, Step[R].G, RS.Seq, static_cast<int32_t>(R));
    else
      ++FUnchoosable;
  }
  if (Reached) return true;
  FFirstRing.clear();
  FFirstNext = -1;  // done
  return false;
}

template <bool Keep>
bool TPathFinder::ExpandUntil(int32_t GoalIndex, bool& Stuck, int32_t Budget) {
  bool Reached = false;
  const uint32_t Base = FBase;
  const uint32_t Touched = Base + 1, OpenMark = Base + 2, ClosedMark = Base + 3;
  const bool Heuristic = UseHeuristic && HeuristicWeight != 0 && Goal;
  TStepState* Step = FStep.data();
  TNodeState* State = FState.data();
  const int32_t Max = MaxCost;
  TEdge* Edges = FEdges.data();
  TFirst* First = FFirst.data();
  const int32_t* EdgeBack = FEdgeBack.data();
  const uint32_t CostEpoch = FCostEpoch;
  const bool HasMethod = static_cast<bool>(OnGetCost);
  // A node reached from Parent at NewG: its G, parent, H and F (answered).
  auto Reach = [&](TStepState& RStep, TNodeState& RS, size_t R, int32_t NewG, int32_t Parent) {
    const int32_t H = Heuristic ? FNodes[R]->GetHeuristic() : 0;
    RStep.G = NewG;
    RS.Par = Parent;
    RS.H = H;
    RS.F = SatAdd(NewG, H);
    return RS.F;
  };
  while (!Reached) {
    if (Budget >= 0 && Budget-- == 0) {
      FPaused = true;
      break;
    }
    // The next node: most often the first entry of the ring's first bucket.
    int32_t B = -1;
    if (FHeap.empty() && FRingCount > 0) {
      const size_t BI = static_cast<size_t>(FCursor & FRingMask);
      const std::vector<TRingEntry>& Bucket = FRing[BI];
      const int32_t Head = FRingHead[BI];
      if (Head < static_cast<int32_t>(Bucket.size()) && RingLive(Bucket[static_cast<size_t>(Head)], OpenMark)) {
        B = Bucket[static_cast<size_t>(Head)].Index;
        RingTakeFront(BI);
      }
    }
    if (B < 0) B = QueuePop();
    if (B < 0) {
      Stuck = FUnchoosable > 0;
      break;  // all open nodes impossible, or the open list ran dry
    }
    const size_t BI = static_cast<size_t>(B);
    Step[BI].Mark = ClosedMark;
    FClosed.push_back(B);
    if (B == GoalIndex) Reached = true;
    const int32_t BestG = Step[BI].G;
    const int32_t EFirst = First[BI].Edge, ELast = First[BI + 1].Edge;
    // Links whose costs belong to an earlier generation: every one is asked for again. The
    // cost method reads the nodes it is given, which lie far apart: fetching them all at once
    // lets their loads overlap.
    const bool Fresh = First[BI].Epoch != CostEpoch;
    TPathNode* const BNode = FNodes[BI];
    if (Fresh) {
      First[BI].Epoch = CostEpoch;
      for (int32_t E = EFirst; E < ELast; ++E)
        __builtin_prefetch(FNodes[static_cast<size_t>(Edges[E].ToIndex)]);
    }
    bool Learnt = false;
    for (int32_t E = EFirst; E < ELast; ++E) {
      int32_t C = Edges[E].Cost;
      if (Fresh || C == INT32_MIN) {
        const int32_t Back = EdgeBack[E];
        if (Back >= 0 && HasMethod) {
          // The usual case, as EdgeCost does it: the copy keeps the cost, the node learns it
          // at the next hand-over.
          C = OnGetCost(BNode, FNodes[static_cast<size_t>(Edges[E].ToIndex)]);
          Edges[E].Cost = C;
          Learnt = true;
          if (C < Max && C > FMaxStep) FMaxStep = C;
        } else {
          Edges[E].Cost = INT32_MIN;
          C = EdgeCost(E, B);
        }
      }
      const int32_t RI = Edges[E].ToIndex;
      const size_t R = static_cast<size_t>(RI);
      TStepState& RStep = Step[R];
      const uint32_t RMark = RStep.Mark;
      if (C >= Max || RMark == ClosedMark) continue;
      const int32_t NewG = SatAdd(BestG, C);
      if (RMark != OpenMark) {
        // Not on the open list: untouched, or touched with an impossible F.
        if (RMark != Touched) FTouched.push_back(RI);
        TNodeState& RS = State[R];
        const int32_t F = Reach(RStep, RS, R, NewG, B);
        if (F < Max) {
          RStep.Mark = OpenMark;
          const uint32_t Seq = static_cast<uint32_t>(FSeq++);
          RS.Seq = Seq;
          // Once the goal is closed nothing more is chosen: its neighbours only enter the
          // open list (and wait to be chosen when the search may be continued).
          if (!Reached || Keep) QueuePush(F, NewG, Seq, RI);
        } else {
          RStep.Mark = Touched;
        }
      } else if (NewG < RStep.G) {
        TNodeState& RS = State[R];
        const bool WasChoosable = RS.F < Max;
        const int32_t F = Reach(RStep, RS, R, NewG, B);
        if (F < Max) {
          if (!WasChoosable) --FUnchoosable;
          if (!Reached || Keep) QueuePush(F, NewG, RS.Seq, RI);
        }
      }
    }
    if (Learnt) FNewCosts.push_back(B);
  }
  return Reached;
}

TPathFinder::TContinuation::TContinuation(TPathFinder* Finder) : FFinder(Finder) {
  // A search made before the hold was promised nothing.
  if (FFinder && FFinder->FContinuations++ == 0) FFinder->FResumable = false;
}

TPathFinder::TContinuation::~TContinuation() {
  if (FFinder && --FFinder->FContinuations == 0) FFinder->FResumable = false;
}

bool TPathFinder::Continuable(bool ResetCosts, bool FullSearch) const {
  return FContinuations > 0 && ResetCosts && !FullSearch && CostKey != -1 && !(UseHeuristic && HeuristicWeight != 0);
}

bool TPathFinder::CanContinue(const TPathNode* AStart, const TPathNode* AGoal, bool ResetCosts,
                              bool FullSearch) const {
  if (!FResumable || !AStart || !AGoal || !Continuable(ResetCosts, FullSearch)) return false;
  if (CostKey != FResumeKey || MaxCost != FResumeMax) return false;
  // The links as the search copied them, the start its start, the goal among them.
  if (FEdgesStale || FFirst.size() != static_cast<size_t>(Count()) + 1) return false;
  if (FResumeStart < 0 || static_cast<size_t>(FResumeStart) >= FNodes.size() ||
      FNodes[static_cast<size_t>(FResumeStart)] != AStart)
    return false;
  return AGoal->FIndex >= 0 && static_cast<size_t>(AGoal->FIndex) < FNodes.size() &&
         FNodes[static_cast<size_t>(AGoal->FIndex)] == AGoal;
}

TPathFinder::TPocketTest::TPocketTest(TPathFinder* Finder) : FFinder(Finder) {
  if (FFinder) ++FFinder->FPocketTests;
}

TPathFinder::TPocketTest::~TPocketTest() {
  if (FFinder) --FFinder->FPocketTests;
}

int32_t TPathFinder::LinkCost(int32_t E, int32_t From) {
  SyncEdgeCosts(static_cast<size_t>(From));
  const int32_t C = FEdges[static_cast<size_t>(E)].Cost;
  return C != INT32_MIN ? C : EdgeCost(E, From);
}

bool TPathFinder::GoalInPocket() {
  // The nodes from which the goal can be reached by passable steps, walked back from it: when
  // they are few and the start is not among them, no search from the start can reach it.
  if (FInFirst.empty()) BuildInLinks();
  const int32_t StartIndex = Start->FIndex;
  FPocket.assign(1, Goal->FIndex);
  for (size_t K = 0; K < FPocket.size(); ++K) {
    const size_t To = static_cast<size_t>(FPocket[K]);
    for (int32_t J = FInFirst[To]; J < FInFirst[To + 1]; ++J) {
      const int32_t E = FInEdges[static_cast<size_t>(J)];
      const int32_t From = FEdgeFrom[static_cast<size_t>(E)];
      if (std::find(FPocket.begin(), FPocket.end(), From) != FPocket.end()) continue;
      if (LinkCost(E, From) >= MaxCost) continue;
      if (From == StartIndex || static_cast<int32_t>(FPocket.size()) >= PocketLimit) return false;
      FPocket.push_back(From);
    }
  }
  return true;
}

namespace {
// Path finders of several factions may be held on several threads at once.
std::atomic<uint64_t> LastHoldId{0};
}  // namespace

TPathFinder::TCostHold::TCostHold(TPathFinder* Finder) : FFinder(Finder) {
  if (FFinder && FFinder->FHolds++ == 0) {
    FFinder->FHeldCosts = false;
    FFinder->FHoldId = ++LastHoldId;
  }
}

TPathFinder::TCostHold::~TCostHold() {
  if (FFinder && --FFinder->FHolds == 0) {
    FFinder->FHeldCosts = false;
    FFinder->FHoldId = 0;
  }
}

bool TPathFinder::KeepHeldCosts(TPathNode* AGoal) {
  if (FHolds == 0 || !FHeldCosts || CostKey == -1 || CostKey != FHeldKey) return false;
  if (AGoal && (AGoal->Owner != this || AGoal->UID == -1)) return false;
  // The steps into the last goal cost what they cost to reach it; those into the new one may
  // cost otherwise.
  if (FHeldGoal != -1)
    if (TPathNode* Last = FindNode(FHeldGoal)) ForgetCostsInto(Last);
  if (AGoal) ForgetCostsInto(AGoal);
  return true;
}

void TPathFinder::BuildInLinks() {
  // The links into each node, by counting them first; and the start of each link.
  const size_t N = FFirst.size() - 1;
  FEdgeFrom.resize(FEdges.size());
  for (size_t I = 0; I < N; ++I)
    for (int32_t E = FFirst[I].Edge; E < FFirst[I + 1].Edge; ++E) FEdgeFrom[static_cast<size_t>(E)] = static_cast<int32_t>(I);
  FInFirst.assign(N + 1, 0);
  for (const TEdge& E : FEdges) ++FInFirst[static_cast<size_t>(E.ToIndex) + 1];
  for (size_t I = 0; I < N; ++I) FInFirst[I + 1] += FInFirst[I];
  FInEdges.resize(FEdges.size());
  std::vector<int32_t> Next(FInFirst.begin(), FInFirst.end() - 1);
  for (size_t E = 0; E < FEdges.size(); ++E)
    FInEdges[static_cast<size_t>(Next[static_cast<size_t>(FEdges[E].ToIndex)]++)] = static_cast<int32_t>(E);
}

void TPathFinder::ForgetCostsInto(TPathNode* Node) {
  // The node's slots and the copy's links into it: only a link whose end links back keeps a
  // cost there, in the slot of its start (costs the copy learnt wait there, not yet handed
  // over); the others never keep one, so clearing them too changes nothing.
  for (int32_t S = 0; S < Node->FHighSlot; ++S) Node->FStepCosts[S] = INT32_MIN;
  const size_t I = static_cast<size_t>(Node->FIndex);
  if (FEdgesStale || Node->FIndex < 0 || I >= FNodes.size() || FNodes[I] != Node) return;
  if (FInFirst.empty()) BuildInLinks();
  for (int32_t K = FInFirst[I]; K < FInFirst[I + 1]; ++K)
    FEdges[static_cast<size_t>(FInEdges[static_cast<size_t>(K)])].Cost = INT32_MIN;
}

TPathNode* TPathFinder::GetNearestNode() const {
  // Only the nodes the last search touched can hold an H below the largest integer; list
  // positions are in UID order.
  int32_t Best = -1;
  for (int32_t I : FTouched) {
    const int32_t H = FState[static_cast<size_t>(I)].H;
    if (H == INT32_MAX) continue;
    if (Best < 0 || H < FState[static_cast<size_t>(Best)].H ||
        (H == FState[static_cast<size_t>(Best)].H && I < Best))
      Best = I;
  }
  return Best >= 0 ? FNodes[static_cast<size_t>(Best)] : Start;
}
