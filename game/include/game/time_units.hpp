#pragma once

// Time in the shared rules: durations in seconds and simulation ticks at a fixed 192 per second.
#include <compare>
#include <string>

#include "game/scalars.hpp"

namespace varlen::game {

inline constexpr u64 kTicksPerSecond = 192;
// One tick, as every countdown of the rules subtracts it: the float 1/192, not a double.
inline constexpr f32 kTickSeconds = 1.0f / 192.0f;

// A duration in seconds; always finite (zero and negative durations are fine).
class SecondsF64 {
 public:
  constexpr SecondsF64() = default;
  // Stops the program with "SecondsF64::new: non-finite {}" for an infinite or NaN value.
  explicit SecondsF64(f64 seconds);

  constexpr f64 get() const { return seconds_; }

  friend constexpr auto operator<=>(const SecondsF64&, const SecondsF64&) = default;
  // "SecondsF64(1.5)"
  std::string debug() const;

 private:
  f64 seconds_ = 0.0;
};

// A simulation tick number.
struct Tick {
  u64 value = 0;

  constexpr Tick() = default;
  constexpr explicit Tick(u64 v) : value(v) {}

  friend constexpr auto operator<=>(const Tick&, const Tick&) = default;
  // "Tick(5)"
  std::string debug() const;
};

}  // namespace varlen::game
