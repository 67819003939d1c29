#pragma once

// How the client opens its connection to a server (the conditioner the command line asks for
// and the id it connects with), what it takes of the acceptance, receives on it, and forgets of
// it when it ends.
#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/net/network_client.hpp"
#include "game/player_id.hpp"
#include "game/protocol/career.hpp"
#include "game/team.hpp"

namespace varlen::game::protocol::server_messages {
struct ConnectAccepted;
struct MapInfo;
}  // namespace varlen::game::protocol::server_messages

namespace varlen::client {

struct ChatState;
struct ClientConfig;
struct ConnectionState;
struct GameSettings;
struct MapJoinState;
struct MapScene;
struct MatchStatus;
struct PeerRoster;
struct PlayerController;
struct PlayerTallies;
struct RemotePlayers;
struct ScenarioHarness;
struct VoiceStreams;
class MessageCheckWarnings;
class OfficialServers;

namespace join {
enum class AcceptIn;
struct AdmittedMessage;
struct MatchTracking;
struct ServerWarningGate;
}  // namespace join

// The conditioner seed when `--net-sim-seed` is not given.
inline constexpr u64 kConnectionConditionerSeed = 0xc0ffee12345678ull;

// The conditioner of `--net-sim`, `--net-drop` and `--net-latency-ms`, with its seed; none when
// none is asked for. An unknown profile is the error with its text.
std::expected<std::optional<ConditionerSettings>, std::string> connection_conditioner(
    const ClientConfig& config);
// `--client-id` when given, else the settings' id.
const std::string& connection_client_id(const ClientConfig& config, const GameSettings& settings);

// Everything the server sent since the last pass, each message after the envelope rule and the
// check (its warnings made on first use) at `now`; the datagrams are decoded on `decode_pool` too.
std::vector<join::AdmittedMessage> receive_admitted(NetworkClient& network,
                                                    std::shared_ptr<MessageCheckWarnings>& warnings,
                                                    ConnectionState& connection,
                                                    std::chrono::steady_clock::time_point now,
                                                    torvu::TaskPool* decode_pool);

// What belongs to one connection, forgotten when a connection is made or dropped: all of the
// connection's record but the ping graph, the map's join, the warning gates, the match tracking,
// the players and what is known of them; a fresh voice registry stamped `now`.
void forget_connection(ConnectionState& connection, MapJoinState& map_join,
                       std::shared_ptr<MessageCheckWarnings>& warnings, const join::MatchTracking& tracking,
                       RemotePlayers& remote, PeerRoster& roster, PlayerTallies& tallies, VoiceStreams& streams,
                       std::chrono::steady_clock::time_point now);

// The voices of a new connection, or of a new client: no stream and no speaker shown, the
// streams stamped `now`.
void restart_voice_streams(VoiceStreams& streams, std::chrono::steady_clock::time_point now);
// Who an acceptance says this client is: its player id and its side.
void take_accepted_identity(ConnectionState& connection, PeerRoster& roster, game::PlayerId player, game::Team team);
// The acceptance's line, its spawn told when it came in the handshake; `shown_map` is the map's
// text for it.
void log_acceptance(const join::ServerWarningGate& gate, const proto::server_messages::ConnectAccepted& m,
                    std::string_view shown_map, join::AcceptIn where);
// The acceptance's spawn and facing, and for a scenario its events and the notice naming it.
void take_accepted_spawn(PlayerController& player, ScenarioHarness& harness, ChatState& chat,
                         const proto::server_messages::ConnectAccepted& m);

// The server's hash of its map, told the first time it comes (`during` names the join's step).
void take_map_info(MapJoinState& map_join, const join::ServerWarningGate& gate,
                   const proto::server_messages::MapInfo& info, std::string_view during);

// The map an acceptance names (`path`, checked already; `shown_map` its text for the lines): the
// one loaded stays and is proved to the server again, any other is stored for loading, what
// belonged to the old one forgotten (a `MapInfo` of the new connection kept during the handshake).
void take_accepted_map(MapJoinState& map_join, MapScene& map_scene, const join::MatchTracking& tracking,
                       const join::ServerWarningGate& gate, const std::string& path,
                       std::string_view shown_map, join::AcceptIn where,
                       std::chrono::steady_clock::time_point now);

// The ranks, career card and ranked flag of an acceptance from `server_addr`. The official list
// is fetched (trusting `ca_file`, from `base_url`) when not known yet; the figures are kept and
// saved to stats.json for `player_name`, stamped by `wall_clock`, only from an official server in
// a ranked match.
void keep_connect_snapshot(PlayerTallies& tallies, OfficialServers& official, const MatchStatus& match,
                           std::string_view server_addr, std::string_view player_name,
                           const std::string& ca_file, std::string_view base_url,
                           const proto::PlayerRanks& ranks, const proto::CareerCard& career, bool ranked,
                           const std::function<std::chrono::system_clock::time_point()>& wall_clock);

}  // namespace varlen::client
