// The hosted sample turn read back from its new host file: every leader still serving has his
// death chance grown by the turn's days, every faction's history holds its stocks of the turn,
// every faction holds the engagement points the turn gave it, and rail and river points are
// worn by the end-of-turn resets; the shipped stocks are large enough to show the gain and the
// wear.
#include <map>

#include "control/UGameSim.h"
#include "core/UGlobProcCalendar.h"
#include "core/URounding.h"
#include "database/UModel.h"
#include "database/UMerchandise.h"
#include "factions/UFaction.h"
#include "factions/UFactionHistory.h"
#include "forces/UGroup.h"
#include "forces/USubUnit.h"
#include "forces/UUnit.h"
#include "host/UHost.h"
#include "host/UHostedGameSim.h"
#include "regions/UWorld.h"
#include "tests/host/sample_host_fixture.h"

namespace {

template <typename TVisit>
void ForEachLeader(TWorld& W, TVisit Visit) {
  for (const auto& F : *W.Factions)
    for (const auto& G : F->Groups)
      for (const auto& U : *G)
        for (const auto& E : *U)
          if (E->IsLeader()) Visit(*E);
}

// Takes what the end-of-turn phases start from, and what the engagement points phase gave.
class TEndTurnWatch : public THost {
public:
  using THost::THost;
  struct TLeader {
    int32_t Chance = 0, Growth = 0;
  };
  std::map<int32_t, TLeader> Leaders;                       // by element UID
  std::map<int32_t, std::map<int32_t, int32_t>> Stocks;     // faction -> merchandise -> stock
  std::map<int32_t, int32_t> EPBefore, EPGain, EPAfter;     // by faction
  std::map<int32_t, std::pair<int32_t, int32_t>> Transport;  // faction -> rail, river
  int32_t Turn = -1, StartTurn = -1, CostsLeft = 0;
  bool ResetsRan = false;

protected:
  bool RunPhase(const THostPhase& P) override {
    const std::string Name = P.Name;
    TWorld& W = Game.World();
    if (Name == "CheckEngagementPtsGain")
      for (const auto& F : *W.Factions) {
        EPBefore[F->UID] = F->GetEP();
        // A faction that is not major gains none, whatever it holds.
        EPGain[F->UID] = F->IsMajor() ? F->CalcEngagementPtsGain() : 0;
      }
    if (Name == "DoFactionHistory") {
      Turn = W.TurnNumber;
      StartTurn = W.GetStartTurn();
      const TMerchandises* M = W.GetMerchandises();
      for (const auto& F : *W.Factions)
        for (int32_t I = 0; M && I < M->Count(); ++I)
          Stocks[F->UID][M->Get(I)->UID] = F->GetResource(M->Get(I)->UID);
    }
    if (Name == "CheckMortality")
      ForEachLeader(W, [&](TSubUnit& E) {
        const TModel* M = E.GetModel();
        Leaders[E.UID] = {E.GetDeathChance(),
                          RoundHalfEven((M ? M->DeathChanceInc : 0) * static_cast<double>(DaysPerTurn) / 14.0)};
      });
    if (Name == "GroupsResets")
      for (const auto& F : *W.Factions) {
        Transport[F->UID] = {F->GetRail(), F->GetTrspt()};
        // A replacement priced this turn.
        TAssetVector Cost{};
        Cost[astMoney] = 100;
        F->RemplCosts.push_back({"XX", 1, Cost});
      }
    const bool Ok = THost::RunPhase(P);
    if (Name == "GroupsResets") {
      ResetsRan = true;
      for (const auto& F : *W.Factions) CostsLeft += static_cast<int32_t>(F->RemplCosts.size());
    }
    if (Name == "CheckEngagementPtsGain")
      for (const auto& F : *W.Factions) EPAfter[F->UID] = F->GetEP();
    return Ok;
  }
};

class EndTurnSampleFile : public hosttest::TSampleHostTest {};

TEST_F(EndTurnSampleFile, TheNewHostFileHoldsWhatTheEndOfTurnPhasesDid) {
  Load();
  ASSERT_EQ(DaysPerTurn, 30);
  THostedGameSim Hosted(*GameSim);
  TEndTurnWatch H(Hosted);
  bool Ok = H.LoadAndPreHost();
  for (int32_t N = 0; Ok && H.Hosting && N < 1000; ++N) Ok = H.MakeStep();
  ASSERT_TRUE(Ok && !H.Aborted) << AllLog();
  ASSERT_FALSE(H.Leaders.empty());
  ASSERT_TRUE(H.ResetsRan);
  EXPECT_EQ(H.CostsLeft, 0) << "the replacement costs of the turn are emptied";
  ASSERT_GE(H.Turn, H.StartTurn);

  ASSERT_TRUE(GameSim->LoadFromFile((GameDir / "MXB_Sample.hst").string())) << AllLog();
  TGameSim& G = *GameSim;

  // Death chances: 30 days at "DeathChanceInc" 1 add 2 to every leader who stays.
  int32_t Serving = 0;
  ForEachLeader(G, [&](TSubUnit& E) {
    auto It = H.Leaders.find(E.UID);
    if (It == H.Leaders.end()) return;  // a leader new this turn
    ++Serving;
    EXPECT_EQ(It->second.Growth, 2) << "leader " << E.UID;
    EXPECT_EQ(E.GetDeathChance(), It->second.Chance + It->second.Growth) << "leader " << E.UID;
  });
  EXPECT_GE(Serving, 4) << "each nation's leaders";

  int32_t Recorded = 0, Majors = 0;
  for (const auto& F : *G.Factions) {
    SCOPED_TRACE(F->GetName());
    // History: the turn's slot holds every stock but those at 0.
    const size_t Slot = static_cast<size_t>(H.Turn - H.StartTurn);
    ASSERT_GT(F->History.TurnData.size(), Slot);
    const THistorySlot* Data = F->History.TurnData[Slot].get();
    for (const auto& [Merch, Stock] : H.Stocks.at(F->UID)) {
      int32_t Held = 0;
      const bool Present = Data && Data->TryGetValue(Merch, Held);
      EXPECT_EQ(Present, Stock != 0) << "merchandise " << Merch;
      if (Present) {
        EXPECT_EQ(Held, Stock) << "merchandise " << Merch;
        ++Recorded;
      }
    }
    // Engagement points: what the faction holds earns its points, and the new file keeps them.
    const int32_t Before = H.EPBefore.at(F->UID), Gain = H.EPGain.at(F->UID);
    EXPECT_EQ(H.EPAfter.at(F->UID), Before + Gain);
    EXPECT_EQ(F->GetEP(), H.EPAfter.at(F->UID));
    // Rail points keep 97 %, river points 99 %, halves to even.
    const auto [Rail, River] = H.Transport.at(F->UID);
    EXPECT_EQ(F->GetRail(), RoundHalfEven(Rail * 97 / 100.0));
    EXPECT_EQ(F->GetTrspt(), RoundHalfEven(River * 99 / 100.0));
    // The shipped sample shows both: each major nation starts with the points of a turn of
    // what it holds and gains more, the minor one has none; every nation's rolling stock wears.
    if (F->IsMajor()) {
      EXPECT_GT(Before, 0);
      EXPECT_GT(Gain, 0);
      ++Majors;
    } else {
      EXPECT_EQ(Before, 0);
      EXPECT_EQ(F->GetEP(), 0);
    }
    EXPECT_LT(F->GetRail(), Rail);
    EXPECT_LT(F->GetTrspt(), River);
  }
  EXPECT_EQ(Majors, 3);
  EXPECT_GT(Recorded, 0);
  EXPECT_EQ(Criticals(), 0) << AllLog();
}

}  // namespace
