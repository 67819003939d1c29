#pragma once

// The ear-ringing effect's state.
#include "game/scalars.hpp"

namespace varlen::client {

using game::f32;

struct TinnitusAccumulator {
  f32 current = 0.0f;
  f32 target = 0.0f;
  f32 threshold = 0.35f;
  f32 max_duck = 0.04f;
  f32 min_cutoff_hz = 350.0f;

  friend bool operator==(const TinnitusAccumulator&, const TinnitusAccumulator&) = default;
};

}  // namespace varlen::client
