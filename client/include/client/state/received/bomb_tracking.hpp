#pragma once

// The bomb as the client knows it: the server's bomb record and who carries it, the dropped
// bomb's model and the planted bomb's beacon in the scene, and the local player's plant and defuse.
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
#include "torvu-core/pool/handle.hpp"

namespace torvu {
class Node;
}  // namespace torvu

namespace varlen::client {

struct BombTracking {
  using NodeHandle = torvu::Handle<torvu::Node>;

#define VARLEN_FIELD VARLEN_STATE_MEMBER
#include "client/state/received/bomb_tracking_fields.inc"
#undef VARLEN_FIELD
};

}  // namespace varlen::client
