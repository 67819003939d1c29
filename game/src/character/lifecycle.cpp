// Spawning and removing a character: the model instance with its bones, clips, machine, hit
// primitives, collision capsule and rig chains; and placing a spawned body.
#include <cmath>

#include <fmt/format.h>
#include <glm/ext/quaternion_trigonometric.hpp>

#include "float_text.hpp"
#include "game/character/character_animation.hpp"
#include "game/character/character_assets.hpp"
#include "game/character/character_instance.hpp"
#include "game/character/character_render.hpp"
#include "game/character/hitbox_cast.hpp"
#include "game/mesh_fixups.hpp"
#include "torvu-core/log.hpp"
#include "torvu-impl/physics/collider/collider.hpp"
#include "torvu-impl/physics/rigidbody/rigid_body.hpp"
#include "torvu-impl/scene/animation/animation_player.hpp"
#include "torvu-impl/scene/model.hpp"
#include "torvu-impl/scene/scene.hpp"

namespace varlen::game {

namespace character_lifecycle_detail {

// Names are tried in order of preference, and a later one is looked up only when the earlier ones
// are not in the subtree. For the right hand, "Hand_R" matters only to a model that has neither
// "DEF-hand.R" nor "hand.R".
std::optional<NodeHandle> first_bone_of(const torvu::Graph& graph, NodeHandle root,
                                        std::initializer_list<std::string_view> names) {
  for (std::string_view name : names)
    if (auto bone = find_bone(graph, root, name)) return bone;
  return std::nullopt;
}

// The first node in find_bone's order that is an animation player.
NodeHandle find_animation_player(const torvu::Graph& graph, NodeHandle root) {
  // An explicit stack gives a depth-first walk. Children are pushed in order and popped from the
  // back, so the last child's subtree is searched first. Handles that no longer resolve are
  // skipped, and a subtree without a player gives the none handle, which spawn then looks up
  // without stopping.
  std::vector<NodeHandle> stack{root};
  while (!stack.empty()) {
    const NodeHandle handle = stack.back();
    stack.pop_back();
    auto node = graph.try_get_node(handle);
    if (!node) continue;
    if (graph.try_get_as<torvu::AnimationPlayer>(handle)) return handle;
    for (const NodeHandle child : (**node)->base().children()) stack.push_back(child);
  }
  return NodeHandle();
}

// Tolerates a none handle and a node that is already gone, so clean-up can run on a partly built
// character.
void remove_if_live(torvu::Graph& graph, NodeHandle handle) {
  if (handle.is_some() && graph.try_get_node(handle)) graph.remove_node(handle);
}

// A quaternion and its negation stand for the same rotation, so a mere change of sign does not
// count as a new one.
bool same_rotation(glm::quat a, glm::quat b) { return a == b || a == -b; }

// Slots handed to character_clip_name when spawn collects ring_clip_durations. Slots 0 and 11 are
// left out.
constexpr std::array<usize, 18> kMovingSlots = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 13, 14, 15, 16, 17, 18, 19};
// Clips that spawn sets to loop. A name the model does not have is passed over.
constexpr std::array<std::string_view, 5> kLoopedClips = {"Pistol_Reload", "Pistol_Shoot", "Punch_Cross",
                                                          "Sword_Attack_Standing", "Hit_Chest"};

}  // namespace character_lifecycle_detail

using namespace character_lifecycle_detail;

// Builds a kinematic body with the capsule as its child and returns them in the order body,
// collider. The pair is not linked to the model root, so it has to be moved and removed separately
// from it.
std::pair<NodeHandle, NodeHandle> CharacterInstance::create_player_collider(torvu::Graph& graph, glm::vec3 position) {
  torvu::TransformBuilder transform;
  transform.with_local_position(position);
  const NodeHandle body = torvu::RigidBodyBuilder(torvu::BaseBuilder()
                                                      .with_name("CharacterCollisionBody")
                                                      .with_local_transform(transform.build()))
                              .with_body_type(torvu::RigidBodyType::KinematicPositionBased)
                              .with_mass(1.0f)
                              .with_gravity_scale(1.0f)
                              .with_ccd_enabled(false)
                              .with_can_sleep(true)
                              .build(graph);
  // The capsule's axis starts at the body's origin and runs upward, so the body's position marks
  // the low end of the axis, not its middle. set_capsule_height keeps the same layout.
  const NodeHandle collider =
      torvu::ColliderBuilder(torvu::BaseBuilder().with_name("CharacterCapsule"))
          .with_shape(torvu::ColliderShape::capsule(glm::vec3(0.0f), glm::vec3(0.0f, kStandingCapsuleHeight, 0.0f),
                                                    kCapsuleRadius))
          .with_friction(0.5f)
          .with_restitution(0.0f)
          .with_density(std::nullopt)
          .with_sensor(false)
          .with_collision_groups(torvu::InteractionGroups{torvu::BitMask{kCharacterMemberships},
                                                          torvu::BitMask{kCharacterFilter}})
          .with_solver_groups(torvu::InteractionGroups::all())
          .build(graph);
  (void)graph.link_nodes(collider, body);
  return {body, collider};
}

std::expected<CharacterInstance, std::string> CharacterInstance::spawn(torvu::Scene& scene,
                                                                       const CharacterAssets& assets,
                                                                       glm::vec3 position, bool is_red_team) {
  torvu::Graph& graph = scene.graph;
  const NodeHandle root = torvu::instantiate_model(assets.model, scene);
  // Nothing but the model instance has been created yet, so this failure leaves no weapon or
  // collision body to clear up.
  if (root.is_none() || !graph.try_get_node(root))
    return std::unexpected(std::string("character model instance has no root node"));
  {
    torvu::Transform& transform = graph.node_mut(root).base_mut().local_transform_mut();
    if (transform.position().get() != position) transform.set_position(position);
  }
  // The new root position has to reach the descendants before later steps work on the placed
  // model.
  graph.update_hierarchical_data_for_descendants(root);
  sanitize_tangents_in_subtree(graph, root);
  apply_character_materials(graph, root, is_red_team);

  CharacterInstance c;
  c.root = root;
  c.is_red_team = is_red_team;
  std::tie(c.collider_body, c.collider) = create_player_collider(graph, position);
  c.weapon = create_weapon(graph);

  const auto hand = first_bone_of(graph, root, {"DEF-hand.R", "hand.R", "Hand_R"});
  const auto hand_l = first_bone_of(graph, root, {"DEF-hand.L", "hand.L", "Hand_L"});
  // Both hands are required. The weapon is linked to the hand only further down, so at this point
  // it lies outside the root's subtree and needs its own removal; despawn then takes the root and
  // the collision body.
  if (!hand || !hand_l) {
    // A start-up check stops the program; a caller that carries on finds no half-built body.
    remove_if_live(graph, c.weapon);
    std::move(c).despawn(graph);
    return std::unexpected(std::string(
        !hand ? "character model missing hand bone (tried DEF-hand.R, hand.R, Hand_R)"
              : "character model missing left hand bone (tried DEF-hand.L, hand.L, Hand_L)"));
  }
  c.hand_bone = *hand;
  c.hand_bone_l = *hand_l;
  // Unlike the hands, these bones are optional: a missing one leaves a none handle and the spawn
  // goes on.
  c.back_bomb_bone = first_bone_of(graph, root, {"DEF-spine.001", "DEF-spine", "DEF-hips"}).value_or(NodeHandle());
  c.arm_bone = find_bone(graph, root, "DEF-upper_arm.R").value_or(NodeHandle());
  c.arm_bone_l = find_bone(graph, root, "DEF-upper_arm.L").value_or(NodeHandle());
  (void)graph.link_nodes(c.weapon, c.hand_bone);

  ClipMap clips;
  // The map from clip name to handle built here feeds the state machine, the durations and the
  // single clip handles below. Without a player it stays empty, and those lookups find nothing.
  c.animation_player = find_animation_player(graph, root);
  if (auto* player = graph.try_get_as_mut<torvu::AnimationPlayer>(c.animation_player)) {
    auto& animations = player->animations.get_value_mut_silent();
    for (auto [handle, animation] : animations.pool.iter_with_handles()) {
      // Unnamed animations cannot be looked up by name and are left out. If two share a name, the
      // one later in the pool replaces the earlier.
      if (animation.name.as_str().empty()) continue;
      clips[std::string(animation.name.as_str())] = handle;
    }
    for (std::string_view name : kLoopedClips)
      if (auto found = clips.find(name); found != clips.end())
        if (auto* animation = animations.get_mut(found->second)) animation->looped = true;
  }
  torvu::Log::info(fmt::format("Spawned {} character at {} with {} animations", is_red_team ? "RED" : "BLUE",
                               fmt::format("[{}, {}, {}]", text::debug(position.x), text::debug(position.y), text::debug(position.z)), clips.size()));

  // Table entries whose bone the model lacks are skipped, so the list can be shorter than the
  // table. raycast_hitboxes reads the kind, the bone and the zone of each primitive.
  for (const HitBoneEntry& entry : kHitBoneTable)
    if (auto bone = find_bone(graph, root, entry.bone))
      c.hit_primitives.push_back(HitPrimitive{HitPrimitive::Kind::Sphere, *bone, NodeHandle(), 0.0f, entry.zone});
  torvu::Log::info(fmt::format("Built {} hit primitives for character", c.hit_primitives.size()));

  c.absm = add_character_state_machine(graph, root, c.animation_player, clips);

  // Looked up again, read-only, after the state machine was added to the graph. It is null when
  // the model has no player.
  const auto* player = graph.try_get_as<torvu::AnimationPlayer>(c.animation_player);
  const torvu::NodeAnimationContainer* animations = player ? &player->animations.get() : nullptr;
  for (const usize slot : kMovingSlots) {
    const auto found = clips.find(character_clip_name(slot));
    if (found == clips.end()) continue;
    const torvu::NodeAnimation* animation = animations ? animations->get(found->second) : nullptr;
    // A clip's length is its time slice: from 0.2 to 1.0 gives 0.8. An animation that cannot be
    // resolved counts as 1.0, and clips of 0.001 or less are dropped, which keeps zero lengths out
    // of the list.
    const f32 duration = animation ? animation->time_slice.end - animation->time_slice.start : 1.0f;
    if (duration > 0.001f) c.ring_clip_durations.emplace_back(found->second, duration);
  }
  // A missing clip gives a none handle instead of failing the spawn.
  const auto clip = [&](std::string_view name) {
    const auto found = clips.find(name);
    return found != clips.end() ? found->second : ClipHandle();
  };
  c.reload_clip = clip("Pistol_Reload");
  c.throw_clip = clip("Punch_Cross");
  c.knife_attack_clip = clip("Sword_Attack_Standing");
  c.jump_start_clip = clip("Jump_Start");
  c.jump_land_clip = clip("Jump_Land");
  c.hit_chest_clip = clip("Hit_Chest");

  // The weapon was linked after the first refresh, so the hierarchy is brought up to date again
  // before the foot and rig chains are built from it.
  graph.update_hierarchical_data_for_descendants(root);
  c.foot_ik_l = foot_ik::FootIkChain::build(graph, root, "DEF-thigh.L", "DEF-shin.L", position.y, "DEF-foot.L");
  c.foot_ik_r = foot_ik::FootIkChain::build(graph, root, "DEF-thigh.R", "DEF-shin.R", position.y, "DEF-foot.R");
  const ClipHandle aim_clip = clip(kAimPoseClip);
  // Stays null if there is no player or no such clip; the rig chains are measured either way.
  const torvu::NodeAnimation* aim_pose = animations && aim_clip.is_some() ? animations->get(aim_clip) : nullptr;
  RigChains chains = measure_rig_chains(graph, root, aim_pose);
  c.look_at_chain = chains.look_at;
  c.grip_ik_chain = chains.grip_ik;
  c.aim_twist_chain = chains.aim_twist;
  c.hit_react_bones = chains.hit_react;

  // One weight for each clip, all of it on slot 0, so the weights start with a sum of 1.
  c.current_loco_weights.assign(kCharacterClipCount, 0.0f);
  c.current_loco_weights[0] = 1.0f;
  // Applied last, when the machine, the clip handles and the weights are in place.
  c.apply_state_to_absm(graph, AnimationState::Idle);
  return c;
}

// Callable only on an rvalue, because the handles are of no use afterwards. The root and the
// collision body are separate trees, hence two removals.
void CharacterInstance::despawn(torvu::Graph& graph) && {
  remove_if_live(graph, root);
  remove_if_live(graph, collider_body);
}

void CharacterInstance::update_transform(torvu::Graph& graph, glm::vec3 position, f32 yaw) const {
  if (auto node = graph.try_get_node_mut(root)) {
    torvu::Transform& transform = (**node)->base_mut().local_transform_mut();
    // Writes only on a change, so a character standing still leaves its transform untouched.
    if (transform.position().get() != position) transform.set_position(position);
    // A turn about +Y built from the half angle: a yaw of pi/2 gives w and y of about 0.707.
    // Adding a full turn to yaw flips every sign, which same_rotation accepts as unchanged.
    const glm::quat rotation(std::cos(yaw * 0.5f), 0.0f, std::sin(yaw * 0.5f), 0.0f);
    if (!same_rotation(transform.rotation().get(), rotation)) transform.set_rotation(rotation);
  }
  update_collider(graph, position);
}

// Moves the body only, as the capsule is its child. update_player calls this directly when the
// root is not to be placed.
void CharacterInstance::update_collider(torvu::Graph& graph, glm::vec3 position) const {
  if (auto node = graph.try_get_node_mut(collider_body)) {
    torvu::Transform& transform = (**node)->base_mut().local_transform_mut();
    if (transform.position().get() != position) transform.set_position(position);
  }
}

std::optional<std::pair<Hitbox, f32>> CharacterInstance::raycast_hitboxes(const torvu::Graph& graph,
                                                                          glm::vec3 origin, glm::vec3 direction,
                                                                          f32 max_distance) const {
  // A scratch for this call alone. The manager passes in its own, so its buffers are reused from
  // one character to the next.
  hitbox_cast::Scratch scratch;
  return raycast_hitboxes(graph, origin, direction, max_distance, scratch);
}

std::optional<std::pair<Hitbox, f32>> CharacterInstance::raycast_hitboxes(const torvu::Graph& graph,
                                                                          glm::vec3 origin, glm::vec3 direction,
                                                                          f32 max_distance,
                                                                          hitbox_cast::Scratch& scratch) const {
  // The two lists run in parallel: the index of a hit bone is also the index of its zone. Both are
  // cleared first, since the scratch may still hold another character's entries.
  std::vector<NodeHandle>& bones = scratch.primitive_bones;
  bones.clear();
  std::vector<Hitbox>& zones = scratch.primitive_zones;
  zones.clear();
  for (const HitPrimitive& primitive : hit_primitives) {
    // Skipped before either push, so the lists stay aligned.
    if (primitive.kind != HitPrimitive::Kind::Sphere) continue;
    bones.push_back(primitive.bone);
    zones.push_back(primitive.hitbox);
  }
  const auto hit = hitbox_cast::raycast_body(graph, root, origin, direction, max_distance, bones, scratch);
  if (!hit) return std::nullopt;
  // A hit that names no primitive counts as the chest; the distance is passed on unchanged.
  return std::pair{hit->primitive ? zones[*hit->primitive] : Hitbox::Chest, hit->distance};
}

}  // namespace varlen::game
