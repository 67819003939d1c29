#include "client/app/run_client.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <condition_variable>
#include <exception>
#include <future>
#include <mutex>
#include <thread>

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
#include "server/game_server.hpp"
#include "torvu-core/log.hpp"
#include "torvu-core/panic.hpp"
#include "torvu-core/thread_name.hpp"
#include "torvu-impl/sound/scene_sound.hpp"
#include "torvu-impl/window/sdl_shell.hpp"
#include "torvu-sound/buffer_loader.hpp"

namespace varlen::client {

namespace main_detail {

constexpr std::chrono::seconds kHostedBotGateWindow{30};

// What `end_process` must stop: the hosting the start-up began.
struct HostedServices {
  std::mutex mutex;
  std::vector<host_map::Hosted> hosted;
};
HostedServices& hosted_services() {
  static HostedServices* services = new HostedServices();  // never destroyed: see end_process
  return *services;
}

// Quotes, backslashes and control characters escaped with backslashes, in double quotes.
std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (const char c : game::log::escape(text)) {
    if (c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}

[[noreturn]] void write_fatal_line_and_exit(const std::string& line) {
  flockfile(stderr);
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
  funlockfile(stderr);
  std::_Exit(1);
}

[[noreturn]] void client_panic_handler(const torvu::PanicInfo& info) {
  const std::string location =
      fmt::format("{}:{}:{}", info.location.file_name(), info.location.line(), info.location.column());
  write_fatal_line_and_exit(fatal_error_line(info.thread, location, info.message) + "\n");
}

[[noreturn]] void client_terminate_handler() {
  std::string message = "<non-string panic payload>";
  if (const std::exception_ptr current = std::current_exception()) {
    try {
      std::rethrow_exception(current);
    } catch (const std::exception& e) {
      message = e.what();
    } catch (...) {
    }
  }
  const std::string thread =
      torvu::registered_thread_name().value_or(torvu::is_main_thread() ? "main" : "unnamed");
  write_fatal_line_and_exit(fatal_error_line(thread, "<unknown>:0:0", message) + "\n");
}

// The stop signals' handler only writes the signal's number into this pipe, which the stopper
// thread reads.
int g_stop_pipe[2] = {-1, -1};

// A stop signal arrived and the game has not yet said goodbye to its server.
std::atomic<bool> g_stop_requested{false};
std::mutex g_stop_mutex;
std::condition_variable g_stop_answered;
// How long the stopping thread waits for the game loop: a loop stuck in a load is not waited for.
constexpr std::chrono::seconds kStopAnswerWait{2};

void on_stop_signal(int signal_number) {
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  ::sigaction(SIGTERM, &default_action, nullptr);
  ::sigaction(SIGINT, &default_action, nullptr);
  const unsigned char byte = static_cast<unsigned char>(signal_number);
  const int saved = errno;
  (void)!::write(g_stop_pipe[1], &byte, 1);
  errno = saved;
}

bool env_is_set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0';
}

}  // namespace main_detail

std::string fatal_error_line(std::string_view thread, std::string_view location, std::string_view message) {
  return fmt::format("[PANIC] thread={} loc={} msg={}", main_detail::quoted(thread), location, message);
}

void install_fatal_error_hook() {
  torvu::set_panic_handler(&main_detail::client_panic_handler);
  std::set_terminate(&main_detail::client_terminate_handler);
}

void apply_engine_log_level() {
  const char* value = std::getenv("TORVU_LOG_INFO");
  if (value == nullptr || std::string_view(value) != "1")
    torvu::Log::set_level_enabled(torvu::LogLevel::Info, false);
}

game::u32 frame_rate_cap(game::u32 settings_cap, bool background_window) {
  return std::min(settings_cap, background_window ? 60u : 10'000u);
}

void stop_hosted_services(std::chrono::milliseconds server_wait) {
  auto& services = main_detail::hosted_services();
  std::vector<host_map::Hosted> hosted;
  {
    std::lock_guard lock(services.mutex);
    hosted.swap(services.hosted);
  }
  for (host_map::Hosted& h : hosted) {
    h.bots.release();
    if (!h.server) continue;
    // Stopping joins the server thread, which commits its statistics; a server that hangs is
    // left behind rather than holding the exit.
    auto stopped = std::make_shared<std::promise<void>>();
    std::future<void> done = stopped->get_future();
    std::thread([server = std::move(h.server), stopped]() mutable {
      server->stop();
      server.reset();
      stopped->set_value();
    }).detach();
    if (done.wait_for(server_wait) != std::future_status::ready)
      VLOG_WARN("client", "The embedded server did not stop within {} ms; exiting anyway",
                server_wait.count());
  }
}

bool stop_requested() { return main_detail::g_stop_requested.load(std::memory_order_acquire); }

void answer_stop_request() {
  {
    std::lock_guard lock(main_detail::g_stop_mutex);
    main_detail::g_stop_requested.store(false, std::memory_order_release);
  }
  main_detail::g_stop_answered.notify_all();
}

void install_stop_signals(std::chrono::milliseconds server_wait) {
  static std::atomic<bool> installed{false};
  if (installed.exchange(true)) return;
  if (::pipe2(main_detail::g_stop_pipe, O_CLOEXEC) != 0) {
    VLOG_WARN("client", "SIGTERM and SIGINT keep their default action: no pipe for them: {}",
              std::strerror(errno));
    return;
  }
  std::thread([server_wait] {
    using namespace main_detail;
    torvu::set_current_thread_name("stop-signal");
    unsigned char signal_number = 0;
    while (::read(g_stop_pipe[0], &signal_number, 1) != 1) {
      if (errno != EINTR) return;
    }
    const char* name = signal_number == SIGINT ? "SIGINT" : "SIGTERM";
    bool hosting = false;
    {
      std::lock_guard lock(hosted_services().mutex);
      hosting = !hosted_services().hosted.empty();
    }
    if (hosting)
      VLOG_INFO("client", "Received {}: stopping the embedded server and the bots, then exiting", name);
    else
      VLOG_INFO("client", "Received {}: leaving the server, then exiting", name);
    // The game loop sends `Disconnect` on its next update, so the server sees the leave at once
    // instead of waiting out its time-out.
    {
      std::unique_lock lock(g_stop_mutex);
      g_stop_requested.store(true, std::memory_order_release);
      if (!g_stop_answered.wait_for(lock, kStopAnswerWait, [] { return !g_stop_requested.load(); }))
        VLOG_WARN("client", "The game loop did not answer the stop within {} s; exiting without a goodbye",
                  kStopAnswerWait.count());
    }
    end_process(0, server_wait);
  }).detach();
  struct sigaction action {};
  action.sa_handler = &main_detail::on_stop_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &action, nullptr);
  ::sigaction(SIGINT, &action, nullptr);
}

void end_process(int status, std::chrono::milliseconds server_wait) {
  // Two ends at once (a stop signal during the auto-exit) would cut the first one's server stop
  // short: the first one ends the process.
  static std::atomic<bool> ending{false};
  if (ending.exchange(true))
    for (;;) ::pause();
  std::fflush(stdout);
  std::fflush(stderr);
  stop_hosted_services(server_wait);
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(status);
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
  // 1-2: the game log and the fatal-error hook, before anything can fail.
  game::log::init_from_env();
  install_fatal_error_hook();
  // A host's bot writes into its host's log, with the other bots: each of its gated lines once
  // every thirty seconds instead of every second. Set before any gate is made.
  if (is_hosted_bot()) game::log::set_process_gate_window(kHostedBotGateWindow);
  // 6 before 3: help, the version and a rejected command line answer wherever the program is
  // run, also outside a game folder; parsing reads no file. The parser also lets --server and
  // --name win over the positional values.
  ClientConfig config = ClientConfig::from_args(argc, argv);
  // 3-5
  game::chdir_to_data_root();
  apply_engine_log_level();
  export_audio_devices();
  // 7
  config.player_name = game::protocol::sanitize_player_name(config.player_name);
  // 8-9: the one-shot modes.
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
  // 10
  if (!config.host_map) {
    if (config.host_map_port)
      torvu::panic("--host-port requires --host-map (it overrides the port of the embedded host-map server)");
    if (config.host_map_bots != 0)
      torvu::panic("--host-bots requires --host-map (bots join the embedded host-map server)");
  }
  // 11-14: leftovers, the check and, for a scenario, a map or hosting, the install before launch.
  // A bot started by a host (VARLEN_HOSTED_BOT=1) leaves all of it to its host: several bots
  // installing at once would replace the files under each other.
  namespace up = updater;
  up::UpdateSetup setup;
  setup.build_hash = std::string(game::build_id());
  setup.transport.ca_file = config.update_ca_file;
  // Resolved before any swap: afterwards /proc/self/exe names the file moved aside.
  if (auto exe = up::current_executable()) setup.executable = *exe;
  setup.args.assign(argv + 1, argv + argc);
  setup.end_process = [](int status) { end_process(status); };
  up::BootUpdate boot{.update_url = config.update_url,
                      .test_scenario = config.test_scenario.has_value(),
                      .map_or_host = !config.map_path.empty() || config.host_map.has_value()};
  boot.read_markers();
  if (config.test_scenario)
    VLOG_INFO("client", "Running test scenario: {}", game::log::escape(*config.test_scenario));
  std::optional<up::Manifest> pending = services.run_boot_sequence(boot, setup);
  // 15
  if (services.install_stop_signals) services.install_stop_signals();
  if (config.host_map) {
    host_map::Hosted hosted = services.start_hosting(config);
    config.server_addr = fmt::format("127.0.0.1:{}", hosted.port);
    std::lock_guard lock(hosted_services().mutex);
    hosted_services().hosted.push_back(std::move(hosted));
  }
  // 16-17
  std::unique_ptr<Game> game = Game::create(std::move(config));
  game->updater = up::Updater(game->config.update_url, std::move(setup));
  game->updater.hosted_bot = boot.hosted_bot;
  if (pending) up::offer_boot_update(game->updater, std::move(*pending));
  // 18
  if (!env_is_set("WAYLAND_DISPLAY") && !env_is_set("WAYLAND_SOCKET") && !env_is_set("DISPLAY"))
    torvu::panic(
        "Failed to create the window event loop: neither WAYLAND_DISPLAY nor WAYLAND_SOCKET nor DISPLAY is "
        "set.");
  auto event_loop = services.make_event_loop();
  if (!event_loop)
    torvu::panic(fmt::format("Failed to create the window event loop: {}", event_loop.error()));
  // 19-20
  torvu::GraphicsContextParams params;
  params.window_attributes = start_window_attributes(game->settings, game->config);
  params.vsync = static_cast<torvu::VSyncMode>(game->settings.vsync);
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
  torvu::Executor executor = torvu::Executor::from_params(std::move(*event_loop), std::move(params),
                                                          std::move(services.engine_init));
  if (hosted_bot && game->config.no_sound)
    executor.engine->resource_manager.add_loader<torvu::sound::SoundBufferLoader>(
        torvu::sound::SoundBufferLoader::silent_loader());
  executor.clock = services.clock;
  executor.resource_hot_reloading = services.resource_hot_reloading;
  // An install unpacks the payload under the working folder: a hostile one could be thousands of
  // folders deep, and none of it is a resource.
  executor.unwatched_folders = {std::string(updater::kStagingDirName), std::string(updater::kOldDirName)};
  game->presents_characters = !hosted_bot;
  // A bot polling between its steps would spend a core on waiting.
  executor.timing.wait_when_idle = hosted_bot;
  *executor.desired_update_rate = game::kTicksPerSecond;
  *executor.frame_rate_limit = frame_rate_cap(game->settings.fps_cap, game->config.background_window);
  game->menu.fps_cap_handle = executor.frame_rate_limit;
  if (services.before_run) services.before_run(executor, *game);
  // 21-22
  executor.add_plugin(std::move(game));
  std::move(executor).run();
  std::fputs("[EXIT] executor.run() returned — event loop terminated\n", stderr);
  std::fflush(stderr);
  std::lock_guard lock(hosted_services().mutex);
  for (host_map::Hosted& hosted : hosted_services().hosted) hosted.bots.release();
  return 0;
}

}  // namespace varlen::client
