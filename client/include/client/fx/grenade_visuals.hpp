#pragma once

// The geometry of the grenade effects: the shells of the unit sphere that blast-radius rings are
// drawn with.
#include <vector>

#include "torvu-impl/scene/surface_data.hpp"

namespace varlen::client {

// Appends one UV sphere shell of `radius`: (rings + 1) × (segments + 1) vertices, ring i at the
// polar angle iπ/rings, segment j at the azimuth 2πj/segments, `stride` vertices a row; normals
// face outward, or inward (with the triangles wound the other way) for an inner shell. Texture
// coordinates and tangents are zero.
void make_double_shell_sphere(torvu::u32 rings, torvu::u32 segments, torvu::u32 stride, bool inward,
                              std::vector<torvu::StaticVertex>& vertices,
                              std::vector<torvu::TriangleDefinition>& triangles, torvu::f32 radius);

}  // namespace varlen::client
