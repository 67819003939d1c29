#pragma once

// The rule for a player's persistent identity text, one for the client that keeps it and the
// server that admits by it.
#include <string>
#include <string_view>

#include "game/scalars.hpp"

namespace varlen::game {

// Not empty and, without its '-', 16 to 64 ASCII hexadecimal digits of either case.
bool is_valid_client_id(std::string_view text);

// What the ids a hosting client gives its bot processes begin with. Only a marker for people
// reading logs and databases: a server flags a bot by the ids its host lists, never by this.
inline constexpr std::string_view kBotClientIdPrefix = "b07b07b0b07b07b0";

// Bot i (from 1): the prefix and i in 16 decimal digits. The host and the scenario driver both
// give their bots these ids and list them to the server.
std::string bot_client_id(u32 i);

}  // namespace varlen::game
