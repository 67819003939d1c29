#pragma once

// The lights of the 3D scene behind the main menu: directional lights turned from +Y onto a
// direction, with the menu's scatter and cascaded-shadow settings.
#include <string_view>

#include <glm/ext/quaternion_float.hpp>
#include <glm/vec3.hpp>

#include "torvu-core/color.hpp"
#include "torvu-core/pool/handle.hpp"
#include "torvu-core/types.hpp"

namespace torvu {
class Graph;
class Node;
}  // namespace torvu

namespace varlen::client::menu_scene {

// The shortest-arc rotation turning +Y onto the normalised direction; the identity for a zero
// direction and for one along +Y or -Y.
glm::quat light_rotation(glm::vec3 direction);

// Adds a directional light named `name` at the origin, turned by `light_rotation(direction)`,
// scatter 0.03 on, cascades split at 5, 25 and 64 m, shadow bias 0.00025.
torvu::Handle<torvu::Node> build_light(torvu::Graph& graph, std::string_view name, torvu::Color color,
                                       glm::vec3 direction, torvu::f32 intensity);

}  // namespace varlen::client::menu_scene
