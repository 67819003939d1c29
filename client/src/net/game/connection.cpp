/*
 * Provides the steps from which a connection to a server is set up, fed and torn down, working on
 * state the caller passes in. Received messages are admitted through gates that live as long as
 * the connection; an acceptance is then spread over identity, spawn, map and ranked career.
 * join::AcceptIn separates an acceptance in the handshake from one while playing, which decides
 * the log target and whether a map hash already received still counts. forget_connection undoes
 * the per-server part, so that the next server starts fresh.
 */
#include "client/net/game/connection.hpp"

#include <optional>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "client/config/client_config.hpp"
#include "client/config/settings.hpp"
#include "client/net/game/join_flow.hpp"
#include "client/net/game/player_lookup.hpp"
#include "client/net/message_check.hpp"
#include "client/state/connection/connection_state.hpp"
#include "client/state/connection/map_join_state.hpp"
#include "client/state/connection/map_scene.hpp"
#include "client/state/connection/peer_roster.hpp"
#include "client/state/received/voice_streams.hpp"
#include "client/state/match/chat_state.hpp"
#include "client/state/match/match_status.hpp"
#include "client/state/match/player_tallies.hpp"
#include "client/state/player_controller.hpp"
#include "client/state/received/remote_players.hpp"
#include "client/state/run/menu_state.hpp"
#include "client/state/run/scenario_link.hpp"
#include "game/log.hpp"
#include "game/net_sim.hpp"
#include "game/protocol/server_message.hpp"

namespace varlen::client {

namespace connection_cpp {

// The log targets of the join's lines.
constexpr std::string_view kNetTarget = "client::game_net";
constexpr std::string_view kConnTarget = "client::game_net_conn";
// About 2 hours 46 minutes, long enough for the scenario's name to stay up through a usual run.
constexpr game::f32 kScenarioNoticeSeconds = 9999.0f;

}  // namespace connection_cpp

// Three outcomes: an error text when the overrides do not resolve, nullopt when no conditioning is
// asked for, and otherwise the settings.
std::expected<std::optional<ConditionerSettings>, std::string> connection_conditioner(
    const ClientConfig& config) {
  const std::optional<std::string_view> name =
      config.net_sim ? std::optional<std::string_view>(*config.net_sim) : std::nullopt;
  auto profile = game::NetSimProfile::resolve_overrides(name, config.net_drop, config.net_latency_ms);
  // The outer check is for failure, the next one for an empty profile; the double dereference
  // below relies on both having passed.
  if (!profile) return std::unexpected(std::move(profile.error()));
  if (!*profile) return std::nullopt;
  return ConditionerSettings{std::move(**profile), config.net_sim_seed.value_or(kConnectionConditionerSeed)};
}

// Returns a reference into config or settings, so both must outlive its use. An override that is
// set wins even if it is empty.
const std::string& connection_client_id(const ClientConfig& config, const GameSettings& settings) {
  return config.client_id_override ? *config.client_id_override : settings.client_id;
}

// Returns the admitted messages in the order they were received and drops the refused ones. The
// seen event ids sit in ConnectionState, so they last across calls until forget_connection.
std::vector<join::AdmittedMessage> receive_admitted(NetworkClient& network,
                                                    std::shared_ptr<MessageCheckWarnings>& warnings,
                                                    ConnectionState& connection,
                                                    std::chrono::steady_clock::time_point now,
                                                    torvu::TaskPool* decode_pool) {
  // Made on first use, because forget_connection leaves the pointer null.
  if (!warnings) warnings = std::make_shared<MessageCheckWarnings>();
  std::vector<join::AdmittedMessage> out;
  std::vector<game::PlayerId> held;
  for (proto::ServerMessage& message : network.receive_all(decode_pool))
    if (auto admitted =
            admit_server_message(std::move(message), connection.seen_event_ids, *warnings, now, &held))
      out.push_back(join::AdmittedMessage{std::move(*admitted), std::move(held)});
  // Each admitted message takes along the player ids gathered in held during its own admission.
  return out;
}

void forget_connection(ConnectionState& connection, MapJoinState& map_join,
                       std::shared_ptr<MessageCheckWarnings>& warnings, const join::MatchTracking& tracking,
                       RemotePlayers& remote, PeerRoster& roster, PlayerTallies& tallies, VoiceStreams& streams,
                       std::chrono::steady_clock::time_point now) {
  // The network overlay's ping graph runs on across connections, as it always has.
  game::VecDeque<u32> pings = std::move(connection.ping_history);
  // Assigning a default value clears each field, the own player id and seen event ids among them,
  // which is why the ping history has to be moved out first and put back after.
  connection = {};
  connection.ping_history = std::move(pings);
  map_join = {};
  // The gates of what a server sent are the connection's: the next server starts with its own.
  warnings.reset();
  join::reset_match_tracking(tracking);
  remote.remote_players.clear();
  roster.peer_client_ids.clear();
  roster.announced_joins.clear();
  roster.peer_short_consent.clear();
  tallies.peer_careers.clear();
  roster.kick_tallies.clear();
  roster.reported_players.clear();
  restart_voice_streams(streams, now);
}

void restart_voice_streams(VoiceStreams& streams, std::chrono::steady_clock::time_point now) {
  // Members not named here return to their defaults, so nothing of the old streams remains beside
  // the new decoder.
  streams = VoiceStreams{.voice_decoder = VoiceStreamRegistry(now)};
}

void take_accepted_identity(ConnectionState& connection, PeerRoster& roster, game::PlayerId player, game::Team team) {
  // Until this is set, code that asks whether a message concerns the local player has no id to
  // compare with, as in the bomb carrier handling.
  connection.my_player_id = player;
  roster.local_team = team;
}

// Prints shown_map, the caller's text for the map, rather than the message's own field. The
// handshake line also gives spawn and yaw; a later acceptance gets the shorter one.
void log_acceptance(const join::ServerWarningGate& gate, const proto::server_messages::ConnectAccepted& m,
                    std::string_view shown_map, join::AcceptIn where) {
  using connection_cpp::kConnTarget;
  using connection_cpp::kNetTarget;
  if (where == join::AcceptIn::Handshake)
    VLOG_SERVER_INFO(
        gate, 0, kNetTarget,
        "ConnectAccepted! Player ID: {}, Team: {}, Spawn: [{}, {}, {}], Yaw: {:.2f}, Map: {}, Ranked: {}",
        m.player_id.value, game::team_name(m.team), m.spawn_position.x, m.spawn_position.y,
        m.spawn_position.z, m.yaw, shown_map, m.ranked);
  else
    VLOG_SERVER_INFO(gate, 0, kConnTarget, "Connected! Player ID: {}, Team: {}, Map: {}, Ranked: {}",
                     m.player_id.value, game::team_name(m.team), shown_map, m.ranked);
}

void take_accepted_spawn(PlayerController& player, ScenarioHarness& harness, ChatState& chat,
                         const proto::server_messages::ConnectAccepted& m) {
  // Only position and yaw are written; the rest of the controller's state stays as it was.
  player.state.position = game::WorldPos(m.spawn_position);
  player.state.yaw = m.yaw;
  const ScenarioLink scenario(harness);
  scenario.record(ConnectedToServer{});
  scenario.record(LocalTeamChanged{m.team});
  // The notice appears only when the scenario link reports a name, so an ordinary join adds no
  // line to the chat.
  if (const std::optional<std::string> name = scenario.scenario_name())
    match_events::push_notice_line(chat, std::string(), fmt::format("Scenario: {}", *name),
                                   connection_cpp::kScenarioNoticeSeconds);
}

void take_map_info(MapJoinState& map_join, const join::ServerWarningGate& gate,
                   const proto::server_messages::MapInfo& info, std::string_view during) {
  // Only the first hash since the last reset is logged, so this test has to come before the store
  // below. Each byte prints as two digits: 0x0a and 0xff give "0aff".
  if (!map_join.server_map_sha256) {
    const auto& h = info.map_sha256;
    VLOG_SERVER_INFO(gate, 0, connection_cpp::kNetTarget,
                     "MapInfo received during {} (sha256 prefix {:02x}{:02x}{:02x}{:02x})", during, h[0],
                     h[1], h[2], h[3]);
  }
  // Stored every time, so the latest MapInfo wins.
  map_join.server_map_sha256 = info.map_sha256;
}

// Either keeps the loaded map or queues another. With map A loaded, an acceptance naming A only
// has the client report ready again, while one naming B resets the map state and leaves B in
// pending_map_path.
void take_accepted_map(MapJoinState& map_join, MapScene& map_scene, const join::MatchTracking& tracking,
                       const join::ServerWarningGate& gate, const std::string& path,
                       std::string_view shown_map, join::AcceptIn where,
                       std::chrono::steady_clock::time_point now) {
  using connection_cpp::kConnTarget;
  using connection_cpp::kNetTarget;
  // Both tests are needed: a path may be set without its map being loaded.
  if (map_scene.map_loaded && map_scene.current_map_path == path) {
    // The server waits for a ClientReady after every acceptance (a reconnect, a reload of the
    // same map): the map stays, and is proved again.
    VLOG_SERVER_INFO(gate, 0, where == join::AcceptIn::Handshake ? kNetTarget : kConnTarget,
                     "Map already loaded: {}; proving it to the server again", shown_map);
    map_join.pending_map_path = path;
    map_join.pending_map_load.reset();
    // The load counts as finished now, and clearing client_ready_sent lets the ready message go
    // out once more for this acceptance.
    map_join.map_load_completed_at = now;
    map_join.client_ready_sent = false;
    // While playing, the stored hash belongs to the earlier acceptance and must be replaced by a
    // new MapInfo. In the handshake it may already be this connection's, so it stays.
    if (where == join::AcceptIn::Playing) map_join.server_map_sha256.reset();
  } else {
    if (where == join::AcceptIn::Playing) {
      // Logged before the reset, while the old path can still be read.
      VLOG_SERVER_INFO(
          gate, 0, kConnTarget, "Server changed map: {} -> {}",
          map_scene.current_map_path ? shown_text(*map_scene.current_map_path) : std::string("?"), shown_map);
      join::reset_for_map_change(map_scene, map_join, tracking, /*keep_hash=*/false);
    } else {
      // A MapInfo of this connection may already have come.
      if (map_scene.map_loaded || map_scene.current_map_path)
        join::reset_for_map_change(map_scene, map_join, tracking, /*keep_hash=*/true);
      VLOG_SERVER_INFO(gate, 0, kNetTarget, "Storing map_path for loading: {}", shown_map);
    }
    // Written after the reset so that the new path is what remains, and a load begun for another
    // path is dropped.
    map_join.pending_map_path = path;
    map_join.pending_map_load.reset();
  }
}

// Saves the player's ranks and career locally, but only from a ranked match on a server found in
// the official list. In any other case it returns early and leaves the previously saved values as
// they are.
void keep_connect_snapshot(PlayerTallies& tallies, OfficialServers& official, const MatchStatus& match,
                           std::string_view server_addr, std::string_view player_name,
                           const std::string& ca_file, std::string_view base_url,
                           const proto::PlayerRanks& ranks, const proto::CareerCard& career, bool ranked,
                           const std::function<std::chrono::system_clock::time_point()>& wall_clock) {
  // Set ahead of the early returns, so it is right for unranked and unofficial servers too.
  tallies.server_ranked = ranked;
  if (!official.is_official(server_addr) && !official.requested) {
    official.ca_file = ca_file;
    official.start_fetch(base_url);
  }
  if (!tallies.server_ranked || match.unranked_match) return;
  // The list is asked again after the pump, since the answer may differ from the one above.
  official.pump();
  if (!official.is_official(server_addr)) return;
  tallies.my_ranks = ranks;
  tallies.my_career = career;
  tallies.local_stats.player_name = std::string(player_name);
  tallies.local_stats.ranks = ranks;
  tallies.local_stats.career = career;
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(wall_clock().time_since_epoch()).count();
  // A clock set before 1970 gives a negative count, and casting -1 to u64 would yield
  // 18446744073709551615; such times are stored as 0.
  tallies.local_stats.updated_unix = seconds < 0 ? 0 : static_cast<u64>(seconds);
  // Comes last, when name, ranks, career and time have all been filled in.
  tallies.local_stats.save();
}

}  // namespace varlen::client
