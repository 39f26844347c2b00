// A game of merchandises and commerce ships alone, for the economy module's readings (price
// coefficients, buyers' weights) without a world of factions: each faction's ships stand in
// every region, none unless set.
#pragma once

#include <cstdint>
#include <map>

#include "database/UEcoWorldLink.h"

namespace qortest {

class TMerchandisesGame : public TEcoWorld {
public:
  explicit TMerchandisesGame(TMerchandises* M) : FM(M) {}
  TMerchandises* GetMerchandises() const override { return FM; }
  int32_t FactionCount() const override { return 0; }
  TFaction* GetFaction(int32_t) const override { return nullptr; }
  TFaction* GetFactionByUID(int32_t, bool) const override { return nullptr; }
  int32_t GetFactionUID(const TFaction*) const override { return -1; }
  int32_t GetFactionKind(const TFaction*) const override { return 0; }
  TMerchandises* GetFactionMerchandises(const TFaction*) const override { return FM; }
  void GetSoldResList(TFaction*, TEcoResourceRefs&, int32_t, bool, bool, bool) override {}
  bool HoldsTradeArea(const TFaction*, const TArea*) const override { return false; }
  void GetCommerceShipFactions(int32_t, TFactionRefs&, bool) override {}
  int32_t GetCommerceShipsNb(TFaction* F, int32_t) override {
    const auto It = Ships.find(F);
    return It == Ships.end() ? 0 : It->second;
  }
  std::map<const TFaction*, int32_t> Ships;

private:
  TMerchandises* FM;
};

}  // namespace qortest
