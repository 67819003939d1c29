#include "client/app/game_struct.hpp"

#include <array>
#include <type_traits>
#include <utility>
#include <numbers>

#include <algorithm>
#include <cmath>
#include <limits>

#include "client/app/game_steps.hpp"
#include "client/config/display_mode.hpp"
#include "client/host/process_end.hpp"
#include "client/hud/game/hud_build.hpp"
#include "client/map/shader_watcher.hpp"
#include "client/net/network_client.hpp"
#include "client/scenario/test_scenarios.hpp"
#include "client/state/debug_names.hpp"
#include "client/state/field_text.hpp"
#include "client/tick/game/frame_update.hpp"
#include "client/tick/game/input_events.hpp"
#include "client/ui/ui_container.hpp"
#include "client/voice/game/voice_send.hpp"
#include "game/character/character_manager.hpp"
#include "game/log.hpp"
#include "game/log_gate.hpp"
#include "game/protocol/client_message.hpp"
#include "game/protocol/network_socket.hpp"
#include "torvu-impl/engine/graphics_context.hpp"
#include "torvu-impl/engine/plugin_context.hpp"
#include "torvu-material/material.hpp"

namespace varlen::client {

static_assert(field_text::kRows<Game>.size() == kGameFieldCount);
static_assert(field_text::numbered_once_each<Game>());

void GameRunServices::end_run(int status) const {
  if (!end_process) client::end_process(status);
  end_process(status);
}

Game::Game() = default;
Game::~Game() = default;

std::string Game::debug() const {
  std::string out;
  debug_text::Record record(out, "Game");
  for (const field_text::Row<Game>& row : field_text::kRows<Game>) row.write(record, *this);
  record.finish();
  return out;
}

namespace game_struct_cpp {

// Background redraws at most this often, while the steps keep their rate.
constexpr std::chrono::nanoseconds kBackgroundRedrawInterval{16'000'000};

// later - earlier, or zero when the clock went backwards.
std::chrono::nanoseconds elapsed_between(Instant later, Instant earlier) {
  return later > earlier ? std::chrono::nanoseconds(later - earlier) : std::chrono::nanoseconds(0);
}

f32 as_ms(std::chrono::nanoseconds d) { return static_cast<f32>(static_cast<f64>(d.count()) / 1e6); }

// Half of a side in physical pixels, rounded half away from zero, within the 32-bit range.
f64 centre_coordinate(u32 side) {
  const f64 half = std::round(static_cast<f64>(side) * 0.5);
  return std::clamp(half, static_cast<f64>(std::numeric_limits<i32>::min()),
                    static_cast<f64>(std::numeric_limits<i32>::max()));
}

}  // namespace game_struct_cpp

void pump_voice_send(Game& game) {
  const bool released =
      pump_voice_send(game.voice_send, VoiceSendSession{.network = game.network.get(),
                                                        .capture = game.voice.voice_capture,
                                                        .encoder = game.voice.voice_encoder,
                                                        .playback = game.voice.voice_playback,
                                                        .decoder = game.voice_streams.voice_decoder,
                                                        .ptt_held = game.controls.ptt_held,
                                                        .seq = game.voice.voice_seq,
                                                        .clock = game.run_services.monotonic_clock});
  if (released) game.controls.ptt_held = false;
}

namespace game_struct_cpp {

// Tells the run's observer of each driver step as it begins.
struct StepReport {
  const std::function<void(DriverStep)>& observer;
  void operator()(DriverStep step) const {
    if (observer) observer(step);
  }
};

// The custom shaders again once their files have been quiet long enough.
void reload_settled_shaders(Game& game, Instant start, const StepReport& step) {
  const auto& clock = game.run_services.monotonic_clock;
  if (!game.map_tools.shader_watcher || !game.map_tools.shader_watcher->take_settled(start)) return;
  step(DriverStep::ShaderReload);
  const Instant reload_start = clock();
  const auto [custom, map_default] = game.reload_shaders();
  VLOG_INFO("client", "SHADER_WATCH: file change → reloaded {} custom + {} map_default in {:.1f} ms", custom,
            map_default, as_ms(elapsed_between(clock(), reload_start)));
}

// The client clock and the foliage's sway, which runs on it.
void advance_clock(Game& game, f32 dt) {
  game.prediction.elapsed_time += dt;
  for (const auto* materials : {&game.map_scene.foliage_materials, &game.showcases.spawned_foliage_materials})
    for (const Res<torvu::Material>& material : *materials) {
      if (!material.is_ok()) continue;
      material.data_ref()->set_property("swayTime", torvu::MaterialProperty(game.prediction.elapsed_time));
    }
}

// A stop asked for by a signal is answered, and `--exit-after` ends the process once its time has
// passed, each saying goodbye to the server first. True when the run's own end was called, which
// returns.
bool end_when_asked(Game& game, const StepReport& step) {
  if (stop_requested()) {
    if (game.network) game.network->send(proto::ClientMessage{proto::ClientMessage::Disconnect{}});
    answer_stop_request();
  }
  const ClientConfig& config = game.config;
  if (!config.exit_after || game.prediction.elapsed_time < *config.exit_after) return false;
  step(DriverStep::AutoExit);
  VLOG_INFO("client", "Auto-exit after {} seconds", *config.exit_after);
  if (game.network) game.network->send(proto::ClientMessage{proto::ClientMessage::Disconnect{}});
  game.run_services.end_run(0);
  return true;
}

// The pointer: released in the main menu, kept at the window's centre while playing, captured
// once when a match asks for it (the menu widgets hidden then). Scenario runs and background
// windows leave it to the player.
void keep_pointer(Game& game, torvu::PluginContext& context, const StepReport& step) {
  torvu::InitializedGraphicsContext* graphics = context.graphics_context.as_initialized();
  const ClientConfig& config = game.config;
  LocalControls& controls = game.controls;
  const bool owns_pointer = !config.test_scenario && !config.background_window && graphics != nullptr;

  // However the main menu was reached (a kick, a lost connection, a refusal), it needs the pointer.
  if (controls.cursor_grabbed && game.game_state == GameState::MainMenu && owns_pointer)
    release_pointer(controls, *graphics->window);
  if (controls.cursor_grabbed && !controls.tab_cursor_unlocked && game.game_state == GameState::Playing &&
      owns_pointer) {
    step(DriverStep::PointerCentre);
    const glm::uvec2 size = graphics->window->inner_size();
    if (size.x != 0 && size.y != 0)
      (void)graphics->window->set_cursor_position(glm::dvec2(centre_coordinate(size.x), centre_coordinate(size.y)));
  }

  if (std::exchange(controls.pending_cursor_grab_for_gameplay, false) && game.game_state == GameState::Playing) {
    step(DriverStep::CaptureRequest);
    const MenuState& menu = game.menu;
    const WidgetHandle menu_widgets[] = {menu.menu_text, menu.menu_background, menu.menu_title, menu.menu_version};
    ui_container::hide_widgets(context.user_interfaces, menu_widgets);
    if (owns_pointer) grab_pointer(controls, *graphics->window);
  }
}

// The screen's work: in the menus the game loop first while connected, then the menus; the join
// screens' progression; the game loop while playing. The HUD belongs to a game: a menu with no
// connection behind it (the connection lost, ended or refused) and the joining of the next one
// show none of the last game's.
void run_screen(Game& game, torvu::PluginContext& context, const StepReport& step) {
  switch (game.game_state) {
    case GameState::MainMenu:
    case GameState::SettingsMenu:
    case GameState::CrosshairEditor:
    case GameState::ServerBrowser:
      if (game.network) {
        step(DriverStep::GameUpdate);
        game.game_update(context);
      }
      step(DriverStep::MenuUpdate);
      game.update_menu_state_and_display(context);
      break;
    case GameState::Handshaking:
    case GameState::LoadingMap:
    case GameState::JoiningGame:
      step(DriverStep::JoinProgression);
      game.update_join_progression(context);
      if (game.game_state == GameState::Playing) prepare_first_match_frame(game, context);
      break;
    case GameState::Playing:
      step(DriverStep::GameUpdate);
      game.game_update(context);
      break;
  }
  const GameState state = game.game_state;
  const bool joining =
      state == GameState::Handshaking || state == GameState::LoadingMap || state == GameState::JoiningGame;
  if (game.hud.hud_created && state != GameState::Playing && (!game.network || joining))
    take_down_hud(game, ui_container::first_mut(context.user_interfaces).user_interface());
}

// A redraw asked of the window, at most every 16 ms for a background window.
void request_redraw(Game& game, torvu::PluginContext& context, const StepReport& step) {
  torvu::InitializedGraphicsContext* graphics = context.graphics_context.as_initialized();
  if (graphics == nullptr) return;
  if (game.config.background_window) {
    const Instant now = game.run_services.monotonic_clock();
    const std::optional<Instant>& last = game.frame_stats.last_redraw_request;
    if (last && elapsed_between(now, *last) < kBackgroundRedrawInterval) return;
    game.frame_stats.last_redraw_request = now;
  }
  step(DriverStep::Redraw);
  graphics->window->request_redraw();
}

}  // namespace game_struct_cpp

torvu::GameResult Game::update(torvu::PluginContext& context) {
  using namespace game_struct_cpp;
  if (!initialized) return {};
  const StepReport step{run_services.step_observer};
  const Instant start = run_services.monotonic_clock();

  step(DriverStep::Voice);
  pump_voice_send(*this);
  reload_settled_shaders(*this, start, step);
  if (network) {
    step(DriverStep::Resends);
    network->tick_resends(context.dt);
  }
  step(DriverStep::Clock);
  advance_clock(*this, context.dt);
  if (end_when_asked(*this, step)) return {};
  keep_pointer(*this, context, step);
  run_screen(*this, context, step);

  step(DriverStep::Crosshair);
  refresh_crosshair(context);
  step(DriverStep::LightingCapture);
  tick_capture_ibl(context);
  if (config.debug_ibl && map_tools.debug_ibl_balls.empty()) {
    step(DriverStep::ChromeBall);
    spawn_debug_chrome_ball(context);
  }
  request_redraw(*this, context, step);
  step(DriverStep::Timing);
  measure_driver_step(frame_stats, diagnostic_lines, kSlowStepLines, player.state, prediction.game_tick,
                      start, run_services.monotonic_clock);
  return {};
}

}  // namespace varlen::client
