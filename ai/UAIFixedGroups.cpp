// Units that cannot move are split off from those that can before the theater steps look for
// groups to move: fixed units first, then static ones (their slowest element moving at 15 % or
// less). Whatever cannot move stands in a group of its own, locked in place by a Garrison
// agenda of priority 1000, which every later step that moves groups passes over.
#include <exception>
#include <string>

#include "ai/UAIEngine.h"
#include "ai/UAIStepLog.h"
#include "factions/UFaction.h"
#include "forces/UAIAgenda.h"
#include "forces/UGroup.h"
#include "forces/UUnit.h"
#include "regions/URegion.h"

namespace {

constexpr int32_t LockPriority = 1000;
constexpr int32_t StaticMoveRatio = 15;

// A new group beside Source, in its region, with its posture, entrenchment, inside flag and
// kind; nil when the faction cannot make one there.
TGroup* MakeSiblingGroup(TFaction& F, TGroup& Source) {
  TRegion* View = Source.pStartRegion();
  if (!View) View = F.Regions.Fetch(Source.StartSubSpace, true);
  if (!View) return nullptr;
  return F.CreateGroup(View, -2, "_genName", Source.GetKind(), Source.Entrenchment, Source.InCS == 1, 0,
                       Source.Posture);
}

// Walks G's units from the last to the first while G holds more than one, moving those that
// Take selects into one new group (made on first need). Returns the new group or nil.
template <class TTake>
TGroup* SplitOff(TFaction& F, TGroup& G, TTake Take) {
  TGroup* New = nullptr;
  for (int32_t I = G.Count() - 1; I >= 0 && G.Count() > 1; --I) {
    TUnit* U = G.GetUnit(I);
    if (!U || !Take(*U)) continue;
    if (!New) New = MakeSiblingGroup(F, G);
    if (!New) return nullptr;
    if (!New->AddUnit(U, 4)) continue;
    TRegion* View = New->pStartRegion();
    if (View && View->GetCityScapeStruc()) New->SetInCS(1);
  }
  return New;
}

}  // namespace

bool TAIEngine::LockFixedGroups(TFaction& F) {
  AILog({"Entering LockFixedGroups (_LFG_)"});
  StartTimer(aistep::StepTimerSlot);
  TGroup* Current = nullptr;
  try {
    // Groups made here are appended to the list and not visited.
    const int32_t N = F.Groups.Count();
    for (int32_t I = 0; I < N; ++I) {
      TGroup* G = Current = F.Groups.Get(I);
      if (!G) continue;
      if (G->IsFixedOrStatic(true, 0) && G->IsMoving()) G->StopMove(true);
      if (!G->IsFixedOrStatic(false, 0)) continue;
      if (G->AreAllUnitsFixed()) {
        G->Agendas.Clear();
        AddGarrisonAgenda(F, F.GetTheaterOfRegion(G->StartSubSpace), *G, nullptr, LockPriority);
        AILog({"_LFG_", G->GetDebugInfo(), "is fixed (garrisoning)"});
        continue;
      }
      TGroup* New = SplitOff(F, *G, [](const TUnit& U) { return U.IsFixed(); });
      if (!New) continue;
      New->UpdateName();
      AddGarrisonAgenda(F, F.GetTheaterOfRegion(New->StartSubSpace), *New, nullptr, LockPriority);
      AILog({"_LFG_", New->GetDebugInfo(), "created in region and fixed (garrisoning)"});
    }
  } catch (const std::exception& E) {
    Log({"TAIEngine.LockFixedGroups", "Exception caught:", Current ? Current->UID : -1,
         Current ? Current->GetName() : std::string(), E.what()},
        sevError, true, false, 0);
    return false;
  }
  AILog({"Ended LockFixedGroups", aistep::ElapsedMs(), "ms"});
  return true;
}

bool TAIEngine::SplitStaticUnits(TFaction& F) {
  AILog({"Entering SplitStaticUnits (_SSU_)"});
  StartTimer(aistep::StepTimerSlot);
  TGroup* Current = nullptr;
  try {
    const int32_t N = F.Groups.Count();
    for (int32_t I = 0; I < N; ++I) {
      TGroup* G = Current = F.Groups.Get(I);
      // A group without units has nothing to lock, whatever its (empty) move ratio says.
      if (!G || G->Count() == 0 || G->GetKind() != 0 || G->Agendas.MaxPriority() == LockPriority) continue;
      if (!G->IsFixedOrStatic(true, StaticMoveRatio)) continue;
      if (G->IsInsideDefendedStructure()) {
        AILog({"_SSU_", G->GetDebugInfo(), "qualify as static but is besieged, eval skipped."});
        continue;
      }
      if (G->AreAllUnitsFixed()) {
        G->Agendas.Clear();
        AddGarrisonAgenda(F, F.GetTheaterOfRegion(G->StartSubSpace), *G, nullptr, LockPriority);
        AILog({"_SSU_", G->GetDebugInfo(), "is made entiredly of fixed units (garrisoning)"});
        continue;
      }
      TGroup* New =
          SplitOff(F, *G, [](const TUnit& U) { return U.GetMinMoveRatio() <= StaticMoveRatio; });
      if (!New) continue;
      New->UpdateName();
      AddGarrisonAgenda(F, F.GetTheaterOfRegion(New->StartSubSpace), *New, nullptr, LockPriority);
      AILog({"_SSU_", New->GetDebugInfo(), "created in region and locked (garrisoning)"});
    }
  } catch (const std::exception& E) {
    Log({"TAIEngine.SplitStaticUnits", "Exception caught:", Current ? Current->UID : -1,
         Current ? Current->GetName() : std::string(), E.what()},
        sevError, true, false, 0);
    return false;
  }
  AILog({"Ended SplitStaticUnits", aistep::ElapsedMs(), "ms"});
  return true;
}
