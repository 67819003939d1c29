/*
 * Builds the 2D collision shapes behind a set of factories that check their input first. Each
 * factory returns an empty optional when its numbers are not finite or the result would be too
 * small to keep, and otherwise wraps the geometry in a NativeShape. The triangle and mesh
 * factories share one solidity test, which also serves callers that have moved a triangle and must
 * test it again.
 */
#include "torvu-impl/physics/dim2/native_shape.hpp"

#include <cmath>

namespace torvu::dim2::physics {

namespace dim2_native_shape_cpp {

bool finite(glm::vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

f32 cross(glm::vec2 a, glm::vec2 b) { return a.x * b.y - a.y * b.x; }

f32 length(glm::vec2 v) { return std::hypot(v.x, v.y); }

}  // namespace dim2_native_shape_cpp

using namespace dim2_native_shape_cpp;

bool is_solid_triangle(glm::vec2 a, glm::vec2 b, glm::vec2 c) {
  if (!finite(a) || !finite(b) || !finite(c)) return false;
  if (length(b - a) < kMinShapeLength || length(c - b) < kMinShapeLength || length(a - c) < kMinShapeLength)
    return false;
  // Twice the area: the corners must stand clearly off one line.
  const f32 doubled_area = std::abs(cross(b - a, c - a));
  // The cross product is twice the area, hence the factor 2 on the area limit: corners (0,0),
  // (2,0), (0,1) give 2 for an area of 1. Finite corners can still overflow here, so the product
  // is tested too.
  return std::isfinite(doubled_area) && doubled_area >= kMinShapeLength * kMinShapeLength &&
         doubled_area >= 2.0f * kMinShapeArea;
}

std::optional<NativeShape> NativeShape::ball(f32 radius) {
  if (!std::isfinite(radius) || radius < 0.0f) return std::nullopt;
  return NativeShape(Ball{radius});
}

std::optional<NativeShape> NativeShape::cuboid(glm::vec2 half_extents) {
  if (!finite(half_extents) || !(half_extents.x > 0.0f) || !(half_extents.y > 0.0f)) return std::nullopt;
  // Half extents (2, 1) span 4 by 2, an area of 8. Large finite extents can overflow to infinity,
  // which the next line rejects.
  const f32 area = 4.0f * half_extents.x * half_extents.y;
  if (!std::isfinite(area) || area < kMinShapeArea) return std::nullopt;
  return NativeShape(Cuboid{half_extents});
}

std::optional<NativeShape> NativeShape::capsule(glm::vec2 begin, glm::vec2 end, f32 radius) {
  if (!finite(begin) || !finite(end) || !std::isfinite(radius) || radius < 0.0f) return std::nullopt;
  // Without a radius the capsule is its segment, which must then be long enough to keep.
  if (radius == 0.0f && length(end - begin) < kMinShapeLength) return std::nullopt;
  return NativeShape(Capsule{begin, end, radius});
}

std::optional<NativeShape> NativeShape::segment(glm::vec2 begin, glm::vec2 end) {
  if (!finite(begin) || !finite(end) || !(length(end - begin) >= kMinShapeLength)) return std::nullopt;
  return NativeShape(Segment{begin, end});
}

std::optional<NativeShape> NativeShape::triangle(glm::vec2 a, glm::vec2 b, glm::vec2 c) {
  if (!is_solid_triangle(a, b, c)) return std::nullopt;
  return NativeShape(Triangle{a, b, c});
}

std::optional<NativeShape> NativeShape::trimesh(std::vector<glm::vec2> vertices,
                                                std::vector<std::array<u32, 3>> triangles) {
  // One solid triangle is enough to accept a mesh. Flat triangles stay in the list, so users of
  // the mesh must skip them; an empty list is refused.
  bool any_solid = false;
  for (const std::array<u32, 3>& triangle : triangles) {
    // The range test must come before the vertex is read. Vertices that no triangle names are not
    // checked.
    for (const u32 index : triangle)
      if (index >= vertices.size() || !finite(vertices[index])) return std::nullopt;
    any_solid = any_solid || is_solid_triangle(vertices[triangle[0]], vertices[triangle[1]], vertices[triangle[2]]);
  }
  if (!any_solid) return std::nullopt;
  return NativeShape(TriMesh{std::move(vertices), std::move(triangles)});
}

}  // namespace torvu::dim2::physics
