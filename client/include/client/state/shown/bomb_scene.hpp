#pragma once

// The bomb as the scene shows it: the dropped or planted bomb's box, the planted bomb's beacon and
// the phase of its flash, and the team last known to carry it for the sky labels. The effects
// place the box and the beacon; the countdown beep flashes the beacon.
#include <optional>

#include "client/state/field_list.hpp"
#include "game/scalars.hpp"
#include "game/team.hpp"
#include "torvu-core/pool/handle.hpp"

namespace torvu {
class Node;
}  // namespace torvu

namespace varlen::client {

struct BombScene {
  using NodeHandle = torvu::Handle<torvu::Node>;

#define VARLEN_FIELD VARLEN_STATE_MEMBER
#include "client/state/shown/bomb_scene_fields.inc"
#undef VARLEN_FIELD
};

}  // namespace varlen::client
