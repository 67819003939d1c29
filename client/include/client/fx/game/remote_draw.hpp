#pragma once

// The remote players as drawn: the interpolation state (the pose buffers, the render clock) and
// the animations' drawn velocity written, from the received records, and what is drawn of each
// (characters, nameplates, debug markers) placed.
#include <chrono>

#include "client/state/received/remote_interp_state.hpp"
#include "client/state/received/remote_players.hpp"
#include "client/state/shown/remote_animations.hpp"
#include "client/state/shown/remote_figures.hpp"
#include "game/log_gate.hpp"

namespace torvu {
class Graph;
}  // namespace torvu

namespace varlen::game {
class CharacterManager;
}  // namespace varlen::game

namespace varlen::client {

// What drawing one frame needs besides the records.
struct RemoteDrawFrame {
  // None when there is no game scene: the drawn positions are still stamped.
  torvu::Graph* graph = nullptr;
  std::chrono::steady_clock::time_point now;
  // False on a host's bot, which draws nothing and logs no spikes.
  bool presents_characters = true;
  // One "[RDR]" line per player and frame.
  bool trace = false;
  game::log::LogGate* diagnostic_lines = nullptr;
  // The characters to place; none before the plugin made them.
  const game::CharacterManager* characters = nullptr;
};

// Glides each track toward its interpolated pose at the render clock (already advanced for this
// frame) and stamps the drawn position, then places what is drawn of each player there: the
// character's root, of which this is the one writer where characters are drawn (a host's bot
// leaves it to the remote-character pass), its nameplate and its debug marker. A character
// without a drawn position yet stands where its record says.
void draw_remote_players(RemoteInterpState& interp, RemoteAnimations& animations, const RemoteFigures& figures,
                         const RemotePlayers& remote, const RemoteDrawFrame& frame);

}  // namespace varlen::client
