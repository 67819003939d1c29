#pragma once

// The debug screenshots' own state: when the interval capture (`--screenshot-interval`) last took
// one, and how many were numbered so far. The interval code in the frame and the menu update reads
// and resets the time; each capture (`capture_screenshot`) counts itself.
#include "game/scalars.hpp"

namespace varlen::client {

struct DebugScreenshots {
  // In play the elapsed time of the last capture; on the menu the time summed since it.
  game::f32 last_screenshot_time = 0.0f;
  game::u32 screenshot_count = 0;
};

}  // namespace varlen::client
