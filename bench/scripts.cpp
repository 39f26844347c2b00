// The event scripts on the generated world of 2,000 regions and 20 factions that the hosting
// benchmark hosts: the sample module's event file run as the end of a turn runs it (its
// include, aliases, events, messages to every faction, the framed report and dumps written,
// and the world refreshed), the world refresh alone, and 200 single-event runs of research
// items (each its own engine, its tags replaced, its report written). Beside each, in the same
// rounds, the same host file is loaded. The ratios are script time / load time.
// "bench_scripts items" runs only the item rounds, for a profile of them.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <string>

#include "bench/ScriptBench.h"
#include "control/UGameSim.h"
#include "core/UApplication.h"
#include "core/UGlobVar.h"
#include "host/UHostFiles.h"
#include "platform/UFileSystem.h"
#include "platform/UStringList.h"
#include "scripting/UScriptEngine.h"

int main(int argc, char** argv) {
  const int Rounds = bench::RoundsFromArgs(argc, argv, 9);
  bench::TScratch Scratch("scripts");
  TGameSim& G = scriptbench::MakeWorld(Scratch);
  const std::string Folder = SavesFolder + "\\Big";
  const std::string HostFile = Folder + "\\Big.hst";
  Plat::ForceFolders(Folder);
  TStringList Lines;
  if (!G.Serialize(Lines, nullptr) || !WriteGameText(HostFile, Lines, false)) {
    std::fprintf(stderr, "the host file could not be written\n");
    return 1;
  }
  const double Bytes = static_cast<double>(Lines.Text().size());
  TScriptEngine& E = scriptbench::EngineOf(G);
  const std::string EventFile = EventsFolder + "\\MXB_Sample." + ExtScript;

  auto Load = [&] {
    TStringList In;
    bench::Check(ReadGameText(HostFile, In) && G.UnSerialize(In), "the host file could not be read");
  };
  // The sample file names objects of the sample world (a unit by its unique name, a faction's
  // tag) that this world lacks, and its once-only events sleep after their first run, so the
  // errors it reports here are counted and shown, not required to be none.
  int32_t MinErrors = INT32_MAX, MaxErrors = -1;
  auto EventRun = [&] {
    bench::Check(E.LoadFromFile(EventFile), "the event file could not be read");
    const int32_t Errors = E.Parse(ScriptReportFile);
    bench::Check(Errors >= 0, "the event file did not run");
    MinErrors = std::min(MinErrors, Errors);
    MaxErrors = std::max(MaxErrors, Errors);
  };
  auto Refresh = [&] { E.RefreshWorld(); };
  constexpr int32_t Items = 200;
  auto ItemRuns = [&] {
    for (int32_t I = 0; I < Items; ++I) {
      const std::string Tag = scriptbench::Tag(I % 20);
      TScriptEngine Item(&G);
      Item.TriggerEvent("MXB_Sample", "Royal proclamation \xA4 Skarnholt", {"*FacTag*", "XXX"}, {Tag, Tag},
                        ResReportPrefix + "_" + Tag + "_Item" + std::to_string(I));
    }
  };
  Load();
  if (argc > 1 && std::string(argv[1]) == "items") {
    for (int I = 0; I < Rounds; ++I) ItemRuns();
    Application.RunProgramEndSteps();
    return 0;
  }
  std::printf("event scripts, 2,000 regions, 20 factions, host file %.1f MB, %d rounds\n", Bytes / 1e6, Rounds);
  const bench::TComparison Run = bench::Compare(Rounds, EventRun, Load);
  bench::Print("sample event file, as the turn's end runs it", "run", "load", Run, true);
  std::printf("  (errors the runs reported on this world: %d to %d)\n", MinErrors, MaxErrors);
  const bench::TComparison Ref = bench::Compare(Rounds, Refresh, Load);
  bench::Print("  of which the world refresh", "refresh", "load", Ref, true);
  const bench::TComparison Item = bench::Compare(Rounds, ItemRuns, Load);
  bench::Print("200 single-event item runs", "items", "load", Item, true);
  std::printf("one item run / load: median %.4f min %.4f max %.4f\n", Item.MedianRatio() / Items,
              Item.MinRatio() / Items, Item.MaxRatio() / Items);
  Application.RunProgramEndSteps();
  return 0;
}
