// What the script benchmarks share: the generated world of 2,000 regions and 20 factions
// (bench/gen/bigworld.h) with the script engine installed, the factions' tags, and a run of
// script lines as the end of a turn runs an event file.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "bench/BenchHarness.h"
#include "bench/gen/bigworld.h"
#include "control/UGameSim.h"
#include "scripting/UScriptEngine.h"

namespace scriptbench {

// The tag of the generated world's faction K ("F00" .. "F19").
inline std::string Tag(int32_t K) { return "F" + std::string(K < 10 ? "0" : "") + std::to_string(K); }

// The world, made in the scratch folder with the script engine installed; the program ends
// when it cannot be made.
inline TGameSim& MakeWorld(const bench::TScratch& Scratch) {
  MakeScriptEngine = &TScriptEngine::Make;
  std::string Error;
  TGameSim* World = MakeBigWorld(Scratch.Folder(), Error);
  if (!World) {
    std::fprintf(stderr, "%s\n", Error.c_str());
    std::exit(1);
  }
  return *World;
}

inline TScriptEngine& EngineOf(TGameSim& G) { return *static_cast<TScriptEngine*>(G.ScriptEngine.get()); }

// Lines run as one script; Report names the report file ("" writes none). The run's errors.
inline int32_t Run(TScriptEngine& E, const std::vector<std::string>& Lines, const std::string& Report = "") {
  E.Script.Clear();
  for (const std::string& L : Lines) E.Script.Add(L);
  return E.Parse(Report);
}

// Script against Plain, then the run's world refresh (every run ends with it, whatever its
// commands changed) against the same plain side, and what the script side spends besides
// the refresh (process CPU time: the machine's load weighs on wall time).
inline void CompareWithRefresh(const std::string& Label, int Rounds, TScriptEngine& E,
                               const std::function<void()>& Script, const std::function<void()>& Plain) {
  const bench::TComparison C = bench::Compare(Rounds, Script, Plain);
  bench::Print(Label, "script", "plain", C, true);
  const bench::TComparison R = bench::Compare(Rounds, [&E] { E.RefreshWorld(); }, Plain);
  bench::Print("  of which the run's world refresh", "refresh", "plain", R, true);
  const double PlainCpu = (C.MedianCpu(false) + R.MedianCpu(false)) / 2;
  const double Rest = C.MedianCpu(true) - R.MedianCpu(true);
  std::printf("  script / plain, cpu: %.2f; without the refresh: %.2f ms, %.2f times the plain side\n",
              PlainCpu > 0 ? C.MedianCpu(true) / PlainCpu : 0, Rest, PlainCpu > 0 ? Rest / PlainCpu : 0);
}

}  // namespace scriptbench
