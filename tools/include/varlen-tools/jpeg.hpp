#pragma once

// Baseline JPEG files of 8-bit RGB pictures (the standard tables scaled to the quality), as the
// client writes its light-probe faces.
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "torvu-core/types.hpp"

namespace varlen::tools {

using torvu::u32;
using torvu::u8;

// `rgb` holds width × height pixels of three bytes, rows from the top.
std::expected<std::vector<u8>, std::string> encode_jpeg(u32 width, u32 height, std::span<const u8> rgb, int quality);

}  // namespace varlen::tools
