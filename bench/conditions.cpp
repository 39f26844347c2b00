// The condition lines of the event scripts on the generated world of 2,000 regions and 20
// factions: 400 events, 20 per faction, each counting the faction's units over an area
// (CountUnits), comparing its money with another faction's (EvalMoney) and looking for a unit
// by its name (EvalUnqUnit). Beside them, in the same rounds, a plain loop makes the same
// counts, comparisons and searches straight on the world. The ratio is script / plain loop;
// the script side includes the run's own work (dispatch, report, world refresh), which the
// refresh row shows apart.
#include <bitset>
#include <cstdio>
#include <string>

#include "bench/ScriptBench.h"
#include "control/UGameSim.h"
#include "core/UApplication.h"
#include "core/ZuProcUtils.h"
#include "database/UArea.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "forces/UUnit.h"
#include "regions/URegion.h"
#include "scripting/UScriptEngine.h"

int main(int argc, char** argv) {
  const int Rounds = bench::RoundsFromArgs(argc, argv, 9);
  bench::TScratch Scratch("conditions");
  TGameSim& G = scriptbench::MakeWorld(Scratch);
  TScriptEngine& E = scriptbench::EngineOf(G);
  using scriptbench::Tag;
  const int32_t AreaCount = Areas ? Areas->Count() : 0;
  bench::Check(AreaCount > 0, "the world has no areas");
  // A named unit to look for: the first unit of each faction, when it has one.
  std::vector<std::string> Names;
  for (int32_t K = 0; K < 20; ++K) {
    TFaction* F = G.Factions->Get(K);
    std::string N = "Nobody of " + Tag(K);
    if (F->Groups.Count() > 0 && F->Groups.Get(0)->Count() > 0) N = Trim(F->Groups.Get(0)->Get(0)->Name);
    Names.push_back(N);
  }
  std::vector<std::string> Lines;
  for (int32_t K = 0; K < 20; ++K)
    for (int32_t I = 0; I < 20; ++I) {
      const int32_t Area = (K * 20 + I) % AreaCount;
      Lines.push_back("SelectFaction = " + Tag(K));
      Lines.push_back("StartEvent = C" + std::to_string(K) + "_" + std::to_string(I) + "|999999|0|NULL|NULL|NULL|NULL");
      Lines.push_back("Conditions");
      Lines.push_back("CountUnits = " + std::to_string(Area) + ";1;" + Tag(K) + ";-1;>=;0");
      Lines.push_back("EvalMoney = >=;" + Tag((K + 1) % 20));
      Lines.push_back("EvalUnqUnit = " + Names[static_cast<size_t>((K + I) % 20)]);
      Lines.push_back("Actions");
      Lines.push_back("EndEvent");
    }
  int64_t Sink = 0;
  auto ScriptRun = [&] { scriptbench::Run(E, Lines); };
  auto PlainLoop = [&] {
    for (int32_t K = 0; K < 20; ++K) {
      TFaction* F = G.Factions->Get(K);
      for (int32_t I = 0; I < 20; ++I) {
        const TArea* A = Areas->Get((K * 20 + I) % AreaCount);
        int32_t Count = 0;
        std::bitset<256> All;
        All.set(255);
        for (int32_t R = 0; R < A->Count(); ++R)
          if (const TRegion* V = F->Regions.Fetch(A->GetInt(R), false)) Count += V->GetNumOfUnitsOfTypes(All);
        const bool Rich = F->GetMoney() >= G.Factions->Get((K + 1) % 20)->GetMoney();
        const std::string& Name = Names[static_cast<size_t>((K + I) % 20)];
        TUnit* Found = nullptr;
        for (int32_t J = 0; J < 20 && !Found; ++J) {
          TFaction* O = G.Factions->Get(J);
          O->BuildUnitList(0, -1);
          for (TUnit* U : O->UnitList)
            if (Trim(U->Name) == Name) {
              Found = U;
              break;
            }
        }
        Sink += Count + (Rich ? 1 : 0) + (Found ? 1 : 0);
      }
    }
    bench::DoNotOptimize(Sink);
  };
  auto Refresh = [&] { E.RefreshWorld(); };
  std::printf("condition events, 2,000 regions, 20 factions, 400 events, %d rounds, load %s\n", Rounds,
              bench::LoadAverage().c_str());
  const bench::TComparison Run = bench::Compare(Rounds, ScriptRun, PlainLoop);
  bench::Print("400 condition events", "script", "plain", Run, true);
  const bench::TComparison Ref = bench::Compare(Rounds, Refresh, PlainLoop);
  bench::Print("  of which the run's world refresh", "refresh", "plain", Ref, true);
  Application.RunProgramEndSteps();
  return 0;
}
