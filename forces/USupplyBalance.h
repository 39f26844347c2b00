// The scopes in which units keep their supply balance and stacks their usage modifier between
// queries, and the share a supply unit offers of its storage.
#pragma once

#include <cstdint>
#include <vector>

class TFaction;
class TGroup;
class TModel;
class TUnit;

// What a supply unit with the given storage of a type offers to share of it.
int64_t SupplyUnitShare(int32_t Storage);

// A stack's supply level of a type: what it holds in percent of its storage, at most 100; 0
// without storage (TGroup::GetSupplyLevel, for callers that keep the storage read).
int32_t SupplyLevelOf(int32_t Current, int32_t Storage);

// The store of a supply type (0 supply, 1 ammunition, 2 power) of an element of model M and
// faction F (nil: none), as TSubUnit::GetSupplyStore, GetAmmoStore and GetPowerStore give it.
int32_t ModelStore(const TModel& M, TFaction* F, int32_t Type);

// What the sharing elements of the unit hold of the type above their usage, taken from them
// (TSubUnit::GiveExcess of each), their usages read from the unit's kept balance while one
// holds.
int64_t GiveUnitExcess(TUnit& U, int32_t Type);

// TGroup::TransferSupplyPoints from From to Target, the giving units (From's, or its supply
// units alone) given in From's order.
void TransferSupplyPointsFrom(TGroup& From, const std::vector<TUnit*>& Givers, TGroup* Target, int32_t Type,
                              int32_t Count);

// Held by a host phase in which no element's supply usage or storage can change (nothing
// moves, changes model, stack or faction, and no modifier changes): a unit balanced once then
// stays balanced until its stocks or elements change, instead of being balanced again on
// every supply query. Scopes may nest; the kept balances end with the outermost.
class TSupplyBalanceScope {
public:
  TSupplyBalanceScope();
  ~TSupplyBalanceScope();
  TSupplyBalanceScope(const TSupplyBalanceScope&) = delete;
  TSupplyBalanceScope& operator=(const TSupplyBalanceScope&) = delete;
};

// Held by a host phase while no stack changes its units, leader or region (supply points alone
// move): each stack's supply usage modifier, which its abilities give, is read once and kept
// until the outermost scope ends, instead of gathering the abilities on every supply query.
class TSupplyUsageModScope {
public:
  TSupplyUsageModScope();
  ~TSupplyUsageModScope();
  TSupplyUsageModScope(const TSupplyUsageModScope&) = delete;
  TSupplyUsageModScope& operator=(const TSupplyUsageModScope&) = delete;
};
