#pragma once

// Decoding of one raw LZ4 block, checking every step: the library's own decoder accepts a match
// offset of 0, which a datagram must not carry.
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "game/scalars.hpp"

namespace varlen::game::protocol {

// The bytes the block produces, at most `capacity`; the error says what was wrong.
std::expected<std::vector<u8>, std::string> decompress_lz4_block(std::span<const u8> block, usize capacity);

}  // namespace varlen::game::protocol
