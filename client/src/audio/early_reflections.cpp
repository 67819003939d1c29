/*
 * Approximates the first echoes of a sound by casting a ray from the source along both directions
 * of each axis. The nearest hit of a ray becomes a reflection point, whose detour to the listener
 * sets the delay and the gain. Echoes that would come too late or be too faint are dropped; the
 * others are scheduled as sounds placed at the hit point.
 */
#include "client/audio/early_reflections.hpp"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "torvu-impl/physics/cast.hpp"
#include "torvu-impl/scene/graph.hpp"

namespace varlen::client {

using game::f32;

namespace early_reflections_cpp {

constexpr std::array<glm::vec3, 6> kDirections = {glm::vec3(1, 0, 0), glm::vec3(-1, 0, 0),
                                                  glm::vec3(0, 1, 0), glm::vec3(0, -1, 0),
                                                  glm::vec3(0, 0, 1), glm::vec3(0, 0, -1)};
constexpr f32 kMaxRay = 30.0f;
constexpr f32 kSpeedOfSound = 343.0f;
constexpr f32 kMaxDelay = 0.08f;
constexpr f32 kMinGain = 0.01f;
constexpr f32 kLevel = 0.5f;

}  // namespace early_reflections_cpp

void schedule_for_source(ScheduledAudio& scheduled_audio, const torvu::Graph& graph,
                         const SurfaceColliders& surface_colliders, AudioInstant now,
                         const torvu::Resource<torvu::sound::SoundBuffer>& buffer, glm::vec3 source,
                         glm::vec3 listener, f32 gain, std::string_view tag) {
  using namespace early_reflections_cpp;
  // The floor keeps the gain ratio below above zero when the listener stands at the source.
  const f32 direct = std::max(glm::length(listener - source), 0.01f);
  std::vector<torvu::Intersection> hits;
  for (const glm::vec3& k : kDirections) {
    torvu::RayCastOptions ray;
    ray.ray_origin = source;
    ray.ray_direction = k;
    ray.max_len = kMaxRay;
    ray.groups = torvu::InteractionGroups::all();
    // Sorting puts the nearest hit first, which the use of front() below relies on.
    ray.sort_results = true;
    hits.clear();
    graph.physics.cast_ray(ray, hits);
    if (hits.empty()) continue;
    const f32 t = hits.front().toi;
    const glm::vec3 point = source + k * t;
    const f32 path = t + glm::length(listener - point);
    // Past this line the path is longer than direct, hence above 0.01, so the division for the
    // gain can't be by zero.
    if (path - direct <= 0.0f) continue;
    // With the listener 4 m to one side and a wall 3 m to the other, the path is 3 + 7 = 10 m, and
    // the 6 m detour takes about 17 ms. The limit of 0.08 s allows a detour of about 27 m.
    const f32 delay = (path - direct) / kSpeedOfSound;
    if (delay > kMaxDelay) continue;
    const auto material = surface_colliders.find(hits.front().collider);
    const f32 absorption = material == surface_colliders.end()
                               ? kUntaggedAbsorption
                               : kHighAbsorption[static_cast<game::usize>(material->second)];
    // Absorption is a share of energy, so the root turns what is left into amplitude: 0.75
    // absorbed leaves a factor of 0.5. In the example above, at gain 1, that gives 0.4 * 0.5 * 0.5
    // = 0.1.
    const f32 g = std::clamp(direct / path, 0.0f, 1.0f) * gain * std::sqrt(1.0f - absorption) * kLevel;
    if (g < kMinGain) continue;
    scheduled_audio.schedule(ScheduledSound{now + std::chrono::duration_cast<AudioInstant::duration>(
                                                      std::chrono::duration<f32>(delay)),
                                            point, SoundClass::EarlyReflection, buffer, g, 1.0, true, tag},
                             now);
  }
}

}  // namespace varlen::client
