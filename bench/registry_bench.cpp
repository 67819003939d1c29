#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "torvu-core/io.hpp"
#include "torvu-core/log.hpp"
#include "torvu-resource/fs_resource_io.hpp"
#include "torvu-resource/meta.hpp"
#include "torvu-resource/registry_refresh.hpp"

namespace registry_bench {

using namespace torvu;
namespace fs = std::filesystem;

constexpr int kFiles = 2000;

bool bench_loaders_take(std::string_view extension) {
  return cmp_strings_case_insensitive(extension, "png") || cmp_strings_case_insensitive(extension, "ogg");
}

// A scratch data folder of `kFiles` resources in 40 sub-folders, made the working directory for
// the benchmark's run; the log is quiet meanwhile (a first refresh logs a line per file).
class ScratchDataFolder {
 public:
  ScratchDataFolder() : previous_(fs::current_path()) {
    root_ = fs::temp_directory_path() / fmt::format("varlen-registry-bench-{}", ::getpid());
    fs::remove_all(root_);
    fs::create_directories(root_);
    fs::current_path(root_);
    for (int i = 0; i < kFiles; ++i) {
      const fs::path path = fmt::format("data/set_{:02}/resource_{:04}.{}", i % 40, i, i % 3 == 0 ? "ogg" : "png");
      fs::create_directories(path.parent_path());
      std::ofstream(path) << "x";
    }
    Log::set_level_enabled(LogLevel::Info, false);
    Log::set_level_enabled(LogLevel::Warning, false);
  }
  ~ScratchDataFolder() {
    Log::set_level_enabled(LogLevel::Info, true);
    Log::set_level_enabled(LogLevel::Warning, true);
    fs::current_path(previous_);
    fs::remove_all(root_);
  }

  static void remove_side_files() {
    for (const auto& entry : fs::recursive_directory_iterator("data")) {
      if (entry.path().extension() == ".meta") fs::remove(entry.path());
    }
  }

 private:
  fs::path previous_;
  fs::path root_;
};

RegistryRefreshShares make_shares() {
  auto io = std::make_shared<FsResourceIo>();
  return {io, make_shared_registry(ResourceRegistry(io)), &bench_loaders_take};
}

// Start-up: the side files exist, the registry is new, so the map is rebuilt and the file written.
void BM_RegistryRefreshStartup(benchmark::State& state) {
  ScratchDataFolder folder;
  refresh_resource_registry(make_shares());
  for (auto _ : state) {
    auto shares = make_shares();
    refresh_resource_registry(shares);
    benchmark::DoNotOptimize(shares.registry->lock()->paths().size());
  }
  state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(BM_RegistryRefreshStartup)->Unit(benchmark::kMillisecond);

// A later refresh of the same run with nothing changed: reads only, no file written.
void BM_RegistryRefreshUnchanged(benchmark::State& state) {
  ScratchDataFolder folder;
  auto shares = make_shares();
  refresh_resource_registry(shares);
  for (auto _ : state) refresh_resource_registry(shares);
  state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(BM_RegistryRefreshUnchanged)->Unit(benchmark::kMillisecond);

// A data folder without side files: every resource gets a new one.
void BM_RegistryRefreshNewSideFiles(benchmark::State& state) {
  ScratchDataFolder folder;
  for (auto _ : state) {
    state.PauseTiming();
    ScratchDataFolder::remove_side_files();
    auto shares = make_shares();
    state.ResumeTiming();
    refresh_resource_registry(shares);
  }
  state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(BM_RegistryRefreshNewSideFiles)->Unit(benchmark::kMillisecond);

}  // namespace registry_bench
