#include <algorithm>

#include "client/app/game_struct.hpp"
#include "client/net/network_client.hpp"
#include "game/protocol/client_message.hpp"

namespace varlen::client {

// Stand-ins until the match-event handlers land: the newest inventory and money of each player
// kept, the bomb's tick stamp followed, a kick mark sent again.

void Game::handle_money_update(PlayerId player, u32 money, i32, proto::MoneyReason) {
  peer_money[player] = money;
  if (my_player_id == player) this->player.weapons.money = money;
}

void Game::handle_inventory_update(PlayerId player, game::Tick tick, const game::WeaponInventory& inventory,
                                   const std::vector<u8>&) {
  auto [at, fresh] = last_inventory_ticks.try_emplace(player, tick);
  if (!fresh && tick < at->second) return;
  at->second = tick;
  if (my_player_id == player) this->player.weapons = inventory;
}

void Game::handle_bomb_state_update(game::Tick tick, const proto::BombState&) {
  if (tick < last_bomb_state_tick) return;
  last_bomb_state_tick = tick;
}

void Game::reassert_kick_vote(PlayerId target, std::string_view client_id) {
  if (!network || std::ranges::find(settings.kick_list, client_id) == settings.kick_list.end()) return;
  network->send_reliable(proto::ClientMessage::KickVote{target, true});
}

void Game::handle_game_state(game::Tick tick, const std::vector<proto::NetworkPlayer>& players,
                             const std::vector<proto::NetworkGrenade>&,
                             const std::vector<proto::GlassPaneBaseline>&,
                             const std::vector<proto::NetworkDroppedWeapon>&) {
  latest_server_tick = std::max(latest_server_tick, tick.value);
  for (const proto::NetworkPlayer& p : players)
    if (my_player_id != p.id) remote_players[p.id] = p;
}

// Stand-in until the spectator director lands: nobody to follow.
std::optional<PlayerId> Game::director_pick_target(bool) { return std::nullopt; }

}  // namespace varlen::client
