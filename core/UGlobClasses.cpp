#include "core/UGlobClasses.h"

#include <algorithm>

#include "core/UGlobProc.h"
#include "core/UProfiler.h"
#include "core/ZuProcUtils.h"
#include "platform/ULineSpan.h"

void ReportIndexOutOfRange(const std::string& Location, const std::string& Message,
                           int32_t Index, int32_t Count) {
  Log({Location, Message, Index, Count - 1}, sevCritical);
}

// ---- TClassGen / TListGen ------------------------------------------------------------------

TClassGen::TClassGen(int32_t NStrings, int32_t NIntegers, int32_t NInt64s, int32_t NPointers)
    : Pointers(static_cast<size_t>(std::max(NPointers, 0)), nullptr),
      Int64s(static_cast<size_t>(std::max(NInt64s, 0)), 0),
      Integers(static_cast<size_t>(std::max(NIntegers, 0)), 0),
      Strings(static_cast<size_t>(std::max(NStrings, 0))) {}

TClassGen::~TClassGen() {
  Pointers.clear();
  Int64s.clear();
  Integers.clear();
  Strings.clear();
}

int32_t TListGen::AddNew(int32_t NStrings, int32_t NIntegers, int32_t NInt64s,
                         int32_t NPointers) {
  Add(std::make_unique<TClassGen>(NStrings, NIntegers, NInt64s, NPointers));
  return Count() - 1;
}

// ---- TRegionLinks --------------------------------------------------------------------------

void TRegionLinks::AddLink(int32_t RegionUID) { Add(std::make_unique<TRegionLink>(RegionUID)); }

// ---- TIntList ------------------------------------------------------------------------------

namespace {

// The digits of 0 to 99, two by two.
constexpr char DigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The decimal text of V, as IntToText writes it, at the end of Buf; its first character. Two
// digits a division: the stock lists write and search values of six or seven digits.
char* DecimalText(int32_t V, char (&Buf)[16]) {
  char* P = Buf + sizeof Buf;
  uint32_t U = V < 0 ? 0u - static_cast<uint32_t>(V) : static_cast<uint32_t>(V);
  while (U >= 100) {
    const uint32_t Pair = (U % 100) * 2;
    U /= 100;
    *--P = DigitPairs[Pair + 1];
    *--P = DigitPairs[Pair];
  }
  if (U >= 10) {
    *--P = DigitPairs[U * 2 + 1];
    *--P = DigitPairs[U * 2];
  } else {
    *--P = static_cast<char>('0' + U);
  }
  if (V < 0) *--P = '-';
  return P;
}

// Room for Extra more lines: at least eight at the first add, then twice the room. The paths
// and keyed caches grow from empty one add at a time, and each step of the vector's own growth
// moved every line.
template <class TItems>
void MakeRoom(TItems& Items, size_t Extra) {
  const size_t Needed = Items.size() + Extra;
  if (Needed > Items.capacity()) Items.reserve(std::max({Needed, 2 * Items.capacity(), size_t{8}}));
}

// Value's text appended as a line, made in its line, not moved there, a character at a time:
// it fits the line's own room, and a copy of a few characters cost a call of its own.
template <class TItems>
void AppendIntLine(TItems& Items, int32_t Value) {
  char Buf[16];
  const char* P = DecimalText(Value, Buf);
  std::string& S = Items.emplace_back().S;
  for (const char* const End = Buf + sizeof Buf; P != End; ++P) S.push_back(*P);
}

}  // namespace

int32_t TIntList::AddInt(int32_t Value) {
  // A sorted list places the line as Add does.
  if (Sorted()) return Add(IntToText(Value));
  MakeRoom(FItems, 1);
  AppendIntLine(FItems, Value);
  return Count() - 1;
}

void TIntList::AddInts(const int32_t* Values, size_t N) {
  if (Sorted()) {
    for (size_t I = 0; I < N; ++I) AddInt(Values[I]);
    return;
  }
  // The room made once, and each line written as AddInt writes it, without a call for each.
  MakeRoom(FItems, N);
  for (size_t I = 0; I < N; ++I) AppendIntLine(FItems, Values[I]);
}

namespace {

// The lines AddInt writes (an optional minus and at most nine digits), which StrToInt reads to
// the same value, are read in their plain form; any other text is left to StrToInt (and its
// error). Membership tests and reads scan these lists value by value.
inline int32_t ReadInt(const std::string& S) {
  int32_t V = 0;
  return ReadPlainDecimal(S, V) ? V : StrToInt(S);
}

}  // namespace

int32_t TIntList::GetInt(int32_t Index) const {
  // The index is tested here and only a bad one goes to CheckIndex for its error: the lists
  // are read value by value.
  if (Index < 0 || Index >= Count()) CheckIndex(Index);
  return ReadInt(FItems[static_cast<size_t>(Index)].S);
}

void TIntList::SetInt(int32_t Index, int32_t Value) {
  // A sorted list refuses the change as SetStrings reports it.
  if (Sorted()) return SetStrings(Index, IntToText(Value));
  CheckIndex(Index);
  // Written into the line's own text: the stocks change a value per transaction.
  char Buf[16];
  const char* P = DecimalText(Value, Buf);
  FItems[static_cast<size_t>(Index)].S.assign(P, static_cast<size_t>(Buf + sizeof Buf - P));
}

int32_t TIntList::IndexOfInt(int32_t Value) const {
  // A sorted list searches by halves; its answer is left to IndexOf.
  if (Sorted()) return IndexOf(IntToText(Value));
  char Buf[16];
  const char* P = DecimalText(Value, Buf);
  const size_t N = static_cast<size_t>(Buf + sizeof Buf - P);
  for (size_t I = 0; I < FItems.size(); ++I) {
    const std::string& S = FItems[I].S;
    // The last digit first: it tells most keys of one length apart. The rest, ten bytes at
    // most, compared in place rather than through a call.
    if (S.size() != N || S[N - 1] != P[N - 1]) continue;
    size_t J = 0;
    while (J + 1 < N && S[J] == P[J]) ++J;
    if (J + 1 >= N) return static_cast<int32_t>(I);
  }
  return -1;
}

bool TIntList::Contains(int32_t Value, bool Sorted) const {
  for (const TItem& Item : FItems) {
    const int32_t V = ReadInt(Item.S);
    if (V == Value) return true;
    if (Sorted && V > Value) return false;
  }
  return false;
}

bool TIntList::RemoveInt(int32_t Value) {
  for (int32_t I = 0; I < Count(); ++I)
    if (GetInt(I) == Value) {
      Delete(I);
      return true;
    }
  return false;
}

std::string TIntList::ToText(char Sep) const {
  std::string R;
  ToText(R, Sep);
  return R;
}

void TIntList::ToText(std::string& Into, char Sep) const {
  // Measured first: one allocation at most, none when Into already has the room.
  size_t Size = 0;
  for (const TItem& It : FItems) Size += It.S.size() + 1;
  Into.clear();
  Into.reserve(Size);
  for (const TItem& It : FItems) {
    Into += It.S;
    Into += Sep;
  }
}

std::string TIntList::Serialize() const { return ToText('|'); }

void TIntList::ReadFrmStr(const std::string& S, bool Clear) {
  if (Clear) this->Clear();
  if (S.empty()) return;
  TStringList Fields;
  SplitToList(S, Fields, '|', false);
  try {
    for (int32_t I = 0; I < Fields.Count(); ++I) AddInt(StrToIntSafe(Fields[I], false, 0));
  } catch (const EConvertError&) {
    Log({"TIntList.ReadFrmStr", "Unable to convert", S, "in a numeric"}, sevWarning, true,
        false, 0);
  }
}

void TIntList::SetFromStr(const std::string& S) {
  Clear();
  int32_t N = CountFields(S, '|');
  for (int32_t I = 1; I <= N; ++I) AddInt(GetIntWord(S, I, '|', 0, true));
}

void TIntList::CopyFrom(const TIntList& Source) {
  if (&Source == this) return;
  Clear();
  if (Sorted()) {
    for (int32_t I = 0; I < Source.Count(); ++I) Add(Source[I]);
    return;
  }
  // Appended as Add appends them, the room made once.
  FItems.reserve(Source.FItems.size());
  for (const TItem& It : Source.FItems) FItems.push_back(TItem{It.S, nullptr});
}

void TIntList::SortWith(TIntList& Other, bool Descending, bool ByOther) {
  if (Count() == 0 || Count() != Other.Count()) return;
  std::vector<TIntObject> Pairs;
  Pairs.reserve(static_cast<size_t>(Count()));
  for (int32_t I = 0; I < Count(); ++I) Pairs.emplace_back(GetInt(I), Other.GetInt(I));
  int32_t (*Cmp)(const TIntObject*, const TIntObject*) =
      ByOther ? (Descending ? ComparePairBySecondDesc : ComparePairBySecondAsc)
              : (Descending ? ComparePairDesc : ComparePairAsc);
  std::stable_sort(Pairs.begin(), Pairs.end(), [Cmp](const TIntObject& A, const TIntObject& B) {
    return Cmp(&A, &B) < 0;
  });
  Clear();
  Other.Clear();
  for (const TIntObject& P : Pairs) {
    AddInt(P.First);
    Other.AddInt(P.Second);
  }
}

void ScaleToMax(std::vector<int32_t>& Values, int32_t Scale) {
  if (Values.empty()) return;
  int32_t M = 0;
  for (const int32_t V : Values) M = std::max(M, V);
  if (M == 0) M = 1;
  for (int32_t& V : Values) {
    const int64_t S = static_cast<int64_t>(V) * Scale / M;  // truncated toward zero
    V = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(S)));
  }
}

void TIntList::ScaleToMax(int32_t Scale) {
  if (Count() == 0) return;
  std::vector<int32_t> Values(static_cast<size_t>(Count()));
  for (int32_t I = 0; I < Count(); ++I) Values[static_cast<size_t>(I)] = GetInt(I);
  ::ScaleToMax(Values, Scale);
  for (int32_t I = 0; I < Count(); ++I) SetInt(I, Values[static_cast<size_t>(I)]);
}

// ---- TIntListArray -------------------------------------------------------------------------

TIntListArray::TIntListArray(int32_t N) {
  for (int32_t I = 0; I < N; ++I) Lists.push_back(std::make_unique<TIntList>());
}

TIntListArray::~TIntListArray() { Lists.clear(); }

void TIntListArray::ClearAll() {
  for (auto& L : Lists) L->Clear();
}

void TIntListArray::AddValue(int32_t Index, int32_t Value) {
  if (Index < 0 || Index >= static_cast<int32_t>(Lists.size())) return;
  Lists[static_cast<size_t>(Index)]->AddInt(Value);
}

int32_t TIntListArray::GetValue(int32_t Index, int32_t Pos) const {
  if (Index < 0 || Index >= static_cast<int32_t>(Lists.size())) return MinInt;
  const TIntList& L = *Lists[static_cast<size_t>(Index)];
  if (Pos < 0 || Pos >= L.Count()) return MinInt;
  return L.GetInt(Pos);
}

// ---- TIntegerList --------------------------------------------------------------------------

namespace {
[[noreturn]] void IntegerListError(int32_t Index) {
  throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
}
}  // namespace

int32_t TIntegerList::Add(int32_t Value) {
  if (Unique && IndexOf(Value) >= 0) return Count();
  Items.push_back(Value);
  return Count() - 1;
}

void TIntegerList::AddList(const TIntegerList& Other) {
  std::vector<int32_t> Src = Other.Items;  // Other may be this list
  Items.reserve(Items.size() + Src.size());
  for (int32_t V : Src) Add(V);
}

void TIntegerList::Assign(const TIntegerList& Other) {
  if (&Other == this) return;
  Clear();
  Items.reserve(Other.Items.size());
  for (int32_t V : Other.Items) Add(V);
}

void TIntegerList::Clear() { Items.clear(); }

void TIntegerList::Delete(int32_t Index) {
  if (Index < 0 || Index >= Count()) IntegerListError(Index);
  Items.erase(Items.begin() + Index);
}

int32_t TIntegerList::Last() const {
  if (Items.empty()) IntegerListError(-1);
  return Items.back();
}

bool TIntegerList::Remove(int32_t Value) {
  int32_t I = IndexOf(Value);
  if (I < 0) return false;
  Delete(I);
  return true;
}

int32_t TIntegerList::IndexOf(int32_t Value) const {
  auto It = std::find(Items.begin(), Items.end(), Value);
  return It == Items.end() ? -1 : static_cast<int32_t>(It - Items.begin());
}

int32_t TIntegerList::Get(int32_t Index) const {
  if (Index < 0 || Index >= Count()) IntegerListError(Index);
  return Items[static_cast<size_t>(Index)];
}

void TIntegerList::Put(int32_t Index, int32_t Value) {
  if (Index < 0 || Index >= Count()) IntegerListError(Index);
  Items[static_cast<size_t>(Index)] = Value;
}

void TIntegerList::SetCapacity(int32_t N) {
  if (N > 0) Items.reserve(static_cast<size_t>(N));
}

std::string TIntegerList::ToText(char Sep) const {
  std::string R;
  for (int32_t V : Items) {
    R += IntToText(V);
    R += Sep;
  }
  return R;
}

void TIntegerList::Unserialize(const std::string& S, bool Clear, char Sep) {
  if (Clear) this->Clear();
  if (S.empty()) return;
  TStringList Fields;
  SplitToList(S, Fields, Sep, false);
  try {
    for (int32_t I = 0; I < Fields.Count(); ++I) Add(StrToIntSafe(Fields[I], false, 0));
  } catch (const EConvertError&) {
    Log({"TIntegerList.Unserialize", "Unable to convert", S, "in a numeric"}, sevWarning, true,
        false, 0);
  }
}
