#pragma once

// Where a placed player goes: the first spawn point of the team's side nobody alive stands on
// (1.2 m horizontally), else the one farthest from every living player. After half time the teams
// use each other's side; spectators always use the red side.
#include "game/game_state.hpp"

namespace varlen::server {

inline constexpr game::f32 kSpawnOccupancyRadiusSq = 1.44f;

game::SpawnPoint pick_spawn(const game::GameState& state, game::Team team, bool sides_swapped);

}  // namespace varlen::server
