#include "torvu-math/ray.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace torvu {

std::optional<RayBoxHit> Ray::box_intersection(const AxisAlignedBoundingBox& box) const {
  f32 t_min = 0.0f;
  f32 t_max = std::numeric_limits<f32>::infinity();
  for (int axis = 0; axis < 3; ++axis) {
    const f32 o = origin[axis];
    const f32 d = dir[axis];
    const f32 lo = box.min[axis];
    const f32 hi = box.max[axis];
    if (lo > hi) return std::nullopt;  // the empty box, or one turned inside out
    if (d == 0.0f) {
      // Parallel to both faces of this axis: inside the slab or never.
      if (!(o >= lo && o <= hi)) return std::nullopt;
      continue;
    }
    f32 t0 = (lo - o) / d;
    f32 t1 = (hi - o) / d;
    if (std::isnan(t0) || std::isnan(t1)) return std::nullopt;
    if (t0 > t1) std::swap(t0, t1);
    t_min = std::max(t_min, t0);
    t_max = std::min(t_max, t1);
    if (t_min > t_max) return std::nullopt;
  }
  return RayBoxHit{t_min, t_max};
}

}  // namespace torvu
