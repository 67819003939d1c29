#pragma once

// The questions the shared rules ask the map scene, identically on client and server: what a ray
// hits first, which penetrable surfaces a bullet crosses before it stops, whether a ray touches a
// collider, whether a player stands on a zone, where a molotov's fire spreads, and the player's
// collision pass against walls, steps, ground and ceiling.
#include <chrono>
#include <map>
#include <optional>
#include <vector>

#include <glm/vec3.hpp>

#include "game/handle_order.hpp"
#include "game/player.hpp"
#include "torvu-core/pool/handle.hpp"

namespace torvu {
class Graph;
class Node;
}  // namespace torvu

namespace varlen::game {

using NodeHandle = torvu::Handle<torvu::Node>;

// The shooting queries leave out colliders that belong only to groups 2, 4, 8 and 16.
inline constexpr u32 kShotFilterMask = 0xFFFF'FFE1u;
// The player-collision queries leave out groups 2 and 8 (grenades sit in 8); glass (16) stops
// players.
inline constexpr u32 kPlayerCollisionFilterMask = 0xFFFF'FFF5u;

struct HitDetails {
  NodeHandle collider;
  f32 distance = 0.0f;
  glm::vec3 normal{0.0f};
  friend bool operator==(const HitDetails&, const HitDetails&) = default;
};

// One penetrable surface a bullet crossed.
struct WallbangEntry {
  NodeHandle collider;
  f32 distance = 0.0f;
  glm::vec3 normal{0.0f};
  f32 retention = 1.0f;  // the share of damage kept through it
};

struct WallbangResult {
  std::vector<WallbangEntry> entries;  // in the order crossed
  std::optional<HitDetails> blocking;  // where the bullet stopped; none when it left the map
  f32 remaining_factor = 1.0f;         // the product of the retentions
};

// Collider → softness (1 to 9999) of the map's wallbang surfaces.
using SoftnessTable = std::map<NodeHandle, u16, HandleOrder>;

inline constexpr usize kMaxMolotovTiles = 24;

// The first non-sensor collider the ray meets through the shooting filter. A direction of
// squared length below 0.0001 meets nothing.
std::optional<HitDetails> raycast_scene_and_get_hit_details(const torvu::Graph& graph, glm::vec3 origin,
                                                            glm::vec3 direction, f32 max_distance);

// The same through the player-collision filter, leaving out `ignore` (the player's own collider).
std::optional<HitDetails> raycast_scene_and_get_hit_details_for_player_collision(
    const torvu::Graph& graph, glm::vec3 origin, glm::vec3 direction, f32 max_length,
    std::optional<NodeHandle> ignore);

// The bullet walk: each crossed surface with a softness keeps clamp(softness / 100 × factor, 0, 1)
// of the damage; the first surface without one stops the bullet, as does the one where the
// remaining share falls below 0.005 or the eighth surface crossed.
WallbangResult raycast_scene_walk_wallbangs(const torvu::Graph& graph, glm::vec3 origin, glm::vec3 direction,
                                            const SoftnessTable& softness, f32 max_distance,
                                            f32 penetration_factor);

// Whether the ray meets that collider anywhere along it, with no group filter, sensors included.
bool raycast_scene_hits_collider(const torvu::Graph& graph, glm::vec3 origin, glm::vec3 direction,
                                 NodeHandle collider, f32 max_distance);

// Whether a ray from 1.9 m above the feet straight down for 2.4 m touches the zone collider;
// false for a handle that names no living node.
bool check_if_position_on_zone_collider(const torvu::Graph& graph, glm::vec3 feet, NodeHandle zone_collider);

// The molotov's fire tiles around an impact point: at most 24, centre first, then ring by ring,
// each ring counter-clockwise from +x toward +z; none where a wall is in the way or no ground
// lies within 3 m below.
std::vector<glm::vec3> compute_molotov_fire_tiles(const torvu::Graph& graph, glm::vec3 impact);

// The collision pass after the movement tick of a living player: slides along walls (and fills
// `wall_contact_normals`), climbs steps up to 0.52 m, finds the ground (snapping down up to 0.5 m
// after a grounded tick) and the ceiling. `was_grounded_before` is `was_grounded` as it stood
// before the movement tick.
void resolve_player_collision(PlayerState& state, const torvu::Graph& graph,
                              std::optional<NodeHandle> own_collider, bool was_grounded_before);
// The warning of a pass that took `ms` (over 1 ms) at `now`: at most one a second for the whole
// process, with how many were held back.
void log_slow_resolve(f64 ms, const glm::vec3& position, std::chrono::steady_clock::time_point now);

}  // namespace varlen::game
