#pragma once

// The map's ambient sound beds, from its "ambience_" markers.
#include "client/map/game/map_stage.hpp"

namespace varlen::client {

MapStage load_ambient_sounds(Game& game, torvu::Scene& scene, torvu::ResourceManager& resources);

}  // namespace varlen::client
