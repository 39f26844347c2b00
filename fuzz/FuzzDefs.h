// The definitions the orders and faction record fuzz targets read records against: three
// factions (AAA, BBB and CCC, the third of kind 3), ten regions in a ring, three structure
// kinds, five models and five unit definitions.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "database/UFactionDef.h"
#include "database/UMap.h"
#include "database/UModel.h"
#include "database/UModuleData.h"
#include "database/UStrucDef.h"
#include "database/UUnitDef.h"

// Fills the shared definition lists with a small fixed world that the targets' factions, stacks
// and regions are then built on. The faction list is completed before it is handed to ModuleData;
// the others are installed empty and filled through their global pointers, so each Set call must
// precede its loop. UIDs count from 0 in order of adding, and other code refers to entries by
// these numbers.
inline void BuildFuzzDefinitions() {
  auto Defs = std::make_unique<TFactionDefs>();
  const char* Tags[] = {"AAA", "BBB", "CCC"};
  for (int32_t I = 0; I < 3; ++I) {
    TFactionDefStruc R;
    R.UID = I;
    R.Kind = I == 2 ? 3 : 0;
    R.Name = Tags[I];
    R.FactionTag = Tags[I];
    R.FactionFileID = Tags[I];
    Defs->Add(std::make_unique<TFactionDef>(R));
  }
  ModuleData().SetFactionDefs(std::move(Defs));
  ModuleData().SetModels(std::make_unique<TModels>());
  const struct {
    const char* Name;
    int32_t Kind, Hits, Cohesion;
  } Ms[] = {{"Line Infantry", 0, 10, 60}, {"Field Guns", 0, 4, 40}, {"General", 0, 1, 10},
            {"Frigate", 2, 3, 50}, {"Hussars", 0, 6, 50}};
  for (const auto& D : Ms) {
    auto M = std::make_unique<TModel>();
    // Read before the Add below, so the UID equals the row's position: Line Infantry is 0, Hussars
    // 4.
    M->UID = Models->Count();
    M->Name = D.Name;
    M->Kind = M->Domain = D.Kind;
    M->Hits = D.Hits;
    M->Cohesion = D.Cohesion;
    if (M->UID == 2) {
      M->LeaderRank = 1;
      M->LandLeader = true;
    }
    Models->Add(std::move(M));
  }
  ModuleData().SetUnitDefs(std::make_unique<TListUnitDefs>());
  // Pairs of model UID and count: unit 0 is two Line Infantry and one Field Guns. Reordering the
  // models would silently change every unit.
  const std::vector<std::vector<std::pair<int32_t, int32_t>>> Us = {
      {{0, 2}, {1, 1}}, {{0, 2}, {1, 2}, {4, 2}}, {{2, 1}, {0, 1}}, {{3, 2}}, {{2, 1}}};
  for (const auto& C : Us) {
    TUnitDefStruc S;
    S.UID = ListUnitDefs->Count();
    S.Name = "Unit " + std::to_string(S.UID);
    auto D = std::make_unique<TUnitDef>(S);
    D->Name = S.Name;
    for (const auto& [Model, N] : C) D->ModelTypes.Add(Model, N);
    ListUnitDefs->Add(std::move(D));
  }
  ModuleData().SetStrucDefs(std::make_unique<TStrucDefs>());
  // City must stay first: the actor fuzzing code builds its cities from structure definition 0.
  const int32_t Kinds[] = {skCity, skFort, skDepot};
  for (int32_t I = 0; I < 3; ++I) {
    TStrucDefStruc R;
    R.UID = I;
    R.Kind = Kinds[I];
    R.Name = "Structure " + std::to_string(I);
    StrucDefs->Add(std::make_unique<TStrucDef>(R));
  }
  ModuleData().SetRegionDefs(std::make_unique<TMap>());
  for (int32_t I = 0; I < 10; ++I) {
    auto R = std::make_unique<TRegionDef>();
    R->UID = I;
    R->Name = "Region " + std::to_string(I);
    R->Links.AddLink((I + 1) % 10);
    // Adding 9 steps back one without going negative: region 0 links to 1 and 9.
    R->Links.AddLink((I + 9) % 10);
    RegionDefs->Add(std::move(R));
  }
}
