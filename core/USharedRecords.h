// Record classes shared by subsystems that otherwise do not meet: the frame record, the
// loss record and its list, the battle bonus record, the per-key ability modifier record,
// the victory-point record and the replacement table. How each subsystem fills and reads
// them belongs to that subsystem.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/UPointTypes.h"
#include "platform/UObjectList.h"
#include "platform/UStringList.h"

class TAbiDef;

// The frame record: view geometry, scrolling and frame pacing. One instance, created and
// owned by the renderer.
class TRenderInfos : public TObject {
public:
  TRenderInfos(int32_t AViewWidth, int32_t AViewHeight)
      : ViewWidth(AViewWidth), ViewHeight(AViewHeight) {}

  bool ScrollEnabled = false;
  int32_t ScrollSpeed = 0;  // screen pixels; grows while the view scrolls
  int32_t WheelDelta = 0;
  int32_t ViewWidth = 0;
  int32_t ViewHeight = 0;
  bool CtrlDown = false;
  bool ShiftDown = false;
  bool AltDown = false;
  bool SlowFrame = false;
  int32_t Zoom = 100;  // per cent; map units = pixels x 100 / Zoom
  // The map point at the view's top left corner is (-ScrollX, -ScrollY).
  int32_t ScrollX = -1000;
  int32_t ScrollY = -1000;
  int32_t FrameCount = 0;
  int64_t TargetFPS = 25;
  int32_t HoverUID = -1;
  int32_t HoverUID2 = -1;
  int32_t MouseX = 0;
  int32_t MouseY = 0;
  int32_t CursorX = 0;
  int32_t CursorY = 0;
  int64_t LastActivityTick = 0;  // ms
  bool ViewChanged = false;
  bool ZoomChanged = false;
  bool ViewFlag3 = false;  // a further per-frame flag, cleared with the two above

  // The visible map rectangle.
  void GetViewRect(TRect& Rect) const;
  // True when the rectangle does not overlap the visible one (touching edges do not).
  bool IsRectOutOfView(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) const;
  // The edges of the visible rectangle count as inside.
  bool IsPointOutOfView(int32_t X, int32_t Y) const;
  // Unless Hold, ScrollSpeed grows by the option "ScrollIncrease" and is at least Minimum;
  // answers the step in map units.
  int32_t NextScrollStep(int32_t Minimum, bool Hold);
  // Start of every frame: clears the frame flags, the wheel and the hover UIDs.
  void ResetFrame();

private:
  // A zoom of 0 or less would divide by zero; it is taken as 100.
  int32_t EffectiveZoom() const { return Zoom > 0 ? Zoom : 100; }
};

// Losses of a stack noted during a turn, turned into messages later.
class TLoss : public TObject {
public:
  TLoss(int32_t AGroupUID, const std::string& AGroupText, int32_t ASubSpace, int32_t AExtra,
        uint8_t AKind)
      : GroupUID(AGroupUID), GroupText(AGroupText), SubSpace(ASubSpace), Extra(AExtra),
        Kind(AKind) {}

  int32_t GroupUID = 0;
  std::string GroupText;
  int32_t SubSpace = 0;
  int32_t Extra = 0;
  int32_t Losses = 0;
  int32_t MinorLosses = 0;
  TStringList Names1;
  TStringList Names2;
  TStringList Names3;
  TStringList Names4;
  uint8_t Kind = 0;  // 0 .. 5

  bool IsKind0() const { return Kind == 0; }
  bool IsKind1() const { return Kind == 1; }
  bool IsKind2() const { return Kind == 2; }
  bool IsKind3() const { return Kind == 3; }
  bool IsKind4() const { return Kind == 4; }
  bool IsKind5() const { return Kind == 5; }
};

class TLossList : public TObjectList<TLoss> {
public:
  using TObjectList<TLoss>::Add;
  // Range-tested: outside the list a critical report, then the first item (nil when empty).
  TLoss* Get(int32_t Index) const;
};

// Battle bonuses of an ability: factors in per cent (100 = no effect), bonuses additive
// (0 = no effect).
class TBattleBonusAbiDesc : public TObject {
public:
  int32_t Factor1 = 100;
  int32_t Factor2 = 100;
  int32_t Bonus1 = 0;
  int32_t Bonus2 = 0;
  int32_t Bonus3 = 0;
  int32_t Bonus4 = 0;
  int32_t Factor3 = 100;
  int32_t Factor4 = 100;
  int32_t Factor5 = 100;
  int32_t Bonus5 = 0;
  int32_t Bonus6 = 0;
  TAbiDef* Ability = nullptr;
  int32_t SourceUID = -1;

  void Reset();
  // Any factor other than 100 or any bonus other than 0.
  bool HasEffect() const;
};

constexpr int32_t CICAbiModsCount = 40;

// Ability modifiers of one key; the faction looks a record up by Key.
class TCICAbiMods : public TObject {
public:
  int32_t Key = -1;
  std::array<int32_t, CICAbiModsCount> Values{};
};

// Victory points of one region.
class TVPInfos : public TObject {
public:
  int32_t RegionIndex = 0;
  int32_t FactionUID = -1;  // owning faction; -1 none
  int32_t VictoryPoints = 0;
};

constexpr int32_t RemplsCount = 200;

class TRempls : public TObject {
public:
  std::array<int32_t, RemplsCount> Slots{};
  bool IsEmpty() const;
};
