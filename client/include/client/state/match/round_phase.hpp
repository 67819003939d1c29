#pragma once

// The round phase the server reports and how the local player watches.
#include "game/scalars.hpp"

namespace varlen::client {

enum class GamePhase : game::u8 { Warmup, BuyPhase, Playing, RoundEnd };

enum class SpectatorMode : game::u8 { None, DeathCam, FollowPlayer, FreeRoam };

}  // namespace varlen::client
