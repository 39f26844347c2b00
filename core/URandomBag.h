// Weighted lotteries: each candidate goes in as many times as its weight, and a draw picks
// one entry uniformly with the shared random generator. The order of the entries and the
// removal rule decide which candidate a given seed picks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/UStringList.h"

constexpr int32_t RandomBagMaxCopies = 256;  // copies per Add unless Unlimited

// A bag of integer candidates (mostly UIDs).
class TRandomBag : public TObject {
public:
  std::vector<int32_t> Entries;  // one entry per copy, in the order of insertion
  std::string DumpFile;          // when set, the bag is written there after every change

  // Appends Weight (rounded, halves to even) copies of Value; nothing for 0 or less; at most
  // 256 copies unless Unlimited.
  void Add(int32_t Value, double Weight, bool Unlimited);
  // The copies Add appends for Weight (with its report of a weight above the limit): for a
  // draw that counts the copies instead of listing them.
  static int32_t CopiesFor(double Weight, bool Unlimited);
  // Entry Random(Count); MinInt for an empty bag (no draw then). With Remove, the first copy
  // of the drawn value (every copy with RemoveAll) leaves the bag.
  int32_t Draw(bool Remove, bool RemoveAll);
  // Removes the first copy of Value, or every copy when All.
  void Remove(int32_t Value, bool All);
  void Clear() { Entries.clear(); }
  int32_t Count() const { return static_cast<int32_t>(Entries.size()); }
  // Clears List and adds one line per entry, the decimal value, in entry order.
  void SaveToList(TStringList& List) const;

private:
  void Dump() const;
};

// A bag of object references; it does not own the objects.
class TRandomPntBag : public TObject {
public:
  std::vector<void*> Entries;

  void Add(void* Value, double Weight, bool Unlimited);
  // nullptr for an empty bag (no draw then).
  void* Draw(bool Remove, bool RemoveAll);
  void Remove(void* Value, bool All);
  void Clear() { Entries.clear(); }
  int32_t Count() const { return static_cast<int32_t>(Entries.size()); }
};
