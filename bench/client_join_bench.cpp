// The join on the generated data: the SHA-256 of the largest map file against the system's
// sha256sum on the same file, its process start included (goal: at least 90 % of its rate), one
// LoadingMap step while the map loads (goal: at most 50 µs), and a whole loopback join against
// the real server split into its phases (goal: the protocol's part, handshake and ClientReady to
// baseline, at most 0.6 s).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include <fmt/format.h>

#include "bench_headless.hpp"
#include "client/app/game_struct.hpp"
#include "client/net/join_rules.hpp"
#include "client/net/network_client.hpp"
#include "game/log.hpp"
#include "server/game_server.hpp"
#include "torvu-core/uuid.hpp"
#include "torvu-impl/engine/engine.hpp"
#include "torvu-impl/engine/scene_container.hpp"
#include "torvu-impl/scene/model.hpp"
#include "torvu-impl/scene/scene.hpp"
#include "torvu-impl/sound/scene_sound.hpp"
#include "varlen-tools/data_set.hpp"

extern char** environ;

namespace client_join_bench {

using namespace varlen;
using torvu::u64;
using torvu::usize;
namespace fs = std::filesystem;

// The generated maps, shaders and soldier in one folder for the run; the working directory while
// a benchmark runs.
class Data {
 public:
  static Data& get() {
    static Data data;
    return data;
  }
  struct Here {
    explicit Here(const fs::path& root) : previous(fs::current_path()) { fs::current_path(root); }
    ~Here() { fs::current_path(previous); }
    fs::path previous;
  };
  Here enter() const { return Here(root_); }
  const fs::path& largest_map() const { return largest_; }
  u64 largest_size() const { return fs::file_size(largest_); }

 private:
  Data() : root_(fs::temp_directory_path() / ("varlen-join-bench-" + std::to_string(::getpid()))) {
    fs::remove_all(root_);
    const tools::DataPart parts[] = {tools::DataPart::Maps, tools::DataPart::Shaders,
                                     tools::DataPart::Characters};
    (void)tools::write_data_set(root_ / "data", parts);
    for (const auto& entry : fs::recursive_directory_iterator(root_ / "data/maps"))
      if (entry.path().extension() == ".glb" &&
          (largest_.empty() || entry.file_size() > fs::file_size(largest_)))
        largest_ = entry.path();
  }
  fs::path root_, largest_;
};

void BM_MapSha256(benchmark::State& state) {
  const Data& data = Data::get();
  for (auto _ : state) benchmark::DoNotOptimize(client::sha256_file(data.largest_map()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.largest_size()));
  state.SetLabel(data.largest_map().filename().string());
}
BENCHMARK(BM_MapSha256)->Unit(benchmark::kMillisecond)->UseRealTime();

// The system's own tool on the same file, process start included as a user would run it.
void BM_Sha256sumProgram(benchmark::State& state) {
  const Data& data = Data::get();
  const std::string path = data.largest_map().string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  for (auto _ : state) {
    char* argv[] = {const_cast<char*>("sha256sum"), const_cast<char*>(path.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "sha256sum", &actions, nullptr, argv, environ) != 0) {
      state.SkipWithError("sha256sum cannot be started");
      break;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
  }
  posix_spawn_file_actions_destroy(&actions);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.largest_size()));
}
BENCHMARK(BM_Sha256sumProgram)->Unit(benchmark::kMillisecond)->UseRealTime();

using bench_support::Headless;

client::Instant fixed_now() { return client::Instant{} + std::chrono::hours(1); }

// One LoadingMap step with the map still loading: the keep-alive, the loading text, the look at
// the load and the empty sign-on pass.
void BM_LoadingMapStep(benchmark::State& state) {
  const auto here = Data::get().enter();
  game::log::CaptureSink quiet;
  Headless h;
  client::Game game;
  game.run_services.monotonic_clock = fixed_now;
  game.settings = client::GameSettings::make_default();
  game.config.server_addr = "127.0.0.1:9";  // the discard port: keep-alives go nowhere
  game.scene = h.engine.scenes.add(torvu::Scene::make_new());
  if (!game.open_connection(&h.engine.scenes.pool.borrow_mut(game.scene).graph)) {
    state.SkipWithError("no connection");
    return;
  }
  game.connection.my_player_id = game::PlayerId(1);
  game.map_join.pending_map_path = "data/maps/yard/map_baked.glb";
  game.map_join.pending_map_load = torvu::Resource<torvu::Model>(
      torvu::UntypedResource::new_pending(torvu::Uuid::new_v4(), torvu::ResourceKind::External));
  game.map_join.map_load_started_at = fixed_now();
  game.game_state = client::GameState::LoadingMap;
  auto context = h.context();
  for (auto _ : state) game.update_join_progression(context);
  if (game.game_state != client::GameState::LoadingMap) state.SkipWithError("left LoadingMap");
}
BENCHMARK(BM_LoadingMapStep)->Unit(benchmark::kMicrosecond);

// A whole join against the real server on loopback, its phases as counters (seconds).
void BM_LoopbackJoin(benchmark::State& state) {
  const auto here = Data::get().enter();
  game::log::CaptureSink quiet;
  using Clock = std::chrono::steady_clock;
  const auto seconds = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
  double handshake = 0, load = 0, hash = 0, baseline = 0;
  for (auto _ : state) {
    server::ServerConfig config;
    config.map = "data/maps/yard/map_baked.glb";
    config.port = 0;
    config.stats_db_path = (fs::current_path() / "stats.sqlite").string();
    config.lookups.lan_probe_targets.clear();
    auto made = server::GameServer::create(std::move(config));
    if (!made) {
      state.SkipWithError(made.error().c_str());
      break;
    }
    server::GameServer& server = **made;
    Headless h;
    h.load_registry();
    client::Game game;
    game.initialized = true;
    game.settings = client::GameSettings::make_default();
    game.config.server_addr = fmt::format("127.0.0.1:{}", server.port());
    game.scene = h.engine.scenes.add(torvu::Scene::make_new());
    game.game_state = client::GameState::Handshaking;
    auto context = h.context();
    const auto run_until_left = [&](client::GameState s) {
      const auto deadline = Clock::now() + std::chrono::seconds(30);
      while (game.game_state == s && Clock::now() < deadline) {
        game.update(context);
        server.run_iteration();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    };
    const auto t0 = Clock::now();
    run_until_left(client::GameState::Handshaking);
    const auto t1 = Clock::now();
    run_until_left(client::GameState::LoadingMap);
    const auto t2 = Clock::now();
    run_until_left(client::GameState::JoiningGame);
    const auto t3 = Clock::now();
    if (game.game_state != client::GameState::Playing) {
      state.SkipWithError("the join did not reach Playing");
      break;
    }
    const auto h0 = Clock::now();
    benchmark::DoNotOptimize(client::sha256_file("data/maps/yard/map_baked.glb"));
    const double one_hash = seconds(Clock::now() - h0);
    handshake += seconds(t1 - t0);
    hash += one_hash;
    load += seconds(t2 - t1) - one_hash;
    baseline += seconds(t3 - t2);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["handshake_s"] = handshake / n;
  state.counters["load_s"] = load / n;
  state.counters["hash_s"] = hash / n;
  state.counters["ready_to_baseline_s"] = baseline / n;
  state.counters["protocol_s"] = (handshake + baseline) / n;
}
BENCHMARK(BM_LoopbackJoin)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace client_join_bench
