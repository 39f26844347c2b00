// Doodads: decorations placed on regions. Their definitions come from the module's doodad
// files; a region's placed doodads refer to them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "database/UDefList.h"

class TDoodadDef : public TUIDObject {
public:
  TDoodadDef() { UID = -1; }
  int32_t z = -1;           // drawing layer; -1 when missing or not an integer
  std::string ImageID;      // image name in the media library
  std::string AltImageID;   // second image, by default the ImageID
};

// Sorted by UID; UIDs need only be distinct (lookups search, no sequence check).
class TDoodadDefs : public TObjectList<TDoodadDef> {
public:
  // Loads every doodad file of Folder and its subfolders.
  explicit TDoodadDefs(const std::string& Folder);
  // The definition with that UID; a negative or unknown UID is a critical report and nil.
  TDoodadDef* Fetch(int32_t UID) const;
  using TObjectList<TDoodadDef>::Get;
  using TObjectList<TDoodadDef>::Add;
};

// The one list of the run; nil until the start-up loads it (not in the background-hosting
// pass).
extern TDoodadDefs* DoodadDefs;  // non-owning: the module data holds the list

class TDoodad {
public:
  // Stores the values and finds the definition in the global list; without that list an
  // error report, and no definition.
  TDoodad(int32_t ADefinitionUID, int32_t AX, int32_t AY);
  // A doodad placed where no definitions are loaded (the background-hosting pass): no
  // lookup, no report.
  struct TUnlinked {};
  static constexpr TUnlinked Unlinked{};
  TDoodad(TUnlinked, int32_t ADefinitionUID, int32_t AX, int32_t AY)
      : DefinitionUID(ADefinitionUID), X(AX), Y(AY) {}
  int32_t DefinitionUID = 0;
  int32_t X = 0, Y = 0;  // map coordinates, already scaled
  TDoodadDef* Definition = nullptr;
};

class TDoodads : public TObjectList<TDoodad> {};
