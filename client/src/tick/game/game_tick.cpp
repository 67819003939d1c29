/*
 * Runs one client update and the helpers around it. game_update checks the connection, brings the
 * HUD in line with the window, handles server messages, reconciles prediction, runs the physics
 * ticks that are due and then refreshes sound, effects and HUD. Reconciliation comes before the
 * ticks, so new input is simulated from the corrected state. The rest measures frame rate, sends
 * pings, and builds the debug overlay's text out of the counters kept in frame_stats, prediction
 * and tallies.
 */
#include "client/tick/game/game_tick.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include <fmt/format.h>

#include "client/app/end_process.hpp"
#include "client/hud/game/game_hud.hpp"
#include "client/net/network_client.hpp"
#include "client/scenario/test_input.hpp"
#include "client/tick/game/tick_stages.hpp"
#include "client/tick/tick_clock.hpp"
#include "client/ui/ui_container.hpp"
#include "client/ui/ui_widgets.hpp"
#include "game/character/character_instance.hpp"
#include "game/log.hpp"
#include "game/simulate.hpp"
#include "torvu-impl/engine/graphics_context.hpp"
#include "torvu-impl/engine/plugin.hpp"
#include "torvu-impl/engine/plugin_context.hpp"
#include "torvu-impl/engine/scene_container.hpp"
#include "torvu-impl/renderer/renderer.hpp"
#include "torvu-impl/scene/scene.hpp"

namespace varlen::client {

namespace game_tick_cpp {

constexpr std::string_view kTickTarget = "client::game_tick";
constexpr std::string_view kReconcileTarget = "client::game_net";
// Applied both to the physics stage and to the whole update, whereas kSlowTickMs judges a single
// tick; five ticks of 11 ms each would trip both.
constexpr f32 kSlowMs = 50.0f;
constexpr f32 kSlowTickMs = 5.0f;

f32 ms_between(Instant later, Instant earlier) {
  // An earlier reading that lies after the later one gives 0, so no negative duration reaches the
  // sums and logs.
  return later > earlier ? static_cast<f32>(std::chrono::duration<f64, std::milli>(later - earlier).count())
                         : 0.0f;
}

std::string_view animation_state_name(game::AnimationState state) {
  // The names are indexed by the enum's numeric value, so they must stay in the enum's order. A
  // value past the end prints a question mark rather than reading outside the array.
  static constexpr std::string_view kNames[] = {"Idle",     "Walking",   "Running",    "Jumping",
                                                "Falling",  "Landing",   "CrouchIdle", "CrouchWalking",
                                                "Shooting", "Reloading", "Throwing",   "KnifeAttacking",
                                                "Planting", "Defusing",  "Dead"};
  const auto i = static_cast<usize>(state);
  return i < std::size(kNames) ? kNames[i] : std::string_view("?");
}

void log_netdiag(Game& game, Instant now) {
  // The first call merely opens the window, so the first report comes a second later at the
  // earliest. Transition counts are per window and go back to zero with each report.
  if (!game.frame_stats.netdiag_window_start) game.frame_stats.netdiag_window_start = now;
  if (now - *game.frame_stats.netdiag_window_start < std::chrono::seconds(1)) return;
  VLOG_INFO(kTickTarget, "[NETDIAG] client remotes={} jitter={:.2f}ms latest_server_tick={}",
            game.remote.remote_players.size(), game.connection.snapshot_jitter_secs * 1000.0, game.interp.latest_server_tick);
  std::vector<PlayerId> ids;
  ids.reserve(game.interp.remote_anim_states.size());
  for (const auto& [id, state] : game.interp.remote_anim_states) ids.push_back(id);
  std::ranges::sort(ids, [](PlayerId a, PlayerId b) { return a.value < b.value; });
  for (const PlayerId id : ids) {
    RemoteAnimState& anim = game.interp.remote_anim_states[id];
    // A host's bot animates no character: their states are nobody's to read, and ten bots
    // telling each other's would be most of a hosted match's log.
    if (!game.presents_characters) {
      anim.transitions_this_window = 0;
      continue;
    }
    const auto remote = game.remote.remote_players.find(id);
    // A peer's name is theirs to choose: no control character reaches the log.
    const std::string name =
        remote != game.remote.remote_players.end() ? game::log::escape(remote->second.name) : "?";
    const glm::vec3 v = anim.smoothed_velocity;
    VLOG_INFO(kTickTarget,
              "[NETDIAG] pid={} name={} state={} transitions={} smoothed_v_h={:.2f} v_y={:.2f} grounded={}",
              id.value, name, animation_state_name(anim.last_state), anim.transitions_this_window,
              std::hypot(v.x, v.z), v.y, anim.smoothed_grounded);
    anim.transitions_this_window = 0;
  }
  game.frame_stats.netdiag_window_start = now;
  game.diagnostic_lines.age_out(now);
}

void sync_hud(Game& game, torvu::PluginContext& context) {
  torvu::InitializedGraphicsContext* graphics = context.graphics_context.as_initialized();
  if (graphics == nullptr) return;
  const glm::uvec2 size = graphics->window->inner_size();
  // A window of zero size, as when minimised, would give the HUD no area to lay out, so it is left
  // as it was.
  if (size.x == 0 || size.y == 0) return;
  UserInterfaceHost& host = ui_container::first_mut(context.user_interfaces);
  const glm::vec2 wanted(size);
  // A new window size or a requested rebuild takes the old HUD down, and the check after it
  // creates the next one in the same update once hud_created is false. A rebuild requested before
  // any HUD exists waits in the flag.
  if (wanted != host.screen_size() || (game.hud_pending_rebuild && game.hud.hud_created)) {
    game.hud_pending_rebuild = false;
    host.set_screen_size(wanted);
    take_down_hud(game, host.user_interface());
  }
  if (!game.hud.hud_created) {
    game.create_hud(context);
    game.hud.hud_created = true;
  }
}

void capture_due_screenshots(Game& game, torvu::GraphicsContext& graphics) {
  if (game.config.screenshot_interval > 0.0f &&
      game.prediction.elapsed_time - game.last_screenshot_time >= game.config.screenshot_interval) {
    // Counting restarts from the time of the shot, so a long stall yields one picture and not a
    // burst to catch up. An interval of zero or less turns these off.
    game.last_screenshot_time = game.prediction.elapsed_time;
    game.capture_screenshot(graphics, std::nullopt);
  }
  // The exchange clears the request as it is read, so each one is served once, even when the
  // capture gives no path; the event is then left out.
  if (game.harness.test_player && std::exchange(game.harness.test_player->request_screenshot, false)) {
    std::optional<std::string> label = std::exchange(game.harness.test_player->screenshot_label, std::nullopt);
    if (std::optional<std::string> path = game.capture_screenshot(graphics, std::move(label)))
      game.harness.test_player->record_event(ScreenshotCaptured{*path});
  }
}

void log_debug_frame(const Game& game) {
  if (!game.config.debug_verbose || game.frame_stats.frame_count % 60 != 0) return;
  const game::PlayerState& s = game.player.state;
  VLOG_INFO("client::game_misc",
            "[DEBUG] frame={} time={:.1f}s pos=({:.1f},{:.1f},{:.1f}) yaw={:.2f} pitch={:.2f} hp={} "
            "remote_players={} "
            "spawns_red={} spawns_blue={}",
            game.frame_stats.frame_count, game.prediction.elapsed_time, s.position.x, s.position.y,
            s.position.z, s.yaw, s.pitch, s.health.get(), game.remote.remote_players.size(),
            game.map_scene.spawns_red.size(), game.map_scene.spawns_blue.size());
}

// Collects the durations of ticks slower than kSlowTickMs, so the slow-stage warning can tell one
// long tick from many middling ones.
struct PhysicsReport {
  std::vector<f32> slow_tick_ms;
};

void run_due_ticks(Game& game, torvu::PluginContext& context, PhysicsReport& report) {
  const auto& clock = game.run_services.monotonic_clock;
  const Instant start = clock();
  if (!game.prediction.last_physics_time) game.prediction.last_physics_time = start;
  const u32 due = due_ticks(seconds_or_zero(start - *game.prediction.last_physics_time));
  const u32 ticks = std::min(due, kMaxTicksPerUpdate);
  game.frame_stats.perf_physics_ticks = ticks;
  for (u32 i = 0; i < ticks; ++i) {
    const Instant tick_start = clock();
    game.run_single_physics_tick(context);
    const f32 ms = ms_between(clock(), tick_start);
    if (ms > kSlowTickMs) report.slow_tick_ms.push_back(ms);
  }
  // More ticks were due than the cap allows, so the remainder is forgotten: with 10 due and a cap
  // of 4, say, 6 are dropped. Keeping them would make each later update start behind and hit the
  // cap again.
  if (due > ticks) game.prediction.last_physics_time = start;
  if (ticks > 0) {
    const f32 stage_ms = ms_between(clock(), start);
    if (game.frame_stats.frame_count % 500 == 0)
      VLOG_INFO(
          kTickTarget,
          "[PERF] fps={:.0f} frame={:.2f}ms phys_ticks={} ({:.2f}ms/tick) tex_cache={} draws={} tris={}",
          game.frame_stats.current_fps, stage_ms, ticks, stage_ms / static_cast<f32>(ticks),
          game.frame_stats.perf_texture_cache, game.frame_stats.perf_draw_calls,
          game.frame_stats.perf_triangles);
    if (stage_ms > kSlowMs) {
      const auto& slow = report.slow_tick_ms;
      f32 max = 0.0f, sum = 0.0f;
      for (const f32 ms : slow) max = std::max(max, ms), sum += ms;
      VLOG_WARN(kTickTarget,
                "[SLOW_PHYSICS] total={:.1f}ms ticks={} slow_ticks={} max_tick={:.1f}ms avg_slow={:.1f}ms",
                stage_ms, ticks, slow.size(), max, slow.empty() ? 0.0f : sum / static_cast<f32>(slow.size()));
    }
  }
  const Instant now = clock();
  // How far the present lies past the last tick, as a share of one tick: a quarter of a tick gives
  // 0.25. The cap at 1 keeps a slow update from pointing beyond the next tick.
  const f32 ahead = now > *game.prediction.last_physics_time
                        ? seconds_or_zero(now - *game.prediction.last_physics_time)
                        : 0.0f;
  game.prediction.render_alpha = std::min(1.0f, ahead / kTickSeconds);
}

void finish(Game& game, int status) {
  // A supplied handler takes the place of ending the process for real, so this can return to its
  // caller.
  if (game.run_services.end_process) {
    game.run_services.end_process(status);
    return;
  }
  end_process(status);
}

// The verdict once the script has ended, on every update of the grace; ends the process when it
// is due.
void judge_test(Game& game) {
  TestInputPlayer& runner = *game.harness.test_player;
  if (!runner.verdict_due()) return;
  GameScenarioHost host(game);
  if (const std::optional<int> status = runner.judge(
          game.prediction.game_tick, game.harness.test_complete_tick, game.config.exit_on_complete, host))
    finish(game, *status);
}

const torvu::Graph* scene_graph(Game& game, torvu::PluginContext& context) {
  if (game.scene.is_none()) return nullptr;
  // An invalid handle stops the program.
  return &context.scenes.pool.borrow_mut(game.scene).graph;
}

}  // namespace game_tick_cpp

void Game::game_update(torvu::PluginContext& context) {
  using namespace game_tick_cpp;
  const auto& clock = run_services.monotonic_clock;
  const Instant start = clock();
  Instant mark = start;
  // Each call returns the time since the previous one and moves the mark, so the stages can't
  // overlap and a stage added between two laps is charged to the later one.
  const auto lap = [&] {
    const Instant now = clock();
    const f32 ms = ms_between(now, mark);
    mark = now;
    return ms;
  };

  log_netdiag(*this, start);
  const f32 netdiag_ms = lap();
  update_dynamic_crosshair(*this, context);
  const f32 crosshair_ms = lap();
  // True ends the update here, before any message or tick is handled.
  if (check_connection_watchdog(context)) return;
  const f32 timeout_ms = lap();
  sync_hud(*this, context);
  const f32 hud_sync_ms = lap();

  if (__builtin_add_overflow(frame_stats.frame_count, 1, &frame_stats.frame_count)) std::abort();
  if (harness.test_player) harness.test_player->record_event(FrameTick{clock()});
  if (interp.last_snapshot_recv) advance_remote_interpolation(clock(), /*frame_update=*/true);
  capture_due_screenshots(*this, context.graphics_context);
  log_debug_frame(*this);
  receive_and_process_server_messages(context);
  // The graph is looked up after the messages are handled, so if they change the scene the old one
  // isn't used.
  reconcile_prediction(*this, scene_graph(*this, context));
  const f32 pre_physics_ms = lap();

  PhysicsReport report;
  run_due_ticks(*this, context, report);
  const f32 physics_ms = lap();
  update_audio_and_vfx(context);
  const f32 av_ms = lap();
  // Without a window there is no HUD to refresh.
  if (hud.hud_created) update_hud_content(context);
  const f32 hud_content_ms = lap();
  if (harness.test_player) judge_test(*this);
  const f32 test_ms = lap();

  const f32 total_ms = ms_between(clock(), start);
  if (total_ms > kSlowMs)
    VLOG_WARN(kTickTarget,
              "[SLOW_UPDATE] total={:.1f}ms  netdiag={:.1f} crosshair={:.1f} timeout={:.1f} hud_sync={:.1f} "
              "pre_physics={:.1f} physics={:.1f} av={:.1f} hud_content={:.1f} test={:.1f}",
              total_ms, netdiag_ms, crosshair_ms, timeout_ms, hud_sync_ms, pre_physics_ms, physics_ms, av_ms,
              hud_content_ms, test_ms);
}

// ---- Prediction ----

void reset_prediction(Game& game) {
  // Clearing both matters: an answer left pending would be compared with a history it doesn't
  // belong to.
  game.prediction.predicted_states.clear();
  game.prediction.pending_reconcile.reset();
}

// Anything the movement simulation carries from tick to tick has to be in this list, jump and
// ground timers included. A field left out would keep its present value during a replay and make
// the result drift from the first run.
void copy_movement_state(game::PlayerState& into, const game::PlayerState& from) {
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

namespace game_tick_cpp {

bool finite(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace game_tick_cpp

// Compares the server's answer for one tick with what was predicted for it, and on a real
// difference rewinds to that tick and runs the later ones again. With ticks 10 to 13 in the
// history and an answer for 11, i is 1, ticks 12 and 13 are replayed, and 10 and 11 are dropped at
// the end. The answer is taken out first, so it is used at most once.
void reconcile_prediction(Game& game, const torvu::Graph* scene) {
  using namespace game_tick_cpp;
  std::optional<PendingReconcile> pending = std::exchange(game.prediction.pending_reconcile, std::nullopt);
  if (!pending) return;
  const PendingReconcile& server = *pending;
  // NaN would fail both tolerance tests below and so be written into the player's state. Nothing
  // is dropped from the history here, so a later answer can still be used.
  if (!finite(server.position) || !finite(server.velocity)) {
    VLOG_WARN(kReconcileTarget, "reconcile: dropping non-finite server state at tick {}",
              server.acked_tick.value);
    return;
  }
  auto& history = game.prediction.predicted_states;
  // Tick 0 counts as no answer. A tick that isn't in the history, for instance one already
  // dropped, leaves both state and history alone.
  if (server.acked_tick.value == 0 || history.empty()) return;
  usize i = 0;
  while (i < history.size() && history[i].client_tick != server.acked_tick) ++i;
  if (i == history.size()) return;

  const PredictedTick& entry = history[i];
  const glm::vec3 predicted = entry.state_after.position.vec();
  const f32 pos_error = glm::length(server.position - predicted);
  const f32 vel_error = glm::length(server.velocity - entry.state_after.velocity.vec());
  // Removes everything up to and including the answered tick, i + 1 entries. entry refers to one
  // of them, so it must not be read after this call.
  const auto drop_through = [&] {
    for (usize k = 0; k <= i; ++k) history.pop_front();
  };
  // Both errors must be small. A drift of 0.1 m with a speed difference of 0.2 m/s is accepted and
  // the prediction stands.
  if (pos_error < 0.15f && vel_error < 0.5f) {
    drop_through();
    return;
  }
  // Catches a server position far down in the void while the client predicted one well above: at y
  // = 20 against -12 the gap is 32, so the answer is ignored yet counted. At y = 2 the gap is 14
  // and the correction goes ahead.
  if (server.position.y < -10.0f && predicted.y - server.position.y > 25.0f) {
    VLOG_WARN(kReconcileTarget,
              "reconcile: ignoring spawn-fall drift {:.1f}m (server in void at y={:.1f}) at tick {} "
              "client=[{}, {}, {}] "
              "server=[{}, {}, {}]",
              pos_error, server.position.y, server.acked_tick.value, predicted.x, predicted.y, predicted.z,
              server.position.x, server.position.y, server.position.z);
    if (__builtin_add_overflow(game.prediction.reconcile_snap_count, 1,
                               &game.prediction.reconcile_snap_count))
      std::abort();
    drop_through();
    return;
  }

  VLOG_DEBUG(kReconcileTarget, "reconcile snap: tick={} pos_drift={:.3f}m vel_drift={:.3f}m/s",
             server.acked_tick.value, pos_error, vel_error);
  // A correction caused by velocity alone isn't counted as a snap.
  if (pos_error >= 0.15f &&
      __builtin_add_overflow(game.prediction.reconcile_snap_count, 1, &game.prediction.reconcile_snap_count))
    std::abort();
  // Jumps of 5 m or more stay out of the recorded maximum, so a teleport doesn't hide the size of
  // ordinary corrections.
  if (pos_error < 5.0f && pos_error > game.prediction.reconcile_max_correction_m)
    game.prediction.reconcile_max_correction_m = pos_error;

  game::PlayerState& state = game.player.state;
  const glm::vec3 old_position = state.position.vec();
  // Only the movement is the server's answer here: health, life and team come with their own
  // messages, and a history entry may predate a heal or a respawn.
  copy_movement_state(state, entry.state_after);
  // The answer brings position and velocity; crouch, jump and ground timers come from the entry
  // predicted for that same tick, so the replay starts from one consistent moment.
  state.position = game::WorldPos(server.position);
  state.velocity = game::WorldVec(server.velocity);

  // The ticks after the answered one are run again where they are, then the answered ones go:
  // no list is made, and the scratch state and the records keep their contact lists' room.
  game::PlayerState scratch;
  // Each tick uses the input, sensitivity, inversion and weight stored with it, so a setting
  // changed since doesn't alter the past.
  for (usize k = i + 1; k < history.size(); ++k) {
    PredictedTick& tick = history[k];
    // The simulation may change more than movement, so it works on a copy and just the movement
    // fields are taken back.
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
    // Later answers are compared with the corrected path, not with the discarded one; otherwise
    // the same error would be found again.
    tick.state_after = state;
  }
  drop_through();

  const glm::vec3 new_position = state.position.vec();
  // Holds old minus new, so adding it to the new position gives the old one: moving from x = 5.0
  // to 4.7 adds 0.3. Repeated corrections add up, and past 1.6 m the offset is dropped altogether.
  game.prediction.local_render_error += old_position - new_position;
  if (glm::length(game.prediction.local_render_error) > 1.6f)
    game.prediction.local_render_error = glm::vec3(0.0f);
  game.prediction.prev_player_position = new_position;
}

// ---- Frame timing and ping ----

void update_frame_timing(Game& game, torvu::PluginContext& context) {
  using namespace game_tick_cpp;
  if (game.frame_stats.update_count != ~u32(0)) ++game.frame_stats.update_count;
  const Instant now = game.run_services.monotonic_clock();
  if (!game.frame_stats.fps_wall_clock) game.frame_stats.fps_wall_clock = now;
  const f32 wall = seconds_or_zero(now - *game.frame_stats.fps_wall_clock);
  // Rates divide by the time really passed, not by one second: 150 frames in 1.25 s make 120 per
  // second. The counters are cleared together with the clock, since each rate needs both to cover
  // the same span.
  if (wall >= 1.0f) {
    game.frame_stats.current_fps = static_cast<f32>(game.frame_stats.fps_frame_count) / wall;
    const f32 updates = static_cast<f32>(game.frame_stats.update_count) / wall;
    if (const auto lows = frame_time_lows(game.frame_stats.frame_times))
      std::tie(game.frame_stats.fps_1_low, game.frame_stats.fps_01_low) = *lows;
    const f64 update_ms = static_cast<f64>(game.frame_stats.update_ns_accum) / 1'000'000.0;
    const f64 other_ms = std::max(static_cast<f64>(wall) * 1000.0 - update_ms, 0.0);
    VLOG_INFO(
        kTickTarget,
        "[FPS] updates/sec={:.0f} renders/sec={:.0f} 1%={:.0f} 0.1%={:.0f} wall={:.3f}s update_ms={:.0f} "
        "other_ms={:.0f}",
        updates, game.frame_stats.current_fps, game.frame_stats.fps_1_low, game.frame_stats.fps_01_low, wall,
        update_ms, other_ms);
    game.frame_stats.update_count = 0;
    game.frame_stats.fps_timer = 0.0f;
    game.frame_stats.fps_frame_count = 0;
    game.frame_stats.update_ns_accum = 0;
    game.frame_stats.fps_wall_clock = now;
  } else {
    game.frame_stats.fps_timer += context.dt;
  }

  game.connection.ping_send_timer += context.dt;
  if (game.connection.ping_send_timer >= 1.0f) {
    // Setting zero rather than subtracting a second means a long frame sends one ping, not
    // several. The timer restarts even without a network.
    game.connection.ping_send_timer = 0.0f;
    if (game.network) {
      const auto since_epoch = game.run_services.wall_clock().time_since_epoch();
      const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count();
      // The ping carries wall-clock milliseconds, and a clock set before the epoch sends 0 instead
      // of a huge unsigned number.
      game.network->send(proto::ClientMessage{
          proto::ClientMessage::Ping{.client_time = ms > 0 ? static_cast<u64>(ms) : 0,
                                     .ping_ms = saturate_ping_ms(game.connection.current_ping_ms)}});
    }
  }

  if (torvu::InitializedGraphicsContext* graphics = context.graphics_context.as_initialized();
      graphics != nullptr && graphics->renderer && graphics->renderer->scene_renderer) {
    const torvu::RendererStatistics& stats = graphics->renderer->scene_renderer->statistics();
    game.frame_stats.perf_texture_cache = stats.texture_cache_size;
    game.frame_stats.perf_geometry_cache = stats.geometry_cache_size;
    game.frame_stats.perf_shader_cache = stats.shader_cache_size;
    game.frame_stats.perf_draw_calls = stats.geometry.draw_calls;
    game.frame_stats.perf_triangles = stats.geometry.triangles;
  }
}

// ---- Debug overlay ----

namespace game_tick_cpp {

std::string net_view(Game& game, Instant now) {
  if (!game.network) return "NET ──────────────────────────────\n not connected";
  (void)now;
  const NetStatsSnapshot stats = game.network->stats_snapshot();
  u32 min = 0, max = 0;
  u64 sum = 0;  // 30 samples of 32 bits fit in 64
  std::vector<f32> graph;
  graph.reserve(game.ping_history.size());
  // The first sample seeds both bounds; starting min from 0 would pin it there. Samples of 20, 30
  // and 70 give min 20, avg 40 and max 70.
  bool first = true;
  for (const u32 ms : game.ping_history) {
    min = first ? ms : std::min(min, ms);
    max = first ? ms : std::max(max, ms);
    first = false;
    sum += ms;
    graph.push_back(static_cast<f32>(ms));
  }
  const u64 avg = game.ping_history.empty() ? 0 : sum / game.ping_history.size();
  return fmt::format(
      "NET ──────────────────────────────\n RTT: {}ms min:{} avg:{} max:{}\n jitter: {:.1f}ms loss: "
      "{:.1f}%\n ↑ {:.1f} "
      "KiB/s {:.0f} pkt/s\n ↓ {:.1f} KiB/s {:.0f} pkt/s\n snap: {:.0f}/s reconcile: {}\n {} ping",
      game.connection.current_ping_ms, min, avg, max, stats.snapshot_jitter_ms, stats.snapshot_loss_pct,
      stats.sent_bytes_per_sec / 1024.0f, stats.sent_packets_per_sec, stats.recv_bytes_per_sec / 1024.0f,
      stats.recv_packets_per_sec, stats.snapshots_per_sec, game.prediction.reconcile_snap_count,
      Game::sparkline(graph, 30));
}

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
  // A line break in a name would push the rest of the entry onto another line.
  std::string out;
  out.reserve(text.size());
  for (const char c : text)
    if (c != '\n' && c != '\r') out += c;
  return out;
}

std::string combat_view(const Game& game) {
  // Ratios with nothing to divide by show 0. Headshots are measured against hits, not shots: 40
  // shots, 10 hits and 4 headshots read ACC 25% and HS 40%.
  const f32 acc = game.tallies.session_shots_fired == 0 ? 0.0f
                                                : static_cast<f32>(game.tallies.session_shots_hit) /
                                                      static_cast<f32>(game.tallies.session_shots_fired) * 100.0f;
  const f32 hs = game.tallies.session_shots_hit == 0 ? 0.0f
                                             : static_cast<f32>(game.tallies.session_headshots) /
                                                   static_cast<f32>(game.tallies.session_shots_hit) * 100.0f;
  std::string text = fmt::format(
      "COMBAT ───────────────────────────\n Session: DMG {:.0f} ACC {:.0f}% HS {:.0f}%\n K/D {}/{} Shots: {}",
      game.tallies.my_damage, acc, hs, game.tallies.my_kills, game.tallies.my_deaths, game.tallies.session_shots_fired);
  if (!game.tallies.combat_log.empty()) {
    text += "\n ─── Recent ───";
    const usize n = game.tallies.combat_log.size();
    for (usize k = 0; k < std::min<usize>(n, 8); ++k) {
      // Counts back from the end, so the newest event comes first and up to eight are shown.
      const CombatEvent& e = game.tallies.combat_log[n - 1 - k];
      text += fmt::format("\n [{:.1f}s] {} {} {} {:.0f} {}", e.game_time, combat_kind_label(e.event_type),
                          without_newlines(e.other_player), e.weapon, e.damage, e.hit_zone);
    }
  }
  return text;
}

std::string perf_view(const Game& game) {
  f32 mean = 0.0f, sd = 0.0f;
  if (!game.frame_stats.frame_times.empty()) {
    const auto n = static_cast<f32>(game.frame_stats.frame_times.size());
    for (const f32 t : game.frame_stats.frame_times) mean += t;
    mean /= n;
    // The mean is needed before this second pass. Frame times of 10 and 20 ms give a mean of 15
    // and, after var:, a standard deviation of 5.
    f32 sq = 0.0f;
    for (const f32 t : game.frame_stats.frame_times) sq += (t - mean) * (t - mean);
    sd = std::sqrt(sq / n);
  }
  const std::vector<f32> graph(game.frame_stats.frame_time_sparkline.begin(),
                               game.frame_stats.frame_time_sparkline.end());
  // LATCHED! marks an update that ran as many ticks as the cap allows, which is also when a
  // backlog may have been dropped.
  return fmt::format(
      "PERF ─────────────────────────────\n FPS: {:.0f} 1%: {:.0f} 0.1%: {:.0f}\n Frame time: {:.1f}ms var: "
      "{:.1f}ms\n "
      "phys ticks/frame: {}{}\n draws: {} tris: {}\n tex cache: {}{} geo: {} shd: {}\n {}",
      game.frame_stats.current_fps, game.frame_stats.fps_1_low, game.frame_stats.fps_01_low, mean * 1000.0f,
      sd * 1000.0f, game.frame_stats.perf_physics_ticks,
      game.frame_stats.perf_physics_ticks >= kMaxTicksPerUpdate ? " LATCHED!" : "",
      game.frame_stats.perf_draw_calls, game.frame_stats.perf_triangles, game.frame_stats.perf_texture_cache,
      game.frame_stats.perf_texture_cache > 200 ? " HIGH!" : "", game.frame_stats.perf_geometry_cache,
      game.frame_stats.perf_shader_cache, Game::sparkline(graph, 40));
}

std::string player_view(const Game& game) {
  const game::PlayerState& s = game.player.state;
  const glm::vec3 p = s.position.vec(), v = s.velocity.vec();
  // Being off the ground outranks crouching, so a crouched player in the air reads AIRBORNE.
  const std::string_view state = !s.is_grounded ? "AIRBORNE" : s.is_crouching ? "CROUCHED" : "GROUNDED";
  // Speed is the full vector length, so falling counts towards it. The factor 57.29578 turns
  // radians into degrees: 1.0 shows as 57.3.
  return fmt::format(
      "PLAYER ───────────────────────────\n pos: ({:.1f}, {:.1f}, {:.1f})\n vel: ({:.1f}, {:.1f}, {:.1f})\n "
      "speed: "
      "{:.1f}\n yaw: {:.1f}° pitch: {:.1f}°\n state: {}",
      p.x, p.y, p.z, v.x, v.y, v.z, glm::length(v), s.yaw * 57.29578f, s.pitch * 57.29578f, state);
}

std::string server_view(const Game& game) {
  std::string_view phase = "WARMUP";
  switch (game.match.game_phase) {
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
  // The player count adds one to remote_players for the local player.
  return fmt::format(
      "SERVER ───────────────────────────\n addr: {}\n tickrate: {} snaprate: {}\n players: {}\n phase: {} "
      "round: "
      "{}\n time: {}\n client tick: {}",
      game.config.server_addr, game::kTicksPerSecond, game::kTicksPerSecond,
      game.remote.remote_players.size() + 1, phase, game.match.round_number,
      phase_clock_text(game.match.phase_timer), game.prediction.game_tick);
}

std::string input_view(const Game& game) {
  const game::PlayerInput& in = game.controls.input;
  std::string keys;
  const std::pair<bool, std::string_view> labels[] = {
      {in.forward, "[W]"},  {in.backward, "[S]"},  {in.left, "[A]"},   {in.right, "[D]"},
      {in.jump, "[SPACE]"}, {in.crouch, "[CTRL]"}, {in.reload, "[R]"}, {in.use_key, "[E]"}};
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

}  // namespace game_tick_cpp

std::string debug_overlay_text(Game& game, DebugOverlay view, Instant now) {
  using namespace game_tick_cpp;
  switch (view) {
    case DebugOverlay::None:
      return {};
    case DebugOverlay::Net:
      return net_view(game, now);
    case DebugOverlay::Combat:
      return combat_view(game);
    case DebugOverlay::Perf:
      return perf_view(game);
    case DebugOverlay::Player:
      return player_view(game);
    case DebugOverlay::Server:
      return server_view(game);
    case DebugOverlay::Input:
      return input_view(game);
  }
  return {};
}

// Visibility is applied when overlay_dirty says the view has changed, while the text is rebuilt on
// each call as long as a view is shown, so the figures stay current and a hidden overlay costs no
// formatting.
void update_debug_overlay(Game& game, torvu::PluginContext& context) {
  if (game.overlay_dirty) {
    torvu::UserInterface& ui = ui_container::first_mut(context.user_interfaces).user_interface();
    const bool visible = game.active_overlay != DebugOverlay::None;
    if (!game.hud.overlay_bg.is_none()) set_widget_visible(ui, game.hud.overlay_bg, visible);
    if (!game.hud.overlay_text.is_none())
      hud_set_visibility(ui, game.hud.hud_text_shadows, game.hud.overlay_text, visible);
    game.overlay_dirty = false;
  }
  if (game.hud.overlay_text.is_none() || game.active_overlay == DebugOverlay::None) return;
  std::string text = debug_overlay_text(game, game.active_overlay, game.run_services.monotonic_clock());
  torvu::UserInterface& ui = ui_container::first_mut(context.user_interfaces).user_interface();
  hud_set_text(ui, game.hud.hud_text_shadows, game.hud.overlay_text, std::move(text));
}

}  // namespace varlen::client
