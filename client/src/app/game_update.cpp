// The frame update as the whole `Game` runs it: the diagnostics, the HUD's size, the server's
// messages, the due ticks, the audio, effects and HUD of the frame and a scenario's verdict, in
// order, each stage on the records it reads.
#include <cstdlib>
#include <optional>
#include <utility>

#include <fmt/format.h>

#include "client/app/game_join.hpp"
#include "client/app/game_steps.hpp"
#include "client/app/game_struct.hpp"
#include "client/app/game_tick_stages.hpp"
#include "client/hud/game/hud_build.hpp"
#include "client/net/game/snapshot_messages.hpp"
#include "client/net/message_check.hpp"
#include "client/scenario/test_input.hpp"
#include "client/tick/game/frame_update.hpp"
#include "client/ui/ui_container.hpp"
#include "game/character/character_instance.hpp"
#include "game/log.hpp"
#include "game/log_gate.hpp"
#include "torvu-impl/engine/graphics_context.hpp"
#include "torvu-impl/engine/plugin_context.hpp"
#include "torvu-impl/engine/scene_container.hpp"
#include "torvu-impl/scene/scene.hpp"

namespace varlen::client {

namespace game_update_cpp {

constexpr std::string_view kTickTarget = "client::game_tick";
// The comparison is strict: an update of exactly 50 ms is not reported.
constexpr f32 kSlowMs = 50.0f;

// A clock that went backwards gives 0, so no stage in the slow-update line shows a negative time.
f32 ms_between(Instant later, Instant earlier) {
  return later > earlier ? static_cast<f32>(std::chrono::duration<f64, std::milli>(later - earlier).count())
                         : 0.0f;
}

// Once a second the network diagnostics' lines, and the gates of repeated lines aged.
void log_netdiag(Game& game, Instant now) {
  // The first call opens the window and then returns, as no time has passed in it yet; the first
  // lines come at least a second later.
  if (!game.frame_stats.netdiag_window_start) game.frame_stats.netdiag_window_start = now;
  if (now - *game.frame_stats.netdiag_window_start < std::chrono::seconds(1)) return;
  snapshot_messages::log_netdiag_lines(game.interp, game.remote_anims, game.remote, game.connection, game.presents_characters);
  // The next window starts from now and not from the old start plus a second, so a stall of five
  // seconds is followed by one set of lines and not five.
  game.frame_stats.netdiag_window_start = now;
  game.diagnostic_lines.age_out(now);
  if (game.message_check_warnings) game.message_check_warnings->lines().age_out(now);
}

void sync_hud(Game& game, torvu::PluginContext& context) {
  torvu::InitializedGraphicsContext* graphics = context.graphics_context.as_initialized();
  if (graphics == nullptr) return;
  const glm::uvec2 size = graphics->window->inner_size();
  // A minimised window can report a zero side. Returning here leaves the HUD and any pending
  // rebuild as they are until a usable size is back.
  if (size.x == 0 || size.y == 0) return;
  UserInterfaceHost& host = ui_container::first_mut(context.user_interfaces);
  const glm::vec2 wanted(size);
  // On a change from 1280x720 to 1920x1080 the HUD is taken down here and built again below in the
  // same call. The new size is stored before that, so the next update compares equal and does not
  // rebuild again.
  if (wanted != host.screen_size() || (game.hud.hud_pending_rebuild && game.hud.hud_created)) {
    game.hud.hud_pending_rebuild = false;
    host.set_screen_size(wanted);
    take_down_hud(game, host.user_interface());
  }
  if (!game.hud.hud_created) {
    game.create_hud(context);
    game.hud.hud_created = true;
  }
}

void capture_due_screenshots(Game& game, torvu::GraphicsContext& graphics) {
  // An interval of zero or less turns the timed captures off. The next one is counted from the
  // actual capture: with an interval of 5, one taken at 17.3 puts the next at 22.3 or later.
  if (game.config.screenshot_interval > 0.0f &&
      game.prediction.elapsed_time - game.screenshots.last_screenshot_time >= game.config.screenshot_interval) {
    game.screenshots.last_screenshot_time = game.prediction.elapsed_time;
    game.capture_screenshot(graphics, std::nullopt);
  }
  // The request and its label are cleared before the capture, so a failed one is not tried again
  // and its label cannot stick to a later one. The event is recorded just when a path came back.
  if (game.harness.test_player && std::exchange(game.harness.test_player->request_screenshot, false)) {
    std::optional<std::string> label =
        std::exchange(game.harness.test_player->screenshot_label, std::nullopt);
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

// The verdict once the script has ended, on every update of the grace; ends the process when it
// is due.
void judge_test(Game& game) {
  // The caller must have checked that there is a scenario player. An empty result from judge means
  // the run goes on, and a later update asks again.
  TestInputPlayer& runner = *game.harness.test_player;
  if (!runner.verdict_due()) return;
  GameScenarioHost host(game);
  if (const std::optional<int> status = runner.judge(
          game.prediction.game_tick, game.harness.test_complete_tick, game.config.exit_on_complete, host))
    game.run_services.end_run(*status);
}

// Null without a scene, which reconcile_prediction is handed as it is. The pointer is fetched at
// the moment of use, after the server's messages have been handled, and should not be kept across
// updates.
const torvu::Graph* scene_graph(Game& game, torvu::PluginContext& context) {
  if (game.scene.is_none()) return nullptr;
  // An invalid handle stops the program.
  return &context.scenes.pool.borrow_mut(game.scene).graph;
}

}  // namespace game_update_cpp

void prepare_first_match_frame(Game& game, torvu::PluginContext& context) {
  using namespace game_update_cpp;
  sync_hud(game, context);
  // Started after the HUD is in place, so the time spent building it does not come due as ticks in
  // the first update of the match.
  start_tick_clock(game.prediction, game.player.state, game.run_services.monotonic_clock());
  if (game.hud.hud_created) game.update_hud_content(context);
}

void Game::game_update(torvu::PluginContext& context) {
  using namespace game_update_cpp;
  const auto& clock = run_services.monotonic_clock;
  const Instant start = clock();
  Instant mark = start;
  // Each lap ends one stage and begins the next, so no time falls between them: readings at 0, 2
  // and 7 ms give laps of 2 and 5.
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
  // True ends the update here: no messages, ticks or HUD refresh follow, and a scenario gets no
  // verdict from this update.
  if (check_connection_watchdog(context)) return;
  const f32 timeout_ms = lap();
  sync_hud(*this, context);
  const f32 hud_sync_ms = lap();

  if (__builtin_add_overflow(frame_stats.frame_count, 1, &frame_stats.frame_count)) std::abort();
  if (harness.test_player) harness.test_player->record_event(FrameTick{clock()});
  // Waits for a first snapshot, as there is nothing to interpolate before it. It runs ahead of
  // this update's messages, so it works on the snapshots that earlier updates took in.
  if (interp.last_snapshot_recv)
    snapshot_messages::advance_remote_interpolation(interp, remote, remote_anims, connection, clock(),
                                                    /*frame_update=*/true, config.net_sim_trace);
  capture_due_screenshots(*this, context.graphics_context);
  log_debug_frame(*this);
  // The order matters: messages bring the server's state, the reconciliation corrects the player
  // by it, and the due ticks then start from the corrected state. Ticks run first would be
  // predicted from a state about to be replaced.
  receive_and_process_server_messages(context);
  reconcile_prediction(
      prediction, correction, player.state, scene_graph(*this, context),
      [this](u32& held) { return join::pass_server_warning(*this, ServerWarning::ReconcileState, held); });
  const f32 pre_physics_ms = lap();

  // The callback may run several times or not at all in one update, so nothing that must happen
  // once a frame belongs in it. Sound, effects and HUD come after it and show the state of the
  // last tick run.
  run_due_ticks(prediction, frame_stats, diagnostic_lines, kSlowStepLines, player.state, presents_characters,
                clock, [&] { run_single_physics_tick(context); });
  const f32 physics_ms = lap();
  update_audio_and_vfx(context);
  const f32 av_ms = lap();
  // Without a window there is no HUD to refresh.
  if (hud.hud_created) update_hud_content(context);
  const f32 hud_content_ms = lap();
  if (harness.test_player) judge_test(*this);
  const f32 test_ms = lap();

  const f32 total_ms = ms_between(clock(), start);
  // Slow updates come in runs on a busy machine: a line a second, with how many were held back.
  if (total_ms > kSlowMs)
    VARLEN_LOG_GATED(diagnostic_lines, Game::kSlowStepLines, start, game::log::Level::Warn, kTickTarget,
                     "[SLOW_UPDATE] total={:.1f}ms  netdiag={:.1f} crosshair={:.1f} timeout={:.1f} hud_sync={:.1f} "
                     "pre_physics={:.1f} physics={:.1f} av={:.1f} hud_content={:.1f} test={:.1f}",
                     total_ms, netdiag_ms, crosshair_ms, timeout_ms, hud_sync_ms, pre_physics_ms, physics_ms, av_ms,
                     hud_content_ms, test_ms);
}

}  // namespace varlen::client
