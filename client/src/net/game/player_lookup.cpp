/*
 * Tells the message handlers a player's name, position and team. Each lookup tries the local
 * player first, then the remote records; names go on to a cache and at last to a made-up name, so
 * they do not fail, while position and team give nullopt for an unknown player. It also puts
 * notice lines into the chat.
 */
#include "client/net/game/player_lookup.hpp"

#include <fmt/format.h>

#include "client/state/received/peer_text.hpp"
#include "client/state/connection/connection_state.hpp"
#include "client/state/connection/peer_roster.hpp"
#include "client/state/match/chat_state.hpp"
#include "client/state/received/remote_players.hpp"
#include "client/state/run/scenario_harness.hpp"
#include "client/state/run/scenario_link.hpp"
#include "game/player.hpp"

namespace varlen::client::match_events {

namespace {

// Notices a flooding server sends beyond these are dropped, oldest first.
constexpr std::size_t kMaxNoticeLines = 256;

}  // namespace

// my_player_id is optional: until the connection has one, no id counts as local.
bool is_local(const ConnectionState& connection, game::PlayerId id) { return connection.my_player_id == id; }

bool is_bot_client(const ScenarioHarness& harness) { return is_bot_scenario(harness); }

std::string resolve_player_name(const PlayerLookup& players, game::PlayerId id) {
  if (is_local(players.connection, id)) return players.local_name;
  if (auto record = players.remote.remote_players.find(id); record != players.remote.remote_players.end())
    return record->second.name;
  // The cache can still name a player who has no remote record.
  if (auto cached = players.roster.name_cache.find(id); cached != players.roster.name_cache.end())
    return cached->second;
  // An id of 7 gives "Player7".
  return fmt::format("Player{}", id.value);
}

// For text on screen or in logs; resolve_player_name returns the name as it is stored.
std::string shown_name(const PlayerLookup& players, game::PlayerId id) {
  return peer_text(resolve_player_name(players, id));
}

std::optional<glm::vec3> player_position(const PlayerLookup& players, game::PlayerId id) {
  if (is_local(players.connection, id)) return players.local_state.position.vec();
  if (auto remote = players.remote.remote_players.find(id); remote != players.remote.remote_players.end())
    return remote->second.position;
  return std::nullopt;
}

std::optional<game::Team> player_team(const PlayerLookup& players, game::PlayerId id) {
  if (is_local(players.connection, id)) return players.roster.local_team;
  if (auto remote = players.remote.remote_players.find(id); remote != players.remote.remote_players.end())
    return remote->second.team;
  return std::nullopt;
}

void push_notice_line(ChatState& chat, std::string sender, std::string text, game::f32 seconds) {
  // The newest line goes in front, so cutting the list at its end drops the oldest.
  chat.chat_messages.insert(chat.chat_messages.begin(), {std::move(sender), std::move(text), seconds});
  if (chat.chat_messages.size() > kMaxNoticeLines) chat.chat_messages.resize(kMaxNoticeLines);
}

}  // namespace varlen::client::match_events
