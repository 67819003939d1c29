#pragma once

// The rule for a player's persistent identity text, one for the client that keeps it and the
// server that admits by it.
#include <string_view>

namespace varlen::game {

// Not empty and, without its '-', 16 to 64 ASCII hexadecimal digits of either case.
bool is_valid_client_id(std::string_view text);

}  // namespace varlen::game
