#pragma once

// What a stage of the client's map load is given and gives back: the game, the client scene and
// the loader's result in, nothing or the map fault's "FATAL: ..." text out.
#include <expected>
#include <string_view>

#include "game/map_error.hpp"

namespace torvu {
class Scene;
class ResourceManager;
}  // namespace torvu

namespace varlen::game {
struct LoadedMapHandles;
}

namespace varlen::client {

class Game;
struct AudioState;
struct MapLightTools;
struct MapScene;
using MapStage = std::expected<void, game::MapError>;

}  // namespace varlen::client
