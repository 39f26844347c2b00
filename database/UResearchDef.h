// Research definitions: the static catalogue of research items ("RI") that factions discover
// step by step, loaded only while the rule "rulResearches" is on.
#pragma once

#include <cstdint>
#include <string>

#include "core/UGlobClasses.h"
#include "core/UGlobTypes.h"
#include "database/UDefList.h"
#include "database/UResearchMod.h"

class TGameSim;  // the game simulation (game control)

// Research window groups.
constexpr int32_t rcLand = 0;
constexpr int32_t rcNaval = 1;
constexpr int32_t rcCommerce = 2;
constexpr int32_t rcIndustry = 3;
constexpr int32_t rcSocial = 4;

class TResearchDef : public TUIDObject, public TResearchModifiers {
public:
  TResearchDef();

  std::string ShortName;
  std::string Text;  // its own description (the base Text stays empty)
  std::string ImageSmall;
  std::string ImageMedium;
  std::string ImageLarge;
  int32_t Kind = 0;  // its own kind (the base Kind stays 0)
  int32_t Category = 0;
  // Dates YYYY/MM/DD, compared as turns by their users.
  std::string MinDate = "0000/00/00";
  std::string MaxDate = "9999/00/00";
  TIntList FactionKindMustBe;     // empty: any kind
  TIntList FactionKindMustNotBe;
  TStringList FactionTagMustBe;   // case-insensitive; empty: any tag
  TStringList FactionTagMustNotBe;
  TIntList RIMustMaster;
  TIntList RIMustNotKnow;
  int32_t BasePerc = 0;
  bool Progressive = false;
  int32_t MinPerc = 0;
  int32_t MaxPerc = 100;
  int32_t BaseProg = 0;  // hundredths of a percent per turn
  int32_t MinProg = 0;
  std::string AutoGiveDate = "0000/00/00";
  int32_t BoostBonus = 0;
  TAssetVector BoostCost;
  std::string Triggers;
  std::string TemplateFile;
  TIntList FacModAdd;
  TIntList FacModRem;
};

class TResearchDefs : public TDefList<TResearchDef> {
public:
  // An empty list.
  TResearchDefs() = default;
  // While "rulResearches" is on: stores the owner, loads Folder and sets the description;
  // otherwise the list stays empty.
  TResearchDefs(TGameSim* AOwner, const std::string& Folder);
  // The same with the module's research folder.
  explicit TResearchDefs(TGameSim* AOwner);

  void LoadFromFile(const std::string& Folder);
  int32_t Add(TResearchDef* Def) { return TDefList<TResearchDef>::Add(Def); }
  // Range-tested: out of range a critical report, then the first item (nil when empty).
  TResearchDef* Get(int32_t Index) const;
  // The item at position UID when it carries that UID, else the first with that UID; nil when
  // none; no report.
  TResearchDef* GetByUID(int32_t UID) const;
  // The item with the highest UID; nil on an empty list (no research UID is then in range).
  TResearchDef* Last() const;

  TGameSim* Owner = nullptr;
};
