// Arbitrary bytes as the scenario's event file, run as the end of a turn runs it on the
// sample module's game at turn 1, with the module's include and alias files. The report is
// framed, nothing is written but the report and its dumps, and nothing may crash, hang or
// leak; no class count goes below 0, every share list reads back, and no two objects share
// a UID, even across the runs between two readings of the game.
#include <cstdint>
#include <set>
#include <string>

#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "forces/UUnit.h"
#include "fuzz/ScriptFuzz.h"
#include "regions/URegionCommon.h"

namespace {

// Creations take reserved or fresh UIDs: no two stacks, units or elements of the game may
// share one, whatever the script did.
void CheckUniqueUIDs() {
  std::set<int32_t> Seen;
  auto See = [&](int32_t UID) {
    if (!Seen.insert(UID).second) scriptfuzz::Fail("two objects share the UID " + std::to_string(UID));
  };
  for (int32_t F = 0; F < GameSim->Factions->Count(); ++F)
    for (const auto& G : GameSim->Factions->Get(F)->Groups) {
      See(G->UID);
      for (const auto& U : *G) {
        See(U->UID);
        for (const auto& X : *U) See(X->UID);
      }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool Ready = (scriptfuzz::Setup("script_run"), scriptfuzz::LoadSampleGame(true), true);
  (void)Ready;
  scriptfuzz::StartGameRun();
  scriptfuzz::RunAsEventFile(Data, Size);
  // Whatever the population commands did: no class below 0, every share list reads back.
  for (int32_t R = 0; R < GameSim->RegionCmns->Count(); ++R) {
    TRegionCmn& C = *GameSim->RegionCmns->Get(R);
    for (int32_t K = 0; K < TRegionCmn::PopClassCount; ++K)
      if (C.PopClass(K) < 0) scriptfuzz::Fail("a class count below 0 in region " + std::to_string(R));
    for (const TDoubleList* L : {&C.EthnicPerc, &C.ReligionPerc}) {
      TDoubleList Back;
      Back.UnSerialize(L->Serialize(), true);
      if (Back.Serialize() != L->Serialize()) scriptfuzz::Fail("a share list that does not read back in region " + std::to_string(R));
    }
  }
  CheckUniqueUIDs();
  return 0;
}
