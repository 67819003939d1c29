#pragma once

// What one connection to a server keeps: the id the server gave this client, when the last
// Connect went, the reliable numbers already taken, the ping and how unevenly the snapshots
// arrive. The connection code fills it; opening, losing or leaving a connection starts it afresh
// but for the ping graph (`reset_connection_state`), while a map change of the same connection
// keeps it.
#include <chrono>
#include <optional>

#include "game/player_id.hpp"
#include "game/protocol/reliable.hpp"
#include "game/scalars.hpp"
#include "game/vec_deque.hpp"

namespace varlen::client {

struct ConnectionState {
  std::optional<game::PlayerId> my_player_id;
  // Connect is repeated while the server has not answered.
  std::optional<std::chrono::steady_clock::time_point> last_connect_sent;
  game::protocol::ReliableReceiver seen_event_ids;
  // The snapshot arrival's deviation from the server's tick rate: smoothed, and the peak of the
  // last two seconds.
  game::f64 snapshot_jitter_secs = 0.0;
  game::f64 snapshot_jitter_peak_secs = 0.0;
  std::optional<std::chrono::steady_clock::time_point> snapshot_jitter_peak_deadline;
  std::optional<std::chrono::steady_clock::time_point> last_interp_instant;
  game::u32 current_ping_ms = 0;
  game::f32 ping_send_timer = 0.0f;
  // The newest ping samples, drawn by the network overlay's graph. The one row a new connection
  // keeps (`reset_connection_state`): the graph runs on from the last server's pings.
  game::VecDeque<game::u32> ping_history;
};

}  // namespace varlen::client
