#include "database/URegionDefs.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>
#include <vector>

#include "core/UGlobProcColors.h"
#include "core/UGlobVar.h"
#include "core/UProfiler.h"
#include "core/USettings.h"
#include "core/ZuProcUtils.h"
#include "database/UArea.h"
#include "database/UModuleData.h"
#include "database/UTerrainDef.h"
#include "database/UWorldLink.h"

std::string MapBackgroundImage;

namespace {

constexpr int32_t MoveMedFoot = 2;
constexpr int32_t MoveOcean = 7;
constexpr int32_t MoveAllWater = 9;

// The region's weather this turn; fair weather while no game runs.
int32_t CurrentWeather(int32_t Region) {
  return WorldServices ? WorldServices->GetWeather(Region) : 0;
}

std::string LowerAscii(const std::string& S) {
  std::string R = S;
  for (char& C : R)
    if (C >= 'A' && C <= 'Z') C = static_cast<char>(C - 'A' + 'a');
  return R;
}

}  // namespace

TRegionDefs* GetRegionDefs() {
  if (!RegionDefs) return nullptr;
  // The exact type is checked first: the rules ask for the map for every element they weigh,
  // and the cast's walk of the class tree cost more than the rules around it.
  if (typeid(*RegionDefs) == typeid(TRegionDefs)) return static_cast<TRegionDefs*>(RegionDefs);
  return dynamic_cast<TRegionDefs*>(RegionDefs);
}

void LoadRegionDefs() { ModuleData().SetRegionDefs(std::make_unique<TRegionDefs>(RegionsFolder)); }

TRegionDefs::TRegionDefs(const std::string& RegionsFolder) : TMap(RegionsFolder) {
  AttachAreas(Areas);
}

TRegionDefs::TRegionDefs(const std::string& RegionsFolder, const std::string& MapFile)
    : TMap(RegionsFolder, MapFile) {
  AttachAreas(Areas);
}

void TRegionDefs::AttachAreas(TAreas* AreaList) {
  if (Language == 4 || Language == 6)
    for (auto& R : *this) R->Name = StripAccents(R->Name);
  if (AreaList) {
    for (auto& A : *AreaList) {
      if (A->Hierarchy == 1 || A->Hierarchy == 0) {
        const bool Grand = A->Hierarchy == 1;
        const char* const Already =
            Grand ? "but is already attached to the Grand Area" : "but is already attached to the Mid Area";
        // An area's list may name a region many times over (nested includes): each cause is
        // told once per area, with the first region it concerns, then counted.
        int32_t Unknown = 0, Attached = 0;
        for (int32_t I = 0; I < A->Count(); ++I) {
          const int32_t UID = A->GetInt(I);
          if (UID < 0 || UID >= Count()) {
            if (Unknown++ == 0) Get(UID);  // reported by Get; nothing to attach
            continue;
          }
          TRegionDef* R = Get(UID);
          if (!R) continue;
          int32_t& Slot = Grand ? R->GrandArea : R->MidArea;
          if (Slot != -1 && Attached++ == 0)
            Log({"TRegionDefs.Create", "Region", R->UID, R->Name, "trying to attach to area", A->Name,
                 A->UID, Already, Slot},
                sevError);
          Slot = A->UID;
        }
        if (Unknown > 1)
          Log({"TRegionDefs.Create", "Area", A->Name, A->UID, "names", Unknown, "unknown regions in all"}, sevError);
        if (Attached > 1)
          Log({"TRegionDefs.Create", "Area", A->Name, A->UID, "names", Attached, "regions in all", Already}, sevError);
      }
      if (A->Kind == -1 || A->IsGrandArea()) {
        int32_t L = 0;
        const int32_t N = A->Count();
        for (int32_t I = 0; I < N; ++I)
          if (IsLand(A->GetInt(I))) ++L;
        A->Kind = L >= N / 2.0 ? 0 : 2;
        if (A->IsGrandArea()) A->AllWater = L == 0;
      }
    }
  }
  for (auto& R : *this) {
    if (R->Kind == 1) continue;
    if (R->GrandArea == -1)
      Log({"TRegionDefs.Create", "Region", R->UID, R->Name, "is not attached to any Grand Area"},
          sevError);
    if (R->MidArea == -1)
      Log({"TRegionDefs.Create", "Region", R->UID, R->Name, "is not attached to any Mid Area"},
          sevError);
  }
}

// ---- Terrain of a region ---------------------------------------------------------------------

TTerrainDef* TRegionDefs::GetTerrainDef(int32_t Region) const {
  const TRegionDef* R = Get(Region);
  return R ? R->GetTerrainDef() : nullptr;
}

std::string TRegionDefs::GetTerrainName(int32_t Region) const {
  const TTerrainDef* T = GetTerrainDef(Region);
  return T ? T->Name : std::string();
}

int32_t TRegionDefs::GetHideBonus(int32_t Region, int32_t Weather) const {
  const TTerrainDef* T = GetTerrainDef(Region);
  return T ? T->GetHideBonus(Weather) : 0;
}

bool TRegionDefs::IsLand(int32_t Region) const {
  // Asked of every view of every faction at each supply pass: a region and a terrain in
  // range are read from their lists at once; anything else goes through the look-ups, which
  // report it.
  if (Region >= 0 && Region < Count() && TerrainDefs)
    if (const TRegionDef* R = TObjectList<TRegionDef>::Get(Region)) {
      const int32_t Land = LandOfListedTerrain(R->GetTerrainType());
      if (Land >= 0) return Land == 1;
    }
  const TTerrainDef* T = GetTerrainDef(Region);
  return T && T->Kind == 0;
}

bool TRegionDefs::IsNavigable(int32_t Region, int32_t Weather) const {
  const TTerrainDef* T = GetTerrainDef(Region);
  return T && T->Kind != 0 && T->GetDayCost(Weather, MoveAllWater) != ImpassableCost;
}

bool TRegionDefs::IsNotNavigable(int32_t Region, int32_t Weather) const {
  return !IsNavigable(Region, Weather);
}

int32_t TRegionDefs::TerrainUIDOf(int32_t Region) const {
  const TRegionDef* R = Get(Region);
  return R ? R->GetTerrainType() : -1;
}

bool TRegionDefs::IsOcean(int32_t Region) const {
  const int32_t T = TerrainUIDOf(Region);
  return T == 1 || T == 2;
}

bool TRegionDefs::IsRiver(int32_t Region) const {
  const int32_t T = TerrainUIDOf(Region);
  return T == 17 || T == 18;
}

// ---- Neighbours ------------------------------------------------------------------------------

void TRegionDefs::GetAdjWaterRegionsList(int32_t Region, TIntList* List, bool UseOcean) const {
  if (!List) {
    Log({"TRegionDefs.GetAdjWaterRegionsList", "Entry list not initialized"}, sevCritical);
    return;
  }
  List->Clear();
  const TRegionDef* R = Get(Region);
  if (!R) return;
  const int32_t M = UseOcean ? MoveOcean : MoveAllWater;
  for (const auto& L : R->Links) {
    const int32_t T = L->RegionUID;
    if (IsLand(T)) continue;
    const TTerrainDef* TT = GetTerrainDef(T);
    if (!TT) continue;
    const int32_t W = CurrentWeather(T);
    if (const TTerrainDef* C = GetCrossing(Region, T))
      if (C->GetDayCost(W, M) == ImpassableCost) continue;
    if (TT->GetDayCost(W, M) != ImpassableCost) List->AddInt(T);
  }
}

void TRegionDefs::GetAdjLandRegionsList(int32_t Region, TIntList* List,
                                        bool IgnoreCrossings) const {
  if (!List) {
    Log({"TRegionDefs.GetAdjLandRegionsList", "Entry list not initialized"}, sevCritical);
    return;
  }
  List->Clear();
  const TRegionDef* R = Get(Region);
  if (!R) return;
  for (const auto& L : R->Links) {
    const int32_t T = L->RegionUID;
    if (!IsLand(T)) continue;
    if (!IgnoreCrossings)
      if (const TTerrainDef* C = GetCrossing(Region, T))
        if (C->GetDayCost(0, MoveMedFoot) == ImpassableCost) continue;
    List->AddInt(T);
  }
}

int32_t TRegionDefs::CountAdjLandRegions(int32_t Region, bool IgnoreCrossings) const {
  TIntList L;
  GetAdjLandRegionsList(Region, &L, IgnoreCrossings);
  return L.Count();
}

int32_t TRegionDefs::GetAdjWaterTerrainType(int32_t Region) const {
  TIntList L;
  GetAdjWaterRegionsList(Region, &L, false);
  return L.Count() == 0 ? -1 : TerrainUIDOf(L.GetInt(0));
}

void TRegionDefs::CountAdjWaterByKind(int32_t Region, int32_t& Oceans, int32_t& Coastal,
                                      int32_t& Shallow) const {
  Oceans = Coastal = Shallow = 0;
  TIntList L;
  GetAdjWaterRegionsList(Region, &L, false);
  for (int32_t I = 0; I < L.Count(); ++I) {
    switch (TerrainUIDOf(L.GetInt(I))) {
      case 1: case 2: ++Oceans; break;
      case 3: case 4: ++Shallow; break;
      case 13: ++Coastal; break;
      default: break;
    }
  }
}

void TRegionDefs::GetRegionsInRange(int32_t Region, TIntList& List, int32_t Steps, bool Clear,
                                    const TIntList* Exclusion) const {
  if (Clear) List.Clear();
  List.SetDuplicates(TDuplicates::dupIgnore);
  List.SetSorted(true);
  List.AddInt(Region);
  if (Steps <= 0) return;
  // Each step adds the links of every region listed so far; those of the regions listed before
  // the last step were added already, so only the last step's new regions are walked, and each
  // region goes into the sorted list once (the computer player asks this many times a pass).
  const int32_t N = Count();
  std::vector<char> Listed(static_cast<size_t>(std::max(N, 0)), 0);
  std::vector<int32_t> ListedOutside;  // entries outside the map, kept as given
  auto Mark = [&](int32_t U) {
    if (U >= 0 && U < N) {
      if (Listed[static_cast<size_t>(U)]) return false;
      Listed[static_cast<size_t>(U)] = 1;
      return true;
    }
    if (std::find(ListedOutside.begin(), ListedOutside.end(), U) != ListedOutside.end()) return false;
    ListedOutside.push_back(U);
    return true;
  };
  std::vector<int32_t> Frontier, Next, Unknown;
  Frontier.reserve(static_cast<size_t>(List.Count()));
  for (int32_t I = 0; I < List.Count(); ++I) {
    const int32_t U = List.GetInt(I);
    // A line in another form than AddInt's ("05") does not hold the place of that region's
    // own line, which a step may still add.
    if (List.Strings(I) != IntToText(U) || Mark(U)) Frontier.push_back(U);
  }
  for (int32_t S = 0; S < Steps; ++S) {
    // A listed region the map lacks is reported at every step, as each step looks it up.
    for (const int32_t U : Unknown) Get(U);
    Next.clear();
    for (const int32_t U : Frontier) {
      const TRegionDef* R = Get(U);
      if (!R) {
        Unknown.push_back(U);
        continue;
      }
      for (const auto& L : R->Links)
        if (!Exclusion || !Exclusion->Contains(L->RegionUID, false))
          if (Mark(L->RegionUID)) Next.push_back(L->RegionUID);
    }
    for (const int32_t U : Next) List.AddInt(U);
    Frontier.swap(Next);
  }
}

void TRegionDefs::GetCommonRegion(int32_t A, int32_t B, TIntList* List) const {
  if (!List) {
    Log({"TRegionDefs.GetCommonRegion", "Uninitialized data"}, sevCritical);
    return;
  }
  List->Clear();
  const TRegionDef* RA = Get(A);
  if (!RA) {
    Log({"TRegionDefs.GetCommonRegion", "Unknown region", A}, sevCritical);
    return;
  }
  const TRegionDef* RB = Get(B);
  if (!RB) {
    Log({"TRegionDefs.GetCommonRegion", "Unknown region", B}, sevCritical);
    return;
  }
  for (const auto& LA : RA->Links)
    for (const auto& LB : RB->Links)
      if (LA->RegionUID == LB->RegionUID) List->AddInt(LA->RegionUID);
}

bool TRegionDefs::RegionAreLinked(int32_t A, int32_t B, bool NoCrossing21,
                                  bool NoCrossing26) const {
  if (A == -1 || B == -1) {
    Log({"TRegionDefs.RegionAreLinked", "Undefined regions: start", A, "end:", B}, sevCritical);
    return false;
  }
  const TRegionDef* RA = Get(A);
  if (!RA) return false;
  for (const auto& L : RA->Links) {
    if (L->RegionUID != B) continue;
    const TTerrainDef* C = GetCrossing(A, B);
    if (!C) return true;
    if (!((NoCrossing21 && C->UID == 21) || (NoCrossing26 && C->UID == 26))) return true;
  }
  return false;
}

TTerrainDef* TRegionDefs::GetCrossing(int32_t A, int32_t B) const {
  if (A == -1 || B == -1) {
    Log({"TRegionDefs.GetCrossing", "Undefined regions: start", A, "end:", B}, sevCritical);
    return nullptr;
  }
  // A path search asks this for every step it weighs: a region of the map is read in place
  // (the look-up reports a region outside the map).
  const TRegionDef* RA = A >= 0 && A < Count() ? TObjectList<TRegionDef>::Get(A) : Get(A);
  if (!RA) return nullptr;
  const TRegionLink* L = RA->Links.FindByUID(B);
  if (!L) return nullptr;
  const int32_t C = L->Crossing;
  if (C == -1) return nullptr;
  const int32_t Last = TerrainDefs ? TerrainDefs->Count() - 1 : -1;
  if (C > Last) {
    Log({"TRegionDefs.GetCrossing", "Undefined terrain type", C, "between regions", A, "and",
              B, "please check the region files for erroneous terrain type"}, sevCritical);
    return nullptr;
  }
  if (!TerrainDefs) return nullptr;
  // A crossing below -1 gets the terrain list's own report and no terrain.
  TTerrainDef* T = TerrainDefs->Get(C);
  return T && T->IsCrossing ? T : nullptr;
}

int32_t TRegionDefs::GetCrossingType(int32_t A, int32_t B) const {
  const TTerrainDef* C = GetCrossing(A, B);
  return C ? C->UID : -1;
}

int32_t TRegionDefs::GetTransLink(int32_t Region, int32_t Key) const {
  const TRegionDef* R = Get(Region);
  return R ? R->TransLinks.GetValue(Key) : 0;
}

// ---- Display and distance --------------------------------------------------------------------

std::string TRegionDefs::GetTerrainTexture(int32_t Region) const { return MapBackgroundImage; }

TColor TRegionDefs::GetTerrainColor(int32_t Region, bool DoCapAlpha) const {
  const int32_t T = TerrainUIDOf(Region);
  TColor C;
  switch (T) {
    case 1: C = colOcean; break;
    case 2: C = colOceanFrz; break;
    case 3: C = colRiverFrz; break;
    case 4: C = colRiver; break;
    case 5: C = colPrairie; break;
    case 6: C = colForest; break;
    case 7: C = colWood; break;
    case 8: C = colWilderness; break;
    case 9: C = colMountain; break;
    case 10: C = colDesert; break;
    case 11: C = colImpMount; break;
    case 12: C = colMarsh; break;
    case 13: C = colCoastal; break;
    case 14: C = colHill; break;
    case 15: C = colWoodHill; break;
    case 16: C = colSwamp; break;
    case 29: C = colSteppes; break;
    case 30: C = colAlpine; break;
    case 31: C = colBocage; break;
    case 32: C = colMoor_; break;
    default: C = colPlain; break;
  }
  return DoCapAlpha ? CapAlpha(C, 90) : C;
}

int32_t TRegionDefs::GetTravelEstimate(int32_t A, int32_t B) const {
  if (A == B) return 0;
  const TRegionDef* RA = Get(A);
  const TRegionDef* RB = Get(B);
  if (!RA || !RB) return 0;
  const double Dx = static_cast<double>(RA->XC) - RB->XC;
  const double Dy = static_cast<double>(RA->YC) - RB->YC;
  const double D = std::sqrt(Dx * Dx + Dy * Dy);
  const bool LA = IsLand(A), LB = IsLand(B);
  if (!LA && !LB) return static_cast<int32_t>(D / 384);
  if (LA && LB) return static_cast<int32_t>(D / 192);
  // Halves to the even neighbour (the default rounding mode).
  return std::max<int32_t>(1, static_cast<int32_t>(std::nearbyint(D * 2 / (384 + 192))));
}

void TRegionDefs::FindRegionsByNamePrefix(const std::string& Prefix, TMixedDoubleList& List) const {
  const std::string P = LowerAscii(Prefix);
  for (const auto& R : *this)
    if (R->Name.size() >= P.size() && LowerAscii(R->Name.substr(0, P.size())) == P)
      List.Add(R->UID, R->Name);
}
