#pragma once

// Visual test objects for screenshots and eyeball checks: a coloured pose arrow, seven named
// cubes around a point (one per world axis direction and one along the view), and three columns
// of wind-swayed foliage. Each builder only adds nodes to the graph.
#include <vector>

#include <glm/vec3.hpp>

#include "game/scalars.hpp"
#include "torvu-core/color.hpp"
#include "torvu-core/pool/handle.hpp"
#include "torvu-resource/resource.hpp"

namespace torvu {
class Graph;
class Node;
class Material;
class SurfaceData;
}  // namespace torvu

namespace varlen::client {

// A "PoseArrow" mesh node rising from its origin along +Y: a 12-sided shaft of `radius` and a
// cone head 0.18 m long of 2.2 × `radius`; the shaft is at least 0.05 m, so the arrow is
// `length` long from 0.23 m up. The caller places and turns it.
torvu::Handle<torvu::Node> spawn_pose_arrow(torvu::Graph& graph, torvu::Color color, game::f32 length,
                                            game::f32 radius);

// The seven "axis_..." cubes (scale 1.5) around `position`, the orange one 3 m along the view
// direction (fx, fz); one "AXIS_TEST" log line each.
void spawn_axis_test_cubes(torvu::Graph& graph, glm::vec3 position, game::f32 fx, game::f32 fz);

// Grass, foliage and tree columns 4 m ahead of `position`, 2 m apart along `right` (only x and z
// of the directions count), each with its own sway material; the materials in that order.
std::vector<torvu::Resource<torvu::Material>> spawn_foliage_showcase(torvu::Graph& graph, glm::vec3 position,
                                                                     glm::vec3 view_direction,
                                                                     glm::vec3 right_direction);

// A capped cylinder of `bands` height bands, 16 sides, from y = 0 to `height`, in the static
// vertex layout with tangents: 16(bands + 1) + 34 vertices and 32 bands + 32 triangles.
torvu::SurfaceData make_segmented_cylinder(game::f32 height, game::f32 radius, game::u32 bands);

}  // namespace varlen::client
