// The small questions a stack answers: unit and element counts and tests, weighted random
// picks, its place and region with the guarded setters of that place, orders and battle
// state, stack cycling and the battle's routing test.
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <exception>
#include <string>
#include <string_view>

#include "core/UGlobProc.h"
#include "core/UGlobProcCalendar.h"
#include "core/UProfiler.h"
#include "core/URandomBag.h"
#include "core/URounding.h"
#include "core/USettings.h"
#include "core/USharedRecords.h"
#include "core/ZuProcUtils.h"
#include "database/UAbiDef.h"
#include "database/UArea.h"
#include "database/UFactionDef.h"
#include "database/UModel.h"
#include "database/URegionDefs.h"
#include "database/UTerrainDef.h"
#include "database/UUnitDef.h"
#include "database/UWorldLink.h"
#include "factions/UFaction.h"
#include "forces/UElementReads.h"
#include "forces/UGroup.h"
#include "forces/UStackCounts.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "regions/UStructures.h"
#include "regions/UWorld.h"

namespace {

// Answers short questions about a stack by walking its units and their elements: counts, tests,
// values, random picks, place, orders and whether it holds in battle. Weighted counts take a
// unit's command cost, at least 1. The picks put unit UIDs into a weighted bag and turn the drawn
// UID back into a unit. Regions are read through the owning faction's own view, and the setters of
// game space and region refuse to write unless Editing is set. Several methods refill the shared
// AllSubUnits list before they read it.
int32_t WeightOf(const TUnit& U, bool Weighted) {
  return Weighted ? std::max(1, U.GetCmdCost()) : 1;
}

// The range test comes before the cast, since a negative code such as -1 would otherwise turn into
// a huge index.
bool InSet(const TCodeSet& Set, int32_t Code) {
  return Code >= 0 && Code < 256 && Set.test(static_cast<size_t>(Code));
}

int32_t MainMapUID() { return GameWorld ? GameWorld->MainMapUID : 0; }

// The carried supply of a supply unit in percent of its stores, and what it carries beyond
// them; the unit supply rules refine both.
int32_t SupplyPercentOf(const TUnit& U) {
  int32_t Held = 0, Store = 0;
  for (const auto& E : U) {
    Held += E->Supply;
    Store += E->GetSupplyStore();
  }
  // A store of 0 is divided as 1, so a unit without stores reads 100 once it holds anything and 0
  // when empty. 30 held in stores of 40 gives 75.
  return std::clamp(RoundHalfEven(Held * 100.0 / std::max(1, Store)), 0, 100);
}
int32_t SupplyExcessOf(const TUnit& U) {
  int32_t Excess = 0;
  // Taken element by element, so free room in one does not offset the overload of another: loads
  // of 12 and 3 in stores of 10 each give 2.
  for (const auto& E : U) Excess += std::max(0, E->Supply - E->GetSupplyStore());
  return Excess;
}

// The value of the first roman numeral (a word of I, V, X, L, C, D, M, which may end with the
// "." that generated stack names put after their number) in Text; -1 none. A letter counts
// negatively when a larger one follows it.
int32_t RomanNumeralIn(std::string_view Text) {
  // Bytes that are no numeral letter keep the value 0, which ends the reading of a word. Lower
  // case letters are among them.
  static constexpr auto Values = [] {
    std::array<int16_t, 256> T{};
    T['I'] = 1;
    T['V'] = 5;
    T['X'] = 10;
    T['L'] = 50;
    T['C'] = 100;
    T['D'] = 500;
    T['M'] = 1000;
    return T;
  }();
  // A faction's free number reads every stack's name: each word is read once, summed while
  // it is checked, and left at its first letter that is not a numeral.
  const char* P = Text.data();
  const char* const End = P + Text.size();
  while (P < End) {
    if (*P == ' ') {
      ++P;
      continue;
    }
    const char* const Word = P;
    int64_t Total = 0;  // wraps as a 32-bit sum would on absurd lengths
    int32_t Prev = 0;
    for (;; ++P) {
      if (P == End || *P == ' ') return static_cast<int32_t>(Total);
      const int32_t V = Values[static_cast<unsigned char>(*P)];
      if (V == 0) {
        // A full stop ends the numeral only after at least one letter and at the end of the word:
        // "XIV." is read, "V.I" is not.
        if (*P == '.' && P > Word && (P + 1 == End || P[1] == ' ')) return static_cast<int32_t>(Total);
        break;
      }
      // The previous letter was added, but counts negatively before a larger one.
      Total += Prev < V ? V - 2 * Prev : V;
      Prev = V;
    }
    while (P < End && *P != ' ') ++P;
  }
  return -1;
}

}  // namespace

// ---- units and elements ------------------------------------------------------------------------

void TGroup::AddUnitObject(std::unique_ptr<TUnit> Unit) {
  // A null unit is dropped here, because the walks over the stack dereference its units without a
  // test.
  if (Unit) Add(std::move(Unit));
}

// A unit that is not in this stack changes nothing and triggers no update. Otherwise Update runs
// after the deletion, so that it works on the shortened stack.
void TGroup::RemoveAndFreeUnit(TUnit* Unit) {
  const int32_t I = IndexOf(Unit);
  if (I < 0) return;
  Delete(I);
  Update(updRead);
}

int32_t TGroup::GetSubUnitCount() const {
  int32_t N = 0;
  for (const auto& U : *this) N += U->Count();
  return N;
}

int32_t TGroup::CountSubUnitsOfNation(const std::string& Tag) const {
  int32_t N = 0;
  for (const auto& U : *this)
    for (const auto& E : *U) {
      const TModel* M = E->GetModel();
      if (M && M->NationTag == Tag) ++N;
    }
  return N;
}

// Each unit holds a copy of the stack's UID, rewritten here along with it. Setting UID directly
// would leave the units pointing at the old number.
void TGroup::SetUID(int32_t AUID) {
  if (AUID == UID) return;
  UID = AUID;
  for (const auto& U : *this) U->ParentGroupUID = AUID;
}

void TGroup::AddExperience(int32_t Amount, bool AllElements, bool LeadersOnly) {
  for (const auto& U : *this)
    for (const auto& E : *U) {
      // LeadersOnly overrides AllElements. With both false, the elements of leader rank 0 gain the
      // experience and ranked leaders do not.
      const bool Take = LeadersOnly ? E->IsLeader() : (AllElements || E->GetLeaderRank() == 0);
      if (Take) E->SetExperience(E->Experience + Amount);
    }
}

// ---- counts and tests --------------------------------------------------------------------------

int32_t TGroup::GetMinMoveRatio() const {
  // MaxInt marks that no element has been read yet; a stack without elements then answers 0, the
  // same as one with a unit under construction.
  int32_t Min = MaxInt;
  for (const auto& U : *this) {
    if (U->IsUnderConstruction()) return 0;
    for (const auto& E : *U) Min = std::min(Min, E->GetMoveRatio());
  }
  return Min == MaxInt ? 0 : Min;
}

bool TGroup::IsFixedOrStatic(bool WithMoveRatio, int32_t Threshold) const {
  // One walk over the units gives both answers: a region entry asks this of every stack in
  // the region. The slowest ratio is GetMinMoveRatio's: 0 once a unit is under construction,
  // 0 for a stack without elements. With a threshold of 0 or more, a unit under construction
  // or an element as slow as the threshold settles the answer: the rest are not read.
  // Elements of one model share its ratio: a run of them reads it once.
  bool Building = false;
  int32_t Min = MaxInt;
  int32_t LastModel = -1, LastRatio = 0;
  bool Read = false;
  for (const auto& U : *this) {
    if (U->IsFixed()) return true;
    // Building can be set here only with a negative threshold. The remaining units are then asked
    // just whether they are fixed.
    if (!WithMoveRatio || Building) continue;
    for (const auto& E : *U) {
      if (E->UnderConstruction == 1) {
        Building = true;
        break;
      }
      // Read is needed beside LastModel, as an element whose model UID is -1 would otherwise match
      // the starting value and take the ratio 0 unread.
      if (!Read || E->ModelUID != LastModel) {
        LastModel = E->ModelUID;
        LastRatio = E->GetMoveRatio();
        Read = true;
      }
      Min = std::min(Min, LastRatio);
    }
    if (Threshold >= 0 && (Building || Threshold >= Min)) return true;
  }
  if (!WithMoveRatio) return false;
  // A stack without elements has the ratio 0 here, so a threshold of 0 answers true and one of -1
  // answers false.
  return Threshold >= (Building || Min == MaxInt ? 0 : Min);
}

bool TGroup::AreAllUnitsFixed() const {
  for (const auto& U : *this)
    if (!U->IsFixed()) return false;
  // A stack without units also answers true.
  return true;
}

void TGroup::SetUnitsFixType(int32_t Value) {
  for (const auto& U : *this) U->FixType = Value;
}

void TGroup::ClearUnitsBuilding() {
  for (const auto& U : *this) U->SetUnderConstruction(false);
}

bool TGroup::HasUnitUnderConstruction() const {
  for (const auto& U : *this)
    if (U->IsUnderConstruction()) return true;
  return false;
}

bool TGroup::IsInCityOrHarbor() { return InCS == 1 || IsNavalInHarbor(); }

bool TGroup::IsInsideFort() {
  if (InCS != 1) return false;
  TRegion* R = pStartRegion();
  return R && R->GetFort() != nullptr;
}

bool TGroup::IsInsideDefendedStructure() {
  if (InCS != 1) return false;
  TRegion* R = pStartRegion();
  return R && R->RegionStructures->Count() > 0 && R->IsBesieged(true);
}

bool TGroup::HasGarrisonUnitFor(int32_t RegionUID) {
  const int32_t Kind = GetKind();
  for (const auto& U : *this)
    if (!U->IsLeaderOnly() && U->GetKind() == Kind && U->GarrisonRegion == RegionUID) return true;
  return false;
}

// Lone leaders are passed over and do not spoil the answer. OnlyLone keeps an empty stack, or one
// of leaders alone, from counting as raiders.
bool TGroup::IsRaiderGroup() const {
  bool OnlyLone = true;
  for (const auto& U : *this) {
    if (U->IsLeaderOnly()) continue;
    OnlyLone = false;
    if (!U->IsFamilySetA()) return false;
  }
  return !OnlyLone;
}

// The same walk as IsRaiderGroup with the other family set; the two should treat lone leaders
// alike.
bool TGroup::IsLightForceGroup() const {
  bool OnlyLone = true;
  for (const auto& U : *this) {
    if (U->IsLeaderOnly()) continue;
    OnlyLone = false;
    if (!U->IsFamilySetB()) return false;
  }
  return !OnlyLone;
}

// One matching unit is enough, and lone leaders are not passed over as they are in
// IsLightForceGroup.
bool TGroup::HasLightForceUnit() const {
  for (const auto& U : *this)
    if (U->IsFamilySetB()) return true;
  return false;
}

int32_t TGroup::CountLightForceUnits(bool Weighted) const {
  int32_t N = 0;
  for (const auto& U : *this)
    if (U->IsFamilySetB()) N += WeightOf(*U, Weighted);
  return N;
}

// One element that is not support settles the answer; a stack without elements answers true.
bool TGroup::IsAllSupport() const {
  for (const auto& U : *this)
    for (const auto& E : *U)
      if (E->IsNotSupport()) return false;
  return true;
}

int32_t TGroup::CountCombatUnits(bool Weighted) const {
  // A unit counts unless it is support only (an element of family 11, or support elements
  // alone) or destroyed (no hits left); weighted, by its command cost, whose HQ test asks for
  // an element of family 12. One walk over a unit's elements reads all three, each model once.
  int32_t N = 0;
  for (const auto& U : *this) {
    // AllSupport starts true and falls at the first element that is not support or has no model. A
    // unit without elements keeps it true, but has no hits either and is left out.
    bool Family11 = false, Family12 = false, AllSupport = true;
    int64_t Hits = 0;
    for (const auto& E : *U) {
      const TModel* M = E->GetModel();
      Family11 = Family11 || (M && M->Family == 11);
      Family12 = Family12 || (M && M->Family == 12);
      AllSupport = AllSupport && M && M->IsSupport;
      Hits += E->Hits;
    }
    if (Family11 || AllSupport || Hits == 0) continue;
    if (!Weighted) {
      ++N;
      continue;
    }
    // TUnit::IsHQ, its family test read above.
    const bool HQ = Family12 || (U->FormationLevel >= 1 && U->FormationLevel <= 3);
    // Keeps the floor of 1 that WeightOf sets, so that a unit without command cost still counts
    // and weighted numbers compare across the counting methods.
    N += std::max(1, U->GetCmdCostAs(HQ));
  }
  return N;
}

// Lone leaders and destroyed units are left out, so this and CountCombatUnits need not add up to
// the number of units.
int32_t TGroup::CountSupportUnits(bool Weighted) const {
  int32_t N = 0;
  for (const auto& U : *this)
    if (U->IsSupportOnly() && !U->IsLeaderOnly() && !U->IsDestroyed())
      N += WeightOf(*U, Weighted);
  return N;
}

// A lone leader is left out only if it is support only as well, which is narrower than the test in
// CountSupportUnits.
int32_t forcesrules::CountCombatAndSupportUnits(const TGroup& G) {
  int32_t N = 0;
  for (const auto& U : G)
    if (!U->IsDestroyed() && !(U->IsLeaderOnly() && U->IsSupportOnly())) ++N;
  return N;
}

int32_t TGroup::CountUnitsOfSubTypes(const TCodeSet& Set, bool Weighted) const {
  int32_t N = 0;
  for (const auto& U : *this)
    if (!U->IsLeaderOnly() && InSet(Set, U->GetSubTypeCached())) N += WeightOf(*U, Weighted);
  return N;
}

int32_t TGroup::CountSupplyUnits() const {
  int32_t N = 0;
  for (const auto& U : *this)
    if (U->IsSupplyUnit()) ++N;
  return N;
}

int32_t TGroup::GetTotalHits(bool NoSupport) const {
  int32_t N = 0;
  for (const auto& U : *this) N += U->GetHits(NoSupport);
  return N;
}

int32_t TGroup::CountElementsOfFamilies(const TCodeSet& Set) const {
  int32_t N = 0;
  for (const auto& U : *this) N += U->CountElementsOfFamilies(Set);
  return N;
}

bool TGroup::HasFamily(int32_t Family) const {
  for (const auto& U : *this)
    if (U->CountFamily(Family) > 0) return true;
  return false;
}

// Refills AllSubUnits first, so an earlier list held by reference changes under its reader. The
// answer is the first match in list order.
TSubUnit* TGroup::FindElementOfFamily(int32_t Family) {
  ListAllSubUnits();
  for (TSubUnit* E : AllSubUnits)
    if (elemread::Family(*E) == Family) return E;
  return nullptr;
}

TSubUnit* TGroup::FindElementOfSubTypes(const TCodeSet& Set, bool SkipLoneLeaders) {
  ListAllSubUnits();
  for (TSubUnit* E : AllSubUnits) {
    if (SkipLoneLeaders && E->IsLeaderOnly()) continue;
    if (InSet(Set, elemread::SubType(*E))) return E;
  }
  return nullptr;
}

int32_t TGroup::CountSubUnitsWithAttribute(const std::string& Text) const {
  int32_t N = 0;
  for (const auto& U : *this) N += U->CountWithAttribute(Text);
  return N;
}

// Gives the same number as CountSubUnitsOfNation, so a change to what belongs to a nation has to
// be made in both.
int32_t TGroup::CountElementsOfNation(const std::string& Tag) const {
  int32_t N = 0;
  for (const auto& U : *this)
    for (const auto& E : *U)
      if (const TModel* M = E->GetModel())
        if (M->NationTag == Tag) ++N;
  return N;
}

// Fills ACount slots from Start on and takes one off for each double-length unit met. With 6 slots
// and units 1, 2, 1 and 2 long, the slots are full after the fourth and the answer is 6 - 2 = 4.
// If the units run out first, the answer is still ACount less the double ones.
int32_t TGroup::GetUnitsFittingSlots(int32_t Start, int32_t ACount) const {
  int32_t Slots = 0, Double = 0;
  for (int32_t I = std::max(0, Start); I < Count() - 1 && Slots < ACount; ++I) {
    const TUnitDef* D = Get(I)->GetUnitDef();
    const bool Two = D && D->DoubleLength;
    Slots += Two ? 2 : 1;
    if (Two) ++Double;
  }
  return ACount - Double;
}

bool TGroup::HasUnitOfKind(int32_t Kind, bool SkipLoneLeaders) const {
  for (const auto& U : *this)
    if (U->GetKind() == Kind && !(SkipLoneLeaders && U->IsLeaderOnly())) return true;
  return false;
}

bool TGroup::IsSingleSubType2Unit() const {
  return Count() == 1 && Get(0)->GetSubTypeCached() == 2;
}

int32_t TGroup::GetVPValue() const {
  int32_t N = 0;
  for (const auto& U : *this)
    for (const auto& E : *U)
      if (const TModel* M = E->GetModel()) N += M->VPValue;
  return N;
}

int32_t TGroup::GetConscriptValue() const {
  int32_t N = 0;
  for (const auto& U : *this)
    for (const auto& E : *U)
      if (const TModel* M = E->GetModel()) N += M->Cost[12];
  return N;
}

int32_t TGroup::GetBlockadeValue() const {
  int32_t Sum = 0;
  for (const auto& U : *this) Sum += U->GetBlockade();
  // The reduction is applied to the sum, so rounding happens once: a sum of 10 with OMBHandling 2
  // gives 6.6 and so 7. Other values than 1 to 3 leave the sum whole.
  const int32_t Percent = OMBHandling == 1 ? 75 : (OMBHandling == 2 ? 66 : (OMBHandling == 3 ? 50 : 100));
  return RoundHalfEven(Sum * Percent / 100.0);
}

// ---- picks -------------------------------------------------------------------------------------

namespace {
// The bag holds UIDs and not pointers, so the drawn number is looked up in the stack. An empty bag
// gives null without a draw.
TUnit* DrawUnit(TGroup& G, TRandomBag& Bag) {
  if (Bag.Count() == 0) return nullptr;
  return G.GetUnitByUID(Bag.Draw(false, false), true);
}
}  // namespace

TUnit* TGroup::PickRandomUnit(bool CombatOnly, bool ByHits) {
  TRandomBag Bag;
  for (const auto& U : *this) {
    if (U->IsLeaderOnly() || (CombatOnly && !U->IsCombatUnit())) continue;
    // By hits, the weight stops at 255, so units of 255 and 300 hits are weighed alike. Otherwise
    // each candidate has the weight 1.
    Bag.Add(U->UID, ByHits ? std::min(255, U->GetTotalHits(true)) : 1, false);
  }
  return DrawUnit(*this, Bag);
}

TUnit* TGroup::PickNonCombatUnit(bool SkipLoneLeaders, bool ByHits) {
  TRandomBag Bag;
  for (const auto& U : *this) {
    if (U->IsCombatUnit() || (SkipLoneLeaders && U->HasLeader() && U->IsLeaderOnly())) continue;
    Bag.Add(U->UID, ByHits ? std::min(255, U->GetTotalHits(true)) : 1, false);
  }
  return DrawUnit(*this, Bag);
}

// Each pick is tried only when the one before found nobody: combat units first, then any unit but
// lone leaders, and last the non-combat units with lone leaders allowed.
TUnit* TGroup::PickUnitToHit() {
  if (TUnit* U = PickRandomUnit(true, true)) return U;
  if (TUnit* U = PickRandomUnit(false, true)) return U;
  return PickNonCombatUnit(false, true);
}

TUnit* TGroup::PickUnitOfSubTypes(const TCodeSet& Set, bool SkipLoneLeaders, int32_t Mode) {
  // Modes 0 to 3 become the weight bits 1, 2, 4 and 8. Any other mode sets no weight bit, and
  // PickUnitByFlags then finds no candidate and returns null.
  uint8_t Flags = Mode == 0 ? 1 : (Mode == 1 ? 2 : (Mode == 2 ? 4 : (Mode == 3 ? 8 : 0)));
  if (SkipLoneLeaders) Flags |= 64;
  return PickUnitByFlags(Set, Flags);
}

// The low four bits of Flags choose the weight. 16 keeps combat units only, 32 the others only,
// and both together leave nobody; 64 drops lone leaders. An empty Set admits each sub-type.
TUnit* TGroup::PickUnitByFlags(const TCodeSet& Set, uint8_t Flags) {
  TRandomBag Bag;
  for (const auto& U : *this) {
    const int32_t SubType = U->GetSubTypeCached();
    if (Set.any() && !InSet(Set, SubType)) continue;
    if ((Flags & 64) && U->HasLeader() && U->IsLeaderOnly()) continue;
    const bool Combat = U->IsCombatUnit();
    if ((Flags & 32) && Combat) continue;
    if ((Flags & 16) && !Combat) continue;
    // These units, and single elements of family 73 or 74 below, are kept out of the draw whatever
    // the flags say.
    if (U->HasGHQTag() || U->HasGHQLink()) continue;
    if (U->Count() == 1) {
      const int32_t F = elemread::Family(*U->Get(0));
      if (F == 73 || F == 74) continue;
    }
    double W;
    // The bits are tested in the order 1, 4, 2, 8, and the first one set decides if several are.
    if (Flags & 1) {
      W = 1;
    } else if (Flags & 4) {
      W = SubType == 5 ? SupplyExcessOf(*U) : U->GetTotalHits(true);
    } else if (Flags & 2) {
      // Favours the weak: a unit with 6 hits weighs 10, one with 15 or more weighs 1. For sub-type
      // 5 the missing supply counts instead, so stores 75 percent full weigh 25.
      W = SubType == 5 ? std::max(1, 100 - SupplyPercentOf(*U))
                       : std::max(1, 2 * 8 - U->GetTotalHits(true));
    } else if (Flags & 8) {
      const double V = U->GetEvasion() + U->GetDetectLand() + U->GetDetectSea();
      // Squaring favours the high scores: a sum of 5 weighs 25, and from 16 on the cap of 255
      // holds. A sum of 0 still weighs 1, so the unit stays in the draw.
      W = std::clamp(RoundHalfEven(V * V), 1, 255);
    } else {
      continue;
    }
    Bag.Add(U->UID, W, false);
  }
  return DrawUnit(*this, Bag);
}

// ---- place, region and faction -----------------------------------------------------------------

TFaction* TGroup::GetFaction() const {
  // The linked pointer is trusted only while its UID agrees with FactionUID. Otherwise the faction
  // is looked up in the world, and the result is not stored. Callers must expect null.
  if (Faction && Faction->UID == FactionUID) return Faction;
  TFactions* L = GameWorld ? GameWorld->LookupFactions() : nullptr;
  return L ? L->GetFactionByUID(FactionUID, false) : nullptr;
}

std::string TGroup::GetFactionName() const {
  const TFaction* F = GetFaction();
  return F ? F->Name : std::string();
}

namespace {
// The owner's view of a region of the main map; nil (reported) for a region the map does
// not hold.
TRegion* ViewOf(const TGroup& G, int32_t RegionUID, const char* Label) {
  TFaction* F = G.GetFaction();
  if (!F) return nullptr;
  // The range can be checked only while RegionDefs is set; without it the number goes to Fetch as
  // it is.
  if (RegionDefs && (RegionUID < 0 || RegionUID >= RegionDefs->Count())) {
    Log({Label, G.UID, G.GetName(), "Unknown region", RegionUID}, sevCritical, true, false, 0);
    return nullptr;
  }
  return F->Regions.Fetch(RegionUID, true);
}
}  // namespace

TRegion* TGroup::pStartRegion() const {
  // StartSubSpace is read as a region of the main map only if the stack is on that map. Anywhere
  // else the call is logged as critical and gives null, so callers have to test the result.
  if (StartGameSpace != MainMapUID()) {
    Log({"TGroup.pStartRegion", UID, GetName(), "not on main map"}, sevCritical, true, false, 0);
    return nullptr;
  }
  return ViewOf(*this, StartSubSpace, "TGroup.pStartRegion");
}

TRegion* TGroup::pEndRegion() const {
  if (EndGameSpace != MainMapUID()) {
    Log({"TGroup.pEndRegion", UID, GetName(), "not on main map"}, sevCritical, true, false, 0);
    return nullptr;
  }
  return ViewOf(*this, EndSubSpace, "TGroup.pEndRegion");
}

TRegion* TGroup::pPrevRegion() const {
  // -1 means there is no previous region, which is normal and gives null without a log entry.
  if (PrevSubSpace == -1) return nullptr;
  return ViewOf(*this, PrevSubSpace, "TGroup.pPrevRegion");
}

std::string TGroup::GetStartRegionName() const {
  // An exception is logged and becomes an empty name, so that text built from it, as in
  // GetDebugInfo, is still completed.
  try {
    TRegion* R = pStartRegion();
    return R ? R->GetName() : std::string();
  } catch (const std::exception& E) {
    Log({"TGroup.GetStartRegionName", "Exception caught:", UID, GetName(), StartGameSpace,
         StartSubSpace, E.what()},
        sevError, true, false, 0);
    return std::string();
  }
}

std::string TGroup::GetEndRegionName() const {
  try {
    TRegion* R = pEndRegion();
    return R ? R->GetName() : std::string();
  } catch (const std::exception& E) {
    Log({"TGroup.GetEndRegionName", "Exception caught:", UID, GetName(), EndGameSpace,
         EndSubSpace, E.what()},
        sevError, true, false, 0);
    return std::string();
  }
}

int32_t TGroup::GetWeather() const {
  return WorldServices ? WorldServices->GetWeather(StartSubSpace) : 0;
}

TArea* TGroup::GetGrandArea() const { return Areas ? Areas->GetGrandArea(StartSubSpace) : nullptr; }

TArea* TGroup::GetFactionGrandArea() const {
  // The faction's own area records are its AI theaters (TFaction.AIInitTheaters makes them).
  const TArea* Grand = GetGrandArea();
  // Reads the linked Faction pointer and not GetFaction, so a stack without that link gets null
  // even if its FactionUID could be looked up.
  return Grand && Faction ? Faction->AITheaters.GetByUID(Grand->UID) : nullptr;
}

bool TGroup::IsInAreaRegions(const TArea* Area) const {
  return Area && Area->Contains(StartSubSpace, false);
}

void TGroup::UpdatePositions() {
  // A stack with InCS 1 keeps the coordinates it has; only the others are placed by the world.
  if (InCS == 1 || !GameWorld) return;
  const int32_t Kind = GetKind();
  GameWorld->GetCoo(FactionUID, StartSubSpace, StartPosX, StartPosY, Kind);
  GameWorld->GetCoo(FactionUID, EndSubSpace, EndPosX, EndPosY, Kind);
}

void TGroup::CalcNearbyRegions() {
  // Cleared before the checks, so that a stack without a valid region ends with an empty list and
  // not with the neighbours of an earlier place. Kind 0 gets land neighbours, other kinds water.
  NearbyRegions.Clear();
  const TRegionDefs* Map = GetRegionDefs();
  if (!Map || StartSubSpace < 0 || StartSubSpace >= Map->Count()) return;
  if (GetKind() != 0)
    Map->GetAdjWaterRegionsList(StartSubSpace, &NearbyRegions, false);
  else
    Map->GetAdjLandRegionsList(StartSubSpace, &NearbyRegions, false);
}

namespace {
// Without a world X and Y keep what was passed in, so a setter called with -1 then stores -1.
void RegionCoo(const TGroup& G, int32_t RegionUID, int32_t& X, int32_t& Y) {
  if (GameWorld) GameWorld->GetCoo(G.FactionUID, RegionUID, X, Y, const_cast<TGroup&>(G).GetKind());
}
}  // namespace

void TGroup::SetStartPosX(int32_t Value) {
  int32_t X = Value, Y = StartPosY;
  // -1 asks for the region's own coordinate. The lookup fills both values, but Y is a local copy
  // and only X is stored. StartSubSpace must already be the wanted region.
  if (Value == -1) RegionCoo(*this, StartSubSpace, X, Y);
  StartPosX = X;
}

void TGroup::SetStartPosY(int32_t Value) {
  int32_t X = StartPosX, Y = Value;
  if (Value == -1) RegionCoo(*this, StartSubSpace, X, Y);
  StartPosY = Y;
}

void TGroup::SetEndPosX(int32_t Value) {
  int32_t X = Value, Y = EndPosY;
  // The lookup reads EndSubSpace, so the end region has to be set before -1 is passed here.
  if (Value == -1) RegionCoo(*this, EndSubSpace, X, Y);
  EndPosX = X;
}

void TGroup::SetEndPosY(int32_t Value) {
  int32_t X = EndPosX, Y = Value;
  if (Value == -1) RegionCoo(*this, EndSubSpace, X, Y);
  EndPosY = Y;
}

void TGroup::SetStartGameSpace(int32_t Value) {
  // The place changes only between setting Editing and clearing it; any other call is logged and
  // leaves the old value.
  if (!Editing) {
    Log({"TGroup.SetStartGameSpace", "Group (UID, Name):", UID, GetName(),
         "not allowed to modify StartGameSpace property:", StartGameSpace},
        sevCritical, true, false, 0);
    return;
  }
  StartGameSpace = Value;
}

void TGroup::SetStartSubSpace(int32_t Value) {
  if (!Editing) {
    Log({"TGroup.SetStartSubSpace", "Group (UID, Name):", UID, GetName(),
         "not allowed to modify StartSubSpace property:", StartSubSpace},
        sevCritical, true, false, 0);
    return;
  }
  StartSubSpace = Value;
  // The units hold their own copy of the start region, which has to follow the stack's. The end
  // region is not copied to them.
  for (const auto& U : *this) U->StartSubSpace = Value;
}

void TGroup::SetEndSubSpace(int32_t Value) {
  if (!Editing) {
    Log({"TGroup.SetEndSubSpace", "Group (UID, Name):", UID, GetName(),
         "not allowed to modify EndSubSpace property:", EndSubSpace},
        sevCritical, true, false, 0);
    return;
  }
  EndSubSpace = Value;
}

// ---- orders, names and battle state ------------------------------------------------------------

int32_t TGroup::GetROE() const { return rulROE ? ROE : 1; }

// With the rule off the value is dropped and the stored one stays, while GetROE answers 1.
void TGroup::SetROE(int32_t Value) {
  if (rulROE) ROE = Value;
}

int32_t TGroup::FormationNumberIn(const std::string& N, bool Digits) {
  if (Digits) {
    size_t I = 0;
    while (I < N.size() && !std::isdigit(static_cast<unsigned char>(N[I]))) ++I;
    if (I == N.size()) return -1;
    int32_t V = 0;
    // Reads the first run of digits only: "3rd Corps 12" gives 3. Stopping once V reaches
    // 100000000 keeps the result at 999999999 or less, which fits 32 bits.
    while (I < N.size() && std::isdigit(static_cast<unsigned char>(N[I])) && V < 100000000)
      V = V * 10 + (N[I++] - '0');
    return V;
  }
  return RomanNumeralIn(N);
}

int32_t TGroup::GetFormationNumber() const {
  // Without a faction or its definition the name is searched for a roman numeral.
  const TFaction* F = GetFaction();
  const TFactionDef* Def = F ? F->GetFactionDef() : nullptr;
  // As GetName(), uncopied.
  return FormationNumberIn(PlayerName.empty() ? Name : PlayerName, Def && Def->GroupNumbering != 0);
}

// 2 until RetreatChecked is set, then 3 while DisengageFactionUID is -1 and 4 once it holds
// another value.
int32_t TGroup::GetRetreatState() const {
  if (!RetreatChecked) return 2;
  return DisengageFactionUID == -1 ? 3 : 4;
}

TFaction* TGroup::GetFightAgainstFaction() const {
  // -1 means no opponent and is silent; a UID that leads to no faction is logged as an error.
  if (TargetFactionUID == -1) return nullptr;
  TFactions* L = GameWorld ? GameWorld->LookupFactions() : nullptr;
  TFaction* F = L ? L->GetFactionByUID(TargetFactionUID, false) : nullptr;
  if (!F)
    Log({"TGroup.GetFightAgainstFaction", UID, GetName(), "unable to find the faction",
         TargetFactionUID},
        sevError, true, false, 0);
  return F;
}

TGroup* TGroup::GetTargetGroup() {
  if (TargetGroupUID == -1) return nullptr;
  TFaction* F = GetFightAgainstFaction();
  if (!F) return nullptr;
  TGroup* G = F->GetGroupByUID(TargetGroupUID, true);
  // A target that no longer exists is forgotten, both UIDs at once, so later calls return at the
  // first test. If the faction itself was not found, the UIDs stay.
  if (!G) TargetFactionUID = TargetGroupUID = -1;
  return G;
}

// The agendas pass through their serialized form and are read in under this stack's UID. Other
// must be a different stack: its agendas are read after this stack's have been cleared.
void TGroup::CopyAgendasFrom(const TGroup& Other) {
  Agendas.Clear();
  Agendas.UnSerialize(UID, Other.Agendas.Serialize());
}

void TGroup::CopyAIOrdersFrom(TGroup& Other) {
  Posture = Other.Posture;
  if (Other.IsMoving()) {
    // SetEndSubSpace refuses to write without Editing. It is set back to 0 and not to its former
    // value, so a caller that had it open must set it again.
    Editing = 1;
    EndGameSpace = Other.EndGameSpace;
    SetEndSubSpace(Other.EndSubSpace);
    EndPosX = Other.EndPosX;
    EndPosY = Other.EndPosY;
    Editing = 0;
    // Comes after the end region has been copied, because the path is asked for to that region.
    PathExists(EndSubSpace, true, 0, false);
  }
  // An order is taken over only if this stack can use it. Orders it already has and Other lacks
  // are not cleared.
  for (const int32_t Order : {7, 21, 20, 13, 6, 12, 29})
    if (Other.HasSpecOrder(Order) && CanUseSpecOrder(Order)) SetSpecOrder(Order, true, true);
  CopyAgendasFrom(Other);
  AINote = Other.AINote;
}

std::string TGroup::GetDebugInfo() {
  return IntToText(UID) + " " + GetName() + ", " + IntToText(StartSubSpace) + " " +
         GetStartRegionName() + ", Pow:" + IntToText(GetPower()) + ", Count: " +
         IntToText(Count()) + "(l " + IntToText(CountLeaderUnits(-1, false)) + "/L " +
         IntToText(CountCombatUnits(false)) + "/S " + IntToText(CountSupportUnits(false)) + ")";
}

// ---- stack cycling -----------------------------------------------------------------------------

TGroup* TGroup::GetNextGroup(int32_t Kind, bool SkipMoving, bool SkipStatic, int32_t FixedFilter) {
  return CycleGroup(Kind, SkipMoving, SkipStatic, FixedFilter, true);
}

TGroup* TGroup::GetPreviousGroup(int32_t Kind, bool SkipMoving, bool SkipStatic,
                                 int32_t FixedFilter) {
  return CycleGroup(Kind, SkipMoving, SkipStatic, FixedFilter, false);
}

TGroup* TGroup::CycleGroup(int32_t Kind, bool SkipMoving, bool SkipStatic, int32_t FixedFilter,
                           bool Forward) {
  // With no other stack accepted, or no faction, the stack itself is the answer, so the result is
  // not null.
  TGroup* Answer = this;
  if (TFaction* F = GetFaction()) {
    const TListGroups& L = F->Groups;
    const int32_t N = L.Count();
    const int32_t P = std::max(0, L.IndexOf(this));
    auto Accepted = [&](TGroup* G) {
      const bool Fixed = G->IsFixedOrStatic(true, 0);
      // FixedFilter 0 keeps the stacks that can move, 1 the fixed ones, other values both.
      // SkipStatic drops the fixed ones in any case, so together with 1 it leaves nobody.
      if (FixedFilter == 0 && Fixed) return false;
      if (FixedFilter == 1 && !Fixed) return false;
      if (SkipStatic && Fixed) return false;
      if (G->SkipMark != 0) return false;
      if (SkipMoving && G->IsMoving()) return false;
      return G->GetKind() == Kind;
    };
    // Runs once round the list, leaving this stack out. With 5 stacks and this one at 2, forward
    // gives 3, 4, 0, 1 and backward 1, 0, 4, 3.
    std::vector<int32_t> Order;
    if (Forward) {
      for (int32_t I = P + 1; I < N; ++I) Order.push_back(I);
      for (int32_t I = 0; I < P; ++I) Order.push_back(I);
    } else {
      for (int32_t I = P - 1; I >= 0; --I) Order.push_back(I);
      for (int32_t I = N - 1; I > P; --I) Order.push_back(I);
    }
    for (int32_t I : Order)
      if (Accepted(L.Get(I))) {
        Answer = L.Get(I);
        break;
      }
  }
  // The view moves to the answer even when that is the stack itself.
  if (GameWorld) {
    GameWorld->ViewCenterX = Answer->StartPosX;
    GameWorld->ViewCenterY = Answer->StartPosY;
  }
  return Answer;
}

// ---- values ------------------------------------------------------------------------------------

void TGroup::FillUnitCosts(TAssetVector& Assets) const {
  // The vector is reset first, so earlier contents are lost; only the entries 0, 12 and 14 are
  // filled.
  Assets = TAssetVector{};
  for (const auto& U : *this)
    for (const auto& E : *U)
      if (const TModel* M = E->GetModel()) {
        Assets[0] += M->Cost[0];
        Assets[12] += M->Cost[12];
        Assets[14] += M->Cost[14];
      }
}

const TTerrainDef* TGroup::GetBattleTerrain(int32_t& Level) const {
  Level = 0;
  const TRegionDefs* Map = GetRegionDefs();
  const TTerrainDef* Own = Map && StartSubSpace >= 0 && StartSubSpace < Map->Count()
                               ? Map->Get(StartSubSpace)->GetTerrainDef()
                               : nullptr;
  if (InCS != 1 || !TerrainDefs) return Own;
  const TRegionCmns* Cmns = GameWorld ? GameWorld->RegionCmns.get() : nullptr;
  const bool Known = Cmns && StartSubSpace >= 0 && StartSubSpace < Cmns->Count();
  const TStructure* Fort = Known ? Cmns->GetFort(StartSubSpace) : nullptr;
  // A completed fort goes before a city. An unfinished one is passed over and the city tried; if
  // neither is complete, the region's own terrain is returned with Level 0.
  if (Fort && Fort->IsCompleted()) {
    Level = Fort->Level;
    return TerrainDefs->FortTerrain;
  }
  const TStructure* City = Known ? Cmns->GetCity(StartSubSpace) : nullptr;
  if (City && City->IsCompleted()) {
    Level = City->Level;
    return TerrainDefs->CityTerrain;
  }
  return Own;
}

namespace {

// The siege value of the stack's artillery (model sub-type 4) attacking (Attack) or
// defending, with the kind-9 abilities that add to it.
int32_t SiegeValue(TGroup& G, bool Attack) {
  // The bonuses are built before the loop asks for them element by element.
  G.BuildBattleBonuses(-1);
  int32_t Level = 0;
  const TTerrainDef* Terrain = G.GetBattleTerrain(Level);
  const int32_t TerrainUID = Terrain ? Terrain->UID : -1;
  double Sum = 0.0;
  G.ListAllSubUnits();
  // A copy, since AllSubUnits is a shared member that other methods refill, and a refill during
  // the loop would break the walk.
  const std::vector<TSubUnit*> Elements = G.AllSubUnits;
  for (TSubUnit* E : Elements) {
    if (elemread::SubType(*E) != 4) continue;
    TBattleBonusAbiDesc& B = *G.GetBattleBonuses(TerrainUID, E, nullptr);
    // The bonus is a percentage of power: a power of 20 at 150 adds 30.
    Sum += E->GetPower() * (Attack ? BonusOff(B) : BonusDef(B)) / 100.0;
  }
  // The command penalty cuts the whole sum before it is scaled: 60 with a penalty of 10 becomes
  // 54, and a divisor of 20 makes it 2.7. The divisor is held at 1 or more.
  Sum = Sum * (100 - G.GetCommandPenalty()) / 100.0 / std::max(1, sieValueForSiegeBonus);
  int32_t Value = RandomRound(Sum);
  std::vector<TAbiSubU*> Abilities;
  G.GetAbilities(9, Abilities, nullptr);
  // Parameter 0 admits an ability for attack, parameter 1 for defence. It adds parameter 2 plus
  // one for each level above the first: 3 at level 2 adds 4. This comes after the scaling and so
  // counts in full.
  for (const TAbiSubU* A : Abilities)
    if (A->Definition && A->Definition->GetParam(Attack ? 0 : 1) == 1)
      Value += A->Definition->GetParam(2) + A->EffLevel - 1;
  return Value;
}

}  // namespace

int32_t TGroup::GetSiegeAttackValue() { return SiegeValue(*this, true); }

int32_t TGroup::GetSiegeDefenceValue() { return SiegeValue(*this, false); }

void TGroup::FillPoliticalValue(TAssetVector& Assets) {
  Assets = TAssetVector{};
  const int32_t VP = GetVPValue();
  Assets[astVP] = VP;
  Assets[astMorale] = RoundHalfEven(VP / 100.0);
  // Without the linked faction there are no prestige costs, and the values from the models'
  // victory points stand alone.
  if (!Faction) return;
  for (const auto& U : *this)
    for (const auto& E : *U) {
      const int32_t Political = E->GetPOLValue();
      // A leader counts twice whatever its political value, other elements once and only if theirs
      // is positive. A leader with 12 adds 2 * 2 morale, as 12 / 5 rounds to 2.
      const int32_t Times = E->IsLeader() ? 2 : (Political > 0 ? 1 : 0);
      Assets[astVP] += Times * Faction->GetPrestigeCost(Political);
      Assets[astMorale] += Times * RoundHalfEven(Political / 5.0);
    }
}

bool TGroup::CalcRouting() {
  const int32_t Combat = CountCombatUnits(false);
  // True means the stack holds, false that it routs. Leaving here without combat units also keeps
  // the division below from dividing by 0.
  if (Combat == 0) return true;
  int32_t Marked = 0;
  for (const auto& U : *this)
    if (!U->IsSupportOnly() && !U->IsDestroyed() && U->IsMostlyMarked()) ++Marked;
  // An integer percentage, so 1 marked unit of 3 gives 33. Below 30 the stack holds without a
  // roll.
  const int32_t Broken = Marked * 100 / Combat;
  if (Broken < 30) return true;
  int32_t R = 0;
  if (TSubUnit* L = GetLeader()) R = Posture == 0 ? L->GetOffensive() : L->GetDefensive();
  // Uses the leader's full rating, before it is reduced for the roll. Without a leader R is 0 and
  // more than 50 percent marked routs at once; a rating of 5 raises that limit to 65.
  if (R * 3 + 50 < Broken) {
    Log({"Stack:", UID, GetName(), "is routing automatically."}, sevReport, true, false, 2);
    return false;
  }
  // The part of the rating above 2 is halved, so high ratings help less on the roll: 6 becomes 4.
  if (R > 2) R = RoundHalfEven((R - 2) * 50 / 100.0) + 2;
  const int32_t Die = Dice(10);
  // With R at 4 the stack holds on a roll up to 7, without a leader only up to 3.
  if (Die > R + 3) {
    Log({"Stack:", UID, GetName(), "is routing, Dice rolled:", Die, "Against:", R + 3}, sevReport,
        true, false, 2);
    return false;
  }
  return true;
}
