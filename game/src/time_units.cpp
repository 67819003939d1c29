/*
 * Checks seconds on construction and gives the time types their debug text.
 */
#include "game/time_units.hpp"

#include <cmath>

#include <fmt/format.h>

#include "float_text.hpp"
#include "torvu-core/panic.hpp"

namespace varlen::game {

// NaN and infinities panic here; zero and negative values are accepted.
SecondsF64::SecondsF64(f64 seconds) : seconds_(seconds) {
  if (!std::isfinite(seconds))
    torvu::panic(fmt::format("SecondsF64::new: non-finite {}", text::display(seconds)));
}

std::string SecondsF64::debug() const { return "SecondsF64(" + text::debug(seconds_) + ")"; }

std::string Tick::debug() const { return fmt::format("Tick({})", value); }

}  // namespace varlen::game
