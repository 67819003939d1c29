#pragma once

// The game's sounds and the bomb beep track, loaded with the map.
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

std::expected<void, game::MapError> preload_map_sounds(Game& game, torvu::ResourceManager& resources);

}  // namespace varlen::client
