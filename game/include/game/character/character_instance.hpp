#pragma once

// One third-person body in a scene: an instance of the character model with everything the
// per-frame and per-tick code needs looked up once at spawn (bones, hand weapon nodes, the
// kinematic capsule, hit primitives, the animation player and its state machine, one-shot
// clips and the rig chains). The record holds handles into the graph only.
#include <array>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "game/character/bones.hpp"
#include "game/character/foot_ik.hpp"
#include "game/character/foot_ik_chain.hpp"
#include "game/character/hitbox_cast.hpp"
#include "game/character/pose_capture.hpp"
#include "game/character/rig_chains.hpp"
#include "game/protocol/enums.hpp"
#include "game/weapon/weapon_type.hpp"
#include "torvu-resource/untyped_resource.hpp"

namespace torvu {
class Scene;
class ResourceManager;
template <class H>
class Animation;
}  // namespace torvu

namespace varlen::game {

struct CharacterAssets;
class CharacterWeaponModels;
class FarBodyMaterials;

using protocol::Hitbox;
using ClipHandle = torvu::Handle<torvu::Animation<NodeHandle>>;

struct HitBoneEntry {
  std::string_view bone;
  Hitbox zone;
};

// The bones spawn turns into hit primitives, in this order.
inline constexpr std::array<HitBoneEntry, 18> kHitBoneTable = {{
    {"DEF-head", Hitbox::Head},          {"DEF-neck", Hitbox::Head},
    {"DEF-spine.003", Hitbox::Chest},    {"DEF-spine.002", Hitbox::Chest},
    {"DEF-spine.001", Hitbox::Stomach},  {"DEF-hips", Hitbox::Stomach},
    {"DEF-upper_arm.L", Hitbox::LeftArm}, {"DEF-forearm.L", Hitbox::LeftArm},
    {"DEF-hand.L", Hitbox::LeftArm},     {"DEF-upper_arm.R", Hitbox::RightArm},
    {"DEF-forearm.R", Hitbox::RightArm}, {"DEF-hand.R", Hitbox::RightArm},
    {"DEF-thigh.L", Hitbox::UpperLeg},   {"DEF-shin.L", Hitbox::LowerLeg},
    {"DEF-foot.L", Hitbox::LowerLeg},    {"DEF-thigh.R", Hitbox::UpperLeg},
    {"DEF-shin.R", Hitbox::LowerLeg},    {"DEF-foot.R", Hitbox::LowerLeg},
}};

// A hitbox primitive: a sphere about a bone or a capsule between two. Only a sphere's bone and
// zone take part in a cast (the zone of the nearest bone).
struct HitPrimitive {
  enum class Kind : torvu::u8 { Sphere, Capsule };
  Kind kind = Kind::Sphere;
  NodeHandle bone;    // Sphere; Capsule: first bone
  NodeHandle bone_b;  // Capsule only
  f32 radius = 0.0f;
  Hitbox hitbox = Hitbox::Chest;
};

// The high-level animation state, one byte on the wire.
enum class AnimationState : torvu::u8 {
  Idle,
  Walking,
  Running,
  Jumping,
  Falling,
  Landing,
  CrouchIdle,
  CrouchWalking,
  Shooting,
  Reloading,
  Throwing,
  KnifeAttacking,
  Planting,
  Defusing,
  Dead,
};

// The 25 locomotion clip slots.
inline constexpr usize kCharacterClipCount = 25;
inline constexpr usize kUpperBodyClipCount = 9;

// How a character's body is drawn: whole, casting its shadow or none; whole, with the far body
// casting the shadow (unseen); the far body alone casting its own shadow, the one the whole body
// would have cast there; or the far body alone, casting none, in its few triangles or, a few
// pixels tall, in the tiny body's fewer.
enum class BodyDrawing : torvu::u8 { Whole, WholeWithoutShadow, WholeWithFarShadow, FarWithShadow, Far, Tiny };
// Drawn as the far body alone (of either level).
constexpr bool drawn_far(BodyDrawing d) {
  return d == BodyDrawing::FarWithShadow || d == BodyDrawing::Far || d == BodyDrawing::Tiny;
}
// A far body is posed at most once in this many ticks (each body on its own tick of them), a third
// of the tick rate.
inline constexpr torvu::u8 kFarPoseTicks = 3;
// ... and on at most one drawn frame in this many (two dozen to four dozen lines tall, its limbs
// move a pixel or two between frames), each body on its own, however long the frames.
inline constexpr torvu::u8 kFarPoseFrames = 2;
// A tiny body (a few pixels tall, its limbs a pixel or two) is posed on at most one drawn frame in
// this many, each on its own.
inline constexpr torvu::u8 kTinyPoseFrames = 4;
// How far a body moves before the ceiling above it is looked for again: the tint darkens over
// metres of headroom, a step of this much is not seen in it.
inline constexpr f32 kCeilingProbeStep = 0.25f;

struct BoneSnapshot {
  std::vector<NodeHandle> bones;
  std::vector<glm::vec3> prev_pos;
  std::vector<glm::quat> prev_rot;
  std::vector<glm::vec3> prev_scale;
  std::vector<glm::vec3> curr_pos;
  std::vector<glm::quat> curr_rot;
  std::vector<glm::vec3> curr_scale;
  std::optional<f64> prev_time;
  std::optional<f64> curr_time;
};

struct HitReactState {
  f32 progress = 0.0f;
  glm::vec3 world_dir{1.0f, 0.0f, 0.0f};
};

// Capsule of the character collider: (0, 0, 0) to (0, h, 0), radius 0.4, in its body's frame.
inline constexpr f32 kStandingCapsuleHeight = 1.8f;
inline constexpr f32 kCrouchingCapsuleHeight = 1.2f;
inline constexpr f32 kCapsuleRadius = 0.4f;
inline constexpr torvu::u32 kCharacterMemberships = 0x0000'0004u;
inline constexpr torvu::u32 kCharacterFilter = 0xFFFF'FFFDu;

struct CharacterInstance {
  NodeHandle root;
  NodeHandle weapon;
  NodeHandle muzzle_marker;
  NodeHandle weapon_l;
  NodeHandle muzzle_marker_l;
  std::optional<WeaponType> current_offhand_type;
  NodeHandle arm_bone;
  NodeHandle arm_bone_l;
  f32 recoil_progress = 0.0f;
  f32 recoil_jitter = 1.0f;
  NodeHandle hand_bone;
  NodeHandle hand_bone_l;
  NodeHandle back_bomb;
  NodeHandle back_bomb_bone;
  NodeHandle animation_player;
  NodeHandle absm;
  f32 aim_pitch = 0.0f;
  f32 aim_yaw = 0.0f;
  f32 body_yaw = 0.0f;
  f32 weapon_pullback = 0.0f;
  AnimationState current_animation = AnimationState::Idle;
  AnimationState target_animation = AnimationState::Idle;
  bool is_crouching = false;
  f32 move_x_local = 0.0f;
  f32 move_y_local = 0.0f;
  f32 world_horizontal_speed = 0.0f;
  std::vector<std::pair<ClipHandle, f32>> ring_clip_durations;
  f32 loco_phase = 0.0f;
  std::vector<f32> current_loco_weights;
  std::array<f32, 8> current_l1_weights{1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  // Where the blend's weights sit among the machine's parameters, while the lookup they were found
  // in stands (its serial; 0: not found yet).
  std::vector<u32> blend_weight_positions;
  u64 blend_weight_serial = 0;
  ClipHandle reload_clip;
  ClipHandle throw_clip;
  ClipHandle knife_attack_clip;
  ClipHandle jump_start_clip;
  ClipHandle jump_land_clip;
  ClipHandle hit_chest_clip;
  std::vector<NodeHandle> pose_bones;
  bool is_red_team = false;
  std::optional<WeaponType> current_weapon_type;
  std::vector<HitPrimitive> hit_primitives;
  NodeHandle collider_body;
  NodeHandle collider;
  BoneSnapshot bone_snapshot;
  std::optional<foot_ik::FootIkChain> foot_ik_l;
  std::optional<foot_ik::FootIkChain> foot_ik_r;
  foot_ik::FootPlant plant_l;
  foot_ik::FootPlant plant_r;
  bool hit_react_active = false;
  f32 hit_react_progress = 0.0f;
  std::optional<LookAtChain> look_at_chain;
  std::optional<GripIkChain> grip_ik_chain;
  std::optional<AimTwistChain> aim_twist_chain;
  std::optional<HitReactBones> hit_react_bones;
  HitReactState hit_react_state;
  // The coarse body (made on first use), its own material while it casts the shadow with
  // another, and how the body is drawn.
  NodeHandle far_body;
  std::optional<torvu::UntypedResource> far_material;
  // Whether the far body holds the tiny body's surfaces.
  bool far_is_tiny = false;
  BodyDrawing body_drawing = BodyDrawing::Whole;
  // Whether the last pose call drew it far and whether it posed it; the time since its pose.
  bool posed_far = false;
  bool far_posed = true;
  f32 far_pose_time = 0.0f;
  // Whether the camera may see it. A far body out of view casts no shadow and shows nothing: it
  // is neither posed nor blended until it comes into view, and its time is owed to it till then.
  bool in_view = true;
  // Where the ceiling above it was last looked for, and how open the sky was there (1: none
  // within reach).
  std::optional<glm::vec3> ceiling_probed_at;
  f32 openness = 1.0f;
  // Whether the last pose call drew it tiny; the drawn frames since its pose as a far or tiny body.
  bool posed_tiny = false;
  torvu::u8 far_frames_waited = 0;

  // A crowd's whole body in view, past the share of its reach where it covers a sixth of a
  // 1080-line view or less: posed, and turned finely, at a far body's rate (see
  // pose_at_drawn_rate), its limbs a pixel or two apart between frames.
  bool half_rate_pose = false;

  // Posed as a far body is, at its rate and without the fine turns: drawn far, or drawn whole near
  // the eye but out of view, where only its shadow (the far body's) may be seen.
  bool posed_as_far() const {
    return drawn_far(body_drawing) || (body_drawing == BodyDrawing::WholeWithFarShadow && !in_view);
  }
  // Posed at a far body's rate, with or without the fine turns.
  bool posed_sparsely() const { return posed_as_far() || half_rate_pose; }

  // A body at `position` (its feet) in `scene`. A model without a right or a left hand bone is
  // an error with its message (the nodes added so far are removed again).
  static std::expected<CharacterInstance, std::string> spawn(torvu::Scene& scene, const CharacterAssets& assets,
                                                             glm::vec3 position, bool is_red_team);
  // Removes the model subtree (with everything linked into it) and the collision body; stale
  // handles are skipped.
  void despawn(torvu::Graph& graph) &&;

  // The kinematic body "CharacterCollisionBody" with its capsule "CharacterCapsule".
  static std::pair<NodeHandle, NodeHandle> create_player_collider(torvu::Graph& graph, glm::vec3 position);

  // Root at `position` turned by `yaw` about +Y, collision body at `position`; each written only
  // when it changes.
  void update_transform(torvu::Graph& graph, glm::vec3 position, f32 yaw) const;
  // The collision body alone at `position`, written only when it changes.
  void update_collider(torvu::Graph& graph, glm::vec3 position) const;

  // Poses the body for the `dt` since the last call, which a drawn frame makes once: its machine
  // node is off, so that the scene's update does not pose it again on every step. Drawn as the far
  // body, it is posed only once kFarPoseTicks ticks and kFarPoseFrames drawn frames (the tiny
  // body kTinyPoseFrames) have gone by since its last pose, for their time, and not at all out of
  // view; so is a whole body out of view that casts its shadow (posed_as_far), but in view or not.
  // True when the pose is this call's.
  bool pose_at_drawn_rate(torvu::Graph& graph, f32 dt);
  // What a call of pose_at_drawn_rate decides before its machine is evaluated: whether the pose is
  // the call's, and the time to evaluate the machine for (none: nothing to evaluate). The
  // evaluation, its application to the graph and far_pose_time's reset once the machine and the
  // player are found are the caller's.
  struct DrawnPoseTurn {
    bool posed = false;
    std::optional<f32> evaluate_for;
  };
  DrawnPoseTurn take_drawn_pose_turn(torvu::Graph& graph, f32 dt);
  // Records the state and switches the machine: off while Dead, one-shot clips restarted on entry.
  void apply_state_to_absm(torvu::Graph& graph, AnimationState new_state);
  // Sets the clip's time position back to 0 (wrapped into a looping clip's time slice).
  static void rewind_clip(torvu::Graph& graph, NodeHandle animation_player, ClipHandle clip);

  // The nearest hit on the posed body: zone and ray parameter (metres for a unit direction).
  // Global transforms must be current.
  std::optional<std::pair<Hitbox, f32>> raycast_hitboxes(const torvu::Graph& graph, glm::vec3 origin,
                                                         glm::vec3 direction, f32 max_distance) const;
  // The same with the caller's reusable storage.
  std::optional<std::pair<Hitbox, f32>> raycast_hitboxes(const torvu::Graph& graph, glm::vec3 origin,
                                                         glm::vec3 direction, f32 max_distance,
                                                         hitbox_cast::Scratch& scratch) const;

  // Third-person weapons (client only). A value of 12 or more: Knife in the right hand, nothing in
  // the left.
  void update_weapon(torvu::Scene& scene, torvu::u8 weapon, const CharacterWeaponModels& models);
  void update_offhand_weapon(torvu::Scene& scene, torvu::u8 weapon, const CharacterWeaponModels& models);
  void update_back_bomb(torvu::Graph& graph, bool show);
  // The grey placeholder box, unparented.
  static NodeHandle create_weapon(torvu::Graph& graph);

  // Recolours every mesh but the right-hand weapon and the back bomb: the team colour scaled by
  // saturation and brightness, darker under a low ceiling. With `far_materials`, a body drawn far
  // takes the shared material of its colour (the ceiling's darkening in eighths) in place of its
  // own, and nothing else is recoloured: the far body never has its material's colour written.
  // The ceiling is found again only once the body has moved `kCeilingProbeStep` from where it
  // was last looked for.
  void update_team_tint(torvu::Graph& graph, glm::vec3 position, f32 saturation, f32 brightness,
                        FarBodyMaterials* far_materials = nullptr);

  // Draws the body (its skinned meshes; the held weapons stay as they are) as `drawing` says; the
  // far body drawn in the view batches dynamically with the others of its material.
  // Without a far body in the assets the full body stands in for it: WholeWithFarShadow draws
  // Whole, Far and Tiny draw WholeWithoutShadow; without a tiny body, Tiny draws Far.
  void draw_body(torvu::Graph& graph, const CharacterAssets& assets, BodyDrawing drawing);
};

// The first node under `root` (root included) whose lower-cased name contains "muzzle".
std::optional<NodeHandle> find_muzzle_in_subtree(const torvu::Graph& graph, NodeHandle root);

// Slot names and weight parameters of the locomotion layer; a slot past 24 names the last one.
std::string_view character_clip_name(usize slot);
std::string_view character_clip_weight(usize slot);

}  // namespace varlen::game
