// The region common's owner and border records, the per-faction detection and supply-user
// figures of its info records, and a view's allied control.
#include <exception>
#include <string>

#include "core/UProfiler.h"
#include "database/UMap.h"
#include "database/UTerrainDef.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "regions/UWorld.h"

namespace {

// Land by the terrain of the region's definition; a region the map does not hold is not.
bool LandRegion(const TRegionCmns* Cmns, int32_t RegionUID) {
  // The bounds test also turns away the -1 an adjacency list may hold, so list entries can be
  // passed unchecked.
  if (!Cmns || !Cmns->Map || RegionUID < 0 || RegionUID >= Cmns->Map->Count()) return false;
  const TRegionDef* D = Cmns->Map->Get(RegionUID);
  const TTerrainDef* T = D ? D->GetTerrainDef() : nullptr;
  return T && T->Kind == 0;
}

}  // namespace

// Control decides only when no structure owner is found, and Owner stays null when neither gives a
// faction. CalcBorders compares these owners, so they must be set for the region and its
// neighbours first.
void TRegionCmn::CalcOwner() {
  Owner = nullptr;
  if (!Cmns) return;
  Owner = Cmns->GetStrucOwner(UID);
  if (!Owner) Owner = Cmns->GetMaxControlFaction(UID, -1);
}

void TRegionCmn::CalcBorders(bool Force) {
  if (!Cmns || Cmns->Busy) return;
  if (!Force && BorderInfos.Count() > 0) return;
  try {
    BorderInfos.Clear();
    const TRegionDef* D = GetRegionDef();
    if (!D) return;
    const TIntList& Entries = D->AdjacencyList;
    const int32_t N = Entries.Count();
    const bool Land = LandRegion(Cmns, UID);
    for (int32_t I = 0; I < N; ++I) {
      auto Info = std::make_unique<TRegionInfos>(this);
      Info->RegionUID = UID;
      const int32_t Other = Entries.GetInt(I);
      // A piece that touches no region of the list draws nothing.
      if (Other >= 0 && Other < Cmns->Count()) {
        if (Land && LandRegion(Cmns, Other)) {
          // The last piece wraps round to the first. A land piece followed by a region that is not
          // land takes status 1, as a coast does, whoever owns the two sides.
          const int32_t Next = Entries.GetInt((I + 1) % N);
          if (Next != -1 && !LandRegion(Cmns, Next)) {
            Info->BorderStatus = 1;
          } else {
            TFaction* A = Owner;
            TFaction* B = Cmns->Get(Other)->Owner;
            if (!A && !B) {
              Info->BorderStatus = 0;
            } else if (A == B) {
              Info->BorderStatus = 2;
              Info->Faction = A;
            } else {
              // Either two different owners or one side unowned. The region's own faction is
              // recorded first, and the neighbour's only when there is none.
              Info->BorderStatus = 3;
              Info->Faction = A ? A : B;
            }
          }
        } else {
          Info->BorderStatus = 1;
        }
      }
      BorderInfos.Add(std::move(Info));
    }
  } catch (const std::exception& E) {
    Log({"TRegionCmn.CalcBorders", "Exception caught:", E.what(), "Step:", "Borders", "Region:",
         UID},
        sevCritical, true, false, 0);
  }
}

int32_t TRegionCmn::GetSupplyUsersNb(int32_t FactionUID) const {
  int32_t N = 0;
  for (TGroup* G : Groups)
    if (G && G->FactionUID == FactionUID) N += G->CountSupplyUsers();
  return N;
}

// Worked out on the first call and then kept; -1 marks a value not yet asked for. A record without
// a faction or view stores 0, so it is not tried again.
int32_t TRegionInfos::GetLandDetect() {
  if (LandDetect == -1) {
    TRegion* View = Faction ? Faction->Regions.Fetch(RegionUID, true) : nullptr;
    LandDetect = View ? View->GetDetectValue(0, true) : 0;
  }
  return LandDetect;
}

int32_t TRegionInfos::GetNavalDetect() {
  if (NavalDetect == -1) {
    TRegion* View = Faction ? Faction->Regions.Fetch(RegionUID, true) : nullptr;
    NavalDetect = View ? View->GetDetectValue(2, true) : 0;
  }
  return NavalDetect;
}

int32_t TRegionInfos::GetGroupsValue() {
  if (GroupsValue == -1) GroupsValue = Cmn && Faction ? Cmn->GetSupplyUsersNb(Faction->UID) : 0;
  return GroupsValue;
}

int32_t TRegion::GetAlliedControl() const {
  TFaction* F = GetFaction();
  const TRegionCmns* Cmns = GameWorld ? GameWorld->RegionCmns.get() : nullptr;
  if (!F || !Cmns || UID < 0 || UID >= Cmns->Count()) return 0;
  return Cmns->GetAlliedControl(F, UID);
}
