// The game-actor phase on the shipped sample game, with the program's script engine placing
// the purchase: Borvia's orders ask for one infantry corps and one rail purchase, and the
// pre-turn phases pay both, the same way at every run.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "control/UGameSim.h"
#include "database/UArea.h"
#include "database/UFactionDef.h"
#include "database/UUnitDef.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "forces/USubUnit.h"
#include "forces/UUnit.h"
#include "host/UHost.h"
#include "host/UHostedGameSim.h"
#include "tests/host/mapphases_fixture.h"
#include "tests/scripting/script_fixture.h"

namespace {

namespace fs = std::filesystem;

constexpr int32_t CorpsDef = 20;

class SamplePurchases : public scripttest::TScriptTest {
protected:
  // The shipped game and its orders in a game folder, read for hosting.
  TGameSim& Ready() {
    TGameSim& G = SampleGame();
    const fs::path GameDir = Dir / "Saves" / "Sample";
    fs::create_directories(GameDir);
    for (const auto& E : fs::directory_iterator(scripttest::Module + "Saves"))
      if (E.is_regular_file()) fs::copy_file(E.path(), GameDir / E.path().filename(), fs::copy_options::overwrite_existing);
    EXPECT_TRUE(G.LoadFromFile((GameDir / "MXB_Sample.hst").string()));
    G.DataType = dtHostFile;
    return G;
  }
  static TFaction* Borvia(TGameSim& G) {
    for (int32_t I = 0; I < G.Factions->Count(); ++I)
      if (G.Factions->Get(I)->GetFactionDef()->FactionTag == "BOR") return G.Factions->Get(I);
    return nullptr;
  }
  // What the purchase left: the region and state of the new corps, Borvia's rail points.
  std::string Outcome() {
    TGameSim& G = Ready();
    TFaction* F = Borvia(G);
    EXPECT_NE(F, nullptr);
    if (!F) return {};
    const int32_t Rail = F->GetRail();
    EXPECT_EQ(F->GetSimpleActorRequest(CorpsDef), 0);  // the host file's own record asks nothing
    THostedGameSim Hosted(G);
    THost H(Hosted);
    hosttest::THostLogFile Log((Dir / "log1.txt").string());
    const int32_t Started = Log.Count("Starting CheckGameActorsTransaction");
    EXPECT_TRUE(H.LoadAndPreHost()) << AllLog();
    F = Borvia(G);
    EXPECT_EQ(F->GetRail(), Rail + 10);
    EXPECT_EQ(F->GetSimpleActorRequest(CorpsDef), 0);
    EXPECT_EQ(F->GetSimpleActorRequest(5015), 0);
    std::string Found;
    int32_t Cadres = 0;
    for (const auto& Grp : F->Groups)
      for (const auto& U : *Grp) {
        bool Cadre = U->UnitType == CorpsDef;
        for (const auto& E : *U) Cadre = Cadre && E->Hits == 1 && E->Cohesion == 1;
        if (!Cadre) continue;
        ++Cadres;
        EXPECT_EQ(Grp->Posture, 2);
        EXPECT_TRUE(Areas->Get(ListUnitDefs->Get(CorpsDef)->Area)->HasRegion(Grp->StartSubSpace));
        Found = std::to_string(Grp->StartSubSpace) + ":" + U->GetName();
      }
    EXPECT_EQ(Cadres, 1);
    int32_t Reports = 0;
    for (const auto& E : F->Events)
      if (E->SubType == 28) ++Reports;
    EXPECT_EQ(Reports, 1);
    EXPECT_EQ(Log.Count("Starting CheckGameActorsTransaction"), Started + 1);
    return Found + ":" + std::to_string(F->GetRail());
  }
};

TEST_F(SamplePurchases, BorviaRaisesItsCorpsAndBuysRail) {
  const std::string First = Outcome();
  ASSERT_FALSE(First.empty());
  FreeModuleForGame();
  EXPECT_EQ(Outcome(), First);
}

}  // namespace
