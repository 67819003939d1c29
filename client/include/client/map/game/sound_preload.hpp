#pragma once

// The game's sounds and the bomb beep track, loaded with the map.
#include "client/map/game/map_stage.hpp"

namespace varlen::client {

MapStage preload_map_sounds(Game& game, torvu::ResourceManager& resources);

}  // namespace varlen::client
