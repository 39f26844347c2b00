// Unit definitions: the kinds of unit that factions field, as compositions of models, with
// where and how they are raised, when they are available, how they upgrade, their names and
// images; and the list that loads them from the module's unit definition files.
#pragma once

#include <cstdint>
#include <string>

#include "core/UGlobClasses.h"
#include "core/UGlobTypes.h"
#include "core/UKeyedLists.h"
#include "database/UDefList.h"

class TModel;

// The values of one unit definition file, filled by the loader and taken by TUnitDef.
struct TUnitDefStruc {
  int32_t UID = 0;
  std::string SymbolID, Bitmap, Name, ShortName, Text;
  int32_t ForcePool = -1, AutoRaise = -1, Area = -1, AltArea = -1;
  std::string NationTag, OverrideTag;
  TColor Color = 0xFFFFFFFFu;
  std::string ArmyNames;
  int32_t CmdCost = 1, Pillage = 0, TechAutoUpg = -1, TrainAutoUpg = -1, RaiseRule = 0,
          BuildWeight = 0;
  bool DoubleLength = false;
  std::string PoolGeneration;
  int32_t PoolUpgrade = -1;
  std::string Attributes, DateIn, DateOut;
};

class TUnitDef : public TUIDObject {
public:
  explicit TUnitDef(const TUnitDefStruc& Rec);

  std::string ImageSuffix;  // derived on first use
  std::string Bitmap;
  std::string ShortName;
  std::string Text;         // the definition's own description (the base Text stays empty)
  std::string SymbolID;
  TDoubleList ModelTypes;   // (model UID, number of elements), in file order
  TDoubleList FamilyTypes;  // (family code, number), in file order
  TMixedDoubleList CustomNames;
  int32_t ForcePool = -1, AutoRaise = -1;
  int32_t Area = -1, AltArea = -1;
  std::string NationTag, OverrideTag;
  TColor Color = 0xFFFFFFFFu;
  std::string ArmyNames;
  int32_t CmdCost = 1;
  int32_t Pillage = 0;
  int32_t TechAutoUpg = -1, TrainAutoUpg = -1;
  int32_t RaiseRule = 0;
  int32_t BuildWeight = 0;
  bool DoubleLength = false;
  std::string PoolGeneration;
  int32_t PoolUpgrade = -1;
  std::string Attributes;
  std::string DateIn, DateOut;

  void AddModelType(const std::string& S);
  void AddFamilyType(const std::string& S);
  // The models of the first and second pairs; nil with an error report when the composition
  // is empty (the second is the first when there is only one).
  TModel* GetFirstModel() const;
  TModel* GetSecondModel() const;
  // Of the first model; -1 when the composition is empty or its model is unknown.
  int32_t GetModelKind() const;
  int32_t GetBuildCategory() const;
  int32_t GetActorClass() const;
  int32_t GetModelCount() const;
  bool HasModel(int32_t ModelUID) const;
  int32_t GetModelExcess(int32_t ModelUID, int32_t Present) const;
  bool HasFamily(int32_t Family) const;
  int32_t GetFamilyCount(int32_t Family) const;
  int32_t GetFamilyTotal() const;
  bool HasNonSupportModel() const;
  bool IsSupportOnly() const { return !HasNonSupportModel(); }
  bool HasAttribute(const std::string& S) const;
  int32_t GetPower() const;
  // Assets := the cost of the whole composition, money raised by Percent; answers the money.
  int32_t GetCost(int32_t Percent, TAssetVector& Assets) const;
  std::string GetImageSuffix();
  std::string GetUnitImageName();
  std::string GetArmyImageName();
  void CalcImageSuffix();
};

class TListUnitDefs : public TDefList<TUnitDef> {
public:
  // An empty list (no files read).
  TListUnitDefs();
  // Creates the list and loads every unit definition file of Folder and its subfolders.
  explicit TListUnitDefs(const std::string& Folder);

  bool SequenceFailed = false;

  void LoadFromFile(const std::string& Folder);
  TUnitDef* Get(int32_t Index) const;
  bool CheckDatas() const;
  TUnitDef* FindSingleModelDef(int32_t ModelUID) const;
  // How many entries of List (unit definition UIDs as keys), shown from Start, fit into
  // Slots display slots when a double-length definition takes two.
  int32_t CountFitting(const TDoubleList& List, int32_t Start, int32_t Slots) const;
};

// The one unit-definition list of the program; nil until the game world loads it.
extern TListUnitDefs* ListUnitDefs;

// (Re)creates ListUnitDefs from the module's units folder; FreeUnitDefs frees it.
void LoadUnitDefs();
void FreeUnitDefs();
