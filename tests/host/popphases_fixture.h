// Fixture of the host's population phases: the orders world (a row of regions 0 .. 12 of plain
// and region 13 of sea, the factions North and South with modifier tables of the test's own)
// in the full social mode on a turn the phases run, with a harbour definition, a
// structure definition whose class needs the test sets, and the host over that world.
#pragma once

#include <memory>
#include <string>

#include "core/ULocalize.h"
#include "core/USettings.h"
#include "database/UStrucDef.h"
#include "factions/UFaction.h"
#include "regions/URegionCommon.h"
#include "tests/forces/orders_fixture.h"
#include "tests/host/mapphases_fixture.h"
#include "tests/support/RandomScript.h"

namespace hosttest {

using forcestest::sdCity;
constexpr int32_t sdHarbor = 3, sdWorks = 4;

class TPopPhasesTest : public forcestest::TOrdersTest {
protected:
  void SetUp() override {
    TOrdersTest::SetUp();
    OldTurnsPerYear = TurnsPerYear;
    TurnsPerYear = 12;
    rulSocialMode = 2;
    stcPopDynamicFreq = 3;
    World->TurnNumber = 1;  // the first turn of the year: a multiple of every frequency
    // Growth left to each test.
    popGR_BasePerc = popGR_LoyaltyModPer10 = popGR_EducationModPer10 = popGR_ContentmentModPer10 =
        popGR_DevelopmentModPer10 = 0;
    TStrucDefStruc H;
    H.UID = sdHarbor;
    H.Kind = skHarbor;
    H.IsHarbor = 1;
    H.Name = "Harbour";
    StrucDefs->Add(std::make_unique<TStrucDef>(H));
    TStrucDefStruc Wk;
    Wk.UID = sdWorks;
    Wk.Kind = skVarious;
    Wk.Name = "Works";
    StrucDefs->Add(std::make_unique<TStrucDef>(Wk));
    Log = std::make_unique<THostLogFile>(P("hostlog.txt"));
    Game = std::make_unique<TWorldGame>(*World);
    Host = std::make_unique<THost>(*Game);
    ClearLog();
  }
  void TearDown() override {
    Host.reset();
    Game.reset();
    Log.reset();
    TurnsPerYear = OldTurnsPerYear;
    TOrdersTest::TearDown();
  }

  TRegionCmn* Cmn(int32_t R) { return World->RegionCmns->Get(R); }
  // The faction holds the region by control alone.
  void Hold(TFaction* F, int32_t R, int32_t Control = 100) {
    F->Regions.Fetch(R, true)->Control = Control;
    World->RegionCmns->Update(R, 16);
  }
  // Class counts in class order: serviles, peasants, workers, middle, upper, aristocrats.
  void SetPop(int32_t R, std::initializer_list<int32_t> Classes) {
    int32_t K = 0;
    for (int32_t V : Classes) Cmn(R)->PopClass(K++) = V;
    Cmn(R)->GetPopTotal();
  }
  int32_t Class(int32_t R, int32_t K) { return Cmn(R)->PopClass(K); }
  // The class needs of the "Works" structure.
  static void Needs(std::initializer_list<int32_t> Classes) {
    int32_t K = 0;
    for (int32_t V : Classes) StrucDefs->Get(sdWorks)->PopClasses[static_cast<size_t>(K++)] = V;
  }
  // The faction's capital in region R with a city, the region of ethnic group 1 and religion 1:
  // R is its only national region unless other regions share the group.
  void MakeCapital(TFaction* F, int32_t R) {
    Build(F, R, sdCity, 1, "Capital");
    F->Capitals.Add(R, 1);
    F->CapitalRegion = R;
    Cmn(R)->EthnicPerc.Add(1, 100);
    Cmn(R)->ReligionPerc.Add(1, 100);
    Hold(F, R);
    F->CalcNationalRgns();
  }
  static int32_t Events(const TFaction* F, int32_t SubType) {
    int32_t N = 0;
    for (const auto& E : F->Events)
      if (E->SubType == SubType) ++N;
    return N;
  }
  // Runs every population phase in the driver's order.
  bool RunAll() {
    return Host->CheckCityDynamic() && Host->CheckPopulationDynamic() && Host->CheckPopMilitantism() &&
           Host->CheckPopContentment() && Host->CheckPopContentmentEffects() && Host->CheckPopEducation() &&
           Host->CheckPopEthnicsAndReligions();
  }

  int32_t OldTurnsPerYear = 12;
  std::unique_ptr<THostLogFile> Log;
  std::unique_ptr<TWorldGame> Game;
  std::unique_ptr<THost> Host;
};

}  // namespace hosttest
