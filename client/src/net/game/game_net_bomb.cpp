#include "client/app/game_struct.hpp"
#include "client/net/game/handler_stand_in.hpp"
#include "game/protocol/server_message.hpp"

namespace varlen::client {

// Stand-ins until the bomb handlers land; the carrier is kept, as the join keeps it.

void Game::handle_bomb_carrier_update(const server_msg::BombCarrierUpdate& m) {
  bomb_carrier = m.carrier_id;
  bomb_carrier_team = m.bomb_carrier_team;
}
void Game::handle_bomb_planted(const server_msg::BombPlanted&) { handler_stand_in("BombPlanted"); }
void Game::handle_bomb_defused(const server_msg::BombDefused&) { handler_stand_in("BombDefused"); }
void Game::handle_bomb_exploded(const server_msg::BombExploded&) { handler_stand_in("BombExploded"); }
void Game::handle_bomb_thrown(const server_msg::BombThrown&) { handler_stand_in("BombThrown"); }
void Game::handle_bomb_picked_up(const server_msg::BombPickedUp&) { handler_stand_in("BombPickedUp"); }

}  // namespace varlen::client
