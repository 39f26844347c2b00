// The driver's own steps on the sample game: the region commons recomputed and their per-turn
// flag cleared, the loyalty cache refreshed before the phases, the OMB list filled, combined
// units split after the pre-turn phases, the pending loyalty committed at the end of the turn;
// and hosting the same files twice gives the same files.
#include <filesystem>

#include "control/UGameSim.h"
#include "forces/UGroup.h"
#include "forces/UUnit.h"
#include "host/UHost.h"
#include "host/UHostFiles.h"
#include "host/UHostedGameSim.h"
#include "regions/URegionCommon.h"
#include "tests/control/gamefile_fixture.h"
#include "tests/host/sample_host_fixture.h"

namespace {

namespace fs = std::filesystem;

const std::string Module = std::string(QOR_SOURCE_DIR) + "/data/MXB/";

// A host that lets a test look at the world when a phase starts.
class TWatchedHost : public THost {
public:
  using THost::THost;
  std::function<void(const THostPhase&, int32_t Day)> Watch;

protected:
  bool RunPhase(const THostPhase& P) override {
    if (Watch) Watch(P, Day);
    return THost::RunPhase(P);
  }
};

class HostSampleTest : public hosttest::TSampleHostTest {
protected:
  void SetUp() override {
    TSampleHostTest::SetUp();
    Load();
  }
  bool HostTurn(THost& H) {
    bool Ok = H.LoadAndPreHost();
    for (int32_t N = 0; Ok && H.Hosting && N < 1000; ++N) Ok = H.MakeStep();
    return Ok && !H.Aborted;
  }
  // Every file of the game folder by relative path with its bytes.
  std::map<std::string, std::string> Files() const {
    std::map<std::string, std::string> M;
    for (const auto& E : fs::recursive_directory_iterator(GameDir))
      if (E.is_regular_file()) M[fs::relative(E.path(), GameDir).string()] = qortest::ReadBytes(E.path());
    return M;
  }
};

TEST_F(HostSampleTest, TheDriversStepsRunInTheirPlaces) {
  TGameSim& G = *GameSim;
  TRegionCmns& Cmns = *G.RegionCmns;
  G.LoyaltyRule = true;
  rulSimpleLoyalty = true;
  // A region with loyalty and an owner, whose cache is stale; every per-turn flag raised.
  TRegionCmn* R = nullptr;
  for (int32_t I = 0; I < Cmns.Count() && !R; ++I)
    if (Cmns.Get(I)->Owner) R = Cmns.Get(I);
  ASSERT_NE(R, nullptr);
  const int32_t Loyalty = 30;
  R->SetLoyalty(Loyalty);
  R->PendingLoyalty = Loyalty + 40;
  for (int32_t I = 0; I < Cmns.Count(); ++I) Cmns.Get(I)->TurnFlag = 1;
  // A leaderless unit that absorbed a unit of its own definition.
  TUnit* Combined = nullptr;
  for (int32_t F = 0; F < G.Factions->Count() && !Combined; ++F)
    for (const auto& Group : G.Factions->Get(F)->Groups)
      for (const auto& U : *Group)
        if (!Combined && !U->HasLeader() && U->Count() >= 2) Combined = U.get();
  ASSERT_NE(Combined, nullptr);
  TGroup* Stack = Combined->GetGroup();
  const int32_t UnitsBefore = Stack->Count();
  Combined->CombinedUnits = "Merged|" + std::to_string(Combined->UnitType) + "|Merged|" +
                            std::to_string(Combined->Get(Combined->Count() - 1)->UID) + "&";
  std::vector<int32_t> OMB;
  for (int32_t F = 0; F < G.Factions->Count(); ++F)
    for (const TDoubleList* L : {&G.Factions->Get(F)->NavalPlanList, &G.Factions->Get(F)->WatchedSeaRegions})
      for (int32_t K = 0; K < L->Keys.Count(); ++K)
        if (std::find(OMB.begin(), OMB.end(), L->Keys.GetInt(K)) == OMB.end()) OMB.push_back(L->Keys.GetInt(K));

  THostedGameSim Hosted(G);
  TWatchedHost H(Hosted);
  bool SawFirstPhase = false, SawFirstDay = false, SawCommit = false;
  H.Watch = [&](const THostPhase& P, int32_t Day) {
    if (std::string(P.Name) == "CheckStructures") {
      SawFirstPhase = true;
      // Before the phases: the flags cleared, the cache refreshed, the OMB list filled.
      int32_t Raised = 0;
      for (int32_t I = 0; I < Cmns.Count(); ++I) Raised += Cmns.Get(I)->TurnFlag;
      EXPECT_EQ(Raised, 0);
      EXPECT_EQ(R->PendingLoyalty, Loyalty);
      EXPECT_EQ(H.OMBRegions, OMB);
      // Combined units are split only after the phases.
      EXPECT_EQ(Combined->GetCombinedCount(), 1);
    }
    if (std::string(P.Name) == "RebuildPathfindersNodes" && Day == 1) {
      SawFirstDay = true;
      EXPECT_EQ(Combined->GetCombinedCount(), 0);
      EXPECT_EQ(Stack->Count(), UnitsBefore + 1);
      R->PendingLoyalty = Loyalty + 40;  // a change of this turn
    }
    if (std::string(P.Name) == "CheckSeniority") {
      SawCommit = true;
      EXPECT_EQ(R->GetLoyalty(), Loyalty + 10) << "at most 10 toward the pending value";
    }
  };
  ASSERT_TRUE(HostTurn(H)) << AllLog();
  EXPECT_TRUE(SawFirstPhase && SawFirstDay && SawCommit);
  EXPECT_TRUE(H.FilesCommitted);
}

// The same files hosted twice give the same files.
TEST_F(HostSampleTest, HostingTheSameFilesTwiceGivesTheSameFiles) {
  const fs::path Pristine = Dir / "Pristine";
  fs::copy(GameDir, Pristine, fs::copy_options::recursive);
  std::map<std::string, std::string> First;
  for (int32_t Run = 0; Run < 2; ++Run) {
    if (Run == 1) {
      fs::remove_all(GameDir);
      fs::copy(Pristine, GameDir, fs::copy_options::recursive);
      Load();
    }
    THostedGameSim Hosted(*GameSim);
    THost H(Hosted);
    ASSERT_TRUE(HostTurn(H)) << AllLog();
    if (Run == 0)
      First = Files();
    else
      EXPECT_EQ(Files(), First);
  }
  EXPECT_EQ(First.count("MXB_Sample~Calmaria.trn"), 1u) << [&] {
    std::string Names;
    for (const auto& [K, V] : First) Names += K + " ";
    return Names;
  }();
  EXPECT_EQ(Criticals(), 0) << AllLog();
}


// The shipped orders hosted: the vanguard marches through its waypoint to its destination, the
// depot is built, the vanguard's side gains control where it goes, and the new host file holds
// the stacks where they stopped.
TEST_F(HostSampleTest, TheShippedOrdersMarchBuildAndGainControl) {
  for (const auto& E : fs::directory_iterator(Module + "Saves"))
    if (E.path().extension() == ".ord") fs::copy_file(E.path(), GameDir / E.path().filename());
  // The vanguard is known by its one unit, the last of the guard's (the orders split it off).
  ASSERT_TRUE(GameSim->LoadFromFile((GameDir / "MXB_Sample.hst").string())) << AllLog();
  int32_t VanguardUnit = -1;
  for (int32_t F = 0; F < GameSim->Factions->Count(); ++F)
    for (const auto& G : GameSim->Factions->Get(F)->Groups)
      if (G->GetName() == "Imperial Guard" && G->Count() > 0) VanguardUnit = G->Get(G->Count() - 1)->UID;
  ASSERT_NE(VanguardUnit, -1);
  Load();
  THostedGameSim Hosted(*GameSim);
  THost H(Hosted);
  ASSERT_TRUE(HostTurn(H)) << AllLog();
  FlushChannel(1);
  const std::string Log1 = qortest::ReadBytes(Dir / "log1.txt");
  auto Count = [&](const std::string& Needle) {
    int32_t N = 0;
    for (size_t At = Log1.find(Needle); At != std::string::npos; At = Log1.find(Needle, At + 1)) ++N;
    return N;
  };
  EXPECT_EQ(Count("Group Imperial Vanguard has reached its waypoint:"), 2) << Log1;
  EXPECT_EQ(Count("Structure complete Supply Depot"), 1);
  EXPECT_GE(Count("Borvian Empire gained"), 1);
  EXPECT_EQ(Count("Starting CheckControl"), 6);
  EXPECT_EQ(Criticals(), 0) << AllLog();
  // The new host file: the vanguard stands at its destination, with no move left.
  ASSERT_TRUE(GameSim->LoadFromFile((GameDir / "MXB_Sample.hst").string())) << AllLog();
  TGroup* Vanguard = nullptr;
  for (int32_t F = 0; F < GameSim->Factions->Count(); ++F)
    for (const auto& G : GameSim->Factions->Get(F)->Groups)
      if (G->Count() == 1 && G->Get(0)->UID == VanguardUnit) Vanguard = G.get();
  ASSERT_NE(Vanguard, nullptr);
  EXPECT_FALSE(Vanguard->IsMoving());
  EXPECT_NE(Vanguard->StartSubSpace, 43) << "it left its home";
  EXPECT_EQ(Vanguard->GetName(), "Imperial Vanguard") << "the name its player typed stays";
  EXPECT_GE(Vanguard->FindRegionView()->Control, ctlContested);
}

}  // namespace
