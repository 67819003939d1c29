#pragma once

// Float helpers of the layout code: minimum and maximum that ignore a NaN operand, a clamp that
// tolerates bounds out of order or NaN, the 3x3 inverse with the zero matrix for singular ones.
#include <cmath>
#include <limits>

#include <glm/mat3x3.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "torvu-core/types.hpp"
#include "torvu-math/rect.hpp"

namespace torvu::layout_math {

inline f32 min_ignore_nan(f32 a, f32 b) {
  if (std::isnan(a)) return b;
  if (std::isnan(b)) return a;
  return a < b ? a : b;
}

inline f32 max_ignore_nan(f32 a, f32 b) {
  if (std::isnan(a)) return b;
  if (std::isnan(b)) return a;
  return a > b ? a : b;
}

// A NaN bound is no bound; a maximum below the minimum is raised to it. A NaN value stays NaN.
inline f32 clamp_safe(f32 value, f32 low, f32 high) {
  if (std::isnan(low)) low = 0.0f;
  if (std::isnan(high)) high = std::numeric_limits<f32>::infinity();
  if (high < low) high = low;
  if (value < low) return low;
  if (value > high) return high;
  return value;
}

inline glm::mat3 inverse_or_zero(const glm::mat3& m) {
  const f32 det = glm::determinant(m);
  if (det == 0.0f) return glm::mat3(0.0f);
  return glm::inverse(m);
}

// (x, y, 1) through `m`, divided by the third component unless it is exactly 0.
inline glm::vec2 transform_point(const glm::mat3& m, glm::vec2 p) {
  const glm::vec3 r = m * glm::vec3(p, 1.0f);
  if (r.z != 0.0f) return glm::vec2(r.x / r.z, r.y / r.z);
  return glm::vec2(r.x, r.y);
}

// The axis-aligned box around the four corners of (0, 0, size) mapped by the affine part of `m`.
inline Rect<f32> transform_rect_bounds(const glm::mat3& m, glm::vec2 origin, glm::vec2 size) {
  const glm::vec2 corners[4] = {origin, origin + glm::vec2(size.x, 0.0f), origin + size,
                                origin + glm::vec2(0.0f, size.y)};
  glm::vec2 lo(std::numeric_limits<f32>::infinity());
  glm::vec2 hi(-std::numeric_limits<f32>::infinity());
  for (const glm::vec2& c : corners) {
    const glm::vec2 p(m[0][0] * c.x + m[1][0] * c.y + m[2][0], m[0][1] * c.x + m[1][1] * c.y + m[2][1]);
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  return Rect<f32>(lo, hi - lo);
}

// Strict overlap: rectangles that only touch do not overlap.
inline bool overlaps_strict(const Rect<f32>& a, const Rect<f32>& b) {
  return a.x() < b.x() + b.w() && a.x() + a.w() > b.x() && a.y() < b.y() + b.h() && a.y() + a.h() > b.y();
}

// `a` clipped to `b`; the empty rectangle when they do not overlap.
inline Rect<f32> clip_by(const Rect<f32>& a, const Rect<f32>& b) {
  const f32 x0 = std::max(a.x(), b.x());
  const f32 y0 = std::max(a.y(), b.y());
  const f32 x1 = std::min(a.x() + a.w(), b.x() + b.w());
  const f32 y1 = std::min(a.y() + a.h(), b.y() + b.h());
  if (x1 < x0 || y1 < y0) return Rect<f32>();
  return Rect<f32>(x0, y0, x1 - x0, y1 - y0);
}

}  // namespace torvu::layout_math
