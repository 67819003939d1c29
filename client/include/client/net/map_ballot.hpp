#pragma once

// A bot's ballot of a map vote: one to three maps drawn from its personality seed, the current
// map now and then approved first.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "game/scalars.hpp"

namespace varlen::client {

// The approved indices of `maps` in the order drawn; empty for an empty list. Only the first 256
// maps can be named (an index is one byte).
std::vector<game::u8> bot_map_ballot(game::u64 personality_seed, std::span<const std::string> maps,
                                     std::optional<std::string_view> current_map);

}  // namespace varlen::client
