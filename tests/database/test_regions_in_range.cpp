// The regions within a number of links, walked step by step from the new regions only, against
// a plain transcription of the rule (every step adds the links of every region listed so far)
// on the sample map: every region, ranges 0 to 5, with and without an exclusion list, with and
// without entries already in the list.
#include "areas_fixture.h"

#include "core/ZuProcUtils.h"

namespace {

class RegionsInRangeTest : public areatest::TAreaTest {};

void PlainRegionsInRange(const TRegionDefs& M, int32_t Region, TIntList& List, int32_t Steps, bool Clear,
                         const TIntList* Exclusion) {
  if (Clear) List.Clear();
  List.SetDuplicates(TDuplicates::dupIgnore);
  List.SetSorted(true);
  List.AddInt(Region);
  for (int32_t S = 0; S < Steps; ++S) {
    std::vector<int32_t> Listed;
    for (int32_t I = 0; I < List.Count(); ++I) Listed.push_back(List.GetInt(I));
    for (const int32_t U : Listed)
      if (const TRegionDef* R = M.Get(U))
        for (const auto& L : R->Links)
          if (!Exclusion || !Exclusion->Contains(L->RegionUID, false)) List.AddInt(L->RegionUID);
  }
}

TEST_F(RegionsInRangeTest, AsEveryStepWalkingTheWholeList) {
  TRegionDefs& M = LoadSample();
  areatest::TTestWorld World;
  WorldServices = &World;
  TIntList Excl;
  for (const int32_t R : {29, 13, 40}) Excl.AddInt(R);
  for (int32_t R = 0; R < M.Count(); ++R)
    for (int32_t Steps = 0; Steps <= 5; ++Steps)
      for (const TIntList* E : {static_cast<const TIntList*>(nullptr), static_cast<const TIntList*>(&Excl)})
        for (const bool Clear : {true, false}) {
          SCOPED_TRACE("region " + std::to_string(R) + " steps " + std::to_string(Steps) +
                       (E ? " excluding" : "") + (Clear ? "" : " kept"));
          TIntList Got, Want;
          if (!Clear)
            for (TIntList* L : {&Got, &Want}) {
              L->AddInt((R * 7 + 3) % M.Count());  // a start of its own
              L->Add("05");                          // another form of region 5
            }
          M.GetRegionsInRange(R, Got, Steps, Clear, E);
          PlainRegionsInRange(M, R, Want, Steps, Clear, E);
          ASSERT_EQ(Got.Serialize(), Want.Serialize());
        }
}

TEST_F(RegionsInRangeTest, AStartOutsideTheMapIsReportedAtEveryStep) {
  TRegionDefs& M = LoadSample();
  TIntList L;
  M.GetRegionsInRange(500, L, 3, true, nullptr);
  EXPECT_EQ(L.Serialize(), "500|");
  EXPECT_EQ(CountLines({"TMap.Get", "500"}), 3);
}

}  // namespace
