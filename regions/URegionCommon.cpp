#include "regions/URegionCommon.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "core/UFileParser.h"
#include "core/UKeyLine.h"
#include "core/UObjectPool.h"
#include "core/UProfiler.h"
#include "core/USettings.h"
#include "core/ZuProcUtils.h"
#include "database/UFactionDef.h"
#include "database/UMap.h"
#include "database/URegionDef.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "regions/URegion.h"
#include "regions/URegionRebuild.h"
#include "regions/UStructures.h"
#include "regions/UWorld.h"
#include "platform/ULineSpan.h"
#include "platform/UTextWriter.h"

namespace {

constexpr const char* RgnStartTag = "{GlobalRegionData}";
constexpr const char* RgnEndTag = "{/GlobalRegionData}";
// The integer lines 1 .. 17 of the block, in order; line 18 is the supply flow.
constexpr const char* RgnKeys[] = {"UID",        "CivLevel",    "Forage",      "Loyalty",
                                   "VP",         "BlockState",  "TransportLvl", "SupplyStock",
                                   "AmmoStock",  "PowerStock",  "SupplyProd",  "AmmoProd",
                                   "PowerProd",  "MoneyProd",   "WSUProd",     "ConsProd",
                                   "CityStyle"};
constexpr int32_t RgnIntLines = 17;
constexpr const char* FlowKey = "SupplyFlow";
constexpr int32_t RgnBlockLines = RgnIntLines + 3;  // tags and the flow line

// The value of line Index by its position's key: 0 when the key differs or no integer.
int32_t IntAt(TLineSpan L, int32_t Index, const char* Key) {
  return KeyLineInt(Key, L[Index]);
}

// A view's groups and structures join its region's lists.
[[gnu::noinline]] void TakeLists(TRegionCmn& C, const TRegion& View) {
  C.Groups.insert(C.Groups.end(), View.RegionGroups.begin(), View.RegionGroups.end());
  for (TStructure* S : *View.RegionStructures) C.Structures->AddRef(S);
}

// A record appended to the region's infos, for a faction beyond those of the last rebuild.
[[gnu::noinline]] TRegionInfos* NewInfo(TRegionCmn& C) {
  return C.Infos.Get(C.Infos.Add(std::make_unique<TRegionInfos>(&C)));
}

// The faction's info record of the region, the Made-th (then counted), with its view's control
// and loyalty.
inline void TakeRecord(TRegionCmn& C, TFaction* Faction, int32_t& Made, int32_t Control, int32_t Loyalty) {
  // The records of the last rebuild are made anew where they stand: every region entry
  // rebuilds two regions, and need not allocate a record per faction each time.
  // The record is made whole first, then written once: a count raised between the writes
  // might be one of the record's fields, which kept the compiler writing most of them twice.
  TRegionInfos Fresh(&C);
  Fresh.RegionUID = C.UID;
  Fresh.Faction = Faction;
  Fresh.InfoControl = Control;
  Fresh.InfoLoyalty = Loyalty;
  // In range: taken without the list's checked look-up, once per faction and region.
  *(Made < C.Infos.Count() ? C.Infos.begin()[Made].get() : NewInfo(C)) = Fresh;
  ++Made;
}

// One view's share of its region's lists and its info record. Taken for every view of every
// faction at each rebuild, and most views hold neither groups nor structures: only the record
// is made here, in place.
inline void TakeView(TRegionCmn& C, TRegion& View, TFaction* Faction, int32_t& Made) {
  if (!View.RegionGroups.empty() || View.RegionStructures->Count() > 0) TakeLists(C, View);
  TakeRecord(C, Faction, Made, View.Control, View.GetLoyaltyValue());
}

// The common holds graphics of the map's dynamic list.
bool HasDynGraphics(const TRegionCmn& C) {
  return !C.DynImages.empty() || !C.DynAltImages.empty() || !C.DynTerrains.empty() || !C.DynXs.empty() ||
         !C.DynYs.empty() || !C.DynTooltips.empty();
}

// Drops the info records beyond the first Made.
void TrimInfos(TRegionCmn& C, int32_t Made) {
  while (C.Infos.Count() > Made) C.Infos.Delete(C.Infos.Count() - 1);
}

// What the rebuild notes of one region, side by side: every view of the region writes them.
struct TRegionNote {
  TFaction* MostControl = nullptr;  // the first faction of the highest control
  int32_t MostControlValue = 0;
  int32_t Made = 0;  // info records made so far
};

// What the whole-map rebuild keeps between calls, so that it allocates nothing once grown.
struct TRebuildScratch {
  std::vector<TRegionNote> Notes;  // by region
  std::vector<TRegion*> SiegeViews;      // views with structures: their siege flag waits
  std::vector<const TFaction*> SiegeOwners;  // for every faction's stacks; their factions
  std::vector<const TFaction*> WholeSiege;   // factions whose views were not all collected
  // Asked for by the rebuild with harbours: each faction's views that are not empty, in
  // list order (NonEmptyEnd closes each faction's run), or the faction's whole list when
  // some view was not collected (WholeList). Recorded says the collection ran to its end.
  const TRegionCmns* RecordFor = nullptr;
  bool Recorded = false;
  std::vector<TRegion*> NonEmpty;
  std::vector<size_t> NonEmptyEnd;
  std::vector<char> WholeList;
  std::vector<std::unique_ptr<TRegion>> NewViews;  // a faction's views made by its pass
  // The check that the commons already stand as the pass would make them: the places of
  // each region's stack and structure lists reached so far.
  std::vector<int32_t> GroupsAt, StrucsAt;
  bool LastStood = false;  // the last whole-map rebuild found them standing
};

TRebuildScratch& Scratch() {
  static thread_local TRebuildScratch S;
  return S;
}

// The pass below reads, for each region, its common, the faction's view (three lines of it),
// the view's structure list and the record it makes anew (through the common's list of
// records): objects far apart, each a wait on the memory when the views are many. They are
// asked for ahead of the region being read, in three steps PrefetchAhead regions apart: the
// common and the view, then what their pointers lead to once they have arrived, then the
// record. (Prefetches only: the pointers read here are those the pass reads itself.)
constexpr int32_t PrefetchAhead = 4;

// Made inside the pass: a function of prefetches and reads alone counts as free of effects,
// and the compiler drops a call to it that stands on its own. Checked asks only the places
// below Upto and within the index; without it the caller knows the farthest place lies below
// both, as it does for all but the last places of a pass, and the checks of the bounds (which
// cost the pass more instructions than the prefetches themselves) are left out.
template <bool Checked>
[[gnu::always_inline]] inline void PrefetchRegion(const TRegionCmns& Cmns, TRegion* const* Slots, size_t SlotCount,
                                                  const TRegionNote* Notes, int32_t Near, int32_t Upto) {
  // Every place asked lies below Upto, within the list: read without its checked look-up.
  const auto Commons = Cmns.begin();
  const int32_t Mid = Near + PrefetchAhead, Far = Mid + PrefetchAhead;
  if (!Checked || Far < Upto) {
    const TRegionCmn* C = Commons[Far].get();
    __builtin_prefetch(&C->UID);
    __builtin_prefetch(&C->Infos);
    if (!Checked || static_cast<size_t>(Far) < SlotCount)
      if (const TRegion* V = Slots[static_cast<size_t>(Far)]) {
        __builtin_prefetch(&V->UID);
        __builtin_prefetch(&V->Control);
        __builtin_prefetch(&V->ColonialPen);
      }
  }
  if (!Checked || Mid < Upto) {
    const TRegionCmn& C = *Commons[Mid];
    const int32_t M = Notes[static_cast<size_t>(Mid)].Made;
    if (M < C.Infos.Count()) __builtin_prefetch(&C.Infos.begin()[M]);
    if (!Checked || static_cast<size_t>(Mid) < SlotCount)
      if (const TRegion* V = Slots[static_cast<size_t>(Mid)]) __builtin_prefetch(V->RegionStructures.get());
  }
  const TRegionCmn& C = *Commons[Near];
  const int32_t M = Notes[static_cast<size_t>(Near)].Made;
  if (M < C.Infos.Count()) __builtin_prefetch(C.Infos.begin()[M].get());
}

// The whole-map rebuild's pass over one faction's views of the regions below Upto, region by
// region: each view's groups and structures join its region's lists, its record is made, the
// region's owner by control and the views waiting for their siege flag are noted, and with
// Record the views that are not empty. Answers the views taken. Run for every faction that
// makes views over every region of the map at each rebuild, hence the scratch's arrays and
// the faction's index taken in hand.
int32_t TakeFaction(TRegionCmns& Cmns, TFaction* F, bool Create, int32_t Upto, TRebuildScratch& S, bool Record) {
  TListRegions& Views = F->Regions;
  // The index answers for most regions in place; a view it does not hold is asked of Fetch
  // (made aside when the pass makes it), after which the index is taken anew.
  TRegion* const* Slots = nullptr;
  size_t SlotCount = Views.IndexSlots(Slots);
  const auto Commons = Cmns.begin();
  TRegionNote* const Notes = S.Notes.data();
  // Nothing the pass calls changes the rule; read once, as the flags the pass writes might be it.
  const bool Simple = rulSimpleLoyalty;
  int32_t Taken = 0;
  // Below Inside every place the prefetches ask lies within Upto and the index.
  const auto InsideOf = [Upto](size_t Count) {
    return static_cast<int32_t>(std::min<size_t>(static_cast<size_t>(Upto), Count)) - 3 * PrefetchAhead;
  };
  int32_t Inside = InsideOf(SlotCount);
  for (int32_t I = 0; I < Upto; ++I) {
    if (I < Inside)
      PrefetchRegion<false>(Cmns, Slots, SlotCount, Notes, I + PrefetchAhead, Upto);
    else if (I + PrefetchAhead < Upto)
      PrefetchRegion<true>(Cmns, Slots, SlotCount, Notes, I + PrefetchAhead, Upto);
    TRegionCmn& C = *Commons[static_cast<std::ptrdiff_t>(I)];
    const int32_t U = C.UID;
    TRegion* View = static_cast<uint32_t>(U) < SlotCount ? Slots[static_cast<size_t>(U)] : nullptr;
    if (!View || View->UID != U) {
      View = Create ? Views.FetchDeferred(U, S.NewViews) : Views.Fetch(U, false);
      SlotCount = Views.IndexSlots(Slots);
      Inside = InsideOf(SlotCount);
      if (!View) continue;
    }
    ++Taken;
    // The view's values, read once: nothing below changes them.
    const int32_t Control = View->Control;
    const bool Groups = !View->RegionGroups.empty();
    const int32_t Strucs = View->RegionStructures->Count();
    const int32_t Loyalty = Simple ? View->GetLoyalty() : View->Loyalty;
    if (Groups || Strucs > 0) TakeLists(C, *View);
    TRegionNote& Note = Notes[static_cast<size_t>(I)];
    TakeRecord(C, F, Note.Made, Control, Loyalty);
    // The owner by control, as the records answer it: the first of the highest.
    if (Control > Note.MostControlValue) {
      Note.MostControl = F;
      Note.MostControlValue = Control;
    }
    // A view without structures is never besieged; the others are asked once every faction's
    // stacks stand in the lists.
    if (Strucs > 0) {
      S.SiegeViews.push_back(View);
      S.SiegeOwners.push_back(F);
    } else {
      View->Besieged = false;
    }
    if (!Record) continue;
    // Emptiness from the values read; the shared loyalty of the simple rule is asked as the
    // view asks it (a look-up that may report).
    // (None of the three figures above 0 is their greatest not above 0: no branch per figure.)
    const bool Empty =
        Simple ? View->IsEmpty() : !Groups && Strucs == 0 && std::max({Control, View->ColonialPen, Loyalty}) <= 0;
    if (!Empty) S.NonEmpty.push_back(View);
  }
  return Taken;
}

// The record TakeRecord would make of the view is the one in place: every field the copy
// writes holds what it would write. A new field of the record must be compared here too.
static_assert(sizeof(TRegionInfos) == 64, "every field of the record is compared below");
inline bool RecordStands(const TRegionInfos& R, const TRegionCmn& C, const TFaction* F, int32_t Control,
                         int32_t Loyalty) {
  return R.Faction == F && R.InfoControl == Control && R.InfoLoyalty == Loyalty && R.Cmn == &C &&
         R.RegionUID == C.UID && R.LandDetect == -1 && R.NavalDetect == -1 && R.GroupsValue == -1 &&
         R.BorderStatus == 0;
}

// The view's stacks and structures are those of its region's lists from the places reached
// (then passed); a view with structures waits for its siege flag.
[[gnu::noinline]] bool ListsStand(const TRegionCmn& C, TRegion& View, TFaction* F, size_t At, TRebuildScratch& S) {
  int32_t& GroupsAt = S.GroupsAt[At];
  const int32_t Groups = static_cast<int32_t>(View.RegionGroups.size());
  if (C.Groups.size() < static_cast<size_t>(GroupsAt + Groups) ||
      !std::equal(View.RegionGroups.begin(), View.RegionGroups.end(), C.Groups.begin() + GroupsAt))
    return false;
  GroupsAt += Groups;
  int32_t& StrucsAt = S.StrucsAt[At];
  const int32_t Strucs = View.RegionStructures->Count();
  for (int32_t K = 0; K < Strucs; ++K)
    if (C.Structures->Get(StrucsAt + K) != View.RegionStructures->Get(K)) return false;
  StrucsAt += Strucs;
  if (Strucs > 0) {
    S.SiegeViews.push_back(&View);
    S.SiegeOwners.push_back(F);
  } else if (View.Besieged) {
    return false;
  }
  return true;
}

// The greatest of two figures, by value (std::max answers a reference, which keeps the
// figures compared in memory).
inline int32_t Greater(int32_t A, int32_t B) { return A > B ? A : B; }

// FactionStands over the places I .. End - 1 of the index, while each holds a view that
// stands from its own fields and record alone: the view of its region, without stacks or
// structures, not besieged, with Record empty, its record in place. Such a view is taken as
// Stands takes it (its record counted, the owner by control noted); nothing calls out, so
// that the loop keeps its values in registers. Answers the first place left to Stands (End
// when none), or -1 when a view cannot stand. Every place from I + Ahead up to End + Ahead - 1
// lies within the index.
template <bool Record, size_t Ahead, class TCommons>
[[gnu::always_inline]] inline int32_t PlainViewsStand(TCommons Commons, TRegionNote* Notes, TRegion* const* Slots,
                                                      TFaction* F, int32_t I, int32_t End) {
  for (; I < End; ++I) {
    __builtin_prefetch(Slots[static_cast<size_t>(I) + Ahead]);
    const TRegion* View = Slots[static_cast<size_t>(I)];
    if (!View || View->UID != I || !View->RegionGroups.empty() || View->RegionStructures->Count() > 0) return I;
    if (View->Besieged) return -1;
    const int32_t Control = View->Control;
    const int32_t Loyalty = View->Loyalty;
    // A view not empty is noted by Stands.
    if (Record && Greater(Greater(Control, Loyalty), View->ColonialPen) > 0) return I;
    const TRegionCmn& C = *Commons[static_cast<std::ptrdiff_t>(I)];
    TRegionNote& Note = Notes[static_cast<size_t>(I)];
    const int32_t M = Note.Made;
    if (M >= C.Infos.Count() || !RecordStands(*C.Infos.begin()[M], C, F, Control, Loyalty)) return -1;
    Note.Made = M + 1;
    if (Control > Note.MostControlValue) {
      Note.MostControl = F;
      Note.MostControlValue = Control;
    }
  }
  return End;
}

// One faction's share of CollectionStands: its views of the regions below Upto. Apart from
// the walk over the factions, whose values would crowd the loop out of the registers; the
// record of the views not empty is asked or not for the whole loop.
template <bool Record>
[[gnu::noinline]] bool FactionStands(const TRegionCmns& Cmns, TFaction* F, bool Create, int32_t Upto,
                                     TRebuildScratch& S) {
  const auto Commons = Cmns.begin();
  TRegionNote* const Notes = S.Notes.data();
  const TListRegions& Views = F->Regions;
  TRegion* const* Slots = nullptr;
  const size_t SlotCount = Views.IndexSlots(Slots);
  // The regions below Upto the faction has no view of: every other one is a view taken. (A
  // count of the views taken would be raised at every view, and kept in memory.)
  int32_t Missed = 0;
  // Region I, whose place in the index holds View (nil for none): whether it stands.
  const auto Stands = [&](int32_t I, TRegion* View) __attribute__((always_inline)) {
    if (!View || View->UID != I) {
      // The pass would make this view, or find it by the search: left to the pass.
      if (Create || Views.Find(I)) return false;
      ++Missed;
      return true;
    }
    const size_t At = static_cast<size_t>(I);
    const TRegionCmn& C = *Commons[static_cast<std::ptrdiff_t>(I)];
    const bool Lists = !View->RegionGroups.empty() || View->RegionStructures->Count() > 0;
    if (Lists ? !ListsStand(C, *View, F, At, S) : View->Besieged) return false;
    // (The lists' check writes nothing of the view.)
    const int32_t Control = View->Control;
    const int32_t Loyalty = View->Loyalty;
    TRegionNote& Note = Notes[At];
    const int32_t M = Note.Made;
    if (M >= C.Infos.Count() || !RecordStands(*C.Infos.begin()[M], C, F, Control, Loyalty)) return false;
    Note.Made = M + 1;
    if (Control > Note.MostControlValue) {
      Note.MostControl = F;
      Note.MostControlValue = Control;
    }
    // (A copy is appended: the loop's own pointer, its address taken, would live in memory.
    // None of the three figures above 0 is their greatest not above 0: no branch per figure.)
    if (Record && (Lists || Greater(Greater(Control, Loyalty), View->ColonialPen) > 0)) {
      TRegion* const Noted = View;
      S.NonEmpty.push_back(Noted);
    }
    return true;
  };
  // The views some places ahead are asked for while one is read: up to Asked, the places
  // read and asked lie within the index, and are read without the test of its bound.
  constexpr size_t Ahead = 8;
  const int32_t Asked =
      static_cast<int32_t>(std::min<size_t>(static_cast<size_t>(Upto), SlotCount > Ahead ? SlotCount - Ahead : 0));
  // Most views stand from their own fields: those are taken in a run of their own, and the
  // others, one by one, by Stands.
  int32_t I = 0;
  while (I < Asked) {
    I = PlainViewsStand<Record, Ahead>(Commons, Notes, Slots, F, I, Asked);
    if (I < 0) return false;
    if (I == Asked) break;
    __builtin_prefetch(Slots[static_cast<size_t>(I) + Ahead]);
    if (!Stands(I, Slots[static_cast<size_t>(I)])) return false;
    ++I;
  }
  for (; I < Upto; ++I)
    if (!Stands(I, static_cast<size_t>(I) < SlotCount ? Slots[static_cast<size_t>(I)] : nullptr)) return false;
  // A view no region asked for is left to the pass.
  return Upto - Missed == Views.Count();
}

// Whether the passes of TakeFaction over every faction would leave every common and view as
// they stand (lists, records, siege flags of views without structures), reading only: most
// refreshes follow runs that changed nothing the pass reads, and reading costs far less
// than making every record anew. On true the scratch holds what the passes note (records
// made, owners by control, views waiting for their siege flag, views not empty), as they
// would have left it. Any view the passes would make or miss, and every difference, answers
// false: the passes then run as ever. For commons each at the position of its UID, without
// the simple loyalty rule (its loyalty is asked of the faction, which may report).
bool CollectionStands(const TRegionCmns& Cmns, const TFactions& List, const TFaction* Player, TRebuildScratch& S,
                      bool Record) {
  const int32_t N = Cmns.Count();
  const auto Commons = Cmns.begin();
  S.GroupsAt.assign(static_cast<size_t>(N), 0);
  S.StrucsAt.assign(static_cast<size_t>(N), 0);
  const TRegionNote* const Notes = S.Notes.data();
  for (const auto& FP : List) {
    TFaction* F = FP.get();
    const bool Create = F == Player || F->GetFactionKind() == 0;
    const int32_t Upto = Create ? N : std::min(N, F->Regions.FindBound());
    if (!(Record ? FactionStands<true>(Cmns, F, Create, Upto, S) : FactionStands<false>(Cmns, F, Create, Upto, S)))
      return false;
    if (Record) {
      S.NonEmptyEnd.push_back(S.NonEmpty.size());
      S.WholeList.push_back(0);
    }
  }
  for (int32_t I = 0; I < N; ++I) {
    const TRegionCmn& C = *Commons[static_cast<std::ptrdiff_t>(I)];
    const size_t At = static_cast<size_t>(I);
    if (C.Infos.Count() != Notes[At].Made || C.Groups.size() != static_cast<size_t>(S.GroupsAt[At]) ||
        C.Structures->Count() != S.StrucsAt[At])
      return false;
  }
  return true;
}

// TakeFaction with the views its pass makes joining the faction's list at its end, in one
// merge where each would move the views behind it: the pass reads a view it made only where
// it made it (or after they joined), and nothing it asks reads the faction's list.
int32_t TakeFactionMaking(TRegionCmns& Cmns, TFaction* F, bool Create, int32_t Upto, TRebuildScratch& S, bool Record) {
  try {
    const int32_t Taken = TakeFaction(Cmns, F, Create, Upto, S, Record);
    F->Regions.AddMade(S.NewViews);
    return Taken;
  } catch (...) {
    F->Regions.AddMade(S.NewViews);
    throw;
  }
}

}  // namespace

TGroup* FindFactionGroup(const std::vector<TGroup*>& Groups, int32_t FactionUID, int32_t GroupUID,
                         const char* Label, int32_t RegionUID) {
  for (TGroup* G : Groups) {
    if (G->UID != GroupUID) continue;
    if (G->FactionUID == FactionUID) return G;
    Log({Label, "Wrong faction reference in region (UID):", RegionUID, "Faction (UID):", FactionUID,
         "Group (UID/Name):", GroupUID, G->GetName()},
        sevCritical, true, false, 0);
    return nullptr;
  }
  return nullptr;
}

QOR_POOLED_CLASS(TRegionInfos)

// ---- TRegionCmn ---------------------------------------------------------------------------

TRegionCmn::TRegionCmn(int32_t RegionUID) {
  UID = RegionUID;
  CivLevel = Clamp(civDefaultLevel, 0, 100);
  Structures = std::make_unique<TStructures>(RegionUID, false);
}

TRegionCmn::TRegionCmn(int32_t RegionUID, TRegionCmns* ACmns) : TRegionCmn(RegionUID) {
  Init(ACmns);
}

TRegionCmn::~TRegionCmn() = default;

void TRegionCmn::Init(TRegionCmns* ACmns) {
  Cmns = ACmns;
  if (const TRegionDef* D = GetRegionDef()) {
    Name = D->Name;
    // A closed region is blocked from its creation on, so that a common never read is
    // written as blocked too.
    if (D->Kind == 1) BlockState = 2;
  }
  FogState = -1;
  SupplySourceState = -1;
}

TGroup* TRegionCmn::GetGroupByUID(int32_t FactionUID, int32_t GroupUID) const {
  return FindFactionGroup(Groups, FactionUID, GroupUID, "TRegionCmn.GetGroupByUID", UID);
}

TRegionDef* TRegionCmn::GetRegionDef() const {
  if (!Cmns || !Cmns->Map) return nullptr;
  return Cmns->Map->Get(UID);
}

int32_t TRegionCmn::GetLoyalty() {
  Loyalty = Clamp(Loyalty, -1, 100);
  return Loyalty;
}

void TRegionCmn::SetLoyalty(int32_t V) { Loyalty = Clamp(V, -1, 100); }

void TRegionCmn::SetCivLevel(int32_t V) { CivLevel = Clamp(V, 0, 100); }

void TRegionCmn::SetDevelopment(int32_t V) {
  if (V != Development) Development = Clamp(V, 0, 100);
}

std::string TRegionCmn::TStep::Text() const {
  return std::string(Prefix) + (Faction ? Faction->Name : std::string()) + Suffix;
}

void TRegionCmn::CollectViews(TStep& Step, bool WholeMap) {
  Groups.clear();
  Structures->Clear();
  int32_t Made = 0;
  const TFactions* List = Cmns ? Cmns->FactionList() : nullptr;
  if (List) {
    // Each faction's view of the region and each record of the last rebuild lie apart, and the
    // walk below reads them one after the other, a wait on the memory for each where the views
    // are many: they are asked for together first. (Prefetches only: nothing is read here.)
    for (const auto& F : *List) {
      TRegion* const* Slots = nullptr;
      if (!F->Regions.MayHold(UID) || static_cast<size_t>(UID) >= F->Regions.IndexSlots(Slots)) continue;
      if (const TRegion* V = Slots[static_cast<size_t>(UID)]) {
        __builtin_prefetch(&V->UID);
        __builtin_prefetch(&V->Control);
        __builtin_prefetch(&V->RegionStructures);
      }
    }
    for (const auto& I : Infos) __builtin_prefetch(I.get());
    const TFaction* Player = Cmns->PlayerFaction();
    // The step's words are the same for every faction: the loop names only the faction.
    if (List->begin() != List->end()) Step = WholeMap ? TStep{"", nullptr, " - I"} : TStep{"BaseUpd ", nullptr, ""};
    for (const auto& F : *List) {
      Step.Faction = F.get();
      // A faction that does not make its view only looks it up: most have none of a region,
      // which the look-up's map of held regions tells at once (as its search would).
      const bool Create = F.get() == Player || F->GetFactionKind() == 0;
      TRegion* View = nullptr;
      if (Create)
        View = F->Regions.Fetch(UID, true);
      else
        View = F->Regions.FindHeld(UID);
      if (View) TakeView(*this, *View, F.get(), Made);
    }
  }
  TrimInfos(*this, Made);
}

void TRegionCmn::UpdateViewsBesieged(TStep& Step) {
  // The factions with a view of the region are those of the info records just made, in the
  // factions' order.
  if (Infos.Count() > 0) Step = TStep{"Siege ", nullptr, ""};
  for (const auto& I : Infos) {
    Step.Faction = I->Faction;
    TRegion* View = I->Faction ? I->Faction->Regions.Find(UID) : nullptr;
    if (!View) continue;
    // A view without structures is never besieged (the whole-map pass says so alike); most
    // views are such.
    if (View->RegionStructures->Count() == 0)
      View->Besieged = false;
    else
      View->UpdateBesieged();
  }
}

bool TRegionCmn::Update(int32_t Flags) {
  if (Cmns && Cmns->Busy) return true;
  TStep Step{"BaseUpd"};
  try {
    if ((Flags & 16) != 0 || (Flags & 4) != 0) {
      CollectViews(Step, false);
      UpdateViewsBesieged(Step);
      CalcOwner();
    }
    UpdateDynGraphics();
  } catch (const std::exception& E) {
    Log({"TRegionCmn.Update", "Exception caught:", E.what(), "Step:", Step.Text(), "Region:", UID},
        sevCritical, true, false, 0);
  }
  return true;
}

void TRegionCmn::UpdateDynGraphics() {
  DynImages.clear();
  DynAltImages.clear();
  DynTerrains.clear();
  DynXs.clear();
  DynYs.clear();
  DynTooltips.clear();
  if (!Cmns) return;
  const TMixedDoubleList& G = Cmns->DynGraphics;
  for (int32_t I = 0; I < G.Count(); ++I) {
    if (G.Keys.GetInt(I) != UID) continue;
    // Every "|" closes a field: a graphic without an alternate image keeps its terrain,
    // place and tooltip in their own fields.
    const std::string& T = G.Values[I];
    DynImages.push_back(GetWord(T, 1, '|', false));
    DynAltImages.push_back(GetWord(T, 2, '|', false));
    DynTerrains.push_back(StrToIntSafe(GetWord(T, 3, '|', false), true, 0));
    DynXs.push_back(StrToIntSafe(GetWord(T, 4, '|', false), true, 0));
    DynYs.push_back(StrToIntSafe(GetWord(T, 5, '|', false), true, 0));
    DynTooltips.push_back(GetWord(T, 6, '|', false));
  }
}

bool TRegionCmn::Serialize(TStringList* Dest) const {
  if (!CheckContainer(Dest)) {
    Log({"TRegionCmns.Serialize", "Region (UID):", UID, "Uninialized container data"},
        sevCritical, true, false, 0);
    return false;
  }
  TTextWriter W(*Dest);
  return Serialize(W);
}

bool TRegionCmn::Serialize(TTextWriter& W) const {
  const int32_t Values[RgnIntLines] = {UID,        CivLevel,   Forage,     Loyalty,   VP,
                                       BlockState, TransportLvl, SupplyStock, AmmoStock,
                                       PowerStock, SupplyProd, AmmoProd,   PowerProd,
                                       MoneyProd,  WSUProd,    ConsProd,   CityStyle};
  W.Line(RgnStartTag);
  for (int32_t I = 0; I < RgnIntLines; ++I) W.KeyInt(RgnKeys[I], Values[I]);
  W.Begin();
  W.Add(FlowKey);
  W.Add('=');
  for (int32_t I = 0; I < SupplyFlowCount; ++I) {
    if (I > 0) W.Add('|');
    W.AddInt(SupplyFlow[static_cast<size_t>(I)]);
  }
  W.End();
  SerializePopulation(W);
  W.Line(RgnEndTag);
  return true;
}

bool TRegionCmn::UnSerialize(const TStringList* Lines) {
  if (!Lines) {
    Log({"TRegionCmn.UnSerialize", "Region (UID):", UID, "Uninialized container data"},
        sevCritical, true, false, 0);
    return false;
  }
  const TLineViews Views(*Lines);
  return UnSerialize(Views.Span());
}

bool TRegionCmn::UnSerialize(TLineSpan L) {
  if (L.Count() <= 1) {
    Log({"TRegionCmn.UnSerialize", "Region (UID):", UID, "Too few entries", L.Count()},
        sevWarning, true, false, 0);
    return false;
  }
  if (TrimView(L[0]) != RgnStartTag) {
    Log({"TRegionCmn.UnSerialize", "Region (UID):", UID, "Wrong start tag, found:", std::string(L[0]),
         "expected:", RgnStartTag},
        sevWarning, true, false, 0);
    return false;
  }
  if (TrimView(L[L.Count() - 1]) != RgnEndTag) {
    Log({"TRegionCmn.UnSerialize", "Region (UID):", UID, "Wrong end tag, found:",
         std::string(L[L.Count() - 1]), "expected:", RgnEndTag},
        sevWarning, true, false, 0);
    return false;
  }
  // A block with both tags but fewer lines than the record holds is read not at all: its
  // lines could not be told apart by position.
  if (L.Count() < RgnBlockLines) {
    Log({"TRegionCmn.UnSerialize", "Region (UID):", UID, "Too few entries", L.Count()},
        sevWarning, true, false, 0);
    return false;
  }
  UID = IntAt(L, 1, RgnKeys[0]);
  SetCivLevel(IntAt(L, 2, RgnKeys[1]));
  Forage = IntAt(L, 3, RgnKeys[2]);
  Loyalty = IntAt(L, 4, RgnKeys[3]);
  VP = IntAt(L, 5, RgnKeys[4]);
  BlockState = IntAt(L, 6, RgnKeys[5]);
  TransportLvl = IntAt(L, 7, RgnKeys[6]);
  SetSupplyStock(IntAt(L, 8, RgnKeys[7]));
  SetAmmoStock(IntAt(L, 9, RgnKeys[8]));
  SetPowerStock(IntAt(L, 10, RgnKeys[9]));
  SupplyProd = IntAt(L, 11, RgnKeys[10]);
  AmmoProd = IntAt(L, 12, RgnKeys[11]);
  PowerProd = IntAt(L, 13, RgnKeys[12]);
  SetMoneyProd(IntAt(L, 14, RgnKeys[13]));
  SetWSUProd(IntAt(L, 15, RgnKeys[14]));
  SetConsProd(IntAt(L, 16, RgnKeys[15]));
  CityStyle = IntAt(L, 17, RgnKeys[16]);
  // The flows count only as a whole line of twelve.
  const std::string Flow = TFileParser::GetValueFromLine(FlowKey, std::string(L[18]), "");
  if (CountFields(Flow, '|') == SupplyFlowCount) MergedIntFields(Flow, '|', SupplyFlow.data(), SupplyFlowCount);
  UnSerializePopulation(L, RgnBlockLines - 1, L.Count() - 1);
  if (const TRegionDef* D = GetRegionDef())
    if (D->Kind == 1) BlockState = 2;
  return true;
}

// ---- TRegionCmns --------------------------------------------------------------------------

TRegionCmns::TRegionCmns(TMap& AMap, TWorld* AWorld) : World(AWorld), Map(&AMap) {
  if (World) Factions = World->Factions.get();
  SetCapacity(AMap.Count());
  for (int32_t I = 0; I < AMap.Count(); ++I) Add(std::make_unique<TRegionCmn>(I, this));
  for (int32_t I = 0; I < Count(); ++I)
    if (Get(I)->UID != I)
      Log({"TRegionCmns.Create", "Region Commons numbering discrepancies (Index/UID)", I,
           Get(I)->UID},
          sevCritical, true, false, 0);
}

TRegionCmns::~TRegionCmns() = default;

TFaction* TRegionCmns::PlayerFaction() const { return World ? World->CurrentFaction : nullptr; }

TFactions* TRegionCmns::FactionList() const {
  // The game's list as it stands: a game that is read anew replaces it.
  return World ? World->Factions.get() : Factions;
}

int32_t TRegionCmns::Add(std::unique_ptr<TRegionCmn> Item) {
  // Most adds append the next UID: the list is then already in order.
  const bool InOrder = Empty() || Last()->UID <= Item->UID;
  const int32_t At = TObjectList<TRegionCmn>::Add(std::move(Item));
  if (!InOrder)
    Sort([](const TRegionCmn* A, const TRegionCmn* B) {
      return A->UID < B->UID ? -1 : (A->UID > B->UID ? 1 : 0);
    });
  return At;
}

TRegionCmn* TRegionCmns::Fetch(int32_t UID) const {
  if (UID < 0 || UID >= Count()) {
    Log({"TRegionCmns.Fetch", "Region UID out of range:", UID}, sevError, true, false, 0);
    return nullptr;
  }
  TRegionCmn* C = Get(UID);
  if (FullDebug && C->UID != UID) {
    Log({"TRegionCmns.Fetch", "Erroneous logic, please verify."}, sevError, true, false, 0);
    return nullptr;
  }
  return C;
}

int32_t TRegionCmns::GetUIDFromSerializedRegion(const TStringList* Lines) const {
  const int32_t UID = Lines && Lines->Count() > 1 ? TFileParser::GetIntFromLine("UID", (*Lines)[1]) : -1;
  if (UID < 0 || UID > Count() - 1) {
    // Region 0 is not taken in place of a region that does not exist: the caller skips.
    Log({"TRegionCmns.GetUIDFromSerializedRegion", "Erroneous data for a Region common, UID:",
         UID},
        sevCritical, true, false, 0);
    return -1;
  }
  return UID;
}

bool TRegionCmns::ReadRegionBlock(const TStringList* Lines) {
  const int32_t UID = GetUIDFromSerializedRegion(Lines);
  return UID >= 0 && Get(UID)->UnSerialize(Lines);
}

bool TRegionCmns::Update(int32_t UID, int32_t Flags) {
  if (UID < 0 || UID >= Count()) {
    Log({"TRegionCmns.Update", "Region common infos not found for region UID:", UID},
        sevCritical, true, false, 0);
    return false;
  }
  return Get(UID)->Update(Flags);
}

void TRegionCmns::ForgetFaction(const TFaction& Faction) {
  for (const auto& View : Faction.Regions) {
    if (View->UID < 0 || View->UID >= Count()) continue;
    TRegionCmn* C = Get(View->UID);
    for (TGroup* G : View->RegionGroups) C->Groups.erase(std::remove(C->Groups.begin(), C->Groups.end(), G), C->Groups.end());
    for (int32_t I = 0; I < View->RegionStructures->Count(); ++I) C->Structures->Extract(View->RegionStructures->Get(I));
  }
  // A stack may stand in the commons' list without being in its view's list: none of the
  // faction's stacks stays.
  for (const auto& C : *this)
    for (const auto& G : Faction.Groups) C->Groups.erase(std::remove(C->Groups.begin(), C->Groups.end(), G.get()), C->Groups.end());
}

bool TRegionCmns::BaseUpdates() {
  if (Busy) return true;
  TRegionCmn::TStep Step;
  try {
    // The info records stay: each region's pass makes them anew in place, and freeing then
    // allocating one per faction and region was most of the pass's time.
    TRebuildScratch& S = Scratch();
    const bool Record = S.RecordFor == this;
    S.Recorded = false;
    const int32_t N = Count();
    const auto Restart = [&S, N] {
      S.NonEmpty.clear();
      S.NonEmptyEnd.clear();
      S.WholeList.clear();
      S.Notes.assign(static_cast<size_t>(N), TRegionNote{});
      S.SiegeViews.clear();
      S.SiegeOwners.clear();
      S.WholeSiege.clear();
    };
    Restart();
    // With every common at the position of its UID, a faction that makes no view is asked
    // only up to the highest region its list can answer for.
    bool InPlace = true;
    for (int32_t I = 0; I < N && InPlace; ++I) InPlace = Get(I)->UID == I;
    const TFactions* List = FactionList();
    S.LastStood = List && InPlace && !rulSimpleLoyalty && CollectionStands(*this, *List, PlayerFaction(), S, Record);
    if (!S.LastStood) {
      Restart();
      for (const auto& C : *this) {
        C->Groups.clear();
        if (C->Structures->Count() > 0) C->Structures->Clear();
      }
    }
    if (List && !S.LastStood) {
      const TFaction* Player = PlayerFaction();
      // Faction by faction, region by region: each region's lists and records still come in
      // faction order, as the region's own rebuild makes them, and each faction's views are
      // read in their order, once.
      for (const auto& F : *List) {
        Step = TRegionCmn::TStep{"", F.get(), " - I"};
        const bool Create = F.get() == Player || F->GetFactionKind() == 0;
        const int32_t Upto = Create || !InPlace ? N : std::min(N, F->Regions.FindBound());
        const int32_t Taken = TakeFactionMaking(*this, F.get(), Create, Upto, S, Record);
        // A view no region asked for (a UID off the map, a second view of a region) is
        // asked with all the faction's others below.
        const bool Whole = Taken != F->Regions.Count();
        if (Whole) S.WholeSiege.push_back(F.get());
        if (Record) {
          S.NonEmptyEnd.push_back(S.NonEmpty.size());
          S.WholeList.push_back(Whole ? 1 : 0);
        }
      }
    }
    S.Recorded = Record;
    // Commons found standing hold as many records as were counted.
    if (!S.LastStood)
      for (int32_t I = 0; I < N; ++I) TrimInfos(*Get(I), S.Notes[static_cast<size_t>(I)].Made);
    for (size_t V = 0; V < S.SiegeViews.size(); ++V) {
      Step = TRegionCmn::TStep{"", S.SiegeOwners[V], ""};
      S.SiegeViews[V]->UpdateBesieged();
    }
    for (const TFaction* F : S.WholeSiege) {
      Step = TRegionCmn::TStep{"", F, ""};
      for (const auto& View : F->Regions) View->UpdateBesieged();
    }
    Step = TRegionCmn::TStep{"CalcOwner"};
    for (int32_t I = 0; I < N; ++I) {
      TRegionCmn* C = Get(I);
      if (C->Cmns != this || C->UID != I) {
        C->CalcOwner();
        continue;
      }
      // What CalcOwner answers, with the control records' owner found while they were made
      // (a region without structures has no owner by structure).
      C->Owner = C->Structures->Count() > 0 ? GetStrucOwner(I) : nullptr;
      if (!C->Owner) C->Owner = S.Notes[static_cast<size_t>(I)].MostControl;
    }
    Step = TRegionCmn::TStep{"Dynamic Region Graphic"};
    // Without any graphic the update only empties a common's lists, most of them empty.
    const bool Graphics = DynGraphics.Count() > 0;
    for (const auto& C : *this)
      if (Graphics || C->Cmns != this || HasDynGraphics(*C)) C->UpdateDynGraphics();
  } catch (const std::exception& E) {
    Log({"TRegionCmns.BaseUpdates", "Exception caught:", E.what(), "Step:", Step.Text()},
        sevError, true, false, 0);
    return false;
  }
  return true;
}

bool LastRebuildStood() { return Scratch().LastStood; }

bool MapLinksStayOnMap() {
  if (!RegionDefs) return false;
  const int32_t N = RegionDefs->Count();
  // Every refresh asks: the regions and each of their links lie apart, and are asked for some
  // regions ahead (the region, then its links once it has arrived) while one is read.
  constexpr int32_t Ahead = 4;
  const auto Defs = std::as_const(*RegionDefs).begin();
  for (int32_t I = 0; I < N; ++I) {
    if (I + 2 * Ahead < N)
      if (const TRegionDef* Far = Defs[I + 2 * Ahead].get()) __builtin_prefetch(&Far->Links);
    if (I + Ahead < N)
      if (const TRegionDef* Near = Defs[I + Ahead].get())
        for (const auto& L : Near->Links) __builtin_prefetch(L.get());
    if (const TRegionDef* D = Defs[I].get())
      for (const auto& L : D->Links)
        if (L->RegionUID < 0 || L->RegionUID >= N) return false;
  }
  return true;
}

bool ViewsEveryRegion(const TListRegions& Views) {
  if (!RegionDefs) return false;
  const int32_t N = RegionDefs->Count();
  // The index holds every view of the list (no view off it, no second view of a region) and
  // as many places as the map has regions; each place holds the view of its region.
  TRegion* const* Slots = nullptr;
  if (Views.FindBound() != N || Views.Count() != N || Views.IndexSlots(Slots) != static_cast<size_t>(N)) return false;
  // Each view read lies apart from the one before: the views some places ahead are asked for
  // while one is read.
  // The UID lies near the start of the view: the view's own address is asked for, also for an
  // empty slot (a prefetch of nil asks for nothing), and the last places ask for none.
  constexpr int32_t Ahead = 8;
  int32_t I = 0;
  for (; I < N - Ahead; ++I) {
    __builtin_prefetch(Slots[I + Ahead]);
    if (!Slots[I] || Slots[I]->UID != I) return false;
  }
  for (; I < N; ++I)
    if (!Slots[I] || Slots[I]->UID != I) return false;
  return true;
}

bool RebuildCommons(TRegionCmns& Cmns, bool Harbors) {
  if (!Harbors) return Cmns.BaseUpdates();
  TRebuildScratch& S = Scratch();
  S.RecordFor = &Cmns;
  S.Recorded = false;
  const bool Base = Cmns.BaseUpdates();
  S.RecordFor = nullptr;
  const TFactions* List = Cmns.FactionList();
  // Without the record (busy, failed, another list) the harbour pass reads every view.
  if (!S.Recorded || !List || S.NonEmptyEnd.size() != static_cast<size_t>(List->Count())) {
    S.Recorded = false;
    Cmns.BlockadeUpdates();
    return Base;
  }
  S.Recorded = false;
  // The harbour pass of BlockadeUpdates over the views the collection found not empty:
  // nothing between changed what makes a view empty.
  const TFaction* At = nullptr;
  try {
    size_t From = 0;
    for (int32_t K = 0; K < List->Count(); ++K) {
      const TFaction* F = List->Get(K);
      At = F;
      const size_t To = S.NonEmptyEnd[static_cast<size_t>(K)];
      if (S.WholeList[static_cast<size_t>(K)] != 0) {
        for (const auto& View : F->Regions)
          if (!View->IsEmpty()) View->CalcOperatingHarbor();
      } else {
        for (size_t V = From; V < To; ++V) S.NonEmpty[V]->CalcOperatingHarbor();
      }
      From = To;
    }
  } catch (const std::exception& E) {
    Log({"TRegionCmns.BaseUpdates", "Exception caught:", E.what(), "Step:", (At ? At->Name : std::string()) + " - I"},
        sevError, true, false, 0);
  }
  return Base;
}

bool TRegionCmns::BlockadeUpdates() {
  const TFactions* List = FactionList();
  if (Busy || !List) return true;
  std::string Step;
  try {
    for (const auto& F : *List) {
      Step = F->Name + " - I";
      for (const auto& View : F->Regions)
        if (!View->IsEmpty()) View->CalcOperatingHarbor();
      Step = "Unblock harbor calc phase, for " + F->Name;
    }
  } catch (const std::exception& E) {
    Log({"TRegionCmns.BaseUpdates", "Exception caught:", E.what(), "Step:", Step}, sevError,
        true, false, 0);
    return false;
  }
  return true;
}

bool TRegionCmns::CalcSeaLanes() {
  if (Busy) return true;
  std::string Step;
  try {
    const int32_t Lanes = Map ? Map->SeaLanes.Count() : 0;
    for (const auto& C : *this) {
      Step = IntToText(C->UID);
      C->SeaLanesFrom.clear();
      C->SeaLanesTo.clear();
      for (int32_t L = 0; L < Lanes; ++L) {
        if (Map->GetSeaLaneOrigin(L) == C->UID) C->SeaLanesFrom.push_back(Map->SeaLanes.Get(L));
        if (Map->GetSeaLaneDestination(L) == C->UID) C->SeaLanesTo.push_back(Map->SeaLanes.Get(L));
      }
      int32_t Weight = 1;
      if (TFaction* Owner = GetOwner(C->UID)) {
        const TRegion* View = Owner->Regions.Fetch(C->UID, false);
        const TStructure* Harbor = View ? View->RegionStructures->GetHarbor() : nullptr;
        if (Harbor && Harbor->IsCompleted()) Weight += 5;
        Weight += static_cast<int32_t>(C->SeaLanesFrom.size() + C->SeaLanesTo.size());
      }
      C->SeaLaneWeight = Weight;
    }
  } catch (const std::exception& E) {
    Log({"TRegionCmns.BaseUpdates", "TRegionCmns.BlockadeUpdates", "Exception caught:", E.what(),
         "Step:", Step},
        sevError, true, false, 0);
    return false;
  }
  return true;
}

void TRegionCmns::ClearOverlays() {
  for (const auto& C : *this) C->OverlayMode = 0;
}

void TRegionCmns::ClearTurnFlag() {
  for (const auto& C : *this) C->TurnFlag = 0;
}

TRegionInfos* TRegionCmns::GetRegionInfos(int32_t UID, const TFaction* Faction) const {
  if (UID < 0 || UID >= Count()) {
    Log({"TRegionCmns.GetRegionInfos", "Region common infos not found for region UID:", UID},
        sevCritical, true, false, 0);
    return nullptr;
  }
  for (const auto& I : Get(UID)->Infos)
    if (I->Faction == Faction) return I.get();
  return nullptr;
}

TFaction* TRegionCmns::GetOwner(int32_t RegionUID) const {
  TRegionCmn* C = Fetch(RegionUID);
  return C ? C->Owner : nullptr;
}

void TRegionCmns::GetStockReport(TStringList& Lines) const {
  Lines.Clear();
  for (const auto& C : *this) {
    if (!HasStocks(C->UID)) continue;
    std::string Main, Nation;
    if (const TStructure* S = GetMainStruc(C->UID)) {
      Main = S->Name;
      const TFactionDef* Def = S->StrucFaction ? S->StrucFaction->GetFactionDef() : nullptr;
      Nation = Def ? Def->Name : std::string();
    }
    Lines.Add(std::to_string(C->UID) + " " + C->Name + " (" + Main + " - " + Nation + "): " +
              std::to_string(C->SupplyStock) + " / " + std::to_string(C->AmmoStock) + " / " +
              std::to_string(C->PowerStock));
  }
}

void TRegionCmns::AddDynGraphic(int32_t RegionUID, const std::string& Image,
                                const std::string& AltImage, int32_t TerrainUID, int32_t X,
                                int32_t Y, const std::string& Tooltip) {
  const std::string T = Image + "|" + AltImage + "|" + IntToText(TerrainUID) + "|" +
                        IntToText(X) + "|" + IntToText(Y) + "|" + Tooltip +
                        "|PH1|PH2|PH3|PH4|PH5|PH6";
  for (int32_t I = 0; I < DynGraphics.Count(); ++I)
    if (DynGraphics.Keys.GetInt(I) == RegionUID && DynGraphics.Values[I] == T) return;
  DynGraphics.Add(RegionUID, T);
  if (RegionUID >= 0 && RegionUID < Count()) Get(RegionUID)->UpdateDynGraphics();
}

void TRegionCmns::RemDynGraphic(int32_t RegionUID, const std::string& Text) {
  for (int32_t I = DynGraphics.Count() - 1; I >= 0; --I)
    if (DynGraphics.Keys.GetInt(I) == RegionUID &&
        DynGraphics.Values[I].find(Text) != std::string::npos)
      DynGraphics.Delete(I);
  if (RegionUID >= 0 && RegionUID < Count()) Get(RegionUID)->UpdateDynGraphics();
}
