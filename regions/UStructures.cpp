/*
 * Creates, queries, saves and loads structures, and keeps them in lists that belong to a region. A
 * structure stores its own state and looks up its definition through StrucDefUID, so many queries
 * forward to that definition and have a fallback when it is not found. Its faction pointer is
 * derived from FactionUID and has to be linked again when that value changes or is loaded. Loading
 * a list cuts the text into blocks, builds a structure from each, appends those accepted and then
 * rebuilds the region's common record once. Whether a list deletes its structures depends on the
 * ownership flag given at construction.
 */
#include "regions/UStructures.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "core/UFileParser.h"
#include "core/UGlobProc.h"
#include "core/UObjectPool.h"
#include "core/UProfiler.h"
#include "core/URounding.h"
#include "core/USettings.h"
#include "core/ZuProcUtils.h"
#include "database/UEcoModule.h"
#include "database/UFactionDef.h"
#include "database/UStrucDef.h"
#include "factions/UFaction.h"
#include "platform/ULineSpan.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "regions/UWorld.h"
#include "platform/UTextWriter.h"

namespace {

constexpr const char* StrucStartTag = "{Structure}";
constexpr const char* StrucEndTag = "{/Structure}";
constexpr const char* ListStartTag = "{StrucList}";
constexpr const char* ListEndTag = "{/StrucList}";
// Must equal the number of entries in IntSlot, since both saving and loading loop up to it.
constexpr int32_t StrucIntCount = 12;

// The record's integer test: digits with an optional leading "-", within 32 bits.
bool ReadDecimal(const std::string& S, int32_t& Value) {
  if (S.empty()) return false;
  size_t P = S[0] == '-' ? 1 : 0;
  if (P == S.size()) return false;
  int64_t V = 0;
  for (; P < S.size(); ++P) {
    if (S[P] < '0' || S[P] > '9') return false;
    V = V * 10 + (S[P] - '0');
    // Stopping here keeps V far from 64-bit overflow on long digit strings. The limit is one above
    // INT32_MAX because "-2147483648" is valid; the same digits without a sign pass this test and
    // fail the range test below.
    if (V > 2147483648LL) return false;
  }
  if (S[0] == '-') V = -V;
  if (V > INT32_MAX || V < INT32_MIN) return false;
  Value = static_cast<int32_t>(V);
  return true;
}

}  // namespace

// Fills a record for a new level 1 structure. The uidNew and "_genName" values are placeholders
// that the TStructure constructor replaces with a generated UID and the definition's name.
void UStructures::MakeStructureStruc(int32_t StrucDefUID, int32_t FactionUID, TStructureStruc& R) {
  R.UID = uidNew;
  R.StrucDefUID = StrucDefUID;
  R.FactionUID = FactionUID;
  R.Level = 1;
  R.Name = "_genName";
  R.Text.clear();
}

// ---- TStructure ---------------------------------------------------------------------------

TStructure::TStructure(TStructures* List, const TStructureStruc& R, bool SetDays) {
  Producing = 1;
  StrucList = List;
  StrucDefUID = R.StrucDefUID;
  // StrucDefUID has to be set before this, because SetLevel reads the maximum level from the
  // definition.
  SetLevel(R.Level);
  const TStrucDef* D = GetStrucDef();
  // With SetDays the full build time is still to run, which IsConstructionPending recognises;
  // otherwise the structure starts out finished.
  DaysLeft = SetDays && D ? D->BuildCost[astDay] : 0;
  Name = R.Name;
  if (Name == "_genName") Name = D ? D->Name : std::string();
  Text = R.Text;
  UID = MakeGameUID(R.UID);
  // Uses the setter so that StrucFaction and FacDefUID are resolved together with the UID.
  SetFactionUID(R.FactionUID);
  // These checks report just the first problem found and do not stop construction, so the caller
  // still receives the object.
  if (Name == "InvalidString")
    Log({"TStructure.Create", "Incomplete initialization on structure creation, no name"},
        sevWarning, true, false, 0);
  else if (UID < 0)
    Log({"TStructure.Create", "Initialization failure on structure creation, UID data"},
        sevCritical, true, false, 0);
  else if (FactionUID < 0)
    Log({"TStructure.Create", "Initialization failure on structure creation, FactionUID data"},
        sevCritical, true, false, 0);
}

// StrucList is set before the block is read, as it is not part of the saved text. A refused block
// gives null and the half-read structure is freed.
std::unique_ptr<TStructure> TStructure::CreateFromList(TStructures* List,
                                                        const TStringList& Lines) {
  std::unique_ptr<TStructure> S(new TStructure());
  S->Producing = 1;
  S->StrucList = List;
  if (!S->UnSerialize(&Lines)) return nullptr;
  return S;
}

std::unique_ptr<TStructure> TStructure::CreateFromList(TStructures* List, TLineSpan Lines) {
  std::unique_ptr<TStructure> S(new TStructure());
  S->Producing = 1;
  S->StrucList = List;
  if (!S->UnSerialize(Lines)) return nullptr;
  return S;
}

// Copies by writing the source to text and reading it back, so a field that Serialize does not
// write is not carried over. The copy belongs to no list until it is appended to one, and it gets
// a new UID in place of the source's.
std::unique_ptr<TStructure> TStructure::CreateCopy(const TStructure& Source) {
  TStringList Block;
  Source.Serialize(&Block);
  std::unique_ptr<TStructure> S = CreateFromList(nullptr, Block);
  if (S) S->UID = MakeGameUID(uidNew);
  return S;
}

int32_t* TStructure::IntSlot(int32_t I) {
  int32_t* const Slots[StrucIntCount] = {&UID,      &StrucDefUID, &Level,     &DaysLeft,
                                         &FactionUID, &SiegePts,  &Active,    &Producing,
                                         &Reserved1, &FacDefUID,  &UpgradeOrder, &Reserved2};
  return Slots[I];
}

TStrucDef* TStructure::GetStrucDef() const { return StrucDefs ? StrucDefs->Get(StrucDefUID) : nullptr; }

// A FactionUID of 0 stands for the world's current faction. When no faction is found StrucFaction
// becomes null, while FacDefUID keeps its earlier value.
void TStructure::LinkFaction() {
  TFaction* F = nullptr;
  if (GameWorld) {
    if (FactionUID == 0)
      F = GameWorld->CurrentFaction;
    else if (TFactions* L = GameWorld->LookupFactions())
      F = L->GetFactionByUID(FactionUID, false);
  }
  StrucFaction = F;
  if (const TFactionDef* Def = F ? F->GetFactionDef() : nullptr) FacDefUID = Def->UID;
}

// An unchanged UID returns early and does not link again; call LinkFaction directly if the faction
// behind the same UID may have changed.
void TStructure::SetFactionUID(int32_t V) {
  if (V == FactionUID) return;
  FactionUID = V;
  LinkFaction();
}

// Returns the region as held by the structure's own faction, not the shared record. Failure is
// logged as an error, so this is no quiet way to test whether a region exists.
TRegion* TStructure::GetRegion() const {
  TRegion* R = nullptr;
  if (StrucFaction && StrucList) R = StrucFaction->Regions.Fetch(StrucList->ListRegionUID, false);
  if (!R)
    Log({"TStructure.GetRegion", "Erroneous Logic, no region found"}, sevError, true, false, 0);
  return R;
}

int32_t TStructure::GetKind() const {
  const TStrucDef* D = GetStrucDef();
  return D ? D->Kind : -1;
}

// Generates flag queries that answer false when the definition is not found.
#define QOR_DEF_FLAG(Method, Field)         \
  bool TStructure::Method() const {         \
    const TStrucDef* D = GetStrucDef();     \
    return D && D->Field;                   \
  }
QOR_DEF_FLAG(IsHarbor, IsHarbor)
QOR_DEF_FLAG(IsCity, IsCity)
QOR_DEF_FLAG(IsFort, IsFort)
QOR_DEF_FLAG(IsDepot, IsDepot)
QOR_DEF_FLAG(IsExclusive, IsExclusive)
QOR_DEF_FLAG(CanDuplicate, CanDuplicate)
QOR_DEF_FLAG(IsInCityScape, InCityScape)
#undef QOR_DEF_FLAG

bool TStructure::IsSubKind1() const {
  const TStrucDef* D = GetStrucDef();
  return D && D->IsSubKind(1);
}
bool TStructure::IsSubKind2() const {
  const TStrucDef* D = GetStrucDef();
  return D && D->IsSubKind(2);
}
bool TStructure::IsSubKind3() const {
  const TStrucDef* D = GetStrucDef();
  return D && D->IsSubKind(3);
}

// True while no build day has been used up: with a build time of 5, DaysLeft 5 is pending and 4 is
// not.
bool TStructure::IsConstructionPending() const {
  const TStrucDef* D = GetStrucDef();
  return D && DaysLeft == D->BuildCost[astDay];
}

bool TStructure::CanBeRazed() const {
  const TStrucDef* D = GetStrucDef();
  return D && Level < D->NoRazeLevel;
}

// A fort is breached once SiegePts reaches its level: at level 3, 2 points hold and 3 breach.
// Another structure is breached from the first siege point.
bool TStructure::IsBreached() const { return !(SiegePts < Level && (IsFort() || SiegePts <= 0)); }

// Cities, forts and harbors cannot be inactive. The query also writes Active back to 1 for them,
// which corrects a loaded 0 and is why the method is not const.
bool TStructure::IsActive() {
  if (IsCity() || IsFort() || IsHarbor()) Active = 1;
  return Active == 1;
}

void TStructure::UpdateActive(bool Wanted) {
  if (IsCity() || IsFort() || IsHarbor())
    Active = 1;
  else
    Active = Wanted ? 1 : 0;
}

void TStructure::SetLevel(int32_t V) {
  const TStrucDef* D = GetStrucDef();
  // The lower limit is applied last, so the level is at least 1 even if the definition's maximum
  // is smaller.
  Level = std::max(1, D ? std::min(V, D->MaxLevel) : V);
}

std::string TStructure::GetAttributes() const {
  const TStrucDef* D = GetStrucDef();
  return D ? D->Attributes : std::string();
}

bool TStructure::HasAttribute(const std::string& AName) const {
  const TStrucDef* D = GetStrucDef();
  return D && D->HasAttribute(AName);
}

// Attributes are separated by "|", each a name with an optional number. For "Foo 3|Bar" the result
// is 3 for Foo, 1 for Bar, which has no number, and 0 for a name not in the list. The first match
// decides.
int32_t TStructure::GetAttributeParam(const std::string& AName) const {
  const std::string A = GetAttributes();
  const int32_t N = CountFields(A, '|');
  for (int32_t K = 1; K <= N; ++K) {
    const std::string E = GetWord(A, K, '|', false);
    if (GetWord(E, 1, ' ', true) != AName) continue;
    const std::string Second = GetWord(E, 2, ' ', true);
    if (Second.empty()) return 1;
    return StrToIntSafe(Second, true, 0);
  }
  return 0;
}

bool TStructure::IsSupplyCenter() const { return HasAttribute("*ECC*"); }

#define QOR_DEF_INT(Method, Field)      \
  int32_t TStructure::Method() const {  \
    const TStrucDef* D = GetStrucDef(); \
    return D ? D->Field : 0;            \
  }
QOR_DEF_INT(GetSupplyOut, SupplyProd)
QOR_DEF_INT(GetAmmoOut, AmmoProd)
QOR_DEF_INT(GetPowerOut, PowerProd)
QOR_DEF_INT(GetSupplyCapacity, Supply)
#undef QOR_DEF_INT

int32_t TStructure::GetUpgradeTo1() const {
  const TStrucDef* D = GetStrucDef();
  return D ? D->UpgradeTo1 : -1;
}

int32_t TStructure::GetUpgradeTo2() const {
  const TStrucDef* D = GetStrucDef();
  return D ? D->UpgradeTo2 : -1;
}

// Kind 0 is land, 1 is air and other values count as naval. The weight grows by a power of the
// level: weight 4 at level 2 with a setting of 150 gives 4 * 1.5 * 1.5 = 9.
int32_t TStructure::GetBuildWeight(int32_t Kind) const {
  const TStrucDef* D = GetStrucDef();
  if (!D) return 0;
  const int32_t W = Kind == 0 ? D->BuildWeightLand : Kind == 1 ? D->BuildWeightAir : D->BuildWeightNaval;
  return RoundHalfEven(W * std::pow(bldStrucLevelPowerH / 100.0, Level));
}

std::array<int32_t, 6> TStructure::GetClassNeeds() const {
  const TStrucDef* D = GetStrucDef();
  std::array<int32_t, 6> R{};
  if (D) std::copy(D->PopClasses.begin(), D->PopClasses.end(), R.begin());
  return R;
}

TAssetVector TStructure::GetInputAssets() const {
  const TStrucDef* D = GetStrucDef();
  return D ? D->Inputs : TAssetVector{};
}

TAssetVector TStructure::GetOutputAssets() const {
  const TStrucDef* D = GetStrucDef();
  return D ? D->Outputs : TAssetVector{};
}

// Gives the definition's plain asset amounts. Unlike GetInputList it leaves out the merchandise
// list and applies no percentage.
void TStructure::GetInputAssetMerchs(TDoubleList& List) const {
  List.Clear();
  const TAssetVector A = GetInputAssets();
  if (!(A == TAssetVector{})) AssetsToMerchList(A, List, false);
}

void TStructure::GetOutputAssetMerchs(TDoubleList& List) const {
  List.Clear();
  const TAssetVector A = GetOutputAssets();
  if (!(A == TAssetVector{})) AssetsToMerchList(A, List, false);
}

// Points into the definition, which structures of the same StrucDefUID share; it is not a copy.
const TDoubleList* TStructure::GetInputMerchs() const {
  const TStrucDef* D = GetStrucDef();
  return D ? &D->InputMerchandises : nullptr;
}

const TDoubleList* TStructure::GetOutputMerchs() const {
  const TStrucDef* D = GetStrucDef();
  return D ? &D->OutputMerchandises : nullptr;
}

bool TStructure::HasInputs() const {
  const TStrucDef* D = GetStrucDef();
  return D && (!(D->Inputs == TAssetVector{}) || D->InputMerchandises.Count() > 0);
}

bool TStructure::HasOutputs() const {
  const TStrucDef* D = GetStrucDef();
  return D && (!(D->Outputs == TAssetVector{}) || D->OutputMerchandises.Count() > 0);
}

bool TStructure::Serialize(TStringList* Dest) const {
  if (!CheckContainer(Dest)) {
    Log({"TStructure.Serialize", "Structure (UID, Name):", UID, Name, "Uninialized container data"},
        sevCritical, true, false, 0);
    return false;
  }
  TTextWriter W(*Dest);
  return Serialize(W);
}

bool TStructure::Serialize(TTextWriter& W) const {
  W.Line(StrucStartTag);
  // IntSlot is not const because loading writes through it; here the values are just read.
  TStructure* Self = const_cast<TStructure*>(this);
  for (int32_t I = 0; I < StrucIntCount; ++I) W.Int(*Self->IntSlot(I));
  // The reader expects the name and then the text, one line for each, directly after the integers.
  W.Line(Name);
  W.Line(Text);
  W.Line(StrucEndTag);
  return true;
}

bool TStructure::UnSerialize(const TStringList* Lines) {
  if (!Lines) {
    Log({"TStructure.UnSerialize", "Structure (UID, Name):", UID, Name,
         "Uninialized container data"},
        sevCritical, true, false, 0);
    return false;
  }
  // Views holds what the span refers to, so it has to live until the reading below has finished.
  const TLineViews Views(*Lines);
  return UnSerialize(Views.Span());
}

bool TStructure::UnSerialize(TLineSpan L) {
  if (L.Count() <= 1) {
    Log({"TStructure.UnSerialize", "Structure (UID, Name):", UID, Name, "Too few entries",
         L.Count()},
        sevWarning, true, false, 0);
    return false;
  }
  if (TrimView(L[0]) != StrucStartTag) {
    Log({"TStructure.UnSerialize", "Structure (UID, Name):", UID, Name, "Wrong start tag, found:",
         std::string(L[0]), "expected:", StrucStartTag},
        sevWarning, true, false, 0);
    return false;
  }
  if (TrimView(L[L.Count() - 1]) != StrucEndTag) {
    Log({"TStructure.UnSerialize", "Structure (UID, Name):", UID, Name, "Wrong end tag, found:",
         std::string(L[L.Count() - 1]), "expected:", StrucEndTag},
        sevWarning, true, false, 0);
    return false;
  }
  // An exception while reading is logged and becomes false, which CreateFromList turns into null.
  // Fields already read keep their new values.
  try {
    // The integer lines come first; older, shorter blocks keep the values they lack.
    int32_t Line = 1, Read = 0;
    const int32_t Last = L.Count() - 1;  // the end tag
    // The first line that is no integer ends the loop without being consumed, and reading goes on
    // with it as the name. A block with ten integers therefore leaves the last two slots as they
    // were.
    for (int32_t V = 0; Line < Last && Read < StrucIntCount && ReadDecimal(std::string(TrimView(L[Line])), V);
         ++Line, ++Read)
      *IntSlot(Read) = V;
    // Then the name and the text; a tag line ends the text part.
    std::string* Texts[2] = {&Name, &Text};
    bool Ended = false;
    for (std::string* T : Texts) {
      // A line that is not there is replaced by "{", so it is handled like a tag: this field and
      // the one after it are cleared. A line reading "NULL" also gives an empty string, without
      // ending the text part.
      const std::string S = !Ended && Line < Last ? std::string(TrimView(L[Line])) : std::string("{");
      ++Line;
      if (S.find('{') != std::string::npos) {
        Ended = true;
        T->clear();
      } else {
        *T = S == "NULL" ? std::string() : S;
      }
    }
    // The returned value is not used: a loaded structure keeps its saved UID.
    MakeGameUID(UID);
    // While a replay is shown, the loaded FactionUID is kept without being resolved to a faction.
    if (!(GameWorld && GameWorld->ShowingReplay)) LinkFaction();
    if (Language == 4 || Language == 6) Name = StripAccents(Name);
  } catch (const std::exception& E) {
    Log({"TStructure.UnSerialize", "Exception caught:", E.what()}, sevCritical, true, false, 0);
    return false;
  }
  return true;
}

// ---- TStructures --------------------------------------------------------------------------

TStructures::TStructures(int32_t RegionUID, bool Owns) : ListRegionUID(RegionUID), FOwns(Owns) {}

QOR_POOLED_CLASS(TStructures)

TStructures::~TStructures() { Clear(); }

// An index out of range gives null, which GetMainStruc relies on when the list is empty.
TStructure* TStructures::Get(int32_t Index) const {
  return Index >= 0 && Index < Count() ? FItems[static_cast<size_t>(Index)] : nullptr;
}

void TStructures::Clear() {
  // A list that does not own its structures drops the pointers and leaves the objects alive.
  if (FOwns)
    for (TStructure* S : FItems) delete S;
  FItems.clear();
}

// Adds the pointer alone: StrucList is not set, duplicates are not tested and the region's common
// record is not rebuilt. In an owning list the structure will still be deleted by Clear.
void TStructures::AddRef(TStructure* S) { FItems.push_back(S); }

// An owning list hands the structure over to the caller. Another list removes the entry but
// returns null, the same answer as for a structure it does not hold. StrucList is left unchanged
// and the common record is not rebuilt.
std::unique_ptr<TStructure> TStructures::Extract(TStructure* S) {
  auto It = std::find(FItems.begin(), FItems.end(), S);
  if (It == FItems.end()) return nullptr;
  FItems.erase(It);
  return FOwns ? std::unique_ptr<TStructure>(S) : nullptr;
}

TStructure* TStructures::FindByDef(int32_t StrucDefUID) const {
  for (TStructure* S : FItems)
    if (S->StrucDefUID == StrucDefUID) return S;
  return nullptr;
}

// Use this for a single addition; for many, Append followed by one RebuildCommon saves repeated
// work. When it returns false the caller still owns S.
bool TStructures::AddStruc(std::unique_ptr<TStructure>& S, bool Report) {
  if (!Append(S, Report)) return false;
  RebuildCommon();
  return true;
}

void TStructures::RebuildCommon() const {
  // A list of no region of the game (-1, or a value no region has) has no common to tell.
  if (ListRegionUID >= 0 && GameWorld && GameWorld->RegionCmns &&
      ListRegionUID < GameWorld->RegionCmns->Count())
    GameWorld->RegionCmns->Update(ListRegionUID, 16);
}

bool TStructures::Append(std::unique_ptr<TStructure>& S, bool Report) {
  if (!S) return false;
  // Duplicates are judged by StrucDefUID, and the incoming structure's definition decides whether
  // they are allowed. Without a definition CanDuplicate is false, so a second one is refused.
  if (FindByDef(S->StrucDefUID) && !S->CanDuplicate()) {
    if (Report)
      Log({"TStructure.AddStruc", "A structure of kind", S->StrucDefUID,
           "is already in the region of UID", ListRegionUID, "and don't accepts duplicates."},
          sevError, true, false, 0);
    return false;
  }
  // The back pointer is set for a list of either kind, so a structure appended to a non-owning
  // list also takes its region from that list.
  S->StrucList = this;
  // An owning list empties S. Otherwise S keeps ownership, and the caller must keep the object
  // alive as long as the list refers to it.
  FItems.push_back(FOwns ? S.release() : S.get());
  return true;
}

// Generates searches that return the first match in list order, or null.
#define QOR_FIRST_WITH(Method, Test)       \
  TStructure* TStructures::Method() const { \
    for (TStructure* S : FItems)            \
      if (S->Test()) return S;              \
    return nullptr;                         \
  }
QOR_FIRST_WITH(GetHarbor, IsHarbor)
QOR_FIRST_WITH(GetFort, IsFort)
QOR_FIRST_WITH(GetCity, IsCity)
QOR_FIRST_WITH(GetDepot, IsDepot)
QOR_FIRST_WITH(GetCityScapeStruc, IsInCityScape)
#undef QOR_FIRST_WITH

TStructure* TStructures::GetMainStruc() const {
  // The order sets the priority: a fort comes before a city, a city before a depot, and failing
  // these the first structure in the list is taken.
  if (TStructure* S = GetFort()) return S;
  if (TStructure* S = GetCity()) return S;
  if (TStructure* S = GetDepot()) return S;
  return Get(0);
}

bool TStructures::HasKind(int32_t Kind) const {
  // GetKind answers -1 without a definition, so the extra test keeps such a structure from
  // matching a search for -1.
  for (TStructure* S : FItems)
    if (S->GetStrucDef() && S->GetKind() == Kind) return true;
  return false;
}

bool TStructures::HasSubKind(int32_t SubKind) const {
  for (TStructure* S : FItems) {
    const TStrucDef* D = S->GetStrucDef();
    if (D && D->SubKind == SubKind) return true;
  }
  return false;
}

bool TStructures::HasAttribute(const std::string& Name) const {
  for (TStructure* S : FItems)
    if (S->HasAttribute(Name)) return true;
  return false;
}

// An empty list returns MinInt, while a list whose structures lack the attribute returns 0, so
// callers should not treat every result as a usable amount.
int32_t TStructures::GetMaxAttributeParam(const std::string& Name) const {
  int32_t M = MinInt;
  for (TStructure* S : FItems) M = std::max(M, S->GetAttributeParam(Name));
  return M;
}

// The list is filled from the end, so its last entry, which is returned, is the first match in
// list order. Matches at 0 and 2 give a List of 2, 0 and return structure 0.
TStructure* TStructures::GetStrucsWithAttribute(const std::string& Name,
                                                std::vector<TStructure*>& List) const {
  List.clear();
  for (int32_t I = Count() - 1; I >= 0; --I)
    if (FItems[static_cast<size_t>(I)]->HasAttribute(Name)) List.push_back(FItems[static_cast<size_t>(I)]);
  return List.empty() ? nullptr : List.back();
}

bool TStructures::HasStrucNamed(const std::string& Name) const {
  for (TStructure* S : FItems)
    if (S->Name == Name) return true;
  return false;
}

bool TStructures::Serialize(TStringList* Dest) const {
  if (!CheckContainer(Dest)) {
    Log({"TStructures.Serialize", "Structures list of region (UID):", ListRegionUID,
         "Uninialized container data"},
        sevCritical, true, false, 0);
    return false;
  }
  TTextWriter W(*Dest);
  return Serialize(W);
}

bool TStructures::Serialize(TTextWriter& W) const {
  W.Line(ListStartTag);
  W.Int(ListRegionUID);
  W.Nest();
  for (TStructure* S : FItems) S->Serialize(W);
  W.Unnest();
  W.Line(ListEndTag);
  return true;
}

bool TStructures::UnSerialize(const TStringList* Lines) {
  if (!Lines) {
    Log({"TStructures.UnSerialize", "Struc List of Rgn UID:", ListRegionUID,
         "Uninialized container data"},
        sevCritical, true, false, 0);
    return false;
  }
  const TLineViews Views(*Lines);
  return UnSerialize(Views.Span());
}

bool TStructures::UnSerialize(TLineSpan L) {
  if (L.Count() == 0 || TrimView(L[0]) != ListStartTag) {
    Log({"TStructures.UnSerialize", "Struc List of Rgn UID:", ListRegionUID,
         "Wrong start tag, found:", L.Count() > 0 ? std::string(L[0]) : std::string(), "expected:",
         ListStartTag},
        sevWarning, true, false, 0);
    return false;
  }
  // A lone start tag is refused here too, since the first line is then also the last.
  if (TrimView(L[L.Count() - 1]) != ListEndTag) {
    Log({"TStructures.UnSerialize", "Struc List of Rgn UID:", ListRegionUID,
         "Wrong end tag, found:", std::string(L[L.Count() - 1]), "expected:", ListEndTag},
        sevWarning, true, false, 0);
    return false;
  }
  // Set before the blocks are read because the duplicate report and RebuildCommon use it. With
  // just the two tags there is no UID line and the value becomes 0.
  ListRegionUID = L.Count() > 2 ? StrToIntSafe(std::string(L[1]), true, 0) : 0;
  TLineSpan Block;
  int32_t Line = 2;
  bool Added = false;
  // Structures are added to what the list already holds. A refused block is skipped and reading
  // goes on, so a result of true means that the list's tags were right, not that each structure
  // was loaded.
  while (ReadNextBlock(L, StrucStartTag, StrucEndTag, Line, Block)) {
    ++Line;
    std::unique_ptr<TStructure> S = TStructure::CreateFromList(this, Block);
    // A refused structure is freed here, after the duplicate report.
    if (S && Append(S, true)) Added = true;
  }
  // The region common is rebuilt once for the whole list: the same lists as a rebuild after
  // each structure, without reading a region's structures once per structure.
  if (Added) RebuildCommon();
  return true;
}
