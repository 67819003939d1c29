/*
 * Forwards a shader reload to reload_map_shaders with the game's own custom shaders and materials.
 */
#include "client/app/game_struct.hpp"
#include "client/map/shader_reload.hpp"

namespace varlen::client {

std::pair<usize, usize> Game::reload_shaders() {
  return reload_map_shaders(custom_shaders.get(), map_default_materials);
}

}  // namespace varlen::client
