// Diplomatic option definitions: the treaties, requests and crisis agendas one faction can
// offer, request or play against another; loaded only under the advanced diplomacy rules
// ("rulDiplomacyMode" 2 or more).
#pragma once

#include <cstdint>
#include <string>

#include "core/UGlobClasses.h"
#include "core/UKeyedLists.h"
#include "database/UDefList.h"

class TGameSim;  // the game simulation (game control)

// A caller asking for this family gets the options of every family.
constexpr int32_t dfAll = 2;

class TDiplomacyDef : public TUIDObject {
public:
  TDiplomacyDef();

  std::string ShortName;
  std::string Text;  // its own description (the base Text stays empty)
  std::string ImageSmall;
  std::string ImageMedium;
  std::string ImageLarge;
  int32_t Family = 0;
  int32_t Kind = 0;  // its own kind (the base Kind stays 0)
  int32_t MinImperialism = 0;
  int32_t MinDiplomacy = 0;
  int32_t MinAdministration = 0;
  TStringList Conditions;
  std::string ComplexConditions;
  int32_t PrestigeCost = 0;
  int32_t CRCost = 0;
  int32_t PrestigeChgSuccess = 0;
  int32_t PrestigeChgFail = 0;
  int32_t CIAdjust = 0;
  int32_t CIAdjustSingleRnd = 0;
  int32_t DominanceAdjust = 0;
  int32_t RiskedCIAdjust = 0;
  int32_t GetJustCause = 0;
  std::string Triggers;
  std::string TemplateFile;
  int32_t SuccessImperialism = 0;
  int32_t SuccessDiplomacy = 0;
  int32_t SuccessAdministration = 0;
  int32_t SuccessDominance = 0;
  int32_t SuccessHasJC = 0;
  int32_t SuccessHasNotJC = 0;
  int32_t SuccessCrisisLevel = 0;
  std::string MessageSelfSucceed;
  std::string MessageSelfFail;
  std::string MessageOtherSucceed;
  std::string MessageOtherFail;
  int32_t SuccessFormula = -1;
  TDoubleList ResCostAbs;  // resource UID -> amount
  TDoubleList ResCostRel;  // resource UID -> thousandths of the payer's stock
  std::string ResCostSelect = "MAX";  // ABS, REL, MIN, MAX or ADD
  TIntegerList MustHaveDI;
  TIntegerList MustNotHaveDI;
  int32_t SupersedeDI = -1;
  int32_t AddDI = -1;
  int32_t CrisisNoOfUses = -1;
  int32_t DIDuration = 0;  // months
  std::string Parameters;
  TMixedDoubleList Attributes;  // pairs (value, name)
};

class TDiplomacyDefList : public TDefList<TDiplomacyDef> {
public:
  // An empty list.
  TDiplomacyDefList() = default;
  // While "rulDiplomacyMode" is 2 or more: stores the owner, loads Folder and sets the
  // description; otherwise the list stays empty.
  TDiplomacyDefList(TGameSim* AOwner, const std::string& Folder);
  // The same with the module's diplomacy folder.
  explicit TDiplomacyDefList(TGameSim* AOwner);

  void LoadFromFile(const std::string& Folder);
  int32_t Add(TDiplomacyDef* Def) { return TDefList<TDiplomacyDef>::Add(Def); }
  // Range-tested: out of range a critical report, then the first item (nil when empty).
  TDiplomacyDef* Get(int32_t Index) const;
  // The first definition with that UID; nil when none.
  TDiplomacyDef* GetByUID(int32_t UID) const;

  TGameSim* Owner = nullptr;
};
