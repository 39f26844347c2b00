// A faction's region view as a place of supply: whether its harbour operates or is
// blockaded, whether it is connected and a supply source, the two supply levels of the
// simple supply rule, the free stocks left after the stacks' needs and the structures'
// wants, what the region produces for its faction, and the off-map commerce tests.
#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

#include "core/UGlobClasses.h"
#include "core/UProfiler.h"
#include "core/URounding.h"
#include "core/USettings.h"
#include "database/UMap.h"
#include "database/URegionDef.h"
#include "database/URegionDefs.h"
#include "database/UStrucDef.h"
#include "database/UTerrainDef.h"
#include "database/UWorldLink.h"
#include "database/UAbiDef.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "forces/USubUnit.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "regions/URegionStackScan.h"
#include "regions/UStructures.h"
#include "regions/UWorld.h"

// ---- region supply, harbours and production ----

namespace {

constexpr int32_t SourceCityLevel = 3;
constexpr int32_t SourceHarborLevel = 2;
// IsConnected and IsTransportNode both test allied control against this value, so moving it
// changes which regions count as linked as well as which ones pass as transport nodes.
constexpr int32_t ConnectedControl = 25;
constexpr int32_t NeedWeight = 200;  // percent of the stacks' supply need
constexpr int32_t WantWeight = 75;   // percent of the structures' stock wants
// Loyalty plus this is read as a percentage: loyalty 50 leaves production whole, loyalty 0 halves
// it and loyalty 100 raises it to 150 percent.
constexpr int32_t LoyaltyBase = 50;

// Null until a world exists; the callers below test the result and fall back to a no or a zero.
TRegionCmns* Commons() { return GameWorld ? GameWorld->RegionCmns.get() : nullptr; }

int32_t WeatherOf(int32_t RegionUID) {
  return WorldServices ? WorldServices->GetWeather(RegionUID) : 0;
}

// The naval strength, in combat elements of non-passive stacks, of the view's enemies
// (Enemy) or friends in a water region.
int32_t NavalStrength(const TRegion& View, int32_t RegionUID, bool Enemy) {
  const TRegionCmns* L = Commons();
  if (!L) return 0;
  constexpr int32_t Flags = 0x101;
  return Enemy ? L->GetEnemyGroupsNb(2, View.GetFactionUID(), RegionUID, Flags, true)
               : L->GetFriendlyGroupsNb(2, View.GetFactionUID(), RegionUID, Flags, true);
}

// The walk of the coasts of a water region for stacks able to bombard it: of the view's
// enemies (Enemy) or of its allies (itself included).
bool CoastalBatteries(TRegion& View, bool Enemy, int32_t* Power) {
  const TRegionDef* Def = View.GetRegionDef();
  const TRegionDefs* Map = GetRegionDefs();
  const TRegionCmns* L = Commons();
  const TFaction* F = View.GetFaction();
  if (!Def || !Map || !L || !F) return false;
  if (rulStraitBlockOn && Def->StraitBlock == 0) return false;
  if (Power) *Power = 0;
  TIntList Coasts;
  Map->GetAdjLandRegionsList(View.UID, &Coasts, true);
  bool Found = false;
  for (int32_t I = 0; I < Coasts.Count(); ++I) {
    const int32_t B = Coasts.GetInt(I);
    const TRegionCmn* C = L->Fetch(B);
    // Coasts whose region common is missing or whose block state is not 0 hold no batteries for
    // this walk.
    if (!C || C->BlockState != 0) continue;
    if (rulStraitBlockOn) {
      const TRegionDef* BD = C->GetRegionDef();
      if (BD && BD->StraitBlock == 0) break;
    }
    TIntList Waters;
    // The waters are listed at the first counted stack inside a structure and then serve the other
    // stacks of the coast, so a coast with field stacks only never needs the list.
    bool WatersFilled = false;
    for (TGroup* G : C->Groups) {
      const bool Counts = Enemy ? F->IsEnemyUID(G->FactionUID) : F->IsAllyUID(G->FactionUID);
      if (!Counts) continue;
      if (G->InCS == 1) {
        // A stack inside the structure fires only on the waters next to its own region.
        if (!WatersFilled) {
          Map->GetAdjWaterRegionsList(B, &Waters, false);
          WatersFilled = true;
        }
        if (!Waters.Contains(View.UID, false)) continue;
      }
      if (!G->CanBombard()) continue;
      Found = true;
      if (Power) *Power += G->GetPower();
    }
  }
  return Found;
}

bool IsPlainHarbor(const TStructure* S) { return S && S->IsHarbor(); }

}  // namespace

// Sets both flags from scratch, so an early return leaves the harbour closed. One adjacent water
// region where the blockade falls short is enough to open it. IsConnected, IsSupplySource and the
// production methods read the stored HarborOperating, so this has to run before them when fleets,
// forts or structures have changed.
void TRegion::CalcOperatingHarbor() {
  std::string Step = "Accessing structure";
  try {
    HarborOperating = false;
    NoWaterAccess = false;
    const TRegionCmns* L = Commons();
    if (!HasStructures() || !L || !L->GetDockableHarbor(GetFactionUID(), UID)) return;
    Step = "Making Water regions List";
    const TRegionDefs* Map = GetRegionDefs();
    TIntList Waters;
    if (Map) Map->GetAdjWaterRegionsList(UID, &Waters, false);
    // A dockable harbour with no water beside it is also closed, but NoWaterAccess tells it apart
    // from a blockaded one.
    if (Waters.Count() == 0) {
      NoWaterAccess = true;
      return;
    }
    Step = "Calculating blockades";
    for (int32_t I = 0; I < Waters.Count(); ++I) {
      const int32_t W = Waters.GetInt(I);
      TRegion* Sea = Regions ? Regions->Fetch(W, true) : nullptr;
      // Enemy strength less friendly strength, then the fort modifiers as seen from the water
      // region's own view. With a minimum of 4, enemies at 7 and friends at 4 give 3 before forts;
      // 4 > 3, so the harbour operates. With enemies at 8 the result is 4 and this water is
      // closed.
      int32_t V = NavalStrength(*this, W, true) - NavalStrength(*this, W, false);
      if (Sea && Sea->HasAdjFriendlyFort()) V += bloAdjFriendlyFort;
      if (Sea && Sea->HasAdjEnemyFort()) V += bloAdjEnemyFort;
      // The test is strict, so a difference equal to the minimum already blockades. The loop ends
      // at the first open water because the others cannot close the harbour again.
      if (bloMinSUToBlockade > V) {
        HarborOperating = true;
        break;
      }
    }
  } catch (const std::exception& E) {
    Log({"TRegion.CalcOperatingHarbor", "Exception caught:", E.what(), Step, "Region:", GetName(),
         UID},
        sevCritical);
  }
}

bool TRegion::HasAdjEnemyFort() {
  int32_t Power = 0;
  return CalcAdjEnemyFort(Power);
}

bool TRegion::CalcAdjEnemyFort(int32_t& Power) { return CoastalBatteries(*this, true, &Power); }

bool TRegion::HasAdjFriendlyFort() { return CoastalBatteries(*this, false, nullptr); }

int32_t TRegion::GetSUToBlockade() {
  int32_t F = NavalStrength(*this, UID, false);
  if (HasAdjFriendlyFort()) F -= bloAdjFriendlyFort;
  if (HasAdjEnemyFort()) F -= bloAdjEnemyFort;
  return bloMinSUToBlockade - F;
}

// Looks for a harbour on land that the faction may dock in; blockades play no part here, unlike in
// HarborOperating.
bool TRegion::HasDockableHarbor() const {
  const TRegionDefs* Map = GetRegionDefs();
  const TRegionCmns* L = Commons();
  return Map && L && Map->IsLand(UID) && L->GetDockableHarbor(GetFactionUID(), UID);
}

// There are two ways to be connected: a city-scape structure that is not besieged, with allied
// control of 25 or more, or an operating harbour. A besieged port thus stays connected while its
// harbour operates. Besieged and HarborOperating are stored flags and must be current.
bool TRegion::IsConnected() const {
  if (GetCityScapeStruc() && !Besieged && GetAlliedControl() >= ConnectedControl) return true;
  return HarborOperating;
}

bool TRegion::IsTransportNode() const {
  const TRegionCmn* C = GetRegionCmn();
  return C && (C->TransportLvl == 3 || C->TransportLvl == 4) &&
         GetAlliedControl() >= ConnectedControl;
}

TTradeAreaInfo* TRegion::GetTradeArea() const {
  const TRegionDef* D = GetRegionDef();
  return D ? D->TradeArea : nullptr;
}

int32_t TRegion::GetTransportValue() const {
  const TFaction* F = GetFaction();
  const TRegionCmn* C = GetRegionCmn();
  return F && C ? F->GetTransportLevelValue(C->TransportLvl) : 0;
}

// A structure that passes the faction test qualifies as a supply center, as a city of level 3 or
// more, or as a harbour of level 2 or more that operates. With CheckSiege a besieged region fails
// outright, even when its harbour is open; without it the siege is ignored.
bool TRegion::IsSupplySource(bool CheckSiege) const {
  const TRegionCmn* C = GetRegionCmn();
  const TFaction* F = GetFaction();
  if (!C || !F || !C->Structures || C->Structures->Count() == 0) return false;
  if (CheckSiege && Besieged) return false;
  for (const TStructure* S : *C->Structures) {
    if (!F->IsAllyOrKind23(S->StrucFaction)) continue;
    if (S->IsSupplyCenter()) return true;
    if (S->IsCity() && S->Level >= SourceCityLevel) return true;
    if (S->IsHarbor() && S->Level >= SourceHarborLevel && HarborOperating) return true;
  }
  return false;
}

namespace {

// The linked views of the same trade area as the view (two regions without one count
// alike), made when missing.
std::vector<TRegion*> SameAreaLinks(TRegion& View) {
  // The links are filled first because the walk below reads them directly. Null entries are
  // dropped here, so callers may use each pointer untested.
  View.FillListLinks(true);
  std::vector<TRegion*> Out;
  const TTradeAreaInfo* Own = View.GetTradeArea();
  for (TRegion* L : View.Links)
    if (L && L->GetTradeArea() == Own) Out.push_back(L);
  return Out;
}

}  // namespace

// The region itself is asked first, then its linked regions one step away. A link in another trade
// area is left out even when it is a source.
bool TRegion::IsNearSupplySource(bool CheckSiege) {
  if (IsSupplySource(CheckSiege)) return true;
  for (TRegion* L : SameAreaLinks(*this))
    if (L->IsSupplySource(CheckSiege)) return true;
  return false;
}

// Picks the linked source with the highest transport level. The comparison is strict, so among
// equals the first in the links wins: levels 2, 4 and 4 give the second region. The view itself is
// skipped, and the result is null when no linked source has a level above 0.
TRegion* TRegion::GetBestSupplySource(bool CheckSiege) {
  TRegion* Best = nullptr;
  int32_t BestLevel = 0;  // a view of level 0 is never chosen
  for (TRegion* L : SameAreaLinks(*this)) {
    if (L == this || !L->IsSupplySource(CheckSiege)) continue;
    const TRegionCmn* C = L->GetRegionCmn();
    const int32_t Level = C ? C->TransportLvl : 0;
    if (Level > BestLevel) {
      Best = L;
      BestLevel = Level;
    }
  }
  return Best;
}

namespace {

// The computer's multiplier of supply levels, percent.
int32_t AISupplyPercent(const TFaction* F) {
  const int32_t Level = F ? F->GetAILevel() : 0;
  return Level == 3 ? 120 : Level == 4 ? 150 : 100;
}

// The computer's multiplier of production, applied to a real value and rounded.
int32_t AIProduction(const TFaction* F, double V) {
  const int32_t Level = F ? F->GetAILevel() : 0;
  const int32_t P = Level == 1 ? 75 : Level == 3 ? 150 : Level == 4 ? 200 : 100;
  return RoundHalfEven(V * P / 100.0);
}

}  // namespace

// While a city-scape structure is cut off, the last stored level is handed back instead of a new
// one, so the place lives on what UseSupplyLevel has left of it. Force computes anew all the same.
// WasBesieged records the cut in both cases.
int32_t TRegion::GetStrucSupplyLevel(bool Force) {
  const bool Cut = GetCityScapeStruc() && !IsConnected();
  if (!Force && Cut) {
    WasBesieged = 1;
    // The stored level may still be the marker -1 when it was not computed before; the place then
    // starts with 0.
    return std::max(0, SupplyLevelStruc);
  }
  WasBesieged = Cut ? 1 : 0;
  int64_t S = 0;
  for (const TStructure* St : *RegionStructures) {
    // A structure under construction gives nothing. The others give capacity times level, so
    // capacity 4 at level 3 adds 12.
    if (St->IsInConstruction()) continue;
    S += static_cast<int64_t>(St->GetSupplyCapacity()) * St->Level;
  }
  const int32_t P = AISupplyPercent(GetFaction());
  if (P != 100) S = S * P / 100;
  if (Besieged) S = RoundHalfEven(static_cast<double>(S) * aseProdCoefLocked / 100.0);
  return static_cast<int32_t>(std::clamp<int64_t>(S, 0, INT32_MAX));
}

// Works in real numbers and rounds once at the end, so fractions are not lost on the way. Terrain
// supply 4 at transport level 2 gives 5; control 60 makes it 3, civilization level 2 makes it 6,
// and a Forage of 1 leaves 33 percent of that, 1.98, rounded to 2.
int32_t TRegion::GetSupplyLevel() const {
  if (!CountrySideSupply || IsBesieged(false)) return 0;
  const TRegionDef* D = GetRegionDef();
  const TTerrainDef* T = D ? D->GetTerrainDef() : nullptr;
  const TRegionCmn* C = GetRegionCmn();
  double X = T ? T->GetSupply(WeatherOf(UID)) : 0;
  const int32_t Transport = C ? C->TransportLvl : 0;
  X += Transport == 2 ? 1 : Transport == 5 ? 3 : 0;
  X = X * Control / 100.0;
  const int32_t Civ = C ? C->GetCivLevel() : 0;
  switch (Civ) {
    case 0: X = X * 50 / 100.0; break;
    case 1: break;
    case 2: X = X * 200 / 100.0; break;
    case 3: X = X * 300 / 100.0; break;
    // An unknown level is logged and leaves the value unscaled, as level 1 does.
    default:
      Log({"TRegion.GetSupplyLevel", "Unknown civilization level for region",
           const_cast<TRegion*>(this)->GetName(), "value found", Civ},
          sevError);
  }
  if (C && C->Forage == 1) X = X * 33 / 100.0;
  if (GameWorld && GameWorld->LoyaltyRule && GetLoyaltyValue() <= 49) X = X * 50 / 100.0;
  X = X * AISupplyPercent(GetFaction()) / 100.0;
  return RoundHalfEven(X);
}

void TRegion::CalcSupplyLevels() {
  SupplyLevelStruc = GetStrucSupplyLevel(false);
  SupplyLevelCiv = GetSupplyLevel();
}

// A stored -1 means not yet computed; 0 is a real answer and is kept.
int32_t TRegion::GetStrucSupplyCached() {
  if (SupplyLevelStruc == -1) SupplyLevelStruc = GetStrucSupplyLevel(false);
  return SupplyLevelStruc;
}

int32_t TRegion::GetCivSupplyCached() {
  if (SupplyLevelCiv == -1) {
    if (SupplyLevelStruc == -1) SupplyLevelStruc = GetStrucSupplyLevel(false);
    SupplyLevelCiv = GetSupplyLevel();
  }
  return SupplyLevelCiv;
}

// Takes the amount from one level if that level covers it whole, structures first, and only then
// from both. With 3 from structures and 4 from the countryside, a demand of 5 leaves 2 and 0; a
// demand of 9 leaves 0 and 0. True means that structures alone covered it.
bool TRegion::UseSupplyLevel(int32_t Amount) {
  GetStrucSupplyCached();
  GetCivSupplyCached();
  if (SupplyLevelStruc >= Amount) {
    SupplyLevelStruc -= Amount;
    return true;
  }
  if (SupplyLevelCiv >= Amount) {
    SupplyLevelCiv -= Amount;
    return false;
  }
  SupplyLevelStruc = std::max(0, SupplyLevelStruc + SupplyLevelCiv - Amount);
  SupplyLevelCiv = 0;
  return false;
}

bool TRegion::IsSupplyReceiver() const { return regionscan::IsSupplyReceiver(*this, nullptr); }

// The siege question includes the loyalty test here, with a bound of 51. One structure whose
// definition wants supply, ammo or power is then enough for a yes. Enemies may be null.
bool regionscan::IsSupplyReceiver(const TRegion& View, TEnemyMemo* Enemies) {
  const TRegionCmns* L = Commons();
  if (!L || !L->WantsSupply(View.UID) || IsBesieged(View, true, 51, Enemies)) return false;
  for (const TStructure* S : *View.RegionStructures) {
    const TStrucDef* D = S->GetStrucDef();
    if (D && (D->SupplyWant > 0 || D->AmmoWant > 0 || D->PowerWant > 0)) return true;
  }
  return false;
}

namespace {

// The first tests of the stock questions; the region common when they pass.
const TRegionCmn* StockCommon(const TRegion& View, bool CheckOwner) {
  const TRegionCmns* L = Commons();
  // Without the owner test it is enough that the region has structures; with it, their owner must
  // be friendly before the stocks are read.
  if (!CheckOwner) return View.HasStructures() ? View.GetRegionCmn() : nullptr;
  return L && L->IsStrucOwnerFriendly(View.GetFactionUID(), View.UID) ? View.GetRegionCmn()
                                                                        : nullptr;
}

}  // namespace

bool TRegion::HasStock(bool CheckOwner) const {
  const TRegionCmn* C = StockCommon(*this, CheckOwner);
  return C && (C->SupplyStock >= 1 || C->AmmoStock >= 1 || C->PowerStock >= 1);
}

bool TRegion::HasSupplyStock(bool CheckOwner) const {
  const TRegionCmn* C = StockCommon(*this, CheckOwner);
  return C && C->SupplyStock > 0;
}

int32_t TRegion::GetSupplyNeed(int32_t Type) const {
  int64_t Sum = 0;
  for (TGroup* G : RegionGroups) Sum += G->GetSupplyUsage(Type);
  return static_cast<int32_t>(std::clamp<int64_t>(Sum, INT32_MIN, INT32_MAX));
}

int32_t TRegion::GetFreeStock(int32_t Type) const { return GetFreeStockFor(Type, GetSupplyNeed(Type)); }

// Stock less twice the stacks' need and three quarters of the structures' want: stock 20, need 4
// and want 8 give 20 - 8 - 6 = 6. Without structures the stock counts as 0 while the need is still
// taken off, so a negative result marks a shortage.
int32_t TRegion::GetFreeStockFor(int32_t Type, int32_t Need) const {
  const TRegionCmn* C = HasStructures() ? GetRegionCmn() : nullptr;
  int64_t A = 0;
  if (C) A = Type == 0 ? C->SupplyStock : Type == 1 ? C->AmmoStock : Type == 2 ? C->PowerStock : 0;
  const TRegionCmns* L = Commons();
  const int32_t Want = L ? L->GetStocksWant(UID, Type) : 0;
  A -= RoundHalfEven(Need * static_cast<double>(NeedWeight) / 100.0);
  A -= RoundHalfEven(Want * static_cast<double>(WantWeight) / 100.0);
  return static_cast<int32_t>(std::clamp<int64_t>(A, INT32_MIN, INT32_MAX));
}

// A shortage of one type offsets a surplus of another: 5, -3 and 1 give 3. HasNoFreeStock looks at
// each type by itself.
int32_t TRegion::GetTotalFreeStock() const {
  return GetFreeStock(0) + GetFreeStock(1) + GetFreeStock(2);
}

bool TRegion::HasNoFreeStock() const {
  return GetFreeStock(0) <= 0 && GetFreeStock(1) <= 0 && GetFreeStock(2) <= 0;
}

namespace {

// Production belongs to the view only when it has structures, its region is open and its
// faction owns the region.
bool Produces(const TRegion& View) {
  const TRegionCmn* C = View.GetRegionCmn();
  return View.HasStructures() && C && C->BlockState != 2 && C->Owner &&
         C->Owner == View.GetFaction();
}

}  // namespace

// Clears the vector first, so a region that does not produce reports an empty one. Money and WSU
// pass through Trade; conscripts take the siege, morale and loyalty factors but no harbour factor;
// VP take none of them.
void TRegion::GetAssetsProduction(TAssetVector& Assets) {
  Assets = TAssetVector{};
  if (!Produces(*this)) return;
  TRegionCmn* C = GetRegionCmn();
  TFaction* F = GetFaction();
  const double ME = F->GetMoraleEfficiency();
  const double T = F->GetBlockadeProdPercent();
  const double L = GetLoyalty() + LoyaltyBase;
  const TStructure* Harbor = GetHarbor();
  // The locked percentage applies once for a siege and once more for a closed harbour, so at 50
  // percent a value of 100 falls to 25 when both hold. The faction's blockade percentage follows
  // only where a harbour stands, then morale and loyalty.
  auto Trade = [&](double V) {
    if (Besieged) V = V * aseProdCoefLocked / 100.0;
    if (Harbor && !HarborOperating) V = V * aseProdCoefLocked / 100.0;
    if (Harbor) V = V * T / 100.0;
    return ME * V / 100.0 * L / 100.0;
  };
  double Money = C->MoneyProd;
  // The objective value joins the money before the factors, so siege and loyalty reduce it too.
  if (IsCapital()) Money += F->GetObjectiveValue(UID);
  Assets[astMoney] = AIProduction(F, Trade(Money));
  Assets[astWSU] = AIProduction(F, Trade(C->WSUProd));

  double Cons = C->ConsProd;
  const TRegionCmns* Cmns = Commons();
  if (TSubUnit* G = Cmns ? Cmns->GetLeaderByAbiInRegion(F->UID, UID, 6) : nullptr) {
    const TAbiSubU* A = G->GetBestAbility(3, 6);
    if (!A) {
      Log({"TRegion.GetAssetsProduction", "While checking leader value: erroneous logic",
           G->GetName()},
          sevError);
    } else if (A->Definition && A->Definition->GetParam(1) != 0) {
      // A required city level of 0 lets the leader's bonus count anywhere in the region; otherwise
      // the city must have that level and the leader's group must be inside.
      const TStructure* City = GetCity();
      TGroup* Group = G->GetGroup();
      if (A->Definition->GetParam(2) == 0 ||
          (City && City->Level >= A->Definition->GetParam(2) && Group && Group->InCS == 1))
        Cons += A->Definition->GetParam(1);
    }
  }
  if (Cons > 0 && Besieged) Cons = Cons * aseProdCoefLocked / 100.0;
  if (Cons > 0) Cons = ME * Cons / 100.0 * L / 100.0;
  Assets[astConscript] = AIProduction(F, Cons);

  // Producing here is not enough for VP: the faction must also be the holder. An objective adds
  // the class of its value, not the value itself.
  if (Cmns && Cmns->GetVPHolder(UID) == F) {
    int32_t VP = C->VP;
    if (F->Objectives.ContainsKey(UID)) VP += Cmns->GetVPClass(F->GetObjectiveValue(UID));
    Assets[astVP] = VP;
  }
}

// The marker sits in the first slot only, and a computation overwrites the whole vector. Nothing
// here notices a new siege or loyalty, so the marker has to be set again after such a change.
void TRegion::GetAssetsProductionCached(TAssetVector& Assets) {
  if (ProdCache[0] == ProdCacheStale) GetAssetsProduction(ProdCache);
  Assets = ProdCache;
}

void TRegion::GetStrucProduction(TAssetVector& Assets) {
  Assets = TAssetVector{};
  if (!Produces(*this)) return;
  const TRegionCmn* C = GetRegionCmn();
  TFaction* F = GetFaction();
  const TStructure* Harbor = GetHarbor();
  double Out[3] = {0, 0, 0};
  for (TStructure* S : *RegionStructures) {
    if (rulEconomyMode == 2 && !S->IsActive()) continue;
    const TStrucDef* D = S->GetStrucDef();
    if (!D) continue;
    const int32_t N = S->Level;
    bool Send[3];
    // Each type is decided by itself: a structure below its minimum sending level still counts for
    // a type whose free stock is negative.
    for (int32_t K = 0; K < 3; ++K) Send[K] = N >= D->MinLevelSend || GetFreeStock(K) < 0;
    const int32_t Prod[3] = {D->SupplyProd, D->AmmoProd, D->PowerProd};
    // An operating harbour gives its full output even under siege. Other harbours give nothing,
    // and the remaining structures give nothing while the region is besieged.
    if (IsPlainHarbor(S) && HarborOperating) {
      for (int32_t K = 0; K < 3; ++K)
        if (Send[K]) Out[K] += static_cast<double>(Prod[K]) * N;
      continue;
    }
    if (S->IsHarbor() || Besieged) continue;
    const double Fc = Harbor && !HarborOperating ? aseProdCoefLocked : 100;
    for (int32_t K = 0; K < 3; ++K)
      if (Send[K]) Out[K] += RoundHalfEven(Fc * N * Prod[K] / 100.0);
    // The region's own production enters through its city; without one only the structures' output
    // counts.
    if (S->IsCity()) {
      Out[0] += RoundHalfEven(Fc * C->SupplyProd / 100.0);
      Out[1] += RoundHalfEven(Fc * C->AmmoProd / 100.0);
      Out[2] += RoundHalfEven(Fc * C->PowerProd / 100.0);
    }
  }
  const TStrucDef* HD = Harbor ? Harbor->GetStrucDef() : nullptr;
  if (HD && Harbor->Level >= HD->MinLevelSend) {
    // The percentage falls on the whole sum, not just the harbour's share, and the integer
    // division drops the fraction: 15 at 70 percent is 10.
    const int64_t T = F->GetBlockadeProdPercent();
    for (double& V : Out) V = static_cast<double>(static_cast<int64_t>(T * static_cast<int64_t>(V) / 100));
  }
  const double ME = F->GetMoraleEfficiency();
  const double L = GetLoyalty() + LoyaltyBase;
  for (double& V : Out) V = RoundHalfEven(ME * V / 100.0 * L / 100.0);
  const int32_t Level = F->GetAILevel();
  const bool AI = Level == 1 || Level == 3 || Level == 4;
  const int32_t Slots[3] = {astSupply, astAmmo, astPower};
  for (int32_t K = 0; K < 3; ++K)
    Assets[static_cast<size_t>(Slots[K])] = AI ? AIProduction(F, Out[K]) : static_cast<int32_t>(Out[K]);
}

bool TRegion::IsOMBIncomeRegion() const {
  if (rulCommerceMode == 2) {
    const TRegionDef* D = GetRegionDef();
    return D && D->IsTradeRegion;
  }
  const TFaction* F = GetFaction();
  if (!F) return false;
  if (F->NavalPlanList.ContainsKey(UID)) return true;
  return F->StrongestEnemy && F->StrongestEnemy->NavalPlanList.ContainsKey(UID);
}

bool TRegion::IsOMBWarfareRegion() const {
  if (rulCommerceMode == 2) {
    const TRegionDef* D = GetRegionDef();
    return D && D->IsTradeRegion;
  }
  const TFaction* F = GetFaction();
  if (!F) return false;
  if (F->WatchedSeaRegions.ContainsKey(UID)) return true;
  return F->StrongestEnemy && F->StrongestEnemy->WatchedSeaRegions.ContainsKey(UID);
}

int32_t TRegion::GetFleetsTransportCapacity(bool OnlyIncome) const {
  if (OnlyIncome && !IsOMBIncomeRegion()) return 0;
  int64_t Sum = 0;
  for (TGroup* G : RegionGroups)
    if (G->GetKind() == 2) Sum += G->GetTransportCapacity();
  return static_cast<int32_t>(std::clamp<int64_t>(Sum, 0, INT32_MAX));
}
int32_t TRegion::GetCommerceShipsNb(bool OnlyIncome) const {
  if (OnlyIncome && !IsOMBIncomeRegion()) return 0;
  int64_t Sum = 0;
  for (TGroup* G : RegionGroups)
    if (G->GetKind() == 2) Sum += G->SumAttributeValue("*CommerceShip*");
  return static_cast<int32_t>(std::clamp<int64_t>(Sum, 0, INT32_MAX));
}

// Above supply rule 1 the larger of the two figures counts, not their sum: transport 12 and
// commerce ships 8 give 12. At rule 1 and below transport capacity is ignored.
int32_t TRegion::GetCommerceCapacity(bool OnlyIncome) const {
  if (rulSupply <= 1) return GetCommerceShipsNb(OnlyIncome);
  return std::max(GetFleetsTransportCapacity(OnlyIncome), GetCommerceShipsNb(OnlyIncome));
}
// ---- end of region supply, harbours and production ----

bool TRegion::HasAmmoFill() const {
  if (!RegionStructures) return false;
  for (const TStructure* S : *RegionStructures) {
    const TStrucDef* D = S->GetStrucDef();
    if (D && D->FillAmmo) return true;
  }
  return false;
}
