#pragma once

// The bomb as the server told it: its record (whose planted timer runs on between updates), the
// tick it came with, who carries it and where the dropped bomb lies. The bomb messages and the
// game state write it; what the scene shows of it is `BombScene`, the local player's plant and
// defuse `LocalBombActs`.
#include <array>
#include <optional>
#include <utility>

#include <glm/ext/quaternion_float.hpp>

#include "client/state/field_list.hpp"
#include "game/player_id.hpp"
#include "game/protocol/records.hpp"
#include "game/scalars.hpp"
#include "game/team.hpp"
#include "game/time_units.hpp"

namespace varlen::client {

struct BombTracking {
#define VARLEN_FIELD VARLEN_STATE_MEMBER
#include "client/state/received/bomb_tracking_fields.inc"
#undef VARLEN_FIELD
};

}  // namespace varlen::client
