#pragma once

// The mark an event handler leaves while it does nothing yet: one trace line naming the message
// kind that reached it.
#include <string_view>

#include "game/log.hpp"

namespace varlen::client {

inline void handler_stand_in(std::string_view kind) {
  VLOG_TRACE("client::game_net", "{} reached its handler (no effect yet)", kind);
}

}  // namespace varlen::client
