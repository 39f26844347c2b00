/*
 * Parses, scales, copies and moves map geometry. Text such as 3|-4|0| is cut into fields, read as
 * integers, scaled by a percentage and stored as points; a point list can then become float
 * segments or an array of integer points. Triangles and segments hold real coordinates, so their
 * Transform methods work on floats in place. The Assign methods of the lists copy the source aside
 * before they clear, so a list may be its own source. Duplicate removal among segments keeps its
 * memory in a string list of the caller's, which lets it span several calls.
 */
#include "core/UCoords.h"

#include <charconv>
#include <cmath>
#include <vector>

#include "core/UFieldSplit.h"
#include "core/UGlobProcDraw.h"
#include "core/UProfiler.h"
#include "core/ZuProcUtils.h"
#include "platform/UStringList.h"

namespace {

// Casting a double outside the int32_t range is undefined, so both limits are tested before the
// cast. NaN compares false with either limit and would reach the cast, hence its own test.
int32_t ClampToInt32(double V) {
  if (std::isnan(V)) return 0;
  if (V >= 2147483647.0) return INT32_MAX;
  if (V <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(V);
}

// Shortest general decimal form with up to 15 significant digits, "." as the decimal
// separator whatever the locale; -0 is written as 0 so that both name the same point.
std::string RealKey(float V) {
  double D = V;
  if (D == 0.0) return "0";
  char Buf[64];
  // Nine significant digits already tell any two floats apart, so with 15 different values get
  // different texts: 0.1f gives 0.100000001490116.
  auto R = std::to_chars(Buf, Buf + sizeof(Buf), D, std::chars_format::general, 15);
  return std::string(Buf, R.ptr);
}

// The key of one end point. Each value is closed by ";" so that no two different points
// share a key ((1, 23) and (12, 3) would both give "1230" if the values were run together).
std::string PointKey(float X, float Y, float Z) {
  return RealKey(X) + ";" + RealKey(Y) + ";" + RealKey(Z) + ";";
}

// The shift comes before the scaling: V = 10, D = 5, Percent = 200 gives 30, not 25. The sum is
// formed in double and rounded to float only at the end.
float ShiftScale(float V, int32_t D, int32_t Percent) {
  if (Percent == 100) return static_cast<float>(static_cast<double>(V) + D);
  double F = Percent / 100.0;
  return static_cast<float>(F * (static_cast<double>(V) + D));
}

// One point: shifted by (DX, DY), then scaled; its z is left alone.
void TransformPoint(float& X, float& Y, int32_t DX, int32_t DY, int32_t Percent) {
  X = ShiftScale(X, DX, Percent);
  Y = ShiftScale(Y, DY, Percent);
}

}  // namespace

int32_t ScaleCoordinate(int32_t V, int32_t Percent) {
  // The product of two 32-bit values always fits in 64 bits. For example 5 at 50 per cent is 250 /
  // 100 = 2.5 and becomes 2, while 7 gives 3.5 and becomes 4.
  double Scaled = static_cast<double>(int64_t{V} * Percent) / 100.0;
  // A result beyond the range stops at its limit: 2,000,000,000 at 200 per cent gives INT32_MAX.
  return ClampToInt32(std::nearbyint(Scaled));  // the default rounding: halves to even
}

// ---- TCoo ------------------------------------------------------------------------------------

std::unique_ptr<TCoo> TCoo::CreateFromString(const std::string& S) {
  auto C = std::make_unique<TCoo>();
  C->FromString(S);
  return C;
}

void TCoo::SetXYZ(int32_t AX, int32_t AY, int32_t AZ) {
  X = AX;
  Y = AY;
  Z = AZ;
}

std::string TCoo::ToString() const {
  return IntToText(X) + "|" + IntToText(Y) + "|" + IntToText(Z) + "|";
}

void TCoo::FromString(const std::string& S) {
  X = GetIntWord(S, 1, '|', 0, true);
  Y = GetIntWord(S, 2, '|', 0, true);
  Z = GetIntWord(S, 3, '|', 0, true);
}

// "100|200|0&50|50|0&" at 50 per cent appends (50, 100, 0) and (25, 25, 0). A part without
// readable numbers still adds a point, (0, 0, 0).
void TCoo::TextToList(const std::string& Text, TListCoo* List, int32_t Percent, bool Clear) {
  if (List == nullptr) return;
  if (Clear) List->Clear();
  TStringList Parts;
  SplitToList(Text, Parts, '&', true);
  for (int32_t I = 0; I < Parts.Count(); ++I) {
    const std::string& P = Parts[I];
    int32_t CX = ScaleCoordinate(GetIntWord(P, 1, '|', 0, true), Percent);
    int32_t CY = ScaleCoordinate(GetIntWord(P, 2, '|', 0, true), Percent);
    int32_t CZ = ScaleCoordinate(GetIntWord(P, 3, '|', 0, true), Percent);
    List->Add(std::make_unique<TCoo>(CX, CY, CZ));
  }
}

// ---- TListCoo --------------------------------------------------------------------------------

void TListCoo::AddXYZ(int32_t X, int32_t Y, int32_t Z) { Add(std::make_unique<TCoo>(X, Y, Z)); }

void TListCoo::Assign(const TListCoo& Source, bool Clear) {
  // Copies first, so that assigning a list to itself neither loops nor loses its points.
  std::vector<TCoo> Copies;
  Copies.reserve(static_cast<size_t>(Source.Count()));
  for (const auto& C : Source) Copies.emplace_back(C->X, C->Y, C->Z);
  if (Clear) this->Clear();
  for (const TCoo& C : Copies) AddXYZ(C.X, C.Y, C.Z);
}

void TListCoo::ReadTriples(const std::string& S, int32_t Percent) {
  Clear();
  // Merged separators close up an empty field and shift those after it: "1||2|3" is the single
  // point (1, 2, 3).
  TMergedFields F(S, '|');
  // N is the number of a group's first field, counted from 1. With 7 fields the groups start at 1
  // and 4; at 7 the test 9 <= 7 fails and the last field stays unread.
  for (int32_t N = 1; N + 2 <= F.Count(); N += 3) {
    int32_t CX = ScaleCoordinate(StrToIntSafe(F.Field(N), true, 0), Percent);
    int32_t CY = ScaleCoordinate(StrToIntSafe(F.Field(N + 1), true, 0), Percent);
    int32_t CZ = ScaleCoordinate(StrToIntSafe(F.Field(N + 2), true, 0), Percent);
    AddXYZ(CX, CY, CZ);
  }
}

bool TListCoo::ToSegments(TSegments* Segments, bool Closed) const {
  if (Segments == nullptr) return false;
  Segments->Clear();
  for (int32_t I = 0; I + 1 < Count(); ++I)
    Segments->Add(TSegment::CreateFromCoos(*Get(I), *Get(I + 1)));
  // Two points give two segments, there and back, which TSegments::Assign with SkipDuplicates
  // counts as one. A single point gets none, as it would only be joined to itself.
  if (Closed && Count() > 1) Segments->Add(TSegment::CreateFromCoos(*Get(Count() - 1), *Get(0)));
  return true;
}

bool TListCoo::ToPoints(TPointArray& Points) const {
  CooListToPoints(*this, 0, 0, 0, 0, 0, 100, Points);
  return true;
}

// ---- TTriangles ------------------------------------------------------------------------------

void TTriangles::Assign(const TTriangles& Source, bool Clear) {
  std::vector<TTriangle> Copies;
  Copies.reserve(static_cast<size_t>(Source.Count()));
  for (const auto& T : Source) Copies.push_back(*T);
  if (Clear) this->Clear();
  for (const TTriangle& T : Copies) Add(std::make_unique<TTriangle>(T));
}

// The points are overwritten, so calls add up: two calls at 50 per cent without a shift leave a
// quarter of the size.
void TTriangles::Transform(int32_t DX, int32_t DY, int32_t Percent) {
  for (auto& T : *this) {
    TransformPoint(T->X1, T->Y1, DX, DY, Percent);
    TransformPoint(T->X2, T->Y2, DX, DY, Percent);
    TransformPoint(T->X3, T->Y3, DX, DY, Percent);
  }
}

// ---- TSegment --------------------------------------------------------------------------------

std::unique_ptr<TSegment> TSegment::CreateFromPoints(const TPoint3D& A, const TPoint3D& B) {
  auto S = std::make_unique<TSegment>();
  S->X1 = A.X;
  S->Y1 = A.Y;
  S->Z1 = A.Z;
  S->X2 = B.X;
  S->Y2 = B.Y;
  S->Z2 = B.Z;
  return S;
}

// A float holds whole numbers exactly only up to 16,777,216; beyond that, neighbouring coordinates
// can become the same value.
std::unique_ptr<TSegment> TSegment::CreateFromCoos(const TCoo& A, const TCoo& B) {
  return CreateFromPoints(
      TPoint3D{static_cast<float>(A.X), static_cast<float>(A.Y), static_cast<float>(A.Z)},
      TPoint3D{static_cast<float>(B.X), static_cast<float>(B.Y), static_cast<float>(B.Z)});
}

// TSegments::Assign builds its copies through this method, so a field added to TSegment must be
// added here too or it is lost there.
void TSegment::Assign(const TSegment& Other) {
  X1 = Other.X1;
  Y1 = Other.Y1;
  Z1 = Other.Z1;
  X2 = Other.X2;
  Y2 = Other.Y2;
  Z2 = Other.Z2;
  Text = Other.Text;
  Color = Other.Color;
}

// ---- TSegments -------------------------------------------------------------------------------

void TSegments::Assign(const TSegments& Source, TStringList* Seen, bool Clear,
                       bool SkipDuplicates) {
  std::vector<TSegment> Copies;
  Copies.reserve(static_cast<size_t>(Source.Count()));
  for (const auto& S : Source) Copies.push_back(*S);
  // The list is cleared before Seen is checked, so a refused call with Clear still leaves it
  // empty.
  if (Clear) this->Clear();
  if (SkipDuplicates && Seen == nullptr) {
    Log({"TSegments.Assign", "An external stringlist must be provided when removing duplicates"},
        sevCritical);
    return;
  }
  if (SkipDuplicates) {
    // The count test in the loop relies on Seen dropping a text that it already holds.
    Seen->SetDuplicates(TDuplicates::dupIgnore);
    Seen->SetSorted(true);
  }
  for (const TSegment& S : Copies) {
    if (SkipDuplicates) {
      std::string K1 = PointKey(S.X1, S.Y1, S.Z1);
      std::string K2 = PointKey(S.X2, S.Y2, S.Z2);
      int32_t Before = Seen->Count();
      Seen->Add(K1 + K2);
      Seen->Add(K2 + K1);
      // Both directions are entered, so A-B adds two keys and a later B-A adds none and is
      // skipped. A segment whose ends are equal adds one key and still counts as new. Text and
      // Color are not compared: the first segment met wins.
      if (Seen->Count() == Before) continue;
    }
    auto Copy = std::make_unique<TSegment>();
    Copy->Assign(S);
    Add(std::move(Copy));
  }
}

// Keys put into a Seen list earlier keep the old coordinates, so segments moved here no longer
// match them.
void TSegments::Transform(int32_t DX, int32_t DY, int32_t Percent) {
  for (auto& S : *this) {
    TransformPoint(S->X1, S->Y1, DX, DY, Percent);
    TransformPoint(S->X2, S->Y2, DX, DY, Percent);
  }
}
