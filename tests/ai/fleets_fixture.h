// Fleets, harbours and theater settings made for the computer player's fleet and landing
// tests on the sample game: Calmaria's ships, a harbour wherever a test wants one, and the
// theater a region belongs to for the faction's pass; and the coastal theater of Calmaria's home
// harbour that the fleet operations, docking and box tests start from.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ai/UAIEngine.h"
#include "database/UArea.h"
#include "database/URegionDefs.h"
#include "database/UUnitDef.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "forces/UUnit.h"
#include "regions/URegion.h"
#include "regions/UStructures.h"
#include "tests/ai/ai_fixture.h"
#include "tests/ai/ai_stacks.h"

namespace aitest {

class TFleetsTest : public TAITest {
protected:
  // Structure definitions of the sample module.
  static constexpr int32_t Harbour = 0, City = 2, Depot = 3;
  // Calmaria's home harbour (coastal water only beside it) and a region beside a shallows
  // that counts as river water; Calmaria's ships by move type.
  static constexpr int32_t CoastHarbour = 30, RiverHarbour = 21;

  void SetUp() override {
    TAITest::SetUp();
    Cal = Faction("CAL");
    ASSERT_TRUE(Cal);
    Frigates = DefOf("Republican Frigates");      // AllWater
    Merchants = DefOf("Republican Merchant Fleet");  // CoastalWater
    ASSERT_TRUE(Frigates >= 0 && Merchants >= 0);
    Transports = AddTransportDef();

    Engine = std::make_unique<TAIEngine>(*Host);
    // The faction's theaters as its pass sets them up.
    ASSERT_TRUE(Cal->AIInitTheaters());
    ASSERT_GT(Cal->AITheaters.Count(), 0);
    ASSERT_TRUE(AddStructure(RiverHarbour, Harbour, 1));
  }
  void TearDown() override {
    Engine.reset();
    TAITest::TearDown();
  }
  static int32_t DefOf(const std::string& Name) {
    for (int32_t I = 0; I < ListUnitDefs->Count(); ++I)
      if (ListUnitDefs->Get(I)->Name == Name) return I;
    return -1;
  }
  // An ocean-going troop ship that carries 10,000: the sample module's ships carry nothing.
  static int32_t AddTransportDef() { return AddTroopShipDef("Troop Ship", 7); }
  bool AddStructure(int32_t Region, int32_t Def, int32_t Level) {
    TRegion* V = Cal->Regions.Fetch(Region, true);
    if (!V || !V->RegionStructures) return false;
    TStructureStruc R;
    UStructures::MakeStructureStruc(Def, Cal->UID, R);
    R.Level = Level;
    auto S = std::make_unique<TStructure>(V->RegionStructures.get(), R, false);
    return V->RegionStructures->AddStruc(S, true);
  }
  // A stack of Calmaria in the region with one unit per definition, at that hits percentage.
  TGroup* Stack(int32_t Region, const std::vector<int32_t>& Defs, int32_t HitsPerc = 100, const std::string& Name = "T") {
    std::vector<TUnitSpec> Units;
    for (const int32_t D : Defs) Units.push_back({D, HitsPerc, 100});
    return MakeUnitStack(*Cal, Region, Units, {-1, Name, Name, false, updMove});
  }
  // The faction's first land theater, holding Region in its core.
  TArea* TheaterHolding(int32_t Region) {
    for (int32_t I = 0; I < Cal->AITheaters.Count(); ++I) {
      TArea* T = Cal->AITheaters.Get(I);
      if (!T->IsLand()) continue;
      if (!T->IsCoreRegion(Region)) T->CoreRegions.AddInt(Region);
      return T;
    }
    return nullptr;
  }
  int32_t Lines(const std::string& Needle) const { return Count(AILogText(), Needle); }
  std::vector<TGroup*> FleetsIn(int32_t Region) const {
    std::vector<TGroup*> R;
    for (TGroup* G : Cal->Regions.Fetch(Region, true)->RegionGroups)
      if (G->GetKind() == 2) R.push_back(G);
    return R;
  }

  TFaction* Cal = nullptr;
  int32_t Frigates = -1, Merchants = -1, Transports = -1;
  std::unique_ptr<TAIEngine> Engine;
};

// Calmaria's home harbour on the coast with a harbour of its own, and the theater of its grand
// area holding it in the core, with naval power there and no staging port.
class TCoastalTheaterTest : public TFleetsTest {
protected:
  void SetUp() override {
    TFleetsTest::SetUp();
    if (HasFatalFailure()) return;
    Port = Cal->Regions.Fetch(CoastHarbour, true);
    ASSERT_TRUE(Port);
    if (!Port->GetHarbor()) {
      ASSERT_TRUE(AddStructure(CoastHarbour, Harbour, 2));
    }
    ASSERT_TRUE(Port->GetHarbor());
    // The theater the fleets of the harbour belong to: that of its region's grand area.
    const int32_t Grand = GetRegionDefs()->Get(CoastHarbour)->GrandArea;
    for (int32_t I = 0; I < Cal->AITheaters.Count() && !Theater; ++I)
      if (Cal->AITheaters.Get(I)->UID == Grand) Theater = Cal->AITheaters.Get(I);
    ASSERT_TRUE(Theater) << Grand;
    if (!Theater->IsCoreRegion(CoastHarbour)) Theater->CoreRegions.AddInt(CoastHarbour);
    Theater->CoreOwnPowNav = 100;
    Theater->StagingEnabled = false;
    Theater->NavalGatheringRegion = nullptr;
  }

  TRegion* Port = nullptr;
  TArea* Theater = nullptr;
};

}  // namespace aitest
