#include "client/app/game_struct.hpp"

#include <iterator>
#include <type_traits>
#include <utility>
#include <numbers>

#include <algorithm>
#include <cmath>
#include <limits>

#include "client/app/end_process.hpp"
#include "client/app/game_display.hpp"
#include "client/app/game_steps.hpp"
#include "client/app/shader_watcher.hpp"
#include "client/hud/game/game_hud.hpp"
#include "client/net/network_client.hpp"
#include "client/scenario/test_scenarios.hpp"
#include "client/ui/ui_container.hpp"
#include "client/voice/game/voice_send.hpp"
#include "debug_text.hpp"
#include "game/character/character_manager.hpp"
#include "game/log.hpp"
#include "game/log_gate.hpp"
#include "game/protocol/client_message.hpp"
#include "game/protocol/network_socket.hpp"
#include "torvu-impl/engine/graphics_context.hpp"
#include "torvu-impl/engine/plugin_context.hpp"
#include "torvu-material/material.hpp"

namespace varlen::client {

namespace game_struct_cpp {

// The list's numbers are 1 to 590, each once and in order.
constexpr int kFieldNumbers[] = {
#define VARLEN_GAME_FIELD(number, ...) number,
#include "client/app/game_fields.inc"
#undef VARLEN_GAME_FIELD
};
static_assert(std::size(kFieldNumbers) == kGameFieldCount);
consteval bool numbered_in_order() {
  for (usize i = 0; i < std::size(kFieldNumbers); ++i)
    if (kFieldNumbers[i] != static_cast<int>(i + 1)) return false;
  return true;
}
static_assert(numbered_in_order());

// Every row's type is that of the member its access path names.
#define VARLEN_GAME_FIELD(number, owner, name, type, ...) \
  static_assert(std::is_same_v<decltype(std::declval<const Game&>().VARLEN_GAME_PATH(owner, name)), \
                               VARLEN_GAME_UNPAREN type>, #name);
#include "client/app/game_fields.inc"
#undef VARLEN_GAME_FIELD

}  // namespace game_struct_cpp

namespace debug_text {
template <>
struct EnumNames<GameState> {
  static std::optional<std::string_view> name(GameState s) { return game_state_name(s); }
};
template <>
struct EnumNames<game::Team> {
  static std::optional<std::string_view> name(game::Team t) { return game::team_name(t); }
};
template <>
struct EnumNames<game::WeaponType> {
  static std::optional<std::string_view> name(game::WeaponType t) { return game::weapon_type_name(t); }
};
template <>
struct EnumNames<MainMenuOption> {
  static std::optional<std::string_view> name(MainMenuOption o) { return main_menu_option_name(o); }
};
}  // namespace debug_text

std::string_view game_state_name(GameState state) {
  constexpr std::string_view names[] = {"MainMenu",    "SettingsMenu", "CrosshairEditor", "ServerBrowser",
                                        "Handshaking", "LoadingMap",   "JoiningGame",     "Playing"};
  return names[static_cast<usize>(state)];
}

PlayerController PlayerController::local(u32 money) {
  PlayerController player;
  player.state.yaw = std::numbers::pi_v<f32>;
  player.weapons.pistol = game::Weapon::with_ammo(game::WeaponType::Pistol, 12, 48, true);
  player.weapons.current_slot = game::WeaponSlot::Pistol;
  player.weapons.money = money;
  return player;
}

std::string PlayerController::debug() const {
  std::string state_text;
  const game::PlayerState& s = state;
  debug_text::Record(state_text, "PlayerState")
      .field("position", s.position)
      .field("velocity", s.velocity)
      .field("yaw", s.yaw)
      .field("pitch", s.pitch)
      .field("is_grounded", s.is_grounded)
      .field("is_crouching", s.is_crouching)
      .field("crouch_progress", s.crouch_progress)
      .field("health", s.health)
      .field("is_alive", s.is_alive)
      .field("team", s.team)
      .field("respawn_timer", s.respawn_timer)
      .field("was_grounded", s.was_grounded)
      .field("ground_time", s.ground_time)
      .field("jump_press_consumed", s.jump_press_consumed)
      .field("air_jump_press_time", s.air_jump_press_time)
      .field("time_since_grounded", s.time_since_grounded)
      .field("time_since_last_jump", s.time_since_last_jump)
      .field("wall_contact_normals", s.wall_contact_normals)
      .field("air_feet_lift", s.air_feet_lift)
      .finish();
  std::string out;
  debug_text::Record record(out, "PlayerController");
  record.field("state", debug_text::Raw{state_text}).field("weapons", weapons).finish();
  return out;
}

std::string RoundStatSnapshot::debug() const {
  std::string out;
  debug_text::Record(out, "RoundStatSnapshot")
      .field("kills", kills)
      .field("assists", assists)
      .field("deaths", deaths)
      .field("score", score)
      .finish();
  return out;
}

std::string KillFeedEntry::debug() const {
  std::string out;
  debug_text::Record(out, "KillFeedEntry")
      .field("text", text)
      .field("spans", spans)
      .field("time_remaining", time_remaining)
      .finish();
  return out;
}

Game::Game() = default;
Game::~Game() = default;

std::string Game::debug() const {
  std::string out;
  debug_text::Record record(out, "Game");
#define VARLEN_GAME_FIELD(number, owner, name, ...) record.field(#name, VARLEN_GAME_PATH(owner, name));
#include "client/app/game_fields.inc"
#undef VARLEN_GAME_FIELD
  record.finish();
  return out;
}

namespace game_struct_cpp {

// Background redraws at most this often, while the steps keep their rate.
constexpr std::chrono::nanoseconds kBackgroundRedrawInterval{16'000'000};
constexpr f32 kSlowStepMs = 50.0f;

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
  pump_voice_send(game.voice_send, VoiceSendSession{.network = game.network.get(),
                                                    .capture = game.voice.voice_capture,
                                                    .encoder = game.voice.voice_encoder,
                                                    .playback = game.voice.voice_playback,
                                                    .decoder = game.voice.voice_decoder,
                                                    .ptt_held = game.controls.ptt_held,
                                                    .seq = game.voice.voice_seq,
                                                    .clock = game.run_services.monotonic_clock});
}

torvu::GameResult Game::update(torvu::PluginContext& context) {
  using namespace game_struct_cpp;
  if (!initialized) return {};
  const auto& clock = run_services.monotonic_clock;
  const auto* observer = run_services.step_observer ? &run_services.step_observer : nullptr;
  const auto step = [observer](DriverStep s) {
    if (observer) (*observer)(s);
  };
  const Instant start = clock();

  step(DriverStep::Voice);
  pump_voice_send(*this);

  if (map_tools.shader_watcher && map_tools.shader_watcher->take_settled(start)) {
    step(DriverStep::ShaderReload);
    const Instant reload_start = clock();
    const auto [custom, map_default] = reload_shaders();
    VLOG_INFO("client", "SHADER_WATCH: file change → reloaded {} custom + {} map_default in {:.1f} ms",
              custom, map_default, as_ms(elapsed_between(clock(), reload_start)));
  }

  if (network) {
    step(DriverStep::Resends);
    network->tick_resends(context.dt);
  }

  step(DriverStep::Clock);
  prediction.elapsed_time += context.dt;
  for (const Res<torvu::Material>& material : map_scene.foliage_materials) {
    if (!material.is_ok()) continue;
    material.data_ref()->set_property("swayTime", torvu::MaterialProperty(prediction.elapsed_time));
  }

  if (stop_requested()) {
    if (network) network->send(proto::ClientMessage{proto::ClientMessage::Disconnect{}});
    answer_stop_request();
  }

  if (config.exit_after && prediction.elapsed_time >= *config.exit_after) {
    step(DriverStep::AutoExit);
    VLOG_INFO("client", "Auto-exit after {} seconds", *config.exit_after);
    if (network) network->send(proto::ClientMessage{proto::ClientMessage::Disconnect{}});
    if (run_services.end_process) {
      run_services.end_process(0);
      return {};
    }
    end_process(0);
  }

  torvu::InitializedGraphicsContext* graphics = context.graphics_context.as_initialized();
  // Scenario runs and background windows leave the pointer to the player.
  const bool owns_pointer = !config.test_scenario && !config.background_window && graphics != nullptr;

  // However the main menu was reached (a kick, a lost connection, a refusal), it needs the pointer.
  if (controls.cursor_grabbed && game_state == GameState::MainMenu && owns_pointer) {
    (void)graphics->window->set_cursor_grab(torvu::CursorGrabMode::None);
    graphics->window->set_cursor_visible(true);
    controls.cursor_grabbed = false;
  }
  if (controls.cursor_grabbed && !controls.tab_cursor_unlocked && game_state == GameState::Playing &&
      owns_pointer) {
    step(DriverStep::PointerCentre);
    const glm::uvec2 size = graphics->window->inner_size();
    if (size.x != 0 && size.y != 0)
      (void)graphics->window->set_cursor_position(
          glm::dvec2(centre_coordinate(size.x), centre_coordinate(size.y)));
  }

  if (std::exchange(controls.pending_cursor_grab_for_gameplay, false) && game_state == GameState::Playing) {
    step(DriverStep::CaptureRequest);
    const WidgetHandle menu_widgets[] = {menu.menu_text, menu.menu_background, menu.menu_title, menu.menu_version};
    ui_container::hide_widgets(context.user_interfaces, menu_widgets);
    if (owns_pointer) {
      if (!graphics->window->set_cursor_grab(torvu::CursorGrabMode::Locked))
        (void)graphics->window->set_cursor_grab(torvu::CursorGrabMode::Confined);
      graphics->window->set_cursor_visible(false);
      controls.cursor_grabbed = true;
    }
  }

  switch (game_state) {
    case GameState::MainMenu:
    case GameState::SettingsMenu:
    case GameState::CrosshairEditor:
    case GameState::ServerBrowser:
      if (network) {
        step(DriverStep::GameUpdate);
        game_update(context);
      }
      step(DriverStep::MenuUpdate);
      update_menu_state_and_display(context);
      break;
    case GameState::Handshaking:
    case GameState::LoadingMap:
    case GameState::JoiningGame:
      step(DriverStep::JoinProgression);
      update_join_progression(context);
      break;
    case GameState::Playing:
      step(DriverStep::GameUpdate);
      game_update(context);
      break;
  }
  // The HUD belongs to a game: a menu with no connection behind it (the connection lost, ended
  // or refused) and the joining of the next one show none of the last game's.
  const bool joining = game_state == GameState::Handshaking || game_state == GameState::LoadingMap ||
                       game_state == GameState::JoiningGame;
  if (hud.hud_created && game_state != GameState::Playing && (!network || joining))
    take_down_hud(*this, ui_container::first_mut(context.user_interfaces).user_interface());

  step(DriverStep::Crosshair);
  refresh_crosshair(context);
  step(DriverStep::LightingCapture);
  tick_capture_ibl(context);
  if (config.debug_ibl && map_tools.debug_ibl_balls.empty()) {
    step(DriverStep::ChromeBall);
    spawn_debug_chrome_ball(context);
  }

  if (graphics = context.graphics_context.as_initialized(); graphics != nullptr) {
    bool redraw = true;
    if (config.background_window) {
      const Instant now = clock();
      if (frame_stats.last_redraw_request &&
          elapsed_between(now, *frame_stats.last_redraw_request) < kBackgroundRedrawInterval)
        redraw = false;
      else
        frame_stats.last_redraw_request = now;
    }
    if (redraw) {
      step(DriverStep::Redraw);
      graphics->window->request_redraw();
    }
  }

  step(DriverStep::Timing);
  const Instant end = clock();
  const std::chrono::nanoseconds step_time = elapsed_between(end, start);
  frame_stats.update_ns_accum += static_cast<u128>(step_time.count());
  const f32 step_ms = as_ms(step_time);
  const f32 gap_ms =
      frame_stats.last_update_wall ? as_ms(elapsed_between(end, *frame_stats.last_update_wall)) : 0.0f;
  if (step_ms > kSlowStepMs || gap_ms > kSlowStepMs) {
    const game::WorldPos pos = player.state.position;
    // A loaded machine makes one a frame: a line a second, with how many were held back.
    VARLEN_LOG_GATED(diagnostic_lines, "SLOW_FRAME", end, game::log::Level::Warn, "client",
                     "[SLOW_FRAME] gap={:.1f}ms update={:.1f}ms tick={} pos=({:+.2f},{:+.2f},{:+.2f})", gap_ms,
                     step_ms, prediction.game_tick, pos.x, pos.y, pos.z);
  }
  frame_stats.last_update_wall = clock();
  return {};
}

}  // namespace varlen::client
