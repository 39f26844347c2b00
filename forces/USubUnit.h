// Elements: one instance of one model inside a unit, with what differs from its model (hits,
// cohesion, experience, carried stocks, a leader's offsets and bonuses, construction marks,
// its name), its creation record, the "{SubUnit}" save record and the element list.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/UGlobTypes.h"
#include "platform/UObjectList.h"
#include "platform/UStringList.h"

class TAbiSubU;
class TLineSpan;
class TTagLines;
class TFaction;
class TGroup;
class TModel;
class TUnit;
class TTextWriter;
struct TPowerMemo;

// What the step costs of the element that sets a unit's pace read of it, its unit, stack and
// faction, read once for all the steps of a path search (a TUnit::TPaceScope keeps one): nothing
// a step's cost does changes them. The unit's own part is read when the scope begins, the
// element's (TSubUnit::ReadStepKit) at the first step.
struct TStepKit {
  // The unit's own.
  int32_t UnitKind = 0;      // TUnit::GetKind
  bool UnitOrder21 = false;  // its stack's special order 21
  // The element's: owners as GetUnit gives them, nil where missing.
  bool Ready = false;   // read (Usable: without a failure)
  bool Usable = false;
  TModel* Model = nullptr;
  TUnit* Unit = nullptr;
  TGroup* Group = nullptr;
  TFaction* Faction = nullptr;
  int32_t AILevel = 0;    // with all three owners
  int32_t GroupKind = 0;  // with all three owners
  bool LeaderOnly = false;
  bool River = false;     // carried by rivers: its own flag or its stack's order 21
  bool Rail = false;      // carried by rail: its own flag or its stack's order 20
  bool Forced = false;    // its stack's order 7
  bool Building = false;  // its unit is under construction
  // The final move ratio before its region's part; RatioFinal: the whole answer.
  int32_t Ratio = 0;
  bool RatioFinal = false;
  // Non-zero when the element's step cost depends on the region entered alone: the costs are
  // kept by region under this mark for the kit's life.
  uint32_t CostMark = 0;
};

// The creation record of an element; InitSubUnitStruc gives the defaults. Spares are kept
// for the record's shape and read by nothing.
struct TSubUnitStruc {
  int32_t UID = 0;
  int32_t ModelUID = 0;
  int32_t HitsPerc = 0;
  int32_t Experience = 0;
  int32_t Spare5 = 0, Spare6 = 0;
  int32_t Supply = 0, Ammo = 0, Power = 0;
  int32_t NoSupplyTurns = 0;
  int32_t CohesionPerc = 0;
  std::string Name;
  int32_t FactionUID = 0;
  int32_t UnitUID = 0;
  int32_t DeathChanceOffset = 0;
  int32_t SeniorityOffset = 0;
  int32_t Spare17 = 0;
  int32_t PromoteFlag = 0;
  int32_t Spare19 = 0;
};

// While on, every new leader element draws its individual offsets (TSubUnit::RandomizeLeader):
// the turn host turns it on for the run of the scenario's event script only.
extern bool RandomizeNewLeaders;

// UID -2, model 0, full hits and cohesion (-1), stocks from the stores (-1), "_genName", no
// faction or unit (-1), promotable; the rest stays as the zero fill left it.
void InitSubUnitStruc(TSubUnitStruc& Struc);

class TSubUnit : public TObject {
public:
  // A new element (the creation checks report and stop at the first failure; Created then
  // stays false and the caller frees it). Abilities are built by the caller afterwards.
  TSubUnit(TUnit* Owner, const TSubUnitStruc& Struc);
  ~TSubUnit() override;
  TSubUnit(const TSubUnit&) = delete;
  TSubUnit& operator=(const TSubUnit&) = delete;
  // Made and freed in tens of thousands with a game: their room comes from a pool.
  static void* operator new(size_t Size);
  static void operator delete(void* P, size_t Size) noexcept;

  // An element read from the lines of one "{SubUnit}" record; nil when the record could not
  // be read (after the reader's report). Tags: the lines of the record that may begin with a
  // tag, when the unit's reader found them already.
  static std::unique_ptr<TSubUnit> CreateFromRecord(int32_t AFactionUID, const TStringList& Lines,
                                                    int32_t AUnitUID);
  static std::unique_ptr<TSubUnit> CreateFromRecord(int32_t AFactionUID, TLineSpan Lines,
                                                    int32_t AUnitUID, const TTagLines* Tags = nullptr);

  // ---- saved fields, in record order ----
  int32_t UID = 0;
  int32_t ModelUID = 0;
  int32_t Hits = 0;
  int32_t Experience = 0;
  int32_t UnderConstruction = 0;
  int32_t Supply = 0, Ammo = 0, Power = 0;
  int32_t NoSupplyTurns = 0;
  int32_t Cohesion = 0;  // raw; read through GetCohesion
  int32_t StrategicBonus = 0, OffensiveBonus = 0, DefensiveBonus = 0;
  int32_t SeniorityOffset = 0;
  int32_t POLOffset = 0;
  int32_t PromoteFlag = 0;
  int32_t StrategicOffset = 0, OffensiveOffset = 0, DefensiveOffset = 0;
  int32_t DeathChanceOffset = 0;
  int32_t RankOffset = 0;
  int32_t UpgradedInConstruction = 0;
  int32_t Reserved1 = 0, Reserved2 = 0, Reserved3 = 0;
  std::string Name;  // empty: the model's name

  // ---- owners and caches (not saved) ----
  int32_t ExpLevel = -1;  // -1: to be computed
  int32_t FactionUID = -1;
  int32_t UnitUID = -1;
  std::vector<int32_t> TerrainMoveBonus;  // per terrain, grown when asked; MinInt: not computed
  TObjectList<TAbiSubU> Abilities;
  bool Created = false;  // the creation checks passed (always true for a read element)

  // ---- battle working state, zero at creation, set by the battle engine ----
  // ActionCount: fire actions taken this round. BattleMark: routing (for the rest of the
  // battle day). RoundMark: assaulted this round. RoundMark2: committed in the last round
  // sub-list. NoActionMark: ammunition issued this battle day. BattleMerit: a leader's
  // seniority points of the turn. None of them is saved.
  int32_t ActionCount = 0;
  uint8_t BattleMark = 0;
  int32_t BattleValue = 0;
  uint8_t RoundMark = 0, RoundMark2 = 0, NoActionMark = 0;
  int32_t BattleMerit = 0;
  uint8_t BattleMark2 = 0, BattleMark3 = 0;
  int32_t BattleStartCohesion = 0, BattleStartMaxCohesion = 0;
  // The element charges or disrupts in the exchange being fought (the defender choice
  // decides it, the exchange reads it).
  bool Charging = false;

  // ---- the host's supply carrier ----
  bool SupplyCarrier = false, CarrierRail = false, CarrierRiver = false;

  // ---- record ----
  // Clears Lines and writes the record. The name is settled first (GetName), so the saved
  // name never depends on whether something asked for it before.
  bool Serialize(TStringList& Lines);
  // The same record written into W at its indentation.
  bool Serialize(TTextWriter& W);
  bool UnSerialize(int32_t AFactionUID, int32_t AUnitUID, const TStringList& Lines);
  bool UnSerialize(int32_t AFactionUID, int32_t AUnitUID, TLineSpan Lines, const TTagLines* Tags = nullptr);

  // ---- owners ----
  TModel* GetModel() const;  // model 0 for a UID outside the list; nil with no models
  TFaction* GetFaction() const;
  TUnit* GetUnit();
  TGroup* GetGroup();
  void SetUnitRef(TUnit* Unit) { UnitRef = Unit; }
  void ClearUnitRef() { UnitRef = nullptr; }

  // ---- plain accessors ----
  int32_t GetKind() const;    // 0 land, 2 naval
  int32_t GetDomain() const;  // 0 land, 1 air, 2 naval
  bool IsLandDomain() const { return GetDomain() == 0; }
  bool IsNavalDomain() const { return GetDomain() == 2; }
  bool IsAirDomain() const { return GetDomain() == 1; }
  const std::string& GetName();
  void SetHits(int32_t Value);
  int32_t GetCohesion() const;
  void SetCohesion(int32_t Value);
  int32_t GetExpLevel();
  void SetExperience(int32_t Value);
  int32_t GetExpToNextLevel();
  void CalcExpLevel();

  // Model values passed through.
  int32_t GetWeight() const;
  bool IsSupport() const;
  bool IsNotSupport() const { return !IsSupport(); }
  int32_t GetMoveRatio() const;
  int32_t GetCombatDeathChance() const;
  int32_t GetDeathChanceInc() const;
  int32_t GetSicknessThreshold() const;
  bool IsLandLeader() const;
  bool IsNavalLeader() const;
  int32_t GetHomeArea() const;
  std::string GetAttributes() const;
  bool GetShareSupply() const;
  int32_t GetSupHitPen() const;
  int32_t GetSupMovePen() const;
  int32_t GetSupCbtPen() const;
  int32_t GetCbtSignature() const;
  int32_t GetBaseCohLoss() const;
  int32_t GetBaseAttrition() const;

  // ---- supply stores ----
  // The model's stores; the faction's modifiers join them with the element condition rules.
  int32_t GetProgRate() const;
  int32_t GetSupplyStore() const;
  int32_t GetAmmoStore() const;
  int32_t GetPowerStore() const;
  // The model's ammunition use per turn; the faction's modifier joins it with the element
  // condition rules.
  int32_t GetAmmoUsage() const;
  // Current cohesion in percent of the maximum (at battle start: of the values stored then),
  // 0..100; 100 with the cohesion rules off and for a lone leader.
  int32_t GetCohesionPerc(bool AtBattleStart);
  // The same outside a battle's start, its maximum computed with other elements' in Memo.
  int32_t GetCohesionPerc(TPowerMemo& Memo);

  // ---- combat values ----
  // Range classes: -4 long, -3 medium, -2 short; anything else is close combat. Each value
  // is the model's, with experience, the abilities acting on the element, the theater
  // commander's slot and the faction's modifier for the model's family, in that order.
  int32_t GetOffFire(int32_t RangeClass);
  int32_t GetDefFire(int32_t RangeClass);
  int32_t GetInitiative(int32_t RangeClass);
  int32_t GetRange(int32_t RangeClass);
  int32_t GetROF(int32_t RangeClass);
  int32_t GetProtection();
  int32_t GetTQ();
  int32_t GetAssault(bool Attacking);
  int32_t GetDmgDone(int32_t RangeClass);
  int32_t GetCohDone(int32_t RangeClass);
  int32_t AsltDmgDone(int32_t RangeClass);
  int32_t AsltCohDone(int32_t RangeClass);
  int32_t GetPenetration(int32_t RangeClass) const { return 0; }
  int32_t GetPolice();
  // Values that depend on the stack the element stands in.
  int32_t Patrol();
  int32_t Evasion();
  int32_t DetectLand();
  int32_t DetectSea();
  int32_t HideValue();
  int32_t MaxHits();
  int32_t MaxCohesion();
  // The same, the cohesion abilities taken from Memo (gathered there on first use).
  int32_t MaxCohesion(TPowerMemo& Memo);
  int32_t GetCohMove();
  int32_t GetAtrMove();
  int32_t GetBlockade();
  // Estimated combat power of the element; a leader's power percentage.
  double GetPower();
  // The same power, summed with other elements' in one computation that shares Memo.
  double GetPower(TPowerMemo& Memo);
  int32_t GetLeaderValue();
  // Abilities: one per ability of the model, in its order, with effective level and second
  // value by experience.
  void RebuildAbilities();
  int32_t GetAbilityLevel(const TAbiSubU& A);
  int32_t GetAbilityValue2(const TAbiSubU& A);
  // Appends to List the element's abilities of that scope and kind that act now (their
  // effective values rewritten); they stay valid until the next call with another scope or
  // kind. A nil List is reported.
  void GetAbilities(int32_t Scope, int32_t Kind, std::vector<TAbiSubU*>* List, bool Clear);
  TAbiSubU* GetBestAbility(int32_t Scope, int32_t Kind);
  // The model's "|" list of attributes.
  bool HasAttribute(const std::string& Text) const;
  bool MatchesAttribute(const std::string& Text) const;
  int32_t GetAttributeValue(const std::string& Key) const;
  // Home area of the model.
  bool IsOutsideHomeArea(int32_t RegionUID) const;
  bool IsAwayFromHome();
  // ---- end of combat values ----

  // ---- leaders ----
  int32_t GetLeaderRank() const;
  bool IsLeader() const;
  bool IsLeaderOnly() const;       // a leader of exactly one hit: a lone leader
  bool IsLeaderWithTroops() const;
  bool CanLeadKind(int32_t AKind) const;
  // Lower is more senior; at least 1 (the offset is raised and kept to make it so).
  int32_t GetSeniority();
  int32_t GetDeathChance();
  int32_t GetStrategic();
  int32_t GetOffensive();
  int32_t GetDefensive();
  int32_t GetRatingSum();
  int32_t GetPOLValue();
  int32_t GetCommand();
  bool IsGHQCommander();
  bool IsGHQLinkLeader();
  // True when this element prevails over Other as commander of forces of that kind.
  bool LeaderIsPrevalent(TSubUnit* Other, int32_t AKind, bool ByRole);
  // Draws the individual offsets of a new leader under the random-generals option.
  bool RandomizeLeader();
  bool IsPromotable() const;
  bool CanBePromoted();
  bool Promote();
  // The title of the leader's rank in the faction definition; "strUnknown" for others.
  std::string GetRankTitle();
  // The name of the image shown for the element: its unit definition's own image for an
  // element of the unit's sub-type raised in an area, a promoted leader's rank symbol, else
  // its model's image.
  std::string GetImage();
  // ---- end of leaders ----

  // ---- element condition, supply and counts ----
  // GetProgRate, GetSupplyStore, GetAmmoStore, GetPowerStore, GetAmmoUsage and
  // GetCohesionPerc (above) follow these rules too.
  int32_t GetHitsPerc();
  void SetHitsPerc(int32_t Percent);
  void AddHitsPerc(int32_t Percent);
  bool IsDestroyed() const { return Hits <= 0; }
  int32_t GetHitsFactor();
  void SetCohesionPerc(int32_t Percent);
  void AddCohesionPerc(int32_t Percent);
  int32_t GetCheckCohesion(int32_t Extra);
  int32_t GetCheckMaxCohesion(int32_t Extra);
  int32_t GetCohesionLevelPerc(int32_t Extra);
  int32_t GetCohesionEfficiency(int32_t Mode, int32_t Extra);
  bool CohesionCheck(int32_t Extra);
  bool TQCheck();
  int32_t GetConstructionCohesion();
  // Cohesion regained per day, in hundredths of a point.
  double GetCohesionRecovery();
  int32_t GetLeaderCohesionBonus();
  double GetBuildRate();
  TAssetVector GetCost();
  int32_t GetSupplyUsage();
  int32_t GetPowerUsage();
  // The stock above the usage of a supply type (0 supply, 1 ammunition, 2 power) is taken
  // off and answered.
  int32_t GiveExcess(int32_t SupplyType);
  int32_t GetEntrenchValue();
  // Counts shown to the player: the same numbers throughout a turn.
  int32_t GetMen();
  int32_t GetMaxMen();
  int32_t GetGuns();
  int32_t GetMaxGuns();
  int32_t GetHorses();
  int32_t GetMaxHorses();
  int32_t GetPlanes();
  int32_t GetMaxPlanes();
  int32_t GetArmoured();
  int32_t GetMaxArmoured();
  int32_t GetVehicles();
  int32_t GetMaxVehicles();
  int32_t GetShips();
  int32_t GetMaxShips();
  int32_t GetRegionUID();
  // ---- end of element condition, supply and counts ----
  // ---- supply sharing and transport ----
  // ---- end of supply sharing and transport ----
  // ---- movement ----
  // Days to enter a terrain in a weather (at least 1; ImpassableCost: no passage).
  // With Kit (this element's, read by ReadStepKit) the costs take what it holds instead of
  // asking again; the answers are the same.
  int32_t GetTerrainDayCost(int32_t Terrain, int32_t Weather, const TStepKit* Kit = nullptr);
  // Days to enter Region of terrain Terrain from FromRegion (-1 unknown); Moving for a real
  // move.
  int32_t GetDayCost(int32_t Region, int32_t Terrain, int32_t FromRegion, bool Moving,
                     const TStepKit* Kit = nullptr);
  int32_t GetFinalMoveRatio(int32_t Region, const TStepKit* Kit = nullptr);
  int32_t GetFinalMoveRatio_ForCrossing(int32_t Terrain);
  int32_t GetMoveCost(int32_t Region, int32_t FromRegion, const TStepKit* Kit = nullptr);
  // Reads the element's part of Kit (Ready after; Usable unless a read failed).
  void ReadStepKit(TStepKit& Kit);
  int32_t GetCrossingCost(int32_t Terrain, int32_t FromRegion, int32_t Region);
  int32_t GetTerrainMoveBonus(int32_t Terrain);
  void ResetTerrainMoveBonus();
  TAbiSubU* GetTerrainAbility(int32_t Scope, int32_t Terrain);
  int32_t GetTerrainDays(int32_t Terrain, int32_t Weather);
  // ---- end of movement ----
  // ---- model change and upgrades ----
  // The element takes another model (and, with Rename, its name); hits, cohesion and
  // experience keep their numbers. A model UID outside the list is reported and ignored.
  void ChangeModelType(int32_t NewModelUID, bool Rename);
  // One step along the technology chain, then on to the faction's last available model.
  void TechUpgradeLastGen(bool Rename);
  // ---- end of model change and upgrades ----

private:
  TUnit* UnitRef = nullptr;  // cache of the owning unit
  // Whether GetProgRate would report nothing, throw nothing and look no unit up: it does so
  // only through a unit not yet known, a region or theater out of the lists and a model family
  // out of the faction modifiers' scopes (or any read while "FullDebug" is on).
  bool ProgRateReadsQuietly() const;
  // GetMoveCost without the costs its kit keeps.
  int32_t StepMoveCost(int32_t Region, int32_t FromRegion, const TStepKit* Kit);
  TSubUnit();  // the reading constructor's start: Init only
  void Init();
};

// A list of elements; owning unless switched off (a battle's working list borrows them).
class TSubUnits : public TObjectList<TSubUnit> {
public:
  TSubUnits() = default;
  ~TSubUnits() override;
  bool OwnsObjects = true;
  using TObjectList<TSubUnit>::Add;
  int32_t Add(TSubUnit* Item) { return TObjectList<TSubUnit>::Add(std::unique_ptr<TSubUnit>(Item)); }
  // Empties the list; a list that does not own its elements leaves them alive.
  void Clear();
  TSubUnit* Get(int32_t Index) const { return TObjectList<TSubUnit>::Get(Index); }
  void Put(int32_t Index, TSubUnit* Item);
  // The largest long-range reach of the elements: their model range; 0 for an empty list.
  int32_t GetMaxRange() const;
};
