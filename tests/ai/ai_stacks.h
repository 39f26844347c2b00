// Stacks made for the computer player's tests: new stacks of a faction in a region, filled with
// the units asked for, the faction's capital region they are often raised in, a test agenda, a
// troop ship that can carry them, and an engine whose force evaluation is scripted per stack so
// that the choices built on it can be checked on their own.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ai/UAIEngine.h"
#include "database/UAbiDef.h"
#include "database/UModel.h"
#include "database/URegionDefs.h"
#include "database/UUnitDef.h"
#include "factions/UFaction.h"
#include "forces/UAIAgenda.h"
#include "forces/UGroup.h"
#include "forces/UUnit.h"
#include "regions/URegion.h"
#include "tests/support/DefBuilders.h"

namespace aitest {

// One unit of a stack to make: its definition, its hits and cohesion in percent (-1: the
// definition's own).
struct TUnitSpec {
  int32_t Def, Hits = -1, Cohesion = -1;
};

// How a stack is made: its kind (-1: the kind its units give), its name, its units' name (with
// the unit's place appended when Numbered) and the update level that closes it.
struct TStackSpec {
  int32_t Kind = 0;
  std::string Name = "_genName";
  std::string UnitName = "Unit ";
  bool Numbered = true;
  uint8_t UpdateLevel = updMove;
};

// A new stack of F in Region with one unit for each entry of Units; every group and unit made is
// checked.
inline TGroup* MakeUnitStack(TFaction& F, int32_t Region, const std::vector<TUnitSpec>& Units,
                             const TStackSpec& S = {}) {
  TGroup* G = F.CreateGroup(F.Regions.Fetch(Region, true), -2, S.Name, S.Kind, 0, false, 0, 1);
  EXPECT_TRUE(G);
  if (!G) return nullptr;
  for (const TUnitSpec& One : Units) {
    TUnit* U = G->CreateUnit(One.Def, -2, S.Numbered ? S.UnitName + std::to_string(G->Count()) : S.UnitName, 4);
    EXPECT_TRUE(U) << One.Def;
    if (U) U->FillFromUnitDef(-1, One.Hits, One.Cohesion, 0);
  }
  G->Update(S.UpdateLevel);
  return G;
}

// One unit of each definition, all at the same hits and cohesion.
inline std::vector<TUnitSpec> UnitsOf(std::initializer_list<int32_t> Defs, int32_t Hits = -1, int32_t Cohesion = -1) {
  std::vector<TUnitSpec> R;
  for (const int32_t D : Defs) R.push_back({D, Hits, Cohesion});
  return R;
}

// The first land region that is one of F's capitals; -1 when none.
inline int32_t CapitalLandRegion(const TFaction& F) {
  const TRegionDefs* Map = GetRegionDefs();
  for (int32_t R = 0; Map && R < Map->Count(); ++R)
    if (Map->IsLand(R) && F.IsCapitalRegion(R)) return R;
  return -1;
}

// An agenda of Kind and Priority in the stack's own region.
inline void AddAgenda(TGroup& G, int32_t Kind, int32_t Priority) {
  TAIADesc D;
  D.OwnerUID = G.UID;
  D.Kind = Kind;
  D.BaseValue = 10;
  D.Fitness = 100;
  D.Priority = Priority;
  D.TargetRegion = G.StartSubSpace;
  G.Agendas.AddFromDesc(D);
}

// The faction's own stacks kept out of a test's way: movable, and held by a Garrison agenda of
// priority 1000, above every bound the steps pick under (which also locks them against static
// splits).
inline void SetStacksAside(TFaction& F) {
  for (const auto& G : F.Groups) {
    G->UnfixAllUnits();
    AddAgenda(*G, 16, 1000);
  }
}

// An ocean-going troop ship whose hold (a stack ability of kind 2) carries 10,000, as a new unit
// definition; its UID. The sample module's ships carry nothing.
inline int32_t AddTroopShipDef(const std::string& Name, int32_t MoveType) {
  auto Hold = std::make_unique<TAbiDef>();
  Hold->UID = AbiDefs->Count();
  Hold->Kind = 2;
  Hold->Appliance = 2;
  Hold->Name = "Hold";
  Hold->Params[0] = 10000;
  TAbiDef* HoldDef = Hold.get();
  AbiDefs->Add(std::move(Hold));
  TModel* Ship = qortest::AddModel(Name, 2, 3, 50);
  Ship->Family = 95;
  Ship->MoveType = MoveType;
  Ship->Weight = -999;  // a ship is never carried
  auto Give = std::make_unique<TAbiModel>();
  Give->UID = HoldDef->UID;
  Give->Definition = HoldDef;
  Give->Level = 1;
  Ship->Abilities.Add(std::move(Give));
  qortest::AddDef(Name, {{Ship->UID, 1}});
  return ListUnitDefs->Count() - 1;
}

// A land unit definition the faction fields (not a lone leader); -1 when none.
inline int32_t LineUnitDef(const TFaction& F) {
  for (const auto& G : F.Groups)
    for (int32_t I = 0; G && I < G->Count(); ++I) {
      const TUnit* U = G->Get(I);
      if (U && U->GetKind() == 0 && !U->IsLeaderOnly() && U->GetUnitDef()) return U->GetUnitDef()->UID;
    }
  return -1;
}

// A new land stack of F in the region with Units units of Def, named Name, its units Name0, Name1...
inline TGroup* MakeStack(TFaction& F, int32_t Region, int32_t Def, int32_t Units, const std::string& Name = "Test") {
  return MakeUnitStack(F, Region, std::vector<TUnitSpec>(static_cast<size_t>(std::max(0, Units)), TUnitSpec{Def}),
                       {0, Name, Name, true, 3});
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
