// Daily movement on generated worlds of 2,000 and 8,000 regions, one faction per 250
// regions: 1,000 and 5,000 stacks of two units (foot at full speed, guns at half speed) are
// given paths to a land region six steps away, then moved through the 30 days of a hosted
// turn as the host's movement phase moves them. Path planning, the factions' daily
// path-finder links and the daily steps are timed apart, and within the steps the stacks'
// entries into their next regions (region views and region commons updated). The two stack
// counts run interleaved, round by round; the ratio compares the cost per stack (planning),
// per stack-day (steps) and per entry of the larger run with the smaller: at most 1 means
// the cost grows no worse than linearly with the number of stacks. Each count must give the
// same positions in every round.
//
// "bench_movement --rounds N" sets the number of rounds (5 by default); "--only N" runs the
// world of N regions alone.
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchHarness.h"
#include "bench/gen/worldgen.h"
#include "core/UApplication.h"
#include "core/UGlobProc.h"
#include "core/UGlobProcCalendar.h"
#include "core/UProfiler.h"
#include "core/USettings.h"
#include "database/UModel.h"
#include "database/UModuleData.h"
#include "database/URegionDefs.h"
#include "database/UTerrainDef.h"
#include "database/UUnitDef.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "regions/UWorld.h"

namespace {

constexpr int32_t Days = 30;
constexpr int32_t PathSteps = 6;

void AddModel(const std::string& Name, int32_t MoveType, int32_t Ratio) {
  auto M = std::make_unique<TModel>();
  M->UID = Models->Count();
  M->Name = Name;
  M->Hits = 10;
  M->Cohesion = 60;
  M->MoveType = MoveType;
  M->MoveRatio = Ratio;
  Models->Add(std::move(M));
}

void AddDef(const std::string& Name, int32_t Model) {
  TUnitDefStruc S;
  S.UID = ListUnitDefs->Count();
  S.Name = Name;
  auto D = std::make_unique<TUnitDef>(S);
  D->Name = Name;
  D->ModelTypes.Add(Model, 1);
  ListUnitDefs->Add(std::move(D));
}

void LoadModule(const std::string& Folder, int32_t Regions) {
  std::string Error;
  if (!GenerateWorld(Folder, LargeWorldParams(Regions), Error)) {
    std::fprintf(stderr, "world generation failed: %s\n", Error.c_str());
    std::exit(1);
  }
  ModuleData().SetTerrainDefs(std::make_unique<TTerrainDefs>(Folder + "\\GameData\\Terrains"));
  ModuleData().SetRegionDefs(
      std::make_unique<TRegionDefs>(Folder + "\\GameData\\Regions",
                                    Folder + "\\GameData\\Map.ini"));
  ModuleData().SetModels(std::make_unique<TModels>());
  ModuleData().SetUnitDefs(std::make_unique<TListUnitDefs>());
  AddModel("Foot", 2, 100);
  AddModel("Guns", 3, 50);
  AddDef("Foot", 0);
  AddDef("Guns", 1);
}

// Both unit kinds can walk from A into B.
bool Walkable(const TRegionDefs& M, int32_t A, int32_t B) {
  const TTerrainDef* T = M.GetTerrainDef(B);
  if (!T || T->Kind != 0 || M.Get(B)->Kind != 0) return false;
  if (T->GetDayCost(0, 3) >= ImpassableCost) return false;
  const TTerrainDef* X = M.GetCrossing(A, B);
  return !X || X->GetDayCost(0, 3) < ImpassableCost;
}

struct TRun {
  double PlanMs = 0, LinkMs = 0, StepMs = 0;
  double EntryMs = 0;            // of StepMs: the stacks' entries into their next regions
  int64_t Arrived = 0;           // steps completed
  std::vector<int32_t> Places;   // every stack's region at the end, faction by faction
};

// The host's movement phase of one day for one faction (stacks from last to first; nothing
// here removes a stack, so the walk goes by position).
void MoveFaction(TFaction* F, int32_t Day, int64_t& Arrived, double& EntryMs) {
  for (int32_t I = F->Groups.Count() - 1; I >= 0; --I) {
    if (I >= F->Groups.Count()) continue;
    TGroup* G = F->Groups.Get(I);
    if (G->WaitDelay >= 1 || G->IsFixedOrStatic(true, 0)) continue;
    if (G->UpdateInterceptTarget(Day)) continue;
    if (!G->IsMoving()) continue;
    const int32_t Next = G->GetNextSubSpaceUID();
    if (!G->MoveTowardDestination(Day)) continue;
    const double T0 = bench::WallMs();
    if (TRegion* V = F->Regions.Fetch(Next, true)) V->SetGroupHome(G);
    G->CheckRegionEntry();
    EntryMs += bench::WallMs() - T0;
    ++Arrived;
  }
}

TRun RunOnce(int32_t Stacks, uint32_t Seed) {
  TRun R;
  const TRegionDefs& M = *GetRegionDefs();
  auto W = std::make_unique<TWorld>();
  GameWorld = W.get();
  const int32_t FactionCount = std::max(1, M.Count() / 250);
  for (int32_t I = 0; I < FactionCount; ++I) {
    auto F = std::make_unique<TFaction>();
    F->UID = I + 1;
    F->Name = "Faction " + std::to_string(I + 1);
    F->Owner = W->Factions.get();
    F->AILevel = 2;
    // Of a kind whose region views are made only where the faction goes, as the computer's
    // minor nations are: a view of every region for every faction is the region code's
    // matter, not this bench's.
    F->Attributes = {1};
    W->Factions->Add(std::move(F));
  }
  W->RegionCmns = std::make_unique<TRegionCmns>(*RegionDefs, W.get());
  W->RegionCmns->Busy = true;  // the views' region commons are rebuilt once, below

  std::vector<int32_t> Land;
  for (const auto& Reg : M)
    if (Reg->Kind == 0 && M.IsLand(Reg->UID) &&
        M.GetTerrainDef(Reg->UID)->GetDayCost(0, 3) < ImpassableCost)
      Land.push_back(Reg->UID);
  std::mt19937 Rng(Seed);
  std::vector<std::pair<TGroup*, int32_t>> Orders;
  for (int32_t S = 0; S < Stacks; ++S) {
    TFaction* F = W->Factions->Get(S % FactionCount);
    const int32_t Start = Land[Rng() % Land.size()];
    int32_t Dest = Start, Prev = -1;
    for (int32_t K = 0; K < 4 * PathSteps; ++K) {
      const TRegionDef* Reg = M.Get(Dest);
      if (Reg->Links.Count() == 0) break;
      const int32_t Pick = static_cast<int32_t>(Rng() % Reg->Links.Count());
      const int32_t Next = Reg->Links.Get(Pick)->RegionUID;
      if (Next == Prev || !Walkable(M, Dest, Next)) continue;
      Prev = Dest;
      Dest = Next;
      if (K >= PathSteps) break;
    }
    TGroup* G = F->CreateGroup(F->Regions.Fetch(Start, true), -2, "Army", -1, 0, false, 0, 1);
    G->CreateUnit(0, -2, "Foot", 0)->FillFromUnitDef(-1, -1, -1, 0);
    G->CreateUnit(1, -2, "Guns", 0)->FillFromUnitDef(-1, -1, -1, 0);
    G->Update(updMove);
    Orders.push_back({G, Dest});
  }
  W->RegionCmns->Busy = false;
  W->RegionCmns->BaseUpdates();

  // The factions' path finders are built when the game is loaded, before any order.
  for (const auto& F : *W->Factions) F->GetPathFinder();

  // The players' orders: a path for every stack.
  R.PlanMs = bench::Time([&] {
               for (auto& [G, Dest] : Orders) {
                 if (Dest == G->StartSubSpace) continue;
                 if (!G->PathExists(Dest, true, 0, false)) continue;
                 G->Editing = 1;
                 G->SetEndSubSpace(Dest);
                 G->Editing = 0;
               }
             }).Wall;

  W->Host.Resolving = true;
  for (int32_t Day = 1; Day <= Days; ++Day) {
    W->Host.Day = Day;
    R.LinkMs += bench::Time([&] {
                  for (const auto& F : *W->Factions) F->SetPFLinks();
                }).Wall;
    R.StepMs += bench::Time([&] {
                  for (const auto& F : *W->Factions)
                    MoveFaction(F.get(), Day, R.Arrived, R.EntryMs);
                }).Wall;
  }
  W->Host.Resolving = false;
  for (const auto& F : *W->Factions)
    for (const auto& G : F->Groups) R.Places.push_back(G->StartSubSpace);
  W.reset();
  GameWorld = nullptr;
  return R;
}

void Report(const std::string& Label, const char* Unit, const std::vector<double>& Small,
            const std::vector<double>& Large, int32_t NSmall, int32_t NLarge) {
  bench::TComparison C;
  for (size_t I = 0; I < Small.size(); ++I) {
    C.A.push_back({Large[I], 0});
    C.B.push_back({Small[I], 0});
    C.Ratios.push_back(Small[I] > 0 ? Large[I] / Small[I] : 0);
  }
  std::printf("%-40s %5d stacks %8.3f %s  %5d stacks %8.3f %s  ratio median %.3f min %.3f max "
              "%.3f  rounds %zu  load %s\n",
              Label.c_str(), NSmall, C.MedianWall(false), Unit, NLarge, C.MedianWall(true), Unit,
              C.MedianRatio(), C.MinRatio(), C.MaxRatio(), C.Ratios.size(),
              bench::LoadAverage().c_str());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const int Rounds = bench::RoundsFromArgs(argc, argv, 5);
  const int Only = bench::OnlyFromArgs(argc, argv);
  bench::TScratch Scratch("movement");
  SetLogFileName(0, Scratch.Folder() + "\\log.txt");
  DebugLevel = 3;
  TerminateOnCritical = false;
  Application.SetHaltHandler([](int32_t) {});
  DaysPerTurn = Days;
  std::printf("daily movement: %d days, paths of about %d steps, %d rounds (cost per stack, per "
              "stack-day; ratio = larger / smaller run)\n",
              Days, PathSteps, Rounds);
  const int32_t Small = 1000, Large = 5000;
  for (int32_t Regions : {2000, 8000}) {
    if (Only != 0 && Only != Regions) continue;
    LoadModule(Scratch.Folder() + "\\w" + std::to_string(Regions), Regions);
    const std::string Name = std::to_string(GetRegionDefs()->Count()) + " regions";
    std::vector<double> PlanS, PlanL, StepS, StepL, LinkS, LinkL, EntryS, EntryL;
    std::vector<int32_t> PlacesS, PlacesL;
    int64_t ArrivedS = 0, ArrivedL = 0;
    for (int Round = 0; Round < Rounds; ++Round) {
      TRun RS, RL;
      if (Round % 2 == 0) {
        RS = RunOnce(Small, 7u + static_cast<uint32_t>(Regions));
        RL = RunOnce(Large, 7u + static_cast<uint32_t>(Regions));
      } else {
        RL = RunOnce(Large, 7u + static_cast<uint32_t>(Regions));
        RS = RunOnce(Small, 7u + static_cast<uint32_t>(Regions));
      }
      if (Round == 0) {
        PlacesS = RS.Places;
        PlacesL = RL.Places;
        ArrivedS = RS.Arrived;
        ArrivedL = RL.Arrived;
      }
      bench::Check(RS.Places == PlacesS && RL.Places == PlacesL,
                   Name + ": the same orders gave other positions in round " +
                       std::to_string(Round + 1));
      PlanS.push_back(RS.PlanMs * 1000 / Small);
      PlanL.push_back(RL.PlanMs * 1000 / Large);
      StepS.push_back(RS.StepMs * 1000 / (static_cast<double>(Small) * Days));
      StepL.push_back(RL.StepMs * 1000 / (static_cast<double>(Large) * Days));
      EntryS.push_back(RS.EntryMs * 1000 / static_cast<double>(std::max<int64_t>(1, RS.Arrived)));
      EntryL.push_back(RL.EntryMs * 1000 / static_cast<double>(std::max<int64_t>(1, RL.Arrived)));
      LinkS.push_back(RS.LinkMs / Days);
      LinkL.push_back(RL.LinkMs / Days);
    }
    Report(Name + ", path planning", "us/stack", PlanS, PlanL, Small, Large);
    Report(Name + ", daily steps", "us/stack-day", StepS, StepL, Small, Large);
    Report(Name + ", of which entries", "us/entry", EntryS, EntryL, Small, Large);
    Report(Name + ", path-finder links", "ms/day", LinkS, LinkL, Small, Large);
    std::printf("%-40s %5d stacks %lld steps completed  %5d stacks %lld steps completed\n",
                (Name + ", arrivals").c_str(), Small, static_cast<long long>(ArrivedS), Large,
                static_cast<long long>(ArrivedL));
  }
  return 0;
}
