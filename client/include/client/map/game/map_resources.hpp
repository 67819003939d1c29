#pragma once

// Small textures the effects and debug objects share.

#include "torvu-resource/resource.hpp"

namespace torvu {
class Texture;
}  // namespace torvu

namespace varlen::client {

// A 1×1 RGBA8 texture of one texel.
torvu::Resource<torvu::Texture> single_texel_texture(unsigned char r, unsigned char g, unsigned char b,
                                                     unsigned char a);

}  // namespace varlen::client
