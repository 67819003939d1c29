/*
 * Draws debug helpers for remote players, a team-coloured cylinder and four arrows for aim, hips,
 * chest and muzzle, and logs how far body and gun turn away from the aim. Nodes are made on the
 * first call for a player, kept by handle in RemoteFigures and moved on later calls. The angles
 * last logged are kept there too, so that a line appears only after a real change. The views stay
 * in the scene until one of the two removal functions is called.
 */
#include <cmath>
#include <limits>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "client/fx/remote_character.hpp"
#include "client/showcase/showcase.hpp"
#include "client/state/received/remote_players.hpp"
#include "client/state/shown/remote_figures.hpp"
#include "game/character/character_instance.hpp"
#include "game/character/foot_ik.hpp"
#include "game/log.hpp"
#include "remote_char_steps.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/mesh/mesh.hpp"
#include "torvu-impl/scene/surface.hpp"
#include "torvu-impl/scene/surface_primitives.hpp"
#include "torvu-impl/scene/transform.hpp"
#include "torvu-material/material.hpp"

namespace varlen::client {

namespace remote_debug_views_cpp {

using game::f32;
using game::PlayerId;
using NodeHandle = torvu::Handle<torvu::Node>;
constexpr std::string_view kRemoteDebugTarget = "client::game_remote_char";
// 180 divided by pi, so half a radian becomes about 28.6 degrees.
constexpr f32 kDegreesPerRadian = 57.2957795f;

struct PoseArrowLook {
  torvu::Color color;
  f32 length;
  f32 thickness;
};
// The index is the arrow's identity: update_gizmo spawns the arrows in this order and places them
// by the same numbers, so a reordering here must be made there too.
constexpr PoseArrowLook kPoseArrows[4] = {
    {{255, 220, 40, 255}, 1.7f, 0.04f},   // aim
    {{70, 235, 90, 255}, 1.05f, 0.05f},   // hips' facing
    {{235, 60, 205, 255}, 1.35f, 0.05f},  // chest's facing
    {{255, 130, 20, 255}, 1.0f, 0.03f},   // muzzle
};

bool debug_node_present(const torvu::Graph& graph, NodeHandle handle) { return handle.is_some() && graph.try_get_node(handle).has_value(); }

// The node may already be gone while its handle is still stored, so it is checked before the
// removal.
void remove_debug_node(torvu::Graph& graph, NodeHandle handle) {
  if (debug_node_present(graph, handle)) graph.remove_node(handle);
}

// Writes the position and the rotation only where they differ from what the node already has.
void place_arrow(torvu::Graph& graph, NodeHandle node, glm::vec3 position, glm::vec3 direction) {
  auto found = graph.try_get_node_mut(node);
  if (!found) return;
  torvu::Transform& t = (**found).base_mut().local_transform_mut();
  if (t.position().get() != position) t.set_position(position);
  const glm::quat turn = rotation_from_up(direction);
  const glm::quat now = t.rotation().get();
  // q and −q are the same turn.
  if (now != turn && now != -turn) t.set_rotation(turn);
}

// The inverse of atan2(x, z) as used below: yaw 0 faces +Z and a quarter turn faces +X.
glm::vec3 yaw_facing(f32 yaw) { return glm::vec3(std::sin(yaw), 0.0f, std::cos(yaw)); }

}  // namespace remote_debug_views_cpp

using namespace remote_debug_views_cpp;

namespace remote_debug {

void update_cylinder(RemoteFigures& figures, torvu::Graph& graph, PlayerId player, glm::vec3 position, bool is_red,
                     bool drawn) {
  // If the stored node has left the graph, control falls through and a new cylinder replaces the
  // old handle.
  if (const auto it = figures.debug_cylinders.find(player); it != figures.debug_cylinders.end() && debug_node_present(graph, it->second)) {
    // A drawn player's cylinder follows the render smoothing, which places it after this pass.
    torvu::Transform& t = graph[it->second].base_mut().local_transform_mut();
    if (!drawn && t.position().get() != position) t.set_position(position);
    return;
  }
  torvu::Material material = torvu::Material::standard();
  material.set_property("diffuseColor", is_red ? torvu::Color{220, 50, 50, 255} : torvu::Color{50, 80, 220, 255});
  const auto resource = torvu::Resource<torvu::Material>::new_embedded(std::move(material));
  std::vector<torvu::Surface> surfaces;
  surfaces.push_back(torvu::SurfaceBuilder(torvu::Resource<torvu::SurfaceData>::new_embedded(
                                               torvu::make_cylinder(16, 0.35f, 1.8f, glm::mat4(1.0f))))
                         .with_material(resource.untyped)
                         .build());
  torvu::TransformBuilder at;
  at.with_local_position(position);
  figures.debug_cylinders[player] =
      torvu::MeshBuilder(torvu::BaseBuilder().with_name("DebugPlayerCylinder").with_local_transform(at.build()))
          .with_surfaces(std::move(surfaces))
          .build(graph);
}

void update_gizmo(RemoteFigures& figures, torvu::Graph& graph, PlayerId player, glm::vec3 p, glm::quat rotation,
                  const game::CharacterInstance& c) {
  const glm::vec3 f = aim_direction(rotation);
  // Yaw is measured from +Z towards +X, so an aim along (1, 0, 0) gives 90 degrees.
  const f32 a = std::atan2(f.x, f.z);

  // Hips and chest start out at the aim's yaw, so their arrows still point somewhere sensible when
  // the character has no twist chain or its bones are not in the graph.
  f32 h = a, chest = a;
  const auto& chain = c.aim_twist_chain;
  if (chain && debug_node_present(graph, chain->hips) && debug_node_present(graph, chain->spine_003)) {
    const auto bone_yaw = [&](NodeHandle bone) {
      return yaw_of(game::foot_ik::world_rot_from(graph[bone].base().global_transform()));
    };
    // The heading of the bone at rest is taken off, so that what remains is the facing of the body
    // and not the bone's own axis.
    h = wrap_pi(bone_yaw(chain->hips) - chain->hips_rest_heading);
    chest = wrap_pi(bone_yaw(chain->spine_003) - chain->chest_rest_heading);
    // Wrapped so that the seam at half a turn does not show as a huge twist: a chest at 170 and
    // hips at -170 differ by 340 degrees, which becomes -20.
    const f32 twist = wrap_180((chest - h) * kDegreesPerRadian);
    // NaN marks a player with no line yet.
    f32& logged = figures.pose_twist_log.try_emplace(player, std::numeric_limits<f32>::quiet_NaN()).first->second;
    // Written as a negation because a comparison with NaN is false, which makes the first line
    // come out at once. The comparison is with the last logged value, not the last frame's, so
    // slow drift counts too: after 10.0, a twist of 11.5 is silent and 12.1 is logged.
    if (!(std::abs(twist - logged) < 2.0f)) {
      logged = twist;
      VLOG_INFO(kRemoteDebugTarget, "POSE_TWIST id={} hips_yaw={:+.1f} chest_yaw={:+.1f} twist={:+.1f}deg (body_yaw={:+.1f})",
                player.value, h * kDegreesPerRadian, chest * kDegreesPerRadian, twist, a * kDegreesPerRadian);
    }
  }

  std::optional<std::pair<glm::vec3, glm::vec3>> muzzle;
  if (debug_node_present(graph, c.muzzle_marker)) {
    // The fourth column of the matrix is the marker's place in the world; its own +Z axis is taken
    // as the direction of the barrel.
    const glm::mat4& m = graph[c.muzzle_marker].base().global_transform();
    const glm::vec3 d = game::foot_ik::world_rot_from(m) * glm::vec3(0.0f, 0.0f, 1.0f);
    // A direction of almost no length cannot be normalised, so it counts as no muzzle.
    if (glm::length(d) > 0.0001f) muzzle.emplace(glm::vec3(m[3]), glm::normalize(d));
  }
  if (muzzle) {
    const glm::vec3 d = muzzle->second;
    const f32 gun_yaw = std::atan2(d.x, d.z);
    const f32 yaw_error = wrap_180((gun_yaw - a) * kDegreesPerRadian);
    // The sign is turned so that looking down is positive: a y of -0.5 gives 30 degrees. The clamp
    // keeps a y just past 1 through rounding from making asin return NaN.
    const f32 gun_pitch = std::asin(-std::clamp(d.y, -1.0f, 1.0f)) * kDegreesPerRadian;
    const f32 aim_pitch = std::asin(-std::clamp(f.y, -1.0f, 1.0f)) * kDegreesPerRadian;
    f32& logged = figures.pose_gun_log.try_emplace(player, std::numeric_limits<f32>::quiet_NaN()).first->second;
    // Only the yaw error sets off a line; a change of pitch alone is not logged.
    if (!(std::abs(yaw_error - logged) < 1.0f)) {
      logged = yaw_error;
      VLOG_INFO(kRemoteDebugTarget,
                "GUN_AIM id={} gun_yaw={:+.1f} aim_yaw={:+.1f} yaw_err={:+.1f} gun_pitch={:+.1f} aim_pitch={:+.1f} "
                "pitch_err={:+.1f}deg",
                player.value, gun_yaw * kDegreesPerRadian, a * kDegreesPerRadian, yaw_error, gun_pitch, aim_pitch,
                gun_pitch - aim_pitch);
    }
  }

  auto arrows = figures.pose_gizmos.find(player);
  if (arrows == figures.pose_gizmos.end()) {
    std::array<NodeHandle, 4> made;
    for (std::size_t i = 0; i < 4; ++i)
      made[i] = spawn_pose_arrow(graph, kPoseArrows[i].color, kPoseArrows[i].length, kPoseArrows[i].thickness);
    arrows = figures.pose_gizmos.emplace(player, made).first;
  }
  // With the player at height 2, the chest arrows start at 3.4 and the hip arrow at 3.0.
  const glm::vec3 chest_point = p + glm::vec3(0.0f, 1.4f, 0.0f), hip_point = p + glm::vec3(0.0f, 1.0f, 0.0f);
  place_arrow(graph, arrows->second[0], chest_point, f);
  place_arrow(graph, arrows->second[1], hip_point, yaw_facing(h));
  place_arrow(graph, arrows->second[2], chest_point, yaw_facing(chest));
  // Without a muzzle the fourth arrow lies along the aim at the chest instead of staying at its
  // last place.
  if (muzzle)
    place_arrow(graph, arrows->second[3], muzzle->first, muzzle->second);
  else
    place_arrow(graph, arrows->second[3], chest_point, f);
}

// Either view may be missing, as each is switched on by its own setting, so the two maps are
// handled separately.
void remove_views(RemoteFigures& figures, torvu::Graph& graph, PlayerId player) {
  if (const auto it = figures.debug_cylinders.find(player); it != figures.debug_cylinders.end()) {
    remove_debug_node(graph, it->second);
    figures.debug_cylinders.erase(it);
  }
  if (const auto it = figures.pose_gizmos.find(player); it != figures.pose_gizmos.end()) {
    for (const NodeHandle arrow : it->second) remove_debug_node(graph, arrow);
    figures.pose_gizmos.erase(it);
  }
}

void remove_views_of_departed(RemoteFigures& figures, const RemotePlayers& remote, torvu::Graph& graph) {
  // Gathered first because remove_views erases from both maps. A player with both views is listed
  // twice, and the second call finds nothing left to do.
  std::vector<PlayerId> gone;
  for (const auto& [id, node] : figures.debug_cylinders)
    if (!remote.remote_players.contains(id)) gone.push_back(id);
  for (const auto& [id, nodes] : figures.pose_gizmos)
    if (!remote.remote_players.contains(id)) gone.push_back(id);
  for (const PlayerId id : gone) remove_views(figures, graph, id);
}

}  // namespace remote_debug

}  // namespace varlen::client
