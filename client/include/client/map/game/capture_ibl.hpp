#pragma once

// The light-probe capture that --capture-ibl asks for, armed once the map is loaded.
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

std::expected<void, game::MapError> arm_capture_ibl(Game& game, torvu::Scene& scene,
                                                    std::string_view map_path);

}  // namespace varlen::client
