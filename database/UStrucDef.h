// Structure definitions: what a kind of building is (city, harbour, fort, depot, production
// site or anything else), what building it costs and who may build it, how it grows, what it
// adds to its region and which resources it consumes and yields each turn; and the list that
// loads them from the module's structure files.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/UGlobClasses.h"
#include "core/UGlobTypes.h"
#include "core/UKeyedLists.h"
#include "database/UDefList.h"

// Kind codes after normalisation.
constexpr int32_t skHarbor = 0;
constexpr int32_t skFort = 1;
constexpr int32_t skCity = 2;
constexpr int32_t skDepot = 3;
constexpr int32_t skProdSite = 4;
constexpr int32_t skVarious = 5;

// Special orders that build a structure.
constexpr int32_t soBuildFort = 3;
constexpr int32_t soBuildDepot = 4;

constexpr int32_t StrucBuilderSlots = 3;
constexpr int32_t StrucPopClasses = 6;  // serviles, peasants, workers, middle, upper, aristocrats

// The values of one structure file as read, handed to the definition's constructor.
struct TStrucDefStruc {
  int32_t UID = 0;
  int32_t Kind = -1;
  int32_t SubKind = -1;
  int32_t Layer = 1;
  int32_t IsHarbor = 0;
  int32_t InCityScape = 0;
  int32_t InCountrySide = 0;
  int32_t IsProdSite = 0;
  int32_t IsFort = 0;
  int32_t IsDepot = 0;
  int32_t IsCity = 0;
  int32_t Various = 0;
  int32_t CanDuplicate = 0;
  int32_t IsExclusive = 1;
  std::string Bitmap;
  std::string Sprite;
  std::string Name;
  std::string Text;
  TAssetVector BuildCost;
  std::array<int32_t, StrucBuilderSlots> BuilderSubType{-1, -1, -1};
  std::array<int32_t, StrucBuilderSlots> BuilderAmount{999, 999, 999};
  int32_t MinControl = 0;
  int32_t LoseControl = 100;
  int32_t Supply = 0;
  bool FillAmmo = false;
  bool FillPower = false;
  int32_t RecoverRate = 0;
  int32_t RecovUseLevel = 0;
  int32_t RecovKind = 0;
  int32_t RplMinLevel = 99;
  int32_t NoRazeLevel = 0;
  bool PillagerCanCapture = false;
  int32_t MaxLevel = 10;
  int32_t BuildLevel = 1;
  int32_t MinCityLvl = 0;
  int32_t MinCP = 0;
  int32_t MinDev = 0;
  int32_t MaxDev = 100;
  std::string Generation;
  std::string Attributes;
  int32_t ResourceNeed = -1;
  std::array<int32_t, StrucPopClasses> PopClasses{};
  std::array<int32_t, StrucPopClasses> PopReplacements{50, 50, 50, 50, 50, 50};
  int32_t Family = 0;
  bool AllowEnemyPresence = false;
  int32_t BuildWeightLand = 0;
  int32_t BuildWeightAir = 0;
  int32_t BuildWeightNaval = 0;
  int32_t UpgradeTo1 = -1;
  int32_t UpgradeTo2 = -1;
  int32_t SupplyProd = 0;
  int32_t AmmoProd = 0;
  int32_t PowerProd = 0;
  int32_t SupplyWant = 0;
  int32_t AmmoWant = 0;
  int32_t PowerWant = 0;
  int32_t MinLevelSend = 1;
  int32_t MinLevelWant = 1;
};

class TStrucDef : public TUIDObject {
public:
  explicit TStrucDef(const TStrucDefStruc& R);
  TStrucDef(const TStrucDef&) = delete;
  TStrucDef& operator=(const TStrucDef&) = delete;

  // One pair (parameter 1 -> parameter 2) per "*ChangeOutput<k>*" attribute, and its
  // parameter 3 in the parallel list.
  TDoubleList ChangeOutputMap;
  TIntList ChangeOutputThird;
  int32_t SubKind = -1;
  int32_t Layer = 1;
  bool IsHarbor = false;
  bool IsCity = false;
  bool IsFort = false;
  bool IsDepot = false;
  bool IsProdSite = false;
  bool Various = false;
  // The sub-kind flags in the order of sub-kinds 3, 1, 2, 7, 4, 5, 6 (see IsSubKind).
  std::array<bool, 7> SubKindFlags{};
  bool IsExclusive = false;
  bool InCityScape = false;
  bool InCountrySide = false;
  bool CanDuplicate = false;
  std::string Bitmap;
  std::string Sprite;
  TAssetVector BuildCost;  // slot 20 (Day) holds the building time in days
  std::array<int32_t, StrucBuilderSlots> BuilderSubType{};  // -1: no requirement in the slot
  std::array<int32_t, StrucBuilderSlots> BuilderAmount{};
  int32_t MinControl = 0;
  int32_t LoseControl = 0;
  int32_t Supply = 0;
  int32_t RecoverRate = 0;
  bool RecovUseLevel = false;
  int32_t RecovKind = 0;
  bool FillAmmo = false;
  bool FillPower = false;
  int32_t RplMinLevel = 0;
  int32_t NoRazeLevel = 0;
  bool PillagerCanCapture = false;
  int32_t MaxLevel = 0;
  std::string Generation;
  int32_t BuildLevel = 0;
  int32_t MinCityLvl = 0;
  int32_t MinCP = 0;
  int32_t MinDev = 0;
  int32_t MaxDev = 0;
  std::string Attributes;
  int32_t ResourceNeed = -1;
  std::array<int32_t, StrucPopClasses> PopClasses{};
  std::array<int32_t, StrucPopClasses> PopReplacements{};
  int32_t Family = 0;
  int32_t UpgradeTo1 = -1;
  int32_t UpgradeTo2 = -1;
  bool AllowEnemyPresence = false;
  int32_t BuildWeightLand = 0;
  int32_t BuildWeightAir = 0;
  int32_t BuildWeightNaval = 0;
  int32_t SupplyProd = 0;
  int32_t AmmoProd = 0;
  int32_t PowerProd = 0;
  int32_t SupplyWant = 0;
  int32_t AmmoWant = 0;
  int32_t PowerWant = 0;
  int32_t MinLevelSend = 1;
  int32_t MinLevelWant = 1;
  TAssetVector Inputs;   // consumed per turn
  TAssetVector Outputs;  // yielded per turn
  TDoubleList InputMerchandises;   // merchandise UID -> amount consumed
  TDoubleList OutputMerchandises;  // merchandise UID -> amount yielded

  // True when the definition's sub-kind is SubKind (1 .. 7).
  bool IsSubKind(int32_t ASubKind) const;
  // "Attributes" holds entries separated by "|", each a blank-separated list of words whose
  // first word is the entry's tag; tags compare exactly (case-sensitive).
  bool HasAttribute(const std::string& Tag) const;
  // Word N + 1 of the first entry tagged Tag when that entry has more than one word, else "".
  std::string GetAttributeParam(const std::string& Tag, int32_t N) const;
  // The same word as an integer (default 0).
  int32_t GetAttributeParamInt(const std::string& Tag, int32_t N) const;
  bool IsECC() const { return HasAttribute("*ECC*"); }
  bool IsCityHarborOrFort() const { return IsCity || IsHarbor || IsFort; }
  bool NeedsBuilderElements() const;
  int32_t GetBuilderElementCount() const;

private:
  // The entry (without separators) whose first word is Tag; false when none.
  bool FindAttributeEntry(const std::string& Tag, std::string& Entry) const;
};

class TStrucDefs : public TDefList<TStrucDef> {
public:
  // An empty list (no files read).
  TStrucDefs();
  // Creates the list and loads every structure file of Folder and its subfolders.
  explicit TStrucDefs(const std::string& Folder);

  void LoadFromFile(const std::string& Folder);

  // Range-tested: a critical report and nil outside 0 .. Count - 1.
  TStrucDef* Get(int32_t Index) const;
  // The definition flagged IsCity (the last one when several are); nil when none. While
  // "rulSocialMode" is above 0, a count other than one is reported.
  TStrucDef* GetCity() const;
  // Order 3: the first fort; order 4: the first depot; reported critically when none.
  TStrucDef* GetSpecOpStruc(int32_t SpecialOrder) const;
  TStrucDef* GetFirstFort() const;
  TStrucDef* GetFirstDepot() const;
  // The first definition whose attributes hold an entry tagged Tag; nil when none.
  TStrucDef* GetByAttribute(const std::string& Tag) const;
};

// The one structure list of the program; nil until loaded.
extern TStrucDefs* StrucDefs;

// Start-up step: (re)creates StrucDefs from the module's structure folder.
void LoadStrucDefs();
// Frees StrucDefs.
void FreeStrucDefs();
