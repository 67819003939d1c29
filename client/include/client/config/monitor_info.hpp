#pragma once

// One monitor as the display settings list it.
#include <string>
#include <utility>

#include "game/scalars.hpp"

namespace varlen::client {

struct MonitorInfo {
  std::string name;  // "Monitor {}" counted from 1 when the shell reports none
  std::pair<game::u32, game::u32> size;
  friend bool operator==(const MonitorInfo&, const MonitorInfo&) = default;
};

}  // namespace varlen::client
