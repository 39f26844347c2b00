// Program entry of qor: the command line goes to the application object, which runs the
// program.
#include <iostream>
#include <string>
#include <vector>

#include "ai/UAIEngine.h"
#include "battle/UBattleEngine.h"
#include "core/UApplication.h"
#include "host/UHost.h"
#include "host/UHostPass.h"
#include "scripting/UScriptEngine.h"

namespace {
// The turn host's battle phase fights through the battle engine of the hosted world.
class TEngineBattles : public THostBattles {
public:
  explicit TEngineBattles(THost& Host) : FEngine(Host.Game.World()) {}
  bool CheckBattles(int32_t RegionUID, int32_t Day, std::vector<TFaction*>& Factions) override {
    return FEngine.CheckBattles(RegionUID, Day, Factions);
  }

private:
  TBattleEngine FEngine;
};
}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> Params;
  for (int I = 1; I < argc; ++I) Params.emplace_back(argv[I]);
  Application.SetParams(std::move(Params));
  // The game simulation makes its script engine through this maker.
  MakeScriptEngine = &TScriptEngine::Make;
  // The turn host makes its computer player through this one.
  MakeAIEngine = &TAIEngine::Make;
  // And its battle engine through this one.
  MakeBattleEngine = [](THost& Host) -> std::unique_ptr<THostBattles> { return std::make_unique<TEngineBattles>(Host); };
  return QorMain(std::cout, std::cerr);
}
