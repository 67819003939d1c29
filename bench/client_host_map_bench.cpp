// Local hosting: hosting the generated yard against starting its server alone (the hosting part
// should cost at most a fifth more), and one bot process started up to its "Spawned" line
// (goal: 5 ms).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "client/host/bot_processes.hpp"
#include "client/host/host_map.hpp"
#include "game/log.hpp"
#include "server/game_server.hpp"
#include "torvu-core/log.hpp"
#include "varlen-tools/data_set.hpp"

namespace varlen::bench_host_map {
namespace {

namespace fs = std::filesystem;

// The yard under a fresh folder, the working directory and HOME (the statistics store's default
// place) while it lives.
struct YardFolder {
  YardFolder() {
    previous = fs::current_path();
    root = fs::temp_directory_path() / ("varlen-host-bench-" + std::to_string(::getpid()));
    const tools::DataPart parts[] = {tools::DataPart::Maps, tools::DataPart::Characters};
    (void)tools::write_data_set(root / "data", parts);
    fs::current_path(root);
    if (const char* h = std::getenv("HOME")) home = h;
    ::setenv("HOME", root.c_str(), 1);
    torvu::Log::set_level_enabled(torvu::LogLevel::Info, false);
  }
  ~YardFolder() {
    ::setenv("HOME", home.c_str(), 1);
    fs::current_path(previous);
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  fs::path previous, root;
  std::string home;
};

// The game log's lines dropped: the measure is the work, not the terminal.
struct QuietLog final : game::log::Sink {
  QuietLog() { previous = game::log::set_sink(this); }
  ~QuietLog() override { game::log::set_sink(previous); }
  void line(game::log::Level, std::string_view, std::string_view) override {}
  game::log::Sink* previous = nullptr;
};

void BM_HostMapStartYard(benchmark::State& state) {
  YardFolder yard;
  QuietLog quiet;
  client::host_map::HostSetup setup;
  setup.lan_probe_targets.clear();
  const client::host_map::HostRequest request{.map = "data/maps/yard/map_baked.glb", .port = 0};
  for (auto _ : state) {
    auto hosted = client::host_map::try_start(request, setup);
    if (!hosted) state.SkipWithError(hosted.error().c_str());
  }
}
BENCHMARK(BM_HostMapStartYard)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_HostedServerStartYard(benchmark::State& state) {
  YardFolder yard;
  QuietLog quiet;
  for (auto _ : state) {
    server::ServerConfig config;
    config.map = "data/maps/yard/map_baked.glb";
    config.lookups.lan_probe_targets.clear();
    auto hosted = server::HostedServer::start(std::move(config));
    if (!hosted) state.SkipWithError(hosted.error().c_str());
  }
}
BENCHMARK(BM_HostedServerStartYard)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// fork, the parent-death request and exec of a small program, up to the "Spawned" line; the
// supervisor's kill and wait are outside the timing.
void BM_SpawnOneBot(benchmark::State& state) {
  QuietLog quiet;
  for (auto _ : state) {
    auto bots = client::host_map::spawn_bots(1, 1, "/bin/true");
    state.PauseTiming();
    if (!bots) state.SkipWithError(bots.error().c_str());
    bots = {};
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SpawnOneBot)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace varlen::bench_host_map
