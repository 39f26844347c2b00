// A turn file shows another faction's stacks only where the faction it is written for sees
// them by the visibility rules: its detection in and next to the region against the stack's
// hide value.
#include "world_fixture.h"

#include "core/USettings.h"
#include "core/ZuProcUtils.h"
#include "database/UArea.h"
#include "database/URegionDefs.h"

namespace {

using factiontest::TWorldTest;

// The fixture's ring of ten regions, all in one theater.
class TurnFileFogTest : public TWorldTest {
protected:
  void SetUp() override {
    TWorldTest::SetUp();
    World.reset();
    auto Map = std::make_unique<TRegionDefs>();
    for (int32_t I = 0; I < 10; ++I) {
      auto R = std::make_unique<TRegionDef>();
      R->UID = I;
      R->Name = "Region " + std::to_string(I);
      R->GrandArea = 0;
      R->Links.AddLink((I + 1) % 10);
      R->Links.AddLink((I + 9) % 10);
      Map->Add(std::move(R));
    }
    ModuleData().SetRegionDefs(std::move(Map));
    ModuleData().SetAreas(std::make_unique<TAreas>());
    auto Theater = std::make_unique<TArea>();
    Theater->UID = 0;
    Theater->Hierarchy = 1;
    for (int32_t I = 0; I < 10; ++I) Theater->AddInt(I);
    Areas->Add(std::move(Theater));
    ModuleData().SetTheaters(std::make_unique<TTheaters>());
    Theaters->Fill(*Areas);
    World = NewWorld();
  }
  void TearDown() override {
    World.reset();
    ModuleData().SetTheaters(nullptr);
    ModuleData().SetAreas(nullptr);
    TWorldTest::TearDown();
  }
  // The turn file of the faction: every faction's record written for it.
  std::string TurnFileOf(const TFaction* Reader) {
    World->Host.Resolving = true;
    World->Host.WritingFactionUID = Reader->UID;
    const std::string Text = WriteWorld(*World);
    World->Host = THostState();
    return Text;
  }
  static bool Has(const std::string& Text, const std::string& Name) {
    return Text.find(Name) != std::string::npos;
  }
};

TEST_F(TurnFileFogTest, OnlyTheDetectedForeignStackIsInTheViewersTurnFile) {
  TFaction* A = AddFaction(0);
  TFaction* B = AddFaction(1);
  A->AlterRelationship("BBB", -40, false);
  // A's hussars look out with land detection 5; every unit hides at 2 or more.
  Models->Get(4)->DetectLand = 5;
  Models->Get(4)->HideValue = 3;
  Models->Get(0)->HideValue = 2;
  Models->Get(1)->HideValue = 2;
  AddStack(A, 0, "Scouting Division", {factiontest::udDivision});
  TGroup* Seen = AddStack(B, 1, "Column Next Door", {factiontest::udBrigade});
  TGroup* Hidden = AddStack(B, 5, "Column Far Away", {factiontest::udBrigade});
  ASSERT_TRUE(World->RegionCmns->BaseUpdates());
  // Detection next door is one less than in the region itself.
  EXPECT_EQ(World->RegionCmns->GetDetectValueWithAdj(1, A, 0), 4);
  EXPECT_EQ(World->RegionCmns->GetDetectValueWithAdj(5, A, 0), 0);
  EXPECT_TRUE(Seen->IsSeenBy(A, Seen->GetWeather()));
  EXPECT_FALSE(Hidden->IsSeenBy(A, Hidden->GetWeather()));

  const std::string ForA = TurnFileOf(A);
  EXPECT_TRUE(Has(ForA, "Scouting Division"));
  EXPECT_TRUE(Has(ForA, "Column Next Door"));
  EXPECT_FALSE(Has(ForA, "Column Far Away"));
  // B's column next door detects 1 in A's region, short of the division's hide value 2; B
  // sees all of its own stacks.
  EXPECT_EQ(World->RegionCmns->GetDetectValueWithAdj(0, B, 0), 1);
  EXPECT_EQ(A->Groups.Get(0)->GetHideValue(0), 2);
  const std::string ForB = TurnFileOf(B);
  EXPECT_FALSE(Has(ForB, "Scouting Division"));
  EXPECT_TRUE(Has(ForB, "Column Next Door"));
  EXPECT_TRUE(Has(ForB, "Column Far Away"));
  // The hidden column shows once A's scouts stand next to it.
  TGroup* Scouts = A->Groups.Get(0);
  A->Regions.Fetch(0, false)->DetachGroup(Scouts, true);
  Scouts->Editing = 1;
  Scouts->SetStartSubSpace(4);
  Scouts->Editing = 0;
  A->Regions.Fetch(4, true)->AttachGroup(Scouts, true);
  ASSERT_TRUE(World->RegionCmns->BaseUpdates());
  const std::string Again = TurnFileOf(A);
  EXPECT_TRUE(Has(Again, "Column Far Away"));
  EXPECT_FALSE(Has(Again, "Column Next Door"));
  EXPECT_EQ(Errors() + Criticals(), 0) << AllLog();
}

}  // namespace
