#pragma once

// Resources the map's materials and the effects share: the white emission map and the custom
// shaders of data/shaders by name.
#include <string_view>

#include "torvu-resource/resource.hpp"

namespace torvu {
class Texture;
class Shader;
}  // namespace torvu

namespace varlen::client {

// A new 1×1 white RGBA texture, the emission map of surfaces that glow nowhere.
torvu::Resource<torvu::Texture> build_white_emission_texture();
// The custom shader data/shaders/<name>.shaderdef as an embedded resource; a file that cannot
// be read or parsed stops the program.
torvu::Resource<torvu::Shader> load_shader_resource(std::string_view name);

// A 1×1 RGBA8 texture of one texel.
torvu::Resource<torvu::Texture> single_texel_texture(unsigned char r, unsigned char g, unsigned char b,
                                                     unsigned char a);

}  // namespace varlen::client
