#pragma once

// The running estimate of the listener's room that drives the reverb: 26 physics rays around the
// listener twenty times a second, turned into the stereo reverb's levels, tail, damping and
// pre-delay, smoothed every frame and written into the "Reverb" bus.
#include <array>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "client/audio/early_reflections.hpp"
#include "game/scalars.hpp"

namespace torvu {
class Graph;
struct Intersection;
}  // namespace torvu

namespace torvu::sound {
class AudioBusGraph;
}

namespace varlen::client {

using game::f32;

struct ReverbParams {
  f32 wet_l = 0.05f;
  f32 wet_r = 0.05f;
  f32 early_wet_l = 0.05f;
  f32 early_wet_r = 0.05f;
  f32 decay_time = 0.3f;  // seconds
  f32 fc = 0.18f;         // damping cut-off, cycles per sample
  f32 pre_delay_samples = 441.0f;

  friend bool operator==(const ReverbParams&, const ReverbParams&) = default;
  std::string debug() const;
};

// The probe's directions in their fixed order: the six axes, the twelve edge diagonals (XY, XZ,
// YZ) and the eight corners. The components are kept as written (0.707, 0.577): the ray cast
// normalises, the classification reads them as they are.
extern const std::array<glm::vec3, 26> kRoomProbeDirections;
inline constexpr f32 kRoomProbeRange = 200.0f;
inline constexpr f32 kRoomProbeInterval = 0.05f;

struct RoomEstimator {
  f32 update_timer = 0.0f;  // the first frame probes
  ReverbParams current;
  ReverbParams target;

  // Probes when the timer runs out, then moves `current` toward `target`. `up` and `look` are the
  // camera's axes; a non-finite smoothed value stops the program.
  void update(const torvu::Graph& graph, const SurfaceColliders& colliders, glm::vec3 listener, glm::vec3 up,
              glm::vec3 look, f32 dt);

  friend bool operator==(const RoomEstimator&, const RoomEstimator&) = default;
  std::string debug() const;
};

// The listener's right: up × look normalised, (1, 0, 0) when degenerate.
glm::vec3 listener_side(glm::vec3 up, glm::vec3 look);
// One probe's parameters. `scratch` keeps its storage across the rays.
ReverbParams probe_room(const torvu::Graph& graph, const SurfaceColliders& colliders, glm::vec3 listener,
                        glm::vec3 side, std::vector<torvu::Intersection>& scratch);
// Writes `params` into the stereo reverb that is the first effect of the first bus named "Reverb";
// nothing without one. The caller holds the context's lock.
void apply_reverb(const ReverbParams& params, torvu::sound::AudioBusGraph& buses);

}  // namespace varlen::client
