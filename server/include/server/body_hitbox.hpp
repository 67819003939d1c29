#pragma once

// The body a shot is traced against while the character rig is not on the server: a head
// sphere and capsules for the chest, stomach and legs, placed from the feet, the body yaw and the
// crouch. The zones and their damage multipliers are the rig's.
#include <optional>

#include <glm/vec3.hpp>

#include "game/protocol/enums.hpp"
#include "server/lag_compensation.hpp"

namespace varlen::server {

struct BodyHit {
  f32 distance = 0.0f;  // along the unit direction
  game::protocol::Hitbox hitbox = game::protocol::Hitbox::Chest;
};

// Head 4.0, Chest 1.0, Stomach 1.25, arms 1.0, LeftLeg/RightLeg/UpperLeg 0.75, LowerLeg 0.4.
f32 hitbox_multiplier(game::protocol::Hitbox hitbox);

// The nearest zone the ray (unit `direction`) meets within `max_distance`.
std::optional<BodyHit> raycast_body_standin(const PoseSample& body, glm::vec3 origin, glm::vec3 direction,
                                            f32 max_distance);

}  // namespace varlen::server
