#pragma once

#include <string>
#include <string_view>

namespace varlen::game::protocol {

// A safe display name: the first 32 of its ASCII letters, digits, spaces, '-' and '_' (every
// other character dropped), trimmed of spaces at both ends; "Player" when nothing is left.
std::string sanitize_player_name(std::string_view requested);

}  // namespace varlen::game::protocol
