// The offerable diplomatic items of the 20 factions of the generated world, each faction
// listing what it may offer every other: with options whose condition event runs once per
// option and pair (a short-lived engine per listing, the event loaded, its tags replaced, its
// report written), beside the same options without condition events, in the same rounds. The
// condition events are also run by hand for every pair without report files (Parse with no
// report name), so that the report writes can be told apart.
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
  // The condition: the sender selected and tested, then the answer.
  const std::string Event =
      "StartEvent = Offer|999|0|NULL|NULL|NULL|NULL\r\nConditions\r\nSelectFaction = *FacTagSender*\r\n"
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
  // The condition events alone, each pair's event loaded and run without a report file.
  auto NoReports = [&] {
    for (const auto& S : *G.Factions)
      for (const auto& R : *G.Factions) {
        if (S == R) continue;
        std::unique_ptr<TScriptRunner> E = MakeScriptEngine(G);
        auto& Engine = *static_cast<TScriptEngine*>(E.get());
        for (int32_t I = 0; I < Options; ++I) {
          Engine.LoadEventFromFile("Offer", EventsFolder + "\\Offers." + ExtScript);
          Engine.ReplaceTag("*FacTagSender*", S->GetFactionDef() ? S->GetFactionDef()->FactionTag : std::string());
          Engine.Parse("");
        }
      }
  };
  const int32_t Pairs = G.Factions->Count() * (G.Factions->Count() - 1);
  std::printf("offerable items, %d factions, %d options, %d pairs, %d rounds\n", G.Factions->Count(), Options, Pairs,
              Rounds);
  const bench::TComparison C = bench::Compare(Rounds, Conditioned, Plain);
  bench::Print("options with condition events vs without", "conditions", "plain", C, true);
  const bench::TComparison N = bench::Compare(Rounds, NoReports, Plain);
  bench::Print("the condition runs without report files vs the plain listing", "runs", "plain", N, true);
  std::printf("  (items offered over all rounds: %lld)\n", static_cast<long long>(Offered));
  Application.RunProgramEndSteps();
  return 0;
}
