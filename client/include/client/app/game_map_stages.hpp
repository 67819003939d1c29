#pragma once

// The map stages as the whole `Game` runs them: each takes the records and views of what it
// reads and writes, built here.
#include <expected>
#include <string>
#include <string_view>

#include "game/map_error.hpp"

namespace torvu {
class ResourceManager;
class SceneContainer;
}  // namespace torvu

namespace varlen::client {

class Game;

// `Game::finish_map_load_for_client`: the map of `pending_map_load` becomes the playable scene
// (client/map/game/game_map_load.hpp).
std::expected<void, game::MapError> finish_map_load_for_client(Game& game, torvu::SceneContainer& scenes,
                                                               torvu::ResourceManager& resources,
                                                               std::string_view map_path);

// The state file's text of the game as it is now.
std::string screenshot_state_text(const Game& game);

}  // namespace varlen::client
