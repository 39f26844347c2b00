// The small routines the drawing side shares: the tags that mark a drawable element's text
// as a drawing command, the map-view command, the test that separates map layers from
// interface layers, text fitting with the interface fonts and two point computations.
// Stateless; called every frame by the front end and the map export.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/UPointTypes.h"

class TListCoo;

// Display layers below this are map layers (map space, zoomed and scrolled); from it up,
// interface layers.
constexpr int32_t MapLayerLimit = 88;

// A drawable element's text is a command when it begins with "&".
bool IsCommand(const std::string& S);
// The command kind: its tag anywhere in the text, exact case.
bool IsTextCommand(const std::string& S);         // "&Text&"
bool IsMapViewCommand(const std::string& S);      // "&CmdMapView&"
bool IsTextureCommand(const std::string& S);      // "&Texture&"
bool IsRectangleCommand(const std::string& S);    // "&Rectangle&"
bool IsSlavesBatchCommand(const std::string& S);  // "&SlavesBatch&"
bool IsCooListCommand(const std::string& S);      // "&CooList&"
bool IsSegmentListCommand(const std::string& S);  // "&SegmentList&"

// "&CmdMapView&|A|B|C|D".
std::string MakeMapViewCommand(int32_t A, int32_t B, int32_t C, int32_t D);
// Fields 2 .. 5 at "|" (runs merged); a missing or bad field reads as 0.
void ReadMapViewCommand(const std::string& S, std::array<int32_t, 4>& V);

bool IsMapLayer(int32_t Z);

// FontID is the decimal index of an interface font; a text that is no integer means font 0.
// Without a font (an index beyond the loaded fonts) the width and the size are 0.
int32_t GetTextWidth(const std::string& Text, const std::string& FontID);
int32_t GetFontSize(const std::string& FontID);
// Text, or Text shortened letter by letter with a closing "." until it is narrower than
// MaxWidth ("Infantry" -> "Infantr." -> "Infant." ...). When not even "." alone is narrow
// enough, the empty text.
std::string FitTextToWidth(const std::string& Text, const std::string& FontID, int32_t MaxWidth);
// Text when MaxWidth is 0 or Text is narrower than MaxWidth; otherwise shortened as above
// until it is at most MaxWidth wide (the empty text when not even "." is).
std::string FitTextToWidthEx(const std::string& Text, const std::string& FontID,
                             int32_t MaxWidth);

// One screen point per coordinate: shifted by (DX, DY), scaled by Percent (integer
// arithmetic toward zero) and, when Inset is not 0, moved Inset pixels toward the centre
// (CenterX, CenterY) along each axis, judged by the coordinate as stored.
void CooListToPoints(const TListCoo& List, int32_t DX, int32_t DY, int32_t CenterX,
                     int32_t CenterY, int32_t Inset, int32_t Percent, TPointArray& Points);
// The point at Step / Steps of the way from (X1, Y1) to (X2, Y2), rounded to the nearest
// integer (halves to even). A horizontal line moves along X alone; with Steps 0 the answer
// is the start point.
void PointOnLine(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t Step, int32_t Steps,
                 int32_t& X, int32_t& Y);
