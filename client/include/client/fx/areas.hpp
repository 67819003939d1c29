#pragma once

// A named area of the map, for location call-outs.
#include <optional>
#include <span>
#include <string>

#include <glm/vec3.hpp>

#include "torvu-math/aabb.hpp"

namespace varlen::client {

struct Area {
  std::string callout;
  torvu::AxisAlignedBoundingBox aabb;  // world space
  torvu::f32 volume = 0.0f;
};

// The callout of the smallest area holding `point` (faces count as inside; the earlier area on
// equal volumes), or none when no area holds it.
const std::string* resolve_callout(glm::vec3 point, std::span<const Area> areas);

}  // namespace varlen::client
