#pragma once

// A live muzzle-flash effect and the parameters of one flash.
#include "game/scalars.hpp"

namespace varlen::client {

struct FlashParams {
  game::f32 length_scale = 1.0f;
  game::f32 width_scale = 1.0f;
  game::f32 lifetime = 0.0f;  // seconds
  friend bool operator==(const FlashParams&, const FlashParams&) = default;
};
struct MuzzleFlash {};

}  // namespace varlen::client
