#include "client/app/run_client.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <fmt/format.h>

#include "client/app/game_struct.hpp"
#include "client/config/display_mode.hpp"
#include "client/config/settings.hpp"
#include "client/scenario/test_scenarios.hpp"
#include "client/updater/updater.hpp"
#include "game/build_id.hpp"
#include "game/data_root.hpp"
#include "game/log.hpp"
#include "game/log_gate.hpp"
#include "game/protocol/player_name.hpp"
#include "torvu-core/panic.hpp"
#include "torvu-impl/sound/scene_sound.hpp"
#include "torvu-impl/window/sdl_shell.hpp"
#include "torvu-sound/buffer_loader.hpp"

namespace varlen::client {

namespace main_detail {

constexpr std::chrono::seconds kHostedBotGateWindow{30};

bool env_is_set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0';
}

// The game log and the fatal-error hook, before anything can fail.
void start_logging() {
  game::log::init_from_env();
  install_fatal_error_hook();
  // A host's bot writes into its host's log, with the other bots: each of its gated lines once
  // every thirty seconds instead of every second. Set before any gate is made.
  if (is_hosted_bot()) game::log::set_process_gate_window(kHostedBotGateWindow);
}

// The command line, then the move into the game folder. Help, the version and a rejected command
// line answer wherever the program is run, also outside a game folder, so the parser reads no
// file; it also lets --server and --name win over the positional values.
ClientConfig read_command_line(int argc, const char* const* argv) {
  ClientConfig config = ClientConfig::from_args(argc, argv);
  game::chdir_to_data_root();
  apply_engine_log_level();
  export_audio_devices();
  config.player_name = game::protocol::sanitize_player_name(config.player_name);
  return config;
}

// The version or the scenario list, printed; the status to end with, none for a game.
std::optional<int> answer_one_shot(const ClientConfig& config, const EntryServices& services) {
  if (config.print_version) {
    std::fputs(fmt::format("{}\n", game::build_id()).c_str(), stdout);
    std::fflush(stdout);
    return 0;
  }
  if (config.list_scenarios) {
    std::string text = "Available test scenarios:\n";
    for (std::string_view name : services.list_scenarios()) text += fmt::format(" {}\n", name);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
    return 0;
  }
  return std::nullopt;
}

// What the updater's boot sequence leaves for the game's `Updater`.
struct BootOutcome {
  updater::UpdateSetup setup;
  bool hosted_bot = false;
  std::optional<updater::Manifest> offer;
};

// The leftovers removed, the check and, for a scenario, a map or hosting, the install before
// launch. A bot started by a host (VARLEN_HOSTED_BOT=1) leaves all of it to its host: several
// bots installing at once would replace the files under each other.
BootOutcome run_update_boot(const ClientConfig& config, int argc, const char* const* argv,
                            const EntryServices& services) {
  namespace up = updater;
  up::UpdateSetup setup =
      up::UpdateSetup::for_run(config.update_ca_file, argc, argv, [](int status) { end_process(status); });
  up::BootUpdate boot{.update_url = config.update_url,
                      .test_scenario = config.test_scenario.has_value(),
                      .map_or_host = !config.map_path.empty() || config.host_map.has_value()};
  boot.read_markers();
  if (config.test_scenario)
    VLOG_INFO("client", "Running test scenario: {}", game::log::escape(*config.test_scenario));
  std::optional<up::Manifest> offer = services.run_boot_sequence(boot, setup);
  return {std::move(setup), boot.hosted_bot, std::move(offer)};
}

// The embedded server started when the command line hosts a map, and the client pointed at it.
void start_hosting_when_asked(ClientConfig& config, const EntryServices& services) {
  if (!config.host_map) return;
  host_map::Hosted hosted = services.start_hosting(config);
  config.server_addr = fmt::format("127.0.0.1:{}", hosted.port);
  keep_hosted(std::move(hosted));
}

std::unique_ptr<torvu::EventLoop> open_event_loop(const EntryServices& services) {
  if (!env_is_set("WAYLAND_DISPLAY") && !env_is_set("WAYLAND_SOCKET") && !env_is_set("DISPLAY"))
    torvu::panic(
        "Failed to create the window event loop: neither WAYLAND_DISPLAY nor WAYLAND_SOCKET nor DISPLAY is "
        "set.");
  auto event_loop = services.make_event_loop();
  if (!event_loop)
    torvu::panic(fmt::format("Failed to create the window event loop: {}", event_loop.error()));
  return std::move(*event_loop);
}

// The engine over the window, its graphics and sound, paced for the game's ticks and frame cap.
torvu::Executor make_executor(std::unique_ptr<torvu::EventLoop> event_loop, Game& game, EntryServices& services) {
  torvu::GraphicsContextParams params;
  params.window_attributes = start_window_attributes(game.settings, game.config);
  params.vsync = static_cast<torvu::VSyncMode>(game.settings.vsync);
  params.msaa_sample_count = std::nullopt;
  // Nobody watches or hears a host's bot: its window is only cleared, so no shader, texture or
  // interface is made on the GPU, and its sounds hold one silent frame each. What it knows of
  // the world comes from the scene graph and the server, not from pixels or samples.
  const bool hosted_bot = is_hosted_bot();
  if (services.graphics_server_constructor)
    params.graphics_server_constructor = services.graphics_server_constructor;
  else if (hosted_bot)
    params.graphics_server_constructor = torvu::frame_only_graphics_server_constructor();
  // The scenes' sound contexts join the sound engine the game's audio output mixes.
  if (!services.engine_init.sound_engine)
    services.engine_init.sound_engine = torvu::make_scene_sound_engine();
  torvu::Executor executor = torvu::Executor::from_params(std::move(event_loop), std::move(params),
                                                          std::move(services.engine_init));
  if (hosted_bot && game.config.no_sound)
    executor.engine->resource_manager.add_loader<torvu::sound::SoundBufferLoader>(
        torvu::sound::SoundBufferLoader::silent_loader());
  executor.clock = services.clock;
  executor.resource_hot_reloading = services.resource_hot_reloading;
  // An install unpacks the payload under the working folder: a hostile one could be thousands of
  // folders deep, and none of it is a resource.
  executor.unwatched_folders = {std::string(updater::kStagingDirName), std::string(updater::kOldDirName)};
  game.presents_characters = !hosted_bot;
  // A bot polling between its steps would spend a core on waiting.
  executor.timing.wait_when_idle = hosted_bot;
  *executor.desired_update_rate = game::kTicksPerSecond;
  *executor.frame_rate_limit = frame_rate_cap(game.settings.fps_cap, game.config.background_window);
  game.menu.fps_cap_handle = executor.frame_rate_limit;
  return executor;
}

}  // namespace main_detail

game::u32 frame_rate_cap(game::u32 settings_cap, bool background_window) {
  return std::min(settings_cap, background_window ? 60u : 10'000u);
}

EntryServices EntryServices::real() {
  EntryServices services;
  services.make_event_loop = [] { return torvu::make_sdl_event_loop(); };
  services.run_boot_sequence = &updater::run_boot_sequence;
  services.start_hosting = [](const ClientConfig& c) {
    return host_map::start(*c.host_map, c.host_map_skip_bake, c.host_map_fast_bake, c.host_map_bake_workers,
                           c.host_map_no_bake_gpu, c.host_map_port, c.host_map_bots, c.observer,
                           c.host_map_mr_rounds);
  };
  services.list_scenarios = [] { return client::list_scenarios(); };
  // The server's statistics store drains its queue for up to 10 s when it goes.
  services.install_stop_signals = [] { client::install_stop_signals(std::chrono::seconds(15)); };
  return services;
}

int run_client(int argc, const char* const* argv, EntryServices services) {
  using namespace main_detail;
  // A scenario's command line turns settings writes off for the run, not for whatever runs after
  // this entry in the same process.
  const SettingsWritesScope settings_writes;
  start_logging();
  ClientConfig config = read_command_line(argc, argv);
  if (const std::optional<int> status = answer_one_shot(config, services)) return *status;
  config.require_host_map_for_host_options();
  BootOutcome boot = run_update_boot(config, argc, argv, services);
  if (services.install_stop_signals) services.install_stop_signals();
  start_hosting_when_asked(config, services);

  std::unique_ptr<Game> game = Game::create(std::move(config));
  game->updater = updater::Updater(game->config.update_url, std::move(boot.setup));
  game->updater.hosted_bot = boot.hosted_bot;
  if (boot.offer) updater::offer_boot_update(game->updater, std::move(*boot.offer));

  torvu::Executor executor = make_executor(open_event_loop(services), *game, services);
  if (services.before_run) services.before_run(executor, *game);
  executor.add_plugin(std::move(game));
  std::move(executor).run();
  std::fputs("[EXIT] executor.run() returned — event loop terminated\n", stderr);
  std::fflush(stderr);
  release_hosted_bots();
  return 0;
}

}  // namespace varlen::client
