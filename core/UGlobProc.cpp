/*
 * Hands out identifiers from two process-wide counters, finds items by UID through bisection,
 * orders objects for sorting and turns delimited text into integer lists. The game counter also
 * learns from stored UIDs passed to it, while the interface counter moves on new requests alone.
 * FastFindIn relies on the ascending order that CompareUID gives. Both text readers share one
 * template and differ in the list they add to.
 */
#include "core/UGlobProc.h"

#include <vector>

#include "core/UProfiler.h"
#include "core/ZuProcFiles.h"
#include "core/ZuProcUtils.h"

int32_t cuUID = FirstGameUID;
bool FreezeGameUIDs = false;
int32_t SystemUIDCounter = FirstSystemUID;

// ---- UIDs ----------------------------------------------------------------------------------

int32_t MakeGameUID(int32_t Requested) {
  // Tested first, so neither case touches the counter; while frozen, even a request of uidNew
  // comes back as -2.
  if (Requested == uidNone || FreezeGameUIDs) return Requested;
  // uidNew lies far below the counter and skips this branch. With cuUID at 1000001, a stored
  // 1000005 moves the counter to 1000006 and is itself returned below.
  if (Requested >= cuUID) {
    // A stored UID: the counter moves past it (and stays put at the top of the range).
    if (Requested < MaxInt) cuUID = Requested + 1;
    else cuUID = MaxInt;
  }
  if (Requested != uidNew) return Requested;
  int32_t R = cuUID;
  if (cuUID < MaxInt) ++cuUID;
  if (R == 2147482646)
    Log({"UGlobProc", "Make Game UID will stall within minutes!"}, sevWarning);
  return R;
}

// UIDs still in use must pass through MakeGameUID again after this, or new draws could repeat
// them.
void ResetGameUIDs() { cuUID = FirstGameUID; }

int32_t MakeSystemUID(int32_t Requested) {
  // Unlike a game UID, a stored interface UID does not raise the counter.
  if (Requested != uidNew) return Requested;
  int32_t R = SystemUIDCounter;
  if (SystemUIDCounter < MaxInt) ++SystemUIDCounter;
  // Tested after the increment, so the warning comes with the draw that returned 998999.
  if (SystemUIDCounter == 999000)
    Log({"UGlobProc", "Make System UID is coming within higher limit!"}, sevWarning, true, false,
        0);
  return R;
}

int32_t FastFindIn(int32_t Count, int32_t (*UIDAt)(const void* Ctx, int32_t Index),
                   const void* Ctx, int32_t UID) {
  if (Count <= 0) return -1;
  int32_t Low = 0, High = Count - 1, Probes = 0;
  // Halving a 32-bit count takes at most 31 probes, so the limit of 10000 is a mere backstop. For
  // UIDs 10, 20, 30, 40, 50 and a search for 40, Mid is 2 (30), then 3, which is returned. Among
  // equal UIDs, whichever is probed first wins.
  while (Low <= High && Probes <= 10000) {
    int32_t Mid = Low + (High - Low) / 2;
    ++Probes;
    int32_t U = UIDAt(Ctx, Mid);
    if (U == UID) return Mid;
    if (U < UID)
      Low = Mid + 1;
    else
      High = Mid - 1;
  }
  if (Probes > 10000)
    Log({"FastFind", "Erroneous logic in Fast Find method"}, sevCritical);
  return -1;
}

// ---- Comparers -----------------------------------------------------------------------------

namespace {
// Compares instead of subtracting, since a difference of two distant values could overflow.
inline int32_t Cmp(int32_t A, int32_t B) { return A < B ? -1 : (A > B ? 1 : 0); }
}  // namespace

int32_t CompareUID(const TUIDObject* Item1, const TUIDObject* Item2) {
  return Cmp(Item1->UID, Item2->UID);
}

int32_t ComparePairAsc(const TIntObject* Item1, const TIntObject* Item2) {
  int32_t R = Cmp(Item1->First, Item2->First);
  return R != 0 ? R : Cmp(Item1->Second, Item2->Second);
}

int32_t ComparePairDesc(const TIntObject* Item1, const TIntObject* Item2) {
  // Swapping the arguments reverses both keys, the tie-break included.
  return ComparePairAsc(Item2, Item1);
}

int32_t ComparePairBySecondAsc(const TIntObject* Item1, const TIntObject* Item2) {
  int32_t R = Cmp(Item1->Second, Item2->Second);
  return R != 0 ? R : Cmp(Item1->First, Item2->First);
}

int32_t ComparePairBySecondDesc(const TIntObject* Item1, const TIntObject* Item2) {
  return ComparePairBySecondAsc(Item2, Item1);
}

// ---- Lists and arrays from text ------------------------------------------------------------

namespace {

// Every field of S (counted strictly, read merged) converted with Default, handed to Add.
template <class TAdd>
bool FieldsToInts(const std::string& S, int32_t Default, char Delim, TAdd Add) {
  // The two ways of counting differ on empty fields: "1||2" has three strict fields but two merged
  // words, so the third pass reads past the last word. A failed conversion does not stop the loop,
  // and the list still grows by N.
  int32_t N = CountFields(S, Delim);
  bool Result = true;
  for (int32_t I = 1; I <= N; ++I) {
    int32_t V = 0;
    if (!TryStrToInt(GetWord(S, I, Delim, true), V, Default)) Result = false;
    Add(V);
  }
  return Result;
}

}  // namespace

bool TextToIntList(const std::string& S, TIntList& List, int32_t Default, char Delim) {
  return FieldsToInts(S, Default, Delim, [&List](int32_t V) { List.AddInt(V); });
}

bool TextToIntegerList(const std::string& S, TIntegerList& List, int32_t Default, char Delim) {
  return FieldsToInts(S, Default, Delim, [&List](int32_t V) { List.Add(V); });
}

// N values cannot cover all of 1 to N + 1, so the answer lies in that range and larger values can
// be ignored. For 1, 2, 4, N is 3, the 4 is skipped and 3 is returned; an empty list gives 1.
int32_t FirstFreeInt(const TIntList& List) {
  // Every value read once and marked (a text that is no integer raises, as a scan would):
  // naming a faction's stacks asks this once per stack of lists as long as the faction's.
  const int32_t N = List.Count();
  std::vector<char> Used(static_cast<size_t>(N) + 1, 0);
  for (int32_t I = 0; I < N; ++I)
    if (const int32_t V = List.GetInt(I); V >= 1 && V <= N) Used[static_cast<size_t>(V)] = 1;
  for (int32_t I = 1; I <= N; ++I)
    if (!Used[static_cast<size_t>(I)]) return I;
  return N + 1;
}

void GrowStringArray(TStringArray& A, int32_t N) {
  if (N > 0) A.resize(A.size() + static_cast<size_t>(N));
}

void WriteLast(TStringArray& A, const std::string& S, bool Append) {
  // back() on an empty vector is undefined, so the text is reported and dropped.
  if (A.empty()) {
    Log({"UGlobProc.WriteLast", "Not enough memory allocated while trying to write", S},
        sevError);
    return;
  }
  if (Append)
    A.back() += S;
  else
    A.back() = S;
}

void AppendString(TStringArray& A, const std::string& S) {
  GrowStringArray(A, 1);
  WriteLast(A, S, false);
}

std::string UGlobProc::FindFiles(const std::string& Mask, bool Recursive) {
  // The leading :: picks the global function; without it this one would call itself.
  return ::FindFiles(Mask, Recursive);
}
