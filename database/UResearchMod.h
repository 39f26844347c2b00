// Research modifiers: what speeds up or slows down a faction's progress on a research item
// (amounts per faction of a given relation that knows the item, amounts by national attribute
// and level, an education amount and nine keyed lists), read from the "ModBy..." keys of a
// research file.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/UKeyedLists.h"

// Amount per faction of one relation, and the limit on the total.
class TResearchFacMod {
public:
  int32_t Amount = 0;
  int32_t Limit = 0;
};

// Amounts by national attribute and level.
class TResearchFacAttMod {
public:
  std::array<int32_t, 4> Tech{};
  std::array<int32_t, 3> Trade{};
  std::array<int32_t, 4> Government{};
  std::array<int32_t, 4> Social{};
  std::array<int32_t, 4> Religion{};
  std::array<int32_t, 4> Economy{};
  std::array<int32_t, 3> Military{};
  std::array<int32_t, 4> Projection{};
  std::array<int32_t, 3> Education{};
  std::array<int32_t, 4> NationIdent{};
  std::array<int32_t, 4> Bureaucracy{};
  std::array<int32_t, 4> Organization{};

  // The amount of Level; -1 gives 0 quietly, any other level outside the attribute's levels
  // gives 0 (reported on the host log while "FullDebug" is on).
  int32_t getModFatTech(int32_t Level) const;
  int32_t getModFatTrade(int32_t Level) const;
  int32_t getModFatGovernment(int32_t Level) const;
  int32_t getModFatSocial(int32_t Level) const;
  int32_t getModFatReligion(int32_t Level) const;
  int32_t getModFatEconomy(int32_t Level) const;
  int32_t getModFatMilitary(int32_t Level) const;
  int32_t getModFatProjection(int32_t Level) const;
  int32_t getModFatEducation(int32_t Level) const;
  int32_t getModFatNationIdent(int32_t Level) const;
  int32_t getModFatBureaucracy(int32_t Level) const;
  int32_t getModFatOrganization(int32_t Level) const;

  // Store Value for Level (the loader passes levels within range; others are ignored).
  void setModFatTech(int32_t Level, int32_t Value);
  void setModFatTrade(int32_t Level, int32_t Value);
  void setModFatGovernment(int32_t Level, int32_t Value);
  void setModFatSocial(int32_t Level, int32_t Value);
  void setModFatReligion(int32_t Level, int32_t Value);
  void setModFatEconomy(int32_t Level, int32_t Value);
  void setModFatMilitary(int32_t Level, int32_t Value);
  void setModFatProjection(int32_t Level, int32_t Value);
  void setModFatEducation(int32_t Level, int32_t Value);
  void setModFatNationIdent(int32_t Level, int32_t Value);
  void setModFatBureaucracy(int32_t Level, int32_t Value);
  void setModFatOrganization(int32_t Level, int32_t Value);

  // By attribute code (10 Tech .. 120 Organization): the number of levels, 0 for no code.
  static int32_t LevelCount(int32_t Code);
  // The amount of Level of the attribute with that code, as the getter of that attribute.
  int32_t GetByCode(int32_t Code, int32_t Level) const;
  void SetByCode(int32_t Code, int32_t Level, int32_t Value);
};

// The modifier fields of a research definition.
class TResearchModifiers {
public:
  TResearchFacMod ModByFriendlyFaction;
  TResearchFacMod ModByCooperativeFaction;
  TResearchFacMod ModByFriendlyMonopol;
  TResearchFacMod ModByHostileFactionOnly;
  TResearchFacMod ModByHostileMonopol;
  TResearchFacMod ModByNeutralMonopol;
  TResearchFacMod ModByNeutralFaction;
  TResearchFacAttMod ModByFacAttribute;
  int32_t ModByEducation = 0;
  TDoubleList ModBySocialClass;       // social class UID -> x
  TDoubleList ModByEthnic;            // ethnic group UID -> x
  TDoubleList ModByReligion;          // religion UID -> x
  TStr3IntList ModByStrucLevel;       // structure attribute; x, y, z
  TMixedDoubleList ModByMaxStruc;     // x -> structure attribute
  TDoubleList ModBySUFamilyNb;        // sub-unit family UID -> x
  TMixedDoubleList ModBySUAttrNb;     // x -> sub-unit attribute
  TMixedDoubleList ModBySUAttribCbt;  // x -> sub-unit attribute
  TDoubleList ModBySUFamilyCbt;       // sub-unit family -> x
};

// Reads every "ModBy..." key of the research file FileName into Mods, in the file format's
// order, reporting bad values as "TResearchDefs.LoadFromFile". Step is set before each group
// of keys for the loader's exception report.
void ReadResearchModifiers(const std::string& FileName, TResearchModifiers& Mods, int32_t& Step);
