#pragma once

// The quantised encoders for the snapshot's inner loop, inline: a value in range is rounded with
// integer arithmetic and written straight away; only a value out of range or not finite takes the
// call that warns and saturates. The public encoders of quant.hpp are these same functions.
#include <array>
#include <cmath>
#include <string_view>

#include "game/protocol/quant.hpp"

namespace varlen::game::protocol::quant::inline_codec {

// `std::round` of a finite value of magnitude at most 2^31, as the integer it equals. The
// truncation is exact, and so is the fraction it leaves (a float minus its truncation always is),
// so comparing the fraction with one half decides as the library's rounding does, to the bit.
inline i64 round_half_away(f32 v) {
  i64 t = static_cast<i64>(v);
  const f32 fraction = v - static_cast<f32>(t);
  if (fraction >= 0.5f) {
    ++t;
  } else if (fraction <= -0.5f) {
    --t;
  }
  return t;
}

// c × scale rounded, for a component out of range or not finite: saturated (NaN as 0) with the
// once-per-name warning; the component is `name`.`axis`, or `name` without an axis.
f32 scaled_out_of_range(f32 c, f32 scale, f32 bound, std::string_view name, int axis);

inline i32 saturate_i32(i64 v) {
  if (v >= i64(2147483648)) return 2147483647;
  if (v <= -i64(2147483648)) return -2147483647 - 1;
  return static_cast<i32>(v);
}
inline i32 saturate_i32(f32 v) {
  if (v >= 2147483648.0f) return 2147483647;
  if (v <= -2147483648.0f) return -2147483647 - 1;
  return static_cast<i32>(v);
}
inline i16 clamp_i16(i64 v) {
  if (v >= 32767) return 32767;
  if (v <= -32768) return -32768;
  return static_cast<i16>(v);
}
inline i16 clamp_i16(f32 v) {
  if (v >= 32767.0f) return 32767;
  if (v <= -32768.0f) return -32768;
  return static_cast<i16>(v);
}

inline std::array<i32, 3> encode_pos(const glm::vec3& value, std::string_view name = "position") {
  std::array<i32, 3> out;
  for (int i = 0; i < 3; ++i) {
    const f32 c = value[i];
    const f32 product = c * vec3_pos::kScale;
    out[static_cast<usize>(i)] =
        std::isfinite(c) && std::fabs(product) <= vec3_pos::kBound
            ? saturate_i32(round_half_away(product))
            : saturate_i32(scaled_out_of_range(c, vec3_pos::kScale, vec3_pos::kBound, name, i));
  }
  return out;
}

inline std::array<i16, 3> encode_vel(const glm::vec3& value, std::string_view name = "velocity") {
  std::array<i16, 3> out;
  for (int i = 0; i < 3; ++i) {
    const f32 c = value[i];
    const f32 product = c * vec3_vel::kScale;
    out[static_cast<usize>(i)] =
        std::isfinite(c) && std::fabs(product) <= vec3_vel::kBound
            ? clamp_i16(round_half_away(product))
            : clamp_i16(scaled_out_of_range(c, vec3_vel::kScale, vec3_vel::kBound, name, i));
  }
  return out;
}

inline i16 encode_score(f32 value) {
  const f32 product = value * score::kScale;
  return std::isfinite(value) && std::fabs(product) <= 32767.0f
             ? clamp_i16(round_half_away(product))
             : clamp_i16(scaled_out_of_range(value, score::kScale, 32767.0f, "score", -1));
}

inline u32 encode_rotation(const glm::quat& rotation) {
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
    // Normalised, every component is finite and at most about 1 in magnitude.
    i64 q = round_half_away(c[i] * s);
    q = q < -511 ? -511 : (q > 511 ? 511 : q);
    word |= (static_cast<u32>(q) & 0x3FFu) << shift;
    shift += 10;
  }
  return word;
}

}  // namespace varlen::game::protocol::quant::inline_codec
