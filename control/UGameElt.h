// What the front end hands the game simulation when the player presses, drags and drops: the
// display element under the cursor, and the few calls of the map view and its panels that the
// selection and the drops make back. Headless (tests, the sample program) the caller builds
// the records itself and leaves the view link nil.
#pragma once

#include <cstdint>
#include <string>

// The kind tags of display elements.
inline constexpr const char* gtGroup = "{Group}";
inline constexpr const char* gtUnit = "{Unit}";
inline constexpr const char* gtSubUnit = "{SubUnit}";
inline constexpr const char* gtSubModel = "{SubModel}";
inline constexpr const char* gtUnitDef = "{UnitDef}";
inline constexpr const char* gtStructure = "{Structure}";
inline constexpr const char* gtFaction = "{Faction}";
inline constexpr const char* gtMessage = "{Message}";
inline constexpr const char* gtFile = "{File}";

// The front end the main map is drawn in: elements of other front ends are panels and windows.
constexpr int32_t MainMapFrontEndUID = 0;

// A drawn element as the game reads it back.
struct TGameElt {
  int32_t UID = -1;        // a game UID, a definition UID or a system UID
  std::string EltType;     // one of the kind tags above; empty for a bare front-end element
  int32_t Parent = -1;     // the owner: faction of a group, group of a unit, unit of an element,
                           // unit definition of a model, region of a structure
  int32_t Supar = -1;      // the owner's owner (-1: a template of the build panel)
  int32_t FrontEndUID = MainMapFrontEndUID;  // the front end it is drawn in
  int32_t Region = -1;     // the region it is drawn in (map elements)
  std::string BmpID;       // its image, for log lines
  int32_t Width = 0, Height = 0;  // the image's size in map pixels
  // The element is the main map itself (a drop on empty map).
  bool IsMap() const { return EltType.empty() && FrontEndUID == MainMapFrontEndUID; }
};

// The map view and its panels as the selection and the drops reach them.
class TMapViewLink {
public:
  virtual ~TMapViewLink() = default;
  virtual bool ShiftHeld() const = 0;
  // The map mode of the view (0 and 2 to 7 draw stacks on their slots).
  virtual int32_t MapMode() const = 0;
  // Hides a panel by its front-end name; false when there is no such panel.
  virtual bool HidePanel(const std::string& Name) = 0;
  // Scrolls the stack panel: to its first line (Delta 0), else by Delta lines, not above the
  // first.
  virtual void ScrollStackPanel(int32_t Delta) = 0;
  // Closes the open window of that UID; the window that stays beside the map answers false to
  // ClosesBesideMap.
  virtual void CloseWindow(int32_t UID) = 0;
  virtual bool ClosesBesideMap(int32_t UID) const = 0;
  // Shows the element (or model) in the model detail window.
  virtual void ShowModelDetail(int32_t UID) = 0;
  virtual void RebuildArmyOutliner() = 0;
  // The text that refuses a raise at that stage of the faction's raise check.
  virtual std::string RaiseRefusalText(int32_t Stage) const = 0;
};
