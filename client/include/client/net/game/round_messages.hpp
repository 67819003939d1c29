#pragma once

// The server's round messages: the match state replaced whole, a round's start (the figures it
// starts from, the old round's queues and the spawns) and its end (the scores, the summary).
#include <functional>
#include <string>

#include <glm/vec3.hpp>

#include "client/net/game/join_flow.hpp"
#include "game/protocol/server_message.hpp"
#include "game/scalars.hpp"

namespace varlen::client {

struct AudioState;
struct BombTracking;
struct BotState;
struct ConnectionState;
struct EffectsState;
struct GrenadeState;
struct MatchNotices;
struct MatchStatus;
struct PeerRoster;
struct PlayerTallies;
struct RemoteInterpState;
struct RemotePlayers;
struct ScenarioHarness;
struct SoundCues;
struct Spectating;

namespace round_messages {

namespace server_msg = game::protocol::server_messages;

// The queues of effects and one-shot sounds a round leaves behind, emptied when the next starts.
struct RoundQueues {
  AudioState& audio;
  EffectsState& effects;
  SoundCues& sound_cues;
  RemotePlayers& remote;
  BotState& bots;
  GrenadeState& grenade;
};

// What the round messages write and read beside the match, built by the caller.
struct RoundMessageView {
  MatchStatus& match;
  MatchNotices& notices;
  PlayerTallies& tallies;
  PeerRoster& roster;
  RemoteInterpState& interp;
  BombTracking& bomb;
  Spectating& spectating;
  ScenarioHarness& harness;
  const ConnectionState& connection;
  RoundQueues queues;
  const std::string& local_name;
  // The frames predicted before the reset forgotten.
  std::function<void()> reset_prediction;
  // The local player put alive at its spawn.
  std::function<void(glm::vec3, game::f32)> spawn_local;
  // The connection's gate of the lines these messages cause.
  join::ServerWarningGate warn;
};

// The match replaced by the server's; a new round ends the recap.
void handle_match_state_update(MatchStatus& match, MatchNotices& notices, ScenarioHarness& harness,
                               const server_msg::MatchStateUpdate& update);
void handle_round_start(const RoundMessageView& view, const server_msg::RoundStart& m);
// The scores, the bomb forgotten, the run of lost rounds and the summary with the round's best.
void handle_round_end(const RoundMessageView& view, const server_msg::RoundEnd& m);

}  // namespace round_messages
}  // namespace varlen::client
