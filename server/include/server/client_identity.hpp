#pragma once

// Texts about a connecting client: whether its client id is well formed, digests in hex, and the
// short hashes that stand for client ids and MAC texts in log lines (the id itself is enough to
// take over a player's slot, so logs never show it).
#include <array>
#include <string>
#include <string_view>

#include "game/scalars.hpp"

namespace varlen::server {

// Not empty and, without its '-', 16 to 64 ASCII hexadecimal digits of either case.
bool is_valid_client_id(std::string_view text);

// 64 lower-case hexadecimal digits, first byte first.
std::string hex_lower(const std::array<game::u8, 32>& digest);

// 8 lower-case hexadecimal digits of a 32-bit FNV-1a hash; "-" for an empty text.
std::string short_hash(std::string_view text);

}  // namespace varlen::server
