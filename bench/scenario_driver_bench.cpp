// The scenario driver's judging: one long client report read for its verdict and a bot's lines
// (goal: a 200 000-line report in at most 20 ms).
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <array>
#include <string>

#include "scenario_driver/judge.hpp"

namespace scenario_driver_bench {

using namespace varlen;

// Event lines as a long run prints them, the verdict at the very end.
std::string long_report(game::usize lines) {
  std::string out;
  out.reserve(lines * 64);
  for (game::usize i = 0; i + 2 < lines; ++i)
    fmt::format_to(std::back_inserter(out), "[TICK:{}] Damage taken: 12.5 from player 3 (total {:.1f})\n", i,
                   static_cast<double>(i) * 0.5);
  out += "[RESULT] PASS\n[TEST] reload_weapon PASSED\n";
  return out;
}

void BM_JudgeLongReport(benchmark::State& state) {
  const std::string out = long_report(static_cast<game::usize>(state.range(0)));
  const std::string err(4096, 'e');
  for (auto _ : state) {
    const scenario_driver::RunJudgement judged = scenario_driver::judge_run("reload_weapon", out, err, {0, false});
    benchmark::DoNotOptimize(judged);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * out.size()));
}
BENCHMARK(BM_JudgeLongReport)->Arg(200'000)->Unit(benchmark::kMillisecond);

void BM_BotLinesInOrder(benchmark::State& state) {
  const std::string out = long_report(static_cast<game::usize>(state.range(0)));
  constexpr std::array<std::string_view, 2> wanted = {"[TICK:100] Damage", "reload_weapon PASSED"};
  for (auto _ : state) benchmark::DoNotOptimize(scenario_driver::lines_in_order(out, wanted));
}
BENCHMARK(BM_BotLinesInOrder)->Arg(200'000)->Unit(benchmark::kMillisecond);

}  // namespace scenario_driver_bench
