// From start to the first fixed step under a display (Xvfb in CI), for the whole client start-up
// (command line, settings, update check against a closed local port, game state, window, graphics
// context hook) against a bare executor opening the same window. Goal: the client at most 1.5
// times the bare executor.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "client/app/game_struct.hpp"
#include "client/app/run_client.hpp"
#include "torvu-core/reflect/record.hpp"
#include "torvu-impl/engine/executor.hpp"
#include "torvu-impl/engine/plugin_context.hpp"
#include "torvu-impl/window/sdl_shell.hpp"

namespace client_start_bench {

using Clock = std::chrono::steady_clock;

// Ends the loop at its first update once the window exists, noting when that was.
class FirstUpdate final : public torvu::PluginOf<FirstUpdate> {
 public:
  Clock::time_point* at = nullptr;
  torvu::GameResult update(torvu::PluginContext& context) override {
    if (!context.graphics_context.is_initialized()) return {};
    if (*at == Clock::time_point{}) *at = Clock::now();
    context.loop_controller.exit();
    return {};
  }
  TORVU_REFLECT(FirstUpdate, "bench::FirstUpdate", "varlen-bench")
};

// A folder with data/ and windowed settings, the working directory while it lives.
struct StartFolder {
  StartFolder() {
    previous = std::filesystem::current_path();
    root = std::filesystem::temp_directory_path() / ("varlen-start-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "data");
    std::ofstream(root / "settings.json") << R"({"window_mode":"Windowed","resolution":[640,360]})";
    std::filesystem::current_path(root);
  }
  ~StartFolder() {
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(root);
  }
  std::filesystem::path previous, root;
};

bool has_display() { return std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr; }

void BM_BareExecutorToFirstUpdate(benchmark::State& state) {
  if (!has_display()) return state.SkipWithError("no display (run under xvfb-run -a)");
  StartFolder folder;
  for (auto _ : state) {
    const auto start = Clock::now();
    Clock::time_point first{};
    auto loop = torvu::make_sdl_event_loop();
    if (!loop) return state.SkipWithError(loop.error().c_str());
    torvu::GraphicsContextParams params;
    params.window_attributes.title = "VarLen";
    params.window_attributes.inner_size = glm::uvec2(640, 360);
    params.vsync = torvu::VSyncMode::Off;
    torvu::EngineInit init;
    init.task_threads = 1;
    torvu::Executor executor = torvu::Executor::from_params(std::move(*loop), params, std::move(init));
    executor.resource_hot_reloading = false;
    *executor.desired_update_rate = 192;
    auto plugin = std::make_unique<FirstUpdate>();
    plugin->at = &first;
    executor.add_plugin(std::move(plugin));
    std::move(executor).run();
    state.SetIterationTime(std::chrono::duration<double>(first - start).count());
  }
}
BENCHMARK(BM_BareExecutorToFirstUpdate)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_ClientStartToFirstUpdate(benchmark::State& state) {
  if (!has_display()) return state.SkipWithError("no display (run under xvfb-run -a)");
  StartFolder folder;
  for (auto _ : state) {
    const auto start = Clock::now();
    Clock::time_point first{};
    varlen::client::EntryServices services = varlen::client::EntryServices::real();
    services.engine_init.task_threads = 1;
    services.resource_hot_reloading = false;
    services.before_run = [&first](torvu::Executor& executor, varlen::client::Game&) {
      auto plugin = std::make_unique<FirstUpdate>();
      plugin->at = &first;
      executor.add_plugin(std::move(plugin));
    };
    const char* argv[] = {"varlen", "--update-url", "https://127.0.0.1:1"};
    const int status = varlen::client::run_client(3, argv, std::move(services));
    if (status != 0) return state.SkipWithError("the client did not start");
    state.SetIterationTime(std::chrono::duration<double>(first - start).count());
  }
}
BENCHMARK(BM_ClientStartToFirstUpdate)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace client_start_bench
