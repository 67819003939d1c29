#pragma once

// The rates of the last second of traffic, as the debug overlay shows them.
#include "game/scalars.hpp"

namespace varlen::client {

struct NetStatsSnapshot {
  game::f32 sent_bytes_per_sec = 0.0f;
  game::f32 recv_bytes_per_sec = 0.0f;
  game::f32 sent_packets_per_sec = 0.0f;
  game::f32 recv_packets_per_sec = 0.0f;
  game::f32 snapshots_per_sec = 0.0f;
  game::f32 snapshot_jitter_ms = 0.0f;
  game::f32 snapshot_loss_pct = 0.0f;
};

}  // namespace varlen::client
