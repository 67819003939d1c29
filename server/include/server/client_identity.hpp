#pragma once

// Texts about a connecting client: digests in hex, and the short hashes that stand for client ids
// and MAC texts in log lines (the id itself is enough to take over a player's slot, so logs never
// show it). Whether a client id is well formed is the game's rule (game/client_id.hpp).
#include <array>
#include <string>
#include <string_view>

#include "game/scalars.hpp"

namespace varlen::server {

// 64 lower-case hexadecimal digits, first byte first.
std::string hex_lower(const std::array<game::u8, 32>& digest);

// 8 lower-case hexadecimal digits of a 32-bit FNV-1a hash; "-" for an empty text.
std::string short_hash(std::string_view text);

}  // namespace varlen::server
