// Models: the template of one element (a battalion, a battery, a ship, a squadron, a leader)
// with its combat values, movement, supply needs, leader ratings, cost, abilities and texts,
// the values derived from its family code, and the list that loads them from the module's
// model files or from the model cache.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "core/UGlobClasses.h"
#include "core/UGlobTypes.h"
#include "core/UKeyedLists.h"
#include "core/UProfiler.h"
#include "database/UAbiDef.h"
#include "database/UDefList.h"
#include "database/UTerrainDef.h"

class TStringList;

constexpr int32_t MoveTypeWheeled = 6;
constexpr int32_t MaxHitsPerElement = 99;
constexpr int32_t FamilyNone = 199;

// Model domains.
constexpr int32_t domLand = 0;
constexpr int32_t domAir = 1;
constexpr int32_t domNaval = 2;

class TModel : public TUIDObject {
public:
  TModel();

  int32_t Domain = domLand;
  std::string ImageID;
  std::string Portrait;
  std::string ShortName;
  TColor Color;
  std::string NationTag;
  std::string Sound_FactionTag;
  std::string Attributes;
  int32_t OffFire = 1, DefFire = 1, Initiative = 1, Range = 1, ROF = 1, Protection = 1, TQ = 1,
          Assault = 1, Police = 1, Patrol = 1, Evasion = 1, Hits = 1;
  int32_t MenPerHit = 50, GunsPerHit = 0, HorsesPerHit = 0, PlanesPerHit = 0,
          ArmouredPerHit = 0, VehiclesPerHit = 0, HitsPerShip = 0;
  int32_t Cohesion = 10, CohMove = 100, AtrMove = 100;
  int32_t DmgDone = 1, AsltDmgDone = 1, CohDone = 1, AsltCohDone = 1;
  int32_t TargetType = -1, Blockade = 0, HomeArea = -1, CbtSignature = 100, BaseCohLoss = 100,
          BaseAttrition = 100;
  bool UsesWindGauge = true;
  std::string Generation;
  int32_t MoveType = 1, MoveRatio = 100;
  int32_t DetectLand = 2, DetectSea = 1, HideValue = 1;
  bool IsSupport = true;
  int32_t Weight = 1, ProgRate = -1;
  bool SpareFlag1 = false;
  int32_t TechUpg = -1, TrainUpg = -1, TechLevel = -1;
  std::string TechUpgCost;
  int32_t SubType = 0;
  int32_t Family = -1;
  int32_t VPValue = 0, POLValue = 0, CapturePerc = 0;
  int32_t LeaderRank = 0, Seniority = 0, CombatDeathChance = 0, DeathChance = 0,
          DeathChanceInc = 0, DeathBySicknessThresold = 0;
  bool LandLeader = false, NavalLeader = false;
  bool SpareFlag2 = false;
  int32_t Strategic = 0, Offensive = 0, Defensive = 0;
  std::string Title;
  int32_t GenPromotable = 0;
  bool CanBeGHQStack = false, CanBeHQStack = false;
  int32_t SupplyUsage = 0, PowerUsage = 0, AmmoUsage = 0, SupplyStore = 0, PowerStore = 0,
          AmmoStore = 0;
  bool ShareSupply = true;
  int32_t SupHitPen = 0, SupMovePen = 0, SupCbtPen = 0;
  int32_t SpareValue = 0;
  int32_t AIRole_Raider = 0, AIRole_Skirmisher = 0;
  TAssetVector Cost;
  TDoubleList CostList;
  std::array<std::array<int32_t, 8>, 4> RangeBandValues{};
  TObjectList<TAbiModel> Abilities;
  TMixedDoubleList CustomNames;

  // Derives kind, domain, sub-type and the cost list from the read values and corrects the
  // values that cannot be right, each with a report.
  void Validate();

  bool IsLeader() const { return LeaderRank > 0; }
  bool IsLeaderOnly() const { return IsLeader() && Hits == 1; }
  int32_t GetLeaderRatingSum() const;
  // Estimated combat power of one element.
  double GetPower() const;
  // Days of movement the terrain costs this model in that weather; 3000 for impassable.
  int32_t GetDayCost(int32_t TerrainUID, int32_t Weather) const;
  bool HasAttribute(const std::string& Word) const;
};

// Custom names of models and unit definitions: a plain "|" list of names for any key (-1),
// or rows separated by the section sign, each a key followed by its names. A row without
// names makes the error report ShortRowReport.
void ReadCustomNames(const std::string& Value, TMixedDoubleList& Names,
                     const TLogValues& ShortRowReport);

// Kind, domain and sub-type of a family code.
void FamilyClassification(int32_t Family, int32_t& Kind, int32_t& Domain, int32_t& SubType);

class TModels : public TDefList<TModel> {
public:
  // An empty list (no files read).
  TModels();
  // Creates the list and loads it: from Folder\Models.Cached while the option
  // "sysCachedModels" is on and that cache is sound, else from the model files.
  explicit TModels(const std::string& Folder);

  // While true (after a sequence-checked file load), Get compares UIDs with positions.
  bool CheckUIDs = false;
  // How the last load went, for the start-up and the tools.
  bool LoadedFromCache = false;
  bool SequenceFailed = false;

  // The model with that UID; a critical report and nil when out of the list (or, while
  // CheckUIDs is on, when the item at that position carries another UID).
  TModel* Get(int32_t Index) const;
  // True when every item's UID equals its position; one critical report per wrong entry.
  bool CheckDatas() const;
  // The end of the technology-upgrade chain from Model (Model itself when it has none).
  TModel* GetLastTechUpgrade(TModel* Model) const;
  // The first model of the list, in list order, with that UID; nil when none.
  TModel* FindTemplate(int32_t UID) const;

  // The cache's lines of the whole list, header and trailer included (UModelCache).
  void WriteCache(TStringList& Lines, const std::string& Fingerprint) const;
  // Rebuilds the list from the cache's lines when they are sound and were written for
  // Fingerprint; false (list unchanged, reasons reported) otherwise.
  bool ReadCache(const TStringList& Lines, const std::string& Fingerprint);

  void LoadFromFolder(const std::string& Folder);

private:
  void LoadFromFiles(const std::string& Folder);
};

// The one model list of the program; nil until the game world loads it.
extern TModels* Models;

// (Re)creates Models from the module's models folder; FreeModels frees it.
void LoadModels();
void FreeModels();
