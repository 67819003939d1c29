/*
 * Keeps one character for each player id and drives it from per-player updates. The first update
 * for an id spawns the character; later ones move it, turn its body, derive its movement inputs
 * and react to changes of state. After posing, turn_toward_aims refreshes the transforms it needs,
 * twists the spines and then bends the upper bodies toward the aim. The ray queries go through the
 * same map and share one scratch buffer.
 */
#include "game/character/character_manager.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "game/character/aim_twist.hpp"
#include "game/character/look_at.hpp"
#include "torvu-core/log.hpp"
#include "torvu-impl/physics/collider/collider.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/scene.hpp"

namespace varlen::game {

namespace character_manager_detail {

bool finite_vector(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Only the top of the capsule moves; its base stays at the body's origin, so crouching does not
// lift the character. A handle that is not a live collider is ignored.
void set_capsule_height(torvu::Graph& graph, NodeHandle collider, bool crouching) {
  auto* shape = graph.try_get_as_mut<torvu::Collider>(collider);
  if (!shape) return;
  const f32 h = crouching ? kCrouchingCapsuleHeight : kStandingCapsuleHeight;
  shape->set_shape(torvu::ColliderShape::capsule(glm::vec3(0.0f), glm::vec3(0.0f, h, 0.0f), kCapsuleRadius));
}

// Spine, neck and head bent toward the aim; each bone turns under its parent's new rotation, so
// the shares add up down the chain.
void look_at_body(torvu::Graph& graph, const CharacterInstance& c, look_at::Angles angles) {
  // Dereferenced without a check: callers must make sure that the chain is there.
  const LookAtChain& chain = *c.look_at_chain;
  const glm::vec3 axis = look_at::pitch_axis(c.body_yaw);
  // The spine reads its parent from the graph, while neck and head receive the rotation just
  // computed above them, as the graph's global transforms do not show it yet. If a bone is gone,
  // the next one falls back to the graph.
  const auto spine = look_at::apply_one(graph, chain.spine_002, axis, look_at::kSpineWeight, angles, std::nullopt);
  const auto neck = look_at::apply_one(graph, chain.neck, axis, look_at::kNeckWeight, angles, spine);
  look_at::apply_one(graph, chain.head, axis, look_at::kHeadWeight, angles, neck);
}

}  // namespace character_manager_detail

using namespace character_manager_detail;

f32 wrap_character_angle(f32 a) { return aim_twist::wrap_angle(a); }

// Turns the body toward the aim the short way, faster the further off it is. The rate is 8 +
// 12|d|, capped at 16 from a difference of 2/3 on, and a step counts for at most 1/60. With d =
// 0.5 and dt = 1/60 the rate is 14 and the body turns by about 0.233; with d = 0.1 the step of
// 0.153 exceeds the gap, so it lands on the aim.
f32 turn_body_yaw(f32 body_yaw, f32 aim_yaw, f32 dt) {
  const f32 d = wrap_character_angle(aim_yaw - body_yaw);
  const f32 step = std::fmin(dt, 1.0f / 60.0f) * std::fmin(8.0f + 12.0f * std::fabs(d), 16.0f);
  return wrap_character_angle(body_yaw + std::clamp(d, -step, step));
}

std::expected<CharacterManager, std::string> CharacterManager::new_headless(torvu::ResourceManager& resources,
                                                                            std::string_view model_path) {
  auto assets = CharacterAssets::load(resources, model_path);
  if (!assets) return std::unexpected(std::move(assets.error()));
  CharacterManager manager;
  manager.assets_ = std::move(*assets);
  return manager;
}

// Builds on the headless manager and adds what is only seen. cosmetics_ is switched on after the
// weapon models have loaded, because update_player reads weapons_ whenever it is set.
std::expected<CharacterManager, std::string> CharacterManager::new_with_cosmetics(torvu::ResourceManager& resources) {
  auto manager = new_headless(resources);
  if (!manager) return manager;
  auto weapons = CharacterWeaponModels::load(resources);
  if (!weapons) return std::unexpected(std::move(weapons.error()));
  manager->weapons_ = std::move(*weapons);
  manager->cosmetics_ = true;
  manager->assets_.load_far_body(resources);
  return manager;
}

// The pointer leads into characters_ and must not be kept past that player's removal. An unknown
// id gives null.
CharacterInstance* CharacterManager::find(PlayerId id) {
  const auto found = characters_.find(id);
  return found != characters_.end() ? &found->second : nullptr;
}

const CharacterInstance* CharacterManager::find(PlayerId id) const {
  const auto found = characters_.find(id);
  return found != characters_.end() ? &found->second : nullptr;
}

void CharacterManager::update_player(torvu::Scene& scene, const CharacterUpdate& u) {
  torvu::Graph& graph = scene.graph;
  // Refused before anything is touched: one NaN would otherwise reach the transforms and stay in
  // the stored yaw, which each later turn starts from.
  if (!finite_vector(u.position) || !finite_vector(u.velocity) || !std::isfinite(u.yaw) || !std::isfinite(u.pitch) ||
      !std::isfinite(u.dt)) {
    torvu::Log::warn(fmt::format("character update for player {} refused: non-finite position, angle, velocity "
                                 "or step",
                                 u.player_id.value));
    return;
  }
  // The bomb shows on the back only while it is carried and not in hand.
  const bool back_bomb_wanted = u.carries_bomb && u.weapon != static_cast<torvu::u8>(WeaponType::Bomb);
  const auto found = characters_.find(u.player_id);
  if (found == characters_.end()) {
    // On failure nothing enters the map, so the next update for this player tries again.
    auto spawned = CharacterInstance::spawn(scene, assets_, u.position, u.is_red_team);
    if (!spawned) {
      torvu::Log::err(fmt::format("character for player {} not spawned: {}", u.player_id.value, spawned.error()));
      return;
    }
    CharacterInstance& c = *spawned;
    // The body starts out facing the aim, so a new character does not swing round from zero.
    c.aim_yaw = c.body_yaw = u.yaw;
    c.update_transform(graph, u.position, u.yaw);
    if (cosmetics_) {
      c.update_weapon(scene, u.weapon, weapons_);
      c.update_offhand_weapon(scene, u.offhand_weapon, weapons_);
      c.update_back_bomb(graph, back_bomb_wanted);
    }
    c.aim_pitch = u.pitch;
    // spawn builds a standing capsule, so a character that arrives crouching needs it shortened.
    if (u.is_crouching != c.is_crouching) {
      c.is_crouching = u.is_crouching;
      set_capsule_height(graph, c.collider, c.is_crouching);
    }
    // Recorded without starting a reaction, so a flag that is already set at spawn is not taken
    // for a new hit on the next update.
    c.hit_react_active = u.hit_react;
    // The tint is only seen: a headless server has no use for its ceiling ray and recolouring.
    if (cosmetics_) c.update_team_tint(graph, u.position, u.tint_saturation, u.tint_brightness, &assets_.far_materials);
    // The character is moved into the map as the last step; `c` must not be used after this.
    characters_.emplace(u.player_id, std::move(c));
    torvu::Log::info(fmt::format("Spawned character for player {}", u.player_id.value));
    // The animation state is not read on this path: the machine stays on the Idle that spawn
    // applied, and a later update takes up any difference.
    return;
  }

  CharacterInstance& c = found->second;
  c.aim_yaw = u.yaw;
  // Runs before the placement and the movement inputs below, which both use the new body yaw.
  c.body_yaw = turn_body_yaw(c.body_yaw, c.aim_yaw, u.dt);
  // The collision body follows the player either way; without place_root the model root keeps its
  // old position and rotation.
  if (u.place_root)
    c.update_transform(graph, u.position, c.body_yaw);
  else
    c.update_collider(graph, u.position);
  c.aim_pitch = u.pitch;
  if (u.is_crouching != c.is_crouching) {
    c.is_crouching = u.is_crouching;
    set_capsule_height(graph, c.collider, c.is_crouching);
  }
  // Turns world velocity into the body's frame, where forward is (sin, cos) in x and z. The scale
  // makes 6 standing or 1.85 crouching a full input of 1. At yaw 0 and standing, a velocity of z =
  // 3 gives move_y 0.5 and x = 3 gives move_x -0.5; faster movement is clamped.
  const f32 s = std::sin(c.body_yaw), co = std::cos(c.body_yaw);
  const f32 k = c.is_crouching ? 1.0f / 1.85f : 1.0f / 6.0f;
  c.move_x_local = std::clamp((u.velocity.z * s - u.velocity.x * co) * k, -1.0f, 1.0f);
  c.move_y_local = std::clamp((u.velocity.z * co + u.velocity.x * s) * k, -1.0f, 1.0f);
  // Horizontal only, and neither scaled nor clamped, unlike the two inputs above.
  c.world_horizontal_speed = std::sqrt(u.velocity.x * u.velocity.x + u.velocity.z * u.velocity.z);

  // Fires only when the flag goes from off to on, so a flag held over several updates starts one
  // reaction.
  if (u.hit_react && !c.hit_react_active) {
    const f32 sy = std::sin(u.yaw), cy = std::cos(u.yaw);
    const f32 n = std::sqrt(sy * sy + cy * cy);
    // Points horizontally opposite to the aim: at yaw 0 it is (0, 0, -1).
    if (n > 1e-5f) c.hit_react_state.world_dir = glm::vec3(-sy / n, 0.0f, -cy / n);
    // Any progress from 0 to 1 ends up at 1, so a hit during a running reaction starts it over in
    // full.
    c.hit_react_state.progress = std::clamp(c.hit_react_state.progress + 1.0f, 0.0f, 1.0f);
    CharacterInstance::rewind_clip(graph, c.animation_player, c.hit_chest_clip);
  }
  c.hit_react_active = u.hit_react;

  if (u.animation_state != c.target_animation) {
    // True only when exactly one of the old and new states is Dead. Dying disables the collider
    // and coming back enables it; changes between living states leave it alone.
    if ((u.animation_state == AnimationState::Dead) != (c.target_animation == AnimationState::Dead))
      if (auto node = graph.try_get_node_mut(c.collider))
        (**node)->base_mut().set_enabled(u.animation_state != AnimationState::Dead);
    // Remembered so that the state is applied once for each change, not on every update.
    c.target_animation = u.animation_state;
    c.apply_state_to_absm(graph, u.animation_state);
  }
  if (cosmetics_) {
    c.update_weapon(scene, u.weapon, weapons_);
    c.update_offhand_weapon(scene, u.offhand_weapon, weapons_);
    c.update_back_bomb(graph, back_bomb_wanted);
    // A far body takes its colour (a ray to the ceiling and a walk of its meshes) on the frames
    // it is posed on.
    if (!c.posed_as_far() || c.far_posed)
      c.update_team_tint(graph, u.position, u.tint_saturation, u.tint_brightness, &assets_.far_materials);
  }
}

void CharacterManager::remove_stale_players(torvu::Graph& graph, std::span<const PlayerId> present) {
  // A crowd's list comes in id order: searched, not walked, for each character.
  const bool ordered = std::ranges::is_sorted(present);
  const auto listed = [&](PlayerId id) {
    return ordered ? std::ranges::binary_search(present, id)
                   : std::ranges::find(present, id) != present.end();
  };
  // Ids are collected first, since remove_player takes entries out of the map this loop walks.
  std::vector<PlayerId> stale;
  for (const auto& [id, character] : characters_)
    if (!listed(id)) stale.push_back(id);
  for (const PlayerId id : stale) remove_player(graph, id);
}

void CharacterManager::remove_player(torvu::Graph& graph, PlayerId id) {
  // Extracting hands over ownership, which despawn needs as it consumes the character. The id is
  // free again from here on, and an unknown id does nothing.
  auto node = characters_.extract(id);
  if (node.empty()) return;
  std::move(node.mapped()).despawn(graph);
  torvu::Log::info(fmt::format("Despawned character for player {}", id.value));
}

void CharacterManager::apply_aim_twist_all(torvu::Graph& graph) {
  for (auto& [id, c] : characters_) {
    if (!c.aim_twist_chain || c.current_animation == AnimationState::Dead || c.posed_as_far() ||
        !c.far_posed)
      continue;
    const AimTwistChain& chain = *c.aim_twist_chain;
    const auto lower = graph.try_get_node_mut(chain.spine_001);
    // Without the lower spine there is no heading to measure the twist from, so the upper spine is
    // left alone too.
    if (!lower) continue;
    const glm::quat spine = world_rotation(**lower);
    // The twist is measured on the pose before either spine bone is turned, then split between the
    // two by their shares.
    const f32 twist = aim_twist::twist_angle(c.aim_yaw, chain.aim_base_heading, aim_twist::heading(spine));
    // The lower spine's world rotation is read once, for its heading and for its turn (the
    // extraction from the matrix is the costly part of the pass).
    const f32 share = aim_twist::kLowerSpineShare * twist;
    // A zero share writes nothing. Otherwise the parent's world rotation is needed to express the
    // twisted spine as a local rotation.
    if (share != 0.0f)
      if (const auto parent = graph.try_get_node((**lower)->base().parent()))
        write_local_rotation(**lower,
                             aim_twist::twisted_local(world_rotation(**parent), spine, chain.spine_001_axis, share));
    aim_twist::apply_twist_to_bone(graph, chain.spine_003, chain.spine_003_axis, aim_twist::kUpperSpineShare * twist);
  }
}

// Expects the spine's global transforms to be current, as only the first bone of each chain reads
// its parent from the graph. A body that already faces its aim gets no angles and keeps its pose.
void CharacterManager::apply_look_at_all(torvu::Graph& graph) {
  for (auto& [id, c] : characters_) {
    if (!c.look_at_chain || c.current_animation == AnimationState::Dead || c.posed_as_far() ||
        !c.far_posed)
      continue;
    if (const auto angles = look_at::look_angles(c.aim_yaw, c.body_yaw, c.aim_pitch))
      look_at_body(graph, c, *angles);
  }
}

// Recomputes global transforms only along the paths the two passes read, not for whole bodies. The
// order matters: paths to the spine bones, the twist for all characters, then for each one the
// path to the look-at's first parent and the look-at itself.
void CharacterManager::turn_toward_aims(torvu::Graph& graph) {
  const auto down_to = [&](NodeHandle root, NodeHandle bone) {
    torvu::Graph::update_global_transforms_down_to(graph.pool_mut(), graph.sound_context, graph.physics,
                                                  graph.physics2d, root, bone);
  };
  // Whether `a` is `b` or one of its live ancestors, up a chain of live parents; each node on the
  // way is looked up once.
  const auto above = [&](NodeHandle a, NodeHandle b) {
    // A node counts as above itself, so equal handles need no separate case below.
    if (b == a) return true;
    auto at = graph.try_get_node(b);
    while (at) {
      const NodeHandle parent = (**at)->base().parent();
      at = graph.try_get_node(parent);
      if (at && parent == a) return true;
    }
    return false;
  };
  // The bodies the twist and the look-at skip (dead, or without their chains) need nothing.
  for (auto& [id, c] : characters_) {
    if (!c.aim_twist_chain || c.current_animation == AnimationState::Dead) continue;
    const AimTwistChain& chain = *c.aim_twist_chain;
    down_to(c.root, chain.spine_003);
    // The path to the upper spine normally passes through the lower one, which is then already
    // current; only a rig where it does not needs a second pass.
    if (!above(chain.spine_001, chain.spine_003)) down_to(c.root, chain.spine_001);
  }
  apply_aim_twist_all(graph);
  // Each body's look-at reads and writes its own bones only, so it follows its own recomputation
  // right away, with the angles found once.
  for (auto& [id, c] : characters_) {
    if (!c.look_at_chain || c.current_animation == AnimationState::Dead) continue;
    // A body looking straight ahead is left as it is by the look-at, which then reads none of its
    // global transforms; the rest of the body waits for a hit test's recomputation anyway.
    const auto angles = look_at::look_angles(c.aim_yaw, c.body_yaw, c.aim_pitch);
    if (!angles) continue;
    // The look-at reads the world rotation of this parent, which the twist may have just changed,
    // so the path down to it is refreshed before the bones are turned.
    if (const auto parent = live_parent(graph, c.look_at_chain->spine_002)) {
      // Below the twisted lower spine, whose parent the twist left as it was, only the way down
      // from it changed.
      const bool twisted = c.aim_twist_chain && above(c.aim_twist_chain->spine_001, *parent) &&
                           above(c.root, c.aim_twist_chain->spine_001);
      down_to(twisted ? c.aim_twist_chain->spine_001 : c.root, *parent);
    }
    look_at_body(graph, c, *angles);
  }
}

std::vector<CharacterHit> CharacterManager::raycast_all_sorted(const torvu::Graph& graph, PlayerId excluded_player,
                                                               glm::vec3 origin, glm::vec3 direction,
                                                               f32 max_distance) {
  // The span points at this function's own parameter, which lives until the call returns.
  return raycast_all_sorted(graph, std::span(&excluded_player, 1), origin, direction, max_distance);
}

std::vector<CharacterHit> CharacterManager::raycast_all_sorted(const torvu::Graph& graph,
                                                               std::span<const PlayerId> excluded, glm::vec3 origin,
                                                               glm::vec3 direction, f32 max_distance) {
  std::vector<CharacterHit> hits;
  for (const auto& [id, character] : characters_) {
    if (std::ranges::find(excluded, id) != excluded.end()) continue;
    // Each character adds at most one hit. scratch_ is overwritten for every character, so two
    // queries on one manager must not overlap.
    if (auto hit = character.raycast_hitboxes(graph, origin, direction, max_distance, scratch_))
      hits.push_back(CharacterHit{id, hit->first, hit->second});
  }
  // Nearest first: distances 4.0 and 2.5 come out as 2.5, 4.0. The stable sort leaves equal
  // distances in the map's order.
  std::stable_sort(hits.begin(), hits.end(),
                   [](const CharacterHit& a, const CharacterHit& b) { return a.distance < b.distance; });
  return hits;
}

std::optional<CharacterHit> CharacterManager::raycast_hitboxes_excluding(const torvu::Graph& graph,
                                                                         const std::set<PlayerId>& excluded,
                                                                         glm::vec3 origin, glm::vec3 direction,
                                                                         f32 max_distance) {
  std::optional<CharacterHit> best;
  for (const auto& [id, character] : characters_) {
    if (!excluded.empty() && excluded.contains(id)) continue;
    auto hit = character.raycast_hitboxes(graph, origin, direction, max_distance, scratch_);
    // Keeps just the nearest hit, with no list or sort. The strict comparison lets the first
    // character found win a tie, as in the sorted query.
    if (hit && (!best || hit->second < best->distance)) best = CharacterHit{id, hit->first, hit->second};
  }
  return best;
}

}  // namespace varlen::game
