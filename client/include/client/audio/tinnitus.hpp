#pragma once

// The ear-ringing effect's state: the viewed player's tinnitus level followed with a slight lag
// on the way up and almost at once on the way down, and the mixing values it makes together
// with the local wind (the game ducked and low-passed, the ambience and reverb pulled down).
#include <string>

#include "game/scalars.hpp"

namespace varlen::client {

using game::f32;

// What tinnitus and the local wind do to the mix in one frame.
struct TinnitusMix {
  f32 gameplay_gain = 1.0f;
  f32 cutoff_hz = 22000.0f;
  f32 ambient_gain = 1.0f;
  f32 reverb_gain = 4.5f;  // the "Reverb" bus's gain
  friend bool operator==(const TinnitusMix&, const TinnitusMix&) = default;
};

struct TinnitusAccumulator {
  f32 current = 0.0f;
  f32 target = 0.0f;  // 0 to 1.3
  f32 threshold = 0.35f;
  f32 max_duck = 0.04f;          // gameplay gain at full effect
  f32 min_cutoff_hz = 350.0f;    // gameplay low-pass at full effect

  void set_level(f32 level);
  void tick(f32 dt);
  // How far `current` is past the threshold, 0 to 1.
  f32 active() const;
  // The mixing values with the local wind's level (reads the reverb volume).
  TinnitusMix apply(f32 wind_level) const;

  friend bool operator==(const TinnitusAccumulator&, const TinnitusAccumulator&) = default;
  std::string debug() const;
};

}  // namespace varlen::client
