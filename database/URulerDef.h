// Ruler definitions: the persons who can hold a faction's ruling posts, with their ratings,
// dates and the twelve national policies a faction adopts under them; loaded only under the
// advanced diplomacy rules ("rulDiplomacyMode" 2 or more).
#pragma once

#include <cstdint>
#include <string>

#include "core/UGlobClasses.h"
#include "core/UKeyedLists.h"
#include "database/UDefList.h"

class TGameSim;  // the game simulation (game control)

class TRulerDef : public TUIDObject {
public:
  std::string ShortName;
  std::string Text;  // its own description (the base Text stays empty)
  std::string Title;
  std::string Government;
  std::string PoliticalParty;
  std::string ImageSmall;
  std::string ImageMedium;
  std::string ImageLarge;
  int32_t Imperialism = 1;     // 1 .. 9
  int32_t Diplomacy = 1;       // 1 .. 9
  int32_t Administration = 1;  // 1 .. 9
  TMixedDoubleList Attributes;  // pairs (value, name)
  std::string StartDate;  // YYYY/MM/DD
  std::string EndDate;
  int32_t RemChanceEndDate = 0;  // 0 .. 100
  std::string AbsEndDate;
  int32_t Seniority = 0;
  std::string FactionSwitch;
  // The national policies, in the order of the faction's attributes; -1: none.
  int32_t FactionOrganization = -1;
  int32_t TechnologicalApproach = -1;
  int32_t TradeAttitude = -1;
  int32_t GovernmentType = -1;
  int32_t SocialOverture = -1;
  int32_t ReligiousAttitude = -1;
  int32_t EconomicModel = -1;
  int32_t MilitarySystem = -1;
  int32_t PowerProjection = -1;
  int32_t EducationLevel = -1;
  int32_t Nationalidentity = -1;
  int32_t Bureaucracy = -1;
};

class TRulerDefList : public TDefList<TRulerDef> {
public:
  // An empty list.
  TRulerDefList() = default;
  // While "rulDiplomacyMode" is 2 or more: stores the owner, loads Folder and sets the
  // description; otherwise the list stays empty.
  TRulerDefList(TGameSim* AOwner, const std::string& Folder);
  // The same with the module's rulers folder.
  explicit TRulerDefList(TGameSim* AOwner);

  void LoadFromFile(const std::string& Folder);
  int32_t Add(TRulerDef* Def) { return TDefList<TRulerDef>::Add(Def); }
  // Range-tested: out of range a critical report, then the first item (nil when empty).
  TRulerDef* Get(int32_t Index) const;
  bool ContainsUID(int32_t UID) const;

  TGameSim* Owner = nullptr;
};
