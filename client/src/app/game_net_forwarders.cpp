// `Game`'s handlers of the server's messages whose rules live in net/game and take the records
// they write.
#include "client/app/game_join.hpp"
#include "client/app/game_struct.hpp"
#include "client/net/game/bomb_messages.hpp"
#include "client/net/game/grenade_messages.hpp"
#include "client/net/game/match_messages.hpp"
#include "client/net/game/player_lookup.hpp"
#include "client/net/game/player_messages.hpp"
#include "client/net/game/round_messages.hpp"
#include "client/net/game/snapshot_messages.hpp"

namespace varlen::client {

namespace {

// The records that say who a player is, as `Game` holds them.
match_events::PlayerLookup players_of(const Game& game) {
  return match_events::PlayerLookup{.connection = game.connection,
                                    .remote = game.remote,
                                    .roster = game.roster,
                                    .local_name = game.config.player_name,
                                    .local_state = game.player.state};
}

}  // namespace

void Game::handle_game_state(std::vector<proto::NetworkPlayer> players, game::Tick tick,
                             std::vector<proto::PosFrame> pos_frames, std::vector<proto::NetworkGrenade> grenades,
                             std::vector<proto::GlassPaneBaseline> glass_panes,
                             std::vector<proto::NetworkDroppedWeapon> dropped_weapons,
                             std::span<const PlayerId> held_players) {
  snapshot_messages::handle_game_state(
      interp, remote, ground, grenade, bomb, map_scene, connection, roster, tallies, player, arms, local_view,
      prediction, spectating, effects, sound_cues, audio, harness, config.player_name,
      join::warning_gate(*this),
      snapshot_messages::Snapshot{.players = std::move(players),
                                  .tick = tick,
                                  .pos_frames = std::move(pos_frames),
                                  .grenades = std::move(grenades),
                                  .glass_panes = std::move(glass_panes),
                                  .dropped_weapons = std::move(dropped_weapons),
                                  .held_players = held_players});
}

bool Game::server_tick_in_reach(u64 tick) const {
  return snapshot_messages::server_tick_in_reach(interp, tick, run_services.monotonic_clock);
}

void Game::push_remote_snapshot(PlayerId id, const PlayerSnapshot& sample) {
  snapshot_messages::push_remote_snapshot(interp, id, sample);
}

PlayerSnapshot Game::interp_remote_pose(std::span<const PlayerSnapshot> buffer, f64 render_tick) {
  return interpolate_snapshot(buffer, render_tick);
}

void Game::update_snapshot_jitter(u64 tick, Instant now) {
  snapshot_messages::update_snapshot_jitter(interp, connection, tick, now);
}

void Game::advance_remote_interpolation(Instant now, bool frame_update) {
  snapshot_messages::advance_remote_interpolation(interp, remote, connection, now, frame_update,
                                                    config.net_sim_trace);
}

std::string Game::resolve_player_name(PlayerId id) const {
  return match_events::resolve_player_name(players_of(*this), id);
}

void Game::push_notice_line(std::string sender, std::string text, f32 seconds) {
  match_events::push_notice_line(chat, std::move(sender), std::move(text), seconds);
}

void Game::handle_money_update(PlayerId id, u32 money, i32 amount, proto::MoneyReason reason) {
  match_messages::handle_money_update(player.weapons, roster, notices, harness, connection, join::warning_gate(*this),
                                      id, money, amount, reason);
}

void Game::handle_inventory_update(PlayerId id, game::Tick tick, const game::WeaponInventory& update,
                                   const std::vector<u8>& refundable) {
  match_messages::handle_inventory_update(player.weapons, arms, ground, harness, connection, interp,
                                          join::warning_gate(*this), id, tick, update, refundable);
}

void Game::handle_half_time(const server_msg::HalfTime& m) {
  match_messages::handle_half_time(match, notices, roster, player.weapons, harness, config.starting_money,
                                   join::warning_gate(*this), m);
}

void Game::handle_overtime_start(const server_msg::OvertimeStart& m) {
  match_messages::handle_overtime_start(match, notices, roster, player.weapons, join::warning_gate(*this), m);
}

void Game::handle_match_end(const server_msg::MatchEnd& m) {
  match_messages::handle_match_end(notices, roster, player.weapons, harness, config.starting_money,
                                   join::warning_gate(*this), m);
}

void Game::handle_match_stats(const server_msg::MatchStats& m) { match_messages::handle_match_stats(notices, m); }

void Game::toggle_kick_vote(PlayerId target) {
  match_messages::toggle_kick_vote(players_of(*this), spectating, harness, settings, chat, network.get(),
                                   target);
}

void Game::reassert_kick_vote(PlayerId target, std::string_view client_id) {
  match_messages::reassert_kick_vote(players_of(*this), spectating, harness, settings, network.get(), target,
                                     client_id);
}

void Game::send_player_report(PlayerId target, proto::ReportReason reason) {
  match_messages::send_player_report(players_of(*this), spectating, harness, chat, network.get(), target,
                                     reason);
}

void Game::handle_report_mask(const server_msg::ReportMask& m) { match_messages::handle_report_mask(roster, m); }

void Game::handle_kick_vote_tally(const server_msg::KickVoteTally& m) {
  match_messages::handle_kick_vote_tally(roster, harness, m);
}

void Game::handle_ban_announce(const server_msg::BanAnnounce& m) {
  match_messages::handle_ban_announce(notices, harness, join::warning_gate(*this), m);
}

void Game::spawn_reset_local_player(glm::vec3 position, f32 yaw) {
  player_messages::spawn_reset_local_player(player, arms, position, yaw);
}

void Game::queue_remote_ragdoll(PlayerId id, glm::vec3 direction, f32 strength) {
  player_messages::queue_remote_ragdoll(remote, id, direction, strength);
}

void Game::handle_player_hit(const server_msg::PlayerDamaged& m) {
  player_messages::handle_player_hit(tallies, notices, sound_cues, effects, player, harness,
                                     players_of(*this), prediction.game_tick, join::warning_gate(*this), m);
}

void Game::handle_player_died(const server_msg::PlayerDied& m) {
  player_messages::handle_player_died(roster, remote, notices, tallies, player, local_view, arms, spectating,
                                      sound_cues, harness, connection, config.player_name,
                                      prediction.game_tick, join::warning_gate(*this), m);
}

void Game::handle_player_respawned(const server_msg::PlayerRespawned& m) {
  player_messages::handle_player_respawned(roster, interp, remote, player, arms, prediction, spectating, connection,
                                           join::warning_gate(*this), m);
}

void Game::handle_shot_fired(const server_msg::ShotFired& m) {
  player_messages::handle_shot_fired(remote, bots, connection, harness, prediction.game_tick, scene.is_some(),
                                     m);
}

void Game::handle_player_sound(const server_msg::PlayerSound& m) {
  player_messages::handle_player_sound(sound_cues, bots, remote, spectating, connection, harness,
                                       prediction.game_tick, m);
}

void Game::handle_weapon_dropped(const server_msg::WeaponDropped& m) {
  player_messages::handle_weapon_dropped(harness, m);
}

void Game::handle_weapon_picked_up(const server_msg::WeaponPickedUp& m) {
  player_messages::handle_weapon_picked_up(ground, player.weapons, sound_cues, spectating, players_of(*this),
                                           m);
}

void Game::emit_pickup_sound(PlayerId id, std::optional<glm::vec3> position) {
  player_messages::emit_pickup_sound(sound_cues, spectating, players_of(*this), id, position);
}

void Game::handle_match_state_update(const server_msg::MatchStateUpdate& m) {
  round_messages::handle_match_state_update(match, notices, harness, m);
}

void Game::handle_round_start(const server_msg::RoundStart& m) {
  round_messages::handle_round_start(match, notices, tallies, interp, remote, spectating, harness, prediction,
                                     player, arms, audio, effects, sound_cues, bots, grenade, connection,
                                     join::warning_gate(*this), m);
}

void Game::handle_round_end(const server_msg::RoundEnd& m) {
  round_messages::handle_round_end(match, notices, roster, bomb, harness, tallies, remote, connection,
                                   config.player_name, join::warning_gate(*this), m);
}

void Game::handle_bomb_state_update(game::Tick tick, const proto::BombState& next) {
  bomb_messages::handle_bomb_state_update(bomb, sound_cues, players_of(*this), interp, join::warning_gate(*this),
                                          tick, next);
}

void Game::handle_bomb_planted(const server_msg::BombPlanted& m) {
  bomb_messages::handle_bomb_planted(bomb, sound_cues, audio, controls, harness, interp, join::warning_gate(*this),
                                     m);
}

void Game::handle_bomb_defused(const server_msg::BombDefused& m) {
  bomb_messages::handle_bomb_defused(bomb, sound_cues, controls, harness, interp, join::warning_gate(*this), m);
}

void Game::handle_bomb_exploded(const server_msg::BombExploded& m) {
  bomb_messages::handle_bomb_exploded(bomb, sound_cues, interp, join::warning_gate(*this), m);
}

void Game::handle_bomb_carrier_update(const server_msg::BombCarrierUpdate& m) {
  bomb_messages::handle_bomb_carrier_update(bomb, controls, connection, roster.local_team, player.weapons,
                                            join::warning_gate(*this), m);
}

void Game::handle_bomb_thrown(const server_msg::BombThrown& m) { bomb_messages::handle_bomb_thrown(bomb, join::warning_gate(*this), m); }

void Game::handle_bomb_picked_up(const server_msg::BombPickedUp& m) {
  bomb_messages::handle_bomb_picked_up(bomb, join::warning_gate(*this), m);
  emit_pickup_sound(m.carrier_id, m.position);
}

void Game::handle_grenade_thrown(const server_msg::GrenadeThrown& m) {
  grenade_messages::handle_grenade_thrown(grenade, connection.my_player_id, join::warning_gate(*this), m);
}

void Game::handle_cook_grenade_dropped(const server_msg::CookGrenadeDropped& m) {
  grenade_messages::handle_cook_grenade_dropped(grenade, harness, join::warning_gate(*this), m);
}

void Game::handle_grenade_detonated(const server_msg::GrenadeDetonated& m) {
  grenade_messages::handle_grenade_detonated(grenade, join::warning_gate(*this), m);
}

void Game::handle_player_flashed(const server_msg::PlayerFlashed& m) {
  grenade_messages::handle_player_flashed(connection.my_player_id, harness, join::warning_gate(*this), m);
}

void Game::handle_glass_break(const server_msg::GlassBreak& m) {
  grenade_messages::handle_glass_break(map_scene, effects, join::warning_gate(*this), m);
}

}  // namespace varlen::client
