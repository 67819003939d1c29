#pragma once

// The frame update's parts that other modules call or that tests reach one at a time: the
// prediction's reset and reconciliation, the frame's timing and ping, and the debug overlay's
// text, each over the records it reads.
#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "client/state/connection/server_link.hpp"
#include "client/state/match/player_tallies.hpp"
#include "client/state/match/round_phase.hpp"
#include "client/state/run/debug_overlay_state.hpp"
#include "client/state/shown/hud_widget_set.hpp"
#include "game/player.hpp"
#include "game/scalars.hpp"
#include "game/vec_deque.hpp"

namespace torvu {
class Graph;
struct PluginContext;
}  // namespace torvu

namespace varlen::game::log {
class LogGate;
}

namespace varlen::client {

struct ConnectionState;
struct DebugOverlayState;
struct FrameStats;
struct LocalPrediction;
struct PlayerTallies;
struct ServerCorrection;

// Forgets the predicted ticks when the server placed the player anew, then compares the newest
// server answer with the predicted tick it names and, when they differ,
// moves `state` to the server's and runs the unacknowledged ticks again. An answer refused is
// warned of when `pass_warning` (the connection's gate of warnings about what the server sent, for
// a refused answer) lets a line through, with the count it held back.
void reconcile_prediction(LocalPrediction& prediction, ServerCorrection& correction, game::PlayerState& state,
                          const torvu::Graph* scene, const std::function<bool(game::u32& held)>& pass_warning);

// The frame's measurements after the per-frame pass: update and frame rates, the "[FPS]" line
// and the renderer's counters. `shown` is false in a host's bot: nobody sees its frames, so its
// "[FPS]" line is not written (the host's script samples each bot's CPU instead).
void update_frame_timing(FrameStats& stats, const std::function<std::chrono::steady_clock::time_point()>& monotonic_clock,
                         bool shown, torvu::PluginContext& context);

// One frame drawn at `now`: counted for the frame rate, its time since the last kept (the newest
// 500, and 60 for the sparkline), and the prediction's visual correction taken back by it.
void record_drawn_frame(FrameStats& stats, LocalPrediction& prediction,
                        std::chrono::steady_clock::time_point now);

// The tick clock started at `now` when it has not started yet, the previous position the player's
// own: the frames before the first tick show the player where he stands, not moving in from where
// an earlier match or the scene's origin left him.
void start_tick_clock(LocalPrediction& prediction, const game::PlayerState& state,
                      std::chrono::steady_clock::time_point now);

// The tick clock started (`start_tick_clock`), then the ticks due since the last one, at most
// `kMaxTicksPerUpdate` (a longer backlog is dropped and the clock starts again), each run by `run_tick`; then
// the render alpha of the time since. Every 500th frame of a shown client tells "[PERF]", and a stage over 50
// ms "[SLOW_PHYSICS]" with its ticks over 5 ms, through `lines` under `gate_key`, a line a second.
void run_due_ticks(LocalPrediction& prediction, FrameStats& stats, game::log::LogGate& lines,
                   std::string_view gate_key, const game::PlayerState& state, bool shown,
                   const std::function<std::chrono::steady_clock::time_point()>& clock,
                   const std::function<void()>& run_tick);

// A driver step begun at `start` and ended now: its time summed into the update time, and a step
// or a gap since the last one over 50 ms told as "[SLOW_FRAME]" with the player's tick and place,
// through `lines` under `gate_key`, a line a second.
void measure_driver_step(FrameStats& stats, game::log::LogGate& lines, std::string_view gate_key,
                         const game::PlayerState& state, game::u64 game_tick,
                         std::chrono::steady_clock::time_point start,
                         const std::function<std::chrono::steady_clock::time_point()>& clock);

// What the debug overlay's views read.
struct DebugOverlayReads {
  ServerLink network;  // none when not connected
  const game::VecDeque<game::u32>& ping_history;
  game::u32 current_ping_ms;
  const LocalPrediction& prediction;
  const PlayerTallies& tallies;
  game::u32 shots_fired;  // this session
  const FrameStats& frame_stats;
  const game::PlayerState& state;
  const game::PlayerInput& input;  // held this frame
  GamePhase phase;
  game::u32 round_number;
  game::f32 phase_timer;
  const std::string& server_addr;
  game::usize remote_players;  // the other players the client knows of
};

// The text of one debug overlay view, read fresh (`now` for the traffic windows).
std::string debug_overlay_text(const DebugOverlayReads& reads, DebugOverlay view,
                               std::chrono::steady_clock::time_point now);

// The HUD's widgets of the debug overlay.
struct DebugOverlayWidgets {
  const HudTextShadows& shadows;
  HudWidget text;
  HudWidget background;
};

// The overlay shown or hidden once `overlay_dirty` asks, then the text of the active view at the
// clock's time.
void update_debug_overlay(DebugOverlayState& overlay, const DebugOverlayWidgets& widgets,
                          const DebugOverlayReads& reads,
                          const std::function<std::chrono::steady_clock::time_point()>& clock,
                          torvu::PluginContext& context);

// What the predicted-tick rule keeps of a state when the server corrects it: the movement and
// view of `from` copied into `into`, its health, life, respawn timer and team left alone.
void copy_movement_state(game::PlayerState& into, const game::PlayerState& from);

}  // namespace varlen::client
