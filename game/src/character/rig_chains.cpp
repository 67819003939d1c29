/*
 * Looks up a character's bones by name and measures what the later pose corrections need: bone
 * lengths, local axes and headings. A chain is filled in just when all its bones are found, so a
 * rig that lacks some still gets the others. The measurements read the graph's transforms as they
 * stand, so the character must be in its rest pose with up-to-date world transforms when they are
 * taken. Headings come from multiplying local rotations down from the root, optionally with a
 * clip's first frame in place of the rest pose.
 */
#include "game/character/rig_chains.hpp"

#include <vector>

#include <fmt/format.h>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "game/character/aim_twist.hpp"
#include "torvu-core/log.hpp"
#include "torvu-impl/scene/graph.hpp"

namespace varlen::game {

namespace rig_chains_detail {

// The bones from just below `root` down to `bone`, parent first.
std::vector<NodeHandle> chain_below(const torvu::Graph& graph, NodeHandle root, NodeHandle bone) {
  std::vector<NodeHandle> chain;
  NodeHandle at = bone;
  // The step limit ends the walk even if the parent links form a loop. If `root` is not above
  // `bone`, the walk stops at the first handle that does not resolve and the chain holds what was
  // passed until then.
  for (torvu::usize steps = 0; at != root && steps < static_cast<torvu::usize>(graph.pool().record_count()); ++steps) {
    auto node = graph.try_get_node(at);
    if (!node) break;
    chain.push_back(at);
    at = (**node)->base().parent();
  }
  // Gathered from the bone upward, so it is reversed to put parents first.
  return {chain.rbegin(), chain.rend()};
}

// The lookup is not checked: `bone` must be live, which holds for the handles chain_below returns.
glm::quat bind_local(const torvu::Graph& graph, NodeHandle bone) {
  return (**graph.try_get_node(bone))->base().local_transform().rotation().get();
}

// The first frame of the clip's rotation track bound to `bone`, if it has one.
std::optional<glm::quat> clip_local(const torvu::Animation<NodeHandle>& clip, NodeHandle bone) {
  std::optional<glm::quat> found;
  torvu::animation_detail::with_tracks(clip.tracks_data, [&](std::span<const torvu::Track> tracks) {
    for (const torvu::Track& track : tracks) {
      if (track.binding.id() != 2) continue;
      const auto binding = clip.track_bindings.find(track.id);
      // A track names its bone through the clip's binding table, so a track without an entry there
      // is passed over.
      if (binding == clip.track_bindings.end() || binding->second.target != bone) continue;
      const auto value = track.frames.fetch(0.0f);
      // A fetch that yields nothing, or a value that is not a quaternion, lets the search go on to
      // the next track.
      if (const glm::quat* q = value ? std::get_if<glm::quat>(&*value) : nullptr) {
        found = *q;
        return;
      }
    }
  });
  return found;
}

f32 heading_below(const torvu::Graph& graph, NodeHandle root, NodeHandle bone,
                  const torvu::Animation<NodeHandle>* clip) {
  glm::quat q(1.0f, 0.0f, 0.0f, 0.0f);
  for (const NodeHandle at : chain_below(graph, root, bone)) {
    const std::optional<glm::quat> posed = clip ? clip_local(*clip, at) : std::nullopt;
    // Parent first matters, as quaternion products do not commute: the result is the bone's
    // rotation relative to `root`, whose own rotation is left out. A bone the clip does not move
    // counts with its rest rotation.
    q = q * posed.value_or(bind_local(graph, at));
  }
  return aim_twist::heading(q);
}

}  // namespace rig_chains_detail

using namespace rig_chains_detail;

RigChains measure_rig_chains(const torvu::Graph& graph, NodeHandle root,
                             const torvu::Animation<NodeHandle>* aim_pose) {
  const auto bone = [&](std::string_view name) { return find_bone(graph, root, name); };
  RigChains chains;
  const auto head = bone("DEF-head");
  const auto neck = bone("DEF-neck");
  const auto spine_002 = bone("DEF-spine.002");
  if (head && neck && spine_002) {
    // World +Z expressed in the head's own frame. For a head turned 90 degrees about +Y it would
    // be (-1, 0, 0).
    chains.look_at = LookAtChain{*head, *neck, *spine_002,
                                 glm::inverse(*world_rotation(graph, *head)) * glm::vec3(0.0f, 0.0f, 1.0f)};
  }
  const auto upper_arm = bone("DEF-upper_arm.L");
  const auto forearm = bone("DEF-forearm.L");
  const auto hand = bone("DEF-hand.L");
  if (upper_arm && forearm && hand) {
    const glm::vec3 u = *world_position(graph, *upper_arm);
    const glm::vec3 f = *world_position(graph, *forearm);
    const glm::vec3 h = *world_position(graph, *hand);
    // The lengths are measured between world positions, so any scale on the rig is included, and
    // they can be compared directly with world distances.
    chains.grip_ik = GripIkChain{*upper_arm, *forearm, *hand, glm::length(f - u), glm::length(h - f)};
  }
  const auto spine_001 = bone("DEF-spine.001");
  const auto spine_003 = bone("DEF-spine.003");
  const auto hips = bone("DEF-hips");
  if (spine_001 && spine_003 && hips) {
    // A missing clip is no failure: the chain is still built, and its aim base heading equals the
    // rest heading of the same bone.
    if (aim_pose == nullptr) {
      torvu::Log::warn(fmt::format("aim_twist: '{}' missing from the rig — aim base heading falls back to bind pose",
                                   kAimPoseClip));
    }
    AimTwistChain twist;
    twist.spine_001 = *spine_001;
    twist.spine_003 = *spine_003;
    twist.hips = *hips;
    twist.aim_base_heading = heading_below(graph, root, *spine_001, aim_pose);
    twist.spine_001_axis = rest_up_local_axis(graph, root, *spine_001);
    twist.spine_003_axis = rest_up_local_axis(graph, root, *spine_003);
    // The null clip is deliberate here and on the next line: these are rest headings even when an
    // aim pose is given.
    twist.hips_rest_heading = heading_below(graph, root, *hips, nullptr);
    twist.chest_rest_heading = heading_below(graph, root, *spine_003, nullptr);
    chains.aim_twist = twist;
  }
  if (spine_001 && spine_002 && head) chains.hit_react = HitReactBones{*spine_001, *spine_002, *head};
  return chains;
}

}  // namespace varlen::game
