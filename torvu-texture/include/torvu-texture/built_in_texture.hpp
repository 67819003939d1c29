#pragma once

// Textures compiled into the program, registered with the resource manager so that requests
// for their identifiers need no file and saved references record their UUIDs alone.
#include <array>

#include "torvu-resource/built_in_resource.hpp"
#include "torvu-texture/texture.hpp"

namespace torvu {

// "Default Texture": a 256x256 light-grey grid (white border and centre cross, lighter lines
// every 64 pixels), RGB8 with 9 levels. Meshes without a texture of their own show it.
const BuiltInResource<Texture>& placeholder_texture();
// "Pure Color Texture": one opaque white RGBA8 pixel.
const BuiltInResource<Texture>& pure_color_texture();

// Both, in the order the engine registers them.
std::array<const BuiltInResource<Texture>*, 2> built_in_textures();

}  // namespace torvu
