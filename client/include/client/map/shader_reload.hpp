#pragma once

// The hot reload of the map's shaders: every cached custom shader gets its definition read again,
// in place, and every material of the map_default conversion is rebuilt on the current map_default
// shader with its textures and values.
#include <span>
#include <utility>

#include "client/map/custom_shaders.hpp"

namespace varlen::client {

using game::usize;

// Counts of custom shaders reloaded and map_default materials rebuilt. `system` may be null (no
// map loaded yet); the map_default file is read either way. A file that is missing or does not
// parse, and a cached shader that lost its data, stop the program.
std::pair<usize, usize> reload_map_shaders(CustomShaderSystem* system,
                                           std::span<const torvu::Resource<torvu::Material>> map_default_materials);

}  // namespace varlen::client
