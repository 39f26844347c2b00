/*
 * Keeps lines of text, each with an optional object pointer, in one vector, and offers sorting,
 * searching, name=value access and a text form over it. Whole lines are compared through
 * CompareStrings, which follows the case switch. Find's binary search needs the lines in that very
 * order, so on a sorted list AddObject asks Find for the place, and inserting by position throws.
 * Loading runs from LoadFromFile through SetText, saving from Text into a replaced file. The
 * ownership switch decides whether deleting a line, clearing the list or destroying it also frees
 * the objects.
 */
#include "platform/UStringList.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <numeric>

#include "platform/UFileSystem.h"

namespace {

// Upper-case fold of one Windows-1252 byte: ASCII letters, the accented letters 0xE0-0xFE
// (except the division sign 0xF7) and the four letters whose capitals lie in 0x80-0x9F.
inline unsigned char FoldCI(unsigned char C) {
  if (C >= 'a' && C <= 'z') return static_cast<unsigned char>(C - 32);
  // 0xF7 is left out because 32 below it lies the multiplication sign 0xD7, which is no capital
  // letter.
  if (C >= 0xE0 && C <= 0xFE && C != 0xF7) return static_cast<unsigned char>(C - 32);
  switch (C) {
    case 0x9A: return 0x8A;  // s caron
    case 0x9C: return 0x8C;  // oe
    case 0x9E: return 0x8E;  // z caron
    case 0xFF: return 0x9F;  // y diaeresis
    default: return C;
  }
}

[[noreturn]] void ListError(const std::string& Msg) { throw EStringListError(Msg); }

}  // namespace

// Folding goes to upper case, which also settles where signs between the two alphabets sort: "a_"
// comes after "ab", since '_' is 0x5F and 'B' is 0x42. The bytes are compared unsigned, so
// accented letters sort after ASCII.
int32_t CompareTextCI(const std::string& A, const std::string& B) {
  size_t N = std::min(A.size(), B.size());
  for (size_t I = 0; I < N; ++I) {
    unsigned char X = FoldCI(static_cast<unsigned char>(A[I]));
    unsigned char Y = FoldCI(static_cast<unsigned char>(B[I]));
    if (X != Y) return X < Y ? -1 : 1;
  }
  // The common part is equal here, so the shorter text sorts first: "Map" against "map1" gives -1.
  if (A.size() == B.size()) return 0;
  return A.size() < B.size() ? -1 : 1;
}

bool SameTextCI(const std::string& A, const std::string& B) {
  // The fold maps one byte to one byte, so texts of different length can't be equal and need no
  // comparison.
  return A.size() == B.size() && CompareTextCI(A, B) == 0;
}

TStringList::~TStringList() {
  // Not virtual dispatch: free the objects directly.
  if (FOwnsObjects)
    for (TItem& It : FItems) FreeObject(It.Obj);
}

TStringList::TStringList(TStringList&& Other) noexcept
    : FItems(std::move(Other.FItems)),
      FSorted(Other.FSorted),
      FCaseSensitive(Other.FCaseSensitive),
      FOwnsObjects(Other.FOwnsObjects),
      FDuplicates(Other.FDuplicates) {
  // Empties the source for certain, so that its destructor finds no objects to free: they belong
  // to this list now.
  Other.FItems.clear();
}

TStringList& TStringList::operator=(TStringList&& Other) noexcept {
  // Without this test a list moved onto itself would free the objects it is about to keep.
  if (this == &Other) return *this;
  // The old objects are freed under the old ownership switch, so this has to come before the
  // switches are taken over.
  if (FOwnsObjects)
    for (TItem& It : FItems) FreeObject(It.Obj);
  FItems = std::move(Other.FItems);
  Other.FItems.clear();
  FSorted = Other.FSorted;
  FCaseSensitive = Other.FCaseSensitive;
  FOwnsObjects = Other.FOwnsObjects;
  FDuplicates = Other.FDuplicates;
  return *this;
}

void TStringList::FreeObject(TObject* Obj) { delete Obj; }

void TStringList::CheckIndex(int32_t Index) const {
  if (Index < 0 || Index >= Count())
    ListError("List index out of bounds (" + std::to_string(Index) + ")");
}

int32_t TStringList::CompareStrings(const std::string& A, const std::string& B) const {
  if (FCaseSensitive) {
    // Only the sign of compare is defined, so it is brought to -1, 0 or 1, the same answers
    // CompareTextCI gives.
    int C = A.compare(B);
    return C < 0 ? -1 : (C > 0 ? 1 : 0);
  }
  return CompareTextCI(A, B);
}

int32_t TStringList::Add(const std::string& S) { return AddObject(S, nullptr); }

int32_t TStringList::Add(std::string&& S) {
  if (FSorted) return Add(static_cast<const std::string&>(S));
  FItems.push_back(TItem{std::move(S), nullptr});
  return Count() - 1;
}

void TStringList::AddIndented(TStringList& Source, size_t Indent) {
  if (&Source == this) return;  // a list is no record nested in itself
  if (FSorted) {
    // A sorted list takes the lines one by one through Add, so they land at their sorted places
    // and the duplicate rule applies to the indented text.
    for (const TItem& It : Source.FItems) Add(std::string(Indent, ' ') + It.S);
  } else {
    // For example, 99 lines held in a room of 100 plus 5 new ones need 104, and 200 are reserved.
    // Reserving just 104 would force a new allocation at nearly every further record.
    const size_t Needed = FItems.size() + Source.FItems.size();
    // Grown geometrically: many small records are appended one after the other.
    if (Needed > FItems.capacity()) FItems.reserve(std::max(Needed, 2 * FItems.capacity()));
    for (TItem& It : Source.FItems) {
      It.S.insert(0, Indent, ' ');
      FItems.push_back(TItem{std::move(It.S), nullptr});
    }
  }
  if (Source.FOwnsObjects)
    for (TItem& It : Source.FItems) Source.FreeObject(It.Obj);
  Source.FItems.clear();
}

// On an unsorted list this appends. On a sorted one Find gives the place or the first equal line,
// and the duplicate rule decides what follows. When dupIgnore finds the line present, Obj is not
// stored and stays with the caller.
int32_t TStringList::AddObject(const std::string& S, TObject* Obj) {
  if (!FSorted) {
    FItems.push_back(TItem{S, Obj});
    return Count() - 1;
  }
  int32_t Index = 0;
  if (Find(S, Index)) {
    if (FDuplicates == TDuplicates::dupIgnore) return Index;
    if (FDuplicates == TDuplicates::dupError) ListError("String list does not allow duplicates");
    // dupAccept: after the equal lines, so that equal lines keep their order of adding.
    while (Index < Count() && CompareStrings(FItems[static_cast<size_t>(Index)].S, S) == 0)
      ++Index;
  }
  FItems.insert(FItems.begin() + Index, TItem{S, Obj});
  return Index;
}

void TStringList::Insert(int32_t Index, const std::string& S) { InsertObject(Index, S, nullptr); }

void TStringList::InsertObject(int32_t Index, const std::string& S, TObject* Obj) {
  if (FSorted) ListError("Operation not allowed on sorted list");
  // Index may equal Count, which appends.
  if (Index < 0 || Index > Count())
    ListError("List index out of bounds (" + std::to_string(Index) + ")");
  FItems.insert(FItems.begin() + Index, TItem{S, Obj});
}

void TStringList::Delete(int32_t Index) {
  CheckIndex(Index);
  // The pointer is read before the erase destroys its slot, and the object is freed after the line
  // has gone.
  TObject* Obj = FItems[static_cast<size_t>(Index)].Obj;
  FItems.erase(FItems.begin() + Index);
  if (FOwnsObjects) FreeObject(Obj);
}

void TStringList::Clear() {
  if (!FOwnsObjects) {
    FItems.clear();  // the room stays for the lines that come next
    return;
  }
  // The lines are swapped out first, so the list is already empty while the objects' destructors
  // run.
  std::vector<TItem> Old;
  Old.swap(FItems);
  for (TItem& It : Old) FreeObject(It.Obj);
}

void TStringList::Exchange(int32_t A, int32_t B) {
  CheckIndex(A);
  CheckIndex(B);
  std::swap(FItems[static_cast<size_t>(A)], FItems[static_cast<size_t>(B)]);
}

// NewIndex is the line's place after the move, counted with the line already taken out: moving 0
// to 2 in a, b, c, d erases a and inserts it at 2, giving b, c, a, d.
void TStringList::Move(int32_t CurIndex, int32_t NewIndex) {
  if (CurIndex == NewIndex) return;
  CheckIndex(CurIndex);
  CheckIndex(NewIndex);
  TItem It = std::move(FItems[static_cast<size_t>(CurIndex)]);
  FItems.erase(FItems.begin() + CurIndex);
  FItems.insert(FItems.begin() + NewIndex, std::move(It));
}

void TStringList::AddStrings(const TStringList& Other) {
  if (&Other == this) {
    // Adding to the list may reallocate the vector being walked, so a list added to itself is
    // walked over a copy.
    std::vector<TItem> Copy = FItems;
    for (const TItem& It : Copy) AddObject(It.S, It.Obj);
    return;
  }
  for (const TItem& It : Other.FItems) AddObject(It.S, It.Obj);
}

void TStringList::Assign(const TStringList& Other) {
  // Clear would otherwise wipe the very lines that are to be copied. The switches of Other are not
  // taken over; a sorted list sorts what it receives.
  if (&Other == this) return;
  Clear();
  AddStrings(Other);
}

const std::string& TStringList::Strings(int32_t Index) const {
  CheckIndex(Index);
  return FItems[static_cast<size_t>(Index)].S;
}

void TStringList::SetStrings(int32_t Index, const std::string& S) {
  if (FSorted) ListError("Operation not allowed on sorted list");
  CheckIndex(Index);
  FItems[static_cast<size_t>(Index)].S = S;
}

TObject* TStringList::Objects(int32_t Index) const {
  CheckIndex(Index);
  return FItems[static_cast<size_t>(Index)].Obj;
}

void TStringList::SetObjects(int32_t Index, TObject* Obj) {
  CheckIndex(Index);
  FItems[static_cast<size_t>(Index)].Obj = Obj;
}

TObject* TStringList::ExtractObject(int32_t Index) {
  CheckIndex(Index);
  TObject* Obj = FItems[static_cast<size_t>(Index)].Obj;
  // With the slot set to null, a later Delete or Clear has nothing to free here, and the caller
  // owns the object.
  FItems[static_cast<size_t>(Index)].Obj = nullptr;
  return Obj;
}

int32_t TStringList::IndexOf(const std::string& S) const {
  if (FSorted) {
    int32_t Index = 0;
    return Find(S, Index) ? Index : -1;
  }
  for (size_t I = 0; I < FItems.size(); ++I)
    if (CompareStrings(FItems[I].S, S) == 0) return static_cast<int32_t>(I);
  return -1;
}

int32_t TStringList::IndexOfObject(const TObject* Obj) const {
  for (size_t I = 0; I < FItems.size(); ++I)
    if (FItems[I].Obj == Obj) return static_cast<int32_t>(I);
  return -1;
}

// Halves the range until Lo is the first line not below S. With a, c, e and S = "d": Mid 1 is
// below, so Lo = 2; Mid 2 is not, so Hi = 2. Index is 2 and the answer false, 2 being the place to
// insert.
bool TStringList::Find(const std::string& S, int32_t& Index) const {
  int32_t Lo = 0, Hi = Count();  // first line not below S
  while (Lo < Hi) {
    int32_t Mid = Lo + (Hi - Lo) / 2;
    if (CompareStrings(FItems[static_cast<size_t>(Mid)].S, S) < 0)
      Lo = Mid + 1;
    else
      Hi = Mid;
  }
  Index = Lo;
  return Lo < Count() && CompareStrings(FItems[static_cast<size_t>(Lo)].S, S) == 0;
}

std::string TStringList::Names(int32_t Index) const {
  const std::string& S = Strings(Index);
  size_t P = S.find('=');
  return P == std::string::npos ? std::string() : S.substr(0, P);
}

std::string TStringList::ValueFromIndex(int32_t Index) const {
  const std::string& S = Strings(Index);
  // The first "=" splits the line, so "a=b=c" has the value "b=c".
  size_t P = S.find('=');
  return P == std::string::npos ? std::string() : S.substr(P + 1);
}

// Walks the lines even when the list is sorted, because the order is that of whole lines and not
// of names. The first match wins, and a line without "=" never matches.
int32_t TStringList::IndexOfName(const std::string& Name) const {
  for (size_t I = 0; I < FItems.size(); ++I) {
    const std::string& S = FItems[I].S;
    size_t P = S.find('=');
    if (P != std::string::npos && CompareTextCI(S.substr(0, P), Name) == 0)
      return static_cast<int32_t>(I);
  }
  return -1;
}

std::string TStringList::Values(const std::string& Name) const {
  int32_t I = IndexOfName(Name);
  return I < 0 ? std::string() : ValueFromIndex(I);
}

void TStringList::SetValues(const std::string& Name, const std::string& Value) {
  int32_t I = IndexOfName(Name);
  if (Value.empty()) {
    if (I >= 0) Delete(I);
    return;
  }
  std::string Line = Name + "=" + Value;
  if (I < 0) {
    Add(Line);
  } else if (FSorted) {
    TObject* Obj = FItems[static_cast<size_t>(I)].Obj;
    // Erased directly rather than through Delete, which would free an owned object. The new text
    // may sort elsewhere, so the line goes back in through AddObject.
    FItems.erase(FItems.begin() + I);
    AddObject(Line, Obj);
  } else {
    FItems[static_cast<size_t>(I)].S = Line;
  }
}

void TStringList::SetSorted(bool Value) {
  // The lines are sorted before the flag is set, as Find relies on their order from then on.
  // Switching the flag off leaves the order as it is.
  if (Value && !FSorted) Sort();
  FSorted = Value;
}

void TStringList::SetCaseSensitive(bool Value) {
  if (Value == FCaseSensitive) return;
  // Set before sorting, because Sort compares by this switch; Find would miss lines left in the
  // order of the old one.
  FCaseSensitive = Value;
  if (FSorted) Sort();
}

void TStringList::Sort() {
  std::stable_sort(FItems.begin(), FItems.end(), [this](const TItem& A, const TItem& B) {
    return CompareStrings(A.S, B.S) < 0;
  });
}

void TStringList::CustomSort(TCompareFunc Compare) {
  if (FSorted || Count() < 2 || !Compare) return;
  // Line numbers are sorted instead of the lines, since the comparer gets the list and two
  // indexes: the lines must stay put until the order is settled.
  std::vector<int32_t> Order(FItems.size());
  std::iota(Order.begin(), Order.end(), 0);
  std::stable_sort(Order.begin(), Order.end(),
                   [&](int32_t A, int32_t B) { return Compare(*this, A, B) < 0; });
  std::vector<TItem> Sorted;
  Sorted.reserve(FItems.size());
  for (int32_t I : Order) Sorted.push_back(std::move(FItems[static_cast<size_t>(I)]));
  FItems.swap(Sorted);
}

std::string TStringList::Text() const {
  size_t Len = 0;
  for (const TItem& It : FItems) Len += It.S.size() + 2;
  std::string R;
  R.reserve(Len);
  for (const TItem& It : FItems) {
    R += It.S;
    R += "\r\n";
  }
  return R;
}

// The limit is tested after a line is added, so a call makes progress even with a small one. Bytes
// already in Out count too. With Out empty, Limit 10 and lines of 4 characters, Out grows to 6,
// then 12, and From ends at 2.
void TStringList::AppendText(std::string& Out, int32_t& From, size_t Limit) const {
  if (From < 0) From = 0;
  while (static_cast<size_t>(From) < FItems.size()) {
    Out += FItems[static_cast<size_t>(From)].S;
    Out += "\r\n";
    ++From;
    if (Out.size() >= Limit) break;
  }
}

void TStringList::SetText(const std::string& S) {
  Clear();
  const char* P = S.data();
  const char* const End = P + S.size();
  // The lines counted first, so that the list is allocated once (a game file holds millions).
  size_t Breaks = 0;
  for (const char* Q = P; (Q = static_cast<const char*>(std::memchr(Q, '\n', static_cast<size_t>(End - Q)))) != nullptr; ++Q)
    ++Breaks;
  std::vector<TItem> Lines;
  // One more than the LFs, for a last line without a break. A text with lone CRs is undercounted
  // here, and the vector then grows as it fills.
  Lines.reserve(Breaks + 1);
  // "a\r\nb\n\nc" gives a, b, an empty line and c. A break at the very end leaves P at End, so no
  // further line opens.
  while (P < End) {
    const char* Start = P;
    while (P < End && *P != '\r' && *P != '\n') ++P;
    Lines.push_back(TItem{std::string(Start, static_cast<size_t>(P - Start)), nullptr});
    if (P < End && *P == '\r') {
      ++P;
      if (P < End && *P == '\n') ++P;  // CR LF is one line break
    } else if (P < End) {
      ++P;  // LF
    }
  }
  if (FSorted) {
    for (TItem& It : Lines) AddObject(It.S, nullptr);
  } else {
    FItems = std::move(Lines);
  }
}

bool TStringList::LoadFromFile(const std::string& FileName) {
  std::string Data;
  if (!Plat::ReadFile(FileName, Data)) return false;
  SetText(Data);
  return true;
}

bool TStringList::SaveToFile(const std::string& FileName) const {
  // Written beside and renamed over, so that a failed write never leaves a half file.
  return Plat::WriteFileReplacing(FileName, Text());
}

std::vector<std::string> TStringList::Lines() const {
  std::vector<std::string> R;
  R.reserve(FItems.size());
  for (const TItem& It : FItems) R.push_back(It.S);
  return R;
}
