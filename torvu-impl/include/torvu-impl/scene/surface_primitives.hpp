#pragma once

// Built-in surface primitives in the static vertex layout, counter-clockwise faces outward, with
// tangents computed from their texture coordinates. Normals follow the transform by its inverse
// transpose and are not normalised (the shaders do it).
#include <glm/mat4x4.hpp>

#include <span>

#include "torvu-impl/scene/surface_data.hpp"
#include "torvu-resource/built_in_resource.hpp"

namespace torvu {

// Positions (0,0,0), (1,0,0), (1,1,0), (0,1,0) with texture coordinates (0,1), (1,1), (1,0),
// (0,0), normal +Z; triangles (0,1,2), (0,2,3).
SurfaceData make_unit_xy_quad();
// The cube from -0.5 to 0.5, four vertices per face (24), moved by `transform`.
SurfaceData make_cube(const glm::mat4& transform);
// A UV sphere around z, north pole at (0, 0, radius), normals of length `radius`: one triangle per
// slice in the two pole bands, two in the others; at least 3 slices and 2 stacks are used.
SurfaceData make_sphere(u32 slices, u32 stacks, f32 radius, const glm::mat4& transform);
// A cone with its base at y = 0 and its apex at y = height, each side flat-shaded; at least 3
// sides are used.
SurfaceData make_cone(u32 sides, f32 radius, f32 height, const glm::mat4& transform);
// A capped cylinder along y from 0 to `height`; at least 3 sides are used. Vertices shared by
// neighbouring triangles are merged.
SurfaceData make_cylinder(u32 sides, f32 radius, f32 height, const glm::mat4& transform);
// The quad from (-0.5, -0.5) to (0.5, 0.5) in the xy-plane facing -z.
SurfaceData make_centered_xy_quad();
// Major radius 1, minor radius 0.25, 32 x 32 cells around y: 1089 vertices, 2048 triangles.
SurfaceData make_torus();

// The built-in surfaces ("Cube Surface", "Quad Surface", "Cylinder Surface", "Sphere Surface",
// "Cone Surface", "Torus Surface"), each under its fixed UUID as an external resource, made once.
// The engine registers them with its resource manager in this order.
std::span<const BuiltInResource<SurfaceData>* const> built_in_surfaces();

}  // namespace torvu
