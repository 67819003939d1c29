#pragma once

// Built-in surface primitives in the static vertex layout, counter-clockwise faces outward.
#include <glm/mat4x4.hpp>

#include "torvu-impl/surface_data.hpp"

namespace torvu {

// Positions (0,0,0), (1,0,0), (1,1,0), (0,1,0) with texture coordinates (0,1), (1,1), (1,0),
// (0,0), normal +Z; triangles (0,1,2), (0,2,3).
SurfaceData make_unit_xy_quad();
// The cube from -0.5 to 0.5, four vertices per face (24), moved by `transform`.
SurfaceData make_cube(const glm::mat4& transform);
// A UV sphere: (slices + 1) x (stacks + 1) vertices; at least 3 slices and 2 stacks are used.
SurfaceData make_sphere(u32 slices, u32 stacks, f32 radius, const glm::mat4& transform);
// A cone with its base at y = 0 and its apex at y = height; at least 3 sides are used.
SurfaceData make_cone(u32 sides, f32 radius, f32 height, const glm::mat4& transform);

}  // namespace torvu
