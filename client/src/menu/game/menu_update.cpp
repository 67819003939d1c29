#include "client/app/game_struct.hpp"

namespace varlen::client {

// Stand-in until the menus land: nothing is shown or refreshed.
void Game::update_menu_state_and_display(torvu::PluginContext&) {}

}  // namespace varlen::client
