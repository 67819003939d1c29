/*
 * Measures a leg from its bones, then turns its three joints so the ankle rests on the ground a
 * downward ray finds. The measured chain supplies lengths and offsets, the graph supplies the
 * current pose, and the caller's FootPlant carries state between calls. When the ground or reach
 * checks reject the target, the world lock is dropped and no rotation is written.
 */
#include "game/character/foot_ik_chain.hpp"

#include <cmath>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "torvu-impl/physics/cast.hpp"
#include "torvu-impl/physics/collider/interaction_groups.hpp"
#include "torvu-impl/scene/graph.hpp"

namespace varlen::game::foot_ik {

// The pose at the time of this call is the reference: lengths are world-space distances, so
// rescaling the skeleton later makes them stale.
std::optional<FootIkChain> FootIkChain::build(const torvu::Graph& graph, NodeHandle root, std::string_view thigh_name,
                                              std::string_view shin_name, f32 ground_y, std::string_view foot_name) {
  const auto thigh = find_bone(graph, root, thigh_name);
  const auto shin = find_bone(graph, root, shin_name);
  const auto foot = find_bone(graph, root, foot_name);
  if (!thigh || !shin || !foot) return std::nullopt;
  const glm::vec3 t = *world_position(graph, *thigh);
  const glm::vec3 k = *world_position(graph, *shin);
  const glm::vec3 f = *world_position(graph, *foot);
  FootIkChain chain;
  chain.thigh = *thigh;
  chain.shin = *shin;
  chain.foot = *foot;
  chain.thigh_length = glm::length(k - t);
  chain.shin_length = glm::length(f - k);
  // An ankle at 0.12 over ground at 0.02 gives 0.10; one below the ground gives 0.
  chain.ankle_height = std::max(f.y - ground_y, 0.0f);
  // World up in the foot's own space; the foot's world rotation in this pose turns it back to
  // world up.
  chain.foot_local_up = glm::inverse(*world_rotation(graph, *foot)) * glm::vec3(0.0f, 1.0f, 0.0f);
  return chain;
}

void apply_chain(torvu::Graph& graph, const FootIkChain& chain, FootPlant& plant, bool idle, f32 root_y, f32 dt) {
  const auto parent = live_parent(graph, chain.thigh);
  if (!parent || !graph.try_get_node(chain.shin) || !graph.try_get_node(chain.foot)) return;
  LegPose leg{*world_position(graph, chain.thigh),
              *world_position(graph, chain.shin),
              *world_position(graph, chain.foot),
              *world_rotation(graph, *parent),
              *world_rotation(graph, chain.thigh),
              *world_rotation(graph, chain.shin),
              *world_rotation(graph, chain.foot),
              chain.foot_local_up};
  // Height is relative to the root, so standing on raised ground does not alter it. Both updates
  // run before the ground and reach checks, whose early returns therefore never skip a dt.
  const f32 weight = update_plant_weight(plant, leg.ankle.y - root_y, idle, dt);
  std::optional<glm::vec3> target = update_lock(plant, weight, leg.ankle, idle, dt);
  if (!target) return;

  torvu::RayCastOptions probe;
  probe.ray_origin = glm::vec3(target->x, target->y + kProbeRaise, target->z);
  probe.ray_direction = glm::vec3(0.0f, -1.0f, 0.0f);
  probe.max_len = kProbeLength;
  probe.groups = torvu::InteractionGroups{torvu::BitMask::all(), torvu::BitMask{kGroundProbeFilter}};
  // The first hit supplies both height and normal below, so order matters.
  probe.sort_results = true;
  std::vector<torvu::Intersection> hits;
  graph.physics.cast_ray(probe, hits);
  if (hits.empty()) {
    plant.world_lock.reset();
    return;
  }
  // The target is an ankle, not a sole: a hit at 1.00 with ankle height 0.10 gives 1.10.
  const f32 ground = hits.front().position.y + chain.ankle_height;
  if (std::fabs(ground - target->y) > kGroundTolerance) {
    plant.world_lock.reset();
    return;
  }
  target->y = ground;

  // Measured after the height is replaced, since that changes the distance from the hip.
  const f32 reach = reach_weight(glm::length(*target - leg.hip), chain.thigh_length, chain.shin_length);
  if (reach < kReachCut) {
    plant.world_lock.reset();
    return;
  }
  // Unlike the rejections above, this exit keeps the world lock.
  const auto knee = solve_knee(leg.hip, leg.knee, *target, chain.thigh_length, chain.shin_length);
  if (!knee) return;
  const LegRotations rotations = leg_rotations(leg, *knee, *target, hits.front().normal, weight * reach);
  write_local_rotation(graph, chain.thigh, rotations.thigh_local);
  write_local_rotation(graph, chain.shin, rotations.shin_local);
  write_local_rotation(graph, chain.foot, rotations.foot_local);
}

}  // namespace varlen::game::foot_ik
