#pragma once

// The per-weapon constants of the local fire path: where the shot leaves the gun when its model
// has no muzzle marker, how fast its tracers fly, how big its flash is and which sound it makes;
// and the seed mixer the pellet rules draw from.
#include <string_view>

#include <glm/vec3.hpp>

#include "client/fx/muzzle_flash.hpp"
#include "game/weapon/spread.hpp"
#include "game/weapon/weapon_type.hpp"

namespace varlen::client {

struct WeaponFireRow {
  game::f32 fallback_forward = 0.0f;  // metres from the eye along the shot
  game::f32 fallback_right = 0.0f;
  game::f32 fallback_down = 0.0f;
  game::f32 tracer_speed = 0.0f;  // m/s; 0 for the knife
  FlashParams flash;
  std::string_view shot_sound;  // empty for grenades and the bomb
};
// The knife and the six firearms; grenades and the bomb have an empty row.
const WeaponFireRow& weapon_fire_row(game::WeaponType weapon);

}  // namespace varlen::client
