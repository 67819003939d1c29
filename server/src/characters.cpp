// The players' third-person bodies on the server: brought up to date every simulated tick,
// removed when their players die, and their bone poses recorded for lag compensation.
#include <algorithm>
#include <cmath>

#include "server_core.hpp"
#include "torvu-impl/scene/graph.hpp"

namespace varlen::server {

namespace characters_detail {

game::AnimationState server_animation_state(const ServerPlayer& p, u64 now, const match::Match* match,
                                            PlayerId id) {
  using game::AnimationState;
  const game::PlayerState& s = p.state;
  if (match && match->bomb.plant && match->bomb.plant->player == id)
    return s.is_alive ? AnimationState::Planting : AnimationState::Dead;
  if (!s.is_alive) return AnimationState::Dead;
  if (match && match->bomb.defuse && match->bomb.defuse->player == id) return AnimationState::Defusing;
  if (now < p.throw_end_tick) return AnimationState::Throwing;
  if (now < p.knife_attack_end_tick) return AnimationState::KnifeAttacking;
  const glm::vec3 v = s.velocity.vec();
  if (!s.is_grounded) return v.y > 0.5f ? AnimationState::Jumping : AnimationState::Falling;
  if (p.reload_end_tick != 0) return AnimationState::Reloading;
  const f32 speed = std::sqrt(v.x * v.x + v.z * v.z);
  if (s.is_crouching) return speed > 0.5f ? AnimationState::CrouchWalking : AnimationState::CrouchIdle;
  if (speed > 4.325f) return AnimationState::Running;
  if (speed > 0.5f) return AnimationState::Walking;
  return AnimationState::Idle;
}

// The global transforms of the subtree at `from`, so that a ray cast right after sees its pose. A
// pose changes neither enabled flags nor visibility; the graph's own update keeps those.
void refresh_body_transforms(torvu::Graph& graph, game::NodeHandle from) {
  torvu::Graph::update_global_transform_recursively(graph.pool_mut(), graph.sound_context, graph.physics,
                                                   graph.physics2d, from);
}

// Fixed by the first capture: bones added later are not part of the pose.
game::CapturedPose capture_pose(const torvu::Graph& graph, game::CharacterInstance& c, game::CapturedPose spare) {
  if (c.pose_bones.empty()) c.pose_bones = game::enumerate_descendants(graph, c.root);
  return game::capture_bones(graph, c.pose_bones, std::move(spare));
}

void mark_stale(std::vector<PlayerId>& stale, PlayerId id) {
  if (std::ranges::find(stale, id) == stale.end()) stale.push_back(id);
}

void mark_fresh(std::vector<PlayerId>& stale, PlayerId id) {
  if (const auto it = std::ranges::find(stale, id); it != stale.end()) stale.erase(it);
}

}  // namespace characters_detail

using namespace characters_detail;

void ServerCore::update_character(PlayerId id, const ServerPlayer& p) {
  if (!characters) return;
  const u64 now = game_state.tick;
  game::CharacterUpdate u;
  u.player_id = id;
  u.position = p.state.position.vec();
  u.yaw = p.state.yaw;
  u.pitch = p.state.pitch;
  u.velocity = p.state.velocity.vec();
  u.dt = game::kTickSeconds;
  u.weapon = game::weapon_index(p.inventory.current_weapon().type());
  u.animation_state = characters_detail::server_animation_state(p, now, match.get(), id);
  const auto* np = game_state.get_player(id);
  u.is_red_team = np != nullptr && np->team == Team::Red;
  u.is_crouching = p.state.is_crouching;
  u.hit_react = now < p.hit_react_end_tick;
  characters->update_player(scene, u);
  mark_stale(stale_characters, id);
}

void ServerCore::remove_dead_characters() {
  if (!characters) return;
  thread_local std::vector<PlayerId> alive;  // kept for its capacity
  alive.clear();
  for (const auto& [id, p] : players)
    if (p.state.is_alive) alive.push_back(id);
  characters->remove_stale_players(scene.graph, alive);
}

game::CapturedPose ServerCore::capture_character_pose(PlayerId id, game::CapturedPose spare) {
  if (!characters) return nullptr;
  game::CharacterInstance* c = characters->find(id);
  if (c == nullptr) return nullptr;
  return capture_pose(scene.graph, *c, std::move(spare));
}

game::CharacterInstance* ServerCore::pose_character(PlayerId id, glm::vec3 position, const game::CapturedPose& pose,
                                                    f32 body_yaw, f32 pitch) {
  game::CharacterInstance* c = characters ? characters->find(id) : nullptr;
  if (c == nullptr) return nullptr;
  c->update_transform(scene.graph, position, body_yaw);
  c->aim_pitch = pitch;
  if (pose) game::apply_pose(scene.graph, c->pose_bones, *pose);
  mark_stale(stale_characters, id);
  return c;
}

void ServerCore::place_character(PlayerId id, glm::vec3 position, const game::CapturedPose& pose, f32 body_yaw,
                                 f32 pitch) {
  if (const game::CharacterInstance* c = pose_character(id, position, pose, body_yaw, pitch)) {
    refresh_body_transforms(scene.graph, c->root);
    mark_fresh(stale_characters, id);
  }
}

void ServerCore::defer_character_transforms() {
  if (!characters) return;
  // Nothing in a body is synchronised into the physics world (its capsule is a separate node),
  // and the animation writes local transforms only.
  for (const auto& [id, c] : characters->characters()) scene.graph.defer_global_transforms_once(c.root);
}

void ServerCore::finish_character_poses() {
  if (!characters) return;
  // The animation has just posed the bones: the spines turn toward the aim and the heads look
  // where the players look. The rest of each body's transforms waits for a hit test.
  characters->turn_toward_aims(scene.graph);
  stale_characters.clear();
  for (const auto& [id, c] : characters->characters()) stale_characters.push_back(id);
  // Players and bodies are both in id order: each body is found by walking along with the players.
  auto& bodies = characters->characters_mut();
  auto body = bodies.begin();
  for (auto& [id, p] : players) {
    // A starved player recorded nothing this tick: his last sample keeps its own pose.
    if (p.pose_history.empty() || p.pose_history.back().tick != game_state.tick) continue;
    game::CapturedPose spare = std::move(p.spare_pose);
    while (body != bodies.end() && body->first < id) ++body;
    if (body == bodies.end() || body->first != id) continue;
    if (auto pose = capture_pose(scene.graph, body->second, std::move(spare))) p.pose_history.back().pose = std::move(pose);
  }
}

void ServerCore::refresh_character_transforms() {
  if (characters)
    for (const PlayerId id : stale_characters)
      if (const game::CharacterInstance* c = characters->find(id)) refresh_body_transforms(scene.graph, c->root);
  stale_characters.clear();
}

void ServerCore::refresh_character_transforms_along(std::span<const PlayerId> excluded, glm::vec3 origin,
                                                    std::span<const glm::vec3> directions) {
  if (!characters) return;
  torvu::Graph& graph = scene.graph;
  std::erase_if(stale_characters, [&](PlayerId id) {
    const game::CharacterInstance* c = characters->find(id);
    if (c == nullptr) return true;
    if (std::ranges::find(excluded, id) != excluded.end()) return false;
    // The casts' broad phase reads the root's global position; a body it rules out for every
    // direction is not read further.
    torvu::Graph::update_global_transforms_down_to(graph.pool_mut(), graph.sound_context, graph.physics,
                                                   graph.physics2d, c->root, c->root);
    const auto root = graph.try_get_node(c->root);
    if (!root) return true;
    const glm::vec3 at((**root)->base().global_transform()[3]);
    if (std::ranges::none_of(directions, [&](const glm::vec3& d) {
          return game::hitbox_cast::broad_phase_passes(origin, d, at);
        }))
      return false;
    refresh_body_transforms(graph, c->root);
    return true;
  });
}

f32 ServerCore::character_body_yaw(PlayerId id, f32 fallback) const {
  if (!characters) return fallback;
  const auto found = characters->characters().find(id);
  return found != characters->characters().end() ? found->second.body_yaw : fallback;
}

}  // namespace varlen::server
