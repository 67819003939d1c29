#pragma once

// The client's fixed 192 Hz simulation clock and the arithmetic of the frame's measurements,
// apart from the game record so that they can be checked on their own.
#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "game/scalars.hpp"
#include "game/time_units.hpp"

namespace varlen::client {

using game::f32;
using game::u16;
using game::u32;
using game::u64;

// One tick: 1/192 s truncated to whole nanoseconds, and the same span as a 32-bit float.
inline constexpr std::chrono::nanoseconds kTickDuration{std::chrono::nanoseconds{std::chrono::seconds{1}} /
                                                        game::kTicksPerSecond};
using game::kTickSeconds;
// A stalled update runs at most this many ticks; the rest of its backlog is dropped.
inline constexpr u32 kMaxTicksPerUpdate = 20;

// Whole ticks in `elapsed_seconds`, truncated toward zero; negative and NaN give 0, a count past
// the range of u32 saturates.
u32 due_ticks(f32 elapsed_seconds);

// A span as 32-bit float seconds, 0 when it is negative.
f32 seconds_or_zero(std::chrono::nanoseconds span);

// The 1% and 0.1% lows (frames per second) over the frame times in seconds, slowest first; none
// with fewer than 10 samples.
std::optional<std::pair<f32, f32>> frame_time_lows(std::span<const f32> frame_times);

// A phase timer as "m:ss": clamped below at 0 (NaN counts as 0) and truncated to whole seconds.
std::string phase_clock_text(f32 seconds);

}  // namespace varlen::client
