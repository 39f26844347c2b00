// The path finder: cheapest routes between nodes of a graph of at most 32 neighbours per
// node, by best-first search on path cost plus an optional distance heuristic. The owner
// supplies the step costs; each node caches the cost of entering it from each neighbour
// until a search asks for fresh costs. Each faction keeps one over the map's regions.
// Nodes join through Add and links change through the node methods: a search reads a flat
// copy of the links, which those calls mark out of date.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/UGlobClasses.h"
#include "platform/UObjectList.h"

class TPathFinder;

constexpr int32_t PathMaxNeighbours = 32;

class TPathNode : public TUIDObject {
public:
  explicit TPathNode(TPathFinder* AOwner);
  // Nodes are packed together on large pages: a search hands the cost method the nodes it
  // steps between, and nodes spread over the heap cost an address translation each.
  static void* operator new(size_t Size);
  static void operator delete(void* P, size_t Size) noexcept;

  // The search fields as the last search left them (a search keeps them in the owner's
  // records; a continued one, as far as it went), or as a node method set them since.
  int32_t F() const;  // G + H; the largest integer while not evaluated
  int32_t G() const;  // cost from the start through the parents
  int32_t H() const;  // estimate to the goal; the largest integer while not evaluated
  TPathNode* Parent() const;

  TPathFinder* Owner = nullptr;

private:
  friend class TPathFinder;
  // What a search reads of its start and goal lies beside the owner.
  int32_t FIndex = -1;      // position in the owner's list when its links were last copied
  uint32_t FOwnMark = 0;    // the owner's search mark the fields below were set under
  uint32_t FCostEpoch = 0;  // the owner's cost generation the step costs belong to
  int32_t FHighSlot = 0;    // one past the highest slot in use
  // The fields as a node method set them; they count until the next search.
  int32_t FF = INT32_MAX;
  int32_t FG = 0;
  int32_t FH = INT32_MAX;
  TPathNode* FParent = nullptr;
  // The cost of entering this node from the neighbour in the same slot; INT32_MIN: not
  // known. The owner's copy of the links may know costs that have not reached here yet.
  int32_t FStepCosts[PathMaxNeighbours];

public:
  TPathNode* Neighbours[PathMaxNeighbours];  // nil = free; change through the methods below
  int32_t X = 0, Y = 0;

  void Reset(bool ClearCosts);
  // Puts the node of that UID into the lowest free slot; false (reported when Warn) when the
  // slots are full, the node is already there or the path finder has no such node.
  bool AddNeighborByUID(int32_t UID, bool Warn);
  // Frees every slot (or one), so that the owner can rebuild the links.
  void ClearNeighbours();
  void RemoveNeighbour(int32_t Slot);
  // The cost of entering this node from From (cached per neighbour slot).
  int32_t GetNodeCost(TPathNode* From);
  // Cost of the chain of parents back to the start.
  int32_t GetPathCost();
  int32_t GetHeuristic() const;
  void Evaluate();
  int32_t GetF();

private:
  struct TFields {
    int32_t F, G, H;
    TPathNode* Parent;
  };
  TFields Current() const;
  // The fields are set by a node method from now on, starting from their current values.
  void OwnFields();
  int32_t SlotOf(const TPathNode* Node) const;
  // The cost of entering this node from the neighbour in slot Slot, through the cache.
  int32_t CachedCost(int32_t Slot, TPathNode* From);
  // The step costs belong to an earlier cost generation of the owner: forget them.
  void SyncCostEpoch();
  // Links or cached costs changed: the owner's flat copy of the links is out of date.
  void LinksChanged();
};

class TPathFinder : public TObjectList<TPathNode> {
public:
  using TCostMethod = std::function<int32_t(TPathNode* From, TPathNode* To)>;

  TPathFinder(float AHeuristicWeight, int32_t AMaxCost, bool AUseHeuristic);

  // The last search's open set (in order of entry), closed set (in order of closing) and
  // path (from the goal back to the start); made when first read.
  const std::vector<TPathNode*>& OpenList() const;
  const std::vector<TPathNode*>& ClosedList() const;
  const std::vector<TPathNode*>& PathList() const;
  TPathNode* Goal = nullptr;
  TPathNode* Start = nullptr;
  // Duration of the last search that ran to its end, in microseconds (0 before any).
  int32_t LastSearchTime() const;
  int32_t MaxCost = 0;
  float HeuristicWeight = 0;
  TCostMethod OnGetCost;
  bool UseHeuristic = false;

  // Takes the node when its UID is -1 or not yet registered (Node is then emptied) and
  // answers the index it had when appended; otherwise -1 and the caller keeps the node.
  int32_t Add(std::unique_ptr<TPathNode>& Node, bool WarnDuplicate);
  TPathNode* FindNode(int32_t UID) const;
  TPathNode* GetNode(int32_t Index) const { return Get(Index); }
  // The UIDs of the path from StartUID towards GoalUID; false when the goal was not reached.
  bool Find(int32_t StartUID, int32_t GoalUID, TIntList& Path, bool ResetCosts, bool FullSearch);
  bool Search(TPathNode* AStart, TPathNode* AGoal, std::vector<TPathNode*>& Path,
              bool ResetCosts, bool FullSearch);
  // The first node in UID order with the least H evaluated in the last search; Start when none.
  TPathNode* GetNearestNode() const;

  // Whose costs the next search asks for; -1: nobody's in particular.
  int32_t CostKey = -1;
  // While a hold lives, a search that asks for fresh costs under the same key as the search
  // before it keeps the costs that one knew but those of the steps into either search's goal:
  // whoever holds promises that nothing the costs read changes meanwhile but the goal.
  class TCostHold {
  public:
    explicit TCostHold(TPathFinder* Finder);
    ~TCostHold();
    TCostHold(const TCostHold&) = delete;
    TCostHold& operator=(const TCostHold&) = delete;

  private:
    TPathFinder* FFinder;
  };
  // A number of its own for each time holds begin on any path finder (none is ever given
  // twice); 0 while none lives. What its holder promises lets others keep what they read
  // under the same number.
  uint64_t HoldId() const { return FHoldId; }
  // While one lives, a search from the start of the last search made under it, under the same
  // key and cost limit, asking fresh costs, neither full nor estimated, continues that one
  // where it stopped instead of starting again: without an estimate the nodes are closed in
  // the same order whatever the goal, and the goal's path is the one a search of its own
  // finds. Whoever holds promises that nothing the costs read changes meanwhile, the steps
  // into the goals included. The lists and fields then show the search as far as it went.
  class TContinuation {
  public:
    explicit TContinuation(TPathFinder* Finder);
    ~TContinuation();
    TContinuation(const TContinuation&) = delete;
    TContinuation& operator=(const TContinuation&) = delete;

  private:
    TPathFinder* FFinder;
  };
  // Whether the last search continued the one before it.
  bool LastContinued() const { return FContinued; }
  // While one lives, a search that has not reached its goal after a few expansions looks
  // whether the goal lies in a small pocket that no passable link enters (an island, a
  // valley closed off by impassable steps) and, when it does, gives up at once instead of
  // closing every node the start reaches. The answer is the one the whole search gives; the
  // lists and fields of a refused search show it only as far as it went (a continued search
  // goes on from there). For searches whose failures are frequent and whose lists nobody
  // reads when they fail.
  class TPocketTest {
  public:
    explicit TPocketTest(TPathFinder* Finder);
    ~TPocketTest();
    TPocketTest(const TPocketTest&) = delete;
    TPocketTest& operator=(const TPocketTest&) = delete;

  private:
    TPathFinder* FFinder;
  };
  // Whether the last search was given up for a goal in a sealed pocket.
  bool LastRefused() const { return FRefused; }

private:
  friend class TPathNode;
  // Keep: the search may be continued; it then runs its first expansion in full and closes
  // the goal without stopping what a later goal needs.
  // Budget: the nodes it may expand before it pauses (FPaused); -1 no limit.
  bool RunSearch(bool FullSearch, bool Keep, bool& Stuck, int32_t Budget);
  // The start's links from FFirstNext on, until one reaches the goal (true; without a full
  // search), then the start's neighbours evaluated and put on the open list. Keep: the
  // neighbours met are noted in FDirect.
  bool FirstSteps(bool FullSearch, bool Keep);
  int32_t FFirstNext = -1;  // the first expansion's next link; -1: done
  int32_t FFirstStop = -1;  // the link it stopped at, to the goal; -1 none
  // Chooses and expands nodes until the goal is closed (true) or no choosable node is left,
  // or Budget nodes were expanded (FPaused; -1 no limit): the search can go on from there.
  template <bool Keep>
  bool ExpandUntil(int32_t GoalIndex, bool& Stuck, int32_t Budget);
  bool FPaused = false;
  // The pocket test: the holds alive, whether the last search was refused, the expansions a
  // search makes before the test and the largest pocket it looks for.
  int32_t FPocketTests = 0;
  bool FRefused = false;
  static constexpr int32_t PocketAfter = 32, PocketLimit = 8;
  // True when no passable link leads into the goal's pocket from outside it and the start
  // lies outside; false when the pocket grows past the limit or holds the start.
  bool GoalInPocket();
  std::vector<int32_t> FPocket;  // list positions
  // The step cost of link E out of the node at position From, as the search asks it.
  int32_t LinkCost(int32_t E, int32_t From);
  // The continued searches: the holds alive, whether the last search may be continued, and
  // what a continuation must share with it.
  int32_t FContinuations = 0;
  bool FResumable = false;
  bool FContinued = false;
  int32_t FResumeStart = -1;  // list position
  int32_t FResumeKey = -1;
  int32_t FResumeMax = 0;
  // The start's neighbours its first expansion met below the cost limit, in slot order: a
  // search stops at such a goal with the one step.
  std::vector<int32_t> FDirect;
  // Whether a search of this kind may be continued by a later one: under a continuation hold,
  // asking fresh costs under a key, neither full nor estimated.
  bool Continuable(bool ResetCosts, bool FullSearch) const;
  bool CanContinue(const TPathNode* AStart, const TPathNode* AGoal, bool ResetCosts, bool FullSearch) const;
  // The holds alive, and what the last search under them leaves to the next: its key and
  // goal, and whether its costs may be kept.
  int32_t FHolds = 0;
  uint64_t FHoldId = 0;
  bool FHeldCosts = false;
  int32_t FHeldKey = -1;
  int32_t FHeldGoal = -1;  // UID; -1 none
  bool FSearching = false;
  // Fresh costs for a search under a hold: true when the last one's could be kept.
  bool KeepHeldCosts(TPathNode* AGoal);
  void ForgetCostsInto(TPathNode* Node);
  // Counter readings at the start and the end of the last search that ran to its end; turned
  // into microseconds when read.
  int64_t FSearchStart = 0, FTimedStart = 0, FTimedStop = 0;
  bool FTimed = false;

  // The links of every node as one flat array, rebuilt when links change: a search reads
  // them far faster than the nodes' slot arrays. Each remembers its step cost as long as
  // the cost generation it was read in lasts.
  struct TEdge {
    int32_t ToIndex;  // list position of the node the link enters
    int32_t Cost;     // INT32_MIN: not known in this cost generation
  };
  // By link: the slot of the link's start among its end's slots; -1 none (asked every time).
  std::vector<int32_t> FEdgeBack;
  void BuildEdges();
  int32_t EdgeCost(int32_t EdgeIndex, int32_t FromIndex);
  // The costs the searches found since the last hand-over go to the nodes' slots.
  void FlushCosts();
  void NoteCost(TPathNode* From, TPathNode* To, int32_t Slot);
  // List positions of the nodes whose links learnt costs since the last hand-over (a node
  // may appear more than once: handing a cost over twice changes nothing).
  std::vector<int32_t> FNewCosts;
  // The links out of a node forget the costs of an earlier cost generation: true when they
  // did.
  bool SyncEdgeCosts(size_t From);
  std::vector<TEdge> FEdges;
  // By position in the list, one more than nodes: the node's first link, and the cost
  // generation of its links' costs. Side by side, an expansion finds both in one line.
  struct TFirst {
    int32_t Edge;
    uint32_t Epoch;
  };
  std::vector<TFirst> FFirst;
  // By position of the node entered, from FInFirst[I] to FInFirst[I + 1]: every link into
  // it, and by link its start (FEdgeFrom), so that forgetting the costs into a node or walking
  // back from a goal reads no other node. Made from the copy when first needed after it
  // (empty until then).
  std::vector<int32_t> FInFirst, FInEdges, FEdgeFrom;
  void BuildInLinks();
  bool FEdgesStale = true;
  std::vector<TPathNode*> FNodes;    // by position in the list when the links were copied

  // The search fields by list position, in two records: what every step of the search
  // reads (the mark and G) and the rest (F, H, parent position, order of entry into the open
  // list). A record belongs to the last search when its mark is that search's base; the
  // mark's low two bits tell untouched (0), touched (1), open (2) or closed (3).
  struct TStepState {
    uint32_t Mark;
    int32_t G;
  };
  struct TNodeState {
    int32_t F, H, Par;
    uint32_t Seq;
  };
  std::vector<TStepState> FStep;
  std::vector<TNodeState> FState;
  bool InLastSearch(size_t I) const { return (FStep[I].Mark & ~3u) == FBase; }
  uint32_t FBase = 0;  // the running or last search's mark, less the state
  // The entry counter, like the ring's counters below, is wider than the records' fields:
  // a store to a record then cannot stand for a store to it, and the search keeps it in a
  // register.
  uint64_t FSeq = 0;
  // Raised by a search that resets the costs: every node's cached costs are then stale and
  // are cleared when the node is next asked for one.
  uint32_t FCostEpoch = 0;
  std::vector<int32_t> FTouched;  // list positions of the nodes the last search changed
  std::vector<int32_t> FClosed;   // in order of closing
  std::vector<int32_t> FPath;     // from the goal (or the nearest node) back to the start
  std::vector<int32_t> FFirstRing;   // the links to the start's neighbours put on the open list
  int32_t FUnchoosable = 0;          // open nodes whose F is MaxCost or more
  // The lists made from the positions when first read after a search.
  mutable std::vector<TPathNode*> FOpenList, FClosedList, FPathList;
  mutable uint8_t FListsMade = 0;  // bit 0 open, 1 closed, 2 path
  const std::vector<TPathNode*>& NodesOf(uint8_t Bit, const std::vector<int32_t>& Positions,
                                        std::vector<TPathNode*>& List) const;

  // The choosable open nodes, least (F, entry order) first: a ring of buckets, one per F
  // from the least F waiting, each in entry order, as wide as the largest step cost seen;
  // what falls outside it waits in a heap.
  struct THeapEntry {
    int32_t F;
    uint32_t Seq;
    int32_t Index;  // list position of the node
  };
  struct TRingEntry {
    uint32_t Seq;
    int32_t Index;
    int32_t G;  // the node's G when it was put in: a later G makes the entry void
  };
  void QueueClear();
  void QueuePush(int32_t F, int32_t G, uint32_t Seq, int32_t Index);
  void QueuePushSlow(int32_t F, int32_t G, uint32_t Seq, int32_t Index);
  // The list position of the next node to expand; -1 when no choosable node is left.
  int32_t QueuePop();
  // A ring entry whose node is still open with the G it was put in with.
  bool RingLive(const TRingEntry& E, uint32_t OpenMark) const {
    const TStepState& S = FStep[static_cast<size_t>(E.Index)];
    return S.Mark == OpenMark && S.G == E.G;
  }
  // Takes the first entry of bucket BI out of the ring; an emptied bucket is cleared.
  void RingTakeFront(size_t BI) {
    --FRingCount;
    if (++FRingHead[BI] == static_cast<int32_t>(FRing[BI].size())) {
      FRing[BI].clear();
      FRingHead[BI] = 0;
    }
  }
  std::vector<THeapEntry> FHeap;
  std::vector<std::vector<TRingEntry>> FRing;
  std::vector<int32_t> FRingHead;  // by bucket: the first entry not taken yet
  int64_t FRingMask = 0;
  int64_t FCursor = 0;      // the F of the first bucket
  int64_t FRingCount = 0;   // entries in the ring not taken yet
  int32_t FMaxStep = 0;     // the largest possible step cost seen
};
