// Coordinates, coordinate lists and their text forms, triangles and segments.
#include <gtest/gtest.h>

#include <clocale>
#include <locale>
#include <stdexcept>
#include <string>

#include "core/UCoords.h"
#include "core/USettings.h"
#include "platform/UStringList.h"
#include "test_shapes_reports.h"

namespace {

// Closes each coordinate with "&", the form TextToList reads, so the result can be fed back for a
// round trip.
std::string ListText(const TListCoo& L) {
  std::string S;
  for (const auto& C : L) S += C->ToString() + "&";
  return S;
}

// Reads the fields directly and not through ToString, so that a mistake in the text form cannot
// hide itself.
std::string Xyz(const TCoo& C) {
  return std::to_string(C.X) + "," + std::to_string(C.Y) + "," + std::to_string(C.Z);
}

std::string Points(const TListCoo& L) {
  std::string S;
  for (const auto& C : L) S += "(" + Xyz(*C) + ")";
  return S;
}

// Leaves z out, so segments that differ only in z print alike; tests that care about z compare it
// separately. %g writes 10 and not 10.000000, which keeps the expected texts short.
std::string SegText(const TSegment& S) {
  char Buf[128];
  std::snprintf(Buf, sizeof Buf, "%g,%g-%g,%g", S.X1, S.Y1, S.X2, S.Y2);
  return Buf;
}

std::string SegsText(const TSegments& L) {
  std::string R;
  for (const auto& S : L) R += "[" + SegText(*S) + "]";
  return R;
}

// Switches the process, C and C++ alike, to a locale that writes reals with ",", for one
// test.
class TCommaLocale {
public:
  // The C locale's name is copied into a string because a later setlocale call may overwrite the
  // text behind the returned pointer.
  TCommaLocale() : FOldGlobal(std::locale()) {
    const char* Old = std::setlocale(LC_ALL, nullptr);
    FOld = Old ? Old : "C";
    // Installed names differ between systems, so several are tried until both the C and the C++
    // library accept one.
    for (const char* Name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8"}) {
      if (std::setlocale(LC_ALL, Name) == nullptr) continue;
      try {
        std::locale::global(std::locale(Name));
      } catch (const std::runtime_error&) {
        // The C library took the name but C++ did not: the old C locale goes back, so that the two
        // never stay split if no later name works.
        std::setlocale(LC_ALL, FOld.c_str());
        continue;
      }
      // Having a locale is not enough; the test only makes sense if it really writes a comma, and
      // otherwise it skips itself.
      FActive = std::localeconv()->decimal_point[0] == ',';
      break;
    }
  }
  ~TCommaLocale() {
    // Setting the global C++ locale can change the C locale as well, so the C locale is restored
    // last and its saved name wins.
    std::locale::global(FOldGlobal);
    std::setlocale(LC_ALL, FOld.c_str());
  }
  bool Active() const { return FActive; }

private:
  std::locale FOldGlobal;
  std::string FOld;
  bool FActive = false;
};

}  // namespace

TEST(Coords, CooTextForm) {
  struct Case {
    const char* In;
    const char* Xyz;
    const char* Out;
  } Cases[] = {
      {"7|8", "7,8,0", "7|8|0|"},
      {"3|-4|0|", "3,-4,0", "3|-4|0|"},
      {"1||2|3", "1,2,3", "1|2|3|"},       // runs of "|" only separate
      {"|5|6|7|", "5,6,7", "5|6|7|"},
      {"", "0,0,0", "0|0|0|"},
      {"x|5|y", "0,5,0", "0|5|0|"},        // a field that is no integer reads as 0
      {"1|2|3|4|5", "1,2,3", "1|2|3|"},    // fields after the third are ignored
      {"$1F| 7|-0", "31,7,0", "31|7|0|"},  // the integer field reader's syntax
      {"9999999999|1|1", "0,1,1", "0|1|1|"},
  };
  for (const Case& C : Cases) {
    // Each text is checked three ways: the fields read from it, the text written back, and that
    // text read and written once more. Input may be untidy, but output has three fields, each
    // closed by "|". "$1F" is hexadecimal 31, and 9999999999 does not fit 32 bits and reads as 0.
    auto Coo = TCoo::CreateFromString(C.In);
    EXPECT_EQ(Xyz(*Coo), C.Xyz) << C.In;
    EXPECT_EQ(Coo->ToString(), C.Out) << C.In;
    // Written, read and written again: the same text.
    auto Again = TCoo::CreateFromString(Coo->ToString());
    EXPECT_EQ(Again->ToString(), C.Out) << C.In;
  }
  // The ends of the 32-bit range must survive the round trip; INT32_MIN is the delicate one, as
  // its absolute value does not fit an int32_t.
  TCoo Extreme(INT32_MIN, INT32_MAX, -1);
  EXPECT_EQ(TCoo::CreateFromString(Extreme.ToString())->ToString(), Extreme.ToString());
}

TEST(Coords, TextToListScalesAndDropsEmptyParts) {
  struct Case {
    const char* Text;
    int32_t Percent;
    const char* Points;
  } Cases[] = {
      {"1|1|1|&&3|3|3|&", 100, "(1,1,1)(3,3,3)"},
      {"1|2|0|&5|6|1|&", 200, "(2,4,0)(10,12,2)"},
      {"1|5|3|&", 150, "(2,8,4)"},            // 1.5 -> 2, 7.5 -> 8, 4.5 -> 4
      {"-1|-3|-5|&", 150, "(-2,-4,-8)"},      // -1.5 -> -2, -4.5 -> -4, -7.5 -> -8
      {"2|7|&", 50, "(1,4,0)"},               // 3.5 -> 4
      {"", 100, ""},
      {"&&&", 100, ""},
      {"1|2|3", 100, "(1,2,3)"},              // no closing "&"
      {"x|y|z|&4|4|4|&", 100, "(0,0,0)(4,4,4)"},
  };
  // A part with nothing between two "&" is dropped, but one with unreadable fields is kept as
  // (0,0,0), so the number of points depends on the parts and not on their being valid.
  for (const Case& C : Cases) {
    TListCoo L;
    TCoo::TextToList(C.Text, &L, C.Percent, true);
    EXPECT_EQ(Points(L), C.Points) << C.Text << " at " << C.Percent;
  }
}

TEST(Coords, TextToListRoundTripAndClear) {
  const std::string Text = "10|-20|0|&30|40|2|&-5|5|-5|&";
  TListCoo L;
  // At 100 percent nothing is scaled or rounded, so the list must write back exactly the text it
  // was read from.
  TCoo::TextToList(Text, &L, 100, true);
  EXPECT_EQ(ListText(L), Text);
  TListCoo Again;
  TCoo::TextToList(ListText(L), &Again, 100, true);
  EXPECT_EQ(ListText(Again), Text);

  TCoo::TextToList("1|1|1|&", &L, 100, false);  // appends
  // The three coordinates of Text plus the appended one.
  EXPECT_EQ(L.Count(), 4);
  TCoo::TextToList("1|1|1|&", &L, 100, true);   // replaces
  EXPECT_EQ(L.Count(), 1);
  TCoo::TextToList("1|1|1|&", nullptr, 100, true);  // no list: nothing happens
}

TEST(Coords, MapCoordinatesFollowTheOption) {
  // The option is global and this test has no fixture, so it is saved here and put back by hand.
  // The checks in between are EXPECTs, which carry on after a failure, so the restoring line is
  // still reached.
  int32_t Old = sysMapCoordinatesCoeff;
  sysMapCoordinatesCoeff = 150;
  TListCoo L;
  TCoo::TextToList("3|5|0|&", &L, sysMapCoordinatesCoeff, true);
  EXPECT_EQ(Points(L), "(4,8,0)");
  // Both readers must scale alike: 3 x 1.5 = 4.5 gives 4 and 5 x 1.5 = 7.5 gives 8, ties to even.
  L.ReadTriples("3|5|0|", sysMapCoordinatesCoeff);
  EXPECT_EQ(Points(L), "(4,8,0)");
  sysMapCoordinatesCoeff = Old;
  EXPECT_EQ(ScaleCoordinate(3, 100), 3);
  EXPECT_EQ(ScaleCoordinate(INT32_MAX, 200), INT32_MAX);  // saturates instead of wrapping
}

TEST(Coords, ReadTriples) {
  struct Case {
    const char* Text;
    int32_t Percent;
    const char* Points;
  } Cases[] = {
      {"1|2|3|4|5|", 100, "(1,2,3)"},  // the incomplete second group is ignored
      {"1|2|3|4|5|6", 100, "(1,2,3)(4,5,6)"},
      {"1||2|3|", 100, "(1,2,3)"},     // runs merged
      {"1|x|3|", 100, "(1,0,3)"},      // not a number: 0
      {"+5|1-2|7|", 100, "(0,0,7)"},   // the safe conversion, quietly
      {"10|20|30|", 50, "(5,10,15)"},
      {"", 100, ""},
      {"1|2", 100, ""},
  };
  // Here fields are taken three at a time from one run of "|", without "&" between the points.
  // Groups are counted after empty fields are merged away, so "1||2|3|" is one full group.
  for (const Case& C : Cases) {
    TListCoo L;
    L.AddXYZ(9, 9, 9);  // cleared first
    L.ReadTriples(C.Text, C.Percent);
    EXPECT_EQ(Points(L), C.Points) << C.Text;
  }
}

TEST(Coords, AssignCopiesAndSurvivesSelf) {
  TListCoo A;
  A.AddXYZ(1, 2, 3);
  A.AddXYZ(4, 5, 6);
  TListCoo B;
  B.AddXYZ(0, 0, 0);
  // With false the copies go behind what is there; with true the list is emptied first.
  B.Assign(A, false);
  EXPECT_EQ(Points(B), "(0,0,0)(1,2,3)(4,5,6)");
  B.Assign(A, true);
  EXPECT_EQ(Points(B), "(1,2,3)(4,5,6)");
  A.Get(0)->X = 100;  // copies, not shared
  EXPECT_EQ(B.Get(0)->X, 1);
  // Appending a list to itself doubles it once, from 2 to 4. A loop that ran to the current end of
  // the list would never finish, since each copy moves that end.
  B.Assign(B, false);
  EXPECT_EQ(Points(B), "(1,2,3)(4,5,6)(1,2,3)(4,5,6)");
  // Replacing a list with itself must keep its contents; emptying it first would destroy the
  // source.
  B.Assign(B, true);
  EXPECT_EQ(B.Count(), 4);
}

TEST(Coords, ToSegments) {
  struct Case {
    int32_t N;
    bool Closed;
    const char* Segs;
  } Cases[] = {
      {0, true, ""},
      {1, true, ""},
      {2, false, "[0,0-10,0]"},
      {2, true, "[0,0-10,0][10,0-0,0]"},
      {3, false, "[0,0-10,0][10,0-10,10]"},
      {3, true, "[0,0-10,0][10,0-10,10][10,10-0,0]"},
  };
  const TCoo Pts[] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}};
  // N points give N - 1 segments, and closing adds one from the last point back to the first:
  // three points give 2 or 3. With two points the closing segment runs back along the first, and a
  // single point gives none even when closed.
  for (const Case& C : Cases) {
    TListCoo L;
    for (int32_t I = 0; I < C.N; ++I) L.AddXYZ(Pts[I].X, Pts[I].Y, Pts[I].Z);
    TSegments S;
    S.Add(std::make_unique<TSegment>());  // cleared first
    EXPECT_TRUE(L.ToSegments(&S, C.Closed));
    EXPECT_EQ(SegsText(S), C.Segs) << C.N << " " << C.Closed;
  }
  TListCoo L;
  EXPECT_FALSE(L.ToSegments(nullptr, true));
}

TEST(Coords, ToPoints) {
  TListCoo L;
  L.AddXYZ(3, -4, 7);
  L.AddXYZ(0, 9, 0);
  // The point already in the array must be gone afterwards, and z is dropped on the way.
  TPointArray P = {{1, 1}};
  EXPECT_TRUE(L.ToPoints(P));
  EXPECT_EQ(P, (TPointArray{{3, -4}, {0, 9}}));
}

TEST(Coords, SegmentDefaultsAndCopies) {
  TSegment S;
  EXPECT_EQ(S.Color, 0xFFFFFFFFu);
  EXPECT_TRUE(S.Text.empty());
  auto A = TSegment::CreateFromCoos(TCoo(1, 2, 3), TCoo(4, 5, 6));
  A->Text = "Border.png";
  A->Color = 0x11223344u;
  TSegment B;
  B.Assign(*A);
  EXPECT_EQ(SegText(B), "1,2-4,5");
  // Z is compared by itself because SegText does not print it.
  EXPECT_EQ(B.Z1, 3.0f);
  EXPECT_EQ(B.Z2, 6.0f);
  EXPECT_EQ(B.Text, "Border.png");
  EXPECT_EQ(B.Color, 0x11223344u);
}

TEST(Coords, TransformShiftsThenScales) {
  struct Case {
    int32_t DX, DY, Percent;
    float X, Y;
  } Cases[] = {
      {10, 0, 50, 6, 2},     // (2, 4): shifted to (12, 4), then halved
      {10, 0, 100, 12, 4},   // only shifted
      {-2, -4, 200, 0, 0},
      {0, 0, 150, 3, 6},
  };
  // The order matters: (2 + 10) x 0.5 = 6, whereas scaling first would give 2 x 0.5 + 10 = 11. The
  // same cases run through segments and triangles, which must move alike.
  for (const Case& C : Cases) {
    TSegments S;
    S.Add(TSegment::CreateFromPoints({2, 4, 9}, {2, 4, 9}));
    S.Transform(C.DX, C.DY, C.Percent);
    EXPECT_FLOAT_EQ(S.Get(0)->X1, C.X);
    EXPECT_FLOAT_EQ(S.Get(0)->Y1, C.Y);
    EXPECT_FLOAT_EQ(S.Get(0)->X2, C.X);
    EXPECT_FLOAT_EQ(S.Get(0)->Z1, 9);  // z is never changed
    TTriangles T;
    auto Tri = std::make_unique<TTriangle>();
    // All three corners get the same point, so one expected pair serves for each of them.
    Tri->X1 = Tri->X2 = Tri->X3 = 2;
    Tri->Y1 = Tri->Y2 = Tri->Y3 = 4;
    Tri->Z1 = Tri->Z2 = Tri->Z3 = 9;
    T.Add(std::move(Tri));
    T.Transform(C.DX, C.DY, C.Percent);
    const TTriangle* R = T.Get(0);
    for (float V : {R->X1, R->X2, R->X3}) EXPECT_FLOAT_EQ(V, C.X);
    for (float V : {R->Y1, R->Y2, R->Y3}) EXPECT_FLOAT_EQ(V, C.Y);
    for (float V : {R->Z1, R->Z2, R->Z3}) EXPECT_FLOAT_EQ(V, 9);
  }
}

TEST(Coords, TrianglesAssign) {
  TTriangles A;
  auto Tri = std::make_unique<TTriangle>();
  Tri->X1 = 1.5f;
  Tri->Z3 = -2.25f;
  A.Add(std::move(Tri));
  TTriangles B;
  // The first call replaces and the second appends, which makes two triangles; the replacing call
  // at the end brings the count back to 1.
  B.Assign(A, true);
  B.Assign(A, false);
  ASSERT_EQ(B.Count(), 2);
  EXPECT_EQ(B.Get(1)->X1, 1.5f);
  EXPECT_EQ(B.Get(1)->Z3, -2.25f);
  B.Assign(A, true);
  EXPECT_EQ(B.Count(), 1);
}

class CoordsReports : public shapestest::TReportTest {};

TEST_F(CoordsReports, SegmentsAssignSkipsDuplicatesInEitherDirection) {
  TSegments Src;
  Src.Add(TSegment::CreateFromPoints({0, 0, 0}, {10, 0, 0}));   // A-B
  Src.Add(TSegment::CreateFromPoints({10, 0, 0}, {0, 0, 0}));   // B-A
  Src.Add(TSegment::CreateFromPoints({0, 0, 0}, {5, 5, 0}));    // A-C
  Src.Add(TSegment::CreateFromPoints({0, 0, 1}, {10, 0, 0}));   // another z: another point
  TStringList Seen;
  TSegments Dst;
  // The second segment is the first one reversed and is dropped. The last has another z at one end
  // and stays, although SegsText prints it like the first.
  Dst.Assign(Src, &Seen, true, true);
  EXPECT_EQ(SegsText(Dst), "[0,0-10,0][0,0-5,5][0,0-10,0]");
  EXPECT_TRUE(Seen.Sorted());
  // The same Seen list removes duplicates across sources.
  TSegments More;
  More.Add(TSegment::CreateFromPoints({5, 5, 0}, {0, 0, 0}));
  More.Add(TSegment::CreateFromPoints({1, 1, 0}, {2, 2, 0}));
  // Seen still holds the keys of the first call, so (5,5)-(0,0) is recognised as the reverse of a
  // segment copied then, and only (1,1)-(2,2) is added.
  Dst.Assign(More, &Seen, false, true);
  EXPECT_EQ(SegsText(Dst), "[0,0-10,0][0,0-5,5][0,0-10,0][1,1-2,2]");
  // Without the flag everything is copied.
  TSegments All;
  // Without duplicate removal no Seen list is needed, so null is accepted and nothing is reported.
  All.Assign(Src, nullptr, true, false);
  EXPECT_EQ(All.Count(), 4);
  EXPECT_TRUE(TakeReports().empty());
}

TEST_F(CoordsReports, SegmentsAssignKeepsDistinctPointsWhoseDigitsRunTogether) {
  // (1, 23) and (12, 3) are different points even though their digits read the same.
  TSegments Src;
  Src.Add(TSegment::CreateFromPoints({1, 23, 0}, {5, 5, 0}));
  Src.Add(TSegment::CreateFromPoints({12, 3, 0}, {5, 5, 0}));
  TStringList Seen;
  TSegments Dst;
  Dst.Assign(Src, &Seen, true, true);
  EXPECT_EQ(Dst.Count(), 2);
}

TEST_F(CoordsReports, SegmentsAssignWithoutSeenListReports) {
  TSegments Src;
  Src.Add(TSegment::CreateFromPoints({0, 0, 0}, {1, 1, 0}));
  TSegments Dst;
  Dst.Add(TSegment::CreateFromPoints({7, 7, 0}, {8, 8, 0}));
  // Removing duplicates without a Seen list refuses the whole copy: one report is made, and the
  // segment already in Dst stays.
  Dst.Assign(Src, nullptr, false, true);
  EXPECT_EQ(Dst.Count(), 1);  // nothing copied
  EXPECT_EQ(TakeReports(),
            std::vector<std::string>{Critical({"TSegments.Assign",
                                             "An external stringlist must be provided when "
                                             "removing duplicates"})});
}

TEST_F(CoordsReports, SegmentKeysUseAPointWhateverTheLocale) {
  TCommaLocale Locale;
  if (!Locale.Active()) GTEST_SKIP() << "no locale with a decimal comma installed";
  // The second segment is the first reversed and the third has another y, so two must remain. The
  // fractions are exact in binary, so their text is short and predictable.
  TSegments Src;
  Src.Add(TSegment::CreateFromPoints({0.5f, 1.25f, 0}, {2, 3, 0}));
  Src.Add(TSegment::CreateFromPoints({2, 3, 0}, {0.5f, 1.25f, 0}));
  Src.Add(TSegment::CreateFromPoints({0.5f, 1.5f, 0}, {2, 3, 0}));
  TStringList Seen;
  TSegments Dst;
  Dst.Assign(Src, &Seen, true, true);
  EXPECT_EQ(Dst.Count(), 2);
  ASSERT_GT(Seen.Count(), 0);
  bool SawPoint = false;
  // Keys are text, and one written with a decimal comma would depend on the machine's locale.
  // SawPoint makes sure a key with a fraction was really looked at, since whole numbers would pass
  // the comma check anyway.
  for (const std::string& K : Seen.Lines()) {
    EXPECT_EQ(K.find(','), std::string::npos) << K;
    if (K.find("0.5") != std::string::npos) SawPoint = true;
  }
  EXPECT_TRUE(SawPoint);
  // Coordinates read from text are integers and do not depend on the locale either.
  TListCoo L;
  TCoo::TextToList("1|2|3|&", &L, 150, true);
  // 1, 2 and 3 at 150 percent are 1.5, 3 and 4.5, which give 2, 3 and 4.
  EXPECT_EQ(Points(L), "(2,3,4)");
}
