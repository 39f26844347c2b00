// What a faction's view of a region does with the groups and structures it holds: attaching,
// detaching and placing groups, the questions about them and random picks, the faction's
// detection value, the siege test, the ejection of fleets that may not stay, loyalty under
// both rules, entrenchment decay and the structure look-ups.
#include <algorithm>
#include <cmath>
#include <exception>

#include "core/UGlobProc.h"
#include "core/UProfiler.h"
#include "core/URandomBag.h"
#include "core/USettings.h"
#include "core/ZuProcUtils.h"
#include "database/UMap.h"
#include "database/UModel.h"
#include "database/URegionDef.h"
#include "database/URegionDefs.h"
#include "database/UStrucDef.h"
#include "database/UTerrainDef.h"
#include "database/UWorldLink.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "regions/URegionStackScan.h"
#include "regions/UStructures.h"
#include "regions/UWorld.h"

namespace {

// Land detection a faction gets from holding the region, even with no group there. It applies from
// DetectControl on, by control or, under the loyalty rule, by loyalty.
constexpr int32_t DetectBase = 2;
constexpr int32_t DetectControl = 51;

TRegionCmns* Commons() {
  return GameWorld && GameWorld->RegionCmns && GameWorld->RegionCmns->Count() > 0
             ? GameWorld->RegionCmns.get()
             : nullptr;
}

// Rebuilds the region common of a region with the flag; a world without region commons
// (no map loaded) has none to rebuild.
void UpdateCommon(int32_t RegionUID, int32_t Flags) {
  if (TRegionCmns* C = Commons()) C->Update(RegionUID, Flags);
}

// The map answers when there is one. Otherwise the terrain of the definition decides, and a region
// outside the list is not land.
bool RegionIsLand(int32_t RegionUID) {
  if (const TRegionDefs* Map = GetRegionDefs()) return Map->IsLand(RegionUID);
  if (!RegionDefs || RegionUID < 0 || RegionUID >= RegionDefs->Count()) return false;
  const TTerrainDef* T = RegionDefs->Get(RegionUID)->GetTerrainDef();
  return T && T->Kind == 0;
}

// The group stands on its own element: land on a land region or naval on a water region.
bool InItsElement(TGroup* G, int32_t RegionUID) {
  const int32_t K = G->GetKind();
  const bool Land = RegionIsLand(RegionUID);
  return (K == 0 && Land) || (K == 2 && !Land);
}

int32_t GroupDetect(TGroup* G, bool Land) { return Land ? G->GetDetectLand() : G->GetDetectSea(); }

// The water regions next to the region that a ship may enter.
TIntList AdjacentWater(int32_t RegionUID) {
  TIntList W;
  if (const TRegionDefs* Map = GetRegionDefs()) {
    Map->GetAdjWaterRegionsList(RegionUID, &W, false);
    return W;
  }
  if (!RegionDefs || RegionUID < 0 || RegionUID >= RegionDefs->Count()) return W;
  for (const auto& L : RegionDefs->Get(RegionUID)->Links)
    if (!RegionIsLand(L->RegionUID)) W.AddInt(L->RegionUID);
  return W;
}

std::string GroupName(const TGroup* G) { return G ? G->GetName() : std::string(); }

// A fleet that cannot put to sea: fixed, or made only of ships under construction and
// support units.
bool FleetCannotSail(TGroup& G) {
  // One unit that is neither a ship under construction nor a support unit is enough for a no. A
  // group without units passes the loop and counts as unable to sail.
  if (G.IsFixedOrStatic(false, 0)) return true;
  for (const auto& U : G)
    if (!((U->GetKind() == 2 && U->IsUnderConstruction()) || U->IsSupportOnly())) return false;
  return true;
}

}  // namespace

// ---- groups of the view ------------------------------------------------------------------------

void TRegion::AttachGroup(TGroup* Group, bool Report) {
  if (!Group) return;
  if (std::find(RegionGroups.begin(), RegionGroups.end(), Group) != RegionGroups.end()) {
    if (Report)
      Log({"TRegion.AttachGroup", "Group reference already found in region (UID/Name)", UID,
           GetName(), "Group (UID/Name)", Group->UID, Group->GetName()},
          sevCritical, true, false, 0);
    return;
  }
  RegionGroups.push_back(Group);
  UpdateCommon(Group->StartSubSpace, 4);
}

// Rebuilds the common of the group's StartSubSpace, so it has to run while that still names the
// region being left. The list holds plain pointers: erasing one does not free the group.
void TRegion::DetachGroup(TGroup* Group, bool Report) {
  if (!Group) return;
  auto It = std::find(RegionGroups.begin(), RegionGroups.end(), Group);
  if (It == RegionGroups.end()) {
    if (Report)
      Log({"TRegion.DetachGroup", "Group reference not found in region (UID/Name)", UID,
           GetName(), "Group (UID/Name)", Group->UID, Group->GetName()},
          sevCritical, true, false, 0);
    return;
  }
  RegionGroups.erase(It);
  UpdateCommon(Group->StartSubSpace, 4);
}

TGroup* TRegion::GetGroupByUID(int32_t FactionUID, int32_t GroupUID) const {
  return FindFactionGroup(RegionGroups, FactionUID, GroupUID, "TRegion.GetGroupByUID", UID);
}

TGroup* TRegion::GetGroupOfKind(int32_t Kind) const {
  for (TGroup* G : RegionGroups)
    if (G->GetKind() == Kind) return G;
  return nullptr;
}

int32_t TRegion::CountGroupsOfKind(int32_t Kind, bool ExcludeInside) const {
  int32_t N = 0;
  for (TGroup* G : RegionGroups)
    if (G->GetKind() == Kind && !(ExcludeInside && G->InCS == 1)) ++N;
  return N;
}

bool TRegion::HasDockedFleet() const {
  for (TGroup* G : RegionGroups)
    if (G->IsNavalInHarbor()) return true;
  return false;
}

// The group must be moving, with the region as the next step of its path and a link state of 5;
// its final destination is not looked at.
bool TRegion::HasLandGroupCarriedTo(int32_t RegionUID) const {
  for (TGroup* G : RegionGroups)
    if (G->GetKind() == 0 && G->IsMoving() && G->GetNextSubSpaceUID() == RegionUID &&
        G->GetLinkState() == 5)
      return true;
  return false;
}

bool TRegion::HasLandGroupInside() const {
  if (RegionStructures->Count() == 0) return false;
  for (TGroup* G : RegionGroups)
    if (G->GetKind() == 0 && G->InCS == 1) return true;
  return false;
}

bool TRegion::HasLandGroupInAttack() const {
  for (TGroup* G : RegionGroups)
    if (G->GetKind() == 0 && G->InCS != 1 && G->Posture == 0) return true;
  return false;
}

bool TRegion::HasLandGroupInDefence() const {
  for (TGroup* G : RegionGroups)
    if (G->GetKind() == 0 && G->InCS != 1 && G->Posture == 1) return true;
  return false;
}

// With Clear off the units are added behind what the list already holds, so several views can be
// gathered into one list.
void TRegion::GetUnitList(TIntList* List, bool Clear) const {
  if (!List) {
    Log({"TRegion.GetUnitList", "Uninitialized list"}, sevCritical, true, false, 0);
    return;
  }
  if (Clear) List->Clear();
  for (TGroup* G : RegionGroups)
    for (const auto& U : *G) List->AddInt(U->UID);
}

// Bit 255 stands for all subtypes: with it set even a unit whose subtype lies outside 0 to 255
// counts, and without it such a unit is passed over. Units made of leaders only are left out in
// either case.
int32_t TRegion::GetNumOfUnitsOfTypes(const std::bitset<256>& SubTypes) const {
  int32_t N = 0;
  for (TGroup* G : RegionGroups)
    for (const auto& U : *G) {
      if (U->IsLeaderOnly()) continue;
      const int32_t S = U->GetSubTypeCached();
      if (SubTypes.test(255) || (S >= 0 && S < 256 && SubTypes.test(static_cast<size_t>(S)))) ++N;
    }
  return N;
}

// Counts elements rather than units and does not leave leaders out, so its figure can differ from
// GetNumOfUnitsOfTypes for the same set. An element without a model has subtype -1 and counts only
// through bit 255.
int32_t TRegion::GetNumOfSubUnitsOfTypes(const std::bitset<256>& SubTypes) const {
  int32_t N = 0;
  for (TGroup* G : RegionGroups)
    for (const auto& U : *G)
      for (const auto& E : *U) {
        const TModel* M = E->GetModel();
        const int32_t S = M ? M->SubType : -1;
        if (SubTypes.test(255) || (S >= 0 && S < 256 && SubTypes.test(static_cast<size_t>(S))))
          ++N;
      }
  return N;
}

// With WithCombined one unit can add more than 1: once for its own type and once for each combined
// entry of the same definition.
int32_t TRegion::CountUnitsOfDef(int32_t UnitDef, bool WithCombined) const {
  int32_t N = 0;
  std::string Name, Elements, Titled;
  for (TGroup* G : RegionGroups)
    for (const auto& U : *G) {
      if (U->UnitType == UnitDef) ++N;
      if (!WithCombined) continue;
      for (int32_t I = 0; I < U->GetCombinedCount(); ++I)
        if (U->GetCombinedEntry(I, Name, Elements, Titled) == UnitDef) ++N;
    }
  return N;
}

// Counts units, not leaders: the break leaves a unit at its first match, so one with two fitting
// leaders adds 1. Kind 2 asks for naval leaders, any other kind for land leaders.
int32_t TRegion::CountLeaders(int32_t Rank, int32_t Kind, bool AtLeast) const {
  int32_t N = 0;
  for (TGroup* G : RegionGroups)
    for (const auto& U : *G)
      for (const auto& E : *U) {
        if (!E->IsLeader() || (Kind == 2 ? !E->IsNavalLeader() : !E->IsLandLeader())) continue;
        const int32_t R = E->GetLeaderRank();
        if (AtLeast ? R >= Rank : R == Rank) {
          ++N;
          break;
        }
      }
  return N;
}

int32_t TRegion::GetPowerOfKind(int32_t Kind) const {
  int32_t N = 0;
  for (TGroup* G : RegionGroups)
    if (G->GetKind() == Kind) N += G->GetPower();
  return N;
}

int32_t TRegion::GetWeightOfKind(int32_t Kind) const {
  int32_t N = 0;
  for (TGroup* G : RegionGroups)
    if (G->GetKind() == Kind && !G->IsFixedOrStatic(true, 20)) N += G->GetTotalWeight();
  return N;
}

// The first fleet that is not fixed is taken whatever its free capacity, even 0, so null means
// that there is no such fleet. A later one replaces it only with more room, and between equals the
// earlier stays.
TGroup* TRegion::GetBestFleet() const {
  TGroup* Best = nullptr;
  int32_t BestFree = 0;
  for (TGroup* G : RegionGroups) {
    if (G->GetKind() != 2 || G->IsFixedOrStatic(true, 0)) continue;
    const int32_t Free = G->GetFreeTransportCapacity();
    if (!Best || Free > BestFree) {
      Best = G;
      BestFree = Free;
    }
  }
  return Best;
}

// Only the leader that each group puts forward is compared, so another leader deeper in a stack is
// not seen here.
TSubUnit* TRegion::GetBestLeaderByAbi(int32_t Kind) {
  TSubUnit* Best = nullptr;
  for (TGroup* G : RegionGroups) {
    TSubUnit* L = G->GetLeader();
    if (!L || !L->CanLeadKind(Kind)) continue;
    if (!Best || L->LeaderIsPrevalent(Best, Kind, false)) Best = L;
  }
  return Best;
}

TAbiSubU* TRegion::GetBestLeaderAbility(int32_t Kind, int32_t Scope) {
  TSubUnit* L = GetBestLeaderByAbi(Kind);
  return L ? L->GetBestAbility(Scope, 3) : nullptr;
}

// Bits 1, 2, 4 and 8 shut groups out by posture or place; 4 and 8 together leave none. Bit 1024
// also drops groups made up of leader units. The weight comes from 2048, 1024 or 4096, the first
// of them that is set: under 1024 alone, 6 units with 2 leader units weigh 4. Without these three
// each group weighs 1.
TGroup* TRegion::GetRandomGroup(int32_t Filter) const {
  if (RegionGroups.empty()) return nullptr;
  TRandomBag Bag;
  for (TGroup* G : RegionGroups) {
    if ((Filter & 1) && G->Posture == 2) continue;
    if ((Filter & 2) && G->Posture != 0) continue;
    if ((Filter & 4) && G->InCS == 1) continue;
    if ((Filter & 8) && G->InCS != 1) continue;
    const int32_t Leaders = G->CountLeaderUnits(-1, false);
    if ((Filter & 1024) && Leaders >= G->Count()) continue;
    int32_t Weight;
    if (Filter & 2048)
      Weight = G->CountCombatUnits(false);
    else if (Filter & 1024)
      Weight = G->Count() - Leaders;
    else if (Filter & 4096)
      Weight = G->CountSupplyUnits();
    else
      Weight = 1;
    Bag.Add(G->UID, Weight, false);
  }
  if (Bag.Count() == 0) return nullptr;
  // The bag holds group UIDs, not positions, so the drawn one is looked up again in the faction; a
  // view without a faction gives null.
  const int32_t Drawn = Bag.Draw(false, false);
  TFaction* F = GetFaction();
  return F ? F->GetGroupByUID(Drawn, true) : nullptr;
}

TUnit* TRegion::GetRandomUnit(int32_t SubType, bool SkipLoneLeaders) const {
  std::vector<TUnit*> Units;
  TRandomBag Bag;
  for (TGroup* G : RegionGroups)
    for (const auto& U : *G) {
      if (SkipLoneLeaders && U->IsLeaderOnly()) continue;
      if (SubType != -1 && U->GetSubTypeCached() != SubType) continue;
      // The bag holds positions in Units, so the size is read before the unit is pushed: the first
      // unit gets 0, and the draw can index the list directly.
      Bag.Add(static_cast<int32_t>(Units.size()), 1, false);
      Units.push_back(U.get());
    }
  if (Bag.Count() == 0) return nullptr;
  return Units[static_cast<size_t>(Bag.Draw(false, false))];
}

// All groups are turned out first and the fleets are checked once after that. True tells only that
// some group stood inside, not what became of it, since CheckEjectFleets may have destroyed a
// fleet or handed it to an enemy.
bool TRegion::ExpelGroupsFromStructures() {
  bool Any = false;
  for (TGroup* G : RegionGroups) {
    if (G->InCS != 1) continue;
    Any = true;
    G->SetInCS(0);
    G->SetEntrenchment(0);
    G->SetSpecOrder(5, false, true);
  }
  CheckEjectFleets();
  return Any;
}

// ---- placing groups ----------------------------------------------------------------------------

bool TRegion::SetGroupHome(TGroup* Group) {
  if (!Group) return false;
  try {
    const int32_t MainMap = GameWorld ? GameWorld->MainMapUID : 0;
    if (Group->StartGameSpace != MainMap) {
      Log({"TRegion.SetGroupHome", "Group (UID, Name):", Group->UID, Group->GetName(), UID,
           GetName(), "Can only handle main map as of now, GameSpace UID:",
           Group->StartGameSpace},
          sevCritical, true, false, 0);
      return false;
    }
    TFaction* F = Group->GetFaction();
    if (!F) {
      Log({"TRegion.SetGroupHome", "Group (UID, Name):", Group->UID, Group->GetName(), UID,
           GetName(), "can't find parent faction", Group->FactionUID},
          sevCritical, true, false, 0);
      return false;
    }
    // The stored region is checked against the definitions before the fetch, so an index outside
    // the list ends in the report below.
    const bool Known = !RegionDefs || (Group->StartSubSpace >= 0 &&
                                       Group->StartSubSpace < RegionDefs->Count());
    TRegion* Old = Known ? F->Regions.Fetch(Group->StartSubSpace, false) : nullptr;
    if (!Old) {
      Log({"TRegion.SetGroupHome", "Group (UID, Name):", Group->UID, Group->GetName(), UID,
           GetName(), "can't find current region"},
          sevCritical, true, false, 0);
      return false;
    }
    // Editing stays raised while region and position are changed and is dropped before the group
    // is attached. The exception handler drops it too, so it does not stay set after a failure.
    Group->Editing = 1;
    // DetachGroup reads StartSubSpace to choose the common to rebuild, so it must come before the
    // new region is set, and the attach after it. The other order would rebuild the same region
    // twice and leave the old one with a stale record.
    Old->DetachGroup(Group, true);
    Group->PrevSubSpace = Group->StartSubSpace;
    Group->SetStartGameSpace(MainMap);
    Group->SetStartSubSpace(UID);
    // At its destination the group takes the end position already chosen; elsewhere the world
    // supplies a new one.
    if (UID == Group->EndSubSpace) {
      Group->StartPosX = Group->EndPosX;
      Group->StartPosY = Group->EndPosY;
    } else if (GameWorld) {
      GameWorld->GetCoo(F->UID, UID, Group->StartPosX, Group->StartPosY, Group->GetKind());
    }
    Group->Editing = 0;
    AttachGroup(Group, true);
    Group->TrimPathToCurrent();
    Group->Update(updMove);
    Group->InterceptFactionUID = Group->InterceptUnitUID = -1;
    return true;
  } catch (const std::exception& E) {
    Group->Editing = 0;
    Log({"TRegion.SetGroupHome", "Exception caught:", E.what()}, sevError, true, false, 0);
    return false;
  }
}

// Makes this region the destination first, so that SetGroupHome finds the two equal and copies the
// end position prepared here instead of asking for another. The place inside a structure and the
// entrenchment are cleared even when the move fails.
bool TRegion::PlaceGroup(TGroup* Group) {
  if (!Group) return false;
  Group->Editing = 1;
  Group->SetEndSubSpace(UID);
  Group->Editing = 0;
  if (GameWorld) {
    GameWorld->GetCoo(Group->FactionUID, UID, Group->StartPosX, Group->StartPosY,
                      Group->GetKind());
    Group->EndPosX = Group->StartPosX;
    Group->EndPosY = Group->StartPosY;
  }
  const bool Placed = SetGroupHome(Group);
  Group->SetInCS(0);
  Group->SetEntrenchment(0);
  return Placed;
}

// ---- structures of the view --------------------------------------------------------------------

bool TRegion::AddStruc(std::unique_ptr<TStructure>& Struc) {
  return RegionStructures->AddStruc(Struc, true);
}

// Extract hands over ownership, and the reset destroys the structure before the common is rebuilt,
// so the rebuild no longer finds it. The caller's pointer must not be used afterwards.
void TRegion::RemoveStruc(TStructure* Struc) {
  if (!Struc) return;
  std::unique_ptr<TStructure> Gone = RegionStructures->Extract(Struc);
  Gone.reset();
  UpdateCommon(UID, 16);
}

TStructure* TRegion::GetHarbor() const { return RegionStructures->GetHarbor(); }
TStructure* TRegion::GetCity() const { return RegionStructures->GetCity(); }
TStructure* TRegion::GetDepot() const { return RegionStructures->GetDepot(); }
TStructure* TRegion::GetFort() const { return RegionStructures->GetFort(); }
TStructure* TRegion::GetCityScapeStruc() const { return RegionStructures->GetCityScapeStruc(); }

TStructure* TRegion::GetStrucByUID(int32_t AUID) const {
  for (TStructure* S : *RegionStructures)
    if (S->UID == AUID) return S;
  return nullptr;
}

TStructure* TRegion::GetStrucOfKind(int32_t Kind) const {
  for (TStructure* S : *RegionStructures)
    if (S->GetKind() == Kind) return S;
  return nullptr;
}

std::string TRegion::GetDisplayName(bool CityFirst) {
  const TStructure* S = CityFirst ? RegionStructures->GetCity() : RegionStructures->GetMainStruc();
  return S ? S->Name : GetName();
}

int32_t TRegion::GetBuildWeight(int32_t Kind) const {
  int32_t N = 0;
  for (TStructure* S : *RegionStructures) N += S->GetBuildWeight(Kind);
  return N;
}

int32_t TRegion::CountStrucsOfResource(int32_t Value) const {
  int32_t N = 0;
  for (TStructure* S : *RegionStructures)
    if (const TStrucDef* D = S->GetStrucDef())
      if (D->ResourceNeed == Value) ++N;
  return N;
}

int32_t TRegion::CountStrucsOfSubKind(int32_t SubKind) const {
  int32_t N = 0;
  for (TStructure* S : *RegionStructures)
    if (const TStrucDef* D = S->GetStrucDef())
      if (D->SubKind == SubKind) ++N;
  return N;
}

// A structure helps only from its definition's minimum level on, and 99 shuts it out at every
// level. Where a city-scape structure stands the region must also be connected; without one that
// test does not apply.
bool TRegion::HasRecoveryStruc(int32_t RecoveryKind) const {
  if (RegionStructures->Count() == 0) return false;
  if (GetCityScapeStruc() && !IsConnected()) return false;
  for (TStructure* S : *RegionStructures)
    if (const TStrucDef* D = S->GetStrucDef())
      if (D->RecovKind == RecoveryKind && D->RplMinLevel != 99 && S->Level >= D->RplMinLevel)
        return true;
  return false;
}

bool TRegion::HasFillAmmoStruc() const {
  for (TStructure* S : *RegionStructures)
    if (const TStrucDef* D = S->GetStrucDef())
      if (D->FillAmmo) return true;
  return false;
}

// ---- other values ------------------------------------------------------------------------------

int32_t TRegion::GetLoyalty() const { return rulSimpleLoyalty ? GetSimpleLoyalty() : Loyalty; }

// A region without a definition or terrain reads as impassable rather than as free to cross.
int32_t TRegion::GetDayCost(int32_t Weather, int32_t MoveType) const {
  const TRegionDef* D = GetRegionDef();
  const TTerrainDef* T = D ? D->GetTerrainDef() : nullptr;
  return T ? T->GetDayCost(Weather, MoveType) : ImpassableCost;
}

// The region keeps one figure for both sides: 70 means 70 for side 0, 30 for side 1 and 0 for any
// other side. A -1 is passed on before the turn, since 100 less -1 would give 101.
int32_t TRegion::GetSimpleLoyalty() const {
  if (!rulSimpleLoyalty) {
    Log({"TRegion.GetSimpleLoyalty", "Simple loyalty should only be called if the rule is active"},
        sevError, true, false, 0);
    return 0;
  }
  TRegionCmn* C = GetRegionCmn();
  if (!C) return -1;
  const int32_t L = C->GetLoyalty();
  if (L == -1) return -1;
  const TFaction* F = GetFaction();
  const int32_t Side = F ? F->GetSide() : 0;
  return Side == 0 ? L : (Side == 1 ? 100 - L : 0);
}

// Gives the best single figure, not a sum. On land, holding the region is worth 2 by itself; at
// sea only groups count. Friends are asked without their own friends, which ends the recursion
// after one step: a friend's friend lends nothing.
int32_t TRegion::GetDetectValue(int32_t Kind, bool WithFriends) const {
  int32_t R = 0;
  if (Kind == 0) {
    if (Control >= DetectControl ||
        (GameWorld && GameWorld->LoyaltyRule && GetLoyaltyValue() >= DetectControl))
      R = DetectBase;
    for (TGroup* G : RegionGroups) R = std::max(R, GroupDetect(G, true));
  } else if (Kind == 2) {
    for (TGroup* G : RegionGroups) R = std::max(R, GroupDetect(G, false));
  } else {
    Log({"TRegion.GetDetectValue", "The fonction only handle Land and Sea groups."}, sevError,
        true, false, 0);
    return 0;
  }
  if (WithFriends)
    if (const TFaction* Self = GetFaction())
      for (TFaction* Friend : Self->FriendlyTowardsMe)
        if (const TRegion* V = Friend->Regions.Fetch(UID, false))
          R = std::max(R, V->GetDetectValue(Kind, false));
  return R;
}

// Fogged means a detection of exactly 0 once adjacent regions are taken in; without region commons
// the answer is yes.
bool TRegion::IsFogged(int32_t Kind) const {
  const TRegionCmns* C = Commons();
  return !C || C->GetDetectValueWithAdj(UID, GetFaction(), Kind) == 0;
}

// Each total loses the weather's percentage of itself, rounded to the nearest whole, halves to
// even by default: at 10 percent, 25 loses 2 and keeps 23, while 4 loses 0 and decays no further.
// Any other weather value changes nothing.
void TRegion::DecayEntrenchment() {
  const int32_t Weather = WorldServices ? WorldServices->GetWeather(UID) : 0;
  int32_t P;
  switch (Weather) {
    case 0: P = trePctDecayClear; break;
    case 1: P = trePctDecayMud; break;
    case 2: P = trePctDecaySnow; break;
    case 3: P = trePctDecayFrozen; break;
    case 4: P = trePctDecayBlizzard; break;
    default: return;
  }
  auto R = [](double X) { return static_cast<int32_t>(std::nearbyint(X)); };
  SetEntrenchPtsStruct(EntrenchPtsStruct - R(P * static_cast<double>(EntrenchPtsStruct) / 100.0));
  SetEntrenchPts(EntrenchPts - R(P * static_cast<double>(EntrenchPts) / 100.0));
}

bool TRegion::IsBesieged(bool WithLoyalty, int32_t LoyaltyBelow) const {
  return regionscan::IsBesieged(*this, WithLoyalty, LoyaltyBelow, nullptr);
}

// An own stack outside the structure, in its element, not in posture 2 and with combat units ends
// the question with a no. Failing that, one enemy stack of the same sort lays the siege, whether
// inside a structure or not. Only when neither is found does loyalty count.
bool regionscan::IsBesieged(const TRegion& View, bool WithLoyalty, int32_t LoyaltyBelow, TEnemyMemo* Enemies) {
  const int32_t UID = View.UID;
  const std::vector<TGroup*>& RegionGroups = View.RegionGroups;
  TRegionCmn* C = View.GetRegionCmn();
  // A region with no stacks at all is not besieged, not even through loyalty.
  if (!C || C->Groups.empty()) return false;
  const TFaction* Self = View.GetFaction();
  // Without the loyalty test only a stack of another faction can lay the siege: where every
  // stack of the region is the faction's own (most regions, and all of a faction's rear),
  // the answer is no without weighing them. Only while weighing them would leave nothing
  // behind: a stack's kind not yet known is worked out when first asked (and its units'
  // subtypes forgotten then), which the weighing below does for the stacks it reaches.
  if (!WithLoyalty && std::none_of(RegionGroups.begin(), RegionGroups.end(),
                                   [](const TGroup* G) { return G->InCS != 1 && G->KindCache == -1; })) {
    if (!Self) return false;
    const int32_t SelfUID = Self->UID;
    if (std::none_of(C->Groups.begin(), C->Groups.end(), [SelfUID](const TGroup* G) { return G->FactionUID != SelfUID; }))
      return false;
  }
  // A field army of the faction keeps the siege off, whatever enemies stand here.
  for (TGroup* G : RegionGroups)
    if (G->InCS != 1 && InItsElement(G, UID) && G->Posture != 2 && G->CountCombatUnits(false) > 0)
      return false;
  const TFactions* List = C->Cmns ? C->Cmns->FactionList() : nullptr;
  // A memo that cannot serve this faction and list is set aside and each enemy is looked up
  // directly, so the memo changes the cost and not the answer.
  if (Enemies && !(Self && List && Enemies->Serves(Self, List))) Enemies = nullptr;
  for (TGroup* G : C->Groups) {
    if (!Self || G->FactionUID == Self->UID) continue;
    if (Enemies) {
      if (!Enemies->IsEnemy(G->FactionUID)) continue;
    } else {
      if (!List || !List->GetFactionByUID(G->FactionUID, false)) continue;
      if (!Self->IsEnemyUID(G->FactionUID)) continue;
    }
    if (G->Posture != 2 && InItsElement(G, UID) && G->CountCombatUnits(false) > 0) return true;
  }
  // Low loyalty can lay the siege with no enemy stack. The bound is exclusive: with 51, a loyalty
  // of 50 can do it and 51 cannot. A friendly count above 0 prevents it.
  if (!WithLoyalty || !GameWorld || !GameWorld->LoyaltyRule || View.GetLoyaltyValue() >= LoyaltyBelow)
    return false;
  // Friendly land units: its own and its allies' that are not passive (filter 49).
  const TRegionCmns* Cmns = Commons();
  return !Self || !Cmns || Cmns->GetFriendlyGroupsNb(0, Self->UID, UID, 49, false) == 0;
}

// Lists each faction with a stack able to besiege the region, once, without asking whose enemy it
// is; IsBesiegedAmong settles that for each view, so one list serves all views of the region. The
// counting comes last and is skipped for factions already listed. When Known comes back false the
// list is empty and must not be used.
void regionscan::ListBesiegers(const TRegionCmn& Cmn, int32_t RegionUID, std::vector<int32_t>& Besiegers,
                               bool& Known) {
  Besiegers.clear();
  Known = std::none_of(Cmn.Groups.begin(), Cmn.Groups.end(), [](const TGroup* G) { return G->KindCache == -1; });
  if (!Known) return;
  for (TGroup* G : Cmn.Groups)
    if (G->Posture != 2 && std::find(Besiegers.begin(), Besiegers.end(), G->FactionUID) == Besiegers.end() &&
        InItsElement(G, RegionUID) && G->CountCombatUnits(false) > 0)
      Besiegers.push_back(G->FactionUID);
}

// Answers from the list made by ListBesiegers for the same region. When Known is false the
// returned false is no answer, and the full IsBesieged has to be asked. The list must be made anew
// after stacks have moved or changed posture.
bool regionscan::IsBesiegedAmong(const TRegion& View, const std::vector<int32_t>& Besiegers, bool& Known) {
  // IsBesieged(false)'s walks, the region's stacks read from the list: an enemy among them lays
  // the siege unless a field army of the faction keeps it off.
  Known = true;
  TRegionCmn* C = View.GetRegionCmn();
  if (!C || C->Groups.empty()) return false;
  const TFaction* Self = View.GetFaction();
  if (!Self) return false;
  const TFactions* List = C->Cmns ? C->Cmns->FactionList() : nullptr;
  // The shortcut holds only for a faction that belongs to this list and for stacks whose kinds are
  // known, since working out a kind would leave a change behind.
  Known = Self->Owner == List && std::none_of(View.RegionGroups.begin(), View.RegionGroups.end(),
                                              [](const TGroup* G) { return G->KindCache == -1; });
  if (!Known) return false;
  // The enemy test comes before the walk over the view's own stacks, which is needed only when
  // someone could lay a siege.
  const bool Enemy = std::any_of(Besiegers.begin(), Besiegers.end(), [&](int32_t FactionUID) {
    return FactionUID != Self->UID && List && List->GetFactionByUID(FactionUID, false) &&
           Self->IsEnemyUID(FactionUID);
  });
  if (!Enemy) return false;
  for (TGroup* G : View.RegionGroups)
    if (G->InCS != 1 && InItsElement(G, View.UID) && G->Posture != 2 && G->CountCombatUnits(false) > 0)
      return false;
  return true;
}

// Binds the memo to one faction and one list and forgets the old answers when either changes. A
// change of relations is not noticed, so a memo should not outlive one. It has to return true
// before IsEnemy is called, which uses both pointers untested.
bool regionscan::TEnemyMemo::Serves(const TFaction* ASelf, const TFactions* AList) {
  if (!ASelf || !AList || ASelf->Owner != AList) return false;
  if (ASelf != Self || AList != List) {
    Self = ASelf;
    List = AList;
    Known.clear();
  }
  return true;
}

// A faction missing from the list is remembered as no enemy, so it is looked up only once.
bool regionscan::TEnemyMemo::IsEnemy(int32_t FactionUID) {
  // The stacks of a region belong to few factions: their answers are looked for in turn.
  for (const auto& [UID, Enemy] : Known)
    if (UID == FactionUID) return Enemy;
  const bool Enemy = List->GetFactionByUID(FactionUID, false) && Self->IsEnemyUID(FactionUID);
  Known.emplace_back(FactionUID, Enemy);
  return Enemy;
}

// Stores the siege without the loyalty test, and only for a region with structures. Supply,
// connection and production read this flag, so it must be renewed before they are worked out.
void TRegion::UpdateBesieged() { Besieged = RegionStructures->Count() > 0 && IsBesieged(false); }

// Deals with fleets in a region with structures where the faction has no harbour to dock in.
// Without water alongside they are destroyed. Otherwise each is captured, destroyed or ordered
// out, in that order of testing. The result is true when a fleet was dealt with beside water,
// whatever its fate, and false in the landlocked case.
bool TRegion::CheckEjectFleets() {
  // The region's structures before the view's faction and stacks: most regions have none, and a
  // view's stacks lie all over memory. (The common is looked up first, as it always was: a view
  // of no region is reported.)
  TRegionCmn* C = GetRegionCmn();
  if (!C || C->Structures->Count() == 0) return false;
  TFaction* F = GetFaction();
  TRegionCmns* Cmns = Commons();
  if (!F || !Cmns || !HasFleet()) return false;
  // A harbour the faction may dock in: its own or an ally's.
  if (Cmns->GetDockableHarbor(F->UID, UID)) return false;
  const TIntList W = AdjacentWater(UID);
  auto Destroy = [&](TGroup* G) {
    if (FullDebug)
      Log({"TRegion.CheckEjectFleets", "Faction", F->Name,
           "Fleet in landlocked region, check region adjacencies in:", UID, GetName(),
           GroupName(G), "destroyed"},
          sevWarning, true, false, 0);
    F->Events.MakeFleetDestroyedEvent(GroupName(G), UID);
    F->KillGroup(G, false);
  };
  if (W.Count() == 0) {
    // The walk runs backwards and tests the index again because KillGroup can shorten RegionGroups
    // under it, perhaps by more than one. With 5 groups and 2 left after the first step, indexes 3
    // and 2 are passed over.
    for (int32_t I = static_cast<int32_t>(RegionGroups.size()) - 1; I >= 0; --I) {
      if (I >= static_cast<int32_t>(RegionGroups.size())) continue;
      TGroup* G = RegionGroups[static_cast<size_t>(I)];
      // Groups without units are removed here too, whatever their kind, and without the event that
      // reports a destroyed fleet.
      if (G->Count() == 0)
        F->KillGroup(G, true);
      else if (G->GetKind() == 2)
        Destroy(G);
    }
    return false;
  }
  bool Result = false;
  for (int32_t I = static_cast<int32_t>(RegionGroups.size()) - 1; I >= 0; --I) {
    if (I >= static_cast<int32_t>(RegionGroups.size())) continue;
    TGroup* G = RegionGroups[static_cast<size_t>(I)];
    if (G->GetKind() != 2) continue;
    Result = true;
    // An enemy owner of the region with a stack here captures a fleet that cannot sail.
    TFaction* Enemy = Cmns->GetOwner(G->StartSubSpace);
    TRegion* EnemyView = Enemy && F->IsEnemyUID(Enemy->UID) ? Enemy->Regions.Fetch(UID, false) : nullptr;
    // The captor is the first group of the owner's view; an enemy owner with no group here
    // captures nothing, and the fleet goes on to the tests below.
    TGroup* Captor = EnemyView && !EnemyView->RegionGroups.empty() ? EnemyView->RegionGroups.front() : nullptr;
    if (Captor && FleetCannotSail(*G)) {
      Enemy->Events.MakeFleetCapturedEvent(F->UID, UID);
      TGroup* Fleet = G;
      // The captured units join the captor's group first, and the split is asked for afterwards so
      // that ships do not stay in a land group.
      Captor->AddGroup(Fleet, true, true);
      Captor->SplitNavFromLand(1);
      continue;
    }
    int32_t Target = -1;
    // The first water region the fleet can enter is taken, in the order of the list, with no
    // weighing of distance or danger. If none will have it, the fleet is destroyed.
    for (int32_t J = 0; J < W.Count() && Target == -1; ++J)
      if (G->CanEnterRegion(W.GetInt(J), false)) Target = W.GetInt(J);
    if (Target == -1) {
      Destroy(G);
      continue;
    }
    // The fleet is not moved at once: it gets a destination, an end position and a path of two
    // regions, this one and the target. Its StartSubSpace stays, so it remains in RegionGroups. If
    // the faction has no view of the target, no order is given.
    if (F->Regions.Fetch(Target, false)) {
      G->Editing = 1;
      G->SetEndSubSpace(Target);
      G->Editing = 0;
      if (GameWorld) GameWorld->GetCoo(F->UID, Target, G->EndPosX, G->EndPosY, 2);
      G->Path.Clear();
      G->Path.AddInt(UID);
      G->Path.AddInt(Target);
    }
  }
  return Result;
}
