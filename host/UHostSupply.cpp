// The supply phases of a hosted turn: the cached levels of simple supply renewed, the region
// stocks produced and distributed over land and sea (with spoilage), and the units fed from
// their stores, their region, the neighbours and the supply units nearby, or left to forage,
// suffer and die. The driver's table in UHost.cpp runs them before the first day.
#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cmath>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "control/UGameSim.h"
#include "control/UWeather.h"
#include "core/UGlobClasses.h"
#include "core/UGlobProcCalendar.h"
#include "core/UKeyedLists.h"
#include "core/UProfiler.h"
#include "core/URandomBag.h"
#include "core/URounding.h"
#include "core/USettings.h"
#include "database/UArea.h"
#include "database/URegionDef.h"
#include "database/URegionDefs.h"
#include "database/URegionRange.h"
#include "database/UModel.h"
#include "database/UPathFinder.h"
#include "database/UTerrainDef.h"
#include "database/UUnitDef.h"
#include "database/UWorldLink.h"
#include "factions/UFacModMatrix.h"
#include "factions/UFaction.h"
#include "factions/USupplyTrace.h"
#include "forces/UGroup.h"
#include "forces/USubUnit.h"
#include "forces/USubUnitRules.h"
#include "forces/UUnit.h"
#include "forces/USupplyBalance.h"
#include "host/UHost.h"
#include "host/UHostSupply.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "regions/URegionStackScan.h"
#include "regions/UStructures.h"
#include "regions/UWorld.h"

bool NoResupplyDebug = false;

namespace hostsupply {

bool AgentFullPlacement = false;
bool PlainReadings = false;
void (*PathSearchSeen)(int32_t, int32_t) = nullptr;

// TUnit::IsSupplyUnit, answered at the first element that is no lone leader when that
// element's family is neither a supply family nor the mark of none: the unit's common family
// can then only be that family or none. Otherwise the whole reading.
bool IsSupplyUnitQuick(const TUnit& U) {
  for (const auto& E : U) {
    // Only an element whose model has one hit can be a lone leader: the others are answered
    // from the model read here.
    const TModel* M = E->GetModel();
    if (M && M->Hits == 1 && E->IsLeaderOnly()) continue;
    const int32_t F = M ? M->Family : -1;
    if (F != 72 && F != 95 && F != FamilyNone) return false;
    break;
  }
  return U.IsSupplyUnit();
}

namespace {

// TSubUnit::GetModel for a walk of elements: the model of an element depends only on its model
// number while the list of models stays, and elements in a row mostly share one.
struct ModelOf {
  const TModel* operator()(const TSubUnit& E) {
    if (!Known || E.ModelUID != Number) {
      Model = E.GetModel();
      Number = E.ModelUID;
      Known = true;
    }
    return Model;
  }
  const TModel* Model = nullptr;
  int32_t Number = 0;
  bool Known = false;
};

}  // namespace

bool UnitStorageQuick(const TUnit& U, std::array<int32_t, 3>& Storage) {
  if (FullDebug) return false;
  // Summed in 32 bits by type, as the unit sums each.
  std::array<int32_t, 3> Sum{};
  // An element's storage depends on its model and faction only, and a unit's elements mostly
  // share both: the last element's is used again. Its model is the same for the same model
  // number.
  ModelOf Model;
  const TModel* LastM = nullptr;
  const TFaction* LastF = nullptr;
  std::array<int32_t, 3> LastAdd{};
  bool HaveLast = false;
  for (const auto& E : U) {
    const TModel* M = Model(*E);
    if (!M) continue;
    TFaction* F = E->GetFaction();
    if (!HaveLast || M != LastM || F != LastF) {
      const std::array<int32_t, 3> Own{M->SupplyStore, M->AmmoStore, M->PowerStore};
      if (!F) {
        for (size_t T = 0; T < 3; ++T) LastAdd[T] = std::max(0, Own[T]);
      } else {
        const int32_t Scope = M->Family == -1 ? TFacModMatrix::NoScope : M->Family;
        for (int32_t T = 0; T < 3; ++T)
          if (!TFacModMatrix::InRange(75 + T, Scope)) return false;
        for (size_t T = 0; T < 3; ++T)
          LastAdd[T] =
              std::max(0, forcesrules::Percent(Own[T], F->FM_GetFacModValue(75 + static_cast<int32_t>(T), M->Family)));
      }
      LastM = M;
      LastF = F;
      HaveLast = true;
    }
    for (size_t T = 0; T < 3; ++T) Sum[T] += LastAdd[T];
  }
  Storage = Sum;
  return true;
}

namespace {

// What reading the usage of Type of an element depends on in its stack Home: the theater of
// the stack's region for supply (-1 none), -2 for supply outside a stack, -1 for the other
// types; false when the reading reports (a region or theater outside the map).
bool QuietHome(const TGroup* Home, int32_t Type, int32_t& Theater) {
  Theater = -1;
  if (Type != 0) return true;
  if (!Home) {
    Theater = -2;
    return true;
  }
  if (!Areas) return true;
  const TRegionDefs* Map = GetRegionDefs();
  if (!Map) return true;
  const int32_t R = Home->StartSubSpace;
  if (R < 0 || R >= Map->Count()) return false;
  Theater = Map->Get(R)->GrandArea;
  return Theater == -1 || (Theater >= 0 && Theater < Areas->Count());
}

// Whether reading the usage of Type of an element of that model and faction in a stack that
// QuietHome answered reports nothing (a modifier outside the table, a region or theater
// outside the map, the checks of FullDebug): only such readings may be left out. Theater is
// set to what else the reading depends on (-1 nothing).
bool QuietUsage(const TModel* M, const TFaction* F, int32_t Type, bool HomeQuiet, int32_t HomeTheater,
                int32_t& Theater) {
  Theater = -1;
  if (FullDebug) return false;
  if (!M || !F) return true;
  const int32_t Scope = M->Family == -1 ? TFacModMatrix::NoScope : M->Family;
  if (!TFacModMatrix::InRange(72 + Type, Scope)) return false;
  Theater = HomeTheater;
  return HomeQuiet;
}

// Asks the memory for the whole of an element, to be read soon.
void PrefetchElement(const TSubUnit* E) {
  const char* P = reinterpret_cast<const char*>(E);
  for (size_t At = 0; At < sizeof(TSubUnit); At += 64) __builtin_prefetch(P + At);
}

// Asks the memory for the first abilities of an element.
void PrefetchAbilities(const TSubUnit* E) {
  size_t N = 0;
  for (const auto& A : E->Abilities) {
    __builtin_prefetch(A.get());
    if (++N == 4) break;
  }
}

}  // namespace

void TUsageReadings::Add(const TKey& K, int32_t Usage) {
  if ((Count + 1) * 2 > Slots.size()) {
    std::vector<TSlot> Before(std::max<size_t>(64, Slots.size() * 2), TSlot{});
    Before.swap(Slots);  // Slots: twice as long and empty; Before: the readings so far
    Shift = 64 - static_cast<uint32_t>(std::countr_zero(Slots.size()));
    Count = 0;
    for (const TSlot& S : Before)
      if (S.Used) Add(S.Key, S.Usage);
  }
  size_t I = Home(K);
  while (Slots[I].Used && !(Slots[I].Key == K)) I = (I + 1) & (Slots.size() - 1);
  if (!Slots[I].Used) ++Count;
  Slots[I] = {K, Usage, true};
}

void TUsageReadings::Clear() {
  std::fill(QuietTerrain.begin(), QuietTerrain.end(), 0);
  if (Count == 0) return;
  for (TSlot& S : Slots) S.Used = false;
  Count = 0;
}

void TUsageReadings::NoteTerrainQuiet(int32_t Region) {
  if (Region < 0) return;
  if (static_cast<size_t>(Region) >= QuietTerrain.size()) QuietTerrain.resize(static_cast<size_t>(Region) + 1, 0);
  QuietTerrain[static_cast<size_t>(Region)] = 1;
}

// TGroup::GetSupplyUsage from one walk of the stack's elements that reads an element's usage
// only for the first element of each model, faction and stack met (the usage depends on
// nothing else), when that reading reports nothing; a few such kinds are kept, and the others
// read afresh. With Kept, a reading is also kept for the other stacks of the theater.
// Each unit sums in 32 bits as TUnit::GetTotalSupUsage does.
// The same walk looks for an ability of the usage modifier's kind: without one among the
// elements and the leader the modifier is 100, and what the stack's reading of it leaves (its
// choice of leader, its terrain reading and what that reports) is all done here; with Kept, a
// region's terrain is read again only while its reading has reported. The distribution, its
// one caller, holds no scope of kept modifiers.
int32_t StackUsage(TGroup& G, int32_t Type, TUsageReadings* Kept) {
  struct TKind {
    const TModel* Model;
    const TFaction* Faction;
    const TGroup* Home;
    int32_t Usage;
  };
  constexpr size_t MaxKinds = 8;
  std::array<TKind, MaxKinds> Kinds;
  size_t Known = 0;
  const TKind* Last = nullptr;
  // The elements' stack as QuietHome answered for it: nearly always the stack itself.
  const TGroup* LastHome = nullptr;
  bool HomeQuiet = false;
  int32_t HomeTheater = -1;
  bool HomeKnown = false;
  int64_t Sum = 0;
  bool UsageAbility = false;
  ModelOf Model;
  // The elements lie apart in memory and each is read in several places: the memory is asked
  // for the stack's first elements at once, and for each later one a few elements ahead.
  constexpr size_t Ahead = 4, MaxListed = 64;
  std::array<const TSubUnit*, MaxListed> Elements;
  size_t ElementCount = 0;
  // The units first, all at once, then the lists of their elements. Nothing read here adds or
  // removes a unit: the stack's list is walked in place, without the checked look-up.
  const auto FirstUnit = G.begin(), EndUnit = G.end();
  for (auto It = FirstUnit; It != EndUnit; ++It) __builtin_prefetch(It->get());
  for (auto It = FirstUnit; It != EndUnit; ++It)
    if (!(*It)->Empty()) __builtin_prefetch(&*(*It)->begin());
  for (auto It = FirstUnit; It != EndUnit && ElementCount < MaxListed; ++It)
    for (const auto& E : **It) {
      if (ElementCount == MaxListed) break;
      Elements[ElementCount++] = E.get();
    }
  for (size_t K = 0; K < std::min(Ahead, ElementCount); ++K) PrefetchElement(Elements[K]);
  size_t At = 0;  // the element's place in the stack
  for (auto It = FirstUnit; It != EndUnit; ++It) {
    TUnit& Own = **It;
    // An element that knows its unit answers the unit's stack, and its faction when that has
    // the element's faction number: read once a unit.
    const TGroup* const OwnHome = Own.GetGroup();
    const TFaction* const OwnFaction = OwnHome ? OwnHome->Faction : nullptr;
    const int32_t OwnFactionUID = OwnFaction ? OwnFaction->UID : -1;
    int32_t Unit = 0;
    for (const auto& E : Own) {
      if (At + Ahead < ElementCount) PrefetchElement(Elements[At + Ahead]);
      // The abilities are read until one of the modifier's kind is met: those of the element
      // two ahead, whose own lines were asked for earlier, are asked for now.
      if (!UsageAbility && At + 2 < ElementCount) PrefetchAbilities(Elements[At + 2]);
      ++At;
      if (!UsageAbility) UsageAbility = forcesrules::HoldsUsageModAbility(*E);
      const TModel* M = Model(*E);
      // The element's stack is its unit's: the unit is asked first (its look-up, when the
      // element has lost it, finds it in the faction of the element's number, whose stack
      // answers that faction).
      const TUnit* Knows = E->GetUnit();
      const TFaction* F;
      const TGroup* Home;
      if (Knows == &Own) {
        Home = OwnHome;
        F = OwnFaction && E->FactionUID == OwnFactionUID ? OwnFaction : E->GetFaction();
      } else {
        F = E->GetFaction();
        Home = Knows ? Knows->GetGroup() : nullptr;
      }
      // Elements of a kind mostly follow one another: the kind met last is asked first.
      const TKind* K = Last && Last->Model == M && Last->Faction == F && Last->Home == Home ? Last : nullptr;
      for (size_t J = 0; J < Known && !K; ++J)
        if (Kinds[J].Model == M && Kinds[J].Faction == F && Kinds[J].Home == Home) K = &Kinds[J];
      if (K) {
        Last = K;
        Unit += K->Usage;
        continue;
      }
      if (!HomeKnown || Home != LastHome) {
        HomeQuiet = QuietHome(Home, Type, HomeTheater);
        LastHome = Home;
        HomeKnown = true;
      }
      int32_t Theater;
      const bool Quiet = QuietUsage(M, F, Type, HomeQuiet, HomeTheater, Theater);
      const TUsageReadings::TKey Key{M, F, Theater, Type};
      const int32_t* Read = Kept && Quiet ? Kept->Find(Key) : nullptr;
      const int32_t U = Read        ? *Read
                        : Type == 0 ? E->GetSupplyUsage()
                        : Type == 1 ? E->GetAmmoUsage()
                                    : E->GetPowerUsage();
      if (Kept && Quiet && !Read) Kept->Add(Key, U);
      if (Known < MaxKinds && Quiet) Kinds[Known++] = {M, F, Home, U};
      Unit += U;
    }
    Sum += Unit;
  }
  int32_t Mod = 100;
  const TSubUnit* L = nullptr;
  if (UsageAbility || ((L = G.GetLeader()) && forcesrules::HoldsUsageModAbility(*L))) {
    Mod = G.GetSupplyUsageMod(Type);
  } else if (!(Kept && Kept->TerrainQuiet(G.StartSubSpace))) {
    // A terrain found was read without a report.
    if (forcesrules::RegionTerrain(G.StartSubSpace) >= 0 && Kept) Kept->NoteTerrainQuiet(G.StartSubSpace);
  }
  return Clamp32(RoundHalfEven(static_cast<double>(Mod) * static_cast<double>(Sum) / 100.0));
}

int32_t StockOf(const TRegionCmn& C, int32_t Type) {
  return Type == 0 ? C.SupplyStock : Type == 1 ? C.AmmoStock : C.PowerStock;
}

void SetStock(TRegionCmn& C, int32_t Type, int32_t Value) {
  if (Type == 0)
    C.SetSupplyStock(Value);
  else if (Type == 1)
    C.SetAmmoStock(Value);
  else
    C.SetPowerStock(Value);
}

int32_t& DemandOf(TRegionCmn& C, int32_t Type) {
  return Type == 0 ? C.SupplyDemand : Type == 1 ? C.AmmoDemand : C.PowerDemand;
}

void AddFlow(TRegionCmn& C, bool BySea, int32_t Type, bool Sent, int32_t Amount) {
  const size_t At = static_cast<size_t>((BySea ? 6 : 0) + Type * 2 + (Sent ? 1 : 0));
  C.SupplyFlow[At] += Amount;
}

std::string RegionName(const TRegionCmn& C) {
  const TRegionDef* D = C.GetRegionDef();
  return D ? D->Name : std::to_string(C.UID);
}

int32_t Harshness(int32_t RegionUID) {
  if (GameSim && GameSim->Weather) return GameSim->Weather->GetHarshness(RegionUID);
  const TRegionDefs* Map = GetRegionDefs();
  if (!Map || RegionUID < 0 || RegionUID >= Map->Count()) return 0;
  const TTerrainDef* T = Map->GetTerrainDef(RegionUID);
  return T ? T->GetHarshness(WorldServices ? WorldServices->GetWeather(RegionUID) : 0) : 0;
}

bool IsGrowthTurn(int32_t RegionUID, int32_t Turn) {
  // Without a weather model every turn grows.
  return !(GameSim && GameSim->Weather) || GameSim->Weather->IsGrowthTurn(RegionUID, Turn);
}

// A region common brought back to sound stocks: a negative stock (a bad host file) becomes
// 0, with a line in the host log.
void ClampStocks(TRegionCmn& C) {
  for (int32_t T = 0; T < 3; ++T)
    if (StockOf(C, T) < 0) {
      HostLog({"Supply", "Negative stock set to 0 in region", C.UID, RegionName(C), "type", T});
      SetStock(C, T, 0);
    }
}

}  // namespace hostsupply

using namespace hostsupply;

namespace {

constexpr int32_t DistTimer = 6;
constexpr int32_t SenderRange = 5;
constexpr int32_t Unreachable = 3000;
constexpr int32_t RailStretch = 200, RiverStretch = 150;
constexpr int32_t NavalFactor = 10;
constexpr int32_t NavalWeightCap = 256;
constexpr int32_t FirstGroupUID = 500000;
constexpr int32_t MaxPasses = 100;
constexpr int32_t NeighbourControl = 25;
constexpr int32_t SortMoveType = 6;
constexpr int32_t LocalGiveLevel = 26, NeighbourGiveLevel = 51, TakeLevel = 75;
constexpr int32_t ForageRecoveryChance = 33;
constexpr int32_t ForagePerLevel = 10, ForageMost = 90;
constexpr int32_t SimpleRationSupply = 5, SimpleRationAmmo = 2;
constexpr int32_t SimplePillageLoyalty = 75;

void DumpStocks(TRegionCmns& Cmns, const std::string& Title) {
  if (!(FullDebug && Verbosity_Supp)) return;
  HostLog({" ", Title});
  for (int32_t R = 0; R < Cmns.Count(); ++R) {
    const TRegionCmn* C = Cmns.Fetch(R);
    if (!C) continue;
    HostLog({C->UID, RegionName(*C), "Supply", C->SupplyStock, "Ammo", C->AmmoStock, "Power", C->PowerStock});
  }
}

// Feeding a unit from its stores. Blocked regions (and, with OMB handling, naval units in the
// OMB trade regions) feed their units without payment under advanced supply.
void FeedUnitFromStores(TUnit* U, int32_t RegionUID, const std::vector<int32_t>* OMB, TRegionCmns* Cmns) {
  if (OMB) {
    const TRegionCmn* C = Cmns ? Cmns->Fetch(RegionUID) : nullptr;
    const bool Blocked = C && C->BlockState != 0;
    const bool OMBNaval = U->GetKind() == 2 && OMBHandling != 0 &&
                          std::find(OMB->begin(), OMB->end(), RegionUID) != OMB->end();
    if (Blocked || OMBNaval) {
      U->Supplied = 1;
      for (const auto& E : *U) E->NoSupplyTurns = 0;
      return;
    }
  }
  if (U->IsSupplied()) return;
  if (!U->HasSupplyExcess()) return;
  U->Supplied = 1;
  U->ConsumeSupplies(0);
  for (const auto& E : *U) E->NoSupplyTurns = 0;
}

int32_t GroupRegion(const TGroup* G) { return G->StartSubSpace; }

// Every unit of every group, in list order.
template <typename Fn>
void ForEachUnit(const std::vector<TFaction*>& Fs, Fn F) {
  for (TFaction* Fa : Fs)
    for (int32_t I = 0; I < Fa->Groups.Count(); ++I) {
      TGroup* G = Fa->Groups.Get(I);
      for (int32_t K = 0; K < G->Count(); ++K) F(G, G->Get(K));
    }
}

void ShareAll(const std::vector<TFaction*>& Fs) {
  for (TFaction* F : Fs)
    for (int32_t I = 0; I < F->Groups.Count(); ++I) {
      TGroup* G = F->Groups.Get(I);
      if (G->Count() > 0) G->ShareSupply();
    }
}

void ForageRecovery(TRegionCmns* Cmns, int32_t Turn) {
  for (int32_t R = 0; Cmns && R < Cmns->Count(); ++R) {
    TRegionCmn* C = Cmns->Fetch(R);
    if (!C || C->Forage == 0 || !IsGrowthTurn(R, Turn) || Harshness(R) != 0) continue;
    if (Dice(100) <= ForageRecoveryChance) {
      C->Forage = 0;
      if (FullDebug) HostLog({"Region", RegionName(*C), "recovered from pillage"});
    }
  }
}

// The units of the view's groups that need supply, skipping the groups inside the city of a
// besieged view when asked.
void FillNeedBag(TRegion* V, bool SkipBesiegedCity, TRandomBag& Bag, std::vector<TUnit*>& Units) {
  Bag.Clear();
  Units.clear();
  for (TGroup* G : V->RegionGroups) {
    if (SkipBesiegedCity && V->Besieged && G->InCS == 1) continue;
    for (int32_t K = 0; K < G->Count(); ++K) {
      TUnit* U = G->Get(K);
      if (!U->NeedsSupply()) continue;
      Bag.Add(static_cast<int32_t>(Units.size()), 1, false);
      Units.push_back(U);
    }
  }
}

// The consequences of the turn's supply, for every group from the last: attrition, the
// destruction of units at the end of their strength, and the group's message.
void SupplyConsequences(const std::vector<TFaction*>& Fs, TRegionCmns* Cmns, bool LossMessages) {
  for (TFaction* F : Fs)
    for (int32_t I = F->Groups.Count() - 1; I >= 0; --I) {
      if (I >= F->Groups.Count()) continue;
      TGroup* G = F->Groups.Get(I);
      const int32_t Region = GroupRegion(G);
      TRegion* View = F->Regions.Fetch(Region, false);
      bool Partial = false;
      for (int32_t K = G->Count() - 1; K >= 0; --K) {
        TUnit* U = G->Get(K);
        if (U->IsSupplied()) {
          for (const auto& E : *U) E->NoSupplyTurns = 0;
        } else {
          U->ApplyAttrition(View);
          Partial = true;
        }
        if (LossMessages) F->LossCause = 4;
        const int32_t Outcome = U->CheckDamagesSilent(false);
        if (Outcome == 1 || Outcome == 2) {
          F->NoteModelLoss(U);
          G->RemoveAndFreeUnit(U);
          G->Update(4);
        }
        if (LossMessages) {
          F->LossCause = 6;
          F->MakeLossEvents();
        }
      }
      const std::string Name = G->GetName();
      if (G->Count() == 0) {
        F->Events.MakeDeadNoSupplyEvent(Name, Region);
        TGroup* Dead = G;
        F->KillGroup(Dead, false);
      } else if (!G->Get(0)->IsSupplied()) {
        F->Events.MakeOutOfSupplyEvent(Name, Region);
      } else if (Partial) {
        F->Events.MakePartialSupplyEvent(Name, Region);
      }
    }
  (void)Cmns;
}

}  // namespace

// ---- production ---------------------------------------------------------------------------

bool THost::RenewSimpleSupply() {
  if (rulSupply != 1) return true;
  try {
    HostLog({"Starting RenewSimpleSupply"});
    for (TFaction* F : FactionsOf(Game.World()))
      for (int32_t K = 0; K < F->Regions.Count(); ++K) F->Regions.Get(K)->CalcSupplyLevels();
    HostLog({"Ending RenewSimpleSupply"});
    return true;
  } catch (const std::exception& E) {
    Log({"THost.RenewSimpleSupply", "Exception caught:", E.what()}, sevError);
    return false;
  }
}

bool THost::CheckSupplyProduction() {
  if (rulSupply <= 1) return true;
  try {
    HostLog({"Starting CheckSupplyProduction"});
    TRegionCmns* Cmns = Game.World().RegionCmns.get();
    if (Cmns) {
      for (int32_t R = 0; R < Cmns->Count(); ++R)
        if (TRegionCmn* C = Cmns->Fetch(R)) ClampStocks(*C);
      DumpStocks(*Cmns, "Dumping initial supply stocks before production");
      Cmns->ProduceStocks();
      DumpStocks(*Cmns, "Dumping initial supply stocks after production");
    }
    HostLog({"Ending CheckSupplyProduction"});
    return true;
  } catch (const std::exception& E) {
    Log({"THost.CheckSupplyProduction", "Exception caught:", E.what()}, sevError);
    return false;
  }
}

// ---- distribution -------------------------------------------------------------------------

namespace {

struct TDistWork {
  TDistWork(TWorld& AW, TRegionCmns& ACmns) : W(AW), Cmns(ACmns) {
    TStackTable& Kept = KeptStackTable();
    TablePtr = Kept.InUse ? &OwnTable : &Kept;
    TablePtr->InUse = true;
  }
  TWorld& W;
  TRegionCmns& Cmns;
  // Per faction, in the world's faction order: its host group (nil until first needed) and
  // whether making it failed.
  struct THostSlot {
    TFaction* F = nullptr;
    TGroup* G = nullptr;
    bool Failed = false;
    // The other factions it holds for enemies, for the siege tests of its trace regions and
    // recipients: no relation changes in this phase.
    regionscan::TEnemyMemo Enemies;
  };
  std::vector<THostSlot> HostGroups;
  // The debug label for an exception's report, made only when reported (every region and
  // every draw sets it): the region common being worked on, with a prefix, or its sending
  // toward a group or a region.
  enum class TLabel { None, Region, ToGroup, ToRegion };
  TLabel LabelKind = TLabel::None;
  const TRegionCmn* LabelRegion = nullptr;
  const char* LabelPrefix = "";
  const TGroup* LabelGroup = nullptr;
  int32_t LabelTarget = -1;
  void SetLabel(const TRegionCmn& C, const char* Prefix) {
    LabelKind = TLabel::Region;
    LabelRegion = &C;
    LabelPrefix = Prefix;
  }
  void SetLabel(const TRegionCmn& C, const TGroup* G, int32_t Target) {
    LabelKind = G ? TLabel::ToGroup : TLabel::ToRegion;
    LabelRegion = &C;
    LabelGroup = G;
    LabelTarget = Target;
  }
  std::string GetLabel() const {
    switch (LabelKind) {
      case TLabel::Region:
        return LabelPrefix + std::to_string(LabelRegion->UID) + " " + RegionName(*LabelRegion);
      case TLabel::ToGroup:
        return RegionName(*LabelRegion) + " sending toward " + std::to_string(LabelGroup->UID) + " " +
               LabelGroup->GetName();
      case TLabel::ToRegion:
        return std::to_string(LabelRegion->UID) + " sending toward " + std::to_string(LabelTarget);
      default:
        return "None";
    }
  }
  // The sender's range search, its marks kept from one sender to the next.
  TRegionRange Range;
  std::vector<int32_t> InRange;
  TIntList RangeText;
  // The land of the regions, for the factions' trace regions: no terrain changes in this phase.
  TLandMemo Land;

  // What the phase reads of a stack again and again, read once: in this phase no stack
  // changes its units, model, region or faction but the agents, and only supply points move
  // (what a stack uses a day and what its units store do not depend on what they hold).
  // The agents are always asked.
  struct TStackFacts {
    std::array<int32_t, 3> Usage{};  // by supply type, where UsageKnown says
    std::array<bool, 3> UsageKnown{};
    bool SupplyKnown = false;
    // The stack's supply units, in the stack's order: Table.Units[UnitsFrom .. UnitsTo).
    uint32_t UnitsFrom = 0, UnitsTo = 0;
    // By type, summed over the supply units (set with the units).
    std::array<int32_t, 3> Storage{}, Shareable{};
    // A faction's agent, marked when made: its facts are not kept. No other stack is made or
    // freed while the table lives, and an agent that failed is freed before any question.
    bool Agent = false;
    bool NoSupplyUnits() const { return UnitsFrom == UnitsTo; }
  };
  // The stacks' facts by the stack's address, with open addressing; its storage is kept from
  // one distribution to the next (emptied at the start of each), so that a pass allocates
  // nothing for its stacks once the first has sized the table.
  struct TStackTable {
    std::vector<const TGroup*> Keys;  // a power of two long, nil where free
    std::vector<uint32_t> At;         // the place of each key's facts in Facts
    std::vector<TStackFacts> Facts;
    std::vector<TUnit*> Units;  // every stack's supply units, a run each
    // The stacks' elements' usage, by model, faction and theater (agents apart, nothing in
    // this phase changes a model, a faction's modifiers or a region's theater).
    TUsageReadings Readings;
    bool InUse = false;
    void Clear(size_t Expected) {
      size_t Size = 16;
      while (Size < Expected * 2) Size *= 2;
      if (Keys.size() < Size) {
        Keys.assign(Size, nullptr);
        At.assign(Size, 0);
      } else {
        std::fill(Keys.begin(), Keys.end(), nullptr);
      }
      Facts.clear();
      Units.clear();
      Readings.Clear();
    }
    size_t Home(const TGroup* G) const {
      const uint64_t H = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(G)) * 0x9e3779b97f4a7c15ull;
      return static_cast<size_t>(H >> 20) & (Keys.size() - 1);
    }
    TStackFacts& Get(const TGroup* G) {
      size_t I = Place(G);
      if (Keys[I]) return Facts[At[I]];
      // A stack new to the table: room is made first, when it would be more than half full.
      if ((Facts.size() + 1) * 2 > Keys.size()) {
        Grow();
        I = Place(G);
      }
      Keys[I] = G;
      At[I] = static_cast<uint32_t>(Facts.size());
      Facts.emplace_back();
      return Facts.back();
    }
    // The stack's place in Keys, or the free place where it would go.
    size_t Place(const TGroup* G) const {
      size_t I = Home(G);
      const size_t Mask = Keys.size() - 1;
      while (Keys[I] && Keys[I] != G) I = (I + 1) & Mask;
      return I;
    }
    // Twice as many places, should more stacks be asked than the pass expected.
    void Grow() {
      std::vector<const TGroup*> KeysBefore(Keys.size() * 2, nullptr);
      std::vector<uint32_t> AtBefore(Keys.size() * 2, 0);
      KeysBefore.swap(Keys);  // Keys: twice as long and empty; KeysBefore: the stacks so far
      AtBefore.swap(At);
      const size_t Mask = Keys.size() - 1;
      for (size_t K = 0; K < KeysBefore.size(); ++K) {
        if (!KeysBefore[K]) continue;
        size_t I = Home(KeysBefore[K]);
        while (Keys[I]) I = (I + 1) & Mask;
        Keys[I] = KeysBefore[K];
        At[I] = AtBefore[K];
      }
    }
  };
  static TStackTable& KeptStackTable() {
    thread_local TStackTable Kept;
    return Kept;
  }
  // The kept table, or one of the pass's own should a distribution run inside another: taken
  // when the pass begins.
  TStackTable OwnTable;
  TStackTable* TablePtr = nullptr;
  TStackTable& Table() { return *TablePtr; }
  ~TDistWork() { TablePtr->InUse = false; }
  TDistWork(const TDistWork&) = delete;
  TDistWork& operator=(const TDistWork&) = delete;
  // The plain readings keep nothing: each question reads the stack afresh into these.
  TStackFacts Fresh;
  // TGroup::GetSupplyUsage.
  int32_t Usage(TGroup* G, int32_t T) {
    if (PlainReadings) return G->GetSupplyUsage(T);
    TStackFacts& S = Table().Get(G);
    if (S.Agent) return G->GetSupplyUsage(T);
    const size_t At = static_cast<size_t>(T);
    if (!S.UsageKnown[At]) {
      S.Usage[At] = StackUsage(*G, T, &Table().Readings);
      S.UsageKnown[At] = true;
    }
    return S.Usage[At];
  }
  // TRegion::GetFreeStock and TRegion::HasNoFreeStock, the view's need summed as
  // TRegion::GetSupplyNeed sums it.
  int32_t FreeStock(const TRegion& V, int32_t T) {
    int64_t Need = 0;
    for (TGroup* G : V.RegionGroups) Need += Usage(G, T);
    return V.GetFreeStockFor(T, Clamp32(Need));
  }
  bool NoFreeStock(const TRegion& V) { return FreeStock(V, 0) <= 0 && FreeStock(V, 1) <= 0 && FreeStock(V, 2) <= 0; }
  // The supply units of a stack that is no agent (TGroup::CountSupplyUnits counts them), with
  // their storage and the share they give by type, summed as TGroup::GetSupplyUnitsStorage
  // and TGroup::GetSupplyUnitsShareable sum them, each unit's storage read once for both.
  const TStackFacts& SupplyFacts(TGroup* G) {
    TStackTable& Tab = Table();
    if (PlainReadings) {
      Fresh = TStackFacts();
      Tab.Units.clear();
    }
    TStackFacts& S = PlainReadings ? Fresh : Tab.Get(G);
    if (S.SupplyKnown) return S;
    S.SupplyKnown = true;
    S.UnitsFrom = static_cast<uint32_t>(Tab.Units.size());
    std::array<int64_t, 3> Store{}, Share{};
    for (const auto& Owned : *G) {
      TUnit* U = Owned.get();
      if (!(PlainReadings ? U->IsSupplyUnit() : IsSupplyUnitQuick(*U))) continue;
      Tab.Units.push_back(U);
      std::array<int32_t, 3> Own;
      if (PlainReadings || !UnitStorageQuick(*U, Own))
        for (size_t T = 0; T < 3; ++T) Own[T] = U->GetTotalSuppliesStorage(static_cast<int32_t>(T));
      for (size_t T = 0; T < 3; ++T) {
        Store[T] += Own[T];
        Share[T] += SupplyUnitShare(Own[T]);
      }
    }
    S.UnitsTo = static_cast<uint32_t>(Tab.Units.size());
    for (size_t T = 0; T < 3; ++T) {
      S.Storage[T] = Clamp32(Store[T]);
      S.Shareable[T] = Clamp32(Share[T]);
    }
    return S;
  }
  int32_t Shareable(TGroup* G, int32_t T) { return SupplyFacts(G).Shareable[static_cast<size_t>(T)]; }
  // TGroup::GetSupplyUnitsFreeStorage: the storage less what the supply units hold now.
  int32_t FreeStorage(const TStackFacts& S, int32_t T) {
    const std::vector<TUnit*>& Units = Table().Units;
    int64_t Held = 0;
    for (uint32_t I = S.UnitsFrom; I < S.UnitsTo; ++I) Held += Units[I]->GetTotalCurrentSupplies(T);
    return S.Storage[static_cast<size_t>(T)] - Clamp32(Held);
  }
  int32_t FreeStorage(TGroup* G, int32_t T) { return FreeStorage(SupplyFacts(G), T); }
  // TGroup::SupplyUnitsHaveRoom.
  bool HasRoom(const TStackFacts& S) {
    for (int32_t T = 0; T < 3; ++T)
      if (FreeStorage(S, T) >= 1) return true;
    return false;
  }
  bool HasRoom(TGroup* G) { return HasRoom(SupplyFacts(G)); }
};

// Asks the memory for what the start of a distribution reads and clears of a common.
void PrefetchWorkFields(const TRegionCmn* C) {
  if (!C) return;
  __builtin_prefetch(&C->UID);
  __builtin_prefetch(&C->SupplyStock);
  __builtin_prefetch(&C->SupplyFlow.front(), 1);
  __builtin_prefetch(&C->SupplyFlow.back(), 1);
  __builtin_prefetch(&C->Structures);
  __builtin_prefetch(&C->SupplyInfos);
  __builtin_prefetch(&C->DistribListMade, 1);
  __builtin_prefetch(&C->PowerDemand, 1);
}

// Compared as a view, a name's length is asked first: few others share it.
constexpr std::string_view AgentName = "SupplyDistribution";

TDistWork::THostSlot& HostGroupSlot(TDistWork& D, TFaction* F) {
  for (auto& S : D.HostGroups)
    if (S.F == F) return S;
  D.HostGroups.push_back({F, nullptr, false, {}});
  return D.HostGroups.back();
}

// What naming a new unit of the definition leaves in the faction's other units, the name
// itself left unmade: asking for a free number reads the display name of every unit of the
// kind, and a combined headquarters chooses its formation name at its first reading (a choice
// that is saved). Custom army names go the whole way, with their reports.
void SettleUnitNaming(TFaction& F, const TUnitDef* Def) {
  if (!Def) return;
  if (!Def->ArmyNames.empty()) {
    std::string Unused;
    F.MakeUnitName(Def, Unused);
    return;
  }
  const TModel* First = Def->GetFirstModel();
  if (First && (First->Family == 11 || First->Family == 12)) return;
  const int32_t Kind = Def->GetModelKind();
  for (const auto& G : F.Groups)
    for (const auto& U : *G)
      // The combined units asked first: few units have them, and a unit's list of them lies
      // apart from its name, which then need not be read.
      if (!U->CombinedUnits.empty() && U->CombinedName.empty() && U->GetKind() == Kind) U->GetName();
}

// The stack of one new unit of the definition, as the faction raises one, but with the agent's
// own name: the numbered name the faction would make reads every unit of the faction and is
// replaced at once.
TGroup* CreateAgent(TFaction& F, int32_t RegionUID, int32_t UnitDefUID) {
  const TUnitDef* Def =
      ListUnitDefs && UnitDefUID >= 0 && UnitDefUID < ListUnitDefs->Count() ? ListUnitDefs->Get(UnitDefUID) : nullptr;
  const int32_t Kind = Def ? Def->GetModelKind() : -1;
  TGroup* G = F.CreateGroup(F.Regions.Fetch(RegionUID, true), -2, "_genName", Kind, 0, false, 0, 1);
  if (!G) return nullptr;
  SettleUnitNaming(F, Def);
  if (TUnit* U = G->CreateUnit(UnitDefUID, -2, "HostUnit", updMove)) U->FillFromUnitDef(-1, -1, 0, -1);
  G->Update(updMove);
  return G;
}

// The agent moved to the region as any stack is placed (its view and both regions' commons,
// its end, coordinates and path), without the stack's refresh, which was most of a move's
// cost. The agent's one unit does not change while it travels, so what the refresh derives
// from the units stays as the agent's first refresh made it; what a stack's place may change
// (control, power, range, the movement rules' terrain and transport figures) is forgotten as
// the refresh forgets it and read afresh when asked. The refresh's care of the path is not
// needed: every distance asked of the agent plans its path anew from where it stands.
void MoveAgent(TRegion& To, TGroup& Agent) {
  if (AgentFullPlacement) {
    To.PlaceGroup(&Agent);
    return;
  }
  const uint8_t WasLocked = Agent.UpdateLocked;
  Agent.UpdateLocked = 1;
  To.PlaceGroup(&Agent);
  Agent.UpdateLocked = WasLocked;
  Agent.CmdPointsAvailableCache = Agent.CmdPointsNeededCache = -1;
  Agent.TransportCapacityCache = INT32_MIN;
  std::fill(Agent.CarryWeightByTerrain.begin(), Agent.CarryWeightByTerrain.end(), INT32_MIN);
  Agent.PowerCache = Agent.MaxRangeCache = -1;
  if (Agent.GetKind() == 0) Agent.MoveTypeCache = -1;
  Agent.ResetCachedValues();
  Agent.ResetTerrainBonusCaches();
}

// The faction's travelling agent placed in the region: false when the faction has none to
// make (no supply network unit), noted once in the host log.
TGroup* PlaceHostGroup(TDistWork& D, TFaction* F, int32_t RegionUID) {
  TDistWork::THostSlot& Slot = HostGroupSlot(D, F);
  if (Slot.Failed) return nullptr;
  TGroup*& G = Slot.G;
  TRegion* V = F->Regions.Fetch(RegionUID, true);
  if (G) {
    if (G->StartSubSpace != RegionUID) MoveAgent(*V, *G);
    return G;
  }
  G = CreateAgent(*F, RegionUID, F->GetSupplyNetworkUnitUID());
  if (!G || G->Count() == 0) {
    HostLog({"MakeSupplyDistribution", "Faction", F->UID, F->GetName(),
             "has no supply network unit: its regions send nothing by land"});
    if (G) F->KillGroup(G, false);
    G = nullptr;
    Slot.Failed = true;
    return nullptr;
  }
  D.Table().Get(G).Agent = true;
  // The agent is no recipient: groups of that name never receive.
  G->Name = AgentName;
  G->Get(0)->Name = "HostUnit";
  return G;
}

// The path searches of a sender's agent: the first, begun for the first target asked, is
// continued for the others while the sender sends. Nothing the agent's step costs read changes
// meanwhile: only stocks and supply points move, and the agent stays where it is.
using TSenderSearch = std::optional<TPathFinder::TContinuation>;

// The days the faction's agent needs from its region to the target; Unreachable without path.
int32_t AgentDistance(TGroup* Agent, int32_t Target, TSenderSearch& Search) {
  if (Agent->StartSubSpace == Target) return 0;
  // The agent's search asks the faction for its path finder first in any case.
  TFaction* F = Agent->GetFaction();
  TPathFinder* Finder = F ? F->GetPathFinder() : nullptr;
  if (!Search && !PlainReadings) Search.emplace(Finder);
  const bool Found = Agent->PathExists(Target, true, 0, true);
  if (PathSearchSeen && !(Finder && Finder->LastContinued())) PathSearchSeen(Agent->StartSubSpace, Target);
  if (!Found) return Unreachable;
  const int32_t Cost = Agent->GetPathCost(true, 0, nullptr);
  return Cost < 0 ? Unreachable : std::min(Cost, Unreachable);
}

bool Traces(const TFaction* F, int32_t RegionUID) { return F->IsTraceRegion(RegionUID); }

void BuildSenderList(TDistWork& D, TFaction* F, TRegionCmn& C) {
  const TRegionDefs* Map = GetRegionDefs();
  std::vector<int32_t>& Range = D.InRange;
  Range.clear();
  // Most regions in range are no trace regions: those are left out at once, and only the
  // others put in order, unless fetching the region's common could report (outside the list,
  // or checked under FullDebug). Nothing here changes the faction's trace regions: their
  // list is read in place as TFaction::IsTraceRegion reads it (the plain readings ask it).
  const std::vector<bool>& TraceList = F->TraceRegions;
  const auto TraceAt = TraceList.cbegin();
  const int32_t TraceCount = static_cast<int32_t>(TraceList.size());
  auto Traced = [&](int32_t R) { return PlainReadings ? Traces(F, R) : R >= 0 && R < TraceCount && TraceAt[R]; };
  const int32_t CmnCount = D.Cmns.Count();
  const bool MaySkip = !PlainReadings && !FullDebug;
  auto Skipped = [&](int32_t R) { return MaySkip && R >= 0 && R < CmnCount && !Traced(R); };
  // With skipping, a region is kept outside the commons (a negative one too) or traced: one
  // unsigned comparison each, and the trace list read in place.
  const uint32_t CmnEnd = static_cast<uint32_t>(std::max(0, CmnCount));
  const uint32_t TraceEnd = static_cast<uint32_t>(TraceCount);
  const bool Found =
      Map && (!MaySkip ? D.Range.Find(*Map, C.UID, SenderRange, Range)
                       : D.Range.Find(*Map, C.UID, SenderRange, Range, [&](int32_t R) {
                           const uint32_t U = static_cast<uint32_t>(R);
                           return U >= CmnEnd || (U < TraceEnd && TraceAt[U]);
                         }));
  // What the search kept passed Skipped; and outside the list, or under FullDebug or the
  // plain readings, a region is only kept after its fetches.
  const bool Kept = Found && MaySkip;
  if (Map && !Found) {
    // A link the map lacks: its own search reports it.
    Map->GetRegionsInRange(C.UID, D.RangeText, SenderRange, true, nullptr);
    for (int32_t K = 0; K < D.RangeText.Count(); ++K) Range.push_back(D.RangeText.GetInt(K));
  }
  C.DistribListMade = true;
  for (int32_t T = 0; T < 3; ++T) DemandOf(C, T) += D.Cmns.GetStocksWant(C.UID, T);
  // A region without structures receives nothing (its view asks the world's commons first
  // whether the region wants stocks, which none of them wants): most regions in range. Under
  // FullDebug that question checks the common, and the plain readings ask it.
  const bool OwnCommons = MaySkip && GameWorld && GameWorld->RegionCmns.get() == &D.Cmns;
  // The plain readings ask the factions' relations at every siege test.
  regionscan::TEnemyMemo* const Enemies = PlainReadings ? nullptr : &HostGroupSlot(D, F).Enemies;
  for (const int32_t R : Range) {
    // A region the search kept is a trace region within the list.
    const bool Sure = Kept && R >= 0 && R < CmnCount;
    if (!Sure && Skipped(R)) continue;
    TRegion* V = F->Regions.Fetch(R, false);
    TRegionCmn* RC = D.Cmns.Fetch(R);
    if (!V || !RC || !(Sure || Traced(R)) || RC->BlockState != 0) continue;
    const bool Bare = OwnCommons && V->UID == R && !(RC->Structures && RC->Structures->Count() > 0);
    if (!Bare && regionscan::IsSupplyReceiver(*V, Enemies)) {
      for (int32_t T = 0; T < 3; ++T) DemandOf(C, T) += D.Cmns.GetStocksWant(R, T);
      C.SupplyInfos.Find(R, true)->List.AddInt(R);
    }
    for (TGroup* G : V->RegionGroups) {
      if (G->FactionUID != F->UID || G->Name == AgentName) continue;
      const TDistWork::TStackFacts& S = D.SupplyFacts(G);
      if (S.NoSupplyUnits() || !D.HasRoom(S)) continue;
      for (size_t T = 0; T < 3; ++T) DemandOf(C, static_cast<int32_t>(T)) += S.Shareable[T];
      C.SupplyInfos.Find(R, true)->List.AddInt(G->UID);
    }
  }
}

// The distance of the entry for iteration J, computed once and afterwards only stretched.
int32_t EntryDistance(TDistWork& D, TFaction* F, TGroup* Agent, TSupplyInfo& E, int32_t J, TSenderSearch& Search) {
  const bool Rail = F->GetRailSupplyPasses() >= J;
  const bool River = F->GetRiverSupplyPasses() >= J;
  if (E.Value == -1 || (rulSupply == 3 && (E.Rail != Rail || E.River != River))) {
    E.Rail = Rail;
    E.River = River;
    E.Value = Agent ? AgentDistance(Agent, E.Key, Search) : Unreachable;
    return E.Value;
  }
  if (E.Rail != Rail || E.River != River) {
    if (E.Value != Unreachable) {
      if (E.Rail && !Rail) E.Value = E.Value * RailStretch / 100;
      if (E.River && !River) E.Value = E.Value * RiverStretch / 100;
    }
    E.Rail = Rail;
    E.River = River;
  }
  (void)D;
  return E.Value;
}

void SendFrom(TDistWork& D, TRegionCmn& C, int32_t J) {
  TFaction* F = D.Cmns.GetStrucOwner(C.UID);
  if (!D.Cmns.CanSendStocks(C.UID) || !F || F->GetFactionKind() == 3) return;
  if (!(F->IsMajor() || !F->IsAtPeace())) return;
  if (F->TraceRegions.empty()) {
    if (PlainReadings)
      F->CalcSupplyTraceRegions();
    else
      CalcSupplyTraceRegions(*F, &D.Land, &HostGroupSlot(D, F).Enemies);
  }
  if (!D.Cmns.HasStocks(C.UID)) return;
  TRegion* Own = F->Regions.Fetch(C.UID, true);
  if (D.NoFreeStock(*Own) || !Traces(F, C.UID)) return;
  TGroup* Agent = PlaceHostGroup(D, F, C.UID);
  if (!C.DistribListMade) BuildSenderList(D, F, C);

  TSenderSearch Search;
  TRandomBag Bag;
  for (int32_t K = 0; K < C.SupplyInfos.Count(); ++K) {
    const TSupplyInfo* E = C.SupplyInfos.Get(K);
    if (E->Value > supMaxDistanceInDays) continue;
    for (int32_t I = 0; I < E->List.Count(); ++I) {
      const int32_t Id = E->List.GetInt(I);
      if (Id != C.UID && !Bag.Entries.empty() && std::find(Bag.Entries.begin(), Bag.Entries.end(), Id) != Bag.Entries.end())
        continue;
      if (Id != C.UID) Bag.Add(Id, 1, false);
    }
  }
  while (Bag.Count() > 0) {
    const int32_t Id = Bag.Draw(true, true);
    std::array<int32_t, 3> Amount{};
    TGroup* G = nullptr;
    TRegion* RV = nullptr;
    int32_t Target = Id;
    if (Id >= FirstGroupUID) {
      G = F->GetGroupByUID(Id, true);
      if (!G) {
        Log({"THost.MakeSupplyDistribution: Erroneous logic, trying to get group", Id}, sevError);
        continue;
      }
      Target = G->StartSubSpace;
      D.SetLabel(C, G, G->UID);
      for (int32_t T = 0; T < 3; ++T) {
        const int32_t Room = D.FreeStorage(G, T);
        const int32_t Stock = StockOf(C, T);
        if (DemandOf(C, T) < 1 || Room < 1 || Stock < 1) continue;
        Amount[static_cast<size_t>(T)] = std::min(
            RoundHalfEven(static_cast<double>(D.Shareable(G, T)) * Stock / DemandOf(C, T)), Room);
      }
    } else {
      RV = F->Regions.Fetch(Id, false);
      if (!RV) {
        Log({"THost.MakeSupplyDistribution: Erroneous logic, trying to get region", Id}, sevError);
        continue;
      }
      D.SetLabel(C, nullptr, Id);
      for (int32_t T = 0; T < 3; ++T) {
        const int32_t Stock = StockOf(C, T);
        if (DemandOf(C, T) < 1 || Stock < 1) continue;
        Amount[static_cast<size_t>(T)] =
            RoundHalfEven(static_cast<double>(D.Cmns.GetStocksWant(Id, T)) * Stock / DemandOf(C, T));
      }
    }
    if (std::all_of(Amount.begin(), Amount.end(), [](int32_t A) { return A < 1; })) continue;
    TSupplyInfo* E = C.SupplyInfos.Find(Target, false);
    if (!E) {
      if (FullDebug)
        Log({"[FullDebug] THost.MakeSupplyDistribution", "Erroneous logic, SupplyInfo not found", D.GetLabel()}, sevError);
      continue;
    }
    int32_t Dist;
    if (G && !D.HasRoom(G)) {
      E->Value = Unreachable;
      Dist = Unreachable;
    } else {
      Dist = EntryDistance(D, F, Agent, *E, J, Search);
    }
    if (Dist > supMaxDistanceInDays) {
      for (int32_t T = 0; T < 3; ++T)
        DemandOf(C, T) -= G ? D.Shareable(G, T) : D.Cmns.GetStocksWant(Id, T);
      continue;
    }
    TRegionCmn* To = D.Cmns.Fetch(Target);
    for (int32_t T = 0; T < 3; ++T) {
      const int32_t A = Amount[static_cast<size_t>(T)];
      if (A <= 0) continue;
      if (G) {
        const int32_t Left = G->AddSupplyPoints(T, A, true);
        const int32_t Taken = A - Left;
        SetStock(C, T, StockOf(C, T) - Taken);
        AddFlow(C, false, T, true, Taken);
        if (To) AddFlow(*To, false, T, false, Taken);
      } else if (To) {
        SetStock(*To, T, StockOf(*To, T) + A);
        SetStock(C, T, StockOf(C, T) - A);
        AddFlow(C, false, T, true, A);
        AddFlow(*To, false, T, false, A);
      }
    }
  }
}

// The region's shortfall of a type: minus its free stock when that is negative.
int32_t Shortfall(TDistWork& D, const TRegion& V, int32_t T) { return std::max(0, -D.FreeStock(V, T)); }

void NavalResupply(TDistWork& D, TFaction* F) {
  const TRegionDefs* Map = GetRegionDefs();
  if (!Map) return;
  int64_t S = static_cast<int64_t>(F->GetNavalPoolCapacity()) * NavalFactor;
  if (S <= 0) return;
  const int32_t Area = F->GetNavalPoolGrandArea();
  if (Area == -1) return;
  auto TouchesArea = [&](int32_t R) {
    TIntList Water;
    Map->GetAdjWaterRegionsList(R, &Water, false);
    for (int32_t K = 0; K < Water.Count(); ++K) {
      const TRegionDef* WD = Map->Get(Water.GetInt(K));
      if (WD && WD->GrandArea == Area) return true;
    }
    return false;
  };
  TRandomPntBag Sources, Targets;
  for (int32_t K = 0; K < F->Regions.Count(); ++K) {
    TRegion* V = F->Regions.Get(K);
    TStructure* H = V->GetHarbor();
    if (H && !D.NoFreeStock(*V) && TouchesArea(V->UID)) Sources.Add(V, H->Level, false);
  }
  if (Sources.Count() == 0) return;
  for (int32_t K = 0; K < F->Regions.Count(); ++K) {
    TRegion* V = F->Regions.Get(K);
    const TRegionCmn* C = D.Cmns.Fetch(V->UID);
    if (!V->HasStructures() || V->IsHarborBlockaded() || !C || C->BlockState != 0) continue;
    if (!TouchesArea(V->UID)) continue;
    int32_t Carriers = 0;
    for (TGroup* G : V->RegionGroups) Carriers += G->CountSupplyUnits();
    Sources.Count();
    Targets.Add(V, std::min(NavalWeightCap, D.Cmns.GetStocksWant(V->UID, 0) + Carriers), false);
  }
  while (Sources.Count() > 0 && Targets.Count() > 0 && S > 0) {
    auto* Src = static_cast<TRegion*>(Sources.Draw(true, false));
    auto* Dst = static_cast<TRegion*>(Targets.Draw(true, false));
    if (D.NoFreeStock(*Src) || Src == Dst) continue;
    TRegionCmn* SC = D.Cmns.Fetch(Src->UID);
    TRegionCmn* DC = D.Cmns.Fetch(Dst->UID);
    if (!SC || !DC) continue;
    for (int32_t T = 0; T < 3; ++T) {
      const int32_t U = std::min(Shortfall(D, *Dst, T), D.FreeStock(*Src, T));
      if (U > 0 && S >= U) {
        SetStock(*SC, T, StockOf(*SC, T) - U);
        SetStock(*DC, T, StockOf(*DC, T) + U);
        S -= U;
        AddFlow(*SC, true, T, true, U);
        AddFlow(*DC, true, T, false, U);
      }
    }
  }
}

}  // namespace

bool THost::MakeSupplyDistribution(int32_t /*NextTurn*/) {
  if (rulSupply <= 1) return true;
  if (NoResupplyDebug && FullDebug) {
    HostLog({"sysNoReSupply_"});
    return true;
  }
  TWorld& W = Game.World();
  if (!W.RegionCmns) return true;
  TDistWork D(W, *W.RegionCmns);
  const std::vector<TFaction*> Fs = FactionsOf(W);
  D.HostGroups.reserve(Fs.size());
  size_t Groups = 0;
  for (TFaction* F : Fs) {
    D.HostGroups.push_back({F, nullptr, false, {}});
    Groups += static_cast<size_t>(F->Groups.Count());
  }
  D.Table().Clear(Groups);
  // No link changes while the distribution runs: the senders' range searches read the map's
  // links from the flat lists taken here. The plain readings walk the definitions.
  if (const TRegionDefs* Map = GetRegionDefs(); Map && !PlainReadings) D.Range.HoldLinks(*Map);
  auto Cleanup = [&]() {
    for (TFaction* F : Fs) {
      TGroup*& G = HostGroupSlot(D, F).G;
      if (G) F->KillGroup(G, false);
      G = nullptr;
      F->TraceRegions.clear();
    }
  };
  try {
    HostLog({"Starting MakeSupplyDistribution"});
    StartTimer(DistTimer);
    // Each common by its place, as a fetch takes it but for FullDebug's check; a stock is
    // brought back to sound only when one is negative. The same walk notes the commons that
    // the passes below work on (those with structures, and any out of its place) and the last
    // one: nothing in this phase builds or removes a structure, and the passes then read only
    // those commons instead of every one of them again.
    std::vector<std::pair<int32_t, TRegionCmn*>> Working;
    TRegionCmn* LastCmn = nullptr;
    auto Works = [](const TRegionCmn& C, int32_t R) { return C.UID != R || (C.Structures && C.Structures->Count() > 0); };
    // The commons lie apart and each is read and written in several places: the memory is
    // asked for those of a common a few regions ahead.
    constexpr int32_t Ahead = 6;
    for (int32_t R = 0; R < D.Cmns.Count(); ++R) {
      if (R + Ahead < D.Cmns.Count()) PrefetchWorkFields(D.Cmns.Get(R + Ahead));
      TRegionCmn* C = FullDebug ? D.Cmns.Fetch(R) : D.Cmns.Get(R);
      if (!C) continue;
      C->SupplyInfos.Clear();
      C->DistribListMade = false;
      C->SupplyDemand = C->AmmoDemand = C->PowerDemand = 0;
      C->SupplyFlow.fill(0);
      if (C->SupplyStock < 0 || C->AmmoStock < 0 || C->PowerStock < 0) ClampStocks(*C);
      LastCmn = C;
      if (Works(*C, R)) Working.emplace_back(R, C);
    }
    // Every region in order, labelled; the work is left out for a region without structures
    // (at the time it is reached), which neither sends nor spoils: asked, it answers nothing.
    // The commons are taken by place, as a fetch takes them but for FullDebug's check. Under
    // FullDebug and the plain readings every common is fetched and labelled; otherwise only
    // those noted, and the label is left on the last common, as the whole walk leaves it.
    auto EachRegion = [&](const char* Prefix, auto Work) {
      if (FullDebug || PlainReadings) {
        for (int32_t R = 0; R < D.Cmns.Count(); ++R) {
          TRegionCmn* C = FullDebug ? D.Cmns.Fetch(R) : D.Cmns.Get(R);
          if (!C) continue;
          D.SetLabel(*C, Prefix);
          if (PlainReadings || Works(*C, R)) Work(*C);
        }
        return;
      }
      for (const auto& [R, C] : Working) {
        D.SetLabel(*C, Prefix);
        if (Works(*C, R)) Work(*C);
      }
      if (LastCmn) D.SetLabel(*LastCmn, Prefix);
    };
    for (TFaction* F : Fs) F->TraceRegions.clear();
    int32_t N = std::max(1, supNbIter);
    if (W.TurnNumber == W.GetStartTurn())
      N = std::max(1, supNbIter - 2);
    else if (W.TurnNumber == W.GetStartTurn() + 1)
      N = std::max(1, supNbIter - 1);
    for (int32_t J = 1; J <= N; ++J) {
      HostLog({"MakeSupplyDistribution", "Iteration", J, "of", N});
      EachRegion("", [&](TRegionCmn& C) { SendFrom(D, C, J); });
      DumpStocks(D.Cmns, "Dumping supply stocks after Repartition #" + std::to_string(J));
    }
    for (TFaction* F : Fs) NavalResupply(D, F);
    DumpStocks(D.Cmns, "Dumping supply stocks after Naval Resupply");
    Cleanup();
    EachRegion("Checking Supply Spoilage: ", [&](TRegionCmn& C) { D.Cmns.SpoilExcessStocks(C.UID); });
    DumpStocks(D.Cmns, "Dumping supply stocks after Supply Spoilage");
    StopTimer(DistTimer, "MakeSupplyDistribution", false);
    HostLog({"Ending MakeSupplyDistribution"});
    return true;
  } catch (const std::exception& E) {
    Log({"THost.MakeSupplyDistribution", "Exception caught:", E.what(), D.GetLabel()}, sevError);
    Cleanup();
    return false;
  }
}

// ---- resupply under advanced supply -------------------------------------------------------

namespace {

// Passes of resupply from region common C to the units of view V's groups.
void ResupplyPasses(TRegionCmn& C, TRegion* Holder, TRegion* V, bool Neighbour, TRegionCmn* Receiver,
                    const std::vector<int32_t>& OMB, TRegionCmns* Cmns) {
  TRandomBag Bag;
  std::vector<TUnit*> Units;
  bool Moved = true;
  for (int32_t Pass = 0; Pass < MaxPasses && Moved && Holder->HasStock(true); ++Pass) {
    Moved = false;
    FillNeedBag(V, Neighbour, Bag, Units);
    while (Bag.Count() > 0 && Holder->HasStock(true)) {
      TUnit* U = Units[static_cast<size_t>(Bag.Draw(true, true))];
      if (!U->NeedsSupply()) continue;
      for (int32_t T = 0; T < 3; ++T) {
        if (Neighbour && T == 1 && U->GetKind() != 0) continue;
        const int32_t A = std::min(U->GetTotalSuppliesStorage(T) - U->GetTotalCurrentSupplies(T), StockOf(C, T));
        if (A <= 0) continue;
        U->FillSupplies(T, A);
        SetStock(C, T, StockOf(C, T) - A);
        Moved = true;
        if (Neighbour) {
          AddFlow(C, false, T, true, A);
          if (Receiver) AddFlow(*Receiver, false, T, false, A);
        }
      }
      FeedUnitFromStores(U, V->UID, &OMB, Cmns);
    }
  }
}

// What no transfer of supply points changes while the groups share, read once: the storage
// of each type of the groups that take, and the allied control of their regions.
struct TShareCache {
  struct TStore {
    std::array<int32_t, 3> Value{};
    std::array<bool, 3> Known{};
  };
  std::unordered_map<const TGroup*, TStore> Stores;
  std::unordered_map<const TRegion*, int32_t> AlliedControl;
  int32_t Store(TGroup* G, int32_t T) {
    TStore& S = Stores[G];
    const size_t At = static_cast<size_t>(T);
    if (!S.Known[At]) {
      S.Value[At] = G->GetTotalSuppliesStorage(T);
      S.Known[At] = true;
    }
    return S.Value[At];
  }
  int32_t Control(const TRegion* V) {
    auto It = AlliedControl.find(V);
    if (It == AlliedControl.end()) It = AlliedControl.emplace(V, V->GetAlliedControl()).first;
    return It->second;
  }
};

// The groups of Candidates, in order, that G may hand supply to: only supply points move while
// the groups share, so these checks hold for every type and every pass.
void FindTakers(TGroup* G, const std::vector<TGroup*>& Candidates, TFaction* F, bool Neighbours,
                TShareCache& Cache, std::vector<TGroup*>& Takers) {
  Takers.clear();
  for (TGroup* G2 : Candidates) {
    if (G2 == G) continue;
    if (Neighbours) {
      if (G2->GetKind() == 2) continue;
      TRegion* V2 = G2->FindRegionView();
      if (!V2 || Cache.Control(V2) < NeighbourControl) continue;
      if (G2->IsInsideDefendedStructure() && !(G->GetKind() != 0 && V2->GetHarbor())) continue;
    } else if (G2->IsInsideDefendedStructure() && G->InCS != 1) {
      continue;
    }
    if (!F->IsSelfOrAllyUID(G2->FactionUID)) continue;
    Takers.push_back(G2);
  }
}

// Whether the taker has room for type T and stands at or below the level that takes
// (TGroup::HasFreeStorage and TGroup::GetSupplyLevel, its storage read once).
bool TakerWants(TGroup* G2, int32_t T, TShareCache& Cache) {
  const int32_t Store = Cache.Store(G2, T);
  const int32_t Current = G2->GetTotalCurrentSupplies(T);
  if (static_cast<int64_t>(Store) - Current <= 0) return false;
  return SupplyLevelOf(Current, Store) <= TakeLevel;
}

// Supply units of G hand type T to the takers while G stays at or above StopLevel. Its units
// and their storage do not change while the groups share: its supply units are found once,
// and its storage is read from the cache.
void ShareFromGroup(TGroup* G, int32_t T, int32_t StopLevel, const std::vector<TGroup*>& Takers, TShareCache& Cache) {
  std::vector<TUnit*> Givers;
  for (int32_t I = 0; I < G->Count(); ++I)
    if (G->Get(I)->IsSupplyUnit()) Givers.push_back(G->Get(I));
  // TGroup::GetSupplyUnitsStock
  auto Stock = [&] {
    int64_t Sum = 0;
    for (TUnit* U : Givers) Sum += U->GetTotalCurrentSupplies(T);
    return Clamp32(Sum);
  };
  // Whether G stands below StopLevel (TGroup::GetSupplyLevel).
  auto Below = [&] {
    const int32_t Store = Cache.Store(G, T);
    if (Store == 0) return 0 < StopLevel;
    return SupplyLevelOf(G->GetTotalCurrentSupplies(T), Store) < StopLevel;
  };
  bool Moved = true;
  while (Moved) {
    Moved = false;
    if (Stock() == 0 || Below()) return;
    for (TGroup* G2 : Takers) {
      if (!TakerWants(G2, T, Cache)) continue;
      const int32_t Before = Stock();
      TransferSupplyPointsFrom(*G, Givers, G2, T, Before);
      const int32_t After = Stock();
      if (After != Before) Moved = true;
      if (After == 0 || Below()) return;
    }
  }
}

void GroupSharing(const std::vector<TFaction*>& Fs, TRegionCmns* Cmns, bool Neighbours, TShareCache& Cache) {
  // Per group, in the order of the walk (the same for every type): whether it has supply
  // units (-1 not yet asked) and its takers (found at the first type it gives).
  std::vector<int8_t> HasSupplyUnits;
  std::vector<std::vector<TGroup*>> Takers;
  std::vector<uint8_t> TakersFound;
  std::vector<TGroup*> Candidates;
  for (int32_t T = 0; T < 3; ++T) {
    size_t At = 0;
    for (TFaction* F : Fs)
      for (int32_t I = 0; I < F->Groups.Count(); ++I, ++At) {
        TGroup* G = F->Groups.Get(I);
        if (HasSupplyUnits.size() <= At) {
          HasSupplyUnits.resize(At + 1, -1);
          Takers.resize(At + 1);
          TakersFound.resize(At + 1, 0);
        }
        if (HasSupplyUnits[At] < 0) HasSupplyUnits[At] = G->CountSupplyUnits() > 0 ? 1 : 0;
        if (!HasSupplyUnits[At] || G->GetSupplyUnitsStorage(T) <= 0) continue;
        if (!TakersFound[At]) {
          Candidates.clear();
          if (!Neighbours) {
            const TRegionCmn* C = Cmns ? Cmns->Fetch(G->StartSubSpace) : nullptr;
            if (C) Candidates = C->Groups;
          } else if (Cmns) {
            Cmns->GetGroupsInRange(G->StartSubSpace, -1, 1, Candidates);
          }
          FindTakers(G, Candidates, F, Neighbours, Cache, Takers[At]);
          TakersFound[At] = 1;
        }
        ShareFromGroup(G, T, Neighbours ? NeighbourGiveLevel : LocalGiveLevel, Takers[At], Cache);
      }
  }
}

bool HasPillageAttribute(const TUnit* U) { return U->HasAttribute("*pillage*") || U->HasAttribute("*fullpillage*"); }

// HasPillageAttribute for many units while no element changes model: an element's attributes
// are its model's, so each model's answer is read once, from its first element met.
class TPillageModels {
public:
  bool Pillages(const TUnit* U) {
    for (const auto& E : *U) {
      const TModel* M = E->GetModel();
      auto It = Known.find(M);
      if (It == Known.end())
        It = Known.emplace(M, E->HasAttribute("*pillage*") || E->HasAttribute("*fullpillage*")).first;
      if (It->second) return true;
    }
    return false;
  }

private:
  std::unordered_map<const TModel*, bool> Known;
};

}  // namespace

bool THost::CheckAdvResupplyUnits() {
  if (rulSupply <= 1) return true;
  try {
    HostLog({"Starting CheckAdvResupplyUnits"});
    // Nothing moves or changes model here: each unit's balance holds until its stocks change.
    TSupplyBalanceScope Balances;
    // Until the consequences remove units, no stack changes units, leader or region.
    std::optional<TSupplyUsageModScope> UsageMods(std::in_place);
    TWorld& W = Game.World();
    TRegionCmns* Cmns = W.RegionCmns.get();
    const std::vector<TFaction*> Fs = FactionsOf(W);
    const TRegionDefs* Map = GetRegionDefs();
    ForEachUnit(Fs, [&](TGroup* G, TUnit* U) {
      U->Supplied = 0;
      FeedUnitFromStores(U, G->StartSubSpace, &OMBRegions, Cmns);
    });
    ShareAll(Fs);
    ForageRecovery(Cmns, W.TurnNumber);
    for (TFaction* F : Fs)
      for (int32_t K = 0; K < F->Regions.Count(); ++K) {
        TRegion* V = F->Regions.Get(K);
        TRegionCmn* C = Cmns ? Cmns->Fetch(V->UID) : nullptr;
        if (C && V->HasStock(true)) ResupplyPasses(*C, V, V, false, nullptr, OMBRegions, Cmns);
      }
    for (TFaction* F : Fs)
      for (int32_t K = 0; K < F->Regions.Count(); ++K) {
        TRegion* V = F->Regions.Get(K);
        TRegionCmn* C = Cmns ? Cmns->Fetch(V->UID) : nullptr;
        if (!C || !V->HasStock(true)) continue;
        V->FillListLinks(false);
        V->SortListLinks(SortMoveType);
        const std::vector<TRegion*> Links = V->Links;
        for (TRegion* N : Links) {
          if (N->HasSupplyStock(true) || N->GetAlliedControl() < NeighbourControl) continue;
          ResupplyPasses(*C, V, N, true, Cmns->Fetch(N->UID), OMBRegions, Cmns);
        }
      }
    TShareCache Sharing;
    GroupSharing(Fs, Cmns, false, Sharing);
    GroupSharing(Fs, Cmns, true, Sharing);
    ShareAll(Fs);
    ForEachUnit(Fs, [&](TGroup* G, TUnit* U) { FeedUnitFromStores(U, G->StartSubSpace, &OMBRegions, Cmns); });
    // Foraging and pillage.
    TPillageModels Pillagers;
    ForEachUnit(Fs, [&](TGroup* G, TUnit* U) {
      const int32_t R = G->StartSubSpace;
      if (!Map || R < 0 || R >= Map->Count() || Map->IsWater(R)) return;
      TRegionCmn* C = Cmns ? Cmns->Fetch(R) : nullptr;
      TRegion* V = G->FindRegionView();
      if (!C || !V) return;
      bool Pillages = Pillagers.Pillages(U);
      if (!U->IsSupplied()) {
        const int32_t Level = V->GetSupplyLevel();
        if (Level > 0) {
          if (Dice(100) <= std::min(ForageMost, Level * ForagePerLevel)) U->Supplied = 1;
          Pillages = true;
        }
      }
      if (!Pillages || C->Forage == 1) return;
      if (U->HasAttribute("*fullpillage*")) {
        C->Forage = 1;
        return;
      }
      double A = V->GetSupplyLevel();
      if (W.LoyaltyRule) A += V->GetLoyaltyValue() / 10.0;
      if (G->GetPillageValue() / (A + 4) >= Dice(100)) C->Forage = 1;
    });
    ShareAll(Fs);
    UsageMods.reset();
    SupplyConsequences(Fs, Cmns, true);
    HostLog({"Ending CheckAdvResupplyUnits"});
    return true;
  } catch (const std::exception& E) {
    Log({"THost.CheckAdvResupplyUnits", "Exception caught:", E.what()}, sevError);
    return false;
  }
}

// ---- supply under simple supply -----------------------------------------------------------

namespace {

void SimplePasses(TRegion* Payer, TRegion* V, bool Neighbour, const std::vector<TFaction*>&) {
  TRandomBag Bag;
  std::vector<TUnit*> Units;
  const bool Ammo = Payer->HasAmmoFill();
  bool Fed = true;
  for (int32_t Pass = 0; Pass < MaxPasses && Fed && Payer->GetSupply() > 0; ++Pass) {
    Fed = false;
    FillNeedBag(V, Neighbour, Bag, Units);
    while (Bag.Count() > 0 && Payer->GetSupply() > 0) {
      TUnit* U = Units[static_cast<size_t>(Bag.Draw(true, true))];
      if (!U->NeedsSupply()) continue;
      if (!Payer->UseSupplyLevel(1)) U->SetForaging(true);
      U->FillSupplies(0, SimpleRationSupply);
      if (Ammo && (!Neighbour || U->GetKind() == 0)) U->FillSupplies(1, SimpleRationAmmo);
      FeedUnitFromStores(U, V->UID, nullptr, nullptr);
      Fed = true;
    }
  }
}

}  // namespace

bool THost::CheckUnitsSupply() {
  if (rulSupply != 1) return true;
  try {
    HostLog({"Starting CheckUnitsSupply"});
    TSupplyBalanceScope Balances;  // as in the advanced resupply
    TWorld& W = Game.World();
    TRegionCmns* Cmns = W.RegionCmns.get();
    const std::vector<TFaction*> Fs = FactionsOf(W);
    ForEachUnit(Fs, [&](TGroup*, TUnit* U) {
      U->Supplied = 0;
      U->SetForaging(false);
      FeedUnitFromStores(U, -1, nullptr, nullptr);
    });
    ShareAll(Fs);
    for (TFaction* F : Fs) {
      for (int32_t K = 0; K < F->Regions.Count(); ++K) {
        TRegion* V = F->Regions.Get(K);
        if (V->GetSupply() > 0) SimplePasses(V, V, false, Fs);
      }
      for (int32_t K = 0; K < F->Regions.Count(); ++K) {
        TRegion* V = F->Regions.Get(K);
        if (V->GetSupply() <= 0) continue;
        V->FillListLinks(false);
        V->SortListLinks(SortMoveType);
        const std::vector<TRegion*> Links = V->Links;
        for (TRegion* N : Links)
          if (N->GetAlliedControl() >= NeighbourControl && N->GetSupply() <= 0) SimplePasses(V, N, true, Fs);
      }
    }
    ShareAll(Fs);
    ForEachUnit(Fs, [&](TGroup*, TUnit* U) { FeedUnitFromStores(U, -1, nullptr, nullptr); });
    ShareAll(Fs);
    SupplyConsequences(Fs, Cmns, false);
    ForageRecovery(Cmns, W.TurnNumber);
    for (TFaction* F : Fs)
      for (int32_t K = 0; K < F->Regions.Count(); ++K) {
        TRegion* V = F->Regions.Get(K);
        const int32_t Level = V->GetSupplyLevel();
        TRegionCmn* C = Cmns ? Cmns->Fetch(V->UID) : nullptr;
        if (Level == 0 || !C) continue;
        for (TGroup* G : V->RegionGroups)
          for (int32_t I = 0; I < G->Count(); ++I) {
            TUnit* U = G->Get(I);
            if (!U->Foraging && !HasPillageAttribute(U)) continue;
            if (V->GetLoyaltyValue() >= SimplePillageLoyalty) continue;
            const int32_t Roll = Dice(100);
            if (Roll <= G->GetPillageValue() / 100.0 * (100.0 / Level)) {
              C->Forage = 1;
              if (FullDebug) HostLog({"Region", RegionName(*C), "is pillaged"});
            }
          }
      }
    HostLog({"Ending CheckUnitsSupply"});
    return true;
  } catch (const std::exception& E) {
    Log({"THost.CheckUnitsSupply", "Exception caught:", E.what()}, sevError);
    return false;
  }
}

bool THost::MakeSupplyDistributionOfNextTurn() {
  return MakeSupplyDistribution(Game.World().TurnNumber + 1);
}
