#pragma once

// A named area of the map, for location call-outs, and the call-out of a point.
#include <optional>
#include <span>
#include <string>

#include <glm/vec3.hpp>

#include "torvu-math/aabb.hpp"

namespace varlen::client {

struct Area {
  torvu::AxisAlignedBoundingBox aabb;  // world space
  torvu::f32 volume = 0.0f;             // max(extent, 0) multiplied over the three axes
  std::string callout;                  // "Long A" for an area named Long_A

  friend bool operator==(const Area&, const Area&) = default;
};

// The callout of the smallest area holding `point` (faces count as inside; the earlier area on
// equal volumes), or none when no area holds it.
const std::string* resolve_callout(glm::vec3 point, std::span<const Area> areas);

}  // namespace varlen::client
