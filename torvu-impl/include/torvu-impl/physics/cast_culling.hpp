#pragma once

// Shape casts against triangle meshes leave out, before measuring them, the triangles that cannot
// touch the moving shape before the first hit found so far, and stop once a hit at the start is
// found. Turned off, every candidate triangle is measured as before: the reference that tests and
// benchmarks hold the quick path to. Process-wide; on unless turned off.
namespace torvu::physics {

void set_shape_cast_culling(bool on);
bool shape_cast_culling();

// An upright cylinder moving across its axis takes its first contact with a mesh triangle in
// closed form wherever that contact is certainly on its straight side; moving along its axis,
// wherever the triangle is not steep and the contact is on the triangle's face or certainly within
// half the contact tolerance; it steps the distance as before everywhere else. The closed form is
// exact where the steps stop within their tolerance short of contact, so tois, points and normals
// differ from them at that level; off, every triangle is stepped, to the bit as before.
// Process-wide; on unless turned off.
void set_closed_form_cylinder_sweeps(bool on);
bool closed_form_cylinder_sweeps();

// The casts of an unturned upright cylinder through a prepared region share what their set-up
// has in common (the shape's extent, each mesh's turn) and skip the general path's lists: the same
// sums, so the same results to the bit; off, they take the general path. Process-wide; on unless
// turned off.
void set_shared_upright_sweeps(bool on);
bool shared_upright_sweeps();

// The closed form across the axis leaves out a triangle whose part within the cylinder's heights
// lies clear of the strip its disc sweeps, before measuring that part: only where the measurements
// find it clear, so the results are the same to the bit; off, every such part is measured.
// Process-wide; on unless turned off.
void set_reach_strip_test(bool on);
bool reach_strip_test();

}  // namespace torvu::physics
