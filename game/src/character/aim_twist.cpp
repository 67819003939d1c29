/*
 * Turns single bones by an angle about an axis and stores the result as the bone's local rotation.
 * Both halves compose the turn in world space and then divide out the parent's world rotation; the
 * twist is applied in the bone's own frame, the kick in the world's.
 */
#include "game/character/aim_twist.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "torvu-impl/scene/graph.hpp"

namespace varlen::game::aim_twist {

// A pure yaw of 90 degrees has y = w = 0.7071 and gives pi/2. The result can reach two pi either
// way, which twist_angle wraps.
f32 heading(glm::quat rotation) { return 2.0f * std::atan2(rotation.y, rotation.w); }

f32 wrap_angle(f32 a) {
  constexpr f32 kPi = std::numbers::pi_v<f32>;
  // fmod is exact: below one turn it gives back its argument, so the call is left out there.
  const f32 shifted = a + kPi;
  f32 r = std::fabs(shifted) < 2.0f * kPi ? shifted : std::fmod(shifted, 2.0f * kPi);
  // fmod keeps the sign of its argument: -3pi/2 shifts to -pi/2, is raised to 3pi/2 and comes back
  // as pi/2.
  if (r < 0.0f) r += 2.0f * kPi;
  return r - kPi;
}

// Wrapping comes before the clamp, so a difference of 350 degrees counts as -10 and not as the
// full limit.
f32 twist_angle(f32 aim_yaw, f32 aim_base_heading, f32 spine_heading) {
  return std::clamp(wrap_angle(aim_yaw + aim_base_heading - spine_heading), -kTwistLimit, kTwistLimit);
}

// The axis is in the bone's frame and must have unit length; it is not normalised here.
glm::quat twisted_local(glm::quat parent_world, glm::quat bone_world, glm::vec3 axis, f32 angle) {
  const f32 s = std::sin(angle / 2.0f);
  const glm::quat q(std::cos(angle / 2.0f), axis.x * s, axis.y * s, axis.z * s);
  return glm::inverse(parent_world) * (bone_world * q);
}

void apply_twist_to_bone(torvu::Graph& graph, NodeHandle bone, glm::vec3 axis, f32 angle) {
  if (angle == 0.0f) return;
  // The bone and its parent are looked up once for the reads and the write.
  const auto node = graph.try_get_node_mut(bone);
  if (!node) return;
  const auto parent = graph.try_get_node((**node)->base().parent());
  if (!parent) return;
  write_local_rotation(**node, twisted_local(world_rotation(**parent), world_rotation(**node), axis, angle));
}

}  // namespace varlen::game::aim_twist

namespace varlen::game::hit_react {

glm::quat kicked_local(glm::quat parent_world, glm::quat bone_world, glm::vec3 axis, f32 angle) {
  const glm::quat q = glm::angleAxis(angle, glm::normalize(axis));
  return glm::inverse(parent_world) * (q * bone_world);
}

void apply_bone_kick(torvu::Graph& graph, NodeHandle bone, glm::vec3 axis, f32 angle) {
  // Written as a negation so that a NaN angle is turned away too.
  if (!(std::fabs(angle) >= 1e-5f)) return;
  const auto parent = live_parent(graph, bone);
  if (!parent) return;
  write_local_rotation(graph, bone, kicked_local(*world_rotation(graph, *parent), *world_rotation(graph, bone), axis, angle));
}

}  // namespace varlen::game::hit_react
