// Units: one formation of one unit definition inside a stack, owning its elements; its
// creation record, construction, attachment to a stack, the creation of its elements and the
// "{Unit}" save record.
#pragma once

#include <bitset>
#include <map>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/UKeyedLists.h"
#include "forces/UMoveCostCache.h"
#include "forces/USubUnit.h"
#include "platform/UObjectList.h"
#include "platform/UStringList.h"

class TFaction;
class TLineSpan;
class TTagLines;
class TFactions;
class TGroup;
class TUnitDef;
class TRegion;
class TPathNode;
class TIntList;
class TTextWriter;
struct TPowerMemo;

// A set of model families or model sub-types (0 .. 255).
using TCodeSet = std::bitset<256>;

// The most elements a unit may reach by combination.
constexpr int32_t MaxElementsPerUnit = 33;

// The creation record of a unit; InitUnitStruc gives the defaults. Spares keep the record's
// shape and are read by nothing.
struct TUnitStruc {
  int32_t UID = 0;
  int32_t UnitType = 0;
  int32_t Spare3 = 0;
  int32_t StartSubSpace = 0;
  int32_t Active = 0;
  int32_t ParentGroupUID = 0;
  int32_t FactionUID = 0;
  int32_t MovePoints = 0;
  std::string Name;
  std::string Name2;
  int32_t Supplied = 0;
  int32_t HasActed = 0;
  int32_t Spare13 = 0, Spare14 = 0;
  int32_t HideOverride = 0;
  int32_t FixType = 0;
  int32_t GarrisonRegion = 0;
  std::string Spare18;
};

void InitUnitStruc(TUnitStruc& Struc);

class TUnit : public TStampedList<TSubUnit> {
public:
  // A new unit. When a creation check fails it is reported and Created stays false: such a
  // unit must only be freed.
  explicit TUnit(const TUnitStruc& Struc);
  ~TUnit() override;
  // Made and freed in tens of thousands with a game: their room comes from a pool.
  static void* operator new(size_t Size);
  static void operator delete(void* P, size_t Size) noexcept;

  // A unit read from the lines of one "{Unit}" record; it may come out without elements (the
  // stack's reader drops it then). Tags: the lines of the record that may begin with a tag,
  // when the stack's reader found them already.
  static std::unique_ptr<TUnit> CreateFromRecord(const TStringList& Lines);
  static std::unique_ptr<TUnit> CreateFromRecord(TLineSpan Lines, const TTagLines* Tags = nullptr);

  // ---- saved integers, in record order ----
  int32_t UID = 0;
  int32_t UnitType = 0;
  int32_t FormationLevel = 0;
  int32_t StartSubSpace = 0;
  int32_t Active = 0;
  int32_t ParentGroupUID = -1;
  int32_t FactionUID = 0;
  int32_t MovePoints = 0;
  int32_t Supplied = 0;
  int32_t HasActed = 0;
  int32_t MoveTarget = 0;
  int32_t HideOverride = 0;
  int32_t FixType = 0;
  int32_t GarrisonRegion = 0;
  int32_t FormationPaid = 0;
  int32_t StratMoveTarget = -1;
  int32_t PrevMoveTarget = 0;
  int32_t PrevMovePoints = 0;
  int32_t PaymentPending = 0;
  int32_t Reserved1 = 0, Reserved2 = 0, Reserved3 = 0;

  // ---- saved strings, in record order ----
  std::string Name;
  std::string ShortName;
  std::string CombinedName;
  std::string CreationName;
  std::string SpareText1;
  std::string CombinedUnits;  // "&"-closed entries; its entries carry escaped names
  std::string FlavorName;
  std::string TransferTitle;
  std::string GHQTag;
  std::string GHQLink;
  std::string CbtPowerText;  // rebuilt before every write
  std::string SpareText2;

  // ---- working state ----
  std::vector<int32_t> TerrainMoveBonus;  // per terrain; MinInt: not computed
  int32_t TerrainBonusMark = -2;
  int32_t TargetUID = -1;
  uint8_t Pillage = 0;
  int32_t SubTypeCache = -1;
  std::string ImageSuffix;
  int32_t HitsPercCache = -1, PowerCache = -1, AvgCohesionCache = -1, AvgMaxCohesionCache = -1,
          SupplyPercCache = -1;
  int32_t SavedMovePoints = 0, SavedMoveTarget = 0;
  int32_t AvgExpLevelCache = -1, DefModelCountCache = -1;
  uint8_t OrphanMark = 0;
  int32_t ShownUnitTypeCache = -1;
  int32_t AppointedLeader = -1;
  std::vector<bool> AbilityTypeFlags;
  TMoveCostCache MoveCostCache;  // step key -> cost, filled while hosting
  TSubUnit* PaceElement = nullptr;  // kept by a TPaceScope
  bool PaceKept = false;
  TStepKit PaceKit;  // what the steps read of the unit and its pace element, kept with it
  uint8_t AIMark = 0;
  bool AIRelocated = false;  // moved strategically by the computer player in this faction's pass
  bool Created = false;  // the creation checks passed (always true for a read unit)

  // ---- record ----
  bool Serialize(TStringList& Lines);
  // The same record written into W at its indentation.
  bool Serialize(TTextWriter& W);
  // The same, the power summed with the stack's other units' in one write that shares Memo.
  bool Serialize(TTextWriter& W, TPowerMemo& Memo);
  bool UnSerialize(const TStringList& Lines);
  bool UnSerialize(TLineSpan Lines, const TTagLines* Tags = nullptr);

  // ---- attachment ----
  TGroup* GetGroup() const { return Group; }
  void SetParentGroupUID(int32_t AUID);
  void SetParentGroup(TFactions* Factions);
  bool Bind(TGroup* AGroup);
  bool Unbind();
  bool HasMoved();
  int32_t cfGetCurrSubSpace();

  // ---- elements ----
  TSubUnit* Get(int32_t Index) const { return TStampedList<TSubUnit>::Get(Index); }
  // Moves whenever the element list changes (TStampedList): a walk kept over the list holds
  // while it has not moved.
  uint64_t ElementsChanged() const { return Changed(); }
  void TouchElements() { Touch(); }
  // The last number a unit's list took: while it stays, no unit's list has changed (nor has a
  // unit been made).
  static uint64_t ElementsTouched() { return LastTouched(); }
  int32_t GetNominalCapacity() const;
  bool AddSubUnit(TSubUnit* Element);  // takes ownership when it answers true
  TSubUnit* CreateSubUnits(int32_t ModelUID, int32_t Count, int32_t HitsPerc,
                           int32_t CohesionPerc, const std::string& AName);
  bool FillFromUnitDef(int32_t Count, int32_t HitsPerc, int32_t CohesionPerc,
                       int32_t TrainingRounds);
  void RaiseExpLevels(int32_t Rounds, bool WithLeaders, bool LeadersOnly);
  void AddHitsPercent(int32_t Percent, bool WithLeaders, bool LeadersOnly);
  void AddCohesionPercent(int32_t Percent, bool WithLeaders, bool LeadersOnly);
  void SetModels(bool WithTechUpgrade, int32_t ModelUID);
  void Assign(TUnit& Other);

  // ---- names ----
  // Sets the unit's own name, cleaned of control characters (see forces/URecordText.h).
  void SetName(const std::string& AName);
  // The display name: a lone leader's name (its element follows it), a headquarters led by
  // its leader, a combined headquarters' formation name (chosen once and kept), an unlinked
  // headquarters with its localized mark; else the unit's own name.
  std::string GetName() const;
  std::string GetBaseName() const { return Name; }
  // The leader form of the name under GHQ command, else the flavour name.
  std::string GetTitledName() const;
  // The short form; at most 17 characters of the display name when every short form is empty.
  std::string GetShortName() const;

  // ---- small accessors ----
  TFaction* GetFaction() const;
  TUnitDef* GetUnitDef() const;  // nil (no report) when the UID names no definition
  TSubUnit* GetLeader() const;   // the first leader element; nil when none
  // The combat power: the elements' power, weighted by the leader's value.
  int32_t GetPower() const;
  // The same power, summed with other units' in one computation that shares Memo.
  int32_t GetPower(TPowerMemo& Memo) const;
  void SetMovePoints(int32_t Value) { MovePoints = Value; }
  void SetTargetUID(int32_t Value) { TargetUID = Value; }
  void ResetCachedValues();
  void ResetTerrainBonuses();
  void ClearMoveCostCache();

  // ---- unit queries ----
  // Element access and picks.
  TSubUnit* GetSubUnit(int32_t Index) const { return Get(Index); }
  int32_t IndexOfSubUnit(const TSubUnit* Element) const;
  // The element of that UID; nil when none, reported unless Silent.
  TSubUnit* GetByUID(int32_t AUID, bool Silent) const;
  TSubUnit* PickRandomSubUnit(bool NoLeader) const;
  TSubUnit* PickRandomSubUnitOfSubTypes(const TCodeSet& SubTypes, bool NoLeader) const;
  TSubUnit* GetFirstCombatSubUnit() const;
  // The faction's view of the unit's region, made when missing; nil without faction.
  TRegion* GetRegion() const;
  int32_t GetKind() const;  // of the first element's model; 0 without elements
  void ListModels(TDoubleList& List) const;
  int32_t GetBuildCategory() const;  // of the definition; -1 without one
  // The definition's model UIDs and their element counts, two parallel lists (emptied first).
  void GetDefModels(TIntList& List) const;
  void GetDefModelCounts(TIntList& List) const;
  // Some element's model differs from the one the faction would field for it now.
  bool HasOutdatedModels() const;
  // Leaders.
  int32_t GetLeaderRank() const;
  int32_t CountLeaders() const;
  bool IsLeaderWithTroops() const;
  // Families, sub-types and roles.
  int32_t CountFamily(int32_t Family) const;
  int32_t CountElementsOfFamilies(const TCodeSet& Families) const;
  bool HasGHQElement() const { return CountFamily(11) > 0; }
  bool HasHQElement() const { return CountFamily(12) > 0; }
  bool IsCombatUnit() const { return !IsSupportOnly(); }
  // A unit that burns what it passes: its definition's pillage value is above 0 or an element
  // carries "*pillage*" or "*fullpillage*".
  bool IsPillager() const;
  int32_t GetCommonFamily() const;
  int32_t GetMainFamily() const;
  bool IsSupplyUnit() const;
  bool IsFamilySetA() const;  // raiders
  bool IsFamilySetB() const;  // light forces
  bool IsFamilySetC() const;  // light ships
  int32_t CountElementsOfSubTypes(const TCodeSet& SubTypes) const;
  int32_t GetSubTypeCached();  // GetSubType, computed when stale
  // Attributes.
  bool HasAttribute(const std::string& Text) const;
  int32_t CountWithAttribute(const std::string& Text) const;
  bool IsNoCaptureUnit() const;
  bool CanPillage() const;
  void SetPillage(bool Flag);
  // Hits, cohesion and strength.
  int32_t GetHits(bool NoSupport) const;
  int32_t GetTotalHits(bool Cap) const;
  bool IsDestroyed() const { return GetTotalHits(false) == 0; }
  int32_t GetWeightedHits(bool Cap) const;
  int32_t GetNominalHits() const;
  int32_t GetHitsPercent(bool Nominal) const;
  int32_t GetHitsPerc(bool UseFullHits) const { return GetHitsPercent(UseFullHits); }
  // Health in percent; with cohesion in play the lower of health and mean cohesion when
  // Worst, else their rounded mean.
  int32_t GetCondition(bool Worst) const;
  // The same, the cohesion read through Memo (as GetAvgCohesionPerc(Memo) reads it).
  int32_t GetCondition(bool Worst, TPowerMemo& Memo) const;
  // Every element of a recon family, or all but one with that one of family 0 or 33.
  bool IsReconUnit() const;
  int32_t GetAvgCohesion() const;
  int32_t GetAvgMaxCohesion() const;
  int32_t GetTotalCohesion() const;
  // The elements' mean daily cohesion recovery, a unit with a leader counting one element
  // less; 0 without elements and for a leader with fewer than two elements.
  double GetAvgCohesionRecovery() const;
  int32_t GetAvgCohesionPerc() const;
  // The same, its elements' maxima computed with other units' in Memo.
  int32_t GetAvgCohesionPerc(TPowerMemo& Memo) const;
  int32_t GetStrengthPercent(bool UseMin) const;
  void SetAllHits(int32_t Value);
  void SetAllCohesion(int32_t Value);
  void StoreBattleStartCohesion();
  bool IsMostlyMarked() const;
  int32_t GetAvgExpLevel();
  // Power and counts.
  int32_t GetNominalPower() const;
  int32_t GetPowerRating() const;
  int32_t GetLeaderFactor() const;
  int32_t GetBlockade() const;
  // Sums over the elements.
  int32_t GetMen() const;
  int32_t GetGuns() const;
  int32_t GetHorses() const;
  int32_t GetShips() const;
  int32_t GetEntrenchValue() const;
  // Detection, evasion and weight.
  int32_t GetDetectLand() const;
  int32_t GetDetectSea() const;
  int32_t GetHideValue() const;
  int32_t GetEvasion() const;
  int32_t GetWeight() const;  // -999 as soon as one element cannot be carried
  // Construction.
  bool IsUnderConstruction() const;
  bool IsPaymentPending() const { return PaymentPending == 1; }
  void SetUnderConstruction(bool Flag);
  bool CheckConstructionEnd();
  // The days the slowest element under construction still needs (leaders left out); 0 when
  // none is.
  int32_t GetConstructionLag() const;
  // Percent of the construction cohesion reached; 100 when not under construction.
  int32_t GetConstructionProgress() const;
  // Command tags (the tags themselves and the command cost are read by the command rules).
  bool IsFixed() const { return FixType != 0; }
  bool HasCommandTag() const { return HasGHQTag() || HasGHQLink(); }
  bool CanCarryGHQTag() const;
  bool CanFollowGHQ() const;
  // Drops the GHQ tag; the HQ stacks attached to the unit's stack are detached.
  void ClearGHQTag();
  // The leader's activation roll.
  void RollActivation(bool OnlyInactive);
  // Whether the unit may take the order: 30 (a lone leader taking command of a formation)
  // only; any other order is reported and refused.
  bool CanUseSpecOrder(int32_t Order) const;
  // Cached readers; ResetCachedValues marks them stale.
  int32_t GetPowerCached();
  int32_t GetPowerCached(TPowerMemo& Memo);  // computed with other units' power in Memo
  int32_t GetAvgCohesionCached();
  int32_t GetAvgMaxCohesionCached();
  int32_t GetHitsPercentCached();
  int32_t GetDefModelCountCached();
  // ---- end of unit queries ----

  // ---- what the command rules read of a unit ----
  bool HasLeader() const { return GetLeader() != nullptr; }
  // Percent the unit's own leader adds in battle: 100 without one or when it commands the
  // stack, else 100 + rating x "cbtUnitLeaderBonus" (the stack's posture picks the rating).
  int32_t GetCmdCoeff();
  bool IsLeaderOnly() const;  // one element, a lone leader
  bool IsHQ() const;          // an HQ-division element or a formation level of 1 to 3
  bool IsSupportOnly() const;
  bool HasElementOfFamily(int32_t Family) const;
  bool HasGHQTag() const { return !GHQTag.empty(); }
  bool HasGHQLink() const { return !GHQLink.empty(); }
  int32_t GetCombinedCount() const;  // entries of the combination history
  int32_t GetCmdCost() const;
  // GetCmdCost with its HQ test already answered.
  int32_t GetCmdCostAs(bool HQ) const;
  bool IsInDefArea() const;          // the definition raises it in an area it stands in
  // The unit-scope abilities of that kind acting on Element (any element when nil) in the
  // terrain of the unit's region, the best of each ability family, in family order.
  int32_t GetTerrainAbilities(int32_t AKind, std::vector<TAbiSubU*>& List, TSubUnit* Element);
  // The nation tags the unit's leaders may command, each followed by "|".
  std::string GetLeaderNations();
  // ---- end of what the command rules read of a unit ----

  // ---- stack operations ----
  // Combination history (CombinedUnits): "&"-closed entries of name "|" definition UID "|"
  // titled name "|" element UIDs separated by blanks, oldest first. Empty fields are skipped
  // and fields trimmed when read; names are stored with "&" as "/" and record-escaped.
  // The entry's definition UID and its three texts; -1 (texts untouched) out of range.
  int32_t GetCombinedEntry(int32_t Index, std::string& AName, std::string& ElementUIDs,
                           std::string& ATitledName) const;
  TUnitDef* GetCombinedUnitDef(int32_t Index) const;  // nil out of range or unknown
  std::string GetFirstCombinedName() const;
  // True when Number is one of the element UIDs the history records (whole numbers only).
  bool IsInCombinedUnits(int32_t Number) const;
  // The name of the first entry that records the element; empty when none does.
  void GetCombinedNameOfSubUnit(int32_t ElementUID, std::string& AName) const;
  void AddCombinedEntry(TUnit* Unit);
  void SetCombinedEntry(int32_t Index, const std::string& AName, const std::string& ElementUIDs,
                        const std::string& ATitledName);
  void DeleteCombinedEntry(int32_t Index);
  // Frees the elements recorded by every entry of that name and deletes those entries.
  bool RemoveCombinedByName(const std::string& AName);
  // Drops from every entry the element UIDs the unit no longer holds.
  void CleanCombinedUnits();
  // Element slots of the definition whose model has one of the sub-types (lone leaders out).
  int32_t CountDefSlotsOfSubTypes(const TCodeSet& SubTypes) const;
  // Combining: the listed units (of this unit's stack) merge into this unit.
  bool CanCombine(const std::vector<TUnit*>& Units) const;
  bool CanCombineWith(TUnit* Unit) const;
  bool Combine(const std::vector<TUnit*>& Units, bool RecordHistory, bool Force);
  bool CombineWith(TUnit* Unit, bool RecordHistory, bool Force);
  int32_t CalcShownUnitDef() const;
  int32_t GetShownUnitDef();
  // Uncombining and slicing.
  bool CanUncombine() const;
  // True when the last merged unit came back out as a unit of its own with elements, its
  // history entry consumed. False when nothing could be given back: then nothing changed
  // (the entry stays), so callers that repeat stop on false, not on CanUncombine.
  bool Uncombine(bool ExcessOnly, bool Notify);
  bool SliceToElements(bool LeadersOnly);
  void CheckCombination();
  // Element order and consistency.
  void SortSubUnits();
  int32_t GetSubType();
  bool CheckLeaderConsistency();
  void CheckConsistency();
  // ---- end of stack operations ----

  // ---- unit supply, damage and evacuation ----
  // Supply types: 0 supply, 1 ammunition, 2 power. An unknown type is reported and counts 0.
  bool IsSupplied() const { return Supplied == 1; }
  // Fed this turn from a region that could not pay it (simple supply); not saved.
  bool Foraging = false;
  void SetForaging(bool On) { Foraging = On; }
  int32_t GetTotalCurrentSupplies(int32_t Type) const;
  int32_t GetTotalSuppliesStorage(int32_t Type) const;
  int32_t GetTotalSupUsage(int32_t Type) const;
  // Percent of the storage held; 99 without storage.
  int32_t GetSupplyPercent(int32_t Type) const;
  // The stocks less the usages scaled by the stack's usage percentage (balanced first with
  // Balance).
  int32_t GetSupExcess(int32_t Type, bool Balance);
  int32_t GetSupFreeStorage(int32_t Type);
  bool IsFullySupplied(int32_t Type, bool Balance);
  bool HasSupplyExcess();
  bool NeedsSupply();
  // Pools what the elements hold above their usage, covers every usage, then fills stores in
  // element order; a rest goes to the last element.
  void BalanceSupplies();
  void FillSupplies(int32_t Type, int32_t Amount);
  void DrainSupplies(int32_t Type, int32_t Amount);
  // Takes Amount one by one from the stocked elements; false (nothing taken) when the excess
  // does not cover it.
  bool TakeSupplies(int32_t Type, int32_t Amount);
  // One turn's use; false when an element ran short.
  bool ConsumeSupplies(int32_t Type);
  // Removes the destroyed elements (clearing their entries in Elements first) and records
  // their loss for the faction's messages. 0 the unit stands, 1 no element is left, 2 only
  // struck-down leaders remain.
  int32_t CheckDamages(std::vector<TSubUnit*>& Elements, bool UpdateStack);
  int32_t CheckDamagesSilent(bool UpdateStack);
  // Count single hits drawn among the elements, none below FloorPercent of a full element.
  int32_t InflictRandomHits(int32_t Count, int32_t FloorPercent);
  // The elements' average protection where the unit stands (inside its structure: the fort's
  // or city's battleground), with battle bonuses, terrain and entrenchment.
  int32_t GetAvgProtection();
  // What becomes of a unit reduced to struck-down leaders: 0 it stands, 1 lost, 2 escaped.
  int32_t CheckLeaderEscape();
  int32_t GetEscapeChance();
  // A friendly city within 3 (else 6, with victory points) regions, not besieged and not in
  // Excluded, drawn evenly; the faction's view of it, nil when none.
  TRegion* FindEscapeRegion(const TIntList& Excluded);
  // Moves the unit into a new stack of its own in Region; false without a region.
  bool Evacuate(TRegion* Region);
  // Out-of-supply attrition of every element.
  void ApplyAttrition(TRegion* Region);
  // Attrition by region, weather, loyalty and scorched earth (option "HardAttrition");
  // never destroys an element. Answers the number of losses applied.
  int32_t ApplyRegionAttrition(TRegion* Region);
  // ---- end of unit supply, damage and evacuation ----
  // ---- supply sharing and transport ----
  // The carrying capacity of the unit: per element, Param0 of its best kind-2 ability of
  // scope 2.
  int32_t GetTransportCapacity() const;
  // ---- end of supply sharing and transport ----
  // ---- movement ----
  // The key of the step from Origin to Destination in MoveCostCache.
  static int64_t MoveCostKey(int32_t Origin, int32_t Destination) {
    return (static_cast<int64_t>(Destination) + 1) * 32768 + Origin;
  }
  // The cost in days of one step (ImpassableCost: no passage); cached while a turn is
  // resolved.
  int32_t GetMoveCost(int32_t Origin, int32_t Destination, bool UseCrossing);
  // With Kit (this unit's, kept by a TPaceScope) its kind and its stack's order 21 are taken
  // from it.
  bool IsEntryBlocked(int32_t Region, const TStepKit* Kit = nullptr);
  bool CanReachRegion(int32_t Region, bool Flag);
  // Plans with the faction's path finder, this unit giving the step costs; Path may be nil.
  bool PathExists(int32_t Origin, int32_t Destination, int32_t Mode, TIntList* Path);
  int32_t GetNodeCost(TPathNode* From, TPathNode* To);
  // Whether GetNodeCost prices a step into Region the same when Region is the computer
  // player's goal as when a search only passes through it (the player running, or planning
  // at sea with SeaPlanning); false also where only a search can tell, as when the faction
  // has no view of Region yet.
  bool GoalCostsAsPassage(int32_t Region, bool AIRunning, bool SeaPlanning);
  TSubUnit* GetMoveSubUnit() const;  // the element that sets the unit's pace
  int32_t GetMinMoveRatio() const;
  int32_t GetMoveType() const;
  int32_t GetTerrainMoveBonus(int32_t TerrainType);
  int32_t CalcTerrainMoveBonus(int32_t TerrainType);
  void ResetMovePoints();
  void StoreMovePoints();
  void RestoreMovePoints();
  int32_t MoveStep = 0;  // the step GetMoveCost reached, for its failure report
  // While one lives, GetMoveCost takes the element that sets the unit's pace as it was when
  // the scope began, and what its steps read of the unit and that element as it was when first
  // read (a TStepKit): a path search asks the cost of thousands of steps, and nothing a step's
  // cost reads changes the unit, its elements, stack or faction. Scopes nest; a unit without
  // elements keeps none.
  class TPaceScope {
  public:
    explicit TPaceScope(TUnit& AUnit);
    ~TPaceScope();
    TPaceScope(const TPaceScope&) = delete;
    TPaceScope& operator=(const TPaceScope&) = delete;

  private:
    TUnit& Unit;
    TSubUnit* Was;
    bool WasSet;
    TStepKit WasKit;
  };
  // ---- end of movement ----

  // ---- unit names and images ----
  // The picture suffix (worked out once and kept, not saved) and the image names built on it.
  std::string GetImageSuffix();
  void CalcImageSuffix();
  std::string GetUnitImageName();
  std::string GetArmyImageName();
  // ---- end of unit names and images ----


private:
  TUnit();  // the reading constructor's start
  void Init();
  TGroup* Group = nullptr;
  friend class TGroup;
};

// One entry of a combination history (without its closing "&"), split at "|" by position,
// each field trimmed and its names unescaped; a definition field that is no integer reads 0.
void ParseCombinedEntry(const std::string& Entry, std::string& AName, int32_t& DefUID,
                        std::string& ATitledName, std::string& ElementUIDs);

// The order of units under construction: by ascending construction lag (nil counts 0).
int32_t CompareConstructionLag(const TUnit* A, const TUnit* B);
