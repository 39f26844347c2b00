// The small questions asked of a unit: element look-ups and picks, leader, family and
// sub-type tests, hit, cohesion and power aggregates with their caches, construction and
// command tags, and the leader's activation roll.
#include <algorithm>
#include <cmath>

#include "core/UGlobProc.h"
#include "core/UGlobProcCalendar.h"
#include "core/UProfiler.h"
#include "core/URandomBag.h"
#include "core/URounding.h"
#include "core/USettings.h"
#include "core/ZuProcUtils.h"
#include "database/UAbiDef.h"
#include "database/UMap.h"
#include "database/UModel.h"
#include "database/UUnitDef.h"
#include "factions/UFaction.h"
#include "forces/UElementReads.h"
#include "forces/UGroup.h"
#include "forces/UStackCounts.h"
#include "forces/UPowerMemo.h"
#include "forces/USubUnitRules.h"
#include "forces/UUnitCohesionAverage.h"
#include "forces/UUnit.h"
#include "regions/URegion.h"

namespace {

// The ceiling on the hit totals below, used just when the caller passes Cap: 300 hits then count
// as 256, while an uncapped call still gives 300.
constexpr int32_t HitCap = 256;

// The sum of one value over the unit's elements.
int32_t SumOfElements(const TUnit& U, int32_t (TSubUnit::*Value)()) {
  // The getter comes in as a member pointer, so blockade, men, guns, horses, ships and
  // entrenchment totals share this one loop. An empty unit gives 0.
  int32_t N = 0;
  for (const auto& E : U) N += ((*E).*Value)();
  return N;
}

// Membership of the raider, light-force and light-ship sets: every element of the set's
// families, or all but exactly one, that one of the companion families.
bool InFamilySet(const TUnit& U, std::initializer_list<int32_t> Families,
                 std::initializer_list<int32_t> Companions) {
  const int32_t N = U.Count();
  int32_t Main = 0, Companion = 0;
  for (const auto& E : U) {
    const int32_t F = elemread::Family(*E);
    if (std::find(Families.begin(), Families.end(), F) != Families.end())
      ++Main;
    else if (std::find(Companions.begin(), Companions.end(), F) != Companions.end())
      ++Companion;
  }
  // Three elements pass with three main ones, or with two main and one companion. A lone companion
  // fails because N must be above 1, and one element of neither kind fails the unit. With no
  // elements the first test holds as 0 == 0.
  return Main == N || (N > 1 && Main == N - 1 && Companion == 1);
}

}  // namespace

// ---- element access and picks ----------------------------------------------------------------

int32_t TUnit::IndexOfSubUnit(const TSubUnit* Element) const {
  for (int32_t I = 0; I < Count(); ++I)
    if (Get(I) == Element) return I;
  return -1;
}

// A linear search that gives null when no element has the UID. Pass Silent where a miss is an
// expected answer, since otherwise each miss is logged as critical.
TSubUnit* TUnit::GetByUID(int32_t AUID, bool Silent) const {
  for (const auto& E : *this)
    if (E->UID == AUID) return E.get();
  if (!Silent)
    Log({"TUnit.GetByUID", UID, GetName(), "The SubUnit of UID", AUID, "was not found"},
        sevCritical, true, false, 0);
  return nullptr;
}

// A full set lets the sub-type pick below do the work. An element whose sub-type lies outside 0 to
// 255 is still passed over, as no set can hold it.
TSubUnit* TUnit::PickRandomSubUnit(bool NoLeader) const {
  TCodeSet All;
  All.set();
  return PickRandomSubUnitOfSubTypes(All, NoLeader);
}

// Eligible elements are gathered first and one index is drawn among them, so the skipped ones do
// not skew the odds. The range test must come before the set's test, which throws on an index
// outside the set.
TSubUnit* TUnit::PickRandomSubUnitOfSubTypes(const TCodeSet& SubTypes, bool NoLeader) const {
  std::vector<TSubUnit*> Eligible;
  for (const auto& E : *this) {
    if (NoLeader && E->IsLeader()) continue;
    const int32_t S = elemread::SubType(*E);
    if (S < 0 || S > 255 || !SubTypes.test(static_cast<size_t>(S))) continue;
    Eligible.push_back(E.get());
  }
  // Returning here means that no random number is drawn when nobody qualifies, and callers must be
  // ready for null.
  if (Eligible.empty()) return nullptr;
  return Eligible[static_cast<size_t>(Random(static_cast<int32_t>(Eligible.size())))];
}

TSubUnit* TUnit::GetFirstCombatSubUnit() const {
  for (const auto& E : *this)
    if (!E->IsSupport()) return E.get();
  return nullptr;
}

TRegion* TUnit::GetRegion() const {
  TFaction* F = GetFaction();
  // Without a faction there is no view of a region to fetch, so null is an ordinary answer here
  // and is not logged, unlike the unknown region below.
  if (!F) return nullptr;
  // A region the map does not hold has no view: one is not made for it.
  if (RegionDefs && (StartSubSpace < 0 || StartSubSpace >= RegionDefs->Count())) {
    Log({"TUnit.GetRegion", UID, GetName(), "Unknown region", StartSubSpace}, sevCritical, true,
        false, 0);
    return nullptr;
  }
  return F->Regions.Fetch(StartSubSpace, true);
}

// The first element speaks for the whole unit, and an empty unit reads as kind 0.
int32_t TUnit::GetKind() const { return Count() > 0 ? Get(0)->GetKind() : 0; }

void TUnit::ListModels(TDoubleList& List) const {
  List.Clear();
  for (const auto& E : *this) List.SetValue(E->ModelUID, 1, true, false);
}

int32_t TUnit::GetBuildCategory() const {
  const TUnitDef* D = GetUnitDef();
  return D ? D->GetBuildCategory() : -1;
}

void TUnit::GetDefModels(TIntList& List) const {
  List.Clear();
  if (const TUnitDef* D = GetUnitDef())
    for (int32_t I = 0; I < D->ModelTypes.Count(); ++I) List.AddInt(D->ModelTypes.Keys.GetInt(I));
}

void TUnit::GetDefModelCounts(TIntList& List) const {
  List.Clear();
  if (const TUnitDef* D = GetUnitDef())
    for (int32_t I = 0; I < D->ModelTypes.Count(); ++I)
      List.AddInt(D->ModelTypes.IntValues.GetInt(I));
}

// An element is outdated when the faction's current model for its model is a different object: the
// test compares pointers, not contents. Elements without a model are passed over, and one outdated
// element is enough.
bool TUnit::HasOutdatedModels() const {
  const TFaction* F = GetFaction();
  if (!F) return false;
  for (const auto& E : *this) {
    TModel* M = E->GetModel();
    if (M && F->GetCurrentModel(M) != M) return true;
  }
  return false;
}

// ---- leaders ---------------------------------------------------------------------------------

int32_t TUnit::GetLeaderRank() const {
  const TSubUnit* L = GetLeader();
  return L ? L->GetLeaderRank() : 0;
}

int32_t TUnit::CountLeaders() const {
  int32_t N = 0;
  for (const auto& E : *this)
    if (E->IsLeader()) ++N;
  return N;
}

bool TUnit::IsLeaderWithTroops() const {
  // A unit of one element still qualifies when that element can have more than 1 hit.
  return HasLeader() && (Count() > 1 || Get(0)->MaxHits() > 1);
}

// ---- families, sub-types and roles -----------------------------------------------------------

int32_t TUnit::CountFamily(int32_t Family) const {
  int32_t N = 0;
  for (const auto& E : *this)
    if (elemread::Family(*E) == Family) ++N;
  return N;
}

int32_t TUnit::CountElementsOfFamilies(const TCodeSet& Families) const {
  int32_t N = 0;
  for (const auto& E : *this) {
    const int32_t F = elemread::Family(*E);
    if (F >= 0 && F < 256 && Families.test(static_cast<size_t>(F))) ++N;
  }
  return N;
}

int32_t TUnit::GetCommonFamily() const {
  if (IsLeaderOnly()) return 0;
  // FamilyNone serves both as "nothing seen yet" and as the answer for a mixed unit. Families 23,
  // 22, 23 give 23, because the 22 is skipped while F is 23; families 22, 23 give FamilyNone.
  int32_t F = FamilyNone;
  for (const auto& E : *this) {
    const int32_t EF = elemread::Family(*E);
    // An elite element following line infantry, or a raider following a skirmisher, keeps
    // the family common; the other order does not.
    if (E->IsLeaderOnly() || (EF == 22 && F == 23) || (EF == 34 && F == 33)) continue;
    if (F != FamilyNone && F != EF) return FamilyNone;
    F = EF;
  }
  return F;
}

// Unlike GetCommonFamily, a mixed unit still gets an answer: the family of its first element that
// is not support, or failing that of the first that is not only a leader.
int32_t TUnit::GetMainFamily() const {
  if (IsLeaderOnly()) return 0;
  if (TSubUnit* C = GetFirstCombatSubUnit()) return elemread::Family(*C);
  for (const auto& E : *this)
    if (!E->IsLeaderOnly()) return elemread::Family(*E);
  return FamilyNone;
}

// The two families do not mix: a unit with one element of 72 and one of 95 has no common family
// and so is no supply unit.
bool TUnit::IsSupplyUnit() const {
  const int32_t F = GetCommonFamily();
  return F == 72 || F == 95;
}

bool TUnit::IsFamilySetA() const { return InFamilySet(*this, {34, 94, 99}, {0, 52}); }
bool TUnit::IsFamilySetB() const { return InFamilySet(*this, {32, 34, 52, 54, 94, 99}, {0, 33}); }
bool TUnit::IsFamilySetC() const { return InFamilySet(*this, {93, 97}, {0}); }

int32_t TUnit::CountElementsOfSubTypes(const TCodeSet& SubTypes) const {
  int32_t N = 0;
  for (const auto& E : *this) {
    // Elements that are only a leader are left out here, whereas CountElementsOfFamilies counts
    // them like the others.
    if (E->IsLeaderOnly()) continue;
    const int32_t S = elemread::SubType(*E);
    if (S >= 0 && S < 256 && SubTypes.test(static_cast<size_t>(S))) ++N;
  }
  return N;
}

int32_t TUnit::GetSubTypeCached() {
  // The result of GetSubType is dropped and the answer is read from SubTypeCache, so GetSubType
  // has to keep storing it there.
  if (SubTypeCache == -1) GetSubType();
  return SubTypeCache;
}

// ---- attributes and pillage ------------------------------------------------------------------

bool TUnit::HasAttribute(const std::string& Text) const { return CountWithAttribute(Text) > 0; }

int32_t TUnit::CountWithAttribute(const std::string& Text) const {
  if (Text.empty()) return 0;  // no element carries the empty attribute
  int32_t N = 0;
  for (const auto& E : *this)
    if (E->HasAttribute(Text)) ++N;
  return N;
}

// One combat element with none of the three attributes makes the answer false. Support elements
// have no say, so a unit of support alone, or an empty one, gives true.
bool TUnit::IsNoCaptureUnit() const {
  for (const auto& E : *this)
    if (!E->IsSupport() && !E->HasAttribute("*NoCapture*") &&
        !E->HasAttribute("*pillage*") && !E->HasAttribute("*fullpillage*"))
      return false;
  return true;
}

bool TUnit::CanPillage() const {
  const TUnitDef* D = GetUnitDef();
  return (D && D->Pillage > 0) || HasAttribute("*pillage*") || HasAttribute("*fullpillage*");
}

void TUnit::SetPillage(bool Flag) {
  if (Pillage != (Flag ? 1 : 0)) Pillage = Flag ? 1 : 0;
}

// ---- hits, cohesion and strength -------------------------------------------------------------

int32_t TUnit::GetHits(bool NoSupport) const {
  int32_t N = 0;
  for (const auto& E : *this)
    if (!NoSupport || !E->IsSupport()) N += E->Hits;
  return N;
}

int32_t TUnit::GetTotalHits(bool Cap) const {
  const int32_t N = GetHits(false);
  return Cap ? std::min(N, HitCap) : N;
}

int32_t TUnit::GetWeightedHits(bool Cap) const {
  int32_t N = 0;
  // Each element is rounded before it is added: two elements of 3 hits at signature 80 give 2 + 2
  // = 4, not the 5 that rounding their sum of 4.8 would give.
  for (const auto& E : *this) N += RoundHalfEven(E->Hits * E->GetCbtSignature() / 100.0);
  if (Cap) N = std::min(N, HitCap);
  // The floor of 1 holds for an empty unit too, so the result can be used as a divisor.
  return std::max(1, N);
}

// Reads the unit's definition, not its present elements: two of a model with 10 hits and one with
// 4 give 24, whatever has been lost since. Model UIDs outside the model list add nothing.
int32_t TUnit::GetNominalHits() const {
  const TUnitDef* D = GetUnitDef();
  if (!D || !Models) return 0;
  int32_t N = 0;
  for (int32_t I = 0; I < D->ModelTypes.Count(); ++I) {
    const int32_t ModelUID = D->ModelTypes.Keys.GetInt(I);
    if (ModelUID < 0 || ModelUID >= Models->Count()) continue;
    const TModel* M = static_cast<const TObjectList<TModel>&>(*Models).Get(ModelUID);
    N += D->ModelTypes.IntValues.GetInt(I) * M->Hits;
  }
  return N;
}

// Nominal picks the divisor. Against the definition's hits, a unit that lost an element stays
// below full even if the rest are unhurt; against the elements' own maxima, that same unit shows
// 100.
int32_t TUnit::GetHitsPercent(bool Nominal) const {
  if (Count() == 0) return 0;
  int32_t D = 0;
  if (Nominal) {
    D = GetNominalHits();
  } else {
    for (const auto& E : *this) D += E->MaxHits();
  }
  return forcesrules::HitsPercentOf(*this, D);
}

// With 37 hits of 50 the result is 74. The clamp matters when the hits exceed the given maximum,
// as with a unit holding more elements than its definition lists.
int32_t forcesrules::HitsPercentOf(const TUnit& U, int32_t MaxHits) {
  // Models of no hits divide by 1.
  return std::clamp(RoundHalfEven(static_cast<double>(U.GetHits(false)) / std::max(1, MaxHits) * 100.0), 0, 100);
}

int32_t TUnit::GetAvgCohesion() const {
  if (Count() == 0) return 0;
  return RoundHalfEven(static_cast<double>(GetTotalCohesion()) / Count());
}

int32_t TUnit::GetAvgMaxCohesion() const {
  if (Count() == 0) return 0;
  int32_t N = 0;
  for (const auto& E : *this) N += E->MaxCohesion();
  return RoundHalfEven(static_cast<double>(N) / Count());
}

int32_t TUnit::GetTotalCohesion() const {
  int32_t N = 0;
  for (const auto& E : *this) N += E->GetCohesion();
  return N;
}

double TUnit::GetAvgCohesionRecovery() const {
  const int32_t N = Count() - (HasLeader() ? 1 : 0);
  // A lone leader leaves N at 0, so this test also guards the division below.
  if (Count() == 0 || N < 1) return 0.0;
  double Sum = 0.0;
  for (const auto& E : *this) Sum += E->GetCohesionRecovery();
  return Sum / N;
}

int32_t TUnit::GetAvgCohesionPerc() const {
  TPowerMemo Memo;
  return GetAvgCohesionPerc(Memo);
}

// The elements' maxima read the same walks of the stack's and unit's cohesion abilities: one
// walk for them all, nothing changing between them.
int32_t TUnit::GetAvgCohesionPerc(TPowerMemo& Memo) const {
  if (!rulCohesion || Count() == 0) return 100;
  return forcesrules::AverageElementCohesionPerc(
      *this, [&Memo](int32_t, TSubUnit& E, const TModel* M) { return forcesrules::TroopCohesionPerc(E, M, Memo); });
}

// Takes the maxima from Readings instead of working them out again. Readings must be in the unit's
// element order and cover each index asked for; a negative maximum is passed on as -1 in place of
// a percent.
int32_t forcesrules::AvgCohesionPercOfReadings(const TUnit& U, const TElementReading* Readings) {
  if (U.Count() == 0) return 100;
  return AverageElementCohesionPerc(U, [Readings](int32_t I, TSubUnit& E, const TModel*) {
    const int32_t Max = Readings[I].MaxCohesion;
    return Max < 0 ? -1 : CohesionPercOf(E.GetCohesion(), Max);
  });
}

// With hits at 80 and cohesion at 50 the result is 65, or 50 with UseMin. When the cohesion rule
// is off, hits alone decide.
int32_t TUnit::GetStrengthPercent(bool UseMin) const {
  const int32_t H = GetHitsPercent(false);
  if (!rulCohesion) return H;
  const int32_t C = GetAvgCohesionPerc();
  return UseMin ? std::min(H, C) : RoundHalfEven((H + C) / 2.0);
}

// The value is capped for each element by itself: 10 gives 6 to an element whose maximum is 6 and
// 10 to one whose maximum is 12.
void TUnit::SetAllHits(int32_t Value) {
  for (const auto& E : *this) E->SetHits(std::min(Value, E->MaxHits()));
}

void TUnit::SetAllCohesion(int32_t Value) {
  for (const auto& E : *this) E->SetCohesion(std::min(Value, E->MaxCohesion()));
}

void TUnit::StoreBattleStartCohesion() {
  for (const auto& E : *this) {
    E->BattleStartCohesion = E->GetCohesion();
    E->BattleStartMaxCohesion = E->MaxCohesion();
  }
}

bool TUnit::IsMostlyMarked() const {
  // The battle engine marks an element broken in the current battle with BattleMark.
  int32_t Marked = 0;
  for (const auto& E : *this)
    if (E->BattleMark != 0) ++Marked;
  // Exactly half is enough: 2 marked of 4 pass, 1 of 3 does not. An empty unit passes as well,
  // since 0 >= 0.
  return 2 * Marked >= Count();
}

int32_t TUnit::GetAvgExpLevel() {
  if (AvgExpLevelCache == -1) {
    if (Count() == 0) {
      AvgExpLevelCache = 0;
    } else {
      int32_t Sum = 0;
      for (const auto& E : *this) Sum += E->GetExpLevel();
      AvgExpLevelCache = RoundHalfEven(static_cast<double>(Sum) / Count());
    }
  }
  return AvgExpLevelCache;
}

// ---- power and counts ------------------------------------------------------------------------

int32_t TUnit::GetPower() const {
  TPowerMemo Memo;
  return GetPower(Memo);
}

int32_t TUnit::GetPower(TPowerMemo& Memo) const {
  double P = 0;
  for (const auto& E : *this) P += E->GetPower(Memo);
  // The leader's value is a percent of the summed power, so 40 at a value of 110 becomes 44.
  // Rounding waits until after this step.
  if (TSubUnit* L = GetLeader()) P = P * L->GetLeaderValue() / 100.0;
  return RoundHalfEven(P);
}

int32_t TUnit::GetNominalPower() const {
  const TUnitDef* D = GetUnitDef();
  if (!D || !Models) return 0;
  double P = 0;
  for (int32_t I = 0; I < D->ModelTypes.Count(); ++I) {
    const int32_t ModelUID = D->ModelTypes.Keys.GetInt(I);
    if (ModelUID < 0 || ModelUID >= Models->Count()) continue;
    const TModel* M = static_cast<const TObjectList<TModel>&>(*Models).Get(ModelUID);
    P += D->ModelTypes.IntValues.GetInt(I) * M->GetPower();
  }
  return RoundHalfEven(P);
}

// Ratings start at 1 for a unit of no power and stop at 30, which a power of 29 already reaches.
int32_t TUnit::GetPowerRating() const { return std::min(30, GetPower() + 1); }

int32_t TUnit::GetLeaderFactor() const {
  TSubUnit* L = GetLeader();
  // The neutral 100 is also given when this unit's leader is the one leading the stack, so the
  // unit bonus goes to the other leaders' units. With a bonus setting of 5, an offensive value of
  // 2 gives 110.
  if (!L || !Group || Group->GetLeader() == L) return 100;
  if (Group->Posture == 0) return L->GetOffensive() * cbtUnitLeaderBonus + 100;
  return L->GetDefensive() * cbtUnitLeaderBonus + 100;
}

int32_t TUnit::GetBlockade() const { return SumOfElements(*this, &TSubUnit::GetBlockade); }

int32_t TUnit::GetMen() const { return SumOfElements(*this, &TSubUnit::GetMen); }

int32_t TUnit::GetGuns() const { return SumOfElements(*this, &TSubUnit::GetGuns); }

int32_t TUnit::GetHorses() const { return SumOfElements(*this, &TSubUnit::GetHorses); }

int32_t TUnit::GetShips() const { return SumOfElements(*this, &TSubUnit::GetShips); }

int32_t TUnit::GetEntrenchValue() const { return SumOfElements(*this, &TSubUnit::GetEntrenchValue); }

// ---- detection, evasion and weight -----------------------------------------------------------

int32_t TUnit::GetDetectLand() const {
  int32_t N = 0;
  for (const auto& E : *this) N = std::max(N, E->DetectLand());
  return N;
}

int32_t TUnit::GetDetectSea() const {
  int32_t N = 0;
  for (const auto& E : *this) N = std::max(N, E->DetectSea());
  return N;
}

int32_t TUnit::GetHideValue() const {
  // The order of the tests matters: this case wins over HideOverride, which in turn wins over the
  // elements. A leader alone in his unit does not take this branch.
  if (Group && Group->InCS == 1 && (!HasLeader() || Count() >= 2)) return 1;
  if (HideOverride != 0) return HideOverride;
  // The element with the lowest value sets the result. An empty unit without an override keeps
  // MaxInt.
  int32_t N = MaxInt;
  for (const auto& E : *this) N = std::min(N, E->HideValue());
  return N;
}

int32_t TUnit::GetEvasion() const {
  if (Count() == 0) return 0;
  int32_t Sum = 0;
  for (const auto& E : *this) Sum += E->Evasion();
  return Sum / Count();
}

int32_t TUnit::GetWeight() const {
  int32_t N = 0;
  for (const auto& E : *this) {
    const int32_t W = E->GetWeight();
    // -999 is a marker, not a weight: one such element makes the whole unit -999, so callers must
    // test for it before adding weights up.
    if (W == -999) return -999;
    N += W;
  }
  return N;
}

// ---- construction ----------------------------------------------------------------------------

bool TUnit::IsUnderConstruction() const {
  for (const auto& E : *this)
    if (E->UnderConstruction == 1) return true;
  return false;
}

void TUnit::SetUnderConstruction(bool Flag) {
  for (const auto& E : *this) E->UnderConstruction = Flag ? 1 : 0;
}

bool TUnit::CheckConstructionEnd() {
  bool Completed = false, Pending = false;
  for (const auto& E : *this) {
    if (E->UnderConstruction != 1) continue;
    const int32_t Kind = E->GetKind();
    const int32_t Perc = E->GetCohesionPerc(false);
    // Elements finish one by one, at 50 percent cohesion for kind 0 and 75 for kind 2; an element
    // of another kind stays pending.
    if ((Kind == 0 && Perc >= 50) || (Kind == 2 && Perc >= 75)) {
      E->UnderConstruction = 0;
      E->UpgradedInConstruction = 0;
      E->SetHits(E->MaxHits());
      Completed = true;
    } else {
      Pending = true;
    }
  }
  // True just on the call that finishes the last open elements. A unit with nothing under
  // construction gives false, so this is no test for being complete.
  return Completed && !Pending;
}

int32_t TUnit::GetConstructionLag() const {
  int32_t Lag = 0;
  for (const auto& E : *this) {
    if (E->IsLeader()) continue;
    // The floor of 0.1 keeps an element that recovers nothing from causing a division by zero; it
    // shows a very long lag instead.
    const double Recovery = std::max(E->GetCohesionRecovery(), 0.1);
    const int32_t Missing =
        E->UnderConstruction == 1 ? std::max(0, E->GetConstructionCohesion() - E->GetCohesion()) : 0;
    // The slowest element sets the lag, in hundredths of a recovery step: 30 cohesion missing at a
    // recovery of 10 gives 300.
    Lag = std::max(Lag, RoundHalfEven(Missing * 100.0 / Recovery));
  }
  return Lag;
}

int32_t TUnit::GetConstructionProgress() const {
  if (Count() == 0 || !IsUnderConstruction()) return 100;
  double Target = 0.0;
  for (const auto& E : *this) Target += E->GetConstructionCohesion();
  Target /= Count();
  // Elements that need no cohesion to be finished have nothing left to do.
  if (Target <= 0.0) return 100;
  // Compares the average cohesion with the average needed: 20 against a target of 50 gives 40.
  return std::min(100, RoundHalfEven(GetAvgCohesion() * 100.0 / Target));
}

int32_t CompareConstructionLag(const TUnit* A, const TUnit* B) {
  const int32_t La = A ? A->GetConstructionLag() : 0;
  const int32_t Lb = B ? B->GetConstructionLag() : 0;
  return La > Lb ? 1 : (La < Lb ? -1 : 0);
}

// ---- command tags, command cost, activation --------------------------------------------------

bool TUnit::CanCarryGHQTag() const {
  if (!HasGHQTag()) return false;
  // With rulCommandChain at 1, a unit holding no GHQ element may still carry the tag, provided its
  // leader passes the rank test below.
  if (!HasGHQElement() && rulCommandChain != 1) return false;
  return HasLeader() && GetLeaderRank() >= 3;
}

bool TUnit::CanFollowGHQ() const { return HasGHQLink() && HasLeader() && GetLeaderRank() >= 2; }

void TUnit::ClearGHQTag() {
  GHQTag.clear();
  ShownUnitTypeCache = -1;
  if (!Group) return;
  // The HQ stacks attached to the stack leave it, the last first.
  const std::vector<TGroup*> Attached = Group->AttachedHQs;
  // The loop walks a copy of the list, so a detach that alters AttachedHQs cannot invalidate its
  // iterators.
  for (auto It = Attached.rbegin(); It != Attached.rend(); ++It) (*It)->DetachFromGHQ();
}

void TUnit::RollActivation(bool OnlyInactive) {
  if (OnlyInactive && Active == 1) return;
  TSubUnit* L = GetLeader();
  if (!L) return;
  int32_t S = L->GetStrategic();
  // A leader whose command ability ties it to its side's hold on the region stays idle when
  // that hold falls short of a roll.
  const TAbiSubU* Tie = L->GetBestAbility(0, 19);
  // With a control of 60, rolls up to 60 leave S alone and higher ones set it to 0. The additions
  // below still apply after that.
  if (Tie && Tie->Definition && Tie->Definition->GetParam(3) == 1) {
    const TRegion* Here = GetRegion();
    const int32_t Control = Here ? Here->GetAlliedControl() : 0;
    if (Control < Dice(100)) S = 0;
  }
  if (TFaction* F = GetFaction())
    if (F->AILevel > 0) S += ActivLevel;
  // A leader who is already active gets 1 more, so he stays active more easily than an idle one
  // becomes so. This has to read Active before the roll overwrites it.
  if (Active == 1) S += 1;
  const int32_t D = Dice(6);
  // A double six fails whatever S is. Otherwise S must reach the first die: an S of 3 succeeds on
  // 3 and fails on 4. The second die is thrown only after a six, so changing this shifts the later
  // random draws.
  if (D == 6 && Dice(6) == 6)
    Active = 0;
  else
    Active = S >= D ? 1 : 0;
}

bool TUnit::CanUseSpecOrder(int32_t Order) const {
  if (IsFixed()) return false;
  if (Order != 30) {
    Log({"TUnit.CanUseSpecOrder", "The order", Order, "is not handled by the function."},
        sevError, true, false, 0);
    return false;
  }
  const TFaction* F = GetFaction();
  const TSubUnit* L = GetLeader();
  // Order 30 needs a lone leader of kind 0 without a command tag, who is active or has
  // FormationPaid set, whose FormationLevel is outside 1 to 3, and whose faction has a free
  // combined unit left.
  return IsLeaderOnly() && GetKind() == 0 && F && F->GetFreeCombiUnits(3) > 0 &&
         (Active > 0 || FormationPaid == 1) && !HasCommandTag() &&
         (FormationLevel < 1 || FormationLevel > 3) && L && L->CanLeadKind(0);
}

// ---- caches ----------------------------------------------------------------------------------

int32_t TUnit::GetPowerCached() {
  // -1 marks an empty cache here and in the getters below. A stored value is returned until
  // something sets the field back to -1, so code that changes the elements must see to that.
  if (PowerCache == -1) PowerCache = GetPower();
  return PowerCache;
}

int32_t TUnit::GetPowerCached(TPowerMemo& Memo) {
  // Shares PowerCache with the overload above, so whichever runs first fills it for both, and Memo
  // goes unread when the value is already there.
  if (PowerCache == -1) PowerCache = GetPower(Memo);
  return PowerCache;
}

int32_t TUnit::GetAvgCohesionCached() {
  if (AvgCohesionCache == -1) AvgCohesionCache = GetAvgCohesion();
  return AvgCohesionCache;
}

int32_t TUnit::GetAvgMaxCohesionCached() {
  if (AvgMaxCohesionCache == -1) AvgMaxCohesionCache = GetAvgMaxCohesion();
  return AvgMaxCohesionCache;
}

int32_t TUnit::GetHitsPercentCached() {
  if (HitsPercCache == -1) HitsPercCache = GetHitsPercent(false);
  return HitsPercCache;
}

int32_t TUnit::GetDefModelCountCached() {
  if (DefModelCountCache == -1) {
    const TUnitDef* D = GetUnitDef();
    // A unit without a definition stores 0 rather than -1, so the lookup is not repeated on each
    // call.
    DefModelCountCache = D ? D->GetModelCount() : 0;
  }
  return DefModelCountCache;
}
