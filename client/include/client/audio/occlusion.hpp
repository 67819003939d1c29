#pragma once

// The muffling of a positional sound by the walls between it and the listener: a low-pass
// cut-off and a gain, from the walls on the straight path or the shortest clear detour around
// them, and the loss of high frequencies with distance through air. Every constant is a tunable.
#include <vector>

#include <glm/vec3.hpp>

#include "game/scalars.hpp"

namespace torvu {
class Graph;
struct Intersection;
template <class Vector>
class BasicPhysicsWorld;
}  // namespace torvu

namespace varlen::client {

struct OcclusionParams {
  game::f32 cutoff_hz = 22000.0f;
  game::f32 gain = 1.0f;
  friend bool operator==(const OcclusionParams&, const OcclusionParams&) = default;
};

// `skip`: air absorption only. Main thread; the physics world is only read.
OcclusionParams compute_occlusion_params(const torvu::Graph& graph, glm::vec3 listener, glm::vec3 source,
                                         bool skip);

inline constexpr game::usize kMaxCrossingCasts = 16;
// The surfaces a segment crosses. A ray reports only the nearest hit of each collider, and a map
// merges all meshes of one material into one collider: the count casts again from 1 mm past each
// hit, at most 16 times. A convex solid, which a ray leaving from inside meets at once, counts as
// its two faces.
game::usize count_surface_crossings(const torvu::Graph& graph, glm::vec3 from, glm::vec3 to,
                                    std::vector<torvu::Intersection>& scratch);

}  // namespace varlen::client
