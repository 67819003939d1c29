#pragma once

// What one connection to a server keeps: the id the server gave this client, when the last
// Connect went, the reliable numbers already taken, the ping and how unevenly the snapshots
// arrive. The connection code fills it; opening, losing or leaving a connection starts it afresh
// but for the ping graph (`reset_connection_state`), while a map change of the same connection
// keeps it.
#include <chrono>
#include <optional>

#include "client/state/field_list.hpp"
#include "game/player_id.hpp"
#include "game/protocol/reliable.hpp"
#include "game/scalars.hpp"
#include "game/vec_deque.hpp"

namespace varlen::client {

struct ConnectionState {
#define VARLEN_FIELD VARLEN_STATE_MEMBER
#include "client/state/connection/connection_state_fields.inc"
#undef VARLEN_FIELD
};

}  // namespace varlen::client
