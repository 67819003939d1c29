#pragma once

// Mip levels: each level resampled from the one before it with a convolution filter (box,
// triangle, Hamming, Catmull-Rom or three-lobed Lanczos, the support widened by the scale),
// kinds with two or four channels weighted by their last channel as alpha. Works on 1 to 4
// channels of 8-bit, 16-bit or 32-bit float components.
#include <expected>
#include <optional>
#include <span>
#include <vector>

#include "torvu-texture/texture.hpp"

namespace torvu {

// Whether `resample_image` takes pixels of this kind.
bool can_resample(TexturePixelKind kind);

// The `width` x `height` image resampled to `new_width` x `new_height`; none when the kind is
// not resampled or the byte count does not match the size.
std::optional<std::vector<u8>> resample_image(TexturePixelKind kind, std::span<const u8> pixels, u32 width,
                                              u32 height, u32 new_width, u32 new_height, MipFilter filter);

struct MipChain {
  std::vector<u8> bytes;
  TexturePixelKind pixel_kind = TexturePixelKind::RGBA8;
  u32 mip_count = 0;
};

// Levels from `width` x `height` down to the level whose smaller side is 1, each block-
// compressed when `compression` asks and the kind allows; an empty image gives no level.
// Fails with UnsupportedFormat when the kind cannot be resampled or the bytes do not fit.
std::expected<MipChain, TextureError> build_mip_chain(TexturePixelKind kind, std::span<const u8> pixels, u32 width,
                                                     u32 height, MipFilter filter, CompressionOptions compression);
// The same, building the uncompressed chain in the buffer of `pixels` (without a copy of the
// first level when its capacity has room for all of them).
std::expected<MipChain, TextureError> build_mip_chain(TexturePixelKind kind, std::vector<u8>&& pixels, u32 width,
                                                     u32 height, MipFilter filter, CompressionOptions compression);

}  // namespace torvu
