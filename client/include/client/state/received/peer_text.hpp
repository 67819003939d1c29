#pragma once

// Text another player chose (names, chat lines, the map names of a vote) as the client shows it:
// each control character (U+0000-U+001F, U+007F-U+009F, U+2028, U+2029) becomes one space, so a
// peer can neither break the client's own lines nor shift the character ranges counted over it.
#include <string>
#include <string_view>

namespace varlen::client {

std::string peer_text(std::string_view text);

}  // namespace varlen::client
