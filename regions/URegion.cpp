#include "regions/URegion.h"

#include <algorithm>
#include <exception>

#include "core/UFileParser.h"
#include "core/UGlobProc.h"
#include "core/UKeyLine.h"
#include "core/UObjectPool.h"
#include "core/UProfiler.h"
#include "core/USettings.h"
#include "core/ZuProcUtils.h"
#include "database/UMap.h"
#include "database/UTerrainDef.h"
#include "factions/UFaction.h"
#include "platform/ULineSpan.h"
#include "regions/URegionCommon.h"
#include "regions/UStructures.h"
#include "regions/UWorld.h"
#include "platform/UTextWriter.h"

namespace {
constexpr const char* ViewStartTag = "{Region}";
constexpr const char* ViewEndTag = "{/Region}";
}  // namespace

// ---- TRegion ------------------------------------------------------------------------------

TRegion::TRegion(int32_t RegionUID, TListRegions* Owner) : Regions(Owner) {
  UID = RegionUID;
  Init();
  if (const TRegionDef* D = GetRegionDef()) Name = D->Name;
}

QOR_POOLED_CLASS(TRegion)

TRegion::~TRegion() = default;

void TRegion::Init() {
  SetControl(0);
  HarborOperating = false;
  NoWaterAccess = false;
  SupplyLevelStruc = -1;
  SupplyLevelCiv = -1;
  RegionGroups.clear();
  Links.clear();
  RegionStructures = std::make_unique<TStructures>(UID, true);
  AISelfVal = 0;
  AIOwnVal = 0;
  SetAIPick(0);
  SetEntrenchPts(0);
  SetEntrenchPtsStruct(0);
  FlagFacDef = -1;
  ProdCache = TAssetVector{};
  ProdCache[0] = ProdCacheStale;
}

std::unique_ptr<TRegion> TRegion::CreateFromList(const TStringList& Lines, TListRegions* Owner) {
  std::unique_ptr<TRegion> R(new TRegion(-1, Owner));
  if (!R->UnSerialize(&Lines)) return nullptr;
  return R;
}

std::unique_ptr<TRegion> TRegion::CreateFromList(TLineSpan Lines, TListRegions* Owner) {
  std::unique_ptr<TRegion> R(new TRegion(-1, Owner));
  if (!R->UnSerialize(Lines)) return nullptr;
  return R;
}

TRegionDef* TRegion::GetRegionDef() const {
  // Quiet outside the map: a view of no region has no definition.
  if (!RegionDefs || UID < 0 || UID >= RegionDefs->Count()) return nullptr;
  return RegionDefs->Get(UID);
}

TRegionCmn* TRegion::GetRegionCmn() const {
  if (!GameWorld || !GameWorld->RegionCmns) return nullptr;
  return GameWorld->RegionCmns->Fetch(UID);
}

TFaction* TRegion::GetFaction() const { return Regions ? Regions->OwnerFaction : nullptr; }

int32_t TRegion::GetFactionUID() const {
  const TFaction* F = GetFaction();
  return F ? F->UID : -1;
}

const std::string& TRegion::GetName() {
  if (Name.empty())
    if (const TRegionDef* D = GetRegionDef()) Name = D->Name;
  return Name;
}

void TRegion::SetControl(int32_t V) {
  if (V != Control) Control = Clamp(V, 0, 100);
}

void TRegion::SetLoyalty(int32_t V) {
  if (V != Loyalty) Loyalty = Clamp(V, -1, 100);
}

void TRegion::SetColonialPen(int32_t V) {
  if (V == ColonialPen) return;
  ColonialPen = Clamp(V, 0, 101);
  if (ColonialPen == 101) ColonialStatus = 5;
}

void TRegion::SetColonialStatus(int32_t V) {
  if (V == ColonialStatus) return;
  ColonialStatus = Clamp(V, -3, 5);
  if (ColonialStatus == 5) ColonialPen = 101;
}

void TRegion::SetEntrenchPts(int32_t V) {
  if (V != EntrenchPts) EntrenchPts = std::max(0, V);
}

void TRegion::SetEntrenchPtsStruct(int32_t V) {
  if (V != EntrenchPtsStruct) EntrenchPtsStruct = std::max(0, V);
}

bool TRegion::IsCapital() const {
  const TFaction* F = GetFaction();
  return F && F->IsCapitalRegion(UID);
}

void TRegion::FillListLinks(bool Create) {
  Links.clear();
  const TRegionDef* D = GetRegionDef();
  if (!D || !Regions) return;
  for (const auto& L : D->Links)
    if (TRegion* V = Regions->Fetch(L->RegionUID, Create)) Links.push_back(V);
}

void TRegion::SortListLinks(int32_t MoveType) {
  struct TCosted {
    TRegion* View;
    int32_t Cost;
  };
  std::vector<TCosted> Passable;
  for (TRegion* V : Links) {
    const TRegionDef* D = V->GetRegionDef();
    const TTerrainDef* T = D ? D->GetTerrainDef() : nullptr;
    const int32_t Cost = T ? T->GetDayCost(0, MoveType) : ImpassableCost + 1;
    if (Cost <= ImpassableCost) Passable.push_back({V, Cost});
  }
  std::stable_sort(Passable.begin(), Passable.end(),
                   [](const TCosted& A, const TCosted& B) { return A.Cost < B.Cost; });
  if (Passable.size() < Links.size())
    Log({"TRegion.SortListLinks", "Erroneous logic, no region found"}, sevCritical, true, false,
        0);
  Links.clear();
  for (const TCosted& C : Passable) Links.push_back(C.View);
}

int32_t TRegion::GetSupply() const {
  // The simple rule's levels are computed on first use, also when the record is written.
  if (rulSupply == 1) {
    TRegion& Self = const_cast<TRegion&>(*this);
    return Self.GetStrucSupplyCached() + Self.GetCivSupplyCached();
  }
  if (rulSupply >= 2) {
    const TRegionCmn* C = RegionStructures->Count() > 0 ? GetRegionCmn() : nullptr;
    return C ? C->SupplyStock : 0;
  }
  return 0;
}

bool TRegion::Serialize(TStringList* Dest) const {
  if (!CheckContainer(Dest)) {
    Log({"TRegion.Serialize", "Region (UID):", UID, "Uninialized container data"}, sevCritical,
        true, false, 0);
    return false;
  }
  TTextWriter W(*Dest);
  return Serialize(W);
}

bool TRegion::Serialize(TTextWriter& W) const {
  // As the file parser formats an indented "key = value" line: the key padded to 15.
  auto KeyLine = [&W](std::string_view Key, int32_t Value) {
    W.Begin();
    W.AddBlanks(2);
    W.Add(Key);
    if (Key.size() < 15) W.AddBlanks(15 - Key.size());
    W.Add("  = ");
    W.AddInt(Value);
    W.End();
  };
  W.Line(ViewStartTag);
  KeyLine("UID", UID);
  KeyLine("Control", Control);
  KeyLine("Supply", GetSupply());
  KeyLine("WasBesieged", WasBesieged);
  KeyLine("AIValue", AISelfVal);
  if (!rulSimpleLoyalty) KeyLine("Loyalty", GetLoyalty());
  W.Nest();
  RegionStructures->Serialize(W);
  W.Unnest();
  W.Line(ViewEndTag);
  return true;
}

bool TRegion::UnSerialize(const TStringList* Lines) {
  if (!Lines) {
    Log({"TRegion.UnSerialize", "Region (UID):", UID, "Uninialized container data"},
        sevCritical, true, false, 0);
    return false;
  }
  const TLineViews Views(*Lines);
  return UnSerialize(Views.Span());
}

bool TRegion::UnSerialize(TLineSpan L) {
  if (L.Count() <= 1) {
    Log({"TRegion.UnSerialize", "Region (UID):", UID, "Too few entries", L.Count()}, sevWarning,
        true, false, 0);
    return false;
  }
  if (TrimView(L[0]) != ViewStartTag) {
    Log({"TRegion.UnSerialize", "Region (UID):", UID, "Wrong start tag, found:", std::string(L[0]),
         "expected:", ViewStartTag},
        sevWarning, true, false, 0);
    return false;
  }
  if (TrimView(L[L.Count() - 1]) != ViewEndTag) {
    Log({"TRegion.UnSerialize", "Region (UID):", UID, "Wrong end tag, found:", std::string(L[L.Count() - 1]),
         "expected:", ViewEndTag},
        sevWarning, true, false, 0);
    return false;
  }
  // The value lines stand before the structures; a short block reads 0 for what it lacks.
  // Read in place: a load reads these lines of every faction's every view.
  auto IntAt = [&L](int32_t Index, std::string_view Key) {
    return Index < L.Count() - 1 ? KeyLineInt(Key, L[Index]) : 0;
  };
  const int32_t NewUID = IntAt(1, "UID");
  // A view of a region the map does not hold would be reached by nothing but failures.
  if (RegionDefs && (NewUID < 0 || NewUID >= RegionDefs->Count())) {
    Log({"TRegion.UnSerialize", "Region (UID):", NewUID, "Unknown region"}, sevWarning, true,
        false, 0);
    return false;
  }
  UID = NewUID;
  SetControl(IntAt(2, "Control"));
  WasBesieged = IntAt(4, "WasBesieged");
  AISelfVal = IntAt(5, "AIValue");
  if (!rulSimpleLoyalty) SetLoyalty(IntAt(6, "Loyalty"));
  Name.clear();
  GetName();
  if (Language == 4 || Language == 6) Name = StripAccents(Name);
  RegionStructures->Clear();
  RegionStructures->ListRegionUID = UID;
  TLineSpan Strucs;
  if (ReadBlock(L, "{StrucList}", "{/StrucList}", 0, Strucs)) RegionStructures->UnSerialize(Strucs);
  // The view's structures stand in the view's region, whatever region their list named.
  if (RegionStructures->ListRegionUID != UID) {
    Log({"TRegion.UnSerialize", "Region (UID):", UID, "Struc List of Rgn UID:",
         RegionStructures->ListRegionUID, "taken as the view's region"},
        sevWarning, true, false, 0);
    RegionStructures->ListRegionUID = UID;
  }
  return true;
}

// ---- TListRegions -------------------------------------------------------------------------

namespace {
// Region UIDs the look-up index holds a place for (maps stay far below).
constexpr int32_t ViewIndexLimit = 1 << 18;
}  // namespace

void TListRegions::IndexAdd(TRegion* View) {
  const int32_t UID = View->UID;
  if (UID < 0 || UID >= ViewIndexLimit) {
    ++FUnindexed;
    return;
  }
  if (static_cast<size_t>(UID) >= FByUID.size()) {
    FByUID.resize(static_cast<size_t>(UID) + 1, nullptr);
    FHeld.resize((FByUID.size() + 63) / 64, 0);
  }
  TRegion*& Slot = FByUID[static_cast<size_t>(UID)];
  if (Slot) FDuplicates = true;
  Slot = View;
  FHeld[static_cast<size_t>(UID) >> 6] |= uint64_t{1} << (UID & 63);
}

void TListRegions::IndexRemove(const TRegion* View) {
  const int32_t UID = View->UID;
  if (UID < 0 || UID >= ViewIndexLimit) {
    --FUnindexed;
    return;
  }
  TRegion** Slot = static_cast<size_t>(UID) < FByUID.size() ? &FByUID[static_cast<size_t>(UID)]
                                                            : nullptr;
  if (Slot && *Slot == View) {
    *Slot = nullptr;
    FHeld[static_cast<size_t>(UID) >> 6] &= ~(uint64_t{1} << (UID & 63));
  } else {
    FDuplicates = true;  // the view's UID changed in the list: only the search is sure now
  }
}

int32_t TListRegions::Add(std::unique_ptr<TRegion> View) {
  View->Regions = this;
  const int32_t At = Count();
  // Inserted after every view of a lower or equal UID, where sorting the list with the view
  // appended would put it; a faction that marches into new regions every day would
  // otherwise sort its whole list for each.
  int32_t Lo = 0, Hi = Count();
  while (Lo < Hi) {
    const int32_t Mid = Lo + (Hi - Lo) / 2;
    if (Get(Mid)->UID <= View->UID)
      Lo = Mid + 1;
    else
      Hi = Mid;
  }
  Insert(Lo, std::move(View));
  return At;
}

void TListRegions::Insert(int32_t Index, std::unique_ptr<TRegion> View) {
  TRegion* V = View.get();
  TObjectList<TRegion>::Insert(Index, std::move(View));
  if (V) IndexAdd(V);
}

void TListRegions::Delete(int32_t Index) {
  if (TRegion* V = Get(Index)) IndexRemove(V);
  TObjectList<TRegion>::Delete(Index);
}

std::unique_ptr<TRegion> TListRegions::Extract(int32_t Index) {
  if (TRegion* V = Get(Index)) IndexRemove(V);
  return TObjectList<TRegion>::Extract(Index);
}

void TListRegions::Clear() {
  TObjectList<TRegion>::Clear();
  FByUID.clear();
  FHeld.clear();
  FUnindexed = 0;
  FDuplicates = false;
}

int32_t TListRegions::Remove(TRegion* View) {
  const int32_t At = IndexOf(View);
  if (At >= 0) Delete(At);
  return At;
}

TRegion* TListRegions::FindSearched(int32_t RegionUID) const {
  if (!FDuplicates) {
    if (RegionUID >= 0 && RegionUID < ViewIndexLimit) {
      TRegion* V = static_cast<size_t>(RegionUID) < FByUID.size()
                       ? FByUID[static_cast<size_t>(RegionUID)]
                       : nullptr;
      if (!V || V->UID == RegionUID) return V;
    } else if (FUnindexed == 0) {
      return nullptr;
    }
  }
  const int32_t At = FastFind(*this, RegionUID);
  return At >= 0 ? Get(At) : nullptr;
}

TRegion* TListRegions::FetchSearched(int32_t RegionUID, bool Create) {
  try {
    if (TRegion* V = Find(RegionUID)) return V;
    if (!Create) return nullptr;
    Add(std::make_unique<TRegion>(RegionUID, this));
    TRegion* V = Find(RegionUID);
    if (!V) {
      Log({"TRegion.Fetch", "Unable to create region (UID):", RegionUID}, sevCritical, true,
          false, 0);
      return nullptr;
    }
    return V;
  } catch (const std::exception& E) {
    Log({"TListRegions.Fetch", "Exception caught:", E.what()}, sevCritical, true, false, 0);
    return nullptr;
  }
}

TRegion* TListRegions::FetchDeferred(int32_t RegionUID, std::vector<std::unique_ptr<TRegion>>& Made) {
  // Held back only where the index alone answers that there is no view, and above every view
  // held back: then no look-up could have found the views held back, and they join the list
  // as one by one they would have.
  const bool None = !FDuplicates && RegionUID >= 0 && RegionUID < ViewIndexLimit &&
                    (static_cast<size_t>(RegionUID) >= FByUID.size() || !FByUID[static_cast<size_t>(RegionUID)]);
  if (!None || (!Made.empty() && Made.back()->UID >= RegionUID)) {
    AddMade(Made);
    return Fetch(RegionUID, true);
  }
  try {
    Made.push_back(std::make_unique<TRegion>(RegionUID, this));
    return Made.back().get();
  } catch (const std::exception& E) {
    Log({"TListRegions.Fetch", "Exception caught:", E.what()}, sevCritical, true, false, 0);
    return nullptr;
  }
}

void TListRegions::AddMade(std::vector<std::unique_ptr<TRegion>>& Made) {
  if (Made.empty()) return;
  if (InRegionOrder()) {
    MergeMade(Made);
  } else {
    for (auto& V : Made) Add(std::move(V));
  }
  Made.clear();
}

bool TListRegions::InRegionOrder() const {
  for (size_t I = 0; I < FItems.size(); ++I)
    if (!FItems[I] || (I > 0 && FItems[I - 1]->UID > FItems[I]->UID)) return false;
  return true;
}

void TListRegions::MergeMade(std::vector<std::unique_ptr<TRegion>>& Made) {
  // Each new view goes after every view of a lower or equal region, as Add inserts it, in
  // one pass where Add would move the views behind it each time.
  std::vector<std::unique_ptr<TRegion>> Merged;
  Merged.reserve(FItems.size() + Made.size());
  size_t Old = 0;
  for (auto& V : Made) {
    while (Old < FItems.size() && FItems[Old]->UID <= V->UID) Merged.push_back(std::move(FItems[Old++]));
    IndexAdd(V.get());
    Merged.push_back(std::move(V));
  }
  while (Old < FItems.size()) Merged.push_back(std::move(FItems[Old++]));
  FItems.swap(Merged);
}

void TListRegions::AddAdjacentRegions() {
  // Views made here are not expanded in turn: the pass walks the views it started with.
  // The list is kept between calls: every faction makes one at every script run.
  static thread_local std::vector<TRegion*> Start;
  Start.clear();
  for (const auto& V : *this)
    if (!V->IsEmpty()) Start.push_back(V.get());
  // The linked regions without a view, each once.
  std::vector<int32_t> Missing;
  for (TRegion* V : Start)
    if (const TRegionDef* D = V->GetRegionDef())
      for (const auto& L : D->Links)
        if (!Find(L->RegionUID)) Missing.push_back(L->RegionUID);
  if (Missing.empty()) return;
  std::sort(Missing.begin(), Missing.end());
  Missing.erase(std::unique(Missing.begin(), Missing.end()), Missing.end());
  // A list in region order takes the new views in one merge. A list out of order, or
  // holding an empty slot, takes them one by one in link order.
  if (!InRegionOrder()) {
    for (TRegion* V : Start)
      if (const TRegionDef* D = V->GetRegionDef())
        for (const auto& L : D->Links) Fetch(L->RegionUID, true);
    return;
  }
  std::vector<std::unique_ptr<TRegion>> Made;
  Made.reserve(Missing.size());
  for (const int32_t UID : Missing) Made.push_back(std::make_unique<TRegion>(UID, this));
  MergeMade(Made);
}

bool TListRegions::HasStrucNamed(const std::string& Name) const {
  for (const auto& V : *this)
    if (V->RegionStructures->HasStrucNamed(Name)) return true;
  return false;
}
