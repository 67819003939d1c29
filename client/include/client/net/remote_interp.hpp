#pragma once

// What the client keeps per remote player for drawing it between snapshots: the buffered poses,
// the pose at a render tick, the render clock that runs a few ticks behind the newest snapshot,
// and the smoothing of its animation.
#include <chrono>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include <glm/ext/quaternion_float.hpp>
#include <glm/vec3.hpp>

#include "game/scalars.hpp"

namespace varlen::game {
enum class AnimationState : torvu::u8;
}  // namespace varlen::game

namespace varlen::client {

using game::f32;
using game::f64;
using game::i8;
using game::u32;
using game::u64;
using game::usize;

// One pose sample of a remote player at a server tick.
struct PlayerSnapshot {
  glm::vec3 position{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 velocity{0.0f};
  i8 intent_x = 0;
  i8 intent_z = 0;
  u64 server_tick = 0;

  friend bool operator==(const PlayerSnapshot&, const PlayerSnapshot&) = default;
};

// One third of a second of server ticks.
inline constexpr usize kInterpBufferCapacity = 64;
// The render clock aims this many ticks behind the extrapolated newest snapshot.
inline constexpr f64 kRenderDelayTicks = 4.0;
inline constexpr f64 kRenderClockPullSecs = 0.15;
// At most this much real time is applied per advance, so a stall does not leap the clock.
inline constexpr f64 kRenderClockMaxStepSecs = 0.1;
// Extrapolation past the newest sample stops here.
inline constexpr f64 kMaxExtrapolationSecs = 0.24;

struct InterpTrack {
  std::vector<PlayerSnapshot> buffer;  // ascending server_tick, no tick twice
  // When and where the player was last drawn (the drawing's smoothing reads it).
  std::optional<std::pair<std::chrono::steady_clock::time_point, glm::vec3>> rendered;

  // An empty track with room for a full buffer.
  static InterpTrack make();
};

// A remote player's animation as the character update smooths it.
struct RemoteAnimState {
  glm::vec3 smoothed_velocity{0.0f};
  // How long the snapshot's ground flag has disagreed with `smoothed_grounded`.
  f32 grounded_mismatch_accum = 0.0f;
  u32 transitions_this_window = 0;  // saturating; read and reset by the diagnostics report
  glm::vec3 prev_render_position{0.0f};
  f32 landing_until_dt = 0.0f;
  game::AnimationState last_state{};
  bool smoothed_grounded = false;
  bool has_prev_position = false;

  // A player's first entry: its snapshot velocity and ground flag, Idle when alive, else Dead.
  static RemoteAnimState make(glm::vec3 velocity, bool alive, bool grounded);
};

// Inserts the sample in tick order. A tick already held is ignored; with a full buffer the oldest
// sample makes room, and a sample older than all of them is ignored. True when it was inserted.
bool insert_snapshot(InterpTrack& track, const PlayerSnapshot& sample);

// The pose at `render_tick` (a non-empty buffer): the first sample at or before it, the newest
// extrapolated by its velocity for at most 0.24 s beyond it, and between two samples a cubic
// Hermite curve with the velocities as tangents and a normalised shortest-arc rotation.
PlayerSnapshot interpolate_snapshot(std::span<const PlayerSnapshot> buffer, f64 render_tick);

// The render clock after one advance at `now`: started at the target on its first advance, then
// moved by the real time passed (at most 0.1 s) and pulled toward the target, 4 ticks behind the
// newest snapshot `newest` extrapolated to `now`.
f64 advance_render_clock(const std::optional<std::pair<std::chrono::steady_clock::time_point, f64>>& clock,
                         std::pair<std::chrono::steady_clock::time_point, u64> newest,
                         std::chrono::steady_clock::time_point now);

// The heading of a rotation about y, over the whole turn: a body facing behind (beyond ±π/2)
// keeps its heading instead of being folded back to face forward.
f32 heading_from_rotation(glm::quat rotation);

}  // namespace varlen::client
