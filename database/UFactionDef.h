// Faction definitions: everything about a playable nation or side that does not change during
// a game (names, tags, file identifier, colours, images, general headquarters, blockade points
// and a few national constants), and the list that loads them from the module's faction files.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/UCoords.h"
#include "core/UGlobClasses.h"
#include "core/UGlobTypes.h"
#include "database/UDefList.h"

// The values of one faction file as read (colours converted, GHQ and blockade texts raw).
struct TFactionDefStruc {
  int32_t UID = 0;
  int32_t Kind = 0;
  int32_t GroupNumbering = 0;
  int32_t UnitNumbering = 0;
  std::string Name, ShortName, AdjectiveF, AdjectiveM, Text, PopName;
  std::string BackgroundBmp, MiniFlagImg, CSFlagImg;
  int32_t CSFlagNb = 0;
  std::string FactionPickFlag, FactionPickFlagHL, RightFlagImg, LeftFlagImg;
  std::string ForceName, HQStackName, DetachName, LeaderForce, FleetName;
  std::string InspectorBmp, ArmyBullet, FleetBullet;
  std::string LedgerImage, LedgerSigImg, LedgerSigImgSmall, LedgerFinancialsImg,
      LedgerDraftsImg, LedgerPoliticsImg, EventBackImg;
  std::string LargeCombiName, MedCombiName, SmallCombiName;
  std::string LeaderRank1, LeaderRank2, LeaderRank3;
  std::string FactionTag, FactionFileID, NativeTag, CoopTag, DisplayTag;
  TColor Color = 0;
  TColor SecondaryColor = 0;
  TColor MinimapColor = 0;
  std::string Cursor;
  std::string GHQInfos;
  std::string HQStackBadge;
  int32_t HQStackBadNb = 0;
  bool LdrNameInHQ = false;
  std::string BlockadeCoo;
  int32_t RecoverRate = 100;
  int32_t MaxCapitalNb = 1;
  int32_t ForeignEntryKind = 0;
  int32_t NationResilience = 1;
  int32_t WarWeariness = 0;
  std::string CapitalSymbol;
  bool IsMajor = true;
  std::string InterfElt1, InterfElt2, InterfElt3;
};

class TFactionDef : public TUIDObject {
public:
  explicit TFactionDef(const TFactionDefStruc& R);
  TFactionDef(const TFactionDef&) = delete;
  TFactionDef& operator=(const TFactionDef&) = delete;

  // The general headquarters: per entry three texts (tag, GHQ name, extra) and one integer
  // (the region where the GHQ is placed).
  TListGen GHQInfos;
  std::string ArmyBullet;
  std::string FleetBullet;
  int32_t GroupNumbering = 0;  // 0: Roman numerals in stack names, else decimal digits
  int32_t UnitNumbering = 0;   // the same for unit names
  std::string ShortName, AdjectiveF, AdjectiveM, PopName;
  std::string BackgroundBmp, MiniFlagImg, CSFlagImg;
  int32_t CSFlagNb = 0;
  std::string FactionPickFlag, FactionPickFlagHL;
  std::string LeftFlagImg, RightFlagImg;
  std::string LedgerImage, LedgerSigImg, LedgerSigImgSmall, LedgerFinancialsImg,
      LedgerDraftsImg, EventBackImg, LedgerPoliticsImg;
  std::string InspectorBmp;
  std::string HQStackName, ForceName, DetachName, LeaderForce;
  std::string SmallCombiName, MedCombiName, LargeCombiName;
  std::string FleetName;
  std::string LeaderRank1, LeaderRank2, LeaderRank3;
  TColor Color = 0;
  TColor SecondaryColor = 0;
  TColor MinimapColor = 0;
  std::string FactionTag;
  // Names the faction's turn, orders and replay files; always a plain file-name part.
  std::string FactionFileID;
  std::string NativeTag;
  std::string DisplayTag;
  std::string CoopTag;
  std::string Cursor;
  TListCoo BlockadeCoo;
  std::string HQStackBadge;
  int32_t HQStackBadNb = 0;
  bool LdrNameInHQ = false;
  int32_t MaxCapitalNb = 1;
  int32_t ForeignEntryKind = 0;
  int32_t NationResilience = 1;
  int32_t WarWeariness = 0;
  std::string CapitalSymbol;
  bool IsMajor = true;
  std::string InterfElt1, InterfElt2, InterfElt3;
  int32_t RecoverRate = 100;

  // Empty Name: the number of GHQ entries; else the number whose first text equals Name.
  int32_t GetGHQCount(const std::string& GHQTag = "") const;
  // The texts and the region of entry Index; out of range reported, texts left empty and
  // RegionUID unchanged.
  void GetGHQ(int32_t Index, std::string& Tag, std::string& GHQName, std::string& Extra,
              int32_t& RegionUID) const;
  // Index of the first entry whose GHQ name equals GHQName ignoring case; -1 when none.
  int32_t FindGHQIndex(const std::string& GHQName) const;
  const std::string& GetInterfElt2() const { return InterfElt2; }
  void SetArmyBullet(const std::string& S);
  void SetFleetBullet(const std::string& S);
};

// True when S can stand inside a file name as it is: not empty, no folder separator, no "..",
// no control character and none of the characters that file systems refuse (: * ? " < > |).
bool IsSafeFileID(const std::string& S);

class TFactionDefs : public TDefList<TFactionDef> {
public:
  // An empty list (no files read).
  TFactionDefs();
  // Creates the list and loads every faction file of Folder and its subfolders.
  explicit TFactionDefs(const std::string& Folder);

  void LoadFromFile(const std::string& Folder);

  // Two definitions share a file identifier (compared without regard to case): their game
  // files would overwrite each other's, so the module is refused (each pair reported).
  bool FileIDClash = false;
  // Reports every pair of definitions sharing a file identifier; true when there is none.
  bool CheckFileIDs();

  // Range-tested: out of range a critical report, then the first definition (nil when empty).
  TFactionDef* Get(int32_t Index) const;
  // Linear search; a miss is reported critically when Report is set.
  TFactionDef* GetFactionByUID(int32_t UID, bool Report) const;
  // The first definition whose FactionTag equals Tag exactly (case-sensitive); nil when none.
  TFactionDef* GetByTag(const std::string& Tag) const;
  // From the highest UID down, the first definition whose FactionFileID equals FileID exactly
  // (with OnlyOwnTag, only one whose file identifier is its own tag); nil when none.
  TFactionDef* GetByFileID(const std::string& FileID, bool OnlyOwnTag) const;
};

// The one faction list of the program; nil until loaded.
extern TFactionDefs* FactionDefs;

// Start-up step: (re)creates FactionDefs from the module's faction folder.
void LoadFactionDefs();
// Frees FactionDefs.
void FreeFactionDefs();

// The start-up steps of structures and factions, in that order (main window and background
// hosting pass alike, after the abilities).
void LoadStructuresAndFactions();
