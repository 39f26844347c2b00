// Which stacks a theater step takes as the theater's: those standing in one of its core regions,
// answered from the faction's theater index and held to a plain reading of the core lines, for
// stacks in every region of the map and a few outside it, through changes to the theaters, and
// for a theater that is not one of the faction's.
#include <random>
#include <string>
#include <vector>

#include "ai/UAIHQCommon.h"
#include "ai/UAILandMissions.h"
#include "database/UArea.h"
#include "database/URegionDefs.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "tests/ai/fleets_fixture.h"

namespace {

using aitest::TFleetsTest;

class TheaterGroupsTest : public TFleetsTest {
protected:
  // Every region of the map, and some beyond it, asked of every theater given.
  void ExpectPlain(const std::vector<TArea*>& Theaters, const std::string& When) {
    SCOPED_TRACE(When);
    const int32_t Count = GetRegionDefs()->Count();
    int32_t In = 0, Out = 0;
    for (TArea* T : Theaters)
      for (int32_t R = -2; R < Count + 3; ++R) {
        G->StartSubSpace = R;
        const bool Plain = T->IsCoreRegion(R);
        ASSERT_EQ(landmis::IsTheaterGroup(*Cal, *G, *T), Plain) << "theater " << T->UID << ", region " << R;
        ASSERT_EQ(landmis::IsTheaterLandGroup(*Cal, *G, *T), Plain) << "theater " << T->UID << ", region " << R;
        ASSERT_EQ(aihq::IsLandOfTheater(*Cal, *G, *T), Plain) << "theater " << T->UID << ", region " << R;
        ++(Plain ? In : Out);
      }
    // Both answers asked often enough to tell a reading of the widened theater from the core.
    EXPECT_GT(In, 5);
    EXPECT_GT(Out, 5);
  }
  std::vector<TArea*> Theaters() const {
    std::vector<TArea*> V;
    for (const auto& T : Cal->AITheaters) V.push_back(T.get());
    return V;
  }
  TGroup* G = nullptr;
};

TEST_F(TheaterGroupsTest, TheTheatersStacksAreThoseInItsCoreLinesThroughEveryChange) {
  const int32_t Line = aitest::LineUnitDef(*Cal);
  ASSERT_GE(Line, 0);
  G = Stack(CoastHarbour, {Line});
  ASSERT_TRUE(G);
  ASSERT_EQ(G->GetKind(), 0);
  ASSERT_GT(Cal->AITheaters.Count(), 2);
  // The widened theaters hold regions beyond their cores: those stacks are not the theater's.
  bool Wider = false;
  for (const auto& T : Cal->AITheaters) Wider = Wider || T->Count() > T->CoreRegions.Count();
  ASSERT_TRUE(Wider);
  ExpectPlain(Theaters(), "as set up");

  std::mt19937 Rng(11);
  const int32_t Count = GetRegionDefs()->Count();
  TArea& T = *Cal->AITheaters.Get(1);
  for (int32_t K = 0; K < 5; ++K) T.CoreRegions.AddInt(static_cast<int32_t>(Rng() % Count));
  ExpectPlain(Theaters(), "core regions added");
  // The same number of lines, other regions: the writer says so.
  for (int32_t K = 0; K < T.CoreRegions.Count(); K += 2) T.CoreRegions.SetInt(K, static_cast<int32_t>(Rng() % Count));
  Cal->TheatersChanged();
  ExpectPlain(Theaters(), "core regions rewritten");
  Cal->AITheaters.Get(0)->CoreRegions.Clear();
  Cal->AITheaters.Delete(2);
  ExpectPlain(Theaters(), "a core emptied and a theater removed");

  // A theater that is not one of the faction's is read from its own lines.
  TArea Other;
  for (int32_t R = 0; R < Count; R += 3) Other.AddInt(R);
  for (int32_t R = 0; R < Count; R += 6) Other.CoreRegions.AddInt(R);
  ExpectPlain({&Other}, "a theater of no faction");

  // A sea stack is no land stack of any theater.
  TGroup* Fleet = Stack(CoastHarbour, {Frigates});
  ASSERT_TRUE(Fleet);
  ASSERT_EQ(Fleet->GetKind(), 2);
  for (const auto& A : Cal->AITheaters) {
    EXPECT_EQ(landmis::IsTheaterGroup(*Cal, *Fleet, *A), A->IsCoreRegion(CoastHarbour)) << A->UID;
    EXPECT_FALSE(landmis::IsTheaterLandGroup(*Cal, *Fleet, *A)) << A->UID;
    EXPECT_FALSE(aihq::IsLandOfTheater(*Cal, *Fleet, *A)) << A->UID;
  }
}

}  // namespace
