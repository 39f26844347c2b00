// What the script benchmarks share: the generated world of 2,000 regions and 20 factions
// (bench/gen/bigworld.h) with the script engine installed, the factions' tags, and a run of
// script lines as the end of a turn runs an event file.
#pragma once

#include <cstdio>
#include <cstdlib>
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

}  // namespace scriptbench
