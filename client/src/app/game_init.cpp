/*
 * Takes the client from a chosen address into play, one step per call of update_join_progression,
 * with game_state choosing the step. Handshaking opens the connection and handles the admitted
 * messages, LoadingMap requests the map's model, builds it and proves it to the server, and
 * JoiningGame repeats the ready message until sign-on moves things along. The map_join record
 * carries the pending path, the load and its times from one call to the next. A step can end the
 * join or change the state halfway, so the steps check again before they go on.
 */
#include <chrono>
#include <filesystem>

#include <fmt/format.h>

#include "client/app/game_join.hpp"
#include "client/app/game_map_stages.hpp"
#include "client/app/game_struct.hpp"
#include "client/config/display_mode.hpp"
#include "client/map/game/map_load_finish.hpp"
#include "client/net/game/connection.hpp"
#include "client/net/game/join_screen.hpp"
#include "client/net/game/join_steps.hpp"
#include "client/net/join_rules.hpp"
#include "client/net/loading_screen.hpp"
#include "client/net/network_client.hpp"
#include "client/tick/game/input_events.hpp"
#include "client/ui/ui_container.hpp"
#include "game/log.hpp"
#include "game/protocol/client_message.hpp"
#include "torvu-impl/engine/graphics_context.hpp"
#include "torvu-impl/engine/plugin.hpp"
#include "torvu-impl/engine/plugin_context.hpp"
#include "torvu-impl/engine/scene_container.hpp"
#include "torvu-impl/scene/model.hpp"
#include "torvu-impl/scene/scene.hpp"
#include "torvu-resource/manager.hpp"

namespace varlen::client {

namespace game_init_detail {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::string_view kInitTarget = "client::game_init";
constexpr std::string_view kJoinMapLoadTarget = "client::game_map_load";
// Counted on the monotonic clock from the moment of the request, and only passing it fails the
// join: at exactly 90 s the client still waits.
constexpr auto kMapLoadLimit = 90s;

void begin_screen_step(Game& game, torvu::PluginContext& context) {
  game.ensure_loading_screen_image(context);
  game.update_menu_state_and_display(context);
}

// Keeps fractions of a second: 1500 ms gives "1.5s".
std::string seconds_text(std::chrono::nanoseconds d) {
  return fmt::format("{}s", std::chrono::duration<f64>(d).count());
}

void handshaking_step(Game& game, torvu::PluginContext& context) {
  begin_screen_step(game, context);
  // A server that never answers must not hold the client on the connecting screen.
  if (game.check_connection_watchdog(context)) return;
  // An empty network pointer is what marks a connection still to be opened. Once it is set, later
  // steps skip this block and go on with the handshake.
  if (!game.network) {
    VLOG_INFO(kInitTarget, "Establishing connection to {}...", game::log::escape(game.config.server_addr));
    torvu::Graph* shown = game.scene.is_none() ? nullptr : &context.scenes.pool.borrow_mut(game.scene).graph;
    if (auto opened = game.open_connection(shown); !opened) {
      VLOG_ERROR(kInitTarget, "Failed to connect: {}", opened.error());
      // Leaving the Handshaking state keeps a failed attempt from being repeated on every step.
      game.game_state = GameState::ServerBrowser;
      return;
    }
    // Cleared only after the connection has opened, so an earlier notice outlives a failed
    // attempt.
    game.menu.disconnect_notice.reset();
    VLOG_INFO(kInitTarget, "Socket connected to server");
  }
  send_connect_when_due(game.connection, game.network.get(), game.config, game.settings,
                        game.run_services.monotonic_clock());
  update_loading_text(game.menu, game.loading_backdrop, game.game_state, game.config, game.map_join,
                      game.map_scene, context.user_interfaces);
  for (join::AdmittedMessage& admitted : join::receive_admitted(game, context)) {
    // Handling a message can drop the connection. The rest of the batch came over that connection,
    // so it is left unhandled.
    if (!game.network) break;
    join::handle_handshake_message(game, context, std::move(admitted.message));
  }
}

// Needs pending_map_path to be set, as it is read without a check; loading_map_step tests it
// before the call.
void begin_map_load(Game& game, torvu::PluginContext& context) {
  const std::string& path = *game.map_join.pending_map_path;
  VLOG_INFO(kJoinMapLoadTarget, "Beginning async map load: {}", game::log::escape(path));
  // The previous map leaves the scene before the new one is requested. Without a scene there is
  // nothing to remove and the request goes out all the same.
  if (torvu::Scene* scene = context.scenes.try_get(game.scene)) remove_previous_map(game.map_scene, game.area_display, game.bot_nav, *scene);
  // Holding the load here also keeps loading_map_step from requesting the map a second time.
  game.map_join.pending_map_load = context.resource_manager.request<torvu::Model>(path);
  game.map_join.map_load_started_at = game.run_services.monotonic_clock();
}

// Called on each step until the map stands. While the model loads it only watches the time limit.
// The end of loading does not yet mean success: finish_map_load_for_client decides that, and its
// error fails the join.
void follow_map_load(Game& game, torvu::PluginContext& context) {
  const Instant now = game.run_services.monotonic_clock();
  if (game.map_join.pending_map_load->is_loading()) {
    if (game.map_join.map_load_started_at && now - *game.map_join.map_load_started_at > kMapLoadLimit)
      join::fail_join(
          game,
          fmt::format("FATAL: map load '{}' still in progress after {} — the resource never resolved (dead "
                      "disk, corrupt GLB, or a stalled worker). Aborting rather than hanging on the loading "
                      "screen.",
                      game.map_join.pending_map_path ? game::log::escape(*game.map_join.pending_map_path)
                                                     : "<unknown>",
                      seconds_text(now - *game.map_join.map_load_started_at)));
    return;
  }
  torvu::ResourceManager resources = context.resource_manager;
  // A copy, because the call below gets the whole game and may change the pending path while it
  // still reads this one.
  const std::string path = *game.map_join.pending_map_path;
  if (auto built = finish_map_load_for_client(game, context.scenes, resources, path); !built) {
    join::fail_join(game, built.error().message);
    return;
  }
  // Set only on success. The time was taken before the build, so the building itself is not
  // counted in it.
  game.map_join.map_load_completed_at = now;
}

void loading_map_step(Game& game, torvu::PluginContext& context) {
  begin_screen_step(game, context);
  // A server that dies after accepting must not leave the client on the loading screen.
  if (game.check_connection_watchdog(context)) return;
  // Sent on every step of the load with no input in it, so the client does not fall silent while
  // it has nothing to play.
  if (game.network) game.network->send(proto::ClientMessage::InputFrames{});
  update_loading_text(game.menu, game.loading_backdrop, game.game_state, game.config, game.map_join,
                      game.map_scene, context.user_interfaces);
  if (!game.map_scene.map_loaded && !game.map_join.pending_map_load && game.map_join.pending_map_path)
    begin_map_load(game, context);
  // Not an else: a load begun just above is already followed in the same step.
  if (!game.map_scene.map_loaded && game.map_join.pending_map_load) follow_map_load(game, context);
  // Following the load can fail the join, so the state is read anew before any sign-on message is
  // taken.
  if (game.game_state != GameState::LoadingMap) return;
  game.drain_signon_messages(context);
  // Draining can change the state as well. Without this second test tick_map_loading could
  // overwrite the new state with JoiningGame.
  if (game.game_state == GameState::LoadingMap) game.tick_map_loading();
}

void joining_game_step(Game& game, torvu::PluginContext& context) {
  begin_screen_step(game, context);
  update_loading_text(game.menu, game.loading_backdrop, game.game_state, game.config, game.map_join,
                      game.map_scene, context.user_interfaces);
  if (game.check_connection_watchdog(context)) return;
  resend_client_ready(game.map_join, game.network.get(), context.dt);
  game.drain_signon_messages(context);
}

// The map path the loading screen is for, the first that applies.
std::optional<fs::path> loading_map_path(const Game& game) {
  // A pending map beats the one that stands: while B is loading over A, the screen is for B. A
  // host map that does not resolve falls through to the configured path.
  if (game.map_join.pending_map_path) return fs::path(*game.map_join.pending_map_path);
  if (game.map_scene.current_map_path) return fs::path(*game.map_scene.current_map_path);
  if (game.config.host_map)
    if (auto resolved = resolve_host_map_for_loading(*game.config.host_map)) return resolved;
  if (!game.config.map_path.empty()) return fs::path(game.config.map_path);
  return std::nullopt;
}

}  // namespace game_init_detail

using namespace game_init_detail;

// Only prepares the connection; the socket is opened by the next Handshaking step. The address
// gets its default port once, so the recent list and the config hold the same text. It is saved
// before any attempt, so a server that cannot be reached is remembered too.
void Game::initiate_server_connection(std::string_view address) {
  const std::string server = with_default_port(address);
  VLOG_INFO(kInitTarget, "Connecting to server: {}", game::log::escape(server));
  settings.remember_recent_server(server);
  settings.save();
  config.server_addr = server;
  config.player_name = run_player_name(config, settings.player_name);
  // A connection still held belongs to another server: the Handshaking step opens the new one.
  if (network) {
    network.reset();
    reset_connection_state();
  }
  game_state = GameState::Handshaking;
}

void Game::update_join_progression(torvu::PluginContext& context) {
  // The state is read once per call, so a step that changes it leaves the new state's step to the
  // next call.
  switch (game_state) {
    case GameState::Handshaking:
      handshaking_step(*this, context);
      break;
    case GameState::LoadingMap:
      loading_map_step(*this, context);
      break;
    case GameState::JoiningGame:
      joining_game_step(*this, context);
      break;
    default:
      break;
  }
}

// Three outcomes: an error fails the join, true moves on to JoiningGame, and false leaves the
// state as it is, so the next loading step tries again.
void Game::tick_map_loading() {
  auto sent = prove_loaded_map(map_join, map_scene, network.get(), run_services.monotonic_clock());
  if (!sent)
    join::fail_join(*this, std::move(sent.error()));
  else if (*sent)
    game_state = GameState::JoiningGame;
}

void Game::transition_to_gameplay_state(torvu::PluginContext& context) {
  // Set before the window is looked at, so a client without graphics enters play too and merely
  // skips the rest.
  game_state = GameState::Playing;
  const WidgetHandle menu_widgets[] = {menu.menu_text, menu.menu_background,
                                       loading_backdrop.loading_screen_image, menu.menu_title,
                                       menu.menu_version};
  if (std::ranges::any_of(menu_widgets, [](WidgetHandle h) { return !h.is_none(); }))
    ui_container::hide_widgets(context.user_interfaces, menu_widgets);
  torvu::InitializedGraphicsContext* graphics = context.graphics_context.as_initialized();
  if (graphics == nullptr) return;
  torvu::Window& window = *graphics->window;
  // No value means a window, and only then is a size requested, with the config's override ahead
  // of the saved resolution.
  const std::optional<torvu::Fullscreen> fullscreen =
      match_start_fullscreen(WindowMonitors(window), settings, config);
  window.set_fullscreen(fullscreen);
  if (!fullscreen) {
    const auto [w, h] = config.resolution_override.value_or(settings.resolution);
    window.request_inner_size(glm::uvec2(w, h));
  }
  // A background window or a scripted run leaves the pointer free.
  if (config.background_window || config.test_scenario) return;
  grab_pointer(controls, window);
}

void Game::ensure_loading_screen_image(torvu::PluginContext& context) {
  ensure_loading_backdrop(loading_backdrop, loading_map_path(*this), context);
}

}  // namespace varlen::client
