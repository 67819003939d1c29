#pragma once

// What the match-event handlers of several modules share: who a player id is to this client, and
// the text shown for it.
#include <optional>
#include <string>

#include <glm/vec3.hpp>

#include "client/app/game_struct.hpp"
#include "client/net/game/player_lookup.hpp"
#include "client/net/peer_text.hpp"
#include "client/scenario/test_input.hpp"
#include "game/protocol/enums.hpp"

namespace varlen::client::match_events {

// The records that say who a player is, as `Game` holds them.
inline PlayerLookup players_of(const Game& game) {
  return PlayerLookup{.connection = game.connection,
                      .remote = game.remote,
                      .roster = game.roster,
                      .local_name = game.config.player_name,
                      .local_state = game.player.state};
}

inline bool is_local(const Game& game, PlayerId id) { return is_local(game.connection, id); }

// A scenario runner that carries a bot brain.
inline bool is_bot_client(const Game& game) { return is_bot_client(game.harness); }

// The local player's own position, or a known remote player's.
inline std::optional<glm::vec3> player_position(const Game& game, PlayerId id) {
  return player_position(players_of(game), id);
}

inline std::optional<game::Team> player_team(const Game& game, PlayerId id) { return player_team(players_of(game), id); }

// The player's name as a notice, kill-feed line or banner shows it.
inline std::string shown_name(const Game& game, PlayerId id) { return shown_name(players_of(game), id); }

}  // namespace varlen::client::match_events
