// A script engine that only places: every script entry point does nothing, and the region
// pick of an area is left to the deriving class. The host's game-actor phase asks nothing
// else of the engine.
#pragma once

#include <string>
#include <vector>

#include "factions/UScriptLink.h"

namespace qortest {

class TPickOnlyRunner : public TScriptRunner {
public:
  bool LoadFromFile(const std::string&) override { return false; }
  int32_t Parse(const std::string&) override { return 0; }
  void TriggerEvent(const std::string&, const std::string&, const std::vector<std::string>&,
                    const std::vector<std::string>&, const std::string&) override {}
  void WorldReplaced() override {}
};

}  // namespace qortest
