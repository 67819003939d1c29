#pragma once

// The map's image-based-light probes, from its "hdri_" markers and the face files of the map folder.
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

std::expected<void, game::MapError> load_hdri_probes(Game& game, torvu::Scene& scene,
                                                     torvu::ResourceManager& resources,
                                                     std::string_view map_path);

}  // namespace varlen::client
