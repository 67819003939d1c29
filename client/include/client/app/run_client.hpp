#pragma once

// The program's entry as a library: everything `varlen` does from its command line to the end
// of the event loop, with the services it reaches outside the process injectable, so that most
// of it runs in tests.
#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/app/end_process.hpp"
#include "client/config/client_config.hpp"
#include "client/host/host_map.hpp"
#include "client/updater/updater.hpp"
#include "torvu-impl/engine/executor.hpp"

namespace varlen::client {

class Game;

struct EntryServices {
  // The window shell's event loop; the default is the SDL shell.
  std::function<std::expected<std::unique_ptr<torvu::EventLoop>, std::string>()> make_event_loop;
  // Makes the window and its GPU server; none: the engine's default (OpenGL).
  std::shared_ptr<torvu::GraphicsServerConstructor> graphics_server_constructor;
  torvu::EngineInit engine_init;
  torvu::LoopClock* clock = nullptr;
  bool resource_hot_reloading = true;

  // The updater's boot sequence: leftovers, the check and the install before launch.
  std::function<std::optional<updater::Manifest>(const updater::BootUpdate&, const updater::UpdateSetup&)>
      run_boot_sequence;
  std::function<host_map::Hosted(const ClientConfig&)> start_hosting;
  std::function<std::vector<std::string_view>()> list_scenarios;

  // Called with the executor and the game right before the executor runs (tests, benchmarks).
  std::function<void(torvu::Executor&, Game&)> before_run;
  // Called before hosting or the game starts: the real one makes SIGTERM and SIGINT end the
  // client in order (`install_stop_signals`); none: the signals keep their default action.
  std::function<void()> install_stop_signals;

  // The real ones: the SDL shell, the updater over HTTPS, hosting, the scenario registry.
  static EntryServices real();
};

// Runs the start-up and the game until the window closes; returns the exit status. Fatal errors
// end the process through the fatal-error hook, and a command line that is refused or asks for
// help or the version ends it from the parser. `argv[0]` is the program path.
int run_client(int argc, const char* const* argv, EntryServices services);

// The process-wide parts of the start-up, each also used alone by tests.
// Fatal errors on any thread print "[PANIC] thread="name" loc=file:line:column msg=..." in one
// write and end the process with status 1; so does an exception that nothing caught.
void install_fatal_error_hook();
// The hook's line for a thread name, location and message (without the newline).
std::string fatal_error_line(std::string_view thread, std::string_view location, std::string_view message);
// The engine log keeps its INFO messages only when TORVU_LOG_INFO is exactly "1".
void apply_engine_log_level();
// The frame-rate cap for the settings' cap: at most 60 for a background window, else 10 000.
game::u32 frame_rate_cap(game::u32 settings_cap, bool background_window);
// The first SIGTERM or SIGINT ends the process in order from a thread of its own: the game loop
// is given a moment to send `Disconnect` (`stop_requested`), then `end_process(0, server_wait)`,
// so the embedded server records the players' leave and the open match and the bots end. The signals then
// have their default action again: a second one ends the process at once. Installed once; later calls do
// nothing.
void install_stop_signals(std::chrono::milliseconds server_wait);

}  // namespace varlen::client
