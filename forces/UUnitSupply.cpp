// Unit supply, damage and evacuation: the unit sums, balances, fills, drains and consumes its
// elements' stocks of supply, ammunition and power; removes its destroyed elements and notes
// their loss for the faction's messages; lets a struck-down leader escape to a friendly city
// or loses it; and suffers attrition when out of supply or in a hard region.
#include <algorithm>
#include <cmath>
#include <exception>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/UGlobClasses.h"
#include "core/UGlobProcCalendar.h"
#include "core/UProfiler.h"
#include "core/URandomBag.h"
#include "core/URounding.h"
#include "core/USettings.h"
#include "core/USharedRecords.h"
#include "database/UModel.h"
#include "database/URegionDefs.h"
#include "database/UTerrainDef.h"
#include "database/UWorldLink.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "forces/USubUnit.h"
#include "forces/UUnit.h"
#include "forces/USupplyBalance.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "regions/UStructures.h"
#include "regions/UWorld.h"

namespace {

// StockOf, StoreOf and UsageOf below treat whatever is neither 0 nor 1 as power, so callers must
// test the type here first; type 7 passed straight to StockOf would quietly answer the power
// stock.
bool KnownType(int32_t Type) { return Type >= 0 && Type <= 2; }

// The element's stock, store and usage of a known supply type.
int32_t& StockOf(TSubUnit& E, int32_t Type) {
  return Type == 0 ? E.Supply : Type == 1 ? E.Ammo : E.Power;
}
int32_t StoreOf(const TSubUnit& E, int32_t Type) {
  return Type == 0 ? E.GetSupplyStore() : Type == 1 ? E.GetAmmoStore() : E.GetPowerStore();
}
int32_t UsageOf(TSubUnit& E, int32_t Type) {
  return Type == 0 ? E.GetSupplyUsage() : Type == 1 ? E.GetAmmoUsage() : E.GetPowerUsage();
}

void ReportType(const char* Where, int32_t Type) {
  Log({Where, "Unknown supply type", Type}, sevError);
}

// The weather harshness (0 mild, 1 harsh, 2 very harsh) and fatigue level of a region's
// terrain under its weather this turn.
const TTerrainDef* TerrainOf(int32_t RegionUID) {
  const TRegionDefs* Map = GetRegionDefs();
  if (!Map || RegionUID < 0 || RegionUID >= Map->Count()) return nullptr;
  return Map->GetTerrainDef(RegionUID);
}
int32_t RegionWeather(int32_t RegionUID) {
  return WorldServices ? WorldServices->GetWeather(RegionUID) : 0;
}
int32_t RegionHarshness(int32_t RegionUID) {
  const TTerrainDef* T = TerrainOf(RegionUID);
  return T ? T->GetHarshness(RegionWeather(RegionUID)) : 0;
}
int32_t RegionFatigue(int32_t RegionUID) {
  const TTerrainDef* T = TerrainOf(RegionUID);
  return T ? T->GetFatigueLevel(RegionWeather(RegionUID)) : 0;
}

TRegionCmns* WorldCommons() { return GameWorld ? GameWorld->RegionCmns.get() : nullptr; }

}  // namespace

// ---- sums ---------------------------------------------------------------------------------------

int32_t TUnit::GetTotalCurrentSupplies(int32_t Type) const {
  if (!KnownType(Type)) {
    ReportType("TUnit.GetTotalCurrentSupplies", Type);
    return 0;
  }
  int32_t Sum = 0;
  for (const auto& E : *this) Sum += StockOf(*E, Type);
  return Sum;
}

int32_t TUnit::GetTotalSuppliesStorage(int32_t Type) const {
  if (!KnownType(Type)) {
    ReportType("TUnit.GetTotalSuppliesStorage", Type);
    return 0;
  }
  int32_t Sum = 0;
  for (const auto& E : *this) Sum += StoreOf(*E, Type);
  return Sum;
}

int32_t TUnit::GetTotalSupUsage(int32_t Type) const {
  if (!KnownType(Type)) {
    ReportType("TUnit.GetTotalSupUsage", Type);
    return 0;
  }
  int32_t Sum = 0;
  for (const auto& E : *this) Sum += UsageOf(*E, Type);
  return Sum;
}

// Gives the stock as a rounded share of the storage: 45 of 60 is 75. The result can pass 100,
// because a balance may leave an element holding more than its store.
int32_t TUnit::GetSupplyPercent(int32_t Type) const {
  const int32_t Storage = GetTotalSuppliesStorage(Type);
  // Avoids a division by zero; an unknown type ends here too, since its storage comes back as 0.
  if (Storage <= 0) return 99;
  return RoundHalfEven(static_cast<double>(GetTotalCurrentSupplies(Type)) / Storage * 100.0);
}

// ---- balancing, filling, taking ---------------------------------------------------------------

namespace {

// Each element's stocks as the unit's last balance left them, with its usages and stores.
struct TSupplyMark {
  const TSubUnit* Element;
  int32_t ModelUID, FactionUID;
  int32_t Stock[3], Usage[3], Store[3];
};
struct TBalanceMemo {
  const TGroup* Group = nullptr;
  std::vector<TSupplyMark> Marks;
};

// The kept balances, by unit, while a scope lives; dropped with the outermost scope.
int32_t BalanceScopeDepth = 0;
std::unordered_map<const TUnit*, TBalanceMemo>& BalanceMemos() {
  static std::unordered_map<const TUnit*, TBalanceMemo> M;
  return M;
}

// The memo of U whose usages and stores still hold: the same elements (same models and
// factions) in the same stack, inside the scope that wrote it.
TBalanceMemo* CurrentMemo(const TUnit& U) {
  if (BalanceScopeDepth == 0) return nullptr;
  auto& All = BalanceMemos();
  const auto It = All.find(&U);
  if (It == All.end()) return nullptr;
  TBalanceMemo& M = It->second;
  if (M.Group != U.GetGroup() || M.Marks.size() != static_cast<size_t>(U.Count())) return nullptr;
  for (int32_t I = 0; I < U.Count(); ++I) {
    const TSubUnit* E = U.Get(I);
    const TSupplyMark& K = M.Marks[static_cast<size_t>(I)];
    if (K.Element != E || K.ModelUID != E->ModelUID || K.FactionUID != E->FactionUID) return nullptr;
  }
  return &M;
}

const TSupplyMark* CurrentMarks(const TUnit& U) {
  const TBalanceMemo* M = CurrentMemo(U);
  return M ? M->Marks.data() : nullptr;
}

}  // namespace

// Scopes nest by count: an inner scope shares the memos of the outer one, and its end leaves them
// in place.
TSupplyBalanceScope::TSupplyBalanceScope() { ++BalanceScopeDepth; }

TSupplyBalanceScope::~TSupplyBalanceScope() {
  if (--BalanceScopeDepth != 0) return;
  // The map keeps the buckets of the largest scope (every unit of a phase), and clearing it
  // zeroes every bucket: a scope that kept a few units lets go of them one by one instead.
  auto& M = BalanceMemos();
  // Ten units in 1024 buckets give 80 < 1024 and are erased singly; 200 units give 1600, and the
  // map is cleared at once.
  if (M.size() * 8 < M.bucket_count()) {
    while (!M.empty()) M.erase(M.begin());
  } else {
    M.clear();
  }
}

namespace {

// TUnit::BalanceSupplies, answering the unit's kept balance as CurrentMarks would find it
// right after (nil outside a scope or for a unit without elements).
const TSupplyMark* BalanceUnit(TUnit& U) {
  if (U.Count() == 0) return nullptr;
  const size_t N = static_cast<size_t>(U.Count());
  // Three cases follow. A memo that fits with untouched stocks is returned as it is; one that fits
  // with changed stocks lends its usages and stores to a new redistribution; without one, both are
  // read from the elements.
  TBalanceMemo* Memo = CurrentMemo(U);
  const TSupplyMark* Known = Memo ? Memo->Marks.data() : nullptr;
  if (Known) {
    // Balancing a balanced unit changes nothing: while the stocks are those the last balance
    // left, there is nothing to do.
    bool Same = true;
    for (size_t I = 0; I < N && Same; ++I) {
      const TSubUnit& E = *U.Get(static_cast<int32_t>(I));
      Same = Known[I].Stock[0] == E.Supply && Known[I].Stock[1] == E.Ammo && Known[I].Stock[2] == E.Power;
    }
    if (Same) return Known;
  }
  // Each element's usages and stores, read once (they cannot change during the balance).
  std::vector<TSupplyMark> Local;
  if (!Memo && BalanceScopeDepth > 0) Memo = &BalanceMemos()[&U];
  std::vector<TSupplyMark>& Marks = Memo ? Memo->Marks : Local;
  if (!Known) {
    Marks.resize(N);
    for (size_t I = 0; I < N; ++I) {
      TSubUnit& E = *U.Get(static_cast<int32_t>(I));
      TSupplyMark& M = Marks[I];
      M.Element = &E;
      M.ModelUID = E.ModelUID;
      M.FactionUID = E.FactionUID;
      for (int32_t Type = 0; Type <= 2; ++Type) {
        M.Usage[Type] = UsageOf(E, Type);
        M.Store[Type] = StoreOf(E, Type);
      }
    }
  }
  // Each type is balanced by itself. With usages of 2, stores of 4 and stocks of 7, 0 and 1,
  // skimming leaves 2, 0, 1 and a pool of 5; the usage pass makes it 2, 2, 2 with 2 left over, and
  // the store pass raises the first element to 4.
  for (int32_t Type = 0; Type <= 2; ++Type) {
    int32_t Pool = 0;
    for (size_t I = 0; I < N; ++I) {
      int32_t& Stock = StockOf(*U.Get(static_cast<int32_t>(I)), Type);
      const int32_t Usage = Marks[I].Usage[Type];
      if (Usage < Stock) {
        Pool += Stock - Usage;
        Stock = Usage;
      }
    }
    // First every usage, then every store, each element served whole or not at all.
    for (const bool ToStore : {false, true}) {
      bool Gave = true;
      while (Pool > 0 && Gave) {
        Gave = false;
        for (size_t I = 0; I < N; ++I) {
          int32_t& Stock = StockOf(*U.Get(static_cast<int32_t>(I)), Type);
          const int32_t Target = ToStore ? Marks[I].Store[Type] : Marks[I].Usage[Type];
          const int32_t Need = Target - Stock;
          // With 3 in the pool, an element needing 5 is passed over and a later one needing 2 is
          // still served.
          if (Need > 0 && Pool >= Need) {
            Stock += Need;
            Pool -= Need;
            Gave = true;
          }
        }
      }
    }
    // What no element could take whole goes to the last one, even above its store, so that the
    // balance leaves the unit's total unchanged.
    if (Pool > 0) StockOf(*U.Get(U.Count() - 1), Type) += Pool;
  }
  if (!Memo) return nullptr;
  // Recorded after the redistribution, since the next call compares the live stocks with these to
  // decide whether it can return early.
  for (size_t I = 0; I < N; ++I) {
    const TSubUnit& E = *U.Get(static_cast<int32_t>(I));
    Marks[I].Stock[0] = E.Supply;
    Marks[I].Stock[1] = E.Ammo;
    Marks[I].Stock[2] = E.Power;
  }
  Memo->Group = U.GetGroup();
  return Memo->Marks.data();
}

}  // namespace

void TUnit::BalanceSupplies() { BalanceUnit(*this); }

// Strips the sharing elements down to their usage and returns the sum taken, without balancing
// first. With a valid memo it works on the stocks directly, so a stock of 9 with a usage of 4
// yields 5; otherwise each element's GiveExcess does the work.
int64_t GiveUnitExcess(TUnit& U, int32_t Type) {
  const TSupplyMark* Known = KnownType(Type) ? CurrentMarks(U) : nullptr;
  int64_t Pool = 0;
  for (int32_t I = 0; I < U.Count(); ++I) {
    TSubUnit& E = *U.Get(I);
    if (!E.GetShareSupply()) continue;
    if (!Known) {
      Pool += E.GiveExcess(Type);
      continue;
    }
    int32_t& Stock = StockOf(E, Type);
    const int32_t Usage = Known[I].Usage[Type];
    if (Usage >= Stock) continue;
    Pool += Stock - Usage;
    // The stock recorded in the mark stays as it was, so the next balance sees the difference and
    // redistributes.
    Stock = Usage;
  }
  return Pool;
}

// Compares the unit's stocks with its usages scaled by the stack's percentage; a negative result
// is a shortfall. Stocks of 30 against usages of 20 at 150 percent give 0. A requested balance
// covers all three types.
int32_t TUnit::GetSupExcess(int32_t Type, bool Balance) {
  const TSupplyMark* Balanced = Balance ? BalanceUnit(*this) : nullptr;
  if (!KnownType(Type)) {
    ReportType("TUnit.GetSupExcess", Type);
    return 0;
  }
  // Without a balance a valid memo may still lend its usages, but the stocks are read live because
  // they may have changed since.
  const TSupplyMark* Known = Balance ? Balanced : CurrentMarks(*this);
  int32_t Stocks = 0, Usages = 0;
  for (int32_t I = 0; I < Count(); ++I) {
    TSubUnit& E = *Get(I);
    Stocks += StockOf(E, Type);
    Usages += Known ? Known[I].Usage[Type] : UsageOf(E, Type);
  }
  const int32_t Percent = Group ? Group->GetSupplyUsageMod(Type) : 100;
  return Stocks - RoundHalfEven(static_cast<double>(Usages) * Percent / 100.0);
}

// Balances, then sums store minus stock. An element above its store counts negatively: a store of
// 4 holding 6 adds -2, so the answer can fall below 0.
int32_t TUnit::GetSupFreeStorage(int32_t Type) {
  const TSupplyMark* Known = BalanceUnit(*this);
  if (!KnownType(Type)) {
    ReportType("TUnit.GetSupFreeStorage", Type);
    return 0;
  }
  int32_t Free = 0;
  for (int32_t I = 0; I < Count(); ++I) {
    TSubUnit& E = *Get(I);
    Free += (Known ? Known[I].Store[Type] : StoreOf(E, Type)) - StockOf(E, Type);
  }
  return Free;
}

// One element short of its store is enough for false, whatever the others hold in surplus, which
// is why a balance can be asked for first. A unit without elements counts as full.
bool TUnit::IsFullySupplied(int32_t Type, bool Balance) {
  if (Balance) BalanceSupplies();
  if (!KnownType(Type)) {
    ReportType("TUnit.IsFullySupplied", Type);
    return true;
  }
  for (const auto& E : *this)
    if (StockOf(*E, Type) < StoreOf(*E, Type)) return false;
  return true;
}

bool TUnit::HasSupplyExcess() { return GetSupExcess(0, true) >= 0; }

// The first check balances all three types at once, so the ammunition and power checks can skip
// that step and must stay behind it.
bool TUnit::NeedsSupply() {
  return !(IsFullySupplied(0, true) && IsFullySupplied(1, false) && IsFullySupplied(2, false));
}

// Deals out single points in rounds to elements with room: 5 points with rooms of 1 and 4 fill
// both. What finds no room is dropped, and the caller is not told.
void TUnit::FillSupplies(int32_t Type, int32_t Amount) {
  if (!KnownType(Type)) {
    ReportType("TUnit.FillSupplies", Type);
    return;
  }
  bool Gave = true;
  while (Amount > 0 && Gave) {
    Gave = false;
    for (const auto& E : *this) {
      if (Amount <= 0) break;
      int32_t& Stock = StockOf(*E, Type);
      if (Stock < StoreOf(*E, Type)) {
        ++Stock;
        --Amount;
        Gave = true;
      }
    }
  }
}

// Takes single points in rounds from elements that still hold some, without regard to usage; a
// demand above the unit's stock empties it.
void TUnit::DrainSupplies(int32_t Type, int32_t Amount) {
  if (!KnownType(Type)) {
    ReportType("TUnit.DrainSupplies", Type);
    return;
  }
  bool Took = true;
  while (Amount > 0 && Took) {
    Took = false;
    for (const auto& E : *this) {
      if (Amount <= 0) break;
      int32_t& Stock = StockOf(*E, Type);
      if (Stock > 0) {
        --Stock;
        --Amount;
        Took = true;
      }
    }
  }
}

// Refuses as a whole when the excess over the scaled usage is below Amount. A refusal takes
// nothing, though the balance may already have moved stocks between elements.
bool TUnit::TakeSupplies(int32_t Type, int32_t Amount) {
  if (GetSupExcess(Type, true) < Amount) return false;
  if (!KnownType(Type)) return true;  // reported by the excess; nothing to take
  int32_t Taken = 0;
  // A single element may drop below its own usage here, since the test above concerns the unit's
  // total.
  for (int32_t Pass = 0; Pass < Amount && Taken < Amount; ++Pass) {
    bool Took = false;
    for (const auto& E : *this) {
      if (Taken >= Amount) break;
      int32_t& Stock = StockOf(*E, Type);
      if (Stock >= 1) {
        --Stock;
        ++Taken;
        Took = true;
      }
    }
    if (!Took) break;
  }
  return true;
}

// Balances, then charges each element its usage. True means that no element ran short; an unknown
// type is logged and also answers true.
bool TUnit::ConsumeSupplies(int32_t Type) {
  BalanceSupplies();
  if (!KnownType(Type)) {
    ReportType("TUnit.ConsumeSupplies", Type);
    return true;
  }
  const int32_t P = Group ? Group->GetSupplyUsageMod(Type) : 100;
  bool Result = true;
  for (const auto& E : *this) {
    int32_t Taken = 0;
    if (Type == 0) {
      // A negative usage adds to the stock, and dividing by P shrinks that gain as P rises: at 200
      // percent a usage of -10 brings in 5, while a usage of 10 costs 20. P of 0 is caught ahead
      // of the division.
      const int32_t U = E->GetSupplyUsage();
      if (U >= 0)
        Taken = RandomRound(static_cast<double>(U) * P / 100.0);
      else
        Taken = P == 0 ? 0 : RandomRound(static_cast<double>(U) * 100.0 / P);
    } else {
      Taken = UsageOf(*E, Type);
    }
    int32_t& Stock = StockOf(*E, Type);
    Stock -= Taken;
    // A short element is emptied and turns the result false, but the loop goes on, so the
    // remaining elements still pay.
    if (Stock < 0) {
      Stock = 0;
      Result = false;
    }
  }
  return Result;
}

// ---- damage -------------------------------------------------------------------------------------

int32_t TUnit::CheckDamages(std::vector<TSubUnit*>& Elements, bool UpdateStack) {
  // Returns 1 when no element is left, 2 when only struck-down leaders remain, and 0 otherwise.
  // Other elements at 0 hits are deleted at once; leaders stay, so that CheckLeaderEscape can
  // settle their fate. In the caller's list Elements, a deleted element becomes null.
  TFaction* F = GetFaction();
  int32_t Struck = 0;
  // Runs backwards, because a deletion shifts the elements behind it.
  for (int32_t I = Count() - 1; I >= 0; --I) {
    TSubUnit* E = Get(I);
    // No model survives at 0 hits.
    if (E->Hits > 0) continue;
    if (E->IsLeader()) {
      ++Struck;
      continue;
    }
    if (!F) {
      Log({"TUnit.CheckDamages, Erroneous Logic."}, FullDebug ? sevError : sevWarning);
    } else if (F->LossCause != 6) {
      const int32_t GroupUID = Group ? Group->UID : ParentGroupUID;
      const int32_t Region = Group ? Group->StartSubSpace : StartSubSpace;
      const int32_t Cause = F->LossCause;
      TLoss* Rec = nullptr;
      if (F->PendingLosses.Count() > 0) {
        // The newest record alone is compared, so consecutive losses with the same stack, cause
        // and region share one: three elements lost in one call can give a single record with
        // Losses of 3.
        TLoss* Last = F->PendingLosses.Get(F->PendingLosses.Count() - 1);
        if (Last && Last->GroupUID == GroupUID && Last->Kind == Cause && Last->SubSpace == Region)
          Rec = Last;
      }
      if (!Rec) {
        const int32_t Day = GameWorld ? GameWorld->Host.Day : 0;
        auto New = std::make_unique<TLoss>(GroupUID, Group ? Group->GetName() : std::string(),
                                           Region, Day, static_cast<uint8_t>(Cause));
        // The raw pointer is taken before the move, which leaves New empty.
        Rec = New.get();
        F->PendingLosses.Add(std::move(New));
      }
      ++Rec->Losses;
      const TModel* M = E->GetModel();
      if (!M || M->VPValue < 1) {
        ++Rec->MinorLosses;
      } else {
        // Naval, land and air names, by the model's domain.
        TStringList& Names =
            E->GetDomain() == 2 ? Rec->Names1 : E->GetDomain() == 1 ? Rec->Names3 : Rec->Names2;
        Names.Add(E->GetName());
      }
    }
    // Nothing may point at the element once it is freed.
    std::replace(Elements.begin(), Elements.end(), E, static_cast<TSubUnit*>(nullptr));
    if (Group) {
      auto& All = Group->AllSubUnits;
      All.erase(std::remove(All.begin(), All.end(), E), All.end());
      if (Group->Leader == E) {
        Group->Leader = nullptr;
        Group->LeaderValid = 0;
      }
    }
    Delete(I);
  }
  if (Count() == 0) return 1;
  if (UpdateStack && Group) Group->Update(updMove);
  if (Struck > 0 && Struck == Count()) return 2;
  // A struck leader beside a troop element with 3 hits returns to 1 hit and the result is 0; with
  // two leaders in the unit, a struck one stays at 0.
  if (Struck > 0 && CountLeaders() == 1) {
    // A single leader with troops survives.
    for (const auto& E : *this)
      if (E->IsLeader() && E->Hits <= 0) E->Hits = 1;
  }
  return 0;
}

// Serves callers that hold no element list; the losses are still noted for the faction.
int32_t TUnit::CheckDamagesSilent(bool UpdateStack) {
  std::vector<TSubUnit*> None;
  return CheckDamages(None, UpdateStack);
}

// Inflicts the hits one at a time and refills the bag for each, because the previous hit may have
// changed a weight or deleted an element and shifted the indices. Elements enter with their hits
// as weight, 6 against 2 for instance.
int32_t TUnit::InflictRandomHits(int32_t Count_, int32_t FloorPercent) {
  try {
    TRandomBag Bag;
    for (int32_t N = 0; N < Count_; ++N) {
      Bag.Clear();
      for (int32_t I = 0; I < Count(); ++I)
        if (Get(I)->Hits > 0 && !Get(I)->IsLeaderOnly()) Bag.Add(I, Get(I)->Hits, false);
      // Leader-only elements become targets once no other element has hits left; failing that too,
      // every element enters with weight 1.
      if (Bag.Count() == 0)
        for (int32_t I = 0; I < Count(); ++I)
          if (Get(I)->Hits > 0) Bag.Add(I, Get(I)->Hits, false);
      if (Bag.Count() == 0)
        for (int32_t I = 0; I < Count(); ++I) Bag.Add(I, 1, false);
      if (Bag.Count() == 0) break;
      TSubUnit* E = Get(Bag.Draw(false, false));
      const TModel* M = E->GetModel();
      // With FloorPercent 50 and a model of 10 hits the floor is 5: an element at 5 can still be
      // drawn, but it loses nothing and the hit is used up.
      const int32_t Floor =
          RoundHalfEven(static_cast<double>(FloorPercent) * (M ? M->Hits : 0) / 100.0);
      if (E->Hits > Floor) E->Hits -= 1;
      const int32_t R = CheckDamagesSilent(false);
      if (R == 1 || R == 2) break;
    }
  } catch (const std::exception& Ex) {
    Log({"TUnit.InflictRandomHits", "Exception caught:", Ex.what()}, sevError);
  }
  // Updates the stack once for the whole series, and runs after a caught exception as well. If the
  // loop ended on 1 or 2, the same answer comes out again.
  return CheckDamagesSilent(true);
}

int32_t TUnit::GetAvgProtection() {
  if (!Group) return 0;
  Group->BuildBattleBonuses(-1);
  const int32_t Region = Group->StartSubSpace;
  const TTerrainDef* Terrain = TerrainOf(Region);
  int32_t Level = 1;
  // When InCS is 1, a finished fort sets both terrain and level; failing that, a finished city
  // sets the terrain at level 1. Structures under construction leave the region's own terrain in
  // force.
  if (Group->InCS == 1) {
    TRegionCmns* Cmns = WorldCommons();
    TStructure* Fort = Cmns ? Cmns->GetFort(Region) : nullptr;
    TStructure* City = Cmns ? Cmns->GetCity(Region) : nullptr;
    if (Fort && !Fort->IsInConstruction()) {
      Terrain = TerrainDefs ? TerrainDefs->FortTerrain : nullptr;
      Level = Fort->Level;
    } else if (City && !City->IsInConstruction()) {
      Terrain = TerrainDefs ? TerrainDefs->CityTerrain : nullptr;
    }
  }
  const int32_t Weather = Group->GetWeather();
  const bool Defending = Group->Posture != 0;
  int32_t Sum = 0;
  for (const auto& E : *this) {
    const TModel* M = E->GetModel();
    const int32_t SubType = M ? M->SubType : 0;
    int32_t P = E->GetProtection();
    // The protection part of the battle bonuses.
    P += Group->GetBattleBonuses(Terrain ? Terrain->UID : -1, E.get(), nullptr)->Bonus3;
    if (Terrain && SubType >= 0 && SubType < SubTypeCount)
      P += Defending ? Terrain->GetDEFProt(Weather, SubType, Level)
                     : Terrain->GetATKProt(Weather, SubType, Level);
    // Entrenchment counts in full for subtype 4 and up to cbtMaxEntrenchNotArt for the others.
    if (Defending)
      P += SubType == 4 ? Group->Entrenchment
                        : std::min(Group->Entrenchment, cbtMaxEntrenchNotArt);
    Sum += P;
  }
  return RoundHalfEven(static_cast<double>(Sum) / std::max(1, Count()));
}

// ---- leader escape and evacuation -------------------------------------------------------------

int32_t TUnit::CheckLeaderEscape() {
  // Only a unit reduced to struck-down leaders goes on to try an escape. The answer stays 2 after
  // a successful evacuation and becomes 1 when the roll, the search or the move fails.
  const int32_t R = CheckDamagesSilent(true);
  if (R != 2) return R;
  const int32_t Here = Group ? Group->StartSubSpace : StartSubSpace;
  if (GetEscapeChance() >= Dice(100)) {
    TIntList Excluded;
    Excluded.AddInt(Here);
    TRegion* Refuge = FindEscapeRegion(Excluded);
    if (Refuge && Evacuate(Refuge)) return 2;
  }
  // The leader is lost.
  if (TFaction* F = GetFaction()) F->Events.MakeLeaderLostBatlEvent(Count() > 0 ? Get(0)->GetName() : GetName(), Here);
  // This method deletes nothing itself: the returned 1 tells the caller of the loss, while the
  // stack determines its leader again and rebuilds its bonuses.
  if (Group) {
    Group->CalcLeader();
    Group->BuildBattleBonuses(-1);
  }
  return 1;
}

// Judged by the first element alone: ranks 3 and 2 give 100 and 95, other ranks 90, and a unit not
// headed by a leader 0. The cap brings 102 back to 100.
int32_t TUnit::GetEscapeChance() {
  if (Count() == 0 || !Get(0)->IsLeader()) return 0;
  TSubUnit* L = Get(0);
  const int32_t Rank = L->GetLeaderRank();
  int32_t Chance = Rank == 3 ? 100 : Rank == 2 ? 95 : 90;
  if (Rank == 3 && L->GetSeniority() == 1) Chance += 2;
  return std::min(Chance, 100);
}

TRegion* TUnit::FindEscapeRegion(const TIntList& Excluded) {
  if (!Group) return nullptr;
  try {
    TFaction* F = GetFaction();
    const TRegionDefs* Map = GetRegionDefs();
    TRegionCmns* Cmns = WorldCommons();
    if (!F || !Map || !Cmns) return nullptr;
    TIntList Candidates;
    // The wider search, 6 steps and restricted by VPOnly, runs only if 3 steps yield no usable
    // city, so a near refuge is preferred.
    for (const auto& [Steps, VPOnly] : {std::pair{3, false}, std::pair{6, true}}) {
      TIntList InRange;
      Map->GetRegionsInRange(Group->StartSubSpace, InRange, Steps, true, nullptr);
      TIntList Cities;
      Cmns->GetFriendlyCitiesInList(InRange, &Cities, F->UID, VPOnly);
      Candidates.Clear();
      for (int32_t I = 0; I < Cities.Count(); ++I) {
        const int32_t R = Cities.GetInt(I);
        if (Excluded.Contains(R, false)) continue;
        TRegion* View = F->Regions.Fetch(R, false);
        // A region for which the faction has no view is accepted as not besieged.
        if (View && View->Besieged) continue;
        Candidates.AddInt(R);
      }
      if (Candidates.Count() > 0) break;
    }
    if (Candidates.Count() == 0) return nullptr;
    TRandomBag Bag;
    for (int32_t I = 0; I < Candidates.Count(); ++I) Bag.Add(Candidates.GetInt(I), 1, false);
    return F->Regions.Fetch(Bag.Draw(false, false), true);
  } catch (const std::exception& Ex) {
    Log({"TBattleEngine.GetRegionForGhostedLeader", "Exception caught:", Ex.what()}, sevCritical);
    return nullptr;
  }
}

bool TUnit::Evacuate(TRegion* Region) {
  if (!Region) {
    Log({"TUnit.Evacuate", "no region defined when evacuating unit", GetName()}, sevError);
    return false;
  }
  TFaction* F = GetFaction();
  if (!F) return false;
  TGroup* Refuge = F->CreateGroup(Region, -2, GetName(), GetKind(), 0, false, 0, 1);
  if (!Refuge || !Refuge->AddUnit(this, updMove)) return false;
  Refuge->UpdateName();
  // Done only after the move has succeeded. Without at least 1 hit, the next CheckDamages would
  // find the leader struck down again.
  for (const auto& E : *this) E->Hits = std::max(E->Hits, 1);
  if (HasLeader()) {
    // The leader's escape (subtype 64, the leader-recovered message).
    const TModel* M = Count() > 0 ? Get(0)->GetModel() : nullptr;
    F->Events.MakeLeaderRecoverEvent(M ? M->Name : GetName(), Refuge->StartSubSpace);
    FixType = Dice(6);
  }
  return true;
}

// ---- attrition ----------------------------------------------------------------------------------

void TUnit::ApplyAttrition(TRegion* Region) {
  const int32_t RegionUID = Region ? Region->UID : (Group ? Group->StartSubSpace : -1);
  const TRegionCmn* Cmn = Region ? Region->GetRegionCmn() : nullptr;
  const bool Outside = !Group || Group->InCS != 1;
  for (const auto& E : *this) {
    int32_t P = E->GetSupHitPen();
    // An element without a penalty skips the surcharges, and its turn count does not rise.
    if (P != 0) {
      // The count is read before it is raised, so the first turn adds 0 and the third adds 10. A
      // penalty of 10 on the third turn in harsh weather makes 45: of 20 maximum hits 9 are lost,
      // and 45 cohesion under rulCohesion.
      P += 5 * E->NoSupplyTurns;
      if (Outside && Cmn && Cmn->Forage == 1) P += 20;
      if (RegionHarshness(RegionUID) != 0) P += 25;
      ++E->NoSupplyTurns;
    }
    const int32_t Loss = std::max(1, P * E->MaxHits() / 100);
    // An element may reach 0 hits here; its removal is left to a later CheckDamages.
    E->Hits = std::max(0, E->Hits - Loss);
    if (rulCohesion) E->Cohesion = std::max(0, E->GetCohesion() - Loss * 5);
  }
}

int32_t TUnit::ApplyRegionAttrition(TRegion* Region) {
  // Setting 0 turns region attrition off, and setting 1 spares factions with an AI level above 0.
  // Units of kind 2 and factions at AI level 4 are exempt at every setting.
  if (HardAttrition == 0 || !Region) return 0;
  if (GetKind() == 2) return 0;
  TFaction* F = GetFaction();
  if (!F || F->GetAILevel() == 4) return 0;
  if (HardAttrition == 1 && F->GetAILevel() > 0) return 0;
  const int32_t R = Region->UID;
  TRegionCmns* Cmns = WorldCommons();
  const TRegionCmn* Cmn = Region->GetRegionCmn();
  // C scales the cohesion loss and H the hit loss, both in percent. The city case assigns its
  // values, so it must stay ahead of the cases that add to them.
  int32_t C = 100, H = 100;
  if (Cmns && Cmns->HasCityScapeStruc(R) && Cmns->IsStrucOwnerInAlliance(F, R)) {
    C = 100 + cohCityScapeMod;
    H = 100 + atrCityScapeMod;
  }
  if (Cmn && Cmn->Forage == 1) {
    C += cohPillagedMod;
    H += atrPillagedMod;
  }
  const int32_t Harsh = RegionHarshness(R);
  if (Harsh == 1) H += atrHarshWeaMod;
  if (Harsh == 2) H += atrVHarshWeaMod;
  const int32_t Fatigue = RegionFatigue(R);
  if (Fatigue == 1) C += cohHarshWeaMod;
  if (Fatigue == 2) C += cohVHarshWeaMod;
  const double L = Region->GetLoyaltyValue();
  C += RoundHalfEven(L / 100.0 * cohLoyaltyMod);
  H += RoundHalfEven(L / 100.0 * atrLoyaltyMod);
  if (TFaction* Loyal = Cmns ? Cmns->GetLoyalFaction(R) : nullptr; Loyal && Loyal->IsEnemy(F)) {
    // The first of the faction's scorched-earth levels is its level of scorched earth.
    const double S = Loyal->GetScorchedEarthLevels()[0];
    C += RoundHalfEven(S / 100.0 * cohScorchedEarthMod);
    H += RoundHalfEven(S / 100.0 * atrScorchedEarthMod);
  }
  const double D = DaysPerTurn;
  int32_t Applied = 0;
  for (const auto& E : *this) {
    // Both losses grow with the days per turn. A base cohesion loss of 200 at C 150 over 15 days
    // comes to 45; a base attrition of 100 at H 200 on 10 hits over 15 days comes to 3.
    const int32_t CohLoss = RandomRound(E->GetBaseCohLoss() / 100.0 * C / 100.0 * D);
    const int32_t HitLoss =
        RandomRound(E->GetBaseAttrition() / 10000.0 * H / 100.0 * E->Hits * D);
    if (CohLoss > 0) {
      E->Cohesion = std::max(1, E->GetCohesion() - CohLoss);
      ++Applied;
    }
    if (HitLoss > 0) {
      // Losses stop at 1, so unlike ApplyAttrition this cannot bring an element down to 0 hits. An
      // element that loses both cohesion and hits counts twice in Applied.
      E->Hits = std::max(1, E->Hits - HitLoss);
      ++Applied;
    }
  }
  return Applied;
}
