// The end-of-turn phases on the regions and the end of the game (the shares scaled back to
// 100, the loyalty effects under the loyalty rule, the victory phase) on the generated world
// of 8,000 regions and 20 factions, beside one plain pass over the same region commons and
// views, in the same run.
//
// Every land region has two factions with control and loyalty there and two ethnic groups and
// two religions; one region in ten holds totals above 100 (control 100 and 50, loyalty 100 and
// 50, shares 100 and 50), put back before every round, outside the timing, so that each round
// scales as many regions. The plain pass reads what the phases must read: every region
// common's control and loyalty of its factions, its ethnic and religion totals, and each
// faction's view of every land region.
//
// Printed: the three phases together against the plain pass (aim: within 4), median of the
// per-round ratios with minimum and maximum, CPU beside wall time, and the load average.
// "bench_normalize --rounds N" sets the number of rounds (7 by default); "--regions N" the size
// of the world.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/BenchHarness.h"
#include "bench/gen/bigworld.h"
#include "control/UGameSim.h"
#include "core/UApplication.h"
#include "core/UGlobProcCalendar.h"
#include "core/UGlobVar.h"
#include "core/UProfiler.h"
#include "core/USettings.h"
#include "database/URegionDefs.h"
#include "factions/UFaction.h"
#include "host/UHost.h"
#include "host/UHostedGameSim.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"

namespace {

// The two factions of region R and whether its totals are put above 100.
TFaction* First(TGameSim& G, int32_t R) { return G.Factions->Get(R % G.Factions->Count()); }
TFaction* Second(TGameSim& G, int32_t R) { return G.Factions->Get((R + 7) % G.Factions->Count()); }
bool Above(int32_t R) { return R % 10 == 0; }

void SetShares(TDoubleList& L, int32_t A, int32_t B, int32_t R) {
  L.Clear();
  L.Add(R % 5, A);
  L.Add(5 + R % 3, B);
}

// The world's state before a round.
void Prepare(TGameSim& G) {
  const TRegionDefs* Map = GetRegionDefs();
  for (int32_t R = 0; R < G.RegionCmns->Count(); ++R) {
    if (!Map || Map->IsWater(R)) continue;
    const bool Over = Above(R);
    TRegion* A = First(G, R)->Regions.Fetch(R, true);
    TRegion* B = Second(G, R)->Regions.Fetch(R, true);
    A->Control = Over ? 100 : 70;
    B->Control = Over ? 50 : 30;
    A->Loyalty = Over ? 100 : 60;
    B->Loyalty = Over ? 50 : 40;
    A->PrevControl = B->PrevControl = -1;
    TRegionCmn* C = G.RegionCmns->Get(R);
    SetShares(C->EthnicPerc, Over ? 100 : 85, Over ? 50 : 15, R);
    SetShares(C->ReligionPerc, Over ? 100 : 90, Over ? 50 : 10, R);
    G.RegionCmns->Update(R, 16);
  }
  for (int32_t I = 0; I < G.Factions->Count(); ++I) {
    TFaction* F = G.Factions->Get(I);
    F->IntLine[ilVictoryState] = 0;
    F->SetMorale(80);
  }
  G.TurnNumber = 2;
}

// What the phases must read, read once in the plainest way.
int64_t PlainPass(TGameSim& G) {
  const TRegionDefs* Map = GetRegionDefs();
  int64_t Sum = 0;
  for (int32_t R = 0; R < G.RegionCmns->Count(); ++R) {
    const TRegionCmn* C = G.RegionCmns->Get(R);
    int32_t Control = 0, Loyalty = 0;
    for (const auto& I : C->Infos) {
      Control += I->InfoControl;
      Loyalty += I->InfoLoyalty;
    }
    int32_t Ethnic = 0, Religion = 0;
    for (int32_t I = 0; I < C->EthnicPerc.Count(); ++I) Ethnic += C->EthnicPerc.IntValues.GetInt(I);
    for (int32_t I = 0; I < C->ReligionPerc.Count(); ++I) Religion += C->ReligionPerc.IntValues.GetInt(I);
    Sum += Control + Loyalty + Ethnic + Religion;
    if (!Map || Map->IsWater(R)) continue;
    for (int32_t I = 0; I < G.Factions->Count(); ++I)
      if (const TRegion* V = G.Factions->Get(I)->Regions.Fetch(R, false)) Sum += V->Control + V->PrevControl;
  }
  return Sum;
}

}  // namespace

int main(int argc, char** argv) {
  const int Rounds = bench::RoundsFromArgs(argc, argv, 7);
  const char* RegionsArg = bench::ArgValue(argc, argv, "--regions");
  const int Regions = RegionsArg ? std::atoi(RegionsArg) : 8000;
  bench::TScratch Scratch("normalize");
  std::string Error;
  TGameSim* World = MakeBigWorld(Scratch.Folder(), Error, Regions);
  if (!World) {
    std::fprintf(stderr, "%s\n", Error.c_str());
    return 1;
  }
  TGameSim& G = *World;
  LogBatch = 1000;
  G.MaxTurn = 48;
  G.LoyaltyRule = true;
  rulSimpleLoyalty = false;
  THostedGameSim Hosted(G);
  THost Host(Hosted);
  Host.Day = DaysPerTurn;
  bool Ok = true;
  int64_t Plain = 0;
  auto Phases = [&] {
    Ok = Ok && Host.CheckVictory() && Host.NormalizeRegionalData() && Host.CheckLoyaltyEffects();
  };
  auto Pass = [&] { Plain += PlainPass(G); };
  bench::TComparison C;
  for (int I = 0; I < Rounds; ++I) {
    Prepare(G);
    bench::TTiming TA, TB;
    if (I % 2 == 0) {
      TA = bench::Time(Phases);
      TB = bench::Time(Pass);
    } else {
      TB = bench::Time(Pass);
      TA = bench::Time(Phases);
    }
    C.A.push_back(TA);
    C.B.push_back(TB);
    C.Ratios.push_back(TB.Wall > 0 ? TA.Wall / TB.Wall : 0);
  }
  bench::DoNotOptimize(Plain);
  if (!Ok) {
    std::fprintf(stderr, "a phase failed\n");
    return 1;
  }
  // The scaled regions are at 100 again after the phases.
  int32_t Off = 0;
  for (int32_t R = 0; R < G.RegionCmns->Count(); ++R) {
    TIntList L;
    if (G.RegionCmns->GetControlList(R, &L) > 100) ++Off;
  }
  bench::Check(Off == 0, "control totals above 100 after the phases");
  std::printf("normalization, loyalty effects and victory, %d regions, 20 factions\n", Regions);
  bench::Print("three phases against one plain pass", "phases", "plain", C, true);
  Application.RunProgramEndSteps();
  return 0;
}
