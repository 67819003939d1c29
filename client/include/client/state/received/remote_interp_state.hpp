#pragma once

// What drawing the other players between snapshots keeps for one connection: the newest tick
// accepted per player, their pose buffers, the render clock, the newest server tick, the arrival
// of the last snapshot and the oldest tick still drawn. The snapshot handling fills it and the
// render smoothing stamps each track's drawn position; a new connection or map starts it afresh
// as a whole (`interp = {}`). The animation states live beside it (`RemoteAnimations`).
#include <chrono>
#include <optional>
#include <unordered_map>
#include <utility>

#include "client/net/remote_interp.hpp"
#include "client/state/field_list.hpp"
#include "game/player_id.hpp"
#include "game/scalars.hpp"

namespace varlen::client {

struct RemoteInterpState {
#define VARLEN_FIELD VARLEN_STATE_MEMBER
#include "client/state/received/remote_interp_state_fields.inc"
#undef VARLEN_FIELD
};

}  // namespace varlen::client
