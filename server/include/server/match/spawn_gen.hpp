#pragma once

// Spawn points generated near a map's authored ones when a team holds more players than the map
// has spawns, checked against the level geometry. Deterministic: the same map path, points and
// scene give the same pools.
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "game/game_state.hpp"
#include "server/match/server_services.hpp"

namespace varlen::server::match {

// The nearest hit of a ray (unit direction) within a distance.
using RayCast = std::function<std::optional<f32>(glm::vec3 origin, glm::vec3 direction, f32 max_distance)>;

// h = h × 131 + byte over the path, wrapping.
u64 map_path_seed(std::string_view path);
std::optional<game::SpawnPoint> try_make_spawn(const RayCast& ray, glm::vec3 candidate,
                                               const std::vector<game::SpawnPoint>& accepted,
                                               const std::vector<game::SpawnPoint>& authored);
std::vector<game::SpawnPoint> generate_fallback_spawns(const RayCast& ray, const std::vector<game::SpawnPoint>& authored,
                                                       usize target, u64 seed);
// Replaces both generated lists of the game state (Red from the path's seed, Blue from seed + 1).
void regenerate_pools(const RayCast& ray, game::GameState& state, usize target, std::string_view map_path);

}  // namespace varlen::server::match
