// Ability definitions: the rules that modify what elements, units, stacks and leaders can do,
// the list that loads them from the module's ability files, and the per-model and per-element
// ability records.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/UGlobClasses.h"
#include "core/UGlobTypes.h"
#include "database/UDefList.h"

// To whom an ability applies.
constexpr int32_t abaSelf = 0;
constexpr int32_t abaUnit = 1;
constexpr int32_t abaGroup = 2;
constexpr int32_t abaLeader = 3;

constexpr int32_t AbiParamCount = 32;  // Param0..Param29, Effectivity, Area
constexpr int32_t AbiStrParamCount = 8;
constexpr int32_t AbiListParamCount = 8;
constexpr int32_t AbiFamilyCount = 100;
constexpr int32_t AbiParamEffectivity = 30;
constexpr int32_t AbiParamArea = 31;

class TAbiDef : public TUIDObject {
public:
  TAbiDef();

  std::array<int32_t, AbiParamCount> Params{};
  std::array<std::string, AbiStrParamCount> StrParams;
  // 0: terrain UIDs (-999 any), 1: own sub-types, 2: target sub-types; 3..6 family-specific.
  std::array<TIntList, AbiListParamCount> ListParams;
  std::string ImageID;
  int32_t Appliance = abaSelf;
  int32_t Family = 0;
  int32_t Level = 1;
  int32_t ProgRate = 0;
  int32_t MaxUse = 0;
  TColor Color;

  int32_t Effectivity() const { return Params[AbiParamEffectivity]; }
  int32_t Area() const { return Params[AbiParamArea]; }

  // "UNIT" 1, "GROUP" 2, "LEADER" 3 (any case), anything else 0.
  static int32_t ApplianceFromText(const std::string& S);
  // Params[Index] with Index limited to 0..31.
  int32_t GetParam(int32_t Index) const;
  bool MatchesTerrain(int32_t TerrainUID) const;
  bool MatchesOwnSubType(int32_t SubType) const;
  bool MatchesTargetSubType(int32_t SubType) const;
  // True everywhere for Area -1 or -999, else when the region lies in that area.
  bool MatchesArea(int32_t RegionUID) const;
  bool HasStrParam6() const { return !StrParams[6].empty(); }
  std::string GetStrParam6() const { return StrParams[6]; }
  bool HasStrParam7() const { return !StrParams[7].empty(); }
};

// The scalar values of one ability file while it is read.
struct TAbiDefStruc {
  int32_t UID = -1;
  int32_t Kind = -1;
  int32_t Appliance = abaSelf;
  int32_t Family = 0;
  int32_t Level = 1;
  int32_t ProgRate = 0;
  int32_t MaxUse = 0;
  std::string Name;
  std::string Text;
  std::string ImageID;
  TColor Color = 0xFFFFFFFFu;
};

// An ability as a model lists it.
class TAbiModel : public TObject {
public:
  int32_t UID = -1;
  TAbiDef* Definition = nullptr;  // nil when the UID names no definition
  int32_t Level = 0;
  int32_t MaxUse = 0;
  int32_t ProgRate = 0;
  void Assign(const TAbiModel& Source);
};

// An ability of one element, copied from its model's ability.
class TAbiSubU : public TAbiModel {
public:
  // Every element holds copies of its model's abilities, made and freed with a game: their room
  // comes from a pool.
  static void* operator new(size_t Size);
  static void operator delete(void* P, size_t Size) noexcept;

  std::string Name;                     // the definition's name
  TAbiModel* ModelAbility = nullptr;    // not owned
  int32_t Spare = 0;
  int32_t EffLevel = 0;
  int32_t EffValue2 = 0;
};

class TAbiDefs : public TDefList<TAbiDef> {
public:
  // An empty list (no files read).
  TAbiDefs();
  // Creates the list and loads every ability file of Folder and its subfolders.
  explicit TAbiDefs(const std::string& Folder);

  // The definition with that UID; a critical report and nil when it is out of the list or
  // the item at that position carries another UID.
  TAbiDef* Get(int32_t Index) const;

  void ClearFamilies();
  TObject* GetFamily(int32_t Index) const;
  void SetFamily(int32_t Index, TObject* Value);

  void LoadFromFolder(const std::string& Folder);

private:
  std::array<TObject*, AbiFamilyCount> FFamilies{};
};

// The one ability list of the program; nil until loaded.
extern TAbiDefs* AbiDefs;

// Start-up step: (re)creates AbiDefs from the module's ability folder.
void LoadAbiDefs();
// Frees AbiDefs.
void FreeAbiDefs();
