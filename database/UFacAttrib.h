// Faction attributes and faction modifiers: each level of a national attribute (technology,
// trade, government ...) with the faction modifiers it brings, and the faction modifiers
// themselves, bundles of (modifier kind, value) pairs optionally limited to a scope.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/UGlobClasses.h"
#include "core/UKeyedLists.h"
#include "database/UDefList.h"

class TGameSim;  // the game simulation (game control)

// Attribute families (the Kind of an attribute definition).
constexpr int32_t fatTech = 10;
constexpr int32_t fatTrade = 20;
constexpr int32_t fatGovernment = 30;
constexpr int32_t fatSocial = 40;
constexpr int32_t fatReligion = 50;
constexpr int32_t fatEconomy = 60;
constexpr int32_t fatMilitary = 70;
constexpr int32_t fatProjection = 80;
constexpr int32_t fatEducation = 90;
constexpr int32_t fatNationIdent = 100;
constexpr int32_t fatBureaucracy = 110;
constexpr int32_t fatOrganization = 120;

// Modifier kinds that the factions apply; others are ignored.
constexpr int32_t FacModKindMax = 202;
// Highest scope value of a faction modifier.
constexpr int32_t FacModScopeMax = 52;

class TFacAttribDef : public TUIDObject {
public:
  int32_t SubType = 0;  // the level within the family
  std::string Text;     // its own description (the base Text stays empty)
  std::string ImageSmall;
  std::string ImageMedium;
  std::string ImageLarge;
  TIntList Modifiers;  // UIDs of the faction modifier definitions this level brings
};

class TFactionMod : public TUIDObject {
public:
  std::string Text;  // its own description (the base Text stays empty)
  std::string ImageSmall;
  std::string ImageMedium;
  std::string Attributes;  // free text
  TIntList Scope;          // the scopes the modifier is limited to; empty: everywhere
  TDoubleList Modifiers;   // pairs (modifier kind, value)

  // Scope and Modifiers as integers, made on first use: every faction reads them at each
  // rebuild of its modifiers. A definition is complete before it is first read this way.
  struct TPair {
    int32_t Kind, Value;
  };
  const std::vector<int32_t>& GetScopes() const;
  const std::vector<TPair>& GetPairs() const;

private:
  void MakeIntegers() const;
  mutable bool FIntegers = false;
  mutable std::vector<int32_t> FScopes;
  mutable std::vector<TPair> FPairs;
};

class TFacAttribDefs : public TDefList<TFacAttribDef> {
public:
  // An empty list (no files read).
  TFacAttribDefs();
  // Stores the owner and loads every "att" file of Folder and its subfolders.
  TFacAttribDefs(TGameSim* AOwner, const std::string& Folder);
  // The same with the module's faction-attributes folder.
  explicit TFacAttribDefs(TGameSim* AOwner);

  void LoadFromFile(const std::string& Folder);
  // Range-tested: out of range a critical report, then the first item (nil when empty).
  TFacAttribDef* Get(int32_t Index) const;
  // The first definition in UID order with that Kind and SubType; nil when none.
  TFacAttribDef* GetByKindAndSubType(int32_t AKind, int32_t ASubType) const;

  TGameSim* Owner = nullptr;
};

class TFactionMods : public TDefList<TFactionMod> {
public:
  // An empty list (no files read).
  TFactionMods();
  // Loads every "fmd" file of Folder and its subfolders. The owner is only checked: without
  // a game simulation the list is reported critically and loads all the same.
  TFactionMods(TGameSim* AOwner, const std::string& Folder);
  // The same with the module's faction-modifiers folder.
  explicit TFactionMods(TGameSim* AOwner);

  void LoadFromFile(const std::string& Folder);
  TFactionMod* Get(int32_t Index) const;
};

