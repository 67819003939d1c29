#pragma once

// The wind sound of fast movement: the local player's and each remote player's.
#include "game/scalars.hpp"

namespace varlen::client {

using game::f32;

struct WindAccumulator {
  f32 smoothed_speed = 0.0f;

  friend bool operator==(const WindAccumulator&, const WindAccumulator&) = default;
};

struct RemoteWindState {
  WindAccumulator acc;
};

}  // namespace varlen::client
