// What the powers of several elements read alike, gathered once while they are summed in one
// computation (a unit's or a stack's power): the walk of the cohesion abilities of a stack's and
// a unit's elements. Each walk would find the same ones with the same effective levels, since
// nothing changes between the elements' powers; a memo never outlives that computation. A stack
// that loses its first units while the powers are summed (a sort taking its units out one by one)
// reads the walk of the units left: the same walk from where the first of them begins. The
// morale efficiency of the elements' faction and the theater of their region are read once
// too, and the terrain of the stacks' and units' region (reading the morale changes nothing
// after its first reading, and nothing in the computation changes the morale, the map, its
// terrains or its areas).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class TAbiSubU;
class TArea;
class TFaction;
class TGroup;
class TModel;
class TUnit;

// An element's power as read through a memo, and the maximum cohesion the reading took (-1:
// none, for an element of no power).
struct TElementReading {
  double Power;
  int32_t MaxCohesion;
};

// The readings of the elements' powers a memo made, in the order made (TPowerMemo::Readings):
// a stack's few on hand, more in a list. Left unset until added.
class TElementReadings {
public:
  TElementReadings() {}
  TElementReadings(const TElementReadings&) = delete;
  TElementReadings& operator=(const TElementReadings&) = delete;
  void Add(double Power, int32_t MaxCohesion) {
    if (FCount < Room) {
      FSmall[FCount] = {Power, MaxCohesion};
    } else {
      if (FCount == Room) FMore.assign(FSmall, FSmall + Room);
      FMore.push_back({Power, MaxCohesion});
    }
    ++FCount;
  }
  size_t Count() const { return FCount; }
  // The readings from the I-th on.
  const TElementReading* From(size_t I) const { return (FCount <= Room ? FSmall : FMore.data()) + I; }

private:
  static constexpr size_t Room = 48;
  TElementReading FSmall[Room];
  size_t FCount = 0;
  std::vector<TElementReading> FMore;
};

// What a memo reads besides its lists: all of it is made as new when the memo is renewed.
struct TPowerMemoReads {
  // Where each element's power read through the memo is noted, when set.
  TElementReadings* Readings = nullptr;
  // The walk of TPowerMemo::Units read last.
  size_t LastUnit = 0;
  // Set by a computation whose stacks lose at most their first units while the memo lives and
  // change their units in no other way (a sum over the elements, a sort taking the units out
  // one by one): a reading takes the walk from where the units left begin without comparing
  // them with the walked ones, which costs as much as the stack has units.
  bool OnlyFirstUnitsLeave = false;
  // The last faction whose morale efficiency was read, and that efficiency.
  const TFaction* MoraleFaction = nullptr;
  int32_t MoraleEfficiency = 0;
  // The last region whose terrain was read for the stacks' and units' walks, and that terrain.
  bool TerrainRead = false;
  int32_t TerrainRegion = 0, Terrain = -1;
  // The last region whose theater was read, and that theater.
  bool TheaterRead = false;
  int32_t TheaterRegion = 0;
  const TArea* Theater = nullptr;
  // What an element's maximum cohesion reads besides the walks above: its model, experience,
  // faction, stack, unit and home; the stack's unit count, region and posture too, so that a
  // sort taking units out reads anew.
  struct TReadKey {
    const TModel* Model = nullptr;
    int32_t Exp = 0;
    const TFaction* Faction = nullptr;
    const TGroup* Group = nullptr;
    const TUnit* Unit = nullptr;
    bool Away = false;
    int32_t StackUnits = 0, StackRegion = 0, StackPosture = 0;
    bool operator==(const TReadKey&) const = default;
  };
  // The last maximum cohesion read, and what it read: the next element of the same unit with
  // the same model and experience (as a unit's elements mostly are) takes it.
  struct TCohesionPart {
    bool Read = false;
    TReadKey Key;
    int32_t Value = 0;
  };
  TCohesionPart Cohesion;
  // The last element's power values that all but its own hits, cohesion, abilities and
  // ammunition give, and what they read (the faction read before the unit too), taken alike.
  struct TModelPart {
    bool Read = false;
    TReadKey Key;
    const TFaction* AttackFaction = nullptr;
    double Attack = 0.0;
    int32_t Initiative = 0, TQ = 0, TQSlot = 0, TQModifier = 0, Range = 0, Protection = 0, MaxCohesion = 0;
  };
  TModelPart Part;
};

// A walk of a stack's element cohesion abilities as a cohesion keep (forces/USubUnitRules.h)
// hands it out: the candidates in walk order, where each unit's begin (one more entry: the
// end) and the units walked, in stack order. Never changed once handed out: a keep that walks
// the stack again while a memo holds the old walk makes a new one.
struct TStackWalk {
  std::vector<TAbiSubU*> Candidates;
  std::vector<size_t> Starts;
  std::vector<const TUnit*> Units;
};

struct TPowerMemo : TPowerMemoReads {
  // A stack's leader and element abilities, a unit's terrain abilities, as walked for the
  // cohesion kind (before the choice for one element).
  struct TStackAbilities {
    const TGroup* Group = nullptr;
    std::vector<TAbiSubU*> Leader, Elements;
    // The units walked, in stack order (listed only when the stacks may change otherwise than
    // by losing their first units), and where each one's element abilities begin (one more
    // entry: the end).
    std::vector<const TUnit*> Units;
    std::vector<size_t> Starts;
    // The stack's UnitsChanged when walked: while it stays, its units are the walked ones.
    uint64_t UnitsAt = 0;
    // The walk of a live cohesion keep, taken in place of Elements, Starts and Units when set:
    // shared, not copied, since a stack's lists grow with its units and every exchange's memo
    // takes the walk anew.
    std::shared_ptr<const TStackWalk> Kept;
    std::span<TAbiSubU* const> ElementAbilities() const {
      return Kept ? std::span<TAbiSubU* const>(Kept->Candidates) : std::span<TAbiSubU* const>(Elements);
    }
    const std::vector<size_t>& UnitStarts() const { return Kept ? Kept->Starts : Starts; }
    const std::vector<const TUnit*>& WalkedUnits() const { return Kept ? Kept->Units : Units; }
  };
  struct TUnitAbilities {
    const TUnit* Unit = nullptr;
    std::vector<TAbiSubU*> Candidates;
  };
  // Few: one per stack or unit of the elements summed. A renewal keeps the first with no stack
  // (a nil group) and its lists emptied: the next stack walked takes them with their room.
  std::vector<TStackAbilities> Stacks;
  std::vector<TUnitAbilities> Units;
  // Where each unit's walk stands among Units (once they are more than a few; the walk read
  // last is LastUnit): the elements of a computation come unit by unit. An open table found
  // through the unit's address, each slot a walk's position plus one (0: free), at most half
  // full: a unit walked costs no allocation of its own.
  std::vector<uint32_t> UnitWalks;
  std::vector<TAbiSubU*> Chosen;  // the abilities chosen for one element

  TPowerMemo() = default;
  // Out of line: a function keeping one memo for many readings grows by no inlined walk over
  // its lists.
  ~TPowerMemo();
  TPowerMemo(const TPowerMemo&) = delete;
  TPowerMemo& operator=(const TPowerMemo&) = delete;
  // Makes the memo as a new one for another computation, its lists emptied but keeping their
  // room: a caller reading stack after stack through one memo allocates nothing again.
  void Renew();
};
