// Particles over the map (the weather's among them): an owning list of particles with a cap
// on how many may stand in view, and the trajectories they follow. The game world owns its
// engines, so the list and the movement live here below it; turning particles into display
// elements is the front end's. Every random step comes from the presentation's generator:
// particles never move the game's draws.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class TParticle;
class TRenderInfos;

// How a particle moves each frame. The plain trajectory stands still.
class TTrajectory {
public:
  virtual ~TTrajectory() = default;
  virtual void Move(TParticle& P) const { (void)P; }
};

// A drift: now and then the heading turns by a few degrees, within its limits, and the
// particle moves by its speed along it.
class TDriftEquation : public TTrajectory {
public:
  int32_t MinHeading = -20, MaxHeading = 20;  // degrees
  int32_t TurnRange = 100;                    // a turn is Random(TurnRange) div 10 + 1 degrees
  int32_t TurnChance = 3;                     // a turn happens when Random(TurnChance) is 0
  float Acceleration = 0;                     // added to the speed each frame
  float MaxSpeed = 5.0f, MinSpeed = 1.0f;
  void Move(TParticle& P) const override;
};

// The one shared default drift, with the values above.
const TDriftEquation& SharedDrift();

class TParticle {
public:
  int32_t UID = -1;
  int32_t DefUID = 0;     // its particle definition
  int32_t Layer = 0;      // display layer
  float X = 0, Y = 0;     // map position
  int32_t Heading = 0;    // degrees
  float Speed = 0;        // map units per frame
  int32_t Lifetime = 0;   // frames since birth
  int32_t Tag = 0;        // which of the definition's six images (0 .. 5) is drawn
  bool OutOfView = false; // outside the visible map rectangle at the last update
  bool Finished = false;  // queued to be freed at the end of the update
  const TTrajectory* Trajectory = nullptr;  // shared, not owned; nil stands still
};

// True when the map point lies on the map: 0 .. "sysGameSimWidth", 0 .. "sysGameSimHeight".
bool IsInsideMap(int32_t X, int32_t Y);

class TParticleEngine {
public:
  // Cap: how many particles may stand in view before no more are added; -1 no limit.
  explicit TParticleEngine(int32_t Cap);
  ~TParticleEngine();
  TParticleEngine(const TParticleEngine&) = delete;
  TParticleEngine& operator=(const TParticleEngine&) = delete;

  int32_t Cap;

  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  void Clear() { FItems.clear(); }
  TParticle* GetParticle(int32_t Index) const;
  // Moves every particle one frame (noting whether it stands outside the frame's view), then
  // frees the particles that left the map.
  void UpdateAll(const TRenderInfos& Frame);
  // Particles whose out-of-view flag is clear.
  int32_t CountInView() const;
  // True when the cap is -1 or fewer than Cap particles stand in view.
  bool CanAdd() const;
  // Frees one particle: with PreferOutside the first one outside the view when there is one,
  // else the first of the list; nothing on an empty engine.
  void DropOne(bool PreferOutside);
  // A new particle of the definition on the layer at (X, Y), appended: X -1 takes a random X
  // below MapWidth, then Y -1 a random Y below MapHeight. UID -2 draws a new interface UID,
  // -1 stays -1. Its tag starts at 0; it stands still until given a trajectory.
  TParticle* AddParticle(int32_t Definition, int32_t Layer, int32_t UID, int32_t X, int32_t Y,
                         int32_t MapWidth, int32_t MapHeight);

private:
  std::vector<std::unique_ptr<TParticle>> FItems;
};
