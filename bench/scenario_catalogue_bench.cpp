// Building every record of the scripted catalogue (movement to lighting), as the client does once
// at start and the driver's table does once per row: goal at most 2 ms for all of them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string_view>

#include "client/scenario/scenario_frames.hpp"
#include "client/scenario/test_input.hpp"

namespace scenario_catalogue_bench {

using namespace varlen;

constexpr std::string_view kCatalogueModules[] = {"movement", "netcode", "match_flow", "misc", "audio",
                                                  "anim",     "render",  "ragdoll",    "bomb", "ui"};

void BM_BuildCatalogue(benchmark::State& state) {
  game::usize records = 0;
  for (auto _ : state) {
    records = 0;
    for (const client::ScenarioFamily& family : client::scenario_families()) {
      if (std::ranges::find(kCatalogueModules, family.module) == std::end(kCatalogueModules)) continue;
      for (const client::NamedBuilder& builder : family.builders()) {
        client::TestScenario record = builder.build();
        benchmark::DoNotOptimize(record.frames.data());
        ++records;
      }
    }
  }
  state.counters["records"] = static_cast<double>(records);
}
BENCHMARK(BM_BuildCatalogue)->Unit(benchmark::kMicrosecond);

}  // namespace scenario_catalogue_bench
