/*
 * Times a resource manager on a folder of small text files, once for requesting and loading them
 * all and once for asking again for paths already requested. A fixture shared by the benchmarks
 * writes the files and their registry on first use, and each manager made from it gets a plain
 * byte loader and that registry. The registered paths are relative to the fixture's folder, so
 * each benchmark makes that folder the working directory before its first request and restores the
 * previous one at the end.
 */
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "torvu-core/log.hpp"
#include "torvu-resource/fs_resource_io.hpp"
#include "torvu-resource/manager.hpp"

namespace resource_bench {

using namespace torvu;

constexpr int kResources = 10000;

struct Text : ResourceDataOf<Text> {
  static constexpr Uuid kTypeUuid = uuid_literal("3b0a6c1e-52d4-4f7e-9a61-0d2c4e8f6a10");
  std::vector<u8> bytes;
  TORVU_REFLECT(Text, "resource_bench::Text", "varlen-bench")
};

class TextLoader final : public ResourceLoader {
 public:
  static constexpr std::string_view kExtensions[] = {"txt"};
  std::span<const std::string_view> extensions() const override { return kExtensions; }
  Uuid data_type_uuid() const override { return Text::kTypeUuid; }
  Task<LoadResult> load(std::filesystem::path path, SharedResourceIo io) const override {
    return load_text(std::move(path), std::move(io));
  }

 private:
  // Static and with its parameters by value: the coroutine's frame owns the path and the IO handle
  // across the suspension and needs nothing from the loader.
  static Task<LoadResult> load_text(std::filesystem::path path, SharedResourceIo io) {
    auto bytes = co_await io->load_file(path);
    if (!bytes) co_return std::unexpected(LoadError::from(bytes.error()));
    auto text = std::make_unique<Text>();
    text->bytes = std::move(*bytes);
    co_return std::unique_ptr<ResourceData>(std::move(text));
  }
};

// A data folder of 10 000 small files, registered as the start-up refresh would leave them.
struct Fixture {
  std::filesystem::path root;
  std::vector<std::filesystem::path> paths;
  ResourceRegistryMap registry;

  Fixture() {
    Log::set_level_enabled(LogLevel::Info, false);  // one line per load would drown the figures
    // The process id keeps the folders of runs going on at the same time apart.
    root = std::filesystem::temp_directory_path() / fmt::format("torvu-resource-bench-{}", ::getpid());
    std::filesystem::create_directories(root / "data/small");
    for (int i = 0; i < kResources; ++i) {
      std::filesystem::path path = fmt::format("data/small/r{:05}.txt", i);
      std::ofstream(root / path) << "resource " << i;
      // Takes a copy of the path, so it has to come before the move into `paths`.
      registry.emplace(Uuid::new_v4(), path);
      paths.push_back(std::move(path));
    }
  }
  ~Fixture() {
    std::error_code ec;
    // The error code overload reports a failed removal without throwing, which would end the
    // program in a destructor.
    std::filesystem::remove_all(root, ec);
  }

  ResourceManager make_manager(const std::shared_ptr<TaskPool>& pool) const {
    ResourceManager manager(std::make_shared<FsResourceIo>(), pool);
    manager.add_loader<TextLoader>();
    auto state = manager.state();
    auto locked = state->resource_registry->lock();
    locked->set_paths(registry);
    // Set after the paths and under the same lock, so whoever takes the lock next finds both.
    locked->status()->store(true);
    return manager;
  }
};

// Built on the first call, which the benchmarks make ahead of their timed loops, and removed at
// program exit.
const Fixture& fixture() {
  static const Fixture instance;
  return instance;
}

// Requests 10 000 registered files through the manager and waits until every one is loaded.
void BM_ResourceRequestAndLoad10000(benchmark::State& state) {
  const Fixture& data = fixture();
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(data.root);
  auto pool = std::make_shared<TaskPool>(static_cast<usize>(state.range(0)));
  double request_seconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Optional, so that the manager can be destroyed by hand while the timing is paused; each
    // iteration starts with a new one that holds none of the files.
    std::optional<ResourceManager> manager(data.make_manager(pool));
    std::vector<Resource<Text>> handles;
    handles.reserve(data.paths.size());
    state.ResumeTiming();
    // Times the request calls alone, a part of the iteration's time, which also covers the
    // waiting.
    const auto t0 = std::chrono::steady_clock::now();
    for (const auto& path : data.paths) handles.push_back(manager->request<Text>(path));
    request_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    for (const auto& handle : handles) {
      if (!block_on(handle.wait())) state.SkipWithError("a resource failed to load");
    }
    state.PauseTiming();
    handles.clear();
    manager.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kResources);
  // Mean per iteration: 0.2 s of requests over 4 iterations gives 50 ms.
  state.counters["request_ms"] = request_seconds * 1e3 / static_cast<double>(state.iterations());
  std::filesystem::current_path(previous);
}
// Real time, since the loads run on the pool while the calling thread mostly waits, and its CPU
// time would miss them.
BENCHMARK(BM_ResourceRequestAndLoad10000)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

// A request for a path the manager already holds, among 10 000 held resources.
void BM_ResourceRequestHeldPath(benchmark::State& state) {
  const Fixture& data = fixture();
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(data.root);
  auto pool = std::make_shared<TaskPool>(2);
  const ResourceManager manager = data.make_manager(pool);
  std::vector<Resource<Text>> handles;
  for (const auto& path : data.paths) handles.push_back(manager.request<Text>(path));
  // Waits for the loads before the loop, so they don't run into the timed requests; `handles`
  // keeps the resources held meanwhile.
  for (const auto& handle : handles) (void)block_on(handle.wait());
  usize i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(manager.request<Text>(data.paths[i]));
    // 7919 shares no factor with 10 000, so the walk (0, 7919, 5838, 3757, ...) jumps about the
    // list and meets every path once before it repeats.
    i = (i + 7919) % data.paths.size();
  }
  state.SetItemsProcessed(state.iterations());
  std::filesystem::current_path(previous);
}
BENCHMARK(BM_ResourceRequestHeldPath);

}  // namespace resource_bench
