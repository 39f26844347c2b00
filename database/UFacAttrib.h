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

// ---- The stepped form of loading -------------------------------------------------------------
// The attribute definitions, research items, rulers and diplomatic options of the game
// simulation load in one form: every file found gives an item, created and added before its
// keys are read; "UID" is read at step 10 and the family's keys follow, each after a step
// number that the report of an exception carries; an exception ends the loop and is reported
// critically; the summary, the sort by UID and a sequence check reported with "Index" (no
// colon) follow in every case.

struct TSteppedLoadTexts {
  std::string Location;         // "TRulerDefList.LoadFromFile": value reports, check, exception
  std::string SummaryPrefix;    // "TRulerDefList.LoadFromFile " (trailing blank)
  std::string SummaryMiddle;    // " Rulers loaded from "
  std::string SummaryClosing;   // " Ruler Definition files in"
  std::string SequenceMessage;  // "Ruler definitions structure has some discrepancies, ..."
};

// Reads the keys other than "UID" of one file into Item, setting Step before each key.
template <class T>
using TSteppedKeyReader = std::function<void(T& Item, const std::string& FileName, int32_t& Step)>;

// An integer key without default: absent or no integer is reported as "Incorrect Value for
// database object (<Label>) in file" and gives MinInt.
int32_t ReadDefRequiredInt(const std::string& FileName, const std::string& Key,
                           const std::string& Location, const std::string& Label);
// A name shorter than 3 characters is reported ("Incorrect entry for database object (Name):
// Length < 3"); the name stays.
void CheckDefNameLength(const std::string& Name, const std::string& Location,
                        const std::string& FileName);
// A list of UIDs at "|" (default "-1"): every field converted by the tolerant conversion, a
// field that is no integer entering as MinInt and the key reported once with "<Key>:
// non-numerical parameter found (Alias correct?). File"; then every -1 removed, so that an
// absent key or -1 gives an empty list.
std::vector<int32_t> ReadDefUIDList(const std::string& FileName, const std::string& Key,
                                    const std::string& Location);

template <class T>
void LoadSteppedDefinitions(TDefList<T>& List, const std::string& Folder, const std::string& Ext,
                            const TSteppedLoadTexts& Texts, const TSteppedKeyReader<T>& ReadKeys,
                            const std::function<TLogValues()>& SummaryExtra = nullptr) {
  std::vector<std::string> Files = FindDefFiles(Folder, Ext);
  int32_t Loaded = 0;
  int32_t Step = 0;
  std::string Current;
  try {
    for (const std::string& F : Files) {
      Current = F;
      std::unique_ptr<T> Owned = std::make_unique<T>();
      T* Item = Owned.get();
      List.Add(std::move(Owned));
      Step = 10;
      ReadDefInt(F, "UID", Item->UID, Texts.Location,
                 "Incorrect Value for database object (UID) in file");
      ReadKeys(*Item, F, Step);
      ++Loaded;
    }
  } catch (const std::exception& E) {
    ReportDefException(Texts.Location, E.what(), Current, Step);
  }
  ReportDefSummary(Texts.SummaryPrefix, Loaded, Texts.SummaryMiddle,
                   static_cast<int32_t>(Files.size()), Texts.SummaryClosing,
                   SummaryExtra ? SummaryExtra() : TLogValues{});
  List.SortByUID();
  int32_t Gap = List.FirstSequenceGap();
  if (Gap >= 0)
    Log({Texts.Location, "Index", Gap, Texts.SequenceMessage}, sevCritical, true, false, 0);
}
