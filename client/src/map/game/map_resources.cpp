/*
 * Makes a texture of one RGBA8 pixel, which lets a material slot hold a constant value instead of
 * an image.
 */
#include "client/map/game/map_resources.hpp"

#include "torvu-core/panic.hpp"
#include "torvu-texture/texture.hpp"

namespace varlen::client {

torvu::Resource<torvu::Texture> single_texel_texture(unsigned char r, unsigned char g, unsigned char b,
                                                     unsigned char a) {
  auto texture =
      torvu::Texture::from_bytes(torvu::TextureKind::rectangle(1, 1), torvu::TexturePixelKind::RGBA8,
                                 std::vector<torvu::u8>{r, g, b, a});
  // One pixel of four channels needs 4 bytes, which is what is passed, so bad input from a caller
  // can't cause this.
  if (!texture) torvu::panic("1×1 RGBA8 layout matches a 4-byte buffer");
  return torvu::Resource<torvu::Texture>::new_embedded(std::move(*texture));
}

}  // namespace varlen::client
