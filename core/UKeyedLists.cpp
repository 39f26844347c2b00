/*
 * Keeps pairs and keyed records in index-matched lists or in "|"-separated lines, and turns them
 * into text and back. In the pair lists a key and its value share one index, so additions,
 * deletions and sorting must act on both lists together. The text readers clear the list first,
 * then split the text into merged fields and add what they find. The line list finds a key by
 * scanning the first field of its lines.
 */
#include "core/UKeyedLists.h"

#include "core/UFieldSplit.h"
#include "core/UProfiler.h"
#include "core/ZuProcUtils.h"

namespace {

// Sums wrap around in 32 bits, as the stored counters always have.
int32_t WrapAdd(int32_t A, int32_t B) {
  // The sum is made in unsigned arithmetic, because signed overflow is undefined in C++;
  // 2147483647 plus 1 gives -2147483648.
  return static_cast<int32_t>(static_cast<uint32_t>(A) + static_cast<uint32_t>(B));
}

// Field N of the merged fields as an integer; false (and MinInt) when it is none.
bool IntField(const TMergedFields& F, int32_t N, int32_t& Value) {
  const std::string& T = F.Field(N);
  if (IsInteger(T)) {
    Value = StrToInt(T);
    return true;
  }
  Value = MinInt;
  return false;
}

void ReportUnpaired(const char* Location) {
  // The list has just been cleared, so both counts are 0.
  Log({Location, "lists are not paired, Keys count", 0, "Values count", 0}, sevError, true,
      false, 0);
}

// The first field of a line of a TQORStringList and the text after its separator.
std::string LineKey(const std::string& Line) { return GetWord(Line, 1, '|', true); }

// Leading separators are skipped first, as in LineKey's merged numbering, so "||Wood|4|9|" gives
// "4|9|"; a line without a separator after its key gives the empty text.
std::string AfterKey(const std::string& Line) {
  size_t I = 0;
  while (I < Line.size() && Line[I] == '|') ++I;
  while (I < Line.size() && Line[I] != '|') ++I;
  if (I < Line.size()) ++I;  // the key's separator
  return Line.substr(I);
}

}  // namespace

// ---- TMixedDoubleList ------------------------------------------------------------------------

void TMixedDoubleList::Add(int32_t Key, const std::string& Value) {
  Keys.AddInt(Key);
  Values.Add(Value);
}

void TMixedDoubleList::Clear() {
  Keys.Clear();
  Values.Clear();
}

void TMixedDoubleList::Delete(int32_t Index) {
  if (Index < 0 || Index >= Count()) return;
  Keys.Delete(Index);
  if (Index < Values.Count()) Values.Delete(Index);
}

int32_t TMixedDoubleList::GetIntValueAt(int32_t Index) const {
  if (Index < 0 || Index >= Count() || Index >= Values.Count()) return 0;
  return StrToIntSafe(Values[Index], true, 0);
}

void TMixedDoubleList::IncValueAt(int32_t Index, int32_t Delta) {
  if (Index < 0 || Index >= Count() || Index >= Values.Count()) return;
  Values.SetStrings(Index, IntToText(WrapAdd(GetIntValueAt(Index), Delta)));
}

int32_t TMixedDoubleList::IndexOfKey(int32_t Key) const { return Keys.IndexOfInt(Key); }

// OwnValues receives the values: Values for the mixed list, IntValues for TDoubleList. Entries
// beyond the shorter source are dropped, and without Clear the pairs are appended to those
// present.
void TMixedDoubleList::AssignPairs(const TStringList& SourceKeys, const TStringList& SourceValues,
                                   TStringList& OwnValues, bool Clear) {
  // Copies first, so that a list assigned to itself keeps its pairs.
  std::vector<std::string> K = SourceKeys.Lines();
  std::vector<std::string> V = SourceValues.Lines();
  if (Clear) this->Clear();
  for (size_t I = 0; I < K.size() && I < V.size(); ++I) {
    Keys.Add(K[I]);
    OwnValues.Add(V[I]);
  }
}

void TMixedDoubleList::Assign(const TMixedDoubleList& Source, bool Clear) {
  AssignPairs(Source.Keys, Source.Values, Values, Clear);
}

std::string TMixedDoubleList::Serialize() const {
  std::string R;
  for (int32_t I = 0; I < Count() && I < Values.Count(); ++I) R += Keys[I] + "|" + Values[I] + "|";
  return R;
}

// Reads key and value alternately: "3|x|7|y|" gives 3 with x and 7 with y. With Verbose, an odd
// field count leaves the list empty, while a bad key stops the reading but keeps the pairs before
// it.
void TMixedDoubleList::UnSerialize(const std::string& S, bool Verbose) {
  Clear();
  if (S.empty() || S == "NULL") return;
  int32_t N = CountFields(S, '|');
  if (Verbose && N % 2 != 0) {
    ReportUnpaired("TMixedDoubleList.UnSerialize");
    return;
  }
  if (N < 2) return;
  TMergedFields F(S, '|');
  for (int32_t I = 1; I <= N; I += 2) {
    int32_t Key;
    // IntField must stand first in the condition: it sets Key even when Verbose is off, and the
    // pair is then added with MinInt as its key.
    if (!IntField(F, I, Key) && Verbose) {
      Log({"TMixedDoubleList.UnSerialize", "Invalid string", "This value", F.Field(I),
           "should be a string but is not", "Index of this value", I, "In string: ", S},
          sevError);
      return;
    }
    Add(Key, F.Field(I + 1));
  }
}

// ---- TDoubleList -----------------------------------------------------------------------------

int32_t TDoubleList::Add(int32_t Key, int32_t Value) {
  Keys.AddInt(Key);
  return IntValues.AddInt(Value);
}

void TDoubleList::AddPairs(const int32_t* AKeys, const int32_t* AValues, size_t N) {
  Keys.AddInts(AKeys, N);
  IntValues.AddInts(AValues, N);
}

void TDoubleList::Clear() {
  TMixedDoubleList::Clear();
  IntValues.Clear();
}

void TDoubleList::Delete(int32_t Index) {
  if (Index < 0 || Index >= Count()) return;
  Keys.Delete(Index);
  IntValues.Delete(Index);
}

void TDoubleList::DeleteLast() {
  if (Count() > 0) Delete(Count() - 1);
}

int32_t TDoubleList::GetValue(int32_t Key) const {
  int32_t Value;
  TryGetValue(Key, Value);
  return Value;
}

bool TDoubleList::TryGetValue(int32_t Key, int32_t& Value) const {
  int32_t I = IndexOfKey(Key);
  if (I < 0) {
    Value = 0;
    return false;
  }
  Value = IntValues.GetInt(I);
  return true;
}

// A missing key is ignored, and a sum of 0 or less stays in the list.
void TDoubleList::AddToValue(int32_t Key, int32_t Delta) {
  int32_t I = IndexOfKey(Key);
  if (I >= 0) IntValues.SetInt(I, WrapAdd(IntValues.GetInt(I), Delta));
}

// With DropNonPositive a result below 1 is not kept: a stored 5 accumulated with -5 gives 0 and
// the pair is deleted, and a missing key with value 0 is not added at all.
void TDoubleList::SetValue(int32_t Key, int32_t Value, bool Accumulate, bool DropNonPositive) {
  int32_t I = IndexOfKey(Key);
  if (I < 0) {
    if (!(DropNonPositive && Value < 1)) Add(Key, Value);
    return;
  }
  int32_t NewValue = Accumulate ? WrapAdd(IntValues.GetInt(I), Value) : Value;
  if (DropNonPositive && NewValue < 1)
    Delete(I);
  else
    IntValues.SetInt(I, NewValue);
}

void TDoubleList::Sort(bool Descending, bool ByValue) {
  // Both lists go into one call, since ordering Keys alone would separate the keys from their
  // values.
  Keys.SortWith(IntValues, Descending, ByValue);
}

void TDoubleList::Assign(const TDoubleList& Source, bool Clear) {
  AssignPairs(Source.Keys, Source.IntValues, IntValues, Clear);
}

void TDoubleList::AddEltFromString(const std::string& S, bool Verbose, const std::string& Context) {
  TMergedFields F(S, '|');
  int32_t Key, Value;
  bool Ok = IntField(F, 1, Key);
  // The call stands before Ok, because && would otherwise skip it after a bad key and leave Value
  // unset; without Verbose, "abc|5" is added as MinInt with 5.
  Ok = IntField(F, 2, Value) && Ok;
  if (!Ok && Verbose) {
    Log({"TDoubleList.AddEltFromString", "Invalid string", S, Context}, sevError);
    return;
  }
  Add(Key, Value);
}

std::string TDoubleList::Serialize() const {
  if (Count() == 0) return "NULL";
  std::string R;
  for (int32_t I = 0; I < Count() && I < IntValues.Count(); ++I)
    R += Keys[I] + "|" + IntValues[I] + "|";
  return R;
}

void TDoubleList::UnSerialize(const std::string& S, bool Verbose) {
  Clear();
  std::string T = Trim(S);
  // The trimmed copy serves this test alone; the fields below come from S. A lone "0" counts as an
  // empty list, not as a key.
  if (T.empty() || T == "NULL" || T == "0") return;
  int32_t N = CountFields(S, '|');
  if (Verbose && N % 2 != 0) {
    ReportUnpaired("TDoubleList.UnSerialize");
    return;
  }
  if (N < 2) return;
  TMergedFields F(S, '|');
  for (int32_t I = 1; I <= N; I += 2) {
    int32_t Key, Value;
    bool Ok = IntField(F, I, Key);
    Ok = IntField(F, I + 1, Value) && Ok;
    if (!Ok && Verbose) {
      Log({"TDoubleList.UnSerialize", "Invalid string", S}, sevError);
      return;
    }
    Add(Key, Value);
  }
}

// ---- TQORStringList --------------------------------------------------------------------------

int32_t TQORStringList::GetIndexOfKey(const std::string& Key) const {
  // The comparison is exact in case, and of several lines with the same key the first one answers.
  for (int32_t I = 0; I < Count(); ++I)
    if (LineKey(FItems[static_cast<size_t>(I)].S) == Key) return I;
  return -1;
}

int32_t TQORStringList::GetIntValue(const std::string& Key, int32_t Index, int32_t Default) const {
  int32_t I = GetIndexOfKey(Key);
  if (I < 0) return Default;
  // Field 1 is the key, so Index 0 means field 2: in "Wood|4|9|" Index 1 reads 9. Default serves
  // only a missing key, not a missing field.
  return GetIntWord(Strings(I), Index + 2, '|', 0, true);
}

std::string TQORStringList::GetStrValue(const std::string& Key, int32_t Index,
                                        const std::string& Default) const {
  int32_t I = GetIndexOfKey(Key);
  if (I < 0) return Default;
  return GetWord(Strings(I), Index + 2, '|', true);
}

std::string TQORStringList::GetStrValues(const std::string& Key) const {
  int32_t I = GetIndexOfKey(Key);
  if (I < 0) return std::string();
  std::string R = AfterKey(Strings(I));
  // Drops the closing separator, so "Wood|4|9|" gives "4|9". The last character goes whatever it
  // is, so lines must end with "|" as those of AddIntValues do.
  if (!R.empty()) R.pop_back();
  return R;
}

std::string TQORStringList::GetValuesByIndex(int32_t Index) const {
  if (Index < 0 || Index >= Count()) return std::string();
  // After the line's first separator, even when the key before it is empty.
  const std::string& Line = Strings(Index);
  size_t Sep = Line.find('|');
  return Sep == std::string::npos ? std::string() : Line.substr(Sep + 1);
}

std::string TQORStringList::GetKeyFromIndex(int32_t Index) const {
  if (Index < 0 || Index >= Count()) return std::string();
  return LineKey(Strings(Index));
}

void TQORStringList::AddIntValues(const std::string& Key, const std::vector<int32_t>& Values,
                                  bool DropIfFirstNotPositive) {
  int32_t I = GetIndexOfKey(Key);
  std::vector<int32_t> Sums = Values;
  // The line is rebuilt from Sums, so stored fields beyond the size of Values are lost.
  // "Wood|4|9|" with -4 and 1 becomes "Wood|0|10|", or is removed when DropIfFirstNotPositive is
  // set; a new key is added without that test.
  if (I >= 0) {
    const std::string Old = Strings(I);
    for (size_t J = 0; J < Sums.size(); ++J)
      Sums[J] = WrapAdd(Sums[J], GetIntWord(Old, static_cast<int32_t>(J) + 2, '|', 0, true));
    Delete(I);
    if (DropIfFirstNotPositive && !Sums.empty() && Sums[0] < 1) return;
  }
  std::string Line = Key + "|";
  for (int32_t V : Sums) Line += IntToText(V) + "|";
  Add(Line);
}

std::string TQORStringList::Serialize() const {
  std::string R;
  for (const TItem& It : FItems) R += It.S + "&";
  return R;
}

void TQORStringList::Unserialize(const std::string& S) {
  Clear();
  if (S.size() <= 1) return;
  int32_t N = CountFields(S, '&');
  TMergedFields F(S, '&');
  for (int32_t I = 1; I <= N; ++I) Add(F.Field(I));
}

// ---- Holders ---------------------------------------------------------------------------------

void TStr3IntList::Add(const std::string& S, int32_t I1, int32_t I2, int32_t I3) {
  Texts.Add(S);
  Ints1.AddInt(I1);
  Ints2.AddInt(I2);
  Ints3.AddInt(I3);
}

void TStringLists::Add(const std::string& S1, const std::string& S2, const std::string& S3,
                       const std::string& S4) {
  Texts1.Add(S1);
  Texts2.Add(S2);
  Texts3.Add(S3);
  Texts4.Add(S4);
}

void TStringLists::Clear() {
  Texts1.Clear();
  Texts2.Clear();
  Texts3.Clear();
  Texts4.Clear();
}

TSupplyInfo* TSupplyInfos::AddNew(int32_t Key) {
  auto Info = std::make_unique<TSupplyInfo>();
  Info->Key = Key;
  // Taken before the move, which leaves Info empty. The object itself stays where it is on the
  // heap, so the pointer holds as long as the list keeps the entry.
  TSupplyInfo* R = Info.get();
  Add(std::move(Info));
  return R;
}

// The first entry with Key answers and stays owned by the list. AddNew makes no check for
// duplicates, so the scan has to come first.
TSupplyInfo* TSupplyInfos::Find(int32_t Key, bool Create) {
  for (const auto& Info : *this)
    if (Info->Key == Key) return Info.get();
  return Create ? AddNew(Key) : nullptr;
}
