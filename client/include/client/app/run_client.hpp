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

#include "client/config/client_config.hpp"
#include "client/host/host_map.hpp"
#include "client/host/process_end.hpp"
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

// The frame-rate cap for the settings' cap: at most 60 for a background window, else 10 000.
game::u32 frame_rate_cap(game::u32 settings_cap, bool background_window);

}  // namespace varlen::client
