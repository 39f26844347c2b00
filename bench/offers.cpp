// The offerable diplomatic items of the 20 factions of the generated world, each faction
// listing what it may offer every other: with options whose condition event runs once per
// option and pair (a short-lived engine per pair's listing, the event read once in it, its
// tags replaced, its report and dumps written), beside the same options without condition
// events, in the same rounds. The listing is also measured with no script-report folder, so
// that the report and dump writes can be told apart.
#include <cstdio>
#include <memory>
#include <string>

#include "bench/ScriptBench.h"
#include "control/UGameSim.h"
#include "core/UApplication.h"
#include "core/UGlobVar.h"
#include "core/USettings.h"
#include "database/UDiplomacyDef.h"
#include "database/UFactionDef.h"
#include "factions/UDiplomacy.h"
#include "factions/UFaction.h"
#include "platform/UFileSystem.h"
#include "scripting/UScriptEngine.h"

namespace {

constexpr int32_t Options = 5;

void Write(const std::string& Path, const std::string& Text) {
  std::FILE* F = std::fopen(Plat::ToNative(Path).c_str(), "wb");
  bench::Check(F != nullptr, "the condition file could not be written");
  std::fwrite(Text.data(), 1, Text.size(), F);
  std::fclose(F);
}

}  // namespace

int main(int argc, char** argv) {
  const int Rounds = bench::RoundsFromArgs(argc, argv, 7);
  bench::TScratch Scratch("offers");
  TGameSim& G = scriptbench::MakeWorld(Scratch);
  rulDiplomacyMode = 2;
  Plat::ForceFolders(EventsFolder);
  Plat::ForceFolders(ReportFolder);
  DICondReportPrefix = ReportFolder + "\\DICondReport";
  // The condition: the sender selected and tested, then the answer. An event stops at its
  // most occurrences, and every run counts one: the most is set beyond what the rounds run.
  const std::string Event =
      "StartEvent = Offer|1000000000|0|NULL|NULL|NULL|NULL\r\nConditions\r\nSelectFaction = *FacTagSender*\r\n"
      "EvalFactionSel\r\nActions\r\nEnableDiploItem\r\nEndEvent\r\n";
  Write(EventsFolder + "\\Offers." + ExtScript, Event);
  auto MakeOptions = [&](bool WithCondition) {
    auto L = std::make_unique<TDiplomacyDefList>();
    for (int32_t I = 0; I < Options; ++I) {
      auto* D = new TDiplomacyDef();
      D->UID = I;
      D->Name = "Option" + std::to_string(I);
      D->Kind = 0;
      D->Family = dfAll;
      if (WithCondition) {
        D->TemplateFile = "Offers";
        D->ComplexConditions = "Offer";
      }
      L->Add(D);
    }
    return L;
  };
  std::unique_ptr<TDiplomacyDefList> With = MakeOptions(true), Without = MakeOptions(false);
  int64_t Offered = 0;
  auto ListAll = [&] {
    for (const auto& S : *G.Factions)
      for (const auto& R : *G.Factions) {
        if (S == R) continue;
        TDiploItemList L;
        S->GetDiploItemList(R.get(), dfAll, false, &L);
        Offered += L.Count();
      }
  };
  auto Conditioned = [&] {
    G.DiplomacyDefs = std::move(With);
    ListAll();
    With = std::move(G.DiplomacyDefs);
  };
  auto Plain = [&] {
    G.DiplomacyDefs = std::move(Without);
    ListAll();
    Without = std::move(G.DiplomacyDefs);
  };
  // The same listing with no script-report folder: no report or dump is written, so that
  // the runs can be told apart from the files they write.
  auto NoFiles = [&] {
    const std::string Folder = ReportFolder;
    ReportFolder.clear();
    Conditioned();
    ReportFolder = Folder;
  };
  // Every condition holds: both listings offer the same items.
  Offered = 0;
  Conditioned();
  const int64_t WithConditions = Offered;
  Offered = 0;
  Plain();
  bench::Check(WithConditions == Offered && Offered > 0,
               "the listings with and without conditions offer " + std::to_string(WithConditions) + " and " +
                   std::to_string(Offered) + " items");
  Offered = 0;
  const int32_t Pairs = G.Factions->Count() * (G.Factions->Count() - 1);
  std::printf("offerable items, %d factions, %d options, %d pairs, %d rounds\n", G.Factions->Count(), Options, Pairs,
              Rounds);
  const bench::TComparison C = bench::Compare(Rounds, Conditioned, Plain);
  bench::Print("options with condition events vs without", "conditions", "plain", C, true);
  const bench::TComparison N = bench::Compare(Rounds, NoFiles, Plain);
  bench::Print("the same without report and dump files vs without condition events", "no files", "plain", N, true);
  std::printf("  (items offered over all rounds: %lld)\n", static_cast<long long>(Offered));
  Application.RunProgramEndSteps();
  return 0;
}
