#pragma once

// The server's round messages: the match state replaced whole, a round's start (the figures it
// starts from, the old round's queues and the spawns) and its end (the scores, the summary).
#include <string>

#include "client/net/game/join_flow.hpp"
#include "game/protocol/server_message.hpp"
#include "game/scalars.hpp"

namespace varlen::client {

struct BombTracking;
struct BotState;
struct ChatState;
struct ConnectionState;
struct EffectsState;
struct GrenadeState;
struct LocalInventory;
struct ServerCorrection;
struct MatchNotices;
struct MatchStatus;
struct PeerRoster;
struct PlayerController;
struct PlayerTallies;
struct RemoteInterpState;
struct RemoteAnimations;
struct RemoteEvents;
struct RemotePlayers;
struct ScenarioHarness;
struct Spectating;

namespace round_messages {

namespace server_msg = game::protocol::server_messages;

// The baseline's match: the local player's world rank in its mode told, the match replaced, and
// the recap ended in warm-up or on another round.
void take_baseline_match(MatchStatus& match, MatchNotices& notices, ChatState& chat, ScenarioHarness& harness,
                         const PlayerTallies& tallies, const game::protocol::MatchState& m);
// The match replaced by the server's; a new round ends the recap.
void handle_match_state_update(MatchStatus& match, MatchNotices& notices, ScenarioHarness& harness,
                               const server_msg::MatchStateUpdate& update);
// The figures the round starts from, the last round's queues and predicted frames forgotten, the
// local player put alive at its spawn.
void handle_round_start(MatchStatus& match, MatchNotices& notices, PlayerTallies& tallies,
                        RemoteInterpState& interp, const RemotePlayers& remote, RemoteEvents& events,
                        RemoteAnimations& animations, const Spectating& spectating,
                        ScenarioHarness& harness, ServerCorrection& correction, PlayerController& player,
                        LocalInventory& local_inventory, EffectsState& effects, BotState& bots,
                        GrenadeState& grenade, const ConnectionState& connection,
                        const join::ServerWarningGate& warn, const server_msg::RoundStart& m);
// The scores, the bomb forgotten, the run of lost rounds and the summary with the round's best.
void handle_round_end(MatchStatus& match, MatchNotices& notices, PeerRoster& roster, BombTracking& bomb,
                      ScenarioHarness& harness, const PlayerTallies& tallies, const RemotePlayers& remote,
                      const ConnectionState& connection, const std::string& local_name,
                      const join::ServerWarningGate& warn, const server_msg::RoundEnd& m);

}  // namespace round_messages
}  // namespace varlen::client
