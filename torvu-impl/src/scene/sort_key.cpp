/*
 * Turns a position's view-space depth into an unsigned key that grows with z, in steps of a
 * thousandth of a unit.
 */
#include "torvu-impl/scene/sort_key.hpp"

#include <cmath>
#include <limits>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace torvu {

u64 render_sort_key(const glm::mat4& view_matrix, const glm::vec3& world_position) {
  const glm::vec4 p = view_matrix * glm::vec4(world_position, 1.0f);
  const f32 depth = p.w != 0.0f ? p.z / p.w : p.z;
  const f64 scaled = static_cast<f64>(depth * 1000.0f);
  i64 key = 0;
  // Casting NaN or a value outside the range of i64 is undefined, so these cases are settled
  // before the cast. Infinite depths end up at the limits.
  if (std::isnan(scaled)) {
    key = 0;
  } else if (scaled >= 9223372036854775807.0) {
    key = std::numeric_limits<i64>::max();
  } else if (scaled <= -9223372036854775808.0) {
    key = std::numeric_limits<i64>::min();
  } else {
    key = static_cast<i64>(scaled);
  }
  // key + 2^63 - 1 lies in [-1, 2^64 - 2]; the one negative sum, from the smallest key, is 0.
  if (key == std::numeric_limits<i64>::min()) return 0;
  // A depth of -2.5 gives the key -2500 and so 9223372036854773307, just below the
  // 9223372036854775807 of depth 0.
  return static_cast<u64>(key) + u64{9223372036854775807ull};
}

}  // namespace torvu
