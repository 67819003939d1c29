#pragma once

// The world effects' steps as `Game` runs them (client/fx/game has them on the effects state).
#include "client/app/game_struct.hpp"
#include "client/fx/game/shot_launch.hpp"

namespace varlen::client {

// What the impact and blood launches read of `game`, valid while `game` is.
ImpactLaunch impact_launch(Game& game);

}  // namespace varlen::client
