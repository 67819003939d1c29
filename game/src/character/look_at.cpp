/*
 * Bends a character's bones toward its aim. Aim and body angles become a limited yaw and pitch,
 * which are then applied bone by bone as a weighted turn in world space and written back as a
 * local rotation. Each bone's new world rotation is returned, so the next one down can use it
 * before global transforms are recomputed.
 */
#include "game/character/look_at.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "torvu-impl/scene/graph.hpp"

namespace varlen::game::look_at {

std::optional<Angles> look_angles(f32 aim_yaw, f32 body_yaw, f32 aim_pitch) {
  constexpr f32 kPi = std::numbers::pi_v<f32>;
  // fmod is exact: below one turn it gives back its argument, so the call is left out there.
  const f32 d = aim_yaw - body_yaw;
  // Brings the difference into -pi to pi, the short way round: aim 3.0 and body -3.0 give 6.0,
  // which becomes about -0.283.
  const f32 r = std::fabs(d) < 2.0f * kPi ? d : std::fmod(d, 2.0f * kPi);
  f32 yaw = r > kPi ? r - 2.0f * kPi : (r < -kPi ? r + 2.0f * kPi : r);
  const f32 pitch = std::clamp(aim_pitch, -kPitchLimit, kPitchLimit);
  yaw = std::clamp(yaw, -kYawLimit, kYawLimit);
  // Null means there is nothing worth turning, and callers then leave the bones alone.
  if (std::fabs(pitch) < 1e-4f && std::fabs(yaw) < 1e-4f) return std::nullopt;
  return Angles{yaw, pitch};
}

glm::vec3 pitch_axis(f32 body_yaw) {
  // Horizontal and at right angles to the heading (sin, 0, cos); a yaw of 0 gives (-1, 0, 0).
  const glm::vec3 axis(-std::cos(body_yaw), 0.0f, std::sin(body_yaw));
  const f32 length = glm::length(axis);
  return length > 1e-5f ? axis / length : glm::vec3(1.0f, 0.0f, 0.0f);
}

BoneTurn turn_bone(glm::quat parent_world, glm::quat local, glm::vec3 axis, f32 weight, Angles angles) {
  const glm::quat world = parent_world * local;
  // The right-hand factor acts first, so the bone pitches about the body's axis and then yaws
  // about world up.
  const glm::quat turn = glm::angleAxis(angles.yaw * weight, glm::vec3(0.0f, 1.0f, 0.0f)) *
                         glm::angleAxis(-angles.pitch * weight, axis);
  const glm::quat turned = turn * world;
  // Multiplying by the parent's inverse turns the world result back into a local rotation.
  return BoneTurn{glm::inverse(parent_world) * turned, turned};
}

std::optional<glm::quat> apply_one(torvu::Graph& graph, NodeHandle bone, glm::vec3 axis, f32 weight, Angles angles,
                                   std::optional<glm::quat> parent_world) {
  auto node = graph.try_get_node(bone);
  if (!node) return std::nullopt;
  // Without a rotation handed down, the parent's is read from the graph, so its global transform
  // must be current.
  if (!parent_world) {
    const auto parent = live_parent(graph, bone);
    if (!parent) return std::nullopt;
    parent_world = world_rotation(graph, *parent);
  }
  const glm::quat local = (**node)->base().local_transform().rotation().get();
  const BoneTurn turn = turn_bone(*parent_world, local, axis, weight, angles);
  write_local_rotation(graph, bone, turn.local);
  return turn.world;
}

}  // namespace varlen::game::look_at
