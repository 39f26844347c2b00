// One computer faction's turn: its header, its data and dumps, the faction-wide decisions, the
// military steps of every theater in prevalence order, the main attack-defense pass, the fleet
// operations of the naval theaters, the agenda application, and last the orders file, the same
// file a human player sends. The order of the steps is fixed: later steps read what earlier
// ones left in the faction, its groups and the engine's scratch state.
#include <exception>
#include <memory>
#include <stdexcept>

#include "ai/UAIEngine.h"
#include "control/UGameFile.h"
#include "control/UGameSim.h"
#include "core/URandomBag.h"
#include "core/USettings.h"
#include "database/UArea.h"
#include "database/UFactionDef.h"
#include "factions/UFaction.h"
#include "regions/UWorld.h"

namespace {

// The two amphibious steps of every theater may be switched off here.
constexpr bool AmphibiousStepsEnabled = true;

// The faction record is written in full while an orders file is made of it, whatever file the
// host is writing meanwhile.
class TOrdersFileMode {
public:
  explicit TOrdersFileMode(TWorld& W) : FState(W.Host), FFull(W.Host.FullWrite) { FState.FullWrite = true; }
  ~TOrdersFileMode() { FState.FullWrite = FFull; }
  TOrdersFileMode(const TOrdersFileMode&) = delete;
  TOrdersFileMode& operator=(const TOrdersFileMode&) = delete;

private:
  THostState& FState;
  bool FFull;
};

}  // namespace

bool TAIEngine::Process(int32_t FactionUID) {
  TWorld& W = World();
  TFaction* F = W.Factions ? W.Factions->GetFactionByUID(FactionUID, true) : nullptr;
  if (!F) {
    AILog({"TAIEngine.Process, faction not found", FactionUID}, FullDebugAI ? sevWarning : sevReport);
    return false;
  }
  try {
    AILog({""});
    SetProgress(0);
    StepProgress(1, 100);
    AtPeace = F->IsAtPeace();
    Dormant = AtPeace && F->GetFactionKind() != 0;
    const int32_t FirstTurn = pGameSim ? pGameSim->StartTurn : 0;
    AILog({"*** Starting Process on", F->GetName(), "AILevel", F->AILevel, "Kind:", F->GetFactionKind(), "Dormant",
           Dormant ? "YES" : "NO", "Turn:", W.TurnNumber - FirstTurn, pHost->Game.GetGameFileName(), "***"});
    if (F->AILevel != 0 || aiAllDumps) {
      if (!InitAndDumpData(*F)) throw std::runtime_error(std::to_string(F->UID) + " " + F->GetName() + " InitAndDumpData");
    }
    // A human's faction: no decisions and no orders file.
    if (F->AILevel == 0) return true;

    // The weighted draw of the main attack-defense pass, made for the faction's pass.
    auto Bag = std::make_unique<TRandomBag>();
    AILog({"*** Faction-wide algorithms ***"});
    HandleFinancialsOptions(*F);
    StepProgress(1, 15);
    HandleDraftingOptions(*F);
    StepProgress(1, 15);
    HandlePoliticalOptions(*F);
    StepProgress(1, 15);
    BuildReplacements(*F);
    StepProgress(1, 16);
    HandleEconomicalOptions(*F);
    BuildNewUnits(*F);
    StepProgress(1, 17);

    if (!Dormant) {
      ManageFleetsComposition(*F);
      CallFleet(*F);
      StepProgress(1, 18);
      LockFixedGroups(*F);
      StepProgress(1, 19);
      SplitStaticUnits(*F);
      StepProgress(1, 20);
      CalcPlannedLandingRegions(*F);
      StepProgress(1, 21);
      EnableStagingRegions(*F);
      SetProgress(25);

      // A land theater with a prevalence or land forces of the faction runs the theater steps.
      auto Selected = [](const TArea& T, int32_t Value) { return (Value != 0 || T.OwnPowLand != 0) && T.IsLand(); };
      for (int32_t I = 0; I < TheaterOrder.Count(); ++I) {
        TArea* T = GetTheater(*F, TheaterOrder.Keys.GetInt(I));
        if (!T || !Selected(*T, TheaterOrder.IntValues.GetInt(I))) continue;
        AILog({" "});
        AILog({"*** Theaters algorithms", T->UID, T->Name, "***"});
        PoolToGHQStack(*F, *T);
        StepProgress(1, 75);
        // Only the faction's most prevalent theater, selected or not, takes the first-theater flag.
        ManageGHQ(*F, *T, I == 0);
        StepProgress(1, 75);
        CombineUnitsHQ(*F, *T);
        StepProgress(1, 75);
        PrivilegedCombine(*F, *T);
        StepProgress(1, 75);
        DefendCapitalRegion(*F, *T);
        StepProgress(1, 75);
        ReconAndRaids(*F, *T);
        StepProgress(1, 75);
        SplitGroups(*F, *T);
        StepProgress(1, 75);
        CheckBesiegedGroups(*F, *T);
        StepProgress(1, 75);
        DetachDamagedUnits(*F, *T);
        StepProgress(1, 75);
        GarrisonObjectives(*F, *T);
        StepProgress(1, 75);
        RepairRailNetwork(*F, *T);
        StepProgress(1, 75);
        CheckBesieging(*F, *T);
        StepProgress(1, 75);
        EvacuateForce(*F, *T);
        StepProgress(1, 75);
        CheckSimpleLanding(*F, *T);
        StepProgress(1, 75);
        CheckLeaders(*F, *T);
        StepProgress(1, 75);
        MakeSuperiorGroup(*F, *T);
        StepProgress(1, 75);
        if (AmphibiousStepsEnabled) AmpibiousStaging(*F, *T);
        StepProgress(1, 75);
        if (AmphibiousStepsEnabled) AmphibiousLaunching(*F, *T);
        StepProgress(1, 75);
        AssignFleetsOperations(*F, *T);
        StepProgress(1, 75);
        BuildAssets(*F, *T);
        StepProgress(1, 75);
        SplitSupports(*F, *T);
        StepProgress(1, 75);
        CheckForLandResupply(*F, *T);
        StepProgress(1, 75);
        KeepPosition(*F, *T);
        StepProgress(1, 75);
        MergeThreathenedGroups(*F, *T);
        StepProgress(1, 75);
        CheckLocalOpportunities(*F, *T);
        StepProgress(1, 75);
        AILog({" "});
      }
      for (int32_t I = 0; I < TheaterOrder.Count(); ++I) {
        TArea* T = GetTheater(*F, TheaterOrder.Keys.GetInt(I));
        if (!T || !Selected(*T, TheaterOrder.IntValues.GetInt(I))) continue;
        AILog({" "});
        AILog({"*** Pre Iterations algorithms, Extended Theater", T->UID, T->Name, "***"});
        DistantGarrison(*F, *T);
        StepProgress(1, 75);
        AILog({" "});
      }
      const bool HasGroups = F->Groups.Count() > 0;
      if (HasGroups) {
        F->UpdateGroupNames();
        AILog({"All theaters prepared, AllOwnPowLand:", AllOwnPowLand, "AllOppPowLand:", AllOppPowLand,
               "AllOwnPowNav:", AllOwnPowNav, "AllOppPowNav", AllOppPowNav});
      }
      SetProgress(75);
      MainAttackDefense(*F, *Bag);
      for (int32_t I = 0; I < TheaterOrder.Count(); ++I) {
        StepProgress(1, 95);
        TArea* T = GetTheater(*F, TheaterOrder.Keys.GetInt(I));
        if (T && !T->IsLand() && T->OwnPowNav != 0) AssignFleetsOperations(*F, *T);
      }
      SetProgress(95);
      // Without its agendas applied the faction sends no orders this turn.
      if (HasGroups && !ApplyAgenda(*F)) return false;
    }
    SetProgress(98);
    if (!rulNoOrderFileForAI || aiFlushOnCalc) WriteOrdersFile(*F);
    Bag.reset();
    SetProgress(-1);
    return true;
  } catch (const std::exception& E) {
    Log({"TAIEngine.Process - Main", "Exception caught:", E.what()}, sevCritical, true, false, 0);
    return false;
  }
}

void TAIEngine::WriteOrdersFile(TFaction& F) {
  // The identifier names a file of the game folder: one plain name, never a way out of it.
  const std::string ID = F.GetFileID();
  if (!IsSafeFileID(ID))
    throw std::runtime_error("the file identifier \"" + ID + "\" of " + F.GetName() + " names no orders file");
  TStringList Lines;
  {
    TOrdersFileMode Mode(World());
    F.Serialize(Lines);
  }
  const std::string FileName = pHost->OrdersFileOf(F);
  // Written beside, then renamed over the old file (zipped under the game files' password with
  // "UseZip"); a failed write leaves the old file, or none, and nothing half-made beside it.
  if (!SaveGameText(FileName, Lines, UseZip)) throw std::runtime_error("the orders file " + FileName + " could not be written");
  AILog({"Orders file written:", FileName});
}
