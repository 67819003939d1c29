#pragma once

// A molotov's fire zone: an ember disc per fire tile and three flickering flame clusters on each,
// the same for the same point on every client.
#include <span>
#include <vector>

#include "client/fx/game_grenade.hpp"

namespace varlen::client {

// A fire zone at `point` over `tiles` (ground points), without its sound.
FireZone build_fire_zone(torvu::Graph& graph, glm::vec3 point, std::span<const glm::vec3> tiles);
// The 10-cube mesh of one flame cluster, drawn from `state` (advanced).
torvu::SurfaceData flame_cluster_surface(game::u64& state);
// The first state of the flame stream of `point`.
game::u64 flame_seed(glm::vec3 point);
// One draw of the flame stream: a fraction in [0, 1).
game::f32 flame_draw(game::u64& state);

}  // namespace varlen::client
