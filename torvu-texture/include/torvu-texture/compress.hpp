#pragma once

// Block compression of one texture level into BC1 (DXT1), BC3 (DXT5) or BC5 (RGTC2): 8-bit
// RGB and RGBA become BC1 under `Speed` and BC3 otherwise, two-channel RG becomes BC5. Other
// kinds are left as they are: among them the luminance kinds, which the GPU draws grey only
// through a swizzle that the compressed kinds do not carry.
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "torvu-texture/texture.hpp"

namespace torvu {

// The kind a level of `pixel_kind` compresses to, or none when it is left as it is.
std::optional<TexturePixelKind> compressed_kind(TexturePixelKind pixel_kind, CompressionOptions compression);

// The blocks of the `width` x `height` level, row by row of 4x4 blocks, with the new kind; none
// when the kind is not compressed or the bytes do not match the size.
std::optional<std::pair<std::vector<u8>, TexturePixelKind>> try_compress(TexturePixelKind pixel_kind,
                                                                         std::span<const u8> bytes, usize width,
                                                                         usize height, CompressionOptions compression);

}  // namespace torvu
