#pragma once

// The held movement bindings and the latch that keeps a press shorter than one tick for it.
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

  friend bool operator==(const PlayerInputPressLatch&, const PlayerInputPressLatch&) = default;
};

}  // namespace varlen::client
