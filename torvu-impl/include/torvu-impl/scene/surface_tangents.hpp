#pragma once

// Tangents of a large surface with a pool's threads sharing the work.
#include <expected>

#include "torvu-impl/scene/surface_data.hpp"

namespace torvu {

class TaskPool;

// What `data.calculate_tangents()` does, to the same bits, with the threads of `pool` (when
// given) working out the triangles' directions and the vertices' tangents beside the calling
// thread. Completes when called from the only thread of its pool.
std::expected<void, VertexFetchError> calculate_tangents(SurfaceData& data, TaskPool* pool);

}  // namespace torvu
