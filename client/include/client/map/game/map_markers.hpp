#pragma once

// The map's markers on the client: the callout areas, bomb-site and spawn outlines and the sky labels.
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

// The callout areas of the map, from the loader's list.
std::expected<void, game::MapError> build_areas(Game& game, const game::LoadedMapHandles& result);
// Bomb-site outlines and centres, spawn outlines and the sky labels.
std::expected<void, game::MapError> load_map_markers(Game& game, torvu::Scene& scene,
                                                     const game::LoadedMapHandles& result);

}  // namespace varlen::client
