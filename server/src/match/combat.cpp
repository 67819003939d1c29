/*
 * Applies damage to players and carries a death through to its consequences. Hits by another
 * player are first written to the assist ledger, then the game state applies them, the new health
 * is mirrored to the server-side player and PlayerDamaged goes out. If the victim died,
 * resolve_assists_on_death turns the ledger and any running flash into credits, PlayerDied is
 * broadcast and the victim's carried items are dropped. Environmental damage takes the same route
 * without a ledger entry.
 */
#include "server/match/combat.hpp"

#include <algorithm>
#include <cmath>

#include "server/match/match.hpp"

namespace varlen::server::match {

namespace proto = game::protocol;

namespace {

// Holds at 255, since a wrap would turn a full counter back to 0.
u8 combat_saturating_inc(u8 v) { return v == 255 ? v : static_cast<u8>(v + 1); }

bool combat_enemies(const game::GameState& state, PlayerId a, PlayerId b) {
  const proto::NetworkPlayer* pa = state.get_player(a);
  const proto::NetworkPlayer* pb = state.get_player(b);
  return a != b && pa != nullptr && pb != nullptr && pa->team != pb->team;
}

}  // namespace

// Health and the alive flag exist twice, and the network player is the source. Call this after
// each successful damage_player, or server code that reads the other copy would still see the old
// health.
void Combat::mirror_player_health_from_authoritative(PlayerId player) {
  const proto::NetworkPlayer* p = m_.services.game_state().get_player(player);
  ServerPlayerRef sp = m_.services.server_player(player);
  if (p == nullptr || !sp) return;
  sp.state->health = game::Hp(p->health);
  sp.state->is_alive = p->is_alive;
}

// Must run before the damage is applied, because it reads the health the victim still has. The
// amount is cut to that health: 80 damage against 30 health records 30, so overkill does not
// inflate a share. The attacker's team is stored as it was at the moment of the hit.
void Combat::record_assist_damage_event(PlayerId victim, PlayerId attacker, f32 damage) {
  if (victim == attacker) return;
  const game::GameState& gs = m_.services.game_state();
  const proto::NetworkPlayer* v = gs.get_player(victim);
  if (v == nullptr || !v->is_alive) return;
  // NaN compares false with everything, so std::min would let it through; it counts as the full
  // remaining health instead.
  f32 amount = std::isnan(damage) ? v->health : std::min(damage, v->health);
  amount = std::max(amount, 0.0f);
  if (amount <= 0.0f) return;
  const auto team = gs.get_player_team(attacker);
  assist_damage[victim].push_back({attacker, amount, team.value_or(Team::Spectator)});
}

// Shares are fractions of all recorded enemy damage, the killer's included. If A dealt 60 and B
// dealt 40 and B kills, A gets one assist and 0.6 score, while B gets 1.0 for the kill and no
// assist.
AssistResult Combat::resolve_assists_on_death(PlayerId victim, PlayerId killer) {
  game::GameState& gs = m_.services.game_state();
  AssistResult out;
  const Team victim_team = gs.get_player_team(victim).value_or(Team::Spectator);
  std::vector<DamageEvent> ledger;
  if (auto it = assist_damage.find(victim); it != assist_damage.end()) {
    // The ledger is taken out and erased, so damage from this life cannot earn credit for the next
    // one.
    ledger = std::move(it->second);
    assist_damage.erase(it);
  }
  std::map<PlayerId, f32> sums;
  f32 total = 0.0f;
  for (const DamageEvent& e : ledger) {
    // Hits from the victim's own team neither earn an assist nor dilute the shares of the enemies.
    if (e.attacker_team == victim_team) continue;
    sums[e.attacker] += e.amount;
    total += e.amount;
  }
  if (total > 0.0f) {
    for (const auto& [attacker, sum] : sums) {
      if (attacker == killer) continue;
      const f32 share = sum / total;
      out.assisters.emplace_back(attacker, share);
      if (proto::NetworkPlayer* a = gs.get_player_mut(attacker)) {
        a->assists = combat_saturating_inc(a->assists);
        a->score += share;
      }
    }
  }
  // Deaths with no other player to blame pass the victim as killer, and those give no point.
  if (victim != killer)
    if (proto::NetworkPlayer* k = gs.get_player_mut(killer)) k->score += 1.0f;
  if (auto f = flash_states.find(victim); f != flash_states.end()) {
    const FlashState& flash = f->second;
    const auto flasher_team = gs.get_player_team(flash.flasher);
    const auto killer_team = gs.get_player_team(killer);
    // The flash must still be running, have an intensity of at least 0.3 and come from someone
    // other than the killer who is on the killer's team.
    if (flash.flasher != killer && flash.remaining > 0.0f && flash.intensity >= 0.3f && flasher_team && killer_team &&
        *flasher_team == *killer_team) {
      out.flash_assister = flash.flasher;
      proto::NetworkPlayer* fp = gs.get_player_mut(flash.flasher);
      fp->flash_assists = combat_saturating_inc(fp->flash_assists);
      fp->score += 0.5f;
    }
  }
  return out;
}

// In the three damage paths this runs after PlayerDied is broadcast, so the death is sent before
// the messages about dropped items.
void Combat::death_drops(PlayerId victim) {
  m_.ordnance.drop_live_cook_grenade_if_any(victim);
  m_.bomb.drop_bomb_on_death_if_carrying(victim);
  m_.ground.drop_guns_on_death(victim);
  m_.bomb.cancel_actions_of(victim);
}

void Combat::apply_player_damage_and_check_kill(PlayerId attacker, PlayerId victim, Hitbox hitbox, KillType cause,
                                                glm::vec3 direction, f32 damage, f32 impulse, bool shot_flag) {
  ServerServices& s = m_.services;
  game::GameState& gs = s.game_state();
  if (attacker != victim) {
    const proto::NetworkPlayer* a = gs.get_player(attacker);
    // Damage between different players of one team is halved in Comp and zero in other modes: 40
    // becomes 20 or 0. Damage to oneself is not scaled.
    const proto::NetworkPlayer* v = gs.get_player(victim);
    if (a != nullptr && v != nullptr && a->team == v->team)
      damage *= m_.settings.mode == game::GameMode::Comp ? 0.5f : 0.0f;
  }
  // Written as a negated comparison so that NaN is rejected along with zero and negative damage.
  // Scaled-away team damage ends here too, before it reaches the ledger.
  if (!(damage > 0.0f)) return;
  record_assist_damage_event(victim, attacker, damage);
  // An empty result means nothing was applied, so no message or statistic may follow. Otherwise
  // the value tells whether this hit killed.
  const std::optional<bool> died = gs.damage_player(victim, attacker, damage);
  if (!died) return;
  mirror_player_health_from_authoritative(victim);
  m_.recorder.stats_maybe_open_match();
  m_.recorder.stats_note_damage(attacker, victim, cause, damage);
  if (std::holds_alternative<KillType::Weapon>(cause.value)) m_.recorder.stats_aim_on_weapon_hit(attacker, victim, hitbox);
  const proto::NetworkPlayer* v = gs.get_player(victim);
  const f32 health = v ? v->health : 0.0f;
  if (!*died) {
    if (ServerPlayerRef sp = s.server_player(victim)) *sp.hit_react_end_tick = s.current_tick() + kHitReactTicks;
    s.broadcast_reliable(proto::ServerMessage::PlayerDamaged{victim, attacker, damage, health, false, hitbox});
    return;
  }
  s.broadcast_reliable(proto::ServerMessage::PlayerDamaged{victim, attacker, damage, health, false, hitbox});
  m_.recorder.stats_note_death(victim, true, attacker, cause);
  if (std::holds_alternative<KillType::Weapon>(cause.value) && shot_flag && combat_enemies(gs, attacker, victim))
    m_.recorder.stats_aim_on_wallbang_kill(attacker);
  AssistResult assists = resolve_assists_on_death(victim, attacker);
  s.broadcast_reliable(proto::ServerMessage::PlayerDied{victim, game::Tick(s.current_tick()), attacker, cause, direction,
                                                        impulse, std::move(assists.assisters), assists.flash_assister});
  m_.economy.add_money_to_player_and_broadcast(attacker, kKillReward, proto::MoneyReason::KillReward);
  death_drops(victim);
}

// Differs from a direct hit in that damage is not scaled by team, no kill money is paid and the
// damage itself is not recorded in the statistics. The hitbox is fixed to Chest, as a collision
// strikes no particular one.
void Combat::apply_player_collision_damage_one(PlayerId victim, PlayerId attacker, glm::vec3 direction, f32 damage,
                                               f32 impulse) {
  if (!(damage > 0.0f)) return;
  ServerServices& s = m_.services;
  game::GameState& gs = s.game_state();
  record_assist_damage_event(victim, attacker, damage);
  const std::optional<bool> died = gs.damage_player(victim, attacker, damage);
  if (!died) return;
  mirror_player_health_from_authoritative(victim);
  const proto::NetworkPlayer* v = gs.get_player(victim);
  const f32 health = v ? v->health : 0.0f;
  s.broadcast_reliable(proto::ServerMessage::PlayerDamaged{victim, attacker, damage, health, true, Hitbox::Chest});
  if (!*died) return;
  const KillType cause{KillType::PlayerCollision{}};
  m_.recorder.stats_note_death(victim, true, attacker, cause);
  AssistResult assists = resolve_assists_on_death(victim, attacker);
  s.broadcast_reliable(proto::ServerMessage::PlayerDied{victim, game::Tick(s.current_tick()), attacker, cause, direction,
                                                        impulse, std::move(assists.assisters), assists.flash_assister});
  death_drops(victim);
}

void Combat::apply_environmental_damage_and_check_death(PlayerId player, KillType cause, f32 damage) {
  ServerServices& s = m_.services;
  game::GameState& gs = s.game_state();
  // The player is passed as their own attacker and no ledger entry is made. Enemies who hurt them
  // earlier still share the whole credit: if one enemy had dealt 30 before a fatal fall, the share
  // is 30 / 30 = 1.0.
  const std::optional<bool> died = gs.damage_player(player, player, damage);
  if (!died) return;
  mirror_player_health_from_authoritative(player);
  const proto::NetworkPlayer* p = gs.get_player(player);
  const f32 health = p ? p->health : 0.0f;
  s.broadcast_reliable(proto::ServerMessage::PlayerDamaged{player, player, damage, health, false, Hitbox::Chest});
  if (!*died) return;
  m_.recorder.stats_note_death(player, false, player, cause);
  AssistResult assists = resolve_assists_on_death(player, player);
  s.broadcast_reliable(proto::ServerMessage::PlayerDied{player, game::Tick(s.current_tick()), std::nullopt, cause,
                                                        glm::vec3(0.0f), 0.0f, std::move(assists.assisters),
                                                        assists.flash_assister});
  death_drops(player);
}

// Has to run while the player's server state is still attached.
void Combat::apply_disconnect_kill_and_drop_carried(PlayerId player) {
  // An observer has no body and carries nothing: there is nothing to kill or drop.
  if (!m_.services.server_player(player)) return;
  const RoundState phase = m_.record().phase;
  const proto::NetworkPlayer* p = m_.services.game_state().get_player(player);
  // A living player who leaves in these two phases dies in full, with statistics, assists and
  // broadcasts. In other phases, or when already dead, they just drop what they carry.
  if ((phase == RoundState::BuyPhase || phase == RoundState::Playing) && p != nullptr && p->is_alive) {
    apply_environmental_damage_and_check_death(player, KillType{KillType::Disconnect{}}, 9999.0f);
    return;
  }
  death_drops(player);
}

// Removes the player's hits on others, which raises the remaining shares: with 60 from the purged
// player and 40 from another, the other's share grows from 0.4 to 1.0. Ledgers left empty are
// erased.
void Combat::purge_attacker_from_ledgers(PlayerId player) {
  for (auto it = assist_damage.begin(); it != assist_damage.end();) {
    std::erase_if(it->second, [&](const DamageEvent& e) { return e.attacker == player; });
    it = it->second.empty() ? assist_damage.erase(it) : std::next(it);
  }
}

// Clears what was done to this player, not the hits they dealt to others. A reload in progress is
// ended as well, in both the network and the server copy.
void Combat::clear_assist_state_for(PlayerId player) {
  assist_damage.erase(player);
  flash_states.erase(player);
  if (proto::NetworkPlayer* p = m_.services.game_state().get_player_mut(player)) {
    p->flash_peak = 0.0f;
    p->flash_duration_remaining = 0.0f;
    p->tinnitus_level = 0.0f;
    p->reload_end_tick = game::Tick(0);
  }
  if (ServerPlayerRef sp = m_.services.server_player(player)) {
    *sp.reload_end_tick = 0;
    *sp.reload_weapon = 0;
  }
}

void Combat::clear_all_assist_state() {
  assist_damage.clear();
  flash_states.clear();
  // Ids are collected first so that the loop over players is finished before players are modified.
  std::vector<PlayerId> ids;
  for (const auto& [id, p] : m_.services.game_state().players) ids.push_back(id);
  for (PlayerId id : ids) clear_assist_state_for(id);
}

// Expired flashes are removed here, so a long-past flash earns no assist.
void Combat::tick_flash_states() {
  for (auto it = flash_states.begin(); it != flash_states.end();) {
    it->second.remaining -= game::kTickSeconds;
    it = it->second.remaining > 0.0f ? std::next(it) : flash_states.erase(it);
  }
}

}  // namespace varlen::server::match
