// `Game::new` in a folder without settings.json or stats.json: the blast-indicator shader parsed,
// its two-shell surface built, the probe socket bound and the 578 fields made; and the record's
// release. Goal: construction at most 20 ms. The record's size is reported as a counter.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "client/app/game_struct.hpp"

namespace client_game_new_bench {

// An empty folder, the working directory while it lives.
struct EmptyFolder {
  EmptyFolder() {
    previous = std::filesystem::current_path();
    root = std::filesystem::temp_directory_path() / ("varlen-game-new-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root);
    std::filesystem::current_path(root);
  }
  ~EmptyFolder() {
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(root);
  }
  std::filesystem::path previous, root;
};

void BM_GameNewWithoutFiles(benchmark::State& state) {
  EmptyFolder folder;
  for (auto _ : state) {
    auto game = varlen::client::Game::create(varlen::client::ClientConfig{});
    benchmark::DoNotOptimize(game.get());
    state.PauseTiming();
    game.reset();
    state.ResumeTiming();
  }
  state.counters["sizeof_Game_bytes"] = static_cast<double>(sizeof(varlen::client::Game));
}
BENCHMARK(BM_GameNewWithoutFiles)->Unit(benchmark::kMillisecond);

void BM_GameRelease(benchmark::State& state) {
  EmptyFolder folder;
  for (auto _ : state) {
    state.PauseTiming();
    auto game = varlen::client::Game::create(varlen::client::ClientConfig{});
    state.ResumeTiming();
    game.reset();
  }
}
BENCHMARK(BM_GameRelease)->Unit(benchmark::kMicrosecond);

}  // namespace client_game_new_bench
