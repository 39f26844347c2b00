// Small in-code builders of models and unit definitions for test worlds: each adds to the
// module's current lists (Models, ListUnitDefs) with the next UID.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

#include "database/UModel.h"
#include "database/UUnitDef.h"

namespace qortest {

inline TModel* AddModel(const std::string& Name, int32_t Kind, int32_t Hits, int32_t Cohesion,
                        int32_t ProgRate = -1) {
  auto M = std::make_unique<TModel>();
  M->UID = Models->Count();
  M->Name = Name;
  M->Kind = Kind;
  M->Domain = Kind;
  M->Hits = Hits;
  M->Cohesion = Cohesion;
  M->ProgRate = ProgRate;
  TModel* R = M.get();
  Models->Add(std::move(M));
  return R;
}

// A unit definition of Composition's (model UID, count) pairs.
inline void AddDef(const std::string& Name,
                   std::initializer_list<std::pair<int32_t, int32_t>> Composition) {
  TUnitDefStruc S;
  S.UID = ListUnitDefs->Count();
  S.Name = Name;
  auto D = std::make_unique<TUnitDef>(S);
  D->Name = Name;
  for (const auto& [Model, N] : Composition) D->ModelTypes.Add(Model, N);
  ListUnitDefs->Add(std::move(D));
}

}  // namespace qortest
