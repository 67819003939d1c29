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

// The occlusion of the places already asked about since the last `clear`, by listener, source
// and `skip`: the sounds of one place in one frame (a player's steps, reload and shot) cast their
// rays once. Cleared every frame, so walls that move are seen a frame late at most.
class OcclusionMemo {
 public:
  OcclusionParams get(const torvu::Graph& graph, glm::vec3 listener, glm::vec3 source, bool skip);
  void clear() { entries_.clear(); }

 private:
  struct Entry {
    glm::vec3 listener, source;
    bool skip;
    OcclusionParams params;
  };
  static constexpr game::usize kMaxEntries = 32;
  std::vector<Entry> entries_;
};

inline constexpr game::usize kMaxCrossingCasts = 16;
// The surfaces a segment crosses. A ray reports only the nearest hit of each collider, and a map
// merges all meshes of one material into one collider: the count casts again from 1 mm past each
// hit, at most 16 times. A convex solid, which a ray leaving from inside meets at once, counts as
// its two faces.
game::usize count_surface_crossings(const torvu::Graph& graph, glm::vec3 from, glm::vec3 to,
                                    std::vector<torvu::Intersection>& scratch);

}  // namespace varlen::client
