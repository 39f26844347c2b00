// The kind a stack writes ("#Kind#") is the kind of the units it writes, also when a refresh
// changes a unit's definition after it computed the kind.
#include <string>

#include "tests/forces/forces_fixture.h"

namespace {

using forcestest::TForcesTest;

class StackKindTest : public TForcesTest {};

// Definitions of the shared fixture: 2 a squadron of frigates (naval), 3 a lone leader.
TEST_F(StackKindTest, LoneLeaderSavedUnderAShipDefinitionWritesALandStack) {
  TGroup* G = NewStack(Faction, "Escort");
  TUnit* U = NewUnit(G, 3, "Smith");
  ASSERT_TRUE(U);
  // A record that names the ship definition for a unit holding only the leader: the
  // stack reads as a fleet until the refresh gives the unit its own definition back.
  U->UnitType = 2;
  G->KindCache = -1;
  const std::string Saved = Write(*G);
  ASSERT_NE(Saved.find("#Kind#2#Kind#"), std::string::npos);

  std::unique_ptr<TGroup> R = Read(Saved);
  ASSERT_TRUE(R && R->Count() == 1);
  R->Update(updMove);  // as the faction's reader refreshes every stack it read
  EXPECT_EQ(R->Get(0)->UnitType, 3);
  EXPECT_EQ(R->GetKind(), 0);
  const std::string First = Write(*R);
  EXPECT_NE(First.find("#Kind#0#Kind#"), std::string::npos);

  // What was written reads back to the same record.
  std::unique_ptr<TGroup> Again = Read(First);
  ASSERT_TRUE(Again);
  Again->Update(updMove);
  EXPECT_EQ(Write(*Again), First);
}

}  // namespace
