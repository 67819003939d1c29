// The bodies' corrections after each step and the record of their finished poses.
#include "game/character/step_pose.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

#include <glm/ext/quaternion_trigonometric.hpp>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "game/character/aim_twist.hpp"
#include "game/character/bones.hpp"
#include "game/character/character_animation.hpp"
#include "game/character/character_manager.hpp"
#include "game/character/foot_ik.hpp"
#include "game/character/foot_ik_chain.hpp"
#include "game/character/pose_capture.hpp"
#include "game/time_units.hpp"
#include "torvu-core/pool_jobs.hpp"
#include "torvu-impl/scene/animation/absm.hpp"
#include "torvu-impl/scene/animation/animation_player.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/node.hpp"
#include "torvu-impl/scene/transform.hpp"

namespace varlen::game {

namespace step_pose_cpp {

struct WeaponPose {
  f32 recoil_right = 0.0f;
  f32 recoil_left = 0.0f;
  std::optional<f32> grip_distance;  // metres ahead of the weapon's origin, for the left hand
};

// By weapon type, in its order.
constexpr std::array<WeaponPose, kWeaponTypeCount> kWeaponPoses{{
    {0.0f, 0.0f, std::nullopt},   // knife
    {0.18f, 0.1f, std::nullopt},  // pistol
    {0.3f, 0.21f, std::nullopt},  // big pistol
    {0.09f, 0.09f, 0.18f},        // SMG
    {0.34f, 0.34f, 0.4f},         // shotgun
    {0.26f, 0.26f, 0.3f},         // rifle
    {0.4f, 0.4f, 0.42f},          // sniper
    {0.0f, 0.0f, std::nullopt},   // flashbang
    {0.0f, 0.0f, std::nullopt},   // smoke
    {0.0f, 0.0f, std::nullopt},   // molotov
    {0.0f, 0.0f, std::nullopt},   // HE
    {0.0f, 0.0f, std::nullopt},   // bomb
}};

const WeaponPose& weapon_pose(WeaponType type) { return kWeaponPoses[static_cast<usize>(type)]; }

constexpr f32 kHitReactSecs = 0.15f;
constexpr f32 kHitReactFloor = 0.001f;
constexpr f32 kSpineKick = 0.012f;
constexpr f32 kHeadKick = 0.024f;

const glm::mat4* global_of(const torvu::Graph& graph, NodeHandle node) {
  auto found = graph.try_get_node(node);
  return found ? &(*found)->base().global_transform() : nullptr;
}

// A far body out of view: its bones keep the last pose shown until it is posed again.
bool unseen(const CharacterInstance& c) {
  return drawn_far(c.body_drawing) && !c.in_view && c.current_animation != AnimationState::Dead;
}

void kick_recoil(torvu::Graph& graph, const CharacterInstance& c) {
  if (!(c.recoil_progress > 0.0f) || !c.current_weapon_type || unseen(c)) return;
  const WeaponPose& w = weapon_pose(*c.current_weapon_type);
  const f32 amount = c.recoil_progress * c.recoil_jitter;
  const f32 right = w.recoil_right * amount;
  const f32 left = w.recoil_left * amount;
  const glm::vec3 z(0.0f, 0.0f, 1.0f);
  if (std::abs(right) >= 1e-4f)
    if (auto arm = graph.try_get_node_mut(c.arm_bone))
      write_local_rotation(**arm,
                           (**arm)->base().local_transform().rotation().get() * glm::angleAxis(-right, z));
  if (std::abs(left) >= 1e-4f)
    if (auto arm = graph.try_get_node_mut(c.arm_bone_l))
      write_local_rotation(**arm,
                           (**arm)->base().local_transform().rotation().get() * glm::angleAxis(left, z));
}

void place_feet(torvu::Graph& graph, CharacterInstance& c, f32 dt) {
  const AnimationState s = c.current_animation;
  if (s == AnimationState::Jumping || s == AnimationState::Falling || s == AnimationState::Dead) {
    c.plant_l.world_lock.reset();
    c.plant_r.world_lock.reset();
    return;
  }
  const bool planted = s == AnimationState::Idle || s == AnimationState::CrouchIdle;
  const f32 ground = world_position(graph, c.root).value_or(glm::vec3(0.0f)).y;
  if (c.foot_ik_l) foot_ik::apply_chain(graph, *c.foot_ik_l, c.plant_l, planted, ground, dt);
  if (c.foot_ik_r) foot_ik::apply_chain(graph, *c.foot_ik_r, c.plant_r, planted, ground, dt);
}

// A crowd's far body (see update_mover_detail) shows none of the fine turns of the feet, spine,
// head and arms: a few centimetres at twenty metres and more; nor does the coarse shadow of a
// whole body out of view. A body posed at a far body's rate is turned on the frames it is posed on,
// the turns being made on the pose.
bool turned_finely(const CharacterInstance& c) { return !c.posed_as_far() && c.far_posed; }

void refresh_bodies(torvu::Graph& graph, const CharacterManager& manager) {
  for (const auto& [id, c] : manager.characters())
    if (turned_finely(c) && graph.try_get_node(c.root))
      graph.update_hierarchical_data_for_descendants(c.root);
}

// Whether `ancestor` is `node` or above it, up a chain of live parents.
bool at_or_above(const torvu::Graph& graph, NodeHandle ancestor, NodeHandle node) {
  for (std::optional<NodeHandle> at = node; at; at = live_parent(graph, *at))
    if (*at == ancestor) return true;
  return false;
}

// After the look-at, which turns only its chain's bones: the world transforms below them, the
// rest of each body being as the full refresh before it left it.
void refresh_looks(torvu::Graph& graph, const CharacterManager& manager) {
  const auto recompute = [&](NodeHandle top) {
    torvu::Graph::update_global_transform_recursively(graph.pool_mut(), graph.sound_context, graph.physics,
                                                      graph.physics2d, top);
  };
  for (const auto& [id, c] : manager.characters()) {
    if (!turned_finely(c) || !c.look_at_chain || c.current_animation == AnimationState::Dead) continue;
    const LookAtChain& chain = *c.look_at_chain;
    if (!graph.try_get_node(chain.spine_002)) continue;
    recompute(chain.spine_002);
    if (!at_or_above(graph, chain.spine_002, chain.neck)) recompute(chain.neck);
    if (!at_or_above(graph, chain.spine_002, chain.head) && !at_or_above(graph, chain.neck, chain.head))
      recompute(chain.head);
  }
}

// Two-bone inverse kinematics of the left arm onto the weapon's grip.
void grip_weapon(torvu::Graph& graph, const CharacterInstance& c) {
  const AnimationState s = c.current_animation;
  if (s == AnimationState::Jumping || s == AnimationState::Falling || s == AnimationState::Reloading ||
      s == AnimationState::Planting || s == AnimationState::Defusing || s == AnimationState::Dead)
    return;
  if (!c.grip_ik_chain || c.weapon.is_none() || !c.weapon_l.is_none() || !c.current_weapon_type) return;
  const std::optional<f32> grip = weapon_pose(*c.current_weapon_type).grip_distance;
  if (!grip) return;
  const GripIkChain& chain = *c.grip_ik_chain;
  const glm::mat4* weapon = global_of(graph, c.weapon);
  const glm::mat4* upper = global_of(graph, chain.upper_arm);
  const glm::mat4* fore = global_of(graph, chain.forearm);
  const glm::mat4* hand = global_of(graph, chain.hand);
  if (weapon == nullptr || upper == nullptr || fore == nullptr || hand == nullptr) return;
  auto upper_node = graph.try_get_node(chain.upper_arm);
  const glm::mat4* parent = global_of(graph, (*upper_node)->base().parent());
  if (parent == nullptr) return;

  const glm::vec3 target =
      glm::vec3((*weapon)[3]) + foot_ik::world_rot_from(*weapon) * glm::vec3(0.0f, 0.0f, -*grip);
  const glm::vec3 s_pos((*upper)[3]);
  const glm::vec3 e_pos((*fore)[3]);
  const glm::vec3 h_pos((*hand)[3]);
  const f32 l1 = chain.upper_arm_length;
  const f32 l2 = chain.forearm_length;
  const f32 lo = std::abs(l1 - l2) * 1.001f;
  const f32 hi = (l1 + l2) * 0.999f;
  const f32 d = std::clamp(glm::length(target - s_pos), lo, hi);
  if (d <= 1e-5f) return;
  const f32 cosine = std::clamp((l1 * l1 + d * d - l2 * l2) / (2.0f * d * l1), -1.0f, 1.0f);
  const f32 angle = std::acos(cosine);
  const glm::vec3 dir = (target - s_pos) / d;
  const glm::vec3 r = (e_pos - s_pos) - glm::dot(e_pos - s_pos, dir) * dir;
  const f32 r_len = glm::length(r);
  if (r_len < 1e-4f) return;
  const glm::vec3 bend = r / r_len;
  const glm::vec3 elbow = s_pos + l1 * (std::cos(angle) * dir + std::sin(angle) * bend);

  const glm::quat rot1 = foot_ik::shortest_arc(e_pos - s_pos, elbow - s_pos);
  const glm::quat rot2 = foot_ik::shortest_arc(h_pos - e_pos, target - elbow);
  const glm::quat wu = foot_ik::world_rot_from(*upper);
  const glm::quat wp = foot_ik::world_rot_from(*parent);
  const glm::quat wf = foot_ik::world_rot_from(*fore);
  const glm::quat wu2 = rot1 * wu;
  const glm::quat wf2 = rot2 * wf;
  write_local_rotation(graph, chain.upper_arm, glm::conjugate(wp) * wu2);
  write_local_rotation(graph, chain.forearm, glm::conjugate(wu2) * wf2);
}

void react_to_hit(torvu::Graph& graph, CharacterInstance& c, f32 step) {
  if (c.current_animation == AnimationState::Dead || !c.hit_react_bones) return;
  HitReactState& state = c.hit_react_state;
  if (state.progress <= kHitReactFloor) return;
  state.progress = std::max(0.0f, state.progress - step);
  if (state.progress <= kHitReactFloor || unseen(c)) return;
  const glm::vec2 horizontal(state.world_dir.x, state.world_dir.z);
  const f32 length = glm::length(horizontal);
  if (!(length > 1e-5f)) return;
  const glm::vec3 h(horizontal.x / length, 0.0f, horizontal.y / length);
  const glm::vec3 axis = glm::normalize(glm::cross(glm::vec3(0.0f, 1.0f, 0.0f), h));
  const HitReactBones& bones = *c.hit_react_bones;
  hit_react::apply_bone_kick(graph, bones.spine_001, axis, kSpineKick * state.progress);
  hit_react::apply_bone_kick(graph, bones.spine_002, axis, kSpineKick * state.progress);
  hit_react::apply_bone_kick(graph, bones.head, axis, kHeadKick * state.progress);
}

void record_bones(const torvu::Graph& graph, BoneSnapshot& snap, NodeHandle root, f64 now) {
  if (snap.bones.empty()) {
    snap.bones = enumerate_descendants(graph, root);
    const usize n = snap.bones.size();
    snap.prev_pos.assign(n, glm::vec3(0.0f));
    snap.curr_pos.assign(n, glm::vec3(0.0f));
    snap.prev_rot.assign(n, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    snap.curr_rot.assign(n, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    snap.prev_scale.assign(n, glm::vec3(1.0f));
    snap.curr_scale.assign(n, glm::vec3(1.0f));
  }
  if (snap.curr_time) {
    snap.prev_pos = snap.curr_pos;
    snap.prev_rot = snap.curr_rot;
    snap.prev_scale = snap.curr_scale;
    snap.prev_time = snap.curr_time;
  }
  for (usize i = 0; i < snap.bones.size(); ++i) {
    auto node = graph.try_get_node(snap.bones[i]);
    if (!node) continue;
    const torvu::Transform& t = (*node)->base().local_transform();
    snap.curr_pos[i] = t.position().get();
    snap.curr_rot[i] = t.rotation().get();
    snap.curr_scale[i] = t.scale().get();
  }
  snap.curr_time = now;
  if (!snap.prev_time) {
    snap.prev_pos = snap.curr_pos;
    snap.prev_rot = snap.curr_rot;
    snap.prev_scale = snap.curr_scale;
  }
}

// The recorded poses lie one step apart: a drawn frame blends the two around its moment.
constexpr f64 kStepSeconds = 1.0 / static_cast<f64>(kTicksPerSecond);

// From `a` toward `b` along the shorter arc.
glm::quat slerp_short(glm::quat a, glm::quat b, f32 t) {
  f32 d = glm::dot(a, b);
  if (d < 0.0f) {
    b = -b;
    d = -d;
  }
  if (d >= 1.0f) return a;
  if (d > 0.9995f) return glm::normalize(a * (1.0f - t) + b * t);
  const f32 theta = std::acos(d);
  const f32 s = std::sin(theta);
  return a * (std::sin((1.0f - t) * theta) / s) + b * (std::sin(t * theta) / s);
}

// One body's machine evaluation: it reads and writes only the body's machine and its player's
// clips (the clips' shared track lists under their own locks), never the graph, so several bodies'
// run at once; the poses are applied to the graph afterwards, in the bodies' order.
struct PoseEvaluation {
  CharacterMachine* machine = nullptr;
  torvu::NodeAnimationContainer* clips = nullptr;
  f32 dt = 0.0f;
  const torvu::AnimationPose<NodeHandle>* pose = nullptr;
};

// The most pool threads that help evaluate: the renderer's threads want the rest of the machine.
constexpr usize kPoseHelpers = 3;

// Every body's turn at its drawn-rate pose (as CharacterInstance::pose_at_drawn_rate takes it),
// the machines evaluated on `pool` beside the caller.
std::vector<bool> pose_at_drawn_rate_all(torvu::Graph& graph, CharacterManager& manager, f32 dt,
                                         torvu::TaskPool* pool) {
  std::vector<bool> posed;
  posed.reserve(manager.characters().size());
  std::vector<PoseEvaluation> evaluations;
  for (auto& [id, c] : manager.characters_mut()) {
    const CharacterInstance::DrawnPoseTurn turn = c.take_drawn_pose_turn(graph, dt);
    posed.push_back(turn.posed);
    if (!turn.evaluate_for) continue;
    auto* machine = graph.try_get_as_mut<torvu::AnimationBlendingStateMachine>(c.absm);
    auto* player = graph.try_get_as_mut<torvu::AnimationPlayer>(c.animation_player);
    if (machine == nullptr || player == nullptr) continue;
    c.far_pose_time = 0.0f;
    evaluations.push_back(PoseEvaluation{&machine->machine.get_value_mut_silent(),
                                         &player->animations.get_value_mut_silent(), *turn.evaluate_for});
  }
  torvu::run_pool_jobs(
      evaluations.size() > 1 ? pool : nullptr, evaluations.size(),
      [&](usize i) {
        PoseEvaluation& e = evaluations[i];
        e.pose = &e.machine->evaluate_pose(*e.clips, e.dt);
      },
      kPoseHelpers);
  for (const PoseEvaluation& e : evaluations) torvu::apply_animation_pose(graph.pool_mut(), *e.pose);
  return posed;
}

}  // namespace step_pose_cpp

void pose_after_step(torvu::Graph& graph, CharacterManager& manager, f32 dt, f64 now, torvu::TaskPool* pool) {
  using namespace step_pose_cpp;
  // A crowd's far bodies are posed on one frame of a few; the other frames keep the pose caught.
  const std::vector<bool> posed = pose_at_drawn_rate_all(graph, manager, dt, pool);
  for (auto& [id, c] : manager.characters_mut()) kick_recoil(graph, c);
  for (auto& [id, c] : manager.characters_mut()) {
    if (turned_finely(c)) {
      place_feet(graph, c, dt);
    } else if (c.posed_as_far()) {
      c.plant_l.world_lock.reset();
      c.plant_r.world_lock.reset();
    }
  }
  manager.apply_aim_twist_all(graph);
  refresh_bodies(graph, manager);
  manager.apply_look_at_all(graph);
  refresh_looks(graph, manager);
  for (auto& [id, c] : manager.characters_mut())
    if (turned_finely(c)) grip_weapon(graph, c);
  const f32 step = dt / kHitReactSecs;
  for (auto& [id, c] : manager.characters_mut()) react_to_hit(graph, c, step);

  usize index = 0;
  for (auto& [id, c] : manager.characters_mut())
    if (posed[index++]) record_bones(graph, c.bone_snapshot, c.root, now);
}

void blend_recorded_poses(torvu::Graph& graph, CharacterManager& manager, f64 render_time) {
  using namespace step_pose_cpp;
  for (auto& [id, character] : manager.characters_mut()) {
    const BoneSnapshot& snap = character.bone_snapshot;
    if (!snap.prev_time || unseen(character)) continue;
    const f64 since = render_time - *snap.prev_time;
    const auto alpha = static_cast<f32>(since > 0.0 ? std::min(since / kStepSeconds, 1.0) : 0.0);
    for (usize i = 0; i < snap.bones.size(); ++i) {
      auto bone = graph.try_get_node_mut(snap.bones[i]);
      if (!bone) continue;
      // A writable transform tells the graph to recompute the bone's subtree: a bone the blend
      // leaves as it is (a far body between its poses, at the newer pose already) asks for nothing.
      const torvu::Transform& shown = (**bone)->base().local_transform();
      const glm::vec3 scale = snap.prev_scale[i] * (1.0f - alpha) + snap.curr_scale[i] * alpha;
      const glm::vec3 position = snap.prev_pos[i] * (1.0f - alpha) + snap.curr_pos[i] * alpha;
      const glm::quat rotation = slerp_short(snap.prev_rot[i], snap.curr_rot[i], alpha);
      const glm::quat current = shown.rotation().get();
      const bool turns = !(current == rotation || current == -rotation);
      if (shown.scale().get() == scale && shown.position().get() == position && !turns) continue;
      torvu::Transform& t = (**bone)->base_mut().local_transform_mut();
      if (t.scale().get() != scale) t.set_scale(scale);
      if (t.position().get() != position) t.set_position(position);
      if (turns) t.set_rotation(rotation);
    }
  }
}

}  // namespace varlen::game
