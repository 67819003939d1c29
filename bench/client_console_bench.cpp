// The developer console: one executed line with a full `tuning.log` (read whole, rewritten beside
// it and renamed over), the completions of a prefix, and a copy of the whole `Game`. Goals: a line
// at most 1 ms, completions at most 20 µs. The record's size is reported with the copy.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "client/app/game_struct.hpp"
#include "client/config/console_text.hpp"
#include "game/tuning.hpp"

namespace client_console_bench {

// A folder holding a 1000-line tuning.log, the working directory while it lives.
struct LogFolder {
  LogFolder() {
    previous = std::filesystem::current_path();
    root = std::filesystem::temp_directory_path() / ("varlen-console-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root);
    std::filesystem::current_path(root);
    std::ofstream out("tuning.log");
    for (int i = 0; i < 1000; ++i) out << "[2025-03-01 14:05:09] movement_air_accel " << i << "\n";
  }
  ~LogFolder() {
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(root);
  }
  std::filesystem::path previous, root;
};

void BM_ConsoleLineWithFullLog(benchmark::State& state) {
  LogFolder folder;
  varlen::game::reset_tunables_to_defaults();
  varlen::client::Game game;
  for (auto _ : state) {
    // A show line: the log's read and atomic rewrite is the cost, nothing else is saved.
    game.execute_console_command("movement_air_accel");
    if (game.console.console_log.size() > 100) game.console.console_log.clear();
  }
}
BENCHMARK(BM_ConsoleLineWithFullLog)->Unit(benchmark::kMicrosecond);

void BM_ConsoleSuggestions(benchmark::State& state) {
  const varlen::client::Game game;
  for (auto _ : state) benchmark::DoNotOptimize(game.console_suggestions("grenade_"));
}
BENCHMARK(BM_ConsoleSuggestions)->Unit(benchmark::kMicrosecond);

void BM_GameCopy(benchmark::State& state) {
  const varlen::client::Game source;
  for (auto _ : state) {
    varlen::client::Game copy(source);
    benchmark::DoNotOptimize(&copy);
  }
  state.counters["sizeof_Game_bytes"] = static_cast<double>(sizeof(varlen::client::Game));
}
BENCHMARK(BM_GameCopy)->Unit(benchmark::kMicrosecond);

}  // namespace client_console_bench
