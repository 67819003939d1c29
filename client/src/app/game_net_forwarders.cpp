// `Game`'s handlers of the server's messages and their helpers whose rules live in net/game and
// take the records they write.
#include "client/app/game_join.hpp"
#include "client/app/game_struct.hpp"
#include "client/net/game/bomb_messages.hpp"
#include "client/net/game/match_messages.hpp"
#include "client/net/game/player_lookup.hpp"
#include "client/net/game/player_messages.hpp"
#include "client/net/game/snapshot_messages.hpp"
#include "client/tick/game/spectator_director.hpp"
#include "client/tick/game/camera.hpp"

namespace varlen::client {

namespace join {

// Collects what is needed to tell who a player is: the connection, the remote players, the roster
// and the local player's configured name and state. The handlers build one per call and do not
// store it, so a lookup starts from the current records.
match_events::PlayerLookup player_lookup(const Game& game) {
  return match_events::PlayerLookup{.connection = game.connection,
                                    .remote = game.remote,
                                    .roster = game.roster,
                                    .local_name = game.config.player_name,
                                    .local_state = game.player.state};
}

}  // namespace join

// Both the baseline and each live snapshot come through here, told apart by `baseline`. The lists
// are taken by value so that callers can move them in, and they are moved on once more into the
// `Snapshot`.
void Game::handle_game_state(std::vector<proto::NetworkPlayer> players, game::Tick tick,
                             std::vector<proto::PosFrame> pos_frames, std::vector<proto::NetworkGrenade> grenades,
                             std::vector<proto::GlassPaneBaseline> glass_panes,
                             std::vector<proto::NetworkDroppedWeapon> dropped_weapons,
                             std::span<const PlayerId> held_players, bool baseline) {
  // The rule returns a value when the snapshot is to start a death camera. The `PlayerDied`
  // message is the other way to one.
  const std::optional<DeathCameraStart> death = snapshot_messages::handle_game_state(
      interp, remote, remote_events, remote_anims, ground, grenade, bomb, map_scene, connection, roster, tallies, player,
      local_inventory, correction, spectating, effects, net_sounds, local_senses, harness, config.player_name,
      join::warning_gate(*this),
      snapshot_messages::Snapshot{.players = std::move(players),
                                  .tick = tick,
                                  .pos_frames = std::move(pos_frames),
                                  .grenades = std::move(grenades),
                                  .glass_panes = std::move(glass_panes),
                                  .dropped_weapons = std::move(dropped_weapons),
                                  .held_players = held_players,
                                  .baseline = baseline});
  // A live snapshot gets this call again from `dispatch_server_message`, but a baseline reaches
  // this function without passing there, so the call here is the one that serves it.
  take_spectator_news(spectating, correction);
  if (death) start_death_camera(local_view, tick_sounds, *death);
}

void Game::push_remote_snapshot(PlayerId id, const PlayerSnapshot& sample) {
  snapshot_messages::push_remote_snapshot(interp, id, sample);
}

// Works on the given buffer alone and touches no record. `render_tick` is fractional because
// drawing falls between ticks: 100.5 lies halfway between ticks 100 and 101.
PlayerSnapshot Game::interp_remote_pose(std::span<const PlayerSnapshot> buffer, f64 render_tick) {
  return interpolate_snapshot(buffer, render_tick);
}

std::string Game::resolve_player_name(PlayerId id) const {
  return match_events::resolve_player_name(join::player_lookup(*this), id);
}

// `money` is the balance and `amount` the signed change, so a purchase can come as a negative
// number while the balance stays unsigned.
void Game::handle_money_update(PlayerId id, u32 money, i32 amount, proto::MoneyReason reason) {
  match_messages::handle_money_update(player.weapons, roster, notices, harness, connection, join::warning_gate(*this),
                                      id, money, amount, reason);
}

// The baseline calls this with an empty `refundable`, an `InventoryUpdate` with the server's list.
// The tick tells the rule which moment the inventory belongs to.
void Game::handle_inventory_update(PlayerId id, game::Tick tick, const game::WeaponInventory& update,
                                   const std::vector<u8>& refundable) {
  match_messages::handle_inventory_update(player.weapons, local_inventory, ground, harness, connection, interp,
                                          join::warning_gate(*this), id, tick, update, refundable);
}

// `network.get()` is null while there is no connection, and the rule is handed that null as it is.
// The same holds for the two functions below.
void Game::toggle_kick_vote(PlayerId target) {
  match_messages::toggle_kick_vote(join::player_lookup(*this), spectating, harness, settings, chat,
                                   network.get(), target);
}

// Called when a player joins and for each peer of the baseline, after the roster rule has run and
// only with a `client_id` that is not empty.
void Game::reassert_kick_vote(PlayerId target, std::string_view client_id) {
  match_messages::reassert_kick_vote(join::player_lookup(*this), spectating, harness, settings, network.get(),
                                     target, client_id);
}

void Game::send_player_report(PlayerId target, proto::ReportReason reason) {
  match_messages::send_player_report(join::player_lookup(*this), spectating, harness, chat, network.get(),
                                     target, reason);
}

void Game::queue_remote_ragdoll(PlayerId id, glm::vec3 direction, f32 strength) {
  player_messages::queue_remote_ragdoll(remote_events, remote, id, direction, strength);
}

// `position` may be empty, so the rule also gets the player lookup along with the id.
void Game::emit_pickup_sound(PlayerId id, std::optional<glm::vec3> position) {
  player_messages::emit_pickup_sound(net_sounds, spectating, join::player_lookup(*this), id, position);
}

// Used for the baseline's bomb state as well as for later updates, so both go through the same
// rule; the tick says which moment the state describes.
void Game::handle_bomb_state_update(game::Tick tick, const proto::BombState& next) {
  bomb_messages::handle_bomb_state_update(bomb, net_sounds, join::player_lookup(*this), interp,
                                          join::warning_gate(*this), tick, next);
}

}  // namespace varlen::client
