#pragma once

// Each other player's animation: the state machine's smoothing and the drawn velocity it reads.
// It lives as long as the player's interpolation track: the snapshot handling starts it with the
// track and forgets it with it (a respawn, a round's spawns, a departure, a new match); the
// drawing smooths the velocity and steps the state machine.
#include <unordered_map>

#include "client/net/remote_interp.hpp"
#include "client/state/field_list.hpp"
#include "game/player_id.hpp"

namespace varlen::client {

struct RemoteAnimations {
#define VARLEN_FIELD VARLEN_STATE_MEMBER
#include "client/state/shown/remote_animations_fields.inc"
#undef VARLEN_FIELD
};

}  // namespace varlen::client
