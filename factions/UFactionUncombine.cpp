// The faction's uncombining of its combined units (the host, before the orders are merged and
// in the stack reset phase): every unit without a leader that absorbed other units becomes its
// first merged unit again and gives back the units merged into it.
#include <exception>
#include <vector>

#include "core/UProfiler.h"
#include "database/UUnitDef.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "forces/UUnit.h"

void TFaction::UncombineAll() {
  try {
    // The stacks from the last to the first; their units in list order, as they were before
    // any was given back (the units given back have no history of their own).
    for (int32_t G = Groups.Count() - 1; G >= 0; --G) {
      TGroup* Group = Groups.Get(G);
      if (!Group) continue;
      std::vector<TUnit*> Units;
      for (int32_t I = 0; I < Group->Count(); ++I) Units.push_back(Group->Get(I));
      for (TUnit* U : Units) {
        if (U->HasLeader() || U->GetCombinedCount() == 0) continue;
        const TUnitDef* First = U->GetCombinedUnitDef(0);
        if (!First) {
          Log({"TFaction.UncombineAll", "Unknown unit definition in the combination history of unit (UID/Name):",
               U->UID, U->GetName()},
              sevError, true, false, 0);
          continue;
        }
        U->FormationLevel = 0;
        U->UnitType = First->UID;
        U->Name = First->Name;
        U->FlavorName.clear();
        U->ShownUnitTypeCache = -1;
        U->DefModelCountCache = -1;
        // Uncombine answers false once nothing more could be given back.
        while (U->CanUncombine() && U->Uncombine(false, false)) {
        }
      }
    }
  } catch (const std::exception& E) {
    Log({"TFaction.UncombineAll", "Exception caught:", E.what(), UID, GetName()}, sevError, true, false, 0);
  }
}
