// The server's player pass: every living player consumes its queued frames through the shared
// movement step; weapons, deaths by the world, the replicated record and the pose history follow.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "game/input_checks.hpp"
#include "game/log.hpp"
#include "game/scene_util.hpp"
#include "game/simulate.hpp"
#include "game/weapon/defs.hpp"
#include "server_core.hpp"

namespace varlen::server {

using game::WeaponSlot;
using game::WeaponType;

namespace physics_detail {

void physics_select_weapon(game::WeaponInventory& inv, u8 index) {
  const auto type = game::weapon_type_from_index(index);
  if (!type) return;
  switch (*type) {
    case WeaponType::Knife:
      inv.switch_to_slot(WeaponSlot::Knife);
      return;
    case WeaponType::Pistol:
    case WeaponType::BigPistol:
      if (inv.pistol && inv.pistol->type() == *type) inv.switch_to_slot(WeaponSlot::Pistol);
      return;
    case WeaponType::SMG:
    case WeaponType::Shotgun:
    case WeaponType::Rifle:
    case WeaponType::Sniper:
      if (inv.primary && inv.primary->type() == *type) inv.switch_to_slot(WeaponSlot::Primary);
      return;
    default: {
      const WeaponSlot slot = *type == WeaponType::Flashbang ? WeaponSlot::Flashbang
                              : *type == WeaponType::Smoke   ? WeaponSlot::Smoke
                              : *type == WeaponType::Molotov ? WeaponSlot::Molotov
                              : *type == WeaponType::HE      ? WeaponSlot::HE
                                                             : WeaponSlot::Bomb;
      if (inv.count_of_type(*type) > 0) inv.switch_to_slot(slot);
    }
  }
}

void physics_cool_down(game::Weapon& w) {
  w.fire_cooldown = std::max(0.0f, w.fire_cooldown - game::kTickSeconds);
  w.switch_cooldown = std::max(0.0f, w.switch_cooldown - game::kTickSeconds);
}

}  // namespace physics_detail

using namespace physics_detail;

void ServerCore::execute_physics_simulation_for_all_players() {
  // Kept from tick to tick for their capacity.
  thread_local std::vector<QueuedShot> shots;
  thread_local std::vector<PlayerId> ids;
  shots.clear();
  ids.clear();
  for (const auto& [id, p] : players) ids.push_back(id);
  for (const PlayerId id : ids) {
    auto it = players.find(id);
    if (it == players.end()) continue;
    simulate_player(id, it->second, shots);
  }
  remove_dead_characters();
  resolve_shots(shots);
}

void ServerCore::simulate_player(PlayerId id, ServerPlayer& p, std::vector<QueuedShot>& shots) {
  if (!p.state.is_alive) return;
  p.ticks_observed = p.ticks_observed == ~u32(0) ? p.ticks_observed : p.ticks_observed + 1;
  p.queue_max = std::max(p.queue_max, static_cast<u32>(p.pending_inputs.size()));
  if (p.pending_inputs.empty()) {
    if (p.starved_ticks != ~u32(0)) ++p.starved_ticks;
    return;
  }
  if (p.pending_inputs.size() > kMaxFramesPerTick)
    p.pending_inputs.erase(p.pending_inputs.begin(),
                           p.pending_inputs.end() - static_cast<std::ptrdiff_t>(kMaxFramesPerTick));
  // The queue takes the last batch's list back, emptied, for its capacity.
  thread_local std::vector<proto::InputFrame> frames;
  frames.clear();
  frames.swap(p.pending_inputs);
  p.frames_consumed = static_cast<u32>(std::min<u64>(u64(p.frames_consumed) + frames.size(), ~u32(0)));
  const bool can_move = match_record().phase != RoundState::BuyPhase && match_record().phase != RoundState::MatchEnd;
  const f32 weight = p.inventory.weight_speed_multiplier();
  f32 fall_damage = 0.0f;
  f32 wall_damage = 0.0f;
  game::i8 intent_x = 0, intent_z = 0;
  // The movement sees the other players' bodies, never the player's own.
  std::optional<game::NodeHandle> own_collider;
  if (characters)
    if (const game::CharacterInstance* c = characters->find(id)) own_collider = c->collider;
  // Checked after every frame, as the client does on every tick: a batch of late frames can carry a
  // fast fall through the zone's reach, which a check of the last position alone misses.
  const auto reached_kill_zone = [&] {
    const glm::vec3 from = p.state.position.vec() + glm::vec3(0.0f, 1.9f, 0.0f);
    for (const game::NodeHandle kill : map_handles.kill_zone_colliders)
      if (game::raycast_scene_hits_collider(scene.graph, from, {0.0f, -1.0f, 0.0f}, kill, 2.1f)) return true;
    const glm::vec3 v = p.state.velocity.vec();
    return std::max({std::abs(v.x), std::abs(v.y), std::abs(v.z)}) >= 319.5f;
  };
  bool zone_death = false;
  for (proto::InputFrame& f : frames) {
    // The frames after a death in the zone are a dead player's.
    if (zone_death) break;
    physics_select_weapon(p.inventory, f.current_weapon);
    p.inventory.offhand_held = f.offhand_held && p.inventory.offhand.has_value();
    physics_cool_down(p.inventory.current_weapon_mut());
    if (p.inventory.offhand) physics_cool_down(*p.inventory.offhand);
    game::PlayerInput in = game::player_input_from_frame(f);
    if (!can_move) in.forward = in.backward = in.left = in.right = in.jump = in.walk = in.fire = false;
    if (match) match->recorder.stats_aim_on_input(id, in.left, in.right, in.jump, f.yaw, p.state.is_grounded);
    intent_x = static_cast<game::i8>(int(in.right) - int(in.left));
    intent_z = static_cast<game::i8>(int(in.forward) - int(in.backward));
    p.state.yaw = f.yaw;
    p.state.pitch = f.pitch;
    const glm::vec3 before = p.state.velocity.vec();
    fall_damage += game::execute_player_simulation_tick(p.state, in, scene.graph, false, own_collider, 0.002f, weight);
    // The client predicts the same wall damage from the same step.
    wall_damage += game::calculate_wall_impact_damage(
        game::horizontal_impact_speed(before, p.state.velocity.vec()),
        game::weight_impact_damage_scale(p.inventory.carried_weight_kg()));
    p.acked_client_tick = f.client_tick.value;
    zone_death = reached_kill_zone();
    if (!can_move) continue;
    // A shot counts only when the server's own copy of the weapon can fire it now: right type,
    // in hand, not reloading, cooled down and loaded. Firing spends the round here, frame by
    // frame, so cooldowns follow the client's ticks.
    for (const bool offhand : {true, false}) {
      const auto& claimed = offhand ? f.offhand_shot : f.shot;
      if (!claimed) continue;
      const proto::ShotRequest& s = *claimed;
      const f32 len = std::sqrt(s.direction.x * s.direction.x + s.direction.y * s.direction.y +
                                s.direction.z * s.direction.z);
      if (!(std::abs(len - 1.0f) < 1e-3f)) {
        VLOG_WARN_ABOUT(player_lines, id.value, clock(), "server::physics",
                        "Player {} sent a shot with a direction of length {}; dropping", id.value, len);
        continue;
      }
      if (s.hand > 1) {
        VLOG_WARN_ABOUT(player_lines, id.value, clock(), "server::physics",
                        "Player {} sent shot with unknown hand {}; dropping", id.value, s.hand);
        continue;
      }
      if (s.hand == 1 && !(p.inventory.offhand && p.inventory.offhand_held)) {
        VLOG_WARN_ABOUT(player_lines, id.value, clock(), "server::physics",
                        "Player {} sent an offhand shot while not dual-wielding; dropping", id.value);
        continue;
      }
      game::Weapon& w = p.inventory.hand_weapon_mut(s.hand == 1);
      if (game::weapon_index(w.type()) != s.weapon_id) {
        VLOG_WARN_ABOUT(player_lines, id.value, clock(), "server::physics",
                        "Player {} shot weapon {} but server holds {}; dropping", id.value, s.weapon_id,
                        game::weapon_index(w.type()));
        continue;
      }
      const bool reloading = s.hand == 0 && p.reload_end_tick != 0 && p.reload_weapon == s.weapon_id;
      if (reloading || !w.fire()) continue;
      shots.push_back({s, id, f.yaw, f.pitch, shooter_at_shot(p)});
    }
  }
  if (fall_damage > 0.0f) apply_player_damage(id, id, proto::Hitbox::Chest, proto::KillType{proto::KillType::FallDamage{}},
                                               glm::vec3(0.0f, -1.0f, 0.0f), fall_damage, 0.0f);
  if (wall_damage > 0.0f && p.state.is_alive)
    apply_player_damage(id, id, proto::Hitbox::Chest, proto::KillType{proto::KillType::WallCollision{}},
                        glm::vec3(0.0f, 0.0f, 0.0f), std::min(wall_damage, 100.0f), 0.0f);
  if (p.state.is_alive && zone_death) kill_player(id, std::nullopt, proto::KillType{proto::KillType::KillZone{}});
  // Reload and action timers.
  const u64 now = game_state.tick;
  if (p.reload_end_tick != 0) {
    game::Weapon& w = p.inventory.current_weapon_mut();
    if (!p.state.is_alive || game::weapon_index(w.type()) != p.reload_weapon) {
      p.reload_end_tick = 0;
      p.reload_weapon = 0;
    } else if (now >= p.reload_end_tick) {
      w.complete_reload_cycle();
      if (w.is_reloading) {
        p.reload_end_tick = now + static_cast<u64>(std::ceil(w.reload_timer * static_cast<f32>(TICK_RATE)));
        w.reload_timer = 0.0f;
        w.is_reloading = false;
      } else {
        p.reload_end_tick = 0;
        p.reload_weapon = 0;
      }
    }
  }
  for (u64* end : {&p.throw_end_tick, &p.knife_attack_end_tick, &p.hit_react_end_tick})
    if (!p.state.is_alive || (*end != 0 && now >= *end)) *end = 0;
  write_replicated_record(id, p, intent_x, intent_z);
  update_character(id, p);
  // A living body's pose is taken once the tick has animated, twisted and turned it
  // (`finish_character_poses`); the body of one who died here goes before that. The pose of the
  // sample a full history drops is kept for that capture to write into.
  if (p.pose_history.size() >= kPoseHistoryLength) p.spare_pose = std::move(p.pose_history.front().pose);
  push_pose_sample(p.pose_history, {now, p.state.position.vec(), character_body_yaw(id, p.state.yaw), p.state.pitch,
                                    p.state.crouch_progress,
                                    p.state.is_alive ? game::CapturedPose{} : capture_character_pose(id, std::move(p.spare_pose))});
}

void ServerCore::write_replicated_record(PlayerId id, const ServerPlayer& p, game::i8 intent_x, game::i8 intent_z) {
  auto* np = game_state.get_player_mut(id);
  if (np == nullptr) return;
  const game::Weapon& w = p.inventory.current_weapon();
  np->position = p.state.position.vec();
  np->rotation = proto::view_rotation(p.state.yaw, p.state.pitch);
  np->velocity = p.state.velocity.vec();
  np->intent_x = intent_x;
  np->intent_z = intent_z;
  np->health = p.state.health.get();
  np->is_alive = p.state.is_alive;
  np->is_crouching = p.state.is_crouching;
  np->is_grounded = p.state.is_grounded;
  np->current_weapon = game::weapon_index(w.type());
  np->ammo = static_cast<game::u16>(w.ammo);
  np->reserve = static_cast<game::u16>(w.reserve);
  if (p.inventory.offhand) {
    np->offhand_weapon = game::weapon_index(p.inventory.offhand->type());
    np->offhand_drawn = p.inventory.offhand_held;
    np->offhand_ammo = static_cast<game::u16>(p.inventory.offhand->ammo);
    np->offhand_reserve = static_cast<game::u16>(p.inventory.offhand->reserve);
  } else {
    np->offhand_weapon = proto::kNoOffhandWeapon;
    np->offhand_drawn = false;
    np->offhand_ammo = np->offhand_reserve = 0;
  }
  np->acked_client_tick = game::Tick(p.acked_client_tick);
  np->reload_end_tick = game::Tick(p.reload_end_tick);
  np->throw_end_tick = game::Tick(p.throw_end_tick);
  np->knife_attack_end_tick = game::Tick(p.knife_attack_end_tick);
  np->hit_react_end_tick = game::Tick(p.hit_react_end_tick);
  // The flash the player suffers, as the clients draw it and their bots feel it.
  np->flash_peak = np->flash_duration_remaining = 0.0f;
  if (match)
    if (const auto flash = match->combat.flash_states.find(id); flash != match->combat.flash_states.end()) {
      np->flash_peak = flash->second.intensity;
      np->flash_duration_remaining = flash->second.remaining;
    }
  np->tinnitus_level = std::max(0.0f, np->tinnitus_level - 0.0009375f);
}

void ServerCore::kill_player(PlayerId victim, std::optional<PlayerId> killer, proto::KillType kind) {
  auto* np = game_state.get_player_mut(victim);
  if (np == nullptr || !np->is_alive) return;
  if (match) {
    // The match logic settles the death: messages, statistics and what the player drops.
    if (std::holds_alternative<proto::KillType::Disconnect>(kind.value))
      match->combat.apply_disconnect_kill_and_drop_carried(victim);
    else
      match->combat.apply_environmental_damage_and_check_death(victim, kind, 10000.0f);
    if (auto sp = players.find(victim); sp != players.end() && !sp->second.state.is_alive)
      sp->second.pending_inputs.clear();
    return;
  }
  (void)game_state.damage_player(victim, killer.value_or(victim), 10000.0f);
  np->health = 0.0f;
  np->is_alive = false;
  if (auto sp = players.find(victim); sp != players.end()) {
    sp->second.state.health = game::Hp(0.0f);
    sp->second.state.is_alive = false;
    sp->second.pending_inputs.clear();
  }
  proto::ServerMessage::PlayerDied died;
  died.victim_id = victim;
  died.tick = game::Tick(game_state.tick);
  died.killer_id = killer;
  died.kill_type = kind;
  broadcast_message_with_reliability(std::move(died));
}

}  // namespace varlen::server
