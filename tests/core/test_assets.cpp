/*
 * Checks the arithmetic on asset vectors, the reset states of two actor records, and the packing
 * and text form of colors. Each test builds its own values and leaves nothing for the next, so
 * their order does not matter. Where a function works on many fields or inputs, a loop or a table
 * of cases drives it, and the failing index or input is printed.
 */
#include <gtest/gtest.h>

#include "core/UGlobProcColors.h"
#include "core/UGlobTypes.h"

TEST(Assets, FieldOrderAndNames) {
  EXPECT_EQ(AssetCount, 27);
  EXPECT_STREQ(AssetFieldNames[astMoney], "Money");
  EXPECT_STREQ(AssetFieldNames[astInflation], "Inflation");
  EXPECT_STREQ(AssetFieldNames[astWSU], "WSU");
  EXPECT_STREQ(AssetFieldNames[astDay], "Day");
  EXPECT_STREQ(AssetFieldNames[astForeignEntry], "ForeignEntry");
  EXPECT_STREQ(AssetFieldNames[astPHAsset4], "PHAsset4");
}

TEST(Assets, VectorOperationsTreatEveryFieldAlike) {
  TAssetVector A, B;
  // A holds 1 to 27 and B ten times as much, so each field has its own sum, 11 * (I + 1), and a
  // skipped or swapped field shows.
  for (int32_t I = 0; I < AssetCount; ++I) {
    A[I] = I + 1;
    B[I] = 10 * (I + 1);
  }
  AddResources(A, B);
  for (int32_t I = 0; I < AssetCount; ++I) EXPECT_EQ(A[I], 11 * (I + 1)) << I;
  ClearResources(A);
  EXPECT_TRUE(IsResourcesEmpty(A));
  A[astPHAsset4] = 1;
  EXPECT_FALSE(IsResourcesEmpty(A));
}

TEST(Assets, ScaleRoundsHalvesToEven) {
  struct {
    int32_t In;
    double Factor;
    // The products are exact in binary, so the ties are real: 3 x 0.5 = 1.5 gives 2, and 10 x 1.25
    // = 12.5 gives 12.
    int32_t Out;
  } Cases[] = {{3, 0.5, 2}, {5, 0.5, 2}, {-3, 0.5, -2}, {7, 0.5, 4}, {10, 1.25, 12}, {4, 0, 0}};
  for (const auto& C : Cases) {
    TAssetVector A;
    A[astPHAsset2] = C.In;
    ScaleResources(A, C.Factor);
    EXPECT_EQ(A[astPHAsset2], C.Out) << C.In << " x " << C.Factor;
  }
}

TEST(Assets, AdditionWrapsInsteadOfOverflowing) {
  TAssetVector A, B;
  // Signed overflow is undefined in C++, so a plain int32_t addition could not promise this
  // result.
  A[0] = INT32_MAX;
  B[0] = 1;
  AddResources(A, B);
  EXPECT_EQ(A[0], INT32_MIN);
}

TEST(ActorRecords, InitialStates) {
  TActorPoolRec R;
  // The fields first get values other than the expected ones, so that defaults cannot pass for a
  // reset. MaxChoices goes back to 1 and SubType to the text "NULL", not to 0 and "".
  R.MaxChoices = 7;
  R.SubType = "X";
  R.Cost[3] = 5;
  R.ToolChoice4 = "t";
  InitActorPoolRec(R);
  EXPECT_EQ(R.MaxChoices, 1);
  EXPECT_EQ(R.SubType, "NULL");
  EXPECT_TRUE(IsResourcesEmpty(R.Cost));
  EXPECT_EQ(R.MaxUse, 0);
  EXPECT_EQ(R.ResetFreq, 0);
  EXPECT_EQ(R.ToolChoice4, "");
  EXPECT_EQ(R.ImageID, "");

  TComplexActor C;
  C.S1 = "a";
  C.Count = 4;
  C.I8 = 9;
  ClearComplexActor(C);
  EXPECT_EQ(C.S1, "");
  EXPECT_EQ(C.Count, 0);
  EXPECT_EQ(C.I8, 0);
}

TEST(Colors, PackingAndTextForm) {
  TColor C = MakeRGBA(255, 128, 0, 255);
  // Red sits in the lowest byte and alpha in the highest: 255, 128, 0, 255 become FF, 80, 00, FF
  // from low to high.
  EXPECT_EQ(C, 0xFF0080FFu);
  EXPECT_EQ(ColorToText(C), "255|128|0|255");
  uint8_t R, G, B, A;
  SplitColor(MakeRGBA(1, 2, 3, 4), R, G, B, A);
  EXPECT_EQ(R, 1);
  EXPECT_EQ(G, 2);
  EXPECT_EQ(B, 3);
  EXPECT_EQ(A, 4);
  EXPECT_TRUE(SameColor(TextToColor("255|128|0|255"), C));
}

TEST(Colors, TextToColorTable) {
  struct {
    const char* Text;
    TColor Expected;
  } Cases[] = {
      {"255|128", MakeRGBA(255, 128, 0, 0)},
      {"", MakeRGBA(0, 0, 0, 0)},
      {"10||20|30|", MakeRGBA(10, 20, 30, 0)},  // empty fields are skipped
      {"256|257|-1|x", MakeRGBA(0, 1, 255, 0)},  // low 8 bits; no integer counts as 0
      {"1|2|3|4|5", MakeRGBA(1, 2, 3, 4)},
      {"red|green", 0},
  };
  // Missing fields stay 0, alpha included, so "255|128" has alpha 0 and not 255.
  for (const auto& C : Cases) EXPECT_EQ(TextToColor(C.Text), C.Expected) << C.Text;
}

TEST(Colors, CapAlpha) {
  TColor C = MakeRGBA(9, 8, 7, 200);
  EXPECT_EQ(CapAlpha(C, 120), MakeRGBA(9, 8, 7, 120));
  EXPECT_EQ(CapAlpha(C, 250), C);
  EXPECT_EQ(CapAlpha(C, 200), C);
}
