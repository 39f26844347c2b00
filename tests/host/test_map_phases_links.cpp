// The factions' path-finder links as the host rebuilds them each day from what changed: on a
// map of straits between land regions with seas beside them, after random changes (fleets
// moved, grown, shrunk and sunk, relations turned, terrain changed, turns and settings), every
// faction's links are those of a plain transcription of the rule: every link of the map except
// the cuttable crossings the faction finds blocked.
#include <random>

#include "core/USettings.h"
#include "database/UPathFinder.h"
#include "factions/UPathLinkWatch.h"
#include "tests/forces/movement_fixture.h"
#include "tests/host/mapphases_fixture.h"

namespace {

using namespace forcestest;

constexpr int32_t Cols = 6, Rows = 5;

class MapLinksTest : public TMovementTest {
protected:
  void SetUp() override {
    TMovementTest::SetUp();
    HostLog = std::make_unique<hosttest::THostLogFile>(P("log1.txt"));
    // A grid with diagonals, so that every link has regions beside both ends: land and sea
    // mixed, cuttable crossings (18) and others (17) on the land links.
    std::mt19937 Rng(11);
    auto Map = std::make_unique<TRegionDefs>();
    for (int32_t I = 0; I < Cols * Rows; ++I) {
      auto R = std::make_unique<TRegionDef>();
      R->UID = I;
      R->Name = "R" + std::to_string(I);
      R->SetTerrainType(Rng() % 3 == 0 ? 3 : 0);
      R->XC = 100 * (I % Cols);
      R->YC = 100 * (I / Cols);
      Map->Add(std::move(R));
    }
    auto Link = [&](int32_t A, int32_t B) {
      const int32_t Crossing = Rng() % 3 == 0 ? -1 : (Rng() % 4 == 0 ? 17 : 18);
      for (auto [X, Y] : {std::pair{A, B}, std::pair{B, A}}) {
        TRegionDef* R = Map->Get(X);
        R->Links.AddLink(Y);
        R->Links.Get(R->Links.Count() - 1)->Crossing = Crossing;
      }
    };
    for (int32_t Y = 0; Y < Rows; ++Y)
      for (int32_t X = 0; X < Cols; ++X) {
        const int32_t I = Y * Cols + X;
        if (X + 1 < Cols) Link(I, I + 1);
        if (Y + 1 < Rows) Link(I, I + Cols);
        if (X + 1 < Cols && Y + 1 < Rows) Link(I, I + Cols + 1);
      }
    ModuleData().SetRegionDefs(std::move(Map));
    World->RegionCmns = std::make_unique<TRegionCmns>(*RegionDefs, World.get());
    TFaction* Third = AddFaction(9, "East");
    Third->Owner = World->Factions.get();
    Third->AILevel = 2;
    World->Relations.AddColumn(9, RelationUnset);
    // Factions whose links are rebuilt every day.
    for (const auto& F : *World->Factions) F->SetFactionKind(0);
    Game = std::make_unique<hosttest::TWorldGame>(*World);
    Host = std::make_unique<THost>(*Game);
    for (const auto& F : *World->Factions) F->GetPathFinder();
  }
  void TearDown() override {
    Host.reset();
    Game.reset();
    HostLog.reset();
    TMovementTest::TearDown();
  }

  // The links of the rule, region by region in the map's order of links.
  static std::vector<std::vector<int32_t>> Expected(TFaction& F) {
    std::vector<std::vector<int32_t>> Out;
    if (!PFLinksWanted(F)) return std::vector<std::vector<int32_t>>(static_cast<size_t>(RegionDefs->Count()));
    for (const auto& R : *RegionDefs) {
      Out.emplace_back();
      for (const auto& L : R->Links)
        if (!(IsCuttableCrossing(L->Crossing) && F.IsCrossingBlocked(R->UID, L->RegionUID)))
          Out.back().push_back(L->RegionUID);
    }
    return Out;
  }
  static std::vector<std::vector<int32_t>> Actual(TFaction& F) {
    std::vector<std::vector<int32_t>> Out;
    for (const auto& N : *F.PathFinder) {
      Out.emplace_back();
      for (int32_t S = 0; S < PathMaxNeighbours; ++S)
        if (N->Neighbours[S]) Out.back().push_back(N->Neighbours[S]->UID);
    }
    return Out;
  }
  static int32_t CutCount(TFaction& F) {
    int32_t N = 0;
    for (const auto& R : *RegionDefs)
      for (const auto& L : R->Links) N += IsCuttableCrossing(L->Crossing) && F.IsCrossingBlocked(R->UID, L->RegionUID);
    return N;
  }
  std::vector<int32_t> Sea() const {
    std::vector<int32_t> S;
    for (const auto& R : *RegionDefs)
      if (GetRegionDefs()->GetTerrainDef(R->UID)->Kind == 2) S.push_back(R->UID);
    return S;
  }

  std::unique_ptr<hosttest::THostLogFile> HostLog;
  std::unique_ptr<hosttest::TWorldGame> Game;
  std::unique_ptr<THost> Host;
};

TEST_F(MapLinksTest, DailyLinksFromWhatChangedAreThoseOfTheRuleAfterRandomChanges) {
  bloValueBySU_LinkCut = 30;
  bloMaxPerc_LinkCut = 90;
  std::vector<TFaction*> Fs;
  for (const auto& F : *World->Factions) Fs.push_back(F.get());
  auto Enemies = [&](int32_t A, int32_t B, int32_t V) { World->Relations.SetValueByKeys(V, A, B); };
  Enemies(7, 9, -50);
  Enemies(8, 9, 0);
  std::mt19937 Rng(5);
  auto Pick = [&](const std::vector<int32_t>& V) { return V[Rng() % V.size()]; };
  // Land stacks for every faction (a faction without stacks keeps no links), fleets at sea.
  std::vector<TGroup*> Fleets;
  for (TFaction* F : Fs) {
    StackAt(F, 0, {dFoot});
    for (int32_t K = 0; K < 3; ++K) Fleets.push_back(StackAt(F, Pick(Sea()), {dGunboats}));
  }
  int32_t Cuts = 0, Changed = 0;
  int64_t Quiet = -1;
  for (int32_t Day = 1; Day <= 120; ++Day) {
    SCOPED_TRACE("day " + std::to_string(Day));
    const int32_t What = static_cast<int32_t>(Rng() % 10);
    if (Sea().empty()) RegionDefs->Get(0)->SetTerrainType(3);
    if (What <= 3 && !Fleets.empty()) {
      // A fleet sails to another sea region.
      TGroup* G = Fleets[Rng() % Fleets.size()];
      const int32_t From = G->StartSubSpace, To = Pick(Sea());
      G->Faction->Regions.Fetch(To, true)->SetGroupHome(G);
      World->RegionCmns->Update(From, 16);
      World->RegionCmns->Update(To, 16);
    } else if (What == 4 && !Fleets.empty()) {
      TGroup* G = Fleets[Rng() % Fleets.size()];
      NewUnit(G, dGunboats, "More");
    } else if (What == 5 && !Fleets.empty()) {
      const size_t I = Rng() % Fleets.size();
      TGroup* G = Fleets[I];
      const int32_t At = G->StartSubSpace;
      if (G->Count() > 1) {
        G->RemoveUnit(G->Get(G->Count() - 1));
      } else {
        Fleets.erase(Fleets.begin() + static_cast<std::ptrdiff_t>(I));
        TFaction* F = G->Faction;
        F->KillGroup(G, false);
      }
      World->RegionCmns->Update(At, 16);
    } else if (What == 6) {
      const int32_t A = 7 + static_cast<int32_t>(Rng() % 3), B = 7 + (A - 6) % 3;
      Enemies(A, B, Rng() % 2 ? -50 : 10);
    } else if (What == 7) {
      // A region's terrain changes: land turns to sea or back.
      TRegionDef* R = RegionDefs->Get(static_cast<int32_t>(Rng() % RegionDefs->Count()));
      R->SetTerrainType(R->GetTerrainType() == 3 ? 0 : 3);
    } else if (What == 8) {
      ++World->TurnNumber;
    } else if (Day % 20 == 0) {
      bloValueBySU_LinkCut = bloValueBySU_LinkCut == 30 ? 60 : 30;
    }
    Host->Day = Day;
    const int64_t Before = Host->LinkWatch ? Host->LinkWatch->Evaluated() : 0;
    ASSERT_TRUE(Host->RebuildPathfindersNodes());
    if (What == 9 && Day % 20 != 0 && Day > 1) Quiet = Host->LinkWatch->Evaluated() - Before;
    for (TFaction* F : Fs) {
      SCOPED_TRACE(F->Name);
      ASSERT_EQ(Actual(*F), Expected(*F));
      Cuts += CutCount(*F);
    }
    Changed += Host->LinkWatch->Evaluated() > Before;
  }
  EXPECT_GT(Cuts, 20) << "the cases cut crossings";
  EXPECT_GT(Changed, 10);
  EXPECT_EQ(Quiet, 0) << "a day without changes asks about no crossing";
  // A full rebuild between two days leaves nothing for the next to miss.
  for (TFaction* F : Fs) {
    F->ClearPFLinks();
    F->SetPFLinks();
  }
  Fleets.front()->Faction->Regions.Fetch(Pick(Sea()), true)->SetGroupHome(Fleets.front());
  World->RegionCmns->BaseUpdates();
  Host->Day = 121;
  ASSERT_TRUE(Host->RebuildPathfindersNodes());
  for (TFaction* F : Fs) EXPECT_EQ(Actual(*F), Expected(*F));
  EXPECT_EQ(Criticals(), 0) << AllLog();
}

// A link the map gains between two turns is watched from the next turn: a strait whose two
// land ends lie beside an enemy fleet is cut at once (every ship cuts: chance 100).
TEST_F(MapLinksTest, LinkAddedToTheMapBetweenTurnsIsWatchedTheNextTurn) {
  bloValueBySU_LinkCut = 100;
  bloMaxPerc_LinkCut = 100;
  World->Relations.SetValueByKeys(-50, 7, 9);
  TFaction* West = World->Factions->GetFactionByUID(7, false);
  TFaction* East = World->Factions->GetFactionByUID(9, false);
  // Land at 0 and 2 of the first row, sea at 1 between them: 0 and 2 are not linked yet.
  for (int32_t R : {0, 2}) RegionDefs->Get(R)->SetTerrainType(0);
  RegionDefs->Get(1)->SetTerrainType(3);
  ASSERT_EQ(RegionDefs->Get(0)->Links.FindByUID(2), nullptr);
  for (const auto& F : *World->Factions) StackAt(F.get(), 0, {dFoot});
  StackAt(East, 1, {dGunboats});
  Host->Day = 1;
  ASSERT_TRUE(Host->RebuildPathfindersNodes());
  EXPECT_EQ(Actual(*West), Expected(*West));
  for (auto [A, B] : {std::pair{0, 2}, std::pair{2, 0}}) {
    TRegionDef* R = RegionDefs->Get(A);
    R->Links.AddLink(B);
    R->Links.Get(R->Links.Count() - 1)->Crossing = 18;
  }
  ASSERT_TRUE(West->IsCrossingBlocked(0, 2));
  ++World->TurnNumber;
  Host->Day = 1;
  ASSERT_TRUE(Host->RebuildPathfindersNodes());
  EXPECT_EQ(Actual(*West), Expected(*West));
  std::vector<std::pair<int32_t, int32_t>> RuleCut;
  for (const auto& R : *RegionDefs)
    for (const auto& L : R->Links)
      if (IsCuttableCrossing(L->Crossing) && West->IsCrossingBlocked(R->UID, L->RegionUID))
        RuleCut.emplace_back(R->UID, L->RegionUID);
  EXPECT_EQ(West->PFCutLinks, RuleCut);
  EXPECT_FALSE(West->PFLinkExists(0, 2));
  EXPECT_EQ(Criticals(), 0) << AllLog();
}

}  // namespace
