/*
 * Works out how muffled and how quiet a sound reaches the listener, from the solids in between and
 * the distance. Surfaces crossed on the straight line give one wall count, the shortest clear
 * detour around the obstacle gives a second, and the smaller of the two sets the low-pass cutoff
 * and the gain. Distance alone can lower the cutoff further. OcclusionMemo stands in front of this
 * work and repeats a result for a listener, source and skip flag it has already met.
 */
#include "client/audio/occlusion.hpp"

#include <array>
#include <cmath>
#include <limits>

#include <glm/geometric.hpp>

#include "client/audio/sound_class.hpp"
#include "game/tuning.hpp"
#include "torvu-core/panic.hpp"
#include "torvu-impl/physics/cast.hpp"
#include "torvu-impl/scene/graph.hpp"

namespace varlen::client {

using game::f32;
using game::usize;

namespace occlusion_cpp {

constexpr f32 kOpenCutoff = 22000.0f;
constexpr std::array<f32, 5> kDetourOffsets = {0.4f, 0.75f, 1.3f, 2.2f, 3.4f};
constexpr f32 kCrossingStep = 0.001f;

void cast(const torvu::Graph& graph, glm::vec3 origin, glm::vec3 direction, f32 length,
          std::vector<torvu::Intersection>& hits) {
  torvu::RayCastOptions ray;
  ray.ray_origin = origin;
  ray.ray_direction = direction;
  ray.max_len = length;
  ray.groups = torvu::InteractionGroups::all();
  hits.clear();
  graph.physics.cast_ray(ray, hits);
}

// Both tests matter: a surface touched at distance zero still has a normal and must count as an
// ordinary hit.
bool started_inside(const torvu::Intersection& hit) {
  return hit.toi <= 0.0f && hit.normal == glm::vec3(0.0f);
}

// Whether a leg from `a` to `b` is clear of every collider.
bool leg_clear(const torvu::Graph& graph, glm::vec3 a, glm::vec3 b, f32& length,
               std::vector<torvu::Intersection>& hits) {
  length = glm::length(b - a);
  if (length <= 1e-6f) {
    length = 0.0f;
    return true;
  }
  // `length` is already set, so a leg this short still adds to the detour although no ray is cast
  // for it.
  if (length < 0.1f) return true;
  cast(graph, a, (b - a) / length, length, hits);
  return hits.empty();
}

}  // namespace occlusion_cpp

// Casts again from just past each surface found. For a box 3 m away, the first cast counts the
// near face and moves on to 3.001; the second starts inside that same collider and counts the far
// face, so the result is 2. Stops when nothing lies ahead or after kMaxCrossingCasts casts.
usize count_surface_crossings(const torvu::Graph& graph, glm::vec3 from, glm::vec3 to,
                              std::vector<torvu::Intersection>& hits) {
  using namespace occlusion_cpp;
  const f32 total = glm::length(to - from);
  if (total <= 0.0f) return 0;
  const glm::vec3 dir = (to - from) / total;
  usize crossings = 0;
  f32 at = 0.0f;
  torvu::Handle<torvu::Node> entered;
  for (usize casts = 0; casts < kMaxCrossingCasts && at < total; ++casts) {
    cast(graph, from + dir * at, dir, total - at, hits);
    const torvu::Intersection* nearest = nullptr;
    for (const torvu::Intersection& hit : hits) {
      // A solid just entered answers from inside: its far face is the second crossing.
      if (started_inside(hit)) {
        // Clearing `entered` makes the far face count once, even if a later cast still begins
        // inside this solid.
        if (hit.collider == entered) ++crossings, entered = {};
        continue;
      }
      if (nearest == nullptr || hit.toi < nearest->toi) nearest = &hit;
    }
    if (nearest == nullptr) break;
    ++crossings;
    entered = nearest->collider;
    // Without the extra step the next cast would start on the surface just counted and could
    // report it again.
    at += nearest->toi + kCrossingStep;
  }
  return crossings;
}

OcclusionParams compute_occlusion_params(const torvu::Graph& graph, glm::vec3 listener, glm::vec3 source,
                                         bool skip) {
  using namespace occlusion_cpp;
  using game::TunableId;
  if (audio_mix_globals().occlusion_bypass) return {kOpenCutoff, 1.0f};
  const f32 air_scale = game::tuned(TunableId::snd_air_absorption_scale);
  const f32 lpf_base = game::tuned(TunableId::snd_occlusion_lpf_base);
  const f32 lpf_per_wall = game::tuned(TunableId::snd_occlusion_lpf_per_wall);
  const f32 lpf_floor = game::tuned(TunableId::snd_occlusion_lpf_floor);
  const f32 gain_per_wall = game::tuned(TunableId::snd_occlusion_gain_per_wall);
  const f32 metres_per_wall = game::tuned(TunableId::snd_diffraction_meters_per_wall);
  // std::clamp below is undefined when its lower bound exceeds its upper one, so such a tuning
  // value stops here.
  if (lpf_floor > kOpenCutoff)
    torvu::panic("compute_occlusion_params: snd_occlusion_lpf_floor above 22000 Hz");

  const f32 d = glm::length(source - listener);
  const f32 air = std::exp(-d / air_scale);
  f32 w = 0.0f;
  // `skip` drops only the ray work; the air term still applies. The distance test also keeps the
  // division by `d` away from zero.
  if (!skip && d >= 0.3f) {
    std::vector<torvu::Intersection> hits;
    hits.reserve(8);
    const usize crossings = count_surface_crossings(graph, listener, source, hits);
    if (crossings > 0) {
      // A closed solid is crossed twice, in and out, so two crossings make one wall and three make
      // 1.5.
      const f32 walls = static_cast<f32>(crossings) * 0.5f;
      const glm::vec3 u = (source - listener) / d;
      glm::vec3 r = glm::cross(u, glm::vec3(0.0f, 1.0f, 0.0f));
      // For a source straight above or below, the cross product vanishes and cannot be normalized,
      // so the x axis stands in.
      r = glm::length(r) <= 1e-4f ? glm::vec3(1.0f, 0.0f, 0.0f) : glm::normalize(r);
      const glm::vec3 v = glm::normalize(glm::cross(r, u));
      const std::array<glm::vec3, 8> directions = {
          r, -r, v, -v, (r + v) * 0.7071f, (r - v) * 0.7071f, (-r + v) * 0.7071f, (-r - v) * 0.7071f};
      const glm::vec3 m = (listener + source) * 0.5f;
      f32 best = std::numeric_limits<f32>::infinity();
      for (const glm::vec3& k : directions) {
        for (const f32 o : kDetourOffsets) {
          const glm::vec3 p = m + k * o;
          f32 one = 0.0f, two = 0.0f;
          if (leg_clear(graph, listener, p, one, hits) && leg_clear(graph, p, source, two, hits)) {
            best = std::min(best, one + two - d);
            // Offsets rise and lie across the direct line, so any later one in this direction
            // would only give a longer detour.
            break;
          }
        }
      }
      // No clear detour leaves infinity here, and the minimum below then falls back to the
      // straight wall count. With 2 metres per wall, a detour 1 m longer than the direct line
      // counts as half a wall.
      const f32 detour_walls =
          std::isfinite(best) ? std::max(best / metres_per_wall, 0.0f) : std::numeric_limits<f32>::infinity();
      w = std::min(detour_walls, walls);
    }
  }
  f32 f_occ = kOpenCutoff;
  if (w >= 1.0f)
    f_occ = std::clamp(lpf_base * std::pow(lpf_per_wall, w), lpf_floor, kOpenCutoff);
  else if (w > 0.0f)
    f_occ = kOpenCutoff - (kOpenCutoff - lpf_base) * w;
  const f32 air_cutoff = kOpenCutoff * air;
  // Zero distance with a zero air scale divides zero by zero; the NaN is dropped and the wall
  // cutoff stands alone.
  const f32 cutoff = std::isnan(air_cutoff) ? f_occ : std::min(f_occ, air_cutoff);
  return {cutoff, std::pow(gain_per_wall, w)};
}

// Matches positions exactly, so the slightest movement computes anew. The graph, the tunables and
// the bypass flag are not part of the key: a hit repeats what held when the entry was stored.
OcclusionParams OcclusionMemo::get(const torvu::Graph& graph, glm::vec3 listener, glm::vec3 source, bool skip) {
  for (const Entry& e : entries_)
    if (e.skip == skip && e.listener == listener && e.source == source) return e.params;
  const OcclusionParams params = compute_occlusion_params(graph, listener, source, skip);
  // A full memo stops remembering; every place past it is still computed.
  if (entries_.size() < kMaxEntries) entries_.push_back({listener, source, skip, params});
  return params;
}

}  // namespace varlen::client
