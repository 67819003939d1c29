#pragma once

// Shape casts against triangle meshes leave out, before measuring them, the triangles that cannot
// touch the moving shape before the first hit found so far, and stop once a hit at the start is
// found. Turned off, every candidate triangle is measured as before: the reference that tests and
// benchmarks hold the quick path to. Process-wide; on unless turned off.
namespace torvu::physics {

void set_shape_cast_culling(bool on);
bool shape_cast_culling();

}  // namespace torvu::physics
