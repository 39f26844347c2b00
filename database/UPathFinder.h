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

  // The fields a search reads at every step lie together, ahead of the slot arrays.
  int32_t F = INT32_MAX;  // G + H; the largest integer while not evaluated
  int32_t G = 0;          // cost from the start through the parents
  int32_t H = INT32_MAX;  // estimate to the goal; the largest integer while not evaluated
  TPathNode* Parent = nullptr;

private:
  friend class TPathFinder;
  uint8_t FState = 0;       // in the running search: 0 untouched, 1 touched, 2 open, 3 closed
  uint32_t FOpenSeq = 0;    // order of entry into the open list
  int32_t FHighSlot = 0;    // one past the highest slot in use
  uint32_t FCostEpoch = 0;  // the owner's cost generation the step costs belong to
  int32_t FIndex = -1;      // position in the owner's list when its links were last copied

public:
  int32_t StepCosts[PathMaxNeighbours];  // INT32_MIN: not computed yet
  TPathFinder* Owner = nullptr;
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

  std::vector<TPathNode*> OpenList, ClosedList, PathList;
  TPathNode* Goal = nullptr;
  TPathNode* Start = nullptr;
  int32_t LastSearchTime = 0;  // microseconds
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

private:
  friend class TPathNode;
  struct THeapEntry {
    int32_t F;
    uint32_t Seq;
    int32_t Index;  // list position of the node
  };
  void BuildPath();
  void KeepOpenNodes();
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
  int32_t EdgeCost(int32_t EdgeIndex, TPathNode* From);
  // The links out of a node forget the costs of an earlier cost generation.
  void SyncEdgeCosts(size_t From);
  std::vector<TEdge> FEdges;
  std::vector<int32_t> FFirstEdge;   // by position in the list; one more than nodes
  bool FEdgesStale = true;
  // The search fields by list position while a search runs (G, F, H, parent position, entry
  // order, state); the state is 0 between searches.
  std::vector<TPathNode*> FNodes;
  struct TSearchState {
    int32_t G, F, H, Par;
    uint32_t Seq;
    uint32_t EdgeEpoch;  // the cost generation the node's outgoing link costs belong to
    uint8_t State;
  };
  // One record per node: a step reads and writes them together.
  std::vector<TSearchState> FS;
  void QueueClear();
  void QueuePush(const THeapEntry& E);
  // The list position of the next node to expand; -1 when no choosable node is left.
  int32_t QueuePop();
  std::vector<THeapEntry> FHeap;    // the choosable open nodes, least (F, entry order) first
  std::vector<std::vector<THeapEntry>> FBuckets;  // by F, each in entry order
  std::vector<int32_t> FBucketHead;               // first entry of each bucket not taken yet
  int32_t FCursor = INT32_MAX;  // no bucket below this one holds an entry
  int32_t FHigh = -1;           // nor any above this one
  bool FUseBuckets = false;
  std::vector<int32_t> FTouched;  // list positions of the nodes the last search changed
  std::vector<int32_t> FPrevTouched;  // those of the search before, while a search runs
  void ResetPrevTouched();
  std::vector<int32_t> FFirstRing;   // the links to the start's neighbours put on the open list
  int32_t FUnchoosable = 0;          // open nodes whose F is MaxCost or more
  uint32_t FSeq = 0;
  // Raised by a search that resets the costs: every node's cached costs are then stale and
  // are cleared when the node is next asked for one.
  uint32_t FCostEpoch = 0;
};
