/*
 * Estimates the acoustics of the space around the listener and drives the reverb with them.
 * probe_room casts a fixed set of rays and turns distances, hit shares and surface absorption into
 * one ReverbParams. RoomEstimator::update does this only when its timer runs out, storing the
 * result as `target`, and moves `current` towards it on every call. apply_reverb then limits a set
 * of such values and writes them to the effect on the "Reverb" bus.
 */
#include "client/audio/room_estimator.hpp"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "client/audio/sound_playback.hpp"
#include "game/log.hpp"
#include "torvu-core/reflect/debug_text.hpp"
#include "torvu-impl/physics/cast.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-sound/bus.hpp"
#include "torvu-sound/effect.hpp"

namespace varlen::client {

namespace room_estimator_cpp {

// About 1/√2, and `c` below about 1/√3, so that the diagonal rays have nearly unit length and
// their hit distances compare with those along the axes.
constexpr f32 e = 0.707f;
constexpr f32 c = 0.577f;
constexpr std::string_view kTarget = "client::audio::reverb";
constexpr f32 kMaxPreDelay = 20000.0f;

// The sums of one class of rays (upper, horizontal, left, right).
struct RayGroup {
  int count = 0;
  int hits = 0;
  f32 sum = 0.0f;
  // Mean distance, or the probe's range with no rays.
  f32 mean() const { return count > 0 ? sum / static_cast<f32>(count) : kRoomProbeRange; }
  f32 hit_share() const { return count > 0 ? static_cast<f32>(hits) / static_cast<f32>(count) : 0.0f; }
  // A miss still adds its distance, which probe_room passes as the full range, so open directions
  // pull the mean outwards.
  void add(bool hit, f32 distance) {
    ++count;
    if (hit) ++hits;
    sum += distance;
  }
};

// Scales with the share of rays that hit and falls with distance: if every ray hits at a mean of
// 20, the factor is 0.3 + 0.7 / 2 = 0.65.
f32 late_level(const RayGroup& side, f32 base) {
  if (side.count == 0) return 0.0f;
  return base * side.hit_share() * (0.3f + 0.7f / (1.0f + side.mean() / 20.0f));
}

// Fades to zero at a mean distance of 20. Squaring favours close walls: a mean of 5 gives 0.75,
// then 0.5625.
f32 nearness(const RayGroup& side) {
  if (side.count == 0) return 0.0f;
  const f32 close = std::clamp(1.0f - side.mean() / 20.0f, 0.0f, 1.0f);
  return side.hit_share() * close * close;
}

std::string text(f32 v) { return torvu::debug_text::f32_text(v); }

}  // namespace room_estimator_cpp

// Nine directions point up, eight are level and nine point down. probe_room sorts them by their y
// value, so a changed table also changes the shares and means it computes.
const std::array<glm::vec3, 26> kRoomProbeDirections = [] {
  using room_estimator_cpp::c;
  using room_estimator_cpp::e;
  return std::array<glm::vec3, 26>{{
      {1, 0, 0},   {-1, 0, 0},  {0, 1, 0},   {0, -1, 0},  {0, 0, 1},   {0, 0, -1},  {e, e, 0},
      {-e, e, 0},  {e, -e, 0},  {-e, -e, 0}, {e, 0, e},   {-e, 0, e},  {e, 0, -e},  {-e, 0, -e},
      {0, e, e},   {0, -e, e},  {0, e, -e},  {0, -e, -e}, {c, c, c},   {-c, c, c},  {c, -c, c},
      {-c, -c, c}, {c, c, -c},  {-c, c, -c}, {c, -c, -c}, {-c, -c, -c},
  }};
}();

std::string ReverbParams::debug() const {
  using room_estimator_cpp::text;
  const torvu::debug_text::Field fields[] = {
      {"wet_l", text(wet_l)},
      {"wet_r", text(wet_r)},
      {"early_wet_l", text(early_wet_l)},
      {"early_wet_r", text(early_wet_r)},
      {"decay_time", text(decay_time)},
      {"fc", text(fc)},
      {"pre_delay_samples", text(pre_delay_samples)},
  };
  return torvu::debug_text::struct_text("ReverbParams", fields, false);
}

std::string RoomEstimator::debug() const {
  const torvu::debug_text::Field fields[] = {
      {"update_timer", room_estimator_cpp::text(update_timer)},
      {"current", current.debug()},
      {"target", target.debug()},
  };
  return torvu::debug_text::struct_text("RoomEstimator", fields, false);
}

// Returns unit length, which the 0.3 limits in probe_room rely on. If `up` and `look` are parallel
// or zero, the x axis is used.
glm::vec3 listener_side(glm::vec3 up, glm::vec3 look) {
  const glm::vec3 side = glm::cross(up, look);
  const f32 length = glm::length(side);
  return length > 1e-6f ? side / length : glm::vec3(1.0f, 0.0f, 0.0f);
}

ReverbParams probe_room(const torvu::Graph& graph, const SurfaceColliders& colliders, glm::vec3 listener,
                        glm::vec3 side, std::vector<torvu::Intersection>& hits) {
  using namespace room_estimator_cpp;
  RayGroup upper, horizontal, left, right;
  f32 near = kRoomProbeRange;
  glm::vec2 absorption_sum{0.0f};
  int tagged = 0;
  torvu::RayCastOptions ray;
  ray.ray_origin = listener;
  ray.max_len = kRoomProbeRange;
  ray.groups = torvu::InteractionGroups::all();
  // Sorting puts the nearest hit first, which hits.front() below depends on.
  ray.sort_results = true;
  for (const glm::vec3 direction : kRoomProbeDirections) {
    ray.ray_direction = direction;
    hits.clear();
    graph.physics.cast_ray(ray, hits);
    const bool hit = !hits.empty();
    const f32 distance = hit ? hits.front().toi : kRoomProbeRange;
    if (hit) {
      near = std::min(near, distance);
      // Colliders without a known material still count for distance but leave the absorption
      // average alone.
      if (const auto found = colliders.find(hits.front().collider); found != colliders.end()) {
        const auto m = static_cast<std::size_t>(found->second);
        absorption_sum += glm::vec2(kMidAbsorption[m], kHighAbsorption[m]);
        ++tagged;
      }
    }
    if (direction.y > 0.5f) {
      ++upper.count;
      // Unlike add(), this sums hits only, so the mean upward distance further down divides by
      // `hits`, not by `count`.
      if (hit) ++upper.hits, upper.sum += distance;
    } else if (std::abs(direction.y) < 0.5f) {
      horizontal.add(hit, distance);
      // Rays almost straight ahead or behind belong to neither side and count only as horizontal.
      const f32 along = glm::dot(direction, side);
      if (along > 0.3f) right.add(hit, distance);
      if (along < -0.3f) left.add(hit, distance);
    }
  }
  hits.clear();

  const f32 horiz_mean = horizontal.mean();
  const glm::vec2 avg = tagged > 0 ? absorption_sum / static_cast<f32>(tagged) : glm::vec2(0.1f);
  // Trust in the measured materials grows to full at six tagged hits; below that the average is
  // drawn towards 0.1. Three hits averaging 0.5 give 0.1 + 0.5 * 0.4 = 0.3.
  const f32 conf = std::min(static_cast<f32>(tagged) / 6.0f, 1.0f);
  const glm::vec2 blended = glm::max(glm::vec2(0.1f) + conf * (avg - glm::vec2(0.1f)), glm::vec2(0.0f));
  const f32 wet_mult = std::sqrt(1.0f - std::min(blended.x, 0.99f));
  const f32 fc_mult = 1.0f - 0.5f * std::min(blended.y, 1.0f);
  // Equals 1 at the default absorption of 0.1. The lower bound of 0.02 limits the factor to 5 and
  // prevents a division by zero.
  const f32 decay_mult = 0.1f / std::max(blended.x, 0.02f);

  const f32 enc = horizontal.hit_share();
  // The root softens the effect of openings: with a quarter of the level rays hitting, the mean
  // distance is halved.
  const f32 eff_d = std::sqrt(enc) * horiz_mean;
  const f32 k = 1.0f - 0.75f * std::exp(-0.25f * horiz_mean);
  const f32 base = enc * 0.6f * k * wet_mult;
  const f32 g = 0.3f + 0.7f / (1.0f + std::pow(horiz_mean / 25.0f, 4.0f));

  ReverbParams p;
  p.wet_l = late_level(left, base) * g;
  p.wet_r = late_level(right, base) * g;

  const f32 early = 0.42f * k / (1.0f + (horiz_mean / 30.0f) * (horiz_mean / 30.0f));
  const f32 near_l = nearness(left), near_r = nearness(right);
  const f32 s = near_l + near_r;
  // Shares out twice `early` by nearness, so the two sides still average `early`. Nearness 0.3 on
  // the left and 0.1 on the right gives 1.5 and 0.5 times `early`. With almost no nearness on
  // either side the division is avoided and both get the same.
  p.early_wet_l = s < 0.0001f ? early : 2.0f * early * near_l / s;
  p.early_wet_r = s < 0.0001f ? early : 2.0f * early * near_r / s;

  const f32 x = std::max(eff_d, 0.0f) * 0.12f * decay_mult;
  // The fourth powers blend in a smooth minimum of about 0.15, and tanh bends large values towards
  // 3.5 without a sharp edge: `x` = 0 gives about 0.15 and `x` = 10 about 3.48.
  p.decay_time = 3.5f * std::tanh(std::pow(x * x * x * x + std::pow(0.15f, 4.0f), 0.25f) / 3.5f);

  // Without an upward hit the nearest surface in any direction is used, which is the full range if
  // nothing was hit.
  const f32 path = upper.hits > 0 ? upper.sum / static_cast<f32>(upper.hits) : near;
  // The way there and back at 343 m/s, in samples at 44100 Hz: 3.43 m gives 0.02 s, or 882
  // samples.
  p.pre_delay_samples = std::clamp(2.0f * path / 343.0f * 44100.0f, 0.0f, kMaxPreDelay);
  p.fc = (0.09f / (1.0f + (horiz_mean / 35.0f) * (horiz_mean / 35.0f)) + 0.09f) * fc_mult;

  VLOG_DEBUG(kTarget,
             "[REVERB] upper={}/{} horiz_mean={:.1f} near={:.1f} enc={:.2f} eff_d={:.1f} L={:.1f}({}/{}) "
             "R={:.1f}({}/{}) α_mid={:.2f} α_high={:.2f} (n={} conf={:.2f}) wet_mult={:.2f} decay_mult={:.2f} "
             "fc_mult={:.2f} → wet_l={:.3f} wet_r={:.3f} early_l={:.3f} early_r={:.3f} decay={:.2f} "
             "pre_delay={:.0f}",
             upper.hits, upper.count, horiz_mean, near, enc, eff_d, left.mean(), left.hits, left.count,
             right.mean(), right.hits, right.count, avg.x, avg.y, tagged, conf, wet_mult, decay_mult, fc_mult,
             p.wet_l, p.wet_r, p.early_wet_l, p.early_wet_r, p.decay_time, p.pre_delay_samples);
  return p;
}

void RoomEstimator::update(const torvu::Graph& graph, const SurfaceColliders& colliders, glm::vec3 listener,
                           glm::vec3 up, glm::vec3 look, f32 dt) {
  update_timer -= dt;
  if (update_timer <= 0.0f) {
    // Restarts the full interval instead of adding to it, so a long frame causes one probe and not
    // several in a row.
    update_timer = kRoomProbeInterval;
    std::vector<torvu::Intersection> hits;
    target = probe_room(graph, colliders, listener, listener_side(up, look), hits);
  }
  // Covers a share of the remaining gap: a quarter at 60 frames per second, and all of it once
  // `dt` reaches 1/15 s. The limit of 1 prevents overshooting the target.
  const f32 a = std::min(15.0f * dt, 1.0f);
  const auto follow = [a](f32& value, f32 goal, std::string_view label) {
    value += (goal - value) * a;
    check_audio_f32(label, value);
  };
  follow(current.wet_l, target.wet_l, "reverb.wet_l");
  follow(current.wet_r, target.wet_r, "reverb.wet_r");
  follow(current.early_wet_l, target.early_wet_l, "reverb.early_wet_l");
  follow(current.early_wet_r, target.early_wet_r, "reverb.early_wet_r");
  follow(current.decay_time, target.decay_time, "reverb.decay_time");
  follow(current.fc, target.fc, "reverb.fc");
  follow(current.pre_delay_samples, target.pre_delay_samples, "reverb.pre_delay_samples");
}

// Does nothing unless the bus exists and its first effect is a StereoReverb, so that effect must
// stay at the front of the list.
void apply_reverb(const ReverbParams& p, torvu::sound::AudioBusGraph& buses) {
  torvu::sound::AudioBus* bus = buses.try_get_bus_mut(buses.find_bus("Reverb"));
  if (bus == nullptr || bus->effects.empty()) return;
  auto* reverb = bus->effects.front().get_if<torvu::sound::StereoReverb>();
  if (reverb == nullptr) return;
  reverb->set_wet_l(std::clamp(p.wet_l, 0.0f, 1.0f));
  reverb->set_wet_r(std::clamp(p.wet_r, 0.0f, 1.0f));
  reverb->set_early_wet_l(std::clamp(p.early_wet_l, 0.0f, 1.0f));
  reverb->set_early_wet_r(std::clamp(p.early_wet_r, 0.0f, 1.0f));
  reverb->set_decay_time_l(std::max(p.decay_time, 0.01f));
  reverb->set_decay_time_r(std::max(p.decay_time, 0.01f));
  reverb->set_fc(std::clamp(p.fc, 0.0f, 1.0f));
  const f32 samples = p.pre_delay_samples;
  // Converting NaN, infinity or a negative float to an unsigned integer is undefined, so those
  // become 0 before the cast.
  reverb->set_pre_delay_samples(std::isfinite(samples) && samples > 0.0f
                                    ? static_cast<game::u32>(std::min(samples, room_estimator_cpp::kMaxPreDelay))
                                    : 0u);
}

}  // namespace varlen::client
