// A battle of two factions in one region, fought by a small driver that calls the battle
// services in the battle engine's order: with a fixed seed its decisions in the battle log
// are the same at every run.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "battle_fixture.h"
#include "forces/UUnit.h"

namespace battletest {
namespace {

constexpr int32_t Region = 2;

class GoldenBattleTest : public TBattleTest {
protected:
  // One day of battle in the region, in the battle engine's order of calls. The fire of the
  // round is a fixed two hits on every targeted stack, counted for the firing faction.
  void FightDay(int32_t Day, int32_t Rounds) {
    Cmns().ClearDefendersTargets();
    std::vector<TFaction*> Sides = {North, South};
    for (TFaction* F : Sides) {
      F->BattleSummary.Reset();
      F->CommitState = 0;
      F->CommitRounds = 0;
      F->CommitCohesionMod = 0;
      F->CommitValue = 100;
      F->MoraleTransfer = 0;
      F->SideRouted = false;
    }
    for (TFaction* F : Sides) F->StoreInitialCombatInfos(Region);
    for (int32_t Round = 0; Round < Rounds; ++Round) {
      if (Round > 0 || Day > 0) Cmns().CheckAbortPositions(Region);
      Cmns().GiveGroupsTargets(Region, 0, Day, Round, Round == 0);
      std::vector<TFaction*> InBattle;
      Cmns().GetFactionsInBattle(Region, InBattle);
      for (TFaction* F : InBattle) {
        const uint8_t Stance = F->CheckCombatStance(Region, Round);
        if (Stance != 0 && Stance != 1 && Stance != 5) continue;
        const std::vector<TGroup*> Side = F->Regions.Fetch(Region, false)->RegionGroups;
        for (TGroup* G : Side) G->CheckRetreat(Stance, Round, Round, 0);
        for (TGroup* G : Side)
          if (G->GetRetreatState() == 3) G->MakeRetreat();
      }
      Cmns().GiveGroupsTargets(Region, 0, Day, Round, false);
      Cmns().CheckOperationnalReserve(Day, Round, Region);
      if (Round == 0) Cmns().ResetGroupsBattleVals(Region, 0);
      Cmns().GetBestInitiativeGroup(Region);
      const std::vector<TGroup*> All = Cmns().Get(Region)->Groups;
      for (TGroup* G : All) {
        TGroup* T = G->GetTargetGroup();
        if (!T) continue;
        TDamageParams P;
        InitDamageParams(P);
        P.Damage = 2 * Cmns().ROE_GetCombatCoeffOwn(G, Round) / 100;
        T->MakeDamage(P);
        G->GetFaction()->BattleSummary.HitsInflicted1 += P.HitsDone;
      }
    }
    Cmns().ResetSurprise(Region);
    Cmns().RestoreReserves(Region);
  }

  // The decisions of one whole battle from a fresh world and the same seed.
  std::vector<std::string> Battle() {
    RandSeed = 777;
    ResetGameUIDs();
    ClearBattleLog();
    TGroup* A = Place(North, {0, 0, 0}, Region, 0);
    A->SetName("First Corps");
    TGroup* B = Place(South, {0}, Region, 1);
    B->SetName("Southern Brigade");
    World->Host.Resolving = true;
    FightDay(0, 4);
    World->Host.Resolving = false;
    std::vector<std::string> Kept;
    for (const std::string& L : BattleLines())
      for (const char* Marker : {"Commit Chance", "initiating fight against faction",
                                 "Checking combat stance for", "Dice rolled:"})
        if (L.find(Marker) != std::string::npos) {
          Kept.push_back(L);
          break;
        }
    // Put the world back for the next run.
    for (TFaction* F : {static_cast<TFaction*>(North), static_cast<TFaction*>(South)}) {
      while (F->Groups.Count() > 0) {
        TGroup* G = F->Groups.Get(0);
        if (!F->KillGroup(G, false)) {
          ADD_FAILURE() << "a stack of the run was not freed";
          break;
        }
      }
    }
    return Kept;
  }
};

TEST_F(GoldenBattleTest, SameSeedSameDecisions) {
  DelayedCommit = 1;
  const std::vector<std::string> First = Battle();
  const std::vector<std::string> Second = Battle();
  EXPECT_EQ(First, Second);
  for (const char* Marker : {"Commit Chance", "initiating fight against faction",
                             "Checking combat stance for", "Dice rolled:"})
    EXPECT_TRUE(std::any_of(First.begin(), First.end(),
                            [&](const std::string& L) { return L.find(Marker) != std::string::npos; }))
        << Marker;
  // And the same as the decisions kept on file.
  std::string Text;
  for (const std::string& L : First) Text += L + "\n";
  const std::string Golden = qortest::ReadBytes(std::string(QOR_FIXTURES) + "/golden_battle.txt");
  // QOR_REGENERATE_GOLDEN=1 writes the kept decisions anew (after a deliberate rule change).
  if (std::getenv("QOR_REGENERATE_GOLDEN"))
    qortest::WriteBytes(std::string(QOR_FIXTURES) + "/golden_battle.txt", Text);
  else
    EXPECT_EQ(Text, Golden);
}

}  // namespace
}  // namespace battletest
