// The frame update's stages that need no `Game`, in the order a frame runs them: the prediction's
// reconciliation (after the server's messages, before the due ticks; `Game::game_update`), then,
// at the end of the per-frame pass (`run_frame_pass`), the frame's timing and ping and the debug
// overlay's text.
#include "client/tick/game/frame_update.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include <fmt/format.h>
#include <glm/geometric.hpp>

#include "client/hud/hud_values.hpp"
#include "client/state/connection/server_link.hpp"
#include "client/state/local/local_prediction.hpp"
#include "client/state/match/player_tallies.hpp"
#include "client/state/received/server_correction.hpp"
#include "client/state/run/debug_overlay_state.hpp"
#include "client/state/run/frame_stats.hpp"
#include "client/tick/tick_clock.hpp"
#include "client/ui/ui_container.hpp"
#include "client/ui/ui_widgets.hpp"
#include "game/log.hpp"
#include "game/log_gate.hpp"
#include "game/protocol/client_message.hpp"
#include "game/simulate.hpp"
#include "torvu-impl/engine/graphics_context.hpp"
#include "torvu-impl/engine/plugin_context.hpp"
#include "torvu-impl/renderer/renderer.hpp"

namespace varlen::client {

namespace frame_update_cpp {

using game::f32;
using game::f64;
using game::u32;
using game::u64;
using game::usize;
using Instant = std::chrono::steady_clock::time_point;
namespace proto = game::protocol;

constexpr std::string_view kTickTarget = "client::game_tick";
constexpr std::string_view kReconcileTarget = "client::game_net";

}  // namespace frame_update_cpp

// ---- Prediction ----

void copy_movement_state(game::PlayerState& into, const game::PlayerState& from) {
  // `replay_after` carries state from one tick to the next through this list alone. A movement
  // field that is left off keeps the value `into` already had, so it would stand still through a
  // whole replay while the others advance.
  into.position = from.position;
  into.velocity = from.velocity;
  into.yaw = from.yaw;
  into.pitch = from.pitch;
  into.is_grounded = from.is_grounded;
  into.is_crouching = from.is_crouching;
  into.crouch_progress = from.crouch_progress;
  into.was_grounded = from.was_grounded;
  into.ground_time = from.ground_time;
  into.jump_press_consumed = from.jump_press_consumed;
  into.air_jump_press_time = from.air_jump_press_time;
  into.time_since_grounded = from.time_since_grounded;
  into.time_since_last_jump = from.time_since_last_jump;
  into.wall_contact_normals = from.wall_contact_normals;
  into.air_feet_lift = from.air_feet_lift;
}

namespace frame_update_cpp {

// One NaN or infinite component is enough to reject the whole vector.
bool finite(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The ticks of `history` after `answered` run again from the corrected `state`, each keeping its
// input, and their records rewritten. They are run where they are, so no list is made, and the
// scratch state and the records keep their contact lists' room.
void replay_after(game::VecDeque<PredictedTick>& history, usize answered, game::PlayerState& state,
                  const torvu::Graph* scene) {
  game::PlayerState scratch;
  // The answered tick is not run again, because the corrected `state` is already its result. With
  // five records and `answered` at 1, records 2, 3 and 4 are rerun; when the newest tick was
  // answered the loop does nothing.
  for (usize k = answered + 1; k < history.size(); ++k) {
    PredictedTick& tick = history[k];
    // The whole state is copied so the tick can run on it, but only the movement fields are copied
    // back below. Whatever else the rerun changes, such as health, ends with the scratch copy.
    scratch = state;
    if (scene != nullptr) {
      // A replayed landing's fall damage was taken when the tick first ran.
      (void)game::execute_player_simulation_tick(scratch, tick.input_used, *scene, tick.invert_y,
                                                 std::nullopt, tick.effective_sensitivity, tick.weight_mult);
    } else {
      game::simulate_movement_tick_with_all_options(scratch, tick.input_used, tick.invert_y,
                                                    tick.effective_sensitivity, tick.weight_mult);
    }
    copy_movement_state(state, scratch);
    // The rewritten record is what the server's next answer is compared with. With the old
    // prediction left here, an error already corrected would be found again at each later tick and
    // cause another snap.
    tick.state_after = state;
  }
}

}  // namespace frame_update_cpp

// The server's answer is compared with what was predicted for the same tick, not with the present
// state, which is usually some ticks further on. A close match only trims the history; otherwise
// the state is set back to the answered tick and the later inputs are run again on top of it.
void reconcile_prediction(LocalPrediction& prediction, ServerCorrection& correction, game::PlayerState& state,
                          const torvu::Graph* scene, const std::function<bool(game::u32& held)>& pass_warning) {
  using namespace frame_update_cpp;
  // This comes before the lookup, so that an answer handled in the same call finds an empty
  // history and can't be matched to a tick that was meant to be forgotten. The exchange lowers the
  // flag, so the clearing happens once per request.
  if (std::exchange(correction.forget_predicted_ticks, false)) prediction.predicted_states.clear();
  // Taking the correction out means it is handled at most once, whichever return is reached below.
  std::optional<PendingReconcile> pending = std::exchange(correction.pending_reconcile, std::nullopt);
  if (!pending) return;
  const PendingReconcile& server = *pending;
  game::u32 held = 0;
  // This check has to come before the thresholds: comparisons with NaN are false, so a NaN error
  // would pass neither as small nor as large, and would end up written into the player's position.
  if (!finite(server.position) || !finite(server.velocity)) {
    if (pass_warning(held))
      VLOG_WARN(kReconcileTarget, "reconcile: dropping non-finite server state at tick {}{}",
                server.acked_tick.value, game::log::held_back_note(held));
    return;
  }
  auto& history = prediction.predicted_states;
  // A tick of 0 is treated as no acknowledgement, and an empty history has nothing to compare
  // with. In both cases the local state stays as it is.
  if (server.acked_tick.value == 0 || history.empty()) return;
  usize i = 0;
  while (i < history.size() && history[i].client_tick != server.acked_tick) ++i;
  // No record has this tick, for example because an earlier answer already dropped it. That makes
  // a repeated or late answer harmless to the state.
  if (i == history.size()) return;

  // This is a reference into the history, so it must not be used once `drop_through` has run.
  // `predicted` is a copy and stays valid for the messages below.
  const PredictedTick& entry = history[i];
  const glm::vec3 predicted = entry.state_after.position.vec();
  const f32 pos_error = glm::length(server.position - predicted);
  const f32 vel_error = glm::length(server.velocity - entry.state_after.velocity.vec());
  // Removes the answered record and all older ones, `i + 1` in total. The history then starts at
  // the first unanswered tick.
  const auto drop_through = [&] {
    for (usize k = 0; k <= i; ++k) history.pop_front();
  };
  // Both limits must hold. A position 0.10 m off with a velocity 0.8 m/s off still goes on to the
  // replay, since the velocity error would grow into a position error over the following ticks.
  if (pos_error < 0.15f && vel_error < 0.5f) {
    drop_through();
    return;
  }
  // Both conditions are needed to ignore the answer. With the server at y = -12 and the prediction
  // at y = 14 the gap is 26 m and the local state is kept; with the prediction at y = 10 the gap
  // is 22 m and the normal correction follows.
  if (server.position.y < -10.0f && predicted.y - server.position.y > 25.0f) {
    if (pass_warning(held))
      VLOG_WARN(kReconcileTarget,
                "reconcile: ignoring spawn-fall drift {:.1f}m (server in void at y={:.1f}) at tick {} "
                "client=[{}, {}, {}] "
                "server=[{}, {}, {}]{}",
                pos_error, server.position.y, server.acked_tick.value, predicted.x, predicted.y, predicted.z,
                server.position.x, server.position.y, server.position.z, game::log::held_back_note(held));
    // The ignored answer counts as a snap too, although the player isn't moved. A count that no
    // longer fits its type ends the program instead of wrapping round.
    if (__builtin_add_overflow(prediction.reconcile_snap_count, 1, &prediction.reconcile_snap_count))
      std::abort();
    drop_through();
    return;
  }

  VLOG_DEBUG(kReconcileTarget, "reconcile snap: tick={} pos_drift={:.3f}m vel_drift={:.3f}m/s",
             server.acked_tick.value, pos_error, vel_error);
  // A correction made for velocity alone is carried out but not counted, so the count tracks
  // position errors of 0.15 m and more.
  if (pos_error >= 0.15f &&
      __builtin_add_overflow(prediction.reconcile_snap_count, 1, &prediction.reconcile_snap_count))
    std::abort();
  // Errors of 5 m or more are kept out of the maximum, so that one huge jump doesn't hide the size
  // of the ordinary corrections.
  if (pos_error < 5.0f && pos_error > prediction.reconcile_max_correction_m)
    prediction.reconcile_max_correction_m = pos_error;

  // Must be read before `state` is overwritten: the difference between this and the replayed
  // position becomes the visual offset.
  const glm::vec3 old_position = state.position.vec();
  // Only the movement is the server's answer here: health, life and team come with their own
  // messages, and a history entry may predate a heal or a respawn.
  copy_movement_state(state, entry.state_after);
  // Position and velocity go on after the copy, or the predicted values would replace them. The
  // remaining movement fields, such as crouch progress and ground time, come from the client's own
  // record of that tick.
  state.position = game::WorldPos(server.position);
  state.velocity = game::WorldVec(server.velocity);

  // The ticks after the answered one are run again, then the answered ones go.
  replay_after(history, i, state, scene);
  // Only after the replay, because `i` is an index into the history as it was before any record
  // was removed.
  drop_through();

  const glm::vec3 new_position = state.position.vec();
  // The offset is added to what is left of earlier ones, so a second correction doesn't cancel a
  // running one. If the replay moves x from 10.0 to 9.6, x gains +0.4, which `decayed` then takes
  // back frame by frame. A total longer than 1.6 m is dropped, and the correction shows at once.
  prediction.local_render_error += old_position - new_position;
  if (glm::length(prediction.local_render_error) > 1.6f) prediction.local_render_error = glm::vec3(0.0f);
  // The previous position moves along too, so that it doesn't keep a point on the path that was
  // just discarded.
  prediction.prev_player_position = new_position;
}

// ---- Frame timing and ping ----

void update_frame_timing(FrameStats& frame, const std::function<std::chrono::steady_clock::time_point()>& monotonic_clock,
                         bool shown, torvu::PluginContext& context) {
  using namespace frame_update_cpp;
  // The count stops at the largest `u32` instead of wrapping to 0.
  if (frame.update_count != ~u32(0)) ++frame.update_count;
  const Instant now = monotonic_clock();
  // The first call opens the measuring window, so its elapsed time is zero and no rates are worked
  // out yet.
  if (!frame.fps_wall_clock) frame.fps_wall_clock = now;
  const f32 wall = seconds_or_zero(now - *frame.fps_wall_clock);
  // The window closes at the first call that finds a full second gone, and the counts are divided
  // by its real length: 130 frames in 1.25 s give 104 per second. The limit also keeps the divisor
  // away from zero.
  if (wall >= 1.0f) {
    frame.current_fps = static_cast<f32>(frame.fps_frame_count) / wall;
    const f32 updates = static_cast<f32>(frame.update_count) / wall;
    // When no lows can be given, the previous two values stay.
    if (const auto lows = frame_time_lows(frame.frame_times))
      std::tie(frame.fps_1_low, frame.fps_01_low) = *lows;
    const f64 update_ms = static_cast<f64>(frame.update_ns_accum) / 1'000'000.0;
    // The part of the window not spent in measured steps: 1200 ms of wall time with 300 ms of
    // updates leaves 900 ms. It is held at zero in case the steps add up to more than the window.
    const f64 other_ms = std::max(static_cast<f64>(wall) * 1000.0 - update_ms, 0.0);
    if (shown)
      VLOG_INFO(
          kTickTarget,
          "[FPS] updates/sec={:.0f} renders/sec={:.0f} 1%={:.0f} 0.1%={:.0f} wall={:.3f}s update_ms={:.0f} "
          "other_ms={:.0f}",
          updates, frame.current_fps, frame.fps_1_low, frame.fps_01_low, wall, update_ms, other_ms);
    // The counts and the window's start are reset together; leaving one out would mix two windows
    // in the next rates. `record_drawn_frame` and `measure_driver_step` fill the frame count and
    // the update time again.
    frame.update_count = 0;
    frame.fps_timer = 0.0f;
    frame.fps_frame_count = 0;
    frame.update_ns_accum = 0;
    frame.fps_wall_clock = now;
  } else {
    frame.fps_timer += context.dt;
  }

  // Without a ready graphics context, renderer and scene renderer, the figures of the last
  // successful read are kept.
  if (torvu::InitializedGraphicsContext* graphics = context.graphics_context.as_initialized();
      graphics != nullptr && graphics->renderer && graphics->renderer->scene_renderer) {
    const torvu::RendererStatistics& stats = graphics->renderer->scene_renderer->statistics();
    frame.perf_texture_cache = stats.texture_cache_size;
    frame.perf_geometry_cache = stats.geometry_cache_size;
    frame.perf_shader_cache = stats.shader_cache_size;
    frame.perf_draw_calls = stats.geometry.draw_calls;
    frame.perf_triangles = stats.geometry.triangles;
  }
}

// ---- Debug overlay ----

namespace frame_update_cpp {

std::string net_view(const DebugOverlayReads& reads, Instant now) {
  if (!reads.network) return "NET ──────────────────────────────\n not connected";
  (void)now;
  const NetStatsSnapshot stats = *reads.network.stats();
  u32 min = 0, max = 0;
  u64 sum = 0;  // 30 samples of 32 bits fit in 64
  std::vector<f32> graph;
  graph.reserve(reads.ping_history.size());
  // The first sample sets both ends. Starting the minimum from 0 would leave it at 0 for good.
  bool first = true;
  for (const u32 ms : reads.ping_history) {
    min = first ? ms : std::min(min, ms);
    max = first ? ms : std::max(max, ms);
    first = false;
    sum += ms;
    graph.push_back(static_cast<f32>(ms));
  }
  // Whole milliseconds, rounded down: 20, 21 and 24 give 65 / 3 = 21. With no samples, minimum,
  // average and maximum all read 0.
  const u64 avg = reads.ping_history.empty() ? 0 : sum / reads.ping_history.size();
  return fmt::format(
      "NET ──────────────────────────────\n RTT: {}ms min:{} avg:{} max:{}\n jitter: {:.1f}ms loss: "
      "{:.1f}%\n ↑ {:.1f} "
      "KiB/s {:.0f} pkt/s\n ↓ {:.1f} KiB/s {:.0f} pkt/s\n snap: {:.0f}/s reconcile: {}\n {} ping",
      reads.current_ping_ms, min, avg, max, stats.snapshot_jitter_ms, stats.snapshot_loss_pct,
      stats.sent_bytes_per_sec / 1024.0f, stats.sent_packets_per_sec, stats.recv_bytes_per_sec / 1024.0f,
      stats.recv_packets_per_sec, stats.snapshots_per_sec, reads.prediction.reconcile_snap_count,
      hud_sparkline(graph, 30));
}

// Each label is four characters wide, so the columns after it line up in the list of recent
// events.
std::string_view combat_kind_label(CombatEventType kind) {
  switch (kind) {
    case CombatEventType::Hit:
      return "HIT ";
    case CombatEventType::Received:
      return "RECV";
    case CombatEventType::Kill:
      return "KILL";
    case CombatEventType::Death:
      return "DEAD";
  }
  return "?   ";
}

// A peer's name on one line of the overlay.
std::string without_newlines(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text)
    if (c != '\n' && c != '\r') out += c;
  return out;
}

std::string combat_view(const DebugOverlayReads& reads) {
  const PlayerTallies& tallies = reads.tallies;
  // Both percentages fall back to 0 when there is nothing to divide by. Accuracy is hits over
  // shots, while the headshot rate is headshots over hits: 50 shots, 20 hits and 5 headshots give
  // 40% and 25%.
  const f32 acc = reads.shots_fired == 0
                      ? 0.0f
                      : static_cast<f32>(tallies.session_shots_hit) / static_cast<f32>(reads.shots_fired) * 100.0f;
  const f32 hs = tallies.session_shots_hit == 0 ? 0.0f
                                                : static_cast<f32>(tallies.session_headshots) /
                                                      static_cast<f32>(tallies.session_shots_hit) * 100.0f;
  std::string text = fmt::format(
      "COMBAT ───────────────────────────\n Session: DMG {:.0f} ACC {:.0f}% HS {:.0f}%\n K/D {}/{} Shots: {}",
      tallies.my_damage, acc, hs, tallies.my_kills, tallies.my_deaths, reads.shots_fired);
  if (!tallies.combat_log.empty()) {
    text += "\n ─── Recent ───";
    const usize n = tallies.combat_log.size();
    // Walks back from the end of the log, newest first, for at most eight lines. With 12 events it
    // shows indices 11 down to 4.
    for (usize k = 0; k < std::min<usize>(n, 8); ++k) {
      const CombatEvent& e = tallies.combat_log[n - 1 - k];
      text += fmt::format("\n [{:.1f}s] {} {} {} {:.0f} {}", e.game_time, combat_kind_label(e.event_type),
                          without_newlines(e.other_player), e.weapon, e.damage, e.hit_zone);
    }
  }
  return text;
}

std::string perf_view(const DebugOverlayReads& reads) {
  const FrameStats& frame = reads.frame_stats;
  // `sd` is the standard deviation over the kept frame times, and it is the figure printed after
  // "var:". Frames of 10 ms and 20 ms give a mean of 15 ms and a deviation of 5 ms. Both stay 0
  // until a frame time has been recorded.
  f32 mean = 0.0f, sd = 0.0f;
  if (!frame.frame_times.empty()) {
    const auto n = static_cast<f32>(frame.frame_times.size());
    for (const f32 t : frame.frame_times) mean += t;
    mean /= n;
    f32 sq = 0.0f;
    for (const f32 t : frame.frame_times) sq += (t - mean) * (t - mean);
    sd = std::sqrt(sq / n);
  }
  const std::vector<f32> graph(frame.frame_time_sparkline.begin(), frame.frame_time_sparkline.end());
  // `run_due_ticks` stores the tick count after capping it, so "LATCHED!" shows when the last
  // update ran as many ticks as it may. Times are kept in seconds and turned into milliseconds
  // here.
  return fmt::format(
      "PERF ─────────────────────────────\n FPS: {:.0f} 1%: {:.0f} 0.1%: {:.0f}\n Frame time: {:.1f}ms var: "
      "{:.1f}ms\n "
      "phys ticks/frame: {}{}\n draws: {} tris: {}\n tex cache: {}{} geo: {} shd: {}\n {}",
      frame.current_fps, frame.fps_1_low, frame.fps_01_low, mean * 1000.0f, sd * 1000.0f,
      frame.perf_physics_ticks, frame.perf_physics_ticks >= kMaxTicksPerUpdate ? " LATCHED!" : "",
      frame.perf_draw_calls, frame.perf_triangles, frame.perf_texture_cache,
      frame.perf_texture_cache > 200 ? " HIGH!" : "", frame.perf_geometry_cache, frame.perf_shader_cache,
      hud_sparkline(graph, 40));
}

std::string player_view(const DebugOverlayReads& reads) {
  const game::PlayerState& s = reads.state;
  const glm::vec3 p = s.position.vec(), v = s.velocity.vec();
  // Being off the ground wins over crouching, so a crouched jump reads "AIRBORNE".
  const std::string_view state = !s.is_grounded ? "AIRBORNE" : s.is_crouching ? "CROUCHED" : "GROUNDED";
  // The speed is the length of the full velocity, falling and rising included. Yaw and pitch are
  // held in radians and shown in degrees: 1.5708 becomes 90.0.
  return fmt::format(
      "PLAYER ───────────────────────────\n pos: ({:.1f}, {:.1f}, {:.1f})\n vel: ({:.1f}, {:.1f}, {:.1f})\n "
      "speed: "
      "{:.1f}\n yaw: {:.1f}° pitch: {:.1f}°\n state: {}",
      p.x, p.y, p.z, v.x, v.y, v.z, glm::length(v), s.yaw * 57.29578f, s.pitch * 57.29578f, state);
}

std::string server_view(const DebugOverlayReads& reads) {
  std::string_view phase = "WARMUP";
  switch (reads.phase) {
    case GamePhase::Warmup:
      break;
    case GamePhase::BuyPhase:
      phase = "BUY PHASE";
      break;
    case GamePhase::Playing:
      phase = "PLAYING";
      break;
    case GamePhase::RoundEnd:
      phase = "ROUND END";
      break;
  }
  // One is added to the remote players to count the local one.
  return fmt::format(
      "SERVER ───────────────────────────\n addr: {}\n tickrate: {} snaprate: {}\n players: {}\n phase: {} "
      "round: "
      "{}\n time: {}\n client tick: {}",
      reads.server_addr, game::kTicksPerSecond, game::kTicksPerSecond, reads.remote_players + 1, phase,
      reads.round_number, phase_clock_text(reads.phase_timer), reads.prediction.game_tick);
}

std::string input_view(const DebugOverlayReads& reads) {
  const game::PlayerInput& in = reads.input;
  std::string keys;
  const std::pair<bool, std::string_view> labels[] = {
      {in.forward, "[W]"},  {in.backward, "[S]"},  {in.left, "[A]"},   {in.right, "[D]"},
      {in.jump, "[SPACE]"}, {in.crouch, "[CTRL]"}, {in.reload, "[R]"}, {in.use_key, "[E]"}};
  // Labels keep the table's order, whatever order the keys were pressed in; forward and jump
  // together give "[W] [SPACE]".
  for (const auto& [held, label] : labels) {
    if (!held) continue;
    if (!keys.empty()) keys += ' ';
    keys += label;
  }
  if (keys.empty()) keys = "none";
  return fmt::format(
      "INPUT ────────────────────────────\n keys: {}\n mouse Δ: ({:.1f}, {:.1f})\n fire: {} reload: {}", keys,
      in.mouse_delta.x, in.mouse_delta.y, in.fire ? "ON" : "OFF", in.reload ? "ON" : "OFF");
}

}  // namespace frame_update_cpp

std::string debug_overlay_text(const DebugOverlayReads& reads, DebugOverlay view,
                               frame_update_cpp::Instant now) {
  using namespace frame_update_cpp;
  switch (view) {
    case DebugOverlay::None:
      return {};
    case DebugOverlay::Net:
      return net_view(reads, now);
    case DebugOverlay::Combat:
      return combat_view(reads);
    case DebugOverlay::Perf:
      return perf_view(reads);
    case DebugOverlay::Player:
      return player_view(reads);
    case DebugOverlay::Server:
      return server_view(reads);
    case DebugOverlay::Input:
      return input_view(reads);
  }
  return {};
}

void update_debug_overlay(DebugOverlayState& overlay, const DebugOverlayWidgets& widgets,
                          const DebugOverlayReads& reads,
                          const std::function<frame_update_cpp::Instant()>& clock,
                          torvu::PluginContext& context) {
  const DebugOverlay active = overlay.active_overlay;
  // Visibility is applied only after a change of view. This has to run before the early return
  // below, because switching to no view is also a change, and the widgets would otherwise stay on
  // screen.
  if (overlay.overlay_dirty) {
    torvu::UserInterface& ui = ui_container::first_mut(context.user_interfaces).user_interface();
    const bool visible = active != DebugOverlay::None;
    if (!widgets.background.is_none()) set_widget_visible(ui, widgets.background, visible);
    if (!widgets.text.is_none()) hud_set_visibility(ui, widgets.shadows, widgets.text, visible);
    overlay.overlay_dirty = false;
  }
  if (widgets.text.is_none() || active == DebugOverlay::None) return;
  // While a view is shown its text is built anew on each call; with no view or no text widget,
  // neither the clock nor the formatting is touched.
  std::string text = debug_overlay_text(reads, active, clock());
  torvu::UserInterface& ui = ui_container::first_mut(context.user_interfaces).user_interface();
  hud_set_text(ui, widgets.shadows, widgets.text, std::move(text));
}

namespace frame_update_cpp {

constexpr usize kFrameTimesKept = 500;
constexpr usize kSparklineKept = 60;
// How fast a prediction correction's visual offset is taken back, in metres per second.
constexpr f32 kRenderErrorDecay = 16.0f;

// Shortens the offset by a fixed distance per second and keeps its direction. An offset of 1.0 m
// over a frame of 1/64 s loses 0.25 m and becomes 0.75 m, so even the longest one that reconciling
// leaves, 1.6 m, is gone after 0.1 s.
glm::vec3 decayed(glm::vec3 error, f32 dt) {
  const f32 e = glm::length(error);
  // Written as a negation so that a NaN length also ends in a zero offset. It also keeps the
  // division below away from zero.
  if (!(e > 1e-5f)) return glm::vec3(0.0f);
  f32 step = kRenderErrorDecay * dt;
  if (std::isnan(step)) step = e;
  // The step is capped at the offset's own length, so a long frame ends at zero instead of
  // overshooting to the other side.
  return error * ((e - std::min(step, e)) / e);
}

}  // namespace frame_update_cpp

void record_drawn_frame(FrameStats& stats, LocalPrediction& prediction,
                        std::chrono::steady_clock::time_point now) {
  using namespace frame_update_cpp;
  ++stats.fps_frame_count;
  ++stats.frames_drawn;
  // The first drawn frame has no predecessor to measure from, so it only leaves its time for the
  // next one.
  if (stats.last_frame_wall) {
    const f32 dt = now > *stats.last_frame_wall
                       ? std::chrono::duration<f32>(now - *stats.last_frame_wall).count()
                       : 0.0f;
    // A clock that stood still or went back adds no sample and leaves the visual offset alone.
    if (dt > 0.0f) {
      stats.frame_times.push_back(dt);
      stats.frame_time_sparkline.push_back(dt);
      // One sample goes in and at most one comes out, oldest first, which keeps both lists at
      // their limits.
      if (stats.frame_time_sparkline.size() > kSparklineKept) stats.frame_time_sparkline.pop_front();
      if (stats.frame_times.size() > kFrameTimesKept) stats.frame_times.erase(stats.frame_times.begin());
      prediction.local_render_error = decayed(prediction.local_render_error, dt);
    }
  }
  stats.last_frame_wall = now;
}

void measure_driver_step(FrameStats& stats, game::log::LogGate& lines, std::string_view gate_key,
                         const game::PlayerState& state, game::u64 game_tick,
                         std::chrono::steady_clock::time_point start,
                         const std::function<std::chrono::steady_clock::time_point()>& clock) {
  constexpr f32 kSlowStepMs = 50.0f;
  const auto elapsed = [](std::chrono::steady_clock::time_point later,
                          std::chrono::steady_clock::time_point earlier) {
    return later > earlier ? std::chrono::nanoseconds(later - earlier) : std::chrono::nanoseconds(0);
  };
  const auto as_ms = [](std::chrono::nanoseconds d) {
    return static_cast<f32>(static_cast<game::f64>(d.count()) / 1e6);
  };
  const std::chrono::steady_clock::time_point end = clock();
  const std::chrono::nanoseconds step_time = elapsed(end, start);
  // Adds to the total that `update_frame_timing` reports and clears when its window closes.
  stats.update_ns_accum += static_cast<unsigned __int128>(step_time.count());
  const f32 step_ms = as_ms(step_time);
  // The gap runs from the end of the previous call to the end of this step, so it includes the
  // step itself. If the last call ended at 100 ms and this step runs from 130 to 160 ms, the step
  // takes 30 ms but the gap is 60 ms, and the warning is given.
  const f32 gap_ms = stats.last_update_wall ? as_ms(elapsed(end, *stats.last_update_wall)) : 0.0f;
  if (step_ms > kSlowStepMs || gap_ms > kSlowStepMs) {
    const game::WorldPos pos = state.position;
    // A loaded machine makes one a frame: a line a second, with how many were held back.
    VARLEN_LOG_GATED(lines, gate_key, end, game::log::Level::Warn, "client",
                     "[SLOW_FRAME] gap={:.1f}ms update={:.1f}ms tick={} pos=({:+.2f},{:+.2f},{:+.2f})",
                     gap_ms, step_ms, game_tick, pos.x, pos.y, pos.z);
  }
  // The clock is read again so that time spent writing the warning doesn't count towards the next
  // gap.
  stats.last_update_wall = clock();
}

void start_tick_clock(LocalPrediction& prediction, const game::PlayerState& state,
                      std::chrono::steady_clock::time_point now) {
  // Only the first call has an effect; setting the time again later would throw away the time
  // already owed to ticks. The previous position starts at the current one, so there is no
  // movement from a default position.
  if (prediction.last_physics_time) return;
  prediction.last_physics_time = now;
  prediction.prev_player_position = state.position.vec();
}

void run_due_ticks(LocalPrediction& prediction, FrameStats& stats, game::log::LogGate& lines,
                   std::string_view gate_key, const game::PlayerState& state, bool shown,
                   const std::function<std::chrono::steady_clock::time_point()>& clock,
                   const std::function<void()>& run_tick) {
  using frame_update_cpp::kTickTarget;
  constexpr f32 kSlowMs = 50.0f;
  constexpr f32 kSlowTickMs = 5.0f;
  const auto ms_between = [](std::chrono::steady_clock::time_point later,
                             std::chrono::steady_clock::time_point earlier) {
    return later > earlier
               ? static_cast<f32>(std::chrono::duration<game::f64, std::milli>(later - earlier).count())
               : 0.0f;
  };
  const std::chrono::steady_clock::time_point start = clock();
  start_tick_clock(prediction, state, start);
  // `start_tick_clock` has just made sure that `last_physics_time` holds a value. On the very
  // first call it equals `start`, so no time has passed yet.
  const u32 due = due_ticks(seconds_or_zero(start - *prediction.last_physics_time));
  const u32 ticks = std::min(due, kMaxTicksPerUpdate);
  stats.perf_physics_ticks = ticks;
  std::vector<f32> slow_tick_ms;
  for (u32 i = 0; i < ticks; ++i) {
    const std::chrono::steady_clock::time_point tick_start = clock();
    // The loop doesn't move `last_physics_time` itself. Unless `run_tick` does so, the same time
    // is due again at the next call.
    run_tick();
    const f32 ms = ms_between(clock(), tick_start);
    if (ms > kSlowTickMs) slow_tick_ms.push_back(ms);
  }
  // After a stall longer than the cap allows, the ticks beyond it are given up and the clock
  // restarts from this update. Otherwise the backlog would keep the following updates at the cap
  // as well.
  if (due > ticks) prediction.last_physics_time = start;
  if (ticks > 0) {
    const f32 stage_ms = ms_between(clock(), start);
    // A host's bot draws nothing: its frame rate and draws are nobody's to read.
    if (stats.frame_count % 500 == 0 && shown)
      VLOG_INFO(
          kTickTarget,
          "[PERF] fps={:.0f} frame={:.2f}ms phys_ticks={} ({:.2f}ms/tick) tex_cache={} draws={} tris={}",
          stats.current_fps, stage_ms, ticks, stage_ms / static_cast<f32>(ticks), stats.perf_texture_cache,
          stats.perf_draw_calls, stats.perf_triangles);
    if (stage_ms > kSlowMs) {
      f32 max = 0.0f, sum = 0.0f;
      // Maximum and average cover only the ticks above 5 ms. The list may be empty even in a slow
      // stage, since many ticks of 4 ms can add up to more than 50 ms, hence the check before the
      // division below.
      for (const f32 ms : slow_tick_ms) max = std::max(max, ms), sum += ms;
      VARLEN_LOG_GATED(
          lines, gate_key, start, game::log::Level::Warn, kTickTarget,
          "[SLOW_PHYSICS] total={:.1f}ms ticks={} slow_ticks={} max_tick={:.1f}ms avg_slow={:.1f}ms",
          stage_ms, ticks, slow_tick_ms.size(), max,
          slow_tick_ms.empty() ? 0.0f : sum / static_cast<f32>(slow_tick_ms.size()));
    }
  }
  // Read after the ticks, so the time they took counts as well. The alpha is the share of a tick
  // that has passed since `last_physics_time`: half a tick gives 0.5, more than a whole one is
  // held at 1, and a clock behind that time gives 0.
  const std::chrono::steady_clock::time_point now = clock();
  const f32 ahead =
      now > *prediction.last_physics_time ? seconds_or_zero(now - *prediction.last_physics_time) : 0.0f;
  prediction.render_alpha = std::min(1.0f, ahead / kTickSeconds);
}

}  // namespace varlen::client
