#pragma once

// The bundle sort key every node kind computes from a world position and the observer's view.
#include <glm/fwd.hpp>

#include "torvu-core/types.hpp"

namespace torvu {

// The view-space depth (z / w, z alone when w is 0) times 1000, truncated toward zero with
// saturation (NaN gives 0), shifted into the unsigned range by 2^63 - 1.
u64 render_sort_key(const glm::mat4& view_matrix, const glm::vec3& world_position);

}  // namespace torvu
