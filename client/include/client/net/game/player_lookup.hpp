#pragma once

// Who a player id is to this client, and the text shown for it, read from the records that know
// the players: the connection (this client's id), the remote players, the roster's names and the
// local player's own state.
#include <optional>
#include <string>

#include <glm/vec3.hpp>

#include "game/player_id.hpp"
#include "game/scalars.hpp"
#include "game/team.hpp"

namespace varlen::game {
struct PlayerState;
}

namespace varlen::client {

struct ChatState;
struct ConnectionState;
struct PeerRoster;
struct RemotePlayers;
struct ScenarioHarness;

namespace match_events {

struct PlayerLookup {
  const ConnectionState& connection;
  const RemotePlayers& remote;
  const PeerRoster& roster;
  const std::string& local_name;
  const game::PlayerState& local_state;
};

bool is_local(const ConnectionState& connection, game::PlayerId id);
// A scenario runner that carries a bot brain.
bool is_bot_client(const ScenarioHarness& harness);
// The local name, a remote player's, a name seen before, or "Player<id>".
std::string resolve_player_name(const PlayerLookup& players, game::PlayerId id);
// The player's name as a notice, kill-feed line or banner shows it.
std::string shown_name(const PlayerLookup& players, game::PlayerId id);
// The local player's own position, or a known remote player's.
std::optional<glm::vec3> player_position(const PlayerLookup& players, game::PlayerId id);
std::optional<game::Team> player_team(const PlayerLookup& players, game::PlayerId id);

// A line at the top of the chat, the oldest beyond the limit dropped.
void push_notice_line(ChatState& chat, std::string sender, std::string text, game::f32 seconds);

}  // namespace match_events
}  // namespace varlen::client
