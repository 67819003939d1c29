#pragma once

// What a click on one line of the menu text does, and the display changes that wait to be
// confirmed or applied.
#include <optional>
#include <utility>

#include "client/config/settings.hpp"

namespace varlen::client {

struct MenuAction {};

struct PendingDisplayChange {
  std::pair<u32, u32> orig_resolution;
  WindowMode orig_window_mode = WindowMode::Windowed;
  std::optional<u32> orig_monitor_index;
};

struct PendingWindowedResize {
  std::pair<u32, u32> target;
  game::u8 frames_remaining = 0;
};

}  // namespace varlen::client
