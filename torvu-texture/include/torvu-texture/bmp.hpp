#pragma once

// Writing 8-bit RGBA pixels as a BMP file in memory: 32 bits per pixel with explicit channel
// masks, so that the alpha channel survives, rows stored bottom-up as BMP readers expect.
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "torvu-core/types.hpp"

namespace torvu {

// Bytes in front of the pixels: the file header and the version-4 info header.
inline constexpr usize kBmpHeaderSize = 14 + 108;

// Appends the BMP file of the `width` x `height` image to `out`. Fails, leaving `out` as it
// was, when `rgba` does not hold exactly width * height * 4 bytes, when a dimension is 0 or
// when the file would not fit the format's 32-bit sizes.
std::expected<void, std::string> encode_bmp_rgba8(u32 width, u32 height, std::span<const u8> rgba,
                                                  std::vector<u8>& out);

}  // namespace torvu
