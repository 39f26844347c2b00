// Model change and upgrades of an element: it keeps its UID, hits, cohesion, experience and
// (unless renamed) its name; its abilities are rebuilt from the new model.
#include "core/UProfiler.h"
#include "database/UModel.h"
#include "factions/UFaction.h"
#include "forces/USubUnit.h"

void TSubUnit::ChangeModelType(int32_t NewModelUID, bool Rename) {
  if (!Models || NewModelUID < 0 || NewModelUID >= Models->Count()) {
    Log({"TSubUnit.ChangeModelType", "Erroneous model type when altering SubUnit", UID, Name, "parameter:",
         NewModelUID},
        sevError, true, false, 0);
    return;
  }
  ModelUID = NewModelUID;
  if (Rename) Name = Models->Get(NewModelUID)->Name;
  RebuildAbilities();
}

void TSubUnit::TechUpgradeLastGen(bool Rename) {
  TFaction* F = GetFaction();
  if (!F) {
    Log({"TSubUnit.TechUpgradeLastGen", "No parent faction when altering SubUnit", UID, Name}, sevError, true,
        false, 0);
    return;
  }
  if (TModel* M = GetModel(); M && M->TechUpg >= 0 && Models && M->TechUpg < Models->Count())
    ModelUID = M->TechUpg;
  if (TModel* Last = F->GetCurrentModel(GetModel())) ModelUID = Last->UID;
  if (Rename)
    if (TModel* M = GetModel()) Name = M->Name;
  RebuildAbilities();
}
