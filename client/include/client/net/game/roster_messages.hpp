#pragma once

// The server's messages about who is in the match and what they say: joins and leaves, the ready
// and short-start flags, the spectators' economy, chat, the map vote and voice frames.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "client/net/game/join_flow.hpp"
#include "client/net/game/player_lookup.hpp"
#include "game/player_id.hpp"
#include "game/protocol/enums.hpp"
#include "game/protocol/server_message.hpp"

namespace varlen::game {
struct PlayerState;
}

namespace varlen::client {

class NetworkClient;
struct ChatState;
struct ConnectionState;
struct MapScene;
struct MatchNotices;
struct MatchStatus;
struct PeerRoster;
struct PlayerTallies;
struct RemoteInterpState;
struct RemotePlayers;
struct ScenarioHarness;
struct VoiceStreams;

namespace roster_messages {

namespace proto = game::protocol;
namespace server_msg = proto::server_messages;

// A player the server says joined, taken into the records (name, client id, career); the name as
// shown, cleaned. The caller sends again the kick vote this client holds against its client id.
std::string admit_joined_player(PeerRoster& roster, PlayerTallies& tallies, ScenarioHarness& harness,
                                const server_msg::PlayerJoined& m);
void handle_player_joined(PeerRoster& roster, PlayerTallies& tallies, ChatState& chat,
                          ScenarioHarness& harness, const MatchStatus& match,
                          const join::ServerWarningGate& warn, const server_msg::PlayerJoined& m);
// Another player's records and voice stream forgotten (this client's own leave the caller handles
// first).
void handle_player_left(PeerRoster& roster, RemotePlayers& remote, RemoteInterpState& interp,
                        VoiceStreams& streams, ChatState& chat, ScenarioHarness& harness,
                        const ConnectionState& connection, const std::string& local_name,
                        const game::PlayerState& local_state, const join::ServerWarningGate& warn,
                        const server_msg::PlayerLeft& m);
void handle_spectator_economy(PeerRoster& roster, const server_msg::SpectatorEconomy& m);
// The players a baseline names: their client ids (an empty one names none) and their money.
void take_baseline_peers(PeerRoster& roster, const proto::BaselineSnapshot& b);
void handle_ready_changed(PeerRoster& roster, const ConnectionState& connection, const join::ServerWarningGate& warn,
                          const server_msg::ReadyChanged& m);
void handle_short_start_consent_changed(PeerRoster& roster, const ConnectionState& connection,
                                        const join::ServerWarningGate& warn,
                                        const server_msg::ShortStartConsentChanged& m);
void handle_chat(ChatState& chat, const join::ServerWarningGate& warn, const server_msg::Chat& m);
// The vote shown; a bot client casts its ballot once a match.
void handle_map_vote_start(MatchNotices& notices, PeerRoster& roster, ScenarioHarness& harness, const MapScene& map_scene,
                           NetworkClient* network, const join::ServerWarningGate& warn,
                           const server_msg::MapVoteStart& m);
void handle_map_vote_tally(MatchNotices& notices, const server_msg::MapVoteTally& m);
void handle_map_vote_result(MatchNotices& notices, ScenarioHarness& harness, const join::ServerWarningGate& warn,
                            const server_msg::MapVoteResult& m);
// A frame of a player of this match into its stream.
void handle_voice_frame(VoiceStreams& streams, const RemotePlayers& remote,
                        const std::function<std::chrono::steady_clock::time_point()>& clock, server_msg::VoiceFrame m);

}  // namespace roster_messages
}  // namespace varlen::client
