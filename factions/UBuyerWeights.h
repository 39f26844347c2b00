// How a selling faction weighs a purchase in a trade area: what the buyer brings to every
// seller (its commerce and its ships there) apart from what depends on the seller (relations,
// transport tax), so that a matching may read the buyer's part once for all its sellers.
#pragma once

#include <cstdint>

class TFaction;
class TTradeAreaInfo;

// The buyer's part of the weight in the area (nil: no ships are counted).
struct TBuyerStanding {
  int32_t Commerce = 0;  // the buyer's commerce percent, at least 0
  int32_t Ships = 0;     // its commerce ships in the area's trade regions
};
TBuyerStanding BuyerStanding(TFaction& Buyer, const TTradeAreaInfo* TradeArea);

// The weight Seller gives a purchase of Buyer of that standing (Relative: at a relative price),
// as TFaction::CalcBuyerWeights gives it.
int32_t WeighBuyer(const TFaction& Seller, const TFaction& Buyer, const TBuyerStanding& Standing, bool Relative);
// The same, the seller's transport tax given (a matching reads it once for all its buyers).
int32_t WeighBuyer(const TFaction& Seller, int32_t SellerTransportTax, const TFaction& Buyer,
                   const TBuyerStanding& Standing, bool Relative);
// The same, the seller's relationship with the buyer given as well (a matching reads the
// relations of all its traders at once).
int32_t WeighBuyer(int32_t SellerTransportTax, int32_t Relationship, const TBuyerStanding& Standing, bool Relative);
