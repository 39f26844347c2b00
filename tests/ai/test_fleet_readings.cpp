// What the fleet and landing steps read of a faction's theaters and harbours: the regions of a
// theater's lines come converted from the faction's theater index, as a plain reading of the
// lines gives them, through changes to the theaters; and an evacuation or a simple landing turns
// a harbour away by its local ratio or its lack of a docked fleet alone exactly where it would
// have refused each of its groups.
#include <string>
#include <vector>

#include "ai/UAIDocking.h"
#include "database/UArea.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "regions/URegion.h"
#include "tests/ai/fleets_fixture.h"

namespace {

using aitest::TCoastalTheaterTest;

std::vector<int32_t> Plain(const TIntList& L) {
  std::vector<int32_t> V;
  for (int32_t I = 0; I < L.Count(); ++I) V.push_back(L.GetInt(I));
  return V;
}

class FleetReadingsTest : public TCoastalTheaterTest {
protected:
  // Calmaria's line unit (-1 when missing), with land power in the theater's core and a depot in
  // the harbour, so that an evacuation's chance for a sound group is 0.
  int32_t LandCore() {
    const int32_t Line = aitest::LineUnitDef(*Cal);
    if (Line < 0 || !AddStructure(CoastHarbour, Depot, 1)) return -1;
    Theater->CoreOwnPowLand = 100;
    Theater->LandCoreRatio = 1.0;
    return Line;
  }
  void ExpectPlainLines(const std::string& When) {
    SCOPED_TRACE(When);
    std::vector<int32_t> Got{-99};
    for (const auto& T : Cal->AITheaters)
      for (const bool Core : {false, true}) {
        aidock::TheaterLines(*Cal, *T, Core, Got);
        ASSERT_EQ(Got, Plain(Core ? T->CoreRegions : *T)) << "theater " << T->UID << " core " << Core;
      }
    // A theater that is not one of the faction's is read from its own lines.
    TArea Other;
    for (const int32_t R : {7, 3, 12}) Other.AddInt(R);
    Other.CoreRegions.AddInt(3);
    aidock::TheaterLines(*Cal, Other, false, Got);
    EXPECT_EQ(Got, (std::vector<int32_t>{7, 3, 12}));
    aidock::TheaterLines(*Cal, Other, true, Got);
    EXPECT_EQ(Got, (std::vector<int32_t>{3}));
  }
};

TEST_F(FleetReadingsTest, TheaterLinesAreThePlainLinesThroughEveryChange) {
  ASSERT_GT(Cal->AITheaters.Count(), 1);
  ExpectPlainLines("as set up");
  TArea& T = *Cal->AITheaters.Get(1);
  T.AddInt(CoastHarbour);
  T.CoreRegions.AddInt(RiverHarbour);
  ExpectPlainLines("a region and a core region added");
  // The same number of lines, one of them another region: the writer says so.
  T.CoreRegions.SetInt(0, 11);
  Cal->TheatersChanged();
  ExpectPlainLines("a core region rewritten");
  T.CoreRegions.Clear();
  Cal->AITheaters.Delete(0);
  ExpectPlainLines("the cores emptied and the first theater removed");
}

// A weak group in a harbour with a free fleet: an evacuation weighs it (a chance of 0, so it
// stays) exactly while the harbour is outmatched, whatever the ratio below 1.
TEST_F(FleetReadingsTest, AnEvacuationWeighsTheGroupsOfEveryOutmatchedHarbour) {
  const int32_t Line = LandCore();
  ASSERT_GE(Line, 0);
  Port->AIThreat = 1000000;
  Stack(CoastHarbour, {Transports});
  TGroup* G = Stack(CoastHarbour, {Line}, 100, "Weak");
  const std::string Weighed = "_EVA_ " + G->GetDebugInfo() + "  Loading Chance: 0";
  struct TCase {
    double Ratio;
    bool Weighs;
  };
  int32_t Expected = 0;
  for (const TCase& C : {TCase{0.0, true}, TCase{0.5, true}, TCase{0.95, true}, TCase{0.999, true},
                         TCase{1.0, false}, TCase{1.5, false}}) {
    Port->AILocalRatio = C.Ratio;
    ASSERT_TRUE(Engine->EvacuateForce(*Cal, *Theater));
    Expected += C.Weighs ? 1 : 0;
    EXPECT_EQ(Lines(Weighed), Expected) << "ratio " << C.Ratio << "\n" << AILogText();
  }
}

// A strong group in a safe harbour with a fleet: a simple landing asks about the harbour's naval
// control (which the harbour then keeps for the pass) exactly while the ratio is 1 or above.
TEST_F(FleetReadingsTest, ASimpleLandingWeighsTheGroupsOfEveryHarbourNotOutmatched) {
  const int32_t Line = aitest::LineUnitDef(*Cal);
  ASSERT_GE(Line, 0);
  Theater->CoreOwnPowLand = 100;
  Theater->LandCoreRatio = 1.0;
  Port->AIThreat = 0;
  Stack(CoastHarbour, {Transports});
  struct TCase {
    double Ratio;
    bool Weighs;
  };
  int32_t N = 0;
  for (const TCase& C : {TCase{0.0, false}, TCase{0.5, false}, TCase{0.999, false}, TCase{1.0, true},
                         TCase{1.001, true}, TCase{3.0, true}}) {
    Stack(CoastHarbour, {Line}, 100, "Strong" + std::to_string(N++));
    Port->AILocalRatio = C.Ratio;
    Port->AINavalControl = -1;
    ASSERT_TRUE(Engine->CheckSimpleLanding(*Cal, *Theater));
    EXPECT_EQ(Port->AINavalControl != -1, C.Weighs) << "ratio " << C.Ratio;
  }
}

// A group beside a fleet that may or may not lie docked in its harbour: an evacuation weighs it
// (a chance of 0, so it stays) and a simple landing asks about the harbour's naval control
// exactly where a fleet lies docked there, not where it lies in another harbour or nowhere.
TEST_F(FleetReadingsTest, EvacuationsAndSimpleLandingsWeighOnlyGroupsBesideADockedFleet) {
  const int32_t Line = LandCore();
  ASSERT_GE(Line, 0);
  struct TCase {
    const char* Name;
    int32_t FleetAt;  // -1: no fleet
    bool Docked;
  };
  int32_t N = 0;
  for (const TCase& C : {TCase{"no fleet", -1, false}, TCase{"a fleet in the harbour", CoastHarbour, true},
                         TCase{"a fleet in another harbour", RiverHarbour, false},
                         TCase{"a fleet in the harbour again", CoastHarbour, true}}) {
    SCOPED_TRACE(C.Name);
    TGroup* Fleet = C.FleetAt >= 0 ? Stack(C.FleetAt, {Transports}, 100, "Fleet" + std::to_string(N)) : nullptr;
    const int32_t FleetUID = Fleet ? Fleet->UID : -1;
    TGroup* Weak = Stack(CoastHarbour, {Line}, 100, "Weak" + std::to_string(N));
    ASSERT_EQ(Port->HasDockedFleet(), C.Docked);
    const std::string Weighed = "_EVA_ " + Weak->GetDebugInfo() + "  Loading Chance: 0";
    Port->AILocalRatio = 0.5;
    Port->AIThreat = 1000000;
    ASSERT_TRUE(Engine->EvacuateForce(*Cal, *Theater));
    EXPECT_EQ(Lines(Weighed), C.Docked ? 1 : 0) << AILogText();
    const int32_t WeakUID = Weak->UID;
    TGroup* Strong = Stack(CoastHarbour, {Line}, 100, "Strong" + std::to_string(N));
    const int32_t StrongUID = Strong->UID;
    Port->AILocalRatio = 1.0;
    Port->AIThreat = 0;
    Port->AINavalControl = -1;
    ASSERT_TRUE(Engine->CheckSimpleLanding(*Cal, *Theater));
    EXPECT_EQ(Port->AINavalControl != -1, C.Docked);
    // Whatever boarded or stayed leaves before the next case.
    for (const int32_t UID : {WeakUID, StrongUID, FleetUID})
      if (TGroup* G = UID >= 0 ? Cal->GetGroupByUID(UID, true) : nullptr) ASSERT_TRUE(Cal->KillGroup(G, false));
    ++N;
  }
}

}  // namespace
