// Research items with effect events, mastered as the research phase of the end of the turn
// masters them, on the generated world of 2,000 regions and 20 factions: one definition
// discovered and mastered at once by every faction, whose effect event selects the faction
// and raises its morale (a short-lived engine per item: the event loaded, its tags replaced,
// the run's report and dumps written). Beside it, in the same rounds, the same phase masters
// the same item of a definition without an effect event. A second comparison runs the phase
// with the effect events but without the report and dump files, so that their writes can be
// told apart. Every round starts from empty research lists. "--rounds N" sets the rounds.
#include <cstdio>
#include <memory>
#include <string>

#include "bench/ScriptBench.h"
#include "core/UApplication.h"
#include "core/UGlobProc.h"
#include "core/UGlobVar.h"
#include "core/USettings.h"
#include "database/UResearchDef.h"
#include "factions/UFaction.h"
#include "host/UHost.h"
#include "host/UHostedGameSim.h"
#include "platform/UFileSystem.h"

namespace {

void Write(const std::string& Path, const std::string& Text) {
  std::FILE* F = std::fopen(Plat::ToNative(Path).c_str(), "wb");
  bench::Check(F != nullptr, "the effect event file could not be written");
  std::fwrite(Text.data(), 1, Text.size(), F);
  std::fclose(F);
}

std::unique_ptr<TResearchDefs> Definitions(bool WithEvent) {
  auto Defs = std::make_unique<TResearchDefs>();
  auto D = std::make_unique<TResearchDef>();
  D->UID = 0;
  D->Name = "Reforms";
  D->Kind = 1;
  D->BasePerc = 100;  // discovered and mastered in the same pass
  D->BaseProg = 100;
  D->MinProg = 100;
  if (WithEvent) {
    D->TemplateFile = "Effects";
    D->Triggers = "Reforms adopted";
  }
  Defs->Add(D.release());
  return Defs;
}

}  // namespace

int main(int argc, char** argv) {
  const int Rounds = bench::RoundsFromArgs(argc, argv, 9);
  bench::TScratch Scratch("nationalcmds");
  TGameSim& G = scriptbench::MakeWorld(Scratch);
  Plat::ForceFolders(EventsFolder);
  Plat::ForceFolders(ReportFolder);
  Write(EventsFolder + "\\Effects." + ExtScript,
        "StartEvent = Reforms adopted|999|0|NULL|NULL|NULL|NULL\r\nConditions\r\nActions\r\n"
        "SelectFaction = *FacTag*\r\nChangeFacMorale = 5\r\nEndEvent\r\n");
  rulResearches = true;
  Verbosity_Tech = false;
  G.TurnNumber = 2;
  THostedGameSim Hosted(G);
  THost Host(Hosted);
  PrepareBigHosting(G, Host);
  std::unique_ptr<TResearchDefs> With = Definitions(true), Without = Definitions(false);
  const std::string Reports = ReportFolder;
  int64_t Mastered = 0;
  auto Phase = [&](std::unique_ptr<TResearchDefs>& Defs) {
    for (const auto& F : *G.Factions) {
      F->Research.Clear();
      F->Events.Clear();
    }
    G.ResearchDefs = std::move(Defs);
    bench::Check(Host.CheckResearch(), "the research phase failed");
    Defs = std::move(G.ResearchDefs);
    for (const auto& F : *G.Factions) Mastered += F->Research.IsResearched(0) ? 1 : 0;
  };
  auto Events = [&] { Phase(With); };
  auto Plain = [&] { Phase(Without); };
  auto EventsNoFiles = [&] {
    ReportFolder.clear();
    Phase(With);
    ReportFolder = Reports;
  };
  const int32_t Factions = G.Factions->Count();
  std::printf("research items with effect events, 2,000 regions, %d factions, %d rounds, load %s\n", Factions, Rounds,
              bench::LoadAverage().c_str());
  const bench::TComparison C = bench::Compare(Rounds, Events, Plain);
  bench::Print("mastery with effect events vs without", "events", "plain", C, true);
  const bench::TComparison N = bench::Compare(Rounds, EventsNoFiles, Plain);
  bench::Print("  the same without report and dump files", "events", "plain", N, true);
  const double Items = static_cast<double>(Mastered) / (4.0 * Rounds);
  std::printf("  (items mastered a phase: %.1f; the others' factions are not of a kind that researches)\n", Items);
  if (Items > 0)
    std::printf("one effect run, cpu: %.2f ms, of which the report and dump files %.2f ms\n",
                (C.MedianCpu(true) - C.MedianCpu(false)) / Items, (C.MedianCpu(true) - N.MedianCpu(true)) / Items);
  Application.RunProgramEndSteps();
  return 0;
}
