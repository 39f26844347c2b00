// The national regions of a faction (its homeland) and its claimed regions, derived on first
// use from the scripted lists, the capital, the faction's loyalty in the regions and the
// ethnic make-up of the regions; and the national ethnic groups.
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "core/UProfiler.h"
#include "core/USettings.h"
#include "database/UMap.h"
#include "database/URegionDefs.h"
#include "factions/UFaction.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "regions/UWorld.h"

// ---- national values: national and claimed regions ----

namespace {

// Passes over the candidates for the homeland, which end a chain of candidates leading away
// from it.
constexpr int32_t NationalPasses = 36;

int32_t MapRegionCount() { return RegionDefs ? RegionDefs->Count() : 0; }

}  // namespace

int32_t TFaction::GetCapitalEthnic() {
  const TWorld* W = GetWorld();
  const TRegion* V = W && W->RegionCmns ? GetCapitalRegion() : nullptr;
  return V ? W->RegionCmns->GetMainEthnic(V->UID) : -1;
}

int32_t TFaction::GetCapitalReligion() {
  const TWorld* W = GetWorld();
  const TRegion* V = W && W->RegionCmns ? GetCapitalRegion() : nullptr;
  return V ? W->RegionCmns->GetMainReligion(V->UID) : -1;
}

const TIntList& TFaction::GetNationalRgns() {
  if (FNationalRgns.Count() == 0) CalcNationalRgns();
  return FNationalRgns;
}

const TIntList& TFaction::GetClaimedRgns() {
  if (FClaimedRgns.Count() == 0) CalcClaimedRgns();
  return FClaimedRgns;
}

bool TFaction::IsNationalRegion(int32_t RegionUID) const {
  GetNationalRgns();
  return RegionUID >= 0 && RegionUID < static_cast<int32_t>(FInNational.size()) &&
         FInNational[static_cast<size_t>(RegionUID)] != 0;
}

namespace {

// The faction's loyalty in the region reaches Threshold in its own view (never under the
// simple loyalty rule, nor without a view). Asked for every region of the map, of which a
// faction sees few: the plain look-up, whose index answers a region without view at once.
bool LoyalEnough(const TFaction& F, int32_t RegionUID, int32_t Threshold) {
  if (rulSimpleLoyalty) return false;
  const TRegion* V = F.Regions.Find(RegionUID);
  return V && V->GetLoyalty() >= Threshold;
}

}  // namespace

void TFaction::CalcNationalRgns() {
  const char* Step = "Init";
  FNationalRgns.Clear();
  const int32_t Count = MapRegionCount();
  FInNational.assign(static_cast<size_t>(Count), 0);
  auto Join = [&](int32_t R) {
    if (R < 0 || R >= Count || FInNational[static_cast<size_t>(R)]) return;
    FInNational[static_cast<size_t>(R)] = 1;
    FNationalRgns.AddInt(R);
  };
  try {
    const int32_t Ethnic = GetCapitalEthnic();
    const TWorld* W = GetWorld();
    const TRegionCmns* Cmns = W ? W->RegionCmns.get() : nullptr;
    const TRegionDefs* Map = GetRegionDefs();
    if (Ethnic == -1 || !Cmns) return;
    for (int32_t I = 0; I < NationalRegions.Count(); ++I) Join(NationalRegions.GetInt(I));
    Step = "Capital";
    if (const TRegion* Capital = GetCapitalRegion()) Join(Capital->UID);
    Step = "Temp Adds";
    std::vector<int32_t> Candidates;
    for (int32_t R = 0; R < Count; ++R)
      if (!FInNational[static_cast<size_t>(R)] &&
          (LoyalEnough(*this, R, natMinPercNational) || Cmns->GetMainEthnic(R) == Ethnic))
        Candidates.push_back(R);
    if (GetFactionKind() == 3) {
      for (int32_t R : Candidates) Join(R);
      Candidates.clear();
    }
    Step = "Final Adds";
    // A candidate joins when it is linked to a national region other than across the
    // separating crossing; one joined serves the candidates looked at after it.
    for (int32_t Pass = 0; Map && Pass < NationalPasses && !Candidates.empty(); ++Pass)
      for (size_t I = Candidates.size(); I-- > 0;) {
        const int32_t C = Candidates[I];
        const TRegionDef* D = Map->Get(C);
        if (!D) continue;
        for (const auto& L : D->Links) {
          const int32_t N = L->RegionUID;
          if (N >= 0 && N < Count && FInNational[static_cast<size_t>(N)] &&
              Map->RegionAreLinked(C, N, /*NoCrossing21=*/true, false)) {
            Join(C);
            Candidates.erase(Candidates.begin() + static_cast<std::ptrdiff_t>(I));
            break;
          }
        }
      }
  } catch (const std::exception& E) {
    Log({"TFaction.CalcNationalRgns", "Exception caught:", E.what(), UID, GetName(), Step}, sevCritical);
  }
}

void TFaction::CalcClaimedRgns() {
  const char* Step = "Init";
  try {
    const int32_t Ethnic = GetCapitalEthnic();
    FClaimedRgns.CopyFrom(ClaimedRegions);
    const TWorld* W = GetWorld();
    const TRegionCmns* Cmns = W ? W->RegionCmns.get() : nullptr;
    const int32_t Count = MapRegionCount();
    std::vector<uint8_t> Claimed(static_cast<size_t>(Count), 0);
    for (int32_t I = 0; I < FClaimedRgns.Count(); ++I) {
      const int32_t R = FClaimedRgns.GetInt(I);
      if (R >= 0 && R < Count) Claimed[static_cast<size_t>(R)] = 1;
    }
    // No national region is claimed: the national list as it stands, not computed here
    // (callers wanting both compute the national regions first). The scripted claims leave
    // it here; a region added below is left out when it is national rather than added and
    // taken out again, as the homeland, of the capital's people, mostly would be.
    auto National = [&](int32_t R) {
      return R >= 0 && R < static_cast<int32_t>(FInNational.size()) && FInNational[static_cast<size_t>(R)];
    };
    for (int32_t I = FClaimedRgns.Count() - 1; I >= 0; --I)
      if (National(FClaimedRgns.GetInt(I))) FClaimedRgns.Delete(I);
    Step = "Secondary adds";
    for (int32_t R = 0; Cmns && R < Count; ++R)
      if (!Claimed[static_cast<size_t>(R)] &&
          (LoyalEnough(*this, R, natMinPercClaimed) || Cmns->GetEthnicShare(R, Ethnic) >= natMinPercEthClaimed) &&
          !National(R))
        FClaimedRgns.AddInt(R);
  } catch (const std::exception& E) {
    Log({"TFaction.CalcClaimedRgns", "Exception caught:", E.what(), UID, GetName(), Step}, sevCritical);
  }
}

void TFaction::CalcNationalEthnics() {
  const TWorld* W = GetWorld();
  const TRegionCmns* Cmns = W ? W->RegionCmns.get() : nullptr;
  if (!Cmns) return;
  const TIntList& National = GetNationalRgns();
  for (int32_t I = 0; I < National.Count(); ++I) {
    const int32_t E = Cmns->GetMainEthnic(National.GetInt(I));
    if (E != -1 && !NationalEthnics.Contains(E, false)) NationalEthnics.AddInt(E);
  }
}

// ---- end of national values: national and claimed regions ----
