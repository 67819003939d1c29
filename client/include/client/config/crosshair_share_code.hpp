#pragma once

// The crosshair share code: "VL1-" and the URL-safe, unpadded Base64 of a 67-byte record of the
// 22 fields in declaration order (little-endian, floats bit for bit, bools one byte, the mode a
// u32). The layout is frozen: codes pass between players of different builds.
#include <optional>
#include <string>
#include <string_view>

#include "client/config/crosshair_config.hpp"

namespace varlen::client::crosshair {

inline constexpr std::string_view kShareCodePrefix = "VL1-";
inline constexpr usize kShareRecordBytes = 67;

// The 94-character code of `config`.
std::string encode_share_code(const CrosshairConfig& config);

// The configuration of a code, none for any text that is not one (wrong prefix, a character
// outside the alphabet, a non-canonical last character, fewer than 67 bytes, a bool byte other
// than 0 or 1, a mode of 4 or more). Bytes after the 67th are ignored; floats are taken as they
// are, NaN and huge values included: the picture bounds what it draws.
std::optional<CrosshairConfig> decode_share_code(std::string_view text);

}  // namespace varlen::client::crosshair
