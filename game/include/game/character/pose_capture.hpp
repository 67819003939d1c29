#pragma once

// Captured body poses for lag compensation: the local position and rotation of every bone under
// a character root at one tick, shared immutably between the pose history and the rewinds that
// use it, and the interpolation between two captured ticks.
#include <memory>
#include <vector>

#include <glm/ext/quaternion_float.hpp>
#include <glm/vec3.hpp>

#include "torvu-core/pool/handle.hpp"
#include "torvu-core/types.hpp"

namespace torvu {
class Node;
class Graph;
}  // namespace torvu

namespace varlen::game {

using torvu::f32;
using torvu::usize;

struct BonePose {
  glm::vec3 position{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};

  friend bool operator==(const BonePose&, const BonePose&) = default;
};

// Entry i belongs to the body's i-th pose bone. Never changed while shared; its list is made
// mutable, so that its only holder may fill it again (see `capture_bones`).
using CapturedPose = std::shared_ptr<const std::vector<BonePose>>;

// The pose `t` of the way from `from` to `to` (0 gives `from`, 1 gives `to`): positions
// interpolated linearly, rotations along the shorter arc; over the bones both poses hold.
CapturedPose interpolate_poses(const std::vector<BonePose>& from, const std::vector<BonePose>& to, f32 t);

// Every descendant of `root`, not `root` itself, depth first with a node's last child first;
// empty for a root that is not in the graph.
std::vector<torvu::Handle<torvu::Node>> enumerate_descendants(const torvu::Graph& graph,
                                                               torvu::Handle<torvu::Node> root);

// The local position and rotation of each of `bones`; a bone no longer in the graph gives the
// origin and the identity.
CapturedPose capture_bones(const torvu::Graph& graph, const std::vector<torvu::Handle<torvu::Node>>& bones);
// The same, written into `spare`'s list when nothing else holds it (a pose the history dropped),
// so that a steady capture allocates nothing.
CapturedPose capture_bones(const torvu::Graph& graph, const std::vector<torvu::Handle<torvu::Node>>& bones,
                           CapturedPose spare);

// Puts each of `bones` at its entry of `pose`, over the length both have; values equal to the
// current ones (a rotation also up to sign) are not written.
void apply_pose(torvu::Graph& graph, const std::vector<torvu::Handle<torvu::Node>>& bones,
                const std::vector<BonePose>& pose);

}  // namespace varlen::game
