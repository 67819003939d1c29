// The bot's stages of the tick as the game calls them: its records and a view of the match.
#include "client/app/game_struct.hpp"
#include "client/app/game_tick_stages.hpp"
#include "client/bot/bot_brain.hpp"
#include "client/bot/game/bot_tick.hpp"
#include "client/scenario/test_input.hpp"

namespace varlen::client {

namespace game_bot_stages_cpp {

BotWorldView bot_world_of(const Game& game) {
  const TestInputPlayer* runner = game.harness.test_player.get();
  return BotWorldView{
      .brain = runner != nullptr && runner->bot_brain ? &*runner->bot_brain : nullptr,
      .map_loaded = game.map_scene.map_loaded,
      .spawns_red = game.map_scene.spawns_red,
      .spawns_blue = game.map_scene.spawns_blue,
      .bomb_zone_red_positions = game.map_scene.bomb_zone_red_positions,
      .bomb_zone_blue_positions = game.map_scene.bomb_zone_blue_positions,
      .kill_zone_collider = game.map_scene.kill_zone_collider,
      .bomb_zone_red_collider = game.map_scene.bomb_zone_red_collider,
      .bomb_zone_blue_collider = game.map_scene.bomb_zone_blue_collider,
      .local_team = game.roster.local_team,
      .my_player_id = game.connection.my_player_id,
      .player = game.player.state,
      .weapons = game.player.weapons,
      .match = game.match,
      .bomb_state = game.bomb.bomb_state,
      .bomb_carrier = game.bomb.bomb_carrier,
      .bomb_carrier_team = game.bomb.bomb_carrier_team,
      .dropped_bomb_pose = game.bomb.dropped_bomb_pose,
      .remote = game.remote,
      .grenades = game.grenade.grenades,
      .smoke_clouds = game.effects.smoke_clouds,
      .fire_zones = game.effects.fire_zones,
      .flash_effect = game.arms.flash_effect,
      .game_tick = game.prediction.game_tick,
      .monotonic_clock = game.run_services.monotonic_clock,
  };
}

}  // namespace game_bot_stages_cpp

std::vector<PlayerId> Game::team_roster_sorted() const {
  return client::team_roster_sorted(game_bot_stages_cpp::bot_world_of(*this));
}

u32 Game::my_attack_site_index(usize count) const {
  return attack_site_index(game_bot_stages_cpp::bot_world_of(*this), count);
}

void tick_bot_navigation(Game& game, torvu::Scene* scene) {
  tick_bot_navigation(game.bot_nav, game_bot_stages_cpp::bot_world_of(game), scene);
}

void tick_bot_objective(Game& game) {
  tick_bot_objective(game.bots, game.bot_nav, game_bot_stages_cpp::bot_world_of(game));
}

bot::BotContext gather_bot_context(Game& game, const torvu::Scene* scene) {
  return gather_bot_context(game.bots, game_bot_stages_cpp::bot_world_of(game), scene);
}

game::PlayerInput tick_bot_input(Game& game, const torvu::Scene* scene) {
  const bot::BotContext ctx = gather_bot_context(game, scene);
  return game.harness.test_player->bot_brain->think(ctx);
}

}  // namespace varlen::client
