#pragma once

#include <string>

#include "game/scalars.hpp"

namespace varlen::game {

// A linear gain factor (1 leaves a signal as it is).
struct LinearGain {
  f32 value = 1.0f;

  friend constexpr bool operator==(const LinearGain&, const LinearGain&) = default;
  // "LinearGain(0.5)"
  std::string debug() const;
};

}  // namespace varlen::game
