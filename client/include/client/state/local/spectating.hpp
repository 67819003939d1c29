#pragma once

// How a dead player or an observer watches: the mode, the director's choice and its dwell, the
// followed player, and the free camera's pose. The spectator controls write it, taking what the
// server's news of the local player's life asks for from `ServerCorrection`.
#include <optional>

#include <glm/vec3.hpp>

#include "client/state/field_list.hpp"
#include "client/state/match/round_phase.hpp"
#include "game/player_id.hpp"
#include "game/scalars.hpp"

namespace varlen::client {

struct Spectating {
#define VARLEN_FIELD VARLEN_STATE_MEMBER
#include "client/state/local/spectating_fields.inc"
#undef VARLEN_FIELD
};

}  // namespace varlen::client
