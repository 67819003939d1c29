/*
 * Converts positions, velocities, scores and rotations between floats and small integers for the
 * wire. Encoding goes to the inline codec; decoding is done here by dividing by the same scales or
 * unpacking bits. Values out of range are clamped, with one warning per component name.
 */
#include "game/protocol/quant.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <set>
#include <string>

#include <fmt/format.h>

#include "float_text.hpp"
#include "protocol/quant_inline.hpp"
#include "torvu-core/log.hpp"

namespace varlen::game::protocol::quant {
namespace {

std::mutex& warned_mutex() {
  static std::mutex m;
  return m;
}
// Both users hold `warned_mutex()` while they touch this set.
std::set<std::string, std::less<>>& warned() {
  static std::set<std::string, std::less<>> names;
  return names;
}

void warn_once(std::string_view component, f32 value, f32 scale, f32 product) {
  {
    // The lock covers the set only and is released before the slower formatting and logging.
    std::lock_guard lock(warned_mutex());
    if (!warned().emplace(component).second) return;
  }
  torvu::Log::warn(fmt::format("{} out of quantization range: {} (×{} → {})", component, text::display(value),
                               text::display(scale), text::display(product)));
}

constexpr const char* kAxes[3] = {"x", "y", "z"};

}  // namespace

namespace inline_codec {
f32 scaled_out_of_range(f32 c, f32 scale, f32 bound, std::string_view name, int axis) {
  const f32 product = c * scale;
  warn_once(axis < 0 ? std::string(name) : fmt::format("{}.{}", name, kAxes[axis]), c, scale, product);
  // Tested before the clamp: NaN compares false with 0 and would otherwise become the upper bound.
  if (std::isnan(product)) return 0.0f;
  return std::round(product < 0.0f ? -bound : bound);
}
}  // namespace inline_codec

bool range_warning_logged(std::string_view component) {
  std::lock_guard lock(warned_mutex());
  return warned().contains(component);
}

namespace vec3_pos {
std::array<i32, 3> encode(const glm::vec3& value, std::string_view name) {
  return inline_codec::encode_pos(value, name);
}
glm::vec3 decode(const std::array<i32, 3>& wire) {
  return {static_cast<f32>(wire[0]) / kScale, static_cast<f32>(wire[1]) / kScale,
          static_cast<f32>(wire[2]) / kScale};
}
}  // namespace vec3_pos

namespace vec3_vel {
std::array<i16, 3> encode(const glm::vec3& value, std::string_view name) {
  return inline_codec::encode_vel(value, name);
}
glm::vec3 decode(const std::array<i16, 3>& wire) {
  return {static_cast<f32>(wire[0]) / kScale, static_cast<f32>(wire[1]) / kScale,
          static_cast<f32>(wire[2]) / kScale};
}
}  // namespace vec3_vel

namespace score {
i16 encode(f32 value) { return inline_codec::encode_score(value); }
f32 decode(i16 wire) { return static_cast<f32>(wire) / kScale; }
}  // namespace score

namespace quat_smallest3 {

u32 encode(const glm::quat& rotation) { return inline_codec::encode_rotation(rotation); }

glm::quat decode(u32 word) {
  const u32 index = word & 3u;
  // Moves bits 2 to 11 to the top, then shifts back down so the sign bit is extended: a field of
  // 0x3FF becomes -1. The next two fields are read alike.
  const f32 first = static_cast<f32>(static_cast<i32>(word << 20) >> 22) / kQuatScale;
  const f32 second = static_cast<f32>(static_cast<i32>(word << 10) >> 22) / kQuatScale;
  const f32 third = static_cast<f32>(static_cast<i32>(word) >> 22) / kQuatScale;
  // Rebuilds the omitted component from the unit length. Rounding can push the sum of squares
  // above 1, and the floor of 0 keeps the root from being NaN.
  const f32 d = std::sqrt(std::max(0.0f, 1.0f - (third * third + (second * second + first * first))));
  f32 c[4];
  const f32 kept[3] = {first, second, third};
  // `k` advances only for kept components: index 1 gives {first, d, second, third}.
  for (u32 i = 0, k = 0; i < 4; ++i) c[i] = i == index ? d : kept[k++];
  // `c` is in x, y, z, w order, while the constructor takes w first.
  return glm::quat(c[3], c[0], c[1], c[2]);
}

}  // namespace quat_smallest3

}  // namespace varlen::game::protocol::quant
