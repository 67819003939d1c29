/*
 * Holds the HUD's stateless calculations: scaling, number conversion, short display strings and
 * the strength of screen effects. hud_trunc_in is the shared way from float to integer, used by
 * hud_whole, hud_alpha and hud_sparkline.
 */
#include "client/hud/hud_values.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

namespace varlen::client {

f32 hud_scale_factor(f32 screen_height, f32 hud_scale) {
  return screen_height / kHudReferenceHeight * std::min(std::max(hud_scale, 0.5f), 2.0f);
}

// NaN counts as 0 and is then clamped like other values. Within the bounds the fraction is dropped
// toward zero, so -3.7 becomes -3.
i32 hud_trunc_in(f32 value, i32 lo, i32 hi) {
  if (std::isnan(value)) value = 0.0f;
  // Compared as doubles: every i32 bound is exact there, and the clamp comes before the cast.
  const double v = static_cast<double>(value);
  if (v <= static_cast<double>(lo)) return lo;
  if (v >= static_cast<double>(hi)) return hi;
  return static_cast<i32>(v);
}

i32 hud_whole(f32 value) { return hud_trunc_in(value, 0, std::numeric_limits<i32>::max()); }

// Truncates rather than rounds: 0.5 gives 127.5 and so 127.
u8 hud_alpha(f32 strength) { return static_cast<u8>(hud_trunc_in(strength * 255.0f, 0, 255)); }

std::string format_utility_counts(std::span<const std::pair<std::string_view, u32>> counts) {
  std::string out;
  for (const auto& [label, count] : counts) {
    if (count == 0) continue;
    if (!out.empty()) out += ' ';
    out += count == 1 ? std::string(label) : fmt::format("{} x{}", label, count);
  }
  return out;
}

std::string hud_sparkline(std::span<const f32> values, usize width) {
  if (values.empty()) return {};
  f32 lo = std::numeric_limits<f32>::infinity();
  f32 hi = -std::numeric_limits<f32>::infinity();
  // The range covers the whole history, including values too old to be shown.
  for (const f32 v : values) {
    if (std::isnan(v)) continue;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  // The minimum keeps a flat series from dividing by zero; it then draws the lowest block
  // throughout.
  const f32 range = std::max(hi - lo, 0.001f);
  const usize shown = std::min(values.size(), width);
  std::string out;
  out.reserve(shown * 3);
  for (const f32 v : values.subspan(values.size() - shown)) {
    // With values 0, 5 and 10, k becomes 0, 4 and 7. NaN falls to the lowest block.
    const i32 k = hud_trunc_in(std::round((v - lo) / range * 7.0f), 0, 7);
    // U+2581 + k in UTF-8: E2 96 81..88.
    out += '\xE2';
    out += '\x96';
    out += static_cast<char>(0x81 + k);
  }
  return out;
}

f32 flash_strength(f32 peak, f32 remaining) {
  // The negated comparisons also turn away NaN.
  if (!(peak > 0.0f) || !(remaining > 0.0f)) return 0.0f;
  const f32 total = 5.0f * peak;
  if (!(total > 0.0f)) return 0.0f;
  const f32 elapsed = std::max(total - remaining, 0.0f);
  if (!(elapsed >= 0.12f)) return 0.0f;
  const f32 held = std::max(total - 0.12f, 0.0f);
  if (!(held > 0.0f)) return 0.0f;
  const f32 e = elapsed - 0.12f;
  const f32 fade = std::max(0.4f * held, 0.02f);
  const f32 hold_end = held - fade;
  const f32 rise = std::min(std::max(e / 0.02f, 0.0f), 1.0f);
  // For peak 1 and remaining 1: total 5, e 3.88, fade 1.952 and hold_end 2.928, so fall is about
  // 0.51.
  const f32 fall = e <= hold_end ? 1.0f : std::min(std::max(1.0f - (e - hold_end) / fade, 0.0f), 1.0f);
  return std::min(rise, fall);
}

std::optional<SmokeTint> strongest_smoke(glm::vec3 eye, std::span<const SmokeTintSource> clouds) {
  std::optional<SmokeTint> kept;
  for (const SmokeTintSource& cloud : clouds) {
    if (!cloud.overlay_tint) continue;
    const glm::vec3 d3 = eye - (cloud.position + glm::vec3(0.0f, 1.0f, 0.0f));
    const f32 d = std::sqrt(d3.x * d3.x + d3.y * d3.y + d3.z * d3.z);
    const f32 reach = cloud.overlay_radius + 0.75f;
    if (!(d < reach)) continue;
    // Strength ramps up over the outer 0.75 units: with reach 3.75 and d 3.375, depth is 0.5.
    const f32 depth = std::min((reach - d) / 0.75f, 1.0f);
    const f32 fade = std::min(std::min(std::max(cloud.lifetime, 0.0f), 1.0f),
                              std::min(std::max(2.0f * cloud.age, 0.0f), 1.0f));
    const f32 strength = depth * fade;
    // On equal strength the earlier cloud stays.
    if (!kept || strength > kept->strength) kept = SmokeTint{strength, *cloud.overlay_tint};
  }
  return kept;
}

// Counts the bytes that are not UTF-8 continuation bytes, so a two-byte letter counts once, while
// a combining mark counts separately.
u32 hud_char_count(std::string_view text) {
  u32 n = 0;
  for (const char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

}  // namespace varlen::client
