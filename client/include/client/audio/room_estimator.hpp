#pragma once

// The running estimate of the listener's room that drives the reverb.
#include "game/scalars.hpp"

namespace varlen::client {

using game::f32;

struct ReverbParams {
  f32 wet_l = 0.05f;
  f32 wet_r = 0.05f;
  f32 early_wet_l = 0.05f;
  f32 early_wet_r = 0.05f;
  f32 decay_time = 0.3f;
  f32 fc = 0.18f;
  f32 pre_delay_samples = 441.0f;

  friend bool operator==(const ReverbParams&, const ReverbParams&) = default;
};

struct RoomEstimator {
  f32 update_timer = 0.0f;  // the first frame probes
  ReverbParams current;
  ReverbParams target;

  friend bool operator==(const RoomEstimator&, const RoomEstimator&) = default;
};

}  // namespace varlen::client
