/*
 * Keeps a list of particles and advances them frame by frame. AddParticle appends to the list,
 * UpdateAll moves each particle along its trajectory and then erases those that left the map, and
 * DropOne makes room. AddParticle doesn't consult CanAdd, so a caller that wants the cap kept must
 * ask first.
 */
#include "core/UParticleEngine.h"

#include <algorithm>

#include "core/UGlobProc.h"
#include "core/UGlobProcCalendar.h"
#include "core/USettings.h"
#include "core/USharedRecords.h"
#include "core/UTrigo.h"

void TDriftEquation::Move(TParticle& P) const {
  // Without acceleration the speed is left as it is, even outside MinSpeed to MaxSpeed.
  if (Acceleration != 0) P.Speed = std::max(MinSpeed, std::min(MaxSpeed, P.Speed + Acceleration));
  // Equal bounds switch off both the random turns and the clamp.
  if (MinHeading != MaxHeading) {
    if (PresentationRandom(TurnChance) == 0) {
      // Integer division: a draw of 25 turns the heading by 3, and the least turn is 1.
      const int32_t Turn = PresentationRandom(TurnRange) / 10 + 1;
      P.Heading += PresentationRandom(2) == 0 ? -Turn : Turn;
    }
    P.Heading = std::clamp(P.Heading, MinHeading, MaxHeading);
  }
  if (P.Speed != 0) MovePoint(P.X, P.Y, P.Speed, static_cast<float>(P.Heading));
}

const TDriftEquation& SharedDrift() {
  static const TDriftEquation Drift;
  return Drift;
}

bool IsInsideMap(int32_t X, int32_t Y) {
  // Both edges count as inside, so X == sysGameSimWidth still passes.
  return X >= 0 && X <= sysGameSimWidth && Y >= 0 && Y <= sysGameSimHeight;
}

TParticleEngine::TParticleEngine(int32_t ACap) : Cap(ACap) {}

TParticleEngine::~TParticleEngine() = default;

TParticle* TParticleEngine::GetParticle(int32_t Index) const {
  return Index >= 0 && Index < Count() ? FItems[static_cast<size_t>(Index)].get() : nullptr;
}

void TParticleEngine::UpdateAll(const TRenderInfos& Frame) {
  // The definitions' animation cycles, their end and their sounds come with the particle
  // definitions of the media library; until then a particle lives until it leaves the map.
  for (const auto& P : FItems) {
    ++P->Lifetime;
    // Taken before the move, so the flag describes the position the particle is leaving.
    P->OutOfView = Frame.IsPointOutOfView(static_cast<int32_t>(P->X), static_cast<int32_t>(P->Y));
    if (P->Trajectory) P->Trajectory->Move(*P);
    // The casts cut toward zero: -0.5 becomes 0 and is still inside.
    if (!IsInsideMap(static_cast<int32_t>(P->X), static_cast<int32_t>(P->Y))) P->Finished = true;
  }
  std::erase_if(FItems, [](const std::unique_ptr<TParticle>& P) { return P->Finished; });
}

int32_t TParticleEngine::CountInView() const {
  return static_cast<int32_t>(
      std::count_if(FItems.begin(), FItems.end(), [](const auto& P) { return !P->OutOfView; }));
}

// Particles out of view don't count against the cap; -1 means no limit.
bool TParticleEngine::CanAdd() const { return Cap == -1 || CountInView() < Cap; }

void TParticleEngine::DropOne(bool PreferOutside) {
  if (FItems.empty()) return;
  // New particles go to the end, so the first is the oldest.
  auto It = FItems.begin();
  if (PreferOutside) {
    auto Outside = std::find_if(FItems.begin(), FItems.end(), [](const auto& P) { return P->OutOfView; });
    if (Outside != FItems.end()) It = Outside;
  }
  FItems.erase(It);
}

TParticle* TParticleEngine::AddParticle(int32_t Definition, int32_t Layer, int32_t UID, int32_t X,
                                        int32_t Y, int32_t MapWidth, int32_t MapHeight) {
  if (X == -1) X = PresentationRandom(MapWidth);
  if (Y == -1) Y = PresentationRandom(MapHeight);
  auto P = std::make_unique<TParticle>();
  P->UID = MakeSystemUID(UID);
  P->DefUID = Definition;
  P->Layer = Layer;
  P->X = static_cast<float>(X);
  P->Y = static_cast<float>(Y);
  // The definition's images and birth sound are the media library's.
  FItems.push_back(std::move(P));
  return FItems.back().get();
}
