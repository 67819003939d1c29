#pragma once

// The map's ambient sound beds, from its "ambience_" markers.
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

std::expected<void, game::MapError> load_ambient_sounds(Game& game, torvu::Scene& scene,
                                                        torvu::ResourceManager& resources);

}  // namespace varlen::client
