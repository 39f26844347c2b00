// The region stocks of supply, ammunition and power (wants, sending, spoilage) and the
// queries on a region's structures: which one of a kind stands there, who owns the region's
// exclusive structures, whether a harbour can be used, and how far a siege has got.
#include <cmath>

#include "core/UGlobProcCalendar.h"
#include "core/UProfiler.h"
#include "core/URounding.h"
#include "core/USettings.h"
#include "core/ZuProcUtils.h"
#include "database/UMap.h"
#include "database/UStrucDef.h"
#include "database/UTerrainDef.h"
#include "factions/UFaction.h"
#include "database/UModel.h"
#include "forces/UGroup.h"
#include "forces/USubUnit.h"
#include "forces/UUnit.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "regions/UStructures.h"
#include "regions/UWorld.h"

// ---- stocks, structures and sieges ----

namespace {

// A stock counts as in excess for sending above this percentage of its want...
constexpr int32_t SendExcessPerc = 600;
// ... and spoils above this many times its want, losing these percentages of the excess.
constexpr int32_t SpoilWantTimes = 12;
constexpr int32_t SpoilSupplyPerc = 25;
constexpr int32_t SpoilAmmoPerc = 10;
constexpr int32_t SpoilPowerPerc = 10;
// A capture without resistance leaves this share of each stock.
constexpr int32_t UnresistedCaptureShare = 10;

// Gives null for a missing common, a missing list and an empty list alike, so callers test one
// pointer and then walk at least one structure.
const TStructures* StrucsOf(const TRegionCmn* C) {
  return C && C->Structures && C->Structures->Count() > 0 ? C->Structures.get() : nullptr;
}

// Reads an absent structure as level 0, so the level getters need no null test of their own.
int32_t LevelOf(const TStructure* S) { return S ? S->Level : 0; }

// Only terrain of kind 0 is land. A missing common, region definition or terrain definition
// answers true, which makes the harbour queries below refuse the region.
bool IsWaterRegion(const TRegionCmn* C) {
  const TRegionDef* D = C ? C->GetRegionDef() : nullptr;
  const TTerrainDef* T = D ? D->GetTerrainDef() : nullptr;
  return !(T && T->Kind == 0);
}

}  // namespace

int32_t TRegionCmns::GetTotalStock(int32_t RegionUID) const {
  const TRegionCmn* C = Fetch(RegionUID);
  return C ? C->SupplyStock + C->AmmoStock + C->PowerStock : 0;
}

bool TRegionCmns::HasStocks(int32_t RegionUID) const { return GetTotalStock(RegionUID) > 0; }

// Sums want times level over the active structures that have a definition. Kind 0 is supply, 1
// ammunition and any other value power. Wants of 3 at level 2 and 5 at level 1 give 3 * 2 + 5 * 1
// = 11.
int32_t TRegionCmns::GetStocksWant(int32_t RegionUID, int32_t Kind) const {
  const TStructures* L = StrucsOf(Fetch(RegionUID));
  if (!L) return 0;
  int32_t Sum = 0;
  for (TStructure* S : *L) {
    const TStrucDef* D = S->GetStrucDef();
    if (!D || !S->IsActive()) continue;
    const int32_t Want = Kind == 0 ? D->SupplyWant : Kind == 1 ? D->AmmoWant : D->PowerWant;
    Sum += Want * S->Level;
  }
  return Sum;
}

// One structure at its definition's MinLevelSend is enough, active or not and whatever the stocks
// hold. Only without one do the stocks themselves decide.
bool TRegionCmns::CanSendStocks(int32_t RegionUID) const {
  const TRegionCmn* C = Fetch(RegionUID);
  const TStructures* L = StrucsOf(C);
  if (!L) return false;
  for (const TStructure* S : *L) {
    const TStrucDef* D = S->GetStrucDef();
    if (D && S->Level >= D->MinLevelSend) return true;
  }
  // C is not null here, since L was read from it. With a want of 10 the limit is 600 * 10 / 100 =
  // 60: a stock of 60 is not enough, 61 is. A want of 0 makes the limit 0, so any positive stock
  // can be sent.
  return C->SupplyStock > SendExcessPerc * GetStocksWant(RegionUID, 0) / 100 ||
         C->AmmoStock > SendExcessPerc * GetStocksWant(RegionUID, 1) / 100 ||
         C->PowerStock > SendExcessPerc * GetStocksWant(RegionUID, 2) / 100;
}

// Needs an active structure at MinLevelWant and a supply stock not above the limit CanSendStocks
// uses. A structure at its sending level can let the same region both want and send.
bool TRegionCmns::WantsSupply(int32_t RegionUID) const {
  const TRegionCmn* C = Fetch(RegionUID);
  const TStructures* L = StrucsOf(C);
  if (!L) return false;
  bool Wanting = false;
  for (TStructure* S : *L) {
    const TStrucDef* D = S->GetStrucDef();
    if (D && S->IsActive() && S->Level >= D->MinLevelWant) Wanting = true;
  }
  return Wanting && C->SupplyStock <= SendExcessPerc * GetStocksWant(RegionUID, 0) / 100;
}

// Regions where GetStrucOwner finds nobody keep their stocks whole. The change is made in the
// common's stocks and not told by the answer, which is 0 on every path.
int32_t TRegionCmns::SpoilExcessStocks(int32_t RegionUID) {
  TRegionCmn* C = Fetch(RegionUID);
  if (!C || !GetStrucOwner(RegionUID)) return 0;
  auto Spoil = [](int32_t Stock, int32_t Want, int32_t Perc) {
    // With a want of 10 and a stock of 200 the excess is 200 - 120 = 80; at 25 percent 20 is lost
    // and 180 stays. With no want the whole stock is excess. An excess of 1 loses 0.25, rounded to
    // 0, so small excesses may stay.
    const int32_t Excess = Stock - SpoilWantTimes * Want;
    return Excess > 0 ? Stock - RoundHalfEven(Excess * Perc / 100.0) : Stock;
  };
  C->SetSupplyStock(Spoil(C->SupplyStock, GetStocksWant(RegionUID, 0), SpoilSupplyPerc));
  C->SetAmmoStock(Spoil(C->AmmoStock, GetStocksWant(RegionUID, 1), SpoilAmmoPerc));
  C->SetPowerStock(Spoil(C->PowerStock, GetStocksWant(RegionUID, 2), SpoilPowerPerc));
  return 0;
}

// Production is asked of the structure owner's view but credited to the common, which holds the
// stocks. A region without such an owner, or whose owner has no view of it, makes nothing.
void TRegionCmns::ProduceStocks() {
  if (rulSupply < 2) return;
  for (const auto& C : *this) {
    TFaction* Owner = GetStrucOwner(C->UID);
    TRegion* View = Owner ? Owner->Regions.Fetch(C->UID, false) : nullptr;
    if (!View) continue;
    TAssetVector Made;
    View->GetStrucProduction(Made);
    // Slots 15, 16 and 17 of the assets feed supply, ammunition and power, added to what already
    // stands.
    C->SetSupplyStock(C->SupplyStock + Made[15]);
    C->SetAmmoStock(C->AmmoStock + Made[16]);
    C->SetPowerStock(C->PowerStock + Made[17]);
  }
}

// Cuts the stocks to the share that outlasts a capture. It must run while the former owner still
// holds the exclusive structure: GetStrucOwner has to answer an enemy of the gainer, or an error
// is logged and the stocks stay untouched. With rulSupply at 1 nothing is done.
void TRegionCmns::OnCaptureSupply(int32_t GainingFactionUID, int32_t RegionUID) {
  if (rulSupply == 1) return;
  const TFactions* List = FactionList();
  TFaction* Gainer = List ? List->GetFactionByUID(GainingFactionUID, true) : nullptr;
  TRegion* View = Gainer ? Gainer->Regions.Fetch(RegionUID, false) : nullptr;
  TRegionCmn* C = View ? Fetch(RegionUID) : nullptr;
  if (!C) return;
  // GetMainStruc goes through the owner's own view, so this is null also when the region has
  // structures but no exclusive owner, or when that owner has no view of it.
  const TStructure* Main = GetMainStruc(RegionUID);
  if (!Main) {
    Log({"TRegionCmns.OnCaptureSupply", "Can only handle supply in exclusive structures"},
        sevError, true, false, 0);
    return;
  }
  TFaction* Former = GetStrucOwner(RegionUID);
  if (!Former || !Gainer->IsEnemy(Former)) {
    Log({"TRegionCmns.OnCaptureSupply",
         "No exclusive structure owner or owner is not an enemy in Region:", RegionUID,
         "Gaining Faction:", Gainer->GetName()},
        sevError, true, false, 0);
    return;
  }
  // The messages name the place by its main structure, or by the region when that bears its
  // definition's name.
  const TStrucDef* MainDef = Main->GetStrucDef();
  const std::string Place = MainDef && Main->Name == MainDef->Name ? C->Name : Main->Name;
  // Share is a percentage and the division drops the fraction: 10 percent of 55 leaves 5. The old
  // stocks are overwritten, so amounts for an event must be read before this is called.
  auto KeepShare = [C](int32_t Share) {
    C->SetSupplyStock(C->SupplyStock * Share / 100);
    C->SetAmmoStock(C->AmmoStock * Share / 100);
    C->SetPowerStock(C->PowerStock * Share / 100);
  };
  // When the gainer's view yields no group for these flags, the stocks fall to the unresisted
  // share and no event is made.
  TGroup* G = View->GetRandomGroup(1 | 2048);
  if (!G) {
    KeepShare(UnresistedCaptureShare);
    return;
  }
  // The stocks end at the same share as without a group, but here the loss is reported: of a
  // supply of 200, 90 * 200 / 100 = 180 goes to the event and 20 stays.
  if (G->HasSpecOrder(29) && G->IsMoving()) {
    const int32_t Supply = (100 - UnresistedCaptureShare) * C->SupplyStock / 100;
    const int32_t Ammo = (100 - UnresistedCaptureShare) * C->AmmoStock / 100;
    if (Supply > 0 || Ammo > 0) Gainer->Events.MakeSupplyBurnedEvent(Place, Supply, Ammo, RegionUID);
    KeepShare(UnresistedCaptureShare);
    return;
  }
  // An evasion value of 6.5 gives a share of 65; values of 10 and above stop at 100.
  int32_t Share = std::min(RoundHalfEven(G->GetEvasionValue() * 10.0), 100);
  // The former owner's scorched earth: a limit on what is taken and a chance of pillage.
  const std::array<int32_t, 5> Scorch = Former->GetScorchedEarthLevels();
  // With a Limit of 40 the cap is 100 less a die of 20 less 20: a roll of 12 caps the share at 68,
  // so 80 falls to 68 while 50 stands. A large Limit can push the cap below zero, hence the outer
  // floor of 0.
  const int32_t Limit = Scorch[0];
  const int32_t ForageChance = Scorch[1];
  // (A die of 0 shows 1.)
  Share = std::max(0, std::min(Share, 100 - (Dice(std::max(0, Limit / 2)) + Limit / 2)));
  if (Dice(100) <= ForageChance) C->Forage = 1;
  // Here the event names what is kept, not what is lost. The formula is that of KeepShare, so the
  // reported amounts match what it is about to leave.
  const int32_t Supply = C->SupplyStock * Share / 100;
  const int32_t Ammo = C->AmmoStock * Share / 100;
  if (Supply > 0 || Ammo > 0) Gainer->Events.MakeSupplyCapturedEvent(Place, Supply, Ammo, RegionUID);
  KeepShare(Share);
}

bool TRegionCmns::HasStructures(int32_t RegionUID) const {
  return StrucsOf(Fetch(RegionUID)) != nullptr;
}

TStructure* TRegionCmns::GetCity(int32_t RegionUID) const {
  const TStructures* L = StrucsOf(Fetch(RegionUID));
  return L ? L->GetCity() : nullptr;
}

TStructure* TRegionCmns::GetFort(int32_t RegionUID) const {
  const TStructures* L = StrucsOf(Fetch(RegionUID));
  return L ? L->GetFort() : nullptr;
}

TStructure* TRegionCmns::GetDepot(int32_t RegionUID) const {
  const TStructures* L = StrucsOf(Fetch(RegionUID));
  return L ? L->GetDepot() : nullptr;
}

TStructure* TRegionCmns::GetHarbor(int32_t RegionUID) const {
  const TStructures* L = StrucsOf(Fetch(RegionUID));
  return L ? L->GetHarbor() : nullptr;
}

int32_t TRegionCmns::GetCityLevel(int32_t RegionUID) const { return LevelOf(GetCity(RegionUID)); }
int32_t TRegionCmns::GetFortLevel(int32_t RegionUID) const { return LevelOf(GetFort(RegionUID)); }
int32_t TRegionCmns::GetDepotLevel(int32_t RegionUID) const {
  return LevelOf(GetDepot(RegionUID));
}
int32_t TRegionCmns::GetHarborLevel(int32_t RegionUID) const {
  return LevelOf(GetHarbor(RegionUID));
}

// The walk does not stop at the first exclusive structure: the last one in the list gives the
// answer. Null means no structure is exclusive or that last one has no faction.
TFaction* TRegionCmns::GetStrucOwner(int32_t RegionUID) const {
  const TStructures* L = StrucsOf(Fetch(RegionUID));
  if (!L) return nullptr;
  TFaction* Owner = nullptr;
  for (const TStructure* S : *L)
    if (S->IsExclusive()) Owner = S->StrucFaction;
  return Owner;
}

// The structure comes from the list of the owner's view, not from the common's list, so both an
// exclusive owner and that owner's view are needed.
TStructure* TRegionCmns::GetMainStruc(int32_t RegionUID) const {
  TFaction* Owner = GetStrucOwner(RegionUID);
  if (!Owner) return nullptr;
  TRegion* View = Owner->Regions.Fetch(RegionUID, true);
  return View ? View->RegionStructures->GetMainStruc() : nullptr;
}

// Structure may be null; when passed it is written in every case, with null where there is no
// city.
TFaction* TRegionCmns::GetCityOwner(int32_t RegionUID, TStructure** Structure) const {
  TStructure* City = GetCity(RegionUID);
  if (Structure) *Structure = City;
  return City ? City->StrucFaction : nullptr;
}

bool TRegionCmns::HasCityScapeStruc(int32_t RegionUID) const {
  const TStructures* L = StrucsOf(Fetch(RegionUID));
  return L && L->GetCityScapeStruc() != nullptr;
}

namespace {
// Null for a missing faction list as well as for a UID not found; the queries below read either as
// a plain no.
TFaction* FactionOf(const TRegionCmns& L, int32_t UID) {
  const TFactions* F = L.FactionList();
  return F ? F->GetFactionByUID(UID, true) : nullptr;
}
}  // namespace

// OwnerOnly asks about the exclusive owner alone; otherwise one structure of any enemy faction is
// enough. Enmity is asked from the side of FactionUID only.
bool TRegionCmns::HasEnemyStruc(int32_t FactionUID, int32_t RegionUID, bool OwnerOnly) const {
  const TFaction* F = FactionOf(*this, FactionUID);
  if (!F) return false;
  if (OwnerOnly) {
    const TFaction* Owner = GetStrucOwner(RegionUID);
    return Owner && F->IsEnemy(Owner);
  }
  if (const TStructures* L = StrucsOf(Fetch(RegionUID)))
    for (const TStructure* S : *L)
      if (S->StrucFaction && F->IsEnemy(S->StrucFaction)) return true;
  return false;
}

bool TRegionCmns::HasAlliedStruc(int32_t FactionUID, int32_t RegionUID, bool OwnerOnly) const {
  const TFaction* F = FactionOf(*this, FactionUID);
  if (!F) return false;
  if (OwnerOnly) {
    const TFaction* Owner = GetStrucOwner(RegionUID);
    return Owner && F->IsAlly(Owner);
  }
  if (const TStructures* L = StrucsOf(Fetch(RegionUID)))
    for (const TStructure* S : *L)
      if (S->StrucFaction && F->IsAlly(S->StrucFaction)) return true;
  return false;
}

// The faction counts as in its own alliance. Others are looked up in its AlliedWithMe list, where
// IsStrucOwnerFriendly asks IsAlly instead.
bool TRegionCmns::IsStrucOwnerInAlliance(TFaction* Faction, int32_t RegionUID) const {
  const TFaction* Owner = GetStrucOwner(RegionUID);
  if (!Faction || !Owner) return false;
  if (Owner == Faction) return true;
  for (const TFaction* A : Faction->AlliedWithMe)
    if (A == Owner) return true;
  return false;
}

bool TRegionCmns::IsStrucOwnerFriendly(int32_t FactionUID, int32_t RegionUID) const {
  const TFaction* Owner = GetStrucOwner(RegionUID);
  const TFaction* F = FactionOf(*this, FactionUID);
  return Owner && F && F->IsAlly(Owner);
}

// Level 0 stands for no fort, an unknown faction and a fort whose holder is not an enemy alike.
int32_t TRegionCmns::GetEnemyFortLevel(int32_t FactionUID, int32_t RegionUID) const {
  const TStructure* Fort = GetFort(RegionUID);
  const TFaction* F = FactionOf(*this, FactionUID);
  return Fort && F && F->IsEnemy(Fort->StrucFaction) ? Fort->Level : 0;
}

TStructure* TRegionCmns::GetDockableHarbor(int32_t FactionUID, int32_t RegionUID) const {
  const TRegionCmn* C = Fetch(RegionUID);
  if (!C) {
    Log({"TRegionCmns.GetDockableHarbor", "Region common infos not found for region UID:",
         RegionUID},
        sevCritical, true, false, 0);
    return nullptr;
  }
  if (IsWaterRegion(C)) return nullptr;
  TStructure* Harbor = GetHarbor(RegionUID);
  if (!Harbor || !Harbor->StrucFaction) return nullptr;
  // The faction's own harbour is settled by UID before any lookup, so it is answered even when the
  // faction is not in the list.
  if (Harbor->StrucFaction->UID == FactionUID) return Harbor;
  const TFaction* F = FactionOf(*this, FactionUID);
  return F && F->IsAlly(Harbor->StrucFaction) ? Harbor : nullptr;
}

int32_t TRegionCmns::GetEnemyHarborLevel(int32_t FactionUID, int32_t RegionUID) const {
  const TRegionCmn* C = Fetch(RegionUID);
  if (!C) {
    Log({"TRegionCmns.GetEnemyHarborLevel", "Region common infos not found for region UID:",
         RegionUID},
        sevCritical, true, false, 0);
    return 0;
  }
  if (IsWaterRegion(C)) return 0;
  const TStructure* Harbor = GetHarbor(RegionUID);
  const TFaction* F = FactionOf(*this, FactionUID);
  return Harbor && F && F->IsEnemy(Harbor->StrucFaction) ? Harbor->Level : 0;
}

// At least one stack of a hostile pair must not be passive. An active stack beside a passive enemy
// answers true, but false with IgnorePassive; two passive stacks answer false either way.
bool TRegionCmns::HasHostileGroups(int32_t RegionUID, bool IgnorePassive) const {
  const TRegionCmn* C = Fetch(RegionUID);
  if (!C || C->Groups.size() <= 1) return false;
  auto Passive = [](const TGroup* G) { return G->Posture == 2; };
  for (const TGroup* G : C->Groups) {
    if (Passive(G) || !G->Faction) continue;
    for (const TGroup* H : C->Groups) {
      if ((IgnorePassive && Passive(H)) || !H->Faction) continue;
      // Enmity is asked both ways, so a relation hostile on one side only is enough.
      if (G->Faction->IsEnemyUID(H->Faction->UID) || H->Faction->IsEnemyUID(G->Faction->UID))
        return true;
    }
  }
  return false;
}

namespace {

// A passive stack (posture 2) neither besieges nor breaks a siege.
bool StackPassive(const TGroup* G) { return G->Posture == 2; }

}  // namespace

// True only with both lists filled: enemies of the structure owner outside, and allied groups with
// InCS set inside. Every path to false leaves both lists empty, so callers never see a half-made
// siege.
bool TRegionCmns::GetSiegeGroups(int32_t RegionUID, std::vector<TGroup*>& Besiegers,
                                 std::vector<TGroup*>& Besieged) const {
  Besiegers.clear();
  Besieged.clear();
  // Passive stacks are let through here, so a passive garrison still counts as one side of a
  // hostile pair.
  if (!HasStructures(RegionUID) || !HasHostileGroups(RegionUID, false)) return false;
  TFaction* Owner = GetStrucOwner(RegionUID);
  const TRegionCmn* C = Fetch(RegionUID);
  if (!Owner || !C) return false;
  for (TGroup* G : C->Groups) {
    // Stacks of another kind or without a faction take no part: they neither besiege, nor count as
    // besieged, nor end the siege.
    if (!G->Faction || G->GetKind() != 0) continue;
    if (Owner->IsAlly(G->Faction)) {
      if (G->InCS == 0) {
        // A friendly field force outside: no siege.
        Besiegers.clear();
        Besieged.clear();
        return false;
      }
      Besieged.push_back(G);
    } else if (Owner->IsEnemy(G->Faction) && !StackPassive(G) && !G->IsMoving() &&
               !G->IsOnlyLeaders()) {
      Besiegers.push_back(G);
    }
  }
  // Enemies around structures with no allied group inside do not make a siege by this test.
  if (!Besiegers.empty() && !Besieged.empty()) return true;
  Besiegers.clear();
  Besieged.clear();
  return false;
}

// Answers 0 for no siege, 1 for a siege, 2 for a fort partly worn down and 3 for a breach. It
// rests on the owner's view and its stored flag, not on GetSiegeGroups, so it is only as current
// as that flag.
int32_t TRegionCmns::GetSiegeState(int32_t RegionUID) const {
  if (!HasStructures(RegionUID) || !HasHostileGroups(RegionUID, false)) return 0;
  TFaction* Owner = GetStrucOwner(RegionUID);
  if (!Owner) return 0;
  TRegion* View = Owner->Regions.Fetch(RegionUID, true);
  // The view's siege flag, refreshed by the region update (the siege test without the
  // loyalty test).
  if (!View || !View->Besieged) return 0;
  TStructure* Main = View->RegionStructures->GetMainStruc();
  if (!Main) return 0;
  // The breach is tested first, so it wins over the points. Otherwise a fort of level 4 answers 2
  // with 1 to 3 siege points, and 1 with none or with 4 and more.
  if (Main->IsBreached()) return 3;
  if (Main->IsFort() && Main->SiegePts > 0 && Main->SiegePts < Main->Level) return 2;
  return 1;
}

// Clears InCS on every group once no cityscape structure stands in the region. A flag left set
// would make GetSiegeGroups take the group as besieged instead of as a field force. The answer is
// false on every path; the effect lies in the groups.
bool TRegionCmns::CheckInCSGroups(int32_t RegionUID) {
  TRegionCmn* C = Fetch(RegionUID);
  if (!C || HasCityScapeStruc(RegionUID)) return false;
  for (TGroup* G : C->Groups)
    if (G->InCS != 0) G->InCS = 0;
  return false;
}
// ---- end of stocks, structures and sieges ----
