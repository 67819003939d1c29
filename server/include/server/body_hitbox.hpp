#pragma once

// What a hit on each zone of a body is worth: the damage multiplier of the hit bone's zone.
#include "game/protocol/enums.hpp"
#include "game/scalars.hpp"

namespace varlen::server {

using game::f32;

// Head 4.0, Chest 1.0, Stomach 1.25, arms 1.0, LeftLeg/RightLeg/UpperLeg 0.75, LowerLeg 0.4.
f32 hitbox_multiplier(game::protocol::Hitbox hitbox);

}  // namespace varlen::server
