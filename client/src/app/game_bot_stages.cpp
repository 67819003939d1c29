// The bot's stages of the tick as the game calls them, over the records they read and write.
#include "client/app/game_struct.hpp"
#include "client/app/game_tick_stages.hpp"
#include "client/bot/bot_brain.hpp"
#include "client/bot/game/bot_tick.hpp"
#include "client/scenario/test_input.hpp"

namespace varlen::client {

namespace {

// The bot's brain; null on a client that is no bot.
const bot::BotBrain* brain_of(const Game& game) {
  // Two things can be absent: the test player itself, or the brain inside it. Either one gives
  // null. The pointer returned refers into the player's own storage, so it must not outlive that
  // player or its brain.
  const TestInputPlayer* runner = game.harness.test_player.get();
  return runner != nullptr && runner->bot_brain ? &*runner->bot_brain : nullptr;
}

}  // namespace

std::vector<PlayerId> Game::team_roster_sorted() const {
  // The client:: prefix is needed: inside this member the plain name would find the member itself,
  // which takes no arguments, and hide the free function.
  return client::team_roster_sorted(remote, roster, connection);
}

u32 Game::my_attack_site_index(usize count) const {
  return attack_site_index(remote, roster, connection, match, bomb, player.weapons, map_scene, count);
}

void tick_bot_navigation(Game& game, torvu::Scene* scene) {
  // Not recursion: the longer argument list selects the overload that works on the separate
  // records.
  tick_bot_navigation(game.bot_nav, game.map_scene, brain_of(game), game.run_services.monotonic_clock, scene);
}

void tick_bot_objective(Game& game) {
  tick_bot_objective(game.bots, game.bot_nav, brain_of(game), game.map_scene, game.roster, game.connection,
                     game.remote, game.match, game.bomb, game.player, game.effects);
}

bot::BotContext gather_bot_context(Game& game, const torvu::Scene* scene) {
  return gather_bot_context(game.bots, brain_of(game), game.map_scene, game.roster, game.remote, game.match,
                            game.bomb, game.player, game.flashes, game.effects, game.grenade,
                            game.prediction.game_tick, scene);
}

game::PlayerInput tick_bot_input(Game& game, const torvu::Scene* scene) {
  const bot::BotContext ctx = gather_bot_context(game, scene);
  // Requires a test player with a brain, since both are dereferenced unchecked; call it only where
  // brain_of would be non-null.
  return game.harness.test_player->bot_brain->think(ctx);
}

}  // namespace varlen::client
