#pragma once

// What the HUD computes before it shows anything: whole numbers and alpha bytes from floats that
// may be NaN or huge, the utility-count line, the sparkline graph and the flash and smoke
// strengths.
#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include <glm/vec3.hpp>

#include "game/scalars.hpp"

namespace varlen::client {

using game::f32;
using game::i32;
using game::u32;
using game::u8;
using game::usize;

// The screen height every HUD length and font size is given for.
inline constexpr f32 kHudReferenceHeight = 1080.0f;

// The HUD scale: clamp(setting, 0.5, 2) × screen height / kHudReferenceHeight.
f32 hud_scale_factor(f32 screen_height, f32 hud_scale);

// The one conversion of a float to an integer in `lo`..`hi`: NaN gives 0 (then clamped), the
// value is clamped to the range and truncated toward zero. Every HUD whole number and alpha byte
// goes through it, since converting NaN or an out-of-range float is undefined behaviour.
i32 hud_trunc_in(f32 value, i32 lo, i32 hi);
// A float shown as a whole number: below 0 is 0, above the 32-bit range is 2147483647.
i32 hud_whole(f32 value);
// A strength 0..1 as an alpha byte: strength × 255, clamped and truncated.
u8 hud_alpha(f32 strength);

// "FL SM x2 HE": a count of 0 adds nothing, 1 the bare label, more "label xN"; joined by spaces.
std::string format_utility_counts(std::span<const std::pair<std::string_view, u32>> counts);

// The last `width` values as one block character each (U+2581..U+2588), scaled by the minimum
// and maximum of all values (NaN ignored, the span at least 0.001).
std::string hud_sparkline(std::span<const f32> values, usize width);

// The flash overlay's strength 0..1 for a flash of `peak` with `remaining` seconds left.
f32 flash_strength(f32 peak, f32 remaining);

// A smoke cloud as its overlay sees it.
struct SmokeTintSource {
  glm::vec3 position{0.0f};
  f32 lifetime = 0.0f;
  f32 age = 0.0f;
  f32 overlay_radius = 0.0f;
  std::optional<std::array<u8, 3>> overlay_tint;
};
struct SmokeTint {
  f32 strength = 0.0f;
  std::array<u8, 3> tint{};
};
// The strongest tinting cloud around `eye` (the earlier one of equal strength); none when the
// eye is in no tinting cloud.
std::optional<SmokeTint> strongest_smoke(glm::vec3 eye, std::span<const SmokeTintSource> clouds);

// Characters (Unicode scalar values) of UTF-8 text.
u32 hud_char_count(std::string_view text);

}  // namespace varlen::client
