// What others see of a stack and how well it slips past them: detection, hide, evasion and
// patrol values, the seen-by test, the control a stack needs to enter a land region and the
// surprise it starts a battle day with.
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>

#include "core/UGlobClasses.h"
#include "core/UProfiler.h"
#include "core/URounding.h"
#include "core/USettings.h"
#include "database/UAbiDef.h"
#include "database/UArea.h"
#include "database/UMap.h"
#include "database/UTerrainDef.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "forces/UStackSight.h"
#include "forces/USubUnitRules.h"
#include "forces/USubUnit.h"
#include "forces/UUnit.h"
#include "regions/URegionCommon.h"
#include "regions/UStructures.h"
#include "regions/UWorld.h"

namespace {

// Fixed weights of the hide and evasion values.
constexpr int32_t EvasionTerrainWeight = 5;
constexpr int32_t EvasionStep = 3;
constexpr int32_t RequiredControlCap = 90;
constexpr int32_t RequiredEvasionWeight = 2;
constexpr int32_t HideFamily = 3;
constexpr int32_t HideFamilyCount = 4;
constexpr int32_t SurpriseKind = 10;
constexpr int32_t NotSeenByOwner = 255;

const TRegionDef* RegionDefOf(int32_t RegionUID) {
  if (!RegionDefs || RegionUID < 0 || RegionUID >= RegionDefs->Count()) return nullptr;
  return RegionDefs->Get(RegionUID);
}

bool IsLandRegion(int32_t RegionUID) {
  const TRegionDef* D = RegionDefOf(RegionUID);
  const TTerrainDef* T = D ? D->GetTerrainDef() : nullptr;
  return T && T->Kind == 0;
}

TWorld* WorldOf(const TGroup& G) { return G.Faction ? G.Faction->GetWorld() : GameWorld; }

TRegionCmns* CommonsOf(const TGroup& G) {
  TWorld* W = WorldOf(G);
  return W && W->RegionCmns && W->RegionCmns->Count() > 0 ? W->RegionCmns.get() : nullptr;
}

// The faction's concealment list of the theater; nil while the faction has none.
const std::array<int32_t, 7>* ConcealmentOf(const TFaction& F, int32_t Theater) {
  const auto& A = F.TheaterConcealment;
  if (Theater < 0 || Theater >= static_cast<int32_t>(A.size())) return nullptr;
  return &A[static_cast<size_t>(Theater)];
}

}  // namespace

int32_t TGroup::GetDetectLand() {
  if (DetectLandCache == -1) {
    int32_t N = 0;
    const forcesrules::TStackKind20Walk Walk(*this);
    for (const auto& U : *this) N = std::max(N, U->GetDetectLand());
    DetectLandCache = N;
  }
  return DetectLandCache;
}

int32_t TGroup::GetDetectSea() {
  if (DetectSeaCache == -1) {
    int32_t N = 0;
    const forcesrules::TStackKind20Walk Walk(*this);
    for (const auto& U : *this) N = std::max(N, U->GetDetectSea());
    DetectSeaCache = N;
  }
  return DetectSeaCache;
}

int32_t TGroup::GetTerrainHide(int32_t Weather) const {
  const TRegionDef* D = RegionDefOf(StartSubSpace);
  const TTerrainDef* T = D ? D->GetTerrainDef() : nullptr;
  return T ? T->GetHideBonus(Weather) : 0;
}

int32_t TGroup::GetHideValue(int32_t Weather) {
  if (HideCache != -1) return HideCache;
  const bool OnlyLoneLeaders = Count() > 0 && CountLeaderOnlyUnits() == Count();
  if (InCS == 1 && !OnlyLoneLeaders) {
    HideCache = 1;
    return HideCache;
  }
  int32_t A = INT32_MAX;
  {
    const forcesrules::TStackKind20Walk Walk(*this);
    for (const auto& U : *this) A = std::min(A, U->GetHideValue());
  }
  if (A == INT32_MAX) A = 0;
  if (InCS == 0) A += GetTerrainHide(Weather);
  if (CountLeaderUnits(-1, false) == Count()) A += 1;
  const int32_t Needed = GetCmdPointsNeeded();
  const int32_t Troops = Count() - CountLeaderOnlyUnits();
  if ((Needed <= ldrCommandMaximaRank1 && Troops <= ldrCommandMaximaRank1) || Posture == 2) A += 1;
  if (Needed > ldrCommandMaximaRank3 || Troops > ldrCommandMaximaRank3) {
    TCodeSet Families;
    Families.set(HideFamily);
    if (CountElementsOfFamilies(Families) < HideFamilyCount) A -= 1;
  }
  if (GetKind() == 0 && !IsLandRegion(StartSubSpace)) A -= 1;
  const TRegionCmns* Cmns = CommonsOf(*this);
  const TRegionCmn* C = Cmns && StartSubSpace >= 0 && StartSubSpace < Cmns->Count()
                            ? Cmns->Get(StartSubSpace)
                            : nullptr;
  const bool RegionHasStructures = C && C->Structures && C->Structures->Count() > 0;
  if (RegionHasStructures && !OnlyLoneLeaders && Posture != 2)
    HideCache = 1;
  else
    HideCache = std::max(1, A);
  return HideCache;
}

int32_t TGroup::GetMinUnitEvasion() const {
  int32_t N = INT32_MAX;
  for (const auto& U : *this) N = std::min(N, U->GetEvasion());
  return N == INT32_MAX ? 1 : std::max(1, N);
}

int32_t TGroup::GetEvasionValue() {
  if (EvasionCache != -1) return EvasionCache;
  if (InCS == 1) {
    EvasionCache = 1;
    return EvasionCache;
  }
  int32_t A = HasSpecOrder(21) ? 1 : GetMinUnitEvasion();
  A += GetTerrainHide(GetWeather()) * EvasionTerrainWeight;
  if (CountLeaderUnits(-1, false) == Count()) A += EvasionStep;
  const int32_t Troops = Count() - CountLeaderOnlyUnits();
  if (Troops <= ldrCommandMaximaRank1) A += EvasionStep;
  if (Troops > ldrCommandMaximaRank3) A -= EvasionStep;
  EvasionCache = std::max(1, A);
  return EvasionCache;
}

int32_t TGroup::GetPatrolValue() {
  if (PatrolCache != -1) return PatrolCache;
  ListAllSubUnits();
  int32_t P = 0;
  for (TSubUnit* E : AllSubUnits) P += E->Patrol() * E->GetCohesionPerc(false) / 100;
  const int32_t Coef = cbtProtCoef != 0 ? cbtProtCoef : 1;
  for (int32_t I = 0; I < Entrenchment; ++I) P = RoundHalfEven(static_cast<double>(P) / Coef * 100);
  PatrolCache = P;
  return PatrolCache;
}

namespace {

// The sub-type of most units among those that are no leaders alone (the lowest of equals; -1
// without any) and their count, every sub-type counted in one pass.
struct TDominant {
  int32_t SubType = -1, Units = 0;
};
TDominant MostUnitsOfOneSubType(const TGroup& G) {
  std::array<int32_t, 7> Counts{};
  for (const auto& U : G)
    if (!U->IsLeaderOnly()) {
      const int32_t S = U->GetSubTypeCached();
      if (S >= 0 && S <= 6) ++Counts[static_cast<size_t>(S)];
    }
  TDominant D;
  for (int32_t S = 0; S <= 6; ++S)
    if (Counts[static_cast<size_t>(S)] > D.Units) {
      D.SubType = S;
      D.Units = Counts[static_cast<size_t>(S)];
    }
  return D;
}

// Whether the led units of G make up with Units units of its dominant sub-type as many as G
// holds; each unit's elements walked for its leader only while they do not.
bool LedUnitsMakeUp(const TGroup& G, int32_t Units) {
  const int32_t Rest = G.Count() - Units;
  int32_t Led = 0;
  for (const auto& U : G) {
    if (Led >= Rest) break;
    if (U->HasLeader()) ++Led;
  }
  return Led >= Rest;
}

}  // namespace

int32_t TGroup::GetDominantSubType(bool WithLeaders) const {
  const TDominant D = MostUnitsOfOneSubType(*this);
  if (D.SubType == -1 || !WithLeaders) return D.SubType;
  return LedUnitsMakeUp(*this, D.Units) ? D.SubType : -1;
}

namespace {

// The concealment term of the seen-by test: the viewer's concealment in the theater of the
// stack's region for the stack's dominant sub-type (the lowest of them when it has none); false,
// after the report, when the region has no theater.
bool ConcealmentTerm(const TGroup& G, const TFaction& Viewer, const char* NoTheaterText, int32_t& C) {
  C = 0;
  const TArea* Grand = Areas ? Areas->GetGrandArea(G.StartSubSpace) : nullptr;
  const int32_t Theater = Grand && Theaters ? Theaters->IndexOf(Grand) : -1;
  if (Theater < 0) {
    Log({"TGroup.IsSeenBy", NoTheaterText, G.UID, G.Name}, sevError, true, false, 0);
    return false;
  }
  const std::array<int32_t, 7>* List = ConcealmentOf(Viewer, Theater);
  // The concealment of the stack's dominant sub-type (GetDominantSubType(true)), the lowest of
  // them (none above 0) without one: the led units are looked for only when the two differ
  // (mostly not: a faction without concealment there, or the same for every sub-type).
  int32_t Lowest = 0;
  if (List)
    for (int32_t V : *List) Lowest = std::min(Lowest, V);
  const TDominant D = MostUnitsOfOneSubType(G);
  if (D.SubType == -1) {
    C = Lowest;
    return true;
  }
  const int32_t Own = List ? (*List)[static_cast<size_t>(D.SubType)] : 0;
  C = Own == Lowest || LedUnitsMakeUp(G, D.Units) ? Own : Lowest;
  return true;
}

}  // namespace

bool TGroup::FindSightTerms(TFaction* Viewer, int32_t Weather, int32_t& D, int32_t& H,
                            int32_t& C, const char* NoTheaterText) {
  TRegionCmns* Cmns = CommonsOf(*this);
  D = Cmns ? Cmns->GetDetectValueWithAdj(StartSubSpace, Viewer, GetKind()) : 0;
  H = GetHideValue(Weather);
  if (Viewer->GetAILevel() > 0) D += AIDetectBonus;
  return ConcealmentTerm(*this, *Viewer, NoTheaterText, C);
}

bool forcesrules::SeenWithDetection(TGroup& G, TFaction& Viewer, int32_t Weather, int32_t Detect) {
  // The hide value is kept once read: the full test below reads the same one.
  const int32_t H = G.GetHideValue(Weather);
  int32_t D = Detect;
  if (D >= H) return true;
  if (Viewer.GetAILevel() > 0) {
    D += AIDetectBonus;
    if (D >= H) return true;
  }
  int32_t C;
  if (!ConcealmentTerm(G, Viewer, "Unable to find the theater of group", C)) return false;
  return D >= H + C;
}

bool TGroup::IsSeenBy(TFaction* Viewer, int32_t Weather) {
  const TWorld* W = WorldOf(*this);
  if (StartGameSpace != (W ? W->MainMapUID : 0) || !Viewer) return false;
  if (Viewer->UID == FactionUID) return true;
  TRegionCmns* Cmns = CommonsOf(*this);
  const int32_t D = Cmns ? Cmns->GetDetectValueWithAdj(StartSubSpace, Viewer, GetKind()) : 0;
  return forcesrules::SeenWithDetection(*this, *Viewer, Weather, D);
}

int32_t TGroup::IsSeenByFaction(TFaction* Viewer, int32_t Weather) {
  if (!Viewer) return 0;
  if (Viewer->UID == FactionUID) return NotSeenByOwner;
  int32_t D, H, C;
  if (!FindSightTerms(Viewer, Weather, D, H, C, "Unable to find the Theater of group")) return 0;
  return D - H - C;
}

int32_t TGroup::GetFriendlyControl() {
  if (FriendlyControlCache == -1) {
    TRegionCmns* Cmns = CommonsOf(*this);
    FriendlyControlCache = Cmns ? Cmns->GetAlliedPatrolValue(FactionUID, StartSubSpace) : 0;
  }
  return FriendlyControlCache;
}

int32_t TGroup::GetHostileControl() {
  if (HostileControlCache == -1) {
    TRegionCmns* Cmns = CommonsOf(*this);
    HostileControlCache = Cmns ? Cmns->GetEnemyPatrolValue(FactionUID, StartSubSpace) : 0;
  }
  return HostileControlCache;
}

int32_t TGroup::GetRequiredControl() {
  const int32_t E = GetEvasionValue();
  const int32_t Ratio = RoundHalfEven(static_cast<double>(GetHostileControl()) / E);
  return std::max(0, std::min(Ratio, RequiredControlCap) - RequiredEvasionWeight * E);
}

bool TGroup::HasControlToEnter(int32_t RegionUID) {
  if (!IsLandRegion(RegionUID)) return true;
  TRegionCmns* Cmns = CommonsOf(*this);
  // The owner's allied control in its view of the region, read without making the view (the
  // sum reads nothing the required control changes).
  const int32_t Required = GetRequiredControl();
  if (Cmns && Faction && RegionUID >= 0 && RegionUID < Cmns->Count())
    return Cmns->AlliedControlReaches(Faction, RegionUID, Required);
  return 0 >= Required;
}

int32_t TGroup::GetBaseSurprise() {
  int32_t S = 0;
  if (const TAbiSubU* A = GetBestLeaderAbility(SurpriseKind, nullptr))
    if (A->Definition && A->Definition->GetParam(1) == 1) S += 10 * A->EffLevel;
  return std::clamp(S, 0, 100);
}

bool GroupSeenByFactionUID(const TGroup& Group, int32_t FactionUID) {
  TWorld* W = WorldOf(Group);
  TFaction* Viewer = W && W->Factions ? W->Factions->GetFactionByUID(FactionUID, false) : nullptr;
  if (!Viewer) return false;
  // The test fills the stack's visibility caches, nothing else of it changes.
  TGroup& G = const_cast<TGroup&>(Group);
  return G.IsSeenBy(Viewer, G.GetWeather());
}

int32_t TGroup::SumAttributeValue(const std::string& Text) const {
  int32_t N = 0;
  for (const auto& U : *this)
    for (const auto& E : *U)
      if (E->HasAttribute(Text)) N += E->GetAttributeValue(Text);
  return N;
}
