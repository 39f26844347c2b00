// Each merchandise's market price read once for the sold and bought lists of one faction or of
// every faction of a phase, and those lists refreshed through it.
#pragma once

#include <cstdint>
#include <vector>

class TDoubleList;
class TFaction;

// Each merchandise's price as MarketPrice gives it, read once, with the market's price list
// read in one pass instead of searched by text for each merchandise: the entries repeat
// merchandises, and the list holds every merchandise. The first entry whose key is the
// merchandise's text counts, as the search finds it; with a sorted list, whose search goes by
// halves, each merchandise is left to MarketPrice. The table reads the market's list as it
// stands when made: it serves only while neither that list nor the merchandises change.
class TMarketPrices {
public:
  TMarketPrices();
  int32_t Of(int32_t MerchUID) {
    // A merchandise of the table (none without the market's list): its price once read.
    const size_t U = static_cast<size_t>(MerchUID);
    if (U < FRead.size() && FRead[U].Known) return FRead[U].Price;
    return Read(MerchUID);
  }

private:
  int32_t Read(int32_t MerchUID);
  struct TRead {
    int32_t Price = 0;
    bool Known = false;
  };
  const TDoubleList* FList = nullptr;
  std::vector<int32_t> FAt;   // by merchandise: the entry of its price, -1 for none
  std::vector<TRead> FRead;  // by merchandise, as many as FAt
};

// TFaction::UpdateBoughtSoldLists with the prices read through Prices: a phase that refreshes
// every faction's lists, the market's prices standing still, reads them once for all.
void UpdateBoughtSoldLists(TFaction& F, bool Trim, bool Refresh, bool CountDown, TMarketPrices& Prices);
