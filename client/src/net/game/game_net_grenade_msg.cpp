/*
 * Each Game handler here passes just its message's name to handler_stand_in; the payload
 * parameters are unnamed, so the bodies read no grenade or glass field and change no Game state
 * themselves.
 */
#include "client/app/game_struct.hpp"
#include "client/net/game/handler_stand_in.hpp"
#include "game/protocol/server_message.hpp"

namespace varlen::client {

// Stand-ins until the grenade and glass handlers land.

void Game::handle_grenade_thrown(const server_msg::GrenadeThrown&) { handler_stand_in("GrenadeThrown"); }
void Game::handle_cook_grenade_dropped(const server_msg::CookGrenadeDropped&) {
  handler_stand_in("CookGrenadeDropped");
}
void Game::handle_grenade_detonated(const server_msg::GrenadeDetonated&) {
  handler_stand_in("GrenadeDetonated");
}
void Game::handle_player_flashed(const server_msg::PlayerFlashed&) { handler_stand_in("PlayerFlashed"); }
void Game::handle_glass_break(const server_msg::GlassBreak&) { handler_stand_in("GlassBreak"); }

}  // namespace varlen::client
