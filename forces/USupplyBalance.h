// The scope in which units keep their supply balance between queries.
#pragma once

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
