// A faction's views of the regions it is concerned with: its control and loyalty there, its
// groups present, the structures it owns there, siege, harbour and colonial state,
// entrenchment, supply levels and its AI's values. A faction keeps its views sorted by
// region UID and makes them on demand. Saved as "{Region}" blocks in the faction's record.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/UGlobClasses.h"
#include "core/UGlobTypes.h"
#include "platform/UObjectList.h"

class TFaction;
class TGroup;
class TListRegions;
class TRegionCmn;
class TRegionDef;
class TStructures;

// A stack as a faction sees it in a region: whose it is, whether it is naval, and the
// attribute texts of its units. The economy's commerce-ship counts read it until the views
// hold the real stacks (RegionGroups).
struct TStackView {
  int32_t FactionUID = -1;
  bool Naval = false;
  std::vector<std::string> UnitAttributes;
};

constexpr int32_t ProdCacheStale = INT32_MIN;

class TRegion : public TUIDObject {
public:
  // The view of region RegionUID in the list Owner (which may be nil).
  TRegion(int32_t RegionUID, TListRegions* Owner);
  // A view read from its "{Region}" block; nil when the block could not be read.
  static std::unique_ptr<TRegion> CreateFromList(const TStringList& Lines, TListRegions* Owner);
  ~TRegion() override;
  TRegion(const TRegion&) = delete;
  TRegion& operator=(const TRegion&) = delete;

  int32_t SupplyLevelStruc = -1;  // -1 not computed
  int32_t SupplyLevelCiv = -1;
  int32_t Control = 0;   // 0 .. 100
  int32_t Loyalty = 0;   // -1 .. 100
  bool HarborOperating = false;
  bool NoWaterAccess = false;
  bool Besieged = false;
  int32_t ColonialPen = 0;     // 0 .. 101
  int32_t ColonialStatus = 0;  // -3 .. 5
  int32_t EntrenchPts = 0;
  int32_t EntrenchPtsStruct = 0;
  int32_t AIPick = 0;
  TListRegions* Regions = nullptr;
  std::vector<TGroup*> RegionGroups;  // the faction's groups here, not owned
  std::unique_ptr<TStructures> RegionStructures;  // the faction's structures here, owned
  std::vector<TRegion*> Links;  // the faction's views of the linked regions, on demand
  int32_t WasBesieged = 0;
  int32_t PrevControl = 0;  // control before the day's change; -1 not recorded
  int32_t PendingLoyalty = 0;
  int32_t AISelfVal = 0, AIOwnVal = 0;
  // Working values that only the AI and the faction's theatre set-up set and read.
  int32_t AIThreat = 0, AIOwnPower = 0, AIOppPower = 0, AINeed = 0, AIOwnHarbor = 0,
          AIOppHarbor = 0, AISelfNav = 0;
  double AILocalRatio = 0.0;
  int32_t FlagFacDef = -1;  // -1 not computed
  TAssetVector ProdCache;   // first amount ProdCacheStale while not computed

  // Until the views hold the real stacks: the stacks the economy reads, and whether the
  // region brings the faction trade income.
  bool IsTradeIncomeRegion = false;
  std::vector<TStackView> Stacks;
  // Units with the attribute "*CommerceShip*" in the naval stacks of the view; with
  // OnlyIncomeRegion, 0 unless the region brings the faction trade income.
  int32_t GetCommerceShipsNb(bool OnlyIncomeRegion) const;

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
  // The faction's loyalty in the region. Under "rulSimpleLoyalty" it follows the faction's
  // side (the region view operations, built later, with the faction's side); until then the
  // stored value is answered in both cases.
  int32_t GetLoyalty() const;
  // No structure, no group, and neither control, loyalty nor colonial penetration above 0.
  bool IsEmpty() const;
  // Clears Links, then adds the faction's view of each linked region in link order,
  // made when missing with Create, else skipped.
  void FillListLinks(bool Create);
  // Orders Links by the day cost of their terrain in fair weather for MoveType, cheapest
  // first, equal costs in their former order; impassable ones leave the list (reported).
  void SortListLinks(int32_t MoveType);

  // Refreshes Besieged. The siege test comes with the region view operations (it reads the
  // groups of every faction in the region); until then the flag stays as it is.
  void UpdateBesieged();
  // Refreshes HarborOperating and NoWaterAccess. The blockade test comes with the region
  // supply and harbours; until then the flags stay as they are.
  void CalcOperatingHarbor();
  // The "Supply" figure of the record: with "rulSupply" 2 or more the common's supply stock
  // when the view has structures; with "rulSupply" 1 the structures' and the countryside's
  // supply levels (computed with the region supply, built later: levels not yet computed
  // count 0); else 0.
  int32_t GetSupply() const;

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

  // Appends the "{Region}" block; false for no list.
  bool Serialize(TStringList* Dest) const;
  // Reads one "{Region}" block; false (reported) when it is not one.
  bool UnSerialize(const TStringList* Lines);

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
  // Frees the view and re-sorts; answers its former position (-1 when not in the list).
  int32_t Remove(TRegion* View);
  // The view of the region; with Create a new one is made when there is none, else nil.
  TRegion* Fetch(int32_t RegionUID, bool Create);
  // Every view that is not empty has the views of its linked regions made.
  void AddAdjacentRegions();
  // True when some structure of some view has exactly that name.
  bool HasStrucNamed(const std::string& Name) const;
};
