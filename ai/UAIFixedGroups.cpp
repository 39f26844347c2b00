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

// G locked whole where all its units are fixed; else the units Take selects split off into a
// new group locked in their place. Tag and the two texts name the step in the log.
template <class TTake>
void LockInPlace(TAIEngine& E, TFaction& F, TGroup& G, const char* Tag, const char* WholeText, const char* SplitText,
                 TTake Take) {
  if (G.AreAllUnitsFixed()) {
    G.Agendas.Clear();
    E.AddGarrisonAgenda(F, F.GetTheaterOfRegion(G.StartSubSpace), G, nullptr, LockPriority);
    TAIEngine::AILog({Tag, G.GetDebugInfo(), WholeText});
    return;
  }
  TGroup* New = SplitOff(F, G, Take);
  if (!New) return;
  New->UpdateName();
  E.AddGarrisonAgenda(F, F.GetTheaterOfRegion(New->StartSubSpace), *New, nullptr, LockPriority);
  TAIEngine::AILog({Tag, New->GetDebugInfo(), SplitText});
}

// Visits the groups the faction holds as the step starts: groups made meanwhile are appended to
// the list and not visited. False when an exception stopped the walk, reported under Step with
// the group it stopped at.
template <class TVisit>
bool ForEachStartingGroup(TFaction& F, const char* Step, TVisit Visit) {
  TGroup* Current = nullptr;
  try {
    const int32_t N = F.Groups.Count();
    for (int32_t I = 0; I < N; ++I) {
      TGroup* G = Current = F.Groups.Get(I);
      if (G) Visit(*G);
    }
  } catch (const std::exception& E) {
    Log({Step, "Exception caught:", Current ? Current->UID : -1, Current ? Current->GetName() : std::string(), E.what()},
        sevError, true, false, 0);
    return false;
  }
  return true;
}

}  // namespace

bool TAIEngine::LockFixedGroups(TFaction& F) {
  AILog({"Entering LockFixedGroups (_LFG_)"});
  StartTimer(aistep::StepTimerSlot);
  const bool Done = ForEachStartingGroup(F, "TAIEngine.LockFixedGroups", [&](TGroup& G) {
    if (G.IsFixedOrStatic(true, 0) && G.IsMoving()) G.StopMove(true);
    if (!G.IsFixedOrStatic(false, 0)) return;
    LockInPlace(*this, F, G, "_LFG_", "is fixed (garrisoning)", "created in region and fixed (garrisoning)",
                [](const TUnit& U) { return U.IsFixed(); });
  });
  if (!Done) return false;
  AILog({"Ended LockFixedGroups", aistep::ElapsedMs(), "ms"});
  return true;
}

bool TAIEngine::SplitStaticUnits(TFaction& F) {
  AILog({"Entering SplitStaticUnits (_SSU_)"});
  StartTimer(aistep::StepTimerSlot);
  const bool Done = ForEachStartingGroup(F, "TAIEngine.SplitStaticUnits", [&](TGroup& G) {
    // A group without units has nothing to lock, whatever its (empty) move ratio says.
    if (G.Count() == 0 || G.GetKind() != 0 || G.Agendas.MaxPriority() == LockPriority) return;
    if (!G.IsFixedOrStatic(true, StaticMoveRatio)) return;
    if (G.IsInsideDefendedStructure()) {
      AILog({"_SSU_", G.GetDebugInfo(), "qualify as static but is besieged, eval skipped."});
      return;
    }
    LockInPlace(*this, F, G, "_SSU_", "is made entiredly of fixed units (garrisoning)",
                "created in region and locked (garrisoning)",
                [](const TUnit& U) { return U.GetMinMoveRatio() <= StaticMoveRatio; });
  });
  if (!Done) return false;
  AILog({"Ended SplitStaticUnits", aistep::ElapsedMs(), "ms"});
  return true;
}
