// Stacks: one army, fleet, HQ or GHQ stack of one faction, owning its units; its creation
// record, construction, the operations that put units into it, its kind, the unit and
// element look-ups and the "{Group}" save record; and the working list of stacks.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/UGlobClasses.h"
#include "core/UGlobTypes.h"
#include "forces/UUnit.h"
#include "platform/UObjectList.h"
#include "platform/UStringList.h"

class TFaction;
class TFactions;
class TGroup;
class TRegion;
class TBattleBonusAbiDesc;
class TAbiSubU;
class TFactionDef;
class TSubUnit;

// The stack's AI agendas as its record carries them. The agendas themselves belong to the
// artificial intelligence, which this folder may not include: the stack keeps their text,
// read and written back unchanged, and the AI rebuilds its agendas from it.
class TGroupAgendas {
public:
  void Clear() { FText.clear(); }
  std::string Serialize() const { return FText; }
  void UnSerialize(int32_t AGroupUID, const std::string& AText) {
    GroupUID = AGroupUID;
    FText = AText;
  }
  bool Empty() const { return FText.empty(); }
  int32_t GroupUID = -1;

private:
  std::string FText;
};

// A list of stacks for working sets (battles, retreats, targeting, exports); owning unless
// switched off by a caller that only collects references.
class TListGroups : public TObjectList<TGroup> {
public:
  TListGroups() = default;
  ~TListGroups() override;
  bool OwnsObjects = true;
  using TObjectList<TGroup>::Add;
  int32_t Add(TGroup* Item);
  TGroup* Get(int32_t Index) const { return TObjectList<TGroup>::Get(Index); }
  // Empties the list; a list that does not own its stacks leaves them alive.
  void Clear();
  // Takes the stack out of the list (freed when the list owns it); false when absent.
  bool Remove(TGroup* Item);
  // The first unit of that UID in any stack; with Report a miss is a critical report.
  TUnit* GetUnitByUID(int32_t UID, bool Report) const;
};

// The creation record of a stack; InitGroupStruc gives the defaults. Fields that no
// operation reads keep the record's shape.
struct TGroupStruc {
  int32_t UID = 0;
  int32_t Spare2 = 0;
  int32_t StartGameSpace = 0, StartSubSpace = 0;
  int32_t EndGameSpace = 0, EndSubSpace = 0;
  int32_t Capacity = 0;
  int32_t FactionUID = 0;
  int32_t StartPosX = 0, StartPosY = 0, EndPosX = 0, EndPosY = 0;
  int32_t TargetFactionUID = 0, TargetGroupUID = 0, DisengageFactionUID = 0;
  int32_t Heading = 0;
  int32_t Posture = 0;
  int32_t PrevSubSpace = 0;
  std::string Name;
  std::string Spare2Text;
  std::string AuxText;
  std::string Spare4Text, Spare5Text;
  int32_t Spare21 = 0;
  int32_t Entrenchment = 0;
  int32_t WaitDelay = 0;
  int32_t InterceptFactionUID = 0, InterceptUnitUID = 0;
};

void InitGroupStruc(TGroupStruc& Struc);

// Update levels of TGroup::Update.
constexpr uint8_t updNone = 0;
constexpr uint8_t updRead = 2;
constexpr uint8_t updMerge = 3;
constexpr uint8_t updMove = 4;

class TGroup : public TObjectList<TUnit> {
public:
  // A new stack of the faction Owner (the faction that will hold it; nil for none). The
  // creation checks report and end the constructor at the first failure; the stack then keeps
  // its start values and the creator decides what to do with it.
  TGroup(TFaction* Owner, const TGroupStruc& Struc, int32_t KindHint = -1);
  ~TGroup() override;

  // A stack read from the lines of one "{Group}" record; nil when the record could not be
  // read (after the reader's report): nothing half read is handed back.
  static std::unique_ptr<TGroup> CreateFromRecord(TFaction* Owner, const TStringList& Lines);

  TFaction* Faction = nullptr;  // the owning faction

  // ---- saved integers, in record order ----
  int32_t UID = 0;
  int32_t LinkedGroupUID = -1;
  int32_t StartGameSpace = -1, StartSubSpace = -1;
  int32_t Capacity = -1;
  int32_t FactionUID = -1;
  int32_t StartPosX = -1, StartPosY = -1;
  int32_t EndGameSpace = -1, EndSubSpace = -1;
  int32_t TargetFactionUID = -1, TargetGroupUID = -1, DisengageFactionUID = -1;
  int32_t Heading = 0;
  int32_t EndPosX = -1, EndPosY = -1;
  int32_t Posture = 1;
  int32_t PrevSubSpace = -1;
  int32_t InCS = 0;
  int32_t Entrenchment = 0;
  int32_t WaitDelay = 0;
  int32_t InterceptFactionUID = -1, InterceptUnitUID = -1;
  int32_t InitialPosture = 0;
  int32_t DistantUnload = 0;
  int32_t ROE = 1;
  int32_t Spare1 = 0;
  int32_t SkipMark = 0;
  int32_t Spare2 = 0, Spare3 = 0, Spare4 = 0, Spare5 = 0, Spare6 = 0, Spare7 = 0, Spare8 = 0;

  // ---- saved strings, in record order ----
  std::string Name;
  std::string AuxText;
  std::string PathText;        // rebuilt before writing
  std::string SpecOrdersText;  // rebuilt before writing
  std::string AINote;
  std::string AgendasText;     // rebuilt before writing
  std::string PlayerName;
  std::string KindText;        // rebuilt before writing

  // ---- working state ----
  uint8_t SpecOrderCacheValid = 0;
  uint8_t SpecOrderUsable[35] = {};
  TSubUnit* Leader = nullptr;
  uint8_t LeaderValid = 0;
  int32_t TransportCapacityCache = INT32_MIN;
  std::vector<int32_t> CarryWeightByTerrain, LeaderTerrainBonus, GroupTerrainBonus;
  std::vector<TUnit*> PathfinderUnits;
  TIntList CandidatePath, BestPath, SpareList1, SpareList2;
  TIntList Path;
  TIntList SpecOrders;
  TIntList NearbyRegions, GHQRegions;
  TIntList StepCosts;
  std::vector<TSubUnit*> AllSubUnits;
  std::vector<TGroup*> AttachedHQs;
  TGroup* ParentGHQ = nullptr;
  TGroup* LinkedGroup = nullptr;
  std::vector<std::unique_ptr<TBattleBonusAbiDesc>> BattleBonusDescs;
  std::unique_ptr<TBattleBonusAbiDesc> BattleBonus;
  std::vector<bool> HasAbilityOfType;
  std::vector<double> AIValues;
  TGroupAgendas Agendas;
  int32_t CmdPointsAvailableCache = -1, CmdPointsNeededCache = -1;
  int32_t MainUnitDefLand = -1, MainUnitDefNaval = -1, MainUnitDefAir = -1;
  int32_t PowerCache = -1, MaxRangeCache = -1, KindCache = -1;
  int32_t GHQIndex = -1;
  int32_t HomeRegionBeforeIntercept = -1;
  const void* NationDefCache = nullptr;
  int32_t MoveTypeCache = -1;
  int32_t WeightCache = -1, HideCache = -1, DetectLandCache = -1, DetectSeaCache = -1,
          EvasionCache = -1, PatrolCache = -1, FriendlyControlCache = -1,
          HostileControlCache = -1;
  int32_t SpareCache = -1;
  uint8_t Editing = 0;
  uint8_t Loading = 0;
  int32_t TargetingCounted = 0;
  uint8_t RetreatChecked = 0;
  int32_t ActivationMargin = 0, Initiative = 0, WindGauge = 0;
  int32_t MoveBlockReason = -1;
  uint8_t EntrenchmentAtLoad = 0, InCSAtLoad = 0;
  uint8_t HasBombarded = 0;
  uint8_t UpdateLocked = 0;
  uint8_t CreatedByScript = 0;
  int32_t ExtraCmdPoints = 0;
  uint8_t AIAgendaDone = 0, AIAmphibious = 0;
  int32_t BattleTerrain = 0, BattleCrossing = 0;
  int32_t RetreatHits = 0;
  int32_t PrevTargetFactionUID = -1;
  uint8_t Routed = 0;
  int32_t TargetRegionMark = -1;
  int32_t SavedInCS = 0, SavedEntrenchment = 0, SavedPosture = 1;
  std::string SavedPathText;
  int32_t SavedEndPosX = 0, SavedEndPosY = 0, ReserveCommitDay = 0, ReserveCommitRegion = 0;
  uint8_t SkipMoveDay = 0;
  std::string LabelLine1, LabelLine2;
  int32_t DisplayStackCount = 0;
  uint8_t DisplayTop = 0;
  int32_t SortKey = 0;
  int32_t AvgHealthPercCache = 0, AvgCohesionPercCache = 0, SupplyLevelCache = 0,
          CommandPenaltyCache = 0;
  double RoundCoefficient = 0;
  // Units of a read record beyond the capacity are kept, and reported once.
  bool Overloaded = false;

  // ---- record ----
  // Appends the record to Dest.
  bool Serialize(TStringList& Dest);
  bool UnSerialize(const TStringList& Lines);

  // ---- units ----
  TUnit* Get(int32_t Index) const { return TObjectList<TUnit>::Get(Index); }
  // A new unit of the definition, added at Level; nil when the definition is unknown, the
  // unit failed its creation checks (it is freed) or the stack refused it (freed too).
  TUnit* CreateUnit(int32_t UnitDefUID, int32_t UnitUID, const std::string& AName, uint8_t Level);
  // Takes the unit (out of its present stack when it has one); false: refused, nothing
  // changes and the unit stays with its owner.
  bool AddUnit(TUnit* Unit, uint8_t Level);
  // Merges the units of Source into this stack; true only when Source was emptied into it.
  // With Kill an emptied Source is freed by its faction and set to nil.
  bool AddGroup(TGroup*& Source, bool Kill, bool Convert);
  // Moves one unit from its stack into this one; true only when it moved.
  bool BorrowUnit(TUnit* Unit, bool FreeEmptySource, bool Convert);
  // Takes the unit out of the stack and out of its binding; the caller owns it then.
  std::unique_ptr<TUnit> DetachUnit(TUnit* Unit);
  // Takes the unit out of the list without freeing it; nil when the stack does not hold it.
  std::unique_ptr<TUnit> RemoveUnit(TUnit* Unit);
  bool IsFull() const;
  void CalcKind();
  int32_t GetKind();  // 0 land, 1 air, 2 naval (an empty stack counts as naval)
  TUnit* GetUnitByUID(int32_t AUID, bool Silent) const;
  TSubUnit* GetSubUnitByUID(int32_t AUID, bool Silent);
  void ListAllSubUnits();
  void SetUnitsFactions(TFactions* Factions);

  // ---- the stack update ----
  // Brings the stack's derived state up to date after a change of its units, at the level
  // the change asks for (1-2 kind, main definitions and range; 3 also orders, abilities,
  // command, power and caches; 4 also the path; 0 none). Nothing while UpdateLocked is set
  // or for a stack without units. Failures are reported with the step reached.
  void Update(uint8_t Level);
  // Marks the visibility, weight and control caches stale, and the units' own caches.
  void ResetCachedValues();
  void InvalidateSpecOrderCache() { SpecOrderCacheValid = 0; }
  int32_t GetPower();
  void CalcPower();
  int32_t GetMaxRange();
  void CalcMaxRange();
  // The most numerous unit definition of the stack's units of that kind (0 land, 1 air,
  // 2 naval); -1 with a critical report for another kind or when there is none.
  int32_t GetMostNumerousUnitDef(int32_t Kind);
  void CalcMainUnitDef(int32_t Kind, bool SkipSupport);
  void UpdateKindText();
  // Orders the units by their sort key, highest first (leaders, then ships by family, then
  // land units by role and command cost; units without elements last).
  void SortUnits();
  // The automatic name: a name made by the faction for an HQ or a stack of several units,
  // else the one unit's name.
  void UpdateName();
  // The two lines of the stack's map label (LabelLine1, LabelLine2) for the game's label
  // width, measured in the label font.
  void SplitNameForLabel();
  int32_t UpdateStep = 0;  // the step Update reached, for its failure report
  // ---- end of the stack update ----

  // ---- what the stack update asks of the special orders ----
  // Rules of engagement and the special-order table come with the special orders; until
  // then the rules of engagement stand and the usable orders are not rechecked.
  void ValidateROE() {}
  void RecheckSpecOrders() {}
  bool HasSpecOrder(int32_t Order) const;
  // Sets (On) or removes the order; Recheck asks RecheckSpecOrders afterwards.
  void SetSpecOrder(int32_t Order, bool On, bool Recheck);
  // ---- end of what the stack update asks of the special orders ----

  // ---- names and small setters ----
  // Names players give are cleaned of control characters (forces/URecordText.h).
  void SetName(const std::string& AName);
  void SetPlayerName(const std::string& AName);
  std::string GetName() const { return PlayerName.empty() ? Name : PlayerName; }
  // Stores the value only while the rules of engagement are in play ("rulROE").
  void SetROE(int32_t Value);
  int32_t GetAILevel() const;  // of the owning faction; 0 without one

  // ---- stack accessors ----
  // Units and elements.
  TUnit* GetUnit(int32_t Index) const { return Get(Index); }
  void AddUnitObject(std::unique_ptr<TUnit> Unit);  // appends, nothing else
  // Removes and frees the unit, then updates at level 2.
  void RemoveAndFreeUnit(TUnit* Unit);
  int32_t GetSubUnitCount() const;
  void SetUID(int32_t AUID);
  void AddExperience(int32_t Amount, bool AllElements, bool LeadersOnly);
  // Counts and tests.
  int32_t GetMinMoveRatio() const;  // 0 while a unit is under construction
  bool IsFixedOrStatic(bool WithMoveRatio, int32_t Threshold) const;
  bool AreAllUnitsFixed() const;
  void UnfixAllUnits() { SetUnitsFixType(0); }
  void SetUnitsFixType(int32_t Value);
  void ClearUnitsBuilding();
  bool HasUnitUnderConstruction() const;
  bool IsInsideFort();
  bool IsInsideDefendedStructure();
  bool HasGarrisonUnitFor(int32_t RegionUID);
  bool IsRaiderGroup() const;
  bool IsLightForceGroup() const;
  bool HasLightForceUnit() const;
  int32_t CountLightForceUnits(bool Weighted) const;
  bool IsAllSupport() const;
  int32_t CountCombatUnits(bool Weighted = false) const;
  int32_t CountSupportUnits(bool Weighted = false) const;
  int32_t CountUnitsOfSubTypes(const TCodeSet& Set, bool Weighted) const;
  int32_t CountSupplyUnits() const;
  int32_t GetTotalHits(bool NoSupport) const;
  int32_t CountElementsOfFamilies(const TCodeSet& Set) const;
  bool HasFamily(int32_t Family) const;
  TSubUnit* FindElementOfFamily(int32_t Family);
  TSubUnit* FindElementOfSubTypes(const TCodeSet& Set, bool SkipLoneLeaders);
  int32_t CountSubUnitsWithAttribute(const std::string& Text) const;
  int32_t CountElementsOfNation(const std::string& Tag) const;
  // For the unit strip: Count minus the two-slot units met from Start while the slots
  // taken stay below Count.
  int32_t GetUnitsFittingSlots(int32_t Start, int32_t Count) const;
  bool HasAttribute(const std::string& Text) const { return CountSubUnitsWithAttribute(Text) > 0; }
  bool HasUnitOfKind(int32_t Kind, bool SkipLoneLeaders) const;
  bool IsSingleSubType2Unit() const;
  int32_t GetVPValue() const;
  int32_t GetConscriptValue() const;
  int32_t GetBlockadeValue() const;
  // Weighted picks: one draw of the shared generator among the candidates; nil when none.
  TUnit* PickRandomUnit(bool CombatOnly, bool ByHits);
  TUnit* PickNonCombatUnit(bool SkipLoneLeaders, bool ByHits);
  TUnit* PickUnitToHit();
  TUnit* PickUnitOfSubTypes(const TCodeSet& Set, bool SkipLoneLeaders, int32_t Mode);
  // Flags: 1 even weights, 2 by need, 4 by plenty, 8 by visibility (tested 1, 4, 2, 8; none:
  // left out); 16 combat units only, 32 no combat units, 64 no lone leaders. An empty Set
  // takes every sub-type.
  TUnit* PickUnitByFlags(const TCodeSet& Set, uint8_t Flags);
  // Place, region and faction.
  TFaction* GetFaction() const;
  std::string GetFactionName() const;
  // The owner's views of the start, end and previous regions; nil (reported) off the main
  // map or for a region the map does not hold.
  TRegion* pStartRegion() const;
  TRegion* pEndRegion() const;
  TRegion* pPrevRegion() const;
  std::string GetStartRegionName() const;
  std::string GetEndRegionName() const;
  bool IsRegionInList(const TIntList& List) const { return List.Contains(StartSubSpace, false); }
  void CalcNearbyRegions();
  const TIntList& GetPath() const { return Path; }
  int32_t GetWeather() const;  // of the region the stack stands in
  // Start and end positions from the faction's slots in the start and end regions; a stack
  // inside its structure keeps them (a naval stack in a harbour too, with the transport
  // rules).
  void UpdatePositions();
  // -1 stands for the coordinate of the region.
  void SetStartPosX(int32_t Value);
  void SetStartPosY(int32_t Value);
  void SetEndPosX(int32_t Value);
  void SetEndPosY(int32_t Value);
  // The place changes only while Editing is set; otherwise a critical report.
  void SetStartGameSpace(int32_t Value);
  void SetStartSubSpace(int32_t Value);
  void SetEndSubSpace(int32_t Value);
  // Orders, names and battle state.
  void SetPosture(int32_t Value) { Posture = Value; }
  void SetInCS(int32_t Value) { InCS = Value; }
  void SetEntrenchment(int32_t Value) { Entrenchment = Value; }
  void SetSkipMark(int32_t Value) { SkipMark = Value; }
  int32_t GetROE() const;
  bool IsDistantUnload() const { return DistantUnload == 1; }
  void SetDistantUnload(bool Flag) { DistantUnload = Flag ? 1 : 0; }
  bool IsOrderAllowedWhenFixed(int32_t Code) const { return Code == 12; }
  int32_t GetFormationNumber() const;
  int32_t GetRetreatState() const;
  TFaction* GetFightAgainstFaction() const;
  TGroup* GetTargetGroup();
  std::string GetDebugInfo();
  int32_t GetRiverMoveRatio() const { return 100; }
  bool AIRelocationAllowed() const { return true; }
  // The next or previous stack of the owner's list that the stack-cycling commands select;
  // the stack itself when every other one is refused. The map view is centred on it.
  TGroup* GetNextGroup(int32_t Kind, bool SkipMoving, bool SkipStatic, int32_t FixedFilter);
  TGroup* GetPreviousGroup(int32_t Kind, bool SkipMoving, bool SkipStatic, int32_t FixedFilter);
  // Values.
  void FillUnitCosts(TAssetVector& Assets) const;
  // The battle's routing test: true when the stack holds, false when it routs.
  bool CalcRouting();
  // ---- end of stack accessors ----

  // ---- abilities acting on the stack ----
  // The abilities of a type acting on the stack in its region; Target, an enemy element,
  // narrows them to those that match its sub-type (nil: none). The element abilities keep
  // the best of each ability family, in family order; the leader's come first in GetAbilities.
  int32_t GetElementAbilities(int32_t Type, std::vector<TAbiSubU*>& List, TSubUnit* Target);
  int32_t GetLeaderAbilities(int32_t Type, std::vector<TAbiSubU*>& List, TSubUnit* Target);
  int32_t GetAbilities(int32_t Type, std::vector<TAbiSubU*>& List, TSubUnit* Target);
  TAbiSubU* GetBestLeaderAbility(int32_t Type, TSubUnit* Target);
  // On its way: another region or map than the one it stands in, or a path of several steps.
  bool IsMoving() const;
  // The nation tags the stack's leaders may command, each followed by "|", once each.
  std::string GetUnitsNationTags();
  // ---- end of abilities acting on the stack ----

  // ---- command ----
  // Leaders.
  TSubUnit* GetLeader();
  void CalcLeader();
  TUnit* GetLeaderUnit();
  int32_t CountLeaderUnits(int32_t Rank, bool OnlyLoneLeaders);
  int32_t CountLeaderOnlyUnits();
  bool IsOnlyLeaders();
  TUnit* PickLeaderUnit(int32_t Rank, bool SkipCommanding, bool WeightByRating,
                        bool AllowWithTroops, int32_t AKind, bool SkipChainUnits);
  TUnit* PickLeaderUnitByCommand(int32_t MinCommand, bool SkipCommanding, bool WeightByRating,
                                 bool AllowWithTroops, int32_t AKind, bool SkipChainUnits);
  int32_t GetStrategicValue();
  bool IsActivated();
  void MarkUnitsActed();
  // Command points and the penalty of a stack short of them.
  int32_t GetCmdPointsAvailable();
  int32_t GetCmdPointsNeeded();
  void CalcCommandPoints();
  int32_t GetCmdPointsBalance();
  int32_t GetCmdPointsMargin();
  int32_t GetCmdCostWithoutHQ();
  int32_t GetCommandCap();
  bool IsOverCommandCap();
  int32_t CalcCommandPenalty(bool WithExtra);
  int32_t GetCommandPenalty() { return CalcCommandPenalty(false); }
  int32_t GetLeaderCommandBonus(bool GHQOnly, int32_t RegionUID);
  // HQ and GHQ stacks.
  bool IsGHQ() const { return GHQIndex != -1; }
  bool IsHQ();
  bool IsPlainStack() { return !IsGHQ() && !IsHQ(); }
  int32_t GetGHQIndex() const { return GHQIndex; }
  TGroup* GetParentGHQ();
  bool HasSameGHQ(TGroup* Other);
  void CalcGHQIndex();
  const TFactionDef* GetFactionDefOfGroup() const;
  std::string GetNationText();
  void GetGHQInfo(std::string& Nation, std::string& GHQName, std::string& Extra,
                  int32_t& RegionUID);
  std::string GetGHQName();
  TUnit* GetGHQCommandUnit();
  TSubUnit* GetGHQCommander();
  TSubUnit* GetGHQLinkLeader();
  TSubUnit* GetChiefOfStaff();
  TUnit* GetHQLinkUnit();
  // The command radius (CommandRadius) or the action radius of the GHQ bonus, in regions.
  int32_t GetGHQRadius(bool CommandRadius);
  void CalcGHQRegions();
  int32_t GetMaxHQSlots();
  int32_t GetFreeHQSlots();
  void FindParentGHQ(bool Relist);
  void ListAttachedHQs();
  void GetChildHQStackListInRadius(int32_t RegionUID, std::vector<TGroup*>& List, bool Clear,
                                   int32_t Radius);
  bool CanBecomeHQ(bool AllowCombined);
  // 0 attached, 1 the stack cannot become an HQ, 2 no GHQ in reach, 3 failure.
  int32_t CreateHQStack(TGroup* GHQ, bool AllowCombined, bool SameNationOnly);
  void DetachFromGHQ();
  bool HasChainPartnerInRegion(int32_t RegionUID);
  void SharePostureWithChildHQs(int32_t Radius, bool Force);
  // ---- end of command ----

  // ---- interface: SplitLandFromNav (built with splitting stacks) ----
  // The new stack holding the land units split off a stack of ships; nil when none.
  TGroup* SplitLandFromNav(int32_t Channel);
  // ---- end interface ----

private:
  TGroup();  // the reading constructor's start
  void InitFields();
  void FinishEditing() { Editing = 0; }
  // The chain of command after a change of units: GHQ index, radius, parent and attached HQ
  // stacks, with broken links repaired.
  void UpdateCommandChain();
  TGroup* CycleGroup(int32_t Kind, bool SkipMoving, bool SkipStatic, int32_t FixedFilter,
                     bool Forward);
};

// Sort comparison of stacks: ascending UID.
int32_t CompareGroupsByUID(const TGroup* A, const TGroup* B);
// The display order of stacks: region, map position, inside the structure first, sort key,
// then descending UID.
int32_t CompareGroupsForDisplay(const TGroup* A, const TGroup* B);
// The two label lines of Name for a label Width pixels wide, Measure giving a text's width:
// two words that are each narrow enough take a line each; otherwise words fill the first
// line while they fit and the rest go to the second; a line still too wide loses letters.
void SplitLabelLines(const std::string& Name, int32_t Width,
                     int32_t (*Measure)(const std::string&), std::string& Line1,
                     std::string& Line2);
// The sort key of a unit inside its stack (higher first).
int64_t UnitSortKey(TUnit* Unit);
