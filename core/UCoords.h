// Map geometry: integer coordinates and lists of them (polygons, paths), collections of such
// lists, triangles with real coordinates (the filled shape of a region) and segments
// (borders and lanes to draw).
//
// Coordinates in data files are written in per cent of the final map units: readers pass
// the percentage (the option sysMapCoordinatesCoeff for map files) by which every
// coordinate is scaled, rounding halves to the even neighbour.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/UGlobTypes.h"
#include "core/UPointTypes.h"
#include "platform/UObjectList.h"

class TListCoo;
class TSegments;
class TStringList;

// V x Percent / 100 rounded to the nearest integer, halves to the even neighbour.
int32_t ScaleCoordinate(int32_t V, int32_t Percent);

class TCoo {
public:
  int32_t X = 0;
  int32_t Y = 0;
  int32_t Z = 0;

  TCoo() = default;
  TCoo(int32_t AX, int32_t AY, int32_t AZ) : X(AX), Y(AY), Z(AZ) {}
  virtual ~TCoo() = default;

  static std::unique_ptr<TCoo> CreateFromString(const std::string& S);
  virtual void SetXYZ(int32_t AX, int32_t AY, int32_t AZ);
  // X, "|", Y, "|", Z, "|" in decimal: (3, -4, 0) gives 3|-4|0|.
  virtual std::string ToString() const;
  // Fields 1 .. 3 at "|" (runs of "|" merged); a missing or bad field reads as 0.
  virtual void FromString(const std::string& S);

  // Appends the coordinates of a list text (each coordinate's text form followed by "&";
  // empty parts are dropped) to List, every coordinate, z too, scaled by Percent. With Clear
  // the list is emptied first. Nothing happens without a list.
  static void TextToList(const std::string& Text, TListCoo* List, int32_t Percent, bool Clear);
};

class TListCoo : public TObjectList<TCoo> {
public:
  using TObjectList<TCoo>::Add;
  void AddXYZ(int32_t X, int32_t Y, int32_t Z);
  // Clears first when Clear, then appends a copy of every coordinate of Source.
  void Assign(const TListCoo& Source, bool Clear);
  // Clears, then reads S as a flat run of fields at "|" (runs merged), three per coordinate,
  // each scaled by Percent; a trailing group of fewer than three fields is ignored.
  void ReadTriples(const std::string& S, int32_t Percent);
  // Clears Segments and appends one segment per pair of consecutive points, with Closed also
  // one from the last point back to the first (when there are two points or more). False
  // only without a segment list.
  bool ToSegments(TSegments* Segments, bool Closed) const;
  // The coordinates as integer points (x, y); always true.
  bool ToPoints(TPointArray& Points) const;
};

class TCooCollection : public TObjectList<TListCoo> {};

struct TPoint3D {
  float X = 0.0f;
  float Y = 0.0f;
  float Z = 0.0f;
};

class TTriangle {
public:
  float X1 = 0.0f, Y1 = 0.0f, Z1 = 0.0f;
  float X2 = 0.0f, Y2 = 0.0f, Z2 = 0.0f;
  float X3 = 0.0f, Y3 = 0.0f, Z3 = 0.0f;
};

class TTriangles : public TObjectList<TTriangle> {
public:
  void Assign(const TTriangles& Source, bool Clear);
  // Every point shifted by (DX, DY), then, unless Percent is 100, scaled by Percent / 100.
  // Z is never changed.
  void Transform(int32_t DX, int32_t DY, int32_t Percent);
};

class TSegment {
public:
  float X1 = 0.0f, Y1 = 0.0f, Z1 = 0.0f;
  float X2 = 0.0f, Y2 = 0.0f, Z2 = 0.0f;
  std::string Text;
  TColor Color = 0xFFFFFFFFu;  // opaque white

  TSegment() = default;
  static std::unique_ptr<TSegment> CreateFromPoints(const TPoint3D& A, const TPoint3D& B);
  static std::unique_ptr<TSegment> CreateFromCoos(const TCoo& A, const TCoo& B);
  void Assign(const TSegment& Other);
};

class TSegments : public TObjectList<TSegment> {
public:
  // Clears first when Clear, then appends copies of Source's segments. With SkipDuplicates a
  // segment is left out when the same segment, in either direction, was already put into
  // Seen (by this call or an earlier one); Seen is made sorted and duplicate-free. Asking
  // for SkipDuplicates without Seen is a critical report and copies nothing.
  void Assign(const TSegments& Source, TStringList* Seen, bool Clear, bool SkipDuplicates);
  void Transform(int32_t DX, int32_t DY, int32_t Percent);
};
