// What the computer player's land missions share: which stacks of a theater take part, how a
// stack is told apart (usable, mobile, its highest agenda priority), how a unit is detached into
// a stack of its own, and the group picker's criteria these missions ask for.
#pragma once

#include <cstdint>
#include <string>

#include "ai/UAIEngine.h"
#include "ai/UAIPickers.h"
#include "core/UGlobClasses.h"
#include "database/UArea.h"
#include "factions/UFaction.h"
#include "forces/UAIAgenda.h"
#include "forces/UGroup.h"
#include "forces/UUnit.h"
#include "regions/URegion.h"
#include "regions/UStructures.h"

namespace landmis {

// The group picker's criteria the missions use.
using aipick::gpcCombat;
using aipick::gpcGHQPower;
using aipick::gpcPower;
using aipick::gpcSqrtPower;
using aipick::gpcTravelToCenter;

// Goal kinds given here.
constexpr int32_t agAttack = 1, agDefend = 2, agIntercept = 6, agMerge = 8, agGarrison = 16, agKeepPosition = 17,
                  agBreakSiege = 18, agWaitForHelp = 19, agReconRaid = 23, agSynchronize = 27;

// A stack of the theater: it stands in one of the theater's core regions, of any kind. Stacks in
// the regions only the widened theater holds are not the theater's. Every step asks this one test
// of each stack of the faction, so it reads the faction's theater index instead of searching the
// theater's core lines, kept as texts.
inline bool IsTheaterGroup(const TFaction& F, const TGroup& G, const TArea& T) {
  return F.TheaterHasCoreRegion(T, G.StartSubSpace);
}
// Land stack of the theater.
inline bool IsTheaterLandGroup(const TFaction& F, TGroup& G, const TArea& T) {
  return G.GetKind() == 0 && IsTheaterGroup(F, G, T);
}
// Not fixed.
inline bool IsUsable(const TGroup& G) { return !G.IsFixedOrStatic(false, 0); }
// Not fixed, and able to move now.
inline bool IsUsableMobile(const TGroup& G) { return !G.IsFixedOrStatic(true, 0); }
inline int32_t HighestPriority(const TGroup& G) { return G.Agendas.MaxPriority(); }
inline bool HasAgendaOfKind(const TGroup& G, int32_t Kind) { return G.Agendas.BestOfKind(Kind) != nullptr; }

// The stack's unit moved into a new stack of its own in the same region: same kind, posture
// and entrenchment, inside the structure only where there is one. Nil when it cannot be made.
inline TGroup* DetachUnit(TFaction& F, TGroup& G, TUnit& U) {
  TRegion* R = G.pStartRegion();
  if (!R) return nullptr;
  const bool Inside = G.InCS == 1 && R->HasStructures();
  TGroup* N = F.CreateGroup(R, -2, "_genName", G.GetKind(), G.Entrenchment, Inside, 0, G.Posture);
  if (!N) return nullptr;
  if (!N->AddUnit(&U, updMove)) {
    TGroup* Empty = N;
    F.KillGroup(Empty, true);
    return nullptr;
  }
  N->UpdateName();
  return N;
}

// "UID name" of a stack, for the failure lines.
inline std::string GroupText(const TGroup* G) { return G ? std::to_string(G->UID) + " " + G->GetName() : "Unknown"; }

}  // namespace landmis
