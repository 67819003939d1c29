/*
 * Independent helpers turn float times into whole ticks, frame-rate lows and clock text, and keep
 * odd values away from the integer conversions.
 */
#include "client/tick/tick_clock.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include <fmt/format.h>

namespace varlen::client {

u32 due_ticks(f32 elapsed_seconds) {
  const f32 due = elapsed_seconds / kTickSeconds;
  // Written as a negation so that NaN, which fails every comparison, also gives 0.
  if (!(due > 0.0f)) return 0;
  // 4294967040 is the largest float below 2^32.
  if (due >= 4294967296.0f) return 0xFFFFFFFFu;
  return static_cast<u32>(due);
}

f32 seconds_or_zero(std::chrono::nanoseconds span) {
  if (span.count() < 0) return 0.0f;
  const auto whole = std::chrono::duration_cast<std::chrono::seconds>(span);
  // Whole seconds and remainder are converted separately, which keeps a long span's fraction from
  // being rounded away before the division.
  return static_cast<f32>(whole.count()) + static_cast<f32>((span - whole).count()) / 1e9f;
}

std::optional<std::pair<f32, f32>> frame_time_lows(std::span<const f32> frame_times) {
  const std::size_t n = frame_times.size();
  if (n < 10) return std::nullopt;
  std::vector<f32> sorted(frame_times.begin(), frame_times.end());
  std::ranges::sort(sorted, std::greater<>());
  // Inverts the mean of the k longest frames. With 250 frames, k is 2 for the first value and 0
  // raised to 1 for the second.
  const auto low = [&](std::size_t k) {
    f32 sum = 0.0f;
    for (std::size_t i = 0; i < k; ++i) sum += sorted[i];
    return 1.0f / (sum / static_cast<f32>(k));
  };
  return std::pair{low(std::max<std::size_t>(n / 100, 1)), low(std::max<std::size_t>(n / 1000, 1))};
}

std::string phase_clock_text(f32 seconds) {
  // No NaN or negative value reaches the integer conversion.
  u64 t = 0;
  if (seconds > 0.0f) t = seconds >= 4294967295.0f ? 4294967295u : static_cast<u64>(seconds);
  return fmt::format("{}:{:02}", t / 60, t % 60);
}

}  // namespace varlen::client
