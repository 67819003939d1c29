// On the first step of each drawn frame the animated bodies are posed and corrected where
// animation alone cannot know the world: recoil, feet on the ground, aim, the support hand on the
// weapon and hit reactions; then every bone's finished pose is recorded for the drawn frames to
// blend.
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <optional>
#include <vector>

#include <glm/ext/quaternion_trigonometric.hpp>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "app/node_writes.hpp"
#include "client/app/game_struct.hpp"
#include "client/state/run/frame_stats.hpp"
#include "game/character/aim_twist.hpp"
#include "game/character/character_manager.hpp"
#include "game/character/foot_ik.hpp"
#include "game/character/foot_ik_chain.hpp"
#include "game/character/pose_capture.hpp"
#include "torvu-impl/engine/plugin_context.hpp"
#include "torvu-impl/engine/scene_container.hpp"
#include "torvu-impl/scene/scene.hpp"

namespace varlen::client {

namespace game_post_update_cpp {

using game::AnimationState;
using game::CharacterInstance;

struct WeaponPose {
  f32 recoil_right = 0.0f;
  f32 recoil_left = 0.0f;
  std::optional<f32> grip_distance;  // metres ahead of the weapon's origin, for the left hand
};

// By weapon type, in its order.
constexpr std::array<WeaponPose, game::kWeaponTypeCount> kWeaponPoses{{
    {0.0f, 0.0f, std::nullopt},    // knife
    {0.18f, 0.1f, std::nullopt},   // pistol
    {0.3f, 0.21f, std::nullopt},   // big pistol
    {0.09f, 0.09f, 0.18f},         // SMG
    {0.34f, 0.34f, 0.4f},          // shotgun
    {0.26f, 0.26f, 0.3f},          // rifle
    {0.4f, 0.4f, 0.42f},           // sniper
    {0.0f, 0.0f, std::nullopt},    // flashbang
    {0.0f, 0.0f, std::nullopt},    // smoke
    {0.0f, 0.0f, std::nullopt},    // molotov
    {0.0f, 0.0f, std::nullopt},    // HE
    {0.0f, 0.0f, std::nullopt},    // bomb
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

std::optional<glm::vec3> world_position(const torvu::Graph& graph, NodeHandle node) {
  const glm::mat4* m = global_of(graph, node);
  if (m == nullptr) return std::nullopt;
  return glm::vec3((*m)[3]);
}

void kick_recoil(torvu::Graph& graph, const CharacterInstance& c) {
  if (!(c.recoil_progress > 0.0f) || !c.current_weapon_type) return;
  const WeaponPose& w = weapon_pose(*c.current_weapon_type);
  const f32 amount = c.recoil_progress * c.recoil_jitter;
  const f32 right = w.recoil_right * amount;
  const f32 left = w.recoil_left * amount;
  const glm::vec3 z(0.0f, 0.0f, 1.0f);
  if (std::abs(right) >= 1e-4f)
    if (torvu::Transform* t = node_writes::transform_of(graph, c.arm_bone))
      node_writes::set_rotation(*t, t->rotation().get() * glm::angleAxis(-right, z));
  if (std::abs(left) >= 1e-4f)
    if (torvu::Transform* t = node_writes::transform_of(graph, c.arm_bone_l))
      node_writes::set_rotation(*t, t->rotation().get() * glm::angleAxis(left, z));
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
  if (c.foot_ik_l) game::foot_ik::apply_chain(graph, *c.foot_ik_l, c.plant_l, planted, ground, dt);
  if (c.foot_ik_r) game::foot_ik::apply_chain(graph, *c.foot_ik_r, c.plant_r, planted, ground, dt);
}

// A crowd's far body (see update_mover_detail) shows none of the fine turns of the feet, spine,
// head and arms: a few centimetres at twenty metres and more.
bool turned_finely(const CharacterInstance& c) { return c.body_drawing != game::BodyDrawing::Far; }

void refresh_bodies(torvu::Graph& graph, const game::CharacterManager& manager) {
  for (const auto& [id, c] : manager.characters())
    if (turned_finely(c) && graph.try_get_node(c.root)) graph.update_hierarchical_data_for_descendants(c.root);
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
  const game::GripIkChain& chain = *c.grip_ik_chain;
  const glm::mat4* weapon = global_of(graph, c.weapon);
  const glm::mat4* upper = global_of(graph, chain.upper_arm);
  const glm::mat4* fore = global_of(graph, chain.forearm);
  const glm::mat4* hand = global_of(graph, chain.hand);
  if (weapon == nullptr || upper == nullptr || fore == nullptr || hand == nullptr) return;
  auto upper_node = graph.try_get_node(chain.upper_arm);
  const glm::mat4* parent = global_of(graph, (*upper_node)->base().parent());
  if (parent == nullptr) return;

  const glm::vec3 target =
      glm::vec3((*weapon)[3]) + game::foot_ik::world_rot_from(*weapon) * glm::vec3(0.0f, 0.0f, -*grip);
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

  const glm::quat rot1 = game::foot_ik::shortest_arc(e_pos - s_pos, elbow - s_pos);
  const glm::quat rot2 = game::foot_ik::shortest_arc(h_pos - e_pos, target - elbow);
  const glm::quat wu = game::foot_ik::world_rot_from(*upper);
  const glm::quat wp = game::foot_ik::world_rot_from(*parent);
  const glm::quat wf = game::foot_ik::world_rot_from(*fore);
  const glm::quat wu2 = rot1 * wu;
  const glm::quat wf2 = rot2 * wf;
  if (torvu::Transform* t = node_writes::transform_of(graph, chain.upper_arm))
    node_writes::set_rotation(*t, glm::conjugate(wp) * wu2);
  if (torvu::Transform* t = node_writes::transform_of(graph, chain.forearm))
    node_writes::set_rotation(*t, glm::conjugate(wu2) * wf2);
}

void react_to_hit(torvu::Graph& graph, CharacterInstance& c, f32 step) {
  if (c.current_animation == AnimationState::Dead || !c.hit_react_bones) return;
  game::HitReactState& state = c.hit_react_state;
  if (state.progress <= kHitReactFloor) return;
  state.progress = std::max(0.0f, state.progress - step);
  if (state.progress <= kHitReactFloor) return;
  const glm::vec2 horizontal(state.world_dir.x, state.world_dir.z);
  const f32 length = glm::length(horizontal);
  if (!(length > 1e-5f)) return;
  const glm::vec3 h(horizontal.x / length, 0.0f, horizontal.y / length);
  const glm::vec3 axis = glm::normalize(glm::cross(glm::vec3(0.0f, 1.0f, 0.0f), h));
  const game::HitReactBones& bones = *c.hit_react_bones;
  game::hit_react::apply_bone_kick(graph, bones.spine_001, axis, kSpineKick * state.progress);
  game::hit_react::apply_bone_kick(graph, bones.spine_002, axis, kSpineKick * state.progress);
  game::hit_react::apply_bone_kick(graph, bones.head, axis, kHeadKick * state.progress);
}

void capture_bones(const torvu::Graph& graph, game::BoneSnapshot& snap, NodeHandle root, f64 now) {
  if (snap.bones.empty()) {
    snap.bones = game::enumerate_descendants(graph, root);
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

}  // namespace game_post_update_cpp

torvu::GameResult Game::post_update(torvu::PluginContext& context) {
  using namespace game_post_update_cpp;
  if (!initialized || scene.is_none() || !remote.character_manager || !presents_characters) return {};
  torvu::Graph& graph = context.scenes.pool.borrow_mut(scene).graph;
  game::CharacterManager& manager = *remote.character_manager;
  // Posed once per drawn frame, for the time of the steps since: a pose no frame shows is not
  // worked out.
  const std::optional<f32> owed = frame_stats.crowd_pose_gate.open(frame_stats.frames_drawn, context.dt);
  if (!owed) return {};
  const f32 dt = *owed;

  // A crowd's far bodies are posed on one tick of a few; the other frames keep the pose caught.
  std::vector<bool> posed;
  posed.reserve(manager.characters().size());
  for (auto& [id, c] : manager.characters_mut()) posed.push_back(c.pose_at_drawn_rate(graph, dt));
  for (auto& [id, c] : manager.characters_mut()) kick_recoil(graph, c);
  for (auto& [id, c] : manager.characters_mut()) {
    if (turned_finely(c)) {
      place_feet(graph, c, dt);
    } else {
      c.plant_l.world_lock.reset();
      c.plant_r.world_lock.reset();
    }
  }
  manager.apply_aim_twist_all(graph);
  refresh_bodies(graph, manager);
  manager.apply_look_at_all(graph);
  refresh_bodies(graph, manager);
  for (auto& [id, c] : manager.characters_mut())
    if (turned_finely(c)) grip_weapon(graph, c);
  const f32 step = dt / kHitReactSecs;
  for (auto& [id, c] : manager.characters_mut()) react_to_hit(graph, c, step);

  const f64 now = std::chrono::duration<f64>(run_services.monotonic_clock().time_since_epoch()).count();
  usize index = 0;
  for (auto& [id, c] : manager.characters_mut())
    if (posed[index++]) capture_bones(graph, c.bone_snapshot, c.root, now);
  return {};
}

}  // namespace varlen::client
