#pragma once

// What marks the bomb sites and spawns in the world: a flat outline on the ground around a box,
// and a camera-facing sprite carrying a label's picture.
#include <glm/vec3.hpp>

#include "torvu-core/color.hpp"
#include "torvu-core/pool/handle.hpp"
#include "torvu-math/aabb.hpp"
#include "torvu-resource/resource.hpp"

namespace torvu {
class Graph;
class Node;
class Texture;
}  // namespace torvu

namespace varlen::client {

// A flat frame around the ground footprint of `box` (at its lowest y), in `colour`.
torvu::Handle<torvu::Node> create_plant_zone_outline(torvu::Graph& graph, const torvu::AxisAlignedBoundingBox& box,
                                                     torvu::Color colour);
// A sprite at `position` showing `texture`.
torvu::Handle<torvu::Node> build_label_sprite(torvu::Graph& graph, const glm::vec3& position,
                                              const torvu::Resource<torvu::Texture>& texture);

}  // namespace varlen::client
