#pragma once

// PNG files of 8-bit RGB or RGBA pixels, written without compression (stored deflate blocks),
// so that the bytes depend on the pixels alone and on no compressor's version.
#include <vector>

#include "torvu-core/types.hpp"

namespace varlen::tools {

using torvu::u32;
using torvu::u8;
using torvu::usize;

// `pixels` holds `width` × `height` pixels of `channels` bytes (3 or 4), rows from the top.
// Panics when the sizes do not match: callers make the pixels themselves.
std::vector<u8> encode_png(u32 width, u32 height, u32 channels, const std::vector<u8>& pixels);

}  // namespace varlen::tools
