// `Game`'s handlers of the server's messages whose rules live in net/game and take the records
// they write.
#include "client/app/game_struct.hpp"
#include "client/net/game/bomb_messages.hpp"
#include "client/net/game/grenade_messages.hpp"
#include "client/net/game/join_flow.hpp"
#include "client/net/game/match_events.hpp"

namespace varlen::client {

namespace {

join::ServerWarningGate warning_gate(Game& game) {
  return join::ServerWarningGate{game.message_check_warnings, game.run_services.monotonic_clock};
}

bomb_messages::BombMessageView bomb_view(Game& game) {
  return bomb_messages::BombMessageView{
      .bomb = game.bomb,
      .sound_cues = game.sound_cues,
      .audio = game.audio,
      .controls = game.controls,
      .harness = game.harness,
      .connection = game.connection,
      .local_team = game.roster.local_team,
      .weapons = game.player.weapons,
      .latest_server_tick = game.interp.latest_server_tick,
      .tick_in_reach = [&game](u64 tick) { return game.server_tick_in_reach(tick); },
      .player_position = [&game](PlayerId id) { return match_events::player_position(game, id); },
      .warn = warning_gate(game)};
}

}  // namespace

void Game::handle_bomb_state_update(game::Tick tick, const proto::BombState& next) {
  bomb_messages::handle_bomb_state_update(bomb_view(*this), tick, next);
}

void Game::handle_bomb_planted(const server_msg::BombPlanted& m) {
  bomb_messages::handle_bomb_planted(bomb_view(*this), m);
}

void Game::handle_bomb_defused(const server_msg::BombDefused& m) {
  bomb_messages::handle_bomb_defused(bomb_view(*this), m);
}

void Game::handle_bomb_exploded(const server_msg::BombExploded& m) {
  bomb_messages::handle_bomb_exploded(bomb_view(*this), m);
}

void Game::handle_bomb_carrier_update(const server_msg::BombCarrierUpdate& m) {
  bomb_messages::handle_bomb_carrier_update(bomb_view(*this), m);
}

void Game::handle_bomb_thrown(const server_msg::BombThrown& m) { bomb_messages::handle_bomb_thrown(bomb, m); }

void Game::handle_bomb_picked_up(const server_msg::BombPickedUp& m) {
  bomb_messages::handle_bomb_picked_up(bomb, m);
  emit_pickup_sound(m.carrier_id, m.position);
}

void Game::handle_grenade_thrown(const server_msg::GrenadeThrown& m) {
  grenade_messages::handle_grenade_thrown(grenade, connection.my_player_id, m);
}

void Game::handle_cook_grenade_dropped(const server_msg::CookGrenadeDropped& m) {
  grenade_messages::handle_cook_grenade_dropped(grenade, harness, warning_gate(*this), m);
}

void Game::handle_grenade_detonated(const server_msg::GrenadeDetonated& m) {
  grenade_messages::handle_grenade_detonated(grenade, m);
}

void Game::handle_player_flashed(const server_msg::PlayerFlashed& m) {
  grenade_messages::handle_player_flashed(connection.my_player_id, harness, m);
}

void Game::handle_glass_break(const server_msg::GlassBreak& m) {
  grenade_messages::handle_glass_break(map_scene, effects, warning_gate(*this), m);
}

}  // namespace varlen::client
