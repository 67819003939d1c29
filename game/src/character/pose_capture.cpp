/*
 * Records bone poses as plain lists of local positions and rotations, blends two such lists, and
 * writes a list back to the graph. The lists carry no bone names: entry i belongs to bone i of the
 * handle list used for the capture, so capture and apply must be given the same handles in the
 * same order. That handle list can come from walking a subtree once. Where two lists differ in
 * length, the shorter one sets how far the work goes.
 */
#include "game/character/pose_capture.hpp"

#include <algorithm>

#include <glm/gtc/quaternion.hpp>

#include "torvu-impl/scene/graph.hpp"

namespace varlen::game {

namespace pose_capture_detail {

// A quaternion and its negation turn a body the same way, so both count as equal. The comparison
// is exact, with no tolerance.
bool same_rotation(const glm::quat& a, const glm::quat& b) { return a == b || a == -b; }

}  // namespace pose_capture_detail

CapturedPose interpolate_poses(const std::vector<BonePose>& from, const std::vector<BonePose>& to, f32 t) {
  const usize count = std::min(from.size(), to.size());
  std::vector<BonePose> out;
  out.reserve(count);
  for (usize i = 0; i < count; ++i) {
    glm::quat b = to[i].rotation;
    // With the sign flipped, the dot product is not negative and the blend takes the shorter way
    // round.
    if (glm::dot(from[i].rotation, b) < 0.0f) b = -b;
    // The factor is not clamped: a `t` of 1.5 carries a position half the distance past `to`.
    out.push_back(BonePose{from[i].position + (to[i].position - from[i].position) * t,
                           glm::normalize(glm::slerp(from[i].rotation, b, t))});
  }
  return std::make_shared<std::vector<BonePose>>(std::move(out));
}

std::vector<torvu::Handle<torvu::Node>> enumerate_descendants(const torvu::Graph& graph,
                                                               torvu::Handle<torvu::Node> root) {
  std::vector<torvu::Handle<torvu::Node>> out;
  auto found = graph.try_get_node(root);
  // A dead root gives an empty list; a live one is itself left out, as the walk starts at its
  // children.
  if (!found) return out;
  const auto children = (**found)->base().children();
  std::vector<torvu::Handle<torvu::Node>> stack(children.begin(), children.end());
  while (!stack.empty()) {
    const torvu::Handle<torvu::Node> handle = stack.back();
    stack.pop_back();
    // Recorded before the lookup, so a child handle that no longer resolves still takes a place in
    // the list.
    out.push_back(handle);
    if (auto node = graph.try_get_node(handle)) {
      for (const auto child : (**node)->base().children()) stack.push_back(child);
    }
  }
  return out;
}

CapturedPose capture_bones(const torvu::Graph& graph, const std::vector<torvu::Handle<torvu::Node>>& bones) {
  return capture_bones(graph, bones, nullptr);
}

CapturedPose capture_bones(const torvu::Graph& graph, const std::vector<torvu::Handle<torvu::Node>>& bones,
                           CapturedPose spare) {
  std::shared_ptr<std::vector<BonePose>> pose;
  // Every pose is made as a mutable list: its sole holder may write it again.
  if (spare && spare.use_count() == 1) pose = std::const_pointer_cast<std::vector<BonePose>>(std::move(spare));
  else pose = std::make_shared<std::vector<BonePose>>();
  std::vector<BonePose>& out = *pose;
  // Clearing keeps the capacity, so a reused list of sufficient size needs no new allocation.
  out.clear();
  out.reserve(bones.size());
  for (const auto bone : bones) {
    auto node = graph.try_get_node(bone);
    if (!node) {
      // A missing bone gets a default entry; skipping it would shift the later poses onto the
      // wrong bones.
      out.emplace_back();
      continue;
    }
    const torvu::Transform& transform = (**node)->base().local_transform();
    out.push_back(BonePose{transform.position().get(), transform.rotation().get()});
  }
  return pose;
}

void apply_pose(torvu::Graph& graph, const std::vector<torvu::Handle<torvu::Node>>& bones,
                const std::vector<BonePose>& pose) {
  const usize count = std::min(bones.size(), pose.size());
  for (usize i = 0; i < count; ++i) {
    auto node = graph.try_get_node_mut(bones[i]);
    if (!node) continue;
    torvu::Transform& transform = (**node)->base_mut().local_transform_mut();
    if (transform.position().get() != pose[i].position) transform.set_position(pose[i].position);
    if (!pose_capture_detail::same_rotation(transform.rotation().get(), pose[i].rotation))
      transform.set_rotation(pose[i].rotation);
  }
}

}  // namespace varlen::game
