#pragma once

#include <glm/vec3.hpp>

#include <array>
#include <span>
#include <vector>

#include "torvu-core/types.hpp"

namespace torvu {

// Splits a planar polygon, given by its corners in order, into triangles of corner positions.
// `triangles` is emptied first. Three corners give (0, 1, 2); four are split along one diagonal,
// through the reflex corner of a concave quad; more are cut into ears. An unusable polygon
// (fewer than three corners, all on one line, non-finite coordinates) gives no triangles.
// Never fails and always ends: a polygon with no ear left (self-intersecting, or bent out of its
// plane) has its corners cut off one after another regardless.
void triangulate(std::span<const glm::vec3> vertices, std::vector<std::array<usize, 3>>& triangles);

}  // namespace torvu
