#pragma once

// Who is in the match as the server tells it: each player's client id, name, readiness and
// short-match consent, money or spectator economy, the report marks and kick tallies, the tick
// of each one's last life event; and the local player's own team, readiness, consent and run of
// lost rounds.
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "game/player_id.hpp"
#include "game/protocol/records.hpp"
#include "game/scalars.hpp"
#include "game/team.hpp"
#include "game/time_units.hpp"

namespace varlen::client {

struct PeerRoster {
  std::unordered_map<game::PlayerId, std::string> peer_client_ids;
  std::unordered_map<game::PlayerId, game::u8> reported_players;
  std::unordered_set<game::PlayerId> peer_ready;
  std::unordered_set<game::PlayerId> peer_short_consent;
  std::unordered_map<game::PlayerId, game::u32> peer_money;
  std::unordered_map<game::PlayerId, game::protocol::SpectatorEconomyEntry> spectator_economy;
  std::unordered_map<game::PlayerId, std::string> name_cache;
  // The players whose join the chat has shown, with the session each joined with, until they leave.
  std::unordered_map<game::PlayerId, std::string> announced_joins;
  game::u32 consecutive_losses = 0;
  bool is_ready = false;
  bool is_short_consent = false;
  game::Team local_team{};
  std::unordered_map<game::PlayerId, game::Tick> last_life_event_ticks;
  std::unordered_map<game::PlayerId, std::pair<game::u16, game::u16>> kick_tallies;
};

}  // namespace varlen::client
