/*
 * Fills weighted bags with repeated entries and draws from them by a uniform random index, so a
 * value's share of the entries is its chance. Both bags use the same rounding and removal helpers;
 * the integer bag also writes itself to its dump file after an addition or removal, including a
 * removal made by a draw.
 */
#include "core/URandomBag.h"

#include <algorithm>
#include <cmath>

#include "core/UGlobProcCalendar.h"
#include "core/UProfiler.h"
#include "core/USettings.h"
#include "core/ZuProcUtils.h"

namespace {
// Copies that one Add puts in; 0 when none.
int32_t CopiesOf(double Weight, bool Unlimited, const char* Place) {
  // Tested first because a not-a-number weight would make the comparisons below false and reach
  // the integer cast.
  if (std::isnan(Weight)) return 0;
  // 2.5 gives 2 copies, 3.5 gives 4, and 0.5 gives 0, which adds nothing.
  double N = std::nearbyint(Weight);  // halves to even
  if (N <= 0) return 0;
  if (!Unlimited && N > RandomBagMaxCopies) {
    if (FullDebug)
      Log({Place, N, "max allowed:", RandomBagMaxCopies}, sevError);
    N = RandomBagMaxCopies;
  }
  // Even an unlimited bag stays addressable by a 32-bit count.
  if (N > 0x3FFFFFFF) N = 0x3FFFFFFF;
  return static_cast<int32_t>(N);
}

template <class T>
void RemoveValue(std::vector<T>& Entries, T Value, bool All) {
  if (All) {
    // The remaining entries keep their order; filling the gaps from the end would change what
    // later seeded draws pick.
    Entries.erase(std::remove(Entries.begin(), Entries.end(), Value), Entries.end());
    return;
  }
  auto It = std::find(Entries.begin(), Entries.end(), Value);
  if (It != Entries.end()) Entries.erase(It);
}
}  // namespace

int32_t TRandomBag::CopiesFor(double Weight, bool Unlimited) {
  return CopiesOf(Weight, Unlimited, "TRandomBag.Add: Too much occurences:");
}

void TRandomBag::Add(int32_t Value, double Weight, bool Unlimited) {
  int32_t N = CopiesFor(Weight, Unlimited);
  if (N <= 0) return;
  Entries.insert(Entries.end(), static_cast<size_t>(N), Value);
  Dump();
}

int32_t TRandomBag::Draw(bool Remove, bool RemoveAll) {
  if (Entries.empty()) return MinInt;
  int32_t Result = Entries[static_cast<size_t>(Random(Count()))];
  // The parameter Remove hides the method of that name, hence the this->.
  if (Remove) this->Remove(Result, RemoveAll);
  return Result;
}

void TRandomBag::Remove(int32_t Value, bool All) {
  RemoveValue(Entries, Value, All);
  Dump();
}

void TRandomBag::SaveToList(TStringList& List) const {
  List.Clear();
  for (int32_t V : Entries) List.Add(std::to_string(V));
}

void TRandomBag::Dump() const {
  if (DumpFile.empty()) return;
  TStringList List;
  SaveToList(List);
  List.SaveToFile(DumpFile);
}

void TRandomPntBag::Add(void* Value, double Weight, bool Unlimited) {
  int32_t N = CopiesOf(Weight, Unlimited, "TRandomPntBag.Add: Too much occurences:");
  if (N <= 0) return;
  Entries.insert(Entries.end(), static_cast<size_t>(N), Value);
}

void* TRandomPntBag::Draw(bool Remove, bool RemoveAll) {
  if (Entries.empty()) return nullptr;
  void* Result = Entries[static_cast<size_t>(Random(Count()))];
  if (Remove) this->Remove(Result, RemoveAll);
  return Result;
}

void TRandomPntBag::Remove(void* Value, bool All) { RemoveValue(Entries, Value, All); }
