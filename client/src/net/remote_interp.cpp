/*
 * Turns a remote player's tick-stamped snapshots into a smooth pose. insert_snapshot keeps a
 * bounded buffer in tick order, advance_render_clock moves a fractional tick that trails the
 * newest snapshot, and interpolate_snapshot blends the two snapshots around such a tick. The blend
 * relies on the order and the distinct ticks that the insertion maintains.
 */
#include "client/net/remote_interp.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <glm/geometric.hpp>

#include "game/character/character_instance.hpp"
#include "game/time_units.hpp"

namespace varlen::client {

namespace {

constexpr auto kTicksPerSecond = static_cast<f64>(game::kTicksPerSecond);

f64 seconds_between(std::chrono::steady_clock::time_point later,
                    std::chrono::steady_clock::time_point earlier) {
  return std::chrono::duration<f64>(later - earlier).count();
}

}  // namespace

RemoteAnimState RemoteAnimState::make(glm::vec3 velocity, bool alive, bool grounded) {
  RemoteAnimState s;
  s.smoothed_velocity = velocity;
  s.last_state = alive ? game::AnimationState::Idle : game::AnimationState::Dead;
  s.smoothed_grounded = grounded;
  return s;
}

InterpTrack InterpTrack::make() {
  InterpTrack track;
  track.buffer.reserve(kInterpBufferCapacity);
  return track;
}

// Returns false when the sample is dropped: its tick is already held, or the buffer is full and
// the sample is older than everything in it.
bool insert_snapshot(InterpTrack& track, const PlayerSnapshot& sample) {
  std::vector<PlayerSnapshot>& buffer = track.buffer;
  auto at = std::ranges::lower_bound(buffer, sample.server_tick, {}, &PlayerSnapshot::server_tick);
  if (at != buffer.end() && at->server_tick == sample.server_tick) return false;
  if (buffer.size() >= kInterpBufferCapacity) {
    // A full buffer gives up its oldest entry, which here would be this sample itself. Leaving now
    // also guarantees that at - 1 exists below.
    if (at == buffer.begin()) return false;
    // Shift the older samples down over the oldest and put the new one in the freed place.
    std::move(buffer.begin() + 1, at, buffer.begin());
    *(at - 1) = sample;
    return true;
  }
  buffer.insert(at, sample);
  return true;
}

// The buffer must not be empty and must be in ascending tick order; r is a fractional server tick.
PlayerSnapshot interpolate_snapshot(std::span<const PlayerSnapshot> buffer, f64 r) {
  const PlayerSnapshot& first = buffer.front();
  const PlayerSnapshot& last = buffer.back();
  if (buffer.size() == 1 || r <= static_cast<f64>(first.server_tick)) return first;
  if (r >= static_cast<f64>(last.server_tick)) {
    // Past the newest sample the player coasts on its last velocity for at most
    // kMaxExtrapolationSecs, then holds its place.
    const f64 dt =
        std::min((r - static_cast<f64>(last.server_tick)) / kTicksPerSecond, kMaxExtrapolationSecs);
    PlayerSnapshot out = last;
    out.position = last.position + last.velocity * static_cast<f32>(dt);
    return out;
  }
  for (usize i = 0; i + 1 < buffer.size(); ++i) {
    const PlayerSnapshot& a = buffer[i];
    const PlayerSnapshot& b = buffer[i + 1];
    if (!(static_cast<f64>(a.server_tick) <= r && r < static_cast<f64>(b.server_tick))) continue;
    const f64 ticks = static_cast<f64>(b.server_tick - a.server_tick);
    const f32 span = static_cast<f32>(ticks / kTicksPerSecond);
    const f32 t = static_cast<f32>((r - static_cast<f64>(a.server_tick)) / ticks);
    const f32 t2 = t * t;
    const f32 t3 = t2 * t;
    const f32 h00 = 2.0f * t3 - 3.0f * t2 + 1.0f;
    const f32 h10 = t3 - 2.0f * t2 + t;
    const f32 h01 = 3.0f * t2 - 2.0f * t3;
    const f32 h11 = t3 - t2;

    PlayerSnapshot out;
    // A cubic Hermite curve, which meets both positions and both velocities. The span scales
    // per-second velocities to the length of the interval.
    out.position = h00 * a.position + h10 * span * a.velocity + h01 * b.position + h11 * span * b.velocity;
    // q and -q are the same rotation; flipping one keeps the blend on the shorter arc.
    const glm::quat to = glm::dot(a.rotation, b.rotation) < 0.0f ? -b.rotation : b.rotation;
    glm::quat q = a.rotation + (to - a.rotation) * t;
    if (const f32 length = glm::length(q); length > 1e-6f) q = q / length;
    out.rotation = q;
    out.velocity = a.velocity + (b.velocity - a.velocity) * t;
    const PlayerSnapshot& intents = t < 0.5f ? a : b;
    out.intent_x = intents.intent_x;
    out.intent_z = intents.intent_z;
    out.server_tick = a.server_tick;
    return out;
  }
  return last;
}

f64 advance_render_clock(const std::optional<std::pair<std::chrono::steady_clock::time_point, f64>>& clock,
                         std::pair<std::chrono::steady_clock::time_point, u64> newest,
                         std::chrono::steady_clock::time_point now) {
  const f64 since_newest = std::max(seconds_between(now, newest.first), 0.0);
  const f64 target = since_newest * kTicksPerSecond + static_cast<f64>(newest.second) - kRenderDelayTicks;
  if (!clock) return target;
  const f64 dt = std::clamp(seconds_between(now, clock->first), 0.0, kRenderClockMaxStepSecs);
  f64 value = clock->second + kTicksPerSecond * dt;
  // The exponential share keeps the pull independent of the frame rate: after kRenderClockPullSecs
  // about 63% of a gap is closed.
  value += (target - value) * (1.0 - std::exp(-dt / kRenderClockPullSecs));
  return value;
}

f32 heading_from_rotation(glm::quat rotation) {
  // A zero quaternion skips the division and ends as heading 0.
  if (const f32 length = glm::length(rotation); length > 0.0f) rotation = rotation / length;
  // The rotated forward's sine and cosine about y; −asin of the sine alone would fold every
  // heading beyond ±π/2 back to the front.
  const f32 sine = -2.0f * (rotation.x * rotation.z - rotation.y * rotation.w);
  const f32 cosine = 1.0f - 2.0f * (rotation.x * rotation.x + rotation.y * rotation.y);
  return std::atan2(sine, cosine);
}

}  // namespace varlen::client
