#include "game/protocol/quant.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <set>
#include <string>

#include <fmt/format.h>

#include "float_text.hpp"
#include "torvu-core/log.hpp"

namespace varlen::game::protocol::quant {
namespace {

std::mutex& warned_mutex() {
  static std::mutex m;
  return m;
}
std::set<std::string, std::less<>>& warned() {
  static std::set<std::string, std::less<>> names;
  return names;
}

void warn_once(std::string_view component, f32 value, f32 scale, f32 product) {
  {
    std::lock_guard lock(warned_mutex());
    if (!warned().emplace(component).second) return;
  }
  torvu::Log::warn(fmt::format("{} out of quantization range: {} (×{} → {})", component, text::display(value),
                               text::display(scale), text::display(product)));
}

constexpr const char* kAxes[3] = {"x", "y", "z"};

// c × scale rounded half away from zero, within ±bound; out of range or not finite saturates
// (NaN as 0) with the warning. The component is named `name`.`axis` (or `name` without an axis).
f32 scaled(f32 c, f32 scale, f32 bound, std::string_view name, int axis = -1) {
  const f32 product = c * scale;
  if (std::isfinite(c) && std::fabs(product) <= bound) return std::round(product);
  warn_once(axis < 0 ? std::string(name) : fmt::format("{}.{}", name, kAxes[axis]), c, scale, product);
  if (std::isnan(product)) return 0.0f;
  return std::round(product < 0.0f ? -bound : bound);
}

i32 saturate_i32(f32 v) {
  if (v >= 2147483648.0f) return std::numeric_limits<i32>::max();
  if (v <= -2147483648.0f) return std::numeric_limits<i32>::min();
  return static_cast<i32>(v);
}

i16 clamp_i16(f32 v) {
  if (v >= 32767.0f) return 32767;
  if (v <= -32768.0f) return -32768;
  return static_cast<i16>(v);
}

}  // namespace

bool range_warning_logged(std::string_view component) {
  std::lock_guard lock(warned_mutex());
  return warned().contains(component);
}

namespace vec3_pos {
std::array<i32, 3> encode(const glm::vec3& value, std::string_view name) {
  std::array<i32, 3> out{};
  for (int i = 0; i < 3; ++i)
    out[static_cast<usize>(i)] = saturate_i32(scaled(value[i], kScale, kBound, name, i));
  return out;
}
glm::vec3 decode(const std::array<i32, 3>& wire) {
  return {static_cast<f32>(wire[0]) / kScale, static_cast<f32>(wire[1]) / kScale,
          static_cast<f32>(wire[2]) / kScale};
}
}  // namespace vec3_pos

namespace vec3_vel {
std::array<i16, 3> encode(const glm::vec3& value, std::string_view name) {
  std::array<i16, 3> out{};
  for (int i = 0; i < 3; ++i)
    out[static_cast<usize>(i)] = clamp_i16(scaled(value[i], kScale, kBound, name, i));
  return out;
}
glm::vec3 decode(const std::array<i16, 3>& wire) {
  return {static_cast<f32>(wire[0]) / kScale, static_cast<f32>(wire[1]) / kScale,
          static_cast<f32>(wire[2]) / kScale};
}
}  // namespace vec3_vel

namespace score {
i16 encode(f32 value) { return clamp_i16(scaled(value, kScale, 32767.0f, "score")); }
f32 decode(i16 wire) { return static_cast<f32>(wire) / kScale; }
}  // namespace score

namespace quat_smallest3 {

u32 encode(const glm::quat& rotation) {
  f32 c[4] = {rotation.x, rotation.y, rotation.z, rotation.w};
  const f32 n = std::sqrt(((c[1] * c[1] + c[0] * c[0]) + c[2] * c[2]) + c[3] * c[3]);
  if (std::isfinite(n) && n > 0.000001f) {
    const f32 inverse = 1.0f / n;
    for (f32& v : c) v *= inverse;
  } else {
    c[0] = c[1] = c[2] = 0.0f;
    c[3] = 1.0f;
  }
  u32 largest = 0;
  f32 largest_magnitude = std::fabs(c[0]);
  for (u32 i = 1; i < 4; ++i) {
    if (std::fabs(c[i]) > largest_magnitude) {
      largest = i;
      largest_magnitude = std::fabs(c[i]);
    }
  }
  const f32 s = c[largest] >= 0.0f ? kQuatScale : -kQuatScale;
  u32 word = largest;
  u32 shift = 2;
  for (u32 i = 0; i < 4; ++i) {
    if (i == largest) continue;
    i32 q = saturate_i32(std::round(c[i] * s));
    q = std::clamp(q, -511, 511);
    word |= (static_cast<u32>(q) & 0x3FFu) << shift;
    shift += 10;
  }
  return word;
}

glm::quat decode(u32 word) {
  const u32 index = word & 3u;
  const f32 first = static_cast<f32>(static_cast<i32>(word << 20) >> 22) / kQuatScale;
  const f32 second = static_cast<f32>(static_cast<i32>(word << 10) >> 22) / kQuatScale;
  const f32 third = static_cast<f32>(static_cast<i32>(word) >> 22) / kQuatScale;
  const f32 d = std::sqrt(std::max(0.0f, 1.0f - (third * third + (second * second + first * first))));
  f32 c[4];
  const f32 kept[3] = {first, second, third};
  for (u32 i = 0, k = 0; i < 4; ++i) c[i] = i == index ? d : kept[k++];
  return glm::quat(c[3], c[0], c[1], c[2]);
}

}  // namespace quat_smallest3

}  // namespace varlen::game::protocol::quant
