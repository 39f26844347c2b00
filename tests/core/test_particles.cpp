// The particle engine: particles move by their trajectory and go when they leave the map;
// the cap counts those in view; one is dropped preferring those outside the view; the drift
// turns within its limits. Nothing here touches the game's random generator.
#include <gtest/gtest.h>

#include "core/UGlobProcCalendar.h"
#include "core/UParticleEngine.h"
#include "core/USettings.h"
#include "core/USharedRecords.h"

namespace {

TRenderInfos View() {
  TRenderInfos F(400, 300);  // the map from (0, 0) to (400, 300)
  F.ScrollX = F.ScrollY = 0;
  return F;
}

TEST(ParticleEngine, CapCountsTheParticlesInView) {
  TParticleEngine E(5);
  for (int32_t X : {10, 20, 30, 1000, 2000}) E.AddParticle(0, 15, -1, X, 10, 0, 0);
  EXPECT_EQ(E.CountInView(), 5);  // not updated yet: a new particle counts as in view
  EXPECT_FALSE(E.CanAdd());
  E.UpdateAll(View());
  EXPECT_EQ(E.CountInView(), 3);
  EXPECT_TRUE(E.CanAdd());
  EXPECT_TRUE(TParticleEngine(-1).CanAdd());
  // The first outside the view goes, then the first of the list.
  E.DropOne(true);
  EXPECT_EQ(E.Count(), 4);
  EXPECT_EQ(E.GetParticle(3)->X, 2000);
  E.DropOne(false);
  EXPECT_EQ(E.GetParticle(0)->X, 20);
  E.Clear();
  E.DropOne(true);
  EXPECT_EQ(E.Count(), 0);
  EXPECT_EQ(E.GetParticle(0), nullptr);
}

TEST(ParticleEngine, ParticlesDriftAndLeaveTheMap) {
  const uint32_t GameSeed = RandSeed;
  TParticleEngine E(-1);
  TParticle* Still = E.AddParticle(0, 15, -1, 50, 50, 0, 0);
  TParticle* Drift = E.AddParticle(0, 15, -2, 100, 100, 0, 0);
  EXPECT_EQ(Still->UID, -1);
  EXPECT_GT(Drift->UID, 0);  // a new interface UID
  Drift->Speed = 2.0f;
  Drift->Trajectory = &SharedDrift();
  TParticle* Edge = E.AddParticle(0, 15, -1, sysGameSimWidth - 1, 10, 0, 0);
  Edge->Speed = 5.0f;
  Edge->Trajectory = &SharedDrift();
  for (int32_t Frame = 0; Frame < 50; ++Frame) {
    E.UpdateAll(View());
    ASSERT_GE(Drift->Heading, SharedDrift().MinHeading);
    ASSERT_LE(Drift->Heading, SharedDrift().MaxHeading);
  }
  // Heading within 20 degrees of the right, 2 units a frame: about 100 units to the right.
  ASSERT_EQ(E.Count(), 2);
  EXPECT_EQ(Still->X, 50);
  EXPECT_EQ(Still->Lifetime, 50);
  EXPECT_GT(Drift->X, 180);
  EXPECT_LT(Drift->X, 201);
  EXPECT_EQ(RandSeed, GameSeed);
  // A drift that may not turn keeps its heading.
  TDriftEquation Straight;
  Straight.MinHeading = Straight.MaxHeading = 90;
  TParticle P;
  P.Heading = 90;
  P.Speed = 1;
  for (int32_t I = 0; I < 20; ++I) Straight.Move(P);
  EXPECT_EQ(P.Heading, 90);
  EXPECT_NEAR(P.Y, -20, 1e-3);
  // A particle added at -1, -1 lands anywhere on the map.
  for (int32_t I = 0; I < 50; ++I) {
    TParticle* R = E.AddParticle(0, 15, -1, -1, -1, 300, 200);
    ASSERT_TRUE(R->X >= 0 && R->X < 300 && R->Y >= 0 && R->Y < 200);
  }
  EXPECT_TRUE(IsInsideMap(0, 0));
  EXPECT_TRUE(IsInsideMap(sysGameSimWidth, sysGameSimHeight));
  EXPECT_FALSE(IsInsideMap(-1, 5));
  EXPECT_FALSE(IsInsideMap(5, sysGameSimHeight + 1));
}

}  // namespace
