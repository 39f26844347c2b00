// A scenario's set-up script on the generated world of 2,000 regions: twenty factions created
// by script, each with 25 stacks of 4 template units (500 stacks, 2,000 units in all), every
// stack under a reserved UID. Beside it, in the same rounds, the game file holding the same
// world is loaded. The ratio is script time / load time.
#include <cstdio>
#include <string>
#include <vector>

#include "bench/ScriptBench.h"
#include "control/UGameSim.h"
#include "core/UApplication.h"
#include "core/UGlobVar.h"
#include "database/URegionDefs.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "host/UHostFiles.h"
#include "platform/UFileSystem.h"
#include "platform/UStringList.h"
#include "scripting/UScriptEngine.h"

namespace {

constexpr int32_t Factions = 20, GroupsPerFaction = 25, UnitsPerGroup = 4;
constexpr int32_t LineUnitDef = 6;  // a land unit of five elements

// The set-up script: the factions, then each faction's stacks spread over the land regions.
std::vector<std::string> SetupScript() {
  using scriptbench::Tag;
  std::vector<int32_t> Land;
  TRegionDefs* Defs = GetRegionDefs();
  for (int32_t R = 0; Defs && R < Defs->Count(); ++R)
    if (Defs->IsLand(R)) Land.push_back(R);
  std::vector<std::string> S = {"StartEvent = Factions|999999|0|NULL|NULL|NULL|NULL", "Conditions", "Actions"};
  for (int32_t F = 0; F < Factions; ++F) S.push_back("CreateFaction = " + Tag(F));
  S.push_back("EndEvent");
  for (int32_t F = 0; F < Factions; ++F) {
    S.push_back("SelectFaction = " + Tag(F));
    S.push_back("StartEvent = Forces " + Tag(F) + "|999999|0|NULL|NULL|NULL|NULL");
    S.push_back("Conditions");
    S.push_back("Actions");
    for (int32_t G = 0; G < GroupsPerFaction; ++G) {
      const size_t Pick = static_cast<size_t>(F * GroupsPerFaction + G) * 7 % (Land.empty() ? 1 : Land.size());
      S.push_back("SelectRegion = " + std::to_string(Land.empty() ? 0 : Land[Pick]));
      S.push_back("CreateGroup = " + Tag(F) + "_G" + std::to_string(G));
      S.push_back("Apply");
      for (int32_t U = 0; U < UnitsPerGroup; ++U) {
        S.push_back("CreateUnit");
        S.push_back("SetType = " + std::to_string(LineUnitDef));
        S.push_back("Apply");
      }
    }
    S.push_back("EndEvent");
  }
  return S;
}

}  // namespace

int main(int argc, char** argv) {
  const int Rounds = bench::RoundsFromArgs(argc, argv, 9);
  bench::TScratch Scratch("scriptsetup");
  TGameSim& G = scriptbench::MakeWorld(Scratch);
  TScriptEngine& E = scriptbench::EngineOf(G);
  const std::vector<std::string> Script = SetupScript();
  int32_t LastErrors = 0;
  auto SetupRun = [&] {
    G.Flush();
    LastErrors = scriptbench::Run(E, Script, ScriptReportFile);
  };
  // The world the script builds, written once: the load reads the same forces.
  SetupRun();
  int32_t Groups = 0, Units = 0;
  for (int32_t F = 0; F < G.Factions->Count(); ++F)
    for (const auto& Grp : G.Factions->Get(F)->Groups) {
      ++Groups;
      Units += Grp->Count();
    }
  bench::Check(G.Factions->Count() == Factions && Groups == Factions * GroupsPerFaction &&
                   Units == Factions * GroupsPerFaction * UnitsPerGroup,
               "the set-up script did not build its forces");
  const std::string Folder = SavesFolder + "\\ScriptSetup";
  const std::string HostFile = Folder + "\\Setup.hst";
  Plat::ForceFolders(Folder);
  TStringList Lines;
  bench::Check(G.Serialize(Lines, nullptr) && WriteGameText(HostFile, Lines, false), "the game file could not be written");
  auto Load = [&] {
    TStringList In;
    bench::Check(ReadGameText(HostFile, In) && G.UnSerialize(In), "the game file could not be read");
  };
  std::printf("set-up script, 2,000 regions: %d factions, %d stacks, %d units (errors %d), game file %.1f MB, %d rounds\n",
              Factions, Groups, Units, LastErrors, static_cast<double>(Lines.Text().size()) / 1e6, Rounds);
  const bench::TComparison Run = bench::Compare(Rounds, SetupRun, Load);
  bench::Print("set-up script that builds the forces", "script", "load", Run, true);
  Application.RunProgramEndSteps();
  return 0;
}
