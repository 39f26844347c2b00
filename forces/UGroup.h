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
#include "core/UKeyedLists.h"
#include "forces/UAIAgenda.h"
#include "forces/UUnit.h"
#include "platform/UObjectList.h"
#include "platform/UStringList.h"

class TFaction;
class TLineSpan;
class TTagLines;
class TFactions;
class TGroup;
class TRegion;
class TBattleBonusAbiDesc;
class TAbiSubU;
class TFactionDef;
class TArea;
class TTerrainDef;
class TSubUnit;
struct TPowerMemo;
class TTextWriter;
struct TDamageParams;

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

// The parameters of TGroup::Split; InitSplitParams gives the defaults.
struct TSplitParams {
  int32_t LineCount = 0, LineKeep = 0;
  int32_t ArtilleryCount = 0, ArtilleryKeep = 0;
  int32_t SupplyCount = 0, SupplyKeep = 0;
  int32_t Spare1 = 0, Spare2 = 0, Spare3 = 0;  // read by no operation
  uint8_t GiveLeader = 1;
  int32_t SubType0Count = 0;
  uint8_t LineSet1Only = 0, LineSet2Only = 0;
  int32_t MaxReadiness = 100;
  uint8_t HealthOnFullHits = 1;
  uint8_t AllowLeadersWithTroops = 1;
  uint8_t UseCohesion = 1;
};

void InitSplitParams(TSplitParams& Params);

// Update levels of TGroup::Update.
constexpr uint8_t updNone = 0;
constexpr uint8_t updRead = 2;
constexpr uint8_t updMerge = 3;
constexpr uint8_t updMove = 4;

class TGroup : public TStampedList<TUnit> {
public:
  // A new stack of the faction Owner (the faction that will hold it; nil for none). The
  // creation checks report and end the constructor at the first failure; the stack then keeps
  // its start values and the creator decides what to do with it.
  TGroup(TFaction* Owner, const TGroupStruc& Struc, int32_t KindHint = -1);
  ~TGroup() override;
  // Made and freed in tens of thousands with a game: their room comes from a pool.
  static void* operator new(size_t Size);
  static void operator delete(void* P, size_t Size) noexcept;

  // A stack read from the lines of one "{Group}" record; nil when the record could not be
  // read (after the reader's report): nothing half read is handed back. Tags: the lines of
  // the record that may begin with a tag, when the faction's reader found them already.
  static std::unique_ptr<TGroup> CreateFromRecord(TFaction* Owner, const TStringList& Lines);
  static std::unique_ptr<TGroup> CreateFromRecord(TFaction* Owner, TLineSpan Lines, const TTagLines* Tags = nullptr);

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
  int32_t ROE = 0;  // stored only under "rulROE" (SetROE): a stack starts at 0
  int32_t Spare1 = 0;
  int32_t SkipMark = 0;
  int32_t Spare2 = 0, Spare3 = 0, Spare4 = 0, Spare5 = 0, Spare6 = 0, Spare7 = 0, Spare8 = 0;

  // ---- working state read of every stack every day ----
  // The daily map phases ask each stack, moving or not, whether it moves (the path's size),
  // its orders (their count), its kind and its day to skip: kept beside the positions and
  // delays above, so that a standing stack is passed over from a few neighbouring cache
  // lines instead of one line per field across the object.
  TIntList Path;
  TIntList SpecOrders;
  int32_t KindCache = -1;
  uint8_t SkipMoveDay = 0;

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
  // While one cost hold of the faction's path finder lives (its id; 0 none), nothing a step's
  // cost reads changes: the planners of the last search and their move classes (-1: to be
  // asked) serve the next, and the steps costed are kept, each with its block reason.
  std::vector<int32_t> PathfinderClasses;
  uint64_t PlannersHold = 0;
  struct THeldStepCost {
    int32_t From, To, Cost, Reason;
  };
  std::vector<THeldStepCost> HeldStepCosts;
  uint64_t StepCostsHold = 0;
  TIntList CandidatePath, BestPath, SpareList1, SpareList2;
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
  TAIAgendas Agendas;  // the computer player's candidate goals, owned
  int32_t CmdPointsAvailableCache = -1, CmdPointsNeededCache = -1;
  int32_t MainUnitDefLand = -1, MainUnitDefNaval = -1, MainUnitDefAir = -1;
  int32_t PowerCache = -1, MaxRangeCache = -1;
  int32_t GHQIndex = -1;
  int32_t HomeRegionBeforeIntercept = -1;
  const TFactionDef* NationDefCache = nullptr;
  int32_t MoveTypeCache = -1;
  int32_t WeightCache = -1, HideCache = -1, DetectLandCache = -1, DetectSeaCache = -1,
          EvasionCache = -1, PatrolCache = -1, FriendlyControlCache = -1,
          HostileControlCache = -1;
  int32_t SpareCache = -1;
  uint8_t Editing = 0;
  uint8_t Loading = 0;
  // Made by a script's group creation: the script run refreshes it fully when it ends.
  // Neither cleared nor saved.
  bool ScriptCreated = false;
  int32_t TargetingCounted = 0;
  uint8_t RetreatChecked = 0;
  int32_t ActivationMargin = 0, Initiative = 0, WindGauge = 0;
  // This turn's ambush margin (order 8): what the surprise roll of a battle adds; cleared with
  // the stack's battle values.
  int32_t AmbushMargin = 0;
  int32_t MoveBlockReason = -1;
  uint8_t EntrenchmentAtLoad = 0, InCSAtLoad = 0;
  uint8_t HasBombarded = 0;
  uint8_t UpdateLocked = 0;
  uint8_t CreatedByScript = 0;
  // Command points promised to the stack by leaders marching to it in the computer player's
  // pass; CalcCommandPenalty(true) counts them as available.
  int32_t ExtraCmdPoints = 0;
  uint8_t AIAgendaDone = 0, AIAmphibious = 0;
  // The computer player's per-pass marks: path costs in days by region UID, the agenda
  // summary, and whether the stack calls a fleet.
  TDoubleList PathCosts;
  std::string AISummary;
  bool CallingFleet = false;
  int32_t BattleTerrain = 0, BattleCrossing = 0;
  int32_t RetreatHits = 0;
  int32_t PrevTargetFactionUID = -1;
  uint8_t Routed = 0;
  int32_t TargetRegionMark = -1;
  int32_t SavedInCS = 0, SavedEntrenchment = 0, SavedPosture = 1;
  std::string SavedPathText;
  int32_t SavedEndPosX = 0, SavedEndPosY = 0, ReserveCommitDay = 0, ReserveCommitRegion = -1;
  std::string LabelLine1, LabelLine2;
  int32_t DisplayStackCount = 0;
  uint8_t DisplayHidden = 0;  // drawn under another counter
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
  // The same record written into W at its indentation.
  bool Serialize(TTextWriter& W);
  bool UnSerialize(const TStringList& Lines);
  bool UnSerialize(TLineSpan Lines, const TTagLines* Tags = nullptr);

  // ---- units ----
  TUnit* Get(int32_t Index) const { return TStampedList<TUnit>::Get(Index); }
  // Moves whenever the unit list changes (TStampedList): a walk kept over the units holds
  // while it has not moved.
  uint64_t UnitsChanged() const { return Changed(); }
  void TouchUnits() { Touch(); }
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
  // 0 land, 1 air, 2 naval (an empty stack counts as naval). In the header: walks over every
  // stack ask it of each, and most have it computed.
  int32_t GetKind() {
    if (KindCache == -1) CalcKind();
    return KindCache;
  }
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
  // The faction definition of the nation the stack's first unit belongs to (among the
  // owner's native nations), else the owner's; kept once found.
  const TFactionDef* GetNationDef();
  void CalcMainUnitDef(int32_t Kind, bool SkipSupport);
  void UpdateKindText();
  // Orders the units by their sort key, highest first (leaders, then ships by family, then
  // land units by role and command cost; units without elements last).
  void SortUnits();
  // The automatic name: a GHQ's name, the army name of its leader's unit, the nation's
  // leader-force name, a name made by the faction for an HQ or a stack of several units, else
  // the one unit's name.
  void UpdateName();
  // The two lines of the stack's map label (LabelLine1, LabelLine2) for the game's label
  // width, measured in the label font.
  void SplitNameForLabel();
  int32_t UpdateStep = 0;  // the step Update reached, for its failure report
  // ---- end of the stack update ----

  // ---- what the stack update asks of the special orders ----
  // Keeps the current rules of engagement when allowed, else the first allowed of 1, 2, 3.
  void ValidateROE();
  // Drops the orders 20, 21, 26 and 6 that the stack may no longer use.
  void RecheckSpecOrders();
  bool HasSpecOrder(int32_t Order) const;
  // Adds (On) or removes one order; with Recheck a rail or river move re-costs the path.
  // True while a time-using order remains (otherwise WaitDelay is cleared).
  bool SetSpecOrder(int32_t Order, bool On, bool Recheck);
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
  // Elements whose model's NationTag is Tag exactly (letter case counts).
  int32_t CountSubUnitsOfNation(const std::string& Tag) const;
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
  bool IsInCityOrHarbor();  // inside the structure, or a fleet in a harbour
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
  // The group's pillage value: what its pillage abilities (type 8) add up to.
  int32_t GetPillageValue();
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
  // The grand area of the region the stack stands in, and the owner's own record of it (its
  // AI theater of that UID); nil when none.
  TArea* GetGrandArea() const;
  TArea* GetFactionGrandArea() const;
  bool IsInAreaRegions(const TArea* Area) const;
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
  // The formation number in a stack's name under a faction numbering with digits (the first run
  // of digits) or with roman numerals; -1 none. GetFormationNumber reads its own name so.
  static int32_t FormationNumberIn(const std::string& Name, bool Digits);
  int32_t GetRetreatState() const;
  TFaction* GetFightAgainstFaction() const;
  TGroup* GetTargetGroup();
  std::string GetDebugInfo();
  // The AI's copies between stacks: the agendas (owned by this stack), and the posture,
  // destination, usable orders, agendas and note of an HQ's GHQ.
  void CopyAgendasFrom(const TGroup& Other);
  void CopyAIOrdersFrom(TGroup& Other);
  int32_t GetRiverMoveRatio() const { return 100; }
  bool AIRelocationAllowed() const { return true; }
  // The next or previous stack of the owner's list that the stack-cycling commands select;
  // the stack itself when every other one is refused. The map view is centred on it.
  TGroup* GetNextGroup(int32_t Kind, bool SkipMoving, bool SkipStatic, int32_t FixedFilter);
  TGroup* GetPreviousGroup(int32_t Kind, bool SkipMoving, bool SkipStatic, int32_t FixedFilter);
  // Values.
  void FillUnitCosts(TAssetVector& Assets) const;
  // The victory points and morale the stack is worth to its owner.
  void FillPoliticalValue(TAssetVector& Assets);
  // The terrain the stack fights on: its region's, or inside a finished fort (else city) the
  // fort's (city's) terrain with Level its level (0 otherwise).
  const TTerrainDef* GetBattleTerrain(int32_t& Level) const;
  // The artillery's weight in a siege, attacking or defending (a random rounding).
  int32_t GetSiegeAttackValue();
  int32_t GetSiegeDefenceValue();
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
  // The host's activation: each unit's leader rolls (or is active), combined units pay their
  // upkeep once; an inactive land stack may then get fixed (chance GetFixChance, percent).
  void CalcActivation();
  int32_t GetFixChance();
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
  // ---- what the battle engine asks of a stack ----
  // Percent the commander adds: 100 without one, else (100 + rating x "cbtLeaderBonus")
  // less the command penalty, rating Offensive in attack posture, else Defensive. Range
  // has no effect.
  int32_t GetCmdCoeff(int32_t Range);
  // The unit with the most total hits, the first on ties; nil for an empty stack.
  TUnit* GetUnitWithMostHits() const;
  // Ships: per element of a model with "HitsPerShip", Max(1, Round(hits / HitsPerShip)).
  int32_t GetShipsCount();
  // ---- end of what the battle engine asks of a stack ----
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
  // The sum of the stack's power and its attached HQ stacks' within Radius of its region.
  int32_t GetPowerWithChildHQs(int32_t Radius);
  bool CanBecomeHQ(bool AllowCombined);
  // Whether the stack may become a GHQ (special order 16): an available GHQ entry of its
  // nation, a GHQ-family element or the simple chain of command, a free GHQ slot, and a
  // leader of rank 3 to command it.
  bool CanFormGHQ(bool AllowExistingGHQ);
  // Makes the stack a GHQ of the entry GHQIndex (-1: the nearest available one of its
  // nation); with ReuseTaggedUnit a tagged unit may serve again as its GHQ unit. False when
  // it cannot.
  bool CreateGHQStack(int32_t AGHQIndex, bool ReuseTaggedUnit);
  // The GHQ gives up its role (special order 17): its command unit is uncombined (under the
  // full chain of command) or drops its tag.
  void DismissGHQ();
  // 0 attached, 1 the stack cannot become an HQ, 2 no GHQ in reach, 3 failure.
  int32_t CreateHQStack(TGroup* GHQ, bool AllowCombined, bool SameNationOnly);
  void DetachFromGHQ();
  bool HasChainPartnerInRegion(int32_t RegionUID);
  void SharePostureWithChildHQs(int32_t Radius, bool Force);
  // A GHQ on a coordinated move (order 13) gives its destination, path, posture and pursuit
  // to the HQ stacks of its region.
  void ShareOrdersWithChildHQs();
  // The partners of a coordinated move that would reach the next region first wait for the
  // slowest (order 11 and a wait delay).
  void SyncCoordinatedMove();
  // ---- end of command ----

  // ---- stack operations ----
  // Movement fatigue, cohesion and posture. The day's fatigue of a moving stack (nothing
  // while the cohesion rules are off); hits and cohesion never fall below 1 through it.
  void ApplyMoveFatigue();
  void AddCohesion(int32_t Delta);  // every element's cohesion + Delta
  // The mean of the units' average cohesion percent, lone-leader units left out; 100 with
  // the cohesion rules off, without units, or for lone leaders only.
  int32_t GetAvgCohesionPerc();
  // Puts the stack back into a posture consistent with where it stands.
  void ValidatePosture();
  // Splitting: each makes at most one new stack in the same region; nil when nothing moved.
  TGroup* Split(TSplitParams Params);
  TGroup* SplitLandFromNav(int32_t Channel);
  TGroup* SplitNavFromLand(int32_t Channel);
  // Queries and composition tests.
  TUnit* GetToughestUnit() const;
  TUnit* GetStrongestUnit(bool SkipFixed) const;
  int32_t GetAvgHealthPerc(bool FullHits) const;
  int32_t GetAvgReadinessPerc(bool UseMin) const;
  int32_t GetAvgCombatPower() const;
  int32_t GetAvgTQ();
  int32_t GetAvgTerrainAttack(int32_t RegionUID);
  int32_t GetAvgTerrainDefense(int32_t RegionUID);
  // The computer player's measures: the mean attacker (defender) fire modifier, in percent, of
  // the region's terrain under its weather over the fighting elements (integer mean; 0 for a
  // region off the map); the turns the stack lives on what it carries of a supply kind (99
  // when it uses none).
  int32_t GetAvgATKFire(int32_t RegionUID);
  int32_t GetAvgDEFFire(int32_t RegionUID);
  double GetSupplyAutonomy(int32_t Kind);
  // ---- what the computer player's missions ask of a stack ----
  // The faction's theater whose UID is the grand area of the stack's region; nil when none.
  TArea* GetAITheater() const;
  // Integer mean of the units' conditions, lone leaders left out; 100 when no unit counts.
  int32_t GetAvgCondition(bool Worst) const;
  // The fewest turns the stack lives on what it carries, over the three supply types.
  double GetMinSupplyAutonomy();
  // No leaderless ship of the stack is a shallow-water or coastal ship.
  bool IsOceanGoingOnly() const;
  bool IsHomogeneousFleet() const { return IsOceanGoingOnly() || HasNoOceanShips(); }
  // Some unit that is no lone leader, and every such unit a recon unit.
  bool IsReconGroup() const;
  bool HasReconUnit() const;
  // Recon units, each counted at its command cost (at least 1) when Weighted.
  int32_t CountReconUnits(bool Weighted) const;
  TUnit* PickRandomSupportUnit(bool SkipLoneLeaders, bool Weighted) {
    return PickNonCombatUnit(SkipLoneLeaders, Weighted);
  }
  // Exactly one unit, and a militia unit.
  bool IsSingleMilitia();
  // Men, guns and horses the stack's elements show.
  int32_t GetMenCount();
  int32_t GetGunsCount();
  int32_t GetHorsesCount();
  // The equipment the elements show besides men, guns and horses: planes, armoured
  // vehicles, vehicles and ships.
  int32_t GetPiecesCount();
  // The sound code of the stack's drop on the map; the front end plays it.
  int32_t GetSoundCode();
  bool HasNoShallowShips() const;
  bool HasOceanShips() const;
  bool HasNoOceanShips() const { return !HasOceanShips(); }
  bool HasShallowShips() const;
  bool HasUniformSeaClass() const { return HasNoShallowShips() || HasNoOceanShips(); }
  bool HasArmouredShips();
  bool IsOMBWarfareRegion(TFaction* AFaction) const;
  bool IsOMBIncomeRegion(TFaction* AFaction) const;
  std::string GetUnitDefNationTags();
  std::string GetForeignNationTags();
  bool HasUnitsNationTag(const std::string& Text);
  bool HasForeignNationTag(const std::string& Text);
  // Player command: into the city of the stack's region, when it has one.
  void EnterCity();
  // After a battle: leaders die by their death chance; Models receives the dead leaders'
  // model UIDs. True when a leader died.
  bool LoseLeadersByDeath(TIntList& DeadModels);
  // ---- end of stack operations ----



  // ---- battle targets, retreat, bonuses and damage ----
  // Battle state kept on the stack between the battle services' calls (the targets
  // themselves are TargetFactionUID and TargetGroupUID; the reserve's day and region are
  // ReserveCommitDay and ReserveCommitRegion, its saved state the Saved* fields above).
  int32_t IsSupporting = 0;        // 1: the target was taken to support a friendly stack
  int32_t LastEvasionRegion = -1;  // where the stack last rolled for evasion this turn
  int32_t Surprise = 0;            // 0: not yet computed this battle day
  int32_t SurpriseDefence = 0;
  int32_t InitiativeRoll = 0;
  bool WantsRetreat = false;       // set when the stack's side decides to retreat
  int32_t ReserveOrigin = -1;      // region a committed reserve came from; -1 none
  // Retreat. ViewContext is the weather handed to the hide value.
  int32_t GetRetreatChance(int32_t Round, int32_t ViewContext);
  void CheckRetreat(uint8_t Reason, int32_t Round, int32_t HitsContext, int32_t ViewContext);
  // The region retreated to; -1 into the structure, staying, or no region view.
  int32_t MakeRetreat();
  int32_t GetRetreatHits(int32_t Round);
  // Battle bonuses of the abilities acting on the stack.
  void BuildBattleBonuses(int32_t Channel);
  TBattleBonusAbiDesc* GetBattleBonuses(int32_t Terrain, TSubUnit* Own, TSubUnit* Enemy);
  void FillBattleBonusDesc(const std::string& Label, TAbiSubU* Ability, int32_t Channel = -1);
  // Spreads P.Damage hits over the units; true when the stack is destroyed (or, with
  // SpareLeaders, only lone leaders remain). P.Damage comes back as the hits not applied.
  bool MakeDamage(TDamageParams& P);
  int32_t GetLeaderFireModifier();
  int32_t GetDamageCapabilityAtRange(int32_t Range, int32_t Mode, bool UseAmmo, bool RandomFlag,
                                     bool AnyState);
  bool CanBombard();
  bool CanBlockadeBombard();
  // The stacks that fire on this one when it passes from one region to the other.
  bool GetStraitBombarders(int32_t FromRegion, int32_t ToRegion, std::vector<TGroup*>* List);
  bool IsStraitBombarded(int32_t FromRegion, int32_t ToRegion);
  // Fire on a stack that passed a strait from PrevSubSpace; true when it was destroyed.
  bool CheckStraitBombardment();
  // ---- end of battle targets, retreat, bonuses and damage ----
  // ---- structures and special orders ----
  bool HasAnySpecOrder() const { return SpecOrders.Count() > 0; }
  // Orders 2, 3, 4, 9, 10, 11 or 22 (they keep WaitDelay alive).
  bool HasTimeUsingOrder() const;
  // Keeps only the orders of the set (an empty set clears them all); as SetSpecOrder's result.
  bool RestrictSpecOrders(const TCodeSet& Set);
  static TCodeSet GetOrdersKeptWhenInactive();
  // Whether the stack may use the order now; every answer is computed at once and kept until
  // the cache is invalidated.
  bool CanUseSpecOrder(int32_t Code);
  bool IsROEAllowed(int32_t AROE);
  int32_t GetForcedMarchChance();
  int32_t GetAmbushChance();
  int32_t GetMaxEntrenchLevel();
  bool BelowMaxEntrenchLevel();  // Entrenchment < GetMaxEntrenchLevel(), walking less
  int32_t GetEntrenchDays();
  int32_t GetEntrenchBonusSum();
  void AddEntrenchment(int32_t Delta);
  // Appends the UID of every structure definition whose element requirements the stack's
  // leaderless units meet; List is cleared first.
  void GetBuildableStrucList(TIntList& List);
  bool CanPayStruc(int32_t Code);
  bool CanBuildStruc(int32_t Code, bool Verbose);
  // Orders 3 and 4: builds or raises the structure, consuming the units it takes.
  void BuildStructure(int32_t Code);
  bool CanCaptureStructure(int32_t RegionUID);
  bool CanRazeStructure(int32_t RegionUID);
  // ---- end of structures and special orders ----


  // ---- visibility ----
  // Cached until the next stack update: the units' best land and sea detection (at least
  // 0), the hide value (at least 1; the weather of the first call after an update decides
  // the terrain term), the evasion value (at least 1) and the patrol value.
  int32_t GetDetectLand();
  int32_t GetDetectSea();
  int32_t GetHideValue(int32_t Weather);
  // The hide entry of the terrain of the stack's region for the weather; 0 without one.
  int32_t GetTerrainHide(int32_t Weather) const;
  int32_t GetEvasionValue();
  int32_t GetMinUnitEvasion() const;  // at least 1
  int32_t GetPatrolValue();
  // The unit sub-type 0..6 held by the most units (the first of equal counts), -1 when none;
  // WithLeaders also -1 when those units and the units holding a leader are not all units.
  int32_t GetDominantSubType(bool WithLeaders) const;
  // Whether the faction sees the stack, and by what margin (255 for its owner): its
  // detection in the region against the hide value and its theater concealment.
  bool IsSeenBy(TFaction* Viewer, int32_t Weather);
  int32_t IsSeenByFaction(TFaction* Viewer, int32_t Weather);
  // Allied and enemy patrol in the stack's region, cached.
  int32_t GetFriendlyControl();
  int32_t GetHostileControl();
  // The allied control a land region must show before the stack may enter it.
  int32_t GetRequiredControl();
  bool HasControlToEnter(int32_t RegionUID);
  // ---- the computer player's land missions: taking and raiding a region's structures ----
  // The stack can take the region's main structure: none there, the loyalty rule with the
  // stack's own region loyal (51), or a combat unit not made only of pillagers (any unit
  // when the structure lets pillagers take it).
  bool CanCaptureInRegion(int32_t RegionUID);
  // The stack can raid the region: a main structure whose last structure can be razed, a
  // leader (when it has one) with a raider or skirmisher role, and a combat unit that pillages.
  bool CanRaidStrucInRegion(int32_t RegionUID);
  // ---- end of the land missions' structure tests ----
  // The surprise a stack starts a battle day with: its leader's surprise ability, 0..100.
  int32_t GetBaseSurprise();
  // The sum over the elements having the attribute of the number written after it (1 for
  // the name alone).
  int32_t SumAttributeValue(const std::string& Text) const;
  // ---- end of visibility ----

  // ---- supply sharing and transport ----
  // Supply types: 0 supply, 1 ammunition, 2 power.
  int32_t GetSupplyStatus();  // 0 all units supplied, 1 some, 2 none (or no unit)
  int32_t GetSupplyUsageMod(int32_t Type);  // the type is not looked at
  int32_t GetSupplyUseFactor();
  int32_t GetTotalCurrentSupplies(int32_t Type);
  int32_t GetSupplyUsage(int32_t Type);
  double GetSupplyDaysLeft(int32_t Type);
  double GetMinSupplyDaysLeft();
  int32_t GetSupplyLevel(int32_t Type);
  int32_t CountSupplyUsers() const;
  int32_t GetTotalSuppliesStorage(int32_t Type);
  int32_t GetSupplyUnitsStock(int32_t Type);
  int32_t GetSupplyUnitsStorage(int32_t Type);
  int32_t GetSupplyUnitsShareable(int32_t Type);
  int32_t GetSupplyUnitsFreeStorage(int32_t Type);
  bool SupplyUnitsHaveRoom();
  bool HasFreeStorage(int32_t Type);
  // Redistributes the three stocks between the stack's units.
  void ShareSupply();
  // Hands out (takes) Count points one at a time; answers the points left over.
  int32_t AddSupplyPoints(int32_t Type, int32_t Count, bool SupplyUnitsOnly);
  int32_t TakeSupplyPoints(int32_t Type, int32_t Count, bool SupplyUnitsOnly);
  void TransferSupplyPoints(TGroup* Target, int32_t Type, bool SupplyUnitsOnly, int32_t Count);
  // Transport.
  int32_t GetTransportCapacity();
  int32_t GetTotalWeight();
  int32_t GetCarryWeight(int32_t TerrainType);
  int32_t GetCarryNeedHere();
  int32_t GetFreeTransportCapacity();
  bool CanCarryOwnElements(int32_t TerrainType);
  bool CanCarryOver(int32_t RegionUID, TUnit* ExceptUnit, TGroup* OtherStack);
  int32_t GetCarrierDayCost(int32_t TerrainType, int32_t Weather);
  int32_t GetMoveRatioByTransportation();
  bool IsMixedLandNaval() const;
  bool IsNavalInHarbor();
  int32_t GetLoadDays() const;
  int32_t GetUnloadDays() const;
  // Link and landing: states 0 to 6 of the stack and its transport partner.
  int32_t GetLinkState();
  bool IsCarryingLandable() { return GetLinkState() == 3; }
  bool IsCarryingUnlandable() { return GetLinkState() == 4; }
  bool IsCarriedLandable() { return GetLinkState() == 5; }
  bool IsEmbarkedAtSea() { return GetLinkState() == 6; }
  bool IsEmbarkedEnRoute();
  bool IsIntercepting() const { return InterceptFactionUID != -1; }
  int32_t GetRgnToBeLoaded(bool Report);
  int32_t GetRgnToBeUnloaded(bool Report);
  // 0 none, 1 ordinary entry, 7 across a crossing, 8 landing on a beach.
  int32_t GetAttackTargetState();
  // ---- end of supply sharing and transport ----
  // ---- movement ----
  // Links, targets and order copies.
  // The linked stack of the same faction; a link to a stack that is gone is dropped (nil).
  TGroup* GetLinkedGroup();
  void MakeLinking(TGroup* Other);
  // Clears the transport link, or with Merge turns a landing into a merge; true when this
  // stack was merged away (the caller must stop using it and have its faction remove it).
  bool ClearBothLinking(bool Merge);
  void SetTarget(TGroup* Enemy);
  void ClearTarget();
  void ClearTargetAndDisengage();
  // The settings of a stack split off from Other (positions are not copied).
  void CopyFrom(TGroup& Other);
  // The orders of the same stack as an orders file holds it.
  void MergeOrdersFrom(TGroup& Other);
  // The view of the owner whose stack list holds this stack; nil when none.
  TRegion* FindRegionView();
  // Paths and movement costs (days; ImpassableCost: no passage).
  bool CanEnterRegion(int32_t Region, bool AllowTransport);
  int32_t GetStepCost(int32_t Map, int32_t From, int32_t To);
  int32_t GetMoveCost(int32_t To, bool Flag);
  // The cost of the first Steps steps of APath (nil: the stack's path; Whole: all of it).
  int32_t GetPathCost(bool Whole, int32_t Steps, const TIntList* APath);
  // Plans the path to Destination (Replace: a new path, else a leg appended); false when no
  // path exists.
  bool PathExists(int32_t Destination, bool Replace, int32_t Mode, bool Force);
  // TUnit::GoalCostsAsPassage for every unit that may plan the stack's paths.
  bool GoalCostsAsPassage(int32_t Region, bool AIRunning, bool SeaPlanning);
  int32_t GetMoveType();  // land move class 0 .. 12
  static int32_t RankLandMoveClass(int32_t Class);
  static int32_t RankNavalMoveClass(int32_t Class);
  int32_t GetNextSubSpaceUID();
  void TrimPathToCurrent();
  // Cancels the move; true when the stack was merged away by the link's clearing.
  bool StopMove(bool ClearLink);
  bool CancelLastLeg();
  int32_t GetMaxUnitProgress() const;
  int32_t GetTerrainType() const;
  void ResetTerrainBonusCaches();
  int32_t GetLeaderTerrainBonus(int32_t TerrainType);
  int32_t GetGroupTerrainBonus(int32_t TerrainType);
  std::string GetMoveBlockReasonText() const;
  // The cost of each prefix of the path (StepCosts), with the units' progress synchronised.
  void CalcPathStepCosts();
  // Daily movement.
  // The day's step toward the next region of the path; true when the stack completed it.
  bool MoveTowardDestination(int32_t Day);
  void GetMaxDaysSpent(int32_t Region, bool AddDay);
  void AddUnitsProgress(int32_t Region, int32_t Days);
  double GetTravelFraction();
  void GetMovingPos(int32_t Next, int32_t& X, int32_t& Y);
  // Pursuit of another stack; true when this stack joined its target and is gone.
  bool UpdateInterceptTarget(int32_t Day);
  void ClearInterceptTarget();
  void PlaceUnitsAtCurrentRegion();
  void UnitsArrived();
  void SaveUnitsMoveState();
  void RestoreUnitsMoveState();
  // The checks after entering a region; true when the stack was destroyed.
  bool CheckRegionEntry();
  // The end-of-turn rescue of a stack that may not stay where it is; false when its units
  // are lost (its faction then removes it).
  bool CheckLockedInstantMove();
  // ---- end of movement ----


private:
  // The detection (with the computer's bonus), hide and concealment terms of the seen-by
  // test; false, after the report, when the region has no theater.
  bool FindSightTerms(TFaction* Viewer, int32_t Weather, int32_t& D, int32_t& H, int32_t& C,
                      const char* NoTheaterText);

private:
  // ---- structures and special orders ----
  bool MaySurrender();
  // ---- end of structures and special orders ----
  TGroup();  // the reading constructor's start
  void InitFields();
  // The refresh's ability flags of the stack and of each unit, one per ability type.
  void CalcAbilityFlags();
  void FinishEditing() { Editing = 0; }
  // The chain of command after a change of units: GHQ index, radius, parent and attached HQ
  // stacks, with broken links repaired.
  void UpdateCommandChain();
  TGroup* CycleGroup(int32_t Kind, bool SkipMoving, bool SkipStatic, int32_t FixedFilter,
                     bool Forward);
  // The units' order before the sorts that gave their present order, and that present order
  // (compared by address only). While the stack holds the second, it is written in the first:
  // a load sorts what it reads, so it comes back to the stack's order and the same bytes are
  // written again. Any other change of the units' order makes the next sort start afresh.
  std::vector<TUnit*> UnitsBeforeSort, UnitsAfterSort;
  bool HoldsUnitOrder(const std::vector<TUnit*>& Order) const;
};

// The world's test of whether a faction sees a foreign stack (the turn files' filter): the
// visibility rules with the weather of the stack's region.
bool GroupSeenByFactionUID(const TGroup& Group, int32_t FactionUID);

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
// The same, the unit's power computed with the other units' of its stack in Memo.
int64_t UnitSortKey(TUnit* Unit, TPowerMemo& Memo);
// Whether the unit's elements have a stack ability of each type below Types that holds on the
// Terrain, as one list of each element per type would tell (the first element with one ends a
// type's walk, the effective levels of the abilities walked are set as that list sets them);
// each element's abilities are read once for all the types. Answers the types set below 64 as
// bits, for a stack to join its units' flags in one word.
uint64_t UnitAbilityTypeFlags(TUnit& U, int32_t Terrain, int32_t Types, std::vector<bool>& Flags);

// ---- battle bonuses, damage and bombardment ----
// The hits to apply to a stack and how (InitDamageParams gives the creation defaults).
struct TDamageParams {
  int32_t Damage = 0;      // hits to apply; on return, the hits not applied (at least 0)
  int32_t MaxPerHit = 1;   // hits applied to one picked unit at a time
  int32_t DamageKind = 0;  // handed to the unit's hit routine
  int32_t HitsDone = 0;    // out: element hits actually removed
  uint8_t Siege = 0;       // supply excess and cohesion absorb hits
  uint8_t SpareLeaders = 0;  // stop when only lone leaders remain; allows the fallback pick
  uint8_t Bombard = 0;     // hits go to sub-type 4 units first and protection applies
};
void InitDamageParams(TDamageParams& P);
// The named fields of a battle-bonus descriptor (its record keeps them by position).
int32_t& BonusOff(TBattleBonusAbiDesc& D);
int32_t& BonusDef(TBattleBonusAbiDesc& D);
int32_t& BonusInit(TBattleBonusAbiDesc& D);
int32_t& BonusROF(TBattleBonusAbiDesc& D);
int32_t& BonusProt(TBattleBonusAbiDesc& D);
int32_t& BonusDisc(TBattleBonusAbiDesc& D);
int32_t& BonusAslt(TBattleBonusAbiDesc& D);
int32_t& BonusCrossingPerc(TBattleBonusAbiDesc& D);
int32_t& BonusLandingPerc(TBattleBonusAbiDesc& D);
int32_t& BonusChargerMod(TBattleBonusAbiDesc& D);
int32_t& BonusCChargeMod(TBattleBonusAbiDesc& D);
// ---- end of battle bonuses, damage and bombardment ----
