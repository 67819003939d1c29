/*
 * Fades the weights of the map's light probes as the listener moves and hands the two strongest to
 * the scene. Each tick computes raw zone weights, turns them into targets that share a total of
 * one, eases every marker's stored weight towards its target, and then ranks the stored weights.
 * That stored weight is the state carried between ticks, so a probe fades out gradually after its
 * zone is left.
 */
#include <algorithm>
#include <cmath>

#include "client/map/map_lighting.hpp"
#include "game/log.hpp"
#include "torvu-impl/scene/scene.hpp"

namespace varlen::client {

namespace hdri_probe_tick_cpp {

constexpr std::string_view kTarget = "client::hdri_probes";
// Up to this many markers, the scratch lists live on the stack and a tick needs no heap allocation
// for them.
constexpr game::usize kInlineProbes = 20;

}  // namespace hdri_probe_tick_cpp

void HdriProbeSystem::tick(torvu::Scene& scene, glm::vec3 listener, game::f32 dt) {
  using hdri_probe_tick_cpp::kInlineProbes;
  using game::f32;
  if (markers.empty()) return;
  f32 sum = 0.0f;
  bool inside = false;
  // The raw weights first: the targets are normalised by their sum.
  std::array<f32, kInlineProbes> inline_weights{};
  std::vector<f32> more;
  f32* weights = inline_weights.data();
  if (markers.size() > kInlineProbes) {
    more.resize(markers.size());
    weights = more.data();
  }
  for (game::usize i = 0; i < markers.size(); ++i) {
    const hdri_probes::Marker& m = markers[i];
    weights[i] = 0.0f;
    // The default marker covers no zone; its target below depends only on whether the listener is
    // inside another one.
    if (m.easing == Easing::Default) continue;
    const f32 t = zone_depth(listener, m.aabb.min, m.aabb.max);
    if (t > 0.0f) inside = true;
    weights[i] = zone_weight(m.easing, t);
    sum += weights[i];
  }
  // Half of the remaining distance is covered every 0.2 seconds whatever the frame rate: dt = 0.2
  // gives 0.5, dt = 0.4 gives 0.75.
  const f32 a = 1.0f - std::exp2(-dt / 0.2f);
  for (game::usize i = 0; i < markers.size(); ++i) {
    hdri_probes::Marker& m = markers[i];
    f32 target = 0.0f;
    if (m.easing == Easing::Default)
      target = inside ? 0.0f : 1.0f;
    else if (inside && sum > 1e-6f)
      target = weights[i] / sum;
    m.current_weight += (target - m.current_weight) * a;
    const game::i32 q = weight_log_step(m.current_weight);
    if (q != m.prev_logged_bucket) {
      VLOG_INFO(hdri_probe_tick_cpp::kTarget, "HDRI: '{}' weight={:.3f} target={:.3f}", m.raw_name, m.current_weight, target);
      m.prev_logged_bucket = q;
    }
  }
  // The two strongest, ties to the earlier probe: a stable insertion sort over a small list.
  std::array<std::pair<game::usize, f32>, kInlineProbes> inline_ranked{};
  std::vector<std::pair<game::usize, f32>> more_ranked;
  std::pair<game::usize, f32>* ranked = inline_ranked.data();
  if (markers.size() > kInlineProbes) {
    more_ranked.resize(markers.size());
    ranked = more_ranked.data();
  }
  for (game::usize i = 0; i < markers.size(); ++i) {
    const std::pair<game::usize, f32> entry{markers[i].probe_index, std::max(markers[i].current_weight, 0.0f)};
    game::usize j = i;
    for (; j > 0 && (ranked[j - 1].second < entry.second ||
                     (ranked[j - 1].second == entry.second && ranked[j - 1].first > entry.first));
         --j)
      ranked[j] = ranked[j - 1];
    ranked[j] = entry;
  }
  if (markers.size() == 1 || ranked[1].second < 0.001f) {
    // With no meaningful second probe, both slots name the same one.
    scene.active_hdri_probes = {ranked[0].first, ranked[0].first};
    scene.hdri_probe_blend = 0.0f;
    return;
  }
  scene.active_hdri_probes = {ranked[0].first, ranked[1].first};
  // Share of the second probe: weights 0.6 and 0.2 blend at 0.25. The ranking keeps it at one half
  // or less.
  scene.hdri_probe_blend =
      std::min(ranked[1].second / std::max(ranked[0].second + ranked[1].second, 1e-6f), 1.0f);
}

}  // namespace varlen::client
