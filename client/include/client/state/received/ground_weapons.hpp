#pragma once

// The weapons lying on the ground: the newest snapshot's list, the scene's models of it, the one
// the local player may pick up, and the slot to select once a pick-up or a drop went through.
#include <optional>
#include <vector>

#include "client/state/field_list.hpp"
#include "client/state/received/ground_gun.hpp"
#include "game/protocol/records.hpp"
#include "game/scalars.hpp"
#include "game/weapon/weapon_type.hpp"

namespace varlen::client {

struct GroundWeapons {
#define VARLEN_FIELD VARLEN_STATE_MEMBER
#include "client/state/received/ground_weapons_fields.inc"
#undef VARLEN_FIELD
};

}  // namespace varlen::client
