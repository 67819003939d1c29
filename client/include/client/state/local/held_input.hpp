#pragma once

// The held movement bindings and the latch that keeps a press shorter than one tick for them and
// for the fire button.
#include "game/scalars.hpp"

namespace varlen::client {

enum class HeldBind : game::u8 { Forward, Backward, Left, Right, Jump, Crouch, Walk };

struct PlayerInputPressLatch {
  bool forward = false;
  bool backward = false;
  bool left = false;
  bool right = false;
  bool jump = false;
  bool crouch = false;
  bool walk = false;
  // The primary fire button: a click pressed and released within one frame still fires a tick.
  bool fire = false;

  friend bool operator==(const PlayerInputPressLatch&, const PlayerInputPressLatch&) = default;
};

}  // namespace varlen::client
