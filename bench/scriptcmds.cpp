// The world-changing script commands on the generated world of 2,000 regions and 20
// factions: for each faction, "CivLevel = ALL;30" and a population change over an area of
// its choice, run as the actions of one event. Beside them, in the same rounds, a plain loop
// makes the same changes through the region services directly. The ratio is script / loop;
// the script side includes the run's own world refresh, which a second row shows apart.
#include <cstdio>
#include <string>

#include "bench/ScriptBench.h"
#include "control/UGameSim.h"
#include "core/UApplication.h"
#include "core/UGlobProcCalendar.h"
#include "database/UArea.h"
#include "database/UFactionDef.h"
#include "database/URegionDefs.h"
#include "factions/UFaction.h"
#include "regions/URegionCommon.h"
#include "scripting/UScriptEngine.h"

int main(int argc, char** argv) {
  const int Rounds = bench::RoundsFromArgs(argc, argv, 9);
  bench::TScratch Scratch("scriptcmds");
  TGameSim& G = scriptbench::MakeWorld(Scratch);
  TRegionCmns& Cmns = *G.RegionCmns;
  const TRegionDefs& Defs = *GetRegionDefs();
  TScriptEngine& E = scriptbench::EngineOf(G);
  constexpr int32_t Amount = 40, Ethnic = 1, Religion = 1;

  // Each faction's area: one holding a land region, taken in turn.
  struct TJob {
    std::string Tag;
    int32_t Area = -1, Region = -1;
  };
  std::vector<TJob> Jobs;
  int32_t NextArea = 0;
  for (int32_t I = 0; I < G.Factions->Count(); ++I) {
    TJob J;
    J.Tag = G.Factions->Get(I)->GetFactionDef()->FactionTag;
    for (int32_t Tries = 0; Tries < Areas->Count() && J.Region < 0; ++Tries) {
      const TArea* A = Areas->Get(NextArea);
      J.Area = NextArea;
      NextArea = (NextArea + 1) % Areas->Count();
      for (int32_t K = 0; K < A->Count() && J.Region < 0; ++K)
        if (Defs.IsLand(A->GetInt(K))) J.Region = A->GetInt(K);
    }
    if (J.Region >= 0) Jobs.push_back(J);
  }
  std::vector<std::string> Script = {"StartEvent = Bench|999999|0|NULL|NULL|NULL|NULL", "Conditions", "Actions"};
  for (const TJob& J : Jobs) {
    Script.push_back("SelectFaction = " + J.Tag);
    Script.push_back("SelectRegion = " + std::to_string(J.Region));
    Script.push_back("CivLevel = ALL;30");
    Script.push_back("ChgPopulation = " + std::to_string(Amount) + ";" + std::to_string(Ethnic) + ";" +
                     std::to_string(Religion) + ";" + std::to_string(J.Area));
  }
  Script.push_back("EndEvent");
  int32_t Errors = 0;
  auto ScriptSide = [&] { Errors += scriptbench::Run(E, Script); };
  const TRegionCmn::TClassFlags All{true, true, true, true, true, true};
  auto PlainSide = [&] {
    for (const TJob& J : Jobs) {
      for (int32_t R = 0; R < Cmns.Count(); ++R)
        if (Defs.IsLand(R)) Cmns.Get(R)->SetCivLevel(30);
      const TArea* A = Areas->Get(J.Area);
      for (int32_t K = 0; K < A->Count(); ++K) {
        const int32_t R = A->GetInt(K);
        if (!Defs.IsLand(R)) continue;
        TRegionCmn& C = *Cmns.Get(R);
        if (C.GetPopTotal() + Amount <= 0) {
          C.ResetPopulation();
          continue;
        }
        C.ChgPopulation(Amount, All);
        const int32_t Base = C.GetPopTotal() + Amount;
        const int32_t Gain = RandomRound(100.0 * Amount / Base);
        Cmns.ChangeReligionShare(R, Religion, Gain);
        Cmns.ChangeEthnicShare(R, Ethnic, Gain);
      }
    }
  };
  std::printf("script commands, 2,000 regions, %zu factions, %d rounds\n", Jobs.size(), Rounds);
  scriptbench::CompareWithRefresh("CivLevel ALL and ChgPopulation per faction", Rounds, E, ScriptSide, PlainSide);
  std::printf("  (errors the script runs reported: %d)\n", Errors);
  Application.RunProgramEndSteps();
  return 0;
}
