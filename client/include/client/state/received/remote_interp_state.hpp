#pragma once

// What drawing the other players between snapshots keeps for one connection: the newest tick
// accepted per player, their pose buffers and animation smoothing, the render clock, the newest
// server tick, the arrival of the last snapshot and the oldest tick still drawn. The snapshot handling fills it; a new
// connection or map starts it afresh as a whole (`interp = {}`).
#include <chrono>
#include <optional>
#include <unordered_map>
#include <utility>

#include "client/net/remote_interp.hpp"
#include "game/player_id.hpp"
#include "game/scalars.hpp"

namespace varlen::client {

struct RemoteInterpState {
  std::unordered_map<game::PlayerId, game::u64> remote_player_last_tick;
  std::unordered_map<game::PlayerId, InterpTrack> interp_tracks;
  std::unordered_map<game::PlayerId, RemoteAnimState> remote_anim_states;
  // The render clock: when it was last advanced and the server tick it stood at.
  std::optional<std::pair<std::chrono::steady_clock::time_point, game::f64>> smoothed_render_clock;
  game::u64 latest_server_tick = 0;
  // When the last accepted snapshot arrived, and its tick.
  std::optional<std::pair<std::chrono::steady_clock::time_point, game::u64>> last_snapshot_recv;
  game::f64 last_remote_render_tick = 0.0;
  // No remote pose from before this tick is drawn (a round start's teleports).
  game::u64 remote_interp_floor_tick = 0;
};

}  // namespace varlen::client
