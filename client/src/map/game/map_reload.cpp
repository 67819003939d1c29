#include "client/app/game_struct.hpp"

namespace varlen::client {

// Stand-ins until the map extras and captures land: no shader is reloaded and no capture runs.
std::pair<usize, usize> Game::reload_shaders() { return {0, 0}; }
void Game::tick_capture_ibl(torvu::PluginContext&) {}

}  // namespace varlen::client
