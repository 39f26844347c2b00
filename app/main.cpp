// Program entry of qor: the command line goes to the application object, which runs the
// program.
#include <iostream>
#include <string>
#include <vector>

#include "ai/UAIEngine.h"
#include "core/UApplication.h"
#include "host/UHostPass.h"
#include "scripting/UScriptEngine.h"

int main(int argc, char** argv) {
  std::vector<std::string> Params;
  for (int I = 1; I < argc; ++I) Params.emplace_back(argv[I]);
  Application.SetParams(std::move(Params));
  // The game simulation makes its script engine through this maker.
  MakeScriptEngine = &TScriptEngine::Make;
  // The turn host makes its computer player through this one.
  MakeAIEngine = &TAIEngine::Make;
  return QorMain(std::cout, std::cerr);
}
