// The sample's frontier orders, hosted: the end of the first turn fixes and drills an
// Ardenian army, raises Calmaria's fort, retires Borvia's muskets, offers Drevnia a levy and
// arms Borvia's attack rule on Ostmere; the next turn's siege of Ostmere re-arms the relief
// column, which the end of that turn runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "control/UEventStates.h"
#include "control/UGameSim.h"
#include "core/UGlobVar.h"
#include "database/UFactionDef.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "forces/UUnit.h"
#include "host/UHost.h"
#include "host/UHostedGameSim.h"
#include "regions/URegionCommon.h"
#include "regions/UStructures.h"
#include "tests/scripting/sample_hosting_fixture.h"

namespace {

namespace fs = std::filesystem;

class FrontierOrders : public scripttest::TSampleHostingTest {
protected:
  TFaction* Faction(const std::string& Tag) {
    for (const auto& F : *GameSim->Factions)
      if (F->GetFactionDef() && F->GetFactionDef()->FactionTag == Tag) return F.get();
    return nullptr;
  }
  static TUnit* UnitNamed(TFaction& F, const std::string& Name) {
    for (const auto& Grp : F.Groups)
      for (const auto& U : *Grp)
        if (U->GetName() == Name) return U.get();
    return nullptr;
  }
  int32_t InReport(const std::string& Text) { return CountIn(EngineOf(*GameSim), Text); }
};

TEST_F(FrontierOrders, TheOrdersOfTheFirstTurnAndTheReliefColumnOfTheNext) {
  Load();
  TStructure* Fort = GameSim->RegionCmns->Get(30)->Structures->GetFort();
  ASSERT_NE(Fort, nullptr);
  const int32_t FortLevel = Fort->Level;
  ASSERT_TRUE(HostTurn()) << AllLog();
  for (const char* Line : {"has now this fixation value:  1", "ChgGroupCohesion:", "ChangeStrucLevel command, structure:",
                           "AreaUID: 2 EventName: Relief column", "New Actor settings for Actor entry 5001"})
    EXPECT_EQ(InReport(Line), 1) << Line;

  // The new host file, read back.
  Load();
  TFaction* Ard = Faction("ARD");
  TFaction* Bor = Faction("BOR");
  TFaction* Drv = Faction("DRV");
  ASSERT_TRUE(Ard && Bor && Drv);
  int32_t FixedStacks = 0;
  for (const auto& Grp : Ard->Groups) {
    bool AllFixed = Grp->Count() > 0;
    for (const auto& U : *Grp) AllFixed = AllFixed && U->FixType == 1;
    FixedStacks += AllFixed ? 1 : 0;
  }
  EXPECT_EQ(FixedStacks, 1);
  EXPECT_EQ(GameSim->RegionCmns->Get(30)->Structures->GetFort()->Level, FortLevel + 1);
  EXPECT_TRUE(Bor->IsObsoleteModelGen("Musket"));
  TActorPoolRec Levy;
  Drv->GetActorPool(5001, "NULL", Levy);
  EXPECT_EQ(Levy.MaxUse, 1);
  EXPECT_EQ(Levy.Title, "Levy of the clans");
  ASSERT_GE(Bor->AttackRules.Count(), 2);
  EXPECT_EQ(Bor->AttackRules[Bor->AttackRules.Count() - 2], "2");
  EXPECT_EQ(Bor->AttackRules[Bor->AttackRules.Count() - 1], "Relief column");
  TEventState* Relief = GameSim->EventStates->FindByName("Relief column");
  ASSERT_NE(Relief, nullptr);
  EXPECT_EQ(Relief->MaxOccurs, 0);
  TUnit* Pioneers = UnitNamed(*Bor, "Imperial Pioneers");
  ASSERT_NE(Pioneers, nullptr);
  EXPECT_EQ(Pioneers->GetGroup()->StartSubSpace, 43);

  // The first turn's reorganisation leaves a Borvian headquarters stack outside Ostmere's
  // walls, which lifts the siege; it goes back inside so that the next turn besieges the town.
  for (const auto& Grp : Bor->Groups)
    if (Grp->StartSubSpace == 25) Grp->SetInCS(1);
  {
    std::vector<TGroup*> Besiegers, Besieged;
    ASSERT_TRUE(GameSim->RegionCmns->GetSiegeGroups(25, Besiegers, Besieged));
  }
  qortest::WriteBytes(GameDir / "MXB_Sample.hst", gamefiletest::Text(*GameSim));
  // The next turn: Ostmere is besieged again, the rule re-arms the relief column and it runs.
  ASSERT_TRUE(HostTurn()) << AllLog();
  EXPECT_EQ(InReport("MoveUnit: Imperial Pioneers is now in region"), 1);
  Load();
  Relief = GameSim->EventStates->FindByName("Relief column");
  ASSERT_NE(Relief, nullptr);
  EXPECT_EQ(Relief->Occurences, 1);
  EXPECT_EQ(Relief->MaxOccurs, 1);
  Pioneers = UnitNamed(*Faction("BOR"), "Imperial Pioneers");
  ASSERT_NE(Pioneers, nullptr);
  EXPECT_EQ(Pioneers->GetGroup()->StartSubSpace, 24);
  EXPECT_EQ(Pioneers->GetGroup()->GetName(), "Imperial Pioneers");
}

}  // namespace
