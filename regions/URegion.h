// A faction's views of the regions it is concerned with: its control and loyalty there, its
// groups present, the structures it owns there, siege, harbour and colonial state,
// entrenchment, supply levels and its AI's values. A faction keeps its views sorted by
// region UID and makes them on demand. Saved as "{Region}" blocks in the faction's record.
#pragma once

#include <bitset>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/UGlobClasses.h"
#include "core/UGlobTypes.h"
#include "core/USettings.h"
#include "platform/UObjectList.h"
#include "regions/UStructures.h"

class TFaction;
class TLineSpan;
class TGroup;
class TListRegions;
class TRegionCmn;
class TRegionDef;
class TStructure;
class TStructures;
class TUnit;
class TIntList;
class TSubUnit;
class TAbiSubU;
class TTradeAreaInfo;
class TTextWriter;

constexpr int32_t ProdCacheStale = INT32_MIN;

class TRegion : public TUIDObject {
public:
  // The view of region RegionUID in the list Owner (which may be nil).
  TRegion(int32_t RegionUID, TListRegions* Owner);
  // A view read from its "{Region}" block; nil when the block could not be read.
  static std::unique_ptr<TRegion> CreateFromList(const TStringList& Lines, TListRegions* Owner);
  static std::unique_ptr<TRegion> CreateFromList(TLineSpan Lines, TListRegions* Owner);
  ~TRegion() override;
  // Every faction's view of every region, made and freed with a game: room from a pool.
  static void* operator new(size_t Size);
  static void operator delete(void* P, size_t Size) noexcept;
  TRegion(const TRegion&) = delete;
  TRegion& operator=(const TRegion&) = delete;

  // What the daily passes over every view of every faction read of it (the region rebuilds,
  // control, construction, the fleets' check, emptiness) comes first, together: the base's
  // fields before it fill more than a cache line, and these spread over three lines of the
  // view did cost each pass a trip to memory per line for views that are mostly idle.
  int32_t Control = 0;   // 0 .. 100
  int32_t Loyalty = 0;   // -1 .. 100
  int32_t PrevControl = 0;  // control before the day's change; -1 not recorded
  std::vector<TGroup*> RegionGroups;  // the faction's groups here, not owned
  std::unique_ptr<TStructures> RegionStructures;  // the faction's structures here, owned
  TListRegions* Regions = nullptr;
  int32_t ColonialPen = 0;     // 0 .. 101
  bool Besieged = false;
  bool HarborOperating = false;
  bool NoWaterAccess = false;
  int32_t SupplyLevelStruc = -1;  // -1 not computed
  int32_t SupplyLevelCiv = -1;
  int32_t ColonialStatus = 0;  // -3 .. 5
  int32_t EntrenchPts = 0;
  int32_t EntrenchPtsStruct = 0;
  int32_t AIPick = 0;
  std::vector<TRegion*> Links;  // the faction's views of the linked regions, on demand
  int32_t WasBesieged = 0;
  int32_t PendingLoyalty = 0;
  int32_t AISelfVal = 0, AIOwnVal = 0;
  // Working values that only the AI and the faction's theatre set-up set and read.
  int32_t AIThreat = 0, AIOwnPower = 0, AIOppPower = 0, AINeed = 0, AIOwnHarbor = 0,
          AIOppHarbor = 0, AISelfNav = 0;
  double AILocalRatio = 0.0;
  // The AI's per-pass scratch of the region: local threat and the spill of the spreading pass,
  // power committed to hold it, naval sum, cached naval control (-1 not asked yet, 0 no, 1
  // yes) and landing value.
  int32_t AILocalThreat = 0, AIThreatSpill = 0, AIGarrison = 0, AINavalSum = 0, AINavalControl = -1,
          AILandingValue = 0;
  int32_t FlagFacDef = -1;  // -1 not computed
  TAssetVector ProdCache;   // first amount ProdCacheStale while not computed

  TRegionDef* GetRegionDef() const;
  // The region's common in the running game; nil when none.
  TRegionCmn* GetRegionCmn() const;
  TFaction* GetFaction() const;
  int32_t GetFactionUID() const;
  // Name, first taken from the region definition when empty.
  const std::string& GetName();
  void SetControl(int32_t V);
  void SetLoyalty(int32_t V);
  void SetColonialPen(int32_t V);
  void SetColonialStatus(int32_t V);
  void SetEntrenchPts(int32_t V);
  void SetEntrenchPtsStruct(int32_t V);
  void SetAIPick(int32_t V) { AIPick = V; }
  // The faction's loyalty in the region: under "rulSimpleLoyalty" the shared loyalty seen
  // from the faction's side (GetSimpleLoyalty), else the stored value.
  int32_t GetLoyalty() const;
  // No structure, no group, and neither control, loyalty nor colonial penetration above 0.
  // Asked of every view of every faction at each world refresh, hence inline.
  bool IsEmpty() const {
    return Control <= 0 && RegionGroups.empty() && ColonialPen <= 0 && RegionStructures->Count() == 0 &&
           GetLoyaltyValue() <= 0;
  }
  // The region is one of the faction's capitals.
  bool IsCapital() const;
  // Clears Links, then adds the faction's view of each linked region in link order,
  // made when missing with Create, else skipped.
  void FillListLinks(bool Create);
  // Orders Links by the day cost of their terrain in fair weather for MoveType, cheapest
  // first, equal costs in their former order; impassable ones leave the list (reported).
  void SortListLinks(int32_t MoveType);

  // Besieged := the view has structures and IsBesieged (without the loyalty test) holds.
  void UpdateBesieged();
  // Refreshes HarborOperating and NoWaterAccess (the blockade test).
  void CalcOperatingHarbor();
  // The "Supply" figure of the record: with "rulSupply" 2 or more the common's supply stock
  // when the view has structures; with "rulSupply" 1 the structures' and the countryside's
  // supply levels (computed when not yet known); else 0.
  int32_t GetSupply() const;
  // One of the view's structures fills ammunition ("FillAmmo").
  bool HasAmmoFill() const;

  // ---- population ----
  int32_t GetControlledPop();
  int32_t GetOwnedUrbanPop();
  int32_t GetControlledRuralPop();
  int32_t GetCtrlServiles();
  int32_t GetCtrlPeasants();
  int32_t GetCtrlWorkers();
  int32_t GetCtrlMiddle();
  int32_t GetCtrlUpper();
  int32_t GetCtrlAristos();
  double GetPopGrowthRate();
  bool IsMartialLawApplied();
  // 0 the capital's, 1 a national one, 2 foreign.
  int32_t GetReligionStatus();
  int32_t GetEthnicStatus();
  // ---- end of population ----

  // ---- region view operations ----
  // Groups of the view. Attach and detach update the region common of the group's region.
  void AttachGroup(TGroup* Group, bool Report);
  void DetachGroup(TGroup* Group, bool Report);
  TGroup* GetGroupByUID(int32_t FactionUID, int32_t GroupUID) const;
  TGroup* GetGroupOfKind(int32_t Kind) const;
  bool HasLandGroup() const { return GetGroupOfKind(0) != nullptr; }
  int32_t CountGroupsOfKind(int32_t Kind, bool ExcludeInside) const;
  bool HasFleet() const { return GetGroupOfKind(2) != nullptr; }
  bool HasDockedFleet() const;  // a fleet in a harbour
  // A land stack carried by a fleet that can land it (link state 5), whose next region is
  // RegionUID.
  bool HasLandGroupCarriedTo(int32_t RegionUID) const;
  bool HasLandGroupInside() const;
  bool HasLandGroupInAttack() const;
  bool HasLandGroupInDefence() const;
  // Appends the UID of every unit of every group; with Clear the list is emptied first.
  void GetUnitList(TIntList* List, bool Clear) const;
  int32_t GetNumOfUnitsOfTypes(const std::bitset<256>& SubTypes) const;
  int32_t GetNumOfSubUnitsOfTypes(const std::bitset<256>& SubTypes) const;
  // With WithCombined each entry of a unit's combination history of the definition counts.
  int32_t CountUnitsOfDef(int32_t UnitDef, bool WithCombined) const;
  // Units with a leader able to lead that kind of the rank (or at least the rank).
  int32_t CountLeaders(int32_t Rank, int32_t Kind, bool AtLeast) const;
  int32_t GetPowerOfKind(int32_t Kind) const;
  int32_t GetFleetsPower() const { return GetPowerOfKind(2); }
  // The total weight of the stacks of that kind that may move (not fixed or slower than 20).
  int32_t GetWeightOfKind(int32_t Kind) const;
  // The fleet that is not fixed with the most free transport capacity; nil when none.
  TGroup* GetBestFleet() const;
  // Filter bits: 1 skip passive groups, 2 skip groups not in attack, 4 skip groups inside a
  // structure, 8 skip groups outside; 1024 skip groups of leaders only and weigh by the other
  // units, 2048 weigh by combat units, 4096 by supply units. Nil when none can be drawn.
  TGroup* GetRandomGroup(int32_t Filter) const;
  // A uniform draw among the units of all groups (of that sub-type unless -1).
  TUnit* GetRandomUnit(int32_t SubType, bool SkipLoneLeaders) const;
  // Every group inside a structure leaves it; true when one was inside.
  bool ExpelGroupsFromStructures();
  // Makes this view the group's region; false (reported) when it cannot.
  bool SetGroupHome(TGroup* Group);
  // The group is bound here, placed on its faction's slot, outside any structure.
  bool PlaceGroup(TGroup* Group);
  // Structures of the view.
  bool AddStruc(std::unique_ptr<TStructure>& Struc);
  void RemoveStruc(TStructure* Struc);
  TStructure* GetHarbor() const;
  TStructure* GetCity() const;
  TStructure* GetDepot() const;
  TStructure* GetFort() const;
  TStructure* GetCityScapeStruc() const;
  TStructure* GetStrucByUID(int32_t AUID) const;
  TStructure* GetStrucOfKind(int32_t Kind) const;
  std::string GetDisplayName(bool CityFirst);
  int32_t GetBuildWeight(int32_t Kind) const;
  // Structures whose definition's "ResourceNeed" is the value.
  int32_t CountStrucsOfResource(int32_t Value) const;
  int32_t GetSubKind1Count() const { return CountStrucsOfSubKind(1); }
  int32_t GetSubKind2Count() const { return CountStrucsOfSubKind(2); }
  int32_t GetSubKind3Count() const { return CountStrucsOfSubKind(3); }
  int32_t CountStrucsOfSubKind(int32_t SubKind) const;
  bool HasFillAmmoStruc() const;
  // A structure whose definition recovers that kind from its replacement level on; never in
  // a cut-off city.
  bool HasRecoveryStruc(int32_t RecoveryKind) const;
  // Other values.
  // The day cost of the region's terrain; the impassable cost without one.
  int32_t GetDayCost(int32_t Weather, int32_t MoveType) const;
  // GetLoyalty, reading the stored value in place when that is its answer.
  int32_t GetLoyaltyValue() const { return rulSimpleLoyalty ? GetLoyalty() : Loyalty; }
  int32_t GetSimpleLoyalty() const;
  // The faction's detection value here for land (0) or sea (2) groups; WithFriends raises
  // it to the values of the friendly factions' views.
  int32_t GetDetectValue(int32_t Kind, bool WithFriends) const;
  // The faction sees nothing of that kind here, its neighbours' view included.
  bool IsFogged(int32_t Kind) const;
  void DecayEntrenchment();
  bool IsBesieged(bool WithLoyalty) const { return IsBesieged(WithLoyalty, 51); }
  // The same, a region under the loyalty rule counting as besieged while the faction's
  // loyalty there is below LoyaltyBelow and no friendly stack stands in it.
  bool IsBesieged(bool WithLoyalty, int32_t LoyaltyBelow) const;
  // Fleets may not stay in a land region where their faction has no usable harbour: they
  // are captured, sent to sea or destroyed. True when fleets were sent on.
  bool CheckEjectFleets();
  // ---- end of region view operations ----
  // The prevailing commanding leader able to lead that kind; nil when none.
  TSubUnit* GetBestLeaderByAbi(int32_t Kind);
  // That leader's best ability of type 3 in the scope; nil without leader.
  TAbiSubU* GetBestLeaderAbility(int32_t Kind, int32_t Scope);

  // ---- region update and queries ----
  // The control of the factions friendly to the view's faction in the region, its own
  // included; 0 in a world without region commons.
  int32_t GetAlliedControl() const;
  // ---- end of region update and queries ----

  // ---- region supply, harbours and production ----
  // Harbours and blockade. CalcOperatingHarbor (above) sets HarborOperating and
  // NoWaterAccess: the harbour operates while one adjacent water region is not blockaded.
  bool HasAdjEnemyFort();
  // An enemy land stack able to bombard stands on a coast next to this water region;
  // Power := their power.
  bool CalcAdjEnemyFort(int32_t& Power);
  bool HasAdjFriendlyFort();
  bool IsHarborBlockaded() const { return !HarborOperating; }
  // The naval strength still missing to blockade this water region (may be 0 or below).
  int32_t GetSUToBlockade();
  bool HasDockableHarbor() const;
  // For a water region: adds to Power the power of the groups at war with the view's faction
  // that can bombard from the adjacent open land regions (under "rulStraitBlockOn" only across
  // a crossing the map marks); true when there is any.
  bool GetShoreBombardPower(int32_t& Power) const;
  bool IsConnected() const;
  bool IsTransportNode() const;
  TTradeAreaInfo* GetTradeArea() const;
  int32_t GetTransportValue() const;
  // Supply sources: an accepted supply centre, a city of level 3 or a harbour of level 2
  // that operates.
  bool IsSupplySource(bool CheckSiege) const;
  bool IsNearSupplySource(bool CheckSiege);
  TRegion* GetBestSupplySource(bool CheckSiege);
  // The supply levels of the simple supply rule.
  int32_t GetStrucSupplyLevel(bool Force);
  int32_t GetSupplyLevel() const;
  void CalcSupplyLevels();
  int32_t GetStrucSupplyCached();
  int32_t GetCivSupplyCached();
  // Takes Amount from the structures' level (true), else from the countryside's (false).
  bool UseSupplyLevel(int32_t Amount);
  bool HasStructures() const { return RegionStructures && RegionStructures->Count() > 0; }
  bool IsSupplyReceiver() const;
  bool HasStock(bool CheckOwner) const;
  bool HasSupplyStock(bool CheckOwner) const;
  // Type 0 supply, 1 ammunition, 2 power: the stock less twice the stacks' need and three
  // quarters of the structures' want; may be negative.
  int32_t GetFreeStock(int32_t Type) const;
  // The same with the stacks' need for the type given (GetSupplyNeed's figure).
  int32_t GetFreeStockFor(int32_t Type, int32_t Need) const;
  int32_t GetTotalFreeStock() const;
  bool HasNoFreeStock() const;
  // The sum of the supply usage of the view's stacks for the type.
  int32_t GetSupplyNeed(int32_t Type) const;
  // Production for the faction: slots 0, 11, 12, 14 (assets) and 15 to 17 (structures).
  void GetAssetsProduction(TAssetVector& Assets);
  void GetAssetsProductionCached(TAssetVector& Assets);
  void GetStrucProduction(TAssetVector& Assets);
  bool IsOMBIncomeRegion() const;
  bool IsOMBWarfareRegion() const;
  int32_t GetFleetsTransportCapacity(bool OnlyIncome) const;
  // The commerce ships ("*CommerceShip*" with its number) of the naval stacks of the view;
  // with OnlyIncome, 0 outside the off-map income regions.
  int32_t GetCommerceShipsNb(bool OnlyIncome) const;
  // With "rulSupply" 1 or less the commerce ships; otherwise the larger of the fleets'
  // transport capacity and the commerce ships.
  int32_t GetCommerceCapacity(bool OnlyIncome) const;
  // ---- end of region supply, harbours and production ----

  // Appends the "{Region}" block; false for no list.
  bool Serialize(TStringList* Dest) const;
  // The same record written into W at its indentation.
  bool Serialize(TTextWriter& W) const;
  // Reads one "{Region}" block; false (reported) when it is not one.
  bool UnSerialize(const TStringList* Lines);
  bool UnSerialize(TLineSpan Lines);



private:
  void Init();
};

// A faction's views, owned, sorted by region UID, at most one per region.
class TListRegions : public TObjectList<TRegion> {
public:
  explicit TListRegions(TFaction* Owner = nullptr) : OwnerFaction(Owner) {}
  TFaction* OwnerFaction = nullptr;

  // Appends, then re-sorts; answers the position it was appended at.
  int32_t Add(std::unique_ptr<TRegion> View);
  int32_t Add(TRegion* View) { return Add(std::unique_ptr<TRegion>(View)); }
  // The list's own changes by position, kept in the look-up index.
  void Insert(int32_t Index, std::unique_ptr<TRegion> View);
  void Delete(int32_t Index);
  std::unique_ptr<TRegion> Extract(int32_t Index);
  void Clear();
  // Frees the view and re-sorts; answers its former position (-1 when not in the list).
  int32_t Remove(TRegion* View);
  // The view of the region; with Create a new one is made when there is none, else nil.
  TRegion* Fetch(int32_t RegionUID, bool Create) {
    TRegion* V = FindIndexed(RegionUID);
    return V ? V : FetchSearched(RegionUID, Create);
  }
  // The view of the region, nil when none (nothing made, nothing reported).
  TRegion* Find(int32_t RegionUID) const {
    TRegion* V = FindIndexed(RegionUID);
    return V ? V : FindSearched(RegionUID);
  }
  // The look-up index as it stands, for a pass asking region after region: Slots[U] is the
  // view Find answers for region U when it is not nil and its UID is U; with no slot (the
  // answer 0) only Find answers. Making a view may move the index: ask again after a Fetch.
  size_t IndexSlots(TRegion* const*& Slots) const {
    Slots = FByUID.data();
    return FDuplicates ? 0 : FByUID.size();
  }
  // Find, answering nil at once where the map of held regions (MayHold) says there is no
  // view: a pass asking one region of every faction reads a bit instead of a slot.
  TRegion* FindHeld(int32_t RegionUID) const { return MayHold(RegionUID) ? Find(RegionUID) : nullptr; }
  // False only when the index alone says the list holds no view of the region (as an empty
  // slot of IndexSlots says): a pass asking one region of every faction reads a bit of a
  // small map here instead of a slot of each faction's large index.
  bool MayHold(int32_t RegionUID) const {
    const uint32_t U = static_cast<uint32_t>(RegionUID);
    if (FDuplicates || U >= FByUID.size()) return true;
    return ((FHeld[U >> 6] >> (U & 63)) & 1) != 0;
  }
  // No view Find answers has a region UID at or above this bound.
  int32_t FindBound() const {
    return FDuplicates || FUnindexed > 0 ? INT32_MAX : static_cast<int32_t>(FByUID.size());
  }
  // Fetch with Create for a pass that asks regions one after the other: a view to be made
  // may be made into Made instead, to join the list with AddMade, which must come before
  // the list is read otherwise.
  TRegion* FetchDeferred(int32_t RegionUID, std::vector<std::unique_ptr<TRegion>>& Made);
  // The views made by FetchDeferred join the list as Fetch would have added them; Made is
  // left empty.
  void AddMade(std::vector<std::unique_ptr<TRegion>>& Made);
  // Every view that is not empty has the views of its linked regions made.
  void AddAdjacentRegions();
  // True when some structure of some view has exactly that name.
  bool HasStrucNamed(const std::string& Name) const;

private:
  // The views by region UID: every region entry asks every faction for its view of the
  // region, and a search of the sorted list grows with the views a faction holds. Views of
  // UIDs beyond the index, or a second view of one region, send the look-ups back to the
  // search, which answers as before.
  std::vector<TRegion*> FByUID;
  std::vector<uint64_t> FHeld;  // bit U: FByUID[U] is not nil
  int32_t FUnindexed = 0;    // views whose UID has no place in the index
  bool FDuplicates = false;  // some region has two views (until the list is emptied)
  void IndexAdd(TRegion* View);
  void IndexRemove(const TRegion* View);
  // The view the index holds for the region when the index alone answers for it; nil
  // otherwise (no view there, or the search must be asked).
  TRegion* FindIndexed(int32_t RegionUID) const {
    if (FDuplicates || static_cast<uint32_t>(RegionUID) >= FByUID.size()) return nullptr;
    TRegion* V = FByUID[static_cast<size_t>(RegionUID)];
    return V && V->UID == RegionUID ? V : nullptr;
  }
  // The whole look-up behind Find and Fetch, for what the index did not answer.
  TRegion* FindSearched(int32_t RegionUID) const;
  TRegion* FetchSearched(int32_t RegionUID, bool Create);
  // Every slot holds a view and the views stand in region order.
  bool InRegionOrder() const;
  // Views sorted by region, none in the list, merged into a list in region order.
  void MergeMade(std::vector<std::unique_ptr<TRegion>>& Made);
};
