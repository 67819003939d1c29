#include <algorithm>

#include "client/app/game_struct.hpp"
#include "client/net/game/handler_stand_in.hpp"
#include "client/net/network_client.hpp"
#include "game/protocol/client_message.hpp"
#include "game/protocol/server_message.hpp"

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

// Stand-ins until the moderation and match-end handlers land.

void Game::handle_report_mask(const server_msg::ReportMask&) { handler_stand_in("ReportMask"); }
void Game::handle_kick_vote_tally(const server_msg::KickVoteTally&) { handler_stand_in("KickVoteTally"); }
void Game::handle_ban_announce(const server_msg::BanAnnounce&) { handler_stand_in("BanAnnounce"); }
void Game::handle_half_time(const server_msg::HalfTime&) { handler_stand_in("HalfTime"); }
void Game::handle_overtime_start(const server_msg::OvertimeStart&) { handler_stand_in("OvertimeStart"); }
void Game::handle_match_end(const server_msg::MatchEnd&) { handler_stand_in("MatchEnd"); }
void Game::handle_match_stats(const server_msg::MatchStats&) { handler_stand_in("MatchStats"); }

// Stand-in until the spectator director lands: nobody to follow.
std::optional<PlayerId> Game::director_pick_target(bool) { return std::nullopt; }

}  // namespace varlen::client
