#pragma once

// A named area of the map, for location call-outs.
#include <string>

#include "torvu-math/aabb.hpp"

namespace varlen::client {

struct Area {
  torvu::AxisAlignedBoundingBox aabb;
  float volume = 0.0f;  // max(extent, 0) multiplied over the three axes
  std::string callout;  // "Long A" for an area named Long_A

  friend bool operator==(const Area&, const Area&) = default;
};

}  // namespace varlen::client
