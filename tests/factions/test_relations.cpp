// Relations between factions: the pair values of the world's matrix, the side rule, the
// tests built on them, the cached lists and the strongest enemy.
#include <algorithm>
#include <iterator>
#include <random>
#include <vector>

#include "core/USettings.h"
#include "faction_fixture.h"

namespace {

using factiontest::TFactionTest;

class RelationsTest : public TFactionTest {
protected:
  void SetUp() override {
    TFactionTest::SetUp();
    A = AddFaction(0);
    B = AddFaction(1);
    C = AddFaction(2);
  }
  TFaction *A = nullptr, *B = nullptr, *C = nullptr;
};

TEST_F(RelationsTest, AlteringAPair) {
  // Never set: 0 and neutral.
  EXPECT_EQ(A->GetRelationshipWith(B, true), 0);
  EXPECT_TRUE(A->IsNeutral(B));
  EXPECT_FALSE(A->IsEnemy(B));
  EXPECT_FALSE(A->IsAlly(B));
  struct TStep {
    int32_t Value;
    bool Relative;
    int32_t Expected;
  } Steps[] = {{30, true, 30}, {80, false, 80}, {30, true, 100}, {-999, false, 0},
               {-150, false, -100}, {-30, true, -100}, {-999, true, 0}, {2147483647, true, 100}};
  for (const TStep& S : Steps) {
    A->AlterRelationship("BBB", S.Value, S.Relative);
    EXPECT_EQ(A->GetRelationship(B->UID, true), S.Expected) << S.Value;
    EXPECT_EQ(B->GetRelationship(A->UID, true), S.Expected) << S.Value;  // one value per pair
  }
  A->AlterRelationship("BBB", -999, false);  // -999 resets the pair to unset
  EXPECT_EQ(World->Relations.GetValueByKeys(A->UID, B->UID, 0), RelationUnset);
  A->AlterRelationship("BBB", -20, false);
  EXPECT_TRUE(A->IsEnemy(B));
  EXPECT_TRUE(A->IsEnemyUID(B->UID));
  EXPECT_TRUE(A->IsRelationEnemy(B));
  EXPECT_FALSE(A->IsNotEnemy(B));
  EXPECT_TRUE(A->IsAtWar());
  EXPECT_FALSE(C->IsAtWar());
  EXPECT_TRUE(C->IsAtPeace());
  // An unknown tag: reported, nothing changes.
  A->AlterRelationship("ZZZ", 50, true);
  EXPECT_EQ(CountLines({"[Critical ]", "TFactions.GetFactionByFactionTag", "The faction withthe Tag ", "ZZZ",
                        "was not found"}),
            1);
  EXPECT_EQ(A->GetRelationshipByTag("ZZZ", true), RelationUnset);
  // A stored value out of bounds is reported when checked and returned as it is.
  World->Relations.SetValueByKeys(300, A->UID, B->UID);
  EXPECT_EQ(A->GetRelationship(B->UID, false), 300);
  EXPECT_EQ(Criticals(), 2);
  EXPECT_EQ(A->GetRelationship(B->UID, true), 300);
  EXPECT_EQ(CountLines({"[Critical ]", "TFaction.GetRelationship", "Wrong relationship value:", "300"}), 1);
}

// IsAtPeace and IsAtWar against the plain reading (no other faction's relationship below 0) on
// random matrices: pairs unset, at 0, below and above, keys of no faction, factions without a
// key (the faction asking among them), and the simple loyalty rule, where a pair neither ally
// nor enemy counts.
TEST_F(RelationsTest, AtPeaceAsNoRelationshipBelowZero) {
  std::mt19937 Rng(23);
  const bool OldSimple = rulSimpleLoyalty;
  TFaction* D = AddFaction(0);
  const std::vector<TFaction*> All{A, B, C, D};
  const int32_t Values[] = {RelationUnset, 0, -1, 1, -100, 100, -50, 24};
  int Wars = 0;
  for (int Round = 0; Round < 300; ++Round) {
    rulSimpleLoyalty = Round % 10 == 0;
    World->Relations.Clear();
    std::vector<int32_t> Keys;
    for (TFaction* F : All)
      if (Rng() % 5 != 0) Keys.push_back(F->UID);
    if (Rng() % 3 == 0) Keys.push_back(999);
    std::shuffle(Keys.begin(), Keys.end(), Rng);
    for (int32_t K : Keys) World->Relations.AddColumn(K, RelationUnset);
    for (size_t I = 0; I < Keys.size(); ++I)
      for (size_t J = I; J < Keys.size(); ++J)
        World->Relations.SetValueByKeys(Values[Rng() % std::size(Values)], Keys[I], Keys[J]);
    for (TFaction* F : All) {
      const bool Plain = std::none_of(All.begin(), All.end(), [F](const TFaction* G) {
        return G != F && F->GetRelationshipWith(G, false) < 0;
      });
      EXPECT_EQ(F->IsAtPeace(), Plain) << "round " << Round << " faction " << F->UID;
      EXPECT_EQ(F->IsAtWar(), !Plain) << "round " << Round << " faction " << F->UID;
      Wars += F->IsAtWar() ? 1 : 0;
    }
  }
  rulSimpleLoyalty = OldSimple;
  EXPECT_GT(Wars, 100);
  EXPECT_LT(Wars, 1100);
}

TEST_F(RelationsTest, OwnFactionAndTheSideRule) {
  for (bool Simple : {false, true}) {
    rulSimpleLoyalty = Simple;
    EXPECT_TRUE(A->IsAllyUID(A->UID)) << Simple;
    EXPECT_FALSE(A->IsEnemyUID(A->UID)) << Simple;
    EXPECT_FALSE(A->IsNeutralUID(A->UID)) << Simple;
    EXPECT_TRUE(A->IsSelfOrAllyUID(A->UID)) << Simple;
    EXPECT_TRUE(A->IsFriendly(A)) << Simple;
    EXPECT_FALSE(A->IsAlly(nullptr)) << Simple;
  }
  // Sides decide; every other faction is an enemy or an ally, none is neutral.
  rulSimpleLoyalty = true;
  A->AlterRelationship("BBB", 90, false);  // the matrix is not asked
  A->IntLine[ilSide] = 1;
  B->IntLine[ilSide] = 2;
  C->IntLine[ilSide] = 1;
  EXPECT_TRUE(A->IsEnemy(B));
  EXPECT_FALSE(A->IsAlly(B));
  EXPECT_TRUE(A->IsAlly(C));
  EXPECT_FALSE(A->IsEnemy(C));
  for (TFaction* F : {B, C}) EXPECT_FALSE(A->IsNeutral(F));
  EXPECT_EQ(A->GetRelationshipWith(B, true), MinRelationship);
  EXPECT_EQ(A->GetRelationshipWith(C, true), MaxRelationship);
  EXPECT_EQ(A->GetRelationship(A->UID, true), MaxRelationship);
  EXPECT_EQ(Criticals(), 0) << AllLog();
}

TEST_F(RelationsTest, KindAndFriendlinessTests) {
  A->AlterRelationship("BBB", 25, false);
  EXPECT_TRUE(A->IsFriendly(B));
  A->AlterRelationship("BBB", 24, false);
  EXPECT_FALSE(A->IsFriendly(B));
  EXPECT_TRUE(A->IsAlly(B));
  EXPECT_TRUE(A->IsAllyOrKind23(C));  // kind 3, though neutral
  EXPECT_FALSE(A->IsAlly(C));
  EXPECT_TRUE(A->IsAllyUIDForUnits(B->UID));
  EXPECT_FALSE(A->IsAtWar2());
  EXPECT_FALSE(A->IsAtWarOnly());
  EXPECT_FALSE(A->IsHostileWithoutWar());
}

TEST_F(RelationsTest, CachedListsOfRelatedFactions) {
  TFaction* D = AddFaction(0);
  A->AlterRelationship("BBB", 60, false);
  A->AlterRelationship("AAA", 0, false);
  D->IntLine[ilDefIndex] = 0;
  A->UpdateRelationLists();
  EXPECT_EQ(A->FriendlyTowardsMe, std::vector<TFaction*>{B});
  EXPECT_EQ(A->MyFriends, std::vector<TFaction*>{B});
  EXPECT_EQ(A->AlliedWithMe, std::vector<TFaction*>{B});
  EXPECT_EQ(A->AlliedWithMe2, A->AlliedWithMe);
  EXPECT_TRUE(A->InAlliedWithMe(B));
  EXPECT_TRUE(A->InFriendlyTowardsMe(A));
  EXPECT_FALSE(A->InAlliedWithMe2(C));
  // A faction of definition kind 3 keeps its lists as they were.
  C->MyFriends.push_back(A);
  C->UpdateRelationLists();
  EXPECT_EQ(C->MyFriends.size(), 1u);
}

TEST_F(RelationsTest, TheStrongestEnemy) {
  TFaction* D = AddFaction(0);
  EXPECT_EQ(A->FindStrongestEnemy(-1), nullptr);  // no enemy
  A->AlterRelationship("BBB", -10, false);
  A->AlterRelationship("CCC", -10, false);
  B->DomainPower = {5, 5, 0};
  C->DomainPower = {10, 0, 0};
  D->DomainPower = {100, 100, 100};  // not an enemy
  EXPECT_EQ(A->FindStrongestEnemy(-1), B);  // equal power: the first in list order
  EXPECT_EQ(A->FindStrongestEnemy(0), C);
  EXPECT_EQ(A->FindStrongestEnemy(1), B);
  EXPECT_EQ(A->FindStrongestEnemy(2), B);  // 0 against 0: the first
  EXPECT_EQ(A->FindStrongestEnemy(7), B);  // reported for each hostile faction
  EXPECT_EQ(CountLines({"[Error    ]", "TFaction.FindStrongestEnemy", "Erroneous entry parameter.", "7"}), 2);
}

}  // namespace
