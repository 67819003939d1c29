/*
 * Times writing a large UUID-to-path map as notation text, reading that text into a value tree,
 * and parsing it into the typed map. All three share one registry and its text, both built on
 * first use and kept for the life of the process. Comparing the two reading benchmarks shows what
 * the typed conversion adds.
 */
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <filesystem>
#include <map>
#include <random>
#include <string>

#include "torvu-core/notation/notation.hpp"
#include "torvu-core/uuid.hpp"

namespace notation_bench {

using namespace torvu;
using Registry = std::map<Uuid, std::filesystem::path>;

// A registry the size of a large data folder, with fixed UUIDs so that runs compare.
const Registry& registry() {
  static const Registry registry = [] {
    Registry r;
    std::mt19937_64 random(42);
    for (int i = 0; i < 10000; ++i) {
      Uuid::Bytes bytes;
      for (auto& b : bytes) b = static_cast<u8>(random());
      // The map sorts by UUID, so the paths end up in scattered order. Entry 100 becomes
      // data/textures/set_003/texture_00100.png, as 100 % 97 is 3.
      r.emplace(Uuid(bytes), fmt::format("data/textures/set_{:03}/texture_{:05}.png", i % 97, i));
    }
    return r;
  }();
  return registry;
}

const std::string& registry_text() {
  // Written from the same registry, so the parsers read exactly what the writer produces.
  static const std::string text = *write_notation(registry());
  return text;
}

void BM_NotationWriteRegistry(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(write_notation(registry()));
  state.SetBytesProcessed(state.iterations() * static_cast<i64>(registry_text().size()));
  state.SetItemsProcessed(state.iterations() * static_cast<i64>(registry().size()));
}
BENCHMARK(BM_NotationWriteRegistry)->Unit(benchmark::kMillisecond);

// Text to value tree only: the reader's own cost.
void BM_NotationReadRegistryValue(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(read_notation(registry_text()));
  state.SetBytesProcessed(state.iterations() * static_cast<i64>(registry_text().size()));
}
BENCHMARK(BM_NotationReadRegistryValue)->Unit(benchmark::kMillisecond);

// Text to the typed map, UUIDs and paths parsed.
void BM_NotationParseRegistry(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(parse_notation<Registry>(registry_text()));
  state.SetBytesProcessed(state.iterations() * static_cast<i64>(registry_text().size()));
  state.SetItemsProcessed(state.iterations() * static_cast<i64>(registry().size()));
}
BENCHMARK(BM_NotationParseRegistry)->Unit(benchmark::kMillisecond);

}  // namespace notation_bench
