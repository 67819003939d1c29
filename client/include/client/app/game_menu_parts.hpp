#pragma once

// The menu's functions as the game calls them, with the records and views they take.
namespace torvu {
class SceneContainer;
}

namespace varlen::client {

class Game;

// The home set behind the main page, wanted on the main page without a connection.
void keep_home_menu_scene(Game& game, torvu::SceneContainer& scenes);

}  // namespace varlen::client
