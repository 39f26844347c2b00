// The stacks' average cohesion of one moment, with the maxima of cohesion kept from stack to
// stack where no cohesion ability acts (forces/UStackCohesion.h).
#include "forces/UStackCohesion.h"

#include <cstdint>
#include <vector>

#include "core/URounding.h"
#include "core/USettings.h"
#include "database/UAbiDef.h"
#include "database/UArea.h"
#include "database/UModel.h"
#include "database/UUnitDef.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "forces/UPowerMemo.h"
#include "forces/USubUnit.h"
#include "forces/USubUnitRules.h"
#include "forces/UUnit.h"
#include "forces/UUnitCohesionAverage.h"

namespace forcesrules {

namespace {

constexpr int32_t CohesionKind = 17;
constexpr int32_t UnitScope = 1, StackScope = 2, LeaderScope = 3;

// Whether no cohesion ability can act on the stack's elements: its leader holds none acting on
// the stack, and no element one acting on its stack or its unit. Then the walks of
// MaxCohesion (the leader's, the elements', each unit's) find nothing, whatever the terrain.
bool NoCohesionAbilities(TGroup& G) {
  if (TCohesionKeep::Live()) return false;  // its walks are read as kept
  if (TSubUnit* L = G.GetLeader(); L && HoldsAbility(*L, LeaderScope, CohesionKind)) return false;
  for (const auto& U : G)
    for (const auto& E : *U)
      for (const auto& A : E->Abilities) {
        const TAbiDef* D = A->Definition;
        if (D && D->Kind == CohesionKind && (D->Appliance == UnitScope || D->Appliance == StackScope)) return false;
      }
  return true;
}

// Whether TAreas::RegionInList reads the area without a report (one out of the list is
// reported at every reading), as TSubUnit::IsOutsideHomeArea and TUnit::IsInDefArea ask it.
bool QuietArea(int32_t Area) { return !Areas || (Area >= 0 && Area < Areas->Count()); }
bool QuietDefArea(const TUnit& U) {
  const TUnitDef* Def = U.GetUnitDef();
  return !Def || Def->AutoRaise == -1 || Def->Area == -1 || QuietArea(Def->Area);
}

}  // namespace

// An open table of the maxima by what they read, at most half full; the last one found is
// looked at first, as a unit's elements are mostly alike.
struct TCohesionShare::TTable {
  struct TEntry {
    TKey Key;
    int32_t Max;
  };
  std::vector<TEntry> Entries;
  std::vector<uint32_t> Slots = std::vector<uint32_t>(64, 0);  // an entry's place plus one (0: free)
  size_t Last = SIZE_MAX;

  static size_t Hash(const TKey& K) {
    uint64_t H = reinterpret_cast<uintptr_t>(K.Model);
    H = (H ^ reinterpret_cast<uintptr_t>(K.Faction)) * 0x9E3779B97F4A7C15ull;
    H = (H ^ reinterpret_cast<uintptr_t>(K.Theater)) * 0x9E3779B97F4A7C15ull;
    H = (H ^ (static_cast<uint64_t>(static_cast<uint32_t>(K.Exp)) << 3 | K.Away << 2 | K.InDefArea << 1 | K.Holding)) *
        0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(H >> 32);
  }
  size_t SlotOf(const TKey& K) const {
    const size_t Mask = Slots.size() - 1;
    size_t S = Hash(K) & Mask;
    while (Slots[S] != 0 && !(Entries[Slots[S] - 1].Key == K)) S = (S + 1) & Mask;
    return S;
  }
  // The maximum kept for K, else nullptr.
  const int32_t* Find(const TKey& K) {
    if (Last < Entries.size() && Entries[Last].Key == K) return &Entries[Last].Max;
    const uint32_t At = Slots[SlotOf(K)];
    if (At == 0) return nullptr;
    Last = At - 1;
    return &Entries[Last].Max;
  }
  void Add(const TKey& K, int32_t Max) {
    if (2 * (Entries.size() + 1) > Slots.size()) {
      Slots.assign(2 * Slots.size(), 0);
      for (size_t I = 0; I < Entries.size(); ++I) Slots[SlotOf(Entries[I].Key)] = static_cast<uint32_t>(I + 1);
    }
    Slots[SlotOf(K)] = static_cast<uint32_t>(Entries.size() + 1);
    Last = Entries.size();
    Entries.push_back({K, Max});
  }
};

TCohesionShare::TCohesionShare() : FTable(std::make_unique<TTable>()) {}
TCohesionShare::~TCohesionShare() = default;

size_t TCohesionShare::Kept() const { return FTable->Entries.size(); }

int32_t TCohesionShare::AverageCohesionPerc(TGroup& G, TPowerMemo& Memo) {
  if (!rulCohesion) return 100;
  // The memo is made new for the stack, as AverageCohesionPerc(G, Memo) makes it, at the first
  // element read through it.
  bool MemoReady = false;
  const auto Ready = [&]() -> TPowerMemo& {
    if (!MemoReady) {
      Memo.Renew();
      Memo.OnlyFirstUnitsLeave = true;  // no unit leaves
      MemoReady = true;
    }
    return Memo;
  };
  // Looked at when the first element of the stack needs them, as the walks and the theater are.
  int32_t Plain = -1;
  bool TheaterRead = false;
  const TArea* Theater = nullptr;
  const bool Holding = G.Posture == 1 || G.Posture == 2;
  int32_t Sum = 0, Units = 0;
  for (const auto& UP : G) {
    TUnit& U = *UP;
    if (U.IsLeaderOnly()) continue;
    ++Units;
    if (U.Count() == 0) {
      Sum += 100;
      continue;
    }
    const bool InStack = U.GetGroup() == &G && G.Faction;
    // Within the unit, the key depends only on the element's model, faction and experience (the
    // home and the unit's area are the model's and the unit's): the maximum of the element
    // before serves the next one alike, without the key's readings and look-up, where those
    // readings report nothing (a home or area out of the list is reported at every reading).
    // The percentage of the element before is kept with its cohesion: alike elements mostly
    // hold the same.
    const TModel* LastModel = nullptr;
    int32_t LastFaction = 0, LastExp = 0, LastMax = 0, LastCohesion = 0, LastPerc = 0;
    Sum += AverageElementCohesionPerc(U, [&](int32_t, TSubUnit& E, const TModel* M) -> int32_t {
      // What MaxCohesion(Memo) looks up first: an element it would not read through the walks
      // of this stack and unit is read through the memo.
      if (!M || !InStack || E.GetUnit() != &U) return TroopCohesionPerc(E, M, Ready());
      if (Plain < 0) Plain = NoCohesionAbilities(G) ? 1 : 0;
      if (Plain == 0) return TroopCohesionPerc(E, M, Ready());
      // An experience level not worked out yet is left to the full reading, in its place.
      if (M == LastModel && E.ExpLevel != -1 && E.ExpLevel == LastExp && E.FactionUID == LastFaction) {
        const int32_t Cohesion = E.GetCohesion();
        if (Cohesion != LastCohesion) {
          LastCohesion = Cohesion;
          LastPerc = CohesionPercOf(Cohesion, LastMax);
        }
        return LastPerc;
      }
      TFaction* F = G.Faction->UID == E.FactionUID ? G.Faction : E.GetFaction();
      if (F && !TheaterRead) {
        Theater = Areas ? Areas->GetGrandArea(G.StartSubSpace) : nullptr;
        TheaterRead = true;
      }
      const bool AskHome = M->HomeArea != -1 && F && F->AILevel <= 0;
      const bool Away = AskHome && E.IsOutsideHomeArea(U.StartSubSpace);
      const int32_t Exp = E.GetExpLevel();
      const bool AskArea = Away && (M->SubType == 1 || M->SubType == 2);
      const TKey Key{M, F, F ? Theater : nullptr, Exp, Away, AskArea && U.IsInDefArea(), F && Holding};
      int32_t Max;
      if (const int32_t* Kept = FTable->Find(Key)) {
        Max = *Kept;
      } else {
        Max = E.MaxCohesion(Ready());
        FTable->Add(Key, Max);
      }
      const bool Quiet = !AskHome || (QuietArea(M->HomeArea) && (!AskArea || QuietDefArea(U)));
      LastModel = Quiet ? M : nullptr;
      LastFaction = E.FactionUID;
      LastExp = Exp;
      LastMax = Max;
      LastCohesion = E.GetCohesion();
      LastPerc = CohesionPercOf(LastCohesion, Max);
      return LastPerc;
    });
  }
  return Units == 0 ? 100 : RoundHalfEven(static_cast<double>(Sum) / Units);
}

}  // namespace forcesrules
