// Stacks made for the computer player's tests: new stacks of a faction in a region, filled with
// units of a definition the faction already fields, and an engine whose force evaluation is
// scripted per stack so that the choices built on it can be checked on their own.
#pragma once

#include <map>
#include <vector>

#include "ai/UAIEngine.h"
#include "database/UUnitDef.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "forces/UUnit.h"
#include "regions/URegion.h"

namespace aitest {

// A land unit definition the faction fields (not a lone leader); -1 when none.
inline int32_t LineUnitDef(const TFaction& F) {
  for (const auto& G : F.Groups)
    for (int32_t I = 0; G && I < G->Count(); ++I) {
      const TUnit* U = G->Get(I);
      if (U && U->GetKind() == 0 && !U->IsLeaderOnly() && U->GetUnitDef()) return U->GetUnitDef()->UID;
    }
  return -1;
}

// A new land stack of F in the region with Units units of Def.
inline TGroup* MakeStack(TFaction& F, int32_t Region, int32_t Def, int32_t Units, const std::string& Name = "Test") {
  TGroup* G = F.CreateGroup(F.Regions.Fetch(Region, true), -2, Name, 0, 0, false, 0, 1);
  for (int32_t I = 0; G && I < Units; ++I) {
    TUnit* U = G->CreateUnit(Def, -2, Name + std::to_string(I), 4);
    if (U) U->FillFromUnitDef(-1, -1, -1, 0);
  }
  if (G) G->Update(3);
  return G;
}

// Fitness by stack UID (0 for the others); a reinforced evaluation answers PairFitness.
class TScriptedEngine : public TAIEngine {
public:
  using TAIEngine::TAIEngine;
  std::map<int32_t, int32_t> Fitness;
  int32_t PairFitness = 0;
  std::vector<int32_t> Evaluated;
  int32_t EvaluateForce(TFaction&, const TArea*, TRegion&, int32_t, TGroup& G, int32_t Extra) override {
    Evaluated.push_back(G.UID);
    if (Extra != 0) return PairFitness;
    const auto It = Fitness.find(G.UID);
    return It == Fitness.end() ? 0 : It->second;
  }
  bool WasEvaluated(int32_t UID) const {
    for (const int32_t U : Evaluated)
      if (U == UID) return true;
    return false;
  }
};

}  // namespace aitest
