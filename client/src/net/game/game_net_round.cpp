/*
 * Passes the names of round and match messages to handler_stand_in; a round start also resets
 * prediction first, without a condition and without reading the message.
 */
#include "client/app/game_struct.hpp"
#include "client/net/game/handler_stand_in.hpp"
#include "client/tick/game/game_tick.hpp"
#include "game/protocol/server_message.hpp"

namespace varlen::client {

// Stand-ins until the round handlers land.

void Game::handle_match_state_update(const server_msg::MatchStateUpdate&) {
  handler_stand_in("MatchStateUpdate");
}
void Game::handle_round_start(const server_msg::RoundStart&) {
  reset_prediction(*this);
  handler_stand_in("RoundStart");
}
void Game::handle_round_end(const server_msg::RoundEnd&) { handler_stand_in("RoundEnd"); }

}  // namespace varlen::client
