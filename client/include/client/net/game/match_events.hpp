#pragma once

// What the match-event handlers of several modules share: who a player id is to this client, and
// the text shown for it.
#include <optional>
#include <string>

#include <glm/vec3.hpp>

#include "client/app/game_struct.hpp"
#include "client/net/peer_text.hpp"
#include "client/scenario/test_input.hpp"
#include "game/protocol/enums.hpp"

namespace varlen::client::match_events {

inline bool is_local(const Game& game, PlayerId id) { return game.connection.my_player_id == id; }

// A scenario runner that carries a bot brain.
inline bool is_bot_client(const Game& game) { return game.harness.test_player && game.harness.test_player->bot_brain; }

// The local player's own position, or a known remote player's.
inline std::optional<glm::vec3> player_position(const Game& game, PlayerId id) {
  if (is_local(game, id)) return game.player.state.position.vec();
  if (auto remote = game.remote.remote_players.find(id); remote != game.remote.remote_players.end())
    return remote->second.position;
  return std::nullopt;
}

inline std::optional<game::Team> player_team(const Game& game, PlayerId id) {
  if (is_local(game, id)) return game.roster.local_team;
  if (auto remote = game.remote.remote_players.find(id); remote != game.remote.remote_players.end())
    return remote->second.team;
  return std::nullopt;
}

// The player's name as a notice, kill-feed line or banner shows it.
inline std::string shown_name(const Game& game, PlayerId id) {
  return peer_text(game.resolve_player_name(id));
}

}  // namespace varlen::client::match_events
