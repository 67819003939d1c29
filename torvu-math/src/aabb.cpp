/*
 * Builds an axis-aligned box from points, grows it, and tests it against points and other boxes.
 * Growth only widens the `min` and `max` pair, so points may be added in whatever order. Both
 * tests compare inclusively: boxes that merely share a face intersect.
 */
#include "torvu-math/aabb.hpp"

#include <glm/common.hpp>

#include "math_debug_text.hpp"

namespace torvu {

// With no points the result is the default-constructed box.
AxisAlignedBoundingBox AxisAlignedBoundingBox::from_points(std::span<const glm::vec3> points) {
  AxisAlignedBoundingBox box;
  for (const auto& p : points) box.add_point(p);
  return box;
}

void AxisAlignedBoundingBox::add_point(const glm::vec3& point) {
  min = glm::min(min, point);
  max = glm::max(max, point);
}

// Each face moves by `amount`, so a box 2 wide inflated by 0.5 becomes 3 wide.
void AxisAlignedBoundingBox::inflate(f32 amount) {
  min -= glm::vec3(amount);
  max += glm::vec3(amount);
}

std::array<glm::vec3, 8> AxisAlignedBoundingBox::corners() const {
  std::array<glm::vec3, 8> out;
  for (usize k = 0; k < 8; ++k) {
    // Corner 5 (bits 0 and 2) is (max.x, min.y, max.z).
    out[k] = glm::vec3((k & 1) ? max.x : min.x, (k & 2) ? max.y : min.y, (k & 4) ? max.z : min.z);
  }
  return out;
}

bool AxisAlignedBoundingBox::is_contains_point(const glm::vec3& p) const {
  return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y && p.z >= min.z && p.z <= max.z;
}

bool AxisAlignedBoundingBox::is_intersects_aabb(const AxisAlignedBoundingBox& o) const {
  return min.x <= o.max.x && max.x >= o.min.x && min.y <= o.max.y && max.y >= o.min.y && min.z <= o.max.z &&
         max.z >= o.min.z;
}

std::string AxisAlignedBoundingBox::debug(bool alternate) const {
  using namespace math_debug_text;
  return struct_text("AxisAlignedBoundingBox",
                     {{"min", vec_text(min, alternate)}, {"max", vec_text(max, alternate)}}, alternate);
}

}  // namespace torvu
