// The remote players as drawn: each glides toward its interpolated pose at the render clock with
// a bounded catch-up, so that late or bunched snapshots never make it jump; its character, nameplate
// and marker are placed there, the character's root by nothing else.
#include <algorithm>
#include <chrono>
#include <cmath>

#include <glm/geometric.hpp>

#include "app/node_writes.hpp"
#include "client/fx/game/remote_draw.hpp"
#include "game/character/character_manager.hpp"
#include "game/log.hpp"
#include "game/log_gate.hpp"
#include "game/time_units.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/scene.hpp"

namespace varlen::client {

namespace remote_draw_cpp {

using game::f32;
using game::f64;
using Instant = std::chrono::steady_clock::time_point;

constexpr auto kTicksPerSecond = static_cast<f64>(game::kTicksPerSecond);
constexpr f32 kMaxFrameGap = 0.1f;
constexpr f32 kCatchUpGain = 4.0f;
constexpr f32 kCatchUpCap = 2.5f;
constexpr f32 kAnimVelocitySecs = 0.12f;
constexpr f32 kSpikeSpeed = 5.0f;
constexpr f32 kNameplateHeight = 2.1f;
constexpr const char* kDrawTarget = "client::game_render";

f32 gap_seconds(Instant later, Instant earlier) {
  const f32 s = later > earlier ? std::chrono::duration<f32>(later - earlier).count() : 0.0f;
  return std::min(s, kMaxFrameGap);
}

f64 tick_of(const PlayerSnapshot& s) { return static_cast<f64>(s.server_tick); }

// The time derivative at `clock` of the curve the interpolation draws, no faster than the
// samples around it.
glm::vec3 velocity_at(std::span<const PlayerSnapshot> buffer, f64 clock) {
  if (buffer.size() < 2 || clock <= tick_of(buffer.front())) return glm::vec3(0.0f);
  if (clock >= tick_of(buffer.back())) {
    const f64 beyond = (clock - tick_of(buffer.back())) / kTicksPerSecond;
    return beyond < kMaxExtrapolationSecs ? buffer.back().velocity : glm::vec3(0.0f);
  }
  const auto later = std::upper_bound(buffer.begin(), buffer.end(), clock,
                                      [](f64 c, const PlayerSnapshot& s) { return c < tick_of(s); });
  const PlayerSnapshot& a = *(later - 1);
  const PlayerSnapshot& b = *later;
  const auto span_ticks = static_cast<f32>(tick_of(b) - tick_of(a));
  const f32 h = span_ticks / static_cast<f32>(kTicksPerSecond);
  const auto t = static_cast<f32>((clock - tick_of(a)) / (tick_of(b) - tick_of(a)));
  const f32 h00 = 6.0f * t * t - 6.0f * t;
  const f32 h10 = 3.0f * t * t - 4.0f * t + 1.0f;
  const f32 h01 = 6.0f * t - 6.0f * t * t;
  const f32 h11 = 3.0f * t * t - 2.0f * t;
  glm::vec3 v = (h00 * a.position + h10 * h * a.velocity + h01 * b.position + h11 * h * b.velocity) / h;
  const f32 speed2 = glm::dot(v, v);
  const f32 limit2 = std::max(glm::dot(a.velocity, a.velocity), glm::dot(b.velocity, b.velocity));
  if (speed2 > limit2 && speed2 > 1e-12f) v *= std::sqrt(limit2 / speed2);
  return v;
}

// Where a track is drawn this frame: from where it was drawn last, at its curve's velocity plus a
// bounded catch-up toward the target, never past it on any axis; the target itself on its first
// frame. `dt` is the gap since the last drawn frame and `speed` the step's, both zero on the first.
struct DrawnStep {
  glm::vec3 position;
  f32 dt = 0.0f;
  f32 speed = 0.0f;
};

DrawnStep glide(const InterpTrack& track, const PlayerSnapshot& target, glm::vec3 v, Instant now) {
  DrawnStep step{target.position};
  if (!track.rendered) return step;
  const glm::vec3 prev = track.rendered->second;
  step.dt = gap_seconds(now, track.rendered->first);
  const glm::vec3 err = target.position - prev;
  const f32 d = glm::length(err);
  const glm::vec3 correction = d > 1e-6f ? err * (std::min(kCatchUpGain * d, kCatchUpCap) / d) : glm::vec3(0.0f);
  glm::vec3& p = step.position;
  p = prev + step.dt * (v + correction);
  // An axis the step carried past the target stops on it.
  for (int axis = 0; axis < 3; ++axis)
    if ((err[axis] > 0.0f && target.position[axis] - p[axis] < 0.0f) ||
        (err[axis] < 0.0f && target.position[axis] - p[axis] > 0.0f))
      p[axis] = target.position[axis];
  step.speed = step.dt > 1e-6f ? glm::length(p - prev) / step.dt : 0.0f;
  return step;
}

// The animation's drawn velocity eased toward the step's.
void follow_drawn_velocity(RemoteAnimState& a, const DrawnStep& step) {
  if (a.has_prev_position && step.dt > 1e-6f) {
    const f32 k = 1.0f - std::exp(-step.dt / kAnimVelocitySecs);
    a.smoothed_velocity += ((step.position - a.prev_render_position) / step.dt - a.smoothed_velocity) * k;
  }
  a.prev_render_position = step.position;
  a.has_prev_position = true;
}

// The player's debug marker and nameplate moved to where he is drawn.
void place_figures(torvu::Graph& graph, const RemoteFigures& figures, game::PlayerId id, glm::vec3 p) {
  if (auto cylinder = figures.debug_cylinders.find(id); cylinder != figures.debug_cylinders.end())
    if (torvu::Transform* t = node_writes::transform_of(graph, cylinder->second)) node_writes::set_position(*t, p);
  if (auto plate = figures.nameplate_sprites.find(id); plate != figures.nameplate_sprites.end())
    if (torvu::Transform* t = node_writes::transform_of(graph, plate->second))
      node_writes::set_position(*t, glm::vec3(p.x, p.y + kNameplateHeight, p.z));
}

// Each character's root at its drawn position (else its record's), turned to its body's yaw.
void place_characters(torvu::Graph& graph, const game::CharacterManager& characters, const RemoteInterpState& interp,
                      const RemotePlayers& remote) {
  for (const auto& [id, character] : characters.characters()) {
    glm::vec3 at;
    if (const auto track = interp.interp_tracks.find(id); track != interp.interp_tracks.end() && track->second.rendered)
      at = track->second.rendered->second;
    else if (const auto record = remote.remote_players.find(id); record != remote.remote_players.end())
      at = record->second.position;
    else
      continue;
    if (torvu::Transform* t = node_writes::transform_of(graph, character.root)) {
      const f32 half = 0.5f * character.body_yaw;
      node_writes::set_position(*t, at);
      node_writes::set_rotation(*t, glm::quat(std::cos(half), 0.0f, std::sin(half), 0.0f));
    }
  }
}

}  // namespace remote_draw_cpp

void draw_remote_players(RemoteInterpState& interp, RemoteAnimations& animations, const RemoteFigures& figures,
                         const RemotePlayers& remote, const RemoteDrawFrame& frame) {
  using namespace remote_draw_cpp;
  const Instant now = frame.now;
  torvu::Graph* graph = frame.graph;

  if (interp.last_snapshot_recv && interp.smoothed_render_clock) {
    const f64 clock = interp.smoothed_render_clock->second;
    for (auto& [id, track] : interp.interp_tracks) {
      if (track.buffer.empty()) continue;
      const PlayerSnapshot target = interpolate_snapshot(track.buffer, clock);
      const DrawnStep step = glide(track, target, velocity_at(track.buffer, clock), now);
      const glm::vec3 p = step.position;
      track.rendered = std::pair{now, p};
      if (auto anim = animations.remote_anim_states.find(id); anim != animations.remote_anim_states.end())
        follow_drawn_velocity(anim->second, step);

      // A host's bot draws nothing: a jump in what it would draw is nobody's concern.
      if (step.speed > kSpikeSpeed && frame.presents_characters && frame.diagnostic_lines != nullptr) {
        const glm::vec3 residual = target.position - p;
        VLOG_INFO_GATED(*frame.diagnostic_lines, "RDRSPIKE", now, kDrawTarget,
                        "[RDRSPIKE] pid={} step_mps={:.2f} render_tick={:.2f} overshoot_ticks={:.2f} "
                        "target_residual=({:.4f},{:.4f},{:.4f})",
                        id.to_string(), step.speed, clock, clock - tick_of(track.buffer.back()), residual.x,
                        residual.y, residual.z);
      }
      if (graph != nullptr) place_figures(*graph, figures, id, p);
      if (frame.trace)
        VLOG_INFO(kDrawTarget, "[RDR] pid={} render_tick={:.2f} pose_tick={} pos=({:.4f},{:.4f},{:.4f})", id.to_string(),
                  clock, target.server_tick, target.position.x, target.position.y, target.position.z);
    }
  }

  if (graph == nullptr || frame.characters == nullptr || !frame.presents_characters) return;
  place_characters(*graph, *frame.characters, interp, remote);
}

}  // namespace varlen::client
