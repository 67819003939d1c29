#pragma once

// The other players as the server last told of them, written by the snapshot and event handling
// alone; what is drawn of them is the drawer's own (shown/remote_figures.hpp).
#include <unordered_map>

#include "client/state/field_list.hpp"
#include "game/player_id.hpp"
#include "game/protocol/records.hpp"

namespace varlen::client {

struct RemotePlayers {
#define VARLEN_FIELD VARLEN_STATE_MEMBER
#include "client/state/received/remote_players_fields.inc"
#undef VARLEN_FIELD
};

}  // namespace varlen::client
